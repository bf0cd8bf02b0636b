// The mouse in the header: sizing, dragging and clicking columns.
#include "StringTreeFixture.h"

#include "platform/ui/messages/WindowNotices.h"

#include <algorithm>
#include <functional>
#include <QMouseEvent>

namespace lazytree {
namespace {

// Columns 0, 1 and 2 are 80 pixels wide, so their right edges start at 80, 160 and 240. The
// handlers set here append to one string in the order they are called, which lets a test check
// what was reported, how often and in what order. A test that assigns one of these handlers again
// replaces its logging.
class HeaderMouseTest : public test::StringTreeWidgetTest {
protected:
    void SetUp() override {
        StringTreeWidgetTest::SetUp();
        AddColumns({u"Name", u"Type", u"Size"}, 80);
        Fill(3);
        header().SetOptions(header().Options() + TVTHeaderOptions{hoVisible, hoDblClickResize});
        tree.OnHeaderClick = [this](TVTHeader&, const TVTHeaderHitInfo& hit) {
            events += "click " + std::to_string(hit.Column) + " ";
        };
        tree.OnHeaderDragged = [this](TVTHeader&, TColumnIndex column, uint32_t old) {
            events += "dragged " + std::to_string(column) + " from " + std::to_string(old) + " ";
        };
        tree.OnAfterColumnWidthTracking = [this](TVTHeader&, TColumnIndex column) {
            events += "sized " + std::to_string(column) + " ";
        };
    }
    TVTHeader& header() { return tree.Header(); }
    TLazyTreeColumn& column(TColumnIndex index) { return header().Columns()[index]; }
    // A mouse event at x and at y from the header's top, in the tree's window.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
        // InWindow counts y from the top of the rows, so a point in the header is negative there:
        // 8 pixels down a header 17 high becomes -9. sendEvent delivers at once, so the handlers
        // have run when this returns.
        const QPoint local = InWindow(x, y - header().Height());
        QMouseEvent event(type, local, widget()->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget(), &event);
    }
    void Press(int x, int y = 8) { Mouse(QEvent::MouseButtonPress, x, y); }
    void Move(int x, int y = 8) { Mouse(QEvent::MouseMove, x, y); }
    // A release carries no held buttons, as the left one has just gone up.
    void Release(int x, int y = 8) { Mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton); }
    // Column indices from left to right: "012" is the starting order, and "102" means that column
    // 1 stands first. A drag changes positions while the indices stay with their columns.
    std::string Order() {
        std::string order;
        for (uint32_t position = 0; position < 3; ++position)
            order += std::to_string(header().Columns().ColumnFromPosition(position));
        return order;
    }

    std::string events;
};

TEST_F(HeaderMouseTest, PullingAColumnsRightEdgeSizesItAndTheColumnsAfterFollow) {
    // The edge is at 80; one pixel beyond it still counts as the splitter of column 0.
    Move(81);
    EXPECT_EQ(tree.Cursor(), ui::crHSplit) << "over the splitter";
    Move(40);
    EXPECT_NE(tree.Cursor(), ui::crHSplit);
    Press(81);
    // The width runs from the column's left edge to the mouse, 120 - 0, and not from the press,
    // which would give 80 + 39 = 119.
    Move(120);
    EXPECT_EQ(column(0).Width(), 120);
    EXPECT_EQ(column(1).Left(), 120);
    Release(120);
    EXPECT_EQ(events, "sized 0 ");
    // Sizing is not a press on a section: no column is down and no click is logged.
    EXPECT_EQ(header().DownColumn(), NoColumn);

    column(1).SetMinWidth(30);
    Press(199); // the edge between 1 and 2 at 200
    // Column 1 now starts at 120, so the mouse at 130 asks for 10 pixels and the minimum of 30
    // wins.
    Move(130);
    EXPECT_EQ(column(1).Width(), 30) << "not below its minimum";
    // Escape keeps the width reached and reports the end of the sizing itself. The later release
    // must not report it a second time.
    QTest::keyClick(widget(), Qt::Key_Escape);
    EXPECT_EQ(events, "sized 0 sized 1 ");
    Move(180);
    EXPECT_EQ(column(1).Width(), 30) << "Escape ended the sizing";
    Release(180);
    EXPECT_EQ(events, "sized 0 sized 1 ");
}

