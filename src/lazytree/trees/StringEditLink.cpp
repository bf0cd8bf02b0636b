/*
 * Runs an edit control over a cell and writes a changed text back to the tree. PrepareEditing
 * comes first and sets up node, column and control; StartEditing shows the control, and
 * FinishEditing or AbandonEditing hides it. The link points to the control, and while editing the
 * control holds a shared reference to the link, which has to be dropped at the end to break the
 * cycle. Keys and loss of focus end the edit through the tree, and stopping_ keeps the handlers
 * that this sets off from ending it again.
 */
#include "lazytree/trees/StringEditLink.h"

#include "lazytree/trees/LazyStringTree.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/messages/KeyCodes.h"
#include "platform/ui/messages/PostedCalls.h"

#include <algorithm>

namespace lazytree {

TStringEditLink::TStringEditLink() {
    CreateEdit<TVTEdit>();
}

TStringEditLink::~TStringEditLink() {
    ReleaseEdit();
}

template <class TControl>
void TStringEditLink::CreateEdit() {
    auto* edit = new TControl;
    edit->SetVisible(false);
    // Both pointers name the one control through its two bases. It is created without an owner, so
    // the link has to give it up through ReleaseEdit.
    edit_ = edit;
    hold_ = edit;
}

void TStringEditLink::ReleaseEdit() {
    ui::TCustomEdit* edit = edit_;
    if (!edit) return;
    // The control loses its link before it is hidden, so that a focus handler set off by the
    // hiding finds nothing to end.
    hold_->link_.reset();
    edit->SetVisible(false);
    ui::PostCall(edit, [edit] { delete edit; });
    edit_ = nullptr;
    hold_ = nullptr;
}

bool TStringEditLink::PrepareEditing(TBaseLazyTree& tree, PLazyNode node, TColumnIndex column) {
    auto* stringTree = dynamic_cast<TCustomLazyStringTree*>(&tree);
    if (!stringTree) return false;
    tree_ = stringTree;
    node_ = node;
    column_ = column;
    if (node->States.Contains(nsMultiline)) {
        // Several lines need a memo: it takes the place of the one-line edit.
        ReleaseEdit();
        // CreateEdit overwrites both pointers, so the one-line control has to be released before
        // this call or it would be lost.
        CreateEdit<TVTMemo>();
        auto& memo = static_cast<TVTMemo&>(*edit_);
        memo.SetScrollBars(ui::ssVertical);
    }
    std::u16string text;
    // The edit shows the text in the font the cell is painted with.
    stringTree->QueryEditorTextInfo(node, column, *edit_->Font(), textBounds_, text);
    // The query is handed the edit's font to fill in, so the colour is set after it.
    edit_->Font()->SetColor(ui::clWindowText);
    edit_->SetParent(&tree);
    edit_->HandleNeeded();
    edit_->SetText(rtl::Utf16ToUtf8(text));
    // Filling in the text must not count as typing: FinishEditing writes back only what is marked
    // as modified.
    edit_->SetModified(false);
    const auto& columns = tree.Header().Columns();
    const bool valid = columns.IsValidColumn(column);
    alignment_ = valid ? static_cast<TAlignment>(columns[column].Look().Alignment) : tree.Tree().Alignment();
    const int biDiMode = valid ? columns[column].Look().BiDiMode : tree.BiDiMode();
    // Right-to-left text swaps left and right. The sizing code relies on this final value to know
    // which edge stays fixed.
    if (biDiMode != bdLeftToRight) alignment_ = MirroredAlignment(alignment_);
    return true;
}

bool TStringEditLink::StartEditing() {
    if (stopping_) return false;
    // From here the control keeps the link alive. shared_from_this needs the link to be owned by a
    // shared_ptr already.
    hold_->link_ = shared_from_this();
    edit_->Show();
    edit_->SelectAll();
    edit_->SetFocus();
    return true;
}

bool TStringEditLink::FinishEditing() {
    if (stopping_) return false;
    // Resetting the control's reference below may drop the last one, so this copy keeps the link
    // alive until the method returns.
    auto keep = shared_from_this();
    // Set before the text is written and the control hidden, as both can run handlers that try to
    // end the edit again.
    stopping_ = true;
    if (edit_->Modified()) {
        try {
            tree_->SetText(node_, column_, rtl::Utf8ToUtf16(edit_->Text()));
        } catch (...) {
            // When the setter throws, the control is still shown and still linked, so the edit
            // goes on and can be ended later.
            stopping_ = false;
            throw;
        }
    }
    edit_->Hide();
    hold_->link_.reset();
    return true;
}

bool TStringEditLink::AbandonEditing() {
    if (stopping_) return false;
    auto keep = shared_from_this();
    stopping_ = true;
    edit_->Hide();
    hold_->link_.reset();
    return true;
}

ui::TRect TStringEditLink::EditorBounds() {
    return edit_->BoundsRect();
}

void TStringEditLink::ForwardMessage(ui::TMessage& message) {
    edit_->WindowProc(message);
}

void TStringEditLink::PlaceEditor(const ui::TRect& r) {
    if (stopping_) return;
    ui::TRect bounds = r;
    bounds.Left = std::max(bounds.Left, 0);
    // The edge that the alignment keeps stays put: a cell from 100 to 110 becomes 80 to 110 when
    // right-aligned and 100 to 130 otherwise.
    if (bounds.Width() < kMinWidth) {
        if (alignment_ == taRightJustify)
            bounds.Left = bounds.Right - kMinWidth;
        else
            bounds.Right = bounds.Left + kMinWidth;
    }
    // The client edge is applied last and wins over the minimum width: an edit starting at 190 in
    // a client area 200 wide is 10 wide.
    bounds.Right = std::min(bounds.Right, tree_->ClientWidth());
    edit_->SetBoundsRect(bounds);
    // The text keeps the tree's text margin, and a single line stays where the tree painted it.
    const int d = tree_->Tree().TreeStates().Contains(tsUseThemes) ? 3 : 2;
    // With a text margin of 4 and no themes, 2 - 4 = -2 draws the left and right sides in by 2,
    // while top and bottom move out by 2.
    ui::TRect format = ui::InflateRect(edit_->ClientRect(), d - tree_->TextMargin(), d);
    // Both tops are measured in the tree's client area, so text painted at 43 in an edit placed at
    // 40 moves down by 3.
    if (!node_->States.Contains(nsMultiline))
        format = ui::OffsetRect(format, 0, textBounds_.Top - edit_->Top());
    edit_->SetFormattingRect(format);
}

template <class TBase>
TVTEditControl<TBase>::TVTEditControl() : TBase(nullptr) {
    this->SetShowHint(false);
    this->SetParentShowHint(false);
}

template <class TBase>
TVTEditControl<TBase>::~TVTEditControl() {
    // If the control dies before its posted release has run, that call must go too, or it would
    // delete the control a second time.
    ui::CancelPostedCalls(this);
    if (link_) {
        // Cleared before the member link_ is destroyed: if that drops the last reference, the
        // link's destructor finds a null pointer and leaves this control alone.
        link_->edit_ = nullptr;
        link_->hold_ = nullptr;
    }
}

template <class TBase>
void TVTEditControl<TBase>::Change() {
    TBase::Change();
    if (link_ && !link_->stopping_ &&
        !link_->tree_->Tree().Options().MiscOptions.Contains(toGridExtensions) &&
        !link_->node_->States.Contains(nsMultiline))
        AutoAdjustSize();
}

// A single-line edit is as wide as its text, from the edge its alignment keeps.
template <class TBase>
void TVTEditControl<TBase>::AutoAdjustSize() {
    ui::TCanvas& canvas = *measure_.Canvas();
    canvas.SetFont(this->Font());
    // The margin counts on both sides: a text 40 wide with a margin of 4 needs 48.
    const int width = canvas.TextWidth(rtl::Utf8ToUtf16(this->Text())) + 2 * link_->tree_->TextMargin();
    const ui::TRect old = this->BoundsRect();
    // A shrinking edit uncovers the cell: repainted, it leaves no traces.
    if (width < old.Width()) link_->tree_->Tree().InvalidateNode(link_->node_);
    ui::TRect r = old;
    if (link_->alignment_ == taRightJustify)
        r.Left = r.Right - width;
    else
        r.Right = r.Left + width;
    // Going through PlaceEditor applies the minimum width and the client edge to the new size as
    // well.
    link_->PlaceEditor(r);
}

template <class TBase>
void TVTEditControl<TBase>::DestroyWnd() {
    // A window that goes while its edit runs keeps what was typed, as leaving it would.
    if (link_ && !link_->stopping_) {
        // Moving the link out first means that handlers set off by SetText find none on this
        // control, while the local keeps it alive for the calls below.
        auto link = std::move(link_);
        if (link->tree_->StringOptions().Contains(toAutoAcceptEditChange) && this->Modified())
            link->tree_->SetText(link->node_, link->column_, rtl::Utf8ToUtf16(this->Text()));
    }
    TBase::DestroyWnd();
}

template <class TBase>
void TVTEditControl<TBase>::KeyDown(uint16_t& key, ui::TShiftState shift) {
    if (link_ && (key == ui::VK_UP || key == ui::VK_DOWN) && !link_->node_->States.Contains(nsMultiline)) {
        // One line: up and down move the caret as left and right do.
        this->SetSelStart(std::max(0, this->SelStart() + (key == ui::VK_UP ? -1 : 1)));
        key = 0;
        return;
    }
    if (link_ && (key == ui::VK_RETURN || key == ui::VK_ESCAPE)) {
        // The tree is fetched now because ending the edit empties link_, and the focus still has
        // to go back to the tree afterwards.
        TCustomLazyStringTree* tree = link_->tree_;
        const bool multiline = link_->node_->States.Contains(nsMultiline);
        if (key == ui::VK_ESCAPE) {
            tree->CancelEditNode();
        } else if (!multiline || shift.Contains(ui::ssCtrl)) {
            tree->EndEditNode();
        } else {
            TBase::KeyDown(key, shift);
            return;
        }
        // The link may be gone now; this control lives on until its posted release.
        key = 0;
        tree->SetFocus();
        return;
    }
    TBase::KeyDown(key, shift);
}

template <class TBase>
void TVTEditControl<TBase>::KeyPress(char16_t& key) {
    // Tab and Esc would only beep in an edit.
    if (key == u'\t' || key == 0x1B) key = 0;
    TBase::KeyPress(key);
}

template <class TBase>
void TVTEditControl<TBase>::DoExit() {
    if (link_ && !link_->stopping_) {
        TCustomLazyStringTree* tree = link_->tree_;
        if (tree->StringOptions().Contains(toAutoAcceptEditChange))
            tree->EndEditNode();
        else
            tree->CancelEditNode();
    }
    TBase::DoExit();
}

// The member bodies stand in this source file, so the two forms in use are instantiated here for
// code that includes only the header.
template class TVTEditControl<ui::TEdit>;
template class TVTEditControl<ui::TMemo>;

} // namespace lazytree
