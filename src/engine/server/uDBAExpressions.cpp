/*
 * Ties local variables to session variables on the server and prepares the SQL texts that read
 * them. A mirrored variable takes a numbered session name when it is constructed, and a store into
 * it drops the mark that the server holds its value. A server-side expression carries a text with
 * such names and the list of variables behind them; the first request for the sent form converts
 * the text, finds the names and keeps the result, so the list must be complete by then. User and
 * system variables go straight to the connection instead, for reads and writes alike.
 */
#include "engine/server/uDBAExpressions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string_view>
#include <typeinfo>

#include "core/uDataConverter.h"
#include "core/uIdentifierManager.h"
#include "core/uMySQLTypes.h"
#include "core/uStringUtils.h"
#include "engine/local/uStrictAssignment.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

// Atomic, although names are normally taken while the other thread waits: a compile on the
// user-interface thread must never hand out a number that the debug thread also takes.
std::atomic<int> nextSessionNumber{1};

} // namespace

std::string NextSessionVariableName() {
    // fetch_add returns the number before the increment, so the first name ends in 1. The number
    // stands last in the name, which is why FindWholeName has to look at the character that
    // follows a match.
    return rtl::Format("@debugger_internal_variable_%d", nextSessionNumber.fetch_add(1));
}

TDBAVariable::TDBAVariable(std::string name, std::shared_ptr<core::IRODataValue> defaultValue,
                           std::shared_ptr<core::IRWDataValue> value,
                           std::shared_ptr<IExpression> defaultExpression)
    : TVariable(std::move(name), std::move(defaultValue), std::move(value), std::move(defaultExpression)),
      sessionName_(NextSessionVariableName()) {}

// A visitor without the extension still sees an ordinary variable, so purely local visitors need
// to know nothing of session names.
void TDBAVariable::Accept(TExpressionVisitor& visitor) {
    if (auto* extension = visitor.ServerSideExtension())
        extension->VisitMirroredVariable(SharedSelf(this));
    else
        TVariable::Accept(visitor);
}

const std::string& TDBAVariable::TypedRead() const {
    // Empty means not made yet, since either outcome below is non-empty. The type is read once,
    // from the value held at that moment; with no exact cast type the bare session name serves.
    if (typedRead_.empty()) {
        const std::string type = ExactCastType(GetValue()->GetCharacteristics());
        typedRead_ = type.empty() ? sessionName_ : "CAST(" + sessionName_ + " AS " + type + ")";
    }
    return typedRead_;
}

void TDBAVariable::StoreValue(const std::shared_ptr<core::IRODataValue>& value) {
    TVariable::StoreValue(value);
    // Cleared after the store, so a store that throws leaves both flags as they were.
    ForgetMirror();
}

TDBAParameter::TDBAParameter(std::string name, std::shared_ptr<core::IRWDataValue> value)
    : TDBAVariable(std::move(name), core::NullDataValue(), std::move(value)) {}

std::shared_ptr<TDBAVariable> AsDBAVariable(const std::shared_ptr<ISymbol>& symbol) {
    IAssignable* assignable = symbol ? symbol->AsAssignable() : nullptr;
    const TVariable* variable = assignable ? assignable->TypedVariable() : nullptr;
    if (!variable) return nullptr;
    // A plain local is told by its exact class; a parameter, a descendant, by the cast.
    if (typeid(*variable) != typeid(TDBAVariable)) return std::dynamic_pointer_cast<TDBAVariable>(symbol);
    // The variable is the symbol itself, read-only only as a store target's type.
    return {symbol, const_cast<TDBAVariable*>(static_cast<const TDBAVariable*>(variable))};
}

void TDBAVariables::Add(const std::shared_ptr<TDBAVariable>& variable) {
    RTL_ASSERT(variable);
    RTL_ASSERT(allowDuplicates_ || !Contains(variable));
    // A statement uses a few locals: room for them in one allocation rather than growing by ones.
    if (items_.empty()) items_.reserve(4);
    items_.push_back(variable);
}

void TDBAVariables::Assign(const TDBAVariables& source) {
    // Without this check, assigning a list to itself would clear the items before they are copied.
    if (&source == this) return;
    items_.clear();
    for (const auto& variable : source)
        Add(variable);
}

void TDBAVariables::Assign(TDBAVariables&& source) {
    if (&source == this) return;
    // Only the two rules are compared, not the items, because the move bypasses the check that Add
    // makes for each one.
    RTL_ASSERT(allowDuplicates_ || !source.allowDuplicates_);
    items_ = std::move(source.items_);
    source.items_.clear();
}

std::string ValueLiteral(const std::shared_ptr<core::IRODataValue>& value) {
    const std::string literal = value->AsSQL();
    const core::TDatatypeCharacteristics& type = value->GetCharacteristics();
    // A BIT is an unsigned number to the server, as its literal is written.
    if (value->IsNull() || !(core::IsUnsignedIntegerType(type) || core::IsBitType(type))) return literal;
    // An unsigned 200 becomes CAST(200 AS UNSIGNED); NULL and signed values have already left with
    // their plain literal.
    return "CAST(" + literal + " AS UNSIGNED)";
}

TDBAExternalVariable::TDBAExternalVariable(std::string name, std::shared_ptr<core::IDBAConnection> connection)
    : TCustomVariable(std::move(name), core::NullDataValue()), connection_(std::move(connection)) {
    RTL_ASSERT(connection_);
}

