/*
 * Runs statements the way the SQL window does, against a real server, and checks the messages,
 * rows and side effects they leave. The first tests call ExecuteAtStop on the debugger object and
 * look at the execution it returns: its message lines and an optional result. The later ones drive
 * a TfrmSQL placed on a form: they set the text, put the caret or a selection, call Execute, then
 * read the Messages page, the docked view or the separate windows. Tests that need a routine at a
 * stop compile a main block, start it and step before executing. Objects made on the server are
 * dropped at the end of the test body that made them.
 */
#include "app/views/fruSQL.h"

#include <gtest/gtest.h>

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/common/fuToolForm.h"
#include "app/DataViewTesting.h"
#include "app/editors/fruTextEditor.h"
#include "app/FrameServerFixture.h"
#include "app/views/fruDataView.h"
#include "core/uDBAConnection.h"
#include "editor/WideCodeEdit.h"
#include "engine/debugger/uDebugMessages.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "support/TestServer.h"
#include "widecontrols/uUcStdCtrls.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace app {
namespace {

using SQLWindowTest = VeltraneServerTest;

// Messages are UTF-16; as UTF-8 they compare with narrow literals and print readably when an
// expectation fails.
std::string Text(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

// With no run started there are no locals to mirror, so the outcome is one message and, for a
// query, its rows. The checks use rfind(prefix, 0) == 0 as "starts with": the search may match
// only at position 0, and whatever follows the opening parenthesis stays out of the comparison.
TEST_F(SQLWindowTest, WithoutASessionItRunsLikeAPlainClient) {
    auto rows = ExecuteAtStop(*veltrane, u"SELECT 1 AS one UNION SELECT 2");
    ASSERT_EQ(rows.messages.size(), 1u);
    EXPECT_EQ(Text(rows.messages[0]).rfind("2 row(s) returned (", 0), 0u) << Text(rows.messages[0]);
    ASSERT_TRUE(rows.result);
    EXPECT_EQ(rows.result->GetDataSet()->Fields()[0]->FieldName(), "one");

    // A statement without a result set still reports a line, but its result is null, so callers
    // must test it before asking for a data set.
    auto rowless = ExecuteAtStop(*veltrane, u"SET @sqlwindow = 1");
    ASSERT_EQ(rowless.messages.size(), 1u);
    EXPECT_EQ(Text(rowless.messages[0]).rfind("0 row(s) affected (", 0), 0u) << Text(rowless.messages[0]);
    EXPECT_FALSE(rowless.result);
}

// A procedure's first result is shown; the others are read and dropped, leaving the session free.
TEST_F(SQLWindowTest, ACallShowsItsFirstResult) {
    // Three results with different column names, so showing the wrong one would be seen in the
    // first field's name.
    session->Execute("CREATE OR REPLACE PROCEDURE sqlwindow_three() BEGIN SELECT 1 AS a, 'one' AS b; "
                     "SELECT 2 AS c; SELECT 3 AS d; END");
    auto call = ExecuteAtStop(*veltrane, u"CALL sqlwindow_three()");
    ASSERT_EQ(call.messages.size(), 1u);
    EXPECT_EQ(Text(call.messages[0]).rfind("1 row(s) returned (", 0), 0u) << Text(call.messages[0]);
    ASSERT_TRUE(call.result);
    data::TDataSet& rows = *call.result->GetDataSet();
    EXPECT_EQ(rows.Fields()[0]->FieldName(), "a");
    EXPECT_EQ(rows.Fields()[1]->AsString(), "one");
    // This statement needs the connection free: had the second and third results been left unread,
    // the client could not send another one on it.
    auto after = ExecuteAtStop(*veltrane, u"SELECT 4 AS e");
    ASSERT_TRUE(after.result);
    EXPECT_EQ(after.result->GetDataSet()->Fields()[0]->AsString(), "4");
    session->Execute("DROP PROCEDURE sqlwindow_three");
}

// Two kinds of failure reach the messages differently. An error from the server keeps its own
// text, here recognised by 1146, the code for a missing table; a statement refused before that
// gets the prefix "Error: ". Neither one throws out of ExecuteAtStop.
TEST_F(SQLWindowTest, FailuresBecomeMessageLines) {
    auto missing = ExecuteAtStop(*veltrane, u"SELECT * FROM sqlwindow_nope");
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_NE(Text(missing.messages[0]).find("1146"), std::string::npos) << Text(missing.messages[0]);
    EXPECT_EQ(Text(missing.messages[0]).rfind("Error: ", 0), std::string::npos) << "the server's own text";

    auto refused = ExecuteAtStop(*veltrane, u"LEAVE x");
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(Text(refused.messages[0]).rfind("Error: ", 0), 0u) << Text(refused.messages[0]);
}

// The connection's handler tells the user of a lost connection, once: the window adds no error line.
TEST_F(SQLWindowTest, ALostConnectionAddsNoMessageOfItsOwn) {
    int lost = 0;
    // Counting the calls shows both that the handler is reached and that one loss is not announced
    // twice.
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    // The kill comes from another session; the connection finds out when it next tries to use the
    // server, which is the SELECT below.
    session->Kill(connection->ConnectionId());
    const auto after = ExecuteAtStop(*veltrane, u"SELECT 1");
    EXPECT_EQ(lost, 1);
    // The streamed text is evaluated only when the expectation fails, that is when there is a
    // message, so at(0) does not throw on the empty list.
    EXPECT_TRUE(after.messages.empty()) << Text(after.messages.at(0));
    EXPECT_FALSE(after.result);
}

// Locals are visible to the window's statement by their own names, and what the statement assigns
// to them is there for the routine when ExecuteAtStop returns.
TEST_F(SQLWindowTest, AtAStopLocalVariablesAreMirroredBothWays) {
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET @after = i;\nEND");
    veltrane->Start(true);
    // After this step the DECLARE has taken effect, so i holds 41 and the query below gives 41 + 1
    // = 42.
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());

    auto read = ExecuteAtStop(*veltrane, u"SELECT i + 1");
    ASSERT_TRUE(read.result);
    data::TDataSet& rows = *read.result->GetDataSet();
    EXPECT_EQ(rows.Fields()[0]->DisplayLabel(), "i + 1") << "the local name, not its session variable";
    EXPECT_EQ(rows.Fields()[0]->AsString(), "42");

    // The execution's return value is not needed: the debugger's own evaluation of i shows whether
    // the new value was carried back.
    ExecuteAtStop(*veltrane, u"SET i = 7");
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", true), u"7");
}

// At a stop inside a stepped function the window's statements run inside the function's statement,
// and are rolled back with it: the window says so before their result.
TEST_F(SQLWindowTest, InsideASteppedFunctionItSaysItsChangesRunInsideTheFunctions) {
    session->Execute("CREATE OR REPLACE FUNCTION sqlwindow_f() RETURNS INT BEGIN DECLARE x INT DEFAULT 1; "
                     "RETURN x; END");
    CompileMain("BEGIN\n  SET @r = sqlwindow_f();\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());
    // The run is still in the main block, so the row count is the single message and no notice
    // precedes it.
    EXPECT_EQ(ExecuteAtStop(*veltrane, u"SET @sqlwindow = 1").messages.size(), 1u) << "not in the main block";
    // The second step goes into the function called by the SET, which the call depth of 1
    // confirms; the same kind of statement now gets the notice as well.
    veltrane->StepInto();
    ASSERT_EQ(veltrane->CallDepth(), 1);
    const auto inside = ExecuteAtStop(*veltrane, u"SET @sqlwindow = 2");
    ASSERT_EQ(inside.messages.size(), 2u);
    EXPECT_EQ(Text(inside.messages[0]),
              "Runs inside the stepped function's statement: what it changes is rolled "
              "back if the function fails or the run is reset");
    EXPECT_EQ(Text(inside.messages[1]).rfind("0 row(s) affected (", 0), 0u) << Text(inside.messages[1]);
    // Even inside the function a plain SELECT gives one line, since the notice concerns changes
    // that could be rolled back.
    EXPECT_EQ(ExecuteAtStop(*veltrane, u"SELECT 1").messages.size(), 1u) << "a query changes nothing";
    // The run is still inside the function, so it is ended before the function is dropped.
    veltrane->Stop(true);
    session->Execute("DROP FUNCTION sqlwindow_f");
}

// Bytes with zero bytes among them go to the window's statements and come back whole; a binary
// value that is no text shows in hexadecimal.
TEST_F(SQLWindowTest, AtAStopZeroBytesAreMirroredWhole) {
    // Over the program's own connection, whose reading the values go through.
    const auto own = CreateDBAConnection(settings.host, settings.user, settings.password, settings.database,
                                         static_cast<int>(settings.port));
    own->Connect();
    DebugOver(own);
    // Both values carry zero bytes in the middle: the address is 16 bytes, mostly zeros, and v is
    // three characters with the zero as its second. Code that took a zero byte for the end of the
    // value would cut them short.
    CompileMain("BEGIN\n  DECLARE b VARBINARY(16) DEFAULT INET6_ATON('2001:db8::1');\n"
                "  DECLARE v VARCHAR(8) DEFAULT CONCAT('a', CHAR(0), 'b');\n  SET @after = b;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    // One more step than with a single DECLARE: both locals must hold their defaults before the
    // window reads them.
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());

    auto read = ExecuteAtStop(*veltrane, u"SELECT HEX(b), LENGTH(b), HEX(v), LENGTH(v)");
    ASSERT_TRUE(read.result);
    data::TDataSet& rows = *read.result->GetDataSet();
    // 2001:db8::1 written out in full: 2001, 0DB8, then zeros up to the final 0001, which makes 32
    // hexadecimal digits for 16 bytes.
    EXPECT_EQ(rows.Fields()[0]->AsString(), "20010DB8000000000000000000000001");
    EXPECT_EQ(rows.Fields()[1]->AsString(), "16");
    // 'a' is 61, the zero byte 00 and 'b' 62; the length of 3 below agrees, where a value cut at
    // the zero byte would have length 1.
    EXPECT_EQ(rows.Fields()[2]->AsString(), "610062");
    EXPECT_EQ(rows.Fields()[3]->AsString(), "3");
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"b", true), u"0x20010DB8000000000000000000000001");

