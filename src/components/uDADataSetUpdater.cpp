/*
 * Sends the edits of a data set to the server, record by record or in batches, and brings server
 * values back. The Handle methods call ApplyInsert, ApplyUpdate or ApplyDelete, and these go
 * through RunUpdateStatement, which chooses a component and its text, fills the parameters,
 * executes, checks the row count and copies returned values. Locks, refreshes and batch flushes
 * take the same route under another statement type. Two pieces of state outlive a single call: the
 * lock transaction, held until FinishLock or ReleaseLock, and the batch text, count and
 * parameters, which grow until FlushBatch.
 */
#include "components/uDADataSetUpdater.h"
#include "components/uDASQLHelpers.h"

#include "components/uDADataSet.h"
#include "components/uDADataSetService.h"
#include "components/uDASQLMonitor.h"
#include "components/uDATransaction.h"
#include "components/uDAUpdateSQL.h"
#include "components/uMemDataSet.h"
#include "dataaccess/server/uCRTableInfo.h"
#include "dataaccess/store/uDataUtils.h"
#include "dataaccess/store/uFieldDesc.h"
#include "dataaccess/store/uMemData.h"
#include "platform/data/Component.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace components {

using dataaccess::TUpdateRecAction;

TDataSetUpdater::TDataSetUpdater(TDataSetService* service) : dataSetService_(service) {
    RTL_ASSERT(service);
    memDataSet_ = service->DataSet();
}

// Runs one change for the Handle methods. With LocalUpdate nothing is sent. The Modified flag ends
// as it was before, so values written into the record while applying do not count as an edit.
template <class Apply>
void TDataSetUpdater::HandleChange(Apply apply) {
    const bool modified = memDataSet_->Modified();
    rtl::Finally(
        [&] {
            if (!memDataSet_->LocalUpdate()) apply();
        },
        [&] { memDataSet_->SetModified(modified); });
}

void TDataSetUpdater::HandleAppend() {
    HandleChange([this] { ApplyInsert(); });
}

void TDataSetUpdater::HandleDelete() {
    HandleChange([this] { ApplyDelete(); });
}

void TDataSetUpdater::HandleUpdate() {
    HandleChange([this] { ApplyUpdate(); });
}

void TDataSetUpdater::HandleApplyRecord(data::TUpdateKind kind, TUpdateRecAction& action, bool lastItem) {
    TMemDataSet& dataSet = *memDataSet_;
    const bool modified = dataSet.Modified();
    // Marks the cached updates as being applied for as long as this method runs; IsBatchMode
    // depends on that state.
    const rtl::FlagScope applying(applyingCache_);
    // Failure is the starting answer, so an OnUpdateRecord handler that leaves the action alone
    // ends in "Update failed".
    action = dataaccess::urFail;
    rtl::Finally(
        [&] {
            try {
                const bool handled = static_cast<bool>(dataSet.OnUpdateRecord);
                if (handled) {
                    dataSet.OnUpdateRecord(&dataSet, kind, action);
                    if (action == dataaccess::urFail) data::DatabaseError("Update failed");
                    if (action == dataaccess::urAbort) data::Abort();
                }
                // A handler that sets uaDefaultProcessing hands the record back for the normal
                // statement. With any other action that gets this far, the handler has dealt with
                // the record itself.
                if (!handled || action == uaDefaultProcessing) {
                    switch (kind) {
                    case data::ukModify:
                        ApplyUpdate();
                        break;
                    case data::ukInsert:
                        ApplyInsert();
                        break;
                    case data::ukDelete:
                        ApplyDelete();
                        break;
                    }
                    // With a batch size of 3 and five records, records 1 and 2 are deferred, 3
                    // fills the batch and flushes it, 4 is deferred and 5 flushes as the last one.
                    if (IsBatchMode() && !lastItem && !IsBatchFull()) {
                        action = uaDeferred;
                    } else {
                        // An error in the flush is reported for the record that triggered it, even
                        // if an earlier record's statement caused it.
                        if (IsBatchMode()) FlushBatch();
                        action = dataaccess::urApplied;
                    }
                }
            } catch (data::EDatabaseError& error) {
                // Without a handler the error goes to the caller. With one, urFail rethrows it,
                // urAbort turns it into an abort, and any other action swallows it and becomes the
                // record's result.
                if (!dataSet.OnUpdateError) throw;
                dataSet.OnUpdateError(&dataSet, error, kind, action);
                if (action == dataaccess::urFail) throw;
                if (action == dataaccess::urAbort) data::Abort();
            }
        },
        [&] { dataSet.SetModified(modified); });
}

// ---- Query data sets

namespace {

bool IsDML(TStatementType type) {
    // stBatchUpdate must stay out: RunUpdateStatement queues DML in batch mode, so the flush
    // itself would be queued instead of executed.
    return type == stInsert || type == stUpdate || type == stDelete;
}

bool IsRefresh(TStatementType type) {
    return type == stRefresh || type == stRefreshQuick || type == stRefreshCheckDeleted;
}

bool StartsWithWord(const std::string& text, const std::string& word) {
    // The word must end the text or be followed by white space: "WHERE id = 1" starts with
    // "WHERE", "WHEREABOUTS" does not.
    return text.size() >= word.size() && dataaccess::SameTextAnsi(text.substr(0, word.size()), word) &&
           (text.size() == word.size() || std::isspace(static_cast<unsigned char>(text[word.size()])));
}

// The type a set of statement types runs as.
TStatementType SingleType(TStatementTypes types) {
    // Lock and refresh together run as one lock statement. Other mixtures, and an empty set,
    // become stCustom.
    if (types.Contains(stLock)) types.Exclude(stRefresh);
    int count = 0;
    TStatementType single = stCustom;
    for (int type = 0; type < kStatementTypeCount; ++type)
        if (types.Contains(static_cast<TStatementType>(type))) {
            ++count;
            single = static_cast<TStatementType>(type);
        }
    return count == 1 ? single : stCustom;
}

// Removes "P_<n>_" that batched statements put before a name.
std::string WithoutBatchPrefix(const std::string& name) {
    // "P_12_OLD_ID" becomes "OLD_ID". "P_ID" has no digits and "P_12" no closing underscore, so
    // both stay whole.
    if (name.size() < 4 || !dataaccess::SameTextAnsi(name.substr(0, 2), "P_")) return name;
    size_t pos = 2;
    while (pos < name.size() && std::isdigit(static_cast<unsigned char>(name[pos])))
        ++pos;
    if (pos == 2 || pos >= name.size() || name[pos] != '_') return name;
    return name.substr(pos + 1);
}

std::string Unquoted(const std::string& name) {
    if (name.size() > 2 && (name.front() == '`' || name.front() == '"') && name.back() == name.front())
        return name.substr(1, name.size() - 2);
    return name;
}

} // namespace