void TDBAExternalVariable::StoreValue(const std::shared_ptr<core::IRODataValue>& value) {
    // As the server's own SET, a user variable takes the digits a store writes (a quotient's all).
    const rtl::TDecimal* digits =
        core::TDataConverter::StoredDigits(value->Payload(), value->GetCharacteristics());
    // A loop's SET of a user variable: its text made straight, not through the formatter.
    std::string sql = "SET " + GetName();
    sql.append(" = ").append(digits ? digits->ToText() : ValueLiteral(value));
    connection_->ExecSQL(sql);
}

std::shared_ptr<core::IRODataValue> TDBAUserVariable::GetValue() const {
    return Connection().Evaluate(rtl::Utf8ToUtf16(GetName()), true, 0);
}

std::shared_ptr<core::IRODataValue> TDBASystemVariable::GetValue() const {
    static const core::TIdentifierManager identifiers("`", ".", "`");
    const std::string expression = "@@SESSION." + identifiers.NormalizeIdentifier(GetName());
    return Connection().Evaluate(rtl::Utf8ToUtf16(expression), true, 0);
}

void TDBASystemVariable::ResetToDefault() {
    // Sent directly rather than through StoreValue, because DEFAULT is a keyword and not a value
    // with a literal.
    Connection().ExecSQL(rtl::Format("SET %s = %s", GetName(), "DEFAULT"));
}

bool ReadsConditionCounts(std::string_view text) {
    // The whole text is searched, quoted parts included, so true means only that the counts may be
    // read.
    return core::ContainsAnyText(text, {"warning_count", "error_count"});
}

bool MayHoldWorkingDigits(std::string_view text) {
    const auto isWordCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            // A quoted part ends at its unescaped closing quote; a doubled one stands for itself.
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\' && c != '`') ++i;
            // Here i is on the closing quote, and the outer loop steps past it. An unclosed quote
            // runs to the end and finishes the scan.
            continue;
        }
        if (c == '/' && (i + 1 == text.size() || text[i + 1] != '*') && (i == 0 || text[i - 1] != '*'))
            return true;
        // The character before must not belong to a word, and a parenthesis must follow, so "avg
        // (x)" counts while "myavg(x)" and "avg_price" do not.
        if ((c == 'a' || c == 'A') && (i == 0 || !isWordCharacter(text[i - 1])) &&
            core::SameText(text.substr(i, 3), "AVG")) {
            std::size_t next = i + 3;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            if (next < text.size() && text[next] == '(') return true;
        }
    }
    return false;
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

std::size_t NamePartAt(std::string_view text, std::size_t at, std::string& part) {
    part.clear();
    if (at < text.size() && text[at] == '`') {
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] != '`') {
                part += text[i];
            } else if (i + 1 < text.size() && text[i + 1] == '`') {
                // Both quotes of the pair are consumed but one is kept: `a``b` yields a`b and the
                // length 6.
                part += text[++i];
            } else {
                return i + 1 - at;
            }
        }
        // The quote never closes, so no name is reported, although part may hold the characters
        // read so far.
        return 0;
    }
    std::size_t end = at;
    while (end < text.size() && IsNameCharacter(text[end]))
        ++end;
    // A position at the very end of the text gives an empty part and 0; one beyond it makes substr
    // throw.
    part = text.substr(at, end - at);
    return end - at;
}

std::size_t FindWholeName(const std::string& text, const std::string& name, std::size_t from) {
    for (std::size_t position = text.find(name, from); position != std::string::npos;
         position = text.find(name, position + name.size())) {
        const std::size_t end = position + name.size();
        // A search for a name ending in _1 passes over one ending in _12, which is another
        // variable.
        if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) return position;
    }
    return std::string::npos;
}

std::vector<TNamePlace> NamePlaces(const std::string& text, const TDBAVariables& variables) {
    std::vector<TNamePlace> places;
    for (int i = 0; i < variables.Count(); ++i) {
        const std::string& name = variables.Items(i)->SessionName();
        for (std::size_t at = FindWholeName(text, name); at != std::string::npos;
             at = FindWholeName(text, name, at + name.size()))
            places.push_back({at, i});
    }
    // The places were gathered variable by variable, so they need sorting into text order. A name
    // used twice has two entries with the same index.
    std::ranges::sort(places, {}, &TNamePlace::Position);
    return places;
}

TDBAServerSideExpression::TDBAServerSideExpression(std::u16string text) : text_(std::move(text)) {}

void TDBAServerSideExpression::MakeSentText() const {
    // Later calls return at once, so variables added after the first one would be missing from the
    // places.
    if (sentTextMade_) return;
    sentText_ = rtl::Utf16ToUtf8(text_);
    sentPlaces_ = NamePlaces(sentText_, variables_);
    constexpr std::string_view kSelect = "select (", kAs = ") as ExpressionValue";
    selectText_.reserve(kSelect.size() + sentText_.size() + kAs.size());
    selectText_.append(kSelect).append(sentText_).append(kAs);
    selectPlaces_ = sentPlaces_;
    for (TNamePlace& place : selectPlaces_)
        place.Position += kSelect.size();
    // The select wrapper shifts each place by the 8 characters of "select (": a name at 0 in the
    // sent text stands at 8 here.
    readsCounts_ = ReadsConditionCounts(sentText_);
    holdsWorkingDigits_ = MayHoldWorkingDigits(sentText_);
    sentTextMade_ = true;
}

void TDBAServerSideExpression::Accept(TExpressionVisitor& visitor) {
    if (auto* extension = visitor.ServerSideExtension())
        extension->VisitServerSideExpression(SharedSelf(this));
    else
        visitor.VisitExpression(SharedSelf(this));
}

} // namespace engine
