// The record file's Windows side, run under Wine by tests/windows/windows_test.sh:
//   record_file_check FOLDER
// in an empty folder. Each check prints "ok: ..." or "FAIL: ..."; the exit status is the
// number of failures.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/record/record_file.h"
#include "platform/system/files.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what, const std::string& detail = {}) {
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what, detail.empty() ? "" : ": ", detail.c_str());
  if (!ok) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_file_check FOLDER\n");
    return 2;
  }
  using zanthor::RecordBytes;
  using zanthor::RecordFile;
  const std::string folder = argv[1];
  const std::string path = folder + "\\vorx.dat";
  std::string error;

  // Made when missing (and known to be), written in one piece, and read back; a longer file
  // keeps its tail.
  {
    RecordFile file;
    Check(file.Open(path, RecordFile::Mode::ReadWrite, error) && file.created(),
          "a missing record is made", error);
    RecordBytes empty;
    Check(file.Read(empty, error) && empty.length == 0, "a new record reads empty", error);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Check(file.Write(bytes, error), "the 8 bytes are written and flushed", error);
  }
  {
    RecordFile again;
    Check(again.Open(path, RecordFile::Mode::ReadWrite, error) && !again.created(),
          "one that is there is not made", error);
  }
  {
    std::FILE* f = zanthor::OpenFile(path, "ab");
    std::fputs("tail", f);
    std::fclose(f);
    RecordFile file;
    const uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    Check(file.Open(path, RecordFile::Mode::ReadWrite, error) && file.Write(bytes, error),
          "a record with a tail is written over", error);
    std::string all;
    zanthor::ReadWholeFile(path, 64, all, error);
    Check(all == std::string(8, '\x09') + "tail", "its first 8 bytes change, its tail stays");
  }

  // The save's lock keeps a second save out, and nobody's reading.
  {
    RecordFile first, second;
    const bool opened = first.Open(path, RecordFile::Mode::ReadWrite, error) &&
                        second.Open(path, RecordFile::Mode::ReadWrite, error);
    Check(opened, "two copies open the record at once", error);
    const auto sleep = [](uint32_t ms) { Sleep(ms); };
    Check(first.TakeLock(0, sleep) == RecordFile::Lock::Had, "the first copy takes the lock");
    uint32_t waited = 0;
    Check(second.TakeLock(200, [&waited](uint32_t ms) { waited += ms; }) == RecordFile::Lock::Held,
          "the second copy cannot have it meanwhile");
    Check(waited >= 200 && waited <= 210, "it waits for it its while, and no longer",
          std::to_string(waited) + " ms");
    RecordBytes seen;
    Check(second.Read(seen, error) && seen.length == 8 && seen.bytes[0] == 9,
          "the second copy still reads the record while the first holds the lock", error);
    RecordFile reader;
    Check(reader.Open(path, RecordFile::Mode::ReadOnly, error) && reader.Read(seen, error),
          "so does a reader", error);
  }
  {
    RecordFile again;
    Check(again.Open(path, RecordFile::Mode::ReadWrite, error) &&
              again.TakeLock(0, [](uint32_t) {}) == RecordFile::Lock::Had,
          "the lock goes with the copy that held it");
  }

  // A record file the game made and could not write is removed; a whole one never is.
  {
    const std::string fresh = folder + "\\fresh.dat";
    RecordFile made;
    Check(made.Open(fresh, RecordFile::Mode::ReadWrite, error) && made.created(),
          "a fresh record is made", error);
    made.RemoveIfShort();
    Check(!zanthor::IsRegularFile(fresh), "an empty one the game made is removed");
    RecordFile whole;
    Check(whole.Open(path, RecordFile::Mode::ReadWrite, error), "the record opens again", error);
    whole.RemoveIfShort();
    Check(zanthor::IsRegularFile(path), "a whole record is never removed");
  }

  // Only a regular file of its own: a folder or a device in the record's place is refused.
  const std::string in_the_way = folder + "\\folder.dat";
  CreateDirectoryA(in_the_way.c_str(), nullptr);
  RecordFile refused;
  error.clear();
  Check(!refused.Open(in_the_way, RecordFile::Mode::ReadWrite, error) &&
            error == "it is not a regular file",
        "a folder is refused", error);
  error.clear();
  Check(!refused.Open(folder + "\\NUL", RecordFile::Mode::ReadWrite, error) &&
            error == "it is not a regular file",
        "the device NUL is refused", error);
  RemoveDirectoryA(in_the_way.c_str());
  DeleteFileA(path.c_str());

  // The user's data folder, and the folders on the way to it made as needed.
  const std::string data = zanthor::UserDataFolder();
  Check(data.size() > 12 && data[1] == ':' && data.substr(data.size() - 8) == "\\ZANTHOR" &&
            data.find("\\AppData\\Roaming\\") != std::string::npos,
        "the user's data folder is %APPDATA%\\ZANTHOR", data);
  const std::string deep = folder + "\\made\\on\\the way";
  error.clear();
  Check(zanthor::MakeFolders(deep, error) && zanthor::IsFolder(deep),
        "the folders on the way are made", error);
  Check(zanthor::MakeFolders(deep, error), "and are there already the next time", error);
  RemoveDirectoryA(deep.c_str());
  RemoveDirectoryA((folder + "\\made\\on").c_str());
  RemoveDirectoryA((folder + "\\made").c_str());
  return failures;
}
