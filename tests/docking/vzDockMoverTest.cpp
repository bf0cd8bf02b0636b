/*
 * Drags docking panels about a main form by sending mouse and key messages to the controls, then
 * checks where the drop would land, what feedback is shown and how the layout ends up. A drag
 * begins with a press and a pull on a caption; from then on the mouse goes to whichever control
 * holds the capture, until a release drops the panel or something cancels the drag. The plain
 * style picks the place from the part of the panel or tab under the cursor, the guided style from
 * guide windows and the tab strip. The mover pointer and the list of end-of-drag events are shared
 * by the fixture's helpers and tests, and both need renewing when a test rebuilds the form or
 * changes the style. Tests of fades and delays drive time by hand, so their numbers are exact.
 */
#include "DockTestSupport.h"
#include "MainFormFixture.h"

#include "docking/docks/vzDockCustForm.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockingVS2005.h"
#include "docking/docks/vzDockMover.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"
#include "support/WindowMouse.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace docking::testing {
namespace {

using drag::DockingAllowed;
using drag::StartFrame;

// The frame keeps its size and moves only as far as the cursor needs. Right and bottom edges are
// exclusive: a frame at 100 and 200 wide ends on column 299, so a cursor at 400 moves it by 101 to
// 201, whose last column is 400. Likewise a cursor at 250 below a height of 100 gives a top of
// 151.
TEST(DockDragArithmetic, TheStartFrameIsShiftedJustEnoughToHoldTheCursor) {
    struct Case {
        ui::TPoint cursor;
        ui::TRect frame;
    };
    const Case cases[] = {
        {{150, 120}, ui::Bounds(100, 100, 200, 100)}, // inside: where the panel's top-left is
        {{50, 120}, ui::Bounds(50, 100, 200, 100)},   // left of it
        {{400, 120}, ui::Bounds(201, 100, 200, 100)}, // right of it: the cursor on the last column
        {{150, 250}, ui::Bounds(100, 151, 200, 100)}, // below
        {{20, 10}, ui::Bounds(20, 10, 200, 100)},     // above and left
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartFrame({100, 100}, {200, 100}, c.cursor), c.frame) << c.cursor.X << "," << c.cursor.Y;
    // A width of 0 and a height of -5 are both raised to 1, so that a frame still has a pixel to
    // hold the cursor.
    EXPECT_EQ(StartFrame({0, 0}, {0, -5}, {0, 0}), ui::Bounds(0, 0, 1, 1)) << "never empty";
}

// The first argument is what is held now, the second the configured docking key, the third the
// switch for docking by drag. Ctrl or Shift beyond the docking key refuses, while Alt is left out
// of the comparison.
TEST(DockDragArithmetic, DockingIsOfferedOnlyForExactlyTheDockKey) {
    const TvzDockingShiftState dockKey{dssLeft};
    EXPECT_TRUE(DockingAllowed({ui::ssLeft}, dockKey, true));
    EXPECT_FALSE(DockingAllowed({ui::ssLeft, ui::ssCtrl}, dockKey, true)) << "the drag key floats only";
    EXPECT_FALSE(DockingAllowed({ui::ssLeft, ui::ssShift}, dockKey, true));
    EXPECT_FALSE(DockingAllowed({ui::ssLeft}, dockKey, false)) << "docking by drag switched off";
    EXPECT_TRUE(DockingAllowed({ui::ssLeft, ui::ssAlt}, dockKey, true)) << "Alt is no docking key";
}

// One call of OnEndDock. The target is null both for a panel that was floated and for a cancelled
// drag, so the flag is needed to tell them apart.
struct EndDock {
    TvzCustomDockingControl* target;
    bool cancelled;
};

// The drags start from the fixture's standard layout. Messages are handed straight to the
// controls, so most tests need no real pointer.
class DockMoverTest : public MainFormFixture {
protected:
    // The base has to run first, since it makes the form, the manager and the panels used here.
    // Tests that go through several cases call TearDown and SetUp themselves on the same fixture
    // object: the mover is then looked up again, but the events in the list stay until the test
    // clears them.
    void SetUp() override {
        MainFormFixture::SetUp();
        form->Show();
        uitest::ProcessEvents();
        mover = dynamic_cast<TvzMover*>(manager->Mover(panels["Output"]));
        ASSERT_NE(mover, nullptr);
        // The handler is set on Output alone, so drags of other panels add nothing to the list.
        panels["Output"]->OnEndDock = [this](TvzCustomDockingControl*, TvzCustomDockingControl* target,
                                             ui::TPoint, bool cancelled) {
            ends.push_back({target, cancelled});
        };
    }

