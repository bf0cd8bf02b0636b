/*
 * Checks how the docking manager's settings reach the sites, the captions and the floating forms.
 * The first fixture works on a single site and measures the effect of a setting by the site's
 * refresh counter, by button and caption states or by the hint that comes back. The second uses
 * the main form's panels, for settings that need a loaded layout, a settings file or several
 * forms. Tests that depend on an active application show the form and process events first, then
 * emit Qt's state signal to switch between active and inactive.
 */
#include "DockTestSupport.h"
#include "MainFormFixture.h"

#include "docking/docks/vzDockManagerList.h"
#include "docking/styles/vzDockingUIStyles.h"
#include "docking/styles/vzStyleManager.h"
#include "platform/rtl/Settings.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/windows/Hints.h"

#include <gtest/gtest.h>
#include <QCursor>
#include <QGuiApplication>

#include <filesystem>
#include <string>
#include <vector>

namespace docking::testing {
namespace {

class DockSettingsTest : public DockFixture {
protected:
    // How often the site refreshed while `change` ran.
    template <class F>
    int RefreshesOf(F change) {
        // The result is a difference of two readings, so refreshes from the set-up before the call
        // are not counted.
        const int before = site->refreshes;
        change();
        return site->refreshes - before;
    }
};

TEST_F(DockSettingsTest, EditingTheAssignedStyleRefreshesTheSites) {
    DockAsRoot(NewPanel("A"));
    uistyle::TvzDockingUIStyle* own = manager->Style();
    // Edits add to the present value instead of setting a fixed one, so the property is certain to
    // change.
    EXPECT_GT(RefreshesOf([&] { own->SetCaptionButtonSize(own->CaptionButtonSize() + 2); }), 0);

    uistyle::TvzStyleManager styles(form.get());
    styles.CreatePredefinedStyles();
    // Two styles are needed: the first is assigned with the style manager, the second replaces it
    // further down.
    ASSERT_GT(styles.Items()->Count(), 1);
    manager->SetStyleManager(&styles);
    EXPECT_EQ(manager->Style(), styles.Items()->Styles(0)) << "the style manager's first style";
    uistyle::TvzDockingUIStyle* shared = manager->Style();
    EXPECT_GT(RefreshesOf([&] { shared->SetSplitterWidth(shared->SplitterWidth() + 1); }), 0);

    // The former style still exists in the list, only unassigned. The expectation after this is
    // exactly 0, where the earlier ones ask just for more than 0.
    manager->SetStyle(styles.Items()->Styles(1));
    EXPECT_EQ(RefreshesOf([&] { shared->SetSplitterWidth(shared->SplitterWidth() + 1); }), 0)
        << "a style no longer assigned refreshes nothing";
}

TEST_F(DockSettingsTest, TheStyleInUseFollowsTheStyleManagersList) {
    uistyle::TvzStyleManager styles(form.get());
    styles.CreatePredefinedStyles();
    manager->SetStyleManager(&styles);
    uistyle::TvzDockingUIStyle* first = styles.Items()->Styles(0);
    uistyle::TvzDockingUIStyle* second = styles.Items()->Styles(1);
    ASSERT_EQ(manager->Style(), first);

    // Removing takes the style out of the list without freeing it. The manager has to move on at
    // this moment, since the test deletes the object right after the check.
    styles.Items()->Remove(first);
    EXPECT_EQ(manager->Style(), second) << "the style in use left the list: the list's first takes over";
    delete first;

    styles.CreatePredefinedStyles();
    ASSERT_GT(styles.Items()->Count(), 0);
    // Compared with the list's present first entry, not with the pointer kept in second, which may
    // no longer be the first after new styles are created.
    EXPECT_EQ(manager->Style(), styles.Items()->Styles(0))
        << "new styles: the first of them, not a default of its own";
    // The style manager is a local that ends with the test body, so it is detached before that.
    manager->SetStyleManager(nullptr);
}

TEST_F(DockSettingsTest, ImageListsAndTheSplitterMenuAreForgottenWhenFreedAndTheirChangesRefresh) {
    DockAsRoot(NewPanel("A"));
    // Made with new so that the test can free them while the manager still refers to them; the
    // form owns them until then.
    auto* images = new ui::TImageList(form.get());
    auto* menuImages = new ui::TImageList(form.get());
    auto* buttonImages = new ui::TImageList(form.get());
    auto* menu = new ui::TPopupMenu(form.get());
    manager->SetImages(images);
    manager->SetMenuImages(menuImages);
    manager->SetCustomButtonImages(buttonImages);
    manager->SetSplitterPopupMenu(menu);
    ui::TBitmap picture(16, 16, ui::pf24bit);
    // Each list is changed on its own, so a list whose changes go unnoticed fails by itself.
    for (ui::TImageList* list : {images, menuImages, buttonImages})
        EXPECT_GT(RefreshesOf([&] { list->Add(&picture, nullptr); }), 0);

    delete images;
    delete menuImages;
    delete buttonImages;
    delete menu;
    // The getters must give null after the deletes; a pointer kept here would be used at the next
    // paint or menu.
    EXPECT_EQ(manager->Images(), nullptr);
    EXPECT_EQ(manager->MenuImages(), nullptr);
    EXPECT_EQ(manager->CustomButtonImages(), nullptr);
    EXPECT_EQ(manager->SplitterPopupMenu(), nullptr);
    // No splitter cursor was set in this test, so these are the values a manager starts with.
    EXPECT_EQ(manager->SplitterHCursor(), ui::crHSplit);
    EXPECT_EQ(manager->SplitterVCursor(), ui::crVSplit);
}

TEST_F(DockSettingsTest, TheMouseIsNotCapturedWhileTheApplicationIsInactive) {
    TvzCustomDockingControl* a = NewPanel("A");
    DockAsRoot(a);
    // Capture is granted only to an active application, and the activation arrives as an event;
    // without these two lines the first capture below would be refused.
    form->Show();
    uitest::ProcessEvents();
    ASSERT_TRUE(ui::Application->Active());
    EXPECT_TRUE(manager->CaptureMouse(a));
    // Let go again, so that the later captures are judged by the application's state and not by a
    // capture still held.
    manager->CaptureMouse(nullptr);
    manager->SetActiveControl(a);
    EXPECT_EQ(a->CaptionPaintState(), uistyle::dcsFocused);

    // Another program takes the keyboard (the offscreen platform never says so by itself).
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_FALSE(ui::Application->Active());
    EXPECT_FALSE(manager->CaptureMouse(a));
    EXPECT_TRUE(manager->CaptureMouse(nullptr)) << "letting go is always allowed";
    EXPECT_EQ(a->CaptionPaintState(), uistyle::dcsSelected) << "the active panel in the inactive look";
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    // The same request that was refused a moment ago is granted again, so the refusal left nothing
    // behind.
    EXPECT_TRUE(manager->CaptureMouse(a));
    manager->CaptureMouse(nullptr);
}

TEST_F(DockSettingsTest, AHotCaptionButtonLooksNormalWhileTheApplicationIsInactive) {
    // With one caption button set, Buttons(0) below is the hide button.
    manager->SetCaptionButtons({dbiHide});
    TvzCustomDockingControl* a = NewPanel("A");
    DockAsRoot(a);
    form->Show();
    uitest::ProcessEvents();
    a->Repaint();
    TvzDockButton& hide = a->CaptionButtons().Buttons(0);
    ASSERT_TRUE(hide.Visible());
    // The middle of the button, from its edges: with Left 100 and Right 116 the x is 108.
    const ui::TPoint over{(hide.Bounds().Left + hide.Bounds().Right) / 2,
                          (hide.Bounds().Top + hide.Bounds().Bottom) / 2};
    const ui::TPoint screen = a->ClientToScreen(over);
    // The real cursor is moved as well as the message sent. When the application becomes active
    // again no mouse message follows, so the button can turn hot only by asking where the cursor
    // is.
    QCursor::setPos(screen.X, screen.Y);
    a->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(over.X, over.Y));
    ASSERT_EQ(hide.State(), TvzDockButton::bsHot);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(hide.State(), TvzDockButton::bsNormal);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(hide.State(), TvzDockButton::bsHot) << "the cursor is still over it";
    // Gives up whatever capture the hot button may hold before the fixture is taken down.
    manager->CaptureMouse(nullptr);
}

// The hint over a caption: a button's command, or the caption itself when it is cut.
TEST_F(DockSettingsTest, CaptionButtonsAndACutCaptionShowHints) {
    // Long enough to be cut at the narrow width set further down, yet it fits the site's first
    // width.
    TvzCustomDockingControl* a = NewPanel("Call stack of the routine being debugged");
    manager->SetCaptionButtons({dbiHide});
    DockAsRoot(a);
    form->Show();
    uitest::ProcessEvents();
    a->Repaint();
    // Asks the panel for its hint at a point. The result 0 means that a hint is shown. The text
    // starts as "own", so getting "own" back tells that the panel left the control's hint as it
    // was.
    const auto hintAt = [&](ui::TPoint point) {
        ui::THintInfo info;
        info.CursorPos = point;
        info.HintStr = "own";
        const bool shown = a->Perform(ui::CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&info)) == 0;
        return shown ? info.HintStr : std::string("(none)");
    };
    TvzDockButton& hide = a->CaptionButtons().Buttons(0);
    ASSERT_TRUE(hide.Visible());
    const ui::TPoint onButton{hide.Bounds().Left + 2, hide.Bounds().Top + 2};
    const ui::TPoint onText{10, a->CaptionHeight() / 2};
    EXPECT_EQ(hintAt(onButton), "Hide");
    // Turns off the button hints only; the hint of a cut caption further down still appears with
    // this setting off.
    manager->SetShowDockButtonHint(false);
    EXPECT_EQ(hintAt(onButton), "own") << "the control's own hint";
    EXPECT_EQ(hintAt(onText), "own") << "the caption fits";

