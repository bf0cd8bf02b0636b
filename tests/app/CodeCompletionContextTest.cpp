/*
 * Checks what the completion analysis concludes from a statement and a caret position alone,
 * without a server. WithCaret turns a marked text into both; ContextAt and RelationsAt each set up
 * a fresh grammar in branch mode and return what fits at the caret and which tables are in reach.
 * LocalsOf takes no caret: the end of its text is the place of completion, and the symbols found
 * there come back as strings for comparison.
 */
#include "app/completion/uCodeCompletionUtils.h"

#include "app/completion/uCodeCompletionItem.h"

#include "parser/uMySqlGrammar.h"
#include "platform/rtl/Utf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

using ::testing::ElementsAre;

// The caret stands where the text holds "|".
struct TCaretText {
    std::u16string Statement;
    int Caret;
};

// The text must hold a "|", since erase throws without one. The caret counts UTF-16 units, so the
// part before the mark is converted by itself instead of using its byte offset: "SELECT 12|3"
// gives "SELECT 123" and 9.
TCaretText WithCaret(std::string_view text) {
    const size_t caret = text.find('|');
    std::string statement(text);
    statement.erase(caret, 1);
    return {rtl::Utf8ToUtf16(statement), static_cast<int>(rtl::Utf8ToUtf16(text.substr(0, caret)).size())};
}

TCompletionContext ContextAt(std::string_view text) {
    const TCaretText input = WithCaret(text);
    parser::TMySqlGrammar grammar;
    grammar.SetParseMode(parser::pmBranch);
    TCompletionContextFiller filler;
    filler.Fill(input.Statement, grammar, input.Caret);
    return filler.Context();
}

TRelations RelationsAt(std::string_view text) {
    const TCaretText input = WithCaret(text);
    parser::TMySqlGrammar grammar;
    grammar.SetParseMode(parser::pmBranch);
    TRelations relations;
    ExtractRelations(input.Statement, grammar, input.Caret, relations);
    return relations;
}

// A backquote opened before the caret is closed there for the analysis, whatever follows it.
TEST(CompletionContext, AnOpenBackquoteEndsAtTheCaret) {
    for (const char* text : {"SELECT `ke| FROM t1", "SELECT `ke|", "SELECT s.`gr| FROM t1 s"}) {
        const TCompletionContext context = ContextAt(text);
        EXPECT_TRUE(context.Columns) << text;
        EXPECT_FALSE(context.Nothing) << text;
    }
    // A quote left open would run on over FROM t1; finding the relation shows that the name ended
    // at the caret.
    EXPECT_THAT(RelationsAt("SELECT `ke| FROM t1").size(), 1u);
}

TEST(CompletionContext, WhatFitsAtTheCaret) {
    const auto fromDatabase = ContextAt("SELECT * FROM db1.|");
    EXPECT_TRUE(fromDatabase.Tables);
    EXPECT_FALSE(fromDatabase.Nothing);
    EXPECT_THAT(fromDatabase.Qualifiers, ElementsAre("db1"));

    const auto ofTable = ContextAt("SELECT t1.| FROM t1");
    EXPECT_TRUE(ofTable.Columns);
    EXPECT_THAT(ofTable.Qualifiers, ElementsAre("t1"));
    EXPECT_TRUE(ofTable.Keywords.empty());

    // Nothing fits inside a string, within or right after a number, or behind three qualifiers.
    EXPECT_TRUE(ContextAt("SELECT 'a|b' FROM t1").Nothing);
    EXPECT_TRUE(ContextAt("SELECT 12|3").Nothing);
    EXPECT_TRUE(ContextAt("SELECT 123|").Nothing);
    EXPECT_TRUE(ContextAt("SELECT a.b.c.| FROM t1").Nothing);

    // The condition belongs to the table just joined, so JoinTable and JoinAlias name t2 and x,
    // not t1.
    const auto afterOn = ContextAt("SELECT a FROM t1 JOIN t2 x ON |");
    EXPECT_TRUE(afterOn.JoinCondition);
    EXPECT_EQ(afterOn.JoinTable, "t2");
    EXPECT_EQ(afterOn.JoinAlias, "x");
    EXPECT_TRUE(afterOn.Columns);

    // INTO is followed by a target variable, so locals fit here while columns and functions do
    // not.
    const auto afterInto = ContextAt("SELECT x INTO |");
    EXPECT_TRUE(afterInto.Locals);
    EXPECT_TRUE(afterInto.AfterInto);
    EXPECT_FALSE(afterInto.Columns);
    EXPECT_FALSE(afterInto.Functions);

    const auto selectList = ContextAt("SELECT |");
    EXPECT_TRUE(selectList.Columns && selectList.Functions && selectList.Locals);
    EXPECT_THAT(selectList.Keywords, ::testing::Contains("DISTINCT"));
    EXPECT_THAT(selectList.Keywords, ::testing::Not(::testing::Contains("(")));

    const auto afterJoin = ContextAt("SELECT a FROM t1 JOIN |");
    EXPECT_TRUE(afterJoin.Tables && afterJoin.Joins);
    EXPECT_TRUE(ContextAt("CALL |").Procedures);
    // An open column list names its table, while an open VALUES list is marked by InValues and
    // accepts functions.
    EXPECT_EQ(ContextAt("INSERT INTO t1 (|").InsertTable, "t1");
    const auto values = ContextAt("INSERT INTO t1 VALUES (|");
    EXPECT_TRUE(values.InValues);
    EXPECT_TRUE(values.Functions);
}

