/*
 * Runs the setup dialog in which a user edits a docking manager: its panels, its visual style, its
 * caption buttons and container captions, and the extra pages listed by the manager. One shared
 * customizer opens the dialog and keeps other showing forms with a docking manager disabled until
 * the dialog's destructor calls DialogGone. The dialog builds its controls first, then fills them
 * from the manager. Edits go straight to the manager, except the float-on-top setting, which is
 * written back on destruction. List rows hold plain pointers to panels and styles, and the
 * commands act on the selected row's pointer.
 */
#include "docking/docks/vzDockCustForm.h"

#include "docking/docks/vzDockingManager.h"
#include "docking/docks/vzDockingSite.h"
#include "docking/stream/vzDockKeys.h"
#include "docking/stream/vzDockTexts.h"
#include "docking/styles/vzStyleManager.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/widgets/Buttons.h"
#include "platform/ui/widgets/Edits.h"
#include "platform/ui/widgets/Labels.h"
#include "platform/ui/widgets/ListViews.h"
#include "platform/ui/widgets/PageControls.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"

#include <algorithm>

namespace docking {

using namespace ui;

namespace {

// Empty until a first dialog has been destroyed; from then on the next dialog opens where the last
// one stood. It is kept for the run of the program only.
std::optional<TPoint> lastPosition;

// The lists from AddList end at 8 + 264 = 272, so buttons at 280 leave a gap of 8 beside them.
constexpr int kButtonLeft = 280, kButtonWidth = 75, kButtonHeight = 25, kRowHeight = 18;

// The top of check box `row` in a group.
constexpr int RowTop(int row) {
    // Row 0 starts at 20, below the group's title (3 + 16 = 19), and row 4 at 20 + 4 * 18 = 92.
    return 20 + row * kRowHeight;
}

// A state that is neither hidden nor docked reads as undocked, so a floating panel needs no case
// of its own.
std::string StateText(TvzDockState state) {
    const char* name = state == dsHidden   ? texts::sStateHidden
                       : state == dsDocked ? texts::sStateDocked
                                           : texts::sStateUndocked;
    return std::string("[") + name + "]";
}

TButton* AddButton(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int top,
                   std::function<void()> click) {
    auto* button = new TButton(owner);
    button->SetName(name);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(kButtonLeft, top, kButtonWidth, kButtonHeight);
    // The click is moved into the handler, which drops the sender, so callers can pass a plain
    // lambda without parameters.
    button->OnClick = [click = std::move(click)](TObject*) { click(); };
    return button;
}

TTabSheet* AddPage(TComponent* owner, TPageControl* pages, const char* name, const char* caption) {
    auto* page = new TTabSheet(owner);
    page->SetName(name);
    page->SetCaption(caption);
    // The page joins the tabs only here. The form owns it, so a page taken out of the page control
    // later still exists and its controls can still be used.
    page->SetPageControl(pages);
    return page;
}

// An info-coloured note along the bottom of a page.
TPanel* AddNote(TComponent* owner, TWinControl* parent, const char* name, const char* text) {
    auto* note = new TPanel(owner);
    note->SetName(name);
    note->SetParent(parent);
    note->SetAlign(alBottom);
    note->SetHeight(36);
    note->SetColor(clInfoBk);
    auto* label = new TLabel(owner);
    label->SetParent(note);
    label->SetAlign(alClient);
    label->SetWordWrap(true);
    label->SetCaption(text);
    return note;
}

TListView* AddList(TComponent* owner, TWinControl* parent, const char* name, int top) {
    auto* list = new TListView(owner);
    list->SetName(name);
    list->SetParent(parent);
    list->SetViewStyle(vsReport);
    list->SetShowColumnHeaders(false);
    list->SetRowSelect(true);
    // The height is worked out from the top so that the bottom stays at 200: a list at 8 is 192
    // high, one at 26, below a label, is 174 high.
    list->SetBounds(8, top, 264, 200 - top);
    return list;
}

// A titled frame of check boxes.
TPanel* AddGroup(TComponent* owner, TWinControl* parent, const char* caption, int top, int rows) {
    auto* group = new TPanel(owner);
    group->SetParent(parent);
    // Five rows give 24 + 5 * 18 = 114; the last box runs from 92 to 110 and so stays inside the
    // frame. Adding a row means moving what stands below the group, as those tops are fixed
    // numbers.
    group->SetBounds(8, top, 344, 24 + rows * kRowHeight);
    group->SetBevelOuter(bvLowered);
    auto* title = new TLabel(owner);
    title->SetParent(group);
    title->SetBounds(6, 3, 200, 16);
    title->SetCaption(caption);
    return group;
}

} // namespace

// ---- TvzDockingManagerCustomizer ----

TvzDockingManagerCustomizer& DockingCustomizer() {
    // Created at the first call and shared by all managers, which is why there is at most one
    // dialog at a time.
    static TvzDockingManagerCustomizer customizer;
    return customizer;
}

TvzDockingManagerCustomizer::~TvzDockingManagerCustomizer() {
    if (dialog_) delete dialog_;
}

// Disabling records the forms it changed, and enabling brings back just those. A form that was
// already disabled is not recorded, so it stays disabled after the dialog has gone.
void TvzDockingManagerCustomizer::EnableForms(bool enable) {
    if (enable) {
        // Only forms that still exist come back.
        for (int i = 0; Screen && i < Screen->FormCount(); ++i)
            if (std::ranges::find(disabled_, Screen->Forms(i)) != disabled_.end())
                Screen->Forms(i)->SetEnabled(true);
        disabled_.clear();
        return;
    }
    // Skipped are forms without a window, forms not showing and forms for which no docking manager
    // is found, so unrelated windows stay usable during the setup.
    for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        if (form == dialog_ || !form->HandleAllocated() || !form->Showing() || !form->Enabled()) continue;
        if (!FindFormDockingManager(form)) continue;
        form->SetEnabled(false);
        disabled_.push_back(form);
    }
}

