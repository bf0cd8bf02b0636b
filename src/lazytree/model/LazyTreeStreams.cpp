/*
 * Writes nodes to a stream as nested chunks, builds nodes from such a stream, and moves nodes
 * within a tree or to another one. Each chunk carries its size, so a reader can step over its
 * content. Loading takes two passes: CheckNodeChunk walks the framing first, then ReadNode builds,
 * and RepairAfterLoad brings totals, visible count and selection back in line. A move inside one
 * tree only relinks nodes, while a move to another tree writes the nodes to memory, loads them
 * there and then removes the originals.
 */
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/ScopeExit.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <limits>

namespace lazytree {

namespace {

// An anchor chunk encloses everything of one node. Its base chunk holds the fixed fields and then
// the anchor chunks of the children, so the nesting of chunks is the nesting of the tree.
constexpr int32_t kAnchorChunk = 1;
constexpr int32_t kBaseChunk = 2;
constexpr int32_t kUserDataChunk = 4;
// Type and Size, four bytes each. Size counts the body only, not these eight bytes.
constexpr int64_t kChunkHeaderSize = 8;
constexpr int64_t kIdentifierSize = 12;

// Deeper than any tree anyone builds; keeps the recursive reader's stack bounded.
constexpr int kMaxStreamDepth = 512;

// States that are written, and the smaller set a reader accepts: what is under way (checking,
// clearing, toggling, deleting) or derived (a measured height, a cut mark) never comes from outside.
constexpr uint16_t kWrittenStates = 0xDDE9;
constexpr TLazyNodeStates kLoadableStates{nsInitialized,       nsDisabled,  nsExpanded,
                                          nsHasChildren,       nsVisible,   nsSelected,
                                          nsAllChildrenHidden, nsMultiline, nsFiltered};

struct TChunkHeader {
    int32_t Type = 0;
    int32_t Size = 0;
};

template <class T>
void WriteValue(rtl::TStream& stream, T value) {
    stream.WriteBuffer(&value, sizeof value); // little-endian on every target
}

template <class T>
T ReadValue(rtl::TStream& stream) {
    T value{};
    stream.ReadBuffer(&value, sizeof value);
    return value;
}

std::u16string Identifier(int version) {
    return {u'\u2045', u'V', u'T', static_cast<char16_t>(version), u' ', u'\u2046'};
}

// Child count and height take 4 bytes each, alignment, check state and check type 1 each. Version
// 1 adds 1 byte of states, giving 12; later versions have 2 bytes of states and 4 spare ones,
// giving 17.
int64_t BaseBodySize(int version) {
    return version == 1 ? 12 : 17;
}

// A chunk must fit the stream (else there is too little data) and the chunk enclosing it.
int64_t ChunkEnd(rtl::TStream& stream, int64_t size, int64_t limit) {
    const int64_t end = stream.Position() + size;
    if (end > stream.Size()) RaiseTreeError(SStreamTooSmall, hcTFStreamTooSmall);
    // A negative size passes the test above, since its end lies before the position, and is caught
    // here. Without this a reader could be sent backwards and loop.
    if (size < 0 || end > limit) RaiseTreeError(SCorruptStream2, hcTFCorruptStream2);
    return end;
}

TChunkHeader ReadChunkHeader(rtl::TStream& stream, int64_t limit) {
    ChunkEnd(stream, kChunkHeaderSize, limit);
    TChunkHeader header;
    header.Type = ReadValue<int32_t>(stream);
    header.Size = ReadValue<int32_t>(stream);
    return header;
}

void WriteChunkHeader(rtl::TStream& stream, int32_t type) {
    WriteValue<int32_t>(stream, type);
    WriteValue<int32_t>(stream, 0); // patched when the chunk is complete
}

// Walks the framing of one node chunk that must end by limit, building nothing: whatever it
// accepts, the reader can build without meeting a malformed chunk.
void CheckNodeChunk(rtl::TStream& stream, int version, int64_t limit, int depth) {
    if (depth > kMaxStreamDepth) RaiseTreeError(SStreamTooDeep, hcTFCorruptStream2);
    const TChunkHeader anchor = ReadChunkHeader(stream, limit);
    if (anchor.Type != kAnchorChunk) RaiseTreeError(SCorruptStream1, hcTFCorruptStream1);
    const int64_t end = ChunkEnd(stream, anchor.Size, limit);
    while (stream.Position() < end) {
        const TChunkHeader header = ReadChunkHeader(stream, end);
        const int64_t chunkEnd = ChunkEnd(stream, header.Size, end);
        if (header.Type == kBaseChunk) {
            // The fixed fields must fit in their own chunk, and what remains after them must be
            // whole child nodes. Each child takes at least a header of 8 bytes, so the loop moves
            // on.
            ChunkEnd(stream, BaseBodySize(version), chunkEnd);
            stream.Seek(BaseBodySize(version), rtl::soCurrent);
            while (stream.Position() < chunkEnd)
                CheckNodeChunk(stream, version, chunkEnd, depth + 1);
        }
        stream.SetPosition(chunkEnd);
    }
}

// Checks the identifier and returns the version; the position is then after it.
int ReadStreamVersion(rtl::TStream& stream) {
    if (stream.Size() - stream.Position() < kIdentifierSize)
        RaiseTreeError(SStreamTooSmall, hcTFStreamTooSmall);
    std::u16string identifier(6, u'\0');
    stream.ReadBuffer(identifier.data(), kIdentifierSize);
    const std::u16string expected = Identifier(TLazyTreeModel::kStreamVersion);
    // Unit 3 holds the version and is tested on its own below; unit 4, the blank, is not compared.
    for (int unit : {0, 1, 2, 5})
        if (identifier[unit] != expected[unit]) RaiseTreeError(SWrongStreamFormat, hcTFWrongStreamFormat);
    const int version = identifier[3];
    if (version < 1 || version > TLazyTreeModel::kStreamVersion)
        RaiseTreeError(SWrongStreamVersion, hcTFWrongStreamVersion);
    return version;
}

// How many top-level chunks follow: version 1 streams have no count and hold as many as they hold.
uint32_t ReadTopLevelCount(rtl::TStream& stream, int version) {
    // The largest count leaves it to the end of the stream to stop the caller's loop.
    if (version == 1) return std::numeric_limits<uint32_t>::max();
    if (stream.Size() - stream.Position() < 4) RaiseTreeError(SStreamTooSmall, hcTFStreamTooSmall);
    return ReadValue<uint32_t>(stream);
}

void ResetTotals(PLazyNode node) {
    node->TotalCount = 1;
    node->TotalHeight = node->NodeHeight;
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
        ResetTotals(child);
}

void CollectSubtree(PLazyNode node, std::vector<PLazyNode>& nodes) {
    nodes.push_back(node);
    for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
        CollectSubtree(child, nodes);
}

} // namespace

// ---- Writing ----

void TLazyTreeModel::SaveToStream(rtl::TStream& stream, PLazyNode node) {
    const std::u16string identifier = Identifier(kStreamVersion);
    stream.WriteBuffer(identifier.data(), kIdentifierSize);
    if (node && node != root_) {
        WriteValue<uint32_t>(stream, 1);
        WriteChunks(stream, node);
        return;
    }
    WriteValue<uint32_t>(stream, root_->ChildCount);
    for (PLazyNode run = root_->FirstChild; run; run = run->NextSibling)
        WriteChunks(stream, run);
}

void TLazyTreeModel::WriteChunks(rtl::TStream& stream, PLazyNode node) {
    // Done before the chunk starts, because WriteNode takes the child count, states and children
    // as they are at that moment.
    if (options_.MiscOptions.Contains(toInitOnSave)) {
        EnsureInitialized(node);
        EnsureChildrenCounted(node);
    }
    const int64_t start = stream.Position();
    WriteChunkHeader(stream, kAnchorChunk);
    WriteNode(stream, node);
    PatchChunkSize(stream, start, stream.Position());
}

void TLazyTreeModel::WriteNode(rtl::TStream& stream, PLazyNode node) {
    // Children go inside the base chunk, which is why its size is patched only after they are
    // written. A leaf with no user data or extras, anchored at position 16, has its base chunk at
    // 24 and ends at 49: the base size is 49 - 24 - 8 = 17 and the anchor size 49 - 16 - 8 = 25.
    const int64_t baseStart = stream.Position();
    WriteChunkHeader(stream, kBaseChunk);
    WriteValue<uint32_t>(stream, node->ChildCount);
    WriteValue<uint32_t>(stream, node->NodeHeight);
    WriteValue<uint16_t>(stream, node->States.Bits() & kWrittenStates);
    WriteValue<uint8_t>(stream, node->Align);
    WriteValue<uint8_t>(stream, node->CheckState);
    WriteValue<uint8_t>(stream, node->CheckType);
    WriteValue<uint32_t>(stream, 0);
    // The children of a node never initialised are not known yet: only their count is.
    if (node->States.Contains(nsInitialized))
        for (PLazyNode child = node->FirstChild; child; child = child->NextSibling)
            WriteChunks(stream, child);
    PatchChunkSize(stream, baseStart, stream.Position());

    const int64_t userStart = stream.Position();
    WriteChunkHeader(stream, kUserDataChunk);
    if (OnSaveNode) OnSaveNode(*this, node, stream);
    if (stream.Position() == userStart + kChunkHeaderSize) {
        // Nothing written: the empty chunk goes again.
        stream.SetPosition(userStart);
        // Cut only when the empty header is the end of the stream. In a longer stream the bytes
        // after it stay, and the next write goes over the header.
        if (stream.Size() == userStart + kChunkHeaderSize) stream.SetSize(userStart);
    } else {
        PatchChunkSize(stream, userStart, stream.Position());
    }
    WriteNodeExtras(stream, node);
}

void TLazyTreeModel::PatchChunkSize(rtl::TStream& stream, int64_t startPos, int64_t endPos) {
    // Skips the Type field to reach Size. The position then goes back to endPos, so writing
    // carries on behind the chunk.
    stream.SetPosition(startPos + 4);
    WriteValue<int32_t>(stream, static_cast<int32_t>(endPos - startPos - kChunkHeaderSize));
    stream.SetPosition(endPos);
}

// ---- Reading ----

void TLazyTreeModel::LoadFromStream(rtl::TStream& stream) {
    if (ReadOnly()) return;
    const int version = ReadStreamVersion(stream);
    // The position before the count, so that the second pass reads the count again and starts as
    // the check did.
    const int64_t body = stream.Position();
    // Every chunk is checked before the old content goes.
    for (uint32_t count = ReadTopLevelCount(stream, version); count > 0 && stream.Position() < stream.Size();
         --count)
        CheckNodeChunk(stream, version, stream.Size(), 0);
    stream.SetPosition(body);

    Clear();
    {
        BeginUpdate();
        TScopeExit ended([this] { EndUpdate(); });
        // A stream that ends before the count is reached is accepted with the nodes it has.
        for (uint32_t count = ReadTopLevelCount(stream, version);
             count > 0 && stream.Position() < stream.Size(); --count) {
            PLazyNode node = AddChild(root_);
            try {
                AddFromStream(stream, version, node);
            } catch (...) {
                // Removes only the node that failed; those loaded before it stay in the tree.
                RemoveNode(node);
                throw;
            }
        }
    }
    if (OnNodeCopied) OnNodeCopied(*this, nullptr);
}

void TLazyTreeModel::LoadFromFile(const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    LoadFromStream(stream);
}

void TLazyTreeModel::AddFromStream(rtl::TStream& stream, int version, PLazyNode node) {
    RTL_ASSERT_MSG(node && node != root_, "The root node cannot be loaded from stream.");
    const int64_t start = stream.Position();
    // The depth starts at the node's level, so a branch loaded deep in the tree has fewer levels
    // left under kMaxStreamDepth.
    const int level = GetNodeLevel(node);
    CheckNodeChunk(stream, version, stream.Size(), level);
    stream.SetPosition(start);

    // Taken before ReadNode overwrites the node, since the ancestors still hold these amounts.
    // RepairAfterLoad passes on the difference.
    const uint32_t oldTotalCount = node->TotalCount;
    const uint32_t oldTotalHeight = IsEffectivelyVisible(node) ? node->TotalHeight : 0;
    const bool wasShown = IsFullyShown(node) && !IsEffectivelyFiltered(node);
    InvalidateCache(node);
    // A handler may throw halfway through even though the framing was checked. The ancestors and
    // the visible count must then fit what was built up to that point.
    try {
        ReadNode(stream, version, node, level);
    } catch (...) {
        RepairAfterLoad(node, oldTotalCount, oldTotalHeight, wasShown);
        throw;
    }
    RepairAfterLoad(node, oldTotalCount, oldTotalHeight, wasShown);
}

void TLazyTreeModel::ReadNode(rtl::TStream& stream, int version, PLazyNode node, int depth) {
    const TChunkHeader anchor = ReadChunkHeader(stream, stream.Size());
    if (anchor.Type != kAnchorChunk) RaiseTreeError(SCorruptStream1, hcTFCorruptStream1);
    const int64_t end = ChunkEnd(stream, anchor.Size, stream.Size());
    while (stream.Position() < end) {
        const TChunkHeader header = ReadChunkHeader(stream, end);
        const int64_t chunkEnd = ChunkEnd(stream, header.Size, end);
        if (header.Type == kBaseChunk)
            ReadBaseChunk(stream, version, chunkEnd, node, depth);
        else if (header.Type == kUserDataChunk)
            ReadUserData(stream, chunkEnd, node);
        else
            ReadExtraChunk(stream, header.Type, header.Size, node);
        // Whatever a handler read, the next chunk starts where this one's header says.
        stream.SetPosition(chunkEnd);
    }
}

void TLazyTreeModel::ReadBaseChunk(rtl::TStream& stream, int version, int64_t end, PLazyNode node,
                                   int depth) {
    const int64_t bodyEnd = ChunkEnd(stream, BaseBodySize(version), end);
    ReadValue<uint32_t>(stream); // the saved child count: the child chunks that follow say how many
    const uint32_t height = ReadValue<uint32_t>(stream);
    uint16_t stateBits;
    if (version == 1) {
        const uint8_t old = ReadValue<uint8_t>(stream);
        // Version 1 has one byte of states: the low seven bits keep their places, the top bit
        // means selected, and each node counts as visible. So 0x81 becomes bit 0 together with
        // nsVisible and nsSelected.
        stateBits =
            static_cast<uint16_t>((old & 0x7F) | (1u << nsVisible) | ((old & 0x80) ? 1u << nsSelected : 0));
    } else {
        stateBits = ReadValue<uint16_t>(stream);
    }
    TLazyNodeStates states;
    for (int bit = 0; bit < 16; ++bit) {
        const auto state = static_cast<TLazyNodeState>(bit);
        if ((stateBits & (1u << bit)) && kLoadableStates.Contains(state)) states.Include(state);
    }
    node->States = states;
    // Capped to fit 16 bits: a stored 70000 becomes 65535.
    node->NodeHeight =
        static_cast<uint16_t>(std::min<uint32_t>(height, std::numeric_limits<uint16_t>::max()));
    node->TotalHeight = node->NodeHeight;
    node->TotalCount = 1;
    node->Align = ReadValue<uint8_t>(stream);
    const uint8_t checkState = ReadValue<uint8_t>(stream);
    const uint8_t checkType = ReadValue<uint8_t>(stream);
    node->CheckState =
        checkState <= csMixedPressed ? static_cast<TCheckState>(checkState) : csUncheckedNormal;
    node->CheckType = checkType <= ctButton ? static_cast<TCheckType>(checkType) : ctNone;
    stream.SetPosition(bodyEnd);

    // Each child is linked before it is read, so that the counts hold wherever reading stops.
    while (stream.Position() < end) {
        PLazyNode child = CreateNodeBlock();
        child->Parent = node;
        child->PrevSibling = node->LastChild;
        child->Index = node->LastChild ? node->LastChild->Index + 1 : 0;
        (node->LastChild ? node->LastChild->NextSibling : node->FirstChild) = child;
        node->LastChild = child;
        ++node->ChildCount;
        ReadNode(stream, version, child, depth + 1);
    }
    // With no child chunks nsHasChildren stays as the stream gave it, so a node saved before its
    // children were created still shows that it has some.
    if (node->ChildCount > 0) {
        node->States.Include(nsHasChildren);
        UpdateHiddenChildrenFlag(node);
    }
}

void TLazyTreeModel::ReadUserData(rtl::TStream& stream, int64_t end, PLazyNode node) {
    if (stream.Position() < end && OnLoadNode) OnLoadNode(*this, node, stream);
}

void TLazyTreeModel::RepairAfterLoad(PLazyNode node, uint32_t oldTotalCount, uint32_t oldTotalHeight,
                                     bool wasShown) {
    ResetTotals(node);
    RecountTotals(node);
    RecomputeTotalHeights(node);
    // The old count is put back for a moment because the ancestors still include it:
    // PropagateTotalCount has to start from that and carry the change upwards. With 1 before and 5
    // now, they gain 4.
    const uint32_t newTotalCount = node->TotalCount;
    node->TotalCount = oldTotalCount;
    PropagateTotalCount(node, newTotalCount, false);

    PLazyNode parent = node->Parent;
    // A hidden node takes no height, so it counts as zero before and after. A collapsed parent's
    // total leaves its children out, hence the test below. With 20 before and 80 now, 60 is passed
    // on.
    const int64_t newTotalHeight = IsEffectivelyVisible(node) ? node->TotalHeight : 0;
    if (parent->States.Contains(nsExpanded))
        PropagateTotalHeight(parent, newTotalHeight - static_cast<int64_t>(oldTotalHeight), true);

    // The node counted itself when it was shown; now its shown children count too.
    if (wasShown) --visibleCount_;
    if (IsFullyShown(node) && !IsEffectivelyFiltered(node)) visibleCount_ += 1 + CountVisibleChildren(node);
    if (parent != root_) UpdateHiddenChildrenFlag(parent);

    // The stream can set nsSelected on nodes the selection does not list yet. With multi-selection
    // they are gathered and added together; without it the flag is cleared, or it would disagree
    // with the selection.
    std::vector<PLazyNode> loaded;
    CollectSubtree(node, loaded);
    const bool multiSelect = options_.SelectionOptions.Contains(toMultiSelect);
    std::vector<PLazyNode> selected;
    for (PLazyNode run : loaded) {
        int index;
        if (!run->States.Contains(nsSelected) || FindNodeInSelection(run, index)) continue;
        if (multiSelect)
            selected.push_back(run);
        else
            run->States.Exclude(nsSelected);
    }
    if (!selected.empty()) AddToSelection(std::move(selected), true);
    InvalidateCache(node);
}

void TLazyTreeModel::SkipNode(rtl::TStream& stream) {
    const TChunkHeader anchor = ReadChunkHeader(stream, stream.Size());
    if (anchor.Type != kAnchorChunk) RaiseTreeError(SCorruptStream1, hcTFCorruptStream1);
    stream.SetPosition(ChunkEnd(stream, anchor.Size, stream.Size()));
}

// ---- Moving ----

void TLazyTreeModel::MoveNodeTo(PLazyNode source, PLazyNode target, TVTNodeAttachMode mode,
                                bool childrenOnly) {
    if (!source || source == root_ || mode == amNoWhere || ReadOnly()) return;
    RTL_ASSERT_MSG(OwnerTreeOfNode(source) == this, "The source tree must contain the source node.");
    // Moving only the children to before or after their own parent makes sense: they become its
    // siblings. Any other move of a node onto itself does nothing.
    const bool besideItself = childrenOnly && (mode == amInsertBefore || mode == amInsertAfter);
    if (target == source && !besideItself) return;

    TLazyTreeModel* targetTree = this;
    if (!target) {
        target = root_;
        mode = amAddChildFirst;
    } else {
        targetTree = OwnerTreeOfNode(target);
    }
    // The root has no siblings, so placing beside it turns into placing at the same end of its
    // children.
    if (target == targetTree->root_) {
        if (mode == amInsertBefore) mode = amAddChildFirst;
        if (mode == amInsertAfter) mode = amAddChildLast;
    } else {
        targetTree->EnsureInitialized(target);
        targetTree->EnsureChildrenCounted(target);
    }
    bool allowed = true;
    if (OnNodeMoving) OnNodeMoving(*this, source, target == targetTree->root_ ? nullptr : target, allowed);
    if (!allowed) return;

    if (targetTree != this) {
        MoveToOtherTree(source, *targetTree, target, mode, childrenOnly);
    } else {
        // A node cannot go below itself: the branch would be cut loose from the tree in a ring.
        if (target != source && HasAsParent(target, source))
            RaiseTreeError(SWrongMoveError, hcTFWrongMoveError);
        auto move = [&](PLazyNode node, bool reindex) {
            DisconnectNode(node, true, reindex);
            ConnectNode(node, target, mode);
            if (OnNodeMoved) OnNodeMoved(*this, node);
        };
        if (!childrenOnly) {
            move(source, true);
        } else if (mode == amAddChildFirst) {
            // Each child goes to the front, so they are taken from the back: a, b, c arrive as c,
            // then b c, then a b c.
            for (PLazyNode run = source->LastChild; run;) {
                PLazyNode previous = run->PrevSibling;
                move(run, false);
                run = previous;
            }
        } else {
            for (PLazyNode run = source->FirstChild; run;) {
                PLazyNode next = run->NextSibling;
                move(run, false);
                run = next;
            }
        }
    }

    InvalidateCache();
    if (updateCount_ == 0) {
        ValidateCache();
        UpdateScrollBars();
        InvalidateWindow();
        if (targetTree != this) targetTree->InvalidateWindow();
    }
    // After a move to another tree the source may have been deleted, so no node is reported.
    StructureChange(targetTree == this ? ReportedNode(source) : nullptr, crNodeMoved);
}

void TLazyTreeModel::MoveToOtherTree(PLazyNode source, TLazyTreeModel& targetTree, PLazyNode target,
                                     TVTNodeAttachMode mode, bool childrenOnly) {
    // Holds bare node chunks with no identifier or count in front: they are read back at once as
    // kStreamVersion, and count says how many there are.
    rtl::TMemoryStream stream;
    uint32_t count = 0;
    if (childrenOnly) {
        for (PLazyNode run = source->FirstChild; run; run = run->NextSibling, ++count)
            WriteChunks(stream, run);
    } else {
        WriteChunks(stream, source);
        count = 1;
    }
    stream.SetPosition(0);
    {
        targetTree.BeginUpdate();
        TScopeExit ended([&targetTree] { targetTree.EndUpdate(); });
        for (; count > 0; --count) {
            PLazyNode node = targetTree.CreateNodeBlock();
            // Connected first, because AddFromStream needs the parent for the level and for
            // passing totals upwards. User data crosses through this tree's OnSaveNode and the
            // target's OnLoadNode.
            targetTree.ConnectNode(node, target, mode);
            targetTree.AddFromStream(stream, kStreamVersion, node);
            if (OnNodeMoved) OnNodeMoved(*this, node);
        }
    }
    // The originals go only after every copy is loaded, so an exception above leaves the source in
    // place.
    BeginUpdate();
    TScopeExit ended([this] { EndUpdate(); });
    if (childrenOnly)
        RemoveChildren(source);
    else
        RemoveNode(source);
}

} // namespace lazytree
