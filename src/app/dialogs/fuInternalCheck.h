// The internal check: compiles every routine of the server and lists those the program cannot handle.
#pragma once

#include "platform/ui/windows/Forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace core {
class IDBAConnection;
}
namespace engine {
class TDBAProgram;
class TRoutine;
enum TRoutineKind : std::uint8_t;
} // namespace engine
namespace ui {
class TButton;
class TLabel;
class TProgressBar;
} // namespace ui
namespace widecontrols {
class TUcLabel;
class TUcMemo;
} // namespace widecontrols

namespace app {

// Compiles every stored procedure and function of the server in a private program and reports those
// the program's own grammar or compiler cannot handle. Nothing is written to the server.
class TInternalCheck {
public:
    // Told after each routine; answers whether to go on.
    using TProgress = std::function<bool(int position, int maximum)>;
    // Compiles one routine; the routine's own compile unless a test stands in for it.
    using TCompile = std::function<void(engine::TRoutine& routine)>;

    TInternalCheck(std::shared_ptr<core::IDBAConnection> connection, std::string applicationTitle,
                   TCompile compile = {});

    // Fills the report as it goes; a routine that cannot be read or compiled is reported and the scan
    // goes on; only a lost connection ends it, the report so far kept. True when every routine was
    // looked at.
    bool Run(const TProgress& progress);

    // Empty when every routine compiled.
    const std::u16string& Report() const { return report_; }
    void AppendLine(std::u16string_view line);
    // Routines a run hands to the server whole (their text is beyond the debugger), and failures of
    // the program's own, both in the report.
    int RunsOnServer() const { return runsOnServer_; }
    int Faults() const { return faults_; }

private:
    void CheckRoutine(engine::TDBAProgram& program, engine::TRoutineKind kind, const std::string& name);
    void AddFinding(const std::u16string& sourceText, const std::string& message);
    void AddRunsOnServer(const std::u16string& sourceText, const std::string& why);

    std::shared_ptr<core::IDBAConnection> connection_;
    std::string applicationTitle_;
    TCompile compile_;
    std::u16string report_;
    int runsOnServer_ = 0;
    int faults_ = 0;
};

// The dialog over the check: Start runs the scan with the window kept responsive, Cancel stops it
// after the current routine, Close ends the dialog; Escape cancels at any time.
class TfmInternalCheck : public ui::TForm {
public:
    TfmInternalCheck(ui::TComponent* owner, std::shared_ptr<core::IDBAConnection> connection);

    ui::TLabel* laProgress;
    ui::TProgressBar* pbProgress;
    ui::TLabel* laProgressDetails;
    ui::TLabel* laReport;
    widecontrols::TUcMemo* edReport;
    widecontrols::TUcLabel* laNote;
    ui::TButton* buButton;
    // How the scan compiles each routine (empty: the routine's own compile).
    TInternalCheck::TCompile compile;

private:
    void buButtonClick();
    void RunScan();
    bool ShowProgress(int position, int maximum);

    std::shared_ptr<core::IDBAConnection> connection_;
    std::unique_ptr<TInternalCheck> check_;
    bool started_ = false;
    bool finished_ = false;
    bool cancelRequested_ = false;
};

// Shows the internal check modally; true when it closed after a complete scan.
bool ShowInternalCheck(ui::TComponent* owner, std::shared_ptr<core::IDBAConnection> connection);

} // namespace app
