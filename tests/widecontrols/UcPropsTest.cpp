/*
 * Checks how wide strings and characters travel through the stored form of components, and how
 * string lists do. A small persistent type publishes the properties; its values are written to
 * bytes, loaded into a second object and compared, or a form is written by hand to try older names
 * and bad values. What is written depends on the declared default and on an optional ancestor, so
 * values equal to those are left out. The last test cuts a form at every length to see that
 * loading fails in an orderly way.
 */
#include "widecontrols/uUcProps.h"

#include "platform/data/StoredForm.h"
#include "support/ErrorText.h"
#include "widecontrols/uUcClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace widecontrols {
namespace {

using testing::HasSubstr;
using testing::Not;
using testsupport::ErrorOf;

// Used both as the initial value of mark and as its declared default. The two must agree: a
// default is not written, so an object loaded without it keeps its initial value.
constexpr WideChar kDefaultMark = u'*';

// A component with a published wide string, a wide character with a declared default, and one without.
class TMarked : public data::TPersistent, public data::IStreamedObject {
public:
    WideString caption;
    WideChar mark = kDefaultMark;
    WideChar separator = u'\0';

    // The table is built once and shared by all objects, so its accessors take the object as an
    // argument. Characters pass through variants as integers, and kNoDefault means that no value
    // counts as a default to be left out.
    const data::TPropInfos& PropInfos() const override {
        static const data::TPropInfos props = {
            {"Caption", data::tkWString,
             [](const data::TPersistent& o) { return rtl::Variant(Self(o).caption); },
             [](data::TPersistent& o, const rtl::Variant& v) { Self(o).caption = v.AsWideString(); }, nullptr,
             data::TPropInfo::kNoDefault},
            {"Mark", data::tkWChar,
             [](const data::TPersistent& o) { return rtl::Variant(int64_t{Self(o).mark}); },
             [](data::TPersistent& o, const rtl::Variant& v) {
                 Self(o).mark = static_cast<WideChar>(v.AsInt64());
             },
             nullptr, kDefaultMark},
            {"Separator", data::tkWChar,
             [](const data::TPersistent& o) { return rtl::Variant(int64_t{Self(o).separator}); },
             [](data::TPersistent& o, const rtl::Variant& v) {
                 Self(o).separator = static_cast<WideChar>(v.AsInt64());
             },
             nullptr, data::TPropInfo::kNoDefault},
        };
        return props;
    }
    void DefineProperties(data::TFiler& filer) override { DefineWideProperties(filer, *this); }

private:
    // The cast is unchecked, so the accessors in the table may be given only TMarked objects.
    static TMarked& Self(data::TPersistent& o) { return static_cast<TMarked&>(o); }
    static const TMarked& Self(const data::TPersistent& o) { return static_cast<const TMarked&>(o); }
};

TEST(WidePropertiesTest, AWideCharacterTravelsAsAOneCharacterWideString) {
    TMarked marked;
    marked.caption = u"\u00E9t\u00E9";
    marked.mark = u'\u263A';
    const std::string bytes = Stored(marked);
    // The name comes with its length in front, 5 for MarkW, then a type byte and the character
    // count 1 as four bytes, lowest first. The literal holds zero bytes, so its length is passed
    // explicitly; otherwise the string would end at the first of them.
    EXPECT_THAT(bytes, HasSubstr(std::string("\x05MarkW\x12\x01\x00\x00\x00\x3A\x26", 12)));
    // Separator has no default, so it is written even while it is zero.
    EXPECT_THAT(bytes, HasSubstr(std::string("\x0ASeparatorW\x12\x01\x00\x00\x00\x00\x00", 17)));
    TMarked back;
    Load(back, bytes);
    EXPECT_EQ(back.caption, marked.caption);
    EXPECT_EQ(back.mark, u'\u263A');
}

TEST(WidePropertiesTest, DefaultsAndInheritedValuesAreNotWritten) {
    TMarked marked;
    EXPECT_THAT(Stored(marked), Not(HasSubstr("MarkW")));
    marked.mark = u'x';
    marked.separator = u';';
    TMarked ancestor;
    ancestor.mark = u'x';
    // The mark differs from its default but equals the ancestor's and is left out; the separator
    // differs from the ancestor's zero and is written.
    const std::string inherited = Stored(marked, &ancestor);
    EXPECT_THAT(inherited, Not(HasSubstr("MarkW")));
    EXPECT_THAT(inherited, HasSubstr("SeparatorW"));
}

TEST(WidePropertiesTest, AStoredCharacterMustBeOneCharacterOfAStringType) {
    TMarked marked;
    Load(marked, data::Form([](data::TWriter& w) {
             // An 8-bit string is accepted too and decoded as UTF-8, so these two bytes count as
             // one character. An empty string below gives the zero character.
             w.WritePropName("MarkW");
             w.WriteString("\xC3\xA9");
         }));
    EXPECT_EQ(marked.mark, u'\u00E9');
    Load(marked, data::Form([](data::TWriter& w) {
             w.WritePropName("MarkW");
             w.WriteWideString(u"");
         }));
    EXPECT_EQ(marked.mark, u'\0');
    const auto bad = [](const std::function<void(data::TWriter&)>& value) {
        return data::Form([&](data::TWriter& w) {
            w.WritePropName("MarkW");
            value(w);
        });
    };
    // Two characters are refused in either string type, and so is an integer, even though 65 would
    // be a valid character code.
    for (const std::string& form : {bad([](data::TWriter& w) { w.WriteString("ab"); }),
                                    bad([](data::TWriter& w) { w.WriteWideString(u"ab"); }),
                                    bad([](data::TWriter& w) { w.WriteInteger(65); })})
        EXPECT_EQ(ErrorOf([&] { Load(marked, form); }), "EReadError: Invalid property value");
}

TEST(WidePropertiesTest, LegacyNamesLoadAndTheOwnValueWins) {
    TMarked marked;
    Load(marked, data::Form([](data::TWriter& w) {
             // Caption comes first in the form, and the two older names after it must not replace
             // its value. Mark appears only under its older name and takes that one: "Jjo" is
             // base64 for the bytes 26 3A, U+263A.
             w.WritePropName("Caption");
             w.WriteWideString(u"own");
             w.WritePropName("CaptionW");
             w.WriteString("utf8");
             w.WritePropName("Caption_UTF7");
             w.WriteString("+AOk-");
             w.WritePropName("Mark_UTF7");
             w.WriteString("+Jjo-");
         }));
    EXPECT_EQ(marked.caption, u"own");
    EXPECT_EQ(marked.mark, u'\u263A');
    // A name that is neither a property nor one of the older forms is an error and is not skipped.
    EXPECT_EQ(ErrorOf([&] { Load(marked, data::Form([](data::TWriter& w) { w.WritePropName("Other"); })); }),
              "EReadError: Property Other does not exist");
}

TEST(WideStringsStoredFormTest, StringsAreWrittenWhenTheyDifferFromTheAncestor) {
    TUcStringList list;
    EXPECT_EQ(Stored(list), std::string(1, '\0'));
    list.SetTextStr(u"a\n\u263A");
    TUcStringList same;
    same.Assign(list);
    // With an equal ancestor nothing but the closing zero byte is written.
    EXPECT_EQ(Stored(list, &same), std::string(1, '\0'));
    TMarked notAList;
    // An ancestor that is not a string list offers nothing to compare with, so the list is written
    // as if there were none.
    EXPECT_EQ(Stored(list, &notAList), Stored(list));
    TUcStringList back;
    Load(back, Stored(list));
    EXPECT_TRUE(back.Equals(list));
}

TEST(WideStringsStoredFormTest, StringsAsOneTextAndTheLegacyLists) {
    TUcStringList list;
    Load(list, data::Form([](data::TWriter& w) {
             w.WritePropName("Strings");
             // A single string is also accepted and split at its breaks; the last line gets a
             // break when read back.
             w.WriteWideString(u"x\r\ny");
         }));
    EXPECT_EQ(list.GetTextStr(), u"x\r\ny\r\n");

    const auto legacy = [](const std::string& name) {
        return data::Form([&](data::TWriter& w) {
            w.WritePropName(name);
            w.WriteListBegin();
            w.WriteString("\xC3\xA9");
            w.WriteString("b");
            w.WriteListEnd();
        });
    };
    Load(list, legacy("WideStringsW")); // the list has items: read and dropped
    EXPECT_EQ(list.GetTextStr(), u"x\r\ny\r\n");
    Load(list, legacy("WideStrings_UTF7"));
    EXPECT_EQ(list.GetTextStr(), u"x\r\ny\r\n");
    // Unlike the two names before it, this one replaces the items already in the list.
    Load(list, legacy("WideStrings"));
    EXPECT_EQ(list.GetTextStr(), u"\u00E9\r\nb\r\n");
    TUcStringList empty;
    // The name that was dropped above is taken here, because the list is empty.
    Load(empty, legacy("WideStringsW"));
    EXPECT_EQ(empty.GetTextStr(), u"\u00E9\r\nb\r\n");
}

TEST(StoredFormTest, EveryCutOfAStoredFormOnlyRaisesStreamErrors) {
    TMarked marked;
    marked.caption = u"caption";
    marked.mark = u'\u263A';
    marked.separator = u';';
    const std::string bytes = Stored(marked);
    // Runs from the empty form to one byte short of the whole; the full form is left out because
    // it loads without an error. Each cut gets a fresh target, and a cut that raised nothing would
    // fail the match as well.
    for (size_t length = 0; length < bytes.size(); ++length) {
        TMarked target;
        EXPECT_THAT(
            ErrorOf([&] { Load(target, bytes.substr(0, length)); }),
            testing::AnyOf(testing::StartsWith("EStreamError"), testing::StartsWith("EReadError")))
            << length;
    }
}

} // namespace
} // namespace widecontrols
