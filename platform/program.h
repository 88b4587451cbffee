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

// The tables of a program whose tables are one State struct and whose run
// is run(state, pc). A host may read them at a wait point to show what the
// program shows in another way (the page's controls read the runner's
// speeds and switches); only the program changes them.
template <typename State, void (*run)(State&, Pc&)>
State& zeroedState() {
  static State state;
  return state;
}

// The entry of such a program: the tables live for the whole run and start
// zeroed, as on a fresh PC.
template <typename State, void (*run)(State&, Pc&)>
void runOnZeroedState(Pc& pc) {
  // The tables start zeroed as statics do; only a later run in the same
  // process zeroes them again, so a first run touches only the memory it
  // uses (what a short headless run costs is mostly such pages).
  static bool ranBefore = false;
  State& state = zeroedState<State, run>();
  if (ranBefore) state = State{};
  ranBefore = true;
  run(state, pc);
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
