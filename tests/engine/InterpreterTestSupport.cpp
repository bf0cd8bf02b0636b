/*
 * Builds every expression and statement in two forms at once: nodes for the local interpreter and
 * the SQL text for a server. Declared and user variables are also listed in the builder, and
 * SetBody installs the statements in the main block. RunLocally then runs the nodes and reads the
 * variables, while ServerScript writes the same program ending in a SELECT of those variables, for
 * ServerOutcome to run. Both ways end in a TOutcome of the same shape, so a test can compare them
 * directly. Variables come first, then SetBody, then either run.
 */
#include "engine/InterpreterTestSupport.h"

#include <ostream>

#include "core/uDBAConnection.h"
#include "core/uMySQLTypes.h"
#include "engine/local/uStatementInterpreter.h"
#include "platform/rtl/CodePage.h"

namespace engine {

namespace {

// A schema that stays empty: each lookup gives null and an added item is dropped, so a run cannot
// lean on other schema objects.
class TNoSchema : public ISchema {
public:
    std::shared_ptr<ISchemaItem> GetItem(int) const override { return nullptr; }
    int Count() const override { return 0; }
    void Add(const std::shared_ptr<ISchemaItem>&) override {}
};

// Keeps what it is given, without a type of its own.
class TUntypedVariable : public TCustomVariable {
public:
    explicit TUntypedVariable(std::string name) : TCustomVariable(std::move(name), core::NullDataValue()) {}

