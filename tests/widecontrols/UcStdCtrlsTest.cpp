/*
 * Exercises the wide edit, memo, label, button, combo box, list box and input dialog on a shown
 * form, mostly with characters that an 8-bit code page would lose. A test places its controls on
 * the fixture's form, creates their windows where it needs them, and drives them by setters,
 * framework messages or simulated keys. Several tests set code page 1252 first, so that a text
 * passing through eight bits would come back as question marks. State carries over from one
 * expectation to the next, so the order of statements inside a test matters.
 */
#include "widecontrols/uUcActions.h"
#include "widecontrols/uUcDialogs.h"
#include "widecontrols/uUcStdCtrls.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/UiTest.h"
#include "widecontrols/AnsiCodePageScope.h"
#include "widecontrols/TextChangeCounter.h"
#include "widecontrols/uUcGraphics.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace widecontrols {
namespace {

// The form is a member and the controls are locals of the test body or members of a derived
// fixture, so the controls are destroyed before the form they sit on.
class UcStdCtrlsTest : public uitest::UiTest {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 300, 200);
        form.Show();
    }

    template <class Control>
    Control& Place(Control& control) {
        // The control is handed back so that a call can be chained to it, as in
        // Place(edit).HandleNeeded().
        control.SetParent(&form);
        return control;
    }

    // Keys as the user types them.
    static void Type(ui::TWinControl& control, const char* keys) { QTest::keyClicks(control.Widget(), keys); }

    ui::TForm form{nullptr};
};

// The text must survive three states: no window yet, the window just created, and the window
// destroyed and built again by RecreateWnd.
TEST_F(UcStdCtrlsTest, AnEditKeepsItsWideTextBeforeAndAfterItsWindowExists) {
    const AnsiCodePageScope latin(1252);
    TUcEdit edit(nullptr);
    edit.SetWideText(u"\u4E2D");
    EXPECT_EQ(edit.WideText(), u"\u4E2D");
    Place(edit).HandleNeeded();
    EXPECT_EQ(edit.WideText(), u"\u4E2D");
    edit.RecreateWnd();
    EXPECT_EQ(edit.WideText(), u"\u4E2D");

    // The counter is made after the earlier changes, so it sees one change for the two equal calls
    // that follow.
    const TextChangeCounter changes(edit);
    edit.SetWideText(u"a\u4E2Db");
    edit.SetWideText(u"a\u4E2Db");
    EXPECT_EQ(changes.Count(), 1);
    edit.SetSelStart(1);
    edit.SetSelLength(1);
    EXPECT_EQ(edit.WideSelText(), u"\u4E2D");
}

// The 8-bit password character is a star when the wide one does not fit, and 0 stays 0. The edit
// still reports the wide character, and its text reads back unmasked.
TEST_F(UcStdCtrlsTest, APasswordCharacterAboveLatin1IsAStarInEightBits) {
    EXPECT_EQ(AnsiPasswordChar(u'\u2022'), '*');
    EXPECT_EQ(AnsiPasswordChar(u'#'), '#');
    EXPECT_EQ(AnsiPasswordChar(0), '\0');
    TUcEdit edit(nullptr);
    Place(edit).SetPasswordChar(u'\u2022');
    edit.SetWideText(u"secret");
    edit.HandleNeeded();
    EXPECT_EQ(edit.PasswordChar(), u'\u2022');
    EXPECT_EQ(edit.WideText(), u"secret");
}

// Add ends its line with a break, so two calls give "a\r\nb\r\n". That last break does not open a
// third line, hence the count of 2.
TEST_F(UcStdCtrlsTest, MemoLinesAreWrittenIntoItsText) {
    TUcMemo memo(nullptr);
    Place(memo);
    memo.WideLines().Add(u"a");
    memo.WideLines().Add(u"b");
    EXPECT_EQ(memo.WideText(), u"a\r\nb\r\n");
    EXPECT_EQ(memo.WideLines().GetCount(), 2);
    memo.WideLines().Insert(1, u"\u4E2D");
    EXPECT_EQ(memo.WideLines().Get(1), u"\u4E2D");
    // The new line is one character but two UTF-16 units, so a replacement that counted characters
    // would misplace the lines after it.
    memo.WideLines().Put(0, u"\U0001F600");
    EXPECT_EQ(memo.WideText(), u"\U0001F600\r\n\u4E2D\r\nb\r\n");
    memo.WideLines().Delete(1);
    EXPECT_EQ(memo.WideLines().GetCount(), 2);
    EXPECT_EQ(memo.WideLines().Get(1), u"b");

    const TextChangeCounter changes(memo);
    // The lone line feed becomes CR LF before the text is compared and stored, so the second call
    // brings the same text and causes no second change.
    memo.WideLines().SetTextStr(u"a\nb");
    EXPECT_EQ(memo.WideText(), u"a\r\nb");
    memo.WideLines().SetTextStr(u"a\r\nb");
    EXPECT_EQ(changes.Count(), 1);

    // One line can be fetched up to 65535 units; one unit more raises EOutOfResources instead of
    // giving a shortened line.
    memo.SetWideText(WideString(65536, u'x'));
    EXPECT_THROW(memo.WideLines().Get(0), EOutOfResources);
    memo.SetWideText(WideString(65535, u'x'));
    EXPECT_EQ(memo.WideLines().Get(0).size(), 65535u);
    memo.WideLines().Clear();
    EXPECT_EQ(memo.WideText(), u"");
}

