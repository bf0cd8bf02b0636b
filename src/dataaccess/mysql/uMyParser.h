// The MySQL lexer: its symbols, keywords and comments.
#pragma once

#include "dataaccess/store/uCRParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dataaccess {

// The codes the MySQL lexer gives its symbols and keywords.
enum TMyLexemeCode : int {
    kwStar = 1,
    kwEqual,
    kwColon,
    kwComma,
    kwDot,
    kwSlash,
    kwSemicolon,
    kwAnd,
    kwAs,
    kwBy,
    kwCharset,
    kwColumns,
    kwCreate,
    kwCross,
    kwDelete,
    kwDelimiter,
    kwDesc,
    kwDescribe,
    kwExplain,
    kwFor,
    kwForce,
    kwFrom,
    kwFunction,
    kwGroup,
    kwHaving,
    kwIgnore,
    kwInner,
    kwInsert,
    kwInto,
    kwIs,
    kwJoin,
    kwLeft,
    kwLimit,
    kwLock,
    kwNatural,
    kwOr,
    kwOrder,
    kwPrivileges,
    kwProcedure,
    kwReplace,
    kwRight,
    kwSelect,
    kwShow,
    kwSlave,
    kwStatus,
    kwStraightJoin,
    kwTrigger,
    kwUpdate,
    kwUse,
    kwWhere,
    kwHandler,
    kwSet,
    kwDistinct,
    kwDistinctRow,
    kwEngines,
    kwProcesslist,
};

// The MySQL dialect of the lexer: "#" and "-- " line comments, strings in single and double quotes
// with backslash escapes, backquoted identifiers, $ in identifiers, and the MySQL symbols and
// keywords.
class TMyParser : public TSQLParser {
public:
    explicit TMyParser(std::string text);
    TMyParser(rtl::TStream& stream, const Encoding& encoding = Encoding::DefaultEncoding());

    bool IsTerminator(int code) const override { return code == kwSemicolon; }
    int SelectCode() const override { return kwSelect; }
    int FromCode() const override { return kwFrom; }
    int WhereCode() const override { return kwWhere; }
    int OrderCode() const override { return kwOrder; }
    int ByCode() const override { return kwBy; }

protected:
    bool IsAlpha(char c) const override;
    bool IsStringQuote(char c) const override;
    bool IsIdentQuote(char c) const override;
    bool IsInlineComment(int64_t index) override;
    void SkipToQuote(char quote) override;

private:
    void InitMy();
};

// The lexemes of a statement, blanks and comments left out: their codes, [start, end) offsets and
// texts.
struct TMyLexemes {
    std::vector<int> Codes;
    std::vector<std::pair<int64_t, int64_t>> Spans;
    std::vector<std::string> Texts;

    static TMyLexemes Of(const std::string& sql);
    // Of, kept for the texts this thread lexed last: a debugging run opens the same few statements
    // over and over.
    static std::shared_ptr<const TMyLexemes> Shared(const std::string& sql);
    // The first lexeme of `code` from `from` on; -1 where there is none.
    int Find(int code, size_t from = 0) const;
    // The keyword `second` follows the keyword `first` somewhere.
    bool Follows(int first, int second) const;
};

} // namespace dataaccess
