/*
 * Serves typed fields from fixed-size records kept in one byte buffer. Parse copies the file's
 * bytes and trims them to whole records, and the lookups return views that point into that buffer.
 * A view owns nothing, so it must not be used after a later Parse or Free of its table.
 */
#include "game/framework/def_table.h"

#include <cstring>

#include "platform/bytes.h"

namespace {
// Room for the largest record of the game's tables (materials, 368 bytes).
constexpr uint32_t kZeroRecordSize = 512;
// Static storage keeps the view returned for an empty table valid.
const uint8_t kZeroRecord[kZeroRecordSize] = {};
}  // namespace

uint8_t C_def_record::U8(uint32_t offset) const { return offset < size_ ? data_[offset] : 0; }

uint16_t C_def_record::U16(uint32_t offset) const {
  // The offset is compared first because the unsigned subtraction would wrap: in a 188-byte
  // record, offset 190 would seem to leave billions of bytes. Offset 187 leaves one byte and reads
  // as 0.
  if (offset > size_ || size_ - offset < 2) return 0;
  return ByteReader(data_ + offset, 2).U16();
}

uint32_t C_def_record::U32(uint32_t offset) const {
  if (offset > size_ || size_ - offset < 4) return 0;
  return ByteReader(data_ + offset, 4).U32();
}

float C_def_record::F32(uint32_t offset) const {
  if (offset > size_ || size_ - offset < 4) return 0.0f;
  return ByteReader(data_ + offset, 4).F32();
}

std::string_view C_def_record::Text(uint32_t offset, uint32_t width) const {
  if (offset >= size_) return {};
  uint32_t avail = size_ - offset;
  if (width > avail) width = avail;
  const char* p = reinterpret_cast<const char*>(data_ + offset);
  const void* zero = std::memchr(p, 0, width);
  return std::string_view(p, zero ? static_cast<const char*>(zero) - p : width);
}

void C_def_table::Parse(std::span<const uint8_t> bytes) {
  bytes_.assign(bytes.begin(), bytes.end());
  // A record size of 0 gives an empty table instead of a division by zero. With 188-byte records,
  // 400 bytes give 2 records and are trimmed to 376.
  count_ = record_size_ ? static_cast<uint32_t>(bytes_.size() / record_size_) : 0;
  bytes_.resize(static_cast<size_t>(count_) * record_size_);
}

void C_def_table::Free() {
  // Swapping with a temporary gives the memory back, which clear() need not do.
  std::vector<uint8_t>().swap(bytes_);
  count_ = 0;
}

C_def_record C_def_table::Record(uint32_t index) const {
  if (index >= count_) return {};
  return C_def_record(bytes_.data() + static_cast<size_t>(index) * record_size_, record_size_);
}

C_def_record C_def_table::RecordOrFirst(uint32_t index) const {
  if (count_ == 0)
    return C_def_record(kZeroRecord,
                        record_size_ < kZeroRecordSize ? record_size_ : kZeroRecordSize);
  return Record(index < count_ ? index : 0);
}
