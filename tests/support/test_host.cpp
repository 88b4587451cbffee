#include "support/test_host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hosts/core/key_script.h"

namespace testing_support {

namespace {

host::KeyScript parseOrFail(const std::string& script) {
  host::KeyScript parsed;
  std::string error;
  if (!host::parseKeyScript(script, parsed, error)) ADD_FAILURE() << "key script: " << error;
  return parsed;
}

}  // namespace

// Each test runs as its own process and CTest runs several at once, so a
// test's folders sit under a folder named after the test: two tests that
// ask for the same name never remove each other's files.
std::filesystem::path freshDirectory(const std::string& name) {
  std::filesystem::path dir = TRAXEL_TEST_FILES_DIR;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
      if (c == '/') c = '_';
    dir /= test;
  }
  dir /= name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ScriptedPc::ScriptedPc(const std::string& script, pc::DriveMap drives, const std::filesystem::path& snapshotFolder)
    : host_(parseOrFail(script), nullptr), pc_(host_, std::move(drives)) {
  host_.setLog(&log_);
  host_.setSnapshotFolder(snapshotFolder.string());
}

std::string ScriptedPc::log() { return log_.text; }

int ScriptedPc::run(void (*entry)(pc::Pc&)) { return runWith(entry); }

}  // namespace testing_support
