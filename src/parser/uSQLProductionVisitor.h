// The visitor with one operation per SQL production class.
#pragma once

#include "parser/uGrammar.h"

namespace parser {

// A forward declaration is enough here, because the operations below only take pointers to
// TSQLProduction and have no bodies in this header. The bodies hand that pointer on to other
// operations, some of them inherited from TSymbolVisitor, so they live in the source file, which
// includes the grammar header first. Moving them inline would pull the grammar into each file that
// only wants to declare a visitor.
class TSQLProduction;

// One visit operation per SQL production class, in a fixed order: Visit followed by the class name
// without its "T" ("grm" written "Grm"), and the operation its default passes the production on
// to. Most defaults walk the children; cursor and condition names stop the walk, as terminals do.
#define PARSER_SQL_PRODUCTION_VISITS(X)                                                                      \
    X(ColumnList, VisitProduction)                                                                           \
    X(ColumnItem, VisitProduction)                                                                           \
    X(Columns, VisitProduction)                                                                              \
    X(FromClause, VisitProduction)                                                                           \
    X(FromTableReference, VisitProduction)                                                                   \
    X(FromTableReferenceList, VisitProduction)                                                               \
    X(TableReference, VisitProduction)                                                                       \
    X(Join, VisitProduction)                                                                                 \
    X(OrderClause, VisitProduction)                                                                          \
    X(GroupClause, VisitProduction)                                                                          \
    X(OrderItem, VisitProduction)                                                                            \
    X(SubSelectStatement, VisitProduction)                                                                   \
    X(HavingClause, VisitProduction)                                                                         \
    X(ColumnReferenceList, VisitProduction)                                                                  \
    X(ColumnReference, VisitProduction)                                                                      \
    X(ReceiverColumnReference, VisitColumnReference)                                                         \
    X(InsertColumnReferenceList, VisitProduction)                                                            \
    X(InsertColumnReference, VisitProduction)                                                                \
    X(InsertVariants, VisitProduction)                                                                       \
    X(InsertValuesExpressionList, VisitProduction)                                                           \
    X(InsertValuesExpression, VisitProduction)                                                               \
    X(InsertStatement, VisitProduction)                                                                      \
    X(InsertStatementTail, VisitProduction)                                                                  \
    X(WhereClause, VisitProduction)                                                                          \
    X(AndOperator, VisitProduction)                                                                          \
    X(DeleteUsingClause, VisitProduction)                                                                    \
    X(UpdateSetClause, VisitProduction)                                                                      \
    X(ColumnExpressionItem, VisitProduction)                                                                 \
    X(InsertColumnList, VisitProduction)                                                                     \
    X(InsertValuesList, VisitProduction)                                                                     \
    X(IdentifierItem, VisitProduction)                                                                       \
    X(Identifier, VisitCustomIdentifier)                                                                     \
    X(CustomIdentifier, VisitProduction)                                                                     \
    X(FunctionIdentifierItem, VisitProduction)                                                               \
    X(LimitClause, VisitProduction)                                                                          \
    X(JoinCondition, VisitProduction)                                                                        \
    X(JoinCondition_01, VisitProduction)                                                                     \
    X(JoinCondition_02, VisitProduction)                                                                     \
    X(OrOperator, VisitProduction)                                                                           \
    X(ComparsionOperator, VisitProduction)                                                                   \
    X(Expression, VisitProduction)                                                                           \
    X(Tuple, VisitProduction)                                                                                \
    X(ExpressionTuple, VisitProduction)                                                                      \
    X(CaseWhenChain, VisitProduction)                                                                        \
    X(CaseElse, VisitProduction)                                                                             \
    X(CaseWhen, VisitProduction)                                                                             \
    X(CaseThen, VisitProduction)                                                                             \
    X(CaseClause, VisitProduction)                                                                           \
    X(CaseEnd, VisitProduction)                                                                              \
    X(UnionOperator, VisitProduction)                                                                        \
    X(SelectTuple, VisitProduction)                                                                          \
    X(AddBinaryExp, VisitProduction)                                                                         \
    X(MultExp_01, VisitProduction)                                                                           \
    X(ComparisonExp, VisitProduction)                                                                        \
    X(BetweenExp, VisitProduction)                                                                           \
    X(NegateExp, VisitProduction)                                                                            \
    X(PositiveExp, VisitProduction)                                                                          \
    X(NotExp, VisitProduction)                                                                               \
    X(AssignationStatement, VisitProduction)                                                                 \
    X(VariableDeclaration, VisitProduction)                                                                  \
    X(IFStatement, VisitProduction)                                                                          \
    X(CaseStatement, VisitProduction)                                                                        \
    X(LoopStatement, VisitProduction)                                                                        \
    X(LeaveStatement, VisitProduction)                                                                       \
    X(IterateStatement, VisitProduction)                                                                     \
    X(RepeatStatement, VisitProduction)                                                                      \
    X(WhileStatement, VisitProduction)                                                                       \
    X(BlockStatement, VisitProduction)                                                                       \
    X(SelectStatement, VisitProduction)                                                                      \
    X(Function, VisitProduction)                                                                             \
    X(RoutineCallStatement, VisitProduction)                                                                 \
    X(CursorDeclaration, VisitProduction)                                                                    \
    X(OpenCursor, VisitProduction)                                                                           \
    X(FetchCursor, VisitProduction)                                                                          \
    X(CloseCursor, VisitProduction)                                                                          \
    X(ConditionDeclaration, VisitProduction)                                                                 \
    X(HandlerDeclaration, VisitProduction)                                                                   \
    X(LiteralTrue, VisitProduction)                                                                          \
    X(LiteralFalse, VisitProduction)                                                                         \
    X(LiteralNull, VisitProduction)                                                                          \
    X(LiteralDefault, VisitProduction)                                                                       \
    X(IsExp, VisitProduction)                                                                                \
    X(ReturnStatement, VisitProduction)                                                                      \
    X(GrmSimpleServerSideStatement, VisitProduction)                                                         \
    X(UpdateStatement, VisitProduction)                                                                      \
    X(DeleteStatement, VisitProduction)                                                                      \
    X(GrmCreateProcedure, VisitProduction)                                                                   \
    X(GrmCreateFunction, VisitProduction)                                                                    \
    X(GrmAssignationExpression, VisitProduction)                                                             \
    X(GrmRegexpExpression, VisitProduction)                                                                  \
    X(StringLiteral, VisitProduction)                                                                        \
    X(GrmDoStatement, VisitProduction)                                                                       \
    X(OrOperation, VisitProduction)                                                                          \
    X(AndOperation, VisitProduction)                                                                         \
    X(XOROperation, VisitProduction)                                                                         \
    X(InExp, VisitProduction)                                                                                \
    X(BitBinaryExp, VisitProduction)                                                                         \
    X(BitUnaryExp, VisitProduction)                                                                          \
    X(GrmCustomTypeCast, VisitProduction)                                                                    \
    X(GrmSignal, VisitProduction)                                                                            \
    X(GrmResignal, VisitProduction)                                                                          \
    X(GrmDateTimeBinaryExp, VisitProduction)                                                                 \
    X(Statement, VisitProduction)                                                                            \
    X(SQLStatement, VisitProduction)                                                                         \
    X(IntoClause, VisitProduction)                                                                           \
    X(GrmDishonestStatement, VisitProduction)                                                                \
    X(GrmPreparedStatementCommand, VisitGrmDishonestStatement)                                               \
    X(SubQuery, VisitProduction)                                                                             \
    X(GrmServerSideExpression, VisitProduction)                                                              \
    X(InsertTarget, VisitProduction)                                                                         \
    X(TableFactor, VisitProduction)                                                                          \
    X(TableFactor_01, VisitProduction)                                                                       \
    X(TableFactor_04, VisitProduction)                                                                       \
    X(AliasIdentifier, VisitIdentifier)                                                                      \
    X(AssignationReceiver, VisitProduction)                                                                  \
    X(ProcedureIdentifier, VisitProduction)                                                                  \
    X(CursorIdentifier, VisitSymbol)                                                                         \
    X(FetchIntoIdentifierList, VisitProduction)                                                              \
    X(ConditionIdentifier, VisitSymbol)                                                                      \
    X(JoinConditionExpression, VisitExpression)                                                              \
    X(SelectStatementHead, VisitProduction)                                                                  \
    X(GrmLikeExp, VisitProduction)

// Reads a parse tree of the SQL grammar. Each SQL production's Accept calls the operation named
// after its class (descendants without their own operation use their parent's); a visitor
// overrides what it cares about and, to go on below an overridden production, calls
// VisitProduction or the inherited operation itself. The operations take the production as
// TSQLProduction: the derived visitor knows the class it overrides for.
class TSQLProductionVisitor : public TSymbolVisitor {
public:
    // Identifies this visitor class by an address instead of by language type information. A
    // production that holds only a TSymbolVisitor passes this value to AsKind to ask whether the
    // object behind it is an SQL production visitor. The function is static, so the question can
    // be asked without having such a visitor at hand. The pointer is meant for comparison and
    // stays valid for the whole run of the program.
    static const void* Kind() {
        // Only the address of this variable matters, and its value 0 is not read. As a local
        // static of a member function defined inside the class, it is one object shared by all
        // translation units that include the header. That sharing is what makes the comparison in
        // AsKind work when the production asking and the visitor answering are compiled in
        // different source files; one variable per source file would give different addresses and
        // the kinds would no longer match.
        static const char kind = 0;
        return &kind;
    }
    // Answers whether this visitor can act as the given kind, and if so returns the matching
    // subobject as an untyped pointer. For example, TJoinCondition_02::Accept passes Kind(), the
    // addresses compare equal, and it gets a pointer on which it calls VisitJoinCondition_02. A
    // derived visitor that overrides this to offer a further kind must hand unknown kinds on to
    // this version, as this one does to TSymbolVisitor; otherwise the operations of this class can
    // no longer be reached through AsKind.
    void* AsKind(const void* kind) override {
        // The cast to TSQLProductionVisitor* has to happen before the pointer turns into void*,
        // since void* carries no type and the caller casts it straight back to
        // TSQLProductionVisitor*. Both sides must name exactly this class: if a derived visitor
        // has several bases, the address of the whole object and that of this subobject may
        // differ, and a cast to another type would not adjust for that. Other kinds are left to
        // the base class to answer.
        return kind == Kind() ? static_cast<TSQLProductionVisitor*>(this) : TSymbolVisitor::AsKind(kind);
    }
// The operations are virtual but not pure, so a visitor overrides just the few it needs and
// inherits forwarding for the rest. The Default argument is unused in the declaration and matters
// only where the source file generates the bodies. Name is pasted onto Visit, so it must be a
// valid identifier part and appear once in the list; a repeated name would declare the same member
// function twice and fail to compile.
#define PARSER_DECLARE_SQL_VISIT(Name, Default) virtual void Visit##Name(TSQLProduction* production);
    // The entry for Identifier expands to a virtual VisitIdentifier taking a TSQLProduction*.
    // Defaults can chain: VisitAliasIdentifier calls VisitIdentifier, which calls
    // VisitCustomIdentifier, which calls VisitProduction. A visitor overriding only
    // VisitCustomIdentifier therefore also receives aliases and plain identifiers, while one that
    // overrides VisitIdentifier as well cuts them off there unless it calls the inherited version.
    // A default may name an operation that stands later in the list, as Identifier does. Each
    // chain must end in VisitProduction or VisitSymbol, because two entries that default to each
    // other would recurse without end.
    PARSER_SQL_PRODUCTION_VISITS(PARSER_DECLARE_SQL_VISIT)
#undef PARSER_DECLARE_SQL_VISIT
};

// The Accept of an SQL production with an operation of its own: production visitors only.
#define PARSER_SQL_ACCEPT(Name) PARSER_ACCEPT(::parser::TSQLProductionVisitor, Visit##Name)

} // namespace parser
