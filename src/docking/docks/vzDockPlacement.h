// Where a docked panel sat, so that showing it again puts it back there.
#pragma once

#include "docking/docks/vzDockControl.h"
#include "docking/styles/vzDockingUI.h"

#include <vector>

// Where a docked panel sat, so that showing it again puts it back there.
namespace docking {

class TvzPlacementInfo : public TvzCustomPlacementInfo {
public:
    using TvzCustomPlacementInfo::TvzCustomPlacementInfo;

    // The class of the container it sat in (0 none, 1 vertical, 2 horizontal, 3 tabs).
    int containerId = 0;
    // 0: before the neighbour, 1: after it.
    int order = 0;
    TGuid neighbourKey{};
    uistyle::TvzTabOrientation tabOrientation = uistyle::dtoTop;
    TvzAlignment alignment = alnClient;
    int hideSize = 0;

    void Record() override;
    bool RestoreDocked() override;
    // Zeroes the hide size here and in every control below the owner.
    void ClearHideSizes();

private:
    // Where the control stands in its container: the container's class, its neighbour and side.
    void RecordContainer();
    // The place `other` remembers becomes this control's: class, side, neighbour, tabs, alignment, size.
    void TakePlaceOf(const TvzPlacementInfo& other);
    // The neighbour to go back to. A neighbour that went out of every container as well hands on the
    // place it remembered, up to the first one still there; none when the trail ends. Those passed that
    // were tabs with the control, directly or through others passed, are added to `tabmates`.
    TvzCustomDockingControl* FollowNeighbours(std::vector<TvzPlacementInfo*>& tabmates);
    // Asks the manager whether the control may go next to `anchor`; may change class and order.
    bool CollisionAllowed(TvzCustomDockingControl* anchor);
    // The panels at `anchor` have their say on `region` (a panel may refuse to be tabbed with);
    // false when it no longer docks, else class and order follow an edge it became.
    bool TakeRegion(TvzCustomDockingControl* anchor, TvzDockingRegionType region);
    // False when the anchor's split container has too little room left for the control.
    bool RoomFor(const TvzCustomDockingControl* anchor) const;
    bool Split() const { return containerId == 1 || containerId == 2; }

    // Set while the control leaves its floating form to go back: the docked place stays.
    bool restoring_ = false;
};

} // namespace docking