    // Presses the left button on the panel's caption and moves past the drag threshold.
    void PressAndPull(TvzCustomDockingControl* panel, uintptr_t keys = ui::MK_LBUTTON) {
        // The press is at x 12, half way down the caption. The move to 16 must not start the drag
        // yet, and the move to 24 must be enough to start it. A failed assertion in here leaves
        // only this helper, so tests check for themselves that the drag is active.
        const ui::TPoint at{12, panel->CaptionHeight() / 2};
        panel->Perform(ui::WM_LBUTTONDOWN, keys, ui::MakeLParam(at.X, at.Y));
        panel->Perform(ui::WM_MOUSEMOVE, keys, ui::MakeLParam(at.X + 4, at.Y));
        ASSERT_FALSE(mover->Active()) << "not before the threshold";
        panel->Perform(ui::WM_MOUSEMOVE, keys, ui::MakeLParam(at.X + 12, at.Y));
    }
    // Drags from now on with the guided style of that name.
    TvzVS2005Mover* UseGuidedStyle(bool flash = false, const char* name = "VS2005") {
        // The name has to be set before the mover is asked for, since the manager then answers
        // with a mover of that style. The fixture's pointer is replaced too, or the helpers and
        // checks would go on looking at the plain mover.
        manager->SetDockingStyleClassName(name);
        auto* vs = dynamic_cast<TvzVS2005Mover*>(manager->Mover(nullptr));
        EXPECT_NE(vs, nullptr) << name;
        // Without the flash the guides start hidden, so tests can follow a fade from 0.
        vs->Style().SetFlashZonesOnStart(flash);
        mover = vs;
        return vs;
    }
    // The mouse at a screen point, as the window that holds it during the drag sees it.
    void MoveTo(ui::TPoint screen, uintptr_t keys = ui::MK_LBUTTON) {
        // The capture is looked up on each call and not remembered, because the drag decides who
        // holds it and gives it up at its end. Mouse messages carry client coordinates, hence the
        // conversion. Calling this with no drag running fails the assertion.
        ui::TControl* capture = ui::GetCaptureControl();
        ASSERT_NE(capture, nullptr);
        const ui::TPoint p = capture->ScreenToClient(screen);
        capture->Perform(ui::WM_MOUSEMOVE, keys, ui::MakeLParam(p.X, p.Y));
    }
    // A button-up message reports the keys still held after it, so none are passed. The drag takes
    // one more step at this point before it drops, which means handlers are asked again during the
    // release.
    void Release(ui::TPoint screen) {
        ui::TControl* capture = ui::GetCaptureControl();
        ASSERT_NE(capture, nullptr);
        const ui::TPoint p = capture->ScreenToClient(screen);
        capture->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(p.X, p.Y));
    }
    // Offsets of zero or more count from the left or top edge, negative ones from the right or
    // bottom. For a control from 100 to 300, dx 4 gives 104 and dx -3 gives 297.
    static ui::TPoint Inside(const TvzCustomDockingControl* control, int dx, int dy) {
        const ui::TRect& r = control->ScreenRect();
        return {dx >= 0 ? r.Left + dx : r.Right + dx, dy >= 0 ? r.Top + dy : r.Bottom + dy};
    }
    // In the plain style the middle of a panel lies off its edge bands, so a drop here means
    // docking inside.
    static ui::TPoint Middle(const TvzCustomDockingControl* control) {
        const ui::TRect& r = control->ScreenRect();
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // The form with the drag's outline bars and hint drawn where they stand on the screen.
    void SaveGrab(const char* name) {
        // Pictures are written only when the variable names a directory; otherwise the call does
        // nothing. Nothing is checked here, and a picture that cannot be saved fails no test.
        const char* dir = std::getenv("VELTRANE_GRAB_DIR");
        if (!dir) return;
        QImage image = form->Widget()->grab().toImage();
        QPainter painter(&image);
        // Windows of the drag are top-level ones, so their screen positions are turned into
        // positions in the form's picture by subtracting the form's client origin.
        const ui::TPoint origin = form->ClientToScreen({0, 0});
        std::vector<ui::TControl*> windows;
        for (int i = 0; i < 4; ++i)
            windows.push_back(&mover->Feedback().Bar(i));
        if (ui::TCustomControl* frame = mover->Feedback().TranslucentFrame()) windows.push_back(frame);
        if (auto* guided = dynamic_cast<TvzVS2005Mover*>(mover))
            for (ui::TWinControl* guide : AllGuides(*guided))
                windows.push_back(guide);
        // The list is painted in order, later windows over earlier ones: bars, filled frame,
        // guides, and the hint on top.
        if (ui::THintWindow* hint = mover->Feedback().HintWindow()) windows.push_back(hint);
        for (ui::TControl* window : windows) {
            auto* control = static_cast<ui::TWinControl*>(window);
            if (!control->Visible()) continue;
            const ui::TPoint at = control->ClientToScreen({0, 0});
            const QRegion shape = control->Widget()->mask();
            // An empty clip region set once would leave every later clip region ignored.
            if (shape.isEmpty())
                painter.setClipping(false);
            else
                painter.setClipRegion(shape.translated(at.X - origin.X, at.Y - origin.Y));
            painter.drawImage(at.X - origin.X, at.Y - origin.Y, control->Widget()->grab().toImage());
        }
        // The painter must let go of the image before it is saved.
        painter.end();
        image.save(QString::fromStdString(std::string(dir) + "/" + name));
    }

    // The guide of `region` over `target` during a guided drag; none when it has none.
    static ui::TWinControl* Guide(const TvzVS2005Mover& vs, const TvzCustomDockingControl* target,
                                  int region) {
        // There are two ways to get null: the target has no controller in this drag, or its
        // controller has no guide for this region. A panel has no outer guides, for example, and
        // the root has no compass.
        TvzDockingZoneController* controller = vs.Controller(target);
        return controller ? static_cast<ui::TWinControl*>(controller->Guide(region)) : nullptr;
    }
    // Collects the guides of the root first and then of each panel, so the front of the list is
    // one of the root's outer guides. It looks them up afresh through the controllers, which go
    // with the drag; an empty result therefore shows that the drag left no guides behind. The loop
    // relies on the regions from drtLeft to drtDetachedBottom being consecutive numbers.
    std::vector<ui::TWinControl*> AllGuides(const TvzVS2005Mover& vs) const {
        std::vector<const TvzCustomDockingControl*> targets{site->Root()};
        for (const auto& [caption, panel] : panels)
            targets.push_back(panel);
        std::vector<ui::TWinControl*> guides;
        for (const TvzCustomDockingControl* target : targets)
            for (int region = drtLeft; region <= drtDetachedBottom; ++region)
                if (ui::TWinControl* guide = Guide(vs, target, region)) guides.push_back(guide);
        return guides;
    }

    // The manager's mover for the style in use; SetUp and UseGuidedStyle set it. It is not to be
    // used once the form has been destroyed, until SetUp has run again.
    TvzMover* mover = nullptr;
    // The ends of Output's drags, oldest first. Tests that loop over cases clear it, so that a
    // size of 1 means exactly one event for the drag at hand.
    std::vector<EndDock> ends;
};

// Follows one whole drag in the plain style: the place, outline and hint while over the target,
// then the state, layout and event after the drop.
TEST_F(DockMoverTest, DroppingOnTheLeftBandOfAPanelDocksToItsLeft) {
    TvzDockingControl* output = panels["Output"];
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(output);
    ASSERT_TRUE(mover->Active());
    EXPECT_EQ(manager->Operation(), output);

    // Four pixels in from the left edge lies in the left band, and half the height keeps the point
    // away from the top and bottom bands and the caption.
    MoveTo(Inside(work, 4, work->ScreenRect().Height() / 2));
    EXPECT_EQ(mover->Place().target, work);
    EXPECT_EQ(mover->Place().region, drtLeft);
    const ui::TRect frame = mover->Feedback().Frame();
    EXPECT_EQ(frame.Left, work->ScreenRect().Left);
    EXPECT_EQ(frame.Top, work->ScreenRect().Top);
    EXPECT_LE(frame.Right, (work->ScreenRect().Left + work->ScreenRect().Right) / 2) << "at most half of it";
    EXPECT_EQ(mover->Feedback().Hint(), "Target: Work area\r\nPosition: Left");
    EXPECT_TRUE(mover->Feedback().Bar(0).Visible());
    // The top bar is 4 pixels high and starts 4 pixels in from the left: for a frame 200 wide it
    // is 196 wide.
    EXPECT_EQ(mover->Feedback().Bar(0).BoundsRect(),
              ui::Bounds(frame.Left + 4, frame.Top, frame.Width() - 4, 4))
        << "the top of the outline";
    SaveGrab("drag-left-band.png");

    Release(Inside(work, 4, work->ScreenRect().Height() / 2));
    EXPECT_FALSE(mover->Active());
    EXPECT_EQ(manager->Operation(), nullptr);
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
    EXPECT_FALSE(mover->Feedback().Bar(0).Visible());
    // In these strings 1 stacks its children from top to bottom, 2 sets them side by side and 3 is
    // a tab container. Output shared a row with the tab container before; with Output gone that
    // row would hold one child, so it dissolves and the tab container moves up into the 1.
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Output Work area Schema browser) 3(Watch list Breakpoint list Call stack Local variables))");
    EXPECT_EQ(output->DockState(), dsDocked);
    EXPECT_EQ(manager->ActiveControl(), output);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, work);
    EXPECT_FALSE(ends[0].cancelled);
}

// The control under the drag hears that the drag enters, moves over and leaves it, and may refuse.
TEST_F(DockMoverTest, TheControlUnderTheDragIsToldAndMayRefuseIt) {
    TvzDockingControl* output = panels["Output"];
    TvzDockingControl* work = panels["Work area"];
    TvzDockingControl* browser = panels["Schema browser"];
    std::vector<std::string> heard;
    bool refuse = false;
    for (TvzDockingControl* panel : {work, browser})
        panel->OnDockOver = [&](TvzCustomDockingControl* sender, TvzCustomDockingControl* source, ui::TPoint,
                                TvzDockOverState state, bool& allow) {
            // Indexed by the state's number, so the order has to follow the enumeration: enter 0,
            // leave 1, move 2.
            static const char* const names[] = {"enter", "leave", "move"};
            EXPECT_EQ(source, output);
            heard.push_back(sender->Caption() + " " + names[state]);
            // The flag is read at each call, so the test can switch from accepting to refusing in
            // the middle of a drag.
            allow = !refuse;
        };
    PressAndPull(output);
    MoveTo(Middle(work));
    MoveTo(Inside(work, 5, 40));
    EXPECT_EQ(mover->Place().target, work);
    MoveTo(Middle(browser));
    refuse = true;
    MoveTo(Inside(browser, 5, 40));
    EXPECT_EQ(mover->Place().target, nullptr) << "refused: the panel would float";
    EXPECT_EQ(mover->Place().region, drtNone);
    refuse = false;
    Release(Middle(browser)); // one more step there before the drop
    // Going from one panel to the other gives a leave and then an enter. The refused step is still
    // heard as a move, so a control that refuses goes on being asked. The release adds the last
    // move and then a leave.
    EXPECT_EQ(heard, (std::vector<std::string>{"Work area enter", "Work area move", "Work area leave",
                                               "Schema browser enter", "Schema browser move",
                                               "Schema browser move", "Schema browser leave"}));
}

// Every step asks the manager, then the dragged panel: they may change the hint, take the target
// away, or keep a drop off target from floating the panel. The target hears of the drop.
TEST_F(DockMoverTest, TheDragDockQueryMayChangeTheHintAndForbidDockingOrFloating) {
    TvzDockingControl* output = panels["Output"];
    TvzDockingControl* work = panels["Work area"];
    std::vector<std::string> asked;
    bool canDock = true, canFloat = true;
    manager->OnDragDock = [&](TvzCustomDockingManager*, TvzCustomDockingControl* control,
                              TvzCustomDockingControl* target, ui::TPoint, TvzDockingRegionType region,
                              std::string& hint, bool&, bool&) {
        EXPECT_EQ(control, output);
        asked.push_back("manager " + (target ? target->Caption() : std::string("-")) + " " +
                        std::to_string(region));
        // Off a target the hint is empty and stays so. That lets the panel's handler below use the
        // prefix as proof that the manager was asked before it.
        if (!hint.empty()) hint = "Here: " + hint;
    };
    output->OnDragDock = [&](TvzCustomDockingControl*, TvzCustomDockingControl* target, ui::TPoint,
                             TvzDockingRegionType, std::string& hint, bool& dock, bool& floating) {
        asked.push_back("panel " + (target ? target->Caption() : std::string("-")));
        // Searching backwards from position 0 matches only at the start: the result is 0 when the
        // hint begins with the prefix and npos when it does not.
        EXPECT_EQ(hint.rfind("Here: ", 0), target ? 0u : std::string::npos) << "the manager asked first";
        dock = canDock;
        floating = canFloat;
    };
    std::vector<TvzCustomDockingControl*> dropped;
    work->OnDockDrop = [&](TvzCustomDockingControl*, TvzCustomDockingControl* source, ui::TPoint) {
        dropped.push_back(source);
    };

    PressAndPull(output);
    // The pull that starts the drag asks the handlers as well; those calls are dropped so that the
    // next list holds a single step.
    asked.clear();
    MoveTo(Inside(work, 4, work->ScreenRect().Height() / 2));
    // The 0 is the number of drtLeft. One step asks each handler once, manager first.
    EXPECT_EQ(asked, (std::vector<std::string>{"manager Work area 0", "panel Work area"}));
    EXPECT_EQ(mover->Feedback().Hint(), "Here: Target: Work area\r\nPosition: Left");
    canDock = false;
    MoveTo(Inside(work, 5, work->ScreenRect().Height() / 2));
    EXPECT_EQ(mover->Place().target, nullptr);
    EXPECT_EQ(mover->Feedback().Hint(), "");
    // Set after the last move, so it counts only because the release asks once more. With docking
    // refused too, the panel has nowhere to go and stays.
    canFloat = false;
    Release(Inside(work, 5, work->ScreenRect().Height() / 2));
    EXPECT_EQ(output->DockState(), dsDocked) << "neither docked elsewhere nor floated";
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) Output))");
    // A drop that is forbidden is reported to nobody, unlike a cancelled drag, which does give an
    // event with the flag set.
    EXPECT_TRUE(ends.empty()) << "nothing moved, nobody told";
    EXPECT_TRUE(dropped.empty());

    // The same drop with both allowed again shows that the target's handler does hear of a drop
    // that takes place.
    canDock = canFloat = true;
    PressAndPull(output);
    MoveTo(Inside(work, 4, work->ScreenRect().Height() / 2));
    Release(Inside(work, 4, work->ScreenRect().Height() / 2));
    EXPECT_EQ(dropped, (std::vector<TvzCustomDockingControl*>{output}));
}

