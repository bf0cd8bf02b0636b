// The manager's image lists, splitter settings and style manager.
#include "docking/docks/vzDockManager.h"
#include "docking/styles/vzStyleManager.h"
#include "platform/ui/controls/Menus.h"

namespace docking {

void TvzCustomDockingManager::LinkImages(int which, ui::TCustomImageList* old, ui::TCustomImageList* images) {
    std::unique_ptr<ui::TChangeLink>& link = imageLinks_.at(static_cast<std::size_t>(which));
    if (old) {
        old->RemoveFreeNotification(this);
        if (link) old->UnRegisterChanges(link.get());
    }
    if (!images) return;
    images->FreeNotification(this);
    if (!link) {
        link = std::make_unique<ui::TChangeLink>();
        // New pictures change captions' sizes; the menu and button images only their look as well.
        link->OnChange = [this, which](ui::TObject*) { RefreshAll(true, which != 0); };
    }
    images->RegisterChanges(link.get());
}

void TvzCustomDockingManager::SetMenuImages(ui::TCustomImageList* images) {
    if (images == menuImages_) return;
    LinkImages(1, menuImages_, images);
    menuImages_ = images;
    if (images) RefreshAll(false, false);
}

void TvzCustomDockingManager::SetSplitterPopupMenu(ui::TPopupMenu* menu) {
    if (menu == splitterPopupMenu_) return;
    if (splitterPopupMenu_) splitterPopupMenu_->RemoveFreeNotification(this);
    splitterPopupMenu_ = menu;
    if (menu) menu->FreeNotification(this);
}

void TvzCustomDockingManager::SetStyleManager(uistyle::TvzStyleManager* manager) {
    if (manager == styleManager_) return;
    if (styleManager_) {
        styleManager_->RemoveFreeNotification(this);
        styleManager_->UnRegisterChanges(stylesLink_.get());
    }
    styleManager_ = manager;
    if (manager) {
        manager->FreeNotification(this);
        if (!stylesLink_) {
            stylesLink_ = std::make_unique<uistyle::TvzStylesChangeLink>(this);
            // The style in use leaving the list, or the first to arrive while none of the list is in
            // use, makes the list's first style the one in use.
            stylesLink_->OnUnRegister = [this](uistyle::TvzDockingUIStyle* style) {
                if (style == style_) SetStyle(FirstListedStyle(style));
            };
            stylesLink_->OnRegister = [this](uistyle::TvzDockingUIStyle*) {
                if (style_ == ownStyle_.get()) SetStyle(FirstListedStyle(nullptr));
            };
        }
        manager->RegisterChanges(stylesLink_.get());
    }
    SetStyle(FirstListedStyle(nullptr));
}

uistyle::TvzDockingUIStyle*
TvzCustomDockingManager::FirstListedStyle(const uistyle::TvzDockingUIStyle* except) const {
    if (!styleManager_) return nullptr;
    const uistyle::TvzStyles& styles = *styleManager_->Items();
    for (int i = 0; i < styles.Count(); ++i)
        if (styles.Styles(i) != except) return styles.Styles(i);
    return nullptr;
}

} // namespace docking
