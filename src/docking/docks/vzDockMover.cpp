/*
 * Runs the drag of one docking panel, from StartMove to Finish. A capture window receives the
 * mouse and keyboard messages and turns them into calls of Track and Finish. Track looks up the
 * panel under the cursor, works out the drop place, shows it through the feedback windows and
 * keeps it in place_. Finish takes all feedback down first, then either lets Drop carry out the
 * last tracked place or reports a cancelled drag, and clears the dragged control last.
 */
#include "docking/docks/vzDockMover.h"

#include "docking/docks/vzDockAutoHide.h"
#include "docking/docks/vzDockContainer.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockingSite.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/feedback/vzMaskForms.h"
#include "docking/stream/vzDockTexts.h"
#include "docking/stream/vzDockUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/WindowNotices.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"

#include <algorithm>
#include <array>
#include <utility>

namespace docking::drag {

// Moves the frame by the smallest distance that brings the cursor inside it. Right and Bottom lie
// just outside the frame, hence the + 1: with Left 100 and width 200, Right is 300; a cursor at X
// 350 gives dx 51, so the frame runs from 151 to 351 and the cursor is on its last column, 350. A
// size of zero or less becomes 1.
ui::TRect StartFrame(ui::TPoint topLeft, ui::TPoint size, ui::TPoint cursor) {
    ui::TRect frame = ui::Bounds(topLeft.X, topLeft.Y, std::max(1, size.X), std::max(1, size.Y));
    const int dx = cursor.X < frame.Left     ? cursor.X - frame.Left
                   : cursor.X >= frame.Right ? cursor.X - frame.Right + 1
                                             : 0;
    const int dy = cursor.Y < frame.Top       ? cursor.Y - frame.Top
                   : cursor.Y >= frame.Bottom ? cursor.Y - frame.Bottom + 1
                                              : 0;
    return ui::OffsetRect(frame, dx, dy);
}

// Keys and states outside the map are dropped, so they cannot upset the exact comparison in
// DockingAllowed.
TvzDockingShiftState DockingShift(ui::TShiftState shift) {
    TvzDockingShiftState keys;
    const std::pair<ui::TShiftStateMember, TvzDockingShift> map[] = {
        {ui::ssShift, dssShift}, {ui::ssCtrl, dssCtrl},     {ui::ssLeft, dssLeft},
        {ui::ssRight, dssRight}, {ui::ssMiddle, dssMiddle},
    };
    for (const auto& [key, dockKey] : map)
        if (shift.Contains(key)) keys.Include(dockKey);
    return keys;
}

// The keys must match exactly, not just be included: with a dockKey of dssLeft alone, the left
// button docks, but the left button with Ctrl does not.
bool DockingAllowed(ui::TShiftState shift, TvzDockingShiftState dockKey, bool autoDragDocking) {
    return autoDragDocking && DockingShift(shift) == dockKey;
}

} // namespace docking::drag

