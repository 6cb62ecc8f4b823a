/*
 * Turns a text script into a list of input frames and device descriptions, then plays it back one
 * frame at a time. LoadInputScript reads the bytes, ParseInputScript cuts them into lines, and
 * ScriptParser splits each line into fields and appends a device or frame records to the script.
 * InputFeed takes the finished script through SetScript, and each Latch call steps to the next
 * frame, updates the lasting device readings and moves a manual clock. A quit can come from the
 * script, the frame limit, a caller or a signal; once one is pending, Latch replaces script input
 * with Escape presses.
 */
#include "platform/input_script.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/scan_codes.h"

namespace {

constexpr size_t kMaxScriptBytes = 16u << 20;
constexpr size_t kMaxLineBytes = 65536;
constexpr uint32_t kMaxFrameMs = 600000;
constexpr int64_t kMaxRepeat = 10000000;
// Counts frames after repeats are expanded, so a few short lines with large repeat values can
// reach it.
constexpr uint64_t kMaxTotalFrames = 1000000000ull;
constexpr int64_t kMaxMouse = 1000000;
constexpr size_t kMaxTypedText = 4096;
constexpr int kMaxEffectSlots = 64;

// Written from a signal handler, hence the volatile sig_atomic_t. It sits outside InputFeed, so
// assigning a fresh feed does not clear it.
volatile std::sig_atomic_t g_signal_quit = 0;

// One word of a line. has_value separates "name=" (an empty value) from a bare "name", which Frame
// and Type treat differently.
struct Field {
  std::string name;  // lower case
  std::string raw;   // the name as written (a bare text such as type's)
  std::string value;
  bool has_value = false;
};

// Splits a line into its command and fields; false for an unterminated quote.
bool Tokenize(std::string_view line, std::vector<Field>& out, std::string& err) {
  out.clear();
  size_t i = 0;
  while (true) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size() || line[i] == '#') return true;
    Field f;
    std::string* target = &f.name;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
      char c = line[i];
      // An unquoted '#' ends the word without being consumed, so the outer loop meets it next and
      // ends the line: "ms=5#x" gives ms with the value 5.
      if (c == '#') break;
      // Only the first unquoted '=' splits the word; later ones belong to the value, so "a=b=c" is
      // name "a" with value "b=c".
      if (c == '=' && target == &f.name) {
        target = &f.value;
        f.has_value = true;
        ++i;
        continue;
      }
      // A quote may open anywhere in a word, and its contents join whichever part is being built.
      // Spaces, '#' and '=' inside it are plain text, so type "a=b" still arrives as a bare text
      // without a value.
      if (c == '"') {
        ++i;
        bool closed = false;
        while (i < line.size()) {
          char q = line[i++];
          if (q == '"') {
            closed = true;
            break;
          }
          // A backslash escapes only a quote or another backslash; before any other character it
          // is kept as written.
          if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) q = line[i++];
          target->push_back(q);
        }
        if (!closed) {
          err = "unterminated quote";
          return false;
        }
        continue;
      }
      target->push_back(c);
      ++i;
    }
    // Saved before lower-casing, because Type needs the original case to decide on Shift.
    f.raw = f.name;
    for (char& c : f.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(std::move(f));
  }
}

// Accepts a whole string of decimal or 0x-prefixed digits with an optional sign, within lo..hi.
// "-0x10" gives -16, and "010" is ten, since a leading zero does not select octal. out is written
// only on success.
bool ParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  const char* p = s.c_str();
  bool neg = *p == '-';
  if (neg || *p == '+') ++p;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (!*p) return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(p, &end, base);
  // strtoull would itself skip blanks and take a second sign, so the first character must be a
  // digit; without this test "--5" would pass.
  if (errno || *end || !std::isxdigit(static_cast<unsigned char>(*p))) return false;
  // Keeps the magnitude within int64_t, so that the cast and the negation below cannot overflow.
  if (v > 0x7fffffffffffffffull) return false;
  int64_t r = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  if (r < lo || r > hi) return false;
  out = r;
  return true;
}

