/*
 * Keeps a program's routines, each a text with a block of statements parsed from it, and runs the
 * main one. Setting a different text only drops the compiled flag; Compile, called on demand,
 * clears the routine and parses it again. A lookup that may load goes from a Get method, which
 * qualifies the name, through Find to the list, and falls back to Load where the list has no
 * match. A run ends normally or with an EReturn, whose value becomes the program's last result.
 */
#include "engine/local/uProgram.h"

#include <algorithm>

#include "core/uStringUtils.h"
#include "core/uUnicode.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uExecutableLineFiller.h"
#include "engine/local/uStatementBuilder.h"
#include "engine/local/uStatementInterpreter.h"
#include "parser/uMySqlGrammar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

namespace engine {

// The text is stored without trailing white space, as the setters store it, so they can compare a
// trimmed text with it directly.
TRoutine::TRoutine(TProgram* program, std::shared_ptr<IBlock> block, std::u16string_view text,
                   std::string name, TRoutineKind kind)
    : block_(std::move(block)), name_(std::move(name)), program_(program), kind_(kind),
      text_(core::WideTrimRightUnicode(text)) {
    RTL_ASSERT(program_ && block_);
}

// Trims before comparing, so an edit that only adds white space at the end, "SELECT 1" to "SELECT
// 1 ", keeps the compiled statements.
void TRoutine::SetText(std::u16string_view text) {
    std::u16string trimmed = core::WideTrimRightUnicode(text);
    if (trimmed == text_) return;
    // Must come before text_ is replaced, since carrying the breaks over needs both the old text
    // and the new one.
    if (!serverLineBreaks_.empty()) serverLineBreaks_ = CarryLineBreaks(text_, serverLineBreaks_, trimmed);
    text_ = std::move(trimmed);
    compiled_ = false;
}

void TRoutine::SetServerText(std::u16string_view text, std::string sqlMode, std::string databaseCollation) {
    TLineBreaks breaks;
    std::u16string trimmed = core::WideTrimRightUnicode(SplitLineBreaks(text, breaks));
    // The mode is compared with the one at creation, not with sqlMode_, so an early return leaves
    // sqlMode_ as it stands. A change of mode or collation alone is enough to force a new parse.
    if (trimmed == text_ && breaks == serverLineBreaks_ && sqlMode == createdSqlMode_ &&
        databaseCollation == databaseCollation_)
        return;
    text_ = std::move(trimmed);
    serverLineBreaks_ = std::move(breaks);
    // Copied first, because the next line moves the string away.
    sqlMode_ = sqlMode;
    createdSqlMode_ = std::move(sqlMode);
    databaseCollation_ = std::move(databaseCollation);
    compiled_ = false;
}

void TRoutine::Compile() {
    program_->Compile(*this);
}

void TRoutine::Reload(bool compile) {
    program_->ReloadRoutine(*this, compile);
}

// The newest call goes to the front: when main calls a and a calls b, entry 0 is b's and entry 1
// is a's. An entry keeps the addresses of both routines, so they have to outlive it.
void TCallStack::Push(TRoutine& caller, TRoutine& called, std::string arguments, int line) {
    entries_.insert(entries_.begin(), TStackEntry{&called, line, std::move(arguments), &caller});
}

void TCallStack::Pop() {
    RTL_ASSERT(!entries_.empty());
    entries_.erase(entries_.begin());
}

const TStackEntry& TCallStack::GetEntry(int index) const {
    return ItemAt(entries_, index);
}

// Matches by address, not by name, so a routine that has called itself twice within its first call
// counts 3.
int TCallStack::CountOf(const TRoutine& routine) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const TStackEntry& entry) {
        return entry.Called == &routine;
    }));
}

TProgram::TProgram(std::shared_ptr<ISchema> schema, core::TDataConverter* converter)
    : identifierManager_("`", ".", "`"), schema_(std::move(schema)), converter_(converter),
      lastResult_(core::NullDataValue()), valueFactory_(converter) {
    RTL_ASSERT(schema_);
}

TProgram::~TProgram() = default;

TRoutine& TProgram::MainRoutine() {
    // Made on first use rather than in the constructor, so that a descendant's CreateBlock makes it.
    if (!mainRoutine_)
        mainRoutine_ = std::make_unique<TRoutine>(this, CreateBlock(), u"", "", rkAnonymousBlock);
    return *mainRoutine_;
}

