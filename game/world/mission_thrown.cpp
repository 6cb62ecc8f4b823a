// Spent cartridge cases from the two pools, and the grenades and incendiary
// bottles that characters throw.
#include "game/framework/actor.h"
#include "game/framework/growable_list.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/objects/grenade.h"
#include "game/objects/shell_case.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_scene.h"

namespace {

const char* const kGrenadeModels[2] = {"2grenade.y3d", "2mol.y3d"};
constexpr int32_t kFuseMs = 5000;

// What a grenade of a kind does when it goes off.
void ArmGrenade(C_grenade* grenade, int32_t kind) {
  // Two independent choices: how the grenade goes off, then what it does. kMolotovTimed gets the
  // 5000 ms fuse and the fire values, kGrenadeContact the contact trigger and the explosion. The
  // else branches rely on the caller having checked that the kind is one of the four.
  if (kind == kGrenadeTimed || kind == kMolotovTimed) {
    grenade->fuse_on = 1;
    grenade->fuse_ms = kFuseMs;
  } else {
    grenade->explode_on_contact = 1;
  }
  if (kind == kGrenadeTimed || kind == kGrenadeContact) {
    grenade->explosive = 1;
    grenade->explosion_radius = 15.0f;
    grenade->explosion_strength = 400.0f;
  } else {
    grenade->incendiary = 1;
    grenade->fire_ms = 5000;
    grenade->fire_radius = 2.5f;
    grenade->fire_strength = 50.0f;
  }
}

}  // namespace

// Takes the cases of a pool in ring order, so a shot allocates nothing and a full round brings the
// oldest case back. Without a frame or a direction, or below detail level 1, nothing happens.
void C_mission::EjectShellCase(Y3D_frame** ejection_frame, const S_vector* direction,
                               bool second_pool, bool use_direction) {
  if (MissionOptions(this).detail_level1 < 1) return;
  if (!ejection_frame || !*ejection_frame || !direction) return;
  int32_t& next = second_pool ? next_small_shell : next_shell;
  C_shell_case* shell = second_pool ? shell_pool_small[static_cast<size_t>(next)]
                                    : shell_pool[static_cast<size_t>(next)];
  if (!shell) return;
  // A case still in flight is taken again; the mission keeps one reference of it.
  const bool flying = ListContains(registered_actors, static_cast<C_actor*>(shell));
  AddActor(shell);
  shell->SetVariant(second_pool);
  // `flying` was read before AddActor, so it tells whether the case was registered before this
  // shot. Counting a reused case again would leave one reference too many.
  if (!flying) ++shell->ref_count;
  Y3D_frame* from = *ejection_frame;
  shell->pos = from->GetWorldPos();
  shell->dir = *direction;
  const S_vector base = use_direction ? *direction : Unit(from->GetWorldDir());
  S_vector spread;
  spread.x = RandomFloat();
  spread.y = RandomFloat();
  spread.z = RandomFloat();
  // The spread is scaled along with the base: a random component of 0.5 adds 0.5 * 0.3 * 3 = 0.45
  // to the velocity on its axis.
  const S_vector velocity = (base + spread * 0.3f) * 3.0f;
  shell->Throw(&velocity);
  // The wrap uses the size of the same pool that was indexed above, which keeps each cursor inside
  // its own array.
  next = (next + 1) % (second_pool ? kSmallShellPoolSize : kShellPoolSize);
}

// Places a grenade with the caller's model, or with one loaded for the kind. Returns null without
// a position or when loading or SetFrame fails. With throw_it false the grenade is neither thrown
// nor armed.
C_grenade* C_mission::ThrowGrenade(int32_t kind, const S_vector* position, const S_vector* velocity,
                                   bool throw_it, Y3D_frame* model) {
  if (!position) return nullptr;
  const bool own_model = model == nullptr;
  if (own_model) {
    // Only a model loaded here needs a known kind, which picks the file. With a caller's model
    // another kind passes and the grenade stays unarmed.
    if (kind < kGrenadeTimed || kind > kMolotovContact) return nullptr;
    model = NewMissionFrame(Y3DFRAME_MODEL);
    if (!model) return nullptr;
    const char* file = kGrenadeModels[kind >= kMolotovTimed ? 1 : 0];
    if (g_model_cache.Load(model, file, 0, nullptr, nullptr) < 0) {
      model->Release();
      return nullptr;
    }
  }
  ResetVisualsA(model);
  ResetVisualsB(model);
  SetFramePos(model, *position);
  model->SetDir(S_vector(0.0f, 0.0f, 1.0f), 0.0f);
  model->SetScale(S_vector(1.0f, 1.0f, 1.0f));
  model->Update();
  if (Y3D_scene* scene = MissionScene(this)) scene->SetFrameSector(model, model->GetWorldPos());

  C_grenade* grenade = new C_grenade;
  // On failure only a model made here is released; the caller's model stays the caller's.
  if (!grenade->SetFrame(model)) {
    grenade->Release();
    if (own_model) model->Release();
    return nullptr;
  }
  // A model made here goes with the grenade.
  if (own_model) grenade->SetOwnsFrame(1);
  AddActor(grenade);
  if (throw_it) {
    // Velocity and arming are separate: a null velocity still arms the grenade where it was
    // placed.
    if (velocity) grenade->Throw(velocity);
    if (kind >= kGrenadeTimed && kind <= kMolotovContact) ArmGrenade(grenade, kind);
  }
  return grenade;
}

// Unlinks the frames from their parents; the cases stay in their pools, and the ring cursors do
// not move.
void C_mission::HideShellCases() {
  for (C_shell_case* shell : shell_pool)
    if (shell && shell->frame) shell->frame->LinkTo(nullptr, 0);
  for (C_shell_case* shell : shell_pool_small)
    if (shell && shell->frame) shell->frame->LinkTo(nullptr, 0);
}
