#include "BenchDatabase.h"

#include "BenchSupport.h"

#include <unistd.h>

namespace bench {

// The process id keeps runs that go on at the same time (a smoke run beside a full one, profiling
// runs side by side) off each other's tables.
TBenchDatabase::TBenchDatabase(const std::string& suffix)
    : name("bench_" + suffix + "_" + std::to_string(getpid())), session_(*Server()) {
    session_.Execute("DROP DATABASE IF EXISTS " + name);
    session_.Execute("CREATE DATABASE " + name);
    session_.Execute("USE " + name);
}

TBenchDatabase::~TBenchDatabase() {
    try {
        session_.Execute("DROP DATABASE IF EXISTS " + name);
    } catch (const testsupport::ServerError&) {
    }
}

std::shared_ptr<testsupport::MariaDBConnection> TBenchDatabase::Connect() const {
    auto connection = std::make_shared<testsupport::MariaDBConnection>(*Server(), name);
    connection->Connect();
    return connection;
}

} // namespace bench
