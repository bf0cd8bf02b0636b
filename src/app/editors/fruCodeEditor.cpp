/*
 * Ties a text editor to one routine of the debugger and keeps line marks in step with the text.
 * Each edit reaches ShiftLines, which moves the executable lines, the debugger's breakpoints and
 * two maps: linesFromText_ leads from a present line to its line in the text last loaded,
 * linesFromRun_ to its line in the text being run. Storing checks the header, compiles, writes to
 * the server and then reloads, and reloading starts the first map afresh. Completion, hints and
 * code generation go through handlers shared by the editors.
 */
#include "app/editors/fruCodeEditor.h"

#include "app/editors/fuCodeGenerator.h"
#include "core/uRegExpr.h"
#include "core/uStringUtils.h"
#include "core/uUnicode.h"
#include "editor/uSQLScriptEditorPlugin.h"
#include "editor/WCEContent.h"
#include "editor/WideCodeEditModel.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/local/uCompiler.h"
#include "engine/local/uStrictAssignment.h"
#include "engine/server/uDBAProgram.h"
#include "parser/uParser.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/windows/Dialogs.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <utility>

namespace app {

using engine::TRoutine;

// Looked up at each tooltip request, so switching it takes effect in editors that are already
// open.
bool TooltipExpressionEvaluation = true;

// One set of handlers for all editors, created at the first call. A handler may be empty and is
// tested before use. AddEditCommands is read while an editor is constructed, so it must be set
// before that; the others are read when needed.
TRoutineEditorServices& RoutineEditorServices() {
    static TRoutineEditorServices services;
    return services;
}

namespace {

// The four-iterator form of std::equal also rejects texts of different length. The characters are
// taken as unsigned because tolower is undefined for negative values.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The editor line a server error names ("... near 'x' at line 3"), or -1. The server counts from
// the text's first non-blank line, the editor from its first.
int ServerErrorLine(const std::string& message, std::u16string_view text) {
    core::TRegExpr expression;
    expression.SetExpression("' at line (\\d+)");
    if (!expression.Exec(message)) return -1;
    const std::u16string_view blanksAbove = text.substr(0, text.find_first_not_of(u" \t\r\n"));
    return std::stoi(expression.SubMatchText(1)) +
           static_cast<int>(std::count(blanksAbove.begin(), blanksAbove.end(), u'\n'));
}

// Each non-empty line of `code` prefixed by `indent`.
std::u16string Indented(std::u16string_view code, std::u16string_view indent) {
    std::u16string text;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = code.find(u'\n', start);
        const std::u16string_view line =
            code.substr(start, end == std::u16string_view::npos ? end : end + 1 - start);
        // The line still carries its break here, so a blank one is the break alone and gets no
        // trailing spaces.
        if (line != u"\r\n" && line != u"\n") text += indent;
        text += line;
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    return text;
}

constexpr std::u16string_view kBlanks = u" \t";

bool IsBlankLine(std::u16string_view line) {
    return line.find_first_not_of(kBlanks) == std::u16string_view::npos;
}

// The result points into the characters of `line` and must not outlive them. A line of blanks
// comes back whole.
std::u16string_view IndentationOf(std::u16string_view line) {
    return line.substr(0, std::min(line.find_first_not_of(kBlanks), line.size()));
}

// Whether the line ends with a word after which a block's statements start.
bool OpensBlock(std::u16string_view line) {
    // On a blank line the search gives npos, and adding 1 wraps it to 0: the word is then empty
    // and matches no opener.
    const std::size_t end = line.find_last_not_of(kBlanks) + 1;
    std::size_t start = end;
    const auto isWordCharacter = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    };
    while (start > 0 && isWordCharacter(line[start - 1]))
        --start;
    // "IF a > 0 THEN" yields THEN and opens a block; "END LOOP;" ends in a semicolon, so its word
    // is empty and it does not. The underscore counts as part of a word so that a name such as
    // my_do is not taken for DO.
    const std::string word = rtl::Utf16ToUtf8(line.substr(start, end - start));
    for (const char* opener : {"BEGIN", "THEN", "DO", "LOOP", "ELSE", "REPEAT"})
        if (SameTextIgnoringCase(word, opener)) return true;
    return false;
}

// The indentation of a statement that follows line `above` (-1: the text's start): that of the
// nearest non-blank line from there up, one step deeper where that line opens a block.
std::u16string IndentationAfter(const editor::TWideCodeEditorContent& content, int above) {
    for (; above >= 0; --above) {
        const std::u16string& line = content.GetLineRaw(above)->Text();
        if (IsBlankLine(line)) continue;
        // The line's own blanks are copied as they are, tabs included, and two spaces are added
        // for a deeper block: four spaces before "IF a THEN" give six.
        return std::u16string(IndentationOf(line)) + (OpensBlock(line) ? u"  " : u"");
    }
    return {};
}

// How many lines at the end two CR LF texts share.
int SharedLastLines(std::u16string_view a, std::u16string_view b) {
    int lines = 0;
    while (true) {
        const std::size_t aStart = a.rfind(u"\r\n");
        const std::size_t bStart = b.rfind(u"\r\n");
        const auto lastLine = [](std::u16string_view text, std::size_t start) {
            return start == std::u16string_view::npos ? text : text.substr(start + 2);
        };
        // Compares the last lines and then cuts them off both texts. "a, b, c" against "x, b, c",
        // one letter a line, gives 2. It ends at the first difference or when either text has no
        // line left, so the result never exceeds the shorter text's line count.
        if (lastLine(a, aStart) != lastLine(b, bStart)) return lines;
        ++lines;
        if (aStart == std::u16string_view::npos || bStart == std::u16string_view::npos) return lines;
        a = a.substr(0, aStart);
        b = b.substr(0, bStart);
    }
}

// Where a line of `before` stands in `after` (CR LF texts): the lines they share at the end keep
// theirs counted from the end, the others their numbers.
std::function<int(int)> LinesCountedFromTheEnd(std::u16string_view before, std::u16string_view after) {
    const auto lineCount = [](std::u16string_view text) {
        return static_cast<int>(std::count(text.begin(), text.end(), u'\n')) + 1;
    };
    const int shift = lineCount(after) - lineCount(before);
    const int firstShared = lineCount(before) - SharedLastLines(before, after) + 1;
    return [shift, firstShared](int line) { return line >= firstShared ? line + shift : line; };
}

} // namespace

