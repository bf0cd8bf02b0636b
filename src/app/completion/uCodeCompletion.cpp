/*
 * Works out what can be typed at the caret of a statement and which parameters belong to the call
 * around it, combining the parser's view of the text with the server's catalogue. For candidates,
 * the caret's context is classified first; its flags and qualifiers then decide which lookups of
 * one per-request helper object add items to the shared list. For hints, the statement is parsed
 * up to the cursor, the nearest call or VALUES group still open there is found, and its parameter
 * texts are paired with the index of the caret's argument. Catalogue statements go through the
 * connection's cache, while a derived table's own query is opened on the connection. Errors from
 * catalogue reads are caught here, so a failed lookup costs candidates or a hint and raises
 * nothing to the editor.
 */
#include "app/completion/uCodeCompletion.h"

#include "app/completion/uCodeCompletionCache.h"
#include "app/completion/uCodeCompletionItem.h"
#include "app/completion/uCodeCompletionOptions.h"
#include "app/completion/uCodeCompletionUtils.h"
#include "core/uDBAConnection.h"
#include "core/uIdentifierManager.h"
#include "core/uStringUtils.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "parser/uSQLDataChange.h"
#include "parser/uSQLRoutines.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"
#include "parser/uSystemFunctions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>

namespace app {

using namespace parser;

namespace {

// The routine catalogue in lower case: table names are case-sensitive on a server on Linux.
// Values of catalogue queries are written as escaped literals: a name may hold a quote or a backslash.
std::string Literal(std::string_view value) {
    return core::QuoteEscapedString(value);
}

// The unsigned char parameter matters: a plain char above 127 could reach std::tolower as a
// negative value, which is undefined behaviour.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Each parse gets a grammar of its own. Where the result is dereferenced straight into a call, the
// grammar dies at the end of that statement, so nothing kept from the call may point into it.
std::unique_ptr<TMySqlGrammar> NewGrammar(uint8_t parseMode) {
    auto grammar = std::make_unique<TMySqlGrammar>();
    grammar->SetParseMode(parseMode);
    return grammar;
}

// Calls `row` for each row of the catalogue statement's result, as the connection's catalogue cache
// has it.
void ForEachRow(core::IDBAConnection& connection, const std::string& sql,
                const std::function<void(const TMetadataRow& row)>& row) {
    const TMetadataRows rows = CatalogueRows(connection, sql);
    for (const TMetadataRow& each : *rows)
        row(each);
}

// A NULL field reads as empty text. Where NULL and empty mean different things, test the field
// itself first, as StoredRoutineParameters does.
std::string FieldText(const TMetadataRow& row, int index) {
    return row[index].value_or(std::string());
}

// One completion request: the statement's names against the server's catalogue.
class TCandidates {
public:
    TCandidates(TCodeCompletionItems& items, core::IDBAConnection& connection,
                const core::TIdentifierManager& manager, const std::string& defaultSchema)
        : items_(items), connection_(connection), manager_(manager), schema_(defaultSchema) {}

    // Without a default schema an unqualified name can't be completed; it comes back whole with an
    // empty schema instead of raising. The other methods therefore test for an empty schema or let
    // it match nothing.
    core::TIdentifierParts Split(std::string_view table) const {
        try {
            return manager_.SplitIdentifier(table, schema_);
        } catch (const core::EDefaultSchemaNotAssigned&) {
            return {"", std::string(table)};
        }
    }

    // The table's name alone in the default schema, else schema.name; both unquoted.
    std::string DisplayName(std::string_view table) const {
        // For show, not for SQL, since the quotes are gone. With the default schema shop, orders
        // and shop.orders both give "orders", while crm.clients gives "crm.clients".
        const auto parts = Split(table);
        const std::string name = manager_.UnquoteIdentifier(parts.name);
        if (parts.schema.empty() || manager_.SameIdentifier(parts.schema, schema_)) return name;
        return manager_.UnquoteIdentifier(parts.schema) + "." + name;
    }

    // The name is unquoted before it is quoted, so one the user already quoted doesn't get a
    // second pair. With no schema known it stays unqualified, and the server resolves it in the
    // session's current database.
    std::string QuotedName(std::string_view table) const {
        const auto parts = Split(table);
        return parts.schema.empty() ? manager_.QuoteIdentifier(manager_.UnquoteIdentifier(parts.name))
                                    : manager_.QuotedQualifiedName(table, schema_);
    }

