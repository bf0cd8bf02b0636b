/*
 * Shows docking guides during a panel drag and turns the guide under the cursor into a landing
 * place. When a drag starts, the mover builds one controller of hidden guide windows for each
 * target that offers places. On each step PlaceOver collects the controllers from the hovered
 * control up to its root and hit-tests them, and ShowPlace then fades and lights that same chain.
 * HidePlace drops all of it at the end. Colours, delays and pictures are read from the style,
 * which the mover shares, so the style must be held by a shared pointer.
 */
#include "docking/docks/vzDockingVS2005.h"

#include "docking/docks/vzDockCustForm.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockSite.h"
#include "docking/docks/vzDockTabs.h"
#include "docking/feedback/vzMaskForms.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/Color.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"

#include <algorithm>
#include <cmath>

namespace docking {

using namespace guides;

// One guide: a top-most window in the shape of its place, showing its picture, lit or not.
class TvzGuideWindow : public TvzOverlayWindow {
public:
    // The place comes in screen coordinates and is kept that way for hit tests; the window itself
    // starts fully transparent.
    TvzGuideWindow(const TvzGuidePictures& pictures, int picture, const ui::TRegion& place)
        : picture_(pictures.normal[static_cast<std::size_t>(picture)]),
          litPicture_(pictures.lit[static_cast<std::size_t>(picture)]), place_(place) {
        ui::SetAlphaBlendValue(*this, 0);
        const ui::TRect bounds = place.BoundingRect();
        SetBoundsRect(bounds);
        ui::TRegion shape = place;
        // A window region counts from the window's own corner: with bounds starting at (100, 50)
        // the shape moves by (-100, -50).
        shape.Offset(-bounds.Left, -bounds.Top);
        ui::SetWindowRegion(*this, &shape);
    }
    // The timer's callback holds this window's pointer, so it must not outlive the window.
    ~TvzGuideWindow() override { ui::Timers().KillTimers(this); }
    // The guide's pixels on the screen.
    const ui::TRegion& Place() const { return place_; }
    void SetHot(bool hot) {
        if (hot == hot_) return;
        hot_ = hot;
        Invalidate();
    }
    // Moves the alpha to `alpha` over `delay` milliseconds; at 0 the guide hides.
    void FadeTo(int alpha, int delay) {
        // A fade still running is dropped, and the new one starts from the alpha reached so far:
        // interrupted at 90, it goes on from 90 without a jump.
        ui::Timers().KillTimer(this, kFadeTimer);
        // With no fade to run, the final alpha is set at once and no timer starts.
        if (!fade_.Start(ui::AlphaBlendValue(*this), alpha, delay)) {
            SetAlpha(alpha);
            return;
        }
        // Shown before the first tick, or a guide hidden at alpha 0 would fade in unseen.
        Show();
        ui::Timers().SetTimer(this, kFadeTimer, kFadeTick, [this] {
            ui::SetAlphaBlendValue(*this, static_cast<uint8_t>(fade_.Tick()));
            if (fade_.Running()) return;
            ui::Timers().KillTimer(this, kFadeTimer);
            // Hidden only when the fade has ended at 0, so a fade-out stays visible to its last
            // tick.
            if (ui::AlphaBlendValue(*this) == 0) Hide();
        });
    }
    void SetAlpha(int alpha) {
        // Otherwise the next tick of a running fade would overwrite the alpha set here.
        ui::Timers().KillTimer(this, kFadeTimer);
        ui::SetAlphaBlendValue(*this, static_cast<uint8_t>(alpha));
        if (alpha > 0)
            Show();
        else
            Hide();
    }

protected:
    void Paint() override { Canvas()->Draw(0, 0, (hot_ ? litPicture_ : picture_).get()); }

private:
    static constexpr ui::TTimerId kFadeTimer = 1;
    // Shared with the picture set, so the bitmaps live as long as a window that draws them.
    std::shared_ptr<const ui::TBitmap> picture_, litPicture_;
    ui::TRegion place_;
    bool hot_ = false;
    TvzFade fade_;
};

// ---- TvzVS2005DockingFrameOptions ----

void TvzVS2005DockingFrameOptions::SetBrush(ui::TColor color) {
    look_.fill = color;
    Changed();
}

void TvzVS2005DockingFrameOptions::SetBorder(ui::TColor color) {
    look_.border = color;
    Changed();
}

void TvzVS2005DockingFrameOptions::SetBorderSize(int size) {
    look_.borderSize = std::clamp(size, TvzFrameLook::kMinBorder, TvzFrameLook::kMaxBorder);
    Changed();
}

void TvzVS2005DockingFrameOptions::Changed() {
    // Between drags there is no frame; the look then waits in look_ until Attach hands it over.
    if (frame_) frame_->SetLook(look_);
}

void TvzVS2005DockingFrameOptions::Attach(TvzTranslucentFrame* frame) {
    // The old frame's handler captures this object, so it is cleared before the frame is let go,
    // also when `frame` is null.
    if (frame_) frame_->OnCustomPaint = nullptr;
    frame_ = frame;
    if (!frame) return;
    ui::SetAlphaBlendValue(*frame, transparency_);
    frame->SetLook(look_);
    // OnCustomPaint is looked up at each paint, so a handler assigned during a drag takes effect
    // at the next one. Without a handler defaultDrawing keeps the value the frame gave it.
    frame->OnCustomPaint = [this](ui::TObject* sender, ui::TCanvas* canvas, const ui::TRegion& region,
                                  const ui::TRect& rect, TvzCustomPaintStage stage, bool& defaultDrawing) {
        if (OnCustomPaint) OnCustomPaint(sender, canvas, region, rect, stage, defaultDrawing);
    };
}

// ---- TvzDockingZoneController ----

TvzDockingZoneController::TvzDockingZoneController(TvzCustomDockingControl* target,
                                                   const TvzGuidePictures& pictures,
                                                   const TvzGuidePlaces& places)
    : target_(target) {
    // The index in guides_ is the region's value, which HitTest casts back. Slots of empty places
    // stay null, so each use of a window checks for that first.
    for (int region = 0; region < kGuides; ++region) {
        const TvzGuidePlace& place = places[static_cast<std::size_t>(region)];
        if (place.region.IsEmpty()) continue;
        guides_[static_cast<std::size_t>(region)] =
            std::make_unique<TvzGuideWindow>(pictures, place.picture, place.region);
    }
}

// Defined here because the unique pointers need the complete TvzGuideWindow, which the header only
// declares.
TvzDockingZoneController::~TvzDockingZoneController() = default;

ui::TCustomControl* TvzDockingZoneController::Guide(int region) const {
    return Window(region);
}

// Where shapes overlap, the lowest region wins. Only the shapes count: a guide that is hidden or
// faded out is hit all the same.
TvzDockingRegionType TvzDockingZoneController::HitTest(ui::TPoint screen) const {
    for (int region = 0; region < kGuides; ++region)
        if (Window(region) && Window(region)->Place().Contains(screen))
            return static_cast<TvzDockingRegionType>(region);
    return drtNone;
}

void TvzDockingZoneController::Light(TvzDockingRegionType region,
                                     const TvzVS2005DockingZoneOptions& options) {
    // Called on every mouse step; without this return the fade would start over each time and
    // hardly advance.
    if (region == lit_) return;
    if (lit_ != drtNone && Window(lit_)) {
        Window(lit_)->SetHot(false);
        // Moving from the left guide to the right one, the left fades to the idle transparency
        // over fadeOutDelay while the right fades to the active one over fadeInDelay.
        Window(lit_)->FadeTo(options.transparency, options.fadeOutDelay);
    }
    // Recorded even when the region has no window, which is why the code above checks Window(lit_)
    // again.
    lit_ = region;
    if (region == drtNone || !Window(region)) return;
    Window(region)->SetHot(true);
    Window(region)->FadeTo(options.activeTransparency, options.fadeInDelay);
}

// Leaves lit_ and the lit picture as they are; a caller that wants the guide dark calls Light with
// drtNone first.
void TvzDockingZoneController::FadeAll(int alpha, int delay) {
    for (auto& guide : guides_)
        if (guide) guide->FadeTo(alpha, delay);
}

void TvzDockingZoneController::SetAll(int alpha) {
    for (auto& guide : guides_)
        if (guide) guide->SetAlpha(alpha);
}

// ---- TvzVS2005Mover ----

TvzVS2005Mover::TvzVS2005Mover(TvzCustomDockingManager* owner,
                               std::shared_ptr<drag::TvzVS2005DockingStyle> style)
    : TvzMover(owner), style_(std::move(style)) {
    // The frame's alpha as the style has it now; Attach sets it again from the style when a drag
    // starts.
    Feedback().SetTranslucent(style_->DockingFrame().Transparency());
}

TvzVS2005Mover::~TvzVS2005Mover() {
    // Ended while its guides still exist: the style outlives the mover and must not follow the frame
    // that goes.
    CancelMove();
}

// Looks up without inserting, so asking for a target without guides adds no empty entry.
TvzDockingZoneController* TvzVS2005Mover::Controller(const TvzCustomDockingControl* target) const {
    const auto found = controllers_.find(target);
    return found == controllers_.end() ? nullptr : found->second.get();
}

// Places are worked out once, from where the controls stand on the screen now, and serve for the
// whole drag.
void TvzVS2005Mover::DragStarted(ui::TShiftState shift) {
    style_->DockingFrame().Attach(Feedback().TranslucentFrame());
    for (TvzCustomDockingSite* site : Owner()->Sites()) {
        if (site->IsHoldingSite() || !site->Showing() || !site->Root()) continue;
        AddControllers(site->Root(), site);
    }
    firstStep_ = true;
    flashing_ = style_->FlashZonesOnStart() && drag::DockingShift(shift) != Owner()->AutoDragKey();
    if (!flashing_) return;
    // Set at once and without fading. When there is no flash, the guides stay hidden until the
    // cursor's chain brings them up.
    for (auto& [target, controller] : controllers_)
        controller->SetAll(style_->DockZone().activeTransparency);
}

// Walks the site's tree. Panels without children get guides of their own; of the containers only
// the root is asked, and the others are just passed through.
void TvzVS2005Mover::AddControllers(TvzCustomDockingControl* control, const TvzCustomDockingSite* site) {
    if (!CanTarget(control)) return; // nor anything below it
    const auto add = [&] {
        TvzDockingZoneController::TvzGuidePlaces places = GuidePlaces(control, site);
        // A target whose places are all empty gets no controller, so it never enters a chain.
        if (std::any_of(places.begin(), places.end(),
                        [](const TvzDockingZoneController::TvzGuidePlace& p) { return !p.region.IsEmpty(); }))
            controllers_[control] =
                std::make_unique<TvzDockingZoneController>(control, style_->Pictures(), places);
    };
    if (control->ChildCount() == 0) {
        if (control->Showing()) add();
        return;
    }
    if (control == site->Root()) add();
    if (auto* tabs = dynamic_cast<TvzInsideContainer*>(control)) {
        // Only the page in front can be seen.
        if (tabs->CurrentTab() >= 0) AddControllers(tabs->Children(tabs->CurrentTab()), site);
        return;
    }
    for (int i = 0; i < control->ChildCount(); ++i)
        AddControllers(control->Children(i), site);
}

TvzDockingZoneController::TvzGuidePlaces TvzVS2005Mover::GuidePlaces(TvzCustomDockingControl* target,
                                                                     const TvzCustomDockingSite* site) const {
    TvzDockingZoneController::TvzGuidePlaces places{};
    const ui::TRect rect = target->ScreenRect();
    const auto place = [&](int region, const ui::TRect& area) {
        auto& p = places[static_cast<std::size_t>(region)];
        // Guides are positioned within `area` but also take the whole rectangle; for the outer
        // guides the two are the same.
        p.region = GuideRegion(region, style_->Geometry(), rect, area);
        p.picture = GuidePicture(static_cast<TvzDockingRegionType>(region), TabsAtBottom(target));
    };
    if (target->IsContainer()) {
        // The outer guides dock beside the whole tree of the main site.
        if (site->IsFloating() || target != site->Root()) return places;
        // The loop counts on the four outer regions being consecutive in the enum, as the one
        // below does from drtLeft to drtInside.
        for (int region = drtDetachedLeft; region <= drtDetachedBottom; ++region)
            place(region, rect);
        return places;
    }
    // The dragged panel cannot land on itself.
    if (target == Control()) return places;
    const bool workspace = dynamic_cast<TvzWorkspaceControl*>(target) != nullptr;
    const ui::TRect area = DockingArea(rect, Owner()->Metric(0));
    // A workspace takes panels only inside, so its four side places stay empty.
    for (int region = drtLeft; region <= drtInside; ++region)
        if (!workspace || region == drtInside) place(region, area);
    return places;
}

bool TvzVS2005Mover::TabsAtBottom(const TvzCustomDockingControl* target) const {
    // A target without a container makes this cast null, and the manager's setting below decides.
    if (const auto* tabs = dynamic_cast<const TvzInsideContainer*>(target->Container()))
        return tabs->Orientation() == uistyle::dtoBottom;
    return Owner()->TabOrientation() == uistyle::dtoBottom;
}

// The chain runs from the hovered control outwards, so a panel's own guides are tried before those
// of the site's root. The first guide hit decides, even when its answer is that nothing can dock
// there.
drag::TvzDropPlace TvzVS2005Mover::PlaceOver(TvzCustomDockingControl* control, ui::TPoint screen) {
    overChain_.clear();
    for (TvzCustomDockingControl* up = control; up; up = up->Container())
        if (TvzDockingZoneController* controller = Controller(up)) overChain_.push_back(controller);
    for (TvzDockingZoneController* controller : overChain_) {
        TvzDockingRegionType region = controller->HitTest(screen);
        if (region == drtNone) continue;
        // Regions below drtDetachedLeft belong to the guides in the middle of a panel; the others
        // are the outer guides.
        if (region < drtDetachedLeft) {
            // The panels there may refuse the guide's place.
            AskDockZone(controller->Target(), Control(), screen, region);
            return Shaped(PlaceAt(controller->Target(), region));
        }
        // An empty place ends the search, and the panel floats.
        if (!CanTarget(controller->Target())) return {};
        // Turns an outer region into its plain counterpart: drtDetachedLeft gives 0, the region
        // after it 1. Both groups must therefore keep the same order in the enum.
        return PlaceAt(controller->Target(), static_cast<TvzDockingRegionType>(region - drtDetachedLeft));
    }
    // Off the guides a tab strip still takes the panel, before or after the tab under the cursor.
    if (auto* tabs = dynamic_cast<TvzInsideContainer*>(control);
        tabs && tabs->TabStripRect().Contains(tabs->ScreenToClient(screen)))
        return TvzMover::PlaceOver(control, screen);
    return {};
}

// Needs a target whenever the region is an inside one, as it is dereferenced below.
drag::TvzDropPlace TvzVS2005Mover::Shaped(drag::TvzDropPlace place) const {
    if (place.region != drtInside && place.region != drtInsideBefore) return place;
    const auto tabbed = [](const TvzCustomDockingControl* c) {
        return dynamic_cast<const TvzInsideContainer*>(c);
    };
    // With a tab container already there, no new page arises and the shape stays as PlaceAt made
    // it.
    if (tabbed(place.target) || tabbed(place.target->Container())) return place;
    const TvzCustomDockingManager* manager = Owner();
    // Measures the strip with the manager's image list but no particular image, index -1.
    const int strip = manager->Style()->GetTabPaneHeight(uistyle::TvzImage{manager->Images(), -1, false});
    place.shape = PageWithTab(place.frame, strip, manager->Style()->TabIndent(),
                              manager->TabOrientation() == uistyle::dtoBottom);
    return place;
}

void TvzVS2005Mover::ShowPlace(const drag::TvzDropPlace& place, ui::TPoint cursor) {
    // Taken before the base class moves the frame, to tell below whether it moved.
    const ui::TRect before = Feedback().Frame();
    TvzMover::ShowPlace(place, cursor);
    std::vector<TvzDockingZoneController*> chain;
    // Takes the chain and leaves overChain_ empty. A step in which PlaceOver did not run thus
    // shows an empty chain, and the guides left on fade out.
    chain.swap(overChain_);
    if (firstStep_) {
        firstStep_ = false;
        // The threshold is measured from the first step's cursor, not from where the button went
        // down.
        start_ = cursor;
    }
    if (flashing_) {
        const double moved = std::hypot(cursor.X - start_.X, cursor.Y - start_.Y);
        // Moved by 3 and 4 pixels, the distance is 5: a threshold of 6 keeps the flash, one of 5
        // ends it. Returning here leaves every guide at its flash alpha.
        if (std::lround(moved) < Owner()->Metric(2)) return;
        flashing_ = false;
        for (auto& [target, controller] : controllers_)
            controller->FadeAll(style_->DockZone().transparency, style_->DockZone().fadeOutDelay);
        // chain_ is still empty at this point, so the next step treats the whole chain under the
        // cursor as new and fades it in.
        return;
    }
    ShowChain(chain);
    // The first guide of the chain under the cursor lights up, when the panel can dock there.
    TvzDockingZoneController* lit = nullptr;
    TvzDockingRegionType region = drtNone;
    for (TvzDockingZoneController* controller : chain_) {
        // Without a landing place no guide lights, even with the cursor on one.
        if (!place.target) break;
        region = controller->HitTest(cursor);
        if (region == drtNone) continue;
        lit = controller;
        break;
    }
    // Only one controller may hold the lit guide, so the old one goes dark first. A move between
    // two guides of the same controller is left to Light.
    if (lit_ && lit_ != lit) lit_->Light(drtNone, style_->ActiveDockZone());
    if (lit) lit->Light(region, style_->ActiveDockZone());
    // An unchanged frame was not raised over the guides, so restacking is skipped on most steps.
    lit_ = lit;
    // The guides stand above the landing place.
    if (Feedback().Frame() == before) return;
    for (TvzDockingZoneController* controller : chain_)
        for (int r = 0; r < TvzDockingZoneController::kGuides; ++r)
            if (ui::TCustomControl* guide = controller->Guide(r); guide && guide->Visible())
                guide->BringToFront();
}

// Going from panel A and the root to panel B and the root, A fades out, B fades in, and the root
// is in both chains and keeps its fades and its lit guide.
void TvzVS2005Mover::ShowChain(const std::vector<TvzDockingZoneController*>& chain) {
    const TvzVS2005DockingZoneOptions &zone = style_->DockZone(), &active = style_->ActiveDockZone();
    const auto in = [](const std::vector<TvzDockingZoneController*>& list, TvzDockingZoneController* c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    for (TvzDockingZoneController* controller : chain_)
        if (!in(chain, controller)) {
            // Darkened before FadeAll, whose fade to the idle transparency then replaces the one
            // Light started.
            if (controller == lit_) {
                controller->Light(drtNone, active);
                lit_ = nullptr;
            }
            controller->FadeAll(zone.transparency, zone.fadeOutDelay);
        }
    for (TvzDockingZoneController* controller : chain)
        if (!in(chain_, controller)) controller->FadeAll(active.transparency, active.fadeInDelay);
    chain_ = chain;
}

void TvzVS2005Mover::ShowTabMark(TvzInsideContainer& tabs, int mark) {
    tabs.PreviewDrop(mark, Control());
}

bool TvzVS2005Mover::Considers(const TvzCustomDockingSite* site) const {
    return !site->IsFloating() || !Owner()->Customizer().IsCustomizing();
}

void TvzVS2005Mover::HidePlace() {
    // The drag ends: its guides go with it.
    style_->DockingFrame().Attach(nullptr);
    // lit_ and both chains point into controllers_, so they are emptied before the controllers are
    // destroyed.
    lit_ = nullptr;
    chain_.clear();
    overChain_.clear();
    controllers_.clear();
    flashing_ = false;
    TvzMover::HidePlace();
}

} // namespace docking

namespace docking::drag {

TvzVS2005DockingStyle::TvzVS2005DockingStyle() : TvzVS2005DockingStyle(VS2005Pictures()) {}

// The geometry is read from the member, as the parameter has been moved from. This needs pictures_
// to be declared before geometry_, since members are initialised in that order.
TvzVS2005DockingStyle::TvzVS2005DockingStyle(TvzGuidePictures pictures)
    : pictures_(std::move(pictures)), geometry_(PictureGeometry(pictures_)) {}

TvzVS2005DockingStyle::TvzVS2005DockingStyle(TvzGuidePictures pictures, TvzGuideGeometry geometry)
    : pictures_(std::move(pictures)), geometry_(std::move(geometry)) {}

// The mover shares ownership of the style. shared_from_this throws when no shared pointer holds
// the style, so one built on the stack cannot make movers.
std::unique_ptr<TvzCustomMover> TvzVS2005DockingStyle::CreateMover(TvzCustomDockingManager* manager) {
    return std::make_unique<TvzVS2005Mover>(
        manager, std::static_pointer_cast<TvzVS2005DockingStyle>(shared_from_this()));
}

// Passes its own geometry instead of having it derived from the pictures.
TvzVSWhidbeyDockingStyle::TvzVSWhidbeyDockingStyle()
    : TvzVS2005DockingStyle(WhidbeyPictures(WhidbeyHitRegions()), WhidbeyGeometry()) {}

} // namespace docking::drag
