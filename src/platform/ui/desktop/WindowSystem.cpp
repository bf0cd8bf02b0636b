#include "platform/ui/desktop/WindowSystem.h"

#include "platform/ui/desktop/TerminationSignals.h"
#include "platform/ui/windows/Application.h"

#include <QApplication>
#include <QFont>

#include <csignal>

namespace ui {

struct TWindowSystem::TState {
    TState(int& argc, char** argv) : application(argc, argv) {}
    QApplication application;
    // Ending the desktop session closes the program as closing its main window does, keeping what
    // that keeps; with no application yet there is nothing to keep.
    TTerminationSignals terminationSignals{[](int signal) {
        if (Application) return Application->EndSession();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }};
};

TWindowSystem::TWindowSystem(int& argc, char** argv) : state_(std::make_unique<TState>(argc, argv)) {
    // The face and size every control starts from, whatever the desktop's settings.
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    QApplication::setFont(font);
    // The program decides when it ends (its main form closes), not the last window.
    QApplication::setQuitOnLastWindowClosed(false);
}

TWindowSystem::~TWindowSystem() = default;

} // namespace ui