namespace docking {

using drag::TvzDropPlace;

// ---- TvzTranslucentFrame ----

void TvzTranslucentFrame::SetLook(const TvzFrameLook& look) {
    if (look == look_) return;
    look_ = look;
    Invalidate();
}

// The shape is in the window's own coordinates, since Paint uses it next to the client rectangle.
// An unchanged shape returns early, which spares the window a new region and a repaint.
void TvzTranslucentFrame::SetShape(const ui::TRegion& shape) {
    if (shape == shape_) return;
    shape_ = shape;
    ui::SetWindowRegion(*this, &shape_);
    Invalidate();
}

void TvzTranslucentFrame::Paint() {
    ui::TCanvas& canvas = *Canvas();
    const ui::TRect client = ClientRect();
    // An empty shape stands for the whole client area.
    const ui::TRegion region = shape_.IsEmpty() ? ui::TRegion(client) : shape_;
    bool defaultDrawing = true;
    // A handler that clears defaultDrawing takes over the fill and the border; the cpsAfter call
    // comes in either case.
    if (OnCustomPaint) OnCustomPaint(this, &canvas, region, client, cpsBefore, defaultDrawing);
    if (defaultDrawing) {
        canvas.Brush()->SetStyle(ui::bsSolid);
        canvas.Brush()->SetColor(look_.fill);
        for (const ui::TRect& r : region.Rects())
            canvas.FillRect(r);
        // An opaque frame would hide what it lands on; the border marks a see-through one.
        if (ui::AlphaBlendValue(*this) < 255) {
            canvas.Brush()->SetColor(look_.border);
            for (const ui::TRect& r : mask::FrameBorder(region, look_.borderSize).Rects())
                canvas.FillRect(r);
        }
    }
    if (OnCustomPaint) OnCustomPaint(this, &canvas, region, client, cpsAfter, defaultDrawing);
}

// ---- TvzDragFeedback ----

TvzDragFeedback::TvzDragFeedback() {
    for (auto& bar : bars_)
        bar = std::make_unique<TvzMaskBar>();
}

TvzDragFeedback::~TvzDragFeedback() = default;

// Hide comes first because Show no longer touches the bars once a translucent window exists, so
// bars still on screen would stay there. It also resets the frame, so the next Show places the new
// window.
void TvzDragFeedback::SetTranslucent(uint8_t alpha) {
    Hide();
    translucent_ = std::make_unique<TvzTranslucentFrame>();
    ui::SetAlphaBlendValue(*translucent_, alpha);
}

void TvzDragFeedback::Show(const ui::TRect& frame, const ui::TRegion& shape, const std::string& hint,
                           ui::TPoint cursor) {
    // Track calls this again and again, so windows are moved only when something changed. The
    // outline bars know nothing of the shape: without a translucent window, a new shape in the
    // same frame changes nothing.
    if ((frame != frame_ || !(shape == shape_)) && translucent_) {
        frame_ = frame;
        shape_ = shape;
        // From screen to window coordinates: with frame.Left 300, a part of the shape starting at
        // X 320 starts at 20 in the window.
        ui::TRegion local = shape;
        local.Offset(-frame.Left, -frame.Top);
        translucent_->SetBoundsRect(frame);
        translucent_->SetShape(local);
        translucent_->Show();
        translucent_->BringToFront();
    } else if (frame != frame_) {
        frame_ = frame;
        const auto rects = mask::OutlineBars(frame, kOutlineWidth);
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            bars_[i]->SetBoundsRect(rects[i]);
            bars_[i]->Show();
            bars_[i]->BringToFront();
        }
    }
    // The hint stays where it first showed while its text stays.
    if (hint.empty())
        HideDockHint();
    else if (hint != hintText_ || !DockHintWindow())
        ShowDockHint({cursor.X + 16, cursor.Y + 16}, hint);
    // Also tells Hide whether a hint is up that it has to take down.
    hintText_ = hint;
}

void TvzDragFeedback::Hide() {
    for (auto& bar : bars_)
        bar->Hide();
    if (translucent_) translucent_->Hide();
    if (!hintText_.empty()) HideDockHint();
    // Forgetting the frame makes the next Show put the windows up again, even at the same place as
    // before.
    frame_ = {};
    shape_ = {};
    hintText_.clear();
}

// The window that holds the mouse and the keyboard during a drag and reports to the mover. It
// stands outside its form's client area, so nobody sees it.
class TvzDragCapture : public ui::TCustomControl {
public:
    TvzDragCapture(ui::TComponent* owner, TvzMover* mover) : ui::TCustomControl(owner), mover_(mover) {
        SetBounds(-2, -2, 1, 1);
        SetTabStop(true);
    }

