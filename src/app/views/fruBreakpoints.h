// The breakpoint list window: every breakpoint of the run with its module, line and condition.
#pragma once

#include "app/common/uFrameActions.h"
#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/windows/Forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class TBreakPoint;
class TVeltrane;
} // namespace engine

namespace core {
class IEvent;
}

namespace ui {
class TListItem;
}

namespace widecontrols {
class TUcListView;
}

namespace app {

// One row of the breakpoint list: module, line and condition columns, the check mark and the breakpoint.
struct TBreakpointRow {
    std::string module;
    std::string line;
    std::u16string condition;
    bool enabled = true;
    engine::TBreakPoint* breakpoint = nullptr;
};

// The facade's permanent breakpoints in list order; the main block's are "<Main>", others are named
// unquoted and schema-qualified.
std::vector<TBreakpointRow> BreakpointRows(engine::TVeltrane& veltrane);

// The facade's breakpoints, a report of module, line and condition whose check marks enable them; the
// list follows every change of the breakpoints.
class TfrmBreakpoints : public ui::TFrame {
public:
    TfrmBreakpoints(ui::TComponent* owner, engine::TVeltrane* veltrane);
    ~TfrmBreakpoints() override;

    void Reload();
    void BreakpointsChanged(const std::shared_ptr<core::IEvent>& event);
    // The main window opens the breakpoint's routine at its line.
    std::function<void(engine::TBreakPoint* breakpoint)> OnViewSource;

    widecontrols::TUcListView* lvBreakpoints;
    ui::TActionList* alFrame;
    ui::TPopupMenu* pmBreakpoints;
    ui::TAction* aViewSource = nullptr;
    ui::TAction* aBreakpointProperties = nullptr;
    ui::TAction* aDelete = nullptr;

private:
    engine::TBreakPoint* Selected() const;
    // The user's check mark on an item enables or disables its breakpoint.
    void lvBreakpointsChange(ui::TListItem* item);
    void alFrameUpdate();
    void aBreakpointPropertiesExecute();
    void aDeleteExecute();

    engine::TVeltrane* veltrane_;
    std::vector<TBreakpointRow> rows_;
    // Set while the list is rebuilt, whose changes are no user's.
    bool reloading_ = false;
    std::unique_ptr<TListMenuFocus> listFocus_;
};

} // namespace app
