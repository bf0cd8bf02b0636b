/*
 * Exercises how a program registers, finds, renames, loads, compiles and removes its routines,
 * then its call stack, its last result, the values its factory makes and the debugger interfaces.
 * A test subclass overrides the hooks the base program calls: parsing adds one simple statement,
 * and procedure texts come from a map. Calls enter through the base program, pass into those
 * overrides, which log the names they were given, and come back as routine state that the tests
 * compare with the logs. The fixture builds a new program for each of its tests, so registrations
 * and logs do not carry over.
 */
#include "engine/local/uProgram.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/uDataConverter.h"
#include "core/uMultiNotifier.h"
#include "core/uMySQLTypes.h"
#include "engine/debugger/uDebugMessages.h"
#include "platform/rtl/Exception.h"

namespace engine {
namespace {

using rtl::Variant;

using testsupport::ErrorOf;

// An empty schema to satisfy the program's constructor. The routines under test are registered in
// the program itself, so lookups here find nothing and added items are dropped.
class TSchemaStub : public ISchema {
public:
    std::shared_ptr<ISchemaItem> GetItem(int) const override { return nullptr; }
    int Count() const override { return 0; }
    void Add(const std::shared_ptr<ISchemaItem>&) override {}
};

// Collects the begin line of every statement in a list, blocks included.
class TLineRecorder : public TStatementVisitor {
public:
    // Keeps a reference, so the list must outlive the recorder; lines are appended to whatever the
    // list already holds.
    explicit TLineRecorder(core::TIntegerList& lines) : lines_(lines) {}
    void VisitStatement(const std::shared_ptr<IStatement>& statement) override {
        lines_.Add(statement->GetDebugInfo()->GetBeginLine());
    }
    // Accept hands control back to this visitor, so the lines come out in statement order. The
    // method itself adds no line for the block it is given.
    void VisitBlock(const std::shared_ptr<IBlock>& block) override {
        for (int i = 0; i < block->GetStatements()->Count(); ++i)
            block->GetStatements()->GetStatement(i)->Accept(*this);
    }

private:
    core::TIntegerList& lines_;
};

// A program whose routine texts come from a map and whose "compiler" declares one DO statement per
// compile, on the line given by the text's length.
class TTestProgram : public TProgram {
public:
    // The base class is constructed before defaultSchema_, so GetDefaultSchema has its answer only
    // once construction is complete. An empty string stands for no default schema.
    explicit TTestProgram(core::TDataConverter* converter, std::string defaultSchema = "dbg")
        : TProgram(std::make_shared<TSchemaStub>(), converter), defaultSchema_(std::move(defaultSchema)) {}

    void Run(const std::shared_ptr<IDebugger>& debugger) override {
        // Stored before onRun is called, so the debugger can still be checked after a run that
        // throws.
        lastDebugger = debugger;
        if (onRun) onRun();
    }
    std::unique_ptr<TStatementVisitor> CreateLineFiller(core::TIntegerList& lines) override {
        return std::make_unique<TLineRecorder>(lines);
    }
    void Parse(TRoutine& routine) override {
        // Logged before the text is looked at, so a parse that fails is counted as well.
        parsed.push_back(routine.Name());
        // Throws before a statement is added, which leaves the block without a half-built result.
        if (routine.Text() == u"broken") throw rtl::Exception("Syntax error");
        const int line = static_cast<int>(routine.Text().size());
        routine.Block()->GetStatements()->Add(
            std::make_shared<TDOStatement>(std::make_shared<TDebugInfo>(line, line),
                                           std::make_shared<TLiteral>(ValueFactory().CreateInteger(1))));
    }
    // Logs the request even when the map has no such text, then answers null. A routine that is
    // found is registered first and compiled afterwards, so a compile error leaves it registered.
    TRoutine* LoadProcedure(const std::string& qualifiedName, bool compile) override {
        loaded.push_back(qualifiedName);
        const auto text = texts.find(qualifiedName);
        if (text == texts.end()) return nullptr;
        TRoutine& routine = AddProcedure(qualifiedName, text->second);
        if (compile) Compile(routine);
        return &routine;
    }
    // Looks up the stored, quoted spelling of the name. A name without an entry gets an empty
    // text, because operator[] creates one.
    std::u16string GetRoutineText(const TRoutine& routine) override { return texts[routine.Name()]; }
    std::string GetDefaultSchema() override { return defaultSchema_; }

