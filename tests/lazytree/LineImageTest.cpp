// Which tree-line piece each indentation level shows, band pieces, and the vertical alignment of
// buttons and images.
#include "FakeTreeHost.h"
#include "lazytree/control/LazyTreeLines.h"
#include "lazytree/model/LazyTreeModel.h"

#include <gtest/gtest.h>

namespace lazytree {
namespace {

class LineImageTest : public ::testing::Test {
protected:
    LineImageTest() : tree(&host) {}

    // Two top-level nodes with two children each.
    void Build() {
        for (int i = 0; i < 2; ++i) {
            PLazyNode top = tree.AddChild(nullptr);
            tree.AddChild(top);
            tree.AddChild(top);
        }
    }
    // Returns one piece per indentation level, outermost first, and drops the number of selected
    // ancestors that DetermineLineImage returns.
    TLineImage Image(PLazyNode node, bool hidden = false) {
        TLineImage image;
        DetermineLineImage(tree, node, image, hidden);
        return image;
    }
    // Any index but 0 gives the last top-level node, hidden or not.
    PLazyNode Top(int i) { return i == 0 ? tree.RootNode()->FirstChild : tree.RootNode()->LastChild; }

    // Declared before the tree, which gets its address: the host is built first and destroyed
    // last.
    test::TFakeTreeHost host;
    TLazyTreeModel tree;
};

TEST_F(LineImageTest, OnlyTopLevelNodeIsARightPiece) {
    PLazyNode only = tree.AddChild(nullptr);
    EXPECT_EQ(Image(only), (TLineImage{ltRight}));
}

TEST_F(LineImageTest, PiecesFollowVisibleSiblings) {
    Build();
    // The last entry belongs to the node, the ones before it to its ancestors. Beside the children
    // of the first top-level node a line runs on down to the second, hence ltTopDown; below the
    // second nothing follows, hence ltNone.
    const struct {
        PLazyNode node;
        TLineImage expected;
    } cases[] = {
        {Top(0), {ltBottomRight}},
        {Top(1), {ltTopRight}},
        {Top(0)->FirstChild, {ltTopDown, ltTopDownRight}},
        {Top(0)->LastChild, {ltTopDown, ltTopRight}},
        {Top(1)->LastChild, {ltNone, ltTopRight}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Image(c.node), c.expected) << tree.GetNodeLevel(c.node) << " " << c.node->Index;

    // A hidden last sibling makes the one before it the last.
    tree.RootNode()->LastChild->States.Exclude(nsVisible);
    EXPECT_EQ(Image(Top(0)), (TLineImage{ltRight}));
    EXPECT_EQ(Image(Top(0)->FirstChild), (TLineImage{ltNone, ltTopDownRight}));
}

TEST_F(LineImageTest, WithoutRootLinesTopLevelHasNoPieceAndHiddenLinesStayEmpty) {
    Build();
    tree.Options().PaintOptions.Exclude(toShowRoot);
    EXPECT_TRUE(Image(Top(0)).empty());
    // Without toShowRoot the top level gets no entry at all, so a child's image is one entry
    // shorter, not padded with ltNone.
    EXPECT_EQ(Image(Top(0)->FirstChild), (TLineImage{ltTopDownRight}));
    tree.Options().PaintOptions.Include(toShowRoot);
    // Hidden lines keep the entry for each level and only empty it, so the length still tells the
    // depth.
    EXPECT_EQ(Image(Top(0)->FirstChild, true), (TLineImage{ltNone, ltNone}));
    tree.Options().PaintOptions.Exclude(toShowTreeLines);
    EXPECT_EQ(Image(Top(0)->FirstChild), (TLineImage{ltNone, ltNone}));
}

TEST_F(LineImageTest, ChildrenAboveLookUpwards) {
    Build();
    tree.Options().PaintOptions.Include(toChildrenAbove);
    EXPECT_EQ(Image(Top(0)), (TLineImage{ltBottomRight}));
    EXPECT_EQ(Image(Top(1)), (TLineImage{ltTopRight}));
    // The children stand above their parent here, so the first child joins downwards, and the line
    // from Top(0) to Top(1) passes beside it.
    EXPECT_EQ(Image(Top(1)->FirstChild), (TLineImage{ltTopDown, ltBottomRight}));
}

TEST_F(LineImageTest, SelectedAncestorsAreCounted) {
    Build();
    tree.AddToSelection(Top(0));
    TLineImage image;
    // The result counts selected ancestors only: the child has one, and the selected node itself
    // does not count.
    EXPECT_EQ(DetermineLineImage(tree, Top(0)->FirstChild, image, false), 1);
    EXPECT_EQ(DetermineLineImage(tree, Top(0), image, false), 0);
}

TEST(BandImageTest, RowsAreFramedLeftAndBelow) {
    // A last child's bottom line carries on under the level that ends with it.
    EXPECT_EQ(BandImage({ltNone, ltTopRight}, false), (TLineImage{ltLeftBottom, ltLeftBottom}));
    EXPECT_EQ(BandImage({ltTopDown, ltTopDownRight}, false), (TLineImage{ltLeft, ltLeftBottom}));
    // With the flag set the ending level loses its bottom line and keeps just the left one.
    EXPECT_EQ(BandImage({ltTopDown, ltTopRight}, true), (TLineImage{ltLeft, ltLeft}));
}

TEST(VerticalAlignmentTest, ModesPlaceTheCentre) {
    // The node is 18 high and the button 9, so the button starts 9 / 2 = 4 above the line's
    // centre: 3 gives -1 and 15 gives 11. naFromBottom counts from the lower edge, 18 - 3 = 15.
    // With neither image nor button, the percentage applies to the full height, so 100 gives 18.
    const struct {
        TVTNodeAlignment mode;
        int align, image;
        bool buttons;
        int lines, button;
    } cases[] = {
        {naFromTop, 3, 0, true, 3, -1},       {naFromBottom, 3, 0, true, 15, 11},
        {naProportional, 50, 16, true, 9, 5}, // (18 - 16) / 2 + 8
        {naProportional, 50, 0, true, 9, 5},  // the button: 4.5 rounds to 5, then + 4
        {naProportional, 50, 0, false, 9, 5}, {naProportional, 100, 0, false, 18, 14},
    };
    for (const auto& c : cases) {
        const TVerticalAlignment a = ComputeVerticalAlignment(c.mode, 18, c.align, c.image, c.buttons, 9);
        EXPECT_EQ(a.Lines, c.lines) << c.mode << " " << c.align;
        EXPECT_EQ(a.Button, c.button) << c.mode << " " << c.align;
    }
}

TEST(PlaceImageTest, LeadingEdgeGivesUpTheImageAndAGap) {
    ui::TRect r{10, 0, 100, 18};
    // The image is centred on 9, so it starts at 9 - 16 / 2 = 1. The rectangle is changed in
    // place: its left edge moves by the image's 16 and a gap of 2, from 10 to 28.
    EXPECT_EQ(PlaceImage(r, {16, 16}, false, 9), (ui::TPoint{10, 1}));
    EXPECT_EQ(r.Left, 28);
    // Now the right edge leads: the image starts at 100 - 16 = 84 and the gap moves the edge to
    // 82.
    EXPECT_EQ(PlaceImage(r, {16, 16}, true, 9), (ui::TPoint{84, 1}));
    EXPECT_EQ(r.Right, 82);
}

} // namespace
} // namespace lazytree
