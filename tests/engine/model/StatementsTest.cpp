/*
 * Checks the statement tree: dispatch to visitors, the parts each statement keeps, symbol lookup
 * through nested blocks, and the exceptions that carry flow control. The fixture owns the
 * converter, the value manager and the identifier manager, and hands blocks the address of the
 * last. A block refers to its parent without owning it, so a test keeps the outer block in a local
 * for as long as lookups have to reach it. Results are mostly compared by pointer, and failures by
 * the text ErrorOf returns.
 */
#include "engine/model/uStatements.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/uDataConverter.h"
#include "core/uIdentifierManager.h"
#include "engine/model/uDataValueManager.h"

namespace engine {
namespace {

using testsupport::ErrorOf;

class StatementsTest : public ::testing::Test {
protected:
    // Gives a statement its first and last line; most tests never read them back.
    std::shared_ptr<IDebugInfo> Lines(int begin, int end) { return std::make_shared<TDebugInfo>(begin, end); }
    std::shared_ptr<IExpression> Literal(std::int64_t value) {
        return std::make_shared<TLiteral>(values.CreateInteger(value));
    }
    // Starts at null and passes the name on exactly as written, backticks included, so the block
    // tests can see how a block treats different spellings.
    std::shared_ptr<TVariable> Variable(const std::string& name) {
        return std::make_shared<TVariable>(
            name, core::NullDataValue(),
            values.CreateVariableValue(core::BareCharacteristics(core::dtInteger)));
    }
    // Without a parent this makes an outermost block. The block receives a plain pointer to the
    // fixture's identifier manager and so must not be used after the fixture is gone.
    std::shared_ptr<TBlock> Block(const std::shared_ptr<IBlock>& parent = nullptr,
                                  const std::string& label = "") {
        return std::make_shared<TBlock>(Lines(1, 9), parent, label, &identifiers);
    }

    // The converter comes before the manager that is given its address, so it is built first and
    // destroyed last.
    core::TDataConverter converter;
    TDataValueManager values{&converter};
    core::TIdentifierManager identifiers{"`", ".", "`"};
};

// Records the operation each statement reached and the object it was handed.
class TRecordingVisitor : public TStatementVisitor {
public:
    // Overridden together with the specific operations, so a statement that falls through to the
    // general one is recorded as "Statement" and fails its row.
    void VisitStatement(const std::shared_ptr<IStatement>& s) override { Record("Statement", s.get()); }
    void VisitCompositeStatement(const std::shared_ptr<ICompositeStatement>& s) override {
        Record("Composite", s.get());
    }
    void VisitAssignation(const std::shared_ptr<IAssignation>& s) override { Record("Assignation", s.get()); }
    void VisitMultiAssignation(const std::shared_ptr<IMultiAssignation>& s) override {
        Record("MultiAssignation", s.get());
    }
    void VisitCondition(const std::shared_ptr<ICondition>& s) override { Record("Condition", s.get()); }
    void VisitConditionChain(const std::shared_ptr<IConditionChain>& s) override {
        Record("ConditionChain", s.get());
    }
    void VisitWhile(const std::shared_ptr<IWhile>& s) override { Record("While", s.get()); }
    // The recorded names are only keys for the table of cases: "Iterate" here and "Leave" below
    // differ from the operation names and must match the table.
    void VisitLoopContinuer(const std::shared_ptr<ILoopContinuer>& s) override { Record("Iterate", s.get()); }
    void VisitCase(const std::shared_ptr<ICase>& s) override { Record("Case", s.get()); }
    void VisitBlockLeave(const std::shared_ptr<IBlockLeave>& s) override { Record("Leave", s.get()); }
    void VisitBlock(const std::shared_ptr<IBlock>& s) override { Record("Block", s.get()); }
    void VisitLoop(const std::shared_ptr<ILoop>& s) override { Record("Loop", s.get()); }
    void VisitRepeat(const std::shared_ptr<IRepeat>& s) override { Record("Repeat", s.get()); }
    void VisitReturn(const std::shared_ptr<IReturn>& s) override { Record("Return", s.get()); }
    void VisitDOStatement(const std::shared_ptr<IDOStatement>& s) override { Record("Do", s.get()); }

