// Actor shadows: the templates opened from the shadow models, and the frames
// that cast a shadow, in two lists (characters, cars) that the tick's switch
// pass (mission.cpp) sorts by distance to switch on the nearest.
#include <algorithm>
#include <cstring>

#include "game/framework/kstring.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_particle.h"

namespace {

// Names up to this length fit a pooled buffer of 32 bytes.
constexpr size_t kPooledNameLength = 30;
constexpr size_t kNameBufferSize = 32;

// Points at the mission's own vector. A list number other than 0 or 1 gives null, which the
// callers turn into a failed call.
std::vector<S_shadow_record>* ShadowList(C_mission* mission, int32_t list) {
  if (list == 0) return &mission->player_shadows;
  if (list == 1) return &mission->car_shadows;
  return nullptr;
}

// The record of the frame in the list, searched from the last; or none.
S_shadow_record* FindRecord(std::vector<S_shadow_record>& list, const Y3D_frame* frame,
                            size_t* at = nullptr) {
  // The record handed back lies inside the vector, so the pointer holds only until a record is
  // added or removed.
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].frame != frame) continue;
    if (at) *at = i;
    return &list[i];
  }
  return nullptr;
}

}  // namespace

bool CompareShadowDistance(const S_shadow_record& a, const S_shadow_record& b) {
  return a.distance < b.distance;
}

void C_mission::LoadShadowTemplate(const char* file) {
  if (!file) return;
  Y3D_frame* made = NewMissionFrame(Y3DFRAME_SHADOW);
  if (!made) return;
  Y3D_shadow* shadow = static_cast<Y3D_shadow*>(made);
  // A template that does not open stays empty.
  shadow->Open(file, 0, nullptr, nullptr);
  // Only the part after the last backslash is kept as the name: "models\car.i3d" is stored as
  // "car.i3d". The place in the list is the template's index, so the order of loading matters.
  const char* slash = std::strrchr(file, '\\');
  shadow_templates.push_back({shadow, slash ? slash + 1 : file});
}

void C_mission::ApplyShadowTemplate(S_shadow_record& record) {
  if (!record.shadow) return;
  // A name takes precedence over the index. When no template matches it, nothing is copied and the
  // index is not tried.
  if (!record.name.empty()) {
    // The search runs from the end, so of two templates with the same name the one loaded later
    // wins.
    for (size_t i = shadow_templates.size(); i-- > 0;) {
      if (!EqualNoCase(shadow_templates[i].name.c_str(), record.name.c_str())) continue;
      if (shadow_templates[i].shadow) record.shadow->Duplicate(shadow_templates[i].shadow);
      return;
    }
    return;
  }
  if (record.template_index < 0 ||
      static_cast<size_t>(record.template_index) >= shadow_templates.size())
    return;
  if (Y3D_shadow* t = shadow_templates[static_cast<size_t>(record.template_index)].shadow)
    record.shadow->Duplicate(t);
}

Y3D_shadow* C_mission::AttachFrameEffect(Y3D_frame* frame, int32_t list, int32_t template_index,
                                         Y3D_frame* standby, const char* name) {
  std::vector<S_shadow_record>* records = ShadowList(this, list);
  // A frame has at most one record in a list; a second attach returns null and leaves the first
  // record as it was.
  if (!records || !frame || template_index < 0 ||
      static_cast<size_t>(template_index) >= shadow_templates.size() || FindRecord(*records, frame))
    return nullptr;
  std::string copy;
  if (name) {
    const size_t length = std::strlen(name);
    // A string from the pool brings its old buffer along, so a short name usually needs no
    // allocation. A fresh one reserves at least 32 bytes, which makes it useful to the pool later.
    if (length <= kPooledNameLength && !name_copies.empty()) {
      copy = std::move(name_copies.back());
      name_copies.pop_back();
    } else {
      copy.reserve(std::max(kNameBufferSize, length + 1));
    }
    copy.assign(name, length);
  }
  Y3D_frame* made = NewMissionFrame(Y3DFRAME_SHADOW);
  if (!made) {
    // No record will own the name now, so its buffer goes back to the pool.
    if (name) name_copies.push_back(std::move(copy));
    return nullptr;
  }
  S_shadow_record record;
  record.frame = frame;
  record.shadow = static_cast<Y3D_shadow*>(made);
  record.standby = standby;
  record.name = std::move(copy);
  record.template_index = template_index;
  records->push_back(std::move(record));
  // The standby frame is on for as long as the record exists; DetachFrameEffect turns it off
  // again.
  if (standby) standby->SetOn(true);
  return records->back().shadow;
}

bool C_mission::SetFrameEffectIndex(Y3D_frame* frame, int32_t list, int32_t template_index) {
  std::vector<S_shadow_record>* records = ShadowList(this, list);
  if (!records || template_index < 0 ||
      static_cast<size_t>(template_index) >= shadow_templates.size())
    return false;
  S_shadow_record* record = FindRecord(*records, frame);
  if (!record) return false;
  record->template_index = template_index;
  // An inactive record just keeps the new index. An active one has its shadow unlinked, refilled
  // from the template and linked again, with the frame updated on both sides of the change.
  if (record->active && record->shadow) {
    record->shadow->LinkTo(nullptr, 0);
    record->shadow->Op21();
    record->frame->Update();
    ApplyShadowTemplate(*record);
    record->shadow->LinkTo(record->frame, 0);
    record->frame->Update();
  }
  return true;
}

bool C_mission::DetachFrameEffect(Y3D_frame* frame, int32_t list) {
  std::vector<S_shadow_record>* records = ShadowList(this, list);
  size_t at = 0;
  S_shadow_record* record = records ? FindRecord(*records, frame, &at) : nullptr;
  if (!record) return false;
  // The record owns its shadow frame, so the shadow is unlinked before its reference is given up.
  if (record->shadow) {
    record->shadow->LinkTo(nullptr, 0);
    record->shadow->Op21();
    record->shadow->Release();
    record->shadow = nullptr;
  }
  if (!record->name.empty()) name_copies.push_back(std::move(record->name));
  if (record->frame) record->frame->Update();
  if (record->standby) record->standby->SetOn(false);
  (*records)[at] = std::move(records->back());
  // The last record has taken the place of the removed one, so the order of the list is not kept.
  records->pop_back();
  return true;
}
