/*
 * Writes a text trace of the game's actors, one block per call, so that two runs can be compared
 * frame by frame. Each traced frame takes a snapshot of the actors, hashes each one, combines
 * those hashes into one frame checksum and appends the formatted lines to a file. Differing header
 * lines give the first frame that diverged, and the actor lines below them show where.
 */
#include "game/shell/state_trace.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "platform/debug_print.h"
#include "platform/entry_options.h"
#include "platform/y3d_frame.h"

namespace {

// FNV-1a over the exact bytes of each value.
class C_fnv {
public:
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      h_ ^= p[i];
      h_ *= 16777619u;
    }
  }
  // Hashes the bit pattern, not the numeric value, so 0.0 and -0.0 give different checksums
  // although they compare equal.
  void AddFloat(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    AddWord(bits);
  }
  // Feeds the low byte first whatever the host's byte order: 0x01020304 goes in as 04, 03, 02, 01.
  void AddWord(uint32_t w) {
    const uint8_t b[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                          static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24)};
    Add(b, 4);
  }
  uint32_t Value() const { return h_; }

private:
  uint32_t h_ = 2166136261u;
};

}  // namespace

std::vector<S_actor_state> CollectActorStates(C_game& game) {
  std::vector<S_actor_state> out;
  for (C_actor* actor : game.GetActors()) {
    if (!actor) continue;
    S_actor_state s;
    Y3D_frame* frame = actor->GetFrame();
    // An actor with no frame, or with an unnamed one, is listed by its id, for example "actor 12".
    s.name = frame && frame->GetName()[0] ? frame->GetName() : "actor " + std::to_string(actor->id);
    if (frame)
      s.pos = frame->GetWorldPos();
    else
      s.pos = actor->GetPos();
    S_vector v(0, 0, 0);
    actor->GetVelocity(&v);
    s.speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (const C_human* human = AsHuman(actor))
      s.health = human->live[1];
    else if (const C_car* car = AsCar(actor))
      s.health = car->damage.body.body_health;
    s.mode = actor->GetMode();
    // The hash takes the velocity's components rather than the speed, so a change of direction
    // alone shows up. It also sees differences that the printed line rounds away: 1.0001 and
    // 1.0002 both print as 1.000.
    C_fnv h;
    h.Add(s.name.data(), s.name.size());
    h.AddFloat(s.pos.x);
    h.AddFloat(s.pos.y);
    h.AddFloat(s.pos.z);
    h.AddFloat(v.x);
    h.AddFloat(v.y);
    h.AddFloat(v.z);
    h.AddFloat(s.health);
    h.AddWord(static_cast<uint32_t>(s.mode));
    s.checksum = h.Value();
    out.push_back(std::move(s));
  }
  return out;
}

// Depends on the order of the actors as well as on their states, since each checksum is chained
// into the next.
uint32_t StateChecksum(const std::vector<S_actor_state>& states) {
  C_fnv h;
  h.AddWord(static_cast<uint32_t>(states.size()));
  for (const S_actor_state& s : states) h.AddWord(s.checksum);
  return h.Value();
}

std::string StateTraceLines(uint64_t frame, const std::vector<S_actor_state>& states) {
  char line[256];
  std::snprintf(line, sizeof line, "frame %" PRIu64 " %08x %zu\n", frame, StateChecksum(states),
                states.size());
  std::string out = line;
  for (const S_actor_state& s : states) {
    std::snprintf(line, sizeof line, "  %s %.3f %.3f %.3f %.3f %.3f %d %08x\n", s.name.c_str(),
                  static_cast<double>(s.pos.x), static_cast<double>(s.pos.y),
                  static_cast<double>(s.pos.z), static_cast<double>(s.speed),
                  static_cast<double>(s.health), s.mode, s.checksum);
    out += line;
  }
  return out;
}

void StateTraceFrame() {
  static std::FILE* file = nullptr;
  static bool failed = false;
  static uint64_t frame = 0;
  const std::string& path = EntryStateTracePath();
  // Returning here leaves the counter untouched, so numbering starts at 1 with the first frame
  // that has a game.
  if (path.empty() || failed || !g_game) return;
  if (!file) {
    file = std::fopen(path.c_str(), "w");
    if (!file) {
      failed = true;
      dbgPrintf("StateTraceFrame: the state trace %s cannot be written", path.c_str());
      return;
    }
  }
  const std::string lines = StateTraceLines(++frame, CollectActorStates(*g_game));
  // Flushing every frame hands finished blocks to the system, so they outlast a crash of the game.
  // One failure ends tracing for the rest of the run.
  if (std::fwrite(lines.data(), 1, lines.size(), file) != lines.size() || std::fflush(file) != 0) {
    failed = true;
    dbgPrintf("StateTraceFrame: the state trace %s cannot be written", path.c_str());
  }
}
