/*
 * Runs an SQL text on a given connection and steps through the results it returns. NextResult
 * advances the same object, while GetNextResult builds a new one that takes over the pending
 * results. Either way, once nothing more is pending, the warning count is saved and the query is
 * detached from the connection.
 */
#include "app/uDBAMyDataQueryResult.h"

#include "components/uMyConnection.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Threads.h"
#include "widecontrols/uUcDB.h"

namespace app {

std::unique_ptr<components::TMyQuery> NewVerbatimQuery(components::TMyConnection* connection,
                                                       const std::string& sql) {
    RTL_ASSERT(connection != nullptr);
    auto query = std::make_unique<components::TMyQuery>();
    query->SetConnection(connection);
    // With these checks on, parts of the SQL could be taken for parameters or macros instead of
    // being sent as written.
    query->SetParamCheck(false);
    query->SetMacroCheck(false);
    query->Options().SetCreateConnection(false);
    query->SetSQL(sql);
    return query;
}

TMyDataQueryResultImp::TMyDataQueryResultImp(components::TMyConnection* connection, const std::string& sql,
                                             TResultFields fields)
    : query_(NewVerbatimQuery(connection, sql)), fields_(fields) {
    // Executes at once, so a failing statement throws here and leaves no object behind.
    Run();
}

TMyDataQueryResultImp::TMyDataQueryResultImp(TMyDataQueryResultImp& previous)
    : query_(NewVerbatimQuery(dynamic_cast<components::TMyConnection*>(previous.query_->Connection()),
                              previous.query_->SQLText())),
      fields_(previous.fields_) {
    query_->CheckRecordStore();
    dataaccess::TMySQLRecordset* recordSet = query_->MyRecordSet();
    // The status that ends a procedure call is read already: a result without rows.
    const bool pending = previous.query_->MyRecordSet()->HandPendingResultsTo(*recordSet);
    // Must follow the hand-over: DetachIfComplete does nothing while this result still has others
    // pending.
    previous.DetachIfComplete();
    if (!pending) {
        DetachIfComplete();
        return;
    }
    // Makes the Execute in Run take the result just handed over instead of sending the statement a
    // second time; it is cleared on success and on failure alike.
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
    // A statement without a result set counts as complete too.
    if (HasMoreResults()) return;
    // The session's count: read now, while it is still this statement's.
    warningCount_ = WarningCount();
    query_->DetachFromConnection();
}

void TMyDataQueryResultImp::Run() {
    // The field types must be chosen before Execute opens the result.
    if (fields_ == TResultFields::ExactText)
        query_->Options().SetFieldsAsString(true);
    else
        query_->SetFieldClasses(widecontrols::UcFieldClasses());
    const std::uint64_t start = rtl::GetTickCount();
    query_->Execute();
    executionTime_ = static_cast<std::uint32_t>(rtl::GetTickCount() - start);
    DetachIfComplete();
}

std::int64_t TMyDataQueryResultImp::RowCount() {
    return HasResultSet() ? query_->RecordCount() : query_->RowsAffected();
}

int TMyDataQueryResultImp::WarningCount() {
    // Once saved, the count no longer depends on the session, which may have run other statements
    // since.
    if (warningCount_) return *warningCount_;
    rtl::Variant count;
    return query_->RecordSet()->GetProp(dataaccess::prWarningCount, count) ? static_cast<int>(count.AsInt64())
                                                                           : core::kWarningCountUnknown;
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
        // Goes on until HasMoreResults is false: if it answers true after the first round and
        // false after the second, the object rests on the second result.
        do {
            query_->SetFetchAll(false);
            query_->Close();
            query_->SetFetchAll(true);
            query_->Execute();
        } while (HasMoreResults());
    } catch (...) {
        // Restores both settings, so that a later Execute does not look for a pending result.
        query_->SetFetchAll(true);
        recordSet->SetProp(dataaccess::prOpenNext, false);
        throw;
    }
    recordSet->SetProp(dataaccess::prOpenNext, false);
    DetachIfComplete();
}

std::shared_ptr<core::IQueryResult> TMyDataQueryResultImp::GetNextResult() {
    // Checked before construction, because the constructor would turn a missing result into one
    // without rows.
    if (!HasMoreResults()) throw rtl::Exception("No more results");
    return std::shared_ptr<core::IQueryResult>(new TMyDataQueryResultImp(*this));
}

} // namespace app
