/*
 * Runs the program from a key script, with time that passes only in its waits. Each wait feeds
 * script items until one has to pause, then returns for a waiting key, ends the program or fires
 * one tick. The script position and the remaining hold last from one wait to the next, so the
 * script resumes where it stopped.
 */
#include "platform/hosts/headless.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "platform/hosts/session.h"
#include "platform/hosts/snapshot.h"

namespace host {

HeadlessHost::HeadlessHost(KeyScript script, std::FILE* errors) : script_(std::move(script)), errors_(errors) {}

void HeadlessHost::runScript(pc::Pc& pc) {
  while (position_ < script_.size()) {
    const ScriptItem& item = script_[position_];
    switch (item.kind) {
      case ScriptItem::Kind::key:
        // The position is not advanced, so the same key is offered again at the next wait.
        if (!pc.pushKey(item.key)) return;  // buffer full: the script pauses here
        break;
      case ScriptItem::Kind::snap:
        if (pc.keyWaiting()) return;  // pauses until every key before it is read
        if (!writeSnapshot(pc.screen(), item.name)) {
          const std::string message = "cannot write snapshot '" + item.name + "'";
          if (errors_ != nullptr) std::fprintf(errors_, "%s\n", message.c_str());
          pc.setExitMessage(message);
          pc.exit(pc::kExitHostFault);
        }
        logEvent("snap " + item.name);
        break;
      case ScriptItem::Kind::tick:
        // A hold of 3 lets this wait and two more fire a tick before the script goes on. A wait
        // that returns early for a key uses up none of it.
        holdLeft_ = item.ticks;
        // The return skips the increment below, and without this one the same hold would start
        // over.
        ++position_;
        return;
    }
    ++position_;
  }
}

void HeadlessHost::wait(pc::Pc& pc, pc::WaitFor what) {
  observeWaitPoint(pc);
  endOnStopSignal(pc);
  if (holdLeft_ == 0) runScript(pc);
  if (what == pc::WaitFor::key && pc.keyWaiting()) return;
  if (scriptEnded() && !pc.keyWaiting()) {
    if (errors_ != nullptr) std::fprintf(errors_, "key script ended\n");
    pc.setExitMessage("key script ended");
    pc.exit(pc::kExitScriptEnded);
  }
  pc.fireTick();
  if (holdLeft_ > 0) --holdLeft_;
}

int runHeadless(Session& session) {
  const std::string& path = session.options().keysFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    session.report("cannot read key script '" + path + "'");
    return pc::kExitHostFault;
  }
  std::stringstream text;
  text << in.rdbuf();
  KeyScript script;
  std::string error;
  if (!parseKeyScript(text.str(), script, error)) {
    session.report(path + ": " + error);
    return pc::kExitHostFault;
  }
  if (!session.open()) return pc::kExitHostFault;
  HeadlessHost headless(std::move(script), stderr);
  return session.run(headless);
}

}  // namespace host