TEST_F(UcStdCtrlsTest, ALabelsHotKeyOfAnyCharacterFocusesItsControl) {
    TUcLabel label(nullptr);
    TUcEdit first(nullptr), second(nullptr);
    Place(label).SetWideCaption(u"&\u00C4rger");
    Place(first).SetTop(40);
    Place(second).SetTop(80);
    label.SetFocusControl(&second);
    first.SetFocus();
    // Asks the form afresh at every call, so one lambda serves for checks before and after the
    // focus moves.
    const auto focused = [&] { return form.Widget()->focusWidget(); };

    EXPECT_EQ(form.Perform(ui::CM_DIALOGCHAR, u'x'), 0);
    EXPECT_EQ(focused(), first.Widget());
    // The caption marks a capital letter and the message carries the small one, so the match must
    // ignore case outside ASCII too. A result of 1 means that the key was taken.
    EXPECT_EQ(form.Perform(ui::CM_DIALOGCHAR, u'\u00E4'), 1);
    EXPECT_EQ(focused(), second.Widget());

    first.SetFocus();
    label.SetShowAccelChar(false);
    EXPECT_EQ(form.Perform(ui::CM_DIALOGCHAR, u'\u00C4'), 0);
    // The accelerator is switched on again first, so that the disabled state alone must account
    // for the next 0.
    label.SetShowAccelChar(true);
    label.SetEnabled(false);
    EXPECT_EQ(form.Perform(ui::CM_DIALOGCHAR, u'\u00C4'), 0);
    EXPECT_EQ(focused(), first.Widget());

    // Alt with the key, as the user presses it.
    label.SetEnabled(true);
    label.SetWideCaption(u"&Name");
    QTest::keyClick(first.Widget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(focused(), second.Widget());
}

// Covers two ways a caption reaches a button: set directly, where the marked character clicks it,
// and through a linked action, whose later changes must follow.
TEST_F(UcStdCtrlsTest, AButtonIsClickedByItsHotKeyAndShowsItsActionsCaptionExactly) {
    const AnsiCodePageScope latin(1252);
    TUcButton button(nullptr);
    Place(button).SetWideCaption(u"&\u4E2D");
    int clicks = 0;
    button.OnClick = [&](ui::TObject*) { ++clicks; };
    EXPECT_EQ(form.Perform(ui::CM_DIALOGCHAR, u'\u4E2D'), 1);
    EXPECT_EQ(clicks, 1);

    TUcAction action(nullptr);
    action.SetWideCaption(u"\u4E2D\u6587");
    button.SetAction(&action);
    EXPECT_EQ(button.WideCaption(), u"\u4E2D\u6587");
    // Both are "??" in the ANSI code page; both reach the button.
    action.SetWideCaption(u"\u6587\u4E2D");
    EXPECT_EQ(button.WideCaption(), u"\u6587\u4E2D");
    // The button receives the hint whole, with the bar and the part behind it.
    action.SetWideHint(u"\u03A9|long");
    EXPECT_EQ(button.WideHint(), u"\u03A9|long");
}

class UcComboBoxTest : public UcStdCtrlsTest {
protected:
    void SetUp() override {
        // The base fixture must show the form before the combo is placed on it. The items are
        // added before HandleNeeded, so creating the window has to carry them over.
        UcStdCtrlsTest::SetUp();
        Place(combo);
        for (const char16_t* item : {u"Apple", u"apricot", u"Banana"})
            combo.WideItems().Add(item);
        combo.HandleNeeded();
    }

    TUcComboBox combo{nullptr};
};

// The typed part keeps its case and the rest comes from the first matching item: "a" finds Apple
// and gives "apple" with the 4 added units selected. The next key replaces that selection, so "ap"
// is completed to the same text with 3 units selected.
TEST_F(UcComboBoxTest, TypingCompletesFromTheItems) {
    Type(combo, "a");
    EXPECT_EQ(combo.WideText(), u"apple");
    EXPECT_EQ(combo.SelStart(), 1);
    EXPECT_EQ(combo.SelLength(), 4);
    Type(combo, "p");
    EXPECT_EQ(combo.WideText(), u"apple");
    EXPECT_EQ(combo.SelStart(), 2);
    EXPECT_EQ(combo.SelLength(), 3);
}

TEST_F(UcComboBoxTest, TheListStyleSearchesTheKeysTypedInQuickSuccession) {
    // The manual clock must be in place before the first key, because the search depends on the
    // time between keys.
    ui::TManualClockScope clock;
    combo.SetStyle(ui::csDropDownList);
    int selects = 0;
    combo.OnSelect = [&](ui::TObject*) { ++selects; };
    Type(combo, "b");
    EXPECT_EQ(combo.ItemIndex(), 2);
    EXPECT_EQ(selects, 1);
    Type(combo, "a");
    // Time moves on so that the next "b" starts a new search. Joined to the earlier keys it would
    // make "bab", which no item begins with.
    clock->Advance(1500);
    Type(combo, "b");
    EXPECT_EQ(combo.ItemIndex(), 2);
}

TEST_F(UcComboBoxTest, ItemsTextAndIndexSurviveRecreationAndClearKeepsTheText) {
    combo.WideItems().Add(u"\u4E2D");
    combo.SetItemIndex(3);
    EXPECT_EQ(combo.WideText(), u"\u4E2D");
    combo.RecreateWnd();
    EXPECT_EQ(combo.WideItems().Get(3), u"\u4E2D");
    EXPECT_EQ(combo.ItemIndex(), 3);
    EXPECT_EQ(combo.WideText(), u"\u4E2D");
    // Clearing the items removes the list but must leave the text in the edit part.
    combo.WideItems().Clear();
    EXPECT_EQ(combo.WideItems().GetCount(), 0);
    EXPECT_EQ(combo.WideText(), u"\u4E2D");
}

TEST_F(UcStdCtrlsTest, AListBoxKeepsDataAndSelectionWhenItemsMove) {
    TUcListBox list(nullptr);
    Place(list).HandleNeeded();
    // The two ints serve as distinct addresses, which show that an item's data moves with its
    // text.
    int first = 1, second = 2;
    list.WideItems().AddObject(u"\u4E2D", &first);
    list.WideItems().AddObject(u"b", &second);
    list.SetItemIndex(0);
    // The selection follows the item and not the position: item 0 was selected and is now found at
    // index 1.
    list.WideItems().Exchange(0, 1);
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.WideItems().Get(1), u"\u4E2D");
    EXPECT_EQ(list.WideItems().GetObject(1), &first);
    EXPECT_EQ(list.WideItems().GetObject(0), &second);
    list.WideItems().Put(1, u"\u6587");
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.WideItems().GetObject(1), &first);

    TUcComboBox target(nullptr);
    list.CopySelection(target);
    // The view needs its explicit length of 8 to carry the zero in the middle; the list box then
    // keeps the text up to that zero.
    list.AddWideItem(std::u16string_view(u"cut\0here", 8), nullptr);
    EXPECT_EQ(target.WideItems().Get(0), u"\u6587");
    EXPECT_EQ(target.WideItems().GetObject(0), &first);
    EXPECT_EQ(list.WideItems().Get(2), u"cut");
}

