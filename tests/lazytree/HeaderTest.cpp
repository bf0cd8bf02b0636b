/*
 * Checks the header's rules for column widths, positions, indexes and height by changing one
 * setting at a time and reading back what the header derived from it. The tests drive the header
 * directly over a fake host, with no real window. A size change takes two steps: the host gets its
 * new size, then TreeResized makes the header lay its columns out again. Many expectations build
 * on the widths and indexes left by earlier statements in the same test, so statements can't be
 * reordered freely.
 */
#include "FakeTreeHost.h"
#include "lazytree/header/LazyTreeHeader.h"
#include "lazytree/model/LazyTreeModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace lazytree {
namespace {

// googletest builds a new fixture for each test, so no columns, options or handlers carry over.
// The members are initialised in the order they are declared, and each takes the one before it, so
// that order must stay.
class HeaderTest : public ::testing::Test {
protected:
    // The expected widths come from these 300 pixels and from the 50 pixels a newly added column
    // has.
    test::TFakeTreeHost host{300, 83};
    TLazyTreeModel tree{&host};
    TVTHeader header{tree};
    TLazyTreeColumns& columns = header.Columns();
};

TEST_F(HeaderTest, AutoResizeKeepsTheColumnAsWideAsTheTree) {
    TLazyTreeColumn& column = columns.Add();
    header.SetOptions(header.Options() + TVTHeaderOptions{hoAutoResize});
    EXPECT_EQ(column.Width(), 300);
    column.SetWidth(120); // the rule's alone
    EXPECT_EQ(column.Width(), 300);
    host.Resize(200, 83);
    header.TreeResized();
    EXPECT_EQ(column.Width(), 200);
    // The minimum wins over the auto-resize rule: the column stays at 250 although the tree is
    // only 200 wide.
    column.SetMinWidth(250);
    EXPECT_EQ(column.Width(), 250);
}

TEST_F(HeaderTest, TheAutoSizeColumnTakesWhatTheOthersLeave) {
    columns.Add();
    columns.Add();
    header.SetAutoSizeIndex(0);
    header.SetOptions(header.Options() + TVTHeaderOptions{hoAutoResize});
    // 300 less the 50 of column 1.
    EXPECT_EQ(columns[0].Width(), 250);
    columns[1].SetWidth(100);
    EXPECT_EQ(columns[0].Width(), 200);
    EXPECT_EQ(columns[1].Left(), 200);
}

// Deleting a column moves every index that names a later column down, and one that named it names none:
// the same columns stay hovered, pressed and auto-sized.
TEST_F(HeaderTest, DeletingAColumnKeepsEveryIndexOnTheColumnItNamed) {
    for (int i = 0; i < 4; ++i)
        columns.Add();
    header.SetAutoSizeIndex(2);
    header.SetOptions(header.Options() + TVTHeaderOptions{hoAutoResize});
    header.SetHoverColumn(3);
    header.SetDownColumn(1);
    // The address identifies the column after its index has changed; a deletion must leave the
    // remaining column objects where they are.
    TLazyTreeColumn* autoSized = &columns[2];
    // 300 less three columns of 50.
    ASSERT_EQ(autoSized->Width(), 150);
    std::vector<TColumnIndex> deleted;
    // The handler gets the index the column had when it was deleted, so deleting the first column
    // three times records 0 each time.
    header.OnColumnDeleted = [&deleted](TColumnIndex column) { deleted.push_back(column); };

    // Auto-size goes from 2 to 1, hover from 3 to 2 and pressed from 1 to 0. The auto-size column
    // grows to 300 - 2 * 50 = 200.
    columns.Delete(0);
    EXPECT_EQ(header.AutoSizeIndex(), 1);
    EXPECT_EQ(&columns[1], autoSized);
    EXPECT_EQ(autoSized->Width(), 200) << "the auto-size column takes the room the deleted one left";
    EXPECT_EQ(columns[2].Width(), 50);
    EXPECT_EQ(header.HoverColumn(), 2);
    EXPECT_EQ(header.DownColumn(), 0);

    columns.Delete(0); // the pressed column
    EXPECT_EQ(header.DownColumn(), NoColumn);
    EXPECT_EQ(header.AutoSizeIndex(), 0);
    columns.Delete(0); // the auto-size column: the last one fills the tree
    EXPECT_EQ(header.AutoSizeIndex(), NoColumn);
    EXPECT_EQ(header.HoverColumn(), 0);
    EXPECT_EQ(columns[0].Width(), 300);
    EXPECT_EQ(deleted, (std::vector<TColumnIndex>{0, 0, 0})) << "the tree hears of each";
}

TEST_F(HeaderTest, ColumnOptionsTakeEffectAtOnce) {
    for (int i = 0; i < 3; ++i)
        columns.Add().SetWidth(150);
    int changes = 0;
    header.OnChange = [&changes](bool) { ++changes; };

    // Hiding a column moves the ones right of it and repaints the tree.
    const int repaints = host.fullInvalidations;
    // The columns start at 0, 150 and 300. Without the first, the other two start at 0 and 150.
    columns[0].SetOptions(columns[0].Options() - TVTColumnOptions{coVisible});
    EXPECT_EQ(columns[1].Left(), 0);
    EXPECT_EQ(columns[2].Left(), 150);
    EXPECT_GT(host.fullInvalidations, repaints);
    EXPECT_GT(changes, 0) << "the header hears of it";
    columns[0].SetOptions(columns[0].Options() + TVTColumnOptions{coVisible});
    EXPECT_EQ(columns[2].Left(), 300);

    // With the fixed area limited to a third of the tree, a column made fixed is re-scaled to it.
    header.FixedAreaConstraints().SetMaxHeightPercent(50);
    // 33 percent of 300 is 99, the width the 150-pixel column shrinks to once it is fixed.
    header.FixedAreaConstraints().SetMaxWidthPercent(33);
    // A minimum well below 99 leaves the percentage to decide the width.
    columns[0].SetMinWidth(10);
    columns[0].SetOptions(columns[0].Options() + TVTColumnOptions{coFixed});
    EXPECT_EQ(columns[0].Width(), 99);
    EXPECT_EQ(columns[1].Left(), 99);

    // The auto-size column takes what a hidden column leaves.
    header.SetAutoSizeIndex(2);
    header.SetOptions(header.Options() + TVTHeaderOptions{hoAutoResize});
    EXPECT_EQ(columns[2].Width(), 300 - 99 - 150);
    columns[1].SetOptions(columns[1].Options() - TVTColumnOptions{coVisible});
    EXPECT_EQ(columns[2].Width(), 300 - 99);
}

TEST_F(HeaderTest, AColumnWidthChangeIsReportedOnceItIsStored) {
    columns.Add();
    columns.Add();
    std::vector<TColumnIndex> resized;
    header.OnColumnResized = [&resized](TColumnIndex column) { resized.push_back(column); };
    columns[0].SetWidth(80);
    columns[0].SetWidth(80);
    EXPECT_EQ(resized, (std::vector<TColumnIndex>{0})) << "an equal width is no change";
    header.SetAutoSizeIndex(1);
    header.SetOptions(header.Options() + TVTHeaderOptions{hoAutoResize});
    // Column 1 went from 50 to 300 - 80 = 220, and a width set by the rule is reported like one
    // set by a caller.
    EXPECT_EQ(resized, (std::vector<TColumnIndex>{0, 1})) << "the auto-size rule sized column 1";
    // Column 1 shrinks from 220 to 200 to make room, and its report arrives before that of the
    // column whose change caused it.
    columns[0].SetWidth(100);
    EXPECT_EQ(resized, (std::vector<TColumnIndex>{0, 1, 1, 0})) << "column 1 follows column 0 first";
}

TEST_F(HeaderTest, AnotherMainColumnIsReportedAndTakesTheFocusUnlessCellsAreFocused) {
    for (int i = 0; i < 3; ++i)
        columns.Add();
    int reported = 0;
    // Attached after the columns are added, so the count covers only the explicit changes below.
    header.OnMainColumnChanged = [&reported] { ++reported; };
    header.SetMainColumn(2);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(tree.FocusedColumn(), 2);
    header.SetMainColumn(2);
    EXPECT_EQ(reported, 1) << "no change";
    tree.SetSelectionOptions(tree.Options().SelectionOptions + TVTSelectionOptions{toExtendedFocus});
    header.SetMainColumn(1);
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(tree.FocusedColumn(), 2) << "with extended focus the focused cell stays";
}

TEST_F(HeaderTest, WritingTheFontMakesItTheHeadersOwn) {
    // Starting from true shows that it is SetFont that clears the flag.
    header.SetParentFont(true);
    ui::TFont font;
    font.SetSize(14);
    header.SetFont(font);
    EXPECT_FALSE(header.ParentFont());
    EXPECT_EQ(header.Font().Size(), 14);
}

TEST_F(HeaderTest, HeightStaysWithinItsLimits) {
    header.SetHeight(5);
    EXPECT_EQ(header.Height(), 10); // MinHeight
    // A maximum below the minimum of 10 is raised to it, so the two limits can't cross.
    header.SetMaxHeight(8);
    EXPECT_EQ(header.MaxHeight(), 10);
    header.SetMaxHeight(30);
    header.SetHeight(40);
    EXPECT_EQ(header.Height(), 30);
    // The tree is 100 pixels with its header: at most a tenth of it.
    header.SetHeight(17);
    header.FixedAreaConstraints().SetMaxHeightPercent(10);
    EXPECT_EQ(header.Height(), 10) << "the header re-scales at once";
    header.SetHeight(25);
    EXPECT_LE(header.Height(), 10);
}

TEST_F(HeaderTest, MainAndSortColumnStayWithinTheColumns) {
    // With no columns yet, no index is valid, so the request ends as NoColumn.
    header.SetMainColumn(3);
    EXPECT_EQ(header.MainColumn(), NoColumn);
    columns.Add();
    columns.Add();
    EXPECT_EQ(header.MainColumn(), 0); // the first column takes it
    // An index past the end becomes the last column, here 1, rather than being refused.
    header.SetMainColumn(5);
    EXPECT_EQ(header.MainColumn(), 1);
    header.SetSortColumn(-7);
    EXPECT_EQ(header.SortColumn(), NoColumn);
    header.SetSortColumn(9);
    EXPECT_EQ(header.SortColumn(), 1);
}

TEST_F(HeaderTest, DropPositionsFollowTheDirectionOfTheMove) {
    for (int i = 0; i < 4; ++i)
        columns.Add();
    // The result is the index the moved column ends up with; true means before the target. Taking
    // column 0 out shifts target 2 down to 1, so before it is 1 and after it is 2.
    EXPECT_EQ(header.DropPosition(0, 2, true), 1u);
    EXPECT_EQ(header.DropPosition(0, 2, false), 2u);
    // Coming from the right, the move leaves target 1 in place: before it is 1, after it is 2.
    EXPECT_EQ(header.DropPosition(3, 1, true), 1u);
    EXPECT_EQ(header.DropPosition(3, 1, false), 2u);
    EXPECT_EQ(header.DropPosition(1, 0, true), 0u);
}

TEST_F(HeaderTest, SpringColumnsShareEveryChangeAndCarryTheFractions) {
    for (int i = 0; i < 3; ++i)
        columns.Add();
    for (int i : {0, 2})
        columns[i].SetOptions(columns[i].Options() + TVTColumnOptions{coAutoSpring});
    header.SetOptions(header.Options() + TVTHeaderOptions{hoAutoSpring});
    // The columns fill only 150 of the 300 pixels, so what the springs share is the change in the
    // tree's width, here 3, not the free room.
    host.Resize(303, 83);
    header.TreeResized();
    EXPECT_EQ(columns[0].Width(), 51); // 1.5 each: one pixel, half a pixel kept
    EXPECT_EQ(columns[1].Width(), 50);
    EXPECT_EQ(columns[2].Width(), 51);
    // One more pixel gives each spring column half a pixel, which with the half kept from before
    // makes a whole one.
    host.Resize(304, 83);
    header.TreeResized();
    EXPECT_EQ(columns[0].Width(), 52);
    EXPECT_EQ(columns[2].Width(), 52);
    // Four pixels less take two from each, which brings both back to 50 with no rounding drift.
    host.Resize(300, 83);
    header.TreeResized();
    EXPECT_EQ(columns[0].Width(), 50);
    EXPECT_EQ(columns[2].Width(), 50);
}

} // namespace
} // namespace lazytree
