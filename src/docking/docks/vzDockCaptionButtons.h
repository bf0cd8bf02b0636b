// The buttons on a docking control's caption bar and when each shows.
#pragma once

#include "docking/docks/vzDockActions.h"
#include "docking/stream/vzDockTypes.h"
#include "platform/ui/messages/Types.h"

#include <array>
#include <memory>
#include <vector>

namespace ui {
class TApplicationEvents;
class TBitmap;
class TCanvas;
class TControl;
} // namespace ui

// The buttons on a docking control's caption bar.
namespace docking {

inline constexpr int kStandardButtonCount = 10;

// What decides whether a standard caption button shows.
struct TvzButtonVisibility {
    bool captionShown = true;
    TvzDockButtonItems items;
    bool autoHidden = false;
    int panelState = 0;
    bool showDisabled = false;
};
// Whether standard button `index` (the default command of that kind) shows.
bool StandardButtonVisible(int index, bool commandEnabled, const TvzButtonVisibility& visibility);

// Places the visible buttons right to left from the area's right edge less `border`, each `extent`
// in size and one pixel apart; hidden ones get an empty rectangle. `usedWidth` is the width taken.
std::array<ui::TRect, kStandardButtonCount>
LayoutStandardButtons(const ui::TRect& area, const std::array<bool, kStandardButtonCount>& visible,
                      ui::TPoint extent, int border, int& usedWidth);

// Hover, press and release of one button: 0 normal, 1 hot, 2 pressed, 3 disabled.
class TvzDockButton {
public:
    enum TState { bsNormal, bsHot, bsPressed, bsDisabled };
    explicit TvzDockButton(int kind);

    int Kind() const { return kind_; }
    TState State() const { return state_; }
    bool Pressed() const { return pressed_; }
    bool MouseOver() const { return over_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    const ui::TRect& Bounds() const { return bounds_; }
    void SetBounds(const ui::TRect& bounds) { bounds_ = bounds; }
    TvzDockActionLink& Link() { return link_; }
    const TvzDockActionLink& Link() const { return link_; }

    // The cursor came over it; the hot or pressed look needs the mouse capture granted.
    void MouseEnter(bool captureGranted);
    // The cursor left; the normal look comes back when the capture was released.
    void MouseLeave(bool captureReleased);
    void MouseDown();
    // True when the release runs the command: pressed before and the cursor still over it.
    bool MouseUp(bool cursorOver);

    std::function<void()> OnStateChange;

private:
    void SetState(TState state);
    void ActionChanged(TvzCustomDockAction* action);

    int kind_;
    TState state_ = bsNormal;
    bool pressed_ = false;
    bool over_ = false;
    bool visible_ = false;
    ui::TRect bounds_;
    TvzDockActionLink link_;
};

class TvzCustomDockingControl;
class TvzDockCaptionButtonsEx;

// A button beside the standard ones, with a command of its own: on the caption bar or on the
// control's tab when the control is a tab of a tab container.
class TvzCaptionDockButton : public TvzDockButton {
public:
    // 0 caption, 1 tab only, 2 tab while the caption is hidden, 3 tab while on a tab.
    enum TPlacement { bpCaption, bpTabOnly, bpTabWhenCaptionHidden, bpTabWhenTab };
    explicit TvzCaptionDockButton(TvzDockCaptionButtonsEx* owner);
    ~TvzCaptionDockButton();

    // Hidden by the user: shown nowhere. A change lays the buttons out again.
    bool ShownByUser() const { return shownByUser_; }
    void SetShownByUser(bool shown);
    TPlacement Placement() const { return placement_; }
    void SetPlacement(TPlacement placement);
    // On a tab: 0 from the left edge, 1 from the right edge (where the look allows buttons).
    int Side() const { return side_; }
    void SetSide(int side);
    // Without the custom frame, only the picture is drawn.
    bool Frameless() const { return frameless_; }
    void SetFrameless(bool frameless);
    // The picture of a custom command (a copy); none draws the command's CustomButtonImages image.
    const ui::TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(const ui::TBitmap* glyph);
    // Where the last layout put it.
    bool OnTab() const { return onTab_; }

private:
    friend class TvzDockCaptionButtonsEx;
    TvzDockCaptionButtonsEx* owner_;
    bool shownByUser_ = true;
    TPlacement placement_ = bpTabWhenTab;
    int side_ = 1;
    bool frameless_ = false;
    std::unique_ptr<ui::TBitmap> glyph_;
    bool onTab_ = false;
};

// The ten standard buttons of one control, linked to its default commands, laid out in its caption.
class TvzDockCaptionButtons {
public:
    explicit TvzDockCaptionButtons(TvzCustomDockingControl* control);
    virtual ~TvzDockCaptionButtons();