void TvzDockingManagerCustomizer::SelectComponent(TvzCustomDockingControl* panel, bool rename) {
    if (dialog_) dialog_->SelectPanel(panel, rename);
}

void TvzDockingManagerCustomizer::Customize(TvzCustomDockingManager* manager, bool show,
                                            const std::string& pageCaption) {
    // Closing only starts here: the dialog is released, and the disabled forms come back when its
    // destructor reaches DialogGone. The IsDestroying test keeps a dialog already on its way out
    // from being released again.
    if (!show) {
        customizing_ = false;
        if (dialog_ && !dialog_->IsDestroying()) dialog_->Release();
        return;
    }
    if (!dialog_) {
        // The forms are disabled before the dialog is created, so it cannot be among them. dialog_
        // stays null until the constructor returns, so a ComponentChanged raised meanwhile does
        // nothing.
        customizing_ = true;
        EnableForms(false);
        // The application owns the dialog, not the manager, so the dialog can outlive its manager
        // and has to ask for free notifications itself.
        dialog_ =
            new TfrmDockingSetup(ui::Application, manager, manager->ComponentState().Contains(csDesigning));
    }
    // Reached for a new dialog and an open one alike. An open dialog keeps the manager it was
    // created with; a further call only switches the page and brings it to the front.
    dialog_->SelectPage(pageCaption);
    dialog_->Show();
    dialog_->BringToFront();
    dialog_->SetFocus();
}

void TvzDockingManagerCustomizer::ComponentChanged(TvzCustomDockingControl* panel) {
    if (dialog_) dialog_->RefreshPanel(panel);
}

// Called from the dialog's destructor. It forgets the pointer first, so that the next Customize
// creates a new dialog.
void TvzDockingManagerCustomizer::DialogGone() {
    dialog_ = nullptr;
    customizing_ = false;
    EnableForms(true);
}

// ---- TfrmDockingSetup ----