TEST_F(HeaderMouseTest, AClickReportsTheColumnAndCanSortByIt) {
    // With this option a change of the sort column or direction sorts the nodes, so the test does
    // not call a sort itself.
    model().SetAutoOptions(model().Options().AutoOptions + TVTAutoOptions{toAutoSort});
    // Replaces the fixture's handler and therefore logs the click too. The first click on column 1
    // just makes it the sort column; a second one finds it set already and flips the direction.
    tree.OnHeaderClick = [this](TVTHeader& sender, const TVTHeaderHitInfo& hit) {
        events += "click " + std::to_string(hit.Column) + " ";
        if (sender.SortColumn() == hit.Column)
            sender.SetSortDirection(sender.SortDirection() == sdAscending ? sdDescending : sdAscending);
        sender.SetSortColumn(hit.Column);
    };
    // Comparing by index makes ascending order the one the nodes have already, and descending
    // order its exact reverse: of three nodes the first ends up third.
    model().OnCompareNodes = [](TLazyTreeModel&, PLazyNode a, PLazyNode b, TColumnIndex, int& result) {
        result = static_cast<int>(a->Index) - static_cast<int>(b->Index);
    };
    // Fetched before any sorting, because Top goes by place and would return another node
    // afterwards.
    PLazyNode first = Top(0);
    Press(100);
    EXPECT_EQ(header().DownColumn(), 1);
    // Two pixels of movement stay inside the drag threshold, so this is still a click.
    Release(102);
    EXPECT_EQ(events, "click 1 ");
    EXPECT_EQ(header().SortColumn(), 1);
    Press(100);
    Release(100);
    EXPECT_EQ(header().SortDirection(), sdDescending);
    EXPECT_EQ(Top(2), first) << "sorted descending";

    Press(100);
    Release(20); // let go over another column: a click on none
    EXPECT_EQ(events, "click 1 click 1 click -1 ");
}

TEST_F(HeaderMouseTest, DraggingAColumnPastTheThresholdMovesItWhereTheDropMarkShows) {
    Press(20);
    Move(22);
    EXPECT_EQ(header().DropTargetColumn(), NoColumn) << "inside the drag threshold";
    // Column 2 spans 160 to 240. Its middle, 200, already counts as the right half, while 170
    // below is in the left half and asks for a drop before the column.
    Move(200);
    EXPECT_EQ(header().DropTargetColumn(), 2);
    EXPECT_FALSE(header().DropBefore()) << "right half";
    EXPECT_EQ(header().DownColumn(), NoColumn);
    Move(170);
    EXPECT_TRUE(header().DropBefore()) << "left half";
    // A colour given to the mark alone, so that its pixels can be counted in the grabbed picture.
    model().Colors().Set(TVTColors::DropMarkColor, 0x00C000);
    QImage image = widget()->grab().toImage();
    if (const char* dir = std::getenv("LAZYTREE_TEST_PNG_DIR"))
        image.save(QString::fromUtf8(dir) + "/header_drag.png");
    // The mark is looked for in the header's band, so the picture is cut to that before counting.
    image = image.copy(0, 0, image.width(), header().Height());
    EXPECT_GT(CountColor(image, {160, 0, 170, header().Height()}, 0x00C000), 10)
        << "the mark at column 2's left";
    EXPECT_EQ(CountColor(image, {0, 0, 160, header().Height()}, 0x00C000), 0);
    // Dropped before column 2, column 0 lands between 1 and 2. The second number in the event is
    // the position it had before the drag.
    Release(170);
    EXPECT_EQ(Order(), "102");
    EXPECT_EQ(events, "dragged 0 from 0 ");
    EXPECT_EQ(header().DropTargetColumn(), NoColumn);

    Press(100); // column 0, now second
    // 230 is in the right half of column 2, so column 0 goes behind it to the end.
    Move(230);
    Release(230);
    EXPECT_EQ(Order(), "120");

    events.clear();
    Press(20);
    Move(230);
    // Escape ends the drag, and the release that follows is then neither a drop nor a click: the
    // log stays empty.
    QTest::keyClick(widget(), Qt::Key_Escape);
    Release(230);
    EXPECT_EQ(Order(), "120") << "Escape drops nothing";
    EXPECT_EQ(events, "");
}

