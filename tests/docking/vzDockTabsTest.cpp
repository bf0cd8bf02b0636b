/*
 * Checks how a tabbed dock container picks its current tab, lays out its tab strip and answers the
 * mouse and its menus. The TabLayoutTest cases pass plain numbers and strings to free functions
 * and compare what comes back. The TabContainerTest cases build real containers with panels; where
 * the mouse matters, they send window messages at points read back from the live strip layout,
 * then look at the current tab, the dock states or the menu items. Selection, layout and hot tab
 * are state of the container, so the steps within such a test depend on their order.
 */
#include "DockTestSupport.h"

#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/ui/messages/Messages.h"

#include <algorithm>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

// The expected index counts the tabs that are left after the removal. Removing tab 0 of four with
// tab 3 current moves the former current panel to index 2, yet the answer is 1, the panel before
// it. A rule that simply kept the same panel would fail that row, although it holds when the
// removed tab stood directly before the current one.
TEST(TabLayoutTest, TheCurrentTabAfterARemoval) {
    struct Case {
        int count, current, removed, expected;
    };
    const Case cases[] = {
        {3, 2, 2, 1},  // the current last tab: the one before
        {3, 0, 0, 0},  // the current one: the tab that followed
        {4, 2, 1, 1},  // just before the current: the same panel
        {4, 3, 0, 1},  // further before: the panel before the former current one
        {4, 1, 3, 1},  // after the current: nothing changes
        {1, 0, 0, -1}, // the last child
    };
    for (const Case& c : cases)
        EXPECT_EQ(tabs::CurrentAfterRemoval(c.count, c.current, c.removed), c.expected)
            << c.count << " " << c.current << " " << c.removed;
}

// An index outside the range on either side gives count - 1, so -1 becomes 3 of four tabs and not
// 0.
TEST(TabLayoutTest, AStoredCurrentTabOutsideTheTabsIsTheLast) {
    EXPECT_EQ(tabs::ClampCurrentTab(7, 4), 3);
    EXPECT_EQ(tabs::ClampCurrentTab(-1, 4), 3);
    EXPECT_EQ(tabs::ClampCurrentTab(2, 4), 2);
}

TEST(TabLayoutTest, TabsThatFitNeedNoScrollButtons) {
    // The checks below show how the numbers are used: 300 is the strip's width, 3 the left edge of
    // the first tab and 14 the width of a button.
    tabs::TvzTabStripMetrics m{300, 0, 3, 14, true};
    // The second argument asks for tab 2 to come first, but three tabs of 60 end at 183 and fit,
    // so the layout goes back to tab 0.
    const auto layout = tabs::LayoutTabStrip({60, 60, 60}, 2, m);
    EXPECT_EQ(layout.firstVisible, 0);
    EXPECT_EQ(layout.lastVisible, 2);
    EXPECT_EQ(layout.lefts, (std::vector<int>{3, 63, 123}));
    EXPECT_FALSE(layout.scrollButtons);
    EXPECT_EQ(layout.listButtonLeft, 300 - 1 - 14);
}

TEST(TabLayoutTest, TooManyTabsScrollAndDisableTheButtonAtEachEnd) {
    tabs::TvzTabStripMetrics m{200, 0, 3, 14, true};
    // Four tabs of 60 need 240 and the strip has 200, so two are shown at a time, starting with
    // the tab asked for.
    auto layout = tabs::LayoutTabStrip({60, 60, 60, 60}, 0, m);
    EXPECT_TRUE(layout.scrollButtons);
    EXPECT_EQ(layout.firstVisible, 0);
    EXPECT_EQ(layout.lastVisible, 1);
    EXPECT_FALSE(layout.scrollLeftEnabled);
    EXPECT_TRUE(layout.scrollRightEnabled);
    // The last visible tab has to end before the left scroll button, or the button would cover
    // part of it.
    EXPECT_LE(layout.lefts[1] + 60, layout.scrollLeftLeft);

    layout = tabs::LayoutTabStrip({60, 60, 60, 60}, 2, m);
    EXPECT_EQ(layout.firstVisible, 2);
    EXPECT_EQ(layout.lastVisible, 3);
    EXPECT_TRUE(layout.scrollLeftEnabled);
    // Tab 3 is in sight, so there is nothing further to scroll to on the right.
    EXPECT_FALSE(layout.scrollRightEnabled);

    layout = tabs::LayoutTabStrip({500}, 0, m); // one tab wider than the strip is cut to fit
    // From 200 go two scroll buttons of 14, the 3 before the first tab, a further 4 and the list
    // button's 14, which leaves 151 of the 500 asked for.
    EXPECT_EQ(layout.widths[0], 200 - 2 * 14 - 3 - 4 - 14);
}

