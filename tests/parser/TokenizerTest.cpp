/*
 * Checks how source text is cut into tokens, then how the token list, its per-token memo, the
 * iterator and the caret lookup behave on the result. Tests get their tokenizer from
 * MySqlTokenizer or straight from ParserFactory, run Tokenize into a TCompositeToken, and compare
 * either "Kind:text" strings from Describe or offsets and lines from Positions. Tables of cases
 * feed two parameterised fixtures, one for splitting and one for the expression under the caret.
 * Offsets count UTF-16 units of the input, while token texts are compared as UTF-8.
 */
#include "parser/uParser.h"
#include "parser/uTokenizer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf.h"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace parser {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A tokenizer set up the way the MySQL grammar sets up its own.
std::unique_ptr<TTokenizer> MySqlTokenizer() {
    // Each call builds a new tokenizer, so a test may change the quotes, operators or reserved
    // words of its own without touching another test.
    auto tokenizer = ParserFactory().CreateTokenizer();
    tokenizer->StringQuotes().AddQuote("'");
    tokenizer->StringQuotes().AddQuote("\"");
    tokenizer->IdentifierQuotes().AddQuote("`");
    // "<=>" has to be listed as a whole. Without it "a<=>b" falls apart into "<=" and a lone ">",
    // as CommonOperatorsSplitTheMySqlComparison shows.
    for (const char* op : {"<=>", "<>", "!=", "::", ">=", "<=", "->", "==", ":=", "<<", ">>", "||", "&&"})
        tokenizer->CompositeOperations().push_back({op});
    // Just three words are reserved here, so a test that expects "Reserved:" must use one of them
    // or set its own list; other words come out as "Text:".
    tokenizer->SetReservedWords({"SELECT", "FROM", "SET"});
    return tokenizer;
}

// The short names are the left half of the expected strings in the case tables, so changing one
// here means changing those tables too.
const char* KindName(TTokenKind kind) {
    switch (kind) {
    case TTokenKind::ReservedWord:
        return "Reserved";
    case TTokenKind::Text:
        return "Text";
    case TTokenKind::WhiteSpace:
        return "Space";
    case TTokenKind::LineComment:
        return "Line";
    case TTokenKind::BlockComment:
        return "Block";
    case TTokenKind::Numeric:
        return "Num";
    case TTokenKind::Hexadecimal:
        return "Hex";
    case TTokenKind::Binary:
        return "Bin";
    case TTokenKind::UserVariable:
        return "Var";
    case TTokenKind::QuotedString:
        return "Str";
    case TTokenKind::QuotedIdentifier:
        return "Id";
    case TTokenKind::Break:
        return "Break";
    case TTokenKind::CompositeOperation:
        return "Op";
    case TTokenKind::EndOfInput:
        return "EOF";
    // A kind without a name of its own still yields a string, so an unexpected token shows up as
    // "?:text" in the mismatch instead of stopping the test.
    default:
        return "?";
    }
}

// "Kind:text" for every token, the final end-of-input token left out.
std::vector<std::string> Describe(const TCompositeToken& tokens) {
    std::vector<std::string> result;
    for (int i = 0; i < tokens.Count(); ++i) {
        const TToken* t = tokens.Items(i);
        // The end token is dropped from the result but its place is still checked: one found
        // before the last index fails the test, and the loop goes on to list the remaining tokens.
        if (t->Is<TEOFToken>()) {
            EXPECT_EQ(i, tokens.Count() - 1) << "end of input must come last";
            continue;
        }
        // The text is appended unchanged after the colon, so the operator ":=" reads "Op::=" and a
        // blank reads "Space: ".
        result.push_back(std::string(KindName(t->Kind())) + ":" + t->GetText());
    }
    return result;
}

std::vector<std::string> Tokens(std::u16string_view text) {
    TCompositeToken tokens;
    MySqlTokenizer()->Tokenize(tokens, text);
    // Last() is tested for null before Is is called on it, so an empty list fails the expectation
    // rather than crashing. Describe leaves the end token out, which is why its presence is
    // checked here.
    EXPECT_TRUE(tokens.Last() && tokens.Last()->Is<TEOFToken>());
    return Describe(tokens);
}

// One input and the strings Describe must return for it, without the end-of-input token.
struct TTokenCase {
    std::u16string text;
    std::vector<std::string> tokens;
};

