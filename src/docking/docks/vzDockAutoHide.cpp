/*
 * Collapses panels into tabs at the edge of a docking site and slides them out over it. A zone
 * turns pointer positions, from mouse events and a poll timer, into tab numbers for a motion
 * object, which calls back to activate a tab, to put its panel into the host site, to place the
 * host at an extent and to take the panel away again. The host also draws and drags the splitter
 * that sets the hide size. tabs_ and panels_ run in parallel by index, so both must change
 * together.
 */
#include "docking/docks/vzDockAutoHide.h"

#include "docking/docks/vzDockControl.h"
#include "docking/docks/vzDockingSite.h"
#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockPlacement.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/controls/Mouse.h"
#include "platform/ui/controls/Timers.h"

#include <algorithm>

namespace docking {

using namespace hidezone;

namespace {

bool Vertical(TvzZoneEdge edge) {
    return edge == zeLeft || edge == zeRight;
}

// The zone that polls the pointer; one at a time, like a thread's mouse hook.
TvzDockingHideZone* tracking = nullptr;
constexpr ui::TTimerId kPollTimer = 1;

// Gathers, in child order, the controls that are not containers; an empty container adds none.
void CollectLeaves(TvzCustomDockingControl* control, std::vector<TvzCustomDockingControl*>& leaves) {
    if (!control->IsContainer()) {
        leaves.push_back(control);
        return;
    }
    for (int i = 0; i < control->ChildCount(); ++i)
        CollectLeaves(control->Children(i), leaves);
}

} // namespace

// ---- TvzAutoHideDockingSite ----

TvzAutoHideDockingSite::TvzAutoHideDockingSite(TvzDockingHideZone* zone, TvzCustomDockingSite* site)
    : TvzCustomDockingSite(nullptr), zone_(zone) {
    SetAutoConstraints(false);
    SetParent(site);
    SetVisible(false);
}

TvzAutoHideDockingSite::~TvzAutoHideDockingSite() {
    // dragManager_ is set only during a splitter drag. If the host goes in the middle of one, the
    // manager's flag must still be cleared.
    if (dragManager_) dragManager_->SetHideSplitterDragging(false);
    // Hands the panel back, so that it does not stay the child of a host being destroyed.
    SetMainItem(nullptr);
}

// The host takes its panel through SetMainItem alone and is no target for docking.
bool TvzAutoHideDockingSite::CanDock(TvzCustomDockingControl*) {
    throw EvzDocking(texts::sInvisibleDockTarget);
}

void TvzAutoHideDockingSite::SetMainItem(TvzCustomDockingControl* control) {
    if (control == mainItem_) return;
    if (TvzCustomDockingControl* old = mainItem_) {
        // Cleared before the parent changes, so that whatever runs during the change finds no main
        // item here.
        mainItem_ = nullptr;
        TvzCustomDockingManager* manager = old->DockingManager();
        // The old panel waits in the manager's holding site. With no manager, or one being
        // destroyed, it is left without a parent.
        old->SetParent(manager && !manager->IsDestroying() ? manager->HoldingSite() : nullptr);
    }
    mainItem_ = control;
    if (!control) return;
    control->SetParent(this);
    control->ShowInContainer();
    Realign();
}

// Zero without a panel, manager or style; the panel then fills the hide size and no bar is left.
int TvzAutoHideDockingSite::SplitterThickness() const {
    uistyle::TvzDockingUIStyle* style =
        mainItem_ && mainItem_->DockingManager() ? mainItem_->DockingManager()->Style() : nullptr;
    return style ? (Vertical(zone_->Edge()) ? style->SplitterWidth() : style->SplitterHeight()) : 0;
}

// The panel keeps its full size and lies against the splitter on the inner side, so it slides with
// the moving edge and is not squeezed. For a left zone with hide size 200, a splitter of 4 and a
// host 100 wide so far, the panel is 196 wide and reaches from -100 to 96; the bar takes 96 to
// 100.
ui::TRect TvzAutoHideDockingSite::PanelRect() const {
    const ui::TRect client = ClientRect();
    const int across = SplitterThickness();
    const int size = std::max(0, hideSize_ - across);
    switch (zone_->Edge()) {
    case zeLeft:
        return {client.Right - across - size, client.Top, client.Right - across, client.Bottom};
    case zeTop:
        return {client.Left, client.Bottom - across - size, client.Right, client.Bottom - across};
    case zeRight:
        return {client.Left + across, client.Top, client.Left + across + size, client.Bottom};
    case zeBottom:
        return {client.Left, client.Top + across, client.Right, client.Top + across + size};
    }
    return client;
}

void TvzAutoHideDockingSite::Place(const ui::TRect& bounds, int hideSize) {
    // Must precede Realign, which computes the panel's place from it. While sliding, the bounds
    // are smaller than the hide size.
    hideSize_ = hideSize;
    SetBoundsRect(bounds);
    Realign();
    SetVisible(true);
    BringToFront();
}

void TvzAutoHideDockingSite::Realign() {
    if (mainItem_) LayTreeIn(mainItem_, PanelRect());
}

// What the panel leaves free on the inner side. Taken from PanelRect, so that painting, hit
// testing and layout agree on the bar.
ui::TRect TvzAutoHideDockingSite::SplitterRect() const {
    const ui::TRect panel = PanelRect();
    ui::TRect splitter = ClientRect();
    switch (zone_->Edge()) {
    case zeLeft:
        splitter.Left = panel.Right;
        break;
    case zeTop:
        splitter.Top = panel.Bottom;
        break;
    case zeRight:
        splitter.Right = panel.Left;
        break;
    case zeBottom:
        splitter.Bottom = panel.Top;
        break;
    }
    return splitter;
}

void TvzAutoHideDockingSite::Paint() {
    TvzCustomDockingSite::Paint();
    if (!mainItem_ || !mainItem_->DockingManager()) return;
    mainItem_->DockingManager()->Style()->PaintSplitter(
        *Canvas(), SplitterRect(), Vertical(zone_->Edge()) ? uistyle::spoVertical : uistyle::spoHorizontal);
}

int TvzAutoHideDockingSite::HideSizeAt(int position) const {
    // The bar's outer side, where the splitter meets the panel, stays as thick as before.
    const ui::TRect host = ui::Bounds(ClientOrigin().X, ClientOrigin().Y, ClientWidth(), ClientHeight());
    // The position is the middle of the bar in screen coordinates, the result the panel and bar
    // together. For a left host starting at 50, a bar of 4 and position 248 this is 248 - 2 + 4 -
    // 50 = 200. Right and bottom zones measure from the far side.
    const int half = SplitterThickness() / 2;
    switch (zone_->Edge()) {
    case zeLeft:
        return position - half + SplitterThickness() - host.Left;
    case zeTop:
        return position - half + SplitterThickness() - host.Top;
    case zeRight:
        return host.Right - (position - half);
    case zeBottom:
        return host.Bottom - (position - half);
    }
    return hideSize_;
}

void TvzAutoHideDockingSite::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    TvzCustomDockingManager* manager = mainItem_ ? mainItem_->DockingManager() : nullptr;
    if (button == ui::mbRight && manager && SplitterRect().Contains({x, y})) {
        TvzCustomDockingSite::MouseDown(button, shift, x, y);
        manager->DoSplitterPopup(mainItem_, shift, ClientToScreen({x, y}));
        return;
    }
    // CaptureMouse comes last in the chain, so that the mouse is captured only when a drag does
    // start.
    if (button != ui::mbLeft || splitterDrag_ || !manager || !SplitterRect().Contains({x, y}) ||
        !manager->CaptureMouse(this)) {
        TvzCustomDockingSite::MouseDown(button, shift, x, y);
        return;
    }
    const ui::TRect bar = SplitterRect();
    const ui::TPoint origin = ClientOrigin();
    const ui::TRect screenBar = ui::OffsetRect(bar, origin.X, origin.Y);
    // From the panel's minimum to all the zone may take.
    const int along = Vertical(zone_->Edge()) ? bar.Width() : bar.Height();
    // Both limits are hide sizes, bar included. Where the free area is smaller than the panel's
    // minimum, the upper limit is raised to the lower one, so the range is never inverted.
    const int least =
        along + (Vertical(zone_->Edge()) ? mainItem_->MinimumWidth() : mainItem_->MinimumHeight());
    const int most = std::max(least, zone_->AvailableExtent());
    const ui::TRect host = ui::Bounds(origin.X, origin.Y, ClientWidth(), ClientHeight());
    const int half = along / 2;
    // The limits are positions of the bar's middle, the inverse of HideSizeAt. With a left host at
    // 50, a bar of 4 and a least size of 100, the minimum is 50 + 100 - 4 + 2 = 148, and
    // HideSizeAt(148) gives 100 again. Right and bottom zones grow toward smaller coordinates, so
    // there the largest size gives the minimum.
    int minimum = 0, maximum = 0;
    switch (zone_->Edge()) {
    case zeLeft:
        minimum = host.Left + least - along + half, maximum = host.Left + most - along + half;
        break;
    case zeTop:
        minimum = host.Top + least - along + half, maximum = host.Top + most - along + half;
        break;
    case zeRight:
        minimum = host.Right - most + half, maximum = host.Right - least + half;
        break;
    case zeBottom:
        minimum = host.Bottom - most + half, maximum = host.Bottom - least + half;
        break;
    }
    manager->SetHideSplitterDragging(true);
    // Kept apart from the panel, which may have left the host by the time the drag ends.
    dragManager_ = manager;
    splitterDrag_ =
        std::make_unique<TvzBarDrag>(this, screenBar, Vertical(zone_->Edge()), minimum, maximum,
                                     [this](int position) { zone_->PanelResized(HideSizeAt(position)); });
}

