/*
 * Finds nodes by typed text, one character at a time. HandleIncrementalSearch passes a character
 * to SearchStep and restarts SearchTimer, while EndIncrementalSearch drops the text and the last
 * hit so that the next character begins anew. SearchStep picks a start node and a text, then walks
 * with SearchNeighbour and SearchEnd, which follow the node set chosen by incrementalSearch_. A
 * hit is focused and selected, and its text becomes searchText_ for the next step.
 */
#include "lazytree/model/LazyTreeModel.h"
#include "platform/ui/controls/Timers.h"
#include "platform/ui/windows/Dialogs.h"

namespace lazytree {

namespace {
constexpr char16_t kBackspace = 8;
} // namespace

int TLazyTreeModel::IncrementalSearchEvent(PLazyNode node, const std::u16string& searchText) {
    // Stays 0 when no handler is assigned.
    int result = 0;
    if (OnIncrementalSearch) OnIncrementalSearch(*this, node, searchText, result);
    return result;
}

void TLazyTreeModel::DoBeep() {
    ui::MessageBeep();
}

void TLazyTreeModel::HandleIncrementalSearch(char16_t charCode) {
    ui::Timers().KillTimer(this, SearchTimer);
    if (incrementalSearch_ == isNone) return;
    // A charCode of 0 searches nothing and only restarts the timeout.
    if (charCode != 0) SearchStep(charCode);
    StartTimer(SearchTimer, searchTimeout_);
}

void TLazyTreeModel::EndIncrementalSearch() {
    ui::Timers().KillTimer(this, SearchTimer);
    DoStateChange({}, {tsIncrementalSearching});
    searchText_.clear();
    lastSearchHit_ = nullptr;
}

// The node a step starts from, or nil when the mode rules it out.
PLazyNode TLazyTreeModel::SearchStartNode() {
    PLazyNode start = searchStart_ == ssLastHit       ? lastSearchHit_
                      : searchStart_ == ssFocusedNode ? focusedNode_
                                                      : nullptr;
    if (!start) return nullptr;
    if (incrementalSearch_ == isInitializedOnly && !start->States.Contains(nsInitialized)) return nullptr;
    if (incrementalSearch_ == isVisibleOnly && (!IsFullyShown(start) || IsEffectivelyFiltered(start)))
        return nullptr;
    return start;
}

PLazyNode TLazyTreeModel::SearchNeighbour(PLazyNode node, bool forward) {
    switch (incrementalSearch_) {
    case isAll:
        return forward ? GetNext(node) : GetPrevious(node);
    case isInitializedOnly:
        return forward ? GetNextNoInit(node) : GetPreviousNoInit(node);
    default:
        return forward ? GetNextVisible(node, true) : GetPreviousVisible(node, true);
    }
}

// Where a walk begins or wraps to.
PLazyNode TLazyTreeModel::SearchEnd(bool forward) {
    switch (incrementalSearch_) {
    case isAll:
        return forward ? GetFirst() : GetLast();
    case isInitializedOnly:
        return forward ? GetFirstNoInit() : GetLastNoInit();
    default:
        return forward ? GetFirstVisible(nullptr, true) : GetLastVisible(nullptr, true);
    }
}

void TLazyTreeModel::SearchStep(char16_t charCode) {
    DoStateChange({tsIncrementalSearching});
    // Characters arrive as UTF-16 already: no code page stands between the key and the text.
    const char16_t newChar = charCode;
    const bool backspace = newChar == kBackspace;
    if (backspace && searchText_.empty()) return;

    PLazyNode start = SearchStartNode();
    // Backspace reverses the configured direction, so deleting a letter walks back towards earlier
    // hits.
    const bool forward = (searchDirection_ == sdForward) != backspace;
    // Pressing a single letter again moves on, unless the node at hand has that letter doubled.
    bool cycle = !backspace && searchText_.size() == 1 && searchText_[0] == newChar;
    // After "a", a second "a" first tries "aa" on the start node. If that matches, the text grows
    // to "aa"; otherwise the search for "a" moves to another node.
    if (cycle && start && DoIncrementalSearch(start, searchText_ + newChar) == 0) cycle = false;
    // A growing text may still match the node at hand; anything else looks beyond it.
    const bool beyond = searchText_.empty() || !start || cycle || backspace;

    std::u16string text;
    if (cycle) {
        text = searchText_;
    } else if (backspace) {
        searchText_.pop_back();
        text = searchText_;
    } else {
        text = searchText_ + newChar;
    }

    PLazyNode run = start;
    if (!start) {
        run = SearchEnd(forward);
    } else if (beyond) {
        run = SearchNeighbour(start, forward);
        if (!run) run = SearchEnd(forward);
    }
    PLazyNode found = nullptr;
    bool wrapped = false;
    // The first pass may test the start node itself; later, coming back to it ends the walk. From
    // the third of five nodes with a grown text the order is 3, 4, 5, 1, 2.
    for (bool first = true; run && (first || run != start); first = false) {
        if (DoIncrementalSearch(run, text) == 0) {
            found = run;
            break;
        }
        PLazyNode next = SearchNeighbour(run, forward);
        if (!next) {
            // Without a start node one pass covers everything. The flag also ends a walk that
            // never meets its start again.
            if (wrapped || !start) break;
            wrapped = true;
            next = SearchEnd(forward);
        }
        run = next;
    }

    if (found) {
        // Cleared before the focus moves, so that the empty selection lets the range anchor follow
        // the new focus.
        UnselectAll();
        searchText_ = text;
        lastSearchHit_ = found;
        SetFocusedNode(found);
        SetSelected(found, true);
    } else if (start && DoIncrementalSearch(start, text) != 0) {
        DoBeep();
    }
}

} // namespace lazytree
