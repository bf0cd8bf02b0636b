// Layouts of version 4: placement fields were kept for panels only, with four reserved bytes after the
// order; a container's block ends its placement after the size.
#include "docking/stream/vzDockLayout.h"

#include "docking/stream/vzDockUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace docking::layout {
namespace {

// The little-endian bytes of one control block's fields, written as version 4 has them.
class Version4Block {
public:
    Version4Block& Integer(int32_t v) {
        bytes_.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Version4Block& Byte(uint8_t v) {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    Version4Block& Guid(const TGuid& key) {
        rtl::TMemoryStream stream;
        WriteGuid(stream, key);
        bytes_ += stream.Bytes();
        return *this;
    }
    Version4Block& Raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    Version4Block& Zeros(std::size_t count) {
        bytes_.append(count, '\0');
        return *this;
    }
    // Type, key, rectangle, size, state, empty caption, alignment, ShowCaption (no auto-hide fields
    // before version 6), placement position and size.
    Version4Block& Head(int32_t typeId, const TGuid& key, uint8_t alignment) {
        Integer(typeId).Guid(key).Zeros(16 + 8).Byte(0).Integer(0).Byte(alignment).Byte(0);
        return Integer(10).Integer(20).Integer(300).Integer(120);
    }
    // The block with its length in front.
    std::string Framed() const {
        std::string framed;
        const auto length = static_cast<int32_t>(bytes_.size());
        framed.append(reinterpret_cast<const char*>(&length), 4);
        return framed + bytes_;
    }

private:
    std::string bytes_;
};

TEST(LayoutVersion4Test, APanelReadsItsPlacementAndAContainerKeepsTheDefaults) {
    const TGuid panelKey = StringToGuid("{FE9C0D1C-FB90-4EBA-BF70-D34A6B367D2C}");
    const TGuid neighbour = StringToGuid("{7B63D008-04FB-4A7C-B650-3C29E2614C9F}");
    const TGuid tabsKey = StringToGuid("{11111111-2222-3333-4444-555555555555}");
    Version4Block panel;
    panel.Head(0, panelKey, 2);
    // ContainerId, Order, the reserved bytes (not zero: skipped whatever they hold), ParentKey.
    panel.Integer(3).Byte(1).Integer(-1).Guid(neighbour);
    panel.Integer(0); // no children
    // The child block lies inside the container's, after the count and before the tab fields.
    Version4Block tabs;
    tabs.Head(3, tabsKey, 0).Integer(1).Raw(panel.Framed()).Integer(0).Byte(1);
    std::string stream("VZDOCK", 6);
    const int32_t version = 4, noSites = 0, end = 0;
    stream.append(reinterpret_cast<const char*>(&version), 4);
    stream.append(reinterpret_cast<const char*>(&noSites), 4);
    stream += tabs.Framed();
    stream.append(reinterpret_cast<const char*>(&end), 4);

    rtl::TMemoryStream memory;
    memory.WriteString(stream);
    memory.SetPosition(0);
    TvzBinaryDockingReader reader(memory);
    const TvzLayoutData data = Read(reader, false);
    ASSERT_EQ(data.freeControls.size(), 1u);
    const TvzControlData& container = data.freeControls[0];
    EXPECT_EQ(container.typeId, 3);
    EXPECT_EQ(container.key, tabsKey);
    EXPECT_EQ(container.placement.size, (ui::TPoint{300, 120}));
    const TvzPlacementData defaults;
    EXPECT_EQ(container.placement.containerId, defaults.containerId);
    EXPECT_EQ(container.placement.order, defaults.order);
    EXPECT_EQ(container.placement.parentKey, defaults.parentKey);
    EXPECT_EQ(container.placement.tabOrientation, defaults.tabOrientation);
    EXPECT_EQ(container.placement.alignment, defaults.alignment);
    EXPECT_EQ(container.placement.hideSize, defaults.hideSize);
    EXPECT_EQ(container.currentTab, 0);
    EXPECT_EQ(container.orientation, 1);
    ASSERT_EQ(container.children.size(), 1u);
    const TvzControlData& read = container.children[0];
    EXPECT_EQ(read.key, panelKey);
    EXPECT_EQ(read.alignment, 2);
    EXPECT_EQ(read.placement.position, (ui::TPoint{10, 20}));
    EXPECT_EQ(read.placement.containerId, 3);
    EXPECT_EQ(read.placement.order, 1);
    EXPECT_EQ(read.placement.parentKey, neighbour);
    EXPECT_EQ(read.placement.tabOrientation, defaults.tabOrientation) << "not in version 4";
    EXPECT_EQ(read.placement.alignment, defaults.alignment);
    EXPECT_EQ(read.placement.hideSize, defaults.hideSize);
}

} // namespace
} // namespace docking::layout