TEST_F(UcStdCtrlsTest, AVirtualListBoxAnswersTextRequestsFromItsWideData) {
    TUcListBox list(nullptr);
    Place(list).SetStyle(ui::lbVirtual);
    // Row n has n + 1 units before the emoji, which takes two more, so row 1 is 4 units long and
    // row 2 is 5.
    list.OnData = [](ui::TObject*, int index, WideString& data) {
        data = WideString(static_cast<size_t>(index) + 1, u'\u4E2D') + u"\U0001F600";
    };
    list.SetCount(3);
    // Sends the request straight to WndProc. An index of -1 turns into a huge unsigned value on
    // the way, and the control must still treat it as out of range.
    const auto ask = [&](uint32_t msg, int index, WideString* text = nullptr) {
        ui::TMessage message{msg, static_cast<uintptr_t>(index), reinterpret_cast<intptr_t>(text)};
        list.WndProc(message);
        return message.Result;
    };
    WideString text;
    EXPECT_EQ(ask(LB_GETTEXTLEN, 1), 4);
    EXPECT_EQ(ask(LB_GETTEXT, 2, &text), 5);
    EXPECT_EQ(text, u"\u4E2D\u4E2D\u4E2D\U0001F600");
    for (int outside : {3, -1})
        EXPECT_EQ(ask(LB_GETTEXTLEN, outside), LB_ERR) << outside;
    // The rows show the fetched texts.
    EXPECT_EQ(list.WideItems().Get(0), u"\u4E2D\U0001F600");
    EXPECT_EQ(list.Count(), 3);

    list.OnData = nullptr;
    EXPECT_EQ(ask(LB_GETTEXTLEN, 0), LB_ERR);
    list.SetStyle(ui::lbStandard);
    EXPECT_EQ(ask(LB_GETTEXTLEN, 0), 0) << "a standard list box leaves the request to the framework";
}

