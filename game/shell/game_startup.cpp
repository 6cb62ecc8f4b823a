/*
 * Brings the engine up in a fixed order and takes it down again. GameStartup registers the data
 * archives, unlocks them with the stored keys, checks that master and patch data share a language,
 * then starts graphics, sound, the 3D driver, the world and input, and ends at the profile choice.
 * Each step leans on earlier ones: the language files are read through the archives, and sound is
 * given the graphics window. The engine objects sit in shared global pointers, which GameShutdown
 * releases and sets to null.
 */
#include "game/shell/game_startup.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "game/shell/frame_loop.h"
#include "game/shell/game_resources.h"
#include "game/shell/game_setup.h"
#include "game/shell/shell_services.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/engine_result.h"
#include "platform/host_path.h"
#include "platform/sound_output.h"
#include "platform/vorpak.h"

// The position in this list is the archive's index in g_archives, in the stored keys and in the
// constants for the optional and second-look archives, so reordering it means changing all of
// those.
const char* const kArchiveNames[kArchiveCount] = {
    "a8.dta", "b8.dta", "a2.dta", "a6.dta", "a0.dta", "a1.dta", "a3.dta",
    "ac.dta", "a4.dta", "aa.dta", "a5.dta", "a7.dta", "a9.dta", "ab.dta",
};

const char kArchiveKeysValueName[] = "VX3D_keys";

const char kMasterVersionFile[] = "tables\\version.txt";
const char kPatchVersionFile[] = "patch\\version.txt";
const char kInitErrorCaption[] = "Init error";
// Worked out by GameStartup after the keys are set: true when at least one registered archive
// still reports itself locked.
bool g_archives_locked = false;

