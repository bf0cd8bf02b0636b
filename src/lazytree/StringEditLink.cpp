/*
 * Runs the in-place editor for a string tree's cell: the link carries the tree, node and column,
 * and the edit control turns typing, keys and loss of focus into calls back to them.
 * PrepareEditing loads the cell, StartEditing shows the edit, and FinishEditing or AbandonEditing
 * closes it. While editing runs, the control holds a shared reference to its link, which both
 * closing methods drop. The stopping_ flag keeps events raised by the closing itself from ending
 * the edit twice.
 */
#include "lazytree/StringEditLink.h"

#include "lazytree/LazyStringTree.h"
#include "platform/rtl/Utf.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/PostedCalls.h"

#include <algorithm>

namespace lazytree {

TStringEditLink::TStringEditLink() : edit_(new TVTEdit(*this)) {
    edit_->SetVisible(false);
}

TStringEditLink::~TStringEditLink() {
    TVTEdit* edit = edit_;
    if (!edit) return;
    edit->link_.reset();
    edit->SetVisible(false);
    // The link can go while the control is still inside one of its own handlers, such as KeyDown,
    // so the deletion waits for a posted call.
    ui::PostCall(edit, [edit] { delete edit; });
}

bool TStringEditLink::PrepareEditing(TBaseLazyTree& tree, PLazyNode node, TColumnIndex column) {
    auto* stringTree = dynamic_cast<TCustomLazyStringTree*>(&tree);
    if (!stringTree) return false;
    tree_ = stringTree;
    node_ = node;
    column_ = column;
    std::u16string text;
    ui::TRect textBounds;
    // The edit shows the text in the font the cell is painted with.
    stringTree->QueryEditorTextInfo(node, column, *edit_->Font(), textBounds, text);
    edit_->Font()->SetColor(ui::clWindowText);
    edit_->SetParent(&tree);
    edit_->HandleNeeded();
    edit_->SetText(rtl::Utf16ToUtf8(text));
    // FinishEditing writes back only a modified text, so loading the cell must not count as a
    // change.
    edit_->SetModified(false);
    const auto& columns = tree.Header().Columns();
    const bool valid = columns.IsValidColumn(column);
    alignment_ = valid ? static_cast<TAlignment>(columns[column].Look().Alignment) : tree.Tree().Alignment();
    const int biDiMode = valid ? columns[column].Look().BiDiMode : tree.BiDiMode();
    if (biDiMode != bdLeftToRight) alignment_ = MirroredAlignment(alignment_);
    return true;
}

bool TStringEditLink::StartEditing() {
    if (stopping_) return false;
    // Keeps the link alive for as long as the edit runs, and switches on the handlers of the
    // control that test link_. The link must already be owned by a shared pointer.
    edit_->link_ = shared_from_this();
    edit_->Show();
    edit_->SelectAll();
    edit_->SetFocus();
    return true;
}

bool TStringEditLink::FinishEditing() {
    if (stopping_) return false;
    // Dropping the control's reference below may release the last one; this copy keeps the members
    // valid until the return.
    auto keep = shared_from_this();
    // Set before the text is stored and the edit hidden, because hiding can take the focus away
    // and DoExit would then end the edit again.
    stopping_ = true;
    if (edit_->Modified()) {
        try {
            tree_->SetText(node_, column_, rtl::Utf8ToUtf16(edit_->Text()));
        } catch (...) {
            // A failed store leaves the edit open and able to finish or be abandoned later.
            stopping_ = false;
            throw;
        }
    }
    edit_->Hide();
    edit_->link_.reset();
    return true;
}

bool TStringEditLink::AbandonEditing() {
    if (stopping_) return false;
    auto keep = shared_from_this();
    stopping_ = true;
    edit_->Hide();
    edit_->link_.reset();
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
    if (bounds.Width() < kMinWidth) {
        if (alignment_ == taRightJustify)
            bounds.Left = bounds.Right - kMinWidth;
        else
            bounds.Right = bounds.Left + kMinWidth;
    }
    // Applied last, so the client's right edge takes precedence over kMinWidth.
    bounds.Right = std::min(bounds.Right, tree_->ClientWidth());
    edit_->SetBoundsRect(bounds);
}

TVTEdit::TVTEdit(TStringEditLink& link) : ui::TEdit(nullptr) {
    SetShowHint(false);
    SetParentShowHint(false);
}

TVTEdit::~TVTEdit() {
    // A deletion still posted for this control must not run once it is gone. Clearing edit_
    // likewise tells the link's destructor that there is nothing left to release.
    ui::CancelPostedCalls(this);
    if (link_) link_->edit_ = nullptr;
}

void TVTEdit::Change() {
    ui::TEdit::Change();
    // Without a link there is no sizing, so the text loaded before StartEditing does not resize
    // the control. Grid cells and multiline nodes keep the size they were given.
    if (link_ && !link_->stopping_ &&
        !link_->tree_->Tree().Options().MiscOptions.Contains(toGridExtensions) &&
        !link_->node_->States.Contains(nsMultiline))
        AutoAdjustSize();
}

// A single-line edit is as wide as its text, from the edge its alignment keeps.
void TVTEdit::AutoAdjustSize() {
    ui::TCanvas& canvas = *measure_.Canvas();
    canvas.SetFont(Font());
    // A text 80 pixels wide with a margin of 4 asks for 88.
    const int width = canvas.TextWidth(rtl::Utf8ToUtf16(Text())) + 2 * link_->tree_->TextMargin();
    const ui::TRect old = BoundsRect();
    // A shrinking edit uncovers the cell: repainted, it leaves no traces.
    if (width < old.Width()) link_->tree_->Tree().InvalidateNode(link_->node_);
    ui::TRect r = old;
    if (link_->alignment_ == taRightJustify)
        r.Left = r.Right - width;
    else
        r.Right = r.Left + width;
    link_->PlaceEditor(r);
}

void TVTEdit::DestroyWnd() {
    // A window that goes while its edit runs keeps what was typed, as leaving it would.
    if (link_ && !link_->stopping_) {
        // Moving the reference out first means that events raised while storing the text or
        // destroying the window find no running edit.
        auto link = std::move(link_);
        if (link->tree_->StringOptions().Contains(toAutoAcceptEditChange) && Modified())
            link->tree_->SetText(link->node_, link->column_, rtl::Utf8ToUtf16(Text()));
    }
    ui::TEdit::DestroyWnd();
}

void TVTEdit::KeyDown(uint16_t& key, ui::TShiftState shift) {
    if (link_ && (key == ui::VK_UP || key == ui::VK_DOWN) && !link_->node_->States.Contains(nsMultiline)) {
        // One line: up and down move the caret as left and right do.
        SetSelStart(std::max(0, SelStart() + (key == ui::VK_UP ? -1 : 1)));
        key = 0;
        return;
    }
    if (link_ && (key == ui::VK_RETURN || key == ui::VK_ESCAPE)) {
        // Kept in a local because ending the edit can release the link through which it was
        // reached.
        TCustomLazyStringTree* tree = link_->tree_;
        const bool multiline = link_->node_->States.Contains(nsMultiline);
        if (key == ui::VK_ESCAPE) {
            // Escape discards. Enter accepts on a single-line node, while a multiline node needs
            // Ctrl+Enter and leaves plain Enter to the edit.
            tree->CancelEditNode();
        } else if (!multiline || shift.Contains(ui::ssCtrl)) {
            tree->EndEditNode();
        } else {
            ui::TEdit::KeyDown(key, shift);
            return;
        }
        // The link may be gone now; this control lives on until its posted release.
        key = 0;
        tree->SetFocus();
        return;
    }
    ui::TEdit::KeyDown(key, shift);
}

void TVTEdit::KeyPress(char16_t& key) {
    // Tab and Esc would only beep in an edit.
    if (key == u'\t' || key == 0x1B) key = 0;
    ui::TEdit::KeyPress(key);
}

// Leaving the control ends the edit, and toAutoAcceptEditChange decides whether the text is kept
// or dropped. An edit that is already closing is left alone.
void TVTEdit::DoExit() {
    if (link_ && !link_->stopping_) {
        TCustomLazyStringTree* tree = link_->tree_;
        if (tree->StringOptions().Contains(toAutoAcceptEditChange))
            tree->EndEditNode();
        else
            tree->CancelEditNode();
    }
    ui::TEdit::DoExit();
}

} // namespace lazytree