    // The parent comes first, as a child window can neither show nor take the keyboard without
    // one. capturing_ is set only after the focus has moved, so messages caused by that move get
    // the ordinary handling and cannot end the drag.
    void Begin(ui::TWinControl* form, ui::TShiftState shift) {
        shift_ = shift;
        SetParent(form);
        SetVisible(true);
        if (CanFocus()) SetFocus();
        capturing_ = true;
        ui::SetCaptureControl(this);
    }
    void End() {
        if (!capturing_) return;
        // Cleared before the mouse is released: the release brings WM_CAPTURECHANGED, which
        // WndProc would otherwise take for a cancelled drag.
        capturing_ = false;
        if (ui::GetCaptureControl() == this) ui::SetCaptureControl(nullptr);
        SetVisible(false);
        // Between drags it belongs to no form, which would free it; a form taking its windows down
        // keeps it meanwhile.
        if (!ControlState().Contains(ui::csDestroyingHandle)) SetParent(nullptr);
    }
    // Freed with its form: a drag ends first, and the mover forgets this window.
    ~TvzDragCapture() override {
        capturing_ = false;
        if (ui::GetCaptureControl() == this) ui::SetCaptureControl(nullptr);
        mover_->CaptureGone();
    }

protected:
    void WndProc(ui::TMessage& message) override {
        if (!capturing_) {
            ui::TCustomControl::WndProc(message);
            return;
        }
        switch (message.Msg) {
        case ui::WM_MOUSEMOVE:
            shift_ = ui::KeysToShiftState(message.WParam);
            mover_->Track(ClientToScreen(ui::PointFromLParam(message.LParam)), shift_);
            return;
        case ui::WM_LBUTTONUP:
            // Tracks the release point first, so that Drop uses the place under it. shift_ is kept
            // from the last message, because the keys sent with WM_LBUTTONUP no longer include the
            // left button. If Track itself ends the drag, Finish finds nothing left to do.
            mover_->Track(ClientToScreen(ui::PointFromLParam(message.LParam)), shift_);
            mover_->Finish(true);
            return;
        case ui::WM_RBUTTONDOWN:
        case ui::WM_RBUTTONDBLCLK:
        case ui::WM_MBUTTONDOWN:
        case ui::WM_MBUTTONDBLCLK:
            // Another button cancels as Escape does; the press is the drag's, so no menu opens.
            message.Result = 1;
            mover_->Finish(false);
            return;
        case ui::WM_RBUTTONUP:
        case ui::WM_MBUTTONUP:
            // A button held since before the drag: letting it go changes what the drag may do.
            shift_ = ui::KeysToShiftState(message.WParam);
            mover_->Track(ClientToScreen(ui::PointFromLParam(message.LParam)), shift_);
            return;
        case ui::WM_KEYDOWN:
        case ui::WM_KEYUP:
            if (message.Msg == ui::WM_KEYDOWN && message.WParam == ui::VK_ESCAPE) {
                mover_->Finish(false);
                return;
            }
            // Ctrl or Shift pressed or let go changes what the drag may do.
            mover_->Track(ui::TMouse::CursorPos(), Buttons() + ui::KeyboardShiftState());
            return;
        case ui::WM_CAPTURECHANGED:
        case ui::WM_CANCELMODE:
            // Another window took the mouse, a menu opened or the form lost the keyboard: the drag
            // ends as Escape ends it.
            mover_->Finish(false);
            message.Result = 1;
            return;
        default:
            ui::TCustomControl::WndProc(message);
        }
    }

private:
    // Key messages do not say which buttons are down, so these come from the last mouse message
    // and the caller adds the present keyboard state. If Left and Ctrl were held and Ctrl is let
    // go, this gives Left and the keyboard gives nothing, so Track sees Left alone.
    ui::TShiftState Buttons() const {
        ui::TShiftState buttons;
        for (ui::TShiftStateMember button : {ui::ssLeft, ui::ssRight, ui::ssMiddle})
            if (shift_.Contains(button)) buttons.Include(button);
        return buttons;
    }

    TvzMover* mover_;
    ui::TShiftState shift_;
    bool capturing_ = false;
};

namespace {

// The tab container a drop inside lands in and the tab it lands after (-1: first); none for drops
// of other regions or beside a panel outside any tab container.
std::pair<TvzInsideContainer*, int> TabMark(const TvzDropPlace& place) {
    // -2 means no mark at all, as -1 already means a place before the first tab. A drop on the tab
    // with index 2 gives 2 for drtInside and 1 for drtInsideBefore; before the tab with index 0 it
    // gives -1.
    if (place.region != drtInside && place.region != drtInsideBefore) return {nullptr, -2};
    TvzCustomDockingControl* reference = place.target;
    auto* tabs = dynamic_cast<TvzInsideContainer*>(place.target);
    if (tabs && tabs->ChildCount() > 0)
        reference = tabs->Children(std::max(0, tabs->CurrentTab()));
    else
        tabs = dynamic_cast<TvzInsideContainer*>(place.target->Container());
    if (!tabs) return {nullptr, -2};
    const int index = tabs->IndexOfChild(reference);
    return {tabs, place.region == drtInside ? index : index - 1};
}

} // namespace

// ---- TvzMover ----

TvzMover::TvzMover(TvzCustomDockingManager* owner)
    : TvzCustomMover(owner), feedback_(std::make_unique<TvzDragFeedback>()),
      hover_(std::make_unique<TvzTabHover>([this](ui::TPoint screen, bool activate) {
          // Looks up the container from the cursor and not from place_, so tabs can react to
          // hovering even where the panel may not be dropped.
          auto* tabs = dynamic_cast<TvzInsideContainer*>(ControlAt(screen));
          return tabs ? tabs->OleDragHover(screen, activate) : TGuid{};
      })) {}

