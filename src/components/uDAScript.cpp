/*
 * Cuts an SQL text into statements and runs them, singly or gathered into batches. Execute calls
 * the processor's ExecuteNext until it returns false; each call reads lexemes from a string or a
 * stream up to a delimiter and hands the text to DoExecute, which passes it to ExecuteStatement or
 * AddToBatch. The lexer lives on between calls, so the next call goes on behind the last
 * delimiter, and dropping it means starting over. Processor and script share the positions, the
 * batch and the break flag, and the script's lock is held for the whole of one ExecuteNext.
 */
#include "components/uDAScript.h"

#include "components/uDAConnection.h"
#include "components/uDADataSet.h"
#include "platform/data/DataError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Streams.h"

#include <vector>

namespace components {

using dataaccess::lxBlank;
using dataaccess::lxComment;
using dataaccess::lxEnd;
using dataaccess::lxString;

namespace {

constexpr size_t kBatchLimit = 0xFFFF;

bool IsSignificant(int code) {
    return code != lxBlank && code != lxComment && code != lxEnd;
}

// Control characters count as blanks too. The cast keeps bytes from 0x80 up, which are negative
// where char is signed, from passing as blanks. A text of blanks alone gives an empty string, as
// begin then stops at end.
std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

// How much of the collected text a statement keeps, and where its last character stands.
struct TKept {
    size_t length = 0;
    TScriptPosition end;
};

// The lexer stands just past a lexeme, so a lexeme that ends at offset 9 leaves it at 10. The line
// stays as it is, which fits lexemes that do not end in a line break.
TScriptPosition LastCharacterBefore(const TScriptPosition& position) {
    return {position.offset - 1, position.line, position.column - 1};
}

// The data set runs the script's statements, so it traces them as the script's Debug says; its own
// setting comes back after.
class DataSetDebugScope {
public:
    // The pointer is taken once, so the old setting returns to the same data set even if an event
    // gives the script another one meanwhile. Without a data set both ends do nothing.
    explicit DataSetDebugScope(const TDAScript& script) : dataSet_(script.DataSet()) {
        if (!dataSet_) return;
        saved_ = dataSet_->Debug();
        dataSet_->SetDebug(script.Debug());
    }
    ~DataSetDebugScope() {
        if (dataSet_) dataSet_->SetDebug(saved_);
    }
    DataSetDebugScope(const DataSetDebugScope&) = delete;
    DataSetDebugScope& operator=(const DataSetDebugScope&) = delete;

private:
    TCustomDADataSet* dataSet_;
    bool saved_ = false;
};

} // namespace

// ---- Processor

TDAScriptProcessor::TDAScriptProcessor(TDAScript* script)
    : script_(script), currentDelimiter_(script->Delimiter()) {}

TDAScriptProcessor::~TDAScriptProcessor() = default;

// The delimiter is left alone here; CreateLexer sets it back when the next statement asks for a
// lexer.
void TDAScriptProcessor::Reset() {
    lexer_.reset();
}

void TDAScriptProcessor::CreateLexer() {
    // The text starts over, and so does its delimiter.
    currentDelimiter_ = script_->Delimiter();
    // A stream goes before the SQL lines. Reading restarts where the stream stood when
    // ExecuteStream got it, which need not be its beginning.
    if (rtl::TStream* stream = script_->stream_) {
        stream->SetPosition(script_->streamStart_);
        unsigned char mark[3] = {0, 0, 0};
        // A short stream may give fewer than three bytes. The two-byte mark needs two of them and
        // the three-byte mark all three; otherwise the bytes are text.
        const int64_t read = stream->Read(mark, 3);
        if (read >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
            stream->SetPosition(script_->streamStart_ + 2);
            lexer_ = CreateParser(*stream, dataaccess::Encoding::UnicodeInstance());
        } else if (read == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
            // The byte-order mark is no part of the first statement.
            stream->SetPosition(script_->streamStart_ + 3);
            lexer_ = CreateParser(*stream, dataaccess::Encoding::UTF8Instance());
        } else {
            // The bytes read in search of a mark belong to the first statement, so they are read
            // again.
            stream->SetPosition(script_->streamStart_);
            lexer_ = CreateParser(*stream, dataaccess::Encoding::DefaultEncoding());
        }
    } else {
        std::string text = script_->sql_.Text();
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
            text.pop_back();
        lexer_ = CreateParser(std::move(text));
    }
    // Statements are put together again from the lexemes, so the lexer must hand over blanks,
    // comments, quotes and the case of keywords unchanged; whatever it dropped would be lacking in
    // the SQL that is sent.
    lexer_->SetSkipBlanks(false);
    lexer_->SetSkipComments(false);
    lexer_->SetUpperKeywords(false);
    lexer_->SetKeepQuotes(true);
    lexer_->SetTrackStringLines(true);
}

void TDAScriptProcessor::CheckLexem(int code, const std::string&, int& statementType, bool&) {
    if (code == lxComment) {
        if (statementType == 0) statementType = kCommentOnly;
    } else if (code != lxBlank && statementType == kCommentOnly) {
        statementType = 0;
    }
}

bool TDAScriptProcessor::CanOptimize(const std::string& sql) const {
    // The sum must stay below the limit: with 65000 bytes gathered a statement of 534 still fits,
    // one of 535 does not. The separators AddToBatch puts in are not counted ahead.
    return sql.size() + script_->batch_.size() < kBatchLimit;
}

// Under the script's own delimiter a routine body is not cut. Once a DELIMITER command has put
// another one in force, the statement's type is no longer asked, since the new delimiter is what
// marks the end.
bool TDAScriptProcessor::EndsStatement(int code, const std::string& lexem, int statementType) const {
    if (currentDelimiter_ == script_->Delimiter())
        return lexem == currentDelimiter_ && !IsSpecificSQL(statementType);
    // With "$$" read as "$" and "$", the second one matches against previousSignificant_. This
    // works because the caller asks before it appends the lexeme in hand.
    if (lexem == currentDelimiter_) return true;
    // A two-character delimiter the lexer reads as two lexemes.
    return currentDelimiter_.size() == 2 && lexem.size() == 1 && lexem[0] == currentDelimiter_[1] &&
           previousSignificant_.size() == 1 && previousSignificant_[0] == currentDelimiter_[0] &&
           code != lxString;
}

TScriptPosition TDAScriptProcessor::LexerPosition() const {
    return {lexer_->CurrentOffset(), lexer_->CurrentLine(), lexer_->CurrentColumn()};
}

bool TDAScriptProcessor::ExecuteNext() {
    rtl::TCriticalSection::Guard guard(script_->lock_);
    // Set under the lock, so BreakExec on another thread sees it clear once it gets in, while a
    // BreakExec from an event on this thread sees it set.
    const rtl::FlagScope inStatement(script_->inStatement_);
    if (!lexer_) CreateLexer();
    const DataSetDebugScope debug(*script_);

    int statementType = 0;
    bool omit = false;
    std::string newDelimiter;
    std::string text;
    // The statement is the text up to its last lexeme that is not a blank; a split delimiter cuts it
    // back to where it stood before its last significant lexeme.
    TKept kept, keptBeforeSignificant;
    // Called after leading blanks as well: for "  SELECT" the start moves to offset 2, where the
    // lexer stands after the two blanks.
    const auto startHere = [&] {
        script_->start_ = script_->end_ = LexerPosition();
        kept = keptBeforeSignificant = {0, script_->start_};
    };
    // Also used to go on after an empty statement within the same call, so the members that
    // CheckLexem overrides read are cleared along with the locals. currentDelimiter_ stays, as it
    // holds beyond one statement.
    const auto beginStatement = [&] {
        statementType = 0;
        omit = false;
        delimiterState_ = 0;
        newDelimiter.clear();
        text.clear();
        previousSignificant_.clear();
        significantCount_ = 0;
        startHere();
    };
    // Blanks enter the text but do not move kept. "SELECT 1 ;" collects 9 characters up to the
    // delimiter and keeps 8, so blanks in front of the delimiter fall away while inner ones stay.
    const auto append = [&](int code, const std::string& lexem, const TScriptPosition& end) {
        text += lexem;
        if (code == lxBlank) return;
        if (IsSignificant(code)) {
            // Saved before kept moves on. In "SELECT 1 $$", read as two "$", the first "$" saves
            // length 8 and raises kept to 10; the second ends the statement, which is then cut
            // back to 8.
            keptBeforeSignificant = kept;
            previousSignificant_ = lexem;
            ++significantCount_;
        }
        kept = {text.size(), end};
    };
    beginStatement();

    // A "/" at the start of a line ends the statement only when nothing else follows on its line;
    // blanks and comments after it count as nothing and go with it. Until that is known, the "/" and
    // what follows it wait here.
    struct THeld {
        int code;
        std::string lexem;
        TScriptPosition end;
    };
    std::vector<THeld> slashLine;
    std::string lexem;
    for (;;) {
        const int code = lexer_->NextLexem(lexem);
        const TScriptPosition lexemEnd = LastCharacterBefore(LexerPosition());
        bool done = false;
        bool splitDelimiter = false;
        if (!slashLine.empty()) {
            const bool lineGoesOn = lexem.find('\n') == std::string::npos;
            // The held "/" and what followed it are dropped without having entered the text, and
            // the lexeme with the line break goes too.
            if (code == lxEnd || (!IsSignificant(code) && !lineGoesOn)) {
                slashLine.clear();
                done = true;
            } else if (!IsSignificant(code)) {
                slashLine.push_back({code, lexem, lexemEnd});
                continue;
            } else {
                // Something follows on the line: the "/" was a division, a comment after it part of the text.
                append(slashLine.front().code, slashLine.front().lexem, slashLine.front().end);
                for (auto held = slashLine.begin() + 1; held != slashLine.end(); ++held) {
                    CheckLexem(held->code, held->lexem, statementType, omit);
                    append(held->code, held->lexem, held->end);
                }
                // The lexeme in hand was not held and runs through the checks below, so in "/ ;"
                // the ";" still ends the statement.
                slashLine.clear();
            }
        }
        if (!done) {
            // An override of CheckLexem sets state 1. For "DELIMITER $$" where a blank ends the
            // command, the blank after the keyword gives 2, the first "$" gives 3, both "$" are
            // gathered in newDelimiter, and the next blank or the end of the text gives 4.
            if (delimiterState_ == 2 && code != lxBlank) delimiterState_ = 3;
            if (delimiterState_ == 3) {
                if (lexem == currentDelimiter_ && code != lxEnd) {
                    delimiterState_ = 4;
                    // Nothing was gathered, so the command names the delimiter already in force,
                    // which stays.
                    if (newDelimiter.empty()) newDelimiter = currentDelimiter_;
                } else if ((code == lxBlank || code == lxEnd) && DelimiterEndsAtBlank()) {
                    delimiterState_ = 4;
                } else if (code != lxEnd) {
                    newDelimiter += lexem;
                }
            } else if (delimiterState_ == 1 && code == lxBlank) {
                delimiterState_ = 2;
            }
            done = delimiterState_ == 4 || code == lxEnd;
            // While a DELIMITER command is being read, ordinary delimiters must not end the
            // statement, as they may be the very text it names. A quoted string does not end one
            // either.
            if (!done && delimiterState_ == 0 && code != lxString) {
                if (currentDelimiter_ == script_->Delimiter() && lexem == "/" && lexer_->PrevColumn() == 0) {
                    slashLine.push_back({code, lexem, lexemEnd});
                    continue;
                }
                done = EndsStatement(code, lexem, statementType);
                // The lexeme alone is not the delimiter, so its first half already stands in the
                // text and has to be cut off.
                splitDelimiter = done && lexem != currentDelimiter_;
            }
        }
        if (done) {
            if (splitDelimiter) kept = keptBeforeSignificant;
            // An empty statement is skipped. Comments alone still go out: the server accepts them and runs
            // what an executable one holds.
            if (kept.length == 0) {
                // A last statement without a delimiter runs and returns true; the following call
                // meets the end with nothing kept and leaves here.
                if (code == lxEnd) break;
                beginStatement();
                continue;
            }
            // Set before DoExecute, because the events read the positions.
            script_->end_ = kept.end;
            // The server does not get a DELIMITER command. BeforeExecute still hears of it, with
            // omit preset and the new delimiter in force.
            omit = omit || delimiterState_ == 4;
            if (delimiterState_ == 4) currentDelimiter_ = newDelimiter;
            bool brk = false;
            DoExecute(text.substr(0, kept.length), statementType, brk, omit);
            if ((!omit && brk) || script_->break_) break;
            return true;
        }
        // Called before append, so SignificantCount is still 0 when the override sees the
        // statement's first significant lexeme.
        CheckLexem(code, lexem, statementType, omit);
        // Blanks before the statement are no part of it.
        if (code == lxBlank && text.empty()) {
            startHere();
            continue;
        }
        append(code, lexem, lexemEnd);
    }
    // The end of the text or a break: the next statement starts from the beginning again.
    lexer_.reset();
    return false;
}

// BeforeExecute may rewrite the text or set omit. An omitted or emptied statement gets no
// AfterExecute.
void TDAScriptProcessor::DoExecute(std::string sql, int, bool& brk, bool& omit) {
    brk = false;
    if (script_->BeforeExecute) script_->BeforeExecute(script_, sql, omit);
    if (omit || sql.empty()) return;
    // Batching needs the FlushBatch at the end of Execute, so a statement asked for through the
    // script's ExecuteNext runs at once.
    if (!script_->useOptimization_ || !script_->executing_) {
        script_->ExecuteStatement(sql, brk);
    } else {
        // The gathered batch goes first to keep the order. A statement over the limit by itself
        // still enters the emptied batch and is sent at the next flush.
        if (!CanOptimize(sql)) script_->FlushBatch();
        script_->AddToBatch(sql);
    }
    // With batching this comes when the statement is gathered, not when it has run.
    if (script_->AfterExecute) script_->AfterExecute(script_, sql);
}

// ---- Script

TDAScript::TDAScript(data::TComponent* owner, std::unique_ptr<TCustomDASQL> command)
    : TComponent(owner), command_(std::move(command)), macros_(std::make_unique<TMacros>(nullptr)),
      dataSource_(std::make_unique<data::TDataSource>(nullptr)) {
    command_->SetAutoCommit(false);
    sql_.OnChange = [this](rtl::TStringList&) { SQLChanged(); };
}

TDAScript::~TDAScript() {
    // The handler holds this, so it must not fire while the members are going away.
    sql_.OnChange = nullptr;
}

void TDAScript::SetSQL(const std::string& text) {
    // The new text is compared as the list would give it back. An equal one changes nothing, so
    // macro values and a run in progress survive.
    rtl::TStringList lines;
    lines.SetText(text);
    if (lines.Text() == sql_.Text()) return;
    sql_.SetText(text);
}

void TDAScript::SQLChanged() {
    macros_->Scan(MacroCheck() ? sql_.Text() : std::string());
    // The lexer and the positions belong to the old text.
    BreakExec();
}

void TDAScript::SetMacroCheck(bool value) {
    // MacroCheck reads its value from the command; the data set gets it too, as it runs the
    // statements when there is one.
    command_->SetMacroCheck(value);
    if (TCustomDADataSet* dataSet = DataSet()) dataSet->SetMacroCheck(value);
    macros_->Scan(value ? sql_.Text() : std::string());
}

void TDAScript::SetParamCheck(bool value) {
    command_->SetParamCheck(value);
    if (TCustomDADataSet* dataSet = DataSet()) dataSet->SetParamCheck(value);
}

TCustomDADataSet* TDAScript::DataSet() const {
    // The cast holds because SetDataSet is what fills the private data source, and it takes this
    // type.
    return static_cast<TCustomDADataSet*>(dataSource_->DataSet());
}

void TDAScript::SetDataSet(TCustomDADataSet* value) {
    dataSource_->SetDataSet(value);
}

TCustomDAConnection* TDAScript::UsedConnection() const {
    if (TCustomDADataSet* dataSet = DataSet()) return dataSet->UsedConnection();
    return command_->Connection();
}

TDAScriptProcessor& TDAScript::Processor() {
    // Made on first use, since CreateProcessor is pure virtual and cannot be called from the
    // constructor.
    if (!processor_) processor_ = CreateProcessor();
    return *processor_;
}

void TDAScript::Execute() {
    break_ = false;
    TDAScriptProcessor& processor = Processor();
    TCustomDAConnection* connection = UsedConnection();
    if (!connection) data::DatabaseError("Connection is not defined", this);
    // Held for the whole run and given back in finish, so the statements share one connection.
    if (!noPreconnect_) connection->AcquireConnection();
    TCustomDADataSet* dataSet = DataSet();
    if (dataSet) dataSet->DisableControls();
    executing_ = true;
    auto finish = [&] {
        executing_ = false;
        // After a break or an exception the batch still holds statements that were not sent; they
        // must not leak into the next run.
        batch_.clear();
        {
            // Another thread may be in BreakExec, which resets the same lexer.
            rtl::TCriticalSection::Guard guard(lock_);
            processor.Reset();
        }
        if (dataSet) dataSet->EnableControls();
        if (!noPreconnect_) connection->ReleaseConnection();
    };
    rtl::Finally(
        [&] {
            while (!break_ && processor.ExecuteNext()) {
            }
            // The last flush happens outside the processor's ExecuteNext, whose debug scope has
            // ended by then.
            const DataSetDebugScope debug(*this);
            if (!break_) FlushBatch();
        },
        finish);
}

bool TDAScript::ExecuteNext() {
    // A break of an earlier run, or the one a change of SQL makes, is no reason to stop this one.
    break_ = false;
    return Processor().ExecuteNext();
}

void TDAScript::ExecuteFile(const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    ExecuteStream(stream);
}

void TDAScript::ExecuteStream(rtl::TStream& stream) {
    RTL_ASSERT(!stream_);
    stream_ = &stream;
    streamStart_ = stream.Position();
    // A lexer left by an earlier ExecuteNext would go on reading the SQL lines instead of the
    // stream.
    if (processor_) processor_->Reset();
    // The stream belongs to the caller, so the pointer is dropped even when the run raises.
    rtl::Finally([&] { Execute(); }, [&] { stream_ = nullptr; });
}

void TDAScript::BreakExec() {
    // Set before the lock is asked for: a running statement holds the lock, and ExecuteNext looks
    // at the flag before letting go. The other way round, the next statement could start first.
    break_ = true;
    rtl::TCriticalSection::Guard guard(lock_);
    // A break from an event of the running statement: the processor lets go of the lexer itself.
    if (processor_ && !inStatement_) processor_->Reset();
    start_ = end_ = {};
}

void TDAScript::AddToBatch(const std::string& sql) {
    // The delimiter stands between statements and not after the last: "a" and "b" give "a;", CR
    // LF, "b".
    if (!batch_.empty()) batch_ += delimiter_ + "\r\n";
    batch_ += sql;
}

void TDAScript::FlushBatch() {
    if (batch_.empty()) return;
    const std::string text = std::move(batch_);
    // Emptied before the run, so a failing batch is not sent twice. The clear is needed because a
    // moved-from string has no specified content.
    batch_.clear();
    bool brk = false;
    ExecuteStatement(text, brk);
    if (brk) break_ = true;
}

void TDAScript::ExecuteStatement(const std::string& sql, bool& brk) {
    TCustomDADataSet* dataSet = DataSet();
    // Setting the text comes first, as the target's macros come from it; the loop below then fills
    // them by name from the script's.
    if (dataSet)
        dataSet->SetSQL(sql);
    else
        command_->SetSQL(sql);
    // A macro the script lacks is a fault of the script, not of its statement: it ends the run
    // whatever OnError would answer.
    TMacros& targetMacros = dataSet ? dataSet->Macros() : command_->Macros();
    for (int i = 0; i < targetMacros.Count(); ++i)
        targetMacros.Items(i)->SetValue(FindMacro(targetMacros.Items(i)->Name())->Value());
    try {
        if (dataSet)
            dataSet->Execute();
        else
            command_->Execute();
    } catch (const data::EAbort&) {
        throw;
    } catch (const rtl::Exception& error) {
        // Taken before OnError, whose handler may call BreakExec and so clear start_.
        errorOffset_ = start_.offset;
        // Without a handler the error goes to the application's exception handling and the script
        // continues with the next statement.
        TErrorAction action = eaException;
        if (OnError) OnError(this, error, Trim(sql), action);
        switch (action) {
        case eaAbort:
            brk = true;
            // brk stops the processor's loop, break_ also keeps Execute from flushing.
            break_ = true;
            break;
        case eaFail:
            throw;
        case eaException:
            data::HandleApplicationException(std::current_exception());
            break;
        case eaContinue:
            break;
        }
    }
}

void TDAScript::AssignTo(data::TPersistent* dest) const {
    auto* other = dynamic_cast<TDAScript*>(dest);
    if (!other) {
        TComponent::AssignTo(dest);
        return;
    }
    other->command_->SetConnection(command_->Connection());
    other->SetSQL(sql_.Text());
    other->SetDebug(Debug());
    // After the text, whose scan made the target's macros afresh.
    other->macros_->Assign(macros_.get());
    other->SetDelimiter(delimiter_);
}

void TDAScript::DefineProperties(data::TFiler& filer) {
    // An ancestor of another class gives null and is treated as none.
    const auto* ancestor = dynamic_cast<const TDAScript*>(filer.Ancestor());
    // The text first: reading it makes the macros that the data below fills.
    data::DefineStrings(filer, "SQL", sql_, ancestor ? &ancestor->sql_ : nullptr);
    filer.DefineProperty(
        "MacroData", [this](data::TReader& reader) { reader.ReadCollection(*macros_); },
        [this](data::TWriter& writer) { writer.WriteCollection(*macros_); },
        ancestor ? !macros_->IsEqual(ancestor->Macros()) : macros_->Count() > 0);
}

} // namespace components
