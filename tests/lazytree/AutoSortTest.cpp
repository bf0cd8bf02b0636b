/*
 * Checks when automatic sorting takes place: at once for a single added child, after a child count
 * grows, and at the outermost EndUpdate for changes made inside a bracket. Each node stores an
 * index into `names`, which both the text and the compare handler look up, so the letters joined
 * by Order show the order of the nodes.
 */
#include "StringTreeFixture.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace lazytree::test {
namespace {

// Nodes take the next name of a list when they are initialised; toAutoSort sorts them by it.
class AutoSortTest : public StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        // Room for one index in each node, set before any node is made.
        model().SetNodeDataSize(sizeof(int));
        // Indexes are handed out in order of initialisation: the first node is "d", the second
        // "b", the third "e".
        model().OnInitNode = [this](TLazyTreeModel& t, PLazyNode, PLazyNode node, TLazyNodeInitStates&) {
            *t.GetNodeData<int>(node) = next++;
        };
        tree.OnGetText = [this](TCustomLazyStringTree& t, PLazyNode node, TColumnIndex, TVSTTextType,
                                std::u16string& text) { text = names[*t.Tree().GetNodeData<int>(node)]; };
        // Compares ascending whatever the header says; the descending result in the first test
        // comes from the tree turning the order round.
        model().OnCompareNodes = [this](TLazyTreeModel& t, PLazyNode a, PLazyNode b, int, int& result) {
            result = names[*t.GetNodeData<int>(a)].compare(names[*t.GetNodeData<int>(b)]);
        };
        model().SetAutoOptions(model().Options().AutoOptions + TVTAutoOptions{toAutoSort});
    }
    // Joins the names of the direct children only; a null parent stands for the root.
    std::u16string Order(PLazyNode parent = nullptr) {
        std::u16string result;
        for (PLazyNode run = model().GetFirstChild(parent ? parent : model().RootNode()); run;
             run = run->NextSibling)
            result += tree.GetText(run, NoColumn);
        return result;
    }

    std::vector<std::u16string> names{u"d", u"b", u"e", u"a", u"c", u"f"};
    int next = 0;
};

TEST_F(AutoSortTest, AddedChildrenAreSortedAtOnce) {
    for (int i = 0; i < 3; ++i)
        model().AddChild(nullptr);
    EXPECT_EQ(Order(), u"bde");
    tree.Header().SetSortDirection(sdDescending);
    model().AddChild(nullptr);
    EXPECT_EQ(Order(), u"edba");
}

TEST_F(AutoSortTest, AGrownChildListIsSorted) {
    model().SetRootNodeCount(5);
    EXPECT_EQ(Order(), u"abcde");
}

TEST_F(AutoSortTest, ABracketSortsWhenItCloses) {
    model().BeginUpdate();
    model().BeginUpdate();
    for (int i = 0; i < 4; ++i)
        model().AddChild(nullptr);
    model().EndUpdate();
    // Closing the inner bracket sorts nothing, so the nodes are still in the order they were added
    // and GetFirst below is "d", which receives both children.
    EXPECT_EQ(Order(), u"dbea");
    model().AddChild(model().GetFirst());
    model().AddChild(model().GetFirst());
    model().EndUpdate();
    EXPECT_EQ(Order(), u"abde");
    PLazyNode d = model().GetFirst()->NextSibling->NextSibling;
    EXPECT_EQ(Order(d), u"cf"); // its children were sorted too
    // A raising change handler still leaves the tree sorted.
    names = {u"z", u"y", u"x", u"w", u"v", u"u", u"t"};
    next = 0;
    model().Clear();
    // Set after Clear, so that the clearing doesn't raise.
    model().OnStructureChange = [](TLazyTreeModel&, PLazyNode, TChangeReason) {
        throw std::runtime_error("x");
    };
    model().BeginUpdate();
    model().AddChild(nullptr);
    model().AddChild(nullptr);
    EXPECT_THROW(model().EndUpdate(), std::runtime_error);
    // Taken out before anything else changes the tree, or the handler would raise again.
    model().OnStructureChange = nullptr;
    // Added as z, y, so this order shows that the sort happened despite the exception.
    EXPECT_EQ(Order(), u"yz");
}

} // namespace
} // namespace lazytree::test
