/*
 * Holds the main window's commands as data: one table describes the actions, another arranges
 * their names under the top-level menus. CreateMainActions turns the first table into live action
 * objects and returns them keyed by name. The name is the only link between the two tables and
 * that map, so renaming an action means changing its table row, its menu entries and each lookup
 * by name together.
 */
#include "app/shell/fuMainActions.h"

#include "platform/ui/controls/Actions.h"
#include "platform/ui/messages/ShortCuts.h"

namespace app {

// Each row gives name, category, caption and shortcut, in that order. Names must be unique because
// they become map keys, and no shortcut is used twice. An empty category or shortcut is allowed,
// but a shortcut must not be null, since its first character is read. Some actions, such as
// aToggleBreakPoint with F5, appear in no menu below.
const std::vector<TMainActionEntry> kMainActions = {
    {"aRun", "Debug", "Run", "F9"},
    {"aStepInto", "Debug", "Step into", "F7"},
    {"aStepOver", "Debug", "Step over", "F8"},
    {"aRunToCursor", "Debug", "Run to cursor", "F4"},
    {"aPause", "Debug", "Pause", ""},
    {"aReset", "Debug", "Reset", "Ctrl+F2"},
    {"aCompile", "Tools", "Compile", "Ctrl+F9"},
    {"aEvaluate", "Tools", "Evaluate", "Ctrl+F7"},
    {"aAddWatchAtCursor", "", "Add watch at cursor", "Ctrl+F5"},
    {"aToggleBreakPoint", "", "Toggle breakpoint", "F5"},
    {"aSQLWindow", "Tools", "SQL", "F11"},
    {"aMonitor", "Tools", "Show monitor", "Shift+Ctrl+F12"},
    {"aInternalCheck", "Tools", "Internal check...", ""},
    {"aOptions", "Tools", "Options...", ""},
    {"aNewDebugSession", "File", "New debug session", ""},
    {"aStoreToServer", "File", "Store routine", "Ctrl+S"},
    {"aStoreAllToServer", "File", "Store all routines", "Shift+Ctrl+S"},
    {"aCreateProcedure", "File", "Create procedure...", ""},
    {"aCreateFunction", "File", "Create function...", ""},
    {"aRefreshFromServer", "File", "Refresh", ""},
    {"aExit", "File", "E&xit", ""},
    {"aCloseTab", "Tabs", "Close", "Ctrl+W"},
    {"aFind", "Editing", "Find...", "Ctrl+F"},
    {"aReplace", "Editing", "Replace...", "Ctrl+R"},
    {"aSearchAgain", "Editing", "Search again", "F3"},
    {"aGoToLine", "", "Go to line number...", "Alt+G"},
    {"aShowMainPage", "View", "Show Main", "Ctrl+F1"},
    {"aShowBreakpoints", "View", "Breakpoints", "Ctrl+Alt+B"},
    {"aShowCallStack", "View", "Call stack", "Ctrl+Alt+S"},
    {"aShowWatches", "View", "Watches", "Ctrl+Alt+W"},
    {"aShowLocalVariables", "View", "Local variables", "Ctrl+Alt+L"},
    {"aShowOutput", "View", "Output", "Ctrl+Alt+O"},
    {"aShowBrowser", "View", "Schema browser", "F12"},
    {"aSyntaxHelp", "View", "MySQL reference manual", "Ctrl+H"},
    {"aTopicSearch", "", "Topic search", "F1"},
    {"aHelp", "", "Quick Start (online resource)", ""},
    {"aAbout", "", "About", ""},
    {"aOpenSource", "Explorer", "Open", ""},
    {"aGenerateDebugScript", "Explorer", "Configure environment for debug this routine", ""},
    {"aDropRoutine", "Explorer", "Drop", ""},
    {"aRefreshExplorer", "Explorer", "Refresh schema", ""},
};

// The Edit menu is the common data module's; it is built in its place between File and Search.
const std::vector<TMainMenuEntry> kMainMenu = {
    {"&File",
     {"aNewDebugSession", "-", "aCreateProcedure", "aCreateFunction", "-", "aStoreToServer",
      "aStoreAllToServer", "-", "aRefreshFromServer", "-", "aExit"}},
    {"&Edit", {}},
    {"&Search", {"aFind", "aReplace", "aSearchAgain", "-", "aGoToLine"}},
    {"&View",
     {"aShowMainPage", "-", "aShowBrowser", "-", "aShowBreakpoints", "aShowCallStack", "aShowWatches",
      "aShowLocalVariables", "aShowOutput"}},
    {"&Run",
     {"aRun", "-", "aStepInto", "aStepOver", "aRunToCursor", "-", "aPause", "aReset", "-", "aEvaluate",
      "aAddWatchAtCursor"}},
    {"&Tools", {"aCompile", "-", "aSQLWindow", "-", "aInternalCheck", "-", "aOptions"}},
    {"&Help", {"aHelp", "-", "aSyntaxHelp", "-", "aAbout"}},
};

// Walks the table in order, so the actions join the list in row order, while the returned map
// sorts them by name. The map holds plain pointers and frees nothing when it goes.
std::map<std::string, ui::TAction*> CreateMainActions(ui::TComponent* owner, ui::TActionList& list) {
    std::map<std::string, ui::TAction*> actions;
    for (const TMainActionEntry& entry : kMainActions) {
        auto* action = new ui::TAction(owner);
        action->SetName(entry.name);
        action->SetCategory(entry.category);
        action->SetCaption(entry.caption);
        // An empty text ends at its first character, so aPause skips this step, while aRun has
        // "F9" converted to a key code.
        if (*entry.shortCut) action->SetShortCut(ui::TextToShortCut(entry.shortCut));
        action->SetActionList(&list);
        // A repeated name would replace the earlier pointer here, leaving that action in the list
        // but out of reach through the map.
        actions[entry.name] = action;
    }
    // The table has no column for hints, so this one is set afterwards. at() throws if the aExit
    // row is renamed or removed.
    actions.at("aExit")->SetHint("Exit|Quits the application");
    return actions;
}

} // namespace app
