/*
 * Turns what one SQL call produces into a list of strings, so that a native run and a debugger run
 * can be held against one expectation. Both ways write the same form, result sets first and the
 * error last: one reads data sets from the connection, the other the output messages the debugger
 * collected. The two runs use separate sessions on one scenario database, the server's first, and
 * nothing is reset between them, so rows the first run commits are there for the second.
 */
#include "engine/server/BothWaysTestSupport.h"

#include <gmock/gmock.h>

namespace engine {

void PrintTo(const TBothWaysCase& c, std::ostream* os) {
    *os << c.name;
}

namespace {

// Columns a and b with the rows (1, NULL) and (2, x) give "a,b:1|NULL;2|x"; without rows the text
// ends at the colon, "a,b:".
std::string Describe(data::TDataSet& dataSet) {
    std::string text;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        text += (i > 0 ? "," : "") + dataSet.Fields()[i]->DisplayLabel();
    text += ":";
    bool first = true;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next(), first = false) {
        if (!first) text += ";";
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            data::TField* field = dataSet.Fields()[i];
            text += (i > 0 ? "|" : "") + (field->IsNull() ? std::string("NULL") : field->AsString());
        }
    }
    return text;
}

// Gives "error 1062: <message>", or "error 1062 (23000): <message>" when the SQLSTATE is asked
// for.
std::string ErrorText(const core::EDBAConnectionException& error, bool withState) {
    const std::string state = withState ? " (" + error.SQLState() + ")" : "";
    return "error " + std::to_string(error.ErrorCode()) + state + ": " + error.ErrorMessage();
}

} // namespace

std::vector<std::string> CallOnServer(core::IDBAConnection& connection, const std::string& call,
                                      bool withState) {
    // Declared outside the try, so result sets read before a failure stay in the list and the
    // error follows them.
    std::vector<std::string> results;
    try {
        auto result = connection.Execute(call);
        for (;;) {
            // A result without a result set, such as the closing status of a CALL, adds no entry.
            if (result->HasResultSet()) results.push_back(Describe(*result->GetDataSet()));
            if (!result->HasMoreResults()) break;
            result = result->GetNextResult();
        }
    } catch (const core::EDBAConnectionException& error) {
        results.push_back(ErrorText(error, withState));
    }
    return results;
}

namespace {

// What the statements run after a call on its session read, appended to the call's own results.
std::vector<std::string> WithWhatFollows(std::vector<std::string> results, core::IDBAConnection& connection,
                                         const std::vector<std::string>& after) {
    // The SQLSTATE is asked for here whatever the call itself used, so an error in these
    // statements reads "error <code> (<state>): ...".
    for (const std::string& sql : after)
        for (std::string& result : CallOnServer(connection, sql, true))
            results.push_back(std::move(result));
    return results;
}

} // namespace

std::vector<std::string> CallUnderTheDebugger(TDBAProgramRunner& runner, const std::string& call,
                                              bool withState) {
    std::vector<std::string> results;
    // Held back until the outputs are read, so that the error comes last, as in CallOnServer.
    std::string error;
    try {
        runner.CompileMain("BEGIN " + call + "; END");
        RunProgram(runner.program, runner.debugger);
    } catch (const core::EDBAConnectionException& failure) {
        error = ErrorText(failure, withState);
    }
    for (const TOutputMessage& message : runner.debugger->outputs) {
        if (message.kind != mkQueryResult || message.headings.empty()) continue;
        std::string text;
        for (std::size_t i = 0; i < message.headings.size(); ++i)
            text += (i > 0 ? "," : "") + message.headings[i];
        text += ":";
        // A row is already one text here, so its values must come joined by "|" to agree with
        // Describe.
        for (std::size_t i = 0; i < message.rows.size(); ++i)
            text += (i > 0 ? ";" : "") + message.rows[i];
        results.push_back(text);
    }
    if (!error.empty()) results.push_back(error);
    return results;
}

// Creates the routines under their own sql_mode in a database of the case's, then runs the call on
// the server and under the debugger, each on a session of its own with the case's settings: both
// give `expected`, followed by what the `after` statements read. Unless `stepsAll`, a routine the
// debugger cannot step into runs on the server, as in the program.
void ExpectCallAsOnTheServer(const std::string& database, const std::vector<std::string>& setup,
                             const std::vector<std::string>& session, const std::string& call,
                             const std::vector<std::string>& after, const std::vector<std::string>& expected,
                             bool withState, bool stepsAll) {
    const auto& settings = VELTRANE_REQUIRE_SERVER();
    TScenarioDatabase scenario(settings, database);
    for (const std::string& sql : setup)
        scenario.Execute(sql);
    scenario.Execute("SET sql_mode = DEFAULT");

    // A message naming a routine names its database "db".
    const auto named = [&scenario](std::vector<std::string> results) {
        // With a database named agree_x, "agree_x.p" becomes "db.p". The search starts again after
        // each replacement, so it ends only if the new text does not contain the name and its dot
        // again.
        for (std::string& result : results)
            for (std::size_t at; (at = result.find(scenario.name + ".")) != std::string::npos;)
                result.replace(at, scenario.name.size(), "db");
        return results;
    };
    const auto server = scenario.Connect();
    for (const std::string& sql : session)
        server->ExecSQL(sql);
    EXPECT_THAT(named(WithWhatFollows(CallOnServer(*server, call, withState), *server, after)),
                testing::ElementsAreArray(expected))
        << "server";

    TDBAProgramRunner runner(scenario.Connect());
    runner.program.SetRaiseCompileErrors(stepsAll);
    for (const std::string& sql : session)
        runner.connection->ExecSQL(sql);
    // The call is an argument, so it has finished before WithWhatFollows sends the first `after`
    // statement on the same connection.
    EXPECT_THAT(
        named(WithWhatFollows(CallUnderTheDebugger(runner, call, withState), *runner.connection, after)),
        testing::ElementsAreArray(expected))
        << "debugger";
}

void PrintTo(const TProcedureCase& c, std::ostream* os) {
    *os << c.name;
}

void ExpectProcedureAsOnTheServer(const std::string& prefix, std::vector<std::string> setup,
                                  const std::string& declarations, const TProcedureCase& c, bool stepsAll) {
    // Comes after the caller's setup and right before the CREATE, so the case's mode governs p and
    // not the tables and routines made earlier.
    setup.push_back(std::string("SET sql_mode = ") +
                    (c.sqlMode ? "'" + std::string(c.sqlMode) + "'" : "DEFAULT"));
    // The parts are joined as they are: `declarations` must end with its own semicolon.
    setup.push_back("CREATE PROCEDURE p() BEGIN " + declarations + c.body + " END");
    ExpectCallAsOnTheServer(prefix + c.name, setup, {}, "CALL p()", c.after, c.expected, false, stepsAll);
}

} // namespace engine
