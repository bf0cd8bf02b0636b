#include "engine/server/uFoldedInto.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "core/uIdentifierManager.h"
#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uLocalVariableFinder.h"
#include "parser/uMySqlStatements.h"
#include "parser/uParser.h"
#include "parser/uSQLProductionVisitor.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"
#include "parser/uSystemFunctions.h"
#include "platform/rtl/ScopeExit.h"

namespace engine {

namespace {

// The count's name, as a server's message prints it ("@`name`") and as a user's text might hold it.
constexpr std::string_view kStoredCountName = std::string_view(kFoldedStoredCount).substr(1);

// Whether a matched symbol holds any token: an optional clause may match nothing.
bool HasTokens(const parser::TSymbol* symbol) {
    return parser::ParserFactory().FirstToken(symbol) != nullptr;
}

// The items of a delimited list (a list, its delimiter, the rest of the list), in order.
template <class TItem, class TList>
void CollectListItems(parser::TSymbol& list, std::vector<parser::TSymbol*>& items) {
    for (parser::TSymbol* child : static_cast<parser::TProduction&>(list).Children()) {
        if (!child) continue;
        if (child->Is<TItem>())
            items.push_back(child);
        else if (child->Is<TList>())
            CollectListItems<TItem, TList>(*child, items);
    }
}

// The one select head of a SELECT statement's production, with its INTO and LIMIT clauses; null for
// any other shape, or where a clause of the statement's own orders its rows or a local counts them
// (the statement then runs prepared, see ServerSideText). The server stops at a LIMIT, so the last
// row it assigns is the last it returns.
parser::TProduction* SoleSelectHead(parser::TSymbol& statement, parser::TSymbol*& into,
                                    parser::TSymbol*& limit) {
    auto* select = dynamic_cast<parser::TProduction*>(&statement);
    if (select && !select->Is<parser::TSelectStatement>())
        select = parser::FindChildSymbol<parser::TSelectStatement>(*select);
    // Ends where the statement ends: told by the matches' ends, without a walk of either tree.
    if (!select || select->EndIndex() != statement.EndIndex()) return nullptr;
    parser::TProduction* head = nullptr;
    for (parser::TSymbol* child : select->Children()) {
        if (!HasTokens(child)) continue;
        if (child->Is<parser::TIntoClause>()) {
            if (into) return nullptr;
            into = child;
        } else if (child->Is<parser::TUnionChain>()) {
            const auto& chain = static_cast<parser::TProduction&>(*child);
            if (HasTokens(chain.Children().Find<parser::TUnionChainTail>())) return nullptr;
            const auto* sub = chain.Children().Find<parser::TUnionSubSelect>();
            head = sub ? sub->Children().Find<parser::TSelectStatementHead>() : nullptr;
        } else if (child->Is<parser::TLimitClause>()) {
            if (SourceTextOf(*child).find('?') != std::string::npos) return nullptr;
            limit = child;
        } else if (!child->Is<parser::TWithClause>() && !child->Is<parser::TMySelectLockingClause>()) {
            return nullptr;
        }
    }
    return head;
}

// Whether a LIMIT clause lets at most one row through: "LIMIT 1", "LIMIT 5, 1", "LIMIT 0 OFFSET 5".
bool LimitsToOneRow(parser::TSymbol& limit) {
    const auto& clause = static_cast<parser::TProduction&>(limit);
    parser::TSymbol* count = clause.Children().Find<parser::TLimitValue>();
    if (auto* offset = clause.Children().Find<parser::TOffset>(); offset && HasTokens(offset)) {
        const auto* operation = offset->Children().Find<parser::TOffsetOperator>();
        if (operation && SourceTextOf(*operation) == ",")
            count = offset->Children().Find<parser::TLimitValue>();
    }
    const std::string text = count ? SourceTextOf(*count) : std::string();
    return text == "0" || text == "1";
}

// Built-in functions whose call does more than compute its value, reads what a query run just
// before it changed, or gives another value each time.
bool HasEffectOrVaries(std::string_view function) {
    for (std::string_view name : {"GET_LOCK",
                                  "RELEASE_LOCK",
                                  "RELEASE_ALL_LOCKS",
                                  "NEXTVAL",
                                  "SETVAL",
                                  "LAST_INSERT_ID",
                                  "SLEEP",
                                  "BENCHMARK",
                                  "UUID_SHORT",
                                  "MASTER_POS_WAIT",
                                  "MASTER_GTID_WAIT",
                                  "SOURCE_POS_WAIT",
                                  "WAIT_FOR_EXECUTED_GTID_SET",
                                  "WAIT_UNTIL_SQL_THREAD_AFTER_GTIDS",
                                  "FOUND_ROWS",
                                  "ROW_COUNT",
                                  "RAND",
                                  "UUID",
                                  "SYS_GUID",
                                  "SYSDATE",
                                  "RANDOM_BYTES"})
        if (core::SameText(function, name)) return true;
    return false;
}

// Whether the text shows a statement that the server, sent it a second time, runs as the first
// time but for the conditions it raises, which the second replaces: no function of the statement
// has an effect, reads what the first left or varies (the caller tells of stored and loadable ones),
// nothing is assigned and no condition count is read.
bool ReadsAgainAlike(parser::TSymbol& statement) {
    std::vector<std::string> words;
    ForEachToken(statement, [&words](parser::TToken& token) { words.push_back(token.GetText()); });
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == ":=" || (i > 0 && word == "(" && HasEffectOrVaries(words[i - 1]))) return false;
        if (word.starts_with("@@") &&
            (core::ContainsText(word, "warning_count") || core::ContainsText(word, "error_count")))
            return false;
    }
    return true;
}

