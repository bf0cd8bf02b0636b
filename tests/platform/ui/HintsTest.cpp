#include "platform/ui/windows/Application.h"

#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Clock.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace ui {
namespace {

class HintsTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 200, 100);
        control.SetParent(&form);
        control.SetBounds(10, 10, 80, 40);
        control.SetHint("Short|Long");
        control.SetShowHint(true);
        form.Show();
    }

    void MoveTo(TWinControl& target, QPoint pos) {
        QMouseEvent event(QEvent::MouseMove, pos, target.Widget()->mapToGlobal(pos), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target.Widget(), &event);
    }

    std::string ShownHint() const {
        return app.HintWindow() ? app.HintWindow()->Text() : std::string("(none)");
    }

    TManualClockScope clock;
    TApplication app;
    TForm form{nullptr};
    TCustomControl control{nullptr};
};

TEST_F(HintsTest, AHintShowsAfterThePauseBelowTheMouseAndHidesByItself) {
    int hintChanges = 0;
    app.OnHint = [&](TObject*) { ++hintChanges; };
    MoveTo(control, QPoint(5, 6));
    EXPECT_EQ(app.Hint(), "Long");
    EXPECT_EQ(hintChanges, 1);
    clock->Advance(app.HintPause() - 1);
    EXPECT_EQ(ShownHint(), "(none)");
    clock->Advance(1);
    ASSERT_EQ(ShownHint(), "Short");
    THintWindow* window = app.HintWindow();
    const TPoint mouse = control.ClientToScreen({5, 6});
    EXPECT_EQ(window->Left(), mouse.X);
    EXPECT_EQ(window->Top(), mouse.Y + 20);
    EXPECT_TRUE(window->Widget()->isVisible());

    // Its look: the hint colour inside a black frame.
    const QImage image = window->Widget()->grab().toImage();
    EXPECT_EQ(FromQColor(image.pixelColor(0, 0)), clBlack);
    EXPECT_EQ(FromQColor(image.pixelColor(1, image.height() - 2)), ColorToRGB(clInfoBk));

    // Moving inside the control keeps the hint; the hide pause ends it.
    MoveTo(control, QPoint(30, 20));
    EXPECT_EQ(ShownHint(), "Short");
    clock->Advance(app.HintHidePause());
    EXPECT_EQ(ShownHint(), "(none)");
}

// A hint may stand under the mouse (a tooltip over the text it repeats, a hint moved up onto the
// screen): its window takes no input, so the mouse goes on to the control below, which keeps its moves
// and the hint; nor does it take the keyboard.
TEST_F(HintsTest, TheHintWindowLetsTheMouseThrough) {
    MoveTo(control, QPoint(5, 6));
    clock->Advance(app.HintPause());
    ASSERT_NE(app.HintWindow(), nullptr);
    QWidget* window = app.HintWindow()->Widget();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->windowType(), Qt::ToolTip);
    // Nor does a drop or a hint look for the control at a point find the hint there.
    const TPoint inBoth{app.HintWindow()->Left() + 2, app.HintWindow()->Top() + 2};
    ASSERT_TRUE(PtInRect(control.BoundsRect(), form.ScreenToClient(inBoth)));
    EXPECT_EQ(FindDragTarget(inBoth, true), &control);
}

// The hint is asked of the control the window system brought the mouse to. Another top-level window
// whose frame holds the same point (a tool window restored below the main one, the help window) is
// not asked in its stead, though the toolkit may name it for the point.
TEST_F(HintsTest, TheControlTheMouseIsInAnswersNotAnotherWindowAtThePoint) {
    TForm other{nullptr};
    other.SetBounds(0, 0, 200, 100);
    other.SetShowHint(true);
    other.Show();
    for (const QPoint at : {QPoint(5, 6), QPoint(30, 20)}) {
        app.CancelHint();
        MoveTo(control, at);
        clock->Advance(app.HintPause());
        EXPECT_EQ(ShownHint(), "Short");
    }
}

TEST_F(HintsTest, APressCancelsTheHintAndTheNextOneWaitsTheFullPause) {
    MoveTo(control, QPoint(5, 5));
    clock->Advance(app.HintPause());
    ASSERT_EQ(ShownHint(), "Short");
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), control.Widget()->mapToGlobal(QPoint(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control.Widget(), &press);
    EXPECT_EQ(ShownHint(), "(none)");
    MoveTo(control, QPoint(6, 6));
    clock->Advance(app.HintPause() - 1);
    EXPECT_EQ(ShownHint(), "(none)");
}

