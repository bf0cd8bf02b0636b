#include "engine/server/uDBAInterpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/uDataConverter.h"
#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/local/uStrictAssignment.h"
#include "engine/server/uDBABlock.h"
#include "engine/server/uDBAExpressionBuilder.h"
#include "engine/server/uDBAProgram.h"
#include "engine/server/uDBARoutineCall.h"
#include "engine/server/uDeclaredLocals.h"
#include "engine/server/uFoldedInto.h"
#include "engine/server/uLocalVariableFinder.h"
#include "engine/sql/uSQLWriter.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

constexpr int kErrorCursorAlreadyOpen = 1325;
constexpr int kErrorCursorNotOpen = 1326;
constexpr int kErrorWrongFetchVariableCount = 1328;
constexpr int kErrorNoData = 1329;
constexpr int kErrorWrongValueForVariable = 1231;
constexpr int kErrorTruncatedValue = 1292;
constexpr int kWarningConditionItemTruncated = 1647;
constexpr int kErrorConditionItemTooLong = 1648;
constexpr int kErrorSignalWarning = 1642;
// The largest MYSQL_ERRNO a SIGNAL may set, and the longest MESSAGE_TEXT in characters.
constexpr std::int64_t kMaxSignalErrorCode = 65534;
constexpr std::size_t kMaxSignalMessageLength = 512;
// The longest text of the other condition items, in characters.
constexpr std::size_t kMaxConditionItemLength = 64;
// The longest error message a client receives: its buffer holds 512 bytes with the terminator.
constexpr std::size_t kMaxClientErrorMessage = 511;
constexpr int kErrorSignalNotFound = 1643;
constexpr int kErrorSignalException = 1644;
constexpr int kErrorResignalWithoutHandler = 1645;
constexpr int kNoteRoutineLine = 4094;

// A CONTINUE handler took a condition raised where a flow statement decides: as on the server, the
// routine goes on after that statement.
class EFlowStatementAbandoned : public rtl::Exception {
public:
    EFlowStatementAbandoned() : rtl::Exception("") {}
    const char* ClassName() const override { return "EFlowStatementAbandoned"; }
};

THandlerCallStack& ActiveHandlers(const TRoutine& routine) {
    return DBAProgramOf(routine).HandlerCallStack();
}

// Whether the handlers of the block, at the routine level of that call depth, are out of scope: one
// of them is running there, and a condition raised in a handler's body never reaches the handlers
// declared beside it. A recursive call's level has handlers of its own.
bool IsHandlerBlockActive(const THandlerCallStack& handlers, const IDBABlock& block, int frame) {
    for (int i = 0; i < handlers.Count(); ++i)
        if (handlers.Items(i).Handler->Block().get() == &block && handlers.Items(i).Frame == frame)
            return true;
    return false;
}

// The entry of a running handler, removed however its body ends.
class TActiveHandlerGuard {
public:
    TActiveHandlerGuard(THandlerCallStack& handlers, TDBAHandler& handler, const std::string& message,
                        bool warning, const std::string& sqlState, int errorCode, int frame,
                        std::vector<TStoreProblem> list)
        : handlers_(handlers) {
        handlers_.Push(handler, rtl::Utf8ToUtf16(message), warning, sqlState, errorCode, frame,
                       std::move(list));
    }
    ~TActiveHandlerGuard() { handlers_.Pop(); }
    TActiveHandlerGuard(const TActiveHandlerGuard&) = delete;
    TActiveHandlerGuard& operator=(const TActiveHandlerGuard&) = delete;

private:
    THandlerCallStack& handlers_;
};

// The server's code and text of a SIGNAL that names neither, by the class of its SQLSTATE.
int DefaultSignalCode(const std::string& sqlState) {
    if (sqlState.starts_with("01")) return kErrorSignalWarning;
    if (sqlState.starts_with("02")) return kErrorSignalNotFound;
    return kErrorSignalException;
}

std::string DefaultSignalMessage(const std::string& sqlState) {
    if (sqlState.starts_with("01")) return "Unhandled user-defined warning condition";
    if (sqlState.starts_with("02")) return "Unhandled user-defined not found condition";
    return "Unhandled user-defined exception condition";
}

// Whether the digits, without sign or leading zeros, make a number of at least `limit`'s digits.
bool AtLeast(std::string_view digits, std::string_view limit) {
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    return digits.size() != limit.size() ? digits.size() > limit.size() : digits >= limit;
}

// MYSQL_ERRNO read as the server reads it, as a 64-bit integer: a DECIMAL beyond that range warns
// of its overflow, text of what it cuts or of its overflow; the warnings land in `warnings`.
// `written` is the literal as written, where it is a number.
std::int64_t SignalErrorNumber(const core::IRODataValue& value, const std::string& written,
                               const std::string& shown, std::vector<TStoreProblem>& warnings) {
    constexpr int kWarningOverflow = 1916;
    const std::string_view wholeDigits = std::string_view(written).substr(0, written.find('.'));
    // A literal without a point is a BIGINT up to 2^64 - 1 and a DECIMAL beyond; one with a point a
    // DECIMAL, which leaves the range at 2^63.
    const bool decimalOverflows = !written.empty() && (written.find('.') == std::string::npos
                                                           ? AtLeast(wholeDigits, "18446744073709551616")
                                                           : AtLeast(wholeDigits, "9223372036854775808"));
    if (decimalOverflows) {
        warnings.push_back({kWarningOverflow, core::MySQLErrorSQLState(kWarningOverflow),
                            rtl::Format("Got overflow when converting '%s' to INT. Value truncated", shown)});
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value.GetCharacteristics().DataType != core::dtString || core::IsBinaryLiteral(value))
        return core::VariantToInt64(value.AsInteger());
    // Text: its integer prefix, clamped.
    const std::string text = value.AsString().AsString();
    errno = 0;
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    const bool overflows = errno == ERANGE;
    if (auto problem = FindTextConversionProblem(text, nrInteger); problem || overflows) {
        TStoreProblem warning =
            problem ? *problem
                    : TStoreProblem{kErrorTruncatedValue, "22007",
                                    rtl::Format("Truncated incorrect INTEGER value: '%s'", text)};
        warning.Note = false;
        warnings.push_back(std::move(warning));
    }
    return number;
}

// Replaces every occurrence of `name` that no further digit continues.
void ReplaceWholeName(std::string& text, const std::string& name, const std::string& replacement) {
    for (std::size_t position = FindWholeName(text, name); position != std::string::npos;
         position = FindWholeName(text, name, position + replacement.size()))
        text.replace(position, name.size(), replacement);
}

} // namespace

TDBAProgram& DBAProgramOf(const TRoutine& routine) {
    // Every server statement asks: the class is final, so comparing types is enough and costs far
    // less than a dynamic_cast.
    TProgram& program = routine.Program();
    RTL_ASSERT_MSG(typeid(program) == typeid(TDBAProgram), "not a server program");
    return static_cast<TDBAProgram&>(program);
}

namespace {

// The list the routine left before a stop, in the server's list again before the routine reads it.
// Where `leading` is given, an empty list is not sent but lands there, for the round trip that
// follows to carry ahead of its own statements.
void LeavePendingServerConditions(TDBAProgram& program, std::string* leading = nullptr);
// LeaveServerConditions for a list the routine reads next (its handler's, its store's), which its
// diagnostics statements are answered from where the server cannot hold it.
// `forTheRun`: see ExecUnmonitored.
void LeaveListToRead(TDBAProgram& program, std::vector<TStoreProblem> list, bool forTheRun = false);

// Whether the server's list is still the one left instead of the answered one.
bool StillAnswered(core::IDBAConnection& connection, const TDBAProgram::TAnsweredList& answered) {
    return answered.Checked ||
           core::VariantToInt64(connection.Evaluate(u"@@warning_count", true, 0)->AsInteger()) ==
               answered.ServerCount;
}

// Leaves the condition a running handler took in the server's list, unless it is there already,
// or else the list the routine left before a stop.
void LeavePendingCondition(TDBAProgram& program, std::string* leading = nullptr) {
    const auto pending = std::exchange(program.PendingCondition(), std::nullopt);
    if (!pending) return LeavePendingServerConditions(program, leading);
    // It replaces the list.
    program.PendingServerConditions().reset();
    if (!pending->List.empty()) return LeaveListToRead(program, std::move(pending->List));
    if (pending->Warning) return LeaveListToRead(program, {pending->Condition});
    LeaveServerCondition(*program.Connection(), false, pending->Condition);
}

} // namespace

core::IDBAConnection& RoutineConnection(const TRoutine& routine) {
    return ProgramConnection(DBAProgramOf(routine));
}

core::IDBAConnection& ProgramConnection(TDBAProgram& program) {
    FlushHeldWarnings(program);
    program.AnsweredList().reset();
    LeavePendingCondition(program);
    return *program.Connection();
}

std::optional<int> AnsweredConditionCount(TDBAProgram& program, bool errors) {
    const bool leavesList = program.PendingCondition() || program.PendingServerConditions();
    auto answered = std::exchange(program.AnsweredList(), std::nullopt);
    core::IDBAConnection& connection = ProgramConnection(program);
    if (!leavesList) program.AnsweredList() = std::move(answered);
    const auto& list = program.AnsweredList();
    if (!list || !StillAnswered(connection, *list)) return std::nullopt;
    if (!errors) return static_cast<int>(list->Conditions.size());
    return static_cast<int>(std::count_if(list->Conditions.begin(), list->Conditions.end(),
                                          [](const TStoreProblem& condition) { return condition.Error; }));
}

core::IDBAConnection& RoutineConnection(const TRoutine& routine, std::string& leading) {
    TDBAProgram& program = DBAProgramOf(routine);
    FlushHeldWarnings(program);
    program.AnsweredList().reset();
    LeavePendingCondition(program, &leading);
    return *program.Connection();
}

namespace {

// ConnectionKeepingAnswered where something is held or left: out of its usual line.
[[gnu::noinline]] core::IDBAConnection& ConnectionLeavingList(const TRoutine& routine, TDBAProgram& program,
                                                              bool leavesList, std::string& leading) {
    auto answered = std::exchange(program.AnsweredList(), std::nullopt);
    core::IDBAConnection& connection = RoutineConnection(routine, leading);
    if (!leavesList && leading.empty()) program.AnsweredList() = std::move(answered);
    return connection;
}

// RoutineConnection for a round trip that may keep the list the routine reads: the answered list
// stays, unless one left now replaces it.
core::IDBAConnection& ConnectionKeepingAnswered(const TRoutine& routine, TDBAProgram& program,
                                                std::string& leading) {
    const bool leavesList = program.PendingCondition() || program.PendingServerConditions();
    // Mostly nothing is held or left: the answered list stays as it is.
    if (!leavesList && !program.HeldWarnings()) [[likely]]
        return *program.Connection();
    return ConnectionLeavingList(routine, program, leavesList, leading);
}

core::IDBAConnection& ConnectionKeepingAnswered(const TRoutine& routine, std::string& leading) {
    return ConnectionKeepingAnswered(routine, DBAProgramOf(routine), leading);
}

// ConnectionKeepingAnswered for a statement that lists the held warnings in its own packet: they
// leave the server's list as it is.
[[gnu::noinline]] core::IDBAConnection& ConnectionListingHeld(const TRoutine& routine, std::string& leading) {
    TDBAProgram& program = DBAProgramOf(routine);
    auto held = std::exchange(program.HeldWarnings(), std::nullopt);
    core::IDBAConnection& connection = ConnectionKeepingAnswered(routine, leading);
    program.HeldWarnings() = std::move(held);
    return connection;
}

} // namespace

std::string ConditionText(int errorCode, const std::string& sqlState, const std::string& message) {
    // The text of the error as the connection raises it.
    return core::EDBAConnectionException(message, errorCode, sqlState).Message();
}

TDebugMessageKind WarningKind(const TStoreProblem& warning) {
    return warning.Error ? mkError : warning.Note ? mkNote : mkWarning;
}

