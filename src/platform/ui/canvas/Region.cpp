/*
 * Wraps a QRegion so that pixel sets can be built, combined and queried with the framework's own
 * types. The factories build a QRegion and wrap it, and Combine returns a new region, leaving both
 * operands alone; Offset and assignment change a region in place. Methods dereference region_
 * without a check, so it must never be null, even after a move.
 */
#include "platform/ui/canvas/Region.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/QtBridge.h"

#include <QBitmap>
#include <QImage>
#include <QPolygon>
#include <QRegion>

namespace ui {

TRegion::TRegion() : region_(std::make_unique<QRegion>()) {}
TRegion::TRegion(const TRect& rect) : region_(std::make_unique<QRegion>(ToQRect(rect))) {}
TRegion::TRegion(const QRegion& region) : region_(std::make_unique<QRegion>(region)) {}
TRegion::TRegion(const TRegion& other) : region_(std::make_unique<QRegion>(*other.region_)) {}
// Swapping with a fresh empty QRegion leaves the source empty but usable; moving the pointer
// itself would leave it null.
TRegion::TRegion(TRegion&& other) noexcept : region_(std::make_unique<QRegion>()) {
    region_.swap(other.region_);
}
TRegion::~TRegion() = default;

TRegion& TRegion::operator=(const TRegion& other) {
    *region_ = *other.region_;
    return *this;
}

// The source receives this object's former pixels, not an empty region.
TRegion& TRegion::operator=(TRegion&& other) noexcept {
    region_.swap(other.region_);
    return *this;
}

TRegion TRegion::Ellipse(const TRect& bounds) {
    return TRegion(QRegion(ToQRect(bounds), QRegion::Ellipse));
}

// With odd-even filling, an area that the outline encloses twice is outside, like the centre of a
// five-pointed star drawn in one stroke.
TRegion TRegion::Polygon(const std::vector<TPoint>& points) {
    QPolygon polygon;
    for (TPoint p : points)
        polygon << ToQPoint(p);
    return TRegion(QRegion(polygon, Qt::OddEvenFill));
}

// An image without pixels gives an empty region. Building a QColor from a pixel value ignores its
// alpha, so only red, green and blue are compared with the key.
TRegion TRegion::FromImage(const TBitmap& image, TColor transparent) {
    if (image.Empty()) return TRegion();
    const TColor key = ColorToRGB(transparent);
    const QImage& pixels = image.Image();
    // One rectangle per run of kept pixels in each row; QRegion merges them.
    QRegion region;
    for (int y = 0; y < pixels.height(); ++y) {
        int x = 0;
        while (x < pixels.width()) {
            while (x < pixels.width() && FromQColor(QColor(pixels.pixel(x, y))) == key)
                ++x;
            const int start = x;
            while (x < pixels.width() && FromQColor(QColor(pixels.pixel(x, y))) != key)
                ++x;
            // A row of key, key, A, A, key, B adds rectangles at x = 2 (width 2) and x = 5 (width
            // 1). If the row ends in key pixels, start equals x and nothing is added.
            if (x > start) region += QRect(start, y, x - start, 1);
        }
    }
    return TRegion(region);
}

TRegion TRegion::Combine(const TRegion& other, TRegionCombine mode) const {
    switch (mode) {
    case RGN_AND:
        return TRegion(region_->intersected(*other.region_));
    case RGN_OR:
        return TRegion(region_->united(*other.region_));
    case RGN_XOR:
        return TRegion(region_->xored(*other.region_));
    case RGN_DIFF:
        return TRegion(region_->subtracted(*other.region_));
    // RGN_COPY lands here and ignores the other region.
    default:
        return *this;
    }
}

void TRegion::Offset(int dx, int dy) {
    region_->translate(dx, dy);
}

bool TRegion::Contains(TPoint p) const {
    return region_->contains(ToQPoint(p));
}

bool TRegion::Intersects(const TRect& rect) const {
    return region_->intersects(ToQRect(rect));
}

bool TRegion::IsEmpty() const {
    return region_->isEmpty();
}

TRect TRegion::BoundingRect() const {
    return region_->isEmpty() ? TRect{} : FromQRect(region_->boundingRect());
}

// Goes by the number of rectangles QRegion stores, so two separate rectangles are already complex.
TRegionComplexity TRegion::Complexity() const {
    if (region_->isEmpty()) return NULLREGION;
    return region_->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::vector<TRect> TRegion::Rects() const {
    std::vector<TRect> rects;
    for (const QRect& r : *region_)
        rects.push_back(FromQRect(r));
    return rects;
}

bool TRegion::operator==(const TRegion& other) const {
    return *region_ == *other.region_;
}

} // namespace ui