// The text goes in before the line maps and the debugger state are set up, because both are sized
// by the editor's line count.
TfrmCodeEditor::TfrmCodeEditor(ui::TComponent* owner, engine::TVeltrane* debugger, TRoutine* routine,
                               int debuggerState, bool isNew, ICodeCompletionPopup* completionPopup)
    : ui::TFrame(owner), debugger_(debugger), routine_(routine), isNew_(isNew) {
    RTL_ASSERT(debugger);
    RTL_ASSERT(routine);
    textEditor_ = new TfrmTextEditor(this, TfrmTextEditor::hkSQL);
    textEditor_->SetParent(this);
    textEditor_->SetAlign(ui::alClient);
    textEditor_->InstallDebuggerPlugin(
        [this](int line, ui::TColor& foreground, ui::TColor& background) {
            // The painting callback counts lines from zero, errorLine_ from one.
            if (line + 1 != errorLine_) return;
            background = kErrorLineBackground;
            foreground = kErrorLineForeground;
        },
        [this](int first, int count) { LinesDeleted(first, count); },
        [this](int first, int count) { LinesInserted(first, count); },
        [this](int line, int& flags) { flags = GetLineFlags(line); });
    textEditor_->SetOnGutterClick([this](int line) { ToggleBreakpoint(line); });
    textEditor_->SetOnCaretChange([this](TfrmTextEditor&) { EditorCaretChanged(); });
    textEditor_->SetText(routine->Text());
    textEditor_->OnGetTooltip = [this](const std::u16string& text, std::u16string& tooltip) {
        GetTooltip(text, tooltip);
    };
    textEditor_->OnCtrlEnter = [this](TfrmTextEditor&) { OpenRoutineAtCaret(); };
    textEditor_->OnGetWord = [this](const std::u16string& lineText, int column, std::u16string& word) {
        word = debugger_->GetExpressionAt(lineText, column);
    };
    textEditor_->SetGutterExtraWidth(kGutterExtraWidth);
    textEditor_->OnContextPopup = [this](ui::TPoint mousePos, bool& handled) {
        EditorContextPopup(mousePos, handled);
    };
    // The editor is given a plain pointer while the frame keeps ownership, which is why the
    // destructor has to release the plug-in first.
    scriptPlugin_ = std::make_unique<editor::TSQLScriptEditorPlugin>();
    textEditor_->InstallScriptPlugin(scriptPlugin_.get());
    textEditor_->SetCodeCompletion(
        completionPopup ? completionPopup : DefaultCodeCompletionPopup(),
        [this](TCodeCompletionItems& items, bool& allow) { FillCompletion(items, allow); });
    textEditor_->SetCodeParameters(
        [this](rtl::TStringList& parameters, int& index) { FillParameters(parameters, index); });
    ReadExecutableLines();
    TrackLinesFromText();
    SetDebuggerState(debuggerState);
    // A new routine counts as changed from the start and storedText_ stays empty for it, so
    // ConfirmStore offers to store it even when nothing was typed.
    textEditor_->SetModified(isNew);
    if (!isNew) storedText_ = textEditor_->GetText();
    // Without this, undo could go back past the text the editor was opened with.
    textEditor_->ClearUndo();
    BuildContextMenu();
}

