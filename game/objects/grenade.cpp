/*
 * Runs a thrown grenade on top of the bottle's flight. Update lets C_bottle move it, plays the
 * impact sound, then decides from the hit count or the fuse whether GoOff sets off the payload;
 * OnContact and Hit only count impacts. GameInit clears the flags, which is why arming has to come
 * after it. GoOff also ends the actor's life in the mission, and the save code stores the flight
 * state followed by fuse and payload.
 */
#include "game/objects/grenade.h"

#include "game/framework/item_tables.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_types.h"

namespace {

C_mission* GrenadeMission() { return g_game ? g_game->GetMission() : nullptr; }

}  // namespace

C_grenade::C_grenade() { type = kActorGrenade; }
C_grenade::~C_grenade() = default;

void C_grenade::GameInit() {
  C_bottle::GameInit();
  uses_modes = 0;
  explode_on_contact = fuse_on = explosive = incendiary = 0;
}

void C_grenade::GameDone() {
  C_bottle::GameDone();
  // The grenade's own model goes with it (the actor releases it).
  if (frame && owns_frame) frame->LinkTo(nullptr, 0);
}

bool C_grenade::OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                          const S_vector& normal, float mass, int32_t word) {
  // Counted before the held check, so an impact on a held grenade counts too.
  if (explode_on_contact) ++hit_count;
  if (mode == kModeHeld) return false;
  return C_bottle::OnContact(other, point, vec, normal, mass, word);
}

// Reports the hit as taken in both cases; a held grenade just keeps it from the bottle code.
bool C_grenade::Hit(int32_t kind, const S_vector* d, const S_vector* point,
                    const S_vector* normal, float amount, C_actor* attacker, int32_t part,
                    Y3D_frame* hit_frame) {
  if (explode_on_contact) ++hit_count;
  if (mode != kModeHeld) C_bottle::Hit(kind, d, point, normal, amount, attacker, part, hit_frame);
  return true;
}

void C_grenade::ImpactSound() {
  C_mission* mission = GrenadeMission();
  if (!mission || !hit_this_step || hit_material >= g_material_table.Count()) return;
  if (MissionOptions(mission).detail_level2 < 2) return;
  Y3D_scene* scene = MissionScene(mission);
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  // Compares squared lengths, so 400 means 20 m and no square root is needed.
  if (!camera || (camera->GetWorldPos() - pos).LengthSquared() >= kGrenadeSoundRange2) return;
  const C_def_record row = MaterialRow(static_cast<int32_t>(hit_material));
  if (!row.Valid()) return;
  Y3D_frame* sound = NewMissionFrame(Y3DFRAME_SOUND);
  if (!sound) return;
  SetFramePos(sound, pos);
  if (!mission->combat->ConstructSound(sound, row.S32(material_field::kThrownSound))) {
    sound->Release();
    return;
  }
  mission->AddOneShotSound(sound);
}

void C_grenade::GoOff() {
  C_mission* mission = GrenadeMission();
  if (!mission) return;
  const S_vector at = frame ? frame->GetWorldPos() : pos;
  if (explosive)
    mission->Explosion(this, &at, explosion_radius, explosion_strength, true, false, true,
                       kGrenadeExplosionSound);
  if (incendiary) {
    if (MissionOptions(mission).detail_level3 >= 2) {
      mission->SplashSurfaceEffect(&at, 4);
      const S_vector forward(0.0f, 0.0f, 1.0f);
      mission->combat->Emit(kGrenadeFireEffect, &at, &forward, 0, nullptr);
    }
    // The fire burns on what was hit, and moves with it.
    Y3D_frame* on = hit_actor ? hit_actor->GetFrame() : nullptr;
    // StartFire gets a place relative to the frame it follows: a grenade at x 12 on an unrotated,
    // unscaled frame at x 10 gives x 2. Without a hit frame the place stays in world space.
    const S_vector place = on ? at * on->GetWorldMatrix().Inverse() : at;
    mission->StartFire(&place, on, fire_ms, fire_radius, static_cast<int32_t>(fire_strength),
                       true);
  }
  mission->ForgetActor(this, false);
  mission->RemoveActorLater(this);
}

void C_grenade::Update(int32_t dt_ms) {
  C_bottle::Update(dt_ms);
  ImpactSound();
  bool off = false;
  if (explode_on_contact) {
    off = hit_count > 0;
  } else if (fuse_on) {
    // Contact grenades never get here, so their fuse stands still. The test is strict: 100 ms in
    // steps of 50 leaves 50, 0, then -50, and goes off on the third step.
    fuse_ms -= dt_ms;
    off = fuse_ms < 0;
  }
  // A grenade falling faster than the limit is removed without going off, even when its fuse ran
  // out in this step.
  if (fall_speed > kBottleLostFallSpeed) {
    if (C_mission* mission = GrenadeMission()) mission->RemoveActorLater(this);
    return;
  }
  if (off) GoOff();
}

// ---- save game ----

int32_t C_grenade::GetSaveSize() {
  // The grenade part is 29 bytes: a version byte, four flag bytes and six four-byte values. A new
  // field changes this size, both save functions and the version.
  return C_actor::GetSaveSize() + kBottleSaveSize + kGrenadeSaveSize;
}

bool C_grenade::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out) || !SaveFlight(out)) return false;
  out.U8(kGrenadeSaveVersion);
  out.U8(fuse_on);
  out.S32(fuse_ms);
  out.U8(explode_on_contact);
  out.U8(explosive);
  out.F32(explosion_radius);
  out.F32(explosion_strength);
  out.U8(incendiary);
  out.S32(fire_ms);
  out.F32(fire_radius);
  out.F32(fire_strength);
  return true;
}

bool C_grenade::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  // Checked whole before anything is taken, so a bad blob changes nothing.
  ByteReader peek = in;
  // Read from the copy, which leaves the real reader at the flight state for LoadFlight.
  ByteReader flight = peek.Sub(kBottleSaveSize);
  ByteReader blob = peek.Sub(kGrenadeSaveSize);
  if (!flight.Ok() || !blob.Ok() || flight.U8() != kBottleSaveVersion ||
      blob.U8() != kGrenadeSaveVersion)
    return false;
  if (!LoadFlight(in)) return false;
  blob = in.Sub(kGrenadeSaveSize);
  blob.U8();
  fuse_on = blob.U8();
  fuse_ms = blob.S32();
  explode_on_contact = blob.U8();
  explosive = blob.U8();
  explosion_radius = blob.F32();
  explosion_strength = blob.F32();
  incendiary = blob.U8();
  fire_ms = blob.S32();
  fire_radius = blob.F32();
  fire_strength = blob.F32();
  return blob.Ok();
}
