// Statements of the server-side layer: server-side SQL, routine calls and cursors.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/uStatements.h"
#include "engine/server/uColumnOrigins.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uFoldedInto.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

namespace engine {

// Statements of the server-side layer.

class TDBAServerSideStatement;
class TDBAOpenCursor;
class TDBAFetchCursor;
class TDBACloseCursor;
class TDBASignal;
class TDBAResignal;

// An extension that a statement visitor implements to see the statements of the server-side layer;
// without it they reach the visitor's VisitStatement.
class IDBAStatementVisitor {
public:
    virtual ~IDBAStatementVisitor() = default;
    virtual void VisitServerSideStatement(const std::shared_ptr<TDBAServerSideStatement>& statement) = 0;
    virtual void VisitOpenCursor(const std::shared_ptr<TDBAOpenCursor>& statement) = 0;
    virtual void VisitFetchCursor(const std::shared_ptr<TDBAFetchCursor>& statement) = 0;
    virtual void VisitCloseCursor(const std::shared_ptr<TDBACloseCursor>& statement) = 0;
    virtual void VisitSignal(const std::shared_ptr<TDBASignal>& statement) = 0;
    virtual void VisitResignal(const std::shared_ptr<TDBAResignal>& statement) = 0;
};

// Where the values of a query's row come from: the columns of tables that its items name alone. An
// ENUM or SET among them gives a number target its index or bits, where a session variable or the
// row brings the text. Which they are, the server tells at the run.
struct TColumnSources {
    // The tables of Items, each once.
    std::vector<std::string> Tables;
    // By the query's item (see ItemColumnOrigins).
    std::vector<std::vector<TColumnOrigin>> Items;
    // By the row's position: the number target its value goes into, -1 where it goes into another.
    // Empty where the positions are the targets (a cursor's row).
    std::vector<int> Targets;
    int TargetCount = 0;
    // A table's columns in order, with the types of its ENUM and SET ones; null where the server did
    // not tell them.
    using TTableTypes =
        std::function<const std::vector<std::pair<std::string, core::TDatatypeCharacteristics>>*(
            const std::string& table)>;
    // `base` with the types of the ENUM and SET columns that the row's values may be in the places
    // of their targets, told in `generation`.
    void TakeTypes(const TTableTypes& tableTypes, const std::vector<core::TDatatypeCharacteristics>& base,
                   std::uint64_t generation) const;
    // What TakeTypes took last, and in which generation.
    mutable std::vector<core::TDatatypeCharacteristics> Types;
    mutable std::uint64_t TypesIn = 0;
};

// An SQL statement that the server executes: its text, with session variable names in place of the
// local variables, and those variables in order of first use. The text is kept as it is sent: UTF-8.
class TDBAServerSideStatement : public TCustomStatement {
public:
    // Takes the lists over. `query` says whether the statement is a SELECT (see IsSelectText), which
    // its text need not show: a LIMIT that reads a local runs it as a prepared statement.
    // `returnsRows`: whether it sends a result set (a SELECT without INTO, SHOW and the like).
    // `refusedInFunction`: see FunctionRefusal.
    TDBAServerSideStatement(std::shared_ptr<IDebugInfo> debugInfo, std::string text, TDBAVariables variables,
                            TDBAVariables targets, bool query, bool returnsRows, int refusedInFunction = 0);

