#pragma once
// Numbers as text. The PDF routines (IsPDFNumber, PDFStrToFloat, PDFFloatToStr) and the integer
// conversions never depend on the user's locale: '.' is always the decimal point. Only
// ODRFloatToStr and ODRFormatFloat follow the locale, for texts that are never read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::pdf {

// True when s, trimmed, consists of digits, at most one '.' and a '-' only in first place.
// The empty text counts as a number.
bool IsPDFNumber(std::string_view s);

// The value of a PDF number text; 0 when IsPDFNumber rejects it. Without '.', the text read as a
// 64-bit integer (0 when it spells none); with '.', the integer part plus at most nine digits of
// fraction, negative when '-' occurs.
double PDFStrToFloat(std::string_view s);

// x with at most decimals decimals, '.' as the decimal point, at least one digit before it, no
// trailing zeros and no point when no decimals remain. Halves round away from zero; a value that
// rounds to zero is written "0"; NaN and infinities are written "0". Returns a new string.
std::string PDFFloatToStr(int decimals, double x);
// Room for any text PDFFloatToChars writes.
inline constexpr std::size_t kPDFFloatChars = 360;
// PDFFloatToStr's text written into out, which holds kPDFFloatChars; answers its length. It
// takes nothing from the heap: page text writes every glyph's position through here.
std::size_t PDFFloatToChars(char* out, int decimals, double x);

// The 32-bit integer that s spells (optional blanks and sign, then decimal digits, or '$' and up
// to eight hexadecimal digits), else def.
std::int32_t ODRStrToIntDef(std::string_view s, std::int32_t def);
// The same for 64-bit integers ('$' and up to sixteen hexadecimal digits).
std::int64_t ODRStrToInt64Def(std::string_view s, std::int64_t def);

// Decimal text of n.
std::string ODRIntToStr(std::int64_t n);
// v clamped to the 32-bit range.
std::int32_t ClampToInt32(std::int64_t v);
// Upper-case hexadecimal text of n, zero-padded to at least digits characters; a negative n is
// written in two's complement of its own width (8 digits for 32-bit, 16 for 64-bit).
std::string ODRIntToHex(std::int32_t n, int digits);
std::string ODRIntToHex(std::int64_t n, int digits);

// x in general format (up to 15 significant digits) with the locale's decimal separator.
// Meant for texts that are never parsed back (unique ids).
std::string ODRFloatToStr(double x);

// x formatted by a number mask with the locale's decimal and thousands separators. The mask's
// '0' places are always written, '#' places only when needed; a ',' before the point asks for
// thousands separators. Exponent and section masks are not supported.
std::string ODRFormatFloat(std::string_view mask, double x);

}  // namespace orvane::pdf