// The caption stands for docking inside, although the point is close to the top edge. The frame
// covers the whole panel, and the drop puts a new tab container in the panel's place with the
// dropped panel as its second tab.
TEST_F(DockMoverTest, DroppingOnACaptionDocksInsideAsATab) {
    TvzDockingControl* browser = panels["Schema browser"];
    PressAndPull(panels["Output"]);
    MoveTo(Inside(browser, 30, browser->CaptionHeight() / 2));
    EXPECT_EQ(mover->Place().region, drtInside);
    EXPECT_EQ(mover->Feedback().Frame(), browser->ScreenRect());
    Release(Inside(browser, 30, browser->CaptionHeight() / 2));
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Work area 3(Schema browser Output)) 3(Watch list Breakpoint list Call stack Local variables))");
}

// The screen point on tab `index` of the bottom tab container, `fraction` of its width in.
ui::TPoint OnTab(const TvzInsideContainer& tabs, int index, double fraction) {
    // The index must be that of a tab in the strip's layout, since it is used unchecked. The
    // fraction is cut to whole pixels: a tab starting at 60 and 80 wide gives x 80 for 0.25. Half
    // the strip's height keeps the point on the tab.
    const ui::TRect strip = tabs.TabStripRect();
    const auto at = static_cast<std::size_t>(index);
    const int x = tabs.StripLayout().lefts[at] + static_cast<int>(tabs.StripLayout().widths[at] * fraction);
    return tabs.ClientToScreen({x, (strip.Top + strip.Bottom) / 2});
}

// The half of the tab under the cursor decides the side: the first half drops before the tab, the
// second after it.
TEST_F(DockMoverTest, ADropOnATabLandsBeforeOrAfterThatTab) {
    struct Case {
        int tab;
        double fraction;
        TvzDockingRegionType region;
        int mark;
        const char* tabs;
    };
    // The mark is the index of the tab it stands behind. Before tab 2 that is 1, after tab 2 it is
    // 2, and before tab 0 it is -1. No mark at all therefore needs another value, -2.
    const Case cases[] = {
        {2, 0.25, drtInsideBefore, 1, "3(Watch list Breakpoint list Output Call stack Local variables)"},
        {2, 0.75, drtInside, 2, "3(Watch list Breakpoint list Call stack Output Local variables)"},
        {0, 0.1, drtInsideBefore, -1, "3(Output Watch list Breakpoint list Call stack Local variables)"},
    };
    for (const Case& c : cases) {
        // True for all but the first case. The drop has changed the tabs, so the form is built
        // anew for the next case; the container below is looked up after that, because the old one
        // went with the old form.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
        const ui::TPoint at = OnTab(*tabs, c.tab, c.fraction);
        PressAndPull(panels["Output"]);
        MoveTo(at);
        EXPECT_EQ(mover->Place().target, tabs->Children(c.tab)) << "the panel of the tab under the cursor";
        EXPECT_EQ(mover->Place().region, c.region);
        EXPECT_EQ(tabs->DropMark(), c.mark);
        if (&c == cases) SaveGrab("drop-on-tab.png");
        // Leaves the strip and comes back, so that the drop is also shown to work after the mark
        // has been taken away once.
        MoveTo(Inside(panels["Work area"], 4, 40));
        EXPECT_EQ(tabs->DropMark(), -2) << "the mark goes with the cursor";
        MoveTo(at);
        Release(at);
        EXPECT_EQ(tabs->DropMark(), -2);
        EXPECT_EQ(Shape(panels["Output"]->Container()), c.tabs);
    }
}

// The point is 3 pixels from the right end of the strip, past the tabs. It counts as the second
// half of the last tab, so the panel is added at the end.
TEST_F(DockMoverTest, OffTheTabsTheStripStandsForTheLastTab) {
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    const ui::TRect strip = tabs->TabStripRect();
    const ui::TPoint at = tabs->ClientToScreen({strip.Right - 3, (strip.Top + strip.Bottom) / 2});
    PressAndPull(panels["Output"]);
    MoveTo(at);
    EXPECT_EQ(mover->Place().target, panels["Local variables"]);
    EXPECT_EQ(mover->Place().region, drtInside);
    Release(at);
    EXPECT_EQ(Shape(tabs), "3(Watch list Breakpoint list Call stack Local variables Output)");
}

TEST_F(DockMoverTest, ATabHoveredForHalfASecondComesToFront) {
    // Put in place before the drag starts, so that the hover delay runs on this clock and passes
    // only with Advance.
    ui::TManualClockScope clock;
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    ASSERT_EQ(tabs->CurrentTab(), 0);
    PressAndPull(panels["Output"]);
    MoveTo(OnTab(*tabs, 2, 0.3));
    clock->Advance(300);
    MoveTo(OnTab(*tabs, 2, 0.6)); // on the same tab the wait goes on
    // 300 ms and 199 ms make 499, one short of the delay. Had the move within the tab begun a new
    // wait, the next millisecond would not be enough.
    clock->Advance(199);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    clock->Advance(1);
    EXPECT_EQ(tabs->CurrentTab(), 2) << "Call stack after 500 ms";

    MoveTo(OnTab(*tabs, 1, 0.5));
    clock->Advance(400);
    MoveTo(OnTab(*tabs, 3, 0.5)); // another tab starts the wait again
    clock->Advance(400);
    // 800 ms have passed since tab 1 was reached, but only 400 of them on tab 3, so neither tab
    // comes to front. Another 100 complete the 500 for tab 3.
    EXPECT_EQ(tabs->CurrentTab(), 2);
    clock->Advance(100);
    EXPECT_EQ(tabs->CurrentTab(), 3);

    MoveTo(OnTab(*tabs, 0, 0.5));
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0); // the drag ends before the delay
    clock->Advance(1000);
    EXPECT_EQ(tabs->CurrentTab(), 3);
}

// Ctrl is the drag key here. While it is held the drag offers no target, and the drop leaves the
// panel in a form of its own.
TEST_F(DockMoverTest, TheDragKeyMovesOnlyAFloatingFrameAndTheDropFloatsThePanel) {
    TvzDockingControl* output = panels["Output"];
    TvzDockingControl* work = panels["Work area"];
    // Read before the drag, because the frame must take the size the panel keeps for floating and
    // not the size it has while docked.
    const ui::TPoint floatSize = output->Placement().floatSize;
    const uintptr_t keys = ui::MK_LBUTTON | ui::MK_CONTROL;
    PressAndPull(output, keys);
    ASSERT_TRUE(mover->Active());
    const ui::TPoint over = Middle(work);
    MoveTo(over, keys);
    EXPECT_EQ(mover->Place().target, nullptr) << "no docking target with the drag key";
    const ui::TRect frame = mover->Feedback().Frame();
    EXPECT_EQ(ui::TPoint(frame.Width(), frame.Height()), floatSize);
    EXPECT_TRUE(frame.Contains(over));
    EXPECT_EQ(mover->Feedback().Hint(), "");
    SaveGrab("drag-floating-frame.png");

    MoveTo(over); // the key let go: docking targets again
    EXPECT_EQ(mover->Place().target, work);
    EXPECT_EQ(mover->Place().region, drtInside);
    // The key is held again for the last move, so the floating frame is the feedback at the time
    // of the drop. The same cursor gives the same frame as before, which is why the form can be
    // compared with the rectangle taken earlier.
    MoveTo(over, keys);
    Release(over);
    EXPECT_EQ(output->DockState(), dsFloating);
    EXPECT_EQ(ui::GetParentForm(output)->BoundsRect(), frame);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, nullptr);
    EXPECT_FALSE(ends[0].cancelled);

    // The floating form draws no caption of its own: the panel's caption drags it, and with the
    // drag key the form only moves.
    ui::TCustomForm* floating = ui::GetParentForm(output);
    EXPECT_TRUE(floating->DrawsOwnFrame());
    ASSERT_TRUE(output->CaptionVisible());
    const ui::TPoint caption = output->ClientToScreen({12, output->CaptionHeight() / 2});
    const ui::TRect start = floating->BoundsRect();
    PressAndPull(output, keys);
    ASSERT_TRUE(mover->Active());
    MoveTo({caption.X + 60, caption.Y + 40}, keys);
    const ui::TRect moved = mover->Feedback().Frame();
    // The shift counts from the press, not from where the pull ended: the pull had already gone 12
    // pixels to the right, and yet the frame stands 60 to the right of its start and not 48.
    EXPECT_EQ(moved, ui::OffsetRect(start, 60, 40)) << "the form's frame follows the cursor";
    Release({caption.X + 60, caption.Y + 40});
    EXPECT_EQ(output->DockState(), dsFloating);
    EXPECT_EQ(ui::GetParentForm(output)->BoundsRect(), moved);
}

