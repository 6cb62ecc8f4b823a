// The input script: what the player does, frame by frame, in tests and headless
// runs, and the feed that hands it to YGraph and YJoy one frame at a time.
//
// Text format (the full description is in docs/platform-2d-input.md): one
// command per line, '#' starts a comment, fields are name=value, text values may
// be quoted ("..." with \" and \\):
//   default ms=33                       frame time of frames that give none
//   device name="Wheel" type=6 axes=3 buttons=8 hats=1 ff=1 slots=2
//          axisflags=1,4,4 axisnames="Wheel|Gas|Brake" busy=0
//   frame ms=200 key=ENTER hold=LSHIFT,UP mouse=5,-3 wheel=1 buttons=1
//         pos=400,300 repeat=10 joy0.axis1=0.5 joy0.button3=1
//         joy0.buttons=0x5 joy0.hat0=1.57 joy0.hat0=off
//   type "text" ms=50                   one frame per character
//   quit                                the window is closed here
// Every ReadInput latches one frame; the clock (when manual) moves by the frame
// time. Device readings persist until changed; the rest is for its frame only.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxInputDevices = 16;
constexpr int kJoyAxes = 8;
constexpr int kJoyHats = 4;
constexpr int kJoyButtons = 32;
constexpr uint32_t kDefaultFrameMs = 33;

// A game device as the script describes it (YJoy).
struct S_input_device_desc {
  std::string name = "Game device";
  uint32_t type = 4;  // info word 6: 4 joystick, 5 pad, 6 wheel, 7 flight stick
  int axes = 2;
  int buttons = 4;
  int hats = 0;
  uint8_t axis_flags[kJoyAxes] = {1, 1, 1, 1, 1, 1, 1, 1};  // 1 centred, 4 one direction, 8 stepped
  bool force_feedback = false;
  int effect_slots = 4;  // effects that can play at once
  bool busy = false;     // exclusive access is refused (another program holds it)
  std::vector<std::string> axis_names, button_names, hat_names;
};

// What a game device reads at a moment.
struct S_device_reading {
  float axes[kJoyAxes] = {};
  float hats[kJoyHats] = {};  // radians, 0 up, clockwise
  bool hat_pressed[kJoyHats] = {};
  uint32_t buttons = 0;
};

struct S_device_change {
  enum Kind : uint8_t { kAxis, kButton, kButtons, kHat, kHatOff };
  uint8_t device = 0;
  Kind kind = kAxis;
  uint8_t index = 0;
  float value = 0;    // axis value, hat angle, button 0 or 1
  uint32_t bits = 0;  // kButtons: the whole mask
};

struct S_input_frame {
  uint32_t count = 1;     // frames this record stands for (repeat=)
  int32_t ms = -1;        // frame time; -1: the script's default
  uint8_t key = 0;        // the key pressed in this frame (0 none)
  std::bitset<256> held;  // keys down in this frame (the pressed key is added)
  int32_t mouse_dx = 0, mouse_dy = 0, wheel = 0;
  uint32_t mouse_buttons = 0;  // bit 0 the first button
  bool set_pos = false;
  int32_t pos_x = 0, pos_y = 0;
  std::vector<S_device_change> device_changes;
  bool quit = false;  // the window is closed at this frame
};

struct S_input_script {
  uint32_t default_ms = kDefaultFrameMs;
  std::vector<S_input_device_desc> devices;
  std::vector<S_input_frame> frames;
  uint64_t FrameCount() const;
};

// False with "line N: ..." in error for malformed, oversized or out-of-range input.
bool ParseInputScript(std::string_view text, S_input_script& out, std::string& error);
// Reads a script from a host file (the --input option).
bool LoadInputScript(const std::string& host_path, S_input_script& out, std::string& error);

// Hands the script out one frame per ReadInput, keeps the device readings and
// the quit request.
class InputFeed {
public:
  // Back to an empty script, no limit, no quit.
  void Reset();
  // A new script from its first frame; counters and readings restart.
  void SetScript(S_input_script script);
  const S_input_script& Script() const { return script_; }

  // Moves to the next frame and returns it. After the script's last frame the
  // frames are empty (or, with quit at script end, the run is asked to quit).
  // Once quit is requested every frame presses Escape. A manual clock moves by
  // the frame time.
  const S_input_frame& Latch();
  const S_input_frame& Current() const { return current_; }
  uint32_t CurrentFrameMs() const { return current_ms_; }
  uint64_t FramesLatched() const { return latched_; }
  bool ScriptEnded() const { return index_ >= script_.frames.size(); }

  // The run is asked to quit when a frame past this count is latched (-1: no limit).
  void SetFrameLimit(int64_t frames) { limit_ = frames; }
  void SetQuitAtScriptEnd(bool on) { quit_at_end_ = on; }
  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const;
  // Whether the run's end is set in advance (a frame limit, quit at script
  // end), and whether the next Latch will ask it to quit.
  bool EndIsSet() const { return limit_ >= 0 || quit_at_end_; }
  bool QuitIsNext() const;
  // Safe to call from a signal handler.
  static void RequestQuitFromSignal();

  const std::vector<S_input_device_desc>& Devices() const { return script_.devices; }
  // The reading of a device now; zeros for an index out of range.
  const S_device_reading& DeviceReading(size_t device) const;

private:
  void ApplyDeviceChanges(const S_input_frame& frame);

  S_input_script script_;
  size_t index_ = 0;
  uint32_t used_ = 0;  // frames taken from script_.frames[index_]
  S_input_frame current_;
  uint32_t current_ms_ = kDefaultFrameMs;
  uint64_t latched_ = 0;
  int64_t limit_ = -1;
  bool quit_at_end_ = false;
  bool quit_ = false;
  std::vector<S_device_reading> readings_;
};

InputFeed& GetInputFeed();