class TokenizerCases : public ::testing::TestWithParam<TTokenCase> {};

// The input is streamed in UTF-8 on failure, because the case itself holds UTF-16 text.
TEST_P(TokenizerCases, SplitsAsTheServerReads) {
    EXPECT_THAT(Tokens(GetParam().text), ElementsAreArray(GetParam().tokens))
        << rtl::Utf16ToUtf8(GetParam().text);
}

// A doubled quote stays inside the token, and the token text keeps both the quotes and the escapes
// as written. In 'a\\' the first backslash escapes the second, so the quote after them closes the
// string; in 'it\'s' the backslash escapes the quote and the string runs on to the last one. A
// string left open reaches to the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Quotes, TokenizerCases,
    ::testing::Values(TTokenCase{u"'it''s'", {"Str:'it''s'"}},
                      TTokenCase{u"'it\\'s' x", {"Str:'it\\'s'", "Space: ", "Text:x"}},
                      TTokenCase{u"'a\\\\' x", {"Str:'a\\\\'", "Space: ", "Text:x"}},
                      TTokenCase{u"'abc", {"Str:'abc"}}, TTokenCase{u"`a b`", {"Id:`a b`"}},
                      TTokenCase{u"`a``b`", {"Id:`a``b`"}},
                      // A backslash is itself inside a quoted identifier, as on the server.
                      TTokenCase{u"`a\\` x", {"Id:`a\\`", "Space: ", "Text:x"}},
                      TTokenCase{u"\"a b\"", {"Str:\"a b\""}}));

// Dots join a name after a single "@", but "@@global" stops at the dot, and so does a name in
// backquotes. An "@" inside a word does not start a variable: "a@b" is one text token. Right after
// a quoted string "@b" is text too, which keeps the two halves of 'a'@b apart from user variables.
// An "@" with no name after it is plain text.
INSTANTIATE_TEST_SUITE_P(
    Variables, TokenizerCases,
    ::testing::Values(TTokenCase{u"@x", {"Var:@x"}},
                      TTokenCase{u"@@global.x", {"Var:@@global", "Break:.", "Text:x"}},
                      // A user variable's name may hold dots, as on the server.
                      TTokenCase{u"@a.b.c=1", {"Var:@a.b.c", "Break:=", "Num:1"}},
                      TTokenCase{u"(@sys.tmp.x)", {"Break:(", "Var:@sys.tmp.x", "Break:)"}},
                      TTokenCase{u"@a.", {"Var:@a."}},
                      TTokenCase{u"@`a`.b", {"Var:@`a`", "Break:.", "Text:b"}},
                      TTokenCase{u"a@b", {"Text:a@b"}}, TTokenCase{u"'a'@b", {"Str:'a'", "Text:@b"}},
                      TTokenCase{u"(@`a b`)", {"Break:(", "Var:@`a b`", "Break:)"}},
                      TTokenCase{u"@ x", {"Text:@", "Space: ", "Text:x"}}, TTokenCase{u"@", {"Text:@"}}));

// The prefix letter's case matters for the 0x form, where "0X1F" is numeric and "0x1f"
// hexadecimal, but "B'101'" is accepted in upper case. A number takes one decimal point, so
// "1.2.3" gives 1.2, a break and 3. Digits that run into letters, as in "12abc", make a single
// word.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TokenizerCases,
    ::testing::Values(TTokenCase{u"1.2.3", {"Num:1.2", "Break:.", "Num:3"}},
                      TTokenCase{u"0X1F", {"Num:0X1F"}}, TTokenCase{u"0x1f", {"Hex:0x1f"}},
                      TTokenCase{u"x'1F'", {"Hex:x'1F'"}}, TTokenCase{u"0b101", {"Bin:0b101"}},
                      TTokenCase{u"B'101'", {"Bin:B'101'"}}, TTokenCase{u"12abc", {"Text:12abc"}},
                      // A sign belongs to the number only right after the exponent letter.
                      TTokenCase{u"1e5+3", {"Num:1e5", "Break:+", "Num:3"}},
                      TTokenCase{u"1e+5", {"Num:1e+5"}},
                      TTokenCase{u"1.5E-3*2", {"Num:1.5E-3", "Break:*", "Num:2"}},
                      TTokenCase{u"1-2", {"Num:1", "Break:-", "Num:2"}}));

