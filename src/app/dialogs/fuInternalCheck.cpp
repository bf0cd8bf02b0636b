#include "app/dialogs/fuInternalCheck.h"

#include "app/common/uVeltraneApplicationInfo.h"
#include "app/common/uWindowFileHelpers.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/ProgressBars.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "widecontrols/uUcStdCtrls.h"

#include "core/uDataValues.h"
#include "core/uDBAConnection.h"
#include "engine/local/uCompiler.h"
#include "engine/model/uMetadataImp.h"
#include "engine/server/uDBAProgram.h"
#include "parser/uParser.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

#include <algorithm>

namespace app {
namespace {

constexpr const char* kRoutineQuery =
    "SELECT CONCAT(R.ROUTINE_SCHEMA, '.', R.ROUTINE_NAME) as FULL_NAME, R.ROUTINE_TYPE, R.ROUTINE_SCHEMA, "
    "R.ROUTINE_NAME FROM INFORMATION_SCHEMA.ROUTINES R";

// Where the bug report of the check is to be sent.
constexpr const char* kSupportAddress = "support@veltrane.example";

// The server's "does not exist" of a stored routine.
constexpr int kRoutineDoesNotExist = 1305;

// One routine done: the bar grows with routines added since the count was read.
bool Step(const TInternalCheck::TProgress& progress, int& position, int maximum) {
    ++position;
    return progress(position, std::max(position, maximum));
}

} // namespace

TInternalCheck::TInternalCheck(std::shared_ptr<core::IDBAConnection> connection, std::string applicationTitle,
                               TCompile compile)
    : connection_(std::move(connection)), applicationTitle_(std::move(applicationTitle)),
      compile_(compile ? std::move(compile) : [](engine::TRoutine& routine) { routine.Compile(); }) {
    RTL_ASSERT(connection_ && connection_->GetConnected());
}

void TInternalCheck::AppendLine(std::u16string_view line) {
    if (!report_.empty()) report_ += u"\r\n";
    report_ += line;
}

void TInternalCheck::AddFinding(const std::u16string& sourceText, const std::string& message) {
    if (report_.empty()) {
        const std::string version =
            connection_->Evaluate(u"SHOW VARIABLES LIKE 'version'", false, 1)->AsString().AsString();
        report_ = rtl::Utf8ToUtf16("Internal check report\r\n\r\nApplication: " + applicationTitle_ +
                                   "\r\nMySQL version: " + version + "\r\n" + std::string(83, '-'));
    }
    AppendLine(sourceText);
    AppendLine(rtl::Utf8ToUtf16(message));
    AppendLine(u"");
}

void TInternalCheck::AddRunsOnServer(const std::u16string& sourceText, const std::string& why) {
    ++runsOnServer_;
    AddFinding(sourceText, why);
}

void TInternalCheck::CheckRoutine(engine::TDBAProgram& program, engine::TRoutineKind kind,
                                  const std::string& name) {
    engine::TRoutineDefinition definition;
    try {
        // Read as the debugger reads a routine it steps into, so that the check meets what a run meets.
        definition = engine::LoadRoutineDefinition(*connection_, name, kind);
    } catch (const core::EDBAConnectionException& error) {
        // Dropped by someone else since the list was read: nothing to check any more.
        if (error.ErrorCode() == kRoutineDoesNotExist) return;
        if (!connection_->GetConnected()) throw;
        return AddRunsOnServer(u"", engine::RunsOnServerText(kind, name, error.Message()));
    } catch (const engine::ERoutineTextUnavailable& error) {
        return AddRunsOnServer(u"", engine::RunsOnServerText(kind, name, error.Message()));
    }
    engine::TRoutine& routine =
        kind == engine::rkProcedure ? program.AddProcedure(name, u"") : program.AddFunction(name, u"");
    routine.SetServerText(definition.Text, std::move(definition.SqlMode),
                          std::move(definition.DatabaseCollation));
    try {
        compile_(routine);
    } catch (const engine::ECompileError& error) {
        // The text's own fault or one the grammar does not know: a run hands such a routine to the
        // server whole, as Output then says.
        AddRunsOnServer(routine.Text(), engine::RunsOnServerBecause(routine, error).Text);
    } catch (const parser::EGrammarError& error) {
        AddRunsOnServer(routine.Text(), engine::RunsOnServerBecause(routine, error).Text);
    } catch (const std::exception& error) {
        if (!connection_->GetConnected()) throw;
        // Anything else is the program's own fault.
        ++faults_;
        AddFinding(routine.Text(), error.what());
    }
}

bool TInternalCheck::Run(const TProgress& progress) {
    const int maximum = static_cast<int>(
        connection_
            ->Evaluate(rtl::Utf8ToUtf16(std::string("SELECT COUNT(*) FROM (") + kRoutineQuery + ") as cnt"),
                       true, 0)
            ->AsInteger()
            .AsInt64());
    // Read whole when opened: each routine's text is read over the same session while the list is
    // walked, and a streamed list would still hold the session.
    const auto rows = connection_->CreateQuery(kRoutineQuery, false);
    rows->Open();
    engine::TDBAProgram program(std::make_shared<engine::TSchema>(), connection_);
    int position = 0;
    for (; !rows->Eof(); rows->Next()) {
        const bool procedure = rows->Fields()[1]->AsString() == "PROCEDURE";
        // Named as the debugger names it, quoted: a name may hold blanks, dots and quotes.
        const core::TIdentifierManager& identifiers = program.IdentifierManager();
        const std::string name = identifiers.QuoteIdentifier(rows->Fields()[2]->AsString()) + "." +
                                 identifiers.QuoteIdentifier(rows->Fields()[3]->AsString());
        CheckRoutine(program, procedure ? engine::rkProcedure : engine::rkFunction, name);
        if (!Step(progress, position, maximum)) return false;
    }
    // The list and its count are two reads: routines dropped in between leave the count too high.
    if (position < maximum) progress(position, position);
    return true;
}

TfmInternalCheck::TfmInternalCheck(ui::TComponent* owner, std::shared_ptr<core::IDBAConnection> connection)
    : ui::TForm(owner), connection_(std::move(connection)) {
    RTL_ASSERT(connection_ && connection_->GetConnected());
    BeginLoading();
    SetName("fmInternalCheck");
    SetCaption("Internal check");
    SetFormBorderStyle(ui::bsDialog);
    SetPosition(ui::poOwnerFormCenter);
    Font()->SetName("Tahoma");
    Font()->SetHeight(-11);
    SetClientSize(665, 408);

    const auto addLabel = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* label = new ui::TLabel(this);
        label->SetName(name);
        label->SetParent(this);
        label->SetCaption(caption);
        label->SetBounds(left, top, width, 14);
        return label;
    };
    laProgress = addLabel("laProgress", "Progress", 8, 8, 200);
    laProgressDetails = addLabel("laProgressDetails", "", 457, 8, 200);
    laProgressDetails->SetAlignment(ui::taRightJustify);
    pbProgress = new ui::TProgressBar(this);
    pbProgress->SetName("pbProgress");
    pbProgress->SetParent(this);
    pbProgress->SetBounds(8, 24, 649, 17);
    laReport = addLabel("laReport", "Report", 8, 50, 200);
    edReport = new widecontrols::TUcMemo(this);
    edReport->SetName("edReport");
    edReport->SetParent(this);
    edReport->SetBounds(8, 66, 649, 288);
    edReport->SetReadOnly(true);
    edReport->SetScrollBars(ui::ssBoth);
    edReport->SetWideText(u"");
    laNote = new widecontrols::TUcLabel(this);
    laNote->SetName("laNote");
    laNote->SetParent(this);
    laNote->SetWordWrap(true);
    laNote->SetBounds(8, 366, 560, 32);
    laNote->SetWideCaption(
        u"Note: This operation will not make attempts to change the data. There will be no "
        u"attempts to send the data from  this computer.");
    buButton = new ui::TButton(this);
    buButton->SetName("buButton");
    buButton->SetParent(this);
    buButton->SetCaption("Start");
    buButton->SetDefault(true);
    buButton->SetBounds(582, 372, 75, 25);
    buButton->OnClick = [this](ui::TObject*) { buButtonClick(); };
    // Escape cancels, whichever control has the keys: the button cannot be the cancel button too,
    // since its first press starts the scan.
    SetKeyPreview(true);
    OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState shift) {
        if (key != ui::VK_ESCAPE || !shift.Empty()) return;
        key = 0;
        // A running scan stops after the current routine, then the dialog closes.
        if (started_ && !finished_) cancelRequested_ = true;
        SetModalResult(ui::mrCancel);
    };
    EndLoading();
}

