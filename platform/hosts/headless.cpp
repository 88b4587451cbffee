#include "platform/hosts/headless.h"

#include <utility>

#include "platform/hosts/snapshot.h"

namespace host {

HeadlessHost::HeadlessHost(KeyScript script, std::FILE* log, std::FILE* errors)
    : script_(std::move(script)), log_(log), errors_(errors) {}

void HeadlessHost::logEvent(std::string_view line) {
  if (log_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), log_);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void HeadlessHost::runScript(pc::Pc& pc) {
  while (position_ < script_.size()) {
    const ScriptItem& item = script_[position_];
    switch (item.kind) {
      case ScriptItem::Kind::key:
        if (!pc.pushKey(item.key)) return;  // buffer full: the script pauses here
        break;
      case ScriptItem::Kind::snap:
        if (pc.keyWaiting()) return;  // pauses until every key before it is read
        if (!writeSnapshot(pc.screen(), item.name)) {
          const std::string message = "cannot write snapshot '" + item.name + "'";
          if (errors_ != nullptr) std::fprintf(errors_, "%s\n", message.c_str());
          pc.setExitMessage(message);
          pc.exit(2);
        }
        logEvent("snap " + item.name);
        break;
      case ScriptItem::Kind::tick:
        holdLeft_ = item.ticks;
        ++position_;
        return;
    }
    ++position_;
  }
}

void HeadlessHost::wait(pc::Pc& pc, pc::WaitFor what) {
  if (observer_ != nullptr) observer_->atWaitPoint(pc.screen(), pc.ticksElapsed());
  if (holdLeft_ == 0) runScript(pc);
  if (what == pc::WaitFor::key && pc.keyWaiting()) return;
  if (scriptEnded() && !pc.keyWaiting()) {
    if (errors_ != nullptr) std::fprintf(errors_, "key script ended\n");
    pc.setExitMessage("key script ended");
    pc.exit(3);
  }
  pc.fireTick();
  if (holdLeft_ > 0) --holdLeft_;
}

}  // namespace host
