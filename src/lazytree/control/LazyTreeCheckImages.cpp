/*
 * Draws the built-in check images in code and paints them for the trees. LookOf turns a kind into
 * colours and shapes, FillList paints all images of that kind side by side on one strip and cuts
 * it into an image list, and CheckImageListFor does so on first request and keeps the list for
 * later callers. Trees hold plain pointers to these shared lists. PaintCheckImage draws from the
 * tree's list or, for the system default with themes on, through the theme; both ways rely on the
 * same index numbering.
 */
#include "lazytree/control/LazyTreeCheckImages.h"

#include "lazytree/control/BaseLazyTree.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"

#include <array>
#include <memory>

namespace lazytree {

namespace {

enum TMark : uint8_t { mkNone, mkChecked, mkMixed };
// The order is part of the image numbering: FillList casts the position within each group of four
// to this type, and TCheckLook::faces is indexed by it.
enum TFace : uint8_t { fcNormal, fcHot, fcPressed, fcDisabled };
enum TFrame : uint8_t { frSunken, frFlat, frRounded };
enum TMarkShape : uint8_t { msCheck, msTick };

// How one kind draws its boxes, radio buttons and push buttons. System colours stay symbolic, so the
// pictures follow the fixed system colour table as the remapped colours of a bitmap would.
struct TCheckLook {
    TFrame frame;
    TMarkShape shape;
    std::array<ui::TColor, 4> faces; // by TFace
    ui::TColor border;               // flat and rounded frames; the hot face's ring of the rounded one
    ui::TColor hotBorder;
    ui::TColor mark;
};

constexpr ui::TColor kHotFace = ui::RGB(232, 242, 254);
constexpr ui::TColor kXPBorder = ui::RGB(28, 81, 128);
constexpr ui::TColor kXPHot = ui::RGB(248, 179, 48);
constexpr ui::TColor kXPMark = ui::RGB(33, 161, 33);
constexpr ui::TColor kTickMark = ui::RGB(0, 112, 0);

TCheckLook LookOf(TCheckImageKind kind) {
    using namespace ui;
    // Both arrays follow TFace: normal, hot, pressed, disabled. They differ in the normal and
    // pressed faces only.
    const std::array<TColor, 4> light{clWindow, kHotFace, clBtnFace, clBtnFace};
    const std::array<TColor, 4> dark{clBtnFace, kHotFace, clBtnHighlight, clBtnFace};
    switch (kind) {
    case ckDarkCheck:
        return {frSunken, msCheck, dark, clBtnShadow, clBtnShadow, clWindowText};
    case ckLightTick:
        return {frSunken, msTick, light, clBtnShadow, clBtnShadow, kTickMark};
    case ckDarkTick:
        return {frSunken, msTick, dark, clBtnShadow, clBtnShadow, kTickMark};
    case ckFlat:
    case ckSystemFlat:
        return {frFlat, msCheck, light, clBtnShadow, clHighlight, clWindowText};
    case ckXP:
        return {frRounded,
                msTick,
                {RGB(244, 244, 240), RGB(255, 252, 240), RGB(176, 176, 167), RGB(244, 244, 240)},
                kXPBorder,
                kXPHot,
                kXPMark};
    // Serves ckLightCheck and also ckSystemDefault, whose list is what gets drawn while themes are
    // off. ckCustom doesn't come this far, since CheckImageListFor returns before building a list
    // for it.
    default:
        return {frSunken, msCheck, light, clBtnShadow, clBtnShadow, clWindowText};
    }
}

// The frame of a 13 x 13 box at (2, 2), or of a circle there.
void DrawFrame(ui::TCanvas& c, const TCheckLook& look, TFace face, bool round) {
    const ui::TColor fill = look.faces[face];
    const ui::TColor border = face == fcDisabled ? ui::clBtnShadow
                              : face == fcHot    ? look.hotBorder
                                                 : look.border;
    c.Brush()->SetStyle(ui::bsSolid);
    c.Pen()->SetWidth(1);
    if (round) {
        if (look.frame == frSunken) {
            // A sunken ring: shadow above left, highlight below right.
            c.Pen()->SetColor(ui::clBtnShadow);
            c.Brush()->SetColor(ui::clBtnHighlight);
            c.Ellipse(2, 2, 15, 15);
            c.Pen()->SetColor(ui::cl3DDkShadow);
            c.Brush()->SetColor(fill);
            c.Ellipse(3, 3, 14, 14);
        } else {
            c.Pen()->SetColor(border);
            c.Brush()->SetColor(fill);
            c.Ellipse(2, 2, 15, 15);
        }
        return;
    }
    switch (look.frame) {
    case frSunken:
        // Each fill covers the previous one except for a one-pixel edge, so the order makes the
        // bevel. Right and bottom are exclusive: shadow stays at column and row 2, highlight at
        // 14, dark shadow at 3, button face at 13, and the fill keeps 4 to 12.
        c.Brush()->SetColor(ui::clBtnShadow);
        c.FillRect({2, 2, 15, 15});
        c.Brush()->SetColor(ui::clBtnHighlight);
        c.FillRect({3, 3, 15, 15});
        c.Brush()->SetColor(ui::cl3DDkShadow);
        c.FillRect({3, 3, 14, 14});
        c.Brush()->SetColor(ui::clBtnFace);
        c.FillRect({4, 4, 14, 14});
        c.Brush()->SetColor(fill);
        c.FillRect({4, 4, 13, 13});
        break;
    case frFlat:
        c.Pen()->SetColor(border);
        c.Brush()->SetColor(fill);
        c.Rectangle(2, 2, 15, 15);
        break;
    case frRounded:
        // The outer line keeps the normal border colour even when hot, because the hot colour goes
        // into the extra ring drawn below.
        c.Pen()->SetColor(face == fcDisabled ? ui::RGB(202, 200, 187) : look.border);
        c.Brush()->SetColor(fill);
        c.RoundRect(2, 2, 15, 15, 3, 3);
        if (face == fcHot) {
            c.Pen()->SetColor(look.hotBorder);
            // Without the clear brush the ring's rectangle would paint over the face just drawn.
            c.Brush()->SetStyle(ui::bsClear);
            c.Rectangle(3, 3, 14, 14);
        }
        break;
    }
}

void DrawMark(ui::TCanvas& c, const TCheckLook& look, TFace face, TMark mark, bool round) {
    if (mark == mkNone) return;
    const ui::TColor color = face == fcDisabled ? ui::clBtnShadow : look.mark;
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    c.Brush()->SetStyle(ui::bsSolid);
    // Tested before the round case, so a mixed mark is a square in either frame. It covers pixels
    // 6 to 10, centred in the box's 2 to 14.
    if (mark == mkMixed) {
        c.FillRect({6, 6, 11, 11});
        return;
    }
    if (round) {
        c.Ellipse(6, 6, 11, 11);
        return;
    }
    // Three strokes one pixel apart make the mark; a tick is longer and bolder.
    const int thickness = look.shape == msTick ? 4 : 3;
    // Each pass repeats the same bent line one pixel lower. For a tick the corner moves from (7,
    // 9) to (7, 12), the last row inside a sunken frame; for a check mark it ends at (7, 11).
    for (int dy = 0; dy < thickness; ++dy) {
        if (look.shape == msTick) {
            c.MoveTo(4, 6 + dy);
            c.LineTo(7, 9 + dy);
            c.LineTo(13, 3 + dy);
        } else {
            c.MoveTo(5, 7 + dy);
            c.LineTo(7, 9 + dy);
            c.LineTo(12, 4 + dy);
        }
    }
}

// A push button filling the image, raised, or sunken while pressed.
void DrawButton(ui::TCanvas& c, const TCheckLook& look, TFace face) {
    const bool pressed = face == fcPressed;
    c.Brush()->SetStyle(ui::bsSolid);
    // Built from overlapping fills like the sunken box. Pressing swaps light and dark edges, which
    // turns the raised bevel into a sunken one while the inner face stays in place.
    if (look.frame == frSunken) {
        c.Brush()->SetColor(pressed ? ui::cl3DDkShadow : ui::clBtnHighlight);
        c.FillRect({1, 1, 15, 15});
        c.Brush()->SetColor(pressed ? ui::clBtnHighlight : ui::cl3DDkShadow);
        c.FillRect({2, 2, 15, 15});
        c.Brush()->SetColor(pressed ? ui::clBtnShadow : ui::clBtnFace);
        c.FillRect({2, 2, 14, 14});
        c.Brush()->SetColor(pressed ? ui::clBtnFace : ui::clBtnShadow);
        c.FillRect({3, 3, 14, 14});
        c.Brush()->SetColor(face == fcHot ? kHotFace : ui::clBtnFace);
        c.FillRect({3, 3, 13, 13});
    } else {
        c.Pen()->SetColor(face == fcDisabled ? ui::clBtnShadow
                          : face == fcHot    ? look.hotBorder
                                             : look.border);
        c.Brush()->SetColor(pressed         ? look.faces[fcPressed]
                            : face == fcHot ? look.faces[fcHot]
                                            : ui::clBtnFace);
        if (look.frame == frRounded)
            c.RoundRect(1, 1, 15, 15, 4, 4);
        else
            c.Rectangle(1, 1, 15, 15);
    }
    // A disabled button has the same bevel or border shape as a normal one, so a bar of 4 x 2
    // pixels in the middle marks it.
    if (face == fcDisabled) {
        c.Brush()->SetColor(ui::clBtnShadow);
        c.FillRect({6, 7, 10, 9});
    }
}

void FillList(ui::TCustomImageList& list, TCheckImageKind kind) {
    const TCheckLook look = LookOf(kind);
    ui::TBitmap strip(kCheckImageSize * kCheckImageCount, kCheckImageSize, ui::pf32bit);
    ui::TCanvas& c = *strip.Canvas();
    // Fuchsia is the mask colour given to AddMasked below: whatever stays unpainted becomes
    // transparent. No look may therefore use it as a colour.
    c.Brush()->SetColor(ui::clFuchsia);
    c.FillRect({0, 0, strip.Width(), strip.Height()});
    // Starts at 1 so that image 0 remains pure mask, the empty image.
    for (int index = 1; index < kCheckImageCount; ++index) {
        c.SaveState();
        // Shifts the origin so the drawing routines can work in 0 to 15 for each image; index 9
        // lands at x = 144 on the strip. The clip is set after the shift and so uses the same
        // coordinates, and RestoreState undoes both before the next image.
        c.SetWindowOrg({-index * kCheckImageSize, 0});
        c.IntersectClipRect({0, 0, kCheckImageSize, kCheckImageSize});
        const int i = index - 1;
        const TFace face = static_cast<TFace>(i % 4);
        // For index 14, i is 13 and the face 13 % 4 = 1, hot; above 12 but not above 16 means
        // checked, so it is the hot checked box.
        if (index <= 8) {
            DrawFrame(c, look, face, true);
            DrawMark(c, look, face, index > 4 ? mkChecked : mkNone, true);
        } else if (index <= 20) {
            DrawFrame(c, look, face, false);
            DrawMark(c, look, face, index > 16 ? mkMixed : index > 12 ? mkChecked : mkNone, false);
        } else {
            DrawButton(c, look, face);
        }
        c.RestoreState();
    }
    c.Flush();
    // On a rebuild the old images must go first, or the new ones would be appended behind them and
    // the indexes would still find the old pictures.
    list.Clear();
    list.AddMasked(&strip, ui::clFuchsia);
}

// Indexed directly by kind, so the size depends on ckSystemDefault being the last enumerator. The
// slot of ckCustom stays empty.
std::array<std::unique_ptr<ui::TCustomImageList>, ckSystemDefault + 1>& Lists() {
    static std::array<std::unique_ptr<ui::TCustomImageList>, ckSystemDefault + 1> lists;
    return lists;
}

} // namespace

ui::TCustomImageList* CheckImageListFor(TCheckImageKind kind) {
    if (kind == ckCustom) return nullptr;
    auto& list = Lists()[kind];
    if (!list) {
        list = std::make_unique<ui::TCustomImageList>(kCheckImageSize, kCheckImageSize);
        FillList(*list, static_cast<TCheckImageKind>(kind));
    }
    return list.get();
}

void RebuildCheckImageLists() {
    // Refills the existing list objects, so pointers held by trees stay valid. Kinds not yet built
    // are skipped and will take the current colours when first requested. Repainting the trees is
    // left to the caller.
    for (size_t kind = 0; kind < Lists().size(); ++kind)
        if (Lists()[kind]) FillList(*Lists()[kind], static_cast<TCheckImageKind>(kind));
}

// ---- The tree's check images ----

ui::TCustomImageList* TBaseLazyTree::GetCheckImageListFor(TCheckImageKind kind) {
    return CheckImageListFor(kind);
}

void TBaseLazyTree::SetCheckImageKind(TCheckImageKind value) {
    if (value == checkImageKind_) return;
    checkImageKind_ = value;
    checkImages_ = GetCheckImageListFor(value);
    // ckCustom has no shared list, so the tree's custom list takes over; that may be null if none
    // was set.
    if (!checkImages_) checkImages_ = customCheckImages_;
    if (HandleAllocated() && tree_.UpdateCount() == 0) Invalidate();
}

void TBaseLazyTree::SetCustomCheckImages(ui::TCustomImageList* list) {
    if (list == customCheckImages_) return;
    // Compares with the outgoing list, so it has to run before customCheckImages_ is overwritten.
    if (checkImages_ == customCheckImages_) checkImages_ = nullptr;
    customCheckImages_ = list;
    // With a built-in kind the new list is only remembered, until SetCheckImageKind selects
    // ckCustom.
    if (checkImageKind_ == ckCustom) checkImages_ = list;
    Invalidate();
}

void TBaseLazyTree::PaintCheckImage(ui::TCanvas& canvas, const TVTImageSlot& check) {
    if (tree_.TreeStates().Contains(tsUseThemes) && checkImageKind_ == ckSystemDefault) {
        // The indexes run in fours: normal, hot, pressed, disabled.
        using ui::TThemedButtonCheck;
        const auto state = [](int i) { return static_cast<ui::TThemedButtonState>(i % 4); };
        const ui::TRect r{check.XPos - 1, check.YPos, check.XPos + kCheckImageSize,
                          check.YPos + kCheckImageSize};
        // Index 14 gives i - 9 = 5: state 5 % 4 = 1 is hot, and 5 / 4 = 1 is checked. The division
        // relies on TThemedButtonCheck running unchecked, checked, mixed. Index 0 matches no
        // branch and draws nothing.
        const int i = check.Index;
        if (i >= 1 && i <= 8)
            ui::DrawThemedButton(canvas, r, ui::TThemedButtonPart::RadioButton, state(i - 1),
                                 i > 4 ? TThemedButtonCheck::Checked : TThemedButtonCheck::Unchecked);
        else if (i >= 9 && i <= 20)
            ui::DrawThemedButton(canvas, r, ui::TThemedButtonPart::CheckBox, state(i - 9),
                                 static_cast<TThemedButtonCheck>((i - 9) / 4));
        else if (i >= 21 && i <= 24)
            ui::DrawThemedButton(canvas, r, ui::TThemedButtonPart::PushButton, state(i - 21),
                                 TThemedButtonCheck::Unchecked);
        return;
    }
    // A custom list may hold fewer images than the built-in ones; indexes past its end are
    // skipped.
    if (check.Index < checkImages_->Count()) checkImages_->Draw(canvas, check.XPos, check.YPos, check.Index);
}

void TBaseLazyTree::UpdateColumnCheckState(TColumnIndex column) {
    TLazyTreeColumn& c = header_.Columns()[column];
    c.SetCheckState(TLazyTreeModel::NextCheckState(c.Look().CheckType, c.Look().CheckState));
}

} // namespace lazytree