const std::shared_ptr<IExpression>& TProgram::IntegerLiteral(std::int64_t value) {
    // Indexing adds an empty entry for a number not seen before, which the next line fills. Later
    // requests for the same number share that one expression.
    std::shared_ptr<IExpression>& literal = integerLiterals_[value];
    if (!literal) literal = std::make_shared<TLiteral>(valueFactory_.CreateInteger(value));
    return literal;
}

std::shared_ptr<IBlock> TProgram::CreateBlock() {
    return std::make_shared<TBlock>(std::make_shared<TDebugInfo>(), nullptr, "", &identifierManager_);
}

void TProgram::Run(const std::shared_ptr<IDebugger>& debugger) {
    RunStatement(MainRoutine(), MainRoutine().Block(), MainRoutine().Block(), debugger);
}

std::unique_ptr<TStatementVisitor> TProgram::CreateLineFiller(core::TIntegerList& lines) {
    return std::make_unique<TExecutableLineFiller>(lines);
}

void TProgram::Parse(TRoutine& routine) {
    TStatementBuilder builder(routine, routine.Block()->GetStatements(), routine.Block());
    CompileStatements(routine.Text(), parser::TMySqlGrammar::StaticClass(), builder);
}

TRoutine* TProgram::LoadProcedure(const std::string&, bool) {
    return nullptr;
}

TRoutine* TProgram::LoadFunction(const std::string&, bool) {
    return nullptr;
}

std::u16string TProgram::GetRoutineText(const TRoutine&) {
    return {};
}

std::string TProgram::GetDefaultSchema() {
    return {};
}

// The name sought is brought to its quoted, qualified form, but stored names are compared as they
// are, so a routine has to be added under that form to be found. The Get methods pass a name
// already qualified, which has to come through a second qualifying unchanged.
TRoutine* TProgram::FindIn(const TRoutineList& routines, std::string_view name) const {
    const std::string qualifiedName = identifierManager_.QuotedQualifiedName(name, "");
    for (const auto& routine : routines) {
        if (core::SameText(routine->Name(), qualifiedName)) return routine.get();
    }
    return nullptr;
}

TRoutine* TProgram::FindProcedure(std::string_view name) {
    // An empty name stands for the main routine, so AddProcedure with an empty name throws as for
    // a duplicate. Functions have no such case.
    if (name.empty()) return &MainRoutine();
    return FindIn(procedures_, name);
}

TRoutine* TProgram::FindFunction(std::string_view name) {
    return FindIn(functions_, name);
}

TRoutine& TProgram::AddTo(TRoutineList& routines, std::string name, std::u16string_view text,
                          TRoutineKind kind) {
    // Each routine is allocated on its own, so references handed out earlier stay valid when the
    // list grows.
    routines.push_back(std::make_unique<TRoutine>(this, CreateBlock(), text, std::move(name), kind));
    return *routines.back();
}

TRoutine& TProgram::AddProcedure(std::string name, std::u16string_view text) {
    if (FindProcedure(name)) throw rtl::Exception(rtl::Format("PROCEDURE %s already exists", name));
    return AddTo(procedures_, std::move(name), text, rkProcedure);
}

TRoutine& TProgram::AddFunction(std::string name, std::u16string_view text) {
    if (FindFunction(name)) throw rtl::Exception(rtl::Format("FUNCTION %s already exists", name));
    return AddTo(functions_, std::move(name), text, rkFunction);
}

TRoutine* TProgram::GetProcedure(std::string_view name, std::string_view schema, bool compile) {
    const std::string qualifiedName = identifierManager_.QuotedQualifiedName(name, schema);
    TRoutine* routine = FindProcedure(qualifiedName);
    // The compile request is handed on to the loader, as this method compiles only a routine it
    // found in the list.
    if (!routine) return LoadProcedure(qualifiedName, compile);
    if (compile) Compile(*routine);
    return routine;
}

TRoutine* TProgram::GetFunction(std::string_view name, std::string_view schema, bool compile) {
    const std::string qualifiedName = identifierManager_.QuotedQualifiedName(name, schema);
    TRoutine* routine = FindFunction(qualifiedName);
    if (!routine) return LoadFunction(qualifiedName, compile);
    if (compile) Compile(*routine);
    return routine;
}

