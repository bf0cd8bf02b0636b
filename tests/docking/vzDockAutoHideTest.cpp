/*
 * Drives the auto-hide zones of a docking site through a real form: panels leave the docked tree,
 * become tabs in a strip at an edge, slide out into the zone's host and get pinned back, closed or
 * freed. The fixture shows the form and adds helpers that click caption buttons, place the pointer
 * and measure the tree. A typical test runs an auto-hide action, finds the zone by its edge, opens
 * a panel by a tab or by a direct slide, then checks zone, host, placement and the tree's shape.
 * Waits and slides run on a manual clock, which must be advanced before their results are checked.
 */
#include "DockTestSupport.h"
#include "MainFormFixture.h"

#include "docking/docks/vzDockMover.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/messages/KeyCodes.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace docking::testing {
namespace {

using namespace hidezone;

// Adds the shown form and the mouse helpers to the main form fixture. Tests that loop over cases
// call TearDown and SetUp themselves: gtest has already run SetUp before the body and runs
// TearDown after it, so the pair inside the loop has to be in that order to leave one live fixture
// at the end.
class DockAutoHideTest : public MainFormFixture {
protected:
    // The form is shown and its events are processed before a test starts, so that bounds, strips
    // and the mouse work on a window that has been laid out.
    void SetUp() override {
        MainFormFixture::SetUp();
        form->Show();
        uitest::ProcessEvents();
    }

    // Presses and releases the left button at the middle of a caption button, in the panel's own
    // coordinates. The tests here use index 0 to close, 2 to auto-hide and 3 to pin back. A button
    // from 100 to 116 is hit at 108. An empty rectangle means the button is not laid out; the
    // assertion then fails the test but returns from this helper alone, so the caller runs on.
    void ClickCaptionButton(TvzCustomDockingControl* panel, int index) {
        const ui::TRect button = panel->CaptionButtons().Buttons(index).Bounds();
        ASSERT_FALSE(button.IsEmpty());
        const ui::TPoint at{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
        panel->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(at.X, at.Y));
        panel->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(at.X, at.Y));
    }
    // The pointer over a point of the site, as the site and the polling zone see it.
    void PointAt(ui::TPoint point) {
        // Both steps are needed. The polling side reads the real cursor, so that has to be moved
        // in screen coordinates, while the site learns of the hover from the mouse message, which
        // carries client coordinates.
        const ui::TPoint screen = site->ClientToScreen(point);
        QCursor::setPos(screen.X, screen.Y);
        site->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(point.X, point.Y));
    }
    // The middle of a tab in the site's client coordinates, worked out from the tab, the zone's
    // edge and its strip. The index must be that of an existing tab, and the point is out of date
    // once tabs are added or removed, since the later ones move.
    ui::TPoint TabCenter(TvzDockingHideZone& zone, int tab) {
        const ui::TRect rect =
            TabRect(zone.Tabs()[static_cast<std::size_t>(tab)], zone.Edge(), zone.StripRect());
        return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
    }
    // Captions in tab order, converted to UTF-8 so that they compare with plain string literals.
    // Order matters to the callers, which check that a panel returns to its old position.
    static std::vector<std::string> TabCaptions(const TvzDockingHideZone& zone) {
        std::vector<std::string> captions;
        for (const TvzHiddenTab& tab : zone.Tabs())
            captions.push_back(rtl::Utf16ToUtf8(tab.caption));
        return captions;
    }
    // The part of the site that the tree's shown panels and containers cover, by their windows, or by
    // the screen rectangles the layout keeps (in client coordinates).
    ui::TRect TreeArea(bool byLayout = false) const {
        // The layout keeps screen rectangles while control bounds are relative to the site, so the
        // layout's are shifted back by the client origin. Both variants then compare directly with
        // DockClientRect.
        const ui::TPoint origin = site->ClientOrigin();
        ui::TRect area{};
        for (int i = 0; i < site->ControlCount(); ++i) {
            const auto* control = dynamic_cast<const TvzCustomDockingControl*>(site->Controls(i));
            // Skips what does not belong to the docked tree: controls of other kinds, docking
            // controls without a manager, and hidden ones. The qualified call asks the base
            // control's own visibility flag, not what the docking class may answer under the same
            // name.
            if (!control || !control->DockingManager() || !control->ui::TControl::Visible()) continue;
            const ui::TRect rect = byLayout ? ui::OffsetRect(control->ScreenRect(), -origin.X, -origin.Y)
                                            : control->BoundsRect();
            // The first rectangle replaces the empty start value, so the result does not depend on
            // how an empty rectangle merges. Two panels at {0, 0, 300, 200} and {300, 0, 500, 200}
            // give {0, 0, 500, 200}. A gap inside the outline does not show, only one at the
            // outside.
            area = area.IsEmpty() ? rect : ui::UnionRect(area, rect);
        }
        return area;
    }
    // Writes a picture of the form for a person to look at, and only when the environment variable
    // names a directory. Without it the call does nothing, so no test result depends on it.
    void SaveGrab(const char* name) {
        if (const char* dir = std::getenv("VELTRANE_GRAB_DIR"))
            form->Widget()->grab().toImage().save(QString::fromStdString(std::string(dir) + "/" + name));
    }
};

TEST_F(DockAutoHideTest, TheCaptionButtonHidesAPanelIntoTheZoneOfItsSide) {
    TvzDockingControl* output = panels["Output"];
    // Taken before the click, because hiding the panel lays the tree out again and the old height
    // is needed for the comparison with the strip's thickness.
    const ui::TRect before = site->Root()->ScreenRect();
    ClickCaptionButton(output, 2);

    EXPECT_TRUE(output->AutoHidden());
    EXPECT_EQ(output->AutoHideOrientation(), zeBottom) << "its container sits at the bottom";
    EXPECT_EQ(output->DockState(), dsHidden);
    // In these shape strings the number before a bracket is the container's type, as the later
    // check that the work area's row has TypeId 2 shows. Output shared a container with the tab
    // group; with Output gone that container has one child left and disappears, so the tabs stand
    // directly under the root.
    EXPECT_EQ(Shape(site->Root()),
              "1(2(Work area Schema browser) 3(Watch list Breakpoint list Call stack Local variables))");
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    ASSERT_EQ(bottom.Tabs().size(), 1u);
    EXPECT_EQ(bottom.TabPanel(0), output);
    // A panel that is alone in its group is the group's active tab from the start, without having
    // been slid out.
    EXPECT_EQ(bottom.Tabs()[0].state, kActiveTabState);
    EXPECT_TRUE(site->HideZone(zeRight).Empty());

    const int strip = site->Ring().thickness;
    ASSERT_GT(strip, 0);
    // The strip takes the full width at the bottom of the client area. With a client of 800 by 600
    // and a thickness of 20 it is {0, 580, 800, 600}, and the root becomes 20 lower.
    EXPECT_EQ(bottom.StripRect(),
              (ui::TRect{0, site->ClientHeight() - strip, site->ClientWidth(), site->ClientHeight()}));
    EXPECT_EQ(site->Root()->ScreenRect().Height(), before.Height() - strip)
        << "the tree leaves the strip free";
    // The two actions exclude each other: once hidden, the panel can be pinned but not hidden
    // again.
    EXPECT_TRUE(output->Actions(cmdPin)->Enabled());
    EXPECT_FALSE(output->Actions(cmdAutoHide)->Enabled());
    SaveGrab("zone-with-tab.png");
}

