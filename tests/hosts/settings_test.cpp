// The kept settings' file, as a person may have edited it, and where the
// settings and the pictures go.
#include "hosts/native/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "hosts/native/picture_file.h"
#include "support/test_host.h"

namespace {

using host::KeptSettings;
using host::Monitor;
using host::Pixels;

// Expected values are whole KeptSettings, so each text also fixes what the settings it leaves out
// become: "monitor = green" alone must give smooth pixels and an empty window. The texts also
// cover a comment line, blank lines, stray spaces, a carriage return at a line's end, a value in
// mixed case, a negative window position and a last line with no newline.
TEST(Settings, APersonsFileIsReadAsTheyWroteIt) {
  struct Case {
    const char* text;
    KeptSettings expected;
  } const cases[] = {
      {"", {}},
      {"monitor = green\n", {Monitor::green, Pixels::smooth, {}}},
      {"# mine\n\n  pixels=sharp  \r\nmonitor =Amber\n", {Monitor::amber, Pixels::sharp, {}}},
      {"window = -5 20 1280 960\nmonitor = white", {Monitor::white, Pixels::smooth, {-5, 20, 1280, 960}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from values that the texts do not give, so that a parser which only overwrote the
    // settings it found would be caught: the sharp pixels set here must turn smooth when the text
    // has no pixels line.
    KeptSettings read{Monitor::white, Pixels::sharp, {1, 2, 3, 4}};
    std::string fault;
    EXPECT_TRUE(host::parseSettings(c.text, read, fault)) << fault;
    EXPECT_EQ(read, c.expected);
  }
  // What is written is read back as it was.
  const KeptSettings kept{Monitor::amber, Pixels::sharp, {100, -40, 800, 600}};
  KeptSettings read;
  std::string fault;
  EXPECT_TRUE(host::parseSettings(host::settingsText(kept), read, fault)) << fault;
  EXPECT_EQ(read, kept);
}

TEST(Settings, ADamagedFileSaysItsLineAndGivesTheDefaults) {
  struct Case {
    const char* text;
    const char* fault;
  } const cases[] = {
      {"monitor green\n", "line 1: 'monitor green' is not NAME = VALUE"},
      {"\nmonitor = blue\n", "line 2: no monitor 'blue' (adapter, green, amber, white)"},
      {"pixels = crisp", "line 1: pixels are smooth or sharp, not 'crisp'"},
      {"colour = green", "line 1: no setting 'colour'"},
      {"monitor = green\nmonitor = amber", "line 2: monitor is given twice"},
      {"window = 1 2 3", "line 1: the window is X Y WIDTH HEIGHT, not '1 2 3'"},
      {"window = 1 2 0 480", "line 1: the window is X Y WIDTH HEIGHT, not '1 2 0 480'"},
      {"window = 1 2 640x 480", "line 1: the window is X Y WIDTH HEIGHT, not '1 2 640x 480'"},
      {"window = 1 2 99999999999 480", "line 1: the window is X Y WIDTH HEIGHT, not '1 2 99999999999 480'"},
      {"monitor = \x1b[2Jgreen", "line 1: no monitor '\\x1b[2Jgreen' (adapter, green, amber, white)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KeptSettings read{Monitor::white, Pixels::sharp, {1, 2, 3, 4}};
    std::string fault;
    EXPECT_FALSE(host::parseSettings(c.text, read, fault));
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(read, KeptSettings{});
  }
}

TEST(Settings, TheFileIsFoundWrittenWholeAndReadBack) {
  // A relative configuration folder counts as not given, so the path falls back to .config under
  // home. With neither folder the path is empty.
  EXPECT_EQ(host::settingsPath("/cfg", "/home/ann"), "/cfg/traxel/settings");
  EXPECT_EQ(host::settingsPath("relative", "/home/ann"), "/home/ann/.config/traxel/settings");
  EXPECT_EQ(host::settingsPath(nullptr, "/home/ann"), "/home/ann/.config/traxel/settings");
  EXPECT_EQ(host::settingsPath(nullptr, nullptr), "");

  const auto dir = testing_support::freshDirectory("settings");
  // Nothing here makes new/traxel, so writeSettings has to create the folders on the way to the
  // file.
  const std::string file = (dir / "new" / "traxel" / "settings").string();
  KeptSettings read{Monitor::white, Pixels::sharp, {}};
  std::string warning;
  // A file that is not there yet is no failure, but it must still reset the white and sharp set
  // above.
  EXPECT_TRUE(host::readSettings(file, read, warning)) << "no file yet: the defaults";
  EXPECT_EQ(read, KeptSettings{});
  const KeptSettings kept{Monitor::green, Pixels::sharp, {0, 0, 640, 480}};
  std::string error;
  ASSERT_TRUE(host::writeSettings(file, kept, error)) << error;
  // No .new file may remain beside the settings once a write has succeeded.
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
  EXPECT_TRUE(host::readSettings(file, read, warning)) << warning;
  EXPECT_EQ(read, kept);

  // Not a file of text: a folder, a FIFO (never waited on), a huge file.
  const std::string folder = (dir / "folder").string();
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(host::readSettings(folder, read, warning));
  EXPECT_EQ(warning, "the settings file " + folder + " is damaged (not a plain file); using the defaults");
  const std::string huge = (dir / "huge").string();
  { std::ofstream(huge) << std::string(100000, '#'); }
  // The content is one long line of '#', which would pass as a comment, so it is the size alone
  // that gets this file refused.
  EXPECT_FALSE(host::readSettings(huge, read, warning));
  EXPECT_EQ(warning, "the settings file " + huge + " is damaged (far too long); using the defaults");
  // A folder where the file's folder should be: said, nothing written.
  const std::string blocked = (dir / "blocked").string();
  { std::ofstream(blocked) << "x"; }
  EXPECT_FALSE(host::writeSettings(blocked + "/traxel/settings", kept, error));
  // rfind from position 0 tests that the message starts with this text; the reason after the colon
  // is left unchecked.
  EXPECT_EQ(error.rfind("cannot keep the settings in " + blocked + "/traxel: ", 0), 0u) << error;
}

// std::tm counts years from 1900 and months from 0, so tm_mon 11 is December and the stamp reads
// 20261218-090507, with single digits padded. An empty route leaves out its hyphen too. From
// b:my_town the drive and the underscore go, and from ../../x/y the dots and slashes, so a route's
// name cannot lead the picture into another folder.
TEST(PictureFile, TheNameSaysTheProgramTheRouteAndTheTime) {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 18;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  EXPECT_EQ(host::pictureFileName("runner", "MAINLINE", time), "traxel-runner-MAINLINE-20261218-090507.png");
  EXPECT_EQ(host::pictureFileName("runner", "", time), "traxel-runner-20261218-090507.png");
  EXPECT_EQ(host::pictureFileName("builder", "b:my_town", time), "traxel-builder-mytown-20261218-090507.png");
  EXPECT_EQ(host::pictureFileName("builder", "../../x/y", time), "traxel-builder-xy-20261218-090507.png");
}

TEST(PictureFile, ThePicturesFolderIsTheUsersOwn) {
  const auto dir = testing_support::freshDirectory("folders");
  const std::string home = (dir / "home").string();
  std::filesystem::create_directories(home + "/.config");
  std::filesystem::create_directories(home + "/Bilder");
  const std::string set = (dir / "set").string();
  std::filesystem::create_directories(set);
  // Named in the environment; else in the user's folders file; else home.
  EXPECT_EQ(host::picturesFolder(set.c_str(), nullptr, home.c_str()), set);
  // Bilder exists already, but until user-dirs.dirs names it the answer is home itself.
  EXPECT_EQ(host::picturesFolder(nullptr, nullptr, home.c_str()), home);
  { std::ofstream(home + "/.config/user-dirs.dirs") << "# made by xdg-user-dirs\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"; }
  // $HOME inside the file stands for the home passed in, here a test folder, and not for the home
  // of whoever runs the test.
  EXPECT_EQ(host::picturesFolder(nullptr, nullptr, home.c_str()), home + "/Bilder");
  EXPECT_EQ(host::picturesFolder("relative", nullptr, home.c_str()), home + "/Bilder");
  // A folder asked for in the environment that is not there is still the
  // one asked for: saving says so.
  EXPECT_EQ(host::picturesFolder((dir / "gone").c_str(), nullptr, home.c_str()), (dir / "gone").string());
  EXPECT_EQ(host::picturesFolder(nullptr, nullptr, nullptr), "");
}

// What the writer writes, to a new file every time: never one already
// there, nor through a link; a writer that fails leaves no file.
TEST(PictureFile, ANewFileEveryTimeAndNothingLeftByAFailure) {
  const auto dir = testing_support::freshDirectory("new");
  // Makes a writer for savePictureFile. The text is captured by value because the returned lambda
  // outlives the argument it was made from. A short write counts as a failure.
  const auto writing = [](const std::string& text) {
    return [text](int fd, std::string&) { return ::write(fd, text.data(), text.size()) == ssize_t(text.size()); };
  };
  std::string path, error;
  ASSERT_TRUE(host::savePictureFile(dir.string(), "p.png", writing("first"), path, error)) << error;
  EXPECT_EQ(path, (dir / "p.png").string());
  ASSERT_TRUE(host::savePictureFile(dir.string(), "p.png", writing("second"), path, error)) << error;
  EXPECT_EQ(path, (dir / "p-2.png").string());
  EXPECT_EQ(testing_support::readFile(dir / "p.png"), "first");
  EXPECT_EQ(testing_support::readFile(dir / "p-2.png"), "second");
  // The link points at nothing, so a check that follows links would call l.png free, and opening
  // it for writing would create elsewhere. The name has to count as taken, which gives l-2.png.
  std::filesystem::create_symlink(dir / "elsewhere", dir / "l.png");
  ASSERT_TRUE(host::savePictureFile(dir.string(), "l.png", writing("x"), path, error)) << error;
  EXPECT_EQ(path, (dir / "l-2.png").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));

  // Writes four bytes before it fails, so that there is a started file to remove, and gives a
  // reason that must turn up at the end of the error.
  const auto failing = [](int fd, std::string& why) {
    static_cast<void>(::write(fd, "half", 4));
    why = "the window was gone";
    return false;
  };
  EXPECT_FALSE(host::savePictureFile(dir.string(), "f.png", failing, path, error));
  EXPECT_EQ(error, "cannot save the picture as " + (dir / "f.png").string() + ": the window was gone");
  EXPECT_FALSE(std::filesystem::exists(dir / "f.png"));
  // A folder that is a file.
  EXPECT_FALSE(host::savePictureFile((dir / "p.png").string(), "x.png", writing("x"), path, error));
  // p.png, saved earlier in this test, serves as the file standing where a folder is expected; the
  // ending is the system's own text for that error.
  EXPECT_EQ(error, "cannot save the picture in " + (dir / "p.png").string() + ": Not a directory");
  EXPECT_FALSE(host::savePictureFile("", "x.png", writing("x"), path, error));
}

}  // namespace
