/*
 * Checks how a TDBAProgram loads, compiles, finds and runs routines, first against a scripted
 * connection and then against a real MariaDB server. In the scripted tests the reply to a
 * statement is set under its SQL text before the call that sends it. The server tests set up their
 * settings and objects first, partly through a separate raw session, and only then open the
 * program's own connection. Line breaks run through several tests: a loaded text gets CR LF, while
 * statements sent from the main block have CR LF turned into LF.
 */
#include "engine/server/uDBAProgram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uDBAConnection.h"
#include "engine/local/uCompiler.h"
#include "engine/model/uDebugger.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBABlock.h"
#include "platform/rtl/Utf.h"
#include "support/ErrorText.h"
#include "support/FakeConnection.h"
#include "support/MariaDBConnection.h"
#include "support/TestServer.h"

namespace engine {
namespace {

// The definition is the third column, index 2, so the rows given with these columns are name,
// sql_mode, text, in that order.
const std::vector<testsupport::FetchedColumn> kShowCreateColumns = {
    {"Procedure"}, {"sql_mode"}, {"Create Procedure"}};

// Looks for an LF with no CR right before it. Testing i == 0 first keeps text[i - 1] from reading
// before the start. "a\r\nb" gives false, "\nb" and "a\n" give true, and an empty text gives
// false; a CR without an LF is not looked for.
bool HasBareLineFeed(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) return true;
    return false;
}

class DBAProgramTest : public ::testing::Test {
protected:
    // The body runs after the member initializers, so the program already holds the connection
    // when it is opened.
    DBAProgramTest() { connection->Connect(); }

    // The statements the main block sends when it runs with the text.
    std::vector<std::string> StatementsOfMain(std::u16string_view text) {
        TRoutine& main = program.MainRoutine();
        main.SetText(std::u16string(text));
        main.Compile();
        // The run sends "show warnings" after the statement, so its reply has to be in place
        // before RunProgram. No rows means there is no warning to handle.
        connection->AnswerRows("show warnings", {{"Level"}, {"Code"}, {"Message"}}, {});
        // Drops whatever was recorded up to here, so the returned list holds only what the run
        // itself sends.
        connection->ClearStatements();
        RunProgram(program, CreateNullDebugger());
        return connection->Statements();
    }

    // Declared before program because program's initializer takes this pointer; swapping the two
    // would pass on a connection not yet constructed.
    std::shared_ptr<testsupport::FakeConnection> connection = std::make_shared<testsupport::FakeConnection>();
    TDBAProgram program{std::make_shared<TSchema>(), connection};
};

TEST_F(DBAProgramTest, HandlerCallStackKeepsTheNewestFirst) {
    auto block = std::dynamic_pointer_cast<IDBABlock>(program.CreateBlock());
    TDBAHandler& first = block->AddHandler(hkContinue, std::make_unique<TNotFoundConditionValue>(),
                                           std::make_shared<TCompositeStatement>());
    // The reference from the first AddHandler is still used after this second call, so a block
    // must keep its handlers at fixed addresses when more are added.
    TDBAHandler& second = block->AddHandler(hkExit, std::make_unique<TSQLExceptionConditionValue>(),
                                            std::make_shared<TCompositeStatement>());
    THandlerCallStack& stack = program.HandlerCallStack();
    // Top gives null on an empty stack, so callers can test it without asking for Count first.
    EXPECT_EQ(stack.Top(), nullptr);
    stack.Push(first, u"No data", true, "02000", 1329, 0);
    stack.Push(second, u"Duplicate", false, "23000", 1062, 1);
    ASSERT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.Top()->Handler, &second);
    EXPECT_EQ(stack.Top()->ErrorCode, 1062);
    // Items counts from the newest entry: with two pushed, index 1 is the one pushed first.
    EXPECT_EQ(stack.Items(1).Message, u"No data");
    EXPECT_TRUE(stack.Items(1).Warning);
    EXPECT_EQ(stack.Items(1).Frame, 0);
    EXPECT_EQ(stack.Top()->Frame, 1);
    // A handler is active anywhere on the stack, not only at the top: first lies under second here
    // and still counts.
    EXPECT_TRUE(stack.IsActive(first));
    stack.Pop();
    EXPECT_EQ(stack.Top()->Handler, &first);
    EXPECT_FALSE(stack.IsActive(second));
    stack.Pop();
    EXPECT_EQ(stack.Top(), nullptr);
}

