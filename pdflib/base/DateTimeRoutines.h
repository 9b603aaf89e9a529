#pragma once
// Dates as text: the PDF date of the current time and a small date-time mask formatter.
#include <ctime>
#include <string>
#include <string_view>

namespace orvane::pdf {

// t formatted by a mask: yyyy, yy, mm, m, dd, d, hh, h, nn, n, ss, s (year, month, day, hours,
// minutes, seconds, the doubled forms zero-padded to two digits), text in single or double
// quotes copied without them, every other character copied. Returns a new string.
std::string ODRFormatDateTime(std::string_view mask, const std::tm& t);

// A PDF date of the given local time and its offset east of UTC in seconds:
// "D:yyyymmddhhnnss" followed by "Z" for offset 0, else '+' or '-', hours, "'", minutes, "'".
std::string PDFDateOf(const std::tm& local, long offsetSeconds);

// The current local time as a PDF date (see PDFDateOf), the zone taken from the environment.
std::string PDFDateNow();

}  // namespace orvane::pdf
