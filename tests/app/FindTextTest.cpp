/*
 * Drives find, replace, search again and go to line through the editor frames, with the dialogs
 * they open answered by callbacks. A test sets findText, replacement, replaceAll or lineAnswer,
 * calls the editor, and then checks its text and caret and the recorded messages, presets and
 * prompts. The last search is shared by the editors and outlives a single test, so each test
 * starts by resetting it. Tab order and accelerator keys are tested on dialogs made directly,
 * without an editor.
 */
#include "app/editors/fuFindText.h"

#include "app/EditorFrameTesting.h"
#include "app/editors/fuReplaceText.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/windows/Dialogs.h"
#include "widecontrols/uUcDialogs.h"
#include "widecontrols/uUcStdCtrls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QTest>

namespace app {
namespace {

using testing::ElementsAre;

// Two editors sharing one search; dialogs are answered by the test.
class FindTextTest : public EditorFrameTest {
protected:
    void SetUp() override {
        // The last search lives outside the fixture, so one left by an earlier test would change
        // what SearchAgain does here.
        LastSearch() = {};
        first = new TfrmTextEditor(&form, TfrmTextEditor::hkNone);
        second = new TfrmTextEditor(&form, TfrmTextEditor::hkNone);
        // Only the first editor is placed on the shown form; the second is used through its text
        // alone.
        ShowFrame(*first);
        first->SetText(u"alpha beta\r\nbeta gamma\r\nbeta");
        second->SetText(u"one beta two beta");
        // From here until the fixture goes, message boxes are noted and answered with OK, and
        // other dialogs go to AnswerDialog.
        answers = std::make_unique<ui::TDialogAnswers>(
            [this](const ui::TMessageRequest& request) {
                messages.push_back(request.text);
                return ui::mrOk;
            },
            [this](ui::TCustomForm& dialog) { AnswerDialog(dialog); });
    }

    void AnswerDialog(ui::TCustomForm& dialog) {
        // The replace dialog derives from the find dialog, so this branch takes both, and the
        // inner cast tells them apart.
        if (auto* find = dynamic_cast<TfmFindText*>(&dialog)) {
            // Noted before the box is overwritten, and even when the dialog is then cancelled. A
            // replace dialog adds its replacement preset after this one, so presets.back() is the
            // replacement.
            presets.push_back(rtl::Utf16ToUtf8(find->edFind->WideText()));
            if (!findText) return; // cancelled
            find->edFind->SetWideText(rtl::Utf8ToUtf16(*findText));
            if (auto* replace = dynamic_cast<TfmReplaceText*>(&dialog)) {
                presets.push_back(rtl::Utf16ToUtf8(replace->edReplace->WideText()));
                replace->edReplace->SetWideText(rtl::Utf8ToUtf16(replacement));
                if (replaceAll) {
                    replace->aReplaceAll->Execute();
                    // Replace all is itself the answer, so the OK action must not run as well.
                    return;
                }
            }
            find->aFindOk->Execute();
            return;
        }
        // What is not a find or replace dialog must be the input query; anything else fails with
        // its caption.
        auto* query = dynamic_cast<widecontrols::TWideInputQueryForm*>(&dialog);
        ASSERT_NE(query, nullptr) << dialog.Caption();
        prompts.push_back(dialog.Caption() + "|" + rtl::Utf16ToUtf8(query->Prompt().WideText()) + "|" +
                          rtl::Utf16ToUtf8(query->Edit().WideText()));
        // Without an answer the modal result stays unset, which counts as a cancel.
        if (!lineAnswer) return;
        query->Edit().SetWideText(rtl::Utf8ToUtf16(*lineAnswer));
        dialog.SetModalResult(ui::mrOk);
    }