// A routine the server does not give runs on the server; a lost connection ends the load instead (it
// is reported once, by the connection's handler), not a "cannot load" of its own.
TEST_F(DBAProgramTest, ALostConnectionEndsALoadWhereAMissingRoutineReadsAsNone) {
    connection->Fail("SHOW CREATE PROCEDURE `fake_db`.`missing`", 1305, "42000",
                     "PROCEDURE missing does not exist");
    // Error 1305 turns into a null result, whereas 2013 on the same kind of query below is thrown
    // to the caller.
    EXPECT_EQ(program.GetProcedure("missing", "fake_db", false), nullptr);

    int lost = 0;
    connection->SetOnConnectionLost([&](core::IDBAConnection*) { ++lost; });
    connection->Fail("SHOW CREATE PROCEDURE `fake_db`.`p`", 2013, "HY000",
                     "Lost connection to server during query");
    EXPECT_THROW(program.GetProcedure("p", "fake_db", false), core::EDBAConnectionLost);
    EXPECT_EQ(lost, 1);
    // The interrupted load must leave no entry behind, or a later lookup would find a routine
    // without its text.
    EXPECT_EQ(program.FindProcedure("`fake_db`.`p`"), nullptr);
}

TEST_F(DBAProgramTest, LoadedRoutineWithACompileErrorRaisesItOnlyWhenAsked) {
    connection->AnswerRows("SHOW CREATE PROCEDURE `fake_db`.`bad`", kShowCreateColumns,
                           {{"bad", "", "CREATE PROCEDURE bad()\nBEGIN\n  USE other;\nEND"}});
    // With the last argument true, the load also compiles the routine, and the compile error
    // reaches the caller.
    EXPECT_EQ(testsupport::ErrorOf([&] { program.GetProcedure("bad", "fake_db", true); }),
              "ENotAllowed: 'USE other' is not allowed here");
    // The routine stays in the program although its compilation raised, which is why it can be
    // found here. It is removed so that the second load starts without it.
    program.RemoveRoutine(*program.FindProcedure("`fake_db`.`bad`"));

    program.SetRaiseCompileErrors(false);
    TRoutine* routine = program.GetProcedure("bad", "fake_db", true);
    ASSERT_TRUE(routine);
    // With raising switched off, the caller gets the routine anyway and has to look at Compiled to
    // learn that it failed.
    EXPECT_FALSE(routine->Compiled());
    EXPECT_EQ(routine->Text(), u"CREATE PROCEDURE bad()\r\nBEGIN\r\n  USE other;\r\nEND");
}

// A stored routine's text is its definition. An unclosed quote in the header runs to the end of
// the text, which then reads as one statement for the server: not the routine, but an error.
TEST_F(DBAProgramTest, AStoredRoutinesTextMustBeItsDefinition) {
    // The backtick after the name opens a quoted identifier that has no closing partner, so BEGIN
    // and END are swallowed by it and never seen as keywords.
    TRoutine& broken =
        program.AddProcedure("`fake_db`.`broken`", u"CREATE PROCEDURE broken`()\nBEGIN\n  SELECT 1;\nEND");
    EXPECT_EQ(testsupport::ErrorOf([&] { broken.Compile(); }),
              "ENotAllowed: 'CREATE PROCEDURE broken`()\nBEGIN\n  SELECT 1;\nEND' is not allowed here");
    EXPECT_FALSE(broken.Compiled());

    // A body of one statement without BEGIN ... END is the definition's own.
    TRoutine& single = program.AddProcedure("`fake_db`.`single`", u"CREATE PROCEDURE single() SELECT 1");
    single.Compile();
    EXPECT_TRUE(single.Compiled());
    // The lone SELECT becomes the one entry of the routine's block, so code walking the statements
    // needs no special case for a body without BEGIN.
    EXPECT_EQ(single.Block()->GetStatements()->Count(), 1);
}

// A body that is one compound statement holds every statement a BEGIN ... END may: its lists are
// the routine's own, not statements outside its definition.
TEST_F(DBAProgramTest, ABodyOfOneCompoundStatementCompiles) {
    // Covers loops with and without labels, LEAVE and ITERATE, IF with ELSEIF and ELSE, both forms
    // of CASE and a nested BEGIN, then two plain statements. Semicolons inside a compound body
    // must not end the definition.
    const char* const bodies[] = {
        "WHILE x > 0 DO SET x = x - 1; INSERT INTO t VALUES (x); END WHILE",
        "REPEAT INSERT INTO t VALUES (x); SET x = x - 1; UNTIL x <= 0 END REPEAT",
        "l: LOOP IF x <= 0 THEN LEAVE l; END IF; INSERT INTO t VALUES (x); SET x = x - 1; END LOOP l",
        "w: WHILE x > 0 DO SET x = x - 1; IF x = 1 THEN ITERATE w; END IF; SELECT x; END WHILE w",
        "IF x > 1 THEN INSERT INTO t VALUES (x); ELSEIF x = 1 THEN SELECT 1; ELSE DO 0; END IF",
        "CASE x WHEN 1 THEN INSERT INTO t VALUES (1); ELSE SELECT x; INSERT INTO t VALUES (x); END CASE",
        "CASE WHEN x > 2 THEN INSERT INTO t VALUES (x); ELSE BEGIN SELECT x; END; END CASE",
        "INSERT INTO t VALUES (x)",
        "VALUES (1)",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        TRoutine& routine = program.AddProcedure(
            "`fake_db`.`p`", rtl::Utf8ToUtf16(std::string("CREATE PROCEDURE p(x INT) ") + body));
        EXPECT_EQ(testsupport::ErrorOf([&] { routine.Compile(); }), "no error");
        EXPECT_TRUE(routine.Compiled());
        // Every round uses the same name, so the routine has to go before the next AddProcedure.
        // The reference must not be used after this.
        program.RemoveRoutine(routine);
    }
}

