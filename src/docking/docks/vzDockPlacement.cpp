/*
 * Remembers where a control was docked and puts it back there. A place is a container type (1
 * stacks vertically, 2 side by side, 3 tabs, 0 floats), a neighbour's key and an order, 0 before
 * and 1 after that neighbour. Record fills it in while the control is the manager's current
 * operation. RestoreDocked follows the neighbour to something still docked, checks consent and
 * room, and only then moves the control.
 */
#include "docking/docks/vzDockPlacement.h"

#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockSplit.h"
#include "docking/docks/vzDockTabs.h"
#include "platform/rtl/ScopeExit.h"

#include <algorithm>
#include <vector>

namespace docking {

namespace {

// The site a panel without a place goes to: the first one that neither floats nor holds.
TvzCustomDockingSite* MainSite(const TvzCustomDockingManager& manager) {
    // The order of Sites() decides between several candidates. Without one the result is null and
    // RestoreDocked gives up.
    for (TvzCustomDockingSite* site : manager.Sites())
        if (!site->IsFloating() && !site->IsHoldingSite()) return site;
    return nullptr;
}

} // namespace

// Takes over the docked place and its size alone; floating position, state and hideSize stay the
// control's own.
void TvzPlacementInfo::TakePlaceOf(const TvzPlacementInfo& other) {
    containerId = other.containerId;
    order = other.order;
    neighbourKey = other.neighbourKey;
    tabOrientation = other.tabOrientation;
    alignment = other.alignment;
    size = other.size;
}

void TvzPlacementInfo::RecordContainer() {
    TvzCustomDockingContainer* parent = control_->Container();
    // The last panel of an auto-hidden group goes back where the group was docked, as the group would.
    if (parent->ChildCount() == 1 && parent == control_->AutoHideRoot())
        if (const auto* group = dynamic_cast<const TvzPlacementInfo*>(&parent->Placement()))
            return TakePlaceOf(*group);
    // The neighbour before is preferred: a control at index 2 stores child 1 with order 1. The
    // first of several stores child 1 with order 0. An only child has no neighbour and clears the
    // key. The container must not be null, which both calls in Record check.
    const int index = parent->IndexOfChild(control_);
    if (index > 0) {
        neighbourKey = parent->Children(index - 1)->Key();
        order = 1;
    } else if (parent->ChildCount() > 1) {
        neighbourKey = parent->Children(1)->Key();
        order = 0;
    } else {
        neighbourKey = {};
    }
    containerId = parent->TypeId();
    alignment = control_->Alignment();
    if (const auto* tabs = dynamic_cast<const TvzInsideContainer*>(parent))
        tabOrientation = tabs->Orientation();
}

void TvzPlacementInfo::Record() {
    TvzCustomDockingManager* manager = control_->DockingManager();
    // Only the control being operated on records. Others shifted by the same operation keep their
    // places, and a load must not overwrite the places it is reading.
    if (!manager || manager->Operation() != control_ || manager->Loading()) return;
    if (control_->AutoHidden()) {
        // An auto-hidden root keeps the place it was docked at. A panel that leaves an auto-hidden
        // group remembers its place in the group, to go back into it; its size is the group's.
        if (control_->AutoHideRoot() != control_ && control_->Container()) RecordContainer();
        return;
    }
    // RestoreDocked is detaching the control to use the stored place, so container, order and
    // neighbour must stay as they are; just the base part is recorded.
    if (restoring_) {
        TvzCustomPlacementInfo::Record();
        return;
    }
    switch (control_->DockState()) {
    case dsDocked:
        if (control_->Container()) {
            RecordContainer();
        } else {
            // The root of a site has no container to describe, so it is remembered as a tab on the
            // manager's default side.
            containerId = 3;
            tabOrientation = manager->TabOrientation();
        }
        break;
    case dsFloating:
        containerId = 0;
        break;
    case dsHidden:
        break;
    }
    TvzCustomPlacementInfo::Record();
}

void TvzPlacementInfo::ClearHideSizes() {
    hideSize = 0;
    std::vector<TvzCustomDockingControl*> pending{control_};
    while (!pending.empty()) {
        TvzCustomDockingControl* control = pending.back();
        pending.pop_back();
        if (auto* info = dynamic_cast<TvzPlacementInfo*>(&control->Placement())) info->hideSize = 0;
        for (int i = 0; i < control->ChildCount(); ++i)
            pending.push_back(control->Children(i));
    }
}

bool TvzPlacementInfo::CollisionAllowed(TvzCustomDockingControl* anchor) {
    TvzCustomDockingManager* manager = control_->DockingManager();
    // A hint for an edge wins over the stored place. Otherwise type and order choose the region: 2
    // with order 0 gives drtLeft, 1 with order 1 gives drtBottom. OnCollision may then change
    // region and size, and the size is kept only if the region is accepted.
    TvzDockingRegionType region;
    if (restoreHint >= drtLeft && restoreHint <= drtBottom)
        region = static_cast<TvzDockingRegionType>(restoreHint);
    else if (containerId == 3)
        region = order == 0 ? drtInsideBefore : drtInside;
    else if (containerId == 2)
        region = order == 0 ? drtLeft : drtRight;
    else
        region = order == 0 ? drtTop : drtBottom;
    ui::TPoint proposed = size;
    if (manager->OnCollision)
        GuardEvent([&] { manager->OnCollision(manager, control_, anchor, proposed, region); });
    if (!TakeRegion(anchor, region)) return false;
    size = proposed;
    return true;
}

bool TvzPlacementInfo::TakeRegion(TvzCustomDockingControl* anchor, TvzDockingRegionType region) {
    if (region == drtInside || region == drtInsideBefore) {
        // There is no mouse position in a restore, so the panels are asked about the middle of the
        // anchor.
        const ui::TRect& r = anchor->ScreenRect();
        AskDockZone(anchor, control_, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}, region);
    }
    if (region > drtInside && region != drtInsideBefore) return false;
    if (region <= drtBottom) {
        containerId = region == drtLeft || region == drtRight ? 2 : 1;
        // Left and top come before the anchor, so drtTop gives type 1 with order 0. The alignment
        // sum below relies on the edge regions counting from 0 in the same order as the alignments
        // from alnLeft.
        order = region == drtLeft || region == drtTop ? 0 : 1;
        // The old alignment belonged to the old place; the new one is the edge's.
        alignment = static_cast<TvzAlignment>(static_cast<int>(alnLeft) + static_cast<int>(region));
    }
    return true;
}

