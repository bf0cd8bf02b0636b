/*
 * Works out where docking guides stand on the screen, which pixels take the cursor and how a
 * guide's alpha fades, as plain arithmetic on rectangles and regions. Hit regions give sizes
 * through SizesOf, the sizes give offsets, and GuideRegion adds a guide's offset to its anchor on
 * the target or docking area. Offsets are therefore relative to the anchor and hold for a target
 * of any size. The landing shape in PageWithTab stands apart from this path. TvzFade keeps its own
 * state: Start first, then Tick while Running() is true.
 */
#include "docking/docks/vzDockGuides.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace docking::guides {

namespace {

// The offset that centres an extent on its anchor, rounded so that an odd size has its middle
// pixel there: 41 gives -20, so the guide covers -20 to 20.
int Half(int extent) {
    return -(extent / 2);
}

// The outer guides stand inside the target's edges, centred on them.
ui::TPoint OuterOffset(int index, const TvzGuideSizes& s) {
    // A 41 by 41 guide gets {0, -20} on the left and {-41, -20} on the right, so its outer side
    // touches the target's edge from within. The default case serves drtDetachedBottom; compass
    // guides must not be passed here.
    switch (index) {
    case drtDetachedLeft:
        return {0, Half(s[index].Y)};
    case drtDetachedTop:
        return {Half(s[index].X), 0};
    case drtDetachedRight:
        return {-s[index].X, Half(s[index].Y)};
    default:
        return {Half(s[index].X), -s[index].Y};
    }
}

// Outer guides anchor to the target's edges, while every other index falls to the default and
// takes the middle of the docking area, which may be a different rectangle.
ui::TPoint Anchor(int index, const ui::TRect& target, const ui::TRect& area) {
    const int middleX = (target.Left + target.Right) / 2, middleY = (target.Top + target.Bottom) / 2;
    switch (index) {
    case drtDetachedLeft:
        return {target.Left, middleY};
    case drtDetachedTop:
        return {middleX, target.Top};
    case drtDetachedRight:
        return {target.Right, middleY};
    case drtDetachedBottom:
        return {middleX, target.Bottom};
    default:
        return {(area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2};
    }
}

// The polygon with every point mirrored across x = axis (or y = axis).
std::vector<ui::TPoint> MirroredX(std::vector<ui::TPoint> points, int axis) {
    // Each X becomes axis - X, so 0 and axis change places: with axis 47, -1 becomes 48 and 46
    // becomes 1.
    for (ui::TPoint& p : points)
        p.X = axis - p.X;
    return points;
}

std::vector<ui::TPoint> MirroredY(std::vector<ui::TPoint> points, int axis) {
    for (ui::TPoint& p : points)
        p.Y = axis - p.Y;
    return points;
}

} // namespace

// Keeps width and height only; where a region starts in its picture is lost, so the offset
// functions must allow for regions that do not begin at 0.
TvzGuideSizes SizesOf(const TvzGuideRegions& hits) {
    TvzGuideSizes sizes;
    for (int i = 0; i < kGuideCount; ++i) {
        const ui::TRect box = hits[static_cast<std::size_t>(i)].BoundingRect();
        sizes[static_cast<std::size_t>(i)] = {box.Width(), box.Height()};
    }
    return sizes;
}

TvzGuideOffsets VS2005Offsets(const TvzGuideSizes& s) {
    const int dx4 = Half(s[drtInside].X), dy4 = Half(s[drtInside].Y);
    TvzGuideOffsets offsets;
    offsets[drtInside] = offsets[drtInsideBefore] = {dx4, dy4};
    // With 41-pixel guides dx4 is -20, so the left guide starts at -54 and ends at -13, 7 px into
    // the centre guide. The right one starts at 15, while the centre guide ends at 21, an overlap
    // of 6.
    offsets[drtLeft] = {dx4 - s[drtLeft].X + 7, Half(s[drtLeft].Y)};
    offsets[drtRight] = {-dx4 - 5, Half(s[drtRight].Y)};
    offsets[drtTop] = {Half(s[drtTop].X), dy4 - s[drtTop].Y + 7};
    offsets[drtBottom] = {Half(s[drtBottom].X), -dy4 - 5};
    for (int i = drtDetachedLeft; i <= drtDetachedBottom; ++i)
        offsets[static_cast<std::size_t>(i)] = OuterOffset(i, s);
    return offsets;
}

TvzGuideOffsets WhidbeyOffsets(const TvzGuideSizes& s) {
    const int dx4 = -(s[drtInside].X / 2) - 1, dy4 = Half(s[drtInside].Y);
    // Taken over for the outer guides alone; the six compass entries are replaced below.
    TvzGuideOffsets offsets = VS2005Offsets(s);
    offsets[drtInside] = offsets[drtInsideBefore] = {dx4, dy4};
    offsets[drtLeft] = {dx4 - s[drtLeft].X + 1, -(s[drtLeft].Y / 2) - 1};
    // For the 43-pixel centre dx4 is -22, so the square ends at 21. The mirrored pentagon begins
    // at x = 1, and the offset of 20 brings it to 21 as well.
    offsets[drtRight] = {-dx4 - 2, -(s[drtRight].Y / 2) - 1};
    offsets[drtTop] = {Half(s[drtTop].X), dy4 - s[drtTop].Y - 1};
    offsets[drtBottom] = {Half(s[drtBottom].X), 2 - dy4};
    return offsets;
}

TvzGuideRegions WhidbeyHitRegions() {
    // Convex pentagons, so the even-odd fill of TRegion::Polygon covers what a winding fill would.
    const std::vector<ui::TPoint> left{{-1, 35}, {33, 0}, {46, 13}, {46, 56}, {33, 70}};
    const std::vector<ui::TPoint> top{{33, 0}, {68, 35}, {55, 48}, {11, 48}, {-1, 35}};
    TvzGuideRegions hits;
    hits[drtLeft] = hits[drtDetachedLeft] = ui::TRegion::Polygon(left);
    // Axis 47 matches the constants in WhidbeyOffsets; changing a point or the axis opens a gap or
    // an overlap there.
    hits[drtRight] = hits[drtDetachedRight] = ui::TRegion::Polygon(MirroredX(left, 47));
    hits[drtTop] = hits[drtDetachedTop] = ui::TRegion::Polygon(top);
    hits[drtBottom] = hits[drtDetachedBottom] = ui::TRegion::Polygon(MirroredY(top, 47));
    hits[drtInside] = hits[drtInsideBefore] = ui::TRegion(ui::Bounds(0, 0, 43, 43));
    return hits;
}

TvzGuideGeometry WhidbeyGeometry() {
    TvzGuideGeometry geometry{WhidbeyHitRegions(), {}};
    // The offsets depend on the sizes of the finished regions, so the hits must be filled in
    // first.
    geometry.offsets = WhidbeyOffsets(SizesOf(geometry.hits));
    return geometry;
}

ui::TRegion GuideRegion(int index, const TvzGuideGeometry& geometry, const ui::TRect& target,
                        const ui::TRect& area) {
    const auto i = static_cast<std::size_t>(index);
    const ui::TPoint anchor = Anchor(index, target, area), offset = geometry.offsets[i];
    ui::TRegion region = geometry.hits[i];
    region.Offset(anchor.X + offset.X, anchor.Y + offset.Y);
    return region;
}

int GuidePicture(TvzDockingRegionType region, bool tabsAtBottom) {
    return region == drtInside && tabsAtBottom ? drtInsideBefore : region;
}

ui::TRegion PageWithTab(const ui::TRect& dock, int stripHeight, int tabIndent, bool tabsAtBottom) {
    ui::TRect page = dock, tab = dock;
    if (tabsAtBottom) {
        page.Bottom -= stripHeight;
        tab.Top = page.Bottom;
    } else {
        page.Top += stripHeight;
        tab.Bottom = page.Top;
    }
    // Both ends are held to the dock's right edge. In a dock from 0 to 100 an indent of 80 leaves
    // a tab from 80 to 100, and an indent of 120 leaves an empty one.
    tab.Left = std::min(dock.Left + tabIndent, dock.Right);
    tab.Right = std::min(tab.Left + kPlaceholderTab, dock.Right);
    return ui::TRegion(page) | ui::TRegion(tab);
}

bool TvzFade::Start(int current, int target, int delay) {
    // At least one tick's worth of delay keeps the division below from meeting zero and gives a
    // short fade one step.
    delay = std::max(delay, kFadeTick);
    target_ = target;
    if (current == target) {
        steps_ = -1;
        return false;
    }
    // From 0 to 128 in 200 ms gives steps_ = 7 and step_ = -16, so the ticks answer 16, 32 and so
    // on up to 128, eight in all.
    steps_ = delay / kFadeTick - 1;
    step_ = static_cast<double>(kFadeTick) * (current - target) / delay;
    return true;
}

int TvzFade::Tick() {
    // Counted back from the target, so the last tick, with steps_ at 0, lands on it exactly
    // whatever was rounded before. Call it only while Running(), or the result runs past the
    // target.
    const int alpha = static_cast<int>(std::lround(steps_ * step_)) + target_;
    --steps_;
    return alpha;
}

} // namespace docking::guides
