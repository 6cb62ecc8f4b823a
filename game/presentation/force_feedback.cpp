/*
 * Holds force-feedback effects in two lists, stopped_ and playing_, and moves them between the
 * lists as they start and stop. Create puts a new effect in stopped_, Start moves it to playing_,
 * and Stop or an eviction by another Start moves it back. Membership in playing_ means started,
 * not audible: an effect that ran out on the device stays there until something removes it, so
 * IsPlaying asks the device instead. A Start that finds no room marks the effect pending, and Tick
 * and Delete try such effects again.
 */
#include "game/presentation/force_feedback.h"

#include <algorithm>
#include <climits>

#include "game/framework/binding.h"
#include "game/presentation/controls.h"

namespace {

// The device bound to the action, or null when it is not a game device.
YJoy_device* BoundDevice(int32_t action) {
  S_binding b;
  g_controls.GetBinding(&b, action);
  // The range test comes before the cast, so a large index cannot turn into a negative one.
  if (b.kind != kBindDevice || b.device > INT32_MAX) return nullptr;
  return g_controls.Device(static_cast<int32_t>(b.device));
}

// A missing device and a failed query both read as 0, which callers take as "no force feedback" or
// "not type 6". The word index must be 0 to 6; it is not checked here.
uint32_t InfoWord(YJoy_device* device, int word) {
  uint32_t words[7] = {};
  if (!device || !device->GetInfo(words)) return 0;
  return words[word];
}

using EffectList = std::vector<std::unique_ptr<C_ff_effect>>;

// Compares addresses, not ids. In Start, end() means the effect is already in playing_ and needs
// no move.
EffectList::iterator FindIn(EffectList& list, const C_ff_effect* e) {
  return std::find_if(list.begin(), list.end(), [e](const auto& p) { return p.get() == e; });
}

// Gives up the one reference and clears the pointer, so a second call does nothing and IsPlaying
// turns false.
void ReleaseDeviceEffect(C_ff_effect& e, bool stop) {
  if (!e.device_effect) return;
  if (stop) e.device_effect->Stop(1);
  e.device_effect->Release();
  e.device_effect = nullptr;
}

}  // namespace

// ---- effects ----

C_ff_effect::~C_ff_effect() = default;

bool C_ff_effect::IsPlaying() const { return device_effect && device_effect->GetStatus() == 1; }

void C_ff_constant::ApplyParams() {
  if (device_effect) device_effect->SetConstant(magnitude, 1);
}
void C_ff_ramp::ApplyParams() {
  if (device_effect) device_effect->SetRamp(start, end, 1);
}
void C_ff_periodic::ApplyParams() {
  if (device_effect) device_effect->SetPeriodic(magnitude, offset, phase, period, 1);
}
void C_ff_condition::ApplyParams() {
  if (device_effect) device_effect->SetCondition(&axes[0], &axes[1], 1);
}

// ---- the service ----

C_force_feedback::~C_force_feedback() { GameDone(); }

void C_force_feedback::GameInit() {
  // The fields are one byte wide, so just the low byte of the info word counts.
  human_effects_bound = InfoWord(BoundDevice(kFootEffectAction), kJoyInfoForceFeedback) & 0xFF;
  car_effects_bound = InfoWord(BoundDevice(kDriveEffectAction), kJoyInfoForceFeedback) & 0xFF;
  next_id = 0;
}

// The effect destructor does not release the device effect, so this must happen before the lists
// are cleared.
void C_force_feedback::GameDone() {
  for (auto& e : stopped_) ReleaseDeviceEffect(*e, false);
  for (auto& e : playing_) ReleaseDeviceEffect(*e, true);
  stopped_.clear();
  playing_.clear();
}

void C_force_feedback::ResetIds() { next_id = 0; }

void C_force_feedback::Tick(int32_t dt_ms) {
  // A negative step counts as 0. With the period at 1000, ticks of 400 ms reach 400, 800 and 1200;
  // the third one retries and carries 200 over. One tick takes off one period at most, so after a
  // long tick the rest is worked off by the following ones.
  accumulator += static_cast<uint32_t>(std::max(dt_ms, 0));
  if (accumulator > period) {
    accumulator -= period;
    RetryPending();
  }
}

