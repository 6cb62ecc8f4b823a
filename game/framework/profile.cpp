/*
 * Holds the player's profile in memory and moves it to and from the save folder, with one file per
 * profile and one per save slot. A scan lists the profile headers; selecting one copies it to
 * header_, whose number then names the files for loading, saving and the slot functions, so
 * selection comes first. Loading checks the whole payload before it changes live fields, and falls
 * back to Reset when that fails. Saving copies the live fields into the header before writing. The
 * records read and write their fields in file order, so each such pair must change together.
 */
#include "game/framework/profile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/framework/car_index.h"
#include "game/framework/item_tables.h"
#include "game/framework/save_stream.h"
#include "game/framework/text_db.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/plain_files.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"

C_profile g_profile;

namespace {

// A table row has no device; DefaultBinding leaves that field as a new S_binding has it.
struct S_default_binding {
  uint16_t kind;
  uint16_t code;
  uint32_t direction;
};

// Defaults of bindings 0..59 (32 has none).
constexpr S_default_binding kDefaultBindings[kBindingCount] = {
    {1, 200, 0}, {1, 17, 0},  {1, 208, 0}, {1, 31, 0}, {1, 203, 0}, {1, 30, 0},  {1, 205, 0},
    {1, 32, 0},  {1, 54, 0},  {1, 42, 0},  {2, 2, 0},  {1, 22, 0},  {2, 1, 0},   {1, 33, 0},
    {1, 157, 0}, {1, 16, 0},  {1, 82, 0},  {1, 18, 0}, {2, 256, 0}, {2, 512, 0}, {2, 768, 1},
    {1, 201, 0}, {2, 768, 2}, {1, 209, 0}, {1, 23, 0}, {1, 35, 0},  {1, 14, 0},  {1, 58, 0},
    {1, 38, 0},  {1, 19, 0},  {1, 59, 0},  {1, 15, 0}, {0, 0, 0},  // 32
    {1, 200, 0}, {3, 1, 2},   {1, 208, 0}, {3, 1, 1},  {1, 203, 0}, {3, 0, 2},   {1, 205, 0},
    {3, 0, 1},   {1, 57, 0},  {0, 0, 0},   {1, 63, 0}, {0, 0, 0},   {1, 30, 0},  {0, 0, 0},
    {1, 44, 0},  {0, 0, 0},   {1, 37, 0},  {0, 0, 0},  {1, 51, 0},  {3, 536, 0}, {1, 52, 0},
    {3, 530, 0}, {1, 45, 0},  {0, 0, 0},   {1, 50, 0}, {1, 46, 0},  {1, 82, 0},
};

// Name text of bindings 0..59; neighbours sharing a text are alternatives.
constexpr uint16_t kBindingNames[kBindingCount] = {
    301, 301, 302, 302, 303, 303, 304, 304, 305, 305, 307, 307, 308, 308, 309,
    309, 311, 311, 312, 312, 317, 317, 317, 317, 319, 320, 321, 322, 323, 324,
    325, 343, 0,   330, 330, 331, 331, 332, 332, 333, 333, 334, 334, 335, 335,
    337, 337, 338, 338, 339, 339, 340, 340, 341, 341, 342, 342, 336, 310, 344,
};

// The binding the load fix-up gives binding 29 when it duplicates another.
constexpr int32_t kFixedBinding = 29;
// The same code as entry 29 of the default table, so the fix-up in ReadProfile goes back to the
// default key.
constexpr uint16_t kFixedBindingKey = 19;

// Only the letters A to Z are folded; other bytes, those above 127 too, must be equal as they
// stand.
bool SameNameNoCase(const char* a, std::string_view b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// After a short read the vector keeps just the bytes that came. ReadProfile relies on this to tell
// at which byte a file was cut.
bool ReadPiece(C_save_stream& stream, std::vector<uint8_t>& out, size_t n) {
  out.resize(n);
  size_t got = stream.Read(out.data(), n);
  out.resize(got);
  return got == n;
}

}  // namespace

// ---- records ----

void S_binding::Read(ByteReader& in) {
  // The order here is the file's: direction, kind, code, device, 12 bytes in all. It is also the
  // member order that the braced S_binding values in this code follow.
  direction = in.U32();
  kind = in.U16();
  code = in.U16();
  device = in.U32();
}

void S_binding::Write(ByteWriter& out) const {
  out.U32(direction);
  out.U16(kind);
  out.U16(code);
  out.U32(device);
}

void S_profile_header::Read(ByteReader& in) {
  magic = in.U32();
  version = in.U32();
  number = in.S32();
  word12 = in.U32();
  in.Read(name, sizeof name);
  // The name is always ended in memory, even when the file's field holds no zero.
  // ProfileRangeError therefore looks for the zero in the raw payload, as it could not notice its
  // absence here.
  name[sizeof name - 1] = 0;
  // The name and the reserved bytes together fill bytes 16 to 67; the free-ride level follows at
  // 68. ProfileRangeError reports these positions as fixed numbers, so a change of size here must
  // be carried over there.
  in.Read(reserved, sizeof reserved);
  freeride_level = in.U32();
  car_mask = in.U32();
  word76 = in.U32();
  unlock_flags = in.U32();
}

void S_profile_header::Write(ByteWriter& out) const {
  out.U32(magic);
  out.U32(version);
  out.S32(number);
  out.U32(word12);
  out.FixedString(std::string_view(name, strnlen(name, sizeof name - 1)), sizeof name);
  out.Bytes(reserved, sizeof reserved);
  out.U32(freeride_level);
  out.U32(car_mask);
  out.U32(word76);
  out.U32(unlock_flags);
}

void S_profile_header::SetName(std::string_view text) {
  // Clearing the whole field first ends the name and leaves nothing of a longer earlier one behind
  // it. The copy below takes at most one byte less than the field, so the last byte stays zero.
  std::memset(name, 0, sizeof name);
  size_t n = std::min(text.size(), sizeof name - 1);
  // A name ends at its first zero, as it would in the file.
  size_t zero = text.find('\0');
  if (zero != std::string_view::npos) n = std::min(n, zero);
  std::memcpy(name, text.data(), n);
}

void S_profile_options::Read(ByteReader& in) {
  // The option offsets in ProfileRangeError follow this order: 0 for the steering, 4 to 16 for the
  // screen values, 20 to 28 for the control values, and so on to the switches at 88. A field moved
  // or added here shifts the later ones there.
  steer_linearity = in.F32();
  for (float& v : screen_values) v = in.F32();
  for (float& v : control_values) v = in.F32();
  sound_volume = in.F32();
  music_volume = in.F32();
  vehicle_sound_level = in.F32();
  speech_volume = in.F32();
  foot_camera_mode = in.S32();
  car_camera_mode = in.S32();
  gamma = in.F32();
  for (float& v : ff_gains) v = in.F32();
  hit_jump_value = in.F32();
  hud_value = in.U32();
  in.Read(switches, sizeof switches);
}

void S_profile_options::Write(ByteWriter& out) const {
  out.F32(steer_linearity);
  for (float v : screen_values) out.F32(v);
  for (float v : control_values) out.F32(v);
  out.F32(sound_volume);
  out.F32(music_volume);
  out.F32(vehicle_sound_level);
  out.F32(speech_volume);
  out.S32(foot_camera_mode);
  out.S32(car_camera_mode);
  out.F32(gamma);
  for (float v : ff_gains) out.F32(v);
  out.F32(hit_jump_value);
  out.U32(hud_value);
  out.Bytes(switches, sizeof switches);
}

void S_slot_header::Read(ByteReader& in) {
  magic = in.U32();
  version = in.U32();
  slot = in.U32();
  word12 = in.U32();
  word16 = in.U32();
  checkpoint_text = in.U32();
}

void S_slot_header::Write(ByteWriter& out) const {
  out.U32(magic);
  out.U32(version);
  out.U32(slot);
  out.U32(word12);
  out.U32(word16);
  out.U32(checkpoint_text);
}

void S_slot_info::Read(ByteReader& in) {
  slot = in.U32();
  word4 = in.U32();
  time = in.U32();
  date = in.U32();
  health = in.U32();
  play_ms = in.U32();
  word24 = in.U32();
  steal_mask = in.U32();
}

void S_slot_info::Write(ByteWriter& out) const {
  out.U32(slot);
  out.U32(word4);
  out.U32(time);
  out.U32(date);
  out.U32(health);
  out.U32(play_ms);
  out.U32(word24);
  out.U32(steal_mask);
}

// ---- helpers ----

uint32_t BindingNameId(int32_t n) {
  // An index outside the table gives text 100. Binding 32 is inside it and gives 0.
  if (n < 0 || n >= kBindingCount) return 100;
  return kBindingNames[n];
}

S_binding DefaultBinding(int32_t n) {
  S_binding b;
  if (n < 0 || n >= kBindingCount) return b;
  b.kind = kDefaultBindings[n].kind;
  b.code = kDefaultBindings[n].code;
  b.direction = kDefaultBindings[n].direction;
  return b;
}

std::array<uint16_t, 256> MakeGammaRamp(float gamma) {
  std::array<uint16_t, 256> ramp{};
  // Gamma 0 gives the exponent 1 and a straight ramp: entry 128 becomes 128 * 256 = 32768. Gamma 1
  // gives 1/3, which lifts the middle: (128 / 255) to the power 1/3 is about 0.795, times 255 plus
  // 0.5 is about 203.2, so the entry is 203 * 256 = 51968. The 0.5 makes the cut to a whole number
  // round to the nearest.
  float exponent = 1.0f / (2.0f * gamma + 1.0f);
  for (int i = 0; i < 256; ++i) {
    float v = std::pow(static_cast<float>(i) / 255.0f, exponent);
    float scaled = v * 255.0f + 0.5f;
    // A gamma read from a damaged profile may give NaN or infinity here.
    int entry;
    // The negated test also catches NaN, for which every ordered comparison is false; converting
    // NaN to int would be undefined.
    if (!(scaled >= 0.0f))
      entry = 0;
    else if (scaled >= 255.0f)
      entry = 255;
    else
      entry = static_cast<int>(scaled);
    ramp[i] = static_cast<uint16_t>(entry * 256);
  }
  return ramp;
}

std::string ProfileFileName(int32_t profile) {
  char buf[48];
  // Profile 7 gives kavra007.sav. The slot files and backups share the stem kavra007, which lets
  // DeleteProfile find them by number.
  std::snprintf(buf, sizeof buf, "savegame\\kavra%03d.sav", profile);
  return buf;
}

std::string SaveSlotFileName(int32_t profile, int32_t slot) {
  char buf[64];
  // The slot takes the place of the extension: profile 7, slot 12 is kavra007.012.
  std::snprintf(buf, sizeof buf, "savegame\\kavra%03d.%03d", profile, slot);
  return buf;
}

std::string ProfileBackupFileName(int32_t profile, int32_t n) {
  char buf[48];
  // The first backup has no number in its name: for profile 7, n = 1 gives kavra007.bak and n = 2
  // gives kavra007.2.bak.
  if (n <= 1)
    std::snprintf(buf, sizeof buf, "savegame\\kavra%03d.bak", profile);
  else
    std::snprintf(buf, sizeof buf, "savegame\\kavra%03d.%d.bak", profile, n);
  return buf;
}

uint32_t C_profile::LetterBit(char letter) {
  // Case makes no difference: 'C' and 'c' both give 1 << 2 = 4. A character that is no letter
  // gives the same bit as 'A'.
  if (letter >= 'A' && letter <= 'Z') return 1u << (letter - 'A');
  if (letter >= 'a' && letter <= 'z') return 1u << (letter - 'a');
  return 1u;
}

// ---- C_profile ----

C_profile::C_profile() = default;
C_profile::~C_profile() = default;

void C_profile::ResetBindings(uint32_t flags) {
  // Zeroing comes before the defaults, so a call with all flags ends with the defaults in place.
  // Without this flag, the bindings of a group that is not asked for keep their values.
  if (flags & kBindingsZero)
    for (S_binding& b : bindings_) b = S_binding{};
  if (flags & kBindingsOnFoot)
    for (int32_t n = 0; n < 32; ++n) bindings_[n] = DefaultBinding(n);
  if (flags & kBindingsDriving)
    for (int32_t n = kFirstDrivingBinding; n < kBindingCount; ++n) bindings_[n] = DefaultBinding(n);
}

void C_profile::ResetOptions(uint32_t flags) {
  S_profile_options& o = options_;
  // Clearing the whole record must come first, since the groups below set only some fields. The
  // screen values and camera modes belong to neither group, so this flag alone changes them here,
  // and Reset sets the cameras afterwards.
  if (flags & kOptionsZero) o = S_profile_options{};
  if (flags & kOptionsControls) {
    o.steer_linearity = 0.2f;
    for (float& v : o.control_values) v = 0.5f;
    o.ff_gains[0] = 1.0f;
    o.ff_gains[1] = 0.703f;
    o.ff_gains[2] = 1.0f;
    o.ff_gains[3] = 0.117f;
    o.ff_gains[4] = 1.0f;
    o.hit_jump_value = 1.0f;
    o.hud_value = 0;
    o.switches[0] = 1;
    o.switches[1] = 1;
    o.switches[2] = 0;
    o.switches[3] = 0;
  }
  if (flags & kOptionsVolumes) {
    o.sound_volume = 1.0f;
    o.music_volume = 1.0f;
    o.vehicle_sound_level = 1.0f;
    o.speech_volume = 1.0f;
    o.gamma = 0.0f;
  }
}

void C_profile::ScanProfiles() {
  profiles_.clear();
  for (int32_t n = 0; n < kMaxProfiles; ++n) {
    C_save_stream stream;
    if (!stream.OpenRead(ProfileFileName(n))) continue;
    std::vector<uint8_t> bytes;
    // A file shorter than a header is not listed. Magic and version are not tested, because a
    // profile that was created but never saved still holds 0 in both.
    if (!ReadPiece(stream, bytes, S_profile_header::kSize)) continue;
    ByteReader in(bytes);
    S_profile_header h;
    h.Read(in);
    // The file's own number names it; a damaged header must not send later
    // saves to a file the scan never reads.
    h.number = n;
    profiles_.push_back(h);
  }
}

void C_profile::SelectProfile(int32_t i) {
  if (i < 0 || i >= NumProfiles()) return;
  // Only the header is copied. Bindings, options and progress stay those of the earlier profile
  // until ReadProfile loads the file that this header's number names.
  header_ = profiles_[static_cast<size_t>(i)];
}

int32_t C_profile::NextProfileNumber() const {
  // A number is taken by a listed profile, and by a file that the scan could
  // not read: a new profile must not be written over what may still be saved.
  const PlainFiles& files = GetPlainFiles();
  int32_t number = 0;
  for (; number < kMaxProfiles; ++number) {
    bool taken = false;
    for (const S_profile_header& p : profiles_)
      if (p.number == number) taken = true;
    std::vector<FolderEntry> found;
    // List takes the folder and the file pattern apart, so the folder is cut off the path again.
    const std::string file = ProfileFileName(number).substr(sizeof kSaveFolder);
    if (!taken && files.List(kSaveFolder, file, found))
      for (const FolderEntry& f : found)
        if (!f.is_folder) taken = true;
    if (!taken) break;
  }
  // The lowest free number is returned, so one freed by DeleteProfile is used again. With every
  // number taken the loop runs out and returns kMaxProfiles, which CreateProfile refuses.
  return number;
}

bool C_profile::NameTaken(std::string_view name) const {
  S_profile_header h;
  // Passing the name through SetName cuts it as the file would. Two long names that differ only
  // past the cut therefore count as the same.
  h.SetName(name);
  for (const S_profile_header& p : profiles_)
    if (SameNameNoCase(p.name, h.name)) return true;
  return false;
}

bool C_profile::CreateProfile(std::string_view name) {
  if (NameTaken(name)) return false;
  S_profile_header h;
  h.SetName(name);
  const int32_t number = NextProfileNumber();
  // Number 32 and up would never be scanned back: the profile would vanish.
  if (number >= kMaxProfiles) return false;
  h.number = number;
  GetPlainFiles().CreateFolder(kSaveFolder);
  C_save_stream stream;
  stream.SetFormat(kProfileStreamMagic);
  if (!stream.OpenWrite(ProfileFileName(number))) return false;
  ByteWriter out;
  // Just the header is written, with no bindings, options or progress. ReadProfile knows this
  // length, together with magic and version 0, as a new profile and starts it with the defaults.
  h.Write(out);
  bool ok = stream.Write(out.Data()) == out.Size();
  // Close stands before ok so that it runs even after a failed write. The list and the selected
  // header change only once both have succeeded.
  ok = stream.Close() && ok;
  if (!ok) return false;
  profiles_.push_back(h);
  header_ = h;
  return true;
}

void C_profile::DeleteProfile(int32_t i) {
  if (i < 0 || i >= NumProfiles()) return;
  // The position i on the screen is not the file number: after deletions, the first entry may well
  // be profile 3. The number must be read before the entry is erased.
  int32_t number = profiles_[static_cast<size_t>(i)].number;
  PlainFiles& files = GetPlainFiles();
  files.Delete(ProfileFileName(number));
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  // Two patterns cover both forms of backup name: kavra007.bak for the first and kavra007.2.bak
  // and the like for later ones.
  for (const char* tail : {".bak", ".*.bak"}) {
    const std::string pattern = std::string("kavra") + digits + tail;
    std::vector<FolderEntry> backups;
    if (files.List(kSaveFolder, pattern, backups))
      for (const FolderEntry& b : backups)
        if (!b.is_folder) files.Delete(std::string(kSaveFolder) + "\\" + b.name);
  }
  // Slot files carry only the profile's number. One left behind would turn up in ScanSaveSlots for
  // the next profile that gets this number.
  for (int32_t slot = 0; slot < kSaveSlotCount; ++slot)
    files.Delete(SaveSlotFileName(number, slot));
  // The others keep their places on the profile screen.
  profiles_.erase(profiles_.begin() + i);
}

namespace {

// The range of every field a profile file holds; empty when all lie in theirs,
// else the first that does not, with its byte in the file. Options that a
// slider sets lie in 0..1; the camera modes are the ones the cameras know.
std::string ProfileRangeError(const std::vector<uint8_t>& payload, int32_t number,
                              const S_profile_header& h, const S_binding* bindings,
                              const S_profile_options& o) {
  char text[160];
  // Messages give positions in the file, so the stream's own header is added to the offset within
  // the payload.
  auto at = [](size_t payload_offset) {
    return static_cast<unsigned>(kSaveStreamHeaderSize + payload_offset);
  };
  if (h.number != number) {
    std::snprintf(text, sizeof text, "the profile number at byte %u is %d, not %d", at(8),
                  static_cast<int>(h.number), static_cast<int>(number));
    return text;
  }
  // SaveProfile writes both words as 0, so another value cannot come from a save.
  if (h.word12 != 0 || h.word76 != 0) {
    std::snprintf(text, sizeof text, "the header word at byte %u is not 0",
                  at(h.word12 != 0 ? 12 : 76));
    return text;
  }
  if (std::memchr(payload.data() + 16, 0, sizeof h.name) == nullptr) {
    std::snprintf(text, sizeof text, "the name at byte %u has no end", at(16));
    return text;
  }
  if (h.freeride_level > kMaxFreerideLevel) {
    std::snprintf(text, sizeof text, "the free-ride level at byte %u is %u", at(68),
                  static_cast<unsigned>(h.freeride_level));
    return text;
  }
  // The position comes from the fixed record size: binding 5 starts at 84 + 5 * 12 = 144 in the
  // payload. Only keyboard codes are limited to 255; the default table has mouse and device codes
  // above that, such as 512 and 536.
  for (int32_t n = 0; n < kBindingCount; ++n) {
    const S_binding& b = bindings[n];
    const bool ok = b.kind <= kBindDevice && b.direction <= 2 &&
                    (b.kind != kBindKeyboard || b.code <= 0xFF) && b.device < kMaxBindingDevices;
    if (!ok) {
      std::snprintf(text, sizeof text,
                    "binding %d at byte %u (kind %u, code %u, direction %u, device %u) is not an "
                    "input",
                    static_cast<int>(n), at(S_profile_header::kSize + n * S_binding::kSize),
                    static_cast<unsigned>(b.kind), static_cast<unsigned>(b.code),
                    static_cast<unsigned>(b.direction), static_cast<unsigned>(b.device));
      return text;
    }
  }
  const size_t options_at = S_profile_header::kSize + kBindingCount * S_binding::kSize;
  struct S_float {
    const char* name;
    size_t offset;
    float value;
  };
  const S_float floats[] = {
      {"steering linearity", 0, o.steer_linearity},
      {"screen value 1", 4, o.screen_values[0]},
      {"screen value 2", 8, o.screen_values[1]},
      {"screen value 3", 12, o.screen_values[2]},
      {"screen value 4", 16, o.screen_values[3]},
      {"control value 1", 20, o.control_values[0]},
      {"control value 2", 24, o.control_values[1]},
      {"control value 3", 28, o.control_values[2]},
      {"sound volume", 32, o.sound_volume},
      {"music volume", 36, o.music_volume},
      {"vehicle sound level", 40, o.vehicle_sound_level},
      {"speech volume", 44, o.speech_volume},
      {"gamma", 56, o.gamma},
      {"force-feedback gain 1", 60, o.ff_gains[0]},
      {"force-feedback gain 2", 64, o.ff_gains[1]},
      {"force-feedback gain 3", 68, o.ff_gains[2]},
      {"force-feedback gain 4", 72, o.ff_gains[3]},
      {"force-feedback gain 5", 76, o.ff_gains[4]},
      {"hit and jump value", 80, o.hit_jump_value},
  };
  // The range test is negated so that NaN, which fails both comparisons, is reported too.
  for (const S_float& f : floats)
    if (!(f.value >= 0.0f && f.value <= 1.0f)) {
      std::snprintf(text, sizeof text, "the option %s at byte %u is %g, outside 0 to 1", f.name,
                    at(options_at + f.offset), static_cast<double>(f.value));
      return text;
    }
  // Returns true when the value is out of range, with the message already in text. Values pass as
  // int64_t so that one rule serves signed and unsigned fields: a crosshair of 0xFFFFFFFF is shown
  // as 4294967295, not -1.
  auto whole = [&](const char* name, size_t offset, int64_t value, int64_t lo, int64_t hi) {
    if (value >= lo && value <= hi) return false;
    std::snprintf(text, sizeof text, "the option %s at byte %u is %lld, outside %lld to %lld", name,
                  at(options_at + offset), static_cast<long long>(value),
                  static_cast<long long>(lo), static_cast<long long>(hi));
    return true;
  };
  // The chain stops at the first field out of range, so a later one cannot overwrite its message.
  if (whole("on-foot camera", 48, o.foot_camera_mode, kFirstFootCamera, kLastFootCamera) ||
      whole("car camera", 52, o.car_camera_mode, kFirstCarCamera, kLastCarCamera) ||
      whole("crosshair", 84, o.hud_value, 0, kCrosshairCount - 1))
    return text;
  for (size_t i = 0; i < sizeof o.switches; ++i)
    if (whole("switch", 88 + i, o.switches[i], 0, 1)) return text;
  return {};
}

}  // namespace

bool C_profile::ParseProfile(const std::vector<uint8_t>& payload, int32_t number,
                             std::string& why) {
  constexpr size_t kWhole = S_profile_header::kSize + kBindingCount * S_binding::kSize +
                            S_profile_options::kSize + kProgressSize;
  // The size must be exact before any field is read. For a short payload, the reported position is
  // the stream header plus the bytes that came, which is where the file ends.
  if (payload.size() != kWhole) {
    why = payload.size() < kWhole ? "the file is cut short at byte " +
                                        std::to_string(kSaveStreamHeaderSize + payload.size())
                                  : "bytes follow the progress block";
    return false;
  }
  ByteReader in(payload);
  S_profile_header h;
  h.Read(in);
  if (h.magic != kProfileMagic || h.version != kProfileVersion) {
    why = "the header at byte " + std::to_string(kSaveStreamHeaderSize) +
          " is not one of a profile of this version";
    return false;
  }
  // Everything is read into locals and checked first, so a refused file leaves the live profile as
  // it was and why says what was wrong with it.
  S_binding bindings[kBindingCount];
  for (S_binding& b : bindings) b.Read(in);
  S_profile_options options;
  options.Read(in);
  std::array<uint8_t, kProgressSize> progress{};
  in.Read(progress.data(), progress.size());
  if (!in.Ok()) {
    why = "the file is cut short";
    return false;
  }
  why = ProfileRangeError(payload, number, h, bindings, options);
  if (!why.empty()) return false;
  std::memcpy(bindings_, bindings, sizeof bindings);
  options_ = options;
  progress_ = progress;
  // These three values live outside header_ while the game runs; SaveProfile copies them back. The
  // name and number in header_ stay those of the selected profile.
  unlock_flags_ = h.unlock_flags;
  freeride_level_ = h.freeride_level;
  car_mask_ = h.car_mask;
  return true;
}

bool C_profile::WriteProfileFile(int32_t number, bool header_only) {
  ByteWriter out;
  header_.Write(out);
  if (!header_only) {
    for (const S_binding& b : bindings_) b.Write(out);
    options_.Write(out);
    out.Bytes(progress_.data(), progress_.size());
  }
  // A program folder without the save folder yet gets it.
  GetPlainFiles().CreateFolder(kSaveFolder);
  C_save_stream stream;
  stream.SetFormat(kProfileStreamMagic);
  if (!stream.OpenWrite(ProfileFileName(number))) return false;
  // The same pieces the loader reads.
  const uint8_t* p = out.Data().data();
  bool ok = stream.Write(p, S_profile_header::kSize) == S_profile_header::kSize;
  if (!header_only) {
    size_t at = S_profile_header::kSize;
    for (size_t n : {size_t{kBindingCount * S_binding::kSize}, size_t{S_profile_options::kSize},
                     kProgressSize}) {
      // The write stands before ok, so later pieces are still written after a failure, while one
      // short piece makes the whole result false.
      ok = stream.Write(p + at, n) == n && ok;
      at += n;
    }
  }
  return stream.Close() && ok;
}

bool C_profile::SaveProfile() {
  // Magic and version are set here, not on creation, so the first save turns a new profile's file
  // into one that ParseProfile accepts. The two zero words matter as well, since ProfileRangeError
  // refuses anything else.
  header_.magic = kProfileMagic;
  header_.version = kProfileVersion;
  header_.word12 = 0;
  header_.word76 = 0;
  header_.freeride_level = freeride_level_;
  header_.car_mask = car_mask_;
  header_.unlock_flags = unlock_flags_;
  return WriteProfileFile(header_.number, false);
}

void C_profile::SetBinding(int32_t n, uint16_t kind, uint16_t code, uint32_t device,
                           uint32_t direction) {
  if (n < 0 || n >= kBindingCount) return;
  // Other bindings with the same input are left alone; FindBinding and UnbindInput deal with
  // those.
  bindings_[n] = S_binding{direction, kind, code, device};
}

void C_profile::SetAxisBinding(int32_t n, const S_binding& input) {
  if (n < 0 || n >= kBindingCount || input.kind != kBindDevice) return;
  // The opposite direction of the given axis is stored: 1 becomes 2, 2 becomes 1, and anything
  // else becomes 0.
  uint32_t direction = input.direction == 1 ? 2 : input.direction == 2 ? 1 : 0;
  bindings_[n] = S_binding{direction, kBindDevice, input.code, input.device};
}

const S_binding& C_profile::GetBinding(int32_t n) const {
  // A static empty binding lets the function return a reference that stays valid for an index out
  // of range too.
  static const S_binding kNone;
  if (n < 0 || n >= kBindingCount) return kNone;
  return bindings_[n];
}

int32_t C_profile::FindBinding(int32_t skip_n, const S_binding& input, bool any_direction,
                               int32_t skip_m) const {
  // An empty input would match every unbound entry, so it is never found.
  if (input.kind == kBindNone && input.code == 0) return -1;
  auto search = [&](int32_t from, int32_t to) -> int32_t {
    for (int32_t i = from; i < to; ++i) {
      if (i == skip_n || i == skip_m) continue;
      const S_binding& b = bindings_[i];
      if (b.kind != input.kind || b.code != input.code || b.device != input.device) continue;
      if (!any_direction && b.direction != input.direction) continue;
      return i;
    }
    return -1;
  };
  // The skip arguments also choose where to look. A skip_n below the first driving binding
  // searches the on-foot part; a skip_m at or above it searches the driving part. Passing
  // kBindingCount as skip_m thus adds the driving part without skipping any entry, and -1 leaves
  // it out.
  if (skip_n < kFirstDrivingBinding) {
    int32_t found = search(0, kFirstDrivingBinding);
    if (found >= 0) return found;
  }
  if (skip_m >= kFirstDrivingBinding) return search(kFirstDrivingBinding, kBindingCount);
  return -1;
}

void C_profile::UnbindInput(int32_t n, const S_binding& input, bool any_direction) {
  // Only the group that n belongs to is cleared, so one input may serve on foot and in the car at
  // once. Binding n itself is not spared, so a new value for it has to be set after this call.
  int32_t from = n < kFirstDrivingBinding ? 0 : kFirstDrivingBinding;
  int32_t to = n < kFirstDrivingBinding ? kFirstDrivingBinding : kBindingCount;
  bool axis = input.direction == 1 || input.direction == 2;
  for (int32_t i = from; i < to; ++i) {
    S_binding& b = bindings_[i];
    if (b.kind != input.kind || b.code != input.code || b.device != input.device) continue;
    // The other half of an axis is kept: for direction 1 that is 3 - 1 = 2. A binding of the same
    // axis with direction 0 is still cleared.
    if (!any_direction && axis && b.direction == 3 - input.direction) continue;
    b = S_binding{};
  }
}

void C_profile::RemoveMark(uint32_t text_id) {
  // The other objectives keep their order on the HUD.
  for (size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i] == text_id) {
      // Only the first match goes; the return is needed because erasing shifts the later entries.
      marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

void C_profile::SelectSlot(int32_t i) {
  if (i < 0 || i >= static_cast<int32_t>(slots_.size())) return;
  current_slot_ = slots_[static_cast<size_t>(i)];
}

void C_profile::NewSlot(int32_t n) {
  int32_t slot = n;
  // A number above 99999 asks for the first free slot number from 1 up. Any other number selects
  // its record if it is listed, or adds one.
  if (n > 99999) {
    slot = 1;
    // A raised number may equal an entry already passed, so the list is gone through until nothing
    // matches. With slots 1, 3, 2 the first pass goes from 1 to 2 to 3, the second to 4, and the
    // third finds 4 free.
    for (bool taken = true; taken;) {
      taken = false;
      for (const S_slot_header& s : slots_)
        if (static_cast<int32_t>(s.slot) == slot) {
          ++slot;
          taken = true;
        }
    }
  } else {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (static_cast<int32_t>(slots_[i].slot) == n) {
        current_slot_ = slots_[i];
        return;
      }
  }
  S_slot_header record;
  record.slot = static_cast<uint32_t>(slot);
  slots_.push_back(record);
  current_slot_ = record;
}

bool C_profile::ReadSlotInfo(int32_t i, S_slot_header* header, S_slot_info* info) const {
  // Both results are cleared first, so a failure does not leave old values in them. With a wrong
  // version or a short info part the header is still handed out, and only the info stays empty.
  if (header) *header = S_slot_header{};
  if (info) *info = S_slot_info{};
  if (i < 0 || i >= static_cast<int32_t>(slots_.size())) return false;
  C_save_stream stream;
  // The index i is a position in slots_; the file is named by the slot number stored there, which
  // may differ since slots without a file are not listed.
  if (!stream.OpenRead(SaveSlotFileName(header_.number,
                                        static_cast<int32_t>(slots_[static_cast<size_t>(i)].slot))))
    return false;
  std::vector<uint8_t> bytes;
  if (!ReadPiece(stream, bytes, S_slot_header::kSize)) return false;
  ByteReader in(bytes);
  S_slot_header h;
  h.Read(in);
  if (header) *header = h;
  if (h.version != kSlotVersion) return false;
  if (!ReadPiece(stream, bytes, S_slot_info::kSize)) return false;
  ByteReader info_in(bytes);
  if (info) info->Read(info_in);
  return true;
}

void C_profile::ClearGarage() {
  for (S_garage_slot& g : garage_) g = S_garage_slot{};
  for (uint32_t& id : garage_second_ids_) id = 0;
}

int32_t C_profile::GarageSlotOf(const C_actor* actor) const {
  // Without this test a null actor would match the first slot that has none.
  if (!actor) return -1;
  for (int32_t i = 0; i < kGarageSlots; ++i)
    if (garage_[i].actor == actor) return i;
  return -1;
}

void C_profile::Reset() {
  g_game_tables.Load();
  ResetBindings(kBindingsAll);
  ResetOptions(kOptionsAll);
  progress_.fill(0);
  ClearFlags(0xFFFFFFFFu);
  SetFlags(1);
  // The cameras are set after ResetOptions, because clearing the options record would undo them.
  options_.foot_camera_mode = 1;
  options_.car_camera_mode = 7;
  freeride_level_ = 0;
  car_mask_ = 0;
  // The selected header's name and number are not assigned here, so a save after a reset still
  // goes to the same profile file.
  ResetGameState();
}

void C_profile::ResetGameState() {
  last_stolen_car_ = nullptr;
  steal_mask_ = 0;
  ClearGarage();
  freeride_choice_ = 0;
}

void C_profile::UnlockCar(uint32_t car_id) {
  // Bits are only added here, and RemoveGarageCar does not take them back: a car stays unlocked
  // after it leaves the garage.
  unlock_flags_ |= g_game_tables.GetCar(car_id).unlock_bits;
}

bool C_profile::CanStealCar(const char* car_name) const {
  uint32_t row = car_name ? g_game_tables.FindCar(car_name) : 0;
  // One shared bit is enough: steal bits 4 with a mask of 5 give 4, so the car can be stolen; with
  // a mask of 3 they give 0. A null name is looked up as row 0.
  return (g_game_tables.GetCar(row).steal_bits & steal_mask_) != 0;
}

void C_profile::AddGarageCar(uint32_t car_index, uint32_t variant) {
  // Bits 16 to 23 are cleared before the id is stored: 0x12345678 would become 0x12005678.
  uint32_t id = MakeCarId(car_index, variant) & ~0x00FF0000u;
  for (S_garage_slot& g : garage_)
    if (g.car_id == 0 && !g.actor) {
      g.car_id = id;
      break;
    }
  // The unlock does not depend on finding a free slot: with a full garage, the car is not stored
  // but its bits are still set.
  UnlockCar(id);
}

uint32_t C_profile::RemoveGarageCar(const char* car_name, int32_t /*level*/) {
  uint32_t row = car_name ? g_game_tables.FindCar(car_name) : 0;
  for (S_garage_slot& g : garage_)
    if ((g.car_id & 0xFFFF) == row) {
      g.car_id = 0;
      g.actor = nullptr;
      break;
    }
  // The row is returned whether or not a slot held the car. The slots are compared by the low 16
  // bits of their id, so the upper bits play no part, and only the first match is emptied.
  return row;
}

void C_profile::ScanSaveSlots() {
  slots_.clear();
  for (int32_t i = 0; i < kSaveSlotCount; ++i) {
    // A slot counts only when the text database has a checkpoint text for it, so its file is not
    // even opened otherwise.
    if (!g_text_db.FindText(kCheckpointTextBase + static_cast<uint32_t>(i))) continue;
    C_save_stream stream;
    if (!stream.OpenRead(SaveSlotFileName(header_.number, i))) continue;
    std::vector<uint8_t> bytes;
    if (!ReadPiece(stream, bytes, S_slot_header::kSize)) continue;
    ByteReader in(bytes);
    S_slot_header h;
    h.Read(in);
    if (h.version != kSlotVersion) continue;
    // The file's name decides the slot number, not the header, because ReadSlotInfo builds the
    // name from this number again.
    h.slot = static_cast<uint32_t>(i);
    slots_.push_back(h);
  }
}

bool C_profile::ReadProfile() {
  const int32_t number = header_.number;
  const std::string file = ProfileFileName(number);
  // The damage report of an earlier call is cleared first, so afterwards it describes this file
  // alone. A file that cannot be opened leaves it empty, and the defaults are used.
  read_found_damage_ = false;
  damaged_kept_as_.clear();
  damage_.clear();
  bool loaded = false;
  bool keep_file = false;  // damaged: keep it before defaults are saved over it
  {
    // The stream lives only in this block, so it is gone before the rename below touches the same
    // file.
    C_save_stream stream;
    if (stream.OpenRead(file)) {
      std::vector<uint8_t> payload, piece;
      bool whole = true;
      for (size_t n : {size_t{S_profile_header::kSize}, size_t{kBindingCount * S_binding::kSize},
                       size_t{S_profile_options::kSize}, kProgressSize}) {
        whole = ReadPiece(stream, piece, n);
        // A short piece is added too before the loop stops, so the payload's size tells where the
        // file ends.
        payload.insert(payload.end(), piece.begin(), piece.end());
        if (!whole) break;
      }
      // Nothing may follow the progress block.
      uint8_t probe[4];
      const bool extra = whole && stream.Read(probe, sizeof probe) != 0;
      std::string why = extra ? "bytes follow the progress block" : "";
      // ParseProfile runs only on a payload of full length with nothing after it. For a cut file
      // why stays empty, and the message is filled in below.
      loaded = whole && !extra && ParseProfile(payload, number, why);
      if (!loaded) {
        // A profile just created holds its header alone, with magic and
        // version 0: that is a new profile, not a damaged one.
        ByteReader in(payload);
        S_profile_header h;
        h.Read(in);
        bool fresh = payload.size() == S_profile_header::kSize && h.magic == 0 && h.version == 0;
        keep_file = !fresh;
        read_found_damage_ = keep_file;
        if (keep_file) {
          if (why.empty())
            why = "the file is cut short at byte " +
                  std::to_string(kSaveStreamHeaderSize + payload.size());
          damage_ = why;
        }
      }
    }
  }
  if (loaded) {
    const S_binding& b29 = bindings_[kFixedBinding];
    // The search covers the on-foot and the driving bindings, as skip_m is kBindingCount. An
    // unbound 29 finds nothing and stays unbound.
    if (FindBinding(kFixedBinding, b29, false, kBindingCount) >= 0) {
      S_binding key{0, kBindKeyboard, kFixedBindingKey, 0};
      // With -1 only the on-foot bindings are searched. If one of them already uses the key, 29 is
      // left unbound rather than made a duplicate again.
      if (FindBinding(kFixedBinding, key, false, -1) < 0)
        bindings_[kFixedBinding] = key;
      else
        bindings_[kFixedBinding] = S_binding{};
    }
  } else {
    if (keep_file) {
      // Rename never overwrites: every earlier backup stays.
      PlainFiles& files = GetPlainFiles();
      // The first unused backup name gets one attempt. If the rename fails, or every name is in
      // use, damaged_kept_as_ stays empty, which tells the caller that no backup was made.
      for (int32_t n = 1; n <= kMaxProfileBackups; ++n) {
        const std::string backup = ProfileBackupFileName(number, n);
        if (files.Exists(backup)) continue;
        if (files.Rename(file, backup)) damaged_kept_as_ = backup;
        break;
      }
    }
    // The defaults are set in memory only; the file changes at the next SaveProfile.
    Reset();
  }
  return loaded;
}
