// Expressions and variables of the server-side layer: session, user and system variables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uDataValues.h"
#include "core/uDBAConnection.h"
#include "engine/model/uExpressions.h"

namespace engine {

// Expressions and variables of the server-side layer: local variables mirrored into session
// variables, routine parameters, the server's user and system variables, and expressions that the
// server evaluates from their SQL text.

// The next free session variable name, "@debugger_internal_variable_%d": numbered from 1 for the life
// of the process, never reused. Safe from any thread.
std::string NextSessionVariableName();

// A local variable with a session variable of its own on the server, its mirror. The name is taken
// once the variable is constructed.
class TDBAVariable : public TVariable {
public:
    TDBAVariable(std::string name, std::shared_ptr<core::IRODataValue> defaultValue,
                 std::shared_ptr<core::IRWDataValue> value,
                 std::shared_ptr<IExpression> defaultExpression = nullptr);

    // Reaches IDBAExpressionVisitor::VisitMirroredVariable when the visitor implements it, else
    // VisitVariable.
    void Accept(TExpressionVisitor& visitor) override;
    const std::string& SessionName() const { return sessionName_; }
    // A read of the session variable as the declared type where CAST has it, made at the first
    // reference and kept: a routine refers to its locals far more often than it declares them.
    // Asked only while compiling, on the thread that compiles.
    const std::string& TypedRead() const;
    // Whether the session variable holds the value, as the last push left it: every store clears it.
    bool Mirrored() const { return mirrored_; }
    void SetMirrored() { mirrored_ = true; }
    // Whether it holds the value, maybe as another type (a value read back as it was stored): enough
    // for a statement that only writes the variable. Every store clears it.
    bool ValueMirrored() const { return mirrored_ || valueMirrored_; }
    void SetValueMirrored() { valueMirrored_ = true; }
    // The server may have written the session variable: the next push sends the value again.
    void ForgetMirror() { mirrored_ = valueMirrored_ = false; }
    void StoreInteger(std::int64_t number) final {
        TVariable::StoreInteger(number);
        ForgetMirror();
    }

protected:
    void StoreValue(const std::shared_ptr<core::IRODataValue>& value) override;

private:
    std::string sessionName_;
    mutable std::string typedRead_;
    bool mirrored_ = false;
    bool valueMirrored_ = false;
};

// The symbol as a mirrored local; null for any other symbol. Asked of every declared name a server
// statement holds, where a cast across the virtual bases would cost more than the rest of the look-up.
std::shared_ptr<TDBAVariable> AsDBAVariable(const std::shared_ptr<ISymbol>& symbol);

class IDBAParameter : public virtual ICustomVariable {
public:
    virtual TParameterScope GetScope() const = 0;
};

// A routine parameter; its default is NULL and its scope is fixed by its class.
class TDBAParameter : public TDBAVariable, public virtual IDBAParameter {
public:
    TDBAParameter(std::string name, std::shared_ptr<core::IRWDataValue> value);
};

class TDBAInputParameter : public TDBAParameter {
public:
    using TDBAParameter::TDBAParameter;
    TParameterScope GetScope() const override { return psIn; }
};

class TDBAOutputParameter : public TDBAParameter {
public:
    using TDBAParameter::TDBAParameter;
    TParameterScope GetScope() const override { return psOut; }
};

class TDBAInputOutputParameter : public TDBAParameter {
public:
    using TDBAParameter::TDBAParameter;
    TParameterScope GetScope() const override { return psInOut; }
};

// The mirrored variables a statement, expression or cursor uses, in order of first use. The list
// shares its variables with their blocks.
class TDBAVariables {
public:
    explicit TDBAVariables(bool allowDuplicates) : allowDuplicates_(allowDuplicates) {}

    int Count() const { return static_cast<int>(items_.size()); }
    const std::shared_ptr<TDBAVariable>& Items(int index) const { return ItemAt(items_, index); }
    // By identity. A plain search: a statement names a few locals.
    bool Contains(const std::shared_ptr<TDBAVariable>& variable) const {
        return std::ranges::find(items_, variable) != items_.end();
    }
    // A second entry of one variable only where duplicates are allowed.
    void Add(const std::shared_ptr<TDBAVariable>& variable);
    void Clear() {
        if (!items_.empty()) items_.clear();
    }
    // Replaces the items with the source's, in order; the duplicates rule stays this list's own.
    void Assign(const TDBAVariables& source);
    // The same, taking the source's items without a copy; the source allows duplicates only if this does.
    void Assign(TDBAVariables&& source);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    bool allowDuplicates_;
    std::vector<std::shared_ptr<TDBAVariable>> items_;
};

// Whether the character may stand in a name written without quotes.
bool IsNameCharacter(char c);
// One part of a name at `at`, plain or back-quoted (a doubled quote stands for one), unquoted into
// `part`; the length taken, 0 where no name stands there.
std::size_t NamePartAt(std::string_view text, std::size_t at, std::string& part);

// The first occurrence of `name` from `from` on that no further digit continues; npos for none.
std::size_t FindWholeName(const std::string& text, const std::string& name, std::size_t from = 0);

// Where a variable's session name stands whole in a text, and the variable's index in its list.
struct TNamePlace {
    std::size_t Position;
    int Variable;
};
// The places of the variables' names in the text, in the text's order: found once for a text that
// goes often, rather than at every send.
std::vector<TNamePlace> NamePlaces(const std::string& text, const TDBAVariables& variables);

// The value's SQL literal; an unsigned number's keeps its type, which a bare number would lose (200
// - 300 is out of range for an unsigned 200).
std::string ValueLiteral(const std::shared_ptr<core::IRODataValue>& value);

// A variable that lives on the server: every read asks the server, every write sends SET. Its name
// is as written in the source. Creating it does not reset it.
class TDBAExternalVariable : public TCustomVariable {
public:
    TDBAExternalVariable(std::string name, std::shared_ptr<core::IDBAConnection> connection);

protected:
    // SET name = literal.
    void StoreValue(const std::shared_ptr<core::IRODataValue>& value) override;
    core::IDBAConnection& Connection() const { return *connection_; }

private:
    std::shared_ptr<core::IDBAConnection> connection_;
};

// A user variable, "@name". Its default is to stay as it is.
class TDBAUserVariable : public TDBAExternalVariable {
public:
    using TDBAExternalVariable::TDBAExternalVariable;

