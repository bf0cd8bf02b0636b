/*
 * Compiles small routines and checks against a live server that the SQL written for their local
 * variables is accepted and yields the values the routine would. Each test calls Start, sets the
 * text of the main routine, compiles it and takes its BEGIN ... END block as statement 0 of the
 * main block. Two tests then set the locals' session variables by hand and send the compiled
 * texts, one only inspects the text, and the last lets the interpreter do the whole run. Session
 * variables belong to one connection, so they are set on the same connection that runs the texts,
 * while a second session creates, checks and drops the table.
 */
#include "engine/server/uDBAStatementBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/uDebugger.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBABlock.h"
#include "engine/server/uDBAProgram.h"
#include "engine/server/uDBAStatements.h"
#include "platform/rtl/Utf.h"
#include "support/MariaDBConnection.h"
#include "support/TestServer.h"

namespace engine {
namespace {

// The column of every row of the data set, joined with ",".
std::string Column(data::TDataSet& dataSet) {
    std::string values;
    // Reads only the first field of each row and leaves the data set at its end.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        values += (values.empty() ? "" : ",") + dataSet.Fields()[0]->AsString();
    return values;
}

// A program over a connection to the test server, and a table of the test's own with its rows,
// dropped when the test ends.
class DBACompilerServerTest : public testing::Test {
protected:
    // Must come first in a test, since the other members stay empty until it runs. The names and
    // rows go into the SQL as given, so they must already be valid SQL.
    void Start(const std::string& tableName, const std::string& columns, const std::string& rows) {
        const auto settings = VELTRANE_REQUIRE_SERVER();
        session.emplace(settings, settings.database);
        table = tableName;
        // The leading DROP clears a table left by a run that ended before TearDown.
        session->Execute("DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (" + columns +
                         "); INSERT INTO " + table + " VALUES " + rows);
        connection = std::make_shared<testsupport::MariaDBConnection>(settings);
        connection->Connect();
        program = std::make_unique<TDBAProgram>(std::make_shared<TSchema>(), connection);
    }

    void TearDown() override {
        program.reset();
        // The session is empty when Start did not get as far as opening it, and then there is no
        // table to drop.
        if (session) session->Execute("DROP TABLE IF EXISTS " + table);
    }

