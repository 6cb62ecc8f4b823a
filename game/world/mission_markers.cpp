// Scene markers collected at mission start: road-block points for the
// police, taxi points, alarm and phone-box models, and the scream zones that
// decide whose screams can be heard.
#include <cctype>
#include <cstring>

#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "game/human/human.h"
#include "game/navigation/road_graph.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Frames of any kind that can carry a marker name.
constexpr uint32_t kMarkerFrameMask = 0x10020;

// Passed through EnumFrames() as the untyped context. A null roads is allowed: each frame then
// resolves to 0xffff and the list stays empty.
struct S_roadblock_context {
  std::vector<S_roadblock_point>* list;
  const C_road_graph* roads;
};

// Stores only the index of the road point nearest the marker, not the marker's own position.
// 0xffff stands for no point, and such a marker is left out, so each record in the list carries a
// usable road_point.
int32_t CollectRoadblockPoint(Y3D_frame* frame, void* context) {
  auto* c = static_cast<S_roadblock_context*>(context);
  const S_vector p = frame->GetWorldPos();
  const uint16_t point = c->roads ? c->roads->FindNearestPoint(p.x, p.y, p.z) : 0xffff;
  if (point == 0xffff) return 0;
  S_roadblock_point record;
  record.road_point = point;
  c->list->push_back(std::move(record));
  return 0;
}

int32_t CollectTaxiPoint(Y3D_frame* frame, void* context) {
  static_cast<std::vector<Y3D_frame*>*>(context)->push_back(frame);
  return 0;
}

// The model is recognised by its file name with the folders cut off, ignoring case:
// "models\ALARM01.Y3D" is compared as "ALARM01.Y3D" and matches. The last number of the record is
// the kind, 0 for an alarm and 1 for a phone box. The cache pointer stays null here, because
// exactly one of the two pointers is set in each entry.
int32_t CollectAlarmOrPhone(Y3D_frame* frame, void* context) {
  if (frame->GetType() != Y3DFRAME_MODEL) return 0;
  const char* file = static_cast<Y3D_model*>(frame)->GetFileName();
  const char* slash = std::strrchr(file, '\\');
  const char* name = slash ? slash + 1 : file;
  auto* list = static_cast<std::vector<S_alarm_or_phone>*>(context);
  if (EqualNoCase(name, "alarm01.y3d"))
    list->push_back({frame, nullptr, 0});
  else if (EqualNoCase(name, "PHbox01.y3d"))
    list->push_back({frame, nullptr, 1});
  return 0;
}

// The end of text is tested before its character is compared, so a text shorter than the prefix
// gives false. The casts to unsigned char are needed because std::tolower is undefined for
// negative char values.
bool MarkerNameStartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || std::tolower(static_cast<unsigned char>(*text)) !=
                      std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

int32_t CollectScreamZone(Y3D_frame* frame, void* context) {
  if (frame->GetType() != Y3DFRAME_VOLUME) return 0;
  const char* name = frame->GetName();
  // The prefix is 9 characters long, so a name that is nothing but the prefix is refused.
  if (std::strlen(name) <= 9 || !MarkerNameStartsWith(name, "enm_scrm_")) return 0;
  static_cast<std::vector<S_scream_zone>*>(context)->push_back(
      {static_cast<Y3D_volume*>(frame), ScreamZoneMask(name)});
  return 0;
}

// Overlapping zones add up: a point inside zones of mask 2 and 4 gets 6. Outside all zones the
// result is 1, which is not the same as being inside a zone whose mask is 0; the inside flag keeps
// the two cases apart.
uint16_t ZoneMaskAt(const std::vector<S_scream_zone>& zones, const S_vector& point) {
  uint16_t mask = 0;
  bool inside = false;
  for (size_t i = zones.size(); i-- > 0;) {
    if (!zones[i].zone->IsInside(point)) continue;
    inside = true;
    mask |= zones[i].mask;
  }
  return inside ? mask : 1;
}

}  // namespace

