/*
 * Makes each docking manager's floating forms follow the form that owns the manager. Add puts a
 * watcher on that form's window; the watcher reports to FormEvent, which has ShowFloatingForms
 * hide or show the forms. One listener for application activation serves all managers and repaints
 * their active panels; it goes when the last manager is removed.
 */
#include "docking/docks/vzDockManagerList.h"

#include "docking/docks/vzDockingManager.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace docking {

TvzDockingManagerList& TvzDockingManagerList::Instance() {
    static TvzDockingManagerList list;
    return list;
}

void TvzDockingManagerList::Add(TvzDockingManager* manager) {
    if (std::any_of(entries_.begin(), entries_.end(), [&](const TEntry& e) { return e.manager == manager; }))
        throw rtl::EAssertionFailed("Assertion failure (vzDockingMgr)");
    // A manager without a form is listed too, but with no watcher, so no window event reaches
    // FormEvent for it.
    TEntry entry{manager, nullptr};
    if (ui::TCustomForm* form = manager->Form())
        entry.watcher = std::make_unique<ui::TWindowWatcher>(
            form->Handle(), [this, manager](ui::TWindowEvent event) { FormEvent(manager, event); });
    entries_.push_back(std::move(entry));
    // Without an application at this point the listener stays unset, and the next Add tries again.
    if (!events_ && ui::Application) {
        events_ = std::make_unique<ui::TApplicationEvents>();
        events_->OnActivate = [this](ui::TObject*) { ActivationChanged(); };
        events_->OnDeactivate = [this](ui::TObject*) { ActivationChanged(); };
    }
}

void TvzDockingManagerList::Remove(TvzDockingManager* manager) {
    // Erasing the entry also destroys its watcher, whose callback holds the bare manager pointer.
    std::erase_if(entries_, [&](const TEntry& e) { return e.manager == manager; });
    if (entries_.empty()) events_.reset();
}

TvzDockingManager* TvzDockingManagerList::FindByForm(const ui::TCustomForm* form) const {
    for (const TEntry& entry : entries_)
        if (entry.manager->Form() == form) return entry.manager;
    return nullptr;
}

void TvzDockingManagerList::FormEvent(TvzDockingManager* manager, ui::TWindowEvent event) {
    ui::TCustomForm* form = manager->Form();
    if (!form || form->IsDestroying()) return;
    switch (event) {
    case ui::weHide:
        ShowFloatingForms(*manager, false);
        break;
    case ui::weShow:
        ShowFloatingForms(*manager, true);
        break;
    case ui::weStateChange:
        // A minimised form takes its floating forms along and brings them back when restored.
        ShowFloatingForms(*manager, form->WindowState() != ui::wsMinimized && form->Showing());
        break;
    default:
        break;
    }
}

void TvzDockingManagerList::ActivationChanged() {
    // Gaining and losing activation are handled alike: the panel is only asked to repaint.
    for (const TEntry& entry : entries_)
        if (TvzCustomDockingControl* active = entry.manager->ActiveControl()) active->Invalidate();
}

void ShowFloatingForms(TvzDockingManager& manager, bool show) {
    for (TvzCustomDockingSite* site : manager.Sites()) {
        if (!site->IsFloating()) continue;
        ui::TCustomForm* floating = ui::GetParentForm(site);
        // A floating form that has no window yet is left alone, for hiding as well as for showing.
        if (!floating || !floating->HandleAllocated()) continue;
        if (!show) {
            floating->Hide();
        } else if (TvzCustomDockingControl* root = site->Root(); root && root->Visible()) {
            floating->Show();
        }
    }
}

} // namespace docking
