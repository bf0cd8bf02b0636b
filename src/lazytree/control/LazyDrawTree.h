// The tree for owners that draw the cells themselves.
#pragma once

#include "lazytree/control/BaseLazyTree.h"

#include <functional>

namespace lazytree {

// A tree whose cell contents come from events: the owner draws each cell and says how wide its
// content is and what margins it keeps.
class TCustomLazyDrawTree : public TBaseLazyTree {
public:
    static constexpr int kDefaultTextMargin = 4;

    using TDrawNodeEvent = std::function<void(TCustomLazyDrawTree& sender, const TVTCellPaintInfo& info)>;
    using TGetNodeWidthEvent = std::function<void(TCustomLazyDrawTree& sender, ui::TCanvas& canvas,
                                                  PLazyNode node, TColumnIndex column, int& width)>;
    using TGetHintSizeEvent =
        std::function<void(TCustomLazyDrawTree& sender, PLazyNode node, TColumnIndex column, ui::TRect& r)>;
    using TDrawHintEvent = std::function<void(TCustomLazyDrawTree& sender, ui::TCanvas& hintCanvas,
                                              PLazyNode node, const ui::TRect& r, TColumnIndex column)>;
    using TGetCellContentMarginEvent =
        std::function<void(TCustomLazyDrawTree& sender, ui::TCanvas& canvas, PLazyNode node,
                           TColumnIndex column, TVTCellContentMarginType kind, ui::TPoint& margin)>;

    explicit TCustomLazyDrawTree(ui::TComponent* owner) : TBaseLazyTree(owner) {}

    TDrawNodeEvent OnDrawNode;
    // The content's width; twice the text margin unless the handler says otherwise.
    TGetNodeWidthEvent OnGetNodeWidth;
    // The margins inside a cell; none unless the handler gives some.
    TGetCellContentMarginEvent OnGetCellContentMargin;
    // A node's hint: its size (empty: none) and its picture, both the owner's.
    TGetHintSizeEvent OnGetHintSize;
    TDrawHintEvent OnDrawHint;

    bool DrawsOwnHints() const override { return true; }
    void DoGetHintSize(PLazyNode node, TColumnIndex column, ui::TRect& r) override;
    void DoDrawHint(ui::TCanvas& canvas, PLazyNode node, const ui::TRect& r, TColumnIndex column) override;

    ui::TPoint DoGetCellContentMargin(PLazyNode node, TColumnIndex column,
                                      TVTCellContentMarginType kind) override;

protected:
    void DoPaintNode(TVTCellPaintInfo& info) override;
    int DoGetNodeWidth(PLazyNode node, TColumnIndex column) override;
};

} // namespace lazytree