TfrmDockingSetup::TfrmDockingSetup(TComponent* owner, TvzCustomDockingManager* manager, bool designing)
    : TForm(owner), manager_(manager) {
    // Checked before anything is built, since the fill methods below use the manager without
    // testing it.
    if (!manager_) throw rtl::EAssertionFailed("Assertion failure (vzDockCustForm)");
    BeginLoading();
    SetName("frmDockingSetup");
    SetCaption("Docking Setup");
    SetFormBorderStyle(bsDialog);
    // The form sees keys before the focused control does, which lets its handler below catch
    // Escape while the caption edit has the focus.
    SetKeyPreview(true);
    SetClientSize(368, 301);
    SetSizeConstraints(376, 306, 0, 0);
    if (lastPosition) {
        // A remembered position counts only with poDesigned; poScreenCenter would place the form
        // anew.
        SetPosition(poDesigned);
        SetBounds(lastPosition->X, lastPosition->Y, Width(), Height());
    } else {
        SetPosition(poScreenCenter);
    }

    pgcDockSetup = new TPageControl(this);
    pgcDockSetup->SetName("pgcDockSetup");
    pgcDockSetup->SetParent(this);
    pgcDockSetup->SetBounds(0, 0, 368, 260);
    BuildPanelsPage();
    BuildStylesPage();
    BuildSettingsPage();

    btnClose = new TButton(this);
    btnClose->SetName("btnClose");
    btnClose->SetParent(this);
    btnClose->SetCaption("&Close");
    btnClose->SetBounds(285, 268, kButtonWidth, kButtonHeight);
    btnClose->SetDefault(true);
    btnClose->OnClick = [this](TObject*) { Close(); };
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key != VK_ESCAPE) return;
        // Escape gives up a rename in progress first, and only a further Escape closes the dialog.
        // Clearing the key afterwards keeps the focused control from handling it too.
        if (edCaption->Visible())
            EndRename(false);
        else
            Close();
        key = 0;
    };
    // Closing frees the form instead of hiding it, so each closing runs the destructor, which
    // restores the manager's setting and the disabled forms.
    OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    EndLoading();

    // Both are watched because the manager may go by itself or together with its owner;
    // Notification handles either one.
    manager_->FreeNotification(this);
    if (manager_->Owner()) manager_->Owner()->FreeNotification(this);
    // Floating forms lose their on-top setting while the dialog exists, and floatOnTop_ holds the
    // value to put back. This has to come before FillSettings, which shows the saved value and not
    // the temporary false.
    if (auto* manager = dynamic_cast<TvzDockingManager*>(manager_)) {
        floatOnTop_ = manager->FloatingFormOnTop();
        manager->SetFloatingFormOnTop(false);
    }
    // At run time the panels page leaves the tabs, so Interface becomes the first page. Its
    // controls remain, so FillPanels works in both cases, and SelectPanel tests for the missing
    // page control.
    if (!designing) tsPanels->SetPageControl(nullptr);
    FillPanels();
    FillStyles();
    FillSettings();
    if (!designing) AddSetupPages();
    pgcDockSetup->SetActivePageIndex(0);
}

TfrmDockingSetup::~TfrmDockingSetup() {
    Destroying();
    lastPosition = TPoint{Left(), Top()};
    // The setup controls belong to others, so they leave the pages while those still exist.
    ReturnSetupPages();
    // When the manager has already gone, manager_ is null, the cast gives null and there is
    // nothing to restore. Otherwise this applies what the float-on-top check box was last set to.
    if (auto* manager = dynamic_cast<TvzDockingManager*>(manager_))
        manager->SetFloatingFormOnTop(floatOnTop_);
    if (DockingCustomizer().dialog_ == this) DockingCustomizer().DialogGone();
}

std::optional<TPoint> TfrmDockingSetup::RememberedPosition() {
    return lastPosition;
}

void TfrmDockingSetup::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    if (operation != opRemove) return;
    // A setup control that is freed elsewhere drops out of the list, so ReturnSetupPages does not
    // touch it afterwards.
    std::erase(setupControls_, component);
    // Once the manager is forgotten, a later removal of its owner ends here and does not release
    // the form twice.
    if (!manager_) return;
    if (component == manager_ || component == manager_->Owner()) {
        // The setup controls go back before the pointer is cleared. The form uses Release, not
        // delete, because it is still inside its own method.
        ReturnSetupPages();
        manager_ = nullptr;
        Release();
    }
}

// ---- Pages ----

