// Interpreted statement cost: a main block run through the facade with no breakpoints over the
// program's own connection, its server statements against the same statement or one bare round trip
// sent by a plain client, its local statements alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/adapter/uDBAMyDataConnection.h"
#include "BenchDatabase.h"
#include "BenchSupport.h"
#include "core/uMultiNotifier.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uFoldedInto.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"

// Defined by bench/turnaround where scripts/bench-turnaround preloads it: names the part of the run
// that the client's time between round trips is counted in; null ends it.
extern "C" [[gnu::weak]] void TurnaroundPhase(const char* name);

namespace bench {
namespace {

// Counts the texts it sends: each is one round trip to the server, however many statements it holds.
class TCountingConnection : public testsupport::MariaDBConnection {
public:
    using MariaDBConnection::MariaDBConnection;

    long roundTrips = 0;
    // How often a text of each shape (its numbers left out: the values a loop sends change) went
    // since the last clear, and the last text of that shape.
    struct TShape {
        long count = 0;
        std::string text;
    };
    std::map<std::string, TShape> shapes;

    // A text of the shape sent most often: a loop's packet.
    std::string MostSent() const {
        const auto most = std::max_element(shapes.begin(), shapes.end(), [](const auto& a, const auto& b) {
            return a.second.count < b.second.count;
        });
        return most == shapes.end() ? std::string() : most->second.text;
    }

protected:
    std::vector<testsupport::FetchedResult> Run(const std::string& sql) override {
        ++roundTrips;
        std::string shape = sql;
        std::erase_if(shape, [](char c) { return c >= '0' && c <= '9'; });
        TShape& seen = shapes[shape];
        ++seen.count;
        seen.text = sql;
        return MariaDBConnection::Run(sql);
    }
};

// The local statements of every pass, then `server` (statements indented by four), with
// `declarations` after the locals.
std::string MainBlock(int loops, const std::string& server = "", const std::string& declarations = "") {
    return rtl::Format("BEGIN\n"
                       "  DECLARE i INT DEFAULT 0;\n"
                       "  DECLARE a INT DEFAULT 0;\n"
                       "  DECLARE b INT DEFAULT 0;\n"
                       "%s"
                       "  WHILE i < %d DO\n"
                       "    SET i = i + 1;\n"
                       "    SET a = a + i;\n"
                       "    IF a > 1000 THEN\n"
                       "      SET a = 0;\n"
                       "    END IF;\n"
                       "%s"
                       "  END WHILE;\n"
                       "END",
                       declarations.c_str(), loops, server.c_str());
}

// The server pass of the mixed benchmark: a SELECT INTO and an UPDATE.
const std::string kMixedStatements = "    SELECT qty INTO b FROM bench_rt WHERE id = i MOD 10;\n"
                                     "    UPDATE bench_rt SET qty = qty + 1 WHERE id = a MOD 10 + b - b;\n";

// The cursor loop, run by the server natively and stepped by the debugger: a FETCH into two locals
// and a SET for each row.
constexpr int kCursorRows = 10000;
const char* const kCursorLoop = "CREATE PROCEDURE bench_cursor_loop(OUT total BIGINT)\n"
                                "BEGIN\n"
                                "  DECLARE done INT DEFAULT 0;\n"
                                "  DECLARE x, y INT;\n"
                                "  DECLARE s BIGINT DEFAULT 0;\n"
                                "  DECLARE c CURSOR FOR SELECT id, qty FROM bench_cursor;\n"
                                "  DECLARE CONTINUE HANDLER FOR NOT FOUND SET done = 1;\n"
                                "  OPEN c;\n"
                                "  fetching: LOOP\n"
                                "    FETCH c INTO x, y;\n"
                                "    IF done THEN LEAVE fetching; END IF;\n"
                                "    SET s = s + x * y;\n"
                                "  END LOOP;\n"
                                "  CLOSE c;\n"
                                "  SET total = s;\n"
                                "END";

// A debugger over one connection of the benchmark's database. It keeps the messages of a run, with
// their results, as the program's Output view does: a run's results are freed after it, not during it.
struct TDebugSession {
    std::shared_ptr<core::IDBAConnection> connection;
    std::unique_ptr<engine::TVeltrane> veltrane;
    std::vector<std::shared_ptr<core::IEvent>> messages;

