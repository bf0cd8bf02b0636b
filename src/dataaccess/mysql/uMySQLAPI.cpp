/*
 * Supplies the base behaviour of the client API. The operations named after library entry points,
 * and a few statement helpers, just raise an exception until an implementation overrides them; the
 * row, column and bind helpers are built on those virtual calls, so overriding the entry points is
 * enough to make them work. Init must run before column descriptions are read, because it checks
 * the client version and records the native layout they depend on. The row helpers treat a row as
 * an array of char pointers. The free functions at the end map types, set timeouts, parse versions
 * and convert date-times.
 */
#include "dataaccess/mysql/uMySQLAPI.h"

#include "dataaccess/store/uDataTypes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <mariadb/mysql.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace dataaccess {

namespace {

// Being noreturn, this lets the value-returning defaults below end without a return statement.
[[noreturn]] void AbstractError() {
    throw rtl::Exception("Abstract Error");
}

[[noreturn]] void InvalidClientVersion() {
    throw rtl::Exception("Invalid client version");
}

// The index is not checked against the number of columns; the caller keeps it in range.
char* Column(PMYSQL_ROW row, int index) {
    return reinterpret_cast<MYSQL_ROW>(row)[index];
}

// Building a std::string from a null pointer is undefined, so null becomes an empty text. The copy
// ends at the first zero byte.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// MariaDB Connector/C (3.x) and the server's embedded library (10 and later) share the header's layout.
bool HasNativeLayout(const TMySqlVersion& version) {
    // The major number decides alone: "3.3.8" and "10.11.6" pass, while "5.7.44" and "8.0.36" are
    // turned down.
    return version.Major == 3 || version.Major >= 10;
}

} // namespace

