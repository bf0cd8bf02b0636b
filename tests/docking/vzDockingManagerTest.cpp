/*
 * Exercises docking on a main form with a manager, one docking site and a set of named panels.
 * Layout tests turn the tree into bytes, registry values or files, disturb the panels, load the
 * data back and compare the shape text, the dock states and often the bytes. Other tests float,
 * close, resize or draw panels and look at the result through both the framework's objects and the
 * Qt widgets. Window changes are followed by ProcessEvents before anything that depends on queued
 * work is read. Handlers and image lists local to a test are shared with the manager, which
 * outlives the test body.
 */
#include "MainFormFixture.h"

#include "docking/docks/vzDockingVS2005.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/Settings.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/Buttons.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

namespace docking::testing {
namespace {

using testsupport::ErrorMessageOf;

// Each parenthesised group is one container and the digit before it gives its kind: 3 is the tab
// container that holds "Watch list", the 2 around it and Output is the split row below, and 1 is
// the root column. The text has four groups, which is the container count expected after a reload.
const char* const kDefaultShape =
    "1(2(Work area Schema browser) 2(3(Watch list Breakpoint list Call stack Local variables) Output))";

class DockingManagerTest : public MainFormFixture {};

TEST_F(DockingManagerTest, TheMainFormHoldsTheDefaultTree) {
    EXPECT_EQ(Shape(site->Root()), kDefaultShape);
    EXPECT_EQ(panels["SQL"]->DockState(), dsHidden);
    EXPECT_EQ(panels["Monitor"]->DockState(), dsHidden);
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);
    EXPECT_EQ(panels["Schema browser"]->Alignment(), alnRight);
    EXPECT_FALSE(site->Workspace()->ui::TControl::Visible());
    EXPECT_TRUE(panels["Watch list"]->CaptionVisible()) << "bottom tabs: panels keep their captions";
}

// Loading over a tree that is already in place must replace it. The second save has to match the
// first byte for byte, and the container count must stay at four, so containers of the replaced
// tree may not linger among the manager's items.
TEST_F(DockingManagerTest, ASavedLayoutLoadsBackAndSavesByteForByte) {
    const std::string first = Save();
    Load(first);
    EXPECT_EQ(Shape(site->Root()), kDefaultShape);
    EXPECT_EQ(panels["SQL"]->DockState(), dsHidden);
    EXPECT_EQ(Save(), first);
    EXPECT_EQ(manager->Items().ContainerCount(), 4);
}

// Pins the binary format: a field added, dropped or resized anywhere in the stream changes at
// least one of these numbers. Existing saved layouts depend on the same positions, so a failure
// here means the stream's form has changed.
TEST_F(DockingManagerTest, TheDefaultLayoutHasTheKnownSizes) {
    const std::string bytes = Save();
    const auto lengthAt = [&](std::size_t at) {
        // Copied with memcpy because the offsets need not be aligned: the second one is 60 + 4 + 4
        // + 16 + 1 = 85, which is no multiple of four. Reading through a cast pointer would be
        // undefined there.
        int32_t length = 0;
        std::memcpy(&length, bytes.data() + at, 4);
        return length;
    };
    EXPECT_EQ(bytes.size(), 2208u);
    EXPECT_EQ(lengthAt(60), 1820);                  // the site block, after the header and the form's place
    EXPECT_EQ(lengthAt(60 + 4 + 4 + 16 + 1), 1763); // the root column, after TypeId, Key, HasMainItem
}

TEST_F(DockingManagerTest, AnUnknownPanelIsSkippedAndAnUnknownSiteLeavesEverythingHidden) {
    layout::TvzLayoutData data = manager->CollectLayout();
    // Follows the default shape from the root: children[1] is the lower row, its children[0] the
    // tab container, and that one's children[1] the second tab. A fresh GUID matches no panel, so
    // this entry alone must drop out while its three neighbours keep their order.
    data.sites[0].root->children[1].children[0].children[1].key = NewGuid(); // "Breakpoint list"
    manager->ApplyLayout(data);
    EXPECT_EQ(Shape(site->Root()),
              "1(2(Work area Schema browser) 2(3(Watch list Call stack Local variables) Output))");
    EXPECT_EQ(panels["Breakpoint list"]->DockState(), dsHidden);

    // With the site's own key unknown, nothing in the stream has a place to go. The main site ends
    // without a root, no panel stays docked or floating, and the workspace that the default tree
    // keeps hidden shows again.
    data.sites[0].key = NewGuid();
    manager->ApplyLayout(data);
    EXPECT_EQ(site->Root(), nullptr);
    for (const auto& [caption, panel] : panels)
        EXPECT_EQ(panel->DockState(), dsHidden) << caption;
    EXPECT_TRUE(site->Workspace()->ui::TControl::Visible());
}

// A failed load has to act as if it had not been tried. The tree stays as it was, and the loading
// flag and update count must be unwound on the exception path, or later layout changes would be
// held back.
TEST_F(DockingManagerTest, ACorruptStreamKeepsThePreviousLayoutAndTheFrameworkUsable) {
    const std::string good = Save();
    std::string corrupt = good;
    // Searching from the end finds the last occurrence, so the damage lies late in the stream and
    // the reader has already accepted much of the data when it fails. That is the case in which a
    // half-applied layout would show.
    corrupt[corrupt.rfind("Monitor") - 1] = '\x7f'; // the last free control claims a huge caption
    EXPECT_THROW(Load(corrupt), EvzDocking);
    EXPECT_EQ(Shape(site->Root()), kDefaultShape);
    EXPECT_FALSE(manager->Loading());
    EXPECT_EQ(manager->UpdateCount(), 0);
    // The explicit length of 10 is needed because the text holds NUL bytes: six letters plus the
    // four bytes 09 00 00 00. Built from the pointer alone, the string would stop after seven
    // characters.
    EXPECT_EQ(ErrorMessageOf([&] { Load(std::string("VZDOCK\x09\0\0\0", 10)); }),
              texts::sInvalidLayoutVersion);
    EXPECT_EQ(Shape(site->Root()), kDefaultShape);
    // Hiding a panel and loading the good bytes again proves that the manager still works after
    // two failed loads, beyond merely reporting the old tree.
    EXPECT_TRUE(panels["Output"]->Hide());
    EXPECT_EQ(panels["Output"]->DockState(), dsHidden);
    Load(good);
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);
}