    explicit TDebugSession(std::shared_ptr<core::IDBAConnection> over) : connection(std::move(over)) {
        connection->Connect();
        const auto nothing = [](engine::TVeltrane&) {};
        veltrane =
            std::make_unique<engine::TVeltrane>(connection, nothing, nothing, nothing, nothing, nothing);
        veltrane->Messages().AddHandler(core::TEventHandler::Of<&TDebugSession::Keep>(this));
    }
    ~TDebugSession() {
        veltrane->Messages().RemoveHandler(core::TEventHandler::Of<&TDebugSession::Keep>(this));
    }

    void Keep(const std::shared_ptr<core::IEvent>& message) { messages.push_back(message); }
};

// Costs are timed over the program's own connection, as a user's debugging session has it. The
// round trips are the engine's, the same over any connection: they are counted on a second one
// that counts what it sends, where the program's would have to count below its client library.
struct TSession {
    TBenchDatabase database{"interpret"};
    std::shared_ptr<TCountingConnection> countingConnection;
    std::unique_ptr<TDebugSession> program;
    std::unique_ptr<TDebugSession> counting;

    TSession() {
        database.Session().Execute("CREATE TABLE bench_rt (id INT PRIMARY KEY, qty INT) ENGINE=MEMORY");
        database.Session().Execute("INSERT INTO bench_rt SELECT seq, 0 FROM seq_0_to_9");
        database.Session().Execute(
            rtl::Format("CREATE TABLE bench_cursor (id INT PRIMARY KEY, qty INT) ENGINE=MEMORY;"
                        "INSERT INTO bench_cursor SELECT seq, seq MOD 7 FROM seq_1_to_%d;%s",
                        kCursorRows, kCursorLoop));
        const testsupport::ServerSettings& server = *Server();
        program = std::make_unique<TDebugSession>(app::CreateDBAConnection(
            server.host, server.user, server.password, database.name, static_cast<int>(server.port)));
        countingConnection = std::make_shared<TCountingConnection>(server, database.name);
        counting = std::make_unique<TDebugSession>(countingConnection);
    }
};

TSession& Session() {
    static TSession session;
    return session;
}

long SessionQuestions(core::IDBAConnection& connection) {
    return std::stol(
        connection.Evaluate(u"SHOW SESSION STATUS LIKE 'Questions'", false, 1)->AsString().AsString());
}

// The wall and processor seconds of some work. Processor time counts every thread of the program and
// the kernel's work for it (here mostly the loopback and the wake-ups of each round trip), not the
// time a thread waits for the server.
struct TTimes {
    double wall = 1e9;
    double processor = 1e9;