// A line break or the end of the input after "--" serves as the blank. The token's text ends with
// CR LF whether the source line ended with LF, CR LF or nothing, so expected texts must be written
// that way. A block comment left open runs to the end of the input and gets nothing added.
INSTANTIATE_TEST_SUITE_P(Comments, TokenizerCases,
                         ::testing::Values(
                             // "--" needs a blank after it: 5--1 is 5 - (-1).
                             TTokenCase{u"5--1", {"Num:5", "Break:-", "Break:-", "Num:1"}},
                             TTokenCase{u"y--1;", {"Text:y", "Break:-", "Break:-", "Num:1", "Break:;"}},
                             TTokenCase{u"a-- b", {"Text:a", "Line:-- b\r\n"}},
                             TTokenCase{u"a--\tb\nc", {"Text:a", "Line:--\tb\r\n", "Text:c"}},
                             TTokenCase{u"x--", {"Text:x", "Line:--\r\n"}},
                             TTokenCase{u"x--\r\ny", {"Text:x", "Line:--\r\n", "Text:y"}},
                             // "//" is division twice, never a comment.
                             TTokenCase{u"a//b", {"Text:a", "Break:/", "Break:/", "Text:b"}},
                             TTokenCase{u"#c\nx", {"Line:#c\r\n", "Text:x"}},
                             TTokenCase{u"/* a */b", {"Block:/* a */", "Text:b"}},
                             TTokenCase{u"x/* open", {"Text:x", "Block:/* open"}}));

// "#" starts a comment only where no word is under way: "a$b#c?" stays one word, while "#c" in the
// comment cases is a comment. The non-breaking space U+00A0 ends a word, but U+00E0 must not,
// although its UTF-8 form C3 A0 ends in the same byte as C2 A0.
INSTANTIATE_TEST_SUITE_P(WordsAndOperators, TokenizerCases,
                         ::testing::Values(TTokenCase{u"a<=>b", {"Text:a", "Op:<=>", "Text:b"}},
                                           TTokenCase{u"a<=b", {"Text:a", "Op:<=", "Text:b"}},
                                           TTokenCase{u"a:=b", {"Text:a", "Op::=", "Text:b"}},
                                           // "%" and "^" are operators, so they end words.
                                           TTokenCase{u"x%2", {"Text:x", "Break:%", "Num:2"}},
                                           TTokenCase{u"a^b", {"Text:a", "Break:^", "Text:b"}},
                                           TTokenCase{u"select x FROM t",
                                                      {"Reserved:select", "Space: ", "Text:x",
                                                       "Space: ", "Reserved:FROM", "Space: ", "Text:t"}},
                                           TTokenCase{u"a$b#c?", {"Text:a$b#c?"}},
                                           TTokenCase{u"a\u00A0b", {"Text:a", "Space:\u00A0", "Text:b"}},
                                           TTokenCase{u"caf\u00E9\u00A0", {"Text:caf\u00E9", "Space:\u00A0"}},
                                           TTokenCase{u"\u00E0b", {"Text:\u00E0b"}}));

// With no "<=>" in the list, the tokenizer takes "<=" and leaves ">" as a break of its own, so the
// result depends wholly on the operators the grammar supplies.
TEST(Tokenizer, CommonOperatorsSplitTheMySqlComparison) {
    auto tokenizer = ParserFactory().CreateTokenizer();
    for (const char* op : {"<>", "!=", "::", ">=", "<=", "->", "==", ":=", "<<", ">>", "||"})
        tokenizer->CompositeOperations().push_back({op});
    TCompositeToken tokens;
    tokenizer->Tokenize(tokens, u"a<=>b");
    EXPECT_THAT(Describe(tokens), ElementsAre("Text:a", "Op:<=", "Break:>", "Text:b"));
}

// An entry's second member replaces the composite-operation kind: "=>" listed with Text must come
// out as a TTextToken.
TEST(Tokenizer, OperatorEntryMayNameItsTokenClass) {
    auto tokenizer = ParserFactory().CreateTokenizer();
    tokenizer->CompositeOperations().push_back({"=>", TTokenKind::Text});
    TCompositeToken tokens;
    tokenizer->Tokenize(tokens, u"=>");
    EXPECT_TRUE(tokens.Items(0)->Is<TTextToken>());
}

