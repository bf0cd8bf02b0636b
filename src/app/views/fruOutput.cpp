#include "app/views/fruOutput.h"

#include "app/common/fuToolForm.h"
#include "app/common/uArtworkImages.h"
#include "app/common/uFrameActions.h"
#include "app/common/uWindowFileHelpers.h"
#include "app/views/fruDataView.h"
#include "core/uMultiNotifier.h"
#include "platform/rtl/Threads.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/windows/Application.h"

#include <utility>

#include "core/uDBAConnection.h"
#include "core/uStringUtils.h"
#include "engine/debugger/uDebugMessages.h"
#include "engine/debugger/uVeltrane.h"
#include "engine/model/uDebugger.h"
#include "imaging/uPngImageList.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include <algorithm>

namespace app {

TOutputLine OutputLine(const engine::IDebuggMessageEvent& message) {
    const int kind = message.GetKind();
    if (kind < engine::mkQueryResult) return {rtl::Utf16ToUtf8(message.GetText()), kind};
    // The statement results take images 3 and 4.
    if (kind == engine::mkWarning) return {rtl::Utf16ToUtf8(message.GetText()), 5};
    if (kind == engine::mkNote) return {rtl::Utf16ToUtf8(message.GetText()), 6};
    if (kind != engine::mkQueryResult) throw rtl::Exception("Unknown message type");

    const auto result = message.GetQueryResult();
    const std::string rows = std::to_string(result->RowCount());
    const std::string seconds = core::FormatMilliseconds(result->ExecutionTime());
    if (result->HasResultSet())
        return {
            rows + " row(s) returned (" + seconds +
                " sec) to view the data, use the Show results command from the context menu of the element",
            3};
    return {rows + " row(s) affected (" + seconds + " sec)", 4};
}

TfrmOutput::TfrmOutput(ui::TComponent* owner, engine::TVeltrane* veltrane, TGoToCodeEvent goToCode)
    : ui::TFrame(owner), lvItems(new ui::TListView(this)), ilMessages(new imaging::TPngImageList(this)),
      alFrame(new ui::TActionList(this)), pmMessages(new ui::TPopupMenu(this)), veltrane_(veltrane),
      goToCode_(std::move(goToCode)) {
    RTL_ASSERT(veltrane_);
    SetName("frmOutput");
    SetBounds(0, 0, 420, 160);
    ilMessages->SetName("ilMessages");
    AddArtworkImages(*ilMessages, {"MESSAGE_0", "MESSAGE_1", "MESSAGE_2", "MESSAGE_3", "MESSAGE_4",
                                   "MESSAGE_5", "MESSAGE_6"});
    lvItems->SetName("lvItems");
    lvItems->SetParent(this);
    lvItems->SetAlign(ui::alClient);
    lvItems->SetViewStyle(ui::vsReport);
    lvItems->SetShowColumnHeaders(false);
    lvItems->SetRowSelect(true);
    lvItems->SetReadOnly(true);
    lvItems->Columns().Add()->SetAutoSize(true);
    lvItems->SetSmallImages(ilMessages);
    lvItems->OnDblClick = [this](ui::TObject*) { aGoToCode->Execute(); };
    lvItems->OnKeyDown = [this](ui::TObject*, uint16_t& key, ui::TShiftState) {
        if (key == ui::VK_RETURN) aGoToCode->Execute();
    };
    // A line longer than the view is read whole in its tooltip, or by scrolling sideways.
    lvItems->SetShowHint(true);
    listWindowProc_ = lvItems->WindowProc;
    lvItems->WindowProc = [this](ui::TMessage& message) {
        if (message.Msg == ui::CM_HINTSHOW)
            LineHint(*reinterpret_cast<ui::THintInfo*>(message.LParam), message.Result);
        else
            listWindowProc_(message);
    };
    lvItems->OnResize = [this](ui::TObject*) { FitColumn(); };

    alFrame->SetName("alFrame");
    aGoToCode = AddFrameAction(*alFrame, "aGoToCode", "Go to code", [this] { aGoToCodeExecute(); });
    aShowResults =
        AddFrameAction(*alFrame, "aShowResults", "Show results", [this] { aShowResultsExecute(); });
    aClear = AddFrameAction(*alFrame, "aClear", "Clear", [this] { Clear(); });
    SetFrameUpdate(*alFrame, [this] { alFrameUpdate(); });
    pmMessages->SetName("pmMessages");
    AddMenuItems(*pmMessages, {aGoToCode, aShowResults, nullptr, aClear}, aGoToCode);
    lvItems->SetPopupMenu(pmMessages);

    veltrane_->Messages().AddHandler(core::TEventHandler::Of<&TfrmOutput::DebugMessage>(this));
}

TfrmOutput::~TfrmOutput() {
    lvItems->WindowProc = listWindowProc_;
    veltrane_->Messages().RemoveHandler(core::TEventHandler::Of<&TfrmOutput::DebugMessage>(this));
    ui::CancelPostedCalls(this);
    Clear();
}

void TfrmOutput::Clear() {
    lvItems->Items().Clear();
    messages_.clear();
    widestCaption_ = 0;
    captionWidths_.clear();
    FitColumn();
}

// The hint is the line under the mouse, and holds while the mouse stays on that line. It is the
// list's own hint too, which is what the program's hint tuner shows.
void TfrmOutput::LineHint(ui::THintInfo& info, intptr_t& result) {
    const ui::TListItem* item = lvItems->GetItemAt(info.CursorPos.X, info.CursorPos.Y);
    lvItems->SetHint(item ? item->Caption() : std::string());
    info.HintStr = lvItems->Hint();
    // Off the lines every move asks again, so that a line's hint comes after one move onto it.
    info.CursorRect = item ? item->DisplayRect() : ui::TRect{};
    result = info.HintStr.empty() ? 1 : 0;
}

void TfrmOutput::FitColumn() {
    // The column fills the view, or is as wide as the widest line when that is wider.
    const int content = widestCaption_ + ilMessages->Width() + kCaptionMargin;
    const bool wider = content > lvItems->ClientWidth();
    ui::TListColumn* column = lvItems->Columns()[0];
    if (column->AutoSize() == wider) column->SetAutoSize(!wider);
    if (wider) column->SetWidth(content);
}

void TfrmOutput::DebugMessage(const std::shared_ptr<core::IEvent>& event) {
    std::shared_ptr<engine::IDebuggMessageEvent> message = engine::AsDebuggMessage(event);
    if (!message) return;
    if (rtl::IsMainThread()) {
        AddMessage(message);
        return;
    }
    // The debug thread's messages wait for the UI thread; posted calls keep their order.
    ui::PostCall(this, [this, message] { AddMessage(message); });
}

void TfrmOutput::AddMessage(const std::shared_ptr<engine::IDebuggMessageEvent>& message) {
    // The lines that come together go into one update of the list, which the view takes in at once:
    // line by line, a run that notes on every pass would keep the window from answering.
    if (!std::exchange(linesOpen_, true)) {
        lvItems->Items().BeginUpdate();
        ui::PostCall(this, [this] { EndLines(); });
    }
    messages_.push_back(message);
    ui::TListItem* item = lvItems->Items().Add();
    // The line stays even when its kind is unknown; the error comes after it.
    TOutputLine line = OutputLine(*message);
    item->SetCaption(std::move(line.caption));
    item->SetImageIndex(line.imageIndex);
    widestCaption_ = std::max(widestCaption_, CaptionWidth(item->Caption()));
}

int TfrmOutput::CaptionWidth(const std::string& caption) {
    // Most lines of a run repeat a few texts: each is measured once.
    constexpr std::size_t kKeptWidths = 64;
    if (const auto known = captionWidths_.find(caption); known != captionWidths_.end()) return known->second;
    if (captionWidths_.size() == kKeptWidths) captionWidths_.clear();
    const int width = TextWidthInFont(caption, lvItems->Font());
    captionWidths_.emplace(caption, width);
    return width;
}

void TfrmOutput::EndLines() {
    linesOpen_ = false;
    // The newest line is focused and selected inside the update: the list shows both with the new
    // lines, in one pass over its rows.
    const int count = lvItems->Items().Count();
    ui::TListItem* newest = count > 0 ? lvItems->Items()[count - 1] : nullptr;
    if (newest) {
        lvItems->SetItemFocused(newest);
        lvItems->SetSelected(newest);
    }
    lvItems->Items().EndUpdate();
    FitColumn();
    if (newest) newest->MakeVisible();
}

const engine::IDebuggMessageEvent* TfrmOutput::SelectedMessage() const {
    const int index = lvItems->ItemIndex();
    if (index < 0 || index >= MessageCount()) return nullptr;
    return messages_[static_cast<std::size_t>(index)].get();
}

void TfrmOutput::alFrameUpdate() {
    const auto* selected = SelectedMessage();
    aClear->SetEnabled(!messages_.empty());
    aGoToCode->SetEnabled(selected != nullptr);
    aShowResults->SetEnabled(selected && selected->GetKind() == engine::mkQueryResult &&
                             selected->GetQueryResult()->HasResultSet());
}

void TfrmOutput::aGoToCodeExecute() {
    const auto* selected = SelectedMessage();
    if (selected && goToCode_)
        goToCode_(selected->GetRoutineName(), selected->GetRoutineKind(), selected->GetLine());
}

void TfrmOutput::aShowResultsExecute() {
    const auto* selected = SelectedMessage();
    if (!selected) return;
    auto* view = new TfrmDataView(nullptr, selected->GetQueryResult());
    CreateToolForm(ui::Application ? ui::Application->MainForm() : nullptr, "Data", view, true, true)->Show();
}

} // namespace app
