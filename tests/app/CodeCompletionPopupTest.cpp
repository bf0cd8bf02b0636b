// The completion pop-up and the parameter-hint window as the user meets them: keys typed into an
// editor frame, what the pop-up lists and what accepting puts into the text.
#include "app/completion/fuCodeCompletion.h"
#include "app/completion/uCodeCompletionUtils.h"

#include "app/common/uWindowFileHelpers.h"
#include "app/completion/fuCodeParameters.h"
#include "app/EditorFrameTesting.h"
#include "imaging/uLinkLabel.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Clock.h"

#include <QPointer>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

using testing::ElementsAre;

TEST(CompletionWords, PrefixAndWordAroundTheCaret) {
    struct Case {
        std::u16string line;
        int caret;
        std::u16string prefix;
        int start, end;
    };
    const Case cases[] = {
        {u"select cus", 10, u"cus", 7, 10},
        {u"select cus", 8, u"c", 7, 10},       // mid-word: the whole word is replaced
        {u"from db1.tab x", 11, u"ta", 9, 12}, // "." ends the word
        {u"a = `quo", 8, u"quo", 4, 8},        // a backquote ends the prefix only
        {u"x(y", 3, u"y", 2, 3},
        {u"\u00e4nd\u00e9rung", 4, u"\u00e4nd\u00e9", 0, 8},
        {u"ab", 5, u"", 5, 5}, // beyond the line's end
        {u"", 0, u"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(c.line) + " @" + std::to_string(c.caret));
        EXPECT_EQ(CompletionPrefix(c.line, c.caret), c.prefix);
        const TCompletionWord word = CompletionWordAt(c.line, c.caret);
        EXPECT_EQ(word.Start, c.start);
        EXPECT_EQ(word.End, c.end);
    }
    for (const char16_t separator : std::u16string_view(u"\t\n\v\f\r \u00A0;:=<>()[]!,.+-*/\\|~"))
        EXPECT_TRUE(IsCompletionSeparator(separator)) << int(separator);
    EXPECT_FALSE(IsCompletionSeparator(u'`'));
    EXPECT_FALSE(IsCompletionSeparator(u'_'));
}

// A name goes into the statement in backquotes where a bare word would not read as it.
TEST(CompletionWords, NamesAreQuotedWhereABareWordWouldNotDo) {
    for (const auto& [name, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"customer_id", "customer_id"},
                                                                    {"stra\u00dfe", "stra\u00dfe"},
                                                                    {"$x1", "$x1"},
                                                                    {"full name", "`full name`"},
                                                                    {"order", "`order`"},
                                                                    {"Select", "`Select`"},
                                                                    {"key", "`key`"},
                                                                    {"2024", "`2024`"},
                                                                    {"2024q", "2024q"},
                                                                    {"a-b", "`a-b`"},
                                                                    {"it`s", "`it``s`"}})
        EXPECT_EQ(SqlName(name), text) << name;
}

// A frame over the real pop-up, with candidates given by the test.
class CompletionPopupTest : public EditorFrameTest {
protected:
    void SetUp() override {
        popup = new TfmCodeCompletion(&form);
        frame = new TfrmTextEditor(&form, TfrmTextEditor::hkSQL);
        frame->SetCodeCompletion(popup, [this](TCodeCompletionItems& items, bool&) {
            items.Clear();
            items.Add(ckColumn, "customer_id", "int(11)", {}, "orders");
            items.Add(ckColumn, "customer", "varchar(40)", {}, "orders");
            items.Add(ckTable, "Customers");
            items.Add(ckKeyword, "FROM");
            items.Add(ckAlias, "\u00e4rger", {}, "`\u00e4rger`", "t1");
        });
        ShowFrame(*frame);
        frame->SetText(u"select cu\r\n");
        frame->SetCaretPos(9, 1);
        frame->FocusEditor();
        uitest::ProcessEvents();
    }
    void TearDown() override { AutoCodeCompletion = true; }

    QWidget* Keys() const { return popup->Tree().Widget(); }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const auto* item : popup->Shown())
            names.push_back(item->Name);
        return names;
    }
    std::string FocusedName() const { return popup->Focused() ? popup->Focused()->Name : "(none)"; }
    std::string Line() const { return rtl::Utf16ToUtf8(frame->GetCaretLineText()); }
    void Open() {
        QTest::keyClick(Widget(*frame), ' ', Qt::ControlModifier);
        uitest::ProcessEvents();
        ASSERT_TRUE(popup->Visible());
    }

    ui::TManualClockScope clock;
    TfmCodeCompletion* popup = nullptr;
    TfrmTextEditor* frame = nullptr;
};

