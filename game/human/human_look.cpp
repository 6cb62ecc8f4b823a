// A person's head and torso turning: callers set target directions for the
// joints "back1", "back2" and "neck"; UpdateLook turns each toward its target
// at pi rad per second and lets a corpse's joints go once they rest.
#include <algorithm>
#include <cmath>

#include "game/human/human.h"
#include "platform/y3d_model.h"

namespace {

constexpr float kLookPi = 3.14159265f;
constexpr const char* kLookJointNames[3] = {"back1", "back2", "neck"};

S_vector LookUnit(S_vector v) {
  v.Normalize();
  return v;
}

// The shared refusals; on success the unit direction from the neck to the
// point, the frame's unit forward axis and its inverse rotation.
bool LookPrepare(C_human& h, const S_vector& point, float limit, S_vector& d, S_vector& f,
                 S_matrix& to_local) {
  if (h.car.pending_vehicle || h.IsSeated() || !h.frame) return false;
  Y3D_frame* neck = h.frame->FindChildFrame("neck", Y3DMASK_ANY);
  if (!neck) return false;
  d = point - neck->GetWorldPos();
  // The limit is measured from h.dir, not from the frame's axis. LookAt passes pi/2, so a point
  // 100 degrees to the side is refused.
  if (d.AngleTo(h.dir) > limit) return false;
  if (!h.body.base_joint) return false;
  d.Normalize();
  const S_matrix& world = h.frame->GetWorldMatrix();
  f = LookUnit(world.GetRow(2));
  to_local = world;
  // Without its translation the inverse is a pure rotation, turning world directions into the
  // frame's own axes, in which the joint targets are kept.
  to_local.SetPos(S_vector(0.0f, 0.0f, 0.0f));
  to_local = to_local.Inverse();
  return true;
}

}  // namespace

bool C_human::LookAt(const S_vector& point) {
  S_vector d, f;
  S_matrix to_local;
  if (!LookPrepare(*this, point, kLookPi * 0.5f, d, f, to_local)) return false;
  // For a point at a right angle to f these weights turn the torso about 14 degrees (1 part
  // against 4) and the head about 56 (3 against 2).
  const S_vector torso = LookUnit(LookUnit(f * 4.0f + d) * to_local);
  const S_vector head = LookUnit(LookUnit(d * 3.0f + f * 2.0f) * to_local);
  look.look_back1 = look.look_back2 = torso;
  look.look_neck = head;
  look.look_flags = (look.look_flags & ~6u) | 1u;
  look.look_point = point;
  look.look_moving = 1;
  return true;
}

bool C_human::AimAt(const S_vector& point) {
  S_vector d, f;
  S_matrix to_local;
  if (!LookPrepare(*this, point, kLookPi / 3.0f, d, f, to_local)) return false;
  // Equal weights halve the angle: a point 60 degrees off the frame's axis gives both back joints
  // a 30 degree target, and the neck stays straight.
  const S_vector torso = LookUnit(LookUnit(f + d) * to_local);
  look.look_back1 = look.look_back2 = torso;
  look.look_neck = S_vector(0.0f, 0.0f, 1.0f);
  look.look_flags = (look.look_flags & ~4u) | 3u;
  look.look_point = point;
  look.look_moving = 1;
  return true;
}

void C_human::ResetLook() {
  look.look_back1 = look.look_back2 = look.look_neck = S_vector(0.0f, 0.0f, 1.0f);
  look.look_target_frame = nullptr;
  look.look_moving = 1;
  look.look_flags = (look.look_flags & ~2u) | 5u;
}

void C_human::UpdateLook(int32_t dt_ms) {
  const float step = static_cast<float>(dt_ms) * kLookPi / 1000.0f;
  // At 16 ms the step is about 0.05 rad. At 5 ms it is 0.016, and the floor of 0.03 decides when a
  // joint snaps to its target.
  const float threshold = std::max(step, 0.03f);
  look.look_moving = 0;
  const S_vector* targets[3] = {&look.look_back1, &look.look_back2, &look.look_neck};
  for (int i = 0; i < 3; ++i) {
    Y3D_animation* joint = look.joint_anims[i];
    if (!joint) continue;
    S_matrix rot = S_matrix::MakeIdentity();
    rot.SetRot3(joint->rot);
    const S_vector c = rot.GetRow(2);
    const S_vector& t = *targets[i];
    const float a = c.AngleTo(t);
    if (a > threshold) {
      // Here a is larger than step, so k stays below 1 and the blend cannot overshoot: with a = 1
      // and step = 0.05 it mixes in 5% of the target.
      const float k = step / a;
      joint->SetDir(LookUnit(t * k + c * (1.0f - k)), 0.0f);
      look.look_moving = 1;
    } else {
      joint->SetDir(t, 0.0f);
    }
  }
  // Only the model's binding is dropped; look.joint_anims keeps its pointers, which ChangeModel
  // later releases.
  if (!alive && !look.look_moving && frame && frame->GetType() == Y3DFRAME_MODEL) {
    Y3D_model* model = static_cast<Y3D_model*>(frame);
    for (int i = 0; i < 3; ++i)
      if (look.joint_anims[i]) model->SetJointAnim(kLookJointNames[i], nullptr);
  }
}
