/*
 * Checks how a string tree gives out and takes in its nodes: through the clipboard, a drag's data
 * object and window messages, including item queries and printing. NumberedTree builds the trees;
 * a test then selects nodes, copies, cuts or drags them or sends a message, and reads the result
 * through a separate clipboard object, Qt's MIME data, a second tree or a bitmap. The clipboard
 * and the format registry are shared by the whole process, so their contents outlast a single
 * tree.
 */
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/messages/Messages.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <memory>
#include <string>

namespace lazytree {
namespace {

// String trees whose nodes hold a number, saved with them, and show it as "item N".
class DataExchangeTest : public uitest::UiTest {
protected:
    // Running this before each test is harmless, as a repeated call adds no second set of entries.
    void SetUp() override { TClipboardFormatList::RegisterTreeFormats(); }

    // Builds count top-level nodes numbered from first, so NumberedTree(10, 1) holds a single
    // "item 10". The handlers are set before the nodes are initialized, because OnInitNode is what
    // writes the numbers.
    static std::unique_ptr<TLazyStringTree> NumberedTree(uint32_t first, uint32_t count) {
        auto tree = std::make_unique<TLazyStringTree>(nullptr);
        TLazyTreeModel& model = tree->Tree();
        model.SetNodeDataSize(4);
        // The handler runs after this function has returned, so it captures first by value.
        model.OnInitNode = [first](TLazyTreeModel& sender, PLazyNode, PLazyNode node, TLazyNodeInitStates&) {
            *sender.GetNodeData<uint32_t>(node) = first + node->Index;
        };
        // Saving and loading must move the same four bytes that SetNodeDataSize reserves, or a
        // pasted node would lose its number.
        model.OnSaveNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.WriteBuffer(sender.GetNodeData(node), 4);
        };
        model.OnLoadNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.ReadBuffer(sender.GetNodeData(node), 4);
        };
        tree->OnGetText = [](TCustomLazyStringTree& sender, PLazyNode node, TColumnIndex, TVSTTextType,
                             std::u16string& text) {
            text = u"item " + rtl::Utf8ToUtf16(std::to_string(*sender.Tree().GetNodeData<uint32_t>(node)));
        };
        model.Options().SelectionOptions.Include(toMultiSelect);
        model.SetRootNodeCount(count);
        model.InitializeChildren(nullptr, true);
        tree->SetClipboardFormats(
            {"CSV", "HTML Format", "Lazy Tree Data", "Plain text", "Rich Text Format", "Unicode text"});
        return tree;
    }
    // Walks the siblings from the first top-level node. The index must be below their number, as
    // the loop does not look for the end.
    static PLazyNode Top(TLazyStringTree& tree, int index) {
        PLazyNode node = tree.Tree().GetFirst();
        for (int i = 0; i < index; ++i)
            node = node->NextSibling;
        return node;
    }
    // Adds to the selection and keeps what was selected before, so a test that wants other nodes
    // has to remove the earlier ones first.
    static void Select(TLazyStringTree& tree, std::initializer_list<int> indexes) {
        for (int index : indexes)
            tree.Tree().AddToSelection(Top(tree, index));
    }
    // Joins the texts in tree order, each closed by a semicolon, so that one comparison covers
    // number, order and content of the nodes, as in "item 10;item 2;".
    static std::string Texts(TLazyStringTree& tree) {
        std::string texts;
        for (PLazyNode node = tree.Tree().GetFirst(); node; node = tree.Tree().GetNext(node))
            texts += rtl::Utf16ToUtf8(tree.GetText(node, NoColumn)) + ";";
        return texts;
    }
    static std::string Format(const char* name) {
        // A clipboard object of its own reads what the desktop holds, as another program does.
        ui::TClipboard desktop;
        // The placeholder tells a format that is absent from one that is present but empty.
        return desktop.GetData(ui::RegisterClipboardFormat(name)).value_or("<none>");
    }
};

