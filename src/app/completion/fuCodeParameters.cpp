#include "app/completion/fuCodeParameters.h"

#include "app/common/uHintWindow.h"
#include "editor/WideCodeEdit.h"
#include "imaging/uLinkLabel.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"

#include <algorithm>

namespace app {

TParameterHintLayout LayoutParameterHints(const rtl::TStringList& parameters, int current,
                                          const std::function<int(std::string_view text, bool bold)>& width) {
    TParameterHintLayout layout;
    size_t lineLength = 0;
    int linePixels = 0;
    for (int i = 0; i < parameters.Count(); ++i) {
        const std::string& entry = parameters[i];
        const bool bold = i == current;
        // Lengths in characters as the user sees them, not in UTF-8 bytes.
        const size_t length = rtl::Utf8ToUtf16(entry).size();
        std::string_view separator = ", ";
        if (lineLength == 0 || lineLength + length <= kParameterHintLineLength) {
            lineLength += length;
            linePixels += width(entry + ", ", bold);
        } else {
            separator = ",<br>";
            lineLength = length;
            ++layout.Lines;
            layout.Widest = std::max(layout.Widest, linePixels);
            linePixels = width(entry + ",", bold);
        }
        if (i > 0) layout.Markup += separator;
        layout.Markup += bold ? "<b>" + entry + "</b>" : entry;
    }
    layout.Widest = std::max(layout.Widest, linePixels);
    return layout;
}

TfmCodeParameters::TfmCodeParameters(editor::TCustomWideCodeEdit& editor)
    : ui::TForm(nullptr), editor_(editor) {
    SetName("fmCodeParameters");
    SetFormBorderStyle(ui::bsNone);
    SetFormStyle(ui::fsStayOnTop);
    // The hint never takes the keyboard from the editor: the editor would lose the focus and hide it.
    SetNoActivate(true);
    label_ = new imaging::TUxLinkLabel(this);
    label_->SetName("lblParameters");
    label_->SetParent(this);
    label_->SetAlign(ui::alClient);
    label_->Font()->SetName("Tahoma");
    label_->Font()->SetSize(8);
    label_->SetLayout(1);
    label_->SetMarginWidth(kMargin);
    label_->SetMarginHeight(kMargin);
    label_->SetAutoHeight(true);
    label_->SetTransparent(false);
    label_->SetColor(ui::clInfoBk);
    OnActivate = [this](ui::TObject*) { editor_.SetFocus(); };
}

void TfmCodeParameters::ShowParameters(ui::TPoint screen, int index, const rtl::TStringList& parameters) {
    ui::TCanvas& canvas = *measure_.Canvas();
    canvas.Font()->Assign(label_->Font());
    const int lineHeight = canvas.TextHeight(std::string_view("Wg"));
    const TParameterHintLayout layout =
        LayoutParameterHints(parameters, index, [&canvas](std::string_view text, bool bold) {
            canvas.Font()->SetStyle(bold ? ui::TFontStyles{ui::fsBold} : ui::TFontStyles{});
            return canvas.TextWidth(text);
        });
    label_->SetCaption(layout.Markup);
    const int width = 2 * kMargin + layout.Widest + 2;
    const int height = 2 * kMargin + layout.Lines * lineHeight + 2;
    int left = screen.X;
    if (Visible() && std::abs(Left() - screen.X) <= kFollowDistance) left = Left();
    // Above the caret line, leaving it in sight; below it when that would leave the editor.
    int top = screen.Y - height;
    if (top < editor_.ClientToScreen({0, 0}).Y) top = screen.Y + editor_.Model().LineHeight();
    const ui::TPoint origin{left, top};
    ui::TRect bounds = ui::Screen->MonitorFromPoint(origin).BoundsRect;
    // Across, within the editor's window where it fits there: past the window's edge the hint would
    // seem to belong to whatever lies beside it.
    if (const ui::TCustomForm* form = ui::GetParentForm(&editor_)) {
        const ui::TPoint windowLeft = form->ClientToScreen({0, 0});
        const int inLeft = std::max(bounds.Left, windowLeft.X);
        const int inRight = std::min(bounds.Right, windowLeft.X + form->ClientWidth());
        if (inRight - inLeft >= width) {
            bounds.Left = inLeft;
            bounds.Right = inRight;
        }
    }
    const ui::TRect placed = PlaceHintOnMonitor(origin, {width, height}, bounds);
    SetBounds(placed.Left, placed.Top, placed.Width(), placed.Height());
    if (Visible()) return;
    // The editor's window may have been made anew since the last hint.
    editorWatcher_ = std::make_unique<ui::TWindowWatcher>(editor_.Handle(), [this](ui::TWindowEvent event) {
        if (event == ui::weHide || event == ui::weDestroy) Hide();
    });
    Show();
}

void InstallCodeParametersWindow() {
    SetCodeParametersWindowClass(
        [](editor::TCustomWideCodeEdit& editor) -> std::unique_ptr<ICodeParametersWindow> {
            return std::make_unique<TfmCodeParameters>(editor);
        });
}

} // namespace app