    std::string visited;
    const void* node = nullptr;

private:
    // Casting to const void* yields the start of the complete object, so the address does not
    // depend on the interface through which the statement was handed over.
    void Record(const char* name, const IStatement* handed) {
        visited = name;
        node = dynamic_cast<const void*>(handed);
    }
};

// Only the required fallback: every statement ends there.
class TFallbackVisitor : public TStatementVisitor {
public:
    // Counting, and not just noting the visit, reveals a default that forwards twice.
    void VisitStatement(const std::shared_ptr<IStatement>& s) override {
        count++;
        last = s.get();
    }
    int count = 0;
    // Borrowed, not owned: it is valid only while the caller keeps the statement alive, as the
    // table of cases does.
    const IStatement* last = nullptr;
};

TEST_F(StatementsTest, EachStatementReachesItsOwnOperationWithItself) {
    const auto x = Variable("x");
    // One empty list serves as the body of several statements; they share ownership of it, and
    // dispatch does not depend on its content.
    const auto list = std::make_shared<TCompositeStatement>();
    // The trailing underscore keeps the name apart from the statement class TCase, which the table
    // below needs to construct.
    struct TCase_ {
        std::string expected;
        std::shared_ptr<IStatement> node;
    };
    const std::vector<TCase_> cases = {
        {"Composite", list},
        {"Assignation", std::make_shared<TAssignation>(Lines(1, 1), x, Literal(1))},
        {"MultiAssignation", std::make_shared<TMultiAssignation>(Lines(1, 1), x, Literal(1))},
        {"Condition", std::make_shared<TCondition>(Lines(1, 3), Literal(1), list, list)},
        {"ConditionChain", std::make_shared<TConditionChain>(Lines(1, 3), Literal(1), list, list)},
        {"While", std::make_shared<TWhile>(Lines(1, 3), "w", list, Literal(1))},
        {"Iterate", std::make_shared<TLoopContinuer>(Lines(2, 2), "w")},
        {"Case", std::make_shared<TCase>(Lines(1, 4), Literal(1), nullptr, list, Literal(1))},
        {"Leave", std::make_shared<TBlockLeave>(Lines(2, 2), "b")},
        {"Block", Block()},
        {"Loop", std::make_shared<TLoop>(Lines(1, 3), "")},
        {"Repeat", std::make_shared<TRepeat>(Lines(3, 3), "", Literal(1))},
        {"Return", std::make_shared<TReturn>(Lines(2, 2), Literal(1))},
        {"Do", std::make_shared<TDOStatement>(Lines(2, 2), Literal(1))},
    };
    for (const auto& c : cases) {
        // Each statement is visited twice: first by a visitor with its own operations, then by one
        // that has nothing but the fallback.
        TRecordingVisitor recording;
        c.node->Accept(recording);
        EXPECT_EQ(recording.visited, c.expected);
        EXPECT_EQ(recording.node, dynamic_cast<const void*>(c.node.get())) << c.expected;

        TFallbackVisitor fallback;
        c.node->Accept(fallback);
        // Exactly one call means that the defaults lead from the specific operation to
        // VisitStatement without a gap or a repeat.
        EXPECT_EQ(fallback.count, 1) << c.expected;
        EXPECT_EQ(fallback.last, c.node.get()) << c.expected;
    }
}

// A chain goes to VisitCondition before VisitStatement, so a visitor that handles only conditions
// also receives chains. One that has to treat the further branches differently must override
// VisitConditionChain.
TEST_F(StatementsTest, ConditionChainFallsBackToTheCondition) {
    class TConditionVisitor : public TStatementVisitor {
    public:
        void VisitStatement(const std::shared_ptr<IStatement>&) override { visited = "Statement"; }
        void VisitCondition(const std::shared_ptr<ICondition>&) override { visited = "Condition"; }
        std::string visited;
    };
    const auto list = std::make_shared<TCompositeStatement>();
    TConditionVisitor visitor;
    std::make_shared<TConditionChain>(Lines(1, 3), Literal(1), list, list)->Accept(visitor);
    EXPECT_EQ(visitor.visited, "Condition");
}

TEST_F(StatementsTest, StatementsCarryTheirParts) {
    const auto x = Variable("x"), y = Variable("y");
    const auto one = Literal(1), two = Literal(2);

    // The constructor already takes the first pair, so a single Add brings the count to 2.
    const auto multi = std::make_shared<TMultiAssignation>(Lines(4, 5), x, one);
    multi->Add(y, two);
    ASSERT_EQ(multi->Count(), 2);
    EXPECT_EQ(multi->GetItem(0)->GetTarget(), x);
    EXPECT_EQ(multi->GetItem(0)->GetExpression(), one);
    EXPECT_EQ(multi->GetItem(1)->GetTarget(), y);
    // The added item has no lines of its own and gives -1; the position, here 4, belongs to the
    // statement as a whole.
    EXPECT_EQ(multi->GetItem(1)->GetDebugInfo()->GetBeginLine(), -1);
    EXPECT_EQ(multi->GetDebugInfo()->GetBeginLine(), 4);

    const auto thenA = std::make_shared<TCompositeStatement>(),
               thenB = std::make_shared<TCompositeStatement>();
    // Argument order matters: after the lines come the selector, the else part, then the first
    // branch with its body before its condition. AddItem takes the condition first. A null
    // selector and a null else are both valid.
    const auto searched = std::make_shared<TCase>(Lines(1, 6), nullptr, nullptr, thenA, one);
    searched->AddItem(two, thenB);
    EXPECT_EQ(searched->GetSelector(), nullptr);
    EXPECT_EQ(searched->GetElse(), nullptr);
    ASSERT_EQ(searched->Count(), 2);
    EXPECT_EQ(searched->GetWhen(0), one);
    EXPECT_EQ(searched->GetThen(0), thenA);
    EXPECT_EQ(searched->GetWhen(1), two);
    EXPECT_EQ(searched->GetThen(1), thenB);
    // The second constructor takes the branches together, each again as body first and condition
    // second, and must give the same layout as adding them one by one.
    const auto atOnce = std::make_shared<TCase>(Lines(1, 6), one, thenB,
                                                std::vector<TCase::TBranch>{{thenA, one}, {thenB, two}});
    ASSERT_EQ(atOnce->Count(), 2);
    EXPECT_EQ(atOnce->GetSelector(), one);
    EXPECT_EQ(atOnce->GetElse(), thenB);
    EXPECT_EQ(atOnce->GetThen(0), thenA);
    EXPECT_EQ(atOnce->GetWhen(1), two);

    // The first condition and its body belong to the chain itself and are not counted as items, so
    // one AddItem gives a count of 1 and index 1 is already out of bounds.
    const auto chain = std::make_shared<TConditionChain>(Lines(1, 7), one, thenA, thenB);
    const auto elseIf = std::make_shared<TConditionChainItem>(two, thenB);
    chain->AddItem(elseIf);
    EXPECT_EQ(chain->Count(), 1);
    EXPECT_EQ(chain->GetItem(0), elseIf);
    EXPECT_EQ(chain->GetElse(), thenB);
    EXPECT_EQ(ErrorOf([&] { chain->GetItem(1); }), "EListError: List index out of bounds (1)");

    // A list built without lines answers -1 and still has a debug info object, so callers need no
    // null check here.
    EXPECT_EQ(std::make_shared<TCompositeStatement>()->GetDebugInfo()->GetEndLine(), -1);
    EXPECT_EQ(std::make_shared<TBlockLeave>(Lines(2, 2), "Outer")->GetLabel(), "Outer");
    EXPECT_EQ(std::make_shared<TLoopContinuer>(Lines(2, 2), "l")->GetLabel(), "l");
    // The constructor takes only the condition; the body starts as an empty list that is there to
    // be filled.
    EXPECT_EQ(std::make_shared<TRepeat>(Lines(3, 3), "r", one)->GetStatements()->Count(), 0);
}

// The first statement is kept apart from the others: each count up to three, then after Clear.
TEST_F(StatementsTest, ListsKeepTheirStatementsInOrder) {
    const auto list = std::make_shared<TCompositeStatement>();
    std::vector<std::shared_ptr<IStatement>> added;
    // Each pass checks the list at its present size and then adds one statement. The passes see
    // sizes 0, 1, 2 and 3, and the list ends with 4 statements.
    for (int count = 0; count <= 3; ++count) {
        SCOPED_TRACE(count);
        ASSERT_EQ(list->Count(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(list->GetStatement(i), added[i]);
        // An index equal to the count is the first one refused; on the empty list that is already
        // index 0.
        EXPECT_EQ(ErrorOf([&] { list->GetStatement(count); }),
                  "EListError: List index out of bounds (" + std::to_string(count) + ")");
        EXPECT_EQ(ErrorOf([&] { list->GetStatement(-1); }), "EListError: List index out of bounds (-1)");
        added.push_back(std::make_shared<TDOStatement>(Lines(count + 1, count + 1), Literal(count)));
        // Reserving must change neither the count nor the statements already held; the checks of
        // the next pass would show it.
        list->Reserve(count + 1);
        list->Add(added.back());
    }
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    // After Clear the former third statement goes in first and must be found at index 0, with
    // nothing left of the earlier content.
    list->Add(added[2]);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetStatement(0), added[2]);
}

TEST_F(StatementsTest, RedeclaringInOneBlockFails) {
    const auto block = Block();
    block->AddSymbol(Variable("x"));
    // The message quotes the name as the second declaration spells it, so 'X' appears although the
    // block holds "x".
    EXPECT_EQ(ErrorOf([&] { block->AddSymbol(Variable("X")); }), "Exception: Identifier redeclared: 'X'");
    EXPECT_EQ(ErrorOf([&] { block->AddSymbol(Variable("`x`")); }), "Exception: Identifier redeclared: '`x`'");
    // A refused declaration leaves the block as it was.
    EXPECT_EQ(block->SymbolCount(), 1);

    // The check looks only at the block's own symbols, so an inner block may reuse a name of its
    // parent. ErrorOf returns "no error" when nothing is thrown.
    const auto inner = Block(block);
    EXPECT_EQ(ErrorOf([&] { inner->AddSymbol(Variable("x")); }), "no error");
}

TEST_F(StatementsTest, LookupIgnoresCaseAndBackticksAndWalksOutwards) {
    const auto outer = Block();
    // Declared only in the outer block, so finding it from the inner one proves the walk outwards.
    const auto total = Variable("total");
    const auto outerX = Variable("x");
    outer->AddSymbol(total);
    outer->AddSymbol(outerX);
    const auto inner = Block(outer);
    const auto innerX = Variable("x");
    inner->AddSymbol(innerX);

    EXPECT_EQ(inner->FindSymbol("`Total`"), total);
    EXPECT_EQ(inner->FindSymbol("X"), innerX); // the inner declaration hides the outer one
    EXPECT_EQ(outer->FindSymbol("x"), outerX);
    // The local lookup stops at the block itself, even though FindSymbol has just found the same
    // name in the parent.
    EXPECT_EQ(inner->FindLocalSymbol("total"), nullptr);
    // A name that no block declares gives null and not an exception, so callers have to test the
    // result.
    EXPECT_EQ(inner->FindSymbol("missing"), nullptr);
    EXPECT_EQ(inner->GetParent(), outer);
    EXPECT_EQ(outer->GetParent(), nullptr);
    EXPECT_EQ(outer->GetSymbol(0), total); // declaration order
    EXPECT_EQ(outer->GetSymbol(1), outerX);

    // A doubled quote inside a name, and a name too long to be kept in place.
    const auto quoted = Variable("`a``b`");
    // Stored in the outer block and looked up from the inner one, in capitals and quoted, so a
    // long name goes through the same rules as a short one.
    const auto longName = Variable("a_rather_long_variable_name");
    inner->AddSymbol(quoted);
    outer->AddSymbol(longName);
    // Inside quotes a doubled backtick stands for one that belongs to the name. Dropping it would
    // give "ab", which must not match.
    EXPECT_EQ(inner->FindSymbol("`A``B`"), quoted);
    EXPECT_EQ(inner->FindSymbol("`ab`"), nullptr);
    EXPECT_EQ(inner->FindSymbol("`A_RATHER_LONG_VARIABLE_NAME`"), longName);

    // Names of 63 bytes and more are told apart by their text, not their length.
    const auto longest = Variable(std::string(64, 'v'));
    inner->AddSymbol(longest);
    EXPECT_EQ(inner->FindSymbol(std::string(64, 'V')), longest);
    // One character fewer or one more must miss, so neither a common prefix nor a capped length
    // may count as a match.
    EXPECT_EQ(inner->FindSymbol(std::string(63, 'v')), nullptr);
    EXPECT_EQ(inner->FindSymbol(std::string(65, 'v')), nullptr);
}

TEST_F(StatementsTest, ABlockThatOutlivesItsParentFindsOnlyItsOwnSymbols) {
    auto outer = Block();
    outer->AddSymbol(Variable("x"));
    const auto inner = Block(outer);
    const auto y = Variable("y");
    inner->AddSymbol(y);
    // Drops the only owner of the outer block, so the parent no longer exists when the inner block
    // is searched.
    outer.reset();
    EXPECT_EQ(inner->FindSymbol("y"), y);
    // The walk ends quietly at the vanished parent: x was declared only there and is now reported
    // as not found.
    EXPECT_EQ(inner->FindSymbol("x"), nullptr);
}

TEST_F(StatementsTest, ClearEmptiesTheBlockButKeepsItsParent) {
    const auto outer = Block();
    const auto inner = Block(outer, "lbl");
    inner->AddSymbol(Variable("x"));
    inner->GetStatements()->Add(std::make_shared<TDOStatement>(Lines(2, 2), Literal(1)));
    // Kept to show that Clear empties the same list object and does not replace it, so anyone
    // holding the list sees it become empty.
    const auto statements = inner->GetStatements();

    inner->Clear();
    EXPECT_EQ(inner->SymbolCount(), 0);
    EXPECT_EQ(inner->GetStatements()->Count(), 0);
    EXPECT_EQ(inner->GetStatements(), statements);
    // The label is dropped together with symbols and statements; only the link to the parent
    // remains.
    EXPECT_EQ(inner->GetLabel(), "");
    EXPECT_EQ(inner->GetParent(), outer);
    EXPECT_EQ(inner->FindSymbol("x"), nullptr);
    // Would raise the redeclaration error if Clear had left the name behind, so getting past this
    // line is the check.
    inner->AddSymbol(Variable("x")); // compiled again into the same block
}

TEST_F(StatementsTest, BlockIdentityIsStableAndDistinct) {
    const auto a = Block(), b = Block();
    EXPECT_EQ(a->GetIdentity(), a->GetIdentity());
    EXPECT_NE(a->GetIdentity(), b->GetIdentity());
    const std::shared_ptr<IBlock> asInterface = a;
    // Reading the identity through the interface must give the same value, since EExitBlock
    // carries it to be compared with a block's own.
    EXPECT_EQ(asInterface->GetIdentity(), a->GetIdentity());
}

TEST_F(StatementsTest, ParentIsNotOwned) {
    auto outer = Block();
    const auto inner = Block(outer);
    // The outer block now owns the inner one through its statements. If the inner one owned its
    // parent in return, the two would keep each other alive and the weak pointer would never
    // expire.
    outer->GetStatements()->Add(inner);
    std::weak_ptr<IBlock> watch = outer;
    outer.reset();
    EXPECT_TRUE(watch.expired());
    // Once the parent is gone GetParent gives null, just as for an outermost block.
    EXPECT_EQ(inner->GetParent(), nullptr);
}

TEST_F(StatementsTest, FlowControlExceptionsCarryLabelsValuesAndIdentity) {
    // Labels travel in the message, so they show up in the text. EReturn and EExitBlock have an
    // empty message, which leaves only the class name and the colon; what they carry is read
    // through their accessors further down.
    const std::vector<std::pair<std::function<void()>, std::string>> raises = {
        {[] { throw EBreak("l"); }, "EBreak: l"},
        {[] { throw EContinue("loop1"); }, "EContinue: loop1"},
        {[] { throw ELeave("outer"); }, "ELeave: outer"},
        {[] { throw EReset(); }, "EReset: Debug session interrupted."},
        {[&] { throw EReturn(values.CreateInteger(42)); }, "EReturn: "},
        {[] { throw EExitBlock(7); }, "EExitBlock: "},
    };
    for (const auto& [raise, expected] : raises)
        EXPECT_EQ(ErrorOf(raise), expected);

    try {
        throw EReturn(values.CreateInteger(42));
    } catch (const EReturn& e) {
        // The value to return travels inside the exception, so the handler can read it after the
        // throwing scope has been left.
        EXPECT_EQ(e.Value()->AsVariant(), rtl::Variant(42));
    }
    const auto block = Block();
    try {
        throw EExitBlock(block->GetIdentity());
    } catch (const EExitBlock& e) {
        // The identity arrives unchanged, so a handler can tell whether its own block is the one
        // to exit.
        EXPECT_EQ(e.BlockIdentity(), block->GetIdentity());
    }
}

TEST_F(StatementsTest, LabelsMatchIgnoringCase) {
    EXPECT_TRUE(IsAddressedTo(ELeave("Outer"), "outer"));
    // An empty label matches only an empty one. It is no wildcard in either direction, as the next
    // two checks show.
    EXPECT_TRUE(IsAddressedTo(EContinue(""), ""));
    EXPECT_FALSE(IsAddressedTo(ELeave(""), "outer"));
    EXPECT_FALSE(IsAddressedTo(ELeave("outer"), ""));
    // Labels are compared whole: "outer" does not match "outer2" although it is its beginning.
    EXPECT_FALSE(IsAddressedTo(ELeave("outer"), "outer2"));
}

TEST_F(StatementsTest, MissingRequiredPartsAreInternalErrors) {
    const auto x = Variable("x");
    const auto list = std::make_shared<TCompositeStatement>();
    // Each entry misses something required, either in a constructor or in a call that adds a part.
    // A CASE with an empty branch list is refused too, so a CASE has at least one branch.
    const std::vector<std::function<void()>> constructions = {
        [&] { TDOStatement(nullptr, Literal(1)); },
        [&] { TAssignation(Lines(1, 1), nullptr, Literal(1)); },
        [&] { TMultiAssignation(Lines(1, 1), x, nullptr); },
        [&] { TCondition(Lines(1, 1), Literal(1), list, nullptr); },
        [&] { TConditionChainItem(nullptr, list); },
        [&] { TWhile(Lines(1, 1), "", nullptr, Literal(1)); },
        [&] { TCase(Lines(1, 1), nullptr, nullptr, list, nullptr); },
        [&] { TCase(Lines(1, 1), nullptr, nullptr, std::vector<TCase::TBranch>{}); },
        [&] {
            // The first branch is complete and only the second lacks its body, so the check must
            // go through the branches beyond the first.
            TCase(Lines(1, 1), nullptr, nullptr, {{list, Literal(1)}, {nullptr, Literal(2)}});
        },
        [&] { TBlock(Lines(1, 1), nullptr, "", nullptr); },
        [&] { TRepeat(Lines(1, 1), "", nullptr); },
        [&] { TReturn(Lines(1, 1), nullptr); },
        [&] { list->Add(nullptr); },
        [&] { Block()->AddSymbol(nullptr); },
    };
    // Compares just the class and the start of the message, 35 characters in all, so the tests do
    // not depend on the rest of the assertion text.
    for (const auto& construct : constructions)
        EXPECT_EQ(ErrorOf(construct).substr(0, 35), "EAssertionFailed: Assertion failure");
}

} // namespace
} // namespace engine
