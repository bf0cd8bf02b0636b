// The window a tree's node hints and tooltips show in.
#pragma once

#include "lazytree/header/LazyTreeColumns.h"
#include "lazytree/model/LazyNode.h"
#include "lazytree/model/LazyTreeTypes.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/windows/Hints.h"

namespace lazytree {

class TBaseLazyTree;

enum TVTTooltipLineBreakStyle : uint8_t { hlbDefault, hlbForceSingleLine, hlbForceMultiLine };

// What a tree hands its hint window: whose hint it is, and for a tooltip the cell text's rectangle
// (client coordinates), over which the tooltip stands. The window takes the reading order from the
// column.
struct TVTHintData {
    TBaseLazyTree* Tree = nullptr;
    PLazyNode Node = nullptr;
    TColumnIndex Column = NoColumn;
    ui::TRect HintRect;
    bool Tooltip = false;
    TVTTooltipLineBreakStyle LineBreakStyle = hlbDefault;
    TBiDiMode BiDiMode = bdLeftToRight;
};

// Stops a running hint animation at its next step (a tree's window goes while it animates).
void CancelHintAnimation();
// Whether a hint window went (or an animating tree's window) since the last hint window came or hid.
bool HintCancelled();

// Darkens a band of `size` pixels along the bottom and the right edge of the bitmap, starting `size`
// pixels in from the top and the left: five layers, each a pixel narrower and darker, so the shadow
// is deepest next to what casts it.
void DrawHintShadow(ui::TBitmap& bitmap, int size);

// A hint window that shows a tooltip in the tree's font exactly over the text it repeats, and other
// hints in the hint font with the tree's text margin. It casts a shadow and fades or slides in.
class TLazyTreeHintWindow : public ui::THintWindow {
public:
    static constexpr int kTextMargin = 4;
    static constexpr int kShadowSize = 5;

    explicit TLazyTreeHintWindow(ui::TComponent* owner);
    ~TLazyTreeHintWindow() override;
    ui::TRect CalcHintRect(int maxWidth, const std::string& hint, void* data) override;
    void ActivateHintData(ui::TRect rect, const std::string& hint, void* data) override;
    void ReleaseHandle() override;
    // A key pressed while the hint shows does not hide it.
    bool IsHintMsg(const ui::TMessage& message) const override;
    // What the window shows now (empty while hidden).
    const TVTHintData& HintData() const { return data_; }

protected:
    ui::TRect NonClientInsets() const override { return {}; }
    void Paint() override;
    void WndProc(ui::TMessage& message) override;

private:
    enum TAnimation : uint8_t { anNone, anFade, anSlide };
    TAnimation AnimationType() const;
    // The hint with its frame and text, and the shadow over what lies behind, into the draw buffer.
    void PrepareBuffer();
    // A node's hint of a tree that draws its own.
    bool OwnerDrawn() const;
    bool NodeTooltip() const { return data_.Tooltip && data_.Node && data_.Tree; }
    // A node's tooltip in the font its text shows in, other hints in the hint font.
    void SetTextFont(ui::TCanvas& canvas);
    bool AnimationStep(uint32_t step);

    TVTHintData data_;
    ui::TBitmap buffer_;     // the finished hint
    ui::TBitmap background_; // the screen behind it
    TAnimation animation_ = anNone;
    uint32_t step_ = 0; // while animating
};

} // namespace lazytree
