/*
 * Checks grid geometry and behaviour at two levels. The axis tests do pure pixel arithmetic on one
 * row or column of cells, without a window. The draw grid tests then show a small grid whose cells
 * do not all fit, feed it keys, mouse events and scroll messages, and compare the current cell,
 * the first shown cell and the painted result. Cell 0 is fixed in both directions, so scrolling
 * and the current cell start at 1.
 */
#include "platform/ui/widgets/Grids.h"

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/QtBridge.h"
#include "support/UiTest.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace ui {
namespace {

// Ten cells of 20 pixels with 1-pixel lines, the first fixed, in 100 pixels.
TGridAxis TenCells() {
    // A cell takes 21 pixels with its line, so the fixed cell covers 0 to 20 and scrolled cells
    // begin at 21. The first shown cell is held between the fixed count and the last cell, so both
    // counts are set before it.
    TGridAxis axis;
    axis.SetDefaultSize(20);
    axis.SetCount(10);
    axis.SetFixedCount(1);
    axis.SetFirst(1);
    return axis;
}

TEST(GridAxisTest, PositionsAndHitsFollowTheFixedCellsAndTheFirstShown) {
    TGridAxis axis = TenCells();
    axis.SetSize(2, 30);
    axis.SetFirst(2);
    struct Case {
        int index;
        int start;
    } starts[] = {{0, 0}, {1, -1}, {2, 21}, {3, 52}, {4, 73}, {5, 94}, {6, -1}};
    for (const auto& c : starts)
        EXPECT_EQ(axis.Start(c.index, 100), c.start) << "cell " << c.index;
    struct Hit {
        int pos;
        int cell;
    } hits[] = {{0, 0}, {20, 0}, {21, 2}, {51, 2}, {52, 3}, {99, 5}, {100, -1}, {-1, -1}};
    for (const auto& h : hits)
        EXPECT_EQ(axis.At(h.pos, 100), h.cell) << "pixel " << h.pos;
    EXPECT_EQ(axis.LastFullyVisible(100), 4); // cell 5 is cut at the edge
    // Cells 2, 3 and 4; the fixed cell is not counted.
    EXPECT_EQ(axis.FullyVisibleCount(100), 3);
}

TEST(GridAxisTest, ScrollingShowsACellWholeAndStopsAtTheEnds) {
    TGridAxis axis = TenCells();
    // Scrolls no further than needed: cells 4, 5 and 6 end at 21 + 3 * 21 = 84, and a fourth would
    // end at 105.
    axis.ScrollToShow(6, 100); // three 21-pixel cells fit after the fixed one
    EXPECT_EQ(axis.First(), 4);
    EXPECT_EQ(axis.LastFullyVisible(100), 6);
    // A cell before the first shown one becomes the first itself.
    axis.ScrollToShow(2, 100);
    EXPECT_EQ(axis.First(), 2);
    axis.ScrollToShow(0, 100); // a fixed cell is always shown
    EXPECT_EQ(axis.First(), 2);
    // SetFirst stops at the last cell, 9, which is beyond MaxFirst: that one is 7, where cells 7
    // to 9 still fill the space.
    axis.SetFirst(50);
    EXPECT_EQ(axis.First(), 9);
    axis.SetFirst(-3);
    EXPECT_EQ(axis.First(), 1);
    EXPECT_EQ(axis.MaxFirst(100), 7);
}

TEST(GridAxisTest, DividersAreFoundNearACellsFarEdge) {
    TGridAxis axis = TenCells();
    EXPECT_EQ(axis.DividerAt(20, 100, 2), 0);
    // Cell 1 covers 21 to 41 with its line at 41. Pixel 43 already lies in cell 2 but is within
    // the tolerance of 2.
    EXPECT_EQ(axis.DividerAt(43, 100, 2), 1);
    EXPECT_EQ(axis.DividerAt(30, 100, 2), -1);
}

class DrawGridTest : public uitest::UiTest {
protected:
    // Six columns of 41 pixels need 246 and twenty rows of 21 need 420, so a 150 by 100 grid has
    // to scroll both ways.
    DrawGridTest() : grid(nullptr) {
        grid.SetColCount(6);
        grid.SetRowCount(20);
        grid.SetDefaultColWidth(40);
        grid.SetDefaultRowHeight(20);
        grid.SetBounds(0, 0, 150, 100);
        grid.Show();
    }
    TDrawGrid grid;
};

TEST_F(DrawGridTest, CellsArePaintedWithTheirStates) {
    struct Painted {
        int col, row;
        TGridDrawState state;
    };
    std::vector<Painted> cells;
    grid.OnDrawCell = [&](TObject*, int col, int row, const TRect& rect, TGridDrawState state) {
        cells.push_back({col, row, state});
        // One cell is painted red so that the image can show that the rectangle given to the
        // handler matches CellRect.
        grid.Canvas()->Brush()->SetColor(col == 1 && row == 2 ? clRed : clWindow);
        grid.Canvas()->FillRect(rect);
    };
    // Grabbing the widget renders it at once, which runs the handler and fills the list.
    const QImage image = grid.Handle()->grab().toImage();
    ASSERT_FALSE(cells.empty());
    for (const Painted& p : cells) {
        EXPECT_EQ(p.state.Contains(gdFixed), p.col == 0 || p.row == 0);
        EXPECT_EQ(p.state.Contains(gdSelected), p.col == 1 && p.row == 1);
    }
    const TRect red = grid.CellRect(1, 2);
    EXPECT_EQ(FromQColor(image.pixelColor(red.Left + 5, red.Top + 5)), clRed);
    // Only what fits is painted: four columns (the last cut) and five rows.
    EXPECT_EQ(cells.size(), 4u * 5u);
}

TEST_F(DrawGridTest, KeysMoveTheCurrentCellAndScrollToShowIt) {
    std::vector<int> topRows;
    grid.OnTopLeftChanged = [&](TObject*) { topRows.push_back(grid.TopRow()); };
    QTest::keyClick(grid.Widget(), Qt::Key_Right);
    QTest::keyClick(grid.Widget(), Qt::Key_Down);
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{2, 2}));
    QTest::keyClick(grid.Widget(), Qt::Key_PageDown);
    // A page moves the current row by the number of whole rows, and the grid scrolls until that
    // row is the last whole one. With three whole rows, row 2 would become 5 and the top row 3.
    EXPECT_EQ(grid.Row(), 2 + grid.VisibleRowCount());
    EXPECT_EQ(grid.TopRow(), grid.Row() - grid.VisibleRowCount() + 1);
    // One entry: Right and Down stayed within view, and the page scrolled in a single step.
    EXPECT_EQ(topRows.size(), 1u);
    QTest::keyClick(grid.Widget(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 19);
    QTest::keyClick(grid.Widget(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 1); // the fixed row is never current
    EXPECT_EQ(grid.TopRow(), 1);
}

// With the option, Tab and Shift+Tab move between cells; without it Tab is not the grid's.
TEST_F(DrawGridTest, TabMovesBetweenCellsWithTheOption) {
    TGridOptions options = grid.Options();
    options.Include(goTabs);
    grid.SetOptions(options);
    QTest::keyClick(grid.Widget(), Qt::Key_Tab);
    QTest::keyClick(grid.Widget(), Qt::Key_Tab);
    EXPECT_EQ(grid.Col(), 3);
    // Qt reports Shift+Tab as its own key, Backtab.
    QTest::keyClick(grid.Widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid.Col(), 2);
    options.Exclude(goTabs);
    grid.SetOptions(options);
    // The reply to this message tells dialog navigation which keys the control keeps; without the
    // bit, Tab moves the focus on.
    EXPECT_FALSE(grid.Perform(WM_GETDLGCODE) & DLGC_WANTTAB);
}

TEST_F(DrawGridTest, ScrollBarsShowWhatDoesNotFitAndScrollTheCells) {
    ASSERT_TRUE(grid.ScrollBarVisible(SB_HORZ));
    ASSERT_TRUE(grid.ScrollBarVisible(SB_VERT));
    TScrollInfo vert = grid.GetScrollInfo(SB_VERT);
    // Positions count from 0 over the 19 rows that are not fixed, so the largest is 18 and a
    // position is the top row minus 1.
    EXPECT_EQ(vert.max, 18) << "nineteen rows scroll";
    EXPECT_EQ(vert.page, grid.VisibleRowCount());
    EXPECT_EQ(vert.pos, 0);

    grid.Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(grid.TopRow(), 1 + grid.VisibleRowCount());
    EXPECT_EQ(grid.GetScrollInfo(SB_VERT).pos, grid.TopRow() - 1);
    EXPECT_EQ(grid.Row(), 1) << "the current cell stays where it is";
    grid.Perform(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_LE(grid.CellRect(1, 19).Bottom, grid.ClientHeight()) << "the last row shows whole";
    EXPECT_FALSE(grid.CellRect(1, 19).IsEmpty());
    grid.Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_FALSE(grid.CellRect(1, 19).IsEmpty()) << "no scrolling past the last row";
    // The thumb message carries no position here, so it is stored in the scroll info first.
    // Position 3 then means top row 4.
    vert = grid.GetScrollInfo(SB_VERT);
    vert.pos = 3;
    grid.SetScrollInfo(SB_VERT, vert);
    grid.Perform(WM_VSCROLL, SB_THUMBPOSITION, 0);
    EXPECT_EQ(grid.TopRow(), 4);
    // SB_LINEDOWN has the same value as SB_LINERIGHT, so here it scrolls one column to the right.
    grid.Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(grid.LeftCol(), 2);

    // The 246 by 420 pixels of cells now fit, so both bars must go.
    grid.SetBounds(0, 0, 400, 600);
    EXPECT_FALSE(grid.ScrollBarVisible(SB_HORZ)) << "everything fits";
    EXPECT_FALSE(grid.ScrollBarVisible(SB_VERT));
}

TEST_F(DrawGridTest, SelectCellCanRefuseAMove) {
    grid.OnSelectCell = [](TObject*, int col, int) { return col != 3; };
    QTest::keyClick(grid.Widget(), Qt::Key_Right);
    // The second Right asks for column 3 and is refused, leaving column 2 current.
    QTest::keyClick(grid.Widget(), Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 2);
    const TRect cell = grid.CellRect(1, 3);
    QTest::mouseClick(grid.Widget(), Qt::LeftButton, {}, QPoint(cell.Left + 3, cell.Top + 3));
    // A refusal does not block later moves: the click goes to column 1, which the handler allows.
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{1, 3}));
}

TEST_F(DrawGridTest, ColumnsSizeByMouseOnlyWithTheOption) {
    const TRect title = grid.CellRect(1, 0);
    // Presses on the edge between columns 1 and 2 within the title row and pulls it 15 pixels
    // left. The first drag changes no width, so the same rectangle serves for the second.
    auto drag = [&] {
        QTest::mousePress(grid.Widget(), Qt::LeftButton, {}, QPoint(title.Right, 5));
        QTest::mouseMove(grid.Widget(), QPoint(title.Right - 15, 5));
        QTest::mouseRelease(grid.Widget(), Qt::LeftButton, {}, QPoint(title.Right - 15, 5));
    };
    drag();
    EXPECT_EQ(grid.ColWidths(1), 40);
    TGridOptions options = grid.Options();
    options.Include(goColSizing);
    grid.SetOptions(options);
    drag();
    // 40 - 15 = 25: the width follows the distance dragged.
    EXPECT_EQ(grid.ColWidths(1), 25);
}

} // namespace
} // namespace ui
