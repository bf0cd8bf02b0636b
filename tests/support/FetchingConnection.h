#pragma once

#include "core/uDBAConnection.h"
#include "platform/rtl/StringList.h"
#include "support/FetchedDataSet.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The database interfaces over one operation that sends a statement and fetches all of its results.
// The statements, the monitor lines, errors and lost connections, typed values and the system-variable
// cache are handled here once, so that the scripted fake and the libmariadb connection behave alike.
class FetchingConnection : public core::IDBAConnection, public core::IDBASystemVariables {
public:
    FetchingConnection(std::string host, std::string database);

    core::TDataConverter& GetDataConverter() override { return converter_; }
    // Evaluates "database()".
    std::string GetCurrentDatabase() override;
    void UseDatabase(const std::string& database) override;
    std::string GetDatabase() override { return database_; }
    core::TMultiNotifier& GetDatabaseNotifier() override { return databaseNotifier_; }
    std::string GetDescription() override;
    std::shared_ptr<core::IRODataValue> Evaluate(const std::u16string& text, bool asExpression,
                                                 int fieldIndex) override;
    // Dates and times become numbers (YYYYMMDD, YYYYMMDDhhmmss, HHMMSS); ENUM and SET values are text.
    std::shared_ptr<core::IRODataValue> FieldDataValue(data::TField* field) override;
    core::TDatatypeCharacteristics FieldDataType(data::TField* field) override;
    std::shared_ptr<core::IRODataValue> FirstRowValue(core::IQueryResult& result, int column) override;
    void SetOnConnectionLost(core::TConnectionLostEvent handler) override;
    std::int64_t ExecSQL(const std::string& sql) override;
    // Sends the file's text as one multi-statement batch; DELIMITER lines are not understood.
    void ExecScript(const std::string& fileName) override;
    // Fields by column type, all rows fetched at open. A unidirectional query holds the session, as
    // the program's own streams its rows: until it has been read past its last row or closed, any
    // other statement fails with the client library's "Commands out of sync" (2014).
    std::unique_ptr<data::TDataSet> CreateQuery(const std::string& sql, bool unidirectional) override;
    // Text columns of the result are UTF-16 fields.
    std::shared_ptr<core::IQueryResult> Execute(const std::string& sql) override;
    std::vector<std::shared_ptr<core::IQueryResult>> ExecuteQueries(const std::string& sql) override;
    std::vector<std::shared_ptr<core::IQueryResult>> ExecuteStatements(const std::string& sql) override;

    bool IsSystemVariable(const std::string& name) override;

protected:
    // Sends one statement (or a batch) and fetches every result; a server error goes to RaiseServerError.
    virtual std::vector<FetchedResult> Run(const std::string& sql) = 0;
    // The connection's error handler: "ERROR: " and the message to the monitor, then the lost-connection
    // handler and EDBAConnectionLost for 2006 and 2013 while one is set, else EDBAConnectionException.
    // `headings` name the columns of a result whose rows the error ended.
    // `before` are the results of a batch's statements read before the error.
    [[noreturn]] void RaiseServerError(unsigned code, const std::string& sqlState, const std::string& message,
                                       std::vector<std::string> headings = {},
                                       std::vector<FetchedResult> before = {});

private:
    // Run, refused with "Not connected" before Connect.
    std::vector<FetchedResult> Send(const std::string& sql);
    FetchedDataSet::Runner Runner();
    // Send, without the leading results that have no rows while a later one follows.
    FetchedDataSet::Runner RunnerPastLeadingStatements();

    std::string host_;
    std::string database_;
    core::TServerDataConverter converter_;
    core::TMultiNotifier databaseNotifier_;
    core::TConnectionLostEvent onConnectionLost_;
    rtl::TStringList systemVariables_;
    // The unidirectional query whose rows still hold the session, or null.
    std::shared_ptr<const data::TDataSet*> streaming_ = std::make_shared<const data::TDataSet*>(nullptr);
};

} // namespace testsupport