TfrmCodeEditor::~TfrmCodeEditor() {
    // The plug-in leaves the editor before the editor goes with the frame's components.
    scriptPlugin_.reset();
}

std::string TfrmCodeEditor::KindName() const {
    // A kind beyond the name table is shown as its number instead of indexing past the table's
    // end.
    const auto kind = std::size_t(routine_->Kind());
    return kind < engine::RoutineKindNamesLower.size() ? std::string(engine::RoutineKindNamesLower[kind])
                                                       : std::to_string(kind);
}

bool TfrmCodeEditor::IsStoredRoutine() const {
    return routine_->Kind() == engine::rkProcedure || routine_->Kind() == engine::rkFunction;
}

// A new routine has no server text to read until StoreToServer succeeds and clears isNew_.
bool TfrmCodeEditor::CanRefresh() const {
    return IsStoredRoutine() && !isNew_;
}

// ---- breakpoints, executable lines and the current line

int TfrmCodeEditor::GetLineFlags(int line) const {
    int flags = 0;
    if (executableLines_.Contains(line)) flags += dlfExecutableLine;
    if (const engine::TBreakPoint* b =
            debugger_->BreakPoints().Find(routine_->Name(), routine_->Kind(), line))
        flags += b->Enabled() ? dlfBreakpoint : dlfDisabledBreakpoint;
    // The debugger reports the line in the text it is running, which edits may have moved since,
    // so it is translated before the comparison. While the debugger is busy no line is marked as
    // current.
    if (debugger_->IsRunning() && !debugger_->Busy() && debugger_->CurrentRoutine() == routine_ &&
        EditorLineOfRunLine(debugger_->CurrentLine()) == line)
        flags += dlfCurrentLine;
    return flags;
}

void TfrmCodeEditor::ToggleBreakpoint(int line) {
    // The breakpoint lives in the debugger under the routine's name and kind, not in this frame;
    // the editor only repaints the line.
    debugger_->BreakPoints().Toggle(routine_->Name(), routine_->Kind(), line);
    textEditor_->InvalidateLine(line);
}

void TfrmCodeEditor::ToggleBreakpointAtCaret() {
    ToggleBreakpoint(textEditor_->GetCaretLine());
}

// `move` gives each breakpoint's new line, or 0 to remove it. Only breakpoints of this routine's
// name and kind are touched.
void TfrmCodeEditor::MoveBreakpoints(const std::function<int(int line)>& move,
                                     const std::function<void(const engine::TBreakPoint&)>& dropping) {
    engine::TBreakPoints& breakPoints = debugger_->BreakPoints();
    // Walked from the end so that a removal does not shift the entries still to be visited.
    for (int k = breakPoints.Count() - 1; k >= 0; --k) {
        engine::TBreakPoint& b = breakPoints.Items(k);
        if (b.RoutineName() != routine_->Name() || b.RoutineKind() != routine_->Kind()) continue;
        const int line = move(b.Line());
        if (line != 0) {
            b.SetLine(line);
            continue;
        }
        // Called before the removal, while the breakpoint still holds its old line, condition and
        // enabled state.
        if (dropping) dropping(b);
        breakPoints.Remove(b.RoutineName(), b.RoutineKind(), b.Line());
    }
}