    TvzDockButton& Buttons(int index) { return *buttons_.at(index); }
    const ui::TRect& ButtonArea() const { return area_; }
    // Lays out again when the area or what decides the visibility changed.
    void SetButtonArea(const ui::TRect& area);
    void SetCaptionShown(bool shown);
    bool CaptionShown() const { return captionShown_; }
    virtual void LayoutButtons();
    // Width the visible buttons of the caption bar take.
    virtual int VisibleWidth() const { return usedWidth_; }
    // The visible button under `point` (client coordinates of the control, or of the tab container
    // for `onTab`), or null.
    TvzDockButton* ButtonAt(ui::TPoint point, bool onTab = false);
    virtual void Paint(ui::TCanvas& canvas, int captionState);

    // Looks again at whether the cursor is over a button: the application gained or lost the keyboard.
    void ReevaluateHover();

    // Mouse routing from the control (or, `onTab`, from the tab container); true when a button took
    // the event.
    bool MouseMove(ui::TPoint point, bool onTab = false);
    bool MouseDown(ui::TPoint point, bool onTab = false);
    bool MouseUp(ui::TPoint point, bool onTab = false);

protected:
    // The buttons of the caption bar, or of the tab.
    virtual std::vector<TvzDockButton*> ButtonsOn(bool onTab);
    // What shows the tab buttons (null: the control is no tab).
    virtual ui::TControl* TabSurface() const { return nullptr; }
    // Draws one button for the command of its kind.
    void PaintButton(ui::TCanvas& canvas, const TvzDockButton& button, int kind, int captionState) const;
    TvzCustomDockingControl* Control() const { return control_; }
    // A button that goes stops being hot first.
    void Forget(const TvzDockButton* button) {
        if (hot_ == button) SetHot(nullptr, hotOnTab_);
    }

    ui::TRect area_;
    int usedWidth_ = 0;

private:
    TvzButtonVisibility Snapshot() const;
    // The button under the cursor (null: none), which holds the mouse capture while it is hot.
    void SetHot(TvzDockButton* button, bool onTab);

    TvzCustomDockingControl* control_;
    std::array<std::unique_ptr<TvzDockButton>, kStandardButtonCount> buttons_;
    bool captionShown_ = true;
    bool layoutDone_ = false;
    TvzButtonVisibility snapshot_;
    TvzDockButton* hot_ = nullptr;
    bool hotOnTab_ = false;
    std::unique_ptr<ui::TApplicationEvents> applicationEvents_;
};

// The caption buttons every control has: the standard ones and extra ones, the first of which (built
// in, linked to the hide command) is the close button on the control's tab.
class TvzDockCaptionButtonsEx : public TvzDockCaptionButtons {
public:
    explicit TvzDockCaptionButtonsEx(TvzCustomDockingControl* control);
    ~TvzDockCaptionButtonsEx() override;

    // A new extra button linked to `action` (not owned; the button forgets it when it goes).
    TvzCaptionDockButton*
    AddButton(TvzCustomDockAction* action,
              TvzCaptionDockButton::TPlacement placement = TvzCaptionDockButton::bpTabWhenTab);
    // Frees an added button; the built-in ones stay.
    void RemoveButton(TvzCaptionDockButton* button);
    int ExtraCount() const { return static_cast<int>(extras_.size()); }
    TvzCaptionDockButton& Extras(int index) { return *extras_.at(static_cast<std::size_t>(index)); }
    // The close button on the tab.
    TvzCaptionDockButton& CloseButton() { return *extras_.front(); }

    // The tab container that shows the control as a tab (null: none), and the rectangle in its client
    // area the tab buttons go into (empty: the tab is out of sight). Lays the buttons out again.
    TvzCustomDockingControl* TabContainer() const { return tabContainer_; }
    void SetTab(TvzCustomDockingControl* container, const ui::TRect& rect);
    const ui::TRect& TabRect() const { return tabRect_; }
    const ui::TRect& ExtraArea() const { return extraArea_; }
    // The width the buttons on the tab take for buttons `height` pixels high, gaps included: those
    // on both sides (-1), before the text (0) or after it (1).
    int TabButtonsWidth(int height, int side = -1) const;

    void LayoutButtons() override;
    int VisibleWidth() const override { return usedWidth_ + extraArea_.Width(); }
    void Paint(ui::TCanvas& canvas, int captionState) override;
    // Draws the buttons on the tab into the tab container's canvas.
    void PaintTab(ui::TCanvas& canvas, int captionState);
    // A shown-by-user or side change: through a refresh of the site when the control is a tab.
    void Relayout();

protected:
    std::vector<TvzDockButton*> ButtonsOn(bool onTab) override;
    ui::TControl* TabSurface() const override;

private:
    // Whether the extra button goes on the tab, and whether it shows at all.
    bool GoesOnTab(const TvzCaptionDockButton& button) const;
    bool Shows(const TvzCaptionDockButton& button) const;
    int ButtonWidth(int height) const;
    // On a tab, the button stands after the text.
    bool OnRight(const TvzCaptionDockButton& button) const;
    void PaintExtra(ui::TCanvas& canvas, const TvzCaptionDockButton& button, int captionState) const;

    std::vector<std::unique_ptr<TvzCaptionDockButton>> extras_;
    int builtInCount_ = 0;
    TvzCustomDockingControl* tabContainer_ = nullptr;
    ui::TRect tabRect_;
    ui::TRect extraArea_;
};

} // namespace docking