// The defaults from here to GetServerStatus throw, so a forgotten override still compiles and
// shows up at its first call.
unsigned int TMySQLAPI::mysql_num_fields(PMYSQL_RES) {
    AbstractError();
}
st_mysql_field* TMySQLAPI::mysql_fetch_field_direct(PMYSQL_RES, unsigned int) {
    AbstractError();
}
unsigned int TMySQLAPI::mysql_field_count(PMYSQL_CON) {
    AbstractError();
}
uint64_t TMySQLAPI::mysql_affected_rows(PMYSQL_CON) {
    AbstractError();
}
unsigned int TMySQLAPI::mysql_warning_count(PMYSQL_CON) {
    AbstractError();
}
uint64_t TMySQLAPI::mysql_insert_id(PMYSQL_CON) {
    AbstractError();
}
unsigned int TMySQLAPI::mysql_errno(PMYSQL_CON) {
    AbstractError();
}
std::string TMySQLAPI::mysql_error(PMYSQL_CON) {
    AbstractError();
}
std::string TMySQLAPI::mysql_sqlstate(PMYSQL_CON) {
    AbstractError();
}
std::string TMySQLAPI::mysql_info(PMYSQL_CON) {
    AbstractError();
}
unsigned long TMySQLAPI::mysql_thread_id(PMYSQL_CON) {
    AbstractError();
}
std::string_view TMySQLAPI::mysql_character_set_name(PMYSQL_CON) {
    AbstractError();
}
PMYSQL_CON TMySQLAPI::mysql_init(PMYSQL_CON) {
    AbstractError();
}
int TMySQLAPI::mysql_ssl_set(PMYSQL_CON, const char*, const char*, const char*, const char*, const char*) {
    AbstractError();
}
PMYSQL_CON TMySQLAPI::mysql_real_connect(PMYSQL_CON, const char*, const char*, const char*, const char*,
                                         unsigned int, const char*, unsigned long) {
    AbstractError();
}
void TMySQLAPI::mysql_close(PMYSQL_CON) {
    AbstractError();
}
int TMySQLAPI::mysql_select_db(PMYSQL_CON, const char*) {
    AbstractError();
}
int TMySQLAPI::mysql_real_query(PMYSQL_CON, const char*, unsigned long) {
    AbstractError();
}
int TMySQLAPI::mysql_kill(PMYSQL_CON, unsigned long) {
    AbstractError();
}
int TMySQLAPI::mysql_ping(PMYSQL_CON) {
    AbstractError();
}
std::string TMySQLAPI::mysql_get_server_info(PMYSQL_CON) {
    AbstractError();
}
std::string TMySQLAPI::mysql_get_client_info() {
    AbstractError();
}
std::string TMySQLAPI::mysql_get_host_info(PMYSQL_CON) {
    AbstractError();
}
PMYSQL_RES TMySQLAPI::mysql_use_result(PMYSQL_CON) {
    AbstractError();
}
int TMySQLAPI::mysql_options(PMYSQL_CON, int, const void*) {
    AbstractError();
}
void TMySQLAPI::mysql_free_result(PMYSQL_RES) {
    AbstractError();
}
PMYSQL_ROW TMySQLAPI::mysql_fetch_row(PMYSQL_RES) {
    AbstractError();
}
unsigned long* TMySQLAPI::mysql_fetch_lengths(PMYSQL_RES) {
    AbstractError();
}
int TMySQLAPI::mysql_server_init(int, char**, char**) {
    AbstractError();
}
void TMySQLAPI::mysql_server_end() {
    AbstractError();
}
PMYSQL_STMT TMySQLAPI::mysql_stmt_init(PMYSQL_CON) {
    AbstractError();
}
int TMySQLAPI::mysql_stmt_prepare(PMYSQL_STMT, const char*, unsigned long) {
    AbstractError();
}
int TMySQLAPI::mysql_stmt_execute(PMYSQL_STMT) {
    AbstractError();
}
unsigned long TMySQLAPI::mysql_stmt_param_count(PMYSQL_STMT) {
    AbstractError();
}
bool TMySQLAPI::mysql_stmt_bind_param(PMYSQL_STMT, st_mysql_bind*) {
    AbstractError();
}
bool TMySQLAPI::mysql_stmt_bind_result(PMYSQL_STMT, st_mysql_bind*) {
    AbstractError();
}
unsigned int TMySQLAPI::mysql_stmt_field_count(PMYSQL_STMT) {
    AbstractError();
}
bool TMySQLAPI::mysql_stmt_close(PMYSQL_STMT) {
    AbstractError();
}
bool TMySQLAPI::mysql_stmt_free_result(PMYSQL_STMT) {
    AbstractError();
}
unsigned int TMySQLAPI::mysql_stmt_errno(PMYSQL_STMT) {
    AbstractError();
}
std::string TMySQLAPI::mysql_stmt_error(PMYSQL_STMT) {
    AbstractError();
}
int TMySQLAPI::mysql_stmt_fetch(PMYSQL_STMT) {
    AbstractError();
}
int TMySQLAPI::mysql_stmt_fetch_column(PMYSQL_STMT, st_mysql_bind*, unsigned int, unsigned long) {
    AbstractError();
}
bool TMySQLAPI::mysql_stmt_send_long_data(PMYSQL_STMT, unsigned int, const char*, unsigned long) {
    AbstractError();
}
PMYSQL_RES TMySQLAPI::mysql_stmt_result_metadata(PMYSQL_STMT) {
    AbstractError();
}
PMYSQL_RES TMySQLAPI::mysql_stmt_param_metadata(PMYSQL_STMT) {
    AbstractError();
}
uint64_t TMySQLAPI::mysql_stmt_affected_rows(PMYSQL_STMT) {
    AbstractError();
}
bool TMySQLAPI::mysql_more_results(PMYSQL_CON) {
    AbstractError();
}
int TMySQLAPI::mysql_next_result(PMYSQL_CON) {
    AbstractError();
}
unsigned int TMySQLAPI::GetServerStatus(PMYSQL_CON) {
    AbstractError();
}

void TMySQLAPI::Init() {
    std::string version = mysql_get_client_info();
    // The check comes before anything is stored, so a rejected version leaves the previous version
    // and layout in place.
    if (!HasNativeLayout(ParseServerVersion(version))) InvalidClientVersion();
    // The process shares this object: the connections of other threads read these meanwhile.
    if (version != ClientVersion() || Layout() != mlNative) SetClientVersion(std::move(version), mlNative);
}

