// The docking manager of a form: its containers, floating forms and the form's own place.
#pragma once

#include "docking/docks/vzDockingSite.h"
#include "docking/docks/vzDockingStyle.h"
#include "docking/docks/vzDockManager.h"

// The docking manager a form drops on: its containers, floating forms and the form's own place.
namespace docking {

class TvzDestroyNotifier;

enum TvzDockingStoreOption { dsoFormPosition, dsoFormState, dsoFormConstraints, dsoActiveDockingControl };
using TvzDockingStoreOptions = rtl::Set<TvzDockingStoreOption, 4>;
// Where the manager keeps its layout by itself: a file, the settings store, or nowhere.
enum TvzDockingStoreKind { dskFile, dskRegistry, dskNone };
// Which of captions, tabs and hidden tabs show their panels' images.
enum TvzCaptionTypeItem { ctCaption, ctTab, ctHiddenTab };
using TvzCaptionType = rtl::Set<TvzCaptionTypeItem, 3>;

class TvzDockingManager : public TvzCustomDockingManager {
public:
    // Raises unless the owner is a form without another manager.
    explicit TvzDockingManager(ui::TComponent* owner);
    ~TvzDockingManager() override;

    TvzDockingStoreOptions StoreOptions() const { return storeOptions_; }
    void SetStoreOptions(TvzDockingStoreOptions options) { storeOptions_ = options; }
    // The orientation of the tabs of new tab containers.
    uistyle::TvzTabOrientation TabOrientation() const override { return tabOrientation_; }
    void SetTabOrientation(uistyle::TvzTabOrientation orientation) { tabOrientation_ = orientation; }

    // Floating forms stay above the main form; a change reaches the open floating forms too.
    bool FloatingFormOnTop() const { return floatingFormOnTop_; }
    void SetFloatingFormOnTop(bool onTop);
    // Tool windows, or sizeable ones that maximise; a change reaches the open floating forms.
    TvzFloatingFormType FloatingFormType() const { return floatingFormType_; }
    void SetFloatingFormType(TvzFloatingFormType type);
    const TvzSizeConstraints& FloatingFormConstraints() const { return floatingFormConstraints_; }
    void SetFloatingFormConstraints(const TvzSizeConstraints& constraints);

    // ---- The drag style ----
    // The registered name of the drag style, empty while the native fallback serves.
    const std::string& DockingStyleClassName() const { return dockingStyleName_; }
    // A registered name makes a new style of that class the manager's, with a fresh mover; any
    // other name returns to the fallback. Not during a drag.
    void SetDockingStyleClassName(const std::string& name);
    const drag::TvzDockingStyle& DockingStyle() const;
    drag::TvzDockingStyle& DockingStyle();

    // ---- Display settings; a change refreshes every site ----
    TvzCaptionType ShowImages() const { return showImages_; }
    void SetShowImages(TvzCaptionType types);
    bool ShowsImagesOn(int where) const override {
        return showImages_.Contains(static_cast<TvzCaptionTypeItem>(where));
    }
    bool ShowCloseButtonOnTabs() const { return showCloseButtonOnTabs_; }
    void SetShowCloseButtonOnTabs(bool show);
    uistyle::TvzCustomCaptionButtonPosition CloseButtonOnTabPosition() const {
        return closeButtonOnTabPosition_;
    }
    void SetCloseButtonOnTabPosition(uistyle::TvzCustomCaptionButtonPosition position);
    int TabButtonPosition(int buttonIndex) const override;
    bool ShowsCloseButtonOnTabs() const override { return showCloseButtonOnTabs_; }
    bool AdjustsButtonSizeOnTabs() const override { return adjustButtonSizeOnTabs_; }
    bool AdjustButtonSizeOnTabs() const { return adjustButtonSizeOnTabs_; }
    void SetAdjustButtonSizeOnTabs(bool adjust);

    // ---- Keeping the layout by itself ----
    // With a kind other than dskNone and a path, the layout is read when the form has loaded; when
    // that fails every visible panel is docked as a tab of one tab container.
    TvzDockingStoreKind StoreKind() const { return storeKind_; }
    void SetStoreKind(TvzDockingStoreKind kind) { storeKind_ = kind; }
    // The file (dskFile) or the key of the settings store (dskRegistry).
    const std::string& StorePath() const { return storePath_; }
    void SetStorePath(const std::string& path) { storePath_ = path; }
    // Docks every visible panel into the site, as the tabs of one tab container.
    void DockAllVisible();
    // Once: saves the layout where StoreKind and StorePath say; a failure goes to the application.
    void AutoSave();
    // Once, as the form goes: auto-saves, frees every panel and container and takes the site off
    // the form, while the form's controls still exist.
    void Finalize();
    bool Finalized() const { return finalized_; }
    // Watches the form for Finalize; none once it went.
    TvzDestroyNotifier* Notifier() const { return notifier_; }
    void NotifierGone() { notifier_ = nullptr; }

    // ---- Floating forms ----
    std::function<void(TvzDockingManager*, ui::TCustomForm* form)> OnFloatingFormCreate;
    std::function<void(TvzDockingManager*, ui::TCustomForm* form, ui::TCloseAction& action)>
        OnFloatingFormClose;
    void DoFloatingFormClose(ui::TCustomForm* form, ui::TCloseAction& action);

    TvzCustomDockingControl* CreateContainer(int typeId) override;
    TvzCustomDockingSite* CreateFloatingSite(const ui::TRect& rect, bool clientArea) override;
    ui::TCustomForm* Form() const;

protected:
    void Loaded() override;
    bool KeepsFormPlacement() const override { return true; }
    layout::TvzFormPlacementData CollectFormPlacement() override;
    void ApplyFormPlacement(const layout::TvzFormPlacementData& data) override;
    void ActivateStoredControl(const layout::TvzFormPlacementData& data) override;

private:
    void UpdateFloatingForms();
    // The site on the form (not floating, not the holding site), or none.
    TvzCustomDockingSite* FormSite() const;

    TvzDockingStoreOptions storeOptions_;
    uistyle::TvzTabOrientation tabOrientation_ = uistyle::dtoTop;
    bool floatingFormOnTop_ = false;
    TvzFloatingFormType floatingFormType_ = fftTool;
    TvzSizeConstraints floatingFormConstraints_;
    std::string dockingStyleName_;
    std::shared_ptr<drag::TvzDockingStyle> dockingStyle_;
    drag::TvzNativeDockingStyle fallbackStyle_;
    TvzCaptionType showImages_{ctCaption, ctTab, ctHiddenTab};
    bool showCloseButtonOnTabs_ = false;
    uistyle::TvzCustomCaptionButtonPosition closeButtonOnTabPosition_ = uistyle::bcpBefore;
    bool adjustButtonSizeOnTabs_ = false;
    TvzDockingStoreKind storeKind_ = dskNone;
    std::string storePath_;
    TvzDestroyNotifier* notifier_ = nullptr;
    bool autoSaved_ = false;
    bool finalized_ = false;
};

// The placement mask of store options: 1 position, 2 state, 4 constraints, 8 active control.
uint8_t StoreMask(TvzDockingStoreOptions options);

} // namespace docking
