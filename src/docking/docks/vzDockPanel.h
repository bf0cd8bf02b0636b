// The panel an application docks, and the placeholder of an empty site.
#pragma once

#include "docking/docks/vzDockControl.h"

// The panel an application docks, and the placeholder of an empty site.
namespace docking {

class TvzDockingControl : public TvzCustomDockingControl {
public:
    using TvzCustomDockingControl::TvzCustomDockingControl;
    ~TvzDockingControl() override;

    // Inside a tab container a panel shows its caption when the manager's ShowContainerCaption
    // names the side its tabs are on.
    bool CaptionVisible() const override;
    // Asks OnDockZone about a drop of `source` at a screen point.
    void DockZone(TvzCustomDockingControl* source, ui::TPoint screenPoint, TvzDockingRegionType& region);
    // ShowImage bvDefault follows the manager's choice for captions.
    bool ShowsImage() const override;

    ui::TNotifyEvent OnCreate;  // once its form has loaded
    ui::TNotifyEvent OnDestroy; // before it goes

    std::function<void(TvzDockingControl* sender, TvzCustomDockingControl* source, ui::TPoint point,
                       TvzDockingRegionType& region)>
        OnDockZone;

protected:
    void Loaded() override;
    // A press anywhere on the panel, its caption included, makes it the active panel.
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    // Inside a tab container the frame is drawn as a tab's.
    bool FramedAsTab() const override;
};

// Asks the panels a drop of `source` at `target` concerns about `region` (see OnDockZone): the target
// for any region; for a region inside, also every other panel that would share the tab strip with it,
// those of the target's tab container or, for a target elsewhere, all under it. A panel that refuses
// to be tabbed with refuses it for the containers that hold it too.
void AskDockZone(TvzCustomDockingControl* target, TvzCustomDockingControl* source, ui::TPoint screenPoint,
                 TvzDockingRegionType& region);

// Fills a site that holds no panel: never registered, no caption, takes a drop inside only. It is no
// panel to the user: it never becomes the active one, its right click is the site's, and it shows
// the site's ground.
class TvzWorkspaceControl : public TvzCustomDockingControl {
public:
    using TvzCustomDockingControl::TvzCustomDockingControl;
    bool CaptionVisible() const override { return false; }

protected:
    void WndProc(ui::TMessage& message) override;
    void DoEnter() override {}
    void Paint() override;
};

} // namespace docking