void TvzAutoHideDockingSite::MouseMove(ui::TShiftState shift, int x, int y) {
    // During a drag neither the base class nor the zone sees the move, so the pointer cannot start
    // or end a slide.
    if (splitterDrag_) {
        splitterDrag_->MouseMove(ClientToScreen({x, y}), shift.Contains(ui::ssLeft));
        EndFinishedSplitterDrag();
        return;
    }
    TvzCustomDockingSite::MouseMove(shift, x, y);
    if (TvzCustomDockingManager* manager = mainItem_ ? mainItem_->DockingManager() : nullptr) {
        // Left and right zones size across, top and bottom ones up and down.
        const bool over = SplitterRect().Contains({x, y});
        SetCursor(!over                     ? ui::crDefault
                  : Vertical(zone_->Edge()) ? manager->SplitterHCursor()
                                            : manager->SplitterVCursor());
    }
    // The zone works in the site's coordinates. It has to hear of moves over the host too, to
    // count the pointer as still on the shown tab.
    zone_->MouseMove(Parent()->ScreenToClient(ClientToScreen({x, y})));
}

void TvzAutoHideDockingSite::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) {
    if (splitterDrag_ && button == ui::mbLeft) {
        splitterDrag_->MouseUp(ClientToScreen({x, y}));
        EndFinishedSplitterDrag();
        return;
    }
    TvzCustomDockingSite::MouseUp(button, shift, x, y);
}

