/*
 * Computes positions along one axis for a row of items separated by splitters. AlignItems packs
 * start-side items from one end and end-side items from the other, after GiveWay has shrunk them
 * if space is short, and the client item takes what remains. The items themselves carry state from
 * call to call: givenWaySize lets a squeezed item grow back, and normalSize lets Restore undo
 * Maximize.
 */
#include "docking/stream/vzDockSplitLayout.h"

#include "docking/stream/vzDockUtils.h"

#include <algorithm>

namespace docking::split {

namespace {

// n × total / count to the nearest integer, halves to even.
int RoundShare(int n, int total, int count) {
    // The product is taken in 64 bits so it cannot overflow. For 3 × 5 / 2 the quotient 7 is odd
    // at an exact half and becomes 8; 1 × 5 / 2 stays at 2.
    const long long numerator = static_cast<long long>(n) * total;
    long long quotient = numerator / count;
    const long long twice = 2 * (numerator % count);
    if (twice > count || (twice == count && quotient % 2 != 0)) ++quotient;
    return static_cast<int>(quotient);
}

int Count(const std::vector<TvzSplitItem>& items) {
    return static_cast<int>(items.size());
}

} // namespace

int Weight(TvzAlignment alignment) {
    switch (alignment) {
    case alnLeft:
    case alnTop:
        return -1;
    case alnRight:
    case alnBottom:
        return 1;
    case alnClient:
        break;
    }
    return 0;
}

bool IsStartSide(TvzAlignment alignment) {
    return alignment == alnLeft || alignment == alnTop;
}

// n is the item's index, or negative for one not yet in the list. Only the other items are changed
// here, so the caller has to store the returned alignment itself. With top, client, bottom and n =
// 2 wanting alnClient, item 1 becomes startSide and alnClient is returned.
TvzAlignment ValidateAlignment(std::vector<TvzAlignment>& alignments, int n, TvzAlignment wanted,
                               TvzAlignment startSide, TvzAlignment endSide) {
    const int count = static_cast<int>(alignments.size());
    if ((n < 0 ? count + 1 : count) <= 1) return alnClient;
    if (wanted != alnClient) {
        bool clientLeft = false;
        for (int i = 0; i < count; ++i)
            if (i != n && alignments[static_cast<std::size_t>(i)] == alnClient) clientLeft = true;
        if (!clientLeft) {
            // With no other client left, a neighbour takes that part: the next item for the start
            // side, the previous one for the end side, and the opposite one where the list ends. A
            // new item (n < 0) uses item 0.
            int neighbour;
            if (wanted == startSide)
                neighbour = n == count - 1 ? n - 1 : n + 1;
            else
                neighbour = n <= 0 ? n + 1 : n - 1;
            if (neighbour >= 0 && neighbour < count)
                alignments[static_cast<std::size_t>(neighbour)] = alnClient;
        }
        return wanted;
    }
    for (int i = 0; i < count; ++i) {
        if (i == n || alignments[static_cast<std::size_t>(i)] != alnClient) continue;
        alignments[static_cast<std::size_t>(i)] = (n >= 0 && i < n) ? startSide : endSide;
    }
    return alnClient;
}

// Takes the shortage from aligned items in proportion to what each has above its minimum; the
// client counts only with its minimum. With spares of 80 and 40 and a shortage of 30 they give 20
// and 10. Only end moves, so positions must be set afterwards.
void GiveWay(std::vector<TvzSplitItem>& items, int available, int splitter) {
    int needed = items.empty() ? 0 : (Count(items) - 1) * splitter;
    int slack = 0;
    for (const TvzSplitItem& item : items) {
        const bool aligned = item.alignment != alnClient;
        needed += aligned ? item.Size() : item.minSize;
        if (aligned) slack += std::max(0, item.Size() - item.minSize);
    }
    const int excess = std::min(needed - available, slack);
    if (excess <= 0) return;
    int left = excess;
    for (TvzSplitItem& item : items) {
        if (item.alignment == alnClient) continue;
        const int spare = std::max(0, item.Size() - item.minSize);
        const int give = std::min({spare, RoundShare(spare, excess, slack), left});
        item.end -= give;
        left -= give;
    }
    // What the rounding kept back comes from the first that can spare it.
    for (TvzSplitItem& item : items) {
        if (left == 0) break;
        if (item.alignment == alnClient) continue;
        const int give = std::min(std::max(0, item.Size() - item.minSize), left);
        item.end -= give;
        left -= give;
    }
}

void AlignItems(std::vector<TvzSplitItem>& items, int clientStart, int clientEnd, int splitter) {
    std::vector<int> wanted;
    for (TvzSplitItem& item : items) {
        // An item squeezed earlier first asks for its old size again, so it grows back when the
        // space does.
        if (item.alignment != alnClient && item.givenWaySize > item.Size())
            item.end = item.start + item.givenWaySize;
        wanted.push_back(item.Size());
    }
    GiveWay(items, clientEnd - clientStart, splitter);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].givenWaySize = items[i].Size() < wanted[i] ? wanted[i] : 0;
    const int count = Count(items);
    int first = 0;
    int offset = clientStart;
    while (first < count && items[first].alignment != alnClient) {
        const int size = items[first].Size();
        items[first].start = offset;
        items[first].end = offset + size;
        offset += size + splitter;
        ++first;
    }
    int last = count - 1;
    int bottom = clientEnd;
    while (last > first && items[last].alignment != alnClient) {
        const int size = items[last].Size();
        items[last].end = bottom;
        items[last].start = bottom - size;
        bottom -= size + splitter;
        --last;
    }
    // Without a client item the first loop has placed everything and the remaining space stays
    // empty.
    if (first < count) {
        items[first].start = offset;
        items[first].end = std::max(offset, bottom); // a tree larger than its window gets no space, not less
    }
}