// Gives each test a settings file of its own, so that registry-style saves neither touch real
// settings nor meet those of another test.
class DockingRegistryTest : public MainFormFixture {
protected:
    // The base set-up runs first because it provides the manager used here. The file name joins
    // the process id and the test name, which keeps parallel runs apart. A file left by an earlier
    // process with the same id is removed, since the missing-value test relies on starting with
    // nothing stored.
    void SetUp() override {
        MainFormFixture::SetUp();
        path = (std::filesystem::temp_directory_path() /
                ("dock-registry-" + std::to_string(::getpid()) + "-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                   .string();
        std::filesystem::remove(path);
        manager->SetSettingsPath(path);
    }
    // The file goes before the base tear-down, in the reverse order of SetUp.
    void TearDown() override {
        std::filesystem::remove(path);
        MainFormFixture::TearDown();
    }
    std::string path;
    const std::string key = "Software\\Veltrane\\Desktop\\Layout";
};

// Hiding Output between the two calls makes the tree differ from the stored one, so a load that
// did nothing would fail the comparison.
TEST_F(DockingRegistryTest, TheLayoutGoesToTheBinaryValueAndComesBack) {
    manager->SaveToRegistry(key);
    panels["Output"]->Hide();
    manager->LoadFromRegistry(key);
    EXPECT_EQ(Shape(site->Root()), kDefaultShape);
}

// Each layout is saved, replaced by another, and loaded back: the same tree, states and bytes.
TEST_F(DockingRegistryTest, TheDefaultLayoutAndOneWithAFloatingAndARestoredPanelLoadBack) {
    // Records bytes, shape and states first, then hides the panels so that the load has to rebuild
    // everything. The label goes into each message because the same checks run for two layouts.
    const auto roundTrip = [&](const char* which) {
        const std::string saved = Save();
        const std::string shape = Shape(site->Root());
        std::map<std::string, TvzDockState> states;
        for (const auto& [caption, panel] : panels)
            states[caption] = panel->DockState();
        manager->SaveToRegistry(key);
        for (const auto& [caption, panel] : panels)
            panel->Hide();
        manager->LoadFromRegistry(key);
        EXPECT_EQ(Shape(site->Root()), shape) << which;
        for (const auto& [caption, panel] : panels) {
            EXPECT_EQ(panel->DockState(), states[caption]) << which << ": " << caption;
            // The dock state alone could be right while the window was never shown, so a floating
            // panel's form must also be visible after the load.
            if (panel->DockState() == dsFloating) {
                EXPECT_TRUE(ui::GetParentForm(panel)->Visible()) << which << ": " << caption << "'s form";
            }
        }
        EXPECT_EQ(Save(), saved) << which;
    };
    roundTrip("default");

    // The two panels take different routes. SQL has no place in the default tree, so making it
    // visible floats it. Output was docked before it was hidden, so it returns to the tree. The
    // stream has to carry both outcomes.
    panels["SQL"]->MakeVisible();
    ASSERT_EQ(panels["SQL"]->DockState(), dsFloating);
    ASSERT_TRUE(panels["Output"]->Hide());
    panels["Output"]->MakeVisible();
    ASSERT_EQ(panels["Output"]->DockState(), dsDocked);
    roundTrip("floating and restored");
}

TEST_F(DockingRegistryTest, AMissingOrTextValueIsALoadError) {
    EXPECT_EQ(ErrorMessageOf([&] { manager->LoadFromRegistry(key); }),
              "Error loading docking layout from the Regitry");
    // Three situations must end in the same error: no key at all, a key that exists without the
    // value, and a value stored as text where binary data is wanted. The current tree stays
    // untouched through all of them.
    rtl::TSettings settings(path);
    ASSERT_TRUE(settings.OpenKey(key, true));
    EXPECT_EQ(ErrorMessageOf([&] { manager->LoadFromRegistry(key); }), texts::sLayoutLoadError);
    settings.WriteString("Docking", "VZDOCK");
    EXPECT_EQ(ErrorMessageOf([&] { manager->LoadFromRegistry(key); }), texts::sLayoutLoadError);
    EXPECT_EQ(Shape(site->Root()), kDefaultShape);
}

TEST_F(DockingRegistryTest, SavingOverALongerFileTruncatesIt) {
    {
        // The inner scope closes the stream, which flushes it, before the manager writes to the
        // same path. The 10000 bytes are well over the 2208 of a default layout, so a save that
        // only overwrote the start would leave a tail and the wrong file size.
        std::ofstream file(path, std::ios::binary);
        file << std::string(10000, 'x');
    }
    manager->SaveToFile(path);
    EXPECT_EQ(std::filesystem::file_size(path), Save().size());
    panels["Output"]->Hide();
    manager->LoadFromFile(path);
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);
}

// Selecting a style by name must change three things together: the name reported back, the style
// object and the kind of mover handed out for a panel.
TEST_F(DockingManagerTest, TheDragStyleIsChosenByItsRegisteredName) {
    EXPECT_EQ(manager->DockingStyleClassName(), "");
    EXPECT_TRUE(dynamic_cast<const drag::TvzNativeDockingStyle*>(&manager->DockingStyle()));
    // The order matters, as one manager runs through all the cases. VS2005 returns after Native to
    // show that a style can be chosen again. An unknown name falls back to the native style with
    // an empty name, while "Native" gives the same type but keeps its name.
    const struct {
        const char* name;
        const char* expected;
        std::type_index style;
    } cases[] = {{"VS2005", "VS2005", typeid(drag::TvzVS2005DockingStyle)},
                 {"VSWhidbey", "VSWhidbey", typeid(drag::TvzVSWhidbeyDockingStyle)},
                 {"Native", "Native", typeid(drag::TvzNativeDockingStyle)},
                 {"VS2005", "VS2005", typeid(drag::TvzVS2005DockingStyle)},
                 {"Unknown", "", typeid(drag::TvzNativeDockingStyle)},
                 {"", "", typeid(drag::TvzNativeDockingStyle)}};
    for (const auto& c : cases) {
        manager->SetDockingStyleClassName(c.name);
        EXPECT_EQ(manager->DockingStyleClassName(), c.expected) << c.name;
        const drag::TvzDockingStyle& style = manager->DockingStyle();
        // Applied to a reference to a polymorphic object, typeid yields the exact dynamic type, so
        // a class derived from the expected style would not pass.
        EXPECT_EQ(std::type_index(typeid(style)), c.style) << c.name;
        // A guided mover is expected exactly when the style is, or derives from, the VS2005 one.
        // The addresses are compared as well, because a mover left over from an earlier choice
        // would have the right type but belong to another style object.
        auto* guided = dynamic_cast<TvzVS2005Mover*>(manager->Mover(panels["Output"]));
        if (auto* guidedStyle = dynamic_cast<const drag::TvzVS2005DockingStyle*>(&style))
            EXPECT_TRUE(guided && &guided->Style() == guidedStyle) << c.name << ": the mover of that style";
        else
            EXPECT_FALSE(guided) << c.name;
        EXPECT_TRUE(manager->Mover(nullptr)) << c.name;
    }
    // Names are unique in the registry of styles: adding a taken name raises an error, even when
    // the class being added is a different one.
    EXPECT_THROW(drag::DockingStyles().Add<drag::TvzNativeDockingStyle>("VS2005"), rtl::EListError);
    EXPECT_THROW(drag::DockingStyles().Add<drag::TvzNativeDockingStyle>("VSWhidbey"), rtl::EListError);
}

// Each refused constructor throws, so the new expression releases the memory itself and no
// half-made component remains. The second form may have a site of its own, yet that site cannot
// join a manager that already has one.
TEST_F(DockingManagerTest, OneManagerAndOneSitePerFormAndPerManager) {
    EXPECT_EQ(ErrorMessageOf([&] { new TvzDockingManager(form.get()); }), texts::sSingleManager);
    EXPECT_EQ(ErrorMessageOf([&] { new TvzDockingSite(form.get()); }), texts::sSingleSite);
    ui::TForm other(nullptr);
    auto* second = new TvzDockingSite(&other);
    EXPECT_EQ(ErrorMessageOf([&] { second->AssociateManager(manager); }), texts::sSingleSitePerManager);
    EXPECT_EQ(ErrorMessageOf([&] { TvzDockingManager stray(nullptr); }), texts::sManagerFormOwner);
}

// Bounds takes left, top, width and height, while TRect takes the four edges. A rectangle that
// starts inside the area keeps its corner and loses what sticks out: 900 + 300 = 1200 is cut to
// 1024, and 600 + 200 = 800 to 740. One that lies outside moves to the area's corner in both
// directions, as the last case shows: its top of 10 was fine but becomes 0, and then its 2000 by
// 900 is clipped to 1024 by 740.
TEST(ClampToWorkAreaTest, OffScreenBoundsMoveToTheWorkAreaAndAreClipped) {
    const ui::TRect area{0, 0, 1024, 740};
    EXPECT_EQ(ClampToWorkArea(ui::Bounds(100, 50, 300, 200), area), ui::Bounds(100, 50, 300, 200));
    EXPECT_EQ(ClampToWorkArea(ui::Bounds(-900, 3000, 300, 200), area), ui::Bounds(0, 0, 300, 200));
    EXPECT_EQ(ClampToWorkArea(ui::Bounds(900, 600, 300, 200), area), (ui::TRect{900, 600, 1024, 740}));
    EXPECT_EQ(ClampToWorkArea(ui::Bounds(5000, 10, 2000, 900), area), (ui::TRect{0, 0, 1024, 740}));
}

TEST_F(DockingManagerTest, TheFormPlacementFollowsTheMaskAndStaysOnADisplay) {
    layout::TvzLayoutData data = manager->CollectLayout();
    ASSERT_TRUE(data.formPlacement);
    EXPECT_EQ(data.formPlacement->mask, 3);
    EXPECT_EQ(data.formPlacement->bounds, ui::Bounds(40, 30, 800, 600));

    // With no bit set, the stored rectangle is ignored and the form stays where it was.
    data.formPlacement->mask = 0;
    data.formPlacement->bounds = ui::Bounds(100, 100, 500, 400);
    manager->ApplyLayout(data);
    EXPECT_EQ(form->BoundsRect(), ui::Bounds(40, 30, 800, 600));

    // Bit 1 alone is enough for the bounds to apply. The rectangle spans -5000 to -4500 across,
    // off the display, so the form lands in the work area's corner but keeps the stored width of
    // 500.
    data.formPlacement->mask = 1;
    data.formPlacement->bounds = ui::Bounds(-5000, -5000, 500, 400);
    manager->ApplyLayout(data);
    const ui::TRect area = ui::Screen->WorkAreaRect();
    EXPECT_EQ(form->BoundsRect().Left, area.Left);
    EXPECT_EQ(form->BoundsRect().Top, area.Top);
    EXPECT_EQ(form->Width(), 500);

    // Maximised, the layout keeps the rectangle the form goes back to.
    form->SetBoundsRect(ui::Bounds(60, 60, 700, 500));
    form->Show();
    form->SetWindowState(ui::wsMaximized);
    uitest::ProcessEvents();
    // Guards the check below: if the window had not really maximised, its current bounds would
    // equal the normal ones and the test would pass without proving anything.
    ASSERT_NE(form->BoundsRect(), ui::Bounds(60, 60, 700, 500)) << "the form did not maximise";
    data = manager->CollectLayout();
    EXPECT_EQ(data.formPlacement->bounds, ui::Bounds(60, 60, 700, 500));
    EXPECT_EQ(data.formPlacement->windowState, ui::wsMaximized);
}

TEST_F(DockingManagerTest, PanelsOnTopTabsHideTheirCaptionAndImagesNeedAValidIndex) {
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    tabs->SetOrientation(uistyle::dtoTop);
    EXPECT_FALSE(panels["Watch list"]->CaptionVisible());
    // The set names the container kinds whose panels keep their captions, so adding the top-tab
    // kind brings back what the orientation had just hidden.
    manager->SetShowContainerCaption({cntInsideTop});
    EXPECT_TRUE(panels["Watch list"]->CaptionVisible());

    ui::TCustomImageList images(nullptr);
    images.SetWidth(16);
    images.SetHeight(16);
    const ui::TBitmap picture(16, 16);
    images.Add(&picture, nullptr);
    manager->SetImages(&images);
    TvzDockingControl* output = panels["Output"];
    output->SetShowImage(bvTrue);
    output->SetImageIndex(0);
    EXPECT_TRUE(output->ShowsImage());
    // The list holds one picture, so 0 is the only valid index and Count(), here 1, is the first
    // one past the end.
    output->SetImageIndex(images.Count());
    EXPECT_FALSE(output->ShowsImage());
    // The list is a local that dies with the test body, whereas the manager lives until tear-down,
    // so the link has to be cut here.
    manager->SetImages(nullptr);
}

// The handler gets the proposed region by reference and may rewrite it. Both tab regions become
// none, while a side region must pass through unchanged.
TEST_F(DockingManagerTest, TheWorkAreaRefusesTabsButNotSides) {
    TvzDockingControl* work = panels["Work area"];
    work->OnDockZone = [](TvzDockingControl*, TvzCustomDockingControl*, ui::TPoint,
                          TvzDockingRegionType& region) {
        if (region == drtInside || region == drtInsideBefore) region = drtNone;
    };
    for (auto [asked, answered] :
         {std::pair{drtInside, drtNone}, std::pair{drtInsideBefore, drtNone}, std::pair{drtLeft, drtLeft}}) {
        TvzDockingRegionType region = asked;
        work->DockZone(panels["SQL"], {0, 0}, region);
        EXPECT_EQ(region, answered);
    }
}

// One refusal is seen through three routes: the check raises an error, Hide answers false and
// leaves the panel docked, and replacing the root fails because the old root would have to be
// undocked first. The newcomer must not end up half docked, so SQL stays hidden.
TEST_F(DockingManagerTest, TheSiteRefusesAnUndockItsHandlerForbids) {
    site->OnCanUndock = [](TvzCustomDockingSite*, TvzCustomDockingControl*, bool& allow) { allow = false; };
    EXPECT_EQ(ErrorMessageOf([&] { site->CheckCanUndock(panels["Output"]); }), texts::sDockingNotAllowed);
    EXPECT_FALSE(panels["Output"]->Hide());
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);