TEST_F(HeaderMouseTest, DoubleClickOnTheSplitterFitsTheColumnToItsContent) {
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(80, 8 - header().Height()));
    // The fitted width depends on how the font measures the texts, so it is checked against bounds
    // and not against one number.
    const int fitted = column(0).Width();
    EXPECT_LT(fitted, 80);
    EXPECT_GT(fitted, 30);
}

TEST_F(HeaderMouseTest, TheMouseEventsOfTheHeaderCountFromItsTop) {
    std::string log;
    // Builds a handler for either button event; the label is copied into it, while the log is
    // shared by all three handlers and so shows their order.
    const auto report = [&log](const char* what) {
        return [&log, what](TVTHeader&, ui::TMouseButton button, ui::TShiftState, int x, int y) {
            log += std::string(what) + " " + std::to_string(button) + " " + std::to_string(x) + "," +
                   std::to_string(y) + " ";
        };
    };
    tree.OnHeaderMouseDown = report("down");
    tree.OnHeaderMouseUp = report("up");
    tree.OnHeaderMouseMove = [&log](TVTHeader&, ui::TShiftState, int x, int y) {
        log += "move " + std::to_string(x) + "," + std::to_string(y) + " ";
    };
    Move(30, 5);
    Press(30);
    Release(30);
    // Buttons are logged as their enum values, 0 for the left and 1 for the right. Both
    // coordinates come back as they were sent, with y counted from the header's top and not from
    // the rows.
    EXPECT_EQ(log, "move 30,5 down 0 30,8 up 0 30,8 ");
    EXPECT_EQ(events, "click 0 ");
    log.clear();
    const QPoint at = InWindow(120, 8 - header().Height());
    QTest::mousePress(widget(), Qt::RightButton, {}, at);
    QTest::mouseRelease(widget(), Qt::RightButton, {}, at);
    EXPECT_EQ(log, "down 1 120,8 up 1 120,8 ");
    Move(30, 40); // below the header: the tree's move
    EXPECT_EQ(log, "down 1 120,8 up 1 120,8 ");
}