void TfrmDockingSetup::BuildPanelsPage() {
    tsPanels = AddPage(this, pgcDockSetup, "tsPanels", "Panels");
    lvPanels = AddList(this, tsPanels, "lvPanels", 8);
    lvPanels->Columns().Add()->SetCaption("Caption");
    lvPanels->Columns()[0]->SetWidth(180);
    TListColumn* visible = lvPanels->Columns().Add();
    visible->SetCaption("Visible");
    visible->SetAlignment(ui::taCenter);
    visible->SetWidth(70);
    lvPanels->OnSelectItem = [this](TObject*, TListItem*, bool) { UpdatePanelButtons(); };
    btnNew = AddButton(this, tsPanels, "btnNew", "&New...", 8, [this] { NewClick(); });
    btnRename = AddButton(this, tsPanels, "btnRename", "&Rename...", 38, [this] { RenameClick(); });
    btnDelete = AddButton(this, tsPanels, "btnDelete", "&Delete", 68, [this] { DeleteClick(); });
    btnShow = AddButton(this, tsPanels, "btnShow", "&Show", 108, [this] { ShowClick(); });
    btnHide = AddButton(this, tsPanels, "btnHide", "&Hide", 138, [this] { HideClick(); });
    pnlSiteWarn = AddNote(this, tsPanels, "pnlSiteWarn",
                          "Link a vzDockingSite component to this vzDockingManager to add components or "
                          "frames to the panels.");

    edCaption = new TEdit(this);
    edCaption->SetName("edCaption");
    edCaption->SetParent(tsPanels);
    edCaption->SetBounds(10, 10, 180, 21);
    edCaption->SetVisible(false);
    // Only Enter is handled here; Escape is taken by the form's key handler. Enter arrives because
    // RenameClick takes the default role from the Close button for the time of the edit.
    edCaption->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_RETURN) {
            EndRename(true);
            key = 0;
        }
    };
}

void TfrmDockingSetup::BuildStylesPage() {
    tsStyles = AddPage(this, pgcDockSetup, "tsStyles", "Interface");
    auto* label = new TLabel(this);
    label->SetParent(tsStyles);
    label->SetBounds(8, 8, 200, 16);
    label->SetCaption("Visual &Styles:");
    lvStyles = AddList(this, tsStyles, "lvStyles", 26);
    lvStyles->Columns().Add()->SetWidth(240);
    // A change of selection only decides whether Apply is enabled; the style itself changes in
    // ApplyClick.
    lvStyles->OnSelectItem = [this](TObject*, TListItem*, bool) { UpdateApply(); };
    label->SetFocusControl(lvStyles);
    btnApply = AddButton(this, tsStyles, "btnApply", "&Apply", 26, [this] { ApplyClick(); });
    pnlStyleWarn = AddNote(this, tsStyles, "pnlStyleWarn",
                           "Assign the StyleManager property to enable styles management.");
}

TCheckBox* TfrmDockingSetup::AddCheckBox(TWinControl* parent, const char* name, const char* caption, int top,
                                         std::function<void(bool)> apply) {
    auto* box = new TCheckBox(this);
    box->SetName(name);
    box->SetParent(parent);
    box->SetCaption(caption);
    box->SetBounds(12, top, 320, 18);
    box->OnClick = [this, box, apply = std::move(apply)](TObject*) {
        // Setting a box from code can raise OnClick as well, so filling_ keeps FillSettings from
        // writing values back while it reads them. The manager test covers the time between the
        // manager's removal and the form's end.
        if (!filling_ && manager_) apply(box->Checked());
    };
    return box;
}