bool ParseFloat(const std::string& s, float& out) {
  if (s.empty() || s.size() > 64) return false;
  char* end = nullptr;
  errno = 0;
  float v = std::strtof(s.c_str(), &end);
  // strtof also reads "inf" and "nan"; the finite test refuses them, which matters because a NaN
  // would slip through range checks written as v < lo || v > hi.
  if (errno || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Empty parts are kept, so positions hold: "Wheel||Brake" gives three parts with an empty middle
// one. An empty string gives one empty part, never an empty list.
std::vector<std::string> SplitList(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool ParseKey(const std::string& s, uint8_t& out) {
  // A key token, or a code written in hex ("0x1c"): "1" is the key 1, not code 1.
  int code = ScanCodeFromToken(s);
  int64_t n = 0;
  if (code < 0 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
      ParseInt(s, 1, 255, n))
    code = static_cast<int>(n);
  // Code 0 is refused because a key of 0 in a frame means that no key is pressed.
  if (code <= 0) return false;
  out = static_cast<uint8_t>(code);
  return true;
}

// Callers must pass limits that fit int32_t, as the results are narrowed. Neither output changes
// unless both numbers parse.
bool ParsePair(const std::string& s, int64_t lo, int64_t hi, int32_t& a, int32_t& b) {
  auto parts = SplitList(s, ',');
  int64_t x, y;
  if (parts.size() != 2 || !ParseInt(parts[0], lo, hi, x) || !ParseInt(parts[1], lo, hi, y))
    return false;
  a = static_cast<int32_t>(x);
  b = static_cast<int32_t>(y);
  return true;
}

// Keeps what must last from line to line: the script being built and the running frame total. It
// holds the script by reference, so the script must outlive it.
class ScriptParser {
public:
  explicit ScriptParser(S_input_script& out) : out_(out) {}

  // On failure err must be left non-empty: ParseInputScript ignores the returned bool and tests
  // only err. Blank and comment-only lines succeed without adding anything.
  bool Line(std::string_view line, std::string& err) {
    std::vector<Field> fields;
    if (!Tokenize(line, fields, err)) return false;
    if (fields.empty()) return true;
    // A copy, not a reference, since the erase below shifts the remaining fields into the first
    // slot.
    const Field cmd = fields.front();
    fields.erase(fields.begin());
    if (cmd.has_value) return Fail(err, "a line starts with a command, not '" + cmd.name + "='");
    if (cmd.name == "default") return Default(fields, err);
    if (cmd.name == "device") return Device(fields, err);
    if (cmd.name == "frame") return Frame(fields, err);
    if (cmd.name == "type") return Type(fields, err);
    if (cmd.name == "quit") {
      if (!fields.empty()) return Fail(err, "quit takes no fields");
      S_input_frame f;
      f.quit = true;
      return Add(std::move(f), err);
    }
    return Fail(err, "unknown command '" + cmd.name + "'");
  }

private:
  static bool Fail(std::string& err, std::string text) {
    err = std::move(text);
    return false;
  }
  static bool Bad(std::string& err, const Field& f) {
    return Fail(err, "bad value for '" + f.name + "': '" + f.value + "'");
  }

  // Every frame record goes through here so that the total stays right. The sum cannot wrap: each
  // parsed count is at most 10,000,000 and parsing stops once the total passes the limit.
  bool Add(S_input_frame f, std::string& err) {
    total_ += f.count;
    if (total_ > kMaxTotalFrames) return Fail(err, "too many frames");
    out_.frames.push_back(std::move(f));
    return true;
  }

  bool Ms(const Field& f, int32_t& ms, std::string& err) {
    int64_t v;
    if (!ParseInt(f.value, 0, kMaxFrameMs, v)) return Bad(err, f);
    ms = static_cast<int32_t>(v);
    return true;
  }

  bool Default(const std::vector<Field>& fields, std::string& err) {
    for (const auto& f : fields) {
      if (f.name != "ms") return Fail(err, "unknown field '" + f.name + "' for default");
      int32_t ms = 0;
      if (!Ms(f, ms, err)) return false;
      // Frames without their own time keep -1 and look this value up when latched, so the last
      // default line governs the whole script, including frames written above it.
      out_.default_ms = static_cast<uint32_t>(ms);
    }
    return true;
  }

  // Fewer names than inputs are accepted. SplitList returns at least one part, so a device with a
  // count of 0 cannot carry the matching name field, even an empty one.
  bool Names(const Field& f, int count, std::vector<std::string>& names, std::string& err) {
    names = SplitList(f.value, '|');
    if (static_cast<int>(names.size()) > count)
      return Fail(err, "more names than inputs in '" + f.name + "'");
    return true;
  }

  bool Device(const std::vector<Field>& fields, std::string& err) {
    // DeviceField checks joy<d> against the devices declared so far, so the list has to be
    // complete before frames refer to it.
    if (!out_.frames.empty()) return Fail(err, "devices are declared before the first frame");
    if (out_.devices.size() >= static_cast<size_t>(kMaxInputDevices))
      return Fail(err, "too many devices");
    S_input_device_desc d;
    // Name lists are only remembered here and checked after the loop, because axes=, buttons= or
    // hats= may follow them on the line. The pointers stay valid as fields is not modified.
    const Field* names[3] = {};
    for (const auto& f : fields) {
      int64_t v;
      if (f.name == "name") {
        if (f.value.size() > 255) return Bad(err, f);
        d.name = f.value;
      } else if (f.name == "type") {
        if (!ParseInt(f.value, 0, 255, v)) return Bad(err, f);
        d.type = static_cast<uint32_t>(v);
      } else if (f.name == "axes") {
        if (!ParseInt(f.value, 0, kJoyAxes, v)) return Bad(err, f);
        d.axes = static_cast<int>(v);
      } else if (f.name == "buttons") {
        if (!ParseInt(f.value, 0, kJoyButtons, v)) return Bad(err, f);
        d.buttons = static_cast<int>(v);
      } else if (f.name == "hats") {
        if (!ParseInt(f.value, 0, kJoyHats, v)) return Bad(err, f);
        d.hats = static_cast<int>(v);
      } else if (f.name == "ff") {
        if (!ParseInt(f.value, 0, 1, v)) return Bad(err, f);
        d.force_feedback = v != 0;
      } else if (f.name == "slots") {
        if (!ParseInt(f.value, 0, kMaxEffectSlots, v)) return Bad(err, f);
        d.effect_slots = static_cast<int>(v);
      } else if (f.name == "busy") {
        if (!ParseInt(f.value, 0, 1, v)) return Bad(err, f);
        d.busy = v != 0;
      } else if (f.name == "axisflags") {
        // A shorter list leaves the remaining axes at their default flag of 1.
        auto parts = SplitList(f.value, ',');
        if (parts.size() > static_cast<size_t>(kJoyAxes)) return Bad(err, f);
        for (size_t i = 0; i < parts.size(); ++i) {
          if (!ParseInt(parts[i], 0, 255, v)) return Bad(err, f);
          d.axis_flags[i] = static_cast<uint8_t>(v);
        }
      } else if (f.name == "axisnames") {
        names[0] = &f;
      } else if (f.name == "buttonnames") {
        names[1] = &f;
      } else if (f.name == "hatnames") {
        names[2] = &f;
      } else {
        return Fail(err, "unknown field '" + f.name + "' for device");
      }
    }
    if (names[0] && !Names(*names[0], d.axes, d.axis_names, err)) return false;
    if (names[1] && !Names(*names[1], d.buttons, d.button_names, err)) return false;
    if (names[2] && !Names(*names[2], d.hats, d.hat_names, err)) return false;
    out_.devices.push_back(std::move(d));
    return true;
  }

  // "joy<d>.<what><index>=value"
  bool DeviceField(const Field& f, S_input_frame& frame, std::string& err) {
    // Frame calls this only for names starting with "joy", so a dot is at position 3 or later and
    // the subtraction below cannot wrap.
    size_t dot = f.name.find('.');
    int64_t dev;
    if (dot == std::string::npos ||
        !ParseInt(f.name.substr(3, dot - 3), 0, kMaxInputDevices - 1, dev))
      return Fail(err, "bad device field '" + f.name + "'");
    if (static_cast<size_t>(dev) >= out_.devices.size())
      return Fail(err, "device " + std::to_string(dev) + " is not declared");
    std::string what = f.name.substr(dot + 1);
    S_device_change c;
    c.device = static_cast<uint8_t>(dev);
    int64_t index = 0;
    // Matches a prefix followed by a number below limit, and stores that number in index. With
    // kJoyAxes at 8, "axis7" matches and "axis8" does not, ending in the bad field error.
    auto indexed = [&](const char* prefix, int limit) {
      size_t n = std::char_traits<char>::length(prefix);
      return what.compare(0, n, prefix) == 0 && ParseInt(what.substr(n), 0, limit - 1, index);
    };
    if (what == "buttons") {
      int64_t v;
      if (!ParseInt(f.value, 0, 0xffffffffll, v)) return Bad(err, f);
      c.kind = S_device_change::kButtons;
      c.bits = static_cast<uint32_t>(v);
    } else if (indexed("axis", kJoyAxes)) {
      if (!ParseFloat(f.value, c.value) || c.value < -1.0f || c.value > 1.0f) return Bad(err, f);
      c.kind = S_device_change::kAxis;
    } else if (indexed("button", kJoyButtons)) {
      int64_t v;
      if (!ParseInt(f.value, 0, 1, v)) return Bad(err, f);
      c.kind = S_device_change::kButton;
      c.value = static_cast<float>(v);
    } else if (indexed("hat", kJoyHats)) {
      if (f.value == "off") {
        c.kind = S_device_change::kHatOff;
      } else {
        // The upper bound is two pi rounded up slightly, so an angle just under a full turn is
        // accepted.
        if (!ParseFloat(f.value, c.value) || c.value < 0.0f || c.value >= 6.2832f)
          return Bad(err, f);
        c.kind = S_device_change::kHat;
      }
    } else {
      return Fail(err, "bad device field '" + f.name + "'");
    }
    c.index = static_cast<uint8_t>(index);
    // Changes keep their written order, and later ones act on the result of earlier ones:
    // joy0.buttons=0 followed by joy0.button3=1 leaves the mask at 8.
    frame.device_changes.push_back(c);
    return true;
  }

  bool Frame(const std::vector<Field>& fields, std::string& err) {
    S_input_frame frame;
    for (const auto& f : fields) {
      if (!f.has_value) return Fail(err, "field '" + f.name + "' needs a value");
      int64_t v;
      if (f.name == "ms") {
        if (!Ms(f, frame.ms, err)) return false;
      } else if (f.name == "key") {
        if (!ParseKey(f.value, frame.key)) return Bad(err, f);
      } else if (f.name == "hold") {
        for (const auto& k : SplitList(f.value, ',')) {
          uint8_t code;
          if (!ParseKey(k, code)) return Bad(err, f);
          frame.held.set(code);
        }
      } else if (f.name == "mouse") {
        if (!ParsePair(f.value, -kMaxMouse, kMaxMouse, frame.mouse_dx, frame.mouse_dy))
          return Bad(err, f);
      } else if (f.name == "wheel") {
        if (!ParseInt(f.value, -kMaxMouse, kMaxMouse, v)) return Bad(err, f);
        frame.wheel = static_cast<int32_t>(v);
      } else if (f.name == "buttons") {
        if (!ParseInt(f.value, 0, 0xffff, v)) return Bad(err, f);
        frame.mouse_buttons = static_cast<uint32_t>(v);
      } else if (f.name == "pos") {
        if (!ParsePair(f.value, 0, 65535, frame.pos_x, frame.pos_y)) return Bad(err, f);
        // A separate flag is needed because 0,0 is a valid position.
        frame.set_pos = true;
      } else if (f.name == "repeat") {
        if (!ParseInt(f.value, 1, kMaxRepeat, v)) return Bad(err, f);
        // A repeat is stored as a count on one record rather than as copies; Latch does the
        // expanding.
        frame.count = static_cast<uint32_t>(v);
      } else if (f.name.compare(0, 3, "joy") == 0) {
        if (!DeviceField(f, frame, err)) return false;
      } else {
        return Fail(err, "unknown field '" + f.name + "' for frame");
      }
    }
    if (frame.key) frame.held.set(frame.key);
    return Add(std::move(frame), err);
  }

  // Expands the text into one frame per character, each pressing its key afresh, so a doubled
  // letter gives two presses. An ms of -1 leaves the frames on the script's default time.
  bool Type(const std::vector<Field>& fields, std::string& err) {
    if (fields.empty() || fields[0].has_value) return Fail(err, "type needs a text");
    const std::string& text = fields[0].raw;
    if (text.empty() || text.size() > kMaxTypedText)
      return Fail(err, "type needs a text of 1 to 4096 characters");
    int32_t ms = -1;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (fields[i].name != "ms")
        return Fail(err, "unknown field '" + fields[i].name + "' for type");
      if (!Ms(fields[i], ms, err)) return false;
    }
    for (char c : text) {
      uint8_t code;
      bool shift;
      if (!ScanCodeForChar(c, code, shift))
        return Fail(err, std::string("no key types '") + c + "'");
      S_input_frame frame;
      frame.ms = ms;
      frame.key = code;
      frame.held.set(code);
      if (shift) frame.held.set(scan::kLeftShift);
      if (!Add(std::move(frame), err)) return false;
    }
    return true;
  }

  S_input_script& out_;
  uint64_t total_ = 0;
};

}  // namespace

// Adds up the repeats, so a record with repeat=10 counts ten. Quit records, and any records after
// them, are counted too.
uint64_t S_input_script::FrameCount() const {
  uint64_t n = 0;
  for (const auto& f : frames) n += f.count;
  return n;
}

// Builds into a local script and moves it to out only when every line has parsed, so a failed
// parse leaves out untouched.
bool ParseInputScript(std::string_view text, S_input_script& out, std::string& error) {
  S_input_script script;
  if (text.size() > kMaxScriptBytes) {
    error = "the script is larger than 16 MB";
    return false;
  }
  ScriptParser parser(script);
  size_t line_no = 0, start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_no;
    // Lets files with CR LF line ends parse like those with LF alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string err;
    if (line.size() > kMaxLineBytes)
      err = "line too long";
    else if (line.find('\0') != std::string_view::npos)
      err = "zero byte in line";
    else
      parser.Line(line, err);
    if (!err.empty()) {
      error = "line " + std::to_string(line_no) + ": " + err;
      return false;
    }
  }
  out = std::move(script);
  return true;
}

