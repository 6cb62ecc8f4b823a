// Corpse settling: fitting a body's final pose to uneven ground, walls and
// ledges, then moving it there step by step.
#include <cmath>

#include "game/framework/resource_cache.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/navigation/collision_world.h"
#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"

namespace {

// Every line test of the fitting sees every kind of element and volume.
constexpr uint32_t kSettleAllKinds = 0xFFFFFFFFu;
// Ground is a hit whose normal lies within 63 degrees of straight up; a wall
// more than 45 degrees from it.
constexpr float kSettleGroundAngle = 1.09956f;
constexpr float kSettleWallAngle = 0.78539819f;

const S_vector kSettleUp(0.0f, 1.0f, 0.0f);
// The model stage that holds the final pose while the key points are read.
constexpr int32_t kSettlePoseStage = 3;
// An upward offset longer than a metre within 36 degrees of up is dropped.
constexpr float kSettleLiftAngle = 0.628319f;
// The key points: head, both feet, pelvis.
constexpr const char* kSettleJoints[4] = {"neck", "r_foot", "l_foot", "base"};

Y3D_model* SettleModelOf(Y3D_frame* frame) {
  return frame && frame->GetType() == Y3DFRAME_MODEL ? static_cast<Y3D_model*>(frame) : nullptr;
}

S_vector SettleWorldPoint(Y3D_frame* frame, const S_vector& p) {
  return p * frame->GetWorldMatrix();
}

// On a miss the normal still comes back, as up unless the test changed it. Without a world it is
// left unwritten, so callers read the outputs only after a non-null result.
void* SettleLine(const S_vector& from, const S_vector& dir, S_vector* hit, S_vector* normal,
                 bool grid) {
  C_collision_world* world = HumanCollisionWorld();
  if (!world) return nullptr;
  S_vector n(0.0f, 1.0f, 0.0f);
  void* r = grid ? world->TestLineGrid(&from, &dir, hit, &n, kSettleAllKinds, 0)
                 : world->TestLine(&from, &dir, hit, &n, kSettleAllKinds, 0);
  if (normal) *normal = n;
  return r;
}

void SettleMove(Y3D_frame* frame, const S_vector& by) {
  SetFramePos(frame, frame->GetPos() + by);
  frame->Update();
}

}  // namespace

// Tilts the frame to the average ground normal and shifts its height. The points are in the
// model's own space. The height is measured before the new tilt is applied, so a second call
// measures again with the tilt in place.
void C_human::AlignBodyToGround(Y3D_frame* frame, const S_vector* points, int32_t count) {
  if (!frame || !points) return;
  float sum_y = 0.0f;
  int32_t hits = 0;
  S_vector normals(0.0f, 0.0f, 0.0f);
  for (int32_t i = count - 1; i >= 0; --i) {
    const S_vector w = SettleWorldPoint(frame, points[i]);
    S_vector hit, normal;
    // The line runs from 1 m above the point to 2 m below it, so a point already sunk into the
    // ground still finds the surface.
    if (!SettleLine(w + kSettleUp, S_vector(0.0f, -3.0f, 0.0f), &hit, &normal, false)) continue;
    // A point should stand as high above the ground as it does above the model's origin. With
    // model height 0.2, world height 5.0 and ground at 4.9, this adds 0.1, which lifts an upright
    // frame's origin from 4.8 to 4.9.
    sum_y += hit.y - w.y + points[i].y;
    ++hits;
    // A steep hit still counts toward the height but not toward the tilt.
    if (normal.AngleTo(kSettleUp) < kSettleGroundAngle) normals += normal;
  }
  if (normals.Dot(normals) >= 1e-16f) {
    normals.Normalize();
    if (Y3D_frame* parent = frame->GetParent()) {
      // The frame's rotation is relative to its parent, so the world normal is first turned into
      // the parent's space.
      S_matrix inverse = parent->GetWorldMatrix();
      inverse.Invert();
      normals = normals.RotateByMatrix(inverse);
      normals.Normalize();
    }
    S_vector z = frame->GetDir();
    z.Normalize();
    // The double cross product removes the part of the facing that lies along the normal, so the
    // body tilts with the slope but keeps its heading.
    const S_vector flat = normals.Cross(z.Cross(normals));
    S_matrix m;
    m.Identity();
    m.SetDir3(flat, normals);
    SetFrameRot(frame, S_quat::Make(m));
  }
  if (hits > 0) SetFramePos(frame, frame->GetPos() + S_vector(0.0f, sum_y / hits, 0.0f));
  frame->Update();
}

