// The concrete manager's display settings, the layout it keeps by itself and its floating forms.
#include "docking/docks/vzDockDestroyNotifier.h"
#include "docking/docks/vzDocker.h"
#include "docking/docks/vzDockingManager.h"
#include "docking/docks/vzDockTabs.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/windows/Application.h"

namespace docking {

namespace {

// Stores `value` and refreshes the sites, when it changes.
template <class T>
void SetDisplay(TvzDockingManager& manager, T& field, const T& value, bool rearrange, bool repaint) {
    // An equal value returns here, so setting an option to what it already holds costs no refresh.
    if (field == value) return;
    // Stored before the refresh, so that sites reading the field while they rearrange or repaint
    // find the new value.
    field = value;
    manager.RefreshAll(rearrange, repaint);
}

} // namespace

// Asks for rearranging as well as repainting, where the tab button setters below only repaint.
void TvzDockingManager::SetShowImages(TvzCaptionType types) {
    SetDisplay(*this, showImages_, types, true, true);
}

void TvzDockingManager::SetShowCloseButtonOnTabs(bool show) {
    SetDisplay(*this, showCloseButtonOnTabs_, show, false, true);
}

void TvzDockingManager::SetCloseButtonOnTabPosition(uistyle::TvzCustomCaptionButtonPosition position) {
    SetDisplay(*this, closeButtonOnTabPosition_, position, false, true);
}

// The tab index is ignored: every tab gets the same position.
int TvzDockingManager::TabButtonPosition(int) const {
    return closeButtonOnTabPosition_;
}

void TvzDockingManager::SetAdjustButtonSizeOnTabs(bool adjust) {
    SetDisplay(*this, adjustButtonSizeOnTabs_, adjust, false, true);
}

void TvzDockingManager::Loaded() {
    TvzCustomDockingManager::Loaded();
    // Without a storage kind or a path nothing is loaded and the layout stays as the base class
    // left it.
    if (storeKind_ != dskNone && !storePath_.empty()) {
        try {
            if (storeKind_ == dskFile)
                LoadFromFile(storePath_);
            else
                LoadFromRegistry(storePath_);
        } catch (const std::exception&) {
            // The form opens in any case: with every visible panel in one place, and the reason shown.
            DockAllVisible();
            if (ui::Application) ui::Application->HandleException(this);
        }
    }
    // Runs after the load, so the focus goes to the panel active in the restored layout; a hidden
    // one is left alone.
    if (TvzCustomDockingControl* active = ActiveControl(); active && active->DockState() != dsHidden)
        active->SetFocus();
}

// The loop does not stop at a match: with two fitting sites the later one in Sites() is returned,
// and null with none.
TvzCustomDockingSite* TvzDockingManager::FormSite() const {
    TvzCustomDockingSite* site = nullptr;
    for (TvzCustomDockingSite* candidate : Sites())
        if (!candidate->IsFloating() && !candidate->IsHoldingSite()) site = candidate;
    return site;
}

void TvzDockingManager::DockAllVisible() {
    TvzCustomDockingSite* site = FormSite();
    if (!site) return;
    BeginUpdate(site->SiteId());
    {
        // Ends the update when the block is left, by an exception from docking too; the tab
        // selection below runs after it.
        auto unlock = rtl::ScopeExit([this] { EndUpdate(); });
        for (int i = 0; i < Items().PanelCount(); ++i) {
            TvzCustomDockingControl* panel = Items().Panels(i);
            if (!panel->Visible() || (panel->DockState() == dsDocked && panel->ParentSite() == site))
                continue;
            // Read anew for each panel, because docking the one before may have put a container in
            // the root's place.
            TvzCustomDockingControl* root = site->Root();
            if (!root) {
                // An empty site has nothing to dock to, so the first panel becomes the tree itself
                // and the next ones dock inside it.
                site->SetRoot(panel);
                continue;
            }
            // Brings the last page to the front before the next panel docks, index 2 of three.
            if (auto* tabs = dynamic_cast<TvzInsideContainer*>(root); tabs && tabs->ChildCount() > 0)
                tabs->SelectTab(tabs->ChildCount() - 1, false);
            Docker(root)->Dock(drtInside, panel, false);
        }
    }
    if (auto* tabs = dynamic_cast<TvzInsideContainer*>(site->Root()); tabs && tabs->ChildCount() > 0)
        tabs->SelectTab(0, false);
    if (ui::Application) ui::Application->ProcessMessages();
}

void TvzDockingManager::AutoSave() {
    if (autoSaved_ || storeKind_ == dskNone || storePath_.empty()) return;
    // Set before saving, so a save that fails is reported once and not tried again. The early
    // return above leaves it unset, so a path given later can still be saved to.
    autoSaved_ = true;
    try {
        if (storeKind_ == dskFile)
            SaveToFile(storePath_);
        else
            SaveToRegistry(storePath_);
    } catch (const std::exception&) {
        if (ui::Application) ui::Application->HandleException(this);
    }
}

void TvzDockingManager::Finalize() {
    if (finalized_) return;
    finalized_ = true;
    // A panel drag ends before the form's windows and panels go, as Escape ends it.
    CancelDrags();
    // Saves while the tree is whole; after SetRoot(nullptr) below the panels' places would be gone
    // from it.
    AutoSave();
    TvzCustomDockingSite* site = FormSite();
    BeginUpdate(-1);
    {
        auto unlock = rtl::ScopeExit([this] { EndUpdate(); });
        // Without its tree the site does not rearrange as each control goes.
        if (site) site->SetRoot(nullptr);
        FreeControls();
    }
    // Done once the update has ended and the controls are freed.
    if (site) site->SetParent(nullptr);
}

void TvzDockingManager::DoFloatingFormClose(ui::TCustomForm* form, ui::TCloseAction& action) {
    if (OnFloatingFormClose) GuardEvent([&] { OnFloatingFormClose(this, form, action); });
}

} // namespace docking