bool LoadInputScript(const std::string& host_path, S_input_script& out, std::string& error) {
  // A folder opens for reading here and reads as an empty script.
  std::error_code ec;
  // With the error code overload a missing path does not throw; it gives false here and is
  // reported by the open below.
  if (std::filesystem::is_directory(host_path, ec)) {
    error = "input script '" + host_path + "' is a folder, not a file";
    return false;
  }
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    error = "cannot open input script '" + host_path + "'";
    return false;
  }
  std::string text;
  char buf[65536];
  // The last block is usually short: read then fails, but gcount still tells how many bytes
  // arrived, and without that test the tail would be lost.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    // Checked per block, so an oversized file is given up soon after the limit instead of being
    // read whole.
    if (text.size() > kMaxScriptBytes) {
      error = "input script '" + host_path + "' is larger than 16 MB";
      return false;
    }
  }
  if (!ParseInputScript(text, out, error)) {
    error = host_path + ": " + error;
    return false;
  }
  return true;
}

// ---- the feed ----

void InputFeed::Reset() {
  *this = InputFeed();
  g_signal_quit = 0;
}

// Starts over but carries the frame limit and the quit-at-end setting across, so those may be set
// before or after the script. A quit requested through RequestQuit is dropped, while one from a
// signal stays until Reset.
void InputFeed::SetScript(S_input_script script) {
  int64_t limit = limit_;
  bool quit_at_end = quit_at_end_;
  *this = InputFeed();
  limit_ = limit;
  quit_at_end_ = quit_at_end;
  script_ = std::move(script);
  current_ms_ = script_.default_ms;
  readings_.assign(script_.devices.size(), S_device_reading{});
}