    // Raises what the server raises.
    void TableColumns(std::string_view table) {
        // The table goes along with each column as its context, which tells apart columns of the
        // same name from two tables.
        const std::string context = DisplayName(table);
        ForEachRow(connection_, "SHOW COLUMNS FROM " + QuotedName(table), [&](const TMetadataRow& row) {
            items_.Add(ckColumn, FieldText(row, 0), FieldText(row, 1), {}, context);
        });
    }

    // For lookups where one unreadable or unknown table must not cost the candidates of the
    // others. TableColumns itself is for callers that end the request on an error.
    void TableColumnsQuietly(std::string_view table) {
        try {
            TableColumns(table);
        } catch (const std::exception&) {
        }
    }

    // SHOW INDEX gives one row per indexed column, so rows are gathered until the key name
    // changes; this relies on the rows of one index being adjacent. Rows (PRIMARY, id), (ix, a),
    // (ix, b) become PRIMARY with "(id)" and ix with "(a, b)".
    void Indexes(std::string_view table) {
        try {
            std::string key, columns;
            // The empty key stands for "no index yet": the first change of name and a table
            // without indexes add nothing.
            const auto flush = [&] {
                if (!key.empty()) items_.Add(ckIndex, key, {}, {}, "(" + columns + ")");
            };
            ForEachRow(connection_, "SHOW INDEX FROM " + QuotedName(table), [&](const TMetadataRow& row) {
                const std::string name = FieldText(row, 2);
                if (name != key) {
                    flush();
                    key = name;
                    columns.clear();
                }
                core::AppendWithDelimiter(columns, FieldText(row, 4), ", ");
            });
            // No further row follows the last index to trigger its flush, so it is added here.
            flush();
        } catch (const std::exception&) {
        }
    }

    // For a derived relation Table holds the text of its query, not a name. Wrapping it with LIMIT
    // 0 has the server describe the result columns without sending rows. A subquery the server
    // rejects, for instance one still being typed, adds no columns.
    void DerivedColumns(const TRelation& relation) {
        try {
            const auto query = connection_.CreateQuery(
                rtl::Format("SELECT * FROM (%s) sub_query LIMIT 0", relation.Table.c_str()), true);
            query->Open();
            for (int i = 0; i < query->FieldCount(); ++i) {
                data::TField* field = query->Fields()[i];
                items_.Add(ckColumn, field->FieldName(), Lower(connection_.FieldDataType(field).TypeName), {},
                           relation.Alias);
            }
        } catch (const std::exception&) {
        }
    }

    // Reads mysql.proc first because it holds the parameter lists. Some servers lack that table
    // and some accounts may not read it; then SHOW ... STATUS supplies the names alone. If that
    // fails as well, no routines are added.
    void StoredRoutines(const std::string& database, bool functions) {
        const char* type = functions ? "FUNCTION" : "PROCEDURE";
        const std::string unquoted = manager_.UnquoteIdentifier(database);
        try {
            ForEachRow(connection_,
                       "SELECT NAME, PARAM_LIST, RETURNS FROM mysql.proc WHERE DB=" + Literal(unquoted) +
                           " AND TYPE=" + Literal(type),
                       [&](const TMetadataRow& row) {
                           const std::string parameters = core::CompressSpaces(FieldText(row, 1));
                           if (functions)
                               items_.Add(ckFunction, FieldText(row, 0), {}, {},
                                          "(" + parameters + "): " + FieldText(row, 2));
                           else
                               items_.Add(ckProcedure, FieldText(row, 0), {}, {}, "(" + parameters + ")");
                       });
        } catch (const std::exception&) {
            try {
                ForEachRow(connection_, rtl::Format("SHOW %s STATUS WHERE Db = ", type) + Literal(unquoted),
                           [&](const TMetadataRow& row) {
                               // Column 1 of SHOW PROCEDURE STATUS and SHOW FUNCTION STATUS is the
                               // routine's name; column 0 is its database.
                               items_.Add(functions ? ckFunction : ckProcedure, FieldText(row, 1));
                           });
            } catch (const std::exception&) {
            }
        }
    }

    void BuiltinFunctions() {
        const TSystemFunctions& table = SystemFunctions();
        for (int i = 0; i < table.Count(); ++i) {
            const TSystemFunction function = table.GetFunction(i);
            std::string parameters;
            for (const auto& parameter : function.Parameters)
                core::AppendWithDelimiter(parameters, ParameterText(parameter), ", ");
            items_.Add(ckBuiltinFunction, function.Name, {}, {}, "(" + parameters + ")");
        }
    }