// The tables a statement reads and the built-in functions it calls, as written: the names its
// server must confirm before it goes twice. A common table's name is the statement's own.
class TReadObjectFinder : public parser::TSQLProductionVisitor {
public:
    void VisitProduction(parser::TProduction* production) override {
        if (production->Is<parser::TCommonTableName>()) commonTables.push_back(SourceTextOf(*production));
        TSQLProductionVisitor::VisitProduction(production);
    }
    void VisitTableFactor_01(parser::TSQLProduction* production) override {
        Add(tables, static_cast<const parser::TTableFactor_01&>(*production).GetTableName());
        VisitProduction(production);
    }
    void VisitFunction(parser::TSQLProduction* production) override {
        std::string name = static_cast<const parser::TFunction&>(*production).GetName();
        if (parser::SystemFunctions().Exists(name)) Add(builtIns, std::move(name));
        VisitProduction(production);
    }

    // The tables that no common table of the statement names.
    std::vector<std::string> ReadTables() && {
        std::erase_if(tables, [this](const std::string& table) {
            return std::ranges::any_of(
                commonTables, [&table](const std::string& name) { return core::SameText(name, table); });
        });
        return std::move(tables);
    }

    std::vector<std::string> tables;
    std::vector<std::string> builtIns;
    std::vector<std::string> commonTables;

private:
    static void Add(std::vector<std::string>& names, std::string name) {
        if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
    }
};

} // namespace

