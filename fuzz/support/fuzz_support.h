// What the fuzz targets share: every target reads its input from memory,
// through the archive layer's in-memory archives, the in-memory plain files
// or the in-memory settings store, never from the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plain_files.h"
#include "platform/settings_store.h"

namespace fuzz {

// Once per process: quiet debug log and message boxes, the in-memory plain
// files and settings store installed, no archive registered.
void Init();

// Put at the start of each input: Init, and at the input's end the debug log
// and the message box log are emptied, so that an input frees what it
// allocated (libFuzzer then skips its costly leak check).
struct Input {
  Input() { Init(); }
  ~Input();
};

// Once per process, after Init: the 3D driver and the world container
// started (g_game->Init), and shut down again at exit as the game does.
void InitGame();

// Once per process, after Init: YGraph on an 800 x 600 screen as g_ygraph
// (headless: what is drawn is only recorded; the record is emptied at the
// end of every input).
void InitScreen();

// Once per process: the model cache looks for models in "Models".
void UseModelFolder();

// Drops every archive, then registers the files as one in-memory archive.
void MountFiles(const std::map<std::string, std::vector<uint8_t>>& files);
inline void MountFile(const std::string& name, const uint8_t* data, size_t size) {
  MountFiles({{name, std::vector<uint8_t>(data, data + size)}});
}

// The bytes as the contents of an actor's parameter chunk in a scene object
// file, another chunk after it: read is called inside the chunk as the scene
// loader calls an actor's LoadFromChunk, and a read that leaves the chunk or
// loses the next one traps. Answers read's answer.
bool ReadActorChunk(std::span<const uint8_t> contents,
                    const std::function<bool(class C_chunk_file&)>& read);

// The in-memory plain files and settings store that Init installed.
MemoryPlainFiles& Files();
MemorySettingsStore& Store();

// A save-stream file (profile or save game) from the input: the 24-byte header
// as given, the payload scrambled as one piece, so that a seed unscrambled the
// same way gives back the file exactly.
std::vector<uint8_t> ScrambledSaveFile(const uint8_t* data, size_t size);
// The reverse, for the seed writer.
std::vector<uint8_t> UnscrambledSaveFile(const std::vector<uint8_t>& file);

// The input split at the first occurrence of the separator: the part before
// goes to first, the rest to second. No separator: everything is first.
void Split(const uint8_t* data, size_t size, std::string_view separator,
           std::vector<uint8_t>& first, std::vector<uint8_t>& second);

// Every character once, 1 to 255 (no terminating zero): a text that reaches
// every glyph and escape of a font or a language.
std::string EveryCharacter();

}  // namespace fuzz
