/*
 * Keeps the list of areas where something can be used, answers which of them a position reaches,
 * and carries dropped weapons through a save. A query passes each area through the exclusion list
 * and the filter, then through a test of height and ground distance. For a save, weapons are
 * gathered from the listed areas and from dropped-item actors into plain records; loading turns
 * each record into a new model frame with an area around it. An area's flags decide whether
 * removing it also releases its frame and deletes it.
 */
#include "game/world/use_area.h"

#include <utility>

#include "game/framework/actor.h"
#include "game/framework/growable_list.h"
#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/framework/safe_name.h"
#include "game/navigation/collision_world.h"
#include "game/objects/dropped_item.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/y3d.h"

namespace {

// Reach in height: less than 1.5 m above or below.
constexpr float kReachHeight2 = 2.25f;

void ReleaseAreaFrame(S_use_area* area);

}  // namespace

C_use_area_list::~C_use_area_list() { Clear(); }

// Adding a listed area again returns its present index. An index holds only until the next Remove,
// which may move the last area into another slot.
int32_t C_use_area_list::Add(S_use_area* area) {
  for (size_t i = areas_.size(); i-- > 0;)
    if (areas_[i] == area) return static_cast<int32_t>(i);
  areas_.push_back(area);
  return static_cast<int32_t>(areas_.size() - 1);
}

void C_use_area_list::Remove(S_use_area* area) {
  for (size_t i = areas_.size(); i-- > 0;) {
    if (areas_[i] != area) continue;
    // The last area fills the gap, so removal does not keep the order of the list.
    areas_[i] = areas_.back();
    areas_.pop_back();
    // The frame has to go before the area, since ReleaseAreaFrame reads and clears the area's
    // frame pointer.
    if ((area->flags & kUseAreaListReleasesFrame) && area->frame) ReleaseAreaFrame(area);
    if (area->flags & kUseAreaListFrees) delete area;
    return;
  }
}

void C_use_area_list::Clear() {
  while (!areas_.empty()) Remove(areas_.back());
}

// The ground distance may equal the radius, but the height limit itself is out. With radius2 4, an
// offset of (0, 1, 2) is in reach, as 1 < 2.25 and 4 <= 4; at a height of 1.5 it is not. The
// squared ground distance is handed back even when the answer is false.
bool C_use_area_list::InReach(const S_use_area& area, const S_vector& pos, float* ground_d2) {
  S_vector d = area.WorldPos() - pos;
  float g2 = d.x * d.x + d.z * d.z;
  if (ground_d2) *ground_d2 = g2;
  return d.y * d.y < kReachHeight2 && g2 <= area.radius2;
}

// An area with filter 0 is offered to every caller; another only to a caller with the same filter.
// An excluded payload id overrides both.
bool C_use_area_list::Offered(const S_use_area& area, uintptr_t filter) const {
  if (IsExcluded(area.payload.Id())) return false;
  return area.filter == 0 || area.filter == filter;
}

// Stops at the first offered area in reach, so it tells whether there is one, not which is
// nearest. The direction plays no part.
bool C_use_area_list::FindNearest(const S_vector& pos, const S_vector* /*dir*/,
                                  uintptr_t filter) const {
  for (size_t i = areas_.size(); i-- > 0;) {
    const S_use_area& a = *areas_[i];
    if (Offered(a, filter) && InReach(a, pos, nullptr)) return true;
  }
  return false;
}

void C_use_area_list::Collect(const S_vector& pos, const S_vector* /*dir*/,
                              std::vector<S_use_payload>& out, uintptr_t filter) const {
  // Results are appended, so sorting must leave the caller's earlier entries alone; dist[i]
  // belongs to out[first + i].
  const size_t first = out.size();
  std::vector<float> dist;
  for (size_t i = areas_.size(); i-- > 0;) {
    const S_use_area& a = *areas_[i];
    float d2;
    if (!Offered(a, filter) || !InReach(a, pos, &d2)) continue;
    out.push_back(a.payload);
    dist.push_back(d2);
  }
  // Selection sort: the first unsorted entry swaps with the nearest remaining.
  for (size_t i = 0; i < dist.size(); ++i) {
    // Squared distances 4, 1, 2 become 1, 4, 2 after the first pass and 1, 2, 4 after the second.
    size_t best = i;
    for (size_t j = i + 1; j < dist.size(); ++j)
      if (dist[j] < dist[best]) best = j;
    if (best != i) {
      std::swap(dist[i], dist[best]);
      std::swap(out[first + i], out[first + best]);
    }
  }
}

