/*
 * Tests the model of a stored routine's block: condition values, declarations, the choice of the
 * handler that takes a raised condition, and the statements' visitor operations. Most tests build
 * blocks over a fake connection and need no server. The handler lookup cases are one table used in
 * two ways. The local suite builds nested blocks and asks FindHandler, while the server suite
 * writes the same case as a script whose handlers note their label in a user variable. Both must
 * arrive at the label the case expects, which ties the model's precedence rules to the server's.
 */
#include "engine/server/uDBABlock.h"
#include "support/ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/uMySQLTypes.h"
#include "engine/model/uDataValueManager.h"
#include "platform/rtl/Exception.h"
#include "support/FakeConnection.h"
#include "support/SQLMonitorLog.h"
#include "support/TestServer.h"

namespace engine {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Gives the text "no error" when nothing is thrown, which the table of duplicate handlers below
// relies on.
const auto ErrorOf = testsupport::ErrorMessageOf;

std::shared_ptr<IDebugInfo> NoPosition() {
    return std::make_shared<TDebugInfo>();
}

// An empty body is enough, because the tests ask which handler is chosen and do not run it.
std::shared_ptr<IStatement> Body() {
    return std::make_shared<TCompositeStatement>();
}

// A condition value from its text in a handler declaration: an error code, SQLSTATE '...', one of
// the three classes, or the name of a condition the block sees.
std::unique_ptr<TConditionValue> ConditionValue(const IDBABlock& block, const std::string& text) {
    if (text == "SQLWARNING") return std::make_unique<TSQLWarningConditionValue>();
    if (text == "NOT FOUND") return std::make_unique<TNotFoundConditionValue>();
    if (text == "SQLEXCEPTION") return std::make_unique<TSQLExceptionConditionValue>();
    // In "SQLSTATE '23000'" the first ten characters reach through the opening quote, and the next
    // five are the state, 23000.
    if (text.starts_with("SQLSTATE '")) return std::make_unique<TSQLStateConditionValue>(text.substr(10, 5));
    // Tested after the fixed words and before the names: a text that begins with a digit is read
    // as an error code, so a condition's name here must not begin with one.
    if (std::isdigit(static_cast<unsigned char>(text[0])))
        return std::make_unique<TErrorCodeConditionValue>(std::stoi(text));
    // The search includes enclosing blocks, so a handler can name a condition of an outer block,
    // but the condition has to be declared before the handler is built.
    const TNamedCondition* condition = block.FindCondition(text);
    RTL_ASSERT_MSG(condition, text.c_str());
    return std::make_unique<TNamedConditionConditionValue>(*condition);
}

class DBABlockTest : public testing::Test {
protected:
    DBABlockTest() { connection->Connect(); }

    // A nested block is linked both ways: it gets its parent, through which lookups go outward,
    // and it is added to the parent's statements.
    std::shared_ptr<TDBABlock> Block(const std::shared_ptr<TDBABlock>& parent = nullptr) {
        auto block = std::make_shared<TDBABlock>(NoPosition(), parent, "", &identifiers, connection);
        if (parent) parent->GetStatements()->Add(block);
        return block;
    }
    static TDBAHandler& Handler(IDBABlock& block, const std::vector<std::string>& conditions,
                                THandlerKind kind = hkContinue) {
        // A handler is created with its first condition and the others are added one by one, so
        // `conditions` must not be empty. A duplicate can therefore be refused at either step, by
        // AddHandler or by AddCondition.
        TDBAHandler& handler = block.AddHandler(kind, ConditionValue(block, conditions.front()), Body());
        for (size_t i = 1; i < conditions.size(); ++i)
            handler.AddCondition(ConditionValue(block, conditions[i]));
        return handler;
    }
    std::shared_ptr<TDBAVariable> Variable(const std::string& name) {
        return std::make_shared<TDBAVariable>(
            name, core::NullDataValue(),
            values.CreateVariableValue(core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "")));
    }

    // Set up for backquoted names, which lets the tests write `D` for d and expect the same
    // identifier.
    core::TIdentifierManager identifiers{"`", ".", "`"};
    std::shared_ptr<testsupport::FakeConnection> connection = std::make_shared<testsupport::FakeConnection>();
    // Takes the data converter from `connection`, so it has to be declared after it: members are
    // initialized in the order of their declaration.
    TDataValueManager values{&connection->GetDataConverter()};
};

// ---- Condition values

