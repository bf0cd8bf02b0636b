/*
 * Loads, compiles and runs the routines of a MySQL-style server on the client, and tells which of
 * them are left to the server. A run clears the state of the one before, compiles ahead what the
 * main routine reaches, executes it through the interpreter, then outputs the held warnings and
 * leaves the session its warning list. Routine texts come from SHOW CREATE; one that cannot be had
 * gives a null routine. The maps of calls and folded statements kept per routine are emptied
 * before that routine is parsed again, and guide the walks over the call graph.
 */
#include "engine/server/uDBAProgram.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/uDataTypes.h"
#include "core/uStringUtils.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uStrictAssignment.h"
#include "engine/server/uDBABlock.h"
#include "engine/server/uDBAExecutableLineFiller.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uDBAStatementBuilder.h"
#include "engine/server/uDBAStatements.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "parser/uTokenizer.h"
#include "parser/uTokens.h"
#include "platform/data/Component.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"

namespace engine {

namespace {

// Fields of SHOW CREATE PROCEDURE and SHOW CREATE FUNCTION.
constexpr int kSqlModeField = 1;
constexpr int kCreateTextField = 2;
// The sixth column, counted from 0. It is read only where the result has more than five columns.
constexpr int kDatabaseCollationField = 5;

// Lets the constructor read the data converter from the pointer while the base class is
// initialised, which happens before connection_ takes the pointer over by move.
core::IDBAConnection& Required(const std::shared_ptr<core::IDBAConnection>& connection) {
    RTL_ASSERT(connection);
    return *connection;
}

// The routine must belong to a server program; with any other kind of program the cast gives null
// and the assertion fails.
TDBAProgram& ProgramOf(const TRoutine& routine) {
    auto* program = dynamic_cast<TDBAProgram*>(&routine.Program());
    RTL_ASSERT(program);
    return *program;
}

} // namespace

// ---- active handlers

const THandlerStackEntry& THandlerCallStack::Items(int index) const {
    return ItemAt(entries_, index);
}

// Compares addresses, so two handlers declared alike in different places count as different ones.
bool THandlerCallStack::IsActive(const TDBAHandler& handler) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const THandlerStackEntry& entry) { return entry.Handler == &handler; });
}

// The newest entry stands at the front. The pointer is null when no handler runs, and must not be
// kept past the Pop of its entry.
const THandlerStackEntry* THandlerCallStack::Top() const {
    return entries_.empty() ? nullptr : &entries_.front();
}

// Inserts at the front, so index 0 is the innermost running handler and higher indexes lead
// outwards. The handler is held by address and must outlive its entry. The error code is stored in
// 16 bits, which fits numbers up to 65535.
void THandlerCallStack::Push(TDBAHandler& handler, std::u16string message, bool warning, std::string sqlState,
                             int errorCode, int frame, std::vector<TStoreProblem> list) {
    entries_.insert(entries_.begin(), THandlerStackEntry{&handler, std::move(sqlState), std::move(message),
                                                         static_cast<std::uint16_t>(errorCode), warning,
                                                         frame, std::move(list)});
}

// Takes off the entry pushed last, so each Pop must match the latest Push, also when handlers
// nest.
void THandlerCallStack::Pop() {
    RTL_ASSERT(!entries_.empty());
    entries_.erase(entries_.begin());
}

// ---- program

TDBAProgram::TDBAProgram(std::shared_ptr<ISchema> schema, std::shared_ptr<core::IDBAConnection> connection)
    : TProgram(std::move(schema), &Required(connection).GetDataConverter()),
      connection_(std::move(connection)) {}

bool TDBAProgram::IsStatementCount(std::string_view functionName) {
    // Asked of most names a server statement holds: the length tells nearly all of them.
    constexpr std::string_view kRowCount = "ROW_COUNT", kFoundRows = "FOUND_ROWS";
    // The sizes compared are 9 and 10, so a name of another length is turned away by two integer
    // comparisons without its text being looked at.
    return (functionName.size() == kRowCount.size() && core::SameText(functionName, kRowCount)) ||
           (functionName.size() == kFoundRows.size() && core::SameText(functionName, kFoundRows));
}

