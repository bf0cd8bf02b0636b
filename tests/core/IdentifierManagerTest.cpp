/*
 * Checks how schema-qualified names are split, quoted, unquoted and compared, for one quote
 * character on both sides and for a distinct pair. The rules build on each other: splitting leaves
 * backtick or bracket quotes on the parts, unquoting removes them and halves doubled quotes, and
 * comparison goes by the quoted forms without regard to case. The last test hands such a name to a
 * real server and takes it apart again, which ties the local rules to what the server accepts.
 */
#include "core/uIdentifierManager.h"

#include "core/uStringUtils.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

class IdentifierManagerTest : public testing::Test {
protected:
    // The arguments are the opening quote, the delimiter and the closing quote.
    TIdentifierManager manager_{"`", ".", "`"};
};

// The first two fields go into the split and the last two are the parts expected from it.
struct SplitCase {
    const char* text;
    const char* defaultSchema;
    const char* schema;
    const char* name;
};

// The last part is the name and whatever precedes it is the schema, so "a.b.c" gives "a.b" and
// "c". The default schema is used only where no delimiter is found. An unclosed quote runs to the
// end of the text, so its dot does not split and the default applies. Double quotes are removed
// from a part, while the manager's own quotes stay.
TEST_F(IdentifierManagerTest, SplitsSchemaQualifiedNames) {
    const SplitCase cases[] = {
        {"proc", "db", "db", "proc"},
        {"s.proc", "db", "s", "proc"},
        {"a.b.c", "", "a.b", "c"},
        {"", "", "", ""},
        {"x.", "", "x", ""},
        {"  db . proc  ", "", "db", "proc"},
        {"`db`.`proc`", "", "`db`", "`proc`"},
        // A quoted part runs to its closing quote: neither a delimiter nor a space inside splits it.
        {"`my.db`.p", "", "`my.db`", "p"},
        {"`my db`.p", "", "`my db`", "p"},
        {"`a.b`.`c.d`", "", "`a.b`", "`c.d`"},
        {"`a``.b`.p", "", "`a``.b`", "p"},
        {"`unclosed.p", "db", "db", "`unclosed.p"},
        {"\"my.db\".p", "", "my.db", "p"},
    };
    for (const SplitCase& c : cases) {
        TIdentifierParts parts = manager_.SplitIdentifier(c.text, c.defaultSchema);
        EXPECT_EQ(parts.schema, c.schema) << c.text;
        EXPECT_EQ(parts.name, c.name) << c.text;
    }
}

// An unqualified name needs a default schema, and up to three parts are accepted: "a.b.c.d" has
// four and is refused whatever the default.
TEST_F(IdentifierManagerTest, SplitRejectsMissingDefaultSchemaAndTooManyParts) {
    try {
        manager_.SplitIdentifier("proc", "");
        // FAIL() records the failure and returns from the test, so a split that raises nothing
        // cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const EDefaultSchemaNotAssigned& e) {
        EXPECT_EQ(e.Message(), "Default schema not assigned");
        EXPECT_STREQ(e.ClassName(), "EDefaultSchemaNotAssigned");
    }
    try {
        manager_.SplitIdentifier("a.b.c.d", "db");
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid schema object identifier \"a.b.c.d\"");
    }
    // Dots inside quotes do not count: this text holds four dots' worth of names but only three
    // parts.
    EXPECT_NO_THROW(manager_.SplitIdentifier("`a.b`.`c.d`.e", "db"));
}

// Quoting doubles each quote inside the name and then wraps it, so a`b becomes `a``b`; unquoting
// reverses both steps. The table covers unquoting of text that quoting would not have produced.
TEST_F(IdentifierManagerTest, QuotesAndUnquotes) {
    EXPECT_EQ(manager_.QuoteIdentifier("a`b"), "`a``b`");
    EXPECT_EQ(manager_.UnquoteIdentifier("`a``b`"), "a`b");
    EXPECT_EQ(manager_.QuoteIdentifier(""), "``");
    const struct {
        const char* text;
        const char* unquoted;
    } cases[] = {
        {"abc", "abc"},   // not quoted: unchanged
        {"a`b", "a`b"},   // a quote inside only counts at the start
        {"`abc`", "abc"}, //
        {"`abc", "abc"},  // no closing quote: nothing else is cut off
        {"`a``", "a`"},   // the last quote is half of a doubled one, not a closing quote
        {"`a```", "a`"},  //
        {"``", ""},       //
        {"`", ""},        //
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager_.UnquoteIdentifier(c.text), c.unquoted) << c.text;
}