// Looks from just above the frame's origin toward each point; a steep surface in between means
// that the point lies beyond a wall. Only the deepest such point decides the move, and the result
// tells the caller to align again.
bool C_human::PushBodyOutOfWalls(Y3D_frame* frame, const S_vector* points, int32_t count) {
  if (!frame || !points) return false;
  const S_vector origin = frame->GetWorldPos() + S_vector(0.0f, 0.1f, 0.0f);
  bool found = false;
  float best = 0.0f;
  S_vector best_hit(0.0f, 0.0f, 0.0f), best_point(0.0f, 0.0f, 0.0f);
  for (int32_t i = count - 1; i >= 0; --i) {
    const S_vector w = SettleWorldPoint(frame, points[i]);
    S_vector hit, normal;
    if (!SettleLine(origin, w - origin, &hit, &normal, true)) continue;
    if (normal.AngleTo(kSettleUp) <= kSettleWallAngle) continue;
    const S_vector depth = hit - w;
    const float d2 = depth.Dot(depth);
    if (!found || d2 > best) {
      found = true;
      best = d2;
      best_hit = hit;
      best_point = w;
    }
  }
  if (!found) return false;
  S_vector out = best_hit - best_point;
  out.Normalize();
  // The push goes back along the tested line, not along the wall's normal: a point 0.2 m beyond
  // the surface moves the body 0.5 m.
  SettleMove(frame, out * (std::sqrt(best) + 0.3f));
  return true;
}

// Handles a body that lacks ground within half a metre under its head or its feet. It is shifted
// toward the supported end, or dropped when nothing carries it. Returns true only if the frame was
// moved.
bool C_human::LowerBodyToGround(Y3D_frame* frame, const S_vector& neck, const S_vector& base,
                                const S_vector& feet) {
  if (!frame) return false;
  const S_vector a = SettleWorldPoint(frame, neck);
  const S_vector b = SettleWorldPoint(frame, base);
  const S_vector c = SettleWorldPoint(frame, feet);
  const S_vector half_metre(0.0f, -0.5f, 0.0f);
  S_vector hit;
  const bool has_a = SettleLine(a, half_metre, &hit, nullptr, false) != nullptr;
  const bool has_b = SettleLine(b, half_metre, &hit, nullptr, false) != nullptr;
  const bool has_c = SettleLine(c, half_metre, &hit, nullptr, false) != nullptr;
  // With both ends carried, the body may bridge a gap, so the pelvis is not considered.
  if (has_a && has_c) return false;
  if (has_a || has_b || has_c) {
    // Pulled back onto what carries it, not through what is in the way.
    const S_vector from = has_a ? a : c;
    // The unsupported end moves to where a supported point was. With head and pelvis carried, b -
    // c brings the feet to the pelvis's old place; with only the head carried, a - c brings them
    // to the head's.
    S_vector shift = has_a ? (has_b ? b - c : a - c) : (has_b ? b - a : c - a);
    if (SettleLine(from, shift, &hit, nullptr, true)) shift = hit - from;
    SettleMove(frame, shift);
    return true;
  }
  // Holds a squared distance. A hit within 50 m gives at most 2500, so a value still near 10000
  // means that no line found ground.
  float nearest = 10000.0f;
  for (const S_vector& p : {a, b, c})
    if (SettleLine(p, S_vector(0.0f, -50.0f, 0.0f), &hit, nullptr, false)) {
      const S_vector d = hit - p;
      nearest = std::min(nearest, d.Dot(d));
    }
  // The lower limit is squared too: gaps up to about 0.32 m are left alone.
  if (nearest <= 0.1f || nearest >= 9999.0f) return false;
  SettleMove(frame, S_vector(0.0f, -std::sqrt(nearest), 0.0f));
  return true;
}