TEST_F(DataExchangeTest, CopyPutsTheTextFormatsAndTheNodesOnTheDesktopsClipboard) {
    auto tree = NumberedTree(1, 3);
    // Leaves out the middle node, so that a copy of the whole tree would show up as an extra "item
    // 2".
    Select(*tree, {0, 2});
    tree->Tree().CopyToClipboard();

    ui::TClipboard desktop;
    EXPECT_EQ(desktop.AsWideText(), u"item 1\r\nitem 3\r\n");
    EXPECT_EQ(Format("CSV"), "item 1\r\nitem 3\r\n");
    const std::string html = Format("HTML Format");
    // StartHTML is the byte offset of the document, which equals the length of the envelope's five
    // lines: 13 + 20 + 18 + 24 + 22 = 97.
    EXPECT_TRUE(html.starts_with("Version:1.0\r\nStartHTML:00000097")) << html;
    EXPECT_NE(html.find(">item 3</td>"), std::string::npos) << html;
    EXPECT_EQ(html.back(), '>'); // no terminating zero leaves the program
    const std::string rtf = Format("Rich Text Format");
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi")) << rtf;
    // Each character is written as its decimal code, followed by a question mark in hex for
    // readers that know no Unicode; 105 is "i" and 116 is "t".
    EXPECT_NE(rtf.find("\\u105\\'3f\\u116\\'3f"), std::string::npos) << rtf; // "it"
    EXPECT_EQ(Format("Rich Text Format Without Objects"), "<none>");         // not in the tree's list
    EXPECT_NE(Format("Lazy Tree Data"), "<none>");
}

TEST_F(DataExchangeTest, OtherProgramsFindTheCopyUnderTheStandardTypes) {
    auto tree = NumberedTree(1, 2);
    Select(*tree, {1});
    tree->Tree().CopyToClipboard();
    // Qt offers the same clipboard under MIME types, which is the view that other desktop programs
    // get.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text().toStdString(), "item 2\r\n");
    const std::string html = mime->html().toStdString();
    EXPECT_TRUE(html.starts_with("<!DOCTYPE HTML")) << html; // the document, without the envelope
    EXPECT_TRUE(html.ends_with("</html>")) << html;
    EXPECT_NE(html.find(">item 2</td>"), std::string::npos) << html;
    EXPECT_TRUE(mime->data("text/rtf").startsWith("{\\rtf1"));
    EXPECT_EQ(mime->data("text/csv").toStdString(), "item 2\r\n");
}

TEST_F(DataExchangeTest, ATreeWithoutClipboardFormatsCopiesOnlyItsNodes) {
    auto tree = NumberedTree(1, 2);
    // An empty list drops the text formats only; the tree's own node format still goes out and is
    // enough for the paste below.
    tree->SetClipboardFormats({});
    Select(*tree, {1});
    tree->Tree().CopyToClipboard();
    ui::TClipboard desktop;
    EXPECT_FALSE(desktop.HasFormat(ui::CF_UNICODETEXT));
    EXPECT_EQ(Format("HTML Format"), "<none>");

    auto target = NumberedTree(10, 1);
    EXPECT_TRUE(target->Tree().PasteFromClipboard());
    // The pasted node keeps the number from the stream. Had the target's OnInitNode decided, it
    // would show 10 + 1 = 11.
    EXPECT_EQ(Texts(*target), "item 10;item 2;");
}

TEST_F(DataExchangeTest, WindowMessagesCutCopyAndPasteBetweenTrees) {
    auto source = NumberedTree(1, 3);
    auto target = NumberedTree(10, 1);
    Select(*source, {1});
    source->Perform(ui::WM_COPY);
    EXPECT_EQ(ui::TClipboard().AsWideText(), u"item 2\r\n");
    target->Perform(ui::WM_PASTE);
    EXPECT_EQ(Texts(*target), "item 10;item 2;");
    EXPECT_EQ(Texts(*source), "item 1;item 2;item 3;");

    // Without this the cut would take node 1 as well, since Select only adds.
    source->Tree().RemoveFromSelection(Top(*source, 1));
    Select(*source, {0});
    source->Perform(ui::WM_CUT);
    EXPECT_EQ(ui::TClipboard().AsWideText(), u"item 1\r\n");
    target->Perform(ui::WM_PASTE);
    // Pasted nodes go to the end in the order of the pastes, not of their numbers.
    EXPECT_EQ(Texts(*target), "item 10;item 2;item 1;");
    EXPECT_EQ(Texts(*source), "item 2;item 3;");
}

