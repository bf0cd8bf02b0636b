/*
 * Checks how wide-text dataset fields turn stored bytes into UTF-16 and back, for a string column
 * and a memo. The fixture puts one record into an in-memory store, opens the dataset on it and
 * keeps the two typed fields; the tests then change the encoding mode, raw access, handlers or
 * edit mask on the live field and read or write through it. Writes need the dataset in edit state
 * first. Tests whose expectations depend on the ANSI code page pin it to 1252 for their duration.
 * The last tests call the mask formatter directly and read text from a live server.
 */
#include "widecontrols/uUcDB.h"

#include "components/ComponentsTestSupport.h"
#include "components/uMemDataSet.h"
#include "components/uMyQuery.h"
#include "dataaccess/store/uFieldDesc.h"
#include "dataaccess/store/uMemData.h"
#include "platform/data/StoredForm.h"
#include "support/ErrorText.h"
#include "support/TestServer.h"
#include "widecontrols/AnsiCodePageScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace widecontrols {
namespace {

using testsupport::ErrorMessageOf;

// One row of a text column S (20 bytes) and a memo M, holding the given bytes (Null for none).
class TextRowStore : public dataaccess::TMemData {
public:
    TextRowStore(rtl::Variant text, rtl::Variant memo) : row_{std::move(text), std::move(memo)} {}

protected:
    void InternalInitFields() override {
        for (const auto& [name, type] : {std::pair{"S", dataaccess::dtString}, {"M", dataaccess::dtMemo}}) {
            auto field = GetFieldDescClass()();
            field->FieldName = field->ServerName = name;
            field->TypeCode = type;
            // The string takes one byte more in the record than its 20-byte length, while the
            // memo's slot holds a reference, so its value length is 0.
            field->ValueLength = type == dataaccess::dtString ? 20 : 0;
            field->ByteSize = type == dataaccess::dtString ? 21 : dataaccess::kReferenceSize;
            Fields().Add(std::move(field));
        }
    }

    // Builds the single record in a buffer that this method creates and disposes of. The fields
    // are set up before the buffer is made, and the complex ones are created before any value is
    // written, since the memo is kept by reference.
    void InternalOpen() override {
        InitFields();
        void* record = NewRecordBuffer();
        InitRecord(record);
        CreateComplexFields(record, true);
        // Field numbers start at 1 and row_ at 0, hence i + 1. A Null is skipped, which leaves the
        // field as InitRecord set it; NullAndRawVariants relies on that reading as Null.
        for (int i = 0; i < 2; ++i)
            if (!row_[i].IsNull()) WriteFieldAsVariant(i + 1, record, row_[i]);
        AppendRecord(record);
        DisposeRecordBuffer(record);
    }

private:
    rtl::Variant row_[2];
};

class UcFieldTest : public testing::Test {
protected:
    // The classes are set before any Open, because opening creates the fields; the casts in Open
    // check that they took effect.
    UcFieldTest() : ds(nullptr) { ds.SetFieldClasses(UcFieldClasses()); }

    void Open(rtl::Variant text, rtl::Variant memo = rtl::Variant::Null()) {
        ds.SetRecordStore(std::make_unique<TextRowStore>(std::move(text), std::move(memo)));
        ds.Open();
        text_ = dynamic_cast<TUcStringField*>(ds.FieldByName("S"));
        memo_ = dynamic_cast<TUcMemoField*>(ds.FieldByName("M"));
        ASSERT_NE(text_, nullptr);
        ASSERT_NE(memo_, nullptr);
    }

    // Writes the text in an edit and returns the bytes the record then holds.
    template <class Field>
    std::string BytesAfterWriting(Field* field, const WideString& text) {
        ds.Edit();
        field->SetWideValue(text);
        ds.Post();
        // Raw access makes Value give the stored bytes instead of decoded text. The former setting
        // is put back so that the caller's next read decodes again.
        const bool raw = field->RawVariantAccess();
        field->SetRawVariantAccess(true);
        const std::string bytes = field->Value().AsString();
        field->SetRawVariantAccess(raw);
        return bytes;
    }