int32_t C_force_feedback::Create(int32_t kind, float direction, int32_t duration_us, float gain,
                                 uint16_t priority, bool foot_device) {
  std::unique_ptr<C_ff_effect> e;
  if (kind == kFfRamp)
    e = std::make_unique<C_ff_ramp>();
  else if (kind >= kFfPeriodicFirst && kind <= kFfPeriodicLast)
    e = std::make_unique<C_ff_periodic>();
  else if (kind >= kFfConditionFirst && kind <= kFfConditionLast)
    e = std::make_unique<C_ff_condition>();
  else
    e = std::make_unique<C_ff_constant>();
  // The kind is stored as given, and the setters rely on it to pick the right cast. A kind outside
  // 0..10 gets a C_ff_constant object, but SetConstant ignores it because its kind is not
  // kFfConstant.
  e->kind = kind;
  e->direction = direction;
  e->duration = duration_us;
  e->gain = gain;
  e->priority = priority;
  e->foot_device = foot_device;
  e->id = next_id++;
  // A kind the device library has no effect for keeps its id but plays nowhere.
  if (kind >= kFfConstant && kind <= kFfConditionLast) {
    if (YJoy_device* device = BoundDevice(foot_device ? kFootEffectAction : kDriveEffectAction)) {
      if (YJoy_effect* effect = device->CreateEffect(kind)) {
        // Set together with device_effect, so the device stays null when the library refuses to
        // create the effect.
        e->device = device;
        e->device_effect = effect;
        effect->SetParams(kind, direction, duration_us, gain, 0, 0);
        effect->Download();
      }
    }
  }
  // Read before the move below, which leaves e empty.
  const int32_t id = e->id;
  stopped_.push_back(std::move(e));
  return id;
}

// The pointer stays valid when the effect changes lists, since just the owning unique_ptr moves.
// It ends with Delete or GameDone.
C_ff_effect* C_force_feedback::Find(int32_t id) const {
  for (const EffectList* list : {&stopped_, &playing_})
    for (const auto& e : *list)
      if (e->id == id) return e.get();
  return nullptr;
}

void C_force_feedback::Reapply(C_ff_effect& e) {
  // An effect that is not playing needs no update here: Start sends the stored parameters before
  // it starts.
  if (e.IsPlaying()) e.ApplyParams();
}

void C_force_feedback::SetConstant(int32_t id, float magnitude) {
  C_ff_effect* e = Find(id);
  if (!e || e->kind != kFfConstant) return;
  static_cast<C_ff_constant*>(e)->magnitude = magnitude;
  Reapply(*e);
}

void C_force_feedback::SetRamp(int32_t id, float start, float end) {
  C_ff_effect* e = Find(id);
  if (!e || e->kind != kFfRamp) return;
  auto* ramp = static_cast<C_ff_ramp*>(e);
  ramp->start = start;
  ramp->end = end;
  Reapply(*e);
}

void C_force_feedback::SetPeriodic(int32_t id, float magnitude, float offset, float phase,
                                   int32_t period_us) {
  C_ff_effect* e = Find(id);
  if (!e || e->kind < kFfPeriodicFirst || e->kind > kFfPeriodicLast) return;
  auto* p = static_cast<C_ff_periodic*>(e);
  p->magnitude = magnitude;
  p->offset = offset;
  p->phase = phase;
  p->period = period_us;
  Reapply(*e);
}

void C_force_feedback::SetCondition(int32_t id, const S_joy_condition* axis1,
                                    const S_joy_condition* axis2) {
  C_ff_effect* e = Find(id);
  if (!e || e->kind < kFfConditionFirst || e->kind > kFfConditionLast) return;
  auto* c = static_cast<C_ff_condition*>(e);
  // A null axis resets that axis to the default condition instead of keeping its old values.
  c->axes[0] = axis1 ? *axis1 : S_joy_condition{};
  c->axes[1] = axis2 ? *axis2 : S_joy_condition{};
  Reapply(*e);
}

void C_force_feedback::SetGain(int32_t id, float gain) {
  if (C_ff_effect* e = Find(id)) {
    e->gain = gain;
    // Sent even while the effect is idle, because ApplyParams in Start does not include gain.
    // Direction and duration work the same way.
    if (e->device_effect) e->device_effect->SetGain(gain);
  }
}

