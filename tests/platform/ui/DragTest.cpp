/*
 * Drives drag and drop with synthetic mouse events on one form and checks it through a shared log.
 * The panels' handlers and the application's exception handler append strings to `events`, so a
 * test presses on the source, moves, ends the drag in some way and compares what was logged,
 * usually in exact order. Several tests swap handlers to end, restart or break the drag from
 * inside. Many finish with a helper that runs one more complete drag, which works only if the
 * previous one has left no state behind.
 */
#include "platform/ui/controls/Menus.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "platform/ui/windows/Forms.h"

#include "platform/ui/canvas/QtBridge.h"
#include "support/UiTest.h"
#include "support/WindowMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {
namespace {

using ::testing::ElementsAre;

// A form with three 100-pixel panels in a row: the source at x 0, a target that accepts the source
// at 150, and one that refuses at 300. Form point (170, 20) is therefore (20, 20) in the target,
// and the 50-pixel gaps belong to no panel.
class DragTest : public uitest::UiTest {
protected:
    DragTest() {
        form.SetBounds(100, 100, 400, 200);
        for (auto [panel, left] :
             {std::pair{&source, 0}, std::pair{&target, 150}, std::pair{&refusing, 300}}) {
            panel->SetParent(&form);
            panel->SetBounds(left, 0, 100, 100);
        }
        // The drag begins as pending with a threshold of 5 pixels: a move from (10, 10) to (13,
        // 12) leaves it pending, one to (20, 10) starts it.
        source.OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
            source.BeginDrag(false, 5);
        };
        source.OnClick = [this](TObject*) { events.push_back("click"); };
        target.OnDragOver = [this](TObject*, TObject* from, int, int, TDragState state, bool& accept) {
            // Indexed by the numeric value of the state, so the order of the names has to match
            // the order of the enumerators.
            static const char* const kStates[] = {"enter", "leave", "move"};
            events.push_back(std::string("over ") + kStates[state]);
            accept = from == &source;
        };
        target.OnDragDrop = [this](TObject*, TObject* from, int x, int y) {
            events.push_back("drop at " + std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(from, &source);
        };
        refusing.OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = false; };
        source.OnStartDrag = [this](TObject*, TDragObject*&) { events.push_back("start"); };
        source.OnEndDrag = [this](TObject*, TObject* to, int, int) {
            // A null `to` means that the drag ended without a drop being taken, which is how the
            // tests tell a cancelled drag from a completed one.
            events.push_back(to == &target ? "end on target" : to ? "end elsewhere" : "end cancelled");
        };
        app.OnException = [this](TObject*, const std::exception& error) {
            events.push_back(std::string("error ") + error.what());
        };
        form.Show();
    }
    // However a drag ends, the program's cursor is its own again.
    ~DragTest() override { EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); }

    // A mouse event of the source's window at a point of the form's client area.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
        // Points are given in the form's client area so that one pair of coordinates can address
        // whichever panel lies there.
        const TPoint screen = form.ClientToScreen({x, y});
        // The real cursor moves along with the event, so code that asks for the cursor position
        // and code that reads the event see the same point.
        QCursor::setPos(screen.X, screen.Y);
        QWidget* window = source.Widget();
        // The event goes to the source's widget even when the point is over another panel, as it
        // does for a widget that has held the mouse since the press. The local position may thus
        // lie outside the widget.
        const QPoint local = window->mapFromGlobal(QPoint(screen.X, screen.Y));
        // The changed button is the left one, while `buttons` is what remains held afterwards. A
        // release therefore has to pass Qt::NoButton.
        QMouseEvent event(type, local, QPoint(screen.X, screen.Y), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }

    // Past the threshold and over the target.
    void HoldOverTarget() {
        // The single move of 160 pixels both passes the threshold and enters the target, so the
        // log gains the start, an enter and a move.
        Mouse(QEvent::MouseButtonPress, 10, 10);
        Mouse(QEvent::MouseMove, 170, 20);
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(DragActive());
    }

    std::vector<std::string> LastEvents(size_t n) const {
        // The count is capped at the size of the log, so asking for more than there is yields the
        // whole log instead of stepping before its beginning.
        return {events.end() - static_cast<std::ptrdiff_t>(std::min(n, events.size())), events.end()};
    }

    // Nothing of an ended drag is left: no drag, no cursor of one, a control that goes afterwards
    // (which the manager hears of) is no concern of it, and the next drag runs from press to drop.
    void ExpectNothingLeftOfTheDrag() {
        EXPECT_EQ(DragSource(), nullptr);
        EXPECT_FALSE(DragActive());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The temporary panel is parented and destroyed within this one statement, after the drag
        // is over.
        std::make_unique<TPanel>(&form)->SetParent(&form);
        // The log is emptied here, so a test has to check its own events before calling this
        // helper. It also needs handlers in place that start a drag on a left press and log the
        // drop.
        events.clear();
        HoldOverTarget();
        Mouse(QEvent::MouseButtonRelease, 175, 30, Qt::NoButton);
        // The drop is reported in the target's own coordinates: 175 - 150 gives 25, and y stays 30
        // because the panel sits at the top.
        EXPECT_THAT(LastEvents(2), ElementsAre("drop at 25,30", "end on target"));
        EXPECT_EQ(DragSource(), nullptr);
    }

    // Members are destroyed in reverse order, so the panels go before the form whose address they
    // were given, and the application goes last.
    TApplication app;
    TForm form{nullptr};
    TPanel source{&form}, target{&form}, refusing{&form};
    std::vector<std::string> events;
};

