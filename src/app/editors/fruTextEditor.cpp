/*
 * Hosts a code editor control inside a frame and turns its raw events into callbacks for the
 * frame's owner. Caret moves, keys, commands, focus changes, scrolling and mouse messages arrive
 * through handlers set in the constructor; most of them start one-shot timers, which later bring
 * up the completion list, the parameter hint or a hover tooltip. The debugger plug-in paints
 * gutter glyphs and line colours from flags it asks of the owner. The model counts lines from 0,
 * while much of the frame's interface counts them from 1, so conversions sit at that border. The
 * default pop-up, the hint window class and the caret notifier are shared by all frames, and a
 * frame takes the window class only while it is constructed.
 */
#include "app/editors/fruTextEditor.h"

#include "app/editors/fuFindText.h"
#include "app/editors/fuReplaceText.h"
#include "editor/WCESQLHighlighter.h"
#include "imaging/uPngResources.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Dialogs.h"
#include "platform/ui/windows/Hints.h"
#include "widecontrols/uUcDialogs.h"

#include <array>
#include <optional>

namespace app {

using editor::TCustomWideCodeEdit;
using ui::TColor;
using ui::TPoint;

// Governs only the list that follows a typed dot; Ctrl+Space opens it whatever this says.
bool AutoCodeCompletion = true;
// Governs only the hint that follows a typed "("; Ctrl+Shift+Space asks for it whatever this says.
bool AutoCodeParameters = true;

namespace {

// Built at the first call, so handlers can be added before an editor frame exists.
core::TMultiNotifier& CaretNotifier() {
    // Each event names its frame as sender; the notifier's own sender is only a placeholder.
    static int placeholder;
    static core::TMultiNotifier notifier(&placeholder);
    return notifier;
}

// Sent on focus changes as well as caret moves, so a handler must not assume that the caret has
// moved.
void NotifyCaret(TfrmTextEditor& frame) {
    CaretNotifier().NotifyEvent(std::make_shared<core::TEvent>(&frame));
}

// Hands out a reference to the one stored pointer, so that the getter and the setter below share
// it; it is null until a pop-up is set.
ICodeCompletionPopup*& DefaultPopup() {
    static ICodeCompletionPopup* popup = nullptr;
    return popup;
}

// Empty until SetCodeParametersWindowClass fills it; the frame constructor tests for that before
// calling it.
TCodeParametersWindowClass& ParametersWindowClass() {
    static TCodeParametersWindowClass windowClass;
    return windowClass;
}

// The debugger's gutter glyphs, in the order of their flags' priority.
enum TGlyph { gCurrentLine, gDisabledBreakpoint, gBreakpoint, gExecutableLine, gNone };

// Loads all four pictures at the first call and keeps them until the program ends. gNone lies one
// past the array's last index, so callers must rule it out first, as PaintGutter does.
const imaging::TPNGObject* Glyph(TGlyph glyph) {
    static const auto glyphs = [] {
        std::array<std::unique_ptr<imaging::TPNGObject>, 4> loaded;
        // The order must match TGlyph, whose values index the loaded array: gBreakpoint is 2 and
        // takes the third name.
        const char16_t* names[] = {u"GUTTER_CURRENT_LINE", u"GUTTER_DISABLED_BREAKPOINT",
                                   u"GUTTER_BREAKPOINT", u"GUTTER_EXEC_LINE"};
        for (std::size_t k = 0; k < loaded.size(); ++k)
            loaded[k] = imaging::LoadPngResource(names[k]);
        return loaded;
    }();
    return glyphs[std::size_t(glyph)].get();
}

// A line may carry several flags but shows one glyph, so the order of the tests is the priority: a
// line that is both current and a breakpoint gets the current-line glyph.
TGlyph GlyphOf(int flags) {
    if (flags & dlfCurrentLine) return gCurrentLine;
    if (flags & dlfDisabledBreakpoint) return gDisabledBreakpoint;
    if (flags & dlfBreakpoint) return gBreakpoint;
    if (flags & dlfExecutableLine) return gExecutableLine;
    return gNone;
}

bool HasCtrl(ui::TShiftState shift) {
    return shift.Contains(ui::ssCtrl);
}

// Strips every character up to U+0020 from both ends, tabs and control characters included. For a
// text of two blanks, first stops at 2, the second loop does not run, and substr(2, 0) gives an
// empty string.
std::u16string Trimmed(const std::u16string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && text[first] <= u' ')
        ++first;
    while (last > first && text[last - 1] <= u' ')
        --last;
    return text.substr(first, last - first);
}

} // namespace

