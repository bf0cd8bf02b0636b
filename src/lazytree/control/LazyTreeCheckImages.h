// The check images every tree shares: one image list of each built-in kind.
#pragma once

#include <cstdint>

namespace ui {
class TCustomImageList;
}

namespace lazytree {

enum TCheckImageKind : uint8_t {
    ckLightCheck,
    ckDarkCheck,
    ckLightTick,
    ckDarkTick,
    ckFlat,
    ckXP,
    ckCustom,
    ckSystemFlat,
    ckSystemDefault,
};

// Each list holds 25 images of 16 x 16: 0 empty; radio buttons 1-8 (unchecked normal, hot, pressed,
// disabled, then the same checked); check boxes 9-20 (unchecked, checked, mixed, four each); push
// buttons 21-24 (normal, hot, pressed, disabled).
inline constexpr int kCheckImageSize = 16;
inline constexpr int kCheckImageCount = 25;

// The shared list of a kind; none for ckCustom. Built when first asked for.
ui::TCustomImageList* CheckImageListFor(TCheckImageKind kind);
// Draws the lists built so far again in place, from the system colours of now.
void RebuildCheckImageLists();

} // namespace lazytree
