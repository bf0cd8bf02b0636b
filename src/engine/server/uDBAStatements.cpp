/*
 * Gives the server-side statements their behaviour: it hands them to a visitor, tells facts about
 * an SQL text from its words, and keeps a cursor's query. The facts are told lazily: an inline
 * getter returns the cached value, and on a miss calls a Tell method here, which scans the text,
 * fills the mutable cache and returns the result, so even a const statement changes on first use.
 * The scans match words and do not parse SQL. Column types are worked out separately, by walking a
 * query's items and the row positions they fill in step.
 */
#include "engine/server/uDBAStatements.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "core/uStringUtils.h"
#include "platform/rtl/Exception.h"

namespace engine {

namespace {

// The statement's own operation when the visitor implements the extension, else its generic one.
template <class Statement>
void AcceptExtension(TStatementVisitor& visitor, const std::shared_ptr<Statement>& statement,
                     void (IDBAStatementVisitor::*operation)(const std::shared_ptr<Statement>&)) {
    if (IDBAStatementVisitor* extension = visitor.ServerSideExtension())
        (extension->*operation)(statement);
    else
        visitor.VisitStatement(statement);
}

} // namespace

TDBAServerSideStatement::TDBAServerSideStatement(std::shared_ptr<IDebugInfo> debugInfo, std::string text,
                                                 TDBAVariables variables, TDBAVariables targets, bool query,
                                                 bool returnsRows, int refusedInFunction)
    : TCustomStatement(std::move(debugInfo)), text_(std::move(text)), query_(query),
      returnsRows_(returnsRows), refusedInFunction_(refusedInFunction) {
    variables_.Assign(std::move(variables));
    targets_.Assign(std::move(targets));
}

// A cached false also counts as told, since the optional then holds a value. SetStatementAt does
// not clear this cache, so the offset that OwnText starts from has to be set before the first
// call; otherwise the words of the surrounding block would decide the answer for good.
bool TDBAServerSideStatement::TellChangesTableWithoutRows() const {
    changesTableWithoutRows_ = !returnsRows_ && IsRowlessTableChangeText(OwnText());
    return *changesTableWithoutRows_;
}

unsigned TDBAServerSideStatement::TellFollowedSettings() const {
    followedSettings_ = returnsRows_ ? 0 : FollowedSettingsSetBy(OwnText());
    return *followedSettings_;
}

// The places cached for the two folded texts are offsets into the old strings. PlacesIn recognises
// a text by the address of its member, which stays the same after the move, so without the resets
// it would return stale offsets. Slot 0 belongs to the statement's own text and stays valid.
void TDBAServerSideStatement::SetFolded(TFoldedInto folded) {
    folded_ = std::move(folded);
    places_[1].reset();
    places_[2].reset();
}

const TDBAServerSideStatement::TTextPlaces& TDBAServerSideStatement::TellPlaces(const std::string& text,
                                                                                std::size_t which) const {
    TTextPlaces& places = places_[which].emplace(TTextPlaces{NamePlaces(text, variables_)});
    places.WritesTargetsOnly = true;
    // One variable that is no target, or that the text names twice or not at all, clears the flag.
    // With no variables the loop does not run and the flag stays true.
    for (int i = 0; i < variables_.Count(); ++i) {
        const auto named = [i](const TNamePlace& place) { return place.Variable == i; };
        if (!targets_.Contains(variables_.Items(i)) || std::ranges::count_if(places.Places, named) != 1)
            places.WritesTargetsOnly = false;
    }
    return places;
}

// The qualification is needed: inside the class the plain name finds the member without
// parameters, which hides the free function.
bool TDBAServerSideStatement::TellMayRenameObjects() const {
    mayRenameObjects_ = engine::MayRenameObjects(OwnText());
    return *mayRenameObjects_;
}

// Starts from the base types and overwrites only those of positions whose column has a known type.
// With Targets {-1, 0} and TargetCount 1, the type of the first column is dropped and that of the
// second lands in Types[0].
void TColumnSources::TakeTypes(const TTableTypes& tableTypes,
                               const std::vector<core::TDatatypeCharacteristics>& base,
                               std::uint64_t generation) const {
    Types = base;
    Types.resize(Targets.empty() ? Items.size() : static_cast<std::size_t>(TargetCount));
    std::size_t position = 0;
    const auto place = [&](const core::TDatatypeCharacteristics* type) {
        // The position advances even when there is no type to store, so that later items stay
        // aligned with the row.
        const std::size_t at = position++;
        if (!type || type->DataType == core::dtUnknown) return;
        if (!Targets.empty()) {
            if (at < Targets.size() && Targets[at] >= 0) Types[static_cast<std::size_t>(Targets[at])] = *type;
        } else {
            // A `*` can fill more positions than there are items, so the list grows on demand
            // here.
            if (at >= Types.size()) Types.resize(at + 1);
            Types[at] = *type;
        }
    };
    for (const std::vector<TColumnOrigin>& origins : Items) {
        // A single origin with an empty column name stands for all columns of its table and takes
        // up one position for each.
        if (origins.size() == 1 && origins.front().Column.empty()) {
            // Past a `*` of a table the server did not show (every table has a column), no position
            // is known.
            const auto* columns = tableTypes(origins.front().Table);
            if (!columns || columns->empty()) break;
            for (const auto& column : *columns)
                place(&column.second);
            continue;
        }
        const core::TDatatypeCharacteristics* type = nullptr;
        // The origins are tried in order, and the first table that has the column decides the
        // type.
        for (const TColumnOrigin& origin : origins) {
            const auto* columns = tableTypes(origin.Table);
            if (!columns) continue;
            // Column names compare without case.
            const auto column = std::ranges::find_if(*columns, [&origin](const auto& named) {
                return core::SameText(named.first, origin.Column);
            });
            if (column == columns->end()) continue;
            type = &column->second;
            break;
        }
        place(type);
    }
    TypesIn = generation;
}

unsigned FollowedSettingsNamed(std::string_view text) {
    unsigned settings = 0;
    if (core::ContainsText(text, "sql_mode")) settings |= fsSqlMode;
    if (core::ContainsText(text, "div_precision_increment")) settings |= fsDivPrecisionIncrement;
    return settings;
}

// Whitespace has to follow the word, so a longer word that begins with SET does not count, nor
// does SET at the very end of the text. A SET that names both settings gives 1 | 2 = 3.
unsigned FollowedSettingsSetBy(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    const bool isSet = start != std::string_view::npos && start + 3 < text.size() &&
                       core::SameText(text.substr(start, 3), "SET") &&
                       std::isspace(static_cast<unsigned char>(text[start + 3]));
    return isSet ? FollowedSettingsNamed(text) : 0;
}

// Opening parentheses are skipped along with whitespace, so "(SELECT 1)" is a query too.
bool IsSelectText(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n(");
    if (start == std::string_view::npos) return false;
    // WITH opens only a query.
    return core::SameText(text.substr(start, 6), "SELECT") ||
           (core::SameText(text.substr(start, 4), "WITH") &&
            (start + 4 == text.size() || !std::isalnum(static_cast<unsigned char>(text[start + 4]))));
}

bool IsRowlessTableChangeText(std::string_view text) {
    // An underscore belongs to a word, so a column named returning_id is not taken for RETURNING.
    const auto partOfWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const auto wordAt = [&](std::size_t at, std::string_view word) {
        const std::size_t end = at + word.size();
        return end <= text.size() && core::SameText(text.substr(at, word.size()), word) &&
               (at == 0 || !partOfWord(text[at - 1])) && (end == text.size() || !partOfWord(text[end]));
    };
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    bool changesTable = false;
    for (std::string_view change : {"INSERT", "REPLACE", "UPDATE", "DELETE"})
        changesTable = changesTable || wordAt(start, change);
    if (!changesTable) return false;
    // Most places are ruled out by their first letter, without a comparison.
    for (std::size_t at = start; at < text.size(); ++at)
        if ((text[at] == 'R' || text[at] == 'r') && wordAt(at, "RETURNING")) return false;
    return true;
}

int FunctionRefusal(std::string_view text) {
    constexpr int kErrorDynamicSqlInFunction = 1336;
    constexpr int kErrorCommitInFunction = 1422;
    // The first words decide.
    std::vector<std::string_view> words;
    std::size_t position = 0;
    // Four words are enough for the longest form tested: in CREATE OR REPLACE TEMPORARY TABLE,
    // TEMPORARY is the fourth.
    while (words.size() < 4) {
        position = text.find_first_not_of(" \t\r\n(", position);
        if (position == std::string_view::npos) break;
        std::size_t end = position;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        // A character that starts no word, such as a quote or @, ends the scan, and the words
        // found so far decide.
        if (end == position) break;
        words.push_back(text.substr(position, end - position));
        position = end;
    }
    const auto is = [&words](std::size_t index, std::string_view word) {
        return index < words.size() && core::SameText(words[index], word);
    };
    const auto later = [&](std::string_view word) {
        for (std::size_t i = 1; i < words.size(); ++i)
            if (is(i, word)) return true;
        return false;
    };
    if (is(0, "PREPARE") || is(0, "EXECUTE") || is(0, "DEALLOCATE") || (is(0, "DROP") && is(1, "PREPARE")))
        return kErrorDynamicSqlInFunction;
    if (is(0, "COMMIT") || (is(0, "START") && is(1, "TRANSACTION")) || is(0, "ALTER") || is(0, "RENAME") ||
        is(0, "TRUNCATE") || is(0, "GRANT") || is(0, "REVOKE"))
        return kErrorCommitInFunction;
    // ROLLBACK TO a savepoint ends no transaction.
    if (is(0, "ROLLBACK")) return later("TO") ? 0 : kErrorCommitInFunction;
    // Thus DROP TEMPORARY TABLE t gives 0, and DROP TABLE t gives 1422.
    if (is(0, "CREATE") || is(0, "DROP")) return later("TEMPORARY") ? 0 : kErrorCommitInFunction;
    return 0;
}

void TDBAServerSideStatement::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitServerSideStatement);
}