bool InputFeed::QuitRequested() const { return quit_ || g_signal_quit != 0; }

// Predicts the outcome of the next Latch without changing anything, so its tests must stay in step
// with the ones there. With a limit of 3 it turns true after three latches, as the fourth is the
// one that quits.
bool InputFeed::QuitIsNext() const {
  if (QuitRequested() || (limit_ >= 0 && latched_ >= static_cast<uint64_t>(limit_))) return true;
  if (index_ < script_.frames.size()) return script_.frames[index_].quit;
  return quit_at_end_;
}

void InputFeed::RequestQuitFromSignal() { g_signal_quit = 1; }

void InputFeed::ApplyDeviceChanges(const S_input_frame& frame) {
  for (const auto& c : frame.device_changes) {
    // Bounds are tested again here because SetScript accepts any script, including one that did
    // not come from the parser.
    if (c.device >= readings_.size()) continue;
    S_device_reading& r = readings_[c.device];
    switch (c.kind) {
      case S_device_change::kAxis:
        if (c.index < kJoyAxes) r.axes[c.index] = c.value;
        break;
      case S_device_change::kButton:
        if (c.index < kJoyButtons) {
          uint32_t bit = 1u << c.index;
          // Touches one bit and leaves the other buttons as they were, whereas kButtons below
          // replaces the whole mask.
          r.buttons = c.value != 0 ? (r.buttons | bit) : (r.buttons & ~bit);
        }
        break;
      case S_device_change::kButtons: r.buttons = c.bits; break;
      case S_device_change::kHat:
        if (c.index < kJoyHats) {
          r.hats[c.index] = c.value;
          r.hat_pressed[c.index] = true;
        }
        break;
      case S_device_change::kHatOff:
        // Only the pressed flag is cleared; the last angle stays in the reading.
        if (c.index < kJoyHats) r.hat_pressed[c.index] = false;
        break;
    }
  }
}