    components::TMemDataSet ds;
    // Both point to fields that belong to ds and are null until Open has run.
    TUcStringField* text_ = nullptr;
    TUcMemoField* memo_ = nullptr;
};

TEST_F(UcFieldTest, NewFieldsReadUtf8WithLatinWesternAsTheFixedPage) {
    TUcStringField field(nullptr);
    EXPECT_EQ(field.EncodingMode(), emUTF8);
    EXPECT_EQ(field.FixedCodePage(), 1252);
    EXPECT_EQ(field.FixedCodePageEnum(), fcpLatinWestern);
    field.SetFixedCodePage(1253);
    EXPECT_EQ(field.FixedCodePageEnum(), fcpGreek);
    // Page numbers without an enumerator of their own, 0 included, read as fcpOther.
    for (uint16_t other : {0, 437}) {
        field.SetFixedCodePage(other);
        EXPECT_EQ(field.FixedCodePageEnum(), fcpOther);
    }
    // The loop left the page at 437, and choosing fcpOther, which stands for no single page, still
    // reads 437.
    field.SetFixedCodePageEnum(fcpOther);
    EXPECT_EQ(field.FixedCodePage(), 437);
    field.SetFixedCodePageEnum(fcpJapanese);
    EXPECT_EQ(field.FixedCodePage(), 932);
}

TEST_F(UcFieldTest, TheStoredFormKeepsTheFixedCodePageOnlyForItsOwnMode) {
    TUcStringField field(nullptr);
    // A field with nothing but defaults writes no property, just one zero byte.
    EXPECT_EQ(Stored(field), std::string(1, '\0'));
    field.SetFixedCodePage(1253);
    field.SetRawVariantAccess(true);
    for (const auto mode : {emFixedCodePage, emFixedCodePage_Safe}) {
        field.SetEncodingMode(mode);
        TUcStringField back(nullptr);
        Load(back, Stored(field));
        EXPECT_EQ(back.EncodingMode(), mode);
        // The field has page 1253 in both passes, but the safe mode does not store it, so the
        // loaded field stays at the default 1252.
        EXPECT_EQ(back.FixedCodePage(), mode == emFixedCodePage ? 1253 : 1252);
        EXPECT_TRUE(back.RawVariantAccess());
    }
}

TEST_F(UcFieldTest, StoredBytesReadByEncodingMode) {
    AnsiCodePageScope latin(1252);
    Open("\xC3\xA9", "\xC3\xA9");
    for (IWideTextField* field : {static_cast<IWideTextField*>(text_), static_cast<IWideTextField*>(memo_)}) {
        EXPECT_EQ(field->GetWideValue(), u"\u00E9");
    }
    // The same two bytes now read by the ANSI page: in 1252, C3 is U+00C3 and A9 is U+00A9. In
    // page 1251 below, C3 is the Cyrillic U+0413 instead.
    text_->SetEncodingMode(emNone);
    EXPECT_EQ(text_->GetWideValue(), u"\u00C3\u00A9");
    EXPECT_EQ(text_->AsString(), "\xC3\xA9");
    text_->SetEncodingMode(emFixedCodePage);
    text_->SetFixedCodePage(1251);
    EXPECT_EQ(text_->GetWideValue(), u"\u0413\u00A9");
    text_->SetEncodingMode(emUTF7);
    EXPECT_EQ(text_->GetWideValue(), u"\u00C3\u00A9"); // not UTF-7: the bytes as they are
}

// The written rule read "C3 28" as "": the sound one keeps everything but the bad sequence.
TEST_F(UcFieldTest, MalformedUtf8KeepsTheRestOfTheValue) {
    // C3 opens a two-byte sequence that "(" cannot continue, so C3 alone becomes U+FFFD and "("
    // survives. FF can start no sequence and becomes a second U+FFFD.
    Open("x\xC3(\xFF");
    EXPECT_EQ(text_->Value().AsWideString(), u"x\uFFFD(\uFFFD");
}

TEST_F(UcFieldTest, EachModeWritesItsBytesAndReadsThemBack) {
    Open("");
    struct Case {
        TUcStringFieldEncodingMode mode;
        std::u16string text;
        std::string bytes;
    };
    // The page is the default 1252. Safe mode writes a byte from 0x80 up as 0x80 followed by its
    // low seven bits: U+00E9 is E9, so 80 69. The euro sign is 80 itself, whose low bits would
    // give a zero byte, so its second byte is 80. In UTF-7, the UTF-16 bytes 00 E9 become "AOk" in
    // base64 between "+" and "-".
    const Case cases[] = {
        {emFixedCodePage_Safe, u"\u00E9", "\x80\x69"},
        {emFixedCodePage_Safe, u"\u20AC", "\x80\x80"},
        {emFixedCodePage_Safe, u"a\u00E9b",
         "a\x80\x69"
         "b"},
        {emFixedCodePage, u"\u00E9\u20AC", "\xE9\x80"},
        {emUTF7, u"\u00E9a", "+AOk-a"},
        {emUTF8, u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        text_->SetEncodingMode(c.mode);
        EXPECT_EQ(BytesAfterWriting(text_, c.text), c.bytes);
        EXPECT_EQ(text_->GetWideValue(), c.text);
    }
}

TEST_F(UcFieldTest, SafeEscapeOfALoneFinalEscapeByte) {
    // An escape byte with nothing after it stands for itself, and 80 is the euro sign in page
    // 1252.
    EXPECT_EQ(DecodeSafeCodePageText("a\x80", 1252), u"a\u20AC");
    // The second byte gets its high bit back: 0A becomes 8A, which is U+0160 in page 1252.
    EXPECT_EQ(DecodeSafeCodePageText("\x80\x0A", 1252), u"\u0160");
    EXPECT_EQ(EncodeSafeCodePageText(u"\u00FF", 1252), "\x80\x7F");
}

TEST_F(UcFieldTest, NullAndRawVariants) {
    Open(rtl::Variant::Null(), "\xC3\xA9");
    EXPECT_TRUE(text_->Value().IsNull());
    // A Null value stays Null as a variant but reads as empty text through the helper.
    EXPECT_EQ(GetFieldWideValue(text_), u"");
    EXPECT_EQ(memo_->Value(), rtl::Variant(u"\u00E9"));
    memo_->SetRawVariantAccess(true);
    EXPECT_EQ(memo_->Value(), rtl::Variant(std::string("\xC3\xA9")));
    ds.Edit();
    // With raw access on, the byte goes into the record unencoded. Once it is off, the lone E9 is
    // decoded as UTF-8, where it is incomplete, and reads as U+FFFD.
    memo_->SetValue(rtl::Variant(std::string("\xE9")));
    memo_->SetRawVariantAccess(false);
    EXPECT_EQ(memo_->Value(), rtl::Variant(u"\uFFFD"));
    // The string field is not in raw mode, so the wide variant is encoded as UTF-8 on the way in.
    text_->SetValue(rtl::Variant(u"\u4E2D"));
    EXPECT_EQ(text_->AsString(), "\xE4\xB8\xAD");
    ds.Post();
}

TEST_F(UcFieldTest, AnUnknownModeRaisesOnReadAndWrite) {
    Open("a");
    // The value 5 matches none of the modes the field handles, so both directions must raise
    // instead of falling back to some encoding.
    text_->SetEncodingMode(static_cast<TUcStringFieldEncodingMode>(5));
    EXPECT_EQ(ErrorMessageOf([&] { text_->GetWideValue(); }), "Internal Error: Unexpected EncodingMode");
    ds.Edit();
    EXPECT_EQ(ErrorMessageOf([&] { text_->SetWideValue(u"b"); }), "Internal Error: Unexpected EncodingMode");
    ds.Cancel();
}

TEST_F(UcFieldTest, WideTextEventsDriveTheFrameworkTextToo) {
    AnsiCodePageScope latin(1252);
    Open("abc");
    std::vector<bool> calls;
    text_->SetOnGetText([&](data::TField* sender, WideString& text, bool display) {
        EXPECT_EQ(sender, text_);
        calls.push_back(display);
        // GetWideValue reads the stored value without calling this handler again, which is why
        // four reads below record four calls.
        text = u"\u00E9" + text_->GetWideValue();
    });
    // The literal is split because "a", "b" and "c" are hex digits and would otherwise be read as
    // part of the \xE9 escape.
    EXPECT_EQ(text_->DisplayText(), "\xE9"
                                    "abc");
    EXPECT_EQ(text_->Text(), "\xE9"
                             "abc");
    EXPECT_EQ(GetFieldWideDisplayValue(text_), u"\u00E9abc");
    EXPECT_EQ(GetFieldWideEditValue(text_), u"\u00E9abc");
    // The flag is true for display text and false for edit text, whether the text is asked for in
    // 8-bit or wide form.
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true, false}));

    WideString stored;
    text_->SetOnSetText([&](data::TField*, const WideString& text) { stored = text; });
    text_->SetEditText("\xE9");
    EXPECT_EQ(stored, u"\u00E9");
    SetFieldWideEditValue(text_, u"\u263A");
    EXPECT_EQ(stored, u"\u263A"); // the wide handler gets the text before any 8-bit form

    // Clearing the wide handlers must also empty the base field's own slots, so that DisplayText
    // goes back to the stored value.
    text_->SetOnGetText(nullptr);
    text_->SetOnSetText(nullptr);
    EXPECT_FALSE(text_->data::TField::OnGetText);
    EXPECT_FALSE(text_->data::TField::OnSetText);
    EXPECT_EQ(text_->DisplayText(), "abc");
}

