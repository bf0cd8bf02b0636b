/*
 * Drives the routine editor through real key presses, mouse clicks and direct calls, and checks
 * the result in three places: the editor's text and pixels, the debugger's breakpoint list, and
 * the routine text the server holds. The fixture connects the debugger to a test server, opens one
 * editor at a time in frame, and answers message boxes from a field the test sets beforehand. A
 * second, raw session creates routines and reads them back without going through the editor. A
 * test first opens a routine, then edits, compiles, stores, refreshes or closes it. The derived
 * fixture adds completion and parameter hints, with a clock that the test moves by hand.
 */
#include "app/editors/fruCodeEditor.h"

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/completion/fuCodeCompletion.h"
#include "app/completion/fuCodeParameters.h"
#include "app/EditorFrameTesting.h"
#include "app/editors/fuCodeGenerator.h"
#include "editor/WCEEditorKeyCommands.h"
#include "editor/WideCodeEditModel.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/DebugThreadTestSupport.h"
#include "imaging/uLinkLabel.h"
#include "lazytree/trees/LazyStringTree.h"
#include "parser/uParser.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Clock.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/TestServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

using engine::TRoutine;
using testing::ElementsAre;
using testing::HasSubstr;

// Twelve lines: a block whose statements stand on lines 2 to 11.
constexpr char16_t kMainText[] = u"BEGIN\r\n"
                                 u"  SET @a = 1;\r\n  SET @a = 2;\r\n  SET @a = 3;\r\n  SET @a = 4;\r\n"
                                 u"  SET @a = 5;\r\n  SET @a = 6;\r\n  SET @a = 7;\r\n  SET @a = 8;\r\n"
                                 u"  SET @a = 9;\r\n  SET @a = 10;\r\nEND";

// A routine editor over the test server's database, with the program's own connection.
class CodeEditorTest : public EditorFrameTest {
protected:
    // The raw session and the debugger's connection use the same server and database, so a routine
    // made through one can be read through the other. The dialog handler reads answer at the
    // moment a question comes, so a test can change its reply between two calls. It also records
    // each text in asked and keeps the last request whole, for checks of its type and buttons.
    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        session = std::make_unique<testsupport::RawSession>(settings, settings.database);
        connection = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                         int(settings.port));
        connection->Connect();
        const auto none = [](engine::TVeltrane&) {};
        debugger = std::make_unique<engine::TVeltrane>(
            connection, none, none, none, [tick = engine::TimeLimitedTick()](engine::TVeltrane&) { tick(); },
            none);
        answers = std::make_unique<ui::TDialogAnswers>([this](const ui::TMessageRequest& request) {
            asked.push_back(request.text);
            lastRequest = request;
            return answer;
        });
    }
    // GoogleTest calls this even when SetUp ended early, so debugger may still be null here. A run
    // is stopped first, then the editor goes while the debugger whose pointer it was given still
    // exists: the fixture's members are destroyed only after TearDown.
    void TearDown() override {
        if (debugger && debugger->IsRunning()) debugger->Stop(true);
        delete frame;
        frame = nullptr;
    }

    // Overwrites frame without deleting the editor it held, so a test that opens a second one
    // deletes the first beforehand. The events are processed after the focus request so that the
    // editor is shown and focused before a test sends keys.
    TfrmCodeEditor& Open(TRoutine& routine, bool isNew = false) {
        frame = new TfrmCodeEditor(&form, debugger.get(), &routine, 0, isNew, nullptr);
        ShowFrame(*frame);
        frame->FocusEditor();
        uitest::ProcessEvents();
        return *frame;
    }
    // The text is set on the routine before the editor is built, so the editor starts with it as
    // its unedited text. The default is the twelve-line block above, in which the statement on
    // line n sets @a to n - 1.
    TfrmCodeEditor& OpenMain(std::u16string_view text = kMainText) {
        TRoutine& main = debugger->MainRoutine();
        main.SetText(text);
        return Open(main);
    }
    // The debugger's program and its breakpoints know routines by this quoted, database-qualified
    // name, while the raw session uses the bare name and relies on its current database.
    std::string Qualified(const std::string& name) const {
        return "`" + settings.database + "`.`" + name + "`";
    }
    // A procedure created on the server and opened as the program opens it.
    TfrmCodeEditor& OpenProcedure(const std::string& name, const std::string& body) {
        session->Execute("DROP PROCEDURE IF EXISTS " + name);
        session->Execute("CREATE PROCEDURE " + name + "()\n" + body);
        TRoutine* routine = debugger->Program().GetRoutine(Qualified(name), settings.database, false, 1);
        EXPECT_NE(routine, nullptr);
        return Open(*routine);
    }
    // SHOW CREATE PROCEDURE returns the name, the sql_mode and then the CREATE text, hence column
    // 2. No row or a NULL text gives an empty string, which makes a HasSubstr check on it fail
    // with a readable message.
    std::string ServerText(const std::string& name) {
        const auto rows = session->Query("SHOW CREATE PROCEDURE " + name);
        return rows.empty() || !rows[0][2] ? std::string() : *rows[0][2];
    }

    // Takes in the breakpoints of every routine the debugger knows, not just those of the open
    // one. The lines are sorted because ElementsAre compares in order and the list need not be
    // kept by line.
    std::vector<int> Breakpoints() const {
        std::vector<int> lines;
        for (int k = 0; k < debugger->BreakPoints().Count(); ++k)
            lines.push_back(debugger->BreakPoints().Items(k).Line());
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Needs an open editor. It toggles, so naming a line that already has a breakpoint would take
    // that breakpoint away.
    void AddBreakpoints(std::initializer_list<int> lines) {
        for (int line : lines)
            frame->ToggleBreakpoint(line);
    }
    QWidget* EditorWidget() const { return frame->TextEditor().Editor().Widget(); }
    ui::TColor LineBackground(int line) {
        const QImage image =
            Grab(frame->TextEditor(), testing::UnitTest::GetInstance()->current_test_info()->name());
        const auto& m = frame->TextEditor().Model();
        return Pixel(image, m.GutterWidth() + 120, (line - m.TopLine()) * m.LineHeight() + 1);
    }

    testsupport::ServerSettings settings;
    std::unique_ptr<testsupport::RawSession> session;
    // Declared before the debugger that uses it: members are destroyed in reverse order, so the
    // debugger goes first.
    std::shared_ptr<core::IDBAConnection> connection;
    std::unique_ptr<engine::TVeltrane> debugger;
    std::unique_ptr<ui::TDialogAnswers> answers;
    std::vector<std::string> asked;
    ui::TMessageRequest lastRequest;
    // The default is No, so a store question that a test did not expect leaves the server's
    // routine as it was.
    ui::TModalResult answer = ui::mrNo;
    TfrmCodeEditor* frame = nullptr;
};