namespace {

// A warning or note as the output shows it, made in place in the characters of `TChar`: every
// warning of a statement that warns on each run takes one. Only ASCII widens as it is.
template <typename TChar>
std::basic_string<TChar> LevelText(const TStoreProblem& warning) {
    std::array<char, std::numeric_limits<int>::digits10 + 2> digits;
    const std::string_view code(
        digits.data(),
        std::to_chars(digits.data(), digits.data() + digits.size(), warning.ErrorCode).ptr - digits.data());
    const std::string_view pieces[] = {warning.Note ? "Note" : "Warning",
                                       " code: ",
                                       code,
                                       ", SQLState: ",
                                       warning.SQLState,
                                       ", Message: ",
                                       warning.Message};
    std::size_t length = 0;
    for (const std::string_view piece : pieces)
        length += piece.size();
    std::basic_string<TChar> text(length, TChar());
    TChar* at = text.data();
    for (const std::string_view piece : pieces)
        at = std::copy(piece.begin(), piece.end(), at);
    return text;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string WarningText(const TStoreProblem& warning) {
    if (warning.Error) return ConditionText(warning.ErrorCode, warning.SQLState, warning.Message);
    return LevelText<char>(warning);
}

std::shared_ptr<const std::u16string> WideWarningText(const TStoreProblem& warning) {
    if (warning.Error) return std::make_shared<const std::u16string>(rtl::Utf8ToUtf16(WarningText(warning)));
    // A statement that warns on each pass of a loop warns alike: the thread's last text is kept, and
    // its messages share it.
    thread_local std::optional<TStoreProblem> last;
    thread_local std::shared_ptr<const std::u16string> lastText;
    if (last && warning.ErrorCode == last->ErrorCode && warning.Note == last->Note &&
        warning.SQLState == last->SQLState && warning.Message == last->Message)
        return lastText;
    if (!IsAscii(warning.Message) || !IsAscii(warning.SQLState))
        return std::make_shared<const std::u16string>(rtl::Utf8ToUtf16(WarningText(warning)));
    lastText = std::make_shared<const std::u16string>(LevelText<char16_t>(warning));
    last = warning;
    return lastText;
}

// ---- round trips

namespace {

// The word of the type text after `keyword` (which ends with its blank), as written.
std::string WordAfter(const std::string& name, std::string_view keyword) {
    for (std::size_t at = 0; at + keyword.size() < name.size(); ++at) {
        if (!core::SameText(std::string_view(name).substr(at, keyword.size()), keyword)) continue;
        const std::size_t start = at + keyword.size();
        return name.substr(start, name.find(' ', start) - start);
    }
    return {};
}

// The character set a text type names, or its collation's; utf8 by its full name utf8mb3.
std::string DeclaredCharset(const core::TDatatypeCharacteristics& type) {
    std::string charset = WordAfter(type.TypeName, "CHARACTER SET ");
    if (charset.empty()) charset = WordAfter(type.TypeName, "CHARSET ");
    if (charset.empty()) {
        const std::string collation = core::DeclaredCollation(type);
        charset = collation.substr(0, collation.find('_'));
    }
    for (char& c : charset)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return charset == "utf8" ? "utf8mb3" : charset;
}

// The character set a text local declares where its literal would name another: utf8mb3 and the
// others the client holds as UTF-8 (the literal says utf8mb4). Empty otherwise.
std::string ConvertedCharset(const core::TDatatypeCharacteristics& type) {
    const bool text = type.DataType == core::dtEnum || type.DataType == core::dtSet ||
                      (type.DataType == core::dtString && !core::IsBitType(type));
    if (!text || type.CodePage == rtl::kCodePageBinary) return {};
    const std::string declared = DeclaredCharset(type);
    if (declared.empty() || core::SameText(declared, core::TDataConverter::LiteralCharsetName(type.CodePage)))
        return {};
    return declared;
}

// The character set a text local's session variable takes.
std::string SessionCharset(const core::TDatatypeCharacteristics& type) {
    const std::string converted = ConvertedCharset(type);
    return converted.empty() ? std::string(core::TDataConverter::LiteralCharsetName(type.CodePage))
                             : converted;
}

// The type a NULL local's session variable takes, where a bare NULL, a binary string, would read
// otherwise than the local: in IFNULL(v, 'A') it would compare 'a' as bytes. Empty for binary
// strings and for the types the session variable is read back as by CAST.
std::string NullCastType(const core::TDatatypeCharacteristics& type) {
    switch (type.DataType) {
    case core::dtInteger:
        return core::IsUnsignedIntegerType(type) ? "UNSIGNED" : "SIGNED";
    case core::dtYear:
    case core::dtBoolean:
        return "SIGNED";
    case core::dtFloat:
        return "DOUBLE";
    case core::dtString:
        if (core::IsBitType(type)) return "UNSIGNED";
        if (type.CodePage == rtl::kCodePageBinary) return {};
        [[fallthrough]];
    case core::dtEnum:
    case core::dtSet:
        return "CHAR CHARACTER SET " + SessionCharset(type);
    default:
        return {};
    }
}

// " COLLATE <name>" for text declared with a collation of the character set its session variable
// takes.
std::string CollateClause(const core::TDatatypeCharacteristics& type) {
    const std::string collation = core::DeclaredCollation(type);
    if (collation.empty() || type.CodePage == rtl::kCodePageBinary) return {};
    const std::string charset = SessionCharset(type);
    const auto startsWith = [&collation](const std::string& prefix) {
        return core::SameText(std::string_view(collation).substr(0, prefix.size()), prefix);
    };
    // utf8mb3's collations go by its old name too.
    if (!startsWith(charset + "_") && !(charset == "utf8mb3" && startsWith("utf8_"))) return {};
    return " COLLATE " + collation;
}

// Whether the value is a string of bytes or text, the one kind that grows beyond a packet.
bool IsStringValue(const core::IRODataValue& value) {
    const core::TDatatypeCharacteristics& type = value.GetCharacteristics();
    return !value.IsNull() && type.DataType == core::dtString && !core::IsBitType(type);
}

// Whether the local is text whose characters its session variable holds already, in whatever
// character set: the server re-types its own copy rather than be sent the text again.
bool HoldsTextOnServer(const TDBAVariable& variable, core::TDataConverter& converter) {
    const auto& value = *variable.GetValue();
    return variable.ValueMirrored() && IsStringValue(value) &&
           converter.ResolveCodePage(value.GetCharacteristics().CodePage) != rtl::kCodePageBinary;
}

// The value a local's session variable takes: of the local's type where a literal alone would read
// otherwise, in its declared character set.
std::string MirroredValueText(const std::shared_ptr<TDBAVariable>& variable,
                              core::TDataConverter& converter) {
    const auto value = variable->GetValue();
    const core::TDatatypeCharacteristics& type = value->GetCharacteristics();
    const std::string nullType = value->IsNull() ? NullCastType(type) : std::string();
    std::string text = !nullType.empty() ? "CAST(NULL AS " + nullType + ")"
                       : HoldsTextOnServer(*variable, converter)
                           // The character set the literal would name; of a copy, as the server
                           // converts the variable a SET reads for itself in place, mangled.
                           ? "CONVERT(CONCAT(" + variable->SessionName() + ") USING " +
                                 std::string(core::TDataConverter::LiteralCharsetName(
                                     converter.ResolveCodePage(type.CodePage))) +
                                 ")"
                           : ValueLiteral(value);
    if (const std::string charset = ConvertedCharset(type); !charset.empty() && !value->IsNull())
        text = "CONVERT(" + text + " USING " + charset + ")";
    return text + CollateClause(type);
}

// "SET a=<literal>,..." of the variables not mirrored yet; empty when all are.
std::string PushText(core::IDBAConnection& connection, const TDBAVariables& variables) {
    std::string assignments;
    for (const auto& variable : variables)
        if (!variable->Mirrored())
            core::AppendWithDelimiter(assignments,
                                      variable->SessionName() + "=" +
                                          MirroredValueText(variable, connection.GetDataConverter()),
                                      ",");
    return assignments.empty() ? assignments : "SET " + assignments;
}

// Below this size a packet needs no look at the server's limit: no server is set lower.
constexpr std::size_t kPacketEveryServerTakes = 1024 * 1024;
// What a piece's SET adds to its literal, which is at most twice the piece's bytes (hexadecimal).
constexpr std::int64_t kPieceOverhead = 256;
constexpr int kErrorPacketTooLarge = 1153;

std::int64_t MaxAllowedPacket(core::IDBAConnection& connection) {
    return core::VariantToInt64(connection.Evaluate(u"@@max_allowed_packet", true, 0)->AsInteger());
}

// Sends the string value of the local to its session variable in pieces that each fit a packet,
// appended on the server one to the other, where its one SET would not fit. Text arrives as
// UTF-8, cut between characters, and the push re-types it then. A value beyond the server's limit
// could not be held there at all: the statement fails, the session stays.
void SendInPieces(core::IDBAConnection& connection, TDBAVariable& variable, std::int64_t limit) {
    const auto value = variable.GetValue();
    const std::string bytes = value->AsString().AsString();
    if (std::cmp_greater(bytes.size(), limit))
        core::RaiseDBAError(
            rtl::Format("Got a packet bigger than 'max_allowed_packet' bytes: the value of %s "
                        "(%d bytes) cannot be sent to the server, whose limit is %d bytes",
                        variable.GetName(), static_cast<std::int64_t>(bytes.size()), limit),
            kErrorPacketTooLarge, core::MySQLErrorSQLState(kErrorPacketTooLarge));
    core::TDataConverter& converter = connection.GetDataConverter();
    const bool binary =
        converter.ResolveCodePage(value->GetCharacteristics().CodePage) == rtl::kCodePageBinary;
    const std::size_t pieceSize =
        static_cast<std::size_t>(std::max<std::int64_t>((limit - kPieceOverhead) / 2, 4));
    const std::string& name = variable.SessionName();
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = std::min(at + pieceSize, bytes.size());
        const auto continuation = [&](std::size_t i) {
            return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
        };
        while (!binary && end < bytes.size() && end > at + 1 && continuation(end))
            --end;
        const std::string literal =
            converter.ToSQL(rtl::Variant(bytes.substr(at, end - at)),
                            core::StringCharacteristics(binary ? rtl::kCodePageBinary : rtl::kCodePageUtf8,
                                                        static_cast<std::int64_t>(end - at)));
        connection.ExecSQL("SET " + name + "=" +
                           (at == 0 ? literal : "CONCAT(" + name + "," + literal + ")"));
        at = end;
    }
    // Bytes arrive as the literal would bring them.
    if (binary)
        variable.SetMirrored();
    else
        variable.SetValueMirrored();
}

// The push of the variables ahead of `alongside` more bytes in one packet. Where the packet would
// pass the server's limit, their string values went ahead in pieces, and the push re-types them.
std::string PushFittingPacket(core::IDBAConnection& connection, const TDBAVariables& variables,
                              std::size_t alongside) {
    std::string push = PushText(connection, variables);
    if (push.size() + alongside < kPacketEveryServerTakes) return push;
    const std::int64_t limit = MaxAllowedPacket(connection);
    // The server counts the command's byte too.
    if (std::cmp_less(push.size() + alongside + 1, limit)) return push;
    for (const auto& variable : variables)
        if (!variable->Mirrored() && IsStringValue(*variable->GetValue()) &&
            !HoldsTextOnServer(*variable, connection.GetDataConverter()))
            SendInPieces(connection, *variable, limit);
    return PushText(connection, variables);
}

// Room for an integer local's value as a statement reads it: a loop's counter fits on the stack.
struct TIntegerValueText {
    std::array<char, std::numeric_limits<std::int64_t>::digits10 + 20> written;
    std::string other;
};

// What a SET would give the session variable of an integer local, as an expression the statement
// can read instead: the same number cast to the same signedness (a bare number in ORDER BY would
// name a column). Empty for any other value; the text lies in `room`.
std::string_view IntegerValueText(const TDBAVariable& variable, TIntegerValueText& room) {
    const core::IRODataValue& value = variable.HeldValue();
    const core::TDatatypeCharacteristics& type = value.GetCharacteristics();
    if (type.DataType != core::dtInteger || value.IsNull()) return {};
    const bool isUnsigned = core::IsUnsignedIntegerType(type);
    constexpr std::string_view kCast = "CAST(", kSigned = " AS SIGNED)";
    if (const rtl::Variant& number = value.Payload(); !isUnsigned && number.Type() == rtl::varInt64) {
        // Written straight from the number: a loop's counter goes this way in every statement.
        char* at = std::copy(kCast.begin(), kCast.end(), room.written.begin());
        at = std::to_chars(at, room.written.end() - kSigned.size(), number.AsInt64()).ptr;
        at = std::copy(kSigned.begin(), kSigned.end(), at);
        return {room.written.data(), static_cast<std::size_t>(at - room.written.data())};
    }
    const std::string literal = value.AsSQL();
    const std::size_t digits = literal.starts_with('-') ? 1 : 0;
    if (literal.size() == digits || literal.find_first_not_of("0123456789", digits) != std::string::npos)
        return {};
    // An unsigned number's literal is cast already.
    room.other =
        isUnsigned ? ValueLiteral(variable.GetValue()) : std::string(kCast).append(literal).append(kSigned);
    return room.other;
}

// Whether the text to send differs from `text`, then in `replaced`; in `pushed` the locals whose
// SET goes ahead of it. `places` tells where the locals of `variables` stand in the text. A target
// the text only writes needs none while its session variable holds its value, of whatever type:
// only a target the statement does not reach is read back as it was. Where `asValues`, a changed
// integer local goes as its value instead (a SET ahead would cost the server a second statement)
// and stays unmirrored: only for a text whose results name no local, as a result's heading would
// show the value.
bool ReplacedForSending(const std::string& text, const std::vector<TNamePlace>& places,
                        const TDBAVariables& variables, const TDBAVariables& targets, bool asValues,
                        TDBAVariables& pushed, std::string& replaced) {
    // The value text of the local at an index, written again only for another local: mostly one
    // local changes, and its value cannot change while the text is made.
    TIntegerValueText room;
    int roomHolds = -1;
    std::string_view held;
    const auto valueText = [&](int i, const TDBAVariable& variable, bool target) {
        if (i == roomHolds) return held;
        held = !asValues || target || variable.Mirrored() ? std::string_view()
                                                          : IntegerValueText(variable, room);
        roomHolds = i;
        return held;
    };
    bool anyValue = false;
    int i = 0;
    for (const std::shared_ptr<TDBAVariable>& variable : variables) {
        const int index = i++;
        const bool target = targets.Count() > 0 && targets.Contains(variable);
        const auto named = [index](const TNamePlace& place) { return place.Variable == index; };
        if (target && variable->ValueMirrored() && std::ranges::count_if(places, named) == 1) continue;
        if (valueText(index, *variable, target).empty())
            pushed.Add(variable);
        else
            anyValue = true;
    }
    if (!anyValue) return false;
    // Made in one pass: the values hold no name. Room for the usual values, which are no longer
    // than the names they stand for.
    replaced.clear();
    replaced.reserve(text.size() + 16);
    std::size_t copied = 0;
    for (const TNamePlace& place : places) {
        const std::shared_ptr<TDBAVariable>& variable = variables.Items(place.Variable);
        const std::string_view value = valueText(place.Variable, *variable, targets.Contains(variable));
        if (value.empty()) continue;
        replaced.append(text.data() + copied, place.Position - copied).append(value);
        copied = place.Position + variable->SessionName().size();
    }
    replaced.append(text.data() + copied, text.size() - copied);
    return true;
}

// The text to send (see ReplacedForSending): `text` itself, not copied, or the text made in `room`,
// another string, whose storage it reuses.
const std::string& SentText(const std::string& text, const std::vector<TNamePlace>& places,
                            const TDBAVariables& variables, const TDBAVariables& targets, bool asValues,
                            TDBAVariables& pushed, std::string& room) {
    RTL_ASSERT(&room != &text);
    return ReplacedForSending(text, places, variables, targets, asValues, pushed, room) ? room : text;
}

bool ValuesMirrored(const TDBAVariables& variables) {
    return std::ranges::all_of(variables, [](const auto& variable) { return variable->ValueMirrored(); });
}

void SetMirrored(const TDBAVariables& variables) {
    for (const auto& variable : variables)
        variable->SetMirrored();
}

} // namespace

void ForgetMirrors(const TDBAVariables& variables) {
    for (const auto& variable : variables)
        variable->ForgetMirror();
}

namespace {

// Where the server prints an expression it read (an out-of-range result), the session variable is
// "@`name`", cast to the local's type as the debugger sent it: the user is to read the local there.
void NameTheLocal(std::string& message, const TDBAVariable& variable) {
    const std::string printed = "@`" + variable.SessionName().substr(1) + "`";
    const std::string cast = "cast(" + printed + " as ";
    for (std::size_t at; (at = message.find(cast)) != std::string::npos;) {
        // The type may hold parentheses of its own: DECIMAL(10,2).
        std::size_t end = at + cast.size();
        for (int depth = 1; end < message.size() && depth > 0; ++end)
            depth += message[end] == '(' ? 1 : message[end] == ')' ? -1 : 0;
        message.replace(at, end - at, variable.GetName());
    }
    for (std::size_t at; (at = message.find(printed)) != std::string::npos;)
        message.replace(at, printed.size(), variable.GetName());
    ReplaceWholeName(message, variable.SessionName(), variable.GetName());
}

// The server quotes a statement it refuses as it was sent: the user is to read there the names of
// the locals, not the session variables that stood in for them. None when the message names none.
std::optional<core::EDBAConnectionException> WithLocalNames(const core::EDBAConnectionException& error,
                                                            const TDBAVariables& variables) {
    std::string message = error.ErrorMessage();
    for (const auto& variable : variables)
        NameTheLocal(message, *variable);
    if (message == error.ErrorMessage()) return std::nullopt;
    std::optional<core::EDBAConnectionException> renamed(std::in_place, message, error.ErrorCode(),
                                                         error.SQLState());
    renamed->SetHandled(error.Handled());
    renamed->SetEmulated(error.Emulated());
    renamed->SetHeadings(error.Headings());
    return renamed;
}

// SendWithPush where a SET or `leading` goes ahead of the statement.
template <typename TSend>
[[gnu::noinline]] auto SendPushed(core::IDBAConnection& connection, const TDBAVariables& variables,
                                  const std::string& sql, TSend& send, const std::string& leading,
                                  const std::optional<core::EDBAConnectionException>* failure) {
    const std::string push = PushFittingPacket(connection, variables, leading.size() + sql.size() + 2);
    std::string text;
    int ahead = 0;
    for (const std::string* statement : {&leading, &push})
        if (!statement->empty()) {
            text += *statement + ";";
            ++ahead;
        }
    const auto sendAll = [&] {
        try {
            return ahead == 0 ? send(sql, 0) : send(text + sql, ahead);
        } catch (const core::EDBAConnectionException& error) {
            if (auto renamed = WithLocalNames(error, variables)) throw *renamed;
            throw;
        }
    };
    // Not after an error, whether the SET or the statement failed: the SET goes again.
    const auto mirror = [&] {
        if (!failure || !*failure) SetMirrored(variables);
    };
    // A send that fills its caller's room returns nothing.
    if constexpr (std::is_void_v<decltype(sendAll())>) {
        sendAll();
        mirror();
    } else {
        auto reply = sendAll();
        mirror();
        return reply;
    }
}

// Sends the statement with `leading` (see RoutineConnection) and the SET of changed locals ahead of
// it, in one packet: the connection steps over their replies, which have no rows, to the
// statement's. `send` is told how many statements went ahead; a failure it returns in `failure`
// rather than throws counts as a thrown one.
template <typename TSend>
auto SendWithPush(core::IDBAConnection& connection, const TDBAVariables& variables, const std::string& sql,
                  TSend send, const std::string& leading = {},
                  const std::optional<core::EDBAConnectionException>* failure = nullptr) {
    // Most statements read no local and follow no handler.
    if (variables.Count() == 0 && leading.empty()) return send(sql, 0);
    return SendPushed(connection, variables, sql, send, leading, failure);
}

} // namespace

std::shared_ptr<core::IQueryResult> QueryWithPush(core::IDBAConnection& connection,
                                                  const TDBAVariables& variables, const std::string& sql,
                                                  const std::string& leading) {
    return SendWithPush(
        connection, variables, sql,
        [&](const std::string& text, int) { return connection.ExecuteQueries(text).front(); }, leading);
}

void PushVariables(core::IDBAConnection& connection, const TDBAVariables& variables) {
    const std::string push = PushFittingPacket(connection, variables, 0);
    if (push.empty()) return;
    connection.ExecSQL(push);
    SetMirrored(variables);
}

std::shared_ptr<core::IQueryResult> ExecuteWithPush(core::IDBAConnection& connection,
                                                    const TDBAVariables& variables, const std::string& sql,
                                                    const std::string& leading,
                                                    std::optional<core::EDBAConnectionException>* failure) {
    auto result = SendWithPush(
        connection, variables, sql,
        [&](const std::string& text, int) {
            return failure ? connection.TryExecute(text, *failure) : connection.Execute(text);
        },
        leading, failure);
    if (failure && *failure)
        if (auto renamed = WithLocalNames(**failure, variables)) *failure = std::move(renamed);
    return result;
}

namespace {

// The store the converter runs is a SET's, which names row 0.
std::string AtRow(std::string message, int row) {
    constexpr std::string_view kRowZero = " at row 0";
    if (message.ends_with(kRowZero)) message.replace(message.size() - 1, 1, std::to_string(row));
    return message;
}

} // namespace

void StoreStatementTarget(TDBAVariable& target, const std::shared_ptr<core::IRODataValue>& value,
                          const TRoutine& routine, int row) {
    std::vector<TStoreProblem>& warnings = routine.Program().StoreWarnings();
    const std::size_t before = warnings.size();
    try {
        AssignStrictly(target, value, routine);
    } catch (const core::EDBAConnectionException& error) {
        core::RaiseDBAError(AtRow(error.ErrorMessage(), row), error.ErrorCode(), error.SQLState());
    }
    for (std::size_t i = before; i < warnings.size(); ++i)
        warnings[i].Message = AtRow(std::move(warnings[i].Message), row);
}

std::string ReadBackText(const TDBAVariables& variables, const std::string& moreColumns) {
    std::string names;
    for (const auto& variable : variables)
        core::AppendWithDelimiter(names, variable->SessionName(), ",");
    return "SELECT " + names + (names.empty() ? moreColumns.substr(1) : moreColumns);
}

namespace {

// The text of an ENUM or SET as the value of its type on the server (dtUnknown for another), which
// a store into a number reads as its index or bits.
std::shared_ptr<core::IRODataValue> SourceTyped(std::shared_ptr<core::IRODataValue> value,
                                                const core::TDatatypeCharacteristics& source) {
    if (source.DataType == core::dtUnknown || value->IsNull()) return value;
    return value->ConvertTo(source);
}

bool IsNumberType(const core::TDatatypeCharacteristics& type) {
    return type.DataType == core::dtInteger || type.DataType == core::dtFloat;
}

// Whether a local holds an integer as the session variable it was read from holds it: same value,
// same signedness.
bool HoldsAsRead(const core::IRODataValue& read, const core::IRODataValue& stored) {
    const core::TDatatypeCharacteristics& readType = read.GetCharacteristics();
    const core::TDatatypeCharacteristics& storedType = stored.GetCharacteristics();
    if (readType.DataType != core::dtInteger || storedType.DataType != core::dtInteger) return false;
    if (read.IsNull() || stored.IsNull()) return false;
    rtl::Variant readRoom, storedRoom;
    return core::IsUnsignedIntegerType(readType) == core::IsUnsignedIntegerType(storedType) &&
           core::VariantToInt64(core::IntegerOf(read, readRoom)) ==
               core::VariantToInt64(core::IntegerOf(stored, storedRoom));
}

// Whether the local's integer type holds the integer read as it came, of the same signedness: the
// usual read-back, which the local then holds as read (see HoldsAsRead).
// The payload is a value's or, of an integer read off the reply, the plain number.
template <typename TPayload>
bool HoldsAsItCame(const TPayload& payload, const core::TDatatypeCharacteristics& readType,
                   const TDBAVariable& variable) {
    const core::TDatatypeCharacteristics& declared = variable.DeclaredType();
    return core::FitsIntegerType(payload, readType, declared) &&
           core::IsUnsignedIntegerType(readType) == core::IsUnsignedIntegerType(declared);
}

bool HoldsAsItCame(const core::IRODataValue& read, const TDBAVariable& variable) {
    return HoldsAsItCame(read.Payload(), read.GetCharacteristics(), variable);
}

// Of an integer, not NULL, read off the reply without a value.
bool HoldsAsItCame(const core::TRowInteger& read, const TDBAVariable& variable) {
    return HoldsAsItCame(read.Number, *read.Type, variable);
}

// Whether a local holds the value it was read back as, whatever its type: NULL, or the same text.
bool HoldsReadValue(const core::IRODataValue& read, const core::IRODataValue& stored) {
    if (read.IsNull() || stored.IsNull()) return read.IsNull() && stored.IsNull();
    return read.AsString().AsString() == stored.AsString().AsString();
}

// A value of a read-back other than an integer held as it came, into its variable (see StoreReadBack);
// out of line, so that the usual integer's store stays a short run of code.
[[gnu::noinline]] void StoreReadValue(std::shared_ptr<core::IRODataValue> value, TDBAVariable& variable,
                                      const TStatementTargets& targets, bool lastRow, int position) {
    if (targets.Sources && !targets.Sources->empty())
        value = SourceTyped(std::move(value), (*targets.Sources)[static_cast<std::size_t>(position)]);
    if (HoldsAsItCame(*value, variable)) {
        // Nothing to fit or warn of, however strict the routine.
        variable.SetValue(value);
        if (lastRow) variable.SetMirrored();
        return;
    }
    if (targets.Routine)
        StoreStatementTarget(variable, value, *targets.Routine, targets.Row);
    else
        variable.SetValue(value);
    if (!lastRow) return;
    if (HoldsAsRead(*value, *variable.GetValue()))
        variable.SetMirrored();
    else if (HoldsReadValue(*value, *variable.GetValue()))
        variable.SetValueMirrored();
}

// Where a read-back holds the values of its variables: its first columns, or a folded query's target
// columns, with or without the counts ahead of them.
enum class TReadBackColumns { First, Folded, CountedFolded };

// The variables take the values of the first columns of the read-back, or of a folded query's
// target columns, stored as the targets of a statement of `targets.Routine` where given. They stay
// unmirrored where a store may have converted what the server holds, or where a later row of the
// folded query left other values there; an integer stored as it came needs no SET before the next
// statement, and any value stored as it came none before one that only writes it.
void StoreReadBack(core::IDBAConnection& connection, core::IQueryResult& readBack,
                   const TDBAVariables& variables, const TStatementTargets& targets,
                   TReadBackColumns columns = TReadBackColumns::First, bool lastRow = true) {
    // A store that fails leaves the variables after it as they were, though the server wrote them.
    ForgetMirrors(variables);
    for (int i = 0; i < variables.Count(); ++i) {
        const int column = columns == TReadBackColumns::First
                               ? i
                               : FoldedTargetColumn(i, columns == TReadBackColumns::CountedFolded);
        TDBAVariable& variable = *variables.Items(i);
        // The usual read-back, stored with no value made for it.
        const std::optional<core::TRowInteger> integer = connection.FirstRowInteger(readBack, column);
        if (integer && !integer->IsNull() && HoldsAsItCame(*integer, variable)) {
            variable.StoreInteger(integer->Number);
            if (lastRow) variable.SetMirrored();
            continue;
        }
        StoreReadValue(integer && integer->IsNull() ? core::NullDataValue()
                                                    : connection.FirstRowValue(readBack, column),
                       variable, targets, lastRow, i);
    }
}

// The columns of a read-back after its variables: the server's warning count, where the reply may
// not tell it, and what the statement left in ROW_COUNT() and FOUND_ROWS(), where they are mirrored.
std::string CountColumns(bool warningCount, bool counts) {
    return std::string(warningCount ? ",@@warning_count" : "") + (counts ? ",ROW_COUNT(),FOUND_ROWS()" : "");
}

// The counts of the read-back, whose columns CountColumns gave, into the program's mirrors
// (FOUND_ROWS() only after a query, `selected`). The warning count of the reply where it told one,
// else the column's.
int TakeReadBackCounts(core::IDBAConnection& connection, core::IQueryResult& readBack, int variableCount,
                       TDBAProgram* program, bool selected, bool warningCountColumn, int replyWarningCount) {
    TDBAVariable* const rowCount = program ? program->RowCount().get() : nullptr;
    TDBAVariable* const foundRows = program ? program->FoundRows().get() : nullptr;
    const int countsColumn = variableCount + (warningCountColumn ? 1 : 0);
    if (rowCount) {
        const auto rowsAffected = connection.FirstRowValue(readBack, countsColumn);
        rowCount->SetValue(rowsAffected);
        program->CountRowsAffected(core::VariantToInt64(rowsAffected->AsInteger()));
    }
    if (foundRows && selected) foundRows->SetValue(connection.FirstRowValue(readBack, countsColumn + 1));
    if (replyWarningCount != kWarningCountUnknown) return replyWarningCount;
    RTL_ASSERT(warningCountColumn);
    return static_cast<int>(
        core::VariantToInt64(connection.FirstRowValue(readBack, variableCount)->AsInteger()));
}

std::shared_ptr<core::IQueryResult> ReadBack(core::IDBAConnection& connection, const TDBAVariables& variables,
                                             const std::string& moreColumns,
                                             const TStatementTargets& targets) {
    std::shared_ptr<core::IQueryResult> readBack =
        connection.ExecuteQueries(ReadBackText(variables, moreColumns)).front();
    StoreReadBack(connection, *readBack, variables, targets);
    return readBack;
}

// Takes each row of "show warnings" (level, code, message) into `warnings`, made in place.
auto WarningsInto(std::vector<TStoreProblem>& warnings) {
    return [&warnings](core::TRowTextViews row) {
        int errorCode = 0;
        if (row[1]) std::from_chars(row[1]->data(), row[1]->data() + row[1]->size(), errorCode);
        if (IsDeclaringBlockTrace(errorCode, row[2].value_or(std::string_view()))) return;
        const std::string_view level = row[0].value_or(std::string_view());
        warnings.push_back({errorCode, core::MySQLErrorSQLState(errorCode),
                            std::string(row[2].value_or(std::string_view())), level == "Note",
                            level == "Error"});
    };
}

// The rows of a reply of "show warnings", read in place.
std::vector<TStoreProblem> WarningsOf(core::IDBAConnection& connection, core::IQueryResult& reply) {
    std::vector<TStoreProblem> warnings;
    // Room for all its rows at once: the list does not grow as they come.
    warnings.reserve(static_cast<std::size_t>(std::max<std::int64_t>(reply.RowCount(), 0)));
    connection.VisitRowTexts(reply, WarningsInto(warnings));
    return warnings;
}

constexpr const char* kShowWarnings = "show warnings";
// "show warnings" after the statements ahead of it in one text.
constexpr std::string_view kListingWarnings = ";show warnings";

} // namespace

std::vector<TStoreProblem> ServerWarnings(core::IDBAConnection& connection) {
    const auto query = connection.CreateQuery(kShowWarnings, false);
    query->Open();
    std::vector<TStoreProblem> warnings;
    core::VisitDataSetRowTexts(*query, WarningsInto(warnings));
    return warnings;
}

namespace {

// The warnings of a reply that counted `replyWarningCount` of its own; `listed` holds "show
// warnings" where it was asked already.
std::vector<TStoreProblem> ReplyWarnings(core::IDBAConnection& connection, int replyWarningCount,
                                         std::optional<std::vector<TStoreProblem>> listed) {
    std::vector<TStoreProblem> warnings = listed ? std::move(*listed) : ServerWarnings(connection);
    // A statement that reads no table adds its warnings to what the statements before it left.
    const auto own = static_cast<std::size_t>(replyWarningCount);
    if (warnings.size() > own)
        warnings.erase(warnings.begin(), warnings.end() - static_cast<std::ptrdiff_t>(own));
    return warnings;
}

// Outputs the held warnings from their listing; nullopt: listed by a round trip of their own.
void OutputHeldWarnings(TDBAProgram& program, std::optional<std::vector<TStoreProblem>> listed) {
    const auto held = std::exchange(program.HeldWarnings(), std::nullopt);
    if (!held) return;
    for (const TStoreProblem& warning : ReplyWarnings(*program.Connection(), held->Count, std::move(listed)))
        held->Debugger->OutputShared(WarningKind(warning), WideWarningText(warning), held->Statement,
                                     *held->Routine);
}

// ExecuteListingHeld where warnings are held, out of the line of the usual statement.
[[gnu::noinline]] void ExecuteAfterHeldListing(core::IDBAConnection& connection, TDBAProgram& program,
                                               const std::string& sql,
                                               std::vector<std::shared_ptr<core::IQueryResult>>& replies) {
    try {
        connection.ExecuteStatementsInto(std::string(kShowWarnings) + ";" + sql, replies);
    } catch (core::EDBAStatementsException& error) {
        if (!error.Before().empty())
            OutputHeldWarnings(program, WarningsOf(connection, *error.Before().front()));
        program.HeldWarnings().reset();
        throw;
    } catch (...) {
        // The session failed: nothing lists them any more.
        program.HeldWarnings().reset();
        throw;
    }
    OutputHeldWarnings(program, WarningsOf(connection, *replies.front()));
    replies.erase(replies.begin());
}

// Runs the statements of one text into `replies`, which comes empty, led by "show warnings" where a
// statement's warnings are held: they are output from its listing first, also where a statement of
// the text fails.
void ExecuteListingHeld(core::IDBAConnection& connection, TDBAProgram& program, const std::string& sql,
                        std::vector<std::shared_ptr<core::IQueryResult>>& replies) {
    if (program.HeldWarnings()) return ExecuteAfterHeldListing(connection, program, sql, replies);
    connection.ExecuteStatementsInto(sql, replies);
}

} // namespace

void FlushHeldWarnings(TDBAProgram& program) {
    if (program.HeldWarnings()) OutputHeldWarnings(program, std::nullopt);
}

void PullVariables(core::IDBAConnection& connection, const TDBAVariables& variables) {
    if (variables.Count() > 0) ReadBack(connection, variables, "", {});
}

int PullVariablesWithWarningCount(core::IDBAConnection& connection, const TDBAVariables& variables,
                                  TDBAProgram* program, bool selected, int replyWarningCount,
                                  const TStatementTargets& targets,
                                  std::optional<std::vector<TStoreProblem>>* warnings) {
    const bool counts = program && (program->RowCount() || program->FoundRows());
    if (variables.Count() == 0 && !counts) return replyWarningCount;
    const bool askCount = replyWarningCount == kWarningCountUnknown;
    // Reading variables uses no table, so the server keeps the warnings of the statement before:
    // "show warnings" after the read-back still lists them.
    const std::string columns = CountColumns(askCount, counts);
    std::shared_ptr<core::IQueryResult> readBack;
    if (warnings && replyWarningCount > 0) {
        const auto results =
            connection.ExecuteQueries(ReadBackText(variables, columns).append(kListingWarnings));
        readBack = results.front();
        *warnings = WarningsOf(connection, *results.back());
        StoreReadBack(connection, *readBack, variables, targets);
    } else {
        readBack = ReadBack(connection, variables, columns, targets);
    }
    return TakeReadBackCounts(connection, *readBack, variables.Count(), program, selected, askCount,
                              replyWarningCount);
}

std::vector<TStoreProblem> KeptWarnings(core::IDBAConnection& connection, TDBAProgram& program) {
    if (!program.ServerWarningsKept()) return {};
    LeavePendingServerConditions(program);
    // The server's list stands for a list it cannot hold.
    if (const auto& answered = program.AnsweredList(); answered && StillAnswered(connection, *answered))
        return answered->Conditions;
    return ServerWarnings(connection);
}

int RestoreKeptWarnings(core::IDBAConnection& connection, TDBAProgram& program,
                        const std::vector<TStoreProblem>& kept, int warningCount) {
    if (kept.empty()) return warningCount;
    if (warningCount == kWarningCountUnknown)
        warningCount = static_cast<int>(
            core::VariantToInt64(connection.Evaluate(u"@@warning_count", true, 0)->AsInteger()));
    if (warningCount != 0) return warningCount;
    LeaveListToRead(program, kept);
    program.SetServerWarningsKept(true);
    return warningCount;
}

void ForgetKeptWarnings(core::IDBAConnection& connection, TDBAProgram& program) {
    program.AnsweredList().reset();
    if (!program.ServerWarningsKept()) return;
    ClearServerWarnings(connection);
    program.SetServerWarningsKept(false);
}

namespace {

// Runs a statement of the debugger's own, unseen by the monitor; the server's refusal is what some
// of them are sent for. Where the run sends it on its way to its own statement, any other failure
// (the connection's) is the run's to report.
void ExecUnmonitored(core::IDBAConnection& connection, const std::string& sql, bool forTheRun = false) {
    core::SetSQLMonitorEnabled(false);
    const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
    try {
        connection.ExecSQL(sql);
    } catch (const core::EDBAConnectionException& error) {
        if (forTheRun && IsClientError(error.ErrorCode())) throw;
    } catch (const rtl::Exception&) {
        if (forTheRun) throw;
    }
}

constexpr int kErrorSubqueryRows = 1242;

// Whether a query raises the error only while it produces its rows, after the server began to count
// them.
bool FailsWhileRunning(int errorCode) {
    return errorCode == kErrorTooManyRows || errorCode == kErrorSubqueryRows;
}

constexpr const char* kClearWarnings = "DO (SELECT 0 FROM (SELECT 0) AS debugger_internal_clear)";
constexpr const char* kNoDataMessage = "No data - zero rows fetched, selected, or processed";

} // namespace

void ClearServerWarnings(core::IDBAConnection& connection) {
    // A statement that reads a table clears the warnings and, unlike a failing statement, leaves
    // none of its own for the routine's SHOW WARNINGS to find.
    ExecUnmonitored(connection, kClearWarnings);
}

void ClearServerWarningsAskingAhead(TDBAProgram& program) {
    core::IDBAConnection& connection = *program.Connection();
    // Last in the packet: the lookup may warn.
    if (!program.FoldedIntoObjects().AskAhead(connection, program.UncountedFoldsOfTheRun(), kClearWarnings))
        ClearServerWarnings(connection);
}

namespace {

// The server's list, then ClearServerWarnings, in one round trip; an empty list when that failed.
std::vector<TStoreProblem> ServerWarningsThenClear(core::IDBAConnection& connection) {
    core::SetSQLMonitorEnabled(false);
    const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
    try {
        const auto results = connection.ExecuteQueries(std::string(kShowWarnings) + ";" + kClearWarnings);
        if (!results.empty() && results.front()->HasResultSet())
            return WarningsOf(connection, *results.front());
    } catch (const rtl::Exception&) {
        // As ClearServerWarnings: the run's next round trip meets a failed session.
    }
    return {};
}

constexpr int kErrorDivisionByZero = 1365;
// A quoted text this long or longer that ends in "..." may have been cut by the message.
constexpr std::size_t kShortestCutQuote = 125;

// SIGNAL or RESIGNAL of the condition: a literal only, in hexadecimal read the same under any
// sql_mode, no longer than the message a condition item takes.
std::string SignalText(const char* statement, const char* sqlState, int errorCode,
                       const std::string& message) {
    constexpr std::size_t kMessageTextLength = 512;
    const std::string text = message.substr(0, rtl::Utf8PrefixBytes(message, kMessageTextLength));
    return rtl::Format("%s SQLSTATE '%s' SET MYSQL_ERRNO = %d, MESSAGE_TEXT = X'%s'", statement, sqlState,
                       errorCode, core::BytesToHex(text));
}

// An expression whose evaluation makes the server say the condition again, note or warning as it
// judges the text: text read as a number, quoted whole by its message, and a division by zero. None
// for anything else.
std::optional<std::string> RepeatingExpression(const TStoreProblem& condition) {
    static constexpr std::pair<std::string_view, const char*> kReadings[] = {
        {"Truncated incorrect DOUBLE value: '", "%s + 0"},
        {"Truncated incorrect INTEGER value: '", "CAST(%s AS SIGNED)"},
        {"Truncated incorrect DECIMAL value: '", "CAST(%s AS DECIMAL)"},
    };
    const std::string& message = condition.Message;
    if (condition.ErrorCode == kErrorDivisionByZero && message == "Division by 0") return "1 / 0";
    if (condition.ErrorCode != kErrorTruncatedValue || !message.ends_with('\'')) return {};
    for (const auto& [prefix, format] : kReadings) {
        if (!message.starts_with(prefix)) continue;
        const std::string text = message.substr(prefix.size(), message.size() - prefix.size() - 1);
        if (text.size() >= kShortestCutQuote && text.ends_with("...")) return {};
        return rtl::Format(format, "CONVERT(X'" + core::BytesToHex(text) + "' USING utf8mb4)");
    }
    return {};
}

// An error of a failed run goes in as an error; any other condition as a warning.
const char* SignalState(const TStoreProblem& condition) {
    return condition.Error && condition.SQLState.size() == 5 && !condition.SQLState.starts_with("01") &&
                   !condition.SQLState.starts_with("02")
               ? condition.SQLState.c_str()
               : "01000";
}

// One statement after which the server's warning list holds the conditions in order: first what
// a DO makes the server say again, then each further condition pushed by the RESIGNAL of a handler
// around what came before, which keeps the list. SIGNAL raises no note: a note the server cannot
// say again goes in as a warning. A block that ends by an error adds where it stood, a note of its
// own.
struct TLeftList {
    std::string Text;
    // How many conditions the server's list holds after it.
    int ServerCount = 0;
    // Whether they are the conditions, each at its level.
    bool Exact = true;
};

TLeftList ConditionListText(const std::vector<TStoreProblem>& conditions) {
    std::string repeated;
    bool dividesByZero = false;
    std::vector<const TStoreProblem*> signalled;
    TLeftList left{{}, static_cast<int>(conditions.size())};
    for (const TStoreProblem& condition : conditions) {
        // An error is never said again as a warning.
        const auto expression =
            signalled.empty() && !condition.Error ? RepeatingExpression(condition) : std::nullopt;
        if (expression) {
            core::AppendWithDelimiter(repeated, *expression, ", ");
            dividesByZero = dividesByZero || condition.ErrorCode == kErrorDivisionByZero;
        } else {
            signalled.push_back(&condition);
            left.Exact = left.Exact && (condition.Error || !condition.Note);
        }
    }
    if (repeated.empty() && signalled.empty()) return left;
    std::size_t next = 0;
    std::string statement;
    if (!repeated.empty()) {
        // Only under this flag does a division by zero warn outside a store.
        statement =
            (dividesByZero ? "SET STATEMENT sql_mode = 'ERROR_FOR_DIVISION_BY_ZERO' FOR DO " : "DO ") +
            repeated;
    } else {
        statement =
            SignalText("SIGNAL", SignalState(*signalled[0]), signalled[0]->ErrorCode, signalled[0]->Message);
        next = 1;
    }
    if (next == signalled.size()) {
        left.Text = std::move(statement);
        return left;
    }
    for (; next < signalled.size(); ++next) {
        // What a DO says again is never an error.
        const bool afterError = next > 0 && signalled[next - 1]->Error;
        statement = rtl::Format("BEGIN DECLARE EXIT HANDLER FOR SQLWARNING, %s%d %s; %s; END",
                                afterError ? "SQLEXCEPTION, " : "", kErrorTruncatedValue,
                                SignalText("RESIGNAL", SignalState(*signalled[next]),
                                           signalled[next]->ErrorCode, signalled[next]->Message),
                                statement);
    }
    if (std::string_view(SignalState(*signalled.back())) != "01000") {
        ++left.ServerCount;
        left.Exact = false;
    }
    left.Text = "BEGIN NOT ATOMIC " + statement + "; END";
    return left;
}

void LeaveListToRead(TDBAProgram& program, std::vector<TStoreProblem> list, bool forTheRun) {
    const TLeftList left = ConditionListText(list);
    if (!left.Text.empty()) ExecUnmonitored(*program.Connection(), left.Text, forTheRun);
    if (!left.Exact) program.AnsweredList() = TDBAProgram::TAnsweredList{std::move(list), left.ServerCount};
}

void LeavePendingServerConditions(TDBAProgram& program, std::string* leading) {
    const auto conditions = std::exchange(program.PendingServerConditions(), std::nullopt);
    if (!conditions) return;
    if (leading && conditions->empty()) {
        *leading = kClearWarnings;
        return;
    }
    if (!conditions->empty()) return LeaveListToRead(program, std::move(*conditions), true);
    ExecUnmonitored(*program.Connection(), kClearWarnings, true);
}

} // namespace

void LeavePendingList(TDBAProgram& program) {
    LeavePendingServerConditions(program);
}

void LeaveServerConditions(core::IDBAConnection& connection, const std::vector<TStoreProblem>& conditions) {
    if (const std::string text = ConditionListText(conditions).Text; !text.empty())
        ExecUnmonitored(connection, text);
}

void LeaveServerCondition(core::IDBAConnection& connection, bool warning, const TStoreProblem& condition) {
    if (warning) return LeaveServerConditions(connection, {condition});
    ExecUnmonitored(connection, SignalText("SIGNAL", "45000", condition.ErrorCode, condition.Message));
}

namespace {

// The conditions of a SELECT ... INTO that found no row, as the server lists them: what the
// statement raised (`warningCount` of them, the whole list where the count is unknown), then "No
// data", which its folded form does not raise (see FoldedIntoText): they are left as the server's
// list.
std::vector<TStoreProblem> ListedWithNoData(core::IDBAConnection& connection, int warningCount,
                                            std::optional<std::vector<TStoreProblem>> listed) {
    std::vector<TStoreProblem> conditions;
    if (warningCount == kWarningCountUnknown)
        conditions = listed ? std::move(*listed) : ServerWarnings(connection);
    else if (warningCount > 0)
        conditions = ReplyWarnings(connection, warningCount, std::move(listed));
    conditions.push_back({kErrorNoData, core::MySQLErrorSQLState(kErrorNoData), kNoDataMessage});
    LeaveServerConditions(connection, conditions);
    return conditions;
}

// "show warnings" unless the count is known to be 0; the list stays on the server.
std::vector<TStoreProblem> ListedServerWarnings(core::IDBAConnection& connection, TRoutine& routine,
                                                int warningCount) {
    if (warningCount == 0) return {};
    LeavePendingServerConditions(DBAProgramOf(routine));
    std::vector<TStoreProblem> warnings = ServerWarnings(connection);
    if (!warnings.empty()) DBAProgramOf(routine).SetServerWarningsKept(true);
    return warnings;
}

// The conditions of a statement whose reply counted its own, as ProcessReplyWarnings finds them.
std::vector<TStoreProblem> OwnReplyWarnings(core::IDBAConnection& connection, TRoutine& routine,
                                            int replyWarningCount, int readBackWarningCount,
                                            std::optional<std::vector<TStoreProblem>> listed) {
    if (replyWarningCount == kWarningCountUnknown)
        return ListedServerWarnings(connection, routine, readBackWarningCount);
    if (replyWarningCount == 0) return {};
    std::vector<TStoreProblem> warnings = ReplyWarnings(connection, replyWarningCount, std::move(listed));
    DBAProgramOf(routine).SetServerWarningsKept(true);
    return warnings;
}

} // namespace

void ProcessServerWarnings(core::IDBAConnection& connection, TRoutine& routine,
                           const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger,
                           const std::shared_ptr<IStatement>& statement, int warningCount) {
    const std::vector<TStoreProblem> warnings = ListedServerWarnings(connection, routine, warningCount);
    if (!warnings.empty()) DispatchWarnings(routine, block, debugger, statement, warnings);
}

void ProcessReplyWarnings(core::IDBAConnection& connection, TRoutine& routine,
                          const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger,
                          const std::shared_ptr<IStatement>& statement, int replyWarningCount,
                          int readBackWarningCount, std::optional<std::vector<TStoreProblem>> listed) {
    const std::vector<TStoreProblem> warnings =
        OwnReplyWarnings(connection, routine, replyWarningCount, readBackWarningCount, std::move(listed));
    if (!warnings.empty()) DispatchWarnings(routine, block, debugger, statement, warnings);
}

void PullTargetsWithWarnings(core::IDBAConnection& connection, TRoutine& routine,
                             const std::shared_ptr<IBlock>& block, const std::shared_ptr<IDebugger>& debugger,
                             const std::shared_ptr<IStatement>& statement, const TDBAVariables& targets,
                             bool selected, int replyWarningCount, int row,
                             const std::vector<core::TDatatypeCharacteristics>* sources) {
    TDBAProgram& program = DBAProgramOf(routine);
    // Most statements write no local and warn of nothing: nothing to read back or dispatch.
    if (targets.Count() == 0 && !program.RowCount() && !program.FoundRows() && replyWarningCount == 0) return;
    std::optional<std::vector<TStoreProblem>> warnings;
    const int warningCount = PullVariablesWithWarningCount(
        connection, targets, &program, selected, replyWarningCount, {&routine, row, sources}, &warnings);
    ProcessReplyWarnings(connection, routine, block, debugger, statement, replyWarningCount, warningCount,
                         std::move(warnings));
}

namespace {

bool IsTheError(const TStoreProblem& row, const TStoreProblem& error) {
    return row.Error && row.ErrorCode == error.ErrorCode && row.Message == error.Message;
}

// The server's list ends in the error as the server raised it: quoting the session variables that
// stood in for the locals, with the SQLSTATE the error table gives the code. The user is told the
// error with the locals' names and the server's SQLSTATE: the row becomes that error.
void ListTheErrorAsTold(std::vector<TStoreProblem>& list, const TStoreProblem& error) {
    const auto last =
        std::find_if(list.rbegin(), list.rend(), [](const TStoreProblem& row) { return row.Error; });
    if (last != list.rend() && last->ErrorCode == error.ErrorCode) *last = error;
}

// Whether what the error's message quotes names a local of the block: the server's list quotes
// the session variable that stood in for it there (see WithLocalNames).
bool QuotesALocal(const std::string& message, const IBlock& block) {
    const std::size_t open = message.find('\'');
    const std::size_t close = message.rfind('\'');
    if (open == std::string::npos || close <= open) return false;
    const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = open + 1; at < close;) {
        std::size_t end = at;
        while (end < close && isNamePart(message[end]))
            ++end;
        if (end > at &&
            dynamic_cast<const TDBAVariable*>(block.FindSymbol(message.substr(at, end - at)).get()))
            return true;
        at = end + 1;
    }
    return false;
}

// Whether the trail is the one the error left.
bool InFailureTrail(const std::vector<TStoreProblem>& trail, const TStoreProblem& error) {
    return std::any_of(trail.begin(), trail.end(),
                       [&error](const TStoreProblem& row) { return IsTheError(row, error); });
}

TConditionLevel LevelOf(bool warning, const TStoreProblem& condition) {
    if (!warning) return TConditionLevel::Error;
    return condition.Note ? TConditionLevel::Note : TConditionLevel::Warning;
}

// Whether the block's DEFAULTs are running, before any of its handlers is declared.
bool IsDeclaring(TRoutine& routine, const IDBABlock& block) {
    const std::vector<const IBlock*>& declaring = DBAProgramOf(routine).DeclaringBlocks();
    return std::find(declaring.begin(), declaring.end(), static_cast<const IBlock*>(&block)) !=
           declaring.end();
}

// The handler that takes the condition raised in the block of the routine level at that call depth
// (the running one's unless told), leaving out the blocks whose handler is running; null for none.
// As on the server, the handler the routine's text chooses decides: one not declared yet takes
// nothing, and no handler further out is asked instead.
TDBAHandler* HandlerFor(TRoutine& routine, const std::shared_ptr<IBlock>& block, bool warning,
                        const TStoreProblem& condition, std::optional<int> frame = std::nullopt) {
    // Held only where the search goes on past a running handler's block.
    std::shared_ptr<IBlock> parent;
    for (IBlock* current = block.get(); IDBABlock* dbaBlock = current ? AsDBABlock(*current) : nullptr;) {
        TDBAHandler* handler =
            dbaBlock->FindHandler(condition.ErrorCode, condition.SQLState, LevelOf(warning, condition));
        // Mostly no block declares one: the running handlers are asked only where one does.
        if (!handler) return nullptr;
        const int depth = frame ? *frame : DBAProgramOf(routine).CallDepth();
        if (!IsHandlerBlockActive(ActiveHandlers(routine), *handler->Block(), depth))
            return IsDeclaring(routine, *handler->Block()) ? nullptr : handler;
        parent = handler->Block()->GetParent();
        current = parent.get();
    }
    return nullptr;
}

// "[HANDLED]" output, the handler's body in its declaring block, then EExitBlock for an EXIT handler.
// `others` are the other conditions of the statement: for a warning-level one all it raised, for an
// error the debugger raised itself those before it.
void RunHandler(TRoutine& routine, TDBAHandler& handler, const std::shared_ptr<IStatement>& statement,
                bool warning, const TStoreProblem& condition, const std::shared_ptr<IDebugger>& debugger,
                const std::vector<TStoreProblem>& others = {}) {
    const std::string& sqlState = condition.SQLState;
    const int errorCode = condition.ErrorCode;
    const std::string& message = condition.Message;
    const std::shared_ptr<IDBABlock> declaringBlock = handler.Block();
    debugger->Output(mkInformation,
                     rtl::Utf8ToUtf16("[HANDLED]" + ConditionText(errorCode, sqlState, message)), nullptr,
                     statement, routine);
    // The handler's statements read the condition they handle, which replaces the list; after them
    // the routine reads no warnings.
    TDBAProgram& program = DBAProgramOf(routine);
    program.CountHandlerTaken(routine);
    // An error that left called routines comes with where each stood, and with what a RESIGNAL
    // there or in the routine itself added to.
    std::vector<TStoreProblem> trail = std::exchange(program.FailureTrail(), {});
    if (warning || !InFailureTrail(trail, condition)) trail.clear();
    // The handler reads every condition of the statement.
    if (warning && others.size() > 1) {
        trail = others;
    } else if (!warning && trail.empty() && !condition.Listed && !others.empty()) {
        trail = others;
        trail.push_back(condition);
    }
    std::vector<TStoreProblem> read = trail;
    if (!warning && trail.empty() && condition.Listed) {
        // The server's list holds the error after what its statement raised before it, as the
        // handler reads it.
        program.PendingServerConditions().reset();
    } else {
        program.PendingCondition() = TDBAProgram::TPendingCondition{warning, condition, std::move(trail)};
    }
    program.SetServerWarningsKept(true);
    const int raisedBefore = program.ConditionsRaised();
    {
        // If the body ends by an error, whatever takes over next may read the list.
        rtl::UndoGuard leaveCondition([&program] { LeavePendingCondition(program); });
        const TActiveHandlerGuard active(ActiveHandlers(routine), handler, message, warning, sqlState,
                                         errorCode, program.CallDepth(), std::move(read));
        // In a list of its own, so that the debugger stops on the body as on any statement.
        const auto body = std::make_shared<TCompositeStatement>();
        body->Add(handler.Body());
        ExecuteInContext(routine, declaringBlock, body, debugger);
        leaveCondition.Dismiss();
    }
    // Not read: the list goes empty below all the same.
    program.PendingCondition().reset();
    // The conditions the body raised and left unhandled stay in the list, as on the server; the one
    // it handled goes, emptied by the routine's next round trip rather than one of its own.
    if (program.ConditionsRaised() == raisedBefore && program.ServerWarningsKept()) {
        program.PendingServerConditions().emplace();
        program.SetServerWarningsKept(false);
    }
    if (handler.Kind() == hkExit) throw EExitBlock(declaringBlock->GetIdentity());
}

bool AnyHandlerFor(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                   const std::vector<TStoreProblem>& warnings) {
    return std::any_of(warnings.begin(), warnings.end(), [&](const TStoreProblem& warning) {
        return HandlerFor(routine, block, true, warning) != nullptr;
    });
}

// The server keeps the first max_error_count conditions of a statement, and a warning it does not
// keep activates no handler. Asked only where a handler could take one.
void KeepAsTheServerKeeps(core::IDBAConnection& connection, TRoutine& routine,
                          const std::shared_ptr<IBlock>& block, std::vector<TStoreProblem>& warnings) {
    if (!AnyHandlerFor(routine, block, warnings)) return;
    const std::int64_t kept =
        core::VariantToInt64(connection.Evaluate(u"@@max_error_count", true, 0)->AsInteger());
    if (kept < static_cast<std::int64_t>(warnings.size())) warnings.resize(static_cast<std::size_t>(kept));
}

// The list the stores left, for the routine to read. A handler reads it now, and the user's own
// expression at a stop must not leave it in the routine's place; otherwise it goes to the server
// before the routine's next round trip, at a stop or at the end of the run, whichever comes first,
// so that a loop of local stores that warn sends nothing for them.
void LeaveStoreWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                        std::vector<TStoreProblem>& warnings) {
    TDBAProgram& program = DBAProgramOf(routine);
    if (AnyHandlerFor(routine, block, warnings) ||
        program.UsersEvaluationDepth() == program.CallStack().Count()) {
        core::IDBAConnection& connection = RoutineConnection(routine);
        KeepAsTheServerKeeps(connection, routine, block, warnings);
        LeaveListToRead(program, warnings);
        return;
    }
    FlushHeldWarnings(program);
    program.AnsweredList().reset();
    // It replaces whatever list was still to be left.
    program.PendingCondition().reset();
    program.PendingServerConditions() = warnings;
}

} // namespace

