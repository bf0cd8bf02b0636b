/*
 * Sends Qt mouse and key events into edits that sit inside panels, and checks that the manager's
 * active control, the child a panel remembers and the actual keyboard focus agree. The fixture
 * puts an edit into four of the panels and waits until the form's window is active, since Qt gives
 * the keyboard to widgets of the active window. Pending events are processed after the input and
 * focus steps, before their effects are checked. The last test also replaces the clock, to decide
 * itself when time passes.
 */
#include "MainFormFixture.h"

#include "platform/ui/controls/Clock.h"
#include "platform/ui/widgets/Edits.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

namespace docking::testing {
namespace {

// The keyboard and the mouse moving into the windows that panels hold, as the user moves them.
class DockFocusTest : public MainFormFixture {
protected:
    // The base goes first because it makes the form and the panels used here. The form owns the
    // edits, so the fixture does not free them.
    void SetUp() override {
        MainFormFixture::SetUp();
        for (const char* caption : {"Watch list", "Call stack", "Output", "Schema browser"}) {
            auto* edit = new ui::TEdit(form.get());
            edit->SetParent(panels[caption]);
            edit->SetAlign(ui::alClient);
            edits[caption] = edit;
        }
        form->Show();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
        // active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
        uitest::ProcessEvents();
    }
    // The point is in the control's own coordinates, so the control must be larger than 5 pixels
    // each way for the press to land in it.
    void Click(ui::TWinControl* control, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(control->Widget(), button, Qt::NoModifier, QPoint(5, 5));
        uitest::ProcessEvents();
    }

