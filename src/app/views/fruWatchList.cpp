/*
 * Keeps a list of debugger expressions in step with a two-column report, row i showing watch i.
 * Adding, editing, checking and refreshing all end in EvaluateWatch, which stores a fresh text in
 * the watch and then has ShowWatch copy the watch to its row. The user's check marks come back the
 * other way through lvWatchesChange, and showing_ keeps rows written by the program from being
 * taken for such clicks. The commands act on the selected row and depend on the list's focus.
 */
#include "app/views/fruWatchList.h"

#include "app/common/uFrameActions.h"
#include "core/uStringUtils.h"
#include "engine/debugger/uVeltrane.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/ShortCuts.h"
#include "widecontrols/uUcClipboard.h"
#include "widecontrols/uUcComCtrls.h"
#include "widecontrols/uUcDialogs.h"

namespace app {

// The check mark is tested first, so a disabled watch is not evaluated here. A debugger that is
// running but busy gives the same text as one that is not running.
std::u16string WatchValueText(engine::TVeltrane& veltrane, std::u16string_view expression, bool enabled) {
    if (!enabled) return u"<disabled>";
    if (veltrane.IsRunning() && !veltrane.Busy()) return veltrane.EvaluateForDisplay(expression, true);
    return u"[process not accessible]";
}

namespace {

// The expression the user entered in the watch dialog; false on Cancel.
bool AskExpression(std::u16string_view caption, std::u16string& expression) {
    if (!widecontrols::WideInputQuery(caption, u"Expression", expression)) return false;
    // Only the test uses the trimmed text: three spaces throw, while " x " passes and keeps its
    // spaces.
    if (core::WideTrimSpaces(expression).empty()) throw rtl::Exception("No expression entered.");
    return true;
}

} // namespace

TfrmWatchList::TfrmWatchList(ui::TComponent* owner, engine::TVeltrane* veltrane)
    : ui::TFrame(owner), lvWatches(new widecontrols::TUcListView(this)), alFrame(new ui::TActionList(this)),
      pmWatches(new ui::TPopupMenu(this)), veltrane_(veltrane) {
    RTL_ASSERT(veltrane_);
    SetName("frmWatchList");
    SetBounds(0, 0, 420, 160);
    lvWatches->SetName("lvWatches");
    lvWatches->SetParent(this);
    lvWatches->SetAlign(ui::alClient);
    AddReportColumns(*lvWatches, {{"Expression", 300}, {"Value", kAutoSize}});
    lvWatches->OnChange = [this](ui::TObject*, ui::TListItem* item, ui::TItemChange change) {
        if (change == ui::ctState) lvWatchesChange(item);
    };
    // A caption edited in place (F2) is the watch's new expression.
    lvWatches->OnWideEdited = [this](ui::TObject*, widecontrols::TUcListItem* item, std::u16string& text) {
        // EditWatch evaluates at once and writes the row again, so the value column follows the
        // new caption.
        if (item) EditWatch(item->Index(), text);
    };
    lvWatches->OnDblClick = [this](ui::TObject*) {
        if (lvWatches->ItemIndex() >= 0) EditWatchDialog();
    };
    lvWatches->OnEnter = [this](ui::TObject*) { SelectKeyboardRow(); };

    alFrame->SetName("alFrame");
    aAdd = AddFrameAction(*alFrame, "aAdd", "Add...", [this] { AddWatchDialog(); });
    aAdd->SetShortCut(ui::ShortCut(ui::VK_INSERT, {}));
    aEdit = AddFrameAction(*alFrame, "aEdit", "Edit...", [this] { EditWatchDialog(); });
    aEdit->SetShortCut(ui::ShortCut(ui::VK_RETURN, {}));
    aCopyValue = AddFrameAction(*alFrame, "aCopyValue", "Copy watch value", [this] { aCopyValueExecute(); });
    aDelete = AddFrameAction(*alFrame, "aDelete", "Delete", [this] { aDeleteExecute(); });
    aDelete->SetShortCut(ui::ShortCut(ui::VK_DELETE, {}));
    SetFrameUpdate(*alFrame, [this] { alFrameUpdate(); });
    pmWatches->SetName("pmWatches");
    AddMenuItems(*pmWatches, {aAdd, aEdit, aCopyValue, nullptr, aDelete}, aEdit);
    lvWatches->SetPopupMenu(pmWatches);
    listFocus_ = std::make_unique<TListMenuFocus>(*lvWatches, *pmWatches);
}

void TfrmWatchList::AddWatch(std::u16string_view expression) {
    watches_.push_back({std::u16string(expression), true, {}});
    {
        // The guard clears the flag on an exception too. It sets false, not the earlier value, so
        // this scope closes before EvaluateWatch reaches ShowWatch, which sets and clears the flag
        // itself.
        const rtl::ScopeExit shown([this] { showing_ = false; });
        showing_ = true;
        // ShowWatch puts the value at subitem 0, so the row needs this empty one first.
        lvWatches->WideItems().Add()->SubItems().Add(u"");
    }
    EvaluateWatch(WatchCount() - 1);
}

void TfrmWatchList::AddWatchDialog() {
    std::u16string expression;
    if (AskExpression(u"Add watch", expression)) AddWatch(expression);
}

void TfrmWatchList::EditWatchDialog() {
    const int index = CurrentWatch();
    if (index < 0) return;
    // The dialog edits a copy, so Cancel or a blank entry leaves the watch as it was.
    std::u16string expression = Expression(index);
    if (AskExpression(u"Edit watch", expression)) EditWatch(index, expression);
}

// at() throws on a bad index before anything changes. The check mark is kept, so a disabled watch
// takes the new expression but goes on showing "<disabled>".
void TfrmWatchList::EditWatch(int index, std::u16string_view expression) {
    watches_.at(static_cast<std::size_t>(index)).expression = expression;
    EvaluateWatch(index);
}

int TfrmWatchList::CurrentWatch() const {
    return lvWatches->ItemIndex();
}

// An existing selection stands. Otherwise the focused row is selected, or the first when no row
// has the focus; the count test ensures that row 0 exists.
void TfrmWatchList::SelectKeyboardRow() {
    if (lvWatches->ItemIndex() >= 0 || WatchCount() == 0) return;
    ui::TListItem* focused = lvWatches->ItemFocused();
    (focused ? focused : lvWatches->Items()[0])->SetSelected(true);
}

void TfrmWatchList::SetChecked(int index, bool checked) {
    watches_.at(static_cast<std::size_t>(index)).enabled = checked;
    EvaluateWatch(index);
}

void TfrmWatchList::EvaluateWatch(int index) {
    auto& watch = watches_.at(static_cast<std::size_t>(index));
    watch.value = WatchValueText(*veltrane_, watch.expression, watch.enabled);
    ShowWatch(index);
}

void TfrmWatchList::ShowWatch(int index) {
    const auto& watch = watches_[static_cast<std::size_t>(index)];
    const rtl::ScopeExit shown([this] { showing_ = false; });
    // A new row can still be unchecked while its watch is enabled. Without the flag, an event
    // raised by writing the caption would look like the user unchecking it.
    showing_ = true;
    widecontrols::TUcListItem* item = lvWatches->WideItems()[index];
    item->SetCaption(watch.expression);
    item->SubItems().Put(0, watch.value);
    item->SetChecked(watch.enabled);
}

void TfrmWatchList::lvWatchesChange(ui::TListItem* item) {
    if (showing_ || !item) return;
    const int index = item->Index();
    // Other state changes, such as a selection, arrive here too; only a check mark that differs
    // from the stored one counts as a click.
    if (index >= 0 && index < WatchCount() && item->Checked() != Checked(index))
        SetChecked(index, item->Checked());
}

void TfrmWatchList::Refresh() {
    for (int i = 0; i < WatchCount(); ++i)
        EvaluateWatch(i);
}

std::string TfrmWatchList::GetWatchesText() const {
    rtl::TStringList expressions;
    for (const auto& watch : watches_)
        expressions.Add(rtl::Utf16ToUtf8(watch.expression));
    return expressions.CommaText();
}

// The text carries expressions alone, so each watch comes back checked, even one that was disabled
// when GetWatchesText ran.
void TfrmWatchList::SetWatchesText(std::string_view text) {
    rtl::TStringList expressions;
    expressions.SetCommaText(text);
    // Rows and watches are both emptied before the loop, because AddWatch appends to each and the
    // two are paired by position.
    lvWatches->WideItems().Clear();
    watches_.clear();
    for (int i = 0; i < expressions.Count(); ++i)
        AddWatch(rtl::Utf8ToUtf16(expressions[i]));
}

void TfrmWatchList::alFrameUpdate() {
    aAdd->SetEnabled(listFocus_->Focused());
    // The state just given to aAdd stands for the list's focus, so the other three commands need
    // both the focus and a selected row.
    const bool onWatch = aAdd->Enabled() && CurrentWatch() >= 0;
    aEdit->SetEnabled(onWatch);
    aDelete->SetEnabled(onWatch);
    aCopyValue->SetEnabled(onWatch);
}

void TfrmWatchList::aDeleteExecute() {
    const int index = CurrentWatch();
    if (index < 0 || !listFocus_->Focused()) return;
    // The same index goes from both sides: deleting watch 1 of 3 moves watch 2 to index 1, and its
    // row moves with it.
    watches_.erase(watches_.begin() + index);
    lvWatches->WideItems().Delete(index);
}

// Evaluates the expression anew instead of copying the stored text, so the clipboard can differ
// from the row. The check mark is not consulted.
void TfrmWatchList::aCopyValueExecute() {
    const int index = CurrentWatch();
    if (index >= 0) widecontrols::UcClipboard().SetAsWideText(veltrane_->EvaluateToText(Expression(index)));
}

} // namespace app
