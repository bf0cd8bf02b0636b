// The string tree's in-place editor: an edit control over a cell's text.
#pragma once

#include "lazytree/control/LazyTreeEditLink.h"
#include "lazytree/model/LazyTreeTypes.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/widgets/Edits.h"

namespace lazytree {

class TCustomLazyStringTree;
class TStringEditLink;

// What ties an edit control to its link. While editing the control holds the link, so that the link
// outlives whatever the control's key and focus handlers set off.
struct TVTEditLinkHold {
    std::shared_ptr<TStringEditLink> link_;
};

// The string tree's own in-place editor: an edit control over the cell's text that writes a changed
// text back through the tree's text setter. The text stays UTF-16 all the way. A multiline node is
// edited in a memo with a vertical scroll bar, where Enter starts a new line and Ctrl+Enter ends.
class TStringEditLink : public IVTEditLink, public std::enable_shared_from_this<TStringEditLink> {
public:
    // The minimum width of the editor, so that a short text still leaves room to type.
    static constexpr int kMinWidth = 30;

    TStringEditLink();
    ~TStringEditLink() override;

    bool StartEditing() override;
    bool AbandonEditing() override;
    bool FinishEditing() override;
    bool PrepareEditing(TBaseLazyTree& tree, PLazyNode node, TColumnIndex column) override;
    ui::TRect EditorBounds() override;
    void ForwardMessage(ui::TMessage& message) override;
    void PlaceEditor(const ui::TRect& r) override;

    ui::TCustomEdit& Edit() const { return *edit_; }

private:
    template <class TBase>
    friend class TVTEditControl;
    template <class TControl>
    void CreateEdit();
    void ReleaseEdit();

    ui::TCustomEdit* edit_ = nullptr; // freed by a posted call, never inside one of its own handlers
    TVTEditLinkHold* hold_ = nullptr; // the same control
    TCustomLazyStringTree* tree_ = nullptr;
    PLazyNode node_ = nullptr;
    TColumnIndex column_ = NoColumn;
    ui::TRect textBounds_; // where the tree paints the text, in its client area
    TAlignment alignment_ = taLeftJustify;
    bool stopping_ = false;
};

// The edit control of a string edit link: the framework's edit, or its memo for a multiline node.
template <class TBase>
class TVTEditControl : public TBase, public TVTEditLinkHold {
public:
    TVTEditControl();
    // Freed with the tree while it still edits, it leaves its link nothing to free.
    ~TVTEditControl() override;

protected:
    void Change() override;
    void DestroyWnd() override;
    void KeyDown(uint16_t& key, ui::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DoExit() override;

private:
    void AutoAdjustSize();

    ui::TBitmap measure_{1, 1}; // a canvas to measure the text on
};

using TVTEdit = TVTEditControl<ui::TEdit>;
using TVTMemo = TVTEditControl<ui::TMemo>;

} // namespace lazytree
