/*
 * Drives a real text editor frame with synthetic key, mouse and window events and checks what it
 * shows and reports. The first fixture replaces the completion popup and the parameter window with
 * fakes that count their showings, and a manual clock decides when delays run out, so a test sends
 * input, advances the clock and then looks at the counters. The second fixture installs the
 * debugger plug-in with a callback that reads line flags from an array; its tests grab the painted
 * frame and compare pixels, or click in the gutter.
 */
#include "app/editors/fruTextEditor.h"

#include "app/EditorFrameTesting.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/widgets/Buttons.h"

#include <QCursor>
#include <QEnterEvent>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

using testing::HasSubstr;
using ui::TColor;

// The tests share a focused editor holding one line of SQL, with completion and parameter
// callbacks that always have something to offer. Tests that need other text or another callback
// replace them after SetUp.
class TextEditorTest : public EditorFrameTest {
protected:
    void SetUp() override {
        // The factory has to be in place before the frame is constructed and is taken away right
        // after, so the fake can only be made inside the constructor. The unique_ptr hands the
        // fake over to the caller; `parameters` keeps a plain pointer to look at it and stays null
        // if the factory was not called.
        SetCodeParametersWindowClass([this](editor::TCustomWideCodeEdit&) {
            auto window = std::make_unique<FakeParametersWindow>();
            parameters = window.get();
            return window;
        });
        frame = new TfrmTextEditor(&form, TfrmTextEditor::hkSQL);
        SetCodeParametersWindowClass(nullptr);
        ShowFrame(*frame);
        // Leaves the item list untouched: whether there is anything to show is up to the fake
        // popup's own count, and this callback only records that it was asked.
        frame->SetCodeCompletion(&completion, [this](TCodeCompletionItems&, bool& allow) {
            ++completionFills;
            allow = true;
        });
        frame->SetCodeParameters([](rtl::TStringList& list, int& index) {
            list.Add("a INT");
            index = 0;
        });
        frame->SetText(u"select\r\n");
        frame->FocusEditor();
        uitest::ProcessEvents();
    }
    void TearDown() override {
        // Both switches outlive the fixture and some tests turn them off, so they are put back
        // here even when a test ended early at a failed ASSERT.
        AutoCodeCompletion = true;
        AutoCodeParameters = true;
    }
    // Shows `text` with hover tooltips on: each word's tooltip reads "<word> = <value>", and
    // tooltipsAsked counts the requests.
    void HoverTooltipsOver(const std::u16string& text, const std::u16string& value) {
        frame->SetText(text);
        // `value` is captured by copy because the callback runs on a later hover, after this
        // function has returned and its reference parameter may be gone.
        frame->OnGetTooltip = [this, value](const std::u16string& word, std::u16string& tooltip) {
            ++tooltipsAsked;
            tooltip = word + u" = " + value;
        };
        frame->SetHoverTooltips(true);
    }

    // Delays run only when a test calls Advance, so 299 ms and 300 ms can be told apart exactly
    // and without waiting.
    ui::TManualClockScope clock;
    TfrmTextEditor* frame = nullptr;
    FakeCompletionPopup completion;
    // Not owned; valid only as long as the owner of the window keeps it.
    FakeParametersWindow* parameters = nullptr;
    int completionFills = 0;
    int tooltipsAsked = 0;
};

TEST_F(TextEditorTest, DotStartsCompletionAfter300MsAndAnotherKeyCancelsIt) {
    QTest::keyClick(Widget(*frame), '.');
    // One millisecond short of the delay nothing may show; the single step after it reaches 300
    // and must be enough.
    clock->Advance(299);
    EXPECT_EQ(completion.shown, 0);
    clock->Advance(1);
    EXPECT_EQ(completion.shown, 1);
    EXPECT_EQ(completionFills, 1);

    // The second dot's delay is cut off at 200 ms. The 500 ms that follow would have been ample
    // for it, so a count still at 1, from the first dot, proves the cancelling.
    QTest::keyClick(Widget(*frame), '.');
    clock->Advance(200);
    QTest::keyClick(Widget(*frame), 'x');
    clock->Advance(500);
    EXPECT_EQ(completion.shown, 1) << "typing on cancels the pending completion";

    QTest::keyClick(Widget(*frame), '.');
    // An arrow key types no text, so this covers cancelling by the key press itself and not by a
    // change of the text.
    QTest::keyClick(Widget(*frame), Qt::Key_Left);
    clock->Advance(500);
    EXPECT_EQ(completion.shown, 1) << "any key press cancels it";
}