// Looks up without inserting: a routine that has no entry reads as 0 and the map stays as it is.
int TDBAProgram::HandlersTaken(const TRoutine& routine) const {
    const auto found = handlersTaken_.find(&routine);
    return found == handlersTaken_.end() ? 0 : found->second;
}

// Makes each count's variable on the first request and returns the same one to every later caller,
// so all routines of the program share one value. Any other function name gives null. That a
// variable exists is itself a signal: CompileCalledProcedures stops walking once it sees one.
std::shared_ptr<TDBAVariable> TDBAProgram::StatementCountVariable(std::string_view functionName) {
    if (!IsStatementCount(functionName)) return nullptr;
    const bool rowCount = core::SameText(functionName, "ROW_COUNT");
    // A reference to the member, not a copy of the pointer: the variable made below has to land in
    // the program.
    std::shared_ptr<TDBAVariable>& variable = rowCount ? rowCount_ : foundRows_;
    // ROW_COUNT() starts at -1 and FOUND_ROWS() at 0.
    if (!variable) {
        // The counts a session starts with.
        const auto start = ValueFactory().CreateInteger(rowCount ? -1 : 0);
        variable = std::make_shared<TDBAVariable>(
            rowCount ? "ROW_COUNT()" : "FOUND_ROWS()", start,
            ValueFactory().CreateVariableValue(core::BareCharacteristics(core::dtInteger)));
        variable->SetValue(start);
    }
    return variable;
}

std::shared_ptr<IBlock> TDBAProgram::CreateBlock() {
    return std::make_shared<TDBABlock>(std::make_shared<TDebugInfo>(), nullptr, "", &IdentifierManager(),
                                       connection_);
}

// Walks the call graph from the main routine, compiling each procedure and function it reaches,
// with a work list instead of recursion. Compiling a routine fills in its own calls, which is why
// it has to be compiled before it is put on the list.
void TDBAProgram::CompileCalledProcedures() {
    unloadedProcedures_.clear();
    unloadedFunctions_.clear();
    std::vector<TRoutine*> pending{&MainRoutine()};
    std::unordered_set<const TRoutine*> seen{&MainRoutine()};
    // Either count variable ends the walk, though the calls of the caller in hand are still gone
    // through to the end, since the condition is tested only between callers.
    while (!pending.empty() && !rowCount_ && !foundRows_) {
        TRoutine& caller = *pending.back();
        pending.pop_back();
        // An unqualified name in a routine belongs to that routine's schema, not to the one of the
        // main routine.
        const std::string schema = GetRoutineSchema(caller);
        for (const TRoutineKind kind : {rkProcedure, rkFunction}) {
            auto& calls = kind == rkProcedure ? calledProcedures_ : calledFunctions_;
            const auto called = calls.find(&caller);
            // The loop runs over a copy of the names, because compiling can add entries to the map
            // while they are being read.
            if (called == calls.end()) continue;
            // Compiling changes the map.
            for (const std::string& name : std::vector<std::string>(called->second)) {
                TRoutine* routine = nullptr;
                try {
                    routine = kind == rkProcedure ? GetProcedure(name, schema, false)
                                                  : GetFunction(name, schema, false);
                    // A routine that could not be loaded is remembered under its quoted qualified
                    // name, so that the next load of it returns null without asking the server
                    // again.
                    if (!routine)
                        (kind == rkProcedure ? unloadedProcedures_ : unloadedFunctions_)
                            .insert(IdentifierManager().QuotedQualifiedName(name, schema));
                    if (routine && !routine->Compiled()) routine->Compile();
                } catch (const data::EAbort&) {
                    // An abort has to reach the caller of the run; the other failures are left for
                    // the call itself to tell.
                    throw;
                } catch (const rtl::Exception&) {
                    // Compiled again by its call, which tells what fails.
                }
                // Only a compiled routine has calls to follow. The set keeps recursion from
                // looping: where A calls B and B calls A, A is in the set from the start and is
                // not queued a second time.
                if (routine && routine->Compiled() && seen.insert(routine).second) pending.push_back(routine);
            }
        }
    }
}

