/*
 * Checks what a docking layout keeps over a save and a load. The round-trip tests share one order:
 * set a state, save it, change the live state so that it differs, load, then compare, so an
 * expectation cannot pass on leftovers. One test reads a floating panel's recorded placement
 * directly, and one points the manager at a store it cannot open. The last uses a plain docking
 * site and a memory stream in place of the main form.
 */
#include "DockTestSupport.h"
#include "MainFormFixture.h"

#include "docking/stream/vzDockTexts.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace docking::testing {
namespace {

using testsupport::ErrorMessageOf;

class DockPersistenceTest : public MainFormFixture {};

TEST_F(DockPersistenceTest, TheFormsSizeConstraintsAreSavedAndRestored) {
    manager->SetStoreOptions({dsoFormPosition, dsoFormConstraints});
    form->SetSizeConstraints(300, 200, 1000, 900);
    const layout::TvzFormPlacementData saved = *manager->CollectLayout().formPlacement;
    // Two store options are given and two bits are set in the mask: 5 = 1 + 4.
    EXPECT_EQ(saved.mask, 5);
    EXPECT_EQ((std::array{saved.minWidth, saved.minHeight, saved.maxWidth, saved.maxHeight}),
              (std::array{300, 200, 1000, 900}));
    const std::string bytes = Save();
    // Cleared after saving, so the limits checked below can come only from the loaded bytes.
    form->SetSizeConstraints(0, 0, 0, 0);
    Load(bytes);
    const ui::TMinMaxInfo& limits = form->SizeConstraints();
    EXPECT_EQ(limits.MinTrackSize, (ui::TPoint{300, 200}));
    EXPECT_EQ(limits.MaxTrackSize, (ui::TPoint{1000, 900}));
}

// The stored active control is activated once the tree stands: a docked panel is not shown on the
// way (no floating form, no OnShow before its place is known).
TEST_F(DockPersistenceTest, TheStoredActiveControlIsActivatedAfterTheTreeIsRebuilt) {
    manager->SetStoreOptions({dsoActiveDockingControl});
    manager->SetActiveControl(panels["Output"]);
    const std::string bytes = Save();
    manager->SetActiveControl(panels["Work area"]);
    // Hidden once another panel is active: the load has to dock Output again as well as activate
    // it. The counter is attached after this, so it sees only what the load does.
    panels["Output"]->Hide();
    int shows = 0;
    panels["Output"]->OnShow = [&](ui::TObject*) { ++shows; };
    const std::size_t sites = manager->Sites().size();
    Load(bytes);
    EXPECT_EQ(manager->ActiveControl(), panels["Output"]);
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);
    EXPECT_EQ(manager->Sites().size(), sites) << "no floating form on the way";
    EXPECT_EQ(shows, 0);
}

TEST_F(DockPersistenceTest, APanelTakesItsStoredCaption) {
    const std::string bytes = Save();
    panels["Output"]->SetCaption("Messages");
    Load(bytes);
    EXPECT_EQ(panels["Output"]->Caption(), "Output");
}

TEST_F(DockPersistenceTest, AFloatingPanelRecordsItsFormsNormalRectangleAndState) {
    panels["SQL"]->MakeVisible();
    ASSERT_EQ(panels["SQL"]->DockState(), dsFloating);
    ui::TCustomForm* floating = ui::GetParentForm(panels["SQL"]->ParentSite());
    // The bounds are set before maximizing. The record must hold this rectangle beside the
    // maximized state, not the size the form has on the screen while maximized.
    floating->SetBoundsRect(ui::Bounds(100, 120, 300, 200));
    floating->SetWindowState(ui::wsMaximized);
    manager->SetOperation(panels["SQL"]);
    panels["SQL"]->Placement().Record();
    manager->SetOperation(nullptr);
    const TvzCustomPlacementInfo& placement = panels["SQL"]->Placement();
    EXPECT_EQ(placement.floatState, ui::wsMaximized);
    EXPECT_EQ(placement.floatPosition, (ui::TPoint{100, 120}));
    EXPECT_EQ(placement.floatSize, (ui::TPoint{300, 200}));
}

class DockRegistryFileTest : public MainFormFixture {};

TEST_F(DockRegistryFileTest, AnUnreadableSettingsStoreIsALoadError) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dock-registry-unreadable";
    std::filesystem::create_directories(folder);
    manager->SetSettingsPath(folder.string()); // a folder cannot be read as the store
    // The message is compared letter for letter, so this literal has to change together with the
    // text the manager raises.
    EXPECT_EQ(ErrorMessageOf([&] { manager->LoadFromRegistry("Software\\Veltrane\\Desktop\\Layout"); }),
              "Error loading docking layout from the Regitry");
    std::filesystem::remove(folder);
}

// A bare docking site keeps its block as a docking site does (four empty hide zones), so the reader
// that expects them reads the layout back.
class BareSitePersistenceTest : public DockFixture {};

TEST_F(BareSitePersistenceTest, ALayoutOfABareSiteLoadsBack) {
    TvzCustomDockingControl* a = NewPanel("A");
    TvzCustomDockingControl* b = NewPanel("B");
    DockPair(a, b);
    rtl::TMemoryStream stream;
    manager->SaveToStream(stream);
    a->Hide();
    // Writing leaves the position at the end of the data; without going back to 0 the load would
    // start reading there.
    stream.SetPosition(0);
    manager->LoadFromStream(stream);
    ASSERT_NE(site->Root(), nullptr);
    // Hiding a took it out of the pair, so two children under the root show that the tree was
    // rebuilt from the stream.
    EXPECT_EQ(site->Root()->ChildCount(), 2);
    EXPECT_EQ(a->DockState(), dsDocked);
}

} // namespace
} // namespace docking::testing
