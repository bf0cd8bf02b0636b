/*
 * Drives a page control and a tab control from code, mouse and keyboard, and compares their state
 * with the QTabBar inside their Qt widget. The fixture builds a form with three pages for each
 * test, which then shows the form and reads both sides. A page change made in code fires no
 * events, while a click first asks OnChanging, which can refuse it, and then fires OnChange.
 * Handlers write to local logs captured by reference, so the order of events can be checked as a
 * list.
 */
#include "platform/ui/widgets/PageControls.h"

#include "platform/data/Component.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

#include <QTabBar>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ui {
namespace {

using ::testing::ElementsAre;

class PageControlsTest : public uitest::UiTest {
protected:
    // The form owns the sheets, but SetPageControl makes them pages. The order of these calls
    // gives the indexes: "&General" is 0, "Advanced" 1 and "Log ✓" 2.
    PageControlsTest() {
        form.SetBounds(0, 0, 300, 200);
        pages.SetParent(&form);
        pages.SetAlign(alClient);
        for (const char* caption : {"&General", "Advanced", "Log ✓"}) {
            auto* sheet = new TTabSheet(&form);
            sheet->SetCaption(caption);
            sheet->SetPageControl(&pages);
        }
    }
    QTabBar* Bar() const { return pages.Widget()->findChild<QTabBar*>(); }
    // Clicks the middle of a tab with the real mouse path.
    void ClickTab(int tab) {
        // The number counts the tabs shown in the bar, which is not the page index once a tab
        // before it is hidden.
        const QRect r = Bar()->tabRect(tab);
        QTest::mouseClick(Bar(), Qt::LeftButton, {}, r.center());
    }

    // The order of these two matters: the form is the owner of the page control, so it has to be
    // built first and destroyed last.
    TForm form{nullptr};
    TPageControl pages{&form};
};

TEST_F(PageControlsTest, TheFirstPageIsActiveAndTheActivePageFillsTheDisplayRect) {
    EXPECT_EQ(pages.PageCount(), 3);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    pages.SetActivePageIndex(2);
    form.Show();
    TTabSheet* active = pages.ActivePage();
    EXPECT_EQ(active->Caption(), "Log ✓");
    EXPECT_TRUE(active->Visible());
    EXPECT_FALSE(pages.Pages(0)->Visible());
    EXPECT_EQ(active->BoundsRect(), pages.DisplayRect());
    EXPECT_GT(pages.DisplayRect().Top, pages.TabHeight() - 1);
    ASSERT_EQ(Bar()->count(), 3);
    EXPECT_EQ(Bar()->tabText(2).toStdString(), "Log ✓");
    EXPECT_EQ(Bar()->currentIndex(), 2);

    // Hiding the tab of page 1 leaves page 2 active, but its place in the bar drops from 2 to 1.
    pages.Pages(1)->SetTabVisible(false);
    EXPECT_EQ(Bar()->count(), 2);
    EXPECT_EQ(pages.ActivePage()->TabIndex(), 1);
    pages.SetTabPosition(tpBottom);
    // QRect::bottom() is top + height - 1, so a bar flush with the lower edge ends at Height() -
    // 1.
    EXPECT_EQ(Bar()->geometry().bottom(), pages.Height() - 1);
    EXPECT_EQ(pages.DisplayRect().Top, 4);
}

TEST_F(PageControlsTest, AClickOnATabAsksOnChangingThenFiresOnChangeAndTheMouseEvents) {
    std::vector<std::string> events;
    bool allow = true;
    // Here ActivePage is still the page being left; in OnChange it is already the new one. Since
    // allow is captured by reference, setting it to false later makes the same handler refuse.
    pages.OnChanging = [&](TObject*, bool& allowChange) {
        events.push_back("changing from " + pages.ActivePage()->Caption());
        allowChange = allow;
    };
    pages.OnChange = [&](TObject*) { events.push_back("change to " + pages.ActivePage()->Caption()); };
    pages.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        // x and y go straight to IndexOfTabAt, so the event has to give them in the page control's
        // coordinates even though the click landed on the bar.
        events.push_back("down on tab " + std::to_string(pages.IndexOfTabAt(x, y)));
    };
    pages.SetActivePageIndex(1); // from code: no events
    form.Show();
    ClickTab(0);
    allow = false;
    // A refused click logs no "change to", and both the page control and the bar have to stay on
    // tab 0. The mouse event still arrives, after the question.
    ClickTab(2);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_EQ(Bar()->currentIndex(), 0);
    EXPECT_THAT(events, ElementsAre("changing from Advanced", "change to &General", "down on tab 0",
                                    "changing from &General", "down on tab 2"));
}