namespace {

// Calls `visit` for each top-level field of `source` with the store descriptor it fills: the one
// its alias numbers, else the one of its name.
template <class Visit>
void ForEachSourceField(TCustomDADataSet& source, dataaccess::TData& store, Visit visit) {
    for (data::TField* field : source.Fields()) {
        const int aliasIndex = TDASQLGenerator::FieldAliasIndex(field->FieldName());
        dataaccess::TFieldDesc* desc = aliasIndex >= 0 && aliasIndex < store.Fields().Count()
                                           ? &store.Fields().Items(aliasIndex)
                                           : store.FindFieldDesc(field->FieldName());
        if (desc && !desc->OwnerField) visit(*field, *desc);
    }
}

} // namespace

// The component chosen for a statement and where its text came from.
struct TDADataSetUpdater::TPrepared {
    TStatementType type = stCustom;
    // PrepareUpdateStatement sets the query or the command; Params() and Text() must not be called
    // before that.
    TCustomDADataSet* query = nullptr;
    TCustomDASQL* command = nullptr;
    bool generated = false;
    // Set when the generator had no key fields to work with. Its condition may then match several
    // rows, so strict mode counts them first.
    bool keyless = false;

    TDAParams& Params() const { return query ? query->Params() : command->Params(); }
    std::string Text() const { return query ? query->SQL().Text() : command->SQL().Text(); }
};

TDADataSetUpdater::TDADataSetUpdater(TDADataSetService* service)
    : TDataSetUpdater(service), service_(service) {}

TDADataSetUpdater::~TDADataSetUpdater() = default;

TCustomDADataSet* TDADataSetUpdater::DataSet() const {
    return service_->DADataSet();
}

TDATransaction* TDADataSetUpdater::TransactionFor(TStatementType) const {
    // While a lock is held, statements must run on the transaction that holds it, or they could
    // wait for their own lock.
    return lockTransaction_ ? lockTransaction_ : DataSet()->UsedTransaction();
}

TCustomDADataSet& TDADataSetUpdater::UpdateQuery(TStatementType type) {
    TCustomDADataSet& data = *DataSet();
    // One query per statement type, created on first use and kept. Its settings are copied again
    // on each call because those of the data set may have changed.
    std::unique_ptr<TCustomDADataSet>& slot = updateQueries_[type];
    if (!slot) slot = data.CreateUpdateQuery();
    TCustomDADataSet& query = *slot;
    // Each call closes the query, so do not ask for it again while its rows are still being read.
    query.Close();
    query.SetConnection(data.UsedConnection());
    query.SetTransaction(TransactionFor(type));
    query.SetMacroCheck(false);
    query.SetReadOnly(true);
    query.SetDebug(false);
    TDADataSetOptions& options = query.Options();
    options.SetNumberRange(false);
    options.SetTrimFixedChar(data.Options().TrimFixedChar());
    options.SetTrimVarChar(data.Options().TrimVarChar());
    options.SetFullRefresh(data.Options().FullRefresh());
    options.SetStrictUpdate(false);
    if (IsRefresh(type)) options.SetLongStrings(data.Options().LongStrings());
    ConfigureUpdateComponent(type, query);
    return query;
}

void TDADataSetUpdater::UnPrepareUpdateObjects() {
    for (auto& query : updateQueries_)
        if (query) query->UnPrepare();
}

bool TDADataSetUpdater::NeedReturnParams() const {
    return DataSet()->Options().ReturnParams();
}

std::string TDADataSetUpdater::GetDataSetUpdateSQL(TStatementType type) const {
    const rtl::TStringList* lines = DataSet()->GetUpdateSQL(type);
    if (!lines) return {};
    std::string text = lines->Text();
    const std::string trimmed = TrimBlanks(text);
    // A refresh text that is just a condition extends the data set's own statement: from "WHERE id
    // = :id" the part "id = :id" goes to SQLAddWhere.
    if (type == stRefresh && StartsWithWord(trimmed, "WHERE"))
        return DataSet()->SQLAddWhere(DataSet()->FinalSQL(), TrimBlanks(trimmed.substr(5)));
    // A lock text such as "FOR UPDATE" is a suffix. It is put after the data set's refresh text if
    // there is one, else after a generated refresh statement.
    if (type == stLock && StartsWithWord(trimmed, "FOR")) {
        std::string refresh = GetDataSetUpdateSQL(stRefresh);
        if (refresh.empty()) {
            TKeyAndDataFields fields = service_->GetKeyAndDataFields(false);
            dataaccess::TCRTableInfo* table = service_->UpdatingTableInfo();
            if (!table) data::DatabaseError("TableInfo name must be provided");
            service_->SQLGenerator()->GenerateFor(*table, fields, refresh, -1, nullptr, false, stRefresh);
        }
        return refresh + "\r" + trimmed;
    }
    return text;
}