    // Another control docked as the root: the root the handler keeps stays.
    TvzCustomDockingControl* root = site->Root();
    EXPECT_EQ(ErrorMessageOf([&] { site->SetRoot(panels["SQL"]); }), texts::sDockingNotAllowed);
    EXPECT_EQ(site->Root(), root);
    EXPECT_EQ(panels["SQL"]->DockState(), dsHidden);
}

TEST_F(DockingManagerTest, AFloatingFormClosedWithHideStillGoes) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    ASSERT_EQ(sql->DockState(), dsFloating);
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    // Asking for caHide would normally keep a form alive for reuse. A floating form must go all
    // the same, because its panel has left it and a form kept with an empty site would stay in the
    // manager's list.
    floating->OnClose = [](ui::TObject*, ui::TCloseAction& action) { action = ui::caHide; };
    floating->Close();
    EXPECT_EQ(sql->DockState(), dsHidden);
    uitest::ProcessEvents();
    EXPECT_EQ(manager->Sites().size(), 2u); // the holding site and the form's site
}

TEST_F(DockingManagerTest, ASizeableFloatingFormMaximisesByItsCaptionAndAMinimisingCloseKeepsIt) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    ASSERT_EQ(sql->DockState(), dsFloating);
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    // Finds the button by the action linked to it instead of by its position, so the order of the
    // caption buttons does not matter. A button that is present but not visible does not count.
    const auto maximizeShown = [&] {
        for (int i = 0; i < kStandardButtonCount; ++i) {
            const TvzDockButton& button = sql->CaptionButtons().Buttons(i);
            if (button.Visible() && button.Link().Action() == sql->Actions(cmdMaximize)) return true;
        }
        return false;
    };
    EXPECT_FALSE(sql->Actions(cmdMaximize)->Enabled()) << "a tool window does not maximise";
    // The type changes while the form is already floating, so the existing window has to take on
    // the new border and its maximise action must become enabled without floating the panel again.
    manager->SetFloatingFormType(fftNormal);
    EXPECT_EQ(floating->FormBorderStyle(), ui::bsSizeable);
    ASSERT_TRUE(sql->Actions(cmdMaximize)->Enabled());
    EXPECT_TRUE(maximizeShown()) << "the caption has the maximise box";
    sql->Actions(cmdMaximize)->Execute();
    EXPECT_EQ(floating->WindowState(), ui::wsMaximized);
    EXPECT_FALSE(sql->Actions(cmdMaximize)->Enabled());
    sql->Actions(cmdRestore)->Execute();
    EXPECT_EQ(floating->WindowState(), ui::wsNormal);

    // The manager's handler turns the close into a minimise. The panel must then stay floating in
    // the very same form, which is why the form pointer is compared and not just the state.
    manager->OnFloatingFormClose = [](TvzDockingManager*, ui::TCustomForm*, ui::TCloseAction& action) {
        action = ui::caMinimize;
    };
    floating->Close();
    uitest::ProcessEvents();
    EXPECT_EQ(sql->DockState(), dsFloating) << "the panel stays in its form";
    EXPECT_EQ(static_cast<TvzFloatingSite*>(sql->ParentSite())->Form(), floating);
    EXPECT_EQ(floating->WindowState(), ui::wsMinimized);
}

