/*
 * Implements a single-line edit and a multi-line memo on top of Qt's QLineEdit and QPlainTextEdit.
 * While a widget exists it holds the current text, selection and modified flag; without one the
 * members text_, selStart_, selLength_ and modified_ stand in. CreateWidget loads the members into
 * a new widget and DestroyWnd reads them back, so the state survives recreating the window.
 * TEditAccess lets the shared methods work on whichever widget is there. The memo also mirrors its
 * text in a string list, in both directions, and the flags syncing_ and appending_ keep a change
 * on one side from echoing back from the other.
 */
#include "platform/ui/widgets/Edits.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/QtBridge.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/messages/PostedCalls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace ui {

namespace {

// A memo whose text area can be inset, as an edit's formatting rectangle asks.
class TMemoWidget : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // The document's own margin is set to zero so that the inset is exactly the margins passed in.
    void SetTextMargins(const QMargins& margins) {
        document()->setDocumentMargin(0);
        setViewportMargins(margins);
    }
};

// What both native edits offer, whichever of the two a control has.
class TEditAccess {
public:
    // At most one of the two casts succeeds; a null widget leaves both pointers null.
    explicit TEditAccess(QWidget* widget)
        : line_(qobject_cast<QLineEdit*>(widget)), plain_(qobject_cast<QPlainTextEdit*>(widget)) {}

    // Must be tested before the other methods wherever the widget may be missing: they take plain_
    // as valid whenever line_ is null.
    explicit operator bool() const { return line_ || plain_; }

    QString Text() const { return line_ ? line_->text() : plain_->toPlainText(); }
    void SetText(const QString& text) {
        if (line_)
            line_->setText(text);
        else
            plain_->setPlainText(text);
    }
    // The selection as anchor-free start and length.
    std::pair<int, int> Selection() const {
        if (line_) {
            // Without a selection QLineEdit reports a start of -1, so the caret position is given
            // instead.
            if (!line_->hasSelectedText()) return {line_->cursorPosition(), 0};
            return {line_->selectionStart(), line_->selectionLength()};
        }
        const QTextCursor cursor = plain_->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    }
    // Clamps the range to the text: with 5 characters, Select(3, 10) selects the 2 from position
    // 3, and Select(9, 1) puts the caret at 5 with nothing selected.
    void Select(int start, int length) {
        const int size = static_cast<int>(Text().size());
        start = std::clamp(start, 0, size);
        length = std::clamp(length, 0, size - start);
        if (line_) {
            line_->setSelection(start, length);
            if (length == 0) line_->setCursorPosition(start);
            return;
        }
        QTextCursor cursor = plain_->textCursor();
        // The first call moves anchor and caret together, the second moves only the caret, so the
        // selection lies between them.
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        plain_->setTextCursor(cursor);
    }
    QString SelectedText() const {
        if (line_) return line_->selectedText();
        // The document's paragraph separators are line breaks in the text.
        return plain_->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    }
    // Both widgets replace the selected text with the inserted one, so inserting an empty string
    // deletes the selection.
    void Insert(const QString& text) {
        if (line_)
            line_->insert(text);
        else
            plain_->insertPlainText(text);
    }
    bool CanUndo() const { return line_ ? line_->isUndoAvailable() : plain_->document()->isUndoAvailable(); }
    void Undo() {
        if (line_)
            line_->undo();
        else
            plain_->undo();
    }
    void ClearUndo() {
        if (plain_) return plain_->document()->clearUndoRedoStacks();
        // Setting the text is what empties a line edit's undo history.
        const QSignalBlocker block(line_);
        // Setting the text moves the caret and resets the modified flag, so both are read first
        // and put back afterwards. The signal blocker keeps this from being reported as a change.
        const auto [start, length] = Selection();
        const bool modified = line_->isModified();
        line_->setText(line_->text());
        line_->setModified(modified);
        Select(start, length);
    }
    bool Modified() const { return line_ ? line_->isModified() : plain_->document()->isModified(); }
    void SetModified(bool value) {
        if (line_)
            line_->setModified(value);
        else
            plain_->document()->setModified(value);
    }
    void SetReadOnly(bool value) {
        if (line_)
            line_->setReadOnly(value);
        else
            plain_->setReadOnly(value);
    }

private:
    QLineEdit* line_;
    QPlainTextEdit* plain_;
};

