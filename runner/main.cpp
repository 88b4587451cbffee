// The runner program: the runner on the native hosts.
#include "platform/hosts/host_main.h"
#include "runner/program.h"

int main(int argc, char** argv) { return host::hostMain(argc, argv, runner::kProgram); }
