// A person's model change and instant death.
#include <cstring>
#include <string>
#include <utility>

#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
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

  // 5. Re-binding.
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

void C_human::SetDead() { alive = 0; }