// `move` takes a line number from before the edit and gives the one after it, or 0 when the line
// is gone.
void TfrmCodeEditor::ShiftLines(const std::function<int(int line)>& move) {
    try {
        for (int k = executableLines_.Count() - 1; k >= 0; --k) {
            const int line = move(executableLines_.Get(k));
            if (line == 0)
                executableLines_.Remove(executableLines_.Get(k));
            else
                executableLines_.Put(k, line);
        }
        // Must come before the maps below are moved, because the callback looks up the old line in
        // linesFromText_. A breakpoint on a line typed since the load has origin 0 and is not
        // remembered, as the loaded text has no place for it.
        MoveBreakpoints(move, [this](const engine::TBreakPoint& b) {
            const auto index = static_cast<std::size_t>(b.Line()) - 1;
            if (index < linesFromText_.size() && linesFromText_[index] != 0)
                droppedBreakpoints_.push_back({linesFromText_[index], b.Condition(), b.Enabled()});
        });
        for (std::vector<int>* origins : {&linesFromText_, &linesFromRun_}) {
            // The run map is empty while no run is going on.
            if (origins->empty()) continue;
            std::vector<int> moved(static_cast<std::size_t>(textEditor_->GetLineCount()), 0);
            for (std::size_t k = 0; k < origins->size(); ++k) {
                const int line = move(static_cast<int>(k) + 1);
                // Two lines joined: the upper one's origin stays.
                if (line > 0 && line <= static_cast<int>(moved.size()) && moved[line - 1] == 0)
                    moved[line - 1] = (*origins)[k];
            }
            *origins = std::move(moved);
        }
    } catch (const std::exception&) {
        // The marks stay where they were; the edit itself went through.
    }
}

int TfrmCodeEditor::EditorLineOfRunLine(int runLine) const {
    if (linesFromRun_.empty()) return runLine;
    const auto found = std::find(linesFromRun_.begin(), linesFromRun_.end(), runLine);
    return found == linesFromRun_.end() ? runLine : static_cast<int>(found - linesFromRun_.begin()) + 1;
}

// Declares the present text to be the loaded one: each line is its own origin, and breakpoints
// remembered from the text before are forgotten.
void TfrmCodeEditor::TrackLinesFromText() {
    linesFromText_.resize(static_cast<std::size_t>(textEditor_->GetLineCount()));
    std::iota(linesFromText_.begin(), linesFromText_.end(), 1);
    droppedBreakpoints_.clear();
}

// Undoes what edits did to the breakpoints when those edits are thrown away. The map itself stays
// as it was, so the caller must load a text or close the editor afterwards.
void TfrmCodeEditor::PutBreakpointsBack() {
    // Breakpoints on typed lines have origin 0 and go. This has to precede the re-adding below,
    // whose line numbers are already those of the loaded text and must not be translated again.
    MoveBreakpoints([this](int line) {
        const auto index = static_cast<std::size_t>(line) - 1;
        return index < linesFromText_.size() ? linesFromText_[index] : 0;
    });
    engine::TBreakPoints& breakPoints = debugger_->BreakPoints();
    for (const TDroppedBreakpoint& dropped : droppedBreakpoints_) {
        // Another breakpoint may already have returned to this line; it is kept and the remembered
        // one is skipped.
        if (breakPoints.Exists(routine_->Name(), routine_->Kind(), dropped.line)) continue;
        engine::TBreakPoint& b = breakPoints.Add(routine_->Name(), routine_->Kind(), dropped.line);
        b.SetCondition(dropped.condition);
        b.SetEnabled(dropped.enabled);
    }
    droppedBreakpoints_.clear();
}

void TfrmCodeEditor::LinesDeleted(int firstLine, int count) {
    const int a = firstLine + 1;
    ShiftLines([a, count](int line) {
        if (line > a && line < a + count) return 0;
        if (line < a + count) return line;
        return std::max(line - count, 0);
    });
}