// Collects the noted folds of the main routine and of the compiled procedures it reaches, each
// with the schema of its routine; calls of functions are not followed. The returned pointers own
// nothing, so they are to be used before a routine is compiled again.
std::vector<std::pair<std::string, const TFoldedInto*>> TDBAProgram::UncountedFoldsOfTheRun() {
    std::vector<std::pair<std::string, const TFoldedInto*>> folds;
    std::vector<const TRoutine*> pending{&MainRoutine()};
    std::unordered_set<const TRoutine*> seen{&MainRoutine()};
    while (!pending.empty()) {
        const TRoutine& routine = *pending.back();
        pending.pop_back();
        const std::string schema = GetRoutineSchema(routine);
        // The statements are noted by weak references: one whose routine has dropped it since no
        // longer locks and is passed over.
        if (const auto noted = uncountedFolds_.find(&routine); noted != uncountedFolds_.end())
            for (const auto& statement : noted->second)
                if (const auto alive = statement.lock()) folds.emplace_back(schema, &alive->Folded());
        const auto called = calledProcedures_.find(&routine);
        if (called == calledProcedures_.end()) continue;
        for (const std::string& name : called->second) {
            // The key is qualified with the caller's schema, as in the compiling walk, so that
            // both reach the same routine for a name written without one.
            const TRoutine* procedure = FindProcedure(IdentifierManager().QuotedQualifiedName(name, schema));
            if (procedure && procedure->Compiled() && seen.insert(procedure).second)
                pending.push_back(procedure);
        }
    }
    return folds;
}

// The order matters: the state of the last run is cleared and the called routines are compiled
// before the first statement executes, since the walk settles by then whether a count variable is
// needed.
void TDBAProgram::Run(const std::shared_ptr<IDebugger>& debugger) {
    const auto& block = MainRoutine().Block();
    failureTrail_.clear();
    definersNoted_.clear();
    CompileCalledProcedures();
    // The session may have changed it since the last run, or be another.
    ForgetDivPrecisionIncrement();
    storedCountDefined_ = false;
    // Tables and functions may have changed since the last run, unless its start asked.
    foldedIntoObjects_.StartRun();
    try {
        ExecuteInContext(MainRoutine(), block, block, debugger);
    } catch (...) {
        // A run ended early (terminated) still shows what it warned of, and leaves its list, where the
        // session can say.
        try {
            // A failure in this clean-up is dropped, so that the exception which ended the run is
            // the one the caller sees.
            FlushHeldWarnings(*this);
            LeavePendingList(*this);
        } catch (const rtl::Exception&) {
        }
        throw;
    }
    // Held warnings are listed by a round trip of their own, so they are fetched before the
    // pending list is left; the other way round, the server's list would already have been
    // replaced.
    FlushHeldWarnings(*this);
    // The session's list is the one the run left.
    LeavePendingList(*this);
}

// Asks the session once and keeps the answer until it is forgotten, as Run does at its start. With
// the server's default of 4, 1/3 has four decimals: 0.3333.
int TDBAProgram::DivPrecisionIncrement() {
    if (!divPrecisionIncrement_) {
        // A read of a variable leaves the server's warning list as it is.
        const auto value = connection_->Evaluate(u"@@SESSION.div_precision_increment", true, 0);
        divPrecisionIncrement_ = static_cast<int>(core::VariantToInt64(value->AsInteger()));
    }
    return *divPrecisionIncrement_;
}

std::unique_ptr<TStatementVisitor> TDBAProgram::CreateLineFiller(core::TIntegerList& lines) {
    return std::make_unique<TDBAExecutableLineFiller>(lines);
}