    // The way back, with two locals set in one statement and both values starting with a zero
    // byte, so a cut at the first zero would leave nothing at all. HEX(v) then gives 00 for the
    // zero byte and 78 for 'x', shown in quotes because it is text.
    ExecuteAtStop(*veltrane, u"SET b = UNHEX('00FF00'), v = CONCAT(CHAR(0), 'x')");
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"b", true), u"0x00FF00");
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"HEX(v)", true), u"'0078'");
}

// The routine's own SET refuses a value its local cannot hold: a write from the window must not
// clamp or convert it silently.
TEST_F(SQLWindowTest, ALocalTakesWhatTheWindowLeftByItsOwnStoreRules) {
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET @after = i;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());
    // The first value is beyond the INT maximum of 2147483647, the second is no number. Clamping
    // would leave 2147483647 and a lenient conversion 0; the server's error for storing into the
    // local is expected instead.
    const struct {
        const char16_t* statement;
        const char* error;
    } cases[] = {
        {u"SET i = 99999999999",
         "Error code: 1264, SQLState: 22003, Message: Out of range value for column 'i'"},
        {u"SET i = 'abc'", "Error code: 1366, SQLState: 22007, Message: Incorrect integer value: 'abc'"},
    };
    for (const auto& c : cases) {
        const auto execution = ExecuteAtStop(*veltrane, c.statement);
        // Two lines for one statement: the window's SET itself succeeds and reports its row count,
        // then storing the value into the INT local fails and adds the error.
        ASSERT_EQ(execution.messages.size(), 2u) << Text(c.statement);
        EXPECT_EQ(Text(execution.messages[0]).rfind("0 row(s) affected (", 0), 0u);
        EXPECT_EQ(Text(execution.messages[1]).rfind(c.error, 0), 0u) << Text(execution.messages[1]);
        // As after the routine's own SET that failed, not the clamped or converted value.
        EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", true), u"NULL");
    }
    // The refused stores are reported in the window and must not stay behind as warnings that the
    // routine would find when it goes on.
    EXPECT_TRUE(veltrane->MainRoutine().Program().StoreWarnings().empty()) << "none left for the routine";
}

