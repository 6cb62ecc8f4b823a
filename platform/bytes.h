// Bounds-checked little-endian reading and writing of binary data.
//
// Every binary format of the game (archives, chunk files, tables, graphs, save
// blobs, records) goes through these two classes, field by field. A read past
// the end never touches memory outside the span: it marks the reader failed and
// yields zeros, so a parser can read a whole record and check Ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteReader {
public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return pos_ >= size_; }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Data() const { return data_; }
  // Marks the reader failed, e.g. when a parser finds a value out of range.
  void Fail() { ok_ = false; }

  // Moves to an absolute position; a position past the end fails.
  bool Seek(size_t pos) {
    if (pos > size_) return Failed();
    pos_ = pos;
    return true;
  }
  bool Skip(size_t n) {
    if (n > Remaining()) return Failed();
    pos_ += n;
    return true;
  }
  // True when n more bytes can be read.
  bool Has(size_t n) const { return ok_ && n <= Remaining(); }

  uint8_t U8() {
    uint8_t v = 0;
    Read(&v, 1);
    return v;
  }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    uint8_t b[2] = {};
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    uint8_t b[4] = {};
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  int32_t S32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() {
    uint64_t lo = U32();
    uint64_t hi = U32();
    return lo | (hi << 32);
  }
  float F32() {
    uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  bool Bool8() { return U8() != 0; }
  // A field of a record that grew over versions: read when the rest holds it
  // whole, otherwise it keeps its value.
  void ReadIfWhole(float& v) {
    if (Has(4)) v = F32();
  }
  void ReadIfWhole(uint32_t& v) {
    if (Has(4)) v = U32();
  }
  void ReadIfWhole(uint8_t& v) {
    if (Has(1)) v = U8();
  }

  // Copies n bytes out; on failure the destination is zero-filled.
  bool Read(void* out, size_t n) {
    if (n == 0) return ok_;
    if (!Has(n)) {
      std::memset(out, 0, n);
      pos_ = size_;
      return Failed();
    }
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  // A view of the next n bytes, advancing past them; empty on failure.
  std::span<const uint8_t> Bytes(size_t n) {
    if (!Has(n)) {
      pos_ = size_;
      Failed();
      return {};
    }
    std::span<const uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
  }
  // A sub-reader over the next n bytes, advancing past them.
  ByteReader Sub(size_t n) {
    auto s = Bytes(n);
    ByteReader r(s.data(), s.size());
    if (!ok_) r.ok_ = false;
    return r;
  }
  // A fixed-width text field: reads exactly width bytes and keeps the characters
  // before the first zero. An unterminated field keeps all width characters.
  std::string FixedString(size_t width) {
    auto s = Bytes(width);
    size_t len = 0;
    while (len < s.size() && s[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(s.data()), len);
  }
  // A zero-terminated text of at most max_len characters (terminator not
  // counted). Fails when no terminator lies within reach.
  std::string CString(size_t max_len = SIZE_MAX) {
    size_t limit = Remaining();
    for (size_t i = 0; i < limit; ++i) {
      if (data_[pos_ + i] == 0) {
        if (i > max_len) break;
        std::string s(reinterpret_cast<const char*>(data_ + pos_), i);
        pos_ += i + 1;
        return s;
      }
    }
    pos_ = size_;
    Failed();
    return {};
  }

private:
  bool Failed() {
    ok_ = false;
    return false;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
public:
  const std::vector<uint8_t>& Data() const { return buf_; }
  std::vector<uint8_t>&& Take() { return std::move(buf_); }
  size_t Size() const { return buf_.size(); }

  void U8(uint8_t v) { buf_.push_back(v); }
  void S8(int8_t v) { U8(static_cast<uint8_t>(v)); }
  void U16(uint16_t v) {
    buf_.push_back(static_cast<uint8_t>(v));
    buf_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void S16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Bool8(bool b) { U8(b ? 1 : 0); }
  void Bytes(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    buf_.insert(buf_.end(), p, p + n);
  }
  void Bytes(std::span<const uint8_t> s) { Bytes(s.data(), s.size()); }
  // Exactly width bytes: the text cut to width, zero-padded.
  void FixedString(std::string_view s, size_t width) {
    size_t n = s.size() < width ? s.size() : width;
    Bytes(s.data(), n);
    buf_.insert(buf_.end(), width - n, 0);
  }
  // The text and a terminating zero.
  void CString(std::string_view s) {
    Bytes(s.data(), s.size());
    U8(0);
  }
  void Zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }

  // Overwrites an already written 16- or 32-bit field (sizes filled in later).
  void PatchU16(size_t at, uint16_t v) {
    if (at + 2 > buf_.size()) return;
    buf_[at] = static_cast<uint8_t>(v);
    buf_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PatchU32(size_t at, uint32_t v) {
    if (at + 4 > buf_.size()) return;
    for (int i = 0; i < 4; ++i) buf_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

private:
  std::vector<uint8_t> buf_;
};
