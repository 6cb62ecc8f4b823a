// C_profile: the player's profiles (name, bindings, options, progress and
// unlocks, one file each in "savegame"), the save slots of the current
// profile with its garage, and the checkpoint saves and loads of the game.
// One global object, g_profile.
//
// Files: "savegame\kavra%03d.sav" (profile 0..31) and
// "savegame\kavra%03d.%03d" (profile, save slot 0..599), both written through
// C_save_stream. Every write goes to a temporary file first, so a failed write
// leaves the old file as it was and is reported to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/framework/binding.h"

class ByteReader;
class ByteWriter;
class C_actor;
class C_save_stream;

inline constexpr uint32_t kProfileMagic = 0x50726F66;
inline constexpr uint32_t kProfileVersion = 1;
inline constexpr int32_t kMaxProfiles = 32;
inline constexpr int32_t kBindingCount = 60;
// Bindings below this serve the character on foot, the rest driving.
inline constexpr int32_t kFirstDrivingBinding = 33;
inline constexpr size_t kProgressSize = 156;
// The ranges a profile's fields are checked against on load.
inline constexpr uint32_t kMaxFreerideLevel = 0xFFFF;  // a small number the menus compare
inline constexpr uint32_t kMaxBindingDevices = 16;     // input devices a binding can name
inline constexpr int32_t kFirstFootCamera = 1, kLastFootCamera = 3;
inline constexpr int32_t kFirstCarCamera = 7, kLastCarCamera = 15;
inline constexpr uint32_t kCrosshairCount = 3;

inline constexpr uint32_t kSlotMagic = 0x47766153;
inline constexpr uint32_t kSlotVersion = 16;
inline constexpr int32_t kSaveSlotCount = 600;
inline constexpr int32_t kGarageSlots = 25;
// The first text id of the checkpoint names: slot n is named by text 5000 + n.
inline constexpr uint32_t kCheckpointTextBase = 5000;

// Header of a profile file (84 bytes); the profile list holds one per file.
struct S_profile_header {
  uint32_t magic = 0;
  uint32_t version = 0;
  int32_t number = 0;
  uint32_t word12 = 0;
  char name[32] = {};         // at most 31 characters and a terminator
  uint8_t reserved[20] = {};  // written back as read
  uint32_t freeride_level = 0;
  uint32_t car_mask = 0;  // one bit per letter, bit 0 for 'A'
  uint32_t word76 = 0;
  uint32_t unlock_flags = 0;

  static constexpr uint32_t kSize = 84;
  // A name filling its field is cut to 31 characters.
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
  void SetName(std::string_view text);
};

// The options block (92 bytes). The comments give each field's offset in it.
struct S_profile_options {
  float steer_linearity = 0;      // 0: the player's car
  float screen_values[4] = {};    // 4..16: the options screen and the camera
  float control_values[3] = {};   // 20..28: look sensitivity X and Y, and a third control value
  float sound_volume = 0;         // 32
  float music_volume = 0;         // 36
  float vehicle_sound_level = 0;  // 40: relative to the sound volume
  float speech_volume = 0;        // 44
  int32_t foot_camera_mode = 0;   // 48: remembered on-foot camera, 1..3
  int32_t car_camera_mode = 0;    // 52: remembered car camera, 7..15
  float gamma = 0;                // 56
  float ff_gains[5] = {};         // 60..76: driving force-feedback gains
  float hit_jump_value = 0;       // 80: read by the human hit and jump code
  uint32_t hud_value = 0;         // 84: read by the HUD
  uint8_t switches[4] = {};       // 88..91: read by the HUD, the player and the camera

  static constexpr uint32_t kSize = 92;
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
};

// Header of a save game (24 bytes); the slot list holds one per file.
struct S_slot_header {
  uint32_t magic = 0;
  uint32_t version = 0;
  uint32_t slot = 0;
  uint32_t word12 = 0;
  uint32_t word16 = 0;
  uint32_t checkpoint_text = 0;  // text id of the checkpoint that was saved

  static constexpr uint32_t kSize = 24;
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
};