THourGlass::THourGlass() {
    ui::Screen->SetCursor(ui::crHourGlass);
}

// Sets the default cursor, not the one shown before; of two nested objects the inner one already
// ends the hourglass.
THourGlass::~THourGlass() {
    ui::Screen->SetCursor(ui::crDefault);
}

ICodeCompletionPopup* DefaultCodeCompletionPopup() {
    return DefaultPopup();
}

void SetDefaultCodeCompletionPopup(ICodeCompletionPopup* popup) {
    DefaultPopup() = popup;
}

// Must run before the frames that are to have parameter hints are created, because a frame looks
// at the class only in its constructor.
void SetCodeParametersWindowClass(TCodeParametersWindowClass windowClass) {
    ParametersWindowClass() = std::move(windowClass);
}

void AddCaretNotifier(const core::TEventHandler& handler) {
    CaretNotifier().AddHandler(handler);
}

void RemoveCaretNotifier(const core::TEventHandler& handler) {
    CaretNotifier().RemoveHandler(handler);
}

// One step up from the focused control is enough because the frame constructor parents the editor
// directly to the frame. Gives null when the focus is elsewhere or the code edit sits in some
// other parent.
TfrmTextEditor* ActiveTextEditor() {
    auto* control = ui::Screen ? dynamic_cast<TCustomWideCodeEdit*>(ui::Screen->ActiveControl()) : nullptr;
    return control ? dynamic_cast<TfrmTextEditor*>(control->Parent()) : nullptr;
}

// ---- debugger plug-in

TDebugSupportPlugin::TDebugSupportPlugin(TCustomWideCodeEdit* editor, TLineColorsEvent lineColors,
                                         TLinesEvent linesDeleted, TLinesEvent linesInserted,
                                         TLineFlagsEvent lineFlags)
    : ui::TComponent(editor), editor_(*editor), lineColors_(std::move(lineColors)),
      lineFlags_(std::move(lineFlags)) {
    RTL_ASSERT(editor);
    // Flags calls this callback without testing it, so it is mandatory, whereas lineColors_ may be
    // empty.
    RTL_ASSERT(lineFlags_);
    auto& model = editor->Model();
    // These assignments replace whatever handlers the model had, so one model can serve one such
    // plug-in; InstallDebuggerPlugin enforces that.
    model.OnGutterPaint = [this](editor::TWideCodeEditModel&, ui::TCanvas& canvas, int line, int left,
                                 int top) { PaintGutter(canvas, line, left, top); };
    model.OnGetLineColors = [this](editor::TWideCodeEditModel&, int line, TColor& foreground,
                                   TColor& background) { LineColors(line, foreground, background); };
    // The line events bypass the plug-in and reach the owner's callbacks with the model's own
    // arguments, without the shift to 1-based lines that Flags makes.
    model.OnLinesDeleted = std::move(linesDeleted);
    model.OnLinesInserted = std::move(linesInserted);
}

// Takes the model's 0-based line and asks the owner with a 1-based one: the first line comes in as
// 0 and is asked for as 1. A callback that leaves the flags alone means an unmarked line.
int TDebugSupportPlugin::Flags(int line) const {
    int flags = 0;
    lineFlags_(line + 1, flags);
    return flags;
}

void TDebugSupportPlugin::PaintGutter(ui::TCanvas& canvas, int line, int left, int top) {
    const TGlyph glyph = GlyphOf(Flags(line));
    const imaging::TPNGObject* picture = glyph == gNone ? nullptr : Glyph(glyph);
    if (!picture) return;
    const int x = GlyphLeft(left);
    const int y = top + (editor_.Model().LineHeight() - kGlyphSize) / 2;
    canvas.StretchDraw({x, y, x + picture->Width(), y + picture->Height()}, picture);
}