TEST_F(PageControlsTest, AFailingMouseHandlerIsReportedAndTheBarKeepsWorking) {
    std::vector<std::string> reported;
    // Exceptions must not travel through Qt's event dispatch, so what a handler throws arrives
    // here as an exception_ptr. Rethrowing it is the way to get at its text.
    data::SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    int downs = 0;
    pages.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        ++downs;
        throw rtl::Exception("store failed");
    };
    form.Show();
    // The middle button reaches OnMouseDown without choosing a tab; the left click after it has to
    // turn the page although its handler throws too.
    QTest::mouseClick(Bar(), Qt::MiddleButton, {}, Bar()->tabRect(1).center());
    ClickTab(2);
    // The handler is set for the whole program and refers to the local list, so it has to go
    // before the test returns.
    data::SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(downs, 2);
    EXPECT_THAT(reported, ElementsAre("store failed", "store failed"));
    EXPECT_EQ(pages.ActivePageIndex(), 2);
}

TEST_F(PageControlsTest, FreeingTheActivePageShowsTheNextOne) {
    form.Show();
    pages.SetActivePageIndex(1);
    // The deleted sheet leaves the page control by itself: "Log ✓" moves from index 2 to 1 and
    // becomes active.
    delete pages.Pages(1);
    EXPECT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(pages.ActivePage()->Caption(), "Log ✓");
    EXPECT_EQ(Bar()->count(), 2);
    // The active page stays active while it moves, so the active index follows it from 1 to 0.
    // "&General" is then at 1, the next page forward.
    pages.Pages(1)->SetPageIndex(0);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_EQ(Bar()->tabText(0).toStdString(), "Log ✓");
    pages.SelectNextPage(true);
    EXPECT_EQ(pages.ActivePage()->Caption(), "&General");
}

TEST_F(PageControlsTest, TheKeyboardMovesWithThePageItWasOn) {
    auto* onFirst = new TEdit(&form);
    onFirst->SetParent(pages.Pages(0));
    // On the second page inside a panel, which is no Tab stop; the later edit is first in Tab order.
    auto* panel = new TPanel(&form);
    panel->SetParent(pages.Pages(1));
    auto* later = new TEdit(&form);
    later->SetParent(panel);
    auto* earlier = new TEdit(&form);
    earlier->SetParent(panel);
    // Created second but put first in Tab order, so the focus checks below can tell Tab order from
    // creation order.
    earlier->SetTabOrder(0);
    auto* beside = new TEdit(&form);
    beside->SetParent(&form);
    beside->SetAlign(alBottom);
    form.Show();
    // Qt gives keyboard focus only within an active window, so the focus checks have to wait for
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));

    onFirst->SetFocus();
    pages.SetActivePageIndex(1);
    EXPECT_TRUE(earlier->Focused()) << "the first Tab stop of the page that comes";
    pages.SetActivePageIndex(2);
    EXPECT_TRUE(pages.Focused()) << "a page with nothing to focus leaves it to its page control";

    beside->SetFocus();
    pages.SetActivePageIndex(0);
    EXPECT_TRUE(beside->Focused()) << "the keyboard was not on the page";

    // Ctrl+Tab from a control on a page turns the page, Ctrl+Shift+Tab turns it back; elsewhere it
    // does nothing.
    onFirst->SetFocus();
    QTest::keyClick(onFirst->Widget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.ActivePageIndex(), 1);
    EXPECT_TRUE(earlier->Focused());
    // Qt reports Shift+Tab as Key_Backtab, so the test sends that key together with the Shift
    // modifier.
    QTest::keyClick(earlier->Widget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages.ActivePageIndex(), 0);
    EXPECT_TRUE(onFirst->Focused());
    beside->SetFocus();
    QTest::keyClick(beside->Widget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.ActivePageIndex(), 0);

    onFirst->SetFocus();
    delete pages.Pages(0);
    EXPECT_TRUE(earlier->Focused()) << "a page that goes with the keyboard hands it on as well";
}

