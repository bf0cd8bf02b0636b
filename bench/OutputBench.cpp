// A run whose store raises a note on every pass, against the same run whose store raises none: through
// the facade and its debug thread over the program's own connection, once with the messages kept as
// they come and once listed by the Output window (offscreen), its wait pumping messages as the main
// window's does. Every note stays a line of its own.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/adapter/uDBAMyDataConnection.h"
#include "app/views/fruOutput.h"
#include "BenchDatabase.h"
#include "BenchSupport.h"
#include "core/uMultiNotifier.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/debugger/uVeltrane.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "support/UiTest.h"

namespace bench {
namespace {

int Passes() {
    return Smoke() ? 20 : 20000;
}

// i + 0.0001 has four decimals, cut to three with note 1265 on every pass; i + 0.001 fits.
std::string StoreLoop(int passes, const char* addend) {
    return rtl::Format("BEGIN\n"
                       "  DECLARE i INT DEFAULT 0;\n"
                       "  DECLARE d DECIMAL(10,3);\n"
                       "  WHILE i < %d DO\n"
                       "    SET i = i + 1;\n"
                       "    SET d = i + %s;\n"
                       "  END WHILE;\n"
                       "END",
                       passes, addend);
}

constexpr const char* kNoted = "0.0001";
constexpr const char* kQuiet = "0.001";

// The program's debugger over the benchmark's database, the Output window in a shown form beside it.
struct TSession {
    TBenchDatabase database{"output"};
    std::unique_ptr<ui::TApplication> application;
    std::shared_ptr<core::IDBAConnection> connection;
    std::unique_ptr<engine::TVeltrane> veltrane;
    std::unique_ptr<ui::TForm> form;
    // The messages when the Output window does not list them.
    std::vector<std::shared_ptr<core::IEvent>> kept;
    int notes = 0;
    bool pumping = false;

    TSession() {
        uitest::EnsureApplication();
        application = std::make_unique<ui::TApplication>();
        const testsupport::ServerSettings& server = *Server();
        connection = app::CreateDBAConnection(server.host, server.user, server.password, database.name,
                                              static_cast<int>(server.port));
        connection->Connect();
        const auto nothing = [](engine::TVeltrane&) {};
        // As the main window waits: the wait pumps the window system's messages.
        veltrane = std::make_unique<engine::TVeltrane>(
            connection, nothing, nothing, nothing,
            [this](engine::TVeltrane&) {
                if (pumping) application->ProcessMessages();
            },
            nothing);
        form = std::make_unique<ui::TForm>(nullptr);
        form->SetBounds(0, 0, 900, 200);
        form->Show();
        veltrane->Messages().AddHandler(core::TEventHandler::Of<&TSession::Keep>(this));
    }
    ~TSession() {
        veltrane->Messages().RemoveHandler(core::TEventHandler::Of<&TSession::Keep>(this));
        // At the process's exit Qt's own statics are gone: the windows go with the process.
        (void)form.release();
        (void)application.release();
    }

    void Keep(const std::shared_ptr<core::IEvent>& event) {
        const auto message = engine::AsDebuggMessage(event);
        if (message && message->GetKind() == engine::mkNote) ++notes;
        if (!pumping) kept.push_back(event);
    }
};

TSession& Session() {
    static TSession session;
    return session;
}

struct TRun {
    double seconds = 1e9;
    // Notes the run listed, and lines Output holds.
    int notes = 0;
    int lines = 0;
};

// One run of the main block, compiled beforehand; `output` lists its messages, else they are kept.
TRun TimedRun(benchmark::State& state, app::TfrmOutput* output) {
    TSession& session = Session();
    session.pumping = output != nullptr;
    if (output) output->Clear();
    session.kept.clear();
    session.notes = 0;
    session.application->ProcessMessages();
    const double start = Now();
    session.veltrane->Start(false);
    // What the run posted to the window is shown before the run counts as done.
    if (output) session.application->ProcessMessages();
    const double seconds = Now() - start;
    try {
        session.veltrane->CheckError();
    } catch (const rtl::Exception& error) {
        Fail(state, error.Message());
    }
    return {seconds, session.notes, output ? output->lvItems->Items().Count() : 0};
}

void Compile(const std::string& text) {
    engine::TRoutine& main = Session().veltrane->MainRoutine();
    main.SetText(rtl::Utf8ToUtf16(text));
    main.Compile();
}

// The noted run against the quiet one, by turns; `listed`: the Output window lists the messages.
void BM_NotedLoop(benchmark::State& state, bool listed) {
    const int passes = Passes();
    TSession& session = Session();
    std::unique_ptr<app::TfrmOutput> output;
    if (listed) {
        output = std::make_unique<app::TfrmOutput>(nullptr, session.veltrane.get(), nullptr);
        output->SetParent(session.form.get());
        output->SetAlign(ui::alClient);
    }
    TRun quiet, noted;
    for (auto _ : state) {
        Compile(StoreLoop(passes, kQuiet));
        const TRun quietRun = TimedRun(state, output.get());
        if (quietRun.seconds < quiet.seconds) quiet = quietRun;
        Compile(StoreLoop(passes, kNoted));
        const TRun notedRun = TimedRun(state, output.get());
        if (notedRun.seconds < noted.seconds) noted = notedRun;
    }
    if (noted.notes != passes) Fail(state, "notes listed: " + std::to_string(noted.notes));
    // Two of the facade's own: "Debugging started" and "Debugging completed".
    if (listed && noted.lines != passes + 2) Fail(state, "Output lines: " + std::to_string(noted.lines));
    state.counters["ms/noted"] = noted.seconds * 1e3;
    state.counters["ms/quiet"] = quiet.seconds * 1e3;
    state.counters["us/note"] = (noted.seconds - quiet.seconds) / passes * 1e6;
    const std::string what = listed ? ", Output listing them" : ", messages kept";
    Report({"loop with a note each pass" + what,
            Fixed(noted.seconds * 1e3, 1) + " ms for " + std::to_string(passes) + " notes",
            Fixed(quiet.seconds * 1e3, 1) + " ms, the same loop without the note",
            noted.seconds / quiet.seconds, 2});
}

} // namespace

void RegisterBenchmarks() {
    const auto setUp = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->Iterations(Smoke() ? 1 : 10);
    };
    setUp(benchmark::RegisterBenchmark("NotedLoop/kept",
                                       [](benchmark::State& state) { BM_NotedLoop(state, false); }));
    setUp(benchmark::RegisterBenchmark("NotedLoop/listed",
                                       [](benchmark::State& state) { BM_NotedLoop(state, true); }));
}

} // namespace bench
