#include "app/adapter/uDBAMyDataQueryResult.h"

#include <algorithm>
#include <string_view>
#include <typeinfo>

#include "components/uMyConnection.h"
#include "core/uStringUtils.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "dataaccess/server/uCRAccess.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Threads.h"
#include "widecontrols/uUcDB.h"

namespace app {

std::unique_ptr<components::TMyQuery> NewVerbatimQuery(components::TMyConnection* connection,
                                                       const std::string& sql) {
    auto query = std::make_unique<components::TMyQuery>();
    if (connection) query->SetConnection(connection);
    query->SetParamCheck(false);
    query->SetMacroCheck(false);
    query->Options().SetCreateConnection(false);
    query->SetSQL(sql);
    return query;
}

std::unique_ptr<components::TMyQuery> TQueryShelf::Take(components::TMyConnection* connection) {
    std::unique_ptr<components::TMyQuery> query;
    {
        std::lock_guard guard(lock_);
        if (queries_.empty()) return nullptr;
        query = std::move(queries_.back());
        queries_.pop_back();
    }
    query->SetConnection(connection);
    return query;
}

void TQueryShelf::Put(std::unique_ptr<components::TMyQuery> query) {
    std::lock_guard guard(lock_);
    if (queries_.size() < kKept) queries_.push_back(std::move(query));
}

namespace {

// A query off the shelf when there is one, else a new one; either way on `connection` and holding
// `sql`.
std::unique_ptr<components::TMyQuery> ShelvedQuery(const std::weak_ptr<TQueryShelf>& shelf,
                                                   const std::string& sql,
                                                   components::TMyConnection* connection = nullptr) {
    const std::shared_ptr<TQueryShelf> kept = shelf.lock();
    std::unique_ptr<components::TMyQuery> query = kept ? kept->Take(connection) : nullptr;
    if (!query) return NewVerbatimQuery(connection, sql);
    query->SetSQL(sql);
    return query;
}

// Puts a query the result is done with back on the shelf: only one out of the connection and out
// of every view.
void Shelve(const std::weak_ptr<TQueryShelf>& shelf, std::unique_ptr<components::TMyQuery>& query) {
    // Most results hold none: the shelf is not locked for them.
    if (!query || query->Connection() || query->HasDataSources()) return;
    const std::shared_ptr<TQueryShelf> kept = shelf.lock();
    if (!kept) return;
    try {
        query->Close();
    } catch (const std::exception&) {
        return;
    }
    kept->Put(std::move(query));
}

using core::RowlessResult;
using core::TLoneQueryResult;

std::uint32_t Since(std::uint64_t start) {
    return static_cast<std::uint32_t>(rtl::GetTickCount() - start);
}

// The result of a statement that answered with its status, whose counts the command holds.
std::shared_ptr<core::IQueryResult> StatusResult(dataaccess::TMySQLRecordset& recordSet,
                                                 std::uint32_t executionTime) {
    const dataaccess::TMySQLCommand& command = recordSet.MyCommand();
    return RowlessResult(command.AffectedRowCount(), static_cast<int>(command.WarningCount()), executionTime);
}

int WarningCountOf(components::TMyQuery& query) {
    return query.MyRecordSet()->WarningCount();
}

void SetFields(components::TMyQuery& query, TResultFields fields) {
    query.Options().SetFieldsAsString(fields == TResultFields::ExactText);
    query.Options().SetEnableFMTBCD(fields == TResultFields::WideText);
    // A grid shows a binary string's bytes, all of them: as text they end at the first zero byte.
    query.Options().SetBinaryAsString(fields == TResultFields::ExactText);
    query.CheckRecordStore();
    query.MyRecordSet()->SetFractionalDateTimesAsText(fields == TResultFields::WideText);
    query.SetFieldClasses(fields == TResultFields::WideText ? widecontrols::UcFieldClasses() : nullptr);
}

// Whether `sql` may be a SHOW, EXPLAIN or DESCRIBE: a text of one statement that starts with a
// word is judged by that word, any other text by whether it names one anywhere.
bool IsShowExplainOrDescribe(std::string_view sql) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || !letter(sql[start]) || sql.find(';') != std::string_view::npos)
        return core::ContainsAnyText(sql, {"show", "explain", "desc"});
    const auto end = std::find_if_not(sql.begin() + static_cast<std::ptrdiff_t>(start), sql.end(), letter);
    const std::string_view word(sql.data() + start, static_cast<size_t>(end - sql.begin()) - start);
    for (const std::string_view keyword : {"show", "explain", "desc", "describe"})
        if (core::SameText(word, keyword)) return true;
    return false;
}