// ---- breakpoints and executable lines that follow edits

TEST_F(CodeEditorTest, EnterAtTheStartOfALineTakesItsBreakpointDownAndAtTheEndLeavesIt) {
    OpenMain();
    AddBreakpoints({10});
    frame->TextEditor().SetCaretPos(0, 10);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    EXPECT_THAT(Breakpoints(), ElementsAre(11));

    frame->TextEditor().SetCaretPos(int(frame->TextEditor().Model().Content().GetLine(10)->Length()), 11);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    EXPECT_THAT(Breakpoints(), ElementsAre(11));
}

TEST_F(CodeEditorTest, DeletingAcrossLinesDropsTheMarksInsideAndMovesTheOnesBelow) {
    OpenMain();
    // Compiling fills the set of executable lines; the checks after the deletion need it to have
    // marks that can move.
    frame->Compile();
    ASSERT_TRUE(frame->ExecutableLines().Contains(8));
    AddBreakpoints({5, 6, 8});
    TfrmTextEditor& text = frame->TextEditor();
    // From the end of line 4 to the end of line 6.
    text.SetCaretPos(int(text.Model().Content().GetLine(3)->Length()), 4);
    text.Model().SetBlockBegin(text.GetCaretXY());
    text.Model().SetBlockEnd({int(text.Model().Content().GetLine(5)->Length()), 5});
    QTest::keyClick(EditorWidget(), Qt::Key_Delete);
    EXPECT_THAT(Breakpoints(), ElementsAre(4, 6));
    EXPECT_TRUE(frame->ExecutableLines().Contains(6)) << "line 8 moved up by two";
    EXPECT_FALSE(frame->ExecutableLines().Contains(11));
}

TEST_F(CodeEditorTest, BreakpointsOfOtherRoutinesStayWhereTheyAre) {
    OpenMain();
    debugger->BreakPoints().Add(Qualified("other"), 1, 8);
    frame->TextEditor().SetCaretPos(0, 2);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    EXPECT_THAT(Breakpoints(), ElementsAre(8));
}

// Edits thrown away, by closing without storing or by Refresh, take back the moves they made: a
// breakpoint goes back to its statement, one set on a line they added goes. Storing keeps the moves.
TEST_F(CodeEditorTest, ThrowingEditsAwayPutsTheirBreakpointsBack) {
    const auto edit = [&](const std::string& name) {
        debugger->BreakPoints().Clear();
        delete frame;
        OpenProcedure(name, "BEGIN\n  SELECT 1;\n  SELECT 2;\n  SELECT 3;\nEND");
        AddBreakpoints({4});
        frame->TextEditor().SetCaretPos(0, 3);
        QTest::keyClick(EditorWidget(), Qt::Key_Return);
        QTest::keyClick(EditorWidget(), Qt::Key_Return);
        AddBreakpoints({3});
        ASSERT_THAT(Breakpoints(), ElementsAre(3, 6));
    };
    answer = ui::mrNo;
    edit("ed_bp_close");
    EXPECT_TRUE(frame->CanClose());
    EXPECT_THAT(Breakpoints(), ElementsAre(3, 6)) << "another tab may still cancel the close";
    frame->CloseConfirmed();
    EXPECT_THAT(Breakpoints(), ElementsAre(4)) << "closed without storing";

    // Yes now answers the refresh question, which asks whether the changes may be lost.
    answer = ui::mrYes;
    edit("ed_bp_refresh");
    frame->RefreshFromServer();
    EXPECT_THAT(Breakpoints(), ElementsAre(4)) << "refreshed";

    // One whose line the edits deleted comes back with its condition and state.
    edit("ed_bp_deleted");
    debugger->BreakPoints().Find(Qualified("ed_bp_deleted"), 1, 6)->SetCondition(u"@a = 1");
    debugger->BreakPoints().Find(Qualified("ed_bp_deleted"), 1, 6)->SetEnabled(false);
    TfrmTextEditor& text = frame->TextEditor();
    text.SetCaretPos(int(text.Model().Content().GetLine(4)->Length()), 5);
    text.Model().SetBlockBegin(text.GetCaretXY());
    text.Model().SetBlockEnd({int(text.Model().Content().GetLine(5)->Length()), 6});
    QTest::keyClick(EditorWidget(), Qt::Key_Delete);
    ASSERT_THAT(Breakpoints(), ElementsAre(3)) << "the line of the breakpoint at 6 went";
    frame->RefreshFromServer();
    EXPECT_THAT(Breakpoints(), ElementsAre(4));
    // The breakpoint is found again at its line in the stored text, 4, and not at 6, where its
    // condition and state were set. Comparing both shows that more than the line number was kept.
    const engine::TBreakPoint* back = debugger->BreakPoints().Find(Qualified("ed_bp_deleted"), 1, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Condition(), u"@a = 1");
    EXPECT_FALSE(back->Enabled());

    edit("ed_bp_store");
    ASSERT_TRUE(frame->StoreToServer());
    EXPECT_THAT(Breakpoints(), ElementsAre(3, 6)) << "stored";
    // The stored text is now the one with the two added lines, so a refresh has no moves to take
    // back and 3 and 6 stay.
    frame->RefreshFromServer();
    EXPECT_THAT(Breakpoints(), ElementsAre(3, 6)) << "refreshed after storing";
}