void TfrmDockingSetup::BuildSettingsPage() {
    tsSettings = AddPage(this, pgcDockSetup, "tsSettings", "Settings");
    chkAutoDrag = AddCheckBox(tsSettings, "chkAutoDrag", "&Auto drag docking", 6,
                              [this](bool on) { manager_->SetAutoDragDocking(on); });
    // Makes the handler for one caption button. It reads the manager's current set, changes one
    // item and writes the whole set back: with Hide and Menu on, clearing Menu writes a set of
    // Hide alone.
    const auto button = [this](TvzDockButtonItem item) {
        return [this, item](bool on) {
            TvzDockButtonItems buttons = manager_->CaptionButtons();
            on ? buttons.Include(item) : buttons.Exclude(item);
            manager_->SetCaptionButtons(buttons);
        };
    };
    TPanel* buttons = AddGroup(this, tsSettings, " Caption buttons ", 26, 5);
    chkHide = AddCheckBox(buttons, "chkHide", "Hi&de", RowTop(0), button(dbiHide));
    chkUndock = AddCheckBox(buttons, "chkUndock", "&Undock", RowTop(1), button(dbiUndock));
    chkMax = AddCheckBox(buttons, "chkMax", "Ma&ximize/Restore", RowTop(2), button(dbiMaximizeRestore));
    chkMenu = AddCheckBox(buttons, "chkMenu", "&Menu", RowTop(3), button(dbiMenu));
    chkCustom = AddCheckBox(buttons, "chkCustom", "Cus&tom", RowTop(4), button(dbiCustom));
    chkHelp = AddCheckBox(buttons, "chkHelp", "H&elp", RowTop(0), button(dbiHelp));
    // Despite its name, this box has nothing to do with auto-hiding: it switches the manager's
    // ShowDisabledButtons.
    chkAutoHideButtons = AddCheckBox(buttons, "chkAutoHideButtons", "Show di&sabled buttons", RowTop(1),
                                     [this](bool on) { manager_->SetShowDisabledButtons(on); });
    chkShowHint = AddCheckBox(buttons, "chkShowHint", "Show button &hint", RowTop(2),
                              [this](bool on) { manager_->SetShowDockButtonHint(on); });
    // The second column reuses rows 0 to 2. AddCheckBox makes boxes 320 wide at 12, so these move
    // to 172 and end at 338, inside the 344 of the group.
    for (TCheckBox* right : {chkHelp, chkAutoHideButtons, chkShowHint})
        right->SetBounds(172, right->Top(), 166, 18);
    // Cut to 156, the left boxes end at 168 and do not reach under the second column at 172.
    for (TCheckBox* left : {chkHide, chkUndock, chkMax, chkMenu, chkCustom})
        left->SetWidth(156);

    // Changes the saved value only, as the manager's own setting stays off while the dialog is
    // open. The choice takes effect in the destructor.
    chkFloatOnTop = AddCheckBox(tsSettings, "chkFloatOnTop", "&Floating forms always on top", 144,
                                [this](bool on) { floatOnTop_ = on; });

    // Works as the caption button handlers do, on the set of container types that show a caption.
    const auto caption = [this](TvzContainerType type) {
        return [this, type](bool on) {
            TvzContainerTypes types = manager_->ShowContainerCaption();
            on ? types.Include(type) : types.Exclude(type);
            manager_->SetShowContainerCaption(types);
        };
    };
    TPanel* captions = AddGroup(this, tsSettings, " Show container captions ", 166, 2);
    chkShowInside =
        AddCheckBox(captions, "chkShowInside", "&Inside container", RowTop(0), caption(cntInside));
    chkShowVert =
        AddCheckBox(captions, "chkShowVert", "&Vertical container", RowTop(1), caption(cntVertical));
    chkShowHor =
        AddCheckBox(captions, "chkShowHor", "Hori&zontal container", RowTop(0), caption(cntHorizontal));
    chkShowHor->SetBounds(172, chkShowHor->Top(), 166, 18);
    for (TCheckBox* left : {chkShowInside, chkShowVert})
        left->SetWidth(156);
}

// ---- Filling ----

void TfrmDockingSetup::ShowPanelRow(TListItem* row, TvzCustomDockingControl* panel) {
    // The row does not own the panel. RowOf finds a row again by comparing this pointer.
    row->SetData(panel);
    row->SetImageIndex(panel->ImageIndex());
    row->SetCaption(panel->Caption());
    // The state is sub-item 0, under the Visible column. It is added once and replaced afterwards,
    // so a refresh does not pile up further sub-items.
    if (row->SubItems().Count() == 0)
        row->SubItems().Add(StateText(panel->DockState()));
    else
        row->SubItems().SetString(0, StateText(panel->DockState()));
}

void TfrmDockingSetup::FillPanels() {
    lvPanels->SetSmallImages(manager_->Images());
    lvPanels->Items().Clear();
    const TvzDockingControls& items = manager_->Items();
    for (int i = 0; i < items.PanelCount(); ++i)
        ShowPanelRow(lvPanels->Items().Add(), items.Panels(i));
    if (lvPanels->Items().Count() > 0) lvPanels->SetItemIndex(0);
    // Only a TvzDockingSite counts; a site of another class leaves the note showing. HideClick
    // later reads the note's visibility as the answer, which is worked out once, when the dialog
    // is built.
    bool hasSite = false;
    for (TvzCustomDockingSite* site : manager_->Sites())
        hasSite = hasSite || dynamic_cast<TvzDockingSite*>(site);
    pnlSiteWarn->SetVisible(!hasSite);
    UpdatePanelButtons();
}

