/*
 * Presents SDL's mapped game controllers and plain joysticks as one kind of device, with one
 * description, one reading format and one set of force-feedback calls. Count and Open go through
 * Started, which opens SDL's subsystems once and remembers a refusal. Open picks the controller or
 * the joystick route and leaves that choice in the handles, where Read and the destructor find it.
 * The effect methods need a haptic handle; without one UploadEffect gives -1 and the others do
 * nothing. The number UploadEffect returns is what the run, stop and destroy calls take.
 */
#include "platform/sdl_joy.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/debug_print.h"

namespace {

constexpr float kPi = 3.14159265f;

// The outcome of the first call stays in the static, so a refusal is neither retried nor reported
// again.
bool Started() {
  static int state = 0;  // 0 not tried, 1 open, -1 refused
  if (state == 0) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
      state = 1;
      // The result is ignored on purpose of the flow: Started still answers true, and Open later
      // finds no haptic handle.
      SDL_InitSubSystem(SDL_INIT_HAPTIC);  // devices without it simply play no effects
      if (SDL_NumJoysticks() <= 0) dbgPrintf("YJoy: no game devices attached");
    } else {
      state = -1;
      std::fprintf(stderr, "Game: no game devices (SDL: %s)\n", SDL_GetError());
      dbgPrintf("YJoy: no game devices (SDL: %s)", SDL_GetError());
    }
  }
  return state == 1;
}

// Sint16 reaches -32768, which divided by 32767 falls just below -1; the clamp brings it back to
// -1.
float Axis(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// SDL's hat positions as angles: 0 up, clockwise; false when released.
bool HatAngle(Uint8 hat, float& angle) {
  switch (hat) {
    case SDL_HAT_UP: angle = 0; return true;
    case SDL_HAT_RIGHTUP: angle = kPi / 4; return true;
    case SDL_HAT_RIGHT: angle = kPi / 2; return true;
    case SDL_HAT_RIGHTDOWN: angle = 3 * kPi / 4; return true;
    case SDL_HAT_DOWN: angle = kPi; return true;
    case SDL_HAT_LEFTDOWN: angle = 5 * kPi / 4; return true;
    case SDL_HAT_LEFT: angle = 3 * kPi / 2; return true;
    case SDL_HAT_LEFTUP: angle = 7 * kPi / 4; return true;
    // The centred hat ends here, as do impossible mixes such as up with down; the angle is left as
    // the caller had it.
    default: return false;
  }
}

Sint16 Level(float v) { return static_cast<Sint16>(std::clamp(v, -1.0f, 1.0f) * 32767.0f); }
Uint16 ULevel(float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); }

}  // namespace

// When pad is set, joystick is only borrowed from it and must not be closed by itself; otherwise
// joystick is owned here.
struct RealJoystick::S_handles {
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* pad = nullptr;
  SDL_Haptic* haptic = nullptr;
};

int RealJoystick::Count() { return Started() ? std::max(SDL_NumJoysticks(), 0) : 0; }

