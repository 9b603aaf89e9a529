#pragma once
// String routines of the PDF library over byte strings and 16-bit wide strings. Positions are
// 1-based (0 means "not found"), as the parser and the text code are written in them.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::pdf {

// Text carried inside the library: UTF-16 code units.
using WideString = std::u16string;

// Flags of ODRStringReplace and ODRWideStringReplace.
constexpr int kReplaceAll = 1;
constexpr int kIgnoreCase = 2;

// 1-based position of the first occurrence of sub in s; 0 when absent (or sub is empty).
std::size_t ODRPos(std::string_view sub, std::string_view s);
// The same for wide strings.
std::size_t ODRPosW(std::u16string_view sub, std::u16string_view s);

// Up to count characters of s from the 1-based position start; empty when start lies past the
// end. A start below 1 counts from 1. Returns a new string.
std::string ODRCopy(std::string_view s, std::ptrdiff_t start, std::ptrdiff_t count);

// s without leading and trailing characters at or below the blank (controls and blanks).
std::string ODRTrim(std::string_view s);
// A wide string without leading and trailing blanks (character 32 only).
WideString ODRTrimSpacesW(std::u16string_view s);

// s with 'a' to 'z' upper-cased; every other byte unchanged.
std::string ODRUpperCase(std::string_view s);

// Comparison of two strings: negative, 0 or positive. The case-sensitive form compares bytes;
// the case-insensitive form compares them with ASCII letters folded to lower case.
int ODRCompareStr(std::string_view a, std::string_view b);
int ODRCompareText(std::string_view a, std::string_view b);

// s with old replaced by replacement: the first occurrence, or every one with kReplaceAll;
// kIgnoreCase matches ASCII letters without case. An empty old changes nothing.
std::string ODRStringReplace(std::string_view s, std::string_view old, std::string_view replacement, int flags);
// The same for wide strings; with kIgnoreCase the search runs on upper-cased copies while the
// replaced text is cut from s itself.
WideString ODRWideStringReplace(std::u16string_view s, std::u16string_view old, std::u16string_view replacement,
                                int flags);

// A fresh copy of s (never sharing storage with it).
std::string UniqueCopyStr(std::string_view s);

// Strips the length wrapper some callers put around wide texts: when s starts with a unit
// whose high byte is 0xE7 followed by one whose high byte is 0xF8, their low bytes give a
// 16-bit length (first low byte, then second as the high byte) and the answer is that many
// units after them (no more than s holds); otherwise s unchanged. The answer is a view of s.
std::u16string_view UnwrapWideString(std::u16string_view s);

}  // namespace orvane::pdf
