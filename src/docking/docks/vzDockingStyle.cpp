/*
 * Registers the three drag styles by name in a list built on the first call of DockingStyles, and
 * makes the mover for the style without guides.
 */
#include "docking/docks/vzDockingStyle.h"

#include "docking/docks/vzDockingVS2005.h"

namespace docking::drag {

std::unique_ptr<TvzCustomMover> TvzNativeDockingStyle::CreateMover(TvzCustomDockingManager* manager) {
    return std::make_unique<TvzMover>(manager);
}

TvzDockingStyleList& DockingStyles() {
    // The language runs this initialiser once, even when threads race to the first call.
    static TvzDockingStyleList styles = [] {
        TvzDockingStyleList list;
        list.Add<TvzNativeDockingStyle>("Native");
        list.Add<TvzVS2005DockingStyle>("VS2005");
        list.Add<TvzVSWhidbeyDockingStyle>("VSWhidbey");
        return list;
    }();
    return styles;
}

} // namespace docking::drag