void TDBAProgram::Parse(TRoutine& routine) {
    // What the former text called is dropped first; otherwise the walks would still follow calls
    // that the new text no longer makes.
    calledProcedures_.erase(&routine);
    calledFunctions_.erase(&routine);
    // Compiling one routine can start the compiling of another, so the outer routine is saved and
    // put back on every way out, including an exception.
    const rtl::ScopeExit compiled(
        [this, outer = std::exchange(compiling_, &routine)] { compiling_ = outer; });
    // A plain text search, made for functions only: it is also true for @@ in a comment or a
    // string, so true means that the function may read a setting, while false is certain.
    const rtl::ScopeExit readsChecked(
        [this, outer = std::exchange(compilingFunctionReadsSettings_,
                                     routine.Kind() == rkFunction &&
                                         routine.Text().find(u"@@") != std::u16string::npos)] {
            compilingFunctionReadsSettings_ = outer;
        });
    uncountedFolds_.erase(&routine);
    TDBAStatementBuilder builder(routine, routine.Block()->GetStatements(), routine.Block());
    // Most routines are compiled from their own text, not a copy: a large one is megabytes.
    std::u16string quoted;
    // Under ANSI_QUOTES the server reads "a" as a name, where the grammar would take it for a
    // string, so such quotes are turned into back quotes before parsing.
    if (HasSqlModeFlag(routine.CreatedSqlMode().value_or(""), "ANSI_QUOTES"))
        quoted = DoubleQuotesAsIdentifiers(routine.Text());
    // An empty rewrite means that the routine's own text is parsed. The view refers to one of the
    // two strings, which is why the rewritten one is declared outside the condition and lives
    // until the statements are compiled.
    const std::u16string_view text = quoted.empty() ? std::u16string_view(routine.Text()) : quoted;
    CompileStatements(text, parser::TMySqlGrammar::StaticClass(), builder, &routine.ServerLineBreaks());
}

// The definition is fetched before the routine is touched, so a failed fetch leaves the old text
// in place. Errors of the compile go to the caller, whatever raiseCompileErrors_ says.
void TDBAProgram::ReloadRoutine(TRoutine& routine, bool compile) {
    TRoutineDefinition definition = LoadRoutineDefinition(*connection_, routine.Name(), routine.Kind());
    routine.SetServerText(definition.Text, std::move(definition.SqlMode),
                          std::move(definition.DatabaseCollation));
    if (compile) Compile(routine);
}

// Null tells the caller that the routine cannot be interpreted. A routine returned is not always
// compiled: without raiseCompileErrors_ its compile errors are swallowed here, so callers ask
// Compiled() themselves.
TRoutine* TDBAProgram::Load(const std::string& qualifiedName, TRoutineKind kind, bool compile) {
    TRoutine* routine = nullptr;
    try {
        // Fetched before anything is added to the program: a refusal must not leave a routine with
        // an empty text behind.
        TRoutineDefinition definition = LoadRoutineDefinition(*connection_, qualifiedName, kind);
        routine = kind == rkProcedure ? &AddProcedure(qualifiedName, u"") : &AddFunction(qualifiedName, u"");
        routine->SetServerText(definition.Text, std::move(definition.SqlMode),
                               std::move(definition.DatabaseCollation));
    } catch (const data::EAbort&) {
        // A lost connection, reported already by its handler, ends the load too.
        throw;
    } catch (const core::EDBAConnectionException&) {
        // The refusal stays in the session's list, where a warning pass would report it as the
        // user's: the statement that makes the call starts with an empty list, which the next round
        // trip leaves.
        if (!PendingServerConditions()) PendingServerConditions().emplace();
        return nullptr;
    } catch (const rtl::Exception&) {
        // Not there or not readable: the call runs on the server.
        return nullptr;
    }
    if (!compile) return routine;
    try {
        Compile(*routine);
    } catch (const ECompileError&) {
        if (raiseCompileErrors_) throw;
    } catch (const parser::EGrammarError&) {
        if (raiseCompileErrors_) throw;
    }
    return routine;
}

// The note made by the walk at the run's start serves once: erasing it gives 1 and null is
// returned without a round trip, while the next load of the same name asks the server.
TRoutine* TDBAProgram::LoadProcedure(const std::string& qualifiedName, bool compile) {
    // The run's start asked already; no statement since can have made it.
    if (unloadedProcedures_.erase(qualifiedName) > 0) return nullptr;
    return Load(qualifiedName, rkProcedure, compile);
}

// Functions have a set of their own because the server lets a procedure and a function share one
// name.
TRoutine* TDBAProgram::LoadFunction(const std::string& qualifiedName, bool compile) {
    if (unloadedFunctions_.erase(qualifiedName) > 0) return nullptr;
    return Load(qualifiedName, rkFunction, compile);
}

