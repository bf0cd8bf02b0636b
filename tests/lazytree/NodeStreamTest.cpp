/*
 * Checks how a tree writes its nodes to a stream and reads them back, and how it moves nodes
 * within one tree or into another. A stream is an identifier, in version 2 a count of top-level
 * nodes, and then nested chunks with a 4-byte type and a 4-byte size that excludes those 8 bytes.
 * Type 1 is the anchor of a node; type 2 is its base chunk, which also encloses the child nodes.
 * Tests save a tree or assemble bytes by hand, load the result, and compare dumps, ids and
 * CheckTree.
 */
#include "lazytree/model/LazyTreeError.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Streams.h"
#include "TreeChecks.h"
#include "TreeDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lazytree {
namespace {

using test::CheckTree;
using test::ChildAt;
using test::DumpTree;

// Node chunks written by hand, for streams the tree would never write itself.
class TStreamBuilder {
public:
    // Six UTF-16 units make 12 bytes, with the version in the fourth. The parameters allow headers
    // that a loader has to refuse, such as version 3 or another first unit.
    TStreamBuilder& Identifier(char16_t version = 2, char16_t first = u'\u2045') {
        for (char16_t unit : {first, u'V', u'T', version, u' ', u'\u2046'})
            Put(unit);
        return *this;
    }
    // Stands at offset 12, straight after the identifier, and counts top-level nodes only. A
    // version 1 stream has no such field.
    TStreamBuilder& Count(uint32_t count) { return Put(count); }
    // Opens a chunk; Close patches its size.
    TStreamBuilder& Open(int32_t type) {
        // The offset is stored after the type is written, so it points at the size field. Keeping
        // offsets on a stack lets chunks nest.
        Put(type);
        open_.push_back(bytes_.size());
        return Put(int32_t{0});
    }
    // Closes the innermost open chunk, so each call needs an Open before it. The size counts the
    // bytes behind the size field: a leaf's base chunk gets 17 and its anchor 8 + 17 = 25.
    TStreamBuilder& Close() {
        const std::size_t at = open_.back();
        open_.pop_back();
        const auto size = static_cast<int32_t>(bytes_.size() - at - 4);
        std::memcpy(&bytes_[at], &size, 4);
        return *this;
    }
    // A version 2 base body.
    TStreamBuilder& Base(uint32_t childCount, uint32_t height, uint16_t states, uint8_t checkState = 0) {
        // The argument types fix the layout: 4 + 4 + 2 + 1 + 1 + 1 + 4 = 17 bytes. The height
        // takes 32 bits here, so a stream can carry more than a node can store.
        Put(childCount).Put(height).Put(states);
        return Put(uint8_t{50}).Put(checkState).Put(uint8_t{ctCheckBox}).Put(uint32_t{0});
    }
    // A leaf node chunk of version 2.
    TStreamBuilder& Leaf(uint32_t height = 18, uint16_t states = 1u << nsInitialized | 1u << nsVisible) {
        // Two chunk headers and the body make 8 + 8 + 17 = 33 bytes.
        return Open(1).Open(2).Base(0, height, states).Close().Close();
    }
    template <class T>
    TStreamBuilder& Put(T value) {
        // Copies the value in host byte order and in the width of its deduced type. A bare literal
        // would be written as an int, so callers must spell out types such as uint8_t{50} to get
        // the right layout.
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    rtl::TMemoryStream Stream() const {
        rtl::TMemoryStream stream;
        stream.WriteString(bytes_);
        // Writing leaves the position at the end; a load starts from the current position.
        stream.SetPosition(0);
        return stream;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::vector<std::size_t> open_;
};

// A tree whose nodes carry a 32-bit id, saved and loaded as their user data.
struct TIdTree {
    TLazyTreeModel tree;
    uint32_t nextId = 100;
    // The init handler holds a pointer to this object, so a TIdTree must not be copied or moved
    // once it is built.
    TIdTree() {
        tree.SetNodeDataSize(sizeof(uint32_t));
        // Ids follow the order in which nodes are initialised, not the order in which they are
        // created.
        tree.OnInitNode = [this](TLazyTreeModel& sender, PLazyNode, PLazyNode node, TLazyNodeInitStates&) {
            *sender.GetNodeData<uint32_t>(node) = nextId++;
        };
        tree.OnSaveNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.WriteBuffer(sender.GetNodeData(node), sizeof(uint32_t));
        };
        // Reads exactly what the save handler wrote. The saved id replaces the node's data and
        // nextId does not advance.
        tree.OnLoadNode = [](TLazyTreeModel& sender, PLazyNode node, rtl::TStream& stream) {
            stream.ReadBuffer(sender.GetNodeData(node), sizeof(uint32_t));
        };
    }
    uint32_t Id(PLazyNode node) { return *tree.GetNodeData<uint32_t>(node); }
    // The ids in tree order.
    std::string Ids() {
        // Each id is preceded by one dot per level, so a child 101 of node 100 reads "100 .101 ".
        // The NoInit calls keep the listing itself from handing out ids.
        std::string ids;
        for (PLazyNode node = tree.GetFirstNoInit(); node; node = tree.GetNextNoInit(node))
            ids += std::string(tree.GetNodeLevel(node), '.') + std::to_string(Id(node)) + " ";
        return ids;
    }
};

// A null node saves the whole tree, any other node itself with its subtree. The rewind lets the
// caller load the result directly.
rtl::TMemoryStream Saved(TLazyTreeModel& tree, PLazyNode node = nullptr) {
    rtl::TMemoryStream stream;
    tree.SaveToStream(stream, node);
    stream.SetPosition(0);
    return stream;
}

// Three top-level nodes, the first with two children of which one has a child.
void Build(TIdTree& source) {
    // GetFirst hands out id 100, and the recursive initialisation gives 101 to 105 in tree order,
    // so Ids reads "100 .101 .102 ..103 104 105 ". Many expectations below depend on these
    // numbers. Node 102 stays collapsed and 103 adds no height, so the root's total is 18 + 18 +
    // 30 + 18 + 18 + 40 = 142.
    TLazyTreeModel& tree = source.tree;
    tree.SetRootNodeCount(3);
    PLazyNode first = tree.GetFirst();
    tree.SetChildCount(first, 2);
    tree.SetChildCount(ChildAt(first, 1), 1);
    tree.InitializeChildren(nullptr, true);
    tree.ChangeNodeHeight(ChildAt(first, 0), 30);
    tree.ChangeNodeHeight(ChildAt(tree.RootNode(), 2), 40);
    tree.SetExpanded(first, true);
    ChildAt(first, 0)->CheckType = ctCheckBox;
    ChildAt(first, 0)->CheckState = csCheckedNormal;
}

TEST(NodeStream, RoundTripKeepsStructureHeightsStatesChecksSelectionAndUserData) {
    TIdTree source;
    source.tree.Options().SelectionOptions.Include(toMultiSelect);
    Build(source);
    PLazyNode first = source.tree.GetFirst();
    source.tree.AddToSelection(ChildAt(first, 1));
    source.tree.AddToSelection(ChildAt(source.tree.RootNode(), 2));

    TIdTree target;
    target.tree.Options().SelectionOptions.Include(toMultiSelect);
    target.tree.SetRootNodeCount(5); // replaced
    rtl::TMemoryStream stream = Saved(source.tree);
    int endSignals = 0;
    // Counts only the calls with a null node, which signal the end of the load. One is expected,
    // however many nodes were read.
    target.tree.OnNodeCopied = [&](TLazyTreeModel&, PLazyNode node) { endSignals += node == nullptr; };
    target.tree.LoadFromStream(stream);

    EXPECT_EQ(DumpTree(target.tree), DumpTree(source.tree));
    EXPECT_EQ(target.Ids(), source.Ids());
    EXPECT_EQ(CheckTree(target.tree), "");
    PLazyNode loaded = target.tree.GetFirstNoInit();
    EXPECT_EQ(ChildAt(loaded, 0)->CheckState, csCheckedNormal);
    EXPECT_EQ(ChildAt(loaded, 0)->CheckType, ctCheckBox);
    EXPECT_EQ(target.tree.SelectedCount(), 2u);
    EXPECT_TRUE(target.tree.IsSelected(ChildAt(loaded, 1)));
    EXPECT_EQ(endSignals, 1);
    // The loader has to consume the stream to its last byte.
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(NodeStream, SingleNodeSavesWithCountOneAndWithoutMultiSelectLoadsUnselected) {
    TIdTree source;
    source.tree.Options().SelectionOptions.Include(toMultiSelect);
    Build(source);
    PLazyNode first = source.tree.GetFirst();
    source.tree.AddToSelection(ChildAt(first, 1));
    rtl::TMemoryStream stream = Saved(source.tree, first);
    // Offset 12 lies right behind the identifier. The count is 1 although the subtree has four
    // nodes, because nested nodes are not counted.
    uint32_t count = 0;
    std::memcpy(&count, stream.Memory() + 12, 4);
    EXPECT_EQ(count, 1u);

    TIdTree target;
    target.tree.LoadFromStream(stream);
    EXPECT_EQ(target.Ids(), "100 .101 .102 ..103 ");
    // Node 102 was selected when it was saved. A target without toMultiSelect must drop that both
    // from its selection and from the state of the node.
    EXPECT_EQ(target.tree.SelectedCount(), 0u);
    EXPECT_FALSE(ChildAt(target.tree.GetFirstNoInit(), 1)->States.Contains(nsSelected));
    EXPECT_EQ(CheckTree(target.tree), "");
}

TEST(NodeStream, EmptyUserDataAndUninitialisedChildrenAreNotWritten) {
    TLazyTreeModel tree;
    // With this option off, saving does not initialise the nodes first, so they reach the stream
    // in their raw state.
    tree.Options().MiscOptions.Exclude(toInitOnSave);
    tree.SetRootNodeCount(1); // never initialised
    tree.SetChildCount(tree.GetFirstNoInit(), 2);
    rtl::TMemoryStream stream = Saved(tree);
    // identifier, count, anchor header, base header and body: no user data, no child chunks
    EXPECT_EQ(stream.Size(), 12 + 4 + 8 + 8 + 17);
    uint32_t childCount = 0;
    // The child count is the first field of the base body, at 12 + 4 + 8 + 8 = 32. It is recorded
    // even though the children themselves are left out.
    std::memcpy(&childCount, stream.Memory() + 32, 4);
    EXPECT_EQ(childCount, 2u);
}

TEST(NodeStream, VersionOneLoadsWithoutCountAndMapsItsStateByte) {
    TStreamBuilder v1;
    v1.Identifier(1);
    for (uint8_t states : {uint8_t{0x01}, uint8_t{0x81}}) { // initialised; initialised and selected
        // A version 1 body has 12 bytes: the states take one byte instead of two and there is no
        // 32-bit field at the end. Without a count, the loader takes node chunks until the stream
        // ends.
        v1.Open(1).Open(2).Put(uint32_t{0}).Put(uint32_t{25}).Put(states);
        v1.Put(uint8_t{50}).Put(uint8_t{csCheckedNormal}).Put(uint8_t{ctCheckBox}).Close().Close();
    }
    TLazyTreeModel tree;
    tree.Options().SelectionOptions.Include(toMultiSelect);
    rtl::TMemoryStream stream = v1.Stream();
    tree.LoadFromStream(stream);
    // Both nodes come out visible, and bit 0x80 makes only the second one selected. The root's
    // height is 18 + 25 + 25 = 68.
    EXPECT_EQ(DumpTree(tree), "root h18 count 3 height 68 init kids open vis\n"
                              "  #0 h25 count 1 height 25 init vis\n"
                              "  #1 h25 count 1 height 25 init vis sel\n"
                              "visible 2\n");
    EXPECT_EQ(tree.GetFirstNoInit()->CheckState, csCheckedNormal);
    EXPECT_EQ(tree.SelectedCount(), 1u);
}

TEST(NodeStream, TransientStatesAreDroppedAndHeightsClamped) {
    const uint16_t states = 1u << nsInitialized | 1u << nsVisible | 1u << nsDeleting | 1u << nsToggling |
                            1u << nsClearing | 1u << nsChecking | 1u << nsCutOrCopy | 1u << nsHeightMeasured;
    TStreamBuilder b;
    // Values out of range are corrected rather than refused: height 70000 becomes the 16-bit
    // maximum 65535, and check state 200 becomes csUncheckedNormal. Of the eight state bits set,
    // just nsInitialized and nsVisible survive.
    b.Identifier().Count(1).Open(1).Open(2).Base(0, 70000, states, 200).Close().Close();
    TLazyTreeModel tree;
    rtl::TMemoryStream stream = b.Stream();
    tree.LoadFromStream(stream);
    PLazyNode node = tree.GetFirstNoInit();
    EXPECT_EQ(node->States, (TLazyNodeStates{nsInitialized, nsVisible}));
    EXPECT_EQ(node->NodeHeight, 65535);
    EXPECT_EQ(node->CheckState, csUncheckedNormal);
    EXPECT_EQ(CheckTree(tree), "");
}

TEST(NodeStream, FilteredNodesLoadWithoutHeightOrVisibleCount) {
    TStreamBuilder b;
    // The first leaf is filtered, so its height of 30 is left out of the root's total, and only
    // the second counts as visible.
    b.Identifier().Count(2).Leaf(30, 1u << nsInitialized | 1u << nsVisible | 1u << nsFiltered).Leaf(20);
    TLazyTreeModel tree;
    rtl::TMemoryStream stream = b.Stream();
    tree.LoadFromStream(stream);
    EXPECT_EQ(tree.VisibleCount(), 1u);
    EXPECT_EQ(tree.RootNode()->TotalHeight, 18u + 20u);
    EXPECT_EQ(CheckTree(tree), "");
}

TEST(NodeStream, UserDataHandlerReadingTooLittleOrTooMuchLeavesTheNextChunksIntact) {
    // The user data of a node is 4 bytes, so the handler reads nothing, half of it, or far more
    // than there is. The loader must go on at the recorded end of the chunk, not where the handler
    // stopped. The dump shows no user data, so it can match although the ids were not restored.
    for (int32_t reads : {0, 2, 64}) {
        TIdTree source;
        Build(source);
        rtl::TMemoryStream stream = Saved(source.tree);
        TIdTree target;
        int calls = 0;
        target.tree.OnLoadNode = [&](TLazyTreeModel&, PLazyNode, rtl::TStream& s) {
            ++calls;
            std::string buffer(static_cast<std::size_t>(reads), '\0');
            s.Read(buffer.data(), reads);
        };
        target.tree.LoadFromStream(stream);
        // One call for each of the six nodes of Build.
        EXPECT_EQ(calls, 6) << reads;
        EXPECT_EQ(DumpTree(target.tree), DumpTree(source.tree)) << reads;
    }
}

// The name only labels failures. Message and help context are both compared, since a context can
// be shared: SStreamTooDeep comes with the one of SCorruptStream2.
struct TBadStream {
    const char* name;
    std::string bytes;
    std::string message;
    int helpContext;
};

std::vector<TBadStream> BadStreams() {
    // Each level opens its anchor inside the base chunk of the level above, and the second loop
    // closes them from the inside out, which patches consistent sizes. At 600 levels the loader
    // has to stop with its depth error.
    const auto nested = [](int depth) {
        TStreamBuilder b;
        b.Identifier().Count(1);
        for (int i = 0; i < depth; ++i)
            b.Open(1).Open(2).Base(1, 18, 1u << nsVisible);
        for (int i = 0; i < depth; ++i)
            b.Close().Close();
        return b.Bytes();
    };
    // A child claims ten bytes more than its parent's base chunk holds (but the stream has them).
    std::string overrun = TStreamBuilder()
                              .Identifier()
                              .Count(1)
                              .Open(1)
                              .Open(2)
                              .Base(1, 18, 0)
                              .Leaf()
                              .Close()
                              .Close()
                              .Leaf()
                              .Bytes();
    // The child's anchor begins at 12 + 4 + 8 + 8 + 17 = 49 with its type, which puts its size
    // field at 53. One byte is enough on a little-endian host, because the upper three are zero.
    overrun[53] = 33 + 10;
    std::string overrun2 = TStreamBuilder().Identifier().Count(1).Leaf().Bytes();
    // The base chunk's type is at 24 and its size at 28; 10 is less than the 17 bytes of a version
    // 2 body.
    overrun2[28] = 10; // the base chunk is too small for its body
    // The cuts go by offset: 11 bytes are one short of the identifier, a bare identifier ends
    // where the count should start, and 30 falls inside the base chunk's size field at 28 to 31.
    // The bad second node follows a good one, so that load fails after a node has already been
    // read.
    return {
        {"short", TStreamBuilder().Identifier().Bytes().substr(0, 11), SStreamTooSmall, hcTFStreamTooSmall},
        {"identifier", TStreamBuilder().Identifier(2, u'X').Count(1).Leaf().Bytes(), SWrongStreamFormat,
         hcTFWrongStreamFormat},
        {"version 3", TStreamBuilder().Identifier(3).Count(1).Leaf().Bytes(), SWrongStreamVersion,
         hcTFWrongStreamVersion},
        {"no count", TStreamBuilder().Identifier().Bytes(), SStreamTooSmall, hcTFStreamTooSmall},
        {"no anchor", TStreamBuilder().Identifier().Count(1).Open(2).Base(0, 18, 0).Close().Bytes(),
         SCorruptStream1, hcTFCorruptStream1},
        {"bad second node", TStreamBuilder().Identifier().Count(2).Leaf().Open(7).Close().Bytes(),
         SCorruptStream1, hcTFCorruptStream1},
        {"truncated", TStreamBuilder().Identifier().Count(1).Leaf().Bytes().substr(0, 30), SStreamTooSmall,
         hcTFStreamTooSmall},
        {"chunk overruns anchor", overrun, SCorruptStream2, hcTFCorruptStream2},
        {"base too small", overrun2, SCorruptStream2, hcTFCorruptStream2},
        {"too deep", nested(600), SStreamTooDeep, hcTFCorruptStream2},
    };
}

TEST(NodeStream, MalformedStreamsRaiseAndLeaveTheTreeAsItWas) {
    for (const TBadStream& bad : BadStreams()) {
        // A fresh tree for each case keeps one failed load from influencing the next. It holds
        // nodes, so that a load which cleared the tree before failing would show in the dump.
        TIdTree tree;
        Build(tree);
        const std::string before = DumpTree(tree.tree);
        rtl::TMemoryStream stream;
        stream.WriteString(bad.bytes);
        stream.SetPosition(0);
        // ADD_FAILURE records the failure and continues, so the remaining cases still run when one
        // stream loads unexpectedly.
        try {
            tree.tree.LoadFromStream(stream);
            ADD_FAILURE() << bad.name << " loaded";
        } catch (const ELazyTreeError& e) {
            EXPECT_EQ(e.Message(), bad.message) << bad.name;
            EXPECT_EQ(e.HelpContext(), bad.helpContext) << bad.name;
        }
        EXPECT_EQ(DumpTree(tree.tree), before) << bad.name;
    }
}

TEST(NodeStream, EveryCutOfAStreamLoadsOrRaisesWithoutChangingTheTree) {
    TIdTree source;
    Build(source);
    const std::string bytes = Saved(source.tree).Bytes();
    // The full length is left out, as that is the ordinary round trip. Each shorter length may
    // load or raise, but after an exception the one-node tree must be unchanged, and in both cases
    // it must pass CheckTree.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        TIdTree target;
        target.tree.SetRootNodeCount(1);
        const std::string before = DumpTree(target.tree);
        rtl::TMemoryStream stream;
        stream.WriteString(bytes.substr(0, length));
        stream.SetPosition(0);
        // An exception of another type than rtl::Exception is not caught here and fails the test.
        try {
            target.tree.LoadFromStream(stream);
        } catch (const rtl::Exception&) {
            EXPECT_EQ(DumpTree(target.tree), before) << length;
        }
        EXPECT_EQ(CheckTree(target.tree), "") << length;
    }
}

TEST(NodeStream, ReadOnlyTreeIgnoresLoading) {
    TIdTree source;
    Build(source);
    rtl::TMemoryStream stream = Saved(source.tree);
    TLazyTreeModel tree;
    tree.SetRootNodeCount(1);
    tree.Options().MiscOptions.Include(toReadOnly);
    tree.LoadFromStream(stream);
    EXPECT_EQ(tree.RootNodeCount(), 1u);
    // The load has to return before it reads, not parse the stream and then discard it.
    EXPECT_EQ(stream.Position(), 0);
}

TEST(NodeStream, AddFromStreamAndSkipNodeWorkOnBareNodeChunks) {
    TIdTree source;
    Build(source);
    rtl::TMemoryStream chunks;
    // WriteChunks puts out a node with its subtree but no identifier or count, so three top-level
    // anchors lie back to back.
    for (PLazyNode run = source.tree.GetFirst(); run; run = run->NextSibling)
        source.tree.WriteChunks(chunks, run);
    chunks.SetPosition(0);
    // Skipping 100 also passes the children nested in it and leaves the stream at 104.
    source.tree.SkipNode(chunks);

    TIdTree target;
    target.tree.SetRootNodeCount(1);
    target.tree.InitializeChildren(nullptr, true);
    // The new node is filled from the next anchor and takes over id 104. The version is passed in
    // because bare chunks have no identifier to state it. The chunk of 105 stays unread.
    PLazyNode node = target.tree.AddChild(nullptr);
    target.tree.AddFromStream(chunks, TLazyTreeModel::kStreamVersion, node);
    EXPECT_EQ(target.Ids(), "100 104 ");
    EXPECT_EQ(CheckTree(target.tree), "");

    // A base chunk stands where a node's anchor is required.
    rtl::TMemoryStream notAnAnchor = TStreamBuilder().Open(2).Close().Stream();
    try {
        target.tree.SkipNode(notAnAnchor);
        ADD_FAILURE();
    } catch (const ELazyTreeError& e) {
        EXPECT_EQ(e.HelpContext(), hcTFCorruptStream1);
    }
}

// ---- Moving ----

TEST(MoveNode, OntoItsOwnDescendantRaises) {
    TIdTree source;
    Build(source);
    PLazyNode first = source.tree.GetFirst();
    try {
        // The target is 103, two levels below 100. Linking 100 under it would close a cycle and
        // detach the whole branch from the root.
        source.tree.MoveNodeTo(first, ChildAt(ChildAt(first, 1), 0), amAddChildLast, false);
        ADD_FAILURE();
    } catch (const ELazyTreeError& e) {
        EXPECT_EQ(e.Message(), SWrongMoveError);
        EXPECT_EQ(e.HelpContext(), hcTFWrongMoveError);
    }
    EXPECT_EQ(CheckTree(source.tree), "");
}

TEST(MoveNode, WithinOneTreeRelinksAndReportsEachNode) {
    TIdTree tree;
    Build(tree);
    PLazyNode first = tree.tree.GetFirst();
    PLazyNode last = ChildAt(tree.tree.RootNode(), 2);
    std::vector<uint32_t> moved;
    tree.tree.OnNodeMoved = [&](TLazyTreeModel&, PLazyNode node) { moved.push_back(tree.Id(node)); };
    // Node 105 is relinked in front of 100 and reported once; the nodes that merely shift position
    // give no event.
    tree.tree.MoveNodeTo(last, first, amInsertBefore, false);
    EXPECT_EQ(tree.Ids(), "105 100 .101 .102 ..103 104 ");
    EXPECT_EQ(moved, std::vector<uint32_t>{105});
    EXPECT_EQ(CheckTree(tree.tree), "");
    // Node 102 takes its child 103 along, which rises by one level with it.
    tree.tree.MoveNodeTo(ChildAt(first, 1), nullptr, amAddChildLast, false); // nil: top level, first
    EXPECT_EQ(tree.Ids(), "102 .103 105 100 .101 104 ");
    EXPECT_EQ(CheckTree(tree.tree), "");
}

struct TChildrenMove {
    TVTNodeAttachMode mode;
    const char* sameTree;  // the children of 100 moved to 105
    const char* otherTree; // ... and to a tree of a node 1 with a child 2 (at 2 when inserting)
};

TEST(MoveNode, ChildrenKeepOrReverseTheirOrderByModeAndTree) {
    // Putting nodes one by one directly behind a fixed node reverses them: 101 after 105, then 102
    // after 105, gives 105 102 101. Inserting before a fixed node keeps the order. Adding as first
    // child keeps it within one tree but reverses it on the way into another.
    const TChildrenMove cases[] = {
        {amAddChildFirst, "100 104 105 .101 .102 ..103 ", "1 .102 ..103 .101 .2 "},
        {amAddChildLast, "100 104 105 .101 .102 ..103 ", "1 .2 .101 .102 ..103 "},
        {amInsertBefore, "100 104 101 102 .103 105 ", "1 .101 .102 ..103 .2 "},
        {amInsertAfter, "100 104 105 102 .103 101 ", "1 .2 .102 ..103 .101 "},
    };
    for (const TChildrenMove& c : cases) {
        TIdTree same;
        Build(same);
        // The last argument true moves only the children; 100 itself stays where it is, without
        // them.
        same.tree.MoveNodeTo(same.tree.GetFirst(), ChildAt(same.tree.RootNode(), 2), c.mode, true);
        EXPECT_EQ(same.Ids(), c.sameTree) << int(c.mode);
        EXPECT_EQ(CheckTree(same.tree), "") << int(c.mode);

        TIdTree source;
        Build(source);
        TIdTree target;
        // Starting at 1 keeps the target's own nodes distinct from the moved ones, which bring
        // their ids along.
        target.nextId = 1;
        target.tree.SetRootNodeCount(1);
        PLazyNode top = target.tree.GetFirst();
        target.tree.SetChildCount(top, 1);
        target.tree.InitializeChildren(top, true);
        target.tree.SetExpanded(top, true);
        // Insert modes make the nodes siblings of the destination and add modes make them its
        // children. Aiming at 2 or at 1 accordingly puts them below 1 in each case.
        PLazyNode destination = c.mode == amInsertBefore || c.mode == amInsertAfter ? top->FirstChild : top;
        int moved = 0;
        source.tree.OnNodeMoved = [&](TLazyTreeModel&, PLazyNode) { ++moved; };
        source.tree.MoveNodeTo(source.tree.GetFirst(), destination, c.mode, true);
        EXPECT_EQ(target.Ids(), c.otherTree) << int(c.mode);
        EXPECT_EQ(source.Ids(), "100 104 105 ") << int(c.mode);
        // The source tree reports 101 and 102; 103 travels inside 102 without an event of its own.
        EXPECT_EQ(moved, 2);
        EXPECT_EQ(CheckTree(source.tree), "") << int(c.mode);
        EXPECT_EQ(CheckTree(target.tree), "") << int(c.mode);
    }
}

TEST(MoveNode, RefusedOrPointlessMovesChangeNothing) {
    TIdTree tree;
    Build(tree);
    PLazyNode first = tree.tree.GetFirst();
    tree.tree.OnNodeMoving = [](TLazyTreeModel&, PLazyNode, PLazyNode, bool& allowed) { allowed = false; };
    tree.tree.MoveNodeTo(first, ChildAt(tree.tree.RootNode(), 2), amInsertAfter, false);
    // The refusing handler is removed so that the next two moves must be stopped on their own
    // account: a node onto itself, and the mode amNoWhere.
    tree.tree.OnNodeMoving = nullptr;
    tree.tree.MoveNodeTo(first, first, amAddChildLast, false);
    tree.tree.MoveNodeTo(first, ChildAt(tree.tree.RootNode(), 2), amNoWhere, false);
    EXPECT_EQ(tree.Ids(), "100 .101 .102 ..103 104 105 ");
}

} // namespace
} // namespace lazytree