// The picture of a dragged column: its section darkened, whole in a window of its own that the screen
// shows at 140/255 over what lies beneath, inside the tree and beyond its edges.
TEST_F(HeaderMouseTest, ADraggedColumnsPictureFollowsTheMouseUntilDroppedOrEscaped) {
    using test::kBack;
    using ui::TColor;
    const int height = header().Height();
    // Taken before the drag, as the undarkened original that the picture is compared with.
    const QImage section = GrabHeader().copy(0, 0, 80, height);
    // Scales each channel by 255/256, takes off 50 and stops at 0. A channel of 255 becomes 254
    // and then 204; one of 40 becomes 39 and then 0 instead of a negative value.
    const auto darkened = [](TColor picture) {
        TColor result = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int dark = std::max(255 * static_cast<int>((picture >> shift) & 0xFF) / 256 - 50, 0);
            result |= static_cast<TColor>(dark) << shift;
        }
        return result;
    };
    // Allows a difference of 3 in each channel, so that rounding in the drawing does not count as
    // an error.
    const auto near = [](TColor a, TColor b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    // A reference, so each check below sees the drag picture as it is at that moment.
    const TVTDragImage& image = tree.HeaderDragImage();
    // Checks the size and every pixel: opaque in the picture itself, since the see-through effect
    // is the window's opacity, and close to the darkened original. More than 20 dark pixels are
    // required in the original as well, so an empty section without a caption could not pass.
    const auto wholeSection = [&] {
        const QImage& picture = image.Window().Picture().Image();
        if (picture.width() != 80 || picture.height() != height) return false;
        int dark = 0, wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 80; ++x) {
                const TColor under = Pixel(section, x, y);
                const QRgb shown = picture.pixel(x, y);
                dark += (under & 0xFF) < 0x80;
                wrong += qAlpha(shown) != 255 || !near(Pixel(picture, x, y), darkened(under));
            }
        return dark > 20 && wrong == 0;
    };
    // Below the rows, where the tree's background alone lies under the picture.
    const ui::TRect low{100, 83, 180, 83 + height};

    Press(20);
    Move(22);
    EXPECT_TRUE(tree.HeaderDragImageRect().IsEmpty()) << "inside the drag threshold";
    // The picture appears on its section when the drag begins here at 30. From then on its left
    // edge is the mouse's x less 30, not less the 20 of the press: at 130 it starts at 100.
    Move(30);
    EXPECT_EQ(tree.HeaderDragImageRect(), (ui::TRect{0, -height, 80, 0})) << "on the section at first";
    EXPECT_EQ(image.Window().Opacity(), 140);
    EXPECT_TRUE(wholeSection()) << "the caption's ink, darkened";
    Move(130);
    EXPECT_EQ(tree.HeaderDragImageRect(), (ui::TRect{100, -height, 180, 0}));
    Keep(widget()->grab().toImage());
    // The mouse goes down by 100 from y 8, and so does the picture: with a header 17 high its top
    // moves from -17 to 83.
    Move(130, 8 + 100);
    EXPECT_EQ(tree.HeaderDragImageRect(), low) << "it follows the mouse down over the rows";
    // The rows end at 54, so this area of 100 by 123 pixels is bare background, and a single pixel
    // left by the drag would lower the count.
    EXPECT_EQ(CountColor(Grab(), {0, 60, 100, 183}, kBack), 100 * 123) << "nothing left in the tree";
    // Left of the tree, above it and right of it. The rectangle follows the same offsets
    // everywhere: for (-60, 8) it runs from -90 to -10 and stays level with the header.
    for (const QPoint& beyond : {QPoint(-60, 8), QPoint(130, -40), QPoint(tree.ClientWidth() + 10, 8)}) {
        Move(beyond.x(), beyond.y());
        EXPECT_EQ(tree.HeaderDragImageRect(),
                  (ui::TRect{beyond.x() - 30, beyond.y() - 8 - height, beyond.x() + 50, beyond.y() - 8}));
        EXPECT_TRUE(wholeSection()) << "whole past the tree's edge at " << beyond.x() << "," << beyond.y();
    }
    Move(130, 8 + 100);

    // The height of the mouse does not spoil this drop: x 130 is in the right half of column 1, so
    // column 0 goes behind it.
    Release(130, 8 + 100);
    EXPECT_TRUE(tree.HeaderDragImageRect().IsEmpty()) << "gone with the drop";
    EXPECT_EQ(Order(), "102");
    EXPECT_EQ(CountColor(Grab(), low, kBack), low.Width() * low.Height());

    Press(20);
    Move(30);
    Move(130, 8 + 100);
    EXPECT_FALSE(tree.HeaderDragImageRect().IsEmpty());
    QTest::keyClick(widget(), Qt::Key_Escape);
    EXPECT_TRUE(tree.HeaderDragImageRect().IsEmpty()) << "gone with Escape";
    EXPECT_EQ(CountColor(Grab(), low, kBack), low.Width() * low.Height());
    // The drag is over already, so this release leaves the order from the first drop.
    Release(130, 8 + 100);
    EXPECT_EQ(Order(), "102");
    Press(20);
    Move(30);
    // Cancelling by message ends the drag as Escape does. The non-zero answer is part of what is
    // checked, and the release after it again moves nothing.
    EXPECT_NE(tree.Perform(ui::WM_CANCELMODE, 0, 0), 0) << "Escape in another control";
    EXPECT_TRUE(tree.HeaderDragImageRect().IsEmpty());
    Release(130, 8);
    EXPECT_EQ(Order(), "102");

    // With this option the picture follows x alone; the same move down by 100 leaves its top at
    // the header's top.
    header().SetOptions(header().Options() + TVTHeaderOptions{hoRestrictDrag});
    Press(20);
    Move(30);
    Move(130, 8 + 100);
    EXPECT_EQ(tree.HeaderDragImageRect(), (ui::TRect{100, -height, 180, 0})) << "kept to the header's band";
    Release(130, 8);
}