// The range is half open, counted from 0 in UTF-16 units, and lines count from 1. The line is the
// one the token starts on.
struct TPosition {
    std::string text;
    int32_t start;
    int32_t end;
    int32_t line;
};

// Unlike Describe, this keeps the end-of-input token, so expected lists close with an empty text
// whose start and end both equal the input's length.
std::vector<TPosition> Positions(std::u16string_view text) {
    TCompositeToken tokens;
    MySqlTokenizer()->Tokenize(tokens, text);
    std::vector<TPosition> result;
    for (int i = 0; i < tokens.Count(); ++i) {
        const TToken* t = tokens.Items(i);
        result.push_back({t->GetText(), t->StartPosition(), t->EndPosition(), t->Line()});
    }
    return result;
}

// The empty description makes gmock build the message from the matcher's name and its four
// arguments.
MATCHER_P4(At, text, start, end, line, "") {
    return arg.text == text && arg.start == start && arg.end == end && arg.line == line;
}

TEST(Tokenizer, PositionsCountUtf16Units) {
    // U+00E9 is one UTF-16 unit but two bytes of UTF-8, so an offset counted in bytes would put
    // the blank at 2 instead of 1.
    EXPECT_THAT(Positions(u"\u00E9 x"),
                ElementsAre(At("\u00E9", 0, 1, 1), At(" ", 1, 2, 1), At("x", 2, 3, 1), At("", 3, 3, 1)));
    // A character outside the basic plane takes two units.
    EXPECT_THAT(Positions(u"'\U0001F600' x"), ElementsAre(At("'\U0001F600'", 0, 4, 1), At(" ", 4, 5, 1),
                                                          At("x", 5, 6, 1), At("", 6, 6, 1)));
    EXPECT_THAT(Positions(u"abc"), ElementsAre(At("abc", 0, 3, 1), At("", 3, 3, 1)));
    EXPECT_THAT(Positions(u""), ElementsAre(At("", 0, 0, 1)));
}

TEST(Tokenizer, CountsLines) {
    // The comment ends with its line break; the empty line follows as whitespace.
    EXPECT_THAT(Positions(u"-- x\n\nSELECT"), ElementsAre(At("-- x\r\n", 0, 5, 1), At("\n", 5, 6, 2),
                                                          At("SELECT", 6, 12, 3), At("", 12, 12, 3)));
    // A comment at the end still ends with CR LF, so the end of input is one line further.
    EXPECT_THAT(Positions(u"x -- c"),
                ElementsAre(At("x", 0, 1, 1), At(" ", 1, 2, 1), At("-- c\r\n", 2, 6, 1), At("", 6, 6, 2)));
    EXPECT_THAT(Positions(u"/* a\r\nb */\r\nx"),
                ElementsAre(At("/* a\r\nb */", 0, 10, 1), At("\r\n", 10, 12, 2), At("x", 12, 13, 3),
                            At("", 13, 13, 3)));
    // A comment's own line break may be LF CR; it is consumed as one.
    EXPECT_THAT(Positions(u"#c\n\rx"), ElementsAre(At("#c\r\n", 0, 4, 1), At("x", 4, 5, 2), At("", 5, 5, 2)));
}