// Adjusts the colours passed in by reference. The current line outranks a breakpoint, so the place
// where execution stands remains visible on a breakpoint line.
void TDebugSupportPlugin::LineColors(int line, TColor& foreground, TColor& background) {
    const int flags = Flags(line);
    if (flags & dlfCurrentLine)
        background = kCurrentLineColor;
    else if (flags & dlfBreakpoint)
        background = kBreakpointColor;
    else if (flags & dlfDisabledBreakpoint)
        background = kDisabledBreakpointColor;
    // A line that is merely executable is left out here and keeps its colours; only its gutter
    // glyph tells.
    if (flags & (dlfCurrentLine | dlfBreakpoint | dlfDisabledBreakpoint)) foreground = kMarkedLineText;
    // Runs last, so the owner can override the debugger's colours, for instance for an error line.
    // It receives the 0-based line.
    if (lineColors_) lineColors_(line, foreground, background);
}

// ---- frame

TfrmTextEditor::TfrmTextEditor(ui::TComponent* owner, int highlighterKind) : ui::TFrame(owner) {
    if (highlighterKind != hkNone && highlighterKind != hkSQL) throw rtl::Exception("Unknown highlighter.");
    // Makes a one-shot timer owned by the frame, switched off until something enables it.
    const auto timer = [this](uint32_t interval, std::function<void()> fire) {
        auto* t = new ui::TTimer(this);
        t->SetEnabled(false);
        t->SetInterval(interval);
        t->OnTimer = [t, fire = std::move(fire)](ui::TObject*) {
            // Switched off before the callback runs, so that the callback may enable the timer
            // again without having that undone.
            t->SetEnabled(false);
            fire();
        };
        return t;
    };
    tmMouseMove_ = timer(kMouseMoveDelay, [this] { MouseRested(); });
    tmShowCompletion_ = timer(kCodeInsightDelay, [this] { ShowCodeCompletion(); });
    tmUpdateCodeParameters_ = timer(kCodeInsightDelay, [this] {
        // The hint follows the caret while it shows.
        if (parametersWindow_ && parametersWindow_->Visible()) ShowCodeParameters();
    });
    tmShowCodeParameters_ = timer(kCodeInsightDelay, [this] { ShowCodeParameters(); });

    editor_ = new TCustomWideCodeEdit(this);
    editor_->SetParent(this);
    editor_->SetAlign(ui::alClient);
    auto& model = editor_->Model();
    using namespace editor;
    model.SetOptions({eoAutoIndent, eoAutoUnindent, eoGroupUndo, eoInserting, eoLineNumbers, eoScrollPastEOL,
                      eoShowScrollHint, eoTripleClicks, eoUndoAfterSave, eoUseUndoRedo, eoUseSyntax});

    model.OnCaretChange = [this](TWideCodeEditModel&, int, int) { EditorCaretChanged(); };
    editor_->OnGutterMouseDown = [this](TCustomWideCodeEdit&, ui::TMouseButton, ui::TShiftState, int, int,
                                        int line) {
        // The owner gets a 1-based line, the same count as GetCaretLine.
        if (onGutterClick_) onGutterClick_(line + 1);
    };
    editor_->OnMouseMove = [this](ui::TObject*, ui::TShiftState shift, int x, int y) {
        MouseMoved({x, y}, shift);
    };
    editor_->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState shift) {
        EditorKeyDown(key, shift);
    };
    editor_->OnEnter = [this](ui::TObject*) { EditorFocusChanged(true); };
    editor_->OnExit = [this](ui::TObject*) { EditorFocusChanged(false); };
    model.OnProcessCommand = [this](TWideCodeEditModel&, TEditorCommand& command, char16_t& ch,
                                    const TPoint*) { EditorProcessCommand(command, ch); };
    model.OnScroll = [this](TWideCodeEditModel&, int deltaX, int deltaY) { EditorScroll(deltaX, deltaY); };
    // The control's own procedure is kept because EditorWindowProc passes messages on to it and
    // the destructor puts it back.
    editorWindowProc_ = editor_->WindowProc;
    editor_->WindowProc = [this](ui::TMessage& message) { EditorWindowProc(message); };

    model.SelectedColor().SetBackground(kSelectionBackground);
    model.SelectedColor().SetForeground(kSelectionForeground);
    editor_->LineNumberFont()->SetName("Courier New");
    editor_->LineNumberFont()->SetSize(8);
    editor_->LineNumberFont()->SetColor(kLineNumberColor);
    model.SetTabSize(2);
    model.SetMaxUndo(32000);
    // Completion starts from the key handler; the binding only keeps Ctrl+Space from typing a blank.
    model.Keystrokes().Add(ecUserFirst, VK_SPACE, editor::ssCtrl);

    if (highlighterKind == hkSQL) {
        highlighter_ = std::make_unique<TWCESQLHighlighter>();
        // The model gets a bare pointer while the frame owns the highlighter, so the destructor
        // has to detach it.
        model.SetHighLighter(highlighter_.get());
        // A background of clNone means "leave it as it is"; of the calls below, only the one for
        // embedded commands passes a background.
        const auto set = [](THighlightAttributes& a, TColor foreground, ui::TFontStyles style = {},
                            TColor background = ui::clNone) {
            a.SetForeground(foreground);
            if (background != ui::clNone) a.SetBackground(background);
            a.SetStyle(style);
        };
        TWCESQLHighlighter& h = *highlighter_;
        set(h.CommentAttributes(), 0x808080, {ui::fsItalic});
        set(h.StringAttributes(), 0x0080FF);
        set(h.SpaceAttributes(), 0x808080);
        set(h.IdentifierAttributes(), ui::clWindowText);
        set(h.QuotedIDAttributes(), ui::clWindowText);
        set(h.KeyAttributes(), 0x804000, {ui::fsBold});
        set(h.NumberAttributes(), 0x0000FF);
        set(h.SymbolAttributes(), ui::clWindowText);
        set(h.EmbeddedCommandAttributes(), 0x800000, {}, 0xF0F0F0);
        set(h.SystemVariableAttributes(), 0x808000, {ui::fsBold});
        set(h.UserVariableAttributes(), 0xC08080, {ui::fsBold});
    }
    // Stays null when no window class was set by now, so every use of parametersWindow_ tests it
    // first.
    if (ParametersWindowClass()) parametersWindow_ = ParametersWindowClass()(*editor_);
}

