/*
 * Checks the nodes of the expression tree: which visitor operation each one reaches through
 * Accept, what a variable holds after assignment and reset, how lists and CASE pairs are kept, and
 * which constructions are refused. The fixture owns one converter and one value manager, and its
 * helpers build literals and variables on them. Dispatch tests send a node to a visitor and
 * compare what arrived, while the others call the nodes directly. Expected failures are compared
 * as text, the exception class followed by its message, as ErrorOf returns it.
 */
#include "engine/model/uExpressions.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/uDataConverter.h"
#include "core/uMySQLTypes.h"
#include "engine/model/uDataValueManager.h"
#include "platform/rtl/Exception.h"

namespace engine {
namespace {

using rtl::Variant;

using testsupport::ErrorOf;

class ExpressionsTest : public ::testing::Test {
protected:
    // Returned as IExpression so that it fits straight into the constructors and tables below.
    std::shared_ptr<IExpression> Literal(std::int64_t value) {
        return std::make_shared<TLiteral>(values.CreateInteger(value));
    }
    // Default and storage are passed separately: the storage is created from the type, while the
    // default may be of another type, such as the string "5.4" for an integer variable.
    std::shared_ptr<TVariable> Variable(const std::string& name, const core::TDatatypeCharacteristics& type,
                                        std::shared_ptr<core::IRODataValue> defaultValue) {
        return std::make_shared<TVariable>(name, std::move(defaultValue), values.CreateVariableValue(type));
    }
    // Tests that read DataType back rely on this type being dtInteger.
    static core::TDatatypeCharacteristics IntType() {
        return core::MySQLTypeCharacteristics(3, {}, false, -1, -1, 0, "");
    }

    // Declared before the manager, which receives its address: members are built in this order and
    // destroyed in reverse, so the converter exists for the manager's whole life.
    core::TDataConverter converter;
    TDataValueManager values{&converter};
};

// Records which operation each node reached, and which interface object it was handed.
class TRecordingVisitor : public TExpressionVisitor {
public:
    // With the specific operations overridden, a default that forwards to a more general one
    // cannot blur where a node arrived.
    void VisitExpression(const std::shared_ptr<IExpression>& e) override { Record("Expression", e.get()); }
    void VisitBrackets(const std::shared_ptr<IBrackets>& e) override { Record("Brackets", e.get()); }
    void VisitLiteral(const std::shared_ptr<IReadable>& e) override { Record("Literal", e.get()); }
    void VisitVariable(const std::shared_ptr<ICustomVariable>& e) override { Record("Variable", e.get()); }
    void VisitOperation(const std::shared_ptr<IOperation>& e) override { Record("Operation", e.get()); }
    void VisitUnaryOperation(const std::shared_ptr<IUnaryOperation>& e) override { Record("Unary", e.get()); }
    void VisitTernaryOperation(const std::shared_ptr<ITernaryOperation>& e) override {
        Record("Ternary", e.get());
    }
    void VisitCaseExpression(const std::shared_ptr<ICaseExpression>& e) override { Record("Case", e.get()); }
    void VisitInExpression(const std::shared_ptr<IInExpression>& e) override { Record("In", e.get()); }
    void VisitTypeCast(const std::shared_ptr<ITypeCast>& e) override { Record("Cast", e.get()); }
    void VisitAssignationExpression(const std::shared_ptr<IAssignationExpression>& e) override {
        Record("Assignation", e.get());
    }
    void VisitFunctionCall(const std::shared_ptr<IFunctionCall>& e) override { Record("Function", e.get()); }

