/*
 * Checks the docking manager with the fixture's test manager, site and form: registration and
 * lookup of controls, nested updates and locks, hiding, and the sizes and zones chosen for panels.
 * The test site counts its refreshes and the test manager records the rectangles of its floats, so
 * the tests can see effects that leave no other trace. Most tests create a panel with NewPanel,
 * dock it with DockAsRoot and then change its state through the panel or the manager.
 */
#include "DockTestSupport.h"

#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/canvas/ImageList.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

namespace docking::testing {
namespace {

using testsupport::ErrorMessageOf;

class DockManagerTest : public DockFixture {};

TEST_F(DockManagerTest, RegisteredPanelsWaitHiddenInTheHoldingSite) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    EXPECT_EQ(panel->DockingManager(), manager);
    EXPECT_EQ(panel->Parent(), manager->HoldingSite());
    EXPECT_EQ(panel->DockState(), dsHidden);
    ASSERT_EQ(manager->Items().PanelCount(), 1);
    EXPECT_EQ(manager->Items().Panels(0), panel);

    DockAsRoot(panel);
    EXPECT_EQ(panel->DockState(), dsDocked);
    EXPECT_EQ(site->Root(), panel);

    // Deleting a docked panel must clear both references to it, the one in the manager's list and
    // the one in the site's root; either would dangle otherwise.
    delete panel;
    EXPECT_EQ(manager->Items().PanelCount(), 0);
    EXPECT_EQ(site->Root(), nullptr);
}

TEST_F(DockManagerTest, KeysFindPanelsBeforeContainersAndCreateOnlyContainers) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    TvzCustomDockingControl* container = manager->Items().FindOrCreate(1, StringToGuid(kDefaultSiteKey));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(manager->Items().ContainerCount(), 1);
    // The container now shares the panel's key, so the lookup has two candidates and must return
    // the panel.
    container->SetKey(panel->Key());
    EXPECT_EQ(manager->Items().Find(panel->Key()), panel);

    const TGuid unknown = NewGuid();
    // Type 0 is a panel: an unknown key gives null and nothing is created. Type 3 raises an error
    // here instead of returning null.
    EXPECT_EQ(manager->Items().FindOrCreate(0, unknown), nullptr);
    EXPECT_EQ(manager->Items().ContainerCount(), 1);
    EXPECT_EQ(ErrorMessageOf([&] { manager->Items().FindOrCreate(3, unknown); }), texts::sClassContainerNil);
}

TEST_F(DockManagerTest, OnlyAManagerOwnsItsPersistentObjects) {
    ui::TComponent other(nullptr);
    EXPECT_EQ(ErrorMessageOf([&] { TvzOwnedPersistent owned(&other); }), texts::sManagerOwnerRequired);
    EXPECT_EQ(ErrorMessageOf([&] { TvzOwnedPersistent owned(nullptr); }), texts::sManagerOwnerRequired);
    EXPECT_EQ(TvzOwnedPersistent(manager).GetOwner(), manager);
    EXPECT_EQ(manager->Items().GetOwner(), manager);
}

TEST_F(DockManagerTest, PanelsListAsTheirCaptions) {
    NewPanel("Watch list");
    NewPanel("Call stack");
    rtl::TStringList list;
    manager->Items().AssignTo(list);
    ASSERT_EQ(list.Count(), 2);
    // The strings come in the order of registration, and the object beside each is the panel
    // itself.
    EXPECT_EQ(list.Strings(0), "Watch list");
    EXPECT_EQ(static_cast<TvzCustomDockingControl*>(list.Objects(1))->Caption(), "Call stack");
}

TEST_F(DockManagerTest, KeyPropertiesNeedAMouseButtonAndMustDiffer) {
    EXPECT_EQ(manager->AutoDragKey(), (TvzDockingShiftState{dssCtrl, dssLeft}));
    EXPECT_EQ(manager->AutoDockKey(), (TvzDockingShiftState{dssLeft}));
    EXPECT_EQ(ErrorMessageOf([&] { manager->SetAutoDragKey({dssCtrl}); }), texts::sNoMouseModifier);
    // The left button alone is already the dock key, and below, Ctrl with the left button is
    // already the drag key. Each setter compares with the other property.
    EXPECT_EQ(ErrorMessageOf([&] { manager->SetAutoDragKey({dssLeft}); }), texts::sDragAndDockKeysEqual);
    EXPECT_EQ(ErrorMessageOf([&] {
                  manager->SetAutoDockKey({dssCtrl, dssLeft});
              }),
              texts::sDragAndDockKeysEqual);
    // The refused calls left the old value in place, so the check comes before the assignment.
    EXPECT_EQ(manager->AutoDragKey(), (TvzDockingShiftState{dssCtrl, dssLeft}));
    manager->SetAutoDragKey({dssShift, dssRight});
    EXPECT_EQ(manager->AutoDragKey(), (TvzDockingShiftState{dssShift, dssRight}));
}

