/*
 * Checks how a script component cuts its text into statements, reports their positions and runs
 * them. The first group of tests needs no server: Scan hooks BeforeExecute, records what the
 * script offers there and omits it, and Split reduces the record to text and omit flag. The second
 * group uses a fixture that gives each test a table named after it, runs the script through its
 * own connection and reads the rows back over a separate raw session. Errors that the script shows
 * the application are collected in the fixture's list, so a test can tell a shown error from a
 * thrown one or one handed to OnError.
 */
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "components/uMyScript.h"
#include "ComponentsTestSupport.h"
#include "dataaccess/mysql/uMyError.h"
#include "platform/data/Component.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace components {
namespace {

using testsupport::ErrorMessageOf;
using testsupport::RawSession;
using testsupport::ServerSettings;

using testing::NewConnection;

// One statement as the script offers it to BeforeExecute. The flag is the script's own proposal:
// true for a DELIMITER command, which the script handles itself, false for text meant for the
// server.
struct Piece {
    std::string sql;
    bool omit;
    // EXPECT_EQ on whole vectors of pieces compares element by element with this operator.
    bool operator==(const Piece&) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Piece; without it a failed comparison would print raw bytes instead of the statements.
void PrintTo(const Piece& piece, std::ostream* os) {
    *os << "{\"" << piece.sql << "\", " << (piece.omit ? "omit" : "run") << "}";
}

// What the script's positions frame in its text: by offsets, and by lines and columns.
void ExpectFramed(const TDAScript& script, const std::string& sql) {
    const std::string text = script.SQL().Text();
    // The end offset is that of the statement's last character, not one past it, hence the + 1: a
    // statement from 0 to 7 is 8 characters long.
    EXPECT_EQ(text.substr(script.StartOffset(), script.EndOffset() - script.StartOffset() + 1), sql);
    // Rebuilds the statement a second time from lines and columns alone, so that the two kinds of
    // position are checked independently of each other.
    std::string byLines;
    for (int64_t line = script.StartLine(); line <= script.EndLine(); ++line) {
        const std::string& whole = script.SQL()[static_cast<int>(line)];
        // The first line counts from the start column and the last one up to and including the end
        // column; lines between are taken whole. A statement on a single line gets both limits.
        const size_t from = line == script.StartLine() ? script.StartColumn() : 0;
        const size_t to = line == script.EndLine() ? script.EndColumn() + 1 : whole.size();
        // The list of lines holds no line breaks, while the joined text has CR LF between lines.
        // Each break is therefore put back by hand, and takes up two offsets.
        if (line > script.StartLine()) byLines += "\r\n";
        byLines += whole.substr(from, to - from);
    }
    EXPECT_EQ(byLines, sql);
}

// A statement with the positions of its first and last characters, both inclusive. Offset, line
// and column count from zero.
struct Seen {
    Piece piece;
    TScriptPosition start, end;
};

// The statements a script splits its text into, recorded without a server: every statement is
// omitted before it would run. Each one's positions must frame it.
std::vector<Seen> Scan(const std::string& text) {
    TMyConnection connection;
    TMyScript script;
    script.SetConnection(&connection);
    // Execute would otherwise open the connection before the first statement, and there is no
    // server behind this one.
    script.SetNoPreconnect(true);
    std::vector<Seen> seen;
    script.BeforeExecute = [&](TDAScript* sender, std::string& sql, bool& omit) {
        ExpectFramed(*sender, sql);
        // Recorded before omit is overwritten below; the other way round every piece would read as
        // omitted and DELIMITER commands could not be told from statements.
        seen.push_back({{sql, omit},
                        {sender->StartOffset(), sender->StartLine(), sender->StartColumn()},
                        {sender->EndOffset(), sender->EndLine(), sender->EndColumn()}});
        omit = true;
    };
    script.SetSQL(text);
    script.Execute();
    return seen;
}

// Drops the positions, but goes through Scan, so the framing of each statement is still checked
// for every text of the table.
std::vector<Piece> Split(const std::string& text) {
    std::vector<Piece> pieces;
    for (const Seen& seen : Scan(text))
        pieces.push_back(seen.piece);
    return pieces;
}

// A routine's body keeps its semicolons even under the default delimiter: it ends at a lone "/",
// at a delimiter set by DELIMITER, or at the end of the text. Blanks around a statement and its
// delimiter are not part of it, and an empty statement between two delimiters is not reported at
// all.
TEST(MyScriptSplitTest, CutsTextIntoStatements) {
    struct Case {
        std::string text;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases = {
        {"SELECT 1; SELECT 2", {{"SELECT 1", false}, {"SELECT 2", false}}},
        {"  SELECT 1 ;\n\n  SELECT 2;  \n", {{"SELECT 1", false}, {"SELECT 2", false}}},
        {";;", {}},
        {"SELECT 1;;SELECT 2", {{"SELECT 1", false}, {"SELECT 2", false}}},
        {"SELECT ';' AS a; SELECT \"x;y\"", {{"SELECT ';' AS a", false}, {"SELECT \"x;y\"", false}}},
        {"/* lead */ SELECT 1;", {{"/* lead */ SELECT 1", false}}},
        // Comments alone are a statement.
        {"SELECT 1; -- done\n", {{"SELECT 1", false}, {"-- done", false}}},
        {"SELECT 1; /* done */", {{"SELECT 1", false}, {"/* done */", false}}},
        {"/* a */ # b\n;SELECT 1", {{"/* a */ # b", false}, {"SELECT 1", false}}},
        // A "/" ends a statement only alone on its line: a division that starts a line must not cut an
        // UPDATE from its WHERE.
        {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END\n/\nSELECT 3",
         {{"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", false}, {"SELECT 3", false}}},
        // (The script's lines are joined with CR LF.)
        {"UPDATE t SET a = b\n/ 2 WHERE id = 1;", {{"UPDATE t SET a = b\r\n/ 2 WHERE id = 1", false}}},
        // Blanks and comments after the "/" are nothing following it, and go with it.
        {"CREATE PROCEDURE p() BEGIN SELECT 1; END\n/ -- end of p\nSELECT 3",
         {{"CREATE PROCEDURE p() BEGIN SELECT 1; END", false}, {"SELECT 3", false}}},
        {"CREATE PROCEDURE p() BEGIN SELECT 1; END\n/\t/* end */ # of p\nSELECT 3",
         {{"CREATE PROCEDURE p() BEGIN SELECT 1; END", false}, {"SELECT 3", false}}},
        {"CREATE PROCEDURE p() BEGIN SELECT 1; END\n/ /* end\nof p */ SELECT 3",
         {{"CREATE PROCEDURE p() BEGIN SELECT 1; END", false}, {"SELECT 3", false}}},
        {"CREATE PROCEDURE p() BEGIN SELECT 1; END\n/ -- end of p",
         {{"CREATE PROCEDURE p() BEGIN SELECT 1; END", false}}},
        {"UPDATE t SET a = b\n/ /* half */ 2 WHERE id = 1;",
         {{"UPDATE t SET a = b\r\n/ /* half */ 2 WHERE id = 1", false}}},
        // DELIMITER is a command only where a statement starts.
        {"SELECT delimiter FROM cfg; SELECT 2", {{"SELECT delimiter FROM cfg", false}, {"SELECT 2", false}}},
        {"DELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT 1; END//\nDELIMITER ;\nSELECT 3;",
         {{"DELIMITER //", true},
          {"CREATE PROCEDURE p() BEGIN SELECT 1; END", false},
          {"DELIMITER ;", true},
          {"SELECT 3", false}}},
        {"DELIMITER $$\nSELECT 1$$ SELECT 2 $$\nDELIMITER ;\nSELECT 3",
         {{"DELIMITER $$", true},
          {"SELECT 1", false},
          {"SELECT 2", false},
          {"DELIMITER ;", true},
          {"SELECT 3", false}}},
        {"CREATE FUNCTION f() RETURNS INT BEGIN RETURN 1; END",
         {{"CREATE FUNCTION f() RETURNS INT BEGIN RETURN 1; END", false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.pieces) << c.text;
}

TEST(MyScriptSplitTest, PositionsOfEachStatement) {
    // Lines are joined with CR LF; a string and a comment may span lines.
    const std::vector<Seen> seen = Scan("SELECT 1;\n  /* lead */ SELECT\n  'a\nb' AS x ;\nSELECT 3");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].start, (TScriptPosition{0, 0, 0}));
    EXPECT_EQ(seen[0].end, (TScriptPosition{7, 0, 7}));
    EXPECT_EQ(seen[1].start, (TScriptPosition{13, 1, 2}));
    EXPECT_EQ(seen[1].end, (TScriptPosition{44, 3, 6}));
    EXPECT_EQ(seen[2].start, (TScriptPosition{49, 4, 0}));
    EXPECT_EQ(seen[2].end, (TScriptPosition{56, 4, 7}));
}

// Texts pieced together at random: every statement is framed by its positions (Scan checks it), and
// the statements follow one another without overlapping.
TEST(MyScriptSplitTest, PositionsFrameStatementsOfRandomTexts) {
    // The fragments are chosen to break into one another: delimiters inside strings, quoted names
    // and comments, a "$" that is half of "$$" and makes a whole one beside another, a "/" that
    // may or may not stand alone on its line, and a routine body with no END to close it.
    const std::vector<std::string> fragments = {
        ";",
        " ",
        "\n",
        "\r\n",
        "SELECT 1",
        "x",
        "'a;\nb'",
        "`c\nd`",
        "/* c;\n */",
        "-- x;\n",
        "# y\n",
        "/*!1 z */",
        "DELIMITER $$\n",
        "DELIMITER ;\n",
        "$$",
        "$",
        "/",
        "\n/\n",
        "\n/ -- z\n",
        "CREATE PROCEDURE p() BEGIN",
    };
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The output of mt19937 for a given seed is fixed by the standard, and taking remainders
        // avoids the library's distributions, whose results may differ between implementations. A
        // seed thus gives the same text everywhere.
        std::mt19937 random(seed);
        std::string text;
        // From 0 to 23 fragments. With none the text is empty, and only the run itself is tried.
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
            text += fragments[random() % fragments.size()];
        SCOPED_TRACE(text);
        // One before the first offset, so that a statement at offset 0 passes the strict
        // comparison.
        int64_t previousEnd = -1;
        for (const Seen& seen : Scan(text)) {
            // Strictly greater, because the previous end is itself a character of the previous
            // statement.
            EXPECT_GT(seen.start.offset, previousEnd);
            // Equal offsets are allowed: a statement of one character, such as "x", starts and
            // ends at the same place.
            EXPECT_GE(seen.end.offset, seen.start.offset);
            previousEnd = seen.end.offset;
        }
        // Failures found inside Scan count here too. Stopping at the first bad text keeps the
        // report to one case, which the trace above prints.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(MyScriptSplitTest, WithoutConnectionRefuses) {
    TMyScript script;
    script.SetSQL("SELECT 1");
    EXPECT_EQ(ErrorMessageOf([&] { script.Execute(); }), "Connection is not defined");
}

// A script over a table of its own (n INT); the application's display of errors is recorded.
class MyScriptTest : public ::testing::Test {
protected:
    // The raw session is made first, so the table exists before the script has a connection.
    // Dropping the table beforehand clears what an interrupted run may have left.
    void SetUp() override {
        const auto settings = VELTRANE_REQUIRE_SERVER();
        const std::string suffix = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        table = "MyScriptTest_" + suffix;
        raw = std::make_unique<RawSession>(settings, settings.database);
        raw->Execute("DROP TABLE IF EXISTS " + table);
        raw->Execute("CREATE TABLE " + table + " (n INT, s VARCHAR(20))");
        connection = NewConnection(settings);
        script = std::make_unique<TMyScript>();
        script->SetConnection(connection.get());
        // The handler is global and captures the fixture, so it must not outlive the test;
        // TearDown replaces it with an empty one before anything is destroyed.
        data::SetApplicationExceptionHandler([this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                shown.push_back(e.what());
            }
        });
    }

    // The script goes before the connection it points to, and the table is dropped once both are
    // gone. The raw session is null if SetUp ended before making it, while the files are removed
    // in either case.
    void TearDown() override {
        data::SetApplicationExceptionHandler({});
        script.reset();
        connection.reset();
        if (raw) raw->Execute("DROP TABLE IF EXISTS " + table);
        for (const std::string& file : files)
            std::remove(file.c_str());
    }

    // Writes the rows in order of n, leaving out a NULL s: (1, 'a') and (2, NULL) give "1=a;2;".
    // The raw session is not the script's, so a row shows up here only once it is committed.
    std::string Values() {
        std::string text;
        for (const auto& row : raw->Query("SELECT n, s FROM " + table + " ORDER BY n"))
            text += row[0].value_or("NULL") + (row[1] ? "=" + *row[1] : "") + ";";
        return text;
    }

    std::string TempFile(const std::string& bytes) {
        // The count of files makes the name unique within a test, so the name has to be built
        // before the push_back below.
        std::string name = ::testing::TempDir() + table + std::to_string(files.size()) + ".sql";
        // Binary mode keeps byte order marks and line ends exactly as given. The temporary stream
        // closes at the end of this statement, so the file is complete when its name is returned.
        std::ofstream(name, std::ios::binary) << bytes;
        files.push_back(name);
        return name;
    }

    std::string table;
    std::unique_ptr<RawSession> raw;
    std::unique_ptr<TMyConnection> connection;
    std::unique_ptr<TMyScript> script;
    std::vector<std::string> shown;
    std::vector<std::string> files;
};

TEST_F(MyScriptTest, RunsStatementsAndRoutineBodies) {
    const std::string proc = table + "_p";
    // The value 'b;c' holds the default delimiter within a string, within a body, while "//" is in
    // force. The SELECT statements and the closing comment show that statements without rows to
    // insert do not stop the run.
    script->SetSQL("DROP PROCEDURE IF EXISTS " + proc +
                   ";\n"
                   "DELIMITER //\n"
                   "CREATE PROCEDURE " +
                   proc + "() BEGIN INSERT INTO " + table + " VALUES (1, 'a'); INSERT INTO " + table +
                   " VALUES (2, 'b;c'); END//\n"
                   "DELIMITER ;\n"
                   "CALL " +
                   proc +
                   "();\n"
                   "SELECT 1; SELECT 2;\n"
                   "DROP PROCEDURE " +
                   proc + "; -- the end\n");
    script->Execute();
    EXPECT_EQ(Values(), "1=a;2=b;c;");
    EXPECT_TRUE(shown.empty());
    // Nothing else connected explicitly, so a count of zero means that the run gave back the use
    // of the connection it took.
    EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(MyScriptTest, FailuresFollowTheErrorAction) {
    const std::string text =
        "INSERT INTO " + table + " VALUES (1, NULL);SELEC 2;INSERT INTO " + table + " VALUES (3, NULL);";
    // Without an OnError handler the error is shown to the application and the run goes on: row 3
    // follows the failed statement.
    script->SetSQL(text);
    script->Execute();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("You have an error in your SQL syntax"), std::string::npos);
    EXPECT_EQ(Values(), "1;3;");

    raw->Execute("DELETE FROM " + table);
    std::vector<std::string> failed;
    std::vector<int64_t> offsets;
    // The handler below captures this variable by reference, so changing it later changes the
    // answer without setting the handler again.
    TErrorAction answer = eaAbort;
    script->OnError = [&](TDAScript* sender, const rtl::Exception&, const std::string& sql,
                          TErrorAction& action) {
        failed.push_back(sql);
        offsets.push_back(sender->ErrorOffset());
        action = answer;
    };
    script->Execute();
    EXPECT_EQ(failed, std::vector<std::string>{"SELEC 2"});
    // The text has a single line, so an offset in the string is also the offset in the script's
    // joined text.
    EXPECT_EQ(offsets, std::vector<int64_t>{static_cast<int64_t>(text.find("SELEC 2"))});
    // Aborting ends the run without an exception: row 1 stays, row 3 is never sent.
    EXPECT_EQ(Values(), "1;");

    answer = eaFail;
    // This run inserts row 1 once more before it throws, which is why the table is emptied below
    // before the next one.
    EXPECT_THROW(script->Execute(), dataaccess::EMyError);
    answer = eaContinue;
    raw->Execute("DELETE FROM " + table);
    script->Execute();
    EXPECT_EQ(Values(), "1;3;");
    // Still the one error from the first run: with a handler in place, none of the three answers
    // shows the error to the application.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(connection->ConnectCount(), 0);
}

TEST_F(MyScriptTest, BreakExecStopsAfterTheCurrentStatement) {
    script->SetSQL("INSERT INTO " + table + " VALUES (1, NULL); INSERT INTO " + table +
                   " VALUES (2, NULL); INSERT INTO " + table + " VALUES (3, NULL);");
    script->AfterExecute = [&](TDAScript* sender, const std::string& sql) {
        // Called when the second statement has already run, so its row stays and only the third is
        // held back.
        if (sql.find("(2,") != std::string::npos) sender->BreakExec();
    };
    script->Execute();
    EXPECT_EQ(Values(), "1;2;");
}

TEST_F(MyScriptTest, MacroAndParameterTextGoesOutAsWritten) {
    raw->Execute("SET @mask = 3");
    // 6&3 is 2, so the expected row proves that "&@mask" reached the server as an operator and
    // ":b" as plain text. User variables belong to a session: both statements have to run on the
    // same one.
    script->SetSQL("SET @mask = 3; INSERT INTO " + table + " SELECT 6&@mask, 'a:b';");
    script->SetMacroCheck(false);
    script->SetParamCheck(false);
    script->Execute();
    EXPECT_EQ(Values(), "2=a:b;");
}

TEST_F(MyScriptTest, AMacroTheScriptLacksEndsTheRun) {
    bool asked = false;
    // Would let the run continue if asked. That row 3 is missing and asked stays false shows that
    // the lookup of the macro fails outside the handling of statement errors.
    script->OnError = [&](TDAScript*, const rtl::Exception&, const std::string&, TErrorAction& action) {
        asked = true;
        action = eaContinue;
    };
    // Three inserts that differ only in the expression of the second, so the rows tell where the
    // run ended.
    const auto file = [&](const std::string& second) {
        return TempFile("INSERT INTO " + table + " VALUES (1, NULL);\nINSERT INTO " + table + " VALUES (" +
                        second + ", NULL);\nINSERT INTO " + table + " VALUES (3, NULL);\n");
    };
    // A file's text brings no macros: the script has none of the name.
    EXPECT_EQ(ErrorMessageOf([&] { script->ExecuteFile(file("6&mask")); }), "Macro mask not found");
    EXPECT_FALSE(asked);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Values(), "1;");
    // The connection is given back even though the run ended with an exception.
    EXPECT_EQ(connection->ConnectCount(), 0);
    // "&" before a blank stands for itself.
    raw->Execute("DELETE FROM " + table);
    // 6&3 gives 2 again, this time worked out by the server, and the third insert follows.
    script->ExecuteFile(file("6& 3"));
    EXPECT_EQ(Values(), "1;2;3;");
}

TEST_F(MyScriptTest, CommentsAloneGoOutAsAStatement) {
    // The server takes a statement of comments alone, and runs what an executable one holds.
    EXPECT_NO_THROW(raw->Execute("/* plain */"));
    // Filled once per statement that was run, so it also shows that comments are reported to
    // AfterExecute like other statements.
    std::vector<std::string> after;
    script->AfterExecute = [&](TDAScript*, const std::string& sql) { after.push_back(sql); };
    // The "M!" form is executed by MariaDB alone, so the third row depends on such a server.
    script->SetSQL("INSERT INTO " + table + " VALUES (1, NULL); /* plain */;\n" + "/*!40101 INSERT INTO " +
                   table + " VALUES (2, NULL) */;\n" + "/*M!100100 INSERT INTO " + table +
                   " VALUES (3, NULL) */; -- the end\n");
    script->Execute();
    // The message after << is evaluated only when the check fails, that is when the list has an
    // element to show.
    EXPECT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(Values(), "1;2;3;");
    // Three inserts, the plain comment and the closing one.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[1], "/* plain */");
    EXPECT_EQ(after[4], "-- the end");
}

TEST_F(MyScriptTest, AssignCopiesConnectionTextDebugMacrosAndDelimiter) {
    script->SetSQL("INSERT INTO " + table + " VALUES (&first, NULL)| INSERT INTO " + table +
                   " VALUES (2, NULL)|");
    script->SetDebug(true);
    // The macro exists because SetSQL found it in the text, so it can be given a value only after
    // that.
    script->Macros().MacroByName("first")->SetValue("1");
    script->SetDelimiter("|");
    TMyScript copy;
    copy.Assign(script.get());
    EXPECT_EQ(copy.Connection(), connection.get());
    EXPECT_EQ(copy.SQL().Text(), script->SQL().Text());
    EXPECT_TRUE(copy.Debug());
    EXPECT_TRUE(copy.Macros().IsEqual(script->Macros()));
    EXPECT_EQ(copy.Delimiter(), "|");
    // Running the copy tests the copied parts together: without the delimiter the text would not
    // be cut at "|", and without the macro's value the first insert would lack its 1.
    copy.Execute();
    EXPECT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(Values(), "1;2;");

    TMyQuery query;
    // The query is a different kind of component, and the refusal names both classes.
    EXPECT_EQ(ErrorMessageOf([&] { query.Assign(script.get()); }), "Cannot assign a TMyScript to a TMyQuery");
}

TEST_F(MyScriptTest, TheDataSetTracesAsTheScriptsDebugSays) {
    testing::HookLog hook;
    TMyQuery query;
    query.SetConnection(connection.get());
    // The script now runs its statements through a local query that is destroyed before the
    // fixture's script, so it is detached again at the end.
    script->SetDataSet(&query);
    script->SetSQL("INSERT INTO " + table + " VALUES (1, NULL); INSERT INTO " + table + " VALUES (2, NULL)");
    for (const bool scriptDebug : {true, false}) {
        SCOPED_TRACE(scriptDebug);
        hook.calls.clear();
        script->SetDebug(scriptDebug);
        // Set to the opposite, so that the query can agree with the script during the run only by
        // taking over its setting.
        query.SetDebug(!scriptDebug);
        std::vector<bool> during;
        script->BeforeExecute = [&](TDAScript*, std::string&, bool&) { during.push_back(query.Debug()); };
        script->Execute();
        // One entry for each of the two statements.
        EXPECT_EQ(during, std::vector<bool>(2, scriptDebug));
        // The query's own setting is back once the run is over.
        EXPECT_EQ(query.Debug(), !scriptDebug);
        std::vector<const data::TComponent*> traced;
        for (const testing::THookCall& call : hook.calls)
            traced.push_back(call.component);
        // Only a component being debugged reaches the hook without a monitor.
        EXPECT_EQ(traced.empty(), !scriptDebug);
        // Each traced call comes from the query and none from the script; with nothing traced both
        // counts are zero.
        EXPECT_EQ(std::count(traced.begin(), traced.end(), &query), static_cast<long>(traced.size()));
    }
    script->SetDataSet(nullptr);
}

TEST_F(MyScriptTest, ExecuteNextRunsOneStatementAtATime) {
    // Outside Execute nothing is batched; the text's delimiter starts over with the text.
    script->SetUseOptimization(true);
    script->SetSQL("INSERT INTO " + table + " VALUES (1, NULL);\nDELIMITER $$\nINSERT INTO " + table +
                   " VALUES (2, NULL)$$\n");
    std::vector<std::string> steps;
    // Call 1 inserts row 1, call 2 takes the DELIMITER command, call 3 inserts row 2 and call 4
    // finds nothing left. Call 5 starts over and cuts at ";" again, so "$$" is no longer in force;
    // call 6 is the DELIMITER command once more.
    for (int call = 0; call < 6; ++call) {
        const bool more = script->ExecuteNext();
        steps.push_back(std::string(more ? "more " : "end ") + Values());
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"more 1;", "more 1;", "more 1;2;", "end 1;2;", "more 1;1;2;",
                                               "more 1;1;2;"}));
    EXPECT_TRUE(shown.empty()) << shown[0];
}