TEST_F(HeaderMouseTest, HandlersMayRefuseSizingAndDraggingAndHearOfDropsOutside) {
    std::string log;
    tree.OnBeforeColumnWidthTracking = [&log](TVTHeader&, TColumnIndex column, ui::TShiftState) {
        log += "before " + std::to_string(column) + " ";
    };
    // Asked for each step of the sizing. The step to 100 passes and the one to 130 is refused,
    // which keeps the width of the step before it and does not end the tracking.
    tree.OnColumnWidthTracking = [](TVTHeader&, TColumnIndex, ui::TShiftState, ui::TPoint&, ui::TPoint p,
                                    bool& allowed) { allowed = p.X < 110; };
    Press(81);
    Move(100);
    Move(130);
    Release(130);
    EXPECT_EQ(column(0).Width(), 100) << "the last allowed step";
    // The handler before tracking is called once for the whole sizing, not for each move.
    EXPECT_EQ(log, "before 0 ");

    tree.OnHeaderDragging = [](TVTHeader&, TColumnIndex, bool& allowed) { allowed = false; };
    Press(40);
    Move(250);
    EXPECT_EQ(header().DropTargetColumn(), NoColumn) << "no drag began";
    Release(250);
    EXPECT_EQ(Order(), "012");

    // Without a handler dragging is allowed again, so the next drag does begin.
    tree.OnHeaderDragging = nullptr;
    tree.OnHeaderDraggedOut = [&log](TVTHeader&, TColumnIndex column, ui::TPoint) {
        log += "out " + std::to_string(column) + " ";
    };
    Press(40);
    Move(250);
    // Released far below the header, the column is reported as dragged out and the order stays,
    // although x 250 is over another column.
    Release(250, 400);
    EXPECT_EQ(Order(), "012");
    EXPECT_EQ(log, "before 0 out 0 ");
}

TEST_F(HeaderMouseTest, TheBottomEdgeSizesTheHeaderAndItsCursorIsTheHandlers) {
    header().SetOptions(header().Options() + TVTHeaderOptions{hoHeightResize, hoHeightDblClickResize});
    const int height = header().Height();
    Move(40, height + 1);
    EXPECT_EQ(tree.Cursor(), ui::crVSplit);
    // The height grows by as much as the mouse moves down from the press, here 6 pixels.
    Press(40, height);
    Move(40, height + 6);
    EXPECT_EQ(header().Height(), height + 6);
    Release(40, height + 6);
    // InWindow counts from the top of the rows, so y 0 is the header's bottom edge.
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(40, 0));
    EXPECT_EQ(header().Height(), header().MinHeight()) << "a double click gives the least height";

    // This handler has the last word on the cursor inside the header and is not applied below it,
    // as the move to y 80 shows.
    tree.OnGetHeaderCursor = [](TVTHeader&, ui::TCursor& cursor) { cursor = ui::crHandPoint; };
    Move(40, 4);
    EXPECT_EQ(tree.Cursor(), ui::crHandPoint);
    Move(40, 80);
    EXPECT_EQ(tree.Cursor(), ui::crDefault) << "the tree's own cursor again";
}

// A press the header takes ends what waited in the tree: the edit a second click on the focused node
// started, and scrolling at an edge while a node is dragged there. On a section, on a column's edge and
// on the header's bottom edge alike.
TEST_F(HeaderMouseTest, APressOnTheHeaderEndsAWaitingEditAndEdgeScrolling) {
    header().SetOptions(header().Options() + TVTHeaderOptions{hoHeightResize});
    model().SetMiscOptions(model().Options().MiscOptions + TVTMiscOptions{toEditable});
    model().SetAutoOptions(model().Options().AutoOptions + TVTAutoOptions{toAutoScroll});
    tree.SetEditDelay(500);
    // Thirty rows make the content taller than the window; with three there would be nothing to
    // scroll at the edge.
    Fill(30);
    Activate();
    const struct {
        const char* where;
        int x, y;
    } presses[] = {
        {"a section", 100, 8},
        {"a column's edge", 81, 8},
        {"the header's bottom edge", 40, header().Height()},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.where);
        // The first click focuses the node, and the second, on a node that has the focus, starts
        // the wait for the edit.
        Click(30, 5);
        Click(30, 5);
        ASSERT_TRUE(model().TreeStates().Contains(tsEditPending));
        // Edge scrolling needs a reason to run; being a drop target stands for a node dragged over
        // the tree. Two pixels above the bottom is inside the scrolling band. Both waits are
        // asserted first, as the checks after the press would prove nothing without them.
        model().SetDropTarget(true);
        model().DoAutoScroll(50, tree.ClientHeight() - 2);
        ASSERT_TRUE(model().TreeStates().Contains(tsScrollPending));

        Press(press.x, press.y);
        Release(press.x, press.y);
        for (TLazyTreeState state : {tsEditPending, tsScrollPending, tsScrolling})
            EXPECT_FALSE(model().TreeStates().Contains(state)) << state;
        // Longer than the edit delay of 500 and as long as the wait before scrolling, so a timer
        // that survived the press would show its effect here.
        clock->Advance(1000);
        EXPECT_FALSE(tree.IsEditing());
        EXPECT_EQ(model().OffsetY(), 0) << "not scrolled";
        // Put back so that the next round starts from the same state.
        model().SetDropTarget(false);
    }
}