std::u16string TDBAProgram::GetRoutineText(const TRoutine& routine) {
    return LoadRoutineText(*connection_, routine.Name(), routine.Kind());
}

std::string TDBAProgram::GetDefaultSchema() {
    return connection_->GetDatabase();
}

// ---- routines on the server

std::string RoutineKindWord(TRoutineKind kind) {
    // An anonymous block has no SQL word, and the result is written into SHOW CREATE and DROP
    // statements.
    RTL_ASSERT(kind == rkProcedure || kind == rkFunction);
    std::string word(RoutineKindNamesLower[kind]);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return word;
}

std::string RunsOnServerText(TRoutineKind kind, const std::string& name, const std::string& reason) {
    return rtl::Format("%s %s cannot be stepped into and runs on the server: %s", RoutineKindWord(kind), name,
                       reason);
}

namespace {

// The words a syntax error stands at as written, with the blanks between them made one: the word the
// grammar could not read, and after GET the words of GET [CURRENT | STACKED] DIAGNOSTICS.
std::string ConstructAt(std::u16string_view text, std::size_t start, std::size_t end) {
    // An error at the very end of the text has no word to show; the empty result makes
    // RunsOnServerBecause fall back on the compiler's message. `end` must not lie before `start`.
    if (start >= text.size()) return {};
    std::string construct = rtl::Utf16ToUtf8(text.substr(start, end - start));
    if (!core::SameText(construct, "GET")) return construct;
    // The next word and where it ends, after blanks and line breaks.
    const auto nextWord = [&](std::size_t from, std::size_t& stop) {
        while (from < text.size() &&
               (text[from] == u' ' || text[from] == u'\t' || text[from] == u'\r' || text[from] == u'\n'))
            ++from;
        stop = from;
        // Only ASCII letters count, so the word stops at a digit, an underscore or a bracket. At
        // the end of the text it is empty and matches none of the keywords.
        while (stop < text.size() &&
               ((text[stop] >= u'A' && text[stop] <= u'Z') || (text[stop] >= u'a' && text[stop] <= u'z')))
            ++stop;
        return rtl::Utf16ToUtf8(text.substr(from, stop - from));
    };
    std::size_t stop = end;
    std::string word = nextWord(end, stop);
    // The optional word is taken and the search moves on behind it: "GET  STACKED DIAGNOSTICS"
    // comes out as "GET STACKED DIAGNOSTICS", while GET before anything else stays "GET".
    if (core::SameText(word, "CURRENT") || core::SameText(word, "STACKED")) {
        construct += " " + word;
        end = stop;
        word = nextWord(end, stop);
    }
    if (core::SameText(word, "DIAGNOSTICS")) construct += " " + word;
    return construct;
}

void TokenizeAsMySql(std::u16string_view text, parser::TCompositeToken& tokens) {
    parser::TTokenizer tokenizer;
    parser::TMySqlGrammar::StaticClass().NewGrammar()->SetupTokenizer(tokenizer);
    tokenizer.Tokenize(tokens, text);
}

// Where a syntax error at `at` stands inside the parameter list of DECLARE name CURSOR (...), which
// the grammar does not read, the position of that DECLARE; otherwise nothing.
std::optional<std::size_t> CursorParametersDeclaration(std::u16string_view text, std::size_t at) {
    parser::TCompositeToken tokens;
    TokenizeAsMySql(text, tokens);
    std::vector<const parser::TToken*> significant;
    // Keeps what starts at or before the error, so the last token kept is normally the one the
    // grammar stopped at.
    for (int i = 0; i < tokens.Count() && tokens.Items(i)->StartPosition() <= static_cast<int>(at); ++i)
        if (parser::IsSignificantToken(tokens.Items(i))) significant.push_back(tokens.Items(i));
    const auto word = [&](std::size_t i) { return significant[i]->GetText(); };
    // Counts brackets closed to the right while walking backwards. In DECLARE c CURSOR (a
    // DECIMAL(5,2), b with the error at b, the ")" raises it to 1, its own "(" brings it back to
    // 0, and the next "(" is the open one.
    int depth = 0;
    for (std::size_t i = significant.size(); i-- > 0;) {
        const std::string piece = word(i);
        // A semicolon ends the statement before, so no declaration beyond it can hold the error.
        if (piece == ";") return std::nullopt;
        if (piece == ")") ++depth;
        if (piece != "(") continue;
        if (depth-- > 0) continue;
        // Read backwards from the bracket: CURSOR, the cursor's name, DECLARE. The test for 3
        // comes first because the indexes are unsigned and would wrap.
        if (i >= 3 && core::SameText(word(i - 1), "CURSOR") && core::SameText(word(i - 3), "DECLARE"))
            return significant[i - 3]->StartPosition();
        // The innermost open bracket decides: when it is not a cursor's, those further out are not
        // tried.
        return std::nullopt;
    }
    return std::nullopt;
}

// Where a syntax error at `at` stands inside NEXT VALUE FOR or PREVIOUS VALUE FOR a sequence, which
// the grammar does not read, the position of that NEXT or PREVIOUS and the construct; otherwise
// nothing.
std::optional<std::pair<std::size_t, std::string>> SequenceValueAt(std::u16string_view text, std::size_t at) {
    parser::TCompositeToken tokens;
    TokenizeAsMySql(text, tokens);
    std::vector<const parser::TToken*> significant;
    for (int i = 0; i < tokens.Count() && tokens.Items(i)->StartPosition() <= static_cast<int>(at); ++i)
        if (parser::IsSignificantToken(tokens.Items(i))) significant.push_back(tokens.Items(i));
    // Counts from the last token, which is 0; a position before the first token simply does not
    // match.
    const auto is = [&](std::size_t fromEnd, const char* word) {
        return fromEnd < significant.size() &&
               core::SameText(significant[significant.size() - 1 - fromEnd]->GetText(), word);
    };
    // The grammar stops at VALUE, at FOR, or at the sequence's name.
    for (std::size_t value = 0; value <= 2; ++value) {
        // `value` is how far VALUE stands from the end. For NEXT VALUE FOR s stopped at s it is 2:
        // FOR is at 1 and NEXT at 3.
        if (!is(value, "VALUE") || (value > 0 && !is(value - 1, "FOR"))) continue;
        for (const char* access : {"NEXT", "PREVIOUS"})
            if (is(value + 1, access))
                return std::pair{
                    static_cast<std::size_t>(significant[significant.size() - 2 - value]->StartPosition()),
                    std::string(access) + " VALUE FOR"};
    }
    return std::nullopt;
}

} // namespace