    // Stays empty until an operation runs, so a node that calls nothing fails the name comparison.
    std::string visited;
    const void* node = nullptr;

private:
    // The cast to const void* gives the address of the complete object. Two pointers to different
    // interfaces of one node may hold different addresses, but after this cast they compare equal.
    void Record(const char* name, const IExpression* handed) {
        visited = name;
        node = dynamic_cast<const void*>(handed);
    }
};

// Pairs a node with the name TRecordingVisitor is expected to record for it.
struct TNodeCase {
    std::string expected;
    std::shared_ptr<IExpression> node;
};

TEST_F(ExpressionsTest, EachNodeReachesItsOwnOperationWithItself) {
    // Serves twice, as the node of the "Variable" row and as the target of the "Assignation" row.
    const auto x = Variable("x", IntType(), core::NullDataValue());
    const std::vector<TNodeCase> cases = {
        {"Literal", Literal(1)},
        {"Variable", x},
        {"Brackets", std::make_shared<TBrackets>(Literal(1))},
        {"Operation", std::make_shared<TOperation>(boAdd, Literal(1), Literal(2))},
        {"Unary", std::make_shared<TUnaryOperation>(uoMinus, Literal(1))},
        {"Ternary", std::make_shared<TTernaryOperation>(toBetween, Literal(1), Literal(0), Literal(2))},
        {"Case", std::make_shared<TCaseExpression>(Literal(1), nullptr)},
        {"In", std::make_shared<TInExpression>(Literal(1), false, std::make_shared<TExpressionList>())},
        {"Cast", std::make_shared<TTypeCast>(Literal(1), IntType())},
        {"Assignation", std::make_shared<TAssignationExpression>(x, Literal(1))},
        {"Function", std::make_shared<TFunctionCall>("f")},
    };
    for (const auto& c : cases) {
        // A new visitor for each row keeps the name left by the previous node from satisfying this
        // one.
        TRecordingVisitor visitor;
        c.node->Accept(visitor);
        EXPECT_EQ(visitor.visited, c.expected);
        // Compares complete objects, so a node that passed on a child or a copy instead of itself
        // would fail.
        EXPECT_EQ(visitor.node, dynamic_cast<const void*>(c.node.get())) << c.expected;
    }
}

TEST_F(ExpressionsTest, DefaultsFallBackToUnknownExpression) {
    // Overriding only VisitReadable catches literals and variables; everything else ends in
    // VisitExpression.
    class TReadableVisitor : public TExpressionVisitor {
    public:
        // The value is read as text, so the literal 7 and the variable's default 8 are stored as
        // "7" and "8".
        void VisitReadable(const std::shared_ptr<IReadable>& readable) override {
            names.push_back(readable->GetValue()->AsString().AsString());
        }
        std::vector<std::string> names;
    };
    TReadableVisitor readable;
    Literal(7)->Accept(readable);
    Variable("v", IntType(), values.CreateInteger(8))->Accept(readable);
    EXPECT_EQ(readable.names, (std::vector<std::string>{"7", "8"}));

    // The base visitor can be created on its own and reports an error for the nodes below instead
    // of skipping them, so a visitor that lacks an operation is noticed.
    TExpressionVisitor plain;
    const std::vector<std::shared_ptr<IExpression>> nodes = {
        Literal(1),
        Variable("v", IntType(), core::NullDataValue()),
        std::make_shared<TBrackets>(Literal(1)),
        std::make_shared<TOperation>(boAdd, Literal(1), Literal(2)),
        std::make_shared<TUnaryOperation>(uoNot, Literal(1)),
        std::make_shared<TTernaryOperation>(toIf, Literal(1), Literal(2), Literal(3)),
        std::make_shared<TCaseExpression>(nullptr, nullptr),
        std::make_shared<TInExpression>(Literal(1), true, std::make_shared<TExpressionList>()),
        std::make_shared<TTypeCast>(Literal(1), IntType()),
        std::make_shared<TFunctionCall>("f"),
        std::make_shared<TAssignationExpression>(Variable("v", IntType(), core::NullDataValue()), Literal(1)),
    };
    for (const auto& node : nodes)
        EXPECT_EQ(ErrorOf([&] { node->Accept(plain); }), "Exception: Unknown expression");
    // Overriding VisitReadable does not change what happens to nodes that are not readable: an
    // operation still ends in the error.
    EXPECT_EQ(
        ErrorOf([&] { readable.VisitOperation(std::make_shared<TOperation>(boOr, Literal(1), Literal(1))); }),
        "Exception: Unknown expression");
}

// The default is converted when the variable is built, before any SetValue: the string "5.4" reads
// back as the integer 5 and reports dtInteger.
TEST_F(ExpressionsTest, VariableStartsAtItsDefaultConvertedToItsType) {
    const auto five = Variable("x", IntType(), values.CreateString("5.4", 65001));
    EXPECT_EQ(five->GetValue()->AsVariant(), Variant(5));
    EXPECT_EQ(five->GetValue()->GetCharacteristics().DataType, core::dtInteger);

    // A null default stays null and does not become 0.
    const auto unset = Variable("y", IntType(), core::NullDataValue());
    EXPECT_TRUE(unset->GetValue()->IsNull());
}

TEST_F(ExpressionsTest, DefaultMarkerRestoresTheDeclaredDefault) {
    const auto x = Variable("x", IntType(), values.CreateInteger(5));
    // Taken before the assignment on purpose: it later reads 9, so GetValue hands out the live
    // holder and not a snapshot. Code that needs the old value has to copy it before assigning.
    const auto holder = x->GetValue();
    x->SetValue(values.CreateInteger(9));
    EXPECT_EQ(holder->AsVariant(), Variant(9)); // the holder itself follows assignments
    // The marker is a request and not a value to store: the variable goes from 9 back to 5, and
    // GetValue does not hand out the marker itself.
    x->SetValue(core::DefaultDataValue());
    EXPECT_EQ(x->GetValue()->AsVariant(), Variant(5));
    EXPECT_NE(x->GetValue(), core::DefaultDataValue());

    // Null is an ordinary value here and does not trigger the default. The declared 5 survives
    // both the 9 and the null, so ResetToDefault can still restore it.
    x->SetValue(core::NullDataValue());
    EXPECT_TRUE(x->GetValue()->IsNull());
    x->ResetToDefault();
    EXPECT_EQ(x->GetValue()->AsVariant(), Variant(5));
    EXPECT_EQ(x->GetDefaultValue()->AsVariant(), Variant(5));
    EXPECT_EQ(x->GetName(), "x");
}

TEST_F(ExpressionsTest, VariableAnswersItsInterfaces) {
    // Held as ISymbol, so the casts start from one interface and ask the same object for another.
    const std::shared_ptr<ISymbol> symbol = Variable("x", IntType(), core::NullDataValue());
    EXPECT_TRUE(std::dynamic_pointer_cast<ICustomVariable>(symbol));
    EXPECT_TRUE(std::dynamic_pointer_cast<IAssignable>(symbol));
    EXPECT_FALSE(std::dynamic_pointer_cast<IFunctionCall>(symbol));
    const std::shared_ptr<IExpression> literal = Literal(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ILiteral>(literal));
    // A literal must not pass for a variable, or code that picks its path by such a cast would
    // take the wrong one.
    EXPECT_FALSE(std::dynamic_pointer_cast<ICustomVariable>(literal));
}

TEST_F(ExpressionsTest, CaseKeepsItsPairsInOrder) {
    const auto node = std::make_shared<TCaseExpression>(Literal(0), nullptr);
    EXPECT_EQ(node->GetElse(), nullptr);
    std::vector<std::shared_ptr<IExpression>> whens, thens;
    // Adds the pairs 0 and 10, 1 and 11, 2 and 12. The pointers are kept so that the check below
    // is about identity and not about equal values.
    for (int i = 0; i < 3; ++i) {
        whens.push_back(Literal(i));
        thens.push_back(Literal(10 + i));
        node->AddItem(whens.back(), thens.back());
    }
    ASSERT_EQ(node->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(node->GetWhen(i), whens[i]);
        EXPECT_EQ(node->GetThen(i), thens[i]);
    }
    // Three pairs give the indexes 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(ErrorOf([&] { node->GetWhen(3); }), "EListError: List index out of bounds (3)");

    const auto otherwise = Literal(99);
    EXPECT_EQ(std::make_shared<TCaseExpression>(nullptr, otherwise)->GetElse(), otherwise);
}

TEST_F(ExpressionsTest, ListsKeepInsertionOrder) {
    const auto call = std::make_shared<TFunctionCall>("f");
    // Items are added through this pointer and read through a new GetArguments call, which works
    // only if the call hands out its own list.
    const auto arguments = call->GetArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->Count(), 0);
    const auto a = Literal(1), b = Literal(2);
    arguments->Add(a);
    arguments->Add(b);
    EXPECT_EQ(call->GetArguments()->GetItem(0), a);
    EXPECT_EQ(call->GetArguments()->GetItem(1), b);
    // A negative index is refused as well, and the message shows it as it was passed.
    EXPECT_EQ(ErrorOf([&] { arguments->GetItem(-1); }), "EListError: List index out of bounds (-1)");
}

TEST_F(ExpressionsTest, CastKeepsACopyOfItsType) {
    auto type = IntType();
    const auto cast = std::make_shared<TTypeCast>(Literal(1), type);
    // Changes the caller's structure after construction; a cast that kept a reference to it would
    // now report dtString.
    type.DataType = core::dtString;
    EXPECT_EQ(cast->GetCharacteristics().DataType, core::dtInteger);
}

TEST_F(ExpressionsTest, DebugInfoWithoutPositionIsMinusOne) {
    const TDebugInfo none;
    EXPECT_EQ(none.GetBeginLine(), -1);
    EXPECT_EQ(none.GetEndLine(), -1);
    const TDebugInfo lines(3, 7);
    EXPECT_EQ(lines.GetBeginLine(), 3);
    EXPECT_EQ(lines.GetEndLine(), 7);
}

// Statements outlive the program that compiled them (the window and the debug thread hold them):
// each debug info keeps its own lines, over several shared runs, after the pool is gone.
TEST_F(ExpressionsTest, PooledDebugInfosKeepTheirLinesAfterThePool) {
    std::vector<std::shared_ptr<IDebugInfo>> infos;
    {
        // The inner scope destroys the pool before any line is read back.
        TDebugInfoPool pool;
        for (int line = 0; line < 1000; ++line)
            infos.push_back(pool.Make(line, line + 2));
    }
    infos.erase(infos.begin(), infos.begin() + 500);
    for (int i = 0; i < static_cast<int>(infos.size()); ++i) {
        EXPECT_EQ(infos[i]->GetBeginLine(), 500 + i);
        EXPECT_EQ(infos[i]->GetEndLine(), 502 + i);
    }
}

// A value read from a literal that holds it in itself is kept after the tree lets the literal go.
TEST_F(ExpressionsTest, InPlaceLiteralValueOutlivesItsLiteral) {
    std::shared_ptr<core::IRODataValue> value;
    std::weak_ptr<ILiteral> gone;
    {
        // The only named owner of the literal; it ends with this scope, so from there on just the
        // value pointer can keep the literal alive.
        auto literal =
            std::make_shared<TInPlaceLiteral>(Variant("abc"), core::Utf8StringCharacteristics(), &converter);
        gone = literal;
        value = literal->GetValue();
        // Two reads give the same pointer, so the value is not built anew for each call.
        EXPECT_EQ(value, literal->GetValue());
    }
    // Holding the value keeps the whole literal in memory, because the value lives inside it.
    EXPECT_FALSE(gone.expired());
    EXPECT_EQ(value->AsString().AsString(), "abc");
    // Dropping the last value pointer frees the literal, which shows that it holds no owning
    // pointer to itself.
    value.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(ExpressionsTest, MissingRequiredPartsAreInternalErrors) {
    const auto x = Variable("x", IntType(), core::NullDataValue());
    // Each entry leaves out one required part or passes one that is not accepted. The marker for
    // "use the default" is refused as a variable's own default, whereas a null value is a valid
    // default elsewhere in these tests.
    const std::vector<std::function<void()>> constructions = {
        [] { TLiteral(nullptr); },
        [&] { TOperation(boAdd, Literal(1), nullptr); },
        [&] { TUnaryOperation(uoNot, nullptr); },
        [&] { TTernaryOperation(toBetween, Literal(1), nullptr, Literal(2)); },
        [&] { TInExpression(Literal(1), false, nullptr); },
        [] { TBrackets(nullptr); },
        [&] { TTypeCast(nullptr, IntType()); },
        [&] { TAssignationExpression(nullptr, Literal(1)); },
        [&] { TExpressionList().Add(nullptr); },
        [&] { TCaseExpression(nullptr, nullptr).AddItem(Literal(1), nullptr); },
        [&] { x->SetValue(nullptr); },
        [&] { TVariable("v", core::DefaultDataValue(), values.CreateVariableValue(IntType())); },
        [&] { TVariable("v", core::NullDataValue(), nullptr); },
    };
    // The first 35 characters are exactly the expected text; whatever the message adds after them
    // is not compared.
    for (const auto& construct : constructions)
        EXPECT_EQ(ErrorOf(construct).substr(0, 35), "EAssertionFailed: Assertion failure");
}

} // namespace
} // namespace engine
