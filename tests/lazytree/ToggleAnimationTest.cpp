#include "FakeTreeHost.h"
#include "platform/ui/controls/Clock.h"

#include <gtest/gtest.h>

#include <numeric>

namespace lazytree::test {
namespace {

// A window whose every scroll step takes 2 ms of the manual clock.
class TSlowHost : public TFakeTreeHost {
public:
    void ScrollContent(int dx, int dy, const TTreeRect& clip) override {
        TFakeTreeHost::ScrollContent(dx, dy, clip);
        clips.push_back(clip);
        clock->Advance(2);
    }
    ui::TManualClockScope clock{1000};
    std::vector<TTreeRect> clips;
};

// Its waits move the manual clock on.
class TAnimatedTree : public TLazyTreeModel {
public:
    using TLazyTreeModel::TLazyTreeModel;
    std::vector<uint64_t> waits; // how long each step waited

protected:
    void WaitUntil(uint64_t tick) override {
        auto& clock = static_cast<ui::TManualClock&>(ui::Clock());
        waits.push_back(tick > clock.Now() ? tick - clock.Now() : 0);
        if (tick > clock.Now()) clock.Advance(tick - clock.Now());
    }
};

class ToggleAnimationTest : public ::testing::Test {
protected:
    ToggleAnimationTest() : tree(&host) {
        tree.SetRootNodeCount(10);
        tree.SetChildCount(tree.GetFirstNoInit(), 3);
        tree.SetAnimationDuration(200);
    }
    int Moved() {
        int sum = 0;
        for (const auto& [dx, dy] : host.scrolls)
            sum += dy;
        return sum;
    }

    TSlowHost host;
    TAnimatedTree tree;
};

TEST_F(ToggleAnimationTest, TheRowsBelowSlideByTheChildrenOverTheDuration) {
    const uint64_t start = host.clock->Now();
    tree.ToggleNode(tree.GetFirstNoInit());
    const uint64_t took = host.clock->Now() - start;
    // 3 rows of 18 pixels open below the first row, a pixel a step, paced over the duration.
    EXPECT_EQ(Moved(), 54);
    EXPECT_EQ(took, 200u);
    ASSERT_FALSE(host.clips.empty());
    EXPECT_EQ(host.clips.front(), (TTreeRect{0, 18, 200, 100}));
    EXPECT_FALSE(tree.TreeStates().Contains(tsInAnimation));
    EXPECT_TRUE(tree.Expanded(tree.GetFirstNoInit()));

    host.scrolls.clear();
    tree.ToggleNode(tree.GetFirstNoInit());
    EXPECT_EQ(Moved(), -54);
}

TEST_F(ToggleAnimationTest, NoAnimationWithoutTheOptionOrOutOfView) {
    tree.SetAnimationDuration(0);
    tree.ToggleNode(tree.GetFirstNoInit());
    EXPECT_TRUE(host.scrolls.empty());
    tree.SetAnimationDuration(200);
    PLazyNode last = tree.GetLastNoInit(); // at 162, below the client area of 100
    tree.SetChildCount(last, 2);
    tree.ToggleNode(last);
    EXPECT_TRUE(host.scrolls.empty());
}

TEST_F(ToggleAnimationTest, StepsGrowWhenTheyWouldTakeNoTime) {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    tree.Animate(500, 100, [&](uint32_t step, uint32_t size) {
        calls.emplace_back(step, size);
        return true;
    });
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], std::make_pair(0u, 5u)); // 500 steps in 100 ms: 5 a millisecond
    EXPECT_EQ(calls[1], std::make_pair(5u, 5u));
    EXPECT_EQ(calls.back(), std::make_pair(0u, 0u)); // the closing call
    EXPECT_EQ(calls.size(), 100u + 1);
    // An animation inside the callback does not start.
    int inner = 0;
    tree.Animate(10, 10, [&](uint32_t, uint32_t) {
        tree.Animate(10, 10, [&](uint32_t, uint32_t) { return ++inner > 0; });
        return false;
    });
    EXPECT_EQ(inner, 0);
}

} // namespace
} // namespace lazytree::test