TEST_F(DockAutoHideTest, ATabHidesItsWholeGroupAndTheWorkAreaStays) {
    EXPECT_FALSE(panels["Work area"]->Actions(cmdAutoHide)->Enabled()) << "the client part stays";
    // The container is remembered before the action runs, so the test can tell that this same
    // object went into the zone and was not replaced by a new one.
    TvzCustomDockingContainer* tabs = panels["Watch list"]->Container();
    // The menu is prepared before its item is clicked, as it would be when it opens. The click
    // then goes the menu's way instead of the caption button's.
    panels["Watch list"]->PopupMenu()->Prepare();
    panels["Watch list"]->PopupMenu()->AutoHideItem()->Click();
    EXPECT_TRUE(panels["Watch list"]->AutoHidden());
    EXPECT_EQ(panels["Watch list"]->AutoHideRoot(), tabs) << "the tab container went as a whole";
    EXPECT_EQ(tabs->AutoHideOrientation(), zeBottom) << "wide and low: the bottom zone";
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    ASSERT_EQ(bottom.Tabs().size(), 4u);
    for (const auto& tab : bottom.Tabs())
        EXPECT_EQ(tab.group, tabs) << "one group";
    EXPECT_EQ(Shape(site->Root()), "1(2(Work area Schema browser) Output)");
    EXPECT_TRUE(panels["Call stack"]->Actions(cmdPin)->Enabled());

    // Pinning through a panel other than the one that was hidden brings back the whole group,
    // since the group is what the zone holds. The tabs must return in their old order and next to
    // Output.
    panels["Call stack"]->SetAutoHide(false);
    EXPECT_TRUE(bottom.Empty());
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) Output))");
}

TEST_F(DockAutoHideTest, TheManagerSettingsDecideWhatMayAutoHide) {
    struct Case {
        const char* name;
        std::function<void()> set;
        bool watchList;
        bool output;
    };
    // Watch list sits in a tab container and Output does not, so the settings about tabs and tab
    // containers affect the first alone. Both would go to the bottom zone, which is why leaving
    // out that one edge disables both although the other three remain allowed.
    const Case cases[] = {
        {"defaults", [] {}, true, true},
        {"no tabs", [&] { manager->SetAutoHideTabs(ahtNone); }, false, true},
        {"no tab containers",
         [&] {
             manager->SetAutoHideContainers({cntVertical, cntHorizontal});
         },
         false, true},
        {"disabled", [&] { manager->SetAutoHideEnabled(false); }, false, false},
        {"not at the bottom",
         [&] {
             site->SetAllowAutoHide({uistyle::orLeft, uistyle::orTop, uistyle::orRight});
         },
         false, false},
    };
    for (const Case& c : cases) {
        // The settings live on the manager and the site and carry over from one case to the next.
        // They are put back here first, so that a case differs from the defaults by its own change
        // alone.
        manager->SetAutoHideEnabled(true);
        manager->SetAutoHideTabs(ahtAllTabs);
        manager->SetAutoHideContainers(
            {cntInside, cntVertical, cntHorizontal, cntInsideTop, cntInsideBottom});
        site->SetAllowAutoHide({uistyle::orLeft, uistyle::orTop, uistyle::orRight, uistyle::orBottom});
        c.set();
        // The enabled states are refreshed explicitly after the settings change and before they
        // are read.
        for (const char* caption : {"Watch list", "Output"})
            panels[caption]->UpdateActionStates();
        EXPECT_EQ(panels["Watch list"]->Actions(cmdAutoHide)->Enabled(), c.watchList) << c.name;
        EXPECT_EQ(panels["Output"]->Actions(cmdAutoHide)->Enabled(), c.output) << c.name;
    }
    // The last case left the bottom edge forbidden, so it is allowed again before the panel is
    // really hidden. With the active-tab setting the panel is its own root, not its container, and
    // the zone gets one tab instead of the four of the group.
    manager->SetAutoHideEnabled(true);
    site->SetAllowAutoHide({uistyle::orLeft, uistyle::orTop, uistyle::orRight, uistyle::orBottom});
    manager->SetAutoHideTabs(ahtActiveTab);
    panels["Watch list"]->UpdateActionStates();
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    EXPECT_EQ(panels["Watch list"]->AutoHideRoot(), panels["Watch list"]) << "one tab alone";
    EXPECT_EQ(site->HideZone(zeBottom).Tabs().size(), 1u);
}

// Data dragged in from another program and resting on a hidden tab opens its panel, even where only a
// click opens panels otherwise.
TEST_F(DockAutoHideTest, AForeignDragOverATabOpensItsPanel) {
    ui::TManualClockScope clock;
    // With this setting hovering alone does not open a panel, as the last settings test checks. If
    // the panel comes out here, it is the drag that opened it.
    manager->SetAutoHideStartAction(ahsClick);
    TvzDockingControl* browser = panels["Schema browser"];
    browser->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(zeRight);
    const ui::TPoint tab = site->ClientToScreen(TabCenter(right, 0));
    // The cursor is placed on the tab as well as reported through the drag call, so that a poll of
    // the pointer during the wait finds it resting there. One simulated second covers the default
    // delay of half a second and the slide.
    QCursor::setPos(tab.X, tab.Y);
    site->OleDragHover(tab, false);
    clock->Advance(1000);
    EXPECT_EQ(right.ShownPanel(), browser);
}

// The splitter of a slid-out panel resizes it: the new size is its hide size from then on.
TEST_F(DockAutoHideTest, TheSplitterOfASlidOutPanelResizesIt) {
    TvzDockingControl* browser = panels["Schema browser"];
    browser->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(zeRight);
    // Slides out tab 0 to 200 pixels without animation: the width is checked right afterwards,
    // with no clock to advance.
    right.Motion().SlideOut(0, 200, true);
    TvzAutoHideDockingSite* host = right.Host();
    ASSERT_EQ(host->Width(), 200);
    const ui::TRect bar = host->SplitterRect();
    ASSERT_FALSE(bar.IsEmpty());
    const ui::TPoint on{(bar.Left + bar.Right) / 2, (bar.Top + bar.Bottom) / 2};
    host->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(on.X, on.Y));
    // The host is attached to the right edge, so moving its splitter 40 pixels to the left makes
    // it wider: 200 + 40 = 240. The width must not change until the button is released.
    host->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(on.X - 40, on.Y));
    EXPECT_EQ(host->Width(), 200) << "only the feedback moves during the drag";
    EXPECT_FALSE(manager->CaptureMouse(panels["Output"])) << "no other control takes the mouse meanwhile";
    host->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(on.X - 40, on.Y));
    EXPECT_EQ(host->Width(), 240);
    // The size goes into the panel's placement, not just into the host's bounds, so the next slide
    // uses it as well.
    EXPECT_EQ(static_cast<TvzPlacementInfo&>(browser->Placement()).hideSize, 240);
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
    EXPECT_EQ(right.ShownPanel(), browser) << "the panel stays out";
    // Shows that the refusal during the drag was due to the drag: the same request succeeds once
    // the button is up. The capture is then given back so that it does not reach past the test.
    EXPECT_TRUE(manager->CaptureMouse(panels["Output"]));
    manager->CaptureMouse(nullptr);
}