// Storing and refreshing are no undo steps: undoing after them takes back the user's own edits, and the
// breakpoints stay.
TEST_F(CodeEditorTest, UndoAfterStoreOrRefreshKeepsTheBreakpoints) {
    OpenProcedure("ed_bp_undo", "BEGIN\n  SELECT 1;\n  SELECT 2;\nEND");
    AddBreakpoints({2, 4});
    TfrmTextEditor& text = frame->TextEditor();
    text.SetCaretPos(int(text.Model().Content().GetLine(2)->Length()), 3);
    text.SetSelectedText(u" -- d");
    ASSERT_TRUE(frame->StoreToServer());
    frame->TextEditor().Model().Undo();
    EXPECT_THAT(Breakpoints(), ElementsAre(2, 4)) << "after storing";
    EXPECT_THAT(rtl::Utf16ToUtf8(frame->GetText()), testing::Not(HasSubstr("-- d"))) << "the typing undone";

    // The undo has left the text different from what was stored. Without clearing the flag the
    // refresh would ask, and the default answer, No, would keep the old text.
    frame->SetModified(false);
    session->Execute("DROP PROCEDURE ed_bp_undo");
    // The routine is changed behind the editor's back, with SELECT 3 in place of SELECT 2, so the
    // checks can tell the reloaded text from the earlier one. Undo afterwards must not bring back
    // the text from before the refresh.
    session->Execute("CREATE PROCEDURE ed_bp_undo()\nBEGIN\n  SELECT 1;\n  SELECT 3;\nEND");
    frame->RefreshFromServer();
    ASSERT_THAT(rtl::Utf16ToUtf8(frame->GetText()), HasSubstr("SELECT 3;"));
    frame->TextEditor().Model().Undo();
    EXPECT_THAT(Breakpoints(), ElementsAre(2, 4)) << "after refreshing";
    EXPECT_THAT(rtl::Utf16ToUtf8(frame->GetText()), HasSubstr("SELECT 3;"));
}

// The server gives the text back without the blank lines above it: the breakpoints stay on their
// statements.
TEST_F(CodeEditorTest, StoringWithBlankLinesAboveKeepsTheBreakpointsOnTheirStatements) {
    OpenProcedure("ed_bp_blank", "BEGIN\n  SELECT 1;\n  SELECT 2;\nEND");
    AddBreakpoints({4});
    frame->TextEditor().SetCaretPos(0, 1);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    QTest::keyClick(EditorWidget(), Qt::Key_Return);
    ASSERT_THAT(Breakpoints(), ElementsAre(6));
    ASSERT_TRUE(frame->StoreToServer());
    EXPECT_THAT(rtl::Utf16ToUtf8(frame->GetText()), testing::StartsWith("CREATE"));
    EXPECT_THAT(Breakpoints(), ElementsAre(4));
}

// ---- the gutter

TEST_F(CodeEditorTest, GutterClickTogglesABreakpointShownInTheLineColour) {
    OpenMain();
    const auto& m = frame->TextEditor().Model();
    const QPoint onGutter = WindowPoint(frame->TextEditor(), {4, 2 * m.LineHeight() + m.LineHeight() / 2});
    QTest::mouseClick(EditorWidget(), Qt::LeftButton, {}, onGutter);
    EXPECT_THAT(Breakpoints(), ElementsAre(3));
    EXPECT_EQ(frame->GetLineFlags(3) & dlfBreakpoint, dlfBreakpoint);
    EXPECT_EQ(LineBackground(3), TDebugSupportPlugin::kBreakpointColor);

    // A disabled breakpoint has a flag of its own that replaces the ordinary one instead of
    // joining it. The next click on it removes it and does not enable it again.
    debugger->BreakPoints().Items(0).SetEnabled(false);
    EXPECT_EQ(frame->GetLineFlags(3) & (dlfBreakpoint | dlfDisabledBreakpoint), dlfDisabledBreakpoint);
    QTest::mouseClick(EditorWidget(), Qt::LeftButton, {}, onGutter);
    EXPECT_TRUE(Breakpoints().empty());
    EXPECT_EQ(LineBackground(3), ui::clWhite);
}

TEST_F(CodeEditorTest, APausedRunShowsTheCurrentLineOverItsBreakpoint) {
    OpenMain();
    frame->Compile();
    EXPECT_EQ(frame->GetLineFlags(2), dlfExecutableLine);
    AddBreakpoints({2});
    debugger->Start(true);
    while (debugger->IsRunning() && debugger->CurrentLine() < 2)
        debugger->StepInto();
    ASSERT_EQ(debugger->CurrentLine(), 2);
    // The three flags are kept side by side; which one wins is decided in painting, where the
    // current line's colour covers the breakpoint's.
    EXPECT_EQ(frame->GetLineFlags(2), dlfCurrentLine | dlfBreakpoint | dlfExecutableLine);
    frame->RepaintEditor();
    EXPECT_EQ(LineBackground(2), TDebugSupportPlugin::kCurrentLineColor);
}

// The lines where a breakpoint can stop carry the executable-line glyph in the main block as in a
// procedure; a DECLARE, a blank and a comment line carry none.
TEST_F(CodeEditorTest, TheGutterMarksTheLinesWhereABreakpointCanStop) {
    const std::string body = "BEGIN\r\n"
                             "  DECLARE x INT DEFAULT 1;\r\n"
                             "\r\n"
                             "  -- a comment\r\n"
                             "  SET x = x + 1;\r\n"
                             "END";
    // One entry for each line of the body: BEGIN, the SET and END can stop a run.
    const std::vector<bool> executable = {true, false, false, false, true, true};
    for (const bool procedure : {false, true}) {
        delete frame;
        if (procedure)
            OpenProcedure("codeeditortest_marks", body);
        else
            OpenMain(rtl::Utf8ToUtf16(body));
        frame->Compile();
        const int first = procedure ? 2 : 1;
        const auto& m = frame->TextEditor().Model();
        const QImage image = Grab(frame->TextEditor(), procedure ? "marks-procedure" : "marks-main");
        // Cuts out the square where the executable-line glyph is painted, centred in the height of
        // the line.
        const auto glyph = [&](int line) {
            const int top = (line - m.TopLine()) * m.LineHeight() +
                            (m.LineHeight() - TDebugSupportPlugin::kGlyphSize) / 2;
            return image.copy(TDebugSupportPlugin::GlyphLeft(0), top, TDebugSupportPlugin::kGlyphSize,
                              TDebugSupportPlugin::kGlyphSize);
        };
        // The DECLARE line, second in the body, serves as the picture of an empty gutter. The
        // others are compared with it, so the test does not depend on the glyph's colours or
        // shape.
        const QImage none = glyph(first + 1);
        for (std::size_t i = 0; i < executable.size(); ++i) {
            const int line = first + int(i);
            EXPECT_EQ(frame->GetLineFlags(line), executable[i] ? dlfExecutableLine : 0) << line;
            EXPECT_EQ(glyph(line) != none, executable[i]) << line << (procedure ? " in the procedure" : "");
        }
    }
    session->Execute("DROP PROCEDURE codeeditortest_marks");
}

