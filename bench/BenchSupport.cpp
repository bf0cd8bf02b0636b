/*
 * Keeps the state that a benchmark program's measurements share: the smoke flag, the failure flag
 * and the list of summary figures, held in plain globals without a lock. Benchmarks hand in
 * figures through Report and mark trouble through Fail, which also shuts out later figures. The
 * main function sets the smoke flag before it registers benchmarks, and prints the kept figures
 * once they have run.
 */
#include "BenchSupport.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

bool smoke_ = false;
bool failed_ = false;
std::vector<TFigure> figures_;

} // namespace

bool Smoke() {
    return smoke_;
}

void SetSmoke(bool smoke) {
    smoke_ = smoke;
}

const testsupport::ServerSettings* Server() {
    const auto& settings = testsupport::TestServer();
    return settings ? &*settings : nullptr;
}

void Report(TFigure figure) {
    // A failed measurement gives no figure worth a line.
    if (failed_) return;
    figures_.push_back(std::move(figure));
}

void PrintFigures() {
    for (const TFigure& figure : figures_) {
        // The verdict compares the unrounded ratio: 1.204 against a limit of 1.2 prints as 1.20
        // and is still MISSED, while an exact tie is met.
        const char* verdict = figure.limit <= 0              ? "reference"
                              : figure.ratio <= figure.limit ? "met"
                                                             : "MISSED";
        std::printf("FIGURE\t%s\t%s\t%s\t%s\t%s\t%s\n", figure.name.c_str(), figure.figure.c_str(),
                    figure.floor.c_str(), Fixed(figure.ratio, 2).c_str(),
                    figure.limit > 0 ? ("<= " + Fixed(figure.limit, 2)).c_str() : "-", verdict);
    }
}

void Fail(benchmark::State& state, const std::string& message) {
    failed_ = true;
    state.SkipWithError(message.c_str());
}

bool Failed() {
    return failed_;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProcessorNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    // User and kernel time are added, so this can grow faster than the wall clock when several
    // threads run.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace bench
