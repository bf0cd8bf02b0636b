/*
 * Implements the docking node that holds an ordered list of child nodes and keeps that list in
 * step with the children's back pointers, alignments, site ids and auto-hide groups. A child
 * usually arrives through its own SetContainer, which sets the back pointer and then calls
 * AddChild here; it leaves through RemoveChild, and InsertChild only chooses the position
 * beforehand. Rearrange dissolves a container left with one child or none, and UpdateBounds passes
 * the screen rectangle on to the children. Captions, close queries, Ctrl+Tab and focus are
 * answered by asking the children.
 */
#include "docking/docks/vzDockContainer.h"

#include "docking/docks/vzDockManager.h"
#include "docking/stream/vzDockTexts.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace docking {

const char* AlignmentName(TvzAlignment alignment) {
    static constexpr const char* kNames[] = {texts::sAlignClient, texts::sAlignLeft, texts::sAlignTop,
                                             texts::sAlignRight, texts::sAlignBottom};
    // The value itself is the index, so the table must keep the order of the enumeration.
    return kNames[alignment];
}

std::string JoinCaptions(const std::vector<std::string>& captions) {
    std::string joined;
    for (const std::string& caption : captions) {
        // Skipped before the separator is added, so "A", "" and "B" give "A, B" with no doubled
        // comma.
        if (caption.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += caption;
    }
    return joined;
}

TvzCustomDockingContainer::TvzCustomDockingContainer(ui::TComponent* owner)
    : TvzCustomDockingControl(owner) {}

TvzCustomDockingContainer::~TvzCustomDockingContainer() {
    // Set before the children go: it keeps RemoveChild from releasing this container again once
    // the list is empty.
    destroying_ = true;
    TvzCustomDockingManager* manager = DockingManager();
    if (manager) manager->BeginUpdate(SiteId());
    // Backwards, because a child that closes takes itself out of children_.
    for (int i = ChildCount() - 1; i >= 0; --i) {
        TvzCustomDockingControl* child = children_[static_cast<std::size_t>(i)];
        child->Close(true);
        // A child whose close query refuses is still here after Close; it must not keep a pointer
        // to a container that is going.
        if (child->Container() == this) child->SetContainer(nullptr);
    }
    if (manager) manager->EndUpdate();
}

bool TvzCustomDockingContainer::IsAncestor(const TvzCustomDockingControl* control) const {
    for (const TvzCustomDockingControl* up = Container(); up; up = up->Container())
        if (up == control) return true;
    return false;
}

int TvzCustomDockingContainer::AddChild(TvzCustomDockingControl* child) {
    // Both checks come before the list is touched. IsAncestor starts at the container's own
    // parent, so the container itself needs the second check.
    if (IsAncestor(child)) throw EvzDocking(texts::sParentInChildOperation);
    if (child == this) throw rtl::EAssertionFailed("A container cannot hold itself");
    CheckAlignment(child->Alignment());
    int index = static_cast<int>(children_.size());
    // insertionIndex_ is a request InsertChild leaves for one call. With three children, 1 puts
    // the new one second; -1 or 4 appends it.
    if (insertionIndex_ >= 0 && insertionIndex_ <= index) index = insertionIndex_;
    insertionIndex_ = -1;
    children_.insert(children_.begin() + index, child);
    // Written straight to the field: SetAlignment would validate and sort through this container a
    // second time.
    child->alignment_ = ValidateChildAlignment(child, child->Alignment());
    SortChildren();
    // Sorting may have moved the child, so its position is looked up again before it is reported.
    index = IndexOfChild(child);
    child->container_ = this;
    child->SetParent(Parent());
    child->SetSiteId(SiteId());
    DoDock(index, child);
    if (AutoHidden()) child->JoinHiddenGroup(AutoHideRoot());
    return index;
}

int TvzCustomDockingContainer::InsertChild(TvzCustomDockingControl* sibling, bool after,
                                           TvzCustomDockingControl* child) {
    if (child == this || sibling == this || sibling == child)
        throw rtl::EAssertionFailed("Invalid container insertion");
    if (IsAncestor(child)) throw EvzDocking(texts::sParentInChildOperation);
    insertionIndex_ = -1;
    if (sibling) {
        const int at = IndexOfChild(sibling);
        if (at < 0) throw rtl::EAssertionFailed("The sibling is not a child of the container");
        insertionIndex_ = at + (after ? 1 : 0);
    }
    const int index = insertionIndex_ >= 0 ? insertionIndex_ : ChildCount();
    // SetContainer does nothing when the container stays the same, so a child moved within this
    // container has to leave it first.
    if (child->Container()) child->SetContainer(nullptr);
    child->container_ = nullptr;
    child->SetContainer(this);
    return index;
}

void TvzCustomDockingContainer::RemoveChild(TvzCustomDockingControl* child, int index) {
    if (index < 0 || index >= ChildCount() || children_[static_cast<std::size_t>(index)] != child)
        throw rtl::EAssertionFailed("Not a child of the container");
    TvzCustomDockingManager* manager = DockingManager();
    if (manager) manager->BeginUpdate(SiteId());
    if (focusedChild_ == child) focusedChild_ = nullptr;
    child->LeaveHiddenGroup();
    DoUndock(index, child);
    children_.erase(children_.begin() + index);
    // SetContainer has already pointed the child at its new container when it calls here; only a
    // pointer still aimed at this one is cleared.
    if (child->container_ == this) child->container_ = nullptr;
    // Someone must fill the freed space: a lone remaining child becomes alnClient, and when the
    // client child left, its predecessor does. Removing index 2 picks child 1; removing index 0
    // picks the new child 0.
    TvzCustomDockingControl* repaired = nullptr;
    if (children_.size() == 1)
        repaired = children_.front();
    else if (!children_.empty() && child->Alignment() == alnClient)
        repaired = children_[static_cast<std::size_t>(std::max(0, index - 1))];
    if (repaired) {
        repaired->alignment_ = alnClient;
        CheckAlignment(alnClient);
    }
    // An auto-hidden group whose last control left goes, and its tabs' strip with it when it was the
    // zone's last group.
    if (children_.empty() && AutoHideRoot() == this && manager && !manager->IsDestroying() && !destroying_) {
        LeaveHideZone(false);
        Release();
    }
    if (manager) manager->EndUpdate();
}

TvzAlignment TvzCustomDockingContainer::ValidateChildAlignment(TvzCustomDockingControl*,
                                                               TvzAlignment alignment) {
    return alignment;
}

void TvzCustomDockingContainer::ArrangeChildren(const ui::TRect& client) {
    for (TvzCustomDockingControl* child : children_)
        child->SetScreenRect(client);
}

void TvzCustomDockingContainer::UpdateBounds() {
    TvzCustomDockingControl::UpdateBounds();
    TvzCustomDockingManager* manager = DockingManager();
    // While an update is open only the container's own window is placed; the children wait for a
    // later pass.
    if (!ParentSite() || (manager && manager->UpdateCount() > 0)) return;
    const ui::TRect& rect = ScreenRect();
    ArrangeChildren({rect.Left, rect.Top + CaptionHeight(), rect.Right, rect.Bottom});
    for (TvzCustomDockingControl* child : children_)
        child->UpdateBounds();
    SendToBack(); // behind the containers inside it, which went back first
}

bool TvzCustomDockingContainer::CaptionVisible() const {
    const TvzCustomDockingManager* manager = DockingManager();
    // An explicit setting, a missing manager, auto-hiding and floating are left to the base rules;
    // the manager's set decides the rest.
    if (ShowCaption() != bvDefault || !manager || AutoHidden() || DockState() == dsFloating)
        return TvzCustomDockingControl::CaptionVisible();
    return manager->ShowContainerCaption().Contains(ContainerType());
}

void TvzCustomDockingContainer::CheckAlignment(TvzAlignment alignment) const {
    if (!AlignmentAllowed(alignment))
        throw EvzDocking(rtl::Format(texts::sInvalidAlignment, AlignmentName(alignment), ClassName()));
}

void TvzCustomDockingContainer::Rearrange() {
    if (TvzCustomDockingManager* manager = DockingManager()) manager->DoUpdateContainer(this);
    TvzCustomDockingControl::Rearrange();
    // A child container may dissolve during its own Rearrange and shorten the list, hence the
    // backward walk and the fresh bound check.
    for (int i = ChildCount() - 1; i >= 0; --i)
        if (i < ChildCount()) children_[static_cast<std::size_t>(i)]->Rearrange();
    if (ChildCount() == 1) {
        ReplaceWith(children_.front());
        Release();
    } else if (ChildCount() == 0) {
        Release();
    }
}

void TvzCustomDockingContainer::Release() {
    // A second request is ignored, so the container is queued or deleted once. Without a manager
    // it deletes itself, and callers must not touch it afterwards.
    if (destroying_) return;
    destroying_ = true;
    if (TvzCustomDockingManager* manager = DockingManager())
        manager->QueueRelease(this);
    else
        delete this;
}

std::string TvzCustomDockingContainer::Caption() const {
    std::string own = TvzCustomDockingControl::Caption();
    if (!own.empty()) return own;
    std::vector<std::string> captions;
    for (const TvzCustomDockingControl* child : children_)
        captions.push_back(child->Caption());
    return JoinCaptions(captions);
}

bool TvzCustomDockingContainer::DoCloseQuery(bool remember) {
    for (TvzCustomDockingControl* child : children_) {
        // The children remember their consent, so the Close that follows does not ask them twice.
        // One refusal wipes the direct children's answers.
        if (child->DoCloseQuery(true)) continue;
        for (TvzCustomDockingControl* other : children_)
            other->closeAnswer_ = 0;
        return false;
    }
    if (remember) closeAnswer_ = 1;
    return true;
}

bool TvzCustomDockingContainer::SelectNextChild(bool forward, TvzCustomDockingControl* from) {
    TvzCustomDockingManager* manager = DockingManager();
    const bool switching = ctrlTabSwitch_ == bvTrue ||
                           (ctrlTabSwitch_ == bvDefault && manager && manager->CtrlTabControlSwitch());
    if (!switching || children_.empty())
        return Container() ? Container()->SelectNextChild(forward, this) : false;
    // An unknown `from` has index -1, so going forward starts at child 0.
    int index = IndexOfChild(from) + (forward ? 1 : -1);
    if (index < 0 || index >= ChildCount()) {
        // Past either end the outer container goes on from here; only the outermost one wraps
        // round.
        if (Container()) return Container()->SelectNextChild(forward, this);
        index = forward ? 0 : ChildCount() - 1;
    }
    TvzCustomDockingControl* next = children_[static_cast<std::size_t>(index)];
    // Descends to a panel without children, entering from the side the move comes from.
    while (next->ChildCount() > 0)
        next = next->Children(forward ? 0 : next->ChildCount() - 1);
    next->SetFocus();
    return true;
}

void TvzCustomDockingContainer::SetFocus() {
    ShowInContainer();
    TvzCustomDockingControl* child =
        focusedChild_ ? focusedChild_ : (children_.empty() ? nullptr : children_.front());
    if (child) child->SetFocus();
}

} // namespace docking