void C_force_feedback::SetDirection(int32_t id, float radians) {
  if (C_ff_effect* e = Find(id)) {
    e->direction = radians;
    if (e->device_effect) e->device_effect->SetDirection(radians);
  }
}

void C_force_feedback::SetDuration(int32_t id, int32_t duration_us) {
  if (C_ff_effect* e = Find(id)) {
    e->duration = duration_us;
    if (e->device_effect) e->device_effect->SetDuration(duration_us);
  }
}

bool C_force_feedback::IsDeviceKind6(int32_t id) const {
  const C_ff_effect* e = Find(id);
  return e && InfoWord(e->device, kJoyInfoType) == 6;
}

bool C_force_feedback::Start(int32_t id) {
  C_ff_effect* e = Find(id);
  if (!e) return false;
  // Starting a playing effect restarts it. If the device still reports it playing after the stop,
  // or there is no device effect, the call fails without marking the effect pending.
  if (e->IsPlaying()) e->device_effect->Stop(1);
  if (e->IsPlaying() || !e->device_effect) return false;
  e->ApplyParams();
  // Each pass starts the effect, gives up, or moves one other effect out of playing_, so the loop
  // ends.
  for (;;) {
    if (e->device_effect->Start(0, 0)) {
      // Started, the effect no longer waits for a retry.
      e->pending = false;
      if (auto it = FindIn(stopped_, e); it != stopped_.end()) {
        playing_.push_back(std::move(*it));
        stopped_.erase(it);
      }
      return true;
    }
    // Only an effect of the same device can make room.
    C_ff_effect* victim = nullptr;
    bool victim_playing = false;
    for (const auto& p : playing_) {
      if (p.get() == e || p->device != e->device) continue;
      const bool playing = p->IsPlaying();
      // An effect that has run out is preferred over one still playing, whatever their priorities:
      // a finished one of priority 9 goes before a playing one of priority 2. Between two in the
      // same state the lower priority goes, and on a tie the earlier in the list.
      if (!victim || (victim_playing && !playing) ||
          (victim_playing == playing && p->priority < victim->priority)) {
        victim = p.get();
        victim_playing = playing;
      }
    }
    // A playing victim must have a strictly lower priority: 5 does not push out 5. A finished one
    // is taken regardless.
    if (!victim || (victim->priority >= e->priority && victim_playing)) {
      e->pending = true;
      return false;
    }
    // This changes both lists, but e points to the effect itself and stays valid.
    Stop(victim->id);
  }
}

void C_force_feedback::Stop(int32_t id) {
  auto it =
      std::find_if(playing_.begin(), playing_.end(), [id](const auto& p) { return p->id == id; });
  if (it == playing_.end()) return;
  if ((*it)->device_effect) (*it)->device_effect->Stop(1);
  stopped_.push_back(std::move(*it));
  playing_.erase(it);
}

void C_force_feedback::Delete(int32_t id) {
  auto match = [id](const auto& p) { return p->id == id; };
  if (auto it = std::find_if(stopped_.begin(), stopped_.end(), match); it != stopped_.end()) {
    ReleaseDeviceEffect(**it, false);
    stopped_.erase(it);
  } else if (auto jt = std::find_if(playing_.begin(), playing_.end(), match);
             jt != playing_.end()) {
    ReleaseDeviceEffect(**jt, true);
    playing_.erase(jt);
  }
  // The deleted effect may have freed room on its device, so waiting effects get a chance now
  // rather than at the next period.
  RetryPending();
}

// Considers pending effects that are endless and have a priority above 0, highest first, the
// earlier one on a tie. A successful Start takes the effect out of stopped_, so the next pass
// finds another. A failure must end the loop, as the same effect would be picked again.
void C_force_feedback::RetryPending() {
  for (;;) {
    C_ff_effect* best = nullptr;
    for (const auto& e : stopped_)
      if (e->pending && e->duration == 0 && e->priority > 0 &&
          (!best || e->priority > best->priority))
        best = e.get();
    if (!best || !Start(best->id)) return;
  }
}