// Turns CR LF pairs and lone CRs into single LFs: "a\r\nb\rc" becomes "a\nb\nc".
std::u16string NormalizeBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBorderStyle(bsSingle);
    SetBounds(0, 0, 121, 21);
}

// The window goes here and not in the base destructor, because by then virtual calls would no
// longer reach this class's overrides.
TCustomEdit::~TCustomEdit() {
    Destroying();
    DestroyHandle();
}

// The order matters: setText clears the modified flag and Select clamps to the text present, so
// both follow the text. The signal is connected last, so restoring the kept state does not run
// Change.
QWidget* TCustomEdit::CreateWidget(QWidget* parentWidget) {
    auto* edit = new QLineEdit(parentWidget);
    edit->setPalette(SystemPalette());
    edit->setFrame(BorderStyle() != bsNone);
    // A maxLength_ of 0 means no limit was asked for; 32767 is QLineEdit's own default.
    edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    edit->setReadOnly(readOnly_);
    edit->setText(ToQString(text_));
    edit->setModified(modified_);
    TEditAccess(edit).Select(selStart_, selLength_);
    // With the widget as context object the connection ends with it. textChanged reports changes
    // made by the program as well as typing.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { RunGuarded([this] { Change(); }); });
    return edit;
}

// Saves what the widget holds before the base class destroys it. The undo history is not carried
// over.
void TCustomEdit::DestroyWnd() {
    TEditAccess edit(Widget());
    if (edit) {
        text_ = ToUtf16(edit.Text());
        std::tie(selStart_, selLength_) = edit.Selection();
        modified_ = edit.Modified();
    }
    TWinControl::DestroyWnd();
}

std::string TCustomEdit::GetWindowText() const {
    TEditAccess edit(Widget());
    return ToUtf8(edit ? edit.Text() : ToQString(text_));
}

void TCustomEdit::SetWindowText(const std::string& text) {
    // The new window got the kept text already.
    if (ControlState().Contains(csCreating)) return;
    text_ = ToUtf16(ToQString(text));
    // The limit counts UTF-16 units: with maxLength_ 3, "abcd" is kept as "abc".
    if (maxLength_ > 0 && static_cast<int>(text_.size()) > maxLength_) text_.resize(maxLength_);
    selStart_ = selLength_ = 0;
    modified_ = false;
    if (TEditAccess edit(Widget()); edit) {
        edit.SetText(ToQString(text_));
        edit.SetModified(false);
    }
}

void TCustomEdit::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_CREATE:
        // SetPasswordChar has no effect on screen without a widget, so the kept character is
        // applied once there is one.
        ApplyPasswordChar();
        break;
    case WM_GETDLGCODE:
        // Answered here through the virtual DialogCode, without going on to the base class.
        message.Result = DialogCode();
        return;
    case CM_TEXTCHANGED:
        // With a window the native edit reports the change itself.
        if (!Widget()) Change();
        break;
    case WM_SETFOCUS:
        // Entered from the keyboard or by the program, a line offers its whole text to be typed
        // over; a click places the caret.
        if (qobject_cast<QLineEdit*>(Widget()) && !LeftButtonDown()) SelectAll();
        break;
    default:
        break;
    }
    TWinControl::WndProc(message);
}

