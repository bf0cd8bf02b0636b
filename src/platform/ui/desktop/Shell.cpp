/*
 * Passes addresses, files and programs to the desktop through Qt, and finds the running executable
 * through /proc. ShellOpen first consults one process-wide opener, which TShellOpenScope swaps in
 * and puts back, so nested scopes must end in reverse order.
 */
#include "platform/ui/desktop/Shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <unistd.h>

#include <climits>

namespace ui {

namespace {

TShellOpener& Opener() {
    static TShellOpener opener;
    return opener;
}

} // namespace

bool ShellOpen(const std::string& target) {
    if (const TShellOpener& opener = Opener()) return opener(target);
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
}

bool StartDetachedProcess(const std::string& program) {
    return QProcess::startDetached(QString::fromStdString(program), {});
}

std::string ProgramFileName() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string takes its length from the result; a failure
    // (-1) gives an empty string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TShellOpenScope::TShellOpenScope(TShellOpener opener) : previous_(std::move(Opener())) {
    Opener() = std::move(opener);
}

TShellOpenScope::~TShellOpenScope() {
    Opener() = std::move(previous_);
}

} // namespace ui
