/*
 * Adapts the general script component to MySQL. TMyScript supplies a MySQL command to run
 * statements and creates a TMyScriptProcessor, whose parser splits the text into lexems.
 * CheckLexem watches those lexems and marks the statements that need special splitting by setting
 * the statement type, remembering the last two significant codes between calls.
 */
#include "components/uMyScript.h"

#include "components/uMyCommand.h"
#include "components/uMyConnection.h"
#include "components/uMyQuery.h"
#include "dataaccess/mysql/uMyParser.h"
#include "platform/data/Published.h"

namespace components {

std::unique_ptr<dataaccess::TParser> TMyScriptProcessor::CreateParser(std::string text) const {
    return std::make_unique<dataaccess::TMyParser>(std::move(text));
}

std::unique_ptr<dataaccess::TParser>
TMyScriptProcessor::CreateParser(rtl::TStream& stream, const dataaccess::Encoding& encoding) const {
    return std::make_unique<dataaccess::TMyParser>(stream, encoding);
}

void TMyScriptProcessor::CheckLexem(int code, const std::string&, int& statementType, bool&) {
    if (code == dataaccess::lxBlank || code == dataaccess::lxComment) return;
    if (SignificantCount() == 0) previousCode_ = lastCode_ = 0;
    previousCode_ = lastCode_;
    lastCode_ = code;
    // DELIMITER is a command only where a statement starts: elsewhere it is a name.
    if (code == dataaccess::kwDelimiter && SignificantCount() == 0) {
        DelimiterState() = 1;
        statementType = kDelimiterCommand;
    } else if (CurrentDelimiter() == ";" && previousCode_ == dataaccess::kwCreate &&
               (code == dataaccess::kwFunction || code == dataaccess::kwProcedure ||
                code == dataaccess::kwTrigger)) {
        // Needed only while ";" is the delimiter: under another one, the semicolons inside a
        // routine body end nothing anyway.
        statementType = kSpecificSQL;
    }
}

TMyScript::TMyScript(data::TComponent* owner) : TDAScript(owner, std::make_unique<TMyCommand>(nullptr)) {
    Macros().SetParserClass([](std::string text) -> std::unique_ptr<dataaccess::TSQLParser> {
        return std::make_unique<dataaccess::TMyParser>(std::move(text));
    });
}

const data::TPropInfos& TMyScript::PropInfos() const {
    using C = TMyScript;
    using data::Published;
    // Built once, on the first call, and shared by all instances; the condition on Delimiter
    // therefore reads the script passed to it.
    static const data::TPropInfos props{
        Published<C>("Debug", &C::Debug, &C::SetDebug, false),
        data::StoredWhen<C>(Published<C>("Delimiter", &C::Delimiter, &C::SetDelimiter),
                            [](const C& script) { return script.Delimiter() != ";"; }),
        Published<C>("NoPreconnect", &C::NoPreconnect, &C::SetNoPreconnect, false),
        data::PublishedReference<C>("Connection", &C::Connection, &C::SetConnection),
        data::PublishedReference<C>("DataSet", &C::DataSet, &C::SetDataSet),
        Published<C>("UseOptimization", &C::UseOptimization, &C::SetUseOptimization, false),
    };
    return props;
}

TCustomMyConnection* TMyScript::Connection() const {
    // The cast is unchecked and relies on SetConnection accepting only MySQL connections.
    return static_cast<TCustomMyConnection*>(Command().Connection());
}

void TMyScript::SetConnection(TCustomMyConnection* value) {
    Command().SetConnection(value);
}

TCustomMyDataSet* TMyScript::DataSet() const {
    // Null when no data set is assigned or the assigned one is not a MySQL data set.
    return dynamic_cast<TCustomMyDataSet*>(TDAScript::DataSet());
}

void TMyScript::SetDataSet(TCustomMyDataSet* value) {
    TDAScript::SetDataSet(value);
}

std::unique_ptr<TDAScriptProcessor> TMyScript::CreateProcessor() {
    return std::make_unique<TMyScriptProcessor>(this);
}

} // namespace components
