// Force-feedback effects on the game device bound to an input action: action
// 1 for the on-foot effects, action 38 for the driving ones. Effects are named
// by integer ids; an effect without a device still gets an id (its setters
// only store). A full device makes Start evict lower priorities; an endless
// effect that cannot start is retried on later ticks. The game holds one
// (C_game::force_feedback) for the program's life.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/yjoy.h"

inline constexpr int32_t kFootEffectAction = 1;
inline constexpr int32_t kDriveEffectAction = 38;
inline constexpr uint32_t kFeedbackRetryMs = 1000;

// Effect kinds (the device library's order).
enum : int32_t {
  kFfConstant = 0,
  kFfRamp = 1,
  kFfPeriodicFirst = 2,
  kFfPeriodicLast = 6,
  kFfConditionFirst = 7,
  kFfConditionLast = 10,
};

// One effect; the subclass of its kind family sends that family's parameters.
class C_ff_effect {
public:
  virtual ~C_ff_effect();
  // Sends the kind's parameters to the device effect (nothing without one).
  virtual void ApplyParams() = 0;
  bool IsPlaying() const;

  int32_t kind = 0;
  float direction = 0.0f;  // radians
  float gain = 0.0f;
  int32_t duration = 0;  // microseconds; 0 endless
  uint16_t priority = 0;
  bool foot_device = false;  // the device of action 1, else that of action 38
  bool pending = false;      // a start failed
  YJoy_device* device = nullptr;
  int32_t id = 0;
  YJoy_effect* device_effect = nullptr;  // one reference; null without a device
};

class C_ff_constant : public C_ff_effect {
public:
  void ApplyParams() override;
  float magnitude = 0.0f;
};

class C_ff_ramp : public C_ff_effect {
public:
  void ApplyParams() override;
  float start = 0.0f, end = 0.0f;
};

class C_ff_periodic : public C_ff_effect {
public:
  void ApplyParams() override;
  float magnitude = 0.0f, offset = 0.0f, phase = 0.0f;
  int32_t period = 0;  // microseconds
};

class C_ff_condition : public C_ff_effect {
public:
  void ApplyParams() override;
  S_joy_condition axes[2] = {};
};

class C_force_feedback {
public:
  C_force_feedback() = default;
  ~C_force_feedback();
  C_force_feedback(const C_force_feedback&) = delete;
  C_force_feedback& operator=(const C_force_feedback&) = delete;

  // Reads whether the devices of actions 1 and 38 play effects; ids restart.
  void GameInit();
  // Stops and frees every effect.
  void GameDone();
  // The next effect id becomes 0.
  void ResetIds();
  // Retries pending endless effects once per retry period.
  void Tick(int32_t dt_ms);

  // Whether the device of action 1 (true) or 38 (false) plays effects.
  bool IsActionBound(bool foot) const { return foot ? human_effects_bound : car_effects_bound; }
  // Always an id; a kind outside 0..10 or a missing device gives no device effect.
  int32_t Create(int32_t kind, float direction, int32_t duration_us, float gain, uint16_t priority,
                 bool foot_device);
  C_ff_effect* Find(int32_t id) const;
  void SetConstant(int32_t id, float magnitude);
  void SetRamp(int32_t id, float start, float end);
  void SetPeriodic(int32_t id, float magnitude, float offset, float phase, int32_t period_us);
  void SetCondition(int32_t id, const S_joy_condition* axis1, const S_joy_condition* axis2);
  void SetGain(int32_t id, float gain);
  void SetDirection(int32_t id, float radians);
  void SetDuration(int32_t id, int32_t duration_us);
  // The effect's device calls itself a wheel (type 6).
  bool IsDeviceKind6(int32_t id) const;
  bool Start(int32_t id);
  void Stop(int32_t id);
  void Delete(int32_t id);

  const std::vector<std::unique_ptr<C_ff_effect>>& Stopped() const { return stopped_; }
  const std::vector<std::unique_ptr<C_ff_effect>>& Playing() const { return playing_; }

  int32_t next_id = 0;
  uint32_t accumulator = 0;
  uint32_t period = kFeedbackRetryMs;
  uint8_t human_effects_bound = 0;
  uint8_t car_effects_bound = 0;

private:
  void RetryPending();
  void Reapply(C_ff_effect& e);

  std::vector<std::unique_ptr<C_ff_effect>> stopped_;
  std::vector<std::unique_ptr<C_ff_effect>> playing_;
};