TEST_F(DataExchangeTest, ADragsDataObjectRendersTheSelectionWithItsTerminatingZero) {
    auto tree = NumberedTree(1, 3);
    Select(*tree, {2});
    TVTDataObject data = tree->CreateDataObject(false);
    ASSERT_FALSE(data.Formats().empty());
    EXPECT_EQ(data.Formats().front().Format, ui::RegisterClipboardFormat("Lazy Tree Data")); // by priority

    TStgMedium medium;
    ASSERT_EQ(data.GetData(TFormatEtc{static_cast<uint16_t>(ui::CF_TEXT)}, medium), S_OK);
    // The terminating zero counts as data here: the 8 characters of "item 3\r\n" make 9 bytes, and
    // as Unicode text 9 units of 2 bytes, so 18.
    EXPECT_EQ(medium.Data, std::string("item 3\r\n") + '\0');
    ASSERT_EQ(data.GetData(TFormatEtc{static_cast<uint16_t>(ui::CF_UNICODETEXT)}, medium), S_OK);
    EXPECT_EQ(medium.Data.size(), (8 + 1) * 2u);

    // Nothing selected: no text to render, and no nodes.
    tree->Tree().RemoveFromSelection(Top(*tree, 2));
    // The object made earlier is asked again: it renders at the time of the request from the
    // current selection, not from the one it was created with.
    EXPECT_EQ(data.GetData(TFormatEtc{static_cast<uint16_t>(ui::CF_TEXT)}, medium), E_FAIL);
    EXPECT_EQ(data.GetData(TFormatEtc{static_cast<uint16_t>(ui::RegisterClipboardFormat("Lazy Tree Data"))},
                           medium),
              E_FAIL);
}

// A handler may hand a drag a data object of its own; a copy keeps the tree's.
TEST_F(DataExchangeTest, ADragTakesTheHandlersDataObjectACopyTheTrees) {
    auto tree = NumberedTree(1, 3);
    Select(*tree, {1});
    // No tree offers this format by itself, so finding it proves that the handler's object was
    // used.
    const uint16_t own = static_cast<uint16_t>(ui::RegisterClipboardFormat("Data exchange test format"));
    tree->OnCreateDataObject = [own](TBaseLazyTree&, std::unique_ptr<TVTDataObject>& object) {
        object = std::make_unique<TVTDataObject>(TFormatEtcArray{TFormatEtc{own}}, false,
                                                 [](const TFormatEtc&, TStgMedium& medium, bool) {
                                                     medium = {TYMED_HGLOBAL, "handler's"};
                                                     return S_OK;
                                                 });
    };
    // The handler's object replaces the tree's text formats altogether, yet the node format is
    // present although that object does not list it.
    const ui::TFormatData dragged = tree->DragData();
    EXPECT_EQ(dragged.at(own), "handler's");
    EXPECT_EQ(dragged.count(ui::CF_UNICODETEXT), 0u);
    EXPECT_EQ(dragged.count(ui::RegisterClipboardFormat(kNodeDataFormat)), 1u) << "the nodes go along";

    tree->Tree().CopyToClipboard();
    EXPECT_EQ(Format("Data exchange test format"), "<none>");
    EXPECT_EQ(Format("CSV"), "item 2\r\n");

    tree->OnCreateDataObject = [](TBaseLazyTree&, std::unique_ptr<TVTDataObject>&) {};
    EXPECT_EQ(tree->DragData().count(ui::CF_UNICODETEXT), 1u) << "left empty: the tree's own";
}

TEST_F(DataExchangeTest, TheFirstTreeFillsTheFormatRegistryByPriority) {
    // SetUp has already filled the registry. Clearing it lets the next call fill it anew, and the
    // call after that must leave the seven entries as they are.
    TClipboardFormatList::Clear();
    TClipboardFormatList::RegisterTreeFormats();
    TClipboardFormatList::RegisterTreeFormats(); // once only
    std::vector<std::string> names;
    for (const auto& entry : TClipboardFormatList::Entries())
        names.push_back(entry.Description + " " + std::to_string(entry.Priority));
    // Entries are sorted by ascending priority number, so the tree's own format comes first, as it
    // does in a drag's list of formats.
    EXPECT_EQ(names, (std::vector<std::string>{"Lazy Tree Data 50", "HTML Format 80",
                                               "Rich Text Format Without Objects 84", "Rich Text Format 85",
                                               "CSV 90", "Unicode text 95", "Plain text 100"}));
    TLazyStringTree stringTree(nullptr);
    // The result is the place in this tree's own list, which starts empty, and not the place in
    // the registry, where CSV is fifth.
    EXPECT_EQ(stringTree.ClipboardFormats().Add("CSV"), 0);
}