    void Accept(TStatementVisitor& visitor) override;
    const std::string& Text() const { return text_; }
    // A query sets FOUND_ROWS().
    bool IsQuery() const { return query_; }
    bool ReturnsRows() const { return returnsRows_; }
    // An INSERT, REPLACE, UPDATE or DELETE that returns no rows (see IsRowlessTableChangeText). Told
    // at the first run: a compile makes many statements that never run.
    bool ChangesTableWithoutRows() const {
        return changesTableWithoutRows_ ? *changesTableWithoutRows_ : TellChangesTableWithoutRows();
    }
    // The followed settings (see TFollowedSetting) a SET may change. Told at the first run, as above.
    unsigned FollowedSettings() const {
        return followedSettings_ ? *followedSettings_ : TellFollowedSettings();
    }
    // Whether it may make a table a view, or create a function (see MayRenameObjects). Told at the
    // first run, as above.
    bool MayRenameObjects() const { return mayRenameObjects_ ? *mayRenameObjects_ : TellMayRenameObjects(); }
    int RefusedInFunction() const { return refusedInFunction_; }
    const TDBAVariables& Variables() const { return variables_; }
    // The variables the statement can write (INTO and SET targets), which alone are read back.
    const TDBAVariables& Targets() const { return targets_; }
    // Whether its last run warned: a statement that warns mostly warns again, and its next run asks
    // for the list in its own packet.
    bool Warned() const { return warned_; }
    void SetWarned(bool value) { warned_ = value; }
    // A SELECT ... INTO as the one query that also reads its targets back (see FoldedIntoText),
    // whose counted form each run marks as its own (see FoldedRunText); its text is empty where the
    // statement has none.
    const TFoldedInto& Folded() const { return folded_; }
    void SetFolded(TFoldedInto folded);
    // Where its variables stand in one of its own texts: Text(), or its fold's Text or CheckedText;
    // and whether that text only writes them, each a target it names once.
    struct TTextPlaces {
        std::vector<TNamePlace> Places;
        bool WritesTargetsOnly = false;
    };
    // Told at the first run, as above.
    const TTextPlaces& PlacesIn(const std::string& text) const {
        const std::size_t which = &text == &text_ ? 0 : &text == &folded_.Text ? 1 : 2;
        RTL_ASSERT_MSG(which < 2 || &text == &folded_.CheckedText, "not a text of the statement");
        const std::optional<TTextPlaces>& places = places_[which];
        return places ? *places : TellPlaces(text, which);
    }
    // The stored functions it calls, which run on the server with it (see ServerCalledFunctions).
    const std::vector<std::string>& CalledFunctions() const { return calledFunctions_; }
    void SetCalledFunctions(std::vector<std::string> names) { calledFunctions_ = std::move(names); }
    // Where the text is a block that declares the ENUM and SET locals it reads (see ServerSideText),
    // where the statement inside starts: the facts above are the statement's.
    void SetStatementAt(std::size_t at) { statementAt_ = at; }
    bool InDeclaringBlock() const { return statementAt_ > 0; }
    // Of a SELECT ... INTO, the type of each target's item where the item is an ENUM or SET local
    // alone, else dtUnknown: the target takes the local's index or bits as a number, where the
    // session variable brings the text. Empty where no item is.
    const std::vector<core::TDatatypeCharacteristics>& TargetSources() const { return targetSources_; }
    void SetTargetSources(std::vector<core::TDatatypeCharacteristics> sources) {
        targetSources_ = std::move(sources);
    }
    const TColumnSources& ColumnSources() const { return columnSources_; }
    void SetColumnSources(TColumnSources sources) { columnSources_ = std::move(sources); }
    // The types the targets' values had on the server where the session variables bring their
    // text: TargetSources, with the ENUM and SET columns of ColumnSources as the server told them
    // (see TColumnSources::TakeTypes). Null where there are none.
    const std::vector<core::TDatatypeCharacteristics>* StoreSources() const {
        if (!columnSources_.Items.empty()) return &columnSources_.Types;
        return targetSources_.empty() ? nullptr : &targetSources_;
    }

private:
    // The text of the statement itself, inside any block.
    std::string_view OwnText() const { return std::string_view(text_).substr(statementAt_); }
    // The facts above at the first run, out of the line of every later one.
    [[gnu::cold]] bool TellChangesTableWithoutRows() const;
    [[gnu::cold]] unsigned TellFollowedSettings() const;
    [[gnu::cold]] bool TellMayRenameObjects() const;
    [[gnu::cold]] const TTextPlaces& TellPlaces(const std::string& text, std::size_t which) const;

    std::string text_;
    std::size_t statementAt_ = 0;
    std::vector<std::string> calledFunctions_;
    std::vector<core::TDatatypeCharacteristics> targetSources_;
    TColumnSources columnSources_;
    TFoldedInto folded_;
    TDBAVariables variables_{false};
    TDBAVariables targets_{false};
    bool query_;
    bool returnsRows_;
    mutable std::optional<bool> changesTableWithoutRows_;
    mutable std::optional<unsigned> followedSettings_;
    mutable std::optional<bool> mayRenameObjects_;
    // PlacesIn of Text(), the fold's Text and its CheckedText.
    mutable std::array<std::optional<TTextPlaces>, 3> places_;
    int refusedInFunction_;
    bool warned_ = false;
};

// The session settings the client follows when a statement of the run sets them, as bits.
enum TFollowedSetting : unsigned { fsSqlMode = 1, fsDivPrecisionIncrement = 2 };
// Those whose names the text holds: a variable's name, or a statement's text.
unsigned FollowedSettingsNamed(std::string_view text);
// Those named by the statement text where it is a SET; none otherwise.
unsigned FollowedSettingsSetBy(std::string_view text);
// Whether the statement text is a SELECT, parentheses around it or not.
bool IsSelectText(std::string_view text);
// Whether the statement text is an INSERT, REPLACE, UPDATE or DELETE without RETURNING: one that
// names a table, which empties the server's condition list before it runs, and returns no rows.
bool IsRowlessTableChangeText(std::string_view text);
// The error with which the server refuses to run, under a stored function, a procedure that has
// the statement as written: 1336 for dynamic SQL, 1422 for one that commits or ends a transaction
// (DDL but on temporary tables); 0 for any other.
int FunctionRefusal(std::string_view text);

// CALL with the routine name as written; the compiler appends the arguments to GetArguments.
class TDBARoutineCall : public TCustomStatement, public virtual IRoutineCall {
public:
    TDBARoutineCall(std::shared_ptr<IDebugInfo> debugInfo, std::string routineName);