void TvzAutoHideDockingSite::WndProc(ui::TMessage& message) {
    // The drag sees each message first; one that cancels it is used up here.
    if (splitterDrag_ && splitterDrag_->Cancels(message)) {
        EndFinishedSplitterDrag();
        return;
    }
    TvzCustomDockingSite::WndProc(message);
}

// Runs after a call into the drag has returned, so that the drag object is not deleted while one
// of its own methods runs.
void TvzAutoHideDockingSite::EndFinishedSplitterDrag() {
    if (!splitterDrag_ || !splitterDrag_->Finished()) return;
    splitterDrag_.reset();
    if (dragManager_) dragManager_->SetHideSplitterDragging(false);
    dragManager_ = nullptr;
}

// ---- TvzDockingHideZone ----

TvzDockingHideZone::TvzDockingHideZone(TvzDockingSite* site, TvzZoneEdge edge)
    : site_(site), edge_(edge), host_(new TvzAutoHideDockingSite(this, site)) {
    // The motion reaches the zone only through these functions and so deals in tab numbers and
    // extents, not in controls. Without a manager its three questions are answered with no.
    TvzZoneHost host;
    host.activate = [this](int tab) { return Activate(tab); };
    host.enter = [this](int tab) { Enter(tab); };
    host.place = [this](int extent) { PlaceAt(extent); };
    host.leave = [this] { Leave(); };
    host.shownIsActive = [this] {
        TvzCustomDockingManager* manager = site_->DockingManager();
        return manager && ShownPanel() && manager->ActiveControl() == ShownPanel();
    };
    host.busy = [this] {
        TvzCustomDockingManager* manager = site_->DockingManager();
        return manager && manager->Operation() != nullptr;
    };
    host.dragging = [this] {
        TvzCustomDockingManager* manager = site_->DockingManager();
        return manager && manager->DragRunning();
    };
    motion_ = std::make_unique<TvzHideZoneMotion>(std::move(host), site->HideMotion());
}

TvzDockingHideZone::~TvzDockingHideZone() {
    // The static pointer must not be left on a zone that is gone.
    Track(false);
    ui::Timers().KillTimers(this);
}

