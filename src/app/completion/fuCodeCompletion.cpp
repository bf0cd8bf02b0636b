/*
 * Runs the editor's completion pop-up, a form around a tree whose rows point at the entries of
 * items_. Popup remembers the editor, fits the width, filters the rows and takes the focus. From
 * then on the key handlers forward typing to the editor's command processor, and PassOn filters
 * again by the word before the caret. A separator or a double click writes the focused item into
 * the editor. InstallCodeCompletion creates the form and supplies the services that fill items and
 * parameter hints. The items must be there before Popup, and rows must go before their items do.
 */
#include "app/completion/fuCodeCompletion.h"

#include "app/completion/fuCodeParameters.h"
#include "app/completion/uCodeCompletion.h"
#include "app/editors/fruCodeEditor.h"
#include "core/uUnicode.h"
#include "editor/WCEEditorKeyCommands.h"
#include "lazytree/trees/LazyStringTree.h"
#include "parser/uCommonSQLGrammar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/messages/KeyCodes.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

constexpr std::u16string_view kSeparators = u"\t\n\v\f\r \u00A0;:=<>()[]!,.+-*/\\|~";
constexpr ui::TColor kSelectionColor = 0xA56D53;
constexpr ui::TColor kDetailColor = 0x804000;
constexpr ui::TColor kFocusedTextColor = 0xFFFFFF;
constexpr int kRowHeight = 16;
// The least width; a wider candidate widens the pop-up.
constexpr int kDefaultWidth = 268;

bool IsWordChar(char16_t ch) {
    return !IsCompletionSeparator(ch);
}

// Lower case for the filter, so non-ASCII names filter as well as ASCII ones.
std::u16string Folded(std::u16string_view text) {
    std::u16string folded;
    folded.reserve(text.size());
    for (const char16_t ch : text) {
        const std::u32string lower = core::UnicodeToLower(ch);
        // Only lower-case forms of a single 16-bit unit are used, so the folded text keeps the
        // length of its source. Other characters stay as they are, on both sides of the filter's
        // comparison.
        folded += lower.size() == 1 && lower[0] <= 0xFFFF ? static_cast<char16_t>(lower[0]) : ch;
    }
    return folded;
}

} // namespace

// Control characters and the zero character count as separators too; CharAtCaret relies on the
// latter for empty lines. The backquote is not a separator, which is why CompletionPrefix tests
// for it separately.
bool IsCompletionSeparator(char16_t ch) {
    return ch <= 32 || kSeparators.find(ch) != std::u16string_view::npos;
}

// In "select t.na" with the caret at 11 the walk stops after the dot and gives "na"; with the
// caret at 9 it gives an empty prefix, which lets every item through the filter. Stopping at a
// backquote lets a quoted name be filtered by its bare text.
std::u16string CompletionPrefix(std::u16string_view line, int caretColumn) {
    if (caretColumn < 0 || caretColumn > static_cast<int>(line.size())) return {};
    int start = caretColumn;
    while (start > 0 && IsWordChar(line[start - 1]) && line[start - 1] != u'`')
        --start;
    return std::u16string(line.substr(start, caretColumn - start));
}

// Unlike the prefix, the word extends to both sides of the caret and includes backquotes, so
// accepting an item replaces all of it. In "a.foo b" with the caret at 3 the word runs from 2 to
// 5.
TCompletionWord CompletionWordAt(std::u16string_view line, int caretColumn) {
    const int length = static_cast<int>(line.size());
    TCompletionWord word{std::clamp(caretColumn, 0, length), std::clamp(caretColumn, 0, length)};
    while (word.Start > 0 && IsWordChar(line[word.Start - 1]))
        --word.Start;
    while (word.End < length && IsWordChar(line[word.End]))
        ++word.End;
    // The caret may stand beyond the line's end: the new text goes where it is.
    if (caretColumn > length) word = {caretColumn, caretColumn};
    return word;
}