// Any text: tokens cover it without gaps, each token's text is its part of the input (line
// comments aside, which end with CR LF whatever ended their line), and lines never go back.
TEST(Tokenizer, TokensCoverAnyText) {
    // The characters are those that open, close or escape something, plus a few letters, digits
    // and blanks, so that short random texts often hit unfinished strings, comments and operators.
    const std::u16string alphabet = u"a1ex'\"`\\@-#/*\n\r .()%^<=>\u00A0\u00E9\U0001F600bB0";
    auto tokenizer = MySqlTokenizer();
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            char16_t c = alphabet[random() % alphabet.size()];
            // The alphabet is indexed by UTF-16 unit, so a draw can land on either half of the
            // emoji. Both halves add the whole pair, which means a text may be longer than the
            // drawn length.
            if (c >= 0xD800 && c <= 0xDFFF) {
                text += u"\U0001F600"; // keep surrogate pairs whole
            } else {
                text += c;
            }
        }
        TCompositeToken tokens;
        tokenizer->Tokenize(tokens, text);
        int32_t position = 0, line = 1;
        for (int i = 0; i < tokens.Count(); ++i) {
            const TToken* t = tokens.Items(i);
            // Each token must begin exactly where the one before it ended, which rules out both
            // gaps and overlaps.
            ASSERT_EQ(t->StartPosition(), position) << rtl::Utf16ToUtf8(text);
            ASSERT_GE(t->Line(), line) << rtl::Utf16ToUtf8(text);
            std::string source = rtl::Utf16ToUtf8(text.substr(position, t->EndPosition() - position));
            if (t->Is<TLineComment>()) {
                // The two characters cut from the token are its CR LF. The source is cut at its
                // first line break; when it has none, find_first_of returns npos and substr keeps
                // the whole text.
                ASSERT_EQ(t->GetText().substr(0, t->GetText().size() - 2),
                          source.substr(0, source.find_first_of("\r\n")));
            } else {
                ASSERT_EQ(t->GetText(), source) << rtl::Utf16ToUtf8(text);
            }
            position = t->EndPosition();
            line = t->Line();
        }
        ASSERT_TRUE(tokens.Last()->Is<TEOFToken>());
        // Together with the start checks this proves full cover: the last token must end at the
        // length of the input.
        ASSERT_EQ(position, static_cast<int32_t>(text.size()));
    }
}

// Also where the tokens fill many of the list's blocks, which go with the tokens they held.
TEST(Tokenizer, TokenizeReplacesTheList) {
    auto tokenizer = MySqlTokenizer();
    std::u16string many;
    // One round is four tokens, SET, blank, a and blank, over six units. 5000 rounds make 20000
    // tokens and 30000 units, the figures the checks at the end of the test rest on.
    for (int i = 0; i < 5000; ++i)
        many += u"SET a ";
    TCompositeToken tokens;
    for (const std::u16string_view text : {std::u16string_view(u"a b c d"), std::u16string_view(many)}) {
        tokenizer->Tokenize(tokens, text);
        // The same list is filled again at once, first after a short text and then after the long
        // one, and nothing of the earlier tokens may remain.
        tokenizer->Tokenize(tokens, u"x");
        EXPECT_THAT(Describe(tokens), ElementsAre("Text:x"));
        // The surviving tokens must name this list as their owner and be found at their own index,
        // so indexes start over with the new content.
        for (int i = 0; i < tokens.Count(); ++i) {
            EXPECT_EQ(tokens.Items(i)->Owner(), &tokens);
            EXPECT_EQ(tokens.IndexOf(tokens.Items(i)), i);
        }
    }
    tokenizer->Tokenize(tokens, many);
    // The 20000 tokens of the text and the end of input.
    ASSERT_EQ(tokens.Count(), 20001);
    EXPECT_EQ(tokens.GetText(), rtl::Utf16ToUtf8(many));
    // The last round starts at token 19996 and at offset 29994. Its "a" is two tokens and four
    // units further: 19998 and 29998.
    EXPECT_TRUE(tokens.Items(19996)->Is<TReservedWordToken>());
    EXPECT_EQ(tokens.Items(19998)->StartPosition(), 29998);
}

TEST(Tokenizer, ReservedWordsIgnoreAsciiCaseOnly) {
    auto tokenizer = MySqlTokenizer();
    // Listed in any case.
    tokenizer->SetReservedWords({"SELECT", "from", "SET", "No_Write"});
    // Prefixes and extensions of a listed word are refused, as is the empty word, so a match needs
    // the whole word and not just its beginning.
    const std::vector<std::pair<std::string, bool>>
        cases =
            {
                {"select", true},       {"SeLeCt", true},   {"FROM", true}, {"no_write", true},
                {"SELEC", false},       {"SELECTS", false}, {"S", false},   {"", false},
                {"NO\x7FWRITE", false}, // DEL and "_" differ in the case bit only
                {"S\xC3\x89T", false},  // a non-ASCII letter never matches an ASCII one
            };
    for (const auto& [word, reserved] : cases)
        EXPECT_EQ(tokenizer->IsReservedWord(word), reserved) << word;

    // A new list replaces the old one.
    tokenizer->SetReservedWords({"FROM"});
    TCompositeToken tokens;
    // "select" was reserved under the list before and is plain text now; "from" matches although
    // the list says "FROM".
    tokenizer->Tokenize(tokens, u"select from");
    EXPECT_THAT(Describe(tokens), ElementsAre("Text:select", "Space: ", "Reserved:from"));
    tokenizer->SetReservedWords({});
    EXPECT_FALSE(tokenizer->IsReservedWord("FROM"));
}