// The mouse leaving for no control of ours (another program's window, the desktop, the frame, the
// menu bar) ends the hint it rested for: back in the control, with a move or with nothing but the
// window system's entry, a rest brings the hint again.
TEST_F(HintsTest, LeavingTheControlEndsItsHintSoThatItComesBack) {
    static constexpr QPoint at(5, 6);
    const auto leave = [this](QWidget* into) {
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(control.Widget(), &left);
        if (into) {
            QEnterEvent entered(at, at, into->mapToGlobal(at));
            QApplication::sendEvent(into, &entered);
        }
    };
    enum TWhen { wShowing, wGone, wWaiting };
    for (const bool moveBack : {true, false})
        for (const auto& [what, when] : {std::pair{"left while the hint shows", wShowing},
                                         std::pair{"left after the hint went by itself", wGone},
                                         std::pair{"left while the hint waits", wWaiting}}) {
            SCOPED_TRACE(std::string(what) + (moveBack ? ", moved back" : ", entered back"));
            app.CancelHint();
            MoveTo(control, at);
            if (when != wWaiting) clock->Advance(app.HintPause());
            if (when == wGone) clock->Advance(app.HintHidePause());
            leave(nullptr);
            if (when == wWaiting) clock->Advance(app.HintPause());
            EXPECT_EQ(ShownHint(), "(none)");

            // Back at the very place it rested before.
            if (moveBack)
                MoveTo(control, at);
            else
                leave(control.Widget());
            clock->Advance(app.HintPause());
            EXPECT_EQ(ShownHint(), "Short");
        }
}

TEST_F(HintsTest, TheControlAndOnShowHintShapeTheHint) {
    auto previous = control.WindowProc;
    int answer = 0;
    int pause = -1; // the control's own pause, when set
    std::vector<TPoint> asked;
    control.WindowProc = [&](TMessage& m) {
        if (m.Msg == CM_HINTSHOW) {
            auto* info = reinterpret_cast<THintInfo*>(m.LParam);
            EXPECT_EQ(info->HintControl, &control);
            asked.push_back(info->CursorPos);
            info->HintStr = "From the control";
            info->CursorRect = Rect(0, 0, 10, 10);
            m.Result = answer;
            return;
        }
        if (m.Msg == CM_HINTSHOWPAUSE && pause >= 0) *reinterpret_cast<int*>(m.LParam) = pause;
        previous(m);
    };
    pause = 0;
    MoveTo(control, QPoint(5, 5));
    EXPECT_EQ(ShownHint(), "From the control") << "a pause of 0 shows at once";
    // Outside the cursor rectangle the hint is asked for again.
    answer = 1;
    MoveTo(control, QPoint(8, 8));
    MoveTo(control, QPoint(20, 20));
    EXPECT_EQ(ShownHint(), "(none)");
    EXPECT_EQ(asked, (std::vector<TPoint>{{5, 5}, {20, 20}}));

    app.CancelHint();
    answer = 0;
    app.OnShowHint = [](std::string& text, bool& canShow, THintInfo& info) {
        canShow = info.HintControl != nullptr;
        text += "!";
    };
    MoveTo(control, QPoint(5, 5));
    EXPECT_EQ(ShownHint(), "From the control!");
    control.WindowProc = previous;
}

TEST_F(HintsTest, AControlWithoutShowHintUsesItsParents) {
    control.SetShowHint(false);
    MoveTo(control, QPoint(5, 5));
    clock->Advance(app.HintPause());
    EXPECT_EQ(ShownHint(), "(none)");
    form.SetHint("Form hint");
    form.SetShowHint(true); // the control follows: ParentShowHint was cleared by SetShowHint(false)
    control.SetParentShowHint(true);
    EXPECT_TRUE(control.ShowHint());
    control.SetHint("");
    MoveTo(control, QPoint(7, 7));
    clock->Advance(app.HintPause());
    EXPECT_EQ(ShownHint(), "Form hint");
}

// A control may take up hints as the mouse comes onto a part of it (a caption's button): that one move
// and a rest bring the hint; the mouse makes no further move while it rests.
TEST_F(HintsTest, AControlThatTakesUpHintsAsTheMouseComesOnShowsItAfterTheRest) {
    control.SetShowHint(false);
    auto previous = control.WindowProc;
    control.WindowProc = [this, previous](TMessage& m) {
        if (m.Msg == WM_MOUSEMOVE) control.SetShowHint(true);
        previous(m);
    };
    MoveTo(control, QPoint(5, 6));
    clock->Advance(app.HintPause());
    EXPECT_EQ(ShownHint(), "Short");
    control.WindowProc = previous;
}

TEST(HintText, ShortAndLongParts) {
    EXPECT_EQ(GetShortHint("Open|Opens a routine"), "Open");
    EXPECT_EQ(GetLongHint("Open|Opens a routine"), "Opens a routine");
    EXPECT_EQ(GetShortHint("Plain"), "Plain");
    EXPECT_EQ(GetLongHint("Plain"), "Plain");
    EXPECT_EQ(GetLongHint("a|b|c"), "b|c");
}

} // namespace
} // namespace ui