// The result of a statement whose result is a short result set, copied out of the client library.
// Most such results are never looked at: the data set over the rows is made when first asked for.
// One that further results follow takes along the query whose reply holds them, to read them on.
class TStoredQueryResult final : public TLoneQueryResult {
    using Base = TLoneQueryResult;

public:
    // Reads the reply's next result with the query that holds it, as this result's text, shelf and
    // fields say. A plain function: the result holds what it needs already.
    using TReadOn = std::shared_ptr<core::IQueryResult> (*)(std::unique_ptr<components::TMyQuery>& reader,
                                                            std::shared_ptr<const TStoredText>& text,
                                                            const std::weak_ptr<TQueryShelf>& shelf,
                                                            TResultFields fields);

    // Keeps the rows `stored` read, in the block they were read into: no copy is made of them.
    TStoredQueryResult(std::unique_ptr<dataaccess::TMyStoredResult> stored,
                       std::shared_ptr<const TStoredText> text, TResultFields fields, int warningCount,
                       std::uint32_t executionTime, std::weak_ptr<TQueryShelf> shelf)
        : Base(static_cast<std::int64_t>(stored->RowCount()), warningCount, executionTime),
          stored_(std::move(stored)), text_(std::move(text)), fields_(fields), shelf_(std::move(shelf)) {}
    ~TStoredQueryResult() override {
        Shelve(shelf_, query_);
        if (!reader_) return;
        // Results nobody read must not put the session out of step; a session that fails here
        // fails its next statement too, which tells it.
        try {
            reader_->MyICommand()->DropPendingReply();
        } catch (const std::exception&) {
        }
    }

    void ReadOnWith(std::unique_ptr<components::TMyQuery> reader, TReadOn readOn) {
        reader_ = std::move(reader);
        readOn_ = std::move(readOn);
    }
    // The query the reply waits on with the next result, for one who reads on with it.
    std::unique_ptr<components::TMyQuery> TakeReader() {
        readOn_ = nullptr;
        return std::move(reader_);
    }

    data::TDataSet* GetDataSet() override {
        if (last_) return last_->GetDataSet();
        if (query_) return query_.get();
        if (!stored_) throw rtl::Exception("Result contains no data");
        auto query = ShelvedQuery(shelf_, text_->Sql());
        SetFields(*query, fields_);
        query->CheckRecordStore();
        query->MyRecordSet()->OpenStoredResult(std::move(stored_));
        query->Open();
        query_ = std::move(query);
        return query_.get();
    }
    std::uint32_t ExecutionTime() override { return last_ ? last_->ExecutionTime() : Base::ExecutionTime(); }
    std::int64_t RowCount() override { return last_ ? last_->RowCount() : Base::RowCount(); }
    int WarningCount() override { return last_ ? last_->WarningCount() : Base::WarningCount(); }
    bool HasResultSet() override { return !last_ || last_->HasResultSet(); }
    bool HasMoreResults() override { return reader_ != nullptr; }
    std::shared_ptr<core::IQueryResult> GetNextResult() override {
        if (!reader_) throw rtl::Exception("No more results");
        std::unique_ptr<components::TMyQuery> reader = std::move(reader_);
        // A next result that leads more takes the reader along; after the last it goes back.
        const rtl::ScopeExit shelve([&] {
            if (!reader) return;
            reader->DetachFromConnection();
            Shelve(shelf_, reader);
        });
        return readOn_(reader, text_, shelf_, fields_);
    }
    // From here on this result stands for the reply's last.
    void NextResult() override {
        std::shared_ptr<core::IQueryResult> last = GetNextResult();
        while (last->HasMoreResults())
            last = last->GetNextResult();
        last_ = std::move(last);
    }

    // Whether its blocks may take another result: nothing made over its rows or read on from it.
    bool Untouched() const { return !query_ && !reader_ && !last_; }
    std::unique_ptr<dataaccess::TMyStoredResult> TakeRows() { return std::move(stored_); }
    // Stands for `stored` from here on, as a result made of it would.
    void Retake(std::unique_ptr<dataaccess::TMyStoredResult> stored,
                const std::shared_ptr<const TStoredText>& text, TResultFields fields, int warningCount,
                std::uint32_t executionTime) {
        Recount(static_cast<std::int64_t>(stored->RowCount()), warningCount, executionTime);
        stored_ = std::move(stored);
        if (text_ != text) [[unlikely]]
            text_ = text;
        fields_ = fields;
    }

