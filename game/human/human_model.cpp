// A person's model change and instant death.
#include <cstring>
#include <string>
#include <utility>

#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/anim_table.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "platform/debug_print.h"
#include "platform/y3d_model.h"

namespace {

constexpr const char* kModelLookJoints[3] = {"back1", "back2", "neck"};

Y3D_model* ModelFrameOf(Y3D_frame* frame) {
  return frame && frame->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(frame) : nullptr;
}

void ReleaseModelHolder(Y3D_frame*& holder) {
  if (!holder) return;
  holder->LinkTo(nullptr, 0);
  holder->Release();
  holder = nullptr;
}

int32_t ModelNoteCallback(Y3D_frame* frame, uint32_t, uintptr_t value) {
  for (Y3D_frame* f = frame; f; f = f->GetParent()) {
    if (C_human* human = AsHuman(GetFrameActor(f))) {
      human->OnAnimNote(static_cast<uint32_t>(value));
      return 0;
    }
  }
  return 0;
}

}  // namespace

// The new model is loaded into a frame of its own first: a file that does not
// load leaves the person as it was, with its volumes, joints and weapon.
void C_human::ChangeModel(const char* model_file, bool keep_registration) {
  Y3D_model* model_frame = ModelFrameOf(frame);
  if (!model_frame || !model_file) return;
  C_mission* mission = HumanMission();

  Y3D_frame* loaded = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!loaded) return;
  if (g_model_cache.Load(loaded, model_file, 0, nullptr, nullptr) < 0) {
    dbgPrintf("C_human::ChangeModel(%s): model not loaded, %s kept", model_file,
              model_frame->GetFileName());
    loaded->Release();
    return;
  }

  // 1. The first model, kept for deactivation.
  if (model.first_model.empty()) {
    const char* current = model_frame->GetFileName();
    const char* slash = std::strrchr(current, '\\');
    model.first_model = slash ? slash + 1 : current;
  }

  // 2. The mission forgets the person; the player stays the player.
  if (!keep_registration && mission) {
    const bool was_player = mission->GetPlayer() == this;
    mission->ForgetActor(this, false);
    if (was_player) mission->player = this;
  }

  // 3. Tear-down.
  if (mission) mission->DetachFrameEffect(frame, 0);
  frame_effect = 0;
  anim.anim_player.StopAll();
  DestroyVolumes();
  for (int i = 0; i < 3; ++i) {
    model_frame->SetJointAnim(kModelLookJoints[i], nullptr);
    if (look.joint_anims[i]) look.joint_anims[i]->Release();
    look.joint_anims[i] = nullptr;
  }
  if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
    notify->SetCallback(nullptr, 0);
  ReleaseModelHolder(weapon.hand_dummy_l);
  ReleaseModelHolder(weapon.hand_dummy_r);
  body.target_e = body.target_n = nullptr;
  model_frame->StopAnimation(0);
  if (mission) {
    if (body.base_joint) mission->RemoveDetailVisual(body.base_joint);
    mission->DetachFrameFromList(frame);
  }
  body.base_joint = nullptr;
  weapon.gun_joint_r = weapon.gun_joint_l = nullptr;

  // 4. The loaded model goes into the person's frame.
  g_model_cache.CopyInto(frame, loaded);
  loaded->Release();

  // 5. Re-binding; the person's kind first.
  OnModelChanged();
  body.target_e = frame->FindChildFrame("targetE", Y3DMASK_DUMMY);
  body.target_n = frame->FindChildFrame("targetN", Y3DMASK_DUMMY);
  if (body.target_e) body.target_e->SetOn(false);
  if (body.target_n) body.target_n->SetOn(false);
  ResetVisualsA(frame);
  anim.anim_player.BindActor(this);
  if (alive) {
    anim.anim_state = 0;
    anim.req_anim_state = 1;
  }
  look.look_moving = 0;
  for (int i = 0; i < 3; ++i) {
    look.joint_anims[i] = new Y3D_animation();
    model_frame->SetJointAnim(kModelLookJoints[i], look.joint_anims[i]);
  }
  look.look_target_frame = nullptr;
  body.base_joint = frame->FindChildFrame("base", Y3DMASK_ANY);
  if (alive) CreateVolumes();
  body.limbs.Build(frame);
  if (Y3D_frame* notify = frame->FindChildFrame("notify", Y3DMASK_ANY))
    notify->SetCallback(ModelNoteCallback, 0x200);
  AttachShadow();
  weapon.gun_joint_r = frame->FindChildFrame("gun1", Y3DMASK_ANY);
  weapon.gun_joint_l = frame->FindChildFrame("gun2", Y3DMASK_ANY);
  for (auto [joint, dummy] : {std::pair{weapon.gun_joint_l, &weapon.hand_dummy_l},
                              std::pair{weapon.gun_joint_r, &weapon.hand_dummy_r}}) {
    if (!joint) continue;
    *dummy = Y3DNewFrame(Y3DFRAME_JOINT);
    if (!*dummy) continue;
    SetFramePos(*dummy, S_vector(0.0f, 0.0f, 0.0f));
    (*dummy)->LinkTo(joint, 0);
    (*dummy)->Update();
  }
  if (!weapon.gun_joint_r) weapon.gun_joint_r = frame->FindChildFrame("r_hand", Y3DMASK_ANY);
  if (!weapon.gun_joint_l) weapon.gun_joint_l = frame->FindChildFrame("l_hand", Y3DMASK_ANY);
  if (mission && body.base_joint)
    mission->AddDetailVisual(this, body.base_joint, 0, S_vector(0.0f, 1.0f, 0.0f));

  // 6. The hand weapon and the replay words.
  if (!keep_registration) UpdateWeaponModel();
  record.replay_toggle = 1;
  record.replay_active = 0;
  record.blend_running = 0;
  record.replay_blend = 1.0f;
  record.replay_counter = 0;
}

