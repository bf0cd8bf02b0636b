/*
 * Saves objects and component trees to a binary stream and reads them back, driven by the property
 * tables the objects supply. A component is its class name, its name, a list of named properties
 * and a list of owned components. Properties the tables cannot handle go through DefineProperties,
 * which calls DefineProperty on whichever filer is at work. The writer leaves out values equal to
 * the ancestor's or, without an ancestor, to the default. The reader collects references to other
 * components by name and resolves them once the outermost read is done. Both sides must agree on
 * the order of values, so a change to one needs the same change to the other.
 */
#include "platform/data/Filer.h"

#include "platform/data/NameCompare.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeExit.h"

#include <bit>
#include <limits>
#include <utility>

namespace data {

namespace {

// Integers and lengths are little-endian.
template <class T>
T ReadLittleEndian(rtl::TStream& stream) {
    unsigned char bytes[sizeof(T)];
    stream.ReadBuffer(bytes, sizeof bytes);
    uint64_t value = 0;
    // Starts at the last byte, the most significant one, so the result does not depend on the
    // machine's byte order: 34 12 gives 0x1234. The cast to T then restores the sign, and a single
    // FF read as int8_t is -1.
    for (size_t i = sizeof(T); i-- > 0;)
        value = value << 8 | bytes[i];
    return static_cast<T>(value);
}

template <class T>
void WriteLittleEndian(rtl::TStream& stream, T value) {
    unsigned char bytes[sizeof(T)];
    // A negative value is sign-extended to 64 bits first, and its low bytes are the same two's
    // complement number in the narrower width: -2 as int16_t goes out as FE FF.
    auto bits = static_cast<uint64_t>(value);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(bits);
        bits >>= 8;
    }
    stream.WriteBuffer(bytes, sizeof bytes);
}

std::string ReadBytes(rtl::TStream& stream, int64_t count) {
    // A length beyond the stream is a damaged stream, not an allocation to try.
    if (count < 0 || count > stream.Size() - stream.Position()) throw rtl::EStreamError("Stream read error");
    std::string bytes(static_cast<size_t>(count), '\0');
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// The result points into the object's property table. ReadReference keeps such a pointer until the
// fixups are resolved, so a table must live at least that long.
const TPropInfo* FindProp(const TPersistent& instance, const std::string& name) {
    for (const TPropInfo& prop : GetPropInfos(instance))
        if (prop.name == name) return &prop;
    return nullptr;
}

const TPropInfos kNoProperties;

// An object property needs a way to reach the object, and other kinds need both a getter and a
// setter. What fails this test is skipped by the table loop of the writer and looked for among the
// stored properties by the reader.
bool StreamedByTheFramework(const TPropInfo& prop) {
    if (prop.kind == tkClass) return static_cast<bool>(prop.object);
    return prop.kind != tkWChar && prop.get && prop.set;
}

// The owned object a property path goes through ("Options" of "Options.FetchAll"), and the rest.
TPersistent* OwnedObjectOnPath(const TPersistent& instance, const std::string& path, std::string& rest) {
    // Splits at the first dot and leaves deeper levels to the recursion in ReadProperty: "A.B.C"
    // yields the object A and the rest "B.C". A null result also covers names such as
    // "Lines.Strings" where no owned object is called "Lines"; these are stored properties with a
    // dot in their name.
    const size_t dot = path.find('.');
    if (dot == std::string::npos) return nullptr;
    const TPropInfo* prop = FindProp(instance, path.substr(0, dot));
    if (!prop || prop->kind != tkClass || !prop->object || prop->refer) return nullptr;
    rest = path.substr(dot + 1);
    return prop->object(instance);
}

std::string ReferredName(const TPersistent* object) {
    // A null object and one that is not a component both give an empty name, as an unnamed
    // component does, so the writer treats the three alike.
    const auto* component = dynamic_cast<const TComponent*>(object);
    return component ? component->Name() : std::string();
}

bool SameLines(const rtl::TStringList& a, const rtl::TStringList& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

const TPropInfos& IStreamedObject::PropInfos() const {
    return kNoProperties;
}

const TPropInfos& GetPropInfos(const TPersistent& instance) {
    if (const auto* streamed = dynamic_cast<const IStreamedObject*>(&instance)) return streamed->PropInfos();
    return kNoProperties;
}

// ---- TReader ----

void TReader::DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc&, bool) {
    // DefineProperties offers its properties one after another, and only the one whose name was
    // just read from the stream may consume data. The flag is set after the call, because reading
    // a collection inside it uses the same two members for the items' properties.
    if (!propRead_ && read && name == propName_) {
        read(*this);
        propRead_ = true;
    }
}

// Peeks at the type byte by stepping back over it, so the stream must be able to seek. Callers use
// it to choose a reader that expects to find that byte still there.
TValueType TReader::NextValue() {
    const TValueType value = ReadValue();
    stream_.Seek(-1, rtl::soCurrent);
    return value;
}

TValueType TReader::ReadValue() {
    return static_cast<TValueType>(ReadLittleEndian<uint8_t>(stream_));
}

void TReader::InvalidValue() {
    throw EReadError("Invalid property value");
}

void TReader::CheckValue(TValueType expected) {
    if (ReadValue() != expected) InvalidValue();
}

// Accepts the four widths interchangeably, since the writer picks the width by the value and not
// by the property's type. The narrower ones are sign-extended.
int64_t TReader::ReadInteger() {
    switch (ReadValue()) {
    case vaInt8:
        return ReadLittleEndian<int8_t>(stream_);
    case vaInt16:
        return ReadLittleEndian<int16_t>(stream_);
    case vaInt32:
        return ReadLittleEndian<int32_t>(stream_);
    case vaInt64:
        return ReadLittleEndian<int64_t>(stream_);
    default:
        InvalidValue();
    }
}

bool TReader::ReadBoolean() {
    // The type byte is itself the value; no data follows it.
    const TValueType value = ReadValue();
    if (value != vaFalse && value != vaTrue) InvalidValue();
    return value == vaTrue;
}

std::string TReader::ReadBinary() {
    CheckValue(vaBinary);
    return ReadBytes(stream_, ReadLittleEndian<int32_t>(stream_));
}

void TReader::ReadBinary(rtl::TMemoryStream& stream) {
    // Reads everything before the target is cleared, so a damaged stream leaves the target as it
    // was. The position goes back to 0 so that the next reader starts at the first byte.
    std::string bytes = ReadBinary();
    stream.Clear();
    stream.WriteString(bytes);
    stream.SetPosition(0);
}

rtl::Variant TReader::ReadVariant() {
    // Looks without consuming, because ReadBoolean, ReadInteger and the string readers check the
    // type byte themselves. The cases handled here must therefore consume it on their own. An
    // unknown type ends in ReadString, which rejects it.
    switch (NextValue()) {
    case vaNil:
        ReadValue();
        return {};
    case vaNull:
        ReadValue();
        return rtl::Variant::Null();
    case vaFalse:
    case vaTrue:
        return ReadBoolean();
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        return ReadInteger();
    case vaDouble:
    case vaDate: {
        const bool date = ReadValue() == vaDate;
        const auto bits = ReadLittleEndian<uint64_t>(stream_);
        const auto value = std::bit_cast<double>(bits);
        return date ? rtl::Variant::FromDateTime(value) : rtl::Variant(value);
    }
    case vaWString:
        return ReadWideString();
    default:
        return ReadString();
    }
}

std::string TReader::ReadString() {
    switch (ReadValue()) {
    case vaString:
        return ReadBytes(stream_, ReadLittleEndian<uint8_t>(stream_));
    case vaLString:
        return ReadBytes(stream_, ReadLittleEndian<int32_t>(stream_));
    default:
        InvalidValue();
    }
}

rtl::WideString TReader::ReadWideString() {
    // Text stored as 8-bit is accepted too and converted from the ANSI code page.
    if (NextValue() != vaWString) return rtl::CodePageToUtf16(ReadString(), rtl::AnsiCodePage());
    ReadValue();
    // The stored length counts UTF-16 units, so 3 units take 6 bytes. Widening to 64 bits before
    // doubling keeps a large length from overflowing, and ReadBytes then checks it against the
    // stream.
    const std::string bytes = ReadBytes(stream_, int64_t{ReadLittleEndian<int32_t>(stream_)} * 2);
    rtl::WideString text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return text;
}

void TReader::ReadListBegin() {
    CheckValue(vaList);
}

void TReader::ReadListEnd() {
    CheckValue(vaNull);
}

void TReader::ReadProperties(TPersistent& instance) {
    ReadForm(dynamic_cast<TComponent*>(&instance), [&] { ReadPropertyList(instance); });
}

void TReader::ReadForm(TComponent* root, const std::function<void()>& read) {
    // A read inside another one joins it: the root stays that of the outermost read and references
    // wait for its end, when components further on in the stream have been read as well.
    if (reading_) return read();
    reading_ = true;
    root_ = root;
    const rtl::ScopeExit done([&] {
        reading_ = false;
        root_ = nullptr;
        fixups_.clear();
    });
    // An exception skips the resolving, and the scope exit still drops the collected references,
    // so the reader does not carry them into its next read.
    read();
    ResolveFixups();
}

void TReader::ReadPropertyList(TPersistent& instance) {
    // A property name is a one-byte length and its characters with no type byte before it, unlike
    // the strings read by ReadString.
    while (!EndOfList())
        ReadProperty(instance, ReadBytes(stream_, ReadLittleEndian<uint8_t>(stream_)));
    ReadListEnd();
}

void TReader::ReadProperty(TPersistent& instance, const std::string& name) {
    const TPropInfo* prop = FindProp(instance, name);
    std::string rest;
    if (!prop)
        if (TPersistent* owned = OwnedObjectOnPath(instance, name, rest)) return ReadProperty(*owned, rest);
    // A property in the table is read by its kind; anything else falls through to the stored
    // properties below.
    if (prop && StreamedByTheFramework(*prop)) {
        switch (prop->kind) {
        case tkClass:
            if (!prop->refer) InvalidValue(); // an owned object has no value of its own
            ReadReference(instance, *prop);
            break;
        case tkWString:
            prop->set(instance, ReadWideString());
            break;
        case tkLString:
            // 8-bit properties hold wide text as UTF-8, whereas text stored as 8-bit is passed on
            // unchanged.
            prop->set(instance, NextValue() == vaWString ? rtl::Utf16ToUtf8(ReadWideString()) : ReadString());
            break;
        case tkVariant:
            prop->set(instance, ReadVariant());
            break;
        case tkEnumeration:
            // Booleans share this kind with enumerations and have type bytes of their own; other
            // values are read as integers by the default case.
            if (NextValue() == vaFalse || NextValue() == vaTrue) {
                prop->set(instance, ReadBoolean());
                break;
            }
            [[fallthrough]];
        default:
            prop->set(instance, ReadInteger());
        }
        return;
    }
    // Prepares the match made in DefineProperty. If none of the object's stored properties takes
    // the name, the flag stays false and the read fails, since the length of the unknown value
    // cannot be told.
    propName_ = name;
    propRead_ = false;
    if (auto* streamed = dynamic_cast<IStreamedObject*>(&instance)) streamed->DefineProperties(*this);
    if (!propRead_) throw EReadError(rtl::Format("Property %s does not exist", name));
}

void TReader::ReadReference(TPersistent& instance, const TPropInfo& prop) {
    switch (ReadValue()) {
    case vaNil:
        prop.refer(instance, nullptr);
        break;
    case vaIdent:
        // The component named may not have been reached yet, so only the name is noted. The object
        // and its property entry must stay alive until ResolveFixups runs.
        fixups_.push_back({&instance, &prop, ReadBytes(stream_, ReadLittleEndian<uint8_t>(stream_))});
        break;
    default:
        InvalidValue();
    }
}

void TReader::ResolveFixups() {
    // A name is looked for in the form read and beside it, among its owner's components.
    const auto find = [this](const std::string& name) -> TComponent* {
        // Without a component as root there is nowhere to search. Otherwise the root itself comes
        // first, then what it owns, then its owner's components, so a name inside the form wins
        // over the same name beside it.
        if (!root_) return nullptr;
        if (SameName(root_->Name(), name)) return root_;
        if (TComponent* owned = root_->FindComponent(name)) return owned;
        return root_->Owner() ? root_->Owner()->FindComponent(name) : nullptr;
    };
    // A name that is not found leaves the property as it was, without an error.
    for (const TFixup& fixup : fixups_)
        if (TComponent* component = find(fixup.name)) fixup.prop->refer(*fixup.instance, component);
}

// The caller supplies the object for each index, which lets it create items or hand out existing
// ones. Each item is a property list between its own begin and end marks.
void TReader::ReadCollection(const std::function<TPersistent&(int index)>& item) {
    // The items' properties are read while the collection's own stored property is being read.
    const std::string propName = propName_;
    CheckValue(vaCollection);
    for (int index = 0; !EndOfList(); ++index) {
        ReadListBegin();
        ReadPropertyList(item(index));
    }
    ReadListEnd();
    // Gives the members back to the outer property; DefineProperty marks that one as read when
    // this call returns.
    propName_ = propName;
    propRead_ = false;
}

void TReader::ReadCollection(TCollection& collection) {
    collection.BeginUpdate();
    // Runs on an exception too, so a failed read cannot leave the collection locked in an update.
    const rtl::ScopeExit endUpdate([&] { collection.EndUpdate(); });
    collection.Clear();
    ReadCollection([&](int) -> TPersistent& { return *collection.Add(); });
}

void TReader::ReadComponent(TComponent& component) {
    // A component already loading belongs to an outer load, which will finish or cancel it; here
    // the two steps are taken only by the call that began them.
    const bool load = !component.ComponentState().Contains(csLoading);
    if (load) component.BeginLoading();
    // A read that failed applies nothing held back, and leaves nothing loading either.
    rtl::UndoGuard failed([&] {
        if (load) component.CancelLoading();
    });
    ReadForm(&component, [&] {
        ReadString(); // the class and the name of a component the caller chose
        ReadString();
        ReadComponentData(component);
    });
    // References are resolved by now unless an outer read is still going on, so EndLoading comes
    // after them. The guard is dismissed first because loading must be either cancelled or ended,
    // not both.
    failed.Dismiss();
    if (load) component.EndLoading();
}

void TReader::ReadComponentData(TComponent& component) {
    ReadPropertyList(component);
    while (!EndOfList()) {
        const std::string className = ReadString();
        const std::string name = ReadString();
        TComponent* owned = component.FindComponent(name);
        // Owned components are not created here: one of that name and exactly that class must
        // already exist in the component being filled.
        if (!owned || owned->ClassName() != className)
            throw EReadError(rtl::Format("Component %s not found", name));
        ReadComponentData(*owned);
    }
    ReadListEnd();
}

// ---- TWriter ----

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& write,
                             bool hasData) {
    // Nothing is written without data, not even the name, since a name in the stream must be
    // followed by a value.
    if (!hasData || !write) return;
    WritePropName(name);
    write(*this);
}

void TWriter::WriteValue(TValueType value) {
    WriteLittleEndian<uint8_t>(stream_, value);
}

// Uses the narrowest width that holds the value: 100 takes one byte, 200 needs two because int8_t
// ends at 127, and 40000 needs four because int16_t ends at 32767.
void TWriter::WriteInteger(int64_t value) {
    if (value >= std::numeric_limits<int8_t>::min() && value <= std::numeric_limits<int8_t>::max()) {
        WriteValue(vaInt8);
        WriteLittleEndian(stream_, static_cast<int8_t>(value));
    } else if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()) {
        WriteValue(vaInt16);
        WriteLittleEndian(stream_, static_cast<int16_t>(value));
    } else if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        WriteValue(vaInt32);
        WriteLittleEndian(stream_, static_cast<int32_t>(value));
    } else {
        WriteValue(vaInt64);
        WriteLittleEndian(stream_, value);
    }
}