// A form with docking of its own placed in the "Output" panel, inside a column of the main form.
TEST_F(DockingManagerTest, ActivatingANestedFloatingFormActivatesThePanelsThatHoldItsForm) {
    // Ownership runs downward: the main form owns the inner form, which in turn owns its manager,
    // site and panel. The inner form is also a child of Output, and this parent link is what ties
    // the inner docking to the outer tree.
    auto* inner = new ui::TForm(form.get());
    inner->SetParent(panels["Output"]);
    auto* innerManager = new TvzDockingManager(inner);
    auto* innerSite = new TvzDockingSite(inner);
    innerSite->AssociateManager(innerManager);
    auto* floated = new TvzDockingControl(inner);
    floated->SetCaption("Inner");
    floated->MakeVisible();
    ASSERT_EQ(floated->DockState(), dsFloating);
    // Focus and the active control are first put on another panel, so the final check can pass
    // only if the activation moves them to Output.
    panels["Work area"]->SetFocus();
    manager->SetActiveControl(panels["Work area"]);

    auto* floating = static_cast<TvzFloatingSite*>(floated->ParentSite())->Form();
    // The message is sent straight to the form, with 1 meaning activated, so the result does not
    // hang on the window system granting the focus.
    floating->Perform(ui::WM_ACTIVATE, 1, 0);
    EXPECT_EQ(manager->ActiveControl(), panels["Output"]) << "the outer panel that holds the inner form";
}