// The frame's members, the highlighter among them, are destroyed before the base class frees the
// owned components; without the detaching, the model would be left with a dangling pointer.
TfrmTextEditor::~TfrmTextEditor() {
    // The editor goes with the frame's components; it must not call back into a frame half gone.
    editor_->Model().SetHighLighter(nullptr);
    editor_->WindowProc = editorWindowProc_;
    editor_->OnEnter = nullptr;
    editor_->OnExit = nullptr;
}

// Off and on again makes the interval count anew, so a burst of events fires once, after the last
// of them.
void TfrmTextEditor::Restart(ui::TTimer& timer) {
    timer.SetEnabled(false);
    timer.SetEnabled(true);
}

// ---- thin wrappers

std::u16string TfrmTextEditor::GetText() const {
    return Model().GetText();
}

void TfrmTextEditor::SetText(std::u16string_view text) {
    Model().SetText(text);
    editor_->Invalidate();
}

std::u16string TfrmTextEditor::GetSelectedText() const {
    return Model().GetSelectedText();
}

void TfrmTextEditor::SetSelectedText(std::u16string_view text) {
    Model().SetSelectedText(text);
}

bool TfrmTextEditor::SelectionAvailable() const {
    return Model().SelectionAvailable();
}

int TfrmTextEditor::GetCaretLine() const {
    return Model().CaretY() + 1;
}

TPoint TfrmTextEditor::GetCaretXY() const {
    return Model().GetCaretXY();
}

void TfrmTextEditor::SetCaretXY(TPoint p) {
    Model().SetCaretXY(p);
}