TEST_F(MyScriptTest, RunsFilesInTheirEncodings) {
    const std::string text =
        "INSERT INTO " + table + " VALUES (1, 'é€😀');\nINSERT INTO " + table + " VALUES (2, 'x');\n";
    // The byte order mark of little-endian UTF-16. The loop accordingly writes the low byte of
    // each unit first; the emoji lies outside the basic plane and becomes two units, four bytes.
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : rtl::Utf8ToUtf16(text)) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const std::string expected = "1=é€😀;2=x;";
    // The same text as UTF-8 without a mark, as UTF-8 with one, and as UTF-16. Each must give the
    // same rows.
    for (const std::string& bytes : {text, "\xEF\xBB\xBF" + text, utf16}) {
        raw->Execute("DELETE FROM " + table);
        shown.clear();
        script->ExecuteFile(TempFile(bytes));
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
        EXPECT_EQ(Values(), expected);
    }
    // The empty file is made just for its name, to which a suffix is added so that no such file
    // exists.
    EXPECT_THROW(script->ExecuteFile(TempFile("") + ".missing"), rtl::Exception);
}

TEST_F(MyScriptTest, RunsThroughAnAssignedDataSet) {
    TMyQuery query;
    query.SetConnection(connection.get());
    script->SetDataSet(&query);
    script->SetSQL("INSERT INTO " + table + " VALUES (1, NULL); SELECT n FROM " + table + ";");
    script->Execute();
    // The query stays open after the run with the rows of the SELECT, so the application can read
    // them.
    ASSERT_TRUE(query.Active());
    EXPECT_EQ(query.Fields()[0]->AsInteger(), 1);
    script->SetDataSet(nullptr);
}

TEST_F(MyScriptTest, BatchesStatementsWithOptimization) {
    script->SetUseOptimization(true);
    std::vector<std::string> after;
    script->AfterExecute = [&](TDAScript*, const std::string& sql) { after.push_back(sql); };
    script->SetSQL("INSERT INTO " + table + " VALUES (1, NULL); INSERT INTO " + table + " VALUES (2, NULL);");
    script->Execute();
    EXPECT_EQ(Values(), "1;2;");
    // Statements sent together are still reported one by one.
    EXPECT_EQ(after.size(), 2u);
}

} // namespace
} // namespace components