    // A parameter without a type shows its name alone, without a dangling colon.
    static std::string ParameterText(const TSystemFunctionParameter& parameter) {
        return parameter.TypeName.empty() ? parameter.Name : parameter.Name + ": " + parameter.TypeName;
    }

    // Whether the relation is the table schema.table (unquoted, as the catalogue gives them).
    bool IsTable(const TRelation& relation, const std::string& schema, const std::string& table) const {
        // A derived relation's Table is query text and can't be split as a name. For a real table
        // Split supplies the default schema, so an unqualified orders matches the catalogue's
        // shop.orders when shop is the default.
        if (relation.Derived) return false;
        const auto parts = Split(relation.Table);
        return manager_.SameIdentifier(manager_.UnquoteIdentifier(parts.schema), schema) &&
               manager_.SameIdentifier(manager_.UnquoteIdentifier(parts.name), table);
    }

    std::vector<std::string> Aliases(const TRelations& relations) const {
        std::vector<std::string> aliases;
        for (const auto& relation : relations)
            aliases.push_back(relation.Alias);
        return aliases;
    }

    // What a column of the relation is qualified with: the alias if there is one, else the table
    // as written in the statement. The result refers into the relation, which must outlive it.
    static const std::string& Reference(const TRelation& relation) {
        return relation.Alias.empty() ? relation.Table : relation.Alias;
    }

    // Follows foreign keys in both directions from the tables already in the statement. The second
    // half of the UNION swaps the two sides, so in every row fields 0 to 2 are the table in the
    // statement and its column, and fields 3 to 5 the table to join and its column.
    void JoinSuggestions(const TRelations& relations) {
        std::string sides, referenced;
        for (const auto& relation : relations) {
            if (relation.Derived) continue;
            const auto parts = Split(relation.Table);
            const std::string schema = Literal(manager_.UnquoteIdentifier(parts.schema));
            const std::string table = Literal(manager_.UnquoteIdentifier(parts.name));
            core::AppendWithDelimiter(
                sides, "((cu.table_schema = " + schema + ") AND (cu.table_name = " + table + "))", " OR ");
            core::AppendWithDelimiter(referenced,
                                      "((cu.referenced_table_schema = " + schema +
                                          ") AND (cu.referenced_table_name = " + table + "))",
                                      " OR ");
        }
        // With derived relations alone, or none, both conditions are empty and "AND ()" would be a
        // syntax error. The two strings grow together, so testing one is enough.
        if (sides.empty()) return;
        const std::vector<std::string> taken = Aliases(relations);
        try {
            ForEachRow(connection_,
                       "SELECT cu.table_schema, cu.table_name, cu.column_name, cu.referenced_table_schema, "
                       "cu.referenced_table_name, cu.referenced_column_name FROM "
                       "information_schema.key_column_usage cu "
                       "WHERE (cu.referenced_table_name IS NOT NULL) AND (" +
                           sides +
                           ") UNION SELECT cu.referenced_table_schema, cu.referenced_table_name, "
                           "cu.referenced_column_name, cu.table_schema, cu.table_name, cu.column_name FROM "
                           "information_schema.key_column_usage cu WHERE (cu.referenced_table_name IS NOT "
                           "NULL) AND (" +
                           referenced + ")",
                       [&](const TMetadataRow& row) {
                           const std::string schema = FieldText(row, 0), table = FieldText(row, 1);
                           const std::string column = FieldText(row, 2), otherSchema = FieldText(row, 3);
                           const std::string otherTable = FieldText(row, 4), otherColumn = FieldText(row, 5);
                           // A table outside the default schema has to be named with its schema to
                           // be found.
                           const std::string otherName =
                               manager_.SameIdentifier(otherSchema, manager_.UnquoteIdentifier(schema_))
                                   ? otherTable
                                   : otherSchema + "." + otherTable;
                           // A table that occurs twice under different aliases gets a suggestion
                           // for each occurrence, as the condition differs.
                           for (const auto& relation : relations) {
                               if (!IsTable(relation, schema, table)) continue;
                               // Only aliases already in the statement count as taken, so two
                               // suggestions may propose the same one; they are alternatives to
                               // each other.
                               const std::string alias = MakeJoinAlias(otherTable, taken, manager_);
                               const std::string condition = "ON (" + alias + "." + otherColumn + " = " +
                                                             Reference(relation) + "." + column + ")";
                               // With "orders o" in the statement and order_items.order_id
                               // referencing orders.id, the alias is "oi", the name "order_items
                               // oi" and the condition "ON (oi.order_id = o.id)".
                               const std::string name = otherName + " " + alias;
                               items_.Add(ckJoin, name, {}, name + " " + condition, condition);
                           }
                       });
        } catch (const std::exception&) {
        }
    }

