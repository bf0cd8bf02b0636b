/*
 * Lays out auto-hide strips and their tabs, paints them, and slides a hidden panel in and out. The
 * ring's rectangles decide where strips and host stand; LayoutTabs must run before TabRect, TabAt
 * or PaintZone, which read the offsets it stores in the tabs. TvzHideZoneMotion takes the tab
 * under the pointer through Process and acts on the zone through the host callbacks. Its timers
 * are part of its state, since whether a slide or a delay is under way is read from the timer
 * service.
 */
#include "docking/docks/vzDockHideZone.h"

#include "platform/ui/controls/Timers.h"

#include <algorithm>

namespace docking::hidezone {

// ---- Geometry ----

ui::TRect TvzZoneRing::Strip(TvzZoneEdge edge, const ui::TRect& client) const {
    // The top strip takes the full width and the others give way to it. In an 800 by 600 client
    // with 20-pixel strips at left and top, the left strip is {0, 20, 20, 600}. Whether `edge`
    // itself holds anything is not asked, so an empty zone gets a strip too.
    const int t = thickness;
    switch (edge) {
    case zeLeft:
        return {client.Left, client.Top + (Holds(zeTop) ? t : 0), client.Left + t, client.Bottom};
    case zeTop:
        return {client.Left, client.Top, client.Right, client.Top + t};
    case zeRight:
        return {client.Right - t, client.Top + (Holds(zeTop) ? t : 0), client.Right, client.Bottom};
    case zeBottom:
        return {client.Left + (Holds(zeLeft) ? t : 0), client.Bottom - t,
                client.Right - (Holds(zeRight) ? t : 0), client.Bottom};
    }
    return {};
}

ui::TRect TvzZoneRing::Content(const ui::TRect& client) const {
    const int t = thickness;
    return {client.Left + (Holds(zeLeft) ? t : 0), client.Top + (Holds(zeTop) ? t : 0),
            client.Right - (Holds(zeRight) ? t : 0), client.Bottom - (Holds(zeBottom) ? t : 0)};
}

int TvzZoneRing::AvailableExtent(TvzZoneEdge edge, const ui::TRect& client) const {
    const ui::TRect content = Content(client);
    // Strips thicker than a small client would make the content negative; the panel then gets 0.
    return std::max(0, edge == zeLeft || edge == zeRight ? content.Width() : content.Height());
}

ui::TRect TvzZoneRing::HostBounds(TvzZoneEdge edge, const ui::TRect& client, int extent) const {
    const ui::TRect strip = Strip(edge, client);
    const ui::TRect content = Content(client);
    // A panel wider than the content is cut to it, so it cannot cover the strip opposite.
    extent = std::min(extent, AvailableExtent(edge, client));
    switch (edge) {
    case zeLeft:
        // The side strips run down to the client's bottom, so the host takes content.Bottom to
        // stay above a bottom strip. The top host likewise takes its sides from the content, as
        // its strip spans the corners.
        return {strip.Right, strip.Top, strip.Right + extent, content.Bottom};
    case zeTop:
        return {content.Left, strip.Bottom, content.Right, strip.Bottom + extent};
    case zeRight:
        return {strip.Left - extent, strip.Top, strip.Left, content.Bottom};
    case zeBottom:
        return {strip.Left, strip.Top - extent, strip.Right, strip.Top};
    }
    return {};
}

int HideSizeFor(int orientation, int stored, const TvzPlacementInfo& group) {
    if (orientation < zeLeft || orientation > zeBottom)
        throw rtl::EAssertionFailed("No hide zone on that side");
    // Zero means that no size was stored, so a size of 0 cannot be kept this way.
    if (stored != 0) return stored;
    const ui::TPoint size = group.alignment != alnClient ? group.size : group.floatSize;
    return orientation == zeLeft || orientation == zeRight ? size.X : size.Y;
}

// ---- Tabs ----

void LayoutTabs(std::vector<TvzHiddenTab>& tabs, TvzAutoHideCaptions captions, const TvzTabMetrics& metrics) {
    int offset = metrics.firstOffset;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        TvzHiddenTab& tab = tabs[i];
        // Only neighbours are compared, so the tabs of a group must stand together; a group split
        // by another counts as two. A group of one tab is htpFirst.
        const bool startsGroup = i == 0 || tabs[i - 1].group != tab.group;
        const bool groupGoesOn = i + 1 < tabs.size() && tabs[i + 1].group == tab.group;
        tab.position = startsGroup ? htpFirst : groupGoesOn ? htpMiddle : htpLast;
        // Without a showsImage callback no tab counts as bare.
        const bool bare = metrics.showsImage && !metrics.showsImage(tab);
        tab.showCaption =
            captions == ahcAll || (captions == ahcActiveOnly && (tab.state == kActiveTabState || bare));
        if (startsGroup && i > 0) offset += metrics.groupGap;
        tab.left = offset;
        // The width callback reads showCaption, so this call must follow the lines that set it.
        // With a first offset of 4, a gap of 8 and widths of 20, two tabs of one group and one of
        // the next start at 4, 24 and 52.
        tab.width = metrics.width(tab);
        offset += tab.width;
    }
}

