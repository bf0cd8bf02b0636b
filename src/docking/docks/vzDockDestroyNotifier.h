// What tells a docking manager that its form is going.
#pragma once

#include "platform/ui/controls/Controls.h"

namespace ui {
class TCustomForm;
} // namespace ui

namespace docking {

class TvzDockingManager;

// An invisible child of the manager's form, owned by the manager. As that form begins to be
// destroyed, while its controls and its floating forms still exist, the manager is finalised: the
// layout is saved and the tree dismantled.
class TvzDestroyNotifier : public ui::TWinControl {
public:
    explicit TvzDestroyNotifier(TvzDockingManager* manager);
    ~TvzDestroyNotifier() override;

    TvzDockingManager* Manager() const { return manager_; }
    // The manager goes first: nothing is finalised and the form is no longer watched.
    void LetGo();

private:
    void FormDestroying();

    TvzDockingManager* manager_;
    ui::TCustomForm* form_ = nullptr;
};

} // namespace docking
