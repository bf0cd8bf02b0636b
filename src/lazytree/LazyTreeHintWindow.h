// The window a tree's node hints and tooltips show in.
#pragma once

#include "lazytree/LazyNode.h"
#include "lazytree/LazyTreeColumns.h"
#include "platform/ui/Hints.h"

namespace lazytree {

class TBaseLazyTree;

// What a tree hands its hint window: whose hint it is, and for a tooltip the cell text's rectangle
// (client coordinates), over which the tooltip stands.
struct TVTHintData {
    TBaseLazyTree* Tree = nullptr;
    PLazyNode Node = nullptr;
    TColumnIndex Column = NoColumn;
    ui::TRect HintRect;
    bool Tooltip = false;
};

// A hint window that shows a tooltip in the tree's font exactly over the text it repeats, and other
// hints in the hint font with the tree's text margin.
class TLazyTreeHintWindow : public ui::THintWindow {
public:
    static constexpr int kTextMargin = 4;

    explicit TLazyTreeHintWindow(ui::TComponent* owner) : ui::THintWindow(owner) {}
    ui::TRect CalcHintRect(int maxWidth, const std::string& hint, void* data) override;

protected:
    void Paint() override;

private:
    TVTHintData data_;
};

} // namespace lazytree