bool DispatchWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                      const std::shared_ptr<IDebugger>& debugger,
                      const std::shared_ptr<IStatement>& statement,
                      const std::vector<TStoreProblem>& warnings) {
    TDBAProgram& program = DBAProgramOf(routine);
    FlushHeldWarnings(program);
    // The user's own expression takes no handler of the routine's, nor counts as its statement.
    if (program.UsersEvaluationDepth() == program.CallStack().Count()) return false;
    program.CountRaisedConditions();
    // As on the server, one statement activates one handler at most: the one found for the last
    // condition that has one, which the server takes for the most substantial.
    TDBAHandler* chosen = nullptr;
    const TStoreProblem* taken = nullptr;
    for (const TStoreProblem& warning : warnings)
        if (TDBAHandler* handler = HandlerFor(routine, block, true, warning)) {
            chosen = handler;
            taken = &warning;
        }
    if (chosen) {
        RunHandler(routine, *chosen, statement, true, *taken, debugger, warnings);
        return true;
    }
    for (const TStoreProblem& warning : warnings)
        if (!warning.Reported)
            debugger->OutputShared(WarningKind(warning), WideWarningText(warning), statement, routine);
    return false;
}

bool DispatchLeftStoreWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                               const std::shared_ptr<IDebugger>& debugger,
                               const std::shared_ptr<IStatement>& statement) {
    std::vector<TStoreProblem> warnings;
    warnings.swap(routine.Program().StoreWarnings());
    // As on the server, they replace the list, which the statement leaving them empties first.
    const auto listed = [](const TStoreProblem& warning) { return warning.Listed; };
    if (!std::all_of(warnings.begin(), warnings.end(), listed)) LeaveStoreWarnings(routine, block, warnings);
    DBAProgramOf(routine).SetServerWarningsKept(true);
    return DispatchWarnings(routine, block, debugger, statement, warnings);
}