// Picks the next frame in a fixed order: the limit, then the script, then quit at script end, then
// an empty frame. The returned reference is to current_, which the next call overwrites.
const S_input_frame& InputFeed::Latch() {
  ++latched_;
  if (limit_ >= 0 && latched_ > static_cast<uint64_t>(limit_)) quit_ = true;
  if (!quit_ && index_ < script_.frames.size()) {
    const S_input_frame& f = script_.frames[index_];
    bool first = used_ == 0;
    // With repeat=3 the record is used while used_ becomes 1 and 2, and the third use moves on to
    // the next record. f stays valid after ++index_ because the frames themselves do not change.
    if (++used_ >= f.count) {
      ++index_;
      used_ = 0;
    }
    if (f.quit) {
      quit_ = true;
    } else {
      current_ = f;
      current_.count = 1;
      // Readings persist, so the changes are needed only on the first of a record's repeats.
      if (first) ApplyDeviceChanges(f);
    }
  } else if (!quit_ && quit_at_end_) {
    quit_ = true;
  } else if (!quit_) {
    current_ = S_input_frame{};
  }
  // A signal's quit is first noticed here, after the script step, so the script position and
  // device readings still advance beneath the Escape frames.
  if (QuitRequested()) {
    // The window has been closed: every frame from now on presses Escape.
    current_ = S_input_frame{};
    current_.key = 1;
    current_.held.set(1);
  }
  // A time of 0 is honoured; only a negative one means the default. Escape frames, being fresh,
  // use the default too.
  current_ms_ = current_.ms >= 0 ? static_cast<uint32_t>(current_.ms) : script_.default_ms;
  // Only a manual clock is moved, which ties its time to the frames latched; any other clock is
  // left alone.
  if (auto* manual = dynamic_cast<ManualClock*>(&GetClock())) manual->Advance(current_ms_);
  return current_;
}

const S_device_reading& InputFeed::DeviceReading(size_t device) const {
  // Static, so that the reference returned for an unknown device stays valid after the call.
  static const S_device_reading kNone{};
  return device < readings_.size() ? readings_[device] : kNone;
}

// One feed shared by all callers, built on first use.
InputFeed& GetInputFeed() {
  static InputFeed feed;
  return feed;
}
