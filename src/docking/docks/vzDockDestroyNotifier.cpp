/*
 * Watches the manager's parent form and, when that form starts being destroyed, finalises the
 * manager and then drops both pointers.
 */
#include "docking/docks/vzDockDestroyNotifier.h"

#include "docking/docks/vzDockingManager.h"
#include "platform/ui/windows/Forms.h"

namespace docking {

TvzDestroyNotifier::TvzDestroyNotifier(TvzDockingManager* manager)
    : ui::TWinControl(manager), manager_(manager) {
    SetVisible(false);
    SetParent(manager->Form());
    form_ = ui::GetParentForm(this);
    if (form_) form_->AddDestroyingHandler(this, [this](ui::TObject*) { FormDestroying(); });
}

TvzDestroyNotifier::~TvzDestroyNotifier() {
    if (manager_) manager_->NotifierGone();
    LetGo();
}

void TvzDestroyNotifier::LetGo() {
    manager_ = nullptr;
    // Null once FormDestroying has run, so a handler the form already dropped is not removed
    // again.
    if (form_) form_->RemoveDestroyingHandler(this);
    form_ = nullptr;
}

void TvzDestroyNotifier::FormDestroying() {
    // The form already forgot this handler.
    form_ = nullptr;
    if (!manager_) return;
    TvzDockingManager* manager = manager_;
    manager->Finalize();
    manager->NotifierGone();
    // Cleared so that the destructor does not call NotifierGone a second time.
    manager_ = nullptr;
}

} // namespace docking