// A reserved word's or a break's token carries the number the grammar gave its text, a word in
// whatever case it is written; other tokens are looked up when asked, by the hash of their text.
TEST(Tokenizer, ReservedWordsAndBreaksCarryTheirWordNumbers) {
    auto tokenizer = MySqlTokenizer();
    // The callback compares with capitals only, yet "select" and "From" below get 7 and 9, so it
    // must be handed the word in upper case. It is installed before Tokenize, since the tokens
    // carry their numbers from there on.
    tokenizer->NumberWords([](std::string_view word) -> int32_t {
        return word == "SELECT" ? 7 : word == "FROM" ? 9 : word == "(" ? 10 : 11;
    });
    TCompositeToken tokens;
    tokenizer->Tokenize(tokens, u"select x From(t)");
    std::vector<int32_t> numbers;
    for (int i = 0; i < tokens.Count(); ++i) {
        numbers.push_back(tokens.Items(i)->WordNumber());
        // As gives null for a token that is not of the asked class, so the hash is compared only
        // on tokens that have a text of their own.
        if (const auto* text = tokens.Items(i)->As<TCustomTextToken>()) {
            EXPECT_EQ(text->TextHash(), WordHash(text->Text())) << text->Text();
        }
    }
    constexpr int32_t kNone = TToken::kWordNotLookedUp;
    // In order: select, blank, x, blank, From, "(", t, ")" and the end of input. The ")" falls
    // through to the callback's last value, 11.
    EXPECT_THAT(numbers, ElementsAre(7, kNone, kNone, kNone, 9, 10, kNone, 11, kNone));
    EXPECT_EQ(WordHash("From"), WordHash("FROM"));

    // A new text is a new word: the number it had no longer holds.
    auto* select = tokens.Items(0)->As<TCustomTextToken>();
    select->SetText("x");
    EXPECT_EQ(select->WordNumber(), kNone);
    // The hash follows the new text at once, and "x" and "X" share one hash because WordHash
    // ignores case.
    EXPECT_EQ(select->TextHash(), WordHash("X"));
}

// Token texts live in the list: they outlast the text given to Tokenize and the text given to
// SetText, in ASCII and in UTF-8.
TEST(TokenList, KeepsTheTextsOfItsTokens) {
    auto tokenizer = MySqlTokenizer();
    // Both sources have the word at offset 7, once in ASCII and once as a letter that takes two
    // bytes in UTF-8, so both ways of storing a text are covered.
    for (const std::u16string_view source : {u"SELECT x -- note\n", u"SELECT \u00E9 -- note\n"}) {
        TCompositeToken tokens;
        std::u16string text(source);
        tokenizer->Tokenize(tokens, text);
        const std::string word = rtl::Utf16ToUtf8(text.substr(7, 1));
        // Overwriting the buffer in place shows up a token that merely points into it: its text
        // would turn into question marks. The same is done to the name given to SetText below.
        text.assign(text.size(), u'?');
        EXPECT_THAT(Describe(tokens),
                    ElementsAre("Reserved:SELECT", "Space: ", "Text:" + word, "Space: ", "Line:-- note\r\n"));

        std::string name = "renamed";
        // Index 2 is the word after SELECT and the blank. SetText changes that token alone, so the
        // joined text keeps its neighbours.
        static_cast<TCustomTextToken*>(tokens.Items(2))->SetText(name);
        name.assign(name.size(), '?');
        EXPECT_EQ(tokens.GetText(), "SELECT renamed -- note\r\n");
    }
}