TvzMover::~TvzMover() {
    // The drag ends while the capture window still exists. Deleting that window calls CaptureGone
    // on this mover, so it has to happen here, before the members are destroyed.
    CancelMove();
    delete std::exchange(capture_, nullptr);
}

// Without a control, ends whatever drag is running. With one, ends the drag only if the dragged
// panel is that control or lies somewhere inside it; the walk up the containers reaches null when
// it does not.
void TvzMover::CancelMove(const TvzCustomDockingControl* control) {
    if (!Active()) return;
    const TvzCustomDockingControl* up = control_;
    while (control && up && up != control)
        up = up->Container();
    if (up) Finish(false);
}

void TvzMover::CaptureGone() {
    // Cleared before Finish, which would otherwise call End on a window that is already being
    // destroyed.
    capture_ = nullptr;
    Finish(false);
}

// A second move during a running one is an error and throws; the other obstacles just return. They
// are checked before any state of the drag is set, so a refused start leaves nothing to undo.
void TvzMover::StartMove(TvzCustomDockingControl* control, ui::TPoint cursor) {
    TvzCustomDockingManager* manager = Owner();
    if (Active()) throw rtl::EAssertionFailed("A move is running already");
    if (manager->Operation() || !manager->Enabled()) return;
    TvzCustomDockingSite* site = control->ParentSite();
    if (!site || !site->CanUndock(control)) return;
    const bool floating = control->DockState() == dsFloating;
    if (!floating) {
        // Refreshes the actions first, so that the Enabled test sees the present state. A floating
        // panel skips the test, being undocked already.
        control->UpdateActionStates();
        TvzCustomDockAction* undock = control->Actions(cmdUndock);
        if (undock && !undock->Enabled()) return;
    }
    ui::TCustomForm* form = ui::GetParentForm(control);
    if (!form) return;

    const TvzCustomPlacementInfo& placement = control->Placement();
    // A floating panel starts with the real bounds of its form, a docked one with its stored
    // floating size placed under the cursor.
    ui::TRect frame = floating
                          ? ui::GetParentForm(site)->BoundsRect()
                          : drag::StartFrame(control->ClientToScreen({0, 0}), placement.floatSize, cursor);
    ui::TPoint size{frame.Width(), frame.Height()};
    if (control->OnStartDock) GuardEvent([&] { control->OnStartDock(control, frame, size); });
    control_ = control;
    previousOperation_ = manager->Operation();
    manager->SetOperation(control);
    // Taken after OnStartDock has run, so a frame or size changed there counts.
    frameSize_ = {std::max(1, size.X), std::max(1, size.Y)};
    // The distance from the frame's corner to the cursor; Track keeps it constant while the panel
    // floats along.
    grab_ = {cursor.X - frame.Left, cursor.Y - frame.Top};
    place_ = {};
    // Created at the first drag and used again for later ones, unless a form took it along when it
    // was freed.
    if (!capture_) capture_ = new TvzDragCapture(nullptr, this);
    // The keyboard state holds no mouse buttons, so the left button that holds the panel is added
    // by hand.
    const ui::TShiftState shift = ui::KeyboardShiftState() + ui::TShiftState{ui::ssLeft};
    capture_->Begin(form, shift);
    DragStarted(shift);
    // Shows the first place at once, without waiting for the mouse to move.
    Track(cursor, shift);
}

// Walking up from the candidate rules out the dragged panel and all that lies inside it, since a
// panel cannot be docked into itself. Holding and auto-hide sites are refused, and the site has
// the last word.
bool TvzMover::CanTarget(const TvzCustomDockingControl* control) const {
    for (const TvzCustomDockingControl* up = control; up; up = up->Container())
        if (up == control_) return false;
    TvzCustomDockingSite* site = control->ParentSite();
    return site && !site->IsHoldingSite() && !dynamic_cast<TvzAutoHideDockingSite*>(site) &&
           site->CanDock(control_);
}