TFoldedInto FoldedIntoText(parser::TSymbol& statement, const TDBAVariables& targets,
                           bool (*groupsRows)(const parser::TSymbol& item), bool callsStoredFunctions) {
    parser::TSymbol* into = nullptr;
    parser::TSymbol* limit = nullptr;
    parser::TProduction* head = SoleSelectHead(statement, into, limit);
    if (!head) return {};
    std::vector<parser::TSymbol*> items;
    for (parser::TSymbol* child : head->Children()) {
        // SELECT itself is a terminal.
        if (!HasTokens(child) || !child->Is<parser::TProduction>() || child->Is<parser::TFromClause>() ||
            child->Is<parser::TWhereClause>())
            continue;
        if (child->Is<parser::TIntoClause>() && !into) {
            into = child;
        } else if (child->Is<parser::TColumns>()) {
            const auto& columns = static_cast<parser::TProduction&>(*child);
            for (parser::TSymbol* part : columns.Children())
                if (HasTokens(part) && !part->Is<parser::TColumnList>()) return {};
            if (auto* list = columns.Children().Find<parser::TColumnList>())
                CollectListItems<parser::TColumnItem, parser::TColumnList>(*list, items);
        } else {
            return {};
        }
    }
    std::vector<parser::TSymbol*> names;
    if (into)
        if (auto* list = static_cast<parser::TProduction*>(into)->Children().Find<parser::TIdentifierList>())
            CollectListItems<parser::TIdentifierListItem, parser::TIdentifierList>(*list, names);
    if (names.empty() || names.size() != items.size() || static_cast<int>(names.size()) != targets.Count())
        return {};
    for (std::size_t i = 0; i < items.size(); ++i) {
        // "*" and "t.*" are no values.
        if (LastTokenOf(*items[i])->GetText() == "*" || groupsRows(*items[i]) ||
            SourceTextOf(*names[i]) != targets.Items(static_cast<int>(i))->SessionName())
            return {};
    }
    // The run's mark stands in the text as a placeholder, and the count's name tells the check's
    // failure (see FailsOnASecondRow): the user's text must hold neither.
    const std::string text = SourceTextOf(statement);
    if (text.find(kFoldedRunMark) != std::string::npos || text.find(kStoredCountName) != std::string::npos)
        return {};
    ForEachToken(*into, [](parser::TToken& token) { token.SetText(""); });
    const bool runsAgainAlike = !callsStoredFunctions && ReadsAgainAlike(statement);
    // ":=" binds last: the item needs no parentheses, and its alias stays its own. The server
    // computes the columns in order and stops at a value that fails: where one may, the count ahead
    // of each tells which one did. The first sets it to 0 on the run's first row; on a later one,
    // which the server's INTO fails before it computes a value, the count holds the run's mark and
    // the product passes the largest BIGINT UNSIGNED, an error that names the count (see
    // FailsOnASecondRow). The last column marks the row done. A statement that runs again alike goes
    // without counts, and again with them where it fails or finds a second row: its text has no mark,
    // and stays the same from run to run.
    const std::string count = kFoldedStoredCount;
    const std::string mark = kFoldedRunMark;
    std::vector<parser::TToken*> firsts;
    std::vector<std::string> written;
    for (parser::TSymbol* item : items) {
        firsts.push_back(parser::ParserFactory().FirstToken(item));
        written.push_back(firsts.back()->GetText());
    }
    parser::TToken* last = LastTokenOf(*items.back());
    parser::TToken* headEnd = LastTokenOf(*head);
    const std::string headEndWritten = headEnd->GetText();
    // One form over the items' own texts: only a counted one appends the mark to the last token, so
    // the uncounted form goes first.
    const auto folded = [&](bool checksRows, bool countsTargets, bool limitsToTwo) {
        headEnd->SetText(headEndWritten);
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string stored;
            if (i == 0 && checksRows)
                stored = count + " := -(" + count + " <=> " + mark + ") * 18446744073709551615, ";
            else if (countsTargets)
                stored = count + " := " + std::to_string(i) + ", ";
            firsts[i]->SetText(stored + targets.Items(static_cast<int>(i))->SessionName() +
                               " := " + written[i]);
        }
        // The last item's first token may be its last.
        if (countsTargets) last->SetText(last->GetText() + ", " + count + " := " + mark);
        // After the head, ahead of a locking clause and of an INTO that ends the statement.
        if (limitsToTwo) headEnd->SetText(headEnd->GetText() + " LIMIT 2");
        return SourceTextOf(statement);
    };
    const bool checksRows = !(limit ? LimitsToOneRow(*limit) : runsAgainAlike);
    if (!runsAgainAlike || checksRows)
        return {folded(checksRows, true, false), checksRows, true, {}, {}, {}, 0, false};
    TReadObjectFinder objects;
    statement.Accept(objects);
    std::string uncounted = folded(false, false, !limit);
    TFoldedInto fold{
        std::move(uncounted),        false, false, folded(true, true, false), std::move(objects).ReadTables(),
        std::move(objects.builtIns), 0,     false};
    return fold;
}