TvzCustomDockingControl* TvzDockingHideZone::ShownPanel() const {
    return host_->MainItem();
}

// Makes one tab for each leaf of every control in the zone. The new lists are built aside, because
// the old ones are still searched for the states to keep.
void TvzDockingHideZone::Rebuild() {
    std::vector<TvzHiddenTab> tabs;
    std::vector<TvzCustomDockingControl*> panels;
    for (TvzCustomDockingControl* control : controls_) {
        std::vector<TvzCustomDockingControl*> leaves;
        CollectLeaves(control, leaves);
        auto* tabsContainer = dynamic_cast<TvzInsideContainer*>(control);
        // A group already here keeps its active tab; a new one starts at its current tab.
        const bool knownGroup = std::any_of(tabs_.begin(), tabs_.end(),
                                            [control](const TvzHiddenTab& t) { return t.group == control; });
        // -1 matches no index, so a leaf that joins a known group never becomes a second active
        // tab. A new group without a tab container starts with its first leaf.
        const int active = knownGroup ? -1 : tabsContainer ? std::max(0, tabsContainer->CurrentTab()) : 0;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            TvzHiddenTab tab;
            tab.group = control;
            tab.caption = rtl::Utf8ToUtf16(leaves[i]->Caption());
            tab.imageIndex = leaves[i]->ImageIndex();
            // The place found in the old panel list is also the index of the old tab.
            const auto known = std::find(panels_.begin(), panels_.end(), leaves[i]);
            if (known != panels_.end())
                tab.state = tabs_[static_cast<std::size_t>(known - panels_.begin())].state;
            else
                tab.state = static_cast<int>(i) == active ? kActiveTabState : 0;
            tabs.push_back(tab);
            panels.push_back(leaves[i]);
        }
    }
    tabs_ = std::move(tabs);
    panels_ = std::move(panels);
    FollowShownPanel();
    LayoutTabs();
}

// Tab numbers shift when the lists change, while the panel that is out stays the same. With panels
// A, B and C and C out as 2, the removal of A makes it 1, and the motion has to be told. A panel
// without a tab is hidden at once.
void TvzDockingHideZone::FollowShownPanel() {
    TvzCustomDockingControl* shown = ShownPanel();
    if (!shown) return;
    const auto tab = std::find(panels_.begin(), panels_.end(), shown);
    if (tab == panels_.end())
        motion_->HideAtOnce();
    else
        motion_->Renumbered(static_cast<int>(tab - panels_.begin()));
}

void TvzDockingHideZone::Add(TvzCustomDockingControl* control) {
    controls_.push_back(control);
    Rebuild();
}

void TvzDockingHideZone::Remove(TvzCustomDockingControl* control) {
    const auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    // Hidden before the lists change, while the motion's tab number still fits. The second test
    // catches a shown panel that is only a part of the removed group.
    if (TvzCustomDockingControl* shown = ShownPanel();
        shown && (shown == control || shown->AutoHideRoot() == control))
        motion_->HideAtOnce();
    controls_.erase(it);
    Rebuild();
}

void TvzDockingHideZone::RemoveFromGroup(TvzCustomDockingControl* control) {
    // Climbs from the panel through its containers, the panel itself included. Null gives false,
    // so the test also holds when nothing is shown.
    const auto inside = [control](const TvzCustomDockingControl* panel) {
        for (const TvzCustomDockingControl* c = panel; c; c = c->Container())
            if (c == control) return true;
        return false;
    };
    if (inside(ShownPanel())) motion_->HideAtOnce();
    // Runs backward, so that erasing an entry does not move those still to be looked at.
    for (std::size_t i = panels_.size(); i-- > 0;) {
        if (!inside(panels_[i])) continue;
        const void* group = tabs_[i].group;
        const bool active = tabs_[i].state == kActiveTabState;
        panels_.erase(panels_.begin() + static_cast<std::ptrdiff_t>(i));
        tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(i));
        // The group keeps an active tab: the first of those left.
        const auto first = std::find_if(tabs_.begin(), tabs_.end(),
                                        [group](const TvzHiddenTab& t) { return t.group == group; });
        // The chosen tab may itself be due for removal later in the loop; it then passes the
        // active state on in the same way.
        if (active && first != tabs_.end()) first->state = kActiveTabState;
    }
    FollowShownPanel();
    LayoutTabs();
}