TvzCustomDockingControl* TvzMover::ControlAt(ui::TPoint screen) const {
    // A copy, so the reordering leaves the manager's own list as it is.
    std::vector<TvzCustomDockingSite*> sites = Owner()->Sites();
    // Floating forms stand over the main form.
    std::stable_partition(sites.begin(), sites.end(),
                          [](const TvzCustomDockingSite* s) { return s->IsFloating(); });
    for (TvzCustomDockingSite* site : sites) {
        if (site->IsHoldingSite() || !site->Showing() || !Considers(site)) continue;
        const ui::TPoint origin = site->ClientToScreen({0, 0});
        if (!ui::Bounds(origin.X, origin.Y, site->Width(), site->Height()).Contains(screen)) continue;
        // The first site under the cursor decides. If it has no control at this point the result
        // is null, and sites beneath it are not searched.
        return site->ControlAtPoint(screen);
    }
    return nullptr;
}

bool TvzMover::Considers(const TvzCustomDockingSite*) const {
    return true;
}

// Replaces a tab container by the panel whose tab is under the cursor. Outside the tab strip, or
// without children, the control itself is returned. Null means that the tab's panel may not be a
// target, which PlaceOver turns into an empty place.
TvzCustomDockingControl* TvzMover::ResolveTarget(TvzCustomDockingControl* control, ui::TPoint screen) const {
    auto* tabs = dynamic_cast<TvzInsideContainer*>(control);
    if (!tabs || tabs->ChildCount() == 0) return control;
    const ui::TPoint at = tabs->ScreenToClient(screen);
    if (!tabs->TabStripRect().Contains(at)) return control;
    // Off every tab the strip stands for its last visible one.
    int tab = tabs->TabAt(at);
    // With four tabs of which the one with index 2 is the last visible, the free part of the strip
    // gives panel 2. The minimum keeps the index within the children.
    if (tab < 0) tab = std::min(tabs->StripLayout().lastVisible, tabs->ChildCount() - 1);
    if (tab < 0) return control;
    TvzCustomDockingControl* panel = tabs->Children(tab);
    return CanTarget(panel) ? panel : nullptr;
}

// Only the two inside regions go on to a single tab; with any other region the drop refers to the
// control as a whole.
TvzDropPlace TvzMover::PlaceOver(TvzCustomDockingControl* control, ui::TPoint screen) {
    TvzDockingRegionType region = Owner()->Docker(control)->RegionAtPoint(screen);
    AskDockZone(control, control_, screen, region);
    if (region != drtInside && region != drtInsideBefore) return PlaceAt(control, region);
    TvzCustomDockingControl* target = ResolveTarget(control, screen);
    return target ? PlaceAt(target, region) : TvzDropPlace{};
}

// A place without a target means that no docking is possible, and Track then offers floating. That
// is the result for drtNone and for an empty frame.
TvzDropPlace TvzMover::PlaceAt(TvzCustomDockingControl* target, TvzDockingRegionType region) {
    TvzDropPlace place;
    if (region == drtNone) return place;
    place.frame = Owner()->Docker(target)->FrameRect(region, control_);
    if (place.frame.IsEmpty()) return place;
    place.target = target;
    place.region = region;
    place.hint =
        rtl::Format(texts::sDockHint, ui::StripHotkey(target->Caption()).c_str(), RegionName(region));
    return place;
}

void TvzMover::Track(ui::TPoint screen, ui::TShiftState shift) {
    if (!Active()) return;
    // The drag lives only as long as the panel accepts the held keys and buttons; otherwise it
    // ends as cancelled.
    if (!control_->IsDragShift(shift)) {
        Finish(false);
        return;
    }
    cursor_ = screen;
    TvzCustomDockingManager* manager = Owner();
    TvzDropPlace place;
    TvzCustomDockingControl* over = nullptr;
    if (drag::DockingAllowed(shift, manager->AutoDockKey(), manager->AutoDragDocking())) {
        over = ControlAt(screen);
        if (over && !CanTarget(over)) over = nullptr;
    }
    // Hover has to run even when over is null, because the control left behind learns of it there;
    // so it stands first in the condition.
    if (Hover(over, screen) && over) place = PlaceOver(over, screen);
    bool canDock = true;
    canFloat_ = true;
    // The last say before the place is shown: docking and floating can each be refused. canFloat_
    // is a member because Drop needs the answer later.
    control_->DoDragDock(place.target, screen, place.region, place.hint, canDock, canFloat_);
    // The call above can end the drag, and then control_ must not be used any more.
    if (!Active()) return;
    if (!canDock) place.target = nullptr;
    if (!place.target) {
        // Drops the region and the hint along with the target and leaves a floating frame that
        // keeps the grabbed point under the cursor: with grab_ at 20, 10 and the cursor at 500,
        // 300 it starts at 480, 290.
        place = {};
        place.frame = ui::Bounds(screen.X - grab_.X, screen.Y - grab_.Y, frameSize_.X, frameSize_.Y);
    }
    place_ = place;
    MarkTab(TabMark(place_));
    ShowPlace(place_, screen);
    hover_->Over(screen);
}