// A slid-out panel squeezed by a small window keeps the cut hide size, and once the window grows back
// its host takes that size too: panel and splitter fill the host, with no blank band beside them.
TEST_F(DockAutoHideTest, ASlidOutPanelFillsItsHostAfterTheWindowShrinksAndGrowsBack) {
    const struct {
        const char* caption;
        TvzZoneEdge edge;
    } cases[] = {{"Schema browser", zeRight}, {"Output", zeBottom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // A fresh form for each case, since the previous one leaves a panel hidden, a cut size in
        // its placement and the form resized. Panel, zone and host are therefore looked up again
        // below.
        TearDown();
        SetUp();
        TvzDockingControl* panel = panels[c.caption];
        panel->Actions(cmdAutoHide)->Execute();
        TvzDockingHideZone& zone = site->HideZone(c.edge);
        zone.SlideControl(panel, true, true);
        TvzAutoHideDockingSite* host = zone.Host();
        // The size that matters runs across the strip: width for the right zone, height for the
        // bottom one. The checks below pick their dimension by this flag.
        const bool across = c.edge == zeRight;
        const int full = across ? host->Width() : host->Height();
        ASSERT_GT(full, 100);

        // Shrinking while the panel is out is what cuts the size. The placement is read at this
        // point because the later checks compare with the cut value, not with the original one.
        form->SetBounds(40, 30, 200, 150);
        const int cut = static_cast<TvzPlacementInfo&>(panel->Placement()).hideSize;
        EXPECT_LT(cut, full) << "cut to the small window";
        form->SetBounds(40, 30, 1000, 700);
        // The panel must still be out after both resizes; otherwise the host's size and the
        // panel's bounds below would say nothing about a slid-out panel.
        ASSERT_EQ(zone.ShownPanel(), panel);
        EXPECT_EQ(static_cast<TvzPlacementInfo&>(panel->Placement()).hideSize, cut)
            << "the cut is remembered";
        EXPECT_EQ(across ? host->Width() : host->Height(), cut);
        // The splitter lies on the host's inner side, at the left for the right zone and at the
        // top for the bottom zone. What remains from its far side to the host's opposite edge must
        // be exactly the panel's bounds, so a blank band of even one pixel fails.
        ui::TRect rest = host->ClientRect();
        (across ? rest.Left : rest.Top) = across ? host->SplitterRect().Right : host->SplitterRect().Bottom;
        EXPECT_EQ(panel->BoundsRect(), rest) << "the panel fills the host beside its splitter";
    }
}

// A drag of a slid-out panel's splitter ends as it began, the panel's size unchanged, at Escape, when
// another window takes the mouse or the keyboard, when a menu opens and at a press of another button,
// which offers no splitter menu.
TEST_F(DockAutoHideTest, TheSplitterDragOfASlidOutPanelEndsAsItWasAtEscapeALostMouseAMenuOrDeactivation) {
    // Builds an ending that presses another button while the left one is still held, hence the
    // left-button flag added to the keys. The point lies 40 pixels left of the splitter, where the
    // drag has already taken the mouse.
    const auto press = [](uint32_t msg, uintptr_t keys) {
        return [msg, keys](TvzAutoHideDockingSite* host) {
            const ui::TRect bar = host->SplitterRect();
            host->Perform(msg, keys | ui::MK_LBUTTON, ui::MakeLParam(bar.Left - 40, bar.Top + 20));
        };
    };
    const struct {
        const char* name;
        std::function<void(TvzAutoHideDockingSite*)> end;
    } cases[] = {
        {"Escape in the focused control",
         [this](TvzAutoHideDockingSite*) { panels["Work area"]->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0); }},
        {"lost mouse", [this](TvzAutoHideDockingSite*) { ui::SetCaptureControl(panels["Output"]); }},
        {"menu", [this](TvzAutoHideDockingSite*) { OpenAndCloseAMenu(form.get()); }},
        {"another window active",
         [this](TvzAutoHideDockingSite*) {
             // Deactivates the form and activates it again. The drag has to end at the first
             // message and must not resume at the second.
             form->Perform(ui::WM_ACTIVATE, 0, 0);
             form->Perform(ui::WM_ACTIVATE, 1, 0);
         }},
        {"right button", press(ui::WM_RBUTTONDOWN, ui::MK_RBUTTON)},
        {"middle button", press(ui::WM_MBUTTONDOWN, ui::MK_MBUTTON)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ui::Application->ProcessMessages(); // the mouse is captured for an active application only
        TvzDockingControl* browser = panels["Schema browser"];
        browser->Actions(cmdAutoHide)->Execute();
        TvzDockingHideZone& right = site->HideZone(zeRight);
        right.Motion().SlideOut(0, 200, true);
        TvzAutoHideDockingSite* host = right.Host();
        const ui::TRect bar = host->SplitterRect();
        const ui::TPoint on{(bar.Left + bar.Right) / 2, (bar.Top + bar.Bottom) / 2};
        host->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(on.X, on.Y));
        host->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(on.X - 40, on.Y));
        // Makes sure that a drag is really in progress. Without this the checks after the ending
        // would also pass for a drag that had not begun.
        ASSERT_EQ(ui::GetCaptureControl(), host);
        int menus = 0;
        // Counts the times the splitter's menu is offered and refuses it each time, so that no
        // real menu opens and blocks the test.
        manager->OnSplitterPopup = [&](TvzCustomDockingManager*, TvzCustomDockingControl*, ui::TShiftState,
                                       bool& allow, ui::TPoint) {
            ++menus;
            allow = false;
        };

        c.end(host);
        EXPECT_EQ(menus, 0) << "the splitter's menu was offered";
        // In the lost-mouse case Output took the capture itself and still holds it. It is released
        // here so that the next check can ask the same of every case: nobody holds the mouse.
        if (ui::GetCaptureControl() == panels["Output"]) ui::SetCaptureControl(nullptr);
        EXPECT_EQ(ui::GetCaptureControl(), nullptr);
        EXPECT_FALSE(manager->HideSplitterDragging());
        // Plays on as if the user had not noticed the end: another move and a release at 60 pixels
        // from the start. A drag that was still alive would resize the host to 260 here, so a
        // width of 200 proves that it is over.
        host->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(on.X - 60, on.Y));
        host->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(on.X - 60, on.Y));
        EXPECT_EQ(host->Width(), 200) << "the panel kept its size";
        // The placement still holds 0: no size has been stored for this panel. The 200 pixels were
        // given to the slide directly, and an aborted drag must not write them or any other value.
        EXPECT_EQ(static_cast<TvzPlacementInfo&>(browser->Placement()).hideSize, 0);
        EXPECT_EQ(right.ShownPanel(), browser);
    }
}

// Clearing the zones (before a layout is read) lets every group go, whatever each takes with it.
TEST_F(DockAutoHideTest, ClearingTheZonesLetsEveryControlGo) {
    // Two controls in the bottom zone, one of them a group of four tabs, and one at the right.
    // Clearing therefore has to cope with a single entry that takes several tabs with it.
    panels["Output"]->Actions(cmdAutoHide)->Execute();
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    panels["Schema browser"]->Actions(cmdAutoHide)->Execute();
    site->ClearHideZones();
    // Call stack was not hidden itself but went with Watch list's group, so it shows that the
    // members of a group are released too. The panels end up closed, not docked: auto-hidden is
    // false while the dock state stays hidden.
    for (const char* caption : {"Output", "Watch list", "Call stack", "Schema browser"}) {
        EXPECT_FALSE(panels[caption]->AutoHidden()) << caption;
        EXPECT_EQ(panels[caption]->DockState(), dsHidden) << caption;
    }
    EXPECT_TRUE(site->HideZone(zeBottom).Empty());
    EXPECT_TRUE(site->HideZone(zeRight).Empty());
}