// Reached from the widget's change signal, or from CM_TEXTCHANGED when there is no widget. TMemo
// overrides it to update its lines first.
void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// A negative length counts as 0. The kept text_ is not shortened here; without a widget the limit
// takes hold in CreateWidget or at the next SetWindowText.
void TCustomEdit::SetMaxLength(int length) {
    maxLength_ = std::max(length, 0);
    if (auto* edit = qobject_cast<QLineEdit*>(Widget()))
        edit->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TCustomEdit::SetReadOnly(bool value) {
    readOnly_ = value;
    if (TEditAccess edit(Widget()); edit) edit.SetReadOnly(value);
}

// Turns the rectangle into distances from the client edges, measured at the time of the call. With
// a client area of 121 by 21, the rectangle 2, 1, 100, 20 gives left 2, top 1, right 21 and bottom
// 1. An empty rectangle is stored but leaves the margins as they are.
void TCustomEdit::SetFormattingRect(const TRect& rect) {
    formattingRect_ = rect;
    if (formattingRect_.IsEmpty()) return;
    const TRect client = ClientRect();
    const QMargins margins(std::max(formattingRect_.Left, 0), std::max(formattingRect_.Top, 0),
                           std::max(client.Right - formattingRect_.Right, 0),
                           std::max(client.Bottom - formattingRect_.Bottom, 0));
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setTextMargins(margins);
    // TMemoWidget declares no Q_OBJECT, so qobject_cast could not tell it from a plain
    // QPlainTextEdit.
    if (auto* memo = dynamic_cast<TMemoWidget*>(Widget())) memo->SetTextMargins(margins);
}

void TCustomEdit::SetPasswordChar(char16_t c) {
    passwordChar_ = c;
    ApplyPasswordChar();
}

void TCustomEdit::ApplyPasswordChar() {
    auto* edit = qobject_cast<QLineEdit*>(Widget());
    if (!edit) return;
    // A zero character switches masking off. Otherwise the style sheet takes the character's code
    // as a number, so '*' is written as 42.
    edit->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
    // The mask character is a style setting of the one widget.
    edit->setStyleSheet(passwordChar_ ? QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                            .arg(static_cast<int>(passwordChar_))
                                      : QString());
}

// The widget's flag follows the user's typing; modified_ counts only while there is no widget.
bool TCustomEdit::Modified() const {
    TEditAccess edit(Widget());
    return edit ? edit.Modified() : modified_;
}

void TCustomEdit::SetModified(bool value) {
    modified_ = value;
    if (TEditAccess edit(Widget()); edit) edit.SetModified(value);
}

int TCustomEdit::SelStart() const {
    TEditAccess edit(Widget());
    return edit ? edit.Selection().first : selStart_;
}

void TCustomEdit::SetSelStart(int start) {
    // A new start drops the selection, as the native edit does.
    if (TEditAccess edit(Widget()); edit) return edit.Select(start, 0);
    selStart_ = std::clamp(start, 0, static_cast<int>(text_.size()));
    selLength_ = 0;
}

int TCustomEdit::SelLength() const {
    TEditAccess edit(Widget());
    return edit ? edit.Selection().second : selLength_;
}

void TCustomEdit::SetSelLength(int length) {
    if (TEditAccess edit(Widget()); edit) return edit.Select(edit.Selection().first, length);
    // selStart_ never exceeds the text's length, so the upper bound cannot be negative: 10
    // characters with start 7 allow a length of at most 3. The substr in SelText depends on the
    // same rule.
    selLength_ = std::clamp(length, 0, static_cast<int>(text_.size()) - selStart_);
}

std::string TCustomEdit::SelText() const {
    TEditAccess edit(Widget());
    if (edit) return ToUtf8(edit.SelectedText());
    return ToUtf8(ToQString(std::u16string_view(text_).substr(selStart_, selLength_)));
}

// Only a widget can insert, so one is created if needed. CreateWidget restores the kept selection,
// and the text therefore replaces the same range as it would have with a window.
void TCustomEdit::SetSelText(const std::string& text) {
    HandleNeeded();
    TEditAccess edit(Widget());
    edit.Insert(ToQString(text));
}

void TCustomEdit::SelectAll() {
    if (TEditAccess edit(Widget()); edit) return edit.Select(0, static_cast<int>(edit.Text().size()));
    selStart_ = 0;
    selLength_ = static_cast<int>(text_.size());
}

// The undo history exists only in the widget, so without one there is nothing to undo.
bool TCustomEdit::CanUndo() const {
    TEditAccess edit(Widget());
    return edit && edit.CanUndo();
}

void TCustomEdit::Undo() {
    if (TEditAccess edit(Widget()); edit) edit.Undo();
}

void TCustomEdit::ClearUndo() {
    if (TEditAccess edit(Widget()); edit) edit.ClearUndo();
}

void TCustomEdit::CopyToClipboard() {
    const std::string selected = SelText();
    // An empty selection leaves the clipboard's contents alone.
    if (!selected.empty()) Clipboard().SetAsWideText(ToUtf16(ToQString(selected)));
}

void TCustomEdit::CutToClipboard() {
    // SetSelText does not look at ReadOnly, so cutting and pasting check it themselves.
    if (ReadOnly() || SelLength() == 0) return;
    CopyToClipboard();
    SetSelText("");
}

void TCustomEdit::PasteFromClipboard() {
    if (ReadOnly()) return;
    SetSelText(ToUtf8(ToQString(Clipboard().AsWideText())));
}

// ---------------------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
    SetBounds(0, 0, 185, 89);
    // Carries changes of the list into the text. While syncing_ is set the change came from the
    // text itself and must not go back; plain additions at the end are handled by
    // AppendAddedLines, and anything else replaces the whole text.
    lines_.OnChange = [this](rtl::TStringList&) {
        if (syncing_ || AppendAddedLines()) return;
        std::string text = lines_.Text();
        // The list ends every line with a break; the text does not end with one.
        if (text.size() >= lines_.LineBreak().size()) text.resize(text.size() - lines_.LineBreak().size());
        SetText(text);
    };
}