void TfrmTextEditor::SetCaretPos(int column, int line) {
    Model().SetCaretXY({column, line - 1});
}

int TfrmTextEditor::GetCaretOffset() const {
    return Model().PointToCharOffset(Model().GetCaretXY());
}

void TfrmTextEditor::SetCaretOffset(int offset) {
    Model().SetCaretXY(Model().CharOffsetToPoint(offset));
}

// Both ends are character offsets into the whole text, as GetCaretOffset counts them, not columns
// or lines.
void TfrmTextEditor::SelectRange(int first, int last) {
    SetCaretOffset(first);
    Model().SetSelStart(first);
    Model().SetSelEnd(last);
}

// A negative offset counts as 0 and gives an empty string; one past the end gives the whole text,
// since substr cuts the length.
std::u16string TfrmTextEditor::GetTextBeforeOffset(int offset) const {
    return GetText().substr(0, std::size_t(std::max(offset, 0)));
}

std::u16string TfrmTextEditor::GetCaretLineText() const {
    return Model().GetCaretLineText();
}

int TfrmTextEditor::GetLineCount() const {
    return Model().Content().Count();
}

// Takes a 1-based line that must exist, as nothing here checks the range. A line of blanks and
// tabs counts as empty.
bool TfrmTextEditor::IsLineEmpty(int line) const {
    return Trimmed(Model().Content().GetLine(line - 1)->Text()).empty();
}

std::u16string TfrmTextEditor::GetWordAtCaret() const {
    return GetWordAt(Model().GetCaretXY());
}

// The point is 0-based. When OnGetWord is set and the line exists, its answer is final, even an
// empty one; the model's own word search serves frames without the handler and points outside the
// text.
std::u16string TfrmTextEditor::GetWordAt(TPoint p) const {
    if (OnGetWord && p.Y >= 0 && p.Y < GetLineCount()) {
        std::u16string word;
        const editor::TWCELine& line = *Model().Content().GetLine(p.Y);
        OnGetWord(line.Text(), line.ColumnToChar(p.X), word);
        return word;
    }
    return Model().GetWordAndBounds(p).Word;
}

bool TfrmTextEditor::GetModified() const {
    return Model().Modified();
}

void TfrmTextEditor::SetModified(bool modified) {
    Model().SetModified(modified);
}

void TfrmTextEditor::ClearUndo() {
    Model().UndoList().Clear();
}

void TfrmTextEditor::RepaintEditor() {
    editor_->Invalidate();
}

void TfrmTextEditor::InvalidateLine(int line) {
    const int row = line - Model().TopLine();
    const int h = Model().LineHeight();
    editor_->InvalidateRect({0, row * h, editor_->ClientWidth(), (row + 1) * h});
}

void TfrmTextEditor::FocusEditor() {
    if (editor_->CanFocus()) editor_->SetFocus();
}

bool TfrmTextEditor::EditorFocused() const {
    return editor_->Focused();
}

void TfrmTextEditor::SetGutterExtraWidth(int width) {
    Model().SetGutterExtraWidth(width);
}

// Completion needs both arguments: with either one empty, the dot and Ctrl+Space do nothing.
void TfrmTextEditor::SetCodeCompletion(ICodeCompletionPopup* popup, TCompletionEvent fill) {
    completionPopup_ = popup;
    fillCompletion_ = std::move(fill);
}

void TfrmTextEditor::SetCodeParameters(TParametersEvent fill) {
    fillParameters_ = std::move(fill);
}

// The frame keeps no reference to the plug-in; it only attaches it to its model.
void TfrmTextEditor::InstallScriptPlugin(editor::IWCEEditorPlugin* plugin) {
    RTL_ASSERT(plugin);
    plugin->Attach(&Model());
}

void TfrmTextEditor::InstallDebuggerPlugin(TDebugSupportPlugin::TLineColorsEvent lineColors,
                                           TDebugSupportPlugin::TLinesEvent linesDeleted,
                                           TDebugSupportPlugin::TLinesEvent linesInserted,
                                           TDebugSupportPlugin::TLineFlagsEvent lineFlags) {
    // A second plug-in would take over the model's handlers and silence the first.
    if (debuggerPluginInstalled_) throw rtl::Exception("Debugger plugin already installed.");
    // The pointer is not kept because the plug-in names the editor as its owner and goes with it.
    new TDebugSupportPlugin(editor_, std::move(lineColors), std::move(linesDeleted), std::move(linesInserted),
                            std::move(lineFlags));
    debuggerPluginInstalled_ = true;
}

