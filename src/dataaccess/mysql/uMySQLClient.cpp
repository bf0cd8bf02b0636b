/*
 * Carries the API's calls to a MySQL client library that is loaded at run time. LoadLib looks up
 * the listed symbols and fills a table of function pointers; the forwarding methods take their
 * pointer through Bound, which throws if it is null, and cast the opaque handles to the library's
 * types. Init loads the library and then lets the base class check its version, so it has to come
 * before other calls. StmtExecuteParams turns parameters into bind records through TParamBinding,
 * which owns or points at the values until the statement has executed.
 */
#include "dataaccess/mysql/uMySQLClient.h"

#include "dataaccess/mysql/uMyHelpers.h"
#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uCompressedBlob.h"
#include "dataaccess/store/uDataTypes.h"
#include "platform/rtl/DynLib.h"
#include "platform/rtl/Exception.h"

#include <mariadb/mysql.h>

namespace dataaccess {

// Every entry point the API forwards to, in the order of its operations.
#define VELTRANE_MYSQL_ENTRY_POINTS(X)                                                                       \
    X(mysql_num_fields)                                                                                      \
    X(mysql_fetch_field_direct)                                                                              \
    X(mysql_field_count)                                                                                     \
    X(mysql_affected_rows)                                                                                   \
    X(mysql_warning_count)                                                                                   \
    X(mysql_insert_id)                                                                                       \
    X(mysql_errno)                                                                                           \
    X(mysql_error)                                                                                           \
    X(mysql_sqlstate)                                                                                        \
    X(mysql_info)                                                                                            \
    X(mysql_thread_id)                                                                                       \
    X(mysql_character_set_name)                                                                              \
    X(mysql_init)                                                                                            \
    X(mysql_ssl_set)                                                                                         \
    X(mysql_real_connect)                                                                                    \
    X(mysql_close)                                                                                           \
    X(mysql_select_db)                                                                                       \
    X(mysql_real_query)                                                                                      \
    X(mysql_kill)                                                                                            \
    X(mysql_ping)                                                                                            \
    X(mysql_get_server_info)                                                                                 \
    X(mysql_get_client_info)                                                                                 \
    X(mysql_get_host_info)                                                                                   \
    X(mysql_use_result)                                                                                      \
    X(mysql_options)                                                                                         \
    X(mysql_free_result)                                                                                     \
    X(mysql_fetch_row)                                                                                       \
    X(mysql_fetch_lengths)                                                                                   \
    X(mysql_server_init)                                                                                     \
    X(mysql_server_end)                                                                                      \
    X(mysql_stmt_init)                                                                                       \
    X(mysql_stmt_prepare)                                                                                    \
    X(mysql_stmt_execute)                                                                                    \
    X(mysql_stmt_param_count)                                                                                \
    X(mysql_stmt_bind_param)                                                                                 \
    X(mysql_stmt_bind_result)                                                                                \
    X(mysql_stmt_field_count)                                                                                \
    X(mysql_stmt_close)                                                                                      \
    X(mysql_stmt_free_result)                                                                                \
    X(mysql_stmt_errno)                                                                                      \
    X(mysql_stmt_error)                                                                                      \
    X(mysql_stmt_fetch)                                                                                      \
    X(mysql_stmt_fetch_column)                                                                               \
    X(mysql_stmt_send_long_data)                                                                             \
    X(mysql_stmt_result_metadata)                                                                            \
    X(mysql_stmt_param_metadata)                                                                             \
    X(mysql_stmt_affected_rows)                                                                              \
    X(mysql_more_results)                                                                                    \
    X(mysql_next_result)

// Signatures come from the library's header; nothing here links against it.
struct TMySQLAPIClient::TEntryPoints {
// decltype does not evaluate its operand, so naming a function here creates no link-time reference
// to it. The pointers start as null, which Bound relies on. A name added to the list gets a member
// and a lookup, but its forwarding method is written by hand.
#define VELTRANE_DECLARE_ENTRY(name) decltype(&::name) name = nullptr;
    VELTRANE_MYSQL_ENTRY_POINTS(VELTRANE_DECLARE_ENTRY)
#undef VELTRANE_DECLARE_ENTRY
};

namespace {

// The handles are the library's own pointers under another type, so the cast changes no address.
// Handles made by another implementation must not come here. The overloads keep connections,
// results and statements apart at compile time.
MYSQL* My(PMYSQL_CON handle) {
    return reinterpret_cast<MYSQL*>(handle);
}
MYSQL_RES* My(PMYSQL_RES handle) {
    return reinterpret_cast<MYSQL_RES*>(handle);
}
MYSQL_STMT* My(PMYSQL_STMT handle) {
    return reinterpret_cast<MYSQL_STMT*>(handle);
}

// The library may return null, as mysql_info does for statements with nothing to report; that
// becomes an empty string.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// A time of day for a TIME parameter: the library sends the day field as whole days.
MYSQL_TIME TimeOfDayToMySqlTime(rtl::TDateTime value) {
    // The date part has to go: for the 17th at 13:45 a day field left at 17 would be sent as 17
    // days and 13 hours, or 421:45:00.
    MYSQL_TIME time = DateTimeToMySqlTime(value);
    time.year = time.month = time.day = 0;
    time.time_type = MYSQL_TIMESTAMP_TIME;
    return time;
}

// The bind records of one execution and everything they point at. Scalars live in one slot per
// parameter and texts in strings owned here, so nothing the library reads moves or dies early.
class TParamBinding {
public:
    // The four vectors get their final size before the first Bind, because the records store
    // addresses of elements in the other three. Growing one of them later would leave those
    // addresses dangling. The records start zeroed, so members that Bind does not set stay null or
    // 0.
    explicit TParamBinding(std::span<const TMySqlParam> params)
        : binds_(params.size()), nulls_(params.size()), scalars_(params.size()), texts_(params.size()) {
        for (size_t i = 0; i < params.size(); ++i)
            Bind(i, params[i]);
    }

