// Saving and loading the docking layout of a manager.
#include "docking/docks/vzDockCustForm.h"
#include "docking/docks/vzDockManager.h"
#include "docking/docks/vzDockPlacement.h"

#include "docking/docks/vzDockTabs.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/Settings.h"

namespace docking {

namespace {

// Saving and loading must use the same value name; layouts already stored are not found under
// another one.
constexpr const char* kLayoutValue = "Docking";

// The loading state, the forced Enabled and the update lock, restored however the load ends.
class TLoadState {
public:
    TLoadState(TvzCustomDockingManager& manager, bool& loading) : manager_(manager), loading_(loading) {
        // Enabled is noted before it is forced on, because the destructor puts this value back.
        wasEnabled_ = manager.Enabled();
        loading_ = true;
        manager.SetEnabled(true);
        manager.BeginUpdate(-1);
    }
    ~TLoadState() {
        // The lock goes last, so whatever EndUpdate sets off already finds the old Enabled value
        // and a finished load.
        manager_.SetEnabled(wasEnabled_);
        loading_ = false;
        manager_.EndUpdate();
    }
    TLoadState(const TLoadState&) = delete;
    TLoadState& operator=(const TLoadState&) = delete;

private:
    TvzCustomDockingManager& manager_;
    bool& loading_;
    bool wasEnabled_ = true;
};

// Takes every control of the tree out of its container, into the holding site.
void Dismantle(TvzCustomDockingControl* control) {
    // Runs from the last child to the first, since taking a child out shortens the list and would
    // shift the indexes still to come. The child is detached before its own children, so each
    // level is emptied from the top down.
    for (int i = control->ChildCount() - 1; i >= 0; --i) {
        TvzCustomDockingControl* child = control->Children(i);
        child->SetContainer(nullptr);
        Dismantle(child);
    }
}

// While customising, the disabled forms take part in a load and are disabled again however it ends.
class TCustomizedLoad {
public:
    explicit TCustomizedLoad(IvzDockingManagerCustomizer& customizer)
        : customizer_(customizer.IsCustomizing() ? &customizer : nullptr) {
        if (customizer_) customizer_->EnableForms(true);
    }
    ~TCustomizedLoad() {
        if (customizer_) customizer_->EnableForms(false);
    }
    TCustomizedLoad(const TCustomizedLoad&) = delete;
    TCustomizedLoad& operator=(const TCustomizedLoad&) = delete;

private:
    IvzDockingManagerCustomizer* customizer_;
};

} // namespace

// ---- Saving ----

layout::TvzControlData TvzCustomDockingManager::CollectControl(TvzCustomDockingControl* control) {
    // Copies one control and, by recursion, everything under it. Enums go out as single bytes,
    // which ApplyControl checks or narrows again where it casts them back. The recursion keeps the
    // child order, on which tab order and the stored current tab depend.
    layout::TvzControlData data;
    data.typeId = control->TypeId();
    data.key = control->Key();
    data.screenRect = control->ScreenRect();
    data.normalSize = control->normalSize_;
    data.panelState = static_cast<uint8_t>(control->PanelState());
    data.caption = control->caption_;
    data.alignment = static_cast<uint8_t>(control->Alignment());
    data.showCaption = static_cast<uint8_t>(control->ShowCaption());
    data.ahOrientation = static_cast<uint8_t>(control->AutoHideOrientation());
    if (control->autoHideSite_) data.ahSite = control->autoHideSite_->Key();
    // The container key is written just for an auto-hidden control that still has a container;
    // otherwise the field keeps its default.
    if (control->AutoHidden() && control->Container()) data.ahContainer = control->Container()->Key();
    const TvzCustomPlacementInfo& placement = control->Placement();
    data.placement.position = placement.position;
    data.placement.size = placement.size;
    data.placement.floatPosition = placement.floatPosition;
    data.placement.floatSize = placement.floatSize;
    data.placement.floatState = static_cast<uint8_t>(placement.floatState);
    data.placement.state = static_cast<uint8_t>(placement.state);
    if (const auto* info = dynamic_cast<const TvzPlacementInfo*>(&placement)) {
        data.placement.containerId = info->containerId;
        data.placement.order = static_cast<uint8_t>(info->order);
        // A neighbour that is gone is not written.
        if (items_.Find(info->neighbourKey)) data.placement.parentKey = info->neighbourKey;
        data.placement.tabOrientation = static_cast<uint8_t>(info->tabOrientation);
        data.placement.alignment = static_cast<uint8_t>(info->alignment);
        data.placement.hideSize = info->hideSize;
    }
    for (int i = 0; i < control->ChildCount(); ++i)
        data.children.push_back(CollectControl(control->Children(i)));
    if (const auto* tabs = dynamic_cast<const TvzInsideContainer*>(control)) {
        data.currentTab = tabs->CurrentTab();
        data.orientation = static_cast<uint8_t>(tabs->Orientation());
    }
    return data;
}

// Builds a complete picture in memory before anything is written. Each site but the holding one is
// stored with its tree, then the hidden panels follow as free controls, so that their placement
// survives too.
layout::TvzLayoutData TvzCustomDockingManager::CollectLayout() {
    layout::TvzLayoutData data;
    if (KeepsFormPlacement()) data.formPlacement = CollectFormPlacement();
    for (const auto& [id, site] : sites_) {
        // The holding site is where undocked controls wait; its panels are saved one by one as
        // free controls below, not as a tree.
        if (site == holdingSite_) continue;
        layout::TvzSiteData siteData;
        siteData.typeId = site->TypeId();
        siteData.key = site->Key();
        if (TvzCustomDockingControl* root = Root(id)) siteData.root = CollectControl(root);
        site->CollectData(siteData);
        data.sites.push_back(std::move(siteData));
    }
    for (int i = 0; i < items_.PanelCount(); ++i) {
        TvzCustomDockingControl* panel = items_.Panels(i);
        // An auto-hidden panel can also count as hidden, so it is excluded here and not written as
        // a free control.
        if (panel->DockState() == dsHidden && !panel->AutoHidden())
            data.freeControls.push_back(CollectControl(panel));
    }
    return data;
}

void TvzCustomDockingManager::SaveToStream(rtl::TStream& stream) {
    // The layout is collected before the writer is made, so an error while collecting leaves the
    // stream without a partial layout.
    const layout::TvzLayoutData data = CollectLayout();
    TvzBinaryDockingWriter writer(stream);
    layout::Write(writer, data);
}

void TvzCustomDockingManager::SaveToFile(const std::string& fileName) {
    rtl::TFileStream file(fileName, rtl::fmCreate);
    // Empties the file before writing, so no tail of a longer earlier layout can remain behind the
    // new one.
    file.SetSize(0);
    SaveToStream(file);
}

void TvzCustomDockingManager::SaveToRegistry(const std::string& key) {
    // The layout is serialised to memory first, so the stored value is replaced only once the
    // whole layout exists.
    rtl::TMemoryStream stream;
    SaveToStream(stream);
    try {
        rtl::TSettings settings(settingsPath_);
        // The key is created if it is missing. A key that cannot be opened and a system error both
        // reach the caller as the same EvzDocking.
        if (!settings.OpenKey(key, true)) throw EvzDocking(texts::sLayoutSaveError);
        settings.WriteBinary(kLayoutValue, stream.Bytes());
    } catch (const rtl::EOSError&) {
        throw EvzDocking(texts::sLayoutSaveError);
    }
}

// ---- Loading ----

void TvzCustomDockingManager::LoadFromStream(rtl::TStream& stream) {
    // The forms are enabled before reading and stay so until ApplyLayout is done. The whole stream
    // is parsed before ApplyLayout starts, so a read that throws leaves the present docking tree
    // standing.
    TCustomizedLoad customized(Customizer());
    TvzBinaryDockingReader reader(stream);
    ApplyLayout(layout::Read(reader, KeepsFormPlacement()));
}

void TvzCustomDockingManager::LoadFromFile(const std::string& fileName) {
    rtl::TFileStream file(fileName, rtl::fmOpenRead);
    LoadFromStream(file);
}

void TvzCustomDockingManager::LoadFromRegistry(const std::string& key) {
    std::string bytes;
    try {
        rtl::TSettings settings(settingsPath_);
        // Unlike saving, loading does not create the key: a missing key and a missing value are
        // both load errors.
        if (!settings.OpenKey(key, false) || !settings.ReadBinary(kLayoutValue, bytes))
            throw EvzDocking(texts::sLayoutLoadError);
    } catch (const rtl::EOSError&) {
        // A store that cannot be read is as good as a missing value.
        throw EvzDocking(texts::sLayoutLoadError);
    }
    rtl::TMemoryStream stream;
    stream.WriteString(bytes);
    // Writing left the position at the end, so it goes back to the start before the reader takes
    // over.
    stream.SetPosition(0);
    LoadFromStream(stream);
}

// Sites of type 1 are floating ones and are made anew, hidden behind a 1 x 1 placeholder
// rectangle, then given the stored key. Any other site must already exist under its key; otherwise
// the result is null and ApplyLayout skips that site with its tree.
TvzCustomDockingSite* TvzCustomDockingManager::FindOrCreateSite(int typeId, const TGuid& key) {
    if (typeId != 1) return FindSite(key);
    TvzCustomDockingSite* site = CreateFloatingSite(ui::Bounds(0, 0, 1, 1), false);
    if (site) site->SetKey(key);
    return site;
}

// Restores one control and its subtree, and returns it for the caller to place. `placed` is true
// for trees in a site and false for free controls, and passes down unchanged. A null result means
// the control was skipped, together with its stored children.
TvzCustomDockingControl* TvzCustomDockingManager::ApplyControl(const layout::TvzControlData& data,
                                                               const layout::TvzFieldGates& gates,
                                                               bool placed) {
    if (OnBeforeLoadControl) GuardEvent([&] { OnBeforeLoadControl(this, data.key); });
    TvzCustomDockingControl* control = items_.Find(data.key);
    // Type 0 stands for a panel, which the application must supply: an unknown one is skipped.
    // Containers belong to the docking code, so a missing one is created and takes the stored key,
    // by which neighbours refer to it.
    if (!control && data.typeId != 0) {
        control = CreateContainer(data.typeId);
        if (!control) throw EvzDocking(texts::sClassContainerNil);
        control->SetDockingManager(this);
        control->SetKey(data.key);
    }
    if (!control) return nullptr;
    // A key now held by a control of another type is not forced into the stored role.
    if (control->TypeId() != data.typeId) return nullptr;
    // Set before any field changes; ApplyLayout clears it when all trees are built.
    control->stateFlags_.Include(csfLoading);
    control->screenRect_ = data.screenRect;
    control->normalSize_ = data.normalSize;
    control->panelState_ = data.panelState;
    control->SetCaption(data.caption);
    // The byte comes from outside, so a value beyond alnBottom becomes alnClient instead of an
    // enum value that does not exist.
    control->alignment_ = data.alignment <= alnBottom ? static_cast<TvzAlignment>(data.alignment) : alnClient;
    // The gates come from the layout's version. Where the field is absent or out of range, the
    // control keeps its present setting.
    if (gates.showCaption && data.showCaption <= bvFalse)
        control->showCaption_ = static_cast<TvzBooleanValue>(data.showCaption);
    if (gates.placement) {
        TvzCustomPlacementInfo& placement = control->Placement();
        placement.position = data.placement.position;
        placement.size = data.placement.size;
        placement.floatPosition = data.placement.floatPosition;
        placement.floatSize = data.placement.floatSize;
        placement.floatState = data.placement.floatState;
        placement.state = data.placement.state;
        if (auto* info = dynamic_cast<TvzPlacementInfo*>(&placement)) {
            const layout::TvzPlacementData& p = data.placement;
            // Only 0 to 3 are known places, so a stored 7, say, becomes 0, the floating one, which
            // RestoreDocked declines.
            info->containerId = p.containerId >= 0 && p.containerId <= 3 ? p.containerId : 0;
            info->order = p.order != 0 ? 1 : 0;
            info->neighbourKey = p.parentKey;
            info->tabOrientation =
                p.tabOrientation == uistyle::dtoBottom ? uistyle::dtoBottom : uistyle::dtoTop;
            info->alignment = p.alignment <= alnBottom ? static_cast<TvzAlignment>(p.alignment) : alnClient;
            info->hideSize = p.hideSize;
        }
    }
    control->visible_ = placed;
    control->stateFlags_.Include(csfReadingChildren);
    for (const layout::TvzControlData& childData : data.children) {
        // A child is complete, with its own children, before it enters this container. Skipped
        // children leave no gap, so the container can end up with fewer than were stored.
        TvzCustomDockingControl* child = ApplyControl(childData, gates, placed);
        if (child) child->SetContainer(static_cast<TvzCustomDockingContainer*>(control));
    }
    control->stateFlags_.Exclude(csfReadingChildren);
    if (auto* tabs = dynamic_cast<TvzInsideContainer*>(control)) {
        // Needs the children in place: the stored tab index is clamped to the count really loaded,
        // which is smaller if panels were skipped.
        if (tabs->ChildCount() > 0)
            tabs->SelectTab(tabs::ClampCurrentTab(data.currentTab, tabs->ChildCount()), false);
        tabs->SetOrientation(data.orientation == uistyle::dtoBottom ? uistyle::dtoBottom : uistyle::dtoTop);
    }
    if (OnLoadControl) GuardEvent([&] { OnLoadControl(this, control); });
    return control;
}

// Takes the current trees apart, builds the stored ones under TLoadState, and only then refreshes
// and shows the sites. Controls are reused by key, so all must be out of their containers before
// the first stored tree is built.
void TvzCustomDockingManager::ApplyLayout(const layout::TvzLayoutData& data) {
    const layout::TvzFieldGates gates = layout::GatesOf(data.version);
    std::vector<TvzCustomDockingControl*> loaded;
    {
        TLoadState state(*this, loadingLayout_);
        // Iterates over a copy, because emptying a site may change the map itself.
        for (auto& [id, site] : std::map(sites_)) {
            site->ClearHideZones();
            TvzCustomDockingControl* root = Root(id);
            if (site == holdingSite_ || !root) continue;
            site->SetRoot(nullptr);
            Dismantle(root);
        }
        for (const layout::TvzSiteData& siteData : data.sites) {
            TvzCustomDockingSite* site = FindOrCreateSite(siteData.typeId, siteData.key);
            if (!site) continue;
            if (siteData.root) {
                if (TvzCustomDockingControl* root = ApplyControl(*siteData.root, gates, true))
                    site->SetRoot(root);
            }
            // Comes after the root is set, so the site's own data is applied with its tree in
            // place.
            site->ApplyData(siteData);
        }
        for (const layout::TvzControlData& free : data.freeControls)
            ApplyControl(free, gates, false);
        // Covers every registered control, whether or not the layout named it.
        for (int i = 0; i < items_.PanelCount(); ++i)
            loaded.push_back(items_.Panels(i));
        for (int i = 0; i < items_.ContainerCount(); ++i)
            loaded.push_back(items_.Containers(i));
        for (TvzCustomDockingControl* control : loaded)
            control->stateFlags_.Exclude(csfLoading);
        // Containers the layout did not use are left empty.
        for (int i = items_.ContainerCount() - 1; i >= 0; --i)
            if (items_.Containers(i)->ChildCount() == 0) QueueRelease(items_.Containers(i));
        // The form takes its place around the rebuilt tree.
        if (data.formPlacement) ApplyFormPlacement(*data.formPlacement);
    }
    // The block above has ended, so the update lock is released and loading is over before
    // anything is shown. The loop walks a copy and checks each id against the live map, since
    // refreshing one site may remove another.
    for (const auto& [id, site] : std::map(sites_)) {
        if (site == holdingSite_ || !sites_.contains(id)) continue;
        RefreshSite(id, true);
        if (!Root(id)) continue;
        site->Show();
        // A floating tree shows in its own form.
        if (site->IsFloating())
            if (ui::TCustomForm* form = ui::GetParentForm(site)) form->Show();
    }
    // Activation waits until the sites are visible.
    if (data.formPlacement) ActivateStoredControl(*data.formPlacement);
}

} // namespace docking