// The argument list starts empty but never null, so arguments can be appended right after
// construction.
TDBARoutineCall::TDBARoutineCall(std::shared_ptr<IDebugInfo> debugInfo, std::string routineName)
    : TCustomStatement(std::move(debugInfo)), routineName_(std::move(routineName)),
      arguments_(std::make_shared<TExpressionList>()) {}

// A routine call is an operation of the base visitor, so it needs no extension and no fallback.
void TDBARoutineCall::Accept(TStatementVisitor& visitor) {
    visitor.VisitRoutineCall(SharedSelf(this));
}

// The first query is made through the member, because the parameter has been moved from by then.
// This relies on makeQuery_ being declared before dataSet_ in the class, as members are
// initialised in the order of declaration.
TDBACursor::TDBACursor(std::string name, TQueryMaker makeQuery, const TDBAVariables& variables)
    : name_(std::move(name)), makeQuery_(std::move(makeQuery)), dataSet_(makeQuery_()) {
    RTL_ASSERT(dataSet_);
    variables_.Assign(variables);
}

// The new query is made before the exchange, so if making it throws, the cursor keeps the one it
// had. The caller owns the returned query and has to give it back through Restore.
std::unique_ptr<data::TDataSet> TDBACursor::PutAside() {
    return std::exchange(dataSet_, makeQuery_());
}