// Works out the final pose once and leaves the movement to StepCorpseSettle. The flag set first
// makes UpdateLate step from then on instead of starting again, and stops it placing the model
// from pos. In settle_words, [0] is the progress and [1] the total time; a negative total turns
// stepping off.
void C_human::StartCorpseSettle() {
  body.corpse_settling = 1;
  if (!frame) {
    body.settle_words[1] = -1;
    return;
  }
  // 2. The death animation's last frame (anim_file: overrides and side
  // letter applied).
  Y3D_model* model = SettleModelOf(frame);
  Y3D_anim_set* set = nullptr;
  if (model && !anim.anim_file.empty())
    g_anim_cache.Get(anim.anim_file.c_str(), &set, nullptr, nullptr);
  const bool posed = set != nullptr;
  if (posed) {
    const int32_t length = static_cast<int32_t>(set->GetLength());
    model->SetAnimation(set, kSettlePoseStage, 1.0f, 0);
    model->SetAnimWeight(kSettlePoseStage, 1.0f);
    model->SetAnimTime(kSettlePoseStage, length - 1);
    model->Tick(0);
    model->Update();
    // A last frame at 3000 ms gives a move of 1000 ms.
    body.settle_words[1] = (length - 1) / 3;
    set->Release();
  }
  // 3. The key points in the model's own space.
  S_vector points[4];
  bool joints = true;
  // Taking the points out of world space lets the same four be projected through the dummy
  // wherever the fitting moves it.
  S_matrix to_model = frame->GetWorldMatrix();
  to_model.Invert();
  for (int i = 0; i < 4; ++i) {
    Y3D_frame* joint = frame->FindChildFrame(kSettleJoints[i], 0xffff);
    if (!joint) {
      joints = false;
      continue;
    }
    points[i] = joint->GetWorldPos() * to_model;
  }
  if (posed) {
    // The pose was needed only for reading the joints; it is removed again so that the model does
    // not jump to its last frame.
    model->SetAnimWeight(kSettlePoseStage, 0.0f);
    model->StopAnimation(kSettlePoseStage);
    model->Tick(0);
    model->Update();
  }
  // 4, 5.
  const S_vector start = frame->GetPos();
  body.settle_vectors[0] = start;
  body.settle_vectors[1] = S_vector(0.0f, 0.0f, 0.0f);
  body.settle_words[0] = 0;
  // One missing joint is enough to give up the fitting, and the body stays where it is.
  if (!joints) {
    body.settle_words[1] = -1;
    return;
  }
  // 6..8. A dummy in the model's place is fitted.
  Y3D_frame* dummy = Y3DNewFrame(Y3DFRAME_DUMMY);
  if (!dummy) return;
  S_quat rot = frame->rot;
  rot.Normalize();
  SetFramePos(dummy, start);
  SetFrameRot(dummy, rot);
  dummy->LinkTo(frame->GetParent(), 0);
  dummy->Update();
  // A push out of a wall can bring the body over different ground, so it is aligned again and the
  // walls are tested once more. Without a push the first pass is the last.
  for (int pass = 0; pass < 2; ++pass) {
    AlignBodyToGround(dummy, points, 4);
    AlignBodyToGround(dummy, points, 4);
    if (!PushBodyOutOfWalls(dummy, points, 4)) break;
    AlignBodyToGround(dummy, points, 4);
    AlignBodyToGround(dummy, points, 4);
  }
  const S_vector feet = (points[1] + points[2]) * 0.5f;
  if (LowerBodyToGround(dummy, points[0], points[3], feet)) AlignBodyToGround(dummy, points, 4);
  // 9. Turned at once; moved over a third of the animation.
  S_vector offset = dummy->GetPos() - start;
  S_quat fitted = dummy->rot;
  fitted.Normalize();
  SetFrameRot(frame, fitted);
  frame->Update();
  dummy->LinkTo(nullptr, 0);
  dummy->Release();
  // 11 before 10, so that a body without its animation is not lifted either.
  if (offset.Dot(offset) > 1.0f && offset.AngleTo(kSettleUp) < kSettleLiftAngle) offset.y = 0.0f;
  body.settle_vectors[1] = offset;
  if (!posed) {
    // A total of 1 and a step of 1 apply the whole offset at once.
    body.settle_words[1] = 1;
    StepCorpseSettle(1);
  }
}

void C_human::StepCorpseSettle(int32_t ms) {
  int32_t& progress = body.settle_words[0];
  const int32_t total = body.settle_words[1];
  // The progress test also covers a total of zero, which would otherwise be divided by below.
  if (total < 0 || progress >= total || !frame) return;
  progress = std::min(progress + ms, total);
  const S_vector& start = body.settle_vectors[0];
  const S_vector& offset = body.settle_vectors[1];
  // The position is computed from the start each time, not added up, so frame lengths do not
  // affect where the body ends: 250 of 1000 ms gives a quarter of the offset.
  SetFramePos(frame, start + offset * (static_cast<float>(progress) / static_cast<float>(total)));
  frame->Update();
}