// Alternates between docked and floating by double clicks on the caption, then docks by a plain
// drag from the floating form.
TEST_F(DockMoverTest, AFloatingPanelsCaptionDocksItByDragAndADoubleClickPutsItBack) {
    TvzDockingControl* output = panels["Output"];
    TvzDockingControl* work = panels["Work area"];
    const ui::TRect docked = output->ScreenRect();
    const ui::TPoint onCaption{12, output->CaptionHeight() / 2};
    // Sends what the window system sends for a double click up to the second press: press,
    // release, double click. The point is in the panel's own coordinates, so it serves for the
    // docked and the floating panel alike.
    const auto doubleClickCaption = [&] {
        const intptr_t at = ui::MakeLParam(onCaption.X, onCaption.Y);
        output->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
        output->Perform(ui::WM_LBUTTONUP, 0, at);
        output->Perform(ui::WM_LBUTTONDBLCLK, ui::MK_LBUTTON, at);
    };
    doubleClickCaption();
    ASSERT_EQ(output->DockState(), dsFloating);
    ASSERT_TRUE(output->CaptionVisible());
    doubleClickCaption();
    EXPECT_EQ(output->DockState(), dsDocked);
    EXPECT_EQ(output->ScreenRect(), docked) << "back where it was";

    doubleClickCaption();
    ASSERT_EQ(output->DockState(), dsFloating);
    PressAndPull(output);
    ASSERT_TRUE(mover->Active()) << "a plain press on the caption starts a docking drag";
    const ui::TPoint over = Inside(work, 4, work->ScreenRect().Height() / 2);
    MoveTo(over);
    EXPECT_EQ(mover->Place().target, work);
    EXPECT_EQ(mover->Place().region, drtLeft);
    Release(over);
    EXPECT_EQ(output->DockState(), dsDocked);
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Output Work area Schema browser) 3(Watch list Breakpoint list Call stack Local variables))");
}

// SQL is floating when it is shown, so the drop target is a panel in another form than the one the
// drag started in.
TEST_F(DockMoverTest, APanelDroppedInsideAFloatingPanelJoinsItsForm) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    ASSERT_EQ(sql->DockState(), dsFloating);
    TvzDockingControl* watches = panels["Watch list"];
    PressAndPull(watches);
    ASSERT_TRUE(mover->Active());
    MoveTo(Middle(sql));
    ASSERT_EQ(mover->Place().target, sql);
    ASSERT_EQ(mover->Place().region, drtInside);
    Release(Middle(sql));
    EXPECT_EQ(watches->ParentSite(), sql->ParentSite()) << "in the floating form, not back in its old place";
    EXPECT_EQ(Shape(sql->ParentSite()->Root()), "3(SQL Watch list)");
    // Sharing a tab container counts as docked, even though the form around it floats.
    EXPECT_EQ(watches->DockState(), dsDocked);
    EXPECT_TRUE(watches->Visible());
}

// Compares the saved layout from before the press with that after Escape, which catches any change
// that the saved text records.
TEST_F(DockMoverTest, EscapeCancelsAndNothingMoves) {
    const std::string before = Save();
    PressAndPull(panels["Output"]);
    MoveTo(Inside(panels["Work area"], 4, 40));
    ASSERT_EQ(mover->Place().region, drtLeft);
    // The key goes to the control that holds the capture, as the mouse moves do.
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
    EXPECT_FALSE(mover->Active());
    EXPECT_EQ(ui::GetCaptureControl(), nullptr);
    EXPECT_EQ(manager->Operation(), nullptr);
    EXPECT_FALSE(mover->Feedback().Bar(0).Visible());
    EXPECT_EQ(Save(), before);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].target, nullptr);
    EXPECT_TRUE(ends[0].cancelled);
}

// Whatever else takes the mouse or the keyboard ends a drag as Escape does, in both drag styles:
// nothing moves, the feedback and the guides go, and the next drag starts as ever.
TEST_F(DockMoverTest, AMenuAnotherWindowOrALostMouseEndsADragAsEscapeDoes) {
    // Each case interrupts the drag in a different way and then leaves the form as the next case
    // needs it.
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"Escape in another control",
         [this] { panels["Work area"]->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0); }},
        {"a menu opens", [this] { OpenAndCloseAMenu(form.get()); }},
        {"the mouse taken",
         [this] {
             // Another control takes the capture and gives it back at once. The dragging side has
             // lost it by then, and the check for no capture afterwards holds.
             ui::SetCaptureControl(panels["Work area"]);
             ui::SetCaptureControl(nullptr);
         }},
        {"another window active",
         [this] {
             // The first message makes the form inactive, the second active again, so that the
             // next case starts from an active form.
             form->Perform(ui::WM_ACTIVATE, 0, 0);
             form->Perform(ui::WM_ACTIVATE, 1, 0);
         }},
    };
    const std::string before = Save();
    // An empty name keeps the style the fixture began with. The style is never switched back, so
    // that pass has to come first.
    for (const char* style : {"", "VS2005"}) {
        if (*style) UseGuidedStyle();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + style);
            // The form and its handler stay the same for all cases here, so the events of the case
            // before are still in the list.
            ends.clear();
            PressAndPull(panels["Output"]);
            ASSERT_TRUE(mover->Active());
            MoveTo(Inside(panels["Work area"], 4, 40));

            c.end();
            EXPECT_FALSE(mover->Active());
            EXPECT_EQ(ui::GetCaptureControl(), nullptr);
            EXPECT_EQ(manager->Operation(), nullptr);
            EXPECT_FALSE(mover->Feedback().Bar(0).Visible());
            // A mover may have no filled frame, hence the test for null; when it has one, it must
            // be hidden like the bars.
            if (TvzTranslucentFrame* frame = mover->Feedback().TranslucentFrame()) {
                EXPECT_FALSE(frame->Visible());
            }
            if (auto* guided = dynamic_cast<TvzVS2005Mover*>(mover)) {
                EXPECT_TRUE(AllGuides(*guided).empty());
            }
            EXPECT_EQ(Save(), before);
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_TRUE(ends[0].cancelled);
        }
    }
}

// Another mouse button pressed during a drag cancels it as Escape does, in both drag styles: the press
// is the drag's, so no menu opens, and neither its release nor the left one's docks anything. The
// events come through the window as the window system's do.
TEST_F(DockMoverTest, AnotherButtonCancelsADragAndNoReleaseDocksThePanel) {
    // Unlike the messages used elsewhere, these events take the route through the form's window,
    // so the window itself must find the receiver and deal with the extra button. Points are given
    // on the screen.
    const auto send = [this](QEvent::Type type, Qt::MouseButton button, ui::TPoint screen) {
        uitest::SendMouseToWindow(form->Widget(), type, button, ui::ToQPoint(screen));
    };
    const std::string before = Save();
    for (const char* style : {"", "VS2005"}) {
        if (*style) UseGuidedStyle();
        for (const Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
            SCOPED_TRACE(std::string(other == Qt::RightButton ? "right " : "middle ") + style);
            ends.clear();
            TvzCustomDockingControl* output = panels["Output"];
            const ui::TPoint caption = output->ClientToScreen({12, output->CaptionHeight() / 2});
            const ui::TPoint band = Inside(panels["Work area"], 4, 40);
            send(QEvent::MouseButtonPress, Qt::LeftButton, caption);
            // A move event names no button of its own. This one passes the threshold with its 12
            // pixels and starts the drag.
            send(QEvent::MouseMove, Qt::NoButton, {caption.X + 12, caption.Y});
            send(QEvent::MouseMove, Qt::NoButton, band);
            ASSERT_TRUE(mover->Active());

            send(QEvent::MouseButtonPress, other, band);
            EXPECT_FALSE(mover->Active());
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            // Both buttons are still down when the drag ends. Their releases arrive over a place
            // that would accept a drop, yet they must neither dock the panel nor open a menu, and
            // must not report a second end.
            send(QEvent::MouseButtonRelease, other, band);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, band);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened";
            EXPECT_EQ(ui::GetCaptureControl(), nullptr);
            EXPECT_EQ(manager->Operation(), nullptr);
            EXPECT_TRUE(Save() == before) << "the panel moved";
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_TRUE(ends[0].cancelled);
        }
    }
}