TEST_F(CompletionPopupTest, TypingFiltersIgnoringCaseAndFocusesAnExactName) {
    AutoCodeCompletion = false; // Ctrl+Space works without it
    Open();
    EXPECT_THAT(Shown(), ElementsAre("customer_id", "customer", "Customers"));
    EXPECT_EQ(FocusedName(), "customer_id");
    EXPECT_TRUE(popup->Widget()->windowFlags() & Qt::FramelessWindowHint)
        << "a list without a frame or title";

    QTest::keyClicks(Keys(), "stomer");
    EXPECT_EQ(Line(), "select customer");
    EXPECT_THAT(Shown(), ElementsAre("customer_id", "customer", "Customers"));
    EXPECT_EQ(FocusedName(), "customer");
    QTest::keyClick(Keys(), 's');
    EXPECT_THAT(Shown(), ElementsAre("Customers"));
    EXPECT_EQ(FocusedName(), "Customers");

    // Backspace over the prefix keeps the pop-up; the arrow keys move in the list.
    for (int k = 0; k < 9; ++k)
        QTest::keyClick(Keys(), Qt::Key_Backspace);
    EXPECT_EQ(Line(), "select ");
    EXPECT_TRUE(popup->Visible());
    EXPECT_EQ(Shown().size(), 5u);
    QTest::keyClick(Keys(), Qt::Key_Down);
    EXPECT_EQ(FocusedName(), "customer");
    // Backspace with a separator before the caret closes it.
    QTest::keyClick(Keys(), Qt::Key_Backspace);
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(Line(), "select");
}

TEST_F(CompletionPopupTest, NonAsciiNamesFilter) {
    frame->SetText(u"x \u00c4r");
    frame->SetCaretPos(4, 1);
    Open();
    EXPECT_THAT(Shown(), ElementsAre("\u00e4rger"));
    QTest::keyClick(Keys(), Qt::Key_Return);
    EXPECT_EQ(Line(), "x `\u00e4rger`");
}

// Wide characters before the caret take two columns each: the prefix is read by characters.
TEST_F(CompletionPopupTest, WideCharactersBeforeTheCaretShiftNeitherThePrefixNorTheWord) {
    frame->SetText(u"/* 表格 */ select cu");
    frame->SetCaretPos(20, 1); // the line's end: 18 characters in 20 columns
    Open();
    EXPECT_THAT(Shown(), ElementsAre("customer_id", "customer", "Customers"));
    QTest::keyClick(Keys(), Qt::Key_Return);
    EXPECT_EQ(Line(), "/* \u8868\u683c */ select customer_id");
    EXPECT_EQ(frame->GetCaretXY().X, 29);
}

TEST_F(CompletionPopupTest, ASeparatorAcceptsTheWholeWordThenTypesItself) {
    frame->SetText(u"select cuXYZ, 1");
    frame->SetCaretPos(9, 1); // inside the word, after "cu"
    Open();
    EXPECT_EQ(FocusedName(), "customer_id");
    QTest::keyClick(Keys(), ' ');
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(Line(), "select customer_id , 1");
    EXPECT_EQ(frame->GetCaretXY().X, 19);
    // One undo step takes the candidate back out.
    frame->Model().Undo();
    frame->Model().Undo();
    EXPECT_EQ(Line(), "select cuXYZ, 1");
}

TEST_F(CompletionPopupTest, ANameThatNeedsThemIsInsertedInBackquotes) {
    frame->SetCodeCompletion(popup, [](TCodeCompletionItems& items, bool&) {
        items.Clear();
        items.Add(ckColumn, "order", "int(11)", {}, "orders");
        items.Add(ckKeyword, "ORDER");
    });
    struct Case {
        std::u16string text;
        int caret;
        const char* item;
        std::string line;
    };
    for (const Case& c : {Case{u"select or", 9, "order", "select `order`"},
                          Case{u"select 1 OR", 11, "ORDER", "select 1 ORDER"}, // a keyword stays bare
                          // A backquote the user typed is part of the word the name replaces.
                          Case{u"select `or from t", 10, "order", "select `order` from t"}}) {
        frame->SetText(c.text);
        frame->SetCaretPos(c.caret, 1);
        Open();
        for (int down = 0; down < 2 && FocusedName() != c.item; ++down)
            QTest::keyClick(Keys(), Qt::Key_Down);
        ASSERT_EQ(FocusedName(), c.item);
        QTest::keyClick(Keys(), Qt::Key_Return);
        EXPECT_EQ(Line(), c.line);
    }
}

