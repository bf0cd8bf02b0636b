/*
 * Converts a docking layout between plain data and the field stream. Write emits the current field
 * set in one fixed order; TLayoutReader takes the fields in that same order and uses the stream's
 * version to pass over those an older stream lacks. Controls nest: each carries its child count
 * and its children ahead of its closing fields. The order is the format, so a new field needs the
 * same place in both halves and a version check in the reader.
 */
#include "docking/stream/vzDockLayout.h"

#include "docking/stream/vzDockTexts.h"

namespace docking::layout {

// The values follow the member order of TvzFieldGates, so reordering that struct would switch
// gates silently. Version 3 gives the alignment and caption fields, but no placement or auto-hide
// fields.
TvzFieldGates GatesOf(int version) {
    return {version >= 2, version >= 3, version >= 4, version >= 6};
}

// ---- Writing ----

namespace {

void WriteControl(TvzCustomDockingWriter& w, const TvzControlData& c);

void WriteControls(TvzCustomDockingWriter& w, const std::vector<TvzControlData>& controls) {
    w.BeginControls();
    for (const TvzControlData& control : controls)
        WriteControl(w, control);
    w.EndControls();
}

void WriteControl(TvzCustomDockingWriter& w, const TvzControlData& c) {
    w.BeginControl();
    w.WriteInteger("TypeId", c.typeId);
    w.WriteGUID("Key", c.key);
    w.WriteRect("ScreenRect", c.screenRect);
    w.WritePoint("NormalSize", c.normalSize);
    w.WriteByte("PanelState", c.panelState);
    w.WriteString("Caption", c.caption);
    w.WriteByte("Alignment", c.alignment);
    w.WriteByte("ShowCaption", c.showCaption);
    w.WriteByte("AHOrientation", c.ahOrientation);
    w.WriteGUID("AHSite", c.ahSite);
    w.WriteGUID("AHContainer", c.ahContainer);
    const TvzPlacementData& p = c.placement;
    w.WritePoint("PlacementInfo.Position", p.position);
    w.WritePoint("PlacementInfo.Size", p.size);
    w.WritePoint("PlacementInfo.FloatPosition", p.floatPosition);
    w.WritePoint("PlacementInfo.FloatSize", p.floatSize);
    w.WriteByte("SPlacementInfoFloatState", p.floatState);
    w.WriteByte("PlacementInfo.State", p.state);
    w.WriteInteger("PlacementInfo.ContainerId", p.containerId);
    w.WriteByte("PlacementInfo.Order", p.order);
    w.WriteGUID("PlacementInfo.ParentKey", p.parentKey);
    w.WriteByte("PlacementInfo.TabOrientation", p.tabOrientation);
    w.WriteByte("PlacementInfo.Alignment", p.alignment);
    w.WriteInteger("PlacementInfo.HideSize", p.hideSize);
    // The count goes ahead of the children because the reader loops by it and treats a missing
    // child as corruption.
    w.WriteInteger("ChildrenCount", static_cast<int32_t>(c.children.size()));
    for (const TvzControlData& child : c.children)
        WriteControl(w, child);
    // Only type 3 has this tail. The reader makes the same test on the type it has read, so the
    // two must agree or the fields after it shift.
    if (c.typeId == 3) {
        w.WriteInteger("CurrentTab", c.currentTab);
        w.WriteByte("Orientation", c.orientation);
    }
    w.EndControl();
}

void WriteFormPlacement(TvzCustomDockingWriter& w, const TvzFormPlacementData& f) {
    w.WriteByte("FormPlacementInfo.Mask", f.mask);
    w.WriteRect("FormPlacementInfo.Bounds", f.bounds);
    w.WriteByte("FormPlacementInfo.WindowState", f.windowState);
    w.WriteInteger("FormPlacementInfo.Constraints.MaxHeight", f.maxHeight);
    w.WriteInteger("FormPlacementInfo.Constraints.MaxWidth", f.maxWidth);
    w.WriteInteger("FormPlacementInfo.Constraints.MinHeight", f.minHeight);
    w.WriteInteger("FormPlacementInfo.Constraints.MinWidth", f.minWidth);
    w.WriteGUID("FormPlacementInfo.ActiveControl", f.activeControl);
}

} // namespace

void Write(TvzCustomDockingWriter& w, const TvzLayoutData& data) {
    // Nothing in the stream tells whether this record is present: the caller of Read must pass a
    // matching withFormPlacement.
    if (data.formPlacement) WriteFormPlacement(w, *data.formPlacement);
    w.BeginSites();
    for (const TvzSiteData& site : data.sites) {
        w.BeginSite();
        w.WriteInteger("TypeId", site.typeId);
        w.WriteGUID("Key", site.key);
        w.WriteBoolean("HasMainItem", site.root.has_value());
        if (site.root) WriteControl(w, *site.root);
        if (site.typeId == 1) {
            w.WriteRect("FormBounds", site.formBounds);
            w.WriteByte("FormState", site.formState);
        } else {
            // Zones the data lacks are written empty: the reader expects all of them.
            static const TvzHideZoneData kEmptyZone;
            for (std::size_t edge = 0; edge < kHideZoneCount; ++edge) {
                const TvzHideZoneData& zone =
                    edge < site.hideZones.size() ? site.hideZones[edge] : kEmptyZone;
                w.BeginSection("HideZone");
                w.WriteInteger("Tabs", zone.tabs);
                WriteControls(w, zone.controls);
                // The reader takes as many states as Tabs says, so zone.tabs has to equal
                // states.size().
                for (std::size_t i = 0; i < zone.states.size(); ++i)
                    w.WriteInteger(("State" + std::to_string(i)).c_str(), zone.states[i]);
                w.EndSection();
            }
        }
        w.EndSite();
    }
    w.EndSites();
    WriteControls(w, data.freeControls);
}

// ---- Reading ----

namespace {

// Reads one stream from front to back. Its methods share the reader's position, so they have to
// run in stream order: form placement if present, sites, then free controls.
class TLayoutReader {
public:
    TLayoutReader(TvzCustomDockingReader& reader)
        : r_(reader), version_(reader.Version()), gates_(GatesOf(version_)) {}

