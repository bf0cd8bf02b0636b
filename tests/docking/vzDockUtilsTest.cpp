/*
 * Checks the small helpers that the docking code builds on: keyed and class lists, a window event
 * filter, names, geometry, stream formats, image regions, stacking order and the shared drag hint.
 * The tests do not depend on each other, as each builds its own data. Those on the DockUtilsTest
 * fixture work with windows or drawing, while the rest use plain objects. Where an error's wording
 * matters, the call stands in a try block with FAIL after it, so that a missing exception is also
 * a failure.
 */
#include "docking/stream/vzDockUtils.h"

#include "platform/rtl/Streams.h"
#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/widgets/Panels.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Hints.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace docking {
namespace {

using namespace ui;

TEST(KeyedListTest, WalksEveryItemAndFailsPastTheEnd) {
    // These live on the stack, so the list must hold plain references and never delete what it is
    // given.
    TObject first, second;
    TvzIntegerList list;
    list.Add(7, &first);
    list.Add(3, &second);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Find(7), &first);
    EXPECT_EQ(list.Find(5), nullptr);

    auto items = list.Items();
    std::vector<intptr_t> keys;
    while (items.HasNext())
        keys.push_back(items.Next().first);
    // The keys went in as 7 and 3 and come out ascending, so the walk follows the keys and not the
    // order of adding.
    EXPECT_EQ(keys, (std::vector<intptr_t>{3, 7}));
    try {
        items.Next();
        FAIL() << "no error";
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), "TIntegerList has no more items");
    }
    // Reset takes the same walker back to the start, even after it has failed at the end.
    items.Reset();
    EXPECT_TRUE(items.HasNext());
    EXPECT_EQ(list.Remove(3), &second);
    EXPECT_EQ(list.Count(), 1);
}

// The virtual destructor makes the type polymorphic, which the dynamic_cast below needs, and lets
// a derived object be deleted through the base.
struct TShape {
    virtual ~TShape() = default;
};
struct TSquare : TShape {};
struct TCircle : TShape {};

TEST(ClassListTest, RegistersFindsAndRemovesByName) {
    TvzClassList<TShape> classes;
    std::vector<std::string> heard;
    classes.OnAdded = [&](const auto& c) { heard.push_back("+" + c.name); };
    classes.OnRemoved = [&](const auto& c) { heard.push_back("-" + c.name); };
    classes.Add<TSquare>("Square");
    classes.Add<TCircle>("Circle");
    try {
        // A name already in use is refused even for a different class. The refused call must leave
        // no trace: the count stays at two and no third addition is heard.
        classes.Add<TCircle>("Square");
        FAIL() << "no error";
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), "Class name Square duplicated");
    }
    ASSERT_EQ(classes.Count(), 2);
    // The created object is a temporary that lasts to the end of this statement, so the pointer is
    // compared while the object still exists.
    EXPECT_NE(dynamic_cast<TCircle*>(classes.Find("Circle")->create().get()), nullptr);
    EXPECT_EQ(classes.NameOf(typeid(TSquare)), "Square");
    EXPECT_EQ(classes.Find("Triangle"), nullptr);
    EXPECT_TRUE(classes.Remove("Square").has_value());
    // Removing an unknown name returns an empty result and raises no error, and it is not reported
    // to OnRemoved.
    EXPECT_FALSE(classes.Remove("Square").has_value());
    EXPECT_EQ(classes.NameOf(typeid(TSquare)), "");
    EXPECT_EQ(heard, (std::vector<std::string>{"+Square", "+Circle", "-Square"}));
}

class DockUtilsTest : public uitest::UiTest {};