void TfrmTextEditor::ResetHint() {
    editor_->SetHint({});
    // MouseRested ignores a text equal to the last one, so forgetting it lets the same word bring
    // a fresh tooltip.
    lastHoverText_.clear();
}

// ---- editor events

void TfrmTextEditor::EditorCaretChanged() {
    // The frame's owner hears of the move before the handlers shared by all frames do.
    if (onCaretChange_) onCaretChange_(*this);
    NotifyCaret(*this);
    Restart(*tmUpdateCodeParameters_);
}

// Handles the shortcuts. Ctrl+Shift+Space has to be tested before Ctrl+Space, whose condition it
// also meets.
void TfrmTextEditor::EditorKeyDown(uint16_t& key, ui::TShiftState shift) {
    const bool ctrl = HasCtrl(shift);
    if (key == ui::VK_RETURN && ctrl) {
        if (OnCtrlEnter) OnCtrlEnter(*this);
    } else if (key == ui::VK_SPACE && ctrl && shift.Contains(ui::ssShift)) {
        ShowCodeParameters();
    } else if (key == ui::VK_SPACE && ctrl) {
        ShowCodeCompletion();
    } else if (key == ui::VK_ESCAPE && parametersWindow_ && parametersWindow_->Visible()) {
        // The Escape that closes the hint does nothing else (a dialog around the editor stays open).
        HideParameters();
        key = 0;
    }
    // Any key press calls off a list still waiting to open. A dot's own key press comes before its
    // character command, which then starts the timer.
    tmShowCompletion_->SetEnabled(false);
}

void TfrmTextEditor::EditorProcessCommand(editor::TEditorCommand command, char16_t ch) {
    const bool typed = command == editor::ecChar;
    // Each command cancels the pending list first and only a dot starts it again: typing "t." and
    // then "x" within the delay shows no list.
    tmShowCompletion_->SetEnabled(false);
    if (typed && ch == u'.' && AutoCodeCompletion && completionPopup_ && fillCompletion_)
        tmShowCompletion_->SetEnabled(true);
    // Typing on after "(" (the first argument, its comma) keeps the hint coming; any other command
    // cancels it.
    if (!typed) tmShowCodeParameters_->SetEnabled(false);
    if (typed && ch == u'(' && AutoCodeParameters && fillParameters_) Restart(*tmShowCodeParameters_);
}

void TfrmTextEditor::EditorFocusChanged(bool focused) {
    // Told on both entering and leaving, before the early return, so listeners can follow which
    // editor is active.
    NotifyCaret(*this);
    // While the pop-up or the hint is being shown it may take the focus itself; that must not
    // count as the user leaving, or the hint would be hidden at once.
    if (focused || popupShowing_) return;
    // A hint asked for just before must not come up over an editor the user has left.
    tmShowCodeParameters_->SetEnabled(false);
    tmUpdateCodeParameters_->SetEnabled(false);
    HideParameters();
}

// Moves a visible hint along with the text and hides it once its corner has left the editor's
// client area.
void TfrmTextEditor::EditorScroll(int deltaX, int deltaY) {
    if (!parametersWindow_ || !parametersWindow_->Visible()) return;
    const TPoint p = parametersWindow_->Position();
    const TPoint moved{p.X + deltaX, p.Y + deltaY};
    parametersWindow_->MoveTo(moved);
    const TPoint inFrame = ScreenToClient(moved);
    const ui::TRect client = editor_->ClientRect();
    // ScreenToClient gave a point relative to the frame; taking off the editor's position makes it
    // comparable with the editor's client rectangle.
    const TPoint inEditor{inFrame.X - editor_->Left(), inFrame.Y - editor_->Top()};
    if (!ui::PtInRect(client, inEditor)) parametersWindow_->Hide();
}

