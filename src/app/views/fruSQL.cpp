#include "app/views/fruSQL.h"

#include "app/common/duVeltraneCommon.h"
#include "app/common/fuToolForm.h"
#include "app/common/uFrameActions.h"
#include "app/editors/fruCodeEditor.h"
#include "app/editors/fruTextEditor.h"
#include "app/views/fruDataView.h"
#include "core/uDBAConnection.h"
#include "core/uStringUtils.h"
#include "editor/uSQLScriptEditorPlugin.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/server/uDBAExpressions.h"
#include "engine/server/uDBAInterpreter.h"
#include "engine/server/uQueryAnalyzer.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/desktop/WindowWatcher.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/messages/ShortCuts.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "widecontrols/uUcStdCtrls.h"

#include <optional>

namespace app {
namespace {

std::u16string Counted(const char* format, core::IQueryResult& result) {
    return rtl::Utf8ToUtf16(
        rtl::Format(format, result.RowCount(), core::FormatMilliseconds(result.ExecutionTime())));
}

void Run(core::IDBAConnection& connection, const engine::TQueryAnalyzingResult& query,
         const engine::TDBAVariables& variables, const TRoundTrip& roundTrip, TSQLExecution& execution) {
    std::shared_ptr<core::IQueryResult> result;
    const auto send = [&] {
        result = connection.Execute(rtl::Utf16ToUtf8(query.Text));
        // Further results (a procedure's) are read and dropped, the procedure running on meanwhile;
        // the first keeps its rows for the view.
        for (auto next = result; next->HasMoreResults();)
            next = next->GetNextResult();
    };
    if (roundTrip)
        roundTrip(send);
    else
        send();
    if (result->HasResultSet()) {
        execution.messages.push_back(Counted("%d row(s) returned (%s sec)", *result));
        engine::RestoreVariableLabels(*result, variables);
        execution.result = result;
    } else {
        execution.messages.push_back(Counted("%d row(s) affected (%s sec)", *result));
    }
}

// The locals take what the statement left in their session variables by their own store rules, as a
// SET of the routine would: a value they cannot hold fails, and what a store warns of is told.
void PullLocals(core::IDBAConnection& connection, const engine::TRoutine& routine,
                const engine::TDBAVariables& variables, TSQLExecution& execution) {
    std::vector<engine::TStoreProblem>& warnings = routine.Program().StoreWarnings();
    const std::size_t before = warnings.size();
    // They are no conditions of the routine's.
    const rtl::ScopeExit forget([&warnings, before] {
        warnings.erase(warnings.begin() + static_cast<std::ptrdiff_t>(before), warnings.end());
    });
    engine::PullVariablesWithWarningCount(connection, variables, nullptr, false, 0, {&routine, 0});
    for (std::size_t i = before; i < warnings.size(); ++i)
        execution.messages.push_back(rtl::Utf8ToUtf16(engine::WarningText(warnings[i])));
}

// A statement in one line of the messages, however it was laid out: its line breaks and indents one
// blank each; a long one is cut.
std::u16string OneLine(std::u16string_view statement) {
    constexpr std::size_t kLongest = 100;
    std::u16string line;
    bool blank = true;
    for (char16_t c : statement) {
        const bool layout = c == u'\r' || c == u'\n' || c == u'\t' || c == u' ';
        if (!layout)
            line += c;
        else if (!blank)
            line += u' ';
        blank = layout;
    }
    if (!line.empty() && line.back() == u' ') line.pop_back();
    if (line.size() > kLongest) line = line.substr(0, kLongest - 3) + u"...";
    return line;
}

// Of a selection's statements, the one at `failed` failed: the lines naming those after it, which did
// not run (none when it was the last).
std::vector<std::u16string> NotRunLines(const std::vector<std::u16string>& statements, std::size_t failed) {
    if (failed + 1 >= statements.size()) return {};
    std::vector<std::u16string> lines{rtl::Utf8ToUtf16(
        rtl::Format("Statement %d of %d failed; these did not run:", static_cast<int>(failed + 1),
                    static_cast<int>(statements.size())))};
    for (std::size_t i = failed + 1; i < statements.size(); ++i)
        lines.push_back(u"  " + OneLine(statements[i]));
    return lines;
}

// Which of several statements the rows shown (docked, or in a Data window) belong to.
std::u16string RowsShownLine(const std::vector<std::u16string>& statements, std::size_t shown,
                             bool separateWindow) {
    return rtl::Utf8ToUtf16(rtl::Format("The %s holds the rows of statement %d of %d: ",
                                        separateWindow ? "Data window" : "Resultset page",
                                        static_cast<int>(shown + 1), static_cast<int>(statements.size()))) +
           OneLine(statements[shown]);
}

} // namespace

std::u16string SQLWindowIntroText() {
    return u"Press Ctrl+Enter to execute the statement.\r\n"
           u"Press Ctrl+Shift+Enter to open data statement in separate window.\r\n"
           u"\r\n"
           u"Use semicolon (;) to separate statements. \r\n"
           u"For example:\r\n"
           u"  insert into t1 values(1);\r\n"
           u"  select * from t1;\r\n"
           u"\r\n"
           u"To redefine the default separator, use the DELIMITER command. \r\n"
           u"For example:\r\n"
           u"  delimiter //\r\n"
           u"  create procedure dorepeat(p1 int)\r\n"
           u"  begin\r\n"
           u"      set @x = 0;\r\n"
           u"      repeat set @x = @x + 1; until @x > p1 end repeat;\r\n"
           u"   end//\r\n"
           u"   delimiter ;";
}

TSQLExecution ExecuteAtStop(engine::TVeltrane& veltrane, std::u16string_view statement,
                            const TRoundTrip& roundTrip) {
    core::IDBAConnection& connection = *veltrane.Program().Connection();
    TSQLExecution execution;
    try {
        engine::TDBAVariables variables(false);
        engine::TRoutine* routine = veltrane.CurrentRoutine();
        const auto context = veltrane.GetCurrentContext();
        const auto query = engine::AnalyzeQuery(statement, context, variables);
        if (variables.Count() > 0) engine::PushVariables(connection, variables);
        if (query.Kind == engine::qkNotAllowed)
            throw rtl::Exception(rtl::Format("'%s' is not allowed here", rtl::Utf16ToUtf8(statement)));
        if (query.Kind != engine::qkReturnsRows && query.Kind != engine::qkCall &&
            query.Kind != engine::qkReturnsNoRows)
            throw rtl::Exception("Unknown query type");
        // Said before the statement runs: a failure of it ends the messages.
        if (query.Kind != engine::qkReturnsRows && veltrane.StopsInsideAFunction())
            execution.messages.push_back(
                u"Runs inside the stepped function's statement: what it changes is rolled "
                u"back if the function fails or the run is reset");
        Run(connection, query, variables, roundTrip, execution);
        // A Reset during the round trip leaves no stop to store into.
        const bool sameStop = veltrane.CurrentRoutine() == routine && veltrane.GetCurrentContext() == context;
        if (variables.Count() > 0 && sameStop) PullLocals(connection, *routine, variables, execution);
    } catch (const core::EDBAConnectionException& error) {
        execution.messages.push_back(rtl::Utf8ToUtf16(error.what()));
        execution.failed = true;
    } catch (const data::EAbort&) {
        // A lost connection: its handler has told the user.
        execution.failed = true;
        return execution;
    } catch (const std::exception& error) {
        execution.messages.push_back(rtl::Utf8ToUtf16(std::string("Error: ") + error.what()));
        execution.failed = true;
    }
    engine::ClearServerWarnings(connection);
    return execution;
}

TfrmSQL::TfrmSQL(ui::TComponent* owner, engine::TVeltrane* veltrane, std::function<void()> afterExecution,
                 ICodeCompletionPopup* completionPopup)
    : ui::TFrame(owner), pnlCode(new ui::TPanel(this)), spResult(new ui::TSplitter(this)),
      pnlResult(new ui::TPanel(this)), pcResult(new ui::TPageControl(this)),
      tsResultSet(new ui::TTabSheet(this)), tsMessages(new ui::TTabSheet(this)),
      edMessages(new widecontrols::TUcMemo(this)), alFrame(new ui::TActionList(this)),
      pmEditor(new ui::TPopupMenu(this)), veltrane_(veltrane), afterExecution_(std::move(afterExecution)) {
    RTL_ASSERT(veltrane_);
    SetName("frmSQL");
    SetBounds(0, 0, 500, 320);

    pnlResult->SetName("pnlResult");
    pnlResult->SetParent(this);
    pnlResult->SetBevelOuter(ui::bvNone);
    pnlResult->SetCaption("");
    pnlResult->SetHeight(112);
    pnlResult->SetAlign(ui::alBottom);
    spResult->SetName("spResult");
    spResult->SetAlign(ui::alBottom);
    spResult->SetBounds(0, pnlResult->Top() - 3, Width(), 3);
    spResult->SetParent(this);
    pnlCode->SetName("pnlCode");
    pnlCode->SetParent(this);
    pnlCode->SetBevelOuter(ui::bvNone);
    pnlCode->SetCaption("");
    pnlCode->SetAlign(ui::alClient);

    pcResult->SetName("pcResult");
    pcResult->SetParent(pnlResult);
    pcResult->SetAlign(ui::alClient);
    tsResultSet->SetName("tsResultSet");
    tsResultSet->SetCaption("Resultset");
    tsResultSet->SetPageControl(pcResult);
    tsResultSet->SetTabVisible(false);
    tsMessages->SetName("tsMessages");
    tsMessages->SetCaption("Messages");
    tsMessages->SetPageControl(pcResult);
    edMessages->SetName("edMessages");
    edMessages->SetParent(tsMessages);
    edMessages->SetAlign(ui::alClient);
    edMessages->SetReadOnly(true);
    edMessages->SetScrollBars(ui::ssVertical);
    edMessages->SetWideText(SQLWindowIntroText());

    editor_ = new TfrmTextEditor(this, TfrmTextEditor::hkSQL);
    editor_->SetParent(pnlCode);
    editor_->SetAlign(ui::alClient);
    editor_->SetGutterExtraWidth(32);
    scriptPlugin_ = std::make_unique<editor::TSQLScriptEditorPlugin>();
    editor_->InstallScriptPlugin(scriptPlugin_.get());
    editor_->InstallDebuggerPlugin(nullptr, nullptr, nullptr, [this](int line, int& flags) {
        scriptPlugin_->GetLineFlags(line, flags);
    });
    editor_->OnContextPopup = [this](ui::TPoint mousePos, bool& handled) {
        EditorContextPopup(mousePos, handled);
    };
    editor_->SetCodeCompletion(completionPopup,
                               [this](TCodeCompletionItems& items, bool&) { FillCompletion(items); });
    editor_->SetCodeParameters(
        [this](rtl::TStringList& parameters, int& index) { FillParameters(parameters, index); });

    alFrame->SetName("alFrame");
    aExecute = AddFrameAction(*alFrame, "aExecute", "&Execute", [this] { Execute(false); });
    aExecute->SetShortCut(ui::TextToShortCut("Ctrl+Enter"));
    aExecuteAsUndockedResult =
        AddFrameAction(*alFrame, "aExecuteAsUndockedResult", "Execute data statement in separate window",
                       [this] { Execute(true); });
    aExecuteAsUndockedResult->SetShortCut(ui::TextToShortCut("Ctrl+Shift+Enter"));
    // The editor takes Tab for itself: F6 goes between the statement and its result rows.
    aSwitchPane = AddFrameAction(*alFrame, "aSwitchPane", "Switch between statement and result",
                                 [this] { SwitchPane(); });
    aSwitchPane->SetShortCut(ui::TextToShortCut("F6"));
    SetFrameUpdate(*alFrame, [this] {
        aExecute->SetEnabled(editor_->Editor().Focused());
        aExecuteAsUndockedResult->SetEnabled(aExecute->Enabled());
    });
    pmEditor->SetName("pmEditor");
    AddMenuItems(*pmEditor, {aExecute, aExecuteAsUndockedResult, nullptr});
    if (dmVeltraneCommon) dmVeltraneCommon->BuildEditMenu(pmEditor->Items(), true);
    pcResult->SetActivePage(tsMessages);
}

TfrmSQL::~TfrmSQL() {
    ui::CancelPostedCalls(this);
    // The plug-in leaves the editor before the editor goes with the frame's components.
    scriptPlugin_.reset();
    FreeDockedDataView();
}

std::u16string TfrmSQL::GetText() const {
    return editor_->GetText();
}

void TfrmSQL::SetText(std::u16string_view text) {
    editor_->SetText(text);
    editor_->ClearUndo();
}

void TfrmSQL::FocusEditor() {
    editor_->FocusEditor();
}

void TfrmSQL::SwitchPane() {
    ui::TWinControl* grid = dataView_ ? dataView_->dbgResult : nullptr;
    if (grid && !grid->Focused() && grid->CanFocus())
        grid->SetFocus();
    else
        FocusEditor();
}

std::vector<std::u16string> TfrmSQL::StatementsToRun() const {
    std::vector<std::u16string> statements;
    if (!editor_->SelectionAvailable()) {
        scriptPlugin_->GetStatementTextAtCaret(statements.emplace_back());
        return statements;
    }
    scriptPlugin_->GetStatementsInSelection(statements);
    // No statement in it (a comment, blanks): the server says what it makes of the text.
    if (statements.empty()) statements.push_back(editor_->GetSelectedText());
    return statements;
}

void TfrmSQL::Execute(bool separateWindow) {
    if (veltrane_->Busy()) {
        // Pause has nothing to stop while the statement running is this window's own.
        ui::MessageDlg(veltrane_->InSessionWork() ? kOwnStatementRunning : kProcessNotAccessible,
                       ui::mtWarning, {ui::mbOK});
        return;
    }
    const rtl::ScopeExit refreshViews([this] {
        if (afterExecution_) afterExecution_();
    });
    const std::vector<std::u16string> statements = StatementsToRun();
    std::vector<TSQLExecution> executions;
    WatchClose();
    {
        ui::Screen->SetCursor(ui::crSQLWait);
        const rtl::ScopeExit restoreCursor([] { ui::Screen->SetCursor(ui::crDefault); });
        ShowResult(nullptr, false);
        edMessages->WideLines().Clear();
        for (const std::u16string& statement : statements) {
            executions.push_back(
                ExecuteAtStop(*veltrane_, statement,
                              [this](const std::function<void()>& roundTrip) { RoundTrip(roundTrip); }));
            if (executions.back().failed) break;
        }
    }
    const bool closed = StopWatchingClose() || !Showing();
    std::optional<std::size_t> shown;
    for (std::size_t i = 0; i < executions.size(); ++i) {
        for (const auto& line : executions[i].messages)
            edMessages->WideLines().Add(line);
        if (executions[i].result) shown = i;
        if (closed) ReportToOutput(statements[i], executions[i]);
    }
    if (executions.back().failed) {
        for (const auto& line : NotRunLines(statements, executions.size() - 1)) {
            edMessages->WideLines().Add(line);
            if (closed) TellOutput(engine::mkInformation, line);
        }
    }
    // Only one result shows: of several statements, the Messages page says whose it is.
    if (shown && statements.size() > 1)
        edMessages->WideLines().Add(RowsShownLine(statements, *shown, separateWindow));
    ShowResult(shown ? executions[*shown].result : nullptr, separateWindow);
}

// A close shows as the frame's hiding; moving the window between docked and floating hides it too,
// but only for a moment: it is closed when still hidden once the move is over.
void TfrmSQL::WatchClose() {
    closedMeanwhile_ = false;
    closeWatcher_ = std::make_unique<ui::TWindowWatcher>(Handle(), [this](ui::TWindowEvent event) {
        if (event != ui::weHide && event != ui::weDestroy) return;
        ui::PostCall(this, [this] {
            if (closeWatcher_ && !Showing()) closedMeanwhile_ = true;
        });
    });
}

bool TfrmSQL::StopWatchingClose() {
    closeWatcher_.reset();
    return closedMeanwhile_;
}

void TfrmSQL::TellOutput(engine::TDebugMessageKind kind, std::u16string text,
                         std::shared_ptr<core::IQueryResult> result) {
    const engine::TRoutine& main = veltrane_->MainRoutine();
    veltrane_->Messages().NotifyEvent(std::make_shared<engine::TDebuggMessageEvent>(
        veltrane_, std::move(result), -1, main.Kind(), main.Name(), std::move(text), kind));
}

void TfrmSQL::ReportToOutput(std::u16string_view statement, const TSQLExecution& execution) {
    TellOutput(engine::mkInformation,
               u"The SQL window was closed while its statement ran: " + OneLine(statement));
    for (std::size_t i = 0; i < execution.messages.size(); ++i) {
        // The rows stay at hand: Show results opens them.
        if (i == 0 && execution.result)
            TellOutput(engine::mkQueryResult, execution.messages[i], execution.result);
        else
            TellOutput(execution.failed ? engine::mkError : engine::mkInformation, execution.messages[i]);
    }
}

void TfrmSQL::RoundTrip(const std::function<void()>& roundTrip) {
    veltrane_->BeginSessionWork();
    const rtl::ScopeExit ended([this] { veltrane_->EndSessionWork(); });
    if (!ui::Application) return roundTrip();
    // The commands show at once that they wait for the statement: no idle time comes meanwhile.
    ui::Application->Idle();
    ui::Application->ServeMessagesWhile([&] {
        // Told from here: a Reset meanwhile waits for the statement's end inside the served messages.
        const rtl::ScopeExit over([this] { veltrane_->EndSessionWork(); });
        roundTrip();
    });
}

void TfrmSQL::ShowResult(const std::shared_ptr<core::IQueryResult>& result, bool separateWindow) {
    FreeDockedDataView();
    const bool docked = result && !separateWindow;
    tsResultSet->SetTabVisible(docked);
    if (docked) {
        dataView_ = new TfrmDataView(this, result);
        dataView_->SetParent(tsResultSet);
        dataView_->SetAlign(ui::alClient);
        dataView_->OnEscape = [this] {
            if (OnEscape) OnEscape();
        };
        pcResult->SetActivePage(tsResultSet);
    } else if (result) {
        auto* view = new TfrmDataView(nullptr, result);
        TfmToolForm* window =
            CreateToolForm(ui::Application ? ui::Application->MainForm() : nullptr, "Data", view, true, true);
        // The keyboard goes back to the statement that opened it, once the window is gone (while it
        // closes it holds the keyboard): the statement's window comes to the front again, where the
        // window system would bring the main window.
        window->OnClose = [this](ui::TObject*, ui::TCloseAction&) {
            ui::PostCall(this, [this] {
                if (ui::TCustomForm* opener = ui::GetParentForm(this); opener && opener->Visible())
                    opener->Show();
                FocusEditor();
            });
        };
        window->Show();
    } else {
        pcResult->SetActivePage(tsMessages);
    }
}

void TfrmSQL::FreeDockedDataView() {
    delete dataView_;
    dataView_ = nullptr;
}

void TfrmSQL::EditorContextPopup(ui::TPoint mousePos, bool& handled) {
    handled = true;
    editor_->FocusEditor();
    const ui::TPoint screen = editor_->Editor().ClientToScreen(mousePos);
    pmEditor->SetPopupComponent(&editor_->Editor());
    pmEditor->Popup(screen.X, screen.Y);
}

namespace {

// The statement at the caret of the SQL window, with no routine around it.
TCodeInsightRequest SQLInsightRequest(engine::TVeltrane& veltrane, editor::TSQLScriptEditorPlugin& plugin,
                                      const TfrmTextEditor& editor) {
    TCodeInsightRequest request;
    int start = 0;
    plugin.GetStatementAtCaret(start, request.Statement);
    request.Position = editor.GetCaretOffset() - start;
    request.Connection = veltrane.Program().Connection();
    request.IdentifierManager = &veltrane.Program().IdentifierManager();
    request.Schema = request.Connection->GetCurrentDatabase();
    return request;
}

} // namespace

void TfrmSQL::FillCompletion(TCodeCompletionItems& items) {
    if (veltrane_->Busy()) return;
    if (const auto& fill = RoutineEditorServices().FillCompletionItems)
        fill(SQLInsightRequest(*veltrane_, *scriptPlugin_, *editor_), items);
}

void TfrmSQL::FillParameters(rtl::TStringList& parameters, int& index) {
    if (veltrane_->Busy()) return;
    parameters.Clear();
    if (const auto& fill = RoutineEditorServices().FillParameterHints)
        fill(SQLInsightRequest(*veltrane_, *scriptPlugin_, *editor_), parameters, index);
}

} // namespace app
