// The MIDI reader behind the tune player: its playing time and timeline, what it refuses,
// and the built tune within its limits.
#include "lib/sound_engine/midi/midi_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi_files.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using test::Smf;

// 96 ticks a quarter. The tempo track: 120 bpm, at tick 192 twice as fast, its end at 384.
// The notes track, under running status, ends later, at 480.
const std::vector<uint8_t> kTempoTrack = {0,    0xFF, 0x51, 3,    0x07, 0xA1, 0x20,
                                          0x81, 0x40, 0xFF, 0x51, 3,    0x03, 0xD0,
                                          0x90, 0x81, 0x40, 0xFF, 0x2F, 0};
const std::vector<uint8_t> kNoteTrack = {0,    0x90, 60,   100, 0x60, 60, 0,  // running status
                                         0x82, 0x40, 0xC0, 5,                 // program change
                                         0x40, 0xFF, 0x2F, 0};

TEST(MidiFile, PlayingTimeFollowsTempoChangesAndTheLastTrackEnd) {
  // 192 ticks at 0.5 s a quarter, then 288 ticks at 0.25 s a quarter.
  const double expected = 192.0 / 96 * 0.5 + 288.0 / 96 * 0.25;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool ok;
    double seconds;
  };
  std::vector<uint8_t> truncated = Smf(1, 96, {kTempoTrack, kNoteTrack});
  truncated.resize(truncated.size() - 5);
  std::vector<uint8_t> no_status = kNoteTrack;
  no_status[1] = 60;  // a data byte where the first status byte belongs
  const Case cases[] = {
      {"two tracks", Smf(1, 96, {kTempoTrack, kNoteTrack}), true, expected},
      {"tempo track alone", Smf(1, 96, {kTempoTrack}), true, 192.0 / 96 * 0.5 + 192.0 / 96 * 0.25},
      {"SMPTE 25 fps x 40", Smf(0, 0xE728, {kNoteTrack}), true, 480.0 / 1000},
      {"no tempo: 120 bpm", Smf(0, 96, {kNoteTrack}), true, 480.0 / 96 * 0.5},
      {"truncated", truncated, false, 0},
      {"format 2", Smf(2, 96, {kTempoTrack, kNoteTrack}), false, 0},
      {"running status before any status", Smf(0, 96, {no_status}), false, 0},
      {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, false, 0},
  };
  for (const Case& c : cases) {
    double seconds = -1;
    ASSERT_EQ(MidiPlayingTime(c.file, seconds), c.ok) << c.what;
    if (c.ok) {
      EXPECT_NEAR(seconds, c.seconds, 1e-9) << c.what;
    }
  }
}

TEST(MidiFile, TimelineMergesTheTracksInSampleTime) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<MidiEvent> events;
    uint64_t length;
  };
  // Two tracks with messages at the same tick and one in between.
  const std::vector<uint8_t> first = {0, 0xC0, 1, 20, 0x90, 60, 90, 0, 0xFF, 0x2F, 0};
  const std::vector<uint8_t> second = {0, 0xC1, 2, 10, 0xB1, 7, 99, 0, 0xFF, 0x2F, 0};
  const Case cases[] = {
      // At 120 bpm a quarter (96 ticks) is 22050 samples; from tick 192 on, half that.
      {"tempo change",
       Smf(1, 96, {kTempoTrack, kNoteTrack}),
       {{0, 0x90, 60, 100}, {22050, 0x90, 60, 0}, {69825, 0xC0, 5, 0}},
       77175},
      {"same tick: file order",
       Smf(1, 96, {first, second}),
       {{0, 0xC0, 1, 0}, {0, 0xC1, 2, 0}, {2296, 0xB1, 7, 99}, {4593, 0x90, 60, 90}},
       4593},
      // 25 frames of 40 ticks: 1000 ticks a second.
      {"SMPTE",
       Smf(0, 0xE728, {kNoteTrack}),
       {{0, 0x90, 60, 100}, {4233, 0x90, 60, 0}, {18345, 0xC0, 5, 0}},
       21168},
  };
  for (const Case& c : cases) {
    MidiTimeline t;
    ASSERT_TRUE(ReadMidiTimeline(c.file, 44100, t)) << c.what;
    ASSERT_EQ(t.events.size(), c.events.size()) << c.what;
    for (size_t i = 0; i < t.events.size(); ++i) {
      const MidiEvent& got = t.events[i];
      const MidiEvent& want = c.events[i];
      EXPECT_EQ(got.sample, want.sample) << c.what << " #" << i;
      EXPECT_EQ(got.status, want.status) << c.what << " #" << i;
      EXPECT_EQ(got.data1, want.data1) << c.what << " #" << i;
      EXPECT_EQ(got.data2, want.data2) << c.what << " #" << i;
    }
    EXPECT_EQ(t.length, c.length) << c.what;
  }
}

TEST(MidiFile, TimelineRefusesWhatItCannotReadSafely) {
  std::vector<uint8_t> truncated = Smf(1, 96, {kTempoTrack, kNoteTrack});
  truncated.resize(truncated.size() - 5);
  std::vector<uint8_t> huge_header = Smf(0, 96, {kNoteTrack});
  huge_header[4] = 0x7F;  // a header chunk longer than the file
  // Delta times that pass the tick limit between them: the latest tick, then one more.
  const std::vector<uint8_t> far = {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 0x01, 0x80, 60, 0};
  // One channel message more than the limit, under running status.
  std::vector<uint8_t> crowded = {0, 0x90, 60, 1};
  for (size_t k = 1; k <= kMaxMidiEvents; ++k) crowded.insert(crowded.end(), {0, 60, 1});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t rate;
    const char* reason;
  };
  const char* const unreadable = "not a Standard MIDI File (of format 0 or 1) that reads cleanly";
  const Case cases[] = {
      {"truncated", truncated, 44100, unreadable},
      {"header past the end", huge_header, 44100, unreadable},
      {"ticks past the limit", Smf(0, 96, {far}), 44100,
       "a tune longer than any (its times pass 2^28 ticks)"},
      {"too many messages", Smf(0, 96, {crowded}), 44100,
       "more notes and controls than any tune has (at most 2097152 messages)"},
      {"format 2", Smf(2, 96, {kNoteTrack}), 44100, unreadable},
      {"no sample rate", Smf(0, 96, {kNoteTrack}), 0, "no sample rate to play it at"},
  };
  for (const Case& c : cases) {
    MidiTimeline t;
    t.length = 1;
    std::string reason;
    EXPECT_FALSE(ReadMidiTimeline(c.file, c.rate, t, reason)) << c.what;
    EXPECT_EQ(reason, c.reason) << c.what;
    EXPECT_TRUE(t.events.empty()) << c.what;
    EXPECT_EQ(t.length, 0u) << c.what;
  }
  crowded.resize(crowded.size() - 3);  // exactly at the limit: read
  MidiTimeline t;
  EXPECT_TRUE(ReadMidiTimeline(Smf(0, 96, {crowded}), 44100, t));
  EXPECT_EQ(t.events.size(), kMaxMidiEvents);
}

TEST(MidiFile, TheBuiltTuneLoopsWithinItsLimits) {
  std::ifstream in(fs::path(ZANTHOR_BUILD_DIR) / "bgm.mid", std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  double seconds = 0;
  ASSERT_TRUE(MidiPlayingTime(file, seconds));
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 120.0);
}

}  // namespace
}  // namespace zanthor