TEST_F(DockingManagerTest, FloatingFormsTakeTheManagersSizeLimits) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    // The sizes asked for next break both limits at once: 900 by 600 against a maximum of 500 by
    // 400, then 50 by 40 against a minimum of 200 by 150. The Qt widget is measured because it
    // shows what really reached the window.
    manager->SetFloatingFormConstraints(
        {.maxHeight = 400, .maxWidth = 500, .minHeight = 150, .minWidth = 200});
    floating->SetBounds(floating->Left(), floating->Top(), 900, 600);
    uitest::ProcessEvents();
    EXPECT_LE(floating->Widget()->width(), 500);
    EXPECT_LE(floating->Widget()->height(), 400);
    floating->SetBounds(floating->Left(), floating->Top(), 50, 40);
    uitest::ProcessEvents();
    EXPECT_GE(floating->Widget()->width(), 200);
    EXPECT_GE(floating->Widget()->height(), 150);
    // An empty set of constraints lifts the limits. The width of 640 is above the former maximum
    // of 500, so a leftover limit would show.
    manager->SetFloatingFormConstraints({});
    floating->SetBounds(floating->Left(), floating->Top(), 640, 300);
    uitest::ProcessEvents();
    EXPECT_EQ(floating->Widget()->width(), 640) << "no limits again";
}

