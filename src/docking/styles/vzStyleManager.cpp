/*
 * Keeps the registry of painting style classes and, for each manager, the list of live styles made
 * from it. A manager fills its list at construction with one style per registered class, marking
 * each as predefined before giving it its parent manager, because the list picks a name from that
 * flag. Changes in a listed style arrive through the list's link, arrivals and departures through
 * Add and Remove, and they meet in Notify, which calls the listeners. Clearing the list deletes
 * the styles, and each one leaves it from its own destructor.
 */
#include "docking/styles/vzStyleManager.h"

#include "docking/styles/vzDockingUIStyles.h"
#include "docking/styles/vzDockingUIThemed.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace docking::uistyle {

// Built on the first call and shared by all managers. The registered names also serve as the base
// of the styles' display names.
TvzUIStyleClasses& UIStyleClasses() {
    static TvzUIStyleClasses classes = [] {
        TvzUIStyleClasses list;
        list.Add<TvzDefaultUIStyle>("Default");
        list.Add<TvzStandardUIStyle>("Standard");
        list.Add<TvzEnhancedUIStyle>("Enhanced");
        list.Add<TvzFlatUIStyle>("Flat");
        list.Add<TvzVS2005UIDockingStyle>("VS2005");
        list.Add<TvzThemedUIStyle>("Themed");
        list.Add<TvzOfficeXPUIStyle>("OfficeXP");
        return list;
    }();
    return classes;
}

// ---- TvzStyles ----

TvzStyles::TvzStyles(TvzStyleManager* manager) : manager_(manager) {
    assert(manager);
    link_.OnChange = [this](ui::TObject* sender) {
        manager_->Notify(TvzStyleManager::nChange, static_cast<TvzDockingUIStyle*>(sender));
    };
}

TvzStyles::~TvzStyles() {
    Clear();
}

TvzDockingUIStyle* TvzStyles::Find(const std::string& name) const {
    for (const Entry& entry : entries_)
        if (entry.name == name) return entry.style;
    return nullptr;
}

void TvzStyles::Add(TvzDockingUIStyle* style) {
    const std::string base = UIStyleClasses().NameOf(typeid(*style));
    std::string name = base;
    if (!style->Predefined()) {
        // Numbering starts at 1 each time and takes the first gap: with "Flat1" and "Flat3"
        // listed, the next is "Flat2".
        int64_t n = 1;
        while (Find(base + std::to_string(n)))
            if (++n > std::numeric_limits<int32_t>::max())
                throw rtl::EAssertionFailed("Cannot generate a name for style instance");
        name = base + std::to_string(n);
    }
    entries_.push_back({name, style});
    style->SetCaption(name);
    if (style->Name().empty() && style->Owner())
        style->SetName(UniqueName(style->ClassName().substr(1), style->Owner()));
    style->RegisterChanges(&link_);
    // Sent last, so a listener already finds the style listed, captioned and linked.
    manager_->Notify(TvzStyleManager::nRegister, style);
}

void TvzStyles::Remove(TvzDockingUIStyle* style) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.style == style; });
    if (it == entries_.end()) return;
    // The entry goes before the notice, so a listener no longer finds the style by name. A style
    // that isn't listed causes no notice.
    entries_.erase(it);
    style->UnRegisterChanges(&link_);
    manager_->Notify(TvzStyleManager::nUnRegister, style);
}

void TvzStyles::Clear() {
    while (!entries_.empty())
        delete entries_.back().style; // its destructor takes it off the list
}

void TvzStyles::Assign(const ui::TPersistent* source) {
    const auto* other = dynamic_cast<const TvzStyles*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    Clear();
    for (const Entry& entry : other->entries_) {
        const auto* kind = UIStyleClasses().Find(UIStyleClasses().NameOf(typeid(*entry.style)));
        // A style whose class isn't registered can't be created by name and is left out of the
        // copy.
        if (!kind) continue;
        TvzDockingUIStyle* style = kind->create(manager_).release();
        style->Assign(entry.style);
        style->SetPredefined(entry.style->Predefined());
        style->SetParentManager(manager_);
    }
}

// ---- TvzStyleManager ----

TvzStyleManager::TvzStyleManager(ui::TComponent* owner)
    : TComponent(owner), items_(std::make_unique<TvzStyles>(this)) {
    CreatePredefinedStyles();
}

TvzStyleManager::~TvzStyleManager() {
    items_->Clear(); // the styles leave the list while it is still there
    items_.reset();
    // Links can outlive the manager, so their back pointers are cleared to keep Sender() from
    // returning a destroyed object.
    for (TvzStylesChangeLink* link : links_)
        link->sender_ = nullptr;
}

void TvzStyleManager::CreatePredefinedStyles() {
    items_->Clear();
    const TvzUIStyleClasses& classes = UIStyleClasses();
    for (int i = 0; i < classes.Count(); ++i) {
        TvzDockingUIStyle* style = classes.Classes(i).create(this).release();
        style->SetPredefined(true);
        style->SetParentManager(this);
    }
}

void TvzStyleManager::SetItems(const TvzStyles* items) {
    if (items)
        items_->Assign(items);
    else
        CreatePredefinedStyles();
}

void TvzStyleManager::RegisterChanges(TvzStylesChangeLink* link) {
    link->sender_ = this;
    links_.push_back(link);
}

void TvzStyleManager::UnRegisterChanges(TvzStylesChangeLink* link) {
    link->sender_ = nullptr;
    std::erase(links_, link);
}

void TvzStyleManager::Notify(Notice notice, TvzDockingUIStyle* style) {
    // The loop runs over a copy, so a handler may register or unregister links without upsetting
    // the iteration. The manager's own event follows after the links.
    for (TvzStylesChangeLink* link : std::vector(links_)) {
        auto& h = notice == nChange     ? link->OnStyleChange
                  : notice == nRegister ? link->OnRegister
                                        : link->OnUnRegister;
        if (h) h(style);
    }
    auto& own = notice == nChange ? OnChange : notice == nRegister ? OnRegister : OnUnRegister;
    if (own) own(style);
}

} // namespace docking::uistyle