// The start and the end are compared by length: the first line is 42 characters plus its line
// break, 44 in all, and the last 16 are a line break, three spaces and "delimiter ;". A change to
// either wording needs its number changed too.
TEST(SQLWindowIntroTest, TeachesTheKeysAndTheDelimiter) {
    const std::u16string intro = SQLWindowIntroText();
    EXPECT_EQ(intro.substr(0, 44), u"Press Ctrl+Enter to execute the statement.\r\n");
    EXPECT_NE(intro.find(u"separate statements. \r\nFor example:"), std::u16string::npos);
    EXPECT_EQ(intro.substr(intro.size() - 16), u"\r\n   delimiter ;");
}

// The window itself: what runs, where the rows go and what the Messages page says.
class SQLFrameTest : public FrameServerTest {
protected:
    void SetUp() override {
        FrameServerTest::SetUp();
        // A skip in the base SetUp only returns from the base, so without this check the frame
        // would be built on a fixture that was not set up.
        if (IsSkipped()) return;
        ui::Application->SetMainForm(&form);
        // The callback counts finished executions for the tests to check. The last argument, the
        // completion popup, is null because these tests do not use completion.
        frame = std::make_unique<TfrmSQL>(
            &form, veltrane.get(), [this] { ++afterExecutions; }, nullptr);
        frame->SetParent(&form);
        frame->SetAlign(ui::alClient);
        form.SetBounds(0, 0, 520, 360);
    }

    // Runs after a skipped SetUp too, when the frame is null. The frame goes before the base tears
    // down what it was built with, and Data windows a test left open are deleted here so that the
    // next test's DataWindows() starts empty. The application must not keep pointing at this
    // fixture's form.
    void TearDown() override {
        form.Hide();
        frame.reset();
        for (auto* window : DataWindows())
            delete window;
        if (ui::Application) ui::Application->SetMainForm(nullptr);
        FrameServerTest::TearDown();
    }

