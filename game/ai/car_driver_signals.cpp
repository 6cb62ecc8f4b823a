// The car driver's signals: brake lights held after braking, indicators from
// the driver's wishes, and the headlight flashes and horn blasts it plays at
// an oncoming obstacle (patterns drawn from the game's generator).
#include "game/ai/car_driver.h"
#include "game/vehicle/car.h"
#include "platform/random.h"

void C_car_driver::StartOncomingSignals() {
  S_driver_signal_state& s = signals;
  // The draws keep their order: count, then on and off per entry, then the
  // tail; flashes before the horn.
  if (!(s.flags & kDriverFlashing)) {
    s.flash_count = 0;
    s.flags |= kDriverFlashing;
    const int n = GameRand() % 5 + 2;
    for (int i = 0; i < n; ++i) {
      s.flash_on[s.flash_count] = static_cast<uint16_t>(GameRand() % 150 + 100);
      s.flash_off[s.flash_count] = static_cast<uint16_t>(GameRand() % 150 + 100);
      ++s.flash_count;
    }
    s.flash_tail = static_cast<uint16_t>(GameRand() % 4000 + 1000);
    s.flash_clock = 0;
    s.flash_entry = 0;
  }
  if (!(s.flags & kDriverHonking)) {
    s.horn_count = 0;
    s.flags |= kDriverHonking;
    const int n = GameRand() % 3 + 2;
    for (int i = 0; i < n; ++i) {
      s.horn_on[s.horn_count] = static_cast<uint16_t>(GameRand() % 300 + 100);
      s.horn_off[s.horn_count] = static_cast<uint16_t>(GameRand() % 300 + 100);
      ++s.horn_count;
    }
    s.horn_tail = static_cast<uint16_t>(GameRand() % 4000 + 1000);
    s.horn_clock = 0;
    s.horn_entry = 0;
  }
}

void C_car_driver::UpdateLights(uint32_t dt, float brake_value) {
  if (!car) return;
  C_vehicle& v = car->vehicle;
  uint32_t& lw = v.lights.light_word;
  S_driver_signal_state& s = signals;
  if (car->drive.forced_steering) {
    lw &= ~kLightMain;
    v.NotifyChange();
    return;
  }
  // Brake lights: on with the brake, off no sooner than the hold time after it.
  s.ms_since_braking += dt;
  if (brake_value > 0.0f) {
    s.ms_since_braking = 0;
    if (!(s.flags & kDriverBrakeLightsHeld)) {
      s.flags |= kDriverBrakeLightsHeld;
      if (!(lw & kLightBrakeAuto)) {
        lw |= kLightBrake;
        v.NotifyChange();
      }
    }
  }
  if ((s.flags & kDriverBrakeLightsHeld) && s.ms_since_braking > kDriverBrakeLightHoldMs) {
    s.flags &= ~kDriverBrakeLightsHeld;
    if (!(lw & kLightBrakeAuto)) {
      lw &= ~kLightBrake;
      v.NotifyChange();
    }
  }

  const struct {
    uint32_t wish, lamp;
  } sides[2] = {{kDriverWishLeft, kLightIndicatorLeft}, {kDriverWishRight, kLightIndicatorRight}};
  for (const auto& side : sides) {
    if (lw & kLightIndicatorHold) continue;
    if (s.flags & side.wish) {
      lw |= side.lamp;
      v.NotifyChange();
    } else {
      lw &= ~side.lamp;
    }
  }

  if (!(s.flags & kDriverFlashing)) {
    car->drive.headlights_scripted = 0;
    return;
  }
  car->drive.headlights_scripted = 1;
  s.flash_clock += dt;
  const uint16_t i = s.flash_entry;
  if (i < s.flash_count && i < 6) {
    const uint32_t on = s.flash_on[i], off = s.flash_off[i];
    if (s.flash_clock < on) {
      lw |= kLightMain;
      v.NotifyChange();
    } else if (s.flash_clock >= on + off) {
      s.flash_clock = 0;
      s.flash_entry = static_cast<uint16_t>(i + 1);
    } else {
      lw &= ~kLightMain;
      v.NotifyChange();
    }
  } else if (s.flash_clock > s.flash_tail) {
    s.flags &= ~kDriverFlashing;
  }
}

void C_car_driver::UpdateHorn(uint32_t dt) {
  if (!car) return;
  uint8_t& horn = car->vehicle.sounds.horn_on;
  S_driver_signal_state& s = signals;
  if (car->drive.forced_steering) {
    horn = 0;
    return;
  }
  if (!(s.flags & kDriverHonking)) return;
  s.horn_clock += dt;
  const uint16_t i = s.horn_entry;
  if (i >= s.horn_count || i >= 4) {
    if (s.horn_clock > s.horn_tail) {
      s.flags &= ~kDriverHonking;
      horn = 0;  // a frame that skipped the last pause leaves no horn sounding
    }
    return;
  }
  const uint32_t on = s.horn_on[i], off = s.horn_off[i];
  if (s.horn_clock < on) {
    horn = 1;
  } else if (s.horn_clock >= on + off) {
    s.horn_clock = 0;
    s.horn_entry = static_cast<uint16_t>(i + 1);
  } else {
    horn = 0;
  }
}