void TfrmCodeEditor::LinesInserted(int firstLine, int count) {
    const int a = firstLine + 1;
    // The break was typed at the start of line A when the line is blank now: its marks go down with it.
    const bool movesA = a <= textEditor_->GetLineCount() && textEditor_->IsLineEmpty(a);
    const int lines = textEditor_->GetLineCount();
    ShiftLines([a, count, movesA, lines](int line) {
        if (line > a || (line == a && movesA)) return line + count > lines ? 0 : line + count;
        return line;
    });
}

// Takes the lines afresh from the debugger. Between two calls ShiftLines merely moves the marks,
// so code typed meanwhile has none until the next compile or reload.
void TfrmCodeEditor::ReadExecutableLines() {
    executableLines_.Clear();
    debugger_->GetExecutableLines(*routine_, executableLines_);
}

// ---- error line

void TfrmCodeEditor::SetErrorLine(int line) {
    if (line == errorLine_) return;
    const int previous = errorLine_;
    // The caret moves before errorLine_ is set: moving it can call EditorCaretChanged, which
    // clears the mark and would wipe out the new one.
    if (line != -1) textEditor_->SetCaretPos(0, line);
    errorLine_ = line;
    if (previous != -1) textEditor_->InvalidateLine(previous);
    if (line != -1) textEditor_->InvalidateLine(line);
}

// The mark lasts until the caret next moves.
void TfrmCodeEditor::EditorCaretChanged() {
    if (errorLine_ == -1) return;
    textEditor_->InvalidateLine(errorLine_);
    errorLine_ = -1;
}

void TfrmCodeEditor::GoToLine(int line) {
    textEditor_->SetCaretPos(0, line);
}

std::u16string TfrmCodeEditor::GetSelectionOrWord() const {
    return textEditor_->SelectionAvailable() ? textEditor_->GetSelectedText() : textEditor_->GetWordAtCaret();
}

// The executable lines belong to the old text and are only cleared here; the caller reads them
// again, as Reload does at its end.
void TfrmCodeEditor::SetText(std::u16string_view text) {
    textEditor_->SetText(text);
    executableLines_.Clear();
    TrackLinesFromText();
}

void TfrmCodeEditor::SetDebuggerState(int state) {
    // A repeated state must not get further: rebuilding the run map after edits would lose the
    // link between the lines on screen and those being run.
    if (state == debuggerState_) return;
    debuggerState_ = state;
    // The session's run compiled the text as it stands now.
    linesFromRun_.assign(state == 1 ? static_cast<std::size_t>(textEditor_->GetLineCount()) : 0, 0);
    std::iota(linesFromRun_.begin(), linesFromRun_.end(), 1);
    // State 1 is the one with a run map and hover tooltips; any other state empties the map.
    textEditor_->SetHoverTooltips(state == 1);
    textEditor_->ResetHint();
}

// ---- compiling, storing and reloading

void TfrmCodeEditor::Compile() {
    // The routine takes over the editor's text even if the compile then fails. An error with a
    // position selects its place in the editor and is passed on, so the caller still has to report
    // it.
    routine_->SetText(textEditor_->GetText());
    if (!routine_->Compiled()) {
        // Another text in a procedure's or function's tab (the main block typed into the wrong tab)
        // would compile as a routine without parameters, and every call of it would fail.
        if (IsStoredRoutine()) HeaderName(routine_->Text());
        const auto select = [this](int start, int end) { textEditor_->SelectRange(start, end); };
        try {
            routine_->Compile();
        } catch (const parser::EGrammarError& e) {
            select(e.StartPosition(), e.EndPosition());
            throw;
        } catch (const engine::ECompileError& e) {
            select(e.StartPosition(), e.EndPosition());
            throw;
        }
    }
    // Reached only when the routine is compiled; after an error the earlier marks remain.
    ReadExecutableLines();
}

// Gives the name written in the text's header and raises when the header is of another kind, such
// as a FUNCTION header in a procedure's tab.
std::string TfrmCodeEditor::HeaderName(std::u16string_view text) const {
    std::string name, type;
    // Read as the compiler reads it: the server names a routine made under ANSI_QUOTES in double quotes.
    if (engine::HasSqlModeFlag(routine_->CreatedSqlMode().value_or(""), "ANSI_QUOTES"))
        ParseRoutineHeader(engine::DoubleQuotesAsIdentifiers(text), name, type, nullptr);
    else
        ParseRoutineHeader(text, name, type, nullptr);
    if (!SameTextIgnoringCase(type, KindName()))
        throw rtl::Exception("Invalid header, expected " + KindName());
    return name;
}

