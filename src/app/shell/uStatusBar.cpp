#include "app/shell/uStatusBar.h"

#include "app/common/uVeltraneApplicationInfo.h"
#include "app/common/uWindowFileHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/windows/Hints.h"

namespace app {

namespace {

ui::TWinControl* CheckedOwner(ui::TWinControl* owner, imaging::TPngImageList* images) {
    RTL_ASSERT(owner && images);
    return owner;
}

// The gap between a panel's image and its text.
constexpr int kImageGap = 2;

// A panel that the window's edge cuts, or that gave up room to another, shows its whole text as the
// hint while the mouse is on it. The program's hint tuner shows a control's own hint, so the bar takes
// the text as its hint.
class TCutPanelsStatusBar : public ui::TStatusBar {
public:
    TCutPanelsStatusBar(ui::TComponent* owner, const TStatusPanelTexts& texts)
        : ui::TStatusBar(owner), texts_(texts) {}

protected:
    void WndProc(ui::TMessage& message) override {
        if (message.Msg != ui::CM_HINTSHOW) return ui::TStatusBar::WndProc(message);
        auto& info = *reinterpret_cast<ui::THintInfo*>(message.LParam);
        const int index = CutPanelAt(info.CursorPos);
        SetHint(index >= 0 ? rtl::Trim(Panels()[index]->Text()) : std::string());
        info.HintStr = Hint();
        // Elsewhere every move asks again, so that a cut panel's hint comes after one move onto it.
        info.CursorRect = index >= 0 ? PanelRect(index) : ui::TRect{};
        message.Result = info.HintStr.empty() ? 1 : 0;
    }

private:
    // The panel under a client point whose text the bar shows only in part, or -1.
    int CutPanelAt(ui::TPoint point) {
        if (SimplePanel()) return -1;
        for (int i = 0; i < Panels().Count(); ++i)
            if (const ui::TRect shown = PanelRect(i); shown.Contains(point))
                return shown.Width() < texts_.Panel(static_cast<TStatusPanelIndex>(i)).needed &&
                               !Panels()[i]->Text().empty()
                           ? i
                           : -1;
        return -1;
    }

    const TStatusPanelTexts& texts_;
};

} // namespace

TAppStatusBar::TAppStatusBar(ui::TWinControl* owner, imaging::TPngImageList* images)
    : ui::TComponent(CheckedOwner(owner, images)), bar_(new TCutPanelsStatusBar(owner, texts_)),
      images_(images), texts_(images->Width(), [this](const std::string& text) {
          return TextWidthInFont(text, bar_->Font());
      }) {
    bar_->SetName("sbMain");
    bar_->SetParent(owner);
    bar_->SetAlign(ui::alBottom);
    bar_->SetShowHint(true);
    bar_->OnDrawPanel = [this](ui::TStatusBar* bar, ui::TStatusPanel* panel, const ui::TRect& rect) {
        DrawPanel(bar, panel, rect);
    };
    bar_->OnMouseDown = [this](ui::TObject* sender, ui::TMouseButton button, ui::TShiftState shift, int x,
                               int y) { BarMouseDown(sender, button, shift, x, y); };
    bar_->OnResize = [this](ui::TObject*) { ShowTexts(); };
    CreatePanels();
}

void TAppStatusBar::CreatePanels() {
    for (TStatusPanelIndex index : {spNotice, spCaret, spServer, spDatabase, spRunState, spMessage}) {
        ui::TStatusPanel* panel = bar_->Panels().Add();
        panel->SetStyle(index == spNotice || index == spDatabase ? ui::psOwnerDraw : ui::psText);
        if (index == spCaret) panel->SetAlignment(ui::taCenter);
    }
    ShowTexts();
}

void TAppStatusBar::ShowUpdateNotice(bool visible) {
    texts_.ShowUpdateNotice(visible);
    ShowTexts();
}

void TAppStatusBar::SetCaretPos(ui::TPoint pos) {
    texts_.SetCaretPos(pos);
    ShowTexts();
}

void TAppStatusBar::SetServerText(const std::string& text) {
    texts_.SetServerText(text);
    ShowTexts();
}

void TAppStatusBar::SetDatabaseText(const std::string& text) {
    texts_.SetDatabaseText(text);
    ShowTexts();
}

void TAppStatusBar::SetRunStateText(const std::string& text) {
    if (texts_.Panel(spRunState).text == (text.empty() ? text : " " + text + " ")) return;
    texts_.SetRunStateText(text);
    ShowTexts();
}

void TAppStatusBar::SetMessageText(const std::string& text) {
    texts_.SetMessageText(text);
    ShowTexts();
}

void TAppStatusBar::ShowTexts() {
    texts_.SetRoom(bar_->ClientWidth());
    for (TStatusPanelIndex index : {spNotice, spCaret, spServer, spDatabase, spRunState, spMessage}) {
        ui::TStatusPanel* panel = bar_->Panels()[index];
        panel->SetText(texts_.Panel(index).text);
        panel->SetWidth(texts_.Panel(index).width);
    }
}

void TAppStatusBar::DrawPanel(ui::TStatusBar* bar, ui::TStatusPanel* panel, const ui::TRect& rect) {
    const int image = panel->Index() == spNotice ? 0 : panel->Index() == spDatabase ? 1 : -1;
    int textLeft = rect.Left;
    if (image >= 0) {
        images_->Draw(*bar->Canvas(), rect.Left, rect.Top, image);
        textLeft += images_->Width() + kImageGap;
    }
    // A panel that gave up its room to another shows its picture alone.
    if (panel->Width() < texts_.Panel(static_cast<TStatusPanelIndex>(panel->Index())).needed) return;
    bar->Canvas()->TextOut(textLeft, rect.Top, panel->Text());
}

void TAppStatusBar::BarMouseDown(ui::TObject*, ui::TMouseButton, ui::TShiftState, int x, int) {
    if (texts_.NoticeHit(x)) OpenDownloadPage();
}

} // namespace app