TEST_F(DataExchangeTest, TreeViewQueriesWalkTheNodes) {
    auto tree = NumberedTree(1, 3);
    TLazyTreeModel& t = tree->Tree();
    PLazyNode first = t.GetFirst();
    PLazyNode second = first->NextSibling;
    PLazyNode last = second->NextSibling;
    // One expanded child makes the visible order first, second, child, last. That is why the child
    // follows second and precedes last in the visible relations below, while the sibling relations
    // pass over it.
    t.SetChildCount(second, 1);
    t.SetExpanded(second, true);
    PLazyNode child = t.GetFirstChild(second);
    t.SetFocusedNode(last);
    // The message carries the relation and the node as plain integers and returns a node the same
    // way, with 0 standing for none.
    const auto next = [&](uintptr_t relation, PLazyNode node) {
        return reinterpret_cast<PLazyNode>(
            tree->Perform(ui::TVM_GETNEXTITEM, relation, reinterpret_cast<intptr_t>(node)));
    };
    // Root, first and last visible, caret and drop target need no node. The others answer null
    // when they get none, when nothing lies in that direction, or when the relation is unknown,
    // such as 99.
    const struct {
        uintptr_t relation;
        PLazyNode node, expected;
    } cases[] = {
        {ui::TVGN_ROOT, nullptr, first},         {ui::TVGN_NEXT, first, second},
        {ui::TVGN_NEXT, last, nullptr},          {ui::TVGN_PREVIOUS, second, first},
        {ui::TVGN_PARENT, child, second},        {ui::TVGN_PARENT, first, nullptr},
        {ui::TVGN_CHILD, second, child},         {ui::TVGN_FIRSTVISIBLE, nullptr, first},
        {ui::TVGN_NEXTVISIBLE, second, child},   {ui::TVGN_PREVIOUSVISIBLE, last, child},
        {ui::TVGN_LASTVISIBLE, nullptr, last},   {ui::TVGN_CARET, nullptr, last},
        {ui::TVGN_DROPHILITE, nullptr, nullptr}, {ui::TVGN_NEXT, nullptr, nullptr},
        {ui::TVGN_CHILD, nullptr, nullptr},      {99, first, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next(c.relation, c.node), c.expected) << "relation " << c.relation;

    ui::TRect r;
    // The message expects the node's handle in the first bytes of the rectangle that also receives
    // the answer. Each call overwrites it, so the handle is copied in again before the next one.
    std::memcpy(static_cast<void*>(&r), &child, sizeof child);
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMRECT, 0, reinterpret_cast<intptr_t>(&r)), 1);
    EXPECT_EQ(r, t.GetDisplayRect(child, NoColumn, false));
    std::memcpy(static_cast<void*>(&r), &child, sizeof child);
    // A first parameter of 1 asks for the rectangle of the text only, 0 for that of the whole
    // item.
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMRECT, 1, reinterpret_cast<intptr_t>(&r)), 1);
    EXPECT_EQ(r, t.GetDisplayRect(child, NoColumn, true));
    // A null handle is answered with 0.
    const PLazyNode none = nullptr;
    std::memcpy(static_cast<void*>(&r), &none, sizeof none);
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMRECT, 0, reinterpret_cast<intptr_t>(&r)), 0);
}

TEST_F(DataExchangeTest, PrintClientPaintsTheTreeIntoTheGivenCanvas) {
    auto tree = NumberedTree(1, 2);
    tree->SetBounds(0, 0, 120, 80);
    tree->SetBorderStyle(ui::bsNone);
    tree->SetColor(0xE0F0F0);
    ui::TBitmap bitmap(120, 80, ui::pf32bit);
    // A black marker where the tree shows plain background: it changes only if the tree really
    // paints.
    bitmap.Canvas()->SetPixel(110, 70, 0x000000);

    // The tree has no window on screen: a print that asks for visibility paints nothing.
    tree->Perform(ui::WM_PRINTCLIENT, reinterpret_cast<uintptr_t>(bitmap.Canvas()), ui::PRF_CHECKVISIBLE);
    EXPECT_EQ(bitmap.Canvas()->Pixel(110, 70), 0x000000);
    tree->Perform(ui::WM_PRINTCLIENT, reinterpret_cast<uintptr_t>(bitmap.Canvas()), 0);
    EXPECT_EQ(bitmap.Canvas()->Pixel(110, 70), 0xE0F0F0);
}

