// Accessible objects of trees: the providers that make them and the process's factory that asks them.
#pragma once

#include "platform/ui/controls/Accessibility.h"

#include <memory>
#include <vector>

namespace lazytree {

class TBaseLazyTree;

// Makes accessible objects for trees: the tree's own while it has none, else the one of its item.
class IVTAccessibleProvider {
public:
    virtual ~IVTAccessibleProvider() = default;
    virtual ui::IAccessiblePtr CreateVTAccessible(TBaseLazyTree& tree) = 0;
};
using IVTAccessibleProviderPtr = std::shared_ptr<IVTAccessibleProvider>;

class TVTAccessibilityFactory {
public:
    TVTAccessibilityFactory() = default;
    ~TVTAccessibilityFactory();
    TVTAccessibilityFactory(const TVTAccessibilityFactory&) = delete;
    TVTAccessibilityFactory& operator=(const TVTAccessibilityFactory&) = delete;

    ui::IAccessiblePtr CreateIAccessible(TBaseLazyTree* tree);
    void RegisterAccessibleProvider(IVTAccessibleProviderPtr provider);
    void UnRegisterAccessibleProvider(const IVTAccessibleProviderPtr& provider);
    const std::vector<IVTAccessibleProviderPtr>& Providers() const { return providers_; }

private:
    std::vector<IVTAccessibleProviderPtr> providers_;
};

// The process's factory, made on the first call that can bind the desktop's accessibility; null
// while it cannot (every call tries again).
TVTAccessibilityFactory* GetAccessibilityFactory();

// Objects of string trees: the tree reads as its focused node's text, the item is that node.
class TStringTreeAccessibleProvider : public IVTAccessibleProvider {
public:
    ui::IAccessiblePtr CreateVTAccessible(TBaseLazyTree& tree) override;
};

} // namespace lazytree