ui::TRect TabRect(const TvzHiddenTab& tab, TvzZoneEdge edge, const ui::TRect& strip) {
    const bool vertical = edge == zeLeft || edge == zeRight;
    const int length = vertical ? strip.Height() : strip.Width();
    // Only the start is tested: on a strip 100 long, a tab at 90 with width 30 keeps its full
    // rectangle up to 120.
    if (tab.left >= length) return {};
    if (vertical) return {strip.Left, strip.Top + tab.left, strip.Right, strip.Top + tab.left + tab.width};
    return {strip.Left + tab.left, strip.Top, strip.Left + tab.left + tab.width, strip.Bottom};
}

int TabAt(const std::vector<TvzHiddenTab>& tabs, TvzZoneEdge edge, const ui::TRect& strip, ui::TPoint point) {
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (TabRect(tabs[i], edge, strip).Contains(point)) return static_cast<int>(i);
    }
    return -1;
}

TvzTabMetrics StyleTabMetrics(const uistyle::TvzDockingUIStyle& style, TvzZoneEdge edge,
                              const TvzZoneRing& ring, const uistyle::TvzImage& image) {
    const bool vertical = edge == zeLeft || edge == zeRight;
    TvzTabMetrics metrics;
    // The top strip runs over the corner above the left strip, so its first tab has to skip that
    // thickness. The bottom strip already starts beside the left one and needs no such step.
    metrics.firstOffset =
        style.GetMetric(vertical ? 9 : 8) + (edge == zeTop && ring.Holds(zeLeft) ? ring.thickness : 0);
    metrics.groupGap = 2 * style.GetMetric(4);
    // The style is held by reference and the image by value, so the returned metrics must not be
    // used after the style is gone.
    metrics.width = [&style, image](const TvzHiddenTab& tab) {
        return style.GetHiddenTabWidth(tab.caption, uistyle::TvzTabItemState(tab.state),
                                       uistyle::TvzImage{image.images, tab.imageIndex, image.show},
                                       tab.showCaption);
    };
    metrics.showsImage = [image](const TvzHiddenTab& tab) {
        return uistyle::TvzImage{image.images, tab.imageIndex, image.show}.Valid();
    };
    return metrics;
}

void PaintZone(uistyle::TvzDockingUIStyle& style, ui::TCanvas& canvas, TvzZoneEdge edge,
               const ui::TRect& strip, const std::vector<TvzHiddenTab>& tabs,
               const uistyle::TvzImage& image) {
    // The edge is cast by number, so TvzZoneEdge and the style's orientation must keep the same
    // order.
    const auto orientation = uistyle::TvzHideZoneOrientation(edge);
    style.DrawHideZone(canvas, strip, orientation, strip);
    for (const TvzHiddenTab& tab : tabs) {
        const ui::TRect rect = TabRect(tab, edge, strip);
        // Offsets grow along the strip, so the tabs after this one would start past the end too.
        if (rect.IsEmpty()) break;
        style.DrawHiddenTab(canvas, rect, tab.caption, uistyle::TvzTabItemState(tab.state),
                            uistyle::TvzTabItemPosition(tab.position), orientation, tab.showCaption,
                            uistyle::TvzImage{image.images, tab.imageIndex, image.show});
    }
}

// ---- Sliding ----

TvzHideZoneMotion::TvzHideZoneMotion(TvzZoneHost host, const TvzMotionSettings& settings)
    : host_(std::move(host)), settings_(settings) {}

// The timer callbacks hold `this`, so none may be left to fire after destruction.
TvzHideZoneMotion::~TvzHideZoneMotion() {
    ui::Timers().KillTimers(this);
}

void TvzHideZoneMotion::Start(Timer timer, uint32_t interval, void (TvzHideZoneMotion::*step)()) {
    ui::Timers().SetTimer(this, timer, interval, [this, step] { (this->*step)(); });
}

void TvzHideZoneMotion::Stop(Timer timer) {
    ui::Timers().KillTimer(this, timer);
}

bool TvzHideZoneMotion::Running(Timer timer) const {
    return ui::Timers().IsActive(this, timer);
}

bool TvzHideZoneMotion::SlidingOut() const {
    return Running(tSlideOut);
}
bool TvzHideZoneMotion::SlidingIn() const {
    return Running(tSlideIn);
}
bool TvzHideZoneMotion::HidePending() const {
    return Running(tHide);
}
bool TvzHideZoneMotion::ShowPending() const {
    return Running(tShow);
}