namespace {

const MYSQL_FIELD& NativeField(TMySQLAPI& api, PMYSQL_RES result, unsigned int index) {
    // The layout starts as mlDirect, so reading a column before Init has succeeded ends here. The
    // record would otherwise be read through a header that may not describe it.
    if (api.Layout() != mlNative) InvalidClientVersion();
    const MYSQL_FIELD* source = api.mysql_fetch_field_direct(result, index);
    RTL_ASSERT(source);
    // The reference points into the result set's own memory and ends with mysql_free_result.
    return *source;
}

// A name of a column as the library holds it; null for none.
struct TColumnName {
    const char* Text;
    unsigned int Length;
};

// The names ReadFieldDesc takes of a column, in TMYSQL_FIELD's order.
std::array<TColumnName, 5> NamesOf(const MYSQL_FIELD& source) {
    const TColumnName name{source.name, source.name_length};
    // An expression such as SELECT 1+1 AS n has no original name, so "n" stands in for it. The
    // order of the five entries is relied on by index in ReadFieldDesc and HasFieldDesc; change it
    // in all three places together.
    return {name,
            source.org_name && *source.org_name ? TColumnName{source.org_name, source.org_name_length} : name,
            TColumnName{source.table, source.table_length},
            TColumnName{source.org_table, source.org_table_length}, TColumnName{source.db, source.db_length}};
}

uint32_t DisplayLength(const MYSQL_FIELD& source) {
    // The minimum is taken before narrowing, so a length beyond 32 bits cannot wrap to a small
    // number. A LONGTEXT column reporting 4294967295 becomes 65535.
    return static_cast<uint32_t>(std::min<unsigned long>(source.length, kMaxFieldDisplayLength));
}

// The length of the text Text(name.Text) would make, told by the library's length of the name: a
// name with a zero inside is told apart, and read again.
unsigned int LengthOf(const TColumnName& name) {
    // For a name of the three bytes a, zero, b the library says 3 while Text kept 1, so the sizes
    // differ and HasFieldDesc answers false.
    return name.Text ? name.Length : 0;
}

} // namespace

// Overwrites every member of the record, so one record can be reused from column to column. A
// member added here needs its test in HasFieldDesc too, or a stale description would be taken as
// current.
void TMySQLAPI::ReadFieldDesc(PMYSQL_RES result, unsigned int index, bool, TMYSQL_FIELD& field) {
    const MYSQL_FIELD& source = NativeField(*this, result, index);
    const std::array<TColumnName, 5> names = NamesOf(source);
    field.Name = Text(names[0].Text);
    field.OrgName = Text(names[1].Text);
    field.Table = Text(names[2].Text);
    field.OrgTable = Text(names[3].Text);
    field.Database = Text(names[4].Text);
    field.Flags = source.flags;
    // The library's column type codes go up to 255 (MYSQL_TYPE_GEOMETRY), so a byte holds them.
    field.FieldType = static_cast<uint8_t>(source.type);
    field.Length = DisplayLength(source);
    field.CharsetNr = source.charsetnr;
    field.Decimals = source.decimals;
}

bool TMySQLAPI::HasFieldDesc(PMYSQL_RES result, unsigned int index, bool, const TMYSQL_FIELD& field) {
    const MYSQL_FIELD& source = NativeField(*this, result, index);
    // The numbers are compared first because they are cheap and can settle the answer before the
    // names are touched. Length is compared in its capped form, as ReadFieldDesc stored it.
    if (field.Flags != source.flags || field.FieldType != static_cast<uint8_t>(source.type) ||
        field.Length != DisplayLength(source) || field.CharsetNr != source.charsetnr ||
        field.Decimals != source.decimals)
        return false;
    const std::array<TColumnName, 5> names = NamesOf(source);
    static constexpr std::array<std::string TMYSQL_FIELD::*, 5> kept = {
        &TMYSQL_FIELD::Name, &TMYSQL_FIELD::OrgName, &TMYSQL_FIELD::Table, &TMYSQL_FIELD::OrgTable,
        &TMYSQL_FIELD::Database};
    // Run on every column of every result: one short loop rather than five copies of the test.
#pragma GCC unroll 1
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = field.*kept[i];
        // Equal sizes are established before memcmp, which keeps it inside the library's buffer.
        // The test for an empty name also keeps a null Text pointer away from memcmp.
        if (name.size() != LengthOf(names[i]) ||
            (!name.empty() && std::memcmp(names[i].Text, name.data(), name.size()) != 0))
            return false;
    }
    return true;
}

PMYSQL_ROW TMySQLAPI::FetchRow(PMYSQL_RES result) {
    return mysql_fetch_row(result);
}

int TMySQLAPI::StmtFetch(PMYSQL_STMT, PMYSQL_BINDSET&) {
    AbstractError();
}

