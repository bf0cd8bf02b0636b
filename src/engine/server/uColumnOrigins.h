// Where a query's items come from: the column of a table or view that each names alone, followed
// through joins, derived tables and common tables. The server stores such an item as its column
// (an ENUM's index into a number), where an expression of it is a value of its own.
#pragma once

#include <string>
#include <vector>

namespace parser {
class TSymbol;
}

namespace engine {

struct TColumnOrigin {
    // As the query writes it, schema and dot included.
    std::string Table;
    // Unquoted; empty for every column of the table in its order (`*`).
    std::string Column;
};

// By the position of the items of the query's one select head: the columns each may be, more than
// one where an unqualified name may be any of several tables'. None for an item that is no column
// named alone (an alias may follow). A `*` of one table, or a `t.*`, is that table's every column.
// None at all for a query of several heads (UNION), or with a `*` of something else: the positions
// of the items after it are unknown.
std::vector<std::vector<TColumnOrigin>> ItemColumnOrigins(parser::TSymbol& query);

} // namespace engine