    // Keyed by the quoted two-part name, such as `dbg`.`p`; an unquoted dbg.p would not match.
    std::map<std::string, std::u16string> texts;
    std::vector<std::string> parsed;
    std::vector<std::string> loaded;
    // May be empty, in which case a run does nothing and returns normally; a test sets it to throw
    // what a routine's body would.
    std::function<void()> onRun;
    std::shared_ptr<IDebugger> lastDebugger;

private:
    std::string defaultSchema_;
};

class ProgramTest : public ::testing::Test {
protected:
    // Declared before the program because the program is given its address; members are destroyed
    // in reverse order, so the converter also outlives it.
    core::TDataConverter converter;
    TTestProgram program{&converter};
};

TEST_F(ProgramTest, EmptyNameIsTheMainRoutine) {
    TRoutine& main = program.MainRoutine();
    EXPECT_EQ(program.FindProcedure(""), &main);
    EXPECT_EQ(program.FindRoutine("", rkAnonymousBlock), &main);
    // For the anonymous block kind the name is not used, and asking for compilation has no effect:
    // Compiled() is still false below.
    EXPECT_EQ(program.GetRoutine("ignored", "", true, rkAnonymousBlock), &main);
    // The empty name leads to the main routine through the procedure lookup but not through the
    // function lookup.
    EXPECT_EQ(program.FindFunction(""), nullptr);
    EXPECT_EQ(main.Kind(), rkAnonymousBlock);
    EXPECT_EQ(main.Name(), "");
    EXPECT_EQ(main.Text(), u"");
    EXPECT_FALSE(main.Compiled());
    EXPECT_EQ(main.Block()->GetParent(), nullptr);
    // The root block has no place in the text, so its begin line is -1; code that collects lines
    // must expect that.
    EXPECT_EQ(main.Block()->GetDebugInfo()->GetBeginLine(), -1);
    EXPECT_EQ(&main.Program(), &program);
}

TEST_F(ProgramTest, DuplicateRoutinesAreRefusedPerKind) {
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u"CREATE PROCEDURE p() BEGIN END");
    EXPECT_EQ(p.Kind(), rkProcedure);
    EXPECT_EQ(ErrorOf([&] { program.AddProcedure("`dbg`.`p`", u""); }),
              "Exception: PROCEDURE `dbg`.`p` already exists");
    // Names are compared without regard to case or quoting, so DBG.P collides with `dbg`.`p`. The
    // message repeats the caller's spelling, not the stored one.
    EXPECT_EQ(ErrorOf([&] { program.AddProcedure("DBG.P", u""); }),
              "Exception: PROCEDURE DBG.P already exists");

    // Procedures and functions are kept apart, so a function may share its full name with a
    // procedure.
    TRoutine& f = program.AddFunction("`dbg`.`p`", u"");
    EXPECT_EQ(f.Kind(), rkFunction);
    EXPECT_EQ(ErrorOf([&] { program.AddFunction("dbg.p", u""); }),
              "Exception: FUNCTION dbg.p already exists");