// What the load screen shows of a save game (32 bytes).
struct S_slot_info {
  uint32_t slot = 0;
  uint32_t word4 = 0;
  uint32_t time = 0;     // hour << 16 | minute << 8 | second
  uint32_t date = 0;     // year << 16 | month << 8 | day
  uint32_t health = 0;   // the player's health in percent
  uint32_t play_ms = 0;  // playing time
  uint32_t word24 = 0;
  uint32_t steal_mask = 0;

  static constexpr uint32_t kSize = 32;
  void Read(ByteReader& in);
  void Write(ByteWriter& out) const;
};

struct S_garage_slot {
  uint32_t car_id = 0;
  C_actor* actor = nullptr;
};

// Option groups of ResetOptions and ApplyOptions, binding groups of
// ResetBindings.
enum : uint32_t {
  kOptionsSound = 0x1,
  kOptionsMusic = 0x2,
  kOptionsControls = 0x4,  // ResetOptions: the controller group; ApplyOptions: gamma
  kOptionsVolumes = 0x8,   // ResetOptions: volumes and gamma; ApplyOptions: force feedback
  kOptionsVehicleSound = 0x20,
  kOptionsZero = 0x80,
  kOptionsAll = 0xFFFF,
};
enum : uint32_t {
  kBindingsOnFoot = 0x1,
  kBindingsDriving = 0x2,
  kBindingsZero = 0x80,
  kBindingsAll = 0xFFFF,
};

// The text id of binding n's name; 100 outside 0..59.
uint32_t BindingNameId(int32_t n);
// The default of binding n (none for 32 and outside 0..59).
S_binding DefaultBinding(int32_t n);
// The 256 entries of the gamma ramp for a gamma option value; the same entries
// serve red, green and blue.
std::array<uint16_t, 256> MakeGammaRamp(float gamma);

// The folder of profiles and save games.
inline constexpr char kSaveFolder[] = "savegame";
// "savegame\kavra%03d.sav" and "savegame\kavra%03d.%03d".
std::string ProfileFileName(int32_t profile);
std::string SaveSlotFileName(int32_t profile, int32_t slot);
// Where the n-th profile that failed to load is kept: "savegame\kavra%03d.bak"
// for the first, "savegame\kavra%03d.%d.bak" for n = 2 and up.
std::string ProfileBackupFileName(int32_t profile, int32_t n = 1);
// Backups past this many are not made (the damaged file is then left in place).
inline constexpr int32_t kMaxProfileBackups = 999;

class C_profile {
public:
  C_profile();
  ~C_profile();
  C_profile(const C_profile&) = delete;
  C_profile& operator=(const C_profile&) = delete;

  // ---- profiles ----
  void Reset();
  void ResetBindings(uint32_t flags);
  void ResetOptions(uint32_t flags);
  void ApplyBindings();
  void ApplyOptions(uint32_t flags);

  void ScanProfiles();
  void SelectProfile(int32_t i);
  void ClearProfileList() { profiles_.clear(); }
  int32_t NumProfiles() const { return static_cast<int32_t>(profiles_.size()); }
  const std::vector<S_profile_header>& GetProfiles() const { return profiles_; }
  // False for a name already listed (without regard to case), when all 32
  // numbers are taken, or when the file cannot be written.
  bool CreateProfile(std::string_view name);
  // Whether a listed profile has the name (without regard to case).
  bool NameTaken(std::string_view name) const;
  // The number a new profile gets: the lowest that no listed profile and no
  // file on disk holds (kMaxProfiles when none is left).
  int32_t NextProfileNumber() const;
  void DeleteProfile(int32_t i);
  // Reads the profile file: true when it loaded; otherwise the defaults are
  // in place. A damaged file is renamed to the first free backup name before
  // anything can be saved over it; earlier backups stay.
  bool ReadProfile();
  // Whether the last ReadProfile met a damaged file, and the backup it was
  // kept as (empty when it could not be renamed).
  bool ReadFoundDamage() const { return read_found_damage_; }
  const std::string& DamagedKeptAs() const { return damaged_kept_as_; }
  // What of that file could not be read and where ("option 9 (sound volume)
  // at byte 856 is 3e+12, outside 0 to 1").
  const std::string& Damage() const { return damage_; }
  // ReadProfile, then the bindings (when read), options and free-ride
  // settings take effect in the game.
  bool LoadProfile();
  // False when the file could not be written (the old file then stays).
  bool SaveProfile();
  void ShutdownFree();