TEST_F(DragTest, PastTheThresholdTheDragStartsAndADropReachesTheTargetWithTheSource) {
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 13, 12);
    EXPECT_TRUE(source.Dragging());
    EXPECT_FALSE(DragActive()) << "still inside the threshold";
    Mouse(QEvent::MouseMove, 20, 10);
    EXPECT_TRUE(DragActive());
    EXPECT_EQ(DragCursorShown(), crNoDrop) << "over the source, which takes no drop";
    Mouse(QEvent::MouseMove, 170, 20);
    EXPECT_EQ(DragCursorShown(), crDrag);
    // Leaving the target logs "over leave"; the refusing panel's handler answers without logging,
    // so it does not show up in the list below.
    Mouse(QEvent::MouseMove, 320, 20);
    EXPECT_EQ(DragCursorShown(), crNoDrop) << "the refusing target";
    Mouse(QEvent::MouseMove, 175, 30);
    Mouse(QEvent::MouseButtonRelease, 175, 30, Qt::NoButton);
    EXPECT_FALSE(source.Dragging());
    EXPECT_EQ(DragCursorShown(), crDefault);
    // Each entry into the target logs an enter followed at once by a move, hence two such pairs
    // around one leave. The drop follows the last move directly, with no leave in between.
    EXPECT_THAT(events, ElementsAre("start", "over enter", "over move", "over leave", "over enter",
                                    "over move", "drop at 25,30", "end on target"));
}

TEST_F(DragTest, ReleasedInsideTheThresholdItIsAClick) {
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 12, 10);
    Mouse(QEvent::MouseButtonRelease, 12, 10, Qt::NoButton);
    EXPECT_FALSE(source.Dragging());
    // The pointer moved 2 pixels of the 5, so the pending drag went away without a start or an end
    // event, and the press and release still count as a click.
    EXPECT_THAT(events, ElementsAre("click"));
}

TEST_F(DragTest, EscapeCancelsWithoutADrop) {
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 170, 20);
    QTest::keyClick(form.Widget(), Qt::Key_Escape);
    EXPECT_FALSE(source.Dragging());
    // The log is compared after this release, which shows that letting go of the button after
    // Escape adds neither a drop nor a click.
    Mouse(QEvent::MouseButtonRelease, 170, 20, Qt::NoButton);
    EXPECT_THAT(events, ElementsAre("start", "over enter", "over move", "over leave", "end cancelled"));
}

TEST_F(DragTest, AnAutomaticDragAndADropOnARefusingTargetEndsWithoutATarget) {
    // With the handler gone, nothing calls BeginDrag, so the drag below can come from the
    // automatic mode alone.
    source.OnMouseDown = nullptr;
    source.SetDragMode(dmAutomatic);
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 320, 20);
    Mouse(QEvent::MouseButtonRelease, 320, 20, Qt::NoButton);
    // A release over a control that refuses is no drop: the source hears of the end with a null
    // target, just as after Escape.
    EXPECT_THAT(events, ElementsAre("start", "end cancelled"));
}

TEST_F(DragTest, ADragObjectOfTheSourceIsWhatTargetsSee) {
    TDragObject own;
    // Handing back an object here makes it the `from` that targets receive in place of the source
    // control. The same object can then be asked for the current target.
    source.OnStartDrag = [&](TObject*, TDragObject*& object) { object = &own; };
    TObject* seen = nullptr;
    target.OnDragOver = [&](TObject*, TObject* from, int, int, TDragState, bool& accept) {
        seen = from;
        accept = true;
    };
    // An immediate drag needs neither a press nor a threshold.
    source.BeginDrag(true);
    Mouse(QEvent::MouseMove, 170, 20);
    EXPECT_EQ(seen, &own);
    EXPECT_EQ(own.DragTarget(), &target);
    // The drag has to end before the test returns, because `own` is a local whose address was
    // given to it.
    source.EndDrag(false);
    EXPECT_FALSE(source.Dragging());
}