    EXPECT_EQ(program.FindProcedure("dbg.P"), &p);
    EXPECT_EQ(program.FindFunction("`DBG`.p"), &f);
    EXPECT_EQ(program.FindRoutine("dbg.p", rkFunction), &f);
    EXPECT_EQ(program.ProcedureCount(), 1);
    EXPECT_EQ(program.FunctionCount(), 1);
    EXPECT_EQ(&program.Procedures(0), &p);
    EXPECT_EQ(&program.Functions(0), &f);
    EXPECT_EQ(ErrorOf([&] { program.Procedures(1); }), "EListError: List index out of bounds (1)");
}

TEST_F(ProgramTest, OnePartNamesNeedASchema) {
    program.AddProcedure("`dbg`.`p`", u"");
    // Lookups by name take no default schema, whatever the program's is.
    EXPECT_EQ(ErrorOf([&] { program.FindProcedure("p"); }),
              "EDefaultSchemaNotAssigned: Default schema not assigned");
    EXPECT_EQ(ErrorOf([&] { program.FindFunction("p"); }),
              "EDefaultSchemaNotAssigned: Default schema not assigned");
    // Here the schema comes as an argument: "p" with "dbg" is the same routine as "dbg.p". The
    // lookups above have no such argument and refuse a one-part name.
    EXPECT_EQ(program.GetProcedure("p", "dbg", false), program.FindProcedure("dbg.p"));
}

TEST_F(ProgramTest, UnknownKindsAreRefused) {
    // The kind is a plain number, so a value outside the known kinds can arrive and has to be
    // refused by name lookups as well as by GetRoutine.
    EXPECT_EQ(ErrorOf([&] { program.FindRoutine("dbg.p", 3); }), "Exception: Unknown routine type 3");
    EXPECT_EQ(ErrorOf([&] { program.GetRoutine("p", "dbg", false, 7); }),
              "Exception: Unknown routine type 7");
    // The main routine belongs to neither the procedures nor the functions, so there is no list to
    // remove it from.
    EXPECT_EQ(ErrorOf([&] { program.RemoveRoutine(program.MainRoutine()); }),
              "Exception: Unsupported routine type");
}

TEST_F(ProgramTest, RemoveFreesTheRoutine) {
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u"");
    program.AddProcedure("`dbg`.`q`", u"");
    program.AddFunction("`dbg`.`p`", u"");
    // The reference p must not be used after this call, so the checks that follow go by name and
    // count. The function of the same name has to survive.
    program.RemoveRoutine(p);
    EXPECT_EQ(program.ProcedureCount(), 1);
    EXPECT_EQ(program.FindProcedure("dbg.p"), nullptr);
    EXPECT_NE(program.FindFunction("dbg.p"), nullptr);
    program.RemoveRoutine(*program.FindFunction("dbg.p"));
    EXPECT_EQ(program.FunctionCount(), 0);
}

TEST_F(ProgramTest, DisplayNamesDropTheDefaultSchema) {
    // The schema is dropped when it equals the default in any letter case. Otherwise both parts
    // are shown without their quotes, and a doubled back quote inside a name becomes a single one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"`dbg`.`p`", "p"},
        {"`DBG`.`q`", "q"},
        {"`other`.`p`", "other.p"},
        {"`we``ird`.`p``q`", "we`ird.p`q"},
    };
    // All the routines go into one program, so the names in the table must differ by more than
    // case.
    for (const auto& [name, display] : cases)
        EXPECT_EQ(program.RoutineDisplayName(program.AddProcedure(name, u"")), display) << name;
    EXPECT_EQ(program.RoutineDisplayName(program.AddFunction("`dbg`.`f`", u"")), "f");
    EXPECT_EQ(program.RoutineDisplayName(program.MainRoutine()), "<Main>");

    // With no default schema there is nothing to leave out, so even dbg is shown.
    TTestProgram noDefault(&converter, "");
    EXPECT_EQ(noDefault.RoutineDisplayName(noDefault.AddProcedure("`dbg`.`p`", u"")), "dbg.p");
    EXPECT_EQ(noDefault.RoutineDisplayName(noDefault.MainRoutine()), "<Main>");
}

TEST_F(ProgramTest, RenameKeepsTheSchema) {
    TRoutine& p = program.AddProcedure("`other`.`p`", u"");
    // A one-part name replaces the last part and leaves the schema alone; a two-part name replaces
    // both. Either way the stored name is quoted, and lookups find the routine under it while
    // references to it stay valid.
    program.RenameRoutine(p, "q");
    EXPECT_EQ(p.Name(), "`other`.`q`");
    program.RenameRoutine(p, "third.`r`");
    EXPECT_EQ(p.Name(), "`third`.`r`");
    EXPECT_EQ(program.FindProcedure("third.r"), &p);
}