TEST_F(DBAProgramTest, RoutineWithoutReadableTextIsNotLoaded) {
    // A user with EXECUTE only gets the routine's row with a NULL text.
    connection->AnswerRows("SHOW CREATE PROCEDURE `fake_db`.`hidden`", kShowCreateColumns,
                           {{"hidden", "", std::nullopt}});
    // The same NULL text shows in two ways: LoadRoutineText throws, while GetProcedure below
    // returns null and adds nothing to the program.
    EXPECT_EQ(testsupport::ErrorOf([&] { LoadRoutineText(*connection, "`fake_db`.`hidden`", rkProcedure); }),
              "ERoutineTextUnavailable: The text of PROCEDURE `fake_db`.`hidden` is not available");
    EXPECT_EQ(program.GetProcedure("hidden", "fake_db", true), nullptr);
    EXPECT_EQ(program.ProcedureCount(), 0);
}

TEST_F(DBAProgramTest, RunsTheMainBlockOnTheServer) {
    // BEGIN and END are handled locally; only the inner statement is sent, without its semicolon,
    // followed by the query for warnings.
    EXPECT_EQ(StatementsOfMain(u"BEGIN\n  SELECT 1;\nEND"),
              (std::vector<std::string>{"SELECT 1", "show warnings"}));
    // The main block belongs to no stored schema and reports the connection's database, without
    // backticks. A stored routine's schema comes back quoted.
    EXPECT_EQ(GetRoutineSchema(program.MainRoutine()), "fake_db");
}

// Tokens that span lines get their own breaks back, however many, and the tokens between them stay
// as they are. A CR LF typed in the program is the editor's own and goes as LF.
TEST_F(DBAProgramTest, SendsAStatementWithTheBreaksAsWritten) {
    // Inside the string, 'a\r\nb\rc' loses only the CR of its CR LF pair and keeps the lone CR
    // before c. Between 1 and AS, "\n\n\r\n" becomes three LFs, so the number of breaks is
    // unchanged.
    EXPECT_EQ(StatementsOfMain(
                  u"BEGIN\n  SELECT 'a\r\nb\rc' AS x,\r  /* one\n two */ 1\n\n\r\n   AS y, `q\nr`;\nEND"),
              (std::vector<std::string>{"SELECT 'a\nb\rc' AS x,\r  /* one\n two */ 1\n\n\n   AS y, `q\nr`",
                                        "show warnings"}));
}

class DBAProgramServerTest : public ::testing::Test {
protected:
    // Called by each test rather than by a constructor, because the test chooses the user and
    // prepares the server first. The program is built last, since it takes the connection.
    void Connect(const testsupport::ServerSettings& settings) {
        connection = std::make_shared<testsupport::MariaDBConnection>(settings);
        connection->Connect();
        program = std::make_unique<TDBAProgram>(std::make_shared<TSchema>(), connection);
    }

    std::shared_ptr<testsupport::MariaDBConnection> connection;
    std::unique_ptr<TDBAProgram> program;
};

TEST_F(DBAProgramServerTest, LoadsCompilesAndDropsRoutinesOfTheServer) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings, settings.database);
    // Clears what an aborted earlier run may have left, which would make the CREATE fail.
    session.Execute("DROP PROCEDURE IF EXISTS dbaprogramtest_lines");
    session.Execute("CREATE PROCEDURE dbaprogramtest_lines(IN a INT)\nBEGIN\n  SELECT a;\nEND");
    Connect(settings);
    const std::string name = "`" + settings.database + "`.`dbaprogramtest_lines`";

    const std::u16string text = LoadRoutineText(*connection, name, rkProcedure);
    // Searches for the part from the parameters on, since the server writes the header itself and
    // adds a DEFINER clause.
    EXPECT_NE(text.find(u"(IN a INT)\r\nBEGIN\r\n  SELECT a;\r\nEND"), std::u16string::npos);
    EXPECT_FALSE(HasBareLineFeed(text));

    TRoutine* routine = program->GetProcedure("dbaprogramtest_lines", settings.database, true);
    ASSERT_TRUE(routine);
    EXPECT_TRUE(routine->Compiled());
    EXPECT_EQ(routine->Name(), name);
    // The body declares nothing, so the one symbol is the parameter a.
    EXPECT_EQ(routine->Block()->SymbolCount(), 1);
    EXPECT_EQ(program->GetRoutineText(*routine), text);
    EXPECT_EQ(GetRoutineSchema(*routine), "`" + settings.database + "`");
    EXPECT_EQ(GetRoutineSchema(program->MainRoutine()), settings.database);

    EXPECT_TRUE(RoutineExistsOnServer(*routine));
    DropRoutine(*connection, routine->Name(), rkProcedure);
    // The same routine object now gives the other answer, so the check must ask the server each
    // time and not rely on what was loaded.
    EXPECT_FALSE(RoutineExistsOnServer(*routine));
}

