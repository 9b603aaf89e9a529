/*
 * Tests the recording-mixer functions over FakeMixerSystem. The fixture lists three sources, src0
 * to src2, with src2 as the desktop default, and clears capture source 0 before and after each
 * test. The selected source is kept as capture source 0 under its line id, apart from the mixer's
 * default. Volumes act on that selected source.
 */
#include "app/recorder/GestioneMixer.h"

#include <gtest/gtest.h>

#include "platform/audio/Capture.h"
#include "platform/mixer/FakeMixer.h"

namespace orvane {
namespace {

class GestioneMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMixerSystem(&fake);
    platform::SetCaptureSource(0, "");
    for (int i = 0; i < 3; ++i) fake.sources.push_back({"src" + std::to_string(i), "Source " + std::to_string(i), true});
    fake.default_source = "src2";
  }
  void TearDown() override {
    CloseRecordingMixer();
    platform::SetMixerSystem(nullptr);
    platform::SetCaptureSource(0, "");
  }
  platform::FakeMixerSystem fake;
};

TEST_F(GestioneMixerTest, TableStopsAtThirtyTwoSources) {
  fake.sources.clear();
  for (int i = 0; i < 40; ++i) fake.sources.push_back({"id" + std::to_string(i), "Input " + std::to_string(i), true});
  ASSERT_TRUE(OpenRecordingMixer(0));
  // The table keeps at most 32 entries. Index 32 gives an empty entry, and selecting 32 or -1 is
  // refused.
  EXPECT_EQ(RecordingSourceCount(), 32);
  EXPECT_EQ(RecordingSource(31).LineId, "id31");
  EXPECT_EQ(RecordingSource(32).LineId, "");
  EXPECT_TRUE(SelectRecordingSource(31));
  EXPECT_EQ(GetRecordingSource(), 31);
  EXPECT_FALSE(SelectRecordingSource(32));
  EXPECT_FALSE(SelectRecordingSource(-1));
  EXPECT_EQ(platform::CaptureSource(0), "id31");
}

TEST_F(GestioneMixerTest, MixerThatDoesNotOpenListsNothing) {
  ASSERT_TRUE(OpenRecordingMixer(0));
  // A mixer that fails to open leaves the table empty even after an earlier open succeeded.
  // Queries then give 0, and SetSourceVolume still answers true.
  EXPECT_FALSE(OpenRecordingMixer(3));
  EXPECT_EQ(RecordingSourceCount(), 0);
  EXPECT_EQ(GetRecordingSource(), 0);
  EXPECT_FALSE(SelectRecordingSource(0));
  EXPECT_EQ(GetSourceVolume(), 0);
  EXPECT_TRUE(SetSourceVolume(100));
}

TEST_F(GestioneMixerTest, SelectionIsTheProgramsOwnAndStartsAtTheDesktopsDefault) {
  ASSERT_TRUE(OpenRecordingMixer(0));
  EXPECT_EQ(GetRecordingSource(), 2);
  EXPECT_TRUE(SelectRecordingSource(1));
  EXPECT_EQ(GetRecordingSource(), 1);
  EXPECT_EQ(platform::CaptureSource(0), "src1");
  EXPECT_EQ(fake.default_source, "src2");
  // A default the table does not hold reads as 0.
  platform::SetCaptureSource(0, "");
  fake.default_source = "gone";
  // With no selection of the program's own, the source falls back to the default, and a default
  // missing from the table reads as index 0.
  EXPECT_EQ(GetRecordingSource(), 0);
}

TEST_F(GestioneMixerTest, VolumesActOnTheSelectedSource) {
  fake.sources[0].has_volume = false;
  fake.volumes["src0"] = 999;
  ASSERT_TRUE(OpenRecordingMixer(0));
  ASSERT_TRUE(SelectRecordingSource(1));
  for (int v : {0, 1, 32768, 65535}) {
    EXPECT_TRUE(SetSourceVolume(v));
    EXPECT_EQ(GetSourceVolume(), v);
    EXPECT_EQ(fake.volumes["src1"], v);
  }
  ASSERT_TRUE(SelectRecordingSource(0));
  // A source without a volume reads 0. Setting its volume answers true but leaves the stored 999
  // untouched.
  EXPECT_EQ(GetSourceVolume(), 0);
  EXPECT_TRUE(SetSourceVolume(1234));
  EXPECT_EQ(fake.volumes["src0"], 999);
}

TEST_F(GestioneMixerTest, NamesAreCodePage1252AndAtMost63Characters) {
  fake.sources = {{"a", "Microfono \xC3\xA8 pi\xC3\xB9", true}, {"b", std::string(100, 'x'), true}};
  ASSERT_TRUE(OpenRecordingMixer(0));
  // The two-byte UTF-8 letters become the single code page 1252 bytes E8 and F9, and the
  // 100-character name is cut to 63.
  EXPECT_EQ(RecordingSource(0).Name, "Microfono \xE8 pi\xF9");
  EXPECT_EQ(RecordingSource(1).Name, std::string(63, 'x'));
}

TEST_F(GestioneMixerTest, MasterVolume) {
  SetMasterVolume(40000);
  EXPECT_EQ(GetMasterVolume(), 40000);
  SetMasterVolume(70000);
  // The value is held at 65535 at most, and a master volume that cannot be read gives 0.
  EXPECT_EQ(GetMasterVolume(), 65535);
  fake.master_works = false;
  EXPECT_EQ(GetMasterVolume(), 0);
}

}  // namespace
}  // namespace orvane
