/*
 * Gives the docking code its shared helpers for window events, unique names, z-order, the drag
 * hint, binary stream values and image-shaped regions. Most of them are free functions that keep
 * no state between calls. The hint functions are the exception: they share one function-local
 * static keeper, which remembers the window, its text and its point, and learns through a free
 * notification when the window is destroyed. The stream readers and writers come in pairs and must
 * stay byte for byte symmetric, because one reads back what the other wrote.
 */
#include "docking/stream/vzDockUtils.h"

#include "platform/data/Component.h"

#include "platform/ui/canvas/Bitmap.h"
#include "platform/ui/canvas/ImageList.h"
#include "platform/ui/desktop/WindowPlacement.h"
#include "platform/ui/windows/Application.h"

#include <cmath>
#include <limits>
#include <utility>

namespace docking {

// Replaces any earlier watcher, so a filter follows one window at a time. The handlers are looked
// up when an event arrives, so they may be set before or after this call.
void TvzWindowEventFilter::Attach(ui::HWND window) {
    Detach();
    watcher_ = std::make_unique<ui::TWindowWatcher>(window, [this](ui::TWindowEvent event) {
        const auto report = [this](const std::function<void(TvzWindowEventFilter*)>& handler) {
            if (handler) handler(this);
        };
        switch (event) {
        case ui::weMove:
            report(OnMove);
            break;
        case ui::weResize:
            report(OnSize);
            break;
        case ui::weDestroy:
            report(OnDestroy);
            break;
        default:
            break;
        }
    });
}

// Takes the lowest free number: with Panel1 and Panel3 present, "Panel" gives Panel2. Without an
// owner nothing can clash, so 1 is used at once.
std::string UniqueName(const std::string& base, const ui::TComponent* owner) {
    if (!owner) return base + "1";
    for (int64_t n = 1; n < std::numeric_limits<int32_t>::max(); ++n) {
        std::string candidate = base + std::to_string(n);
        if (!owner->FindComponent(candidate)) return candidate;
    }
    throw rtl::EAssertionFailed("TvzEmptyDesigner.UniqueName failed to find unique component name");
}

void GuardEvent(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        data::HandleApplicationException(std::current_exception());
    }
}

int Distance(ui::TPoint a, ui::TPoint b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return static_cast<int>(std::lround(std::sqrt(dx * dx + dy * dy)));
}

// The range test comes before the cast, so a number read from storage that matches no state never
// becomes an enum value.
ui::TWindowState StoredWindowState(int state) {
    return state >= ui::wsNormal && state <= ui::wsMaximized ? static_cast<ui::TWindowState>(state)
                                                             : ui::wsNormal;
}

namespace {

// A control counts as holding itself, which ZOrderCompare relies on when one of its two controls
// is a direct child of the common parent.
bool Holds(const ui::TControl* outer, const ui::TControl* inner) {
    for (; inner; inner = inner->Parent())
        if (inner == outer) return true;
    return false;
}

// The hint window, owned by the application; it forgets the window when the window goes.
class THintKeeper : public ui::TComponent {
public:
    THintKeeper() : ui::TComponent(nullptr) {}
    ~THintKeeper() override { Forget(); }
    ui::THintWindow* window = nullptr;
    ui::TPoint point{-1, -1};
    std::string text;
    bool showing = false;
    void Keep(ui::THintWindow* hint) {
        window = hint;
        window->FreeNotification(this);
    }
    void Forget() {
        if (window) window->RemoveFreeNotification(this);
        window = nullptr;
        showing = false;
    }

protected:
    // The application may destroy the hint window first; dropping the pointer here keeps later
    // calls from touching a dead window and lets ShowDockHint create a new one.
    void Notification(ui::TComponent* component, ui::TOperation operation) override {
        ui::TComponent::Notification(component, operation);
        if (operation == ui::opRemove && component == window) {
            window = nullptr;
            showing = false;
        }
    }
};

THintKeeper& HintKeeper() {
    static THintKeeper keeper;
    return keeper;
}

} // namespace

int ZOrderCompare(const ui::TControl* a, const ui::TControl* b) {
    if (!a || !b || a == b) return 0;
    for (const ui::TControl* up = a; up; up = up->Parent()) {
        if (up == b) return 1; // a window lies above the one that holds it
        const auto* host = dynamic_cast<const ui::TWinControl*>(up);
        // Climbing from `a`, the first host that also holds `b` is the nearest common one, so no
        // single child of it can hold both.
        if (!host || !Holds(host, b)) continue;
        // The highest index counts as topmost, so the first child found to hold either control
        // decides. With children p and q in that order, `a` in p and `b` in q, q is met first and
        // the result is -1.
        for (int i = host->ControlCount() - 1; i >= 0; --i) {
            const ui::TControl* child = host->Controls(i);
            if (Holds(child, a)) return 1;
            if (Holds(child, b)) return -1;
        }
        return 0;
    }
    return 0;
}