// Blanks after the text do not count; those above it do, as every line and position counts them.
TEST_F(ProgramTest, TextIsTrimmedAtTheEndAndOnlyRealChangesUncompile) {
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u" \r\n\tBEGIN END\r\n");
    EXPECT_EQ(p.Text(), u" \r\n\tBEGIN END");
    p.Compile();
    ASSERT_TRUE(p.Compiled());
    // The new text differs from the stored one in its trailing blanks alone. After trimming the
    // two are equal, so the compiled state is kept.
    p.SetText(u" \r\n\tBEGIN END \t\r\n\r\n");
    EXPECT_TRUE(p.Compiled());
    EXPECT_EQ(p.Text(), u" \r\n\tBEGIN END");
    p.SetText(u"\r\n\tBEGIN END");
    EXPECT_FALSE(p.Compiled()) << "a line less above";
    EXPECT_EQ(p.Text(), u"\r\n\tBEGIN END");
    // Compiled again first, since the routine is already uncompiled here and the next check would
    // otherwise prove nothing. The change that follows is a single extra blank inside the text.
    p.Compile();
    p.SetText(u"\r\n\tBEGIN  END");
    EXPECT_FALSE(p.Compiled());
    EXPECT_EQ(p.Text(), u"\r\n\tBEGIN  END");
}

TEST_F(ProgramTest, CompileClearsTheBlockAndParsesOnce) {
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u"abc");
    // A leftover symbol, put in by hand, shows that compiling empties the block before parsing:
    // the symbol count below is 0.
    p.Block()->AddSymbol(std::make_shared<TVariable>(
        "stale", core::NullDataValue(),
        program.ValueFactory().CreateVariableValue(core::BareCharacteristics(core::dtInteger))));
    program.Compile(p);
    // The second call finds the routine compiled and returns without parsing, so the log holds one
    // name and the block one statement.
    program.Compile(p);
    EXPECT_EQ(program.parsed, std::vector<std::string>{"`dbg`.`p`"});
    EXPECT_TRUE(p.Compiled());
    EXPECT_EQ(p.Block()->SymbolCount(), 0);
    EXPECT_EQ(p.Block()->GetStatements()->Count(), 1);

    p.SetText(u"abcde");
    p.Compile();
    EXPECT_EQ(p.Block()->GetStatements()->Count(), 1); // compiled again into the cleared block
    core::TIntegerList lines;
    program.GetExecutableLines(p, lines);
    ASSERT_EQ(lines.Count(), 1);
    // The length of "abcde", so the line comes from the new text and not from "abc", which would
    // give 3.
    EXPECT_EQ(lines.Get(0), 5);
}

TEST_F(ProgramTest, CompileErrorLeavesTheRoutineUncompiled) {
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u"broken");
    EXPECT_EQ(ErrorOf([&] { p.Compile(); }), "Exception: Syntax error");
    EXPECT_FALSE(p.Compiled());
    // The routine is registered, so nothing is loaded, but it is still uncompiled and the true
    // flag tries again. The same error comes back instead of a half-compiled routine.
    EXPECT_EQ(ErrorOf([&] { program.GetProcedure("p", "dbg", true); }), "Exception: Syntax error");
    p.SetText(u"fixed");
    EXPECT_EQ(program.GetProcedure("p", "dbg", true), &p);
    EXPECT_TRUE(p.Compiled());
}

TEST_F(ProgramTest, GetLoadsWhatIsNotRegistered) {
    program.texts["`dbg`.`p`"] = u"loaded";
    // Nothing is registered yet, so the program joins schema and name into `dbg`.`p` and passes
    // that to LoadProcedure.
    TRoutine* p = program.GetProcedure("p", "dbg", true);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text(), u"loaded");
    EXPECT_TRUE(p->Compiled());
    // The name already carries its schema, so the empty one does no harm. The routine is found
    // without another load, which the log of two names below confirms.
    EXPECT_EQ(program.GetRoutine("dbg.p", "", false, rkProcedure), p);
    EXPECT_EQ(program.GetProcedure("missing", "dbg", false), nullptr);
    EXPECT_EQ(program.loaded, (std::vector<std::string>{"`dbg`.`p`", "`dbg`.`missing`"}));
    // The base program loads nothing.
    EXPECT_EQ(program.GetFunction("f", "dbg", true), nullptr);
}