// False means that the user declined to store a text that does not compile; header and server
// errors are raised instead.
bool TfrmCodeEditor::StoreToServer() {
    const THourGlass hourGlass;
    if (!IsStoredRoutine()) throw rtl::Exception(rtl::Format("Cannot store %s", KindName()));
    // A text that is no such routine is never stored, whatever the compile says.
    const std::u16string text = textEditor_->GetText();
    // Outside the try block, so that a wrong header cannot be overridden with "Store anyway?".
    const std::string name = HeaderName(text);
    try {
        Compile();
    } catch (const std::exception& e) {
        const std::string question =
            rtl::Format("An error occurred while compiling:\r\n\r\n%s\r\n\r\nStore anyway?", e.what());
        if (ui::MessageDlg(question, ui::mtConfirmation, {ui::mbYes, ui::mbNo}) != ui::mrYes) return false;
    }
    engine::TProgram& program = routine_->Program();
    // Compared through the identifier manager with the routine's schema at hand, not as plain
    // text, since the header may write the same name differently.
    const bool sameRoutine = program.IdentifierManager().SameQualifiedName(
        name, routine_->Name(), engine::GetRoutineSchema(*routine_));
    try {
        auto& dbaProgram = dynamic_cast<engine::TDBAProgram&>(program);
        // A new routine's text is run as it is, with only its line breaks adapted; one already on
        // the server goes through StoreRoutine.
        if (isNew_)
            dbaProgram.Connection()->ExecSQL(rtl::Utf16ToUtf8(engine::WithServerLineBreaks(*routine_, text)));
        else
            engine::StoreRoutine(*dbaProgram.Connection(), *routine_, text);
    } catch (const rtl::Exception& e) {
        // A message without a line number gives -1 and marks nothing. The error is passed on
        // either way.
        if (const int line = ServerErrorLine(e.Message(), text); line > 0) SetErrorLine(line);
        throw;
    }
    // Reached only when the server took the text: after a failure the routine stays new and the
    // next attempt creates it again.
    isNew_ = false;
    // Renamed before the reload, which looks up the breakpoints by the routine's name.
    if (!sameRoutine) {
        program.RenameRoutine(*routine_, name);
        if (OnRoutineRenamed) OnRoutineRenamed(*routine_);
    }
    // The edits are now the stored text, so the breakpoints stay with them instead of returning to
    // their old lines.
    Reload(true, false);
    textEditor_->RepaintEditor();
    if (OnRoutineStored) OnRoutineStored(*routine_);
    return true;
}

// A failed read from the server passes on and leaves the editor as it is: the user must not take
// the old text for the server's.
void TfrmCodeEditor::Reload(bool compile, bool discardEdits) {
    if (!IsStoredRoutine()) throw rtl::Exception(rtl::Format("Cannot refresh %s", KindName()));
    routine_->Reload(false);
    // Has to run while linesFromText_ still describes the edited text; both branches below start
    // that map afresh.
    if (discardEdits) PutBreakpointsBack();
    if (compile) {
        try {
            routine_->Compile();
        } catch (const std::exception&) {
            // Stored as it is; the next compile shows the error.
        }
    }
    // Blanks at the end do not count as a difference, so the editor keeps its text, caret and undo
    // steps when nothing else changed.
    const std::u16string stored = core::WideTrimRightUnicode(textEditor_->GetText());
    if (stored == routine_->Text()) {
        TrackLinesFromText();
    } else {
        const ui::TPoint caret = textEditor_->GetCaretXY();
        SetText(routine_->Text());
        // No undo step: undoing the reload would take every line away, and their breakpoints with them.
        textEditor_->ClearUndo();
        textEditor_->SetCaretXY(caret);
        // The server writes the header again (the blank lines above it go) but keeps the body: the
        // stored body's breakpoints stay on their statements.
        if (!discardEdits) MoveBreakpoints(LinesCountedFromTheEnd(stored, routine_->Text()));
    }
    textEditor_->SetModified(false);
    // Taken from the editor and not from the routine, because ConfirmStore compares it with the
    // editor's text.
    storedText_ = textEditor_->GetText();
    ReadExecutableLines();
}

