/*
 * Keeps statement parameter values in one of two forms, chosen by the data type. Plain values stay
 * in the base class's raw value; blob and memo values live in a reference-counted blob, where the
 * raw value is a mere marker and objectNull_ tells NULL from empty. Setters that imply a type
 * therefore set it before they write the value. Copying from another TDAParam shares its blob,
 * while a field or a framework parameter has its value written into this parameter's own storage.
 * The last part maps parameters to their stored form and compares whole lists.
 */
#include "components/uDAParams.h"

#include "dataaccess/store/uBlob.h"
#include "dataaccess/store/uSharedObject.h"
#include "platform/data/FieldClasses.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

#include <cmath>

namespace components {

using namespace data;
using dataaccess::TBlob;

namespace {

constexpr char kNotSupported[] = "Data type is not supported";
// The raw value of a parameter whose value is an object.
constexpr char kObjectMarker[] = "Object";

bool IsStreamType(TFieldType type) {
    return type == ftBlob || type == ftMemo || type == ftOraBlob || type == ftOraClob;
}

} // namespace

// ---- TDAParam

TDAParam::TDAParam(TCollection* params) : TParam(params) {
    SetBound(true);
}

// In a destructor this reaches the FreeObject of this class, not an override, so a derived class
// must release what it adds itself.
TDAParam::~TDAParam() {
    FreeObject();
}

// Asserts when there is no value object or it is not a TBlob, so callers test IsObject or set a
// blob type first.
TBlob* TDAParam::Blob() const {
    auto* blob = dynamic_cast<TBlob*>(valueObject_);
    RTL_ASSERT(blob);
    return blob;
}

void TDAParam::SetBlobText(const std::string& text) {
    Blob()->SetAsString(text);
    objectNull_ = false;
}

void TDAParam::SetValueObject(dataaccess::TSharedObject* object) {
    FreeObject();
    valueObject_ = object;
    if (!object) return;
    object->AddRef();
    auto* blob = dynamic_cast<TBlob*>(object);
    // A blob of size 0 counts as NULL here, as does an object that is not a blob. Where an empty
    // value must stay distinct from NULL, the flag has to be set after this call, as Assign does.
    objectNull_ = !blob || blob->GetSize() == 0;
    SetRawValue(kObjectMarker);
}

void TDAParam::CreateObject() {
    RTL_ASSERT(!valueObject_);
    if (!IsBlobDataType(DataType())) return;
    // No AddRef here: the parameter keeps the blob it creates, whereas SetValueObject shares one
    // and adds a reference.
    valueObject_ = new TBlob(false);
    objectNull_ = true;
}

void TDAParam::FreeObject() {
    if (!valueObject_) return;
    valueObject_->Release();
    valueObject_ = nullptr;
}

void TDAParam::SetDataType(TFieldType type) {
    // Setting the same type again keeps the blob, its contents and the sub-type.
    if (type == DataType()) return;
    // The old type must be tested before the base class takes the new one. Going from ftBlob to
    // ftMemo thus releases the old blob and starts with a new one that is NULL; the contents are
    // not carried over.
    if (IsBlobDataType(DataType())) FreeObject();
    TParam::SetDataType(type);
    subType_ = 0;
    if (IsBlobDataType(type)) CreateObject();
}

rtl::Variant TDAParam::GetValue() const {
    if (!IsObject()) return TParam::GetValue();
    // An empty blob with objectNull_ false passes this test and yields an empty string.
    if (GetIsNull()) return rtl::Variant::Null();
    return rtl::Variant(Blob()->GetAsString());
}

void TDAParam::SetValue(const rtl::Variant& value) {
    if (!IsObject()) {
        TParam::SetValue(value);
    } else if (value.IsNull() || value.IsEmpty()) {
        Clear();
    } else if (value.Type() == rtl::varArray) {
        dataaccess::TBytes bytes;
        // Each array element is cut to its low 8 bits: 65 is stored as 65, 300 as 44.
        for (const rtl::Variant& item : value.AsArray())
            bytes.push_back(static_cast<uint8_t>(item.AsInt64()));
        Blob()->SetAsBytes(bytes);
        objectNull_ = false;
    } else {
        SetBlobText(value.AsString());
    }
    // Reached from each branch, so a parameter that was given NULL counts as bound too.
    SetBound(true);
}

bool TDAParam::GetIsNull() const {
    return IsObject() ? objectNull_ : TParam::GetIsNull();
}

void TDAParam::Clear() {
    if (!IsObject()) {
        TParam::Clear();
        return;
    }
    // The blob is emptied in place and stays attached, so another parameter sharing it through
    // Assign loses the contents as well.
    Blob()->Clear();
    objectNull_ = true;
}

std::string TDAParam::GetAsString() const {
    if (GetIsNull()) return {};
    if (IsObject()) return Blob()->GetAsString();
    const TFieldType type = DataType();
    // The whole part of the value is the day and the fraction the time: 45000.75 is cut to 45000,
    // which drops 18:00.
    if (type == ftDate) return rtl::DateTimeToString(std::floor(RawValue().AsDateTime()));
    // A date-time keeps its time of day.
    if (type == ftDateTime) return rtl::DateTimeToString(RawValue().AsDateTime());
    return TParam::GetAsString();
}

void TDAParam::SetAsString(const std::string& value) {
    if (IsObject()) {
        SetBlobText(value);
        SetBound(true);
    } else if (DataType() == ftWideString || DataType() == ftFixedWideChar) {
        // Wide types hold UTF-16 in the raw value, so the 8-bit text is converted from UTF-8
        // first.
        SetAsWideString(rtl::Utf8ToUtf16(value));
    } else {
        TParam::SetAsString(value);
    }
}

std::u16string TDAParam::AsWideString() const {
    if (GetIsNull()) return {};
    if (IsObject()) return Blob()->ReadAsWide();
    return RawValue().AsWideString();
}

void TDAParam::SetAsWideString(const std::u16string& value) {
    if (IsObject()) {
        Blob()->WriteAsWide(value);
        objectNull_ = false;
        SetBound(true);
    } else {
        // The data type stays as it is; the wide text just replaces the raw value.
        SetRawValue(rtl::Variant(value));
    }
}

int64_t TDAParam::AsLargeInt() const {
    // NULL reads as 0, so a caller that must tell the two apart has to test for NULL.
    return GetIsNull() ? 0 : GetValue().AsInt64();
}

void TDAParam::SetAsLargeInt(int64_t value) {
    // Leaving a blob type first makes SetValue store a number; otherwise it would be written into
    // the blob as text.
    SetDataType(ftLargeint);
    SetValue(rtl::Variant(value));
}

void TDAParam::SetAsBlob(const std::string& bytes) {
    // Creates the blob that the next line needs. An empty argument gives an empty value, not NULL.
    SetDataType(ftBlob);
    Blob()->SetAsBytes(dataaccess::TBytes(bytes.begin(), bytes.end()));
    objectNull_ = false;
    SetBound(true);
}

void TDAParam::SetAsMemo(const std::string& text) {
    SetDataType(ftMemo);
    SetBlobText(text);
    SetBound(true);
}

void TDAParam::SetText(const std::string& value) {
    if (IsObject())
        SetAsString(value);
    else
        TParam::SetText(value);
}

TBlob* TDAParam::GetBlobObject() {
    if (DataType() == ftUnknown) SetDataType(ftBlob);
    // The caller gets no reference of its own. Filling the blob directly does not touch
    // objectNull_, so the value reads as NULL until SetObjectNull(false) is called.
    return IsObject() ? dynamic_cast<TBlob*>(valueObject_) : nullptr;
}

void TDAParam::SetBlobObject(TBlob* blob) {
    FreeObject();
    // Calls the base class directly, since the override would create an empty blob that
    // SetValueObject then discards. That is why the old object and the sub-type are reset by hand.
    TParam::SetDataType(ftBlob);
    subType_ = 0;
    SetValueObject(blob);
}

TBlob* TDAParam::GetMemoObject() {
    if (DataType() == ftUnknown) SetDataType(ftMemo);
    return IsObject() ? dynamic_cast<TBlob*>(valueObject_) : nullptr;
}

void TDAParam::SetMemoObject(TBlob* blob) {
    FreeObject();
    // Bypasses the override for the same reason as SetBlobObject.
    TParam::SetDataType(ftMemo);
    subType_ = 0;
    SetValueObject(blob);
}

void TDAParam::Assign(const TPersistent* source) {
    // TDAParam is tested before TParam, its base; the other way round the blob, size and flags
    // would not be copied.
    if (const auto* param = dynamic_cast<const TDAParam*>(source)) {
        AssignParam(param);
        // The base class has a size of its own beside size_, so both are copied.
        TParam::SetSize(param->TParam::Size());
        size_ = param->size_;
        // Replaces the blob AssignParam may just have created with the source's, so both
        // parameters then use one object.
        SetValueObject(param->valueObject_);
        // Must follow SetValueObject, which would turn an empty but non-NULL blob into NULL.
        objectNull_ = param->objectNull_;
        nationalFlag_ = param->nationalFlag_;
    } else if (const auto* param = dynamic_cast<const TParam*>(source)) {
        AssignParam(param);
    } else if (const auto* field = dynamic_cast<const TField*>(source)) {
        AssignField(field);
    } else {
        TParam::Assign(source);
    }
}

void TDAParam::AssignParam(const TParam* param) {
    if (!param) return;
    SetDataType(param->DataType());
    // A framework parameter carries its blob data in the value, so SetValue writes it into the
    // blob here. From a TDAParam only the marker is copied, and Assign then shares the blob.
    if (param->IsNull())
        Clear();
    else if (IsObject() && !dynamic_cast<const TDAParam*>(param))
        SetValue(param->Value());
    else
        SetRawValue(param->RawValue());
    // Comes after the value because SetValue marks the parameter bound, even if the source is not.
    SetBound(param->Bound());
    SetName(param->Name());
    // A direction already set on this parameter wins over the source's.
    if (ParamType() == ptUnknown) SetParamType(param->ParamType());
}

void TDAParam::AssignField(const TField* field) {
    if (!field) return;
    // The value travels apart from the field, so AssignFieldValue can also be given a value other
    // than the current one, with the field supplying the type.
    AssignFieldValue(field, field->Value());
    SetName(field->FieldName());
}

void TDAParam::AssignFieldValue(const TField* field, const rtl::Variant& value) {
    if (!field) return;
    TFieldType type = field->DataType();
    if (const auto* stringField = dynamic_cast<const TStringField*>(field); stringField && type == ftString) {
        if (stringField->FixedChar()) type = ftFixedChar;
    } else if (type == ftMemo && field->Size() > 255) {
        // A size of 255 keeps ftMemo and its blob; from 256 on the text is held as a plain string.
        type = ftString;
    }
    // The type decides whether the value goes to a blob or to the raw value, so it is set first.
    SetDataType(type);
    if (value.IsNull())
        Clear();
    else
        SetValue(value);
}

void TDAParam::LoadFromStream(rtl::TStream& stream, TFieldType type) {
    if (!IsStreamType(type)) throw rtl::Exception(kNotSupported);
    SetDataType(type);
    // Loading starts at the beginning, wherever the caller left the stream.
    stream.SetPosition(0);
    // The Oracle types pass the check above, but get a blob only where a derived class accepts
    // them in IsBlobDataType.
    RTL_ASSERT_MSG(valueObject_, kNotSupported);
    Blob()->LoadFromStream(stream);
    // An empty stream gives an empty value, not NULL.
    objectNull_ = false;
    SetBound(true);
}

void TDAParam::AssignTo(TPersistent* dest) const {
    if (auto* field = dynamic_cast<TField*>(dest)) {
        // GetValue delivers the blob's contents, where the raw value would be the marker.
        field->SetValue(GetValue());
        return;
    }
    TParam::AssignTo(dest);
}

// ---- TDAParams

TDAParams::TDAParams(TPersistent* owner) : TParams(&ItemClassOf<TDAParam>, owner) {}

TDAParam* TDAParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
    // Created untyped so that the next call is a real type change: SetDataType returns early for
    // an equal type and would then create no blob.
    auto* param = static_cast<TDAParam*>(TParams::CreateParam(ftUnknown, name, paramType));
    param->SetDataType(dataType);
    return param;
}

