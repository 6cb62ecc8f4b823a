// The enemy's fight tactics: scores, the cycle of evaluations and the action
// each tactic stands for.
#include "game/ai/ai_tactics.h"

#include <algorithm>

#include "game/ai/enemy.h"
#include "game/navigation/path_planner.h"
#include "game/vehicle/car.h"

namespace {

struct S_tactic_row {
  float w[4];
  float bias_scale;
};
// Weights of the four inputs and the scale of the learned bias.
constexpr S_tactic_row kTacticRows[kTacticCount] = {
    {{0.5f, 0.1f, 0.5f, 0.1f}, -0.5f},      {{0.35f, 0.35f, 0.5f, 0.75f}, -0.5f},
    {{0.4f, 0.9f, 0.9f, 1.0f}, -0.45f},     {{-0.5f, -1.0f, 0.5f, 1.0f}, -0.5f},
    {{0.0f, 0.0f, -100.0f, -1000.0f}, 0.0f}, {{0.1f, 0.1f, 0.1f, 0.0f}, 0.0f},
};
// Closer than this (squared) the cover search is not worth it.
constexpr float kCoverNearDistance2 = 16.0f;
constexpr float kCoverReach = 10.0f;
// A tactic left recovers, and a boost fades, over 10 s.
constexpr float kTacticFadePerMs = 0.0001f;
constexpr float kCloseFightArmed = 5.0f;
constexpr float kCloseFightUnarmed = 2.0f;
constexpr uint32_t kCloseFightMode = 3;
constexpr float kRangeFightDistance = 15.0f;
constexpr uint32_t kRangeFightAtSeated = 8;
// Regrouping doubles the fight score for a while.
constexpr float kRegroupHostility = 2.0f;
constexpr uint32_t kRegroupMs = 10000;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

S_vector TacticPosition(const C_actor* a) {
  S_vector p{0.0f, 0.0f, 0.0f};
  if (a) a->GetWorldPos(&p);
  return p;
}

// The base action is already this tactic's, aimed at the target.
bool TacticActionRuns(const S_ai_action* base, int32_t type, const C_actor* target) {
  if (!base || base->type != type) return false;
  if (auto* p = base->Params<S_close_fight_params>()) return p->target == target;
  if (auto* p = base->Params<S_range_fight_params>()) return p->target == target;
  if (auto* p = base->Params<S_cover_fight_params>()) return p->target == target;
  return false;
}

}  // namespace

void C_ai_tactics::Init(C_enemy* new_owner) {
  Reset();
  owner = new_owner;
  for (int32_t i = 0; i < kTacticCount; ++i) {
    S_ai_tactic& t = tactic[i];
    for (int k = 0; k < 4; ++k) t.w[k] = kTacticRows[i].w[k];
    t.bias_scale = kTacticRows[i].bias_scale;
    t.score = t.bias = t.boost = 0.0f;
    t.availability = 1.0f;
    t.last_left = t.boost_time = 0;
    t.flag = 0;
  }
  tactic[kTacticCover].cover = std::make_unique<S_ai_cover>();
}

void C_ai_tactics::Reset() {
  for (S_ai_tactic& t : tactic) t.score = t.bias = t.availability = 0.0f;
  current = previous = cycle = kTacticRegroup;
  next_evaluation = 0;
  target = nullptr;
}

void C_ai_tactics::SetTarget(C_actor* new_target) {
  if (new_target == target) return;
  Reset();
  target = new_target;
  Boost(kTacticCover, 5.0f);
  Boost(kTacticRange, 1.5f);
}

void C_ai_tactics::Force(int32_t which, C_actor* new_target) {
  SetTarget(new_target);
  if (IsValid(which)) current = previous = which;
}

void C_ai_tactics::Boost(int32_t which, float value) {
  if (!IsValid(which)) return;
  tactic[which].boost = value;
  tactic[which].boost_time = AiClock();
  next_evaluation = 0;
}

void C_ai_tactics::AdjustBias(float value, bool penalise) {
  if (!IsValid(current)) return;
  S_ai_tactic& t = tactic[current];
  const float d = value * t.bias_scale * 0.01f;
  t.bias = penalise ? t.bias - d : t.bias + d;
}

float C_ai_tactics::GetBias(int32_t which) const { return IsValid(which) ? tactic[which].bias : 0.0f; }

void C_ai_tactics::Restart() {
  previous = kTacticRegroup;
  next_evaluation = 0;
}

void C_ai_tactics::SetFlag(int32_t which) {
  if (IsValid(which)) tactic[which].flag = 1;
}

