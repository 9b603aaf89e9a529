#pragma once
// The one lock under which the library makes its process-wide tables on first use (the
// predefined character maps and the lists of installed font families). PDF document workers
// can ask for them at the same time; once made, the tables are only read.
#include <mutex>

namespace orvane::pdf {

std::mutex& FirstUseLock();

}  // namespace orvane::pdf
