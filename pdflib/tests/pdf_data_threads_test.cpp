#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pdflib/encoding/PDFEncodings.h"
#include "pdflib/encoding/PredefinedCMaps.h"

using namespace orvane::pdf;

namespace {

// Each test runs in a process of its own under ctest, so the threads below are the first to
// ask for the shared maps and race to make them.
TEST(FirstUseTables, ManyThreadsAskAtOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<std::u16string> texts(kThreads);
  std::vector<TOndaraCodeList> codes(kThreads);
  std::vector<std::uint16_t> euro(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      const char* cmap = t % 2 ? "90ms-RKSJ-H" : "90msp-RKSJ-H";
      texts[t] = CIDCodeToUnicode(cmap, "Adobe-Japan1-6", 0x82A0) + CIDCodeToUnicode(cmap, "Adobe-Japan1-6", 0x41);
      SplitCharCodes(cmap, "", "\x41\x82\xA0\x42", codes[t]);
      euro[t] = GlyphNameToUnicode("Euro");
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(texts[t], u"\u3042A") << t;
    EXPECT_EQ(codes[t], (TOndaraCodeList{0x41, 0x82A0, 0x42})) << t;
    EXPECT_EQ(euro[t], 0x20AC) << t;
  }
}

}  // namespace
