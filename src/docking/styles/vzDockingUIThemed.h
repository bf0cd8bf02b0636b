// The painting style that draws captions and buttons with the system theme.
#pragma once

#include "docking/styles/vzDockingUIDefault.h"
#include "docking/styles/vzUIHelpers.h"
#include "platform/ui/widgets/ThemeServices.h"

namespace docking::uistyle {

enum TvzCaptionButtonWidget {
    bwNone,
    bwDropDown,
    bwSysButton,
    bwMDISysButton,
    bwMinButton,
    bwMDIMinButton,
    bwMaxButton,
    bwCloseButton,
    bwSmallCloseButton,
    tbwMDICloseButton,
    bwRestoreButton,
    bwMDIRestoreButton,
    bwHelpButton,
    bwMDIHelpButton,
    bwPushButton,
    bwSpinUp,
    bwSpinDown,
    bwSpinRight,
    bwSpinLeft,
    bwPin,
    bwRotatedPin
};

class TvzThemedUIStyle;

// Which system widget, or which image, a caption button of one kind shows.
class TvzCaptionButton : public ui::TPersistent {
public:
    TvzCaptionButton(TvzThemedUIStyle* style, TvzDockButtonKind kind);

    TvzDockButtonKind Kind() const { return kind_; }
    TvzCaptionButtonWidget PartIndex() const { return partIndex_; }
    void SetPartIndex(TvzCaptionButtonWidget widget);
    int ImageIndex() const { return imageIndex_; }
    // Also the image the fallback drawing shows for this kind.
    void SetImageIndex(int index);
    // The kind's own widget and no image.
    void Reset();
    void Assign(const ui::TPersistent* source) override;

    static TvzCaptionButtonWidget DefaultWidget(TvzDockButtonKind kind);

private:
    TvzThemedUIStyle* style_;
    TvzDockButtonKind kind_;
    TvzCaptionButtonWidget partIndex_;
    int imageIndex_ = -1;
};

// The look of the desktop's own controls. Without visual styles on the desktop it paints, element by
// element, as the Default look does.
class TvzThemedUIStyle : public TvzCustomDefaultUIStyle {
public:
    explicit TvzThemedUIStyle(ui::TComponent* owner = nullptr);
    ~TvzThemedUIStyle() override;

    // Whether the platform paints its controls with visual styles; follows the platform's switch.
    bool Themed() const { return themed_; }
    int GetMetric(int index) const override;
    TvzCaptionButton* CaptionButton(TvzDockButtonKind kind) const { return buttons_.at(kind).get(); }
    // How a caption button's image (Images, its ImageIndex) fills the button.
    TvzImageDrawStyle DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(TvzImageDrawStyle style);
    // Assigns the looks of the Default family and, from another themed style, the buttons.
    void Assign(const ui::TPersistent* source) override;
    // The Default measure, widened by the margins the theme keeps inside a tab around its content.
    int MeasureTabWidth(const std::u16string& text, TvzTabItemState state, const TvzImage& image,
                        int buttonAreaWidth, TvzOrientation orientation) const override;

    void DrawCaption(TCanvas& canvas, const TRect& rect, const std::u16string& text,
                     TvzDockCaptionState state, int maxTextWidth, bool fitText,
                     const TvzImage& image) override;
    void DrawCaptionButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                           TvzDockCaptionState captionState, TvzDockButtonKind kind) override;
    void DrawCaptionButtonGlyph(TCanvas& canvas, const TRect& rect, TvzDockButtonKind kind,
                                TvzDockCaptionState captionState, TvzDockButtonState state) override;
    void DrawSplitter(TCanvas& canvas, const TRect& rect, TvzSplitterOrientation orientation) override;
    void DrawTabButton(TCanvas& canvas, const TRect& rect, TvzDockButtonState state,
                       TvzTabButtonKind kind) override;
    void DrawTabItem(TCanvas& canvas, const TRect& rect, const std::u16string& text, TvzTabItemState state,
                     TvzTabItemPosition position, TvzOrientation orientation, int buttonAreaWidth,
                     const TvzImage& image) override;
    void DrawTabPane(TCanvas& canvas, const TRect& rect, TvzTabOrientation orientation) override;
    void DrawHideZone(TCanvas& canvas, const TRect& rect, TvzHideZoneOrientation orientation,
                      const TRect& clip) override;
    void DrawHiddenTab(TCanvas& canvas, const TRect& rect, const std::u16string& text, TvzTabItemState state,
                       TvzTabItemPosition position, TvzHideZoneOrientation orientation, bool showText,
                       const TvzImage& image) override;

private:
    // The theme class opened for one drawing and closed after it; none without visual styles.
    class TThemeClass;
    void DrawWidget(TCanvas& canvas, const TRect& rect, TvzCaptionButtonWidget widget,
                    TvzDockCaptionState captionState, TvzDockButtonState state);

    std::array<std::unique_ptr<TvzCaptionButton>, dbkNone + 1> buttons_;
    TvzImageDrawStyle drawStyle_ = idsStretch;
    bool themed_ = false;
    std::unique_ptr<TvzThemeNotifier> notifier_;
};

// Draws a theme part in `rect` turned by `kind` (DrawTurnedBitmap's kinds): tabs on any side of their
// pages from the one picture of a tab above them.
void DrawTurnedThemePart(ui::HTHEME theme, TCanvas& canvas, int part, int state, const TRect& rect, int kind);

} // namespace docking::uistyle
