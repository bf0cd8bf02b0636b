/*
 * Tests sorting and typed search on the bare tree model, with a fake host instead of a window and
 * a clock that is moved by hand. Each node stores the index it had at its initialisation, and its
 * name is looked up by that number, so names stay with their nodes when a sort gives out new
 * indexes. Filling the tree sets the names and the child count before the nodes are made, as the
 * handlers read both. Typed letters go to the search one at a time, and the outcome is read from
 * the focus, the search text and the count of beeps.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/controls/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lazytree {
namespace {

// A tree whose nodes carry a name: top-level nodes from names_, every child "c<index>".
class NamedTree : public TLazyTreeModel {
public:
    explicit NamedTree(ITreeHost* host) : TLazyTreeModel(host) {}
    int beeps = 0;

protected:
    // Counts instead of sounding, so that a failed search can be checked.
    void DoBeep() override { ++beeps; }
};

class SortSearchTest : public ::testing::Test {
protected:
    SortSearchTest() : tree(&host) {
        // Makes room for one int in each node; it has to come before the first node is made.
        tree.SetNodeDataSize(sizeof(int));
        tree.OnInitNode = [this](TLazyTreeModel& t, PLazyNode parent, PLazyNode node,
                                 TLazyNodeInitStates& s) {
            *t.GetNodeData<int>(node) = static_cast<int>(node->Index);
            // Only nodes without a parent get children, which keeps the tree two levels deep.
            if (!parent && childCount > 0) s.Include(ivsHasChildren);
        };
        tree.OnInitChildren = [this](TLazyTreeModel&, PLazyNode, uint32_t& count) { count = childCount; };
        // Zero means a match. The comparison is by prefix and minds upper and lower case.
        tree.OnIncrementalSearch = [this](TLazyTreeModel&, PLazyNode node, const std::u16string& text,
                                          int& result) { result = Name(node).starts_with(text) ? 0 : 1; };
    }
    void Fill(std::vector<std::u16string> names, uint32_t children = 0) {
        names_ = std::move(names);
        childCount = children;
        tree.SetRootNodeCount(static_cast<uint32_t>(names_.size()));
    }
    std::u16string Name(PLazyNode node) {
        const int original = *tree.GetNodeData<int>(node);
        // A child's name has a single digit, so it is right only for indexes up to 9.
        return node->Parent == tree.RootNode() ? names_[original] : u"c" + std::u16string(1, u'0' + original);
    }
    // The names of a node's children in their order, checking links and indexes on the way.
    std::vector<std::u16string> Children(PLazyNode parent) {
        std::vector<std::u16string> result;
        PLazyNode previous = nullptr;
        for (PLazyNode run = parent->FirstChild; run; run = run->NextSibling) {
            EXPECT_EQ(run->PrevSibling, previous);
            EXPECT_EQ(run->Index, result.size());
            result.push_back(Name(run));
            previous = run;
        }
        // For a parent without children both sides are null.
        EXPECT_EQ(parent->LastChild, previous);
        return result;
    }
    // Compares by the first letter only, so that names with one letter compare equal.
    void CompareFirstLetter() {
        tree.OnCompareNodes = [this](TLazyTreeModel&, PLazyNode a, PLazyNode b, int, int& result) {
            ++comparisons;
            // Only the sign counts: for b against a the difference is 1, for two names with b it
            // is 0.
            result = Name(a)[0] - Name(b)[0];
        };
    }
    void Type(std::u16string_view keys) {
        for (char16_t c : keys)
            tree.HandleIncrementalSearch(c);
    }

    // Time stands still at 1000 until a test advances it, so a search runs out only when a test
    // wants it to.
    ui::TManualClockScope clock{1000};
    // Declared before the tree, whose constructor takes its address, and so destroyed after it.
    test::TFakeTreeHost host;
    NamedTree tree;
    std::vector<std::u16string> names_;
    uint32_t childCount = 0;
    int comparisons = 0;
};

using Names = std::vector<std::u16string>;

TEST_F(SortSearchTest, SortIsStableInBothDirectionsAndRebuildsLinksAndIndexes) {
    Fill({u"b1", u"a1", u"c1", u"a2", u"b2", u"a3", u"c2"});
    CompareFirstLetter();
    tree.Sort(nullptr, TLazyTreeModel::kNoColumn, sdAscending);
    EXPECT_EQ(Children(tree.RootNode()), (Names{u"a1", u"a2", u"a3", u"b1", u"b2", u"c1", u"c2"}));
    tree.Sort(nullptr, TLazyTreeModel::kNoColumn, sdDescending);
    // Descending is not the ascending list reversed: the letters run backwards, but c1 still
    // stands before c2.
    EXPECT_EQ(Children(tree.RootNode()), (Names{u"c1", u"c2", u"b1", u"b2", u"a1", u"a2", u"a3"}));
    // n log n comparisons at most.
    EXPECT_LE(comparisons, 2 * 7 * 3);
    EXPECT_EQ(tree.GetFirst(), tree.RootNode()->FirstChild);
}

TEST_F(SortSearchTest, WithoutAHandlerOrWithOneChildTheOrderStays) {
    Fill({u"b", u"a", u"c"});
    // No compare handler is set yet, so there is nothing to sort by.
    tree.Sort(nullptr, TLazyTreeModel::kNoColumn, sdAscending);
    EXPECT_EQ(Children(tree.RootNode()), (Names{u"b", u"a", u"c"}));
    CompareFirstLetter();
    // The single remaining node has nothing to be compared with, hence no call of the handler.
    Fill({u"z"});
    tree.Sort(nullptr, TLazyTreeModel::kNoColumn, sdDescending);
    EXPECT_EQ(Children(tree.RootNode()), (Names{u"z"}));
    EXPECT_EQ(comparisons, 0);
}

TEST_F(SortSearchTest, SortTreeWithoutInitLeavesUninitialisedSubtreesAlone) {
    Fill({u"b", u"a"}, 3);
    tree.OnCompareNodes = [this](TLazyTreeModel&, PLazyNode a, PLazyNode b, int, int& result) {
        result = Name(b).compare(Name(a)); // reversed: children come out c2, c1, c0
    };
    // The total counts the hidden root as well: 1 + 2 = 3.
    tree.SortTree(TLazyTreeModel::kNoColumn, sdAscending, false);
    // The top level was counted but never initialised: nothing below it was made.
    EXPECT_EQ(tree.TotalCount(), 3u);
    // With initialisation asked for, the children of both nodes are made and sorted: 1 + 2 + 2 * 3
    // = 9 nodes.
    tree.SortTree(TLazyTreeModel::kNoColumn, sdAscending, true);
    EXPECT_EQ(Children(tree.RootNode()), (Names{u"b", u"a"}));
    for (PLazyNode top = tree.RootNode()->FirstChild; top; top = top->NextSibling)
        EXPECT_EQ(Children(top), (Names{u"c2", u"c1", u"c0"}));
    EXPECT_EQ(tree.TotalCount(), 9u);
}

TEST_F(SortSearchTest, IncrementalSearchIsOffByDefault) {
    Fill({u"alpha", u"beta"});
    Type(u"b");
    EXPECT_EQ(tree.FocusedNode(), nullptr);
    // With the search off a letter must not even start the timer.
    EXPECT_FALSE(ui::Timers().IsActive(&tree, SearchTimer));
}

TEST_F(SortSearchTest, TypedLettersExtendTheSearchWithinTheTimeout) {
    Fill({u"alpha", u"bravo", u"beta", u"bbq", u"echo"});
    tree.SetIncrementalSearch(isAll);
    PLazyNode alpha = tree.GetFirst();
    tree.SetFocusedNode(alpha);
    // The b alone leads to bravo; with the e the text is be, which bravo no longer meets, so the
    // focus goes on to beta.
    Type(u"be");
    EXPECT_EQ(Name(tree.FocusedNode()), u"beta");
    EXPECT_TRUE(tree.IsSelected(tree.FocusedNode()));
    EXPECT_EQ(tree.SelectedCount(), 1u);
    EXPECT_EQ(tree.SearchText(), u"be");
    // The search ends after 1000 without a key. Were the text still there, the next e would make
    // bee, which nothing matches, and would beep.
    clock->Advance(1000);
    EXPECT_FALSE(tree.TreeStates().Contains(tsIncrementalSearching));
    EXPECT_EQ(tree.SearchText(), u"");
    // A new search with e alone.
    Type(u"e");
    EXPECT_EQ(Name(tree.FocusedNode()), u"echo");
    EXPECT_EQ(tree.beeps, 0);
}

TEST_F(SortSearchTest, TheSameLetterCyclesUnlessTheNodeHasItDoubled) {
    Fill({u"alpha", u"bravo", u"bbq", u"beta"});
    tree.SetIncrementalSearch(isAll);
    tree.SetFocusedNode(tree.GetFirst());
    Type(u"b");
    EXPECT_EQ(Name(tree.FocusedNode()), u"bravo");
    // No bb in bravo, so the second b is taken as a wish for the next match and the text stays a
    // single b.
    Type(u"b");
    EXPECT_EQ(Name(tree.FocusedNode()), u"bbq");
    EXPECT_EQ(tree.SearchText(), u"b");
    // bbq starts with bb: the doubled letter is searched as typed, and the node itself matches.
    Type(u"b");
    EXPECT_EQ(Name(tree.FocusedNode()), u"bbq");
    EXPECT_EQ(tree.SearchText(), u"bb");
}

TEST_F(SortSearchTest, BackspaceShortensAndSearchesBackwards) {
    Fill({u"bar", u"alpha", u"bat", u"bad"});
    tree.SetIncrementalSearch(isAll);
    tree.SetFocusedNode(tree.GetFirst()->NextSibling); // alpha
    // Moves from alpha to bat with the first two letters and on to bad with the third.
    Type(u"bad");
    EXPECT_EQ(Name(tree.FocusedNode()), u"bad");
    Type(u"\b");
    EXPECT_EQ(tree.SearchText(), u"ba");
    // Both bar and bat start with ba; going upwards from bad, bat comes first.
    EXPECT_EQ(Name(tree.FocusedNode()), u"bat");
}

TEST_F(SortSearchTest, NoMatchBeepsAndKeepsFocusButTheOnlyMatchAtHandIsQuiet) {
    Fill({u"alpha", u"bravo", u"charlie"});
    tree.SetIncrementalSearch(isAll);
    tree.SetFocusedNode(tree.GetFirst());
    // The x finds nothing: it is dropped from the text again, with one beep, and the focus stays
    // on bravo.
    Type(u"bx");
    EXPECT_EQ(Name(tree.FocusedNode()), u"bravo");
    EXPECT_EQ(tree.beeps, 1);
    EXPECT_EQ(tree.SearchText(), u"b");
    // b again: only bravo starts with b, which is where the search stands.
    Type(u"b");
    EXPECT_EQ(Name(tree.FocusedNode()), u"bravo");
    EXPECT_EQ(tree.beeps, 1);
}

TEST_F(SortSearchTest, VisibleOnlyNeverEntersCollapsedChildrenButAllDoes) {
    Fill({u"alpha", u"bravo"}, 3);
    tree.SetIncrementalSearch(isVisibleOnly);
    tree.SetFocusedNode(tree.GetFirst());
    // The children are named c0 to c2, but both parents are collapsed, so no visible node matches.
    Type(u"c");
    EXPECT_EQ(Name(tree.FocusedNode()), u"alpha");
    EXPECT_EQ(tree.beeps, 1);
    // Lets the first search run out before the mode changes.
    clock->Advance(1000);
    tree.SetIncrementalSearch(isAll);
    Type(u"c");
    ASSERT_NE(tree.FocusedNode()->Parent, tree.RootNode());
    EXPECT_EQ(Name(tree.FocusedNode()), u"c0");
    // Child names repeat under each parent, so the parent is checked too.
    EXPECT_EQ(tree.FocusedNode()->Parent, tree.GetFirst());
}

} // namespace
} // namespace lazytree
