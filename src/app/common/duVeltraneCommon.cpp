/*
 * Keeps one set of edit actions for all windows and decides at run time which control they act on.
 * The constructor makes the image list, the action list and then the actions, in that order
 * because NewAction attaches each action to alCommon. From then on two paths run: a handler looks
 * up the focused control at the moment it fires, while alCommonUpdate works out from focus,
 * selection and clipboard which actions are enabled. Menus filled by BuildEditMenu refer to these
 * same action objects, so one update serves them all.
 */
#include "app/common/duVeltraneCommon.h"

#include "app/common/uArtworkImages.h"
#include "app/common/uWindowFileHelpers.h"
#include "editor/WideCodeEdit.h"
#include "editor/WideCodeEditModel.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/messages/Messages.h"
#include "platform/ui/messages/ShortCuts.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/ListControls.h"
#include "platform/ui/windows/Forms.h"

namespace app {

// The constructor does not set this pointer; creating a module alone does not publish it.
TdmVeltraneCommon* dmVeltraneCommon = nullptr;

namespace {

ui::TWinControl* ActiveControl() {
    return ui::Screen ? ui::Screen->ActiveControl() : nullptr;
}

// A null from ActiveControl passes through the cast, so no focus and a focus on some other control
// both give null.
editor::TCustomWideCodeEdit* ActiveCodeEdit() {
    return dynamic_cast<editor::TCustomWideCodeEdit*>(ActiveControl());
}

// The clipboard message goes to the active control of the active form. The edit boxes and the code
// editor do what it asks through their own operations; any other control may answer the message.
void SendToActiveControl(uint32_t message) {
    ui::TCustomForm* form = ui::Screen ? ui::Screen->ActiveForm() : nullptr;
    ui::TWinControl* control = form ? form->ActiveControl() : nullptr;
    if (!control) return;
    if (auto* edit = dynamic_cast<ui::TCustomEdit*>(control)) {
        if (message == ui::WM_CUT) edit->CutToClipboard();
        if (message == ui::WM_COPY) edit->CopyToClipboard();
        if (message == ui::WM_PASTE) edit->PasteFromClipboard();
    } else if (auto* code = dynamic_cast<editor::TCustomWideCodeEdit*>(control)) {
        if (message == ui::WM_CUT) code->Model().CutToClipboard();
        if (message == ui::WM_COPY) code->Model().CopyToClipboard();
        if (message == ui::WM_PASTE) code->Model().PasteFromClipboard();
    } else {
        // Both parameters are zero because the clipboard messages carry nothing in them.
        control->Perform(message, 0, 0);
    }
}

// Either text format is enough; a clipboard holding only a picture gives false, which disables
// Paste.
bool ClipboardHasText() {
    return ui::Clipboard().HasFormat(ui::CF_TEXT) || ui::Clipboard().HasFormat(ui::CF_UNICODETEXT);
}

} // namespace

TdmVeltraneCommon::TdmVeltraneCommon(ui::TComponent* owner) : ui::TComponent(owner) {
    SetName("dmVeltraneCommon");
    ilObjects = new imaging::TPngImageList(this);
    ilObjects->SetName("ilObjects");
    // The order must match TObjectImage, whose values index this list: OBJECT_SCHEMA lands at 0
    // and OBJECT_MAIN_BLOCK at 3. A missing picture raises out of the constructor.
    AddArtworkImages(*ilObjects,
                     {"OBJECT_SCHEMA", "OBJECT_PROCEDURE", "OBJECT_FUNCTION", "OBJECT_MAIN_BLOCK"});
    alCommon = new ui::TActionList(this);
    alCommon->SetName("alCommon");
    alCommon->OnUpdate = [this](ui::TBasicAction* action, bool& handled) { alCommonUpdate(action, handled); };
    // Wraps a model operation as an action handler. The editor is looked up when the action runs,
    // not here, and without a focused code editor the handler does nothing.
    const auto onCodeEdit = [](void (editor::TWideCodeEditModel::*operation)()) {
        return [operation](ui::TObject*) {
            if (editor::TCustomWideCodeEdit* edit = ActiveCodeEdit()) (edit->Model().*operation)();
        };
    };
    aEditCut = NewAction("aEditCut", "Cu&t", "Ctrl+X", "Edit",
                         [](ui::TObject*) { SendToActiveControl(ui::WM_CUT); });
    aEditCopy = NewAction("aEditCopy", "&Copy", "Ctrl+C", "Edit",
                          [](ui::TObject*) { SendToActiveControl(ui::WM_COPY); });
    aEditPaste = NewAction("aEditPaste", "&Paste", "Ctrl+V", "Edit",
                           [](ui::TObject*) { SendToActiveControl(ui::WM_PASTE); });
    aEditSelectAll = NewAction("aEditSelectAll", "Select &All", "Ctrl+A", "Edit",
                               onCodeEdit(&editor::TWideCodeEditModel::SelectAll));
    aEditUndo =
        NewAction("aEditUndo", "&Undo", "Ctrl+Z", "Edit", onCodeEdit(&editor::TWideCodeEditModel::Undo));
    aEditRedo = NewAction("aEditRedo", "&Redo", "Shift+Ctrl+Z", "Edit",
                          onCodeEdit(&editor::TWideCodeEditModel::Redo));
    // Has no handler until SetTopicSearchHandler gives it one.
    aTopicSearch = NewAction("aTopicSearch", "Topic search", "F1", "Help", nullptr);
}

TdmVeltraneCommon::~TdmVeltraneCommon() {
    // The comparison matters if another module has been published since: destroying this one then
    // leaves the pointer to the other intact.
    if (dmVeltraneCommon == this) dmVeltraneCommon = nullptr;
}

// Needs alCommon to exist already. The action is owned by this module, so callers keep plain
// pointers and the destructor deletes none.
ui::TAction* TdmVeltraneCommon::NewAction(const char* name, const char* caption, const char* shortCut,
                                          const char* category, ui::TNotifyEvent onExecute) {
    auto* action = new ui::TAction(this);
    action->SetName(name);
    action->SetCaption(caption);
    action->SetShortCut(ui::TextToShortCut(shortCut));
    action->SetCategory(category);
    action->OnExecute = std::move(onExecute);
    action->SetActionList(alCommon);
    return action;
}

// With topic search this adds nine entries, two of them separators; without it, seven entries with
// one separator.
void TdmVeltraneCommon::BuildEditMenu(ui::TMenuItem* parent, bool withTopicSearch) {
    if (withTopicSearch) {
        AddActionSubItem(parent, aTopicSearch);
        AddSeparatorMenuItem(parent);
    }
    AddActionSubItem(parent, aEditUndo);
    AddActionSubItem(parent, aEditRedo);
    AddSeparatorMenuItem(parent);
    AddActionSubItem(parent, aEditCut);
    AddActionSubItem(parent, aEditCopy);
    AddActionSubItem(parent, aEditPaste);
    AddActionSubItem(parent, aEditSelectAll);
}

void TdmVeltraneCommon::SetTopicSearchHandler(ui::TNotifyEvent handler) {
    aTopicSearch->OnExecute = std::move(handler);
}

void TdmVeltraneCommon::alCommonUpdate(ui::TBasicAction*, bool& handled) {
    // Set whichever action asked, since each call refreshes all the edit actions together. Topic
    // search is left as it is.
    handled = true;
    ui::TWinControl* control = ActiveControl();
    // These defaults stand when nothing, or a control of some other kind, has the focus, so all
    // the edit actions are then disabled.
    bool cut = false, paste = false, selectAll = false, undo = false, redo = false;
    if (editor::TCustomWideCodeEdit* edit = ActiveCodeEdit()) {
        const editor::TWideCodeEditModel& model = edit->Model();
        cut = model.SelectionAvailable();
        paste = ClipboardHasText();
        selectAll = model.Content().Count() > 0;
        undo = model.CanUndo();
        redo = model.CanRedo();
    } else if (dynamic_cast<ui::TCustomEdit*>(control) || dynamic_cast<ui::TCustomComboBox*>(control)) {
        // Edit and combo boxes get Cut and Copy without a look at their selection. Select all,
        // Undo and Redo stay off here because their handlers reach only code editors.
        cut = true;
        paste = ClipboardHasText();
    }
    aEditCut->SetEnabled(cut);
    // Shares Cut's flag: in a code editor both depend on there being a selection.
    aEditCopy->SetEnabled(cut);
    aEditPaste->SetEnabled(paste);
    aEditSelectAll->SetEnabled(selectAll);
    aEditUndo->SetEnabled(undo);
    aEditRedo->SetEnabled(redo);
}

} // namespace app
