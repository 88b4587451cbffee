// Running a program on a headless PC from a key script inside a test.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/headless/headless.h"
#include "platform/program.h"

namespace testing_support {

// A fresh, empty directory under the build tree for one test's files.
std::filesystem::path freshDirectory(const std::string& name);

// The whole content of a file as bytes in a string ("" when missing).
std::string readFile(const std::filesystem::path& path);

// A PC driven by a key script, exactly as the headless host drives it.
// Snapshot names in the script are relative paths, as in any key script;
// they land in snapshotFolder (the working directory when empty).
class ScriptedPc {
 public:
  // The test fails (ADD_FAILURE) when the script does not parse.
  explicit ScriptedPc(const std::string& script, pc::DriveMap drives = {},
                      const std::filesystem::path& snapshotFolder = {});
  ScriptedPc(const ScriptedPc&) = delete;
  ScriptedPc& operator=(const ScriptedPc&) = delete;

  pc::Pc& pc() { return pc_; }
  const pc::Screen& screen() const { return pc_.screen(); }
  host::HeadlessHost& host() { return host_; }
  // The event lines logged so far ("mode 6", "beep 800 4", "exit 0", ...).
  std::string log();

  // Runs the entry until the program ends; returns its exit status.
  int run(void (*entry)(pc::Pc&));
  // Runs any callable taking the PC, e.g. a lambda over a state struct.
  template <typename F>
  int runWith(F&& body) {
    return pc::runOnPc(pc_, body);
  }

 private:
  // The event lines, kept in memory.
  class MemoryLog : public pc::EventLog {
   public:
    void logEvent(std::string_view line) override {
      text.append(line);
      text += '\n';
    }
    std::string text;
  };

  MemoryLog log_;
  host::HeadlessHost host_;
  pc::Pc pc_;
};

}  // namespace testing_support