TMemo::~TMemo() {
    Destroying();
    // Detached first, so that no later change of the list calls into a memo being destroyed.
    lines_.OnChange = nullptr;
    DestroyHandle();
}

namespace {

std::vector<std::string> LinesOf(const rtl::TStringList& list) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

} // namespace

// Tries the cheap way of showing a changed list, and returns false if the caller must set the
// whole text. With "a", "b" shown, a list of "a", "b", "c" only appends "c"; a list of "a", "x",
// "c" returns false, as does one that has not grown.
bool TMemo::AppendAddedLines() {
    const int shown = static_cast<int>(shownLines_.size());
    if (!Widget() || lines_.Count() <= shown) return false;
    for (int i = 0; i < shown; ++i)
        if (lines_[i] != shownLines_[static_cast<std::size_t>(i)]) return false;
    // A line holding a break becomes several lines: the list takes the text back whole.
    for (int i = shown; i < lines_.Count(); ++i)
        if (lines_[i].find_first_of("\r\n") != std::string::npos) return false;
    ShowLinesFrom(shown);
    return true;
}

void TMemo::AppendLine(std::string_view text) {
    // Where the window shows the list as it is, the lines go in without comparing the ones before:
    // a log of many thousand lines must not slow down with every line it holds.
    if (!Widget() || shownLines_.size() != static_cast<std::size_t>(lines_.Count())) {
        lines_.Add(text);
        return;
    }
    const int first = lines_.Count();
    {
        // Keeps the list's OnChange from comparing or rewriting the text while the pieces go in.
        // ShowLinesFrom displays them afterwards.
        syncing_ = true;
        const rtl::ScopeExit done([this] { syncing_ = false; });
        rtl::TStringList pieces;
        // Text holding breaks is split so that each list entry stays one line of the memo. Empty
        // text yields no pieces, hence the single empty line added for it.
        pieces.SetText(text);
        if (pieces.Count() == 0) pieces.Add("");
        lines_.AddStrings(pieces);
    }
    ShowLinesFrom(first);
}

// Needs a widget, and shownLines_ holding exactly the lines before first. Appends the rest to both
// the widget and shownLines_.
void TMemo::ShowLinesFrom(int first) {
    auto* memo = qobject_cast<QPlainTextEdit*>(Widget());
    QString added;
    for (int i = first; i < lines_.Count(); ++i) {
        // The break goes in front of each line but the very first, so the text does not gain a
        // trailing one: adding "c" after two lines inserts "\nc".
        if (i > 0) added += u'\n';
        added += ToQString(lines_[i]);
        shownLines_.push_back(lines_[i]);
    }
    // The insertion makes the widget report a change. With this flag Change skips reading the
    // whole text back, since list and text already agree.
    appending_ = true;
    const rtl::ScopeExit done([this] { appending_ = false; });
    // A cursor of its own inserts at the end, so text the user has selected is not replaced.
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(added);
    // Follow the new lines down; the sideways scroll stays where the reader has it, or a long
    // last line would cut off the start of every line.
    QScrollBar* sideways = memo->horizontalScrollBar();
    const int left = sideways->value();
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
    sideways->setValue(left);
}