    // Finds separate windows by their type among the screen's forms. The pointers are collected in
    // a vector of their own, so TearDown can delete the windows while walking it, whatever happens
    // to the screen's list.
    static std::vector<TfmToolForm*> DataWindows() {
        std::vector<TfmToolForm*> windows;
        for (int i = 0; i < ui::Screen->FormCount(); ++i)
            if (auto* window = dynamic_cast<TfmToolForm*>(ui::Screen->Forms(i))) windows.push_back(window);
        return windows;
    }

    // Copies the lines as they are now; a test must call it again after each Execute to see the
    // new ones.
    std::vector<std::u16string> Messages() const {
        std::vector<std::u16string> lines;
        auto& memo = frame->edMessages->WideLines();
        for (int i = 0; i < memo.GetCount(); ++i)
            lines.push_back(memo.Get(i));
        return lines;
    }

    // The column titles of the docked result.
    std::string DockedLabel() const {
        // A function that returns a value cannot use ASSERT macros, so a missing view is recorded
        // as a failure and an empty string returned before the view is dereferenced.
        EXPECT_TRUE(frame->DockedDataView());
        if (!frame->DockedDataView()) return {};
        EXPECT_TRUE(frame->tsResultSet->TabVisible());
        EXPECT_EQ(frame->pcResult->ActivePage(), frame->tsResultSet);
        return testing::GridTitles(*frame->DockedDataView()->dbgResult);
    }

    std::unique_ptr<TfrmSQL> frame;
    int afterExecutions = 0;
};

TEST_F(SQLFrameTest, RunsTheStatementUnderTheCaretOrExactlyTheSelection) {
    // Before the first execution the Messages page shows the introduction and the result page has
    // no tab.
    EXPECT_EQ(frame->edMessages->WideText(), SQLWindowIntroText());
    EXPECT_EQ(frame->pcResult->ActivePage(), frame->tsMessages);
    EXPECT_FALSE(frame->tsResultSet->TabVisible());

    frame->SetText(u"SELECT 'first' AS a;\r\nSELECT 'second' AS b, 2 AS c;\r\n");
    // Column first, then line: the caret stands within the second statement.
    frame->TextEditor().SetCaretPos(3, 2);
    frame->Execute(false);
    EXPECT_EQ(DockedLabel(), "b | c") << "only the statement under the caret";
    ASSERT_EQ(Messages().size(), 1u) << "the introduction is gone";
    EXPECT_EQ(Text(Messages()[0]).rfind("1 row(s) returned (", 0), 0u) << Text(Messages()[0]);
    EXPECT_EQ(afterExecutions, 1);

    const std::u16string text = frame->GetText();
    const int from = static_cast<int>(text.find(u"'first'"));
    // A selection across the line break checks that offsets found in GetText() select the same
    // characters in the editor; the selection that is run below relies on it.
    frame->TextEditor().SelectRange(from, static_cast<int>(text.find(u" AS b")));
    ASSERT_EQ(frame->TextEditor().GetSelectedText(), u"'first' AS a;\r\nSELECT 'second'");
    // Stops short of " AS b", so the server names the column after the literal. Running the whole
    // statement under the caret would give "b | c" instead.
    frame->TextEditor().SelectRange(static_cast<int>(text.find(u"SELECT 'second'")),
                                    static_cast<int>(text.find(u" AS b")));
    frame->Execute(false);
    EXPECT_EQ(DockedLabel(), "second") << "exactly the selection: one column, named after its text";

    // A statement without rows takes the previous result away: the view goes, its tab is hidden
    // and Messages becomes the active page.
    frame->SetText(u"SET @sqlframe = 1");
    frame->Execute(false);
    EXPECT_FALSE(frame->DockedDataView());
    EXPECT_FALSE(frame->tsResultSet->TabVisible());
    EXPECT_EQ(frame->pcResult->ActivePage(), frame->tsMessages);
    EXPECT_EQ(Text(Messages()[0]).rfind("0 row(s) affected (", 0), 0u) << Text(Messages()[0]);
    // Two queries and one SET: the callback follows an execution whether or not it returned rows.
    EXPECT_EQ(afterExecutions, 3);
}

