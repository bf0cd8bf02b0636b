/*
 * Hooks handlers to docking controls, to their manager and to the site, triggers one change at a
 * time, and compares what the handlers recorded with an exact list. The records are local vectors
 * or counters captured by reference, so the order and the number of events count as much as their
 * content, and a list is cleared wherever the setup itself may have raised events. The last test
 * uses the main form's fixture instead of the bare one, because it needs a panel that floats in a
 * form of its own.
 */
#include "DockTestSupport.h"
#include "MainFormFixture.h"

#include "platform/ui/controls/Menus.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace docking::testing {
namespace {

class DockEventsTest : public DockFixture {};

// First B changes alone, then a container with both children. AutoHide's argument comes back as
// the orientation in the changing event, while Pin announces 4 whatever the side was.
TEST_F(DockEventsTest, AutoHidingAndPinningAreAnnouncedBeforeAndAfterChildrenIncluded) {
    TvzCustomDockingControl* a = NewPanel("A");
    TvzCustomDockingControl* b = NewPanel("B");
    AnyContainer* pair = DockPair(a, b);
    b->SetAlignment(alnRight);
    std::vector<std::string> heard;
    // The cast gives the braced list one element type; with an AnyContainer* beside the base
    // pointers the loop would not compile.
    for (TvzCustomDockingControl* control : {static_cast<TvzCustomDockingControl*>(pair), a, b}) {
        control->OnAutoHideChanging = [&](TvzCustomDockingControl* sender, bool on, int orientation) {
            heard.push_back("changing " + sender->Caption() + (on ? " on " : " off ") +
                            std::to_string(orientation));
        };
        control->OnAutoHideChanged = [&](ui::TObject* sender) {
            heard.push_back("changed " + static_cast<TvzCustomDockingControl*>(sender)->Caption());
        };
    }
    // The pair and A carry the same handlers, so the two entries expected here also show that they
    // stay silent when B goes alone.
    b->AutoHide(2);
    ASSERT_TRUE(b->AutoHidden());
    EXPECT_EQ(heard, (std::vector<std::string>{"changing B on 2", "changed B"}));
    heard.clear();
    b->Pin();
    EXPECT_FALSE(b->AutoHidden());
    EXPECT_EQ(heard, (std::vector<std::string>{"changing B off 4", "changed B"}));

    // A container goes with its children: it hears first of the change, last of its end.
    TvzCustomDockingContainer* container = a->Container(); // the first one dissolved as B left
    // Both assertions are fatal because the container is used from here on, and the group's events
    // below need A and B in the same one.
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container, b->Container());
    // The new container starts without these handlers. A's can be copied because they name the
    // sender they are given and not the control they were first set on.
    container->OnAutoHideChanging = a->OnAutoHideChanging;
    container->OnAutoHideChanged = a->OnAutoHideChanged;
    heard.clear();
    container->AutoHide(0);
    ASSERT_TRUE(a->AutoHidden());
    // One reading of the caption serves both comparisons, so it must be the same before hiding,
    // while hidden and after pinning.
    const std::string caption = container->Caption();
    // Every control hears "changing" before the first "changed": the parent leads the first round
    // and closes the second, with A before B in both.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"changing " + caption + " on 0", "changing A on 0", "changing B on 0",
                                        "changed A", "changed B", "changed " + caption}));
    heard.clear();
    container->Pin();
    EXPECT_EQ(heard,
              (std::vector<std::string>{"changing " + caption + " off 4", "changing A off 4",
                                        "changing B off 4", "changed A", "changed B", "changed " + caption}));
}

// Calls Rearrange directly, once with a handler that records and once with one that throws.
TEST_F(DockEventsTest, AContainerAboutToRearrangeIsAnnouncedAndWhatTheHandlerRaisesPropagates) {
    TvzCustomDockingControl* a = NewPanel("A");
    TvzCustomDockingControl* b = NewPanel("B");
    AnyContainer* pair = DockPair(a, b);
    std::vector<TvzCustomDockingControl*> updated;
    manager->OnUpdateContainer = [&](TvzCustomDockingManager*, TvzCustomDockingControl* container) {
        updated.push_back(container);
    };
    pair->Rearrange();
    // A single entry is expected: the pair itself, with no further call for A or B.
    EXPECT_EQ(updated, (std::vector<TvzCustomDockingControl*>{pair}));
    manager->OnUpdateContainer = [](TvzCustomDockingManager*, TvzCustomDockingControl*) {
        throw std::runtime_error("no");
    };
    // The exception has to reach the caller of Rearrange; swallowing it on the way would fail
    // here.
    EXPECT_THROW(pair->Rearrange(), std::runtime_error);
    // Taken off again so that a later rearrangement, for instance while the fixture is torn down,
    // does not throw.
    manager->OnUpdateContainer = nullptr;
}