data::TField* TDADataSetUpdater::FindParamField(const std::string& name, bool& old, int& fieldNo) const {
    TCustomDADataSet& data = *DataSet();
    fieldNo = -1;
    old = false;
    std::string fieldName = name;
    if (name.size() > 4 && dataaccess::SameTextAnsi(name.substr(0, 4), "OLD_")) {
        // A real field named OLD_PRICE wins over the old value of PRICE.
        if (data::TField* whole = data.FindField(name)) return whole;
        old = true;
        fieldName = name.substr(4);
    }
    // A name made of digits is a field number: "OLD_3" means the old value of the field whose
    // FieldNo is 3. A number without a field gives null and is not tried as a name.
    if (!fieldName.empty() && std::all_of(fieldName.begin(), fieldName.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        const int number = std::stoi(fieldName);
        for (data::TField* field : data.Fields())
            if (field->FieldNo() == number) {
                fieldNo = number;
                return field;
            }
        return nullptr;
    }
    return data.FindField(fieldName);
}

void TDADataSetUpdater::PrepareUpdateStatement(const std::string& sql, TStatementTypes types,
                                               TPrepared& prepared, bool useGenerator) {
    TCustomDADataSet& data = *DataSet();
    const TStatementType type = SingleType(types);
    prepared.type = type;
    TCustomDAUpdateSQL* updateObject = data.UpdateObject();
    // A component that the update object holds for this type overrides all other sources, even
    // text passed by the caller, and runs with its own SQL and settings.
    if (updateObject && updateObject->Object(type)) {
        data::TComponent* object = updateObject->Object(type);
        prepared.query = dynamic_cast<TCustomDADataSet*>(object);
        prepared.command = dynamic_cast<TCustomDASQL*>(object);
        RTL_ASSERT(prepared.query || prepared.command);
        if (TrimBlanks(prepared.Text()).empty())
            data::DatabaseError(
                "SQL property of InsertObject, ModifyObject, DeleteObject or RefreshObject cannot be empty");
        updateComponent_ = object;
        return;
    }
    prepared.query = &UpdateQuery(type);
    updateComponent_ = prepared.query;
    std::string text;
    if (type == stBatchUpdate) {
        text = BatchSQLText(batchText_);
    } else {
        // The first source that is not empty wins: the caller, the update object, the data set,
        // the generator. With useGenerator false the text can stay empty, which callers must take
        // as nothing to run.
        text = sql;
        if (text.empty() && updateObject && updateObject->SQL(type)) text = updateObject->SQL(type)->Text();
        if (text.empty()) text = GetDataSetUpdateSQL(type);
        if (text.empty() && useGenerator) {
            dataaccess::TCRTableInfo* table = service_->UpdatingTableInfo();
            if (!table) data::DatabaseError("TableInfo name must be provided");
            TKeyAndDataFields fields = service_->GetKeyAndDataFields(false);
            const bool modifiedOnly = !data.Options().UpdateAllFields();
            // In batch mode the running count goes to the generator to tell the records'
            // statements apart; a statement on its own gets -1.
            service_->SQLGenerator()->GenerateFor(*table, fields, text, IsBatchMode() ? batchCount_ : -1,
                                                  nullptr, modifiedOnly, type);
            prepared.generated = true;
            prepared.keyless = fields.KeyFieldDescs.empty();
        }
    }
    // The count rises after the text is generated, so the first record of a batch has number 0.
    // The values follow later, when FillParams hands them to AddToBatch.
    if (IsBatchMode() && IsDML(type) && !TrimBlanks(text).empty()) {
        if (!batchText_.empty()) batchText_ += "\r\n";
        batchText_ += text + ";";
        ++batchCount_;
    }
    // An unchanged text keeps the query's parameters. For a new text they are cleared first, so
    // none of the former statement's remain.
    if (text != prepared.query->SQL().Text()) {
        prepared.query->Params().Clear();
        prepared.query->SetParamCheck(true);
        prepared.query->SetSQL(text);
    }
}

void TDADataSetUpdater::FillParams(TStatementTypes types, const TPrepared& prepared) {
    TCustomDADataSet& data = *DataSet();
    TDAParams& params = prepared.Params();
    data::TRecordBuffer newBuffer = nullptr, oldBuffer = nullptr;
    data.GetActiveRecBuf(newBuffer);
    const bool inserting = data.State() == data::dsInsert;
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam* param = params[i];
        // The quotes enclose the batch prefix, so they must come off first: `P_2_NAME` in back
        // quotes becomes P_2_NAME and then NAME.
        const std::string name = WithoutBatchPrefix(Unquoted(param->Name()));
        bool old = false;
        int fieldNo = -1;
        const bool quick = prepared.type == stRefreshQuick || prepared.type == stRefreshCheckDeleted;
        // The statement is the data set's own text: its parameters keep their values.
        data::TField* field =
            quick && data.FindParam(param->Name()) ? nullptr : FindParamField(name, old, fieldNo);
        if (field && field->FieldKind() == data::fkData) {
            dataaccess::TFieldDesc* desc = data.GetFieldDesc(field);
            rtl::Variant value;
            // A record being inserted has no earlier version, so its OLD_ parameters take the
            // current values.
            if (old && !inserting) {
                if (!oldBuffer) data.GetOldRecBuf(oldBuffer);
                value = oldBuffer ? data.RecordStore()->ReadFieldAsVariant(desc->FieldNumber, oldBuffer)
                                  : rtl::Variant();
            } else {
                value = newBuffer ? data.RecordStore()->ReadFieldAsVariant(desc->FieldNumber, newBuffer)
                                  : rtl::Variant();
            }
            param->AssignFieldValue(field, value);
        } else if (field) {
            param->AssignFieldValue(field, old ? field->OldValue() : field->Value());
        } else if (TDAParam* own = IsRefresh(prepared.type) ? data.FindParam(param->Name()) : nullptr) {
            param->Assign(own);
        } else if (!data.BeforeUpdateExecute) {
            // Without a BeforeUpdateExecute handler nothing else could supply the value. With one,
            // the parameter is left to the handler, and RunUpdateStatement checks afterwards that
            // it has a data type.
            data::DatabaseError(rtl::Format("Not found field corresponding parameter %s", param->Name()));
        }
        param->SetParamType(data::ptInput);
    }
    if (types.Contains(stRefreshQuick) || types.Contains(stRefreshCheckDeleted)) data.SetMasterParams(params);
    if (IsBatchMode() && IsDML(prepared.type)) AddToBatch(params);
}