TEST_F(CompletionPopupTest, EnterInsertsAndEscapeClosesWithoutChange) {
    Open();
    QTest::keyClick(Keys(), Qt::Key_Escape);
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(Line(), "select cu");

    Open();
    QTest::keyClick(Keys(), Qt::Key_Down);
    QTest::keyClick(Keys(), Qt::Key_Return);
    EXPECT_FALSE(popup->Visible());
    // Enter is a separator too, but the editor types no line break for it.
    EXPECT_EQ(Line(), "select customer");

    frame->SetText(u"select cu");
    frame->SetCaretPos(9, 1);
    Open();
    QTest::keyClick(Keys(), Qt::Key_Tab);
    EXPECT_EQ(Line().substr(0, 18), "select customer_id");
}

TEST_F(CompletionPopupTest, RowsShowCaptionNameDetailAndContext) {
    Open();
    popup->SetBounds(popup->Left(), popup->Top(), 300, 120);
    uitest::ProcessEvents();
    const QImage image = popup->Widget()->grab().toImage();
    if (const char* dir = std::getenv("EDITOR_TEST_PNG_DIR"))
        image.save(QString(dir) + "/completion_popup.png");
    const QImage tree = popup->Tree().Widget()->grab().toImage();
    // The focused first row is filled with the selection colour; the second is not.
    int selected = 0, detail = 0;
    for (int x = 0; x < tree.width(); ++x) {
        selected += Pixel(tree, x, 8) == 0xA56D53;
        for (int y = 16; y < 32; ++y)
            detail += Pixel(tree, x, y) == 0x804000;
    }
    EXPECT_GT(selected, tree.width() / 2);
    EXPECT_GT(detail, 5) << "the column's type is drawn in its colour";
}

// The widest candidate is read whole: the pop-up grows to it, within the screen.
TEST_F(CompletionPopupTest, ThePopupIsAsWideAsItsWidestCandidateWithinTheScreen) {
    Open();
    // "orders", at the end of the widest row, is not cut.
    EXPECT_GT(popup->Width(), TextWidthInFont("column W customer_id int(11) orders", popup->Tree().Font()));
    EXPECT_GE(popup->Width(), 268);
    popup->CloseUp();
    frame->SetCodeCompletion(popup, [](TCodeCompletionItems& items, bool&) {
        items.Clear();
        items.Add(ckColumn, "customer_with_a_rather_long_name", "varchar(255)", {},
                  "customer_orders_archive");
    });
    Open();
    const int needed =
        TextWidthInFont("column W customer_with_a_rather_long_name varchar(255) customer_orders_archive",
                        popup->Tree().Font());
    EXPECT_GT(popup->Width(), needed);
    const ui::TRect monitor = ui::Screen->MonitorFromPoint({popup->Left(), popup->Top()}).BoundsRect;
    EXPECT_LE(popup->Left() + popup->Width(), monitor.Right);
}

// The pop-up has a frame the user sizes it by; the size stays for the next pop-ups, also across a
// restart through the main window's stored placement.
TEST_F(CompletionPopupTest, TheFrameSizesThePopupAndTheSizeStays) {
    Open();
    const ui::TRect before = popup->BoundsRect();
    EXPECT_LT(popup->ClientWidth(), popup->Width()) << "the list lies inside a frame";
    EXPECT_EQ(popup->Perform(ui::WM_NCHITTEST, 0, ui::PointToLParam({before.Right - 1, before.Bottom - 1})),
              ui::HTBOTTOMRIGHT);
    // The user drags the bottom right corner 120 pixels right and 80 down.
    QWidget* window = popup->Widget();
    const QPoint corner(window->width() - 1, window->height() - 1);
    QTest::mousePress(window, Qt::LeftButton, {}, corner);
    QTest::mouseMove(window, corner + QPoint(120, 80));
    QTest::mouseRelease(window, Qt::LeftButton, {}, corner + QPoint(120, 80));
    uitest::ProcessEvents();
    EXPECT_EQ(popup->Width(), before.Width() + 120);
    EXPECT_EQ(popup->Height(), before.Height() + 80);
    if (const char* dir = std::getenv("EDITOR_TEST_PNG_DIR"))
        window->grab().toImage().save(QString(dir) + "/completion_popup_sized.png");
    popup->CloseUp();
    Open();
    EXPECT_EQ(popup->Width(), before.Width() + 120);
    EXPECT_EQ(popup->Height(), before.Height() + 80);

    // What the main window stored comes back in a pop-up of a new run.
    popup->CloseUp();
    const std::string placement = FormPlacementToString(popup);
    popup->SetName("fmClosedCodeCompletion");
    auto* restarted = new TfmCodeCompletion(&form);
    RestoreFormPlacement(restarted, placement);
    popup = restarted;
    frame->SetCodeCompletion(popup, [](TCodeCompletionItems& items, bool&) {
        items.Clear();
        items.Add(ckTable, "Customers");
    });
    Open();
    EXPECT_EQ(popup->Width(), before.Width() + 120);
    EXPECT_EQ(popup->Height(), before.Height() + 80);
}

