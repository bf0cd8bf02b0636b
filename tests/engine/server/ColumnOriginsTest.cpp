// Which table's column each item of a query names alone, through joins, derived and common tables.

#include <gtest/gtest.h>

#include <string>

#include "engine/server/uColumnOrigins.h"
#include "parser/SQLTreeTesting.h"
#include "parser/uSQLQueries.h"

namespace engine {
namespace {

struct TOriginsCase {
    const char* query;
    // Each item's origins as "table.column" joined by "|", the items by "; ". An unqualified name
    // may be any table's that a derived `*` reads: the server refuses the query where two have it.
    const char* expected;
};

std::string OriginsOf(const char* query) {
    const auto grammar = parser::testing::ParseMySql(query, parser::pmStatements);
    auto* select = parser::FindChildSymbol<parser::TSelectStatement>(*grammar);
    if (!select) return "no query";
    std::string written;
    for (const std::vector<TColumnOrigin>& item : ItemColumnOrigins(*select)) {
        if (!written.empty()) written += "; ";
        std::string origins;
        for (const TColumnOrigin& origin : item)
            origins += (origins.empty() ? "" : "|") + origin.Table + "." +
                       (origin.Column.empty() ? "*" : origin.Column);
        written += origins.empty() ? "-" : origins;
    }
    return written;
}

TEST(ColumnOriginsTest, ItemsNamingAColumnAloneAreTheirTablesColumns) {
    const TOriginsCase cases[] = {
        {"SELECT e, t.s x, `t`.`s` AS 'y', 1, e + 0, MAX(e), (SELECT e FROM u) FROM t",
         "t.e; t.s; t.s; -; -; -; -"},
        {"SELECT e, a.e, b.k FROM t a JOIN db.u AS b USING (id), v", "t.e|db.u.e|v.e; t.e; db.u.k"},
        {"SELECT x.e, f FROM (SELECT * FROM t) x JOIN (SELECT e AS f, u.g FROM u) AS y ON y.f = x.e",
         "t.e; t.f|u.e"},
        {"SELECT x.e FROM (SELECT t.* FROM t JOIN u ON (SELECT 1 FROM w)) x", "t.e"},
        {"WITH c AS (SELECT * FROM t), d (p, q) AS (SELECT s, e FROM c) SELECT e, q, p FROM c, d",
         "t.e; t.q|t.e; t.p|t.s"},
        {"SELECT e FROM (SELECT e FROM t UNION SELECT e FROM u) x", "-"},
        {"SELECT e FROM t UNION SELECT e FROM u", ""},
        {"SELECT *, e FROM t", "t.*; t.e"},
        {"SELECT u.*, e FROM t JOIN db.u AS u USING (id)", "db.u.*; t.e|db.u.e"},
        {"SELECT * FROM t JOIN u USING (id)", ""},
        {"SELECT x.*, e FROM (SELECT * FROM t) x", ""},
        {"SELECT @v, `a``b` FROM t", "-; t.a`b"},
        // A common table that reads itself many times over ends the walk (walked whole, its paths
        // would be more than the program could ever take).
        {"WITH c AS (SELECT * FROM c, c, c, c, c, c, c, c, c, c, c, c, c, c, c, c) SELECT e FROM c, t",
         "t.e"},
    };
    for (const TOriginsCase& c : cases)
        EXPECT_EQ(OriginsOf(c.query), c.expected) << c.query;
}

} // namespace
} // namespace engine