TEST_F(CodeEditorTest, TooltipsShowTheValueAtAStopOnly) {
    OpenMain();
    frame->Compile();
    std::u16string tooltip;
    // The same string is handed in each time, so an expected empty result after "1 + 1 = 2" also
    // shows that the handler clears what the last request left there.
    const auto ask = [&](const std::u16string& text) {
        frame->TextEditor().OnGetTooltip(text, tooltip);
        return rtl::Utf16ToUtf8(tooltip);
    };
    EXPECT_EQ(ask(u"1 + 1"), "") << "no session";
    debugger->Start(true);
    frame->SetDebuggerState(1);
    EXPECT_TRUE(frame->TextEditor().HoverTooltips());
    EXPECT_EQ(ask(u"1 + 1"), "1 + 1 = 2");
    TooltipExpressionEvaluation = false;
    EXPECT_EQ(ask(u"1 + 1"), "");
    // The switch is global, so it is set back for the next check here and for the tests that
    // follow in the same process.
    TooltipExpressionEvaluation = true;
    EXPECT_EQ(ask(u"no_such_column"), "") << "an error gives no tooltip";
}

// The generated loop goes on lines of its own beside the caret's line, wherever on it the caret
// stands, indented as the statements around it; one undoable step.
TEST_F(CodeEditorTest, TheCursorIterationGoesOnLinesOfItsOwnIndentedAsItsBlockAndOnlyWithoutASession) {
    // Stands in for the generator with a fixed loop, so only the placing and indenting of its code
    // is tested. The service table is shared by the whole program, hence the scope exit below,
    // which resets the hook even when an ASSERT leaves the test early.
    RoutineEditorServices().GenerateCursorIteration = [](ui::TComponent*, const auto&, std::u16string& code) {
        code = u"BEGIN\r\n  FETCH c;\r\n\r\nEND;";
        return true;
    };
    const rtl::ScopeExit restore([] { RoutineEditorServices().GenerateCursorIteration = nullptr; });
    // The fixed loop indented by the block's two spaces. Its blank line stays empty and gets no
    // trailing spaces.
    constexpr std::u16string_view kLoop = u"  BEGIN\r\n    FETCH c;\r\n\r\n  END;\r\n";
    const std::u16string statement = u"BEGIN\r\n  SET x = 1;\r\nEND\r\n";
    const std::u16string before = u"BEGIN\r\n" + std::u16string(kLoop) + u"  SET x = 1;\r\nEND\r\n";
    const std::u16string after = u"BEGIN\r\n  SET x = 1;\r\n" + std::u16string(kLoop) + u"END\r\n";
    // "  SET x = 1;" is 12 characters long. Columns 12 and 6 put the loop after the statement,
    // while 2 and 0, at or before its first character, put it before. On a blank line the loop
    // takes that line's place. After IF a THEN it is indented one level deeper, by four spaces,
    // and a tab indentation is carried over as a tab.
    const struct {
        std::u16string_view text;
        int column, line;
        std::u16string expected;
    } cases[] = {
        {statement, 12, 2, after}, // right-clicked after the statement
        {statement, 6, 2, after},  // inside it
        {statement, 2, 2, before}, // at its start
        {statement, 0, 2, before}, // in its indentation
        {statement, 5, 1, before}, // after the line that opens the block
        {u"BEGIN\r\n    \r\nEND", 4, 2, u"BEGIN\r\n" + std::u16string(kLoop) + u"END\r\n"},
        {u"BEGIN\r\n  SET x = 1;\r\n\r\nEND", 0, 3, after},
        {u"BEGIN\r\n  IF a THEN\r\n  END IF;\r\nEND", 11, 2,
         u"BEGIN\r\n  IF a THEN\r\n    BEGIN\r\n      FETCH c;\r\n\r\n    END;\r\n  END IF;\r\nEND\r\n"},
        {u"\tSELECT 1;", 10, 1, u"\tSELECT 1;\r\n\tBEGIN\r\n\t  FETCH c;\r\n\r\n\tEND;\r\n"},
    };
    OpenMain();
    ui::TMenuItem& item = *frame->ContextMenu().Items()->Items(0);
    EXPECT_EQ(item.Caption(), "Introduce CURSOR iteration...");
    for (const auto& c : cases) {
        frame->SetText(c.text);
        // GetText ends the last line with a line break even when the text set had none, so the
        // undo is compared with what the editor returned and not with c.text.
        const std::u16string original = frame->GetText();
        frame->TextEditor().SetCaretPos(c.column, c.line);
        // The menu decides in its popup handler whether the item is enabled, so the handler is
        // called before each check and click.
        frame->ContextMenu().OnPopup(&frame->ContextMenu());
        EXPECT_TRUE(item.Enabled());
        item.Click();
        const std::string where =
            rtl::Utf16ToUtf8(c.text) + " at " + std::to_string(c.column) + "," + std::to_string(c.line);
        EXPECT_EQ(rtl::Utf16ToUtf8(frame->GetText()), rtl::Utf16ToUtf8(c.expected)) << where;
        frame->TextEditor().Model().Undo();
        EXPECT_EQ(frame->GetText(), original) << "one undoable step: " << where;
    }

    frame->SetText(kMainText);
    frame->Compile();
    debugger->Start(true);
    ASSERT_TRUE(debugger->IsRunning());
    frame->ContextMenu().OnPopup(&frame->ContextMenu());
    EXPECT_FALSE(item.Enabled());
}

