// A program as every host runs it, and the one place where a run ends.
#pragma once

#include <type_traits>

#include "platform/pc.h"

namespace pc {

// What a host needs to start a program: each program exports one (the
// builder's in builder/program.h, the runner's in runner/program.h).
struct Program {
  const char* name;   // "builder" or "runner": the command's name in its messages
  const char* title;  // the window's title
  // Zeroes the program's tables, as on a fresh PC, and runs it to its end.
  void (*entry)(Pc& pc);
};

// Runs run(tables, pc) on a program's tables, one State struct that lives
// for the whole process and starts zeroed, as on a fresh PC. The tables
// start zeroed as statics do; only a later run in the same process
// (ranBefore) zeroes them again, so a first run touches only the memory it
// uses (what a short headless run costs is mostly such pages).
template <typename State>
void runOnZeroedTables(State& tables, bool& ranBefore, void (*run)(State&, Pc&), Pc& pc) {
  if (ranBefore) tables = State{};
  ranBefore = true;
  run(tables, pc);
}

// Runs body(pc, context) until the program ends, by returning (status 0) or
// by Pc::exit; returns its exit status. Every host and the tests run
// programs through it: it is the one place that catches ProgramExit.
int runUntilExit(Pc& pc, void (*body)(Pc& pc, void* context), void* context);

// Runs the program until it ends; its exit status.
int runProgram(Pc& pc, const Program& program);

// Runs any callable taking the PC (a test's lambda over a state struct).
template <typename Body>
int runOnPc(Pc& pc, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  return runUntilExit(pc, [](Pc& p, void* b) { (*static_cast<Callable*>(b))(p); },
                      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace pc
