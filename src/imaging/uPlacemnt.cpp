/*
 * Keeps a form's window placement, and in the storage class also listed properties and named
 * values, in an ini file or the registry between runs. On loading, the component puts itself in
 * front of the form's show, close-query and destroy handlers: showing restores, an agreed close
 * saves, and destruction saves if nothing was saved since the last restore. Both directions run
 * inside one opened store, which the nested reads and writes share, and go through the virtual
 * StorePlacement and LoadPlacement that the storage class extends. Saving while active needs an
 * earlier restore. Separately, a window hook enforces size limits whenever some are set.
 */
#include "imaging/uPlacemnt.h"

#include "imaging/uAppUtils.h"
#include "imaging/uRxStrUtils.h"
#include "imaging/uUXProps.h"

#include "platform/data/NameCompare.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Metrics.h"
#include "platform/ui/desktop/WindowPlacement.h"

#include <exception>

namespace imaging {

namespace {

// The frame a maximised window of that border style hides beyond the screen's edges.
ui::TPoint MaximizedFrame(ui::TBorderStyle border) {
    // Border styles not listed, such as a borderless form, hide nothing and give a zero frame.
    // UpdatePlacement negates the result: a frame 4 pixels wide and high puts the maximised window
    // at (-4, -4).
    switch (border) {
    case ui::bsSingle:
    case ui::bsToolWindow:
        return {ui::GetSystemMetrics(ui::SM_CXBORDER), ui::GetSystemMetrics(ui::SM_CYBORDER)};
    case ui::bsSizeable:
    case ui::bsSizeToolWin:
        return {ui::GetSystemMetrics(ui::SM_CXFRAME), ui::GetSystemMetrics(ui::SM_CYFRAME)};
    case ui::bsDialog:
        return {ui::GetSystemMetrics(ui::SM_CXDLGFRAME), ui::GetSystemMetrics(ui::SM_CYDLGFRAME)};
    default:
        return {0, 0};
    }
}

// Runs `f`; an exception goes to the application, and the form goes on.
template <class F>
void Guarded(F&& f) {
    // Callers continue after a failure, so a broken store cannot keep the form's own handler from
    // running.
    try {
        f();
    } catch (...) {
        data::HandleApplicationException(std::current_exception());
    }
}

std::string VarToStr(const rtl::Variant& value) {
    return value.IsNull() ? std::string() : value.AsString();
}

} // namespace

// TWinMinMaxInfo

int& TWinMinMaxInfo::Member(TMember member) {
    // Returning a reference lets Get and Set share one mapping. Widths and left map to X, heights
    // and top to Y; MinTrackWidth leaves the switch and is answered by the last return.
    switch (member) {
    case MaxPosLeft:
        return info_.MaxPosition.X;
    case MaxPosTop:
        return info_.MaxPosition.Y;
    case MaxSizeHeight:
        return info_.MaxSize.Y;
    case MaxSizeWidth:
        return info_.MaxSize.X;
    case MaxTrackHeight:
        return info_.MaxTrackSize.Y;
    case MaxTrackWidth:
        return info_.MaxTrackSize.X;
    case MinTrackHeight:
        return info_.MinTrackSize.Y;
    case MinTrackWidth:
        break;
    }
    return info_.MinTrackSize.X;
}

int TWinMinMaxInfo::Get(TMember member) const {
    // The cast serves reading alone; the reference is copied out at once.
    return const_cast<TWinMinMaxInfo*>(this)->Member(member);
}

void TWinMinMaxInfo::Set(TMember member, int value) {
    // An unchanged value returns early, so the owner does not redo its placement and hook for
    // nothing.
    if (Member(member) == value) return;
    Member(member) = value;
    if (owner_) owner_->MinMaxInfoModified();
}

bool TWinMinMaxInfo::Empty() const {
    // Counts through the enumeration, so MaxPosLeft must stay its first member and MinTrackWidth
    // its last, with no gaps between. Zero means "no limit" here and in the hook.
    for (int member = MaxPosLeft; member <= MinTrackWidth; ++member)
        if (Get(static_cast<TMember>(member)) != 0) return false;
    return true;
}

void TWinMinMaxInfo::Assign(const data::TPersistent* source) {
    const auto* other = dynamic_cast<const TWinMinMaxInfo*>(source);
    // Null or another class goes to the base class, and the limits stay untouched.
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    info_ = other->info_;
    // The owner is told even if the limits are equal; owner_ itself is not copied.
    if (owner_) owner_->MinMaxInfoModified();
}

// TFormPlacement

TFormPlacement::TFormPlacement(data::TComponent* owner)
    : TComponent(owner), minMaxInfo_(std::make_unique<TWinMinMaxInfo>(this)), hook_(new TUxWindowHook(this)) {
    // Other owners, including custom forms that are not a TForm, keep the options' initial value.
    if (dynamic_cast<ui::TForm*>(owner)) options_ = {fpState, fpPosition};
    hook_->AfterMessage = [this](data::TPersistent*, ui::TMessage& msg, bool&) { HookAfterMessage(msg); };
    // Made inside its form's loading, it is loaded with the form.
    if (owner && owner->ComponentState().Contains(data::csLoading)) BeginLoading();
}

// The installed handlers capture this object, so a form that outlives it must get its former
// handlers back; otherwise its next event would call a destroyed component.
TFormPlacement::~TFormPlacement() {
    Destroying();
    ui::TCustomForm* form = Form();
    // A form being destroyed has no events left to give back.
    if (eventsTaken_ && form && !form->IsDestroying()) {
        form->OnShow = saveFormShow_;
        form->OnCloseQuery = saveFormCloseQuery_;
        form->OnDestroy = saveFormDestroy_;
    }
    CloseStore();
}

ui::TCustomForm* TFormPlacement::Form() const {
    // Null when the owner is not a form, which is why callers test the result.
    return dynamic_cast<ui::TCustomForm*>(Owner());
}

std::string TFormPlacement::IniFileName() const {
    // An explicit name wins; the default depends on whether the registry is used, so switching the
    // store changes the default too.
    if (!iniFileName_.empty()) return iniFileName_;
    return useRegistry_ ? DefaultRegistryKey() : DefaultIniFileName();
}

std::string TFormPlacement::IniSection() const {
    return iniSection_.empty() ? DefaultSectionName(Owner()) : iniSection_;
}

void TFormPlacement::Loaded() {
    TComponent::Loaded();
    if (ComponentState().Contains(data::csDesigning)) return;
    ui::TCustomForm* form = Form();
    // Events are taken over only while the form itself is loading. A component added to a finished
    // form gets none, and its owner must call SaveFormState and RestoreFormState directly.
    if (form && form->ComponentState().Contains(data::csLoading)) {
        // The form's handlers have to be copied before they are replaced, since the new ones call
        // them and the destructor puts them back.
        saveFormShow_ = form->OnShow;
        saveFormCloseQuery_ = form->OnCloseQuery;
        saveFormDestroy_ = form->OnDestroy;
        form->OnShow = [this](ui::TObject* sender) { FormShow(sender); };
        form->OnCloseQuery = [this](ui::TObject* sender, bool& canClose) {
            FormCloseQuery(sender, canClose);
        };
        form->OnDestroy = [this](ui::TObject* sender) { FormDestroy(sender); };
        eventsTaken_ = true;
        if (preventResize_) UpdatePlacement();
    }
    // The setters skip this call during loading, so limits read with the form take effect here.
    CheckToggleHook();
}

void TFormPlacement::FormShow(ui::TObject* sender) {
    // Restoring comes first, so the form's own handler sees the restored state and can still
    // change it.
    if (active_) Guarded([this] { RestoreFormState(); });
    if (saveFormShow_) saveFormShow_(sender);
}

void TFormPlacement::FormCloseQuery(ui::TObject* sender, bool& canClose) {
    // The form's handler is asked first because it may refuse; a refused close saves nothing.
    if (saveFormCloseQuery_) saveFormCloseQuery_(sender, canClose);
    if (canClose && active_ && Form() && Form()->HandleAllocated()) Guarded([this] { SaveFormState(); });
}

void TFormPlacement::FormDestroy(ui::TObject* sender) {
    // Covers a form freed without a close query, or one whose save failed, as saved_ is set at the
    // very end of saving.
    if (active_ && !saved_) {
        destroying_ = true;
        Guarded([this] { SaveFormState(); });
        destroying_ = false;
    }
    if (saveFormDestroy_) saveFormDestroy_(sender);
}

void TFormPlacement::OpenStore(bool readOnly) {
    // An open store is kept as it is, even if it was opened with another readOnly value. That flag
    // matters to the registry store alone.
    if (store_) return;
    if (useRegistry_)
        store_ = std::make_unique<rtl::TRegIniFile>(IniFileName(),
                                                    static_cast<rtl::TRegistryRoot>(registryRoot_), readOnly);
    else
        store_ = std::make_unique<rtl::TIniFile>(IniFileName());
}

template <class F>
void TFormPlacement::WithStore(bool readOnly, F&& f) {
    // Nested calls reuse the open store and leave closing to the outermost one. Saving ten values
    // therefore opens the store once, while a lone WriteStoreString opens and closes it by itself.
    if (store_) {
        f();
        return;
    }
    OpenStore(readOnly);
    // Closes the store on an exception from f as well, so a failed save does not leave it open.
    rtl::ScopeExit close([this] { CloseStore(); });
    f();
}

std::string TFormPlacement::ReadStoreString(const std::string& section, const std::string& name,
                                            const std::string& def) {
    std::string value;
    WithStore(true, [&] { value = StoreReadString(store_.get(), section, name, def); });
    return value;
}

void TFormPlacement::WriteStoreString(const std::string& section, const std::string& name,
                                      const std::string& value) {
    WithStore(false, [&] { StoreWriteString(store_.get(), section, name, value); });
}

int64_t TFormPlacement::ReadStoreInteger(const std::string& name, int64_t def) {
    // Unlike the string versions, the integer ones use the component's own section.
    int64_t value = def;
    WithStore(true, [&] { value = StoreReadInteger(store_.get(), IniSection(), name, def); });
    return value;
}

void TFormPlacement::WriteStoreInteger(const std::string& name, int64_t value) {
    WithStore(false, [&] { StoreWriteInteger(store_.get(), IniSection(), name, value); });
}

void TFormPlacement::SaveFormState() {
    // Saving before anything was restored would overwrite what the store holds with the defaults.
    if (active_ && !restored_) return;
    WithStore(false, [this] {
        WriteStoreInteger("FormVersion", version_);
        StorePlacement();
        NotifySaved();
        // Set last, so an exception from a write or from OnSavePlacement leaves it false and
        // FormDestroy tries again.
        saved_ = true;
    });
}

void TFormPlacement::RestoreFormState() {
    // A form shown again has new state to save, so the earlier save no longer counts.
    saved_ = false;
    WithStore(true, [this] {
        // State from an older version is ignored. With version_ 2, a stored 1 or a missing entry
        // (read as 0) skips loading and the event; with version_ 0, even an empty store is loaded.
        if (ReadStoreInteger("FormVersion", 0) >= version_) {
            LoadPlacement();
            restored_ = true;
            NotifyRestored();
            if (options_.Contains(fpActiveControl) && Form()) {
                const std::string name = ReadStoreString(IniSection(), "ActiveControl", "");
                auto* control = dynamic_cast<ui::TWinControl*>(Form()->FindComponent(name));
                // A control that no longer exists or cannot take focus is passed over, and the
                // active control stays.
                if (control && control->CanFocus()) Form()->SetActiveControl(control);
            }
        }
        // Reached for outdated state too: there was nothing usable to restore, yet the form must
        // be able to save its new state.
        restored_ = true;
    });
    if (options_.Contains(fpPosition)) UpdatePlacement();
}

void TFormPlacement::StorePlacement() {
    // Uses store_ directly, so it must run inside WithStore, as SaveFormState does; LoadPlacement
    // has the same need.
    ui::TCustomForm* form = Form();
    if (!form) return;
    if (options_.Contains(fpState) || options_.Contains(fpPosition)) {
        WriteWindowPlacement(form, store_.get(), IniSection());
        store_->WriteBool(IniSection(), "Visible", destroying_);
    }
    if (options_.Contains(fpActiveControl) && form->ActiveControl())
        StoreWriteString(store_.get(), IniSection(), "ActiveControl", form->ActiveControl()->Name());
}

void TFormPlacement::LoadPlacement() {
    if (ui::TCustomForm* form = Form())
        ReadWindowPlacement(form, store_.get(), IniSection(), options_.Contains(fpPosition),
                            options_.Contains(fpState));
}

void TFormPlacement::NotifySaved() {
    if (OnSavePlacement) OnSavePlacement(this);
}

void TFormPlacement::NotifyRestored() {
    if (OnRestorePlacement) OnRestorePlacement(this);
}

void TFormPlacement::SetPreventResize(bool value) {
    if (!Form() || value == preventResize_) return;
    preventResize_ = value;
    UpdatePlacement();
    if (!ComponentState().Contains(data::csLoading)) CheckToggleHook();
}

void TFormPlacement::MinMaxInfoModified() {
    UpdatePlacement();
    if (!ComponentState().Contains(data::csLoading)) CheckToggleHook();
}

void TFormPlacement::UpdatePlacement() {
    ui::TCustomForm* form = Form();
    if (!form || !form->HandleAllocated() || ComponentState().Contains(data::csLoading) ||
        form->WindowState() == ui::wsMaximized || preventResize_ || !minMaxInfo_->Empty())
        return;
    ui::TWindowPlacement placement;
    ui::GetWindowPlacement(form->Handle(), placement);
    // Setting a placement also applies its show command, so without this a hidden form would
    // appear.
    if (!form->Visible()) placement.showCmd = ui::SW_HIDE;
    const ui::TPoint frame = MaximizedFrame(form->FormBorderStyle());
    placement.ptMaxPosition = {-frame.X, -frame.Y};
    ui::SetWindowPlacement(form->Handle(), placement);
}

void TFormPlacement::CheckToggleHook() {
    const bool needed = preventResize_ || !minMaxInfo_->Empty();
    // Passing null detaches the hook, so a form without limits, or one being designed, has no
    // messages intercepted.
    hook_->SetWinControl(needed && !ComponentState().Contains(data::csDesigning) ? Form() : nullptr);
    if (Form()) Form()->UpdateSizeLimits();
}

void TFormPlacement::HookAfterMessage(ui::TMessage& msg) {
    ui::TCustomForm* form = Form();
    if (!form) return;
    // A form that must keep its size has no sizing borders.
    if (msg.Msg == ui::WM_NCHITTEST) {
        // The hit-test codes from HTLEFT to HTBOTTOMRIGHT are the eight edges and corners. The
        // hook runs after the window has answered, so it can replace that answer.
        if (preventResize_ && msg.Result >= ui::HTLEFT && msg.Result <= ui::HTBOTTOMRIGHT)
            msg.Result = ui::HTNOWHERE;
        return;
    }
    if (msg.Msg != ui::WM_GETMINMAXINFO) return;
    auto* info = reinterpret_cast<ui::TMinMaxInfo*>(msg.LParam);
    if (preventResize_) {
        if (!form->HandleAllocated() || !form->Visible()) return;
        // Equal minimum and maximum fix the size: a 400 by 300 form gets 400 by 300 for both.
        info->MinTrackSize = info->MaxTrackSize = {form->Width(), form->Height()};
    } else if (!minMaxInfo_->Empty()) {
        const ui::TMinMaxInfo& limits = minMaxInfo_->Info();
        // Zero leaves the system's value in place. With just MinTrackWidth at 200, MinTrackSize.X
        // becomes 200 and the other seven values stay.
        auto take = [](int& target, int value) {
            if (value != 0) target = value;
        };
        take(info->MaxSize.X, limits.MaxSize.X);
        take(info->MaxSize.Y, limits.MaxSize.Y);
        take(info->MaxPosition.X, limits.MaxPosition.X);
        take(info->MaxPosition.Y, limits.MaxPosition.Y);
        take(info->MinTrackSize.X, limits.MinTrackSize.X);
        take(info->MinTrackSize.Y, limits.MinTrackSize.Y);
        take(info->MaxTrackSize.X, limits.MaxTrackSize.X);
        take(info->MaxTrackSize.Y, limits.MaxTrackSize.Y);
    } else {
        info->MaxPosition = {0, 0};
    }
    msg.Result = 1;
}

// TStoredValue

TFormStorage* TStoredValue::Storage() const {
    // The item must belong to a TStoredValues collection; neither that nor null is checked here.
    return static_cast<TStoredValues*>(Collection())->Storage();
}

void TStoredValue::SetName(const std::string& name) {
    // Names are the keys in the store, so two items may not share one. Comparing with the item's
    // own name first lets it be set again, since IndexOf would find the item itself; empty names
    // may repeat.
    if (!name.empty() && !data::SameName(name, name_) && Collection() &&
        static_cast<TStoredValues*>(Collection())->IndexOf(name) >= 0)
        throw rtl::Exception("String list does not allow duplicates");
    name_ = name;
    Changed(false);
}

std::string TStoredValue::GetDisplayName() const {
    return name_.empty() ? TCollectionItem::GetDisplayName() : name_;
}

void TStoredValue::Assign(const data::TPersistent* source) {
    const auto* other = dynamic_cast<const TStoredValue*>(source);
    if (!other) return;
    Value = other->Value;
    SetName(other->name_);
    KeyString = other->KeyString;
}

void TStoredValue::WriteValue() {
    // The handler gets a copy, so it can change what is written without touching Value.
    rtl::Variant value = Value;
    if (OnSave) OnSave(this, value);
    std::string text = VarToStr(value);
    if (!KeyString.empty()) text = XorToHex(KeyString, text);
    Storage()->WriteStoreString(Storage()->IniSection(), name_, text);
}

void TStoredValue::ReadValue() {
    std::string def = VarToStr(Value);
    // The default is encoded because the result is decoded below whether or not the entry exists.
    // A missing entry with Value 5 thus goes through encoding and decoding and comes out as 5
    // again.
    if (!KeyString.empty()) def = XorToHex(KeyString, def);
    std::string text = Storage()->ReadStoreString(Storage()->IniSection(), name_, def);
    if (!KeyString.empty()) text = XorFromHex(KeyString, text);
    rtl::Variant value(text);
    // The handler sees the decoded value and may replace it before it is stored in Value.
    if (OnRestore) OnRestore(this, value);
    Value = value;
}

// TStoredValues

TStoredValues::TStoredValues(TFormStorage* storage)
    : TCollection(&TCollection::ItemClassOf<TStoredValue>, storage), storage_(storage) {}

int TStoredValues::IndexOf(const std::string& name) const {
    // Linear search giving the first match, or -1 when there is none.
    for (int i = 0; i < Count(); ++i)
        if (data::SameName(Items(i)->Name(), name)) return i;
    return -1;
}

void TStoredValues::WriteValues() {
    for (int i = 0; i < Count(); ++i)
        Items(i)->WriteValue();
}

void TStoredValues::ReadValues() {
    for (int i = 0; i < Count(); ++i)
        Items(i)->ReadValue();
}

// TFormStorage

TFormStorage::TFormStorage(data::TComponent* owner)
    : TFormPlacement(owner), storedProps_(std::make_unique<rtl::TStringList>()),
      storedValues_(std::make_unique<TStoredValues>(this)) {}

TFormStorage::~TFormStorage() {
    // Marks the component while its members still exist, which makes Notification leave the
    // property list alone.
    Destroying();
}

void TFormStorage::SetStoredProps(const rtl::TStringList& list) {
    storedProps_->Assign(list);
    // Lines can carry the component they refer to. Asking for notice of its destruction lets
    // Notification drop the line before the pointer dangles; lines without a component are
    // skipped.
    for (int i = 0; i < storedProps_->Count(); ++i)
        if (auto* component = static_cast<data::TComponent*>(storedProps_->Objects(i)))
            component->FreeNotification(this);
}

void TFormStorage::Loaded() {
    TFormPlacement::Loaded();
    SyncStoredList(Owner(), storedProps_.get(), true);
}

void TFormStorage::WriteState() {
    SyncStoredList(Owner(), storedProps_.get(), false);
}

void TFormStorage::Notification(data::TComponent* component, data::TOperation operation) {
    TFormPlacement::Notification(component, operation);
    if (IsDestroying() || operation != data::opRemove) return;
    // Several lines can refer to one component. Going backwards keeps a deletion from shifting an
    // unchecked line past the index: with matches at 1 and 2, removing 2 first leaves 1 in place.
    for (int i = storedProps_->Count() - 1; i >= 0; --i)
        if (storedProps_->Objects(i) == component) storedProps_->Delete(i);
}

void TFormStorage::StoreProperties() {
    // Forms are built in code: lines set after the form loaded are resolved here.
    SyncStoredList(Owner(), storedProps_.get(), true);
    TPropsStorage storage;
    storage.Section = IniSection();
    storage.OnWriteText = [this](const std::string& section, const std::string& name,
                                 const std::string& value) { WriteStoreString(section, name, value); };
    // Erasing needs a store that is already open, as it is during SaveFormState; outside one it
    // does nothing.
    storage.OnClearSection = [this](const std::string& section) {
        if (Store()) Store()->EraseSection(section);
    };
    storage.StoreComponentProperties(Owner(), *storedProps_);
}

void TFormStorage::LoadProperties() {
    SyncStoredList(Owner(), storedProps_.get(), true);
    TPropsStorage storage;
    storage.Section = IniSection();
    storage.OnReadText = [this](const std::string& section, const std::string& name, const std::string& def) {
        return ReadStoreString(section, name, def);
    };
    // A failure ends the loading of properties but not the restore, so LoadPlacement still reads
    // the stored values.
    try {
        storage.LoadComponentProperties(Owner(), *storedProps_);
    } catch (...) {
        // What could not be loaded keeps its value.
    }
}

void TFormStorage::StorePlacement() {
    TFormPlacement::StorePlacement();
    StoreProperties();
    storedValues_->WriteValues();
}

void TFormStorage::LoadPlacement() {
    // The window placement is applied first, so a stored property that touches the same setting,
    // such as the form's width, has the last word.
    TFormPlacement::LoadPlacement();
    SetRestored();
    LoadProperties();
    storedValues_->ReadValues();
}

} // namespace imaging