void TvzDockingHideZone::Clear() {
    motion_->HideAtOnce();
    Track(false);
    // Leaving changes the list: take the last control before it goes.
    while (!controls_.empty()) {
        TvzCustomDockingControl* control = controls_.back();
        control->LeaveHideZone(false);
        // Without this step a control that stays in the list would keep the loop running forever.
        if (!controls_.empty() && controls_.back() == control)
            controls_.pop_back(); // it did not leave by itself
    }
    Rebuild();
}

void TvzDockingHideZone::SlideControl(TvzCustomDockingControl* control, bool show, bool immediate) {
    // A leaf is found directly. A group has no entry of its own, so the first of its tabs stands
    // for it, whichever one is active.
    auto tab = std::find(panels_.begin(), panels_.end(), control);
    if (tab == panels_.end()) {
        const auto first = std::find_if(tabs_.begin(), tabs_.end(),
                                        [control](const TvzHiddenTab& t) { return t.group == control; });
        if (first == tabs_.end()) return;
        tab = panels_.begin() + (first - tabs_.begin());
    }
    if (!show) {
        // A request to hide a panel other than the one that is out is ignored.
        if (*tab == ShownPanel()) motion_->SlideIn(immediate);
        return;
    }
    const int index = static_cast<int>(tab - panels_.begin());
    // Activate marks the tab and returns its hide size, the extent to slide to.
    motion_->SlideOut(index, Activate(index), immediate);
}

std::vector<int> TvzDockingHideZone::TabStates() const {
    std::vector<int> states;
    for (const TvzHiddenTab& tab : tabs_)
        states.push_back(tab.state);
    return states;
}

void TvzDockingHideZone::SetTabStates(const std::vector<int>& states) {
    // Stops at the shorter list: with three tabs and two states the third tab keeps its own.
    for (std::size_t i = 0; i < tabs_.size() && i < states.size(); ++i)
        tabs_[i].state = states[i];
    LayoutTabs();
}

uistyle::TvzImage HiddenTabImages(const TvzCustomDockingManager& manager) {
    // Where the manager shows images: 0 captions, 1 tabs, 2 hidden tabs.
    constexpr int kImagesOnHiddenTabs = 2;
    return {manager.Images(), -1, manager.ShowsImagesOn(kImagesOnHiddenTabs)};
}

ui::TRect TvzDockingHideZone::StripRect() const {
    return site_->Ring().Strip(edge_, site_->ClientRect());
}

// Hit testing and painting work from tabs_, so this has to run after each change to the tabs or
// their states.
void TvzDockingHideZone::LayoutTabs() {
    TvzCustomDockingManager* manager = site_->DockingManager();
    if (!manager || tabs_.empty()) return;
    hidezone::LayoutTabs(tabs_, manager->AutoHideCaptions(),
                         StyleTabMetrics(*manager->Style(), edge_, site_->Ring(), HiddenTabImages(*manager)));
}

void TvzDockingHideZone::Paint(ui::TCanvas& canvas) const {
    TvzCustomDockingManager* manager = site_->DockingManager();
    if (Empty() || !manager) return;
    PaintZone(*manager->Style(), canvas, edge_, StripRect(), tabs_, HiddenTabImages(*manager));
}

void TvzDockingHideZone::Process(ui::TPoint point, bool click) {
    if (Empty()) return;
    int tab = TabAt(tabs_, edge_, StripRect(), point);
    // Over the visible host the pointer counts as being on the shown tab; otherwise moving from
    // the tab onto its panel would look like leaving.
    if (tab < 0 && motion_->Shown() >= 0 && host_->Visible() && host_->BoundsRect().Contains(point))
        tab = motion_->Shown();
    motion_->Process(tab, click);
    // Polling goes on while a tab is hovered or a panel is out, because a pointer that leaves the
    // site need not send it another move.
    Track(motion_->Hovered() >= 0 || motion_->Shown() >= 0);
}

void TvzDockingHideZone::MouseMove(ui::TPoint point) {
    Process(point, false);
}

void TvzDockingHideZone::MouseDown(ui::TPoint point) {
    if (Empty() || !StripRect().Contains(point)) return;
    Process(point, true);
    TvzCustomDockingManager* manager = site_->DockingManager();
    if (manager && manager->AutoHideStartAction() == ahsClick) return;
    // Unless panels start on a click, a press on the strip gives the focus to the panel that is
    // out, if there is one.
    if (TvzCustomDockingControl* shown = ShownPanel()) shown->SetFocus();
}