TEST_F(TextEditorTest, CompletionThatFindsNothingShowsNothing) {
    // With nothing in the popup the fill callback still runs once; only the showing is left out,
    // and the focus stays in the editor.
    completion.count = 0;
    QTest::keyClick(Widget(*frame), ' ', Qt::ControlModifier);
    EXPECT_EQ(completionFills, 1);
    EXPECT_EQ(completion.shown, 0);
    EXPECT_TRUE(frame->EditorFocused());
}

TEST_F(TextEditorTest, CtrlSpaceCompletesEvenWithAutomaticCompletionOffAndTypesNoBlank) {
    AutoCodeCompletion = false;
    QTest::keyClick(Widget(*frame), '.');
    clock->Advance(1000);
    EXPECT_EQ(completion.shown, 0);
    // Taken after the dot was typed, so the comparison covers Ctrl+Space alone.
    const std::u16string before = frame->GetText();
    QTest::keyClick(Widget(*frame), ' ', Qt::ControlModifier);
    EXPECT_EQ(completion.shown, 1);
    EXPECT_EQ(frame->GetText(), before);
}

TEST_F(TextEditorTest, ParenthesisShowsParametersAfter300MsCaretMovesRefreshThemAndEscHidesThem) {
    ASSERT_NE(parameters, nullptr);
    QTest::keyClick(Widget(*frame), '(');
    clock->Advance(299);
    EXPECT_FALSE(parameters->Visible());
    clock->Advance(1);
    ASSERT_TRUE(parameters->Visible());
    EXPECT_EQ(parameters->list, std::vector<std::string>{"a INT"});

    // Later checks are relative to this count, so they don't depend on how often the hint was
    // shown while it first came up.
    const int shown = parameters->shown;
    QTest::keyClick(Widget(*frame), Qt::Key_Left);
    clock->Advance(299);
    EXPECT_EQ(parameters->shown, shown);
    clock->Advance(1);
    EXPECT_EQ(parameters->shown, shown + 1) << "the hint follows the caret";

    QTest::keyClick(Widget(*frame), Qt::Key_Escape);
    EXPECT_FALSE(parameters->Visible());
    // Switches off only the automatic hint: the parenthesis now brings nothing even after a
    // second, while Ctrl+Shift+Space below shows the window at once, with no clock advance.
    AutoCodeParameters = false;
    QTest::keyClick(Widget(*frame), '(');
    clock->Advance(1000);
    EXPECT_FALSE(parameters->Visible());
    QTest::keyClick(Widget(*frame), ' ', Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(parameters->Visible());
}

// In a dialog the Escape that hides the hint does only that; the next one is the dialog's.
TEST_F(TextEditorTest, TheEscapeThatHidesTheHintLeavesTheCancelButtonAlone) {
    ui::TButton cancel(&form);
    cancel.SetParent(&form);
    // Makes this the button that Escape presses, so `cancelled` tells whether the key got past the
    // editor to the form.
    cancel.SetCancel(true);
    int cancelled = 0;
    cancel.OnClick = [&](ui::TObject*) { ++cancelled; };
    QTest::keyClick(Widget(*frame), '(');
    clock->Advance(300);
    ASSERT_TRUE(parameters->Visible());
    QTest::keyClick(Widget(*frame), Qt::Key_Escape);
    EXPECT_FALSE(parameters->Visible());
    EXPECT_EQ(cancelled, 0);
    QTest::keyClick(Widget(*frame), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

// "CALL p(1," typed at speed still brings the hint: the keys after "(" do not cancel it.
TEST_F(TextEditorTest, ArgumentsTypedAfterTheParenthesisKeepTheHintComing) {
    // The manual clock stands still between these four keys, so "1" and "," arrive while the delay
    // begun by "(" is still pending.
    QTest::keyClicks(Widget(*frame), "p(1,");
    clock->Advance(300);
    EXPECT_TRUE(parameters->Visible());
    // Hides the first hint; otherwise the last check could not tell it from one brought by the
    // second parenthesis.
    QTest::keyClick(Widget(*frame), Qt::Key_Escape);
    QTest::keyClick(Widget(*frame), '(');
    QTest::keyClick(Widget(*frame), Qt::Key_Left);
    clock->Advance(1000);
    EXPECT_FALSE(parameters->Visible()) << "a caret move cancels it";
}

TEST_F(TextEditorTest, RefusesAnUnknownHighlighterAndASecondDebuggerPlugin) {
    EXPECT_THAT(ErrorOf([&] { TfrmTextEditor(&form, 2); }), "Unknown highlighter.");
    const auto flags = [](int, int&) {};
    // The first installation must succeed, even with three null arguments; only the second one on
    // the same frame is refused.
    frame->InstallDebuggerPlugin(nullptr, nullptr, nullptr, flags);
    EXPECT_THAT(ErrorOf([&] { frame->InstallDebuggerPlugin(nullptr, nullptr, nullptr, flags); }),
                "Debugger plugin already installed.");
}

TEST_F(TextEditorTest, WrappersCountLinesFromOneAndLineBreaksAsTwoCharacters) {
    frame->SetText(u"ab\r\ncd\r\n  \r\n");
    frame->SetCaretPos(1, 2);
    EXPECT_EQ(frame->GetCaretLine(), 2);
    EXPECT_EQ(frame->GetCaretOffset(), 5);
    EXPECT_EQ(frame->GetTextBeforeOffset(5), u"ab\r\nc");
    EXPECT_EQ(frame->GetCaretLineText(), u"cd");
    EXPECT_TRUE(frame->IsLineEmpty(3));
    EXPECT_FALSE(frame->IsLineEmpty(1));
    // The second argument is an end offset, not a length: 1 to 5 gives the four characters "b",
    // CR, LF, "c", while a length of 5 would also take in the "d".
    frame->SelectRange(1, 5);
    EXPECT_EQ(frame->GetSelectedText(), u"b\r\nc");
    // Puts both arguments into the answer, so "ab@1" shows that the callback got the caret's whole
    // line and its zero-based column. Adding to u'0' works for columns 0 to 9 only.
    frame->OnGetWord = [](const std::u16string& line, int column, std::u16string& word) {
        word = line + u"@" + char16_t(u'0' + column);
    };
    frame->SetCaretPos(1, 1);
    EXPECT_EQ(frame->GetWordAtCaret(), u"ab@1");
}

TEST_F(TextEditorTest, HoverShowsTheCallbacksTooltipOnceForAWord) {
    HoverTooltipsOver(u"select abc from t", u"1");
    // Counting from zero, "abc" takes columns 7 to 9, so column 8 is its middle letter and the
    // one-pixel move further down stays on the word.
    const QPoint onWord = CellCentre(*frame, 8, 0);
    MouseMove(*frame, onWord, Qt::RightButton);
    clock->Advance(50);
    EXPECT_EQ(tooltipsAsked, 0) << "not while a button is held";
    MouseMove(*frame, onWord);
    clock->Advance(49);
    EXPECT_EQ(tooltipsAsked, 0);
    clock->Advance(1);
    EXPECT_EQ(tooltipsAsked, 1);
    EXPECT_EQ(frame->Editor().Hint(), "abc = 1");
    ASSERT_NE(application.HintWindow(), nullptr) << "the hint shows where the mouse rests";
    EXPECT_EQ(application.HintWindow()->Text(), "abc = 1");
    MouseMove(*frame, onWord + QPoint(1, 0));
    clock->Advance(50);
    EXPECT_EQ(tooltipsAsked, 1) << "the same word is not asked for again";
}

// Leaving the editor ends the rule of the word hovered last: back on the same word, the tooltip is
// asked for and shows again; a rest cut short by the leave shows nothing.
TEST_F(TextEditorTest, BackOnTheWordHoveredLastItsTooltipComesAgain) {
    HoverTooltipsOver(u"select total from t", u"42");
    const QPoint onWord = CellCentre(*frame, 9, 0);
    // Sends the leave event itself, without moving the real cursor, then lets queued events run so
    // the hint can go before the caller looks.
    const auto leave = [this] {
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(Widget(*frame), &left);
        uitest::ProcessEvents();
    };
    MouseMove(*frame, onWord);
    clock->Advance(50);
    ASSERT_EQ(tooltipsAsked, 1);
    leave();
    EXPECT_EQ(application.HintWindow(), nullptr) << "the hint goes with the mouse";
    MouseMove(*frame, onWord);
    clock->Advance(50);
    EXPECT_EQ(tooltipsAsked, 2);
    ASSERT_NE(application.HintWindow(), nullptr);
    EXPECT_EQ(application.HintWindow()->Text(), "total = 42");

    leave();
    // No time passes between this move and the leave, so the rest never completes; the clock then
    // runs for the whole hint pause to show that nothing was left pending.
    MouseMove(*frame, onWord + QPoint(1, 0));
    leave();
    clock->Advance(application.HintPause());
    EXPECT_EQ(tooltipsAsked, 2) << "the mouse left before it rested";
    EXPECT_EQ(application.HintWindow(), nullptr);

    // Back from the desktop at the very place it left, the window system tells of the entry alone.
    const QPoint global = Widget(*frame)->mapToGlobal(onWord);
    QCursor::setPos(global); // the platform's own entries come at the same place
    uitest::ProcessEvents();
    MouseMove(*frame, onWord);
    clock->Advance(50);
    ASSERT_NE(application.HintWindow(), nullptr);
    // Events from the platform may have added requests of their own by now, so the count is taken
    // afresh instead of assuming a fixed number.
    const int asked = tooltipsAsked;
    // Sent directly and not through leave(), which would process queued events: nothing else may
    // come between this leave and the entry below.
    QEvent left(QEvent::Leave);
    QApplication::sendEvent(Widget(*frame), &left);
    ASSERT_EQ(application.HintWindow(), nullptr);
    // Carries the old position and no move follows, so the entry alone has to start the wait for
    // the tooltip.
    QEnterEvent entered(onWord, onWord, global);
    QApplication::sendEvent(Widget(*frame), &entered);
    clock->Advance(application.HintPause());
    EXPECT_EQ(tooltipsAsked, asked + 1) << "no tooltip after an entry without a move";
    ASSERT_NE(application.HintWindow(), nullptr);
    EXPECT_EQ(application.HintWindow()->Text(), "total = 42");
}

// A rest on blank space, then on the word hovered before: the value comes each time, whether its hint
// was still up, went by its own timer or went with a key.
TEST_F(TextEditorTest, EachRestOnTheWordAfterBlankSpaceShowsItsValue) {
    HoverTooltipsOver(u"select total from t;\r\n", u"42");
    // Replaces the callback from HoverTooltipsOver, which answers for whatever word it is given;
    // this one has a value for "total" only and an empty tooltip for the rest.
    frame->OnGetTooltip = [this](const std::u16string& word, std::u16string& tooltip) {
        ++tooltipsAsked;
        tooltip = word == u"total" ? u"total = 42" : u"";
    };
    const QPoint onWord = CellCentre(*frame, 9, 0);
    // The first line is 20 characters long and the text has two lines, so column 40 and row 6 both
    // lie clear of it; x = 3 falls in the gutter.
    const struct {
        const char* name;
        QPoint at;
    } blanks[] = {{"right of the line", CellCentre(*frame, 40, 0)},
                  {"below the text", CellCentre(*frame, 9, 6)},
                  {"the gutter", QPoint(3, onWord.y())}};
    // An empty function means the hint is left alone, so the next move to blank space happens
    // while it is still up.
    const struct {
        const char* name;
        std::function<void()> after;
    } ends[] = {{"the hint still up", nullptr},
                {"the hint gone by its timer", [this] { clock->Advance(application.HintHidePause() + 500); }},
                {"the hint gone with a key", [this] { QTest::keyClick(Widget(*frame), Qt::Key_Shift); }}};
    // Three endings, three blank places and three rounds give 27 rests on the word; the repeated
    // rounds catch state carried over from the rest before.
    for (const auto& end : ends)
        for (const auto& blank : blanks)
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE(testing::Message() << end.name << ", " << blank.name << ", round " << round);
                MouseMove(*frame, blank.at);
                clock->Advance(application.HintPause());
                EXPECT_EQ(application.HintWindow(), nullptr) << "no value over blank space";
                // Read after the rest on blank space, so only the request caused by the word
                // itself is counted.
                const int asked = tooltipsAsked;
                MouseMove(*frame, onWord);
                clock->Advance(50);
                EXPECT_EQ(tooltipsAsked, asked + 1);
                ASSERT_NE(application.HintWindow(), nullptr);
                EXPECT_EQ(application.HintWindow()->Text(), "total = 42");
                if (!end.after) continue;
                end.after();
                EXPECT_EQ(application.HintWindow(), nullptr);
            }
}

TEST_F(TextEditorTest, CaretNotifierTellsOfCaretMovesInAnyFrame) {
    struct Listener {
        std::vector<void*> senders;
        void Handle(const std::shared_ptr<core::IEvent>& event) { senders.push_back(event->GetSender()); }
    } listener;
    // The handler is bound to the address of a local object, so it has to be removed before
    // `listener` goes out of scope.
    const auto handler = core::TEventHandler::Of<&Listener::Handle>(&listener);
    AddCaretNotifier(handler);
    frame->SetCaretPos(2, 1);
    RemoveCaretNotifier(handler);
    // This move comes after the removal and must not be recorded, which is why exactly one sender
    // is expected.
    frame->SetCaretPos(3, 1);
    EXPECT_THAT(listener.senders, testing::ElementsAre(frame));
    EXPECT_EQ(ActiveTextEditor(), frame);
}

// ---- the debugger plug-in

class DebugSupportPluginTest : public EditorFrameTest {
protected:
    void SetUp() override {
        frame = new TfrmTextEditor(&form, TfrmTextEditor::hkSQL);
        ShowFrame(*frame);
        frame->SetGutterExtraWidth(32);
        frame->SetText(u"l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\n");
        // The callback reads `flags` through `this` whenever the plug-in asks, so a test can fill
        // the array after SetUp, as long as it does so before grabbing the image.
        frame->InstallDebuggerPlugin(nullptr, nullptr, nullptr,
                                     [this](int line, int& f) { f = flags[std::size_t(line)]; });
    }

    // The glyph cell of a 1-based line.
    QImage GlyphCell(const QImage& image, int line) {
        const int h = frame->Model().LineHeight();
        const int x = TDebugSupportPlugin::GlyphLeft(0);
        const int y = (line - 1) * h + (h - TDebugSupportPlugin::kGlyphSize) / 2;
        return image.copy(x, y, TDebugSupportPlugin::kGlyphSize, TDebugSupportPlugin::kGlyphSize);
    }
    TColor TextBackground(const QImage& image, int line) {
        // Samples a single pixel just under the line's top edge, which has to show background and
        // not part of a letter; the short test lines help with that.
        return Pixel(image, frame->Model().GutterWidth() + 40, (line - 1) * frame->Model().LineHeight() + 1);
    }

    TfrmTextEditor* frame = nullptr;
    // Indexed by the one-based line. Entry 0 is unused, and entries 1 to 8 cover the seven lines
    // of text and the empty one after the last line break.
    std::array<int, 9> flags{};
};

TEST_F(DebugSupportPluginTest, OneGlyphAndOneLineColourByPriority) {
    flags = {0,
             dlfCurrentLine,
             dlfCurrentLine | dlfBreakpoint,
             dlfBreakpoint,
             dlfDisabledBreakpoint,
             dlfBreakpoint | dlfDisabledBreakpoint,
             dlfExecutableLine,
             0};
    const QImage image = Grab(*frame, "plugin");
    const QImage none = GlyphCell(image, 7);
    for (int line = 1; line <= 6; ++line)
        EXPECT_NE(GlyphCell(image, line), none) << "line " << line << " has a glyph";
    EXPECT_EQ(GlyphCell(image, 2), GlyphCell(image, 1)) << "the current line's glyph hides the breakpoint";
    EXPECT_NE(GlyphCell(image, 1), GlyphCell(image, 3));
    EXPECT_EQ(GlyphCell(image, 5), GlyphCell(image, 4)) << "disabled wins over enabled";
    EXPECT_NE(GlyphCell(image, 3), GlyphCell(image, 4));
    EXPECT_NE(GlyphCell(image, 6), GlyphCell(image, 3));

    EXPECT_EQ(TextBackground(image, 1), TDebugSupportPlugin::kCurrentLineColor);
    EXPECT_EQ(TextBackground(image, 2), TDebugSupportPlugin::kCurrentLineColor);
    EXPECT_EQ(TextBackground(image, 3), TDebugSupportPlugin::kBreakpointColor);
    EXPECT_EQ(TextBackground(image, 4), TDebugSupportPlugin::kDisabledBreakpointColor);
    EXPECT_EQ(TextBackground(image, 5), TDebugSupportPlugin::kBreakpointColor);
    EXPECT_EQ(TextBackground(image, 6), ui::clWhite) << "an executable line keeps the editor's colours";
}

TEST_F(DebugSupportPluginTest, GutterClickGivesTheOneBasedLine) {
    std::vector<int> clicked;
    frame->SetOnGutterClick([&](int line) { clicked.push_back(line); });
    const int h = frame->Model().LineHeight();
    // Two full lines plus half a line down is the middle of the third row, so the handler must
    // report 3 and not the zero-based 2.
    QTest::mouseClick(Widget(*frame), Qt::LeftButton, {}, WindowPoint(*frame, {5, 2 * h + h / 2}));
    EXPECT_THAT(clicked, testing::ElementsAre(3));
}

} // namespace
} // namespace app