void Equalize(std::vector<TvzSplitItem>& items, int first, int last, int splitter) {
    if (first < 0 || last >= Count(items) || first > last) return;
    const int origin = items[first].start;
    // One extra splitter makes each part an item plus its splitter. Ends are rounded from the
    // origin, so errors do not add up: three items over 0 to 100 with splitter 4 end at 31, 65 and
    // 100.
    const int total = items[last].end - origin + splitter;
    const int parts = last - first + 1;
    for (int i = first; i <= last; ++i) {
        items[i].start = i == first ? origin : items[i - 1].end + splitter;
        items[i].end = RoundShare(i - first + 1, total, parts) + origin - splitter;
        items[i].panelState = 0;
        items[i].givenWaySize = 0;
    }
}

// Squeezes the others to minSize and gives the rest to index, which must be valid. normalSize is
// overwritten with the current size, so the items should be in their normal state beforehand.
void Maximize(std::vector<TvzSplitItem>& items, int index, int clientStart, int clientEnd, int splitter) {
    for (TvzSplitItem& item : items)
        item.givenWaySize = 0;
    int top = clientStart;
    for (int i = 0; i < index; ++i) {
        items[i].normalSize = items[i].Size();
        items[i].start = top;
        items[i].end = top + items[i].minSize;
        items[i].panelState = 2;
        top = items[i].end + splitter;
    }
    int bottom = clientEnd;
    for (int i = Count(items) - 1; i > index; --i) {
        items[i].normalSize = items[i].Size();
        items[i].end = bottom;
        items[i].start = bottom - items[i].minSize;
        items[i].panelState = 2;
        bottom = items[i].start - splitter;
    }
    items[index].normalSize = items[index].Size();
    items[index].start = top;
    items[index].end = std::max(top, bottom);
    items[index].panelState = 1;
}

bool Restore(std::vector<TvzSplitItem>& items, int clientStart, int splitter) {
    if (std::none_of(items.begin(), items.end(),
                     [](const TvzSplitItem& item) { return item.panelState == 1; }))
        return false;
    // The end of the space is not consulted: the sizes are those saved by Maximize, whatever the
    // window measures now.
    int top = clientStart;
    for (TvzSplitItem& item : items) {
        item.start = top;
        item.end = top + item.normalSize;
        item.panelState = 0;
        top = item.end + splitter;
    }
    return true;
}

// With an end of 100, splitter 4 and margin 2, positions 98 to 105 hit.
int SplitterAt(const std::vector<TvzSplitItem>& items, int position, int splitter, int margin) {
    for (int i = 0; i + 1 < Count(items); ++i)
        if (items[i].end - margin <= position && position < items[i].end + splitter + margin) return i;
    return -1;
}

// The limits are for the splitter's middle: with a.start 0, minimum 20 and splitter 4 the lowest
// is 22, which MoveSplitter turns into a size of exactly 20.
std::pair<int, int> SplitterRange(const std::vector<TvzSplitItem>& items, int index, int splitter) {
    const TvzSplitItem& a = items.at(static_cast<std::size_t>(index));
    const TvzSplitItem& b = items.at(static_cast<std::size_t>(index + 1));
    return {a.start + a.minSize + splitter / 2, b.end - b.minSize - splitter / 2};
}

// The outer edges stay, so one item gains what the other loses. position is not clamped here;
// SplitterRange gives the limits.
void MoveSplitter(std::vector<TvzSplitItem>& items, int index, int position, int splitter) {
    TvzSplitItem& a = items.at(static_cast<std::size_t>(index));
    TvzSplitItem& b = items.at(static_cast<std::size_t>(index + 1));
    const int oldA = a.Size();
    const int oldB = b.Size();
    a.end = position - splitter / 2;
    b.start = a.end + splitter;
    a.panelState = ChildResizedState(oldA, a.Size(), a.panelState);
    b.panelState = ChildResizedState(oldB, b.Size(), b.panelState);
    // The user's sizes stand from now on.
    a.givenWaySize = b.givenWaySize = 0;
}

int MinimumAlong(const std::vector<TvzSplitItem>& items, int splitter) {
    // An empty list needs 0, not minus one splitter.
    int total = items.empty() ? 0 : (Count(items) - 1) * splitter;
    for (const TvzSplitItem& item : items)
        total += item.minSize;
    return total;
}

} // namespace docking::split
