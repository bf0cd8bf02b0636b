/*
 * Checks how MySQL routine definitions are parsed: complete CREATE PROCEDURE and CREATE FUNCTION
 * texts, and headers read without their body. Each test gives a text and a parse mode to
 * ParseMySql, takes the typed root node with RootOf and asks it for its kind, name, parameters,
 * return type or child nodes. The ParametersOf overloads turn parameter nodes into plain values,
 * so that a whole parameter list is compared in one assertion. Texts that must fail go through
 * SyntaxError, which gives the message as a string. Nodes are read by reference or pointer out of
 * the parsed grammar, so each test keeps that grammar in a local variable while it uses them.
 */
#include "SQLTreeTesting.h"

#include "parser/uSQLRoutines.h"
#include "parser/uSQLStatements.h"

#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parser {
namespace {

using namespace parser::testing;
using ::testing::HasSubstr;

// Holds one parameter as plain values. The scope and name are compared as exact text, so "in" and
// "IN" are different scopes here.
struct TParameter {
    std::string scope;
    std::string name;
    core::TDataType type;
    bool operator==(const TParameter&) const = default;
};

// GoogleTest finds this function by its name and argument type and uses it in failure messages.
// Without it a mismatch would be shown as the raw bytes of the struct.
void PrintTo(const TParameter& p, std::ostream* os) {
    *os << p.scope << " " << p.name << " " << static_cast<int>(p.type);
}

// Copies the values out of the nodes in list order, which the ElementsAre checks rely on. An empty
// list gives an empty result.
std::vector<TParameter> ParametersOf(const std::vector<TgrmParameterDefinition*>& definitions) {
    std::vector<TParameter> parameters;
    for (const TgrmParameterDefinition* definition : definitions)
        parameters.push_back(
            {definition->GetScope(), definition->GetName(), definition->GetDataType().DataType});
    return parameters;
}

// Works for any node type with a GetParameters that fills a vector of definitions, which is how
// procedures, functions and bare headers share it. The inner call passes a vector, for which
// overload resolution prefers the non-template function above, so this template does not call
// itself.
template <class Routine>
std::vector<TParameter> ParametersOf(const Routine& routine) {
    std::vector<TgrmParameterDefinition*> definitions;
    routine.GetParameters(&definitions);
    return ParametersOf(definitions);
}

TEST(RoutineGrammarTest, ProcedureWithoutParameters) {
    auto grammar = ParseMySql("CREATE PROCEDURE p() BEGIN END", pmStatements);
    auto& procedure = RootOf<TgrmCreateProcedure>(*grammar);
    EXPECT_FALSE(procedure.IsFunction());
    EXPECT_EQ(procedure.GetRoutineKind(), "PROCEDURE");
    EXPECT_TRUE(ParametersOf(procedure).empty());
    EXPECT_EQ(procedure.Children().Find<TgrmRoutineCharacteristic>(), nullptr);
    // Stops the test on a missing body, since the next line dereferences it.
    ASSERT_NE(procedure.GetBody(), nullptr);
    EXPECT_TRUE(procedure.GetBody()->Children()[0]->Is<TBlockStatement>());
    // A procedure returns nothing: no kind and no limits.
    core::TDatatypeCharacteristics none = procedure.GetReturnType();
    EXPECT_EQ(none.DataType, core::dtUnknown);
    EXPECT_EQ(none.CodePage, -1);
    EXPECT_EQ(none.Scale, 0);
    EXPECT_EQ(none.Length, std::numeric_limits<int64_t>::max());
    // MaxValue is compared as unsigned although its "no limit" value is the signed 64-bit maximum,
    // hence the cast.
    EXPECT_EQ(none.MaxValue, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(none.MinValue, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(none.TypeName, "");
}

TEST(RoutineGrammarTest, FunctionWithDefinerNameParametersReturnsAndBody) {
    auto grammar = ParseMySql("CREATE DEFINER='admin'@'%' FUNCTION db.f(x INT, s VARCHAR(10)) RETURNS INT "
                              "DETERMINISTIC RETURN x + 1",
                              pmStatements);
    auto& function = RootOf<TgrmCreateFunction>(*grammar);
    EXPECT_TRUE(function.IsFunction());
    // Text gives the source of a node without the spaces between its tokens; the qualifier stays
    // part of the routine name.
    EXPECT_EQ(Text(function.Children().Find<TgrmRoutineIdentifier>()), "db.f");
    EXPECT_EQ(Text(function.Children().Find<TgrmRoutineDefiner>()), "DEFINER='admin'@'%'");
    // Neither parameter has a scope in the text, and both are reported with the default "IN".
    EXPECT_THAT(ParametersOf(function), ::testing::ElementsAre(TParameter{"IN", "x", core::dtInteger},
                                                               TParameter{"IN", "s", core::dtString}));
    EXPECT_EQ(function.GetReturnType().DataType, core::dtInteger);
    EXPECT_EQ(Text(function.Children().Find<TgrmRoutineCharacteristic>()), "DETERMINISTIC");
    EXPECT_TRUE(function.GetBody()->Children()[0]->Is<TReturnStatement>());
}

TEST(RoutineGrammarTest, StringFunctionReturnsItsCharacterSet) {
    auto grammar = ParseMySql("CREATE FUNCTION f(p TEXT CHARSET latin1) RETURNS varchar(20) CHARSET utf8mb4 "
                              "COLLATE utf8mb4_unicode_ci NO SQL RETURN p",
                              pmCreateFunction);
    auto& function = RootOf<TgrmCreateFunction>(*grammar);
    core::TDatatypeCharacteristics returns = function.GetReturnType();
    EXPECT_EQ(returns.DataType, core::dtString);
    EXPECT_EQ(returns.Length, 20);
    // The CHARSET of the RETURNS clause arrives as a code page number: utf8mb4 gives 65001, and
    // latin1 on the parameter below gives 1252. The two are kept apart, so the return type does
    // not take over the character set of p.
    EXPECT_EQ(returns.CodePage, 65001);
    std::vector<TgrmParameterDefinition*> parameters;
    function.GetParameters(&parameters);
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0]->GetDataType().CodePage, 1252);
}

TEST(RoutineGrammarTest, DefinerForms) {
    for (const char* definer :
         {"CURRENT_USER", "'admin'@'%'", "`root`@`localhost`", "\"u\"@\"h\"", "admin@server1", "admin"}) {
        std::string text = std::string("CREATE DEFINER=") + definer + " PROCEDURE p() BEGIN END";
        auto grammar = ParseMySql(text, pmCreateProcedure);
        // The definer node must span the whole clause, from the keyword to the end of the account,
        // with the quotes as written. For admin@server1 the result is DEFINER=admin@server1, not
        // just the part before the @.
        EXPECT_EQ(Text(RootOf<TgrmCreateProcedure>(*grammar).Children().Find<TgrmRoutineDefiner>()),
                  std::string("DEFINER=") + definer)
            << text;
    }
}

TEST(RoutineGrammarTest, ScopesAsWritten) {
    auto grammar = ParseMySql(
        "CREATE PROCEDURE p(INOUT a INT, OUT b VARCHAR(10), in c DATE, d BIGINT) BEGIN END", pmStatements);
    // A written scope keeps its letter case, so "in" stays lower case, while the scope missing
    // before d is filled in as upper-case "IN". Code that compares scopes has to ignore case.
    // BIGINT and INT both map to dtInteger.
    EXPECT_THAT(ParametersOf(RootOf<TgrmCreateProcedure>(*grammar)),
                ::testing::ElementsAre(
                    TParameter{"INOUT", "a", core::dtInteger}, TParameter{"OUT", "b", core::dtString},
                    TParameter{"in", "c", core::dtDate}, TParameter{"IN", "d", core::dtInteger}));
}

TEST(RoutineGrammarTest, CharacteristicsChainInAnyOrder) {
    auto grammar =
        ParseMySql("CREATE PROCEDURE p() COMMENT 'x' NOT DETERMINISTIC READS SQL DATA SQL SECURITY "
                   "INVOKER LANGUAGE SQL CONTAINS SQL NO SQL MODIFIES SQL DATA SQL SECURITY DEFINER "
                   "DETERMINISTIC SELECT 1",
                   pmCreateProcedure);
    int items = 0;
    // Characteristics are not siblings: each node holds the next one as its child. The loop
    // therefore goes one level deeper per step and ends when Find returns null. The ten clauses
    // run from COMMENT 'x' to the last DETERMINISTIC, and repeated or contradicting ones are
    // accepted.
    for (auto* chain = RootOf<TgrmCreateProcedure>(*grammar).Children().Find<TgrmRoutineCharacteristic>();
         chain; chain = chain->Children().Find<TgrmRoutineCharacteristic>())
        ++items;
    EXPECT_EQ(items, 10);
    EXPECT_THAT(SyntaxError("CREATE PROCEDURE p() COMMENT x BEGIN END", pmCreateProcedure),
                HasSubstr("near 'x'"));
}

// A function needs RETURNS and a procedure has none. Where a statement is also allowed, such texts
// are still routine definitions, wrong where their form goes wrong.
TEST(RoutineGrammarTest, WrongRoutineFormsAreErrorsWhereTheyGoWrong) {
    // The mode is a uint8_t, which a stream would print as a character; the int cast makes the
    // failure message show its number.
    for (const uint8_t mode : {pmStatements, pmCreateFunction})
        EXPECT_THAT(SyntaxError("CREATE FUNCTION f() BEGIN END", mode), HasSubstr("near 'BEGIN'"))
            << int(mode);
    for (const uint8_t mode : {pmStatements, pmCreateProcedure})
        EXPECT_THAT(SyntaxError("CREATE PROCEDURE p() RETURNS INT BEGIN END", mode),
                    HasSubstr("near 'RETURNS'"))
            << int(mode);
    EXPECT_THAT(SyntaxError("CREATE PROCEDURE p() BEGIN END", pmCreateFunction),
                HasSubstr("near 'PROCEDURE'"));
    // An empty string from SyntaxError means that the text was accepted.
    EXPECT_EQ(SyntaxError("CREATE FUNCTION f() RETURNS INT RETURN 1", pmCreateFunction), "");
}

TEST(RoutineGrammarTest, HeaderAloneReadsKindNameAndParameters) {
    // The body here is not valid SQL and its parentheses do not balance, so this parse succeeds
    // only if header mode stops matching after the parameter list. Name and scopes come back as
    // written, including the backquotes.
    auto grammar =
        ParseMySql("CREATE DEFINER=`root`@`localhost` PROCEDURE `db`.`p`(INOUT a INT, OUT b VARCHAR(10))\n"
                   "BEGIN this body is not read ((( END",
                   pmRoutineHeader);
    auto& header = RootOf<TgrmRoutineHeader>(*grammar);
    EXPECT_EQ(header.GetRoutineType(), "PROCEDURE");
    EXPECT_EQ(header.GetRoutineName(), "`db`.`p`");
    EXPECT_THAT(ParametersOf(header), ::testing::ElementsAre(TParameter{"INOUT", "a", core::dtInteger},
                                                             TParameter{"OUT", "b", core::dtString}));

    // The kind keeps the case of the text, and the RETURNS clause after the parameter list does
    // not disturb the header.
    auto function = ParseMySql("create function f() returns int", pmRoutineHeader);
    EXPECT_EQ(RootOf<TgrmRoutineHeader>(*function).GetRoutineType(), "function");
    EXPECT_TRUE(ParametersOf(RootOf<TgrmRoutineHeader>(*function)).empty());
    EXPECT_THAT(SyntaxError("CREATE TABLE t (a INT)", pmRoutineHeader), HasSubstr("near 'TABLE'"));
}

} // namespace
} // namespace parser