namespace {

// The columns of a result whose rows failed, without a row.
class THeadingsDataSet : public data::TDataSet {
public:
    explicit THeadingsDataSet(std::vector<std::string> headings)
        : data::TDataSet(nullptr), headings_(std::move(headings)) {}
    ~THeadingsDataSet() override {
        Destroying();
        Close();
    }

    using data::TDataSet::GetFieldData;
    bool GetFieldData(data::TField*, void*) override { return false; }

protected:
    data::TRecordBuffer AllocRecordBuffer() override { return new uint8_t[1](); }
    void FreeRecordBuffer(data::TRecordBuffer& buffer) override {
        delete[] buffer;
        buffer = nullptr;
    }
    data::TGetResult GetRecord(data::TRecordBuffer, data::TGetMode mode, bool) override {
        return mode == data::gmPrior ? data::grBOF : data::grEOF;
    }
    void InternalOpen() override {
        InternalInitFieldDefs();
        if (DefaultFields()) {
            CreateFields();
            for (int i = 0; i < FieldCount(); ++i)
                Fields()[i]->SetDisplayLabel(headings_[static_cast<size_t>(i)]);
        }
        BindFields(true);
        open_ = true;
    }
    void InternalClose() override {
        open_ = false;
        BindFields(false);
        if (DefaultFields()) DestroyFields();
    }
    void InternalInitFieldDefs() override {
        FieldDefs().BeginUpdate();
        FieldDefs().Clear();
        // Field names must be unique; the headings keep a repeated name.
        for (size_t i = 0; i < headings_.size(); ++i)
            FieldDefs().Add("c" + std::to_string(i), data::ftString, 1);
        FieldDefs().EndUpdate();
    }
    bool IsCursorOpen() const override { return open_; }
    void InternalFirst() override {}
    void InternalLast() override {}
    void InternalGotoBookmark(const void*) override {}
    void InternalSetToRecord(data::TRecordBuffer) override {}
    void GetBookmarkData(data::TRecordBuffer, void*) const override {}
    void SetBookmarkData(data::TRecordBuffer, const void*) override {}
    data::TBookmarkFlag GetBookmarkFlag(data::TRecordBuffer) const override { return data::bfEOF; }
    void SetBookmarkFlag(data::TRecordBuffer, data::TBookmarkFlag) override {}
    int GetRecordCount() const override { return 0; }
    bool GetCanModify() const override { return false; }

private:
    std::vector<std::string> headings_;
    bool open_ = false;
};

// What the server sends of a result whose rows failed when a handler takes the error.
class THeadingsResult : public core::IQueryResult {
public:
    explicit THeadingsResult(std::vector<std::string> headings) : dataSet_(std::move(headings)) {
        dataSet_.Open();
    }

