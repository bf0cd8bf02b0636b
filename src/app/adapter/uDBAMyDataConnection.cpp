#include "app/adapter/uDBAMyDataConnection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <typeinfo>

#include "app/adapter/uDBAMyDataQueryResult.h"
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "components/uMyScript.h"
#include "core/uIdentifierManager.h"
#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "dataaccess/mysql/uMyError.h"
#include "dataaccess/mysql/uMySQLCommand.h"
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMySQLFieldDesc.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Utf.h"

namespace app {

namespace {

// MySQL column type codes that FieldDataValue and FieldDataType treat apart.
constexpr std::uint8_t kDecimal = 0, kTiny = 1, kShort = 2, kLong = 3, kFloat = 4, kDouble = 5,
                       kTimestamp = 7, kLongLong = 8, kInt24 = 9, kDate = 10, kTime = 11, kDateTime = 12,
                       kNewDate = 14, kVarChar = 15, kBit = 16, kNewDecimal = 246, kEnum = 247, kSet = 248,
                       kVarString = 253, kString = 254;

// The client errors of a lost connection: "server has gone away", "lost connection during query".
constexpr int kServerGoneError = 2006;
constexpr int kServerLost = 2013;

// The client errors of a server that cannot be reached: by its socket, by its host.
constexpr int kCannotConnect = 2002;
constexpr int kCannotConnectToHost = 2003;

// How long the session that cancels a statement may take to connect and to be answered.
constexpr int kCancelTimeoutSeconds = 5;

// A field of the server's exact text holds a number as a string of 100 characters: this data size.
constexpr std::int64_t kExactTextNumberSize = 101;

constexpr std::uint8_t kIntegerTypes[] = {kTiny, kShort, kLong, kInt24, kLongLong};

// Where the connection keeps the description of a reply's integer of the type at `typePlace` in
// kIntegerTypes, of this sign and character set.
std::size_t ReplyIntegerIndex(std::size_t typePlace, bool isUnsigned, bool binary) {
    return typePlace * 4 + (isUnsigned ? 2 : 0) + (binary ? 1 : 0);
}

// Whether a column's values read off a data set of wide fields as the server's text says them: text
// of a character set, and integers that no boolean field takes and that fit a signed 64-bit one.
bool ReadsAsItsText(const dataaccess::TMYSQL_FIELD& column) {
    const bool text =
        column.FieldType == kVarChar || column.FieldType == kVarString || column.FieldType == kString;
    return (text && !dataaccess::IsBinaryColumn(column.Flags, column.CharsetNr)) ||
           column.FieldType == kShort || column.FieldType == kLong || column.FieldType == kInt24;
}

// The server's text of an integer as its number, when it fits a signed 64-bit one.
std::optional<std::int64_t> IntegerOf(std::string_view text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

// The column descriptor behind a field of one of the adapter's data sets.
// Asked for every value a cursor fetches: the usual classes are told by their exact type, without
// the search of a cast.
const dataaccess::TMySQLFieldDesc& ColumnOf(const data::TField* field) {
    RTL_ASSERT(field != nullptr);
    const data::TDataSet* owner = field->DataSet();
    const auto* dataSet = owner && typeid(*owner) == typeid(components::TMyQuery)
                              ? static_cast<const components::TMyQuery*>(owner)
                              : dynamic_cast<const components::TCustomMyDataSet*>(owner);
    RTL_ASSERT(dataSet != nullptr);
    const dataaccess::TFieldDesc* described = dataSet->GetFieldDesc(field);
    const auto* column = described && typeid(*described) == typeid(dataaccess::TMySQLFieldDesc)
                             ? static_cast<const dataaccess::TMySQLFieldDesc*>(described)
                             : dynamic_cast<const dataaccess::TMySQLFieldDesc*>(described);
    RTL_ASSERT(column != nullptr);
    return *column;
}

// ENUM and SET members are not known here, so their values are taken as the text they are.
std::uint8_t TypeCodeOf(const dataaccess::TMySQLFieldDesc& column) {
    return column.MySQLType == kEnum || column.MySQLType == kSet ? kString : column.MySQLType;
}

} // namespace

// An integer read off a reply, which takes the next such integer in place once its readers let it go.
class TReplyInteger final : public core::TRODataValue {
public:
    TReplyInteger(std::int64_t number, const core::TDatatypeCharacteristics& type,
                  core::TDataConverter* converter)
        : core::TRODataValue(rtl::Variant(number), type, converter), type_(&type) {}