    std::optional<TStoredRows> StoredRows() const {
        if (last_) return StoredRowsOf(*last_);
        if (!stored_) return std::nullopt;
        return TStoredRows{*stored_, *text_, fields_};
    }

private:
    // Until a data set is made over the rows.
    std::unique_ptr<dataaccess::TMyStoredResult> stored_;
    std::unique_ptr<components::TMyQuery> query_;
    std::shared_ptr<const TStoredText> text_;
    TResultFields fields_;
    std::weak_ptr<TQueryShelf> shelf_;
    std::unique_ptr<components::TMyQuery> reader_;
    TReadOn readOn_ = nullptr;
    // The reply's last result, once NextResult stepped to it.
    std::shared_ptr<core::IQueryResult> last_;
};

// Asked for each value read off a reply: the class is final, so comparing types is enough and costs
// far less than a dynamic_cast.
TStoredQueryResult* StoredQueryResultOf(core::IQueryResult& result) {
    return typeid(result) == typeid(TStoredQueryResult) ? static_cast<TStoredQueryResult*>(&result) : nullptr;
}

// The room of the reply's stored result at `place`, made where missing: a few are kept, the stored
// results of a longer reply after them are made anew.
std::shared_ptr<core::IQueryResult>* RoomAt(TStoredRooms& rooms, std::size_t place) {
    constexpr std::size_t kKept = 4;
    if (place >= kKept) return nullptr;
    if (rooms.size() <= place) rooms.resize(place + 1);
    return &rooms[place];
}

// The stored result `room` holds, where nobody else holds it any more and it is untouched.
TStoredQueryResult* SpareOf(const std::shared_ptr<core::IQueryResult>& room) {
    if (!room || room.use_count() != 1) return nullptr;
    // Its last reader let it go, maybe on another thread: what that thread read of it comes first.
    std::atomic_thread_fence(std::memory_order_acquire);
    TStoredQueryResult* stored = StoredQueryResultOf(*room);
    return stored && stored->Untouched() ? stored : nullptr;
}

// A result without rows for each status stepped over, counted as AffectedRowCount counts them: no -1.
// Out of line: most replies step over none.
[[gnu::noinline]] void AddSteppedOver(std::vector<std::shared_ptr<core::IQueryResult>>& results,
                                      const std::vector<dataaccess::TStatementStatus>& steppedOver) {
    for (const dataaccess::TStatementStatus& status : steppedOver)
        results.push_back(
            RowlessResult(std::max(status.RowsAffected, 0), static_cast<int>(status.WarningCount), 0));
}

// The statuses `query` stepped over on its way to its result, into `steppedOver`.
void NoteSteppedOver(components::TMyQuery& query, std::vector<dataaccess::TStatementStatus>& steppedOver) {
    const std::vector<dataaccess::TStatementStatus>& noted = query.MyICommand()->SteppedOver();
    // Most statements step over none, and are given an empty list.
    if (!noted.empty() || !steppedOver.empty()) steppedOver = noted;
}

// The text of `query` as stored results keep it, made once for the statement: out of line, so
// that the common way of reading a reply stays short.
[[gnu::noinline]] std::shared_ptr<const TStoredText> NewStoredText(components::TMyQuery& query) {
    return std::make_shared<const TStoredText>(query.SQLText());
}

// A stored result in an object of its own, which `room` holds where given, where there is no spare
// room to read into (the one before is still held, or there is none): out of line, as a statement
// run again most often has one.
[[gnu::noinline]] std::shared_ptr<TStoredQueryResult>
NewStoredResult(components::TMyQuery& query, std::unique_ptr<dataaccess::TMyStoredResult> stored,
                const std::shared_ptr<const TStoredText>& text, TResultFields fields,
                std::uint32_t executionTime, const std::weak_ptr<TQueryShelf>& shelf,
                std::shared_ptr<core::IQueryResult>* room) {
    auto result = std::make_shared<TStoredQueryResult>(std::move(stored), text, fields, WarningCountOf(query),
                                                       executionTime, shelf);
    if (room) *room = result;
    return result;
}

} // namespace

bool TStoredText::Judge() const {
    const bool sized = IsShowExplainOrDescribe(sql_);
    sizedItsOwnWay_.store(sized ? 1 : 0, std::memory_order_relaxed);
    return sized;
}

