/*
 * Saves and restores window placement and supplies default names for the places where settings are
 * kept. Values pass through small store helpers that accept a null store: reads then return the
 * default and writes do nothing. Positions are written under a name with the screen size and under
 * the plain name, so a reader can prefer the entry for the present screen. Restoring applies the
 * position first and the window state after it.
 */
#include "imaging/uAppUtils.h"

#include "imaging/uRxStrUtils.h"

#include "platform/rtl/Format.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/desktop/WindowPlacement.h"
#include "platform/ui/messages/PostedCalls.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"

#include <cctype>
#include <charconv>
#include <filesystem>

namespace imaging {

// These three settings are read at each call, so a change affects the next name asked for.
std::function<std::string()> DefaultIniFileNameHook;
std::string RegistryKeyPrefix;
bool UseApplicationTitle = false;

namespace {

constexpr TCharSet kPlacementDelimiters = " ,";

// The first four numbers of a placement string; a word that is not a number keeps its default.
void ReadFourNumbers(const std::string& text, int (&values)[4]) {
    // Words are counted from 1, hence n + 1.
    for (int n = 0; n < 4; ++n) {
        const std::string word = NthWord(n + 1, text, kPlacementDelimiters);
        int value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be a number: "10,x,30,4px" replaces the first and third values and
        // keeps the defaults of the other two.
        if (!word.empty() && error == std::errc() && end == word.data() + word.size()) values[n] = value;
    }
}

// The plain entry holds the last position saved at whatever screen size, as a fallback for a size
// without its own entry.
void WriteScreenSized(rtl::TCustomIniFile* store, const std::string& section, const std::string& name,
                      const std::string& value) {
    StoreWriteString(store, section, ScreenSizeName(name), value);
    StoreWriteString(store, section, name, value);
}

std::string ReadScreenSized(rtl::TCustomIniFile* store, const std::string& section, const std::string& name) {
    std::string value = StoreReadString(store, section, ScreenSizeName(name), "");
    // An empty string counts as not found, so the result is empty only when neither entry has
    // text.
    return value.empty() ? StoreReadString(store, section, name, "") : value;
}

bool IsMainForm(const ui::TCustomForm* form) {
    return ui::Application && ui::Application->MainForm() == form;
}

bool NoMainForm() {
    return !ui::Application || !ui::Application->MainForm();
}

} // namespace

// A failed read_symlink sets the error code instead of throwing, and the result is an empty
// string.
std::string ProgramFileName() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string DefaultRegistryKey() {
    std::string name;
    if (UseApplicationTitle && ui::Application) name = ui::Application->Title();
    // The title may be switched off or empty; the program's file name without its extension then
    // takes its place. With prefix "Tools" and program "viewer" the result is
    // Software\Tools\viewer.
    if (name.empty()) name = std::filesystem::path(ProgramFileName()).stem().string();
    if (!RegistryKeyPrefix.empty()) name = RegistryKeyPrefix + "\\" + name;
    return "Software\\" + name;
}

std::string DefaultIniFileName() {
    if (DefaultIniFileNameHook) return DefaultIniFileNameHook();
    // A bare file name without a directory: /opt/bin/viewer gives viewer.INI.
    return std::filesystem::path(ProgramFileName()).filename().replace_extension(".INI").string();
}

std::string DefaultSectionName(const data::TComponent* component) {
    if (!component) return {};
    // Forms are tested before controls, so a form is named by its class alone.
    if (dynamic_cast<const ui::TCustomForm*>(component)) return component->ClassName();
    if (const auto* control = dynamic_cast<const ui::TControl*>(component)) {
        // The form's class name is joined without a separator: Grid1 on a TMainForm gives
        // TMainFormGrid1. A control outside a form uses its parent's name instead, or just its
        // own.
        if (const ui::TCustomForm* form = ui::GetParentForm(control))
            return form->ClassName() + control->Name();
        if (control->Parent()) return control->Parent()->Name() + control->Name();
        return control->Name();
    }
    // A component that is not a control is placed by its owner, with a dot: TMainForm.Timer1.
    if (dynamic_cast<const ui::TCustomForm*>(component->Owner()))
        return rtl::Format("%s.%s", component->Owner()->ClassName(), component->Name());
    return component->Name();
}

std::string StoreReadString(rtl::TCustomIniFile* store, const std::string& section, const std::string& name,
                            const std::string& def) {
    return store ? store->ReadString(section, name, def) : def;
}

void StoreWriteString(rtl::TCustomIniFile* store, const std::string& section, const std::string& name,
                      const std::string& value) {
    if (!store) return;
    // At least two characters are needed, or a lone quote would count as both the opening and the
    // closing one. An INI store gets a further pair of double quotes around such a value: 'a' is
    // written as "'a'".
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (quoted && dynamic_cast<rtl::TIniFile*>(store))
        store->WriteString(section, name, "\"" + value + "\"");
    else
        store->WriteString(section, name, value);
}

int64_t StoreReadInteger(rtl::TCustomIniFile* store, const std::string& section, const std::string& name,
                         int64_t def) {
    return store ? store->ReadInteger(section, name, def) : def;
}

void StoreWriteInteger(rtl::TCustomIniFile* store, const std::string& section, const std::string& name,
                       int64_t value) {
    if (store) store->WriteInteger(section, name, value);
}

std::string ScreenSizeName(const std::string& name) {
    // On a 1920 by 1080 screen, NormPos becomes NormPos(1920x1080).
    return rtl::Format("%s(%dx%d)", name, ui::GetSystemMetrics(ui::SM_CXSCREEN),
                       ui::GetSystemMetrics(ui::SM_CYSCREEN));
}

void WriteWindowPlacement(ui::TCustomForm* form, rtl::TCustomIniFile* store, const std::string& section) {
    ui::TWindowPlacement placement;
    ui::GetWindowPlacement(form->Handle(), placement);
    // The main form is minimised through the application, so its own window may not report that
    // state; the form's WindowState does.
    if (IsMainForm(form) && form->WindowState() == ui::wsMinimized) placement.showCmd = ui::SW_SHOWMINIMIZED;
    StoreWriteInteger(store, section, "Flags", placement.flags);
    StoreWriteInteger(store, section, "ShowCmd", placement.showCmd);
    // Kept so that ReadWindowPlacement can tell whether the coordinates were saved at the present
    // resolution.
    StoreWriteInteger(store, section, "PixelsPerInch", ui::ScreenPixelsPerInch());
    WriteScreenSized(store, section, "MinMaxPos",
                     rtl::Format("%d,%d,%d,%d", placement.ptMinPosition.X, placement.ptMinPosition.Y,
                                 placement.ptMaxPosition.X, placement.ptMaxPosition.Y));
    const ui::TRect& r = placement.rcNormalPosition;
    WriteScreenSized(store, section, "NormPos", rtl::Format("%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom));
}

void ReadWindowPlacement(ui::TCustomForm* form, rtl::TCustomIniFile* store, const std::string& section,
                         bool position, bool state) {
    if (!position && !state) return;
    ui::TWindowPlacement placement;
    ui::GetWindowPlacement(form->Handle(), placement);
    // Setting the placement would otherwise show a form that is still hidden.
    if (!form->Visible()) placement.showCmd = ui::SW_HIDE;
    if (position) {
        placement.flags = static_cast<unsigned>(StoreReadInteger(store, section, "Flags", placement.flags));
        const std::string minMax = ReadScreenSized(store, section, "MinMaxPos");
        if (!minMax.empty()) {
            int values[4] = {0, 0, 0, 0};
            ReadFourNumbers(minMax, values);
            placement.ptMinPosition = {values[0], values[1]};
            placement.ptMaxPosition = {values[2], values[3]};
        }
        const std::string normal = ReadScreenSized(store, section, "NormPos");
        if (!normal.empty()) {
            // The defaults are the form's present edges, so an unreadable number leaves that edge
            // where it is.
            int values[4] = {form->Left(), form->Top(), form->Left() + form->Width(),
                             form->Top() + form->Height()};
            ReadFourNumbers(normal, values);
            placement.rcNormalPosition = {values[0], values[1], values[2], values[3]};
        }
        const bool found = !minMax.empty() || !normal.empty();
        // Coordinates saved at another pixel density are not applied. A store without this entry
        // passes, since the default is the current value. The state below is restored either way.
        if (found && StoreReadInteger(store, section, "PixelsPerInch", ui::ScreenPixelsPerInch()) ==
                         ui::ScreenPixelsPerInch()) {
            ui::TRect& r = placement.rcNormalPosition;
            const ui::TBorderStyle border = form->FormBorderStyle();
            // A form the user cannot resize takes just its corner from the store: with
            // 100,50,500,350 saved and a size of 300 by 200, the rectangle becomes 100,50,400,250.
            if (border != ui::bsSizeable && border != ui::bsSizeToolWin)
                r = {r.Left, r.Top, r.Left + form->Width(), r.Top + form->Height()};
            // A rectangle without a positive width is not applied.
            if (r.Right > r.Left) {
                // A centred form would be centred again when shown and lose the restored position.
                if (form->Position() == ui::poScreenCenter || form->Position() == ui::poDesktopCenter)
                    form->SetPosition(ui::poDesigned);
                ui::SetWindowPlacement(form->Handle(), placement);
            }
        }
    }
    if (state) {
        ui::TWindowState windowState = ui::wsNormal;
        // This is the starting state when no usable ShowCmd is stored: a main form, or a form made
        // before there is one, opens maximised if its style and position are the defaults.
        if ((IsMainForm(form) || NoMainForm()) && form->FormStyle() == ui::fsNormal &&
            form->Position() == ui::poDefault)
            windowState = ui::wsMaximized;
        // A missing entry reads as 0, which matches no case and keeps the state chosen above.
        switch (StoreReadInteger(store, section, "ShowCmd", 0)) {
        case 1: // SW_SHOWNORMAL, SW_SHOW, SW_RESTORE
        case 5:
        case 9:
            windowState = ui::wsNormal;
            break;
        case 2: // SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE
        case 6:
        case 7:
            windowState = ui::wsMinimized;
            break;
        case 3: // SW_MAXIMIZE
            windowState = ui::wsMaximized;
            break;
        default:
            break;
        }
        if (windowState == ui::wsMinimized && (IsMainForm(form) || NoMainForm())) {
            // The application minimises, not the form's own window: later, as a posted SC_MINIMIZE.
            form->SetWindowState(ui::wsNormal);
            ui::PostCall(form, [form] { form->SetWindowState(ui::wsMinimized); });
            // Leaves before the switch to windowState below, which would minimise the form's own
            // window at once.
            return;
        }
        form->SetWindowState(windowState);
    }
    form->Update();
}

bool HasFourDigitYear(std::string_view shortDateFormat) {
    std::string upper(shortDateFormat);
    // The cast keeps bytes above 127 from reaching toupper as negative numbers, for which its
    // behaviour is undefined.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper.find("YYYY") != std::string::npos;
}

bool ShortDateHasFourDigitYear() {
    // Worked out at the first call and kept, as the format is a constant.
    static const bool fourDigits = HasFourDigitYear(kShortDateFormat);
    return fourDigits;
}

// Has to run before a control uses crUxHand or crUxDrag, because those numbers get their cursors
// here.
void InstallUxCursors() {
    ui::ScreenCursors().Set(crUxHand, ui::LoadCursorResource("UX_HANDCUR"));
    ui::ScreenCursors().Set(crUxDrag, ui::LoadCursorResource("UX_DRAGCUR"));
}

} // namespace imaging