// ---- compiling

TEST_F(CodeEditorTest, ACompileErrorSelectsTheOffendingTextAndPassesOn) {
    struct Case {
        std::u16string_view text;
        int line;
        std::u16string_view selected;
    };
    const Case cases[] = {
        {u"BEGIN\r\n  SET @a = ;\r\nEND", 2, u";"},
        {u"\r\n  \r\nBEGIN\r\n  SET @a = ;\r\nEND", 4, u";"}, // blank lines above count
        {u"BEGIN\r\n  SELEC 1;\r\nEND", 2, u"SELEC"},
        {u"lbl: BEGIN\r\n  DECLARE CONTINUE HANDLER FOR SQLEXCEPTION\r\n    SELEC 1;\r\nEND lbl", 3,
         u"SELEC"},
        // A routine's text: the word its grammar could not read, not the first ';'.
        {u"CREATE PROCEDURE p()\r\nBEGIN\r\n  SELEC 42;\r\nEND", 3, u"SELEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(c.text));
        delete frame;
        OpenMain(c.text);
        // The editor marks the error and still throws, so a caller learns of the failure too.
        EXPECT_THROW(frame->Compile(), parser::EGrammarError);
        TfrmTextEditor& text = frame->TextEditor();
        ASSERT_TRUE(text.SelectionAvailable());
        EXPECT_EQ(text.GetCaretLine(), c.line);
        EXPECT_EQ(text.GetSelectedText(), c.selected);
    }
}

// A procedure's or function's tab compiles a CREATE of its own kind only: another text would become
// the routine, without its parameters, for every call of the run.
TEST_F(CodeEditorTest, AProceduresOrFunctionsTextCompilesOnlyAsACreateOfItsKind) {
    struct Case {
        engine::TRoutineKind kind;
        std::u16string_view text;
        std::string error; // empty: it compiles
    };
    const Case cases[] = {
        {engine::rkProcedure, u"BEGIN\r\n  DECLARE t INT;\r\n  CALL p('Ada', t);\r\nEND",
         "Invalid header, expected procedure"},
        {engine::rkFunction, u"CREATE PROCEDURE f(IN a INT)\r\nBEGIN\r\n  SET @a = a;\r\nEND",
         "Invalid header, expected function"},
        {engine::rkProcedure,
         u"-- kept\r\nCREATE DEFINER=`u`@`%` PROCEDURE p(IN a INT)\r\nBEGIN\r\n  SET @a = a;\r\nEND", ""},
        {engine::rkFunction, u"create function f(a INT) returns int\r\nBEGIN\r\n  RETURN a;\r\nEND", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(c.text));
        delete frame;
        // The editor was built on the address of a routine that may be removed below, so it goes
        // first. Setting the pointer to null keeps TearDown from deleting it a second time should
        // the test end before Open.
        frame = nullptr;
        engine::TProgram& program = debugger->Program();
        for (TRoutine* old : {program.FindProcedure(Qualified("p")), program.FindFunction(Qualified("f"))})
            if (old) program.RemoveRoutine(*old);
        TRoutine& routine =
            c.kind == engine::rkProcedure
                ? program.AddProcedure(Qualified("p"), u"CREATE PROCEDURE p()\r\nBEGIN\r\nEND")
                : program.AddFunction(Qualified("f"), u"CREATE FUNCTION f() RETURNS INT\r\n"
                                                      u"BEGIN\r\n  RETURN 1;\r\nEND");
        // The routine is registered with a valid text of its own and the case's text goes in
        // through the editor, so Compile has to judge what the editor holds.
        Open(routine).SetText(c.text);
        EXPECT_EQ(ErrorOf([&] { frame->Compile(); }), c.error);
        EXPECT_EQ(routine.Compiled(), c.error.empty());
        if (c.error.empty()) {
            // Both texts that compile have the one parameter a, while the registered ones have
            // none. One symbol therefore shows that the block was built from the edited text,
            // parameters included.
            EXPECT_EQ(routine.Block()->SymbolCount(), 1);
        }
    }
}

// ---- storing on the server

TEST(RoutineHeaderTest, ReadsNameTypeAndParametersOrNothing) {
    std::string name, type;
    std::vector<std::string> parameters;
    // Needs no server. The keyword in lower case, the doubled spaces and the unclosed parentheses
    // after the header must not disturb the reading: runs of spaces in a parameter shrink to one,
    // and reading stops at the header's end.
    ParseRoutineHeader(u"create  procedure `db`.p(IN a  INT, OUT b VARCHAR(10))\r\nBEGIN (((", name, type,
                       &parameters);
    EXPECT_EQ(name, "`db`.p");
    EXPECT_EQ(type, "procedure");
    EXPECT_THAT(parameters, ElementsAre("IN a INT", "OUT b VARCHAR(10)"));
    parameters.clear();
    // Name and type still hold the first call's results here, so the check shows that a text that
    // is no routine header empties them.
    ParseRoutineHeader(u"CREATE TABLE t (a INT)", name, type, &parameters);
    EXPECT_EQ(name + type, "");
    EXPECT_TRUE(parameters.empty());
}

TEST_F(CodeEditorTest, StoresANewProcedureAndReadsItBack) {
    // The procedure must not exist yet, since the editor is opened as one for a new routine. The
    // accented letter in the text checks that it survives the way to the server and back.
    session->Execute("DROP PROCEDURE IF EXISTS ed_new_proc");
    const std::u16string text = u"CREATE PROCEDURE ed_new_proc()\r\nBEGIN\r\n  SELECT 'é', 1;\r\nEND";
    TRoutine& routine = debugger->Program().AddProcedure(Qualified("ed_new_proc"), text);
    Open(routine, true);
    EXPECT_TRUE(frame->GetModified()) << "a new routine starts modified";
    frame->StoreToServer();
    EXPECT_THAT(ServerText("ed_new_proc"), HasSubstr("SELECT 'é', 1;"));
    EXPECT_EQ(ServerText("ed_new_proc").find('\r'), std::string::npos) << "LF only, as every later store";
    EXPECT_FALSE(frame->IsNew());
    EXPECT_FALSE(frame->GetModified());
    EXPECT_TRUE(frame->CanRefresh());
    EXPECT_TRUE(asked.empty());
}

TEST_F(CodeEditorTest, StoresAnEditedProcedureUnderANewNameAndTellsOfTheRename) {
    // Just the new name is cleared here, as a leftover from an earlier run would stand in the way
    // of the rename; OpenProcedure drops and creates the old one itself.
    session->Execute("DROP PROCEDURE IF EXISTS ed_renamed");
    OpenProcedure("ed_rename_me", "BEGIN\n  SELECT 1;\nEND");
    std::vector<std::string> renamed;
    frame->OnRoutineRenamed = [&](TRoutine& routine) { renamed.push_back(routine.Name()); };
    frame->SetText(u"CREATE PROCEDURE ed_renamed()\r\nBEGIN\r\n  SELECT 2;\r\nEND");
    frame->StoreToServer();
    EXPECT_THAT(renamed, ElementsAre(Qualified("ed_renamed")));
    EXPECT_THAT(ServerText("ed_renamed"), HasSubstr("SELECT 2;"));
}

TEST_F(CodeEditorTest, RefusesAFunctionHeaderInAProcedureAndTheMainBlock) {
    OpenProcedure("ed_header", "BEGIN\n  SELECT 1;\nEND");
    frame->SetText(u"CREATE FUNCTION ed_header() RETURNS INT\r\nBEGIN\r\n  RETURN 1;\r\nEND");
    answer = ui::mrYes; // store although a procedure cannot RETURN
    EXPECT_EQ(ErrorOf([&] { frame->StoreToServer(); }), "Invalid header, expected procedure");
    EXPECT_THAT(ServerText("ed_header"), HasSubstr("SELECT 1;")) << "the server's routine is untouched";
    delete frame;
    frame = nullptr;

    asked.clear();
    // The main block is refused before anything is asked, which is why asked is cleared first and
    // has to stay empty.
    OpenMain();
    EXPECT_EQ(ErrorOf([&] { frame->StoreToServer(); }), "Cannot store anonymous block");
    EXPECT_THAT(asked, ElementsAre());
}

TEST_F(CodeEditorTest, AServerErrorMarksItsLineInDarkRedUntilTheCaretMoves) {
    OpenProcedure("ed_error_line", "BEGIN\n  SELECT 1;\nEND");
    frame->SetText(u"CREATE PROCEDURE ed_error_line()\r\nBEGIN\r\n  SELECT FROM WHERE;\r\nEND");
    answer = ui::mrYes; // store although our own compile fails
    // Our own compile fails first and asks; Yes sends the text on, and the error that comes out is
    // the server's, with its line number.
    const std::string error = ErrorOf([&] { frame->StoreToServer(); });
    EXPECT_THAT(error, HasSubstr("at line 3"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_THAT(asked[0], HasSubstr("An error occurred while compiling:\r\n\r\n"));
    EXPECT_THAT(asked[0], HasSubstr("\r\n\r\nStore anyway?"));
    EXPECT_EQ(frame->ErrorLine(), 3);
    EXPECT_EQ(frame->GetCaretLine(), 3);
    EXPECT_EQ(LineBackground(3), TfrmCodeEditor::kErrorLineBackground);
    EXPECT_THAT(ServerText("ed_error_line"), HasSubstr("SELECT 1;")) << "the old routine is back";

    frame->TextEditor().SetCaretPos(1, 3);
    EXPECT_EQ(frame->ErrorLine(), -1);
    EXPECT_EQ(LineBackground(3), ui::clWhite);
}

// The server gives a routine made under ANSI_QUOTES with its names in double quotes: it is stored as
// it came, and under its own sql_mode, in which its body means what it meant.
TEST_F(CodeEditorTest, StoresARoutineMadeUnderAnsiQuotesAsTheServerGaveIt) {
    // MySQL saves the sql_mode in force at creation with the routine. Under PIPES_AS_CONCAT the ||
    // in the body joins strings, while in the default mode it means OR, so storing under another
    // mode would change the result. The session goes back to the default afterwards, so the stored
    // mode has to come from the routine itself.
    session->Execute("SET SESSION sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES'");
    OpenProcedure("ed_ansi", "BEGIN\n  SELECT 'b' || '-x' AS r;\nEND");
    session->Execute("SET SESSION sql_mode = DEFAULT");
    ASSERT_THAT(rtl::Utf16ToUtf8(frame->GetText()), HasSubstr("PROCEDURE \"ed_ansi\""));
    TfrmTextEditor& text = frame->TextEditor();
    text.SetCaretPos(int(text.Model().Content().GetLine(1)->Length()), 2);
    QTest::keyClicks(EditorWidget(), " -- note");
    EXPECT_TRUE(frame->StoreToServer());
    EXPECT_TRUE(asked.empty());
    EXPECT_THAT(ServerText("ed_ansi"), HasSubstr("-- note"));
    EXPECT_EQ(session->Scalar("SELECT SQL_MODE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
                              "DATABASE() AND ROUTINE_NAME = 'ed_ansi'"),
              "PIPES_AS_CONCAT,ANSI_QUOTES");
}

// The server counts its "at line N" from the text's first non-blank line, the editor from its first.
TEST_F(CodeEditorTest, AServerErrorLineCountsTheBlankLinesAboveTheText) {
    OpenProcedure("ed_error_blank", "BEGIN\n  SELECT 1;\nEND");
    frame->SetText(u"\r\n  \r\nCREATE PROCEDURE ed_error_blank()\r\nBEGIN\r\n  SELECT 1 2;\r\nEND");
    answer = ui::mrYes; // store although our own compile fails
    EXPECT_THAT(ErrorOf([&] { frame->StoreToServer(); }), HasSubstr("at line 3"));
    EXPECT_EQ(frame->ErrorLine(), 5);
}

TEST_F(CodeEditorTest, AnsweringNoToTheCompileErrorStoresNothing) {
    OpenProcedure("ed_no_store", "BEGIN\n  SELECT 1;\nEND");
    frame->SetText(u"CREATE PROCEDURE ed_no_store()\r\nBEGIN\r\n  SELECT FROM;\r\nEND");
    answer = ui::mrNo;
    frame->StoreToServer();
    EXPECT_EQ(asked.size(), 1u);
    // The text stays marked as modified, so a later close still asks about it.
    EXPECT_TRUE(frame->GetModified());
    EXPECT_THAT(ServerText("ed_no_store"), HasSubstr("SELECT 1;"));
}

// ---- closing and refreshing

TEST_F(CodeEditorTest, ClosingAModifiedProcedureAsksToStoreIt) {
    OpenProcedure("p", "BEGIN\n  SELECT 1;\nEND");
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(asked.empty()) << "an unmodified routine closes without a question";

    frame->SetText(u"CREATE PROCEDURE p()\r\nBEGIN\r\n  SELECT 3;\r\nEND");
    frame->SetModified(true);
    // One edit goes through all three answers. Cancel keeps the tab open, No allows the close and
    // leaves the server alone, and Yes stores before allowing it. Cancel and No leave the edit in
    // the editor, so the next call asks again.
    answer = ui::mrCancel;
    EXPECT_FALSE(frame->CanClose());
    EXPECT_THAT(asked, ElementsAre("Store the changes in procedure 'p' before closing?"));
    EXPECT_EQ(lastRequest.type, ui::mtConfirmation);
    EXPECT_THAT(lastRequest.buttons, ElementsAre(ui::mbYes, ui::mbNo, ui::mbCancel));
    answer = ui::mrNo;
    EXPECT_TRUE(frame->CanClose());
    EXPECT_THAT(ServerText("p"), HasSubstr("SELECT 1;"));
    answer = ui::mrYes;
    EXPECT_TRUE(frame->CanClose());
    EXPECT_THAT(ServerText("p"), HasSubstr("SELECT 3;"));
}

// Typing and undoing it all leaves the stored text: there is nothing to store.
TEST_F(CodeEditorTest, EditsUndoneBackToTheStoredTextAskNothingOnClose) {
    OpenProcedure("p_undo", "BEGIN\n  SELECT 1;\nEND");
    editor::TWideCodeEditModel& model = frame->TextEditor().Model();
    const std::u16string stored = frame->GetText();
    model.CommandProcessor(editor::ecChar, u'x', nullptr);
    ASSERT_TRUE(frame->GetModified());
    ASSERT_NE(frame->GetText(), stored);
    model.CommandProcessor(editor::ecUndo, 0, nullptr);
    ASSERT_EQ(frame->GetText(), stored);
    // Cancel would make CanClose return false if a question came up, so both checks below would
    // notice one.
    answer = ui::mrCancel;
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(asked.empty()) << "asked: " << (asked.empty() ? "" : asked.front());
}

TEST_F(CodeEditorTest, TheMainBlockClosesWithoutAQuestion) {
    OpenMain();
    // Even marked as modified it asks nothing, in keeping with StoreToServer, which refuses the
    // anonymous block.
    frame->SetModified(true);
    EXPECT_TRUE(frame->CanClose());
    EXPECT_TRUE(asked.empty());
}

TEST_F(CodeEditorTest, RefreshAsksBeforeDroppingChangesAndAFailedReloadLeavesTheText) {
    OpenProcedure("ed_refresh", "BEGIN\n  SELECT 1;\nEND");
    frame->SetText(u"CREATE PROCEDURE ed_refresh()\r\nBEGIN\r\n  SELECT 5;\r\nEND");
    frame->SetModified(true);
    answer = ui::mrNo;
    frame->RefreshFromServer();
    EXPECT_THAT(asked,
                ElementsAre("Procedure 'ed_refresh' has been changed. If you click on Yes, all changes "
                            "will be lost.\r\nDo you want to refresh?"));
    EXPECT_EQ(lastRequest.type, ui::mtWarning);
    EXPECT_THAT(lastRequest.buttons, ElementsAre(ui::mbYes, ui::mbNo));
    EXPECT_THAT(rtl::Utf16ToUtf8(frame->GetText()), HasSubstr("SELECT 5;"));

    answer = ui::mrYes;
    frame->RefreshFromServer();
    EXPECT_THAT(rtl::Utf16ToUtf8(frame->GetText()), HasSubstr("SELECT 1;"));
    EXPECT_FALSE(frame->GetModified());

    frame->SetText(u"edited");
    // With the flag cleared the refresh asks nothing and goes straight to the server, where the
    // procedure is now gone. The line break in the expected text is the one GetText adds to the
    // last line.
    frame->SetModified(false);
    session->Execute("DROP PROCEDURE ed_refresh");
    EXPECT_NE(ErrorOf([&] { frame->RefreshFromServer(); }), "");
    EXPECT_EQ(frame->GetText(), u"edited\r\n") << "the editor keeps its text when the server has none";
}

// ---- Ctrl+Enter

TEST_F(CodeEditorTest, CtrlEnterOpensTheNameAtTheCaretAsAProcedureAfterCall) {
    OpenMain(u"BEGIN\r\n  call ed_some_proc(1);\r\n  SET @a = ed_func(2);\r\nEND");
    std::vector<std::pair<std::string, int>> opened;
    frame->OnOpenRoutine = [&](TfrmCodeEditor&, const std::string& name, int type) {
        opened.emplace_back(name, type);
    };
    // Both columns lie inside a name: 9 in ed_some_proc, which starts at column 7, and 13 in
    // ed_func, which starts at 11. The name after CALL is passed on with type 2, the one used in
    // an expression with type 0.
    frame->TextEditor().SetCaretPos(9, 2);
    QTest::keyClick(EditorWidget(), Qt::Key_Return, Qt::ControlModifier);
    frame->TextEditor().SetCaretPos(13, 3);
    QTest::keyClick(EditorWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_THAT(opened, ElementsAre(std::pair<std::string, int>{"ed_some_proc", 2},
                                    std::pair<std::string, int>{"ed_func", 0}));
}

// ---- completion and parameter hints, installed as the main window installs them

class CodeEditorCompletionTest : public CodeEditorTest {
protected:
    void SetUp() override {
        CodeEditorTest::SetUp();
        // Cases run at once in separate processes: each has a table of its own.
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        table = "cc_orders_" + std::to_string(std::hash<std::string>{}(test->name()) % 100000);
        // Drops a table left by an earlier run under the same name, since the name comes from the
        // test's name and not from the run.
        session->Execute("DROP TABLE IF EXISTS " + table);
        session->Execute("CREATE TABLE " + table + " (order_id INT, order_total DECIMAL(10,2))");
        popup = InstallCodeCompletion(&form);
    }
    // The base class deletes the editor first, and only then are the shared hooks it could call
    // taken out. The session may be null if the base SetUp ended early.
    void TearDown() override {
        CodeEditorTest::TearDown();
        SetCodeParametersWindowClass({});
        RoutineEditorServices().FillCompletionItems = nullptr;
        RoutineEditorServices().FillParameterHints = nullptr;
        if (session) session->Execute("DROP TABLE IF EXISTS " + table);
    }

    TfrmTextEditor& OpenMainAt(const std::string& text, int column, int line) {
        TfrmTextEditor& editor = OpenMain(rtl::Utf8ToUtf16(text)).TextEditor();
        editor.SetCaretPos(column, line);
        uitest::ProcessEvents();
        return editor;
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const auto* item : popup->Shown())
            names.push_back(item->Name);
        return names;
    }
    // While the popup is open the keys go to its list and not to the editor, so the typing that
    // narrows the list is sent here.
    QWidget* Keys() const { return popup->Tree().Widget(); }
    std::string Line() const { return rtl::Utf16ToUtf8(frame->TextEditor().GetCaretLineText()); }

    // Replaces the program's clock for each test, so delays pass only when the test advances it
    // and no test waits in real time.
    ui::TManualClockScope clock;
    std::string table;
    TfmCodeCompletion* popup = nullptr;
};

TEST_F(CodeEditorCompletionTest, CtrlSpaceOffersTheSchemasTablesAndEnterInsertsOne) {
    TfrmTextEditor& editor = OpenMainAt("BEGIN\r\n  SELECT * FROM \r\nEND", 16, 2);
    QTest::keyClick(Widget(editor), ' ', Qt::ControlModifier);
    ASSERT_TRUE(popup->Visible());
    EXPECT_THAT(Shown(), testing::Contains(table));
    // Other cases' tables share the prefix: the whole name picks this one.
    QTest::keyClicks(Keys(), QString::fromStdString(table));
    EXPECT_THAT(Shown(), ElementsAre(table));
    QTest::keyClick(Keys(), Qt::Key_Return);
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(Line(), "  SELECT * FROM " + table);
}

TEST_F(CodeEditorCompletionTest, ADotOpensTheAliasesColumnsAfter300Ms) {
    TfrmTextEditor& editor = OpenMainAt("BEGIN\r\n  SELECT o FROM " + table + " o;\r\nEND", 10, 2);
    QTest::keyClick(Widget(editor), '.');
    // One millisecond short of the delay nothing may show; the next one completes the 300 and
    // opens the list.
    clock->Advance(299);
    EXPECT_FALSE(popup->Visible());
    clock->Advance(1);
    ASSERT_TRUE(popup->Visible());
    EXPECT_THAT(Shown(), ElementsAre("order_id", "order_total"));
    QTest::keyClicks(Keys(), "order_t");
    // A space accepts the chosen entry and is typed as well. The line therefore has two spaces
    // before FROM, the typed one and the one already there.
    QTest::keyClick(Keys(), ' ');
    EXPECT_EQ(Line(), "  SELECT o.order_total  FROM " + table + " o;");
}

TEST_F(CodeEditorCompletionTest, LocalsOfTheOpenBlockAreOffered) {
    // v_gone belongs to an inner block that has ended before the caret, so of the two names that
    // start with v_ just v_total can be offered.
    TfrmTextEditor& editor = OpenMainAt(
        "BEGIN\r\n  DECLARE v_total INT;\r\n  BEGIN DECLARE v_gone INT; END;\r\n  SET v_\r\nEND", 8, 4);
    QTest::keyClick(Widget(editor), ' ', Qt::ControlModifier);
    ASSERT_TRUE(popup->Visible());
    EXPECT_THAT(Shown(), ElementsAre("v_total"));
    EXPECT_EQ(popup->Focused()->Detail, "int");
}

TEST_F(CodeEditorCompletionTest, ParenthesisShowsTheParametersOfAStoredFunction) {
    const std::string function = table + "_f";
    // TearDown drops only the table, so this test looks after its function itself: a leftover goes
    // here, and the new one is dropped further down.
    session->Execute("DROP FUNCTION IF EXISTS " + function);
    session->Execute("CREATE FUNCTION " + function + "(a INT, b VARCHAR(10)) RETURNS INT RETURN a");
    TfrmTextEditor& editor =
        OpenMainAt("BEGIN\r\n  SELECT " + function + "\r\nEND", 9 + int(function.size()), 2);
    QTest::keyClick(Widget(editor), '(');
    clock->Advance(300);
    auto* hint = dynamic_cast<TfmCodeParameters*>(editor.ParametersWindow());
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->Visible());
    EXPECT_EQ(hint->Label().Caption(), "<b>a INT</b>, b VARCHAR(10)");
    // The shown hint follows the caret into the next argument.
    QTest::keyClicks(Widget(editor), "1,");
    clock->Advance(300);
    // The hint has read the parameters by now, so the function can go before the last checks.
    session->Execute("DROP FUNCTION IF EXISTS " + function);
    EXPECT_EQ(hint->Label().Caption(), "a INT, <b>b VARCHAR(10)</b>");
    const QImage image = hint->Widget()->grab().toImage();
    // The picture is saved for viewing when the variable names a directory; no check depends on
    // it.
    if (const char* dir = std::getenv("EDITOR_TEST_PNG_DIR"))
        image.save(QString(dir) + "/parameters_server.png");
    QTest::keyClick(Widget(editor), Qt::Key_Escape);
    EXPECT_FALSE(hint->Visible());
}

} // namespace
} // namespace app
