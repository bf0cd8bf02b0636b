#include "engine/server/uFoldedInto.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uLocalVariableFinder.h"
#include "parser/uMySqlStatements.h"
#include "parser/uParser.h"
#include "parser/uSQLQueries.h"
#include "parser/uSQLStatements.h"
#include "parser/uSQLValues.h"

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

} // namespace

TFoldedInto FoldedIntoText(parser::TSymbol& statement, const TDBAVariables& targets,
                           bool (*groupsRows)(const parser::TSymbol& item)) {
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
    // ":=" binds last: the item needs no parentheses, and its alias stays its own. The server
    // computes the columns in order and stops at a value that fails: the count ahead of each tells
    // which one did. The first sets it to 0 on the run's first row; on a later one, which the
    // server's INTO fails before it computes a value, the count holds the run's mark and the product
    // passes the largest BIGINT UNSIGNED, an error that names the count (see FailsOnASecondRow). The
    // last column marks the row done.
    const std::string count = kFoldedStoredCount;
    const std::string mark = kFoldedRunMark;
    const bool checksRows = !(limit && LimitsToOneRow(*limit));
    for (std::size_t i = 0; i < items.size(); ++i) {
        parser::TToken* first = parser::ParserFactory().FirstToken(items[i]);
        const std::string stored =
            i == 0 && checksRows ? count + " := -(" + count + " <=> " + mark + ") * 18446744073709551615, "
                                 : count + " := " + std::to_string(i) + ", ";
        first->SetText(stored + targets.Items(static_cast<int>(i))->SessionName() +
                       " := " + first->GetText());
    }
    // The last item's first token may be its last: it is read after the loop.
    parser::TToken* last = LastTokenOf(*items.back());
    last->SetText(last->GetText() + ", " + count + " := " + mark);
    return {SourceTextOf(statement), checksRows};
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
