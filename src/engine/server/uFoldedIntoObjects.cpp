/*
 * Builds one UNION ALL query over information_schema for the names that folded queries use, and
 * keeps the answers in maps shared by the methods. RunsAgainAlike and AskAhead both let Ask write
 * the query and a cautious default for each new name, send it, and hand the rows to Take, which
 * corrects the defaults. The verdict is stored in the fold itself with the current generation, so
 * Forget outdates it by changing that number. AskAhead has to run before StartRun, which otherwise
 * clears the maps.
 */
#include "engine/server/uFoldedIntoObjects.h"

#include <algorithm>
#include <atomic>
#include <string_view>

#include "core/uIdentifierManager.h"
#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/server/uDBAInterpreter.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/ScopeExit.h"

namespace engine {

namespace {

// The table types of the server's base tables: a system-versioned table is one.
bool IsBaseTableType(std::string_view type) {
    return type == "BASE TABLE" || type == "SYSTEM VERSIONED";
}

// A name as a literal of the lookup; none for one with a backslash, which a session's sql_mode
// would read either way.
std::optional<std::string> NameLiteral(std::string_view name) {
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    return core::QuoteEscapedBuffer(name, core::TEscapeMode::Quote);
}

const core::TIdentifierManager& Identifiers() {
    static const core::TIdentifierManager identifiers("`", ".", "`");
    return identifiers;
}

// A table's name as written, split into its schema (empty for the current one) and its name,
// both unquoted.
std::pair<std::string, std::string> SplitTableName(std::string_view written) {
    // A quoted part may hold the dot: the split goes by the manager's quotes.
    constexpr std::string_view kCurrent = "\x01";
    // The marker stands in for a missing schema, so "t" gives an empty schema and "s.t" gives "s"
    // and "t".
    const core::TIdentifierParts parts = Identifiers().SplitIdentifier(written, kCurrent);
    const std::string schema = Identifiers().UnquoteIdentifier(parts.schema);
    return {schema == kCurrent ? std::string() : schema, Identifiers().UnquoteIdentifier(parts.name)};
}

std::string Key(const std::string& database, std::string_view name) {
    // The NUL keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would share a
    // key.
    return database + '\0' + std::string(name);
}

} // namespace

void TFoldedIntoObjects::Ask(const std::string& database, const std::string& schema, const TFoldedInto& fold,
                             std::string& lookup, std::vector<TAsked>& asked) {
    // Each row led by its name's index.
    const auto ask = [&](TAsked name, const std::string& select) {
        // The index is the list's size before the push, so the second name's rows start with 1 and
        // Take finds it at asked[1]. Swapping these two lines would shift every row to the wrong
        // name.
        core::AppendWithDelimiter(lookup, "SELECT " + std::to_string(asked.size()) + select, " UNION ALL ");
        asked.push_back(std::move(name));
    };
    for (const std::string& table : fold.Tables) {
        std::string key = Key(database, table);
        if (baseTables_.contains(key)) continue;
        // An entry of either value counts as asked, so a name the server did not confirm is not
        // asked again until Forget.
        baseTables_[key] = false;
        const auto [written, name] = SplitTableName(table);
        // `schema` is already SQL, either DATABASE() or a quoted literal, and must not be quoted
        // again.
        const auto schemaLiteral =
            written.empty() ? std::optional<std::string>(schema) : NameLiteral(written);
        const auto nameLiteral = NameLiteral(name);
        if (!schemaLiteral || !nameLiteral) continue;
        ask({std::move(key), name},
            ",TABLE_NAME,TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA=" + *schemaLiteral +
                " AND TABLE_NAME=" + *nameLiteral);
    }
    for (const std::string& table : fold.ColumnTables) {
        std::string key = Key(database, table);
        if (columnTypes_.contains(key)) continue;
        // Told by the rows, in the table's order: none where the server shows no such table.
        columnTypes_[key] = {};
        const auto [written, name] = SplitTableName(table);
        const auto schemaLiteral =
            written.empty() ? std::optional<std::string>(schema) : NameLiteral(written);
        const auto nameLiteral = NameLiteral(name);
        // A name that cannot be written as a literal loses its entry again, so KnownColumnTypes
        // gives null for it and not an empty list.
        if (schemaLiteral && nameLiteral)
            ask({std::move(key), name, true},
                ",COLUMN_NAME,COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=" +
                    *schemaLiteral + " AND TABLE_NAME=" + *nameLiteral);
        else
            columnTypes_.erase(key);
    }
    for (const std::string& function : fold.BuiltIns) {
        std::string key = Key(database, Identifiers().ComparisonKey(function));
        if (storedFunctions_.contains(key)) continue;
        // The default is the reverse of a table's: the name counts as a stored function until Take
        // clears it, so a lookup that fails or is skipped makes RunsAgainAlike answer false.
        storedFunctions_[key] = true;
        const auto nameLiteral = NameLiteral(function);
        if (!nameLiteral) continue;
        ask({std::move(key), {}}, ",ROUTINE_NAME,ROUTINE_TYPE FROM information_schema.ROUTINES WHERE "
                                  "ROUTINE_SCHEMA=" +
                                      schema +
                                      " AND ROUTINE_TYPE='FUNCTION' AND ROUTINE_NAME=" + *nameLiteral);
    }
}

void TFoldedIntoObjects::Take(const std::vector<core::TRowTexts>& rows, const std::vector<TAsked>& asked) {
    // The server answered: a function it does not list is its own built-in.
    for (const TAsked& name : asked)
        if (name.table.empty()) storedFunctions_[name.key] = false;
    for (const core::TRowTexts& row : rows) {
        const std::size_t i = std::stoul(row[0].value_or("0"));
        if (i >= asked.size()) continue;
        // Columns are tested first because their entries carry a table name too. A table's row has
        // to match the name exactly: asked for Orders, a row naming orders leaves it unconfirmed.
        const TAsked& name = asked[i];
        if (name.columns)
            columnTypes_[name.key].emplace_back(
                row[1].value_or(""), core::EnumSetColumnType(row[2].value_or(""), rtl::kCodePageUtf8)
                                         .value_or(core::TDatatypeCharacteristics()));
        else if (name.table.empty())
            storedFunctions_[name.key] = true;
        else if (row[1].value_or("") == name.table && IsBaseTableType(row[2].value_or("")))
            baseTables_[name.key] = true;
    }
}

bool TFoldedIntoObjects::RunsAgainAlike(core::IDBAConnection& connection, const std::string& database,
                                        const TFoldedInto& fold, const std::function<void()>& beforeLookup) {
    std::string lookup;
    std::vector<TAsked> asked;
    Ask(database, "DATABASE()", fold, lookup, asked);
    // With every name already in the maps there is no round trip, and `beforeLookup` is not
    // called.
    if (!asked.empty()) {
        beforeLookup();
        core::SetSQLMonitorEnabled(false);
        const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
        try {
            const auto results = connection.ExecuteQueries(lookup);
            if (!results.empty() && results.front()->HasResultSet())
                Take(connection.RowTexts(*results.front()), asked);
        } catch (const core::EDBAConnectionException& error) {
            // A client error goes on to the caller and leaves the fold unstamped. Other errors of
            // this type are swallowed, and the defaults then decide the verdict.
            if (IsClientError(error.ErrorCode())) throw;
        }
    }
    fold.KnownIn = generation_;
    // One unconfirmed table or one stored function is enough for false; a fold with neither tables
    // nor built-ins gives true.
    fold.KnownAlike =
        std::ranges::all_of(fold.Tables,
                            [&](const std::string& table) { return baseTables_[Key(database, table)]; }) &&
        std::ranges::none_of(fold.BuiltIns, [&](const std::string& function) {
            return storedFunctions_[Key(database, Identifiers().ComparisonKey(function))];
        });
    return fold.KnownAlike;
}

bool TFoldedIntoObjects::AskAhead(core::IDBAConnection& connection,
                                  const std::vector<std::pair<std::string, const TFoldedInto*>>& folds,
                                  const std::string& then) {
    Forget();
    columnTypes_.clear();
    // Set ahead of the early return and the query, so StartRun keeps the maps even when nothing
    // was asked or the lookup failed.
    askedAhead_ = true;
    std::string lookup;
    std::vector<TAsked> asked;
    for (const auto& [database, fold] : folds) {
        // A database whose name has a backslash is asked when its first folded query goes.
        const auto schema = NameLiteral(database);
        // The folds share one query and one list, so a table two folds of the same database read
        // is asked once.
        if (schema) Ask(database, *schema, *fold, lookup, asked);
    }
    if (asked.empty()) return false;
    core::SetSQLMonitorEnabled(false);
    const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
    try {
        // The lookup goes first so that its rows are the front result.
        const auto results = connection.ExecuteQueries(lookup + ";" + then);
        if (!results.empty() && results.front()->HasResultSet())
            Take(connection.RowTexts(*results.front()), asked);
        return true;
    } catch (const rtl::Exception&) {
        return false;
    }
}

void TFoldedIntoObjects::StartRun() {
    // The exchange resets the flag, so answers asked ahead serve one run; a second StartRun
    // without a new AskAhead forgets them.
    if (std::exchange(askedAhead_, false)) return;
    Forget();
    columnTypes_.clear();
}

void TFoldedIntoObjects::ForgetSchema() {
    Forget();
    columnTypes_.clear();
}

namespace {

std::uint64_t NextGeneration() {
    // Atomic, so objects made on different threads still get different numbers.
    static std::atomic<std::uint64_t> generations{0};
    return ++generations;
}

} // namespace

TFoldedIntoObjects::TFoldedIntoObjects() : generation_(NextGeneration()) {}

const TFoldedIntoObjects::TColumnTypes* TFoldedIntoObjects::KnownColumnTypes(const std::string& database,
                                                                             const std::string& table) const {
    const auto known = columnTypes_.find(Key(database, table));
    // The pointer leads into the map and is valid until the entry is erased or the map cleared. An
    // empty list means that no column row has been taken.
    return known == columnTypes_.end() ? nullptr : &known->second;
}

const TFoldedIntoObjects::TColumnTypes& TFoldedIntoObjects::KeepColumnTypes(const std::string& database,
                                                                            const std::string& table,
                                                                            TColumnTypes types) {
    // Replaces any list already held under the key.
    return columnTypes_[Key(database, table)] = std::move(types);
}

void TFoldedIntoObjects::Forget() {
    baseTables_.clear();
    storedFunctions_.clear();
    generation_ = NextGeneration();
}

} // namespace engine
