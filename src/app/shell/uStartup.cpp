/*
 * Runs the start-up steps in order: picture class, cursors, then the main form's unit.
 */
#include "app/shell/uStartup.h"

#include "app/shell/fuMain.h"
#include "imaging/uAppUtils.h"
#include "imaging/uGIFImage.h"

namespace app {

void InitializeUnits() {
    imaging::RegisterGIFImage();
    imaging::InstallUxCursors();
    InitializeMainUnit();
}

} // namespace app
