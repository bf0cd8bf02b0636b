/*
 * Implements a container that stacks its children as tabs, showing one at a time with a strip
 * above or below them, and the timer that opens a tab when a drag rests on it. currentTab_,
 * hotTab_ and firstVisible_ feed LayoutTabs, which stores tab and button positions in layout_; hit
 * testing reads them there, and so does painting unless a drop is previewed. Code that changes the
 * children, the current or hot tab, the scroll position or the width must therefore run LayoutTabs
 * again before the strip is used. Mouse presses go first to the buttons on the tabs, then to the
 * strip's own buttons, then to the tabs, where they select, undock, open the menu or arm a drag
 * that MouseMove starts.
 */
#include "docking/docks/vzDockTabs.h"

#include "docking/docks/vzDockManager.h"
#include "docking/stream/vzDockTexts.h"
#include "docking/styles/vzUIHelpers.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/windows/Application.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace docking {

using namespace uistyle;

namespace {

// The panel commands a tab container offers for its current tab.
constexpr int kCopiedCommands[] = {cmdHide, cmdUndock, cmdHelp, cmdCustom, cmdRename};

} // namespace

// The actions come first because the menu built after them refers to them by command id.
TvzInsideContainer::TvzInsideContainer(ui::TComponent* owner) : TvzCustomDockingContainer(owner) {
    tabListMenu_ = new ui::TPopupMenu(this);
    CreateTabActions();
    BuildMenu();
}

// Each copied command gets its own action under the id shifted by cmdTabCopyOffset, so it can sit
// beside the container's own command of the same kind. The copy looks up the current panel when it
// runs, not when it is made, so changing tabs needs no new actions.
void TvzInsideContainer::CreateTabActions() {
    for (int id : kCopiedCommands) {
        auto copy = std::make_unique<TvzCustomDockAction>(this, id + cmdTabCopyOffset);
        copy->OnExecute = [this, id](TvzCustomDockAction*) {
            if (TvzCustomDockingControl* panel = CurrentPanel())
                if (TvzCustomDockAction* own = panel->Actions(id)) own->Execute();
        };
        AddAction(std::move(copy));
    }
    const auto addOrientation = [&](int id, const char* caption, const char* hint,
                                    TvzTabOrientation orientation) {
        auto action = std::make_unique<TvzCustomDockAction>(this, id);
        action->SetCaption(caption);
        action->SetHint(hint);
        action->OnExecute = [this, orientation](TvzCustomDockAction*) { SetOrientation(orientation); };
        AddAction(std::move(action));
    };
    addOrientation(cmdTabsTop, texts::sTabsTopMenu, texts::sTabsTopHint, dtoTop);
    addOrientation(cmdTabsBottom, texts::sTabsBottomMenu, texts::sTabsBottomHint, dtoBottom);
}

// Starts from an empty menu. Undock and the custom command have copied actions too but get no item
// here.
void TvzInsideContainer::BuildMenu() {
    TvzDockMenu* menu = PopupMenu();
    menu->Clear();
    menu->AddCommandItem(cmdHide + cmdTabCopyOffset);
    menu->AddCommandItem(cmdRename + cmdTabCopyOffset);
    // The item is kept because a right click on a tab fills it with the list of tabs, and
    // FillTabList compares its parent with it to choose between check marks and pictures.
    tabsItem_ = menu->AddItem(texts::sTabsMenu, texts::sTabListHint, cmdTabList);
    menu->AddItem("-", "", cmdSeparator);
    menu->AddCommandItem(cmdTabsTop);
    menu->AddCommandItem(cmdTabsBottom);
    menu->AddItem("-", "", cmdTabsSeparator);
    menu->AddCommandItem(cmdHelp + cmdTabCopyOffset);
}

// Null when nothing is selected or the index lies outside the children, as in an empty container,
// so callers must test the result.
TvzCustomDockingControl* TvzInsideContainer::CurrentPanel() const {
    return currentTab_ >= 0 && currentTab_ < ChildCount() ? children_[static_cast<std::size_t>(currentTab_)]
                                                          : nullptr;
}

// True only for a control that is a child here, and only while the manager hides all tabs
// together.
bool TvzInsideContainer::AutoHidesWithChild(const TvzCustomDockingControl* child) const {
    const TvzCustomDockingManager* manager = DockingManager();
    return manager && manager->AutoHideTabs() == ahtAllTabs && IndexOfChild(child) >= 0;
}