// The ways a drag ends besides the release: each ends it as Escape does, with the target told that
// the drag left it and the source that it ended without a target.
TEST_F(DragTest, EveryOtherEndCancelsTheDragAndLeavesNothingBehind) {
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(nullptr);
    item->SetCaption("Item");
    menu.Items()->Add(item);
    TForm dialog(nullptr);
    // Logs whether a drag was still running when the dialog's callback was reached, so the check
    // below can insist that the drag is over before the dialog gets its answer.
    TDialogAnswers answers(nullptr, [this](TCustomForm&) {
        events.push_back(DragSource() ? "dialog while dragging" : "dialog");
    });
    const std::vector<std::pair<std::string, std::function<void()>>> ends = {
        {"Escape", [&] { QTest::keyClick(form.Widget(), Qt::Key_Escape); }},
        {"another control takes the mouse",
         [&] {
             // The capture is taken and given back in one step, so none is held when the next case
             // presses the mouse.
             target.SetMouseCapture(true);
             target.SetMouseCapture(false);
         }},
        {"a menu opens",
         [&] {
             menu.Popup(10, 10);
             uitest::ProcessEvents();
         }},
        {"a modal dialog opens", [&] { dialog.ShowModal(); }},
        {"the source ends it", [&] { source.EndDrag(false); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        events.clear();
        HoldOverTarget();
        end();
        EXPECT_FALSE(source.Dragging());
        // A superset is enough here because the log also holds the start and the moves, and in the
        // dialog case an entry of its own.
        EXPECT_THAT(events, ::testing::IsSupersetOf({"over leave", "end cancelled"}));
        EXPECT_THAT(events, ::testing::Not(::testing::Contains("dialog while dragging")));
        // The release that follows is a plain one.
        Mouse(QEvent::MouseButtonRelease, 170, 20, Qt::NoButton);
        EXPECT_THAT(events, ::testing::Not(::testing::Contains(::testing::StartsWith("drop"))));
        // Applies to the case that opened the menu. A popup left open would take the input meant
        // for the drag that follows.
        if (menu.Showing()) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        ExpectNothingLeftOfTheDrag();
    }
}

// Another button pressed while the left one drags, or before the drag has started, ends it as Escape
// does. The press is the drag's: the source hears no press and opens no menu, and the releases that
// follow drop nothing and click nothing. The events go through the window as the window system's do,
// so that a right press asks for the menu as it does on the desktop.
TEST_F(DragTest, AnotherButtonEndsTheDragAndItsPressOpensNoMenu) {
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(nullptr);
    item->SetCaption("Item");
    menu.Items()->Add(item);
    source.SetPopupMenu(&menu);
    // Any button but the left one is logged and starts nothing, so a log without "press" proves
    // that the source did not hear it.
    source.OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        if (button == mbLeft)
            source.BeginDrag(false, 5);
        else
            events.push_back("press");
    };
    const auto send = [this](QEvent::Type type, Qt::MouseButton button, int x, int y) {
        const TPoint screen = form.ClientToScreen({x, y});
        // Unlike Mouse, this sends through the form's window and can name any button, which the
        // menu and the second button depend on.
        uitest::SendMouseToWindow(form.Widget(), type, button, QPoint(screen.X, screen.Y));
    };
    const struct {
        const char* name;
        Qt::MouseButton button;
        bool started; // past the threshold
    } cases[] = {
        {"right", Qt::RightButton, true},
        {"middle", Qt::MiddleButton, true},
        {"right, before the drag started", Qt::RightButton, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the pointer at (175, 30), over the target, so it is first brought
        // back over the source with no new button.
        send(QEvent::MouseMove, Qt::NoButton, 10, 10);
        send(QEvent::MouseButtonPress, Qt::LeftButton, 10, 10);
        // 170 lies over the target, past the threshold. 12 is 2 pixels from the press, so the drag
        // is still pending when the other button goes down.
        const int x = c.started ? 170 : 12;
        send(QEvent::MouseMove, Qt::NoButton, x, 10);
        ASSERT_EQ(DragActive(), c.started);
        events.clear();
        send(QEvent::MouseButtonPress, c.button, x, 10);
        EXPECT_EQ(DragSource(), nullptr);
        EXPECT_FALSE(menu.Showing());
        const std::vector<std::string> ended = {"over leave", "end cancelled"};
        // A started drag tells the target and the source that it is over; a pending one disappears
        // without any event, since no start was reported either.
        EXPECT_EQ(events, c.started ? ended : std::vector<std::string>());
        events.clear();
        send(QEvent::MouseButtonRelease, c.button, 172, 20);
        // This move between the two releases crosses the target, so a drag that had survived the
        // press would show up in the log.
        send(QEvent::MouseMove, Qt::NoButton, 175, 30);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, 175, 30);
        EXPECT_THAT(events, ElementsAre());
        EXPECT_FALSE(menu.Showing());
        EXPECT_EQ(DragSource(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Without a drag the same press is the source's, and opens its menu.
    events.clear();
    send(QEvent::MouseButtonPress, Qt::RightButton, 10, 10);
    EXPECT_THAT(events, ElementsAre("press"));
    EXPECT_TRUE(menu.Showing());
    if (menu.Showing()) QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    send(QEvent::MouseButtonRelease, Qt::RightButton, 10, 10);
    // The menu is a local while the panel belongs to the fixture and outlives it, so the link is
    // cut before the test returns.
    source.SetPopupMenu(nullptr);
    ExpectNothingLeftOfTheDrag();
}

TEST_F(DragTest, APendingDragThatLosesTheMouseNeverStarts) {
    Mouse(QEvent::MouseButtonPress, 10, 10);
    ASSERT_TRUE(source.Dragging());
    // Another control taking the mouse drops the pending drag. The later move of 160 pixels would
    // otherwise have started it.
    target.SetMouseCapture(true);
    target.SetMouseCapture(false);
    EXPECT_FALSE(source.Dragging());
    Mouse(QEvent::MouseMove, 170, 20);
    EXPECT_FALSE(DragActive());
    EXPECT_THAT(events, ElementsAre());
    Mouse(QEvent::MouseButtonRelease, 170, 20, Qt::NoButton);
    ExpectNothingLeftOfTheDrag();
}

// Whichever part of a drag the source's or the target's code fails in, the error reaches the
// application and the drag is over, as after Escape: nothing of it stays behind to be used later.
TEST_F(DragTest, CodeThatThrowsInADragEndsIt) {
    // Installs handlers that log their step and then throw if it is the one named. An empty name
    // matches no step, which turns the same handlers back into harmless ones. `where` is captured
    // by value because the handlers outlive this call and its argument may be a temporary.
    const auto failIn = [this](const std::string& where) {
        target.OnDragOver = [this, where](TObject*, TObject*, int, int, TDragState state, bool& accept) {
            static const char* const kStates[] = {"enter", "leave", "move"};
            events.push_back(std::string("over ") + kStates[state]);
            if (where == kStates[state]) throw std::runtime_error("the target failed");
            accept = true;
        };
        target.OnDragDrop = [this, where](TObject*, TObject*, int x, int y) {
            events.push_back("drop at " + std::to_string(x) + "," + std::to_string(y));
            if (where == "drop") throw std::runtime_error("the target failed");
        };
        source.OnStartDrag = [this, where](TObject*, TDragObject*&) {
            events.push_back("start");
            if (where == "start") throw std::runtime_error("the source failed");
        };
    };
    // The error is last in each list: the leave and end events run first, and the application
    // hears of the failure afterwards. A failing start gives no end event, because the drag had
    // not got under way. A failing drop gives no leave, and the source is told of an end without a
    // target.
    const struct {
        const char* where;
        std::function<void()> last; // the step after the press and the move onto the target
        std::vector<std::string> seen;
    } cases[] = {
        {"start", [] {}, {"start", "error the source failed"}},
        {"enter", [] {}, {"start", "over enter", "over leave", "end cancelled", "error the target failed"}},
        {"move",
         [] {},
         {"start", "over enter", "over move", "over leave", "end cancelled", "error the target failed"}},
        {"leave",
         [this] { QTest::keyClick(form.Widget(), Qt::Key_Escape); },
         {"start", "over enter", "over move", "over leave", "end cancelled", "error the target failed"}},
        {"drop",
         [this] { Mouse(QEvent::MouseButtonRelease, 175, 30, Qt::NoButton); },
         {"start", "over enter", "over move", "drop at 25,30", "end cancelled", "error the target failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        events.clear();
        failIn(c.where);
        Mouse(QEvent::MouseButtonPress, 10, 10);
        Mouse(QEvent::MouseMove, 170, 20);
        c.last();
        // Compared before the release below, so that the list holds just what the failing step
        // caused.
        EXPECT_EQ(events, c.seen);
        Mouse(QEvent::MouseButtonRelease, 175, 30, Qt::NoButton);
        // The handlers have to stop throwing first, as the helper runs a whole drag through them.
        failIn("");
        ExpectNothingLeftOfTheDrag();
    }
}

// A source or a target may end the drag, or start another, from the code the drag runs; a drag
// started while one runs starts nothing.
TEST_F(DragTest, ADragEndedOrStartedFromItsOwnHandlersIsTheOneThatRuns) {
    // Copies of the fixture's handlers, which the wrappers below call to keep the log going and
    // which are put back afterwards. The wrappers capture locals of this test by reference, while
    // the target lives longer.
    const TDragOverEvent over = target.OnDragOver;
    const TDragDropEvent drop = target.OnDragDrop;
    target.OnDragOver = [&](TObject* sender, TObject* from, int x, int y, TDragState state, bool& accept) {
        over(sender, from, x, y, state, accept);
        // Ending the drag here calls this handler again with the leave state, which the condition
        // lets pass. No "over move" follows the enter, since the drag is already over when the
        // handler returns.
        if (state == dsDragEnter && from == &source) source.EndDrag(false);
    };
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 170, 20);
    EXPECT_FALSE(source.Dragging());
    EXPECT_THAT(events, ElementsAre("start", "over enter", "over leave", "end cancelled"));
    Mouse(QEvent::MouseButtonRelease, 170, 20, Qt::NoButton);

    target.OnDragOver = over;
    target.OnDragDrop = [&](TObject* sender, TObject* from, int x, int y) {
        drop(sender, from, x, y);
        // Starts a second drag while the first is still finishing its drop. The rest of the first
        // one's ending must not clear the new source.
        refusing.BeginDrag(true);
    };
    HoldOverTarget();
    Mouse(QEvent::MouseButtonRelease, 175, 30, Qt::NoButton);
    EXPECT_EQ(DragSource(), &refusing) << "the drag the drop started runs on";
    EXPECT_TRUE(DragActive());
    source.BeginDrag(true);
    EXPECT_EQ(DragSource(), &refusing) << "a drag started while one runs starts nothing";
    refusing.EndDrag(false);
    // Putting the handler back matters for the helper, whose own drop would otherwise start
    // another drag and leave a source behind.
    target.OnDragDrop = drop;
    ExpectNothingLeftOfTheDrag();
}

// A control that goes during a drag: the source ends it; a target, also the one taking the drop,
// drops out of it.
TEST_F(DragTest, AControlThatGoesDuringADragLeavesNoTraceInIt) {
    auto other = std::make_unique<TPanel>(&form);
    other->SetParent(&form);
    // Placed below the row of panels, so form point (20, 130) falls inside it, at (20, 10).
    other->SetBounds(0, 120, 100, 50);
    other->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    // release() empties the pointer before the panel is deleted, so the panel is not deleted twice
    // and the test can check for null.
    other->OnDragDrop = [&other](TObject*, TObject*, int, int) { delete other.release(); };
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 20, 130);
    Mouse(QEvent::MouseButtonRelease, 20, 130, Qt::NoButton);
    EXPECT_EQ(other, nullptr);
    // The source receives a null target instead of the address of the deleted panel, so the end
    // counts as cancelled although the drop was delivered.
    EXPECT_THAT(events, ElementsAre("start", "end cancelled")) << "the target went with the drop";

    auto gone = std::make_unique<TPanel>(&form);
    gone->SetParent(&form);
    gone->SetBounds(0, 120, 100, 50);
    gone->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    Mouse(QEvent::MouseButtonPress, 10, 10);
    Mouse(QEvent::MouseMove, 20, 130);
    // The target goes while the drag hovers over it. The drag itself runs on, and the next move
    // finds no control to accept it.
    gone.reset();
    Mouse(QEvent::MouseMove, 22, 130);
    EXPECT_EQ(DragCursorShown(), crNoDrop) << "nothing is under the mouse any more";
    Mouse(QEvent::MouseButtonRelease, 22, 130, Qt::NoButton);
    ExpectNothingLeftOfTheDrag();

    auto going = std::make_unique<TPanel>(&form);
    going->SetParent(&form);
    going->BeginDrag(true);
    ASSERT_EQ(DragSource(), going.get());
    // Here the source itself goes, and a drag without its source cannot continue.
    going.reset();
    EXPECT_EQ(DragSource(), nullptr);
    ExpectNothingLeftOfTheDrag();
}

} // namespace
} // namespace ui
