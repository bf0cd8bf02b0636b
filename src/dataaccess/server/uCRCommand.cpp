/*
 * Holds a command's SQL and parameters, and turns each ":name" into a "?" marker with a
 * descriptor. SetSQL passes a changed text to TakeSQL, which, when scanning is on, has ParseSQL
 * walk it from colon to colon while ParseParam decides whether a parameter follows. The result is
 * kept beside the user SQL, so ReparseSQL can scan the original again. Scanning needs a derived
 * class that supplies the table info and the lexer.
 */
#include "dataaccess/server/uCRCommand.h"

#include "dataaccess/server/uCRAccess.h"
#include "dataaccess/server/uCRTableInfo.h"
#include "dataaccess/store/uCRParser.h"
#include "platform/rtl/Exception.h"

#include <string_view>

namespace dataaccess {

namespace {

// Identifiers (also quoted ones), numbers and keywords name a parameter after a colon.
bool IsParamNameLexeme(int code, const std::string& lexem) {
    if (code == lxIdent || code == lxNumber) return true;
    // Keyword codes share the range of symbol codes; keywords are words.
    return code > 0 && !lexem.empty() &&
           ((lexem.front() >= 'A' && lexem.front() <= 'Z') || (lexem.front() >= 'a' && lexem.front() <= 'z'));
}

} // namespace

// ---- TParamDesc

bool TParamDesc::SetValue(const rtl::Variant& value) {
    value_ = value;
    // A plain value and an object exclude each other: setting either drops the other, and
    // GetObject asserts that no plain value is left when there is no object.
    object_ = nullptr;
    isNull_ = value.IsEmpty() || value.IsNull();
    return isNull_;
}

TSharedObject* TParamDesc::GetObject() const {
    if (object_) return object_;
    RTL_ASSERT(value_.IsEmpty() || value_.IsNull());
    return nullptr;
}

void TParamDesc::SetObject(TSharedObject* value) {
    value_ = rtl::Variant();
    object_ = value;
}

void TParamDesc::SetNull(bool value) {
    isNull_ = value;
    if (!object_) value_ = rtl::Variant();
}

// ---- TParamDescs

TParamDesc* TParamDescs::Items(int index) const {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    return items_[static_cast<size_t>(index)].get();
}

// The list owns the descriptor. The returned pointer stays valid while the list grows, because the
// vector moves only the owning pointers, and ends with Delete or Clear.
TParamDesc* TParamDescs::Add(std::unique_ptr<TParamDesc> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TParamDescs::Delete(int index) {
    if (index < 0 || index >= Count()) rtl::ListIndexError(index);
    // Descriptors after the deleted one move down by one index.
    items_.erase(items_.begin() + index);
}

// ---- TCRCommand

void TCRCommand::ParseParam(AnsiStringBuilder& sql, TParser& parser, const std::string& renamePrefix,
                            char rightQuote, char leftQuote, TParamDescs* params) {
    std::string lexem;
    int code = parser.NextLexem(lexem);
    // An at sign after the colon becomes part of the name: ":@x" gives a parameter called "@x".
    const bool atSign = lexem == "@";
    if (atSign) code = parser.NextLexem(lexem);

    // With neither a list nor a prefix there is nothing to replace, and a colon without a name
    // after it is ordinary text. Either way, what was read is written back.
    if ((!params && renamePrefix.empty()) || !IsParamNameLexeme(code, lexem)) {
        sql.AppendChar(':');
        if (atSign) sql.AppendChar('@');
        sql.Append(lexem);
        return;
    }

    std::string name = atSign ? "@" + lexem : lexem;
    // The size test keeps a lone quote character from counting as its own closing quote. With
    // double quotes as the pair, the five characters "a b" become the three characters a b.
    const bool quoted = name.size() > 1 && name.front() == leftQuote && name.back() == rightQuote;
    if (quoted) name = name.substr(1, name.size() - 2);
    if (params) {
        // Repeated names are not merged: ":a + :a" becomes "? + ?" with two descriptors named a,
        // so markers and descriptors match by position.
        params->Add(GetParamDescClass()())->SetName(name);
        sql.AppendChar('?');
        return;
    }
    // A quoted name stays quoted, so that the renamed text is still one parameter name.
    sql.AppendChar(':');
    if (quoted) sql.AppendChar(leftQuote);
    sql.Append(renamePrefix);
    sql.Append(name);
    if (quoted) sql.AppendChar(rightQuote);
}

const TTableInfoClass& TCRCommand::GetTableInfoClass() const {
    rtl::AssertionFailed(nullptr, __FILE__, __LINE__);
}

TSQLParserClass TCRCommand::GetParserClass() const {
    rtl::AssertionFailed(nullptr, __FILE__, __LINE__);
}

void TCRCommand::SetSQL(const std::string& value) {
    if (value != userSQL_) TakeSQL(value);
}

void TCRCommand::TakeSQL(const std::string& value) {
    userSQL_ = value;
    // Without a scan for parameters the parse would give the text back as it is: a text sent once
    // (a debugged statement with its run's mark) pays no parse.
    if (disableParamScan_ || !scanParams_)
        ownSQL_ = false;
    else
        SetFinalSQL(ParseSQL(value, &params_, std::string()));
}

std::string TCRCommand::ParseSQL(const std::string& sql, TParamDescs* params,
                                 const std::string& renamePrefix) {
    const TTableInfoClass& tableInfoClass = GetTableInfoClass();
    const char leftQuote = tableInfoClass.LeftQuote();
    const char rightQuote = tableInfoClass.RightQuote();
    const int length = static_cast<int>(sql.size());
    AnsiStringBuilder result(length + length / 2);

    const std::unique_ptr<TSQLParser> parser = GetParserClass()(sql);
    if (params) params->Clear();
    // Blanks must arrive as lexemes, otherwise ParseParam would take ": x" for a parameter named
    // x.
    parser->SetSkipBlanks(false);
    parser->SetSkipComments(true);
    // ParseParam recognises a quoted name by its quotes and strips them itself.
    parser->SetKeepQuotes(true);

    // Text between parameters is copied from the source, so skipped comments stay in it.
    const std::string_view source(sql);
    size_t copied = 0;
    while (parser->FindKeyword(":")) {
        // The offset is just past the colon. For "x=:id AND y=1" it is 3, so the colon is at 2 and
        // "x=" is copied; after the name the offset is 5, and " AND y=1" is left for the final
        // append.
        const auto colon = static_cast<size_t>(parser->CurrentOffset() - 1);
        result.Append(source.substr(copied, colon - copied));
        ParseParam(result, *parser, renamePrefix, rightQuote, leftQuote, params);
        copied = static_cast<size_t>(parser->CurrentOffset());
    }
    // Without any parameter, this copies the whole text.
    result.Append(source.substr(copied));
    return result.AsString();
}

TParamDesc* TCRCommand::AddParam() {
    return params_.Add(GetParamDescClass()());
}

void TCRCommand::SetOptionalValue(int) {
    throw rtl::Exception(SOperationNotSupported);
}

bool TCRCommand::SetProp(int prop, const rtl::Variant& value) {
    switch (prop) {
    case prAutoCommit:
        autoCommit_ = value.AsBoolean();
        break;
    case prScanParams: {
        // Only a change from off to on scans the stored text, which rebuilds the descriptors and
        // loses their values; setting true again leaves them alone. Switching off affects the next
        // text taken.
        const bool switchedOn = value.AsBoolean() && !scanParams_;
        scanParams_ = value.AsBoolean();
        if (switchedOn && !userSQL_.empty()) ReparseSQL(std::string());
        break;
    }
    case prCompressBlobMode:
        compressBlobMode_ = static_cast<TCompressBlobMode>(value.AsInt64());
        break;
    case prDisableParamScan:
        // Read when the next text is taken; the current SQL and descriptors stay as they are.
        disableParamScan_ = value.AsBoolean();
        break;
    case 33:
    case prCanReadParams:
    case prIsStoredProc:
        break; // server classes handle them
    case prQuoteNames:
        quoteNames_ = value.AsBoolean();
        break;
    case prEnableBCD:
        enableBCD_ = value.AsBoolean();
        break;
    case prEnableFMTBCD:
        enableFMTBCD_ = value.AsBoolean();
        break;
    default:
        UnknownPropError(prop);
    }
    // Reached for handled codes only, since UnknownPropError does not return; an unknown code
    // never shows up as false.
    return true;
}

bool TCRCommand::GetProp(int prop, rtl::Variant& value) {
    switch (prop) {
    case prExecuting:
        value = executing_.load();
        break;
    case prCanReadParams:
        value = true;
        break;
    case prIsSelectParams:
        value = false;
        break;
    default:
        UnknownPropError(prop);
    }
    return true;
}

void TCRCommand::ReparseSQL(const std::string& renamePrefix) {
    // Unlike TakeSQL, this does not look at the scan options, so the caller decides whether to
    // scan. Pointers obtained earlier from GetParam no longer hold afterwards.
    SetFinalSQL(ParseSQL(userSQL_, &params_, renamePrefix));
}

} // namespace dataaccess
