/*
 * Splits MySQL text into lexemes by giving the general SQL parser the MySQL symbols, keywords,
 * clause words and rules for quotes and comments. The base class drives the scan and calls the
 * overrides here to classify characters and to find the end of a string. TMyLexemes runs such a
 * parser over a whole statement and keeps codes, offsets and texts in parallel vectors, so later
 * searches work on indexes without lexing again. Recent results are kept per thread.
 */
#include "dataaccess/mysql/uMyParser.h"

#include <unordered_map>
#include <vector>

namespace dataaccess {

namespace {

// Built on first use and kept until the program ends, so the reference stays valid for parsers of
// any lifetime; initialization of a local static is thread-safe.
const TLexemeTable& MySymbols() {
    static const TLexemeTable table({{"*", kwStar},
                                     {"=", kwEqual},
                                     {":", kwColon},
                                     {",", kwComma},
                                     {".", kwDot},
                                     {"/", kwSlash},
                                     {";", kwSemicolon}});
    return table;
}

// Each word pairs with a code of TMyLexemeCode, so a new keyword needs an entry in both places.
const TLexemeTable& MyKeywords() {
    static const TLexemeTable table({{"AND", kwAnd},
                                     {"AS", kwAs},
                                     {"BY", kwBy},
                                     {"CHARSET", kwCharset},
                                     {"COLUMNS", kwColumns},
                                     {"CREATE", kwCreate},
                                     {"CROSS", kwCross},
                                     {"DELETE", kwDelete},
                                     {"DELIMITER", kwDelimiter},
                                     {"DESC", kwDesc},
                                     {"DESCRIBE", kwDescribe},
                                     {"EXPLAIN", kwExplain},
                                     {"FOR", kwFor},
                                     {"FORCE", kwForce},
                                     {"FROM", kwFrom},
                                     {"FUNCTION", kwFunction},
                                     {"GROUP", kwGroup},
                                     {"HAVING", kwHaving},
                                     {"IGNORE", kwIgnore},
                                     {"INNER", kwInner},
                                     {"INSERT", kwInsert},
                                     {"INTO", kwInto},
                                     {"IS", kwIs},
                                     {"JOIN", kwJoin},
                                     {"LEFT", kwLeft},
                                     {"LIMIT", kwLimit},
                                     {"LOCK", kwLock},
                                     {"NATURAL", kwNatural},
                                     {"OR", kwOr},
                                     {"ORDER", kwOrder},
                                     {"PRIVILEGES", kwPrivileges},
                                     {"PROCEDURE", kwProcedure},
                                     {"REPLACE", kwReplace},
                                     {"RIGHT", kwRight},
                                     {"SELECT", kwSelect},
                                     {"SHOW", kwShow},
                                     {"SLAVE", kwSlave},
                                     {"STATUS", kwStatus},
                                     {"STRAIGHT_JOIN", kwStraightJoin},
                                     {"TRIGGER", kwTrigger},
                                     {"UPDATE", kwUpdate},
                                     {"USE", kwUse},
                                     {"WHERE", kwWhere},
                                     {"HANDLER", kwHandler},
                                     {"SET", kwSet},
                                     {"DISTINCT", kwDistinct},
                                     {"DISTINCTROW", kwDistinctRow},
                                     {"ENGINES", kwEngines},
                                     {"PROCESSLIST", kwProcesslist}});
    return table;
}

// The words that can open a clause after the FROM part, in the order in which a MySQL SELECT
// allows them.
const std::vector<int>& MyClauses() {
    static const std::vector<int> clauses = {kwWhere, kwGroup,     kwHaving, kwOrder,
                                             kwLimit, kwProcedure, kwFor,    kwLock};
    return clauses;
}

} // namespace

TMyParser::TMyParser(std::string text) : TSQLParser(std::move(text)) {
    InitMy();
}

TMyParser::TMyParser(rtl::TStream& stream, const Encoding& encoding) : TSQLParser(stream, encoding) {
    InitMy();
}

// Both constructors call this after the base class is built, so the tables are in place before the
// first lexeme is read.
void TMyParser::InitMy() {
    SetTables(MySymbols(), MyKeywords());
    SetClauses(MyClauses());
}

// With $ counted as a letter, a name such as a$b stays one lexeme.
bool TMyParser::IsAlpha(char c) const {
    return TParser::IsAlpha(c) || c == '$';
}

// Double quotes delimit strings here, as in MySQL without the ANSI_QUOTES mode.
bool TMyParser::IsStringQuote(char c) const {
    return c == '\'' || c == '"';
}

bool TMyParser::IsIdentQuote(char c) const {
    return c == '`';
}

// As the server reads it: "#", or "--" followed by a blank or control character or by the end.
bool TMyParser::IsInlineComment(int64_t index) {
    if (CharAt(index) == '#' && !AtEnd(index)) return true;
    if (!TextAt(index, "--")) return false;
    if (AtEnd(index + 2)) return true;
    // Where char is signed, a byte above 127 would be negative and pass as a control character, so
    // the cast keeps -- before a UTF-8 letter from starting a comment. In 5--3 the next character
    // is 3, code 51, so the dashes stay operators. 127 is the DEL control character.
    const auto next = static_cast<unsigned char>(CharAt(index + 2));
    return next <= ' ' || next == 127;
}

// A quote after an odd number of backslashes is part of the string.
void TMyParser::SkipToQuote(char quote) {
    // Without line tracking the quote can be searched for directly. The position must be just
    // after the opening quote, which also stops the backward count of backslashes before it can
    // run past the start of the text. The scan ends on the closing quote, not behind it, or at the
    // end of the text when there is none.
    if (!TracksLines()) {
        const std::string& text = Text();
        size_t at = static_cast<size_t>(Position());
        for (;;) {
            at = text.find(quote, at);
            if (at == std::string::npos) {
                SetPosition(static_cast<int64_t>(text.size()));
                return;
            }
            // In 'a\'b' the middle quote follows one backslash and is skipped; in 'a\\' the last
            // quote follows two, which are an escaped backslash, so it closes the string.
            size_t backslashes = 0;
            while (text[at - backslashes - 1] == '\\')
                ++backslashes;
            if (backslashes % 2 == 0) {
                SetPosition(static_cast<int64_t>(at));
                return;
            }
            ++at;
        }
    }
    // With line tracking each character is stepped over singly, so line breaks inside the string
    // are counted. A backslash takes the next character with it; the check between the two steps
    // stops at a backslash that ends the text.
    while (!AtEnd(Position()) && CharAt(Position()) != quote) {
        if (CharAt(Position()) == '\\') {
            StepTracked();
            if (AtEnd(Position())) return;
        }
        StepTracked();
    }
}

TMyLexemes TMyLexemes::Of(const std::string& sql) {
    TMyLexemes result;
    TMyParser parser(sql);
    parser.SetSkipBlanks(true);
    parser.SetSkipComments(true);
    // Quotes have to be kept because the start offset is worked out from the length of the lexeme.
    // In SELECT `a` the second lexeme ends at 10 and has length 3, so its span is [7, 10); without
    // its quotes it would seem to start at 9.
    parser.SetKeepQuotes(true);
    std::string lexem;
    int code;
    while ((code = parser.NextLexem(lexem)) != lxEnd) {
        result.Codes.push_back(code);
        result.Spans.emplace_back(parser.CurrentOffset() - static_cast<int64_t>(lexem.size()),
                                  parser.CurrentOffset());
        result.Texts.push_back(lexem);
    }
    return result;
}

// The map belongs to the thread, so no lock is needed. The key is the exact text, so a change in
// blanks alone makes a new entry.
std::shared_ptr<const TMyLexemes> TMyLexemes::Shared(const std::string& sql) {
    constexpr std::size_t kKept = 64;
    thread_local std::unordered_map<std::string, std::shared_ptr<const TMyLexemes>> kept;
    const auto known = kept.find(sql);
    if (known != kept.end()) return known->second;
    // A new text that finds 64 entries empties the whole map first. Callers still holding an
    // earlier result are not affected, since their shared pointer keeps it alive.
    if (kept.size() >= kKept) kept.clear();
    return kept.emplace(sql, std::make_shared<const TMyLexemes>(Of(sql))).first->second;
}

// Returns an index into the vectors, not a text offset; a start beyond the last lexeme gives -1.
int TMyLexemes::Find(int code, size_t from) const {
    for (size_t i = from; i < Codes.size(); ++i)
        if (Codes[i] == code) return static_cast<int>(i);
    return -1;
}

// Testing the first occurrence is enough, because whatever follows a later one follows it too. The
// search starts one lexeme further, so asking for the same code twice needs two occurrences. The
// check for -1 comes before the cast to an unsigned type.
bool TMyLexemes::Follows(int first, int second) const {
    const int at = Find(first);
    return at >= 0 && Find(second, static_cast<size_t>(at) + 1) >= 0;
}

} // namespace dataaccess