    TfrmTextEditor* first = nullptr;
    TfrmTextEditor* second = nullptr;
    std::unique_ptr<ui::TDialogAnswers> answers;
    // Empty means that the dialog is cancelled, which differs from searching for an empty string.
    std::optional<std::string> findText;
    std::string replacement;
    bool replaceAll = false;
    std::optional<std::string> lineAnswer;
    std::vector<std::string> messages, presets, prompts;
};

TEST_F(FindTextTest, FindPresetsTheWordAtTheCaretAndSearchesFromTheCaret) {
    first->SetCaretPos(7, 1); // inside "beta"
    findText = "beta";
    first->Find();
    EXPECT_THAT(presets, ElementsAre("beta"));
    EXPECT_EQ(first->GetSelectedText(), u"beta");
    EXPECT_EQ(first->GetCaretLine(), 2) << "the match under the caret lies before it";
    first->SearchAgain();
    EXPECT_EQ(first->GetCaretLine(), 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FindTextTest, TellsWhenTheSearchStringIsNotFoundAndCancelSearchesNothing) {
    findText = "zzz";
    first->Find();
    EXPECT_THAT(messages, ElementsAre("Search string 'zzz' not found."));
    // With no answer the dialog is cancelled, so the count stays at the one message from the
    // search before.
    findText.reset();
    first->Find();
    EXPECT_EQ(messages.size(), 1u);
}

// Past the last match, search again says so each time, wherever that match lies.
TEST_F(FindTextTest, SearchAgainPastTheLastMatchTellsItIsNotFound) {
    // The last match lies in turn at the end of the text, before more text, before a line break or
    // empty lines, and after tabs.
    const struct {
        const char16_t* text;
        int matches;
    } cases[] = {
        {u"beta", 1},
        {u"alpha beta", 1},
        {u"beta gamma", 1},
        {u"beta\r\n", 1},
        {u"x beta\r\nbeta\r\n\r\n", 2},
        {u"\tbeta\tbeta", 2},
    };
    findText = "beta";
    for (const auto& c : cases) {
        messages.clear();
        first->SetText(c.text);
        first->SetCaretPos(0, 1);
        first->Find();
        // Find has already reached the first match, so matches - 1 further searches reach the
        // last: none for one match, one for two.
        for (int i = 1; i < c.matches; ++i)
            first->SearchAgain();
        EXPECT_TRUE(messages.empty()) << rtl::Utf16ToUtf8(c.text);
        // Asked twice, since the first failure must not move the caret so that the second starts
        // over and finds a match.
        first->SearchAgain();
        first->SearchAgain();
        EXPECT_THAT(messages,
                    ElementsAre("Search string 'beta' not found.", "Search string 'beta' not found."))
            << rtl::Utf16ToUtf8(c.text);
    }
}

TEST_F(FindTextTest, SearchAgainWithoutASearchDoesNothing) {
    first->SearchAgain();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(first->SelectionAvailable());
}

// The flag and both texts sit in the shared last search, so a replace begun in one editor goes on
// in the other. GetText ends the last line with CR LF although the text was set without it.
TEST_F(FindTextTest, TheReplaceFlagIsSharedAcrossEditorsAndTheFindDialogClearsIt) {
    findText = "beta";
    replacement = "BETA";
    first->Replace();
    EXPECT_EQ(first->GetText(), u"alpha BETA\r\nbeta gamma\r\nbeta\r\n");
    second->SearchAgain();
    EXPECT_EQ(second->GetText(), u"one BETA two beta\r\n") << "the other editor replaces its next match";

    // This turns the replace flag on again, so it is the Find below that has to clear it.
    second->Replace();
    EXPECT_EQ(presets.back(), "BETA") << "the replace dialog starts with the last replacement";
    first->Find();
    first->SearchAgain();
    EXPECT_FALSE(LastSearch().Replace);
    EXPECT_EQ(first->GetText(), u"alpha BETA\r\nbeta gamma\r\nbeta\r\n") << "a find replaces nothing";
}

// Tab from the search text reaches the replacement, not the buttons: typed there, the replacement
// was lost and "Replace all" took the matches out.
TEST_F(FindTextTest, TheReplacementFollowsTheSearchTextInTabOrder) {
    TfmReplaceText dialog(nullptr);
    EXPECT_EQ(dialog.edFind->TabOrder(), 0);
    EXPECT_EQ(dialog.edReplace->TabOrder(), 1);
}

// The caret is still at the start after SetText, so all three matches lie after it.
TEST_F(FindTextTest, ReplaceAllReplacesEveryMatchAfterTheCaret) {
    findText = "beta";
    replacement = "b";
    replaceAll = true;
    first->Replace();
    EXPECT_TRUE(LastSearch().ReplaceAll);
    EXPECT_EQ(first->GetText(), u"alpha b\r\nb gamma\r\nb\r\n");
}

TEST_F(FindTextTest, TheWideBoxesCarryTextsBeyondLatin1) {
    // The answers are held as UTF-8 and converted for the boxes, so Cyrillic and Chinese text
    // passes through both forms. Both matches become one letter.
    first->SetText(u"\u0430\u0431\u0432 \u4e2d\u6587 \u4e2d\u6587");
    findText = "\u4e2d\u6587";
    replacement = "\u0436";
    replaceAll = true;
    first->Replace();
    EXPECT_EQ(LastSearch().Text, u"\u4e2d\u6587");
    EXPECT_EQ(first->GetText(), u"\u0430\u0431\u0432 \u0436 \u0436\r\n");
}

TEST_F(FindTextTest, GoToLineAcceptsOnlyALineOfTheText) {
    std::u16string text;
    for (int k = 1; k <= 40; ++k)
        text += u"line\r\n";
    first->SetText(text.substr(0, text.size() - 2));
    first->SetCaretPos(0, 5);
    // The values just outside the range on both sides, a word and a negative number all give the
    // same message.
    for (const char* answer : {"0", "abc", "41", "-3"}) {
        lineAnswer = answer;
        EXPECT_EQ(ErrorOf([&] { first->GoToLine(); }), "Line number must be between 1 and 40") << answer;
    }
    EXPECT_EQ(prompts.front(), "Go to line number|Enter new line number|5") << "preset with the caret line";
    lineAnswer = "12";
    first->GoToLine();
    EXPECT_EQ(first->GetCaretLine(), 12);
    EXPECT_EQ(first->GetCaretXY().X, 0);
    lineAnswer.reset();
    first->GoToLine();
    EXPECT_EQ(first->GetCaretLine(), 12) << "cancel leaves the caret";
}

// A line far down comes to the middle of the window, not to its bottom edge.
TEST_F(FindTextTest, GoToLineShowsTheLineInTheMiddleOfTheWindow) {
    std::u16string text;
    for (int k = 1; k <= 200; ++k)
        text += u"line\r\n";
    first->SetText(text);
    const int lines = first->Model().LinesInWindow();
    // With so few lines the middle and the edge of the window would be nearly the same, and the
    // check would prove little.
    ASSERT_GT(lines, 2);
    lineAnswer = "120";
    first->GoToLine();
    EXPECT_EQ(first->GetCaretLine(), 120);
    // With 15 lines in the window, for example, the top line is 120 - 7 = 113.
    EXPECT_EQ(first->Model().TopLine(), 120 - lines / 2);
}

// Replace all goes from the caret to the end of the text: matches before the caret stay, and a
// selection does not bound it.
TEST_F(FindTextTest, ReplaceAllGoesFromTheCaretToTheEndOfTheText) {
    const struct {
        int first, last; // the selection, the caret at its start
        const char16_t* text;
    } cases[] = {
        {0, 0, u"alpha b\r\nb gamma\r\nb\r\n"},      {14, 14, u"alpha beta\r\nbeta gamma\r\nb\r\n"},
        {12, 12, u"alpha beta\r\nb gamma\r\nb\r\n"}, {24, 24, u"alpha beta\r\nbeta gamma\r\nb\r\n"},
        {0, 16, u"alpha b\r\nb gamma\r\nb\r\n"},     {12, 16, u"alpha beta\r\nb gamma\r\nb\r\n"},
    };
    findText = "beta";
    replacement = "b";
    replaceAll = true;
    for (const auto& c : cases) {
        // Set anew for each case, since the run before has replaced matches in it.
        first->SetText(u"alpha beta\r\nbeta gamma\r\nbeta");
        first->SelectRange(c.first, c.last);
        first->Replace();
        EXPECT_EQ(first->GetText(), c.text) << c.first << ".." << c.last;
    }
    EXPECT_TRUE(messages.empty());
}

// Every label's Alt key takes the keyboard to its box, from either box and from every button, in both
// dialogs: typed after Alt+I ("Replace w&ith:"), the replacement lands in its own box.
TEST_F(FindTextTest, TheLabelsAcceleratorsMoveTheFocusToTheirBoxes) {
    // A replacement box is asked for only together with the replace dialog, which the pointer use
    // below relies on: the find dialog has no such box.
    const struct {
        bool replaceDialog;
        Qt::Key key;
        bool replacementBox;
    } cases[] = {
        {false, Qt::Key_N, false},
        {true, Qt::Key_N, false},
        {true, Qt::Key_I, true},
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Keys go to whatever has the focus, as a user's would, so a wrong focus shows up as text
        // in the wrong box.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        uitest::ProcessEvents();
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TfmFindText> dialog = c.replaceDialog
                                                        ? std::make_unique<TfmReplaceText>(nullptr)
                                                        : std::make_unique<TfmFindText>(nullptr);
        auto* replace = dynamic_cast<TfmReplaceText*>(dialog.get());
        widecontrols::TUcComboBox* box = c.replacementBox ? replace->edReplace : dialog->edFind;
        // The Qt codes of letter keys equal their capital ASCII letters, so the cast names the key
        // in messages.
        const std::string name = dialog->Caption() + " Alt+" + static_cast<char>(c.key);
        dialog->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->Widget())) << name;
        // Tab by tab the keyboard visits each box and button before the Alt key.
        for (int tabs = 0; tabs < 5; ++tabs) {
            // Each round starts at the search box again, so the number of tabs alone decides where
            // the Alt key is pressed.
            dialog->edFind->SetFocus();
            uitest::ProcessEvents();
            for (int i = 0; i < tabs; ++i)
                press(Qt::Key_Tab);
            press(c.key, Qt::AltModifier);
            EXPECT_TRUE(box->Focused()) << name << " after " << tabs << " tabs";
        }
        // The box got the focus from the last Alt key, so this text shows that typing follows the
        // focus.
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        EXPECT_EQ(box->WideText(), u"typed") << name;
        if (replace) {
            EXPECT_EQ((c.replacementBox ? replace->edFind : replace->edReplace)->WideText(), u"")
                << name << ": nothing typed lands in the other box";
        }
    }
    // A letter no label underlines moves nothing and types nothing.
    TfmReplaceText replace(nullptr);
    replace.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(replace.Widget()));
    replace.edReplace->SetFocus();
    uitest::ProcessEvents();
    press(Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(replace.edReplace->Focused());
    // Joined, the two texts are empty only if both boxes are.
    EXPECT_EQ(replace.edFind->WideText() + replace.edReplace->WideText(), u"");
}

} // namespace
} // namespace app
