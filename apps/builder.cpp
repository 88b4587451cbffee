// The builder program: the builder on the native hosts.
#include "apps/builder_facts.h"
#include "builder/program.h"
#include "hosts/native/host_main.h"

int main(int argc, char** argv) { return host::hostMain(argc, argv, builder::kProgram, nullptr, &builder::liveFacts); }
