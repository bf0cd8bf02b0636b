#include "MainFormFixture.h"

#include "docking/docks/vzDockDestroyNotifier.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace docking::testing {
namespace {

class DestroyNotifierTest : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        // One file per test: the shards of this suite run side by side.
        file = (std::filesystem::temp_directory_path() /
                ("dock-auto-save-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".layout"))
                   .string();
        std::filesystem::remove(file);
        application->OnException = [this](ui::TObject*, const std::exception& error) {
            errors.push_back(error.what());
        };
    }
    void TearDown() override {
        MainFormFixture::TearDown();
        std::filesystem::remove(file);
    }

    // A fresh main form reads `file`; answers the dock state of `caption` there.
    TvzDockState StateAfterReload(const std::string& caption) {
        Again();
        manager->LoadFromFile(file);
        return panels[caption]->DockState();
    }

    // A new application and main form, as at the next start.
    void Again() {
        form.reset();
        application.reset();
        MainFormFixture::SetUp();
    }

    std::string file;
    std::vector<std::string> errors;
};

// The form's destruction begins: the layout is saved while the panels still stand, then the tree is
// dismantled before the form's own OnDestroy and its controls go.
TEST_F(DestroyNotifierTest, TheFormsDestructionSavesTheLayoutAndDismantlesTheTreeFirst) {
    manager->SetStoreKind(dskFile);
    manager->SetStorePath(file);
    panels["Output"]->Hide();
    ASSERT_NE(manager->Notifier(), nullptr);
    EXPECT_EQ(manager->Notifier()->Parent(), form.get());
    EXPECT_FALSE(manager->Notifier()->Visible());

    bool finalizedBeforeOnDestroy = false;
    int panelsLeft = -1;
    bool siteOffTheForm = false;
    form->OnDestroy = [&](ui::TObject*) {
        finalizedBeforeOnDestroy = manager->Finalized();
        panelsLeft = manager->Items().PanelCount() + manager->Items().ContainerCount();
        siteOffTheForm = site->Parent() == nullptr;
    };
    form.reset();
    EXPECT_TRUE(finalizedBeforeOnDestroy);
    EXPECT_EQ(panelsLeft, 0);
    EXPECT_TRUE(siteOffTheForm);
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(StateAfterReload("Output"), dsHidden);
    EXPECT_EQ(panels["Work area"]->DockState(), dsDocked);
}

// Without a kind or a path nothing is written; the tree is dismantled all the same.
TEST_F(DestroyNotifierTest, NothingIsSavedWithoutAKindOrAPath) {
    const std::pair<TvzDockingStoreKind, bool> cases[] = {{dskNone, true}, {dskFile, false}};
    for (const auto& [kind, withPath] : cases) {
        manager->SetStoreKind(kind);
        manager->SetStorePath(withPath ? file : std::string());
        form.reset();
        EXPECT_FALSE(std::filesystem::exists(file)) << kind;
        Again();
    }
}

// A save that fails is shown by the application, and the form still goes.
TEST_F(DestroyNotifierTest, AFailedSaveGoesToTheApplication) {
    manager->SetStoreKind(dskFile);
    manager->SetStorePath(
        (std::filesystem::temp_directory_path() / "no-such-folder" / "x" / "layout").string());
    form.reset();
    EXPECT_EQ(errors.size(), 1u);
}

// A manager freed before its form saves nothing and leaves the form nothing to call.
TEST_F(DestroyNotifierTest, AManagerFreedFirstIsForgotten) {
    manager->SetStoreKind(dskFile);
    manager->SetStorePath(file);
    delete manager;
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The floating forms belong to the main form and go after it began to go: the saved layout has them.
TEST_F(DestroyNotifierTest, TheSavedLayoutHoldsTheFloatingForms) {
    manager->SetStoreKind(dskFile);
    manager->SetStorePath(file);
    form->Show();
    panels["SQL"]->Float(ui::Bounds(100, 100, 300, 200));
    ASSERT_EQ(panels["SQL"]->DockState(), dsFloating);
    form.reset();
    EXPECT_EQ(StateAfterReload("SQL"), dsFloating);
}

// The form's hook: every handler is told once, in order; one removed meanwhile is not.
class FormDestroyingTest : public uitest::UiTest {};

TEST_F(FormDestroyingTest, HandlersAreToldOnceBeforeOnDestroyWhileTheControlsExist) {
    auto application = std::make_unique<ui::TApplication>();
    auto* form = new ui::TForm(nullptr);
    auto* child = new ui::TPanel(form);
    child->SetParent(form);
    std::vector<std::string> told;
    int second = 0;
    form->AddDestroyingHandler(&told, [&](ui::TObject*) {
        told.push_back(child->Parent() == form ? "first, child there" : "first");
        form->RemoveDestroyingHandler(&second);
    });
    form->AddDestroyingHandler(&second, [&](ui::TObject*) { told.push_back("second"); });
    int third = 0;
    form->AddDestroyingHandler(&third, [&](ui::TObject*) { told.push_back("third"); });
    form->OnDestroy = [&](ui::TObject*) { told.push_back("OnDestroy"); };
    delete form;
    EXPECT_EQ(told, (std::vector<std::string>{"first, child there", "third", "OnDestroy"}));
}

} // namespace
} // namespace docking::testing