bool TDADataSetUpdater::ApplyProviderUpdate(data::TUpdateKind kind, data::TDataSet& delta) {
    const TStatementType type = kind == data::ukInsert   ? stInsert
                                : kind == data::ukDelete ? stDelete
                                                         : stUpdate;
    TPrepared prepared;
    // The generator is off, so an empty text means that no SQL was supplied for this kind of
    // change; returning false leaves the change to the caller.
    PrepareUpdateStatement(std::string(), TStatementTypes{type}, prepared, false);
    if (TrimBlanks(prepared.Text()).empty()) return false;
    TDAParams& params = prepared.Params();
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam* param = params[i];
        const bool old =
            param->Name().size() > 4 && dataaccess::SameTextAnsi(param->Name().substr(0, 4), "OLD_");
        data::TField* field = delta.FindField(old ? param->Name().substr(4) : param->Name());
        if (!field) continue;
        rtl::Variant value = old ? field->OldValue() : field->NewValue();
        // An empty new value stands for an unchanged field, so the old one is sent. If just PRICE
        // changed, :NAME still gets the name the row had.
        if (!old && value.IsEmpty()) value = field->OldValue();
        param->AssignFieldValue(field, value);
    }
    ExecuteUpdateStatement(TStatementTypes{type}, prepared);
    return true;
}

void TDADataSetUpdater::AddToBatch(TDAParams& params) {
    // The next record of the same type refills the query's parameters, so the values are copied
    // here under their prefixed names until the flush.
    if (!batchParams_) batchParams_ = std::make_unique<TDAParams>();
    for (int i = 0; i < params.Count(); ++i) {
        TDAParam* copy = batchParams_->CreateParam(params[i]->DataType(), params[i]->Name(), data::ptInput);
        copy->Assign(params[i]);
    }
}

void TDADataSetUpdater::ExecuteUpdateStatement(TStatementTypes types, const TPrepared& prepared) {
    TCustomDADataSet& data = *DataSet();
    const bool trace = data.Debug() || TCustomDASQLMonitor::MonitorExists();
    std::string typeNames;
    // Indexed by the numeric value of TStatementType, so a new type needs its name at the matching
    // position.
    static const char* const kNames[] = {"Query",      "Insert",       "Update",
                                         "Delete",     "Lock",         "Refresh",
                                         "Custom",     "RefreshQuick", "RefreshCheckDeleted",
                                         "BatchUpdate"};
    for (int type = 0; type < kStatementTypeCount; ++type)
        if (types.Contains(static_cast<TStatementType>(type)))
            typeNames += (typeNames.empty() ? "" : ",") + std::string(kNames[type]);
    data::TComponent* component =
        prepared.query ? static_cast<data::TComponent*>(prepared.query) : prepared.command;
    if (trace) TCustomDASQLMonitor::TraceSQLExecute(component, prepared.Text(), true, typeNames);
    if (prepared.query)
        prepared.query->Execute();
    else
        prepared.command->Execute();
    if (trace) TCustomDASQLMonitor::TraceSQLExecute(component, prepared.Text(), false, typeNames);
}

void TDADataSetUpdater::CheckKeylessMatch(TStatementType type) {
    // The same conditions as the statement's, counted: the DELETE form carries them with old values.
    std::string text;
    TKeyAndDataFields fields = service_->GetKeyAndDataFields(false);
    service_->SQLGenerator()->GenerateFor(*service_->UpdatingTableInfo(), fields, text, -1, nullptr, false,
                                          stDelete);
    const size_t from = text.find("FROM");
    const size_t limit = text.rfind("LIMIT 1");
    RTL_ASSERT(from != std::string::npos);
    // "DELETE FROM t WHERE a = :OLD_a LIMIT 1" becomes "SELECT COUNT(*) FROM t WHERE a = :OLD_a ".
    text =
        "SELECT COUNT(*) " + text.substr(from, limit == std::string::npos ? std::string::npos : limit - from);
    // The statement waiting to run sits in the slot of its own type with its parameters filled.
    // The stCustom slot is used so that the count does not overwrite it.
    TCustomDADataSet& counter = UpdateQuery(stCustom);
    counter.Params().Clear();
    counter.SetParamCheck(true);
    counter.SetSQL(text);
    TPrepared prepared;
    prepared.type = type;
    prepared.query = &counter;
    FillParams(TStatementTypes{type}, prepared);
    counter.Open();
    const int64_t count = counter.Fields()[0]->AsLargeInt();
    counter.Close();
    // With 0 rows the record no longer exists as it was read, and with 2 or more it cannot be told
    // from others. Both stop here, before the change is sent.
    if (count != 1)
        data::DatabaseError(rtl::Format("Update failed. Found %d records", static_cast<int>(count)));
}