TEST_F(DockUtilsTest, AFilterReportsMoveResizeAndDestroyOfItsWindow) {
    // On the heap because the test deletes it to bring about the destroy report.
    auto* window = new QWidget;
    window->show();
    // Showing a window causes move and size events of its own; let them pass before the filter is
    // attached, or they would end up in the list.
    uitest::ProcessEvents();
    std::vector<std::string> events;
    TvzWindowEventFilter filter;
    filter.OnMove = [&](TvzWindowEventFilter*) { events.push_back("move"); };
    filter.OnSize = [&](TvzWindowEventFilter*) { events.push_back("size"); };
    filter.OnDestroy = [&](TvzWindowEventFilter* f) {
        events.push_back("destroy");
        EXPECT_EQ(f, &filter);
    };
    filter.Attach(window);
    EXPECT_EQ(filter.Window(), window);
    window->move(20, 30);
    window->resize(150, 90);
    delete window;
    EXPECT_EQ(events, (std::vector<std::string>{"move", "size", "destroy"}));
    // The filter has to forget the window when it is destroyed, or it would keep a dangling
    // pointer.
    EXPECT_EQ(filter.Window(), nullptr);
}

TEST_F(DockUtilsTest, ADetachedFilterHearsNothing) {
    QWidget window;
    int reports = 0;
    TvzWindowEventFilter filter;
    filter.OnSize = [&](TvzWindowEventFilter*) { ++reports; };
    filter.Attach(&window);
    filter.Detach();
    window.resize(10, 10);
    EXPECT_EQ(reports, 0);
}

// The number is appended to the base name, starts at 1 and rises while a component of the same
// owner has that name. With no owner there is nothing to clash with, so 1 is taken.
TEST(UniqueNameTest, TakesTheFirstFreeNumber) {
    TComponent owner(nullptr);
    EXPECT_EQ(UniqueName("vzDockPanel", nullptr), "vzDockPanel1");
    EXPECT_EQ(UniqueName("vzDockPanel", &owner), "vzDockPanel1");
    auto* taken = new TComponent(&owner);
    taken->SetName("vzDockPanel1");
    EXPECT_EQ(UniqueName("vzDockPanel", &owner), "vzDockPanel2");
}

TEST(GeometryTest, DistanceIsTheRoundedStraightLine) {
    EXPECT_EQ(Distance({0, 0}, {3, 4}), 5);
    EXPECT_EQ(Distance({1, 1}, {2, 2}), 1);   // 1.41
    EXPECT_EQ(Distance({0, 0}, {-1, -2}), 2); // 2.24
    EXPECT_EQ(Distance({0, 0}, {3, 3}), 4);   // 4.24
    EXPECT_EQ(Distance({5, 5}, {5, 5}), 0);
}

TEST(GeometryTest, ExchangeSortOrdersOnlyTheGivenRange) {
    std::vector<int> items{9, 4, 7, 1, 8, 0};
    // The range starts at index 1 and covers 4, 7, 1 and 8. The 9 before it and the 0 after it
    // would change places in a full sort but must stay put. The comparison returns a negative
    // number when the first value belongs in front.
    ExchangeSort(items, 1, 4, [](int a, int b) { return a - b; });
    EXPECT_EQ(items, (std::vector<int>{9, 1, 4, 7, 8, 0}));
}