    data::TDataSet* GetDataSet() override { return &dataSet_; }
    std::uint32_t ExecutionTime() override { return 0; }
    std::int64_t RowCount() override { return 0; }
    bool HasResultSet() override { return true; }
    bool HasMoreResults() override { return false; }
    void NextResult() override { throw rtl::Exception("No more results"); }
    std::shared_ptr<core::IQueryResult> GetNextResult() override { throw rtl::Exception("No more results"); }
    int WarningCount() override { return 0; }

private:
    THeadingsDataSet dataSet_;
};

} // namespace

bool DispatchCondition(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                       const std::shared_ptr<IStatement>& statement, bool warning,
                       const TStoreProblem& condition, const std::shared_ptr<IDebugger>& debugger,
                       const std::vector<std::string>& headings, const std::vector<TStoreProblem>& before) {
    TDBAHandler* handler = HandlerFor(routine, block, warning, condition);
    if (!handler) return false;
    FlushHeldWarnings(DBAProgramOf(routine));
    // The server ends the result whose rows failed, its headings without rows, before the handler
    // runs; the debugger's own queries (an expression's value) show none.
    const auto sent = std::dynamic_pointer_cast<TDBAServerSideStatement>(statement);
    if (!headings.empty() && sent && sent->ReturnsRows()) {
        std::shared_ptr<core::IQueryResult> result = std::make_shared<THeadingsResult>(headings);
        RestoreVariableLabels(*result, sent->Variables());
        debugger->Output(mkQueryResult, u"", result, statement, routine);
    }
    RunHandler(routine, *handler, statement, warning, condition, debugger, before);
    return true;
}

void RestoreVariableLabels(core::IQueryResult& result, const TDBAVariables& variables) {
    // Without mirrored locals there is nothing to restore, and the rows need no data set yet.
    if (variables.Count() == 0 || !result.HasResultSet()) return;
    data::TDataSet* dataSet = result.GetDataSet();
    RTL_ASSERT(dataSet);
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        data::TField* field = dataSet->Fields()[i];
        std::string label = field->DisplayLabel();
        for (const auto& variable : variables)
            ReplaceWholeName(label, variable->SessionName(), variable->GetName());
        field->SetDisplayLabel(label);
    }
}

int ReportResults(std::shared_ptr<core::IQueryResult> result, const TDBAVariables& variables,
                  TRoutine& routine, const std::shared_ptr<IDebugger>& debugger,
                  const std::shared_ptr<IStatement>& statement, bool reportRowless,
                  std::shared_ptr<core::IQueryResult>* trailing) {
    // A result is handed over only when this thread is done with it, the next one taken: the
    // receiver may read or free it at once, on its own thread.
    for (;;) {
        // Asked once: most replies are one result without rows. Whether more follow is asked where
        // it is needed: taking the next result changes the answer.
        const bool hasRows = result->HasResultSet();
        const bool report = reportRowless || hasRows;
        if (hasRows) RestoreVariableLabels(*result, variables);
        const auto handOver = [&] {
            if (!report) return;
            // A lone reply without rows is all counts: they go, and it is freed here, on its own
            // thread, which costs the allocator far less.
            if (!hasRows && !result->HasMoreResults())
                debugger->OutputRowless({result->RowCount(), result->WarningCount(), result->ExecutionTime()},
                                        statement, routine);
            else
                debugger->Output(mkQueryResult, u"", result, statement, routine);
        };
        std::shared_ptr<core::IQueryResult> next;
        try {
            if (result->HasMoreResults()) next = result->GetNextResult();
            if (trailing && next && !next->HasMoreResults()) *trailing = std::exchange(next, nullptr);
        } catch (...) {
            handOver();
            throw;
        }
        // The last result's count is the statement's, read before the result is handed over.
        const int warningCount = next ? 0 : result->WarningCount();
        handOver();
        if (!next) return warningCount;
        result = std::move(next);
        // Only the first result of a statement stands for it without rows; later ones without rows
        // are the status of a procedure call.
        reportRowless = false;
    }
}

std::shared_ptr<core::IRODataValue> EvaluateInContext(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                                                      const std::shared_ptr<IDebugger>& debugger,
                                                      const std::shared_ptr<IExpression>& expression,
                                                      TEvaluationMode mode,
                                                      const std::shared_ptr<IStatement>& statement) {
    TDBAExpressionInterpreter interpreter(routine, debugger, block, &statement);
    interpreter.SetMode(mode);
    return interpreter.Evaluate(expression);
}

void ExecuteInContext(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                      const std::shared_ptr<IStatement>& statement,
                      const std::shared_ptr<IDebugger>& debugger) {
    TDBAStatementInterpreter(routine, debugger, block).Execute(statement);
}

// ---- expressions

TDBAExpressionInterpreter::TDBAExpressionInterpreter(TRoutine& routine, std::shared_ptr<IDebugger> debugger,
                                                     std::shared_ptr<IBlock> block,
                                                     const std::shared_ptr<IStatement>* statement)
    : TExpressionInterpreter(routine, std::move(debugger), std::move(block)), statement_(statement) {}

std::shared_ptr<IStatement> TDBAExpressionInterpreter::WarningStatement() const {
    if (statement_ && *statement_) return *statement_;
    return Block();
}

void TDBAExpressionInterpreter::VisitFunctionCall(const std::shared_ptr<IFunctionCall>& call) {
    TDBAProgram& program = DBAProgramOf(Routine());
    // The call takes the connection itself: one run on the server carries what the list awaits.
    core::IDBAConnection& connection = *program.Connection();
    std::shared_ptr<core::IRODataValue> result;
    const int raisedBefore = program.ConditionsRaised();
    try {
        TFunctionCaller caller(call);
        CallRoutine(caller, Routine(), Block(), Debugger(), WarningStatement());
    } catch (const EReturn& returned) {
        result = returned.Value();
    }
    RTL_ASSERT_MSG(result, "a function call ended without a result");
    // An interpreted function's statements have had their warning pass; as on the server, their
    // warnings empty the caller's list, and with none the list is as its statements left it: what
    // the list kept is not raised again. One run on the server had the list emptied first.
    if (program.ConditionsRaised() != raisedBefore)
        ForgetKeptWarnings(connection, program);
    else if (program.ServerWarningsKept())
        return SetResult(result);
    ProcessServerWarnings(connection, Routine(), Block(), Debugger(), WarningStatement());
    DispatchStoreWarnings(Routine(), Block(), Debugger(), WarningStatement());
    SetResult(result);
}

void TDBAExpressionInterpreter::VisitMirroredVariable(const std::shared_ptr<TDBAVariable>& variable) {
    SetResult(variable->GetValue());
}

namespace {

// The query of an expression that gives the value as it shows in its first column and, in its
// second, the digits the server worked it out to, evaluated once: a user variable the expression is
// assigned to keeps them, where the derived table's column has the type's decimals.
std::string WorkingDigitsQuery(const std::string& sent) {
    return "select x.ExpressionValue, concat(@debugger_internal_working_digits) as WorkingDigits from "
           "(select @debugger_internal_working_digits := (" +
           sent + ") as ExpressionValue) as x";
}

// The value as the server worked it out, from the user variable where the derived table's column
// may have cut it (a quotient's text beyond 30 decimals, a number past 65 digits): a DECIMAL shows
// its column's decimals and keeps the digits the server holds; any other value as it shows.
std::shared_ptr<core::IRODataValue> WithWorkingDigits(const std::shared_ptr<core::IRODataValue>& shown,
                                                      const core::IRODataValue& worked,
                                                      core::TDataConverter& converter,
                                                      const TRoutine& routine) {
    const core::TDatatypeCharacteristics& type = shown->GetCharacteristics();
    if (shown->IsNull() || worked.IsNull()) return shown;
    if (type.DataType == core::dtString && !core::IsBitType(type))
        return std::make_shared<core::TRODataValue>(worked.AsString(), type, &converter);
    if (!core::IsDecimalType(type)) return shown;
    const std::optional<rtl::TDecimal> digits = rtl::TDecimal::FromText(worked.AsString().AsString());
    if (!digits) return shown;
    return routine.Program().ValueFactory().CreateDecimal(*digits, type.Scale);
}

} // namespace

void TDBAExpressionInterpreter::VisitServerSideExpression(
    const std::shared_ptr<TDBAServerSideExpression>& expression) {
    TDBAProgram& program = DBAProgramOf(Routine());
    program.ServerCalls(expression->CalledFunctions(), Routine(), *Debugger(), WarningStatement());
    std::string leading;
    core::IDBAConnection& connection = ConnectionKeepingAnswered(Routine(), leading);
    // A limited expression's text changes with its counts.
    const auto* limited = dynamic_cast<const TDBALimitedServerSideExpression*>(expression.get());
    const std::string runText = limited ? rtl::Utf16ToUtf8(limited->RunText()) : std::string();
    const std::string& text = limited ? runText : expression->SentText();
    // Its own warnings are counted from an empty list, unless it reads the list's counts: the
    // server's reply counts its own warnings all the same.
    const std::vector<TStoreProblem> kept = KeptWarnings(connection, program);
    if (!(limited ? ReadsConditionCounts(text) : expression->ReadsCounts()))
        ForgetKeptWarnings(connection, program);
    // A changed integer local goes as its value, as in a change of a table.
    TDBAVariables pushed(false);
    std::string room;
    const bool workingDigits = (limited ? MayHoldWorkingDigits(text) : expression->HoldsWorkingDigits()) &&
                               AssignsInQueriesQuietly(connection.ServerVersion());
    // Most evaluations send the expression's kept query, with the values of its changed locals made
    // in place in one pass where there are any.
    const bool keptQuery = !limited && !workingDigits && expression->DeclaredLocals().Count() == 0;
    const std::string& sent =
        keptQuery
            ? SentText(expression->SelectText(), expression->SelectPlaces(), expression->Variables(),
                       TDBAVariables(false), true, pushed, room)
            : SentText(text, limited ? NamePlaces(text, expression->Variables()) : expression->SentPlaces(),
                       expression->Variables(), TDBAVariables(false), true, pushed, room);
    std::string made;
    if (!keptQuery) {
        made = workingDigits ? WorkingDigitsQuery(sent) : "select (" + sent + ") as ExpressionValue";
        if (expression->DeclaredLocals().Count() > 0)
            made = InDeclaringBlock(made, {expression->DeclaredLocals(), TDBAVariables(false)});
    }
    const std::string& query = keptQuery ? sent : made;
    // The query's reply counts its own warnings, and an expression writes no local: nothing is read
    // back. Its fields keep the server's exact text.
    const auto result = QueryWithPush(connection, pushed, query, leading);
    auto value = connection.FirstRowValue(*result, 0);
    if (workingDigits)
        value = WithWorkingDigits(value, *connection.FirstRowValue(*result, 1), connection.GetDataConverter(),
                                  Routine());
    const int replyWarningCount = result->WarningCount();
    std::optional<std::vector<TStoreProblem>> listed;
    // No program: a routine's SET or condition leaves the counts of its last statement as they are,
    // whatever query evaluates it here.
    const int readBackWarningCount =
        RestoreKeptWarnings(connection, program, kept,
                            PullVariablesWithWarningCount(connection, TDBAVariables(false), nullptr, false,
                                                          replyWarningCount, {}, &listed));
    // As the server's strict store, the store of the value fails with the first warning it raised.
    const int ownWarningCount =
        replyWarningCount == kWarningCountUnknown ? readBackWarningCount : replyWarningCount;
    if (Mode() != emDefault && ownWarningCount > 0) {
        listed = ReplyWarnings(connection, ownWarningCount, std::move(listed));
        for (const TStoreProblem& warning : *listed)
            if (FailsStrictStore(warning))
                core::RaiseDBAError(warning.Message, warning.ErrorCode, warning.SQLState);
    }
    // As on the server, a handler runs once the whole statement has run, its store too: what the
    // expression raised waits with what the statement's stores raise.
    std::vector<TStoreProblem> warnings =
        OwnReplyWarnings(connection, Routine(), replyWarningCount, readBackWarningCount, std::move(listed));
    for (TStoreProblem& warning : warnings)
        warning.Listed = true;
    std::vector<TStoreProblem>& statementWarnings = Routine().Program().StoreWarnings();
    statementWarnings.insert(statementWarnings.end(), std::make_move_iterator(warnings.begin()),
                             std::make_move_iterator(warnings.end()));
    SetResult(value);
}