TEST_F(ProgramTest, ReloadTakesTheTextAgain) {
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u"old");
    p.Compile();
    // The same text but for trailing blanks, so the reload must not throw away the compiled state.
    program.texts["`dbg`.`p`"] = u"old  \r\n";
    p.Reload(false);
    EXPECT_TRUE(p.Compiled());
    program.texts["`dbg`.`p`"] = u"newer";
    p.Reload(false);
    EXPECT_EQ(p.Text(), u"newer");
    EXPECT_FALSE(p.Compiled());
    // With true the routine is compiled after its text is fetched; with false, as above, a changed
    // text just leaves it uncompiled.
    program.ReloadRoutine(p, true);
    EXPECT_TRUE(p.Compiled());
}

TEST_F(ProgramTest, CallStackNewestFirstAndCountOfCountsTheCalled) {
    TRoutine& main = program.MainRoutine();
    TRoutine& p = program.AddProcedure("`dbg`.`p`", u"");
    TRoutine& f = program.AddFunction("`dbg`.`f`", u"");
    TCallStack& stack = program.CallStack();
    // The caller comes first, then the called routine, its arguments and the line of the call.
    // After three pushes entry 0 is f calling p, entry 1 is p calling f and entry 2 is main
    // calling p.
    stack.Push(main, p, "1, 'a'", 3);
    stack.Push(p, f, "2", -1);
    stack.Push(f, p, "3", 7);
    ASSERT_EQ(stack.Count(), 3);
    EXPECT_EQ(stack.GetEntry(0).Called, &p);
    EXPECT_EQ(stack.GetEntry(0).Caller, &f);
    EXPECT_EQ(stack.GetEntry(0).Line, 7);
    EXPECT_EQ(stack.GetEntry(1).Called, &f);
    EXPECT_EQ(stack.GetEntry(1).Line, -1);
    EXPECT_EQ(stack.GetEntry(2).Arguments, "1, 'a'");
    // Entries 0 and 2 have p as the called routine. Entry 1, where p is the caller, does not
    // count.
    EXPECT_EQ(stack.CountOf(p), 2);
    EXPECT_EQ(stack.CountOf(f), 1);
    EXPECT_EQ(stack.CountOf(main), 0); // only ever a caller
    stack.Pop();
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.GetEntry(0).Called, &f);
    EXPECT_EQ(stack.CountOf(p), 1);
    // Two entries are left, so 1 is the last valid index.
    EXPECT_EQ(ErrorOf([&] { stack.GetEntry(2); }), "EListError: List index out of bounds (2)");
}

TEST_F(ProgramTest, RunProgramKeepsTheReturnedValue) {
    const auto debugger = CreateNullDebugger();
    // A RETURN travels as an exception that carries its value; RunProgram catches it and stores
    // the value as the last result.
    program.onRun = [&] { throw EReturn(program.ValueFactory().CreateInteger(42)); };
    RunProgram(program, debugger);
    EXPECT_EQ(program.LastResult()->AsVariant(), Variant(42));
    EXPECT_EQ(program.lastDebugger, debugger);

    // A run that ends without a RETURN must not leave the 42 of the run before it.
    program.onRun = nullptr;
    RunProgram(program, debugger);
    EXPECT_EQ(program.LastResult(), core::NullDataValue());

    // A value is planted first to show that the last result is reset even when the run fails. A
    // LEAVE that no loop took is passed on to the caller, unlike a RETURN.
    program.SetLastResult(program.ValueFactory().CreateInteger(1));
    program.onRun = [] { throw ELeave("nowhere"); };
    EXPECT_EQ(ErrorOf([&] { RunProgram(program, debugger); }), "ELeave: nowhere");
    EXPECT_EQ(program.LastResult(), core::NullDataValue());
}