TEST(StreamHelpersTest, StringsAndGuidsRoundTripLittleEndian) {
    rtl::TMemoryStream stream;
    WriteStreamString(stream, "Locals");
    WriteStreamString(stream, "");
    const TGuid guid{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    WriteGuid(stream, guid);
    // Each string is a four-byte length and its characters, so the empty one still takes four
    // bytes. The GUID follows as 16 bytes without a length, 30 bytes in all.
    EXPECT_EQ(stream.Size(), 4 + 6 + 4 + 16);
    stream.SetPosition(0);
    uint8_t length[4];
    stream.ReadBuffer(length, 4);
    // The low byte comes first: a length of 6 is stored as 6, 0, 0, 0.
    EXPECT_EQ(length[0], 6);
    EXPECT_EQ(length[3], 0);
    stream.SetPosition(0);
    EXPECT_EQ(ReadStreamString(stream), "Locals");
    EXPECT_EQ(ReadStreamString(stream), "");
    EXPECT_EQ(ReadGuid(stream), guid);
}

TEST(StreamHelpersTest, AStringLongerThanTheStreamIsRefusedWhereItStands) {
    // Six characters follow the length, so 7 is too long by a single byte, and the other value is
    // the largest a signed 32-bit length can hold.
    for (const int32_t declared : {7, 0x7FFFFFFF}) {
        rtl::TMemoryStream stream;
        stream.WriteBuffer(&declared, 4);
        stream.WriteString("Locals");
        stream.SetPosition(0);
        EXPECT_THROW(ReadStreamString(stream), rtl::EStreamError) << declared;
        // The stream stands just behind the length, so the length has to be checked before any
        // character is read.
        EXPECT_EQ(stream.Position(), 4) << declared;
    }
}

TEST_F(DockUtilsTest, ARegionFromAnImageHoldsItsUnmaskedPixels) {
    TBitmap glyph(5, 4, pf24bit);
    glyph.Canvas()->Brush()->SetColor(clFuchsia);
    glyph.Canvas()->FillRect({0, 0, 5, 4});
    glyph.Canvas()->Brush()->SetColor(clNavy);
    // Right and bottom edges are exclusive, so this fills three by two pixels. With the single
    // pixel set below, the region must be made of two separate parts.
    glyph.Canvas()->FillRect({1, 1, 4, 3});
    glyph.Canvas()->SetPixel(0, 3, clNavy);
    TImageList images(5, 4);
    images.AddMasked(&glyph, clFuchsia);

    const TRegion region = RegionFromImage(images, 0);
    EXPECT_EQ(region, TRegion(Rect(1, 1, 4, 3)) | TRegion(Rect(0, 3, 1, 4)));
    EXPECT_FALSE(IsEmptyRegion(&region));
    // A null region counts as empty, and two nulls are equal, but null does not equal a region
    // that has pixels.
    EXPECT_TRUE(IsEmptyRegion(nullptr));
    EXPECT_TRUE(EqualRegions(nullptr, nullptr));
    EXPECT_FALSE(EqualRegions(&region, nullptr));
}

TEST_F(DockUtilsTest, ZOrderComparesWindowsByTheSiblingsThatHoldThem) {
    TForm form(nullptr);
    auto* back = new TPanel(&form);
    back->SetParent(&form);
    auto* front = new TPanel(&form);
    front->SetParent(&form);
    auto* inBack = new TPanel(&form);
    inBack->SetParent(back);
    auto* inFront = new TPanel(&form);
    inFront->SetParent(front);
    TForm stranger(nullptr);
    // The result is 1 when the first control is in front, and -1 when it is behind. Controls in
    // different panels are ranked by the panels that hold them, and a child is in front of its own
    // parent. The same control twice, a null or a control on another form gives 0.
    const struct {
        const TControl* a;
        const TControl* b;
        int expected;
    } cases[] = {
        {front, back, 1},    {back, front, -1},     {inFront, inBack, 1}, {inBack, inFront, -1},
        {inBack, back, 1},   {back, inBack, -1},    {inFront, back, 1},   {front, front, 0},
        {front, nullptr, 0}, {front, &stranger, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZOrderCompare(c.a, c.b), c.expected) << c.a << " " << c.b;
    // Raising the panel reverses the order of the controls inside it: the same pair gave -1 above.
    back->BringToFront();
    EXPECT_EQ(ZOrderCompare(inBack, inFront), 1);
}

TEST_F(DockUtilsTest, TheSharedHintShowsOnceForOnePointAndTextAndHidesOnEmptyText) {
    TApplication application;
    ShowDockHint({100, 100}, "Target: Output");
    THintWindow* window = DockHintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible());
    const TRect first = window->BoundsRect();
    // Gives the window bounds that no hint would choose, so a repeated hint that placed it again
    // would show.
    window->SetBounds(0, 0, 5, 5);
    ShowDockHint({100, 100}, "Target: Output");
    EXPECT_EQ(window->BoundsRect(), Bounds(0, 0, 5, 5)) << "the same hint again changes nothing";
    ShowDockHint({120, 100}, "Target: Output");
    EXPECT_EQ(window->BoundsRect().Left, first.Left + 20);
    EXPECT_EQ(DockHintWindow(), window) << "one window for every hint";
    // Hiding must not destroy the window, since the old pointer is read once more below.
    ShowDockHint({120, 100}, "");
    EXPECT_EQ(DockHintWindow(), nullptr);
    EXPECT_FALSE(window->Visible());
}

} // namespace
} // namespace docking