// A selection of whole statements, their delimiters with them, runs each without its delimiter, as it
// ran from under the caret. Of several, the Messages page says whose rows are shown; a failed
// statement ends the execution, and the page names those that did not run. DELIMITER lines hold for a
// selection as for the caret.
TEST_F(SQLFrameTest, ASelectionRunsEachOfItsStatements) {
    session->Execute("CREATE OR REPLACE TABLE sqlframe_sel (v INT)");
    // The table's contents in order of value, duplicates included, so a statement that ran twice
    // or not at all shows.
    const auto values = [this] {
        return session->Scalar("SELECT GROUP_CONCAT(v ORDER BY v) FROM sqlframe_sel");
    };
    // Replaces the text, selects all of it and executes; the flag asks for a separate window.
    const auto runAll = [this](const char16_t* text, bool separateWindow = false) {
        frame->SetText(text);
        frame->TextEditor().Editor().Model().SelectAll();
        frame->Execute(separateWindow);
    };
    frame->SetText(u"INSERT INTO sqlframe_sel VALUES (7);");
    // The statement is 36 characters long, so the caret stands at its end, after the delimiter,
    // and the statement still counts as the one under the caret.
    frame->TextEditor().SetCaretPos(36, 1);
    frame->Execute(false);
    runAll(u"INSERT INTO sqlframe_sel VALUES (7);");
    // One 7 from the caret run and one from the selection, each inserted once.
    EXPECT_EQ(values(), "7,7") << Text(Messages().at(0));

    // A comment and an empty line between the statements must not count as statements of their
    // own: the messages below number three.
    const char16_t* const three =
        u"INSERT INTO sqlframe_sel VALUES (8);\r\n-- the rows\r\nSELECT COUNT(*) AS n FROM "
        u"sqlframe_sel;\r\n\r\nSELECT v FROM sqlframe_sel ORDER BY v;\r\n";
    runAll(three);
    auto lines = Messages();
    // One line for each statement, then one naming the source of the rows shown. The last query
    // returns 3 rows: the two 7s and the 8 just inserted.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Text(lines[0]).rfind("1 row(s) affected (", 0), 0u) << Text(lines[0]);
    EXPECT_EQ(Text(lines[1]).rfind("1 row(s) returned (", 0), 0u) << Text(lines[1]);
    EXPECT_EQ(Text(lines[2]).rfind("3 row(s) returned (", 0), 0u) << Text(lines[2]);
    EXPECT_EQ(Text(lines[3]),
              "The Resultset page holds the rows of statement 3 of 3: SELECT v FROM sqlframe_sel ORDER BY v");
    EXPECT_EQ(DockedLabel(), "v") << "the last rows returned";
    // With a separate window the closing line names the Data window instead of the Resultset page.
    runAll(u"SELECT COUNT(*) AS n FROM sqlframe_sel; SELECT 'done' AS d;", true);
    ASSERT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Text(Messages()[2]), "The Data window holds the rows of statement 2 of 2: SELECT 'done' AS d");

    // The second of four statements fails. The first has already run and is not undone, so 9 is in
    // the table, while 10 and the last SELECT must not run.
    runAll(u"INSERT INTO sqlframe_sel VALUES (9); SELECT * FROM sqlframe_missing;\r\n"
           u"INSERT INTO sqlframe_sel\r\n  VALUES (10);\r\nSELECT 'late' AS l;");
    lines = Messages();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(Text(lines[1]).find("1146"), std::string::npos) << Text(lines[1]);
    EXPECT_EQ(Text(lines[2]), "Statement 2 of 4 failed; these did not run:");
    // Typed over two lines in the editor, the statement is listed on one, with the line break and
    // indentation reduced to a single space and the delimiter left out.
    EXPECT_EQ(Text(lines[3]), "  INSERT INTO sqlframe_sel VALUES (10)");
    EXPECT_EQ(Text(lines[4]), "  SELECT 'late' AS l");
    EXPECT_EQ(values(), "7,7,8,9") << "nothing after the failed statement";
    // The failure also leaves no docked rows from an earlier execution that could be taken for
    // this one's.
    EXPECT_FALSE(frame->DockedDataView());

    // While // is the delimiter the semicolon inside 'a;b' ends nothing, and LENGTH gives 3, which
    // sorts first in the list below. After DELIMITER ; the last INSERT is split in the usual way
    // again.
    runAll(u"DELIMITER //\r\nINSERT INTO sqlframe_sel VALUES (11)//\r\nINSERT INTO sqlframe_sel "
           u"SELECT LENGTH('a;b')//\r\nDELIMITER ;\r\nINSERT INTO sqlframe_sel VALUES (12);");
    EXPECT_EQ(values(), "3,7,7,8,9,11,12") << Text(Messages().at(0));
    session->Execute("DROP TABLE sqlframe_sel");
}