    // Keyed by the caption of the panel that holds the edit. Indexing with a caption that SetUp
    // did not fill adds a null entry.
    std::map<std::string, ui::TEdit*> edits;
};

TEST_F(DockFocusTest, TheFocusInAPanelsWindowMakesItTheActivePanel) {
    Click(edits["Output"]);
    ASSERT_TRUE(edits["Output"]->Focused());
    // Focus is tracked on two levels: the manager knows the panel, and the panel knows which of
    // its windows had the keyboard.
    EXPECT_EQ(manager->ActiveControl(), panels["Output"]);
    EXPECT_EQ(panels["Output"]->ActiveControl(), edits["Output"]);
    EXPECT_EQ(panels["Output"]->CaptionPaintState(), uistyle::dcsFocused) << "its caption shows it";

    // Tab moves the keyboard on without a click.
    edits["Schema browser"]->SetFocus();
    uitest::ProcessEvents();
    EXPECT_EQ(manager->ActiveControl(), panels["Schema browser"]);
    EXPECT_NE(panels["Output"]->CaptionPaintState(), uistyle::dcsFocused);

    // Focusing the panel again gives the keyboard back to the window that had it.
    panels["Output"]->SetFocus();
    uitest::ProcessEvents();
    EXPECT_TRUE(edits["Output"]->Focused());
    // The edit is freed while it has the focus, the case in which the panel would be left with a
    // dangling pointer if it did not drop it.
    delete edits["Output"];
    EXPECT_EQ(panels["Output"]->ActiveControl(), nullptr) << "a freed window is forgotten";
}

TEST_F(DockFocusTest, APressInAChildActivatesThePanelBeforeTheChildSeesIt) {
    // A window that takes no focus from the mouse: only the press tells the panel.
    auto* grid = new ui::TCustomControl(form.get());
    grid->SetParent(panels["Schema browser"]);
    grid->SetBounds(0, 30, 100, 60);
    TvzCustomDockingControl* activeAtPress = nullptr;
    // Records the active panel at the moment of the press. Output is active just before, so a
    // panel activated after its child's handler would show up here as Output.
    grid->OnMouseDown = [&](ui::TObject*, ui::TMouseButton, ui::TShiftState, int, int) {
        activeAtPress = manager->ActiveControl();
    };
    Click(edits["Output"]);
    ASSERT_EQ(manager->ActiveControl(), panels["Output"]);
    Click(grid, Qt::RightButton);
    EXPECT_EQ(activeAtPress, panels["Schema browser"]);
    EXPECT_TRUE(edits["Output"]->Focused()) << "the keyboard stays where it was";
}

TEST_F(DockFocusTest, AClickOnACaptionActivatesItsPanelAndGivesItTheKeyboard) {
    for (const char* caption : {"Output", "Call stack", "Schema browser"}) {
        SCOPED_TRACE(caption);
        TvzDockingControl* panel = panels[caption];
        // A panel may sit behind another tab of its container; it has to be in front before its
        // caption can be clicked.
        panel->ShowInContainer();
        uitest::ProcessEvents();
        const ui::TRect bar = panel->CaptionRect();
        ASSERT_GT(bar.Height(), 0);
        QTest::mouseClick(panel->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(bar.Left + 8, bar.Top + 4));
        uitest::ProcessEvents();
        EXPECT_EQ(manager->ActiveControl(), panel);
        ASSERT_NE(ui::Screen->ActiveControl(), nullptr);
        // Either the panel itself or a window inside it may hold the keyboard; the test accepts
        // both.
        EXPECT_TRUE(panel->ContainsControl(ui::Screen->ActiveControl()))
            << "the keyboard goes into the panel";
    }
}

TEST_F(DockFocusTest, CtrlTabInAChildWindowSwitchesTheTabs) {
    // The cast is unchecked: the test relies on the fixture's layout, which keeps Watch list as
    // the first page of a tab container.
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    ASSERT_EQ(tabs->CurrentTab(), 0);
    Click(edits["Watch list"]);
    QTest::keyClick(edits["Watch list"]->Widget(), Qt::Key_Tab, Qt::ControlModifier);
    uitest::ProcessEvents();
    EXPECT_EQ(tabs->CurrentTab(), 1);
    EXPECT_EQ(manager->ActiveControl(), tabs->Children(1));
    EXPECT_EQ(edits["Watch list"]->Text(), "") << "no tab was typed";
    // Back with Shift; the Call stack's edit had never had the keyboard, so the panel holds it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    uitest::ProcessEvents();
    EXPECT_EQ(tabs->CurrentTab(), 0);
    EXPECT_TRUE(edits["Watch list"]->Focused()) << "the panel's own window has the keyboard again";
}

TEST_F(DockFocusTest, APanelSlidOutStaysOutWhileTheUserTypesInIt) {
    // Set up before the panel is hidden, so that the waits for sliding out and back pass by the
    // Advance calls below and not in real time.
    ui::TManualClockScope clock;
    TvzDockingControl* browser = panels["Schema browser"];
    browser->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(hidezone::zeRight);
    // The first tab of the right zone is the browser's; the middle of its rectangle is where the
    // mouse hovers.
    const ui::TRect rect = hidezone::TabRect(right.Tabs()[0], right.Edge(), right.StripRect());
    const ui::TPoint tab = site->ClientToScreen({(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2});
    // The cursor is moved as well as the message sent, so a cursor query and the message name the
    // same place. The message takes client coordinates, hence the conversion back.
    QCursor::setPos(tab.X, tab.Y);
    site->Perform(ui::WM_MOUSEMOVE, 0, ui::PointToLParam(site->ScreenToClient(tab)));
    clock->Advance(1000);
    ASSERT_EQ(right.ShownPanel(), browser) << "opened by hovering";

    Click(edits["Schema browser"]);
    // The mouse leaves for a corner away from the panel, so from here on the focus in the edit is
    // what keeps it open.
    const ui::TPoint away = site->ClientToScreen({10, 10});
    QCursor::setPos(away.X, away.Y);
    site->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(10, 10));
    clock->Advance(3000);
    EXPECT_EQ(right.ShownPanel(), browser) << "the keyboard is in it";
}

} // namespace
} // namespace docking::testing