namespace {

// Engine result texts by the code's low bits (1 to 0x15).
const char* const kEngineErrorTexts[] = {
    "No file...",         "Out of memory...",     "Bad texture format...", "Bad texture...",
    "Generic...",         "Object not found...",  "Invalid param...",      "Not loaded...",
    "Not initialized...", "File corupted...",     "No file 1...",          "Cyclic link...",
    "Canceled...",        "Unsupported...",       "No 3D hardware...",     "Buffer lost...",
    "User break...",      "File system error...", "Bad file version...",   "Bad file time...",
    "Out of limit...",
};

void InitErrorBox(const std::string& text) {
  dbgError("GameStartup: %s", text.c_str());
  Shell().ShowBox(nullptr, text, kInitErrorCaption, BoxButtons::kOk, BoxIcon::kError);
}

// The first two bytes of a language file; "??" when it does not open.
void ReadLanguageCode(const char* file, char (&code)[2]) {
  C_shell_services& s = Shell();
  // Set first, so a file that does not open yields a code that can still be compared and printed.
  code[0] = code[1] = '?';
  int32_t handle = s.DtaOpen(file, 0);
  if (handle < 0) return;
  s.DtaRead(handle, code, 2);
  s.DtaClose(handle);
}

void ReleaseArchives() {
  C_shell_services& s = Shell();
  for (vorpak_archive*& archive : g_archives) {
    if (archive) s.ArchiveRelease(archive);
    // The loop variable is a reference, so this empties the slot in g_archives itself and a second
    // call releases nothing.
    archive = nullptr;
  }
}

// Packs the two letters with the first in the high byte: "CZ" is lowered to "cz" and gives 0x637A.
// A file that does not open or is shorter than two bytes gives 0x656E, "en".
uint16_t LanguageFromVersionFile() {
  C_shell_services& s = Shell();
  int32_t handle = s.DtaOpen(kMasterVersionFile, 0);
  if (handle < 0) return 0x656E;
  unsigned char code[2] = {};
  int32_t got = s.DtaRead(handle, code, 2);
  s.DtaClose(handle);
  if (got != 2) return 0x656E;
  for (unsigned char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  return static_cast<uint16_t>(code[0] << 8 | code[1]);
}

}  // namespace

// Takes 14 pairs of 32-bit numbers in kArchiveNames order. The size has to match exactly;
// otherwise it returns false and out is left unset, so callers must check the result before using
// the keys.
bool ParseArchiveKeys(const std::vector<uint8_t>& bytes, S_archive_key (&out)[kArchiveCount]) {
  if (bytes.size() != kArchiveKeysSize) return false;
  ByteReader in(bytes.data(), bytes.size());
  for (S_archive_key& key : out) {
    key.key1 = in.U32();
    key.key2 = in.U32();
  }
  return true;
}

// The reverse of ParseArchiveKeys: same order, key1 before key2.
std::vector<uint8_t> ArchiveKeysBytes(const S_archive_key (&keys)[kArchiveCount]) {
  ByteWriter out;
  for (const S_archive_key& key : keys) {
    out.U32(key.key1);
    out.U32(key.key2);
  }
  return out.Data();
}

std::string EngineErrorText(int32_t code, int32_t context) {
  char text[128];
  const auto bits = static_cast<uint32_t>(code);
  // The low 16 bits count from 1, so the table index is one less. Code 0x80000002 with context
  // 4200 gives "error: #4202" and "Out of memory...". The upper limit 0x15 equals the table's 21
  // entries and has to grow with it.
  if (bits >= 0x80000001u && bits <= 0x80000015u) {
    std::snprintf(text, sizeof text, "error: #%i\r\n%s",
                  static_cast<int>(context + (bits & 0xFFFF)),
                  kEngineErrorTexts[(bits & 0xFFFF) - 1]);
  } else {
    std::snprintf(text, sizeof text, "error: 0x%08X\r\nUnknown graph init error...",
                  static_cast<unsigned>(bits));
  }
  return text;
}

void EngineErrorBox(int32_t code, int32_t context) { InitErrorBox(EngineErrorText(code, context)); }

int ShowMessageBox(const char* text, const char* caption, int kind) {
  static const BoxButtons kKinds[] = {BoxButtons::kOk, BoxButtons::kYesNo, BoxButtons::kYesNoCancel,
                                      BoxButtons::kRetryCancel, BoxButtons::kOkCancel};
  C_shell_services& s = Shell();
  // A kind outside 0 to 4 falls back to a plain OK box instead of reading past the table.
  BoxButtons buttons = kind >= 0 && kind < 5 ? kKinds[kind] : BoxButtons::kOk;
  const void* owner = g_ygraph ? s.GraphGetHWND(g_ygraph) : nullptr;
  // Yes and Retry give 1, No gives 0 and Cancel gives 2. An OK press lands in the default, so with
  // the OK/Cancel kind agreement comes back as -1, not 1.
  switch (s.ShowBox(owner, text ? text : "", caption ? caption : "", buttons, BoxIcon::kNone)) {
    case BoxAnswer::kYes:
    case BoxAnswer::kRetry: return 1;
    case BoxAnswer::kNo: return 0;
    case BoxAnswer::kCancel: return 2;
    default: return -1;
  }
}

int LoadResString(InstanceHandle, unsigned id, char* buffer, int size) {
  return Shell().LoadString(id, buffer, size);
}

void SetWindowIcon(InstanceHandle, void* window) {
  C_shell_services& s = Shell();
  const IconResource* icon = s.LoadIcon(kWindowIconId);
  // Without an icon resource the window class keeps the icon it has.
  if (icon) s.SetClassIcon(window, icon);
}

// Looks in the program folder first, then in a KavraGame folder on each volume root, and takes the
// first file that opens. On false, out_path is left as it was.
bool LocateDataFile(const char* name, std::string& out_path) {
  if (!name || !*name) return false;
  C_shell_services& s = Shell();
  // The program folder is the data root of the run.
  if (auto here = host_path::Resolve(dtaDataRoot(), name); here && s.OpenForRead(*here)) {
    // The name goes out as given, not resolved, the same form in which GameStartup passes archive
    // names to DtaCreate.
    out_path = name;
    return true;
  }
  const std::string relative = std::string("KavraGame/") + name;
  for (const std::string& root : s.VolumeRoots()) {
    auto found = host_path::Resolve(root, relative);
    if (!found || !s.OpenForRead(*found)) continue;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(*found, ec);
    // When the absolute path cannot be formed, the path as found is still usable and is returned
    // instead.
    out_path = ec ? *found : absolute.lexically_normal().string();
    return true;
  }
  return false;
}

// Walks the list from its end, as the check in GameStartup does, so with two archives missing both
// name the later one. It looks only for presence; a damaged archive is found out when GameStartup
// opens it.
const char* MissingDataArchive() {
  for (int i = kArchiveCount; i-- > 0;) {
    if (i == kOptionalArchive) continue;
    std::string path;
    auto here = host_path::Resolve(dtaDataRoot(), kArchiveNames[i]);
    std::error_code ec;
    // The error code overload does not throw; a path that cannot be examined counts as not
    // existing.
    if (here && std::filesystem::exists(*here, ec)) continue;
    // This archive may lie on another volume, so it is missing only when LocateDataFile fails too.
    if (i == kSecondLookArchive && LocateDataFile(kArchiveNames[i], path)) continue;
    return kArchiveNames[i];
  }
  return nullptr;
}

void MissingArchiveBox(const char* name) {
  InitErrorBox(std::string("error: #3075\r\nFile  \"") + name + "\"  not found...");
}

// On false a box has already told the player why. A true return can still carry quit, and GameMain
// then shuts down without opening the menu.
bool GameStartup(InstanceHandle instance, bool& quit) {
  C_shell_services& s = Shell();
  quit = false;

  // Data archives.
  s.DtaSetDtaFirstForce();
  // Why an archive gave none: empty for a missing file.
  std::string refused[kArchiveCount];
  for (int i = 0; i < kArchiveCount; ++i) {
    g_archives[i] = s.DtaCreate(kArchiveNames[i]);
    // The reason is fetched right after the failed call, before another DtaCreate can replace it.
    if (!g_archives[i]) refused[i] = s.DtaLastRefusal();
  }
  if (!g_archives[kSecondLookArchive]) {
    std::string path;
    if (LocateDataFile(kArchiveNames[kSecondLookArchive], path)) {
      g_archives[kSecondLookArchive] = s.DtaCreate(path.c_str());
      // A copy that was found but refused replaces the earlier reason, so the player reads about
      // damage and not about a missing file.
      if (!g_archives[kSecondLookArchive]) refused[kSecondLookArchive] = s.DtaLastRefusal();
    }
  }
  // Checked only after all archives were tried, from the last to the first, and it stops at the
  // first one lacking.
  for (int i = kArchiveCount; i-- > 0;) {
    if (g_archives[i] || i == kOptionalArchive) continue;
    // A damaged archive is not a missing one: the player is told which.
    if (refused[i].empty())
      MissingArchiveBox(kArchiveNames[i]);
    else
      InitErrorBox(std::string("error: #3075\r\nFile  \"") + kArchiveNames[i] + "\"  is damaged (" +
                   refused[i] + ")...");
    return false;
  }
  // The keys come with the data set; without them keyed archives stay locked
  // and their files read as missing.
  std::vector<uint8_t> key_bytes;
  // Emptying the bytes after a failed read makes ParseArchiveKeys refuse them by size, and the log
  // then shows 0 bytes.
  if (!s.ReadArchiveKeys(key_bytes)) key_bytes.clear();
  S_archive_key keys[kArchiveCount];
  if (ParseArchiveKeys(key_bytes, keys)) {
    for (int i = 0; i < kArchiveCount; ++i)
      if (g_archives[i]) s.ArchiveSetKey(g_archives[i], keys[i].key1, keys[i].key2);
  } else {
    dbgPrintf(
        "GameStartup: no archive keys in the settings store (%u bytes), keyed archives stay locked",
        static_cast<unsigned>(key_bytes.size()));
  }
  g_archives_locked = false;
  for (vorpak_archive* archive : g_archives)
    if (archive && s.ArchiveLocked(archive)) g_archives_locked = true;
  dbgPrintf("GameStartup: data archives registered%s%s",
            g_archives[kOptionalArchive] ? "" : " (no b8.dta)",
            g_archives_locked ? ", some stay locked" : "");

  // The master and the patch data must be of one language.
  char master[2], patch[2];
  ReadLanguageCode(kMasterVersionFile, master);
  ReadLanguageCode(kPatchVersionFile, patch);
  if (master[0] != patch[0] || master[1] != patch[1]) {
    ReleaseArchives();
    char text[128];
    int n = std::snprintf(text, sizeof text,
                          "error: #7453\r\nMaster data:\t'%c%c'\n\rPatch data:\t'%c%c'", master[0],
                          master[1], patch[0], patch[1]);
    // The text is used only when snprintf fitted all of it; on an error or a cut the box gets an
    // empty text.
    InitErrorBox(
        std::string(text, n > 0 && n < static_cast<int>(sizeof text) ? static_cast<size_t>(n) : 0));
    return false;
  }

  // Graphics.
  g_ygraph = s.GetYGraph();
  if (!g_ygraph) {
    InitErrorBox("error: #4103\r\nYGraph not found...");
    return false;
  }
  const S_ygraph_init init = MakeYGraphInit(g_setup, instance);
  // Any result but 0 is a failure here, while the sound and 3D drivers below fail only on a
  // negative one.
  if (int32_t result = s.GraphInit(g_ygraph, init); result != 0) {
    EngineErrorBox(result, 4200);
    return false;
  }
  // Zero-filled, so the caption is a valid empty string if the load writes nothing.
  char caption[127] = {};
  LoadResString(instance, kCaptionStringId, caption, sizeof caption);
  s.GraphSetCaption(g_ygraph, caption);
  s.GraphSetFullScreen2D(g_ygraph);
  // Three rounds, so that with triple buffering each buffer in the chain gets cleared.
  for (int i = 0; i < 3; ++i) {
    s.GraphClear(g_ygraph, 0, 1.0f, 3);
    s.GraphFlip(g_ygraph);
  }
  // The window is asked for only after GraphInit has succeeded; the icon and the sound driver both
  // need it.
  void* window = s.GraphGetHWND(g_ygraph);
  SetWindowIcon(instance, window);
  dbgPrintf("GameStartup: graphics %ux%u, %u bits", g_setup.width, g_setup.height, g_setup.bpp);

  // Sound; the game runs silent when it cannot have it.
  if (!g_setup.no_sound) {
    g_ysnd_driver = s.SndGetDriver();
    if (g_ysnd_driver) {
      int32_t result = s.SndInit(g_ysnd_driver, window, 22050, 2, 16, SetupSoundFlags(g_setup));
      if (result < 0) {
        EngineErrorBox(result, 8810);
        s.SndRelease(g_ysnd_driver);
        // Null stands for "no sound" from here on: the log line below tests it, and GameShutdown
        // then does not release the driver a second time.
        g_ysnd_driver = nullptr;
      }
    }
  }
  // The driver runs without an output device as well: then nothing is heard,
  // and the line says so rather than "on".
  if (!g_ysnd_driver)
    dbgPrintf("GameStartup: sound off");
  else if (!SoundOutputFailure().empty())
    dbgPrintf("GameStartup: sound silent (no sound output: %s)", SoundOutputFailure().c_str());
  else
    dbgPrintf("GameStartup: sound on");

  // 3D driver and its render states.
  g_y3d_driver = s.Y3dGetDriver();
  if (!g_y3d_driver) {
    // There is no result code when the driver itself is absent, so a fixed one is supplied for the
    // box.
    EngineErrorBox(yres::kNotInitialized, 5630);
    return false;
  }
  if (int32_t result = s.Y3dInit(g_y3d_driver, 0); result < 0) {
    EngineErrorBox(result, 5630);
    return false;
  }
  ApplySetupRenderStates(g_y3d_driver, g_ygraph, g_setup);

  // The world, input and the long-lived services.
  s.GameInit();
  // The scene belongs to the game, so GameInit has to come first.
  s.SceneSetCallback(s.GameScene(), SceneEventCallback, 6);
  s.GraphSetKeyboardMode(g_ygraph, 1);
  s.GraphSetMouseMode(g_ygraph, 1);
  s.ShowCursor(false);
  InputStartup(instance);
  // Has to follow InputStartup, which sets up the device list whose pointer and count are passed
  // here.
  s.ControlsInit(g_ygraph, g_input_devices.data(), static_cast<int32_t>(g_input_devices.size()));
  s.ForceFeedbackResetIds();
  s.GraphAddDirectory(g_ygraph, "Maps", 0);
  s.ModelCacheAddDir("Models");
  s.SoundCacheAddDir("Sounds");
  s.AnimCacheAddDir("Anims");
  s.LoadConsoleFont();
  s.LoadTyres();
  s.BuildSurfaceTable();
  s.LoadCarParticles();
  for (const char* patch_file :
       {"patch\\a1.bin", "patch\\a2.bin", "patch\\a3.bin", "patch\\a4.bin"})
    s.LoadScriptPatches(patch_file);
  s.BuildAnimIndex();
  s.SoundTableLoad("tables\\sounds.dat");
  const uint16_t language = LanguageFromVersionFile();
  s.SetLanguage(language);
  dbgPrintf("GameStartup: language '%c%c', %d input devices", static_cast<char>(language >> 8),
            static_cast<char>(language & 0xFF), static_cast<int>(g_input_devices.size()));

  s.ShowLogos("logo1", 800, 600);
  s.ShowLogos("logo3", 800, 600);
  s.ShowLogos("logo2", 704, 400);
  // ProfileSelect returning false means the player left at that screen. Start-up itself still
  // succeeded, so the function returns true.
  quit = !s.ProfileSelect();
  dbgPrintf("GameStartup: done%s", quit ? " (quit at the profile screen)" : "");
  return true;
}

// Called once the game is up, from GameMain or from RunMainMenu when the menu mission fails to
// load. The game and its caches go before the drivers, and the archives are released after the
// graphics.
void GameShutdown() {
  C_shell_services& s = Shell();
  s.ProfileShutdownFree();
  s.FreeAnimIndex();
  s.FreeTyreTable();
  s.ClearSurfaceTable();
  s.FreeCarParticles();
  s.FreeConsoleFont();
  s.GameDone();
  s.ModelCacheClear();
  s.SoundCacheClear();
  s.AnimCacheClear();
  s.MotionCacheClear();
  s.FreeScriptPatches();
  if (g_y3d_driver) s.Y3dRelease(g_y3d_driver);
  g_y3d_driver = nullptr;
  InputShutdown();
  // The driver is null when sound is switched off or failed to start.
  if (g_ysnd_driver) s.SndRelease(g_ysnd_driver);
  g_ysnd_driver = nullptr;
  // Closed after the sound driver, which was given this graph's window.
  if (g_ygraph) s.GraphClose(g_ygraph);
  g_ygraph = nullptr;
  ReleaseArchives();
  s.SoundTableClear();
  dbgPrintf("GameShutdown: done");
}