TEST_F(DockingManagerTest, AFloatingFormFollowsItsPanelAndKeepsARefusedClose) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    ASSERT_EQ(sql->DockState(), dsFloating);
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    EXPECT_EQ(floating->Text(), "SQL");
    // The ampersand marks the menu-style access key and is dropped from the window title.
    sql->SetCaption("&Query");
    EXPECT_EQ(floating->Text(), "Query") << "the caption follows the panel's";
    EXPECT_EQ(floating->FormBorderStyle(), ui::bsSizeToolWin);
    manager->SetFloatingFormType(fftNormal);
    EXPECT_EQ(floating->FormBorderStyle(), ui::bsSizeable);

    bool allow = false;
    int asked = 0;
    // Both variables are captured by reference, so the test can change the answer between closes
    // and count how often the panel was asked.
    sql->OnCloseQuery = [&](ui::TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    floating->Close();
    uitest::ProcessEvents();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(sql->DockState(), dsFloating) << "the panel refused: it and its form stay";
    // Three sites are the holding site, the main form's and the floating form's. Once a close is
    // accepted and the queue has run, two remain.
    EXPECT_EQ(manager->Sites().size(), 3u);
    allow = true;
    floating->Close();
    EXPECT_EQ(asked, 2) << "asked once a close";
    EXPECT_EQ(sql->DockState(), dsHidden);
    uitest::ProcessEvents();
    EXPECT_EQ(manager->Sites().size(), 2u);
    // A refusal is not kept for the next close.
    sql->MakeVisible();
    allow = false;
    EXPECT_FALSE(sql->Hide());
    allow = true;
    EXPECT_TRUE(sql->Hide());
}

// A red and a blue picture, 16 pixels square.
class TwoPictures : public ui::TCustomImageList {
public:
    // Red takes index 0 and blue index 1; the tests that use this list tell the pictures apart by
    // these colours. Each picture is filled to its edges, so one drawn at full size gives exactly
    // 16 * 16 = 256 pixels of its colour.
    TwoPictures() : ui::TCustomImageList(nullptr) {
        SetWidth(16);
        SetHeight(16);
        for (ui::TColor color : {ui::clRed, ui::clBlue}) {
            ui::TBitmap picture(16, 16, ui::pf24bit);
            picture.Canvas()->Brush()->SetColor(color);
            picture.Canvas()->FillRect({0, 0, 16, 16});
            Add(&picture, nullptr);
        }
    }
};

// The icon must follow later changes to the panel's image index and to its show setting while the
// form stays open. Index -1 with an empty icon means that the form has none of its own. The pixel
// at 8, 8 is in the middle of the picture, clear of its edges.
TEST_F(DockingManagerTest, AFloatingFormShowsItsRootsImageAsItsIcon) {
    TwoPictures images;
    manager->SetImages(&images);
    TvzDockingControl* sql = panels["SQL"];
    sql->SetImageIndex(1);
    sql->SetShowImage(bvFalse);
    sql->MakeVisible();
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    EXPECT_EQ(floating->IconIndex(), -1) << "the panel does not show its image: the application's icon";
    EXPECT_TRUE(floating->Icon().Empty());
    sql->SetShowImage(bvTrue);
    EXPECT_EQ(floating->IconIndex(), 1);
    const QImage icon = floating->Icon().Image();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(Qt::blue));
    sql->SetImageIndex(0);
    EXPECT_EQ(QColor(floating->Icon().Image().pixel(8, 8)), QColor(Qt::red));
    sql->SetShowImage(bvFalse);
    EXPECT_TRUE(floating->Icon().Empty());
    manager->SetImages(nullptr);
}

TEST_F(DockingManagerTest, AltSpaceOnAFloatingFormOpensTheTreesMenu) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    int popups = 0;
    // The handler declines the menu and only counts the requests. The shortcut still reports
    // itself as handled, so declining must not let the key travel on; a space without Alt is not
    // taken at all.
    sql->OnCaptionPopup = [&](TvzCustomDockingControl* sender, ui::TPopupMenu* menu, bool& allow) {
        EXPECT_EQ(menu, sender->PopupMenu());
        ++popups;
        allow = false;
    };
    EXPECT_FALSE(floating->IsShortCut(ui::VK_SPACE, {}));
    EXPECT_EQ(popups, 0);
    EXPECT_TRUE(floating->IsShortCut(ui::VK_SPACE, {ui::ssAlt}));
    EXPECT_EQ(popups, 1);
}