// The splitter beside a slid-out panel shows the manager's splitter cursor and offers its menu.
TEST_F(DockAutoHideTest, TheSplitterOfASlidOutPanelShowsTheSplitterCursorAndOffersTheMenu) {
    ui::TManualClockScope clock;
    TvzDockingControl* browser = panels["Schema browser"];
    browser->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(zeRight);
    PointAt(TabCenter(right, 0));
    clock->Advance(1000);
    TvzAutoHideDockingSite* host = right.Host();
    ASSERT_TRUE(host->Visible());
    const ui::TRect splitter = host->SplitterRect();
    ASSERT_FALSE(splitter.IsEmpty());
    // The middle of the splitter across, and 20 pixels down from its top. The points at
    // splitter.Right + 20 used below lie on the panel's side of the host, off the splitter.
    const ui::TPoint on{(splitter.Left + splitter.Right) / 2, splitter.Top + 20};
    manager->SetSplitterHCursor(ui::crSizeWE);
    host->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(on.X, on.Y));
    EXPECT_EQ(host->Cursor(), ui::crSizeWE) << "left and right zones size across";
    host->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(splitter.Right + 20, on.Y));
    // The cursor must go back once the pointer leaves the splitter, or the sizing cursor would
    // stay on over the rest of the host.
    EXPECT_EQ(host->Cursor(), ui::crDefault);

    std::vector<TvzCustomDockingControl*> asked;
    manager->OnSplitterPopup = [&](TvzCustomDockingManager*, TvzCustomDockingControl* control,
                                   ui::TShiftState, bool& allow, ui::TPoint) {
        asked.push_back(control);
        allow = false;
    };
    host->Perform(ui::WM_RBUTTONDOWN, ui::MK_RBUTTON, ui::MakeLParam(splitter.Right + 20, on.Y));
    EXPECT_TRUE(asked.empty()) << "off the splitter";
    host->Perform(ui::WM_RBUTTONDOWN, ui::MK_RBUTTON, ui::MakeLParam(on.X, on.Y));
    host->Perform(ui::WM_RBUTTONUP, 0, ui::MakeLParam(on.X, on.Y));
    // Asked exactly once, and about the panel that is out, not about the host that received the
    // click.
    EXPECT_EQ(asked, (std::vector<TvzCustomDockingControl*>{browser}));
}

TEST_F(DockAutoHideTest, HoveringTheTabSlidesThePanelOutAndLeavingSlidesItBack) {
    ui::TManualClockScope clock;
    TvzDockingControl* output = panels["Schema browser"];
    output->Actions(cmdAutoHide)->Execute();
    ASSERT_EQ(output->AutoHideOrientation(), zeRight) << "tall and nearer the right edge";
    TvzDockingHideZone& right = site->HideZone(zeRight);
    // A reference, so it reads the placement as it is at the time of each use. No size has been
    // stored by a resize yet, and the expected extent is the width the panel had when docked.
    const auto& placement = static_cast<TvzPlacementInfo&>(output->Placement());
    ASSERT_EQ(HideSizeFor(zeRight, placement.hideSize, placement), 220) << "its docked width";

    PointAt(TabCenter(right, 0));
    // Stops one millisecond short of the 500 of the default delay: nothing may show yet. The next
    // millisecond completes the delay, and the 10 after it bring the first step of the slide.
    clock->Advance(499);
    EXPECT_FALSE(right.Host()->Visible());
    clock->Advance(1);
    clock->Advance(10);
    EXPECT_TRUE(right.Host()->Visible());
    EXPECT_EQ(right.ShownPanel(), output);
    // The first step is 15 pixels. At that pace the 220 pixels take 15 steps, 14 of 15 pixels and
    // a last one of 10, so the 300 milliseconds that follow leave room to spare.
    EXPECT_EQ(right.Host()->Width(), 15) << "out by a tenth of the speed each step";
    clock->Advance(300);
    const int strip = site->Ring().thickness;
    // The host ends where the strip begins and covers the client's full height. In a client 1000
    // wide with a strip of 20 it would reach from 760 to 980.
    EXPECT_EQ(right.Host()->BoundsRect(), (ui::TRect{site->ClientWidth() - strip - 220, 0,
                                                     site->ClientWidth() - strip, site->ClientHeight()}));
    EXPECT_EQ(output->Parent(), right.Host());
    EXPECT_TRUE(output->ui::TControl::Visible());
    SaveGrab("panel-slid-out.png");

    PointAt({10, 10}); // over the work area
    clock->Advance(500);
    EXPECT_TRUE(right.Host()->Visible()) << "the hide waits out the interval, then slides";
    clock->Advance(300);
    EXPECT_FALSE(right.Host()->Visible());
    EXPECT_EQ(right.ShownPanel(), nullptr);
    // Back in the zone the panel counts as hidden but keeps its auto-hidden mark. That mark is
    // what tells it from a closed panel, which has the same dock state.
    EXPECT_EQ(output->DockState(), dsHidden);
    EXPECT_TRUE(output->AutoHidden());
}

TEST_F(DockAutoHideTest, AClickedTabKeepsItsFocusedPanelOutUntilPinnedBack) {
    ui::TManualClockScope clock;
    TvzDockingControl* output = panels["Schema browser"];
    output->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(zeRight);
    const ui::TPoint tab = TabCenter(right, 0);
    // The press alone opens the panel; no release is sent. Unlike a hover it also makes the panel
    // active, and that keeps it out when the pointer moves away.
    site->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(tab.X, tab.Y));
    clock->Advance(1000);
    ASSERT_EQ(right.ShownPanel(), output);
    EXPECT_EQ(manager->ActiveControl(), output);
    PointAt({10, 10});
    // Two seconds are well beyond the delay and the slide back that hide a panel which was only
    // hovered out, so an unfocused panel would be gone by now.
    clock->Advance(2000);
    EXPECT_EQ(right.ShownPanel(), output) << "the focused panel stays out";

    ClickCaptionButton(output, 3);
    EXPECT_FALSE(output->AutoHidden());
    EXPECT_TRUE(right.Empty());
    EXPECT_FALSE(right.Host()->Visible());
    EXPECT_EQ(output->DockState(), dsDocked);
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) Output))");
    // The time in the zone must not change the side on which the panel is aligned, or it would
    // come back in another place than it left.
    EXPECT_EQ(output->Alignment(), alnRight);
    EXPECT_EQ(site->DockClientRect(), site->ClientRect()) << "no strip left";
}

