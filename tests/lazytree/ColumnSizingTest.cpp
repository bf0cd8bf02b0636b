// Sizing several columns at once, the fixed area's limits and restoring widths.
#include "FakeTreeHost.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"
#include "platform/ui/controls/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace lazytree {
namespace {

// Three columns of 50 px in a 200 x 100 tree.
class ColumnSizingTest : public ::testing::Test {
protected:
    // Added columns start at 50 pixels, which the expected widths below build on.
    ColumnSizingTest() {
        for (int i = 0; i < 3; ++i)
            header.Columns().Add();
    }
    TLazyTreeColumn& column(TColumnIndex index) { return header.Columns()[index]; }
    std::vector<int> Widths() {
        std::vector<int> widths;
        for (TColumnIndex i = 0; i < header.Columns().Count(); ++i)
            widths.push_back(column(i).Width());
        return widths;
    }
    // Adds coFixed and keeps the column's other options, so it can still be resized.
    void Fix(TColumnIndex index) {
        column(index).SetOptions(column(index).Options() + TVTColumnOptions{coFixed});
    }

    test::TFakeTreeHost host;
    TLazyTreeModel tree{&host};
    TVTHeader header{tree};
};

// ResizeColumns returns the change it really made, which can be less than asked. 10 over three
// columns is 3 each with 1 left over, and that pixel goes to the first.
TEST_F(ColumnSizingTest, AChangeIsSpreadEvenlyAndTheRestOnePixelAtATime) {
    EXPECT_EQ(header.ResizeColumns(10, 0, 2, {}), 10);
    EXPECT_EQ(Widths(), (std::vector<int>{54, 53, 53})) << "the first takes the odd pixel growing";
    EXPECT_EQ(header.ResizeColumns(2, 0, 2, {}), 2);
    EXPECT_EQ(Widths(), (std::vector<int>{54, 54, 54})) << "the next pixels go to the others";
    // -4 is -1 each with one more pixel to take, which comes from the last column: 54, 54, 54
    // becomes 53, 53, 52.
    EXPECT_EQ(header.ResizeColumns(-4, 0, 2, {}), -4);
    EXPECT_EQ(Widths(), (std::vector<int>{53, 53, 52})) << "shrinking starts from the last";

    column(1).SetMaxWidth(55);
    // Each column's share would be 10, but column 1 can only go from 53 to 55. The 28 pixels left
    // are divided between the other two.
    EXPECT_EQ(header.ResizeColumns(30, 0, 2, {}), 30);
    EXPECT_EQ(column(1).Width(), 55) << "a column stops at its limit, the others take the rest";
    EXPECT_EQ(column(0).Width() + column(2).Width(), 53 + 52 + 28);
    const int before = column(0).Width() + column(1).Width() + column(2).Width();
    // The widths add up to 188 and the minimum is 10 each, so only 30 - 188 = -158 can be applied.
    EXPECT_EQ(header.ResizeColumns(-1000, 0, 2, {}), 3 * 10 - before) << "no further than every minimum";
    EXPECT_EQ(Widths(), (std::vector<int>{10, 10, 10}));
    Fix(0);
    EXPECT_EQ(header.ResizeColumns(6, 0, 2, {coFixed}), 6);
    EXPECT_EQ(Widths(), (std::vector<int>{16, 10, 10})) << "only the columns with the required options";
}

TEST_F(ColumnSizingTest, FixedColumnsStayWithinTheFixedAreasPercentages) {
    Fix(0);
    Fix(1);
    header.FixedAreaConstraints().SetMaxWidthPercent(50); // 100 of the tree's 200
    // The area may take 100 and column 1 holds 50 of it, so 90 is cut to 50. With column 1 at 20
    // the same request gets 80.
    column(0).SetWidth(90);
    EXPECT_EQ(column(0).Width(), 50) << "the other fixed column keeps its 50";
    column(1).SetWidth(20);
    column(0).SetWidth(90);
    EXPECT_EQ(column(0).Width(), 80);
    header.FixedAreaConstraints().SetMinWidthPercent(40); // at least 80
    // The area must keep 80 and column 1 gives 20, so 30 is raised to 60.
    column(0).SetWidth(30);
    EXPECT_EQ(column(0).Width(), 60);
    column(2).SetWidth(300);
    EXPECT_EQ(column(2).Width(), 300) << "a scrolling column knows only its own limits";
}

TEST_F(ColumnSizingTest, RescalingFitsTheFixedAreaWhenAHeightPercentageIsSet) {
    Fix(0);
    Fix(1);
    TVTFixedAreaConstraints& constraints = header.FixedAreaConstraints();
    constraints.SetMinWidthPercent(40);
    // A minimum of 40 cannot stand above a maximum of 30, so setting the maximum pulls it down.
    // The fixed columns stay at 100 for now, as no height percentage is set.
    constraints.SetMaxWidthPercent(30); // 60 of 200
    EXPECT_EQ(constraints.MinWidthPercent(), 30) << "a lower maximum lowers the minimum";
    EXPECT_EQ(column(0).Width() + column(1).Width(), 100) << "the width percentages need a height one";
    // The first height percentage makes the width limits count, and the two fixed columns shrink
    // from 100 to 60 together. The scrolling column is left out.
    constraints.SetMaxHeightPercent(50);
    EXPECT_EQ(column(0).Width() + column(1).Width(), 60) << "a change re-scales at once";
    EXPECT_EQ(column(2).Width(), 50);
    constraints.SetMinHeightPercent(70);
    EXPECT_EQ(constraints.MaxHeightPercent(), 70) << "a higher minimum raises the maximum";
    // Percentages stop at 100.
    constraints.SetMaxWidthPercent(250);
    EXPECT_EQ(constraints.MaxWidthPercent(), 100);
}

TEST_F(ColumnSizingTest, RestoringAWidthSlidesWhatLiesRightUnlessAnimationIsOff) {
    // Setting a width directly does not slide anything: the 32 scrolls counted below all come from
    // restoring, 64 pixels in steps of 2.
    column(1).SetWidth(114);
    column(1).RestoreLastWidth();
    EXPECT_EQ(column(1).Width(), 50);
    ASSERT_EQ(host.scrolls.size(), 32u);
    EXPECT_EQ(host.scrolls[0], (std::pair<int, int>{-2, 0}));

    host.scrolls.clear();
    column(0).SetWidth(120);
    column(2).SetWidth(90);
    header.SetOptions(header.Options() + TVTHeaderOptions{hoDisableAnimatedResize});
    // Restoring remembers the width it replaces. Column 1 went from 114 back to 50, so its last
    // width is now 114 and this call brings that back, while the others return to 50.
    header.RestoreColumns();
    EXPECT_EQ(Widths(), (std::vector<int>{50, 114, 50})) << "each visible resizable column its last width";
    EXPECT_TRUE(host.scrolls.empty());
}

TEST_F(ColumnSizingTest, AnAnimatedResizeShowsEveryStepOnTheClock) {
    // A clock moved only by the program makes the pauses exact: 32 steps of one millisecond take
    // it from 1000 to 1032 without real waiting.
    ui::TManualClockScope clock{1000};
    host.updates = 0;
    header.Columns().AnimatedResize(0, 114); // 32 steps of 2 pixels
    EXPECT_EQ(column(0).Width(), 114);
    ASSERT_EQ(host.scrolls.size(), 32u);
    EXPECT_EQ(host.updates, 32) << "each step is painted before the next";
    EXPECT_EQ(ui::Clock().Now(), 1032u) << "a pause after each step";
    // What the growing column uncovers shows the tree's colour, more at every step, none at the end.
    ASSERT_EQ(host.blankAreas.size(), 33u);
    // The strip starts at the column's old right edge, 50, and ends at its present one: 52 after
    // the first step, 114 after the last. The 33rd entry is the empty one that clears it.
    EXPECT_EQ(host.blankAreas[0], (TTreeRect{50, 0, 52, 100}));
    EXPECT_EQ(host.blankAreas[31], (TTreeRect{50, 0, 114, 100}));
    EXPECT_TRUE(host.blankAreas[32].IsEmpty());

    host.blankAreas.clear();
    header.Columns().AnimatedResize(0, 50);
    EXPECT_EQ(host.scrolls.back(), (std::pair<int, int>{-2, 0}));
    EXPECT_TRUE(host.blankAreas.empty()) << "shrinking uncovers nothing of the column";
}

// Right to left the columns keep to the right edge: a growing column pushes what lies left of it
// further left, and the strip it uncovers is on its left.
TEST(ColumnSizingRightToLeft, AnAnimatedResizeSlidesWhatLiesLeftOfTheColumn) {
    // Gives the model the columns' total width as its content width, which the scroll range and so
    // the right-to-left positions depend on.
    class TColumnsModel : public TLazyTreeModel {
    public:
        using TLazyTreeModel::TLazyTreeModel;
        TVTHeader* header = nullptr;

    protected:
        int ContentWidth() override { return header->Columns().TotalWidth(); }
    };
    ui::TManualClockScope clock{1000};
    test::TFakeTreeHost host;
    TColumnsModel tree{&host};
    TVTHeader header{tree};
    // The header needs the tree to be built, so the pointer can only be set afterwards.
    // ContentWidth uses it unchecked, so it must be set before the content is measured.
    tree.header = &header;
    for (int i = 0; i < 3; ++i)
        header.Columns().Add();
    tree.SetBiDiMode(bdRightToLeft);
    tree.UpdateHorizontalScrollBar();
    // Three columns of 50 against the right edge of 200 cover 150 to 200, 100 to 150 and 50 to
    // 100, so column 1 starts at 100.
    ASSERT_EQ(header.Columns().ClientLeft(1), 100); // 50 to the left of the columns
    header.Columns().AnimatedResize(1, 114);        // 32 steps of 2 pixels
    ASSERT_EQ(host.scrolls.size(), 32u);
    EXPECT_EQ(host.scrolls[0], (std::pair<int, int>{-2, 0}));
    ASSERT_EQ(host.blankAreas.size(), 33u);
    // The strip keeps its right side at the old left edge, 100, and grows to the left: 98 after
    // one step, 100 - 64 = 36 after the last.
    EXPECT_EQ(host.blankAreas[0], (TTreeRect{98, 0, 100, 100}));
    EXPECT_EQ(host.blankAreas[31], (TTreeRect{36, 0, 100, 100}));
    // The columns are now 214 wide in a tree of 200, so the scroll range is brought up to date
    // before the position is read: 36 + 114 = 150.
    tree.UpdateHorizontalScrollBar();
    EXPECT_EQ(header.Columns().ClientLeft(1) + 114, 150) << "its right edge stayed";
}

} // namespace
} // namespace lazytree