TEST_F(PageControlsTest, TabsShowTheImagesOfTheImageList) {
    TImageList images(16, 16);
    TBitmap red;
    red.SetSize(16, 16);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(Rect(0, 0, 16, 16));
    images.Add(&red, nullptr);
    pages.Pages(0)->SetImageIndex(0);
    pages.SetImages(&images);
    form.Show();
    EXPECT_FALSE(Bar()->tabIcon(0).isNull());
    EXPECT_TRUE(Bar()->tabIcon(1).isNull());
    const QImage shot = pages.Widget()->grab().toImage();
    // tabRect is in the bar's coordinates while the shot covers the whole page control, so the
    // bar's position is added. The loop then scans the tab's middle row, where one red pixel is
    // enough, as the exact place of the icon depends on the style.
    const QRect tab = Bar()->tabRect(0).translated(Bar()->pos());
    bool red_seen = false;
    for (int x = tab.left(); x < tab.right(); ++x)
        red_seen |= FromQColor(shot.pixelColor(x, tab.center().y())) == clRed;
    EXPECT_TRUE(red_seen);
    // The image list is a local and dies before the fixture's page control, so it is detached
    // first.
    pages.SetImages(nullptr);
}

TEST_F(PageControlsTest, ATabControlShowsItsCaptionsAndReportsTheChosenTab) {
    TTabControl tabs(&form);
    tabs.SetParent(&form);
    tabs.SetBounds(0, 0, 300, 100);
    // The page control fills the form, so it is hidden to leave the room to the tab control.
    pages.SetVisible(false);
    TPanel content(&form);
    content.SetParent(&tabs);
    content.SetAlign(alClient);
    std::vector<std::string> events;
    bool allow = true;
    tabs.OnChanging = [&](TObject*, bool& allowChange) {
        events.push_back("changing from " + std::to_string(tabs.TabIndex()));
        allowChange = allow;
    };
    tabs.OnChange = [&](TObject*) { events.push_back("change to " + std::to_string(tabs.TabIndex())); };
    EXPECT_EQ(tabs.TabIndex(), -1);
    tabs.Tabs().SetText("Rows\nMessages \u2713\nPlan\n");
    EXPECT_EQ(tabs.TabIndex(), 0) << "the first tab is current once there are tabs";
    form.Show();
    auto* bar = tabs.Widget()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(1).toStdString(), "Messages \u2713");
    EXPECT_EQ(content.BoundsRect(), tabs.DisplayRect()) << "aligned children fill the display area";

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    allow = false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(tabs.TabIndex(), 2);
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_THAT(events, ElementsAre("changing from 0", "change to 2", "changing from 2"));

    tabs.SetTabIndex(7);
    EXPECT_EQ(tabs.TabIndex(), -1) << "no such tab";
    tabs.SetTabIndex(1);
    // Tab 1 is current. Deleting 2 first keeps that index valid; deleting 1 then removes the
    // current tab and leaves only tab 0.
    tabs.Tabs().Delete(2);
    tabs.Tabs().Delete(1);
    EXPECT_EQ(tabs.TabIndex(), 0) << "the current tab went: the last one left is current";
    EXPECT_EQ(bar->count(), 1);
    EXPECT_EQ(events.size(), 3u) << "changes from code fire nothing";
}

} // namespace
} // namespace ui