TEST(TokenList, InsertKeepsIndexesAndDescribes) {
    TCompositeToken tokens;
    MySqlTokenizer()->Tokenize(tokens, u"a b");
    // The list is a, blank, b and end of input. The cursor goes in at 2, which moves b to 3 and
    // the end to 4; it has no text, so the list's text stays "a b".
    auto* cursor = tokens.InsertToken<TCursorToken>(2);
    EXPECT_EQ(tokens.IndexOf(cursor), 2);
    EXPECT_EQ(tokens.IndexOf(tokens.Last()), 4);
    EXPECT_EQ(tokens.Items(1)->GetDescription(), "Space");
    EXPECT_EQ(tokens.Last()->GetDescription(), "EOF");
    EXPECT_EQ(tokens.GetDescription(), "(a - EOF)");
    EXPECT_EQ(tokens.GetText(), "a b");
    EXPECT_EQ(cursor->Depth(), 1);
    EXPECT_THROW(tokens.Items(5), rtl::EListError);
    // Both bounds are inclusive and are clamped to the list: -3 to 1 gives tokens 0 and 1, and 2
    // to 99 gives the cursor, b and the end of input, of which only b has text.
    EXPECT_EQ(GetTokensText(tokens, -3, 1), u"a ");
    EXPECT_EQ(GetTokensText(tokens, 2, 99), u"b");
    // SetText on the list replaces its whole content with a single text token, and no end-of-input
    // token follows it.
    tokens.SetText("zz");
    ASSERT_EQ(tokens.Count(), 1);
    EXPECT_TRUE(tokens.First()->Is<TTextToken>());
}

// A token's memo keeps every key's entry where it was first put while more keys come, well past the
// point where every bit of its filter is set (then a key never claimed must still be missing), and
// a token sees only its own keys.
TEST(TokenList, MemoKeepsEveryEntryInPlaceAndApartPerToken) {
    TCompositeToken tokens;
    MySqlTokenizer()->Tokenize(tokens, u"a b c");
    // Only the addresses of these ints are used, as distinct keys. The first token claims 0 to
    // 199, the second 299 down to 233, and 200 to 232 stay unclaimed.
    std::vector<int> keys(300);
    auto* symbol = reinterpret_cast<TSymbol*>(&keys); // never followed
    TToken& first = *tokens.Items(0);
    TToken& second = *tokens.Items(2);
    // Addresses are kept rather than copies, because the test is that an entry does not move when
    // later claims make the memo grow.
    std::vector<const TSymbolMemo::Entry*> entries;
    for (int i = 0; i < 200; ++i) {
        bool added = false;
        TSymbolMemo::Entry& entry = first.Memo().Claim(&keys[i], added, tokens.MemoStorage());
        ASSERT_TRUE(added) << i;
        EXPECT_EQ(entry.symbol, nullptr); // failed until the match says otherwise
        if (i % 2) entry.symbol = symbol;
        entries.push_back(&entry);
        // Another token's keys in between: its entries come from the same blocks.
        if (i % 3 == 0) second.Memo().Claim(&keys[299 - i / 3], added, tokens.MemoStorage());
    }
    ASSERT_EQ(first.Memo().Count(), 200);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(first.Memo().Find(&keys[i]), entries[i]) << i;
        EXPECT_EQ(entries[i]->symbol, i % 2 ? symbol : nullptr) << i;
        // It starts as true so that the check proves Claim cleared it: a second claim of a known
        // key must return the old entry and not count as new.
        bool added = true;
        EXPECT_EQ(&first.Memo().Claim(&keys[i], added, tokens.MemoStorage()), entries[i]) << i;
        EXPECT_FALSE(added) << i;
    }
    // These keys were claimed by neither token, so a hit here could only come from the filter
    // being trusted without comparing the key.
    for (int i = 200; i < 232; ++i)
        EXPECT_EQ(first.Memo().Find(&keys[i]), nullptr) << i;
    EXPECT_EQ(first.Memo().Find(&keys[299]), nullptr);
    // The second token claims when i is divisible by 3, from 0 to 198, which makes 67 keys, the
    // last being 299 - 66 = 233.
    EXPECT_EQ(second.Memo().Count(), 67);
    EXPECT_NE(second.Memo().Find(&keys[299]), nullptr);
    EXPECT_EQ(second.Memo().Find(&keys[0]), nullptr);
}