namespace {

// Whether a handler in scope could take a warning or a note: one for more than SQLEXCEPTION.
bool WarningHandlerInScope(std::shared_ptr<IBlock> block) {
    for (; const auto dbaBlock = std::dynamic_pointer_cast<IDBABlock>(block); block = block->GetParent())
        for (int i = 0; i < dbaBlock->HandlerCount(); ++i) {
            const TDBAHandler& handler = dbaBlock->GetHandler(i);
            for (int j = 0; j < handler.ConditionCount(); ++j)
                if (!dynamic_cast<const TSQLExceptionConditionValue*>(&handler.GetCondition(j))) return true;
        }
    return false;
}

// Where no handler could take the warnings a statement's reply counted, their output waits for the
// routine's next round trip to list them (see TDBAProgram::HeldWarnings); whether it does.
bool HoldReplyWarnings(TRoutine& routine, const std::shared_ptr<IBlock>& block,
                       const std::shared_ptr<IDebugger>& debugger,
                       const std::shared_ptr<IStatement>& statement, int replyWarningCount) {
    TDBAProgram& program = DBAProgramOf(routine);
    if (replyWarningCount <= 0 || program.UsersEvaluationDepth() == program.CallStack().Count() ||
        WarningHandlerInScope(block))
        return false;
    // As their dispatch: the list stays the statement's, and they count as raised.
    program.SetServerWarningsKept(true);
    program.CountRaisedConditions();
    program.HeldWarnings() = TDBAProgram::THeldWarnings{&routine, debugger, statement, replyWarningCount};
    return true;
}

// A SHOW WARNINGS, SHOW ERRORS or SHOW COUNT(*) of either, as its text reads the list.
struct TDiagnosticsRead {
    bool Errors;
    bool Count;
    std::uint64_t Offset;
    std::uint64_t Limit;
};

std::optional<TDiagnosticsRead> DiagnosticsReadOf(std::string_view text) {
    // Words and digits whole, any other mark alone; blanks part them.
    std::vector<std::string> tokens;
    for (std::size_t at = 0; at < text.size();) {
        const auto isWord = [&text](std::size_t i) {
            return std::isalnum(static_cast<unsigned char>(text[i]));
        };
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        if (isWord(at))
            while (end < text.size() && isWord(end))
                ++end;
        tokens.emplace_back(text.substr(at, end - at));
        at = end;
    }
    if (!tokens.empty() && tokens.back() == ";") tokens.pop_back();
    std::size_t next = 0;
    const auto take = [&](std::string_view token) {
        if (next >= tokens.size() || !core::SameText(tokens[next], token)) return false;
        ++next;
        return true;
    };
    const auto number = [&](std::uint64_t& value) {
        if (next >= tokens.size() || !std::isdigit(static_cast<unsigned char>(tokens[next][0]))) return false;
        value = std::strtoull(tokens[next++].c_str(), nullptr, 10);
        return true;
    };
    if (!take("SHOW")) return {};
    TDiagnosticsRead read{false, take("COUNT"), 0, std::numeric_limits<std::uint64_t>::max()};
    if (read.Count && !(take("(") && take("*") && take(")"))) return {};
    read.Errors = take("ERRORS");
    if (!read.Errors && !take("WARNINGS")) return {};
    if (!read.Count && take("LIMIT")) {
        if (!number(read.Limit)) return {};
        if (take(",")) {
            read.Offset = read.Limit;
            if (!number(read.Limit)) return {};
        }
    }
    if (next != tokens.size()) return {};
    return read;
}

// A query without a table, which leaves the server's list as it is, whose result is the one the
// server would send for the read of the conditions.
std::string AnswerText(const TDiagnosticsRead& read, const std::vector<TStoreProblem>& conditions) {
    std::vector<const TStoreProblem*> rows;
    for (const TStoreProblem& condition : conditions)
        if (!read.Errors || condition.Error) rows.push_back(&condition);
    if (read.Count)
        // The OR makes the column the server's BIGINT UNSIGNED.
        return rtl::Format("SELECT CAST(%d AS UNSIGNED) | 0 AS `@@session.%s_count`",
                           static_cast<int>(rows.size()), read.Errors ? "error" : "warning");
    constexpr const char* kRow = "SELECT CAST('%s' AS CHAR(7)) AS Level, CAST(%d AS UNSIGNED) AS Code, "
                                 "CAST(CONVERT(X'%s' USING utf8mb4) AS CHAR(512)) AS Message";
    std::string text;
    for (std::uint64_t i = read.Offset; i < rows.size() && i - read.Offset < read.Limit; ++i) {
        const TStoreProblem& row = *rows[i];
        core::AppendWithDelimiter(text,
                                  rtl::Format(kRow,
                                              row.Error  ? "Error"
                                              : row.Note ? "Note"
                                                         : "Warning",
                                              row.ErrorCode, core::BytesToHex(row.Message)),
                                  " UNION ALL ");
    }
    // A four-digit code makes the column the server's INT(4) UNSIGNED.
    return text.empty() ? rtl::Format(kRow, "", 1000, "") + " FROM DUAL WHERE 0" : text;
}

// The answered list stays after a statement that raised nothing, unchecked: one that reads a table
// empties the server's list, which the next diagnostics statement finds by its count, rather than a
// round trip after each statement.
void KeepAnsweredList(TDBAProgram& program, std::optional<TDBAProgram::TAnsweredList>&& answered,
                      int replyWarningCount) {
    if (!answered || replyWarningCount != 0) return;
    answered->Checked = false;
    program.AnsweredList() = std::move(answered);
}

} // namespace

// ---- statements

std::unique_ptr<TStatementInterpreter>
TDBAStatementInterpreter::CreateNestedInterpreter(TRoutine& routine, const std::shared_ptr<IBlock>& block) {
    return std::make_unique<TDBAStatementInterpreter>(routine, Debugger(), block);
}

std::shared_ptr<core::IRODataValue>
TDBAStatementInterpreter::EvaluateExpression(const std::shared_ptr<IExpression>& expression,
                                             TEvaluationMode mode) {
    auto value = Evaluator(mode).Evaluate(expression);
    // What reading text as a number left; a store's value leaves it with what the store leaves.
    if (!storing_) DispatchStoreWarnings(Routine(), Block(), Debugger(), CurrentStatement());
    return value;
}

TDBAExpressionInterpreter& TDBAStatementInterpreter::Evaluator(TEvaluationMode mode) {
    if (!evaluator_) evaluator_.emplace(Routine(), Debugger(), Block());
    evaluator_->SetStatement(CurrentStatement());
    evaluator_->SetMode(mode);
    return *evaluator_;
}

template <class TDecide>
auto TDBAStatementInterpreter::Deciding(const TDecide& decide) {
    const TDBAProgram& program = DBAProgramOf(Routine());
    const int takenBefore = program.HandlersTaken(Routine());
    auto decision = decide();
    DispatchStoreWarnings(Routine(), Block(), Debugger(), CurrentStatement());
    if (program.HandlersTaken(Routine()) != takenBefore) throw EFlowStatementAbandoned();
    return decision;
}

bool TDBAStatementInterpreter::Holds(const std::shared_ptr<IExpression>& condition,
                                     const std::shared_ptr<core::IRODataValue>& selector) {
    TDBAExpressionInterpreter& evaluator = Evaluator(emDefault);
    // The usual loop test warns of nothing and runs no handler: nothing to decide after it, where
    // no warning waits from before.
    if (!selector && Routine().Program().StoreWarnings().empty())
        if (const auto held = evaluator.HoldsInPlace(condition)) return *held;
    return Deciding([&] { return evaluator.Holds(condition, selector); });
}

std::shared_ptr<core::IRODataValue>
TDBAStatementInterpreter::EvaluateSelector(const std::shared_ptr<IExpression>& selector) {
    return Deciding([&] { return EvaluateExpression(selector, emDefault); });
}

bool TDBAStatementInterpreter::HandleException(rtl::Exception& exception,
                                               const std::shared_ptr<IStatement>& statement) {
    if (dynamic_cast<const EFlowStatementAbandoned*>(&exception)) return true;
    // What the statements before it warned of comes first.
    FlushHeldWarnings(DBAProgramOf(Routine()));
    if (auto* serverError = dynamic_cast<core::EDBAConnectionException*>(&exception))
        return HandleServerError(*serverError, statement);
    return TStatementInterpreter::HandleException(exception, statement);
}

bool TDBAStatementInterpreter::HandleServerError(core::EDBAConnectionException& exception,
                                                 const std::shared_ptr<IStatement>& statement) {
    if (exception.Handled()) return false;
    TDBAProgram& program = DBAProgramOf(Routine());
    program.CountRaisedConditions();
    Routine().Program().StoreWarnings().clear();
    const std::vector<TStoreProblem> before = std::exchange(program.ConditionsBeforeError(), {});
    program.SetServerWarningsKept(false);
    // A statement that failed counts no rows.
    if (const auto& rowCount = program.RowCount())
        rowCount->SetValue(Routine().Program().ValueFactory().CreateInteger(-1));
    // The server's own error is in its list, after what the statement raised before it.
    const TStoreProblem error{exception.ErrorCode(),
                              exception.SQLState(),
                              exception.ErrorMessage(),
                              false,
                              true,
                              !exception.Emulated() && !IsClientError(exception.ErrorCode())};
    // A DEFAULT's error is raised in the block it declares, whose own handlers are not declared yet.
    const auto declared = std::dynamic_pointer_cast<IBlock>(statement);
    const std::vector<const IBlock*>& declaring = program.DeclaringBlocks();
    const bool inDeclarations = declared && !declaring.empty() && declaring.back() == declared.get();
    // A handler reads the error as the user is told it: from a list the debugger leaves, where the
    // server's names a session variable.
    TStoreProblem taken = error;
    // So does one where the server's list traces the block a statement went in.
    const auto* sent = dynamic_cast<const TDBAServerSideStatement*>(statement.get());
    taken.Listed =
        error.Listed && !QuotesALocal(error.Message, *Block()) && !(sent && sent->InDeclaringBlock());
    if (DispatchCondition(Routine(), inDeclarations ? declared : Block(), statement, false, taken, Debugger(),
                          exception.Headings(), before))
        return true;
    core::IDBAConnection& connection = RoutineConnection(Routine());
    exception.SetHandled(true);
    std::vector<TStoreProblem>& trail = program.FailureTrail();
    if (InFailureTrail(trail, error) || !error.Listed) ClearServerWarnings(connection);
    if (!InFailureTrail(trail, error)) {
        // What the statement left: the server's list for its own error, else what the engine raised
        // before it; then the error.
        trail = error.Listed ? ServerWarningsThenClear(connection) : before;
        ListTheErrorAsTold(trail, error);
        if (!InFailureTrail(trail, error)) trail.push_back(error);
        // The user sees them ahead of the error, as the server keeps them.
        for (const TStoreProblem& condition : trail) {
            if (IsTheError(condition, error)) break;
            if (!condition.Reported)
                Debugger()->OutputShared(WarningKind(condition), WideWarningText(condition), statement,
                                         Routine());
        }
    }
    if (&Routine() != &program.MainRoutine()) {
        trail.push_back(
            {kNoteRoutineLine, "01000",
             rtl::Format("At line %d in %s", BeginLine(*statement), UnquotedQualifiedName(Routine())), true});
        if (exception.TakenBy().empty()) FindHandlerFurtherOut(exception);
        return false;
    }
    // The run fails: the session's list is the server's after the failed call.
    LeaveServerConditions(connection, std::exchange(trail, {}));
    return false;
}

void TDBAStatementInterpreter::FindHandlerFurtherOut(core::EDBAConnectionException& exception) {
    TDBAProgram& program = DBAProgramOf(Routine());
    const TStoreProblem error{exception.ErrorCode(), exception.SQLState(), exception.ErrorMessage()};
    const std::vector<TDBAProgram::TCallSite>& sites = program.CallSites();
    // An expression of the user's at a stop is no statement of the routine it stopped in.
    const int outermost = program.UsersEvaluationDepth() ? *program.UsersEvaluationDepth() + 1 : 0;
    for (int depth = static_cast<int>(sites.size()) - 1; depth >= outermost; --depth) {
        const TDBAProgram::TCallSite& site = sites[static_cast<std::size_t>(depth)];
        const TDBAHandler* handler = HandlerFor(*site.Caller, site.Block, false, error, depth);
        if (!handler) continue;
        const std::string name = program.RoutineDisplayName(*site.Caller);
        exception.SetTakenBy(rtl::Format("the %s handler of %s",
                                         handler->Kind() == hkExit ? "EXIT" : "CONTINUE",
                                         site.Caller == &program.MainRoutine() ? name : "`" + name + "`"));
        return;
    }
}

void TDBAStatementInterpreter::ResetBlockVariables(const std::shared_ptr<IBlock>& block) {
    {
        std::vector<const IBlock*>& declaring = DBAProgramOf(Routine()).DeclaringBlocks();
        declaring.push_back(block.get());
        const rtl::ScopeExit declared([&declaring] { declaring.pop_back(); });
        TStatementInterpreter::ResetBlockVariables(block);
    }
    if (const auto dbaBlock = std::dynamic_pointer_cast<IDBABlock>(block))
        for (int i = 0; i < dbaBlock->CursorCount(); ++i)
            dbaBlock->GetCursor(i).DataSet().Close();
}

void TDBAStatementInterpreter::VisitRoutineCall(const std::shared_ptr<IRoutineCall>& statement) {
    if (const auto* call = dynamic_cast<const TDBARoutineCall*>(statement.get()); call && call->RefusalCode())
        core::RaiseMySQLError(call->RefusalMessage(), call->RefusalCode());
    TProcedureCaller caller(statement);
    CallRoutine(caller, Routine(), Block(), Debugger(), statement);
    // A procedure the server ran may have changed what a table or function name is.
    DBAProgramOf(Routine()).FoldedIntoObjects().Forget();
    // What the OUT arguments' stores cut or clamped.
    DispatchStoreWarnings(Routine(), Block(), Debugger(), statement);
}

void TDBAStatementInterpreter::ResetVariable(ICustomVariable& variable,
                                             const std::shared_ptr<IBlock>& block) {
    TStatementInterpreter::ResetVariable(variable, block);
    // Each declaration is a statement of its own.
    DispatchStoreWarnings(Routine(), block, Debugger(), block);
}

void TDBAStatementInterpreter::VisitAssignation(const std::shared_ptr<IAssignation>& statement) {
    {
        // The value's warnings and the store's are one statement's list, in that order.
        const bool outer = std::exchange(storing_, true);
        const rtl::ScopeExit restore([&] { storing_ = outer; });
        TStatementInterpreter::VisitAssignation(statement);
    }
    // A setting of the server: a system variable, also where written with "@@". Most targets are
    // locals, told without a cast.
    const IAssignable& target = *statement->GetTarget();
    const auto* setting =
        target.TypedVariable() ? nullptr : dynamic_cast<const TDBAExternalVariable*>(&target);
    // Only a system variable or a name written with "@@" sets the server: a loop's SET of a user
    // variable, told by its exact class, goes without a cast or the search of its name.
    const auto isSystem = [](const TDBAExternalVariable& variable) {
        return typeid(variable) != typeid(TDBAUserVariable) &&
               dynamic_cast<const TDBASystemVariable*>(&variable) != nullptr;
    };
    if (setting && (isSystem(*setting) || setting->GetName().starts_with("@@")))
        if (const unsigned named = FollowedSettingsNamed(setting->GetName())) FollowSettings(named);
    // Asked before the statement is taken as a statement: that copy changes a reference count.
    if (!Routine().Program().StoreWarnings().empty())
        DispatchLeftStoreWarnings(Routine(), Block(), Debugger(), statement);
}

void TDBAStatementInterpreter::VisitDOStatement(const std::shared_ptr<IDOStatement>& statement) {
    TStatementInterpreter::VisitDOStatement(statement);
    if (const auto& rowCount = DBAProgramOf(Routine()).RowCount())
        rowCount->SetValue(Routine().Program().ValueFactory().CreateInteger(0));
}

void TDBAStatementInterpreter::FollowSettings(unsigned settings) {
    TDBAProgram& program = DBAProgramOf(Routine());
    // The main block has no mode of its own.
    if ((settings & fsSqlMode) && Routine().CreatedSqlMode())
        Routine().SetSqlMode(
            program.Connection()->Evaluate(u"@@SESSION.sql_mode", true, 0)->AsString().AsString());
    if (settings & fsDivPrecisionIncrement) program.ForgetDivPrecisionIncrement();
}

namespace {

constexpr int kErrorRecursiveFunction = 1424;

// A function the statement called ran on the server, where it may have recursed through a procedure
// the debugger runs: as on the server, that procedure's recursion may be refused first.
core::EDBAConnectionException AsTheServerRecurses(core::EDBAConnectionException error, TRoutine& routine) {
    if (error.ErrorCode() != kErrorRecursiveFunction || error.Emulated()) return error;
    core::IDBAConnection& connection = *DBAProgramOf(routine).Connection();
    auto refusal = ProcedureRecursionBehind(connection, routine.Program(), ServerWarnings(connection));
    return refusal ? std::move(*refusal) : std::move(error);
}

// The first of the warnings that reading the values raised which fails a stored routine's strict
// store of them; none where the routine's mode stores without failing.
const TStoreProblem* StrictStoreFailure(const TRoutine& routine, const std::vector<TStoreProblem>& warnings) {
    const TEvaluationMode mode = StoreEvaluationMode(routine);
    if (mode == emDefault || !routine.CreatedSqlMode()) return nullptr;
    for (const TStoreProblem& warning : warnings)
        if (FailsStrictStore(warning) && (mode == emStrict || warning.ErrorCode != kErrorDivisionByZero))
            return &warning;
    return nullptr;
}

} // namespace

void FailAfterTheStores(core::IDBAConnection& connection, TRoutine& routine,
                        const core::EDBAConnectionException& error, bool firstRowStored) {
    std::vector<TStoreProblem>& stored = routine.Program().StoreWarnings();
    const bool ownList = error.Emulated() || !stored.empty();
    if (!ownList && !(firstRowStored && StoreEvaluationMode(routine) != emDefault)) return;
    std::vector<TStoreProblem> listed = ServerWarnings(connection);
    // Its last error is what failed: the server's, or the overflow that stopped a second row. What
    // follows it is the failed statement's rollback (a function wrote to a table that cannot roll
    // back), no value's warning.
    const auto failed =
        std::find_if(listed.rbegin(), listed.rend(), [](const TStoreProblem& row) { return row.Error; });
    std::vector<TStoreProblem> rollback;
    if (failed != listed.rend()) {
        rollback.assign(failed.base(), listed.end());
        listed.erase(std::next(failed).base(), listed.end());
    }
    if (const TStoreProblem* failure = firstRowStored ? StrictStoreFailure(routine, listed) : nullptr)
        throw core::MySQLError(failure->Message, failure->ErrorCode);
    if (!ownList) return;
    listed.insert(listed.end(), std::make_move_iterator(stored.begin()),
                  std::make_move_iterator(stored.end()));
    listed.insert(listed.end(), std::make_move_iterator(rollback.begin()),
                  std::make_move_iterator(rollback.end()));
    stored.clear();
    DBAProgramOf(routine).ConditionsBeforeError() = std::move(listed);
    core::EDBAConnectionException raised(error.ErrorMessage(), error.ErrorCode(), error.SQLState());
    raised.SetEmulated(true);
    throw raised;
}