void TfmInternalCheck::buButtonClick() {
    if (cancelRequested_) {
        SetModalResult(ui::mrCancel);
    } else if (finished_) {
        SetModalResult(ui::mrOk);
    } else if (started_) {
        cancelRequested_ = true;
        buButton->SetCaption("Close");
    } else {
        buButton->SetCaption("Cancel");
        RunScan();
    }
}

void TfmInternalCheck::RunScan() {
    started_ = true;
    pbProgress->SetMax(0);
    check_ = std::make_unique<TInternalCheck>(connection_, GetProductTitle() + " " + GetAppVersionString(),
                                              compile);
    {
        // A failure still ends the scan; it then goes to the error box.
        const rtl::ScopeExit finish([this] {
            if (cancelRequested_) check_->AppendLine(u"Process aborted by user");
            edReport->SetWideText(check_->Report());
            finished_ = true;
            buButton->SetCaption("Close");
        });
        check_->Run([this](int position, int maximum) { return ShowProgress(position, maximum); });
    }
    if (cancelRequested_) return;
    if (check_->Faults() > 0)
        ui::MessageDlg(
            std::string("A bug report was generated during the scan. Please send it for analysis to ") +
                kSupportAddress,
            ui::mtWarning, {ui::mbOK});
    else if (check_->RunsOnServer() > 0)
        // Known limits, not faults: nothing to send anywhere.
        ui::MessageDlg(
            rtl::Format("Process completed without errors. %d routine(s) cannot be stepped into and "
                        "run on the server; the report says why.",
                        check_->RunsOnServer()),
            ui::mtInformation, {ui::mbOK});
    else
        ui::MessageDlg("Process completed without errors.", ui::mtInformation, {ui::mbOK});
}

bool TfmInternalCheck::ShowProgress(int position, int maximum) {
    pbProgress->SetMax(maximum);
    pbProgress->SetPosition(position);
    laProgressDetails->SetCaption(rtl::Format("%d/%d", position, maximum));
    if (edReport->WideText().size() != check_->Report().size()) edReport->SetWideText(check_->Report());
    // The button stays pressable during the scan.
    if (ui::Application) ui::Application->ProcessMessages();
    return !cancelRequested_;
}

bool ShowInternalCheck(ui::TComponent* owner, std::shared_ptr<core::IDBAConnection> connection) {
    TfmInternalCheck dialog(owner, std::move(connection));
    return dialog.ShowModal() == ui::mrOk;
}

} // namespace app