    // Takes the number where it is of this value's type and fits it as it is, as a new value would.
    bool Retake(std::int64_t number, const core::TDatatypeCharacteristics& type) {
        const rtl::Variant payload(number);
        if (&type != type_ || !core::FitsIntegerType(payload, characteristics_, characteristics_))
            return false;
        value_ = payload;
        return true;
    }

private:
    // One of the connection's descriptions of reply integers.
    const core::TDatatypeCharacteristics* type_;
};

// ---- TMyDataConverter ----

TMyDataConverter::TMyDataConverter(TDBAMyDataConnection& connection)
    : core::TServerDataConverter(connection) {}

// ---- TDBAMyDataConnection ----

TDBAMyDataConnection::TDBAMyDataConnection(const std::string& server, const std::string& user,
                                           const std::string& password, const std::string& database, int port)
    : server_(server), database_(database), converter_(std::make_unique<TMyDataConverter>(*this)),
      connection_(std::make_unique<components::TMyConnection>()),
      databaseNotifier_(std::make_unique<core::TMultiNotifier>(static_cast<core::IDBAConnection*>(this))),
      shelf_(std::make_shared<TQueryShelf>()), resultsShelf_(shelf_) {
    replyIntegerTypes_.resize(std::size(kIntegerTypes) * 4);
    for (std::size_t place = 0; place < std::size(kIntegerTypes); ++place)
        for (const bool isUnsigned : {false, true})
            for (const bool binary : {false, true})
                replyIntegerTypes_[ReplyIntegerIndex(place, isUnsigned, binary)] =
                    core::MySQLTypeCharacteristics(kIntegerTypes[place], {""}, isUnsigned,
                                                   binary ? rtl::kCodePageBinary : rtl::kCodePageUtf8,
                                                   kExactTextNumberSize, 0, "");
    connection_->SetServer(server);
    connection_->SetUsername(user);
    connection_->SetPassword(password);
    connection_->SetPort(port);
    connection_->SetDatabase(database);
    connection_->SetLoginPrompt(false);
    connection_->Options().SetDirect(false);
    // Every session, a silently replaced one too, talks utf8mb4.
    connection_->Options().SetCharset("utf8mb4");
    connection_->OnError = [this](data::TComponent*, dataaccess::EDAError& error, bool& fail) {
        HandleError(error, fail);
    };
    // A query finding the component disconnected after a lost connection would connect it again: a
    // new session without the run's session state, as if nothing had happened. New sessions come
    // from Connect only (see Session).
    connection_->BeforeConnect = [this](data::TCustomConnection*) {
        if (connecting_) return;
        core::MonitorSQL("ERROR: Not connected");
        throw rtl::Exception("Not connected");
    };
}

TDBAMyDataConnection::~TDBAMyDataConnection() {
    ForgetSession();
    // The queries go before the connection they are registered with.
    DropReusedQueries();
    connection_->OnError = nullptr;
    connection_.reset();
}

namespace {

std::string SQLStateOf(const dataaccess::EMyError& error) {
    return error.SqlState().empty() ? core::MySQLErrorSQLState(error.ErrorCode()) : error.SqlState();
}

// What the engine sees of a failed call that lost no connection.
core::EDBAConnectionException ConnectionException(const dataaccess::EMyError& error) {
    core::EDBAConnectionException failure(error.Message(), error.ErrorCode(), SQLStateOf(error));
    failure.SetHeadings(error.Headings());
    return failure;
}

} // namespace

void TDBAMyDataConnection::HandleError(dataaccess::EDAError& error, bool& fail) {
    core::MonitorSQL("ERROR: " + error.Message());
    auto* myError = dynamic_cast<dataaccess::EMyError*>(&error);
    if (!myError) return;
    fail = false;
    const int code = myError->ErrorCode();
    // A session that could not be opened was never there to lose: the attempt fails, and says why.
    const bool lost = (code == kServerGoneError || code == kServerLost) && !connecting_;
    if (lost) reopenAllowed_ = false;
    if (lost && onConnectionLost_) {
        const core::TConnectionLostEvent handler = onConnectionLost_;
        handler(this);
        throw core::EDBAConnectionLost(myError->Message(), code, SQLStateOf(*myError));
    }
    throw ConnectionException(*myError);
}

void TDBAMyDataConnection::SetRunBusy(std::function<bool()> isBusy) {
    runBusy_ = std::move(isBusy);
}

void TDBAMyDataConnection::RefuseWhileOpeningAside() const {
    if (rtl::IsMainThread() && openingAside_)
        throw rtl::Exception("The connection is being restored: try again once it is");
}

void TDBAMyDataConnection::CheckUserInterfaceAccess() const {
    RefuseWhileOpeningAside();
    // Only the user-interface thread sets and reads the predicate.
    if (runBusy_ && runBusy_())
        throw rtl::Exception("The connection is in use by the running debugger: pause or stop it first");
}

std::unique_lock<std::recursive_mutex> TDBAMyDataConnection::Session() {
    CheckSessionAccess();
    std::unique_lock guard(lock_);
    // The user has been told of the loss and asked for a new session: the work that finds the
    // failed reconnection's result tries once more rather than stay dead for good.
    if (reopenAllowed_ && !connection_->Connected()) Connect();
    return guard;
}

bool TDBAMyDataConnection::GetConnected() {
    if (rtl::IsMainThread() && openingAside_) return false;
    std::lock_guard guard(lock_);
    return connection_->Connected();
}

core::TDataConverter& TDBAMyDataConnection::GetDataConverter() {
    return *converter_;
}

std::string TDBAMyDataConnection::GetCurrentDatabase() {
    const auto value = Evaluate(u"database()", true, 0);
    // No default database reads as an empty name.
    return value->IsNull() ? std::string() : value->AsString().AsString();
}

void TDBAMyDataConnection::UseDatabase(const std::string& database) {
    CheckSessionAccess();
    static const core::TIdentifierManager identifiers("`", ".", "`");
    {
        std::lock_guard guard(lock_);
        ExecSQL("use " + identifiers.NormalizeIdentifier(database));
    }
    databaseNotifier_->Notify();
}

std::string TDBAMyDataConnection::GetDatabase() {
    return database_;
}

void TDBAMyDataConnection::Connect() {
    const bool aside = !rtl::IsMainThread();
    if (aside) openingAside_ = true;
    const rtl::ScopeExit opened([&] {
        if (aside) openingAside_ = false;
    });
    CheckSessionAccess();
    std::lock_guard guard(lock_);
    DropReusedQueries();
    connecting_ = true;
    rtl::Finally([this] { ConnectNamingServer(); },
                 [this] {
                     connecting_ = false;
                     reopenAllowed_ = true;
                 });
    ExecSQL("SET NAMES utf8mb4");
    const auto charset = Evaluate(u"SHOW VARIABLES like 'character_set_database'", false, 1);
    const std::string name = charset->IsNull() ? std::string() : charset->AsString().AsString();
    try {
        converter_->SetDefaultCodePage(core::CharsetCodePages[core::CharsetIndexByName(name)]);
    } catch (...) {
        // Text in a character set the catalogue lacks would read wrongly: no session rather than that.
        DropReusedQueries();
        connection_->Disconnect();
        throw;
    }
    KeepSessionForCancel();
}

void TDBAMyDataConnection::ConnectNamingServer() {
    try {
        connection_->Connect();
    } catch (const core::EDBAConnectionException& error) {
        // The client library names the host it could not reach, not the port, which is as likely
        // wrong: a server started again elsewhere is found on another port.
        if (error.ErrorCode() != kCannotConnect && error.ErrorCode() != kCannotConnectToHost) throw;
        std::string message = error.ErrorMessage();
        const std::string host = "'" + connection_->Server() + "'";
        if (const auto at = message.find(host); at != std::string::npos)
            message.replace(at, host.size(),
                            rtl::Format("'%s:%d'", connection_->Server(), connection_->Port()));
        else
            message += rtl::Format(" (port %d)", connection_->Port());
        throw core::EDBAConnectionException(message, error.ErrorCode(), error.SQLState());
    }
}

void TDBAMyDataConnection::Disconnect() {
    CheckSessionAccess();
    std::lock_guard guard(lock_);
    reopenAllowed_ = false;
    ForgetSession();
    DropReusedQueries();
    connection_->Disconnect();
}

void TDBAMyDataConnection::KeepSessionForCancel() {
    dataaccess::TMySQLConnection& session = *connection_->MyIConnection();
    auto canceller = std::make_unique<dataaccess::TMySQLConnection>();
    canceller->CopySettings(session);
    const components::TMyConnectionSSLOptions& tls = connection_->SSLOptions();
    canceller->SetProp(dataaccess::prChipherList, tls.ChipherList());
    canceller->SetProp(dataaccess::prCACert, tls.CACert());
    canceller->SetProp(dataaccess::prKey, tls.Key());
    canceller->SetProp(dataaccess::prCert, tls.Cert());
    canceller->SetProp(dataaccess::prConnectionTimeout, kCancelTimeoutSeconds);
    // A database dropped meanwhile must not keep it from connecting.
    canceller->SetDatabase("");
    // Its errors are its caller's, not the session's: no lost-connection handling for them.
    canceller->OnError = nullptr;
    const unsigned long id = session.API()->mysql_thread_id(session.Handle());
    std::lock_guard cancel(cancelLock_);
    canceller_ = std::move(canceller);
    sessionId_ = id;
}

void TDBAMyDataConnection::ForgetSession() {
    std::lock_guard cancel(cancelLock_);
    canceller_.reset();
}

void TDBAMyDataConnection::CancelStatement() {
    std::lock_guard cancel(cancelLock_);
    if (!canceller_) return;
    const std::string sql = "KILL QUERY " + std::to_string(sessionId_);
    core::MonitorSQL(sql);
    const rtl::ScopeExit close([this] { canceller_->Disconnect(); });
    canceller_->Connect("");
    canceller_->ExecSQL(sql);
}

std::string TDBAMyDataConnection::GetDescription() {
    return rtl::Format("%s at %s", database_, server_);
}

std::string TDBAMyDataConnection::ServerVersion() {
    RefuseWhileOpeningAside();
    std::lock_guard guard(lock_);
    dataaccess::TCRConnection* session = connection_->IConnection();
    return connection_->Connected() && session ? session->GetServerVersionFull() : std::string();
}

std::shared_ptr<core::IRODataValue> TDBAMyDataConnection::Evaluate(const std::u16string& text,
                                                                   bool asExpression, int fieldIndex) {
    const auto session = Session();
    const std::string body = rtl::Utf16ToUtf8(text);
    const std::string sql = asExpression ? "select (" + body + ") as ExpressionValue" : body;
    components::TMyQuery& query = ReusedQuery(evaluationQuery_, sql);
    query.Options().SetFieldsAsString(true);
    core::MonitorSQL(sql);
    struct Closer {
        components::TMyQuery& query;
        ~Closer() { query.Close(); }
    } closer{query};
    query.Open();
    if (query.Eof()) return core::NullDataValue();
    data::TField* field = query.Fields()[fieldIndex];
    return field->IsNull() ? core::NullDataValue() : FieldDataValue(field);
}

std::shared_ptr<core::IRODataValue> TDBAMyDataConnection::FieldDataValue(data::TField* field) {
    std::lock_guard guard(lock_);
    const dataaccess::TMySQLFieldDesc& column = ColumnOf(field);
    if (field->IsNull() || field->DataType() == data::ftUnknown) return core::NullDataValue();
    rtl::Variant value;
    switch (TypeCodeOf(column)) {
    case kTimestamp:
    case kDateTime:
        value = core::DateTimeTextToNumber(field->AsString());
        break;
    case kDate:
    case kNewDate:
        value = core::DateTextToNumber(field->AsString());
        break;
    case kTime:
        value = core::TimeTextToNumber(field->AsString());
        break;
    case kBit:
        // The record store keeps a BIT value as its number's text: it is that number, which a BIT
        // local stores as its bits (as text it would store the digits' bytes).
        return std::make_shared<core::TRODataValue>(
            rtl::Variant(static_cast<std::uint64_t>(std::stoull(field->AsString()))),
            core::MySQLTypeCharacteristics(kLongLong, {""}, true, rtl::kCodePageUtf8, 20, 0, ""),
            converter_.get(), false);
    case kTiny:
    case kShort:
    case kLong:
    case kInt24:
    case kLongLong: {
        // The server's text of an integer is its digits, read at once (a cursor loop reads one per
        // column and row); a number beyond a signed 64-bit one goes the converter's way.
        const std::optional<std::int64_t> number = IntegerOf(field->AsString());
        value = number ? rtl::Variant(*number) : field->Value();
        break;
    }
    default:
        value = field->Value();
        break;
    }
    return std::make_shared<core::TRODataValue>(value, ColumnDataType(field, column), converter_.get(),
                                                false);
}

core::TDatatypeCharacteristics TDBAMyDataConnection::FieldDataType(data::TField* field) {
    std::lock_guard guard(lock_);
    return ColumnDataType(field, ColumnOf(field));
}

std::shared_ptr<core::IRODataValue> TDBAMyDataConnection::FirstRowValue(core::IQueryResult& result,
                                                                        int column) {
    if (auto value = ReplyValue(result, column)) return value;
    return core::DataSetFirstRowValue(*this, result, column);
}

std::optional<core::TRowInteger> TDBAMyDataConnection::FirstRowInteger(core::IQueryResult& result,
                                                                       int columnIndex) {
    const std::optional<TStoredRows> reply = StoredRowsOf(result);
    if (!reply || reply->Fields != TResultFields::ExactText) return std::nullopt;
    constexpr core::TRowInteger kNull{0, nullptr};
    if (reply->Rows.RowCount() == 0) return kNull;
    const dataaccess::TMYSQL_FIELD& column = reply->Rows.Columns().at(static_cast<std::size_t>(columnIndex));
    const dataaccess::TMyRowValue text = reply->Rows.Value(0, static_cast<std::size_t>(columnIndex));
    if (text.IsNull) return kNull;
    const auto type = std::find(std::begin(kIntegerTypes), std::end(kIntegerTypes), column.FieldType);
    if (type == std::end(kIntegerTypes) || reply->Text.SizedItsOwnWay()) return std::nullopt;
    const std::optional<std::int64_t> number = IntegerOf({text.Data, text.Length});
    if (!number) return std::nullopt;
    const std::size_t index = ReplyIntegerIndex(static_cast<std::size_t>(type - std::begin(kIntegerTypes)),
                                                (column.Flags & dataaccess::kMyUnsignedFlag) != 0,
                                                dataaccess::IsBinaryColumn(column.Flags, column.CharsetNr));
    return core::TRowInteger{*number, &replyIntegerTypes_[index]};
}

std::vector<core::TRowTexts> TDBAMyDataConnection::RowTexts(core::IQueryResult& result) {
    std::vector<core::TRowTexts> texts;
    VisitRowTexts(result, [&texts](core::TRowTextViews row) { texts.emplace_back(row.begin(), row.end()); });
    return texts;
}

void TDBAMyDataConnection::VisitRowTexts(core::IQueryResult& result, const core::TRowTextsVisitor& visit) {
    const std::optional<TStoredRows> stored = StoredRowsOf(result);
    if (!stored ||
        (stored->Fields != TResultFields::ExactText &&
         !std::all_of(stored->Rows.Columns().begin(), stored->Rows.Columns().end(), ReadsAsItsText)))
        return core::VisitDataSetRowTexts(*result.GetDataSet(), visit);
    const dataaccess::TMyStoredResult& rows = stored->Rows;
    // The row's views on the stack, as a reader takes a row at a time: no block of the heap for the
    // columns of most results.
    std::array<std::optional<std::string_view>, 16> room;
    std::vector<std::optional<std::string_view>> more;
    const std::size_t columns = rows.Columns().size();
    if (columns > room.size()) more.resize(columns);
    const std::span<std::optional<std::string_view>> values =
        columns > room.size() ? std::span(more) : std::span(room).first(columns);
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        for (std::size_t column = 0; column < values.size(); ++column) {
            const dataaccess::TMyRowValue value = rows.Value(row, column);
            values[column] = value.IsNull
                                 ? std::nullopt
                                 : std::optional<std::string_view>(std::in_place, value.Data, value.Length);
        }
        visit(values);
    }
}

std::shared_ptr<core::IRODataValue> TDBAMyDataConnection::ReplyValue(core::IQueryResult& result,
                                                                     int columnIndex) {
    const std::optional<core::TRowInteger> integer =
        TDBAMyDataConnection::FirstRowInteger(result, columnIndex);
    if (!integer) return nullptr;
    // A NULL of any column type is the shared one.
    if (integer->IsNull()) return core::NullDataValue();
    return ReplyInteger(integer->Number, *integer->Type);
}

std::shared_ptr<core::IRODataValue>
TDBAMyDataConnection::ReplyInteger(std::int64_t number, const core::TDatatypeCharacteristics& type) {
    const auto made = [&] { return std::make_shared<TReplyInteger>(number, type, converter_.get()); };
    if (replyIntegerTaken_.exchange(true, std::memory_order_acquire)) return made();
    const rtl::ScopeExit give([this] { replyIntegerTaken_.store(false, std::memory_order_release); });
    // Held by the connection alone: its last reader let it go, maybe on another thread, and what
    // that thread read of it comes before the change.
    const bool alone = replyInteger_ && replyInteger_.use_count() == 1;
    if (alone) std::atomic_thread_fence(std::memory_order_acquire);
    if (!alone || !replyInteger_->Retake(number, type)) replyInteger_ = made();
    return replyInteger_;
}

const core::TDatatypeCharacteristics&
TDBAMyDataConnection::ColumnDataType(data::TField* field, const dataaccess::TMySQLFieldDesc& column) {
    const std::uint8_t typeCode = TypeCodeOf(column);
    const std::int64_t length = field->DataSize() != 0 ? field->DataSize() : core::kUnlimitedLength;
    std::uint8_t scale = 0;
    const bool floating = typeCode == kFloat || typeCode == kDouble;
    // The null test reads the field's data: asked only of the types whose text tells a scale.
    if ((floating || typeCode == kDecimal || typeCode == kNewDecimal) && !field->IsNull()) {
        const std::string text = field->AsString();
        const size_t point = text.find('.');
        if (point != std::string::npos)
            scale = static_cast<std::uint8_t>(text.size() - point - 1);
        else if (floating)
            scale = core::kScaleNotSpecified;
    }
    const std::int32_t codePage = column.IsBinary ? rtl::kCodePageBinary : rtl::kCodePageUtf8;
    return ColumnType({typeCode, column.IsUnsigned, codePage, length, scale});
}

const core::TDatatypeCharacteristics& TDBAMyDataConnection::ColumnType(const TColumnTypeKey& key) {
    // Asked for every value read, of a few column types: each description is made once.
    const auto known = columnTypes_.find(key);
    if (known != columnTypes_.end()) return known->second;
    if (columnTypes_.size() >= kColumnTypesKept) columnTypes_.clear();
    const auto [typeCode, isUnsigned, codePage, length, scale] = key;
    return columnTypes_
        .emplace(key, core::MySQLTypeCharacteristics(typeCode, {""}, isUnsigned, codePage, length, scale, ""))
        .first->second;
}

components::TMyQuery& TDBAMyDataConnection::ReusedQuery(std::unique_ptr<components::TMyQuery>& query,
                                                        const std::string& sql) {
    if (query)
        query->SetSQL(sql);
    else
        query = NewVerbatimQuery(connection_.get(), sql);
    return *query;
}

void TDBAMyDataConnection::ReuseStatementQuery(const std::string& sql) {
    if (!statementQuery_) return TakeStatementQuery(sql);
    // statementText_ was made of this query's text: its own comparison tells. Made by the first
    // stored result of the text: most texts that change from one run to the next answer with a
    // status alone.
    if (statementQuery_->SetSQL(sql)) statementText_.reset();
}

void TDBAMyDataConnection::TakeStatementQuery(const std::string& sql) {
    statementQuery_ = shelf_->Take(connection_.get());
    ReusedQuery(statementQuery_, sql);
    if (statementText_ && statementText_->Sql() != sql) statementText_.reset();
}

void TDBAMyDataConnection::DropReusedQueries() {
    evaluationQuery_.reset();
    statementQuery_.reset();
    storedRooms_.clear();
}

void TDBAMyDataConnection::SetOnConnectionLost(core::TConnectionLostEvent handler) {
    std::lock_guard guard(lock_);
    onConnectionLost_ = std::move(handler);
}

std::int64_t TDBAMyDataConnection::ExecSQL(const std::string& sql) {
    const auto session = Session();
    core::MonitorSQL(sql);
    ReuseStatementQuery(sql);
    components::TMyQuery& query = *statementQuery_;
    // Most statements answer with a status alone, whose count is all they leave: they need none of
    // the data set's execution.
    if (query.SendAhead()) return query.MyICommand()->AffectedRowCount();
    query.Execute();
    const std::int64_t rows = statementQuery_->RowsAffected();
    // A statement that returned rows must not keep its result open in the one session.
    statementQuery_->Close();
    return rows;
}

void TDBAMyDataConnection::ExecScript(const std::string& fileName) {
    const auto session = Session();
    components::TMyScript script;
    script.SetConnection(connection_.get());
    script.ExecuteFile(fileName);
}

std::unique_ptr<data::TDataSet> TDBAMyDataConnection::CreateQuery(const std::string& sql,
                                                                  bool unidirectional) {
    const auto session = Session();
    core::MonitorSQL(sql);
    auto query = NewVerbatimQuery(connection_.get(), sql);
    // The server's text is the exact value: typed fields would lose the trailing digits of a
    // DECIMAL and the sign of a TIME that FieldDataValue must keep.
    query->Options().SetFieldsAsString(true);
    query->SetUniDirectional(unidirectional);
    return query;
}

std::shared_ptr<core::IQueryResult>
TDBAMyDataConnection::ExecuteStatement(const std::string& sql, std::optional<dataaccess::EMyError>* refusal) {
    const auto session = Session();
    core::MonitorSQL(sql);
    ReuseStatementQuery(sql);
    return TMyDataQueryResultImp::ExecuteOn(statementQuery_, statementText_, resultsShelf_, storedRooms_,
                                            TResultFields::WideText, refusal);
}

std::shared_ptr<core::IQueryResult> TDBAMyDataConnection::Execute(const std::string& sql) {
    return ExecuteStatement(sql, nullptr);
}

std::shared_ptr<core::IQueryResult>
TDBAMyDataConnection::TryExecute(const std::string& sql,
                                 std::optional<core::EDBAConnectionException>& failure) {
    std::optional<dataaccess::EMyError> refusal;
    auto result = ExecuteStatement(sql, &refusal);
    if (!refusal) return result;
    // What HandleError tells of a raised one.
    core::MonitorSQL("ERROR: " + refusal->Message());
    failure = ConnectionException(*refusal);
    return nullptr;
}

std::vector<std::shared_ptr<core::IQueryResult>>
TDBAMyDataConnection::ExecuteQueries(const std::string& sql) {
    const auto session = Session();
    core::MonitorSQL(sql);
    ReuseStatementQuery(sql);
    std::vector<std::shared_ptr<core::IQueryResult>> results = {TMyDataQueryResultImp::ExecuteOn(
        statementQuery_, statementText_, resultsShelf_, storedRooms_, TResultFields::ExactText)};
    while (results.back()->HasMoreResults())
        results.push_back(results.back()->GetNextResult());
    return results;
}

std::vector<std::shared_ptr<core::IQueryResult>>
TDBAMyDataConnection::ExecuteStatements(const std::string& sql) {
    std::vector<std::shared_ptr<core::IQueryResult>> results;
    ExecuteStatementsInto(sql, results);
    return results;
}

void TDBAMyDataConnection::ExecuteStatementsInto(const std::string& sql,
                                                 std::vector<std::shared_ptr<core::IQueryResult>>& results) {
    const auto session = Session();
    core::MonitorSQL(sql);
    ReuseStatementQuery(sql);
    TMyDataQueryResultImp::ExecuteEachOn(statementQuery_, statementText_, resultsShelf_, storedRooms_,
                                         results);
}

bool TDBAMyDataConnection::IsSystemVariable(const std::string& name) {
    const auto session = Session();
    if (systemVariables_.Count() == 0)
        core::QueryColumnToStrings(this, "show variables", 0, &systemVariables_);
    return systemVariables_.IndexOf(name) >= 0;
}

std::shared_ptr<core::IDBAConnection> CreateDBAConnection(const std::string& server, const std::string& user,
                                                          const std::string& password,
                                                          const std::string& database, int port) {
    return std::make_shared<TDBAMyDataConnection>(server, user, password, database, port);
}

} // namespace app
