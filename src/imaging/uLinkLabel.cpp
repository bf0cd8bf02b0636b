/*
 * Parses a marked-up caption into a node tree, keeps it laid out in the control and turns mouse
 * input into link states and click events. A layout renders the tree on a scratch canvas, and
 * painting later renders the same tree into the same text rectangle. Hit tests ask the tree, so
 * they depend on the positions the last rendering left in it. The text rectangle has to be current
 * before a layout runs. The active link is a raw pointer into the tree and lives no longer than
 * it.
 */
#include "imaging/uLinkLabel.h"

#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/messages/Messages.h"

#include <algorithm>

namespace imaging {

// The tree starts empty rather than null, because painting, hit tests and Tree() dereference it
// without a check.
TUxCustomLinkLabel::TUxCustomLinkLabel(ui::TComponent* owner)
    : ui::TGraphicControl(owner), tree_(std::make_unique<TNodeTree>()) {
    ui::TControlStyle style = ControlStyle();
    style.Include(ui::csOpaque);
    style.Include(ui::csReplicatable);
    SetControlStyle(style);
    parser_ = MakeParser();
    parser_->SetDynamicNodeHandler(this);
    renderer_ = MakeRenderer();
    renderer_->LinkColor = 0xFF0000;
    renderer_->LinkColorClicked = 255;
    renderer_->LinkColorHot = 0x800080;
    renderer_->LinkStyle = {ui::fsUnderline};
    restCursor_ = Cursor();
    // A new label keeps its size until it has a caption.
    layoutSuspended_ = true;
    SetBounds(Left(), Top(), 160, 17);
    layoutSuspended_ = false;
    UpdateTextRect();
}

TUxCustomLinkLabel::~TUxCustomLinkLabel() = default;

std::unique_ptr<IParser> TUxCustomLinkLabel::MakeParser() {
    return std::make_unique<TDefaultParser>();
}

std::unique_ptr<TDefaultRenderer> TUxCustomLinkLabel::MakeRenderer() {
    return std::make_unique<TDefaultRenderer>();
}

void TUxCustomLinkLabel::FireCaptionChanged() {
    if (OnCaptionChanged) OnCaptionChanged(this);
}

void TUxCustomLinkLabel::FireLinkClick(int linkNumber, const std::string& linkText) {
    if (OnLinkClick) OnLinkClick(this, linkNumber, linkText);
}

void TUxCustomLinkLabel::FireDynamicTagInit(std::string& source, int number) {
    if (OnDynamicTagInit) OnDynamicTagInit(this, source, number);
}

void TUxCustomLinkLabel::SupplyDynamicSource(std::u16string& source, TDynamicNode& node) {
    std::string text;
    FireDynamicTagInit(text, node.Number);
    source = rtl::Utf8ToUtf16(text);
}

void TUxCustomLinkLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    textLines_.Clear();
    textLines_.Add(caption);
    // activeLink_ points into the tree, so it is cleared before the tree goes; ResetActiveLink
    // would otherwise write to freed memory.
    activeLink_ = nullptr;
    tree_.reset();
    ResetNodeCounters();
    tree_ = parser_->Parse(rtl::Utf8ToUtf16(caption));
    SyncRootFont();
    UpdateLayout();
    Invalidate();
    FireCaptionChanged();
}

void TUxCustomLinkLabel::SetTextLines(const rtl::TStringList& lines) {
    std::string caption;
    for (int i = 0; i < lines.Count(); ++i)
        caption += lines[i];
    textLines_.Assign(lines);
    SetCaption(caption);
}

void TUxCustomLinkLabel::SetTransparent(bool transparent) {
    if (transparent == Transparent()) return;
    ui::TControlStyle style = ControlStyle();
    if (transparent)
        style.Exclude(ui::csOpaque);
    else
        style.Include(ui::csOpaque);
    SetControlStyle(style);
    Invalidate();
}

void TUxCustomLinkLabel::SetLinkColor(TColor color) {
    if (color == renderer_->LinkColor) return;
    renderer_->LinkColor = color;
    Invalidate();
}

void TUxCustomLinkLabel::SetLinkStyle(TFontStyles styles) {
    if (styles == renderer_->LinkStyle) return;
    renderer_->LinkStyle = styles;
    UpdateLayout();
    Invalidate();
}

void TUxCustomLinkLabel::SetAutoHeight(bool autoHeight) {
    if (autoHeight == autoHeight_) return;
    autoHeight_ = autoHeight;
    UpdateLayout();
    Invalidate();
}

void TUxCustomLinkLabel::SetMarginWidth(int margin) {
    marginWidth_ = margin;
    UpdateTextRect();
    UpdateLayout();
    Invalidate();
}

void TUxCustomLinkLabel::SetMarginHeight(int margin) {
    if (margin == marginHeight_) return;
    const int previous = marginHeight_;
    marginHeight_ = margin;
    if (previous == 0) UpdateTextRect();
    Invalidate();
}

void TUxCustomLinkLabel::SetLayout(int layout) {
    if (layout == layout_) return;
    layout_ = layout;
    UpdateTextRect();
    UpdateLayout();
    Invalidate();
}

void TUxCustomLinkLabel::SyncRootFont() {
    tree_->Root().Styles = Font()->Style();
    tree_->Root().Color = Font()->Color();
}

// The bottom is the client's own, without a margin: the renderer wraps at the right edge only and
// reports how far down the text came.
void TUxCustomLinkLabel::UpdateTextRect() {
    const TRect client = ClientRect();
    textRect_ = {client.Left + marginWidth_, client.Top + marginHeight_, client.Right - marginWidth_,
                 client.Bottom};
}