// Needs a row to have been fetched, since the library's lengths describe the current row. They are
// copied because the next fetch replaces them.
void TMySQLAPI::GetFieldLengths(PMYSQL_RES result, TLenArr& lengths) {
    const unsigned int count = mysql_num_fields(result);
    const unsigned long* source = mysql_fetch_lengths(result);
    // A null source is accepted with no columns: null plus zero is a valid empty range, and assign
    // then clears the vector.
    RTL_ASSERT(source || count == 0);
    lengths.assign(source, source + count);
}

// SQL NULL is a null pointer, whereas an empty string is a pointer to a zero byte, so the two stay
// distinct here.
bool TMySQLAPI::FieldIsNull(PMYSQL_ROW row, int index) {
    return Column(row, index) == nullptr;
}

// The result handle is not used, which is why the copy helpers below can pass nullptr for it.
void* TMySQLAPI::GetFieldBuf(PMYSQL_RES, PMYSQL_ROW row, int index) {
    return Column(row, index);
}

void TMySQLAPI::CopyFieldValueAt(PMYSQL_ROW row, int index, void* destination, int offset, int count) {
    // The offset moves the destination, not the position within the column's value.
    CopyFieldValue(row, index, static_cast<char*>(destination) + offset, count);
}

void TMySQLAPI::CopyFieldValue(PMYSQL_ROW row, int index, void* destination, int count) {
    // Copies exactly count bytes, zeros included, without looking at the value's length. The
    // caller must know that the value is not NULL and holds that many; a count of zero or less
    // copies nothing.
    if (count > 0) std::memcpy(destination, GetFieldBuf(nullptr, row, index), static_cast<size_t>(count));
}

void TMySQLAPI::CopyFieldStrAt(PMYSQL_ROW row, int index, char* destination, int offset, int maxLength) {
    CopyFieldStr(row, index, destination + offset, maxLength);
}

void TMySQLAPI::CopyFieldStr(PMYSQL_ROW row, int index, char* destination, int maxLength) {
    const char* source = static_cast<const char*>(GetFieldBuf(nullptr, row, index));
    // A negative maxLength is raised to 0, as the cast to size_t would turn it into a huge limit.
    // With "hello" and 3, "hel" is copied and the zero goes to destination[3], so the buffer needs
    // maxLength + 1 bytes. NULL gives an empty string.
    const size_t length = source ? strnlen(source, static_cast<size_t>(std::max(maxLength, 0))) : 0;
    if (length > 0) std::memcpy(destination, source, length);
    destination[length] = '\0';
}

void* TMySQLAPI::GetFieldBufOffset(PMYSQL_ROW row, int index, int& offset, int) {
    // The returned pointer is already the value's address, so the offset that leads to it is zero.
    offset = 0;
    return GetFieldBuf(nullptr, row, index);
}

void TMySQLAPI::GetFieldString(PMYSQL_ROW row, int index, std::string& text) {
    // NULL and an empty value both come out as empty text; use FieldIsNull to tell them apart.
    text = Text(static_cast<const char*>(GetFieldBuf(nullptr, row, index)));
}

int TMySQLAPI::StmtExecuteParams(PMYSQL_STMT, std::span<const TMySqlParam>, bool) {
    AbstractError();
}

// The native layout hands the caller's records to the library as they are; nothing is kept.
bool TMySQLAPI::StmtBindParams(PMYSQL_STMT stmt, TMYSQL_BINDS& binds) {
    // The library keeps the buffer pointers found in the records and reads the values at
    // execution, so those buffers must live until then.
    return mysql_stmt_bind_param(stmt, binds.data());
}

bool TMySQLAPI::StmtBindResult(PMYSQL_STMT stmt, TMYSQL_BINDS& binds) {
    return mysql_stmt_bind_result(stmt, binds.data());
}

int TMySQLAPI::StmtFetchColumn(PMYSQL_STMT stmt, TMYSQL_BINDS& binds, unsigned int column,
                               unsigned long offset) {
    RTL_ASSERT(column < binds.size());
    // The column number picks both the record and the column. The offset is the byte at which
    // copying starts, so a long value can be read in portions.
    return mysql_stmt_fetch_column(stmt, &binds[column], column, offset);
}

void TMySQLAPI::StmtGetLengths(PMYSQL_BINDSET, TLenArr&) {
    AbstractError();
}

