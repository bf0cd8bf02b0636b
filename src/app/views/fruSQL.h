// The SQL window: runs statements at a stop in the debugged session and shows results and messages.
#pragma once

#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/windows/Forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class IQueryResult;
}
namespace editor {
class TSQLScriptEditorPlugin;
}
namespace engine {
class TVeltrane;
enum TDebugMessageKind : std::uint8_t;
} // namespace engine
namespace rtl {
class TStringList;
}
namespace ui {
class TWindowWatcher;
class TPageControl;
class TPanel;
class TSplitter;
class TTabSheet;
} // namespace ui
namespace widecontrols {
class TUcMemo;
}

namespace app {

// The SQL window's refusal while the debugged session runs, with what the user can do about it.
inline constexpr const char* kProcessNotAccessible =
    "Process not accessible\r\n\r\nThe debugged session is running a statement. Wait until it stops, or "
    "stop it with Pause or Reset (Ctrl+F2), then run the SQL again.";

// The refusal while the SQL window's own statement runs: there is nothing to pause then.
inline constexpr const char* kOwnStatementRunning =
    "Process not accessible\r\n\r\nThe SQL window's statement is still running. Wait until it ends, or "
    "end it with Reset (Ctrl+F2), then run the SQL again.";

// What the Messages page of the SQL window shows before the first execution.
std::u16string SQLWindowIntroText();

// One execution of the SQL window: the lines for the Messages page and the result with rows, if any.
struct TSQLExecution {
    std::vector<std::u16string> messages;
    std::shared_ptr<core::IQueryResult> result;
    // The statement failed: the messages say why.
    bool failed = false;
};

// Runs the statement's round trip to the server (its results included) and returns once it is over.
using TRoundTrip = std::function<void(const std::function<void()>& roundTrip)>;

// Runs one statement in the context of the stop, with the local variables it uses mirrored into
// session variables before and stored back after by the routine's own rules. Failures and the
// stores' warnings become message lines; the server's warning list is emptied at the end. The caller refuses
// while the debug thread is busy. Only the round trip goes through `roundTrip`, when given; the rest
// runs on the calling thread.
TSQLExecution ExecuteAtStop(engine::TVeltrane& veltrane, std::u16string_view statement,
                            const TRoundTrip& roundTrip = nullptr);

class ICodeCompletionPopup;
class TCodeCompletionItems;
class TfrmDataView;
class TfrmTextEditor;

// The SQL window: statements run against the server in the context of the current stop, their
// messages below the editor and their rows docked beside them or in a window of their own.
class TfrmSQL : public ui::TFrame {
public:
    // The main window refreshes its views after every execution.
    TfrmSQL(ui::TComponent* owner, engine::TVeltrane* veltrane, std::function<void()> afterExecution,
            ICodeCompletionPopup* completionPopup);
    ~TfrmSQL() override;

    std::u16string GetText() const;
    // Also forgets the undo list.
    void SetText(std::u16string_view text);
    void FocusEditor();
    // The statements of the selection, each without its delimiter, else the statement under the
    // caret; refused with a warning while the debug thread or the window's own statement is busy. A
    // failed statement ends the execution, and Messages names those that did not run; the last rows
    // returned are shown, and of several statements Messages says whose. A window closed while its
    // statements run leaves them running; once they have ended, Output tells of them, their rows
    // there too, also when the window was opened again meanwhile.
    void Execute(bool separateWindow);

    TfrmTextEditor& TextEditor() const { return *editor_; }
    TfrmDataView* DockedDataView() const { return dataView_; }
    // Esc in the result grid, which the window around the frame may take to close.
    std::function<void()> OnEscape;

    ui::TPanel* pnlCode;
    ui::TSplitter* spResult;
    ui::TPanel* pnlResult;
    ui::TPageControl* pcResult;
    ui::TTabSheet* tsResultSet;
    ui::TTabSheet* tsMessages;
    widecontrols::TUcMemo* edMessages;
    ui::TActionList* alFrame;
    ui::TAction* aExecute = nullptr;
    ui::TAction* aExecuteAsUndockedResult = nullptr;
    ui::TAction* aSwitchPane = nullptr;
    ui::TPopupMenu* pmEditor;

private:
    std::vector<std::u16string> StatementsToRun() const;
    // From now until StopWatchingClose, whether the window is closed at some moment.
    void WatchClose();
    bool StopWatchingClose();
    // Off this thread, which goes on serving the windows; the facade is busy meanwhile.
    void RoundTrip(const std::function<void()>& roundTrip);
    void ShowResult(const std::shared_ptr<core::IQueryResult>& result, bool separateWindow);
    // What the statement of a window closed meanwhile did, told in Output.
    void ReportToOutput(std::u16string_view statement, const TSQLExecution& execution);
    void TellOutput(engine::TDebugMessageKind kind, std::u16string text,
                    std::shared_ptr<core::IQueryResult> result = nullptr);
    void FreeDockedDataView();
    // F6: the keyboard to the result rows, or back to the statement.
    void SwitchPane();
    void EditorContextPopup(ui::TPoint mousePos, bool& handled);
    void FillCompletion(TCodeCompletionItems& items);
    void FillParameters(rtl::TStringList& parameters, int& index);

    engine::TVeltrane* veltrane_;
    std::function<void()> afterExecution_;
    TfrmTextEditor* editor_;
    std::unique_ptr<editor::TSQLScriptEditorPlugin> scriptPlugin_;
    TfrmDataView* dataView_ = nullptr;
    std::unique_ptr<ui::TWindowWatcher> closeWatcher_;
    bool closedMeanwhile_ = false;
};

} // namespace app