namespace {

// The animation of the state posed at its last frame on a stopped model.
void ModelPoseAtEnd(C_human& h, int32_t state) {
  h.anim.anim_state = h.anim.req_anim_state = state;
  Y3D_model* model_frame = ModelFrameOf(h.GetFrame());
  const int32_t row = FindAnimRow(static_cast<uint32_t>(state));
  Y3D_anim_set* set = nullptr;
  if (model_frame && row >= 0 && g_anim_table[row].file)
    g_anim_cache.Get(g_anim_table[row].file, &set, nullptr, nullptr);
  if (!set) return;
  for (int32_t stage = 0; stage < 3; ++stage) model_frame->StopAnimation(stage);
  model_frame->SetAnimation(set, 0, 1.0f, 0);
  model_frame->SetAnimWeight(0, 1.0f);
  model_frame->SetAnimWeight(1, 0.0f);
  model_frame->SetAnimWeight(2, 0.0f);
  model_frame->SetAnimTime(0, static_cast<int32_t>(set->GetLength()) - 1);
  model_frame->Tick(0);
  model_frame->Update();
  model_frame->StopAnimation(0);
  set->Release();
}

// Dead at once; the animation player plays nothing more, so a pose stays.
void ModelDieAtOnce(C_human& h) {
  h.live[1] = 0.0f;  // health
  h.alive = 0;
  h.anim.anim_player.suspended = 1;
  h.OnDeath();
  h.SetMode(2);
}

}  // namespace

// A corpse at once (a loaded game, the mission's set-up): a standing death
// held at its last frame.
void C_human::SetDead() {
  // 1. One of the standing deaths, posed at its end.
  ModelPoseAtEnd(*this, 131 + RandomInt(9));
  // 2. What the hand held falls, with no more rounds than a pick-up carries.
  ModelDieAtOnce(*this);
  SetModelActive(false);
  ClampDropAmmo();
  DropHandItem();

  // 3. Blood drops from a metre above the feet.
  C_mission* mission = HumanMission();
  if (!frame || !mission || !g_game || g_game->GetOptions().detail_level3 < 1) return;
  const S_vector from = frame->GetWorldPos() + S_vector(0.0f, 1.0f, 0.0f);
  for (int32_t n = 1 + RandomInt(3); n > 0; --n) {
    S_vector v(RandomFloat() + 0.001f, RandomFloat(), RandomFloat());
    v.Normalize();
    mission->drops.Spawn(from, v, 1.0f, 0, 0);
  }
}

// Burned with the car the person sits in: the burned model, dead, held in
// the seat's death pose.
void C_human::BurnInCar(C_car* burning) {
  if (!burning || !IsSeated() || !frame || !burning->GetFrame()) return;
  frame->LinkTo(burning->GetFrame(), 0);
  car.vehicle = burning;
  C_mission* mission = HumanMission();
  if (mission) mission->StopSpeechOf(this);
  ChangeModel("ohorelec01.y3d", false);
  if (alive) ModelDieAtOnce(*this);
  if (wingman_slot >= 0) g_hud.SetWingmanHealth(static_cast<uint32_t>(wingman_slot), 0);
  int32_t pose;
  if (car.seat_state == 2)
    pose = burning->IsSeatFlagClear(car.seat) ? 269 : 270;  // "smrt auto spol OutL" / "OutR"
  else if (car.seat == 0)
    pose = 266;  // "smrt auto ridic01"
  else
    pose = weapon.weapon_kind == 2 || weapon.weapon_kind == 3 ? 268 : 267;
  ModelPoseAtEnd(*this, pose);
  if (IsMissionPlayer(this)) g_hud.SetHealth(0);
  move.move_state = kMoveCorpse;
}