TEST_F(HeaderMouseTest, AutoFittingAllColumnsIsBracketedByEvents) {
    std::string log;
    tree.OnBeforeAutoFitColumns = [&log](TVTHeader&, TSmartAutoFitType&) { log += "before "; };
    tree.OnAfterAutoFitColumns = [&log](TVTHeader&) { log += "after "; };
    tree.AutoFitColumns();
    // One pair of events for the whole run, although three columns are fitted.
    EXPECT_EQ(log, "before after ");
    EXPECT_LT(column(0).Width(), 80);
}

TEST_F(HeaderMouseTest, AHiddenColumnLeavesTheRangeAndTheHeader) {
    column(1).SetWidth(200);
    // 80 + 200 + 80. Without column 1 the range is 160, and column 2 moves left to 80, yet the
    // click still names it by its index 2.
    ASSERT_EQ(model().RangeX(), 360);
    column(1).SetOptions(column(1).Options() - TVTColumnOptions{coVisible});
    EXPECT_EQ(model().RangeX(), 160);
    EXPECT_EQ(column(2).Left(), 80);
    Press(120); // where column 2 now stands
    Release(120);
    EXPECT_EQ(events, "click 2 ");
}

TEST_F(HeaderMouseTest, TheProgramMayRefuseToSizeAColumnAtItsEdge) {
    std::vector<TColumnIndex> asked;
    tree.OnCanSplitterResizeColumn = [&asked](TVTHeader&, ui::TPoint, TColumnIndex column, bool& allowed) {
        asked.push_back(column);
        // The answer counts for the cursor when the mouse hovers as well as for the press, so a
        // refused edge neither looks nor acts like a splitter.
        allowed = column != 0;
    };
    Move(81);
    EXPECT_NE(tree.Cursor(), ui::crHSplit) << "refused: no sizing cursor";
    Press(81);
    Move(120);
    Release(120);
    EXPECT_EQ(column(0).Width(), 80);
    Move(161);
    EXPECT_EQ(tree.Cursor(), ui::crHSplit);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 1);
}

