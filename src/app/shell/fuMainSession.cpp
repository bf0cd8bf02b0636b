/*
 * Stores and restores what the main window had open for a connection, keeps the editor switches,
 * and hands a window position to a newly started process. Each connection has its own key, with
 * plain values for texts and numbered subkeys for modules and breakpoints. SaveSession rewrites
 * that key as a whole and returns a fresh stamp. SavedElsewhereSince compares a remembered stamp
 * with the stored one, so it must be asked before the next save replaces it. Editor switches have
 * a separate key, and the window position travels in an environment variable.
 */
#include "app/shell/fuMainSession.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "app/common/uWindowFileHelpers.h"
#include "app/completion/uCodeCompletionOptions.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "engine/debugger/uBreakPoints.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Settings.h"
#include "platform/rtl/Utf.h"

namespace app {
namespace {

// For example, the third module of a session is under its key at Modules\2, as numbering starts at
// 0.
std::string SubKey(const std::string& sessionKey, const char* list, int index) {
    return sessionKey + "\\" + list + "\\" + std::to_string(index);
}

// A number as the text it is stored as; anything else counts as 0.
int TextToIntOrZero(const std::string& text) {
    // The whole text must be a number: "12" gives 12, while "12x", " 3", an empty text and a
    // number too large for int give 0.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void SaveBreakpoints(rtl::TSettings& settings, const std::string& key,
                     const engine::TBreakPoints& breakpoints) {
    // Numbers the subkeys from 0 without gaps, which LoadBreakpoints relies on to find the end.
    // The last subkey stays open for the caller to close.
    for (int i = 0; i < breakpoints.Count(); ++i) {
        const engine::TBreakPoint& breakpoint = breakpoints.Items(i);
        settings.OpenKey(SubKey(key, "Breakpoints", i), true);
        settings.WriteString("ModuleIdentifier", breakpoint.RoutineName());
        settings.WriteInteger("Line", breakpoint.Line());
        settings.WriteInteger("RoutineType", breakpoint.RoutineKind());
        settings.WriteString("Condition", rtl::Utf16ToUtf8(breakpoint.Condition()));
        settings.WriteInteger("Enabled", breakpoint.Enabled() ? 1 : 0);
    }
}

// Numbering has no gaps: the first missing subkey ends the list.
void LoadBreakpoints(rtl::TSettings& settings, const std::string& key, engine::TBreakPoints& breakpoints) {
    for (int i = 0; settings.OpenKey(SubKey(key, "Breakpoints", i), false); ++i) {
        engine::TBreakPoint& breakpoint =
            breakpoints.Add(settings.ReadString("ModuleIdentifier"),
                            static_cast<std::uint8_t>(settings.ReadInteger("RoutineType")),
                            static_cast<int>(settings.ReadInteger("Line")));
        // Condition and Enabled are optional: when one is missing, the breakpoint keeps what Add
        // gave it.
        if (settings.ValueExists("Condition"))
            breakpoint.SetCondition(rtl::Utf8ToUtf16(settings.ReadString("Condition")));
        if (settings.ValueExists("Enabled")) breakpoint.SetEnabled(settings.ReadInteger("Enabled") != 0);
    }
    settings.CloseKey();
}

constexpr const char* kSavedStamp = "Saved";

// Unique to one save of one process.
std::string NewSaveStamp() {
    // Seeded once per process, so two processes that save in the same microsecond still get
    // different stamps for all practical purposes.
    static std::mt19937_64 random{std::random_device{}()};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The shift drops one bit so that the random part fits a signed 64-bit number without turning
    // negative, which would put a second dash in the stamp.
    return rtl::Format(
        "%d-%d",
        static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
        static_cast<std::int64_t>(random() >> 1));
}

// StartCascadedInstance writes this variable and CascadeOrigin reads it, both as left, top, width
// and height separated by commas.
constexpr const char* kCascadeVariable = "VELTRANE_CASCADE_FROM";
// About a title bar's height.
constexpr int kCascadeStep = 32;

constexpr const char* kEditorOptionsKey = "Software\\Veltrane\\Options\\Editor\\CodeCompletion";

// Ties a stored value's name to the process-wide switch it sets; the pointer does not own
// anything.
struct TEditorOption {
    const char* name;
    bool* value;
};

// Saving and loading both walk this table, so a new switch needs only a row here. Renaming an
// entry makes the value stored under the old name go unread.
const TEditorOption kEditorOptions[] = {
    {"AutoCodeCompletion", &AutoCodeCompletion},
    {"AutoCodeParameters", &AutoCodeParameters},
    {"TooltipExpressionEvaluation", &TooltipExpressionEvaluation},
    {"AllowJoins", &AllowJoins},
    {"AllowJoinConditions", &AllowJoinConditions},
    {"AllowDatabases", &AllowDatabases},
    {"AllowEmbeddedFunctions", &AllowEmbeddedFunctions},
    {"AllowKeywords", &AllowKeywords},
};

} // namespace

// The block holds only a comment and no statement, so there is nothing to execute until the user
// edits it.
std::u16string DefaultMainText() {
    return u"BEGIN\r\n/* To quickly start debugging use the Configure environment command\r\n"
           u"from the context menu of the Schema browser. */\r\nEND";
}

std::string SessionKey(const std::string& connectionDescription) {
    return "Software\\Veltrane\\Sessions\\" + connectionDescription;
}

std::string ReadRegString(rtl::TSettings& settings, const std::string& key, const std::string& name,
                          const std::string& defaultValue) {
    // Opened without creating, so reading a connection that was never saved leaves no empty key
    // behind.
    if (!settings.OpenKey(key, false)) return defaultValue;
    std::string value = settings.ValueExists(name) ? settings.ReadString(name) : defaultValue;
    settings.CloseKey();
    return value;
}

void WriteRegString(rtl::TSettings& settings, const std::string& key, const std::string& name,
                    const std::string& text) {
    settings.OpenKey(key, true);
    settings.WriteString(name, text);
    settings.CloseKey();
}

std::string SaveSession(rtl::TSettings& settings, const std::string& connectionDescription,
                        const TSessionState& state, const engine::TBreakPoints& breakpoints) {
    const std::string key = SessionKey(connectionDescription);
    // Deleting first matters for the numbered lists: if five modules were stored and now there are
    // three, Modules\3 and Modules\4 would otherwise survive and be loaded again.
    settings.DeleteKey(key);
    const std::string stamp = NewSaveStamp();
    // The stamp is written before the rest, so a save that raises further on has already replaced
    // the previous mark.
    WriteRegString(settings, key, kSavedStamp, stamp);
    WriteRegString(settings, key, "Main", rtl::Utf16ToUtf8(state.mainText));
    WriteRegString(settings, key, "Watches", state.watches);
    for (std::size_t i = 0; i < state.modules.size(); ++i) {
        settings.OpenKey(SubKey(key, "Modules", static_cast<int>(i)), true);
        settings.WriteString("ModuleIdentifier", state.modules[i].identifier);
        settings.WriteInteger("RoutineType", state.modules[i].kind);
    }
    // Stored as text, unlike the module kinds, and therefore read back through TextToIntOrZero.
    WriteRegString(settings, key, "ActiveModule", std::to_string(state.activeModule));
    WriteRegString(settings, key, "SQL Window", rtl::Utf16ToUtf8(state.sqlText));
    SaveBreakpoints(settings, key, breakpoints);
    // Closes the subkey that the breakpoint loop left open.
    settings.CloseKey();
    return stamp;
}

std::string SavedSessionStamp(rtl::TSettings& settings, const std::string& connectionDescription) {
    return ReadRegString(settings, SessionKey(connectionDescription), kSavedStamp, {});
}

bool SavedElsewhereSince(rtl::TSettings& settings, const std::string& connectionDescription,
                         const std::string& loadedStamp) {
    const std::string stored = SavedSessionStamp(settings, connectionDescription);
    // With nothing stored there is no work to lose, so the answer is false. If this process loaded
    // an empty stamp and one is stored now, another save came in between and the answer is true.
    return !stored.empty() && stored != loadedStamp;
}

void SaveEditorOptions(rtl::TSettings& settings) {
    settings.OpenKey(kEditorOptionsKey, true);
    // Writes each switch as 1 or 0, the form LoadEditorOptions tests against 0.
    for (const TEditorOption& option : kEditorOptions)
        settings.WriteInteger(option.name, *option.value ? 1 : 0);
    settings.CloseKey();
}

void LoadEditorOptions(rtl::TSettings& settings) {
    // Without the key, as on a first run, the switches keep their current values.
    if (!settings.OpenKey(kEditorOptionsKey, false)) return;
    for (const TEditorOption& option : kEditorOptions)
        if (settings.ValueExists(option.name)) *option.value = settings.ReadInteger(option.name) != 0;
    settings.CloseKey();
}

void LoadSession(rtl::TSettings& settings, const std::string& connectionDescription, TSessionState& state,
                 engine::TBreakPoints& breakpoints) {
    const std::string key = SessionKey(connectionDescription);
    // State and breakpoints are emptied before anything is read, so if a read raises, nothing from
    // the previous session is mixed with the new one.
    state = {};
    breakpoints.Clear();
    // The default goes through UTF-8 and back because ReadRegString handles only narrow strings.
    state.mainText =
        rtl::Utf8ToUtf16(ReadRegString(settings, key, "Main", rtl::Utf16ToUtf8(DefaultMainText())));
    state.watches = ReadRegString(settings, key, "Watches", {});
    LoadBreakpoints(settings, key, breakpoints);
    // Like the breakpoints, the modules end at the first number without a subkey, and their order
    // is the order in which they were saved.
    for (int i = 0; settings.OpenKey(SubKey(key, "Modules", i), false); ++i)
        state.modules.push_back(
            {settings.ReadString("ModuleIdentifier"), static_cast<int>(settings.ReadInteger("RoutineType"))});
    settings.CloseKey();
    state.activeModule = TextToIntOrZero(ReadRegString(settings, key, "ActiveModule", "0"));
    state.sqlText = rtl::Utf8ToUtf16(ReadRegString(settings, key, "SQL Window", {}));
}

// Only the right and bottom edges are checked, since the step goes that way. In a 1920 by 1080
// area, an 800 by 600 window at 100,100 moves to 132,132; one at 1200,100 would end at 2032, so it
// goes to the top left. The size is kept in both cases.
ui::TRect CascadedBounds(const ui::TRect& from, const ui::TRect& workArea) {
    ui::TRect bounds =
        ui::Bounds(from.Left + kCascadeStep, from.Top + kCascadeStep, from.Width(), from.Height());
    if (bounds.Right > workArea.Right || bounds.Bottom > workArea.Bottom)
        bounds = ui::Bounds(workArea.Left, workArea.Top, from.Width(), from.Height());
    return bounds;
}

void StartCascadedInstance(const ui::TRect& window) {
    // The new process inherits the environment: the variable tells it where this window is.
    setenv(kCascadeVariable,
           rtl::Format("%d,%d,%d,%d", window.Left, window.Top, window.Width(), window.Height()).c_str(), 1);
    StartNewInstance();
    // Removed once the process is started, so that other processes started later do not inherit an
    // outdated position.
    unsetenv(kCascadeVariable);
}

std::optional<ui::TRect> CascadeOrigin() {
    const char* text = std::getenv(kCascadeVariable);
    if (!text) return std::nullopt;
    int left = 0, top = 0, width = 0, height = 0;
    // All four numbers must be present and the size positive. Left and top may be negative, as on
    // a monitor to the left of or above the main one.
    if (std::sscanf(text, "%d,%d,%d,%d", &left, &top, &width, &height) != 4 || width <= 0 || height <= 0)
        return std::nullopt;
    return ui::Bounds(left, top, width, height);
}

} // namespace app
