#include "platform/hosts/host_main.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/hosts/headless.h"
#include "platform/hosts/key_script.h"
#include "platform/hosts/recorder.h"

#ifndef TRAXEL_VERSION
#define TRAXEL_VERSION "1.0.0"
#endif

namespace host {

int runProgram(pc::Pc& pc, const ProgramInfo& program) {
  try {
    program.entry(pc);
    pc.exit(0);
  } catch (const pc::ProgramExit& end) {
    return end.status;
  }
}

int hostMain(int argc, const char* const* argv, const ProgramInfo& program) {
  HostOptions options;
  const std::string fault = parseHostOptions(argc, argv, options);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, fault.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usageText(program).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", program.name, TRAXEL_VERSION);
    return 0;
  }
  if (options.keysFile.empty()) return runWindow(options, program);

  std::ifstream in(options.keysFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read key script '%s'\n", program.name, options.keysFile.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  KeyScript script;
  std::string error;
  if (!parseKeyScript(text.str(), script, error)) {
    std::fprintf(stderr, "%s: %s: %s\n", program.name, options.keysFile.c_str(), error.c_str());
    return 2;
  }
  std::FILE* log = nullptr;
  if (!options.logFile.empty()) {
    log = std::fopen(options.logFile.c_str(), "a");
    if (log == nullptr) {
      std::fprintf(stderr, "%s: cannot open log file '%s'\n", program.name, options.logFile.c_str());
      return 2;
    }
  }
  GifRecorder recorder;
  if (!options.recordFile.empty() && !recorder.open(options.recordFile, error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    if (log != nullptr) std::fclose(log);
    return 2;
  }
  HeadlessHost headless(std::move(script), log, stderr);
  if (recorder.isOpen()) headless.setObserver(&recorder);
  pc::Pc machine(headless, options.drives);
  int status = runProgram(machine, program);
  if (recorder.isOpen() && !recorder.finish(machine.screen(), machine.ticksElapsed(), error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    if (status == 0) status = 2;
  }
  if (status == 1 && !machine.exitMessage().empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, machine.exitMessage().c_str());
  }
  if (log != nullptr) std::fclose(log);
  return status;
}

}  // namespace host
