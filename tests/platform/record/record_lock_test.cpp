// A record file locked by another program. On Linux a program may lock it with flock or with
// fcntl (a process's own POSIX lock, or an open file's): the game's save keeps out of the way
// of every kind for a bounded wait, its own lock is seen by every kind, and a save that
// finds the lock still held writes nothing and leaves the record for the next save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/record/record_file.h"
#include "platform/record/record_store.h"
#include "temp_folder.h"

namespace zanthor {
namespace {

namespace fs = std::filesystem;

using Kind = test::LockKind;
using Holder = test::LockHolder;

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::Flock:
      return "flock";
    case Kind::Posix:
      return "fcntl F_SETLK";
    case Kind::OpenFile:
      return "fcntl F_OFD_SETLK";
  }
  return "?";
}

// Whether another process could take a lock of the kind on the file at once.
bool OthersCanLock(const fs::path& file, Kind kind) {
  const std::string path = file.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    _exit(fd >= 0 && test::LockAs(fd, kind, false) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class RecordLockTest : public ::testing::Test {
 protected:
  test::TempFolder folder{"record-lock"};
  fs::path record = folder / "vorx.dat";
  void SetUp() override { std::ofstream(record, std::ios::binary) << std::string(8, '\0'); }
};

TEST_F(RecordLockTest, EveryKindOfLockKeepsTheSaveOutForABoundedWait) {
  for (Kind kind : {Kind::Flock, Kind::Posix, Kind::OpenFile}) {
    SCOPED_TRACE(NameOf(kind));
    Holder holder(record, kind);
    ASSERT_TRUE(holder.held());
    RecordFile file;
    std::string error;
    ASSERT_TRUE(file.Open(record.string(), RecordFile::Mode::ReadWrite, error)) << error;
    uint32_t waited = 0;
    const auto count = [&waited](uint32_t ms) { waited += ms; };
    EXPECT_EQ(file.TakeLock(100, count), RecordFile::Lock::Held);
    EXPECT_GE(waited, 100u);
    EXPECT_LE(waited, 110u);  // tried again every few milliseconds, not longer
    holder.Release();
    waited = 0;
    EXPECT_EQ(file.TakeLock(100, count), RecordFile::Lock::Had);
    EXPECT_EQ(waited, 0u);
  }
}

TEST_F(RecordLockTest, TheSavesLockIsSeenByEveryKind) {
  RecordFile file;
  std::string error;
  ASSERT_TRUE(file.Open(record.string(), RecordFile::Mode::ReadWrite, error)) << error;
  for (Kind kind : {Kind::Flock, Kind::Posix, Kind::OpenFile}) {
    EXPECT_TRUE(OthersCanLock(record, kind)) << NameOf(kind) << ", before the save's lock";
  }
  ASSERT_EQ(file.TakeLock(0, [](uint32_t) {}), RecordFile::Lock::Had);
  for (Kind kind : {Kind::Flock, Kind::Posix, Kind::OpenFile}) {
    EXPECT_FALSE(OthersCanLock(record, kind)) << NameOf(kind) << ", while the save holds it";
  }
}

void KeepHigher(const RecordBytes& other, uint8_t (&into)[8]) {
  if (other.length == 8 && other.bytes[4] > into[4]) into[4] = other.bytes[4];
}

using test::ReadBytes;

// A save that finds the record locked all the while writes nothing, and waits no longer
// than its bound (a game with the record locked elsewhere does not take seconds a save);
// the next save, once the lock is let go, writes the record as the game has it then, and
// with its lock had the saves after it wait the bound again.
TEST_F(RecordLockTest, ASaveKeptOutLeavesTheRecordForTheNextSave) {
  RecordStore store;
  store.KeepAt({record.string(), "", ""});
  uint32_t waited = 0;
  store.SetLockWait([&waited](uint32_t ms) { waited += ms; });
  RecordBytes loaded;
  ASSERT_TRUE(store.Load(loaded, KeepHigher));
  std::string why;
  EXPECT_FALSE(store.Unsaved(why));

  Holder holder(record, Kind::Posix);
  ASSERT_TRUE(holder.held());
  uint8_t first[8] = {5, 0, 0, 0, 9, 0, 0, 0};
  EXPECT_FALSE(store.Save(first, KeepHigher));
  EXPECT_EQ(ReadBytes(record), std::string(8, '\0'));  // left alone
  EXPECT_LE(waited, kLockWaitMs + 10);
  EXPECT_GE(waited, kLockWaitMs);
  ASSERT_TRUE(store.Unsaved(why));
  EXPECT_EQ(why, record.string() + " is locked by another program");
  EXPECT_EQ(store.Path(), record.string()) << "a held lock is no reason to move the record";

  // The holder keeps it long: the next save tries once, at no cost to the game.
  waited = 0;
  EXPECT_FALSE(store.Save(first, KeepHigher));
  EXPECT_EQ(waited, 0u);
  EXPECT_EQ(ReadBytes(record), std::string(8, '\0'));

  holder.Release();
  uint8_t second[8] = {6, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_TRUE(store.Save(second, KeepHigher));
  EXPECT_EQ(ReadBytes(record), std::string("\x06\0\0\0\x07\0\0\0", 8));
  EXPECT_FALSE(store.Unsaved(why));
  Holder again(record, Kind::Flock);
  waited = 0;
  EXPECT_FALSE(store.Save(second, KeepHigher));
  EXPECT_GE(waited, kLockWaitMs);
}

}  // namespace
}  // namespace zanthor
