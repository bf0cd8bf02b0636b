/*
 * Drives the tree widget with synthetic mouse events to check how row heights are dragged, reset
 * by a double click and announced by the pointer. The fixture's SetUp supplies five rows and two
 * columns, the first fixed, so x = 50 lies in the fixed column and x = 150 in the scrolling one.
 * The height cases then read NodeHeight from the nodes, while the pointer case reads the widget's
 * cursor shape after moves. Steps build on each other, since one drag shifts the edges that the
 * next must hit.
 */
#include "StringTreeFixture.h"

namespace lazytree::test {
namespace {

// Two columns, the first fixed: its row edges are splitters with toNodeHeightResize.
class NodeHeightTest : public StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        Fill(5);
        AddColumns({u"a", u"b"}, 100);
        auto& first = tree.Header().Columns()[0];
        first.SetOptions(first.Options() + TVTColumnOptions{coFixed});
        model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toNodeHeightResize});
    }
    // Moves through the midpoint before the end point, so tracking sees two positions; going from
    // 79 to 3 passes 41. The coordinates are turned into window positions by InWindow.
    void Drag(int x, int fromY, int toY) {
        QTest::mousePress(widget(), Qt::LeftButton, {}, InWindow(x, fromY));
        QTest::mouseMove(widget(), InWindow(x, (fromY + toY) / 2));
        QTest::mouseMove(widget(), InWindow(x, toY));
        QTest::mouseRelease(widget(), Qt::LeftButton, {}, InWindow(x, toY));
    }
};

TEST_F(NodeHeightTest, DraggingARowEdgeInAFixedColumnSizesTheRow) {
    // Row 1 starts at kRow, so its last pixel is 2 * kRow - 1. The new height is the pointer's y
    // less the row's top, 60 - kRow, not the distance dragged.
    Drag(50, 2 * kRow - 1, 60); // the lower edge of row 1
    EXPECT_EQ(Top(1)->NodeHeight, 60 - kRow);
    EXPECT_FALSE(model().TreeStates().Contains(tsNodeHeightTracking));
    Drag(50, 60 + 1, 80); // the upper edge of row 2 is row 1's lower edge
    EXPECT_EQ(Top(1)->NodeHeight, 80 - kRow);
    // Row 1 now ends at 80, so 79 grabs its edge. Releasing at 3, above the row's own top, would
    // give a negative height, which is clamped to 1.
    Drag(50, 80 - 1, 3); // never below a pixel
    EXPECT_EQ(Top(1)->NodeHeight, 1);
    EXPECT_EQ(Top(2)->NodeHeight, kRow);
    // Not in a column that scrolls, and not when the handler refuses.
    const int row2Bottom = kRow + 1 + kRow;
    Drag(150, row2Bottom - 1, 90);
    EXPECT_EQ(Top(2)->NodeHeight, kRow);
    tree.OnNodeHeightTracking = [](TBaseLazyTree&, PLazyNode, TColumnIndex, ui::TShiftState, ui::TPoint&,
                                   ui::TPoint, bool& allowed) { allowed = false; };
    Drag(50, row2Bottom - 1, 90);
    EXPECT_EQ(Top(2)->NodeHeight, kRow);
}

TEST_F(NodeHeightTest, ADoubleClickOnTheEdgeResetsTheHeight) {
    model().ChangeNodeHeight(Top(0), 40);
    // At height 40 row 0 covers y = 0 to 39, so 39 is still on its lower edge.
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(50, 39));
    EXPECT_EQ(Top(0)->NodeHeight, 40); // only with its option
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toNodeHeightDblClickResize});
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(50, 39));
    EXPECT_EQ(Top(0)->NodeHeight, kRow);
}

TEST_F(NodeHeightTest, ThePointerShowsTheRowEdgeTheHotNodeOrTheHandlersChoice) {
    model().SetPaintOptions(model().Options().PaintOptions + TVTPaintOptions{toHotTrack});
    tree.SetHotCursor(ui::crHandPoint);
    const auto shapeAt = [this](int x, int y) {
        // The hot node follows a move; the pointer is chosen before it, so the mouse moves twice.
        for (const QPoint at : {InWindow(x - 1, y), InWindow(x, y)}) {
            QMouseEvent move(QEvent::MouseMove, at, widget()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(widget(), &move);
        }
        return widget()->cursor().shape();
    };
    EXPECT_EQ(shapeAt(40, 2 * kRow - 1), Qt::SplitVCursor) << "row 1's lower edge in the fixed column";
    EXPECT_EQ(shapeAt(40, 2 * kRow + 1), Qt::SplitVCursor) << "row 2's upper edge is row 1's lower one";
    EXPECT_EQ(shapeAt(40, 1), Qt::PointingHandCursor) << "the first row's top edge has no row above";
    EXPECT_EQ(shapeAt(40, kRow + kRow / 2), Qt::PointingHandCursor) << "over the hot node";
    // This setting is program-wide, so it has to go back to crDefault before the later checks on
    // the tree's own pointers.
    ui::SetScreenCursor(ui::crHourGlass);
    EXPECT_EQ(shapeAt(40, 2 * kRow - 1), Qt::ArrowCursor)
        << "a program-wide cursor: the window keeps its own";
    ui::SetScreenCursor(ui::crDefault);
    EXPECT_EQ(shapeAt(250, 150), Qt::ArrowCursor) << "below the nodes: the tree's own";
    tree.SetCursor(ui::crCross);
    EXPECT_EQ(shapeAt(250, 150), Qt::CrossCursor);
    tree.SetHotCursor(ui::crDefault);
    EXPECT_EQ(shapeAt(40, kRow + kRow / 2), Qt::CrossCursor) << "no hot cursor: the tree's own";
    // The cursor comes in by reference already chosen. Replacing just crVSplit leaves the cross
    // over the empty area as it was.
    tree.OnGetCursor = [](TBaseLazyTree&, ui::TCursor& cursor) {
        if (cursor == ui::crVSplit) cursor = ui::crSizeNS;
    };
    EXPECT_EQ(shapeAt(40, 2 * kRow - 1), Qt::SizeVerCursor) << "the handler has the last word";
    EXPECT_EQ(shapeAt(250, 150), Qt::CrossCursor);
    EXPECT_EQ(tree.Cursor(), ui::crCross) << "the property never changes";
}

} // namespace
} // namespace lazytree::test
