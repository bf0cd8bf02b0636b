/*
 * Writes options, sizes, animation settings and colours to a tree model and checks what each write
 * sets off: a dropped selection, a recount of rows, a repaint asked of the host, or nothing. The
 * fixture builds a small tree on a fake host and counts change events, while the host counts full
 * invalidations; tests zero these counters just before the writes they measure. Some writes go
 * through the setters, which react to them, and others edit the sets behind Options() directly to
 * reach a state without a setter's side effects. Tests that need no host build a bare model.
 */
#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/rtl/Exception.h"
#include "TreeChecks.h"

#include <gtest/gtest.h>

namespace lazytree {
namespace {

// Three top-level nodes with two children each; the first two expanded.
class OptionsTest : public ::testing::Test {
protected:
    OptionsTest() {
        tree.SetRootNodeCount(3);
        for (PLazyNode node = tree.GetFirstChild(nullptr); node; node = node->NextSibling)
            tree.SetChildCount(node, 2);
        tree.SetExpanded(Top(0), true);
        tree.SetExpanded(Top(1), true);
        // Hooked up last, so building the tree above adds nothing to the count.
        tree.OnChange = [this](TLazyTreeModel&, PLazyNode) { ++changes; };
    }
    PLazyNode Top(int index) { return test::ChildAt(tree.RootNode(), index); }