uistyle::TvzStyleManager* TfrmDockingSetup::StyleManager() const {
    // Null without a style or when the style has no parent manager. FillStyles then leaves the
    // list empty and shows the note.
    return manager_->Style() ? manager_->Style()->ParentManager() : nullptr;
}

void TfrmDockingSetup::FillStyles() {
    lvStyles->Items().Clear();
    uistyle::TvzStyleManager* styles = StyleManager();
    pnlStyleWarn->SetVisible(!styles);
    if (styles) {
        for (int i = 0; i < styles->Items()->Count(); ++i) {
            TListItem* row = lvStyles->Items().Add();
            row->SetCaption(styles->Items()->Names(i));
            row->SetData(styles->Items()->Styles(i));
            // Selecting the style in use makes the Apply button start disabled, as UpdateApply
            // compares the selected row with it.
            if (styles->Items()->Styles(i) == manager_->Style()) row->SetSelected(true);
        }
    }
    UpdateApply();
}

void TfrmDockingSetup::FillSettings() {
    // Held on for the whole fill, so that the boxes' click handlers write nothing to the manager.
    filling_ = true;
    const TvzDockButtonItems buttons = manager_->CaptionButtons();
    const TvzContainerTypes captions = manager_->ShowContainerCaption();
    chkAutoDrag->SetChecked(manager_->AutoDragDocking());
    chkHide->SetChecked(buttons.Contains(dbiHide));
    chkUndock->SetChecked(buttons.Contains(dbiUndock));
    chkMax->SetChecked(buttons.Contains(dbiMaximizeRestore));
    chkMenu->SetChecked(buttons.Contains(dbiMenu));
    chkCustom->SetChecked(buttons.Contains(dbiCustom));
    chkHelp->SetChecked(buttons.Contains(dbiHelp));
    chkAutoHideButtons->SetChecked(manager_->ShowDisabledButtons());
    chkShowHint->SetChecked(manager_->ShowDockButtonHint());
    chkShowInside->SetChecked(captions.Contains(cntInside));
    chkShowVert->SetChecked(captions.Contains(cntVertical));
    chkShowHor->SetChecked(captions.Contains(cntHorizontal));
    chkFloatOnTop->SetChecked(floatOnTop_);
    filling_ = false;
}

// Borrows the controls: each fills a page of its own until ReturnSetupPages takes it out again.
// The notification tells the dialog when one is freed before that.
void TfrmDockingSetup::AddSetupPages() {
    for (const TvzCustomDockingManager::TvzSetupPage& setup : manager_->SetupPages()) {
        TTabSheet* page = AddPage(this, pgcDockSetup, "", setup.caption.c_str());
        setup.control->SetParent(page);
        setup.control->SetAlign(alClient);
        setup.control->SetVisible(true);
        setup.control->FreeNotification(this);
        setupControls_.push_back(setup.control);
    }
}

// Leaves the controls without parent and alignment, for the manager's next dialog to place. The
// list is emptied at the end, so the second call, from the destructor after Notification, does
// nothing.
void TfrmDockingSetup::ReturnSetupPages() {
    for (TControl* control : setupControls_) {
        control->RemoveFreeNotification(this);
        control->SetAlign(alNone);
        control->SetParent(nullptr);
    }
    setupControls_.clear();
}

void TfrmDockingSetup::UpdatePanelButtons() {
    const bool selected = lvPanels->Selected() != nullptr;
    for (TButton* button : {btnRename, btnDelete, btnShow, btnHide})
        button->SetEnabled(selected);
}

void TfrmDockingSetup::UpdateApply() {
    const TListItem* row = lvStyles->Selected();
    // Apply is offered only for a style other than the current one, and not once the manager has
    // gone.
    btnApply->SetEnabled(row && manager_ && row->Data() != manager_->Style());
}

TvzCustomDockingControl* TfrmDockingSetup::SelectedPanel() const {
    const TListItem* row = lvPanels->Selected();
    return row ? static_cast<TvzCustomDockingControl*>(row->Data()) : nullptr;
}

TListItem* TfrmDockingSetup::RowOf(TvzCustomDockingControl* panel) const {
    for (int i = 0; i < lvPanels->Items().Count(); ++i)
        if (lvPanels->Items()[i]->Data() == panel) return lvPanels->Items()[i];
    return nullptr;
}

// ---- Commands ----