void TUxCustomLinkLabel::UpdateLayout() {
    // SetClientSize below can lead back here through WM_SIZE and Resize; the flag ends that inner
    // call, while its UpdateTextRect still takes effect.
    if (layoutSuspended_) return;
    layoutSuspended_ = true;
    // A layout on a scratch canvas with the control's font gives the height and the link rectangles
    // before anything is painted.
    ui::TBitmap scratch(1, 1);
    ui::TCanvas& canvas = *scratch.Canvas();
    canvas.SetFont(Font());
    TMarkupCanvas markupCanvas(canvas);
    renderer_->RenderTree(markupCanvas, textRect_, *tree_);
    const int rendered = renderer_->RenderedHeight();
    const ui::TAlign align = Align();
    if (autoHeight_ && (align == ui::alNone || align == ui::alTop || align == ui::alBottom)) {
        // The rendered height is the bottom of the last line in client coordinates, so it already
        // includes the top margin; adding marginHeight_ leaves the same margin below. With a
        // margin of 4 and one 16-pixel line it is 20, and the client height becomes 24.
        if (ClientHeight() != rendered + marginHeight_)
            SetClientSize(ClientWidth(), rendered + marginHeight_);
    } else if (layout_ == 1) {
        // Centred on the text's own height, and moved at once.
        const int margin = std::max(0, ClientHeight() / 2 - (rendered - textRect_.Top) / 2);
        // A client height of 100 and 32 pixels of text give 50 - 16 = 34; text taller than the
        // control gives 0 and starts at the top. The second rendering moves the link rectangles
        // along with the text.
        if (margin != marginHeight_) {
            marginHeight_ = margin;
            UpdateTextRect();
            renderer_->RenderTree(markupCanvas, textRect_, *tree_);
        }
    }
    layoutSuspended_ = false;
}

// The cursor may have changed since the constructor read it, so it is read again; MouseMove puts
// it back when the mouse is off a link.
void TUxCustomLinkLabel::Loaded() {
    ui::TGraphicControl::Loaded();
    restCursor_ = Cursor();
    Resize();
}

void TUxCustomLinkLabel::Resize() {
    ui::TGraphicControl::Resize();
    UpdateTextRect();
    UpdateLayout();
}

void TUxCustomLinkLabel::Paint() {
    ui::TCanvas& canvas = *Canvas();
    if (!Transparent()) {
        canvas.Brush()->SetColor(Color());
        canvas.Brush()->SetStyle(ui::bsSolid);
        canvas.FillRect(ClientRect());
    }
    canvas.Brush()->SetStyle(ui::bsClear);
    canvas.SetFont(Font());
    TMarkupCanvas markupCanvas(canvas);
    renderer_->RenderTree(markupCanvas, textRect_, *tree_);
}

// Links change state by repainting: every layout draws a link in the colour of its state.
void TUxCustomLinkLabel::SetLinkState(TPoint point, TLinkState state) {
    if (!OverLink(point)) return;
    auto* link = static_cast<TLinkNode*>(tree_->GetNodeFromPoint(point, ntLinkNode));
    if (!link || (link == activeLink_ && link->State == state)) return;
    // The old link returns to normal before the new state is set. In the other order, pressing a
    // hot link would end in the normal state, because old and new link are the same node.
    ResetActiveLink();
    link->State = state;
    activeLink_ = link;
    Invalidate();
}

void TUxCustomLinkLabel::ResetActiveLink() {
    if (!activeLink_) return;
    activeLink_->State = lsNormal;
    activeLink_ = nullptr;
    Invalidate();
}

void TUxCustomLinkLabel::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    ui::TGraphicControl::MouseDown(button, shift, x, y);
    SetLinkState({x, y}, lsClicked);
}

void TUxCustomLinkLabel::MouseMove(ui::TShiftState shift, int x, int y) {
    ui::TGraphicControl::MouseMove(shift, x, y);
    if (OverLink({x, y})) {
        SetCursor(crLinkHand);
        // A pressed link keeps the clicked colour while the mouse moves, even over another link;
        // MouseUp resets it.
        if (hotLinks_ && !ActiveLinkClicked()) SetLinkState({x, y}, lsHot);
    } else {
        SetCursor(restCursor_);
        if (hotLinks_ && !ActiveLinkClicked()) ResetActiveLink();
    }
}

void TUxCustomLinkLabel::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    ui::TGraphicControl::MouseUp(button, shift, x, y);
    // The link under the release point is reported. It is not used after the event, because a
    // handler may set a new caption and so replace the tree; ResetActiveLink then finds
    // activeLink_ null.
    if (OverLink({x, y}))
        if (auto* link = static_cast<TLinkNode*>(tree_->GetNodeFromPoint({x, y}, ntLinkNode)))
            FireLinkClick(link->Number, rtl::Utf16ToUtf8(link->GetText()));
    ResetActiveLink();
}

void TUxCustomLinkLabel::WndProc(ui::TMessage& message) {
    ui::TGraphicControl::WndProc(message);
    switch (message.Msg) {
    case ui::CM_FONTCHANGED:
        SyncRootFont();
        // Cached word widths belong to the old font, and the renderer measures a word only when it
        // has no cached width, so they are cleared before the layout.
        for (TNode* node : tree_->TopLevelNodes(ntStringNode))
            static_cast<TStringNode*>(node)->ClearWordInfo();
        UpdateLayout();
        Invalidate();
        break;
    case ui::CM_MOUSELEAVE:
        if (hotLinks_ && !ActiveLinkClicked()) ResetActiveLink();
        break;
    case ui::CM_TEXTCHANGED:
        Invalidate();
        break;
    case ui::WM_SIZE:
        // The framework resizes window-less controls without calling Resize; doing it twice is harmless.
        Resize();
        break;
    default:
        break;
    }
}

} // namespace imaging
