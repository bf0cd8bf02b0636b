// Fetching: every row of a mixed-type table through the database adapter, and into the record store
// over libmariadb and over the own protocol, against the command-line client reading the same rows to
// /dev/null.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/adapter/uDBAMyDataConnection.h"
#include "BenchDatabase.h"
#include "BenchSupport.h"
#include "dataaccess/mysql/uMySQLConnection.h"
#include "dataaccess/mysql/uMySQLRecordset.h"
#include "dataaccess/protocol/uMySqlDirect.h"
#include "dataaccess/server/uCRAccess.h"
#include "platform/rtl/Format.h"

namespace bench {
namespace {

constexpr const char* kQuery = "SELECT * FROM bench_rows";

int RowCount() {
    return Smoke() ? 1000 : 1000000;
}

// The table of rows, filled once.
struct TRowsTable {
    TBenchDatabase database{"fetch"};

    TRowsTable() {
        database.Session().Execute(
            "CREATE TABLE bench_rows (id INT PRIMARY KEY, amount DECIMAL(12,2), ratio DOUBLE, big BIGINT,"
            " name VARCHAR(40), note VARCHAR(100) NULL, created DATETIME, day DATE, flag TINYINT)");
        database.Session().Execute(rtl::Format(
            "INSERT INTO bench_rows SELECT seq, seq * 1.25, seq / 7, seq * 1000003, CONCAT('name ', seq),"
            " IF(seq %% 3 = 0, NULL, REPEAT('n', seq %% 50)), '2024-01-01' + INTERVAL seq SECOND,"
            " '2024-01-01' + INTERVAL seq %% 1000 DAY, seq %% 2 FROM seq_1_to_%d",
            RowCount()));
    }
};

TBenchDatabase& Database() {
    static TRowsTable table;
    return table.database;
}

// A line of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
double StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kilobytes = 0;
        if (key == name && status >> kilobytes) return kilobytes * 1024;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// Starts a new peak of the resident memory; where the kernel refuses, the peak stays the process's.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct TFetch {
    double seconds = 0;
    double bytesPerRow = 0;  // peak resident memory of the fetch
    double closeSeconds = 0; // freeing the rows again
};

TFetch commandLine, adapter, libmariadb, direct;

// The better of the best time so far (0 before the first) and a new one: a busy spell of the machine
// only ever slows a pass down.
double Faster(double best, double seconds) {
    return best == 0 ? seconds : std::min(best, seconds);
}

// Times one pass of `fetchRows` (which answers the number of rows it holds) and of `release`,
// keeping the best pass in `fetch`; false where the rows fell short.
bool TimedPass(benchmark::State& state, TFetch& fetch, const std::function<int()>& fetchRows,
               const std::function<void()>& release) {
    ResetPeakResident();
    const double before = StatusBytes("VmRSS:");
    const double start = Now();
    const int rows = fetchRows();
    fetch.seconds = Faster(fetch.seconds, Now() - start);
    if (rows != RowCount()) {
        Fail(state, rtl::Format("%d rows fetched", rows));
        return false;
    }
    fetch.bytesPerRow = std::max(fetch.bytesPerRow, (StatusBytes("VmHWM:") - before) / RowCount());
    const double closing = Now();
    release();
    fetch.closeSeconds = Now() - closing;
    return true;
}

// The pass figures of one side as the benchmark's counters.
void Count(benchmark::State& state, const TFetch& fetch, const std::string& side = "") {
    state.counters["close_s" + side] = fetch.closeSeconds;
    state.counters["rows/s" + side] = RowCount() / fetch.seconds;
    state.counters["bytes/row" + side] = fetch.bytesPerRow;
}

// Times `fetchRows` and `release` once per iteration.
void Measure(benchmark::State& state, TFetch& fetch, const std::function<int()>& fetchRows,
             const std::function<void()>& release) {
    for (auto _ : state)
        if (!TimedPass(state, fetch, fetchRows, release)) return;
    Count(state, fetch);
}

// The data access layer's record set over its own connection, through libmariadb or the own
// protocol.
class TDataAccessFetch {
public:
    explicit TDataAccessFetch(bool ownProtocol) {
        const testsupport::ServerSettings& settings = *Server();
        connection_.SetProp(dataaccess::prDirect, ownProtocol);
        connection_.SetServer(settings.host);
        connection_.SetUsername(settings.user);
        connection_.SetPassword(settings.password);
        connection_.SetProp(dataaccess::prDatabase, Database().name);
        connection_.SetProp(dataaccess::prPort, settings.port);
        connection_.Connect("");
    }

