/*
 * Carries nodes within and between trees by cut, copy and paste. PutOnClipboard flags the selected
 * nodes with nsCutOrCopy, sets the pending state and stores the nodes as chunks next to a
 * reference to this tree. PasteFromClipboard reads the chunks and looks up the reference. If the
 * source tree is found and has a cut pending, ProcessNodeData moves the flagged nodes directly;
 * otherwise it builds new nodes from the chunks. Afterwards the source's pending cut is ended.
 */
#include "lazytree/exchange/LazyTreeDataObject.h"
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/dragdrop/Clipboard.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace lazytree {

namespace {

// The live trees by number: a reference on the clipboard can outlive its tree, so it names a number
// that is looked up here instead of an address.
std::map<uint32_t, TLazyTreeModel*>& LiveTrees() {
    static std::map<uint32_t, TLazyTreeModel*> trees;
    return trees;
}

ui::TClipboardFormat Format(const char* name) {
    return ui::RegisterClipboardFormat(name);
}

// The tree the clipboard's nodes came from, when it is one of this process and still alive.
TLazyTreeModel* SourceTree(const ui::TClipboard& clipboard) {
    const std::optional<std::string> reference = clipboard.GetData(Format(kTreeReferenceFormat));
    return reference ? TLazyTreeModel::FromTreeReference(*reference) : nullptr;
}

} // namespace

// The first call on a tree registers it, and later calls return the same number. Numbers start at
// 1 because a clipboardId_ of 0 means not registered. The eight bytes hold the process id and then
// the tree number: process 300 and tree 2 put 300 in the first four bytes and 2 in the last four.
std::string TLazyTreeModel::TreeReference() {
    static uint32_t lastId = 0;
    if (clipboardId_ == 0) LiveTrees()[clipboardId_ = ++lastId] = this;
    std::string reference(8, '\0');
    const auto process = static_cast<uint32_t>(getpid());
    std::memcpy(reference.data(), &process, 4);
    std::memcpy(reference.data() + 4, &clipboardId_, 4);
    return reference;
}

// Gives null for a reference of the wrong length, from another process or to a tree that is gone.
// The process has to match because each process counts its trees from 1.
TLazyTreeModel* TLazyTreeModel::FromTreeReference(const std::string& reference) {
    if (reference.size() != 8) return nullptr;
    uint32_t process = 0, id = 0;
    std::memcpy(&process, reference.data(), 4);
    std::memcpy(&id, reference.data() + 4, 4);
    if (process != static_cast<uint32_t>(getpid())) return nullptr;
    const auto found = LiveTrees().find(id);
    return found == LiveTrees().end() ? nullptr : found->second;
}

// The destructor calls this, so a later paste finds no entry instead of a dangling pointer.
void TLazyTreeModel::ForgetClipboardReference() {
    if (clipboardId_ != 0) LiveTrees().erase(clipboardId_);
}

void TLazyTreeModel::MarkCutCopyNodes() {
    for (PLazyNode node : GetSortedSelection(true))
        if (!node->States.Contains(nsDisabled)) node->States.Include(nsCutOrCopy);
}

void TLazyTreeModel::CopyToClipboard() {
    if (selection_.empty()) return;
    PutOnClipboard(tsCopyPending);
}

void TLazyTreeModel::CutToClipboard() {
    if (selection_.empty() || ReadOnly()) return;
    PutOnClipboard(tsCutPending);
}

void TLazyTreeModel::PutOnClipboard(TLazyTreeState pending) {
    const std::string reference = TreeReference();
    // Removes the marks of an earlier cut or copy first; otherwise its nodes would join the new
    // set.
    CancelCutOrCopy();
    MarkCutCopyNodes();
    // Pending before the formats are rendered: the cut/copy set is what they render.
    DoStateChange({pending}, {pending == tsCutPending ? tsCopyPending : tsCutPending});

    ui::TClipboard clipboard;
    clipboard.Open();
    clipboard.SetData(Format(kNodeDataFormat), NodeData(GetSortedCutCopySet(true)));
    clipboard.SetData(Format(kTreeReferenceFormat), reference);
    AddClipboardFormats(clipboard);
    clipboard.Close();
    InvalidateWindow();
}

// Reserves four bytes, appends the chunks of the nodes and then goes back to fill in their length,
// not counting those four bytes. With 120 bytes of chunks the result is 124 bytes long and starts
// with the number 120.
std::string TLazyTreeModel::NodeData(const std::vector<PLazyNode>& nodes) {
    rtl::TMemoryStream chunks;
    const uint32_t placeholder = 0;
    chunks.WriteBuffer(&placeholder, 4);
    for (PLazyNode node : nodes)
        WriteChunks(chunks, node);
    const auto size = static_cast<uint32_t>(chunks.Size() - 4);
    chunks.SetPosition(0);
    chunks.WriteBuffer(&size, 4);
    return chunks.Bytes();
}

void TLazyTreeModel::CancelCutOrCopy() {
    if (!states_.Contains(tsCutPending) && !states_.Contains(tsCopyPending)) return;
    for (PLazyNode node = GetFirstCutCopy(); node; node = GetNextCutCopy(node))
        node->States.Exclude(nsCutOrCopy);
    DoStateChange({}, {tsCutPending, tsCopyPending});
    InvalidateWindow();
}

void TLazyTreeModel::FinishCutOrCopy() {
    // A pending copy ends here, since its nodes must stay in the tree.
    if (!states_.Contains(tsCutPending)) return;
    {
        BeginUpdate();
        TScopeExit ended([this] { EndUpdate(); });
        // The marked nodes, deepest last, so that no removal frees a node still listed.
        const std::vector<PLazyNode> marked = GetSortedCutCopySet(true);
        for (auto run = marked.rbegin(); run != marked.rend(); ++run)
            RemoveNode(*run);
    }
    DoStateChange({}, {tsCutPending});
}

bool TLazyTreeModel::PasteFromClipboard() {
    if (ReadOnly()) return false;
    if (!ui::ClipboardAvailable()) throw ELazyTreeError(SClipboardFailed, hcTFClipBoardFailed);
    ui::TClipboard clipboard;
    const std::optional<std::string> data = clipboard.GetData(Format(kNodeDataFormat));
    if (!data) return false;
    TLazyTreeModel* source = SourceTree(clipboard);
    // Only a cut may move the nodes themselves; a copy has to leave them in the source and goes
    // through the chunks.
    const bool optimized = source && source->states_.Contains(tsCutPending);
    const bool result =
        ProcessNodeData(source, optimized ? source->GetSortedCutCopySet(true) : std::vector<PLazyNode>{},
                        *data, focusedNode_, defaultPasteMode_, optimized);
    // Nodes moved within this tree must survive, so only the pending state is cleared. Another
    // tree removes whatever it still has marked.
    if (source == this)
        DoStateChange({}, {tsCutPending});
    else if (source)
        source->FinishCutOrCopy();
    return result;
}

bool TLazyTreeModel::ProcessNodeData(TLazyTreeModel* source, const std::vector<PLazyNode>& moved,
                                     const std::string& chunks, PLazyNode target, TVTNodeAttachMode mode,
                                     bool optimized) {
    if (ReadOnly()) return false;
    BeginUpdate();
    TScopeExit ended([this] { EndUpdate(); });
    if (!target) target = root_;
    // The root has no siblings, so inserting beside it turns into adding a first or last child.
    if (target == root_) {
        if (mode == amInsertBefore) mode = amAddChildFirst;
        if (mode == amInsertAfter) mode = amAddChildLast;
    }
    if (optimized) {
        std::vector<PLazyNode> nodes = moved;
        // Each node is placed right at the target, so after a target or as first child the last
        // one moved comes first. Placing C, B, A after T gives T, A, B, C and keeps the order.
        if (mode != amInsertBefore && mode != amAddChildLast) std::reverse(nodes.begin(), nodes.end());
        // A node cannot be moved next to or into itself or its own descendants, so such nodes are
        // passed over.
        for (PLazyNode node : nodes)
            if (node != target && !source->HasAsParent(target, node))
                source->MoveNodeTo(node, target, mode, false);
        return true;
    }
    // The size before the chunks comes from outside: it counts only as far as the data goes.
    uint32_t size = 0;
    if (chunks.size() >= 4) std::memcpy(&size, chunks.data(), 4);
    rtl::TMemoryStream stream;
    // If the size says 500 but only 100 bytes follow, substr stops after 100. Data shorter than
    // four bytes leaves the stream empty, and no node is added.
    stream.WriteString(std::string_view(chunks).substr(std::min<std::size_t>(4, chunks.size()), size));
    stream.SetPosition(0);
    while (stream.Position() < stream.Size()) {
        // The node is linked into the tree before it is read, so a failed read has to remove it
        // again before the exception goes on.
        PLazyNode node = CreateNodeBlock();
        ConnectNode(node, target, mode);
        try {
            AddFromStream(stream, kStreamVersion, node);
        } catch (...) {
            RemoveNode(node);
            throw;
        }
        bool allowed = true;
        if (OnNodeCopying) OnNodeCopying(*this, node, target, allowed);
        if (!allowed) {
            RemoveNode(node);
            continue;
        }
        if (OnNodeCopied) OnNodeCopied(*this, node);
        StructureChange(node, source == this ? crNodeCopied : crNodeAdded);
        // The next node goes behind this one; with the old target the nodes would end up in
        // reverse order.
        if (mode == amInsertAfter) target = node;
    }
    return true;
}

} // namespace lazytree