    // Offers whole ON conditions between the table being joined and those in the statement. As in
    // JoinSuggestions the UNION covers both directions of a key, but here field 0 is the joined
    // table's column and fields 1 to 3 are the other side. Joining "order_items oi" to "orders o"
    // gives "oi.order_id = o.id".
    void JoinConditions(const std::string& joinTable, const std::string& joinAlias,
                        const TRelations& relations) {
        const auto parts = Split(joinTable);
        const std::string schema = Literal(manager_.UnquoteIdentifier(parts.schema));
        const std::string table = Literal(manager_.UnquoteIdentifier(parts.name));
        const std::string& reference = joinAlias.empty() ? joinTable : joinAlias;
        try {
            ForEachRow(connection_,
                       "SELECT cu.column_name, cu.referenced_table_schema, cu.referenced_table_name, "
                       "cu.referenced_column_name FROM information_schema.key_column_usage cu WHERE "
                       "(cu.referenced_table_name IS NOT NULL) AND (cu.table_schema = " +
                           schema + ") AND (cu.table_name = " + table +
                           ") UNION SELECT cu.referenced_column_name, cu.table_schema, cu.table_name, "
                           "cu.column_name FROM information_schema.key_column_usage cu WHERE "
                           "(cu.referenced_table_name IS NOT NULL) AND (cu.referenced_table_schema = " +
                           schema + ") AND (cu.referenced_table_name = " + table + ")",
                       [&](const TMetadataRow& row) {
                           const std::string column = FieldText(row, 0), otherSchema = FieldText(row, 1);
                           const std::string otherTable = FieldText(row, 2), otherColumn = FieldText(row, 3);
                           for (const auto& relation : relations) {
                               // Keys to tables that the statement doesn't use are dropped here,
                               // since the query filters on the joined table alone.
                               if (!IsTable(relation, otherSchema, otherTable)) continue;
                               const std::string condition =
                                   reference + "." + column + " = " + Reference(relation) + "." + otherColumn;
                               items_.Add(ckJoinCondition, condition, {}, "(" + condition + ")");
                           }
                       });
        } catch (const std::exception&) {
        }
    }

    // A relation that is not derived and has no alias: its table and its database as candidates.
    void RelationNames(const TRelation& relation) {
        // The unquoted name is what the user sees and filters by; the form written in the
        // statement goes along with it, so any quotes it needs are not lost.
        const auto parts = Split(relation.Table);
        items_.Add(ckTable, manager_.UnquoteIdentifier(parts.name), {}, parts.name);
        // Falls back to the default schema; when that is empty too, there is no database to offer.
        const std::string& schema = parts.schema.empty() ? schema_ : parts.schema;
        if (!schema.empty()) items_.Add(ckDatabase, manager_.UnquoteIdentifier(schema), {}, schema);
    }

    // All four members are references into the arguments of one request, so the object must not
    // outlive the call that made it.
    TCodeCompletionItems& items_;
    core::IDBAConnection& connection_;
    const core::TIdentifierManager& manager_;
    const std::string& schema_;
};

} // namespace

// Builds the alias from the first character and each character that follows an underscore, then
// numbers it from 2 until it is free: order_items gives "oi", or "oi2" if oi is taken, or "oi3" if
// both are. Names are compared by the manager's identifier rules rather than byte by byte. A name
// shorter than two bytes gives an empty alias.
std::string MakeJoinAlias(std::string_view tableName, const std::vector<std::string>& taken,
                          const core::TIdentifierManager& manager) {
    if (tableName.size() < 2) return {};
    std::string alias(1, tableName[0]);
    for (size_t i = 1; i < tableName.size(); ++i)
        if (tableName[i - 1] == '_') alias += tableName[i];
    const auto isTaken = [&](const std::string& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& other) {
            return manager.SameIdentifier(other, candidate);
        });
    };
    if (!isTaken(alias)) return alias;
    // Ends because the list of taken aliases is finite and every number gives a different
    // candidate.
    for (int number = 2;; ++number)
        if (const std::string numbered = alias + std::to_string(number); !isTaken(numbered)) return numbered;
}