// The form that holds a dragged panel goes, or the floating form dragged by its caption closes: the
// drag ends first, as Escape ends it, and leaves nothing behind that the form freed.
TEST_F(DockMoverTest, ADragEndsBeforeTheFormsThatHoldItsWindowsGo) {
    // The flag says whether the dragged panel is floated first, which makes the floating form the
    // window whose caption is dragged.
    const struct {
        const char* name;
        bool floating;
        std::function<void()> end;
    } cases[] = {
        {"the main form goes", false, [this] { form.reset(); }},
        {"the main form goes, a floating panel dragged", true, [this] { form.reset(); }},
        {"the floating form closes", true,
         [this] {
             // Closing only asks for the form to be freed; the messages have to run before it is
             // gone.
             ui::GetParentForm(panels["Output"])->Close();
             ui::Application->ProcessMessages(); // the closed form is freed
         }},
        {"the floating form is freed", true, [this] { delete ui::GetParentForm(panels["Output"]); }},
    };
    for (const char* style : {"", "VS2005"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + style);
            // Cases destroy forms, so each one starts from a new main form. The new manager starts
            // with its own style again, which is why the guided style is chosen in the inner loop.
            TearDown();
            SetUp();
            ends.clear();
            if (*style) UseGuidedStyle();
            TvzDockingControl* output = panels["Output"];
            if (c.floating) {
                output->Actions(cmdUndock)->Execute();
                ASSERT_EQ(output->DockState(), dsFloating);
            }
            PressAndPull(output);
            ASSERT_TRUE(mover->Active());
            MoveTo(Middle(panels["Work area"]));

            c.end();
            // The list belongs to the fixture and not to the form, so the event can be read even
            // after the main form is gone.
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_TRUE(ends[0].cancelled);
            // What follows needs the main form, for its window and for another drag.
            if (!form) continue;
            EXPECT_FALSE(mover->Active());
            EXPECT_EQ(manager->Operation(), nullptr);
            EXPECT_EQ(ui::GetCaptureControl(), nullptr);
            if (auto* guided = dynamic_cast<TvzVS2005Mover*>(mover)) {
                EXPECT_TRUE(AllGuides(*guided).empty());
            }
            // The next drag runs as ever, once the main form is active again.
            form->Widget()->activateWindow();
            // Activation takes effect when the events are handled; the drag below has to come
            // after that.
            uitest::ProcessEvents();
            PressAndPull(panels["Watch list"]);
            EXPECT_TRUE(mover->Active());
            ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
            EXPECT_FALSE(mover->Active());
        }
    }
}

TEST_F(DockMoverTest, NoDragWithoutTheButtonOrWhenTheSourceCannotGo) {
    // A release before the threshold is a click.
    TvzDockingControl* output = panels["Output"];
    // The last move reports a held button and goes 28 pixels, far enough for a drag, but the press
    // it would belong to has already been released.
    output->Perform(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(12, 5));
    output->Perform(ui::WM_LBUTTONUP, 0, ui::MakeLParam(12, 5));
    output->Perform(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(40, 5));
    EXPECT_FALSE(mover->Active());

    // A site that keeps its panels.
    site->OnCanUndock = [](TvzCustomDockingSite*, TvzCustomDockingControl*, bool& allow) { allow = false; };
    // The site is asked whether the panel may leave before the drag starts, so a refusal means no
    // active drag at all and not one that is cancelled later.
    PressAndPull(output);
    EXPECT_FALSE(mover->Active());
    site->OnCanUndock = nullptr;

    // Letting the button go without a release (the mouse reports no button) cancels.
    PressAndPull(output);
    ASSERT_TRUE(mover->Active());
    // The drag is running and holds the capture, but this move reports no button held. It has to
    // end the drag as cancelled, since no release may ever arrive.
    MoveTo(Middle(panels["Work area"]), 0);
    EXPECT_FALSE(mover->Active());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].cancelled);
}

// The handler gets the region by reference and may change it. Turning inside into none leaves the
// left band usable, so one place is refused and not the whole panel.
TEST_F(DockMoverTest, ADockZoneHandlerMayRefuseAPlace) {
    TvzDockingControl* work = panels["Work area"];
    work->OnDockZone = [](TvzDockingControl*, TvzCustomDockingControl*, ui::TPoint,
                          TvzDockingRegionType& region) {
        if (region == drtInside) region = drtNone;
    };
    PressAndPull(panels["Output"]);
    MoveTo(Middle(work));
    EXPECT_EQ(mover->Place().target, nullptr) << "the frame floats there";
    EXPECT_EQ(mover->Feedback().Hint(), "");
    MoveTo(Inside(work, 4, 40));
    EXPECT_EQ(mover->Place().region, drtLeft);
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);

    // The guided style asks the handler about the guide under the cursor.
    TvzVS2005Mover* vs = UseGuidedStyle();
    PressAndPull(panels["Output"]);
    // The guides exist from the start of the drag, even while hidden, so their bounds can be read
    // before the cursor has been near the panel.
    const ui::TRect inside = Guide(*vs, work, drtInside)->BoundsRect();
    MoveTo({inside.Left + 20, inside.Top + 20});
    EXPECT_EQ(mover->Place().target, nullptr);
    // The cursor is on the guide, but a guide lights only for a place that is accepted.
    EXPECT_EQ(vs->Controller(work)->Lit(), drtNone) << "a refused guide does not light";
    const ui::TRect left = Guide(*vs, work, drtLeft)->BoundsRect();
    MoveTo({left.Left + 10, left.Top + 20});
    EXPECT_EQ(mover->Place().region, drtLeft);
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
}

// Goes through the guided style in one drag: which controls have guides, where these stand, which
// one lights and where the drop lands.
TEST_F(DockMoverTest, TheGuidedStyleDocksByTheGuideUnderTheCursor) {
    TvzVS2005Mover* vs = UseGuidedStyle();
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(panels["Output"]);
    ASSERT_TRUE(mover->Active());

    MoveTo(Inside(work, 30, 40));
    EXPECT_EQ(mover->Place().target, nullptr) << "off the guides the frame floats";
    // The guides are laid out in the docking area, which is worked out from the panel's rectangle
    // and the manager's metric 0, and not in the panel's rectangle alone.
    const ui::TRect area = DockingArea(work->ScreenRect(), manager->Metric(0));
    // The five regions of a panel's compass are consecutive numbers, from left to inside.
    for (int region = drtLeft; region <= drtInside; ++region) {
        ui::TWinControl* guide = Guide(*vs, work, region);
        ASSERT_NE(guide, nullptr) << region;
        EXPECT_TRUE(guide->Visible()) << region;
        const ui::TRegion place =
            guides::GuideRegion(region, vs->Style().Geometry(), work->ScreenRect(), area);
        EXPECT_EQ(guide->BoundsRect(), place.BoundingRect()) << region;
    }
    EXPECT_EQ(Guide(*vs, work, drtDetachedLeft), nullptr) << "a panel has only its compass";
    EXPECT_EQ(vs->Controller(panels["Output"]), nullptr) << "the dragged panel shows no guides";
    EXPECT_EQ(vs->Controller(panels["Call stack"]), nullptr) << "nor a page behind another";
    EXPECT_EQ(vs->Controller(work->Container()), nullptr) << "nor a container inside the tree";
    const ui::TRect root = site->Root()->ScreenRect();
    ASSERT_NE(Guide(*vs, site->Root(), drtDetachedBottom), nullptr);
    // A guide 41 wide starts 20 left of the middle. For a root from 0 to 800 and 0 to 600 that is
    // x 380, and y is 600 - 41 = 559, so its lower edge is the root's own.
    EXPECT_EQ(Guide(*vs, site->Root(), drtDetachedBottom)->BoundsRect(),
              ui::Bounds((root.Left + root.Right) / 2 - 20, root.Bottom - 41, 41, 41))
        << "the outer guides stand inside the tree's edges";
    EXPECT_EQ(Guide(*vs, site->Root(), drtLeft), nullptr);

    const ui::TRect left = Guide(*vs, work, drtLeft)->BoundsRect();
    MoveTo({left.Left + 10, left.Top + 20});
    EXPECT_EQ(mover->Place().target, work);
    EXPECT_EQ(mover->Place().region, drtLeft);
    EXPECT_EQ(vs->Controller(work)->Lit(), drtLeft);

    const ui::TRect bottom = Guide(*vs, site->Root(), drtDetachedBottom)->BoundsRect();
    const ui::TPoint onBottom{bottom.Left + 20, bottom.Top + 20};
    MoveTo(onBottom);
    EXPECT_EQ(mover->Place().target, site->Root());
    // The place holds the plain region, bottom of the root, while the controller below keeps the
    // outer guide's own number. The two must not be compared with each other.
    EXPECT_EQ(mover->Place().region, drtBottom);
    EXPECT_EQ(vs->Controller(work)->Lit(), drtNone);
    EXPECT_EQ(vs->Controller(site->Root())->Lit(), drtDetachedBottom);
    SaveGrab("drag-guides.png");
    Release(onBottom);
    EXPECT_EQ(vs->Controller(work), nullptr) << "the guides go with the drag";
    // The root already stacks its children, so docking at its bottom adds Output as a third child.
    // The row that Output left dissolves.
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Work area Schema browser) 3(Watch list Breakpoint list Call stack Local variables) Output)");
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);

    // The dock survives saving and loading the layout.
    const std::string layout = Save();
    Load(layout);
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Work area Schema browser) 3(Watch list Breakpoint list Call stack Local variables) Output)");
}