    bool Pass(benchmark::State& state, TFetch& fetch) {
        return TimedPass(
            state, fetch,
            [&] {
                recordSet_ = std::make_unique<dataaccess::TMySQLRecordset>();
                recordSet_->SetConnection(&connection_);
                recordSet_->SetProp(dataaccess::prCreateConnection, false);
                recordSet_->SetSQL(kQuery);
                recordSet_->ResetForNewSQL();
                recordSet_->Open();
                recordSet_->FetchAll();
                return recordSet_->GetRecordCount();
            },
            [&] { recordSet_->Close(); });
    }

private:
    dataaccess::TMySQLConnection connection_;
    std::unique_ptr<dataaccess::TMySQLRecordset> recordSet_;
};

void BM_CommandLine(benchmark::State& state) {
    const testsupport::ServerSettings& settings = *Server();
    const std::string command = rtl::Format(
        "mariadb --no-defaults --batch --host=%s --port=%u --user=%s --password=%s %s -e '%s' >/dev/null",
        settings.host, settings.port, settings.user, settings.password, Database().name, kQuery);
    double seconds = 0;
    for (auto _ : state) {
        const double start = Now();
        if (std::system(command.c_str()) != 0) {
            Fail(state, "the command-line client failed");
            return;
        }
        seconds = Faster(seconds, Now() - start);
    }
    commandLine.seconds = seconds;
    state.counters["rows/s"] = RowCount() / commandLine.seconds;
}

// As the debugger reads rows: a query of the database adapter.
void BM_Adapter(benchmark::State& state) {
    const testsupport::ServerSettings& settings = *Server();
    try {
        const auto connection = app::CreateDBAConnection(settings.host, settings.user, settings.password,
                                                         Database().name, static_cast<int>(settings.port));
        connection->Connect();
        std::shared_ptr<core::IQueryResult> result;
        Measure(
            state, adapter,
            [&] {
                result = connection->Execute(kQuery);
                return static_cast<int>(result->RowCount());
            },
            [&] { result.reset(); });
    } catch (const rtl::Exception& error) {
        Fail(state, error.Message());
    }
}

// Both sides of the data access, their passes in turns: the machine's speed drifts over the seconds
// a pass takes, and a side run after the other would take the drift for its own.
void BM_DataAccess(benchmark::State& state) {
    try {
        // Links the own protocol in: a static library leaves out a unit that nothing names.
        dataaccess::MySQLAPIDirectInstance();
        TDataAccessFetch overLibmariadb(false), overOwnProtocol(true);
        bool libmariadbFirst = true;
        for (auto _ : state) {
            const auto passOverLibmariadb = [&] { return overLibmariadb.Pass(state, libmariadb); };
            const auto passOverOwnProtocol = [&] { return overOwnProtocol.Pass(state, direct); };
            const bool passed = libmariadbFirst ? passOverLibmariadb() && passOverOwnProtocol()
                                                : passOverOwnProtocol() && passOverLibmariadb();
            if (!passed) return;
            libmariadbFirst = !libmariadbFirst;
        }
    } catch (const rtl::Exception& error) {
        Fail(state, error.Message());
        return;
    }
    Count(state, libmariadb, "_libmariadb");
    Count(state, direct, "_own");
}

// The figures of the benchmarks before it.
void BM_Summary(benchmark::State& state) {
    for (auto _ : state) {
    }
    const auto rate = [](const TFetch& fetch) {
        return Fixed(RowCount() / fetch.seconds / 1e6, 2) + " M rows/s";
    };
    const auto memory = [](const TFetch& fetch) {
        return ", " + Fixed(fetch.bytesPerRow, 0) + " B/row peak";
    };
    Report({"fetch through the adapter", rate(adapter) + memory(adapter), rate(commandLine) + " client",
            adapter.seconds / commandLine.seconds, 1.5});
    Report({"fetch, data access over libmariadb", rate(libmariadb) + memory(libmariadb),
            rate(commandLine) + " client", libmariadb.seconds / commandLine.seconds, 0});
    Report({"fetch, data access over the own protocol", rate(direct) + memory(direct),
            rate(libmariadb) + " libmariadb", direct.seconds / libmariadb.seconds, 1.2});
    for (const auto& [name, fetch] : {std::pair{"close after fetch, adapter", &adapter},
                                      std::pair{"close after fetch, data access", &libmariadb}})
        Report({name, Fixed(fetch->closeSeconds, 2) + " s", Fixed(fetch->seconds, 2) + " s fetch",
                fetch->closeSeconds / fetch->seconds, 0});
}

} // namespace

void RegisterBenchmarks() {
    // The data access sides ahead of the adapter: after the adapter's million rows were fetched and
    // freed, the own protocol's passes measured 1.10 to 1.22 times libmariadb's, where in a fresh
    // process they measure 1.00 to 1.03.
    for (auto* benchmark : {benchmark::RegisterBenchmark("CommandLine", BM_CommandLine),
                            benchmark::RegisterBenchmark("DataAccess", BM_DataAccess),
                            benchmark::RegisterBenchmark("Adapter", BM_Adapter)}) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark->Iterations(Smoke() ? 1 : 3);
    }
    benchmark::RegisterBenchmark("Summary", BM_Summary)->Iterations(1);
}

} // namespace bench