// Adds to the items without clearing them, in a fixed order: insert columns and indexes, relation
// columns with aliases, local symbols, routines, tables, databases, keywords. An early return
// keeps what was added so far and skips all later groups, so moving a block changes what survives
// a failed lookup.
void FillCompletionItems(std::u16string_view statement, int caret, TCodeCompletionItems& items,
                         core::IDBAConnection& connection, const core::TIdentifierManager& manager,
                         const std::string& defaultSchema, std::u16string_view textBefore,
                         uint8_t parseMode) {
    // A statement of this length or longer gets no candidates at all; each request parses the text
    // anew, more than once where relations are needed.
    if (statement.size() >= kMaxAnalysedStatementLength) return;
    TCompletionContextFiller filler;
    filler.Fill(statement, *NewGrammar(parseMode), caret);
    const TCompletionContext& context = filler.Context();
    if (context.Nothing) return;
    TCandidates candidates(items, connection, manager, defaultSchema);
    const auto& qualifiers = context.Qualifiers;

    if (!context.InsertTable.empty()) candidates.TableColumnsQuietly(context.InsertTable);
    if (context.IndexHint) candidates.Indexes(context.IndexTable);

    if (context.Columns && !context.InValues) {
        TRelations relations;
        ExtractRelations(statement, *NewGrammar(parseMode), caret, relations);
        // Stands before the test of the qualifiers, so conditions are offered whether or not
        // something has been typed before a dot.
        if (context.JoinCondition && AllowJoinConditions)
            candidates.JoinConditions(context.JoinTable, context.JoinAlias, relations);
        // With nothing before the caret's word, each relation gives its columns plus the name they
        // can be qualified with: the alias, or for a plain table its own name and database.
        if (qualifiers.empty()) {
            for (const auto& relation : relations) {
                if (relation.Derived)
                    candidates.DerivedColumns(relation);
                else
                    candidates.TableColumnsQuietly(relation.Table);
                // The alias is shown unquoted but passed along as written too; its context says
                // what it stands for.
                if (!rtl::Trim(relation.Alias).empty())
                    items.Add(ckAlias, manager.UnquoteIdentifier(relation.Alias), {}, relation.Alias,
                              relation.Derived ? std::string("query")
                                               : candidates.DisplayName(relation.Table));
                else if (!relation.Derived)
                    candidates.RelationNames(relation);
            }
        } else if (qualifiers.size() == 1) {
            // A single qualifier may be an alias, a table or a schema; the loop below tries these
            // meanings for each relation.
            const std::string& qualifier = qualifiers[0];
            try {
                for (const auto& relation : relations) {
                    // In MySQL an aliased table can no longer be referred to by its own name, so
                    // for such a relation only the alias is compared. For "orders o", "o." lists
                    // the columns and "orders." does not.
                    if (!relation.Alias.empty()) {
                        if (manager.SameIdentifier(relation.Alias, qualifier)) {
                            if (relation.Derived)
                                candidates.DerivedColumns(relation);
                            else
                                candidates.TableColumns(relation.Table);
                        }
                        continue;
                    }
                    // A derived relation without an alias has no name a qualifier could match.
                    if (relation.Derived) continue;
                    const auto parts = candidates.Split(relation.Table);
                    // The table name is tried before the schema. With "FROM shop.orders", the
                    // qualifier "orders" lists the columns and "shop" offers the table orders.
                    if (manager.SameIdentifier(parts.name, qualifier))
                        candidates.TableColumns(relation.Table);
                    else if (manager.SameIdentifier(parts.schema, qualifier))
                        items.Add(ckTable, manager.UnquoteIdentifier(parts.name), {}, parts.name);
                }
            } catch (const std::exception&) {
                // Here a failed lookup ends the request: routines, tables, databases and keywords
                // are not added either.
                return;
            }
        } else if (qualifiers.size() == 2) {
            // Two qualifiers read as schema.table. An aliased relation is left out, as it answers
            // to its alias alone.
            const std::string qualified = qualifiers[0] + "." + qualifiers[1];
            for (const auto& relation : relations)
                if (relation.Alias.empty() && !relation.Derived &&
                    manager.SameQualifiedName(relation.Table, qualified, defaultSchema))
                    candidates.TableColumnsQuietly(relation.Table);
        } else {
            // Three or more parts before a column name match nothing, so the request ends.
            return;
        }
    }

    // Local symbols can't be qualified, so they are looked for only when nothing precedes the
    // word. They come from the text before the statement, where a routine body declares them.
    if (qualifiers.empty()) {
        if (context.Locals) ExtractLocalSymbols(textBefore, items, lsmVariables);
        if (context.Cursors) ExtractLocalSymbols(textBefore, items, lsmCursors);
        if (context.Conditions) ExtractLocalSymbols(textBefore, items, lsmConditions);
    }

    // A single qualifier is taken as the database, so "crm." lists the routines and tables of crm.
    // Otherwise the default schema counts, and without one the connection's own database.
    const std::string database = qualifiers.size() == 1   ? qualifiers[0]
                                 : !defaultSchema.empty() ? defaultSchema
                                                          : connection.GetDatabase();
    if (context.Functions) {
        candidates.StoredRoutines(database, true);
        // Built-in functions belong to no database, so a qualifier rules them out.
        if (qualifiers.empty() && AllowEmbeddedFunctions) candidates.BuiltinFunctions();
    }
    if (context.Procedures) candidates.StoredRoutines(database, false);
    if (context.Tables) {
        try {
            // The relations are extracted again because the list made for the columns is local to
            // that block, which may not have run. Join suggestions go in ahead of the plain
            // tables.
            if (qualifiers.empty() && context.Joins && AllowJoins) {
                TRelations relations;
                ExtractRelations(statement, *NewGrammar(parseMode), caret, relations);
                candidates.JoinSuggestions(relations);
            }
            ForEachRow(connection, "SHOW TABLES FROM " + database,
                       [&](const TMetadataRow& row) { items.Add(ckTable, FieldText(row, 0)); });
        } catch (const std::exception&) {
            // If the tables can't be listed, databases and keywords are left out as well.
            return;
        }
    }
    // A table or routine may be written with its database in front, so the databases are offered
    // wherever one of these can start.
    if (AllowDatabases && qualifiers.empty() && (context.Tables || context.Functions || context.Procedures)) {
        try {
            ForEachRow(connection, "SHOW DATABASES",
                       [&](const TMetadataRow& row) { items.Add(ckDatabase, FieldText(row, 0)); });
        } catch (const std::exception&) {
        }
    }
    if (AllowKeywords)
        for (const auto& keyword : context.Keywords)
            items.Add(ckKeyword, keyword);
}