    // The records point into this object, so it must outlive the execution that uses them.
    TMYSQL_BINDS& Binds() { return binds_; }

private:
    // A parameter uses the one member its type selects. A union's members share its address, so
    // &scalar serves as the buffer for whichever was written.
    union TScalar {
        int8_t Int8;
        int16_t Int16;
        int32_t Int32;
        int64_t Int64;
        double Double;
        MYSQL_TIME Time;
    };

    void Bind(size_t i, const TMySqlParam& param) {
        MYSQL_BIND& bind = binds_[i];
        // Runs before the NULL test, so a type without a parameter form is refused even when its
        // value is NULL.
        CheckBindable(param.DataType);
        bind.buffer_type = static_cast<enum_field_types>(InternalTypeToMySqlType(param.DataType));
        bind.is_null = &nulls_[i];
        // A blob takes the place of Value, so an unset Value means NULL only when there is no
        // blob. The explicit IsNull flag wins over both.
        nulls_[i] = param.IsNull || (!param.Blob && param.Value.IsNull());
        // A NULL needs no buffer. Leaving here also lets a NULL of type dtUnknown through, which
        // the switch would reject.
        if (nulls_[i]) return;
        TScalar& scalar = scalars_[i];
        const rtl::Variant& value = param.Value;
        // The size written in a case has to agree with the buffer_type set above, because for
        // fixed-size types the library reads as many bytes as the type implies. A LONG over a
        // 2-byte value would pick up stray bytes.
        switch (param.DataType) {
        case dtInt8:
            scalar.Int8 = static_cast<int8_t>(value.AsInt64());
            return SetBuffer(bind, &scalar, sizeof(int8_t));
        case dtBoolean:
            scalar.Int8 = value.AsBoolean() ? 1 : 0;
            return SetBuffer(bind, &scalar, sizeof(int8_t));
        case dtInt16:
            scalar.Int16 = static_cast<int16_t>(value.AsInt64());
            return SetBuffer(bind, &scalar, sizeof(int16_t));
        case dtInt32:
        // As a 32-bit value 65535 stays positive, so this type needs no unsigned mark.
        case dtUInt16:
            scalar.Int32 = static_cast<int32_t>(value.AsInt64());
            return SetBuffer(bind, &scalar, sizeof(int32_t));
        case dtUInt32:
            // 3000000000 is stored with the bit pattern of -1294967296; the unsigned mark makes it
            // 3000000000 again on the other side.
            scalar.Int32 = static_cast<int32_t>(static_cast<uint32_t>(value.AsInt64()));
            bind.is_unsigned = 1; // values of 2^31 and above must not arrive negative
            return SetBuffer(bind, &scalar, sizeof(int32_t));
        case dtFloat:
            scalar.Double = value.AsDouble();
            return SetBuffer(bind, &scalar, sizeof(double));
        case dtDate:
        // Dates and date-times use the same full record; what tells them apart is the buffer_type
        // chosen above.
        case dtDateTime:
            scalar.Time = DateTimeToMySqlTime(value.AsDateTime());
            return SetBuffer(bind, &scalar, sizeof(MYSQL_TIME));
        case dtTime:
            scalar.Time = TimeOfDayToMySqlTime(value.AsDateTime());
            return SetBuffer(bind, &scalar, sizeof(MYSQL_TIME));
        case dtInt64:
            scalar.Int64 = value.AsInt64();
            return SetBuffer(bind, &scalar, sizeof(int64_t));
        case dtBCD:
            // Decimal types map to VAR_STRING, so they are sent as text and not as a binary
            // number.
            return SetText(i, CurrencyToSQLText(value.AsDouble()));
        case dtFMTBCD:
            return SetText(i, value.AsString());
        case dtUnknown: // only NULL binds without a type
            InvalidInternalFieldType(param.DataType);
        default: // the string and blob types
            // The blob is looked at first because Value is not meaningful when one is given.
            if (param.Blob) return BindBlob(i, *param.Blob);
            // 8-bit values are UTF-8 text or raw bytes and go as they are; UTF-16 becomes UTF-8.
            return SetText(i, value.AsString());
        }
    }