    // Narrows the site to 120 pixels, which cuts the caption. The same point that gave "own"
    // before now gives the full caption.
    site->SetBounds(0, 0, 120, 300);
    a->Repaint();
    EXPECT_EQ(hintAt(onText), "Call stack of the routine being debugged");
    // Asking for the hint does not switch ShowHint; the mouse move that follows does. The panel's
    // own value is false here, which is what must come back once the mouse leaves the caption.
    EXPECT_FALSE(a->ShowHint());
    a->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(onText.X, onText.Y));
    EXPECT_TRUE(a->ShowHint()) << "over the cut caption";
    a->Perform(ui::WM_MOUSEMOVE, 0, ui::MakeLParam(10, a->CaptionHeight() + 20));
    EXPECT_FALSE(a->ShowHint()) << "its own setting back below the caption";
}

class DockingManagerSettingsTest : public MainFormFixture {
protected:
    void TearDown() override {
        // The path stays empty unless a test writes a settings file. Removing a file that does not
        // exist is no error, so a test that stopped early is cleaned up too.
        if (!path.empty()) std::filesystem::remove(path);
        MainFormFixture::TearDown();
    }
    std::string path;
};

TEST_F(DockingManagerSettingsTest, TheCloseButtonOnTabsTakesItsSideFromTheManager) {
    // The value before anything is set; the second check shows that tab 0 reads the manager's
    // setting when asked.
    EXPECT_EQ(manager->TabButtonPosition(0), uistyle::bcpBefore);
    manager->SetCloseButtonOnTabPosition(uistyle::bcpAfter);
    EXPECT_EQ(manager->TabButtonPosition(0), uistyle::bcpAfter);
}

