/*
 * Backs the connection interfaces with the parts that need no particular server driver: errors
 * with their SQLSTATE, the SQL monitor, results without rows, plain readers of data sets, and
 * conversions done by the server. An engine-made error gets its SQLSTATE from a sorted table
 * through a compile-time index and is marked as emulated before it is thrown or returned. The
 * monitor is process-wide state shared by threads, with the callback under a mutex and its switch
 * and counter as atomics. The converter turns a value into a literal, sends it inside a cast or a
 * variable's store over its connection, and reads the answer back.
 */
#include "core/uDBAConnection.h"

#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

namespace core {

namespace {

// Made for every refusal, a handled one too: written straight, not through the general formatter.
std::string ErrorText(const std::string& message, int errorCode, const std::string& sqlState) {
    constexpr std::string_view kCode = "Error code: ", kState = ", SQLState: ", kMessage = ", Message: ";
    // Sixteen characters hold any 32-bit int, the longest being -2147483648 with 11, so to_chars
    // cannot run out of room and its error code is not looked at. It writes no terminator, hence
    // the length taken from the end pointer.
    std::array<char, 16> code{};
    const char* codeEnd = std::to_chars(code.data(), code.data() + code.size(), errorCode).ptr;
    const auto codeLength = static_cast<std::size_t>(codeEnd - code.data());
    std::string text;
    // The sum is the exact final length, so the appends below never reallocate. A change to the
    // pieces appended must be made here too.
    text.reserve(kCode.size() + codeLength + kState.size() + sqlState.size() + kMessage.size() +
                 message.size());
    text.append(kCode)
        .append(code.data(), codeLength)
        .append(kState)
        .append(sqlState)
        .append(kMessage)
        .append(message);
    return text;
}

struct TMap_errno_to_sqlstate {
    std::uint16_t mysqlErrno;
    // Five characters and the terminating zero.
    char sqlState[6];
};

// MySQL's published SQLSTATEs of the server errors 1022 to 1630, in ascending error order.
constexpr std::array<TMap_errno_to_sqlstate, 209> kErrnoToSQLState = {{
    {1022, "23000"}, {1037, "HY001"}, {1038, "HY001"}, {1040, "08004"}, {1042, "08S01"}, {1043, "08S01"},
    {1044, "42000"}, {1045, "28000"}, {1046, "3D000"}, {1047, "08S01"}, {1048, "23000"}, {1049, "42000"},
    {1050, "42S01"}, {1051, "42S02"}, {1052, "23000"}, {1053, "08S01"}, {1054, "42S22"}, {1055, "42000"},
    {1056, "42000"}, {1057, "42000"}, {1058, "21S01"}, {1059, "42000"}, {1060, "42S21"}, {1061, "42000"},
    {1062, "23000"}, {1063, "42000"}, {1064, "42000"}, {1065, "42000"}, {1066, "42000"}, {1067, "42000"},
    {1068, "42000"}, {1069, "42000"}, {1070, "42000"}, {1071, "42000"}, {1072, "42000"}, {1073, "42000"},
    {1074, "42000"}, {1075, "42000"}, {1080, "08S01"}, {1081, "08S01"}, {1082, "42S12"}, {1083, "42000"},
    {1084, "42000"}, {1090, "42000"}, {1091, "42000"}, {1101, "42000"}, {1102, "42000"}, {1103, "42000"},
    {1104, "42000"}, {1106, "42000"}, {1107, "42000"}, {1109, "42S02"}, {1110, "42000"}, {1112, "42000"},
    {1113, "42000"}, {1115, "42000"}, {1118, "42000"}, {1120, "42000"}, {1121, "42000"}, {1131, "42000"},
    {1132, "42000"}, {1133, "42000"}, {1136, "21S01"}, {1138, "22004"}, {1139, "42000"}, {1140, "42000"},
    {1141, "42000"}, {1142, "42000"}, {1143, "42000"}, {1144, "42000"}, {1145, "42000"}, {1146, "42S02"},
    {1147, "42000"}, {1148, "42000"}, {1149, "42000"}, {1152, "08S01"}, {1153, "08S01"}, {1154, "08S01"},
    {1155, "08S01"}, {1156, "08S01"}, {1157, "08S01"}, {1158, "08S01"}, {1159, "08S01"}, {1160, "08S01"},
    {1161, "08S01"}, {1162, "42000"}, {1163, "42000"}, {1164, "42000"}, {1166, "42000"}, {1167, "42000"},
    {1169, "23000"}, {1170, "42000"}, {1171, "42000"}, {1172, "42000"}, {1173, "42000"}, {1176, "42000"},
    {1177, "42000"}, {1178, "42000"}, {1179, "25000"}, {1184, "08S01"}, {1189, "08S01"}, {1190, "08S01"},
    {1203, "42000"}, {1207, "25000"}, {1211, "42000"}, {1213, "40001"}, {1216, "23000"}, {1217, "23000"},
    {1218, "08S01"}, {1222, "21000"}, {1226, "42000"}, {1227, "42000"}, {1230, "42000"}, {1231, "42000"},
    {1232, "42000"}, {1234, "42000"}, {1235, "42000"}, {1239, "42000"}, {1241, "21000"}, {1242, "21000"},
    {1247, "42S22"}, {1248, "42000"}, {1249, "01000"}, {1250, "42000"}, {1251, "08004"}, {1252, "42000"},
    {1253, "42000"}, {1261, "01000"}, {1262, "01000"}, {1263, "22004"}, {1264, "22003"}, {1265, "01000"},
    {1280, "42000"}, {1281, "42000"}, {1286, "42000"}, {1292, "22007"}, {1303, "2F003"}, {1304, "42000"},
    {1305, "42000"}, {1308, "42000"}, {1309, "42000"}, {1310, "42000"}, {1311, "01000"}, {1312, "0A000"},
    {1313, "42000"}, {1314, "0A000"}, {1315, "42000"}, {1316, "42000"}, {1317, "70100"}, {1318, "42000"},
    {1319, "42000"}, {1320, "42000"}, {1321, "2F005"}, {1322, "42000"}, {1323, "42000"}, {1324, "42000"},
    {1325, "24000"}, {1326, "24000"}, {1327, "42000"}, {1329, "02000"}, {1330, "42000"}, {1331, "42000"},
    {1332, "42000"}, {1333, "42000"}, {1335, "0A000"}, {1336, "0A000"}, {1337, "42000"}, {1338, "42000"},
    {1339, "20000"}, {1365, "22012"}, {1367, "22007"}, {1370, "42000"}, {1397, "XAE04"}, {1398, "XAE05"},
    {1399, "XAE07"}, {1400, "XAE09"}, {1401, "XAE03"}, {1402, "XA100"}, {1403, "42000"}, {1406, "22001"},
    {1407, "42000"}, {1410, "42000"}, {1413, "42000"}, {1414, "42000"}, {1415, "0A000"}, {1416, "22003"},
    {1425, "42000"}, {1426, "42000"}, {1427, "42000"}, {1437, "42000"}, {1439, "42000"}, {1440, "XAE08"},
    {1441, "22008"}, {1451, "23000"}, {1452, "23000"}, {1453, "42000"}, {1458, "42000"}, {1460, "42000"},
    {1461, "42000"}, {1463, "42000"}, {1557, "23000"}, {1568, "25001"}, {1582, "42000"}, {1583, "42000"},
    {1584, "42000"}, {1586, "23000"}, {1613, "XA106"}, {1614, "XA102"}, {1630, "42000"},
}};

// The range limits taken from the first and last rows, and the index sized by them, hold only
// while the table ascends. A row added out of order stops the build here.
static_assert(std::is_sorted(kErrnoToSQLState.begin(), kErrnoToSQLState.end(),
                             [](const auto& a, const auto& b) { return a.mysqlErrno < b.mysqlErrno; }));

constexpr std::uint16_t kFirstMappedErrno = kErrnoToSQLState.front().mysqlErrno;
constexpr std::uint16_t kLastMappedErrno = kErrnoToSQLState.back().mysqlErrno;

// Each number's row in the table, plus one; 0 for a number without one. Every warning of a listing
// asks: an index read where a binary search took eight steps.
constexpr auto kSQLStateRows = [] {
    // One byte for each number from 1022 to 1630, 609 in all, zero until a row claims it. Error
    // 1062 is in row 24, so rows[1062 - 1022], that is rows[40], becomes 25.
    std::array<std::uint8_t, kLastMappedErrno - kFirstMappedErrno + 1> rows{};
    // Row plus one must fit a byte: the 209 rows give 209 at most. A table grown to 255 rows needs
    // a wider element type.
    static_assert(kErrnoToSQLState.size() < 0xFF);
    for (std::size_t row = 0; row < kErrnoToSQLState.size(); ++row)
        rows[kErrnoToSQLState[row].mysqlErrno - kFirstMappedErrno] = static_cast<std::uint8_t>(row + 1);
    return rows;
}();

// Read on whichever thread sends SQL while the user interface thread may replace them. A lock, not
// the standard library's atomic shared_ptr: this compiler's one lets a load's read of the pointer
// go unordered with the next store.
std::mutex sqlMonitorMutex;
std::shared_ptr<const TSQLMonitorCallback> sqlMonitor; // guarded by sqlMonitorMutex
// Whether sqlMonitor holds a callback: most statements are sent with none, and need not take the lock.
std::atomic<bool> sqlMonitorSet{false};
// Separate from the callback: switching off leaves the callback in place, so switching on again
// needs no new one.
std::atomic<bool> sqlMonitorEnabled{true};
std::atomic<std::uint64_t> sentSQLCount{0};

} // namespace

// With HasMoreResults fixed at false, stepping on is a caller's mistake and raises instead of
// leaving the caller on the old rows.
void TLoneQueryResult::NextResult() {
    throw rtl::Exception("No more results");
}

std::shared_ptr<IQueryResult> TLoneQueryResult::GetNextResult() {
    throw rtl::Exception("No more results");
}

std::shared_ptr<IQueryResult> RowlessResult(std::int64_t rowCount, int warningCount,
                                            std::uint32_t executionTime) {
    // Most statements of a run count a row or none, without a warning, in no measurable time. Those
    // results are shared, as nothing changes a result: one made on the debug thread is mostly freed
    // on the user interface's, which costs the allocator more than the statement's reply takes.
    if (executionTime == 0 && warningCount == 0 && (rowCount == 0 || rowCount == 1)) {
        // Built once, on the first call that gets here, which the language makes safe between
        // threads. The row count is the index, so the order of the two entries matters. Two
        // statements can therefore return the same object: a result's address does not identify
        // its statement.
        static const std::shared_ptr<IQueryResult> common[] = {
            std::make_shared<TRowlessQueryResult>(0, 0, 0), std::make_shared<TRowlessQueryResult>(1, 0, 0)};
        return common[rowCount];
    }
    // Reached by any other reply, such as 2 rows, or 1 row with a warning, or 1 row after 5 ms.
    return std::make_shared<TRowlessQueryResult>(rowCount, warningCount, executionTime);
}

std::vector<TRowTexts> DataSetRowTexts(data::TDataSet& rows) {
    std::vector<TRowTexts> texts;
    // Starts at the current row without rewinding and leaves the data set at its end, so a second
    // call on the same data set returns nothing.
    for (; !rows.Eof(); rows.Next()) {
        TRowTexts& row = texts.emplace_back();
        for (int column = 0; column < rows.FieldCount(); ++column) {
            const data::TField& field = *rows.Fields()[column];
            // NULL is asked for separately, because as text alone it could not be told from an
            // empty string.
            row.push_back(field.IsNull() ? std::nullopt : std::optional(field.AsString()));
        }
    }
    return texts;
}

void VisitDataSetRowTexts(data::TDataSet& rows, const TRowTextsVisitor& visit) {
    std::vector<std::optional<std::string_view>> views;
    // All rows are copied before the first visit, so the visitor finds the data set already at its
    // end. The copies live until the loop is over, which keeps the views valid during each call.
    for (const TRowTexts& row : DataSetRowTexts(rows)) {
        // The one vector is refilled for each row, so a span the visitor kept would show later
        // rows. A NULL stays nullopt in the view.
        views.assign(row.begin(), row.end());
        visit(views);
    }
}

std::shared_ptr<IRODataValue> DataSetFirstRowValue(IDBAConnection& connection, IQueryResult& result,
                                                   int column) {
    // The result must have a data set: a TRowlessQueryResult returns a null pointer here.
    data::TDataSet& rows = *result.GetDataSet();
    // Reads whatever row the data set stands on, so this has to be called before anything moves
    // it. The end is tested first, as an empty result has no row to take a field from.
    return rows.Eof() ? NullDataValue() : connection.FieldDataValue(rows.Fields()[column]);
}

// The base class gets the composed text, while the bare message is kept apart for ErrorMessage, so
// that callers need not cut it out of the longer one.
EDBAConnectionException::EDBAConnectionException(const std::string& message, int errorCode,
                                                 const std::string& sqlState)
    : rtl::Exception(ErrorText(message, errorCode, sqlState)), errorCode_(errorCode), sqlState_(sqlState),
      errorMessage_(message) {}

EDBAConnectionLost::EDBAConnectionLost(const std::string& message, int errorCode, const std::string& sqlState)
    : data::EAbort(ErrorText(message, errorCode, sqlState)), errorCode_(errorCode), sqlState_(sqlState),
      errorMessage_(message) {}

void SetSQLMonitor(TSQLMonitorCallback callback) {
    // The one replaced goes after the lock is left.
    std::shared_ptr<const TSQLMonitorCallback> next =
        callback ? std::make_shared<const TSQLMonitorCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(sqlMonitorMutex);
    // After the swap, next holds the old callback. It was declared before the lock and so is
    // destroyed after it, which lets the old callback's destructor run without the mutex held.
    sqlMonitor.swap(next);
    // Stored while the lock is still held, so that two threads replacing the callback cannot leave
    // the flag disagreeing with the pointer.
    sqlMonitorSet.store(sqlMonitor != nullptr);
}

void MonitorSQL(const std::string& text) {
    // Counted before the tests below, so texts count with the switch off or no callback set.
    // Relaxed order is enough for a bare number that publishes no other data.
    sentSQLCount.fetch_add(1, std::memory_order_relaxed);
    if (!sqlMonitorEnabled.load() || !sqlMonitorSet.load()) return;
    std::shared_ptr<const TSQLMonitorCallback> callback;
    {
        std::lock_guard lock(sqlMonitorMutex);
        // The copy keeps the callback alive through the call even if another thread replaces it
        // meanwhile. A replaced callback can therefore still run for a text already on its way
        // when SetSQLMonitor returns.
        callback = sqlMonitor;
    }
    // Called outside the lock, so the callback may itself call SetSQLMonitor or send SQL without
    // blocking on the mutex. Threads that send at the same time may also be in it at the same
    // time. The pointer is tested again because the callback may have been removed since the flag
    // was read.
    if (callback) (*callback)(text);
}

void SetSQLMonitorEnabled(bool enabled) {
    sqlMonitorEnabled.store(enabled);
}

std::uint64_t SentSQLCount() {
    return sentSQLCount.load(std::memory_order_relaxed);
}

std::string MySQLErrorSQLState(int errorCode) {
    // Keeps the low 16 bits: 66598, which is 65536 + 1062, is looked up as 1062.
    const auto number = static_cast<std::uint16_t>(errorCode);
    // Must come before the index is read, as the subtraction below is a valid position only inside
    // the range.
    if (number < kFirstMappedErrno || number > kLastMappedErrno) return "HY000";
    const std::uint8_t row = kSQLStateRows[number - kFirstMappedErrno];
    // A gap in the table: 1023 lies in the range but has no row. For 1062 the index gives 25, and
    // row 24 holds 23000.
    if (row == 0) return "HY000";
    const auto& sqlState = kErrnoToSQLState[row - 1].sqlState;
    return std::string(sqlState, sizeof sqlState - 1);
}

void RaiseDBAError(const std::string& message, int errorCode, const std::string& sqlState) {
    EDBAConnectionException error(message, errorCode, sqlState);
    // Set before the throw, since a handler may ask Emulated to learn whether the server's own
    // list holds the error.
    error.SetEmulated(true);
    throw error;
}

// Returns the error instead of throwing it, so a caller can pass a failure on as a value.
// RaiseMySQLError is the throwing form.
EDBAConnectionException MySQLError(const std::string& message, int errorCode) {
    EDBAConnectionException error(message, errorCode, MySQLErrorSQLState(errorCode));
    error.SetEmulated(true);
    return error;
}

void RaiseMySQLError(const std::string& message, int errorCode) {
    throw MySQLError(message, errorCode);
}

void QueryColumnToStrings(IDBAConnection* connection, const std::string& sql, int column,
                          rtl::TStringList* strings) {
    RTL_ASSERT(connection != nullptr);
    RTL_ASSERT(strings != nullptr);
    // Opened as unidirectional, which suits the single forward pass below. The unique_ptr frees
    // the query when opening or reading throws; strings added by then stay in the list.
    const std::unique_ptr<data::TDataSet> query = connection->CreateQuery(sql, true);
    query->Open();
    // Adds to what the list already holds and does not clear it.
    for (; !query->Eof(); query->Next())
        strings->Add(query->Fields()[column]->AsString());
}

// ---- TServerDataConverter

namespace {

// The value's literal, a time as a time: as text the server reads a time as a date (10:00:00 as
// 2010-00-00), where a time made a date is today's at that time.
std::string TypedLiteral(const std::string& literal, const TDatatypeCharacteristics& characteristics) {
    return characteristics.DataType == dtTime ? "cast(" + literal + " as time(6))" : literal;
}

} // namespace

std::shared_ptr<IRODataValue>
TServerDataConverter::ServerCast(const char* expression, const rtl::Variant& value,
                                 const TDatatypeCharacteristics& characteristics) {
    const std::string sql =
        rtl::Format(expression, TypedLiteral(ToSQL(value, characteristics), characteristics));
    // Evaluated as an expression, so the reply is one row with one column, and field 0 is the
    // converted value. A conversion costs a round trip to the server.
    return connection_.Evaluate(rtl::Utf8ToUtf16(sql), true, 0);
}

std::shared_ptr<IRODataValue>
TServerDataConverter::ConvertToTime(const rtl::Variant& value,
                                    const TDatatypeCharacteristics& characteristics) {
    // The 6 asks for microseconds; without it the server's TIME has no fractional digits and would
    // drop them.
    return ServerCast("cast(%s as time(6))", value, characteristics);
}

std::shared_ptr<IRODataValue>
TServerDataConverter::ConvertToDate(const rtl::Variant& value,
                                    const TDatatypeCharacteristics& characteristics) {
    return ServerCast("cast(%s as date)", value, characteristics);
}

std::shared_ptr<IRODataValue>
TServerDataConverter::ConvertToDateTime(const rtl::Variant& value,
                                        const TDatatypeCharacteristics& characteristics) {
    return ServerCast("cast(%s as datetime(6))", value, characteristics);
}

TTemporalStore TServerDataConverter::StoreTemporal(const rtl::Variant& value,
                                                   const TDatatypeCharacteristics& source,
                                                   const TDatatypeCharacteristics& target,
                                                   std::string_view column) {
    // Only a variable of the type says what the server makes of a value in a store: a CAST reads
    // text by other rules (NULL where a store fails, nothing said of what it cuts). Backticks quote
    // under every sql_mode.
    const std::string_view variable = column.empty() ? std::string_view("v") : column;
    std::string name = "`";
    for (const char c : variable)
        name += c == '`' ? std::string("``") : std::string(1, c);
    name += "`";
    // Declaring, storing and reading back go as one compound statement, since the variable exists
    // only inside its block. The warning count is read in the same SELECT as the value, before
    // another statement can change it. The name is passed as an argument, so a percent sign in it
    // is not taken for a placeholder.
    const std::string sql = rtl::Format(
        "BEGIN NOT ATOMIC DECLARE %s %s; SET %s = %s; SELECT CAST(%s AS CHAR), @@warning_count; END", name,
        target.TypeName, name, TypedLiteral(ToSQL(value, source), source), name);
    const std::unique_ptr<data::TDataSet> stored = connection_.CreateQuery(sql, true);
    stored->Open();
    const std::string text = stored->Fields()[0]->AsString();
    const bool warned = stored->Fields()[1]->AsInteger() != 0;
    // Finished with before SHOW WARNINGS goes out on the same session.
    stored->Close();
    TTemporalStore store;
    // The server's text is parsed by the target type, not the source type; any target other than
    // TIME and DATE is read as a DATETIME.
    store.Payload = target.DataType == dtTime   ? TimeTextToNumber(text)
                    : target.DataType == dtDate ? DateTextToNumber(text)
                                                : DateTimeTextToNumber(text);
    if (!warned) return store;
    // Sent only when the count was not zero, which spares a clean store the second round trip. The
    // rows have the columns Level, Code and Message, in that order.
    const std::unique_ptr<data::TDataSet> warnings = connection_.CreateQuery("SHOW WARNINGS", true);
    warnings->Open();
    // A store that says nothing leaves the list the statements before it left; what a store says
    // names its variable.
    const std::string own = "for column '" + std::string(variable) + "' at row";
    for (; !warnings->Eof(); warnings->Next()) {
        std::string message = warnings->Fields()[2]->AsString();
        // One message that does not name the variable marks the whole list as left over from
        // earlier statements, so conditions gathered so far are dropped too and only the payload
        // is returned.
        if (message.find(own) == std::string::npos) return {store.Payload, {}};
        // The last member tells a note from a warning, by the text of the Level column.
        store.Conditions.push_back({static_cast<int>(warnings->Fields()[1]->AsInteger()), std::move(message),
                                    warnings->Fields()[0]->AsString() == "Note"});
    }
    return store;
}

} // namespace core
