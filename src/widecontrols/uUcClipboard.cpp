/*
 * Writes one text to the clipboard as 8-bit and as UTF-16 within a single Open and Close.
 */
#include "widecontrols/uUcClipboard.h"

#include "platform/rtl/ScopeExit.h"
#include "platform/ui/dragdrop/Clipboard.h"

namespace widecontrols {

void TUcClipboard::SetAsWideText(std::u16string_view text) {
    clipboard_.Open();
    // Closes even when the conversion throws.
    const rtl::ScopeExit closing([this] { clipboard_.Close(); });
    clipboard_.SetData(ui::CF_TEXT, WideToAnsi(text));
    clipboard_.SetAsWideText(text);
}

TUcClipboard& UcClipboard() {
    static TUcClipboard clipboard(ui::Clipboard());
    return clipboard;
}

} // namespace widecontrols
