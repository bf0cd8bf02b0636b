// The stored form of objects' properties: values, type tags and filers.
#pragma once

#include "platform/data/Collection.h"
#include "platform/data/Component.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Utf.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace data {

// The framework's stored form of objects: a property is its name as a short string and a value, the
// value a type tag and its data; a list of properties ends with vaNull. Forms are built in code, so
// this serves the stored properties of the wide controls and of the data-access components.
RTL_DECLARE_EXCEPTION(EFilerError, rtl::EStreamError);
RTL_DECLARE_EXCEPTION(EReadError, EFilerError);
RTL_DECLARE_EXCEPTION(EWriteError, EFilerError);

enum TValueType : uint8_t {
    vaNull = 0, // end of a list
    vaList = 1, // values up to vaNull
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6, // 8-bit, length in one byte
    vaIdent = 7,  // a name, length in one byte: a component referred to
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,     // bytes, length in 32 bits
    vaLString = 12,    // 8-bit, length in 32 bits
    vaNil = 13,        // an Empty variant
    vaCollection = 14, // items, each a list of properties, up to vaNull
    vaDate = 17,       // a date-time as a 64-bit float
    vaWString = 18,    // UTF-16, length in characters in 32 bits
    vaInt64 = 19,
    vaDouble = 21,
};

// Kinds of published properties that the stored form distinguishes.
enum TTypeKind : uint8_t {
    tkInteger = 1,
    tkEnumeration = 3, // a Boolean as vaFalse or vaTrue, others as integers
    tkSet = 6,         // the mask of its members, as an integer
    tkClass = 7,       // an object: see TPropInfo::object
    tkWChar = 9,
    tkLString = 10,
    tkWString = 11,
    tkVariant = 12,
};

// A published property: integers and wide characters travel as integer variants, 8-bit and wide strings
// as text variants, variants as they are (a Null variant as vaNull, an Empty one as vaNil). Without a
// getter or setter the property cannot be read or written.
struct TPropInfo {
    static constexpr int64_t kNoDefault = 0x80000000;

    std::string name;
    TTypeKind kind;
    std::function<rtl::Variant(const TPersistent&)> get;
    std::function<void(TPersistent&, const rtl::Variant&)> set;
    std::function<bool(const TPersistent&)> stored; // none: always stored
    int64_t defaultValue = kNoDefault;
    // tkClass: the object the property holds. An owned object's properties are stored under
    // "<name>."; a component the instance only refers to (`refer` sets it) is stored by its name and
    // found among the components of the form being read once the whole form is read.
    std::function<TPersistent*(const TPersistent&)> object{};
    std::function<void(TPersistent&, TComponent*)> refer{};

    bool IsStored(const TPersistent& instance) const { return !stored || stored(instance); }
};
using TPropInfos = std::vector<TPropInfo>;

class TFiler;

// An object with a stored form: its class's published properties and the stored properties it adds.
class IStreamedObject {
public:
    virtual const TPropInfos& PropInfos() const;
    virtual void DefineProperties(TFiler& filer) {}

protected:
    ~IStreamedObject() = default;
};

// The published properties of an object's class; empty for an object without a stored form.
const TPropInfos& GetPropInfos(const TPersistent& instance);

class TReader;
class TWriter;

class TFiler {
public:
    using TReaderProc = std::function<void(TReader& reader)>;
    using TWriterProc = std::function<void(TWriter& writer)>;

    explicit TFiler(rtl::TStream& stream) : stream_(stream) {}
    virtual ~TFiler() = default;
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    // A stored property beside the published ones: the writer writes it when `hasData`, the reader
    // reads it when the stream holds it.
    virtual void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                                bool hasData) = 0;

    // The object the one being stored inherits from (an inherited form's component), or none.
    const TPersistent* Ancestor() const { return ancestor_; }
    void SetAncestor(const TPersistent* ancestor) { ancestor_ = ancestor; }

protected:
    rtl::TStream& stream_;

private:
    const TPersistent* ancestor_ = nullptr;
};

class TReader : public TFiler {
public:
    using TFiler::TFiler;