TEST(TokenIterator, SkipsWhitespaceAndCommentsAndKeepsTheFurthestIndex) {
    TCompositeToken tokens;
    // The tokens are blank 0, a 1, blank 2, comment 3, blank 4, b 5, blank 6, line comment 7 and
    // end of input 8. The iterator therefore starts at 1, and Next goes to 5 and then to 8.
    MySqlTokenizer()->Tokenize(tokens, u" a /* c */ b -- d\n");
    TTokenIterator it(tokens);
    EXPECT_EQ(it.Current()->GetText(), "a");
    EXPECT_EQ(it.Position(), 1);
    it.Next();
    EXPECT_EQ(it.Current()->GetText(), "b");
    it.Next();
    EXPECT_TRUE(it.Current()->Is<TEOFToken>());
    int eof = it.Position();
    EXPECT_EQ(it.MaxPosition(), eof);
    // Going back does not lower MaxPosition, which records the furthest token reached. Reset, by
    // contrast with SetPosition, does skip to the first significant token.
    it.SetPosition(0); // no skipping here
    EXPECT_TRUE(it.Current()->Is<TWhiteSpace>());
    EXPECT_EQ(it.MaxPosition(), eof);
    it.Reset();
    EXPECT_EQ(it.Position(), 1);
    it.SetPosition(eof);
    // Stepping past the end token puts the position at Count(), here 9. Current() has no token to
    // return there and throws, so callers must check Eof() first.
    it.Next();
    EXPECT_TRUE(it.Eof());
    EXPECT_EQ(it.MaxPosition(), tokens.Count());
    EXPECT_THROW(it.Current(), rtl::EAssertionFailed);
}

// The position is a caret offset in UTF-16 units, so it lies between characters: 0 is before the
// first, and the text's length is after the last. An empty expected text means there is no
// expression at that place.
struct TExpressionCase {
    std::u16string text;
    int position;
    std::u16string expected;
};

class ExpressionAtPosition : public ::testing::TestWithParam<TExpressionCase> {};

// The name is taken up to the part under the caret, without what follows: in "a.b" a caret at the
// "a" gives "a" and one after the "b" gives "a.b". A call is taken whole only from behind its ")",
// as "f(g(x), y)" at 10; on the name or right after it the result is the bare name. A ")" with no
// partner, and a caret beyond the text, give an empty result.
TEST_P(ExpressionAtPosition, FindsTheNameOrCallUnderTheCaret) {
    TCompositeToken tokens;
    MySqlTokenizer()->Tokenize(tokens, GetParam().text);
    // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(rtl::Utf16ToUtf8(GetExpressionAtPosition(tokens, GetParam().position)),
              rtl::Utf16ToUtf8(GetParam().expected))
        << rtl::Utf16ToUtf8(GetParam().text) << " at " << GetParam().position;
}

// "SET v = COUNT(x) + a.b;": C=8, (=13, x=14, )=15, blank=16, +=17, a=19, .=20, b=21, ;=22
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionAtPosition,
    ::testing::Values(TExpressionCase{u"SET v = COUNT(x) + a.b;", 21, u"a.b"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 19, u"a"},
                      // Where two tokens meet, the one that ends there wins.
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 20, u"a"},
                      // Right after ")" the caret still belongs to the call.
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 16, u"COUNT(x)"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 15, u"x"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 8, u"COUNT"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 14, u"x"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 13, u"COUNT"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 4, u"v"},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 17, u""},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 23, u""},
                      TExpressionCase{u"SET v = COUNT(x) + a.b;", 99, u""},
                      TExpressionCase{u"a:=b", 4, u"a:=b"}, TExpressionCase{u"f(g(x), y)", 10, u"f(g(x), y)"},
                      TExpressionCase{u"v  ", 1, u"v"}, TExpressionCase{u"v  ", 2, u""},
                      TExpressionCase{u"v", 1, u"v"}, TExpressionCase{u"x)", 2, u""},
                      TExpressionCase{u"a /* c */ . b", 12, u"b"}, TExpressionCase{u"", 0, u""},
                      // A routine name as Ctrl+Enter reads it from the caret.
                      // "DO factorial(3);": f=3, (=12, 3=13.
                      TExpressionCase{u"DO factorial(3);", 3, u"factorial"},
                      TExpressionCase{u"DO factorial(3);", 7, u"factorial"},
                      TExpressionCase{u"DO factorial(3);", 12, u"factorial"},
                      TExpressionCase{u"DO factorial (3);", 12, u"factorial"},
                      TExpressionCase{u"DO factorial(3);", 13, u"3"},
                      TExpressionCase{u"CALL p(1, @x)", 6, u"p"}, TExpressionCase{u"SET @x=@x+1", 6, u"@x"},
                      TExpressionCase{u"SET @x=@x+1", 9, u"@x"}));

} // namespace
} // namespace parser