// Reads the hexadecimal digits after the first '(' and stops at the first other character.
// "enm_scrm_(1F)" gives 1, then 1 * 16 + 15 = 31. Without a bracket or digits the mask is 0, and
// of more than four digits only the last four count.
uint16_t ScreamZoneMask(const char* name) {
  const char* open = std::strchr(name, '(');
  if (!open) return 0;
  uint32_t mask = 0;
  for (const char* p = open + 1; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
    const int c = std::tolower(static_cast<unsigned char>(*p));
    mask = (mask << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return static_cast<uint16_t>(mask);
}

void C_mission::FindRoadblockPoints() {
  road_blocks.clear();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (!scene || !scene->GetPrimarySector()) return;
  S_roadblock_context context{&road_blocks, game->GetRoadGraph()};
  scene->GetPrimarySector()->EnumFrames(CollectRoadblockPoint, &context, kMarkerFrameMask,
                                        "ROADBLOCK*");
}

void C_mission::FindTaxiPoints() {
  taxi_points.clear();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (!scene || !scene->GetPrimarySector()) return;
  scene->GetPrimarySector()->EnumFrames(CollectTaxiPoint, &taxi_points, kMarkerFrameMask,
                                        "taxi_point*");
}

// The passenger must be alive and sitting in a vehicle. A player on foot is accepted; a player in
// a vehicle must be in the passenger's one.
bool C_mission::IsTaxiPassengerValid() const {
  const C_human* passenger = AsHuman(taxi_passenger);
  if (!passenger || passenger->IsDead() || !passenger->car.vehicle) return false;
  const C_human* driver = AsHuman(player);
  if (!driver) return false;
  return !driver->car.vehicle || driver->car.vehicle == passenger->car.vehicle;
}

// Scene frames come first, then the objects of the city cache. The cache entries point straight
// into the sectors' instances vectors, so anything that makes such a vector reallocate leaves them
// dangling until this is run again.
void C_mission::FindAlarmsAndPhones() {
  alarms.clear();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (!scene || !scene->GetPrimarySector()) return;
  scene->GetPrimarySector()->EnumFrames(CollectAlarmOrPhone, &alarms, Y3DMASK_MODEL);
  // The city cache's objects of the two models (the lowest matching entry).
  if (!game->city_cache.IsEnabled()) return;
  C_city_cache& cache = game->city_cache;
  uint16_t alarm_model = kCacheNone, phone_model = kCacheNone;
  // Walking down and overwriting leaves the lowest index that matches.
  for (size_t i = cache.models.size(); i-- > 0;) {
    if (EqualNoCase(cache.models[i].name.c_str(), "alarm01.y3d"))
      alarm_model = static_cast<uint16_t>(i);
    if (EqualNoCase(cache.models[i].name.c_str(), "PHbox01.y3d"))
      phone_model = static_cast<uint16_t>(i);
  }
  for (size_t s = cache.sectors.size(); s-- > 0;) {
    std::vector<S_cache_instance>& objects = cache.sectors[s].instances;
    for (size_t i = objects.size(); i-- > 0;) {
      // When a model is not in the cache its index is still kCacheNone, so without this test an
      // empty object would be taken for an alarm or phone box.
      if (objects[i].model == kCacheNone) continue;
      if (objects[i].model == alarm_model)
        alarms.push_back({nullptr, &objects[i], 0});
      else if (objects[i].model == phone_model)
        alarms.push_back({nullptr, &objects[i], 1});
    }
  }
}

// The last entry fills the gap, so the order of the list is not kept. Only the first match from
// the end is removed.
void C_mission::ForgetAlarmOrPhone(Y3D_frame* frame) {
  for (size_t i = alarms.size(); i-- > 0;) {
    if (alarms[i].frame != frame) continue;
    alarms[i] = alarms.back();
    alarms.pop_back();
    return;
  }
}

// Cache objects are held with a null frame, so a null argument has to be turned away first. Both
// kinds of entry match, since the kind is not looked at.
bool C_mission::IsPhoneFrame(const Y3D_frame* frame) const {
  if (!frame) return false;
  for (const S_alarm_or_phone& a : alarms)
    if (a.frame == frame) return true;
  return false;
}

void C_mission::FindScreamZones() {
  scream_zones.clear();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (scene) scene->EnumFrames(CollectScreamZone, &scream_zones, Y3DMASK_VOLUME);
}

// Depends on FindScreamZones() having filled the list; with an empty list, all the masks become 1.
// Without a camera, scream_mask is 1 as well.
void C_mission::UpdateScreamZones() {
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  scream_mask = camera ? ZoneMaskAt(scream_zones, camera->GetWorldPos()) : 1;
  for (C_actor* actor : active_actors) {
    if (actor->type != kActorPlayer && actor->type != kActorEnemy) continue;
    C_human* human = AsHuman(actor);
    if (!human || !human->GetFrame()) continue;
    // The test point lies one unit above the human's origin, so that a zone whose floor is level
    // with the feet still counts.
    human->scream_zone_mask =
        ZoneMaskAt(scream_zones, human->GetFrame()->GetWorldPos() + S_vector(0.0f, 1.0f, 0.0f));
  }
}
