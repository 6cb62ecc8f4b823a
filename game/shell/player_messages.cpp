/*
 * Builds and shows the messages for failures. PlayerText picks a text by id, FillText puts the
 * values in, and TellPlayer logs the result before showing it in a box through the shell services.
 * TellMissionNotLoaded puts its message together from these.
 */
#include "game/shell/player_messages.h"

#include "game/framework/engine_handles.h"
#include "game/framework/text_db.h"
#include "game/shell/game_resources.h"
#include "game/shell/game_startup.h"
#include "game/shell/shell_services.h"
#include "platform/debug_print.h"

const std::vector<S_player_text>& PlayerTexts() {
  static const std::vector<S_player_text> texts = {
      {kTextMissionNotLoaded, "The mission {1} could not be loaded: {2}."},
      {kTextArchivesLocked,
       "The data archives are locked: the settings store holds no matching keys for them."},
      {kTextMenuNotLoaded, "The main menu could not be loaded, so the game ends: {1}."},
      {kTextSaveNotRead,
       "The saved game {1} could not be loaded: {2}. The game goes on as it was."},
      {kTextSavedMissionNotLoaded,
       "The saved game {1} could not be loaded: its mission {2} did not load."},
      {kTextGameNotSaved,
       "The game could not be saved to {1}: the folder cannot be written to or the disk is full. "
       "The previous save is kept."},
      {kTextProfileNotSaved,
       "The profile could not be saved to {1}: the folder cannot be written to or the disk is "
       "full. The file keeps its previous contents."},
      {kTextProfileDamaged,
       "The profile {1} was damaged and could not be read. It has been kept as {2}, and the "
       "profile starts again from its default settings."},
      {kTextProfileNotKept,
       "The profile {1} was damaged and could not be read, and no copy of it could be kept. The "
       "profile starts again from its default settings."},
  };
  return texts;
}

// Copies the text in a single pass, so a value that itself contains "{1}" is not expanded again.
std::string FillText(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        text[i + 2] == '}') {
      const size_t n = static_cast<size_t>(text[i + 1] - '1');
      // A number without a value stays as written: with two values given, "{3}" is copied through
      // unchanged.
      if (n < values.size()) {
        out += values.begin()[n];
        // With the loop's own step this passes the three characters of the placeholder.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The built-in table is searched only when the database has no such text. An id found in neither
// gives an empty string, not a failure.
std::string PlayerText(uint32_t id, std::initializer_list<std::string_view> values) {
  const char* text = g_text_db.FindText(id);
  if (!text) {
    text = "";
    for (const S_player_text& t : PlayerTexts())
      if (t.id == id) text = t.english;
  }
  return FillText(text, values);
}

void TellPlayer(const char* who, const std::string& text, BoxIcon icon) {
  C_shell_services& s = Shell();
  if (icon == BoxIcon::kError)
    dbgError("%s: %s", who, text.c_str());
  else if (icon == BoxIcon::kWarning)
    dbgWarn("%s: %s", who, text.c_str());
  else
    dbgPrintf("%s: %s", who, text.c_str());
  // Zeroed first, so the caption is an empty string if LoadString writes nothing.
  char caption[64] = {};
  s.LoadString(kCaptionStringId, caption, sizeof caption);
  // Without a graph there is no window to own the box, and the owner is null.
  const void* owner = g_ygraph ? s.GraphGetHWND(g_ygraph) : nullptr;
  s.ShowBox(owner, text, caption, BoxButtons::kOk, icon);
}

void TellMissionNotLoaded(const char* who, const char* mission) {
  std::string why = Shell().MissionLoadFailure();
  // Stands in when the load left no reason, so the sentence never ends in an empty value.
  if (why.empty()) why = "its files are missing or damaged";
  // The value order differs: the reason is "{2}" in the mission text but "{1}" in the menu text,
  // which names no mission.
  std::string text = mission ? PlayerText(kTextMissionNotLoaded, {mission, why})
                             : PlayerText(kTextMenuNotLoaded, {why});
  if (g_archives_locked) text += " " + PlayerText(kTextArchivesLocked);
  TellPlayer(who, text);
}