TfmCodeCompletion::TfmCodeCompletion(ui::TComponent* owner) : ui::TForm(owner) {
    SetName("fmCodeCompletion");
    // No caption, but a frame the user sizes the list by.
    SetFormBorderStyle(ui::bsSizeToolWin);
    SetDrawsOwnFrame(true);
    SetFormStyle(ui::fsStayOnTop);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    // The form sees keys before the focused tree does; its handlers set a key they have used to
    // zero, so it goes no further.
    SetKeyPreview(true);
    SetClientSize(kDefaultWidth, 159);
    // Holds the outer width, frame included, just as the OnResize handler below stores it.
    chosenWidth_ = Width();

    tree_ = new lazytree::TLazyStringTree(this);
    tree_->SetName("tvItems");
    tree_->SetParent(this);
    tree_->SetAlign(ui::alClient);
    auto& model = tree_->Tree();
    // A node holds a pointer to its item; the list owns the items.
    model.SetNodeDataSize(sizeof(void*));
    model.SetDefaultNodeHeight(kRowHeight);
    model.SetPaintOptions(model.Options().PaintOptions -
                          lazytree::TVTPaintOptions{lazytree::toShowRoot, lazytree::toShowTreeLines,
                                                    lazytree::toAlwaysHideSelection} +
                          lazytree::TVTPaintOptions{lazytree::toHideFocusRect, lazytree::toHideSelection});
    model.SetSelectionOptions(model.Options().SelectionOptions +
                              lazytree::TVTSelectionOptions{lazytree::toFullRowSelect});
    model.SetScrollBars(lazytree::ssVertical);
    model.Colors().Set(lazytree::TVTColors::FocusedSelectionColor, kSelectionColor);
    model.Colors().Set(lazytree::TVTColors::FocusedSelectionBorderColor, kSelectionColor);
    // The node only borrows its item, so the pointer is cleared and nothing is deleted.
    model.OnFreeNode = [](lazytree::TLazyTreeModel& sender, lazytree::PLazyNode node) {
        *sender.GetNodeData<const TCodeCompletionItem*>(node) = nullptr;
    };
    // Rows are drawn by hand; the text only gives the row something to measure.
    tree_->OnGetText = [](lazytree::TCustomLazyStringTree&, lazytree::PLazyNode, lazytree::TColumnIndex,
                          lazytree::TVSTTextType, std::u16string& text) { text = u"W"; };
    tree_->OnDrawText = [this](lazytree::TCustomLazyStringTree&, ui::TCanvas& canvas,
                               lazytree::PLazyNode node, lazytree::TColumnIndex, const std::u16string&,
                               const ui::TRect& cell, bool& defaultDraw) {
        // Keeps the tree from drawing the placeholder text over the row.
        defaultDraw = false;
        if (const auto* item = *tree_->Tree().GetNodeData<const TCodeCompletionItem*>(node))
            DrawRow(canvas, *item, cell, node == tree_->Tree().FocusedNode());
    };
    tree_->OnDblClick = [this](ui::TObject*) { Accept(); };
    // Tab accepts like the other separators instead of moving the focus.
    treeWindowProc_ = tree_->WindowProc;
    tree_->WindowProc = [this](ui::TMessage& message) {
        // The tree's own handler runs first, so that its answer is extended by the Tab flag rather
        // than replaced.
        treeWindowProc_(message);
        if (message.Msg == ui::WM_GETDLGCODE) message.Result |= ui::DLGC_WANTTAB;
    };

    OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState shift) { FormKeyDown(key, shift); };
    OnKeyPress = [this](ui::TObject*, char16_t& key) { FormKeyPress(key); };
    OnDeactivate = [this](ui::TObject*) { Hide(); };
    // The width the user gave the frame (or the main window restored) is where the next pop-up starts.
    OnResize = [this](ui::TObject*) {
        if (!fitting_) chosenWidth_ = Width();
    };
}

TfmCodeCompletion::~TfmCodeCompletion() {
    // Keeps the global default from pointing at a destroyed form; a different pop-up registered
    // since then stays.
    if (DefaultCodeCompletionPopup() == this) SetDefaultCodeCompletionPopup(nullptr);
}

void TfmCodeCompletion::ClearItems() {
    // The rows point into the list.
    tree_->Tree().Clear();
    items_.Clear();
}

// editor_ must be set before Filter, which asserts it and reads the caret's line from it. Show
// precedes SetFocus because a hidden window cannot take the focus.
void TfmCodeCompletion::Popup(ui::TPoint screen, editor::TCustomWideCodeEdit& editor) {
    editor_ = &editor;
    FitWidth(screen);
    Filter();
    Show();
    SetFocus();
}

// Measures all items, not just the rows that pass the filter, so typing on does not call for
// another width. With a chosen width of 268, a row needing 400 and a monitor from 0 to 1920, a
// pop-up wanted at 1700 becomes 400 wide and moves left to 1520.
void TfmCodeCompletion::FitWidth(ui::TPoint screen) {
    int widest = 0;
    for (int i = 0; i < items_.Count(); ++i)
        widest = std::max(widest, DrawRow(*measure_.Canvas(), items_[i], {}, false, false));
    const auto& model = tree_->Tree();
    // What lies left of a row's text, a blank after it, the scroll bar and the frame.
    const int rowWidth = widest + model.Margin() + tree_->TextMargin() + 8 +
                         ui::GetSystemMetrics(ui::SM_CXVSCROLL) + (Width() - ClientWidth());
    const ui::TRect monitor = ui::Screen->MonitorFromPoint(screen).BoundsRect;
    const int width = std::min(std::max(chosenWidth_, rowWidth), monitor.Width());
    const int left = std::max(std::min(screen.X, monitor.Right - width), monitor.Left);
    // While fitting_ is set, the OnResize handler does not mistake the fitted width for one the
    // user chose. The guard resets the flag even if SetBounds throws.
    const rtl::ScopeExit fitted([this] { fitting_ = false; });
    fitting_ = true;
    SetBounds(left, screen.Y, width, Height());
}

