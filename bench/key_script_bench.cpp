// Figures of the key-script parser: a sketch's moves on one long line, as
// the demo routes and the tests write them, parsed as the headless host
// parses a script. Beside each, its floor: the same text looked at once,
// byte by byte, which no parser can do without. The parser's time is a
// steady multiple of its floor, whatever the length of the line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "hosts/core/key_script.h"

namespace {

std::string movesOnOneLine(int64_t moves) {
  std::string text = "<Space>ROUTE<Enter>D";
  for (int64_t i = 0; i < moves; ++i) text += "<Right>";
  return text;
}

void ParseMovesOnOneLine(benchmark::State& st) {
  const std::string text = movesOnOneLine(st.range(0));
  for (auto _ : st) {
    host::KeyScript script;
    std::string error;
    if (!host::parseKeyScript(text, script, error)) std::abort();
    benchmark::DoNotOptimize(script.heldBytes());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseMovesOnOneLine)->Arg(2005)->Arg(200500);

// The floor: every byte of the same text looked at once.
void LookAtEveryByteOnce(benchmark::State& st) {
  const std::string text = movesOnOneLine(st.range(0));
  for (auto _ : st) {
    benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '<'));
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(LookAtEveryByteOnce)->Arg(2005)->Arg(200500);

}  // namespace

BENCHMARK_MAIN();
