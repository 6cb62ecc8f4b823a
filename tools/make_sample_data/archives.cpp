// The archives: "archive" statements, placing every file of the data set in
// the archive that holds it, and writing the program folder (archives, logo
// clips, archive keys).
#include <algorithm>

#include "game/framework/setup_record.h"
#include "platform/media_file.h"
#include "platform/settings_store.h"
#include "tools/make_sample_data/data_set.h"

namespace fs = std::filesystem;

namespace sample_data {

// Statements must be read before Place and Write run, since both work from archives_. The archive
// is appended only after its last check, so while its own prefixes are read archives_ holds just
// the earlier ones.
void C_data_set::Archive(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(3, 3, true);
  S_archive archive;
  archive.name = a.Text(0);
  const std::string lower = LowerName(archive.name);
  if (std::none_of(std::begin(kArchiveNames), std::end(kArchiveNames),
                   [&](const char* k) { return lower == k; }))
    a.Bad(archive.name + " is not one of the game's archives");
  // Names are compared in lower case because Write names the file that way: two spellings of one
  // name would write the same file twice.
  for (const S_archive& other : archives_)
    if (LowerName(other.name) == lower) a.Bad(archive.name + " is given twice");
  archive.key = {a.U32(1), a.U32(2)};
  for (const S_y3d_node& c : n.children) {
    C_args h(src, c);
    if (c.key != "holds") h.Bad("is not a statement of an archive");
    h.Expect(1, 8);
    for (size_t i = 0; i < h.Count(); ++i) {
      // Prefixes are kept in lower case without ending slashes, because Place compares them with
      // the lower-case keys of files_ and adds the "/" itself: "Cars/" is stored as "cars".
      std::string prefix = LowerName(h.Text(i));
      while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
      if (prefix.empty()) h.Bad("needs a file or folder name");
      // Only an equal prefix clashes. "cars" in one archive and "cars/wheels" in another may stand
      // together, and Place settles which of them gets a file.
      for (const S_archive& other : archives_)
        for (const std::string& p : other.holds)
          if (p == prefix) h.Bad(prefix + " is held by " + other.name + " already");
      archive.holds.push_back(prefix);
    }
  }
  archives_.push_back(std::move(archive));
}

// The longest matching prefix wins, whatever the order of the archives: with "cars" (4) and
// "cars/wheels" (11), "cars/wheels/a.y3d" goes to the second. Matching up to the "/" keeps
// "cars2/b.y3d" out of "cars". Entries are appended, so a second run would list each file twice.
void C_data_set::Place() {
  for (auto& [lower, file] : files_) {
    S_archive* best = nullptr;
    size_t best_length = 0;
    for (S_archive& archive : archives_)
      for (const std::string& prefix : archive.holds)
        if ((lower == prefix || lower.compare(0, prefix.size() + 1, prefix + "/") == 0) &&
            prefix.size() > best_length) {
          best = &archive;
          best_length = prefix.size();
        }
    if (!best) Fail("dataset.txt: no archive holds " + file.first);
    best->entries.push_back({file.first, file.second});
  }
}

// Place must have run before, or the archives are written without entries.
void C_data_set::Write(const fs::path& program_folder) const {
  std::error_code ec;
  fs::create_directories(program_folder, ec);
  // create_directories also returns false for a folder that exists already, so the folder itself
  // is tested instead of the result.
  if (!fs::is_directory(program_folder)) Fail("cannot make the folder " + program_folder.string());
  // The game keeps its profiles and save games there and expects it to exist.
  const fs::path saves = program_folder / "savegame";
  fs::create_directories(saves, ec);
  if (!fs::is_directory(saves)) Fail("cannot make the folder " + saves.string());
  S_archive_key keys[kArchiveCount];
  for (const S_archive& archive : archives_) {
    std::string error;
    const std::string lower = LowerName(archive.name);
    const std::string path = (program_folder / lower).string();
    if (!vorpak_writer::WriteArchive(path, archive.entries,
                                     vorpak_writer::KeyPair{archive.key.key1, archive.key.key2},
                                     &error))
      Fail("cannot write " + path + ": " + error);
    // The slot follows the name's position in kArchiveNames, not the order of the statements; an
    // archive without a statement leaves its slot at the default key.
    for (int i = 0; i < kArchiveCount; ++i)
      if (lower == kArchiveNames[i]) keys[i] = archive.key;
  }
  // An archive the description leaves out must not linger from an earlier set.
  for (const char* name : kArchiveNames)
    if (std::none_of(archives_.begin(), archives_.end(),
                     [&](const S_archive& a) { return LowerName(a.name) == name; }))
      fs::remove(program_folder / name, ec);
  for (const S_logo& logo : logos_) {
    std::string error;
    const std::string path = (program_folder / (logo.name + ".avi")).string();
    if (!vorpak_writer::WriteFileAtomic(
            path, WriteMediaHeader(logo.length_ms, logo.width, logo.height), &error))
      Fail("cannot write " + path + ": " + error);
  }
  FileSettingsStore store((program_folder / "registry").string());
  if (!store.Write(kSetupKeyPath, kArchiveKeysValueName, ArchiveKeysBytes(keys)))
    Fail("cannot store the archive keys below " + store.Folder());
}

}  // namespace sample_data