TEST_F(DockManagerTest, NestedUpdatesRefreshTheSiteOnceAtTheOuterEnd) {
    // Docking in the fixture may have refreshed the site already, so the count starts again here.
    site->refreshes = 0;
    for (int i = 0; i < 10; ++i)
        manager->BeginUpdate(site->SiteId());
    // Nine ends against ten begins leave one update open, so nothing is refreshed yet. The tenth
    // refreshes the site once although it was named ten times, and one end more trips the
    // assertion.
    for (int i = 0; i < 9; ++i)
        manager->EndUpdate();
    EXPECT_EQ(site->refreshes, 0);
    manager->EndUpdate();
    EXPECT_EQ(site->refreshes, 1);
    EXPECT_THROW(manager->EndUpdate(), rtl::EAssertionFailed);
}

TEST_F(DockManagerTest, LockHoldsPlainRefreshesButNotTheQueue) {
    site->refreshes = 0;
    manager->Lock();
    manager->RefreshSite(site->SiteId(), false);
    EXPECT_EQ(site->refreshes, 0);
    manager->Unlock();
    // A refresh asked for under the lock is dropped, not put off: had Unlock made up for it, the
    // count would be 2 after this call.
    manager->RefreshSite(site->SiteId(), false);
    EXPECT_EQ(site->refreshes, 1);
    EXPECT_THROW(manager->Unlock(), rtl::EAssertionFailed);
}

TEST_F(DockManagerTest, AHideAnsweredWithDestroyFreesThePanelAtTheOuterEndUpdate) {
    TvzCustomDockingControl* panel = NewPanel("SQL");
    DockAsRoot(panel);
    bool freed = false;
    // Only compares the pointer, so freed can be checked after the panel is gone.
    manager->OnUnregister = [&](TvzCustomDockingManager*, TvzCustomDockingControl* c) {
        freed |= c == panel;
    };
    panel->OnHideEx = [](ui::TObject*, TvzHideAction& action) { action = haDestroy; };

    manager->BeginUpdate(site->SiteId());
    // Hiding takes effect at once, but the panel must live until the outer EndUpdate. Code still
    // running inside the update, like the DockState call below, may use it.
    EXPECT_TRUE(panel->Hide());
    EXPECT_FALSE(freed);
    EXPECT_EQ(panel->DockState(), dsHidden);
    manager->EndUpdate();
    EXPECT_TRUE(freed);
    EXPECT_EQ(manager->Items().PanelCount(), 0);
}

TEST_F(DockManagerTest, AHideRefusedByTheCloseQueryLeavesThePanelInPlace) {
    TvzCustomDockingControl* panel = NewPanel("Monitor");
    DockAsRoot(panel);
    int hides = 0;
    panel->OnHide = [&](ui::TObject*) { ++hides; };
    panel->OnCloseQuery = [](ui::TObject*, bool& canClose) { canClose = false; };
    // The close query is asked before anything changes: a refusal returns false, keeps the panel
    // docked and visible, and does not fire OnHide.
    EXPECT_FALSE(panel->Hide());
    EXPECT_EQ(panel->DockState(), dsDocked);
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(hides, 0);

    panel->OnCloseQuery = nullptr;
    EXPECT_TRUE(panel->Hide());
    EXPECT_EQ(panel->DockState(), dsHidden);
    EXPECT_EQ(hides, 1);
}

TEST_F(DockManagerTest, ActiveControlBelongsToThisManager) {
    TestManager other(nullptr);
    auto* stranger = new TvzCustomDockingControl(nullptr);
    stranger->SetDockingManager(&other);
    EXPECT_EQ(ErrorMessageOf([&] { manager->SetActiveControl(stranger); }), texts::sInvalidDockingControl);
    // The panel has no owner and must be deleted by hand, while the manager it is registered with
    // still exists.
    delete stranger;
}

