// The turnout: its lever's swing, the relinking of the rail at the common
// node, its scene block and save block, its start and end in a mission.
#include "game/rail/turnout.h"

#include <algorithm>
#include <cstring>

#include "game/framework/chunk_file.h"
#include "game/navigation/walk_graph.h"
#include "game/presentation/sound_table.h"
#include "game/rail/elevated_train.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

C_walk_graph* TurnoutGraph() { return g_game ? g_game->GetWalkGraph() : nullptr; }

void ShowFrame(Y3D_frame* f, bool on) {
  if (f) f->SetOn(on);
}

}  // namespace

void MarkRailLinkBackward(C_walk_graph& graph, uint32_t a, uint32_t b) {
  graph.SetLinkDirection(a, b, false);
}

C_turnout::C_turnout() { type = kActorTurnout; }

C_turnout::~C_turnout() {
  // A set cell means the volume is still registered, and the collision world would otherwise keep
  // a pointer into an object that is gone.
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->RemoveObject(&volume);
  if (sound) sound->Release();
}

bool C_turnout::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame) return false;
  return C_actor::SetFrame(new_frame);
}

// Beyond what the base copies, only the scene parameters are taken over; lever state, angle, rail
// frames, sound and volume are run-time data that GameInit sets up.
void C_turnout::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  C_turnout* t = AsTurnout(other);
  if (!t || t == this) return;
  initial_branch = t->initial_branch;
  swing_limit = t->swing_limit;
  swing_rate = t->swing_rate;
  sound_id = t->sound_id;
  common_node_id = t->common_node_id;
  branch1_node_id = t->branch1_node_id;
  branch2_node_id = t->branch2_node_id;
  std::memcpy(rail1_name, t->rail1_name, sizeof rail1_name);
  std::memcpy(rail2_name, t->rail2_name, sizeof rail2_name);
}

// ---- the scene block ----

std::vector<uint8_t> C_turnout::ChunkBytes() const {
  // Order and widths must match ReadChunkBytes: two bytes, six 4-byte words and two 32-byte names
  // make 2 + 24 + 64 = 90, which is kTurnoutChunkSize.
  ByteWriter out;
  out.U8(0);
  out.U8(initial_branch);
  out.F32(swing_limit);
  out.F32(swing_rate);
  out.S32(sound_id);
  out.S32(common_node_id);
  out.S32(branch1_node_id);
  out.S32(branch2_node_id);
  out.Bytes(reinterpret_cast<const uint8_t*>(rail1_name), sizeof rail1_name);
  out.Bytes(reinterpret_cast<const uint8_t*>(rail2_name), sizeof rail2_name);
  return out.Data();
}

// Members keep their present values where the block ends early: a 10-byte block sets the branch,
// limit and rate and leaves the sound, nodes and rail names alone.
void C_turnout::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  // A field is read only when the block holds it whole.
  auto word = [&](auto& into) {
    if (!r.Has(4)) return;
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(into)>, float>)
      into = r.F32();
    else
      into = r.S32();
  };
  auto name = [&](char (&into)[32]) {
    if (!r.Has(32)) return;
    r.Read(into, 32);
    into[31] = 0;  // a name that fills the field is cut to fit
  };
  if (r.Has(1)) r.U8();  // the version, not checked
  if (r.Has(1)) initial_branch = r.U8();
  word(swing_limit);
  word(swing_rate);
  word(sound_id);
  word(common_node_id);
  word(branch1_node_id);
  word(branch2_node_id);
  name(rail1_name);
  name(rail2_name);
}

bool C_turnout::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  file->Write(ChunkBytes());
  return true;
}

bool C_turnout::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  const std::vector<uint8_t> block = file->ReadUpTo(kTurnoutChunkSize);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

// ---- the swing ----

void C_turnout::Toggle() {
  // The two swinging states still stand for the old branch: its rail stays shown and its link
  // stays in the graph until Update ends the swing.
  if (state == kTurnoutBranch1)
    state = kTurnoutToBranch2;
  else if (state == kTurnoutBranch2)
    state = kTurnoutToBranch1;
  else
    return;
  if (sound && sound->GetType() == Y3DFRAME_SOUND) {
    static_cast<Y3D_sound*>(sound)->SetPosition(0);
    sound->SetOn(true);
  }
}