TEST(ConditionValueTest, MatchesAndPriorities) {
    const TErrorCodeConditionValue code(1062);
    const TSQLStateConditionValue state("HY000");
    const TNotFoundConditionValue notFound;
    const TSQLWarningConditionValue warning;
    const TSQLExceptionConditionValue exception;
    // A named condition stands for an error code when its SQLSTATE is empty, and for an SQLSTATE
    // when one is given, here with the code 0.
    const TNamedCondition byCode("c", "", 1329);
    const TNamedCondition byState("s", "02000", 0);
    const TNamedConditionConditionValue namedCode(byCode);
    const TNamedConditionConditionValue namedState(byState);

    struct Case {
        const char* name;
        const TConditionValue& value;
        // The lower number wins within a block: 0 for an error code, 1 for an SQLSTATE, 2 for a
        // class. A named condition has the number of the value it stands for.
        int priority;
        bool code1062, code1329;
        // SQLSTATE and level: HY000 error, hy000 error, 02000 error, 01000 error, 23000 warning,
        // 00000 error, 42S02 note, 01000 note
        bool states[8];
    } cases[] = {
        {"1062", code, 0, true, false, {false, false, false, false, false, false, false, false}},
        {"SQLSTATE 'HY000'", state, 1, false, false, {true, true, false, false, false, false, false, false}},
        {"NOT FOUND", notFound, 2, false, false, {false, false, true, false, false, false, false, false}},
        {"SQLWARNING", warning, 2, false, false, {false, false, false, true, true, false, false, true}},
        {"SQLEXCEPTION", exception, 2, false, false, {true, true, false, false, false, false, false, false}},
        {"c FOR 1329", namedCode, 0, false, true, {false, false, false, false, false, false, false, false}},
        {"s FOR SQLSTATE '02000'",
         namedState,
         1,
         false,
         false,
         {false, false, true, false, false, false, false, false}},
    };
    using enum TConditionLevel;
    // The order is that of the eight `states` columns, so a new condition goes into the same place
    // in both. SQLWARNING, for example, takes 23000 as a warning and 01000 as an error or a note,
    // but not the note 42S02; SQLEXCEPTION takes neither 00000 nor anything below the level of an
    // error.
    const std::pair<const char*, TConditionLevel> conditions[] = {
        {"HY000", Error},   {"hy000", Error}, {"02000", Error}, {"01000", Error},
        {"23000", Warning}, {"00000", Error}, {"42S02", Note},  {"01000", Note}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.Priority(), c.priority);
        EXPECT_EQ(c.value.MatchesCode(1062), c.code1062);
        EXPECT_EQ(c.value.MatchesCode(1329), c.code1329);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(c.value.MatchesState(conditions[i].first, conditions[i].second), c.states[i])
                << conditions[i].first;
    }
    // The class of an SQLSTATE is its first two characters exactly.
    EXPECT_FALSE(notFound.MatchesState("2000", Error));
}

TEST(ConditionValueTest, Sameness) {
    // Sameness compares what two values stand for, not which conditions they would match: a code
    // and an SQLSTATE differ even where one error carries both.
    const TNamedCondition byCode("c", "", 1062);
    const TNamedCondition byState("s", "HY000", 0);
    const TNamedConditionConditionValue namedCode(byCode);
    const TNamedConditionConditionValue namedState(byState);
    const TErrorCodeConditionValue code(1062);
    const TErrorCodeConditionValue otherCode(1063);
    const TSQLStateConditionValue upper("HY000");
    const TSQLStateConditionValue lower("hy000");
    const TNotFoundConditionValue notFound;
    const TNotFoundConditionValue notFound2;
    const TSQLExceptionConditionValue exception;

    EXPECT_TRUE(code.IsSameAs(TErrorCodeConditionValue(1062)));
    EXPECT_FALSE(code.IsSameAs(otherCode));
    EXPECT_FALSE(upper.IsSameAs(lower)); // matching ignores case, sameness does not
    // The classes carry no value of their own, so two separate objects of one class are the same
    // condition.
    EXPECT_TRUE(notFound.IsSameAs(notFound2));
    EXPECT_FALSE(notFound.IsSameAs(exception));
    EXPECT_FALSE(code.IsSameAs(upper));
    // A named condition stands for its value on either side.
    EXPECT_TRUE(code.IsSameAs(namedCode));
    EXPECT_TRUE(namedCode.IsSameAs(code));
    EXPECT_TRUE(upper.IsSameAs(namedState));
    EXPECT_TRUE(namedState.IsSameAs(namedState));
    // The names are resolved first, which leaves the code 1062 against the state HY000, two
    // different kinds.
    EXPECT_FALSE(namedCode.IsSameAs(namedState));
}

// ---- Declarations