    // The best of two passes: noise only ever adds time.
    void KeepBest(const TTimes& other) {
        wall = std::min(wall, other.wall);
        processor = std::min(processor, other.processor);
    }
};

// This machine serves round trips up to four times more slowly after some 20 ms of them in a row,
// until it has been idle for about as long: every timed pass starts from a rest, so that each side
// of a ratio starts alike whatever ran before it.
constexpr auto kRestBeforePass = std::chrono::milliseconds(50);

template <typename TWork>
TTimes Timed(TWork work) {
    std::this_thread::sleep_for(kRestBeforePass);
    const double wall = Now(), processor = ProcessorNow();
    work();
    return {Now() - wall, ProcessorNow() - processor};
}

// Runs the main block, compiled beforehand; its times.
TTimes Run(benchmark::State& state, TDebugSession& session, const std::string& text) {
    session.messages.clear();
    engine::TVeltrane& veltrane = *session.veltrane;
    engine::TRoutine& main = veltrane.MainRoutine();
    main.SetText(rtl::Utf8ToUtf16(text));
    main.Compile();
    const TTimes times = Timed([&] { veltrane.Start(false); });
    try {
        veltrane.CheckError();
    } catch (const rtl::Exception& error) {
        Fail(state, error.Message());
    }
    return times;
}

// One run of the main block over the program's connection; its times.
TTimes TimedRun(benchmark::State& state, const std::string& text) {
    return Run(state, *Session().program, text);
}

// What one run of a main block sends. The engine's choice, the same in every run: one run counts it.
struct TCount {
    long roundTrips = 0;
    // Statements the server counted; a multi-statement packet counts each of its statements.
    long questions = 0;
    // The text sent most often.
    std::string mostSent;
};

TCount CountedRun(benchmark::State& state, const std::string& text) {
    TSession& session = Session();
    const long questionsBefore = SessionQuestions(*session.countingConnection);
    const long before = session.countingConnection->roundTrips;
    session.countingConnection->shapes.clear();
    Run(state, *session.counting, text);
    // The second SHOW STATUS counts itself.
    return {session.countingConnection->roundTrips - before,
            SessionQuestions(*session.countingConnection) - questionsBefore - 1,
            session.countingConnection->MostSent()};
}

int Loops(int full) {
    return Smoke() ? 10 : full;
}

// Passes of server statements stay well inside the 20 ms a sustained exchange runs at full speed
// here (under 10 ms for the slowest kind), both sides of a ratio alike; the best of many is kept.
constexpr int kRoundTripsPerPass = 200;
constexpr int kRoundTripPasses = 40;

double roundTripSeconds = 0;

// The floors are sent by a plain client over the C library, the cheapest way to send them.
testsupport::RawSession& PlainClient() {
    return Session().database.Session();
}

// Times per statement of the texts sent alone, one after the other; any may fail, as the handled
// failure's does.
TTimes TimesAlone(const std::vector<std::string>& texts) {
    testsupport::RawSession& client = PlainClient();
    const TTimes times = Timed([&] {
        for (const std::string& sql : texts) {
            try {
                client.Execute(sql);
            } catch (const testsupport::ServerError&) {
            }
        }
    });
    const auto count = static_cast<double>(texts.size());
    return {times.wall / count, times.processor / count};
}

TTimes TimesAlone(const std::string& sql, int count) {
    return TimesAlone(std::vector<std::string>(static_cast<std::size_t>(count), sql));
}

// `count` sends of a packet the debugger sent, each as the debugger would send it again: a folded
// SELECT ... INTO takes a new mark of its run each time, as the same mark again would fail its first
// row.
std::vector<std::string> PacketResent(const std::string& sent, int count) {
    // The last column sets the count to the mark.
    const std::string marked = std::string(engine::kFoldedStoredCount) + " := ";
    const std::size_t at = sent.rfind(marked);
    if (at == std::string::npos) return std::vector<std::string>(static_cast<std::size_t>(count), sent);
    // The run's mark stands back as its placeholder, which each send fills as the engine does.
    const std::size_t start = at + marked.size();
    const std::string mark = sent.substr(start, sent.find_first_not_of("0123456789", start) - start);
    std::string folded = sent;
    for (std::size_t from = 0; (from = folded.find(mark, from)) != std::string::npos;)
        folded.replace(from, mark.size(), engine::kFoldedRunMark);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(engine::FoldedRunText(folded, engine::NextFoldedRun()));
    return texts;
}

// One DO 1 round trip, timed in passes as the statements it is the floor of.
void BM_RoundTrip(benchmark::State& state) {
    TTimes best;
    for (auto _ : state)
        best.KeepBest(TimesAlone("DO 1", Loops(kRoundTripsPerPass)));
    roundTripSeconds = best.wall;
    state.counters["us/round_trip"] = roundTripSeconds * 1e6;
}

// Local statements per second that the facade must reach.
constexpr double kLocalTarget = 2e6;

// SET i, SET a and the IF of every pass, and the statements a variant adds; the WHILE test is not
// counted.
double LocalStatementsPerSecond(benchmark::State& state, int loops, double seconds, int added = 0) {
    const double perSecond = (3.0 + added) * loops / seconds;
    state.counters["statements/s"] = perSecond;
    return perSecond;
}

void BM_LocalStatements(benchmark::State& state) {
    const int loops = Loops(50000);
    TTimes best;
    for (auto _ : state)
        best.KeepBest(TimedRun(state, MainBlock(loops)));
    const double perSecond = LocalStatementsPerSecond(state, loops, best.wall);
    Report({"local statements", Fixed(perSecond / 1e6, 3) + " M/s", "2 M/s (target)",
            kLocalTarget / perSecond, 1});
}

// The same loop with a DECIMAL(19,4) money total beside it: exact decimal arithmetic, one more local
// statement a pass.
const std::string kMoneyDeclarations = "  DECLARE price DECIMAL(19,4) DEFAULT 12.3456;\n"
                                       "  DECLARE total DECIMAL(19,4) DEFAULT 0;\n";
const std::string kMoneyStatement = "    SET total = total + price * 2;\n";

void BM_LocalMoneyStatements(benchmark::State& state) {
    const int loops = Loops(50000);
    TTimes best;
    for (auto _ : state)
        best.KeepBest(TimedRun(state, MainBlock(loops, kMoneyStatement, kMoneyDeclarations)));
    const double perSecond = LocalStatementsPerSecond(state, loops, best.wall, 1);
    Report({"local statements with a DECIMAL(19,4) total", Fixed(perSecond / 1e6, 3) + " M/s",
            "2 M/s (target)", kLocalTarget / perSecond, 1});
}

// The same block run by the interpreter alone, without the facade's debug thread and its hooks, to
// tell the two costs apart.
void BM_LocalStatementsInterpreterOnly(benchmark::State& state) {
    const int loops = Loops(50000);
    engine::TDBAProgram program(std::make_shared<engine::TSchema>(), Session().program->connection);
    program.MainRoutine().SetText(rtl::Utf8ToUtf16(MainBlock(loops)));
    program.MainRoutine().Compile();
    TTimes best;
    for (auto _ : state)
        best.KeepBest(Timed([&] { engine::RunProgram(program, engine::CreateNullDebugger()); }));
    const double perSecond = LocalStatementsPerSecond(state, loops, best.wall);
    Report({"local statements, no facade", Fixed(perSecond / 1e6, 3) + " M/s", "2 M/s (target)",
            kLocalTarget / perSecond, 0});
}

// The most round trips one server statement of any kind took, and its kind: every kind may take 2.
struct TMostRoundTrips {
    double count = 0;
    std::string kind;