void TfrmTextEditor::EditorWindowProc(ui::TMessage& message) {
    // The word hovered last counts only while the mouse stays: back in the editor, it brings its
    // tooltip again.
    if (message.Msg == ui::CM_MOUSELEAVE) {
        tmMouseMove_->SetEnabled(false);
        ResetHint();
    }
    // Back from outside the program's windows at the very place it left, the window system may tell
    // of the entry alone: the entry counts as a move there.
    if (message.Msg == ui::CM_MOUSEENTER) {
        ui::TShiftState shift = ui::KeyboardShiftState();
        // The button is added so that a drag re-entering the editor leaves the shift state
        // non-empty, which MouseRested takes as a reason to show nothing.
        if (ui::LeftButtonDown()) shift.Include(ui::ssLeft);
        MouseMoved(editor_->ScreenToClient(ui::TMouse::MessagePos()), shift);
    }
    if (message.Msg == ui::WM_CONTEXTMENU && OnContextPopup) {
        // An LParam of -1 means the menu was asked for by keyboard, so there is no mouse position
        // and the caret's place is used.
        const TPoint mouse = message.LParam == -1
                                 ? editor_->ClientToScreen({Model().CaretXPix(), Model().CaretYPix()})
                                 : ui::PointFromLParam(message.LParam);
        bool handled = false;
        OnContextPopup(editor_->ScreenToClient(mouse), handled);
        // A handled request ends here; the control's own procedure does not see the message.
        if (handled) return;
    }
    editorWindowProc_(message);
}

void TfrmTextEditor::HideParameters() {
    if (parametersWindow_ && parametersWindow_->Visible()) parametersWindow_->Hide();
}

// ---- hover tooltips

void TfrmTextEditor::MouseMoved(TPoint pos, ui::TShiftState shift) {
    // Place and shift state are those of the last move; MouseRested uses them when the timer
    // fires, not the state at that time.
    mousePos_ = pos;
    mouseShift_ = shift;
    Restart(*tmMouseMove_);
}

void TfrmTextEditor::MouseRested() {
    // Any key or button held during the last move suppresses the tooltip.
    if (!hoverTooltips_ || !OnGetTooltip || !mouseShift_.Empty()) return;
    const TPoint at = Model().PixelsToColumnLine(mousePos_.X, mousePos_.Y);
    // Over a selection the whole selected text is asked for: with "a + b" selected, resting on "a"
    // evaluates the sum, not the one name.
    const std::u16string text =
        SelectionAvailable() && Model().IsPointInSelection(at) ? GetSelectedText() : GetWordAt(at);
    // Moving within one word keeps its tooltip without asking the owner again.
    if (text == lastHoverText_) return;
    if (ui::Application) ui::Application->CancelHint();
    editor_->SetHint({});
    // Remembered even when empty: passing over blank space and back to the same word asks for its
    // tooltip again.
    lastHoverText_ = text;
    if (text.empty()) return;
    std::u16string tooltip;
    OnGetTooltip(text, tooltip);
    editor_->SetHint(rtl::Utf16ToUtf8(tooltip));
    editor_->SetShowHint(!tooltip.empty());
    if (ui::Application) ui::Application->ActivateHint(editor_->ClientToScreen(mousePos_));
}

// ---- completion and parameter hints

void TfrmTextEditor::ShowCodeCompletion() {
    if (!completionPopup_ || !fillCompletion_) return;
    const THourGlass hourGlass;
    // The callback can veto the list by clearing this, even after adding items.
    bool allow = true;
    // The list is the shared pop-up's: a callback that adds nothing (a busy session) shows nothing,
    // not the candidates of an earlier call.
    completionPopup_->ClearItems();
    fillCompletion_(completionPopup_->Items(), allow);
    if (!allow || completionPopup_->ItemCount() == 0) return;
    // Tells EditorFocusChanged that a loss of focus during Popup is the list's doing. The scope
    // guard clears the flag even if Popup throws.
    popupShowing_ = true;
    const rtl::ScopeExit shown([this] { popupShowing_ = false; });
    const auto& m = Model();
    // One line height below the caret, so that the list does not cover the line being typed.
    completionPopup_->Popup(editor_->ClientToScreen({m.CaretXPix(), m.CaretYPix() + m.LineHeight()}),
                            *editor_);
    editor_->Invalidate();
}