    std::shared_ptr<core::IRODataValue> GetValue() const override { return value_; }

protected:
    // Swaps the pointer and converts nothing, so the variable takes on the type of whatever was
    // stored last.
    void StoreValue(const std::shared_ptr<core::IRODataValue>& value) override { value_ = value; }

private:
    std::shared_ptr<core::IRODataValue> value_ = core::NullDataValue();
};

// Indexed by the operator code, so the order must match the codes given to TOperation: 6 is "+",
// 14 is "*". The empty strings fill 20 to 23 and keep "<=>" at 24.
const char* const kBinaryOperators[] = {">",  "<",   "<=", ">=", "=", "<>", "+",  "-",   "AND",
                                        "OR", "XOR", "&",  "|",  "^", "*",  "/",  "DIV", "MOD",
                                        "<<", ">>",  "",   "",   "",  "",   "<=>"};

// The nodes are built by hand and have no source text, so each gets debug info with its default
// values.
std::shared_ptr<IDebugInfo> NoPosition() {
    return std::make_shared<TDebugInfo>();
}

// No statements give an empty list, not null; CaseOf relies on that difference.
std::shared_ptr<ICompositeStatement> List(const TSqlStatements& statements) {
    auto list = std::make_shared<TCompositeStatement>();
    for (const TSqlStatement& statement : statements)
        list->Add(statement.node);
    return list;
}

// Each statement is followed by a space, so a keyword can be appended directly: "SET a = 1; " and
// then "END IF;". No statements give "".
std::string Text(const TSqlStatements& statements) {
    std::string text;
    for (const TSqlStatement& statement : statements)
        text += statement.sql + " ";
    return text;
}

// Used with Closing around labelled statements: label rd gives "rd: LOOP ... END LOOP rd;", and an
// empty label leaves out both parts.
std::string Labelled(const std::string& label) {
    return label.empty() ? std::string() : label + ": ";
}

std::string Closing(const std::string& label) {
    return label.empty() ? std::string() : " " + label;
}

} // namespace

TInterpreterProgram::TInterpreterProgram(core::TDataConverter* converter)
    : TProgram(std::make_shared<TNoSchema>(), converter) {}

std::unique_ptr<TStatementVisitor> TInterpreterProgram::CreateLineFiller(core::TIntegerList&) {
    return nullptr;
}

// Does nothing because the main block is filled with ready nodes by the builder, not from routine
// text.
void TInterpreterProgram::Parse(TRoutine&) {}

// An error code of 0 means no error. Text is quoted so that the string 'NULL' and a real NULL look
// different in a failure message.
std::ostream& operator<<(std::ostream& stream, const TOutcome& outcome) {
    if (outcome.error) return stream << "error " << outcome.error;
    return stream << (outcome.text ? "'" + *outcome.text + "'" : std::string("NULL"));
}

// Shares its name with the helper that joins statement texts; the argument type picks the
// overload.
TOutcome Text(std::string text) {
    return {std::move(text), 0};
}

TOutcome Null() {
    return {std::nullopt, 0};
}

TOutcome Error(int code) {
    return {std::nullopt, code};
}

std::optional<std::string> ValueText(const core::IRODataValue& value) {
    if (value.IsNull()) return std::nullopt;
    return value.AsString().AsString();
}

// Keeps the error code and drops the message, so local and server errors are compared by number
// alone. Exceptions of other types pass through to the test.
TOutcome OutcomeOf(const std::function<std::optional<std::string>()>& action) {
    try {
        return {action(), 0};
    } catch (const core::EDBAConnectionException& error) {
        return Error(error.ErrorCode());
    }
}

TOutcome ServerOutcome(testsupport::RawSession& session, const std::string& query) {
    try {
        const auto rows = session.Query(query);
        if (rows.empty()) return Text("no row");
        const auto& row = rows.front();
        // A lone column is passed on as it is, so NULL stays an absent text. With several columns
        // NULL becomes the word: 1 and NULL give "1|NULL". RunLocally follows the same two rules.
        if (row.size() == 1) return {row[0], 0};
        std::string texts;
        for (const auto& column : row)
            texts += (texts.empty() ? "" : "|") + column.value_or("NULL");
        return Text(texts);
    } catch (const testsupport::ServerError& error) {
        return Error(static_cast<int>(error.code));
    }
}

// ---- Expressions

std::shared_ptr<IExpression> TSqlBuilder::Literal(std::shared_ptr<core::IRODataValue> value) const {
    return std::make_shared<TLiteral>(std::move(value));
}

TSqlExpression TSqlBuilder::Int(std::int64_t value) const {
    return {Literal(program_.ValueFactory().CreateInteger(value)), std::to_string(value)};
}

// The server reads a bare number as signed when it fits, so the text casts it; the node gets its
// unsigned type from explicit characteristics.
TSqlExpression TSqlBuilder::Unsigned(std::uint64_t value) const {
    const auto bigintUnsigned = core::MySQLTypeCharacteristics(8, {}, true, -1, -1, 0, "");
    return {Literal(std::make_shared<core::TRODataValue>(rtl::Variant(value), bigintUnsigned,
                                                         program_.ValueFactory().Converter())),
            "CAST(" + std::to_string(value) + " AS UNSIGNED)"};
}

// The text goes into the SQL unchanged, so 1.50 keeps its two decimals there. It must be a
// readable decimal, since the parsed result is dereferenced at once.
TSqlExpression TSqlBuilder::Dec(const std::string& text) const {
    return {Literal(program_.ValueFactory().CreateDecimal(*rtl::TDecimal::FromText(text))), text};
}

// The text should carry an exponent, as in 1.5e0: the server takes a plain 1.5 as a DECIMAL
// literal, and the two sides would compute with different types.
TSqlExpression TSqlBuilder::Dbl(const std::string& text) const {
    return {Literal(program_.ValueFactory().CreateFloat(core::kScaleNotSpecified, std::stold(text))), text};
}

// The text is placed between the quotes as it stands, so it must hold no quote or backslash if
// both sides are to see the same string.
TSqlExpression TSqlBuilder::Str(const std::string& text) const {
    return {Literal(program_.ValueFactory().CreateString(text, rtl::kCodePageUtf8)), "'" + text + "'"};
}

TSqlExpression TSqlBuilder::Bool(bool value) const {
    return {Literal(program_.ValueFactory().CreateBoolean(value)), value ? "TRUE" : "FALSE"};
}

TSqlExpression TSqlBuilder::NullLiteral() const {
    return {Literal(core::NullDataValue()), "NULL"};
}

// The brackets make the server group as the node tree does, whatever the operators' precedence.
// Adding 1 and 2 and multiplying by 3 gives "((1 + 2) * 3)".
TSqlExpression TSqlBuilder::Op(const TSqlExpression& left, std::uint8_t op, const TSqlExpression& right) {
    return {std::make_shared<TOperation>(op, left.node, right.node),
            "(" + left.sql + " " + kBinaryOperators[op] + " " + right.sql + ")"};
}

TSqlExpression TSqlBuilder::Unary(std::uint8_t op, const TSqlExpression& operand) {
    // Indexed by the operator code itself. The space in "- " keeps the signs apart before a
    // negative number, giving "- -5".
    static const char* const kPrefixes[] = {"NOT ", "~", "+ ", "- "};
    static const char* const kTests[] = {"IS NULL",  "IS NOT NULL",  "IS TRUE",    "IS NOT TRUE",
                                         "IS FALSE", "IS NOT FALSE", "IS UNKNOWN", "IS NOT UNKNOWN"};
    // Codes up to uoMinus are written before the operand, the tests after it, counted from
    // uoIsNull: uoIsNull + 2 on x gives "(x IS TRUE)".
    const std::string text =
        op <= uoMinus ? kPrefixes[op] + operand.sql : operand.sql + " " + kTests[op - uoIsNull];
    return {std::make_shared<TUnaryOperation>(op, operand.node), "(" + text + ")"};
}

TSqlExpression TSqlBuilder::Between(const TSqlExpression& tested, const TSqlExpression& lower,
                                    const TSqlExpression& upper, bool negated) {
    return {std::make_shared<TTernaryOperation>(negated ? toNotBetween : toBetween, tested.node, lower.node,
                                                upper.node),
            "(" + tested.sql + (negated ? " NOT" : "") + " BETWEEN " + lower.sql + " AND " + upper.sql + ")"};
}

TSqlExpression TSqlBuilder::If(const TSqlExpression& condition, const TSqlExpression& then,
                               const TSqlExpression& otherwise) {
    return {std::make_shared<TTernaryOperation>(toIf, condition.node, then.node, otherwise.node),
            "IF(" + condition.sql + ", " + then.sql + ", " + otherwise.sql + ")"};
}

// At least one item is needed for the server, whose grammar does not accept an empty IN ().
TSqlExpression TSqlBuilder::In(const TSqlExpression& tested, const std::vector<TSqlExpression>& items,
                               bool negated) {
    auto list = std::make_shared<TExpressionList>();
    std::string text;
    for (const TSqlExpression& item : items) {
        list->Add(item.node);
        text += (text.empty() ? "" : ", ") + item.sql;
    }
    return {std::make_shared<TInExpression>(tested.node, negated, list),
            "(" + tested.sql + (negated ? " NOT" : "") + " IN (" + text + "))"};
}

TSqlExpression TSqlBuilder::Case(const TSqlExpression& selector,
                                 const std::vector<std::pair<TSqlExpression, TSqlExpression>>& branches,
                                 const TSqlExpression& otherwise) {
    auto node = std::make_shared<TCaseExpression>(selector.node, otherwise.node);
    std::string text = "(CASE " + selector.sql;
    for (const auto& [when, then] : branches) {
        node->AddItem(when.node, then.node);
        text += " WHEN " + when.sql + " THEN " + then.sql;
    }
    // An expression without a node stands for no ELSE. The node was given the same null above, so
    // both forms leave the branch out.
    if (otherwise.node) text += " ELSE " + otherwise.sql;
    return {node, text + " END)"};
}

TSqlExpression TSqlBuilder::Brackets(const TSqlExpression& expression) {
    return {std::make_shared<TBrackets>(expression.node), "(" + expression.sql + ")"};
}

// The SQL type and the characteristics must describe the same type; nothing here checks one
// against the other. The same holds for Declare.
TSqlExpression TSqlBuilder::Cast(const TSqlExpression& expression, const std::string& sqlType,
                                 const core::TDatatypeCharacteristics& characteristics) {
    return {std::make_shared<TTypeCast>(expression.node, characteristics),
            "CAST(" + expression.sql + " AS " + sqlType + ")"};
}

// ---- Variables and statements

TSqlExpression TSqlBuilder::Declare(const std::string& name, const std::string& sqlType,
                                    const core::TDatatypeCharacteristics& characteristics,
                                    const TSqlExpression& defaultValue) {
    // Null when no default was given or its node cannot be read for a value; then the DEFAULT
    // clause is left out too, and both sides start from NULL.
    const auto defaultNode = std::dynamic_pointer_cast<IReadable>(defaultValue.node);
    auto variable =
        std::make_shared<TVariable>(name, defaultNode ? defaultNode->GetValue() : core::NullDataValue(),
                                    program_.ValueFactory().CreateVariableValue(characteristics));
    program_.MainRoutine().Block()->AddSymbol(variable);
    declarations_ += "DECLARE " + name + " " + sqlType;
    if (defaultNode) declarations_ += " DEFAULT " + defaultValue.sql;
    declarations_ += "; ";
    // The order of this list is the order of the columns in ServerScript and of the texts in
    // RunLocally.
    variables_.push_back({variable, name});
    return variables_.back();
}

// Needs no DECLARE and is not added to the block. The name goes into the SQL as given, so it must
// include the "@". Locally it starts as NULL, while a server session keeps its value from earlier
// scripts.
TSqlExpression TSqlBuilder::UserVariable(const std::string& name) {
    variables_.push_back({std::make_shared<TUntypedVariable>(name), name});
    return variables_.back();
}

TSqlStatement TSqlBuilder::Set(const TSqlExpression& variable, const TSqlExpression& value) {
    return {std::make_shared<TAssignation>(NoPosition(),
                                           std::dynamic_pointer_cast<IAssignable>(variable.node), value.node),
            "SET " + variable.sql + " = " + value.sql + ";"};
}

TSqlStatement TSqlBuilder::Do(const TSqlExpression& expression) {
    return {std::make_shared<TDOStatement>(NoPosition(), expression.node), "DO " + expression.sql + ";"};
}

// With no otherwise statements ELSE is left out of the text, because the server wants at least one
// statement after it; the node gets an empty list instead.
TSqlStatement TSqlBuilder::IfThen(const TSqlExpression& condition, const TSqlStatements& then,
                                  const TSqlStatements& otherwise) {
    return {std::make_shared<TCondition>(NoPosition(), condition.node, List(then), List(otherwise)),
            "IF " + condition.sql + " THEN " + Text(then) +
                (otherwise.empty() ? "" : "ELSE " + Text(otherwise)) + "END IF;"};
}

TSqlStatement TSqlBuilder::IfChain(const TSqlExpression& condition, const TSqlStatements& then,
                                   const std::vector<std::pair<TSqlExpression, TSqlStatements>>& elseIfs,
                                   const TSqlStatements& otherwise) {
    auto node = std::make_shared<TConditionChain>(NoPosition(), condition.node, List(then), List(otherwise));
    std::string text = "IF " + condition.sql + " THEN " + Text(then);
    for (const auto& [branchCondition, statements] : elseIfs) {
        node->AddItem(std::make_shared<TConditionChainItem>(branchCondition.node, List(statements)));
        text += "ELSEIF " + branchCondition.sql + " THEN " + Text(statements);
    }
    // ELSE is written in every case here, so otherwise must hold at least one statement for the
    // server to accept the text.
    return {node, text + "ELSE " + Text(otherwise) + "END IF;"};
}

TSqlStatement TSqlBuilder::CaseOf(const TSqlExpression& selector,
                                  const std::vector<std::pair<TSqlExpression, TSqlStatements>>& branches,
                                  const std::optional<TSqlStatements>& otherwise) {
    // The first branch goes in through the constructor, so there must be at least one. A missing
    // otherwise is passed as null and not as an empty list: in SQL a CASE statement without ELSE
    // raises an error when no branch matches.
    auto node = std::make_shared<TCase>(NoPosition(), selector.node, otherwise ? List(*otherwise) : nullptr,
                                        List(branches[0].second), branches[0].first.node);
    std::string text = "CASE " + selector.sql;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        // Branch 0 is already in the node; adding it again would double it, while the text still
        // needs all branches.
        if (i > 0) node->AddItem(branches[i].first.node, List(branches[i].second));
        text += " WHEN " + branches[i].first.sql + " THEN " + Text(branches[i].second);
    }
    if (otherwise) text += "ELSE " + Text(*otherwise);
    return {node, text + "END CASE;"};
}

