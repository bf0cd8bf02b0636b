/*
 * Decides which of a docking control's ten caption buttons show, places them, paints them and
 * turns mouse events into commands. A layout takes a snapshot of the control's and the manager's
 * settings, tests each button against it and hands the shown ones their rectangles. Mouse events
 * are matched to a button by its bounds and passed to that button's own state, whose changes
 * invalidate the control. A command runs only when a button that took the press also gets the
 * release over it. Hover is tied to the manager's mouse capture, so one method alone moves it from
 * button to button.
 */
#include "docking/vzDockCaptionButtons.h"

#include "docking/vzDockControl.h"
#include "docking/vzDockManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Mouse.h"

namespace docking {

namespace {

// The item whose mask holds standard button `index`; button 9 has none.
int ItemOfButton(int index) {
    // Buttons 2 and 3 share one item, and so do 4 and 5, so the mask switches each pair as a whole
    // and StandardButtonVisible picks the one to show.
    static constexpr int kItems[kStandardButtonCount] = {
        dbiHide, dbiUndock, dbiAutoHide, dbiAutoHide, dbiMaximizeRestore, dbiMaximizeRestore,
        dbiMenu, dbiCustom, dbiHelp,     -1};
    return kItems[index];
}

} // namespace

bool StandardButtonVisible(int index, bool commandEnabled, const TvzButtonVisibility& v) {
    const int item = ItemOfButton(index);
    // The test for a negative item comes before the cast, so button 9 is refused without asking
    // the set.
    if (!v.captionShown || item < 0 || !v.items.Contains(static_cast<TvzDockButtonItem>(item))) return false;
    if (index == 2 && v.autoHidden) return false;
    if (index == 3 && !v.autoHidden) return false;
    if (index == 4 && v.panelState == 1) return false;
    if (index == 5 && v.panelState != 1) return false;
    return commandEnabled || v.showDisabled;
}

std::array<ui::TRect, kStandardButtonCount>
LayoutStandardButtons(const ui::TRect& area, const std::array<bool, kStandardButtonCount>& visible,
                      ui::TPoint extent, int border, int& usedWidth) {
    std::array<ui::TRect, kStandardButtonCount> rects{};
    usedWidth = 0;
    // Centred vertically: a 20 pixel high area with 14 pixel buttons starts them 3 pixels down.
    const int top = area.Top + (area.Height() - extent.Y) / 2;
    for (int i = 0; i < kStandardButtonCount; ++i) {
        if (!visible[i]) continue;
        // With a right edge of 200, a border of 3 and a width of 14, the first button spans 183 to
        // 197 and the next 168 to 182. The used width is then 30, counting the gap pixel after the
        // last button too.
        const int right = area.Right - border - usedWidth;
        rects[i] = {right - extent.X, top, right, top + extent.Y};
        usedWidth += extent.X + 1;
    }
    return rects;
}

// ---- TvzDockButton ----

TvzDockButton::TvzDockButton(int kind)
    : kind_(kind), link_([this](TvzCustomDockAction* a) { ActionChanged(a); }) {}

void TvzDockButton::SetState(TState state) {
    if (state == state_) return;
    state_ = state;
    if (OnStateChange) OnStateChange();
}

// Enabling lifts only the disabled state, so a hot or pressed look survives an action that changes
// while it stays enabled.
void TvzDockButton::ActionChanged(TvzCustomDockAction* action) {
    if (!action) return;
    if (!action->Enabled())
        SetState(bsDisabled);
    else if (state_ == bsDisabled)
        SetState(bsNormal);
}

void TvzDockButton::SetVisible(bool visible) {
    visible_ = visible;
    // Hiding forgets a press, so a release that follows finds nothing pressed and runs no command.
    if (!visible) {
        pressed_ = false;
        over_ = false;
    }
}

void TvzDockButton::MouseEnter(bool captureGranted) {
    if (over_ || state_ == bsDisabled) return;
    // Set even when the capture is refused; further enters are then ignored until a leave clears
    // it.
    over_ = true;
    // Coming back with the button still held restores the pressed look instead of the hot one.
    if (captureGranted) SetState(pressed_ ? bsPressed : bsHot);
}

void TvzDockButton::MouseLeave(bool captureReleased) {
    if (!over_ || state_ == bsDisabled) return;
    over_ = false;
    // A held button keeps its pressed look while the cursor is away; MouseUp settles it.
    if (!pressed_ && state_ != bsNormal && captureReleased) SetState(bsNormal);
}

void TvzDockButton::MouseDown() {
    pressed_ = true;
    if (state_ != bsDisabled) SetState(bsPressed);
}

bool TvzDockButton::MouseUp(bool cursorOver) {
    if (!pressed_) return false;
    pressed_ = false;
    if (state_ != bsDisabled) SetState(cursorOver ? bsHot : bsNormal);
    if (!cursorOver) over_ = false;
    // False without an action, which lets the caller use the action unchecked after true.
    return cursorOver && link_.Action() != nullptr;
}

// ---- TvzDockCaptionButtons ----

TvzDockCaptionButtons::TvzDockCaptionButtons(TvzCustomDockingControl* control) : control_(control) {
    for (int i = 0; i < kStandardButtonCount; ++i) {
        buttons_[i] = std::make_unique<TvzDockButton>(i);
        // Index, button kind and position in the default command list are the same number, so
        // their orders must agree.
        buttons_[i]->Link().SetAction(
            control->Actions(DefaultDockCommands()[static_cast<std::size_t>(i)].id));
        buttons_[i]->OnStateChange = [this] { control_->Invalidate(); };
    }
    if (ui::Application) {
        applicationEvents_ = std::make_unique<ui::TApplicationEvents>();
        applicationEvents_->OnActivate = [this](ui::TObject*) { ReevaluateHover(); };
        applicationEvents_->OnDeactivate = [this](ui::TObject*) { ReevaluateHover(); };
    }
}

TvzDockCaptionButtons::~TvzDockCaptionButtons() = default;

void TvzDockCaptionButtons::ReevaluateHover() {
    if (!control_->Visible() || !control_->HandleAllocated()) return;
    // Over a button the hot look comes back only with the mouse capture, which an inactive
    // application is refused.
    TvzDockButton* over = ButtonAt(control_->ScreenToClient(ui::TMouse::CursorPos()));
    // A held button keeps its capture and its look until the release.
    if (over && over->Pressed()) return;
    // Going through null clears the button's hover flag; otherwise MouseEnter would return early
    // and the capture would not be asked for again.
    SetHot(nullptr);
    SetHot(over);
}

TvzButtonVisibility TvzDockCaptionButtons::Snapshot() const {
    TvzButtonVisibility v;
    v.captionShown = captionShown_;
    v.autoHidden = control_->AutoHidden();
    v.panelState = control_->PanelState();
    if (const TvzCustomDockingManager* manager = control_->DockingManager()) {
        v.items = manager->CaptionButtons();
        v.showDisabled = manager->ShowDisabledButtons();
    }
    return v;
}

void TvzDockCaptionButtons::SetButtonArea(const ui::TRect& area) {
    const TvzButtonVisibility now = Snapshot();
    // The caption flag is not compared because SetCaptionShown lays out by itself.
    if (layoutDone_ && area == area_ && now.items == snapshot_.items &&
        now.panelState == snapshot_.panelState && now.showDisabled == snapshot_.showDisabled &&
        now.autoHidden == snapshot_.autoHidden)
        return;
    area_ = area;
    LayoutButtons();
}

void TvzDockCaptionButtons::SetCaptionShown(bool shown) {
    if (shown == captionShown_) return;
    captionShown_ = shown;
    LayoutButtons();
}

void TvzDockCaptionButtons::LayoutButtons() {
    const TvzCustomDockingManager* manager = control_->DockingManager();
    // Sizes come from the manager's style. Without a manager the layout stays marked as not done,
    // so the next SetButtonArea tries again.
    if (!manager) return;
    snapshot_ = Snapshot();
    layoutDone_ = true;
    std::array<bool, kStandardButtonCount> visible{};
    for (int i = 0; i < kStandardButtonCount; ++i) {
        const TvzCustomDockAction* action = buttons_[i]->Link().Action();
        visible[i] = StandardButtonVisible(i, action && action->Enabled(), snapshot_);
    }
    const auto rects = LayoutStandardButtons(area_, visible, manager->Style()->CaptionButtonExtent(),
                                             manager->Style()->GetMetric(2), usedWidth_);
    for (int i = 0; i < kStandardButtonCount; ++i) {
        buttons_[i]->SetVisible(visible[i]);
        buttons_[i]->SetBounds(rects[i]);
    }
}

TvzDockButton* TvzDockCaptionButtons::ButtonAt(ui::TPoint point) {
    for (auto& button : buttons_)
        if (button->Visible() && button->Bounds().Contains(point)) return button.get();
    return nullptr;
}

void TvzDockCaptionButtons::Paint(ui::TCanvas& canvas, int captionState) {
    const TvzCustomDockingManager* manager = control_->DockingManager();
    if (!manager) return;
    for (auto& button : buttons_) {
        if (!button->Visible()) continue;
        // State and kind are cast by number, so these enums must keep the same order as the
        // style's.
        manager->Style()->PaintCaptionButton(canvas, button->Bounds(),
                                             static_cast<uistyle::TvzDockButtonState>(button->State()),
                                             static_cast<uistyle::TvzDockCaptionState>(captionState),
                                             static_cast<uistyle::TvzDockButtonKind>(button->Kind()));
    }
}

bool TvzDockCaptionButtons::MouseMove(ui::TPoint point) {
    TvzDockButton* over = ButtonAt(point);
    // Moves within one button stop here and do not request the capture again.
    if (over == hot_) return over != nullptr;
    SetHot(over);
    return hot_ != nullptr;
}

void TvzDockCaptionButtons::SetHot(TvzDockButton* button) {
    TvzCustomDockingManager* manager = control_->DockingManager();
    // The old button gives up the capture before the new one asks for it. A pressed button skips
    // the release, so it goes on receiving the mouse outside its bounds.
    if (hot_) hot_->MouseLeave(!hot_->Pressed() && manager && manager->CaptureMouse(nullptr));
    hot_ = button;
    if (hot_) hot_->MouseEnter(manager && manager->CaptureMouse(control_));
}

bool TvzDockCaptionButtons::MouseDown(ui::TPoint point) {
    TvzDockButton* button = ButtonAt(point);
    if (!button) return false;
    button->MouseDown();
    return true;
}

bool TvzDockCaptionButtons::MouseUp(ui::TPoint point) {
    // Looks for the pressed button, not the one under the point, so a release elsewhere still ends
    // the press and counts as handled.
    for (auto& button : buttons_) {
        if (!button->Pressed()) continue;
        const bool run = button->MouseUp(button->Visible() && button->Bounds().Contains(point));
        if (!run) return true;
        // The command may hide the control, and then no move tells the button that the cursor
        // left: it looks normal until the cursor moves over it again.
        SetHot(nullptr);
        button->Link().Action()->Execute();
        return true;
    }
    return false;
}

} // namespace docking
