// The data set's top level: dataset.txt and the files it includes, the checks
// across the whole description, and the summary line.
#include "tools/make_sample_data/data_set.h"

#include <algorithm>
#include <cctype>

#include "platform/media_file.h"

namespace sample_data {

// Reads the description from dataset.txt, hands each statement to the method for its kind, and
// collects the results in the members they share. Build drives this: TopLevel walks the statements
// and goes into included files, then come the checks that need the whole description, then the
// version files, and Place comes last. AddFile guards the shared file map against two files with
// one name, and Summary reports the totals from the archives, logos, sounds and missions.
void C_data_set::AddFile(const std::string& name, std::vector<uint8_t> bytes,
                         const std::string& where) {
  // The lower-case key makes names that differ only in case collide: "Tables\A.bin" and
  // "tables\a.bin" count as one file. The name stored with the bytes comes from GameName, not from
  // this key.
  const std::string key = LowerName(name);
  if (files_.count(key)) Fail(where + ": the file " + name + " is made twice");
  files_[key] = {GameName(name), std::move(bytes)};
}

void C_data_set::Build() {
  const S_source src = desc_.Parse("dataset.txt");
  // Entered before reading starts, so an include of dataset.txt itself is refused as a repeat
  // instead of recursing.
  included_.insert("dataset.txt");
  TopLevel(src, true);
  if (language_.empty()) Fail("dataset.txt: no language");
  // Checked only now because texts may stand before the language statement or in an included file.
  if (!text_languages_.count(language_))
    Fail("dataset.txt: no texts of the language \"" + language_ + "\"");
  for (int i = 0; i < kArchiveCount; ++i) {
    if (i == kOptionalArchive) continue;
    // Only the described archive's name is lowered, so an entry of kArchiveNames has to be lower
    // case to be found.
    const bool found = std::any_of(archives_.begin(), archives_.end(), [&](const S_archive& a) {
      return LowerName(a.name) == kArchiveNames[i];
    });
    if (!found) Fail(std::string("dataset.txt: the archive ") + kArchiveNames[i] + " is missing");
  }
  if (std::none_of(missions_.begin(), missions_.end(),
                   [](const S_mission_summary& m) { return m.name == kMenuMission; }))
    Fail(std::string("dataset.txt: the menu mission ") + kMenuMission + " is missing");
  // A patch that names no program of the data set would never apply.
  for (const S_patch_target& t : patch_targets_) {
    // Targets wait until all statements are read, so a patch file may be described before the
    // mission it changes. Case is ignored for both the mission and the program.
    auto m = std::find_if(missions_.begin(), missions_.end(), [&](const S_mission_summary& s) {
      return LowerName(s.name) == LowerName(t.mission);
    });
    // The next check dereferences m, so this relies on Fail not returning.
    if (m == missions_.end())
      Fail(t.where + ": names no mission of the data set: \"" + t.mission + "\"");
    if (!m->program_names.count(LowerName(t.program)))
      Fail(t.where + ": names no program of " + m->name + ": \"" + t.program + "\"");
  }
  // Just the two letters, with no terminator: "en" becomes the bytes 0x65 0x6E. Both version files
  // get the same content.
  const std::vector<uint8_t> code(language_.begin(), language_.end());
  AddFile(kMasterVersionFile, code, "dataset.txt");
  AddFile(kPatchVersionFile, code, "dataset.txt");
  // Has to stay last: a file added after placing would not be among those it works on.
  Place();
}

void C_data_set::TopLevel(const S_source& src, bool in_dataset) {
  for (const S_y3d_node& n : src.doc.body) {
    C_args a(src, n);
    // As include is one of these, an included file cannot include another, and nesting stops at
    // one level.
    const bool dataset_only = n.key == "language" || n.key == "archive" || n.key == "logo" ||
                              n.key == "mission" || n.key == "include";
    if (dataset_only && !in_dataset) a.Bad("belongs in dataset.txt");
    if (n.key == "language") {
      a.Expect(1, 1);
      const std::string& code = a.Text(0);
      // The size is tested first, so both characters exist when read. The casts matter because
      // islower is undefined for negative char values other than EOF.
      if (code.size() != 2 || !std::islower(static_cast<unsigned char>(code[0])) ||
          !std::islower(static_cast<unsigned char>(code[1])))
        a.Bad("needs a code of two lower-case letters");
      // An accepted code is never empty, so a non-empty member means the statement was already
      // seen.
      if (!language_.empty()) a.Bad("given twice");
      language_ = code;
    } else if (n.key == "archive") {
      Archive(src, n);
    } else if (n.key == "logo") {
      a.Expect(4, 4);
      // The limits also keep the casts lossless: 4096 fits easily in 16 bits.
      S_logo logo{a.Text(0), static_cast<uint32_t>(a.Whole(1, 1, kMaxMediaLengthMs)),
                  static_cast<uint16_t>(a.Whole(2, 1, 4096)),
                  static_cast<uint16_t>(a.Whole(3, 1, 4096))};
      if (!IsPlainName(logo.name)) a.Bad("needs a plain name");
      // Names differing only in case count as the same logo; the list still keeps the spelling
      // given.
      for (const S_logo& other : logos_)
        if (LowerName(other.name) == LowerName(logo.name))
          a.Bad("\"" + logo.name + "\" is given twice");
      logos_.push_back(logo);
    } else if (n.key == "include") {
      a.Expect(1, 1);
      const std::string& file = a.Text(0);
      // insert reports whether the name was new. Names are compared exactly as written, without
      // lowering their case.
      if (!included_.insert(file).second) a.Bad("includes " + file + " a second time");
      TopLevel(desc_.Parse(file), false);
    } else if (n.key == "mission") {
      Mission(src, n);
    } else if (n.key == "table") {
      Table(src, n);
    } else if (n.key == "texts") {
      Texts(src, n);
    } else if (n.key == "model") {
      Model(src, n);
    } else if (n.key == "sound") {
      Sound(src, n);
    } else if (n.key == "lipsync") {
      LipSync(src, n);
    } else if (n.key == "soundtable") {
      SoundTable(src, n);
    } else if (n.key == "effects") {
      EffectTable(src, n);
    } else if (n.key == "patchfile") {
      PatchFile(src, n);
    } else if (n.key == "taxipassenger") {
      TaxiPassenger(src, n);
    } else if (n.key == "font") {
      Font(src, n);
    } else if (n.key == "langrecord") {
      LanguageRecord(src, n);
    } else if (n.key == "texture") {
      Texture(src, n);
    } else if (n.key == "hudpicture") {
      HudPicture(src, n);
    } else if (n.key == "mappicture") {
      MapPicture(src, n);
    } else if (n.key == "tyres") {
      Tyres(src, n);
    } else if (n.key == "vehicles") {
      Vehicles(src, n);
    } else if (n.key == "steamboats") {
      Steamboats(src, n);
    } else if (n.key == "animation") {
      Animation(src, n);
    } else if (n.key == "motion") {
      Motion(src, n);
    } else if (n.key == "recording") {
      Recording(src, n);
    } else if (n.key == "menu") {
      Menu(src, n);
    } else {
      a.Bad("is not a statement of the description");
    }
  }
}

// Files are counted from the archives' entries rather than from files_, so the number covers only
// what the archives hold at the time of the call. Each mission adds a part such as " 00menu (3
// actors, 2 programs)", in the order of missions_.
std::string C_data_set::Summary() const {
  size_t files = 0;
  for (const S_archive& a : archives_) files += a.entries.size();
  std::string text = std::to_string(archives_.size()) + " archives with " + std::to_string(files) +
                     " files, " + std::to_string(logos_.size()) + " logo clips, " +
                     std::to_string(sounds_) + " sounds; missions";
  for (const S_mission_summary& m : missions_)
    text += " " + m.name + " (" + std::to_string(m.actors) + " actors, " +
            std::to_string(m.programs) + " programs)";
  return text;
}

}  // namespace sample_data
