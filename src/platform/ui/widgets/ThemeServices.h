// The visual-styles services: theme classes opened by name, their parts drawn in our own artwork.
#pragma once

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/Region.h"

#include <cstdint>
#include <string_view>

namespace ui {

// A theme class opened for drawing; 0 is none. Every window shares one theme, so a class is opened
// by name alone.
using HTHEME = std::intptr_t;

// True while visual styles are on (ThemesEnabled).
bool IsAppThemed();

// Opens one of the classes "Button", "Combobox", "Explorerbar", "Spin", "Tab", "Toolbar" and
// "Window" (case does not matter); 0 while visual styles are off or for any other name.
HTHEME OpenThemeData(std::string_view className);
void CloseThemeData(HTHEME theme);

// Parts and states of the classes, as the window system numbers them.
namespace themeparts {
inline constexpr int TABP_TABITEM = 1, TABP_TABITEMLEFTEDGE = 2, TABP_TABITEMRIGHTEDGE = 3, TABP_PANE = 9,
                     TABP_BODY = 10;
inline constexpr int BP_PUSHBUTTON = 1, BP_GROUPBOX = 4;
inline constexpr int TP_BACKGROUND = 0, TP_BUTTON = 1;
inline constexpr int CP_DROPDOWNBUTTON = 1;
inline constexpr int SPNP_UP = 1, SPNP_DOWN = 2, SPNP_UPHORZ = 3, SPNP_DOWNHORZ = 4;
inline constexpr int EBP_HEADERPIN = 3;
// Window parts 13 to 24: system, minimise, maximise, close and restore buttons, help button.
inline constexpr int WP_SYSBUTTON = 13, WP_MDISYSBUTTON = 14, WP_MINBUTTON = 15, WP_MDIMINBUTTON = 16,
                     WP_MAXBUTTON = 17, WP_CLOSEBUTTON = 18, WP_SMALLCLOSEBUTTON = 19, WP_MDICLOSEBUTTON = 20,
                     WP_RESTOREBUTTON = 21, WP_MDIRESTOREBUTTON = 22, WP_HELPBUTTON = 23,
                     WP_MDIHELPBUTTON = 24;
// Common states: normal, hot, pressed, disabled; 5 is a window button of an inactive window, 3 a
// selected tab.
inline constexpr int TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4, TS_INACTIVE = 5;
} // namespace themeparts

// Draws a part of the class in one of its states over `rect`, only inside `clip` when given. Tab
// items are drawn standing on their lower edge, open there to join the pane below them.
void DrawThemeBackground(HTHEME theme, TCanvas& canvas, int part, int state, const TRect& rect,
                         const TRect* clip = nullptr);
// Where a part's content (text, image) goes inside `rect`.
TRect GetThemeBackgroundContentRect(HTHEME theme, int part, int state, const TRect& rect);
// The pixels of `rect` the part covers (a tab's rounded corners leave theirs out).
TRegion GetThemeBackgroundRegion(HTHEME theme, int part, int state, const TRect& rect);

} // namespace ui