void* TMySQLAPI::StmtGetFieldBuf(PMYSQL_STMT, int) {
    AbstractError();
}

// TParamBinding::Bind fills its buffers to the widths chosen here: 1 byte for TINY, 2 for SHORT, 4
// for LONG, 8 for LONGLONG and DOUBLE. A changed mapping needs the matching change there.
int InternalTypeToMySqlType(int dataType) {
    switch (dataType) {
    case dtInt8:
    case dtBoolean:
        return MYSQL_TYPE_TINY;
    case dtInt16:
        return MYSQL_TYPE_SHORT;
    case dtInt32:
    // An unsigned 16-bit value such as 65535 does not fit a signed SHORT, so it travels as a LONG.
    case dtUInt16:
    case dtUInt32:
        return MYSQL_TYPE_LONG;
    case dtFloat:
        return MYSQL_TYPE_DOUBLE;
    case dtDate:
        return MYSQL_TYPE_DATE;
    case dtTime:
        return MYSQL_TYPE_TIME;
    case dtDateTime:
        return MYSQL_TYPE_DATETIME;
    case dtInt64:
        return MYSQL_TYPE_LONGLONG;
    case dtUnknown:
    case dtString:
    case dtBlob:
    case dtMemo:
    case dtExtString:
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
    case dtWideString:
    case dtExtWideString:
    case dtBCD:
    case dtFMTBCD:
    case dtWideMemo:
        return MYSQL_TYPE_VAR_STRING;
    default:
        InvalidInternalFieldType(dataType);
    }
}

void InvalidInternalFieldType(int dataType) {
    // The code appears in both bases: 26 gives "$1A (26)".
    rtl::AssertionFailed(rtl::Format("Invalid internal field type $%X (%d)", dataType, dataType).c_str(),
                         __FILE__, __LINE__);
}

void SetMySQLTimeouts(TMySQLAPI& api, PMYSQL_CON mysql, unsigned int seconds) {
    if (!api.IsProtocol41()) return;
    // Zero becomes 31536000 seconds, which is 365 days. The options take a pointer to an unsigned
    // int, hence the local variable.
    const unsigned int value = seconds == 0 ? kNoTimeoutSeconds : seconds;
    api.mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &value);
    api.mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &value);
}

// For "5.0.45-community-nt" the dot is at 1, the minor digits run from 2 to 3 and the release
// digits from 4 to 6, giving 5, 0 and 45. The suffix is never read.
TMySqlVersion ParseServerVersion(const std::string& version) {
    const auto toInt = [](const std::string& text) { return static_cast<int>(rtl::Variant(text).AsInt64()); };
    const auto digitsFrom = [&](size_t start) {
        size_t end = start;
        // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end])))
            ++end;
        return end;
    };
    TMySqlVersion result;
    const size_t dot = version.find('.');
    result.Major = toInt(version.substr(0, dot));
    // Without a dot, npos + 1 would wrap to 0 and read the major number again as the minor one.
    // Starting at the end gives an empty text instead.
    const size_t minorStart = dot == std::string::npos ? version.size() : dot + 1;
    const size_t minorEnd = digitsFrom(minorStart);
    result.Minor = toInt(version.substr(minorStart, minorEnd - minorStart));
    // substr throws when its start lies past the end. For "5.0" the minor part ends at 3, and 4 is
    // cut back to 3.
    const size_t releaseStart = std::min(minorEnd + 1, version.size());
    result.Release = toInt(version.substr(releaseStart, digitsFrom(releaseStart) - releaseStart));
    return result;
}

MYSQL_TIME DateTimeToMySqlTime(rtl::TDateTime value) {
    const rtl::DateTimeParts parts = rtl::DecodeDateTime(value);
    MYSQL_TIME time{};
    time.year = static_cast<unsigned int>(parts.year);
    time.month = static_cast<unsigned int>(parts.month);
    time.day = static_cast<unsigned int>(parts.day);
    time.hour = static_cast<unsigned int>(parts.hour);
    time.minute = static_cast<unsigned int>(parts.minute);
    time.second = static_cast<unsigned int>(parts.second);
    // second_part counts microseconds, so 250 milliseconds are stored as 250000.
    time.second_part = static_cast<unsigned long>(parts.millisecond) * 1000;
    time.neg = 0;
    time.time_type = MYSQL_TIMESTAMP_DATETIME;
    return time;
}

} // namespace dataaccess
