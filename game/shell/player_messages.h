// What the game tells the player when something goes wrong after start-up: a
// failed mission load, a save or profile that cannot be read or written.
//
// The texts are the game's own, in the language's text database (ids 9101 to
// 9109; tools/sample_data/texts_en.txt holds the English ones). The English
// text is built in as well, for data whose text database cannot be read
// (locked or damaged archives). "{1}", "{2}" in a text take the values given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

enum : uint32_t {
  kTextMissionNotLoaded = 9101,       // mission name, why
  kTextArchivesLocked = 9102,         // added to 9101 and 9103 while archives stay locked
  kTextMenuNotLoaded = 9103,          // why
  kTextSaveNotRead = 9104,            // save file, what of it could not be read
  kTextSavedMissionNotLoaded = 9105,  // save file, mission name
  kTextGameNotSaved = 9106,           // save file
  kTextProfileNotSaved = 9107,        // profile file
  kTextProfileDamaged = 9108,         // profile file, the copy kept
  kTextProfileNotKept = 9109,         // profile file
};

struct S_player_text {
  uint32_t id;
  const char* english;
};
// Every text above with its built-in English.
const std::vector<S_player_text>& PlayerTexts();

// The text of the id from the text database (the built-in English when the
// database lacks it) with its values put in.
std::string PlayerText(uint32_t id, std::initializer_list<std::string_view> values = {});
// "{1}" to "{9}" replaced by the values; other braces stay as they are. The
// text is never used as a format, so a text from the data cannot misuse it.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> values);

// Shows the text in a message box (OK, captioned with the game's name, over
// the game's window) and writes it to the log after "who: ".
void TellPlayer(const char* who, const std::string& text, BoxIcon icon = BoxIcon::kError);

// Tells the player that a mission did not load and why (the load's own
// reason), adding a word on locked archives when start-up left some locked.
// No mission names the main menu's own, without which the game ends.
void TellMissionNotLoaded(const char* who, const char* mission);
