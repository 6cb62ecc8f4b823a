// Definition tables: a file read whole as an array of fixed-size records with
// no header. The record count is the file size divided by the record size; a
// remainder is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Bounds-checked view of one record. Fields past the record's end read as 0
// (or an empty text); an empty view is a record of no bytes.
class C_def_record {
public:
  C_def_record() = default;
  C_def_record(const uint8_t* data, uint32_t size) : data_(data), size_(data ? size : 0) {}

  bool Valid() const { return data_ != nullptr; }
  const uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }

  uint8_t U8(uint32_t offset) const;
  uint16_t U16(uint32_t offset) const;
  uint32_t U32(uint32_t offset) const;
  int32_t S32(uint32_t offset) const { return static_cast<int32_t>(U32(offset)); }
  float F32(uint32_t offset) const;
  // A fixed-width text field: the characters before the first zero within the
  // width (and the record), so an unterminated field keeps all width characters.
  std::string_view Text(uint32_t offset, uint32_t width) const;

private:
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

class C_def_table {
public:
  explicit C_def_table(uint32_t record_size) : record_size_(record_size) {}

  // Replaces the table with a copy of the bytes.
  void Parse(std::span<const uint8_t> bytes);
  void Free();

  uint32_t Count() const { return count_; }
  uint32_t RecordSize() const { return record_size_; }
  // The first record's bytes (null when the table is empty).
  const uint8_t* Data() const { return count_ ? bytes_.data() : nullptr; }

  // The record, or an empty view out of range.
  C_def_record Record(uint32_t index) const;
  // The record, record 0 out of range, and a record of zeros when the table
  // is empty, so a fallback lookup never yields nothing.
  C_def_record RecordOrFirst(uint32_t index) const;

private:
  uint32_t record_size_;
  uint32_t count_ = 0;
  std::vector<uint8_t> bytes_;
};