    TvzFormPlacementData FormPlacement() {
        TvzFormPlacementData f;
        f.mask = r_.ReadByte("FormPlacementInfo.Mask");
        f.bounds = r_.ReadRect("FormPlacementInfo.Bounds");
        f.windowState = r_.ReadByte("FormPlacementInfo.WindowState");
        // Streams before version 5 have extra data here that is not kept; without the skip the
        // constraints would be read from the wrong place.
        if (version_ < 5) r_.Skip(2);
        f.maxHeight = r_.ReadInteger("FormPlacementInfo.Constraints.MaxHeight");
        f.maxWidth = r_.ReadInteger("FormPlacementInfo.Constraints.MaxWidth");
        f.minHeight = r_.ReadInteger("FormPlacementInfo.Constraints.MinHeight");
        f.minWidth = r_.ReadInteger("FormPlacementInfo.Constraints.MinWidth");
        if (version_ >= 6) f.activeControl = r_.ReadGUID("FormPlacementInfo.ActiveControl");
        return f;
    }

    std::vector<TvzSiteData> Sites() {
        std::vector<TvzSiteData> sites;
        r_.BeginSites();
        while (r_.BeginSite())
            sites.push_back(Site());
        r_.EndSites();
        return sites;
    }

    std::vector<TvzControlData> Controls() {
        std::vector<TvzControlData> controls;
        r_.BeginControls();
        while (auto control = Control())
            controls.push_back(std::move(*control));
        r_.EndControls();
        return controls;
    }

private:
    TvzSiteData Site() {
        TvzSiteData site;
        site.typeId = version_ >= 4 ? r_.ReadInteger("TypeId") : 0;
        site.key = r_.ReadGUID("Key");
        // Streams before version 4 store no type, so a floating site is known by its fixed key;
        // unlike a container's, that key is kept.
        if (version_ < 4 && site.key == StringToGuid(kLegacyFloatingSiteKey)) site.typeId = 1;
        if (r_.ReadBoolean("HasMainItem")) {
            r_.BeginControls(); // the root is a single block, not a list: bracket only for the checks
            site.root = Control();
            r_.EndControls();
            if (!site.root) throw EvzDocking(texts::sCorruptLayout);
        }
        if (site.typeId == 1) {
            site.formBounds = r_.ReadRect("FormBounds");
            if (version_ >= 7) site.formState = r_.ReadByte("FormState");
        } else if (version_ >= 6) {
            for (std::size_t edge = 0; edge < kHideZoneCount; ++edge)
                site.hideZones.push_back(HideZone());
        } else {
            site.hideZones.resize(kHideZoneCount); // older streams kept no hidden panels
        }
        return site;
    }

    TvzHideZoneData HideZone() {
        TvzHideZoneData zone;
        r_.BeginSection("HideZone");
        // A zero or negative count reads no states.
        zone.tabs = r_.ReadInteger("Tabs");
        zone.controls = Controls();
        // Each state takes 4 bytes: a count beyond what the stream holds is corrupt, not a long loop.
        for (int32_t i = 0; i < zone.tabs; ++i)
            zone.states.push_back(r_.ReadInteger(("State" + std::to_string(i)).c_str()));
        r_.EndSection();
        return zone;
    }