std::unique_ptr<RealJoystick> RealJoystick::Open(int index) {
  if (!Started() || index < 0 || index >= SDL_NumJoysticks()) return nullptr;
  std::unique_ptr<RealJoystick> j(new RealJoystick);
  j->h_ = std::make_unique<S_handles>();
  S_handles& h = *j->h_;
  S_input_device_desc& d = j->desc_;
  // A controller that fails to open falls through to the plain joystick branch, so the device can
  // still be used without a mapping.
  if (SDL_IsGameController(index) && (h.pad = SDL_GameControllerOpen(index))) {
    h.joystick = SDL_GameControllerGetJoystick(h.pad);
    d.type = 5;
    d.axes = 6;  // left x, y, right x, y, the two triggers
    d.buttons = std::min<int>(SDL_CONTROLLER_BUTTON_MAX, kJoyButtons);
    d.hats = 1;  // the direction pad
    // Axes 4 and 5 are the triggers, which Read holds to 0..1.
    d.axis_flags[4] = d.axis_flags[5] = 4;
    const char* name = SDL_GameControllerName(h.pad);
    d.name = name ? name : "Game pad";
  } else if ((h.joystick = SDL_JoystickOpen(index))) {
    switch (SDL_JoystickGetType(h.joystick)) {
      case SDL_JOYSTICK_TYPE_WHEEL: d.type = 6; break;
      case SDL_JOYSTICK_TYPE_FLIGHT_STICK: d.type = 7; break;
      default: d.type = 4; break;
    }
    d.axes = std::clamp(SDL_JoystickNumAxes(h.joystick), 0, kJoyAxes);
    d.buttons = std::clamp(SDL_JoystickNumButtons(h.joystick), 0, kJoyButtons);
    d.hats = std::clamp(SDL_JoystickNumHats(h.joystick), 0, kJoyHats);
    const char* name = SDL_JoystickName(h.joystick);
    d.name = name ? name : "Game device";
  } else {
    return nullptr;
  }
  if (SDL_JoystickIsHaptic(h.joystick) == SDL_TRUE)
    h.haptic = SDL_HapticOpenFromJoystick(h.joystick);
  d.force_feedback = h.haptic != nullptr;
  // The clamp gives a haptic device at least one slot, even when SDL answers with an error (-1),
  // and never more than 64.
  d.effect_slots = h.haptic ? std::clamp(SDL_HapticNumEffectsPlaying(h.haptic), 1, 64) : 0;
  return j;
}

// The haptic handle was opened from the joystick, so it is closed first. Closing the pad also
// releases the joystick borrowed from it.
RealJoystick::~RealJoystick() {
  if (!h_) return;
  if (h_->haptic) SDL_HapticClose(h_->haptic);
  if (h_->pad)
    SDL_GameControllerClose(h_->pad);
  else if (h_->joystick)
    SDL_JoystickClose(h_->joystick);
}