TEST(TabLayoutTest, TheDropMarkStandsOnATabBoundary) {
    tabs::TvzTabStripMetrics m{200, 0, 3, 14, true};
    const auto layout = tabs::LayoutTabStrip({60, 60, 60, 60}, 1, m); // tabs 1 and 2 in sight
    // A mark is the index of the tab that the drop goes after. The two sides differ: a boundary
    // hidden on the left is drawn at the first visible tab's left edge, while one hidden on the
    // right gives no edge at all.
    const std::pair<int, std::optional<int>> cases[] = {
        {-2, std::nullopt},        // no mark
        {-1, layout.lefts[1]},     // before the first tab: the first visible tab's left edge
        {0, layout.lefts[1]},      // after a tab scrolled out to the left: the same
        {1, layout.lefts[1] + 60}, // after a visible tab: its right edge
        {2, layout.lefts[2] + 60}, {3, std::nullopt}, // after a tab scrolled out to the right
    };
    for (const auto& [mark, edge] : cases)
        EXPECT_EQ(tabs::DropMarkEdge(layout, mark), edge) << mark;
}

// The mark is an index into the order before the dragged tab is taken out, and a dragged value of
// -1 takes no tab out. For mark 2 and dragged 0, the placeholder goes in after tab 2, giving 0 1 2
// P 3, and then tab 0 leaves, giving 1 2 P 3. Taking the tab out first without adjusting the mark
// would put the placeholder one place too far right.
TEST(TabLayoutTest, APreviewTakesTheDraggedTabOutAndPutsThePlaceholderWhereTheDropGoes) {
    constexpr int P = tabs::kPlaceholder;
    const struct {
        int mark, dragged;
        std::vector<int> order;
    } cases[] = {
        {-1, -1, {P, 0, 1, 2, 3}}, {1, -1, {0, 1, P, 2, 3}},
        {3, -1, {0, 1, 2, 3, P}},  {2, 0, {1, 2, P, 3}}, // the dragged tab came before the mark
        {0, 0, {P, 1, 2, 3}},                            // after itself: where it was
        {-1, 2, {P, 0, 1, 3}},     {1, 2, {0, 1, P, 3}}, // it comes after the mark
        {3, 3, {0, 1, 2, P}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabs::PreviewOrder(4, c.mark, c.dragged), c.order) << c.mark << " " << c.dragged;
}

// The result lists tab indexes in menu order, not the menu position of each tab. Comparing with
// case would put "Call stack" and "Local variables" before "breakpoint list", and keeping the
// ampersand would move "&watch list" to the front. A doubled ampersand stands for a literal one,
// so one of the two survives.
TEST(TabLayoutTest, TheTabListIsSortedWithoutHotkeysIgnoringCase) {
    EXPECT_EQ(tabs::StripHotkey("&Call stack"), "Call stack");
    EXPECT_EQ(tabs::StripHotkey("A&&B"), "A&B");
    EXPECT_EQ(tabs::SortedTabOrder({"&watch list", "Call stack", "breakpoint list", "Local variables"}),
              (std::vector<int>{2, 1, 3, 0}));
}

class TabContainerTest : public DockFixture {
protected:
    // A root tab container with the given panels, laid out in the site.
    TvzInsideContainer* RootTabs(std::initializer_list<const char*> captions) {
        auto* container = new TvzInsideContainer(nullptr);
        container->SetDockingManager(manager);
        for (const char* caption : captions) {
            TvzCustomDockingControl* panel = NewPanel(caption);
            panel->SetContainer(container);
            panel->ShowInContainer();
        }
        site->SetRoot(container);
        container->ShowInContainer();
        // Lay out now, because the tests read tab positions from the container as soon as they get
        // it.
        site->Refresh();
        return container;
    }
};

// Plays the first row of the removal table on a real container: hiding current tab 2 of three
// leaves tab 1 selected. The middle panel is fetched before the hide, so the check is on the same
// object and not on whatever has index 1 afterwards. The container's caption is made of the
// captions that remain.
TEST_F(TabContainerTest, RemovingTheCurrentLastOfThreeSelectsTheMiddle) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack", "Output"});
    TvzCustomDockingControl* middle = tabs->Children(1);
    tabs->SelectTab(2, false);
    EXPECT_TRUE(tabs->Children(2)->Hide());
    EXPECT_EQ(tabs->CurrentTab(), 1);
    EXPECT_TRUE(tabs->IsChildShowing(middle));
    EXPECT_EQ(tabs->Caption(), "Watch list, Call stack");
}