  // ---- bindings ----
  void SetBinding(int32_t n, uint16_t kind, uint16_t code, uint32_t device, uint32_t direction);
  void SetAxisBinding(int32_t n, const S_binding& input);
  int32_t FindBinding(int32_t skip_n, const S_binding& input, bool any_direction,
                      int32_t skip_m) const;
  void UnbindInput(int32_t n, const S_binding& input, bool any_direction);
  // The name the key-capture screen knows it by.
  void ClearBindingDuplicates(int32_t n, const S_binding& input, bool any_direction) {
    UnbindInput(n, input, any_direction);
  }
  const S_binding& GetBinding(int32_t n) const;
  S_binding* Bindings() { return bindings_; }

  // ---- flags and masks ----
  void SetFlags(uint32_t mask) { unlock_flags_ |= mask; }
  void ClearFlags(uint32_t mask) { unlock_flags_ &= ~mask; }
  uint32_t GetCarUnlockMask() const { return unlock_flags_; }
  void UnlockCar(uint32_t car_id);
  void EnableSteal(char letter) { steal_mask_ |= LetterBit(letter); }
  void EnableCar(char letter) { car_mask_ |= LetterBit(letter); }
  bool CanStealCar(const char* car_name) const;
  uint32_t GetStealMask() const { return steal_mask_; }
  void SetStealMask(uint32_t mask) { steal_mask_ = mask; }
  uint32_t GetCarMask() const { return car_mask_; }
  void SetCarMask(uint32_t mask) { car_mask_ = mask; }
  uint32_t GetFreerideLevel() const { return freeride_level_; }
  void SetFreerideLevel(uint32_t level) { freeride_level_ = level; }
  void ApplyFreerideTraffic();
  static uint32_t LetterBit(char letter);

  // ---- objective marks ----
  void AddMark(uint32_t text_id);
  void RemoveMark(uint32_t text_id);
  void ClearMarks() { marks_.clear(); }
  void ShowMarks();
  void ShowObjectives() { ShowMarks(); }
  const std::vector<uint32_t>& GetMarks() const { return marks_; }
  void SetMissionNameId(uint32_t text_id) { mission_name_id_ = text_id; }
  uint32_t GetMissionNameId() const { return mission_name_id_; }

  // ---- save slots ----
  void ScanSaveSlots();
  void ClearSlotList() { slots_.clear(); }
  void SelectSlot(int32_t i);
  void SelectSaveSlot(int32_t i) { SelectSlot(i); }
  int32_t GetSaveSlot() const { return static_cast<int32_t>(current_slot_.slot); }
  void NewSlot(int32_t n);
  // False for a slot outside the list or a file that cannot be read.
  bool ReadSlotInfo(int32_t i, S_slot_header* header, S_slot_info* info) const;
  const std::vector<S_slot_header>& GetSlots() const { return slots_; }
  const S_slot_header& GetCurrentSlot() const { return current_slot_; }

  // ---- saving and loading games ----
  // False when nothing was saved (a skipped checkpoint included).
  bool CheckpointSave(uint32_t text_id, bool full, bool show_message);
  // False when the file could not be written whole; the old file then stays.
  bool SaveGame(bool full);
  // Writes the actor's record and blob; false for an actor without a frame
  // or a failed blob.
  bool WriteActorRecord(C_save_stream& stream, C_actor* actor);
  // False when the save could not be read: the running mission is kept and
  // the player is told. Also false (and told) when the saved mission did not
  // load: then no mission runs.
  bool LoadGame();
  void ResetGameState();
  bool GetSkipNextCheckpoint() const { return skip_next_checkpoint_ != 0; }
  void SetSkipNextCheckpoint(bool on) { skip_next_checkpoint_ = on ? 1 : 0; }
  uint32_t GetCheckpointText() const { return checkpoint_text_; }