    // Declared before the tree, which is given its address: members are destroyed in reverse
    // order, so the host outlives the model.
    test::TFakeTreeHost host;
    TLazyTreeModel tree{&host};
    int changes = 0;
};

TEST(TreeOptions, DefaultsAfterConstruction) {
    TLazyTreeModel tree;
    EXPECT_EQ(tree.DefaultNodeHeight(), 18);
    EXPECT_EQ(tree.Indent(), 18);
    EXPECT_EQ(tree.Margin(), 4);
    EXPECT_EQ(tree.AutoScrollDelay(), 1000u);
    EXPECT_EQ(tree.AutoScrollInterval(), 1u);
    EXPECT_EQ(tree.AnimationDuration(), 200u);
    EXPECT_EQ(tree.ChangeDelay(), 0u);
    EXPECT_EQ(tree.BottomSpace(), 0);
    EXPECT_EQ(tree.Alignment(), taLeftJustify);
    EXPECT_EQ(tree.ScrollBars(), ssBoth);
    EXPECT_FALSE(tree.AlwaysVisible());
    EXPECT_EQ(tree.VerticalIncrement(), 20);
    EXPECT_EQ(tree.HorizontalIncrement(), 20);
    EXPECT_EQ(tree.FocusedColumn(), TLazyTreeModel::kNoColumn);
    const TLazyTreeOptions& options = tree.Options();
    EXPECT_EQ(options.PaintOptions, (TVTPaintOptions{toShowButtons, toShowDropmark, toShowRoot,
                                                     toShowTreeLines, toThemeAware, toUseBlendedImages}));
    EXPECT_TRUE(options.AnimationOptions.Empty());
    EXPECT_EQ(options.AutoOptions, (TVTAutoOptions{toAutoDropExpand, toAutoScrollOnExpand,
                                                   toAutoTristateTracking, toAutoDeleteMovedNodes}));
    EXPECT_TRUE(options.SelectionOptions.Empty());
    EXPECT_EQ(options.MiscOptions, (TVTMiscOptions{toAcceptOLEDrop, toFullRepaintOnResize, toInitOnSave,
                                                   toToggleOnDblClick, toWheelPanning, toEditOnClick}));
}

TEST_F(OptionsTest, WritingTheSameSetDoesNothing) {
    // SelectAll selects nothing without toMultiSelect. With it, the 9 expected below are the three
    // top-level nodes and their six children, the collapsed node's two included.
    tree.SetSelectionOptions({toMultiSelect});
    tree.SelectAll(false);
    changes = 0;
    host.fullInvalidations = 0;
    // A copy, so the sets handed back are equal in value without being the model's own storage.
    const TLazyTreeOptions options = tree.Options();
    tree.SetPaintOptions(options.PaintOptions);
    tree.SetAutoOptions(options.AutoOptions);
    tree.SetSelectionOptions(options.SelectionOptions);
    tree.SetMiscOptions(options.MiscOptions);
    EXPECT_EQ(tree.SelectedCount(), 9u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(host.fullInvalidations, 0);
}

TEST_F(OptionsTest, SelectionOptionsThatNarrowTheSelectionClearIt) {
    struct Case {
        TVTSelectionOptions from, to;
        bool clears;
    };
    // Gaining toMultiSelect clears the selection just as losing it does, and so does adding a
    // sibling or level constraint. Lifting a constraint or adding toFullRowSelect leaves the
    // selected node alone.
    const Case cases[] = {
        {{toMultiSelect}, {}, true},
        {{}, {toMultiSelect}, true},
        {{toMultiSelect}, {toMultiSelect, toSiblingSelectConstraint}, true},
        {{toMultiSelect}, {toMultiSelect, toLevelSelectConstraint}, true},
        {{toMultiSelect, toSiblingSelectConstraint}, {toMultiSelect}, false},
        {{toMultiSelect}, {toMultiSelect, toFullRowSelect}, false},
    };
    for (const Case& c : cases) {
        tree.SetSelectionOptions(c.from);
        tree.SetSelected(Top(0), true);
        tree.SetSelectionOptions(c.to);
        EXPECT_EQ(tree.IsSelected(Top(0)), !c.clears) << c.from.Count() << " -> " << c.to.Count();
        // The last two cases keep the node selected, so it is dropped here and each round starts
        // from an empty selection.
        tree.UnselectAll();
    }
}

TEST_F(OptionsTest, ShowingHiddenNodesCountsOnlyThoseShown) {
    TVTPaintOptions shown = tree.Options().PaintOptions;
    shown.Include(toShowHiddenNodes);
    tree.SetPaintOptions(shown);
    // Taken before any node is filtered: three top-level nodes and the four children under the two
    // expanded ones give 7.
    const uint32_t visible = tree.VisibleCount();
    const int range = tree.RangeY();
    // Three under expanded parents, one under a collapsed parent.
    for (PLazyNode node : {Top(0)->FirstChild, Top(1)->FirstChild, Top(1)->LastChild, Top(2)->FirstChild})
        node->States.Include(nsFiltered);

    TVTPaintOptions hidden = shown;
    hidden.Exclude(toShowHiddenNodes);
    // The flags were set on the nodes directly, so it is this write that brings the totals up to
    // date. Four nodes are filtered, but the one under the collapsed Top(2) was not part of the
    // totals: 7 - 3 = 4 stay visible and the range loses 3 * 18 = 54 pixels.
    tree.SetPaintOptions(hidden);
    EXPECT_EQ(tree.VisibleCount(), visible - 3);
    EXPECT_EQ(tree.RangeY(), range - 3 * 18);
    EXPECT_EQ(test::CheckTree(tree), "");

    tree.SetPaintOptions(shown);
    EXPECT_EQ(tree.VisibleCount(), visible);
    EXPECT_EQ(tree.RangeY(), range);
    EXPECT_EQ(test::CheckTree(tree), "");
}

TEST_F(OptionsTest, DefaultNodeHeightMovesTheRootsHeight) {
    PLazyNode root = tree.RootNode();
    const uint32_t total = root->TotalHeight;
    // Zero is refused: the old height stays and no scaling is requested.
    tree.SetDefaultNodeHeight(0);
    EXPECT_EQ(tree.DefaultNodeHeight(), 18);
    EXPECT_FALSE(tree.TreeStates().Contains(tsNeedScale));
    tree.SetDefaultNodeHeight(16);
    EXPECT_EQ(tree.DefaultNodeHeight(), 16);
    // Just the root's own height goes from 18 to 16. The existing nodes keep theirs, so the total
    // drops by 2 once, not by 2 for each row.
    EXPECT_EQ(root->TotalHeight, total - 2);
    EXPECT_EQ(root->NodeHeight, 16);
    EXPECT_TRUE(tree.TreeStates().Contains(tsNeedScale));
    tree.SetRootNodeCount(4);
    EXPECT_EQ(Top(3)->NodeHeight, 16); // new nodes take the new height
}

TEST_F(OptionsTest, CheckSupportRepaints) {
    host.fullInvalidations = 0;
    TVTMiscOptions misc = tree.Options().MiscOptions;
    // Include changes misc itself, so the second write below still carries toCheckSupport and
    // differs from this one by toEditable alone.
    tree.SetMiscOptions(misc.Include(toCheckSupport));
    EXPECT_EQ(host.fullInvalidations, 1);
    tree.SetMiscOptions(misc.Include(toEditable)); // nothing on screen changes
    EXPECT_EQ(host.fullInvalidations, 1);
}

TEST_F(OptionsTest, AnimationDurationSwitchesAnimatedToggling) {
    tree.SetAnimationDuration(0);
    // Added past the setter, so the option and a duration of 0 contradict each other until the
    // next write settles it.
    tree.Options().AnimationOptions.Include(toAnimatedToggle);
    tree.SetAnimationDuration(0); // also when the duration does not change
    EXPECT_FALSE(tree.Options().AnimationOptions.Contains(toAnimatedToggle));
    tree.SetAnimationDuration(150);
    EXPECT_TRUE(tree.Options().AnimationOptions.Contains(toAnimatedToggle));
}

TEST_F(OptionsTest, ColoursStartAsSystemColoursAndRepaintWhenWritten) {
    // A reference, so the checks further down see later writes without fetching the colours again.
    const TVTColors& colors = tree.Colors();
    EXPECT_EQ(colors[TVTColors::DisabledColor], ui::clBtnShadow);
    EXPECT_EQ(colors[TVTColors::FocusedSelectionColor], ui::clHighlight);
    EXPECT_EQ(colors[TVTColors::GridLineColor], ui::clBtnFace);
    EXPECT_EQ(colors[TVTColors::HotColor], ui::clWindowText);
    EXPECT_EQ(colors[TVTColors::HeaderHotColor], ui::clBtnShadow);

    host.fullInvalidations = 0;
    tree.Colors().Set(TVTColors::TreeLineColor, ui::RGB(1, 2, 3));
    EXPECT_EQ(colors[TVTColors::TreeLineColor], ui::RGB(1, 2, 3));
    EXPECT_EQ(host.fullInvalidations, 1);

    TLazyTreeModel windowless;
    windowless.Colors().Set(TVTColors::FocusedSelectionColor, ui::RGB(9, 9, 9)); // only stored
    tree.BeginUpdate();
    // Assignment takes over the whole set, not just the colour written in the source: the tree
    // line colour set above goes back to the system colour that the source still holds.
    tree.Colors() = windowless.Colors();
    EXPECT_EQ(host.fullInvalidations, 1); // not inside an update
    tree.EndUpdate();
    EXPECT_EQ(colors[TVTColors::FocusedSelectionColor], ui::RGB(9, 9, 9));
    EXPECT_EQ(colors[TVTColors::TreeLineColor], ui::clBtnShadow);
}

TEST(TreeOptions, OnlyRegularScrollBarsExist) {
    TLazyTreeModel tree;
    tree.SetScrollBarStyle(sbmRegular);
    EXPECT_THROW(tree.SetScrollBarStyle(sbmFlat), rtl::EAssertionFailed);
}

} // namespace
} // namespace lazytree