void TfrmTextEditor::ShowCodeParameters() {
    // An editor whose window has closed meanwhile has no place for a hint.
    if (!fillParameters_ || !parametersWindow_ || !editor_->Showing()) return;
    // A hint that follows the caret comes without the hourglass.
    std::optional<THourGlass> hourGlass;
    if (!parametersWindow_->Visible()) hourGlass.emplace();
    const rtl::ScopeExit shown([this] { popupShowing_ = false; });
    rtl::TStringList parameters;
    // Stays -1 when the callback names no current parameter, and is passed to the window as it is.
    int index = -1;
    fillParameters_(parameters, index);
    // No parameters also closes a hint already showing, which is how it goes away when the caret
    // leaves the call.
    if (parameters.Count() == 0) {
        parametersWindow_->Hide();
        return;
    }
    popupShowing_ = true;
    const auto& m = Model();
    parametersWindow_->ShowParameters(editor_->ClientToScreen({m.CaretXPix(), m.CaretYPix()}), index,
                                      parameters);
    // Showing the hint may have moved the focus: it goes back to an open completion list,
    // otherwise to the editor, so that typing continues.
    if (completionPopup_ && completionPopup_->Visible())
        completionPopup_->SetFocus();
    else
        FocusEditor();
}

// ---- search and go to line

void TfrmTextEditor::Find() {
    // The dialog starts with the word at the caret; after OK, SearchAgain reads what to look for
    // from LastSearch, not from the dialog.
    if (TfmFindText::Create<TfmFindText>(this, GetWordAtCaret())->Execute()) SearchAgain();
}

void TfrmTextEditor::Replace() {
    if (TfmFindText::Create<TfmReplaceText>(this, GetWordAtCaret())->Execute()) SearchAgain();
}

// Repeats the search held in LastSearch, whether a find or a replace; with no search text there it
// does nothing.
void TfrmTextEditor::SearchAgain() {
    const TLastSearch& search = LastSearch();
    if (search.Text.empty()) return;
    editor::TEditSearchOptions options = 0;
    // From the caret on, over the rest of the text: a selection does not bound the search.
    if (search.Replace) options |= editor::esoReplace;
    if (search.ReplaceAll) options |= editor::esoReplaceAll;
    // A result of 0 means nothing matched, which is reported for replacing as well as for finding.
    if (Model().SearchReplace(search.Text, search.Replacement, options) == 0)
        ui::MessageDlg(rtl::Format("Search string '%s' not found.", rtl::Utf16ToUtf8(search.Text)),
                       ui::mtInformation, {ui::mbOK});
}

void TfrmTextEditor::GoToLine() {
    std::u16string answer = rtl::Utf8ToUtf16(std::to_string(GetCaretLine()));
    // Cancelling the prompt leaves the caret and the window as they are.
    if (!widecontrols::WideInputQuery(u"Go to line number", u"Enter new line number", answer)) return;
    int line = -1;
    try {
        std::size_t used = 0;
        line = std::stoi(rtl::Utf16ToUtf8(Trimmed(answer)), &used);
        // stoi stops at the first character that is no digit: "12x" gives 12 with 2 characters
        // used out of 3, so it is refused. Empty, non-numeric or too large input throws and ends
        // up as -1 as well.
        if (used != Trimmed(answer).size()) line = -1;
    } catch (const std::exception&) {
        line = -1;
    }
    const int count = GetLineCount();
    // A line out of range is refused with a message, not moved to the nearest valid one.
    if (line <= 0 || line > count)
        throw rtl::Exception(rtl::Format("Line number must be between 1 and %d", count));
    SetCaretPos(0, line);
    // In the middle of the window, where the eye looks for it, not on its edge.
    Model().SetTopLine(std::max(1, line - Model().LinesInWindow() / 2));
}

} // namespace app