void TfmCodeCompletion::SetFocus() {
    ui::TForm::SetFocus();
    tree_->SetFocus();
}

// The pointers lead into items_ and are good only until that list changes.
std::vector<const TCodeCompletionItem*> TfmCodeCompletion::Shown() const {
    std::vector<const TCodeCompletionItem*> shown;
    auto& model = tree_->Tree();
    for (auto node = model.GetFirst(); node; node = model.GetNext(node))
        shown.push_back(*model.GetNodeData<const TCodeCompletionItem*>(node));
    return shown;
}

const TCodeCompletionItem* TfmCodeCompletion::Focused() const {
    const auto node = tree_->Tree().FocusedNode();
    return node ? *tree_->Tree().GetNodeData<const TCodeCompletionItem*>(node) : nullptr;
}

// Rebuilds the rows from items_ and picks the one to focus: an exact match if there is one,
// otherwise the first row. For the prefix "na", the items "name" and "NA" both stay and "NA" gets
// the focus; among several exact matches the last wins. When nothing matches, no row is focused
// and Accept merely closes the pop-up.
void TfmCodeCompletion::Filter() {
    RTL_ASSERT(editor_);
    const auto& editorModel = editor_->Model();
    prefix_ = CompletionPrefix(editorModel.GetCaretLineText(), editorModel.CaretCharIndex());
    const std::u16string prefix = Folded(prefix_);
    auto& model = tree_->Tree();
    model.SetFocusedNode(nullptr);
    model.BeginUpdate();
    model.Clear();
    lazytree::PLazyNode exact = nullptr;
    for (int i = 0; i < items_.Count(); ++i) {
        const std::u16string name = Folded(rtl::Utf8ToUtf16(items_[i].Name));
        // compare looks at no more characters than the name has, so a name shorter than the prefix
        // simply differs.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // The row stores the item's address, so items_ must not change while rows exist.
        const auto node = model.AddChild(nullptr, const_cast<TCodeCompletionItem*>(&items_[i]));
        if (name == prefix) exact = node;
    }
    model.EndUpdate();
    const auto focused = exact ? exact : model.GetFirstVisible();
    if (!focused) return;
    model.SetFocusedNode(focused);
    model.SetSelected(focused, true);
    model.ScrollIntoView(focused, false);
}

// Offset 0 means the character left of the caret and 1 the one right of it. The index is clamped
// to the line: at the line's start offset 0 gives the first character, at its end offset 1 gives
// the last. An empty line gives 0, which counts as a separator.
char16_t TfmCodeCompletion::CharAtCaret(int offset) const {
    const std::u16string line = editor_->Model().GetCaretLineText();
    if (line.empty()) return 0;
    const int index =
        std::clamp(editor_->Model().CaretCharIndex() - 1 + offset, 0, static_cast<int>(line.size()) - 1);
    return line[index];
}

void TfmCodeCompletion::PassOn(editor::TEditorCommand command, char16_t ch) {
    editor_->Model().CommandProcessor(command, ch, nullptr);
    // A key that has just closed the pop-up still reaches the editor, but there are no rows left
    // to refresh.
    if (Visible()) Filter();
}

void TfmCodeCompletion::FormKeyDown(uint16_t& key, ui::TShiftState) {
    if (!editor_) return;
    switch (key) {
    case ui::VK_BACK:
        // Removing a separator would leave the word being completed. In "t.na" with the caret at
        // the end, two Backspaces only loosen the filter; the third meets the dot and closes the
        // pop-up before deleting it.
        if (IsCompletionSeparator(CharAtCaret(0))) CloseUp();
        PassOn(editor::ecDeleteLastChar);
        break;
    case ui::VK_LEFT:
        if (IsCompletionSeparator(CharAtCaret(0))) CloseUp();
        PassOn(editor::ecLeft);
        break;
    case ui::VK_RIGHT:
        if (IsCompletionSeparator(CharAtCaret(1))) CloseUp();
        PassOn(editor::ecRight);
        break;
    case ui::VK_DELETE:
        PassOn(editor::ecDeleteChar);
        break;
    case ui::VK_ESCAPE:
        CloseUp();
        break;
    default:
        return;
    }
    // Only keys handled above get here. Others, such as Up and Down, returned unchanged and go on
    // to the tree.
    key = 0;
}

