/*
 * Checks which candidates and parameter hints are offered for a statement and a caret position.
 * The item list and the alias maker are tested on their own; the rest runs against a live server.
 * There the fixture builds a small schema through a raw session and asks its questions through a
 * second connection, whose catalogue answers are cached. Statements carry a "|" where the caret
 * stands, and results are flattened to strings so that matchers can compare them. The cache and
 * two global switches outlive a single question, so the teardown resets them before it drops the
 * database.
 */
#include "app/completion/uCodeCompletion.h"

#include "app/completion/uCodeCompletionCache.h"
#include "app/completion/uCodeCompletionItem.h"
#include "app/completion/uCodeCompletionOptions.h"
#include "core/uIdentifierManager.h"
#include "parser/uCommonSQLGrammar.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Clock.h"
#include "support/MariaDBConnection.h"
#include "support/SQLMonitorLog.h"
#include "support/TestServer.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A candidate as "kind name [context]".
std::string Describe(const TCodeCompletionItem& item) {
    // The kind is written as its number, so the expectations below read "3 name [customers]" for a
    // column and "1 orders" for a table without context. Renumbering the kinds would break them.
    std::string text = std::to_string(item.Kind) + " " + item.Name;
    if (!item.Context.empty()) text += " [" + item.Context + "]";
    return text;
}

// Copies the list into a vector, which the gmock container matchers can take and print.
std::vector<std::string> Strings(const rtl::TStringList& list) {
    std::vector<std::string> strings;
    for (int i = 0; i < list.Count(); ++i)
        strings.push_back(list[i]);
    return strings;
}

// The detail is not part of the key: the second "id" of t1 is refused despite its other type, and
// the first entry keeps "int(11)". Case does count, so "ID" is a new item.
TEST(CodeCompletionItems, DuplicatesAreKindNameAndContextComparedExactly) {
    TCodeCompletionItems items;
    EXPECT_TRUE(items.Add(ckColumn, "id", "int(11)", {}, "t1"));
    EXPECT_FALSE(items.Add(ckColumn, "id", "bigint", {}, "t1"));
    EXPECT_TRUE(items.Add(ckColumn, "id", {}, {}, "t2"));
    EXPECT_TRUE(items.Add(ckTable, "id"));
    EXPECT_TRUE(items.Add(ckColumn, "ID", {}, {}, "t1"));
    // Kind 1 with name "1id" and kind 11 with name "id" must not meet in one key.
    EXPECT_TRUE(items.Add(ckCondition, "id"));
    EXPECT_TRUE(items.Add(ckTable, "1id"));
    ASSERT_EQ(items.Count(), 6);
    // No insert text was given for this item, so it falls back to the name.
    EXPECT_EQ(items[0].InsertText, "id");
    EXPECT_EQ(items[0].Detail, "int(11)");
    // Clearing must forget the keys along with the items, or the "id" of t1 added next would be
    // refused as a duplicate.
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_TRUE(items.Add(ckColumn, "id", {}, "`id`", "t1"));
    EXPECT_EQ(items[0].InsertText, "`id`");
    EXPECT_STREQ(CodeCompletionItemCaption(ckBuiltinFunction), "function");
    EXPECT_EQ(CodeCompletionItemColor(ckColumn), 0x800080);
}

// The alias is the first letter of each part between underscores: "order_items" gives "oi". A
// taken alias gets a number from 2 upwards, and taken names are compared without regard to case:
// with "OL" and "ol2" in use, "order_lines" gets "ol3". For "x" the initials would be the name
// itself, and the result is empty.
TEST(CodeCompletionAlias, FirstLettersNumberedPastTheTakenOnes) {
    const core::TIdentifierManager manager("`", ".", "`");
    EXPECT_EQ(MakeJoinAlias("order_items", {}, manager), "oi");
    EXPECT_EQ(MakeJoinAlias("order_lines", {"ol"}, manager), "ol2");
    EXPECT_EQ(MakeJoinAlias("order_lines", {"OL", "ol2", ""}, manager), "ol3");
    EXPECT_EQ(MakeJoinAlias("x", {}, manager), "");
}

