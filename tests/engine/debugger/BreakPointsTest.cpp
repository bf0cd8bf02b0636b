/*
 * Checks the breakpoint list and the debugger's message events through their public methods, with
 * no server and no debug thread. The list tests share a fixture that hangs a handler on the list's
 * notifier and counts its calls, so that a test can wrap one action in NotificationsOf and compare
 * the count it caused. The enabled places are compared as texts, next to a generation number that
 * has to grow with the changes. The event tests give the address of a local int as sender, which
 * is only compared, and one of them passes events and their results between threads.
 */
#include "engine/debugger/uBreakPoints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/uMultiNotifier.h"
#include "engine/debugger/uDebugMessages.h"
#include "support/ErrorText.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Counts the list's notifications and checks their sender.
class BreakPointsTest : public ::testing::Test {
protected:
    BreakPointsTest() {
        // The constructor's body runs after the members are built, so the list and its notifier
        // exist here. The handler points at this fixture, which owns the list, so the two end
        // together and no removal is needed.
        list.Notifier().AddHandler(core::TEventHandler::Of<&BreakPointsTest::Changed>(this));
    }

    void Changed(const std::shared_ptr<core::IEvent>& event) {
        // The sender is the list even when the change was made on one of its breakpoints, because
        // those tests arrive at this handler too.
        EXPECT_EQ(event->GetSender(), &list);
        ++notifications;
    }

    // The notifications the action causes.
    int NotificationsOf(const std::function<void()>& action) {
        // The counter is never set back. Taking the difference keeps notifications from a test's
        // preparation out of the result.
        const int before = notifications;
        action();
        return notifications - before;
    }

    TBreakPoints list;
    int notifications = 0;
};

TEST_F(BreakPointsTest, AddAppendsOnceAndNotifiesOnlyForANewPlace) {
    EXPECT_EQ(NotificationsOf([&] { list.Add("`dbg`.`p`", 1, 3); }), 1);
    TBreakPoint& first = list.Items(0);
    EXPECT_TRUE(first.Enabled());
    EXPECT_TRUE(first.Condition().empty());
    // The same place written in capitals gives back the existing breakpoint, compared by address,
    // and tells nobody.
    EXPECT_EQ(NotificationsOf([&] { EXPECT_EQ(&list.Add("`DBG`.`P`", 1, 3), &first); }), 0);
    list.Add("`dbg`.`p`", 2, 3); // the function of the same name is another place
    // An empty routine name with kind 0 is a place like the others.
    list.Add("", 0, 3);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(1).RoutineKind(), 2);
    EXPECT_EQ(list.Items(2).RoutineName(), "");
    // With three entries the valid indexes are 0 to 2, so 3 is the first that must fail.
    EXPECT_EQ(testsupport::ErrorOf([&] { list.Items(3); }), "EListError: List index out of bounds (3)");
}

TEST_F(BreakPointsTest, FindMatchesNameIgnoringCaseKindAndLine) {
    list.Add("`dbg`.`P_Scale`", 1, 3);
    EXPECT_TRUE(list.Exists("`dbg`.`p_scale`", 1, 3));
    EXPECT_FALSE(list.Exists("`dbg`.`p_scale`", 2, 3));
    EXPECT_FALSE(list.Exists("`dbg`.`p_scale`", 1, 4));
    // One letter short: the whole name has to match, not just its beginning.
    EXPECT_FALSE(list.Exists("`dbg`.`p_scal`", 1, 3));
    // Find hands out the list's own object, not a copy, so changes made through it reach the list.
    EXPECT_EQ(list.Find("`DBG`.`P_SCALE`", 1, 3), &list.Items(0));
}