// With a distinct pair both characters are doubled inside a name, the opening one too, and
// unquoting halves both.
TEST_F(IdentifierManagerTest, DistinctOpeningAndClosingQuotes) {
    TIdentifierManager brackets("[", ".", "]");
    EXPECT_EQ(brackets.QuoteIdentifier("a]b[c"), "[a]]b[[c]");
    EXPECT_EQ(brackets.UnquoteIdentifier("[a]]b[[c]"), "a]b[c");
    EXPECT_EQ(brackets.OpenQuote(), "[");
    EXPECT_EQ(brackets.CloseQuote(), "]");
    // Starts at a value the call would not return, which shows that the index is written in both
    // outcomes: 0 for the pair found and -1 for none.
    int pairIndex = 7;
    EXPECT_TRUE(brackets.FindOpenQuote("[x]", pairIndex));
    EXPECT_EQ(pairIndex, 0);
    EXPECT_FALSE(brackets.FindOpenQuote("x]", pairIndex));
    EXPECT_EQ(pairIndex, -1);
    EXPECT_EQ(brackets.SplitIdentifier("[a.b].c", "").schema, "[a.b]");
}

// Normalising must leave a quoted name as it is; quoting it again would double its quotes and name
// another object.
TEST_F(IdentifierManagerTest, NormalisesAndComparesNames) {
    EXPECT_EQ(manager_.NormalizeIdentifier("proc"), "`proc`");
    EXPECT_EQ(manager_.NormalizeIdentifier("`proc`"), "`proc`");
    EXPECT_EQ(manager_.QuotedSchema("proc", "db"), "`db`");
    EXPECT_EQ(manager_.QuotedQualifiedName("db.proc", ""), "`db`.`proc`");
    EXPECT_EQ(manager_.QuotedQualifiedName("`my.db`.`p``q`", ""), "`my.db`.`p``q`");
    EXPECT_EQ(manager_.UnquotedQualifiedName("`my.db`.p", ""), "my.db.p");
    EXPECT_TRUE(manager_.SameIdentifier("`Proc`", "proc"));
    EXPECT_FALSE(manager_.SameIdentifier("proc", "proc2"));
    // The default schema is filled in for the unqualified name, which then matches `DB`.`PROC`
    // regardless of case.
    EXPECT_TRUE(manager_.SameQualifiedName("proc", "`DB`.`PROC`", "db"));
    EXPECT_FALSE(manager_.SameQualifiedName("proc", "`other`.`proc`", "db"));
    // The default is required as soon as either name lacks a schema, even if the other is
    // qualified.
    EXPECT_THROW(manager_.SameQualifiedName("proc", "db.proc", ""), EDefaultSchemaNotAssigned);
}

// The expected answer must hold in both orders, since the loop below also swaps the names.
struct SameCase {
    const char* a;
    const char* b;
    bool same;
};