void TDAParams::NotifyDisconnect() {
    for (int i = 0; i < Count(); ++i)
        if (dataaccess::TSharedObject* object = Items(i)->GetValueObject()) object->Disconnect();
}

void TDAParams::Update(TCollectionItem* item) {
    // Changes made while notification is off are dropped, not reported later.
    if (notifyUpdates_) TParams::Update(item);
}

void SetNullOrEmptyValue(TParam* param, bool isNull) {
    param->SetRawValue(isNull ? rtl::Variant::Null() : rtl::Variant(std::string()));
}

bool IsTextParamType(TFieldType type) {
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar;
}

// ---- Stored form

namespace {

// A stored code outside `first` .. `last` is a damaged form, not a type to take.
int64_t StoredCode(const rtl::Variant& value, int64_t first, int64_t last) {
    const int64_t code = value.AsInt64();
    // Both bounds are valid codes; the check comes before the cast to an enumeration.
    if (code < first || code > last) throw data::EReadError("Invalid property value");
    return code;
}

// The data layer's type codes are 16-bit.
constexpr int64_t kLastExtDataType = 0xFFFF;

} // namespace

const data::TPropInfos& TDAParam::PropInfos() const {
    using data::TPersistent;
    // Built once, on the first call, and shared by all parameters, so the accessors take the
    // object as an argument and capture no instance.
    static const data::TPropInfos props = [] {
        const auto self = [](const TPersistent& p) -> const TDAParam& {
            return static_cast<const TDAParam&>(p);
        };
        const auto edit = [](TPersistent& p) -> TDAParam& { return static_cast<TDAParam&>(p); };
        data::TPropInfos list;
        list.push_back(
            {"DataType", data::tkEnumeration,
             [=](const TPersistent& p) { return rtl::Variant(static_cast<int>(self(p).DataType())); },
             [=](TPersistent& p, const rtl::Variant& v) {
                 // Applying a type releases the current blob, so a type change must come before
                 // the value it belongs to.
                 edit(p).SetDataType(static_cast<TFieldType>(StoredCode(v, 0, data::kLastFieldType)));
             },
             [=](const TPersistent& p) { return self(p).StoreDataType(); }});
        list.push_back({"Name",
                        data::tkLString,
                        [=](const TPersistent& p) { return rtl::Variant(self(p).Name()); },
                        [=](TPersistent& p, const rtl::Variant& v) { edit(p).SetName(v.AsString()); },
                        {}});
        list.push_back({"NumericScale", data::tkInteger,
                        [=](const TPersistent& p) { return rtl::Variant(self(p).NumericScale()); },
                        [=](TPersistent& p, const rtl::Variant& v) {
                            edit(p).SetNumericScale(static_cast<int>(v.AsInt64()));
                        },
                        nullptr, 0});
        list.push_back(
            {"ParamType", data::tkEnumeration,
             [=](const TPersistent& p) { return rtl::Variant(static_cast<int>(self(p).ParamType())); },
             [=](TPersistent& p, const rtl::Variant& v) {
                 edit(p).SetParamType(static_cast<data::TParamType>(StoredCode(v, 0, data::ptResult)));
             },
             nullptr, data::ptUnknown});
        list.push_back({"Precision", data::tkInteger,
                        [=](const TPersistent& p) { return rtl::Variant(self(p).Precision()); },
                        [=](TPersistent& p, const rtl::Variant& v) {
                            edit(p).SetPrecision(static_cast<int>(v.AsInt64()));
                        },
                        nullptr, 0});
        list.push_back(
            {"Size", data::tkInteger, [=](const TPersistent& p) { return rtl::Variant(self(p).Size()); },
             [=](TPersistent& p, const rtl::Variant& v) { edit(p).SetSize(static_cast<int>(v.AsInt64())); },
             nullptr, 0});
        list.push_back({"Value", data::tkVariant, [=](const TPersistent& p) { return self(p).Value(); },
                        [=](TPersistent& p, const rtl::Variant& v) { edit(p).SetValue(v); },
                        [=](const TPersistent& p) { return self(p).StoreValue(); }});
        return list;
    }();
    return props;
}

void TDAParam::DefineProperties(data::TFiler& filer) {
    // Covers the codes above kLastFieldType, while DataType covers those up to it. The last
    // argument is the reverse of DataType's store condition, so a given type is written under one
    // of the two names.
    filer.DefineProperty(
        "ExtDataType",
        [this](data::TReader& reader) {
            SetDataType(static_cast<TFieldType>(
                StoredCode(reader.ReadInteger(), data::kLastFieldType + 1, kLastExtDataType)));
        },
        [this](data::TWriter& writer) { writer.WriteInteger(DataType()); }, !StoreDataType());
}

// Compares position by position, so the same parameters in another order are unequal. Sub-type,
// national flag, precision and scale take no part: lists that differ just in these count as equal.
bool TDAParams::IsEqual(const TDAParams& other) const {
    if (&other == this) return true;
    if (other.Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i) {
        const TDAParam& a = *Items(i);
        const TDAParam& b = *other.Items(i);
        if (a.Name() != b.Name() || a.DataType() != b.DataType() || a.ParamType() != b.ParamType() ||
            a.Size() != b.Size() || a.Bound() != b.Bound() || !(a.Value() == b.Value()))
            return false;
    }
    return true;
}

} // namespace components