// The hint names the target as the user sees it: a panel closed or floated away is not among the
// names of the group it has left.
TEST_F(DockMoverTest, TheHintNamesNoPanelTheTargetNoLongerShows) {
    // Two panels leave the tab group in different ways, one hidden and one floated, before the
    // drag asks for the root's name.
    TvzVS2005Mover* vs = UseGuidedStyle();
    ASSERT_TRUE(panels["Call stack"]->Hide());
    panels["Breakpoint list"]->Float(ui::Bounds(500, 400, 200, 150));
    PressAndPull(panels["Output"]);
    const ui::TRect bottom = Guide(*vs, site->Root(), drtDetachedBottom)->BoundsRect();
    MoveTo({bottom.Left + 20, bottom.Top + 20});
    ASSERT_EQ(mover->Place().target, site->Root());
    // Output is among the names although it is being dragged, since it stays docked until the
    // drop.
    EXPECT_EQ(mover->Feedback().Hint(),
              "Target: Work area, Schema browser, Watch list, Local variables, Output\r\nPosition: Bottom");
    Release({bottom.Left + 20, bottom.Top + 20});

    // Shown again, it is named again by the group it joins.
    TvzCustomDockingControl* shown = panels["Call stack"];
    shown->MakeVisible();
    ASSERT_NE(shown->Container(), nullptr);
    // Climbs to the outermost container. Its caption is made of the names below it, so the panel
    // must turn up there wherever it was put.
    while (shown->Container())
        shown = shown->Container();
    EXPECT_NE(shown->Caption().find("Call stack"), std::string::npos) << shown->Caption();
}

// The pieces of this compass have slanted edges and their boxes overlap, so the hit test has to
// use the shapes. All points are given relative to the centre of the docking area.
TEST_F(DockMoverTest, TheWhidbeyDiamondIsHitByTheShapesOfItsPieces) {
    ui::TManualClockScope clock;
    TvzVS2005Mover* vs = UseGuidedStyle(false, "VSWhidbey");
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(panels["Output"]);
    MoveTo(Inside(work, 30, 40));
    // Lets the guides reach half visibility, so that the values read later start from a settled
    // state.
    clock->Advance(200);
    const ui::TRect area = DockingArea(work->ScreenRect(), manager->Metric(0));
    const ui::TPoint centre{(area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2};
    const auto at = [&](int dx, int dy) { return ui::TPoint{centre.X + dx, centre.Y + dy}; };
    ui::TWinControl& left = *Guide(*vs, work, drtLeft);
    ui::TWinControl& top = *Guide(*vs, work, drtTop);
    // Relative to the centre the left piece spans -69 to -22 across and -34 to 35 down, which
    // makes it 47 by 69. The middle piece starts at -22, where the left one ends.
    EXPECT_EQ(left.BoundsRect(), (ui::TRect{centre.X - 69, centre.Y - 34, centre.X - 22, centre.Y + 35}));
    EXPECT_EQ(Guide(*vs, work, drtInside)->BoundsRect(), ui::Bounds(centre.X - 22, centre.Y - 21, 43, 43));
    // A window's region counts from the window's own corner, so the piece is moved to 0, 0 before
    // the two are compared.
    ui::TRegion shape = guides::WhidbeyHitRegions()[drtLeft];
    shape.Offset(-shape.BoundingRect().Left, -shape.BoundingRect().Top);
    EXPECT_TRUE(ui::WindowRegion(left) == shape) << "the window takes the piece's shape";
    ASSERT_FALSE(ui::IntersectRect(left.BoundsRect(), top.BoundsRect()).IsEmpty());

    // Both points lie in both pieces' boxes, on either side of the slanted edge between them.
    MoveTo(at(-26, -27));
    // At the same height, x -26 belongs to the top piece and x -29 to the left one: three pixels
    // decide, although both boxes hold both points.
    EXPECT_EQ(mover->Place().region, drtTop);
    EXPECT_EQ(vs->Controller(work)->Lit(), drtTop);
    MoveTo(at(-29, -27));
    EXPECT_EQ(mover->Place().region, drtLeft);
    EXPECT_EQ(vs->Controller(work)->Lit(), drtLeft);
    clock->Advance(200);
    EXPECT_EQ(ui::AlphaBlendValue(left), 255);
    EXPECT_EQ(ui::AlphaBlendValue(top), 128);
    MoveTo(at(-40, -30)); // in the left piece's box, outside every piece
    EXPECT_EQ(mover->Place().target, nullptr);
    MoveTo(at(-29, -27));
    clock->Advance(200);
    SaveGrab("drag-whidbey-guides.png");
    Release(at(-29, -27));
    EXPECT_EQ(
        Shape(site->Root()),
        "1(2(Output Work area Schema browser) 3(Watch list Breakpoint list Call stack Local variables))");
}

// Uses different values for every setting a check reads, so that a wrong source shows. The flash
// stands at 200 and fades to 0, both from the first set; guides of the panel under the cursor rest
// at 64 and light to 240, both from the second.
TEST_F(DockMoverTest, TheMoverFadesByTheOptionsOfItsStyle) {
    ui::TManualClockScope clock;
    TvzVS2005Mover* vs = UseGuidedStyle(true);
    drag::TvzVS2005DockingStyle& style = vs->Style();
    ASSERT_EQ(&style, &manager->DockingStyle());
    // Set after the mover was made: it reads them from its style when a drag needs them.
    style.DockZone() = {.transparency = 0, .activeTransparency = 200, .fadeInDelay = 50, .fadeOutDelay = 100};
    style.ActiveDockZone() = {
        .transparency = 64, .activeTransparency = 240, .fadeInDelay = 0, .fadeOutDelay = 250};
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(panels["Output"]);
    ui::TWinControl& left = *Guide(*vs, work, drtLeft);
    EXPECT_EQ(ui::AlphaBlendValue(left), 200) << "the flash";
    // The first move past the threshold ends the flash, and the guides fade out even for the panel
    // under the cursor. The 100 ms make four ticks of 25, each taking 50: 200, 150, 100, 50, 0.
    MoveTo(Inside(work, 30, 40));
    clock->Advance(25);
    EXPECT_EQ(ui::AlphaBlendValue(left), 150) << "out in four ticks";
    clock->Advance(75);
    EXPECT_FALSE(left.Visible());
    // The next move brings the guides of the panel under the cursor back. Its delay is 0, which
    // still needs one tick, so the value is read after 25 ms.
    MoveTo(Inside(work, 32, 40));
    clock->Advance(25);
    EXPECT_EQ(ui::AlphaBlendValue(left), 64) << "a fade of no time takes one tick";
    const ui::TRect box = left.BoundsRect();
    MoveTo({box.Left + 10, box.Top + 20});
    clock->Advance(25);
    EXPECT_EQ(ui::AlphaBlendValue(left), 240);
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);

    // Changed between two drags on the same mover; the new drag reads it when it starts.
    style.SetFlashZonesOnStart(false);
    PressAndPull(panels["Output"]);
    EXPECT_FALSE(Guide(*vs, work, drtLeft)->Visible()) << "no flash";
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
}

// Follows one guide up to rest, up to lit and back, with the default settings. Time goes in ticks
// of 25 ms.
TEST_F(DockMoverTest, TheGuidesFadeInAndAHoveredGuideTurnsOpaque) {
    ui::TManualClockScope clock;
    TvzVS2005Mover* vs = UseGuidedStyle();
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(panels["Output"]);
    MoveTo(Inside(work, 30, 40));
    ui::TWinControl& left = *Guide(*vs, work, drtLeft);
    ui::TWinControl& inside = *Guide(*vs, work, drtInside);
    ASSERT_TRUE(left.Visible());
    EXPECT_EQ(ui::AlphaBlendValue(left), 0) << "a guide starts invisible";
    clock->Advance(25);
    EXPECT_EQ(ui::AlphaBlendValue(left), 16) << "0 to 128 in eight steps";
    // Together with the first 25 ms this makes 200 ms, or eight ticks of 16: 8 x 16 = 128.
    clock->Advance(175);
    EXPECT_EQ(ui::AlphaBlendValue(left), 128);
    EXPECT_EQ(ui::AlphaBlendValue(inside), 128);

    const ui::TRect at = left.BoundsRect();
    MoveTo({at.Left + 10, at.Top + 20});
    clock->Advance(25);
    MoveTo({at.Left + 12, at.Top + 20}); // moving on the lit guide does not start its fade again
    // From 128 to 255 in eight ticks is 15.875 a tick, so after the first one 143.875 is rounded
    // to 144.
    EXPECT_EQ(ui::AlphaBlendValue(left), 144);
    clock->Advance(175);
    EXPECT_EQ(ui::AlphaBlendValue(left), 255) << "lit within 200 ms";
    EXPECT_EQ(ui::AlphaBlendValue(inside), 128) << "the others stay half visible";
    ui::TCustomControl* frame = mover->Feedback().TranslucentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Visible());
    EXPECT_EQ(frame->BoundsRect(), mover->Place().frame) << "the landing place, filled";
    EXPECT_EQ(ui::AlphaBlendValue(*static_cast<ui::TWinControl*>(frame)), 128);
    EXPECT_FALSE(mover->Feedback().Bar(0).Visible()) << "no outline beside it";
    SaveGrab("drag-guide-lit.png");

    MoveTo(Inside(work, 30, 40));
    // The way back takes ten ticks for 127 levels, 12.7 each. After nine the guide stands near
    // 141, still between the two ends, and the tenth brings it to 128.
    clock->Advance(225);
    EXPECT_LT(ui::AlphaBlendValue(left), 255);
    EXPECT_GT(ui::AlphaBlendValue(left), 128);
    clock->Advance(25);
    EXPECT_EQ(ui::AlphaBlendValue(left), 128) << "back to half visibility within 250 ms";

    // The point is off the guides, so the panel floats. The controllers go with the drag, while
    // the frame stays with the mover and is only hidden.
    Release(Inside(work, 30, 40));
    EXPECT_EQ(vs->Controller(work), nullptr);
    EXPECT_FALSE(mover->Feedback().TranslucentFrame()->Visible());
}

