// The car index, the player index and the car encyclopedia.
//
// A car id is the car index row in bits 0 to 15 and the variant (which of the
// car's model files is used) from bit 24; bits 16 to 23 are 0. Every lookup
// takes the row from the id's low 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/framework/item_tables.h"  // S_bit_sets, TestBitInSets

class C_actor;

extern const char kCarIndexFile[];     // "tables\carindex.def"
extern const char kPlayerIndexFile[];  // "tables\playerindex.def"
extern const char kCarInfoFile[];      // "tables\carcyclopedia.def"

constexpr uint32_t kCarRecordSize = 168;
constexpr uint32_t kPlayerRecordSize = 36;
constexpr uint32_t kCarInfoRecordSize = 204;

// Field offsets of a car index record (S_car_record).
namespace car_field {
constexpr uint32_t kName = 0, kWreckModel = 32, kEffectName = 64, kMenuName = 96;
constexpr uint32_t kNameWidth = 32;  // every text field
constexpr uint32_t kGroupBits = 128, kUnlockBits = 132, kClassBits = 136, kStealBits = 140;
constexpr uint32_t kTakeTime = 144, kValue148 = 148, kParam = 152, kValue156 = 156;
constexpr uint32_t kFlagBits = 160, kClassRow = 164;
}  // namespace car_field

// Field offsets of a player index record (S_player_record).
namespace player_field {
constexpr uint32_t kName = 0;
constexpr uint32_t kNameWidth = 32;
constexpr uint32_t kValue = 32;
}  // namespace player_field

// Field offsets of a car encyclopedia record (S_car_info), in bytes.
namespace car_info_field {
constexpr uint32_t kVariantCount = 168;
constexpr uint32_t kInfoBits = 176;
constexpr uint32_t kVariantValues = 180;  // five u32
constexpr uint32_t kVariantValueCount = 5;
constexpr uint32_t kDescriptionText = 200;
}  // namespace car_info_field

inline uint32_t MakeCarId(uint32_t index, uint32_t variant) {
  return (index & 0xffff) | (variant << 24);
}
// The three-part form some callers use; the middle part is always 0.
inline uint32_t MakeCarId(uint32_t index, uint32_t /*middle*/, uint32_t variant) {
  return MakeCarId(index, variant);
}

// Car index record (168 bytes). Texts are fixed 32-byte fields; a name that
// fills its field arrives unterminated and is kept whole here.
struct S_car_record {
  char name[33];         // 0: base of the model file names, key of name searches
  char wreck_model[33];  // 32: model of the burnt-out wreck
  char effect_name[33];  // 64: handed to the mission's frame-effect service
  char menu_name[33];    // 96: the name menus and messages show
  uint32_t group_bits;   // 128: listed by ListCars
  uint32_t unlock_bits;  // 132: TestCarFlagsA, the profile's unlock word
  uint32_t class_bits;   // 136: TestCarFlagsB, ListCarsByMask
  uint32_t steal_bits;   // 140: tested against the profile's steal mask
  uint32_t take_time;    // 144: ms the player needs to take the car
  uint32_t value148;
  uint32_t param;  // 152: read by traffic (GetCarParam)
  uint32_t value156;
  uint32_t flag_bits;  // 160: TestCarFlagsC
  uint32_t class_row;  // 164

  static S_car_record FromBytes(std::span<const uint8_t, kCarRecordSize> bytes);
};

// Player index record (36 bytes): the figure's model name and a bit word.
struct S_player_record {
  char name[33];
  uint32_t value;
};

// Car encyclopedia record (204 bytes, 51 words); the encyclopedia screen reads
// the words this class does not name.
struct S_car_info {
  uint32_t words[kCarInfoRecordSize / 4];

  uint32_t VariantCount() const { return words[car_info_field::kVariantCount / 4]; }
  // Listed by ListCarInfo.
  uint32_t InfoBits() const { return words[car_info_field::kInfoBits / 4]; }
  // v 0 to 4.
  uint32_t VariantValue(uint32_t v) const { return words[car_info_field::kVariantValues / 4 + v]; }
  uint32_t DescriptionText() const { return words[car_info_field::kDescriptionText / 4]; }
};

class C_game_tables {
public:
  C_game_tables();

  // Reads the car index and the player index whole; a file that cannot be
  // read leaves its table as it was.
  void Load();
  // The in-memory halves of Load: replace a table with the records of the bytes.
  void ParseCarIndex(std::span<const uint8_t> bytes);
  void ParsePlayerIndex(std::span<const uint8_t> bytes);

  uint32_t CarCount() const { return static_cast<uint32_t>(cars_.size()); }
  uint32_t PlayerCount() const { return static_cast<uint32_t>(players_.size()); }

  // The row; row 0 when out of range; a built-in record named "none" when no
  // car index is loaded.
  const S_car_record& GetCar(uint32_t id) const;
  // The menu name, or "Car out of range".
  const char* GetCarModel(uint32_t id) const;
  // "%s%02d.y3d" with the car name and the variant (+10 for the alternative
  // model); false when the row is out of range or the buffer too small.
  bool GetCarModelFile(uint32_t id, char* buffer, size_t buffer_size, bool alternative) const;
  // Each out is optional and set to 0 first; false when the row is out of
  // range. The middle part is always 0; a variant above 4 gives 0.
  bool SplitCarId(uint32_t id, uint32_t* index, uint32_t* middle, uint32_t* variant) const;

