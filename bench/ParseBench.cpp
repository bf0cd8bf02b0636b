// Parse and compile: routine texts as the server gives them back turned into runnable models, against
// the server's own time to CREATE the same routines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchDatabase.h"
#include "BenchSupport.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBAProgram.h"
#include "parser/uMySqlGrammar.h"
#include "parser/uParser.h"
#include "platform/rtl/Utf.h"
#include "RoutineCorpus.h"

namespace bench {
namespace {

struct TLoadedRoutine {
    std::string name; // quoted and schema-qualified
    bool function = false;
    std::u16string text;
    size_t bytes = 0; // of the UTF-8 text
    int statements = 0;
};

// The corpus, created on the server once and read back with SHOW CREATE.
struct TCorpus {
    std::unique_ptr<TBenchDatabase> database;
    std::vector<TLoadedRoutine> routines;
    size_t bytes = 0;
    int statements = 0;
    double createSeconds = 0; // the server's time to CREATE all of them
    // The routines' texts with one token too many: the server reads each whole, answers a syntax
    // error at its end and stores nothing.
    std::vector<std::string> serverParseTexts;
    size_t serverParseBytes = 0;     // of the texts as created, without the token too many
    double serverParseSeconds = 1e9; // the best pass of the server parsing all of them
    double ServerParseMBps() const {
        return static_cast<double>(serverParseBytes) / serverParseSeconds / 1e6;
    }
};

// One pass of the server parsing every text; keeps the best pass.
void ServerParsePass(TCorpus& corpus) {
    auto& session = corpus.database->Session();
    const double start = Now();
    for (const std::string& text : corpus.serverParseTexts) {
        try {
            session.Execute(text);
        } catch (const testsupport::ServerError& error) {
            if (error.code != 1064) throw;
        }
    }
    corpus.serverParseSeconds = std::min(corpus.serverParseSeconds, Now() - start);
}

TCorpus& Corpus() {
    static TCorpus corpus = [] {
        TCorpus loaded;
        loaded.database = std::make_unique<TBenchDatabase>("parse");
        auto& session = loaded.database->Session();
        const auto generated = Smoke() ? GenerateCorpus(3, 40) : GenerateCorpus(300, 2000);
        const double start = Now();
        for (const TCorpusRoutine& routine : generated)
            session.Execute(routine.text);
        loaded.createSeconds = Now() - start;
        for (const TCorpusRoutine& routine : generated) {
            loaded.serverParseTexts.push_back(routine.text + " END");
            loaded.serverParseBytes += routine.text.size();
            const std::string kind = routine.function ? "FUNCTION" : "PROCEDURE";
            const auto rows = session.Query("SHOW CREATE " + kind + " " + routine.name);
            const std::string text = rows.at(0).at(2).value_or("");
            TLoadedRoutine item{"`" + loaded.database->name + "`.`" + routine.name + "`", routine.function,
                                rtl::Utf8ToUtf16(text), text.size(), StatementCount(text)};
            loaded.bytes += item.bytes;
            loaded.statements += item.statements;
            loaded.routines.push_back(std::move(item));
        }
        for (int pass = 0; pass < (Smoke() ? 1 : 3); ++pass)
            ServerParsePass(loaded);
        return loaded;
    }();
    return corpus;
}

// Tokenizing alone: one token list per routine, as a parse makes it.
void TokenizeCorpus(const TCorpus& corpus) {
    const auto& parser = parser::GrammarParserCache().GetParser<parser::TMySqlGrammar>();
    for (const TLoadedRoutine& routine : corpus.routines) {
        parser::TCompositeToken tokens;
        parser.Tokenize(tokens, routine.text);
        benchmark::DoNotOptimize(tokens.Last());
    }
}

void Parse(const TLoadedRoutine& routine) {
    parser::TMySqlGrammar grammar;
    grammar.SetParseMode(parser::pmStatements);
    parser::GrammarParserCache().GetParser<parser::TMySqlGrammar>().Parse(grammar, routine.text);
    benchmark::DoNotOptimize(grammar.Children()[0]);
}

// One program per pass, as a debugging session loads its routines afresh.
// Not inlined: profiles collect this one call.
[[gnu::noinline]] void ParseAndCompile(engine::TDBAProgram& program, const TLoadedRoutine& routine) {
    engine::TRoutine& loaded = routine.function ? program.AddFunction(routine.name, routine.text)
                                                : program.AddProcedure(routine.name, routine.text);
    loaded.Compile();
}

struct TPass {
    double seconds = 0;
    double megabytesPerSecond = 0;
    double microsecondsPerStatement = 0;
};

TPass parsePass, compilePass;

// Each figure is the best pass, as the server's is: on a shared machine noise only ever adds time.
// `between` runs after each pass, outside the timing.
template <class Body, class Between = void (*)(TCorpus&)>
void RunPasses(
    benchmark::State& state, TPass& pass, Body body, Between between = [](TCorpus&) {}) {
    TCorpus& corpus = Corpus();
    double best = 1e9;
    for (auto _ : state) {
        const double start = Now();
        try {
            body(corpus);
        } catch (const rtl::Exception& error) {
            Fail(state, error.Message());
            return;
        }
        best = std::min(best, Now() - start);
        state.PauseTiming();
        between(corpus);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(corpus.bytes * state.iterations()));
    state.counters["us/statement"] = best / corpus.statements * 1e6;
    state.counters["routines"] = static_cast<double>(corpus.routines.size());
    pass.seconds = best;
    pass.megabytesPerSecond = static_cast<double>(corpus.bytes) / pass.seconds / 1e6;
    pass.microsecondsPerStatement = pass.seconds / corpus.statements * 1e6;
}

TPass tokenizePass;

void BM_Tokenize(benchmark::State& state) {
    RunPasses(state, tokenizePass, TokenizeCorpus);
    Report({"tokenize alone", Fixed(tokenizePass.megabytesPerSecond, 1) + " MB/s",
            Fixed(Corpus().ServerParseMBps(), 1) + " MB/s server parse",
            Corpus().ServerParseMBps() / tokenizePass.megabytesPerSecond, 0});
}

void BM_Parse(benchmark::State& state) {
    RunPasses(state, parsePass, [](TCorpus& corpus) {
        for (const TLoadedRoutine& routine : corpus.routines)
            Parse(routine);
    });
}

void BM_ParseCompile(benchmark::State& state) {
    auto connection = Corpus().database->Connect();
    // The server parses the corpus again between passes, so that both figures see the same moments
    // of a shared machine.
    RunPasses(
        state, compilePass,
        [&](TCorpus& corpus) {
            engine::TDBAProgram program(std::make_shared<engine::TSchema>(), connection);
            for (const TLoadedRoutine& routine : corpus.routines)
                ParseAndCompile(program, routine);
        },
        ServerParsePass);
}

// One pass alone, for scripts/bench to count its instructions under callgrind (ParseAndCompile's
// calls): unlike its time, the count does not move with the machine's load.
void BM_ParseCompileOnce(benchmark::State& state) {
    auto connection = Corpus().database->Connect();
    for (auto _ : state) {
        engine::TDBAProgram program(std::make_shared<engine::TSchema>(), connection);
        for (const TLoadedRoutine& routine : Corpus().routines)
            ParseAndCompile(program, routine);
    }
}

// The slowest routine per KB, each timed alone over enough repeats to be read on the clock.
void BM_SlowestRoutine(benchmark::State& state) {
    TCorpus& corpus = Corpus();
    auto connection = corpus.database->Connect();
    double worst = 0;
    std::string worstName;
    for (auto _ : state) {
        for (const TLoadedRoutine& routine : corpus.routines) {
            // The best of three windows: on a shared machine noise only ever adds time.
            double seconds = 1e9;
            for (int window = 0; window < (Smoke() ? 1 : 3); ++window) {
                int repeats = 0;
                const double start = Now();
                do {
                    engine::TDBAProgram program(std::make_shared<engine::TSchema>(), connection);
                    ParseAndCompile(program, routine);
                    ++repeats;
                } while (Now() - start < (Smoke() ? 0 : 0.002));
                seconds = std::min(seconds, (Now() - start) / repeats);
            }
            const double msPerKB = seconds * 1e3 / (routine.bytes / 1024.0);
            if (msPerKB > worst) {
                worst = msPerKB;
                worstName = routine.name;
            }
        }
    }
    state.counters["worst_ms/KB"] = worst;
    state.SetLabel(worstName);
    const double createMBps = corpus.bytes / corpus.createSeconds / 1e6;
    Report({"parse alone",
            Fixed(parsePass.megabytesPerSecond, 1) + " MB/s, " +
                Fixed(parsePass.microsecondsPerStatement, 2) + " us/stmt",
            "20 MB/s (target)", 20 / parsePass.megabytesPerSecond, 0});
    Report({"parse + compile",
            Fixed(compilePass.megabytesPerSecond, 1) + " MB/s, " +
                Fixed(compilePass.microsecondsPerStatement, 2) + " us/stmt",
            "20 MB/s (stretch)", 20 / compilePass.megabytesPerSecond, 0});
    Report({"slowest routine", Fixed(worst, 3) + " ms/KB", "1 ms/KB (target)", worst, 1});
    const double serverParseMBps = corpus.ServerParseMBps();
    Report({"parse + compile against the server's parse", Fixed(compilePass.megabytesPerSecond, 1) + " MB/s",
            Fixed(serverParseMBps, 1) + " MB/s server parse",
            serverParseMBps / compilePass.megabytesPerSecond, 1});
    Report({"server CREATE (reference)", Fixed(createMBps, 1) + " MB/s",
            Fixed(compilePass.megabytesPerSecond, 1) + " MB/s parse+compile",
            compilePass.seconds / corpus.createSeconds, 0});
}

// Compile time per KB as one routine grows: it must stay flat.
void BM_CompileScaling(benchmark::State& state) {
    auto connection = Corpus().database->Connect();
    const std::vector<size_t> sizes = Smoke() ? std::vector<size_t>{1024, 4096}
                                              : std::vector<size_t>{1024, 16 * 1024, 256 * 1024, 1024 * 1024};
    std::vector<TLoadedRoutine> routines;
    for (const size_t size : sizes) {
        const TCorpusRoutine generated = RoutineOfSize("bench_scaling", size);
        routines.push_back({"`" + Corpus().database->name + "`.`" + generated.name + "`", false,
                            rtl::Utf8ToUtf16(generated.text), generated.text.size(),
                            StatementCount(generated.text)});
    }
    // The sizes take turns in slices of about a tenth of a second, so that a busy moment of a shared
    // machine falls on all of them alike. Each size keeps its best slice's time per run: a best single
    // run would favour the small sizes, whose slices hold a thousand runs where a 1 MB slice holds two.
    std::vector<double> best(sizes.size(), 1e9);
    for (auto _ : state) {
        for (int round = 0; round < (Smoke() ? 1 : 20); ++round) {
            for (size_t i = 0; i < routines.size(); ++i) {
                double compiling = 0;
                int runs = 0;
                const double sliceStart = Now();
                do {
                    const double runStart = Now();
                    engine::TDBAProgram program(std::make_shared<engine::TSchema>(), connection);
                    try {
                        ParseAndCompile(program, routines[i]);
                    } catch (const rtl::Exception& error) {
                        Fail(state, error.Message());
                        return;
                    }
                    compiling += Now() - runStart;
                    ++runs;
                } while (!Smoke() && Now() - sliceStart < 0.1);
                best[i] = std::min(best[i], compiling / runs);
            }
        }
    }
    std::vector<double> msPerKB;
    for (size_t i = 0; i < routines.size(); ++i) {
        msPerKB.push_back(best[i] * 1e3 / (static_cast<double>(routines[i].bytes) / 1024.0));
        state.counters[std::to_string(sizes[i] / 1024) + "K_ms/KB"] = msPerKB.back();
    }
    const double largestSeconds = best.back();
    const double smallest = msPerKB.front(), largest = msPerKB.back();
    const std::string largestName = std::to_string(sizes.back() / 1024) + " KB";
    for (size_t i = 0; i < sizes.size(); ++i)
        Report({"compile per KB, " + std::to_string(sizes[i] / 1024) + " KB routine",
                Fixed(msPerKB[i], 4) + " ms/KB", Fixed(smallest, 4) + " ms/KB at 1 KB", msPerKB[i] / smallest,
                0});
    // Against the second size, where the fixed costs of a routine no longer show.
    Report({"compile growth, " + largestName + " against " + std::to_string(sizes[1] / 1024) + " KB",
            Fixed(largest, 4) + " ms/KB", Fixed(msPerKB[1], 4) + " ms/KB", largest / msPerKB[1], 1.5});
    Report({"parse + compile of " + largestName, Fixed(largestSeconds, 3) + " s", "2 s (target)",
            largestSeconds / 2, Smoke() ? 0.0 : 1.0});
}

} // namespace

void RegisterBenchmarks() {
    const auto setUp = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond);
        if (Smoke()) benchmark->Iterations(1);
    };
    // A fixed count: the figure is reported once.
    setUp(benchmark::RegisterBenchmark("Tokenize", BM_Tokenize)->Iterations(10));
    setUp(benchmark::RegisterBenchmark("Parse", BM_Parse)->Iterations(5));
    setUp(benchmark::RegisterBenchmark("ParseCompile", BM_ParseCompile)->Iterations(5));
    setUp(benchmark::RegisterBenchmark("ParseCompileOnce", BM_ParseCompileOnce)->Iterations(1));
    setUp(benchmark::RegisterBenchmark("SlowestRoutine", BM_SlowestRoutine)->Iterations(1));
    setUp(benchmark::RegisterBenchmark("CompileScaling", BM_CompileScaling)->Iterations(1));
}

} // namespace bench
