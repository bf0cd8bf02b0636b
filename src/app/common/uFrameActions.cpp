/*
 * Wires actions, menus and lists together for tool frames. Actions made by AddFrameAction go into
 * menus through AddMenuItems, and SetFrameUpdate refreshes their state through one callback. That
 * callback can ask TListMenuFocus whether the list counts as focused; the class learns this by
 * standing in for the list's window procedure for as long as it lives.
 */
#include "app/common/uFrameActions.h"

#include "platform/rtl/ScopeExit.h"
#include "widecontrols/uUcComCtrls.h"

namespace app {

ui::TAction* AddFrameAction(ui::TActionList& list, const std::string& name, const std::string& caption,
                            std::function<void()> execute) {
    auto* action = new ui::TAction(list.Owner());
    action->SetName(name);
    action->SetCaption(caption);
    action->SetActionList(&list);
    action->OnExecute = [execute = std::move(execute)](ui::TObject*) { execute(); };
    return action;
}

void AddMenuItems(ui::TPopupMenu& menu, std::initializer_list<ui::TAction*> actions,
                  const ui::TAction* defaultAction) {
    for (ui::TAction* action : actions) {
        auto* item = new ui::TMenuItem(&menu);
        if (action)
            item->SetAction(action);
        else
            item->SetCaption("-");
        // Without the null test, a separator would become the default item whenever no default
        // action is given, as both pointers are null.
        item->SetDefault(action && action == defaultAction);
        menu.Items()->Add(item);
    }
}

void SetFrameUpdate(ui::TActionList& list, std::function<void()> update) {
    list.OnUpdate = [update = std::move(update)](ui::TBasicAction*, bool& handled) {
        update();
        handled = true;
    };
}

// The original procedure is copied before the body replaces it. The new one captures this object's
// address, so the object must not be copied or moved.
TListMenuFocus::TListMenuFocus(ui::TWinControl& list, const ui::TPopupMenu& menu)
    : list_(list), menu_(menu), windowProc_(list.WindowProc) {
    list.WindowProc = [this](ui::TMessage& message) {
        if (message.Msg == ui::WM_CONTEXTMENU)
            ContextMenu(message);
        else
            windowProc_(message);
    };
}

TListMenuFocus::~TListMenuFocus() {
    // Also drops any procedure installed over this one since, so nested replacements must be
    // undone in reverse order.
    list_.WindowProc = windowProc_;
}

bool TListMenuFocus::Focused() const {
    return opening_ || menu_.Showing() || list_.Focused() || MenuCommandRunning();
}

void TListMenuFocus::ContextMenu(ui::TMessage& message) {
    if (list_.CanFocus()) list_.SetFocus();
    // Clears the flag however the call ends, even by an exception; otherwise the list would count
    // as focused for good.
    const rtl::ScopeExit opened([this] { opening_ = false; });
    opening_ = true;
    windowProc_(message);
}

// An action run from a menu item knows the item while it runs, and looks at its state again first.
bool TListMenuFocus::MenuCommandRunning() const {
    const ui::TMenuItem& items = *menu_.Items();
    for (int i = 0; i < items.Count(); ++i) {
        const ui::TMenuItem* item = items.Items(i);
        // The same action run by shortcut or from another menu does not match. Only the menu's
        // top-level items are checked.
        if (item->Action() && item->Action()->ActionComponent() == item) return true;
    }
    return false;
}

void AddReportColumns(widecontrols::TUcListView& view, std::initializer_list<TReportColumn> columns) {
    view.SetViewStyle(ui::vsReport);
    view.SetRowSelect(true);
    view.SetCheckboxes(true);
    for (const TReportColumn& column : columns) {
        ui::TListColumn* added = view.Columns().Add();
        added->SetCaption(column.caption);
        if (column.width == kAutoSize)
            added->SetAutoSize(true);
        else
            added->SetWidth(column.width);
    }
}

} // namespace app
