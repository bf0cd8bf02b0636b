// Every docking manager of the program, and what they follow together.
#pragma once

#include "platform/ui/desktop/WindowWatcher.h"
#include "platform/ui/windows/Application.h"

#include <memory>
#include <vector>

namespace docking {

class TvzDockingManager;

// The docking managers of the program. Floating forms disappear with the form of their manager (hidden
// or minimised) and come back with it, those of visible trees only; the active panels show the active
// or inactive look as the application gains or loses the keyboard.
class TvzDockingManagerList {
public:
    static TvzDockingManagerList& Instance();

    // Adding a manager twice is an internal error.
    void Add(TvzDockingManager* manager);
    void Remove(TvzDockingManager* manager);
    int Count() const { return static_cast<int>(entries_.size()); }
    // The manager whose owner is `form`, or none.
    TvzDockingManager* FindByForm(const ui::TCustomForm* form) const;

private:
    struct TEntry {
        TvzDockingManager* manager;
        std::unique_ptr<ui::TWindowWatcher> watcher;
    };
    void FormEvent(TvzDockingManager* manager, ui::TWindowEvent event);
    void ActivationChanged();

    std::vector<TEntry> entries_;
    // While managers exist, the application they live in tells of its activation.
    std::unique_ptr<ui::TApplicationEvents> events_;
};

// Hides the floating forms of `manager`, or shows again those whose tree is visible.
void ShowFloatingForms(TvzDockingManager& manager, bool show);

} // namespace docking