bool TDADataSetUpdater::RunUpdateStatement(const std::string& sql, TStatementTypes types) {
    TCustomDADataSet& data = *DataSet();
    // The connection is held for the whole run; Release gives it back on each way out, exceptions
    // included.
    data.BeginConnection(true);
    struct Release {
        TCustomDADataSet& data;
        ~Release() { data.EndConnection(); }
    } release{data};

    TPrepared prepared;
    PrepareUpdateStatement(sql, types, prepared);
    // False tells the caller that there was no statement at all; true means that it was executed
    // or queued.
    if (TrimBlanks(prepared.Text()).empty()) return false;
    const TStatementType type = prepared.type;
    // The batch text names parameters of several records, so their values come from the copies
    // made by AddToBatch, not from the active record.
    if (type == stBatchUpdate) {
        TDAParams& params = prepared.Params();
        for (int i = 0; i < params.Count(); ++i)
            if (TDAParam* value = batchParams_ ? batchParams_->FindParam(params[i]->Name()) : nullptr)
                params[i]->Assign(value);
    } else {
        FillParams(types, prepared);
    }
    const bool batched = IsBatchMode() && IsDML(type);
    // The statement is now part of the batch and nothing has been sent, so the events and row
    // checks below do not run for it.
    if (batched) return true;

    if (data.BeforeUpdateExecute) {
        data.BeforeUpdateExecute(&data, types, prepared.Params());
        // A parameter that FillParams could not match must have got its type from the handler by
        // now; otherwise the statement is refused before it is sent.
        for (int i = 0; i < prepared.Params().Count(); ++i)
            if (prepared.Params()[i]->DataType() == data::ftUnknown)
                data::DatabaseError(
                    rtl::Format("Unknown data type of parameter %s", prepared.Params()[i]->Name()));
    }
    const bool strict = data.Options().StrictUpdate() && IsDML(type);
    if (strict && prepared.keyless && (type == stUpdate || type == stDelete)) CheckKeylessMatch(type);

    // The row count is checked before the change is committed, so a refused change leaves no trace.
    TDATransaction* transaction = TransactionFor(type);
    // A transaction is started, and later ended, here only if none is active. In one that is
    // already active, undoing a refused change is left to whoever controls it.
    const bool guard = strict && transaction && !transaction->Active();
    if (guard) transaction->StartTransaction();
    rtl::UndoGuard rollback([&] {
        if (guard && transaction->Active()) transaction->Rollback();
    });
    ExecuteUpdateStatement(types, prepared);
    if (prepared.query && prepared.query->Active() && type == stRefreshCheckDeleted) {
        RemoveDeletedRecords(*prepared.query);
    } else if (prepared.query && prepared.query->Active() && type == stRefreshQuick) {
        MergeRefreshedRecords(*prepared.query);
    } else if (prepared.query && prepared.query->Active() && (type == stLock || type == stRefresh)) {
        TCustomDADataSet& query = *prepared.query;
        const int count = query.RecordCount();
        data.rowsAffected_ = count;
        // Strict mode wants the record exactly once: 0 rows mean it is gone, 2 or more that the
        // condition does not single it out.
        if (data.Options().StrictUpdate() && count != 1)
            data::DatabaseError(rtl::Format("Refresh failed. Found %d records", count));
        // A refreshed row is handed on in any case, a locked one just when checkRecordOnLock_ is
        // set. CopyRecord then decides whether to compare or to copy.
        if (count > 0 && (type == stRefresh || checkRecordOnLock_)) CopyRecord(query, types);
    } else if (type != stBatchUpdate) {
        const int count = prepared.query ? prepared.query->RowsAffected() : prepared.command->RowsAffected();
        data.rowsAffected_ = count;
        if (strict && count != 1) data::DatabaseError(rtl::Format("Update failed. Found %d records", count));
        if (NeedReturnParams() || types.Contains(stRefresh)) ReturnParamsToRecord(prepared);
    }
    // The commit comes before Dismiss, so that a commit that throws while leaving the transaction
    // active is still rolled back.
    if (guard) transaction->Commit();
    rollback.Dismiss();
    if (data.AfterUpdateExecute) data.AfterUpdateExecute(&data, types, prepared.Params());
    if (prepared.query) prepared.query->Close();
    return true;
}

void TDADataSetUpdater::CopyRecord(TCustomDADataSet& source, TStatementTypes types) {
    TCustomDADataSet& data = *DataSet();
    dataaccess::TData& store = *data.RecordStore();
    data::TRecordBuffer buffer = nullptr;
    if (!data.GetActiveRecBuf(buffer) || !buffer) return;
    // The row serves one of two purposes. After a lock without roBeforeEdit it is compared with
    // the record to detect a foreign change; otherwise its values replace those of the record.
    const bool verify =
        types.Contains(stLock) && checkRecordOnLock_ && !data.RefreshOptions().Contains(roBeforeEdit);
    data::TRecordBuffer oldBuffer = nullptr;
    // During an edit, or with cached updates, the active buffer may hold the user's new values, so
    // the comparison needs the values from before the change.
    if (verify && (data.State() != data::dsBrowse || data.CachedUpdates())) data.GetOldRecBuf(oldBuffer);
    if (!verify) {
        WriteSourceRecord(source, buffer);
        // In browse state the row must reach the store as well as the active buffer. While updates
        // are applied, or during a refresh inside an update, just the buffer is written.
        if (data.State() == data::dsBrowse && !ApplyingCache() && !refreshingInUpdate_) {
            data.UpdateCursorPos();
            store.PutRecord(buffer);
        }
        return;
    }
    ForEachSourceField(source, store, [&](data::TField& field, dataaccess::TFieldDesc& desc) {
        const rtl::Variant held = store.ReadFieldAsVariant(desc.FieldNumber, oldBuffer ? oldBuffer : buffer);
        // One differing field is enough: a value read as 10 that is now 12 on the server stops the
        // operation, and the undo guard of the calling method releases the lock.
        if (!ValuesEqual(field.Value(), held)) data::DatabaseError("Record was changed by another user");
    });
}