    // Separate from the program's connection, so the table cannot be a TEMPORARY one: both have to
    // see it.
    std::optional<testsupport::RawSession> session;
    std::string table;
    std::shared_ptr<testsupport::MariaDBConnection> connection;
    // Declared last, so it is destroyed before the connection it uses.
    std::unique_ptr<TDBAProgram> program;
};

// The texts the compiler writes are run by the server as the routine's statements would be.
TEST_F(DBACompilerServerTest, RewrittenTextsRunOnTheServer) {
    Start("dbacompilerservertest_t", "id INT PRIMARY KEY, v VARCHAR(10)",
          "(1, 'a'), (2, 'b\\\\'), (3, 'c'), (4, 'd'), (5, 'e')");
    TRoutine& main = program->MainRoutine();
    // The declarations, the cursor's included, are not statements of the block: index 0 is the
    // plain SELECT, 1 the SELECT ... INTO and 2 the UPDATE.
    main.SetText(
        u"BEGIN\n"
        "  DECLARE n, skip, total INT;\n"
        "  DECLARE c CURSOR FOR SELECT id FROM dbacompilerservertest_t ORDER BY id LIMIT n OFFSET skip;\n"
        "  SELECT id FROM dbacompilerservertest_t WHERE v <> 'b\\\\' ORDER BY id LIMIT skip, n;\n"
        "  SELECT SUM(id) INTO total FROM dbacompilerservertest_t WHERE id > skip;\n"
        "  UPDATE dbacompilerservertest_t SET v = 'z' WHERE id > total ORDER BY id LIMIT n;\n"
        "END");
    main.Compile();
    const auto block = std::dynamic_pointer_cast<IDBABlock>(main.Block()->GetStatements()->GetStatement(0));
    ASSERT_TRUE(block);
    const auto sessionName = [&](const char* name) {
        return std::dynamic_pointer_cast<TDBAVariable>(block->FindSymbol(name))->SessionName();
    };
    const auto statementText = [&](int index) {
        const auto statement =
            std::dynamic_pointer_cast<TDBAServerSideStatement>(block->GetStatements()->GetStatement(index));
        return statement->Text();
    };
    // What the push of n = 2, skip = 1 and total = 2 leaves on the server.
    connection->ExecSQL("SET " + sessionName("n") + "=2");
    connection->ExecSQL("SET " + sessionName("skip") + "=1");
    connection->ExecSQL("SET " + sessionName("total") + "=2");

    data::TDataSet& cursor = block->GetCursor(0).DataSet();
    cursor.Open();
    // LIMIT 2 OFFSET 1 over the ids 1 to 5 skips 1 and returns 2 and 3.
    EXPECT_EQ(Column(cursor), "2,3");
    cursor.Close();
    // The filter drops row 2, whose value ends in a backslash, leaving 1, 3, 4, 5; skipping one
    // and taking two gives 3 and 4.
    EXPECT_EQ(Column(*connection->Execute(statementText(0))->GetDataSet()), "3,4");
    connection->ExecSQL(statementText(1));
    // The ids above skip = 1 add up to 2 + 3 + 4 + 5 = 14.
    EXPECT_EQ(connection->Evaluate(rtl::Utf8ToUtf16(sessionName("total")), true, 0)->AsSQL(), "14");
    // The SELECT ... INTO left 14 in total, and with that the UPDATE's id > total would match no
    // row.
    connection->ExecSQL("SET " + sessionName("total") + "=2");
    // Rows 3, 4 and 5 pass id > 2, and LIMIT 2 stops the update after 3 and 4.
    EXPECT_EQ(connection->ExecSQL(statementText(2)), 2);
    EXPECT_EQ(session->Scalar("SELECT GROUP_CONCAT(v ORDER BY id) FROM dbacompilerservertest_t"),
              "a,b\\,z,z,e");
}

// A local in a window's frame bound reaches the server (which may refuse it there); a window's
// name is never a local's.
TEST_F(DBACompilerServerTest, FrameBoundsReadLocalsWindowNamesDoNot) {
    Start("dbacompilerservertest_w", "id INT", "(1), (2), (3)");
    TRoutine& main = program->MainRoutine();
    // The local w shares its name with the window, so a rename that went by name alone would also
    // change OVER w and the WINDOW clause.
    main.SetText(u"BEGIN\n"
                 "  DECLARE k INT DEFAULT 1;\n"
                 "  DECLARE w INT DEFAULT 2;\n"
                 "  SELECT SUM(id) OVER w AS s FROM dbacompilerservertest_w\n"
                 "    WINDOW w AS (ORDER BY id ROWS BETWEEN k PRECEDING AND CURRENT ROW);\n"
                 "END");
    main.Compile();
    const auto block = std::dynamic_pointer_cast<IDBABlock>(main.Block()->GetStatements()->GetStatement(0));
    ASSERT_TRUE(block);
    const auto statement =
        std::dynamic_pointer_cast<TDBAServerSideStatement>(block->GetStatements()->GetStatement(0));
    ASSERT_TRUE(statement);
    // The text is only inspected, not sent, so the test holds whether or not the server accepts a
    // variable in a frame bound.
    const std::string text = statement->Text();
    const auto sessionName = [&](const char* name) {
        return std::dynamic_pointer_cast<TDBAVariable>(block->FindSymbol(name))->SessionName();
    };
    EXPECT_NE(text.find(sessionName("k")), std::string::npos) << text;
    EXPECT_EQ(text.find(sessionName("w")), std::string::npos) << text;
    EXPECT_NE(text.find("OVER w AS s"), std::string::npos) << text;
    EXPECT_NE(text.find("WINDOW w AS ("), std::string::npos) << text;
}

TEST_F(DBACompilerServerTest, ServerSideExpressionsEvaluateOnTheServer) {
    Start("dbacompilerservertest_e", "id INT", "(1), (2), (3)");
    const struct {
        const char* expression;
        // The result when x is 2: for example, no id above 2 equals 2, so the IN case gives 0, and
        // ABS(2 - 5) gives 3.
        const char* value;
    } cases[] = {
        {"x = ANY (SELECT id FROM dbacompilerservertest_e)", "1"},
        {"x IN (SELECT id FROM dbacompilerservertest_e WHERE id > x)", "0"},
        {"ABS(x - 5)", "3"},
        {"'a2' LIKE CONCAT('%', x)", "1"},
        {"DATEDIFF(CURRENT_DATE, CURDATE())", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TRoutine& main = program->MainRoutine();
        // Each case replaces the text of the same main routine, so the block and expression must
        // be fetched again after compiling.
        main.SetText(rtl::Utf8ToUtf16(std::string("BEGIN DECLARE x INT; SET x = ") + c.expression + "; END"));
        main.Compile();
        const auto block = std::dynamic_pointer_cast<IBlock>(main.Block()->GetStatements()->GetStatement(0));
        const auto set = std::dynamic_pointer_cast<IAssignation>(block->GetStatements()->GetStatement(0));
        const auto expression = std::dynamic_pointer_cast<TDBAServerSideExpression>(set->GetExpression());
        // The cast gives null if the compiler built the expression for local evaluation, which
        // would leave nothing to send.
        ASSERT_TRUE(expression);
        // Sets just the locals the expression reports using; x is the only one declared.
        for (const auto& variable : expression->Variables())
            connection->ExecSQL("SET " + variable->SessionName() + "=2");
        EXPECT_EQ(connection->Evaluate(expression->Text(), true, 0)->AsSQL(), c.value);
    }
}

// A LIMIT count from a local variable works under the debugger as in the routine on the server.
TEST_F(DBACompilerServerTest, LocalLimitCountRunsUnderTheInterpreter) {
    Start("dbacompilerservertest_l", "id INT", "(1), (2), (3), (4)");
    TRoutine& main = program->MainRoutine();
    main.SetText(
        u"BEGIN\n"
        "  DECLARE n INT DEFAULT 3;\n"
        "  DECLARE total INT;\n"
        "  SELECT SUM(id) INTO total FROM (SELECT id FROM dbacompilerservertest_l ORDER BY id LIMIT n) q;\n"
        "END");
    main.Compile();
    // No session variable is set by hand here: the run itself has to carry n to the server and
    // bring total back.
    RunProgram(*program, CreateNullDebugger());
    const auto block = std::dynamic_pointer_cast<IBlock>(main.Block()->GetStatements()->GetStatement(0));
    // The first three ids give 1 + 2 + 3 = 6; without the limit the sum would be 10.
    EXPECT_EQ(block->FindSymbol("total")->GetValue()->AsSQL(), "6");
}

} // namespace
} // namespace engine
