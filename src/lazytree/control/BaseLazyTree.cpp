/*
 * Ties a custom-painted window to a tree model and a column header. Window messages enter through
 * WndProc, where drag, header and tree-view handlers get their turn before the switch. Scrolling
 * goes a full circle: Scroll turns a scroll-bar action into a position for the model, and the
 * model reaches the window again through THost, which repaints, moves content and sets the bars.
 * The look setters repaint only on a real change. The destructor depends on its order: the hint
 * animation and the edit end while the members they use still exist.
 */
#include "lazytree/control/BaseLazyTree.h"

#include "lazytree/model/ScopeExit.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/windows/Hints.h"

namespace lazytree {

TBaseLazyTree::TBaseLazyTree(ui::TComponent* owner)
    : ui::TCustomControl(owner), host_(*this), tree_(*this, &host_) {
    SetColor(ui::clWindow);
    SetBorderStyle(ui::bsSingle);
    SetTabStop(true);
    header_.OnChange = [this](bool layout) { HeaderChanged(layout); };
    header_.OnColumnResized = [this](TColumnIndex column) { DoColumnResize(column); };
    header_.OnMainColumnChanged = [this] { MainColumnChanged(); };
    header_.OnColumnMoving = [this] { CancelEditNode(); };
    header_.OnColumnDeleted = [this](TColumnIndex column) { ColumnDeleted(column); };
    // The static initialiser runs once per process, at the first tree; the comma expression only
    // gives the flag a value.
    static const bool formatsRegistered = (TClipboardFormatList::RegisterTreeFormats(), true);
    (void)formatsRegistered;
}

// The header lives in the non-client area: showing, hiding or sizing it moves the client area.
void TBaseLazyTree::HeaderChanged(bool layout) {
    // Only a layout change moves the client area. BoundsChanged comes first, so that the size
    // message and the scroll bars work with the new client size.
    if (layout) {
        BoundsChanged();
        Perform(ui::WM_SIZE, ui::SIZE_RESTORED, ui::MakeLParam(ClientWidth(), ClientHeight()));
        tree_.UpdateScrollBars();
        Invalidate();
    }
    // Client row 0 is the first row below the header, so a header 20 pixels high covers rows -20
    // to 0.
    if (HeaderVisible()) InvalidateRect({0, -header_.Height(), ClientWidth(), 0});
}

TBaseLazyTree::~TBaseLazyTree() {
    // Set before anything else is taken down, so that code run by the cancelled edit can tell that
    // the tree is going.
    destroying_ = true;
    *life_ = nullptr;
    if (tree_.TreeStates().Contains(tsInAnimation)) CancelHintAnimation();
    // The edit is cancelled while the link is still held; only then is the link released.
    if (IsEditing()) DoCancelEdit();
    editLink_.reset();
    ui::Timers().KillTimers(this);
}

// The derived tree's hook runs before the inherited initialisation, so it sees the node before
// that step.
void TBaseLazyTree::TModel::DoInitNode(PLazyNode parent, PLazyNode node, TLazyNodeInitStates& initialStates) {
    control_.DoNodeInitialized(node);
    TLazyTreeModel::DoInitNode(parent, node, initialStates);
}

void TBaseLazyTree::TModel::NodeInvalidated(PLazyNode node) {
    control_.DoNodeInvalidated(node);
}

// With columns the content is as wide as their total, whatever the nodes measure; without columns
// the model's own width counts.
int TBaseLazyTree::TModel::ContentWidth() {
    const auto& columns = control_.header_.Columns();
    return columns.Count() > 0 ? columns.TotalWidth() : TLazyTreeModel::ContentWidth();
}

// ---- Look ----

namespace {

// Stores the value and tells whether it differed, which lets a setter skip the repaint when
// nothing changed.
template <class T>
bool Change(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

} // namespace

// Compares the pointers only: setting the same list again, with other images in it, does not
// repaint.
void TBaseLazyTree::SetImages(ui::TCustomImageList* list) {
    if (Change(images_, list)) Invalidate();
}

void TBaseLazyTree::SetStateImages(ui::TCustomImageList* list) {
    if (Change(stateImages_, list)) Invalidate();
}

void TBaseLazyTree::SetLineMode(TVTLineMode value) {
    if (Change(lineMode_, value)) Invalidate();
}

// The cached line patterns belong to the old style, so they are dropped as well; a plain
// Invalidate would paint with them again.
void TBaseLazyTree::SetLineStyle(TVTLineStyle value) {
    if (Change(lineStyle_, value)) InvalidateGlyphs();
}

void TBaseLazyTree::SetButtonStyle(TVTButtonStyle value) {
    if (Change(buttonStyle_, value)) InvalidateGlyphs();
}

void TBaseLazyTree::SetButtonFillMode(TVTButtonFillMode value) {
    if (Change(buttonFillMode_, value)) InvalidateGlyphs();
}

void TBaseLazyTree::SetNodeAlignment(TVTNodeAlignment value) {
    if (Change(nodeAlignment_, value)) Invalidate();
}

void TBaseLazyTree::SetSelectionCurveRadius(int value) {
    // Clamped before the comparison: with a radius of 0, setting -5 gives 0 again and no repaint.
    if (Change(selectionCurveRadius_, std::max(0, value))) Invalidate();
}

void TBaseLazyTree::SetDrawSelectionMode(TVTDrawSelectionMode value) {
    if (Change(drawSelectionMode_, value)) Invalidate();
}

void TBaseLazyTree::SetSelectionBlendFactor(uint8_t value) {
    if (Change(selectionBlendFactor_, value)) Invalidate();
}

// The tree's mode changes first, because the columns that follow it and the reading order used for
// sorting them are both taken from it.
void TBaseLazyTree::SetBiDiMode(TBiDiMode value) {
    if (value == tree_.BiDiMode()) return;
    tree_.SetBiDiMode(value);
    auto& columns = header_.Columns();
    columns.AdoptParentBiDiMode();
    if (tree_.Options().AutoOptions.Contains(toAutoBidiColumnOrdering))
        columns.OrderForLayout(tree_.UseRightToLeftAlignment());
    // The offset keeps its value and now counts from the other end: the bar shows where that is.
    tree_.UpdateHorizontalScrollBar();
    HeaderChanged(false);
    Invalidate();
}

int TBaseLazyTree::RTLOffset() const {
    return header_.Columns().RTLOffset();
}

// A valid column decides by its own mode. NoColumn or an index out of range falls back to the
// tree's mode.
bool TBaseLazyTree::CellRightToLeft(TColumnIndex column) const {
    const auto& columns = header_.Columns();
    const int mode = columns.IsValidColumn(column) ? columns[column].Look().BiDiMode : tree_.BiDiMode();
    return mode != bdLeftToRight;
}

ui::TColor TBaseLazyTree::MainColumnColor() const {
    const auto& columns = header_.Columns();
    const TColumnIndex main = header_.MainColumn();
    if (!columns.IsValidColumn(main) || columns[main].Options().Contains(coParentColor)) return TreeColor();
    return columns[main].Look().Color;
}

// Buttons and line patterns depend on colours, the font and the styles: built again when next painted.
void TBaseLazyTree::InvalidateGlyphs() {
    buttonsValid_ = false;
    linePatterns_.clear();
    Invalidate();
}

// The inherited step comes first, so that FontChanged in a derived tree runs with the new font
// applied and the old glyphs dropped.
void TBaseLazyTree::ApplyFont() {
    ui::TCustomControl::ApplyFont();
    InvalidateGlyphs();
    FontChanged();
}

void TBaseLazyTree::ApplyColor() {
    ui::TCustomControl::ApplyColor();
    InvalidateGlyphs();
}

ui::TColor TBaseLazyTree::TreeColor() const {
    return Color();
}

bool TBaseLazyTree::HasFocus() const {
    return Focused();
}

void TBaseLazyTree::THost::SetRedraw(bool on) {
    control_.Perform(ui::WM_SETREDRAW, on ? 1 : 0);
}

void TBaseLazyTree::THost::Invalidate(const TTreeRect* rect) {
    if (rect)
        control_.InvalidateRect(*rect);
    else
        control_.Invalidate();
}

void TBaseLazyTree::THost::ScrollContent(int dx, int dy, const TTreeRect& clip) {
    control_.ScrollWindow(dx, dy, &clip);
}

// Both areas are repainted: the old one to lose the blank colour, the new one to get it. An empty
// rectangle just ends the blank area.
void TBaseLazyTree::THost::SetBlankArea(const TTreeRect& rect) {
    if (!control_.blankArea_.IsEmpty()) control_.InvalidateRect(control_.blankArea_);
    control_.blankArea_ = rect;
    if (!rect.IsEmpty()) control_.InvalidateRect(rect);
}

void TBaseLazyTree::THost::SetScrollBar(bool horizontal, const TScrollBarState& state) {
    const int bar = horizontal ? ui::SB_HORZ : ui::SB_VERT;
    if (!state.Visible) {
        control_.ShowScrollBar(bar, false);
        return;
    }
    // A bar that must stay although everything fits is shown disabled.
    control_.SetScrollBarDisableNoScroll(bar, !state.Enabled);
    ui::TScrollInfo info;
    info.max = state.Max;
    info.page = state.Page;
    info.pos = state.Position;
    control_.SetScrollInfo(bar, info);
}

// Gives the position of the last recorded mouse move, not a fresh query of the pointer.
TTreePoint TBaseLazyTree::THost::CursorPos() const {
    return control_.mouse_;
}

// These steps follow the inherited call because they need the window; they run again each time it
// is made anew.
void TBaseLazyTree::CreateWnd() {
    ui::TCustomControl::CreateWnd();
    RegisterDropTarget();
    tree_.ApplyThemes();
    tree_.UpdateScrollBars();
}

// A disabled tree draws disabled check images.
void TBaseLazyTree::ApplyEnabled() {
    ui::TCustomControl::ApplyEnabled();
    tree_.SetEnabled(Enabled());
}

void TBaseLazyTree::Resize() {
    ui::TCustomControl::Resize();
    // Bars that come or go change the client area once more; that second round is the same one.
    if (resizing_) return;
    resizing_ = true;
    TScopeExit done([this] { resizing_ = false; });
    header_.TreeResized();
    // This may show or hide a bar and so call Resize again from inside; resizing_ makes that inner
    // call stop after its inherited part.
    tree_.UpdateScrollBars();
    UpdateEditBounds();
}

void TBaseLazyTree::WndProc(ui::TMessage& message) {
    MoveDragImage(message);
    // The first handler that returns true ends the chain and the message never reaches the switch,
    // so the order of these calls is their precedence.
    if (DragContinueMessage(message) || DragLeftProgram(message) || OtherButtonEndsTracking(message) ||
        HeaderMessage(message) || TreeViewMessage(message))
        return;
    switch (message.Msg) {
    case ui::WM_GETOBJECT:
        AccessibilityRequest(message);
        break;
    case ui::WM_CUT:
        tree_.CutToClipboard();
        break;
    case ui::WM_COPY:
        tree_.CopyToClipboard();
        break;
    case ui::WM_PASTE:
        tree_.PasteFromClipboard();
        break;
    case ui::WM_VSCROLL:
        Scroll(ui::SB_VERT, ui::LoWord(message.WParam));
        break;
    case ui::WM_HSCROLL:
        Scroll(ui::SB_HORZ, ui::LoWord(message.WParam));
        break;
    case ui::WM_NCPAINT:
        // The inherited painting goes first, so that the border and header are drawn over it.
        // LParam carries the canvas.
        ui::TCustomControl::WndProc(message);
        PaintBorder(*reinterpret_cast<ui::TCanvas*>(message.LParam));
        if (HeaderVisible()) {
            // The header lies between the border and the client area.
            const ui::TRect client = ClientRectInWindow();
            auto& canvas = *reinterpret_cast<ui::TCanvas*>(message.LParam);
            // The header ends where the client area starts: with the client's top at 22 and a
            // height of 20 it is painted from row 2.
            PaintHeader(canvas, {0, 0, client.Width(), header_.Height()},
                        {client.Left, client.Top - header_.Height()});
            RecaptureHeaderDragImage();
        }
        break;
    case ui::WM_GETDLGCODE:
        message.Result = ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS | (wantTabs_ ? ui::DLGC_WANTTAB : 0);
        break;
    case ui::CM_HINTSHOW:
        HintRequest(message);
        break;
    case ui::CM_HINTSHOWPAUSE:
        HintPause(message);
        break;
    case ui::CM_SYSCOLORCHANGE:
        // Rebuilt before the repaint is asked for, so that the check images show in the new
        // colours.
        RebuildCheckImageLists();
        Invalidate();
        ui::TCustomControl::WndProc(message);
        break;
    case ui::WM_SETCURSOR:
        ChooseCursor(message);
        break;
    case ui::CM_MOUSELEAVE:
        MouseLeft();
        ui::TCustomControl::WndProc(message);
        break;
    case ui::WM_DESTROY:
        // A hint fading or sliding in over a window that goes stops at its next step, even when
        // the window is made again at once.
        if (tree_.TreeStates().Contains(tsInAnimation)) CancelHintAnimation();
        ui::TCustomControl::WndProc(message);
        break;
    case ui::WM_CONTEXTMENU:
        // Asked from the keyboard (Shift+F10): the focused node's menu, as the Menu key gives it.
        if (message.LParam == -1 && tree_.FocusedNode()) {
            PopupFocusedNodeMenu();
            break;
        }
        ui::TCustomControl::WndProc(message);
        break;
    default:
        ui::TCustomControl::WndProc(message);
        break;
    }
}

// A scroll-bar action becomes a new position, the distance scrolled from the top or the left end in
// either direction of reading; the model clamps it and moves the bar.
void TBaseLazyTree::Scroll(int bar, int code) {
    const bool vertical = bar == ui::SB_VERT;
    const int line = vertical ? tree_.VerticalIncrement() : tree_.HorizontalIncrement();
    // Fixed columns stay put: a horizontal page is what scrolls beside them.
    const int page = vertical ? ClientHeight() : ClientWidth() - header_.Columns().GetVisibleFixedWidth();
    // The vertical offset is zero or negative, the position its opposite: at offset -300 the
    // position is 300, a page down in a client 400 high makes it 700, and SetOffsetY gets -700.
    int position = vertical ? -tree_.OffsetY() : EffectiveOffsetX();
    switch (code) {
    case ui::SB_LINEUP:
        position -= line;
        break;
    case ui::SB_LINEDOWN:
        position += line;
        break;
    case ui::SB_PAGEUP:
        position -= page;
        break;
    case ui::SB_PAGEDOWN:
        position += page;
        break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK:
        // Read from the bar itself, since the scroll message carries only 16 bits of position and
        // a long tree exceeds them.
        position = GetScrollInfo(bar).trackPos;
        break;
    case ui::SB_TOP:
        position = 0;
        break;
    case ui::SB_BOTTOM:
        // The full range lies beyond the last reachable position and relies on the model's
        // clamping to land on the final page.
        position = vertical ? tree_.RangeY() : tree_.RangeX();
        break;
    default:
        // Other codes, such as the end of scrolling, leave the position alone.
        return;
    }
    if (vertical)
        tree_.SetOffsetY(-position);
    else
        tree_.SetEffectiveOffsetX(position);
}

// The 1 x 1 bitmap is made on first use and shared by all callers. The font is set again on each
// call, so a font chosen by one caller does not reach the next, and a caller must not keep its own
// font across another call.
ui::TCanvas& TBaseLazyTree::MeasureCanvas() {
    if (measureBitmap_.Empty()) {
        measureBitmap_.SetPixelFormat(ui::pf32bit);
        measureBitmap_.SetSize(1, 1);
    }
    ui::TCanvas& canvas = *measureBitmap_.Canvas();
    canvas.SetFont(Font());
    return canvas;
}

} // namespace lazytree