// The close button of a slid-out panel closes that panel alone, as it closes a docked one: out of its
// zone, its tab gone, nothing else coming out in its place, and the strip gone with the zone's last
// tab. Made visible again, it goes back where it was: docked, or into its auto-hidden group, out of
// the zone. Alone in its zone or one of a group, on each edge, and active (clicked out) or only
// hovered out.
TEST_F(DockAutoHideTest, TheCloseButtonOfASlidOutPanelClosesItAloneAndViewPutsItBack) {
    const struct {
        const char* closed;
        const char* group; // the panel whose auto-hide hides the group
        TvzAlignment alignment;
        TvzZoneEdge edge;
        std::size_t tabsLeft;
        bool click;
    } cases[] = {{"Schema browser", "Schema browser", alnRight, zeRight, 0, true},
                 {"Schema browser", "Schema browser", alnRight, zeRight, 0, false},
                 {"Schema browser", "Schema browser", alnLeft, zeLeft, 0, true},
                 {"Output", "Output", alnRight, zeBottom, 0, true},
                 {"Call stack", "Watch list", alnClient, zeBottom, 3, true},
                 {"Call stack", "Watch list", alnClient, zeBottom, 3, false}};
    // The number of tabs left follows from the group: a panel hidden alone leaves 0, Call stack
    // leaves 3 of its group's 4. Output shows that the edge is not the panel's own alignment: it
    // is aligned right, yet its container sits at the bottom and it goes into the bottom zone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.closed) + (c.click ? ", clicked" : ", hovered") + " on edge " +
                     std::to_string(c.edge));
        TearDown();
        SetUp();
        // The clock lives inside the loop body, so it goes at the end of a case, also through the
        // continue below, before the next case tears the form down.
        ui::TManualClockScope clock;
        TvzDockingControl* panel = panels[c.closed];
        if (panel->Alignment() != c.alignment) panel->SetAlignment(c.alignment);
        // Place and tree shape are recorded while the panel is still docked, but after a change of
        // alignment, because that is the state it has to return to.
        const ui::TRect docked = panel->ScreenRect();
        const std::string tree = Shape(site->Root());
        panels[c.group]->Actions(cmdAutoHide)->Execute();
        TvzDockingHideZone& zone = site->HideZone(c.edge);
        // The panel itself when it was hidden alone, or the tab container when a group went. Kept
        // to check later that the panel rejoins this same object and not a new group.
        TvzCustomDockingControl* group = panel->AutoHideRoot();
        ASSERT_NE(group, nullptr);
        const std::vector<std::string> groupTabs = TabCaptions(zone);
        int index = 0;
        // Looks up the panel's tab and stops at the end of the list, so a missing tab shows as a
        // failed assertion and not as an access past the tabs.
        while (index < static_cast<int>(zone.Tabs().size()) && zone.TabPanel(index) != panel)
            ++index;
        ASSERT_LT(index, static_cast<int>(zone.Tabs().size()));
        const ui::TPoint at = TabCenter(zone, index);
        if (c.click)
            site->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(at.X, at.Y));
        else
            PointAt(at);
        clock->Advance(1000);
        ASSERT_EQ(zone.ShownPanel(), panel);
        // Separates the two ways out: a clicked panel is active and a hovered one is not. The
        // close button has to work for both.
        ASSERT_EQ(manager->ActiveControl() == panel, c.click);

        ClickCaptionButton(panel, 0);
        clock->Advance(1000);
        // Moves the pointer off the strip and waits again. If another panel of the group were
        // about to slide out or the host were left open, two more seconds would bring it to light.
        PointAt({site->ClientWidth() / 2, site->ClientHeight() / 2}); // the mouse leaves
        clock->Advance(2000);
        EXPECT_EQ(zone.ShownPanel(), nullptr) << "no other panel comes out in its place";
        EXPECT_FALSE(zone.Host()->Visible());
        EXPECT_FALSE(panel->AutoHidden());
        EXPECT_FALSE(panel->Visible());
        EXPECT_EQ(panel->DockState(), dsHidden);
        EXPECT_EQ(zone.Tabs().size(), c.tabsLeft) << "its tab went, and only its tab";
        for (std::size_t i = 0; i < zone.Tabs().size(); ++i)
            EXPECT_NE(zone.TabPanel(static_cast<int>(i)), panel);
        EXPECT_EQ(zone.Empty(), c.tabsLeft == 0);
        // Checked twice, by the windows and by the rectangles the layout keeps, as one can be
        // right while the other still leaves room for a strip that has gone.
        EXPECT_EQ(TreeArea(), site->DockClientRect()) << "the tree takes all that the strips leave";
        EXPECT_EQ(TreeArea(true), site->DockClientRect()) << "and the layout says so";
        if (c.tabsLeft == 0) {
            EXPECT_EQ(TreeArea(), site->ClientRect()) << "no strip left";
        }

        panel->MakeVisible();
        EXPECT_TRUE(panel->Visible());
        // Without tabs left the panel had been alone, so it must dock again in its old place. The
        // checks after the continue concern only a panel that returns to a group still in the
        // zone.
        if (c.tabsLeft == 0) {
            EXPECT_EQ(panel->DockState(), dsDocked);
            EXPECT_EQ(Shape(site->Root()), tree) << "back where it was docked";
            EXPECT_EQ(panel->ScreenRect(), docked);
            continue;
        }
        EXPECT_EQ(panel->AutoHideRoot(), group) << "back in its group, auto-hidden with it";
        EXPECT_EQ(Shape(group), "3(Watch list Breakpoint list Call stack Local variables)");
        EXPECT_EQ(TabCaptions(zone), groupTabs);
        clock->Advance(1000);
        EXPECT_EQ(zone.ShownPanel(), panel) << "out of the zone, as View shows it";
        EXPECT_EQ(manager->ActiveControl(), panel);
        // Panel and group each bring an active state of their own when they are joined again. One
        // active tab must remain, since that is how the zone knows which panel of the group stands
        // for it.
        EXPECT_EQ(std::count_if(zone.Tabs().begin(), zone.Tabs().end(),
                                [](const TvzHiddenTab& t) { return t.state == kActiveTabState; }),
                  1)
            << "the group keeps one active tab";
        // While it is slid out the panel counts as docked, in the zone's host; it becomes hidden
        // again when it slides back.
        EXPECT_EQ(panel->DockState(), dsDocked) << "in the host";
        for (const TvzCustomDockingSite* other : manager->Sites())
            EXPECT_FALSE(other->IsFloating()) << "nothing floats";
    }
}

// Closing the panels of an auto-hidden group one by one, each slid out by its tab: the last one takes
// the group and the strip with it.
TEST_F(DockAutoHideTest, ClosingEveryPanelOfAHiddenGroupTakesTheGroupAndItsStripAway) {
    ui::TManualClockScope clock;
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    for (const char* caption : {"Breakpoint list", "Watch list", "Local variables", "Call stack"}) {
        SCOPED_TRACE(caption);
        TvzDockingControl* panel = panels[caption];
        // The index is searched anew for every panel, because each closing shifts the tabs behind
        // it. The loop has no end of its own and relies on the panel still having a tab.
        const ui::TPoint tab = TabCenter(bottom, [&] {
            int index = 0;
            while (bottom.TabPanel(index) != panel)
                ++index;
            return index;
        }());
        site->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(tab.X, tab.Y));
        clock->Advance(1000);
        ASSERT_EQ(bottom.ShownPanel(), panel);
        ClickCaptionButton(panel, 0);
        clock->Advance(1000);
        EXPECT_EQ(panel->DockState(), dsHidden);
        EXPECT_EQ(bottom.ShownPanel(), nullptr);
    }
    EXPECT_TRUE(bottom.Empty());
    // The strip's space must be given back at the latest when the last tab goes. The dock area,
    // the windows and the tree's shape are each checked for it.
    EXPECT_EQ(site->DockClientRect(), site->ClientRect());
    EXPECT_EQ(TreeArea(), site->ClientRect()) << "no strip left";
    EXPECT_EQ(Shape(site->Root()), "1(2(Work area Schema browser) Output)");
    const std::string saved = Save();
    Load(saved);
    EXPECT_TRUE(bottom.Empty()) << "read back";
    // Comparing the two strings inside EXPECT_TRUE keeps a failure from printing both layouts in
    // full.
    EXPECT_TRUE(Save() == saved) << "the layout writes the same bytes";
}