// Destroys the query that stood in meanwhile, so references obtained from DataSet() during that
// time become invalid. Nested levels have to restore in the reverse order of their PutAside calls
// for each to get its own query back.
void TDBACursor::Restore(std::unique_ptr<data::TDataSet> query) {
    RTL_ASSERT(query);
    dataSet_ = std::move(query);
}

// The pointer is not owned and must not be null, since Cursor() dereferences it unchecked.
TDBACursorOperation::TDBACursorOperation(std::shared_ptr<IDebugInfo> debugInfo, TDBACursor* cursor)
    : TCustomStatement(std::move(debugInfo)), cursor_(cursor) {
    RTL_ASSERT(cursor_);
}

void TDBAOpenCursor::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitOpenCursor);
}

void TDBACloseCursor::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitCloseCursor);
}

void TDBAFetchCursor::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitFetchCursor);
}

TDBACustomSignal::TDBACustomSignal(std::shared_ptr<IDebugInfo> debugInfo, std::string sqlState,
                                   std::shared_ptr<IExpression> errorNumber,
                                   std::shared_ptr<IExpression> messageText,
                                   std::vector<TDBAConditionItem> otherItems)
    : TCustomStatement(std::move(debugInfo)), sqlState_(std::move(sqlState)),
      errorNumber_(std::move(errorNumber)), messageText_(std::move(messageText)),
      otherItems_(std::move(otherItems)) {}

void TDBASignal::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitSignal);
}

// Carries the same data as a SIGNAL; the separate type lets the visitor tell the two apart, which
// matters as only here may the SQLSTATE be empty.
void TDBAResignal::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitResignal);
}

} // namespace engine
