// The application shell's start and end: GameStartup brings up the data
// archives, the engine interfaces and every long-lived game service in a fixed
// order, GameShutdown takes them down again. Also the start-up message boxes,
// the string and icon helpers and the data-file locator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/framework/engine_handles.h"
#include "platform/entry.h"

// Archive file names in the order they are registered; "b8.dta" may be missing.
extern const char* const kArchiveNames[kArchiveCount];
inline constexpr int kOptionalArchive = 1;    // "b8.dta"
inline constexpr int kSecondLookArchive = 5;  // "a1.dta", also looked for on other volumes

// The key pair each archive of the data set is locked with. The pairs belong
// to the data set, not to the game: the tool that writes the archives stores
// them in the settings store as the value "VX3D_keys" beside the settings
// record, kArchiveCount pairs {u32 key1, u32 key2} little-endian in the order
// of kArchiveNames (112 bytes; a pair of an archive the set lacks is 0, 0).
struct S_archive_key {
  uint32_t key1 = 0;
  uint32_t key2 = 0;
};
extern const char kArchiveKeysValueName[];  // "VX3D_keys"
inline constexpr size_t kArchiveKeysSize = kArchiveCount * 8;
// The pairs of a stored value; false (out untouched) unless it is exactly
// kArchiveKeysSize bytes.
bool ParseArchiveKeys(const std::vector<uint8_t>& bytes, S_archive_key (&out)[kArchiveCount]);
std::vector<uint8_t> ArchiveKeysBytes(const S_archive_key (&keys)[kArchiveCount]);

// Set by start-up when a keyed archive did not get its matching key pair: its
// files then read as missing, and failures say so.
extern bool g_archives_locked;

// The two-letter language code files of the master and the patch data.
extern const char kMasterVersionFile[];  // "tables\version.txt"
extern const char kPatchVersionFile[];   // "patch\version.txt"

// Caption of every start-up message box.
extern const char kInitErrorCaption[];  // "Init error"

// The first required data archive (looked for in start-up's order) that is
// neither in the program folder nor, for "a1.dta", found elsewhere; null when
// all are there. Whether they open is start-up's to find out.
const char* MissingDataArchive();
// The "Init error" box of a missing archive (#3075).
void MissingArchiveBox(const char* name);

// False: start-up failed and its message was shown. True with quit set: the
// player left at the profile screen.
bool GameStartup(InstanceHandle instance, bool& quit);
void GameShutdown();

// The start-up error box for an engine result code: a code of the engine's
// table shows context + its low 16 bits with the code's text; any other code
// shows itself in eight hexadecimal digits.
void EngineErrorBox(int32_t code, int32_t context);
// The text that box shows.
std::string EngineErrorText(int32_t code, int32_t context);

// Message box kinds: 0 OK, 1 Yes/No, 2 Yes/No/Cancel, 3 Retry/Cancel,
// 4 OK/Cancel. Returns 1 for Yes or Retry, 0 for No, 2 for Cancel, -1 for
// anything else (OK included).
int ShowMessageBox(const char* text, const char* caption, int kind);

// The program's string of that id, cut to size - 1 characters; its length.
int LoadResString(InstanceHandle instance, unsigned id, char* buffer, int size);
// Icon 1 becomes the window's icon when the program has one.
void SetWindowIcon(InstanceHandle instance, void* window);

// Finds a data file: the name in the program folder, else "KavraGame/<name>"
// below each mounted volume in order (names matched without regard to case).
// The first that opens gives the path (absolute for a volume); false when none.
bool LocateDataFile(const char* name, std::string& out_path);
