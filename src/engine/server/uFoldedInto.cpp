#include "engine/server/uFoldedInto.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uLocalVariableFinder.h"
#include "parser/uMySqlStatements.h"
#include "parser/uParser.h"
#include "parser/uSQLProductionVisitor.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"
#include "parser/uSystemFunctions.h"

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

// The built-in functions a folded query may call and still go twice: each computes its value from
// its arguments alone, the same each time, and touches nothing else.
bool ComputesOnly(std::string_view function) {
    for (std::string_view name :
         {"ABS",         "CEIL",       "CEILING",  "FLOOR",     "ROUND",    "TRUNCATE",    "MOD",
          "SIGN",        "POW",        "POWER",    "SQRT",      "EXP",      "LN",          "LOG",
          "LOG2",        "LOG10",      "GREATEST", "LEAST",     "COALESCE", "IFNULL",      "NULLIF",
          "IF",          "ISNULL",     "CONCAT",   "CONCAT_WS", "LENGTH",   "CHAR_LENGTH", "LOWER",
          "UPPER",       "LCASE",      "UCASE",    "LEFT",      "RIGHT",    "SUBSTRING",   "SUBSTR",
          "MID",         "TRIM",       "LTRIM",    "RTRIM",     "LPAD",     "RPAD",        "REPLACE",
          "REVERSE",     "REPEAT",     "LOCATE",   "INSTR",     "STRCMP",   "FIELD",       "ELT",
          "FIND_IN_SET", "HEX",        "CAST",     "CONVERT",   "DATE",     "YEAR",        "MONTH",
          "DAY",         "DAYOFMONTH", "HOUR",     "MINUTE",    "SECOND",   "DATEDIFF",    "DATE_FORMAT",
          "LAST_DAY",    "COUNT",      "SUM",      "MIN",       "MAX",      "AVG"})
        if (core::SameText(function, name)) return true;
    return false;
}

// Words that a "(" follows in a query's syntax, not as a call.
bool OpensSyntax(std::string_view word) {
    for (std::string_view name :
         {"SELECT", "FROM",     "WHERE", "AND",    "OR",      "NOT",    "XOR",  "IN",
          "EXISTS", "ON",       "USING", "JOIN",   "AS",      "HAVING", "BY",   "WHEN",
          "THEN",   "ELSE",     "IS",    "LIKE",   "BETWEEN", "DIV",    "ALL",  "ANY",
          "SOME",   "DISTINCT", "CHAR",  "BINARY", "DECIMAL", "DOUBLE", "FLOAT"})
        if (core::SameText(word, name)) return true;
    return false;
}

// A token that may name a function: a call where "(" follows it.
bool IsWord(std::string_view token) {
    const unsigned char first = token.empty() ? 0 : static_cast<unsigned char>(token.front());
    return std::isalpha(first) || first == '_' || first == '`' || first == '$' || first >= 0x80;
}

// Whether the text shows a statement that the server, sent it a second time, runs as the first
// time but for the conditions it raises, which the second replaces: it calls only built-ins that
// compute (ComputesOnly), by their bare names (the caller tells of stored functions it found), and
// has no common table (whose name hides another only outside its own definition), no DEFAULT(), no
// assignment and no read of a condition count. Its tables the server confirms
// (see TFoldedInto::Tables).
bool ReadsAgainAlike(parser::TSymbol& statement) {
    std::vector<std::string> words;
    ForEachToken(statement, [&words](parser::TToken& token) { words.push_back(token.GetText()); });
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == ":=" || core::SameText(word, "WITH") || core::SameText(word, "DEFAULT")) return false;
        if (word.starts_with("@@") &&
            (core::ContainsText(word, "warning_count") || core::ContainsText(word, "error_count")))
            return false;
        const bool called = i + 1 < words.size() && words[i + 1] == "(" && IsWord(word);
        if (called && !OpensSyntax(word) &&
            (!ComputesOnly(word) || (i > 0 && words[i - 1] == ".") || word.find('.') != std::string::npos))
            return false;
    }
    return true;
}

// The tables a statement reads and the built-in functions it calls, as written: the names its
// server must confirm before it goes twice.
class TReadObjectFinder : public parser::TSQLProductionVisitor {
public:
    void VisitTableFactor_01(parser::TSQLProduction* production) override {
        Add(tables, static_cast<const parser::TTableFactor_01&>(*production).GetTableName());
        VisitProduction(production);
    }
    void VisitFunction(parser::TSQLProduction* production) override {
        std::string name = static_cast<const parser::TFunction&>(*production).GetName();
        if (parser::SystemFunctions().Exists(name)) Add(builtIns, std::move(name));
        VisitProduction(production);
    }

    std::vector<std::string> tables;
    std::vector<std::string> builtIns;

private:
    static void Add(std::vector<std::string>& names, std::string name) {
        if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
    }
};

// The parts of a SELECT ... INTO of one select head: its INTO and LIMIT clauses, the head, its
// items and the INTO list's names, as many as the items.
struct TIntoParts {
    parser::TSymbol* into = nullptr;
    parser::TSymbol* limit = nullptr;
    parser::TProduction* head = nullptr;
    std::vector<parser::TSymbol*> items;
    std::vector<parser::TSymbol*> names;
};

