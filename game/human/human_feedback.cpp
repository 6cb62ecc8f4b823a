// The four force-feedback effects every person shares (fire, jump, hit,
// landing), on the device of the on-foot action; made at mission start and
// deleted at its end.
#include <cmath>
#include <cstdint>

#include "game/framework/profile.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/presentation/force_feedback.h"
#include "game/world/game.h"

// One set of effect ids for all persons. A negative id means no effect, and DeleteSharedEffects
// puts -1 back.
S_human_shared_effects g_human_effects;

namespace {

constexpr float kFeedbackPi = 3.14159265f;

C_force_feedback* FeedbackOfGame() { return g_game ? &g_game->force_feedback : nullptr; }

// The on-foot effects play for the mission's player on a device that has them.
C_force_feedback* FeedbackForPlayer(const C_human& h) {
  // Null for anybody but the mission's player, so the Play methods can be called on any person and
  // simply do nothing.
  C_force_feedback* ff = FeedbackOfGame();
  return ff && ff->IsActionBound(true) && IsMissionPlayer(&h) ? ff : nullptr;
}

}  // namespace

// The ids are overwritten without a look at the old ones, so DeleteSharedEffects has to run before
// effects are made a second time.
void C_human::CreateSharedEffects() {
  C_force_feedback* ff = FeedbackOfGame();
  if (!ff) return;
  S_human_shared_effects& e = g_human_effects;
  e.fire = ff->Create(kFfConstant, 0.0f, 120000, 1.0f, 30, true);
  ff->SetConstant(e.fire, 1.0f);
  e.jump = ff->Create(3, kFeedbackPi, 500000, 1.0f, 20, true);
  ff->SetPeriodic(e.jump, 1.0f, 0.0f, 0.0f, 500000);
  e.hit = ff->Create(kFfConstant, 0.0f, 200000, 1.0f, 50, true);
  ff->SetConstant(e.hit, 1.0f);
  e.landing = ff->Create(kFfRamp, 0.0f, 400000, 1.0f, 40, true);
  ff->SetRamp(e.landing, 1.0f, -1.0f);
}

void C_human::DeleteSharedEffects() {
  C_force_feedback* ff = FeedbackOfGame();
  S_human_shared_effects& e = g_human_effects;
  // The ids are reset even when the game object is already gone, so a second call finds nothing
  // left to delete.
  for (int32_t* id : {&e.fire, &e.jump, &e.hit, &e.landing}) {
    if (ff && *id >= 0) ff->Delete(*id);
    *id = -1;
  }
}

void C_human::SetFireFeedbackLength(uint16_t item) {
  C_force_feedback* ff = FeedbackForPlayer(*this);
  if (!ff) return;
  // The heavy guns kick longer.
  const bool long_kick = item == 7 || item == 11 || item == 12;
  // This changes the shared fire effect and the length stays until the next call, so it belongs
  // before PlayFireFeedback.
  ff->SetDuration(g_human_effects.fire, long_kick ? 120000 : 80000);
}

void C_human::PlayFireFeedback() {
  C_force_feedback* ff = FeedbackForPlayer(*this);
  if (!ff) return;
  ff->Start(g_human_effects.fire);
  ff->SetGain(g_human_effects.fire, 1.0f);
}

void C_human::PlayHitFeedback(float damage, const S_vector& direction) {
  C_force_feedback* ff = FeedbackForPlayer(*this);
  if (!ff) return;
  // A thirtieth of the damage, held between 0.2 and 1: damage 15 gives 0.5, damage 3 is raised to
  // 0.2, and 30 or more gives full strength. The player's option scales the result afterwards, so
  // the final gain can lie below 0.2.
  float gain = damage * 0.033333f;
  gain = gain < 0.2f ? 0.2f : gain > 1.0f ? 1.0f : gain;
  gain *= g_profile.Options().hit_jump_value;
  float angle = std::atan2(direction.x, direction.z);
  // atan2 returns -pi to pi, and the negative half is moved up to keep the angle within 0 to 2 pi:
  // a direction of (-1, 0, 0) gives -pi/2 and becomes 3 pi/2.
  if (angle < 0.0f) angle += 2.0f * kFeedbackPi;
  ff->SetGain(g_human_effects.hit, gain);
  ff->SetDirection(g_human_effects.hit, angle);
  ff->Start(g_human_effects.hit);
}

void C_human::PlayJumpFeedback(float direction) {
  C_force_feedback* ff = FeedbackForPlayer(*this);
  if (!ff) return;
  ff->SetDirection(g_human_effects.jump, direction);
  ff->Start(g_human_effects.jump);
  ff->SetGain(g_human_effects.jump, 1.0f);
}

void C_human::PlayLandingFeedback(float fall_speed) {
  C_force_feedback* ff = FeedbackForPlayer(*this);
  if (!ff) return;
  // A fall speed of 5 gives 0.5; speeds of 2 or less give 0.2, and 10 or more give 1.
  const float gain = fall_speed * 0.1f;
  ff->SetGain(g_human_effects.landing, gain < 0.2f ? 0.2f : gain > 1.0f ? 1.0f : gain);
  ff->Start(g_human_effects.landing);
  ff->SetGain(g_human_effects.landing, 1.0f);
}

void CreateHumanForceFeedback() { C_human::CreateSharedEffects(); }
void ReleaseHumanForceFeedback() { C_human::DeleteSharedEffects(); }
