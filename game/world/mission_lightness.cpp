// Actor lightness: the visuals of characters take the static light of the
// place where they stand. One registered visual is sampled per frame, each at
// most every 250 ms and only within 40 m of the camera; every visual fades
// toward its sample at 0.004 per ms.
#include <cmath>

#include "game/framework/actor.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {

constexpr uint32_t kSampleEveryMs = 250;
constexpr float kSampleRange2 = 1600.0f;  // 40 m
// A full change from 0 to 1 takes 250 ms.
constexpr float kFadePerMs = 0.004f;

// The frame type is checked first because the cast is valid only for visuals.
bool IsVisualOf(const Y3D_frame* frame, std::initializer_list<uint32_t> types) {
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL) return false;
  const uint32_t type = static_cast<const Y3D_visual*>(frame)->GetVisualType();
  for (uint32_t t : types)
    if (t == type) return true;
  return false;
}

// The first sector met walking up from the frame, or none.
Y3D_frame* SectorAbove(Y3D_frame* frame) {
  for (Y3D_frame* f = frame; f; f = f->GetParent())
    if (f->GetType() == Y3DFRAME_SECTOR) return f;
  return nullptr;
}

}  // namespace

// The children are visited even when the frame itself takes no light level, so meshes under plain
// frames are reached too.
void SetVisualTreeLevel(Y3D_frame* frame, float level) {
  if (!frame) return;
  if (IsVisualOf(frame, {Y3DVISUAL_LIGHTMAP, Y3DVISUAL_MORPH, Y3DVISUAL_SINGLEMESH,
                         Y3DVISUAL_SINGLEMORPH, Y3DVISUAL_OBJECT}))
    static_cast<Y3D_visual*>(frame)->SetLightLevel(level);
  const std::vector<Y3D_frame*>& children = frame->Children();
  for (size_t i = children.size(); i-- > 0;) SetVisualTreeLevel(children[i], level);
}

// Returns the record's index, or -1 if the frame is null or refused. A visual that is already
// registered keeps its old owner, flags and offset. With bit 0 of the flags any frame is accepted,
// since the level then goes to its whole subtree.
int32_t C_mission::AddDetailVisual(C_actor* owner, Y3D_frame* visual, uint16_t flags,
                                   const S_vector& offset) {
  if (!visual) return -1;
  for (size_t i = lit_visuals.size(); i-- > 0;)
    if (lit_visuals[i].visual == visual) return static_cast<int32_t>(i);
  if (!(flags & 1) &&
      !IsVisualOf(visual, {Y3DVISUAL_PARTICLE, Y3DFourCC("PRTE"), Y3DVISUAL_MORPH,
                           Y3DVISUAL_SINGLEMESH, Y3DVISUAL_LIGHTMAP, Y3DFourCC("LNDP"),
                           Y3DVISUAL_SINGLEMORPH, Y3DVISUAL_LENSFLARE, Y3DVISUAL_OBJECT}))
    return -1;
  S_lit_visual record;
  record.owner = owner;
  record.visual = visual;
  record.flags = flags;
  record.offset = offset;
  lit_visuals.push_back(record);
  return static_cast<int32_t>(lit_visuals.size() - 1);
}

// The last record moves into the freed place, so an index returned by AddDetailVisual may no
// longer fit after a removal.
void C_mission::RemoveDetailVisual(Y3D_frame* visual) {
  for (size_t i = lit_visuals.size(); i-- > 0;) {
    if (lit_visuals[i].visual != visual) continue;
    lit_visuals[i] = lit_visuals.back();
    lit_visuals.pop_back();
    return;
  }
}

void C_mission::ClearDetailVisuals() { lit_visuals.clear(); }

void C_mission::UpdateLitVisuals(int32_t dt) {
  if (lit_visuals.empty()) return;
  // The list can shrink between calls, so the cursor is checked before it is used as well as
  // wrapped at the end.
  if (lit_visual_cursor < 0 || static_cast<size_t>(lit_visual_cursor) >= lit_visuals.size())
    lit_visual_cursor = 0;
  Y3D_scene* scene = MissionScene(this);
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  S_lit_visual& r = lit_visuals[static_cast<size_t>(lit_visual_cursor)];
  // The cursor moves on even when this record is not due. With 5 records and 20 ms frames each
  // gets a turn every 100 ms, and is sampled on every third turn, after 300 ms.
  if (camera && r.visual && time_ms - r.sample_time > kSampleEveryMs &&
      (r.visual->GetWorldPos() - camera->GetWorldPos()).LengthSquared() < kSampleRange2) {
    // Stamped before the owner is checked, so a record whose owner is inactive also waits out the
    // interval before its next try.
    r.sample_time = time_ms;
    C_actor* owner = r.owner;
    Y3D_frame* owner_frame = owner ? owner->frame : nullptr;
    const S_vector point =
        r.offset + (owner_frame ? owner_frame->GetWorldPos() : S_vector(0.0f, 0.0f, 0.0f));
    Y3D_frame* sector = SectorAbove(owner_frame);
    // Records with bit 0 are not sampled here; they only fade toward the target they already hold.
    if (owner && owner->in_current_sector && owner->mode == kModeActive && !(r.flags & 1)) {
      // The owner's own geometry must not shade the sample.
      const bool was_on = owner_frame && owner_frame->IsOn();
      if (owner_frame) owner_frame->SetOn(false);
      Y3D_visual* lit =
          r.visual->GetType() == Y3DFRAME_VISUAL ? static_cast<Y3D_visual*>(r.visual) : nullptr;
      r.target = scene->GetLightLevelAt(point, static_cast<Y3D_sector*>(sector), 1, lit);
      // Puts back the earlier state instead of switching on, so an owner that was hidden stays
      // hidden.
      if (owner_frame) owner_frame->SetOn(was_on);
    }
  }
  ++lit_visual_cursor;

  const float step = static_cast<float>(dt) * kFadePerMs;
  for (size_t i = lit_visuals.size(); i-- > 0;) {
    S_lit_visual& v = lit_visuals[i];
    const float gap = v.target - v.level;
    if (std::fabs(gap) > 1e-8f) {
      // The last part of the way is taken in one go, or the level would swing around its target:
      // at 16 ms the step is 0.064, and a gap of 0.05 closes at once.
      if (std::fabs(gap) < step)
        v.level = v.target;
      else
        v.level += gap > 0.0f ? step : -step;
    }
    // The level is written on every call, even when the fade has ended.
    if (v.flags & 1)
      SetVisualTreeLevel(v.visual, v.level);
    else if (v.visual && v.visual->GetType() == Y3DFRAME_VISUAL)
      static_cast<Y3D_visual*>(v.visual)->SetLightLevel(v.level);
  }
}
