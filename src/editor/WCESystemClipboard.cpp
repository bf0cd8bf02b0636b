/*
 * Bridges the editor's clipboard interface to the program-wide system clipboard, asking for the
 * Unicode format before a read and keeping no text itself.
 */
#include "editor/WCESystemClipboard.h"

#include "platform/ui/dragdrop/Clipboard.h"

namespace editor {

std::u16string TSystemEditorClipboard::GetText() {
    ui::TClipboard& clipboard = ui::Clipboard();
    return clipboard.HasFormat(ui::CF_UNICODETEXT) ? clipboard.AsWideText() : std::u16string();
}

void TSystemEditorClipboard::SetText(const std::u16string& text) {
    ui::Clipboard().SetAsWideText(text);
}

} // namespace editor