TEST_F(DockingManagerTest, AFloatingFormUpdatesTheActionsOfItsTreeButNotOfFormsPlacedInIt) {
    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    form->Show(); // a tool window shows with its owner
    floating->Show();
    uitest::ProcessEvents();
    ASSERT_TRUE(floating->Showing());
    // A button on the panel, and one on a form placed in the panel, each with an action that counts.
    const auto countingButton = [](ui::TWinControl* parent, int& updates) {
        auto* action = new ui::TAction(parent);
        action->OnUpdate = [&updates](ui::TObject*) { ++updates; };
        auto* button = new ui::TButton(parent);
        button->SetParent(parent);
        button->SetAction(action);
    };
    int panelUpdates = 0, embeddedUpdates = 0;
    countingButton(sql, panelUpdates);
    auto* embedded = new ui::TForm(sql);
    embedded->SetParent(sql);
    embedded->Show();
    countingButton(embedded, embeddedUpdates);
    // Showing the forms and linking the actions may already have run updates, so both counters
    // start again from zero right before the one call that is measured.
    panelUpdates = embeddedUpdates = 0;
    floating->UpdateActions();
    EXPECT_EQ(panelUpdates, 1);
    EXPECT_EQ(embeddedUpdates, 0) << "a placed form updates its own";
    floating->Hide();
    floating->UpdateActions();
    EXPECT_EQ(panelUpdates, 1) << "nothing while hidden";
}

TEST_F(DockingManagerTest, TabsShowTheirPanelsImagesAsTheManagerOrTheContainerSays) {
    TwoPictures images;
    manager->SetImages(&images);
    auto* tabs = static_cast<TvzInsideContainer*>(panels["Watch list"]->Container());
    panels["Watch list"]->SetImageIndex(0);
    panels["Call stack"]->SetImageIndex(1);
    form->Show();
    uitest::ProcessEvents();
    // Paints the tab container into an image and counts the pixels that match the colour exactly,
    // so blended or scaled pictures would not add up to 256.
    const auto count = [&](ui::TColor color) {
        const QImage image = tabs->Widget()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += ui::RGB(qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))) ==
                     color;
        return n;
    };
    // Images are allowed in captions and hidden tabs but not in ordinary tabs, so neither colour
    // may appear. This also gives the strip's height without pictures for the comparison below.
    manager->SetShowImages({ctCaption, ctHiddenTab});
    EXPECT_EQ(count(ui::clRed) + count(ui::clBlue), 0);
    const int plainHeight = tabs->TabStripHeight();
    manager->SetShowImages({ctTab});
    EXPECT_EQ(count(ui::clRed), 16 * 16) << "the first tab's picture";
    EXPECT_EQ(count(ui::clBlue), 16 * 16);
    EXPECT_GE(tabs->TabStripHeight(), plainHeight);
    // The container's own setting overrides the manager's, which still allows images in tabs.
    tabs->SetShowImage(bvFalse);
    EXPECT_EQ(count(ui::clRed), 0) << "the container says no";

    // The tab list shows images in place of the check mark.
    tabs->SetShowImage(bvTrue);
    auto* menu = new ui::TPopupMenu(form.get());
    tabs->FillTabList(menu->Items());
    bool checked = false;
    std::set<int> pictures;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        checked |= menu->Items()->Items(i)->Checked();
        pictures.insert(menu->Items()->Items(i)->ImageIndex());
    }
    EXPECT_FALSE(checked);
    // Two of the four tabs have an image index, 0 and 1. The other two give -1, which the set
    // holds once.
    EXPECT_EQ(pictures, (std::set<int>{-1, 0, 1}));
    manager->SetImages(nullptr);
}

// The screen rectangles the drag styles aim at follow the main form and floating forms as they move.
TEST_F(DockingManagerTest, TheTreeFollowsItsFormWhenItMoves) {
    form->Show();
    uitest::ProcessEvents();
    TvzDockingControl* output = panels["Output"];
    const ui::TRect before = output->ScreenRect();
    ASSERT_EQ(before.Left, output->ClientOrigin().X);
    form->SetBounds(form->Left() + 50, form->Top() + 30, form->Width(), form->Height());
    uitest::ProcessEvents();
    EXPECT_EQ(output->ScreenRect(), ui::OffsetRect(before, 50, 30));
    EXPECT_EQ(output->ScreenRect().Left, output->ClientOrigin().X);

    TvzDockingControl* sql = panels["SQL"];
    sql->MakeVisible();
    ASSERT_EQ(sql->DockState(), dsFloating);
    auto* floating = static_cast<TvzFloatingSite*>(sql->ParentSite())->Form();
    uitest::ProcessEvents();
    floating->SetBounds(floating->Left() + 40, floating->Top() + 20, floating->Width(), floating->Height());
    uitest::ProcessEvents();
    EXPECT_EQ(sql->ScreenRect().Left, sql->ClientOrigin().X);
    EXPECT_EQ(sql->ScreenRect().Top, sql->ClientOrigin().Y);
}

