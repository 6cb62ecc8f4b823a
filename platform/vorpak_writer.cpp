/*
 * Packs named byte blocks, or the files of a folder, into one archive image and puts it on disk in
 * a single step. Data flows from ReadFolder's entries through Build, which lays out header, name
 * table and file data in memory, to WriteFileAtomic. Each stage reports failure through its return
 * value and an optional message, and the next stage runs only after success, so a refused name or
 * unreadable file stops the work before the target path is touched.
 */
#include "platform/vorpak_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

#include "platform/bytes.h"
#include "platform/host_path.h"
#include "platform/vorpak_format.h"

namespace vorpak_writer {
namespace {

namespace fmt = vorpak_format;
namespace fs = std::filesystem;

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Takes the size by seeking to the end, then reads that many bytes in one go; a short read sets
// the stream's fail state and returns false. An empty file succeeds with no read.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
  return static_cast<bool>(in);
}

}  // namespace

bool Build(const std::vector<Entry>& entries, const std::optional<KeyPair>& key,
           std::vector<uint8_t>& out, std::string* error) {
  // The first pass checks all entries and adds up the table size, which must be known before the
  // first offset can be written. out is assigned only at the end, so a failure leaves it as it
  // was.
  std::vector<std::string> names;
  names.reserve(entries.size());
  std::unordered_set<std::string> keys;
  uint64_t table_size = 0;
  for (const Entry& e : entries) {
    auto name = host_path::Normalise(e.name);
    if (!name) return Fail(error, "refused name \"" + e.name + "\"");
    if (name->size() > fmt::kMaxNameLength)
      return Fail(error, "name longer than " + std::to_string(fmt::kMaxNameLength) +
                             " characters: " + *name);
    if (!keys.insert(host_path::Key(*name)).second) return Fail(error, "duplicate name " + *name);
    if (e.bytes.size() > fmt::kMaxEntrySize) return Fail(error, "file too large: " + *name);
    // Offset, size, name and closing zero: a five-character name takes 8 + 4 + 5 + 1 = 18 bytes.
    table_size += 8 + 4 + name->size() + 1;
    names.push_back(std::move(*name));
  }
  if (table_size > UINT32_MAX || entries.size() > UINT32_MAX) return Fail(error, "too many files");

  ByteWriter w;
  w.Bytes(fmt::kMagic, sizeof fmt::kMagic);
  w.U16(fmt::kVersion);
  w.U16(key ? fmt::kFlagKeyed : 0);
  w.U32(static_cast<uint32_t>(entries.size()));
  w.U32(static_cast<uint32_t>(table_size));
  w.U64(key ? fmt::KeyCheck(key->key1, key->key2) : 0);
  // Offsets count from the start of the archive. With names "a" and "bc" the table is 14 + 15 = 29
  // bytes, so the first file starts at 28 + 29 = 57 and, if it holds 10 bytes, the second at 67.
  uint64_t offset = fmt::kHeaderSize + table_size;
  for (size_t i = 0; i < entries.size(); ++i) {
    w.U64(offset);
    w.U32(static_cast<uint32_t>(entries[i].bytes.size()));
    w.CString(names[i]);
    offset += entries[i].bytes.size();
  }
  // The data must follow in table order and without gaps, or the offsets above would not match.
  for (const Entry& e : entries) w.Bytes(e.bytes.data(), e.bytes.size());
  out = w.Take();
  return true;
}

bool ReadFolder(const std::string& folder, std::vector<Entry>& out, std::string* error,
                const std::string& skip_path) {
  out.clear();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail(error, "not a folder: " + folder);
  std::vector<fmt::FolderFile> files;
  std::vector<std::string> refused;
  if (!fmt::ListFolder(folder, files, refused, error)) return false;
  if (!refused.empty())
    return Fail(error, "file name not usable in an archive: " + refused.front());
  // Both paths are made canonical so that different spellings of one file compare equal; the weak
  // form also accepts a path that does not exist yet.
  const fs::path skip = skip_path.empty() ? fs::path() : fs::weakly_canonical(skip_path, ec);
  for (const auto& f : files) {
    if (!skip.empty() && fs::weakly_canonical(f.host_path, ec) == skip) continue;
    Entry e;
    e.name = f.name;
    if (!ReadHostFile(f.host_path, e.bytes)) return Fail(error, "cannot read " + f.host_path);
    out.push_back(std::move(e));
  }
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error) {
  // A name in the same folder keeps the rename within one directory, and the process id keeps two
  // processes from sharing a temporary file.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(error, "cannot create " + tmp + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is repeated, and a partial one continues from done.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // The message is taken first because close and unlink may change errno.
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return Fail(error, "cannot write " + tmp + ": " + why);
    }
    done += static_cast<size_t>(r);
  }
  // The data is flushed before the rename puts it under the final name. close stands first in the
  // test below so that the descriptor is closed even when the flush failed.
  const bool synced = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !synced) {
    ::unlink(tmp.c_str());
    return Fail(error, "cannot write " + tmp);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return Fail(error, "cannot rename " + tmp + " to " + path + ": " + why);
  }
  return true;
}

bool WriteArchive(const std::string& path, const std::vector<Entry>& entries,
                  const std::optional<KeyPair>& key, std::string* error) {
  std::vector<uint8_t> image;
  return Build(entries, key, image, error) && WriteFileAtomic(path, image, error);
}

bool PackFolder(const std::string& folder, const std::string& path,
                const std::optional<KeyPair>& key, std::string* error, size_t* count) {
  std::vector<Entry> entries;
  // The target is passed as the path to skip, so packing again into the same folder does not pack
  // the previous archive.
  if (!ReadFolder(folder, entries, error, path)) return false;
  if (!WriteArchive(path, entries, key, error)) return false;
  if (count) *count = entries.size();
  return true;
}

}  // namespace vorpak_writer
