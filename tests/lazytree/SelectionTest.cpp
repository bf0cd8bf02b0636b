/*
 * Drives the selection and focus of a tree model through direct calls, clicks with modifier keys
 * and rubber bands, then compares the selected nodes, the range anchor, the scroll offset and the
 * reported events. SelectionTest builds the tree and gathers the selected nodes; RubberBandTest
 * adds five rows and a helper that runs a whole band gesture. Row height, text width and window
 * size are fixed, so expected offsets and rows follow by arithmetic. Earlier selections leave
 * behind an anchor that later ranges and constraints start from, so the order of calls within a
 * test matters.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeModel.h"
#include "TreeChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace lazytree {
namespace {

// A tree whose texts are all 30 px wide, in a 200 x 100 window.
class TTextTree : public TLazyTreeModel {
public:
    using TLazyTreeModel::TLazyTreeModel;

protected:
    // The fixed width makes text positions predictable: an indent of 18 and a margin of 4 put a
    // top-level text at x 22, and 30 more end it at 52.
    int DoGetNodeWidth(PLazyNode, int) override { return 30; }
};

// Top-level nodes 0..count-1, each with `children` children, all expanded; 18 px rows.
class SelectionTest : public ::testing::Test {
protected:
    void Build(uint32_t count, uint32_t children = 0) {
        tree.SetRootNodeCount(count);
        for (PLazyNode node = tree.GetFirstChild(nullptr); node; node = node->NextSibling) {
            if (children == 0) continue;
            tree.SetChildCount(node, children);
            tree.SetExpanded(node, true);
        }
        // Set after the nodes exist and are expanded, so building is not counted.
        tree.OnChange = [this](TLazyTreeModel&, PLazyNode) { ++changes; };
    }
    PLazyNode Top(int index) { return test::ChildAt(tree.RootNode(), index); }
    // Asks node by node instead of reading the model's own selection list. A set has no order and
    // no duplicates, so tests that care about a node being stored twice must check SelectedCount()
    // as well.
    std::set<PLazyNode> Selected() {
        std::set<PLazyNode> nodes;
        for (PLazyNode node = tree.GetFirst(); node; node = tree.GetNext(node))
            if (tree.IsSelected(node)) nodes.insert(node);
        return nodes;
    }
    // Goes past SetSelectionOptions on purpose or not, with one effect tests rely on: turning on
    // toMultiSelect this way leaves an existing selection in place, where the setter would clear
    // it.
    void Option(TVTSelectionOption option) { tree.Options().SelectionOptions.Include(option); }

    // Must stay above the tree, which is given its address and has to be destroyed first.
    test::TFakeTreeHost host;
    TTextTree tree{&host};
    int changes = 0;
};

TEST_F(SelectionTest, ThousandNodesAddedInRandomOrderAreAllFound) {
    Build(1000);
    std::vector<PLazyNode> nodes;
    for (PLazyNode node = tree.GetFirst(); node; node = tree.GetNext(node))
        nodes.push_back(node);
    // The fixed seed repeats the same order on each run with the same standard library, so a
    // failure can be reproduced.
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(65));
    // One by one, then the rest merged in one batch.
    for (std::size_t i = 0; i < 300; ++i)
        tree.AddToSelection(nodes[i]);
    // The other 700 nodes have to be merged among the 300 already there, in an order unrelated to
    // theirs, for the lookups below to succeed.
    tree.AddToSelection(std::vector<PLazyNode>(nodes.begin() + 300, nodes.end()), false);
    EXPECT_EQ(tree.SelectedCount(), 1000u);
    for (PLazyNode node : nodes) {
        int index = -1;
        ASSERT_TRUE(tree.FindNodeInSelection(node, index));
        EXPECT_TRUE(tree.IsSelected(node));
    }
    // Index 500 lies in the part that came in by the batch. Removing it must leave the other 999
    // in place.
    tree.RemoveFromSelection(nodes[500]);
    int index = -1;
    EXPECT_FALSE(tree.FindNodeInSelection(nodes[500], index));
    EXPECT_EQ(tree.SelectedCount(), 999u);
}

TEST_F(SelectionTest, SiblingConstraintKeepsTheAnchorsSiblings) {
    Build(2, 3);
    Option(toMultiSelect);
    Option(toSiblingSelectConstraint);
    PLazyNode a = Top(0)->FirstChild;
    PLazyNode b = Top(1)->FirstChild;
    // The first node, a, becomes the anchor, and b and its sibling are dropped for having another
    // parent. The two families alternate in the list, so each node has to be tested on its own.
    tree.AddToSelection({a, b, a->NextSibling, b->NextSibling}, false);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{a, a->NextSibling}));
    EXPECT_EQ(tree.RangeAnchor(), a);
}

TEST_F(SelectionTest, LevelConstraintTakesTheLevelOfTheFirstNodeAfterAReset) {
    Build(2, 2);
    Option(toMultiSelect);
    Option(toLevelSelectConstraint);
    // The first node is a child, so the top-level Top(1) is left out although it comes before
    // another child that is accepted.
    tree.AddToSelection({Top(0)->FirstChild, Top(1), Top(1)->LastChild}, false);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0)->FirstChild, Top(1)->LastChild}));
    tree.UnselectAll();
    // Without an anchor the level is taken anew from the next batch, whose first node is
    // top-level; this time the child is the one left out.
    tree.ResetRangeAnchor();
    tree.AddToSelection({Top(1), Top(0)->FirstChild, Top(0)}, false);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(1)}));
}

TEST_F(SelectionTest, DisabledNodesEnterOnlyWhenForced) {
    Build(2);
    // The flag is set on the node directly; the second argument of the batch call below is what
    // overrides it.
    Top(0)->States.Include(nsDisabled);
    tree.AddToSelection(Top(0));
    EXPECT_FALSE(tree.IsSelected(Top(0)));
    tree.AddToSelection({Top(0), Top(1)}, true);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(1)}));
    // Forcing a node that is already in does not add it twice.
    tree.AddToSelection({Top(1)}, true);
    // The model's own count is checked because Selected() returns a set, which would hide a
    // duplicate.
    EXPECT_EQ(tree.SelectedCount(), 2u);
}

TEST_F(SelectionTest, SelectAllNeedsMultiSelect) {
    Build(3, 2);
    tree.SetExpanded(Top(2), false);
    // Without toMultiSelect the call neither selects nor reports a change.
    tree.SelectAll(false);
    EXPECT_EQ(tree.SelectedCount(), 0u);
    EXPECT_EQ(changes, 0);
    Option(toMultiSelect);
    tree.SelectAll(true);
    // True limits the call to visible nodes: three top-level ones and the four children of the two
    // expanded nodes. False below also takes the collapsed node's two, which makes 9.
    EXPECT_EQ(tree.SelectedCount(), 7u); // the collapsed node's children stay out
    tree.SelectAll(false);
    EXPECT_EQ(tree.SelectedCount(), 9u);
}

TEST_F(SelectionTest, UnselectAllReportsOnlyWhenSomethingWasSelected) {
    Build(3);
    tree.UnselectAll();
    EXPECT_EQ(changes, 0);
    tree.AddToSelection(Top(1));
    // Both records are cleared after the node is selected, so what follows comes from UnselectAll
    // alone.
    changes = 0;
    host.invalidated.clear();
    tree.UnselectAll();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(host.invalidated.empty()); // the selected row was repainted
}

TEST_F(SelectionTest, SelectedWriterKeepsOneNodeInSingleSelect) {
    Build(3);
    tree.SetSelected(Top(0), true);
    tree.SetSelected(Top(2), true);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(2)}));
    // The option changes without clearing, so Top(2) is still selected when Top(1) joins it.
    Option(toMultiSelect);
    tree.SetSelected(Top(1), true);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(1), Top(2)}));
    tree.SetSelectionLocked(true);
    tree.SetSelected(Top(0), true);
    EXPECT_FALSE(tree.IsSelected(Top(0)));
}

TEST_F(SelectionTest, DeselectingTheLastNodeAnchorsAtTheFocusedNode) {
    Build(3);
    // Focus and selection sit on different nodes, so the anchor's move to the focused node can be
    // told from an anchor that merely stayed.
    tree.SetFocusedNode(Top(0));
    tree.SetSelected(Top(2), true);
    EXPECT_EQ(tree.RangeAnchor(), Top(2));
    tree.SetSelected(Top(2), false);
    EXPECT_EQ(tree.RangeAnchor(), Top(0));
}

TEST_F(SelectionTest, RangesSelectToggleAndUnselectVisibleNodes) {
    Build(2, 2); // 0, 0.0, 0.1, 1, 1.0, 1.1
    Option(toMultiSelect);
    PLazyNode n00 = Top(0)->FirstChild, n01 = Top(0)->LastChild, n10 = Top(1)->FirstChild;
    tree.SelectNodes(Top(1), n00, false); // backwards: ordered by display
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{n00, n01, Top(1)}));
    // With false as the last argument the range replaces what was selected; with true, below, it
    // is added.
    tree.SelectNodes(n10, n10, false); // replaces
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{n10}));
    tree.SelectNodes(Top(0), Top(0), true); // adds
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), n10}));

    // From the anchor 0.0 down to 1.0: the anchor stays, the nodes between flip, the far end flips.
    tree.UnselectAll();
    // The first node selected after the clearing becomes the anchor, and selecting Top(1) next
    // does not move it.
    tree.SetSelected(n00, true);
    tree.SetSelected(Top(1), true);
    ASSERT_EQ(tree.RangeAnchor(), n00);
    // In display order the range is 0.0, 0.1, 1, 1.0. The anchor 0.0 stays selected, 0.1 goes on,
    // 1 goes off and 1.0 goes on.
    tree.ToggleSelection(n00, n10);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{n00, n01, n10}));

    // The range runs from 0.1 to 1.1 and covers nodes that are not selected as well; 0.0 lies
    // before it and is kept.
    tree.UnselectNodes(n01, Top(1)->LastChild);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{n00}));
}

TEST_F(SelectionTest, ClickSelectionFollowsTheModifierKeys) {
    Build(5);
    Option(toMultiSelect);
    tree.HandleClickSelection(Top(1), {}, false);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(1)}));
    EXPECT_EQ(tree.RangeAnchor(), Top(1));
    tree.HandleClickSelection(Top(3), {ui::ssShift}, false); // range from the anchor replaces
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(1), Top(2), Top(3)}));
    tree.HandleClickSelection(Top(2), {ui::ssCtrl}, false); // toggles, and anchors
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(1), Top(3)}));
    EXPECT_EQ(tree.RangeAnchor(), Top(2));
    // The range starts at Top(2), which the last click made the anchor even while deselecting it.
    // Nodes 2 to 4 join the 1 and 3 already selected.
    tree.HandleClickSelection(Top(4), {ui::ssCtrl, ui::ssShift}, false); // range added
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(1), Top(2), Top(3), Top(4)}));
    // A drag may follow: the toggle waits for the button's release.
    tree.HandleClickSelection(Top(1), {ui::ssCtrl}, true);
    EXPECT_TRUE(tree.IsSelected(Top(1)));
    EXPECT_TRUE(tree.TreeStates().Contains(tsToggleFocusedSelection));
}

// --- Focus ---------------------------------------------------------------------------------------------

TEST_F(SelectionTest, ARefusedFocusStillScrollsTheOldNodeIntoView) {
    Build(20);
    tree.SetFocusedNode(Top(0));
    // Twenty rows of 18 px make 360, so a 100 px window can scroll this far and row 0 is out of
    // view.
    tree.SetOffsetY(-200);
    int asked = 0;
    tree.OnFocusChanging = [&](TLazyTreeModel&, PLazyNode oldNode, PLazyNode newNode, int, int,
                               bool& allowed) {
        ++asked;
        EXPECT_EQ(oldNode, Top(0));
        EXPECT_EQ(newNode, Top(15));
        allowed = false;
    };
    std::vector<PLazyNode> focused;
    tree.OnFocusChanged = [&](TLazyTreeModel&, PLazyNode node, int) { focused.push_back(node); };
    tree.SetFocusedNode(Top(15));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tree.FocusedNode(), Top(0));
    EXPECT_TRUE(focused.empty());
    // The refusal does not stop the scrolling: it brings the node that kept the focus back into
    // view, from -200 to 0.
    EXPECT_EQ(tree.OffsetY(), 0);
}

TEST_F(SelectionTest, NoCentringWhileAMouseButtonIsDown) {
    Build(20);
    Option(toCenterScrollIntoView);
    // The first argument lists states to enter and the second, used below, states to leave.
    tree.DoStateChange({tsLeftButtonDown});
    tree.SetFocusedNode(Top(3)); // already in view
    EXPECT_EQ(tree.OffsetY(), 0);
    tree.DoStateChange({}, {tsLeftButtonDown});
    tree.SetFocusedNode(Top(4));
    // Row 4 ends at 90 and the middle of the 100 px window is 50, so the offset is -40.
    EXPECT_EQ(tree.OffsetY(), 50 - (4 * 18 + 18)); // the row's bottom at the middle
}

TEST_F(SelectionTest, ARefusedFocusedColumnChangesNothing) {
    Build(2);
    tree.SetFocusedNode(Top(0));
    int changed = 0;
    tree.OnFocusChanged = [&](TLazyTreeModel&, PLazyNode, int) { ++changed; };
    tree.OnFocusChanging = [](TLazyTreeModel&, PLazyNode, PLazyNode, int, int newColumn, bool& allowed) {
        allowed = newColumn != 2;
    };
    tree.SetFocusedColumn(2);
    EXPECT_EQ(tree.FocusedColumn(), TLazyTreeModel::kNoColumn);
    EXPECT_EQ(changed, 0);
    tree.SetFocusedColumn(1);
    EXPECT_EQ(tree.FocusedColumn(), 1);
    EXPECT_EQ(changed, 1);
    // Node and column together: a refused node keeps the old column as well.
    tree.OnFocusChanging = [](TLazyTreeModel&, PLazyNode, PLazyNode, int, int, bool& allowed) {
        allowed = false;
    };
    // Both parts are put to one question, so the column stays at 1 even though 0 was asked for
    // along with the node.
    tree.SetFocusedNodeAndColumn(Top(1), 0);
    EXPECT_EQ(tree.FocusedNode(), Top(0));
    EXPECT_EQ(tree.FocusedColumn(), 1);
}

TEST_F(SelectionTest, AutoExpandOpensTheFocusedNodeAndClosesItsSibling) {
    Build(2, 2);
    // Only Top(0) starts open, so both results below must come from the focus moving.
    tree.SetExpanded(Top(1), false);
    tree.Options().AutoOptions.Include(toAutoExpand);
    tree.SetFocusedNode(Top(0));
    tree.SetFocusedNode(Top(1));
    EXPECT_FALSE(tree.Expanded(Top(0)));
    EXPECT_TRUE(tree.Expanded(Top(1)));
}

// --- Rubber band (rows of 18 px; with toShowRoot the text of a top-level node spans x 22..52) -------------

class RubberBandTest : public SelectionTest {
protected:
    RubberBandTest() {
        Build(5);
        Option(toMultiSelect);
    }
    // Runs one gesture in the order the model needs: fix the starting corner, move the opposite
    // one, apply the rectangle to the nodes, then end the band. Either corner may come first, so a
    // band can be drawn in any direction.
    void Band(int x1, int y1, int x2, int y2, ui::TShiftState shift = {}) {
        tree.StartDrawSelection(x1, y1, shift);
        tree.CalculateSelectionRect(x2, y2);
        tree.HandleDrawSelection();
        tree.StopDrawSelection();
    }
};

TEST_F(RubberBandTest, EmptyAreaRightOfShortTextsSelectsNothing) {
    // The band crosses all five rows but starts at x 100, well past the texts' end at 52.
    Band(100, 5, 150, 80);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(RubberBandTest, SimpleOrFullRowSelectionTakesTheWholeRows) {
    for (TVTSelectionOption option : {toSimpleDrawSelection, toFullRowSelect}) {
        SCOPED_TRACE(option);
        tree.UnselectAll();
        // Both options are taken out first, so the second round tests toFullRowSelect without
        // toSimpleDrawSelection.
        tree.Options().SelectionOptions.Exclude(toSimpleDrawSelection).Exclude(toFullRowSelect);
        Option(option);
        Band(150, 80, 100, 5); // drawn upwards
        EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(1), Top(2), Top(3), Top(4)}));
    }
}

TEST_F(RubberBandTest, BandOverTextsSelectsAndShrinkingDeselects) {
    tree.StartDrawSelection(30, 5, {});
    // Rows start at 0, 18 and 36, so a band from y 5 to 40 touches three of them. Pulled back to
    // 20 it still reaches row 1, and row 2 is deselected.
    tree.CalculateSelectionRect(40, 40);
    EXPECT_TRUE(tree.HandleDrawSelection());
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(1), Top(2)}));
    tree.CalculateSelectionRect(40, 20);
    EXPECT_TRUE(tree.HandleDrawSelection());
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(1)}));
    // The same point again leaves the rectangle as it was, which the call reports with false.
    EXPECT_FALSE(tree.CalculateSelectionRect(40, 20));
    tree.StopDrawSelection();
}

TEST_F(RubberBandTest, RightAlignedTextsSelectAtTheRightEdge) {
    tree.SetAlignment(taRightJustify);
    Band(100, 5, 150, 30);
    EXPECT_TRUE(Selected().empty());
    // From y 5 to 30 the band touches rows 0 and 1; the x range decides whether it meets their
    // texts.
    Band(175, 5, 190, 30);
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(1)}));
}

// Right to left the rows are laid out from the right edge: texts span x 148..178, and right-aligned
// ones (mirrored to the left) 0..30.
TEST_F(RubberBandTest, RightToLeftTextsSelectWhereTheyStand) {
    // Mirrored, the indent and margin come off the right edge: 200 - 18 - 4 = 178, and 178 - 30 =
    // 148. A band at 185 to 195 is therefore in the indentation, and centred texts lie midway
    // between the two spans, at about 74 to 104.
    tree.SetBiDiMode(bdRightToLeft);
    const struct {
        TAlignment alignment;
        int left, right;
        bool selects;
    } cases[] = {
        {taLeftJustify, 30, 50, false}, {taLeftJustify, 150, 160, true},   {taLeftJustify, 185, 195, false},
        {taRightJustify, 5, 20, true},  {taRightJustify, 150, 160, false}, {taCenter, 75, 85, true},
        {taCenter, 20, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alignment << ": " << c.left << ".." << c.right);
        tree.UnselectAll();
        tree.SetAlignment(c.alignment);
        Band(c.left, 5, c.right, 30);
        const std::set<PLazyNode> expected =
            c.selects ? std::set<PLazyNode>{Top(0), Top(1)} : std::set<PLazyNode>{};
        EXPECT_EQ(Selected(), expected);
    }
}

TEST_F(RubberBandTest, CtrlBandDeselectsSelectedNodes) {
    tree.SelectAll(false);
    // From y 20 to 50 the band touches rows 1 and 2, both selected, and Ctrl turns them off while
    // the rows outside keep their state.
    Band(30, 20, 40, 50, {ui::ssCtrl});
    EXPECT_EQ(Selected(), (std::set<PLazyNode>{Top(0), Top(3), Top(4)}));
}

TEST_F(RubberBandTest, TheBandStaysInsideTheTreesArea) {
    tree.StartDrawSelection(10, 10, {});
    tree.CalculateSelectionRect(-50, 500);
    // The far corner is held to the window, x at 0 and y at 100. The starting corner stays first,
    // so Left may be greater than Right and code using the rectangle cannot assume sorted edges.
    EXPECT_EQ(tree.SelectionRect(), (TTreeRect{10, 10, 0, 100}));
}

} // namespace
} // namespace lazytree
