// The auto-hide zones of a docking site: the hidden panels, their tabs and the slide-out host.
#pragma once

#include "docking/docks/vzDockHideZone.h"
#include "docking/docks/vzDockSite.h"
#include "docking/feedback/vzMaskForms.h"

#include <memory>
#include <vector>

// The hide zones of a docking site as windows see them: the controls hidden on one edge, their tabs,
// and the host the shown panel slides out in.
namespace docking {

class TvzDockingSite;
class TvzDockingHideZone;

// The manager's images as hidden tabs show them (index -1: each tab has its own).
uistyle::TvzImage HiddenTabImages(const TvzCustomDockingManager& manager);

// The window a hidden panel slides out in, over the site's content. Its edge facing the content
// is a splitter.
class TvzAutoHideDockingSite : public TvzCustomDockingSite {
public:
    TvzAutoHideDockingSite(TvzDockingHideZone* zone, TvzCustomDockingSite* site);
    // A panel still out goes back first: the host's window would free it.
    ~TvzAutoHideDockingSite() override;

    TvzDockingHideZone* Zone() const { return zone_; }
    TvzCustomDockingControl* MainItem() const { return mainItem_; }
    // The panel that shows in the host; the one before goes back to the holding site.
    void SetMainItem(TvzCustomDockingControl* control);
    // Places the host at `bounds`; the panel keeps `hideSize` and stays on the inner edge while it
    // is only partly out.
    void Place(const ui::TRect& bounds, int hideSize);
    // Nothing docks into the host by dragging.
    bool CanDock(TvzCustomDockingControl* control) override;
    bool CanUndock(TvzCustomDockingControl*) override { return true; }
    // Where the panel stands inside the host: all but the splitter, at its full size.
    ui::TRect PanelRect() const;
    // The splitter on the edge that faces the content, in client coordinates.
    ui::TRect SplitterRect() const;

protected:
    void Paint() override;
    void Realign() override;
    // Dragging the splitter gives the panel a new hide size; a right press on it offers the manager's
    // splitter menu.
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void WndProc(ui::TMessage& message) override;

private:
    int SplitterThickness() const;
    // The hide size the splitter dropped at `position` (a screen coordinate across the zone) gives.
    int HideSizeAt(int position) const;
    void EndFinishedSplitterDrag();

    TvzDockingHideZone* zone_;
    TvzCustomDockingControl* mainItem_ = nullptr;
    int hideSize_ = 0;
    std::unique_ptr<TvzBarDrag> splitterDrag_;
    TvzCustomDockingManager* dragManager_ = nullptr; // told when the splitter drag ends
};

// One edge of a docking site that holds auto-hidden controls as tabs.
class TvzDockingHideZone {
public:
    TvzDockingHideZone(TvzDockingSite* site, hidezone::TvzZoneEdge edge);
    ~TvzDockingHideZone();
    TvzDockingHideZone(const TvzDockingHideZone&) = delete;
    TvzDockingHideZone& operator=(const TvzDockingHideZone&) = delete;

    hidezone::TvzZoneEdge Edge() const { return edge_; }
    bool Empty() const { return controls_.empty(); }
    const std::vector<TvzCustomDockingControl*>& Controls() const { return controls_; }
    const std::vector<hidezone::TvzHiddenTab>& Tabs() const { return tabs_; }
    TvzCustomDockingControl* TabPanel(int tab) const { return panels_[static_cast<std::size_t>(tab)]; }
    TvzAutoHideDockingSite* Host() const { return host_; }
    hidezone::TvzHideZoneMotion& Motion() { return *motion_; }
    // The panel out of the zone now, none while all are in.
    TvzCustomDockingControl* ShownPanel() const;

    void Add(TvzCustomDockingControl* control);
    void Remove(TvzCustomDockingControl* control);
    // `control` leaves a group of this zone (it is freed or leaves its container): its tabs go, and
    // the host lets it go first when it is out.
    void RemoveFromGroup(TvzCustomDockingControl* control);
    // A group of this zone took in another control: its panels get tabs, behind the active one.
    void GroupChanged() { Rebuild(); }
    // Hides the shown panel and lets every control of the zone go, docked nowhere.
    void Clear();
    // Slides `control` (a hidden tab's panel or a group) out or in.
    void SlideControl(TvzCustomDockingControl* control, bool show, bool immediate);
    // The states of the tabs, and setting them back (read from a layout) for the tabs that exist.
    std::vector<int> TabStates() const;
    void SetTabStates(const std::vector<int>& states);

    ui::TRect StripRect() const;
    void LayoutTabs();
    void Paint(ui::TCanvas& canvas) const;
    // The pointer at a point of the site's client area, moving or pressing.
    void MouseMove(ui::TPoint point);
    void MouseDown(ui::TPoint point);
    // Places the shown host again, after the site changed size.
    void PlaceHost();
    // The user dragged the host's splitter: the shown panel's new hide size, splitter included.
    void PanelResized(int hideSize);
    // What a slid-out panel may take from the site's content.
    int AvailableExtent() const;

private:
    void Rebuild();
    // After the tabs changed: the motion follows the shown panel to its new tab.
    void FollowShownPanel();
    void Process(ui::TPoint point, bool click);
    int Activate(int tab);
    void Enter(int tab);
    void PlaceAt(int extent);
    void Leave();
    int HideSize(int tab) const;
    // The stand-in for a thread-wide mouse hook: the pointer is polled while a tab is hovered or a
    // panel is out, since the panels over the site take its mouse moves.
    void Track(bool on);
    void Poll();

    TvzDockingSite* site_;
    hidezone::TvzZoneEdge edge_;
    std::vector<TvzCustomDockingControl*> controls_;
    std::vector<hidezone::TvzHiddenTab> tabs_;
    std::vector<TvzCustomDockingControl*> panels_; // the leaf panel of each tab
    TvzAutoHideDockingSite* host_;
    std::unique_ptr<hidezone::TvzHideZoneMotion> motion_;
    int hideSize_ = 0;
};

} // namespace docking