TEST(CompletionContext, RelationsOfTheCaretsSelectLevel) {
    const auto relations =
        RelationsAt("SELECT | FROM customers c JOIN orders o ON c.id = o.cid, (SELECT 1 a) d");
    // The tables stand after the caret, so the text behind it counts as well. A subquery in FROM
    // is one relation, whose Table is its text without the parentheses.
    ASSERT_EQ(relations.size(), 3u);
    EXPECT_EQ(relations[0].Table, "customers");
    EXPECT_EQ(relations[0].Alias, "c");
    EXPECT_EQ(relations[1].Table, "orders");
    EXPECT_TRUE(relations[2].Derived);
    EXPECT_EQ(relations[2].Alias, "d");
    EXPECT_EQ(relations[2].Table, "SELECT 1 a");

    // The caret in the outer query does not see the subquery's table, but inside the subquery the
    // outer table stays in reach: one relation against two.
    const auto outer = RelationsAt("SELECT | FROM t1 WHERE a IN (SELECT b FROM t2)");
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_EQ(outer[0].Table, "t1");
    const auto inner = RelationsAt("SELECT a FROM t1 WHERE a IN (SELECT | FROM t2)");
    EXPECT_EQ(inner.size(), 2u);
}

// "kind name detail" of each local symbol the text declares in scope at its end.
std::vector<std::string> LocalsOf(std::string_view text, TLocalSymbolsMode mode) {
    TCodeCompletionItems items;
    ExtractLocalSymbols(rtl::Utf8ToUtf16(text), items, mode);
    std::vector<std::string> found;
    // Detail is appended even when it is empty, so a cursor reads "10 c " with a trailing space.
    for (int i = 0; i < items.Count(); ++i)
        found.push_back(std::to_string(items[i].Kind) + " " + items[i].Name + " " + items[i].Detail);
    return found;
}

TEST(CompletionLocalSymbols, ParametersAndDeclarationsOfTheOpenBlocks) {
    // The text stops inside inner_block, so that block and the procedure's own are open. `closed`
    // belongs to a block that has ended and must not appear. The END of CASE and END IF must not
    // count as the end of a block, or a and b would be lost.
    const std::string routine = "CREATE PROCEDURE p(IN p_id INT, OUT p_name VARCHAR(20))\n"
                                "BEGIN\n"
                                "  DECLARE a, b BIGINT UNSIGNED DEFAULT 1;\n"
                                "  DECLARE dup CONDITION FOR 1062;\n"
                                "  DECLARE bad CONDITION FOR SQLSTATE '45000';\n"
                                "  DECLARE c CURSOR FOR SELECT id FROM t WHERE x = CASE WHEN a THEN 1 END;\n"
                                "  DECLARE CONTINUE HANDLER FOR dup SET a = 0;\n"
                                "  IF a > 0 THEN SET b = 1; END IF;\n"
                                "  BEGIN\n"
                                "    DECLARE closed INT;\n"
                                "  END;\n"
                                "  inner_block: BEGIN\n"
                                "    DECLARE open_one DATE;\n"
                                "    SELECT ";
    // Here 7 goes with parameters and 8 with declared variables; the type shared by a and b is
    // repeated for each.
    EXPECT_THAT(LocalsOf(routine, lsmVariables),
                ElementsAre("7 p_id int", "7 p_name varchar(20)", "8 a bigint unsigned",
                            "8 b bigint unsigned", "8 open_one date"));
    EXPECT_THAT(LocalsOf(routine, lsmCursors), ElementsAre("10 c "));
    EXPECT_THAT(LocalsOf(routine, lsmConditions),
                ElementsAre("11 dup error code 1062", "11 bad sqlstate 45000"));

    EXPECT_THAT(LocalsOf("CREATE FUNCTION f(x INT) RETURNS INT BEGIN DECLARE y TEXT; RETURN ", lsmVariables),
                ElementsAre("7 x int", "8 y text"));
    // The main block has no header.
    EXPECT_THAT(LocalsOf("BEGIN DECLARE n INT; BEGIN DECLARE m INT; END; SET n = ", lsmVariables),
                ElementsAre("8 n int"));
    EXPECT_THAT(LocalsOf("", lsmVariables), ElementsAre());
}

// A name declared in backquotes is the name without them; accepting it quotes it once.
TEST(CompletionLocalSymbols, NamesDeclaredInBackquotesAreTheirNames) {
    TCodeCompletionItems items;
    ExtractLocalSymbols(u"CREATE PROCEDURE p(`in put` INT) BEGIN DECLARE `order`, `my var` INT; "
                        u"DECLARE `my cur` CURSOR FOR SELECT 1; SET ",
                        items, lsmVariables);
    // This call adds to the same list. lsmVariables leaves out the cursor of the first text, so my
    // cur appears once, from here.
    ExtractLocalSymbols(u"BEGIN DECLARE `my cur` CURSOR FOR SELECT 1; OPEN ", items, lsmCursors);
    std::vector<std::string> found;
    for (int i = 0; i < items.Count(); ++i)
        found.push_back(items[i].Name + " -> " + items[i].InsertText);
    EXPECT_THAT(found, ElementsAre("in put -> `in put`", "order -> `order`", "my var -> `my var`",
                                   "my cur -> `my cur`"));
}

} // namespace
} // namespace app