TSqlStatement TSqlBuilder::While(const std::string& label, const TSqlExpression& condition,
                                 const TSqlStatements& body) {
    return {std::make_shared<TWhile>(NoPosition(), label, List(body), condition.node),
            Labelled(label) + "WHILE " + condition.sql + " DO " + Text(body) + "END WHILE" + Closing(label) +
                ";"};
}

TSqlStatement TSqlBuilder::Loop(const std::string& label, const TSqlStatements& body) {
    // The loop node brings its own statement list, which is filled afterwards; While takes a
    // finished list instead. Repeat and Block are filled the same way.
    auto node = std::make_shared<TLoop>(NoPosition(), label);
    for (const TSqlStatement& statement : body)
        node->GetStatements()->Add(statement.node);
    return {node, Labelled(label) + "LOOP " + Text(body) + "END LOOP" + Closing(label) + ";"};
}

TSqlStatement TSqlBuilder::Repeat(const std::string& label, const TSqlStatements& body,
                                  const TSqlExpression& until) {
    auto node = std::make_shared<TRepeat>(NoPosition(), label, until.node);
    for (const TSqlStatement& statement : body)
        node->GetStatements()->Add(statement.node);
    return {node, Labelled(label) + "REPEAT " + Text(body) + "UNTIL " + until.sql + " END REPEAT" +
                      Closing(label) + ";"};
}