// The panel refreshes its own actions before they are copied; in the other order the copies would
// show its previous state. A copy with no source, for want of a panel or of that command on it, is
// disabled.
void TvzInsideContainer::UpdateActionStates() {
    TvzCustomDockingContainer::UpdateActionStates();
    TvzCustomDockingControl* panel = CurrentPanel();
    if (panel) panel->UpdateActionStates();
    for (int id : kCopiedCommands) {
        TvzCustomDockAction* copy = Actions(id + cmdTabCopyOffset);
        const TvzCustomDockAction* own = panel ? panel->Actions(id) : nullptr;
        if (!copy) continue;
        if (own)
            copy->Assign(*own);
        else
            copy->SetEnabled(false);
    }
    if (TvzCustomDockAction* top = Actions(cmdTabsTop)) top->SetChecked(orientation_ == dtoTop);
    if (TvzCustomDockAction* bottom = Actions(cmdTabsBottom)) bottom->SetChecked(orientation_ == dtoBottom);
}

// Captions keep the order of the children, so a position in the result is also a tab index.
// FillTabList relies on that after sorting.
std::vector<std::string> TvzInsideContainer::TabCaptions() const {
    std::vector<std::string> captions;
    for (const TvzCustomDockingControl* child : children_)
        captions.push_back(child->Caption());
    return captions;
}

// Throws for an index outside the children, so callers check first. A tab left of the visible
// range becomes the first one shown. One to the right is found only after a layout: with tabs 0 to
// 2 in sight, choosing 4 gives a lastVisible below 4, so firstVisible_ becomes 4 and the strip is
// laid out again.
void TvzInsideContainer::SelectTab(int index, bool focus) {
    if (index < 0 || index >= ChildCount())
        throw rtl::EAssertionFailed(rtl::Format(texts::sInvalidTabIndex, index, ChildCount()));
    // Choosing the current tab again ends here, so the focus does not move either, even when it
    // was asked for.
    if (index == currentTab_) return;
    if (index < firstVisible_) firstVisible_ = index;
    currentTab_ = index;
    // Must follow the change of currentTab_, since the width of a tab is measured for its selected
    // or normal state.
    LayoutTabs();
    if (index > layout_.lastVisible) {
        firstVisible_ = index;
        LayoutTabs();
    }
    UpdateChildVisibility();
    if (focus) {
        TvzCustomDockingControl* panel = children_[static_cast<std::size_t>(index)];
        // A hidden container switches its tab without touching the active control. While the
        // manager is loading, the panel becomes active but its window is not given the focus.
        if (TvzCustomDockingManager* manager = DockingManager(); manager && DockState() != dsHidden) {
            SetFocusedChild(panel);
            manager->SetActiveControl(panel);
            if (!manager->Loading()) panel->FocusWindow();
        }
    }
    Invalidate();
}

// The manager's refresh of the site follows the new value; without a manager only the value is
// kept.
void TvzInsideContainer::SetOrientation(TvzTabOrientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    if (TvzCustomDockingManager* manager = DockingManager()) manager->RefreshSite(SiteId(), false);
}

// With five tabs and firstVisible_ at 4, scrolling by 1 stays at 4. The inner max keeps the upper
// bound at 0 for an empty container, as std::clamp needs bounds in order. LayoutTabs may still
// adjust the result.
void TvzInsideContainer::ScrollBy(int delta) {
    firstVisible_ = std::clamp(firstVisible_ + delta, 0, std::max(0, ChildCount() - 1));
    LayoutTabs();
    Invalidate();
}

// Zero for fewer than two children, so a lone panel has no strip. TabStripRect is then empty,
// which makes TabAt find nothing and Paint stop early.
int TvzInsideContainer::TabStripHeight() const {
    const TvzCustomDockingManager* manager = DockingManager();
    if (ChildCount() < 2 || !manager) return 0;
    return manager->Style()->GetTabPaneHeight(TvzImage{manager->Images(), -1, TabImagesShown()});
}

// At the top the strip lies under the caption, at the bottom it ends with the client area. For a
// client from 0 to 300, a caption of 20 and a strip of 24, that is 20 to 44 or 276 to 300.
ui::TRect TvzInsideContainer::TabStripRect() const {
    const ui::TRect client = ClientRect();
    const int caption = CaptionHeight();
    const int strip = TabStripHeight();
    if (orientation_ == dtoTop)
        return {client.Left, client.Top + caption, client.Right, client.Top + caption + strip};
    return {client.Left, client.Bottom - strip, client.Right, client.Bottom};
}

namespace {

// The container's own choice wins; bvDefault asks the manager, and without a manager the answer is
// no.
bool Resolved(TvzBooleanValue own, const TvzCustomDockingManager* manager,
              bool (TvzCustomDockingManager::*setting)() const) {
    if (own != bvDefault) return own == bvTrue;
    return manager && (manager->*setting)();
}

} // namespace

bool TvzInsideContainer::ShowsCloseButtonOnTabs() const {
    return Resolved(closeButtonOnTabs_, DockingManager(), &TvzCustomDockingManager::ShowsCloseButtonOnTabs);
}