void TDADataSetUpdater::WriteSourceRecord(TCustomDADataSet& source, void* record) const {
    dataaccess::TData& store = *DataSet()->RecordStore();
    // Fields that the source lacks are not touched, so the record must hold valid data before the
    // call.
    ForEachSourceField(source, store, [&](data::TField& field, dataaccess::TFieldDesc& desc) {
        store.WriteFieldAsVariant(desc.FieldNumber, record, field.Value());
    });
}

void TDADataSetUpdater::KeyFieldsOf(TCustomDADataSet& source, std::vector<data::TField*>& own,
                                    std::vector<data::TField*>& theirs) const {
    TCustomDADataSet& data = *DataSet();
    own.clear();
    theirs.clear();
    // Builds two parallel lists: own[i] and theirs[i] are the same key column in the data set and
    // in the source. A column missing on either side is left out of both, which keeps the
    // positions aligned.
    for (dataaccess::TFieldDesc* desc : service_->GetKeyFieldDescs()) {
        data::TField* field = data.FieldOfDesc(desc);
        data::TField* other = field ? source.FindField(field->FieldName()) : nullptr;
        if (!other) continue;
        own.push_back(field);
        theirs.push_back(other);
    }
}

namespace {

rtl::Variant KeyValues(const std::vector<data::TField*>& fields) {
    // A single key gives its plain value, several give an array in field order, so the matching
    // field list must be passed in the same order.
    if (fields.size() == 1) return fields[0]->Value();
    rtl::VariantArray values;
    for (data::TField* field : fields)
        values.push_back(field->Value());
    return rtl::Variant(std::move(values));
}

std::string FieldNames(const std::vector<data::TField*>& fields) {
    std::string names;
    for (data::TField* field : fields)
        names += (names.empty() ? "" : ";") + field->FieldName();
    return names;
}

} // namespace

void TDADataSetUpdater::RemoveDeletedRecords(TCustomDADataSet& source) {
    TCustomDADataSet& data = *DataSet();
    std::vector<data::TField*> own, theirs;
    KeyFieldsOf(source, own, theirs);
    // Without a common key no record could be matched, and existing rows could be taken for
    // deleted ones.
    if (own.empty()) return;
    const std::string savedIndex = source.IndexFieldNames();
    source.SetIndexFieldNames(FieldNames(theirs));
    auto* store = static_cast<dataaccess::TMemData*>(data.RecordStore());
    rtl::Finally(
        [&] {
            // The missing records are collected first and removed afterwards, because removing one
            // during the walk would disturb the cursor that the walk relies on.
            std::vector<data::TBookmark> gone;
            for (data.First(); !data.Eof(); data.Next())
                if (!source.LocateRecord(theirs, KeyValues(own), {}, false))
                    gone.push_back(data.GetBookmark());
            for (const data::TBookmark& bookmark : gone) {
                data.GotoBookmark(bookmark);
                data.UpdateCursorPos();
                // Removes the record from the local store alone: the row is already gone from the
                // server, so no DELETE has to be sent.
                store->RemoveCurrentItem();
            }
        },
        [&] { source.SetIndexFieldNames(savedIndex); });
    data.Resync({});
}

void TDADataSetUpdater::MergeRefreshedRecords(TCustomDADataSet& source) {
    TCustomDADataSet& data = *DataSet();
    auto* store = static_cast<dataaccess::TMemData*>(data.RecordStore());
    data.rowsAffected_ = source.RecordCount();
    std::vector<data::TField*> own, theirs;
    KeyFieldsOf(source, own, theirs);
    std::vector<uint8_t> record(static_cast<size_t>(store->RecordSize()));
    for (source.First(); !source.Eof(); source.Next()) {
        // A known record is read, overwritten with the source's fields and put back, so columns
        // that the source lacks keep their values.
        if (!own.empty() && data.LocateRecord(own, KeyValues(theirs), {}, false)) {
            store->GetRecord(record.data());
            WriteSourceRecord(source, record.data());
            store->PutRecord(record.data());
        } else {
            // The buffer still holds the previous row's data, so it is initialised before a new
            // record is built in it.
            store->InitRecord(record.data());
            store->CreateComplexFields(record.data(), true);
            WriteSourceRecord(source, record.data());
            // A row the server added: it is already there, so it is not inserted again.
            auto insert = std::exchange(store->OnInsertRecord, nullptr);
            rtl::Finally([&] { store->AppendRecord(record.data()); },
                         [&] { store->OnInsertRecord = std::move(insert); });
        }
        for (data::TField* field : source.Fields())
            SaveMaxTimestamp(field->FieldName(), field->Value());
    }
    // Changed key values and appended rows may break the sort order, so the store is sorted once
    // after the loop instead of after each row.
    if (!store->SortColumns().empty()) store->SortItems();
    data.Resync({});
}