// A database whose name needs escaping in literals, with a customers/orders schema and routines.
class CodeCompletionServerTest : public ::testing::Test {
protected:
    // ctest runs the cases at once, each in its own process: each case has a database of its own.
    const std::string kDatabase =
        "compl'db_" + std::to_string(std::hash<std::string>{}(
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                                     100000);
    // Quoted form for use in statements. The plain name holds an apostrophe, which a bare
    // identifier cannot contain.
    const std::string kSchema = "`" + kDatabase + "`";
    // Takes the digits after the underscore, so "compl'db_123" gives the account 'compl_123'@'%'.
    // It reads kDatabase, which therefore has to be declared first.
    const std::string kUser = "'compl_" + kDatabase.substr(kDatabase.find('_') + 1) + "'@'%'";

    void SetUp() override {
        settings = VELTRANE_REQUIRE_SERVER();
        session = std::make_unique<testsupport::RawSession>(settings, settings.database);
        // A run that was cut short may have left its database behind, and the CREATE below would
        // then fail.
        session->Execute("DROP DATABASE IF EXISTS " + kSchema);
        session->Execute("CREATE DATABASE " + kSchema);
        session->Execute("CREATE TABLE " + kSchema + ".customers (id INT PRIMARY KEY, name VARCHAR(40))");
        // The foreign keys are what the join and condition suggestions are built from. A
        // referenced table must exist first, hence the order customers, orders, order_lines.
        session->Execute("CREATE TABLE " + kSchema +
                         ".orders (id INT PRIMARY KEY, customer_id INT, total INT, "
                         "KEY by_customer (customer_id, total), "
                         "FOREIGN KEY (customer_id) REFERENCES customers (id))");
        session->Execute("CREATE TABLE " + kSchema +
                         ".order_lines (id INT PRIMARY KEY, order_id INT, "
                         "FOREIGN KEY (order_id) REFERENCES orders (id))");
        session->Execute("CREATE TABLE " + kSchema + ".pairs (a INT, b VARCHAR(5))");
        session->Execute("CREATE FUNCTION " + kSchema + ".f_double(x INT) RETURNS int(11) RETURN x * 2");
        // The uneven spaces in the parameter list are deliberate: the tests expect them back as
        // single ones, "IN a INT, IN b INT".
        session->Execute("CREATE PROCEDURE " + kSchema +
                         ".p_sum(IN a INT,  IN   b INT, OUT s INT) SET s = a + b");
        session->Execute("CREATE PROCEDURE " + kSchema + ".p_none() SET @x = 1");
        // Connects last because the new database is the one it opens.
        connection = std::make_shared<testsupport::MariaDBConnection>(settings, kDatabase);
        connection->Connect();
    }
    // Runs even when SetUp stopped early, so both pointers may still be null. The switches are
    // globals that a test may have turned off.
    void TearDown() override {
        AllowKeywords = AllowDatabases = true;
        if (connection) ForgetCatalogue(*connection);
        if (session) session->Execute("DROP DATABASE IF EXISTS " + kSchema);
    }

    // Removes the first "|" and returns its place in UTF-16 units, as the statement is passed on
    // in UTF-16: "SELECT 12|3" becomes "SELECT 123" with caret 9. The text must contain a "|",
    // otherwise the erase throws.
    static std::pair<std::u16string, int> WithCaret(std::string_view text) {
        const size_t caret = text.find('|');
        std::string statement(text);
        statement.erase(caret, 1);
        return {rtl::Utf8ToUtf16(statement),
                static_cast<int>(rtl::Utf8ToUtf16(text.substr(0, caret)).size())};
    }

    // Candidates stay in the order in which they were filled in, which the ElementsAre checks rely
    // on. Without `on`, the fixture's own connection answers.
    std::vector<std::string> Complete(std::string_view text, core::IDBAConnection* on = nullptr) {
        const auto [statement, caret] = WithCaret(text);
        TCodeCompletionItems items;
        FillCompletionItems(statement, caret, items, on ? *on : *connection, manager, kSchema, u"",
                            parser::pmBranch);
        std::vector<std::string> described;
        for (int i = 0; i < items.Count(); ++i)
            described.push_back(Describe(items[i]));
        return described;
    }

    // `index` is output as well: it receives the position of the parameter at the caret, counted
    // from 0, or -1 where there is no hint.
    std::vector<std::string> Hints(std::string_view text, int& index, core::IDBAConnection* on = nullptr) {
        const auto [statement, caret] = WithCaret(text);
        rtl::TStringList list;
        FillParameterHints(statement, caret, on ? *on : *connection, manager, kSchema, list, index,
                           parser::pmBranch);
        return Strings(list);
    }

    // A connection of a user who may use the database but not read the server's routine catalogue.
    std::shared_ptr<testsupport::MariaDBConnection> RestrictedConnection() {
        // The account belongs to the server, not to the database, so dropping the database does
        // not remove it. Tests that call this drop the user at their end; this line covers a run
        // that did not get there.
        session->Execute("DROP USER IF EXISTS " + kUser);
        session->Execute("CREATE USER " + kUser + " IDENTIFIED BY 'secret'");
        session->Execute("GRANT SELECT, EXECUTE, SHOW VIEW ON " + kSchema + ".* TO " + kUser);
        testsupport::ServerSettings limited = settings;
        // Cuts the bare user name out of the quoted account: 'compl_123'@'%' gives compl_123.
        limited.user = kUser.substr(1, kUser.find('\'', 1) - 1);
        limited.password = "secret";
        auto restricted = std::make_shared<testsupport::MariaDBConnection>(limited, kDatabase);
        restricted->Connect();
        return restricted;
    }

    testsupport::ServerSettings settings;
    // Sets up and changes the schema behind the back of the connection under test, so the cache of
    // that connection does not notice.
    std::unique_ptr<testsupport::RawSession> session;
    std::shared_ptr<testsupport::MariaDBConnection> connection;
    const core::TIdentifierManager manager{"`", ".", "`"};
};

TEST_F(CodeCompletionServerTest, SelectListOffersBothJoinedTablesColumnsAndAliases) {
    const auto items = Complete("SELECT | FROM customers c JOIN orders o ON c.id = o.customer_id");
    EXPECT_THAT(items, Contains("3 name [customers]"));
    EXPECT_THAT(items, Contains("3 customer_id [orders]"));
    EXPECT_THAT(items, Contains("2 c [customers]"));
    EXPECT_THAT(items, Contains("2 o [orders]"));
    EXPECT_THAT(items, Contains("4 f_double [(x INT): int(11)]"));
    EXPECT_THAT(items, Contains("9 CONCAT [(str1, str2, str...)]"));
    EXPECT_THAT(items, Contains("6 DISTINCT"));

    // After a qualifier just the columns of that table remain, with no functions or keywords. The
    // alias is resolved, and the context still names the table.
    const auto qualified = Complete("SELECT c.| FROM customers c JOIN orders o ON c.id = o.customer_id");
    EXPECT_THAT(qualified, ElementsAre("3 id [customers]", "3 name [customers]"));
    EXPECT_THAT(Complete("SELECT " + kSchema + ".customers.| FROM " + kSchema + ".customers"),
                ElementsAre("3 id [customers]", "3 name [customers]"));
    // A column can be qualified by a database and a table; three names in front match nothing.
    EXPECT_THAT(Complete("SELECT a.b.c.| FROM customers"), IsEmpty());
}

TEST_F(CodeCompletionServerTest, TablesAfterFromAndAfterADatabaseQualifier) {
    const auto items = Complete("SELECT * FROM |");
    EXPECT_THAT(items, Contains("1 order_lines"));
    EXPECT_THAT(items, Contains("0 " + kDatabase));
    EXPECT_THAT(Complete("SELECT * FROM " + kSchema + ".|"),
                ElementsAre("1 customers", "1 order_lines", "1 orders", "1 pairs"));
    // Inside a string literal or a number there is nothing to complete.
    EXPECT_THAT(Complete("SELECT 'a|b' FROM customers"), IsEmpty());
    EXPECT_THAT(Complete("SELECT 12|3"), IsEmpty());

    AllowDatabases = false;
    AllowKeywords = false;
    const auto bare = Complete("SELECT * FROM |");
    EXPECT_THAT(bare, Not(Contains("0 " + kDatabase)));
    EXPECT_THAT(bare, Contains("1 customers"));
    // Keyword candidates are described with the prefix "6 ".
    for (const auto& item : Complete("SELECT |"))
        EXPECT_NE(item.substr(0, 2), "6 ") << item;
}

TEST_F(CodeCompletionServerTest, JoinsSuggestedWithFreshAliasesAndConditionsAfterOn) {
    // "ol" is already the alias of orders, so order_lines becomes ol2. Foreign keys are followed
    // both ways: order_lines points at orders, while orders points at customers.
    const auto joins = Complete("SELECT * FROM orders ol JOIN |");
    EXPECT_THAT(joins, Contains("13 order_lines ol2 [ON (ol2.order_id = ol.id)]"));
    EXPECT_THAT(joins, Contains("13 customers c [ON (c.id = ol.customer_id)]"));
    EXPECT_THAT(Complete("SELECT * FROM orders ol, customers ol2 JOIN |"),
                Contains("13 order_lines ol3 [ON (ol3.order_id = ol.id)]"));

    // The condition built from the foreign key is offered beside the ordinary columns, since the
    // user may want to join on something else.
    const auto conditions = Complete("SELECT * FROM customers c JOIN orders o ON |");
    EXPECT_THAT(conditions, Contains("12 o.customer_id = c.id"));
    EXPECT_THAT(conditions, Contains("3 total [orders]"));

    // There are just two indexes: by_customer starts with customer_id, so the server needs no
    // further index for the foreign key.
    EXPECT_THAT(Complete("SELECT * FROM orders USE INDEX (|)"),
                ElementsAre("14 PRIMARY [(id)]", "14 by_customer [(customer_id, total)]"));
}

TEST_F(CodeCompletionServerTest, InsertColumnsAndDerivedTables) {
    EXPECT_THAT(Complete("INSERT INTO pairs (|"), ElementsAre("3 a [pairs]", "3 b [pairs]"));
    // The outer query sees the renamed column "who", and its context is the alias q because there
    // is no table name to show.
    const auto derived = Complete("SELECT | FROM (SELECT id, name AS who FROM customers) q");
    EXPECT_THAT(derived, Contains("3 who [q]"));
    EXPECT_THAT(derived, Contains("2 q [query]"));
}

TEST_F(CodeCompletionServerTest, RoutinesByNameOnlyWithoutTheCatalogue) {
    auto restricted = RestrictedConnection();
    EXPECT_THAT(Complete("CALL |", restricted.get()), Contains("5 p_sum"));
    EXPECT_THAT(Complete("CALL |"), Contains("5 p_sum [(IN a INT, IN b INT, OUT s INT)]"));
    // Functions and procedures must still be told apart without the catalogue: p_sum may not turn
    // up in an expression.
    const auto functions = Complete("SELECT |", restricted.get());
    EXPECT_THAT(functions, Contains("4 f_double"));
    EXPECT_THAT(functions, Not(Contains("5 p_sum")));

    // No error reaches the editor on every "(": the hint just stays away.
    int index = -1;
    EXPECT_THAT(Hints("CALL p_sum(1, |", index, restricted.get()), IsEmpty());
    session->Execute("DROP USER " + kUser);
}

// Typing asks the server once for what it needs, then not again for a while: a table created meanwhile
// shows up once the answers are old, or at once when they are forgotten.
TEST_F(CodeCompletionServerTest, CatalogueAnswersAreKeptForAWhilePerConnection) {
    // Time stands still unless the test advances it, so the age of the answers is exact.
    ui::TManualClockScope clock(5000);
    testsupport::SQLMonitorLog log;
    EXPECT_THAT(Complete("SELECT * FROM |"), Contains("1 customers"));
    const size_t sent = log.lines.size();
    // Proves that the log records something; otherwise the equal count below would mean nothing.
    ASSERT_GT(sent, 0u);
    session->Execute("CREATE TABLE " + kSchema + ".later (x INT)");
    EXPECT_THAT(Complete("SELECT * FROM |"), Not(Contains("1 later")));
    EXPECT_EQ(log.lines.size(), sent) << "nothing sent again";

    // The age counts from the first answer, not from the last use: the questions in between do not
    // prolong it. One millisecond before the limit the old list still stands, and at the limit it
    // is fetched anew.
    clock->Advance(kMetadataLifetimeMs - 1);
    EXPECT_THAT(Complete("SELECT * FROM |"), Not(Contains("1 later")));
    clock->Advance(1);
    EXPECT_THAT(Complete("SELECT * FROM |"), Contains("1 later"));
    session->Execute("DROP TABLE " + kSchema + ".later");
    // The list fetched a moment ago still holds the dropped table, and the clock does not move
    // here, so it is the forgetting that brings the new answer.
    ForgetCatalogue(*connection);
    EXPECT_THAT(Complete("SELECT * FROM |"), Not(Contains("1 later")));

    // A refused catalogue statement is not sent again on every key either; the fallback answers.
    auto restricted = RestrictedConnection();
    const auto catalogueAsked = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& line) {
            return line.rfind("SELECT NAME, PARAM_LIST", 0) == 0;
        });
    };
    const auto before = catalogueAsked();
    EXPECT_THAT(Complete("CALL |", restricted.get()), Contains("5 p_sum"));
    EXPECT_THAT(Complete("CALL |", restricted.get()), Contains("5 p_sum"));
    EXPECT_EQ(catalogueAsked(), before + 1);
    // The teardown forgets the answers of the fixture's connection, not of this one.
    ForgetCatalogue(*restricted);
    session->Execute("DROP USER " + kUser);
}

