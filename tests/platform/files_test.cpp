/*
 * Checks how Files maps DOS-style names to files in host folders, and what those folders hold
 * during and after a save. Each test builds fresh folders, points a DriveMap at them, hands the
 * map to a Files object and compares the results with the disk. Writing goes through
 * openRecordFile, writeRecord and closeRecordFile, and the content reaches the named file at the
 * close. Reading goes through openSequential, then readSequential until kReadNoData, then close.
 * An integer handle ties the calls together, and save, loaded and catalogue wrap these sequences
 * for the tests on case, links and leftovers.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace pc {
namespace {

namespace fs = std::filesystem;
using testing_support::freshDirectory;

// The length of the records these tests read and write: the route file's.
constexpr int kRecordSize = 28;
using testing_support::readFile;

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on. An existing file is cut to nothing first.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The directory iterator gives no fixed order, so the names are sorted before they are compared.
// Hidden names are included, which lets a stray temporary file show up in a test.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every slot gets the same folder, so a test may pass whichever drive number it likes: 0 and 3
// lead to the same files.
DriveMap allDrivesAt(const fs::path& dir) {
  DriveMap drives;
  for (auto& d : drives.directory) d = dir.string();
  return drives;
}

// The records are written in the order 2, 1 to show that the number sets the place. Numbers start
// at 1, so record 2 covers bytes 28 to 55, and the 8 records behind it keep their 0xAA.
TEST(RecordFile, RecordsWrittenOverALongerFileKeepItsTail) {
  const fs::path dir = freshDirectory("files-tail");
  writeBytes(dir / "TOWN.RR", std::string(10 * 28, '\xAA'));
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("TOWN.RR", handle), FileError::none);
  const std::vector<uint8_t> one(28, 1), two(28, 2);
  ASSERT_EQ(files.writeRecord(handle, 2, two), FileError::none);
  ASSERT_EQ(files.writeRecord(handle, 1, one), FileError::none);
  // Nothing reaches the file before it is closed.
  EXPECT_EQ(readFile(dir / "TOWN.RR"), std::string(280, '\xAA'));
  ASSERT_EQ(files.closeRecordFile(handle), FileError::none);
  EXPECT_EQ(readFile(dir / "TOWN.RR"),
            std::string(28, '\x01') + std::string(28, '\x02') + std::string(8 * 28, '\xAA'));
  // The folder holds the one name again: whatever held the new content before the close has left
  // no second entry.
  EXPECT_EQ(entries(dir), std::vector<std::string>{"TOWN.RR"});
}

// Opening a name that isn't there makes an empty file at once, under the spelling given. Written
// records count only after closeRecordFile; closeAll drops them, so the file stays empty.
TEST(RecordFile, NewFileExistsAtOnceAndAbandonedWritesLeaveItAsItWas) {
  const fs::path dir = freshDirectory("files-abandon");
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("Town.RR", handle), FileError::none);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"Town.RR"});
  const std::vector<uint8_t> rec(28, 7);
  ASSERT_EQ(files.writeRecord(handle, 1, rec), FileError::none);
  files.closeAll();  // the program ended before closing the file
  EXPECT_EQ(readFile(dir / "Town.RR"), "");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"Town.RR"});  // no stray new content
}

// The name typed only finds the file; the spelling on disk stays "town.rr". Record 1 covers all 3
// bytes of "old", so the file ends up as exactly 28 bytes.
TEST(RecordFile, ExistingNameIsFoundWithoutRegardToCase) {
  const fs::path dir = freshDirectory("files-case");
  writeBytes(dir / "town.rr", "old");
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("TOWN.RR", handle), FileError::none);
  const std::vector<uint8_t> rec(28, 'n');
  ASSERT_EQ(files.writeRecord(handle, 1, rec), FileError::none);
  ASSERT_EQ(files.closeRecordFile(handle), FileError::none);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"town.rr"});
  EXPECT_EQ(readFile(dir / "town.rr"), std::string(28, 'n'));
}

TEST(RecordFile, DrivePrefixChoosesTheDirectory) {
  const fs::path current = freshDirectory("files-drive-current");
  const fs::path b = freshDirectory("files-drive-b");
  DriveMap drives;
  // Slot 0 is the folder for names without a drive letter, and slot 2 is the one "b:" leads to.
  // The lower-case letter is accepted.
  drives.directory[0] = current.string();
  drives.directory[2] = b.string();
  Files files(drives);
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("b:TOWN.RR", handle), FileError::none);
  // No record is needed here, because opening alone has already made the file in the chosen
  // folder.
  files.closeAll();
  EXPECT_TRUE(entries(current).empty());
  EXPECT_EQ(entries(b), std::vector<std::string>{"TOWN.RR"});
}

TEST(FileNames, NamesThatCouldLeaveTheDriveAreRefused) {
  const fs::path dir = freshDirectory("files-refused");
  Files files(allDrivesAt(dir / "drive"));
  // The drive is a folder inside dir, so a name such as "../x" that got through would leave its
  // file in dir, where the check after the loop sees it.
  fs::create_directories(dir / "drive");
  // Each name gets ".RR" added before it is tried, so "" tests a bare ".RR" and "A.B" tests a name
  // with two dots. "TOOLONGNM" has nine characters, one more than a name may have.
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

  // openSequential takes the name as a field of eight characters filled up with blanks, and the
  // extension as three. Blanks at the end are padding, but a blank between letters, as in "a b",
  // is refused.
  const char* refusedPadded[] = {"../x    ", "a/b     ", "a\\b     ", "a b     ", "a.b     ",
                                 "\x01       "};
  for (const char* name : refusedPadded) {
    int handle = -1;
    EXPECT_EQ(files.openSequential(0, name, "RR ", handle), FileError::badFileName) << name;
  }
  int handle = -1;
  // An all-blank name must fail, but the test leaves open with which error.
  EXPECT_NE(files.openSequential(0, "        ", "RR ", handle), FileError::none);
  // A refused opening must not use up a handle, so none may be counted as open after all these
  // attempts.
  EXPECT_EQ(files.openCount(), 0);
}

// Four of the ten files are listed. The others have another extension or none, a name over eight
// characters, a leading dot, a blank or a second dot, and "dir.rr" is a directory. Plain byte
// order would put "Zed" before "beta", so the expected order shows that case is ignored.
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
  // The pattern is eight name characters and three of the extension without a dot. searchFirst
  // starts the search and gives the first name, and searchNext goes on from there until it returns
  // false.
  for (bool more = files.searchFirst(3, "????????RR ", name); more; more = files.searchNext(name)) {
    // The buffer holds eight characters and no ending zero, so the length has to be given.
    found.emplace_back(name, 8);
  }
  const std::vector<std::string> expected = {"Alpha   ", "beta    ", "town    ", "Zed     "};
  EXPECT_EQ(found, expected);

  // A new searchFirst replaces the finished search. Only "town" begins with t, so the next
  // searchNext finds nothing.
  EXPECT_TRUE(files.searchFirst(0, "t???????RR ", name));
  EXPECT_EQ(std::string(name, 8), "town    ");
  EXPECT_FALSE(files.searchNext(name));
  EXPECT_FALSE(files.searchFirst(0, "????????DOC", name));
  // A drive whose folder doesn't exist behaves like an empty one: the search just finds nothing.
  Files nowhere(allDrivesAt(dir / "missing"));
  EXPECT_FALSE(nowhere.searchFirst(1, "????????RR ", name));
}

// The file has 28 + 28 + 10 = 66 bytes. Two reads are full, the third gives 10 bytes and 18 zeros
// with kReadPartial, and the fourth gives kReadNoData.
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
  // The buffer is filled with a value the file doesn't contain, so that a read which cleared or
  // changed it at the end of the file would be noticed.
  std::fill(std::begin(record), std::end(record), 0x55);
  EXPECT_EQ(files.readSequential(handle, record), kReadNoData);
  EXPECT_EQ(record[0], 0x55);  // the buffer is left as it was
  files.close(handle);
  EXPECT_EQ(files.openCount(), 0);
}

// The record length is the program's: records of another length are
// written at their own places and read back whole.
TEST(RecordFile, RecordsHaveTheLengthTheProgramGives) {
  const fs::path dir = freshDirectory("files-length");
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("SHORT.RR", handle), FileError::none);
  const std::vector<uint8_t> first{'a', 'b', 'c'}, third{'x', 'y', 'z'};
  // With 3-byte records, record 3 goes to bytes 6 to 8. Record 1 then fills bytes 0 to 2, and
  // record 2, which is not written, reads as zeros in bytes 3 to 5.
  ASSERT_EQ(files.writeRecord(handle, 3, third), FileError::none);
  ASSERT_EQ(files.writeRecord(handle, 1, first), FileError::none);
  ASSERT_EQ(files.closeRecordFile(handle), FileError::none);
  EXPECT_EQ(readFile(dir / "SHORT.RR"), std::string("abc\0\0\0xyz", 9));

  ASSERT_EQ(files.openSequential(0, "SHORT   ", "RR ", handle), FileError::none);
  // The reading length comes from the buffer and need not match the length used for writing. The 9
  // bytes are read as 4, 4 and 1, and the last read is filled up with three zeros.
  uint8_t record[4];
  EXPECT_EQ(files.readSequential(handle, record), kReadOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 4), std::string("abc\0", 4));
  EXPECT_EQ(files.readSequential(handle, record), kReadOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 4), std::string("\0\0xy", 4));
  EXPECT_EQ(files.readSequential(handle, record), kReadPartial);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 4), std::string("z\0\0\0", 4));
  files.close(handle);
}

TEST(SequentialRead, OnlyRegularFilesOpen) {
  const fs::path dir = freshDirectory("files-special");
  fs::create_directories(dir / "DIR.RR");
  // A plain open of a FIFO for reading waits until some process opens it for writing. None does
  // here, so an opening that waited would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "PIPE.RR").c_str(), 0600), 0);
  Files files(allDrivesAt(dir));
  int handle = -1;
  EXPECT_NE(files.openSequential(0, "DIR     ", "RR ", handle), FileError::none);
  EXPECT_NE(files.openSequential(0, "PIPE    ", "RR ", handle), FileError::none);  // never blocks
  EXPECT_NE(files.openSequential(0, "NONE    ", "RR ", handle), FileError::none);
  EXPECT_EQ(files.openCount(), 0);
  // Opening for writing must name the cause: the directory's name is valid, so the answer is
  // accessDenied and not badFileName.
  EXPECT_EQ(files.openRecordFile("DIR.RR", handle), FileError::accessDenied);
}

// ---- Entries that are no route files, and names that differ only in case -----

// What openSequential reads from drive:name.RR, or "" when it fails.
std::string loaded(Files& files, const std::string& name) {
  char name8[8];
  // The name field must be blank-filled first, because the copy below puts in only the letters
  // there are. A name over eight characters is cut to eight.
  std::memset(name8, ' ', 8);
  std::memcpy(name8, name.data(), std::min<size_t>(name.size(), 8));
  int handle = -1;
  if (files.openSequential(0, name8, "RR ", handle) != FileError::none) return "";
  std::string content;
  uint8_t record[kRecordSize];
  // A partial record still carries data, so the loop ends only at kReadNoData. Each pass adds a
  // full 28 bytes, including any zero padding.
  while (files.readSequential(handle, record) != kReadNoData) {
    content.append(reinterpret_cast<char*>(record), kRecordSize);
  }
  files.close(handle);
  // Cutting at the first zero removes the padding from the record. This suits text only: content
  // with a zero inside would come back short. Without a zero, find gives npos and the whole
  // content is returned.
  return content.substr(0, content.find('\0'));
}

// Lists drive 0 in the order the search gives, which the tests compare as it stands. Each
// eight-character name is cut at its first blank, so "AX      " becomes "AX".
std::vector<std::string> catalogue(Files& files) {
  std::vector<std::string> names;
  char name[8];
  for (bool more = files.searchFirst(0, "????????RR ", name); more; more = files.searchNext(name)) {
    std::string n(name, 8);
    names.push_back(n.substr(0, n.find(' ')));
  }
  return names;
}

// Writes one record over the file the builder would take for the name.
FileError save(Files& files, const std::string& dosName, const std::string& text) {
  int handle = -1;
  const FileError opened = files.openRecordFile(dosName, handle);
  if (opened != FileError::none) return opened;
  // The record starts as zeros, so a short text is followed by zeros, which is where loaded cuts
  // it off again. Text beyond 28 bytes is dropped.
  std::vector<uint8_t> record(kRecordSize, 0);
  std::memcpy(record.data(), text.data(), std::min<size_t>(text.size(), kRecordSize));
  const FileError written = files.writeRecord(handle, 1, record);
  if (written != FileError::none) return written;
  return files.closeRecordFile(handle);
}

// The names come in an order the directory's own, which differs from name
// to name: eight of them, so that some entries come before their twins.
const char* const kStems[] = {"AX", "BX", "CX", "DX", "EX", "FX", "GX", "HX"};

TEST(FileNames, AnEntryThatIsNoFileNeverHidesTheRouteFileOfItsName) {
  const fs::path dir = freshDirectory("files-case-entries");
  std::vector<std::string> expected;
  for (const char* stem : kStems) {
    std::string lower = stem;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    writeBytes(dir / (std::string(stem) + ".RR"), stem);
    // Stems A to D get a directory as lower-case twin and E to H a FIFO. For "AX" the folder holds
    // the file "AX.RR" and the directory "ax.rr".
    if (stem[0] < 'E') {
      fs::create_directories(dir / (lower + ".rr"));
    } else {
      ASSERT_EQ(::mkfifo((dir / (lower + ".rr")).c_str(), 0600), 0);
    }
    expected.push_back(stem);
  }
  Files files(allDrivesAt(dir));
  // Each stem appears once, so the twins are not listed. The stems are already in sorted order,
  // and expected needs no sorting.
  EXPECT_EQ(catalogue(files), expected);
  for (const char* stem : kStems) {
    std::string lower = stem;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(loaded(files, stem), stem) << stem;
    // "ax" is spelled exactly like the directory, yet the file "AX.RR" must be loaded. The exact
    // spelling counts only among regular files.
    EXPECT_EQ(loaded(files, lower), stem) << lower;
    // The builder writes over that same file.
    ASSERT_EQ(save(files, lower + ".RR", "new " + lower), FileError::none) << lower;
    // The save was made under the lower-case name and is read back under the upper-case one, which
    // shows that both reach the same file.
    EXPECT_EQ(loaded(files, stem), "new " + lower) << stem;
    EXPECT_TRUE(fs::is_directory(dir / (lower + ".rr")) || fs::is_fifo(dir / (lower + ".rr"))) << lower;
  }
}

// For "AX" the folder holds "AX.RR", "Ax.RR" and "ax.rr". This needs a file system that tells
// upper from lower case; on another the three would be one file.
TEST(FileNames, OfFilesThatDifferOnlyInCaseTheOneSpelledAsTypedWinsElseTheFirstListed) {
  const fs::path dir = freshDirectory("files-case-twins");
  // Three spellings of each name; the catalogue lists all three, "BX"
  // before "Bx" before "bx".
  for (const char* stem : kStems) {
    const std::string upper = stem;
    const std::string mixed = upper.substr(0, 1) + static_cast<char>(std::tolower(upper[1]));
    const std::string lower = {static_cast<char>(std::tolower(upper[0])), static_cast<char>(std::tolower(upper[1]))};
    writeBytes(dir / (upper + ".RR"), "upper");
    writeBytes(dir / (mixed + ".RR"), "mixed");
    writeBytes(dir / (lower + ".rr"), "lower");
  }
  Files files(allDrivesAt(dir));
  const std::vector<std::string> listed = catalogue(files);
  ASSERT_EQ(listed.size(), 3 * std::size(kStems));
  // Names that are equal apart from case are put in byte order, where capitals come first.
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3), (std::vector<std::string>{"AX", "Ax", "ax"}));
  for (const char* stem : kStems) {
    SCOPED_TRACE(stem);
    const std::string upper = stem;
    const std::string mixed = upper.substr(0, 1) + static_cast<char>(std::tolower(upper[1]));
    const std::string lower = {static_cast<char>(std::tolower(upper[0])), static_cast<char>(std::tolower(upper[1]))};
    // "aX" matches three files without regard to case but none exactly, so loading and saving both
    // fall back to "AX", the first one listed.
    const std::string other = {static_cast<char>(std::tolower(upper[0])), upper[1]};  // no file spelled so
    EXPECT_EQ(loaded(files, upper), "upper");
    EXPECT_EQ(loaded(files, mixed), "mixed");
    EXPECT_EQ(loaded(files, lower), "lower");
    EXPECT_EQ(loaded(files, other), "upper");  // the first in the catalogue
    // The builder writes over the file the runner loads by that name.
    ASSERT_EQ(save(files, lower + ".RR", "saved as " + lower), FileError::none);
    EXPECT_EQ(loaded(files, lower), "saved as " + lower);
    // rfind with position 0 tests whether the file starts with the text. A plain comparison would
    // fail, as save fills the record up to 28 bytes with zeros.
    EXPECT_EQ(readFile(dir / (lower + ".rr")).rfind("saved as " + lower, 0), 0u);
    ASSERT_EQ(save(files, other + ".RR", "saved as " + other), FileError::none);
    EXPECT_EQ(readFile(dir / (upper + ".RR")).rfind("saved as " + other, 0), 0u);
    EXPECT_EQ(readFile(dir / (mixed + ".RR")), "mixed");
  }
  // Eight stems with three spellings make 24 files. A save under "aX" that made its own file would
  // raise that number.
  EXPECT_EQ(entries(dir).size(), 3 * std::size(kStems)) << "a file made beside its twins";
}

// ---- Symbolic links ----------------------------------------------------------

struct LinkCase {
  const char* name;    // the link's base name in the drive
  const char* target;  // where it leads ("@" stands for the outer folder's absolute path)
  const char* loads;   // what loading it gives; null: refused as a name reaching outside
  const char* writes;  // the file a save by that name writes over, in the outer folder
};

TEST(FileNames, LinksLeadingOutOfTheDriveAreRefusedAndThoseWithinFollowed) {
  const fs::path outer = freshDirectory("files-links");
  const fs::path drive = outer / "drive";
  fs::create_directories(drive / "sub");
  fs::create_directories(outer / "outside");
  writeBytes(outer / "outside" / "SECRET.RR", "secret");
  writeBytes(drive / "REAL.RR", "real");
  writeBytes(drive / "sub" / "DEEP.RR", "deep");
  // CHAIN.RR points to this link. Its first step stays in the drive and only the second leaves it,
  // so checking a link's direct target would not be enough.
  fs::create_symlink("../outside/SECRET.RR", drive / "HOP.XX");  // not a route file's name
  // What counts is where a link ends. BACK climbs out and returns to REAL.RR, so it is followed,
  // while GONE is refused although its target outside doesn't exist.
  const LinkCase cases[] = {
      {"OUT", "../outside/SECRET.RR", nullptr, nullptr},
      {"ABS", "@/outside/SECRET.RR", nullptr, nullptr},
      {"CHAIN", "HOP.XX", nullptr, nullptr},
      {"GONE", "../outside/NONE.RR", nullptr, nullptr},
      {"UPDIR", "..", nullptr, nullptr},
      {"IN", "REAL.RR", "real", "drive/REAL.RR"},
      {"DEEP", "sub/DEEP.RR", "deep", "drive/sub/DEEP.RR"},
      {"BACK", "../drive/REAL.RR", "real", "drive/REAL.RR"},
      {"ABSIN", "@/drive/REAL.RR", "real", "drive/REAL.RR"},
  };
  for (const LinkCase& c : cases) {
    std::string target = c.target;
    // An absolute target can't be written in the table, as the folder is known only at run time.
    // "@/drive/REAL.RR" becomes the outer folder's path followed by "/drive/REAL.RR".
    if (target[0] == '@') target = outer.string() + target.substr(1);
    fs::create_symlink(target, drive / (std::string(c.name) + ".RR"));
  }
  Files files(allDrivesAt(drive));
  const std::vector<std::string> listed = catalogue(files);
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isListed = std::find(listed.begin(), listed.end(), c.name) != listed.end();
    int handle = -1;
    if (c.loads == nullptr) {
      EXPECT_FALSE(isListed);
      char name8[9] = "        ";
      std::memcpy(name8, c.name, std::strlen(c.name));
      EXPECT_EQ(files.openSequential(0, name8, "RR ", handle), FileError::badFileName);
      EXPECT_EQ(files.openRecordFile(std::string(c.name) + ".RR", handle), FileError::badFileName);
      // The refused opening for writing must leave the link itself in place and not put a new file
      // there.
      EXPECT_TRUE(fs::is_symlink(drive / (std::string(c.name) + ".RR")));
      continue;
    }
    EXPECT_TRUE(isListed);
    EXPECT_EQ(loaded(files, c.name), c.loads);
  }
  // The builder writes over the link's target, and the link stays.
  for (const LinkCase& c : cases) {
    // Saving waits for a second loop because IN, BACK and ABSIN share REAL.RR: a save in the first
    // loop would change the "real" that the later links expect to load.
    if (c.writes == nullptr) continue;
    SCOPED_TRACE(c.name);
    ASSERT_EQ(save(files, std::string(c.name) + ".RR", std::string("via ") + c.name), FileError::none);
    EXPECT_EQ(readFile(outer / c.writes).rfind(std::string("via ") + c.name, 0), 0u);
    EXPECT_TRUE(fs::is_symlink(drive / (std::string(c.name) + ".RR"))) << "the link was replaced";
  }
  EXPECT_EQ(readFile(outer / "outside" / "SECRET.RR"), "secret");
  // NONE.RR, the target of GONE, must not have been created by the attempt to open it for writing.
  EXPECT_EQ(entries(outer / "outside"), std::vector<std::string>{"SECRET.RR"});
}

// ---- Saves that were killed ----------------------------------------------------

bool unnamedFilesHere(const fs::path& dir) {
#if defined(O_TMPFILE)
  // O_TMPFILE opens a file in the folder without giving it a name, and it is gone once closed. Not
  // every file system supports it, so the only sure test is to try it in the very folder used.
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#else
  (void)dir;
  return false;
#endif
}

TEST(RecordFile, NewContentHasNoNameUntilItTakesTheFilesPlace) {
  const fs::path dir = freshDirectory("files-unnamed");
  // Without unnamed files the new content would need a name of its own before the close, and the
  // check of the folder below could not hold.
  if (!unnamedFilesHere(dir)) GTEST_SKIP() << "this file system has no files without a name (O_TMPFILE)";
  writeBytes(dir / "TOWN.RR", std::string(10 * 28, 'o'));
  Files files(allDrivesAt(dir));
  int handle = -1;
  ASSERT_EQ(files.openRecordFile("TOWN.RR", handle), FileError::none);
  const std::vector<uint8_t> rec(28, 'n');
  ASSERT_EQ(files.writeRecord(handle, 1, rec), FileError::none);
  // A kill now leaves nothing but the old file.
  EXPECT_EQ(entries(dir), std::vector<std::string>{"TOWN.RR"});
  ASSERT_EQ(files.closeRecordFile(handle), FileError::none);
  EXPECT_EQ(entries(dir), std::vector<std::string>{"TOWN.RR"});
  // Only record 1 was written, so the other nine records are carried over from the old file: 28 +
  // 252 = 280 bytes.
  EXPECT_EQ(readFile(dir / "TOWN.RR"), std::string(28, 'n') + std::string(9 * 28, 'o'));
}

TEST(RecordFile, TheNextSaveRemovesWhatKilledSavesLeftButNotWhatALiveOneWrites) {
  const fs::path dir = freshDirectory("files-leftovers");
  writeBytes(dir / "TOWN.RR", "old");
  // A leftover's name is a dot, the file's name, another dot and six characters. ".TOWN.RR.live01"
  // fits this too, so only its lock keeps it. The value tells whether the entry stays.
  const std::map<std::string, bool> planted = {
      {".TOWN.RR.a1B2c3", false},    // a killed save's: goes
      {".TOWN.RR.Zz9y8x", false},    // another: goes
      {".TOWN.RR.live01", true},     // a live save's, locked: stays
      {".OTHER.RR.a1B2c3", true},    // another file's: stays
      {".TOWN.RR.a1B2c3d", true},    // not such a name: stays
      {"TOWN.RR.a1B2c3", true},      // not hidden: stays
  };
  for (const auto& [name, stays] : planted) writeBytes(dir / name, std::string(1000, 'x'));
  const int live = ::open((dir / ".TOWN.RR.live01").c_str(), O_RDWR);
  ASSERT_GE(live, 0);
  // A flock lock belongs to the opening, not to the process. Another opening of the file within
  // this same test therefore finds it locked, just as it would from another program.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  Files files(allDrivesAt(dir));
  ASSERT_EQ(save(files, "TOWN.RR", "new"), FileError::none);
  ::close(live);
  std::vector<std::string> expected = {"TOWN.RR"};
  for (const auto& [name, stays] : planted) {
    if (stays) expected.push_back(name);
  }
  // entries returns sorted names, and the dot sorts before "T", so TOWN.RR can't stay at the front
  // of the list.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir), expected);
}

}  // namespace
}  // namespace pc