TEST(DataValueManagerTest, ValuesHaveTheirKinds) {
    core::TDataConverter converter;
    const TDataValueManager values(&converter);

    // One value reads two ways: as text the byte 41 hex is "A", as a number it is 65.
    const auto hex = values.CreateHexValue("41");
    EXPECT_EQ(hex->AsString(), Variant("A"));
    EXPECT_EQ(hex->AsInteger(), Variant(65));
    EXPECT_EQ(hex->GetCharacteristics().DataType, core::dtString);
    EXPECT_EQ(hex->GetCharacteristics().CodePage, -1);
    // The first byte is the high one: 1 * 256 + 0 = 256.
    EXPECT_EQ(values.CreateHexValue("0100")->AsInteger(), Variant(256));
    // Seven digits, not a whole byte: they are taken as if zeros stood on the left, 64 + 1 = 65,
    // which is "A".
    const auto bits = values.CreateBitValue("1000001");
    EXPECT_EQ(bits->AsString(), Variant("A"));
    EXPECT_EQ(bits->AsInteger(), Variant(65));

    const auto integer = values.CreateInteger(-7);
    EXPECT_EQ(integer->AsVariant(), Variant(-7));
    EXPECT_EQ(integer->GetCharacteristics().DataType, core::dtInteger);
    EXPECT_EQ(integer->GetCharacteristics().Length, core::kUnlimitedLength);
    // A bare integer holds every 64-bit number, also BIGINT UNSIGNED results.
    const auto big = values.CreateValue(Variant(std::numeric_limits<std::uint64_t>::max()), core::dtInteger);
    // This number is beyond the signed 64-bit range, so it must come back without wrapping to a
    // negative one.
    EXPECT_EQ(big->AsVariant(), Variant(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(values.CreateBoolean(true)->GetCharacteristics().DataType, core::dtBoolean);
    EXPECT_EQ(values.CreateBoolean(false)->AsInteger(), Variant(0));

    EXPECT_EQ(values.CreateFloat(4, 3.5L)->GetCharacteristics().Scale, 4);
    // Scales are capped at 38, so 40 becomes 38, but 254 is let through unchanged as a case of its
    // own.
    EXPECT_EQ(values.CreateFloat(254, 1e3L)->GetCharacteristics().Scale, 254);
    EXPECT_EQ(values.CreateFloat(30, 1.0L)->GetCharacteristics().Scale, 30);
    EXPECT_EQ(values.CreateFloat(40, 1.0L)->GetCharacteristics().Scale, 38);
    EXPECT_EQ(values.CreateFloat(2, 1.234L)->AsString(), Variant("1.23"));

    const auto text = values.CreateString("é", 65001);
    EXPECT_EQ(text->GetCharacteristics().CodePage, 65001);
    EXPECT_EQ(text->GetCharacteristics().Length, core::kUnlimitedLength);
    EXPECT_EQ(text->AsWideString(), Variant(u"é"));

    const auto type = core::MySQLTypeCharacteristics(1, {}, false, -1, -1, 0, "");
    const auto holder = values.CreateVariableValue(type);
    EXPECT_TRUE(holder->IsNull());
    EXPECT_EQ(holder->GetCharacteristics().TypeName, "TINYINT");
    // A value that does not fit is clamped to the type's limit and raises no error: 1000 becomes
    // 127, the largest signed TINYINT. Before this the holder is null but already knows its type.
    holder->Assign(values.CreateInteger(1000));
    EXPECT_EQ(holder->AsVariant(), Variant(127));
    EXPECT_EQ(values.Converter(), &converter);
}

TEST(NameTablesTest, KindsAndTheirWords) {
    // The tables are indexed by the kind constants, so reordering either side breaks the match.
    // Schema items have a numbering of their own, checked by plain index below.
    EXPECT_EQ(RoutineKindNames[rkAnonymousBlock], "Anonymous Block");
    EXPECT_EQ(RoutineKindNames[rkFunction], "Function");
    EXPECT_EQ(RoutineKindNamesLower[rkProcedure], "procedure");
    EXPECT_EQ(SchemaItemKindNames[3], "Function");
    EXPECT_EQ(SchemaItemKindNames[1], "Schema");
}

TEST(DebuggerTest, NullDebuggerNeverStopsNorHandles) {
    core::TDataConverter converter;
    TTestProgram program(&converter);
    const auto debugger = CreateNullDebugger();
    EXPECT_EQ(debugger->GetResumeMode(), rmNone);
    rtl::Exception error("boom");
    // Passed by reference, so a debugger could set it to claim the exception; the null debugger
    // must leave it false.
    bool handled = false;
    debugger->OnException(error, program.MainRoutine(), handled, program.MainRoutine().Block());
    EXPECT_FALSE(handled);
    // Neither this call nor the next has a result to check; they have to return without throwing.
    debugger->BeforeStatement(program.MainRoutine(), program.MainRoutine().Block(),
                              program.MainRoutine().Block());
    debugger->Output(mkInformation, u"text", nullptr, program.MainRoutine().Block(), program.MainRoutine());
}

// A debugger on its own thread, handed out as an interface while the test owns it.
class TDebuggingThread : public TInterfacedThread, public TNullDebugger {
public:
    ~TDebuggingThread() override { destroyed = true; }
    // Static, because it is read after the object is gone.
    static inline bool destroyed = false;

protected:
    void Execute() override { ran = true; }

public:
    // Written on the new thread and read on the test's thread, hence atomic.
    std::atomic<bool> ran{false};
};

TEST(DebuggerTest, InterfacedThreadHandsOutReferencesThatDoNotOwnIt) {
    // The flag outlives a single run of the test, so it is cleared first.
    TDebuggingThread::destroyed = false;
    {
        // The thread object lives on the stack. A shared pointer that owned it would try to delete
        // it, so the one handed out must not.
        TDebuggingThread thread;
        std::shared_ptr<IDebugger> debugger = thread.GetInterface<IDebugger>();
        ASSERT_TRUE(debugger);
        // The interface is a second base class, so the cast is needed to compare the address of
        // the right subobject.
        EXPECT_EQ(debugger.get(), static_cast<IDebugger*>(&thread));
        EXPECT_EQ(thread.GetInterface<ISchema>(), nullptr);
        debugger.reset();
        EXPECT_FALSE(TDebuggingThread::destroyed);
        thread.Start();
        // Waits until Execute has finished, so that the flag is set before it is read and the
        // object is not destroyed under a running thread.
        thread.WaitFor();
        EXPECT_TRUE(thread.ran);
    }
    EXPECT_TRUE(TDebuggingThread::destroyed);
}

TEST(DebuggerTest, MessageEventsTravelThroughANotifier) {
    // Both an event and a message: the notifier passes it on as an event, and the listener gets
    // the message side back through the interface.
    class TMessage : public core::TEvent, public IDebuggMessageEvent {
    public:
        explicit TMessage(void* sender) : core::TEvent(sender) {}
        const std::u16string& GetText() const override { return text_; }
        std::string GetRoutineName() const override { return ""; }
        std::uint8_t GetRoutineKind() const override { return rkAnonymousBlock; }
        int GetLine() const override { return -1; }
        std::shared_ptr<core::IQueryResult> GetQueryResult() const override { return nullptr; }
        TDebugMessageKind GetKind() const override { return mkInformation; }

    private:
        std::u16string text_ = u"Debugging started";
    };
    struct TListener {
        void Handle(const std::shared_ptr<core::IEvent>& event) {
            // A message of another class than the debugger's own is known by its interface.
            if (auto message = AsDebuggMessage(event)) texts.push_back(message->GetText());
        }
        std::vector<std::u16string> texts;
    };
    // Serves just for its address, as the sender.
    int owner = 0;
    core::TMultiNotifier notifier(&owner);
    TListener listener;
    notifier.AddHandler(core::TEventHandler::Of<&TListener::Handle>(&listener));
    notifier.NotifyEvent(std::make_shared<TMessage>(&owner));
    // This event reaches the handler too, but AsDebuggMessage gives null for it, so the list keeps
    // one text.
    notifier.Notify(); // a plain event is no message
    EXPECT_EQ(listener.texts, std::vector<std::u16string>{u"Debugging started"});
}

} // namespace
} // namespace engine
