// The about box and the options dialog, offscreen.
#include <gtest/gtest.h>

#include "app/common/uWindowFileHelpers.h"
#include "app/completion/uCodeCompletionOptions.h"
#include "app/dialogs/fuAbout.h"
#include "app/dialogs/fuOptions.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/Screenshots.h"
#include "support/UiTest.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace app {
namespace {

// Each test gets its own application object, built with the fixture before the body creates its
// forms and kept until the body has ended.
class AboutAndOptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { uitest::EnsureApplication(); }

    // The ASSERT leaves only this helper: a null image marks the test as failed, but the caller
    // carries on after the call.
    static void Grab(ui::TWinControl& control, const char* name) {
        const QImage shot = control.Widget()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        shot.save(testsupport::ScreenshotPath(name));
    }

    const ui::TApplication application;
};

// The eight options in the dialog's order.
std::vector<bool*> Options() {
    // The pointers lead to the live options, so a write through one changes what the dialog reads.
    // Position ties the lists of this suite together: index 3 is AllowJoins here,
    // chCodeCompletionJoins in CheckBoxes and "Joins" among the captions, so a new option must
    // take the same place in each.
    return {&AutoCodeParameters,  &AutoCodeCompletion, &TooltipExpressionEvaluation, &AllowJoins,
            &AllowJoinConditions, &AllowDatabases,     &AllowEmbeddedFunctions,      &AllowKeywords};
}

std::vector<bool> OptionValues() {
    std::vector<bool> values;
    for (bool* option : Options())
        values.push_back(*option);
    return values;
}

// `values` may hold at most eight entries, one per option in the order of Options; a shorter list
// leaves the remaining options as they were.
void SetOptionValues(const std::vector<bool>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        *Options()[i] = values[i];
}

TEST_F(AboutAndOptionsTest, TheAboutBoxShowsTheVersionAndClosesWithOK) {
    TfmAbout about(nullptr);
    EXPECT_EQ(about.Caption(), "About Veltrane");
    EXPECT_EQ(about.ClientWidth(), 500);
    EXPECT_EQ(about.ClientHeight(), 300);
    EXPECT_EQ(about.laVersion->Caption(), "Version: " + GetAppVersionString());
    EXPECT_EQ(about.buClose->Caption(), "Close");
    EXPECT_TRUE(about.buClose->Default());
    EXPECT_TRUE(about.buClose->Cancel());
    about.Show();
    Grab(about, "about.png");

    // The handler has to be in place before ShowModal, which does not return until the form is
    // closed; the click on Close inside the handler ends it. The cast to a reference throws if the
    // form is not the about box.
    const ui::TDialogAnswers answers(
        nullptr, [](ui::TCustomForm& form) { dynamic_cast<TfmAbout&>(form).buClose->Click(); });
    // Show opened the form modeless for the picture, so it is hidden before the same form runs
    // modally. The button captioned Close ends that run with mrOk.
    about.Hide();
    EXPECT_EQ(about.ShowModal(), ui::mrOk);
}

// The dialog's check boxes, in the options' order.
std::vector<ui::TCheckBox*> CheckBoxes(TfmOptions& dialog) {
    return {dialog.chAutoCodeParameters,
            dialog.chAutoCodeCompletion,
            dialog.chTooltipExpressionEvaluation,
            dialog.chCodeCompletionJoins,
            dialog.chCodeCompletionJoinExpressions,
            dialog.chCodeCompletionDatabases,
            dialog.chCodeCompletionSystemFunctions,
            dialog.chCodeCompletionKeywords};
}

TEST_F(AboutAndOptionsTest, CancelLeavesTheOptionsAndOKAppliesTheCheckBoxes) {
    // The options outlive the test, so their values are kept here and put back in its last line.
    const std::vector<bool> saved = OptionValues();
    const std::vector<bool> start{true, false, true, false, true, true, false, true};
    SetOptionValues(start);
    TfmOptions dialog(nullptr);
    const std::vector<ui::TCheckBox*> boxes = CheckBoxes(dialog);
    EXPECT_EQ(dialog.tsEditor->Caption(), "Editor");
    EXPECT_EQ(dialog.gbAutomaticFeatures->Caption(), " Automatic features ");
    EXPECT_EQ(dialog.gbCodeCompletion->Caption(), " Code completion ");
    const std::vector<std::string> captions{"Code parameters",
                                            "Code completion",
                                            "Tooltip expression evaluation",
                                            "Joins",
                                            "Join conditions",
                                            "Databases",
                                            "Embedded functions",
                                            "Keywords"};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->Caption(), captions[i]);

    std::vector<bool> shown;
    {
        const ui::TDialogAnswers answers(nullptr, [&](ui::TCustomForm&) {
            for (auto* box : boxes) {
                // The state is read before the flip, so `shown` holds what the dialog filled in
                // and not the changes made here.
                shown.push_back(box->Checked());
                box->SetChecked(!box->Checked());
            }
            Grab(dialog, "options.png");
            dialog.buCancel->Click();
        });
        EXPECT_FALSE(dialog.ShowOptions());
    }
    EXPECT_EQ(shown, start) << "the boxes show the options";
    EXPECT_EQ(OptionValues(), start) << "cancelled: nothing changes";

    {
        const ui::TDialogAnswers answers(nullptr, [&](ui::TCustomForm&) {
            // start[1] is false, and the cancelled round left this box checked. Finding it
            // unchecked shows that ShowOptions fills the boxes from the options again on a second
            // call.
            EXPECT_TRUE(boxes[1]->Checked() == false) << "filled again from the options";
            for (auto* box : boxes)
                box->SetChecked(!box->Checked());
            dialog.buOk->Click();
        });
        EXPECT_TRUE(dialog.ShowOptions());
    }
    std::vector<bool> flipped;
    for (bool value : start)
        flipped.push_back(!value);
    EXPECT_EQ(OptionValues(), flipped);
    SetOptionValues(saved);
}

// Tab goes from the page down the check boxes, then to the buttons.
TEST_F(AboutAndOptionsTest, TabWalksTheCheckBoxesBeforeTheButtons) {
    TfmOptions dialog(nullptr);
    std::vector<ui::TWinControl*> order;
    for (ui::TCheckBox* box : CheckBoxes(dialog))
        order.push_back(box);
    order.push_back(dialog.buOk);
    order.push_back(dialog.buCancel);
    std::vector<std::string> visited;
    const ui::TDialogAnswers answers(nullptr, [&](ui::TCustomForm&) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
        // Starting on the page control makes the first Tab land on the first check box; ten Tabs
        // then cover eight boxes and two buttons.
        dialog.pcOptions->SetFocus();
        for (std::size_t i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // A focused widget that belongs to none of the expected controls stays "?", so a stray
            // stop shows up as a mismatch at its position.
            std::string name = "?";
            for (ui::TWinControl* control : order)
                if (control->Widget() == focus) name = control->Name();
            visited.push_back(name);
        }
        dialog.buCancel->Click();
    });
    dialog.ShowOptions();
    std::vector<std::string> expected;
    for (ui::TWinControl* control : order)
        expected.push_back(control->Name());
    EXPECT_EQ(visited, expected);
}

} // namespace
} // namespace app
