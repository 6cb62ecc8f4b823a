// The game's own plain files (profiles, save games, race records) below the
// program folder, named the game's way: "savegame\kavra000.sav".
//
// '\' and '/' are one separator and existing names match without regard to
// case (platform/host_path.h); a name that would leave the root is refused.
// Nothing here goes through the data archives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class FileMode {
  kRead,     // an existing file, read only
  kWrite,    // created or emptied, written in place
  kReplace,  // written to a temporary file that replaces the old one at Close
};

enum class SeekFrom { kStart, kCurrent, kEnd };

// An open file. Move-only; the destructor closes it as Close does.
class PlainFile {
public:
  PlainFile() = default;
  PlainFile(PlainFile&& other) noexcept;
  PlainFile& operator=(PlainFile&& other) noexcept;
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;
  ~PlainFile();

  bool IsOpen() const { return file_ != nullptr || memory_; }
  // Bytes read; fewer than n at the end of the file or on an error.
  size_t Read(void* buffer, size_t n);
  // Bytes written; a short write marks the file failed.
  size_t Write(const void* data, size_t n);
  bool Seek(int64_t offset, SeekFrom from);
  // Current position, -1 when not open.
  int64_t Tell();
  // Closes the file. A replacement takes the old file's place only when every
  // write succeeded and reached the disk; otherwise the old file stays as it
  // was. False when anything failed (or nothing was open).
  bool Close();
  // Closes without committing: a replacement is dropped, the old file stays.
  void Discard();

  // The shared contents of a MemoryPlainFiles: key -> name as given and bytes.
  struct MemoryEntry {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  using MemoryMap = std::map<std::string, MemoryEntry>;

private:
  friend class PlainFiles;
  friend class MemoryPlainFiles;
  void Reset();

  // A file of a MemoryPlainFiles: a private copy of its bytes, handed to the
  // map under memory_key_ at Close (kWrite always, kReplace when nothing failed).
  bool memory_ = false;
  std::vector<uint8_t> memory_bytes_;
  size_t memory_pos_ = 0;
  std::shared_ptr<MemoryMap> memory_map_;
  std::string memory_key_, memory_name_;

  FILE* file_ = nullptr;
  FileMode mode_ = FileMode::kRead;
  bool failed_ = false;
  std::string temp_path_;   // kReplace: the temporary file
  std::string final_path_;  // kReplace: the name it takes at Close
};

struct FolderEntry {
  std::string name;  // as stored on disk
  bool is_folder = false;
  uint64_t size = 0;
};

class PlainFiles {
public:
  // Largest file ReadAll takes unless the caller says otherwise.
  static constexpr size_t kDefaultMaxRead = 64u << 20;

  // Files below root; an empty root follows the program folder in use.
  explicit PlainFiles(std::string root = {});
  virtual ~PlainFiles() = default;
  virtual std::string Root() const;

  // Host path of an existing file or folder; nullopt when missing or refused.
  virtual std::optional<std::string> Find(std::string_view name) const;
  bool Exists(std::string_view name) const { return Find(name).has_value(); }

  // Not open when the name is refused, a folder, or (kRead) missing, or when a
  // folder on the way (kWrite, kReplace) does not exist.
  virtual PlainFile Open(std::string_view name, FileMode mode) const;
  // The whole file; false when missing, refused, not a plain file, larger than
  // max_size or unreadable.
  virtual bool ReadAll(std::string_view name, std::vector<uint8_t>& out,
                       size_t max_size = kDefaultMaxRead) const;
  // Writes the whole file atomically (temporary file, flush to disk, rename).
  virtual bool Replace(std::string_view name, std::span<const uint8_t> data) const;
  // Deletes a file (never a folder); false when missing.
  virtual bool Delete(std::string_view name) const;
  // Renames a file or folder; false when the source is missing or the target
  // name is taken (nothing is overwritten).
  virtual bool Rename(std::string_view from, std::string_view to) const;
  // Creates the folder and any missing folder above it; an existing folder is fine.
  virtual bool CreateFolder(std::string_view name) const;
  // The entries of a folder ("" is the root) whose names match the pattern,
  // sorted by name; false when the folder is missing or refused.
  virtual bool List(std::string_view folder, std::string_view pattern,
                    std::vector<FolderEntry>& out) const;
  // Removes the temporary files that a process which no longer runs left in
  // the folder and the folders below it (a crash between writing and
  // renaming); the number removed.
  int RemoveStaleTemporaryFiles(std::string_view folder) const;

private:
  std::string root_;
};

// In memory, for fuzz targets and tests: the same naming rules (names match
// without regard to case, a name that would leave the root is refused), no
// disk in the loop. Folders are implicit: every folder exists, and one is
// listed when a file lies below it. Find gives the normalised name.
class MemoryPlainFiles final : public PlainFiles {
public:
  MemoryPlainFiles();
  std::string Root() const override { return {}; }
  std::optional<std::string> Find(std::string_view name) const override;
  PlainFile Open(std::string_view name, FileMode mode) const override;
  bool ReadAll(std::string_view name, std::vector<uint8_t>& out,
               size_t max_size = kDefaultMaxRead) const override;
  bool Replace(std::string_view name, std::span<const uint8_t> data) const override;
  bool Delete(std::string_view name) const override;
  bool Rename(std::string_view from, std::string_view to) const override;
  bool CreateFolder(std::string_view name) const override;
  bool List(std::string_view folder, std::string_view pattern,
            std::vector<FolderEntry>& out) const override;

  // Puts a file in place (creating or replacing it); false for a refused name.
  bool Put(std::string_view name, std::vector<uint8_t> bytes);
  void Clear() { files_->clear(); }
  size_t FileCount() const { return files_->size(); }

private:
  std::shared_ptr<PlainFile::MemoryMap> files_;
};

// The files in use (below the program folder unless a test installs another);
// nullptr restores the default.
PlainFiles& GetPlainFiles();
void SetPlainFiles(PlainFiles* files);

// '*' matches any run of characters, '?' any one; letters match without case.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Host-level helpers, shared with the settings store.
namespace host_file {
// Names of temporary files begin with this; listings leave them out.
inline constexpr std::string_view kTempPrefix = ".kavra-tmp-";
// Reads a plain file whole; false when missing, not a plain file, larger than
// max_size or unreadable.
bool ReadAll(const std::string& path, std::vector<uint8_t>& out, size_t max_size);
// Writes a temporary file beside path, flushes it to disk and renames it over
// path; on any failure path keeps its old content and the temporary file goes.
bool WriteAtomically(const std::string& path, std::span<const uint8_t> data);
// Creates base when missing, then every missing folder of path below it.
bool MakeFolders(const std::string& base, const std::string& path);
// True for a temporary file's name (".kavra-tmp-<pid>-<n>") whose process no
// longer runs. Names of another form, and this process's own, are not stale.
bool IsStaleTempName(std::string_view name);
// Removes the stale temporary files (plain files only) in folder and up to
// eight levels of folders below it, without following links; the number removed.
int RemoveStaleTemps(const std::string& folder);
}  // namespace host_file
