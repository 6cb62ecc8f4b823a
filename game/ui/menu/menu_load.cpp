// C_menu_screen::LoadMnu, the control tree from a .mnu file, and the copies
// of template controls at run time.
#include <cstdio>
#include <string>

#include "game/framework/data_files.h"
#include "game/ui/hud.h"
#include "game/ui/menu/menu_control.h"
#include "game/ui/menu/mnu_file.h"
#include "game/ui/menu_screen.h"
#include "platform/debug_print.h"

namespace {

// Containers nest at most this deep; a deeper file is refused as damaged
// (the tree is walked recursively when it is laid out and drawn).
constexpr int kMaxMenuDepth = 64;

// The file of the language (code: first letter in the low byte) when it
// reads, else the plain one; the name read in `used`.
bool ReadMenuFile(const char* name, uint16_t language, std::vector<uint8_t>& bytes,
                  std::string& used) {
  char path[300];
  if (language != 0) {
    std::snprintf(path, sizeof path, "tables\\menu\\%s_%c%c.mnu", name,
                  static_cast<char>(language & 0xFF), static_cast<char>(language >> 8));
    if (ReadDataFile(path, bytes, kMaxMnuFileSize)) {
      used = path;
      return true;
    }
  }
  std::snprintf(path, sizeof path, "tables\\menu\\%s.mnu", name);
  used = path;
  return ReadDataFile(path, bytes, kMaxMnuFileSize);
}

}  // namespace

void C_menu_screen::LoadMnu(const char* name) {
  if (!name) return;
  std::vector<uint8_t> bytes;
  std::string file;
  if (!ReadMenuFile(name, g_hud.GetLanguageCode(), bytes, file)) {
    dbgPrintf("LoadMnu(%s): no file %s, the screen has no controls", name, file.c_str());
    return;
  }
  std::vector<S_mnu_record> records;
  std::string why;
  if (!ParseMnu(bytes, records, &why)) {
    dbgError("LoadMnu(%s): %s is damaged (%s), the screen has no controls", name, file.c_str(),
             why.c_str());
    return;
  }
  C_menu_control* current = nullptr;
  int depth = 0;  // of the current container below the root
  for (const S_mnu_record& rec : records) {
    if (rec.tag == kMenuTagUpup) {
      // Back to the root, never to the level above.
      if (current && current->parent)
        while (current->parent) current = current->parent;
      depth = 0;
      continue;
    }
    const S_menu_factory* kind = FindMenuFactory(rec.tag);
    C_menu_control* c = kind ? kind->create(rec, current) : nullptr;
    if (!c) continue;
    controls.push_back(c);
    if (!root) {
      root = c;
      current = c;
      c->rel_x += g_hud.layout.offset_x;
    } else if (c->IsContainer()) {
      if (++depth > kMaxMenuDepth) {
        dbgPrintf("LoadMnu(%s): %s nests containers deeper than %d, the screen has no controls",
                  name, file.c_str(), kMaxMenuDepth);
        DestroyControls();
        return;
      }
      current = c;
    }
  }
}

C_menu_control* C_menu_screen::Clone(int32_t source_id) {
  C_menu_control* source = FindControl(source_id);
  if (!source) return nullptr;
  const S_menu_factory* kind = FindMenuFactory(source->GetTag());
  C_menu_control* copy = kind && kind->clone ? kind->clone(*source) : nullptr;
  if (copy) controls.push_back(copy);
  return copy;
}

void C_menu_screen::GrowAndMove(float by, int32_t grow_id, int32_t move_id1, int32_t move_id2,
                                int32_t move_id3) {
  if (grow_id != 0)
    if (C_menu_control* c = FindControl(grow_id)) c->height += by;
  for (int32_t move : {move_id1, move_id2, move_id3})
    if (move != 0)
      if (C_menu_control* c = FindControl(move)) c->rel_y += by;
}

void C_menu_screen::CloneControl(int32_t source_id, int32_t new_id, int32_t grow_id,
                                 int32_t move_id1, int32_t move_id2, int32_t move_id3) {
  const C_menu_control* source = FindControl(source_id);
  if (!source) return;
  const float below = source->rel_y + source->height;
  C_menu_control* copy = Clone(source_id);
  if (!copy) return;
  copy->rel_y = below;
  copy->id = new_id;
  copy->UpdateLayout(0);
  GrowAndMove(copy->height, grow_id, move_id1, move_id2, move_id3);
}

float C_menu_screen::CloneControlAt(float at_y, int32_t source_id, int32_t new_id, int32_t grow_id,
                                    int32_t move_id1, int32_t move_id2, int32_t move_id3) {
  C_menu_control* copy = Clone(source_id);
  if (!copy) return at_y;
  copy->rel_y = at_y;
  copy->id = new_id;
  copy->UpdateLayout(0);
  GrowAndMove(copy->height, grow_id, move_id1, move_id2, move_id3);
  return copy->rel_y + copy->height;
}