// The reading is reset first, so a released button or hat needs no code of its own.
// SDL_JoystickUpdate refreshes the state without waiting for an event loop, and it serves game
// controllers too.
void RealJoystick::Read(S_device_reading& out) {
  out = S_device_reading{};
  SDL_JoystickUpdate();
  if (h_->pad) {
    SDL_GameController* p = h_->pad;
    // This order must match the axis numbers that Open describes, with the triggers at 4 and 5.
    const SDL_GameControllerAxis axes[6] = {
        SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
        SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
        SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    for (int a = 0; a < 6; ++a) out.axes[a] = Axis(SDL_GameControllerGetAxis(p, axes[a]));
    out.axes[4] = std::max(out.axes[4], 0.0f);
    out.axes[5] = std::max(out.axes[5], 0.0f);
    for (int b = 0; b < desc_.buttons; ++b)
      if (SDL_GameControllerGetButton(p, static_cast<SDL_GameControllerButton>(b)))
        out.buttons |= 1u << b;
    // The four pad buttons are put together as SDL hat bits: up with right equals SDL_HAT_RIGHTUP
    // and reads as pi/4, while left with right matches no position and reads as released.
    Uint8 hat = SDL_HAT_CENTERED;
    if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    out.hat_pressed[0] = HatAngle(hat, out.hats[0]);
    return;
  }
  SDL_Joystick* j = h_->joystick;
  for (int a = 0; a < desc_.axes; ++a) out.axes[a] = Axis(SDL_JoystickGetAxis(j, a));
  for (int b = 0; b < desc_.buttons; ++b)
    if (SDL_JoystickGetButton(j, b)) out.buttons |= 1u << b;
  for (int k = 0; k < desc_.hats; ++k)
    out.hat_pressed[k] = HatAngle(SDL_JoystickGetHat(j, k), out.hats[k]);
}

// Fills one SDL effect by kind, then updates the existing effect or makes a new one; a negative
// existing asks for a new one. The caller must go on with the returned number, since it can differ
// from existing. The -1 returns before the update leave an existing effect on the device.
int RealJoystick::UploadEffect(const S_effect_params& p, int existing) {
  if (!h_->haptic) return -1;
  SDL_HapticEffect e{};
  SDL_HapticDirection dir{};
  dir.type = SDL_HAPTIC_POLAR;
  // SDL counts polar directions in hundredths of a degree, so pi/2 becomes 9000; the remainder
  // keeps a full turn and more below 36000.
  dir.dir[0] = static_cast<Sint32>(std::fmod(std::fabs(p.direction) * 18000.0f / kPi, 36000.0f));
  // SDL takes milliseconds: 250000 microseconds become 250, and zero or less means the effect runs
  // until it is stopped.
  const Uint32 length =
      p.duration_us <= 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(p.duration_us / 1000);
  const float gain = std::clamp(p.gain, 0.0f, 1.0f);
  if (p.kind == 0) {
    e.type = SDL_HAPTIC_CONSTANT;
    e.constant.direction = dir;
    e.constant.length = length;
    e.constant.level = Level(p.magnitude * gain);
  } else if (p.kind == 1) {
    e.type = SDL_HAPTIC_RAMP;
    e.ramp.direction = dir;
    e.ramp.length = length;
    e.ramp.start = Level(p.ramp_start * gain);
    e.ramp.end = Level(p.ramp_end * gain);
  } else if (p.kind >= 2 && p.kind <= 6) {
    // Indexed by kind - 2, so kinds 2 and 3 both play a sine and kind 6 the falling sawtooth.
    static const Uint16 kWaves[] = {SDL_HAPTIC_SINE, SDL_HAPTIC_SINE, SDL_HAPTIC_TRIANGLE,
                                    SDL_HAPTIC_SAWTOOTHUP, SDL_HAPTIC_SAWTOOTHDOWN};
    e.type = kWaves[p.kind - 2];
    e.periodic.direction = dir;
    e.periodic.length = length;
    // SDL's period is a 16-bit count of milliseconds; the clamp keeps it from wrapping and turns a
    // period of 0 into 1.
    e.periodic.period = static_cast<Uint16>(std::clamp(p.period_us / 1000, 1, 65535));
    e.periodic.magnitude = Level(p.magnitude * gain);
    e.periodic.offset = Level(p.offset);
    e.periodic.phase =
        static_cast<Uint16>(std::fmod(std::fabs(p.phase) * 18000.0f / kPi, 36000.0f));
  } else if (p.kind >= 7 && p.kind <= 10) {
    static const Uint16 kConditions[] = {SDL_HAPTIC_SPRING, SDL_HAPTIC_DAMPER, SDL_HAPTIC_INERTIA,
                                         SDL_HAPTIC_FRICTION};
    e.type = kConditions[p.kind - 7];
    e.condition.direction = dir;
    e.condition.length = length;
    // Two axes are filled, with the same strength on both sides of the centre; SDL's third axis
    // keeps the zeros from the initialiser.
    for (int a = 0; a < 2; ++a) {
      e.condition.right_coeff[a] = e.condition.left_coeff[a] = Level(p.coefficient[a] * gain);
      e.condition.right_sat[a] = e.condition.left_sat[a] = ULevel(p.saturation[a]);
      e.condition.deadband[a] = ULevel(p.dead_band[a]);
      e.condition.center[a] = Level(p.centre[a]);
    }
  } else {
    return -1;
  }
  // SDL_HapticQuery gives the supported effect types as bits, so this refuses a type the device
  // lacks before existing is touched.
  if (!(SDL_HapticQuery(h_->haptic) & e.type)) return -1;
  if (existing >= 0 && SDL_HapticUpdateEffect(h_->haptic, existing, &e) == 0) return existing;
  // SDL can refuse an update, for instance when the effect's type has changed; the old effect then
  // gives up its slot before a new one is made.
  if (existing >= 0) SDL_HapticDestroyEffect(h_->haptic, existing);
  return SDL_HapticNewEffect(h_->haptic, &e);
}

void RealJoystick::RunEffect(int effect, int32_t iterations) {
  // An iteration count of zero or below is raised to one.
  if (h_->haptic && effect >= 0)
    SDL_HapticRunEffect(h_->haptic, effect, static_cast<Uint32>(std::max(iterations, 1)));
}

void RealJoystick::StopEffect(int effect) {
  if (h_->haptic && effect >= 0) SDL_HapticStopEffect(h_->haptic, effect);
}

void RealJoystick::DestroyEffect(int effect) {
  if (h_->haptic && effect >= 0) SDL_HapticDestroyEffect(h_->haptic, effect);
}