// A docked panel cannot simply take a new size, as its row shares out the space. Width requests
// are honoured at the neighbour's cost, and height requests are dropped because the row sets the
// height.
TEST_F(DockingManagerTest, SizingADockedPanelFromOutsideGoesThroughItsContainersLayout) {
    form->Show();
    uitest::ProcessEvents();
    TvzDockingControl* output = panels["Output"];
    auto* row = static_cast<TvzSplitContainer*>(output->Container());
    const TvzCustomDockingControl* tabs = panels["Watch list"]->Container();
    const int rowHeight = output->Height();
    const struct {
        const char* request;
        std::function<void()> ask;
        int width;
    } cases[] = {
        {"width", [&] { output->SetWidth(350); }, 350},
        {"bounds", [&] { output->SetBounds(output->Left() - 20, output->Top(), output->Width() + 20, 10); },
         370},
        {"height", [&] { output->SetHeight(40); }, 370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        c.ask();
        EXPECT_EQ(output->Width(), c.width);
        EXPECT_EQ(output->Height(), rowHeight) << "the row decides the height";
        EXPECT_EQ(output->ScreenRect().Left - tabs->ScreenRect().Right, row->SplitterSize())
            << "the neighbour gave way";
        // Laying the site out again would restore the old width if the request had changed only
        // the window and not the stored layout.
        manager->RefreshSite(site->SiteId(), true);
        EXPECT_EQ(output->Width(), c.width) << "the layout keeps the size";
    }
    TvzDockingControl* sql = panels["SQL"];
    sql->SetWidth(123);
    EXPECT_EQ(sql->Width(), 123) << "a hidden panel takes the request as it is";
}

// The create event belongs to the end of loading, not to construction, so that handlers and
// properties set in between are in place when it fires. The destroy event comes while the panel is
// being deleted, with the panel still as its sender.
TEST_F(DockingManagerTest, APanelSaysWhenItIsLoadedAndWhenItGoes) {
    std::vector<std::string> said;
    auto* panel = new TvzDockingControl(form.get());
    panel->OnCreate = [&](ui::TObject* sender) { said.push_back(sender == panel ? "create" : "?"); };
    panel->OnDestroy = [&](ui::TObject* sender) { said.push_back(sender == panel ? "destroy" : "?"); };
    panel->BeginLoading();
    EXPECT_TRUE(said.empty());
    panel->EndLoading();
    delete panel;
    EXPECT_EQ(said, (std::vector<std::string>{"create", "destroy"}));
}

TEST_F(DockingManagerTest, APanelInTabsDrawsItsFrameAsATabsOne) {
    form->Show();
    uitest::ProcessEvents();
    std::vector<uistyle::TvzDockControlDrawKind> kinds;
    manager->Style()->OnDrawControl = [&](uistyle::TvzDockingUIStyle*, ui::TCanvas&,
                                          uistyle::TvzDockControlDrawKind kind,
                                          const ui::TRect&) { kinds.push_back(kind); };
    const std::pair<const char*, uistyle::TvzDockControlDrawKind> cases[] = {
        {"Watch list", uistyle::dckTabControl}, {"Output", uistyle::dckRegularControl}};
    for (const auto& [caption, kind] : cases) {
        kinds.clear();
        // Grabbing the widget paints it at once, so the recorded kinds come from this panel. Only
        // the first is compared, since the frame is drawn before anything else.
        panels[caption]->Widget()->grab();
        ASSERT_FALSE(kinds.empty()) << caption;
        EXPECT_EQ(kinds.front(), kind) << caption;
    }
    // The handler writes to a vector that ends with this test, so it must be removed before the
    // form can paint again.
    manager->Style()->OnDrawControl = nullptr;
}

TEST_F(DockingManagerTest, TheSiteSettingsAndARaisingHandlerRefuse) {
    EXPECT_TRUE(site->CanUndock(site->Root()));
    site->SetAllowUndockingRoot(false);
    EXPECT_FALSE(site->CanUndock(site->Root()));
    EXPECT_TRUE(site->CanUndock(panels["Output"])) << "only the root is kept";
    site->SetAllowUndockingRoot(true);
    // Turning docking off closes the site both ways: nothing can come in and nothing already
    // docked can leave.
    site->SetAllowDocking(false);
    EXPECT_FALSE(site->CanDock(panels["SQL"]));
    EXPECT_FALSE(site->CanUndock(panels["Output"]));
    site->SetAllowDocking(true);
    int reported = 0;
    // A handler that throws counts as a refusal. The exception must not escape from CanDock but
    // reach the application's handler, exactly once.
    application->OnException = [&](ui::TObject*, const std::exception&) { ++reported; };
    site->OnCanDock = [](TvzCustomDockingSite*, TvzCustomDockingControl*, bool&) {
        throw std::runtime_error("handler failed");
    };
    EXPECT_FALSE(site->CanDock(panels["SQL"]));
    EXPECT_EQ(reported, 1) << "the failure is reported";
}

} // namespace
} // namespace docking::testing