void TfmCodeCompletion::FormKeyPress(char16_t& key) {
    if (!editor_ || key == 0) return;
    // The characters of Backspace, Escape and Delete: their key-down did the work.
    if (key == u'\b' || key == 0x1B || key == 0x7F) {
        key = 0;
        return;
    }
    // The item is written first and the separator typed after it, so "(" on a focused name gives
    // the name followed by "(". Enter and Tab are separators as well and take the same path.
    if (IsCompletionSeparator(key)) Accept();
    PassOn(editor::ecChar, key);
    key = 0;
}

// The word is looked up afresh from the caret, selected as a block and overwritten. Its bounds are
// character indexes while the editor's positions are columns, hence the conversions. Without a
// focused item the text stays as it is and the pop-up just closes.
void TfmCodeCompletion::Accept() {
    if (const TCodeCompletionItem* item = Focused(); item && editor_) {
        auto& model = editor_->Model();
        const TCompletionWord word = CompletionWordAt(model.GetCaretLineText(), model.CaretCharIndex());
        const int line = model.CaretY();
        const int start = model.CharIndexToColumn(line, word.Start);
        model.SetCaretXY({start, line});
        model.SetBlockBegin({start, line});
        model.SetBlockEnd({model.CharIndexToColumn(line, word.End), line});
        model.SetSelectedText(rtl::Utf8ToUtf16(item->InsertText.empty() ? item->Name : item->InsertText));
    }
    CloseUp();
}

// editor_ is kept, because PassOn still sends the closing key to it afterwards.
void TfmCodeCompletion::CloseUp() {
    Hide();
    if (editor_) editor_->SetFocus();
}

// Returns the x position where the row's text ends. With `paint` false nothing is drawn; FitWidth
// passes an empty cell, so the result is then the row's width.
int TfmCodeCompletion::DrawRow(ui::TCanvas& canvas, const TCodeCompletionItem& item, const ui::TRect& cell,
                               bool focused, bool paint) {
    ui::TFont& font = *canvas.Font();
    font.Assign(tree_->Font());
    // The caption column fits the widest kind caption plus a "W", so names line up across rows. It
    // is measured once, in the tree's font assigned above; a negative width means not yet
    // measured.
    if (captionWidth_ < 0) {
        for (int kind = 0; kind < kCodeCompletionItemKindCount; ++kind)
            captionWidth_ =
                std::max(captionWidth_,
                         canvas.TextWidth(
                             std::string(CodeCompletionItemCaption(TCodeCompletionItemKind(kind))) + "W"));
    }
    const ui::TColor text = font.Color();
    const auto color = [&](ui::TColor c) { font.SetColor(focused ? kFocusedTextColor : c); };
    const int top = cell.Top + 1;
    const auto out = [&](int x, std::string_view written) {
        if (paint) canvas.TextOut(x, top, written);
    };
    // A clear brush lets the row's background, such as the selection colour, show behind the text.
    canvas.Brush()->SetStyle(ui::bsClear);
    color(CodeCompletionItemColor(item.Kind));
    out(cell.Left + 2, CodeCompletionItemCaption(item.Kind));
    int x = cell.Left + captionWidth_ + 2;
    font.SetStyle({ui::fsBold});
    color(text);
    out(x, item.Name);
    // Has to be measured while the font is still bold, or the detail would overlap the name.
    x += canvas.TextWidth(item.Name + " ") + 2;
    font.SetStyle({});
    if (!item.Detail.empty()) {
        color(kDetailColor);
        out(x, item.Detail);
        x += canvas.TextWidth(item.Detail + " ");
    }
    if (!item.Context.empty()) {
        color(text);
        out(x, item.Context);
        x += canvas.TextWidth(item.Context);
    }
    return x;
}

TfmCodeCompletion* InstallCodeCompletion(ui::TComponent* mainWindow) {
    // The main window owns the pop-up; its destructor withdraws the registration made on the next
    // line.
    auto* popup = new TfmCodeCompletion(mainWindow);
    SetDefaultCodeCompletionPopup(popup);
    InstallCodeParametersWindow();
    auto& services = RoutineEditorServices();
    services.FillCompletionItems = [](const TCodeInsightRequest& request, TCodeCompletionItems& items) {
        // Emptied before the check, so a request without a connection does not leave the previous
        // items in the list.
        items.Clear();
        if (!request.Connection || !request.IdentifierManager) return;
        FillCompletionItems(request.Statement, request.Position, items, *request.Connection,
                            *request.IdentifierManager, request.Schema, request.TextBefore, parser::pmBranch);
    };
    services.FillParameterHints = [](const TCodeInsightRequest& request, rtl::TStringList& parameters,
                                     int& index) {
        // Without a connection, `parameters` and `index` stay as the caller passed them.
        if (!request.Connection || !request.IdentifierManager) return;
        FillParameterHints(request.Statement, request.Position, *request.Connection,
                           *request.IdentifierManager, request.Schema, parameters, index, parser::pmBranch);
    };
    return popup;
}

} // namespace app