// What a panel closed out of its auto-hidden group remembers outlives a restart, and so does the group
// it went back into.
TEST_F(DockAutoHideTest, APanelClosedOutOfItsHiddenGroupGoesBackIntoItAfterARestart) {
    ui::TManualClockScope clock;
    TvzDockingControl* calls = panels["Call stack"];
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    bottom.SlideControl(calls, true, true);
    // Closes the panel by a direct call while it is out, without the caption button. Its group
    // stays in the zone with three tabs, so there is something to return to after the layout is
    // read back.
    ASSERT_TRUE(calls->Hide(false));
    Load(Save());
    EXPECT_EQ(calls->DockState(), dsHidden);
    ASSERT_EQ(TabCaptions(bottom),
              (std::vector<std::string>{"Watch list", "Breakpoint list", "Local variables"}));

    calls->MakeVisible();
    clock->Advance(1000);
    EXPECT_EQ(bottom.ShownPanel(), calls);
    Load(Save());
    // Call stack returns between Breakpoint list and Local variables, where it was before, not at
    // the end. The second round through the layout checks that this order is stored.
    EXPECT_EQ(TabCaptions(bottom),
              (std::vector<std::string>{"Watch list", "Breakpoint list", "Call stack", "Local variables"}));
    EXPECT_TRUE(calls->AutoHidden());
    EXPECT_EQ(calls->AutoHideRoot(), panels["Watch list"]->AutoHideRoot());
    EXPECT_EQ(Shape(site->Root()), "1(2(Work area Schema browser) Output)");
}

// The users' moves: the debugging views' group pinned to the bottom edge, each panel slid out by its
// tab and closed until none is left (in some order), maybe a restart, then View > Call stack and
// View > Watches. The group went, so each comes back where the group was docked, beside Output, and
// the second joins the first as a tab: never as a tab beside the work area.
TEST_F(DockAutoHideTest, PanelsOfAGroupThatWentComeBackWhereTheGroupWasDocked) {
    // The expected tab order depends on the order of closing. In the third case Watch list is
    // closed last, after Call stack, and joins behind it; in the others it was closed before Call
    // stack and joins in front.
    const struct {
        std::vector<const char*> closed;
        bool restart;
        const char* afterCallStack;
        const char* afterWatches;
    } cases[] = {
        {{"Watch list", "Breakpoint list", "Call stack", "Local variables"},
         false,
         "1(2(Work area Schema browser) 2(Call stack Output))",
         "1(2(Work area Schema browser) 2(3(Watch list Call stack) Output))"},
        {{"Watch list", "Breakpoint list", "Call stack", "Local variables"},
         true,
         "1(2(Work area Schema browser) 2(Call stack Output))",
         "1(2(Work area Schema browser) 2(3(Watch list Call stack) Output))"},
        {{"Local variables", "Call stack", "Breakpoint list", "Watch list"},
         false,
         "1(2(Work area Schema browser) 2(Call stack Output))",
         "1(2(Work area Schema browser) 2(3(Call stack Watch list) Output))"},
        {{"Breakpoint list", "Watch list", "Local variables", "Call stack"},
         true,
         "1(2(Work area Schema browser) 2(Call stack Output))",
         "1(2(Work area Schema browser) 2(3(Watch list Call stack) Output))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.closed.front()) + " first" + (c.restart ? ", restarted" : ""));
        TearDown();
        SetUp();
        ui::TManualClockScope clock;
        // Measured while the group is still docked. Once the group has gone there is nothing left
        // to measure, yet the first panel to come back must get this height.
        const int groupHeight = panels["Watch list"]->Container()->ScreenRect().Height();
        panels["Watch list"]->Actions(cmdAutoHide)->Execute();
        TvzDockingHideZone& bottom = site->HideZone(zeBottom);
        for (const char* caption : c.closed) {
            TvzDockingControl* panel = panels[caption];
            int index = 0;
            while (bottom.TabPanel(index) != panel)
                ++index;
            const ui::TPoint tab = TabCenter(bottom, index);
            site->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(tab.X, tab.Y));
            clock->Advance(1000);
            ASSERT_EQ(bottom.ShownPanel(), panel);
            ClickCaptionButton(panel, 0);
            clock->Advance(1000);
        }
        ASSERT_TRUE(bottom.Empty());
        ASSERT_EQ(Shape(site->Root()), "1(2(Work area Schema browser) Output)");
        // The layout is saved first and read straight back, which stands for a restart. What the
        // closed panels remember about the vanished group has to survive it.
        if (c.restart) Load(Save());

        panels["Call stack"]->MakeVisible();
        // The first panel returns alone, so it stands beside Output without a tab container. The
        // container of type 3 appears only when the second panel joins it.
        EXPECT_EQ(Shape(site->Root()), c.afterCallStack);
        EXPECT_EQ(panels["Call stack"]->ScreenRect().Height(), groupHeight) << "as high as the group was";
        panels["Watch list"]->MakeVisible();
        EXPECT_EQ(Shape(site->Root()), c.afterWatches);
        for (const TvzCustomDockingSite* other : manager->Sites())
            EXPECT_FALSE(other->IsFloating()) << "nothing floats";
        EXPECT_EQ(panels["Work area"]->Container()->TypeId(), 2) << "the work area keeps its row";

        // Pinning the group again hides the group alone.
        panels["Watch list"]->Actions(cmdAutoHide)->Execute();
        EXPECT_TRUE(panels["Watch list"]->AutoHidden());
        EXPECT_TRUE(panels["Call stack"]->AutoHidden());
        EXPECT_FALSE(panels["Work area"]->AutoHidden());
        EXPECT_EQ(panels["Work area"]->DockState(), dsDocked);
        EXPECT_EQ(Shape(site->Root()), "1(2(Work area Schema browser) Output)");
    }
}

// Rebuilding a zone's tabs (another control hidden there, a panel back into the group) leaves each
// group's active tab as the last slide made it, whatever tab its container has in front.
TEST_F(DockAutoHideTest, AnAutoHiddenGroupKeepsItsActiveTab) {
    ui::TManualClockScope clock;
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    // Captions of the active tabs in the whole zone, in tab order. There is one for each group, so
    // a zone with two groups gives two.
    const auto active = [&] {
        std::vector<std::string> captions;
        for (std::size_t i = 0; i < bottom.Tabs().size(); ++i)
            if (bottom.Tabs()[i].state == kActiveTabState)
                captions.push_back(bottom.TabPanel(static_cast<int>(i))->Caption());
        return captions;
    };
    ASSERT_EQ(active(), std::vector<std::string>{"Watch list"}) << "the tab in front of the container";
    // Tab 2 is Call stack: the order is Watch list, Breakpoint list, Call stack, Local variables.
    // Sliding it out makes it the group's active tab, and it has to stay so after the panel has
    // gone back.
    PointAt(TabCenter(bottom, 2));
    clock->Advance(1000);
    ASSERT_EQ(bottom.ShownPanel(), panels["Call stack"]);
    // A third of the way down lies in the work area, clear of the bottom strip and of the panel
    // above it, so the panel slides back in.
    PointAt({site->ClientWidth() / 2, site->ClientHeight() / 3});
    clock->Advance(2000);
    ASSERT_EQ(bottom.ShownPanel(), nullptr);

    panels["Output"]->Actions(cmdAutoHide)->Execute();
    EXPECT_EQ(active(), (std::vector<std::string>{"Call stack", "Output"})) << "another control hidden there";
    ASSERT_TRUE(panels["Local variables"]->Hide(false));
    EXPECT_EQ(active(), (std::vector<std::string>{"Call stack", "Output"})) << "another panel closed";
    TvzCustomDockingContainer* group = panels["Watch list"]->Container();
    // Puts Local variables back into the hidden group next to Watch list. The zone has to rebuild
    // its tabs for this, and the newcomer must not take over as the active one.
    group->InsertChild(panels["Watch list"], false, panels["Local variables"]);
    EXPECT_EQ(active(), (std::vector<std::string>{"Call stack", "Output"})) << "a panel back in the group";
    Load(Save());
    EXPECT_EQ(active(), (std::vector<std::string>{"Call stack", "Output"})) << "a restart";
}

