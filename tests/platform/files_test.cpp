#include "platform/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using testing_support::freshDirectory;
using testing_support::readFile;

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

DriveMap allDrivesAt(const fs::path& dir) {
  DriveMap drives;
  for (auto& d : drives.directory) d = dir.string();
  return drives;
}

TEST(RecordFile, RecordsWrittenOverALongerFileKeepItsTail) {
  const fs::path dir = freshDirectory("files-tail");
  writeBytes(dir / "TOWN.RR", std::string(10 * 28, '\xAA'));
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("TOWN.RR", handle), FileError::none);
  const std::vector<uint8_t> one(28, 1), two(28, 2);
  ASSERT_EQ(files.writeRecord(handle, 2, two.data()), FileError::none);
  ASSERT_EQ(files.writeRecord(handle, 1, one.data()), FileError::none);
  // Nothing reaches the file before it is closed.
  EXPECT_EQ(readFile(dir / "TOWN.RR"), std::string(280, '\xAA'));
  ASSERT_EQ(files.closeRecordFile(handle), FileError::none);
  EXPECT_EQ(readFile(dir / "TOWN.RR"),
            std::string(28, '\x01') + std::string(28, '\x02') + std::string(8 * 28, '\xAA'));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"TOWN.RR"});
}

TEST(RecordFile, NewFileExistsAtOnceAndAbandonedWritesLeaveItAsItWas) {
  const fs::path dir = freshDirectory("files-abandon");
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("Town.RR", handle), FileError::none);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"Town.RR"});
  const std::vector<uint8_t> rec(28, 7);
  ASSERT_EQ(files.writeRecord(handle, 1, rec.data()), FileError::none);
  files.closeAll();  // the program ended before closing the file
  EXPECT_EQ(readFile(dir / "Town.RR"), "");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"Town.RR"});  // no stray new content
}

TEST(RecordFile, ExistingNameIsFoundWithoutRegardToCase) {
  const fs::path dir = freshDirectory("files-case");
  writeBytes(dir / "town.rr", "old");
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("TOWN.RR", handle), FileError::none);
  const std::vector<uint8_t> rec(28, 'n');
  ASSERT_EQ(files.writeRecord(handle, 1, rec.data()), FileError::none);
  ASSERT_EQ(files.closeRecordFile(handle), FileError::none);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"town.rr"});
  EXPECT_EQ(readFile(dir / "town.rr"), std::string(28, 'n'));
}

TEST(RecordFile, DrivePrefixChoosesTheDirectory) {
  const fs::path current = freshDirectory("files-drive-current");
  const fs::path b = freshDirectory("files-drive-b");
  DriveMap drives;
  drives.directory[0] = current.string();
  drives.directory[2] = b.string();
  Files files(drives);
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("b:TOWN.RR", handle), FileError::none);
  files.closeAll();
  EXPECT_TRUE(entries(current).empty());
  EXPECT_EQ(entries(b), std::vector<std::string>{"TOWN.RR"});
}

TEST(FileNames, NamesThatCouldLeaveTheDriveAreRefused) {
  const fs::path dir = freshDirectory("files-refused");
  Files files(allDrivesAt(dir / "drive"));
  fs::create_directories(dir / "drive");
  const char* refused[] = {"../x",  "a/b",     "a\\b",  "A\x01",     "",      "TOOLONGNM",
                           "A.B",   "E:TOWN",  "TO WN", "A*B",       "a..b",  "..",
                           "/etc/x", "C:",     "a?",    "x\x7f",     "\xC3\xA9t\xC3\xA9", "AB:C"};
  for (const char* name : refused) {
    int handle = -1;
    EXPECT_EQ(files.openRecordFile(std::string(name) + ".RR", handle), FileError::badFileName)
        << "'" << name << "'";
  }
  EXPECT_TRUE(entries(dir / "drive").empty());
  EXPECT_EQ(entries(dir), std::vector<std::string>{"drive"});

  const char* refusedPadded[] = {"../x    ", "a/b     ", "a\\b     ", "a b     ", "a.b     ",
                                 "\x01       "};
  for (const char* name : refusedPadded) {
    int handle = -1;
    EXPECT_EQ(files.openSequential(0, name, "RR ", handle), FileError::badFileName) << name;
  }
  int handle = -1;
  EXPECT_NE(files.openSequential(0, "        ", "RR ", handle), FileError::none);
  EXPECT_EQ(files.openCount(), 0);
}

TEST(DirectorySearch, ListsValidRouteNamesSortedWithoutRegardToCase) {
  const fs::path dir = freshDirectory("files-search");
  for (const char* name : {"town.rr", "Alpha.RR", "beta.rr", "x.txt", "toolongname.rr",
                           ".hidden.rr", "a b.rr", "Zed.Rr", "two.dot.rr", "noext"}) {
    writeBytes(dir / name, "x");
  }
  fs::create_directories(dir / "dir.rr");
  Files files(allDrivesAt(dir));
  char name[8];
  std::vector<std::string> found;
  for (bool more = files.searchFirst(3, "????????RR ", name); more; more = files.searchNext(name)) {
    found.emplace_back(name, 8);
  }
  const std::vector<std::string> expected = {"Alpha   ", "beta    ", "town    ", "Zed     "};
  EXPECT_EQ(found, expected);

  EXPECT_TRUE(files.searchFirst(0, "t???????RR ", name));
  EXPECT_EQ(std::string(name, 8), "town    ");
  EXPECT_FALSE(files.searchNext(name));
  EXPECT_FALSE(files.searchFirst(0, "????????DOC", name));
  Files nowhere(allDrivesAt(dir / "missing"));
  EXPECT_FALSE(nowhere.searchFirst(1, "????????RR ", name));
}

TEST(SequentialRead, PartialLastRecordIsZeroPaddedThenNoData) {
  const fs::path dir = freshDirectory("files-read");
  std::string content(28, 'a');
  content += std::string(28, 'b');
  content += std::string(10, 'c');
  writeBytes(dir / "route.rr", content);
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openSequential(0, "ROUTE   ", "RR ", handle), FileError::none);
  uint8_t record[28];
  EXPECT_EQ(files.readSequential(handle, record), kReadOk);
  EXPECT_EQ(record[27], 'a');
  EXPECT_EQ(files.readSequential(handle, record), kReadOk);
  EXPECT_EQ(record[0], 'b');
  EXPECT_EQ(files.readSequential(handle, record), kReadPartial);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 28), std::string(10, 'c') + std::string(18, '\0'));
  std::fill(std::begin(record), std::end(record), 0x55);
  EXPECT_EQ(files.readSequential(handle, record), kReadNoData);
  EXPECT_EQ(record[0], 0x55);  // the buffer is left as it was
  files.close(handle);
  EXPECT_EQ(files.openCount(), 0);
}

TEST(SequentialRead, OnlyRegularFilesOpen) {
  const fs::path dir = freshDirectory("files-special");
  fs::create_directories(dir / "DIR.RR");
  ASSERT_EQ(::mkfifo((dir / "PIPE.RR").c_str(), 0600), 0);
  Files files(allDrivesAt(dir));
  int handle = -1;
  EXPECT_NE(files.openSequential(0, "DIR     ", "RR ", handle), FileError::none);
  EXPECT_NE(files.openSequential(0, "PIPE    ", "RR ", handle), FileError::none);  // never blocks
  EXPECT_NE(files.openSequential(0, "NONE    ", "RR ", handle), FileError::none);
  EXPECT_EQ(files.openCount(), 0);
  EXPECT_EQ(files.openRecordFile("DIR.RR", handle), FileError::accessDenied);
}

}  // namespace
}  // namespace pc