std::string FoldedRunText(std::string_view folded, std::int64_t run) {
    const std::string_view mark = kFoldedRunMark;
    const std::string number = std::to_string(run);
    std::string text;
    text.reserve(folded.size() + 3 * number.size());
    for (std::size_t from = 0;;) {
        const std::size_t at = folded.find(mark, from);
        text += folded.substr(from, at - from);
        if (at == std::string_view::npos) return text;
        text += number;
        from = at + mark.size();
    }
}

namespace {

// Above any count of targets: a mark an earlier run left is never read as a position.
std::atomic<std::int64_t> foldedRuns{std::int64_t{1} << 32};

} // namespace

std::int64_t NextFoldedRun() {
    return ++foldedRuns;
}

std::int64_t FoldedRunAhead() {
    return foldedRuns + 1;
}

bool FailsOnASecondRow(int errorCode, std::string_view message) {
    // The server names the expression that went out of range; the user's text cannot hold the count.
    constexpr int kOutOfRange = 1690;
    return errorCode == kOutOfRange && message.find(kStoredCountName) != message.npos;
}

bool AssignsInQueriesQuietly(std::string_view serverVersion) {
    if (serverVersion.empty() || core::ContainsText(serverVersion, "MariaDB")) return true;
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(std::string(serverVersion).c_str(), "%d.%d.%d", &major, &minor, &patch) != 3) return true;
    return std::tuple(major, minor, patch) < std::tuple(8, 0, 13);
}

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
    const core::TIdentifierParts parts = Identifiers().SplitIdentifier(written, kCurrent);
    const std::string schema = Identifiers().UnquoteIdentifier(parts.schema);
    return {schema == kCurrent ? std::string() : schema, Identifiers().UnquoteIdentifier(parts.name)};
}

std::string Key(const std::string& database, std::string_view name) {
    return database + '\0' + std::string(name);
}

} // namespace