// ---- the parameter-hint window

class CodeParametersTest : public EditorFrameTest {
protected:
    void SetUp() override {
        frame = new TfrmTextEditor(&form, TfrmTextEditor::hkSQL);
        ShowFrame(*frame);
        window = std::make_unique<TfmCodeParameters>(frame->Editor());
    }
    // `count` entries of `length` characters.
    static const rtl::TStringList& Entries(int count, int length) {
        static rtl::TStringList list;
        list.Clear();
        for (int k = 0; k < count; ++k)
            list.Add(std::string(length - 1, char('a' + k % 26)) + std::to_string(k % 10));
        return list;
    }

    TfrmTextEditor* frame = nullptr;
    std::unique_ptr<TfmCodeParameters> window;
};

TEST_F(CodeParametersTest, ShowsAboveThePointWithTheCurrentParameterInBold) {
    rtl::TStringList list;
    list.Add("str1");
    list.Add("str2");
    list.Add("...");
    window->ShowParameters({100, 200}, 1, list);
    uitest::ProcessEvents();
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Label().Caption(), "str1, <b>str2</b>, ...");
    EXPECT_EQ(window->Top() + window->Height(), 200);
    EXPECT_EQ(window->Left(), 100);
    const QImage image = window->Widget()->grab().toImage();
    if (const char* dir = std::getenv("EDITOR_TEST_PNG_DIR")) image.save(QString(dir) + "/parameters.png");
    EXPECT_EQ(Pixel(image, 1, 1), ui::ColorToRGB(ui::clInfoBk));

    // Shown, it stays unless the caret went far.
    window->ShowParameters({250, 200}, 2, list);
    EXPECT_EQ(window->Left(), 100);
    window->ShowParameters({301, 200}, 2, list);
    EXPECT_EQ(window->Left(), 301);
}

TEST_F(CodeParametersTest, TwentyParametersWrapIntoTwoLinesAndTheScreenBottomHoldsTheWindow) {
    window->ShowParameters({10, 300}, 0, Entries(1, 10));
    const int oneLine = window->Height();
    window->ShowParameters({10, 300}, 0, Entries(20, 10));
    EXPECT_THAT(window->Label().Caption(), testing::HasSubstr(",<br>"));
    EXPECT_GT(window->Height(), oneLine);
    EXPECT_LT(window->Height(), 2 * oneLine);

    window->Hide();
    const ui::TRect monitor = ui::Screen->MonitorFromPoint({10, 10}).BoundsRect;
    window->ShowParameters({10, monitor.Bottom + 500}, 0, Entries(3, 10));
    EXPECT_EQ(window->Top() + window->Height(), monitor.Bottom);
}

// Near the window's right edge the hint moves left to stay over the window; one wider than the window
// keeps its width and stays where the caret is.
TEST_F(CodeParametersTest, TheHintStaysAcrossItsEditorsWindow) {
    const ui::TPoint windowLeft = form.ClientToScreen({0, 0});
    const int windowRight = windowLeft.X + form.ClientWidth();
    for (const int caretX : {windowRight - 40, windowRight - 1, windowRight + 100}) {
        window->Hide();
        window->ShowParameters({caretX, 200}, 0, Entries(3, 10));
        EXPECT_EQ(window->Left() + window->Width(), windowRight) << caretX;
    }
    window->Hide();
    window->ShowParameters({windowLeft.X + 100, 200}, 0, Entries(3, 10));
    EXPECT_EQ(window->Left(), windowLeft.X + 100) << "where it fits, at the caret";

    window->Hide();
    window->ShowParameters({windowLeft.X + 10, 200}, 0, Entries(10, 10));
    ASSERT_GT(window->Width(), form.ClientWidth());
    EXPECT_EQ(window->Left(), windowLeft.X + 10);
}