    // The server evaluates the name each time.
    std::shared_ptr<core::IRODataValue> GetValue() const override;
    void ResetToDefault() override {}
};

// A system variable of the server, used as a SET target; reads and writes take its session value.
class TDBASystemVariable : public TDBAExternalVariable {
public:
    using TDBAExternalVariable::TDBAExternalVariable;

    // @@SESSION.`name`, which reads back as the server's own expression gives it (1 rather than "ON")
    // and, unlike SHOW VARIABLES LIKE with a double-quoted pattern, works under any sql_mode.
    std::shared_ptr<core::IRODataValue> GetValue() const override;
    // SET name = DEFAULT.
    void ResetToDefault() override;
};

// Whether the text may read @@warning_count or @@error_count: both count the list that the
// routine's statements left, which the server must then still hold.
bool ReadsConditionCounts(std::string_view text);

// Whether an expression's text divides or averages outside its quoted parts: the server works such a
// DECIMAL out to more decimals than its result shows (2/3 shows 0.6667 and holds 0.666666666).
bool MayHoldWorkingDigits(std::string_view text);

// An expression that the server evaluates: its SQL text (with session variable names in place of
// the local variables) and the mirrored variables that the text uses.
class TDBAServerSideExpression : public TInterfacedObject, public virtual IExpression {
public:
    explicit TDBAServerSideExpression(std::u16string text);

    // Reaches IDBAExpressionVisitor::VisitServerSideExpression when the visitor implements it, else
    // VisitExpression.
    void Accept(TExpressionVisitor& visitor) override;
    const std::u16string& Text() const { return text_; }
    // The text as it is sent, and whether it reads the condition counts: made at the first
    // evaluation, once for those of a loop (a compile makes many expressions that never run).
    const std::string& SentText() const {
        MakeSentText();
        return sentText_;
    }
    // Where its variables stand in the text as it is sent.
    const std::vector<TNamePlace>& SentPlaces() const {
        MakeSentText();
        return sentPlaces_;
    }
    // The query that evaluates it alone, "select (<text>) as ExpressionValue", and where its variables
    // stand there: a loop's evaluation sends it as it is, or with its changed locals' values in place.
    const std::string& SelectText() const {
        MakeSentText();
        return selectText_;
    }
    const std::vector<TNamePlace>& SelectPlaces() const {
        MakeSentText();
        return selectPlaces_;
    }
    bool ReadsCounts() const {
        MakeSentText();
        return readsCounts_;
    }
    // Whether its value may hold more decimals than it shows (see MayHoldWorkingDigits).
    bool HoldsWorkingDigits() const {
        MakeSentText();
        return holdsWorkingDigits_;
    }
    // Filled by the compiler; without duplicates.
    TDBAVariables& Variables() { return variables_; }
    const TDBAVariables& Variables() const { return variables_; }
    // The stored functions it calls, which run on the server with it (see ServerCalledFunctions).
    const std::vector<std::string>& CalledFunctions() const { return calledFunctions_; }
    void SetCalledFunctions(std::vector<std::string> names) { calledFunctions_ = std::move(names); }
    // The ENUM and SET locals it reads as locals of a block that its query goes in (see
    // ServerSideText). None for most.
    const TDBAVariables& DeclaredLocals() const { return declaredLocals_; }
    TDBAVariables& DeclaredLocals() { return declaredLocals_; }

private:
    void MakeSentText() const;

    std::u16string text_;
    std::vector<std::string> calledFunctions_;
    mutable std::string sentText_;
    mutable std::vector<TNamePlace> sentPlaces_;
    mutable std::string selectText_;
    mutable std::vector<TNamePlace> selectPlaces_;
    mutable bool readsCounts_ = false;
    mutable bool holdsWorkingDigits_ = false;
    mutable bool sentTextMade_ = false;
    TDBAVariables variables_{false};
    TDBAVariables declaredLocals_{false};
};

// An extension that an expression visitor implements to see the nodes of the server-side layer; the
// visitor hands it out through ServerSideExtension.
class IDBAExpressionVisitor {
public:
    virtual ~IDBAExpressionVisitor() = default;
    virtual void VisitMirroredVariable(const std::shared_ptr<TDBAVariable>& variable) = 0;
    virtual void VisitServerSideExpression(const std::shared_ptr<TDBAServerSideExpression>& expression) = 0;
};

} // namespace engine