// The two ways to set the current tab treat a bad index differently. SetCurrentTab accepts a
// stored value and falls back to the last tab, while SelectTab raises an assertion for 4, the
// first index past the four tabs.
TEST_F(TabContainerTest, AStoredCurrentTabOfSevenSelectsTheLastOfFour) {
    TvzInsideContainer* tabs = RootTabs({"a", "b", "c", "d"});
    tabs->SetCurrentTab(7);
    EXPECT_EQ(tabs->CurrentTab(), 3);
    EXPECT_THROW(tabs->SelectTab(4, false), rtl::EAssertionFailed);
}

// The container is never put in the site here, so the strip's height has to follow from the number
// of children alone.
TEST_F(TabContainerTest, OneTabDrawsNoStrip) {
    auto* container = new TvzInsideContainer(nullptr);
    container->SetDockingManager(manager);
    NewPanel("Output")->SetContainer(container);
    EXPECT_EQ(container->TabStripHeight(), 0);
    NewPanel("Call stack")->SetContainer(container);
    EXPECT_GT(container->TabStripHeight(), 0);
}

TEST_F(TabContainerTest, OnlyTheCurrentTabShowsAndPanelsDropTheirCaption) {
    TvzInsideContainer* tabs = RootTabs({"a", "b"});
    tabs->SelectTab(0, false);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    EXPECT_FALSE(tabs->Children(0)->DefaultCaptionVisible());
    tabs->SelectTab(1, false);
    // The qualified call asks the base control for its visibility, whatever the docking classes
    // define under the same name.
    EXPECT_TRUE(tabs->Children(1)->ui::TControl::Visible());
    EXPECT_FALSE(tabs->Children(0)->ui::TControl::Visible());
}

// A client point in the middle of tab `index`.
ui::TPoint TabPoint(const TvzInsideContainer& tabs, int index) {
    // The point comes from the layout at the time of the call, so take a new one after anything
    // that may move the tabs. The x is built from the tab's left edge and width and the y from the
    // middle of the strip, which suits a horizontal strip.
    const auto& layout = tabs.StripLayout();
    const ui::TRect strip = tabs.TabStripRect();
    return {layout.lefts[static_cast<std::size_t>(index)] +
                layout.widths[static_cast<std::size_t>(index)] / 2,
            (strip.Top + strip.Bottom) / 2};
}

TEST_F(TabContainerTest, ADoubleClickFloatsThePanelAndARightClickOpensTheMenu) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack", "Output"});
    tabs->SetOrientation(uistyle::dtoBottom);
    site->Refresh();
    // Confirms that the computed point hits tab 1, so a later failure is about the click and not
    // about the geometry.
    ASSERT_EQ(tabs->TabAt(TabPoint(*tabs, 1)), 1);

    int popups = 0;
    // Refusing the popup keeps a real menu from opening during the test, while the counter still
    // shows that the right click asked for one.
    tabs->OnCaptionPopup = [&](TvzCustomDockingControl*, ui::TPopupMenu*, bool& allow) {
        ++popups;
        allow = false;
    };
    const ui::TPoint second = TabPoint(*tabs, 1);
    tabs->Perform(ui::WM_RBUTTONDOWN, ui::MK_RBUTTON, ui::MakeLParam(second.X, second.Y));
    EXPECT_EQ(popups, 1);
    // The right click selects the tab under it as well, and the selection stands even though the
    // menu was refused.
    EXPECT_EQ(tabs->CurrentTab(), 1);
    EXPECT_EQ(tabs->TabsItem()->Count(), 3);

    // Taken before the double click, since the panel leaves the container when it floats and index
    // 2 no longer leads to it.
    TvzCustomDockingControl* output = tabs->Children(2);
    const ui::TPoint third = TabPoint(*tabs, 2);
    // Windows reports a double click as press, release and then WM_LBUTTONDBLCLK in place of a
    // second press, so the container has to cope with the first click before it floats the panel.
    tabs->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(third.X, third.Y));
    tabs->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(third.X, third.Y));
    tabs->Perform(ui::WM_LBUTTONDBLCLK, ui::MK_LBUTTON, ui::MakeLParam(third.X, third.Y));
    ASSERT_EQ(manager->floats.size(), 1u);
    EXPECT_EQ(output->DockState(), dsFloating);
}