std::optional<TStoredRows> StoredRowsOf(core::IQueryResult& result) {
    const TStoredQueryResult* stored = StoredQueryResultOf(result);
    return stored ? stored->StoredRows() : std::nullopt;
}

TMyDataQueryResultImp::TMyDataQueryResultImp(components::TMyConnection* connection, const std::string& sql,
                                             TResultFields fields)
    : query_(NewVerbatimQuery(connection, sql)), fields_(fields) {
    Run();
}

TMyDataQueryResultImp::TMyDataQueryResultImp(std::unique_ptr<components::TMyQuery> run, TResultFields fields,
                                             std::uint32_t executionTime, std::weak_ptr<TQueryShelf> shelf)
    : query_(std::move(run)), fields_(fields), executionTime_(executionTime), shelf_(std::move(shelf)) {
    DetachIfComplete();
}

TMyDataQueryResultImp::~TMyDataQueryResultImp() {
    Shelve(shelf_, query_);
}

std::shared_ptr<core::IQueryResult>
TMyDataQueryResultImp::ExecuteOn(std::unique_ptr<components::TMyQuery>& query,
                                 std::shared_ptr<const TStoredText>& text,
                                 const std::weak_ptr<TQueryShelf>& shelf, TStoredRooms& rooms,
                                 TResultFields fields, std::optional<dataaccess::EMyError>* refusal) {
    std::shared_ptr<core::IQueryResult>* const room = RoomAt(rooms, 0);
    std::shared_ptr<core::IQueryResult> result =
        ExecuteSteppingOver(query, text, shelf, room, fields, nullptr, refusal);
    // One that further results follow holds the query their reply waits on: once its caller lets go of
    // it, it goes, and the session is told.
    if (result && *room == result && result->HasMoreResults()) room->reset();
    return result;
}

void TMyDataQueryResultImp::ExecuteEachOn(std::unique_ptr<components::TMyQuery>& query,
                                          std::shared_ptr<const TStoredText>& text,
                                          const std::weak_ptr<TQueryShelf>& shelf, TStoredRooms& rooms,
                                          std::vector<std::shared_ptr<core::IQueryResult>>& results) {
    // Most replies are a result or two (a statement and the warnings listed after it): one block.
    results.reserve(2);
    try {
        std::vector<dataaccess::TStatementStatus> steppedOver;
        std::shared_ptr<core::IQueryResult> first =
            ExecuteSteppingOver(query, text, shelf, RoomAt(rooms, 0), TResultFields::ExactText, &steppedOver);
        if (!steppedOver.empty()) AddSteppedOver(results, steppedOver);
        results.push_back(std::move(first));
        if (results.back()->HasMoreResults()) ReadFurtherResults(query, text, shelf, rooms, results);
    } catch (const core::EDBAConnectionException& error) {
        // A failure on the way to the first result leaves the query here, with what it stepped over.
        if (results.empty() && query) AddSteppedOver(results, query->MyICommand()->SteppedOver());
        throw core::EDBAStatementsException(error, std::move(results));
    }
}

void TMyDataQueryResultImp::ReadFurtherResults(std::unique_ptr<components::TMyQuery>& query,
                                               std::shared_ptr<const TStoredText>& text,
                                               const std::weak_ptr<TQueryShelf>& shelf, TStoredRooms& rooms,
                                               std::vector<std::shared_ptr<core::IQueryResult>>& results) {
    // Each stored result read here is read on from before this returns: its room may keep it. The
    // first took the first room.
    std::size_t storedRead = 1;
    while (results.back()->HasMoreResults()) {
        const std::shared_ptr<core::IQueryResult> previous = results.back();
        TStoredQueryResult* stored = StoredQueryResultOf(*previous);
        if (!stored) {
            AddNextOfDataSet(*previous, results);
            continue;
        }
        // A stored one hands back the query its reply waits on: the next result is read with it
        // here, and once the reply ends the query stays where it was, as after a lone result. What
        // the step stepped over is known once it has stepped, also to a failing statement.
        query = stored->TakeReader();
        std::vector<dataaccess::TStatementStatus> steppedOverAhead;
        std::shared_ptr<core::IQueryResult> next;
        try {
            next = ReadPending(query, text, shelf, RoomAt(rooms, storedRead++), TResultFields::ExactText,
                               &steppedOverAhead, nullptr, rtl::GetTickCount());
        } catch (const core::EDBAConnectionException&) {
            AddSteppedOver(results, steppedOverAhead);
            throw;
        }
        AddSteppedOver(results, steppedOverAhead);
        results.push_back(std::move(next));
    }
}

