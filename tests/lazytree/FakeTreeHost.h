/*
 * Lets a tree model run without a real window: what the model asks of its host is appended to a
 * list, counted or kept as the latest state, and a test reads the public fields afterwards. Input
 * goes the other way through the cursor field and the size. Nothing here resets itself, so a test
 * that looks at one step clears the list first.
 */
#pragma once

#include "lazytree/model/LazyTreeModel.h"
#include "lazytree/model/TreeHost.h"

#include <cstdint>
#include <vector>

namespace lazytree::test {

// A window of fixed client size for a model: records invalidation, scroll bars, redraw switches and
// expansion changes.
class TFakeTreeHost : public ITreeHost {
public:
    explicit TFakeTreeHost(int width = 200, int height = 100) : width_(width), height_(height) {}

    bool HandleAllocated() const override { return true; }
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void SetRedraw(bool on) override { redrawSwitches.push_back(on); }
    // A null rectangle stands for the whole window and is counted apart from the listed ones.
    void Invalidate(const TTreeRect* rect) override {
        if (rect)
            invalidated.push_back(*rect);
        else
            ++fullInvalidations;
    }
    void ScrollContent(int dx, int dy, const TTreeRect&) override { scrolls.push_back({dx, dy}); }
    void SetScrollBar(bool horizontal, const TScrollBarState& state) override {
        (horizontal ? horizontalBar : verticalBar) = state;
    }
    TTreePoint CursorPos() const override { return cursor; }
    void UpdateWindow() override { ++updates; }
    void SetBlankArea(const TTreeRect& rect) override { blankAreas.push_back(rect); }
    void ExpansionChanged() override { ++expansionChanges; }
    // Changes what the size getters answer next; the model is not told.
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    std::vector<bool> redrawSwitches;
    std::vector<TTreeRect> invalidated;
    int fullInvalidations = 0;
    std::vector<std::pair<int, int>> scrolls;
    TScrollBarState verticalBar;
    TScrollBarState horizontalBar;
    TTreePoint cursor;
    int updates = 0;
    std::vector<TTreeRect> blankAreas;
    int expansionChanges = 0;

private:
    int width_;
    int height_;
};

} // namespace lazytree::test