void TfrmCodeEditor::RefreshFromServer() {
    if (!CanRefresh()) return;
    // Read before the reload replaces the text. A routine that was not compiled before is not
    // compiled now.
    const bool compile = routine_->Compiled();
    if (textEditor_->GetModified()) {
        const auto kind = std::size_t(routine_->Kind());
        const std::string question = rtl::Format("%s '%s' has been changed. If you click on Yes, all changes "
                                                 "will be lost.\r\nDo you want to refresh?",
                                                 std::string(engine::RoutineKindNames[kind]),
                                                 routine_->Program().RoutineDisplayName(*routine_));
        if (ui::MessageDlg(question, ui::mtWarning, {ui::mbYes, ui::mbNo}) != ui::mrYes) return;
    }
    const THourGlass hourGlass;
    // The edits are given up, so the breakpoints return to the lines they had in the loaded text.
    Reload(compile, true);
}

// Other kinds cannot be stored on the server, so they close without a question.
bool TfrmCodeEditor::CanClose() {
    return IsStoredRoutine() ? ConfirmStore() : true;
}

bool TfrmCodeEditor::ConfirmStore() {
    // Forgets the "No" of an earlier attempt to close that did not go through.
    discardOnClose_ = false;
    // The text is compared as well, so an edit that was typed and then taken back by hand raises
    // no question.
    if (!textEditor_->GetModified() || textEditor_->GetText() == storedText_) return true;
    const std::string question = rtl::Format("Store the changes in %s '%s' before closing?", KindName(),
                                             routine_->Program().RoutineDisplayName(*routine_));
    switch (ui::MessageDlg(question, ui::mtConfirmation, ui::mbYesNoCancel)) {
    case ui::mrYes:
        // When the store is declined after a compile error, the answer is false and the editor
        // stays open.
        return StoreToServer();
    case ui::mrNo:
        // Only noted here; the breakpoints are moved in CloseConfirmed, once the closing is
        // certain.
        discardOnClose_ = true;
        return true;
    default:
        return false;
    }
}

void TfrmCodeEditor::CloseConfirmed() {
    // The flag is cleared as it is read, so a second call moves nothing.
    if (std::exchange(discardOnClose_, false)) PutBreakpointsBack();
}

// ---- tooltips, Ctrl+Enter, completion and parameter hints

void TfrmCodeEditor::GetTooltip(const std::u16string& text, std::u16string& tooltip) {
    // Cleared first, so each early return and each failed evaluation means no tooltip.
    tooltip.clear();
    if (!TooltipExpressionEvaluation || !debugger_->IsRunning() || debugger_->Busy()) return;
    try {
        const std::u16string value = debugger_->EvaluateForDisplay(text, false);
        if (!value.empty()) tooltip = text + u" = " + value;
    } catch (const std::exception&) {
        // No value, no tooltip.
    }
}

void TfrmCodeEditor::OpenRoutineAtCaret() {
    const std::string name = rtl::Utf16ToUtf8(textEditor_->GetWordAtCaret());
    if (!OnOpenRoutine) return;
    const std::string line = rtl::Utf16ToUtf8(core::WideTrimSpaces(textEditor_->GetCaretLineText()));
    // A line such as "call p1(5);" gives "CALL ", so only a procedure is looked for. Without CALL
    // and a space at the start, the word may name either kind.
    std::string upper = line.substr(0, 5);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    OnOpenRoutine(*this, name, upper == "CALL " ? kEntityProcedure : kEntityEither);
}

TCodeInsightRequest TfrmCodeEditor::InsightRequest() const {
    TCodeInsightRequest request;
    int start = 0;
    scriptPlugin_->GetStatementAtCaret(start, request.Statement);
    const int caret = textEditor_->GetCaretOffset();
    // The position counts from the statement's start: a caret at offset 120 in a statement that
    // begins at 100 gives 20.
    request.Position = caret - start;
    // The text up to the statement, or up to the caret when the statement starts at offset 0,
    // where it would otherwise be empty.
    request.TextBefore = textEditor_->GetTextBeforeOffset(start == 0 ? caret : start);
    auto& program = dynamic_cast<engine::TDBAProgram&>(routine_->Program());
    request.Connection = program.Connection();
    // A pointer into the program, so the request must not outlive it.
    request.IdentifierManager = &program.IdentifierManager();
    request.Schema = engine::GetRoutineSchema(*routine_);
    return request;
}

