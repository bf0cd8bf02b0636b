/*
 * Exercises the end of loading and name lookup among owned components, the owner link of a
 * collection, and pictures that choose their graphic class by file extension. The Part components
 * write to one shared log, so the order of their Loaded calls can be compared as a list. The
 * picture tests use a format registry that belongs to TPicture as a whole, so the test that adds a
 * class also takes it out again.
 */
#include "platform/ui/canvas/Picture.h"
#include "platform/ui/messages/Types.h"

#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ui {
namespace {

// Records the order in which loading ends.
class Part : public TComponent {
public:
    // The log is kept by reference, so it has to be declared before the parts and outlive them.
    Part(TComponent* owner, std::vector<std::string>& log, std::string name) : TComponent(owner), log_(log) {
        SetName(name);
    }

protected:
    // The base method is not called, yet the test expects " loaded", so csLoading has to be
    // cleared before this call and not by TComponent::Loaded.
    void Loaded() override {
        log_.push_back(Name() + (ComponentState().Contains(csLoading) ? " still loading" : " loaded"));
    }

private:
    std::vector<std::string>& log_;
};

TEST(ObjectModel, LoadingEndsOwnedComponentsFirst) {
    std::vector<std::string> log;
    Part form(nullptr, log, "Form");
    auto* panel = new Part(&form, log, "Panel");
    new Part(panel, log, "Button");
    form.BeginLoading();
    // Button is owned by the panel, not by the form, so BeginLoading has to reach down two levels.
    // The lookup ignores case: "button" finds "Button".
    EXPECT_TRUE(panel->FindComponent("button")->ComponentState().Contains(csLoading));
    form.EndLoading();
    EXPECT_EQ(log, (std::vector<std::string>{"Button loaded", "Panel loaded", "Form loaded"}));
    EXPECT_FALSE(form.ComponentState().Contains(csLoading));
    form.EndLoading(); // not loading: nothing more
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(form.FindComponent("PANEL"), panel);
}

TEST(ObjectModel, OwnedCollectionAnswersItsOwner) {
    TComponent owner(nullptr);
    TOwnedCollection columns(&owner, &TCollection::ItemClassOf<TCollectionItem>);
    columns.Add();
    EXPECT_EQ(columns.Owner(), &owner);
    EXPECT_EQ(columns.Count(), 1);
}

class PictureTest : public uitest::UiTest {};

// Another format for the registry: a bitmap under its own extension.
class TOtherGraphic : public TBitmap {};

TEST_F(PictureTest, LoadsByExtensionFromTheRegistry) {
    EXPECT_EQ(TPicture::ClassForExtension("BMP"), &GraphicClassOf<TBitmap>);
    EXPECT_EQ(TPicture::ClassForExtension("xyz"), nullptr);
    TPicture::RegisterFileFormat("oth", "Other pictures", &GraphicClassOf<TOtherGraphic>);
    EXPECT_NE(TPicture::GraphicFilter().find("Other pictures (*.oth)|*.oth"), std::string::npos);
    // Searching backwards from position 0 can match only at the front, so the filter has to begin
    // with the combined entry, the new extension last.
    EXPECT_EQ(TPicture::GraphicFilter().rfind("All (*.bmp;*.ico;*.oth)|*.bmp;*.ico;*.oth", 0), 0u);

    TBitmap source(5, 3, pf24bit);
    source.Canvas()->SetPixel(2, 1, clRed);
    // The picture goes to a second path, the temporary name plus ".oth". Both are removed at the
    // end, where cutting off 4 characters gives the first name back.
    const std::string path = rtl::CreateTempFile("picture") + ".oth";
    source.SaveToFile(path);
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    picture.LoadFromFile(path);
    EXPECT_NE(dynamic_cast<TOtherGraphic*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_EQ(picture.Bitmap()->Canvas()->Pixel(2, 1), clRed);
    EXPECT_GE(changes, 1);

    // The file is still on disk, so the error below can come only from the missing registry entry.
    TPicture::UnregisterGraphicClass(&GraphicClassOf<TOtherGraphic>);
    try {
        picture.LoadFromFile(path);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.oth)");
    }
    std::remove(path.c_str());
    std::remove(path.substr(0, path.size() - 4).c_str());
}

TEST_F(PictureTest, AnIconBecomesABitmapWhenAskedForOne) {
    TBitmap colour(4, 4, pf24bit);
    colour.Canvas()->Brush()->SetColor(clBlue);
    colour.Canvas()->FillRect(Rect(0, 0, 4, 4));
    TIcon icon;
    icon.SetBitmaps(colour, nullptr);
    TPicture picture;
    picture.Assign(&icon);
    ASSERT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
    // Assign has to make a copy: the picture holds an icon of its own, not the local one.
    EXPECT_NE(picture.Graphic(), &icon);
    EXPECT_EQ(picture.Bitmap()->Canvas()->Pixel(1, 1), clBlue);
    TPicture copy;
    copy.Assign(&picture);
    EXPECT_EQ(copy.Bitmap()->Canvas()->Pixel(3, 3), clBlue);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Graphic(), nullptr);
}

} // namespace
} // namespace ui
