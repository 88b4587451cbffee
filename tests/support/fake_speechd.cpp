// A stand-in for speech-dispatcher's client library (libspeechd.so.2) for
// the tests of --speak: it "says" each line by appending it to the file
// that TRAXEL_FAKE_SPEECH names, and "connects" only when that is set.
#include <cstdio>
#include <cstdlib>

namespace {

struct Connection {
  std::FILE* said;
};

}  // namespace

extern "C" {

void* spd_open(const char* /*clientName*/, const char* /*connectionName*/, const char* /*userName*/, int /*mode*/) {
  const char* path = std::getenv("TRAXEL_FAKE_SPEECH");
  if (path == nullptr) return nullptr;
  std::FILE* said = std::fopen(path, "a");
  if (said == nullptr) return nullptr;
  return new Connection{said};
}

int spd_say(void* connection, int priority, const char* text) {
  auto* c = static_cast<Connection*>(connection);
  std::fprintf(c->said, "%d %s\n", priority, text);
  std::fflush(c->said);
  return 0;
}

void spd_close(void* connection) {
  auto* c = static_cast<Connection*>(connection);
  std::fclose(c->said);
  delete c;
}

}  // extern "C"