  // ---- garage (game/ui/garage.cpp: the mission's garage cars and screens) ----
  void ClearGarage();
  void AddGarageCar(uint32_t car_index, uint32_t variant);
  void AddGarageActor(C_actor* car);
  uint32_t RemoveGarageCar(const char* car_name, int32_t level);
  // Every mission start: places the garage cars on the parking places of the
  // mission's garage zone.
  void SpawnGarageCars();
  // Every mission end: takes the cars standing in the zone into the garage;
  // the cars of the keep list stay in the world.
  void StoreGarageCars(const std::vector<C_actor*>& keep);
  // The script's garage manager: the player marks cars to be scrapped.
  void RunGarageManager();
  // Nothing while somebody sits in the car.
  void ScrapGarageCar(C_actor* car);
  bool IsGarageCar(const C_actor* actor) const { return GarageSlotOf(actor) >= 0; }
  // The garage slot holding the actor, or -1.
  int32_t GarageSlotOf(const C_actor* actor) const;
  S_garage_slot* Garage() { return garage_; }
  uint32_t* GarageSecondIds() { return garage_second_ids_; }
  void SetLastStolenCar(C_actor* car) { last_stolen_car_ = car; }
  C_actor* GetLastStolenCar() const { return last_stolen_car_; }
  // The car the garage manager does not let the player scrap.
  void SetProtectedCar(C_actor* car) { protected_car_ = car; }
  C_actor* GetProtectedCar() const { return protected_car_; }
  void SetAddLastStolen() { add_last_stolen_request_ = 1; }
  void SetGarageShow() { show_garage_request_ = 1; }
  // An actor that goes leaves no pointer in the garage.
  void ForgetActor(const C_actor* actor);
  uint8_t add_last_stolen_request_ = 0;
  uint8_t show_garage_request_ = 0;
  uint8_t freeride_choice_ = 0;  // the free-ride choice flag kept in save games

  // ---- the current profile ----
  S_profile_header& Header() { return header_; }
  const S_profile_header& Header() const { return header_; }
  S_profile_options& Options() { return options_; }
  const S_profile_options& Options() const { return options_; }
  std::array<uint8_t, kProgressSize>& Progress() { return progress_; }

  // Set when the player quit from the profile screen.
  bool quit_from_profile_screen = false;

private:
  // The payload of a profile file; false when it is not a complete profile or
  // a field lies outside its range, with what and at which byte of the file
  // in why.
  bool ParseProfile(const std::vector<uint8_t>& payload, int32_t number, std::string& why);
  // Writes the current profile to its file.
  bool WriteProfileFile(int32_t number, bool header_only);

  std::vector<S_profile_header> profiles_;
  std::vector<S_slot_header> slots_;
  S_profile_header header_;
  S_slot_header current_slot_;
  uint32_t unlock_flags_ = 0;
  uint32_t steal_mask_ = 0;
  uint32_t car_mask_ = 0;
  S_garage_slot garage_[kGarageSlots];
  uint32_t garage_second_ids_[kGarageSlots] = {};
  uint32_t checkpoint_text_ = 0;
  uint8_t skip_next_checkpoint_ = 0;
  std::vector<uint32_t> marks_;
  C_actor* last_stolen_car_ = nullptr;
  C_actor* protected_car_ = nullptr;
  uint32_t freeride_level_ = 0;
  S_binding bindings_[kBindingCount];
  S_profile_options options_;
  std::array<uint8_t, kProgressSize> progress_{};
  uint32_t mission_name_id_ = 0;
  bool read_found_damage_ = false;
  std::string damaged_kept_as_;
  std::string damage_;  // what of the damaged file could not be read
};

extern C_profile g_profile;

// The profile screens: at start-up, and again after every game. False when
// the player quit.
bool ProfileSelect();
bool ProfileReselect();
