/*
 * Tests the UTF-16 string list: cutting text into lines, index checks, sorting, name lookup,
 * change events, growth, exchange with 8-bit lists, and files with byte order marks. Contents are
 * compared as a plain vector copied out of the list, and failures as the text ErrorOf makes of the
 * exception. Two tables drive the line cutting and the mark detection. Expected 8-bit values
 * depend on the default code page, which is UTF-8 unless a scope changes it.
 */
#include "widecontrols/uUcClasses.h"

#include "support/ErrorText.h"
#include "widecontrols/AnsiCodePageScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace widecontrols {
namespace {

using testing::ElementsAre;
using testsupport::ErrorOf;

std::vector<std::u16string> Items(const TWideStrings& list) {
    std::vector<std::u16string> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.Get(i));
    return items;
}

// A temporary file removed at the end of the test.
class TempFile {
public:
    TempFile() : path_(rtl::CreateTempFile("ucstrings")) {}
    ~TempFile() { std::remove(path_.c_str()); }
    // A copy would remove the same file a second time, perhaps while the first object still uses
    // it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    WideString Name() const { return Utf8ToWide(path_); }
    void Write(const std::string& bytes) const {
        rtl::TFileStream stream(path_, rtl::fmCreate);
        stream.WriteString(bytes);
    }
    std::string Read() const {
        rtl::TFileStream stream(path_, rtl::fmOpenRead);
        return stream.ReadToEnd();
    }

private:
    std::string path_;
};

struct TextCase {
    std::u16string text;
    std::vector<std::u16string> items;
};

class SetTextStrTest : public testing::TestWithParam<TextCase> {};

TEST_P(SetTextStrTest, CutsLines) {
    TUcStringList list;
    // This item must be gone afterwards: the new text replaces the list, even when it is empty.
    list.Add(u"old");
    list.SetTextStr(GetParam().text);
    EXPECT_EQ(Items(list), GetParam().items);
}

// CR LF counts as one break, and a U+2028 right after the LF joins it; LF CR and two U+2028 are
// two breaks with an empty line between. A break at the end adds no further item, so a lone CR LF
// gives one empty line. Text ends at the first zero character, which only the explicit length of 3
// lets into its case.
INSTANTIATE_TEST_SUITE_P(Breaks, SetTextStrTest,
                         testing::Values(TextCase{u"a\r\n", {u"a"}}, TextCase{u"a\r\n\u2028b", {u"a", u"b"}},
                                         TextCase{std::u16string(u"a\0b", 3), {u"a"}}, TextCase{u"", {}},
                                         TextCase{u"\r\n", {u""}},
                                         TextCase{u"a\n\rb\u2028\u2028c", {u"a", u"", u"b", u"", u"c"}},
                                         TextCase{u"a\rb\n\u2028c", {u"a", u"b", u"c"}}));

TEST(UcStringListTest, TextAndDefaultCharacters) {
    TUcStringList list;
    EXPECT_EQ(list.GetTextStr(), u"");
    list.Add(u"x");
    EXPECT_EQ(list.GetTextStr(), u"x\r\n");
    EXPECT_EQ(list.Delimiter(), u',');
    EXPECT_EQ(list.QuoteChar(), u'"');
    EXPECT_EQ(list.NameValueSeparator(), u'=');
}