// Names the construct and its line where it can, with true as the second member, else gives the
// compiler's own message with false. The cursor is tried first, then the sequence, then the bare
// word at the error, as the first two tell more than that word.
TRunsOnServer RunsOnServerBecause(const TRoutine& routine, const rtl::Exception& compileError) {
    const auto* syntax = dynamic_cast<const parser::EGrammarError*>(&compileError);
    const std::u16string_view text = routine.Text();
    auto start = static_cast<std::size_t>(syntax ? std::max(syntax->StartPosition(), 0) : 0);
    const auto cursor = syntax ? CursorParametersDeclaration(text, start) : std::nullopt;
    const auto sequence = syntax && !cursor ? SequenceValueAt(text, start) : std::nullopt;
    // The reported line is that of the whole construct's beginning, which can stand lines above
    // the place where the grammar gave up.
    if (cursor) start = *cursor;
    if (sequence) start = sequence->first;
    const std::string construct =
        cursor     ? std::string("a cursor with parameters")
        : sequence ? sequence->second
        : syntax   ? ConstructAt(text, start,
                                 std::max(start, static_cast<std::size_t>(std::max(syntax->EndPosition(), 0))))
                   : std::string();
    if (construct.empty())
        return {RunsOnServerText(routine.Kind(), routine.Name(), compileError.Message()), false};
    // Lines counted as the tokenizer counts them.
    const int line =
        1 +
        static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), u'\n'));
    return {rtl::Format("%s at line %d is not stepped; %s %s runs on the server", construct, line,
                        RoutineKindWord(routine.Kind()), routine.Name()),
            true};
}

// Line breaks are normalised here only; LoadRawRoutineText and LoadRoutineDefinition give them as
// the server sent them.
std::u16string LoadRoutineText(core::IDBAConnection& connection, const std::string& name, TRoutineKind kind) {
    return core::NormalizeLineBreaks(LoadRawRoutineText(connection, name, kind));
}