int32_t C_use_area_list::AddExcluded(uint32_t id) {
  for (size_t i = excluded_.size(); i-- > 0;)
    if (excluded_[i] == id) return static_cast<int32_t>(i);
  excluded_.push_back(id);
  return static_cast<int32_t>(excluded_.size() - 1);
}

void C_use_area_list::RemoveExcluded(uint32_t id) { ListRemoveAll(excluded_, id); }

bool C_use_area_list::IsExcluded(uint32_t id) const {
  for (size_t i = excluded_.size(); i-- > 0;)
    if (excluded_[i] == id) return true;
  return false;
}

// ---- dropped weapons ----

void WriteDroppedWeapons(ByteWriter& out, const std::vector<S_dropped_weapon>& weapons) {
  out.U32(static_cast<uint32_t>(weapons.size()));
  for (const S_dropped_weapon& w : weapons) {
    out.U32(w.payload[0]);
    out.U32(w.payload[1]);
    out.U32(w.payload[2]);
    out.U32(0);  // pointed back to the area; no address goes into a file
    out.F32(w.pos.x);
    out.F32(w.pos.y);
    out.F32(w.pos.z);
    out.F32(w.rot.w);
    out.F32(w.rot.x);
    out.F32(w.rot.y);
    out.F32(w.rot.z);
    out.F32(w.radius2);
  }
}

bool ReadDroppedWeapons(ByteReader& in, std::vector<S_dropped_weapon>& out) {
  out.clear();
  uint32_t count = in.U32();
  // Checked before the resize, so a damaged count cannot ask for a huge allocation; dividing
  // avoids the overflow a multiplication could have. At the 48 bytes a record takes above, 100
  // remaining bytes allow 2 records and a count of 3 fails.
  if (!in.Ok() || count > in.Remaining() / kDroppedWeaponRecordSize) {
    in.Fail();
    return false;
  }
  out.resize(count);
  for (S_dropped_weapon& w : out) {
    for (uint32_t& word : w.payload) word = in.U32();
    w.pos.x = in.F32();
    w.pos.y = in.F32();
    w.pos.z = in.F32();
    w.rot.w = in.F32();
    w.rot.x = in.F32();
    w.rot.y = in.F32();
    w.rot.z = in.F32();
    w.radius2 = in.F32();
  }
  return in.Ok();
}

// Gathers the weapons anew, as DroppedWeaponsSave does, so the size fits only if nothing changes
// between the two calls.
int32_t DroppedWeaponsSaveSize(const C_use_area_list& list) {
  return static_cast<int32_t>(4 + kDroppedWeaponRecordSize * CollectDroppedWeapons(list).size());
}

bool DroppedWeaponsSave(ByteWriter& out, const C_use_area_list& list) {
  WriteDroppedWeapons(out, CollectDroppedWeapons(list));
  return true;
}

bool DroppedWeaponsLoad(ByteReader& in, C_use_area_list& list) {
  // Read into a local list first: a failed read leaves the areas untouched.
  std::vector<S_dropped_weapon> weapons;
  if (!ReadDroppedWeapons(in, weapons)) return false;
  RestoreDroppedWeapons(list, weapons);
  return true;
}

namespace {

constexpr float kGroundTestRise = 1.0f;
constexpr float kGroundTestDepth = 50.0f;
constexpr float kAboveGround = 0.2f;
constexpr const char kDroppedWeaponFrameName[] = "load_wpn";

void PlaceFromFrame(S_dropped_weapon& w, Y3D_frame* frame) {
  // The world matrix includes the parents' placement, which the frame's own position would lack.
  const S_matrix& m = frame->GetWorldMatrix();
  w.pos = m.GetPos();
  w.rot = S_quat::Make(m);
}

}  // namespace