namespace {

// Whether the server runs the fold's statement again alike (see TFoldedIntoObjects). Its lookup
// empties the server's list: what the statements before held is output first, and what they left
// for the routine to read goes back.
[[gnu::cold, gnu::noinline]] bool AskRunsAgainAlike(TDBAProgram& program, TRoutine& routine,
                                                    const TFoldedInto& fold) {
    core::IDBAConnection& connection = *program.Connection();
    std::vector<TStoreProblem> kept;
    const bool alike =
        program.FoldedIntoObjects().RunsAgainAlike(connection, GetRoutineSchema(routine), fold, [&] {
            FlushHeldWarnings(program);
            kept = KeptWarnings(connection, program);
        });
    RestoreKeptWarnings(connection, program, kept, 0);
    return alike;
}

// The columns of a query's tables with the types of their ENUM and SET ones (see TColumnSources),
// asked as the fold's lookup is: unseen by the monitor, the server's list kept. A table the server cannot
// show has none: the query tells what is wrong with it.
[[gnu::cold, gnu::noinline]] void AskColumnTypes(TDBAProgram& program, const std::string& database,
                                                 const std::vector<std::string>& tables) {
    core::IDBAConnection& connection = *program.Connection();
    FlushHeldWarnings(program);
    const std::vector<TStoreProblem> kept = KeptWarnings(connection, program);
    {
        core::SetSQLMonitorEnabled(false);
        const rtl::ScopeExit monitorAgain([] { core::SetSQLMonitorEnabled(true); });
        for (const std::string& table : tables) {
            TFoldedIntoObjects::TColumnTypes columns;
            try {
                const auto results = connection.ExecuteQueries("SHOW COLUMNS FROM " + table);
                for (const core::TRowTexts& row : connection.RowTexts(*results.front()))
                    if (row.size() > 1 && row[0] && row[1])
                        columns.emplace_back(*row[0], core::EnumSetColumnType(*row[1], rtl::kCodePageUtf8)
                                                          .value_or(core::TDatatypeCharacteristics()));
            } catch (const core::EDBAConnectionException& error) {
                if (IsClientError(error.ErrorCode())) throw;
            }
            program.FoldedIntoObjects().KeepColumnTypes(database, table, std::move(columns));
        }
    }
    RestoreKeptWarnings(connection, program, kept, 0);
}

// Where a query's items name columns that may be ENUM or SET, the types of their tables as the
// server told them in the run: a fold's lookup may have brought them along, the others are asked
// once a run.
void KnowColumnTypes(TDBAProgram& program, const TRoutine& routine, const TColumnSources& sources,
                     const std::vector<core::TDatatypeCharacteristics>& base) {
    TFoldedIntoObjects& objects = program.FoldedIntoObjects();
    if (sources.Items.empty() || sources.TypesIn == objects.Generation()) return;
    const std::string database = GetRoutineSchema(routine);
    std::vector<std::string> unknown;
    for (const std::string& table : sources.Tables)
        if (!objects.KnownColumnTypes(database, table)) unknown.push_back(table);
    if (!unknown.empty()) AskColumnTypes(program, database, unknown);
    sources.TakeTypes([&](const std::string& table) { return objects.KnownColumnTypes(database, table); },
                      base, objects.Generation());
}

// Asked once a fold: the answer is kept.
bool RunsAgainAlike(TDBAProgram& program, TRoutine& routine, const TFoldedInto& fold) {
    if (const auto known = program.FoldedIntoObjects().Known(fold)) return *known;
    return AskRunsAgainAlike(program, routine, fold);
}

} // namespace

void TDBAStatementInterpreter::VisitServerSideStatement(
    const std::shared_ptr<TDBAServerSideStatement>& statement) {
    try {
        RunServerSideStatement(statement);
    } catch (core::EDBAConnectionException& error) {
        if (error.ErrorCode() != kErrorRecursiveFunction || error.Handled()) throw;
        throw AsTheServerRecurses(error, Routine());
    }
    // The block that declares the locals a query reads ends with a count of 0 where the query's
    // rows leave -1.
    if (statement->InDeclaringBlock() && statement->ReturnsRows())
        if (const auto& rowCount = DBAProgramOf(Routine()).RowCount())
            rowCount->SetValue(Routine().Program().ValueFactory().CreateInteger(-1));
    if (const unsigned settings = statement->FollowedSettings()) FollowSettings(settings);
}

void TDBAStatementInterpreter::RunCheckedForm(const std::shared_ptr<TDBAServerSideStatement>& statement) {
    // The query without the check wrote the targets' session variables on the rows it read.
    ForgetMirrors(statement->Targets());
    RunServerSideStatement(statement, true);
}

// What a run of a server statement decided before it went, for the steps that finish it.
struct TDBAStatementInterpreter::TServerRun {
    const std::shared_ptr<TDBAServerSideStatement>& Statement;
    // As the calls below take it (see RunServerSideStatement).
    const std::shared_ptr<IStatement>& AsStatement;
    TDBAProgram& Program;
    core::IDBAConnection& Connection;
    const TFoldedIntoSend& Form;
    bool Folded;
    // Whether ROW_COUNT() or FOUND_ROWS() is mirrored.
    bool Counts;
    // The list of the statement before that a read of the diagnostics may be answered from.
    std::optional<TDBAProgram::TAnsweredList> Answered;
    // The mark of a counted form's run, 0 for none.
    std::int64_t Run = 0;
    bool ListsWarnings = false;
};

namespace {

// The run's first folded query makes its count a variable of the session, ahead of it in its packet
// unless another statement leads there already.
[[gnu::cold, gnu::noinline]] void DefineStoredCount(TDBAProgram& program, core::IDBAConnection& connection,
                                                    std::string& leading) {
    const std::string define = std::string("SET ") + kFoldedStoredCount + " = NULL";
    if (leading.empty())
        leading = define;
    else
        ExecUnmonitored(connection, define, true);
    program.SetStoredCountDefined();
}

// The statement's text in `room`, followed by the read-back of `readBack` and the counts, and by
// "show warnings" where `listsWarnings`.
[[gnu::noinline]] const std::string& WithReadBackListing(const std::string& sent, std::string& room,
                                                         const TDBAVariables* readBack, bool counts,
                                                         bool listsWarnings) {
    if (&sent != &room) room = sent;
    if (readBack) room.append(";").append(ReadBackText(*readBack, CountColumns(true, counts)));
    if (listsWarnings) room.append(kListingWarnings);
    return room;
}

// Drops the first `count` replies, out of the line of a statement that has no others.
[[gnu::noinline]] void DropReplies(std::vector<std::shared_ptr<core::IQueryResult>>& replies,
                                   std::size_t count) {
    replies.erase(replies.begin(), replies.begin() + static_cast<std::ptrdiff_t>(count));
}

// The listing of warnings that closes the replies, taken off them: out of the usual road.
[[gnu::noinline]] std::vector<TStoreProblem>
TakeListedWarnings(core::IDBAConnection& connection,
                   std::vector<std::shared_ptr<core::IQueryResult>>& results) {
    const std::shared_ptr<core::IQueryResult> listed = std::move(results.back());
    results.pop_back();
    RTL_ASSERT_MSG(listed->HasResultSet(), "the warnings are missing");
    return WarningsOf(connection, *listed);
}

// Whether the form without counts goes again in the checked form after that error: not after the
// client's own, which ends the statement.
bool GoesAgainAfter(const TFoldedIntoSend& form, int errorCode) {
    return !IsClientError(errorCode) && form.GoesAgainAfter(errorCode);
}

// Where a folded query's row holds the values of its targets.
TReadBackColumns FoldedColumns(const TFoldedIntoSend& form) {
    return form.CountsTargets() ? TReadBackColumns::CountedFolded : TReadBackColumns::Folded;
}

} // namespace

void TDBAStatementInterpreter::RunServerSideStatement(
    const std::shared_ptr<TDBAServerSideStatement>& statement, bool checkedForm) {
    TDBAProgram& program = DBAProgramOf(Routine());
    // As the calls below take it: the reference this interpreter runs, where it is the statement, not
    // a converted copy, whose reference count would change twice.
    std::shared_ptr<IStatement> converted;
    const std::shared_ptr<IStatement>& asStatement =
        CurrentStatement().get() == statement.get() ? CurrentStatement() : (converted = statement);
    program.ServerCalls(statement->CalledFunctions(), Routine(), *Debugger(), asStatement);
    if (statement->MayRenameObjects()) program.FoldedIntoObjects().ForgetSchema();
    const bool counts = program.RowCount() != nullptr || program.FoundRows() != nullptr;
    // A SELECT ... INTO whose server assigns its targets on the rows it returns reads them back in
    // its own row, which stands for its reply; mirrored counts need the read-back's columns.
    const TFoldedInto& fold = statement->Folded();
    const bool folded = !fold.Text.empty() && !counts;
    const TFoldedIntoSend form(fold, checkedForm,
                               folded && !fold.CountsTargets && !checkedForm &&
                                   RunsAgainAlike(program, Routine(), fold));
    // Where the fold's lookup went, it brought them along.
    KnowColumnTypes(program, Routine(), statement->ColumnSources(), statement->TargetSources());
    // The warnings the statement before held are listed ahead of this one, in its packet, unless
    // the server's list must change first; a result set stays the statement's, read as always.
    const auto& pendingList = program.PendingServerConditions();
    const bool listsHeld = program.HeldWarnings() && !statement->ReturnsRows() &&
                           !program.PendingCondition() && (!pendingList || pendingList->empty());
    std::string leading;
    core::IDBAConnection& connection = listsHeld ? ConnectionListingHeld(Routine(), leading)
                                                 : ConnectionKeepingAnswered(Routine(), program, leading);
    TServerRun run{statement, asStatement, program, connection,
                   form,      folded,      counts,  std::exchange(program.AnsweredList(), std::nullopt)};
    if (run.Answered && AnswerFromList(run)) return;
    const TDBAVariables& targets = statement->Targets();
    // A change of a table empties the server's list itself before it runs, and reads changed
    // integer locals as their values. One that returns rows names them in its headings.
    const bool changesTable = statement->ChangesTableWithoutRows();
    if (changesTable && !leading.empty() && leading == kClearWarnings) [[unlikely]]
        leading.clear();
    // A query without counts that failed or returned a second row goes again in the checked form,
    // whose row tells where the server's INTO stops.
    if (folded && form.ChecksRows() && !program.StoredCountDefined()) [[unlikely]]
        DefineStoredCount(program, connection, leading);
    // Only a counted form marks its run: a fold that may not run again alike.
    if (folded && form.CountsTargets()) [[unlikely]]
        run.Run = NextFoldedRun();
    // The locals whose SET goes ahead, in the interpreter's room: mostly none. What a statement that
    // failed or went again in the checked form left there goes now.
    TDBAVariables& pushed = pushRoom_;
    pushed.Clear();
    // The statement's own text goes as it is where nothing in it changes: most statements. Its
    // storage outlives the statement, for the next one of a loop.
    std::string& room = sendRoom_;
    const std::string& text = folded ? form.Text() : statement->Text();
    const TDBAServerSideStatement::TTextPlaces& places = statement->PlacesIn(text);
    // So does a text that only writes its targets while their session variables hold their values:
    // the usual SELECT ... INTO, told without the search of SentText.
    const std::string* sent =
        places.WritesTargetsOnly && ValuesMirrored(statement->Variables())
            ? &text
            : &SentText(text, places.Places, statement->Variables(), targets, changesTable, pushed, room);
    // The mark goes last: it stands for no name.
    if (run.Run != 0) [[unlikely]] {
        room = FoldedRunText(*sent, run.Run);
        sent = &room;
    }
    // A statement without rows takes the read-back of what it can write along in its own packet:
    // reading variables uses no table, so the server's list stays the statement's, and ROW_COUNT()
    // and FOUND_ROWS() read what it left. Its reply tells the warning count of a real connection;
    // the column is for one that cannot.
    const bool readsBack = (targets.Count() > 0 || counts) && !statement->ReturnsRows() && !folded;
    // A statement that warned last time takes "show warnings" along: last, after the read-back has
    // read the counts; a query's counts read back later would read those of the list instead.
    run.ListsWarnings = statement->Warned() && (readsBack || !counts);
    // Each reply apart: a statement without rows would otherwise be stepped over, and the read-back
    // reads the server's exact text. A result set stays the statement's, fields as it always has.
    const bool eachReply =
        folded || readsBack || (run.ListsWarnings && !statement->ReturnsRows()) || listsHeld;
    if (readsBack || run.ListsWarnings)
        sent = &WithReadBackListing(*sent, room, readsBack ? &targets : nullptr, counts, run.ListsWarnings);
    if (!eachReply) return RunLoneReply(run, pushed, *sent, leading);
    RunEachReply(run, pushed, *sent, leading, readsBack);
}

template <typename TSend>
bool TDBAStatementInterpreter::SendCatching(const TServerRun& run, const TSend& send) {
    if (!ReadsAfterFailure(run)) {
        send();
        return true;
    }
    try {
        send();
    } catch (const core::EDBAConnectionException& error) {
        if (GoesAgainAfter(run.Form, error.ErrorCode())) {
            RunCheckedForm(run.Statement);
            return false;
        }
        ReadAfterFailure(run, error);
        throw;
    }
    return true;
}

void TDBAStatementInterpreter::RunLoneReply(TServerRun& run, const TDBAVariables& pushed,
                                            const std::string& sent, const std::string& leading) {
    core::IDBAConnection& connection = run.Connection;
    // A failure of the statement, where it has no result set to report, comes back here rather than
    // through the layers below, and goes to the handlers without any unwinding where it can.
    std::optional<core::EDBAConnectionException> refused;
    std::shared_ptr<core::IQueryResult> lone;
    if (!SendCatching(run, [&] { lone = ExecuteWithPush(connection, pushed, sent, leading, &refused); }))
        return;
    if (refused) return FailRefused(run, std::move(*refused));
    TDBAServerSideStatement& statement = *run.Statement;
    const TDBAVariables& targets = statement.Targets();
    std::shared_ptr<core::IQueryResult> listedResult;
    const int replyWarningCount =
        ReportResults(std::move(lone), statement.Variables(), Routine(), Debugger(), run.AsStatement, true,
                      run.ListsWarnings ? &listedResult : nullptr);
    statement.SetWarned(replyWarningCount > 0);
    KeepAnsweredList(run.Program, std::move(run.Answered), replyWarningCount);
    if (run.ListsWarnings) {
        // Nothing to read back: it writes no local, and no count is mirrored.
        RTL_ASSERT_MSG(listedResult && listedResult->HasResultSet(), "the warnings are missing");
        ProcessReplyWarnings(connection, Routine(), Block(), Debugger(), run.AsStatement, replyWarningCount,
                             replyWarningCount, WarningsOf(connection, *listedResult));
    } else if (targets.Count() > 0 || run.Counts ||
               // Without warnings there is nothing to hold, read back or dispatch.
               (replyWarningCount != 0 &&
                !HoldReplyWarnings(Routine(), Block(), Debugger(), run.AsStatement, replyWarningCount))) {
        PullTargetsWithWarnings(connection, Routine(), Block(), Debugger(), run.AsStatement, targets,
                                statement.IsQuery(), replyWarningCount, 1, statement.StoreSources());
    }
    DispatchStoreWarnings(Routine(), Block(), Debugger(), run.AsStatement);
}

void TDBAStatementInterpreter::RunEachReply(TServerRun& run, const TDBAVariables& pushed,
                                            const std::string& sent, const std::string& leading,
                                            bool readsBack) {
    core::IDBAConnection& connection = run.Connection;
    TDBAProgram& program = run.Program;
    // The replies in the interpreter's room, emptied once the statement is done and its storage kept
    // for the next. A checked form that runs instead takes the room over: nothing here reads it after.
    std::vector<std::shared_ptr<core::IQueryResult>>& results = repliesRoom_;
    const rtl::ScopeExit release([&results] { results.clear(); });
    const auto execute = [&](const std::string& text, int ahead) {
        // Left by a failed send the checked form followed.
        if (!results.empty()) [[unlikely]]
            DropReplies(results, results.size());
        ExecuteListingHeld(connection, program, text, results);
        if (ahead != 0) DropReplies(results, static_cast<std::size_t>(ahead));
    };
    if (!SendCatching(run, [&] { SendWithPush(connection, pushed, sent, execute, leading); })) return;
    std::optional<std::vector<TStoreProblem>> listed;
    if (run.ListsWarnings) listed = TakeListedWarnings(connection, results);
    if (run.Folded) {
        RTL_ASSERT_MSG(results.size() == 1 && results.front()->HasResultSet(), "the folded row is missing");
        const std::shared_ptr<core::IQueryResult> row = std::move(results.front());
        results.pop_back();
        const std::optional<int> rowWarningCount = TakeFoldedRow(run, *row, listed);
        if (!rowWarningCount) return;
        KeepAnsweredList(program, std::move(run.Answered), *rowWarningCount);
        return EndReplies(run, *rowWarningCount, *rowWarningCount, std::move(listed));
    }
    std::shared_ptr<core::IQueryResult> readBack;
    if (readsBack) {
        readBack = std::move(results.back());
        results.pop_back();
    }
    RTL_ASSERT_MSG(!results.empty() && (!readBack || readBack->HasResultSet()), "the read-back is missing");
    TDBAServerSideStatement& statement = *run.Statement;
    int replyWarningCount = kWarningCountUnknown;
    bool first = true;
    for (std::shared_ptr<core::IQueryResult>& result : results) {
        replyWarningCount = ReportResults(std::move(result), statement.Variables(), Routine(), Debugger(),
                                          run.AsStatement, first);
        first = false;
    }
    KeepAnsweredList(program, std::move(run.Answered), replyWarningCount);
    int warningCount = replyWarningCount;
    if (readBack) {
        const TDBAVariables& targets = statement.Targets();
        StoreReadBack(connection, *readBack, targets, {&Routine(), 1, statement.StoreSources()});
        warningCount = TakeReadBackCounts(connection, *readBack, targets.Count(), &program,
                                          statement.IsQuery(), true, replyWarningCount);
    }
    EndReplies(run, replyWarningCount, warningCount, std::move(listed));
}

