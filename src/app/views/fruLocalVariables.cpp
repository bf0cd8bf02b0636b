/*
 * Lists the variables in scope at a stop and copies a chosen one's value to the clipboard.
 * LocalVariableLines walks from the current block out through its parents and pairs each text with
 * its variable. Refresh puts the texts into the list and the variables into variables_ in the same
 * order, so a list index finds its variable. The constructor leaves the list empty until the first
 * Refresh.
 */
#include "app/views/fruLocalVariables.h"

#include "app/common/uFrameActions.h"
#include "app/common/uWindowFileHelpers.h"
#include "engine/debugger/uVeltrane.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"
#include "widecontrols/uUcClipboard.h"
#include "widecontrols/uUcStdCtrls.h"

#include <algorithm>

namespace app {

std::u16string VariableValueText(const engine::ICustomVariable& variable) {
    // The whole value; shortening it is left to the caller.
    return engine::DataValueToDisplayText(*variable.GetValue());
}

std::vector<TVariableLine> LocalVariableLines(engine::TVeltrane& veltrane) {
    std::vector<TVariableLine> lines;
    if (!veltrane.IsRunning() || veltrane.Busy()) return lines;
    for (auto block = veltrane.GetCurrentContext(); block; block = block->GetParent()) {
        for (int i = 0; i < block->SymbolCount(); ++i) {
            auto variable = std::dynamic_pointer_cast<engine::ICustomVariable>(block->GetSymbol(i));
            // A block may hold symbols that are not variables; they are skipped.
            if (!variable) continue;
            // Braced initializers are evaluated left to right, so the text is built before the
            // pointer is moved away. The other order would read a null variable.
            lines.push_back({rtl::Utf8ToUtf16(variable->GetName()) + u": " +
                                 engine::CutForDisplay(VariableValueText(*variable)),
                             std::move(variable)});
        }
    }
    return lines;
}

TfrmLocalVariables::TfrmLocalVariables(ui::TComponent* owner, engine::TVeltrane* veltrane)
    : ui::TFrame(owner), lbVariables(new widecontrols::TUcListBox(this)), alFrame(new ui::TActionList(this)),
      pmVariables(new ui::TPopupMenu(this)), veltrane_(veltrane) {
    RTL_ASSERT(veltrane_);
    SetName("frmLocalVariables");
    SetBounds(0, 0, 240, 200);
    lbVariables->SetName("lbVariables");
    lbVariables->SetParent(this);
    lbVariables->SetAlign(ui::alClient);
    alFrame->SetName("alFrame");
    aCopyValue = AddFrameAction(*alFrame, "aCopyValue", "Copy value", [this] {
        const int index = lbVariables->ItemIndex();
        if (index < 0) return;
        // Reads the value again from the variable, so the copy is whole even where the line shows
        // it cut.
        widecontrols::UcClipboard().SetAsWideText(
            VariableValueText(*variables_[static_cast<std::size_t>(index)]));
    });
    SetFrameUpdate(*alFrame, [this] { aCopyValue->SetEnabled(lbVariables->ItemIndex() >= 0); });
    pmVariables->SetName("pmVariables");
    AddMenuItems(*pmVariables, {aCopyValue});
    lbVariables->SetPopupMenu(pmVariables);
}

void TfrmLocalVariables::Refresh() {
    auto& items = lbVariables->WideItems();
    items.BeginUpdate();
    items.Clear();
    // Emptied together with the list, as both must keep the same indexes.
    variables_.clear();
    lbVariables->SetScrollWidth(0);
    // Long values scroll into view instead of ending in an ellipsis.
    int widest = 0;
    for (auto& line : LocalVariableLines(*veltrane_)) {
        widest = std::max(widest, TextWidthInFont(rtl::Utf16ToUtf8(line.text), lbVariables->Font()));
        items.Add(line.text);
        variables_.push_back(std::move(line.variable));
    }
    // The widest text plus a margin of 10 pixels: a widest line of 200 gives 210.
    lbVariables->SetScrollWidth(widest + 10);
    items.EndUpdate();
}

} // namespace app