bool TvzPlacementInfo::RoomFor(const TvzCustomDockingControl* anchor) const {
    const TvzCustomDockingContainer* parent = anchor->Container();
    // Only joining an existing container of the same type shares out its room; any other place is
    // not checked here.
    if (!parent || parent->TypeId() != containerId) return true;
    const bool vertical = containerId == 1;
    const auto extent = [vertical](const ui::TRect& r) { return vertical ? r.Height() : r.Width(); };
    // Client children can shrink, so they count with their minimum, others with their full size.
    // In a parent 600 wide with a fixed child of 200 and a client child of minimum 100, 300
    // remain: a panel wanting 350 still fits if its minimum is 300 or less.
    int room = extent(parent->ScreenRect());
    for (int i = 0; i < parent->ChildCount(); ++i) {
        const TvzCustomDockingControl* child = parent->Children(i);
        if (child->Alignment() != alnClient)
            room -= extent(child->ScreenRect());
        else
            room -= vertical ? child->MinimumHeight() : child->MinimumWidth();
    }
    return room >= (vertical ? size.Y : size.X) ||
           room >= (vertical ? control_->MinHeight() : control_->MinWidth());
}

TvzCustomDockingControl* TvzPlacementInfo::FollowNeighbours(std::vector<TvzPlacementInfo*>& tabmates) {
    const TvzDockingControls& items = control_->DockingManager()->Items();
    // Walks from neighbour to neighbour until one is docked, floating, in a container or
    // auto-hidden. Each hidden one passed hands over its own place: if the control was tabbed with
    // B, and B sat left of C, the control now goes left of C and B becomes a tabmate. `passed`
    // ends the walk when neighbours point at each other.
    std::vector<const TvzCustomDockingControl*> passed{control_};
    bool tabbed = true;
    TvzCustomDockingControl* anchor = items.Find(neighbourKey);
    while (anchor && std::find(passed.begin(), passed.end(), anchor) == passed.end()) {
        if (anchor->DockState() != dsHidden || anchor->Container() || anchor->AutoHidden()) return anchor;
        auto* gone = dynamic_cast<TvzPlacementInfo*>(&anchor->Placement());
        if (!gone || gone->containerId < 1 || gone->containerId > 3) break;
        // Tested before the place is taken over, and once false it stays false: only an unbroken
        // run of tab links from the control yields tabmates.
        tabbed = tabbed && containerId == 3;
        if (tabbed) tabmates.push_back(gone);
        passed.push_back(anchor);
        TakePlaceOf(*gone);
        anchor = items.Find(neighbourKey);
    }
    neighbourKey = {};
    return nullptr;
}