bool C_ai_tactics::TakeFlag(int32_t which) {
  if (!IsValid(which)) return false;
  const bool was = tactic[which].flag != 0;
  tactic[which].flag = 0;
  return was;
}

float C_ai_tactics::Availability(int32_t i, float reload_need) {
  switch (i) {
    case kTacticClose: return 1.0f;
    case kTacticRange: return reload_need + 1.0f;
    case kTacticCover: {
      if (!owner || !target) return 0.0f;
      const S_vector own = TacticPosition(owner);
      const S_vector other = TacticPosition(target);
      if ((other - own).LengthSquared() < kCoverNearDistance2) return 0.0f;
      S_passage_choice found;
      if (!g_path_planner.FindNearestPassage(own, other, found)) return 0.0f;
      if (S_ai_cover* c = tactic[kTacticCover].cover.get()) {
        c->position = found.point;
        c->direction = found.direction;
        c->point = found.passage;
        c->side = found.side;
        c->distance = found.distance;
      }
      return std::max(0.0f, (kCoverReach - found.distance) * 0.1f * (reload_need + 1.0f));
    }
    case kTacticRegroup: return 0.1f;
    default: return 0.0f;
  }
}

void C_ai_tactics::EvaluateOne(const float in[4], float reload_need, uint32_t now) {
  cycle = (cycle + 1) % kTacticCount;
  next_evaluation = now + kTacticEvaluateMs;
  S_ai_tactic& t = tactic[cycle];
  const float base = Availability(cycle, reload_need);
  const float recovery = Clamp01(static_cast<float>(now - t.last_left) * kTacticFadePerMs);
  const float decay = Clamp01(1.0f - static_cast<float>(now - t.boost_time) * kTacticFadePerMs);
  t.availability = (decay * t.boost + 1.0f) * base;
  float score = 0.0f;
  if (t.availability > 0.0001f)
    score = (t.w[0] * in[0] + t.w[1] * in[1] + t.w[2] * in[2] + t.w[3] * in[3]) * t.availability *
            recovery;
  t.score = std::max(0.0f, score - t.bias);
}

void C_ai_tactics::Evaluate(const float inputs[4]) {
  if (!owner) return;
  if (!owner->IsArmed()) {
    previous = current;
    current = kTacticClose;
    return;
  }
  const float reload_need = owner->GetReloadNeed();
  const uint32_t now = AiClock();
  if (next_evaluation == 0) {
    for (int32_t i = 0; i < kTacticCount; ++i) EvaluateOne(inputs, reload_need, now);
  } else if (next_evaluation < now) {
    EvaluateOne(inputs, reload_need, now);
  }
  int32_t best = 0;
  for (int32_t i = 1; i < kTacticCount; ++i)
    if (tactic[i].score > tactic[best].score) best = i;
  if (previous != current && IsValid(previous)) tactic[previous].last_left = now;
  previous = current;
  current = best;
}

void C_ai_tactics::Apply() {
  if (!target || !owner) return;
  C_action_queue& q = owner->actions;
  const S_ai_action* base = q.CurrentBase();
  S_ai_action_ptr action;
  switch (current) {
    case kTacticClose:
      if (TacticActionRuns(base, kActionCloseFight, target)) return;
      action = q.NewCloseFightAction(target, owner,
                                     owner->IsArmed() ? kCloseFightArmed : kCloseFightUnarmed,
                                     kCloseFightMode, 0);
      break;
    case kTacticRange: {
      if (TacticActionRuns(base, kActionRangeFight, target)) return;
      const C_human* h = AsPlayerOrEnemy(target);
      const uint32_t flags = h && h->car.vehicle ? kRangeFightAtSeated : 0u;
      action = q.NewRangeFightAction(target, owner, kRangeFightDistance, flags, 0);
      break;
    }
    case kTacticCover:
      if (TacticActionRuns(base, kActionCoverFight, target)) return;
      if (!tactic[kTacticCover].cover) return;
      action = q.NewCoverFightAction(target, *tactic[kTacticCover].cover, 0);
      break;
    case kTacticRegroup: {
      q.Clear(false);
      for (S_ai_tactic& t : tactic) t.bias = 0.0f;
      Boost(kTacticRange, 10.0f);
      Boost(kTacticCover, -10.0f);
      S_ai_ramp& gain = owner->perception.hostility_gain;
      gain.value = kRegroupHostility;
      gain.change = -(kRegroupHostility - 1.0f) / static_cast<float>(kRegroupMs);
      gain.ms_left = kRegroupMs;
      return;
    }
    default: return;
  }
  if (!action) return;
  const uint32_t id = action->id;
  q.ReplaceAll(std::move(action));
  q.PushSide(q.NewDodgeCarsAction(1, id));
}
