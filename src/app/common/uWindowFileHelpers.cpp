/*
 * Gathers independent helpers for the program's windows, mostly thin layers over the ui and rtl
 * libraries, with no state kept between calls. The menu helpers build on AddMenuItem, the
 * measuring ones on GetTextSize and the version ones on GetFileVersion. FormPlacementToString and
 * RestoreFormPlacement are a pair and must keep the same field order and separator.
 */
#include "app/common/uWindowFileHelpers.h"

#include "app/common/uUserInput.h"

#include "core/uStringUtils.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/desktop/Shell.h"
#include "platform/ui/messages/ShortCuts.h"
#include "platform/ui/widgets/ThemeServices.h"

#include <filesystem>

namespace app {

// A visible form at 10, 20 that is 300 wide and 200 high gives "-1|10|20|300|200". StrToBool reads
// the "-1" back as true, since it is a number other than zero.
std::string FormPlacementToString(ui::TCustomForm* form) {
    RTL_ASSERT(form);
    return rtl::Format("%s|%d|%d|%d|%d", form->Visible() ? "-1" : "0", form->Left(), form->Top(),
                       form->Width(), form->Height());
}

void RestoreFormPlacement(ui::TCustomForm* form, const std::string& text) {
    RTL_ASSERT(form);
    const core::TStringArray parts = core::SplitString(text, "|");
    if (parts.size() != 5) return;
    form->SetVisible(StrToBool(parts[0]));
    // All four numbers are converted before SetBounds is entered, so a bad one leaves the bounds
    // untouched.
    form->SetBounds(StrToInt(parts[1]), StrToInt(parts[2]), StrToInt(parts[3]), StrToInt(parts[4]));
}

ui::TTreeNode* FindTreeNodeByData(ui::TTreeView* tree, const void* object) {
    RTL_ASSERT(tree);
    for (ui::TTreeNode* node = tree->Items().GetFirstNode(); node; node = node->GetNext())
        if (node->Data() == object) return node;
    return nullptr;
}

void SelectTreeNode(ui::TTreeNode* node) {
    if (node) node->TreeView()->SetSelected(node);
}

void ShellOpen(const std::string& fileName) {
    ui::ShellOpen(fileName);
}

void OpenURL(const std::string& url) {
    // Without a browser to open it the user still learns where the page is.
    if (!ui::ShellOpen(url)) throw rtl::Exception(rtl::Format("Cannot open %s in a web browser", url));
}

void StartNewInstance() {
    ui::StartDetachedProcess(ui::ProgramFileName());
}

void MakeHyperlinkLabel(ui::TControl* label) {
    label->Font()->SetColor(LinkColor);
    label->Font()->SetStyle(label->Font()->Style().Include(ui::fsUnderline));
    label->SetCursor(ui::crHandPoint);
}

ui::TControl* PlaceControl(ui::TControl* control, ui::TWinControl* parent, ui::TAlign align) {
    RTL_ASSERT(control);
    control->SetParent(parent);
    control->SetAlign(align);
    control->SetName({});
    return control;
}

void PaintThemedToolBar(ui::TControl* toolBar) {
    RTL_ASSERT(toolBar);
    auto* bar = dynamic_cast<ui::TCustomControl*>(toolBar);
    const ui::HTHEME theme = ui::OpenThemeData("Toolbar");
    if (!theme) return;
    // The theme handle is open here and must reach CloseThemeData, even when there is no canvas to
    // paint on; an early return would leak it.
    if (bar && bar->Canvas())
        ui::DrawThemeBackground(theme, *bar->Canvas(), ui::themeparts::TP_BACKGROUND, 0, bar->ClientRect());
    ui::CloseThemeData(theme);
}

// Owner and parent are separate roles: the owner governs the item's lifetime, the parent decides
// where it appears in the menu.
ui::TMenuItem* AddMenuItem(ui::TComponent* owner, ui::TMenuItem* parent) {
    RTL_ASSERT(parent);
    auto* item = new ui::TMenuItem(owner);
    parent->Add(item);
    return item;
}

// The menu's root item acts as the parent, so the new item lands on the top level.
ui::TMenuItem* AddActionMenuItem(ui::TMenu* menu, ui::TBasicAction* action) {
    RTL_ASSERT(menu);
    return AddActionSubItem(menu->Items(), action);
}

ui::TMenuItem* AddCaptionMenuItem(ui::TMenu* menu, const std::string& caption) {
    RTL_ASSERT(menu);
    ui::TMenuItem* item = AddMenuItem(menu, menu->Items());
    item->SetCaption(caption);
    return item;
}

ui::TMenuItem* AddClickMenuItem(ui::TMenu* menu, const std::string& caption, ui::TNotifyEvent onClick) {
    ui::TMenuItem* item = AddCaptionMenuItem(menu, caption);
    item->OnClick = std::move(onClick);
    return item;
}

// The argument is the parent that receives the separator, not an item to be turned into one. A
// caption of a single "-" is what makes a menu item a separator.
ui::TMenuItem* AddSeparatorMenuItem(ui::TMenuItem* item) {
    ui::TMenuItem* separator = AddMenuItem(item->Owner(), item);
    separator->SetCaption("-");
    return separator;
}

ui::TMenuItem* AddActionSubItem(ui::TMenuItem* item, ui::TBasicAction* action) {
    ui::TMenuItem* sub = AddMenuItem(item->Owner(), item);
    sub->SetAction(action);
    return sub;
}

// An action "Run" with the shortcut F9 gets the hint "Run (F9)". The hint is a copy, so it has to
// be updated again after the caption or shortcut changes.
void UpdateActionHint(ui::TCustomAction* action) {
    RTL_ASSERT(action);
    action->SetHint(action->ShortCut() != ui::scNone
                        ? rtl::Format("%s (%s)", action->Caption(), ui::ShortCutToText(action->ShortCut()))
                        : action->Caption());
}

void UpdateActionListHints(ui::TCustomActionList* actions) {
    RTL_ASSERT(actions);
    for (int i = 0; i < actions->ActionCount(); ++i)
        if (auto* action = dynamic_cast<ui::TAction*>(actions->Actions(i))) UpdateActionHint(action);
}

// The one-pixel bitmap only lends its canvas for measuring; nothing is drawn, so its size does not
// matter.
ui::TSize GetTextSize(const std::string& text, const ui::TFont* font) {
    RTL_ASSERT(font);
    ui::TBitmap surface(1, 1);
    surface.Canvas()->SetFont(font);
    return surface.Canvas()->TextExtent(text);
}

int TextWidthInFont(const std::string& text, const ui::TFont* font) {
    return GetTextSize(text, font).cx;
}

int TextHeightInFont(const std::string& text, const ui::TFont* font) {
    return GetTextSize(text, font).cy;
}

// Measures a wide letter, so in a proportional font the result is roomy rather than an average.
int CharWidthInFont(const ui::TFont* font) {
    return TextWidthInFont("W", font);
}

int LineHeightInFont(const ui::TFont* font) {
    return TextHeightInFont("gW", font);
}

// An empty path becomes "/".
std::string IncludeTrailingDelimiter(const std::string& path) {
    return path.ends_with('/') ? path : path + '/';
}

void SaveStringToFile(const std::string& fileName, const std::string& text) {
    rtl::TFileStream file(fileName, rtl::fmCreate);
    file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// Reading through a line list makes this no exact inverse of SaveStringToFile: a saved "a" comes
// back as "a" with CR LF after it.
std::string LoadStringFromFile(const std::string& fileName) {
    rtl::TStringList lines;
    lines.LoadFromFile(fileName);
    return lines.Text();
}

std::string GetTempDirectory() {
    return rtl::GetTempDirectory();
}

// The rtl function takes the two strings in the opposite order; as both are strings, the compiler
// would not notice a mix-up.
std::string CreateTempFileName(const std::string& directory, const std::string& prefix) {
    return rtl::CreateTempFile(prefix, directory);
}

std::string CreateTempFile() {
    return CreateTempFileName(GetTempDirectory(), "tmp");
}

TFileVersion GetFileVersion(const std::string& fileName) {
    std::error_code error;
    // The overload with an error code keeps a missing file from throwing; the comparison is then
    // false and the version four zeros. It compares the files themselves, not their names, so
    // another path to the program's file matches too.
    if (std::filesystem::equivalent(fileName, ui::ProgramFileName(), error)) return {VELTRANE_VERSION};
    return {};
}

std::string FormatFileVersion(const TFileVersion& version) {
    return rtl::Format("%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
}

std::string GetAppVersionString() {
    return FormatFileVersion(GetFileVersion(ui::ProgramFileName()));
}

} // namespace app