void TDADataSetUpdater::ReturnParamsToRecord(const TPrepared& prepared) {
    TCustomDADataSet& data = *DataSet();
    data::TRecordBuffer buffer = nullptr;
    if (!data.GetActiveRecBuf(buffer) || !buffer) return;
    TDAParams& params = prepared.Params();
    dataaccess::TData& store = *data.RecordStore();
    for (int i = 0; i < params.Count(); ++i) {
        bool old = false;
        int fieldNo = -1;
        data::TField* field = FindParamField(WithoutBatchPrefix(Unquoted(params[i]->Name())), old, fieldNo);
        // OLD_ parameters describe the row before the change and are not written back.
        dataaccess::TFieldDesc* desc = field && !old ? data.GetFieldDesc(field) : nullptr;
        if (!desc) continue;
        // The record shows what the statement stored, also a value changed on its way.
        const rtl::Variant value = params[i]->GetValue();
        const rtl::Variant held = store.ReadFieldAsVariant(desc->FieldNumber, buffer);
        // Null and empty are treated alike: a field holding 5 becomes null, one that is already
        // null is left alone. Other values are written just when they differ.
        const bool differs =
            value.IsNull() || value.IsEmpty() ? !held.IsNull() : !dataaccess::VarEqual(value, held);
        if (differs)
            store.WriteFieldAsVariant(desc->FieldNumber, buffer,
                                      value.IsEmpty() ? rtl::Variant::Null() : value);
    }
}

bool TDADataSetUpdater::ValuesEqual(const rtl::Variant& a, const rtl::Variant& b) const {
    return dataaccess::VarEqual(a, b);
}

bool TDADataSetUpdater::IsBatchMode() const {
    TCustomDADataSet& data = *DataSet();
    // With an update object batching is off, since PrepareUpdateStatement returns its components
    // before any text is queued. A batch size of 1 also means one statement at a time.
    return ApplyingCache() && data.CachedUpdates() && data.Options().UpdateBatchSize() > 1 &&
           !data.UpdateObject();
}

bool TDADataSetUpdater::IsBatchFull() const {
    return IsBatchMode() && batchCount_ > 0 && batchCount_ >= DataSet()->Options().UpdateBatchSize();
}

void TDADataSetUpdater::FlushBatch() {
    // The cleanup sits in a destructor so that a failed batch is dropped too; otherwise its
    // statements would be sent again with the next records.
    struct Clear {
        TDADataSetUpdater& updater;
        ~Clear() {
            updater.batchText_.clear();
            if (updater.batchParams_) updater.batchParams_->Clear();
            updater.batchCount_ = 0;
        }
    } clear{*this};
    if (batchCount_ > 0) RunUpdateStatement({}, TStatementTypes{stBatchUpdate});
}

void TDADataSetUpdater::SetIdentityFieldValue() {
    dataaccess::TFieldDesc* identity = service_->IdentityField();
    rtl::Variant value;
    if (!identity || !GetIdentityFieldValue(value)) return;
    data::TRecordBuffer buffer = nullptr;
    if (DataSet()->GetActiveRecBuf(buffer) && buffer)
        DataSet()->RecordStore()->WriteFieldAsVariant(identity->FieldNumber, buffer, value);
}

bool TDADataSetUpdater::ApplyInsert() {
    TCustomDADataSet& data = *DataSet();
    const bool ran = RunUpdateStatement({}, TStatementTypes{stInsert});
    // In batch mode the row is not on the server yet, so there is no generated id to read and
    // nothing to refresh.
    if (!ran || IsBatchMode()) return ran;
    data.lastInsertId_ = UpdateQuery(stInsert).LastInsertId();
    // Must come before the refresh, which looks the row up by its key, and that key may be this
    // very value.
    SetIdentityFieldValue();
    if (data.RefreshOptions().Contains(roAfterInsert) && NeedRefreshAfterInsert()) RefreshRecordInUpdate();
    return ran;
}

bool TDADataSetUpdater::ApplyUpdate() {
    TCustomDADataSet& data = *DataSet();
    // Optimistic locking takes its lock here, right before the write. A pessimistic lock was taken
    // by BeforeEdit and is ended by FinishLock below.
    const bool optimistic = data.LockMode() == lmOptimistic;
    rtl::UndoGuard unlock([&] {
        if (optimistic) ReleaseLock();
    });
    if (optimistic) LockRecord();
    const bool ran = RunUpdateStatement({}, TStatementTypes{stUpdate});
    // The refresh comes before FinishLock, so it still runs on the transaction that holds the
    // lock.
    if (ran && !IsBatchMode() && data.RefreshOptions().Contains(roAfterUpdate)) RefreshRecordInUpdate();
    FinishLock(ran);
    unlock.Dismiss();
    return ran;
}

bool TDADataSetUpdater::ApplyDelete() {
    TCustomDADataSet& data = *DataSet();
    // BeforeEdit has not run for a deletion, so both lock modes take their lock here.
    const bool locking = data.LockMode() != lmNone;
    rtl::UndoGuard unlock([&] {
        if (locking) ReleaseLock();
    });
    if (locking) LockRecord();
    const bool ran = RunUpdateStatement({}, TStatementTypes{stDelete});
    FinishLock(ran);
    unlock.Dismiss();
    return ran;
}

void TDADataSetUpdater::FinishLock(bool ran) {
    TCustomDADataSet& data = *DataSet();
    // No statement ran, so there is nothing to commit; outside cached updates the lock is undone.
    if (!ran) {
        if (data.LockMode() != lmNone && !data.CachedUpdates()) ReleaseLock();
        return;
    }
    if (!lockTransaction_) return;
    // Commits only a transaction that was started for the lock itself. In one that was active
    // before, or with AutoCommit off, the change and the lock stay until that transaction ends.
    if (ownsLockTransaction_ && data.AutoCommit()) lockTransaction_->Commit();
    lockTransaction_ = nullptr;
}

std::string TDADataSetUpdater::LockSavepoint() const {
    // Savepoint and rollback each build this name anew, so the data set must not be renamed in
    // between. "Orders" gives "LOCK_Orders"; longer names are cut to 30 characters.
    return ("LOCK_" + DataSet()->Name()).substr(0, 30);
}