    void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                        bool hasData) override;

    // The type of the next value, not consumed.
    TValueType NextValue();
    TValueType ReadValue();
    // Up to 64 bits.
    int64_t ReadInteger();
    bool ReadBoolean();
    // 8-bit text of vaString or vaLString.
    std::string ReadString();
    // The bytes of vaBinary.
    std::string ReadBinary();
    // The bytes of vaBinary as the whole of `stream`, to be read from its start.
    void ReadBinary(rtl::TMemoryStream& stream);
    // Any value WriteVariant writes.
    rtl::Variant ReadVariant();
    // vaWString, or 8-bit text widened from the default code page.
    rtl::WideString ReadWideString();
    void ReadListBegin();
    bool EndOfList() { return NextValue() == vaNull; }
    void ReadListEnd();
    // The properties of an object up to the end of its list; raises EReadError "Property %s does not
    // exist" for a name neither published nor defined. The properties read before an error stay.
    void ReadProperties(TPersistent& instance);
    // A collection's items, each read into item(its index).
    void ReadCollection(const std::function<TPersistent&(int index)>& item);
    // The items in place of the collection's present ones, as one change.
    void ReadCollection(TCollection& collection);
    // What WriteComponent wrote, read into the component and the ones it owns; forms are built in code,
    // so a stored component that is not there raises EReadError "Component %s not found". The
    // components are loading meanwhile and told Loaded at the end, after references are resolved.
    void ReadComponent(TComponent& component);

private:
    // A reference read before the component it names may be.
    struct TFixup {
        TPersistent* instance;
        const TPropInfo* prop;
        std::string name;
    };

    [[noreturn]] static void InvalidValue();
    void CheckValue(TValueType expected);
    // The outermost read resolves the references once everything is read; `root` holds the names.
    void ReadForm(TComponent* root, const std::function<void()>& read);
    void ReadPropertyList(TPersistent& instance);
    // `name` may be a path through owned objects ("Options.FetchAll").
    void ReadProperty(TPersistent& instance, const std::string& name);
    void ReadReference(TPersistent& instance, const TPropInfo& prop);
    void ResolveFixups();
    // A component's properties and the components it owns, after its class name and name.
    void ReadComponentData(TComponent& component);

    std::string propName_; // the stored property being read
    bool propRead_ = false;
    bool reading_ = false;
    TComponent* root_ = nullptr;
    std::vector<TFixup> fixups_;
};

class TWriter : public TFiler {
public:
    using TFiler::TFiler;

    void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                        bool hasData) override;

    void WriteValue(TValueType value);
    // In the fewest bytes that hold it.
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
    void WriteString(const std::string& value);
    void WriteWideString(const rtl::WideString& value);
    void WriteBinary(const std::string& bytes);
    // An array has no stored form: EWriteError "Unsupported variant type".
    void WriteVariant(const rtl::Variant& value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    // Inside an owned object's properties the name gets the path to it ("Options.").
    void WritePropName(const std::string& name);
    // The published properties that differ from the ancestor's (or their default), the defined ones,
    // and the end of the list.
    void WriteProperties(TPersistent& instance);
    // Each item's properties whole, not against an ancestor.
    void WriteCollection(const std::vector<TPersistent*>& items);
    void WriteCollection(const TCollection& collection);
    // The component's class name, name and properties, then each named component it owns the same way
    // (against the ancestor's component of that name), and the end of the list.
    void WriteComponent(TComponent& component);

private:
    void WritePropertyList(TPersistent& instance);
    void WriteObjectProperty(TPersistent& instance, const TPropInfo& prop);
    // `write` against another ancestor and under another name path, both restored afterwards.
    void WriteNested(const TPersistent* ancestor, std::string path, const std::function<void()>& write);

    std::string propPath_;
};

// A string list stored as "<name>.Strings", a list of its lines: written when they differ from the
// ancestor's (without one: when there are any); read as one change of the list.
void DefineStrings(TFiler& filer, const std::string& name, rtl::TStringList& list,
                   const rtl::TStringList* ancestor);

} // namespace data