bool TvzPlacementInfo::RestoreDocked() {
    // A false result means the control was not moved, though its stored place may have changed on
    // the way. Every check therefore comes before the detach further down.
    ClearHideSizes();
    TvzCustomDockingManager* manager = control_->DockingManager();
    if (containerId < 1 || containerId > 3 || !manager) return false;
    std::vector<TvzPlacementInfo*> tabmates;
    TvzCustomDockingControl* anchor = FollowNeighbours(tabmates);
    // The tabs whose place it took come back beside it, tabbed with it again.
    const auto gatherTabmates = [&] {
        for (TvzPlacementInfo* mate : tabmates) {
            mate->containerId = 3;
            mate->order = 1;
            mate->neighbourKey = control_->Key();
        }
    };
    // A neighbour in an auto-hidden group takes the control back into the group, hidden with it.
    TvzCustomDockingContainer* hiddenGroup = anchor && anchor->AutoHidden() ? anchor->Container() : nullptr;
    // A group of another type cannot give the remembered place back, so the search goes on to a
    // container that is not hidden.
    if (hiddenGroup && hiddenGroup->TypeId() != containerId) hiddenGroup = nullptr;
    while (!hiddenGroup && anchor && anchor->DockState() == dsHidden)
        anchor = anchor->Container();
    TvzCustomDockingSite* site = nullptr;
    if (!anchor) {
        site = MainSite(*manager);
        if (!site) return false;
        // With no neighbour left, the main site's root serves as anchor and OnCollision has its
        // say. An empty site has no root, and the control becomes it.
        anchor = site->Root();
        if (anchor && !CollisionAllowed(anchor)) return false;
    } else if (!hiddenGroup && containerId == 3 &&
               !TakeRegion(anchor, order == 0 ? drtInsideBefore : drtInside)) {
        return false;
    }
    // Copied before the detach and the docking, so both resizes use this size whatever those steps
    // record.
    const ui::TPoint remembered = size;
    if (Split() && anchor && !hiddenGroup && !RoomFor(anchor)) return false;
    if (!anchor) {
        site->SetRoot(control_);
        control_->ShowInContainer();
        gatherTabmates();
        return true;
    }

    TvzCustomDockingControl* previous = manager->Operation();
    // Nested operations are possible, so the previous one is put back. The lock is released first,
    // while the control is still the current operation.
    manager->SetOperation(control_);
    manager->BeginUpdate(anchor->SiteId());
    bool byRegion = false;
    {
        auto unlock = rtl::ScopeExit([&] {
            manager->EndUpdate();
            manager->SetOperation(previous);
        });
        if (control_->DockState() != dsHidden || control_->Container()) {
            restoring_ = true;
            auto unmark = rtl::ScopeExit([this] { restoring_ = false; });
            control_->Detach(true);
        }
        TvzDocker* docker = manager->Docker(anchor);
        const auto resize = [&] {
            const ui::TRect& r = control_->ScreenRect();
            control_->SetScreenRect(ui::Bounds(r.Left, r.Top, remembered.X, remembered.Y));
        };
        if (hiddenGroup) {
            hiddenGroup->InsertChild(anchor, order == 1, control_);
        } else if (containerId == 3) {
            docker->Dock(order == 0 ? drtInsideBefore : drtInside, control_, false);
            byRegion = true;
            if (auto* tabs = dynamic_cast<TvzInsideContainer*>(control_->Container());
                tabs && tabs->ChildCount() == 2)
                tabs->SetOrientation(tabOrientation);
        } else {
            resize();
            auto* parent = dynamic_cast<TvzSplitContainer*>(anchor->Container());
            // A parent that already splits in the right direction takes the control directly
            // beside the anchor; otherwise the docker docks it at the anchor's edge.
            if (parent && parent->TypeId() == containerId) {
                control_->SetAlignment(order == 0 ? parent->StartSide() : parent->EndSide());
                parent->InsertChild(anchor, order == 1, control_);
                control_->ShowInContainer();
            } else {
                const bool vertical = containerId == 1;
                docker->Dock(vertical ? (order == 0 ? drtTop : drtBottom) : (order == 0 ? drtLeft : drtRight),
                             control_, false);
                byRegion = true;
            }
            // Set again because the insertion may have given the control another size.
            resize();
        }
    }
    if (TvzCustomDockingContainer* parent = control_->Container();
        parent && parent->AlignmentAllowed(alignment))
        control_->SetAlignment(alignment);
    control_->SetPanelState(state);
    gatherTabmates();
    if (byRegion) control_->SetFocus();
    return true;
}

} // namespace docking
