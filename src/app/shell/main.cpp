// The program's main block: the hint machinery, the connection dialog and, once connected, the main
// window and the message loop.

#include "app/common/duVeltraneCommon.h"
#include "app/common/uHintWindow.h"
#include "app/dialogs/fuConnection.h"
#include "app/shell/fuMain.h"
#include "app/shell/uStartup.h"
#include "app/shell/uTestTrace.h"
#include "platform/rtl/Memory.h"
#include "platform/ui/desktop/WindowSystem.h"
#include "platform/ui/widgets/Themes.h"
#include "platform/ui/windows/Application.h"

#include <exception>

int main(int argc, char** argv) {
    rtl::KeepFreedMemory();
    ui::TWindowSystem windowSystem(argc, argv);
    ui::TApplication application;
    // The program draws its controls with visual styles, the docking panels' Themed look among them.
    ui::SetThemesEnabled(true);
    app::InitializeUnits();
    app::InstallHintWindow();
    app::InstallHintTuner(false);
    const app::TTestTrace trace;
    try {
        app::GlobalConnection = app::ShowConnectionDialog();
    } catch (const std::exception& error) {
        // The connection made after OK failed after all: nothing to debug, so the program ends.
        application.ShowException(error);
        return 1;
    }
    if (app::GlobalConnection) {
        app::dmVeltraneCommon = new app::TdmVeltraneCommon(&application);
        application.CreateForm<app::TfmMain>();
    }
    // Without a main form (the dialog was cancelled) there is nothing to run.
    if (application.MainForm()) application.Run();
    app::GlobalConnection = nullptr;
    return 0;
}
