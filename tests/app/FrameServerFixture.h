#pragma once

#include "app/VeltraneServerFixture.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "support/Screenshots.h"
#include "support/UiTest.h"
#include "widecontrols/uUcComCtrls.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace app {

// A facade over the test server and a form to place a tool window's frame on, offscreen.
class FrameServerTest : public VeltraneServerTest {
protected:
    static void SetUpTestSuite() { uitest::EnsureApplication(); }

    void SetUp() override {
        VeltraneServerTest::SetUp();
        form.SetBounds(0, 0, 420, 200);
    }

    void TearDown() override {
        ui::CancelPostedCalls(this);
        ReleaseBusy();
        if (veltrane && veltrane->IsRunning()) veltrane->Stop(true);
        VeltraneServerTest::TearDown();
    }

    // The control as the screen shows it, saved under `name` to look at.
    static void Grab(ui::TWinControl& control, const std::string& name) {
        const QImage shot = control.Widget()->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save(testsupport::ScreenshotPath(name));
    }

    // A key where the user's goes: to the menu while one shows, else to the focused control.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup ? popup : QApplication::focusWidget(), key, modifiers);
        uitest::ProcessEvents();
    }

    // One row of a report list as the user reads it: its check mark ("[x]" or "[ ]"), caption and
    // sub-items.
    static std::vector<std::u16string> ReportRow(widecontrols::TUcListView& view, int index) {
        widecontrols::TUcListItem* item = view.WideItems()[index];
        std::vector<std::u16string> row{item->Checked() ? u"[x]" : u"[ ]", item->Caption()};
        for (int i = 0; i < item->SubItems().GetCount(); ++i)
            row.push_back(item->SubItems().Get(i));
        return row;
    }

    // Resumes a run that then waits on the server for a lock the test holds: the debug thread stays
    // busy until ReleaseBusy.
    void HoldBusy() {
        busyLock_ = Unique("busy");
        session->Execute("DO GET_LOCK('" + busyLock_ + "', 0)");
        CompileMain("BEGIN\n  DO GET_LOCK('" + busyLock_ + "', 60);\nEND");
        veltrane->Start(true);
        veltrane->Run();
        ASSERT_TRUE(veltrane->Busy());
    }

    void ReleaseBusy() {
        if (busyLock_.empty()) return;
        session->Execute("DO RELEASE_LOCK('" + busyLock_ + "')");
        busyLock_.clear();
        Settle();
    }

    const ui::TApplication application;
    ui::TForm form{nullptr};

private:
    std::string busyLock_;
};

} // namespace app
