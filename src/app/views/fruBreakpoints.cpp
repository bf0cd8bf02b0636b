/*
 * Shows the debugger's breakpoints in a checkable list and carries the user's actions back to
 * them. The breakpoint list's notifier triggers Reload, which rewrites the rows, and each item's
 * data points at its breakpoint, which the actions and the check marks work on. Changes made by
 * Reload itself also raise the list's change event, so the reloading_ flag separates them from the
 * user's.
 */
#include "app/views/fruBreakpoints.h"

#include "app/common/uFrameActions.h"
#include "app/dialogs/fuBreakpointProperties.h"
#include "core/uMultiNotifier.h"
#include "engine/debugger/uVeltrane.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/ShortCuts.h"
#include "widecontrols/uUcComCtrls.h"

namespace app {

std::vector<TBreakpointRow> BreakpointRows(engine::TVeltrane& veltrane) {
    const core::TIdentifierManager& identifiers = veltrane.Program().IdentifierManager();
    engine::TBreakPoints& list = veltrane.BreakPoints();
    std::vector<TBreakpointRow> rows;
    for (int i = 0; i < list.Count(); ++i) {
        engine::TBreakPoint& breakpoint = list.Items(i);
        const std::string& name = breakpoint.RoutineName();
        rows.push_back({name.empty() ? "<Main>" : identifiers.UnquotedQualifiedName(name, {}),
                        std::to_string(breakpoint.Line()), breakpoint.Condition(), breakpoint.Enabled(),
                        &breakpoint});
    }
    return rows;
}

TfrmBreakpoints::TfrmBreakpoints(ui::TComponent* owner, engine::TVeltrane* veltrane)
    : ui::TFrame(owner), lvBreakpoints(new widecontrols::TUcListView(this)),
      alFrame(new ui::TActionList(this)), pmBreakpoints(new ui::TPopupMenu(this)), veltrane_(veltrane) {
    RTL_ASSERT(veltrane_);
    SetName("frmBreakpoints");
    SetBounds(0, 0, 420, 160);
    lvBreakpoints->SetName("lvBreakpoints");
    lvBreakpoints->SetParent(this);
    lvBreakpoints->SetAlign(ui::alClient);
    lvBreakpoints->SetReadOnly(true);
    AddReportColumns(*lvBreakpoints, {{"Module", 200}, {"Line", kAutoSize}, {"Condition", kAutoSize}});
    // Only state changes matter here, as a check mark is part of an item's state; changes of its
    // text are skipped.
    lvBreakpoints->OnChange = [this](ui::TObject*, ui::TListItem* item, ui::TItemChange change) {
        if (change == ui::ctState) lvBreakpointsChange(item);
    };
    lvBreakpoints->OnDblClick = [this](ui::TObject*) { aViewSource->Execute(); };

    alFrame->SetName("alFrame");
    // OnViewSource is optional: while it is unset, or with no row selected, the action does
    // nothing.
    aViewSource = AddFrameAction(*alFrame, "aViewSource", "View source", [this] {
        if (auto* breakpoint = Selected(); breakpoint && OnViewSource) OnViewSource(breakpoint);
    });
    aBreakpointProperties = AddFrameAction(*alFrame, "aBreakpointProperties", "Properties...",
                                           [this] { aBreakpointPropertiesExecute(); });
    aDelete = AddFrameAction(*alFrame, "aDelete", "Delete", [this] { aDeleteExecute(); });
    aDelete->SetShortCut(ui::ShortCut(ui::VK_DELETE, {}));
    SetFrameUpdate(*alFrame, [this] { alFrameUpdate(); });
    pmBreakpoints->SetName("pmBreakpoints");
    AddMenuItems(*pmBreakpoints, {aViewSource, aBreakpointProperties, nullptr, aDelete}, aViewSource);
    lvBreakpoints->SetPopupMenu(pmBreakpoints);
    listFocus_ = std::make_unique<TListMenuFocus>(*lvBreakpoints, *pmBreakpoints);

    veltrane_->BreakPoints().Notifier().AddHandler(
        core::TEventHandler::Of<&TfrmBreakpoints::BreakpointsChanged>(this));
    // Fills in the breakpoints that were set before the frame subscribed.
    Reload();
}

// Unsubscribes with the same method and object as in the constructor; otherwise the next change
// would call a destroyed frame. The facade must therefore outlive the frame.
TfrmBreakpoints::~TfrmBreakpoints() {
    veltrane_->BreakPoints().Notifier().RemoveHandler(
        core::TEventHandler::Of<&TfrmBreakpoints::BreakpointsChanged>(this));
}

void TfrmBreakpoints::BreakpointsChanged(const std::shared_ptr<core::IEvent>&) {
    Reload();
}

void TfrmBreakpoints::Reload() {
    // Read before the rows change, as deleting items can move the selection.
    const int selected = lvBreakpoints->ItemIndex();
    // Guards run in reverse order: EndUpdate comes first and the flag is cleared last, so events
    // raised by EndUpdate are still ignored, and an exception cannot leave the flag set.
    const rtl::ScopeExit reloaded([this] { reloading_ = false; });
    reloading_ = true;
    rows_ = BreakpointRows(*veltrane_);
    auto& items = lvBreakpoints->WideItems();
    items.BeginUpdate();
    const rtl::ScopeExit updated([&items] { items.EndUpdate(); });
    // Items are rewritten in place: a reload may come from a check mark the user is just changing.
    const int count = static_cast<int>(rows_.size());
    // Surplus items go from the end: with 5 items and 3 breakpoints, items 4 and 3 are deleted and
    // the first three are reused.
    while (items.Count() > count)
        items.Delete(items.Count() - 1);
    for (int i = 0; i < count; ++i) {
        const TBreakpointRow& row = rows_[static_cast<std::size_t>(i)];
        widecontrols::TUcListItem* item = i < items.Count() ? items[i] : items.Add();
        item->SetCaption(rtl::Utf8ToUtf16(row.module));
        item->SubItems().Clear();
        item->SubItems().Add(rtl::Utf8ToUtf16(row.line));
        item->SubItems().Add(row.condition);
        // A reused item's data still points at its former breakpoint here, which may be gone; only
        // reloading_ keeps the change event from using it.
        item->SetChecked(row.enabled);
        item->SetData(row.breakpoint);
    }
    // Keeps the position rather than the breakpoint: after deleting the last of 5 rows, min(4, 3)
    // selects row 3. An empty list gives -1, as does having had no selection.
    lvBreakpoints->SetItemIndex(std::min(selected, static_cast<int>(rows_.size()) - 1));
}

void TfrmBreakpoints::lvBreakpointsChange(ui::TListItem* item) {
    if (reloading_ || !item) return;
    auto* breakpoint = static_cast<engine::TBreakPoint*>(item->Data());
    // Selecting a row is a state change as well; equal states mean that no check mark was touched.
    if (!breakpoint || breakpoint->Enabled() == item->Checked()) return;
    breakpoint->SetEnabled(item->Checked());
}

engine::TBreakPoint* TfrmBreakpoints::Selected() const {
    ui::TListItem* item = lvBreakpoints->Selected();
    return item ? static_cast<engine::TBreakPoint*>(item->Data()) : nullptr;
}

void TfrmBreakpoints::alFrameUpdate() {
    const bool selected = Selected() != nullptr;
    aViewSource->SetEnabled(selected);
    aBreakpointProperties->SetEnabled(selected);
    // Delete also needs the focus, since its shortcut is the plain Delete key, which other
    // controls use for editing.
    aDelete->SetEnabled(selected && listFocus_->Focused());
}

void TfrmBreakpoints::aBreakpointPropertiesExecute() {
    if (auto* breakpoint = Selected()) EditBreakpointProperties(this, *breakpoint);
}

void TfrmBreakpoints::aDeleteExecute() {
    const auto* breakpoint = Selected();
    // Tested again because the action's enabled state is only as fresh as the last update.
    if (!breakpoint || !listFocus_->Focused()) return;
    // Removal goes by routine and line, not by pointer. The breakpoint must not be used
    // afterwards, as the list may have dropped it.
    veltrane_->BreakPoints().Remove(breakpoint->RoutineName(), breakpoint->RoutineKind(), breakpoint->Line());
}

} // namespace app
