#pragma once

// A call run natively on the server and under the debugger, each on a session of its own, with
// the results of both compared against one expectation.

#include <ostream>
#include <string>
#include <vector>

#include "engine/DBAInterpreterTestSupport.h"

namespace engine {

struct TBothWaysCase {
    const char* name;
    // Statements of the session that creates the routines: they run under its sql_mode.
    std::vector<std::string> setup;
    // Session settings for both ways of running.
    std::vector<std::string> session;
    const char* call;
    // The result sets as "headings:rows", then "error <code>: <message>" when the call failed.
    std::vector<std::string> expected;
};

void PrintTo(const TBothWaysCase& c, std::ostream* os);

// The call's result sets as "headings:rows", then its error, run on the server.
std::vector<std::string> CallOnServer(core::IDBAConnection& connection, const std::string& call,
                                      bool withState = false);
// The same, with the call as the one statement of a main block the debugger runs.
std::vector<std::string> CallUnderTheDebugger(TDBAProgramRunner& runner, const std::string& call,
                                              bool withState = false);
// Creates the routines under their own sql_mode in a database of the case's, then runs the call on
// the server and under the debugger, each on a session of its own with the case's settings: both
// give `expected`, followed by what the `after` statements read. Unless `stepsAll`, a routine the
// debugger cannot step into runs on the server, as in the program.
void ExpectCallAsOnTheServer(const std::string& database, const std::vector<std::string>& setup,
                             const std::vector<std::string>& session, const std::string& call,
                             const std::vector<std::string>& after, const std::vector<std::string>& expected,
                             bool withState, bool stepsAll = true);

// A procedure p whose body follows its suite's declarations, made under its own sql_mode, called
// both ways.
struct TProcedureCase {
    const char* name;
    const char* body;
    std::vector<std::string> expected;
    // The sql_mode the procedure is made under, where not the default.
    const char* sqlMode = nullptr;
    // Statements run after the call, whose result sets follow the call's.
    std::vector<std::string> after = {};
};

void PrintTo(const TProcedureCase& c, std::ostream* os);

// ExpectCallAsOnTheServer of "CALL p()", p made of `declarations` and the case's body after `setup`
// (the tables and routines it reads), in a database named `prefix` and the case's name.
void ExpectProcedureAsOnTheServer(const std::string& prefix, std::vector<std::string> setup,
                                  const std::string& declarations, const TProcedureCase& c,
                                  bool stepsAll = true);

} // namespace engine
