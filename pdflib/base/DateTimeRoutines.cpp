/*
 * Formats dates as text. The mask formatter reads runs of one letter without regard to case and
 * turns each run into a padded number. The PDF date is built from that mask plus a UTC offset
 * suffix.
 */
#include "pdflib/base/DateTimeRoutines.h"

#include <algorithm>
#include <cstdlib>

namespace orvane::pdf {
namespace {

// The sign is written before the padding. For example, -5 at width 2 gives "-05".
void AppendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string ODRFormatDateTime(std::string_view mask, const std::tm& t) {
  std::string out;
  std::size_t i = 0;
  while (i < mask.size()) {
    char c = mask[i];
    char lower = Lower(c);
    if (c == '"' || c == '\'') {
      std::size_t end = mask.find(c, i + 1);
      // An unclosed quote copies the rest of the mask, and i then passes the end.
      if (end == std::string_view::npos) end = mask.size();
      out.append(mask.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < mask.size() && Lower(mask[i + run]) == lower) ++run;
    switch (lower) {
      case 'y':
        if (run >= 4) {
          AppendNumber(out, t.tm_year + 1900, 4);
          run = 4;
        } else {
          AppendNumber(out, (t.tm_year + 1900) % 100, 2);
          run = std::min<std::size_t>(run, 2);
        }
        break;
      case 'm':
        run = std::min<std::size_t>(run, 2);
        // The run length is the padding width. For example, month 3 gives "3" for m and "03" for
        // mm.
        AppendNumber(out, t.tm_mon + 1, static_cast<int>(run));
        break;
      case 'd':
        run = std::min<std::size_t>(run, 2);
        AppendNumber(out, t.tm_mday, static_cast<int>(run));
        break;
      case 'h':
        run = std::min<std::size_t>(run, 2);
        AppendNumber(out, t.tm_hour, static_cast<int>(run));
        break;
      case 'n':
        run = std::min<std::size_t>(run, 2);
        AppendNumber(out, t.tm_min, static_cast<int>(run));
        break;
      case 's':
        run = std::min<std::size_t>(run, 2);
        AppendNumber(out, t.tm_sec, static_cast<int>(run));
        break;
      default:
        // Any other character is copied on its own, keeping its case.
        run = 1;
        out += c;
        break;
    }
    i += run;
  }
  return out;
}

std::string PDFDateOf(const std::tm& local, long offsetSeconds) {
  // For example, 2024-03-15 10:30:45 becomes "D:20240315103045".
  std::string out = "D:" + ODRFormatDateTime("yyyymmddhhnnss", local);
  if (offsetSeconds == 0) return out + "Z";
  out += offsetSeconds > 0 ? '+' : '-';
  // For example, 19800 seconds is 330 minutes, giving "+05'30'". -3600 gives "-01'00'".
  long minutes = std::labs(offsetSeconds) / 60;
  AppendNumber(out, static_cast<int>(minutes / 60), 2);
  out += '\'';
  AppendNumber(out, static_cast<int>(minutes % 60), 2);
  out += '\'';
  return out;
}

std::string PDFDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r need not read the TZ environment variable itself, so tzset is called first.
  tzset();
  localtime_r(&now, &local);
  // tm_gmtoff is the zone's offset east of UTC in seconds.
  return PDFDateOf(local, local.tm_gmtoff);
}

}  // namespace orvane::pdf
