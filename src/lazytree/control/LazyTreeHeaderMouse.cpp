/*
 * Turns mouse and key messages into header actions: clicks, column drags, and sizing of columns
 * and of the header itself. HeaderMessage dispatches, and a true answer means the header has used
 * the message. A left press sets headerTrack_ to a pending or pressed state, moves turn pending
 * into active, and release or Escape takes it back to htNone. trackColumn_, trackLeft_ and
 * headerPress_ carry the press between these calls. Points are in client coordinates, so the
 * header has negative y, while events get y from the header's top.
 */
#include "lazytree/control/BaseLazyTree.h"

#include "platform/ui/controls/Menus.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/WindowNotices.h"
#include "platform/ui/windows/Application.h"

#include <utility>

namespace lazytree {

namespace {
// How near a column's right edge the mouse sizes it: from 3 pixels inside to 5 outside.
constexpr int kSplitterInside = 3;
constexpr int kSplitterOutside = 5;
} // namespace

// With a height of 20 the header covers y from -20 to -1; y = 0 already belongs to the rows.
bool TBaseLazyTree::InHeader(ui::TPoint p) const {
    return HeaderVisible() && p.Y < 0 && p.Y >= -header_.Height() && p.X >= 0 && p.X < ClientWidth();
}

// The point's y is ignored, so callers that need the mouse to be over the header must ask InHeader
// as well. Dragging relies on this to keep finding a target when the mouse strays above or below.
TColumnIndex TBaseLazyTree::HeaderColumnAt(ui::TPoint p) const {
    return header_.Columns().ColumnFromPoint({p.X - RTLOffset(), 0}, true);
}

// The column whose sizing edge is near: its right edge, or its left one right to left, where the columns
// are visited from the first. The last column whose edge is near and that may be sized wins, so a column
// of width 0 can still be pulled open; `left` is the edge that stays. Below the header, down to the end
// of the rows, only the edge between the fixed columns and the others sizes.
TColumnIndex TBaseLazyTree::SplitterAt(ui::TPoint p, int& left) const {
    if (!header_.Options().Contains(hoColumnResize)) return NoColumn;
    const bool inHeader = InHeader(p);
    if (!inHeader && (p.Y < 0 || p.Y > tree_.RangeY())) return NoColumn;
    const int x = p.X;
    const auto& columns = header_.Columns();
    const int fixedWidth = columns.GetVisibleFixedWidth();
    const bool rightToLeft = tree_.UseRightToLeftAlignment();
    const int rtlOffset = RTLOffset();
    for (int step = 0; step < columns.Count(); ++step) {
        // Left to right, three columns are visited as positions 2, 1, 0; right to left as 0, 1, 2.
        const int position = rightToLeft ? step : columns.Count() - 1 - step;
        const TColumnIndex index = columns.ColumnFromPosition(position);
        const TLazyTreeColumn& column = columns[index];
        if (!column.Visible()) continue;
        const int columnLeft = columns.ClientLeft(index);
        const int right = columnLeft + column.Width();
        // Left to right, a right edge at 100 is hit from x = 98 to 104. Right to left, a left edge
        // at 100 is hit from 96 to 102.
        if (rightToLeft ? x <= columnLeft - kSplitterOutside || x >= columnLeft + kSplitterInside
                        : x <= right - kSplitterInside || x >= right + kSplitterOutside)
            continue;
        // A scrolled column's edge may lie beneath the fixed columns, where it must not be caught.
        if (!column.Fixed() && x < fixedWidth + rtlOffset) continue;
        if (!inHeader && !LastFixedColumn(index)) continue;
        bool allowed = column.Options().Contains(coResizable);
        // The handler is asked only about a column whose edge is near, and may allow as well as
        // forbid. SplitterAt is const but the event wants a changeable header, hence the cast.
        if (OnCanSplitterResizeColumn)
            OnCanSplitterResizeColumn(const_cast<TVTHeader&>(header_), p, index, allowed);
        if (!allowed) continue;
        left = rightToLeft ? right : columnLeft;
        return index;
    }
    return NoColumn;
}

// A fixed column also counts as the last one when no visible column follows it.
bool TBaseLazyTree::LastFixedColumn(TColumnIndex index) const {
    const auto& columns = header_.Columns();
    const TColumnIndex next = columns.GetNextVisibleColumn(index);
    return columns[index].Fixed() && (next < 0 || !columns[next].Fixed());
}

// The band is five pixels high around the header's lower edge at y = 0, so it overlaps both the
// header and the first rows.
bool TBaseLazyTree::InHeightSplitter(ui::TPoint p) const {
    return HeaderVisible() && p.Y >= -2 && p.Y <= 2 && p.X >= 0 && p.X < ClientWidth();
}

bool TBaseLazyTree::HeaderMessage(ui::TMessage& message) {
    const ui::TPoint p = ui::PointFromLParam(message.LParam);
    switch (message.Msg) {
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONDBLCLK:
        return HeaderMouseDown(p, message.Msg == ui::WM_LBUTTONDBLCLK);
    case ui::WM_MOUSEMOVE:
        return HeaderMouseMove(p);
    case ui::WM_LBUTTONUP:
        return HeaderMouseUp(p);
    case ui::WM_RBUTTONDOWN:
    case ui::WM_RBUTTONUP:
        return HeaderButtonMessage(ui::mbRight, message.Msg == ui::WM_RBUTTONDOWN, p);
    case ui::WM_MBUTTONDOWN:
    case ui::WM_MBUTTONUP:
        return HeaderButtonMessage(ui::mbMiddle, message.Msg == ui::WM_MBUTTONDOWN, p);
    // Escape is used up only if a press was in progress; otherwise the tree still gets the key.
    case ui::WM_KEYDOWN:
        return message.WParam == ui::VK_ESCAPE && CancelHeaderTracking();
    case ui::WM_CANCELMODE:
        // Escape pressed in another control while the header holds the mouse.
        message.Result = CancelHeaderTracking() ? 1 : 0;
        return message.Result != 0;
    default:
        return false;
    }
}

// The right and middle buttons only click; the right one opens the header's menu.
bool TBaseLazyTree::HeaderButtonMessage(ui::TMouseButton button, bool down, ui::TPoint p) {
    if (!InHeader(p)) return false;
    const ui::TShiftState shift = ui::KeyboardShiftState();
    // Events count y from the header's top: with a height of 20, a client y of -15 is reported as
    // 5.
    const int y = p.Y + header_.Height();
    if (down) {
        if (OnHeaderMouseDown) OnHeaderMouseDown(header_, button, shift, p.X, y);
        return true;
    }
    HeaderClick(p, false, button);
    if (OnHeaderMouseUp) OnHeaderMouseUp(header_, button, shift, p.X, y);
    // Cleared only now because HeaderClick compares the clicked column with the down column.
    header_.SetDownColumn(NoColumn);
    if (button != ui::mbRight) return true;
    // The header's own menu goes first; only without one is DoGetPopupMenu asked for the column
    // under the mouse.
    ui::TPopupMenu* menu = header_.PopupMenu();
    if (!menu) menu = DoGetPopupMenu(nullptr, HeaderColumnAt(p), p);
    if (menu) {
        // The section must not stay highlighted while the menu is open.
        header_.SetHoverColumn(NoColumn);
        menu->SetPopupComponent(this);
        const ui::TPoint screen = ClientToScreen(p);
        menu->Popup(screen.X, screen.Y);
    }
    return true;
}

bool TBaseLazyTree::HeaderMouseDown(ui::TPoint p, bool doubleClick) {
    const auto& options = header_.Options();
    const ui::TShiftState shift = ui::KeyboardShiftState();
    // Tested before the columns, because the height band covers the lowest two pixel rows of the
    // header. If neither height option applies, the press goes on to the column handling below.
    if (InHeightSplitter(p)) {
        if (doubleClick && options.Contains(hoHeightDblClickResize) && header_.DefaultHeight() > 0) {
            bool allowed = true;
            if (OnHeaderHeightDblClickResize) OnHeaderHeightDblClickResize(header_, p, shift, allowed);
            // Despite the test on the default height, the double click sets the minimum height.
            if (allowed) header_.SetHeight(header_.MinHeight());
            return true;
        }
        if (!doubleClick && options.Contains(hoHeightResize)) {
            EndTreeWorkForHeaderPress();
            headerPress_ = p;
            headerTrack_ = htHeightPending;
            header_.SetHoverColumn(NoColumn);
            if (OnBeforeHeaderHeightTracking) OnBeforeHeaderHeightTracking(header_, shift);
            SetMouseCaptured(true);
            return true;
        }
    }
    // A press below the header can still take hold of the edge of the last fixed column, so both
    // tests are needed before the press is left to the tree.
    int left = 0;
    const TColumnIndex splitter = SplitterAt(p, left);
    const bool inHeader = InHeader(p);
    if (!inHeader && splitter < 0) return false;
    if (!doubleClick) EndTreeWorkForHeaderPress();
    if (inHeader && OnHeaderMouseDown)
        OnHeaderMouseDown(header_, ui::mbLeft, shift, p.X, p.Y + header_.Height());
    // A double click is handled at once: it sets no tracking state and does not capture the mouse,
    // so the release after it is not taken by HeaderMouseUp.
    if (doubleClick) {
        if (splitter >= 0 && options.Contains(hoDblClickResize)) {
            bool allowed = true;
            if (OnColumnWidthDblClickResize)
                OnColumnWidthDblClickResize(header_, splitter, shift, p, allowed);
            // AutoFitColumns takes a range of positions; giving the same one twice fits this
            // column alone.
            const int position = static_cast<int>(header_.Columns()[splitter].Position());
            if (allowed) AutoFitColumns(true, smaUseColumnOption, position, position);
        } else if (splitter < 0)
            HeaderClick(p, true, ui::mbLeft);
        return true;
    }
    headerPress_ = p;
    // The press on an edge only arms the sizing. The width changes with the first move, so a plain
    // click on the edge leaves it alone.
    if (splitter >= 0) {
        headerTrack_ = htWidthPending;
        trackColumn_ = splitter;
        trackLeft_ = left;
        header_.SetHoverColumn(NoColumn);
        if (OnBeforeColumnWidthTracking) OnBeforeColumnWidthTracking(header_, splitter, shift);
    } else {
        const TColumnIndex column = HeaderColumnAt(p);
        const auto& columns = header_.Columns();
        const bool valid = columns.IsValidColumn(column);
        // Only an enabled, clickable column becomes the down column, and without one the release
        // makes no click.
        if (valid && columns[column].Options().Contains(coAllowClick) &&
            columns[column].Options().Contains(coEnabled))
            header_.SetDownColumn(column);
        const bool draggable =
            valid && options.Contains(hoDrag) && columns[column].Options().Contains(coDraggable);
        // A press that cannot become a drag is still tracked as htPressed, so that its release can
        // end in a click.
        headerTrack_ = draggable ? htDragPending : htPressed;
        trackColumn_ = draggable ? column : NoColumn;
    }
    // Captured, the mouse keeps reporting moves and the release after it leaves the header.
    SetMouseCaptured(true);
    return true;
}

// A press the header takes ends what the tree had waiting: a hint, an edit about to open (the click
// before may have been on the focused node) and scrolling at an edge. Wheel panning, whose timer is the
// same, goes on.
void TBaseLazyTree::EndTreeWorkForHeaderPress() {
    if (ui::Application) ui::Application->CancelHint();
    StopEditTimer();
    tree_.DoStateChange({}, {tsEditPending});
    tree_.StopEdgeScroll();
}

// A pending state falls through into its active one, so the first move already has an effect.
// Apart from htNone, the tracking states use up the move.
bool TBaseLazyTree::HeaderMouseMove(ui::TPoint p) {
    switch (headerTrack_) {
    case htNone: {
        // Only hover and the cursor: the tree still sees the move.
        const bool inHeader = InHeader(p);
        UpdateHeaderCursor(p);
        if (inHeader && OnHeaderMouseMove)
            OnHeaderMouseMove(header_, ui::KeyboardShiftState(), p.X, p.Y + header_.Height());
        header_.SetHoverColumn(inHeader ? HeaderColumnAt(p) : NoColumn);
        return false;
    }
    case htPressed:
        return true;
    case htHeightPending:
        headerTrack_ = htHeight;
        [[fallthrough]];
    case htHeight: {
        // The client area moves with the header's edge, so y is always the step since the last move.
        bool allowed = true;
        if (OnHeaderHeightTracking) OnHeaderHeightTracking(header_, p, ui::KeyboardShiftState(), allowed);
        // A header 20 high with y = 3 becomes 23; the next y is then measured from the new edge.
        if (allowed) header_.SetHeight(header_.Height() + p.Y);
        return true;
    }
    case htWidthPending:
        headerTrack_ = htWidth;
        [[fallthrough]];
    case htWidth: {
        // The event gets the edge that stays as a changeable point, and a handler may move it.
        ui::TPoint trackPoint{trackLeft_, p.Y};
        bool allowed = true;
        if (OnColumnWidthTracking)
            OnColumnWidthTracking(header_, trackColumn_, ui::KeyboardShiftState(), trackPoint, p, allowed);
        if (allowed) {
            trackLeft_ = trackPoint.X;
            // The width is the distance from the staying edge to the mouse: left to right, edge 40
            // and mouse 100 give 60; right to left, edge 200 and mouse 150 give 50.
            header_.Columns()[trackColumn_].SetWidth(tree_.UseRightToLeftAlignment() ? trackLeft_ - p.X
                                                                                     : p.X - trackLeft_);
            HeaderChanged(false);
        }
        return true;
    }
    case htDragPending: {
        bool allowed = header_.Options().Contains(hoDrag);
        if (allowed && OnHeaderDragging) OnHeaderDragging(header_, trackColumn_, allowed);
        // Until the mouse is far enough from the press point, the press can still end as a click,
        // so the down column is kept.
        if (!allowed || !ui::TMouse::DragThresholdPassed(headerPress_, p)) return true;
    }
        headerTrack_ = htDragging;
        // From here the press is a drag; without a down column its release cannot count as a
        // click.
        header_.SetDownColumn(NoColumn);
        header_.SetHoverColumn(NoColumn);
        ShowHeaderDragImage(trackColumn_, p);
        [[fallthrough]];
    case htDragging: {
        MoveHeaderDragImage(p);
        const TColumnIndex target = HeaderColumnAt(p);
        // Where no column lies under the mouse, the last drop target stays marked.
        if (target < 0) return true;
        const int left = header_.Columns().ClientLeft(target);
        // The left half drops before the target: for a column at 100 with a width of 60, x = 129
        // is before and x = 130 after.
        header_.SetDropTarget(target, p.X < left + header_.Columns()[target].Width() / 2);
        return true;
    }
    }
    return false;
}

bool TBaseLazyTree::HeaderMouseUp(ui::TPoint p) {
    if (headerTrack_ == htNone) return false;
    // The tracking state is taken out before the capture is released and events run, so code
    // called from here finds no press in progress.
    const THeaderTrack track = std::exchange(headerTrack_, htNone);
    const TColumnIndex column = std::exchange(trackColumn_, NoColumn);
    SetMouseCaptured(false);
    auto& columns = header_.Columns();
    if (track == htDragging) {
        EndHeaderDragImage();
        // Target and side are read before the mark is removed, which clears both.
        const TColumnIndex target = header_.DropTargetColumn();
        const bool before = header_.DropBefore();
        header_.SetDropTarget(NoColumn, false);
        // A column dropped outside the tree stays where it was.
        const bool inside =
            p.X >= 0 && p.X < ClientWidth() && p.Y >= -header_.Height() && p.Y < ClientHeight();
        if (inside && target >= 0 && target != column) {
            // The old position is kept for OnHeaderDragged, as the next lines renumber the
            // columns.
            const uint32_t old = columns[column].Position();
            columns[column].SetPosition(header_.DropPosition(column, target, before));
            columns.UpdatePositions();
            HeaderChanged(false);
            if (OnHeaderDragged) OnHeaderDragged(header_, column, old);
        } else if (!inside && OnHeaderDraggedOut) {
            OnHeaderDraggedOut(header_, column, ClientToScreen(p));
        }
    } else if (track == htWidth || track == htWidthPending) {
        // Sent even if the mouse never moved, so it pairs with the event sent on the press.
        if (OnAfterColumnWidthTracking) OnAfterColumnWidthTracking(header_, column);
    } else if (track == htHeight || track == htHeightPending) {
        if (OnAfterHeaderHeightTracking) OnAfterHeaderHeightTracking(header_);
    } else if (header_.DownColumn() >= 0) {
        // This also covers a press on a draggable column that never passed the drag threshold.
        HeaderClick(p, false, ui::mbLeft);
    }
    // Sizing the header's height sent no mouse-down event, so it sends no mouse-up event either.
    if (track != htHeight && track != htHeightPending && OnHeaderMouseUp)
        OnHeaderMouseUp(header_, ui::mbLeft, ui::KeyboardShiftState(), p.X, p.Y + header_.Height());
    header_.SetDownColumn(NoColumn);
    return true;
}

// Escape ends a drag of a column without moving it, and a sizing where it stands.
bool TBaseLazyTree::CancelHeaderTracking() {
    // The false answer lets the caller pass Escape on. After a cancel, the button's later release
    // finds htNone and is not taken.
    if (headerTrack_ == htNone) return false;
    const THeaderTrack track = std::exchange(headerTrack_, htNone);
    const TColumnIndex column = std::exchange(trackColumn_, NoColumn);
    SetMouseCaptured(false);
    EndHeaderDragImage();
    header_.SetDropTarget(NoColumn, false);
    header_.SetDownColumn(NoColumn);
    // Widths set by earlier moves remain, so the closing event is sent as after a normal release.
    if ((track == htWidth || track == htWidthPending) && OnAfterColumnWidthTracking)
        OnAfterColumnWidthTracking(header_, column);
    if ((track == htHeight || track == htHeightPending) && OnAfterHeaderHeightTracking)
        OnAfterHeaderHeightTracking(header_);
    return true;
}

void TBaseLazyTree::ColumnDeleted(TColumnIndex column) {
    // Compared first, because following the deletion may change trackColumn_.
    const bool tracked = trackColumn_ == column;
    FollowDeletedColumn(clickedColumn_, column);
    FollowDeletedColumn(trackColumn_, column);
    if (!tracked) return;
    // The button is still down: the rest of the press does nothing.
    headerTrack_ = htPressed;
    EndHeaderDragImage();
    header_.SetDropTarget(NoColumn, false);
}

// A single click counts for a column only if the press was on the same one; a double click has no
// down column and needs none. Anything else is reported as hhiNoWhere, and the event is still
// sent.
void TBaseLazyTree::HeaderClick(ui::TPoint p, bool doubleClick, ui::TMouseButton button) {
    TVTHeaderHitInfo hit;
    hit.Button = button;
    hit.X = p.X;
    hit.Y = p.Y + header_.Height();
    hit.Shift = ui::KeyboardShiftState();
    if (doubleClick) hit.Shift.Include(ui::ssDouble);
    const TColumnIndex column = HeaderColumnAt(p);
    const auto& columns = header_.Columns();
    const TColumnIndex previous = clickedColumn_;
    if (columns.IsValidColumn(column) && columns[column].Options().Contains(coAllowClick) &&
        (doubleClick || column == header_.DownColumn())) {
        clickedColumn_ = hit.Column = column;
        hit.HitPosition = {hhiOnColumn};
        const TLazyTreeColumn& c = columns[column];
        // The image's place comes from the last painting of the section, in header coordinates,
        // which is why the converted hit.Y is used. It means something only while ImageShown is
        // true.
        if (c.ImageShown() && c.ImageRect().Contains({hit.X, hit.Y})) {
            hit.HitPosition.Include(hhiOnIcon);
            if (c.Look().CheckBox) {
                // The check state changes before the event, so the handler sees the new one.
                UpdateColumnCheckState(column);
                hit.HitPosition.Include(hhiOnCheckbox);
            }
        }
    } else {
        clickedColumn_ = NoColumn;
        hit.HitPosition = {hhiNoWhere};
    }
    const auto& event = doubleClick ? OnHeaderDblClick : OnHeaderClick;
    if (event) event(header_, hit);
    // A second click on the same column redraws too, since its check state or the sorting may have
    // changed.
    if (clickedColumn_ != previous || clickedColumn_ >= 0) HeaderChanged(false);
}

// While the header shows a cursor of its own, cursorBeforeHeader_ holds the control's and
// headerCursor_ is true.
void TBaseLazyTree::UpdateHeaderCursor(ui::TPoint p) {
    int left = 0;
    ui::TCursor cursor = ui::crDefault;
    const bool heightSplitter = InHeightSplitter(p) && header_.Options().Contains(hoHeightResize);
    const bool columnSplitter = !heightSplitter && SplitterAt(p, left) >= 0;
    if (heightSplitter)
        cursor = ui::crVSplit;
    else if (columnSplitter)
        cursor = ui::crHSplit;
    const bool headers = InHeader(p) || InHeightSplitter(p) || columnSplitter;
    if (headers) {
        // The handler starts from the control's cursor, not from the one the header set on an
        // earlier move.
        if (cursor == ui::crDefault) cursor = headerCursor_ ? cursorBeforeHeader_ : Cursor();
        if (OnGetHeaderCursor) OnGetHeaderCursor(header_, cursor);
    }
    const bool own = cursor != ui::crDefault && headers;
    if (own) {
        // Saved only on the first change; saving again would store the header's own cursor and
        // lose the control's.
        if (!headerCursor_) cursorBeforeHeader_ = Cursor();
        headerCursor_ = true;
        SetCursor(cursor);
    } else if (headerCursor_) {
        headerCursor_ = false;
        SetCursor(cursorBeforeHeader_);
    }
}

} // namespace lazytree
