/*
 * Keeps a circuit camera's record in step with its actor's frame through set-up, scene files and
 * copying, and lends it to the game camera for the length of a race. GameInit hands over the
 * record's address, so GameDone has to take it back while the actor still exists. WatchRacer, part
 * of the race manager, points that same game camera at a racer's car.
 */
#include "game/racing/race_camera.h"

#include "game/framework/chunk_file.h"
#include "game/presentation/camera_modes.h"
#include "game/presentation/game_camera.h"
#include "game/racing/race_manager.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"

namespace {

C_game_camera* GameCamera() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? mission->GetCamera() : nullptr;
}

}  // namespace

C_race_camera::C_race_camera() { type = kActorRaceCamera; }
C_race_camera::~C_race_camera() = default;

bool C_race_camera::SetFrame(Y3D_frame* new_frame) {
  if (!new_frame || !C_actor::SetFrame(new_frame)) return false;
  record.frame = frame;
  record.param_a = kRaceCameraParamA;
  record.param_b = kRaceCameraParamB;
  record.param_c = kRaceCameraParamC;
  record.first_segment = record.last_segment = 0;
  return true;
}

// Six four-byte values make up the 24 bytes that LoadFromChunk asks for, so order and widths must
// change in both together.
bool C_race_camera::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  ByteWriter out;
  out.U32(0);  // the frame: nothing of memory goes into the file
  out.F32(record.param_a);
  out.F32(record.param_b);
  out.F32(record.param_c);
  out.S32(record.first_segment);
  out.S32(record.last_segment);
  file->Write(out.Data().data(), static_cast<uint32_t>(out.Size()));
  return true;
}

bool C_race_camera::LoadFromChunk(C_chunk_file* file) {
  if (file && file->IsOpen()) {
    uint8_t bytes[kRaceCameraRecordSize];
    if (file->BytesLeft() >= static_cast<int32_t>(kRaceCameraRecordSize) &&
        file->Read(bytes, kRaceCameraRecordSize)) {
      ByteReader in(bytes, sizeof bytes);
      in.U32();
      record.param_a = in.F32();
      record.param_b = in.F32();
      record.param_c = in.F32();
      record.first_segment = in.S32();
      record.last_segment = in.S32();
    }
  }
  record.frame = frame;
  return true;
}

void C_race_camera::CopyFrom(C_actor* other) {
  C_actor::CopyFrom(other);
  if (!other || other->type != kActorRaceCamera) return;
  const S_race_camera_record& from = static_cast<C_race_camera*>(other)->record;
  // The copied record names the other actor's frame; putting this one's back keeps the two cameras
  // standing in their own places.
  Y3D_frame* own = record.frame;
  record = from;
  record.frame = own;
}

void C_race_camera::GameInit() {
  C_actor::GameInit();
  transient = 1;
  record.frame = frame;
  record.first_segment = record.last_segment = 0;
  if (C_game_camera* camera = GameCamera(); camera && CurrentRace()) camera->AddRaceCamera(&record);
  SetMode(kModeHeld);
}

void C_race_camera::GameDone() {
  C_actor::GameDone();
  // No check for a current race here, unlike GameInit: the record must come out even if the
  // manager has gone meanwhile.
  if (C_game_camera* camera = GameCamera()) camera->RemoveRaceCamera(&record);
}

void C_race_manager::WatchRacer(uint32_t n) {
  // An index past the racers falls back to the first.
  watched_racer = n < racers_in_race ? n : 0;
  watch_acc = 0;
  C_racer* r = racers_in_race > 0 ? racers[watched_racer] : nullptr;
  watch_period = r && r->retired ? kWatchRetiredMs : kWatchRacerMs;
  C_game_camera* camera = GameCamera();
  if (!camera || !r) return;
  camera->SetCar(r->car);
  camera->SetMode(kCamRace, true);
}