// A hint never stays behind its editor: it goes with the editor's window, when the editor loses the
// focus, and one asked for by "(" does not come up once the user has left the editor.
TEST_F(CodeParametersTest, AHintGoesWithItsEditorsWindowAndFocus) {
    ui::TManualClockScope clock;
    InstallCodeParametersWindow();
    const rtl::ScopeExit uninstalled([] { SetCodeParametersWindowClass({}); });
    ui::TForm sqlWindow(nullptr);
    sqlWindow.SetBounds(40, 40, 400, 200);
    auto* typed = new TfrmTextEditor(&sqlWindow, TfrmTextEditor::hkSQL);
    typed->SetParent(&sqlWindow);
    typed->SetAlign(ui::alClient);
    typed->SetCodeParameters([](rtl::TStringList& list, int&) { list.Add("* No parameters expected *"); });
    auto* hint = dynamic_cast<TfmCodeParameters*>(typed->ParametersWindow());
    ASSERT_NE(hint, nullptr);
    const auto typeParenthesis = [&] {
        sqlWindow.Show();
        uitest::ProcessEvents();
        sqlWindow.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sqlWindow.Widget()));
        typed->FocusEditor();
        uitest::ProcessEvents();
        QTest::keyClicks(Widget(*typed), "select now(");
        EXPECT_TRUE(typed->EditorFocused());
    };
    const auto focusMainEditor = [&] {
        form.Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
        frame->FocusEditor();
        uitest::ProcessEvents();
    };

    typeParenthesis();
    clock->Advance(300);
    ASSERT_TRUE(hint->Visible());
    focusMainEditor();
    EXPECT_FALSE(hint->Visible()) << "another editor took the focus";

    typeParenthesis();
    focusMainEditor();
    clock->Advance(300);
    EXPECT_FALSE(hint->Visible()) << "asked for, but the editor was left before it came";

    typeParenthesis();
    sqlWindow.Close();
    uitest::ProcessEvents();
    clock->Advance(300);
    EXPECT_FALSE(hint->Visible()) << "asked for, but the window closed before it came";

    rtl::TStringList none;
    none.Add("* No parameters expected *");
    sqlWindow.Show();
    hint->ShowParameters({60, 60}, -1, none);
    ASSERT_TRUE(hint->Visible());
    sqlWindow.Close();
    uitest::ProcessEvents();
    EXPECT_FALSE(hint->Visible()) << "closing the window takes the hint along";

    sqlWindow.Show();
    hint->ShowParameters({60, 60}, -1, none);
    ASSERT_TRUE(hint->Visible());
    const QPointer<QWidget> hintWidget = hint->Widget();
    delete typed;
    EXPECT_TRUE(hintWidget.isNull()) << "the hint goes with its editor";
}

TEST_F(CodeParametersTest, TheInstalledWindowFollowsTypedParenthesesAndEscapeHidesIt) {
    ui::TManualClockScope clock;
    InstallCodeParametersWindow();
    auto* typed = new TfrmTextEditor(&form, TfrmTextEditor::hkSQL);
    SetCodeParametersWindowClass({});
    typed->SetParent(&form);
    typed->SetAlign(ui::alClient);
    typed->SetCodeParameters([](rtl::TStringList& list, int& index) {
        list.Add("a: INT");
        list.Add("b: INT");
        index = 1;
    });
    typed->FocusEditor();
    uitest::ProcessEvents();
    QTest::keyClick(Widget(*typed), '(');
    clock->Advance(300);
    auto* hint = dynamic_cast<TfmCodeParameters*>(typed->ParametersWindow());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->Visible());
    EXPECT_EQ(hint->Label().Caption(), "a: INT, <b>b: INT</b>");
    // The hint leaves the keyboard with the editor: taking it, it would hide itself at once.
    uitest::ProcessEvents();
    EXPECT_TRUE(hint->Visible());
    EXPECT_FALSE(hint->Active());
    // On the editor's first line there is no room above: the hint goes just below the caret line.
    const ui::TPoint editorTop = typed->Editor().ClientToScreen({0, 0});
    const int lineHeight = typed->Editor().Model().LineHeight();
    EXPECT_EQ(hint->Top(), editorTop.Y + lineHeight);
    QTest::keyClick(Widget(*typed), Qt::Key_Escape);
    EXPECT_FALSE(hint->Visible());

    // Further down, it sits just above the caret line, covering neither it nor the lines above more
    // than its own height.
    for (int k = 0; k < 5; ++k)
        QTest::keyClick(Widget(*typed), Qt::Key_Return);
    QTest::keyClicks(Widget(*typed), "x(");
    clock->Advance(300);
    ASSERT_TRUE(hint->Visible());
    const int caretTop = typed->Editor().ClientToScreen({0, typed->Editor().Model().CaretYPix()}).Y;
    EXPECT_EQ(hint->Top() + hint->Height(), caretTop);
}

} // namespace
} // namespace app