    // The heap-string types have a MySQL type but no parameter form.
    static void CheckBindable(int dataType) {
        // Such a type would otherwise pass the type mapping and be sent as ordinary text by the
        // default case of Bind.
        if (IsHeapType(dataType)) InvalidInternalFieldType(dataType);
    }

    // Text of a Unicode blob goes as UTF-8; other content as its bytes, uncompressed.
    void BindBlob(size_t i, TBlob& blob) {
        // The converted text is a temporary, so it is handed to SetText, which keeps it. The other
        // branch copies nothing.
        if (blob.IsUnicode()) return SetText(i, blob.ReadAsAnsi());
        // This changes the caller's blob, not a copy. It comes before the size is taken, so that
        // size and bytes both describe the uncompressed content.
        if (auto* compressed = dynamic_cast<TCompressedBlob*>(&blob)) compressed->SetCompressed(false);
        // Only the first piece is bound, so the content has to be joined into one piece
        // beforehand. The piece is looked up afterwards, since joining may replace it.
        blob.Defragment();
        const uint32_t size = blob.GetSize();
        // The record points straight into the blob's memory, so the blob must stay alive and
        // unchanged until the statement has executed.
        if (PPieceHeader piece = blob.FirstPiece()) SetBuffer(binds_[i], PieceData(piece), size);
    }

    void SetText(size_t i, std::string text) {
        // The string is moved to its final place before its address is taken. A short string keeps
        // its characters inside the object, so an address taken from the argument would die with
        // it.
        texts_[i] = std::move(text);
        SetBuffer(binds_[i], texts_[i].data(), texts_[i].size());
    }

    static void SetBuffer(MYSQL_BIND& bind, void* buffer, size_t length) {
        bind.buffer = buffer;
        // The record's separate length pointer is left null, and the library then takes
        // buffer_length as the length of the value. It counts bytes, so texts may contain zeros.
        bind.buffer_length = static_cast<unsigned long>(length);
    }

    TMYSQL_BINDS binds_;
    // my_bool is a plain byte type, so elements have real addresses for is_null to point to, which
    // a std::vector<bool> could not offer.
    std::vector<my_bool> nulls_;
    std::vector<TScalar> scalars_;
    std::vector<std::string> texts_;
};

} // namespace

// Nothing is loaded yet. Until LoadLib has run the table holds null pointers, and a forwarded call
// raises the "not linked" exception.
TMySQLAPIClient::TMySQLAPIClient(std::string libName)
    : libName_(std::move(libName)), entries_(std::make_unique<TEntryPoints>()) {}

// Defined here because deleting the entry table needs the complete TEntryPoints type.
TMySQLAPIClient::~TMySQLAPIClient() = default;

template <class F>
F TMySQLAPIClient::Bound(F entry) const {
    // Covers both a library that is not loaded and a loaded one that lacks the symbol. Calling
    // through the null pointer would crash instead.
    if (!entry) [[unlikely]]
        NotLinked();
    return entry;
}

// Kept apart from Bound so that the message is built only on failure.
void TMySQLAPIClient::NotLinked() const {
    throw rtl::Exception("MySQL API function is not linked. You should update " + LibraryKind() + " (" +
                         GetLibName() + ").");
}

// The entry points every statement goes through first, side by side.
unsigned int TMySQLAPIClient::mysql_num_fields(PMYSQL_RES result) {
    return Bound(entries_->mysql_num_fields)(My(result));
}
st_mysql_field* TMySQLAPIClient::mysql_fetch_field_direct(PMYSQL_RES result, unsigned int index) {
    return Bound(entries_->mysql_fetch_field_direct)(My(result), index);
}
unsigned int TMySQLAPIClient::mysql_field_count(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_field_count)(My(mysql));
}
uint64_t TMySQLAPIClient::mysql_affected_rows(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_affected_rows)(My(mysql));
}