    std::optional<TvzControlData> Control() {
        if (!r_.BeginControl()) return std::nullopt;
        TvzControlData c;
        c.typeId = version_ >= 4 ? r_.ReadInteger("TypeId") : 0;
        c.key = r_.ReadGUID("Key");
        // The type has to be settled here, since it decides below whether the tab fields are read.
        if (version_ < 4) LegacyType(c);
        c.screenRect = r_.ReadRect("ScreenRect");
        c.normalSize = r_.ReadPoint("NormalSize");
        c.panelState = r_.ReadByte("PanelState");
        c.caption = r_.ReadString("Caption");
        // Version 1 gets alignment 1, not the 0 that TvzControlData starts with.
        c.alignment = gates_.alignment ? r_.ReadByte("Alignment") : 1;
        if (gates_.showCaption) c.showCaption = r_.ReadByte("ShowCaption");
        if (gates_.autoHide) {
            c.ahOrientation = r_.ReadByte("AHOrientation");
            c.ahSite = r_.ReadGUID("AHSite");
            c.ahContainer = r_.ReadGUID("AHContainer");
        }
        if (gates_.placement) Placement(c.placement, c.typeId == 0);
        const int32_t count = r_.ReadInteger("ChildrenCount");
        for (int32_t i = 0; i < count; ++i) {
            auto child = Control();
            // Unlike in Controls, running out here is an error, since the count promised another
            // child.
            if (!child) throw EvzDocking(texts::sCorruptLayout);
            c.children.push_back(std::move(*child));
        }
        if (c.typeId == 3) {
            c.currentTab = r_.ReadInteger("CurrentTab");
            c.orientation = r_.ReadByte("Orientation");
        }
        r_.EndControl();
        return c;
    }

    // Old containers of one kind share a fixed key, which tells the kind. The key becomes a type
    // (3 for tabs, 1 for vertical, 2 for horizontal) and each container gets a fresh random key,
    // so that two in one layout can be told apart; reading the same stream twice therefore gives
    // different keys. Other controls match nothing and stay type 0 with the key they had.
    void LegacyType(TvzControlData& c) {
        const std::pair<const char*, int32_t> legacy[] = {
            {kLegacyTabContainerKey, 3}, {kLegacyVerticalKey, 1}, {kLegacyHorizontalKey, 2}};
        for (const auto& [key, typeId] : legacy) {
            if (c.key != StringToGuid(key)) continue;
            c.typeId = typeId;
            c.key = NewGuid();
        }
    }

    // Versions add fields in between, not just at the end, so the checks follow stream order. A
    // version 4 panel has position, size, container id, order, a skipped stretch and the parent
    // key; version 6 also has the floating place, tab orientation, alignment and hide size, but
    // not the skipped stretch. What is not read keeps the defaults of TvzPlacementData.
    void Placement(TvzPlacementData& p, bool panel) {
        p.position = r_.ReadPoint("PlacementInfo.Position");
        p.size = r_.ReadPoint("PlacementInfo.Size");
        if (version_ >= 6) {
            p.floatPosition = r_.ReadPoint("PlacementInfo.FloatPosition");
            p.floatSize = r_.ReadPoint("PlacementInfo.FloatSize");
        }
        if (version_ >= 7) p.floatState = r_.ReadByte("SPlacementInfoFloatState");
        if (version_ >= 8) p.state = r_.ReadByte("PlacementInfo.State");
        // Control calls this from version 4 on, so the test concerns version 4 alone: its
        // containers end after position and size.
        if (version_ < 5 && !panel) return;
        p.containerId = r_.ReadInteger("PlacementInfo.ContainerId");
        p.order = r_.ReadByte("PlacementInfo.Order");
        if (version_ == 4) r_.Skip(4);
        p.parentKey = r_.ReadGUID("PlacementInfo.ParentKey");
        if (version_ >= 5) p.tabOrientation = r_.ReadByte("PlacementInfo.TabOrientation");
        if (version_ >= 6) {
            p.alignment = r_.ReadByte("PlacementInfo.Alignment");
            p.hideSize = r_.ReadInteger("PlacementInfo.HideSize");
        }
    }

    TvzCustomDockingReader& r_;
    // Has to be declared before gates_, which the constructor computes from it.
    int version_;
    TvzFieldGates gates_;
};

} // namespace

// The data is built in a local and returned only when all of it has been read, so an exception
// leaves the caller with no half-filled layout.
TvzLayoutData Read(TvzCustomDockingReader& reader, bool withFormPlacement) {
    TLayoutReader read(reader);
    TvzLayoutData data;
    data.version = reader.Version();
    if (withFormPlacement) data.formPlacement = read.FormPlacement();
    data.sites = read.Sites();
    data.freeControls = read.Controls();
    return data;
}

} // namespace docking::layout