// The items of a select head, and its INTO where `into` holds none yet; false for a head of other
// parts (SELECT itself is a terminal; FROM and WHERE tell nothing of the items).
bool CollectHeadItems(parser::TProduction& head, parser::TSymbol*& into,
                      std::vector<parser::TSymbol*>& items) {
    for (parser::TSymbol* child : head.Children()) {
        if (!HasTokens(child) || !child->Is<parser::TProduction>() || child->Is<parser::TFromClause>() ||
            child->Is<parser::TWhereClause>())
            continue;
        if (child->Is<parser::TIntoClause>() && !into) {
            into = child;
        } else if (child->Is<parser::TColumns>()) {
            const auto& columns = static_cast<parser::TProduction&>(*child);
            for (parser::TSymbol* part : columns.Children())
                if (HasTokens(part) && !part->Is<parser::TColumnList>()) return false;
            if (auto* list = columns.Children().Find<parser::TColumnList>())
                CollectListItems<parser::TColumnItem, parser::TColumnList>(*list, items);
        } else {
            return false;
        }
    }
    return true;
}

bool FindIntoParts(parser::TSymbol& statement, TIntoParts& parts) {
    parts.head = SoleSelectHead(statement, parts.into, parts.limit);
    if (!parts.head || !CollectHeadItems(*parts.head, parts.into, parts.items)) return false;
    if (parts.into)
        if (auto* list =
                static_cast<parser::TProduction*>(parts.into)->Children().Find<parser::TIdentifierList>())
            CollectListItems<parser::TIdentifierListItem, parser::TIdentifierList>(*list, parts.names);
    return !parts.names.empty() && parts.names.size() == parts.items.size();
}

} // namespace

std::vector<TIntoItem> IntoItems(parser::TSymbol& statement) {
    TIntoParts parts;
    if (!FindIntoParts(statement, parts)) return {};
    std::vector<TIntoItem> items;
    for (std::size_t i = 0; i < parts.items.size(); ++i)
        items.push_back({SourceTextOf(*parts.items[i]), SourceTextOf(*parts.names[i])});
    return items;
}

std::vector<std::string> IntoNames(parser::TSymbol& statement) {
    TIntoParts parts;
    FindIntoParts(statement, parts);
    std::vector<std::string> names;
    for (parser::TSymbol* name : parts.names)
        names.push_back(SourceTextOf(*name));
    return names;
}

TFoldedInto FoldedIntoText(parser::TSymbol& statement, const TDBAVariables& targets,
                           bool (*groupsRows)(const parser::TSymbol& item), bool callsStoredFunctions) {
    TIntoParts parts;
    if (!FindIntoParts(statement, parts) || static_cast<int>(parts.names.size()) != targets.Count())
        return {};
    parser::TSymbol* into = parts.into;
    parser::TSymbol* limit = parts.limit;
    parser::TProduction* head = parts.head;
    const std::vector<parser::TSymbol*>& items = parts.items;
    const std::vector<parser::TSymbol*>& names = parts.names;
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
        return {folded(checksRows, true, false), checksRows, true, {}, {}, {}, {}, 0, false};
    TReadObjectFinder objects;
    statement.Accept(objects);
    std::string uncounted = folded(false, false, !limit);
    TFoldedInto fold{std::move(uncounted),
                     false,
                     false,
                     folded(true, true, false),
                     std::move(objects.tables),
                     std::move(objects.builtIns),
                     {},
                     0,
                     false};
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

bool MayRenameObjects(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n(");
    if (start == std::string_view::npos) return false;
    const std::string_view word = text.substr(start, text.find_first_of(" \t\r\n(", start) - start);
    for (std::string_view statement : {"CREATE", "ALTER", "DROP", "RENAME", "EXECUTE", "CALL"})
        if (core::SameText(word, statement)) return true;
    // SET STATEMENT ... FOR runs any of them.
    if (!core::SameText(word, "SET")) return false;
    const std::size_t next = text.find_first_not_of(" \t\r\n", start + word.size());
    return next != std::string_view::npos && core::SameText(text.substr(next, 9), "STATEMENT") &&
           (next + 9 == text.size() || !std::isalnum(static_cast<unsigned char>(text[next + 9])));
}

bool TFoldedIntoSend::GoesAgainAfter(int errorCode) const {
    constexpr int kEndsTheStatement[] = {1028, 1053, 1205, 1213, 1317, 1927, 1969, 3024};
    return goesAgain_ && std::ranges::find(kEndsTheStatement, errorCode) == std::end(kEndsTheStatement);
}

std::string FoldedFailureColumns() {
    const std::string count = kFoldedStoredCount;
    return "," + count + "," + count + " := NULL";
}

std::optional<int> FoldedStoredTargets(int errorCode, std::string_view message,
                                       std::optional<std::int64_t> count, std::int64_t run, int targetCount) {
    // Past the first row, all its targets are stored, then a second row's WHERE fails, or the second
    // row is the server's 1172: the check's failed assignment leaves the count at its value, not at
    // the mark, and the error tells that case. Within the row, the count is the failed target's
    // position; a failure before it leaves the count NULL.
    if (FailsOnASecondRow(errorCode, message)) return targetCount;
    if (!count) return std::nullopt;
    // Only this run's columns set it; anything else (a mark of an earlier run) counts as nothing
    // stored.
    const std::int64_t stored = *count == run ? targetCount : *count;
    if (stored < 0 || stored > targetCount) return std::nullopt;
    return static_cast<int>(stored);
}

} // namespace engine
