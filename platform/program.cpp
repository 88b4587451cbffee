/*
 * Turns the end of a program, by return or by a thrown ProgramExit, into one exit status.
 */
#include "platform/program.h"

namespace pc {

int runUntilExit(Pc& pc, void (*body)(Pc& pc, void* context), void* context) {
  try {
    body(pc, context);
    // A plain return also goes through exit, so its files are closed too.
    pc.exit(kExitNormal);
  } catch (const ProgramExit& end) {
    return end.status;
  }
}

int runProgram(Pc& pc, const Program& program) {
  return runUntilExit(pc, [](Pc& p, void* entry) { (*static_cast<void (**)(Pc&)>(entry))(p); },
                      const_cast<void (**)(Pc&)>(&program.entry));
}

}  // namespace pc
