// The runner program: the runner on the native hosts.
#include "hosts/native/host_main.h"
#include "apps/runner_facts.h"
#include "runner/program.h"

int main(int argc, char** argv) { return host::hostMain(argc, argv, runner::kProgram, nullptr, &runner::liveFacts); }