// The label must be that of a statement enclosing this one, or the server rejects the script.
TSqlStatement TSqlBuilder::Leave(const std::string& label) {
    return {std::make_shared<TBlockLeave>(NoPosition(), label), "LEAVE " + label + ";"};
}

TSqlStatement TSqlBuilder::Iterate(const std::string& label) {
    return {std::make_shared<TLoopContinuer>(NoPosition(), label), "ITERATE " + label + ";"};
}

TSqlStatement TSqlBuilder::Block(const std::string& label, const TSqlStatements& body) const {
    // The builder's main block is the parent, so the result belongs in a body given to SetBody of
    // the same builder.
    auto node = std::make_shared<TBlock>(NoPosition(), program_.MainRoutine().Block(), label,
                                         &program_.IdentifierManager());
    for (const TSqlStatement& statement : body)
        node->GetStatements()->Add(statement.node);
    return {node, Labelled(label) + "BEGIN " + Text(body) + "END" + Closing(label) + ";"};
}

// Replaces the statements and their text together, so both forms describe the same body.
// Declarations stay, which lets one builder take several bodies in turn.
void TSqlBuilder::SetBody(const TSqlStatements& body) {
    const auto statements = program_.MainRoutine().Block()->GetStatements();
    statements->Clear();
    for (const TSqlStatement& statement : body)
        statements->Add(statement.node);
    body_ = Text(body);
}