TEST_F(DockingManagerSettingsTest, ACaptionShowsItsImageAsItsOwnSettingOrTheManagerSays) {
    ui::TImageList images(form.get());
    ui::TBitmap picture(16, 16, ui::pf24bit);
    images.Add(&picture, nullptr);
    manager->SetImages(&images);
    TvzDockingControl* output = panels["Output"];
    // The panel needs a valid image index: the list holds one picture, so 0 is the only one.
    output->SetImageIndex(0);
    // ShowImage against the manager's ShowImages: default follows it, true and false decide alone.
    const struct {
        // Only ctCaption matters for a caption: with bvDefault, {ctTab, ctHiddenTab} gives false
        // because ctCaption is not in it, while bvTrue gives true with the same set.
        TvzBooleanValue showImage;
        TvzCaptionType managerShows;
        bool shows;
    } cases[] = {
        {bvDefault, {ctCaption}, true},       {bvDefault, {ctTab, ctHiddenTab}, false},
        {bvTrue, {ctTab, ctHiddenTab}, true}, {bvTrue, {ctCaption}, true},
        {bvFalse, {ctCaption}, false},
    };
    for (const auto& c : cases) {
        output->SetShowImage(c.showImage);
        manager->SetShowImages(c.managerShows);
        EXPECT_EQ(output->ShowsImage(), c.shows) << c.showImage << " " << c.managerShows.Contains(ctCaption);
    }
    // The image list is a local of this test, so the manager lets go of it before it is destroyed.
    manager->SetImages(nullptr);
}