void TFoldedIntoObjects::Ask(const std::string& database, const std::string& schema, const TFoldedInto& fold,
                             std::string& lookup, std::vector<TAsked>& asked) {
    // Each row led by its name's index.
    const auto ask = [&](TAsked name, const std::string& select) {
        core::AppendWithDelimiter(lookup, "SELECT " + std::to_string(asked.size()) + select, " UNION ALL ");
        asked.push_back(std::move(name));
    };
    for (const std::string& table : fold.Tables) {
        std::string key = Key(database, table);
        if (baseTables_.contains(key)) continue;
        baseTables_[key] = false;
        const auto [written, name] = SplitTableName(table);
        const auto schemaLiteral =
            written.empty() ? std::optional<std::string>(schema) : NameLiteral(written);
        const auto nameLiteral = NameLiteral(name);
        if (!schemaLiteral || !nameLiteral) continue;
        ask({std::move(key), name},
            ",TABLE_NAME,TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA=" + *schemaLiteral +
                " AND TABLE_NAME=" + *nameLiteral);
    }
    for (const std::string& function : fold.BuiltIns) {
        std::string key = Key(database, Identifiers().ComparisonKey(function));
        if (storedFunctions_.contains(key)) continue;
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
        const TAsked& name = asked[i];
        if (name.table.empty())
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
    if (!asked.empty()) {
        beforeLookup();
        core::SetSQLMonitorEnabled(false);
        const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
        try {
            const auto results = connection.ExecuteQueries(lookup);
            if (!results.empty() && results.front()->HasResultSet())
                Take(connection.RowTexts(*results.front()), asked);
        } catch (const core::EDBAConnectionException& error) {
            if (IsClientError(error.ErrorCode())) throw;
        }
    }
    fold.KnownIn = generation_;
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
    askedAhead_ = true;
    std::string lookup;
    std::vector<TAsked> asked;
    for (const auto& [database, fold] : folds) {
        // A database whose name has a backslash is asked when its first folded query goes.
        const auto schema = NameLiteral(database);
        if (schema) Ask(database, *schema, *fold, lookup, asked);
    }
    if (asked.empty()) return false;
    core::SetSQLMonitorEnabled(false);
    const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
    try {
        const auto results = connection.ExecuteQueries(lookup + ";" + then);
        if (!results.empty() && results.front()->HasResultSet())
            Take(connection.RowTexts(*results.front()), asked);
        return true;
    } catch (const rtl::Exception&) {
        return false;
    }
}

void TFoldedIntoObjects::StartRun() {
    if (!std::exchange(askedAhead_, false)) Forget();
}

namespace {

std::uint64_t NextGeneration() {
    static std::atomic<std::uint64_t> generations{0};
    return ++generations;
}

} // namespace

TFoldedIntoObjects::TFoldedIntoObjects() : generation_(NextGeneration()) {}

void TFoldedIntoObjects::Forget() {
    baseTables_.clear();
    storedFunctions_.clear();
    generation_ = NextGeneration();
}

bool MayRenameObjects(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n(");
    if (start == std::string_view::npos) return false;
    const std::string_view word = text.substr(start, text.find_first_of(" \t\r\n(", start) - start);
    for (std::string_view statement : {"CREATE", "ALTER", "DROP", "RENAME", "EXECUTE", "CALL"})
        if (core::SameText(word, statement)) return true;
    return false;
}

bool TFoldedIntoSend::GoesAgainAfter(int errorCode) const {
    constexpr int kEndsTheStatement[] = {1028, 1053, 1205, 1213, 1317, 1927, 1969, 3024};
    return goesAgain_ && !IsClientError(errorCode) &&
           std::ranges::find(kEndsTheStatement, errorCode) == std::end(kEndsTheStatement);
}

void TFoldedIntoSend::StoreAfterFailure(core::IDBAConnection& connection, const TDBAVariables& targets,
                                        TRoutine& routine, std::int64_t run,
                                        const core::EDBAConnectionException& error) const {
    if (goesAgain_) {
        // Ended as a whole: the server stored the rows it had read, each whole, before the end came
        // (a lock wait on the second row keeps the first), and what it had not reached holds the
        // values the locals went with.
        PullVariablesWithWarningCount(connection, targets, nullptr, false, 0, {&routine, 1});
        return FailAfterTheStores(connection, routine, error, false);
    }
    // The count shows where it failed. Past the first row, all its targets are stored, then a
    // second row's WHERE fails, or the second row is the server's 1172. Within it, the targets
    // before the failed value take what the server computed, the failed one is NULL and those after
    // it keep theirs; a failure before it (in WHERE) stores nothing. The count goes back to NULL.
    const std::string count = kFoldedStoredCount;
    const auto readBack =
        connection.ExecuteQueries(ReadBackText(targets, "," + count + "," + count + " := NULL")).front();
    ForgetMirrors(targets);
    // The check's failed assignment leaves the count at its value, not at the mark: the error
    // tells that case.
    const bool secondRow = FailsOnASecondRow(error.ErrorCode(), error.ErrorMessage());
    const auto reached = connection.FirstRowValue(*readBack, targets.Count());
    if (!secondRow && reached->IsNull()) return;
    const std::int64_t position = secondRow ? run : core::VariantToInt64(reached->AsInteger());
    // Only this run's columns set it; anything else (a mark of an earlier run) counts as nothing
    // stored.
    const std::int64_t storedCount = position == run ? targets.Count() : position;
    if (storedCount < 0 || storedCount > targets.Count()) return;
    for (int i = 0; i < storedCount; ++i)
        StoreStatementTarget(*targets.Items(i), connection.FirstRowValue(*readBack, i), routine, 1);
    if (storedCount < targets.Count()) {
        targets.Items(static_cast<int>(storedCount))->SetValue(core::NullDataValue());
        return;
    }
    FailAfterTheStores(connection, routine,
                       secondRow ? core::MySQLError(kTooManyRowsMessage, kErrorTooManyRows) : error, true);
}

} // namespace engine
