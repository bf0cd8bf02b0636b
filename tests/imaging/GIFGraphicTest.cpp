/*
 * Exercises the image as a complete graphic: loading and saving, progress reports, copying,
 * resizing, the clipboard, registration for a file extension and storage inside a form. Most tests
 * build a small image by hand and pass it through a stream, the clipboard or Assign into a second
 * image, then compare frame counts, sizes or saved bytes. Registration and the flags for rendering
 * on load and optimising before streaming are shared by the whole program, so a test changes them
 * for a limited stretch, and the default behaviour is measured before the flag is set.
 */
#include "imaging/uGIFImage.h"

#include "imaging/GIFTestSupport.h"

#include <gtest/gtest.h>

#include "platform/data/Published.h"
#include "platform/data/StoredForm.h"
#include "platform/rtl/ScopeExit.h"
#include "platform/ui/canvas/Picture.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "support/ErrorText.h"
#include "support/UiTest.h"

#include <memory>
#include <string>
#include <vector>

namespace imaging {
namespace {

using test::AddFrame;
using test::AddGreys;

class GIFGraphicTest : public uitest::UiTest {
protected:
    TGIFImage image;
    std::vector<std::pair<TProgressStage, int>> progress;

    // The handler stores into the fixture's list whichever image it is attached to, so a test can
    // watch an image of its own. Stage and percent are kept in the order of arrival; the other
    // arguments are ignored.
    void Watch(TGIFImage& watched) {
        watched.OnProgress = [this](const data::TPersistent*, TProgressStage stage, int percent, bool,
                                    const std::string&) { progress.emplace_back(stage, percent); };
    }
    // The first frame is 4 by 2 and the second 2 by 2, so the widest frame sets the limit for
    // narrowing the screen.
    void TwoFrames() {
        AddGreys(image.Header().ColorMap(), 4);
        AddFrame(image, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0});
        AddFrame(image, 2, 2, {1, 1, 1, 1});
    }
    // Two frames of one colour that differ in one pixel: optimised, the second keeps only that pixel.
    void FramesDifferingInOnePixel() {
        AddGreys(image.Header().ColorMap(), 4);
        std::vector<uint8_t> pixels(8 * 6, 1);
        AddFrame(image, 8, 6, pixels);
        // Row 2, column 3 of an 8-wide frame: 2 * 8 + 3 = 19.
        pixels[2 * 8 + 3] = 2;
        AddFrame(image, 8, 6, pixels);
    }
};

TEST_F(GIFGraphicTest, ANewImageIsEmptyAndCannotBeSaved) {
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_TRUE(image.Empty());
    rtl::TMemoryStream stream;
    // The text is checked as well as the type, because other failures throw GIFException too.
    try {
        image.SaveToStream(stream);
        FAIL() << "saved";
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Unsupported GIF version");
    }
}

TEST_F(GIFGraphicTest, ADamagedStreamStaysWhereItWasAndEndsAtZeroPercent) {
    TwoFrames();
    std::string bytes = test::SaveToBytes(image);
    bytes.resize(bytes.size() - 12); // cut inside the second frame's data
    rtl::TMemoryStream stream;
    stream.WriteString("xx" + bytes);
    // The image starts at offset 2, so a loader that went back to the start of the stream instead
    // of to where it began reading would fail the position check.
    stream.SetPosition(2);
    TGIFImage damaged;
    Watch(damaged);
    EXPECT_THROW(damaged.LoadFromStream(stream), GIFException);
    EXPECT_EQ(stream.Position(), 2);
    EXPECT_EQ(progress.front(), std::make_pair(psStarting, 0));
    // A failed load still reports psEnding, but with 0 instead of 100, so a listener can finish
    // its display and tell the two outcomes apart.
    EXPECT_EQ(progress.back(), std::make_pair(psEnding, 0));
}

TEST_F(GIFGraphicTest, LoadingAndSavingReportProgress) {
    TwoFrames();
    Watch(image);
    rtl::TMemoryStream stream;
    image.SaveToStream(stream);
    EXPECT_EQ(progress.back(), std::make_pair(psEnding, 100));
    // Entry 0 is psStarting and each frame adds one entry after it, so the second frame's report
    // is at index 2.
    EXPECT_EQ(progress[2], std::make_pair(psRunning, 100)); // after the second of two frames
    progress.clear();
    // Saving leaves the position behind the last byte, and loading reads from the current
    // position.
    stream.SetPosition(0);
    image.LoadFromStream(stream);
    // The image already held two frames; a count of 2 instead of 4 shows that loading replaces
    // them.
    EXPECT_EQ(image.Images().Count(), 2);
    EXPECT_EQ(progress.back(), std::make_pair(psEnding, 100));
}

TEST_F(GIFGraphicTest, CopyingKeepsOptionsAndHandlersButNotTheSpeed) {
    TwoFrames();
    image.PaintOptions = {pntAnimate};
    image.ReductionMethod = redGray4;
    image.AnimationSpeed = 300;
    image.ReductionBits = 3;
    int warnings = 0;
    image.OnCodecWarning = [&](const data::TPersistent*, int, const std::string&) { ++warnings; };
    Watch(image);
    TGIFImage copy;
    // Assign carries over the frames, PaintOptions and ReductionMethod. AnimationSpeed and
    // ReductionBits come out as 100 and 8 although the source has 300 and 3, and both handlers
    // stay unset in the copy.
    copy.Assign(&image);
    EXPECT_EQ(copy.Images().Count(), 2);
    EXPECT_EQ(copy.PaintOptions, TGIFPaintOptions{pntAnimate});
    EXPECT_EQ(copy.ReductionMethod, redGray4);
    EXPECT_EQ(copy.AnimationSpeed, 100);
    EXPECT_EQ(copy.ReductionBits, 8);
    EXPECT_FALSE(copy.OnCodecWarning);
    EXPECT_FALSE(copy.OnProgress);
    EXPECT_EQ(progress.back(), std::make_pair(psEnding, 100)); // reported through the source's handler
    // Comparing the saved bytes covers whatever a file records, such as tables, frames and
    // extensions, in one step.
    EXPECT_EQ(test::SaveToBytes(copy), test::SaveToBytes(image));
}

TEST_F(GIFGraphicTest, ABitmapBecomesAOneFrameImageOfItsSize) {
    ui::TBitmap bitmap(5, 3, ui::pf24bit);
    bitmap.Canvas()->Brush()->SetColor(ui::clBlue);
    bitmap.Canvas()->FillRect({0, 0, 5, 3});
    image.Assign(&bitmap);
    EXPECT_EQ(image.Images().Count(), 1);
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    ui::TBitmap back;
    back.Assign(&image);
    EXPECT_EQ(back.Width(), 5);
    // (4, 2) is the last pixel of a 5 by 3 picture, so lost rows or columns would show here.
    EXPECT_EQ(back.Canvas()->Pixel(4, 2), ui::clBlue);
    // AddFrame takes a wider type than graphics, so an unsuitable object is refused at run time
    // and not by the compiler.
    data::TComponent notAGraphic(nullptr);
    EXPECT_THROW(image.AddFrame(&notAGraphic), GIFException);
}

TEST_F(GIFGraphicTest, TheScreenCannotCutAFrameAndAnUnchangedSizeIsNoChange) {
    TwoFrames();
    int changes = 0;
    image.OnChange = [&](ui::TObject*) { ++changes; };
    EXPECT_THROW(image.SetWidth(3), GIFException);
    image.SetWidth(4);
    // The count covers both calls above: the refused width of 3, below the first frame's 4, and
    // the width that was already set.
    EXPECT_EQ(changes, 0);
    image.SetHeight(6);
    EXPECT_EQ(changes, 1);
}

TEST_F(GIFGraphicTest, DitheringFollowsThePaintOptions) {
    // With both options set, pntAutoDither wins over pntDither for this image, which has no
    // frames; pntDither alone turns dithering on.
    image.PaintOptions = {pntDither, pntAutoDither};
    EXPECT_FALSE(image.ShouldDither());
    image.PaintOptions = {pntDither};
    EXPECT_TRUE(image.ShouldDither());
    // The image hands out the bare cube of 216 colours, while a rendered frame's palette is filled
    // up to 256.
    EXPECT_EQ(image.Palette().size(), 216u);
}

TEST_F(GIFGraphicTest, TheClipboardGetsABitmapAndTheGIFStream) {
    TwoFrames();
    image.SaveToClipboard();
    ui::TClipboard& clipboard = ui::Clipboard();
    EXPECT_TRUE(clipboard.HasFormat(ui::CF_BITMAP));
    ASSERT_TRUE(clipboard.HasFormat(GIFClipboardFormat()));
    EXPECT_EQ(ui::GetClipboardFormatName(GIFClipboardFormat()), "GIF Image");
    TGIFImage pasted;
    pasted.LoadFromClipboardFormat(GIFClipboardFormat());
    // The GIF format carries both frames, which the bitmap placed beside it by the same call could
    // not.
    EXPECT_EQ(pasted.Images().Count(), 2);
    EXPECT_THROW(pasted.LoadFromClipboardFormat(ui::CF_TEXT), GIFException);

    ui::TBitmap bitmap(3, 2, ui::pf24bit);
    bitmap.Canvas()->Brush()->SetColor(ui::clRed);
    bitmap.Canvas()->FillRect({0, 0, 3, 2});
    clipboard.SetBitmap(bitmap);
    // The image still holds the two frames pasted before, so the count of 1 below also shows that
    // pasting replaces and does not append.
    pasted.LoadFromClipboardFormat(ui::CF_BITMAP);
    ASSERT_EQ(pasted.Images().Count(), 1) << "a pasted bitmap is one frame";
    EXPECT_EQ(pasted.Width(), 3);
    EXPECT_EQ(pasted.Height(), 2);
    ui::TBitmap back;
    back.Assign(&pasted);
    EXPECT_EQ(back.Canvas()->Pixel(2, 1), ui::clRed);
}

TEST_F(GIFGraphicTest, PicturesLoadGIFFilesOnceRegistered) {
    RegisterGIFImage();
    EXPECT_NE(ui::TPicture::ClassForExtension("gif"), nullptr);
    // Registration outlives the test unless it is undone, and later tests would then find the
    // extension taken.
    UnregisterGIFImage();
    EXPECT_EQ(ui::TPicture::ClassForExtension("gif"), nullptr);
}

TEST_F(GIFGraphicTest, FramesAreRenderedAsTheyAreReadOnlyWhenAsked) {
    TwoFrames();
    const std::string bytes = test::SaveToBytes(image);
    TGIFImage plain;
    test::LoadFromBytes(plain, bytes);
    EXPECT_FALSE(plain.Images().Frame(0)->HasRenderedBitmap());

    // The flag has to be set before loading, because the frames are rendered while they are being
    // read. Both images come from the same bytes, so the flag is the one difference between them.
    const rtl::FlagScope render(RenderFramesOnLoad);
    TGIFImage rendered;
    test::LoadFromBytes(rendered, bytes);
    ASSERT_EQ(rendered.Images().Count(), 2);
    EXPECT_TRUE(rendered.Images().Frame(0)->HasRenderedBitmap());
    EXPECT_TRUE(rendered.Images().Frame(1)->HasRenderedBitmap());
}

TEST_F(GIFGraphicTest, StreamingWithinAFormOptimisesFirstWhenAsked) {
    FramesDifferingInOnePixel();
    // Writes the image as a form would, then loads those bytes as an ordinary GIF, so the width is
    // that of the streamed frame and not of the frame in memory.
    const auto streamedSecondFrameWidth = [this] {
        rtl::TMemoryStream stream;
        image.WriteData(stream);
        TGIFImage back;
        test::LoadFromBytes(back, stream.Bytes());
        return back.Images().Frame(1)->Width();
    };
    EXPECT_EQ(streamedSecondFrameWidth(), 8);
    const rtl::FlagScope optimise(OptimizeBeforeStreaming);
    // The frames differ at (3, 2) alone, so the second shrinks from 8 columns to 1.
    EXPECT_EQ(streamedSecondFrameWidth(), 1);
}

// A component with a published picture, as a stored form holds one.
class PictureHolder : public data::TComponent, public data::IStreamedObject {
public:
    PictureHolder() : data::TComponent(nullptr) {}
    ui::TPicture& Picture() const { return picture_; }
    const data::TPropInfos& PropInfos() const override {
        // Built at the first call and shared by all holders. That works because the entry refers
        // to a member function and not to one particular object.
        static const data::TPropInfos props{
            data::PublishedObject<PictureHolder>("Picture", &PictureHolder::Picture)};
        return props;
    }

private:
    // Mutable because the published getter is const and yet returns a picture that loading must be
    // able to fill.
    mutable ui::TPicture picture_;
};

TEST_F(GIFGraphicTest, APictureInAStoredFormIsReadBackAsItsClassAndOptimisedWhenAsked) {
    RegisterGIFImage();
    // Runs on an early return from a failed ASSERT as well, so the registration does not leak into
    // other tests.
    const rtl::ScopeExit unregister([] { UnregisterGIFImage(); });
    FramesDifferingInOnePixel();
    // The written holder ends with the call, while the read one is handed to the caller. A pointer
    // taken from its picture is good as long as the caller keeps that holder.
    const auto readBack = [this] {
        PictureHolder written;
        written.Picture().SetGraphic(&image);
        auto read = std::make_unique<PictureHolder>();
        data::Load(*read, data::Stored(written));
        return read;
    };
    const auto plain = readBack();
    // The stored data names the class of the graphic, and reading looks that name up, which is why
    // the class had to be registered first.
    const auto* gif = dynamic_cast<const TGIFImage*>(plain->Picture().Graphic());
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->Images().Count(), 2);
    EXPECT_EQ(gif->Images().Frame(1)->Width(), 8);

    const rtl::FlagScope optimise(OptimizeBeforeStreaming);
    const auto optimised = readBack();
    EXPECT_EQ(dynamic_cast<const TGIFImage&>(*optimised->Picture().Graphic()).Images().Frame(1)->Width(), 1);

    PictureHolder empty;
    // A picture without a graphic is stored as no property at all, leaving the single zero byte.
    EXPECT_EQ(data::Stored(empty), std::string(1, '\0'));
    const std::string unknownClass = data::Form([](data::TWriter& w) {
        w.WritePropName("Picture.Data");
        // The data starts with the length of the class name and the name itself: one byte holding
        // 8, then the 8 letters of TUnknown, 9 bytes in all. The bytes after it look like a GIF,
        // but the name decides, so reading fails.
        w.WriteBinary(std::string("\x08TUnknown", 9) + "GIF89a");
    });
    EXPECT_EQ(testsupport::ErrorOf([&] { data::Load(empty, unknownClass); }),
              "EReadError: Invalid property value");
}

} // namespace
} // namespace imaging