// A column of width 0 at 80: its edge and the one of column 0 coincide. A refusal leaves the search to
// the next column left of it.
TEST_F(HeaderMouseTest, ARefusedSplitterLeavesTheEdgeToTheColumnBeforeIt) {
    column(1).SetMinWidth(0);
    column(1).SetWidth(0);
    const struct {
        const char* why;
        std::function<void()> refuse;
    } cases[] = {
        {"the handler refuses",
         [this] {
             tree.OnCanSplitterResizeColumn = [](TVTHeader&, ui::TPoint, TColumnIndex column, bool& allowed) {
                 // Keeps a refusal that was already made instead of turning it back into a
                 // permission.
                 allowed = allowed && column != 1;
             };
         }},
        {"the column is not resizable",
         [this] { column(1).SetOptions(column(1).Options() - TVTColumnOptions{coResizable}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The round before leaves column 0 at 100 and may leave its handler in place. Both are
        // reset so that the edge is at 80 again and the second case is decided by the column's
        // option alone.
        column(0).SetWidth(80);
        tree.OnCanSplitterResizeColumn = nullptr;
        c.refuse();
        Move(81);
        EXPECT_EQ(tree.Cursor(), ui::crHSplit);
        Press(81);
        Move(100);
        Release(100);
        EXPECT_EQ(column(0).Width(), 100);
        EXPECT_EQ(column(1).Width(), 0);
    }
    // One sizing of column 0 for each of the two cases, and none of column 1.
    EXPECT_EQ(events, "sized 0 sized 0 ");
}

// Below the header only the edge after the fixed columns sizes, down to the end of the rows (three rows
// of 18 pixels here).
TEST_F(HeaderMouseTest, TheLastFixedColumnsEdgeSizesItFromTheRowsToo) {
    const int rows = header().Height(); // y of the rows' top, counted from the header's top
    column(0).SetOptions(column(0).Options() + TVTColumnOptions{coFixed});
    Move(81, rows + 20);
    EXPECT_EQ(tree.Cursor(), ui::crHSplit);
    Press(81, rows + 20);
    // Just x matters to the width; the ten pixels down are ignored.
    Move(110, rows + 30);
    EXPECT_EQ(column(0).Width(), 110);
    Release(110, rows + 30);
    EXPECT_EQ(events, "sized 0 ");

    // Column 0 now ends at 110 and column 1 at 190. The first point is on the right edge but 10
    // pixels below the last row; the second is beside a row but at the edge of a column that is
    // not fixed.
    const struct {
        const char* where;
        int x, y;
    } nowhere[] = {
        {"below the rows", 111, rows + 3 * test::kRow + 10},
        {"the edge of a scrolling column", 191, rows + 20},
    };
    for (const auto& n : nowhere) {
        Move(n.x, n.y);
        EXPECT_NE(tree.Cursor(), ui::crHSplit) << n.where;
    }
    // With columns 0 and 1 both fixed, the edge that sizes from the rows moves from 110 to 190.
    column(1).SetOptions(column(1).Options() + TVTColumnOptions{coFixed});
    Move(111, rows + 20);
    EXPECT_NE(tree.Cursor(), ui::crHSplit) << "column 0 is no longer the last fixed one";
    Move(191, rows + 20);
    EXPECT_EQ(tree.Cursor(), ui::crHSplit);
    EXPECT_EQ(events, "sized 0 ");
}

// The column being sized is deleted or moves down an index: the sizing goes on with it, or ends.
TEST_F(HeaderMouseTest, DeletingAColumnWhileOneIsSizedKeepsTrackOfIt) {
    Press(161); // column 1's edge
    // A pointer to the column, because its index changes from 1 to 0 with the deletion below.
    TLazyTreeColumn* sized = &column(1);
    header().Columns().Delete(0);
    // The left edge of 80 from the press is kept even though the column now starts at 0, so the
    // mouse at 120 gives a width of 40. The event at the end names the column by its new index.
    Move(120);
    EXPECT_EQ(sized->Width(), 120 - 80) << "from its left edge at the press";
    EXPECT_EQ(column(1).Width(), 80) << "the column after it stays";
    Release(120);
    EXPECT_EQ(events, "sized 0 ");

    events.clear();
    Press(41); // column 0's edge, now at 40
    // This time the column being sized is itself deleted. The one left was column 2 at first, and
    // it must not inherit the sizing when the mouse moves on.
    header().Columns().Delete(0);
    Move(100);
    Release(100);
    EXPECT_EQ(column(0).Width(), 80) << "the sizing went with its column";
    EXPECT_EQ(events, "");
}

TEST_F(HeaderMouseTest, SizingTheHeaderHeightIsBracketedByEventsAndCanBeRefused) {
    header().SetOptions(header().Options() + TVTHeaderOptions{hoHeightResize, hoHeightDblClickResize});
    tree.OnBeforeHeaderHeightTracking = [this](TVTHeader&, ui::TShiftState) { events += "before "; };
    // The handlers read this by reference, so changing it between two moves changes their answer
    // while the tracking goes on.
    bool allow = true;
    tree.OnHeaderHeightTracking = [&](TVTHeader&, ui::TPoint, ui::TShiftState, bool& allowed) {
        events += "tracking ";
        allowed = allow;
    };
    tree.OnAfterHeaderHeightTracking = [this](TVTHeader&) { events += "after "; };
    const int height = header().Height();
    Press(40, height);
    Move(40, height + 6);
    EXPECT_EQ(header().Height(), height + 6);
    allow = false;
    Move(40, height + 16);
    EXPECT_EQ(header().Height(), height + 6) << "refused";
    // The release is at the refused height and does not apply it; it just closes the bracket.
    // There is one tracking event for each move.
    Release(40, height + 16);
    EXPECT_EQ(events, "before tracking tracking after ");

    events.clear();
    tree.OnHeaderHeightDblClickResize = [&](TVTHeader&, ui::TPoint, ui::TShiftState, bool& allowed) {
        events += "double ";
        allowed = allow;
    };
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(40, 0));
    EXPECT_EQ(header().Height(), height + 6) << "refused";
    allow = true;
    QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(40, 0));
    EXPECT_EQ(header().Height(), header().MinHeight());
    // Looks for the two reports side by side: nothing may be logged between them, while what comes
    // before or after is left open.
    EXPECT_NE(events.find("double double "), std::string::npos);
}

TEST_F(HeaderMouseTest, ADoubleClickOnAColumnsEdgeFitsThatColumnWhenAllowed) {
    bool allow = false;
    tree.OnColumnWidthDblClickResize = [&](TVTHeader&, TColumnIndex column, ui::TShiftState, ui::TPoint,
                                           bool& allowed) {
        events += "double " + std::to_string(column) + " ";
        allowed = allow;
    };
    tree.OnBeforeAutoFitColumn = [this](TVTHeader&, TColumnIndex column, TSmartAutoFitType&, bool&) {
        events += "fit " + std::to_string(column) + " ";
    };
    tree.OnAfterAutoFitColumn = [this](TVTHeader&, TColumnIndex column) {
        events += "fitted " + std::to_string(column) + " ";
    };
    // Clears the log first, so each check sees the events of one double click.
    const auto doubleClick = [this](int x) {
        events.clear();
        QTest::mouseDClick(widget(), Qt::LeftButton, {}, InWindow(x, 8 - header().Height()));
    };
    doubleClick(161);
    EXPECT_EQ(column(1).Width(), 80);
    EXPECT_NE(events.find("double 1 "), std::string::npos);
    // This one search also rules out "fitted", which begins with the same letters.
    EXPECT_EQ(events.find("fit"), std::string::npos) << "refused: nothing fitted";
    allow = true;
    // The refusal left column 1 at 80 pixels, so its edge is still at 160 and the same point hits
    // it again.
    doubleClick(161);
    EXPECT_NE(events.find("double 1 fit 1 fitted 1 "), std::string::npos);
    EXPECT_LT(column(1).Width(), 80) << "as wide as its widest text";
}

TEST_F(HeaderMouseTest, AutoFittingMeasuresAsTheEventsSay) {
    // Which columns were measured, and whether only the nodes in view.
    std::string measured;
    // Called when a column is about to be measured, so the log has one entry for each measured
    // column, with an "s" when just the nodes in view count.
    tree.OnBeforeGetMaxColumnWidth = [&measured](TVTHeader&, TColumnIndex column, bool& smart) {
        measured += std::to_string(column) + (smart ? "s " : " ");
    };
    // Column 1 alone has the option, which tells the cases apart: its own setting makes it "1s" in
    // the first, while the other two types override it for every column.
    column(1).SetOptions(column(1).Options() + TVTColumnOptions{coSmartResize});
    const struct {
        TSmartAutoFitType type;
        bool skipColumn2;
        const char* expected;
    } cases[] = {
        {smaUseColumnOption, false, "0 1s 2 "},
        {smaAllColumns, false, "0s 1s 2s "},
        {smaNoColumn, true, "0 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        measured.clear();
        // The type chosen here replaces the one passed to AutoFitColumns below, which is the same
        // in every round.
        tree.OnBeforeAutoFitColumns = [&c](TVTHeader&, TSmartAutoFitType& type) { type = c.type; };
        // A column refused here is not measured either: the last case logs "0 1 " without column
        // 2.
        tree.OnBeforeAutoFitColumn = [&c](TVTHeader&, TColumnIndex column, TSmartAutoFitType&,
                                          bool& allowed) { allowed = !(c.skipColumn2 && column == 2); };
        tree.AutoFitColumns(false, smaUseColumnOption);
        EXPECT_EQ(measured, c.expected);
    }
    // Both handlers refer to the loop's case, which is gone now, and the first would also replace
    // the type passed in the next call.
    tree.OnBeforeAutoFitColumns = nullptr;
    tree.OnBeforeAutoFitColumn = nullptr;
    measured.clear();
    // The order becomes 1, 0, 2. The range 1 to 1 in the call below counts positions, so it picks
    // column 0 and not column 1.
    column(1).SetPosition(0);
    tree.AutoFitColumns(false, smaNoColumn, 1, 1);
    EXPECT_EQ(measured, "0 ") << "the column at position 1 only";
}

} // namespace
} // namespace lazytree