QWidget* TMemo::CreateWidget(QWidget* parentWidget) {
    auto* memo = new TMemoWidget(parentWidget);
    memo->setPalette(SystemPalette());
    if (BorderStyle() == bsNone) memo->setFrameShape(QFrame::NoFrame);
    memo->setReadOnly(ReadOnly());
    memo->setPlainText(ToQString(text_));
    // Records which lines the new widget shows, as the basis for later appending.
    shownLines_ = LinesOf(lines_);
    memo->document()->setModified(modified_);
    TEditAccess(memo).Select(selStart_, selLength_);
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this] { RunGuarded([this] { Change(); }); });
    return memo;
}

void TMemo::WndProc(TMessage& message) {
    // The layout setters only store their values while there is no widget, so they are applied
    // here.
    if (message.Msg == WM_CREATE) ApplyLayout();
    TCustomEdit::WndProc(message);
}

void TMemo::ApplyLayout() {
    auto* memo = qobject_cast<QPlainTextEdit*>(Widget());
    if (!memo) return;
    // A horizontal bar means long lines stay whole, as in the native memo.
    const bool wrap = wordWrap_ && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth;
    memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool horz = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    const bool vert = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    memo->setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Without wantTabs_ the Tab key moves the focus instead of entering a tab; DialogCode must
    // agree with this.
    memo->setTabChangesFocus(!wantTabs_);
}

// "a\nb" is returned as "a\r\nb". Positions such as SelStart and LineIndex count a break as one
// character, so they do not index into this string directly.
std::string TMemo::GetWindowText() const {
    // Lines end with CR LF in the native memo's text.
    std::u16string text;
    TEditAccess edit(Widget());
    for (char16_t c : edit ? ToUtf16(edit.Text()) : text_) {
        if (c == u'\n') text += u'\r';
        text += c;
    }
    return ToUtf8(ToQString(text));
}

void TMemo::SetWindowText(const std::string& text) {
    if (ControlState().Contains(csCreating)) return;
    // text_ thus holds breaks as LF only, which GetWindowText, LineIndex and LineFromChar rely on.
    TCustomEdit::SetWindowText(ToUtf8(ToQString(NormalizeBreaks(ToUtf16(ToQString(text))))));
}

// Carries changes of the text into the list, with syncing_ set so that the list does not write
// them back. The base call comes last, so an OnChange handler finds the lines up to date.
void TMemo::Change() {
    if (!appending_) {
        syncing_ = true;
        const rtl::ScopeExit done([this] { syncing_ = false; });
        lines_.SetText(Text());
        shownLines_ = LinesOf(lines_);
    }
    TCustomEdit::Change();
}

intptr_t TMemo::DialogCode() const {
    intptr_t code = TCustomEdit::DialogCode() | DLGC_WANTALLKEYS;
    if (wantTabs_) code |= DLGC_WANTTAB;
    // Without wantReturns_ the flag is removed again, even if the base class had set it.
    if (!wantReturns_) code &= ~DLGC_WANTALLKEYS;
    return code;
}

// The base class sees the key first; a Return that is not wanted is then swallowed by zeroing it.
void TMemo::KeyPress(char16_t& key) {
    TCustomEdit::KeyPress(key);
    if ((key == u'\r' || key == u'\n') && !wantReturns_) key = 0;
}

void TMemo::SetScrollBars(TScrollStyle style) {
    scrollBars_ = style;
    ApplyLayout();
}

void TMemo::SetWordWrap(bool value) {
    wordWrap_ = value;
    ApplyLayout();
}

void TMemo::SetWantTabs(bool value) {
    wantTabs_ = value;
    ApplyLayout();
}

int TMemo::LineIndex(int line) const {
    if (line < 0) return -1;
    TEditAccess edit(Widget());
    const std::u16string text = edit ? ToUtf16(edit.Text()) : text_;
    int position = 0;
    for (int i = 0; i < line; ++i) {
        const std::size_t next = text.find(u'\n', static_cast<std::size_t>(position));
        if (next == std::u16string::npos) return -1;
        position = static_cast<int>(next) + 1;
    }
    return position;
}

int TMemo::LineFromChar(int position) const {
    TEditAccess edit(Widget());
    const std::u16string text = edit ? ToUtf16(edit.Text()) : text_;
    const auto end = text.begin() + std::clamp(position, 0, static_cast<int>(text.size()));
    return static_cast<int>(std::count(text.begin(), end, u'\n'));
}

} // namespace ui
