#include "engine/server/uDBAStatements.h"

#include <utility>

#include "core/uStringUtils.h"
#include "platform/rtl/Exception.h"

namespace engine {

namespace {

// The statement's own operation when the visitor implements the extension, else its generic one.
template <class Statement>
void AcceptExtension(TStatementVisitor& visitor, const std::shared_ptr<Statement>& statement,
                     void (IDBAStatementVisitor::*operation)(const std::shared_ptr<Statement>&)) {
    if (auto* extension = dynamic_cast<IDBAStatementVisitor*>(&visitor))
        (extension->*operation)(statement);
    else
        visitor.VisitStatement(statement);
}

} // namespace

TDBAServerSideStatement::TDBAServerSideStatement(std::shared_ptr<IDebugInfo> debugInfo, std::string text,
                                                 TDBAVariables variables, TDBAVariables targets, bool query,
                                                 bool returnsRows)
    : TCustomStatement(std::move(debugInfo)), text_(std::move(text)), query_(query),
      returnsRows_(returnsRows) {
    variables_.Assign(std::move(variables));
    targets_.Assign(std::move(targets));
}

bool IsSelectText(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n(");
    return start != std::string_view::npos && core::SameText(text.substr(start, 6), "SELECT");
}

void TDBAServerSideStatement::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitServerSideStatement);
}

TDBARoutineCall::TDBARoutineCall(std::shared_ptr<IDebugInfo> debugInfo, std::string routineName)
    : TCustomStatement(std::move(debugInfo)), routineName_(std::move(routineName)),
      arguments_(std::make_shared<TExpressionList>()) {}

void TDBARoutineCall::Accept(TStatementVisitor& visitor) {
    visitor.VisitRoutineCall(SharedSelf(this));
}

TDBACursor::TDBACursor(std::string name, TQueryMaker makeQuery, const TDBAVariables& variables)
    : name_(std::move(name)), makeQuery_(std::move(makeQuery)), dataSet_(makeQuery_()) {
    RTL_ASSERT(dataSet_);
    variables_.Assign(variables);
}

std::unique_ptr<data::TDataSet> TDBACursor::PutAside() {
    return std::exchange(dataSet_, makeQuery_());
}

void TDBACursor::Restore(std::unique_ptr<data::TDataSet> query) {
    RTL_ASSERT(query);
    dataSet_ = std::move(query);
}

TDBACursorOperation::TDBACursorOperation(std::shared_ptr<IDebugInfo> debugInfo, TDBACursor* cursor)
    : TCustomStatement(std::move(debugInfo)), cursor_(cursor) {
    RTL_ASSERT(cursor_);
}

void TDBAOpenCursor::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitOpenCursor);
}

void TDBACloseCursor::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitCloseCursor);
}

void TDBAFetchCursor::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitFetchCursor);
}

TDBACustomSignal::TDBACustomSignal(std::shared_ptr<IDebugInfo> debugInfo, std::string sqlState,
                                   std::shared_ptr<IExpression> errorNumber,
                                   std::shared_ptr<IExpression> messageText)
    : TCustomStatement(std::move(debugInfo)), sqlState_(std::move(sqlState)),
      errorNumber_(std::move(errorNumber)), messageText_(std::move(messageText)) {}

void TDBASignal::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitSignal);
}

void TDBAResignal::Accept(TStatementVisitor& visitor) {
    AcceptExtension(visitor, SharedSelf(this), &IDBAStatementVisitor::VisitResignal);
}

} // namespace engine
