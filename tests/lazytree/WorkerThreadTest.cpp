#include "FakeTreeHost.h"
#include "lazytree/model/LazyTreeWorker.h"
#include "platform/rtl/Threads.h"

#include <gtest/gtest.h>

#include <memory>

namespace lazytree::test {
namespace {

constexpr uint32_t kLarge = 300000; // beyond what the user-interface thread validates itself

class WorkerThreadTest : public ::testing::Test {
protected:
    WorkerThreadTest() : tree(&host) {}
    void SetUp() override {
        tree.SetRootNodeCount(kLarge);
        tree.ChangeNodeHeight(tree.GetFirstNoInit(), 40); // not every top is a multiple of 18
    }
    bool Validating() const { return tree.TreeStates().Contains(tsValidating); }
    // Serves the worker's hand-over until it came (or, with a stopped build, for a while).
    void WaitForHandOver(int rounds = 1000) {
        for (int i = 0; i < rounds && Validating(); ++i)
            rtl::CheckSynchronize(10);
    }
    // The cache as walks from the top build it: every 2000th node's top.
    std::vector<TPositionCache::TEntry> Expected() {
        std::vector<TPositionCache::TEntry> entries;
        int64_t top = 0;
        uint32_t index = 0;
        for (PLazyNode node = tree.GetFirstNoInit(); node; node = node->NextSibling, ++index) {
            if (index > 0 && index % TPositionCache::kSpacing == 0) entries.push_back({node, top});
            top += node->NodeHeight;
        }
        return entries;
    }

    TFakeTreeHost host;
    TLazyTreeModel tree;
};

TEST_F(WorkerThreadTest, ALargeCacheIsBuiltInTheBackgroundAndHandedOver) {
    tree.ValidateCache();
    EXPECT_TRUE(Validating());
    // The tree answers meanwhile, from what this thread walks itself.
    PLazyNode probe = tree.GetLastNoInit()->PrevSibling;
    int top = 0;
    EXPECT_EQ(tree.GetNodeAt(0, 22 + (kLarge - 2) * 18 + 5, false, &top), probe);
    EXPECT_EQ(top, 22 + static_cast<int>(kLarge - 2) * 18);
    WaitForHandOver();
    ASSERT_FALSE(Validating());
    EXPECT_EQ(tree.PositionCache().Entries(), Expected());
    EXPECT_TRUE(tree.TreeStates().Contains(tsUseCache));
    EXPECT_FALSE(tree.TreeStates().Contains(tsValidationNeeded));
    EXPECT_EQ(tree.GetDisplayRect(probe, -1, false).Top - tree.OffsetY(), top);
}

TEST_F(WorkerThreadTest, AChangeDuringTheBuildStopsItAndAsksForAnother) {
    tree.ValidateCache();
    tree.AddChild(nullptr); // queued or walking: either way it stops
    EXPECT_FALSE(Validating());
    EXPECT_TRUE(tree.TreeStates().Contains(tsValidationNeeded));
    rtl::CheckSynchronize(50); // a hand-over of the stopped build changes nothing
    EXPECT_TRUE(tree.TreeStates().Contains(tsValidationNeeded));
    EXPECT_TRUE(tree.PositionCache().Empty());
    tree.ValidateCache();
    WaitForHandOver();
    EXPECT_EQ(tree.PositionCache().Entries(), Expected());
}

TEST_F(WorkerThreadTest, ATreeThatGoesDuringItsBuildLeavesTheOthersTheirs) {
    // It goes while the worker may still walk it, with its hand-over queued or not.
    auto other = std::make_unique<TLazyTreeModel>(&host);
    other->SetRootNodeCount(kLarge);
    other->ValidateCache();
    tree.ValidateCache();
    other.reset();
    WaitForHandOver();
    EXPECT_EQ(tree.PositionCache().Entries(), Expected());
}

// While the worker walks, painting brings nodes to life (their state words change) and a height
// changes. The walk reads both: the build that comes is still right, and the changed height stops it
// before it is written.
TEST_F(WorkerThreadTest, NodesThatComeToLifeOrChangeHeightDuringTheBuildLeaveItRight) {
    tree.ValidateCache();
    int painted = 0;
    for (PLazyNode node = tree.GetLast(); node && painted < 1000; node = tree.GetPrevious(node), ++painted)
        ASSERT_TRUE(node->States.Contains(nsInitialized));
    WaitForHandOver();
    ASSERT_FALSE(Validating());
    EXPECT_EQ(tree.PositionCache().Entries(), Expected());

    tree.InvalidateCache();
    tree.ValidateCache();
    EXPECT_TRUE(Validating());
    tree.ChangeNodeHeight(tree.GetFirstNoInit()->NextSibling, 30); // every entry below moves
    EXPECT_FALSE(Validating());
    EXPECT_TRUE(tree.TreeStates().Contains(tsValidationNeeded));
    tree.ValidateCache();
    WaitForHandOver();
    EXPECT_EQ(tree.PositionCache().Entries(), Expected());
}

TEST(WorkerThreadLifeTest, TheThreadLivesWhileTreesDo) {
    EXPECT_EQ(TWorkerThread::Instance(), nullptr);
    {
        TLazyTreeModel first, second;
        EXPECT_NE(TWorkerThread::Instance(), nullptr);
    }
    EXPECT_EQ(TWorkerThread::Instance(), nullptr);
    TLazyTreeModel again;
    EXPECT_NE(TWorkerThread::Instance(), nullptr);
}

} // namespace
} // namespace lazytree::test
