/*
 * Checks the variables that mirror a debugged routine's locals and parameters on the server, and
 * the expressions and lists built from them. The first fixture needs no connection: it looks at
 * name numbering, lookup of names in a text, list rules and visitor dispatch. The second reads and
 * assigns user and system variables over a scripted connection and compares the exact SQL sent,
 * and the last test repeats such round trips on a real server. Session numbers come from one
 * counter shared by the process, so the tests compare numbers with each other and expect fixed
 * ones only in a child process.
 */
#include "engine/server/uDBAExpressions.h"
#include "support/ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/uMySQLTypes.h"
#include "engine/model/uDataValueManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "support/FakeConnection.h"
#include "support/MariaDBConnection.h"
#include "support/SQLMonitorLog.h"
#include "support/TestServer.h"

namespace engine {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kSessionPrefix[] = "@debugger_internal_variable_";

using testsupport::ErrorOf;

// Reads the digits behind the prefix, so "@debugger_internal_variable_12" gives 12. The prefix is
// checked with EXPECT because the fatal ASSERT macros need a function that returns void.
int SessionNumber(const TDBAVariable& variable) {
    const std::string& name = variable.SessionName();
    EXPECT_TRUE(name.starts_with(kSessionPrefix)) << name;
    // sizeof counts the array's closing null character, which the name does not have at that
    // place, hence the minus one.
    return std::atoi(name.c_str() + sizeof(kSessionPrefix) - 1);
}

core::TDatatypeCharacteristics IntType() {
    return core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "");
}

class DBAExpressionsTest : public testing::Test {
protected:
    // Each call takes the next session number, so the order of calls in a test decides which
    // variable has the lower one.
    std::shared_ptr<TDBAVariable> Variable(const std::string& name) {
        return std::make_shared<TDBAVariable>(name, core::NullDataValue(),
                                              values.CreateVariableValue(IntType()));
    }

    // Must stay above `values`, which is given its address: members are built in the order of
    // declaration and destroyed in reverse.
    core::TDataConverter converter;
    TDataValueManager values{&converter};
};