void ShowDockHint(ui::TPoint screen, const std::string& text) {
    THintKeeper& keeper = HintKeeper();
    if (text.empty()) return HideDockHint();
    // Repeated calls during a drag stop here, so the window is not activated again for an
    // unchanged hint.
    if (keeper.showing && screen == keeper.point && text == keeper.text) return;
    if (!ui::Application) return;
    if (!keeper.window) keeper.Keep(new ui::THintWindow(ui::Application));
    keeper.point = screen;
    keeper.text = text;
    const int maxWidth = ui::Screen ? ui::Screen->Width() : 1024;
    const ui::TRect rect = keeper.window->CalcHintRect(maxWidth, text, nullptr);
    keeper.window->SetColor(ui::Application->HintColor());
    keeper.window->ActivateHint(ui::OffsetRect(rect, screen.X, screen.Y), text);
    keeper.showing = true;
}

void HideDockHint() {
    THintKeeper& keeper = HintKeeper();
    // Only the handle is released; the window object stays with the keeper for the next hint.
    if (keeper.window && keeper.showing) keeper.window->ReleaseHandle();
    keeper.showing = false;
}

ui::THintWindow* DockHintWindow() {
    return HintKeeper().showing ? HintKeeper().window : nullptr;
}

ui::TRect NormalBounds(ui::TCustomForm& form) {
    ui::TWindowPlacement placement;
    // The placement is asked for only when the form is maximised; if that call fails, the current
    // bounds serve instead.
    return form.WindowState() == ui::wsMaximized && ui::GetWindowPlacement(form.Handle(), placement)
               ? placement.rcNormalPosition
               : form.BoundsRect();
}

namespace {

void WriteUInt32(rtl::TStream& stream, uint32_t value) {
    // Shifting the bytes out by hand fixes the order whatever the machine's own: 258 is written as
    // 2, 1, 0, 0.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(rtl::TStream& stream) {
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    // The top byte is widened to unsigned before its shift, since a value of 128 or more would not
    // fit a signed int there. Four bytes of 255 give -1.
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

void WriteStreamString(rtl::TStream& stream, const std::string& text) {
    WriteUInt32(stream, static_cast<uint32_t>(text.size()));
    stream.WriteString(text);
}

std::string ReadStreamString(rtl::TStream& stream) {
    const int32_t length = ReadInt32(stream);
    // A negative length reads as an empty string, just like zero, and only the four length bytes
    // are consumed.
    if (length <= 0) return {};
    // A length beyond what the stream holds is refused before anything is allocated for it.
    if (length > stream.Size() - stream.Position()) throw rtl::EStreamError("Stream read error");
    std::string text(static_cast<std::size_t>(length), '\0');
    stream.ReadBuffer(text.data(), length);
    return text;
}

void WriteGuid(rtl::TStream& stream, const TGuid& guid) {
    stream.WriteBuffer(guid.data(), guid.size());
}

TGuid ReadGuid(rtl::TStream& stream) {
    TGuid guid{};
    stream.ReadBuffer(guid.data(), guid.size());
    return guid;
}

bool IsEmptyRegion(const ui::TRegion* region) {
    return !region || region->IsEmpty();
}

// A missing region and an existing but empty one differ here, although IsEmptyRegion treats them
// alike.
bool EqualRegions(const ui::TRegion* a, const ui::TRegion* b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}

ui::TRegion RegionFromImage(const ui::TCustomImageList& images, int index) {
    ui::TBitmap image;
    images.GetBitmap(index, &image);
    ui::TRegion region;
    for (int y = 0; y < image.Height(); ++y) {
        const auto* row = static_cast<const uint32_t*>(std::as_const(image).ScanLine(y));
        // Each run of pixels the mask lets through becomes one rectangle.
        for (int x = 0; x < image.Width();) {
            if ((row[x] >> 24) == 0) {
                ++x;
                continue;
            }
            // The run ends before x, matching the exclusive right edge: if only pixels 1 and 2 of
            // a row are opaque, the rectangle spans 1 to 3.
            const int start = x;
            while (x < image.Width() && (row[x] >> 24) != 0)
                ++x;
            region = region | ui::TRegion(ui::TRect{start, y, x, y + 1});
        }
    }
    return region;
}

} // namespace docking