TEST_F(TabContainerTest, TheHotTabGoesWhenTheCursorLeavesTheTabs) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack"});
    const ui::TPoint second = TabPoint(*tabs, 1);
    tabs->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(second.X, second.Y));
    ASSERT_EQ(tabs->HotTab(), 1);
    // Still over the tab (a panel's window took the cursor): it stays hot.
    const ui::TPoint onTab = tabs->ClientToScreen(second);
    QCursor::setPos(onTab.X, onTab.Y);
    // The leave message carries no position. The container has to ask where the cursor really is,
    // which is why the test moves the real cursor before each of the two messages.
    tabs->Perform(ui::CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tabs->HotTab(), 1);
    const ui::TPoint away = tabs->ClientToScreen({-40, -40});
    QCursor::setPos(away.X, away.Y);
    tabs->Perform(ui::CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(tabs->HotTab(), -1);
}

TEST_F(TabContainerTest, DraggingATabStartsAtTenPixelsWithItsPanel) {
    auto mover = std::make_unique<StubMover>(manager);
    // The unique_ptr is moved into the manager on the next line, so this plain pointer is how the
    // test still reaches the mover to see what it was asked to drag.
    StubMover* stub = mover.get();
    manager->SetMover(typeid(TvzCustomDockingControl), std::move(mover));
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack"});
    form->Show(); // the mouse is captured for an active application only
    uitest::ProcessEvents();
    const ui::TPoint p = TabPoint(*tabs, 1);
    // Makes the tab hot first; otherwise the later checks that the hot state is gone would prove
    // nothing.
    tabs->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(p.X, p.Y));
    ASSERT_EQ(tabs->HotTab(), 1);
    tabs->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(p.X, p.Y));
    // Nine pixels from the press is still a click; the move to ten further down starts the drag.
    tabs->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(p.X + 9, p.Y));
    EXPECT_TRUE(stub->started.empty());
    // Lets pending paints finish before the recording handler is set, so that the states it
    // collects belong to the start of the drag.
    uitest::ProcessEvents();
    // The strip is painted without its hot tab before the drag begins, not after it.
    std::vector<uistyle::TvzTabItemState> painted;
    manager->Style()->OnDrawTabItem = [&](uistyle::TvzDockingUIStyle*, ui::TCanvas&, const std::u16string&,
                                          uistyle::TvzTabItemState state, uistyle::TvzTabItemPosition,
                                          uistyle::TvzOrientation, int, const uistyle::TvzImage&,
                                          const ui::TRect&) { painted.push_back(state); };
    // No events are processed between this move and the checks, so the strip has to be repainted
    // within the call itself.
    tabs->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(p.X + 10, p.Y));
    // The handler refers to the local vector, so it must be gone before the test ends and a later
    // paint calls it.
    manager->Style()->OnDrawTabItem = nullptr;
    ASSERT_EQ(stub->started.size(), 1u);
    EXPECT_EQ(stub->started[0], tabs->Children(1));
    EXPECT_EQ(tabs->HotTab(), -1);
    // Without this, the count of hot tabs below would also be zero if nothing had been painted.
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(std::count(painted.begin(), painted.end(), uistyle::tisHot), 0);
}