TEST_F(UcFieldTest, AnEightBitHandlerOfItsOwnStillServesTheWideText) {
    AnsiCodePageScope latin(1252);
    Open("abc");
    // No wide handler is set here, so the wide calls go through the 8-bit ones and convert by the
    // ANSI page: E9 from the handler reads as U+00E9, and U+00E9 written reaches the handler as
    // E9.
    text_->data::TField::OnGetText = [](data::TField*, std::string& text, bool display) {
        text = display ? "\xE9" : "e";
    };
    EXPECT_EQ(text_->GetWideDisplayValue(), u"\u00E9");
    EXPECT_EQ(text_->GetWideEditValue(), u"e");
    std::string set;
    text_->data::TField::OnSetText = [&](data::TField*, const std::string& text) { set = text; };
    text_->SetWideEditValue(u"\u00E9");
    EXPECT_EQ(set, "\xE9");
}

TEST_F(UcFieldTest, AnEditMaskLaysOutTheDisplayTextButNotTheEditText) {
    Open("5551234567");
    text_->SetEditMask("(000) 000-0000;0;_");
    EXPECT_EQ(text_->GetWideDisplayValue(), u"(555) 123-4567");
    EXPECT_EQ(text_->GetWideEditValue(), u"5551234567");
    EXPECT_EQ(GetFieldWideDisplayValue(text_), u"(555) 123-4567");
}