TEST_F(DockingManagerSettingsTest, TheStoredLayoutIsReadWhenTheFormHasLoadedAndAFailureDocksAllVisible) {
    path = (std::filesystem::temp_directory_path() / "dock-store-kind").string();
    // A file left by an earlier run would otherwise mix with what is saved here.
    std::filesystem::remove(path);
    manager->SetSettingsPath(path);
    const std::string key = "Software\\Veltrane\\Desktop\\Layout";
    // The stored layout has Output hidden while the live one gets it docked again, so Output's
    // state tells whether a load took place.
    panels["Output"]->Hide();
    manager->SaveToRegistry(key);
    panels["Output"]->MakeVisible();
    ASSERT_EQ(panels["Output"]->DockState(), dsDocked);

    // No path: nothing is read.
    manager->SetStoreKind(dskRegistry);
    // Plays the form's loading through; the end of loading is the moment at which the manager
    // reads its store.
    form->BeginLoading();
    form->EndLoading();
    EXPECT_EQ(panels["Output"]->DockState(), dsDocked);

    manager->SetStorePath(key);
    form->BeginLoading();
    form->EndLoading();
    EXPECT_EQ(panels["Output"]->DockState(), dsHidden) << "the stored layout";

    std::vector<std::string> shown;
    // The failure is reported to the application's handler and does not leave EndLoading as an
    // exception, so the test collects the messages here.
    application->OnException = [&](ui::TObject*, const std::exception& error) {
        shown.push_back(error.what());
    };
    // With the key gone the load must fail, and the empty root makes sure that the tree found
    // afterwards was built by the fallback.
    rtl::TSettings(path).DeleteKey(key);
    site->SetRoot(nullptr);
    form->BeginLoading();
    form->EndLoading();
    EXPECT_EQ(shown, (std::vector<std::string>{"Error loading docking layout from the Regitry"}));
    ASSERT_NE(site->Root(), nullptr);
    // Output is not among the tabs because the successful load before this left it hidden.
    EXPECT_EQ(Shape(site->Root()),
              "3(Work area Watch list Call stack Breakpoint list Schema browser Local variables)")
        << "every visible panel as a tab";
    EXPECT_EQ(static_cast<TvzInsideContainer*>(site->Root())->CurrentTab(), 0);
}

// Floating forms go with their manager's form when it hides or is minimised, and come back with it.
TEST_F(DockingManagerSettingsTest, FloatingFormsFollowTheirOwnerFormsHidingShowingAndMinimising) {
    form->Show();
    uitest::ProcessEvents();
    // Each of the two panels gets a floating form of its own, which the check for different parent
    // forms confirms.
    panels["SQL"]->MakeVisible();
    panels["Monitor"]->MakeVisible();
    ASSERT_EQ(panels["Monitor"]->DockState(), dsFloating);
    ui::TCustomForm* sql = ui::GetParentForm(panels["SQL"]);
    ui::TCustomForm* monitor = ui::GetParentForm(panels["Monitor"]);
    ASSERT_NE(sql, monitor);
    EXPECT_EQ(TvzDockingManagerList::Instance().FindByForm(form.get()), manager);

    form->Hide();
    // Hiding, showing and minimising take effect on the floating forms through events, so the
    // queue is emptied before each look at them.
    uitest::ProcessEvents();
    EXPECT_FALSE(sql->Visible());
    EXPECT_FALSE(monitor->Visible());
    form->Show();
    uitest::ProcessEvents();
    EXPECT_TRUE(sql->Visible());
    EXPECT_TRUE(monitor->Visible());

    form->SetWindowState(ui::wsMinimized);
    uitest::ProcessEvents();
    EXPECT_FALSE(sql->Visible());
    form->SetWindowState(ui::wsNormal);
    uitest::ProcessEvents();
    EXPECT_TRUE(sql->Visible());
}

} // namespace
} // namespace docking::testing