    void Note(double roundTrips, const std::string& of) {
        if (roundTrips <= count) return;
        count = roundTrips;
        kind = of;
    }
} mostRoundTrips;

void BM_ServerStatements(benchmark::State& state) {
    const int loops = Loops(kRoundTripsPerPass);
    TTimes local, mixed;
    for (auto _ : state) {
        local.KeepBest(TimedRun(state, MainBlock(loops)));
        mixed.KeepBest(TimedRun(state, MainBlock(loops, kMixedStatements)));
    }
    const double statements = 2.0 * loops;
    const double seconds = (mixed.wall - local.wall) / statements;
    const double roundTrips =
        static_cast<double>(CountedRun(state, MainBlock(loops, kMixedStatements)).roundTrips -
                            CountedRun(state, MainBlock(loops)).roundTrips) /
        statements;
    const double ratio = seconds / (roundTrips * roundTripSeconds);
    state.counters["us/statement"] = seconds * 1e6;
    state.counters["round_trips/statement"] = roundTrips;
    state.counters["ratio"] = ratio;
    mostRoundTrips.Note(roundTrips, "SELECT INTO, UPDATE");
    // Its server work is more than a DO 1's, so the ratio per round trip is a reference: the limits
    // are the round trips of each kind and the cost of the kinds that read no changed local.
    Report({"server statement (SELECT INTO, UPDATE)",
            Fixed(seconds * 1e6, 1) + " us, " + Fixed(roundTrips, 2) + " round trips",
            Fixed(roundTripSeconds * 1e6, 1) + " us per DO 1 round trip", ratio, 0});
}

// One kind of server statement: what it reads and writes decides its round trips.
struct TStatementKind {
    const char* name;
    const char* statement;
    const char* declarations;
    // The cost limit against the floor.
    double limit;
    // What the plain client sends to do and see the same, the floor of its cost: the server's own
    // work differs from statement to statement. A local it reads stands there as its value, one it
    // writes as the column the plain client reads back; a statement that warns goes with SHOW
    // WARNINGS in its packet, as the warnings' text needs.
    const char* alone;
};

const TStatementKind kStatementKinds[] = {
    {"reads no changed local", "    UPDATE bench_rt SET qty = qty + 1 WHERE id = 3;\n", "", 1.2,
     "UPDATE bench_rt SET qty = qty + 1 WHERE id = 3"},
    {"reads no changed local, SELECT 1", "    SELECT 1;\n", "", 1.2, "SELECT 1"},
    {"reads no changed local, SET @", "    SET @bench_rt = 1;\n", "", 1.2, "SET @bench_rt = 1"},
    {"reads a changed local", "    UPDATE bench_rt SET qty = qty + 1 WHERE id = i MOD 10;\n", "", 1.3,
     "UPDATE bench_rt SET qty = qty + 1 WHERE id = 7"},
    {"writes a local by INTO", "    SELECT qty INTO b FROM bench_rt WHERE id = 3;\n", "", 1.3,
     "SELECT qty FROM bench_rt WHERE id = 3"},
    {"writes a local by SET", "    SET b = (SELECT qty FROM bench_rt WHERE id = 3);\n", "", 1.3,
     "SELECT (SELECT qty FROM bench_rt WHERE id = 3)"},
    {"evaluates a changed local", "    SET b = (SELECT qty FROM bench_rt WHERE id = i MOD 10);\n", "", 1.3,
     "SELECT (SELECT qty FROM bench_rt WHERE id = 7)"},
    {"raises a warning", "    SELECT 1 / 0 AS q;\n", "", 1.3, "SELECT 1 / 0 AS q;SHOW WARNINGS"},
    {"writes a local and warns", "    SELECT qty + 1 / 0 INTO b FROM bench_rt WHERE id = 3;\n", "", 1.3,
     "SELECT qty + 1 / 0 FROM bench_rt WHERE id = 3;SHOW WARNINGS"},
    {"fails, handled", "    INSERT INTO bench_rt VALUES (3, 0);\n",
     "  DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;\n", 1.3, "INSERT INTO bench_rt VALUES (3, 0)"},
};

// The timed part that follows, for the turnaround counter where it is preloaded; no side ends it.
void CountTurnaroundIn(const TStatementKind& kind, const char* side) {
    if (!TurnaroundPhase) return;
    TurnaroundPhase(side ? (std::string(kind.name) + ": " + side).c_str() : nullptr);
}

// Each kind's cost and round trips per statement, against the local pass, and against the same
// statement sent alone.
void BM_StatementKind(benchmark::State& state, const TStatementKind& kind) {
    const int loops = Loops(kRoundTripsPerPass);
    const std::string localBlock = MainBlock(loops, "", kind.declarations);
    const std::string mixedBlock = MainBlock(loops, kind.statement, kind.declarations);
    const TCount localCount = CountedRun(state, localBlock), mixedCount = CountedRun(state, mixedBlock);
    TTimes local, mixed, alone, packet;
    for (auto _ : state) {
        local.KeepBest(TimedRun(state, localBlock));
        CountTurnaroundIn(kind, "debugger");
        mixed.KeepBest(TimedRun(state, mixedBlock));
        CountTurnaroundIn(kind, "plain client");
        alone.KeepBest(TimesAlone(kind.alone, loops));
        CountTurnaroundIn(kind, "plain client, the debugger's packet");
        packet.KeepBest(TimesAlone(PacketResent(mixedCount.mostSent, loops)));
        CountTurnaroundIn(kind, nullptr);
    }
    const double seconds = (mixed.wall - local.wall) / loops;
    const double processorSeconds = (mixed.processor - local.processor) / loops;
    const double roundTrips = static_cast<double>(mixedCount.roundTrips - localCount.roundTrips) / loops;
    const double questions = static_cast<double>(mixedCount.questions - localCount.questions) / loops;
    const double ratio = seconds / alone.wall;
    state.counters["us/statement"] = seconds * 1e6;
    state.counters["us/floor"] = alone.wall * 1e6;
    state.counters["processor_us/statement"] = processorSeconds * 1e6;
    state.counters["processor_us/floor"] = alone.processor * 1e6;
    state.counters["round_trips/statement"] = roundTrips;
    state.counters["questions/statement"] = questions;
    state.counters["ratio"] = ratio;
    mostRoundTrips.Note(roundTrips, kind.name);
    // The row names the statement; its first word is enough here.
    const std::string floor = " us per " + std::string(kind.alone).substr(0, std::strcspn(kind.alone, " ")) +
                              (std::strchr(kind.alone, ';') ? " with SHOW WARNINGS" : " alone");
    const std::string name = std::string("server statement that ") + kind.name;
    Report({name,
            Fixed(seconds * 1e6, 1) + " us, " + Fixed(roundTrips, 2) + " round trips, " +
                Fixed(questions, 2) + " server statements",
            Fixed(alone.wall * 1e6, 1) + floor, ratio, kind.limit});
    Report({name + ", processor time", Fixed(processorSeconds * 1e6, 1) + " us",
            Fixed(alone.processor * 1e6, 1) + floor, processorSeconds / alone.processor, 0});
    // The same packet sent by the plain client: what the server's work on the debugger's statements
    // costs, told apart from the program's own.
    Report({name + ", against its packet", Fixed(seconds * 1e6, 1) + " us",
            Fixed(packet.wall * 1e6, 1) + " us per packet from the plain client", seconds / packet.wall, 0});
}

// The cost of debugging a loop: the cursor loop stepped without breakpoints against the server's own
// run of the same procedure, called by the plain client.
void BM_CursorLoop(benchmark::State& state) {
    const std::string block = "BEGIN\n  DECLARE t BIGINT;\n  CALL bench_cursor_loop(t);\nEND";
    TTimes stepped, native;
    for (auto _ : state) {
        stepped.KeepBest(TimedRun(state, block));
        native.KeepBest(TimesAlone("CALL bench_cursor_loop(@bench_total)", 1));
    }
    const long roundTrips = CountedRun(state, block).roundTrips;
    const double ratio = stepped.wall / native.wall;
    state.counters["ms/loop"] = stepped.wall * 1e3;
    state.counters["ms/native"] = native.wall * 1e3;
    state.counters["round_trips/loop"] = static_cast<double>(roundTrips);
    state.counters["ratio"] = ratio;
    Report({"cursor loop of 10,000 rows, stepped",
            Fixed(stepped.wall * 1e3, 2) + " ms, " + std::to_string(roundTrips) + " round trips",
            Fixed(native.wall * 1e3, 2) + " ms, the server's own run (CALL)", ratio, 0});
}

// Reports the most round trips of the kinds run before it.
void BM_MostRoundTrips(benchmark::State& state) {
    for (auto _ : state) {
    }
    Report({"most round trips of one server statement",
            Fixed(mostRoundTrips.count, 2) + " (" + mostRoundTrips.kind + ")", "1 round trip",
            mostRoundTrips.count, 2});
}

} // namespace

void RegisterBenchmarks() {
    // Each benchmark runs its passes itself, once each in a smoke run.
    const auto setUp = [](benchmark::internal::Benchmark* benchmark, int passes) {
        benchmark->Unit(benchmark::kMillisecond)->Iterations(Smoke() ? 1 : passes);
    };
    setUp(benchmark::RegisterBenchmark("RoundTrip", BM_RoundTrip), kRoundTripPasses);
    // A pass takes a tenth of a second, and the machine's speed moves by half between passes: the
    // best of five.
    setUp(benchmark::RegisterBenchmark("LocalStatements", BM_LocalStatements), 5);
    setUp(benchmark::RegisterBenchmark("LocalMoneyStatements", BM_LocalMoneyStatements), 5);
    setUp(benchmark::RegisterBenchmark("LocalStatementsInterpreterOnly", BM_LocalStatementsInterpreterOnly),
          5);
    setUp(benchmark::RegisterBenchmark("ServerStatements", BM_ServerStatements), kRoundTripPasses);
    for (const TStatementKind& kind : kStatementKinds)
        setUp(
            benchmark::RegisterBenchmark((std::string("StatementKind/") + kind.name).c_str(),
                                         [&kind](benchmark::State& state) { BM_StatementKind(state, kind); }),
            kRoundTripPasses);
    setUp(benchmark::RegisterBenchmark("MostRoundTrips", BM_MostRoundTrips), 1);
    // A stepped loop takes tens of milliseconds: the best of five.
    setUp(benchmark::RegisterBenchmark("CursorLoop", BM_CursorLoop), 5);
}

} // namespace bench
