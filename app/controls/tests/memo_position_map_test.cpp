#include <gtest/gtest.h>

#include <string>

#include "app/controls/MemoPositionMap.h"

namespace orvane {
namespace {

// "|" stands for the editor's line separator in these texts.
std::u16string Editor(std::u16string text) {
  for (char16_t& c : text)
    if (c == u'|') c = 0x2029;
  return text;
}

struct MapCase {
  const char* name;
  std::u16string editorText;
  int memoLength;
  std::vector<std::pair<int, int>> memoToEditor;
  std::vector<std::pair<int, int>> editorToMemo;
};

class MapTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapTable, MapsBothWays) {
  const MapCase& c = GetParam();
  const MemoPositionMap map = MemoPositionMap::FromEditorText(Editor(c.editorText));
  EXPECT_EQ(map.MemoLength(), c.memoLength);
  EXPECT_EQ(map.EditorLength(), static_cast<int>(c.editorText.size()));
  for (const auto& [memo, editor] : c.memoToEditor) EXPECT_EQ(map.ToEditor(memo), editor) << "memo " << memo;
  for (const auto& [editor, memo] : c.editorToMemo) EXPECT_EQ(map.ToMemo(editor), memo) << "editor " << editor;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapTable,
    ::testing::Values(
        // Memo "ab\r\ncd\r\n\r\nef": a0 b1 CR2 LF3 c4 d5 CR6 LF7 CR8 LF9 e10 f11.
        MapCase{"crLfCountsTwo",
                u"ab|cd||ef",
                12,
                {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 5}, {8, 6}, {9, 6}, {10, 7}, {11, 8},
                 {12, 9}},
                {{0, 0}, {2, 2}, {3, 4}, {5, 6}, {6, 8}, {7, 10}, {9, 12}}},
        MapCase{"pastTheEndClamped", u"ab|c", 5, {{-1, 0}, {-1000, 0}, {5, 4}, {6, 4}, {1 << 30, 4}},
                {{-3, 0}, {4, 5}, {99, 5}}},
        MapCase{"empty", u"", 0, {{0, 0}, {3, 0}}, {{0, 0}, {1, 0}}},
        MapCase{"onlyBreaks", u"||", 4, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}, {{0, 0}, {1, 2}, {2, 4}}},
        // A character beyond the BMP is two editor units and one memo character.
        MapCase{"surrogatePair",
                u"x\U0001F600y|\U0001F600",
                6,
                {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 4}, {5, 5}, {6, 7}},
                {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 5}, {7, 6}}},
        MapCase{"pairsInARow", u"\U0001F600\U0001F601a", 3, {{1, 2}, {2, 4}, {3, 5}}, {{2, 1}, {3, 1}, {4, 2}, {5, 3}}},
        // A lone surrogate is one character on both sides.
        MapCase{"loneSurrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, 3, {{1, 1}, {2, 2}}, {{2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoPositionMap, LinesOfPositions) {
  const MemoPositionMap map = MemoPositionMap::FromEditorText(Editor(u"ab|cd||ef"));
  EXPECT_EQ(map.LineCount(), 4);
  EXPECT_EQ(map.MemoLineStart(0), 0);
  EXPECT_EQ(map.MemoLineStart(1), 4);
  EXPECT_EQ(map.MemoLineStart(2), 8);
  EXPECT_EQ(map.MemoLineStart(3), 10);
  EXPECT_EQ(map.MemoLineStart(4), 12);
  EXPECT_EQ(map.LineOfMemo(3), 0);
  EXPECT_EQ(map.LineOfMemo(4), 1);
  EXPECT_EQ(map.LineOfMemo(9), 2);
  EXPECT_EQ(map.LineOfMemo(500), 3);
}

// On a long text with lines of every length, each memo position maps to the editor and
// back to itself unless it lies between a CR and its LF.
TEST(MemoPositionMap, RoundTripOnALongText) {
  std::u16string editor;
  std::string memo;
  for (int line = 0; line < 300; ++line) {
    if (line) {
      editor += char16_t(0x2029);
      memo += "\r\n";
    }
    for (int i = 0; i < line % 17; ++i) {
      if ((line + i) % 11 == 0) {
        editor += u"\U0001F600";
      } else {
        editor += char16_t(u'a' + i);
      }
      memo += 'x';
    }
  }
  const MemoPositionMap map = MemoPositionMap::FromEditorText(editor);
  ASSERT_EQ(map.MemoLength(), static_cast<int>(memo.size()));
  for (int p = 0; p <= static_cast<int>(memo.size()); ++p) {
    const bool insideBreak = p > 0 && memo[p - 1] == '\r';
    const int back = map.ToMemo(map.ToEditor(p));
    ASSERT_EQ(back, insideBreak ? p - 1 : p) << p;
  }
}

}  // namespace
}  // namespace orvane