TEST_F(CodeCompletionServerTest, LongStatementsAreNotAnalysed) {
    const std::string head = "SELECT ";
    // The head is filled up with spaces to 49999 characters, the greatest length still analysed.
    // One more space makes 50000, and nothing is offered.
    const std::string shortest = head + std::string(49999 - head.size(), ' ');
    EXPECT_THAT(Complete(shortest + "|"), Contains("6 DISTINCT"));
    EXPECT_THAT(Complete(shortest + " |"), IsEmpty());
    int index = 0;
    // The caret stands near the start here, so it is the length of the whole statement that
    // counts, not the part before the caret. The index is reset to -1 as well.
    EXPECT_THAT(Hints("SELECT CONCAT(|" + std::string(50000, ' '), index), IsEmpty());
    EXPECT_EQ(index, -1);
}

TEST_F(CodeCompletionServerTest, ParameterHints) {
    int index = -1;
    EXPECT_THAT(Hints("SELECT CONCAT(a, |", index), ElementsAre("str1", "str2", "str..."));
    EXPECT_EQ(index, 1);
    // Right after "a" and before the comma the caret still belongs to the first argument.
    Hints("SELECT CONCAT(a|, b)", index);
    EXPECT_EQ(index, 0);
    // The fourth argument would have index 3, but the list has three entries; the repeating
    // "str..." stands for the further ones, so the index stays at 2.
    Hints("SELECT CONCAT(a, b, c, d|)", index);
    EXPECT_EQ(index, 2);
    // A known routine without parameters gives this one line, which sets it apart from the empty
    // list for an unknown routine or a caret outside a call.
    EXPECT_THAT(Hints("SELECT PI(|)", index), ElementsAre("* No parameters expected *"));
    EXPECT_THAT(Hints("CALL p_sum(1, |", index), ElementsAre("IN a INT", "IN b INT", "OUT s INT"));
    EXPECT_EQ(index, 1);
    EXPECT_THAT(Hints("CALL p_none(|", index), ElementsAre("* No parameters expected *"));
    EXPECT_THAT(Hints("SELECT f_double(|", index), ElementsAre("x INT"));
    EXPECT_EQ(index, 0);
    EXPECT_THAT(Hints("CALL p_missing(1, |", index), IsEmpty());
    // With a column list the hints follow its order, b before a; without one, as below, they
    // follow the table's own order.
    EXPECT_THAT(Hints("INSERT INTO pairs (b, a) VALUES ('x', |", index),
                ElementsAre("b: varchar(5)", "a: int(11)"));
    EXPECT_EQ(index, 1);
    EXPECT_THAT(Hints("INSERT INTO pairs VALUES (|", index), ElementsAre("a: int(11)", "b: varchar(5)"));
    EXPECT_EQ(index, 0);
    EXPECT_THAT(Hints("SELECT 1|", index), IsEmpty());
    EXPECT_EQ(index, -1);
}

