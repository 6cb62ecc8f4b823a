/*
 * Builds the game's binary tables in memory, lowest byte first. A record builder starts as zeros
 * at its full size and is patched at given offsets, while the functions for car and player data
 * append fields through a ByteWriter, so there the order of the calls is the layout. JoinRecords
 * puts builders end to end with no header or padding between them.
 */
#include "game/framework/table_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace {
bool Fits(const std::vector<uint8_t>& b, uint32_t offset, uint32_t n) {
  // The first test keeps the unsigned subtraction from wrapping, and no sum is formed that could
  // overflow: with 8 bytes, offset 6 and n 4, the 2 bytes left are too few.
  return offset <= b.size() && b.size() - offset >= n;
}
}  // namespace

C_record_builder& C_record_builder::U8(uint32_t offset, uint8_t v) {
  if (Fits(bytes_, offset, 1)) bytes_[offset] = v;
  return *this;
}

C_record_builder& C_record_builder::U32(uint32_t offset, uint32_t v) {
  // A value that would cross the end is dropped whole, never written in part.
  if (Fits(bytes_, offset, 4))
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  return *this;
}

C_record_builder& C_record_builder::F32(uint32_t offset, float v) {
  uint32_t u;
  // Copies the bit pattern, where a cast would turn 1.5 into 1.
  std::memcpy(&u, &v, 4);
  return U32(offset, u);
}

C_record_builder& C_record_builder::Text(uint32_t offset, uint32_t width, std::string_view text) {
  if (!Fits(bytes_, offset, width)) return *this;
  ByteWriter w;
  w.FixedString(text, width);
  std::copy(w.Data().begin(), w.Data().end(), bytes_.begin() + offset);
  return *this;
}

std::vector<uint8_t> JoinRecords(const std::vector<C_record_builder>& records) {
  std::vector<uint8_t> out;
  for (const auto& r : records) out.insert(out.end(), r.Bytes().begin(), r.Bytes().end());
  return out;
}

std::vector<uint8_t> CarRecordBytes(const S_car_record& car) {
  ByteWriter w;
  w.FixedString(car.name, 32);
  w.FixedString(car.wreck_model, 32);
  w.FixedString(car.effect_name, 32);
  w.FixedString(car.menu_name, 32);
  for (uint32_t v : {car.group_bits, car.unlock_bits, car.class_bits, car.steal_bits, car.take_time,
                     car.value148, car.param, car.value156, car.flag_bits, car.class_row})
    w.U32(v);
  return w.Take();
}

std::vector<uint8_t> PlayerRecordBytes(const S_player_record& player) {
  ByteWriter w;
  w.FixedString(player.name, 32);
  w.U32(player.value);
  return w.Take();
}

std::vector<uint8_t> CarInfoBytes(const S_car_info& info) {
  ByteWriter w;
  for (uint32_t v : info.words) w.U32(v);
  return w.Take();
}

std::vector<uint8_t> BuildTextDb(std::vector<std::pair<uint32_t, std::string>> texts) {
  // Lookup is a binary search by id, so the entries must ascend. Texts sharing an id keep the
  // order given.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  ByteWriter w;
  w.U32(static_cast<uint32_t>(texts.size()));
  w.U32(0);
  // Texts follow the 8-byte header and 8 bytes per entry: with 2 entries the first starts at 24,
  // and if it is "abc" the next starts at 28.
  uint32_t offset = 8 + 8 * static_cast<uint32_t>(texts.size());
  for (const auto& [id, text] : texts) {
    w.U32(id);
    w.U32(offset);
    offset += static_cast<uint32_t>(text.size()) + 1;
  }
  for (const auto& t : texts) w.CString(t.second);
  return w.Take();
}