unsigned int TMySQLAPIClient::mysql_warning_count(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_warning_count)(My(mysql));
}
unsigned int TMySQLAPIClient::mysql_errno(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_errno)(My(mysql));
}
std::string_view TMySQLAPIClient::mysql_character_set_name(PMYSQL_CON mysql) {
    // Nothing is copied: the view refers to the library's memory. A string_view must not be built
    // from null, hence the test.
    const char* name = Bound(entries_->mysql_character_set_name)(My(mysql));
    return name ? std::string_view(name) : std::string_view();
}
int TMySQLAPIClient::mysql_real_query(PMYSQL_CON mysql, const char* query, unsigned long length) {
    return Bound(entries_->mysql_real_query)(My(mysql), query, length);
}
PMYSQL_RES TMySQLAPIClient::mysql_use_result(PMYSQL_CON mysql) {
    // Null comes back unchanged, both for a statement without a result set and for an error;
    // mysql_field_count and mysql_errno tell the two apart.
    return reinterpret_cast<PMYSQL_RES>(Bound(entries_->mysql_use_result)(My(mysql)));
}
void TMySQLAPIClient::mysql_free_result(PMYSQL_RES result) {
    Bound(entries_->mysql_free_result)(My(result));
}
PMYSQL_ROW TMySQLAPIClient::mysql_fetch_row(PMYSQL_RES result) {
    // The library's row is an array of char pointers, null at the end of the rows or on an error.
    // The cast leaves it as it is, which is what lets the base class index its columns directly.
    return reinterpret_cast<PMYSQL_ROW>(Bound(entries_->mysql_fetch_row)(My(result)));
}
unsigned long* TMySQLAPIClient::mysql_fetch_lengths(PMYSQL_RES result) {
    return Bound(entries_->mysql_fetch_lengths)(My(result));
}
bool TMySQLAPIClient::mysql_more_results(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_more_results)(My(mysql)) != 0;
}
int TMySQLAPIClient::mysql_next_result(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_next_result)(My(mysql));
}
uint64_t TMySQLAPIClient::mysql_insert_id(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_insert_id)(My(mysql));
}
std::string TMySQLAPIClient::mysql_error(PMYSQL_CON mysql) {
    return Text(Bound(entries_->mysql_error)(My(mysql)));
}
std::string TMySQLAPIClient::mysql_sqlstate(PMYSQL_CON mysql) {
    return Text(Bound(entries_->mysql_sqlstate)(My(mysql)));
}
std::string TMySQLAPIClient::mysql_info(PMYSQL_CON mysql) {
    return Text(Bound(entries_->mysql_info)(My(mysql)));
}
unsigned long TMySQLAPIClient::mysql_thread_id(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_thread_id)(My(mysql));
}
PMYSQL_CON TMySQLAPIClient::mysql_init(PMYSQL_CON mysql) {
    // With a null argument the library allocates the connection object itself, and mysql_close
    // releases it.
    return reinterpret_cast<PMYSQL_CON>(Bound(entries_->mysql_init)(My(mysql)));
}
int TMySQLAPIClient::mysql_ssl_set(PMYSQL_CON mysql, const char* key, const char* cert, const char* ca,
                                   const char* caPath, const char* cipher) {
    return Bound(entries_->mysql_ssl_set)(My(mysql), key, cert, ca, caPath, cipher);
}
PMYSQL_CON TMySQLAPIClient::mysql_real_connect(PMYSQL_CON mysql, const char* host, const char* user,
                                               const char* password, const char* db, unsigned int port,
                                               const char* unixSocket, unsigned long clientFlag) {
    return reinterpret_cast<PMYSQL_CON>(Bound(entries_->mysql_real_connect)(
        My(mysql), host, user, password, db, port, unixSocket, clientFlag));
}
void TMySQLAPIClient::mysql_close(PMYSQL_CON mysql) {
    Bound(entries_->mysql_close)(My(mysql));
}
int TMySQLAPIClient::mysql_select_db(PMYSQL_CON mysql, const char* db) {
    return Bound(entries_->mysql_select_db)(My(mysql), db);
}
int TMySQLAPIClient::mysql_kill(PMYSQL_CON mysql, unsigned long threadId) {
    return Bound(entries_->mysql_kill)(My(mysql), threadId);
}
int TMySQLAPIClient::mysql_ping(PMYSQL_CON mysql) {
    return Bound(entries_->mysql_ping)(My(mysql));
}
std::string TMySQLAPIClient::mysql_get_server_info(PMYSQL_CON mysql) {
    return Text(Bound(entries_->mysql_get_server_info)(My(mysql)));
}
std::string TMySQLAPIClient::mysql_get_client_info() {
    return Text(Bound(entries_->mysql_get_client_info)());
}
std::string TMySQLAPIClient::mysql_get_host_info(PMYSQL_CON mysql) {
    return Text(Bound(entries_->mysql_get_host_info)(My(mysql)));
}
int TMySQLAPIClient::mysql_options(PMYSQL_CON mysql, int option, const void* arg) {
    // What arg must point to depends on the option: the timeouts that SetMySQLTimeouts sets take
    // an unsigned int.
    return Bound(entries_->mysql_options)(My(mysql), static_cast<enum mysql_option>(option), arg);
}
int TMySQLAPIClient::mysql_server_init(int argc, char** argv, char** groups) {
    return Bound(entries_->mysql_server_init)(argc, argv, groups);
}
void TMySQLAPIClient::mysql_server_end() {
    Bound(entries_->mysql_server_end)();
}
PMYSQL_STMT TMySQLAPIClient::mysql_stmt_init(PMYSQL_CON mysql) {
    return reinterpret_cast<PMYSQL_STMT>(Bound(entries_->mysql_stmt_init)(My(mysql)));
}
int TMySQLAPIClient::mysql_stmt_prepare(PMYSQL_STMT stmt, const char* query, unsigned long length) {
    return Bound(entries_->mysql_stmt_prepare)(My(stmt), query, length);
}
int TMySQLAPIClient::mysql_stmt_execute(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_execute)(My(stmt));
}
unsigned long TMySQLAPIClient::mysql_stmt_param_count(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_param_count)(My(stmt));
}
bool TMySQLAPIClient::mysql_stmt_bind_param(PMYSQL_STMT stmt, st_mysql_bind* binds) {
    // True means failure here, as the library returns nonzero on error.
    return Bound(entries_->mysql_stmt_bind_param)(My(stmt), binds) != 0;
}
bool TMySQLAPIClient::mysql_stmt_bind_result(PMYSQL_STMT stmt, st_mysql_bind* binds) {
    return Bound(entries_->mysql_stmt_bind_result)(My(stmt), binds) != 0;
}
unsigned int TMySQLAPIClient::mysql_stmt_field_count(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_field_count)(My(stmt));
}
bool TMySQLAPIClient::mysql_stmt_close(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_close)(My(stmt)) != 0;
}
bool TMySQLAPIClient::mysql_stmt_free_result(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_free_result)(My(stmt)) != 0;
}
unsigned int TMySQLAPIClient::mysql_stmt_errno(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_errno)(My(stmt));
}
std::string TMySQLAPIClient::mysql_stmt_error(PMYSQL_STMT stmt) {
    return Text(Bound(entries_->mysql_stmt_error)(My(stmt)));
}
int TMySQLAPIClient::mysql_stmt_fetch(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_fetch)(My(stmt));
}
int TMySQLAPIClient::mysql_stmt_fetch_column(PMYSQL_STMT stmt, st_mysql_bind* bind, unsigned int column,
                                             unsigned long offset) {
    return Bound(entries_->mysql_stmt_fetch_column)(My(stmt), bind, column, offset);
}
bool TMySQLAPIClient::mysql_stmt_send_long_data(PMYSQL_STMT stmt, unsigned int paramNumber, const char* data,
                                                unsigned long length) {
    return Bound(entries_->mysql_stmt_send_long_data)(My(stmt), paramNumber, data, length) != 0;
}
PMYSQL_RES TMySQLAPIClient::mysql_stmt_result_metadata(PMYSQL_STMT stmt) {
    // The metadata is a result set of its own, which the caller releases with mysql_free_result.
    // It is null for a statement that produces no columns.
    return reinterpret_cast<PMYSQL_RES>(Bound(entries_->mysql_stmt_result_metadata)(My(stmt)));
}
PMYSQL_RES TMySQLAPIClient::mysql_stmt_param_metadata(PMYSQL_STMT stmt) {
    return reinterpret_cast<PMYSQL_RES>(Bound(entries_->mysql_stmt_param_metadata)(My(stmt)));
}
uint64_t TMySQLAPIClient::mysql_stmt_affected_rows(PMYSQL_STMT stmt) {
    return Bound(entries_->mysql_stmt_affected_rows)(My(stmt));
}

