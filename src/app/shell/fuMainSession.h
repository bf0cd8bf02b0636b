// What the main window saves and restores per connection: the open modules and the main block.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/messages/Types.h"

namespace engine {
class TBreakPoints;
}
namespace rtl {
class TSettings;
}

namespace app {

// What the main window remembers per connection between runs of the program.
struct TSessionState {
    struct TModule {
        std::string identifier; // the routine's qualified name as the routine holds it
        int kind = 0;           // 1 procedure, 2 function

        bool operator==(const TModule&) const = default;
    };

    std::u16string mainText;
    std::string watches; // comma text of UTF-8 expressions
    std::vector<TModule> modules;
    int activeModule = 0;
    std::u16string sqlText;

    bool operator==(const TSessionState&) const = default;
};

// The main block a connection without a session starts with.
std::u16string DefaultMainText();

std::string SessionKey(const std::string& connectionDescription);

// Writes the session afresh (the old key goes with all its subkeys), breakpoints included, with a
// new mark of this save, which it returns.
std::string SaveSession(rtl::TSettings& settings, const std::string& connectionDescription,
                        const TSessionState& state, const engine::TBreakPoints& breakpoints);

// The mark of the session's last save; empty where none is stored.
std::string SavedSessionStamp(rtl::TSettings& settings, const std::string& connectionDescription);
// Whether another process saved the session after this one read it with the mark `loadedStamp`:
// saving now would lose that process's work.
bool SavedElsewhereSince(rtl::TSettings& settings, const std::string& connectionDescription,
                         const std::string& loadedStamp);

// Reads the session into `state`, which starts as a first run's, and replaces the breakpoint list by
// the stored one. Missing values keep the defaults. A value that cannot be read raises; what was
// read before it stays in `state` and the list.
void LoadSession(rtl::TSettings& settings, const std::string& connectionDescription, TSessionState& state,
                 engine::TBreakPoints& breakpoints);

// The editor and completion options (the process-wide switches the options dialog edits), under
// their own key, the same for every connection. Loading leaves a switch without a stored value as it
// is.
void SaveEditorOptions(rtl::TSettings& settings);
void LoadEditorOptions(rtl::TSettings& settings);

// The string value, or the default when the key or the value is missing; the key is not created.
std::string ReadRegString(rtl::TSettings& settings, const std::string& key, const std::string& name,
                          const std::string& defaultValue);
// Creates the key when missing.
void WriteRegString(rtl::TSettings& settings, const std::string& key, const std::string& name,
                    const std::string& text);

// Where a new process's main window goes: a step down and right of the window it was started from,
// back at the work area's top left where that step would leave the area.
ui::TRect CascadedBounds(const ui::TRect& from, const ui::TRect& workArea);
// Starts the program again, its main window cascaded from `window`.
void StartCascadedInstance(const ui::TRect& window);
// The window the process was started from by StartCascadedInstance, if it was.
std::optional<ui::TRect> CascadeOrigin();

} // namespace app