// Tells the old control that the panel leaves before the new one hears that it enters. The result
// is the answer of the control now under the cursor; over no control it is true.
bool TvzMover::Hover(TvzCustomDockingControl* over, ui::TPoint screen) {
    if (over == hovered_) return !over || over->DoDockOver(control_, screen, dosMove);
    if (hovered_) hovered_->DoDockOver(control_, screen, dosLeave);
    hovered_ = over;
    return !over || over->DoDockOver(control_, screen, dosEnter);
}

void TvzMover::MarkTab(std::pair<TvzInsideContainer*, int> mark) {
    // Only a change of container needs the old mark removed; within the same container the next
    // call replaces it.
    if (markedTabs_ && markedTabs_ != mark.first) ShowTabMark(*markedTabs_, -2);
    if (mark.first) ShowTabMark(*mark.first, mark.second);
    markedTabs_ = mark.first;
}

void TvzMover::ShowTabMark(TvzInsideContainer& tabs, int mark) {
    tabs.SetDropMark(mark);
}

void TvzMover::ShowPlace(const TvzDropPlace& place, ui::TPoint cursor) {
    feedback_->Show(place.frame, place.shape, Owner()->ShowDockingHint() ? place.hint : std::string(),
                    cursor);
}

void TvzMover::HidePlace() {
    feedback_->Hide();
}

void TvzMover::Finish(bool accepted) {
    // A drop that closes the panel (docked into itself) does not end the drag a second time.
    if (!Active() || finishing_) return;
    finishing_ = true;
    // Resets the flag on every way out, exceptions included; if it stayed set, no later drag could
    // end.
    const rtl::ScopeExit finished([this] { finishing_ = false; });
    // Feedback, tab mark, hover and capture are all undone before the drop, which may dissolve the
    // very containers they refer to. The leave notice also needs control_, which is cleared only
    // at the end.
    HidePlace();
    MarkTab({nullptr, -2});
    Hover(nullptr, cursor_);
    hover_->Leave();
    if (capture_) capture_->End();
    if (accepted) {
        Drop();
    } else {
        // The panel takes the keyboard back from the capture, unless it or its form is on its way out.
        const ui::TCustomForm* form = ui::GetParentForm(control_);
        if (form && !form->IsDestroying() && !control_->IsDestroying() &&
            !control_->StateFlags().Contains(csfClosing) && control_->CanFocus())
            control_->SetFocus();
        EndDock(nullptr, true);
    }
    // Restored only after the drop and its events, so the manager counts as busy until then and
    // StartMove refuses a new drag.
    if (TvzCustomDockingManager* manager = Owner()) manager->SetOperation(previousOperation_);
    control_ = nullptr;
    place_ = {};
}

// Carries out the place stored by the last Track. Errors are shown here and not passed on, so
// Finish still gets to restore the operation and clear the drag.
void TvzMover::Drop() {
    TvzCustomDockingControl* control = control_;
    try {
        if (place_.target) {
            Owner()->Docker(place_.target)->Dock(place_.region, control, true);
            // A container that dissolved in the dock is no longer told.
            if (Owner()->Items().Contains(place_.target)) place_.target->DoDockDrop(control, cursor_);
            EndDock(place_.target, false);
            return;
        }
        if (!canFloat_) return; // nothing moves, and nobody is told
        // An already floating panel only has its form moved; a docked one must still be allowed to
        // undock at this moment.
        if (control->DockState() == dsFloating) {
            ui::GetParentForm(control->ParentSite())->SetBoundsRect(place_.frame);
            control->SetFocus();
        } else if (TvzCustomDockAction* undock = control->Actions(cmdUndock); undock && undock->Enabled()) {
            control->Float(place_.frame);
        } else {
            return; // nothing moves, and nobody is told
        }
        EndDock(nullptr, false);
    } catch (const std::exception& error) {
        if (ui::Application) ui::Application->ShowException(error);
    }
}

// Reads control_, so it must run before Finish clears it.
void TvzMover::EndDock(TvzCustomDockingControl* target, bool cancelled) {
    if (control_->OnEndDock) GuardEvent([&] { control_->OnEndDock(control_, target, cursor_, cancelled); });
}

} // namespace docking