void TWriter::WriteBinary(const std::string& bytes) {
    WriteValue(vaBinary);
    WriteLittleEndian(stream_, static_cast<int32_t>(bytes.size()));
    stream_.WriteString(bytes);
}

void TWriter::WriteVariant(const rtl::Variant& value) {
    switch (value.Type()) {
    case rtl::varEmpty:
        WriteValue(vaNil);
        break;
    case rtl::varNull:
        WriteValue(vaNull);
        break;
    case rtl::varBoolean:
        WriteBoolean(value.AsBoolean());
        break;
    case rtl::varInt64:
        WriteInteger(value.AsInt64());
        break;
    case rtl::varUInt64:
        // Above the signed range only text holds it.
        if (value.AsUInt64() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            WriteString(value.AsString());
        else
            WriteInteger(value.AsInt64());
        break;
    case rtl::varDouble:
    case rtl::varDate:
        // Dates and plain numbers have the same eight bytes; the type byte alone tells ReadVariant
        // which of the two to make.
        WriteValue(value.Type() == rtl::varDate ? vaDate : vaDouble);
        WriteLittleEndian(stream_, std::bit_cast<uint64_t>(value.AsDouble()));
        break;
    case rtl::varDecimal: // exact only as its text
    case rtl::varString:
        WriteString(value.AsString());
        break;
    case rtl::varWideString:
        WriteWideString(value.AsWideString());
        break;
    case rtl::varArray:
        throw EWriteError("Unsupported variant type");
    }
}

void TWriter::WriteString(const std::string& value) {
    // A length of up to 255 fits the one-byte form; 256 bytes and more take the four-byte one.
    if (value.size() <= std::numeric_limits<uint8_t>::max()) {
        WriteValue(vaString);
        WriteLittleEndian(stream_, static_cast<uint8_t>(value.size()));
    } else {
        WriteValue(vaLString);
        WriteLittleEndian(stream_, static_cast<int32_t>(value.size()));
    }
    stream_.WriteString(value);
}

void TWriter::WriteWideString(const rtl::WideString& value) {
    WriteValue(vaWString);
    // The length is in UTF-16 units, not bytes, as ReadWideString expects.
    WriteLittleEndian(stream_, static_cast<int32_t>(value.size()));
    for (const char16_t c : value)
        WriteLittleEndian(stream_, static_cast<uint16_t>(c));
}

void TWriter::WritePropName(const std::string& name) {
    // Properties of owned objects stand in the list of the outer object under their full path:
    // with the prefix "Options." the name "FetchAll" becomes "Options.FetchAll".
    const std::string path = propPath_ + name;
    WriteLittleEndian(stream_, static_cast<uint8_t>(path.size()));
    stream_.WriteString(path);
}

void TWriter::WriteProperties(TPersistent& instance) {
    WritePropertyList(instance);
    WriteListEnd();
}

void TWriter::WriteObjectProperty(TPersistent& instance, const TPropInfo& prop) {
    TPersistent* object = prop.object(instance);
    const TPropInfo* inherited = Ancestor() ? FindProp(*Ancestor(), prop.name) : nullptr;
    const TPersistent* inheritedObject =
        inherited && inherited->object ? inherited->object(*Ancestor()) : nullptr;
    if (prop.refer) {
        // Only a named component can be found again.
        const std::string name = ReferredName(object);
        // References are compared by name, so the ancestor's component and its counterpart here
        // count as equal. With no ancestor, a reference to nothing matches the empty name and is
        // left out; where the ancestor does refer to something, it is written as vaNil to undo
        // that.
        if (name == ReferredName(inheritedObject)) return;
        WritePropName(prop.name);
        if (name.empty()) return WriteValue(vaNil);
        WriteValue(vaIdent);
        WriteLittleEndian(stream_, static_cast<uint8_t>(name.size()));
        stream_.WriteString(name);
        return;
    }
    // An owned object gets no list marks, only a longer path, and is compared with the ancestor's
    // object of the same property.
    if (object)
        WriteNested(inheritedObject, propPath_ + prop.name + ".", [&] { WritePropertyList(*object); });
}

void TWriter::WriteNested(const TPersistent* ancestor, std::string path, const std::function<void()>& write) {
    const TPersistent* outerAncestor = Ancestor();
    std::string outerPath = std::exchange(propPath_, std::move(path));
    // Puts the outer path and ancestor back even when writing throws, so the properties that
    // follow are not written under the wrong prefix.
    const rtl::ScopeExit restore([&] {
        SetAncestor(outerAncestor);
        propPath_ = std::move(outerPath);
    });
    SetAncestor(ancestor);
    write();
}

void TWriter::WritePropertyList(TPersistent& instance) {
    for (const TPropInfo& prop : GetPropInfos(instance)) {
        if (!StreamedByTheFramework(prop) || !prop.IsStored(instance)) continue;
        if (prop.kind == tkClass) {
            WriteObjectProperty(instance, prop);
            continue;
        }
        const rtl::Variant value = prop.get(instance);
        const TPropInfo* inherited = Ancestor() ? FindProp(*Ancestor(), prop.name) : nullptr;
        // Equality with the ancestor is checked before any default. A value that differs from it
        // is written even if it is empty or the default: with a default of 5 and an ancestor at 3,
        // a 5 must be written, or the 3 would remain after reading.
        if (inherited && inherited->get && inherited->get(*Ancestor()) == value) continue;
        switch (prop.kind) {
        case tkWString:
            if (!inherited && value.AsWideString().empty()) continue;
            WritePropName(prop.name);
            WriteWideString(value.AsWideString());
            break;
        case tkLString:
            if (!inherited && value.AsString().empty()) continue;
            WritePropName(prop.name);
            WriteString(value.AsString());
            break;
        case tkVariant:
            if (!inherited && value.IsEmpty()) continue;
            WritePropName(prop.name);
            WriteVariant(value);
            break;
        default:
            if (!inherited && value.AsInt64() == prop.defaultValue) continue;
            WritePropName(prop.name);
            if (value.Type() == rtl::varBoolean)
                WriteBoolean(value.AsBoolean());
            else
                WriteInteger(value.AsInt64());
        }
    }
    if (auto* streamed = dynamic_cast<IStreamedObject*>(&instance)) streamed->DefineProperties(*this);
}

void TWriter::WriteCollection(const std::vector<TPersistent*>& items) {
    // Each item is a list of its own: its names start afresh.
    WriteNested(nullptr, std::string(), [&] {
        WriteValue(vaCollection);
        for (TPersistent* item : items) {
            WriteListBegin();
            WriteProperties(*item);
        }
        WriteListEnd();
    });
}

void TWriter::WriteCollection(const TCollection& collection) {
    std::vector<TPersistent*> items;
    for (int i = 0; i < collection.Count(); ++i)
        items.push_back(collection.Items(i));
    WriteCollection(items);
}

void TWriter::WriteComponent(TComponent& component) {
    // Kept in a local because the loop below changes the current ancestor for every named
    // component; the scope exit gives the caller its own back.
    const TPersistent* ancestor = Ancestor();
    const rtl::ScopeExit restore([&] { SetAncestor(ancestor); });
    WriteString(component.ClassName());
    WriteString(component.Name());
    WriteProperties(component);
    const auto* ancestorComponent = dynamic_cast<const TComponent*>(ancestor);
    for (int i = 0; i < component.ComponentCount(); ++i) {
        TComponent& owned = *component.Components(i);
        if (owned.Name().empty()) continue; // made at run time: a form has no place for it
        // Components are paired with the ancestor's by name. One without a counterpart is written
        // against its defaults.
        SetAncestor(ancestorComponent ? ancestorComponent->FindComponent(owned.Name()) : nullptr);
        WriteComponent(owned);
    }
    WriteListEnd();
}

void DefineStrings(TFiler& filer, const std::string& name, rtl::TStringList& list,
                   const rtl::TStringList* ancestor) {
    // Serves both directions: a reader calls the first function, a writer the second. With an
    // ancestor, a list that was emptied still differs from it and is written as an empty list;
    // without one, an empty list is left out.
    filer.DefineProperty(
        name + ".Strings",
        [&list](TReader& reader) {
            rtl::TStringList lines;
            reader.ReadListBegin();
            while (!reader.EndOfList())
                lines.Add(reader.NextValue() == vaWString ? rtl::Utf16ToUtf8(reader.ReadWideString())
                                                          : reader.ReadString());
            reader.ReadListEnd();
            // The lines were gathered in a local list first, so a read that fails leaves the old
            // ones in place.
            const rtl::TUpdateBracket change(list);
            list.Clear();
            list.AddStrings(lines);
        },
        [&list](TWriter& writer) {
            writer.WriteListBegin();
            for (int i = 0; i < list.Count(); ++i)
                writer.WriteString(list[i]);
            writer.WriteListEnd();
        },
        ancestor ? !SameLines(list, *ancestor) : list.Count() > 0);
}

} // namespace data