TEST_F(BreakPointsTest, ToggleNotifiesTwiceEachWay) {
    EXPECT_EQ(NotificationsOf([&] { list.Toggle("", 0, 4); }), 2);
    EXPECT_TRUE(list.Exists("", 0, 4));
    EXPECT_EQ(NotificationsOf([&] { list.Toggle("", 0, 4); }), 2);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(BreakPointsTest, RemoveAndClearNotify) {
    list.Add("", 0, 1);
    list.Add("", 0, 2);
    // Removing a place that is not in the list is no error and no change, so it stays silent.
    EXPECT_EQ(NotificationsOf([&] { list.Remove("", 0, 5); }), 0);
    EXPECT_EQ(NotificationsOf([&] { list.Remove("", 0, 1); }), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0).Line(), 2);
    EXPECT_EQ(NotificationsOf([&] { list.Clear(); }), 1);
    // Clear notifies even when the list is already empty, unlike Remove of an absent place.
    EXPECT_EQ(NotificationsOf([&] { list.Clear(); }), 1);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(BreakPointsTest, ABreakPointNotifiesThroughItsListOnlyOnRealChanges) {
    TBreakPoint& point = list.Add("", 0, 1);
    EXPECT_EQ(NotificationsOf([&] { point.SetCondition(u"i = 1"); }), 1);
    EXPECT_EQ(NotificationsOf([&] { point.SetCondition(u"i = 1"); }), 0);
    EXPECT_EQ(NotificationsOf([&] { point.SetEnabled(false); }), 1);
    EXPECT_EQ(NotificationsOf([&] { point.SetEnabled(false); }), 0);
    EXPECT_EQ(NotificationsOf([&] { point.SetLine(7); }), 1);
    EXPECT_EQ(NotificationsOf([&] { point.SetLine(7); }), 0);
    // The list searches by the present line, so a moved breakpoint is found at its new place.
    EXPECT_TRUE(list.Exists("", 0, 7));
}

// What the debug thread reads follows every change of the list: adding, disabling, moving, a depth,
// clearing; each change is a new generation.
TEST_F(BreakPointsTest, EnabledPlacesFollowTheList) {
    // Writes a place as name, kind, line and depth joined with colons. A depth of -1 is what a
    // breakpoint shows before SetMaxDepth was called.
    const auto places = [&] {
        std::vector<std::string> texts;
        for (const TStopPlace& place : list.EnabledPlaces())
            texts.push_back(place.RoutineName + ":" + std::to_string(place.RoutineKind) + ":" +
                            std::to_string(place.Line) + ":" + std::to_string(place.MaxDepth));
        return texts;
    };
    EXPECT_FALSE(list.AnyEnabled());
    TBreakPoint& point = list.Add("`dbg`.`p`", 1, 3);
    list.Add("", 0, 7).SetEnabled(false);
    EXPECT_TRUE(list.AnyEnabled());
    EXPECT_THAT(places(), ElementsAre("`dbg`.`p`:1:3:-1")) << "a disabled breakpoint is no place";
    std::uint64_t generation = list.Generation();
    point.SetLine(4);
    point.SetMaxDepth(2);
    // Two changes lie between the readings; the test asks only that the number has grown, not by
    // how much.
    EXPECT_GT(list.Generation(), generation);
    EXPECT_THAT(places(), ElementsAre("`dbg`.`p`:1:4:2"));
    point.SetEnabled(false);
    EXPECT_FALSE(list.AnyEnabled()) << "none enabled";
    // A disabled breakpoint keeps its index in the list, so the second one is still item 1
    // although the places left it out.
    list.Items(1).SetEnabled(true);
    EXPECT_THAT(places(), ElementsAre(":0:7:-1"));
    generation = list.Generation();
    list.Clear();
    // Clearing has to count as a change as well, or a reader comparing generations would go on
    // with places that are gone.
    EXPECT_GT(list.Generation(), generation);
    EXPECT_FALSE(list.AnyEnabled());
    EXPECT_TRUE(places().empty());
}

TEST(DebuggMessageEventTest, KeepsWhatItCarries) {
    int sender = 0;
    // The 6 is the line and the 1 the routine kind. They are neighbouring integers that the
    // compiler would let change places, so the test gives them different values.
    const TDebuggMessageEvent event(&sender, nullptr, 6, 1, "`dbg`.`p`", u"Debugging completed",
                                    mkInformation);
    EXPECT_EQ(event.GetSender(), &sender);
    EXPECT_EQ(event.GetText(), u"Debugging completed");
    EXPECT_EQ(event.GetRoutineName(), "`dbg`.`p`");
    EXPECT_EQ(event.GetRoutineKind(), 1);
    EXPECT_EQ(event.GetLine(), 6);
    EXPECT_EQ(event.GetKind(), mkInformation);
    EXPECT_FALSE(event.GetQueryResult());
}

// The result of a reply without rows lives in its event, and as long as anyone keeps either.
TEST(DebuggMessageEventTest, ARowlessReplyHoldsItsResultWithItsCounts) {
    int sender = 0;
    // The three counts are rows, warnings and execution time, in this order.
    auto event = std::make_shared<TDebuggMessageEvent>(&sender, TRowlessReply{7, 2, 15}, 6, 1, "`dbg`.`p`");
    EXPECT_EQ(event->GetKind(), mkQueryResult);
    EXPECT_EQ(event->GetText(), u"");
    EXPECT_EQ(event->GetRoutineName(), "`dbg`.`p`");
    EXPECT_EQ(event->GetLine(), 6);
    const std::shared_ptr<core::IQueryResult> result = event->GetQueryResult();
    // From here on only the result pointer is left, so the reads below work only if it keeps the
    // event's storage alive.
    event.reset();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->HasResultSet());
    EXPECT_EQ(result->GetDataSet(), nullptr);
    EXPECT_FALSE(result->HasMoreResults());
    EXPECT_EQ(result->RowCount(), 7);
    EXPECT_EQ(result->WarningCount(), 2);
    EXPECT_EQ(result->ExecutionTime(), 15u);
    EXPECT_THAT(testsupport::ErrorOf([&] { result->GetNextResult(); }),
                ::testing::HasSubstr("No more results"));
}