namespace {

// Which argument of the list the caret is in; a trailing "," starts the next one.
template <class TArgument>
int ArgumentIndex(const TProduction* list, const std::vector<TArgument*>& arguments, int caret) {
    // Answers a zero-based index. An argument that holds the caret wins; failing that, the end of
    // the list decides between the last argument and a new one. A call without a list yet is at
    // its first argument.
    if (!list) return 0;
    for (size_t i = 0; i < arguments.size(); ++i)
        if (ProductionHoldsCaret(*arguments[i], caret)) return static_cast<int>(i);
    // Lists may nest, with a list as the last child of another. The walk goes down while the last
    // child is of the list's own class, which is also what makes the cast to TProduction valid,
    // and ends at the symbol that closes the whole list.
    const TSymbol* last = list->Children().Last();
    while (last && last->ClassType().InheritsFrom(list->ClassType()))
        last = static_cast<const TProduction*>(last)->Children().Last();
    const auto* terminal = dynamic_cast<const TConstantTerminal*>(last);
    // In "f(a, b, " two arguments exist and the caret is at the third, so the answer is 2. In
    // "f(a, b " no comma follows and it stays 1.
    if (terminal && terminal->Text() == ",") return static_cast<int>(arguments.size());
    // The lower bound keeps an empty list at 0 instead of -1, which callers use for "no hint".
    return std::max(0, static_cast<int>(arguments.size()) - 1);
}

void BuiltinParameters(const TSystemFunction& function, rtl::TStringList& list) {
    for (const auto& parameter : function.Parameters)
        list.Add(parameter.TypeName.empty() ? parameter.Name : parameter.Name + ": " + parameter.TypeName);
    // The explicit text keeps the list from being empty, which would look the same as a routine
    // that wasn't found.
    if (function.Parameters.empty()) list.Add(kNoParametersExpected);
}

// Each parameter definition of a catalogue parameter list as written.
void AddParameterDefinitions(const std::string& parameterList, rtl::TStringList& list) {
    // Wraps the list in a made-up CREATE PROCEDURE header and lets the parser split it, because
    // commas also occur inside types: "IN id INT, IN price DECIMAL(10,2)" must give two entries,
    // not three. Lists of functions go through the same procedure header.
    TMySqlGrammar grammar;
    grammar.SetParseMode(pmRoutineHeader);
    GrammarParserCache().GetParser<TMySqlGrammar>().Parse(
        grammar, rtl::Utf8ToUtf16("CREATE PROCEDURE routine(" + parameterList + ")"));
    for (TSymbol* symbol : grammar.Children())
        if (auto* header = dynamic_cast<TgrmRoutineHeader*>(symbol)) {
            std::vector<TgrmParameterDefinition*> definitions;
            header->GetParameters(&definitions);
            for (const auto* definition : definitions)
                list.Add(GetSourceText(*definition, true, false));
        }
}

// Leaves the list untouched when the name can't be split, the routine isn't in the catalogue or
// the catalogue can't be read.
void StoredRoutineParameters(core::IDBAConnection& connection, const core::TIdentifierManager& manager,
                             const std::string& defaultSchema, const std::string& name, bool function,
                             rtl::TStringList& list) {
    core::TIdentifierParts parts;
    try {
        parts = manager.SplitIdentifier(name, defaultSchema);
    } catch (const std::exception&) {
        return;
    }
    // The catalogue stores plain names, so quotes come off before the parts are written as
    // literals. The type is part of the condition since a function and a procedure may share a
    // name.
    std::string sql =
        "SELECT PARAM_LIST FROM mysql.proc WHERE DB=" + Literal(manager.UnquoteIdentifier(parts.schema)) +
        " AND NAME=" + Literal(manager.UnquoteIdentifier(parts.name)) +
        " AND TYPE=" + Literal(function ? "FUNCTION" : "PROCEDURE");
    try {
        ForEachRow(connection, sql, [&](const TMetadataRow& row) {
            // NULL means the list is not known and adds nothing; an empty or blank list means that
            // the routine takes no parameters, and says so.
            if (!row[0]) return;
            const std::string parameters = core::CompressSpaces(FieldText(row, 0));
            if (rtl::Trim(parameters).empty())
                list.Add(kNoParametersExpected);
            else
                AddParameterDefinitions(parameters, list);
        });
    } catch (const std::exception&) {
        // No hint rather than an error box on every "(" for a user who may not read the catalogue.
    }
}

// Works in two ways, depending on whether the statement names its columns. If the list is empty,
// all columns of the table are added in table order. If it holds names, each is replaced in place
// by "name: type", so "(b, a)" stays in that order and still lines up with the values. A name the
// table doesn't have stays as it was.
void InsertColumns(core::IDBAConnection& connection, const core::TIdentifierManager& manager,
                   const std::string& defaultSchema, const std::string& table, rtl::TStringList& list) {
    // Must be read before the rows arrive: the first added entry would otherwise make the list
    // look like one given by the statement.
    const bool columnsGiven = list.Count() > 0;
    try {
        const std::string quoted = manager.QuotedQualifiedName(table, defaultSchema);
        ForEachRow(connection, "SHOW COLUMNS FROM " + quoted, [&](const TMetadataRow& row) {
            const std::string field = FieldText(row, 0);
            const std::string entry = field + ": " + FieldText(row, 1);
            if (!columnsGiven) {
                list.Add(entry);
                return;
            }
            for (int i = 0; i < list.Count(); ++i)
                if (manager.SameIdentifier(list[i], field)) list.SetString(i, entry);
        });
    } catch (const std::exception&) {
    }
}

// Whether the caret lies past the ")" that closes the production's own parentheses: the hint has
// ended with its call, though the grammar matches the ")" after the cursor too.
bool ClosedBeforeCaret(const TSymbol& production, int caret) {
    const TToken* first = ParserFactory().FirstToken(&production);
    const TToken* last = ParserFactory().LastToken(&production);
    // The positions below are indexes into one token list, so they can be compared only if both
    // tokens belong to the same one.
    if (!first || !last || !first->Owner() || first->Owner() != last->Owner()) return false;
    // A caret exactly at the end position of ")" already counts as past it.
    if (last->GetText() != ")" || caret < last->EndPosition()) return false;
    // A final ")" may belong to an inner call, so the parentheses are counted. "f(g(x)" ends at
    // depth 1, and f is still open; "f(g(x))" ends at 0 and is closed.
    int depth = 0;
    for (int i = first->Index(); i <= last->Index(); ++i) {
        const std::string text = first->Owner()->At(i)->GetText();
        depth += text == "(" ? 1 : text == ")" ? -1 : 0;
    }
    return depth == 0;
}

// Climbs from the symbol at the cursor to the nearest function whose parentheses are still open.
// In "f(g(x), " the closed g is passed over and f is found; inside "g(" it would be g. Null when
// no such function surrounds the caret.
TFunction* CalledFunction(TSymbol* symbol, int caret) {
    for (TProduction* owner = symbol->Owner(); owner; owner = owner->Owner())
        if (auto* function = dynamic_cast<TFunction*>(owner);
            function && !function->Children().IsEmpty() && !ClosedBeforeCaret(*function, caret))
            return function;
    return nullptr;
}

} // namespace