void TMyDataQueryResultImp::AddNextOfDataSet(core::IQueryResult& previous,
                                             std::vector<std::shared_ptr<core::IQueryResult>>& results) {
    // A result set over a query knows what it stepped over once its rows are read.
    AddSteppedOver(results,
                   static_cast<TMyDataQueryResultImp&>(previous).query_->MyRecordSet()->SteppedOverAhead());
    results.push_back(previous.GetNextResult());
}

std::shared_ptr<core::IQueryResult> TMyDataQueryResultImp::ExecuteSteppingOver(
    std::unique_ptr<components::TMyQuery>& query, std::shared_ptr<const TStoredText>& text,
    const std::weak_ptr<TQueryShelf>& shelf, std::shared_ptr<core::IQueryResult>* room, TResultFields fields,
    std::vector<dataaccess::TStatementStatus>* steppedOver, std::optional<dataaccess::EMyError>* refusal) {
    query->CheckRecordStore();
    dataaccess::TMySQLRecordset& recordSet = *query->MyRecordSet();
    recordSet.SetStoreLoneResult(true);
    // Each result apart: a result set read before a failing statement is one of them.
    recordSet.SetDeferNextError(steppedOver != nullptr);
    const std::uint64_t start = rtl::GetTickCount();
    // Most statements of a run answer with a status alone, whose counts are all their result: they
    // need none of the data set's execution.
    const bool ran = query->SendAhead(refusal);
    if (refusal && *refusal) return nullptr;
    if (ran) return StatusResult(recordSet, Since(start));
    return ReadPending(query, text, shelf, room, fields, steppedOver, refusal, start);
}

std::shared_ptr<core::IQueryResult> TMyDataQueryResultImp::ReadPending(
    std::unique_ptr<components::TMyQuery>& query, std::shared_ptr<const TStoredText>& text,
    const std::weak_ptr<TQueryShelf>& shelf, std::shared_ptr<core::IQueryResult>* room, TResultFields fields,
    std::vector<dataaccess::TStatementStatus>* steppedOver, std::optional<dataaccess::EMyError>* refusal,
    std::uint64_t start) {
    TStoredQueryResult* const spare = room ? SpareOf(*room) : nullptr;
    dataaccess::TMySQLRecordset* recordSet = query->MyRecordSet();
    // A statement run again most often finds the result it gave last time let go.
    if (spare) [[likely]]
        recordSet->GiveStoredRoom(spare->TakeRows());
    // Most of the rest answer with short result sets, or with statuses alone: read as they are,
    // they need no execution of the data set either.
    bool read = false;
    try {
        read = query->StorePendingResult(refusal);
    } catch (...) {
        if (steppedOver) NoteSteppedOver(*query, *steppedOver);
        throw;
    }
    const bool plain = read && (!refusal || !*refusal) && recordSet->MyCommand().SteppedOver().empty() &&
                       (!steppedOver || steppedOver->empty());
    if (!plain) [[unlikely]] {
        if (!FinishPending(*query, read, fields, steppedOver, refusal)) return nullptr;
        recordSet = query->MyRecordSet();
    }
    const std::uint32_t executionTime = Since(start);
    std::unique_ptr<dataaccess::TMyStoredResult> stored = recordSet->TakeStoredResult();
    if (!stored) return UnstoredResult(query, read, fields, executionTime, shelf);
    if (!text) [[unlikely]]
        text = NewStoredText(*query);
    std::shared_ptr<TStoredQueryResult> result;
    if (spare) [[likely]] {
        spare->Retake(std::move(stored), text, fields, recordSet->WarningCount(), executionTime);
        result = std::static_pointer_cast<TStoredQueryResult>(*room);
    } else {
        result = NewStoredResult(*query, std::move(stored), text, fields, executionTime, shelf, room);
    }
    if (recordSet->StoredLeadsMore()) [[unlikely]]
        result->ReadOnWith(std::move(query), &ReadOn);
    return result;
}

bool TMyDataQueryResultImp::FinishPending(components::TMyQuery& query, bool read, TResultFields fields,
                                          std::vector<dataaccess::TStatementStatus>* steppedOver,
                                          std::optional<dataaccess::EMyError>* refusal) {
    if (refusal && *refusal) return false;
    try {
        if (!read) RunQuery(query, fields);
    } catch (...) {
        if (steppedOver) NoteSteppedOver(query, *steppedOver);
        throw;
    }
    if (steppedOver) NoteSteppedOver(query, *steppedOver);
    return true;
}

