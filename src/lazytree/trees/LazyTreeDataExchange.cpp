/*
 * Renders a tree's nodes as clipboard and drag data. RegisterTreeFormats enters the formats that
 * trees can offer, and SetClipboardFormats sets the names one tree uses. CreateDataObject wraps
 * the resulting formats together with a callback to RenderOLEData, and RenderedFormats asks that
 * object for each format and gathers the bytes in a map. AddClipboardFormats and DragData both
 * draw on this map; the forClipboard flag passed down the path decides whether the cut or copied
 * nodes are rendered or the selection.
 */
#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/ui/dragdrop/Clipboard.h"

#include <algorithm>

namespace lazytree {

namespace {

// The formats whose renderings end in a terminating zero that the desktop's clipboard does not keep.
bool IsTextFormat(uint16_t format) {
    // The first two formats have fixed ids, while the others get theirs at run time and are known
    // by name. The prefix test also covers "Rich Text Format Without Objects".
    return format == ui::CF_TEXT || format == ui::CF_UNICODETEXT ||
           ui::GetClipboardFormatName(format) == "HTML Format" ||
           ui::GetClipboardFormatName(format) == "CSV" ||
           ui::GetClipboardFormatName(format).starts_with("Rich Text Format");
}

std::string WithoutTerminator(uint16_t format, std::string data) {
    if (!IsTextFormat(format)) return data;
    // A UTF-16 zero takes two bytes: the letter A as 41 00 00 00 is cut to 41 00. One terminator
    // at most is removed, and data without one stays as it is.
    const std::size_t zero = format == ui::CF_UNICODETEXT ? 2 : 1;
    if (data.size() >= zero && std::all_of(data.end() - zero, data.end(), [](char c) { return c == '\0'; }))
        data.resize(data.size() - zero);
    return data;
}

} // namespace

void TClipboardFormatList::RegisterTreeFormats() {
    // The node format stands for the whole set: once it is found, a repeated call adds nothing.
    if (Find(kNodeDataFormat)) return;
    // This format gets an id but no entry in the list, as DragData adds it by itself.
    ui::RegisterClipboardFormat(kTreeReferenceFormat);
    Register(kNodeDataFormat, &TreeClassOf<TBaseLazyTree>, 50);
    Register("HTML Format", &TreeClassOf<TCustomLazyStringTree>, 80);
    Register("Rich Text Format Without Objects", &TreeClassOf<TCustomLazyStringTree>, 84);
    Register("Rich Text Format", &TreeClassOf<TCustomLazyStringTree>, 85);
    Register("CSV", &TreeClassOf<TCustomLazyStringTree>, 90);
    Register(ui::CF_TEXT, &TreeClassOf<TCustomLazyStringTree>, 100);
    Register(ui::CF_UNICODETEXT, &TreeClassOf<TCustomLazyStringTree>, 95);
}

void TBaseLazyTree::SetClipboardFormats(const std::vector<std::string>& names) {
    // The names replace the earlier choice instead of adding to it, so an empty vector leaves the
    // list empty.
    clipboardFormats_.Clear();
    for (const std::string& name : names)
        clipboardFormats_.Add(name);
}

TFormatEtcArray TBaseLazyTree::GetNativeClipboardFormats() {
    TFormatEtcArray formats = TClipboardFormatList::Formats(*this, &clipboardFormats_.Names());
    if (OnGetUserClipboardFormats) OnGetUserClipboardFormats(*this, formats);
    return formats;
}

TVTDataObject TBaseLazyTree::CreateDataObject(bool forClipboard) {
    // The callback holds the bare tree pointer, so the data object must not be asked for data
    // after the tree is gone.
    return TVTDataObject(GetNativeClipboardFormats(), forClipboard,
                         [this](const TFormatEtc& format, TStgMedium& medium, bool clipboard) {
                             return RenderOLEData(format, medium, clipboard);
                         });
}

TDataResult TBaseLazyTree::RenderOLEData(const TFormatEtc& format, TStgMedium& medium, bool forClipboard) {
    // Clears what the caller's medium held, so that a failed rendering leaves no older data in it.
    medium = {};
    if (format.Format == ui::RegisterClipboardFormat(kNodeDataFormat) &&
        (format.Tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)) != 0) {
        const std::vector<PLazyNode> nodes =
            forClipboard ? tree_.GetSortedCutCopySet(true) : tree_.GetSortedSelection(true);
        std::string data = tree_.NodeData(nodes);
        // Only the size: nothing was written.
        if (data.size() <= 4) return E_FAIL;
        medium = {TYMED_HGLOBAL, std::move(data)};
        return S_OK;
    }
    // Failure is the answer unless a handler changes it; a format that nobody renders is then left
    // out by RenderedFormats.
    TDataResult result = E_FAIL;
    if (OnRenderOLEData) OnRenderOLEData(*this, format, medium, forClipboard, result);
    return result;
}

ui::TFormatData TBaseLazyTree::RenderedFormats(bool forClipboard) {
    std::unique_ptr<TVTDataObject> object;
    // Only a drag lets the program supply its own data object. The clipboard path goes straight to
    // the tree's, as does a drag whose handler leaves the pointer null.
    if (!forClipboard && OnCreateDataObject) OnCreateDataObject(*this, object);
    if (!object) object = std::make_unique<TVTDataObject>(CreateDataObject(forClipboard));
    ui::TFormatData data;
    for (const TFormatEtc& format : object->Formats()) {
        TStgMedium medium;
        if (object->GetData(format, medium) == S_OK)
            data[format.Format] = WithoutTerminator(format.Format, std::move(medium.Data));
    }
    return data;
}

void TBaseLazyTree::AddClipboardFormats(ui::TClipboard& clipboard) {
    const uint16_t nodeFormat = ui::RegisterClipboardFormat(kNodeDataFormat);
    for (const auto& [format, bytes] : RenderedFormats(true))
        // The model has put the node chunks already, whatever the list says: pasting needs them.
        if (format != nodeFormat) clipboard.SetData(format, bytes);
}

ui::TFormatData TBaseLazyTree::DragData() {
    ui::TFormatData data = RenderedFormats(false);
    // The nodes go along even when the list leaves them out: another tree takes them.
    if (!tree_.GetSortedSelection(true).empty())
        data[ui::RegisterClipboardFormat(kNodeDataFormat)] = tree_.NodeData(tree_.GetSortedSelection(true));
    // Set after the rendering and outside the test for a selection, so a drag carries the tree's
    // reference even when no node is selected.
    data[ui::RegisterClipboardFormat(kTreeReferenceFormat)] = tree_.TreeReference();
    return data;
}

} // namespace lazytree