// Guides are offered for the panel under the cursor and for the root above it. Moving to another
// panel changes the first and keeps the second.
TEST_F(DockMoverTest, GuidesTheCursorLeavesBehindFadeOutOverASecond) {
    ui::TManualClockScope clock;
    TvzVS2005Mover* vs = UseGuidedStyle();
    TvzDockingControl* work = panels["Work area"];
    TvzDockingControl* watches = panels["Watch list"];
    PressAndPull(panels["Output"]);
    MoveTo(Inside(work, 30, 40));
    clock->Advance(200);
    ui::TWinControl& workLeft = *Guide(*vs, work, drtLeft);
    ui::TWinControl& outer = *Guide(*vs, site->Root(), drtDetachedLeft);
    ASSERT_EQ(ui::AlphaBlendValue(workLeft), 128);
    ASSERT_EQ(ui::AlphaBlendValue(outer), 128);

    MoveTo(Inside(watches, 30, 40)); // the root stays in the chain, the work area leaves it
    clock->Advance(25);
    // 128 levels over 1000 ms are 40 ticks of 3.2 each, so the first leaves 124.8, rounded to 125.
    // Fading in is faster, with 16 a tick, so the new guides are at rest long before the old ones
    // have gone.
    EXPECT_EQ(ui::AlphaBlendValue(workLeft), 125);
    EXPECT_EQ(ui::AlphaBlendValue(*Guide(*vs, watches, drtLeft)), 16);
    EXPECT_EQ(ui::AlphaBlendValue(outer), 128);
    // 975 ms make 39 ticks, which leaves 3.2. The guide is hidden by the 40th, when it reaches 0,
    // and not before.
    clock->Advance(950);
    EXPECT_TRUE(workLeft.Visible()) << "still fading";
    clock->Advance(25);
    // The guide that has faded is hidden but still exists until the drag ends, so the reference
    // taken earlier can still be read.
    EXPECT_EQ(ui::AlphaBlendValue(workLeft), 0);
    EXPECT_FALSE(workLeft.Visible());
    EXPECT_EQ(ui::AlphaBlendValue(*Guide(*vs, watches, drtLeft)), 128);

    // With the drag key no guide is offered: all of them go.
    MoveTo(Inside(watches, 30, 40), ui::MK_LBUTTON | ui::MK_CONTROL);
    // The root's guides fade as well this time, since with the key held no control in the chain
    // offers any.
    clock->Advance(1000);
    EXPECT_FALSE(outer.Visible());
    EXPECT_FALSE(Guide(*vs, watches, drtLeft)->Visible());
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
}

TEST_F(DockMoverTest, ADragFlashesEveryGuideUntilTheMouseHasMovedByTheThreshold) {
    ui::TManualClockScope clock;
    TvzVS2005Mover* vs = UseGuidedStyle(true);
    TvzDockingControl* output = panels["Output"];
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(output);
    const std::vector<ui::TWinControl*> guides = AllGuides(*vs);
    // Five guides for each of Work area, Schema browser and Watch list, and four for the root,
    // make 19. Output is being dragged and the other tabs are behind Watch list, so they have
    // none.
    ASSERT_EQ(guides.size(), 5u * 3 + 4)
        << "the compasses of the three panels in front, the root's outer guides";
    for (ui::TWinControl* guide : guides) {
        EXPECT_TRUE(guide->Visible());
        EXPECT_EQ(ui::AlphaBlendValue(*guide), 128);
    }
    SaveGrab("drag-guides-flash.png");

    // The drag starts where the caption was pressed.
    const ui::TPoint start = output->ClientToScreen({12, output->CaptionHeight() / 2});
    MoveTo({start.X + 6, start.Y + 4}); // 7.2 px
    // However long the wait, the flash does not end by time. 6 and 4 pixels make the root of 52,
    // about 7.2, which is too short to end it.
    clock->Advance(1000);
    EXPECT_EQ(ui::AlphaBlendValue(*guides.front()), 128) << "below the threshold the flash stays";
    EXPECT_EQ(vs->Controller(site->Root())->Lit(), drtNone);

    MoveTo(Inside(work, 30, 40));
    clock->Advance(25);
    for (ui::TWinControl* guide : guides)
        EXPECT_EQ(ui::AlphaBlendValue(*guide), 125) << "all fade out over a second";
    MoveTo(Inside(work, 32, 40)); // now the panel under the cursor shows its guides
    // Eight ticks bring the panel's guides back up to 128, while those of Watch list go on losing
    // 3.2 a tick, from 124.8 to about 99.
    clock->Advance(200);
    EXPECT_EQ(ui::AlphaBlendValue(*Guide(*vs, work, drtLeft)), 128);
    EXPECT_LT(ui::AlphaBlendValue(*Guide(*vs, panels["Watch list"], drtLeft)), 125);
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);

    // Started with the drag key held, the drag flashes nothing.
    // The keyboard state is what the last input event said.
    const auto modifiers = [&](Qt::KeyboardModifiers held) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, held);
        QCoreApplication::sendEvent(form->Widget(), &move);
    };
    modifiers(Qt::ControlModifier);
    ASSERT_TRUE(ui::KeyboardShiftState().Contains(ui::ssCtrl));
    PressAndPull(output, ui::MK_LBUTTON | ui::MK_CONTROL);
    ASSERT_TRUE(mover->Active());
    // The guides are made as in the drag before, but stay hidden, so the check below does not pass
    // on an empty list.
    ASSERT_EQ(AllGuides(*vs).size(), guides.size());
    for (ui::TWinControl* guide : AllGuides(*vs))
        EXPECT_FALSE(guide->Visible());
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
    // Puts the keyboard state back; otherwise Ctrl would seem to be held until the next input
    // event.
    modifiers(Qt::NoModifier);
}