// Names compare as their quoted forms do, whether they are written plain, quoted, with doubled or
// stray quotes inside, or unclosed.
TEST_F(IdentifierManagerTest, ComparesNamesAsTheirQuotedForms) {
    const TIdentifierManager brackets("[", ".", "]");
    // The table holds a reference to its manager, so both managers must outlive it. One row is
    // easy to misread: "```" opens a quote and then holds a doubled one, so it names a single
    // backtick, while "`" opens a quote around nothing and names the empty string.
    const struct {
        const TIdentifierManager& manager;
        std::vector<SameCase> cases;
    } tables[] = {
        {manager_,
         {{"proc", "PROC", true},
          {"`Proc`", "proc", true},
          {"proc", "proc2", false},
          {"`proc`", "`proc2`", false},
          {"`a``b`", "a`b", true},
          {"`a``b`", "`a``c`", false},
          {"`a`b", "a`b", true},
          {"`abc", "abc", true},
          {"`abc", "`ABC`", true},
          {"``", "", true},
          {"`", "", true},
          {"```", "`", false},
          {"`x y`", "x y", true},
          {"a.b", "`a.b`", true},
          {"Long_Variable_Name_1", "`LONG_VARIABLE_NAME_1`", true},
          {"Long_Variable_Name_1", "long_variable_name_2", false},
          {"`Long``Quoted``Name`", "long`quoted`NAME", true}}},
        {brackets,
         {{"[a]", "A", true},
          {"[a]]b]", "a]b", true},
          {"[a[[b]", "a[b", true},
          {"[a]", "[a", true},
          {"[a]", "b", false}}},
    };
    for (const auto& table : tables) {
        for (const SameCase& c : table.cases) {
            // Comparing the normalised forms is the definition; the checks that follow must give
            // the same answer by their own routes.
            const bool normalized =
                SameText(table.manager.NormalizeIdentifier(c.a), table.manager.NormalizeIdentifier(c.b));
            EXPECT_EQ(normalized, c.same) << c.a << " / " << c.b;
            EXPECT_EQ(table.manager.SameIdentifier(c.a, c.b), c.same) << c.a << " / " << c.b;
            EXPECT_EQ(table.manager.SameIdentifier(c.b, c.a), c.same) << c.b << " / " << c.a;
            // Keys must be equal exactly when the names are the same, or a lookup by key would
            // disagree with SameIdentifier.
            EXPECT_EQ(table.manager.ComparisonKey(c.a) == table.manager.ComparisonKey(c.b), c.same)
                << c.a << " / " << c.b;
            // Declared outside the call so that it is still alive while IsKeyOf reads what
            // Unquoted returns.
            std::string buffer;
            EXPECT_EQ(TIdentifierManager::IsKeyOf(table.manager.ComparisonKey(c.a),
                                                  table.manager.Unquoted(c.b, buffer)),
                      c.same)
                << c.a << " / " << c.b;
        }
    }
}

// Both an empty and a two-character delimiter are refused, as is an empty opening quote, so a
// wrong setup fails at construction and not at the first split.
TEST_F(IdentifierManagerTest, DelimiterMustBeOneCharacter) {
    EXPECT_THROW(TIdentifierManager("`", "", "`"), rtl::EAssertionFailed);
    EXPECT_THROW(TIdentifierManager("`", "::", "`"), rtl::EAssertionFailed);
    EXPECT_THROW(TIdentifierManager("", ".", "`"), rtl::EAssertionFailed);
}

// The quoted qualified name of an awkward table name is what the server takes, and splitting and
// unquoting it gives the name back.
TEST_F(IdentifierManagerTest, ServerAcceptsQuotedQualifiedNames) {
    const auto server = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(server, server.database);
    // The dot, the backtick and the blank would each break the name if it were written without
    // quotes.
    const std::string table = "IdentifierManagerTest.t`1 x";
    // The table name has to be quoted first: passed plain, it would be split at its dot and
    // "IdentifierManagerTest" taken for the schema. Quoted, it is one part, and the database comes
    // in as the default schema.
    const std::string qualified = manager_.QuotedQualifiedName(manager_.QuoteIdentifier(table),
                                                               manager_.QuoteIdentifier(server.database));
    // Removes a table left by an interrupted run, which would make the CREATE below fail.
    session.Execute("DROP TABLE IF EXISTS " + qualified);
    session.Execute("CREATE TABLE " + qualified + " (x INT)");
    // The catalogue returns the bare name, so equality shows the server understood the doubled
    // backtick as one.
    EXPECT_EQ(
        session.Scalar("SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
                       "AND table_name LIKE 'IdentifierManagerTest%'"),
        table);
    TIdentifierParts parts = manager_.SplitIdentifier(qualified, "");
    EXPECT_EQ(manager_.UnquoteIdentifier(parts.schema), server.database);
    EXPECT_EQ(manager_.UnquoteIdentifier(parts.name), table);
    // Still reached when a check above has failed, because EXPECT_EQ lets the test go on.
    session.Execute("DROP TABLE " + qualified);
}

} // namespace
} // namespace core