TEST(UcStringListTest, IndexErrorsNameTheBadIndex) {
    TUcStringList list;
    list.SetTextStr(u"a\nb\nc");
    EXPECT_EQ(ErrorOf([&] { list.Get(5); }), "EStringListError: List index out of bounds (5)");
    EXPECT_EQ(ErrorOf([&] { list.Exchange(-1, 5); }), "EStringListError: List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { list.Exchange(0, 5); }), "EStringListError: List index out of bounds (5)");
    EXPECT_EQ(ErrorOf([&] { list.Insert(4, u"d"); }), "EStringListError: List index out of bounds (4)");
    // An index equal to the count appends; one past it was refused above. Move(0, 3) takes a out
    // and puts it back at index 3, the end.
    list.Insert(3, u"d");
    list.Move(0, 3);
    EXPECT_THAT(Items(list), ElementsAre(u"b", u"c", u"d", u"a"));
}

TEST(UcStringListTest, SortedListsKeepOrderAndTheirDuplicatesRule) {
    TUcStringList list;
    list.SetTextStr(u"pear\napple\nFig\nBanana");
    list.SetSorted(true);
    EXPECT_THAT(Items(list), ElementsAre(u"apple", u"Banana", u"Fig", u"pear"));
    EXPECT_EQ(ErrorOf([&] { list.Put(0, u"x"); }), "EStringListError: Operation not allowed on sorted list");
    EXPECT_EQ(ErrorOf([&] { list.Insert(0, u"x"); }),
              "EStringListError: Operation not allowed on sorted list");

    int events = 0;
    list.OnChange = list.OnChanging = [&](TUcStringList&) { ++events; };
    // FIG equals Fig when case is ignored: the duplicate is dropped without an event, and the
    // index of the item already there comes back.
    EXPECT_EQ(list.Add(u"FIG"), 2);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(events, 0);
    list.SetDuplicates(rtl::dupError);
    EXPECT_EQ(ErrorOf([&] { list.Add(u"Pear"); }), "EStringListError: String list does not allow duplicates");
    list.SetDuplicates(rtl::dupAccept);
    EXPECT_EQ(list.Add(u"APPLE"), 0); // before its equals
    // The list is now APPLE, apple, Banana, Fig, pear; banana goes in before Banana at 2 and
    // pushes pear to 5.
    EXPECT_EQ(list.Add(u"banana"), 2);
    EXPECT_EQ(list.IndexOf(u"PEAR"), 5);
    EXPECT_EQ(list.IndexOf(u"kiwi"), -1);

    // With case heeded, capitals sort before small letters, so apple ends up after Fig.
    list.SetCaseSensitive(true);
    list.SetSorted(false);
    list.Sort();
    EXPECT_THAT(Items(list), ElementsAre(u"APPLE", u"Banana", u"Fig", u"apple", u"banana", u"pear"));
}

TEST(UcStringListTest, CaseSensitiveOrderIsByCodePointAcrossTheSurrogates) {
    // U+1F600 is above U+FFFD though its first UTF-16 unit (D83D) is below FFFD's.
    TUcStringList list;
    list.SetCaseSensitive(true);
    for (const WideString& item : {WideString(u"\U0001F600"), WideString(u"\uFFFD"), WideString(u"\uE000x"),
                                   WideString(u"\uE000"), WideString(u"\uD7FF")})
        list.Add(item);
    list.Sort();
    EXPECT_THAT(Items(list), ElementsAre(u"\uD7FF", u"\uE000", u"\uE000x", u"\uFFFD", u"\U0001F600"));
    // Lookup and insertion in a sorted list have to use the same order as the sort, or they would
    // miss the item or misplace a new one.
    list.SetSorted(true);
    EXPECT_EQ(list.IndexOf(u"\U0001F600"), 4);
    EXPECT_EQ(list.Add(u"\U00010000"), 4); // between U+FFFD and U+1F600
}

TEST(UcStringListTest, NamesOfSortedAndUnsortedLists) {
    TUcStringList list;
    list.SetTextStr(u"b=2\nA=1\nc\nab=3");
    EXPECT_EQ(list.IndexOfName(u"a"), 1);
    EXPECT_EQ(list.IndexOfName(u"c"), -1);
    list.SetSorted(true);
    // The equals sign sorts before a letter, which puts A=1 ahead of ab=3. The line c has no
    // separator and so is no name.
    EXPECT_EQ(Items(list)[0], u"A=1");
    EXPECT_EQ(list.IndexOfName(u"a"), 0);
    EXPECT_EQ(list.IndexOfName(u"ab"), 1);
    EXPECT_EQ(list.IndexOfName(u"z"), -1);
}

TEST(UcStringListTest, OneEventPairAroundAnUpdateBracket) {
    TUcStringList list;
    std::vector<std::string> events;
    list.OnChanging = [&](TUcStringList&) { events.push_back("changing"); };
    list.OnChange = [&](TUcStringList& sender) {
        events.push_back("change " + std::to_string(sender.GetCount()));
    };
    list.Add(u"a");
    EXPECT_THAT(events, ElementsAre("changing", "change 1"));
    events.clear();
    // The brackets nest: the inner EndUpdate ends nothing, and OnChange comes once, with the final
    // count of 3, when the outer one closes.
    list.BeginUpdate();
    list.BeginUpdate();
    list.SetTextStr(u"x\ny\nz");
    list.Exchange(0, 2);
    list.EndUpdate();
    EXPECT_THAT(events, ElementsAre("changing"));
    list.EndUpdate();
    list.EndUpdate(); // one too many: ignored
    EXPECT_THAT(events, ElementsAre("changing", "change 3"));
    EXPECT_THAT(Items(list), ElementsAre(u"z", u"y", u"x"));
    events.clear();
    // A normal event pair here shows that the surplus EndUpdate left no negative count behind.
    list.Add(u"w");
    EXPECT_THAT(events, ElementsAre("changing", "change 4"));
}

TEST(UcStringListTest, GrowsByTheCapacityRule) {
    TUcStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(u"x");
        if (capacities.empty() || capacities.back() != list.GetCapacity())
            capacities.push_back(list.GetCapacity());
    }
    // Capacity grows by 4 up to 12, by 16 up to 76 and then by a quarter, rounded down: 76 + 19 =
    // 95 and 95 + 23 = 118.
    EXPECT_THAT(capacities, ElementsAre(4, 8, 12, 28, 44, 60, 76, 95, 118));
    // A capacity below the count is raised to the count, so no item is lost.
    list.SetCapacity(10);
    EXPECT_EQ(list.GetCapacity(), 100);
    list.Clear();
    EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(UcStringListTest, AssignsFromAndToEightBitLists) {
    AnsiCodePageScope latin(1252);
    rtl::TStringList ansi;
    ansi.SetDelimiter(';');
    int object = 0;
    ansi.AddObject("caf\xE9", &object);
    TUcStringList wide;
    // Assigning carries the object pointer and the delimiter along with the text; byte E9 is
    // U+00E9 in 1252. On the way back U+263A, which 1252 lacks, turns into a question mark.
    wide.Assign(ansi);
    EXPECT_THAT(Items(wide), ElementsAre(u"caf\u00E9"));
    EXPECT_EQ(wide.GetObject(0), &object);
    EXPECT_EQ(wide.Delimiter(), u';');

    wide.Add(u"\u263A");
    rtl::TStringList back;
    wide.AssignTo(back);
    EXPECT_EQ(back.Text(), "caf\xE9\r\n?\r\n");
    EXPECT_EQ(back.Delimiter(), ';');

    TUcStringList copy;
    copy.Assign(wide);
    EXPECT_TRUE(copy.Equals(wide));
    EXPECT_EQ(copy.Delimiter(), u';');
}

TEST(UcStringListTest, TheEightBitViewConvertsWithItsCodePage) {
    TUcStringList list;
    TAnsiStringsForWideStringsAdapter view(list, 1251);
    // What goes in through the view lands in the list, byte C6 becoming U+0416 by page 1251, and
    // U+0436 added to the list reads as E6 through the view.
    view.Insert(0, "\xC6");
    EXPECT_EQ(list.Get(0), u"\u0416");
    list.Add(u"\u0436");
    EXPECT_EQ(view.Get(1), "\xE6");
    rtl::TMemoryStream stream;
    view.SaveToStreamWithCodePage(stream, 1251);
    EXPECT_EQ(stream.Bytes(), "\xC6\r\n\xE6\r\n");
    stream.SetPosition(0);
    // The page given with the call decides, not the view's own 1251, so the same two bytes now
    // read as U+00C6 and U+00E6.
    view.LoadFromStreamWithCodePage(stream, 1252);
    EXPECT_THAT(Items(list), ElementsAre(u"\u00C6", u"\u00E6"));
    EXPECT_EQ(list.AnsiStrings().AdapterCodePage(), CP_THREAD_ACP);
    EXPECT_EQ(list.AnsiStrings().Get(0), "\xC3\x86"); // the default page is UTF-8
}

// `charSet` is what the list reports after loading; without a complete mark it is tcsAnsi.
struct FileCase {
    std::string bytes;
    std::vector<std::u16string> items;
    TTextCharSet charSet;
};

class UcStringsFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(UcStringsFileTest, LoadsByItsMark) {
    TempFile file;
    file.Write(GetParam().bytes);
    TUcStringList list;
    list.LoadFromFile(file.Name());
    EXPECT_EQ(Items(list), GetParam().items);
    EXPECT_EQ(list.LastFileCharSet(), GetParam().charSet);
}

// Strings with zero bytes need an explicit length, or they would end at the first one. In the
// 7-byte case the odd last byte is dropped and the CR before it ends the line. A mark cut short is
// no mark: its bytes are decoded as text in the default page and give one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Marks, UcStringsFileTest,
    testing::Values(FileCase{std::string("\xFE\xFF\x00\x41", 4), {u"A"}, tcsUnicodeBE},
                    FileCase{"\xEF\xBB\xBF\x41", {u"A"}, tcsUtf8},
                    FileCase{std::string("\xFF\xFE\x41\x00\x0D\x00\x42", 7), {u"A"}, tcsUnicodeLE},
                    FileCase{"\xFF\xFE", {}, tcsUnicodeLE}, FileCase{"", {}, tcsAnsi},
                    FileCase{"\xFF", {u"\uFFFD"}, tcsAnsi}, FileCase{"\xEF\xBB", {u"\uFFFD"}, tcsAnsi},
                    FileCase{"a\r\n\xC3\xA9", {u"a", u"\u00E9"}, tcsAnsi}));

