#include "app/shell/uStatusBar.h"

#include "app/common/uArtworkImages.h"
#include "app/common/uHintWindow.h"
#include "app/common/uWindowFileHelpers.h"
#include "app/shell/uDebugCommands.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/desktop/Shell.h"
#include "platform/ui/widgets/StatusBars.h"
#include "platform/ui/windows/Application.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace app {
namespace {

class StatusBarTest : public uitest::UiTest {
protected:
    void SetUp() override {
        AddArtworkImages(images, {"STATUS_NOTICE", "STATUS_DATABASE"});
        form.SetBounds(0, 0, 700, 200);
        form.Show();
    }
    void PressAt(int x) {
        const QPoint pos(x, 5);
        QMouseEvent press(QEvent::MouseButtonPress, pos, bar.Bar()->Widget()->mapToGlobal(pos),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(bar.Bar()->Widget(), &press);
    }
    std::vector<std::string> Panels() {
        std::vector<std::string> panels;
        for (int i = 0; i < bar.Bar()->Panels().Count(); ++i)
            panels.push_back(bar.Bar()->Panels()[i]->Text() + "|" +
                             std::to_string(bar.Bar()->Panels()[i]->Width()));
        return panels;
    }

    imaging::TPngImageList images{nullptr};
    ui::TForm form{nullptr};
    TAppStatusBar bar{&form, &images};
};

TEST_F(StatusBarTest, PanelsSizedByTheirTexts) {
    EXPECT_EQ(bar.Bar()->Parent(), &form);
    EXPECT_EQ(Panels(), (std::vector<std::string>{"|0", "|80", "|0", "|0", "|0", "|0"}));
    EXPECT_EQ(bar.Bar()->Panels()[0]->Style(), ui::psOwnerDraw);
    EXPECT_EQ(bar.Bar()->Panels()[1]->Alignment(), ui::taCenter);
    EXPECT_EQ(bar.Bar()->Panels()[2]->Style(), ui::psText);
    EXPECT_EQ(bar.Bar()->Panels()[3]->Style(), ui::psOwnerDraw);

    bar.SetCaretPos({0, 0});
    bar.SetServerText("10.11.6-MariaDB");
    bar.SetDatabaseText("sample");
    bar.SetRunStateText("Paused");
    bar.SetMessageText("Stored");
    const ui::TFont* font = bar.Bar()->Font();
    EXPECT_EQ(Panels(),
              (std::vector<std::string>{
                  "|0", "  1:  1  |80",
                  " 10.11.6-MariaDB |" + std::to_string(TextWidthInFont(" 10.11.6-MariaDB ", font) + 8),
                  " sample  |" + std::to_string(16 + TextWidthInFont(" sample  ", font) + 8),
                  " Paused |" + std::to_string(TextWidthInFont(" Paused ", font) + 8),
                  " Stored |" + std::to_string(TextWidthInFont(" Stored ", font) + 8)}));
}

TEST_F(StatusBarTest, APressOnTheNoticeOpensTheDownloadPage) {
    std::vector<std::string> opened;
    ui::TShellOpenScope shell([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    PressAt(0); // no notice: nothing, even at the left edge
    EXPECT_TRUE(opened.empty());
    bar.ShowUpdateNotice(true);
    const int width = bar.Bar()->Panels()[0]->Width();
    PressAt(width + 5);
    EXPECT_TRUE(opened.empty());
    PressAt(width - 1);
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.veltrane.org/download.php"});
}

// The bar of a main window 1000 pixels wide, with the program's hints on a clock of the test's own.
class StatusBarHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallHintWindow();
        InstallHintTuner(false);
        AddArtworkImages(images, {"STATUS_NOTICE", "STATUS_DATABASE"});
        form.SetBounds(0, 0, 1000, 200);
        bar = std::make_unique<TAppStatusBar>(&form, &images);
        form.Show();
        bar->SetCaretPos({4, 2});
        bar->SetDatabaseText("veltrane_sample");
        bar->SetRunStateText("Paused");
    }
    // The hint shown once the mouse rests in the middle of the panel's part in the window.
    std::string HintAt(int panel) {
        ui::TStatusBar& statusBar = *bar->Bar();
        application.CancelHint();
        const ui::TRect shown = statusBar.PanelRect(panel);
        const QPoint at((shown.Left + std::min(shown.Right, statusBar.ClientWidth())) / 2, 8);
        QMouseEvent move(QEvent::MouseMove, at, statusBar.Widget()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(statusBar.Widget(), &move);
        clock->Advance(application.HintPause());
        return application.HintWindow() ? application.HintWindow()->Text() : std::string("(none)");
    }

    ui::TManualClockScope clock;
    ui::TApplication application;
    imaging::TPngImageList images{nullptr};
    ui::TForm form{nullptr};
    std::unique_ptr<TAppStatusBar> bar;
};

// A panel that the window's edge cuts (a long message in a window of 1000 pixels) is read whole in its
// hint; a panel shown whole has none, and neither has the cut one once the window is wide enough.
TEST_F(StatusBarHintTest, APanelCutByTheWindowsEdgeShowsItsWholeTextAsTheHint) {
    const std::string message = "Taken by the EXIT handler of `sample`.`add_order`: Duplicate entry '1' for "
                                "key 'PRIMARY', which going on runs next";
    bar->SetServerText("10.11.6-MariaDB");
    bar->SetMessageText(message);
    uitest::ProcessEvents();
    ui::TStatusBar& statusBar = *bar->Bar();
    ASSERT_LT(statusBar.PanelRect(spMessage).Width(), statusBar.Panels()[spMessage]->Width());
    EXPECT_EQ(HintAt(spMessage), message);
    EXPECT_EQ(HintAt(spDatabase), "(none)") << "a panel shown whole";

    form.SetBounds(0, 0, 1600, 200);
    uitest::ProcessEvents();
    ASSERT_GE(statusBar.PanelRect(spMessage).Width(), statusBar.Panels()[spMessage]->Width());
    EXPECT_EQ(HintAt(spMessage), "(none)") << "in a window wide enough";
}

// What a step or run pressed during the SQL window's statement says is read whole in a main window of
// its default width, beside the server's and the database's panels, also where the update notice
// shows: the notice then keeps its picture, to be clicked, and gives its text in the hint; in a wider
// window, or without a message, it shows whole again.
TEST_F(StatusBarHintTest, TheWaitingCommandsMessageShowsWholeAtTheDefaultWidth) {
    bar->SetServerText("MySQL Server: 10.11.19-MariaDB-0+deb12u1");
    ui::TStatusBar& statusBar = *bar->Bar();
    const auto wholeMessage = [&] {
        return statusBar.PanelRect(spMessage).Left + statusBar.Panels()[spMessage]->Width() <=
               statusBar.ClientWidth();
    };
    for (const bool notice : {false, true}) {
        bar->ShowUpdateNotice(notice);
        for (const char* command : {"Step over", "Run to cursor"}) {
            bar->SetMessageText(WaitsForSQLStatementText(command));
            uitest::ProcessEvents();
            EXPECT_TRUE(wholeMessage()) << command << (notice ? ", with the update notice" : "");
        }
    }
    const int picture = statusBar.Panels()[spNotice]->Width();
    EXPECT_GT(picture, 0);
    EXPECT_LT(picture, 40) << "the notice's picture alone";
    EXPECT_EQ(HintAt(spNotice), TStatusPanelTexts::kNoticeText);

    form.SetBounds(0, 0, 1600, 200);
    uitest::ProcessEvents();
    EXPECT_EQ(statusBar.Panels()[spNotice]->Width(), bar->Texts().Panel(spNotice).needed) << "room enough";
    EXPECT_TRUE(wholeMessage());
    bar->SetMessageText("");
    form.SetBounds(0, 0, 1000, 200);
    uitest::ProcessEvents();
    EXPECT_EQ(statusBar.Panels()[spNotice]->Width(), bar->Texts().Panel(spNotice).needed) << "no message";
}

TEST_F(StatusBarTest, NeedsAnOwnerAndImages) {
    EXPECT_THROW(TAppStatusBar(nullptr, &images), rtl::EAssertionFailed);
    EXPECT_THROW(TAppStatusBar(&form, nullptr), rtl::EAssertionFailed);
}

} // namespace
} // namespace app
