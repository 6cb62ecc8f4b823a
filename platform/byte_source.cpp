/*
 * Serves exact-length reads at any offset, from bytes held in memory or from a file opened through
 * the dta calls. Open measures the file once by seeking to its end, and ReadAt checks each request
 * against that size before it seeks and reads.
 */
#include "platform/byte_source.h"

#include <cstring>

#include "platform/vorpak.h"

bool SpanSource::ReadAt(uint64_t offset, void* out, size_t n) {
  // Subtracting after the offset test cannot wrap, as offset + n could. With 10 bytes, offset 8
  // and n 3 fail because 3 > 2.
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  if (n) std::memcpy(out, bytes_.data() + offset, n);
  return true;
}

ArchiveFileSource::~ArchiveFileSource() { Close(); }

bool ArchiveFileSource::Open(const char* name) {
  Close();
  if (!name || !*name) return false;
  int32_t h = dtaOpen(name, 0);
  if (h < 0) return false;
  int32_t end = dtaSeek(h, 0, 2);
  if (end < 0 || dtaSeek(h, 0, 0) != 0) {
    dtaClose(h);
    return false;
  }
  handle_ = h;
  size_ = static_cast<uint64_t>(end);
  return true;
}

void ArchiveFileSource::Close() {
  if (handle_ >= 0) dtaClose(handle_);
  handle_ = -1;
  size_ = 0;
}

bool ArchiveFileSource::ReadAt(uint64_t offset, void* out, size_t n) {
  if (handle_ < 0 || offset > size_ || n > size_ - offset) return false;
  if (n == 0) return true;
  if (n > INT32_MAX) return false;
  if (dtaSeek(handle_, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset))
    return false;
  return dtaRead(handle_, out, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
}