// Sorting gives breakpoint list (tab 1), Call stack (tab 2), Watch list (tab 0). Menu position and
// tab index therefore differ: the check mark for current tab 2 is on item 1, and a click on item 2
// selects tab 0.
TEST_F(TabContainerTest, TheTabListMenuIsSortedAndChecksTheCurrentTab) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "breakpoint list", "Call stack"});
    tabs->SelectTab(2, false);
    tabs->FillTabList(tabs->TabListMenu()->Items());
    const ui::TMenuItem* items = tabs->TabListMenu()->Items();
    ASSERT_EQ(items->Count(), 3);
    EXPECT_EQ(items->Items(0)->Caption(), "breakpoint list");
    EXPECT_EQ(items->Items(1)->Caption(), "Call stack");
    EXPECT_TRUE(items->Items(1)->Checked());
    items->Items(2)->Click();
    EXPECT_EQ(tabs->CurrentTab(), 0);
}

// The button at the strip's end lies beside the tabs, over none of them: a click there opens the list,
// unless the manager's OnContainerPopup refuses. It shows only when the manager asks for it.
TEST_F(TabContainerTest, TheListButtonShowsWhenAskedAndOpensTheTabList) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack", "Output"});
    tabs->SetOrientation(uistyle::dtoBottom);
    site->Refresh();
    EXPECT_EQ(tabs->StripLayout().listButtonLeft, -1) << "no list button by default";
    manager->SetShowTabsPopupButton(true);
    // The layout is read with no refresh in between, so changing the manager's setting has to
    // reach the strip at once.
    ASSERT_GE(tabs->StripLayout().listButtonLeft, 0);
    int popups = 0;
    // Counts the times the menu really opens, as opposed to the requests counted by the manager's
    // handler.
    tabs->TabListMenu()->OnPopup = [&](ui::TObject*) { ++popups; };
    // The handler captures this by reference, so changing it between the clicks turns the refusal
    // into consent.
    bool allow = false;
    int asked = 0;
    manager->OnContainerPopup = [&](TvzCustomDockingManager*, TvzCustomDockingControl* container,
                                    ui::TPopupMenu* menu, int flags, ui::TPoint, bool& allowed) {
        ++asked;
        EXPECT_EQ(container, tabs);
        EXPECT_EQ(menu, tabs->TabListMenu());
        EXPECT_EQ(flags, 1);
        allowed = allow;
    };
    const ui::TRect strip = tabs->TabStripRect();
    // Three pixels inside the button's left edge, halfway down the strip.
    const ui::TPoint button{tabs->StripLayout().listButtonLeft + 3, (strip.Top + strip.Bottom) / 2};
    ASSERT_LT(tabs->TabAt(button), 0);
    const auto click = [&] {
        tabs->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(button.X, button.Y));
        tabs->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(button.X, button.Y));
    };
    click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(popups, 0) << "refused";
    allow = true;
    click();
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(tabs->TabListMenu()->Items()->Count(), 3);
    // The second click leaves a popup open; close it so that it does not stay active into the next
    // test.
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

// A container's own tab-list setting wins over the manager's; bvDefault follows the manager again.
TEST_F(TabContainerTest, AContainersOwnTabListSettingWinsOverTheManagers) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack", "Output"});
    site->Refresh();
    // The manager's setting is still off here, so the button can come from the container's own
    // value alone.
    tabs->SetTabListButton(bvTrue);
    EXPECT_GE(tabs->StripLayout().listButtonLeft, 0) << "on while the manager says off";
    manager->SetShowTabsPopupButton(true);
    tabs->SetTabListButton(bvFalse);
    EXPECT_EQ(tabs->StripLayout().listButtonLeft, -1) << "off while the manager says on";
    // The manager was switched on above, so following it again brings the button back.
    tabs->SetTabListButton(bvDefault);
    EXPECT_GE(tabs->StripLayout().listButtonLeft, 0) << "the manager's again";
}

