/*
 * Keeps the buttons of a docking control's caption and tabs: which of them show, where they stand,
 * how they react to the mouse and which command they run. A layout pass turns the manager's
 * settings and the state of the control into visibility flags and rectangles, and painting and hit
 * testing then work from those stored results. Mouse moves make one button hot and ask the manager
 * for the mouse capture; a press marks a button, and a release over that same button executes its
 * linked action. The extended set adds buttons that can stand in the caption or on a tab, and
 * sorts them anew on each layout. Its layout runs after the standard one, because its caption
 * buttons continue to the left of the width that one used up.
 */
#include "docking/docks/vzDockCaptionButtons.h"

#include "docking/docks/vzDockControl.h"
#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/styles/vzDockingUI.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/windows/Application.h"

#include <algorithm>
#include <cmath>

namespace docking {

namespace {

// The item whose mask holds standard button `index`; button 9 has none.
int ItemOfButton(int index) {
    // Buttons 2 and 3 share one item, and so do 4 and 5: the mask switches both of a pair on or
    // off, and StandardButtonVisible picks the one that fits the panel's state.
    static constexpr int kItems[kStandardButtonCount] = {
        dbiHide, dbiUndock, dbiAutoHide, dbiAutoHide, dbiMaximizeRestore, dbiMaximizeRestore,
        dbiMenu, dbiCustom, dbiHelp,     -1};
    // The index is not checked, so callers must stay within 0 to kStandardButtonCount - 1.
    return kItems[index];
}

} // namespace

// The caption and the manager's mask can rule a button out first, then the panel's state, and last
// the command. With panelState 1, button 4 is dropped and button 5 goes on to the command test;
// with another value it is the reverse.
bool StandardButtonVisible(int index, bool commandEnabled, const TvzButtonVisibility& v) {
    const int item = ItemOfButton(index);
    // The test for a negative item must come before the cast, since -1 is no member of the item
    // set.
    if (!v.captionShown || item < 0 || !v.items.Contains(static_cast<TvzDockButtonItem>(item))) return false;
    if (index == 2 && v.autoHidden) return false;
    if (index == 3 && !v.autoHidden) return false;
    if (index == 4 && v.panelState == 1) return false;
    if (index == 5 && v.panelState != 1) return false;
    // A disabled command hides its button unless the manager wants disabled buttons shown.
    return commandEnabled || v.showDisabled;
}

// Fills the area from the right, in index order, with a gap of 1 after each button. With
// area.Right 200, border 2, extent.X 16 and buttons 0 and 2 visible, button 0 gets 182 to 198 and
// button 2 gets 165 to 181; usedWidth ends at 34, the last gap included.
std::array<ui::TRect, kStandardButtonCount>
LayoutStandardButtons(const ui::TRect& area, const std::array<bool, kStandardButtonCount>& visible,
                      ui::TPoint extent, int border, int& usedWidth) {
    // Hidden buttons keep this empty rectangle and take up no width, so the visible ones close
    // ranks.
    std::array<ui::TRect, kStandardButtonCount> rects{};
    usedWidth = 0;
    const int top = area.Top + (area.Height() - extent.Y) / 2;
    for (int i = 0; i < kStandardButtonCount; ++i) {
        if (!visible[i]) continue;
        const int right = area.Right - border - usedWidth;
        rects[i] = {right - extent.X, top, right, top + extent.Y};
        usedWidth += extent.X + 1;
    }
    return rects;
}

// ---- TvzDockButton ----

TvzDockButton::TvzDockButton(int kind)
    : kind_(kind), link_([this](TvzCustomDockAction* a) { ActionChanged(a); }) {}

// Setting the state it already has does not call OnStateChange, which saves a repaint on repeated
// mouse messages.
void TvzDockButton::SetState(TState state) {
    if (state == state_) return;
    state_ = state;
    if (OnStateChange) OnStateChange();
}

// Called through the link with the action that changed. An enabled action lifts only the disabled
// state, so a hot or pressed button keeps its look.
void TvzDockButton::ActionChanged(TvzCustomDockAction* action) {
    if (!action) return;
    if (!action->Enabled())
        SetState(bsDisabled);
    else if (state_ == bsDisabled)
        SetState(bsNormal);
}

// Hiding drops the press as well, so a mouse release that comes later finds no pressed button and
// runs no command.
void TvzDockButton::SetVisible(bool visible) {
    visible_ = visible;
    if (!visible) {
        pressed_ = false;
        over_ = false;
    }
}

// The hover is recorded even if the capture was refused, but the look then stays as it was. A
// second enter does nothing until a leave has cleared over_. Coming back to a button that is still
// held down shows it pressed again.
void TvzDockButton::MouseEnter(bool captureGranted) {
    if (over_ || state_ == bsDisabled) return;
    over_ = true;
    if (captureGranted) SetState(pressed_ ? bsPressed : bsHot);
}

// A button that is held down keeps its state while the cursor is away; MouseUp settles it.
// Otherwise the look returns to normal only if the capture could be released.
void TvzDockButton::MouseLeave(bool captureReleased) {
    if (!over_ || state_ == bsDisabled) return;
    over_ = false;
    if (!pressed_ && state_ != bsNormal && captureReleased) SetState(bsNormal);
}

void TvzDockButton::MouseDown() {
    pressed_ = true;
    if (state_ != bsDisabled) SetState(bsPressed);
}

// True means that the caller should run the command: the press began on this button, the release
// is over it and an action is linked. A release elsewhere cancels the press and clears over_, so
// the next enter counts as a new one.
bool TvzDockButton::MouseUp(bool cursorOver) {
    if (!pressed_) return false;
    pressed_ = false;
    if (state_ != bsDisabled) SetState(cursorOver ? bsHot : bsNormal);
    if (!cursorOver) over_ = false;
    return cursorOver && link_.Action() != nullptr;
}

// ---- TvzDockCaptionButtons ----

TvzDockCaptionButtons::TvzDockCaptionButtons(TvzCustomDockingControl* control) : control_(control) {
    // Button i takes the action of the i-th default command, so the order of DefaultDockCommands
    // must agree with the indexes used for visibility.
    for (int i = 0; i < kStandardButtonCount; ++i) {
        buttons_[i] = std::make_unique<TvzDockButton>(i);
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
    // Over a button the hot look comes back only with the mouse capture, which an inactive
    // application is refused.
    const ui::TPoint cursor = ui::TMouse::CursorPos();
    // The control is searched first and the tab surface only if no button was found there. Each
    // search converts the cursor to the client coordinates of its own surface.
    TvzDockButton* over = nullptr;
    bool onTab = false;
    if (control_->Visible() && control_->HandleAllocated()) over = ButtonAt(control_->ScreenToClient(cursor));
    if (ui::TControl* tab = TabSurface(); !over && tab && tab->Visible()) {
        over = ButtonAt(tab->ScreenToClient(cursor), true);
        onTab = true;
    }
    if (!hot_ && !over) return;
    // A button that is held down is left alone, so its press can still end in MouseUp.
    if (over && over->Pressed()) return;
    // Clearing the hot button first makes it forget that the cursor is over it; without this,
    // MouseEnter would return early and the hot look would not come back.
    SetHot(nullptr, false);
    SetHot(over, onTab);
}

// Without a manager, the mask and the disabled-button setting keep the defaults of the structure.
TvzButtonVisibility TvzDockCaptionButtons::Snapshot() const {
    TvzButtonVisibility v;
    v.captionShown = captionShown_;
    v.autoHidden = control_->AutoHidden();
    v.panelState = control_->MaximizeState();
    if (const TvzCustomDockingManager* manager = control_->DockingManager()) {
        v.items = manager->CaptionButtons();
        v.showDisabled = manager->ShowDisabledButtons();
    }
    return v;
}

// Skips the layout when neither the area nor the compared settings changed. The caption flag is
// not compared because SetCaptionShown lays out by itself.
void TvzDockCaptionButtons::SetButtonArea(const ui::TRect& area) {
    const TvzButtonVisibility now = Snapshot();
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
    // Without a manager there is no style to measure with. layoutDone_ is not set here, so a first
    // layout that failed this way is tried again by the next SetButtonArea.
    if (!manager) return;
    snapshot_ = Snapshot();
    layoutDone_ = true;
    std::array<bool, kStandardButtonCount> visible{};
    for (int i = 0; i < kStandardButtonCount; ++i) {
        const TvzCustomDockAction* action = buttons_[i]->Link().Action();
        // A button without an action counts as disabled, so it shows only if disabled buttons are
        // shown.
        visible[i] = StandardButtonVisible(i, action && action->Enabled(), snapshot_);
    }
    const auto rects = LayoutStandardButtons(area_, visible, manager->Style()->CaptionButtonExtent(),
                                             manager->Style()->GetMetric(2), usedWidth_);
    for (int i = 0; i < kStandardButtonCount; ++i) {
        buttons_[i]->SetVisible(visible[i]);
        buttons_[i]->SetBounds(rects[i]);
    }
}

// The standard buttons live in the caption alone, so for a tab the list is empty.
std::vector<TvzDockButton*> TvzDockCaptionButtons::ButtonsOn(bool onTab) {
    std::vector<TvzDockButton*> buttons;
    if (!onTab)
        for (auto& button : buttons_)
            buttons.push_back(button.get());
    return buttons;
}

// The first visible match in the order of ButtonsOn wins.
TvzDockButton* TvzDockCaptionButtons::ButtonAt(ui::TPoint point, bool onTab) {
    for (TvzDockButton* button : ButtonsOn(onTab))
        if (button->Visible() && button->Bounds().Contains(point)) return button;
    return nullptr;
}

// Needs a manager, which the paint methods check before they get here. The state, caption state
// and kind are cast by value, so the numbers of these enumerations must match those of the style.
void TvzDockCaptionButtons::PaintButton(ui::TCanvas& canvas, const TvzDockButton& button, int kind,
                                        int captionState) const {
    control_->DockingManager()->Style()->PaintCaptionButton(
        canvas, button.Bounds(), static_cast<uistyle::TvzDockButtonState>(button.State()),
        static_cast<uistyle::TvzDockCaptionState>(captionState),
        static_cast<uistyle::TvzDockButtonKind>(kind));
}

void TvzDockCaptionButtons::Paint(ui::TCanvas& canvas, int captionState) {
    if (!control_->DockingManager()) return;
    for (auto& button : buttons_)
        if (button->Visible()) PaintButton(canvas, *button, button->Kind(), captionState);
}

// Returns whether a button is hot after the move. Moving within the hot button changes nothing, so
// the capture is not asked for again.
bool TvzDockCaptionButtons::MouseMove(ui::TPoint point, bool onTab) {
    TvzDockButton* over = ButtonAt(point, onTab);
    if (over == hot_) return over != nullptr;
    // The hot button lies on the other surface, which tells of its own moves.
    if (!over && hot_ && hotOnTab_ != onTab) return false;
    SetHot(over, onTab);
    return hot_ != nullptr;
}

// The old button leaves before the new one enters, so the capture is released before it is
// requested for the new surface. For a hot button that is held down, the condition stops before
// CaptureMouse(nullptr): the capture stays and the release of the mouse still arrives.
void TvzDockCaptionButtons::SetHot(TvzDockButton* button, bool onTab) {
    TvzCustomDockingManager* manager = control_->DockingManager();
    if (hot_) hot_->MouseLeave(!hot_->Pressed() && manager && manager->CaptureMouse(nullptr));
    hot_ = button;
    hotOnTab_ = onTab;
    ui::TControl* surface = onTab ? TabSurface() : control_;
    if (hot_) hot_->MouseEnter(manager && surface && manager->CaptureMouse(surface));
}

bool TvzDockCaptionButtons::MouseDown(ui::TPoint point, bool onTab) {
    TvzDockButton* button = ButtonAt(point, onTab);
    if (!button) return false;
    button->MouseDown();
    return true;
}

// Looks for the button that was pressed, not the one under the cursor, since the mouse may be
// released elsewhere. Such a release cancels the command but is still reported as handled.
bool TvzDockCaptionButtons::MouseUp(ui::TPoint point, bool onTab) {
    for (TvzDockButton* button : ButtonsOn(onTab)) {
        if (!button->Pressed()) continue;
        const bool run = button->MouseUp(button->Visible() && button->Bounds().Contains(point));
        if (!run) return true;
        // The command may hide the control, and then no move tells the button that the cursor
        // left: it looks normal until the cursor moves over it again.
        SetHot(nullptr, onTab);
        button->Link().Action()->Execute();
        return true;
    }
    return false;
}

// ---- TvzCaptionDockButton ----

TvzCaptionDockButton::TvzCaptionDockButton(TvzDockCaptionButtonsEx* owner)
    : TvzDockButton(-1), owner_(owner) {}

TvzCaptionDockButton::~TvzCaptionDockButton() = default;

void TvzCaptionDockButton::SetShownByUser(bool shown) {
    if (shown == shownByUser_) return;
    shownByUser_ = shown;
    owner_->Relayout();
}

void TvzCaptionDockButton::SetPlacement(TPlacement placement) {
    if (placement == placement_) return;
    placement_ = placement;
    owner_->Relayout();
}

// Side 1 means the right end of the tab and other values the left. For a built-in button the next
// layout replaces the value with the manager's setting.
void TvzCaptionDockButton::SetSide(int side) {
    if (side == side_) return;
    side_ = side;
    owner_->Relayout();
}

// The frame does not affect size or place, so a repaint is enough and no layout is needed.
void TvzCaptionDockButton::SetFrameless(bool frameless) {
    if (frameless == frameless_) return;
    frameless_ = frameless;
    if (OnStateChange) OnStateChange();
}

// The button fills a bitmap of its own and does not keep the caller's pointer. Null or an empty
// bitmap removes the glyph, and painting falls back to the action's image.
void TvzCaptionDockButton::SetGlyph(const ui::TBitmap* glyph) {
    glyph_.reset();
    if (glyph && !glyph->Empty()) {
        glyph_ = std::make_unique<ui::TBitmap>();
        glyph_->Assign(glyph);
    }
    if (OnStateChange) OnStateChange();
}

// ---- TvzDockCaptionButtonsEx ----

TvzDockCaptionButtonsEx::TvzDockCaptionButtonsEx(TvzCustomDockingControl* control)
    : TvzDockCaptionButtons(control) {
    // The close button must be added first: Shows recognises it as the front of extras_, and
    // builtInCount_ covers the entries at the start of the list.
    TvzCaptionDockButton* close = AddButton(control->Actions(cmdHide), TvzCaptionDockButton::bpTabOnly);
    const TvzCustomDockingManager* manager = control->DockingManager();
    close->side_ = manager ? manager->TabButtonPosition(0) : 0;
    builtInCount_ = 1;
}

TvzDockCaptionButtonsEx::~TvzDockCaptionButtonsEx() = default;

// The set owns the button, and the returned pointer is valid until RemoveButton or the end of the
// set. Growing extras_ does not move the button itself, so the pointer in the callback stays good
// too.
TvzCaptionDockButton* TvzDockCaptionButtonsEx::AddButton(TvzCustomDockAction* action,
                                                         TvzCaptionDockButton::TPlacement placement) {
    auto button = std::make_unique<TvzCaptionDockButton>(this);
    TvzCaptionDockButton* added = button.get();
    // Set directly, because SetPlacement would start a layout before the button is in the list.
    added->placement_ = placement;
    added->OnStateChange = [this, added] {
        ui::TControl* surface = added->onTab_ ? TabSurface() : Control();
        if (surface) surface->Invalidate();
    };
    added->Link().SetAction(action);
    extras_.push_back(std::move(button));
    Relayout();
    return added;
}

void TvzDockCaptionButtonsEx::RemoveButton(TvzCaptionDockButton* button) {
    // The search starts behind the built-in buttons, so those cannot be removed; an unknown
    // pointer is ignored.
    const auto it = std::find_if(extras_.begin() + builtInCount_, extras_.end(),
                                 [button](const auto& extra) { return extra.get() == button; });
    if (it == extras_.end()) return;
    // Must come before the erase, which destroys the button.
    Forget(button);
    extras_.erase(it);
    Relayout();
}

void TvzDockCaptionButtonsEx::SetTab(TvzCustomDockingControl* container, const ui::TRect& rect) {
    // Laid out each time: the manager's close-button settings reach the tabs by a repaint alone.
    if (container != tabContainer_)
        for (auto& extra : extras_)
            if (extra->onTab_) Forget(extra.get());
    tabContainer_ = container;
    // Without a container the rectangle is emptied, and the layout below then hides the buttons
    // that belong on a tab.
    tabRect_ = container ? rect : ui::TRect{};
    // Recomputes the rectangles alone; Relayout would also repaint the control and refresh the
    // site.
    LayoutButtons();
}

ui::TControl* TvzDockCaptionButtonsEx::TabSurface() const {
    return tabContainer_;
}

// Goes by the onTab_ flags of the last layout. In the caption the extra buttons come after the
// standard ones, also for hit testing.
std::vector<TvzDockButton*> TvzDockCaptionButtonsEx::ButtonsOn(bool onTab) {
    std::vector<TvzDockButton*> buttons = TvzDockCaptionButtons::ButtonsOn(onTab);
    for (auto& extra : extras_)
        if (extra->onTab_ == onTab) buttons.push_back(extra.get());
    return buttons;
}

// Chooses the surface and says nothing about visibility: bpTabOnly gives true even without a tab,
// and Shows then hides the button. With both a caption and a tab present, bpTabWhenTab goes on the
// tab while bpTabWhenCaptionHidden stays in the caption.
bool TvzDockCaptionButtonsEx::GoesOnTab(const TvzCaptionDockButton& button) const {
    switch (button.placement_) {
    case TvzCaptionDockButton::bpTabOnly:
        return true;
    case TvzCaptionDockButton::bpTabWhenCaptionHidden:
        return !CaptionShown();
    case TvzCaptionDockButton::bpTabWhenTab:
        return tabContainer_ != nullptr;
    default:
        return false;
    }
}

bool TvzDockCaptionButtonsEx::Shows(const TvzCaptionDockButton& button) const {
    if (!button.shownByUser_) return false;
    // The close button on tabs follows the tab container's setting, or else the manager's.
    if (&button == extras_.front().get()) {
        // The cast gives null both for no container and for a container of another type; in either
        // case the manager decides, and without a manager the close button is hidden.
        const auto* tabs = dynamic_cast<const TvzInsideContainer*>(tabContainer_);
        const TvzCustomDockingManager* manager = Control()->DockingManager();
        if (!(tabs ? tabs->ShowsCloseButtonOnTabs() : manager && manager->ShowsCloseButtonOnTabs()))
            return false;
    }
    switch (button.placement_) {
    case TvzCaptionDockButton::bpCaption:
        return CaptionShown();
    case TvzCaptionDockButton::bpTabOnly:
        return tabContainer_ != nullptr;
    default:
        // The remaining placements can use either surface, so one of the two is enough.
        return tabContainer_ != nullptr || CaptionShown();
    }
}

// Rounds to the nearest pixel: height 15 with a ratio of 1.5 gives 22.5, hence 23. A manager must
// be set.
int TvzDockCaptionButtonsEx::ButtonWidth(int height) const {
    return static_cast<int>(std::lround(height * Control()->DockingManager()->Style()->ButtonWidthRatio()));
}

bool TvzDockCaptionButtonsEx::OnRight(const TvzCaptionDockButton& button) const {
    const bool right = button.side_ == 1;
    // A side the look does not allow gives way to the other one.
    const uistyle::TvzCustomCaptionButtonPositions allowed =
        Control()->DockingManager()->Style()->GetCloseButtonPositions();
    // With side_ 0 and a style that allows only bcpAfter, the test for bcpBefore fails and the
    // result flips to true, so the button goes right.
    return allowed.Contains(right ? uistyle::bcpAfter : uistyle::bcpBefore) ? right : !right;
}

// Side 1 counts the buttons on the right, 0 those on the left, and a negative value both. Each
// adds a gap of 1, as in the layout: two buttons 15 wide need 32. The tab's rectangle is not
// consulted, so the width can be asked for while it is still empty.
int TvzDockCaptionButtonsEx::TabButtonsWidth(int height, int side) const {
    if (!Control()->DockingManager() || !tabContainer_) return 0;
    int width = 0;
    for (const auto& extra : extras_)
        if (GoesOnTab(*extra) && Shows(*extra) && (side < 0 || OnRight(*extra) == (side == 1)))
            width += ButtonWidth(height) + 1;
    return width;
}

void TvzDockCaptionButtonsEx::LayoutButtons() {
    TvzDockCaptionButtons::LayoutButtons();
    const TvzCustomDockingManager* manager = Control()->DockingManager();
    if (!manager) return;
    uistyle::TvzDockingUIStyle* style = manager->Style();
    // Read again on each layout, so a changed manager setting reaches the built-in buttons.
    for (int i = 0; i < builtInCount_; ++i)
        extras_[static_cast<std::size_t>(i)]->side_ = manager->TabButtonPosition(i);
    const ui::TPoint extent = style->CaptionButtonExtent();
    const int captionTop = area_.Top + (area_.Height() - extent.Y) / 2;
    // Starts where the standard buttons stopped. With area_.Right 200, a border of 2 and
    // usedWidth_ 34 this is 164, so a first extra button 16 wide covers 148 to 164 and the next
    // one ends at 147.
    const int captionEnd = area_.Right - style->GetMetric(2) - usedWidth_;
    int captionRight = captionEnd;
    int tabLeft = tabRect_.Left;
    int tabRight = tabRect_.Right;
    for (auto& extra : extras_) {
        // Must be set before the visibility is worked out, as the next line reads the flag.
        extra->onTab_ = GoesOnTab(*extra);
        const bool shows = Shows(*extra) && (!extra->onTab_ || !tabRect_.IsEmpty());
        extra->SetVisible(shows);
        if (!shows) {
            // A hidden button takes no room, since neither the caption edge nor the tab edges move
            // for it.
            extra->SetBounds({});
            continue;
        }
        if (!extra->onTab_) {
            extra->SetBounds({captionRight - extent.X, captionTop, captionRight, captionTop + extent.Y});
            captionRight -= extent.X + 1;
            continue;
        }
        // Tab buttons fill the tab's full height and are placed from both ends inwards. On a tab
        // from 0 to 100 with buttons 15 wide, the first on the right covers 85 to 100 and moves
        // tabRight to 84; the first on the left covers 0 to 15 and moves tabLeft to 16.
        const int width = ButtonWidth(tabRect_.Height());
        if (OnRight(*extra)) {
            extra->SetBounds({tabRight - width, tabRect_.Top, tabRight, tabRect_.Bottom});
            tabRight -= width + 1;
        } else {
            extra->SetBounds({tabLeft, tabRect_.Top, tabLeft + width, tabRect_.Bottom});
            tabLeft += width + 1;
        }
    }
    // Spans the extra caption buttons with the gap left of the last one, and is empty if none was
    // placed.
    extraArea_ = captionRight == captionEnd ? ui::TRect{}
                                            : ui::TRect{captionRight, area_.Top, captionEnd, area_.Bottom};
}

void TvzDockCaptionButtonsEx::Relayout() {
    LayoutButtons();
    Control()->Invalidate();
    // The tab's width follows its buttons.
    TvzCustomDockingManager* manager = Control()->DockingManager();
    if (tabContainer_ && manager) {
        manager->RefreshSite(tabContainer_->SiteId(), true);
        tabContainer_->Invalidate();
    }
}

// An action of the default kind is drawn as the standard button of that kind. Other buttons get an
// optional frame and, on top of it, their glyph or else the action's image.
void TvzDockCaptionButtonsEx::PaintExtra(ui::TCanvas& canvas, const TvzCaptionDockButton& button,
                                         int captionState) const {
    // On the tab of the active control the buttons take the look of an active but unfocused caption.
    if (button.onTab_ && captionState == uistyle::dcsFocused) captionState = uistyle::dcsSelected;
    const TvzCustomDockAction* action = button.Link().Action();
    if (const auto* standard = dynamic_cast<const TvzDefaultDockAction*>(action)) {
        PaintButton(canvas, button, standard->Kind(), captionState);
        return;
    }
    if (!button.frameless_) PaintButton(canvas, button, uistyle::dbkNone, captionState);
    const ui::TRect& r = button.Bounds();
    // An own glyph takes precedence over the image list and is centred in the button.
    if (button.glyph_) {
        canvas.Draw(r.Left + (r.Width() - button.glyph_->Width()) / 2,
                    r.Top + (r.Height() - button.glyph_->Height()) / 2, button.glyph_.get());
        return;
    }
    ui::TCustomImageList* images = Control()->DockingManager()->CustomButtonImages();
    // The index is checked against the list, so an action without a fitting image leaves just the
    // frame, if there is one.
    if (images && action && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count())
        images->Draw(canvas, r.Left + (r.Width() - images->Width()) / 2,
                     r.Top + (r.Height() - images->Height()) / 2, action->ImageIndex(), action->Enabled());
}

void TvzDockCaptionButtonsEx::Paint(ui::TCanvas& canvas, int captionState) {
    TvzDockCaptionButtons::Paint(canvas, captionState);
    if (!Control()->DockingManager()) return;
    for (const auto& extra : extras_)
        if (extra->Visible() && !extra->onTab_) PaintExtra(canvas, *extra, captionState);
}

// Counterpart of Paint for the other surface: the canvas must be that of the tab container, since
// the bounds of these buttons derive from tabRect_.
void TvzDockCaptionButtonsEx::PaintTab(ui::TCanvas& canvas, int captionState) {
    if (!Control()->DockingManager()) return;
    for (const auto& extra : extras_)
        if (extra->Visible() && extra->onTab_) PaintExtra(canvas, *extra, captionState);
}

} // namespace docking