TEST_F(DockAutoHideTest, AClickInAnotherZoneHidesThePanelShownThere) {
    manager->SetAutoHideTabs(ahtActiveTab); // one tab at a time
    ui::TManualClockScope clock;
    panels["Output"]->Actions(cmdAutoHide)->Execute();
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    panels["Schema browser"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    ASSERT_EQ(bottom.Tabs().size(), 2u);
    // The second tab must start beyond the end of the first, not directly at it: after a tab that
    // runs from 0 to 60 it starts at 61 or later.
    EXPECT_GT(bottom.Tabs()[1].left, bottom.Tabs()[0].left + bottom.Tabs()[0].width)
        << "a gap between groups";

    TvzDockingHideZone& right = site->HideZone(zeRight);
    right.Motion().SlideOut(0, 200, true);
    ASSERT_EQ(right.ShownPanel(), panels["Schema browser"]);
    const ui::TPoint tab = TabCenter(bottom, 1);
    site->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(tab.X, tab.Y));
    // Checked before the clock moves. The panel in the other zone has to go at the press itself,
    // without waiting for the delay or for an animation.
    EXPECT_EQ(right.ShownPanel(), nullptr);
    EXPECT_FALSE(right.Host()->Visible());
    clock->Advance(1000);
    EXPECT_EQ(bottom.ShownPanel(), panels["Watch list"]);
}

TEST_F(DockAutoHideTest, ClosingOrFreeingAnAutoHiddenPanelEmptiesItsZone) {
    manager->SetAutoHideTabs(ahtActiveTab); // one tab at a time
    panels["Output"]->Actions(cmdAutoHide)->Execute();
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    // Tab 0 is Output, which was hidden first. The test thus closes a panel that is out and then
    // frees one that is still inside the strip.
    bottom.Motion().SlideOut(0, 200, true);
    EXPECT_TRUE(panels["Output"]->Hide(false));
    EXPECT_FALSE(panels["Output"]->AutoHidden());
    EXPECT_EQ(panels["Output"]->DockState(), dsHidden);
    EXPECT_FALSE(bottom.Host()->Visible());
    ASSERT_EQ(bottom.Tabs().size(), 1u);
    // Deleting the panel directly, without closing it first, must still take its tab away, and the
    // strip's space with it.
    delete panels["Watch list"];
    EXPECT_TRUE(bottom.Empty());
    EXPECT_EQ(site->DockClientRect(), site->ClientRect());
}

