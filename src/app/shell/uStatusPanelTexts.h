// The texts and widths of the main window's status panels, apart from the bar that shows them.
#pragma once

#include "platform/ui/messages/Types.h"

#include <array>
#include <functional>
#include <string>

namespace app {

// Then whether a run goes on or waits at a stop, and last the message panel: what the program just did
// or why it cannot do what was asked.
enum TStatusPanelIndex {
    spNotice = 0,
    spCaret = 1,
    spServer = 2,
    spDatabase = 3,
    spRunState = 4,
    spMessage = 5
};
inline constexpr int kStatusPanelCount = 6;

struct TStatusPanelState {
    std::string text;
    int width = 0;
    // What the whole text takes; more than `width` where the panel gives up room to another.
    int needed = 0;
};

class TStatusPanelTexts {
public:
    static constexpr int kCaretWidth = 80;
    static inline const char* const kNoticeText = "New version available. Click here to go to Download page.";

    // `textWidth` measures a text in the bar's font; `imageWidth` is the width of the bar's images.
    TStatusPanelTexts(int imageWidth, std::function<int(const std::string&)> textWidth);

    void ShowUpdateNotice(bool visible);
    // `pos` is the 0-based column (X) and line (Y); the panel shows the line first, both from 1.
    void SetCaretPos(ui::TPoint pos);
    // " %s " and " %s  "; an empty text hides the panel rather than showing the blanks alone.
    void SetServerText(const std::string& text);
    void SetDatabaseText(const std::string& text);
    // " %s "; empty hides the panel.
    void SetRunStateText(const std::string& text);
    void SetMessageText(const std::string& text);
    // The bar's width: where the panels need more, the update notice makes room for a message by
    // showing its picture alone. 0 (the start): no limit.
    void SetRoom(int width);

    const TStatusPanelState& Panel(TStatusPanelIndex index) const { return panels_[index]; }
    // The notice is shown and the point `x` of the bar lies on it.
    bool NoticeHit(int x) const;

private:
    // Empty hides the panel (width 0); otherwise it is as wide as the text, its image and a margin.
    void SetPanelText(TStatusPanelIndex index, const std::string& text, bool hasImage);
    // The notice's width by the room the others leave.
    void FitNotice();

    int imageWidth_;
    int room_ = 0;
    std::function<int(const std::string&)> textWidth_;
    std::array<TStatusPanelState, kStatusPanelCount> panels_;
};

} // namespace app
