/*
 * Shows the time on a wall clock by rolling its hand frames. SetFrame finds the hands, GameInit
 * turns the local time into angles, and Update counts game milliseconds and steps those angles one
 * whole minute at a time. PoseHands is the one place where the hour and minute angles become
 * rolls.
 */
#include "game/objects/clock.h"

#include "platform/clock.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {
constexpr float kClockPi = 3.14159265f;
constexpr float kClockTwoPi = 6.28318531f;
constexpr float kClockMinuteStep = 0.10471976f;  // 2 pi / 60
constexpr float kClockHourStep = 0.5235988f;     // 2 pi / 12
constexpr float kClockSecondPerMs = 0.00010471976f;
// The hands turn about the clock face's normal, the frame's z axis.
void PoseClockHand(Y3D_frame* hand, float roll) {
  if (!hand) return;
  hand->SetDir(S_vector(0.0f, 1.0f, 0.0f), roll);
  hand->Update();
}
}  // namespace

C_clock::C_clock() { type = kActorClock; }
C_clock::~C_clock() = default;

bool C_clock::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame || !C_actor::SetFrame(new_frame)) return false;
  hour_hand = frame->FindChildFrame("Mala", 1);
  minute_hand = frame->FindChildFrame("Velka", 1);
  second_hand = frame->FindChildFrame("Sekundova", 1);
  return hour_hand && minute_hand;
}

void C_clock::GameInit() {
  minute_ms = 0;
  hour_angle = minute_angle = 0.0f;
  C_actor::GameInit();
  SetTransient(1);
  const S_local_time now = GetLocalTime();
  // Hours past 12 give more than one turn: 15 gives 2.5 pi, which poses the same as 3 o'clock.
  hour_angle = static_cast<float>(now.hour) * (kClockPi / 6.0f);
  minute_angle = static_cast<float>(now.minute) * (kClockPi / 30.0f);
  PoseHands();
  PoseClockHand(second_hand, 0.0f);
  if (frame)
    dbgPrintf("C_clock::GameInit(%s): the hands at %02d:%02d, %s", frame->GetName(), now.hour,
              now.minute, second_hand ? "a second hand" : "no second hand");
}

void C_clock::PoseHands() {
  // The hour hand creeps on by a twelfth of the minute angle: at 3:30 it stands at pi / 2 + pi /
  // 12, halfway between three and four.
  PoseClockHand(hour_hand, kClockPi - (hour_angle + minute_angle * 0.0833333f));
  PoseClockHand(minute_hand, kClockPi - minute_angle);
}

void C_clock::Update(int32_t dt_ms) {
  // A negative step counts as zero; cast unsigned, -1 would become 4294967295 ms and run the loop
  // below some 71582 times.
  minute_ms += static_cast<uint32_t>(dt_ms > 0 ? dt_ms : 0);
  // A long pause moves the hands on minute by minute, as the clock would.
  while (minute_ms > kClockMinuteMs) {
    minute_ms -= kClockMinuteMs;
    minute_angle += kClockMinuteStep;
    if (minute_angle > kClockTwoPi) {
      minute_angle -= kClockTwoPi;
      hour_angle += kClockHourStep;
      if (hour_angle > kClockTwoPi) hour_angle -= kClockTwoPi;
    }
    PoseHands();
  }
  PoseClockHand(second_hand, kClockPi - static_cast<float>(minute_ms) * kClockSecondPerMs);
}