TEST_F(DockAutoHideTest, APanelOutStaysOutWhileAnotherIsDragged) {
    ui::TManualClockScope clock;
    panels["Schema browser"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(zeRight);
    right.Motion().SlideOut(0, 200, true);
    TvzDockingControl* output = panels["Output"];
    auto* mover = dynamic_cast<TvzMover*>(manager->Mover(output));
    ASSERT_NE(mover, nullptr);
    // Starts the drag of a docked panel from a point in its caption area. The state that matters
    // is that the mover is active, as the next assertion makes sure.
    mover->StartMove(output, output->ClientToScreen({20, 5}));
    ASSERT_TRUE(mover->Active());
    // Tells the zone of a pointer far from its panel, which would normally start the wait before
    // hiding. The same call is repeated after the drag and must then start it.
    right.MouseMove({10, 10});
    EXPECT_FALSE(right.Motion().HidePending()) << "the panel may be the drop's target";
    clock->Advance(2000);
    EXPECT_EQ(right.ShownPanel(), panels["Schema browser"]);

    mover->Finish(false);
    right.MouseMove({10, 10});
    EXPECT_TRUE(right.Motion().HidePending()) << "once the drag is over, leaving the panel hides it";
}

// The program's default: a tab hides its whole group, and one of the group's panels is slid out.
class DockAutoHideGroupTest : public DockAutoHideTest {
protected:
    // Runs again for each case of the loops below, since SetUp is virtual: each case starts with
    // the group hidden and Breakpoint list out. The first assertion makes sure that the whole
    // group went and not the one tab.
    void SetUp() override {
        DockAutoHideTest::SetUp();
        panels["Watch list"]->Actions(cmdAutoHide)->Execute();
        ASSERT_EQ(panels["Watch list"]->AutoHideRoot(), panels["Watch list"]->Container());
        bottom().SlideControl(panels["Breakpoint list"], true, true);
        ASSERT_EQ(bottom().ShownPanel(), panels["Breakpoint list"]);
    }
    // Looks the zone up at every call instead of keeping a reference, so it stays valid when a
    // test sets the form up again.
    TvzDockingHideZone& bottom() { return site->HideZone(zeBottom); }
};

TEST_F(DockAutoHideGroupTest, FreeingAPanelOfTheGroupTakesItOutOfTheHostAndTheZone) {
    // Freeing the panel that is out must close the host; freeing another one must leave the shown
    // panel alone.
    const struct {
        const char* freed;
        const char* shownAfter;
    } cases[] = {{"Breakpoint list", nullptr}, {"Call stack", "Breakpoint list"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freed);
        TearDown();
        SetUp();
        delete panels[c.freed];
        EXPECT_EQ(bottom().ShownPanel(), c.shownAfter ? panels[c.shownAfter] : nullptr);
        EXPECT_EQ(bottom().Host()->Visible(), c.shownAfter != nullptr);
        ASSERT_EQ(bottom().Tabs().size(), 3u);
        // The freed panel's pointer serves for comparison alone. Its entry is taken out of the map
        // further down, after these checks.
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_NE(bottom().TabPanel(tab), panels[c.freed]);
        EXPECT_EQ(std::count_if(bottom().Tabs().begin(), bottom().Tabs().end(),
                                [](const TvzHiddenTab& t) { return t.state == kActiveTabState; }),
                  1)
            << "the group keeps one active tab";
        panels.erase(c.freed);
        // What stays still slides out and pins back.
        bottom().SlideControl(panels["Local variables"], true, true);
        EXPECT_EQ(bottom().ShownPanel(), panels["Local variables"]);
        // Pinning one panel brings back all that remains of the group, so the zone is empty
        // afterwards.
        panels["Local variables"]->Pin();
        EXPECT_TRUE(bottom().Empty());
    }
}

TEST_F(DockAutoHideGroupTest, EveryPanelOfAGroupWithoutImagesShowsItsCaption) {
    ASSERT_EQ(bottom().Tabs().size(), 4u);
    for (const TvzHiddenTab& tab : bottom().Tabs()) {
        EXPECT_TRUE(tab.showCaption) << rtl::Utf16ToUtf8(tab.caption);
        EXPECT_GT(tab.width, 40) << rtl::Utf16ToUtf8(tab.caption);
    }
    // The panel is put away at once and the events are processed before the picture is taken, so
    // that it shows the strip with nothing in front of it.
    bottom().Motion().HideAtOnce();
    uitest::ProcessEvents();
    SaveGrab("group-tabs.png");
}

TEST_F(DockAutoHideGroupTest, ExitingWithAPanelSlidOutFreesEveryControlOnce) {
    // Finalize runs first, while the form still exists, and has to empty the zone and its host.
    // The form goes after that, and a panel that was still held in both places would be freed
    // twice.
    manager->Finalize();
    EXPECT_TRUE(bottom().Empty());
    EXPECT_EQ(bottom().ShownPanel(), nullptr);
    form.reset(); // the sanitizer sees any use of a freed panel here
}

// Told once for each panel that goes: a panel freed twice, or never, shows in the counts without a
// sanitizer.
class TFreeCounter : public data::TComponent {
public:
    // Has no owner, so it lives on the test's stack. It must outlive the panels it watches, which
    // holds because the form is reset inside the test.
    TFreeCounter() : data::TComponent(nullptr) {}
    std::map<const data::TComponent*, int> freed;

protected:
    // The base class is told first, then the removal is counted. Pointers serve as keys only, as
    // the component is already being destroyed.
    void Notification(data::TComponent* component, data::TOperation operation) override {
        data::TComponent::Notification(component, operation);
        if (operation == data::opRemove) ++freed[component];
    }
};

TEST_F(DockAutoHideGroupTest, ExitingWithAPanelSlidOutFreesEachPanelExactlyOnce) {
    TFreeCounter counter;
    std::vector<const data::TComponent*> all;
    for (const auto& [caption, panel] : panels) {
        // Registers the counter with each panel, so that its destruction is reported. The pointers
        // are also kept in a separate list, to be looked up once the panels are gone.
        panel->FreeNotification(&counter);
        all.push_back(panel);
    }
    manager->Finalize();
    form.reset();
    for (const data::TComponent* panel : all)
        EXPECT_EQ(counter.freed[panel], 1);
    EXPECT_EQ(counter.freed.size(), all.size());
}

TEST_F(DockAutoHideTest, TheLayoutKeepsTheZonesTheirTabsAndTheirStates) {
    manager->SetAutoHideTabs(ahtActiveTab); // one tab at a time
    const std::string docked = Save();
    panels["Output"]->Actions(cmdAutoHide)->Execute();
    panels["Watch list"]->Actions(cmdAutoHide)->Execute();
    panels["Schema browser"]->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& bottom = site->HideZone(zeBottom);
    // Output is alone in its group and would be active by itself, as the first test shows. Setting
    // it to 0 makes a state that can only come back from the saved layout, not from a fresh
    // calculation.
    bottom.SetTabStates({0, kActiveTabState});
    const std::string hidden = Save();

    // Reading the docked layout first clears the zones, so the next reading has to build them up
    // from the data and cannot profit from what was still there.
    Load(docked);
    EXPECT_TRUE(bottom.Empty());
    EXPECT_FALSE(panels["Output"]->AutoHidden());
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);

    Load(hidden);
    ASSERT_EQ(bottom.Tabs().size(), 2u);
    EXPECT_EQ(bottom.TabPanel(0), panels["Output"]);
    EXPECT_EQ(bottom.TabPanel(1), panels["Watch list"]);
    EXPECT_EQ(bottom.Tabs()[0].state, 0);
    EXPECT_EQ(bottom.Tabs()[1].state, kActiveTabState);
    ASSERT_EQ(site->HideZone(zeRight).Tabs().size(), 1u);
    EXPECT_EQ(site->HideZone(zeRight).TabPanel(0), panels["Schema browser"]);
    EXPECT_TRUE(site->HideZone(zeLeft).Empty());
    for (const char* caption : {"Output", "Watch list", "Schema browser"}) {
        EXPECT_TRUE(panels[caption]->AutoHidden()) << caption;
        EXPECT_EQ(panels[caption]->DockState(), dsHidden) << caption;
    }
    EXPECT_EQ(panels["Output"]->AutoHideOrientation(), zeBottom);
    // Three controls are gone from the tree. The work area lost its only neighbour and stands
    // without a row, and the tab container keeps its three remaining panels.
    EXPECT_EQ(Shape(site->Root()), "1(Work area 3(Breakpoint list Call stack Local variables))");
    EXPECT_EQ(Save(), hidden) << "read back, the layout writes the same bytes";

    // The panel slides out of the zone it was read into and pins back to where it was docked.
    bottom.Motion().SlideOut(0, 150, true);
    EXPECT_EQ(bottom.ShownPanel(), panels["Output"]);
    // Output was hidden alone, so pinning it takes one tab away and leaves that of Watch list in
    // the zone.
    panels["Output"]->Pin();
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);
    EXPECT_EQ(bottom.Tabs().size(), 1u);
}

TEST_F(DockAutoHideTest, TheManagerSettingsDriveHoverAndClick) {
    ui::TManualClockScope clock;
    TvzDockingControl* browser = panels["Schema browser"];
    browser->Actions(cmdAutoHide)->Execute();
    TvzDockingHideZone& right = site->HideZone(zeRight);
    const ui::TPoint tab = TabCenter(right, 0);
    const auto click = [&] {
        site->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(tab.X, tab.Y));
    };

    // First round: hovering and clicking under the default start action, with the delay set to 0.
    // The five seconds show that 0 does not mean at once.
    manager->SetAutoHideInterval(0);
    PointAt(tab);
    clock->Advance(5000);
    EXPECT_EQ(right.ShownPanel(), nullptr) << "a delay of 0 never ends: hovering opens nothing";
    click();
    EXPECT_EQ(right.ShownPanel(), browser) << "a click does";
    EXPECT_EQ(manager->ActiveControl(), browser) << "and the panel takes the focus";
    // Puts the panel away and moves the focus elsewhere. Otherwise it would still be active in the
    // second round, and the check that a click leaves it inactive would prove nothing.
    right.Motion().HideAtOnce();
    panels["Work area"]->SetFocus();

    manager->SetAutoHideInterval(500);
    manager->SetAutoShowSpeed(0);
    manager->SetAutoHideStartAction(ahsClick);
    PointAt(tab);
    clock->Advance(1000);
    EXPECT_EQ(right.ShownPanel(), nullptr) << "hovering is not what opens a panel";
    click();
    EXPECT_EQ(right.ShownPanel(), browser);
    // Read directly after the click, with no clock advance between: at speed 0 the host has its
    // full extent from the start.
    EXPECT_EQ(right.Host()->Width(), right.Motion().Extent()) << "no animation at speed 0";
    EXPECT_NE(manager->ActiveControl(), browser) << "a click only shows the panel";

    manager->SetAutoHideCaptions(ahcNone);
    // The caption flag follows the setting for tabs that already exist; hiding the panel anew is
    // not needed.
    EXPECT_FALSE(right.Tabs()[0].showCaption);
    manager->SetAutoHideCaptions(ahcAll);
    EXPECT_TRUE(right.Tabs()[0].showCaption);
}

} // namespace
} // namespace docking::testing