// BEGIN NOT ATOMIC is MariaDB's way to run a block outside a stored routine. Declarations come
// first, as SQL demands. With x INT DEFAULT 1 and a body setting it to 2 the result is "BEGIN NOT
// ATOMIC DECLARE x INT DEFAULT 1; SET x = 2; SELECT x; END". At least one variable is needed for
// the SELECT.
std::string TSqlBuilder::ServerScript() const {
    std::string names;
    for (const TSqlExpression& variable : variables_)
        names += (names.empty() ? "" : ", ") + variable.sql;
    return "BEGIN NOT ATOMIC " + declarations_ + body_ + "SELECT " + names + "; END";
}

// The variables are read after the run, inside the same action, so an error raised while reading
// one also becomes an outcome.
TOutcome TSqlBuilder::RunLocally() {
    return OutcomeOf([&]() -> std::optional<std::string> {
        RunProgram(program_, CreateNullDebugger());
        auto text = [](const TSqlExpression& variable) {
            return ValueText(*std::dynamic_pointer_cast<IReadable>(variable.node)->GetValue());
        };
        // A single variable is returned directly so that NULL stays NULL, as ServerOutcome does
        // for a single column.
        if (variables_.size() == 1) return text(variables_.front());
        std::string texts;
        for (const TSqlExpression& variable : variables_)
            texts += (texts.empty() ? "" : "|") + text(variable).value_or("NULL");
        return texts;
    });
}

} // namespace engine
