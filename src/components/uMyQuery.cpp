/*
 * Runs MySQL queries as data sets, supplying the MySQL command, record set, service and SQL
 * parsing that the general data set asks for through its virtual methods. Options are kept in
 * their own object; column options reach an existing record set at once, and SetRecordStore hands
 * them to each new one. A timer, created when auto-refresh is first switched, rereads the rows
 * while the data set is being browsed. A statement can also be run in two halves: SendAhead sends
 * the text, and StorePendingResult later takes in the reply.
 */
#include "components/uMyQuery.h"

#include "components/uDASQLHelpers.h"
#include "components/uDASQLMonitor.h"
#include "components/uDAUpdateSQL.h"
#include "components/uMyCommand.h"
#include "components/uMyConnection.h"
#include "components/uMyDataSetService.h"
#include "dataaccess/mysql/uMySQLFieldDesc.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/store/uTimer.h"
#include "dataaccess/store/uXMLWriter.h"
#include "platform/data/DataError.h"
#include "platform/data/Published.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"

#include <mariadb/mysql.h>

namespace components {

// ---- Options

TMyDataSetOptions::TMyDataSetOptions(TCustomMyDataSet* owner) : TDADataSetOptions(owner) {
    // These three values match the defaults that PropInfos lists for the same options, so a change
    // here needs the same change there.
    SetRequiredFields(false);
    SetLongStrings(true);
    SetFieldsOrigin(true);
}

// Shared path of the options that shape how columns are read. Setting the current value again is
// accepted even while the data set is open; a real change needs it closed.
void TMyDataSetOptions::SetColumnOption(bool& field, bool value, int prop, bool fieldDefsChange) {
    if (value == field) return;
    // Checked before the field is written, so a refused change leaves the option and the record
    // set in agreement.
    DataSet()->CheckInactive();
    field = value;
    WriteRecordSetProp(prop, value);
    // The option alters field types, so definitions built under the old value must not be reused.
    if (fieldDefsChange) DataSet()->FieldDefs().SetUpdated(false);
}

void TMyDataSetOptions::SetFieldsAsString(bool value) {
    SetColumnOption(fieldsAsString_, value, dataaccess::prFieldsAsString, true);
}

void TMyDataSetOptions::SetNullForZeroDate(bool value) {
    // Only the values read change here, not the field types, so the field definitions stay valid.
    SetColumnOption(nullForZeroDate_, value, dataaccess::prNullForZeroDate, false);
}

void TMyDataSetOptions::SetEnableBoolean(bool value) {
    SetColumnOption(enableBoolean_, value, dataaccess::prEnableBoolean, true);
}

void TMyDataSetOptions::SetBinaryAsString(bool value) {
    SetColumnOption(binaryAsString_, value, dataaccess::prBinaryAsString, true);
}

void TMyDataSetOptions::SetCreateConnection(bool value) {
    SetColumnOption(createConnection_, value, dataaccess::prCreateConnection, false);
}

TCustomMyDataSet* TMyDataSetOptions::MyDataSet() const {
    return static_cast<TCustomMyDataSet*>(DataSet());
}

void TMyDataSetOptions::SetAutoRefresh(bool value) {
    if (value == autoRefresh_) return;
    // Stored before the timer is switched. The early return above means that the timer is first
    // created by an actual change of the option.
    autoRefresh_ = value;
    MyDataSet()->EnableAutoRefresh(value);
}

void TMyDataSetOptions::SetAutoRefreshInterval(int value) {
    autoRefreshInterval_ = value;
    // The option is in seconds and the timer in milliseconds: 60 becomes 60000. Without a timer
    // the value just waits, and EnableAutoRefresh reads it when it creates one.
    if (MyDataSet()->autoRefreshTimer_)
        MyDataSet()->autoRefreshTimer_->SetInterval(static_cast<uint32_t>(value) * 1000);
}

const data::TPropInfos& TMyDataSetOptions::PropInfos() const {
    using O = TMyDataSetOptions;
    using data::Published;
    // One table, built on the first call, serves all option objects. The condition on
    // TrimFixedChar is false for every object, so its value is never marked for storing.
    static const data::TPropInfos props{
        Published<O>("SetFieldsReadOnly", &O::SetFieldsReadOnly, &O::SetSetFieldsReadOnly, false),
        Published<O>("FullRefresh", &O::FullRefresh, &O::SetFullRefresh, false),
        Published<O>("FieldsAsString", &O::FieldsAsString, &O::SetFieldsAsString, false),
        Published<O>("CompressBlobMode", &O::CompressBlobMode, &O::SetCompressBlobMode, cbNone),
        Published<O>("NullForZeroDate", &O::NullForZeroDate, &O::SetNullForZeroDate, true),
        Published<O>("CheckRowVersion", &O::CheckRowVersion, &O::SetCheckRowVersion, false),
        Published<O>("EnableBoolean", &O::EnableBoolean, &O::SetEnableBoolean, true),
        Published<O>("BinaryAsString", &O::BinaryAsString, &O::SetBinaryAsString, true),
        Published<O>("AutoRefresh", &O::AutoRefresh, &O::SetAutoRefresh, false),
        Published<O>("AutoRefreshInterval", &O::AutoRefreshInterval, &O::SetAutoRefreshInterval, 60),
        Published<O>("CreateConnection", &O::CreateConnection, &O::SetCreateConnection, true),
        Published<O>("AutoPrepare", &O::AutoPrepare, &O::SetAutoPrepare, false),
        Published<O>("LongStrings", &O::LongStrings, &O::SetLongStrings, true),
        Published<O>("RequiredFields", &O::RequiredFields, &O::SetRequiredFields, false),
        Published<O>("StrictUpdate", &O::StrictUpdate, &O::SetStrictUpdate, true),
        Published<O>("NumberRange", &O::NumberRange, &O::SetNumberRange, false),
        Published<O>("ReturnParams", &O::ReturnParams, &O::SetReturnParams, false),
        data::StoredWhen<O>(Published<O>("TrimFixedChar", &O::TrimFixedChar, &O::SetTrimFixedChar, true),
                            [](const O&) { return false; }),
        Published<O>("QueryRecCount", &O::QueryRecCount, &O::SetQueryRecCount, false),
        Published<O>("RemoveOnRefresh", &O::RemoveOnRefresh, &O::SetRemoveOnRefresh, true),
        Published<O>("FlatBuffers", &O::FlatBuffers, &O::SetFlatBuffers, false),
        Published<O>("QuoteNames", &O::QuoteNames, &O::SetQuoteNames, false),
        Published<O>("DetailDelay", &O::DetailDelay, &O::SetDetailDelay, 0),
        Published<O>("FieldsOrigin", &O::FieldsOrigin, &O::SetFieldsOrigin, true),
        Published<O>("LocalMasterDetail", &O::LocalMasterDetail, &O::SetLocalMasterDetail, false),
        Published<O>("CacheCalcFields", &O::CacheCalcFields, &O::SetCacheCalcFields, false),
        Published<O>("UpdateBatchSize", &O::UpdateBatchSize, &O::SetUpdateBatchSize, 1),
        Published<O>("UpdateAllFields", &O::UpdateAllFields, &O::SetUpdateAllFields, false),
        Published<O>("DefaultValues", &O::DefaultValues, &O::SetDefaultValues, false),
    };
    return props;
}

void TMyDataSetOptions::AssignTo(data::TPersistent* dest) const {
    // The base class copies the general options first; a destination of another type gets only
    // those.
    TDADataSetOptions::AssignTo(dest);
    auto* other = dynamic_cast<TMyDataSetOptions*>(dest);
    if (!other) return;
    // Copied through the setters, so the destination's record set is told as well. An open
    // destination therefore refuses any of these values that differs from its own.
    other->SetFieldsAsString(fieldsAsString_);
    other->SetNullForZeroDate(nullForZeroDate_);
    other->SetEnableBoolean(enableBoolean_);
    other->SetBinaryAsString(binaryAsString_);
    other->SetCreateConnection(createConnection_);
}

// ---- Data set

TCustomMyDataSet::TCustomMyDataSet(data::TComponent* owner) : TCustomDADataSet(owner, TDeferInit{}) {
    // Initialization is deferred to this body because virtual calls made from the base constructor
    // would not reach the overrides of this class.
    Init();
    SetFetchAll(true);
}

TCustomMyDataSet::~TCustomMyDataSet() {
    // The timer's callback holds a plain pointer to this object, so the timer goes first, while
    // the rest of the data set still exists.
    autoRefreshTimer_.reset();
}

// Creates the timer on the first call and afterwards only switches it. The timer stays disabled
// until its interval and handler are in place, so it cannot tick half configured.
void TCustomMyDataSet::EnableAutoRefresh(bool value) {
    if (!autoRefreshTimer_) {
        autoRefreshTimer_ = std::make_unique<dataaccess::TWin32Timer>();
        autoRefreshTimer_->SetEnabled(false);
        autoRefreshTimer_->SetInterval(static_cast<uint32_t>(Options().AutoRefreshInterval()) * 1000);
        autoRefreshTimer_->SetOnTimer([this](dataaccess::TWin32Timer&) { AutoRefreshTick(); });
    }
    autoRefreshTimer_->SetEnabled(value);
}

void TCustomMyDataSet::AutoRefreshTick() {
    // A tick during an edit, an insert or while closed is skipped, so a refresh does not disturb a
    // record being changed; the timer keeps running for the next one.
    if (State() != data::dsBrowse) return;
    // A refresh that fails would fail on every tick.
    rtl::UndoGuard stop([this] { Options().SetAutoRefresh(false); });
    // The cast relies on CreateDataSetService, which makes a service derived from this type.
    auto* service = static_cast<TCustomMyDataSetService*>(DADataSetService());
    // The quick refresh needs a TIMESTAMP column to tell which rows changed; without one the whole
    // query is run again.
    if (service->TimestampField())
        RefreshQuick(true);
    else
        Refresh();
    // Reached only when the refresh did not throw. On an exception the guard still runs and turns
    // the option off, which also disables the timer.
    stop.Dismiss();
    // The next tick counts from the end of this refresh.
    autoRefreshTimer_->SetEnabled(false);
    autoRefreshTimer_->SetEnabled(true);
}

// Locks the current record for writing. The data set must be open and hold at least one record,
// otherwise an error is raised before any lock is tried.
void TCustomMyDataSet::Lock() {
    CheckActive();
    if (RecordCount() == 0) data::DatabaseError("There is no active record to lock", this);
    RTL_ASSERT(DADataSetService());
    // Lock type 0 is FOR UPDATE. It is set before the base call, so a type left in the service by
    // an earlier lock does not carry over.
    DADataSetService()->SetProp(prLockType, 0);
    TCustomDADataSet::Lock();
}

std::unique_ptr<TCustomDASQL> TCustomMyDataSet::CreateCommand() {
    return std::make_unique<TMyCommand>(nullptr);
}

std::unique_ptr<TDADataSetOptions> TCustomMyDataSet::CreateOptions() {
    return std::make_unique<TMyDataSetOptions>(this);
}

std::unique_ptr<TDataSetService> TCustomMyDataSet::CreateDataSetService() const {
    // This method is const but the service keeps a pointer to a modifiable data set, hence the
    // cast.
    auto service = std::make_unique<TMyDataSetService>(const_cast<TCustomMyDataSet*>(this));
    // Called on the finished object, when virtual calls reach the MySQL overrides that make the
    // SQL generator and the updater.
    service->CreateHelpers();
    return service;
}

TCustomMyConnection* TCustomMyDataSet::Connection() const {
    return static_cast<TCustomMyConnection*>(TCustomDADataSet::Connection());
}

void TCustomMyDataSet::SetConnection(TCustomMyConnection* value) {
    TCustomDADataSet::SetConnection(value);
}

dataaccess::TMySQLRecordset* TCustomMyDataSet::MyRecordSet() const {
    return static_cast<dataaccess::TMySQLRecordset*>(RecordSet());
}

dataaccess::TMySQLCommand* TCustomMyDataSet::MyICommand() const {
    // Null until a record set exists, so callers must check it or make sure that one has been
    // created.
    return RecordSet() ? &MyRecordSet()->MyCommand() : nullptr;
}

// First half of a split run: sends the statement without waiting to store its rows. False means
// that it was not run ahead; a server error, if the caller passed a place for it, is returned
// there and not raised here.
bool TCustomMyDataSet::SendAhead(std::optional<dataaccess::EMyError>* refusal) {
    TCustomDAConnection* connection = UsedConnection();
    // Only a plain text on a live connection qualifies: an open or executing data set, parameters
    // or automatic preparation all rule it out.
    if (!connection || !connection->Connected() || Active() || Executing() || Params().Count() > 0 ||
        Options().AutoPrepare())
        return false;
    OperationScope operation(connection, dataaccess::clExecute, true);
    BeginOpenConnection(*connection);
    // Balances BeginOpenConnection on every way out, including the early return below and an
    // exception.
    const rtl::ScopeExit end([connection] { connection->ReleaseConnection(); });
    // Tested after the connection is begun; a statement that is already prepared is not sent as
    // text.
    if (MyICommand()->GetPrepared()) return false;
    const bool ran = MyICommand()->SendAhead(refusal);
    // The error is not thrown from here, so the monitor has to be told explicitly.
    if (refusal && *refusal) TCustomDASQLMonitor::TraceError(**refusal);
    return ran;
}

// Second half, to be called after SendAhead: stores the reply that is waiting on the connection.
// False means that nothing was stored.
bool TCustomMyDataSet::StorePendingResult(std::optional<dataaccess::EMyError>* refusal) {
    TCustomDAConnection* connection = UsedConnection();
    if (!connection || !connection->Connected() || Active() || Executing() || !RecordSet()) return false;
    // The record set is bound to the connection still: SendAhead bound it for the text and its reply.
    OperationScope operation(connection, dataaccess::clExecute, true);
    const bool stored = MyRecordSet()->StorePendingResult(refusal);
    if (refusal && *refusal) TCustomDASQLMonitor::TraceError(**refusal);
    return stored;
}

void TCustomMyDataSet::CreateRecordStore() {
    TCustomDADataSet::CreateRecordStore();
    // Only fills the gap: a store that the base class has already made is kept.
    if (!RecordStore()) SetRecordStore(std::make_unique<dataaccess::TMySQLRecordset>());
}

bool TCustomMyDataSet::IsServerRecordSet(const dataaccess::TData& store) const {
    return dynamic_cast<const dataaccess::TMySQLRecordset*>(&store) != nullptr;
}

// Installs a store and brings it up to date with the options. The option setters write only to the
// record set of the moment, so without this step values set earlier would be missing from a new
// one.
void TCustomMyDataSet::SetRecordStore(std::unique_ptr<dataaccess::TData> store) {
    TCustomDADataSet::SetRecordStore(std::move(store));
    dataaccess::TCRRecordSet* recordSet = RecordSet();
    // A store that is not a server record set takes none of these properties.
    if (!recordSet) return;
    const TMyDataSetOptions& options = Options();
    recordSet->SetProp(dataaccess::prFieldsAsString, options.FieldsAsString());
    recordSet->SetProp(dataaccess::prNullForZeroDate, options.NullForZeroDate());
    recordSet->SetProp(dataaccess::prEnableBoolean, options.EnableBoolean());
    recordSet->SetProp(dataaccess::prBinaryAsString, options.BinaryAsString());
    recordSet->SetProp(dataaccess::prCreateConnection, options.CreateConnection());
    // Empty strings read back as empty strings, not as null.
    recordSet->SetProp(dataaccess::prEnableEmptyStrings, true);
    recordSet->SetProp(dataaccess::prCommandTimeout, commandTimeout_);
}

void TCustomMyDataSet::SetCommandTimeout(int value) {
    if (value == commandTimeout_) return;
    commandTimeout_ = value;
    // Unlike the column options, the timeout may change while the data set is open. With no record
    // set yet, SetRecordStore passes it on later.
    if (RecordSet()) RecordSet()->SetProp(dataaccess::prCommandTimeout, value);
}

void TCustomMyDataSet::CreateFieldDefs() {
    // A prepared query can describe its own columns, so the old definitions are marked stale and
    // the base call builds them anew.
    if (RecordStore() && RecordStore()->Prepared() && IsQuery()) FieldDefs().SetUpdated(false);
    TCustomDADataSet::CreateFieldDefs();
}

void TCustomMyDataSet::BeforeOpenCursor(bool) {
    // Stops an empty statement here with a clear message, before anything is sent to the server.
    if (SQL().Count() == 0) data::DatabaseError("No SQL statement provided", this);
}

std::string TCustomMyDataSet::SQLAddWhere(const std::string& sql, const std::string& condition) const {
    return MyAddWhere(sql, condition);
}

void TCustomMyDataSet::WriteFieldXMLDataType(data::TField* field, const dataaccess::TFieldDesc& desc,
                                             dataaccess::TXmlTextWriter& writer) {
    // The base call comes first, and the extra attribute then joins those of the same element.
    TCustomDADataSet::WriteFieldXMLDataType(field, desc, writer);
    const auto* my = dynamic_cast<const dataaccess::TMySQLFieldDesc*>(&desc);
    // An auto-increment column holds no nulls on the server even when the field is optional or
    // read-only here. A field that is both required and writable gets nothing extra from this
    // override.
    if (my && my->IsAutoIncrement && (!field->Required() || field->ReadOnly()))
        writer.WriteAttributeString(u"rs:maybenull", u"false");
}

void TCustomMyDataSet::WriteFieldXMLAttributeType(data::TField* field, const dataaccess::TFieldDesc& desc,
                                                  dataaccess::TXmlTextWriter& writer,
                                                  const std::string& name) {
    TCustomDADataSet::WriteFieldXMLAttributeType(field, desc, writer, name);
    const auto* my = dynamic_cast<const dataaccess::TMySQLFieldDesc*>(&desc);
    // MySQL can renew a TIMESTAMP column when its row changes, so it is marked as a row version in
    // the XML.
    if (my && my->MySQLType == MYSQL_TYPE_TIMESTAMP) writer.WriteAttributeString(u"rs:rowver", u"true");
}

std::string TCustomMyDataSet::SQLGetOrderBy(const std::string& sql) const {
    return MyGetOrderBy(sql);
}

// Takes the first table name of the FROM clause: both "orders o" and "orders,items" give "orders".
// With no delimiter the whole text is returned, and a clause that starts with a bracket, as a
// sub-select does, gives an empty name.
std::string TCustomMyDataSet::GetTableNameFromSQL(const std::string& sql) const {
    const std::string from = TrimBlanks(MyGetFrom(sql));
    const size_t end = from.find_first_of(" \t\r\n,(");
    return from.substr(0, end);
}

std::unique_ptr<TCustomDADataSet> TCustomMyDataSet::CreateUpdateQuery() const {
    // Has no owner component, so the returned pointer alone controls its lifetime. Its constructor
    // has already switched FetchAll on.
    auto query = std::make_unique<TCustomMyDataSet>(nullptr);
    // Update statements run in the data set's own session and transaction.
    query->Options().SetCreateConnection(false);
    return query;
}

const data::TPropInfos& TMyQuery::PropInfos() const {
    using C = TMyQuery;
    using data::Published;
    using data::PublishedReference;
    // Shared by all queries and built once. The default of FetchAll is true to match the
    // constructor of TCustomMyDataSet; the two must change together.
    static const data::TPropInfos props{
        Published<C>("Tag", &C::Tag, &C::SetTag, 0),
        PublishedReference<C>("Connection", &C::Connection, &C::SetConnection),
        Published<C>("ParamCheck", &C::ParamCheck, &C::SetParamCheck, true),
        Published<C>("Debug", &C::Debug, &C::SetDebug, false),
        Published<C>("FetchRows", &C::FetchRows, &C::SetFetchRows, 25),
        Published<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly, false),
        Published<C>("UniDirectional", &C::UniDirectional, &C::SetUniDirectional, false),
        Published<C>("CachedUpdates", &C::CachedUpdates, &C::SetCachedUpdates, false),
        PublishedReference<C>("UpdateObject", &C::UpdateObject, &C::SetUpdateObject),
        Published<C>("RefreshOptions", &C::RefreshOptions, &C::SetRefreshOptions, 0),
        Published<C>("AutoCalcFields", &C::AutoCalcFields, &C::SetAutoCalcFields, true),
        Published<C>("Filtered", &C::Filtered, &C::SetFiltered, false),
        Published<C>("Filter", &C::Filter, &C::SetFilterText),
        Published<C>("FilterOptions", &C::FilterOptions, &C::SetFilterOptions, 0),
        data::PublishedObject<C>("Options", &C::Options),
        Published<C>("FilterSQL", &C::FilterSQL, &C::SetFilterSQL),
        PublishedReference<C>("MasterSource", &C::MasterSource, &C::SetMasterSource),
        Published<C>("MasterFields", &C::MasterFields, &C::SetMasterFields),
        Published<C>("DetailFields", &C::DetailFields, &C::SetDetailFields),
        Published<C>("FetchAll", &C::FetchAll, &C::SetFetchAll, true),
        Published<C>("UpdatingTable", &C::UpdatingTable, &C::SetUpdatingTable),
        Published<C>("LockMode", &C::LockMode, &C::SetLockMode, lmNone),
        Published<C>("KeyFields", &C::KeyFields, &C::SetKeyFields),
        Published<C>("IndexFieldNames", &C::IndexFieldNames, &C::SetIndexFieldNames),
        Published<C>("CommandTimeout", &C::CommandTimeout, &C::SetCommandTimeout, 0),
        Published<C>("Active", &C::Active, &C::SetActive, false),
    };
    return props;
}

} // namespace components