namespace {

// Being noreturn, it lets the switches below end in it without returning a value.
[[noreturn]] void UnknownRoutineType(std::uint8_t kind) {
    throw rtl::Exception(rtl::Format("Unknown routine type %d", kind));
}

} // namespace

TRoutine* TProgram::FindRoutine(std::string_view name, std::uint8_t kind) {
    switch (kind) {
    case rkAnonymousBlock:
        return &MainRoutine();
    case rkProcedure:
        return FindProcedure(name);
    case rkFunction:
        return FindFunction(name);
    default:
        UnknownRoutineType(kind);
    }
}

// Unlike FindRoutine, this may load and compile. For the main routine the name, schema and compile
// flag play no part.
TRoutine* TProgram::GetRoutine(std::string_view name, std::string_view schema, bool compile,
                               std::uint8_t kind) {
    switch (kind) {
    case rkAnonymousBlock:
        return &MainRoutine();
    case rkProcedure:
        return GetProcedure(name, schema, compile);
    case rkFunction:
        return GetFunction(name, schema, compile);
    default:
        UnknownRoutineType(kind);
    }
}

// Destroys the routine, so the reference passed in and any kept pointer to it are dead afterwards.
// The main routine is in neither list and is refused with an exception.
void TProgram::RemoveRoutine(TRoutine& routine) {
    TRoutineList* routines = nullptr;
    switch (routine.Kind()) {
    case rkProcedure:
        routines = &procedures_;
        break;
    case rkFunction:
        routines = &functions_;
        break;
    default:
        throw rtl::Exception("Unsupported routine type");
    }
    std::erase_if(*routines, [&](const std::unique_ptr<TRoutine>& item) { return item.get() == &routine; });
}

void TProgram::RenameRoutine(TRoutine& routine, std::string_view newName) {
    // The schema comes from the old name, with the default filling in for a name without one, so
    // renaming `db`.`a` to b gives `db`.`b`.
    const std::string schema = identifierManager_.SplitIdentifier(routine.Name(), GetDefaultSchema()).schema;
    routine.SetName(identifierManager_.QuotedQualifiedName(newName, schema));
}

std::string TProgram::RoutineDisplayName(const TRoutine& routine) {
    // Compares with the pointer itself rather than calling MainRoutine, which would create the
    // main routine just to name another one.
    if (&routine == mainRoutine_.get()) return "<Main>";
    const std::string defaultSchema = GetDefaultSchema();
    const core::TIdentifierParts parts = identifierManager_.SplitIdentifier(routine.Name(), defaultSchema);
    // With db as the default schema, `db`.`f` shows as f, while `other`.`f` keeps its schema and
    // shows as other.f.
    if (identifierManager_.SameIdentifier(parts.schema, defaultSchema))
        return identifierManager_.UnquoteIdentifier(parts.name);
    return identifierManager_.UnquotedQualifiedName(routine.Name(), defaultSchema);
}

void TProgram::ReloadRoutine(TRoutine& routine, bool compile) {
    routine.SetText(GetRoutineText(routine));
    if (compile) Compile(routine);
}

void TProgram::Compile(TRoutine& routine) {
    if (routine.Compiled()) return;
    // Parse fills the routine's existing block, so what an earlier parse left has to go first.
    routine.Clear();
    Parse(routine);
    // Set only once Parse has returned: if it throws, the routine stays uncompiled and the next
    // call starts again from Clear.
    routine.SetCompiled(true);
}

// Walks the block as it is and does not compile, so the caller has to compile the routine first to
// get the lines of its current text.
void TProgram::GetExecutableLines(const TRoutine& routine, core::TIntegerList& lines) {
    const auto filler = CreateLineFiller(lines);
    routine.Block()->Accept(*filler);
}

TRoutine& TProgram::Procedures(int index) const {
    return *ItemAt(procedures_, index);
}

TRoutine& TProgram::Functions(int index) const {
    return *ItemAt(functions_, index);
}

void RunProgram(TProgram& program, const std::shared_ptr<IDebugger>& debugger) {
    // Reset before the run, so that a program ending without a RETURN does not show the value of
    // an earlier run.
    program.SetLastResult(core::NullDataValue());
    try {
        program.Run(debugger);
    } catch (const EReturn& result) {
        program.SetLastResult(result.Value());
    }
}

} // namespace engine