void TvzHideZoneMotion::Process(int tab, bool click) {
    // The pointer is back on the shown tab or its panel: pending changes are dropped, and a slide
    // in turns round from the extent it has reached.
    if (shown_ >= 0 && tab == shown_) {
        Stop(tHide);
        Stop(tShow);
        if (SlidingIn()) SlideOut(shown_, hideSize_, false);
        return;
    }
    if (shown_ < 0 && tab < 0) {
        Stop(tShow);
        hovered_ = -1;
        return;
    }
    if (shown_ >= 0 && tab < 0) {
        // A panel that holds the focus stays out, as does any panel while a drag runs.
        if (host_.shownIsActive() || host_.dragging()) return;
        // Moving on outside must not keep postponing the hide.
        if (settings_.interval == 0)
            SlideIn(false);
        else if (!HidePending())
            Start(tHide, settings_.interval, &TvzHideZoneMotion::HideElapsed);
        return;
    }
    if (click) {
        ShowTabNow(tab);
        return;
    }
    // Moving within the same tab must not start its delay again.
    if (tab == hovered_) return;
    hovered_ = tab;
    Stop(tSlideOut);
    Stop(tHide);
    Start(tShow, settings_.interval, &TvzHideZoneMotion::ShowElapsed);
}

void TvzHideZoneMotion::ShowTabNow(int tab) {
    Stop(tHide);
    Stop(tShow);
    // The old panel has to leave the host before the new one enters, as the host holds one panel
    // at a time.
    if (shown_ >= 0 && shown_ != tab) HideAtOnce();
    SlideOut(tab, host_.activate(tab), false);
}

void TvzHideZoneMotion::SlideOut(int tab, int hideSize, bool immediate) {
    immediate = immediate || settings_.showSpeed == 0;
    if (!immediate && SlidingOut()) return;
    if (immediate)
        extent_ = hideSize;
    else if (!SlidingIn() && tab != shown_)
        extent_ = 0;
    hideSize_ = hideSize;
    // The host keeps a panel it already holds, so turning a slide round or finishing it does not
    // enter the panel twice.
    if (tab != shown_) host_.enter(tab);
    shown_ = tab;
    if (!immediate) {
        Stop(tSlideIn);
        Start(tSlideOut, kStepInterval, &TvzHideZoneMotion::SlideOutStep);
    }
    host_.place(extent_);
}

void TvzHideZoneMotion::SlideOutStep() {
    // The timer keeps running, so the slide resumes at a later tick once the manager is free.
    if (host_.busy()) return;
    extent_ =
        std::min(hideSize_, extent_ + std::max(1, settings_.showSpeed / static_cast<int>(kStepInterval)));
    if (extent_ < hideSize_) {
        host_.place(extent_);
        return;
    }
    Stop(tSlideOut);
    // The tab is already the shown one, so this call just places the host at its full extent.
    SlideOut(shown_, hideSize_, true);
}

void TvzHideZoneMotion::SlideIn(bool immediate) {
    // This path comes before the focus test, which therefore holds back animated slides only.
    if (immediate || settings_.hideSpeed == 0) {
        HideAtOnce();
        return;
    }
    if (SlidingIn() || host_.shownIsActive()) return;
    Stop(tSlideOut);
    Start(tSlideIn, kStepInterval, &TvzHideZoneMotion::SlideInStep);
}

void TvzHideZoneMotion::SlideInStep() {
    if (host_.busy()) return;
    extent_ = std::max(0, extent_ - std::max(1, settings_.hideSpeed / static_cast<int>(kStepInterval)));
    if (extent_ > 0) {
        host_.place(extent_);
        return;
    }
    HideAtOnce();
}

void TvzHideZoneMotion::ShowElapsed() {
    // Returning before the timer is stopped leaves it running, so the panel is tried again after
    // another interval.
    if (host_.busy()) return;
    Stop(tShow);
    const int tab = hovered_;
    hovered_ = -1;
    ShowTabNow(tab);
}

void TvzHideZoneMotion::HideElapsed() {
    if (host_.busy()) return;
    Stop(tHide);
    SlideIn(false);
}

void TvzHideZoneMotion::Renumbered(int shown) {
    // A waiting show refers to a tab by its old number and could open another one, so it is
    // dropped.
    Stop(tShow);
    hovered_ = -1;
    shown_ = shown;
}

void TvzHideZoneMotion::HideAtOnce() {
    Stop(tSlideOut);
    Stop(tSlideIn);
    // The callback runs while shown_ still names the tab, so the host can ask Shown() which panel
    // is leaving.
    if (shown_ >= 0) host_.leave();
    shown_ = -1;
    extent_ = 0;
}

} // namespace docking::hidezone
