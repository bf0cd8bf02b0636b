/*
 * Paints the docking guide bitmaps in two styles, each on a background of kGuideKey. For the
 * VS2005 style the pictures come first, and PictureGeometry then reads the hit regions back from
 * them through that key colour. The Whidbey style works the other way round: the hit regions are
 * given and each picture is painted to fit its region. Both styles share DrawPage for the
 * miniature window and DrawArrow for the direction, and SideOf tells them which side an index
 * means.
 */
#include "docking/docks/vzDockGuidePictures.h"

#include "docking/feedback/vzMaskForms.h"

#include <vector>

namespace docking::guides {

namespace {

constexpr int kVS2005Size = 41;
constexpr int kWhidbeySize = 69;

constexpr ui::TColor kFaceTop = ui::RGB(252, 252, 253);
constexpr ui::TColor kFaceBottom = ui::RGB(212, 218, 229);
constexpr ui::TColor kLitFace = ui::RGB(226, 237, 252);
constexpr ui::TColor kEdge = ui::RGB(112, 120, 136);
constexpr ui::TColor kPageEdge = ui::RGB(70, 78, 94);
constexpr ui::TColor kPageCaption = ui::RGB(150, 162, 184);
constexpr ui::TColor kArrow = ui::RGB(64, 72, 88);

enum TSide { sdLeft, sdTop, sdRight, sdBottom };

// The side a guide docks to; none for the inside guides.
int SideOf(int index) {
    // Returned unchanged, so drtLeft to drtBottom must have the same values as TSide. The detached
    // guides are shifted down to that range: drtDetachedLeft + 2 gives sdRight.
    if (index >= drtLeft && index <= drtBottom) return index;
    if (index >= drtDetachedLeft && index <= drtDetachedBottom) return index - drtDetachedLeft;
    return -1;
}

// Starts wholly in the key colour, so whatever a guide leaves unpainted stays outside its shape. A
// guide must not paint with kGuideKey itself, or it would get holes.
std::shared_ptr<ui::TBitmap> KeyedBitmap(int size) {
    auto bitmap = std::make_shared<ui::TBitmap>(size, size, ui::pf24bit);
    ui::TCanvas& canvas = *bitmap->Canvas();
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(kGuideKey);
    canvas.FillRect({0, 0, size, size});
    return bitmap;
}

void Fill(ui::TCanvas& canvas, const ui::TRegion& region, ui::TColor color) {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(color);
    for (const ui::TRect& r : region.Rects())
        canvas.FillRect(r);
}

ui::TColor Blend(ui::TColor from, ui::TColor to, int step, int steps) {
    // Integer interpolation: from 252 to 212, step 10 of 40 gives 242. A region one row high
    // passes 0 steps, and the lower limit of 1 avoids dividing by zero.
    const auto mix = [&](int a, int b) { return a + (b - a) * step / std::max(steps, 1); };
    return ui::RGB(mix(ui::GetRValue(from), ui::GetRValue(to)), mix(ui::GetGValue(from), ui::GetGValue(to)),
                   mix(ui::GetBValue(from), ui::GetBValue(to)));
}

// `region` lit from above: light at its top row, darker at its bottom.
void FillShaded(ui::TCanvas& canvas, const ui::TRegion& region) {
    const ui::TRect box = region.BoundingRect();
    // Each row is cut out of the region as a strip one pixel high, so the shading follows any
    // outline. Dividing by the height less one makes the last row exactly kFaceBottom.
    for (int y = box.Top; y < box.Bottom; ++y)
        Fill(canvas, region & ui::TRegion(ui::TRect{box.Left, y, box.Right, y + 1}),
             Blend(kFaceTop, kFaceBottom, y - box.Top, box.Height() - 1));
}

// A small window: caption, white client, and the part a docked panel would take in the highlight
// colour. `index` picks the part: a side, or the whole client below (4) or above (9) a tab strip.
void DrawPage(ui::TCanvas& canvas, const ui::TRect& page, int index) {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(ui::clWhite);
    canvas.Pen()->SetColor(kPageEdge);
    canvas.Pen()->SetWidth(1);
    canvas.Rectangle(page);
    // Leaves out the one-pixel frame and three caption rows. The page {11, 11, 30, 30} has the
    // client {12, 15, 29, 29}, 17 wide and 14 high.
    ui::TRect client{page.Left + 1, page.Top + 4, page.Right - 1, page.Bottom - 1};
    Fill(canvas, ui::TRegion(ui::TRect{page.Left + 1, page.Top + 1, page.Right - 1, page.Top + 4}),
         kPageCaption);
    ui::TRect docked = client;
    // Taken from the width for all four sides, so horizontal and vertical bands are equally thick:
    // a client 17 wide gives 5 pixels.
    const int third = client.Width() / 3;
    switch (SideOf(index)) {
    case sdLeft:
        docked.Right = docked.Left + third;
        break;
    case sdTop:
        docked.Bottom = docked.Top + third;
        break;
    case sdRight:
        docked.Left = docked.Right - third;
        break;
    case sdBottom:
        docked.Top = docked.Bottom - third;
        break;
    default: {
        // A page with its tab in a strip of its own, the strip where the target keeps its tabs.
        const bool tabsAtBottom = index == drtInsideBefore;
        ui::TRect strip = client;
        if (tabsAtBottom) {
            strip.Top = client.Bottom - 4;
            docked.Bottom = strip.Top;
        } else {
            strip.Bottom = client.Top + 4;
            docked.Top = strip.Bottom;
        }
        // Inset by a pixel except towards the strip, so that the tab touches its page. With the
        // client {12, 15, 29, 29} and tabs on top, the page becomes {13, 19, 28, 28} and the tab
        // {13, 15, 21, 19}.
        docked = {docked.Left + 1, docked.Top + (tabsAtBottom ? 1 : 0), docked.Right - 1,
                  docked.Bottom - (tabsAtBottom ? 0 : 1)};
        Fill(canvas,
             ui::TRegion(
                 ui::TRect{strip.Left + 1, strip.Top, strip.Left + 1 + client.Width() / 2, strip.Bottom}),
             ui::clHighlight);
        break;
    }
    }
    Fill(canvas, ui::TRegion(docked), ui::clHighlight);
}

// A triangle pointing to `side` with its tip at `tip`, `size` pixels deep.
void DrawArrow(ui::TCanvas& canvas, ui::TPoint tip, int side, int size, ui::TColor color) {
    // The step from the tip back to the base, opposite to where the arrow points. For sdLeft with
    // tip {4, 20} and size 4 the base centre is {8, 20} and the corners are {8, 24} and {8, 16}.
    const int dx = side == sdLeft ? 1 : side == sdRight ? -1 : 0;
    const int dy = side == sdTop ? 1 : side == sdBottom ? -1 : 0;
    const ui::TPoint base{tip.X + dx * size, tip.Y + dy * size};
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(color);
    canvas.Pen()->SetColor(color);
    canvas.Polygon({tip, {base.X + dy * size, base.Y + dx * size}, {base.X - dy * size, base.Y - dx * size}});
}

std::shared_ptr<ui::TBitmap> VS2005Picture(int index, bool lit) {
    auto bitmap = KeyedBitmap(kVS2005Size);
    ui::TCanvas& canvas = *bitmap->Canvas();
    canvas.Brush()->SetColor(lit ? kLitFace : kFaceTop);
    canvas.Pen()->SetColor(lit ? ui::clHighlight : kEdge);
    canvas.Pen()->SetWidth(1);
    canvas.RoundRect(0, 0, kVS2005Size, kVS2005Size, 7, 7);
    if (lit) {
        // A clear brush adds a second outline inside the first without painting over the face.
        // DrawPage sets the brush solid again.
        canvas.Brush()->SetStyle(ui::bsClear);
        canvas.RoundRect(1, 1, kVS2005Size - 1, kVS2005Size - 1, 5, 5);
    }
    DrawPage(canvas, {11, 11, 30, 30}, index);
    const int side = SideOf(index);
    const ui::TPoint tips[] = {{4, 20}, {20, 4}, {36, 20}, {20, 36}};
    // The outer guides dock beside everything: their arrows carry the highlight colour.
    if (side >= 0)
        DrawArrow(canvas, tips[side], side, 4, index >= drtDetachedLeft ? ui::clHighlight : kArrow);
    return bitmap;
}

std::shared_ptr<ui::TBitmap> WhidbeyPicture(int index, const ui::TRegion& hit) {
    auto bitmap = KeyedBitmap(kWhidbeySize);
    ui::TCanvas& canvas = *bitmap->Canvas();
    const ui::TRect box = hit.BoundingRect();
    ui::TRegion shape = hit;
    // Moves the piece to the bitmap's origin, since `hit` may lie anywhere. The rest of the bitmap
    // keeps the key colour.
    shape.Offset(-box.Left, -box.Top);
    const int w = box.Width(), h = box.Height();
    FillShaded(canvas, shape);
    const ui::TRegion edge = mask::FrameBorder(shape, 1);
    // Framing the shape without its edge puts the white line just inside the dark one.
    Fill(canvas, mask::FrameBorder(shape - edge, 1), ui::clWhite);
    Fill(canvas, edge, kEdge);
    const int side = SideOf(index);
    // The page sits in the wide part of the piece, the arrow between it and the piece's point.
    const ui::TPoint centres[] = {{w - 18, h / 2}, {w / 2, h - 18}, {17, h / 2}, {w / 2, 17}};
    // On the left piece the arrow runs from 9 to 14 and the page from w - 28 to w - 7, so they
    // stay apart while w is above 42.
    const ui::TPoint tips[] = {{9, h / 2}, {w / 2, 9}, {w - 10, h / 2}, {w / 2, h - 10}};
    const ui::TPoint centre = side >= 0 ? centres[side] : ui::TPoint{w / 2, h / 2};
    const int page = side >= 0 ? 21 : 25;
    DrawPage(canvas, ui::Bounds(centre.X - page / 2, centre.Y - page / 2, page, page), index);
    if (side >= 0) DrawArrow(canvas, tips[side], side, 5, kArrow);
    return bitmap;
}

} // namespace

TvzGuidePictures VS2005Pictures() {
    TvzGuidePictures pictures;
    for (int i = 0; i < kGuideCount; ++i) {
        // Both inside guides get the same picture here, with the tab on top.
        const int drawn = i == drtInsideBefore ? drtInside : i;
        pictures.normal[static_cast<std::size_t>(i)] = VS2005Picture(drawn, false);
        pictures.lit[static_cast<std::size_t>(i)] = VS2005Picture(drawn, true);
    }
    return pictures;
}

TvzGuidePictures WhidbeyPictures(const TvzGuideRegions& hits) {
    TvzGuidePictures pictures;
    for (int i = 0; i < kGuideCount; ++i)
        pictures.normal[static_cast<std::size_t>(i)] = WhidbeyPicture(i, hits[static_cast<std::size_t>(i)]);
    // This style has no separate lit drawing: both sets hold the same pictures.
    pictures.lit = pictures.normal;
    return pictures;
}

TvzGuideGeometry PictureGeometry(const TvzGuidePictures& pictures) {
    TvzGuideGeometry geometry;
    // The normal pictures suffice, as the lit ones have the same outer outline. All hits must be
    // filled before the offsets are computed from their sizes.
    for (std::size_t i = 0; i < kGuideCount; ++i)
        geometry.hits[i] = ui::TRegion::FromImage(*pictures.normal[i], kGuideKey);
    geometry.offsets = VS2005Offsets(SizesOf(geometry.hits));
    return geometry;
}

} // namespace docking::guides