bool TvzInsideContainer::AdjustsButtonSizeOnTabs() const {
    return Resolved(adjustButtonSizeOnTabs_, DockingManager(),
                    &TvzCustomDockingManager::AdjustsButtonSizeOnTabs);
}

bool TvzInsideContainer::ShowsTabListButton() const {
    return Resolved(tabListButton_, DockingManager(), &TvzCustomDockingManager::ShowTabsPopupButton);
}

// Takes the field itself by reference, so one routine serves several settings. The layout is
// redone because these settings can change the size of buttons and tabs.
void TvzInsideContainer::SetTabSetting(TvzBooleanValue& setting, TvzBooleanValue value) {
    if (value == setting) return;
    setting = value;
    LayoutTabs();
    Invalidate();
}

// Either a fixed metric of the style or three quarters of what the strip leaves after two metrics,
// rounded down: a strip of 26 with 2 for each metric gives 22 * 3 / 4 = 16. The max covers a strip
// of height 0, where the difference would be negative.
int TvzInsideContainer::TabButtonHeight() const {
    const TvzCustomDockingManager* manager = DockingManager();
    if (!manager) return 0;
    const TvzDockingUIStyle* style = manager->Style();
    if (!AdjustsButtonSizeOnTabs()) return style->GetMetric(10);
    return std::max(0, (TabStripHeight() - style->GetMetric(4) - style->GetMetric(9)) * 3 / 4);
}

// Follows the button height by the style's ratio, rounded to the nearest pixel: a height of 15 at
// a ratio of 1.5 gives 22.5 and so 23.
int TvzInsideContainer::ButtonWidth() const {
    const TvzCustomDockingManager* manager = DockingManager();
    if (!manager) return 0;
    return static_cast<int>(std::lround(TabButtonHeight() * manager->Style()->ButtonWidthRatio()));
}