// At a stop whose routine declares x and n, a definition run from the window names its own x and n:
// the server stores it as it was typed, a trigger whose body the grammar does not read as well.
TEST_F(SQLFrameTest, DefinitionsAtAStopKeepTheirOwnNames) {
    const std::string table = Unique("sqlframe_def"), procedure = Unique("sqlframe_def_p");
    session->Execute("CREATE OR REPLACE TABLE " + table + " (v INT)");
    CompileMain("BEGIN\n  DECLARE x, n INT DEFAULT 1;\n  SET @after = x;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());

    // Parameter n and both variables x share their names with the stopped routine's locals, which
    // are 1. If those were put in place of the names, the stored bodies would be broken or compute
    // something else.
    frame->SetText(rtl::Utf8ToUtf16("DELIMITER //\r\nCREATE OR REPLACE PROCEDURE " + procedure +
                                    "(n INT)\r\nBEGIN\r\n  DECLARE x INT DEFAULT n * 2;\r\n  SELECT x;\r\n"
                                    "END//\r\nCREATE OR REPLACE TRIGGER " +
                                    procedure + "_t BEFORE INSERT ON " + table +
                                    " FOR EACH ROW\r\nBEGIN\r\n  DECLARE x INT DEFAULT 5;\r\n"
                                    "  SET NEW.v = NEW.v + x;\r\nEND//\r\nDELIMITER ;\r\n"));
    frame->TextEditor().Editor().Model().SelectAll();
    frame->Execute(false);
    for (const auto& line : Messages())
        EXPECT_EQ(Text(line).rfind("0 row(s) affected (", 0), 0u) << Text(line);

    // The procedure's own n is 21 and its x is n * 2, hence 42.
    EXPECT_EQ(session->Query("CALL " + procedure + "(21)").at(0).at(0), "42");
    session->Execute("INSERT INTO " + table + " VALUES (1)");
    // The trigger adds its own x of 5 to the inserted 1.
    EXPECT_EQ(session->Scalar("SELECT v FROM " + table), "6");
    // The stopped routine still has its two 1s: the definitions did not write to its locals.
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"CONCAT(x, n)", true), u"'11'");
    session->Execute("DROP PROCEDURE " + procedure);
    // Dropping the table takes its trigger with it.
    session->Execute("DROP TABLE " + table);
}

// Closed while its statement runs and opened again before it ends, the window still has Output tell
// of the statement, its rows at hand; a window that stays open tells nothing there.
TEST_F(SQLFrameTest, AWindowClosedMeanwhileHasOutputTellOfTheStatement) {
    // Keeps, for each message sent to Output, its text and whether rows came with it.
    struct TRecorder {
        void Message(const std::shared_ptr<core::IEvent>& event) {
            const auto message = std::dynamic_pointer_cast<engine::IDebuggMessageEvent>(event);
            ASSERT_TRUE(message);
            lines.push_back(Text(message->GetText()));
            withRows.push_back(message->GetQueryResult() != nullptr);
        }
        std::vector<std::string> lines;
        std::vector<bool> withRows;
    } recorder;
    // Kept in a variable because the same handler is needed to remove it; it points at the local
    // recorder and must not outlive it.
    const auto handler = core::TEventHandler::Of<&TRecorder::Message>(&recorder);
    veltrane->Messages().AddHandler(handler);
    form.Show();
    frame->SetText(u"SELECT 1 AS open");
    frame->Execute(false);
    EXPECT_TRUE(recorder.lines.empty());

    frame->SetText(u"SELECT SLEEP(0.6) AS slept");
    // Execute returns only when the statement ends but serves events meanwhile, so both timers
    // fire inside it: hidden at 150 ms, shown again at 300, finished after about 600. By the end
    // the window is visible again, so its state at that moment alone would not tell that it had
    // been closed.
    QTimer::singleShot(150, [&] { form.Hide(); });
    QTimer::singleShot(300, [&] { form.Show(); });
    frame->Execute(false);
    veltrane->Messages().RemoveHandler(handler);
    EXPECT_TRUE(frame->Showing());
    EXPECT_EQ(DockedLabel(), "slept") << "the window shows the rows as well";
    // First a line that names the statement, then its row count, which carries the rows.
    ASSERT_EQ(recorder.lines.size(), 2u);
    EXPECT_EQ(recorder.lines[0],
              "The SQL window was closed while its statement ran: SELECT SLEEP(0.6) AS slept");
    EXPECT_EQ(recorder.lines[1].rfind("1 row(s) returned (", 0), 0u) << recorder.lines[1];
    EXPECT_TRUE(recorder.withRows[1]);
}

TEST_F(SQLFrameTest, ASeparateWindowTakesTheRowsAndTheDockedPageStaysHidden) {
    frame->SetText(u"SELECT 7 AS seven");
    // True asks for a separate window: the rows go there and the docked page is not used.
    frame->Execute(true);
    EXPECT_FALSE(frame->DockedDataView());
    EXPECT_FALSE(frame->tsResultSet->TabVisible());
    const auto windows = DataWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->Caption(), "Data");
    EXPECT_TRUE(windows[0]->Visible());
    EXPECT_TRUE(dynamic_cast<TfrmDataView*>(windows[0]->Frame()));

    // A later execution that fails reports in Messages and leaves the earlier Data window alone.
    frame->SetText(u"SELECT * FROM sqlframe_missing");
    frame->Execute(false);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Text(Messages()[0]).find("1146"), std::string::npos) << "the server's error in Messages";
    EXPECT_EQ(DataWindows().size(), 1u) << "separate windows stay open";

    frame->SetText(u"SELECT 'docked' AS d;\r\nSELECT 2;");
    frame->TextEditor().SetCaretPos(0, 1);
    frame->Execute(false);
    form.Show();
    uitest::ProcessEvents();
    Grab(frame->TextEditor().Editor(), "sql-editor.png");
    Grab(*frame->DockedDataView(), "sql-data.png");
}