TEST_F(DataExchangeTest, GetItemFillsWhatTheMaskAsksFor) {
    // The high start gives the second node the text "item 123457", whose 11 characters and
    // terminator fit the 16-byte buffer used below.
    auto tree = NumberedTree(123456, 3);
    TLazyTreeModel& t = tree->Tree();
    PLazyNode first = Top(*tree, 0), second = Top(*tree, 1);
    t.SetChildCount(second, 2);
    t.SetExpanded(second, true);
    t.UnselectAll();
    t.AddToSelection(second);
    // Focus, selection and expansion are all put on the second node, so that each has to appear in
    // the state reported for it.
    t.SetFocusedNode(second);
    tree->OnGetImageIndex = [](TBaseLazyTree&, PLazyNode, TVTImageKind kind, TColumnIndex, bool&,
                               int& index) {
        // Different indexes per kind show which request fills which field; -1 means no image and
        // is what the overlay gets.
        index = kind == ikNormal ? 4 : kind == ikSelected ? 5 : kind == ikState ? 2 : -1;
    };

    char buffer[16] = "untouched";
    ui::TTVItemA item;
    item.mask = ui::TVIF_HANDLE | ui::TVIF_TEXT | ui::TVIF_STATE | ui::TVIF_CHILDREN | ui::TVIF_IMAGE |
                ui::TVIF_SELECTEDIMAGE;
    item.hItem = reinterpret_cast<intptr_t>(second);
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMA, 0, reinterpret_cast<intptr_t>(&item)), 1);
    EXPECT_STREQ(buffer, "item 123457");
    EXPECT_EQ(item.cChildren, 2);
    EXPECT_EQ(item.iImage, 4);
    EXPECT_EQ(item.iSelectedImage, 5);
    // In the image fields of the state 0 means no image, so an index is stored one higher.
    EXPECT_EQ(item.stateMask, 0xFF2Fu);
    // State image 2 shows as 3 in its field; no overlay leaves that field 0.
    EXPECT_EQ(item.state, ui::TVIS_FOCUSED | ui::TVIS_SELECTED | ui::TVIS_EXPANDED | (3u << 12));

    // A short buffer takes what fits before its terminator.
    item = {};
    item.mask = ui::TVIF_HANDLE | ui::TVIF_TEXT;
    item.hItem = reinterpret_cast<intptr_t>(first);
    item.pszText = buffer;
    // The size includes the terminator, so 4 leaves room for three characters.
    item.cchTextMax = 4;
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMA, 0, reinterpret_cast<intptr_t>(&item)), 1);
    EXPECT_STREQ(buffer, "ite");

    // Without a handle, or without the mask's say that it holds one, nothing is answered.
    std::strcpy(buffer, "untouched");
    // The buffer was reset just before, so its text at the end shows that neither refused request
    // wrote to it.
    item.hItem = 0;
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMA, 0, reinterpret_cast<intptr_t>(&item)), 0);
    item.hItem = reinterpret_cast<intptr_t>(first);
    item.mask = ui::TVIF_TEXT;
    EXPECT_EQ(tree->Perform(ui::TVM_GETITEMA, 0, reinterpret_cast<intptr_t>(&item)), 0);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(DataExchangeTest, PrintPaintsTheHeaderIntoTheGivenCanvas) {
    auto tree = NumberedTree(1, 2);
    tree->SetBounds(0, 0, 120, 80);
    tree->SetBorderStyle(ui::bsNone);
    // The column is as wide as the bitmap and the header 20 px high, so the row at y = 10 crosses
    // the header over its whole width.
    tree->Header().Columns().Add().SetWidth(120);
    tree->Header().SetHeight(20);
    tree->Header().SetOptions(tree->Header().Options() + TVTHeaderOptions{hoVisible});
    ui::TBitmap bitmap(120, 80, ui::pf32bit);
    bitmap.Canvas()->Brush()->SetColor(0x000000);
    bitmap.Canvas()->FillRect({0, 0, 120, 80});
    // Counts the pixels of that row that are no longer black: 0 means that no header was drawn,
    // and more than 100 of 120 leaves some room for dark text and lines.
    const auto headerInk = [&bitmap] {
        int ink = 0;
        for (int x = 0; x < 120; ++x)
            ink += bitmap.Canvas()->Pixel(x, 10) != 0x000000;
        return ink;
    };

    // The flag limits printing to a tree that is visible on screen, which this one is not.
    tree->Perform(ui::WM_PRINT, reinterpret_cast<uintptr_t>(bitmap.Canvas()), ui::PRF_CHECKVISIBLE);
    EXPECT_EQ(headerInk(), 0);
    tree->Perform(ui::WM_PRINT, reinterpret_cast<uintptr_t>(bitmap.Canvas()), 0);
    EXPECT_GT(headerInk(), 100);
    // The client area below is left to WM_PRINTCLIENT.
    EXPECT_EQ(bitmap.Canvas()->Pixel(60, 60), 0x000000);
}

} // namespace
} // namespace lazytree
