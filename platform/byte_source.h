// Random access to the bytes of a file, so header parsers (textures, media) can
// be run on a file read through the archive layer or on bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class ByteSource {
public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads exactly n bytes at offset; false (nothing promised in out) when they
  // are not all there.
  virtual bool ReadAt(uint64_t offset, void* out, size_t n) = 0;
};

class SpanSource final : public ByteSource {
public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

private:
  std::span<const uint8_t> bytes_;
};

// A file opened by game name through dtaOpen; closed with the object.
class ArchiveFileSource final : public ByteSource {
public:
  ArchiveFileSource() = default;
  ~ArchiveFileSource() override;
  ArchiveFileSource(const ArchiveFileSource&) = delete;
  ArchiveFileSource& operator=(const ArchiveFileSource&) = delete;

  bool Open(const char* name);
  bool IsOpen() const { return handle_ >= 0; }
  void Close();
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* out, size_t n) override;

private:
  int32_t handle_ = -1;
  uint64_t size_ = 0;
};