// Brush, border and paint handler are read whenever the frame is painted, the transparency when a
// drag starts.
TEST_F(DockMoverTest, TheFrameOptionsReachTheFrameShownAndTheTransparencyTheNextDrag) {
    TvzVS2005Mover* vs = UseGuidedStyle();
    TvzVS2005DockingFrameOptions& options = vs->Style().DockingFrame();
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(panels["Output"]);
    const ui::TRect left = Guide(*vs, work, drtLeft)->BoundsRect();
    MoveTo({left.Left + 10, left.Top + 20});
    TvzTranslucentFrame& frame = *mover->Feedback().TranslucentFrame();
    ASSERT_TRUE(frame.Visible());
    // Grabbing paints the widget there and then, so each call shows the options of that moment and
    // also runs the paint handler, if there is one.
    const auto pixel = [&](int x, int y) { return frame.Widget()->grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(pixel(1, 1), QColor(Qt::white)) << "the border";
    EXPECT_EQ(pixel(20, 20), QColor(0, 120, 215)) << "filled in the highlight colour";

    options.SetBrush(ui::clRed);
    // A size of 0 becomes 1, so the border is row and column 0 alone and the pixel at 1, 1 now
    // takes the fill.
    options.SetBorderSize(0);
    EXPECT_EQ(frame.Look().borderSize, 1) << "at least one pixel";
    EXPECT_EQ(pixel(20, 20), QColor(Qt::red)) << "a frame already shown takes the new brush";
    EXPECT_EQ(pixel(1, 1), QColor(Qt::red));
    options.SetBorderSize(11);
    EXPECT_EQ(options.BorderSize(), 10);
    // A size of 11 is cut to 10, which makes 0 to 9 the border: this is its last pixel.
    EXPECT_EQ(pixel(9, 9), QColor(Qt::white));

    std::vector<TvzCustomPaintStage> stages;
    options.OnCustomPaint = [&](ui::TObject* sender, ui::TCanvas* canvas, const ui::TRegion& region,
                                const ui::TRect& rect, TvzCustomPaintStage stage, bool& defaultDrawing) {
        EXPECT_EQ(sender, &frame);
        EXPECT_EQ(rect, frame.ClientRect());
        EXPECT_TRUE(region == ui::TRegion(rect));
        stages.push_back(stage);
        // The handler is called twice for one painting. Drawing in the first stage and clearing
        // the flag replaces both fill and border; the second stage still comes.
        if (stage != cpsBefore) return;
        defaultDrawing = false;
        canvas->Brush()->SetColor(ui::clBlack);
        canvas->FillRect(rect);
    };
    EXPECT_EQ(pixel(20, 20), QColor(Qt::black)) << "the handler drew instead";
    EXPECT_EQ(stages, (std::vector<TvzCustomPaintStage>{cpsBefore, cpsAfter}));
    // The handler refers to variables of this test and would run again in the next drag's
    // painting.
    options.OnCustomPaint = nullptr;

    options.SetTransparency(200);
    EXPECT_EQ(ui::AlphaBlendValue(frame), 128) << "not during this drag";
    Release(Inside(work, 30, 40));
    // Output floats after the release off the guides, so a panel that is still docked is taken for
    // the second drag.
    PressAndPull(panels["Schema browser"]);
    EXPECT_EQ(ui::AlphaBlendValue(frame), 200) << "the next drag";
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
}

// A panel dropped inside one that has no tabs yet makes a tab container. The frame shows this
// beforehand by taking the outline of a page with one tab.
TEST_F(DockMoverTest, TheInsideGuideOfAPanelWithoutTabsShowsANewTabPage) {
    TvzVS2005Mover* vs = UseGuidedStyle();
    TvzDockingControl* work = panels["Work area"];
    PressAndPull(panels["Output"]);
    const ui::TRect inside = Guide(*vs, work, drtInside)->BoundsRect();
    MoveTo({inside.Left + 20, inside.Top + 20});
    ASSERT_EQ(mover->Place().region, drtInside);
    const ui::TRect frame = mover->Place().frame;
    EXPECT_EQ(frame, work->ScreenRect());
    // An image index of -1 stands for a tab without an image, so the height is that of a strip
    // with plain captions.
    const int strip = manager->Style()->GetTabPaneHeight(uistyle::TvzImage{manager->Images(), -1, false});
    EXPECT_TRUE(mover->Place().shape ==
                guides::PageWithTab(frame, strip, manager->Style()->TabIndent(), true));
    TvzTranslucentFrame& shown = *mover->Feedback().TranslucentFrame();
    // The place's shape is in screen coordinates, the frame and its window count from their own
    // corner.
    ui::TRegion local = mover->Place().shape;
    local.Offset(-frame.Left, -frame.Top);
    EXPECT_TRUE(shown.Shape() == local);
    EXPECT_TRUE(ui::WindowRegion(shown) == local) << "the window takes the shape";
    // The point lies in the strip's height but beyond the tab, so the desktop shows through there.
    EXPECT_FALSE(local.Contains({frame.Width() - 5, frame.Height() - 5})) << "beside the tab";
    SaveGrab("drag-inside-page.png");

    // Inside a panel that already lies in a tab container the frame stays whole.
    const ui::TRect besideWatches = Guide(*vs, panels["Watch list"], drtInside)->BoundsRect();
    MoveTo({besideWatches.Left + 20, besideWatches.Top + 20});
    ASSERT_EQ(mover->Place().region, drtInside);
    // An empty shape means the whole rectangle. The same window is used as before, so its region
    // has to be taken off and not just left unset.
    EXPECT_TRUE(mover->Place().shape.IsEmpty());
    EXPECT_TRUE(ui::WindowRegion(shown).IsEmpty());
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
}

// The preview lists the tabs by index in the order shown, with the placeholder where the panel
// would land. It is empty when the strip shows its ordinary tabs.
TEST_F(DockMoverTest, TheGuidedStylePreviewsATabDropWithAPlaceholderTab) {
    UseGuidedStyle();
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    constexpr int P = tabs::kPlaceholder;
    PressAndPull(panels["Output"]);
    MoveTo(OnTab(*tabs, 2, 0.25));
    EXPECT_EQ(mover->Place().region, drtInsideBefore) << "off the guides the strip still takes it";
    // The first quarter of tab 2 puts the placeholder before it, the third quarter after it, by
    // the same halves as in the plain style.
    EXPECT_EQ(tabs->Preview(), (std::vector<int>{0, 1, P, 2, 3}));
    EXPECT_EQ(tabs->DropMark(), -2) << "a placeholder, not a mark";
    SaveGrab("drag-tab-placeholder.png");
    MoveTo(OnTab(*tabs, 2, 0.75));
    EXPECT_EQ(tabs->Preview(), (std::vector<int>{0, 1, 2, P, 3}));
    MoveTo(Inside(panels["Work area"], 30, 40));
    EXPECT_TRUE(tabs->Preview().empty()) << "the strip is itself again";
    ui::GetCaptureControl()->Perform(ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);

    // A tab dragged along its own strip is taken out of the preview.
    PressAndPull(panels["Watch list"]);
    const ui::TPoint onCallStack = OnTab(*tabs, 2, 0.75);
    MoveTo(onCallStack);
    // Watch list is tab 0 and is missing from the list, since it is shown only as the placeholder.
    // Behind tab 2 means behind Call stack, and the drop gives just that order.
    EXPECT_EQ(tabs->Preview(), (std::vector<int>{1, 2, P, 3}));
    Release(onCallStack);
    EXPECT_TRUE(tabs->Preview().empty());
    EXPECT_EQ(Shape(tabs), "3(Breakpoint list Call stack Watch list Local variables)");
}

// Drags from outside are only used to bring tabs to front. They share the hover delay with docking
// drags, but come as Qt drag events to the site's window.
TEST_F(DockMoverTest, DataDraggedInFromAnotherProgramBringsTheTabItRestsOnToFront) {
    ui::TManualClockScope clock;
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    QWidget* window = site->Widget();
    ASSERT_FALSE(window->acceptDrops()) << "only when the manager lets it";
    // The manager's option is passed on to the site's window at once, in both directions; the
    // window hears of no drag without it.
    manager->SetOleDropEnabled(true);
    ASSERT_TRUE(window->acceptDrops());

    QMimeData text;
    text.setText("SELECT 1");
    // Qt gives drag positions in the coordinates of the window that receives the event.
    const auto local = [&](ui::TPoint screen) {
        const ui::TPoint p = site->ScreenToClient(screen);
        return QPoint(p.X, p.Y);
    };
    const auto drag = [&](QEvent::Type type, ui::TPoint screen) {
        // Offers copy and move and then reports whether the event was accepted. Each step also
        // checks that no action was chosen, so the source is never told that its data was taken.
        QDragMoveEvent event(local(screen), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton,
                             Qt::NoModifier, type);
        QCoreApplication::sendEvent(window, &event);
        EXPECT_EQ(event.dropAction(), Qt::IgnoreAction) << "the data is never taken";
        return event.isAccepted();
    };
    QDragEnterEvent enter(local(OnTab(*tabs, 2, 0.5)), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "entered, so that the moves come";
    EXPECT_FALSE(drag(QEvent::DragMove, OnTab(*tabs, 2, 0.5))) << "but nowhere a drop";
    clock->Advance(300);
    drag(QEvent::DragMove, OnTab(*tabs, 2, 0.8)); // on the same tab the wait goes on
    // 300 and 199 ms stop one short of 500. The move within the tab has not begun the wait again.
    clock->Advance(199);
    EXPECT_EQ(tabs->CurrentTab(), 0);
    clock->Advance(1);
    EXPECT_EQ(tabs->CurrentTab(), 2) << "Call stack after 500 ms";

    drag(QEvent::DragMove, OnTab(*tabs, 1, 0.5));
    clock->Advance(400);
    drag(QEvent::DragMove, OnTab(*tabs, 3, 0.5)); // another tab starts the wait again
    clock->Advance(400);
    EXPECT_EQ(tabs->CurrentTab(), 2);
    clock->Advance(100);
    EXPECT_EQ(tabs->CurrentTab(), 3);

    // Starts a wait on tab 0 and leaves at once. The leave must stop it, or the 1000 ms would
    // bring that tab to front.
    drag(QEvent::DragMove, OnTab(*tabs, 0, 0.5));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
    clock->Advance(1000);
    EXPECT_EQ(tabs->CurrentTab(), 3) << "a drag that left brings nothing to front";

    manager->SetOleDropEnabled(false);
    EXPECT_FALSE(window->acceptDrops());
}

TEST_F(DockMoverTest, WhileTheSetupDialogIsOpenTheGuidedStyleDocksOnlyInTheMainSite) {
    // This mover is used for its search by point alone and starts no drag, so the manager's own
    // mover stays in place as the plain one to compare with.
    TvzVS2005Mover guided(manager, std::make_shared<drag::TvzVS2005DockingStyle>());
    TvzDockingControl* floated = panels["Call stack"];
    floated->Float(ui::Bounds(100, 100, 200, 150));
    uitest::ProcessEvents();
    const ui::TPoint onFloating = Middle(floated);
    const ui::TPoint onMain = Middle(panels["Work area"]);
    const auto onFloatingSite = [&](const TvzMover& m) {
        // There may be no control at the point at all, and null then counts as not on a floating
        // site.
        TvzCustomDockingControl* under = m.ControlAt(onFloating);
        return under && under->ParentSite()->IsFloating();
    };
    // Holds before the dialog opens, so the change below comes from the dialog and not from where
    // the form stands.
    ASSERT_TRUE(onFloatingSite(guided));

    TvzDockingManagerCustomizer& customizer = DockingCustomizer();
    customizer.Customize(manager, true, "Panels");
    ASSERT_TRUE(customizer.IsCustomizing());
    EXPECT_FALSE(onFloatingSite(guided)) << "the floating form is passed over";
    EXPECT_EQ(guided.ControlAt(onMain), panels["Work area"]);
    EXPECT_TRUE(onFloatingSite(*mover)) << "the plain style looks everywhere";

    // Closes the dialog and lets its events run; the floating form must then be found again by the
    // same mover.
    customizer.Customize(manager, false, "");
    uitest::ProcessEvents();
    EXPECT_TRUE(onFloatingSite(guided));
}

} // namespace
} // namespace docking::testing
