// Golden runs: a few short key scripts whose traces, records and screenshots are kept in
// tests/fixtures/golden/ and must come out again byte for byte (the screenshots pixel for
// pixel), so that what the game did yesterday is what it does today.
//
// A change of behaviour that is meant renews them:
//   ZANTHOR_RENEW_GOLDEN=1 build/zanthor_tests --gtest_filter='*Golden*'
// and the diff of the fixtures shows what changed.
//
// Each case is a key script NAME.keys whose first comment lines may say
//   # args: --round 32          options for the run
//   # screenshots: 1 250        steps after which the window is kept as NAME.STEP.png
// and whose expected results are NAME.trace.jsonl.gz (the trace, with the game's folder
// written <folder>), NAME.vorx.dat (the record file after the run, which starts without
// one) and the screenshots.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media/png.h"
#include "game_support.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(ZANTHOR_SOURCE_DIR) / "tests" / "fixtures" / "golden";

bool Renewing() {
  const char* renew = std::getenv("ZANTHOR_RENEW_GOLDEN");
  return renew && *renew && std::string(renew) != "0";
}

using test::ReadBytes;

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadGzip(const fs::path& p) {
  std::string text;
  gzFile f = gzopen(p.c_str(), "rb");
  if (f == nullptr) return text;
  char buffer[1 << 16];
  for (int n; (n = gzread(f, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  gzclose(f);
  return text;
}

void WriteGzip(const fs::path& p, const std::string& text) {
  gzFile f = gzopen(p.c_str(), "wb9");
  ASSERT_NE(f, nullptr) << p;
  ASSERT_EQ(gzwrite(f, text.data(), static_cast<unsigned>(text.size())),
            static_cast<int>(text.size()));
  gzclose(f);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words after "# KEY:" in the script's header, if it has that line.
std::vector<std::string> Header(const std::string& script, const std::string& key) {
  std::vector<std::string> words;
  for (const std::string& line : Lines(script)) {
    if (line.rfind("# " + key + ":", 0) != 0) continue;
    std::istringstream in(line.substr(key.size() + 3));
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

// What the trace says differently at one step, key by key.
std::string Difference(const std::string& want, const std::string& got) {
  const nlohmann::json a = nlohmann::json::parse(want, nullptr, false);
  const nlohmann::json b = nlohmann::json::parse(got, nullptr, false);
  if (a.is_discarded() || b.is_discarded()) return "not JSON: " + got.substr(0, 200);
  std::string out;
  for (const auto& [key, value] : a.items()) {
    if (!b.contains(key)) {
      out += " " + key + " missing;";
    } else if (b[key] != value) {
      out += " " + key + ": " + value.dump().substr(0, 120) + " -> " +
             b[key].dump().substr(0, 120) + ";";
    }
  }
  return out.empty() ? "the same keys and values in another order or spelling" : out;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, TheRunComesOutAsKept) {
  const std::string name = GetParam();
  const std::string script = ReadBytes(kGolden / (name + ".keys"));
  const test::TempFolder folder = test::MakeGameFolder("golden");
  for (const char* f : {"Extend.wav", "bomb.wav", "shot.wav", "soul.wav", "bgm.mid"}) {
    fs::copy_file(fs::path(ZANTHOR_BUILD_DIR) / f, folder / f);
  }
  std::string command = std::string(ZANTHOR_BUILD_DIR) + "/zanthor --headless --folder '" +
                        folder.string() + "' --input '" + (kGolden / (name + ".keys")).string() +
                        "' --trace '" + (folder / "trace.jsonl").string() + "'";
  for (const std::string& arg : Header(script, "args")) command += " " + arg;
  const std::vector<std::string> steps = Header(script, "screenshots");
  for (const std::string& step : steps) {
    command += " --screenshot " + step + ":'" + (folder / (step + ".png")).string() + "'";
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // The folder stands in the music's open command; the kept trace has <folder> there.
  std::string trace = ReadBytes(folder / "trace.jsonl");
  const std::string spelled = nlohmann::json(folder.string()).dump();
  const std::string in_json = spelled.substr(1, spelled.size() - 2);
  for (size_t at; (at = trace.find(in_json)) != std::string::npos;)
    trace.replace(at, in_json.size(), "<folder>");
  const std::string record = ReadBytes(folder / "vorx.dat");

  if (Renewing()) {
    WriteGzip(kGolden / (name + ".trace.jsonl.gz"), trace);
    WriteFile(kGolden / (name + ".vorx.dat"), record);
    for (const std::string& step : steps) {
      fs::copy_file(folder / (step + ".png"), kGolden / (name + "." + step + ".png"),
                    fs::copy_options::overwrite_existing);
    }
    GTEST_SKIP() << "renewed " << name;
  }

  const std::vector<std::string> want = Lines(ReadGzip(kGolden / (name + ".trace.jsonl.gz")));
  const std::vector<std::string> got = Lines(trace);
  ASSERT_FALSE(want.empty()) << "no kept trace for " << name;
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    ASSERT_EQ(want[i], got[i]) << name << " differs first at step " << i + 1 << ":"
                               << Difference(want[i], got[i]);
  }
  EXPECT_EQ(got.size(), want.size()) << name << ": the run has another number of steps";
  EXPECT_EQ(record, ReadBytes(kGolden / (name + ".vorx.dat"))) << name << ": the record file";

  for (const std::string& step : steps) {
    Surface kept, now;
    std::string error;
    ASSERT_TRUE(DecodePng(ReadBytes(kGolden / (name + "." + step + ".png")), kept, error)) << error;
    ASSERT_TRUE(DecodePng(ReadBytes(folder / (step + ".png")), now, error)) << error;
    ASSERT_EQ(now.width, kept.width);
    ASSERT_EQ(now.height, kept.height);
    size_t differing = 0;
    for (size_t i = 0; i < kept.pixels.size(); ++i) differing += kept.pixels[i] != now.pixels[i];
    EXPECT_EQ(differing, 0u) << name << ": the screenshot after step " << step;
  }
}

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kGolden)) {
    if (entry.path().extension() == ".keys") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, ::testing::ValuesIn(Cases()),
                         [](const auto& test_info) { return test_info.param; });

}  // namespace
}  // namespace zanthor