void TDADataSetUpdater::BeginLockTransaction() {
    TDATransaction* transaction = DataSet()->UsedTransaction();
    if (!transaction) data::DatabaseError("Transaction not assigned");
    if (transaction->Active()) {
        // Inside an active transaction without savepoints the lock cannot be undone alone.
        // lockTransaction_ stays null, ReleaseLock then does nothing, and the lock lasts until the
        // transaction ends.
        if (!SavepointsSupported()) return;
        transaction->Savepoint(LockSavepoint());
        ownsLockTransaction_ = false;
    } else {
        transaction->StartTransaction();
        ownsLockTransaction_ = true;
    }
    lockTransaction_ = transaction;
}

void TDADataSetUpdater::ReleaseLock() {
    if (!lockTransaction_) return;
    TDATransaction* transaction = lockTransaction_;
    // Cleared before the rollback, so a second call does nothing even if the rollback fails. This
    // also runs from undo guards while an exception is under way, so no error may leave this
    // method.
    lockTransaction_ = nullptr;
    try {
        if (ownsLockTransaction_)
            transaction->Rollback();
        else
            transaction->RollbackToSavepoint(LockSavepoint());
    } catch (...) {
        // The lock goes with the session anyway.
    }
}

void TDADataSetUpdater::LockRecord() {
    TCustomDADataSet& data = *DataSet();
    if (data.IsEmpty()) return;
    data.UpdateCursorPos();
    if (!lockTransaction_) BeginLockTransaction();
    RunUpdateStatement({}, TStatementTypes{stLock});
}

bool TDADataSetUpdater::CanRefreshByLock() const {
    TCustomDADataSet& data = *DataSet();
    const rtl::TStringList* lock = data.GetUpdateSQL(stLock);
    // A lock text of the data set's own may not select the record's columns, so it cannot stand in
    // for a refresh.
    if (lock && !TrimBlanks(lock->Text()).empty()) return false;
    if (!data.RefreshOptions().Contains(roBeforeEdit)) return true;
    const rtl::TStringList* refresh = data.GetUpdateSQL(stRefresh);
    return (!refresh || TrimBlanks(refresh->Text()).empty()) && !data.Options().FullRefresh();
}

void TDADataSetUpdater::BeforeEdit() {
    TCustomDADataSet& data = *DataSet();
    // Cached edits reach the server later, so the row is neither refreshed nor locked now.
    if (data.CachedUpdates()) return;
    TStatementTypes types;
    if (data.RefreshOptions().Contains(roBeforeEdit)) {
        // Where possible the refresh joins the lock: with stLock added below, both run as one
        // statement. Otherwise it runs right away as a statement of its own, before the lock is
        // taken.
        if (CanRefreshByLock())
            types.Include(stRefresh);
        else
            RefreshRecord();
    }
    if (data.LockMode() == lmPessimistic) types.Include(stLock);
    if (types.Empty()) return;
    const bool locking = types.Contains(stLock);
    rtl::UndoGuard unlock([&] {
        if (locking) ReleaseLock();
    });
    if (locking) BeginLockTransaction();
    RunUpdateStatement({}, types);
    // On success the lock outlives this method; it ends in FinishLock after the update or in
    // BeforeCancel.
    unlock.Dismiss();
}

void TDADataSetUpdater::BeforeCancel() {
    TCustomDADataSet& data = *DataSet();
    // Mirrors BeforeEdit: an inserted record was never locked, and with cached updates no lock was
    // taken.
    if (data.LockMode() == lmPessimistic && data.State() != data::dsInsert && !data.CachedUpdates())
        ReleaseLock();
}

void TDADataSetUpdater::RefreshRecord() {
    RunUpdateStatement({}, TStatementTypes{stRefresh});
}

void TDADataSetUpdater::RefreshQuick(bool checkDeleted) {
    TCustomDADataSet& data = *DataSet();
    data.DoBeforeRefresh();
    data.BeginConnection(true);
    struct Release {
        TCustomDADataSet& data;
        ~Release() { data.EndConnection(); }
    } release{data};
    if (service_->GetKeyFieldDescs().empty()) data::DatabaseError("Unique keyfields required");
    data.CheckBrowseMode();
    if (!service_->UpdatingTableInfo()) return;

    const bool filtered = data.Filtered();
    const bool strict = data.Options().StrictUpdate();
    data.DisableControls();
    const auto restore = [&] {
        data.Options().SetStrictUpdate(strict);
        if (filtered) data.SetFiltered(true);
        data.EnableControls();
    };
    rtl::Finally(
        [&] {
            // Records hidden by the filter must be found as well, or the merge could take them for
            // new rows and add them a second time.
            if (filtered) data.SetFiltered(false);
            data.Options().SetStrictUpdate(false);
            std::vector<data::TField*> keyFields;
            rtl::Variant keyValues;
            // The steps below move the cursor, so the current record's key is kept here and used
            // to return to it.
            data.GetCurrentKeys(keyFields, keyValues);
            // Deleted rows go first, so the merge works on records that still exist. An empty data
            // set has nothing to check.
            if (checkDeleted && !data.IsEmpty())
                RunUpdateStatement({}, TStatementTypes{stRefreshCheckDeleted});
            RunUpdateStatement({}, TStatementTypes{stRefreshQuick});
            data.RelocateRecord(keyFields, keyValues);
            data.Resync({});
        },
        [&] {
            // The filter, the strict option and the controls are back in place before the
            // after-refresh event runs.
            restore();
            data.DoAfterRefresh();
        });
}

void TDADataSetUpdater::RefreshRecordInUpdate() {
    // Tells CopyRecord to write the active buffer without putting the record into the store.
    const rtl::FlagScope refreshing(refreshingInUpdate_);
    RefreshRecord();
}

} // namespace components