    void Accept(TStatementVisitor& visitor) override;
    std::string GetRoutineName() const override { return routineName_; }
    std::shared_ptr<IExpressionList> GetArguments() const override { return arguments_; }
    // The server's error for an argument it refuses in any CALL (an aggregate, a window function);
    // code 0 for none.
    int RefusalCode() const { return refusalCode_; }
    const std::string& RefusalMessage() const { return refusalMessage_; }
    void SetRefusal(int code, std::string message) {
        refusalCode_ = code;
        refusalMessage_ = std::move(message);
    }

private:
    std::string routineName_;
    std::shared_ptr<IExpressionList> arguments_;
    int refusalCode_ = 0;
    std::string refusalMessage_;
};

// A declared cursor: its query, made when the routine is compiled and opened by OPEN, and the
// mirrored variables its SELECT uses. It belongs to its block.
class TDBACursor {
public:
    using TQueryMaker = std::function<std::unique_ptr<data::TDataSet>()>;

    TDBACursor(std::string name, TQueryMaker makeQuery, const TDBAVariables& variables);

    const std::string& Name() const { return name_; }
    data::TDataSet& DataSet() const { return *dataSet_; }
    const TDBAVariables& Variables() const { return variables_; }
    // Each level of a recursive call has a cursor of its own: the query in use is handed out and a
    // new unopened one takes its place until the query comes back.
    std::unique_ptr<data::TDataSet> PutAside();
    void Restore(std::unique_ptr<data::TDataSet> query);
    // The columns of tables that its items name alone, by the item's position: an ENUM or SET among
    // them gives a number target its index or bits.
    const TColumnSources& ColumnSources() const { return columnSources_; }
    void SetColumnSources(TColumnSources sources) { columnSources_ = std::move(sources); }

private:
    std::string name_;
    TColumnSources columnSources_;
    TQueryMaker makeQuery_;
    std::unique_ptr<data::TDataSet> dataSet_;
    TDBAVariables variables_{false};
};

// OPEN, FETCH or CLOSE of a cursor, which its block keeps alive.
class TDBACursorOperation : public TCustomStatement {
public:
    TDBACursorOperation(std::shared_ptr<IDebugInfo> debugInfo, TDBACursor* cursor);

    TDBACursor& Cursor() const { return *cursor_; }

private:
    TDBACursor* cursor_;
};

class TDBAOpenCursor : public TDBACursorOperation {
public:
    using TDBACursorOperation::TDBACursorOperation;
    void Accept(TStatementVisitor& visitor) override;
};

class TDBACloseCursor : public TDBACursorOperation {
public:
    using TDBACursorOperation::TDBACursorOperation;
    void Accept(TStatementVisitor& visitor) override;
};

class TDBAFetchCursor : public TDBACursorOperation {
public:
    using TDBACursorOperation::TDBACursorOperation;

    void Accept(TStatementVisitor& visitor) override;
    // The INTO targets in order; one variable may be named twice.
    TDBAVariables& Targets() { return targets_; }
    const TDBAVariables& Targets() const { return targets_; }

private:
    TDBAVariables targets_{true};
};

// A condition information item of a SIGNAL's SET list other than MYSQL_ERRNO and MESSAGE_TEXT.
struct TDBAConditionItem {
    std::string Name;
    std::shared_ptr<IExpression> Value;
};

// SIGNAL and RESIGNAL.
class TDBACustomSignal : public TCustomStatement {
public:
    // The SQLSTATE is empty for a RESIGNAL that names none; either expression may be null.
    TDBACustomSignal(std::shared_ptr<IDebugInfo> debugInfo, std::string sqlState,
                     std::shared_ptr<IExpression> errorNumber, std::shared_ptr<IExpression> messageText,
                     std::vector<TDBAConditionItem> otherItems = {});

    const std::string& SQLState() const { return sqlState_; }
    // MYSQL_ERRNO.
    const std::shared_ptr<IExpression>& ErrorNumber() const { return errorNumber_; }
    // MESSAGE_TEXT.
    const std::shared_ptr<IExpression>& MessageText() const { return messageText_; }
    // The other items set, in the order the server checks them.
    const std::vector<TDBAConditionItem>& OtherItems() const { return otherItems_; }
    // MYSQL_ERRNO as written when it is a number: the server quotes it so when it refuses it.
    const std::string& WrittenErrorNumber() const { return writtenErrorNumber_; }
    void SetWrittenErrorNumber(std::string text) { writtenErrorNumber_ = std::move(text); }

private:
    std::string sqlState_;
    std::shared_ptr<IExpression> errorNumber_;
    std::shared_ptr<IExpression> messageText_;
    std::vector<TDBAConditionItem> otherItems_;
    std::string writtenErrorNumber_;
};

class TDBASignal : public TDBACustomSignal {
public:
    using TDBACustomSignal::TDBACustomSignal;
    void Accept(TStatementVisitor& visitor) override;
};

class TDBAResignal : public TDBACustomSignal {
public:
    using TDBACustomSignal::TDBACustomSignal;
    void Accept(TStatementVisitor& visitor) override;
};

} // namespace engine
