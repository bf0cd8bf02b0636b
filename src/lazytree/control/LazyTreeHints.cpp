#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/control/LazyTreeHintWindow.h"

#include "platform/rtl/Utf.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/dragdrop/DragManager.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"

namespace lazytree {

// The framework asks for a hint: a column's own over the header, else the tree's by its hint mode.
// tsHint tells whether one shows.
void TBaseLazyTree::HintRequest(ui::TMessage& message) {
    auto* info = reinterpret_cast<ui::THintInfo*>(message.LParam);
    const ui::TPoint p = info->CursorPos;
    const auto& columns = header_.Columns();
    if (!HintWelcome(p)) {
        message.Result = 1;
    } else if (columns.Count() > 0 && header_.Options().Contains(hoShowHint) && InHeader(p)) {
        message.Result = 1;
        const TColumnIndex column = HeaderColumnAt(p);
        // No hint for the gap behind the columns, nor while the button is held (a drag or a sizing).
        if (columns.IsValidColumn(column) && headerTrack_ == htNone &&
            !tree_.TreeStates().Contains(tsLeftButtonDown) && !columns[column].Look().Hint.empty()) {
            const TLazyTreeColumn& c = columns[column];
            const int left = columns.ClientLeft(column);
            info->HintStr = rtl::Utf16ToUtf8(c.Look().Hint);
            info->CursorRect = {left, -header_.Height(), left + c.Width(), 0};
            const ui::TPoint bottom = ClientToScreen({0, 0});
            info->HintPos.Y = std::max(info->HintPos.Y, bottom.Y);
            message.Result = 0;
        }
    } else {
        const TNodeHint hint = ShowHint(message);
        // Node hints and tooltips show in the tree's own hint window.
        if (message.Result == 0 && hintMode_ != hmDefault) {
            const TVTNodeHitInfo hit = HitTestAt(p.X, p.Y);
            if (hit.HitNode) {
                hintData_ = {this, hit.HitNode, hit.HitColumn, info->CursorRect, hintMode_ == hmTooltip};
                hintData_.LineBreakStyle = hint.LineBreakStyle;
                info->HintWindowClass = [](ui::TComponent* owner) { return new TLazyTreeHintWindow(owner); };
                info->HintData = &hintData_;
            }
        }
    }
    if (message.Result == 0)
        tree_.DoStateChange({tsHint});
    else if (tree_.TreeStates().Contains(tsHint))
        tree_.DoStateChange({}, {tsHint});
}

// A hint waits while the mouse does something else in the tree (a press, a drag, a rubber band,
// scrolling, sizing or dragging a column), and while neither the tree nor its window is active.
bool TBaseLazyTree::HintWelcome(ui::TPoint p) {
    const auto& states = tree_.TreeStates();
    if (MouseCapture() || !ui::TCustomControl::ShowHint() || IsDragInProgress() || ui::DragSource() ||
        states.Contains(tsDrawSelecting) || states.Contains(tsScrolling) || headerTrack_ != htNone)
        return false;
    // While editing the editor has the focus: the other nodes still have their hints.
    if (IsEditing() ? HitTestAt(p.X, p.Y).HitNode != tree_.FocusedNode() : Focused()) return true;
    const ui::TCustomForm* form = ui::GetParentForm(this);
    return (form && form->Active()) || (ui::Application && ui::Application->Active());
}

// Tooltips stand for the text under the mouse: they come at once, and so does a column's hint when
// another hint has just gone.
void TBaseLazyTree::HintPause(ui::TMessage& message) {
    const ui::TPoint p = ScreenToClient(ui::TMouse::CursorPos());
    const bool headerHint = HintCancelled() && header_.Options().Contains(hoShowHint) && InHeader(p);
    if (hintMode_ == hmTooltip || headerHint) *reinterpret_cast<int*>(message.LParam) = 0;
}

} // namespace lazytree