namespace {

// Where the manager shows images: 0 captions, 1 tabs, 2 hidden tabs.
constexpr int kImagesOnTabs = 1;

// The current tab under the mouse is tisFocused, the current one elsewhere tisSelected, and
// another one under the mouse tisHot. The placeholder of a previewed drop is always normal, since
// it stands for no child.
TvzTabItemState TabState(int entry, int current, int hot) {
    if (entry == tabs::kPlaceholder) return tisNormal;
    return entry == current ? (entry == hot ? tisFocused : tisSelected) : (entry == hot ? tisHot : tisNormal);
}

// The first test wins, so a single tab counts as first, not last.
TvzTabItemPosition TabPosition(std::size_t index, std::size_t count) {
    return index == 0 ? tipFirst : (index + 1 == count ? tipLast : tipMiddle);
}

// The plain order: a count of 3 gives 0, 1, 2.
std::vector<int> EveryTab(std::size_t count) {
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

} // namespace

// Entries are child indexes or tabs::kPlaceholder. Code that walks this order must test for the
// placeholder before it indexes children_, as TabCaption and TabImage do.
std::vector<int> TvzInsideContainer::TabOrder() const {
    return preview_.empty() ? EveryTab(children_.size()) : preview_;
}

std::string TvzInsideContainer::TabCaption(int entry) const {
    return entry == tabs::kPlaceholder ? placeholderCaption_
                                       : children_[static_cast<std::size_t>(entry)]->Caption();
}

bool TvzInsideContainer::TabImagesShown() const {
    const TvzCustomDockingManager* manager = DockingManager();
    // Without a list there is no picture to show in place of the tab list's check mark.
    if (!manager || !manager->Images()) return false;
    // The container's own setting decides unless it is bvDefault, which leaves the choice to the
    // manager.
    return ShowImage() == bvTrue || (ShowImage() == bvDefault && manager->ShowsImagesOn(kImagesOnTabs));
}

// Needs a manager, which it does not test. LayoutTabs and Paint, from which it is reached, return
// early without one.
TvzImage TvzInsideContainer::TabImage(int entry) const {
    const int index = entry == tabs::kPlaceholder ? placeholderImageIndex_
                                                  : children_[static_cast<std::size_t>(entry)]->ImageIndex();
    return TvzImage{DockingManager()->Images(), index, TabImagesShown()};
}

// The placeholder has no panel behind it and so no buttons, and takes no room for them.
int TvzInsideContainer::TabButtonsWidth(int entry, int side) const {
    if (entry == tabs::kPlaceholder) return 0;
    return children_[static_cast<std::size_t>(entry)]->CaptionButtons().TabButtonsWidth(TabButtonHeight(),
                                                                                        side);
}

// Needs a manager. Widths, and so the positions in the result, follow `order` and not the child
// indexes: for the order 1, 0 the first width belongs to child 1. The two agree only for the plain
// order that LayoutTabs passes.
tabs::TvzTabStripLayout TvzInsideContainer::LayoutOf(const std::vector<int>& order) const {
    const TvzCustomDockingManager* manager = DockingManager();
    TvzDockingUIStyle* style = manager->Style();
    std::vector<int> widths;
    for (std::size_t i = 0; i < order.size(); ++i)
        widths.push_back(style->TabWidth(rtl::Utf8ToUtf16(TabCaption(order[i])),
                                         TabState(order[i], currentTab_, hotTab_), TabImage(order[i]),
                                         TabButtonsWidth(order[i]), TabPosition(i, order.size()),
                                         orientation_ == dtoTop ? orTop : orBottom));
    tabs::TvzTabStripMetrics metrics;
    metrics.clientWidth = Width();
    metrics.tabIndent = style->TabIndent();
    metrics.buttonWidth = ButtonWidth();
    metrics.listButton = ShowsTabListButton();
    return tabs::LayoutTabStrip(widths, firstVisible_, metrics);
}

// A mark below -1 ends the preview, and `dragged` is then not used. From -1 up it must be a real
// control, because its caption and image are borrowed for the placeholder. The children themselves
// are not reordered.
void TvzInsideContainer::PreviewDrop(int mark, const TvzCustomDockingControl* dragged) {
    std::vector<int> preview;
    if (mark >= -1) {
        preview = tabs::PreviewOrder(ChildCount(), mark, IndexOfChild(dragged));
        placeholderCaption_ = dragged->Caption();
        placeholderImageIndex_ = dragged->ImageIndex();
    }
    // An unchanged order costs no repaint, so this may be called for every mouse move of a drag.
    if (preview == preview_) return;
    preview_ = std::move(preview);
    Invalidate();
    Update();
}

// Does nothing without a manager or during destruction, when the style and children can no longer
// be relied on. The layout may correct the first visible tab, and the corrected value is kept as
// the start for the next scroll or layout.
void TvzInsideContainer::LayoutTabs() {
    TvzCustomDockingManager* manager = DockingManager();
    if (!manager || manager->IsDestroying() || IsDestroying()) return;
    layout_ = LayoutOf(EveryTab(children_.size()));
    firstVisible_ = layout_.firstVisible;
    // A scroll button that stays enabled keeps its present state; only one that was disabled goes
    // back to normal.
    scrollLeftState_ = layout_.scrollLeftEnabled
                           ? (scrollLeftState_ == dbsDisabled ? dbsNormal : scrollLeftState_)
                           : dbsDisabled;
    scrollRightState_ = layout_.scrollRightEnabled
                            ? (scrollRightState_ == dbsDisabled ? dbsNormal : scrollRightState_)
                            : dbsDisabled;
    // Painting places the buttons of the tabs in sight; the others hide.
    const bool strip = TabStripHeight() > 0;
    for (int i = 0; i < ChildCount(); ++i)
        if (!strip || i < layout_.firstVisible || i > layout_.lastVisible)
            children_[static_cast<std::size_t>(i)]->CaptionButtons().SetTab(this, {});
}

// Accepts -2 up to the last child: with three tabs, 2 passes and 3 throws. A new mark is painted
// at once so that it keeps up with the drag.
void TvzInsideContainer::SetDropMark(int mark) {
    if (mark < -2 || mark >= ChildCount()) throw rtl::EAssertionFailed("Invalid tab drop mark");
    if (mark == dropMark_) return;
    dropMark_ = mark;
    Invalidate();
    Update();
}

// Returns the key of the panel whose tab lies under the point, or an empty one off the tabs. With
// `activate` the tab comes to the front, but the focus stays where it is.
TGuid TvzInsideContainer::OleDragHover(ui::TPoint screen, bool activate) {
    const int tab = TabAt(ScreenToClient(screen));
    if (tab < 0) return {};
    if (activate && tab != currentTab_) SelectTab(tab, false);
    return children_[static_cast<std::size_t>(tab)]->Key();
}

// A tab owns its left edge but not its right: at 10 with a width of 50 it covers 10 to 59. The
// search uses layout_, so during a previewed drop it still answers for the real order of the
// children. The test against ChildCount() guards against a layout older than the list.
int TvzInsideContainer::TabAt(ui::TPoint point) const {
    const ui::TRect strip = TabStripRect();
    if (strip.IsEmpty() || point.Y < strip.Top || point.Y >= strip.Bottom) return -1;
    for (int i = layout_.firstVisible; i <= layout_.lastVisible && i < ChildCount(); ++i) {
        const int left = layout_.lefts[static_cast<std::size_t>(i)];
        if (point.X >= left && point.X < left + layout_.widths[static_cast<std::size_t>(i)]) return i;
    }
    return -1;
}

// Serves both the strip's list button and the Tabs item of the dock menu. The items are sorted by
// caption, yet each carries its original tab index, so a click selects the right panel wherever it
// stands in the list. Those indexes hold only until the children change, and MouseDown refills the
// list before each popup.
void TvzInsideContainer::FillTabList(ui::TMenuItem* parent) {
    parent->Clear();
    const TvzCustomDockingManager* manager = DockingManager();
    // With the tabs' images, the tab list shows them and the current tab is not checked. The dock
    // menu's Tabs list shows the menu images, and checks the current tab.
    const bool images = parent != tabsItem_ && TabImagesShown();
    // The manager is not null when `images` is true, because TabImagesShown says no without one.
    tabListMenu_->SetImages(images ? manager->Images() : nullptr);
    const std::vector<std::string> captions = TabCaptions();
    for (int index : tabs::SortedTabOrder(captions)) {
        auto* item = new ui::TMenuItem(parent->Owner());
        item->SetCaption(captions[static_cast<std::size_t>(index)]);
        item->SetHint(tabs::StripHotkey(captions[static_cast<std::size_t>(index)]));
        item->SetTag(index);
        item->SetChecked(index == currentTab_ && !images);
        if (images) item->SetImageIndex(children_[static_cast<std::size_t>(index)]->ImageIndex());
        item->OnClick = [this, index](ui::TObject*) { SelectTab(index, true); };
        parent->Add(item);
    }
}

bool TvzInsideContainer::IsChildShowing(const TvzCustomDockingControl* child) const {
    return currentTab_ >= 0 && currentTab_ < ChildCount() &&
           children_[static_cast<std::size_t>(currentTab_)] == child;
}

// A control that is not a child is ignored, where SelectTab would throw.
void TvzInsideContainer::ShowChild(TvzCustomDockingControl* child) {
    const int index = IndexOfChild(child);
    if (index >= 0) SelectTab(index, false);
}

// At most one child is visible, and none while the container is hidden, has no parent site or sits
// in a holding site. The qualified call sets the plain control's visibility directly, past any
// override in the docking classes.
void TvzInsideContainer::UpdateChildVisibility() {
    const bool shown = Visible() && ParentSite() && !ParentSite()->IsHoldingSite();
    for (int i = 0; i < ChildCount(); ++i)
        children_[static_cast<std::size_t>(i)]->ui::TControl::SetVisible(shown && i == currentTab_);
}

// A tab inserted at or before the current one pushes it to the right: with 2 current and a panel
// docked at 1, the index becomes 3 and the same panel stays in front. With nothing current the new
// panel is selected and focused; otherwise it waits behind the current one.
void TvzInsideContainer::DoDock(int index, TvzCustomDockingControl* child) {
    child->SetDefaultCaptionVisible(false);
    child->CaptionButtons().SetTab(this, {});
    if (currentTab_ >= index && currentTab_ >= 0 && ChildCount() > 1) ++currentTab_;
    TvzCustomDockingContainer::DoDock(index, child);
    if (currentTab_ < 0)
        SelectTab(index, true);
    else
        UpdateChildVisibility();
    LayoutTabs();
}

// Undoes what DoDock did to the caption and buttons. The next tab is worked out while the child
// still counts, but its index refers to the list after the removal.
void TvzInsideContainer::RemoveChild(TvzCustomDockingControl* child, int index) {
    child->SetDefaultCaptionVisible(true);
    child->CaptionButtons().SetTab(nullptr, {});
    const int next = tabs::CurrentAfterRemoval(ChildCount(), currentTab_, index);
    TvzCustomDockingManager* manager = DockingManager();
    // The next tab takes over as the active control only where the tabs show: in a hidden or
    // auto-hidden container it would come out as the manager's active control does.
    const bool wasActive = manager && manager->ActiveControl() == child && DockState() != dsHidden;
    // The closing EndUpdate may collapse and free this container: it comes last.
    if (manager) manager->BeginUpdate(SiteId());
    TvzCustomDockingContainer::RemoveChild(child, index);
    currentTab_ = next;
    // The hot index may now mean another child or none, so it is dropped before the layout
    // measures the tabs.
    hotTab_ = -1;
    LayoutTabs();
    UpdateChildVisibility();
    if (wasActive && next >= 0) manager->SetActiveControl(children_[static_cast<std::size_t>(next)]);
    if (manager) manager->EndUpdate();
}

// A new caption or image can change the width of a tab, so the positions are worked out again
// before the repaint.
void TvzInsideContainer::ChildChanged(TvzDockControlChange change) {
    TvzCustomDockingContainer::ChildChanged(change);
    LayoutTabs();
    Invalidate();
}

void TvzInsideContainer::ArrangeChildren(const ui::TRect& client) {
    ui::TRect area = client;
    if (orientation_ == dtoTop)
        area.Top += TabStripHeight();
    else
        area.Bottom -= TabStripHeight();
    // In a client shorter than the strip the bottom would end above the top; the area becomes
    // empty instead. For a client from 0 to 10 and a strip of 24 at the top, both edges end at 24.
    area.Bottom = std::max(area.Top, area.Bottom);
    TvzCustomDockingContainer::ArrangeChildren(area);
    LayoutTabs();
    UpdateChildVisibility();
}

// Wide enough for the widest child minimum, and for one short sample tab with the indent and three
// buttons: the list and the two scroll buttons.
int TvzInsideContainer::MinimumWidth() const {
    int width = TvzCustomDockingContainer::MinimumWidth();
    for (const TvzCustomDockingControl* child : children_)
        width = std::max(width, child->MinimumWidth());
    if (const TvzCustomDockingManager* manager = DockingManager()) {
        TvzDockingUIStyle* style = manager->Style();
        const int sample = style->TabWidth(u"M...", tisNormal, TvzImage{}, 0, tipFirst, orTop);
        width = std::max(width, sample + style->TabIndent() + 3 * ButtonWidth());
    }
    return width;
}

int TvzInsideContainer::MinimumHeight() const {
    int largest = 0;
    for (const TvzCustomDockingControl* child : children_)
        largest = std::max(largest, child->MinimumHeight());
    return std::max(TvzCustomDockingContainer::MinimumHeight(), largest + TabStripHeight() + CaptionHeight());
}

// The strip is laid out for the container's width, so which tabs fit has to be worked out again.
void TvzInsideContainer::Resize() {
    TvzCustomDockingContainer::Resize();
    LayoutTabs();
}

// Draws the pane, then each visible tab with its buttons, the drop mark and last the strip's
// buttons. While a drop is previewed the tabs come from a temporary layout, but the mark and the
// strip's buttons still use layout_.
void TvzInsideContainer::Paint() {
    TvzCustomDockingContainer::Paint();
    const ui::TRect strip = TabStripRect();
    TvzCustomDockingManager* manager = DockingManager();
    if (strip.IsEmpty() || !manager) return;
    TvzDockingUIStyle* style = manager->Style();
    style->PaintTabPane(*Canvas(), strip, orientation_);
    const int tabHeight = style->GetTabHeight(TvzImage{manager->Images(), -1, TabImagesShown()}) +
                          style->GetMetric(4) + style->GetMetric(5) + style->GetMetric(9);
    // A previewed drop shows the strip it would leave.
    const std::vector<int> order = TabOrder();
    const tabs::TvzTabStripLayout layout = preview_.empty() ? layout_ : LayoutOf(order);
    for (int i = layout.firstVisible; i <= layout.lastVisible && i < static_cast<int>(order.size()); ++i) {
        const auto at = static_cast<std::size_t>(i);
        const int left = layout.lefts[at];
        const int right = left + layout.widths[at] - 1;
        // The tab touches the edge of the strip next to the panel: the bottom edge for tabs on
        // top, the top edge for tabs below.
        const ui::TRect rect = orientation_ == dtoTop
                                   ? ui::TRect{left, strip.Bottom - tabHeight, right, strip.Bottom}
                                   : ui::TRect{left, strip.Top, right, strip.Top + tabHeight};
        // The style keeps this width as state for the next tab it draws. It is set back to 0 after
        // the tab so that it does not carry over into later drawing with the same style.
        style->SetTabButtonsBefore(TabButtonsWidth(order[at], 0));
        style->PaintTabItem(*Canvas(), rect, rtl::Utf8ToUtf16(TabCaption(order[at])),
                            TabState(order[at], currentTab_, hotTab_), TabPosition(at, order.size()),
                            orientation_ == dtoTop ? orTop : orBottom, TabButtonsWidth(order[at]),
                            TabImage(order[at]));
        style->SetTabButtonsBefore(0);
        if (order[at] != tabs::kPlaceholder) PaintTabButtons(order[at], rect);
    }
    // The mark is 6 pixels wide around the edge, so an edge at 100 gives 97 to 103.
    if (const std::optional<int> edge = tabs::DropMarkEdge(layout_, dropMark_))
        style->PaintTabTarget(*Canvas(), {*edge - 3, strip.Top + 2, *edge + 3, strip.Bottom - 2});
    const int buttonWidth = ButtonWidth();
    const int buttonTop = strip.Top + (strip.Height() - buttonWidth) / 2;
    // A negative left means the layout gave the button no place, and it is skipped.
    const auto button = [&](int left, TvzDockButtonState state, TvzTabButtonKind kind) {
        if (left >= 0)
            style->PaintTabButton(*Canvas(), ui::Bounds(left, buttonTop, buttonWidth, buttonWidth), state,
                                  kind);
    };
    const bool allVisible = layout_.firstVisible == 0 && layout_.lastVisible == ChildCount() - 1;
    button(layout_.listButtonLeft, dbsNormal, allVisible ? tbkPopup : tbkPopupEx);
    button(layout_.scrollLeftLeft, scrollLeftState_, tbkLeft);
    button(layout_.scrollRightLeft, scrollRightState_, tbkRight);
}

void TvzInsideContainer::PaintTabButtons(int child, const ui::TRect& tab) {
    // The look centres them on the text it drew last.
    TvzCustomDockingControl* panel = children_[static_cast<std::size_t>(child)];
    panel->CaptionButtons().SetTab(this, DockingManager()->Style()->GetTabButtonRect(tab, TabButtonHeight()));
    panel->CaptionButtons().PaintTab(*Canvas(), panel->CaptionPaintState());
}

// `what` is 0 for a press, 1 for a move and otherwise a release. The loop runs over a copy because
// a button's command may hide or undock a panel and so change children_. The first panel to take
// the event ends the search.
bool TvzInsideContainer::TabButtonsMouse(ui::TPoint point, int what) {
    for (TvzCustomDockingControl* child : std::vector(children_)) {
        TvzDockCaptionButtonsEx& buttons = child->CaptionButtons();
        const bool took = what == 0
                              ? buttons.MouseDown(point, true)
                              : (what == 1 ? buttons.MouseMove(point, true) : buttons.MouseUp(point, true));
        if (took) return true;
    }
    return false;
}

void TvzInsideContainer::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    TvzCustomDockingManager* manager = DockingManager();
    // Kept for every press: MouseMove measures the drag distance from it, and DblClick uses it to
    // tell where the click fell.
    mouseDownPoint_ = {x, y};
    if (button == ui::mbLeft && TabButtonsMouse({x, y}, 0)) return;
    // The strip's buttons first: they lie beside the tabs, over none of them.
    const auto inButton = [&](int left) { return left >= 0 && x >= left && x < left + ButtonWidth(); };
    const ui::TRect strip = TabStripRect();
    if (button == ui::mbLeft && manager && !manager->Operation() && y >= strip.Top && y < strip.Bottom) {
        if (inButton(layout_.scrollLeftLeft) && layout_.scrollLeftEnabled) return ScrollBy(-1);
        if (inButton(layout_.scrollRightLeft) && layout_.scrollRightEnabled) return ScrollBy(1);
        if (inButton(layout_.listButtonLeft)) {
            FillTabList(tabListMenu_->Items());
            const ui::TPoint at = ClientToScreen({layout_.listButtonLeft, strip.Bottom});
            // The manager can refuse the popup by returning false; the press is used up either
            // way.
            if (manager->DoContainerPopup(this, tabListMenu_, at)) tabListMenu_->Popup(at.X, at.Y);
            return;
        }
    }
    const int tab = TabAt({x, y});
    if (tab < 0 || !manager || manager->Operation()) {
        TvzCustomDockingContainer::MouseDown(button, shift, x, y);
        return;
    }
    TvzCustomDockingControl* panel = children_[static_cast<std::size_t>(tab)];
    // The second press of a double click undocks the panel and returns before a drag can be armed.
    if (button == ui::mbLeft && shift.Contains(ui::ssDouble)) {
        if (TvzCustomDockAction* undock = panel->Actions(cmdUndock)) undock->Execute();
        return;
    }
    if (button == ui::mbMiddle && !IsDragShift(shift)) return;
    // Selection comes before the rest because a drag takes the panel of currentTab_ and the menu's
    // commands act on it.
    SelectTab(tab, true);
    // The drag is armed only if the mouse was captured; it starts in MouseMove once the mouse has
    // gone far enough. Mode 2 drags the current panel rather than the whole container.
    if (IsDragShift(shift) && button != ui::mbRight && manager->CaptureMouse(this)) {
        dragMode_ = 2;
    } else if (button == ui::mbRight) {
        hotTab_ = -1;
        FillTabList(tabsItem_);
        PopupDockMenu({-1, -1});
    }
}