  // Row whose name equals the name without regard to case, searched from row
  // 1; 0 when none.
  uint32_t FindCar(const char* name) const;
  uint32_t CarIdByName(const char* name, uint32_t variant = 0) const {
    return MakeCarId(FindCar(name), variant);
  }
  // "models\car02.y3d" -> the row of "car", variant 2. Names shorter than 7
  // or longer than 31 characters give 0; a variant digit above 4 gives 0.
  uint32_t CarIndexFromFileName(const char* file_name, uint32_t* variant) const;
  // The car id of a model file name (what CarIdOfActor reads from the actor's
  // model frame).
  uint32_t CarIdOfModelFile(const char* file_name) const;
  // The car id of a car actor, from the file name of its model frame; 0 for none.
  uint32_t CarIdOfActor(const C_actor* actor) const;

  // The wreck model text (offset 32) and the frame-effect text (offset 64) of
  // the row found by name; a leading "FMV" is ignored. Null when none.
  const char* GetWreckModel(const char* name) const;
  const char* FindCarByModel(const char* name) const;
  // Offset 152 of the row found by name, 0 when none.
  uint32_t GetCarParam(const char* name) const;
  // Offset 144 of the row found by name, 15000 when none.
  uint32_t GetCarTime(const char* name) const;
  uint32_t GetCarMaskB(uint32_t id) const;

  // (word & mask) != 0 for offsets 132, 136 and 160; false out of range.
  bool TestCarFlagsA(uint32_t id, uint32_t mask) const;
  bool TestCarFlagsB(uint32_t id, uint32_t mask) const;
  bool TestCarFlagsC(uint32_t id, uint32_t mask) const;

  // Rows whose group word has bit (bit mod 32) set, in table order, only
  // those TestBitInSets(sets, row, 0) accepts when sets are given. The list
  // is emptied first; returns its size.
  uint32_t ListCars(uint32_t bit, std::vector<uint32_t>& out,
                    const S_bit_sets* sets = nullptr) const;
  // The same over the class word & mask.
  uint32_t ListCarsByMask(uint32_t mask, std::vector<uint32_t>& out,
                          const S_bit_sets* sets = nullptr) const;

  // The player record's name, "" out of range.
  const char* GetPlayerModel(uint32_t index) const;
  // The value of the player row found by name (without regard to case), 0 when none.
  uint32_t GetPlayerValue(const char* name) const;
  // Player rows whose value & mask is non-zero; returns the count.
  uint32_t ListPlayers(uint32_t mask, std::vector<uint32_t>& out) const;

  // Takes one use of the encyclopedia; the first user reads it. A missing
  // file leaves no records and no use.
  void LoadCarInfo();
  void ParseCarInfo(std::span<const uint8_t> bytes);
  // Drops one use; the table is freed at 0. Never goes below 0.
  void FreeCarInfo();
  int32_t CarInfoUses() const { return car_info_uses_; }
  uint32_t CarInfoCount() const { return static_cast<uint32_t>(car_info_.size()); }

  // The encyclopedia record of the id's row, or null.
  const S_car_info* GetCarInfo(uint32_t id) const;
  // A variant's value: the variant argument, or the id's when it is 0, picks
  // words 1 to 4 of the five, anything else the first. 0 when none.
  uint32_t GetCarInfoValue(uint32_t id, uint32_t variant) const;
  // The number of variants - 1; 0 when unset or out of range.
  uint32_t GetCarInfoLink(uint32_t id) const;
  // Encyclopedia rows whose info bits & mask is non-zero; returns the count.
  uint32_t ListCarInfo(uint32_t mask, std::vector<uint32_t>& out) const;
  // 0 stays 0; a row out of range gives 0; a variant not below the
  // encyclopedia's variant count clears the upper 16 bits.
  void ValidateCarId(uint32_t& id) const;

  // Names some callers use for the operations above.
  uint32_t GetBreakInTime(const char* name) const { return GetCarTime(name); }
  uint32_t GetCarClassMask(uint32_t id) const { return GetCarMaskB(id); }
  uint32_t ListCarsByClass(uint32_t mask, std::vector<uint32_t>& out,
                           const S_bit_sets* sets = nullptr) const {
    return ListCarsByMask(mask, out, sets);
  }
  uint32_t ListCarsByInfoMask(uint32_t mask, std::vector<uint32_t>& out) const {
    return ListCarInfo(mask, out);
  }
  uint32_t CollectPlayerIndex(uint32_t mask, std::vector<uint32_t>& out) const {
    return ListPlayers(mask, out);
  }

private:
  const S_car_record* Row(uint32_t id) const;
  const S_car_record* RowByName(const char* name) const;  // FMV-stripped search
  void ReleaseCarInfo();

  std::vector<S_car_record> cars_;
  std::vector<S_player_record> players_;
  S_car_record none_record_;
  int32_t car_info_uses_ = 0;
  std::vector<S_car_info> car_info_;
};

extern C_game_tables g_game_tables;