void TDBAStatementInterpreter::EndReplies(const TServerRun& run, int replyWarningCount, int warningCount,
                                          std::optional<std::vector<TStoreProblem>> listed) {
    run.Statement->SetWarned(warningCount > 0);
    // A reply that counted no warnings has none to hold or list.
    if (listed || (replyWarningCount != 0 &&
                   !HoldReplyWarnings(Routine(), Block(), Debugger(), run.AsStatement, replyWarningCount)))
        ProcessReplyWarnings(run.Connection, Routine(), Block(), Debugger(), run.AsStatement,
                             replyWarningCount, warningCount, std::move(listed));
    DispatchStoreWarnings(Routine(), Block(), Debugger(), run.AsStatement);
}

bool TDBAStatementInterpreter::AnswerFromList(TServerRun& run) {
    const auto read = DiagnosticsReadOf(run.Statement->Text());
    if (!read) return false;
    if (!StillAnswered(run.Connection, *run.Answered)) {
        run.Answered.reset();
        return false;
    }
    ReportResults(run.Connection.Execute(AnswerText(*read, run.Answered->Conditions)),
                  run.Statement->Variables(), Routine(), Debugger(), run.AsStatement, true);
    run.Answered->Checked = true;
    run.Program.AnsweredList() = std::move(run.Answered);
    return true;
}

// The server stores a SELECT ... INTO's values as it computes them: one that failed leaves its
// target NULL and those before it stored, a row too many the first row stored, as strictly as a
// store of the routine's. The targets went with the statement, so those it did not reach read back
// as they were. FOUND_ROWS() counts what a query that failed while it ran had produced. A failure
// with nothing to read back passes uncaught: a handled one costs a rethrow less.
bool TDBAStatementInterpreter::ReadsAfterFailure(const TServerRun& run) {
    return run.Statement->Targets().Count() > 0 || (run.Statement->IsQuery() && run.Program.FoundRows());
}

[[gnu::cold]] void TDBAStatementInterpreter::ReadAfterFailure(const TServerRun& run,
                                                              const core::EDBAConnectionException& error) {
    if (IsClientError(error.ErrorCode())) return;
    const TDBAServerSideStatement& statement = *run.Statement;
    const TDBAVariables& targets = statement.Targets();
    if (run.Folded) return ReadFoldedFailure(run, error);
    TDBAProgram& program = run.Program;
    const bool counted = statement.IsQuery() && program.FoundRows() && FailsWhileRunning(error.ErrorCode());
    if (targets.Count() == 0 && !counted) return;
    const bool into = statement.IsQuery() && targets.Count() > 0;
    try {
        PullVariablesWithWarningCount(run.Connection, targets, counted ? &program : nullptr, counted, 0,
                                      into ? TStatementTargets{&Routine(), 1, statement.StoreSources()}
                                           : TStatementTargets{});
        if (into)
            FailAfterTheStores(run.Connection, Routine(), error, error.ErrorCode() == kErrorTooManyRows);
    } catch (const core::EDBAConnectionException& failure) {
        // The first row's store failed: the server sent no row.
        if (counted && failure.ErrorCode() != error.ErrorCode())
            program.FoundRows()->SetValue(Routine().Program().ValueFactory().CreateInteger(0));
        throw;
    }
}

// After the form without counts failed with an error that ends the statement as a whole (see
// TFoldedIntoSend::GoesAgainAfter), the server stored the rows it had read, each whole, before the
// end came (a lock wait on the second row keeps the first), and what it had not reached holds the
// values the locals went with. After a counted form, its count shows where it failed (see
// FoldedStoredTargets): the targets before the failed value take what the server computed, the
// failed one is NULL and those after it keep theirs. Where the row was stored whole, the statement
// fails after the stores, a second row with the server's 1172. The count goes back to NULL.
[[gnu::cold]] void TDBAStatementInterpreter::ReadFoldedFailure(const TServerRun& run,
                                                               const core::EDBAConnectionException& error) {
    const TDBAVariables& targets = run.Statement->Targets();
    core::IDBAConnection& connection = run.Connection;
    if (run.Form.GoesAgain()) {
        PullVariablesWithWarningCount(connection, targets, nullptr, false, 0,
                                      {&Routine(), 1, run.Statement->StoreSources()});
        return FailAfterTheStores(connection, Routine(), error, false);
    }
    const auto readBack = connection.ExecuteQueries(ReadBackText(targets, FoldedFailureColumns())).front();
    ForgetMirrors(targets);
    const auto count = connection.FirstRowValue(*readBack, targets.Count());
    const std::optional<int> stored = FoldedStoredTargets(
        error.ErrorCode(), error.ErrorMessage(),
        count->IsNull() ? std::nullopt : std::optional(core::VariantToInt64(count->AsInteger())), run.Run,
        targets.Count());
    if (!stored) return;
    const std::vector<core::TDatatypeCharacteristics>* sources = run.Statement->StoreSources();
    for (int i = 0; i < *stored; ++i) {
        auto value = connection.FirstRowValue(*readBack, i);
        if (sources && !sources->empty())
            value = SourceTyped(std::move(value), (*sources)[static_cast<std::size_t>(i)]);
        StoreStatementTarget(*targets.Items(i), value, Routine(), 1);
    }
    if (*stored < targets.Count()) return targets.Items(*stored)->SetValue(core::NullDataValue());
    FailAfterTheStores(connection, Routine(),
                       FailsOnASecondRow(error.ErrorCode(), error.ErrorMessage())
                           ? core::MySQLError(kTooManyRowsMessage, kErrorTooManyRows)
                           : error,
                       true);
}

[[gnu::cold]] void TDBAStatementInterpreter::FailRefused(const TServerRun& run,
                                                         core::EDBAConnectionException refused) {
    if (GoesAgainAfter(run.Form, refused.ErrorCode())) return RunCheckedForm(run.Statement);
    if (ReadsAfterFailure(run)) ReadAfterFailure(run, refused);
    return FailStatement(run.AsStatement, AsTheServerRecurses(std::move(refused), Routine()));
}

std::optional<int>
TDBAStatementInterpreter::TakeFoldedRow(const TServerRun& run, core::IQueryResult& row,
                                        std::optional<std::vector<TStoreProblem>>& listed) {
    const TDBAVariables& targets = run.Statement->Targets();
    const std::int64_t rowCount = row.RowCount();
    int rowWarningCount = row.WarningCount();
    if (rowCount > 1) {
        if (run.Form.GoesAgain())
            RunCheckedForm(run.Statement);
        else
            FailOnSecondRow(run, row);
        return std::nullopt;
    }
    if (rowCount == 1) {
        StoreReadBack(run.Connection, row, targets, {&Routine(), 1, run.Statement->StoreSources()},
                      FoldedColumns(run.Form));
        // A stored routine's strict store of the values fails with the first warning their reading
        // raised. Mostly there is none: the mode is asked only then.
        if (rowWarningCount > 0 && StoreEvaluationMode(Routine()) != emDefault &&
            Routine().CreatedSqlMode()) {
            listed = ReplyWarnings(run.Connection, rowWarningCount, std::move(listed));
            if (const TStoreProblem* failure = StrictStoreFailure(Routine(), *listed)) {
                FailStatement(run.AsStatement, core::MySQLError(failure->Message, failure->ErrorCode));
                return std::nullopt;
            }
        }
    } else {
        listed = ListedWithNoData(run.Connection, rowWarningCount, std::move(listed));
        rowWarningCount = static_cast<int>(listed->size());
    }
    // What the statement's own reply would have said.
    Debugger()->OutputRowless({rowCount, rowWarningCount, row.ExecutionTime()}, run.AsStatement, Routine());
    return rowWarningCount;
}

// A second row comes back where the server does not raise the check's overflow (MySQL before
// 5.5.5): its values, computed, are what the session variables hold. It fails as the check's does.
[[gnu::cold]] void TDBAStatementInterpreter::FailOnSecondRow(const TServerRun& run, core::IQueryResult& row) {
    StoreReadBack(run.Connection, row, run.Statement->Targets(),
                  {&Routine(), 1, run.Statement->StoreSources()}, FoldedColumns(run.Form), false);
    FailAfterTheStores(run.Connection, Routine(), core::MySQLError(kTooManyRowsMessage, kErrorTooManyRows),
                       true);
    RTL_ASSERT_MSG(false, "an error of the debugger's own is always raised");
}

void TDBAStatementInterpreter::VisitOpenCursor(const std::shared_ptr<TDBAOpenCursor>& statement) {
    TDBACursor& cursor = statement->Cursor();
    if (cursor.DataSet().Active()) core::RaiseMySQLError("Cursor is already open", kErrorCursorAlreadyOpen);
    core::IDBAConnection& connection = RoutineConnection(Routine());
    TDBAProgram& program = DBAProgramOf(Routine());
    ForgetKeptWarnings(connection, program);
    KnowColumnTypes(program, Routine(), cursor.ColumnSources(), {});
    PushVariables(connection, cursor.Variables());
    cursor.DataSet().Open();
    // OPEN leaves ROW_COUNT() as it was; FOUND_ROWS() counts the rows of the cursor's query.
    const std::shared_ptr<TDBAVariable>& rowCount = program.RowCount();
    const std::int64_t rowsBefore = rowCount ? core::VariantToInt64(rowCount->GetValue()->AsInteger()) : 0;
    const int warningCount = PullVariablesWithWarningCount(connection, cursor.Variables(), &program, true);
    if (rowCount) rowCount->SetValue(program.ValueFactory().CreateInteger(rowsBefore));
    ProcessServerWarnings(connection, Routine(), Block(), Debugger(), statement, warningCount);
}

void TDBAStatementInterpreter::VisitFetchCursor(const std::shared_ptr<TDBAFetchCursor>& statement) {
    data::TDataSet& dataSet = statement->Cursor().DataSet();
    if (!dataSet.Active()) core::RaiseMySQLError("Cursor is not open", kErrorCursorNotOpen);
    const TDBAVariables& targets = statement->Targets();
    if (targets.Count() != dataSet.FieldCount())
        core::RaiseMySQLError("Incorrect number of FETCH variables", kErrorWrongFetchVariableCount);
    if (dataSet.Eof()) core::RaiseMySQLError(kNoDataMessage, kErrorNoData);
    core::IDBAConnection& connection = RoutineConnection(Routine());
    std::vector<std::shared_ptr<core::IRODataValue>> row;
    // Sized once: a cursor loop fetches a row each pass.
    row.reserve(static_cast<std::size_t>(targets.Count()));
    for (int i = 0; i < targets.Count(); ++i)
        row.push_back(connection.FieldDataValue(dataSet.Fields()[i]));
    // A store that fails has fetched the row all the same.
    dataSet.Next();
    const std::vector<core::TDatatypeCharacteristics>& sources = statement->Cursor().ColumnSources().Types;
    for (int i = 0; i < targets.Count(); ++i) {
        std::shared_ptr<core::IRODataValue>& value = row[static_cast<std::size_t>(i)];
        // An ENUM or SET column gives a number its index or bits.
        if (static_cast<std::size_t>(i) < sources.size() && IsNumberType(targets.Items(i)->DeclaredType()))
            value = SourceTyped(std::move(value), sources[static_cast<std::size_t>(i)]);
        StoreStatementTarget(*targets.Items(i), value, Routine(), 1);
    }
    DispatchStoreWarnings(Routine(), Block(), Debugger(), statement);
}

void TDBAStatementInterpreter::VisitCloseCursor(const std::shared_ptr<TDBACloseCursor>& statement) {
    data::TDataSet& dataSet = statement->Cursor().DataSet();
    if (!dataSet.Active()) core::RaiseMySQLError("Cursor is not open", kErrorCursorNotOpen);
    dataSet.Close();
}

void TDBAStatementInterpreter::ApplySignalItems(const TDBACustomSignal& statement, int& errorCode,
                                                std::string& message) {
    std::optional<bool> strict;
    // What the items warned of so far, which comes before the condition or the refusal in the list.
    std::vector<TStoreProblem> truncated;
    const auto refuse = [&](const std::string& item, const std::string& value) {
        DBAProgramOf(Routine()).ConditionsBeforeError() = std::move(truncated);
        core::RaiseMySQLError(rtl::Format("Variable '%s' can't be set to the value of '%s'", item, value),
                              kErrorWrongValueForVariable);
    };
    // The item's text, cut to its length: an error under a strict mode, else a warning.
    const auto itemText = [&](const std::string& item, const std::shared_ptr<IExpression>& expression,
                              std::size_t length) {
        const auto value = EvaluateExpression(expression, emDefault);
        if (value->IsNull()) refuse(item, "NULL");
        std::u16string text = core::VariantToWideString(value->AsWideString());
        if (text.size() <= length) return text;
        if (!strict) {
            std::string leading;
            core::IDBAConnection& connection = RoutineConnection(Routine(), leading);
            const auto mode = QueryWithPush(connection, TDBAVariables(false), "select @@sql_mode", leading);
            strict = IsStrictSqlMode(connection.FirstRowValue(*mode, 0)->AsString().AsString());
        }
        if (*strict)
            core::RaiseMySQLError(rtl::Format("Data too long for condition item '%s'", item),
                                  kErrorConditionItemTooLong);
        text.resize(length);
        truncated.push_back({kWarningConditionItemTruncated,
                             core::MySQLErrorSQLState(kWarningConditionItemTruncated),
                             rtl::Format("Data truncated for condition item '%s'", item)});
        return text;
    };
    // Checked in the server's order: the items it keeps but the debugger does not show first.
    for (const TDBAConditionItem& item : statement.OtherItems())
        itemText(item.Name, item.Value, kMaxConditionItemLength);
    if (const auto& text = statement.MessageText())
        message = rtl::Utf16ToUtf8(itemText("MESSAGE_TEXT", text, kMaxSignalMessageLength));
    if (const auto& number = statement.ErrorNumber()) {
        const auto value = EvaluateExpression(number, emDefault);
        if (value->IsNull()) refuse("MYSQL_ERRNO", "NULL");
        const std::string& written = statement.WrittenErrorNumber();
        const std::string shown = written.empty() ? value->AsString().AsString() : written;
        const std::int64_t code = SignalErrorNumber(*value, written, shown, truncated);
        if (code <= 0 || code > kMaxSignalErrorCode) refuse("MYSQL_ERRNO", shown);
        errorCode = static_cast<int>(code);
    }
    // They come before the condition in the statement's list.
    std::vector<TStoreProblem>& warnings = Routine().Program().StoreWarnings();
    warnings.insert(warnings.end(), truncated.begin(), truncated.end());
}

void TDBAStatementInterpreter::VisitSignal(const std::shared_ptr<TDBASignal>& statement) {
    const std::string& sqlState = statement->SQLState();
    int errorCode = DefaultSignalCode(sqlState);
    std::string message = DefaultSignalMessage(sqlState);
    ApplySignalItems(*statement, errorCode, message);
    RaiseCondition(statement, sqlState, false, message, errorCode);
}

void TDBAStatementInterpreter::VisitResignal(const std::shared_ptr<TDBAResignal>& statement) {
    const THandlerStackEntry* entry = ActiveHandlers(Routine()).Top();
    // A routine called from a handler's body runs no handler of its own level.
    if (entry && entry->Frame != DBAProgramOf(Routine()).CallDepth()) entry = nullptr;
    if (!entry)
        core::RaiseDBAError("RESIGNAL when handler not active", kErrorResignalWithoutHandler, "0K000");
    bool warning = entry->Warning;
    int errorCode = entry->ErrorCode;
    std::string message = rtl::Utf16ToUtf8(entry->Message);
    std::string sqlState = entry->SQLState;
    if (!statement->SQLState().empty()) {
        // As on the server, a new SQLSTATE brings the code of its class but keeps the text.
        sqlState = statement->SQLState();
        warning = false;
        errorCode = DefaultSignalCode(sqlState);
    }
    ApplySignalItems(*statement, errorCode, message);
    // A new condition goes into the list the handler reads, after what it holds.
    if (!statement->SQLState().empty()) {
        std::vector<TStoreProblem> list = entry->List;
        if (list.empty())
            list = {{entry->ErrorCode, entry->SQLState, rtl::Utf16ToUtf8(entry->Message), false,
                     !entry->Warning}};
        list.push_back({errorCode, sqlState, message, false, true});
        DBAProgramOf(Routine()).FailureTrail() = std::move(list);
    }
    RaiseCondition(statement, sqlState, warning, message, errorCode);
}

void TDBAStatementInterpreter::RaiseCondition(const std::shared_ptr<IStatement>& statement,
                                              const std::string& sqlState, bool warning,
                                              const std::string& message, int errorCode) {
    if (!warning && !sqlState.starts_with("01")) {
        // What the statement warned of before it stays ahead of it in the list.
        DBAProgramOf(Routine()).ConditionsBeforeError() =
            std::exchange(Routine().Program().StoreWarnings(), {});
        core::RaiseDBAError(message.substr(0, rtl::Utf8PrefixBytes(message, kMaxClientErrorMessage)),
                            errorCode, sqlState);
    }
    // A warning is the statement's list, which the next statement may read, as a store's warnings are.
    Routine().Program().StoreWarnings().push_back({errorCode, sqlState, message});
    DispatchStoreWarnings(Routine(), Block(), Debugger(), statement);
}

} // namespace engine