TEST_F(DockManagerTest, FreeingTheCustomButtonImagesClearsTheReference) {
    auto* images = new ui::TCustomImageList(form.get());
    manager->SetCustomButtonImages(images);
    EXPECT_EQ(manager->CustomButtonImages(), images);
    // The form owns the list and the manager only refers to it, so the manager has to drop its
    // pointer when the list goes.
    delete images;
    EXPECT_EQ(manager->CustomButtonImages(), nullptr);
}

TEST_F(DockManagerTest, MetricsAnswerTheFixedValues) {
    EXPECT_EQ(manager->Metric(0), 5);
    EXPECT_EQ(manager->Metric(1), 30);
    EXPECT_EQ(manager->Metric(2), 10);
    // This value follows the style, so it is computed here and not written as a number. Index 4
    // has no metric and gives 0.
    EXPECT_EQ(manager->Metric(3), 2 * (manager->Style()->GetMetric(2) + 1));
    EXPECT_EQ(manager->Metric(4), 0);
}

TEST_F(DockManagerTest, ANeverDockedPanelMadeVisibleFloatsCentredAt450By200) {
    TvzCustomDockingControl* panel = NewPanel("Call stack");
    panel->MakeVisible();
    ASSERT_EQ(manager->floats.size(), 1u);
    // With no earlier place to return to, the panel gets 450 by 200 in the middle of the screen:
    // on a screen of 1920 by 1080 its corner would be at 735, 440.
    const ui::TRect expected =
        ui::Bounds((ui::Screen->Width() - 450) / 2, (ui::Screen->Height() - 200) / 2, 450, 200);
    EXPECT_EQ(manager->floats[0], expected);
    EXPECT_EQ(panel->DockState(), dsFloating);
    EXPECT_TRUE(panel->Visible());
}

TEST_F(DockManagerTest, TheSiteCannotShrinkBelowItsRootsMinimum) {
    TvzCustomDockingControl* panel = NewPanel("Output");
    DockAsRoot(panel);
    // The minimum height includes the caption, so the caption's height is taken off to arrive at
    // exactly 120 whatever the style.
    panel->SetMinHeight(120 - panel->CaptionHeight());
    ASSERT_EQ(panel->MinimumHeight(), 120);
    // The refresh passes the root's minimum on to the site, so it has to come before the attempt
    // to shrink. The same holds below, where it lifts the limit again.
    site->Refresh();
    site->SetBounds(0, 0, 400, 50);
    EXPECT_EQ(site->ClientHeight(), 120);
    site->SetAutoConstraints(false);
    site->Refresh();
    site->SetBounds(0, 0, 400, 50);
    EXPECT_EQ(site->ClientHeight(), 50);
}

TEST_F(DockManagerTest, AutoHideChoosesTheZoneByShapeAndPlace) {
    form->Show();
    TvzCustomDockingControl* panel = NewPanel("Output");
    DockAsRoot(panel);
    // The cases are given in the site's coordinates, but the panel takes a screen rectangle, so
    // the site's origin is added to each.
    const ui::TPoint origin = site->ClientOrigin();
    struct Case {
        ui::TRect rect;
        TvzAlignment alignment;
        int orientation;
    };
    // The results count as the zones do: 0 left, 1 top, 2 right, 3 bottom. With alnClient the
    // shape picks the pair of zones and the place picks one of the two. The last case has the
    // rectangle of the third, yet alnLeft turns its 2 into 0.
    const Case cases[] = {
        {ui::Bounds(0, 200, 400, 100), alnClient, 3}, // wide, low: bottom
        {ui::Bounds(0, 0, 400, 100), alnClient, 1},   // wide, at the top: top
        {ui::Bounds(300, 0, 100, 300), alnClient, 2}, // tall, nearer the right: right
        {ui::Bounds(0, 0, 100, 300), alnClient, 0},   // tall, nearer the left: left
        {ui::Bounds(300, 0, 100, 300), alnLeft, 0},   // the alignment decides
    };
    for (const Case& c : cases) {
        panel->SetAlignment(c.alignment);
        panel->SetScreenRect(
            ui::Bounds(origin.X + c.rect.Left, origin.Y + c.rect.Top, c.rect.Width(), c.rect.Height()));
        EXPECT_EQ(panel->GetAutoHideOrientation(nullptr), c.orientation) << c.rect.Left << "," << c.rect.Top;
    }
}

} // namespace
} // namespace docking::testing