// Tries the surroundings from the inside out: a function call first, then a CALL statement, then
// an INSERT row, so a function used as an argument or a value shows its own parameters. The list
// must come in empty, because InsertColumns takes existing entries for the statement's column
// names.
void FillParameterHints(std::u16string_view statement, int caret, core::IDBAConnection& connection,
                        const core::TIdentifierManager& manager, const std::string& defaultSchema,
                        rtl::TStringList& list, int& index, uint8_t parseMode) {
    // Stays -1 unless one of the three cases below applies.
    index = -1;
    if (statement.size() >= kMaxAnalysedStatementLength) return;
    // Kept in a variable to the end of the method, since the symbols found by the parse are used
    // as plain pointers until then.
    const auto grammar = NewGrammar(parseMode);
    std::vector<TSymbol*> symbols;
    if (!ParseToCursor(statement, *grammar, caret, true, true, symbols) || symbols.empty()) return;
    TSymbol* symbol = symbols.front();

    if (TFunction* function = CalledFunction(symbol, caret)) {
        // Built-in names are looked up first, so a stored function of the same name doesn't
        // replace their parameters and no catalogue query is made for them.
        const int builtin = SystemFunctions().IndexOf(function->GetName());
        if (builtin >= 0)
            BuiltinParameters(SystemFunctions().GetFunction(builtin), list);
        else
            StoredRoutineParameters(connection, manager, defaultSchema, function->GetName(), true, list);
        std::vector<TExpression*> arguments;
        function->GetArguments(&arguments);
        index = ArgumentIndex(function->Children().Find<TExpressionList>(), arguments, caret);
        if (builtin >= 0) {
            const TSystemFunction entry = SystemFunctions().GetFunction(builtin);
            // A variadic function takes more arguments than it declares; the extra ones stay on
            // the last declared parameter. With two declared and the caret in the fifth argument,
            // the index 4 becomes 1.
            if (entry.Variadic && !entry.Parameters.empty())
                index = std::min(index, static_cast<int>(entry.Parameters.size()) - 1);
        }
        return;
    }
    // Arguments of a CALL; both the argument list and the statement around it must be found, and
    // the list must still be open at the caret.
    auto* parameters = symbol->FindOwner<TgrmRoutineParameters>();
    auto* call = parameters ? parameters->FindOwner<TRoutineCallStatement>() : nullptr;
    if (call && !ClosedBeforeCaret(*parameters, caret)) {
        StoredRoutineParameters(connection, manager, defaultSchema, call->GetRoutineName(), false, list);
        std::vector<TExpression*> arguments;
        parameters->GetArguments(&arguments);
        index = ArgumentIndex(parameters->Children().Find<TExpressionList>(), arguments, caret);
        return;
    }
    auto* values = symbol->FindOwner<TInsertValuesItem>();
    auto* insert = values ? values->FindOwner<TInsertStatement>() : nullptr;
    if (insert && !ClosedBeforeCaret(*values, caret)) {
        // Has to come before InsertColumns, which only adds types to names that are already in the
        // list.
        if (auto* columns = FindChildSymbol<TInsertColumnList>(*insert)) columns->GetColumns(list);
        InsertColumns(connection, manager, defaultSchema, insert->GetTableName(), list);
        auto* expressions = values->Children().Find<TInsertValuesExpressionList>();
        std::vector<TInsertValuesExpression*> items;
        if (expressions) expressions->GetExpressions(&items);
        // Counts the values within the caret's own parentheses, which match the columns by
        // position.
        index = ArgumentIndex(expressions, items, caret);
    }
}

} // namespace app