TEST_F(SQLFrameTest, WhileTheDebugThreadRunsNothingIsSent) {
    std::vector<ui::TMessageRequest> boxes;
    // Answers message boxes in the user's place for as long as it lives, and records them; an
    // unanswered box would hold up the test.
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request);
        return ui::mrOk;
    });
    HoldBusy();
    // Refused before anything is sent: one warning, the introduction still in Messages and no call
    // of the callback, which follows real executions.
    frame->SetText(u"SET @sqlframe_busy = 1");
    frame->Execute(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kProcessNotAccessible) << "Pause or Reset stops the run";
    EXPECT_EQ(boxes[0].type, ui::mtWarning);
    EXPECT_EQ(frame->edMessages->WideText(), SQLWindowIntroText()) << "the messages stay as they were";
    EXPECT_EQ(afterExecutions, 0);
    ReleaseBusy();
    EXPECT_EQ(session->Scalar("SELECT @sqlframe_busy IS NULL"), "1");
}

// A long statement runs off the window's thread: the window is served meanwhile (its timers fire), the
// session is the statement's alone, and the rest of the execution follows on the window's thread.
TEST_F(SQLFrameTest, ALongStatementLeavesTheWindowServedAndRefusesTheCommands) {
    std::vector<ui::TMessageRequest> boxes;
    const ui::TDialogAnswers answers([&](const ui::TMessageRequest& request) {
        boxes.push_back(request);
        return ui::mrOk;
    });
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET @after = i;\nEND");
    veltrane->Start(true);
    veltrane->StepInto();
    ASSERT_TRUE(veltrane->IsRunning());
    // The query also reads i, so the mirroring of locals is checked for a statement that runs off
    // the window's thread.
    frame->SetText(u"SELECT SLEEP(1) AS slept, i");
    form.Show();
    int ticks = 0;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The checks run once, at the third tick, about 150 ms into a statement that lasts a
        // second, so it is surely still running.
        if (++ticks != 3) return;
        EXPECT_TRUE(veltrane->Busy());
        EXPECT_EQ(ui::Screen->Cursor(), ui::crSQLWait);
        // Stepping and running need the session that the statement occupies, so they throw instead
        // of waiting for it.
        EXPECT_THROW(veltrane->StepInto(), engine::EDebuggerException);
        EXPECT_THROW(veltrane->Run(), engine::EDebuggerException);
        EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", false), u"") << "no watch reaches the session";
        // An Execute from within the first one's event loop. It must be refused with a box and
        // leave the first undisturbed, which is why the callback is counted as 1 at the end.
        frame->Execute(false);
        Grab(form, "sql-running.png");
    });
    timer.start();
    frame->Execute(false);
    timer.stop();
    EXPECT_GE(ticks, 3) << "the window's thread served its timer while the statement ran";
    ASSERT_EQ(boxes.size(), 1u) << "the second Execute is refused";
    // Pause is off while the window's own statement runs: the box offers what the user can do then.
    EXPECT_EQ(boxes[0].text, kOwnStatementRunning);
    EXPECT_EQ(boxes[0].text.find("Pause"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(DockedLabel(), "slept | i");
    EXPECT_EQ(frame->DockedDataView()->dsResult->DataSet()->Fields()[1]->AsString(), "41");
    EXPECT_EQ(afterExecutions, 1);
    // Once the statement ends, the busy state, the cursor and the evaluation of locals are back as
    // before.
    EXPECT_FALSE(veltrane->Busy());
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
    EXPECT_EQ(veltrane->EvaluateForDisplay(u"i", true), u"41");
}

// Reset while the window's statement runs has the server end it, with a run at a stop or without one,
// and leaves the session to the next statement.
TEST_F(SQLFrameTest, ResetEndsTheWindowsStatement) {
    // The connection is occupied by the statement, so the server is told to end it over a session
    // of its own. Settings and connection id are captured by value, so the callback does not
    // depend on the fixture's members.
    veltrane->SetCancelStatement([settings = settings, id = connection->ConnectionId()] {
        testsupport::RawSession(settings).Execute("KILL QUERY " + std::to_string(id));
    });
    CompileMain("BEGIN\n  DECLARE i INT DEFAULT 41;\n  SET @after = i;\nEND");
    for (const bool atStop : {true, false}) {
        SCOPED_TRACE(atStop ? "at a stop" : "without a run");
        if (atStop) {
            veltrane->Start(true);
            veltrane->StepInto();
            ASSERT_TRUE(veltrane->IsRunning());
        }
        frame->SetText(u"SELECT SLEEP(30)");
        // Fires while Execute below waits for the statement, so Stop is called from within it.
        QTimer::singleShot(300, [&] { veltrane->Stop(true); });
        const auto begin = std::chrono::steady_clock::now();
        frame->Execute(false);
        // The bound lies far below the 30 seconds of the SLEEP, so passing it means the statement
        // was ended and did not run out.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
        EXPECT_FALSE(veltrane->IsRunning());
        EXPECT_FALSE(veltrane->Busy());
        ASSERT_EQ(Messages().size(), 1u);
        // 1317 is the server's code for an interrupted query. KILL QUERY ends the statement but
        // keeps the connection, which the next SELECT then uses.
        EXPECT_EQ(Text(Messages()[0]).rfind("Error code: 1317,", 0), 0u) << Text(Messages()[0]);

        frame->SetText(u"SELECT 2 AS two");
        frame->Execute(false);
        EXPECT_EQ(DockedLabel(), "two");
    }
}

// The keys, not only the actions: Ctrl+Enter in the editor runs the statement.
TEST_F(SQLFrameTest, CtrlEnterInTheEditorRunsTheStatement) {
    form.Show();
    form.Widget()->activateWindow();
    // Key focus needs an active window, so the test waits for it before giving the editor the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    frame->SetText(u"SELECT 'keyed' AS k");
    const std::u16string typed = frame->GetText();
    frame->FocusEditor();
    uitest::ProcessEvents();
    ASSERT_TRUE(frame->TextEditor().EditorFocused());
    // Sent to whichever widget has the focus, as a real key press would be, so the path from the
    // editor to the action is tested as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    uitest::ProcessEvents();
    EXPECT_EQ(DockedLabel(), "k");
    EXPECT_EQ(frame->GetText(), typed) << "the key inserts no line break";
}

TEST_F(SQLFrameTest, ExecuteIsOfferedWhileTheEditorHasTheFocus) {
    EXPECT_EQ(frame->aExecute->ShortCut(), ui::TextToShortCut("Ctrl+Enter"));
    EXPECT_EQ(frame->aExecuteAsUndockedResult->ShortCut(), ui::TextToShortCut("Ctrl+Shift+Enter"));
    // Updated by hand, because the test does not wait for the actions to update by themselves. The
    // form is not shown yet, so the editor has no focus and Execute is off.
    frame->alFrame->UpdateActions();
    EXPECT_FALSE(frame->aExecute->Enabled());
    form.Show();
    frame->FocusEditor();
    uitest::ProcessEvents();
    frame->alFrame->UpdateActions();
    EXPECT_TRUE(frame->aExecute->Enabled());
    EXPECT_TRUE(frame->aExecuteAsUndockedResult->Enabled());
    // The order of the menu's first items is fixed: the two execute commands, then a separator.
    ASSERT_GE(frame->pmEditor->Items()->Count(), 3);
    EXPECT_EQ(frame->pmEditor->Items()->Items(0)->Caption(), "&Execute");
    EXPECT_EQ(frame->pmEditor->Items()->Items(1)->Caption(), "Execute data statement in separate window");
    EXPECT_EQ(frame->pmEditor->Items()->Items(2)->Caption(), "-");
}

// The result rows are reached by keyboard: F6 goes from the statement to the grid and back, Esc in
// the grid is the window's, and a separate Data window hands the keyboard back to the statement
// that opened it when it closes.
TEST_F(SQLFrameTest, TheKeyboardReachesTheRowsAndComesBack) {
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    frame->SetText(u"SELECT 1 AS one UNION SELECT 2");
    frame->FocusEditor();
    frame->Execute(false);
    ASSERT_TRUE(frame->DockedDataView());
    ui::TWinControl& grid = *frame->DockedDataView()->dbgResult;
    ui::TWinControl& editor = frame->TextEditor().Editor();
    QTest::keyClick(editor.Widget(), Qt::Key_F6);
    uitest::ProcessEvents();
    EXPECT_TRUE(grid.Focused()) << "F6 to the rows";
    int escapes = 0;
    frame->OnEscape = [&] { ++escapes; };
    // The Escape must get past the grid to the frame's OnEscape, and exactly once.
    QTest::keyClick(grid.Widget(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1) << "Esc in the grid goes to the window";
    QTest::keyClick(grid.Widget(), Qt::Key_F6);
    uitest::ProcessEvents();
    EXPECT_TRUE(editor.Focused()) << "F6 back to the statement";

    // The caret's statement runs again, now into a window of its own, which takes the focus from
    // the editor.
    frame->Execute(true);
    ASSERT_EQ(DataWindows().size(), 1u);
    TfmToolForm& data = *DataWindows().front();
    ASSERT_TRUE(QTest::qWaitForWindowActive(data.Widget()));
    data.Close();
    uitest::ProcessEvents();
    EXPECT_TRUE(editor.Focused()) << "closing the Data window returns to the statement";
}

} // namespace
} // namespace app