TEST_F(UcStdCtrlsTest, TheInputQueryAnswersWithTheTypedTextOnOk) {
    WideString value = u"old";
    {
        // WideInputQuery does not return until its dialog closes, so the answer is registered
        // beforehand as a callback. Its scope ends before the second dialog gets another one.
        const ui::TDialogAnswers answers(nullptr, [](ui::TCustomForm& shown) {
            auto& query = dynamic_cast<TWideInputQueryForm&>(shown);
            EXPECT_EQ(query.WideCaption(), u"\u4E2D caption");
            EXPECT_EQ(query.Prompt().WideCaption(), u"Prompt \u6587");
            EXPECT_EQ(query.Edit().WideText(), u"old");
            query.Edit().SetWideText(u"\u4E2D\u6587");
            query.OkButton().Click();
        });
        EXPECT_TRUE(WideInputQuery(u"\u4E2D caption", u"Prompt \u6587", value));
    }
    EXPECT_EQ(value, u"\u4E2D\u6587");
    {
        const ui::TDialogAnswers answers(nullptr, [](ui::TCustomForm& shown) {
            auto& query = dynamic_cast<TWideInputQueryForm&>(shown);
            query.Edit().SetWideText(u"ignored");
            query.CancelButton().Click();
        });
        EXPECT_FALSE(WideInputQuery(u"c", u"p", value));
    }
    // Cancel leaves the caller's string as it was, although the edit had been changed.
    EXPECT_EQ(value, u"\u4E2D\u6587");
}

TEST_F(UcStdCtrlsTest, TheInputQueryTakesAtMost255CharactersAndIsLaidOutInUnitsOfItsFont) {
    TWideInputQueryForm query(nullptr, u"c", u"p", u"");
    query.Show();
    QTest::keyClicks(query.Edit().Widget(), QString(300, QChar('x')));
    EXPECT_EQ(query.Edit().WideText(), WideString(255, u'x'));

    // Measures the form's font on a separate bitmap, so the expected sizes do not come from the
    // form's own layout.
    const auto unitWidth = [&] {
        ui::TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(query.Font());
        return AverageCharSize(*measure.Canvas()).cx;
    };
    const int narrow = unitWidth();
    // Widths are given in quarters of the average character width, and the + 2 rounds to the
    // nearest pixel. With an average of 6, a margin of 8 units is (48 + 2) / 4 = 12 pixels.
    EXPECT_EQ(query.ClientWidth(), (180 * narrow + 2) / 4);
    EXPECT_EQ(query.Edit().Left(), (8 * narrow + 2) / 4);
    query.Font()->SetSize(query.Font()->Size() * 2);
    // The sizes are checked after an explicit LayOut, which applies the new font to them.
    query.LayOut();
    const int wide = unitWidth();
    EXPECT_NEAR(wide, 2 * narrow, 1);
    EXPECT_EQ(query.ClientWidth(), (180 * wide + 2) / 4);
    EXPECT_EQ(query.Edit().Width(), (164 * wide + 2) / 4);
    EXPECT_EQ(query.CancelButton().Left(), (92 * wide + 2) / 4);
    // The space below the button is 13 pixels for the doubled font, not a scaled distance.
    EXPECT_EQ(query.ClientHeight(), query.CancelButton().Top() + query.CancelButton().Height() + 13);
}

} // namespace
} // namespace widecontrols