void TfrmDockingSetup::SelectPage(const std::string& caption) {
    for (int i = 0; i < pgcDockSetup->PageCount(); ++i)
        if (pgcDockSetup->Pages(i)->Caption() == caption) {
            pgcDockSetup->SetActivePageIndex(i);
            return;
        }
    pgcDockSetup->SetActivePageIndex(0);
}

void TfrmDockingSetup::SelectPanel(TvzCustomDockingControl* panel, bool rename) {
    // At run time the panels page is not in the page control, and there is nothing to select.
    if (!tsPanels->PageControl()) return;
    pgcDockSetup->SetActivePage(tsPanels);
    TListItem* row = RowOf(panel);
    if (!row) return;
    lvPanels->SetSelected(row);
    UpdatePanelButtons();
    if (rename) RenameClick();
}

void TfrmDockingSetup::RefreshPanel(TvzCustomDockingControl* panel) {
    // Panels without a row are ignored, such as one that NewClick is still setting up.
    if (TListItem* row = RowOf(panel)) ShowPanelRow(row, panel);
}

void TfrmDockingSetup::NewClick() {
    TvzCustomDockingControl* panel = manager_->CreateDockingControl();
    // A unique name is looked for among the owner's components, so a panel without an owner keeps
    // the name it has. The caption starts out as that name.
    if (panel->Owner()) panel->SetName(UniqueName("vzDockingControl", panel->Owner()));
    panel->SetCaption(panel->Name());
    // Shown before its row is written, so the row gives the state the panel ended up in.
    panel->MakeVisible();
    TListItem* row = lvPanels->Items().Add();
    ShowPanelRow(row, panel);
    lvPanels->SetSelected(row);
    UpdatePanelButtons();
}

void TfrmDockingSetup::RenameClick() {
    TvzCustomDockingControl* panel = SelectedPanel();
    if (!panel) return;
    edCaption->SetText(panel->Caption());
    edCaption->SetVisible(true);
    edCaption->BringToFront();
    // SelectPanel can ask for a rename while the dialog is not showing, and then the focus must
    // not be set.
    if (Showing()) edCaption->SetFocus();
    edCaption->SelectAll();
    // Otherwise Enter would press Close instead of ending the edit; EndRename gives the role back.
    btnClose->SetDefault(false);
}

void TfrmDockingSetup::EndRename(bool accept) {
    // The edit is hidden and the default button restored before the tests, so a cancelled rename
    // and a missing selection clean up as well.
    edCaption->SetVisible(false);
    btnClose->SetDefault(true);
    TvzCustomDockingControl* panel = SelectedPanel();
    if (!accept || !panel) return;
    panel->SetCaption(edCaption->Text());
    RefreshPanel(panel);
}

void TfrmDockingSetup::DeleteClick() {
    TListItem* row = lvPanels->Selected();
    if (!row) return;
    // Read before the row goes, as both values are needed to pick the next selection.
    const int index = row->Index(), count = lvPanels->Items().Count();
    delete static_cast<TvzCustomDockingControl*>(row->Data());
    row->Delete();
    // The row after it, or the one before it when it was the last.
    if (count >= 2) lvPanels->SetItemIndex(std::min(index, count - 2));
    UpdatePanelButtons();
}

void TfrmDockingSetup::ShowClick() {
    if (TvzCustomDockingControl* panel = SelectedPanel()) {
        panel->MakeVisible();
        RefreshPanel(panel);
    }
}

void TfrmDockingSetup::HideClick() {
    TvzCustomDockingControl* panel = SelectedPanel();
    if (!panel) return;
    // The note shows when the manager has no TvzDockingSite, and hiding is then refused with an
    // error.
    if (pnlSiteWarn->Visible()) throw EvzDocking(texts::sSiteWithoutManager);
    // Hide without force asks the close query and may be refused. The row is refreshed either way
    // and shows the state the panel really has.
    panel->Hide();
    RefreshPanel(panel);
}

void TfrmDockingSetup::ApplyClick() {
    const TListItem* row = lvStyles->Selected();
    if (!row) return;
    manager_->SetStyle(static_cast<uistyle::TvzDockingUIStyle*>(row->Data()));
    // The applied style is now the current one, so this disables the button just pressed, and the
    // focus moves on to the list.
    UpdateApply();
    if (Showing()) lvStyles->SetFocus();
}

} // namespace docking