// MouseDown has already handled a double click on a tab, so the base class hears only of those
// elsewhere.
void TvzInsideContainer::DblClick() {
    if (TabAt(mouseDownPoint_) < 0) TvzCustomDockingContainer::DblClick();
}

void TvzInsideContainer::MouseMove(ui::TShiftState shift, int x, int y) {
    TvzCustomDockingManager* manager = DockingManager();
    if (dragMode_ != 0 && manager && IsDragShift(shift)) {
        // Smaller movements keep the drag armed, so a slightly unsteady click does not tear the
        // panel off.
        if (Distance(mouseDownPoint_, {x, y}) < manager->Metric(2)) return;
        const int mode = dragMode_;
        // Cleared before the mover starts, so that moves arriving meanwhile cannot start a second
        // drag. The capture is let go for the same handover.
        dragMode_ = 0;
        SetHotTab(-1);
        // The strip shows the drag's start before the drag's own windows take the screen.
        if (mode == 2) DispatchPendingPaints();
        manager->CaptureMouse(nullptr);
        TvzCustomDockingControl* dragged =
            mode == 2 && currentTab_ >= 0 ? children_[static_cast<std::size_t>(currentTab_)] : this;
        if (TvzCustomMover* mover = manager->Mover(dragged))
            mover->StartMove(dragged, ClientToScreen({x, y}));
        return;
    }
    TabButtonsMouse({x, y}, 1);
    SetHotTab(TabAt({x, y}));
    UpdateTabHint({x, y});
    TvzCustomDockingContainer::MouseMove(shift, x, y);
}