std::vector<S_dropped_weapon> CollectDroppedWeapons(const C_use_area_list& list) {
  std::vector<S_dropped_weapon> out;
  const auto& areas = list.Areas();
  for (size_t i = areas.size(); i-- > 0;) {
    const S_use_area& a = *areas[i];
    // An area without its frame has no placement to keep.
    if (a.flags != kUseAreaDroppedWeapon || a.marker != 0 || !a.frame) continue;
    // The item id sits in the low 16 bits, so a word of 0x00050001 counts as id 1 and is left out.
    if ((a.payload.words[0] & 0xFFFF) <= 1) continue;
    S_dropped_weapon w;
    for (int k = 0; k < 3; ++k) w.payload[k] = a.payload.words[k];
    PlaceFromFrame(w, a.frame);
    w.radius2 = a.radius2;
    out.push_back(w);
  }
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  for (size_t i = g_actor_list.size(); i-- > 0;) {
    C_actor* actor = g_actor_list[i];
    const C_dropped_item* dropped = AsDroppedItem(actor);
    if (!dropped || !actor->GetFrame()) continue;
    const S_inventory_item& item = dropped->item;
    if (item.item <= 1) continue;
    S_dropped_weapon w;
    w.payload[0] = item.item;
    w.payload[1] = item.ammo;
    w.payload[2] = item.spare;
    PlaceFromFrame(w, actor->GetFrame());
    // The actor becomes an ordinary area when restored, so it needs a radius here.
    w.radius2 = kDroppedItemRadius2;
    // Restored lying on the ground below it, not in the air where it fell.
    S_vector from = w.pos + S_vector(0.0f, kGroundTestRise, 0.0f);
    // The test starts 1 above the item and runs 50 down. For an item at height 10 it covers 11 to
    // -39; ground hit at 7 puts the weapon at 7.2. Without a hit or a mission the height stays.
    S_vector down(0.0f, -kGroundTestDepth, 0.0f);
    S_vector hit, normal;
    if (mission && mission->collision_world.TestLineStatic(&from, &down, &hit, &normal, 0))
      w.pos.y = hit.y + kAboveGround;
    out.push_back(w);
  }
  return out;
}

// Adds to the list without emptying it. A record whose item or model cannot be had is skipped, and
// the others still come back.
void RestoreDroppedWeapons(C_use_area_list& list, const std::vector<S_dropped_weapon>& weapons) {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (!scene) return;
  for (const S_dropped_weapon& w : weapons) {
    // The id comes from the saved data, so it is checked before it selects a table row.
    if (w.WeaponId() >= g_item_table.Count()) continue;
    C_def_record row = GetItemRecord(w.WeaponId());
    std::string model(row.Text(item_field::kModelName, item_field::kModelNameWidth));
    if (!IsSafeDataName(model)) continue;
    Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
    if (!frame) continue;
    if (g_model_cache.Load(frame, model.c_str(), 0, nullptr, nullptr) < 0) {
      frame->Release();
      continue;
    }
    frame->SetName(kDroppedWeaponFrameName);
    if (!(frame->flags & Y3DFF_LOCKED)) {
      frame->pos = w.pos;
      frame->flags = (frame->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
    }
    S_quat rot = w.rot;
    rot.Normalize();
    frame->rot = rot;
    frame->flags = (frame->flags & ~Y3DFF_ROT_WRITTEN_CLEAR) | Y3DFF_ROT_WRITTEN_SET;
    // The link holds one reference, the area the one made here.
    frame->LinkTo(scene->GetPrimarySector());
    scene->SetFrameSector(frame, w.pos);

    auto* area = new S_use_area;
    area->pos = w.pos;
    area->radius2 = w.radius2;
    // CollectDroppedWeapons compares the flags for equality; a further bit here would keep the
    // weapon out of the next save.
    area->flags = kUseAreaDroppedWeapon;
    area->frame = frame;
    for (int k = 0; k < 3; ++k) area->payload.words[k] = w.payload[k];
    // Collect hands out copies of the payload, and this pointer leads from a copy back to its
    // area.
    area->payload.area = area;
    list.Add(area);
  }
}

namespace {

// Clears the area's pointer first, then takes the frame off the mission's list while it still
// exists, and only then unlinks it and gives up the area's reference.
void ReleaseAreaFrame(S_use_area* area) {
  Y3D_frame* frame = area->frame;
  area->frame = nullptr;
  // The mission must not put back a frame that is gone when it ends.
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr)
    mission->DetachFrameFromList(frame);
  frame->LinkTo(nullptr);
  frame->Release();
}

}  // namespace