void TfrmCodeEditor::FillCompletion(TCodeCompletionItems& items, bool& /*allow*/) {
    // While the debugger is busy the list stays as it was passed in.
    if (debugger_->Busy()) return;
    if (const auto& fill = RoutineEditorServices().FillCompletionItems) fill(InsightRequest(), items);
}

void TfrmCodeEditor::FillParameters(rtl::TStringList& parameters, int& index) {
    if (debugger_->Busy()) return;
    parameters.Clear();
    if (const auto& fill = RoutineEditorServices().FillParameterHints)
        fill(InsightRequest(), parameters, index);
}

// ---- context menu

void TfrmCodeEditor::BuildContextMenu() {
    contextMenu_ = new ui::TPopupMenu(this);
    miCursorIteration_ = new ui::TMenuItem(contextMenu_);
    miCursorIteration_->SetCaption("Introduce CURSOR iteration...");
    miCursorIteration_->OnClick = [this](ui::TObject*) { IntroduceCursorIteration(); };
    contextMenu_->Items()->Add(miCursorIteration_);
    auto* separator = new ui::TMenuItem(contextMenu_);
    separator->SetCaption("-");
    contextMenu_->Items()->Add(separator);
    if (const auto& add = RoutineEditorServices().AddEditCommands) add(*contextMenu_->Items());
    // Decided at each opening of the menu, since a run can start or end after the menu is built.
    contextMenu_->OnPopup = [this](ui::TObject*) { miCursorIteration_->SetEnabled(!debugger_->IsRunning()); };
}

void TfrmCodeEditor::EditorContextPopup(ui::TPoint mousePos, bool& handled) {
    // Tells the editor that the click is dealt with, so no other menu follows.
    handled = true;
    textEditor_->FocusEditor();
    const ui::TPoint screen = textEditor_->Editor().ClientToScreen(mousePos);
    contextMenu_->SetPopupComponent(&textEditor_->Editor());
    contextMenu_->Popup(screen.X, screen.Y);
}

void TfrmCodeEditor::IntroduceCursorIteration() {
    const auto& generate = RoutineEditorServices().GenerateCursorIteration;
    if (!generate) return;
    auto& program = dynamic_cast<engine::TDBAProgram&>(routine_->Program());
    std::u16string code;
    // Without generated code the text stays untouched.
    if (!generate(this, program.Connection(), code)) return;
    // On lines of its own beside the caret's line, wherever on it the caret stands (a right click
    // moves it): in place of a blank line, before a line whose indentation holds the caret, after
    // any other.
    editor::TWideCodeEditModel& model = textEditor_->Model();
    const editor::TWideCodeEditorContent& content = model.Content();
    // The caret can stand below the last line, so it is held to that line; a text without lines
    // gives -1 and takes the code unindented.
    const int y = std::min(model.CaretY(), content.Count() - 1);
    if (y < 0) return textEditor_->SetSelectedText(code);
    const std::u16string line = content.GetLineRaw(y)->Text();
    const int lineStart = model.PointToCharOffset({0, y});
    if (IsBlankLine(line)) {
        // Only the blanks of the line are replaced; its line break stays and ends the new code.
        textEditor_->SelectRange(lineStart, lineStart + static_cast<int>(line.size()));
        textEditor_->SetSelectedText(Indented(code, IndentationAfter(content, y - 1)));
    } else if (model.CaretCharIndex() <= static_cast<int>(IndentationOf(line).size())) {
        textEditor_->SetCaretOffset(lineStart);
        // The code is indented after the line above, and the added break pushes the caret's line
        // down unchanged.
        textEditor_->SetSelectedText(Indented(code, IndentationAfter(content, y - 1)) + u"\r\n");
    } else {
        textEditor_->SetCaretOffset(lineStart + static_cast<int>(line.size()));
        // Here the caret's own line sets the indentation: after "  IF a THEN" the code gets four
        // spaces.
        textEditor_->SetSelectedText(u"\r\n" + Indented(code, IndentationAfter(content, y)));
    }
}

} // namespace app