// Events made together share their storage: each stays whole while others go, in any order and on
// any thread, also after the thread that made them has ended.
TEST(DebuggMessageEventTest, EventsMadeTogetherLiveAndGoEachOnItsOwn) {
    int sender = 0;
    std::vector<std::shared_ptr<TDebuggMessageEvent>> events;
    // Joining at once ends the making thread before the vector is read here, so the vector needs
    // no lock.
    std::thread([&] {
        for (int i = 0; i < 300; ++i)
            events.push_back(
                i % 2 ? TDebuggMessageEvent::Make(&sender, TRowlessReply{i, 1, 2}, i, 1, "`dbg`.`p`")
                      : TDebuggMessageEvent::Make(&sender, nullptr, i, 2, "`dbg`.`f`",
                                                  std::u16string(40, u'a' + i % 26), mkNote));
    }).join();
    std::vector<std::shared_ptr<core::IQueryResult>> results;
    // Indexes 0, 3, 6 and so on go first, on this thread. The odd ones among them leave their
    // result behind: 3, 9, 15 up to 297, which makes 50.
    for (std::size_t i = 0; i < events.size(); i += 3) {
        if (i % 2) results.push_back(events[i]->GetQueryResult());
        events[i].reset();
    }
    std::thread([&] {
        for (std::size_t i = 1; i < events.size(); i += 3)
            events[i].reset();
    }).join();
    // The last third, 2, 5, 8 up to 299, must be untouched by the two rounds of releases. Event 8,
    // for example, is even and so carries forty times the letter i.
    for (std::size_t i = 2; i < events.size(); i += 3) {
        const TDebuggMessageEvent& event = *events[i];
        const int line = static_cast<int>(i);
        EXPECT_EQ(event.GetLine(), line);
        EXPECT_EQ(event.GetSender(), &sender);
        if (i % 2) {
            EXPECT_EQ(event.GetRoutineName(), "`dbg`.`p`");
            EXPECT_EQ(event.GetQueryResult()->RowCount(), line);
        } else {
            EXPECT_EQ(event.GetRoutineName(), "`dbg`.`f`");
            EXPECT_EQ(event.GetText(), std::u16string(40, u'a' + line % 26));
            EXPECT_EQ(event.GetKind(), mkNote);
        }
    }
    // Now the results are all that is left of the events. Result k came from event 6k + 3, so the
    // second one must still count 9 rows.
    events.clear();
    ASSERT_EQ(results.size(), 50u);
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i]->RowCount(), static_cast<std::int64_t>(6 * i + 3)) << i;
}

TEST(DebuggMessageEventTest, AQueryResultMessageNeedsItsResult) {
    EXPECT_THAT(
        testsupport::ErrorOf([] { TDebuggMessageEvent(nullptr, nullptr, 1, 0, "", u"", mkQueryResult); }),
        ::testing::StartsWith("EAssertionFailed: A query-result message needs its result"));
}

} // namespace
} // namespace engine