std::u16string LoadRawRoutineText(core::IDBAConnection& connection, const std::string& name,
                                  TRoutineKind kind) {
    return LoadRoutineDefinition(connection, name, kind).Text;
}

TRoutineDefinition LoadRoutineDefinition(core::IDBAConnection& connection, const std::string& name,
                                         TRoutineKind kind) {
    // The name goes into the statement as it stands, so it must come already quoted where it needs
    // quotes.
    const auto query =
        connection.CreateQuery(rtl::Format("SHOW CREATE %s %s", RoutineKindWord(kind), name), false);
    query->Open();
    TRoutineDefinition definition;
    if (!query->Eof()) {
        const auto text = connection.FieldDataValue(query->Fields()[kCreateTextField]);
        // A user who may execute the routine but not read it gets NULL: an empty body would run as
        // a routine without parameters that does nothing.
        if (!text->IsNull()) definition.Text = core::VariantToWideString(text->AsWideString());
        definition.SqlMode = query->Fields()[kSqlModeField]->AsString();
        if (query->FieldCount() > kDatabaseCollationField)
            definition.DatabaseCollation = query->Fields()[kDatabaseCollationField]->AsString();
    }
    // No row, a NULL text and an empty one all end here, so a definition that is returned has a
    // text.
    if (definition.Text.empty())
        throw ERoutineTextUnavailable(
            rtl::Format("The text of %s %s is not available", RoutineKindWord(kind), name));
    return definition;
}

// Goes token by token rather than by searching for quotes, so that a double quote inside a comment
// or a single-quoted string is left alone.
std::u16string DoubleQuotesAsIdentifiers(std::u16string_view text) {
    parser::TCompositeToken tokens;
    TokenizeAsMySql(text, tokens);
    std::u16string result;
    result.reserve(text.size());
    for (int i = 0; i < tokens.Count(); ++i) {
        const parser::TToken& token = *tokens.Items(i);
        const std::u16string_view piece =
            text.substr(token.StartPosition(), token.EndPosition() - token.StartPosition());
        if (token.Kind() != parser::TTokenKind::QuotedString || piece.empty() || piece.front() != u'"') {
            result += piece;
            continue;
        }
        // "a""b" names a"b; back quotes inside a name are doubled.
        std::u16string name;
        // Runs between the outer quotes. Of a doubled quote the first is skipped and the second
        // kept.
        for (std::size_t k = 1; k + 1 < piece.size(); ++k) {
            if (piece[k] == u'"' && piece[k + 1] == u'"') ++k;
            if (piece[k] == u'`') name += u'`';
            name += piece[k];
        }
        // The six characters "a""b" become five, `a"b`, and one blank brings them back to six, so
        // the positions after the name still match the routine's text.
        std::u16string quoted = u"`" + name + u"`";
        // A blank after the name keeps the length where a doubled quote was undone.
        if (quoted.size() < piece.size()) quoted.append(piece.size() - quoted.size(), u' ');
        result += quoted;
    }
    return result;
}

void DropRoutine(core::IDBAConnection& connection, const std::string& name, TRoutineKind kind) {
    connection.ExecSQL(rtl::Format("DROP %s %s", RoutineKindWord(kind), name));
}

// False means that no text could be read, which covers a refusal by the server as well as a
// routine that is not there.
bool RoutineExistsOnServer(const TRoutine& routine) {
    try {
        return !LoadRoutineText(*ProgramOf(routine).Connection(), routine.Name(), routine.Kind()).empty();
    } catch (const rtl::Exception&) {
        return false;
    }
}

std::string GetRoutineSchema(const TRoutine& routine) {
    TDBAProgram& program = ProgramOf(routine);
    // An anonymous block has no name to take a schema from; it can only be the main routine, and
    // its names resolve in the connection's current database.
    if (routine.Kind() == rkAnonymousBlock) {
        RTL_ASSERT(&routine == &program.MainRoutine());
        return program.Connection()->GetDatabase();
    }
    return program.IdentifierManager().QuotedSchema(routine.Name(), program.GetDefaultSchema());
}

} // namespace engine