// Moves the angle by rate times elapsed time and settles once it passes the limit. With the
// default values and 16 ms steps, a swing from 0.5 toward -0.5 loses 0.064 a step; the sixteenth
// gives -0.524, which is cut to -0.5 and completes the switch.
void C_turnout::Update(int32_t dt_ms) {
  const float dt = static_cast<float>(dt_ms);
  if (state == kTurnoutToBranch1) {
    angle += dt * swing_rate;
    if (angle > swing_limit) {
      angle = swing_limit;
      state = kTurnoutBranch1;
      // The final state has to be stored first, because ShowRails reads a swinging state as the
      // old branch.
      ShowRails(state);
      Relink(1);
    }
  } else if (state == kTurnoutToBranch2) {
    angle -= dt * swing_rate;
    if (angle < -swing_limit) {
      angle = -swing_limit;
      state = kTurnoutBranch2;
      ShowRails(state);
      Relink(2);
    }
  } else {
    return;
  }
  if (frame) frame->SetDir(dir, angle);
}

void C_turnout::UpdateLate(int32_t) {
  if (!frame) return;
  frame->Update();
  SyncFrameMatrix(frame);
  rotation = frame->rot.RotationMatrix();
  PlaceVolume();
  pos = frame->GetPos();
  dir = frame->GetDir();
}

void C_turnout::PlaceVolume() {
  // The sphere sits 0.8 up the lever's own axis, so it leans with the lever; with no rotation and
  // pos at the origin its centre is (0, 0.8, 0).
  volume.centre = pos + S_vector(0, 1, 0).RotateByMatrix(rotation) * 0.8f;
  if (volume.cell)
    if (C_collision_world* world = CollWorld()) world->UpdateObject(&volume);
}

bool C_turnout::FindNodes(int32_t* common, int32_t* branch1, int32_t* branch2) const {
  C_walk_graph* graph = TurnoutGraph();
  if (!graph) return false;
  const int32_t c = graph->GetNodeById(static_cast<uint16_t>(common_node_id));
  const int32_t a = graph->GetNodeById(static_cast<uint16_t>(branch1_node_id));
  const int32_t b = graph->GetNodeById(static_cast<uint16_t>(branch2_node_id));
  // The three must differ: with both branches on one node, the two toggles in Relink would cancel
  // out. The out parameters are written only on success.
  if (c < 0 || a < 0 || b < 0 || c == a || c == b || a == b) return false;
  *common = c;
  *branch1 = a;
  *branch2 = b;
  return true;
}

void C_turnout::ShowRails(int32_t for_state) {
  const bool one = for_state == kTurnoutBranch1 || for_state == kTurnoutToBranch2;
  ShowFrame(rail1, one);
  ShowFrame(rail2, !one);
}

// Flips one link, so the same call adds or removes it depending on whether it is present. The
// state passed must be the one the link was made for, or the wrong branch is flipped.
void C_turnout::ToggleSetLink(int32_t for_state) {
  int32_t c, a, b;
  if (!FindNodes(&c, &a, &b)) return;
  const bool one = for_state == kTurnoutBranch1 || for_state == kTurnoutToBranch2;
  const uint32_t branch = static_cast<uint32_t>(one ? a : b);
  C_walk_graph& graph = *TurnoutGraph();
  graph.ToggleLink(static_cast<uint32_t>(c), branch);
}

// Relies on exactly one of the two branch links being present. Toggling both then drops the old
// and adds the new: with branch 1 linked, the first toggle cuts it and the second links branch 2.
void C_turnout::Relink(int32_t k) {
  int32_t c, a, b;
  if (!FindNodes(&c, &a, &b)) return;
  C_walk_graph& graph = *TurnoutGraph();
  graph.ToggleLink(static_cast<uint32_t>(c), static_cast<uint32_t>(a));
  graph.ToggleLink(static_cast<uint32_t>(c), static_cast<uint32_t>(b));
  // Marking follows the toggles, since the new pair has to exist before it can be given a
  // direction.
  MarkRailLinkBackward(graph, static_cast<uint32_t>(k == 1 ? a : b), static_cast<uint32_t>(c));
  dbgPrintf("C_turnout(%s): set to branch %d", frame ? frame->GetName() : "", k);
  // The trains replan last, so that they see the finished graph.
  ReplanElevatedTrains();
}

// ---- mission start and end ----

