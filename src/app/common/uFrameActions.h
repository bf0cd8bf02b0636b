// What the tool windows' frames share: named actions in the frame's action list, pop-up menus made of
// them, and report lists with check boxes.
#pragma once

#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/controls/Menus.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace widecontrols {
class TUcListView;
}

namespace app {

// A new action of `list` with its component name, caption and handler.
ui::TAction* AddFrameAction(ui::TActionList& list, const std::string& name, const std::string& caption,
                            std::function<void()> execute);

// One menu item per action, a separator for null; `defaultAction`'s item is the default one.
void AddMenuItems(ui::TPopupMenu& menu, std::initializer_list<ui::TAction*> actions,
                  const ui::TAction* defaultAction = nullptr);

// The list's OnUpdate runs `update` for any of its actions.
void SetFrameUpdate(ui::TActionList& list, std::function<void()> update);

// A column of a report list: its caption and width in pixels, or kAutoSize to take what is left.
struct TReportColumn {
    const char* caption;
    int width;
};
constexpr int kAutoSize = -1;

// The focus of a list whose pop-up menu acts on it: the menu's commands act on the list wherever the
// keyboard is (a closed dialog may have left it in another window). Opening the menu gives the list
// the keyboard; while the menu is filled, while it shows (a window not yet active gives the list no
// keyboard, and the commands' updates meanwhile must not disable its items) and while a command chosen
// from it runs, the list counts as focused.
class TListMenuFocus {
public:
    // The list must outlive this.
    TListMenuFocus(ui::TWinControl& list, const ui::TPopupMenu& menu);
    ~TListMenuFocus();
    TListMenuFocus(const TListMenuFocus&) = delete;
    TListMenuFocus& operator=(const TListMenuFocus&) = delete;

    bool Focused() const;

private:
    void ContextMenu(ui::TMessage& message);
    bool MenuCommandRunning() const;

    ui::TWinControl& list_;
    const ui::TPopupMenu& menu_;
    std::function<void(ui::TMessage&)> windowProc_;
    bool opening_ = false;
};

// Makes `view` a report of whole rows with a check box before each, in these columns.
void AddReportColumns(widecontrols::TUcListView& view, std::initializer_list<TReportColumn> columns);

} // namespace app
