// The output window: the messages of a run, each line with its image.
#pragma once

#include "platform/ui/controls/Actions.h"
#include "platform/ui/controls/Menus.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Hints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {
class IEvent;
}

namespace imaging {
class TPngImageList;
}

namespace engine {
class IDebuggMessageEvent;
class TVeltrane;
} // namespace engine

namespace app {

// One line of the output window: its caption and the index of its image in the message images.
struct TOutputLine {
    std::string caption;
    int imageIndex = 0;

    bool operator==(const TOutputLine&) const = default;
};

// Errors, warnings, notes and information show their text, each with its own image; statement
// results their row count and time. A kind the window does not know raises "Unknown message type".
TOutputLine OutputLine(const engine::IDebuggMessageEvent& message);

// Opens a statement's routine at its line.
using TGoToCodeEvent =
    std::function<void(const std::string& routineName, std::uint8_t routineKind, int line)>;

// The messages of debugging runs, one line each; a statement's line opens its routine or its rows.
// Messages of the debug thread are handed to the UI thread in their order.
class TfrmOutput : public ui::TFrame {
public:
    TfrmOutput(ui::TComponent* owner, engine::TVeltrane* veltrane, TGoToCodeEvent goToCode);
    ~TfrmOutput() override;

    void Clear();
    void DebugMessage(const std::shared_ptr<core::IEvent>& event);

    int MessageCount() const { return static_cast<int>(messages_.size()); }

    ui::TListView* lvItems;
    imaging::TPngImageList* ilMessages;
    ui::TActionList* alFrame;
    ui::TPopupMenu* pmMessages;
    ui::TAction* aGoToCode = nullptr;
    ui::TAction* aShowResults = nullptr;
    ui::TAction* aClear = nullptr;

private:
    // Room beside a line's image and text.
    static constexpr int kCaptionMargin = 16;
    void FitColumn();
    // Answers the list's hint request (CM_HINTSHOW) with the line under the mouse.
    void LineHint(ui::THintInfo& info, intptr_t& result);
    void AddMessage(const std::shared_ptr<engine::IDebuggMessageEvent>& message);
    // In pixels of the list's font.
    int CaptionWidth(const std::string& caption);
    // Shows the lines added since the update of the list began, the newest selected and in view.
    void EndLines();
    const engine::IDebuggMessageEvent* SelectedMessage() const;
    void alFrameUpdate();
    void aGoToCodeExecute();
    void aShowResultsExecute();

    engine::TVeltrane* veltrane_;
    TGoToCodeEvent goToCode_;
    std::function<void(ui::TMessage&)> listWindowProc_;
    std::vector<std::shared_ptr<engine::IDebuggMessageEvent>> messages_;
    // An update of the list is open for the lines coming in.
    bool linesOpen_ = false;
    // In pixels of the list's font.
    int widestCaption_ = 0;
    std::unordered_map<std::string, int> captionWidths_;
};

} // namespace app
