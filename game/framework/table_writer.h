// Writers of the game's table files, for tools that produce data and for
// tests that build their own: records of the definition tables, the car and
// player indices and the text database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/framework/car_index.h"

// One fixed-size record, zero-filled, with fields set at their offsets.
// Fields that do not fit the record are dropped.
class C_record_builder {
public:
  explicit C_record_builder(uint32_t size) : bytes_(size, 0) {}

  C_record_builder& U8(uint32_t offset, uint8_t v);
  C_record_builder& U32(uint32_t offset, uint32_t v);
  C_record_builder& S32(uint32_t offset, int32_t v) {
    return U32(offset, static_cast<uint32_t>(v));
  }
  C_record_builder& F32(uint32_t offset, float v);
  // The text cut to width and zero-padded: a text of width characters or
  // more is stored unterminated.
  C_record_builder& Text(uint32_t offset, uint32_t width, std::string_view text);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

// Joins records into a table file.
std::vector<uint8_t> JoinRecords(const std::vector<C_record_builder>& records);

std::vector<uint8_t> CarRecordBytes(const S_car_record& car);
std::vector<uint8_t> PlayerRecordBytes(const S_player_record& player);
std::vector<uint8_t> CarInfoBytes(const S_car_info& info);

// A text database file of the texts, entries sorted by id.
std::vector<uint8_t> BuildTextDb(std::vector<std::pair<uint32_t, std::string>> texts);
