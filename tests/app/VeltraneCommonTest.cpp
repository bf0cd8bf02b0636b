/*
 * Checks that one shared set of edit actions follows whichever control has the focus. The fixture
 * shows a form with a plain edit and a code editor beside the object that holds the actions. The
 * tests move the focus, run the idle update and compare six enabled flags as one string of digits,
 * then execute actions and look at the control's text and the clipboard. The clipboard is reached
 * through a global accessor, so a test that depends on it sets or clears it first.
 */
#include "app/common/duVeltraneCommon.h"

#include "editor/WideCodeEdit.h"
#include "editor/WideCodeEditModel.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/messages/ShortCuts.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/windows/Application.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

class VeltraneCommonTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 200);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 200, 21);
        code->SetParent(&form);
        code->SetBounds(10, 40, 200, 100);
        form.Show();
    }

    // "cut copy paste selectAll undo redo" as 1 and 0, after the idle update.
    std::string Enabled() {
        // Without this update the flags could still describe an earlier focus, selection or
        // clipboard.
        common.alCommon->UpdateActions();
        std::string states;
        // The order fixes the digit positions: "110000" means cut and copy only, and index 5 is
        // redo.
        for (ui::TAction* action : {common.aEditCut, common.aEditCopy, common.aEditPaste,
                                    common.aEditSelectAll, common.aEditUndo, common.aEditRedo})
            states += action->Enabled() ? '1' : '0';
        return states;
    }
    void Focus(ui::TWinControl* control) {
        // Events are pumped before the check so that a focus change still in the queue has
        // arrived. A failed ASSERT ends only this helper, and the calling test goes on.
        control->SetFocus();
        uitest::ProcessEvents();
        ASSERT_EQ(ui::Screen->ActiveControl(), control);
    }

    // Declared first, so it is built before the form and the controls and destroyed after them.
    ui::TApplication application;
    TdmVeltraneCommon common{nullptr};
    ui::TForm form{nullptr};
    // Both controls get the form as their owner, so the fixture never deletes them.
    ui::TEdit* edit = new ui::TEdit(&form);
    editor::TCustomWideCodeEdit* code = new editor::TCustomWideCodeEdit(&form);
};

TEST_F(VeltraneCommonTest, ActionsImagesAndTheEditMenu) {
    struct Expected {
        ui::TAction* action;
        const char* caption;
        const char* shortCut;
        const char* category;
    };
    for (const Expected& e : {Expected{common.aEditCut, "Cu&t", "Ctrl+X", "Edit"},
                              Expected{common.aEditCopy, "&Copy", "Ctrl+C", "Edit"},
                              Expected{common.aEditPaste, "&Paste", "Ctrl+V", "Edit"},
                              Expected{common.aEditSelectAll, "Select &All", "Ctrl+A", "Edit"},
                              Expected{common.aEditUndo, "&Undo", "Ctrl+Z", "Edit"},
                              Expected{common.aEditRedo, "&Redo", "Shift+Ctrl+Z", "Edit"},
                              Expected{common.aTopicSearch, "Topic search", "F1", "Help"}}) {
        EXPECT_EQ(e.action->Caption(), e.caption);
        EXPECT_EQ(ui::ShortCutToText(e.action->ShortCut()), e.shortCut);
        EXPECT_EQ(e.action->Category(), e.category);
        EXPECT_EQ(e.action->ActionList(), common.alCommon);
    }
    EXPECT_EQ(common.ilObjects->Count(), 4);

    ui::TPopupMenu menu(nullptr);
    common.BuildEditMenu(menu.Items(), true);
    std::vector<std::string> captions;
    for (int i = 0; i < menu.Items()->Count(); ++i)
        captions.push_back(menu.Items()->Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Topic search", "-", "&Undo", "&Redo", "-", "Cu&t", "&Copy",
                                                  "&Paste", "Select &All"}));
    ui::TMainMenu main(nullptr);
    // Without the topic search its separator goes too: nine entries become seven.
    common.BuildEditMenu(main.Items(), false);
    EXPECT_EQ(main.Items()->Count(), 7);

    bool searched = false;
    common.SetTopicSearchHandler([&](ui::TObject*) { searched = true; });
    common.aTopicSearch->Execute();
    EXPECT_TRUE(searched);
}

TEST_F(VeltraneCommonTest, APlainEditCutsCopiesAndPastesButNeverUndoes) {
    ui::Clipboard().SetAsText("from the clipboard");
    Focus(edit);
    edit->SetText("hello");
    // Cut, copy and paste are on before SelectAll is called, while select all stays off for a
    // plain edit even with text in it.
    EXPECT_EQ(Enabled(), "111000");
    ui::Clipboard().Clear();
    EXPECT_EQ(Enabled(), "110000");

    edit->SelectAll();
    common.aEditCut->Execute();
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(ui::Clipboard().AsText(), "hello");
    // Two pastes give "hellohello": pasting leaves the clipboard filled and the caret behind the
    // inserted text.
    common.aEditPaste->Execute();
    common.aEditPaste->Execute();
    EXPECT_EQ(edit->Text(), "hellohello");
}

TEST_F(VeltraneCommonTest, TheCodeEditorFollowsItsSelectionLinesAndUndoList) {
    ui::Clipboard().Clear();
    Focus(code);
    // The undo option is added to the present options, so the others keep their values.
    code->Model().SetOptions(code->Model().Options() + editor::TWideCodeEditOptions{editor::eoUseUndoRedo});
    code->Model().SetText(u"SELECT 1;");
    EXPECT_EQ(Enabled(), "000110"); // setting the text can be undone
    common.aEditSelectAll->Execute();
    EXPECT_EQ(Enabled(), "110110");
    common.aEditCopy->Execute();
    EXPECT_EQ(ui::Clipboard().AsText(), "SELECT 1;");
    // Copying filled the clipboard, which turns on the third digit, paste.
    EXPECT_EQ(Enabled(), "111110");
    common.aEditCut->Execute();
    // The model ends each line with CR LF, so an emptied text still reads as one line end.
    EXPECT_EQ(code->Model().GetText(), u"\r\n");
    EXPECT_EQ(Enabled(), "001110"); // one empty line; the cut can be undone
    common.aEditUndo->Execute();
    EXPECT_EQ(code->Model().GetText(), u"SELECT 1;\r\n");
    // Only the redo digit is compared, so this line does not depend on the selection that undo
    // leaves.
    EXPECT_EQ(Enabled()[5], '1');
    common.aEditRedo->Execute();
    EXPECT_EQ(code->Model().GetText(), u"\r\n");
}

TEST_F(VeltraneCommonTest, NothingIsEnabledWithoutAnEditor) {
    // With text on the clipboard, paste stays off for lack of a focused editor and not for lack of
    // content.
    ui::Clipboard().SetAsText("text");
    form.SetActiveControl(nullptr);
    form.Hide();
    EXPECT_EQ(Enabled(), "000000");
}

} // namespace
} // namespace app