TEST(FormatMaskTextTest, MasksOfEveryKind) {
    struct Case {
        const char* mask;
        std::u16string text;
        std::u16string display;
    };
    // The part after the first semicolon says whether the text already contains the mask's
    // literals (1) or not (0), and the third gives the character for unfilled places. So "555123"
    // with 0 and "_" gives "(555) 123-____". ">" turns letters to upper case, "<" to lower, and
    // "<>" ends either; a backslash makes the next character a literal. In the last case the
    // surrogate pair fills a single "c" place.
    for (const Case& c : {
             Case{"(000) 000-0000;0;_", u"555123", u"(555) 123-____"},
             Case{"(000) 000-0000;1;_", u"(555) 123-4567", u"(555) 123-4567"},
             Case{"00/00/0000", u"01/02/2024", u"01/02/2024"},
             Case{">LL<ll;0; ", u"aBcD", u"ABcd"},
             Case{">L<>L;0", u"ab", u"Ab"},
             Case{"\\(000\\);0;*", u"12", u"(12*)"},
             Case{"!99-99;0;#", u"12", u"12-##"},
             // Characters outside the 8-bit code page, a surrogate pair among them.
             Case{">LLL-c;0", u"\u03B1\u03B2\u03B3\U0001F600", u"\u0391\u0392\u0393-\U0001F600"},
         })
        EXPECT_EQ(FormatMaskText(c.mask, c.text), c.display) << c.mask;
}

TEST(UcFieldServerTest, TextOfTheServerArrivesAsWideVariants) {
    const auto& server = VELTRANE_REQUIRE_SERVER();
    const auto connection = components::testing::NewConnection(server);
    connection->Options().SetCharset("utf8mb4");
    components::TMyQuery query;
    query.SetConnection(connection.get());
    // Set before Open, which creates the fields from these classes.
    query.SetFieldClasses(UcFieldClasses());
    query.SetSQL("SELECT 'Grüße', _utf8'中文', NULL, '', REPEAT('я', 300)");
    query.Open();
    ASSERT_NE(dynamic_cast<TUcStringField*>(query.Fields()[0]), nullptr);
    EXPECT_EQ(query.Fields()[0]->Value(), rtl::Variant(u"Grüße"));
    EXPECT_EQ(query.Fields()[1]->Value(), rtl::Variant(u"中文"));
    EXPECT_TRUE(query.Fields()[2]->Value().IsNull());
    EXPECT_EQ(query.Fields()[3]->Value(), rtl::Variant(u""));
    // 300 letters of two UTF-8 bytes each must arrive whole.
    EXPECT_EQ(GetFieldWideValue(query.Fields()[4]), std::u16string(300, u'я'));
}

} // namespace
} // namespace widecontrols
