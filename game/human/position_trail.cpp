// The recent positions of a person.
#include "game/human/position_trail.h"

#include "game/human/human.h"
#include "game/human/human_world.h"
#include "platform/y3d_frame.h"

void S_position_trail::Clear() {
  for (S_trail_sample& s : samples) s = S_trail_sample{};
  newest = -1;
}

void S_position_trail::Add(C_human* human) {
  if (!human) return;
  const uint32_t now = HumanMissionTime();
  // The next sample takes a different slot of the ring, so last stays readable after the new slot
  // is written.
  const S_trail_sample* last = newest >= 0 ? &samples[newest % kTrailSamples] : nullptr;
  if (last && now - last->time_ms < kTrailSpacingMs) return;
  ++newest;
  S_trail_sample& s = samples[newest % kTrailSamples];
  Y3D_frame* f = human->GetFrame();
  s.pos = (f ? f->GetWorldPos() : human->GetPos()) + S_vector(0.0f, 1.0f, 0.0f);
  s.time_ms = now;
  s.human = human;
  if (last) {
    // Both positions carry the same 1 m lift, so it cancels out; the first sample has no
    // predecessor and takes the facing direction instead.
    s.dir = s.pos - last->pos;
    s.dir.Normalize();
  } else {
    s.dir = f ? f->GetWorldDir() : human->GetDir();
  }
  uint32_t flags = 0;
  if (human->move.crouched) flags |= kTrailCrouched;
  if (human->weapon.fire_held) flags |= kTrailFiring;
  switch (human->anim.anim_state & 0x1FF) {
    case 5: flags |= kTrailRunning; break;
    case 94:
    case 95: flags |= kTrailJumping; break;
    case 96: flags |= kTrailJumping | kTrailRunning; break;
    default: break;
  }
  s.flags = flags;
}

std::unique_ptr<S_trail_sample> S_position_trail::GetRecent(int32_t n) const {
  // Older counts are overwritten, so 16 steps back is refused even when newest is larger. With
  // newest 20, n = 3 reads count 17 in slot 1.
  if (n < 0 || newest < 0 || n > newest || n >= kTrailSamples) return nullptr;
  return std::make_unique<S_trail_sample>(samples[(newest - n) % kTrailSamples]);
}