// A field of the library's connection record, laid out by its header.
unsigned int TMySQLAPIClient::GetServerStatus(PMYSQL_CON mysql) {
    // Reads the library's memory directly, with no entry point and therefore no Bound check. The
    // offset comes from the header, so it holds only for a library whose version Init accepted,
    // and the handle must not be null.
    return My(mysql)->server_status;
}

void TMySQLAPIClient::LoadLib() {
    // A second call changes nothing while the library is loaded, so Init can be repeated.
    if (lib_) return;
    lastLoadError_.clear();
    lib_ = rtl::TDynLib::TryLoad(GetLibName(), &lastLoadError_);
    // Failure is not raised here; the reason stays in lastLoadError_, and Init turns the missing
    // library into an exception.
    if (!lib_) return;
// #name supplies the symbol's text and decltype its signature. Results are stored unchecked, so a
// library lacking one symbol still loads and fails only when that operation is called.
#define VELTRANE_BIND_ENTRY(name)                                                                            \
    entries_->name = reinterpret_cast<decltype(&::name)>(lib_->FindSymbol(#name));
    VELTRANE_MYSQL_ENTRY_POINTS(VELTRANE_BIND_ENTRY)
#undef VELTRANE_BIND_ENTRY
}

void TMySQLAPIClient::FreeLib() {
    *entries_ = TEntryPoints();
    // The table was emptied first, so no pointer into the unloaded code remains: a later call
    // throws instead of jumping there. With lib_ empty, LoadLib will load again.
    lib_.reset();
}

void TMySQLAPIClient::Init() {
    // The base Init asks for the client version through the entry table, so the library must be
    // loaded before it runs.
    LoadLib();
    if (!Loaded())
        throw rtl::EOSError("MySQL client library couldn't be loaded. Please place " + GetLibName() +
                            " file to system folder (included to PATH) or to the folder with executable unit "
                            "of main program.");
    TMySQLAPI::Init();
}

// Texts go as UTF-8 with or without `useUnicode`: 8-bit text is UTF-8 on this platform.
int TMySQLAPIClient::StmtExecuteParams(PMYSQL_STMT stmt, std::span<const TMySqlParam> params, bool) {
    // Only the first parameter can be a function result, and it has no marker in the statement.
    // Three parameters led by a result thus match a statement with two markers.
    if (!params.empty() && params.front().Direction == kParamDirectionResult) params = params.subspan(1);
    // The library reads as many records as the statement has markers, so too short a list would
    // make it read past the end of the vector.
    RTL_ASSERT(mysql_stmt_param_count(stmt) == params.size());
    // Without parameters there is nothing to bind, and the library is not handed an empty vector's
    // pointer.
    if (params.empty()) return mysql_stmt_execute(stmt);
    // Declared in this scope so that the values it holds are still there when mysql_stmt_execute
    // reads them.
    TParamBinding binding(params);
    // A failed bind returns 1 without executing; the library's own error number is available from
    // mysql_stmt_errno.
    if (StmtBindParams(stmt, binding.Binds())) return 1;
    return mysql_stmt_execute(stmt);
}

TMySQLAPIClient& MySQLAPIClient() {
    // Built on the first call, and the language guarantees that this happens once even if several
    // threads arrive together. Its callers share one loaded library, one entry table and one
    // recorded version, so FreeLib affects them all.
    static TMySQLAPIClient instance;
    return instance;
}

} // namespace dataaccess