// The process's first name is 1: checked in a fresh process, since other tests take names too.
TEST_F(DBAExpressionsTest, SessionNamesStartAtOneInAProcess) {
    // In this style the child runs the test binary again from its start, so its counter is
    // untouched. A plain fork would inherit the numbers that earlier tests took.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed expectation inside the child would not reach the parent, so the comparison travels
    // as the exit code: 0 when both names match, 1 otherwise.
    EXPECT_EXIT(
        {
            const auto first = Variable("a");
            const auto second = Variable("b");
            const bool fresh = first->SessionName() == "@debugger_internal_variable_1" &&
                               second->SessionName() == "@debugger_internal_variable_2";
            std::_Exit(fresh ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(DBAExpressionsTest, SessionNamesAreConsecutiveAndNeverReused) {
    const auto first = Variable("x");
    const auto second = Variable("x");
    // Both locals are called "x", yet each has its own number: the session name depends on the
    // counter and not on the local's name.
    EXPECT_EQ(SessionNumber(*second), SessionNumber(*first) + 1);
    // A parameter is a mirrored variable too and takes the next number.
    TDBAInputParameter parameter("p", values.CreateVariableValue(IntType()));
    EXPECT_EQ(SessionNumber(parameter), SessionNumber(*second) + 1);
}

TEST_F(DBAExpressionsTest, SessionNamesAreUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    // Sized before the threads start and not resized after, so each thread can append to its own
    // inner vector without a lock.
    std::vector<std::vector<std::string>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < kPerThread; ++i)
                taken[t].push_back(NextSessionVariableName());
        });
    for (auto& thread : threads)
        thread.join();
    // The set drops repeats. Four threads taking 500 names each must leave 2000, and a single name
    // handed out twice would leave 1999.
    std::set<std::string> names;
    for (const auto& list : taken)
        names.insert(list.begin(), list.end());
    EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST_F(DBAExpressionsTest, ParametersHaveTheScopeOfTheirClassAndStartAsNull) {
    const std::shared_ptr<IDBAParameter> parameters[] = {
        std::make_shared<TDBAInputParameter>("i", values.CreateVariableValue(IntType())),
        std::make_shared<TDBAOutputParameter>("o", values.CreateVariableValue(IntType())),
        std::make_shared<TDBAInputOutputParameter>("io", values.CreateVariableValue(IntType())),
    };
    // Paired by index with `parameters`, so both arrays must keep the same order.
    const TParameterScope scopes[] = {psIn, psOut, psInOut};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(parameters[i]->GetName());
        EXPECT_EQ(parameters[i]->GetScope(), scopes[i]);
        EXPECT_TRUE(parameters[i]->GetValue()->IsNull());
        EXPECT_EQ(parameters[i]->GetDefaultValue(), core::NullDataValue());
        // The array holds the parameters by their interface, so only a cast at run time can show
        // that each one is a mirrored variable as well.
        EXPECT_NE(std::dynamic_pointer_cast<TDBAVariable>(parameters[i]), nullptr);
    }
}

// Mirrored locals and parameters are server-side variables; a local of the base layer is none.
TEST_F(DBAExpressionsTest, AsDBAVariableFindsMirroredLocalsAndParameters) {
    const auto local = Variable("v");
    const auto parameter = std::make_shared<TDBAOutputParameter>("p", values.CreateVariableValue(IntType()));
    const auto plain =
        std::make_shared<TVariable>("x", core::NullDataValue(), values.CreateVariableValue(IntType()));
    EXPECT_EQ(AsDBAVariable(local), local);
    EXPECT_EQ(AsDBAVariable(parameter), parameter);
    EXPECT_EQ(AsDBAVariable(plain), nullptr);
    // A null symbol is a permitted argument and gives null back, the same answer as for a plain
    // local.
    EXPECT_EQ(AsDBAVariable(nullptr), nullptr);
    // The result shares the symbol's ownership.
    const auto found = AsDBAVariable(local);
    EXPECT_EQ(found.use_count(), local.use_count());
}

// A name goes whole only: one that a digit continues is another local's.
TEST_F(DBAExpressionsTest, NamePlacesListEachWholeNameInTheTextsOrder) {
    const auto a = Variable("a");
    const auto b = Variable("b");
    TDBAVariables variables(false);
    variables.Add(a);
    variables.Add(b);
    // With a as _5 and b as _6 the text reads "SET _6 = _5 + _50 + _6", prefixes left out. The _50
    // starts with a's name but must not be listed, so three places remain of four.
    const std::string text = "SET " + b->SessionName() + " = " + a->SessionName() + " + " + a->SessionName() +
                             "0 + " + b->SessionName();
    std::vector<std::pair<std::size_t, int>> places;
    // `Variable` is an index into the list, in the order of adding: 0 is a and 1 is b.
    for (const TNamePlace& place : NamePlaces(text, variables))
        places.emplace_back(place.Position, place.Variable);
    // Finds a's own first place, since two consecutive numbers never begin with one another and
    // b's earlier name cannot match.
    const std::size_t second = text.find(a->SessionName());
    EXPECT_THAT(places, testing::ElementsAre(testing::Pair(4, 1), testing::Pair(second, 0),
                                             testing::Pair(text.rfind(b->SessionName()), 1)));
    EXPECT_TRUE(NamePlaces("SELECT 1", variables).empty());
}

TEST_F(DBAExpressionsTest, AVariableListKeepsOrderAndRefusesDuplicatesUnlessAllowed) {
    const auto a = Variable("a");
    const auto b = Variable("b");
    const auto twin = Variable("a"); // same name, another variable

    TDBAVariables unique(false);
    unique.Add(b);
    unique.Add(a);
    // Accepted although the list holds a variable named "a" already: a duplicate is the same
    // object, not the same name.
    unique.Add(twin);
    EXPECT_EQ(unique.Count(), 3);
    EXPECT_EQ(unique.Items(0), b);
    EXPECT_EQ(unique.Items(2), twin);
    EXPECT_TRUE(unique.Contains(twin));
    EXPECT_THAT(ErrorOf([&] { unique.Add(a); }), testing::StartsWith("EAssertionFailed"));
    EXPECT_THAT(ErrorOf([&] { unique.Add(nullptr); }), testing::StartsWith("EAssertionFailed"));
    // Three items have the indexes 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(ErrorOf([&] { unique.Items(3); }), "EListError: List index out of bounds (3)");

    TDBAVariables repeated(true);
    repeated.Add(a);
    repeated.Add(a);
    EXPECT_EQ(repeated.Count(), 2);
    EXPECT_FALSE(repeated.Contains(b));

    // Assign replaces the items in the source's order.
    repeated.Assign(unique);
    // Three and not five: the two items held before are gone. The source refuses duplicates and
    // this list allows them, which does not hinder the copy.
    EXPECT_EQ(repeated.Count(), 3);
    EXPECT_EQ(repeated.Items(0), b);
    EXPECT_EQ(repeated.Items(1), a);
}

// Records the operation each node reached; with the extension it also sees server-side nodes.
class TPlainVisitor : public TExpressionVisitor {
public:
    // Keeps the address it was handed as well as the operation's name, so a test can tell that the
    // visited node itself arrived and not another object.
    void VisitExpression(const std::shared_ptr<IExpression>& e) override { Record("Expression", e.get()); }
    void VisitVariable(const std::shared_ptr<ICustomVariable>& e) override { Record("Variable", e.get()); }

    std::string visited;
    const void* node = nullptr;

protected:
    void Record(const char* name, const void* handed) {
        visited = name;
        node = handed;
    }
};

class TExtendedVisitor : public TPlainVisitor, public IDBAExpressionVisitor {
public:
    // Returning itself is what makes a node choose the operations below. TPlainVisitor leaves this
    // method alone and gets the generic ones for the same nodes.
    IDBAExpressionVisitor* ServerSideExtension() override { return this; }
    void VisitMirroredVariable(const std::shared_ptr<TDBAVariable>& e) override {
        Record("Mirrored", e.get());
    }
    void VisitServerSideExpression(const std::shared_ptr<TDBAServerSideExpression>& e) override {
        Record("ServerSide", e.get());
    }
};

TEST_F(DBAExpressionsTest, ServerSideNodesReachTheExtensionOrTheGenericOperation) {
    const auto variable = Variable("v");
    const auto expression = std::make_shared<TDBAServerSideExpression>(u"(SELECT 1)");
    struct Case {
        std::shared_ptr<IExpression> node;
        // An object with several bases can have a different address for each of them. The expected
        // pointer is therefore cast to the type the generic operation receives before it becomes a
        // void pointer.
        const void* object;
        const char* plain;
        const char* extended;
    } cases[] = {
        {variable, dynamic_cast<ICustomVariable*>(variable.get()), "Variable", "Mirrored"},
        {expression, dynamic_cast<IExpression*>(expression.get()), "Expression", "ServerSide"},
    };
    for (const Case& c : cases) {
        TPlainVisitor plain;
        c.node->Accept(plain);
        EXPECT_EQ(plain.visited, c.plain);
        EXPECT_EQ(plain.node, c.object);
        TExtendedVisitor extended;
        c.node->Accept(extended);
        EXPECT_EQ(extended.visited, c.extended);
    }
    TExtendedVisitor extended;
    variable->Accept(extended);
    // The extension receives the variable as TDBAVariable, so here the plain pointer is the one to
    // compare, without the cast used in the table.
    EXPECT_EQ(extended.node, variable.get());
}

TEST_F(DBAExpressionsTest, AServerSideExpressionKeepsItsTextAndAListWithoutDuplicates) {
    TDBAServerSideExpression expression(u"@debugger_internal_variable_1 + 1");
    EXPECT_EQ(expression.Text(), u"@debugger_internal_variable_1 + 1");
    const auto v = Variable("v");
    // The list is filled by hand and starts without v, although the text names a session variable.
    // The first Add passes and the second is refused.
    expression.Variables().Add(v);
    EXPECT_THAT(ErrorOf([&] { expression.Variables().Add(v); }), testing::StartsWith("EAssertionFailed"));
}

class ExternalVariableTest : public testing::Test {
protected:
    ExternalVariableTest() { connection->Connect(); }

    std::shared_ptr<core::IRODataValue> Int(std::int64_t value) const { return values.CreateInteger(value); }

    std::shared_ptr<testsupport::FakeConnection> connection = std::make_shared<testsupport::FakeConnection>();
    // Uses the converter that belongs to the connection, so `connection` has to be declared first
    // and outlive it.
    TDataValueManager values{&connection->GetDataConverter()};
};

TEST_F(ExternalVariableTest, AUserVariableIsAskedAtEveryRead) {
    // The answer is tied to the exact text of the query and serves each read that sends it, so one
    // script covers both reads below.
    connection->AnswerRows("select (@u) as ExpressionValue", {{"ExpressionValue", 8}}, {{"42"}});
    TDBAUserVariable variable("@u", connection);
    EXPECT_THAT(connection->Statements(), IsEmpty()); // creating it resets nothing
    EXPECT_EQ(variable.GetValue()->AsInteger().AsInt64(), 42);
    EXPECT_EQ(variable.GetValue()->AsInteger().AsInt64(), 42);
    EXPECT_THAT(connection->Statements(),
                ElementsAre("select (@u) as ExpressionValue", "select (@u) as ExpressionValue"));
}

TEST_F(ExternalVariableTest, AssigningSendsSetWithTheLiteral) {
    TDBAUserVariable variable("@u", connection);
    variable.SetValue(core::NullDataValue());
    variable.SetValue(Int(-7));
    // The quote inside the text is doubled in the literal, which the server reads alike whether or
    // not its mode treats backslashes as escapes.
    variable.SetValue(values.CreateString("it's", 65001));
    // DEFAULT leaves a user variable alone.
    variable.SetValue(core::DefaultDataValue());
    EXPECT_THAT(connection->Statements(), ElementsAre("SET @u = NULL", "SET @u = -7", "SET @u = 'it''s'"));
}

TEST_F(ExternalVariableTest, ASystemVariableReadsItsSessionValueAndResetsToDefault) {
    connection->AnswerRows("select (@@SESSION.`autocommit`) as ExpressionValue", {{"ExpressionValue", 8}},
                           {{"1"}});
    TDBASystemVariable variable("autocommit", connection);
    EXPECT_EQ(variable.GetValue()->AsInteger().AsInt64(), 1);
    variable.SetValue(Int(0));
    variable.SetValue(core::DefaultDataValue());
    // Sends the same statement as assigning DEFAULT does, so the expected list ends with two equal
    // entries. Reading uses the quoted @@SESSION form, while assigning uses the bare name.
    variable.ResetToDefault();
    EXPECT_THAT(connection->Statements(),
                ElementsAre("select (@@SESSION.`autocommit`) as ExpressionValue", "SET autocommit = 0",
                            "SET autocommit = DEFAULT", "SET autocommit = DEFAULT"));
}

TEST_F(ExternalVariableTest, ServerErrorsReachTheCallerUnchanged) {
    connection->Fail("SET autocommit = 5", 1231, "42000",
                     "Variable 'autocommit' can't be set to the value of '5'");
    connection->Fail("select (@@SESSION.`nope`) as ExpressionValue", 1193, "HY000",
                     "Unknown system variable 'nope'");
    TDBASystemVariable autocommit("autocommit", connection);
    TDBASystemVariable nope("nope", connection);
    try {
        autocommit.SetValue(Int(5));
        // Without this line a call that throws nothing would pass unnoticed, as the expectations
        // stand only in the catch block.
        FAIL() << "no error";
    } catch (const core::EDBAConnectionException& e) {
        EXPECT_EQ(e.ErrorCode(), 1231);
        EXPECT_EQ(e.SQLState(), "42000");
    }
    try {
        nope.GetValue();
        FAIL() << "no error";
    } catch (const core::EDBAConnectionException& e) {
        EXPECT_EQ(e.ErrorCode(), 1193);
    }
}

std::string Text(const std::shared_ptr<core::IRODataValue>& value) {
    // Null is asked for first, so AsString is called only on a value that has one. A text "NULL"
    // would look the same in the result.
    return value->IsNull() ? "NULL" : value->AsString().AsString();
}

TEST(ExternalVariableServerTest, UserAndSystemVariablesRoundTripOnTheServer) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = std::make_shared<testsupport::MariaDBConnection>(server);
    connection->Connect();
    TDataValueManager values(&connection->GetDataConverter());

    TDBASystemVariable sqlMode("sql_mode", connection);
    TDBASystemVariable autocommit("autocommit", connection);
    TDBAUserVariable user("@ExternalVariableServerTest_u", connection);
    // Double quotes that are identifiers and literal backslashes must not disturb either kind.
    sqlMode.SetValue(values.CreateString("ANSI_QUOTES,NO_BACKSLASH_ESCAPES", 65001));
    // The mode stays on until the end of the test, so everything sent in between has to work under
    // it.
    EXPECT_EQ(Text(sqlMode.GetValue()), "ANSI_QUOTES,NO_BACKSLASH_ESCAPES");

    autocommit.SetValue(values.CreateInteger(0));
    EXPECT_EQ(Text(autocommit.GetValue()), "0");
    autocommit.SetValue(core::DefaultDataValue());
    const auto reset = autocommit.GetValue();
    EXPECT_EQ(reset->GetCharacteristics().DataType, core::dtInteger); // 1, where SHOW VARIABLES says ON
    EXPECT_EQ(Text(reset), "1");

    // Holds what quoting can spoil: both quotes, a backslash, a line break and a four-byte UTF-8
    // character. With NO_BACKSLASH_ESCAPES on, a backslash doubled by the sender would come back
    // as two.
    const std::string tricky = "a'b\\c\"d\n\xF0\x9F\x98\x80";
    user.SetValue(values.CreateString(tricky, 65001));
    EXPECT_EQ(Text(user.GetValue()), tricky);
    user.SetValue(values.CreateInteger(-12));
    EXPECT_EQ(Text(user.GetValue()), "-12");
    user.SetValue(core::NullDataValue());
    EXPECT_EQ(Text(user.GetValue()), "NULL");
    // Another session statement sees what the variable wrote: the value lives on the server.
    EXPECT_EQ(Text(connection->Evaluate(u"@ExternalVariableServerTest_u IS NULL", true, 0)), "1");

    sqlMode.SetValue(core::DefaultDataValue());
    // A session variable set to DEFAULT takes the global value, which depends on the server's
    // configuration, so the test asks for it and does not expect a fixed text.
    EXPECT_EQ(Text(sqlMode.GetValue()), Text(connection->Evaluate(u"@@GLOBAL.sql_mode", true, 0)));
}

} // namespace
} // namespace engine