// The container's menu acts on the current tab's panel, not on the whole group.
TEST_F(TabContainerTest, TheDockMenuActsOnTheCurrentTab) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack", "Output"});
    tabs->SetOrientation(uistyle::dtoBottom);
    tabs->SelectTab(1, false);
    TvzDockMenu* menu = tabs->PopupMenu();
    // The menu is never opened here, so the test prepares its items itself before reading them.
    menu->Prepare();
    std::vector<std::string> captions;
    std::vector<intptr_t> tags;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        captions.push_back(menu->Items()->Items(i)->Caption());
        tags.push_back(menu->Items()->Items(i)->Tag());
    }
    // The positions used below come from this order: 0 is Hide, 4 Top, 5 Bottom, 6 the last
    // separator and 7 Help.
    EXPECT_EQ(captions, (std::vector<std::string>{"Hi&de", "&Rename...", "T&abs", "-", "&Top", "&Bottom", "-",
                                                  "&Help"}));
    EXPECT_EQ(tags, (std::vector<intptr_t>{0xF121, 0xF131, 0xF110, 0xF000, 0xF101, 0xF102, 0xF100, 0xF127}));
    EXPECT_FALSE(menu->Items()->Items(4)->Checked());
    EXPECT_TRUE(menu->Items()->Items(5)->Checked()) << "the tabs are at the bottom";
    EXPECT_FALSE(menu->Items()->Items(7)->Visible()) << "no help to run";
    // The separator before Help is hidden with it, so the menu does not end in a line. Hidden
    // items still count, which keeps the positions fixed.
    EXPECT_FALSE(menu->Items()->Items(6)->Visible());

    menu->Items()->Items(4)->Click();
    EXPECT_EQ(tabs->Orientation(), uistyle::dtoTop);
    // Prepared again because the click changed the orientation and the check marks are about to be
    // read.
    menu->Prepare();
    EXPECT_TRUE(menu->Items()->Items(4)->Checked());

    // Hide closes the current tab's panel alone; the others stay in the container.
    TvzCustomDockingControl* callStack = tabs->Children(1);
    // The panel was fetched first, because after the hide index 1 belongs to another panel.
    menu->Items()->Items(0)->Click();
    EXPECT_EQ(callStack->DockState(), dsHidden);
    EXPECT_EQ(tabs->ChildCount(), 2);
    EXPECT_EQ(tabs->Children(0)->DockState(), dsDocked);

    // Undock floats the current tab's panel.
    TvzCustomDockingControl* current = tabs->CurrentPanel();
    tabs->UpdateActionStates();
    // The offset selects a second set of the commands, whose undock floats the current tab's panel
    // and not the whole container.
    tabs->Actions(cmdUndock + cmdTabCopyOffset)->Execute();
    EXPECT_EQ(current->DockState(), dsFloating);
}

TEST_F(TabContainerTest, AClickOnATabGivesItsPanelTheKeyboard) {
    TvzInsideContainer* tabs = RootTabs({"Watch list", "Call stack"});
    tabs->SelectTab(0, false);
    form->Show();
    // A widget gets the keyboard focus only in the active window, so wait for that before
    // clicking.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    const ui::TPoint p = TabPoint(*tabs, 1);
    tabs->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(p.X, p.Y));
    tabs->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(p.X, p.Y));
    ASSERT_EQ(tabs->CurrentTab(), 1);
    EXPECT_EQ(manager->ActiveControl(), tabs->Children(1));
    EXPECT_TRUE(tabs->Children(1)->Focused());
}

// The outer container holds a and the inner container, and the inner one holds b and c. Showing c
// takes a selection at both levels: tab 1 of the outer, which is the inner container, and tab 1 of
// the inner, which is c.
TEST_F(TabContainerTest, APanelTwoTabContainersDeepIsBroughtIntoView) {
    auto* inner = new TvzInsideContainer(nullptr);
    inner->SetDockingManager(manager);
    TvzCustomDockingControl* b = NewPanel("b");
    TvzCustomDockingControl* c = NewPanel("c");
    b->SetContainer(inner);
    c->SetContainer(inner);
    auto* outer = new TvzInsideContainer(nullptr);
    outer->SetDockingManager(manager);
    TvzCustomDockingControl* a = NewPanel("a");
    a->SetContainer(outer);
    inner->SetContainer(outer);
    site->SetRoot(outer);
    // Shown from the outside in, containers before the panels they hold. The casts give the list a
    // single element type.
    for (TvzCustomDockingControl* control : {static_cast<TvzCustomDockingControl*>(outer), a,
                                             static_cast<TvzCustomDockingControl*>(inner), b, c})
        control->ShowInContainer();
    // Put both containers on tab 0, so that c starts out hidden at both levels and both selections
    // have to change.
    outer->SelectTab(0, false);
    inner->SelectTab(0, false);

    c->MakeVisible();
    EXPECT_EQ(outer->CurrentTab(), 1);
    EXPECT_EQ(inner->CurrentTab(), 1);
    EXPECT_EQ(manager->ActiveControl(), c);
}

} // namespace
} // namespace docking::testing
