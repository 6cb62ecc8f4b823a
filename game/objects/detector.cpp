/*
 * Runs a detector's script and connects it to the outside world. Update drives the program; a
 * waiting command leaves the detector idle until Use or Hit wakes it and sends the program on. The
 * use area and the hit boxes are registered by address with the mission and the collision world,
 * so they are withdrawn before they are rebuilt or destroyed. Saving stores the flags and the use
 * code, and loading rebuilds the registrations from them.
 */
#include "game/objects/detector.h"

#include "game/framework/chunk_file.h"
#include "game/script/opcodes.h"
#include "game/script/script_definition.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

// The program's constructor only stores the pointer; the members declared after it do not exist
// yet.
C_detector::C_detector() : program(this) {
  type = kActorDetector;
  program.owner = this;
}

C_detector::~C_detector() {
  StopWaitForUse();
  EraseHitVolumes();
}

void C_detector::Update(int32_t dt_ms) {
  const auto dt = static_cast<uint32_t>(dt_ms > 0 ? dt_ms : 0);
  if (program.pc < program.commands.size()) {
    program.Run(dt);
  } else {
    program.PopCommandList();
  }
  // END, the end of the text or PROGRAM_STORAGE.
  if (mode == kModeHeld)
    dbgPrintf("C_detector::Update(%s): program %s stopped at command %u of %zu, signal %d",
              frame ? frame->GetName() : "", program.GetName(), program.pc + 1,
              program.commands.size(), signal);
}

void C_detector::UpdateLate(int32_t) {
  // Only the box of DETECTOR_CREATEDYNCOLL follows the frame; those made for a hit wait stay where
  // they were created.
  if (!hit_volume_on || hit_boxes.empty() || !frame) return;
  frame->UpdateHRBoundVol();
  const S_matrix& world = frame->GetWorldMatrix();
  const S_vector scale = frame->GetParent() ? world.GetScale() : frame->scale;
  const S_vector centre = (frame->hr_box.min + frame->hr_box.max) * 0.5f * world;
  // Half the box's diagonal, with the y scale standing for all axes: a 2 x 2 x 1 box at scale 2
  // gives 3.
  const float radius = (frame->hr_box.max - frame->hr_box.min).Length() * 0.5f * scale.y;
  C_collision_world* coll = CollWorld();
  for (auto& box : hit_boxes) {
    box->volume.centre = centre;
    box->volume.radius = radius;
    box->matrix = world;
    box->inverse = world.Inverse();
    if (coll && box->volume.cell) coll->UpdateObject(&box->volume);
  }
}

bool C_detector::SetFrame(Y3D_frame* new_frame) {
  if (!C_actor::SetFrame(new_frame)) return false;
  // The mask is cleared here, so the frame must be set before LoadFromChunk or CopyFrom fills it
  // in.
  kind_mask = 0;
  program.owner = this;
  return true;
}

std::vector<uint8_t> C_detector::ChunkBytes() const {
  ByteWriter w;
  w.U8(kDetectorChunkVersion);
  w.U32(kind_mask);
  WriteScriptDefinition(w, program.name, program.text);
  return w.Data();
}

bool C_detector::SaveToChunk(C_chunk_file* file) {
  if (!file) return false;
  if (!file->IsWriting()) return true;
  return file->Write(ChunkBytes());
}

bool C_detector::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  // The version byte is skipped whatever it holds.
  uint8_t head[5] = {};
  // One version byte and four mask bytes, as ChunkBytes writes them. A shorter chunk still counts
  // as loaded and leaves the detector unchanged.
  if (file->BytesLeft() < 5 || !file->Read(head, 5)) return true;
  ByteReader r(head, 5);
  r.U8();
  kind_mask = r.U32();
  program.owner = this;
  program.ReadDefinition(*file);
  return true;
}

void C_detector::CopyFrom(C_actor* other) {
  const C_detector* d = AsDetector(other);
  if (!d || d == this) return;
  // Only the text and the mask are taken over, not the running state; GameInit compiles the text.
  program.CopyText(&d->program);
  kind_mask = d->kind_mask;
}

void C_detector::GameInit() {
  C_actor::GameInit();
  program.owner = this;
  program.Compile();
  // A detector with nothing to run is left out of save games until signalled.
  if (program.commands.empty()) transient = 1;
  ResetVisualsA(frame);
  signal = waiting_for_use = waiting_for_hit = hit_volume_on = 0;
  EraseHitVolumes();
}

void C_detector::GameDone() {
  StopWaitForUse();
  C_actor::GameDone();
  program.Clear();
  EraseHitVolumes();
}

void C_detector::Use() {
  if (!waiting_for_use) return;
  waiting_for_use = 0;
  SetMode(kModeActive);
  StopWaitForUse();
  // The program is sent on only if it still stands at the waiting command; otherwise its place is
  // kept.
  if (program.pc < program.commands.size() &&
      program.commands[program.pc].opcode == OP_DETECTOR_WAITFORUSE)
    program.GotoLabel(nullptr);
}

bool C_detector::Hit(int32_t, const S_vector*, const S_vector*, const S_vector*, float, C_actor*,
                     int32_t, Y3D_frame*) {
  if (waiting_for_hit) {
    if (program.pc < program.commands.size() &&
        program.commands[program.pc].opcode == OP_DETECTOR_WAITFORHIT)
      program.GotoLabel(nullptr);
    // These boxes served only this wait, so they go with it. The boxes of the other branch stay,
    // and each hit there sends the event.
    waiting_for_hit = 0;
    SetMode(kModeActive);
    EraseHitVolumes();
    return true;
  }
  if (hit_volume_on) {
    program.SendEvent(kDetectorHitEvent);
    return true;
  }
  return false;
}

// ---- save games ----

int32_t C_detector::GetSaveSize() {
  // The detector's own 12 bytes are version 1, mask 4, three flags 3 and use code 4; a field added
  // to SaveToBuffer must change the constant too.
  return C_actor::GetSaveSize() + program.GetStateSize() + kDetectorBlobSize;
}

bool C_detector::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  program.SaveState(out);
  out.U8(kDetectorBlobVersion);
  out.U32(kind_mask);
  out.U8(signal);
  out.U8(waiting_for_use);
  out.U8(waiting_for_hit);
  out.U32(use_area.payload.words[1]);
  return true;
}

bool C_detector::LoadFromBuffer(ByteReader& in) {
  StopWaitForUse();
  EraseHitVolumes();
  if (!C_actor::LoadFromBuffer(in)) return false;
  if (!program.LoadState(in)) return false;
  if (!in.Has(kDetectorBlobSize)) {
    in.Fail();
    return false;
  }
  // The version is read from a copy, so a mismatch leaves the reader in front of the blob.
  ByteReader peek = in;
  if (peek.U8() != kDetectorBlobVersion) return false;
  in.U8();
  kind_mask = in.U32();
  signal = in.U8();
  waiting_for_use = in.U8();
  waiting_for_hit = in.U8();
  const uint32_t use_code = in.U32();
  if (signal) transient = 0;
  if (waiting_for_hit) {
    // Rebuilt as DETECTOR_WAITFORHIT makes them, since the boxes themselves are not saved.
    CreateHitVolumes(false);
    SetMode(kModeIdle);
  }
  // A restored wait is always one of the detector's own sector.
  if (waiting_for_use) StartWaitForUse(use_code, true);
  return true;
}
