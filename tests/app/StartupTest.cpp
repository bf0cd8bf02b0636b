/*
 * Runs the program's unit initialization once and then looks up what it must leave behind: the GIF
 * picture class and clipboard format, the cursors, the application title and the codec's switches.
 */
#include "app/shell/uStartup.h"

#include "imaging/uAppUtils.h"
#include "imaging/uGIFImage.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Picture.h"
#include "platform/ui/dragdrop/Clipboard.h"
#include "platform/ui/windows/Application.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace app {
namespace {

// Whether any registered clipboard format carries the name, without registering it.
bool ClipboardFormatExists(const std::string& name) {
    // Goes by number through the first 4096 registered formats; a name registered beyond them
    // would count as missing.
    for (ui::TClipboardFormat format = ui::kFirstRegisteredFormat; format < ui::kFirstRegisteredFormat + 4096;
         ++format)
        if (ui::GetClipboardFormatName(format) == name) return true;
    return false;
}

class StartupTest : public uitest::UiTest {};

TEST_F(StartupTest, TheUnitsRegisterTheGIFPictureAndTheCursorsAndTitleTheProgram) {
    // Made before the units are initialized, since the title they set is read back from it.
    const ui::TApplication application;
    InitializeUnits();

    const ui::TGraphicClass gif = ui::TPicture::ClassForExtension("gif");
    ASSERT_NE(gif, nullptr);
    // The class is a factory: calling it makes a temporary picture that lives just long enough for
    // the cast to tell its type.
    EXPECT_NE(dynamic_cast<imaging::TGIFImage*>(gif().get()), nullptr);
    EXPECT_TRUE(ClipboardFormatExists("GIF Image"));
    EXPECT_NE(ui::ScreenCursors().Get(imaging::crUxHand), nullptr);
    EXPECT_NE(ui::ScreenCursors().Get(imaging::crUxDrag), nullptr);
    EXPECT_EQ(ui::ScreenCursors().Get(14000), ui::ScreenCursors().Get(imaging::crUxHand));
    EXPECT_EQ(application.Title(), "Veltrane");
    // The codec's process-wide switches stay at what the program leaves them.
    EXPECT_FALSE(imaging::RenderFramesOnLoad);
    EXPECT_FALSE(imaging::OptimizeBeforeStreaming);
}

} // namespace
} // namespace app
