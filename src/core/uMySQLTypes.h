// MySQL character sets with their code pages, and the characteristics of MySQL type names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uDataTypes.h"

namespace core {

// MySQL character-set names and their Windows code pages, indexed alike; -1 means the text is bytes.
// The utf8mb4 and utf8mb3 entries come last so that the older indexes keep their meaning.
inline constexpr std::size_t kCharsetCount = 38;
extern const std::array<std::string_view, kCharsetCount> CharsetNames;
extern const std::array<std::int32_t, kCharsetCount> CharsetCodePages;

inline constexpr int kCharsetBinary = 32;
inline constexpr int kCharsetUtf8mb4 = 36;

// A length argument that was not written: -1 takes the type's maximum, -2 (the target of a CAST or
// CONVERT) has no limit.
inline constexpr std::int64_t kTypeMaximumLength = -1;
inline constexpr std::int64_t kCastNoLength = -2;

// Index of the character set, ignoring ASCII case; raises "Unknown character set %s".
int CharsetIndexByName(std::string_view name);
// Index of the first character set with the code page (32, "binary", for -1); raises "Unknown codepage %d".
int CharsetIndexByCodePage(std::int32_t codePage);

// The description of a MySQL column type code with its length, scale, sign and code page. A given
// type name is kept; an empty one is replaced by MySQLTypeText. Raises "Unknown data type %d".
TDatatypeCharacteristics MySQLTypeCharacteristics(std::uint8_t typeCode,
                                                  const std::vector<std::string>& values, bool isUnsigned,
                                                  std::int32_t codePage, std::int64_t length,
                                                  std::uint8_t scale, const std::string& typeName);
// The SQL type text shown to the user, such as "INTEGER(11) UNSIGNED" or
// "VARCHAR(10) CHARACTER SET utf8". Raises "Unknown data type %d".
std::string MySQLTypeText(std::uint8_t typeCode, const std::vector<std::string>& values, bool isUnsigned,
                          std::int32_t codePage, std::int64_t length, std::uint8_t scale);

// The ENUM or SET of a column type as the server shows it ("enum('a','it''s')", "set('x','y')"),
// with its members in the code page; nullopt for any other type.
std::optional<TDatatypeCharacteristics> EnumSetColumnType(std::string_view columnType, std::int32_t codePage);
// A BIT type, whose values the client holds as their bytes (TypeName "BIT" or "BIT(n)", any case).
bool IsBitType(const TDatatypeCharacteristics& characteristics);
// The collation a text type names after COLLATE, as written; empty when it names none.
std::string DeclaredCollation(const TDatatypeCharacteristics& characteristics);
// The type a routine's local, parameter or result takes when it names neither a character set nor
// a collation: those of the routine's database, as it was when the routine was created. Kept as it
// is for a character set the client does not hold as text.
TDatatypeCharacteristics WithDatabaseCollation(TDatatypeCharacteristics type, std::string_view collation);
// Whether the client compares values of the type as the server does: text only in UTF-8 with the
// general_ci or _bin collation, whose trailing blanks both ignore. The code page is a value's, resolved.
bool ComparesExactly(const TDatatypeCharacteristics& characteristics);
// Whether that collation is a binary one (utf8mb4_bin).
bool HasBinaryCollation(const TDatatypeCharacteristics& characteristics);
// A FLOAT, FLOAT(M,D) or FLOAT(p) up to 24 bits, whose values are single-precision numbers; a wider
// FLOAT(p) is a DOUBLE.
bool IsSinglePrecisionType(const TDatatypeCharacteristics& characteristics);
// A DECIMAL: a float kind with a scale that is not a FLOAT, DOUBLE or REAL of a given scale. Its
// values are exact decimals, and so are number literals with a point.
bool IsDecimalType(const TDatatypeCharacteristics& characteristics);
// Whether the type is an integer without negative values (INT UNSIGNED and the like). Inline: asked
// of every integer read back into a local.
inline bool IsUnsignedIntegerType(const TDatatypeCharacteristics& characteristics) {
    return characteristics.DataType == dtInteger && characteristics.MinValue == 0;
}

} // namespace core