// The hot state goes into the measured width of a tab, so the strip is laid out again and not just
// repainted.
void TvzInsideContainer::SetHotTab(int tab) {
    if (tab == hotTab_) return;
    hotTab_ = tab;
    SetTabHint(tab >= 0 ? children_[static_cast<std::size_t>(tab)]->Hint() : std::string());
    LayoutTabs();
    Invalidate();
}

// A hint already on screen is cancelled before the text changes. An empty text leaves ShowHint as
// it was.
void TvzInsideContainer::SetTabHint(const std::string& hint) {
    if (hint == Hint()) return;
    if (ui::Application) ui::Application->CancelHint();
    SetHint(hint);
    if (!hint.empty()) SetShowHint(true);
}

// Runs after SetHotTab in MouseMove, so hotTab_ already fits the point. The hint of a button's
// command goes before the panel's own if the manager shows button hints.
void TvzInsideContainer::UpdateTabHint(ui::TPoint point) {
    // The hint names the panel under the mouse, or the command of the button on its tab.
    const TvzCustomDockingManager* manager = DockingManager();
    for (TvzCustomDockingControl* child : children_)
        if (const TvzDockButton* button = child->CaptionButtons().ButtonAt(point, true)) {
            const TvzCustomDockAction* action = button->Link().Action();
            if (action && manager && manager->ShowDockButtonHint()) return SetTabHint(action->Hint());
        }
    SetTabHint(hotTab_ >= 0 ? children_[static_cast<std::size_t>(hotTab_)]->Hint() : std::string());
}

