/*
 * Keeps one owned graphic and moves it between files, streams, copies and bitmaps with the help of
 * a program-wide table of formats. Loading a file looks up the factory by extension; copying and
 * stream reading make a trial object per entry and compare its class. Each of these prepares the
 * new graphic completely and then passes it to Hold, which connects its change notices and fires
 * OnChange. A load or copy that throws therefore leaves the old graphic in place.
 */
#include "platform/ui/canvas/Picture.h"

#include "platform/data/NameCompare.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace ui {

namespace {

struct FileFormat {
    std::string extension;
    std::string description;
    TGraphicClass graphicClass;
};

// Built on first use, so a registration made during static initialisation already finds the BMP
// and ICO entries in it.
std::vector<FileFormat>& Formats() {
    static std::vector<FileFormat> formats = {
        {"bmp", "Bitmaps", &GraphicClassOf<TBitmap>},
        {"ico", "Icons", &GraphicClassOf<TIcon>},
    };
    return formats;
}

// Gives the text after the last dot, or nothing when that dot belongs to a folder: "a/b.tar.gz"
// gives "gz", "dir.v2/readme" gives an empty string.
std::string ExtensionOf(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return fileName.substr(dot + 1);
}

} // namespace

// Erasing first keeps one entry per extension. The new entry goes to the end, which also sets its
// place in GraphicFilter.
void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
    auto& formats = Formats();
    std::erase_if(formats, [&](const FileFormat& f) { return data::SameName(f.extension, extension); });
    formats.push_back({extension, description, graphicClass});
}

// Compares factory addresses, so every extension registered with this factory goes at once.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
    std::erase_if(Formats(), [&](const FileFormat& f) { return f.graphicClass == graphicClass; });
}

TGraphicClass TPicture::ClassForExtension(const std::string& extension) {
    for (const FileFormat& f : Formats())
        if (data::SameName(f.extension, extension)) return f.graphicClass;
    return nullptr;
}

std::string TPicture::GraphicFilter() {
    std::string all;
    std::string each;
    for (const FileFormat& f : Formats()) {
        const std::string mask = "*." + f.extension;
        all += (all.empty() ? "" : ";") + mask;
        each += "|" + f.description + " (" + mask + ")|" + mask;
    }
    return "All (" + all + ")|" + all + each;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// Takes ownership and destroys the previous graphic, so pointers got earlier from Graphic() or
// Bitmap() dangle afterwards. The handler captures this picture and replaces any handler the
// graphic had. OnChange fires even when the picture is emptied.
void TPicture::Hold(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(const TGraphic* graphic) {
    if (!graphic) {
        Hold(nullptr);
        return;
    }
    // A copy of the same class: look the class up by what it answers to.
    std::unique_ptr<TGraphic> copy;
    for (const FileFormat& f : Formats()) {
        auto candidate = f.graphicClass();
        const TGraphic& made = *candidate;
        // Needs the exact dynamic type: a class derived from a registered one does not match its
        // base, which would lose the derived part.
        if (typeid(made) == typeid(*graphic)) {
            copy = std::move(candidate);
            break;
        }
    }
    if (!copy) throw EInvalidGraphic(rtl::Format("Cannot assign a %s to a TPicture", graphic->ClassName()));
    // The copy is finished before Hold frees the old graphic, so assigning a picture's own graphic
    // to it works.
    copy->Assign(graphic);
    Hold(std::move(copy));
}

// Converts at most once: later calls return the bitmap already held, without a change notice.
TBitmap* TPicture::Bitmap() {
    if (auto bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    if (graphic_ && !graphic_->Empty()) {
        bitmap->SetSize(graphic_->Width(), graphic_->Height());
        // Drawing must come before Hold, which destroys the source graphic.
        bitmap->Canvas()->Draw(0, 0, graphic_.get());
    }
    TBitmap* result = bitmap.get();
    Hold(std::move(bitmap));
    return result;
}

void TPicture::DefineProperties(data::TFiler& filer) {
    filer.DefineProperty(
        "Data",
        [this](data::TReader& reader) {
            rtl::TMemoryStream stream;
            reader.ReadBinary(stream);
            // The block is one length byte, the class name and then the graphic's own data.
            // ReadData continues from the stream position just after the name.
            uint8_t length = 0;
            stream.ReadBuffer(&length, 1);
            std::string className(length, '\0');
            stream.ReadBuffer(className.data(), length);
            for (const FileFormat& f : Formats()) {
                auto graphic = f.graphicClass();
                if (graphic->ClassName() != className) continue;
                graphic->ReadData(stream);
                return Hold(std::move(graphic));
            }
            throw data::EReadError("Invalid property value");
        },
        [this](data::TWriter& writer) {
            rtl::TMemoryStream stream;
            const std::string className = graphic_->ClassName();
            // One byte stores the length, so a class name may have at most 255 characters.
            const auto length = static_cast<uint8_t>(className.size());
            stream.WriteBuffer(&length, 1);
            stream.WriteString(className);
            graphic_->WriteData(stream);
            writer.WriteBinary(stream.Bytes());
        },
        graphic_ != nullptr);
}

void TPicture::LoadFromFile(const std::string& fileName) {
    const std::string extension = ExtensionOf(fileName);
    const TGraphicClass graphicClass = ClassForExtension(extension);
    if (!graphicClass) throw EInvalidGraphic(rtl::Format("Unknown picture file extension (.%s)", extension));
    auto graphic = graphicClass();
    graphic->LoadFromFile(fileName);
    Hold(std::move(graphic));
}

// An empty picture writes no file and raises nothing.
void TPicture::SaveToFile(const std::string& fileName) const {
    if (graphic_) graphic_->SaveToFile(fileName);
}

// Only the graphic is taken from another picture; OnChange stays as it was. Other source types are
// left to the base class.
void TPicture::Assign(const TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
    } else if (auto picture = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(picture->graphic_.get());
    } else if (auto graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(source);
    }
}

} // namespace ui
