// The data archive library: every data file of the game is read through these
// calls by a relative name such as "tables\carindex.def".
//
// Names: '\' and '/' are one separator, case is ignored, repeated separators
// fold. Registered archives are searched in registration order, then loose
// files below the data root (the working directory, i.e. the program folder).
// A name that would leave the root (absolute, a drive letter, a ".." element)
// is refused. Handles are signed 32-bit numbers, -1 meaning failure.
// The archive file format is described in docs/archive-format.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class vorpak_archive;

// Called once before the first archive is created.
void dtaSetDtaFirstForce();
// Registers an archive file (or a folder, which works as an archive too): an
// absolute host path as given, any other name below the data root. Returns
// none when it is missing or corrupt.
vorpak_archive* dtaCreate(const char* name);
// Why the last dtaCreate gave none: empty when there was nothing of that name
// (or it gave an archive), else what is wrong with it ("not an archive",
// "entry 3 (x.bin) lies outside the file", ...).
const std::string& dtaLastRefusal();
// Handle for reading, or -1 when no archive and no loose file holds the name.
int32_t dtaOpen(const char* name, uint32_t flags);
// Bytes read (fewer than asked at the end of the file), or -1 for a bad handle.
int32_t dtaRead(int32_t handle, void* buffer, int32_t count);
// New position, or -1. whence: 0 from the start, 1 from the current position, 2 from the end.
int32_t dtaSeek(int32_t handle, int32_t offset, int32_t whence);
void dtaClose(int32_t handle);
// Handle for a new file below the data root, or -1.
int32_t dtaOpenWrite(const char* name, uint32_t flags);
// Bytes written at the current position, or -1.
int32_t dtaWrite(int32_t handle, const void* data, int32_t count);

class vorpak_archive {
public:
  // Gives the archive its key pair; an archive written with a key only opens
  // its files once the matching pair is given.
  void SetKey(uint32_t key1, uint32_t key2);
  // True while the archive is keyed and has not been given its matching pair:
  // its files then read as missing.
  bool IsLocked() const;
  // Unregisters and destroys the archive; open handles into it fail from then on.
  void Release();

  const std::string& Path() const;

  struct Impl;
  Impl* impl_ = nullptr;

private:
  friend vorpak_archive* dtaCreate(const char*);
  friend vorpak_archive* dtaCreateInMemory(const char*, std::vector<uint8_t>);
  friend vorpak_archive* dtaCreateMemoryFolder(const char*,
                                               const std::map<std::string, std::vector<uint8_t>>&);
  vorpak_archive() = default;
  ~vorpak_archive();
};

// ---- archives held in memory (fuzz targets, tests): no disk in the loop ----
// Registers the image of a packed archive, checked as dtaCreate checks a file;
// name only labels it in messages. None when the image is corrupt.
vorpak_archive* dtaCreateInMemory(const char* name, std::vector<uint8_t> image);
// Registers named files held in memory as an archive, like a folder archive:
// names are game names (refused ones are skipped), the first of two names
// differing only in case wins.
vorpak_archive* dtaCreateMemoryFolder(const char* name,
                                      const std::map<std::string, std::vector<uint8_t>>& files);

// ---- our own helpers over the calls above ----
// Reads a whole file; false when it cannot be opened or read completely.
bool dtaReadWhole(const char* name, std::vector<uint8_t>& out);
// Releases every archive and closes every handle (shutdown and tests). The
// data root stays as it is.
void dtaResetAll();
// The folder that loose files and written files live below; "." (the working
// directory) unless a test or tool sets another.
void dtaSetDataRoot(const std::string& root);
const std::string& dtaDataRoot();