// The server's own sys schema is on every server; its routines are real ones, with user variables
// whose names hold dots (@sys.tmp.table_exists.SQL) and column aliases written as strings without
// AS (x 'AS y'). Only the one that reads GET DIAGNOSTICS, a statement the grammar has not, fails.
TEST_F(DBAProgramServerTest, TheSysSchemasRoutinesCompile) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings, settings.database);
    const auto routines = session.Query(
        "SELECT ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = 'sys' "
        "ORDER BY ROUTINE_NAME");
    ASSERT_GT(routines.size(), 40u);
    Connect(settings);
    std::vector<std::string> uncompiled;
    for (const auto& row : routines) {
        const std::string& name = *row[0];
        try {
            *row[1] == "PROCEDURE" ? program->GetProcedure(name, "sys", true)
                                   : program->GetFunction(name, "sys", true);
        } catch (const rtl::Exception& error) {
            // Collects the failure and goes on, so one run lists every routine that does not
            // compile.
            uncompiled.push_back(name + ": " + error.Message());
        }
    }
    // Exactly one entry is expected: a new failure breaks this, and so does support for GET
    // DIAGNOSTICS, after which the list should be empty.
    EXPECT_THAT(uncompiled, testing::ElementsAre(testing::AllOf(testing::StartsWith("ps_thread_trx_info: "),
                                                                testing::HasSubstr("near 'GET'"))));
}

TEST_F(DBAProgramServerTest, MissingRoutineIsNotFound) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    Connect(settings);
    const std::string name = "`" + settings.database + "`.`dbaprogramtest_nosuch`";
    try {
        LoadRoutineText(*connection, name, rkFunction);
        // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW
        // because the error code is checked as well.
        ADD_FAILURE() << "loaded";
    } catch (const core::EDBAConnectionException& error) {
        EXPECT_EQ(error.ErrorCode(), 1305);
    }
    EXPECT_EQ(program->GetFunction("dbaprogramtest_nosuch", settings.database, true), nullptr);
    EXPECT_EQ(program->FunctionCount(), 0);
}

TEST_F(DBAProgramServerTest, RoutineTheUserMayRunButNotReadIsNotLoadable) {
    const auto settings = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(settings, settings.database);
    session.Execute("DROP PROCEDURE IF EXISTS dbaprogramtest_hidden");
    session.Execute("CREATE PROCEDURE dbaprogramtest_hidden() BEGIN SELECT 1; END");
    // The account is not dropped at the end, so a later run finds it again. IF NOT EXISTS leaves
    // an existing account as it is, password included.
    session.Execute("CREATE USER IF NOT EXISTS 'dbaprogramtest_u'@'%' IDENTIFIED BY 'dbaprogramtest_pw'");
    session.Execute("GRANT EXECUTE ON `" + settings.database + "`.* TO 'dbaprogramtest_u'@'%'");
    // A copy, so that the raw session keeps the first user, whose rights are needed for the DROP
    // at the end.
    testsupport::ServerSettings executeOnly = settings;
    executeOnly.user = "dbaprogramtest_u";
    executeOnly.password = "dbaprogramtest_pw";
    Connect(executeOnly);

    const std::string name = "`" + settings.database + "`.`dbaprogramtest_hidden`";
    // The server shows the routine, without its text.
    EXPECT_TRUE(connection->Evaluate(rtl::Utf8ToUtf16("SHOW CREATE PROCEDURE " + name), false, 2)->IsNull());
    EXPECT_THROW(LoadRoutineText(*connection, name, rkProcedure), ERoutineTextUnavailable);
    EXPECT_EQ(program->GetProcedure("dbaprogramtest_hidden", settings.database, true), nullptr);
    EXPECT_EQ(program->ProcedureCount(), 0);
    session.Execute("DROP PROCEDURE dbaprogramtest_hidden");
}

} // namespace
} // namespace engine
