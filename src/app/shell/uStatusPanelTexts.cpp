/*
 * Works out the text and pixel width of the status panels without touching the bar itself. The
 * text setters other than the caret's go through SetPanelText, which stores and measures the text
 * and ends in FitNotice, so the notice's width is settled again after each of these changes and
 * after SetRoom.
 */
#include "app/shell/uStatusPanelTexts.h"

#include "platform/rtl/Format.h"

namespace app {

namespace {

// Room for the panel's edges beside the text.
constexpr int kPanelMargin = 8;

} // namespace

TStatusPanelTexts::TStatusPanelTexts(int imageWidth, std::function<int(const std::string&)> textWidth)
    : imageWidth_(imageWidth), textWidth_(std::move(textWidth)) {
    panels_[spCaret].width = panels_[spCaret].needed = kCaretWidth;
}

void TStatusPanelTexts::ShowUpdateNotice(bool visible) {
    SetPanelText(spNotice, visible ? kNoticeText : "", true);
}

void TStatusPanelTexts::SetCaretPos(ui::TPoint pos) {
    // The column and line become 1-based, so X 4 and Y 9 give "  10:  5  "; the panel keeps its
    // fixed width and nothing is measured.
    panels_[spCaret].text = rtl::Format("  %d:  %d  ", pos.Y + 1, pos.X + 1);
}

void TStatusPanelTexts::SetServerText(const std::string& text) {
    SetPanelText(spServer, text.empty() ? text : rtl::Format(" %s ", text), false);
}

void TStatusPanelTexts::SetDatabaseText(const std::string& text) {
    SetPanelText(spDatabase, text.empty() ? text : rtl::Format(" %s  ", text), true);
}

void TStatusPanelTexts::SetRunStateText(const std::string& text) {
    SetPanelText(spRunState, text.empty() ? text : rtl::Format(" %s ", text), false);
}

void TStatusPanelTexts::SetMessageText(const std::string& text) {
    SetPanelText(spMessage, text.empty() ? text : rtl::Format(" %s ", text), false);
}

bool TStatusPanelTexts::NoticeHit(int x) const {
    // Without the first test a negative x would hit a hidden notice, since -1 < 0.
    return panels_[spNotice].width > 0 && x < panels_[spNotice].width;
}

void TStatusPanelTexts::SetRoom(int width) {
    room_ = width;
    FitNotice();
}

void TStatusPanelTexts::SetPanelText(TStatusPanelIndex index, const std::string& text, bool hasImage) {
    panels_[index].text = text;
    panels_[index].width = panels_[index].needed =
        text.empty() ? 0 : (hasImage ? imageWidth_ : 0) + textWidth_(text) + kPanelMargin;
    FitNotice();
}

// A message answers what the user just did: read whole, it goes before the standing notice, whose
// picture stays to be clicked and whose text its hint gives.
void TStatusPanelTexts::FitNotice() {
    TStatusPanelState& notice = panels_[spNotice];
    int needed = 0;
    for (const TStatusPanelState& panel : panels_)
        needed += panel.needed;
    // With needed widths of 900 in a room of 800 and 16-pixel images, a message shrinks the notice
    // to 16 + 8 = 24; without a message it keeps its full width.
    const bool yields = room_ > 0 && notice.needed > 0 && !panels_[spMessage].text.empty() && needed > room_;
    notice.width = yields ? imageWidth_ + kPanelMargin : notice.needed;
}

} // namespace app