int TvzDockingHideZone::Activate(int tab) {
    // Done first, so that panels of the site's other zones give way before this one comes out.
    site_->HideOtherZones(this);
    const void* group = tabs_[static_cast<std::size_t>(tab)].group;
    // Keeps one active tab in the group: the others go to 0 before this one is set, and tabs of
    // other groups are left alone.
    if (tabs_[static_cast<std::size_t>(tab)].state != kActiveTabState) {
        for (TvzHiddenTab& other : tabs_)
            if (other.group == group) other.state = 0;
        tabs_[static_cast<std::size_t>(tab)].state = kActiveTabState;
        LayoutTabs();
    }
    site_->Invalidate();
    return HideSize(tab);
}

int TvzDockingHideZone::HideSize(int tab) const {
    TvzCustomDockingControl* panel = TabPanel(tab);
    auto* own = dynamic_cast<TvzPlacementInfo*>(&panel->Placement());
    // The group is stored as a const void pointer. Rebuild fills it with docking controls only,
    // which is what makes the cast back valid.
    auto* group = dynamic_cast<TvzPlacementInfo*>(
        &static_cast<TvzCustomDockingControl*>(const_cast<void*>(tabs_[static_cast<std::size_t>(tab)].group))
             ->Placement());
    // A panel without placement data of this type counts as having hide size 0, and for a missing
    // group placement one made from the panel steps in.
    int size = HideSizeFor(edge_, own ? own->hideSize : 0, group ? *group : TvzPlacementInfo(panel));
    // A size beyond the free area is cut to it, and remembered so.
    const int available = AvailableExtent();
    if (size > available) {
        size = available;
        if (own) own->hideSize = size;
    }
    return size;
}

void TvzDockingHideZone::Enter(int tab) {
    host_->SetMainItem(TabPanel(tab));
}

void TvzDockingHideZone::PlaceAt(int extent) {
    // Worked out again at each step, as the free area may have shrunk during the slide. With an
    // extent of 200 and a hide size now cut to 150, the host gets 150.
    hideSize_ = motion_->Shown() >= 0 ? HideSize(motion_->Shown()) : 0;
    // The host is never larger than its panel: a hide size cut meanwhile cuts the host too.
    host_->Place(site_->Ring().HostBounds(edge_, site_->ClientRect(), std::min(extent, hideSize_)),
                 hideSize_);
    // A slide started by code, with no pointer on a tab, needs the polling as well.
    Track(true);
}

void TvzDockingHideZone::PanelResized(int hideSize) {
    const int shown = motion_->Shown();
    if (shown < 0) return;
    // The wish is stored first and HideSize then cuts it to the free area; the immediate slide
    // places the host without animation.
    if (auto* own = dynamic_cast<TvzPlacementInfo*>(&TabPanel(shown)->Placement())) own->hideSize = hideSize;
    motion_->SlideOut(shown, HideSize(shown), true);
}

int TvzDockingHideZone::AvailableExtent() const {
    return site_->Ring().AvailableExtent(edge_, site_->ClientRect());
}

// Fits the host to the site's present client area, and does nothing while no panel is out. A
// running slide keeps its extent.
void TvzDockingHideZone::PlaceHost() {
    const int shown = motion_->Shown();
    if (!host_->Visible() || shown < 0) return;
    // A panel all the way out takes its hide size again, as far as the site has room now.
    if (motion_->SlidingOut() || motion_->SlidingIn())
        PlaceAt(motion_->Extent());
    else
        motion_->SlideOut(shown, HideSize(shown), true);
}

// Undoes Enter and PlaceAt: polling stops, SetMainItem gives the panel back, and the host is
// hidden and shrunk to an empty rectangle.
void TvzDockingHideZone::Leave() {
    Track(false);
    host_->SetMainItem(nullptr);
    host_->SetVisible(false);
    host_->SetBoundsRect({});
}

void TvzDockingHideZone::Track(bool on) {
    if (on) {
        if (tracking == this) return;
        // The former zone gives up its timer before this one takes over, so no two zones poll at
        // once.
        if (tracking) tracking->Track(false);
        tracking = this;
        ui::Timers().SetTimer(this, kPollTimer, TvzHideZoneMotion::kStepInterval, [this] { Poll(); });
        return;
    }
    // A zone that is not polling must not clear the pointer while another zone holds it.
    if (tracking != this) return;
    tracking = nullptr;
    ui::Timers().KillTimer(this, kPollTimer);
}

// Takes the same path as a mouse move and never counts as a click.
void TvzDockingHideZone::Poll() {
    Process(site_->ScreenToClient(ui::TMouse::CursorPos()), false);
}

} // namespace docking
