/*
 * Hands the desktop the accessible objects of a tree and builds those objects for string trees. A
 * request arrives at AccessibilityRequest, which gets the process's factory and asks it twice:
 * first for the object of the whole tree, then for that of its focused node. The factory passes
 * each question to the registered providers, and the string tree's provider tells the two apart by
 * whether the tree already has its own object. The objects store no node: a query goes through the
 * shared cell to the tree and takes the focus of that moment.
 */
#include "lazytree/trees/LazyTreeAccessibility.h"

#include "lazytree/control/BaseLazyTree.h"
#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"

#include <algorithm>

namespace lazytree {

namespace {

// A string tree or its focused node as a reader sees it. Clients may keep the object after the tree
// is gone: it then reads as nothing.
class TStringTreeAccessible : public ui::IAccessible {
public:
    TStringTreeAccessible(std::shared_ptr<TBaseLazyTree*> tree, bool item)
        : tree_(std::move(tree)), item_(item) {}

    std::string Name() const override {
        // A dynamic_cast of null gives null, so a tree that is gone and a tree without a focused
        // node both end in the empty name below.
        auto* tree = dynamic_cast<TCustomLazyStringTree*>(*tree_);
        PLazyNode node = tree ? tree->Tree().FocusedNode() : nullptr;
        if (!node) return {};
        const TColumnIndex column = tree->Tree().FocusedColumn();
        std::u16string name = tree->GetText(node, column);
        // What the node's picture means, when the program says.
        if (const std::u16string image = tree->DoGetImageText(node, ikNormal, column); !image.empty())
            name += (name.empty() ? u"" : u", ") + image;
        return rtl::Utf16ToUtf8(name);
    }
    ui::TAccessibleRole Role() const override {
        return item_ ? ui::TAccessibleRole::OutlineItem : ui::TAccessibleRole::Outline;
    }
    ui::TRect Location() const override {
        TBaseLazyTree* tree = *tree_;
        if (!tree) return {};
        ui::TRect r = tree->ClientRect();
        // With no focused node the item's rectangle is empty; the shift to screen coordinates then
        // leaves it without size at the tree's client origin.
        if (item_) {
            PLazyNode node = tree->Tree().FocusedNode();
            r = node ? tree->Tree().GetDisplayRect(node, NoColumn, false) : ui::TRect{};
        }
        const ui::TPoint origin = tree->ClientToScreen({0, 0});
        return {r.Left + origin.X, r.Top + origin.Y, r.Right + origin.X, r.Bottom + origin.Y};
    }
    ui::IAccessiblePtr Focus() const override {
        TBaseLazyTree* tree = *tree_;
        // Only the object of the tree points to a focused child. The item itself answers null, as
        // do a tree that is gone and one without a focused node.
        return !item_ && tree && tree->Tree().FocusedNode() ? tree->AccessibleItem() : nullptr;
    }

private:
    std::shared_ptr<TBaseLazyTree*> tree_;
    bool item_;
};

} // namespace

TVTAccessibilityFactory::~TVTAccessibilityFactory() {
    ui::ReleaseAccessibilityLibrary();
}

ui::IAccessiblePtr TVTAccessibilityFactory::CreateIAccessible(TBaseLazyTree* tree) {
    if (!tree) return nullptr;
    // While the tree has no object of its own, only the first provider is asked.
    if (!tree->Accessible() && !providers_.empty()) return providers_.front()->CreateVTAccessible(*tree);
    if (tree->AccessibleItem()) return tree->AccessibleItem();
    // The loop below starts at size() - 1, which would wrap round to a huge index for an empty
    // list. With three providers it asks 2, then 1, and 0 is left for the last line.
    if (providers_.empty()) return nullptr;
    // Later providers refine the first: the newest that answers wins.
    for (std::size_t i = providers_.size() - 1; i >= 1; --i)
        if (ui::IAccessiblePtr made = providers_[i]->CreateVTAccessible(*tree)) return made;
    return providers_.front()->CreateVTAccessible(*tree);
}

void TVTAccessibilityFactory::RegisterAccessibleProvider(IVTAccessibleProviderPtr provider) {
    // The place in the list is the provider's rank, so one that is already there keeps its place
    // and is not added again.
    if (provider && std::find(providers_.begin(), providers_.end(), provider) == providers_.end())
        providers_.push_back(std::move(provider));
}

void TVTAccessibilityFactory::UnRegisterAccessibleProvider(const IVTAccessibleProviderPtr& provider) {
    std::erase(providers_, provider);
}

TVTAccessibilityFactory* GetAccessibilityFactory() {
    // Kept to the end of the process: the desktop's accessibility is gone before static destruction.
    static TVTAccessibilityFactory* factory = nullptr;
    if (!factory && ui::LoadAccessibilityLibrary()) {
        factory = new TVTAccessibilityFactory;
        // Registered before any other, this provider takes the front place, which
        // CreateIAccessible asks for the tree's own object.
        factory->RegisterAccessibleProvider(std::make_shared<TStringTreeAccessibleProvider>());
    }
    return factory;
}

ui::IAccessiblePtr TStringTreeAccessibleProvider::CreateVTAccessible(TBaseLazyTree& tree) {
    if (!dynamic_cast<TCustomLazyStringTree*>(&tree)) return nullptr;
    // On the first request Accessible() is still null and the result is the outline; once that is
    // stored, the next call makes the item.
    return std::make_shared<TStringTreeAccessible>(tree.LifeCell(), tree.Accessible() != nullptr);
}

void TBaseLazyTree::AccessibilityRequest(ui::TMessage& message) {
    message.Result = 0;
    TVTAccessibilityFactory* factory = GetAccessibilityFactory();
    if (!factory) return;
    // The order matters: accessible_ has to be stored before the second call, because the same
    // call with the same argument yields the item only once the tree has its own object.
    if (!accessible_) accessible_ = factory->CreateIAccessible(this);
    if (!accessibleItem_) accessibleItem_ = factory->CreateIAccessible(this);
    // A request for another object id still gets both objects made, but its result stays 0.
    if (message.LParam == ui::OBJID_CLIENT && accessible_)
        message.Result = ui::LresultFromObject(accessible_);
}

// Readers hear of changes only once they asked for the tree's objects.
void TBaseLazyTree::THost::FocusChanged() {
    if (control_.accessibleItem_) ui::NotifyAccessibleChange(control_, ui::TAccessibleChange::Focus);
}

void TBaseLazyTree::THost::ExpansionChanged() {
    if (control_.accessibleItem_) ui::NotifyAccessibleChange(control_, ui::TAccessibleChange::State);
}

} // namespace lazytree
