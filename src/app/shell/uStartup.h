// What the units of the program set up before its main block runs.
#pragma once

namespace app {

// Registers the GIF picture class (".gif" and the "GIF Image" clipboard format), installs the hand
// and drag cursors among the screen cursors and gives the application its title.
void InitializeUnits();

} // namespace app