void TvzInsideContainer::WndProc(ui::TMessage& message) {
    // The cursor left or came in without a move over the strip: the tab under it is hot, if any
    // (one of the panels' windows may have taken the cursor while it stays over a tab).
    if (message.Msg == ui::CM_MOUSELEAVE || message.Msg == ui::CM_MOUSEENTER) {
        const TvzCustomDockingManager* manager = DockingManager();
        // An entering mouse is ignored during a docking operation, while a leaving one always
        // updates the hot tab.
        if (message.Msg == ui::CM_MOUSELEAVE || !manager || !manager->Operation())
            SetHotTab(TabAt(ScreenToClient(ui::TMouse::CursorPos())));
    }
    TvzCustomDockingContainer::WndProc(message);
}

// A release before the drag distance was reached disarms the drag and gives the capture back, and
// is then handled as an ordinary click.
void TvzInsideContainer::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    if (dragMode_ != 0) {
        dragMode_ = 0;
        if (TvzCustomDockingManager* manager = DockingManager()) manager->CaptureMouse(nullptr);
    }
    if (button == ui::mbLeft && TabButtonsMouse({x, y}, 2)) return;
    TvzCustomDockingContainer::MouseUp(button, shift, x, y);
}

// ---- TvzTabHover ----

TvzTabHover::TvzTabHover(std::function<TGuid(ui::TPoint, bool)> hover) : hover_(std::move(hover)) {}

// The timer's callback holds `this`, so it must not outlive the object.
TvzTabHover::~TvzTabHover() {
    ui::Timers().KillTimers(this);
}

// May be called for every move of a drag. The delay starts only when the key changes, so resting
// on one tab lets it run out, while going from one tab to another starts it afresh. The latest
// point is kept even when the key is the same, and the activation uses it.
void TvzTabHover::Over(ui::TPoint screen) {
    point_ = screen;
    const TGuid key = hover_(screen, false);
    if (key == key_) return;
    key_ = key;
    ui::Timers().KillTimers(this);
    if (key_ == TGuid{}) return;
    ui::Timers().SetTimer(this, 1, kDelay, [this] {
        // Stopping the timer first makes it fire once. key_ stays set, so resting longer on the
        // same tab does not start it again.
        ui::Timers().KillTimers(this);
        hover_(point_, true);
    });
}

// Forgetting the key lets a return to the same tab start a new delay.
void TvzTabHover::Leave() {
    ui::Timers().KillTimers(this);
    key_ = {};
}

} // namespace docking
