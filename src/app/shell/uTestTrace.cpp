/*
 * Looks up the trace file anew at each use, while the hook that answers message boxes is installed
 * only at construction.
 */
#include "app/shell/uTestTrace.h"

#include <cstdlib>
#include <fstream>

namespace app {

namespace {

const char* TraceFile() {
    const char* file = std::getenv("VELTRANE_TRACE");
    // An empty variable counts as unset.
    return file && *file ? file : nullptr;
}

} // namespace

TTestTrace::TTestTrace() {
    if (!TraceFile()) return;
    answers_ = std::make_unique<ui::TDialogAnswers>([](const ui::TMessageRequest& request) {
        Write(request.caption + ": " + request.text);
        return ui::ButtonResult(request.defaultButton);
    });
}

void TTestTrace::Write(const std::string& line) {
    // Opened and closed for each line, so earlier lines stay in the file.
    if (const char* file = TraceFile()) std::ofstream(file, std::ios::app) << line << '\n' << std::flush;
}

} // namespace app