// The hint goes with the call: once its ")" is typed the caret is outside it, in the statement or in
// the call around it.
TEST_F(CodeCompletionServerTest, ParameterHintsEndAtTheClosingParenthesis) {
    // A closed inner call hands over to the one around it: after "CONCAT('a', NOW()" the caret is
    // in the second argument of CONCAT, index 1. With no call around it, the list is empty and the
    // index -1.
    const struct {
        const char* text;
        std::vector<std::string> hints;
        int index;
    } cases[] = {
        {"SELECT NOW()|", {}, -1},
        {"SELECT NOW() |", {}, -1},
        {"SELECT f_double(2)|", {}, -1},
        {"CALL p_sum(1, 2, @s)|", {}, -1},
        {"INSERT INTO pairs VALUES (1, 'x')|", {}, -1},
        {"SELECT CONCAT('a', NOW()|", {"str1", "str2", "str..."}, 1},
        {"SELECT CONCAT('a', NOW()|, 'b')", {"str1", "str2", "str..."}, 1},
        {"CALL p_sum(f_double(2)|", {"IN a INT", "IN b INT", "OUT s INT"}, 0},
    };
    for (const auto& c : cases) {
        // No case expects 7, so a call that left the index untouched would be noticed.
        int index = 7;
        EXPECT_EQ(Hints(c.text, index), c.hints) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
    }
}

} // namespace
} // namespace app
