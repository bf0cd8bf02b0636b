// Another mouse button while the left one drags a splitter, sizes a grid's column or sizes a form by
// its own frame, through the window as the window system sends it.
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/Grids.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"
#include "support/WindowMouse.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace ui {
namespace {

// Holds the popup menu that is attached to each window under test, so that a right click which got
// past the drag would have something to open.
class TrackingButtonsTest : public uitest::UiTest {
protected:
    TrackingButtonsTest() {
        // An entry gives the menu something to show; with an empty one, the checks that no menu
        // opened would prove little.
        auto* item = new TMenuItem(nullptr);
        item->SetCaption("Item");
        menu.Items()->Add(item);
    }
    TPopupMenu menu{nullptr};
};

// None of these has an Escape of its own: the drag ends where it stands. The mouse is let go, no menu
// opens, and the left button's further moves and release change nothing.
TEST_F(TrackingButtonsTest, AnotherButtonEndsTheDragWhereItStandsAndOpensNoMenu) {
    // What the common steps below need to know about one kind of drag: where to send the mouse,
    // where to press and pull, and how to read the size being dragged.
    struct Setup {
        std::unique_ptr<TControl> owner; // frees the rest
        // The native window that receives the events; the press on a child control is also sent
        // here and has to find its way to it.
        QWidget* window;
        TPoint press, pull; // on the screen
        // The dragged size as text, so that a width of any control can be compared before, during
        // and after the drag.
        std::function<std::string()> state;
        // Null for the cases that count no such event.
        int* ended; // the drag's end events
    };
    int ended = 0;
    // Each case is a function and not a finished window, since it runs once for every other button
    // and needs a fresh, undragged window each time.
    const struct {
        const char* name;
        std::function<Setup()> make;
    } cases[] = {
        {"splitter",
         [&] {
             auto form = std::make_unique<TForm>(nullptr);
             form->SetBounds(100, 100, 400, 200);
             auto* left = new TPanel(form.get());
             left->SetParent(form.get());
             left->SetAlign(alLeft);
             left->SetWidth(100);
             auto* splitter = new TSplitter(form.get());
             splitter->SetParent(form.get());
             // Equals the panel's width, which puts the splitter against the panel's right edge,
             // where dragging it resizes that panel.
             splitter->SetLeft(100);
             auto* rest = new TPanel(form.get());
             rest->SetParent(form.get());
             rest->SetAlign(alClient);
             rest->SetPopupMenu(&menu);
             // The form carries the menu as well as the panel, so a leaked click could open it
             // over either.
             form->SetPopupMenu(&menu);
             splitter->OnMoved = [&](TObject*) { ++ended; };
             form->Show();
             const TPoint press = splitter->ClientToScreen({1, 10});
             // Fetched before the form is moved into the Setup, because the unique_ptr is empty
             // after that.
             QWidget* window = form->Widget();
             return Setup{std::move(form),
                          window,
                          press,
                          {press.X + 40, press.Y},
                          [left] { return std::to_string(left->Width()); },
                          &ended};
         }},
        {"grid column",
         [&] {
             auto grid = std::make_unique<TDrawGrid>(nullptr);
             grid->SetColCount(6);
             grid->SetRowCount(20);
             grid->SetDefaultColWidth(40);
             grid->SetDefaultRowHeight(20);
             grid->SetBounds(100, 100, 250, 100);
             TGridOptions options = grid->Options();
             // Column borders can be dragged only with this option on.
             options.Include(goColSizing);
             grid->SetOptions(options);
             grid->SetPopupMenu(&menu);
             grid->Show();
             // The state function outlives the local unique_ptr, so it keeps a plain pointer,
             // valid as long as the Setup's owner.
             TDrawGrid* g = grid.get();
             // The right border of column 1, five pixels down in the top row, is where the drag of
             // that column starts.
             const TPoint press = grid->ClientToScreen({grid->CellRect(1, 0).Right, 5});
             QWidget* window = grid->Widget();
             return Setup{std::move(grid),
                          window,
                          press,
                          {press.X + 30, press.Y},
                          [g] { return std::to_string(g->ColWidths(1)); },
                          nullptr};
         }},
        {"form by its own frame",
         [&] {
             auto form = std::make_unique<TForm>(nullptr);
             form->SetFormBorderStyle(bsSizeToolWin);
             form->SetDrawsOwnFrame(true);
             form->SetBounds(100, 100, 300, 200);
             form->SetPopupMenu(&menu);
             form->Show();
             // Lets pending window events run before the press is aimed at fixed screen
             // coordinates.
             uitest::ProcessEvents();
             TForm* f = form.get();
             QWidget* window = form->Widget();
             // The form covers 100 to 399 across, so 399 is its last column; 200 is halfway down,
             // away from the corners.
             const TPoint press{100 + 299, 100 + 100}; // the right edge
             return Setup{std::move(form),
                          window,
                          press,
                          {press.X + 30, press.Y},
                          [f] { return std::to_string(f->Width()); },
                          nullptr};
         }},
    };
    for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (other == Qt::RightButton ? ", right" : ", middle"));
            // The counter is shared by all runs and would otherwise carry over the splitter's
            // earlier end.
            ended = 0;
            // Destroyed at the end of each turn, which takes the window away before the next case
            // puts its own in the same area.
            Setup s = c.make();
            const auto send = [&](QEvent::Type type, Qt::MouseButton button, TPoint screen) {
                uitest::SendMouseToWindow(s.window, type, button, QPoint(screen.X, screen.Y));
            };
            const std::string before = s.state();
            send(QEvent::MouseButtonPress, Qt::LeftButton, s.press);
            // A move names no button as its cause, in Qt's terms.
            send(QEvent::MouseMove, Qt::NoButton, s.pull);
            const std::string pulled = s.state();
            // Without a drag under way the later checks would hold for nothing, so the test stops
            // here.
            ASSERT_NE(pulled, before) << "the drag did not start";
            ASSERT_NE(GetCaptureControl(), nullptr);

            send(QEvent::MouseButtonPress, other, s.pull);
            EXPECT_EQ(GetCaptureControl(), nullptr) << "the drag went on";
            if (s.ended) {
                // The end is reported at the press of the other button, before anything is
                // released.
                EXPECT_EQ(*s.ended, 1);
            }
            send(QEvent::MouseButtonRelease, other, s.pull);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            // An open menu would take the events that follow, so a failed check does not spoil the
            // rest of the run.
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            // Another 30 pixels on, far enough to change the size if the drag were still alive.
            const TPoint further{s.pull.X + 30, s.pull.Y};
            send(QEvent::MouseMove, Qt::NoButton, further);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, further);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            EXPECT_EQ(s.state(), pulled) << "the drag went on";
            if (s.ended) {
                // The late release of the left button must not report the end a second time.
                EXPECT_EQ(*s.ended, 1);
            }
        }
    }
}

} // namespace
} // namespace ui