void C_turnout::GameInit() {
  C_actor::GameInit();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  rail1 = scene ? scene->FindFrame(rail1_name) : nullptr;
  rail2 = scene ? scene->FindFrame(rail2_name) : nullptr;
  if (frame) dir = frame->GetDir();
  const bool one = initial_branch == 0;
  state = one ? kTurnoutBranch1 : kTurnoutBranch2;
  angle = one ? swing_limit : -swing_limit;
  if (frame) frame->SetDir(dir, angle);
  ShowRails(state);
  int32_t c, a, b;
  if (FindNodes(&c, &a, &b)) {
    C_walk_graph& graph = *TurnoutGraph();
    const uint32_t branch = static_cast<uint32_t>(one ? a : b);
    // Assumes neither branch is linked yet; GameDone restores that by toggling the link out again.
    graph.ToggleLink(static_cast<uint32_t>(c), branch);
    MarkRailLinkBackward(graph, branch, static_cast<uint32_t>(c));
  }
  if (frame) frame->Update();
  volume = S_coll_volume();
  volume.shape = kVolumeCharacterSphere;
  volume.frame = frame;
  volume.radius = 0.2f;
  volume.owner = this;
  if (frame) {
    SyncFrameMatrix(frame);
    rotation = frame->rot.RotationMatrix();
  }
  // Placed before insertion, so that the volume enters the collision world at its proper centre.
  PlaceVolume();
  if (C_collision_world* world = CollWorld()) world->InsertObject(&volume);
  if (!sound && g_y3d_driver) {
    sound = g_y3d_driver->CreateFrame(Y3DFRAME_SOUND);
    if (sound && !ConstructSound(&g_sound_table, sound, sound_id)) {
      sound->Release();
      sound = nullptr;
    }
    if (sound) {
      sound->SetOn(false);
      if (sound->GetType() == Y3DFRAME_SOUND) static_cast<Y3D_sound*>(sound)->SetLooping(0);
      if (frame) sound->LinkTo(frame, 0);
    }
  }
  use_area = S_use_area();
  use_area.pos = frame ? frame->GetWorldPos() : pos;
  use_area.radius2 = 1.5f;
  use_area.owner = this;
  use_area.payload.words[0] = 1;
  use_area.payload.words[1] = kTurnoutUseCode;
  use_area.payload.area = &use_area;
  // The list receives the address of a member, so GameDone has to take it out before this object
  // goes away.
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr) mission->use_areas.Add(&use_area);
}

void C_turnout::GameDone() {
  C_actor::GameDone();
  if (C_collision_world* world = CollWorld(); world && volume.cell) world->RemoveObject(&volume);
  if (sound) {
    sound->LinkTo(nullptr, 0);
    sound->Release();
    sound = nullptr;
  }
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr)
    mission->use_areas.Remove(&use_area);
  // This works in mid-swing too: in state 3 the branch 1 link is still the one present, and that
  // is the one removed.
  ToggleSetLink(state);
}

// ---- the save block ----

int32_t C_turnout::GetSaveSize() { return C_actor::GetSaveSize() + kTurnoutSaveSize; }

// Writes 1 + 3 + 4 + 4 + 4 = 16 bytes after the actor's own; the sum must stay equal to
// kTurnoutSaveSize, which GetSaveSize and the loader count on.
bool C_turnout::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U8(kTurnoutSaveVersion);
  out.U8(0);
  out.U8(0);
  out.U8(0);
  out.S32(state);
  out.U32(0);
  out.F32(angle);
  return true;
}

bool C_turnout::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  if (!in.Has(kTurnoutSaveSize)) {
    dbgPrintf("C_turnout::LoadFromBuffer: the turnout block is cut short");
    in.Fail();
    return false;
  }
  // Fields are read from a copy while the caller's reader skips the block as a whole, so its
  // position does not depend on the single reads.
  ByteReader b = in;
  if (b.U8() != kTurnoutSaveVersion) {
    dbgPrintf("C_turnout::LoadFromBuffer: the turnout block is of another version");
    in.Fail();
    return false;
  }
  b.Skip(3);
  const int32_t saved_state = b.S32();
  b.Skip(4);
  const float saved_angle = b.F32();
  in.Skip(kTurnoutSaveSize);
  // A state no swing knows would leave the graph without a switch link.
  if (saved_state < kTurnoutBranch1 || saved_state > kTurnoutToBranch2) {
    dbgPrintf("C_turnout::LoadFromBuffer: unknown lever state %d", saved_state);
    in.Fail();
    return false;
  }
  // Has to run while state still holds the old value, because the link now in the graph belongs to
  // it. After that neither branch is linked, and the toggle below adds the one for the saved
  // state.
  ToggleSetLink(state);
  state = saved_state;
  // A saved angle of 0.7 with a limit of 0.5 becomes 0.5.
  angle = std::clamp(saved_angle, -swing_limit, swing_limit);
  if (frame) frame->SetDir(dir, angle);
  ShowRails(state);
  int32_t c, a, bn;
  if (FindNodes(&c, &a, &bn)) {
    const bool one = state == kTurnoutBranch1 || state == kTurnoutToBranch2;
    const uint32_t branch = static_cast<uint32_t>(one ? a : bn);
    C_walk_graph& graph = *TurnoutGraph();
    graph.ToggleLink(static_cast<uint32_t>(c), branch);
    MarkRailLinkBackward(graph, branch, static_cast<uint32_t>(c));
  }
  UpdateLate(0);
  return in.Ok();
}