TEST(UcStringsFileTest, SavesUtf16WithTheMarkWhateverWasLoaded) {
    TempFile file;
    file.Write("\xEF\xBB\xBF\x41");
    TUcStringList list;
    list.LoadFromFile(file.Name());
    list.SaveToFile(file.Name());
    // The UTF-8 file comes back as the mark FF FE, then A, CR and LF in two bytes each, low byte
    // first.
    EXPECT_EQ(file.Read(), std::string("\xFF\xFE\x41\x00\x0D\x00\x0A\x00", 8));

    TUcStringList plain;
    plain.Add(u"\U0001F600");
    rtl::TMemoryStream stream;
    // The qualified call takes the base class's function, which writes no mark here. U+1F600 is
    // the pair D83D DE00, so its bytes are 3D D8 00 DE.
    plain.TWideStrings::SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), std::string("\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 8));
    stream.SetPosition(0);
    TUcStringList back;
    back.LoadFromStreamDetect(stream, false);
    EXPECT_TRUE(back.Equals(plain));
}

TEST(UcStringsFileTest, AMissingFileNamesItsFullPath) {
    TUcStringList list;
    // The such/.. part must be folded away, so the message holds the full path of no/file.txt, not
    // the name as given.
    const std::string error = ErrorOf([&] { list.LoadFromFile(u"no/such/../file.txt"); });
    const std::string fullPath = WideToUtf8(ExpandFileNameWide(u"no/file.txt"));
    EXPECT_THAT(error, testing::StartsWith("EFOpenError: Cannot open file \"" + fullPath + "\". "));
    // The fixed words around the path take 34 characters, so at least 7 more must follow them as
    // the reason for the failure.
    EXPECT_GT(error.size(), fullPath.size() + 40);
}

} // namespace
} // namespace widecontrols