TEST_F(DBABlockTest, DuplicateDeclarationsInOneBlockAreRefused) {
    const auto outer = Block();
    const auto inner = Block(outer);
    outer->AddCondition("dup_key", "", 1062);
    // Names are compared without their quotes and without regard to case, while the message
    // repeats the name as it was written. What the condition stands for plays no part: a code and
    // an SQLSTATE under one name still clash.
    EXPECT_EQ(ErrorOf([&] { outer->AddCondition("`DUP_KEY`", "23000", 0); }),
              "Duplicate condition: '`DUP_KEY`'");
    inner->AddCondition("dup_key", "23000", 0); // shadows the outer one

    const TDBAVariables none(false);
    // The result is the cursor's index in its own block, so c and d get 0 and 1 here, and the
    // inner block starts again at 0 with a c of its own.
    EXPECT_EQ(outer->AddCursor("c", "SELECT 1", none), 0);
    EXPECT_EQ(outer->AddCursor("d", "SELECT 2", none), 1);
    EXPECT_EQ(ErrorOf([&] { outer->AddCursor("C", "SELECT 3", none); }), "Duplicate cursor: 'C'");
    EXPECT_EQ(inner->AddCursor("c", "SELECT 4", none), 0);

    const std::string duplicate = "Duplicate handler declared in the same block";
    // In the block of each case dup_key stands for SQLSTATE '23000' and dup_code for 1062. So 1062
    // goes together with dup_key, a code beside a state, but not with dup_code. An empty `second`
    // declares one handler only.
    const struct {
        std::vector<std::string> first;
        std::vector<std::string> second;
        bool refused;
    } cases[] = {
        {{"1062"}, {"1062"}, true},
        {{"1062"}, {"dup_key"}, false},
        {{"SQLSTATE '23000'"}, {"dup_key"}, true},
        {{"dup_code"}, {"1062"}, true},
        {{"SQLSTATE '23000'"}, {"dup_code"}, false},
        {{"SQLSTATE 'HY000'"}, {"SQLSTATE 'hy000'"}, false},
        {{"SQLEXCEPTION"}, {"SQLEXCEPTION"}, true},
        {{"SQLEXCEPTION"}, {"SQLWARNING", "NOT FOUND"}, false},
        {{"1062"}, {"NOT FOUND", "SQLSTATE '42000'", "1062"}, true},
        // A handler's own earlier conditions count.
        {{"1329", "NOT FOUND", "1329"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.front());
        // A new block for each case keeps the handlers of earlier cases from counting as
        // duplicates.
        const auto block = Block(inner);
        block->AddCondition("dup_key", "23000", 0);
        block->AddCondition("dup_code", "", 1062);
        // Both handlers are declared inside the one call, because the duplicate can already lie
        // within the first, as with 1329, NOT FOUND, 1329.
        const std::string error = ErrorOf([&] {
            Handler(*block, c.first);
            if (!c.second.empty()) Handler(*block, c.second);
        });
        EXPECT_EQ(error, c.refused ? duplicate : "no error");
    }

    // The same declarations in nested blocks are accepted.
    Handler(*outer, {"1062"});
    Handler(*inner, {"1062"});
    // A handler counts in the block that declares it and not in the enclosing one, and those of
    // the case blocks nested in `inner` do not count for `inner` either.
    EXPECT_EQ(outer->HandlerCount(), 1);
    EXPECT_EQ(inner->HandlerCount(), 1);
}

TEST_F(DBABlockTest, CursorsAndConditionsAreFoundInEnclosingBlocks) {
    const auto outer = Block();
    const auto middle = Block(outer);
    const auto inner = Block(middle);
    const TDBAVariables none(false);
    outer->AddCursor("c", "SELECT 1", none);
    middle->AddCursor("d", "SELECT 2", none);
    inner->AddCursor("`D`", "SELECT 3", none);
    outer->AddCondition("e", "", 1062);

    // Addresses are compared, so a namesake in another block would not pass. "C" is found two
    // blocks up, while "d" stops at the innermost block, whose `D` hides the one in the middle.
    EXPECT_EQ(inner->FindCursor("C"), &outer->GetCursor(0));
    EXPECT_EQ(inner->FindCursor("d"), &inner->GetCursor(0));
    EXPECT_EQ(middle->FindCursor("d"), &middle->GetCursor(0));
    // The search goes outward only: a cursor of a nested block is not seen from the outer one.
    EXPECT_EQ(outer->FindCursor("d"), nullptr);
    EXPECT_EQ(inner->FindCondition("`e`"), &outer->GetCondition(0));
    // Unlike FindCondition, this lookup stays in the block itself and does not go on to the
    // parent.
    EXPECT_EQ(inner->FindLocalCondition("e"), nullptr);
    EXPECT_EQ(ErrorOf([&] { inner->GetCursor(1); }), "List index out of bounds (1)");
}

TEST_F(DBABlockTest, ACursorQueryIsMadeUnopenedWhenItIsDeclared) {
    // Created before the cursor is declared, so that it records what the declaration reports.
    testsupport::SQLMonitorLog log;
    const auto block = Block();
    const auto x = Variable("x");
    const auto y = Variable("y");
    TDBAVariables used(false);
    used.Add(x);
    used.Add(y);
    block->AddCursor("c", "SELECT a FROM t WHERE a > @debugger_internal_variable_1", used);
    used.Assign(TDBAVariables(false)); // the cursor keeps its own copy

    const TDBACursor& cursor = block->GetCursor(0);
    EXPECT_EQ(cursor.Name(), "c");
    EXPECT_FALSE(cursor.DataSet().Active());
    ASSERT_EQ(cursor.Variables().Count(), 2);
    // The list is copied but the variables in it are shared: this is the very object that was
    // added, so the cursor sees the value the variable has later.
    EXPECT_EQ(cursor.Variables().Items(1), y);
    EXPECT_EQ(dynamic_cast<testsupport::FetchedDataSet&>(cursor.DataSet()).SQL(),
              "SELECT a FROM t WHERE a > @debugger_internal_variable_1");
    EXPECT_THAT(log.lines, ElementsAre("SELECT a FROM t WHERE a > @debugger_internal_variable_1"));
    // The monitor has the query's text, yet no statement has reached the connection: declaring a
    // cursor does not run its query.
    EXPECT_THAT(connection->Statements(), IsEmpty());
}

// Told apart without a cast for the blocks the compiler makes, by a cast for any other.
TEST_F(DBABlockTest, AsDBABlockTellsServerSideBlocks) {
    // A class derived from TDBABlock is not the exact type the compiler makes, so it stands for
    // the blocks that need the cast.
    struct TOwnBlock : TDBABlock {
        using TDBABlock::TDBABlock;
    };
    const auto block = Block();
    const auto own = std::make_shared<TOwnBlock>(NoPosition(), block, "", &identifiers, connection);
    const auto plain = std::make_shared<TBlock>(NoPosition(), nullptr, "", &identifiers);
    // Both sides are compared as pointers to the IDBABlock part, which need not have the same
    // address as the whole object.
    EXPECT_EQ(AsDBABlock(*block), static_cast<IDBABlock*>(block.get()));
    EXPECT_EQ(AsDBABlock(*own), static_cast<IDBABlock*>(own.get()));
    EXPECT_EQ(AsDBABlock(*plain), nullptr);
}

TEST_F(DBABlockTest, ClearEmptiesTheDeclarationsToo) {
    const auto block = Block();
    block->AddSymbol(Variable("v"));
    block->AddCursor("c", "SELECT 1", TDBAVariables(false));
    block->AddCondition("e", "", 1062);
    // The handler refers to the condition by name, so Clear has to cope with declarations that
    // depend on one another.
    Handler(*block, {"e"});
    block->Clear();
    EXPECT_EQ(block->SymbolCount(), 0);
    EXPECT_EQ(block->CursorCount(), 0);
    EXPECT_EQ(block->ConditionCount(), 0);
    EXPECT_EQ(block->HandlerCount(), 0);
    // Declaring again is no duplicate.
    block->AddCondition("e", "", 1062);
    // Works only if the new "e" is found, since ConditionValue asserts on an unknown name.
    Handler(*block, {"e"});
}

TEST_F(DBABlockTest, AHandlerKnowsItsBlockKindBodyAndConditions) {
    const auto block = Block();
    const auto body = Body();
    TDBAHandler& handler = block->AddHandler(hkExit, std::make_unique<TErrorCodeConditionValue>(1062), body);
    handler.AddCondition(std::make_unique<TNotFoundConditionValue>());
    // The handler leads back to the block that declared it, as a shared pointer to the interface,
    // hence the cast of the expected side.
    EXPECT_EQ(handler.Block(), std::static_pointer_cast<IDBABlock>(block));
    EXPECT_EQ(handler.Kind(), hkExit);
    EXPECT_EQ(handler.Body(), body);
    ASSERT_EQ(handler.ConditionCount(), 2);
    // Priority 2 is that of a class, so the condition at index 1 is the NOT FOUND added second:
    // the order of declaration is kept.
    EXPECT_EQ(handler.GetCondition(1).Priority(), 2);
    EXPECT_EQ(&block->GetHandler(0), &handler);
}

// ---- Handler lookup, against the server

struct TDeclaredCondition {
    // The nesting level, counted from 0 for the outermost block.
    int block;
    std::string name;
    std::string sqlState; // empty: FOR the code
    int code;
};

// The place in the case's list gives the label, counted through all blocks: the second entry is
// "h1" whichever block it belongs to. Within a block the list's order is the order of declaration,
// which decides among equals.
struct THandlerDeclaration {
    int block;
    std::vector<std::string> conditions;
};

// Blocks nested `depth` deep; the condition is raised in the innermost one. The handlers are named
// "h0", "h1", ... in declaration order; "none" when no handler takes the condition.
struct TLookupCase {
    TLookupCase(std::string name, std::vector<THandlerDeclaration> handlers, int code, std::string sqlState,
                std::string expected)
        : name(std::move(name)), handlers(std::move(handlers)), code(code), sqlState(std::move(sqlState)),
          expected(std::move(expected)) {}

    std::string name;
    std::vector<THandlerDeclaration> handlers;
    int code;
    std::string sqlState;
    std::string expected;
    // Block numbers in the case must stay below this. The local lookup throws on a larger one,
    // while the server script would leave that declaration out.
    int depth = 1;
    std::vector<TDeclaredCondition> conditions;
    TConditionLevel level = TConditionLevel::Error;
    // Declarations of the innermost block before its handlers, and the statement that raises the
    // condition on the server: by default a SIGNAL of the code and SQLSTATE; "" runs no server check.
    std::string innerDeclarations;
    std::optional<std::string> raise;

    TLookupCase Depth(int value) const {
        return With([&](TLookupCase& c) { c.depth = value; });
    }
    TLookupCase Declaring(std::vector<TDeclaredCondition> value) const {
        return With([&](TLookupCase& c) { c.conditions = value; });
    }
    // Sets the level for the local lookup and for the check of unhandled errors; it does not
    // change the script. On the server the level comes from the raising statement, or from the
    // SQLSTATE of the default SIGNAL, where class 01 makes a warning.
    TLookupCase AsWarning() const {
        return With([](TLookupCase& c) { c.level = TConditionLevel::Warning; });
    }
    TLookupCase AsNote() const {
        return With([](TLookupCase& c) { c.level = TConditionLevel::Note; });
    }
    TLookupCase RaisedBy(std::string statement, std::string declarations = {}) const {
        // Replaces the inner declarations too, so a call with the statement alone leaves them
        // empty.
        return With([&](TLookupCase& c) {
            c.raise = statement;
            c.innerDeclarations = declarations;
        });
    }

private:
    // The change is made on a copy, so calls such as Depth(2).AsWarning() can be chained on a
    // temporary and each hands on a complete case.
    TLookupCase With(const std::function<void(TLookupCase&)>& change) const {
        TLookupCase copy = *this;
        change(copy);
        return copy;
    }
};

// Lets a failing test show the case by its name.
std::ostream& operator<<(std::ostream& stream, const TLookupCase& c) {
    return stream << c.name;
}

// This and the next text have to stay above kLookupCases, which copies them while the globals are
// initialized from top to bottom.
const std::string kMissingTable = "SELECT * FROM DBABlockTest_missing";
const std::string kTruncation = "DO CAST('1x' AS SIGNED)"; // a warning, 1292

// In the first case the insert raises 1062 in block 1. The outer h0 names that very code, priority
// 0, and the inner h1 only its class, priority 2, yet h1 is chosen: the nearest block with a match
// decides, and priorities count only within one block.
const TLookupCase kLookupCases[] = {
    TLookupCase{
        "InnerSQLExceptionBeatsOuterErrorCode", {{0, {"1062"}}, {1, {"SQLEXCEPTION"}}}, 1062, "23000", "h1"}
        .Depth(2)
        .RaisedBy("INSERT INTO DBABlockTest_keys VALUES (1), (1)"),
    TLookupCase{"InnerNotFoundBeatsOuterErrorCode", {{0, {"1329"}}, {1, {"NOT FOUND"}}}, 1329, "02000", "h1"}
        .Depth(2)
        .RaisedBy("OPEN c; FETCH c INTO v",
                  "DECLARE v INT; DECLARE c CURSOR FOR SELECT 1 FROM DUAL WHERE FALSE;"),
    TLookupCase{"SameCodeInNestedBlocksTakesTheInnerOne", {{0, {"1062"}}, {1, {"1062"}}}, 1062, "23000", "h1"}
        .Depth(2),
    TLookupCase{"AnOuterBlockDecidesWhenTheInnerHasNoMatch",
                {{0, {"1062"}}, {1, {"NOT FOUND", "SQLWARNING"}}},
                1062,
                "23000",
                "h0"}
        .Depth(2),
    TLookupCase{"TheNearestBlockWithAMatchDecides",
                {{0, {"1146"}}, {1, {"SQLSTATE '42S02'"}}, {2, {"NOT FOUND"}}},
                1146,
                "42S02",
                "h1"}
        .Depth(3)
        .RaisedBy(kMissingTable),
    TLookupCase{"InABlockTheErrorCodeBeatsTheStateBeatsTheClass",
                {{0, {"SQLEXCEPTION"}}, {0, {"SQLSTATE '23000'"}}, {0, {"1062"}}},
                1062,
                "23000",
                "h2"},
    TLookupCase{"InABlockTheStateBeatsTheClass",
                {{0, {"SQLEXCEPTION"}}, {0, {"1063", "SQLSTATE '23000'"}}},
                1062,
                "23000",
                "h1"},
    TLookupCase{
        "AmongEqualsTheFirstDeclaredWins", {{0, {"NOT FOUND"}}, {0, {"SQLWARNING"}}}, 1329, "02000", "h0"}
        .AsWarning()
        .RaisedBy("SELECT 1 INTO v FROM DUAL WHERE FALSE", "DECLARE v INT;"),
    TLookupCase{"AmongEqualsTheFirstDeclaredWinsReversed",
                {{0, {"SQLWARNING"}}, {0, {"NOT FOUND"}}},
                1329,
                "02000",
                "h0"}
        .AsWarning()
        .RaisedBy("SELECT 1 INTO v FROM DUAL WHERE FALSE", "DECLARE v INT;"),
    TLookupCase{"ANamedConditionHasThePriorityOfItsValue",
                {{1, {"SQLSTATE '23000'"}}, {1, {"dup"}}},
                1062,
                "23000",
                "h1"}
        .Depth(2)
        .Declaring({{0, "dup", "", 1062}}),
    TLookupCase{"ANamedStateConditionBeatsAClass", {{0, {"SQLEXCEPTION"}}, {0, {"dup"}}}, 1062, "23000", "h1"}
        .Declaring({{0, "dup", "23000", 0}}),
    TLookupCase{"SQLWarningTakesAWarningOfAnyState",
                {{0, {"SQLWARNING"}}, {1, {"SQLEXCEPTION"}}},
                1292,
                "22007",
                "h0"}
        .Depth(2)
        .AsWarning()
        .RaisedBy(kTruncation),
    TLookupCase{"AStateHandlerTakesAWarningOfItsState",
                {{0, {"SQLSTATE '22007'"}}, {1, {"SQLWARNING"}}},
                1292,
                "22007",
                "h1"}
        .Depth(2)
        .AsWarning()
        .RaisedBy(kTruncation),
    // A note is a warning only in the class "01"; a handler of its code or SQLSTATE takes it all the same.
    TLookupCase{"SQLWarningLeavesANoteOfAnotherClass",
                {{0, {"SQLWARNING"}}, {1, {"SQLEXCEPTION"}}},
                1051,
                "42S02",
                "none"}
        .Depth(2)
        .AsNote()
        .RaisedBy("DROP TABLE IF EXISTS DBABlockTest_missing"),
    TLookupCase{"ACodeHandlerTakesANote", {{0, {"SQLWARNING"}}, {0, {"1051"}}}, 1051, "42S02", "h1"}
        .AsNote()
        .RaisedBy("DROP TABLE IF EXISTS DBABlockTest_missing"),
    TLookupCase{
        "SQLWarningTakesANoteOfClass01", {{0, {"SQLEXCEPTION"}}, {0, {"SQLWARNING"}}}, 1265, "01000", "h1"}
        .AsNote()
        .RaisedBy("SET d = 1.25", "DECLARE d DECIMAL(5,1);"),
    TLookupCase{"SQLExceptionNeverTakesAWarning", {{0, {"SQLEXCEPTION"}}}, 1000, "01234", "none"}.AsWarning(),
    TLookupCase{"SQLExceptionDoesNotTakeNotFound", {{0, {"SQLEXCEPTION"}}}, 1643, "02000", "none"},
    TLookupCase{
        "NothingMatches", {{0, {"1062", "NOT FOUND"}}, {1, {"SQLSTATE '23000'"}}}, 1146, "42S02", "none"}
        .Depth(2)
        .RaisedBy(kMissingTable),
    // The server refuses a lower-case SQLSTATE in a declaration, so this one is checked locally only.
    TLookupCase{"StateMatchingIgnoresCase", {{0, {"SQLSTATE 'hy000'"}}}, 1000, "HY000", "h0"}.RaisedBy(""),
};

class HandlerLookupTest : public DBABlockTest, public testing::WithParamInterface<TLookupCase> {
protected:
    // The label of the handler the model's lookup chooses in the innermost block.
    std::string LocalChoice() {
        const TLookupCase& c = GetParam();
        std::vector<std::shared_ptr<TDBABlock>> blocks;
        for (int i = 0; i < c.depth; ++i)
            blocks.push_back(Block(blocks.empty() ? nullptr : blocks.back()));
        // The conditions come before the handlers, which may name them and are resolved as they
        // are built.
        for (const TDeclaredCondition& condition : c.conditions)
            blocks.at(condition.block)->AddCondition(condition.name, condition.sqlState, condition.code);
        // Handlers are told apart by address, so this needs a block to keep its handlers in place
        // while further ones are added.
        std::map<const TDBAHandler*, std::string> labels;
        for (size_t i = 0; i < c.handlers.size(); ++i)
            labels[&Handler(*blocks.at(c.handlers[i].block), c.handlers[i].conditions)] =
                "h" + std::to_string(i);
        // The lookup starts in the innermost block, where the condition is raised, and works
        // outward.
        const TDBAHandler* chosen = blocks.back()->FindHandler(c.code, c.sqlState, c.level);
        return chosen ? labels.at(chosen) : "none";
    }

    // The nested blocks as one anonymous block for the server; a handler records its label.
    static std::string ServerScript(const TLookupCase& c) {
        std::string script;
        for (int block = 0; block < c.depth; ++block) {
            // MariaDB takes a block outside a stored routine only as BEGIN NOT ATOMIC, since a
            // bare BEGIN would start a transaction there. Nested blocks use the plain form.
            script += block == 0 ? "BEGIN NOT ATOMIC\n" : "BEGIN\n";
            for (const TDeclaredCondition& condition : c.conditions) {
                if (condition.block != block) continue;
                script += "DECLARE " + condition.name + " CONDITION FOR " +
                          (condition.sqlState.empty() ? std::to_string(condition.code)
                                                      : "SQLSTATE '" + condition.sqlState + "'") +
                          ";\n";
            }
            // The server wants variables and conditions before cursors, and cursors before
            // handlers. The named conditions are already written, so this text may hold variables
            // and then cursors, and the handlers follow.
            if (block == c.depth - 1) script += c.innerDeclarations + "\n";
            for (size_t i = 0; i < c.handlers.size(); ++i) {
                if (c.handlers[i].block != block) continue;
                std::string list;
                for (const std::string& condition : c.handlers[i].conditions)
                    list += (list.empty() ? "" : ", ") + condition;
                // CONTINUE lets the script run to its end once a handler has taken the condition,
                // and the user variable outlives the block, so the label can be read afterwards.
                // Conditions 1063 and SQLSTATE '23000' in the second entry give "DECLARE CONTINUE
                // HANDLER FOR 1063, SQLSTATE '23000' SET @DBABlockTest_taken = 'h1';".
                script += "DECLARE CONTINUE HANDLER FOR " + list + " SET @DBABlockTest_taken = 'h" +
                          std::to_string(i) + "';\n";
            }
        }
        // Written before any END, so it belongs to the innermost block. For 1062 and 23000 the
        // default is "SIGNAL SQLSTATE '23000' SET MYSQL_ERRNO = 1062".
        script += c.raise
                      ? *c.raise
                      : "SIGNAL SQLSTATE '" + c.sqlState + "' SET MYSQL_ERRNO = " + std::to_string(c.code);
        script += ";\n";
        for (int block = 0; block < c.depth; ++block)
            script += "END;\n";
        script.resize(script.size() - 2); // no ";" after the outermost END
        return script;
    }
};

TEST_P(HandlerLookupTest, ChoosesTheHandler) {
    EXPECT_EQ(LocalChoice(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandlerLookupTest, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<TLookupCase>& info) { return info.param.name; });

// A suite of its own, so that it can be given the smaller list of cases and asks for a server
// without holding up the local checks.
class HandlerLookupServerTest : public HandlerLookupTest {};

TEST_P(HandlerLookupServerTest, TheServerChoosesTheSameHandler) {
    const TLookupCase& c = GetParam();
    const auto& server = VELTRANE_REQUIRE_SERVER();
    testsupport::RawSession session(server);
    // Holds the key that the duplicate insert of the first case violates. A temporary table is
    // seen by this session alone, so parallel runs do not meet.
    session.Execute("CREATE TEMPORARY TABLE DBABlockTest_keys (k INT PRIMARY KEY)");
    // The label of a case that no handler takes, left standing when no handler overwrites it.
    session.Execute("SET @DBABlockTest_taken = 'none'");
    const std::string script = ServerScript(c);
    SCOPED_TRACE(script);
    // Stays 0 when the script ends without an error.
    unsigned unhandled = 0;
    try {
        session.Execute(script);
    } catch (const testsupport::ServerError& e) {
        unhandled = e.code;
    }
    // Read on the session that ran the script, because a user variable belongs to its session; it
    // keeps its value even when the script failed.
    EXPECT_EQ(session.Scalar("SELECT @DBABlockTest_taken"), c.expected);
    // An error no handler takes ends the block with the condition that was raised.
    if (c.expected != "none") {
        EXPECT_EQ(unhandled, 0u);
    } else if (c.level == TConditionLevel::Error) {
        // A warning or a note that no handler takes does not end the block, so for those levels
        // the code is left unchecked.
        EXPECT_EQ(unhandled, static_cast<unsigned>(c.code));
    }
}

// The cases whose declarations the server accepts.
std::vector<TLookupCase> ServerCases() {
    std::vector<TLookupCase> cases;
    for (const TLookupCase& c : kLookupCases) {
        // A case without a `raise` stays in, as the script then uses SIGNAL; one whose `raise` is
        // an empty text is left out.
        if (!c.raise || !c.raise->empty()) cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, HandlerLookupServerTest, testing::ValuesIn(ServerCases()),
                         [](const testing::TestParamInfo<TLookupCase>& info) { return info.param.name; });

// ---- Statements

// Records the operations the statements reach; with the extension it sees the server-side ones.
class TPlainStatementVisitor : public TStatementVisitor {
public:
    // The two operations that need no extension. A server-side statement such as OPEN arrives here
    // as a plain statement when the visitor offers no extension.
    void VisitStatement(const std::shared_ptr<IStatement>&) override { visited = "Statement"; }
    void VisitRoutineCall(const std::shared_ptr<IRoutineCall>&) override { visited = "RoutineCall"; }

    std::string visited;
};

class TExtendedStatementVisitor : public TPlainStatementVisitor, public IDBAStatementVisitor {
public:
    // Handing out itself as the extension is what brings the statements to the operations below
    // instead of VisitStatement.
    IDBAStatementVisitor* ServerSideExtension() override { return this; }
    void VisitServerSideStatement(const std::shared_ptr<TDBAServerSideStatement>&) override {
        visited = "ServerSide";
    }
    void VisitOpenCursor(const std::shared_ptr<TDBAOpenCursor>&) override { visited = "Open"; }
    void VisitFetchCursor(const std::shared_ptr<TDBAFetchCursor>&) override { visited = "Fetch"; }
    void VisitCloseCursor(const std::shared_ptr<TDBACloseCursor>&) override { visited = "Close"; }
    void VisitSignal(const std::shared_ptr<TDBASignal>&) override { visited = "Signal"; }
    void VisitResignal(const std::shared_ptr<TDBAResignal>&) override { visited = "Resignal"; }
};

TEST_F(DBABlockTest, StatementsReachTheExtensionOrTheGenericOperation) {
    const auto block = Block();
    block->AddCursor("c", "SELECT 1", TDBAVariables(false));
    // The statements hold a plain pointer to the cursor, so `block`, which owns it, has to outlive
    // them.
    TDBACursor* cursor = &block->GetCursor(0);
    // `extended` and `plain` name the operation reached with and without the extension. They agree
    // only for the routine call, which has a generic operation of its own.
    const struct {
        std::shared_ptr<IStatement> statement;
        const char* extended;
        const char* plain;
    } cases[] = {
        {std::make_shared<TDBAServerSideStatement>(NoPosition(), "DO 1", TDBAVariables(false),
                                                   TDBAVariables(false), false, false),
         "ServerSide", "Statement"},
        {std::make_shared<TDBAOpenCursor>(NoPosition(), cursor), "Open", "Statement"},
        {std::make_shared<TDBAFetchCursor>(NoPosition(), cursor), "Fetch", "Statement"},
        {std::make_shared<TDBACloseCursor>(NoPosition(), cursor), "Close", "Statement"},
        {std::make_shared<TDBASignal>(NoPosition(), "45000", nullptr, nullptr), "Signal", "Statement"},
        {std::make_shared<TDBAResignal>(NoPosition(), "", nullptr, nullptr), "Resignal", "Statement"},
        {std::make_shared<TDBARoutineCall>(NoPosition(), "p"), "RoutineCall", "RoutineCall"},
    };
    for (const auto& c : cases) {
        TExtendedStatementVisitor extended;
        c.statement->Accept(extended);
        EXPECT_EQ(extended.visited, c.extended);
        // A second visitor starts with an empty `visited`, so a statement that reaches no
        // operation cannot pass on the first one's note.
        TPlainStatementVisitor plain;
        c.statement->Accept(plain);
        EXPECT_EQ(plain.visited, c.plain);
    }
}

TEST_F(DBABlockTest, StatementsKeepTheirParts) {
    const auto x = Variable("x");
    TDBAVariables used(false);
    used.Add(x);
    const TDBAServerSideStatement statement(std::make_shared<TDebugInfo>(3, 4), "UPDATE t SET a = @x", used,
                                            TDBAVariables(false), false, false);
    // Added after the statement was made, so a count of 1 below shows that the statement does not
    // follow later changes to the list.
    used.Add(Variable("y"));
    EXPECT_EQ(statement.Text(), "UPDATE t SET a = @x");
    EXPECT_EQ(statement.Variables().Count(), 1); // a copy
    EXPECT_EQ(statement.Targets().Count(), 0);
    EXPECT_EQ(statement.GetDebugInfo()->GetBeginLine(), 3);

    const auto block = Block();
    block->AddCursor("c", "SELECT 1, 2", TDBAVariables(false));
    TDBAFetchCursor fetch(NoPosition(), &block->GetCursor(0));
    fetch.Targets().Add(x);
    // A repeated target must stay twice in the list: the query has two columns, and targets are
    // matched to columns by position.
    fetch.Targets().Add(x); // FETCH c INTO x, x
    EXPECT_EQ(fetch.Targets().Count(), 2);
    EXPECT_EQ(&fetch.Cursor(), &block->GetCursor(0));

    TDBARoutineCall call(NoPosition(), "db.p");
    call.GetArguments()->Add(x);
    // The name is kept whole, with its database in front, and is not split here.
    EXPECT_EQ(call.GetRoutineName(), "db.p");
    EXPECT_EQ(call.GetArguments()->Count(), 1);

    const auto errorNumber = std::make_shared<TLiteral>(values.CreateInteger(1644));
    const TDBASignal signal(NoPosition(), "45000", errorNumber, nullptr);
    EXPECT_EQ(signal.SQLState(), "45000");
    // The expression is the same object that was passed in, and an item the SIGNAL leaves out
    // stays null, as the message text does below.
    EXPECT_EQ(signal.ErrorNumber(), errorNumber);
    EXPECT_EQ(signal.MessageText(), nullptr);
}

} // namespace
} // namespace engine