TEST_F(DockEventsTest, TheSiteHearsOfEveryControlThatBecomesOrJoinsItsRootAndLeaves) {
    std::vector<std::string> heard;
    site->OnDock = [&](TvzCustomDockingSite*, TvzCustomDockingControl* c) {
        heard.push_back("dock " + c->Caption());
    };
    site->OnUndock = [&](TvzCustomDockingSite*, TvzCustomDockingControl* c) {
        heard.push_back("undock " + c->Caption());
    };
    TvzCustomDockingControl* a = NewPanel("A");
    DockAsRoot(a);
    EXPECT_EQ(heard, (std::vector<std::string>{"dock A"}));
    // Clearing the root counts as leaving: A is reported although the panel itself still exists.
    site->SetRoot(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"dock A", "undock A"}));

    heard.clear();
    TvzCustomDockingControl* b = NewPanel("B");
    TvzCustomDockingControl* c = NewPanel("C");
    AnyContainer* pair = DockPair(b, c);
    // Docking B and C as a pair raises events of its own; they are dropped so that the list below
    // holds D's alone.
    heard.clear();
    TvzCustomDockingControl* d = NewPanel("D");
    // D joins a container and not the site directly, yet the site's handlers are the ones that
    // hear of it, both on joining and on leaving.
    d->SetContainer(pair);
    d->SetContainer(nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"dock D", "undock D"}));
}

// Three calls cover the cases: no menu gives 0 popups, a menu with consent gives 1, and a refusal
// leaves the count at 1.
TEST_F(DockEventsTest, ARightPressOnASplitterPopsItsMenuUpUnlessTheHandlerRefuses) {
    ui::TPopupMenu menu(form.get());
    int popups = 0;
    menu.OnPopup = [&](ui::TObject*) { ++popups; };
    TvzCustomDockingControl* a = NewPanel("A");
    bool allow = true;
    std::vector<TvzCustomDockingControl*> asked;
    // The handler answers through its reference parameter, and it reads allow at each call, so
    // changing that local later changes the answer.
    manager->OnSplitterPopup = [&](TvzCustomDockingManager*, TvzCustomDockingControl* control,
                                   ui::TShiftState, bool& allowed, ui::TPoint) {
        asked.push_back(control);
        allowed = allow;
    };
    manager->DoSplitterPopup(a, {ui::ssRight}, {10, 10});
    EXPECT_EQ(popups, 0) << "no menu set";
    manager->SetSplitterPopupMenu(&menu);
    manager->DoSplitterPopup(a, {ui::ssRight}, {10, 10});
    EXPECT_EQ(popups, 1);
    allow = false;
    manager->DoSplitterPopup(a, {ui::ssRight}, {10, 10});
    EXPECT_EQ(popups, 1);
    // All three calls reached the handler, the first one too: it is asked even when there is no
    // menu to show.
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(DockEventsTest, TheCustomCaptionButtonRaisesItsEvent) {
    manager->SetCaptionButtons({dbiHide, dbiCustom});
    TvzCustomDockingControl* a = NewPanel("A");
    DockAsRoot(a);
    std::vector<int> clicked;
    a->OnCustomButtonClick = [&](TvzCustomDockingControl*, TvzCustomDockAction* action) {
        clicked.push_back(action->Id());
    };
    // The action is looked up by its command and executed directly, so no click on the painted
    // button is involved. The handler gets that same action, hence the matching Id.
    a->UpdateActionStates();
    a->Actions(cmdCustom)->Execute();
    EXPECT_EQ(clicked, (std::vector<int>{cmdCustom}));
}

class FloatingFormEventsTest : public MainFormFixture {};

TEST_F(FloatingFormEventsTest, AFloatingFormIsAnnouncedWhenMadeAndAskedWhenClosed) {
    std::vector<ui::TCustomForm*> created;
    // The parameter hides the fixture's main form of the same name; here it is the new floating
    // form.
    manager->OnFloatingFormCreate = [&](TvzDockingManager*, ui::TCustomForm* form) {
        created.push_back(form);
    };
    std::vector<ui::TCloseAction> proposed;
    ui::TCloseAction answer = ui::caNone;
    manager->OnFloatingFormClose = [&](TvzDockingManager*, ui::TCustomForm*, ui::TCloseAction& action) {
        proposed.push_back(action);
        action = answer;
    };
    panels["SQL"]->MakeVisible();
    // Fatal, because the next line takes the panel's parent form to be the floating one.
    ASSERT_EQ(panels["SQL"]->DockState(), dsFloating);
    ui::TCustomForm* floating = ui::GetParentForm(panels["SQL"]);
    EXPECT_EQ(created, (std::vector<ui::TCustomForm*>{floating}));

    floating->Close();
    // The handler is offered caFree and overwrites it with caNone, which cancels the close and
    // leaves the panel floating for a second try.
    EXPECT_EQ(proposed, (std::vector<ui::TCloseAction>{ui::caFree}));
    EXPECT_EQ(panels["SQL"]->DockState(), dsFloating) << "the handler kept the form";
    // The handler reads answer by reference, so the same handler now lets the close go through.
    answer = ui::caHide;
    floating->Close();
    EXPECT_EQ(panels["SQL"]->DockState(), dsHidden) << "hiding a floating form frees it";
}

} // namespace
} // namespace docking::testing