std::shared_ptr<core::IQueryResult>
TMyDataQueryResultImp::ReadOn(std::unique_ptr<components::TMyQuery>& reader,
                              std::shared_ptr<const TStoredText>& text,
                              const std::weak_ptr<TQueryShelf>& shelf, TResultFields fields) {
    return ReadPending(reader, text, shelf, nullptr, fields, nullptr, nullptr, rtl::GetTickCount());
}

std::shared_ptr<core::IQueryResult>
TMyDataQueryResultImp::UnstoredResult(std::unique_ptr<components::TMyQuery>& query, bool read,
                                      TResultFields fields, std::uint32_t executionTime,
                                      const std::weak_ptr<TQueryShelf>& shelf) {
    if (read) return StatusResult(*query->MyRecordSet(), executionTime);
    if (!query->Active()) return RowlessResult(query->RowsAffected(), WarningCountOf(*query), executionTime);
    return std::shared_ptr<core::IQueryResult>(
        new TMyDataQueryResultImp(std::move(query), fields, executionTime, shelf));
}

TMyDataQueryResultImp::TMyDataQueryResultImp(TMyDataQueryResultImp& previous)
    : query_(ShelvedQuery(previous.shelf_, previous.query_->SQLText(),
                          dynamic_cast<components::TMyConnection*>(previous.query_->Connection()))),
      fields_(previous.fields_), shelf_(previous.shelf_) {
    query_->CheckRecordStore();
    dataaccess::TMySQLRecordset* recordSet = query_->MyRecordSet();
    // The status that ends a procedure call is read already: a result without rows.
    const bool pending = previous.query_->MyRecordSet()->HandPendingResultsTo(*recordSet);
    previous.DetachIfComplete();
    if (!pending) {
        DetachIfComplete();
        return;
    }
    recordSet->SetProp(dataaccess::prOpenNext, true);
    try {
        Run();
    } catch (...) {
        recordSet->SetProp(dataaccess::prOpenNext, false);
        throw;
    }
    recordSet->SetProp(dataaccess::prOpenNext, false);
}

void TMyDataQueryResultImp::DetachIfComplete() {
    if (HasMoreResults()) return;
    // The session's count: read now, while it is still this statement's.
    warningCount_ = WarningCount();
    query_->DetachFromConnection();
}

std::uint32_t TMyDataQueryResultImp::RunQuery(components::TMyQuery& query, TResultFields fields) {
    // Both ways: a reused query may come from a statement of the other kind.
    SetFields(query, fields);
    const std::uint64_t start = rtl::GetTickCount();
    query.Execute();
    return Since(start);
}

void TMyDataQueryResultImp::Run() {
    executionTime_ = RunQuery(*query_, fields_);
    DetachIfComplete();
}

std::int64_t TMyDataQueryResultImp::RowCount() {
    return HasResultSet() ? query_->RecordCount() : query_->RowsAffected();
}

int TMyDataQueryResultImp::WarningCount() {
    return warningCount_ ? *warningCount_ : WarningCountOf(*query_);
}

bool TMyDataQueryResultImp::HasMoreResults() {
    if (!HasResultSet()) return false;
    rtl::Variant more;
    return query_->RecordSet()->GetProp(dataaccess::prHasMoreResults, more) && more.AsBoolean();
}

void TMyDataQueryResultImp::NextResult() {
    if (!HasMoreResults()) throw rtl::Exception("No more results");
    // Each step closes without draining (a query that fetches all drains every result on close)
    // and reopens with "open next", which takes the pending result instead of sending the text again.
    dataaccess::TCRRecordSet* recordSet = query_->RecordSet();
    recordSet->SetProp(dataaccess::prOpenNext, true);
    try {
        do {
            query_->SetFetchAll(false);
            query_->Close();
            query_->SetFetchAll(true);
            query_->Execute();
        } while (HasMoreResults());
    } catch (...) {
        query_->SetFetchAll(true);
        recordSet->SetProp(dataaccess::prOpenNext, false);
        throw;
    }
    recordSet->SetProp(dataaccess::prOpenNext, false);
    DetachIfComplete();
}

std::shared_ptr<core::IQueryResult> TMyDataQueryResultImp::GetNextResult() {
    if (!HasMoreResults()) throw rtl::Exception("No more results");
    return std::shared_ptr<core::IQueryResult>(new TMyDataQueryResultImp(*this));
}

} // namespace app
