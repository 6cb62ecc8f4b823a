/*
 * Turns actor pointers into save fields and back, by frame name through the game or by id through
 * its mission; loading must read the same form in the same order as saving, since no tag tells the
 * two apart.
 */
#include "game/ai/ai_save_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/framework/actor.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"

void WriteAiName(ByteWriter& out, const C_actor* actor, bool transient_is_none) {
  const char* name = kAiNoName;
  if (actor && !(transient_is_none && actor->transient)) {
    const Y3D_frame* frame = actor->GetFrame();
    name = frame && frame->GetName() ? frame->GetName() : "";
  }
  // A 40-character name gives n = 31, which leaves the last byte of the field for the NUL.
  const size_t n = std::min<size_t>(std::strlen(name), kAiNameField - 1);
  out.FixedString(std::string_view(name, n), kAiNameField);
}

C_actor* ReadAiName(ByteReader& in) {
  const std::string name = in.FixedString(kAiNameField);
  // An unnamed field would match any unnamed frame.
  if (!in.Ok() || name.empty() || name == kAiNoName || !g_game) return nullptr;
  return g_game->FindActorByName(name.c_str());
}

void WriteAiId(ByteWriter& out, const C_actor* actor, bool transient_is_none) {
  if (!actor || (transient_is_none && actor->transient)) {
    out.U32(kAiNoActorId);
    return;
  }
  out.S32(actor->GetId());
}

C_actor* FindAiId(uint32_t id) {
  // -1 and kAiNoActorId are the same 32 bits, so the marker has to be caught before the cast.
  if (id == kAiNoActorId) return nullptr;
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->FindActorById(static_cast<int32_t>(id)) : nullptr;
}
