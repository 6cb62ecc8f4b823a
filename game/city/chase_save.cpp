// The chase manager's save blob (docs/chase-save.md): a head, one 184-byte
// record per entry and then each record's waypoints, 112 bytes each, written
// field by field; pointers are never written (their slots hold 0) and are
// bound again on loading.
#include <algorithm>
#include <cstring>

#include "game/ai/car_driver.h"
#include "game/city/chase_manager.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"

namespace {

// The most waypoints one record may name; a route never comes near it.
constexpr uint32_t kMaxSavedWaypoints = 4096;

// Little-endian fields of a record at fixed offsets (some unaligned).
void Put32(uint8_t* b, size_t at, uint32_t v) {
  // Writing byte by byte makes the result independent of the host's byte order and of alignment:
  // 0x11223344 is stored as 44 33 22 11.
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}
void Put16(uint8_t* b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The bit pattern is copied unchanged, so GetF gives back exactly the same float.
void PutF(uint8_t* b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, at, v);
}
uint32_t Get32(const uint8_t* b, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b[at + static_cast<size_t>(k)]) << (8 * k);
  return v;
}
uint16_t Get16(const uint8_t* b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
float GetF(const uint8_t* b, size_t at) {
  const uint32_t v = Get32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
// Id 0 stands for no actor; the lookup in Load turns it back into null.
uint32_t IdOf(const C_actor* a) { return a ? static_cast<uint32_t>(a->GetId()) : 0u; }

// The order and widths here are the format, and ReadWaypoint has to mirror them. Four lanes of
// points take 48 bytes and their lengths 16, so the lane byte is at 64, the speed at 68 and the
// point word at 96.
void WriteWaypoint(ByteWriter& out, const S_driver_waypoint& w) {
  for (const S_vector& p : w.lane_points) {
    out.F32(p.x);
    out.F32(p.y);
    out.F32(p.z);
  }
  for (float l : w.lane_lengths) out.F32(l);
  out.U8(w.lane);
  out.U8(w.created[0]);
  out.U8(w.created[1]);
  out.U8(0);
  out.F32(w.speed);
  out.F32(w.radius);
  out.F32(w.curve_radius);
  out.U8(w.special);
  out.U8(0);
  out.U16(0);
  out.U32(0);  // 84, 88: the lane counters (pointers)
  out.U32(0);
  out.U32(0);
  out.U16(w.point_word);
  out.U16(0);
  out.U32(0);  // 100: the road link (pointer)
  out.U32(0);  // 104: the light word (pointer)
  out.U32(0);
}

// The link and the light are passed over and keep their defaults; Load binds them again once the
// waypoints are in place.
S_driver_waypoint ReadWaypoint(ByteReader& in) {
  S_driver_waypoint w;
  for (S_vector& p : w.lane_points) {
    p.x = in.F32();
    p.y = in.F32();
    p.z = in.F32();
  }
  for (float& l : w.lane_lengths) l = in.F32();
  w.lane = in.U8();
  w.created[0] = in.U8();
  w.created[1] = in.U8();
  in.U8();
  w.speed = in.F32();
  w.radius = in.F32();
  w.curve_radius = in.F32();
  w.special = in.U8();
  // Three padding bytes after the special byte, then three 32-bit slots, which leads to the point
  // word at 96.
  in.Skip(3 + 12);
  w.point_word = in.U16();
  // Two padding bytes, the link, the light and a last empty word complete the 112 bytes.
  in.Skip(2 + 12);
  return w;
}

// Reads all the records first and then their waypoints in the same order. Each size is checked
// against the bytes left before memory is taken for it. After a failure the output may be partly
// filled, so callers have to drop it.
bool ReadRecords(ByteReader& in, std::vector<S_chase_record>& out) {
  if (in.Remaining() < 4) return false;
  const uint16_t version = in.U16();
  if (version != kChaseSaveVersion) return false;
  const uint16_t n = in.U16();
  // Three records, for example, need 3 * 184 = 552 bytes after the head.
  if (static_cast<size_t>(n) * kChaseRecordSize > in.Remaining()) return false;
  out.resize(n);
  for (S_chase_record& r : out)
    for (uint8_t& b : r.bytes) b = in.U8();
  for (S_chase_record& r : out) {
    const uint32_t count = r.WaypointCount();
    // The count comes from the record itself, so it is limited before it sizes the buffer: at most
    // 4096 * 112 = 458752 bytes for one record.
    if (count > kMaxSavedWaypoints || count * size_t{kChaseWaypointSize} > in.Remaining())
      return false;
    r.waypoints.resize(count * size_t{kChaseWaypointSize});
    for (uint8_t& b : r.waypoints) b = in.U8();
  }
  return in.Ok();
}

}  // namespace

uint16_t S_chase_record::WaypointCount() const { return Get16(bytes, 0xae); }

// An entry that refers to a transient actor in this list is left out whole, not saved with the
// reference missing. GetSaveSize and Save both use this test, so the size and the written data
// cover the same entries.
bool C_chase_manager::Savable(const S_chase_entry& e) const {
  const C_car_driver& d = *e.driver;
  const C_actor* actors[] = {e.car,           e.target_car,      e.target,         d.obstacle,
                             d.lane_obstacle, d.ignored_actor_1, d.ignored_actor_2};
  for (const C_actor* a : actors)
    if (a && a->IsTransient()) return false;
  return e.car && e.car->GetMode() != kModeHeld;
}

// Has to agree with what Save writes: a head of 4 bytes, then 184 per entry and 112 per waypoint.
// One chase with 10 waypoints takes 4 + 184 + 1120 = 1308 bytes.
int32_t C_chase_manager::GetSaveSize() const {
  int64_t size = 4;
  for (const S_chase_entry& e : entries)
    if (Savable(e))
      size += kChaseRecordSize +
              kChaseWaypointSize * static_cast<int64_t>(
                                       std::min<size_t>(e.driver->waypoints.size(), 0xffff));
  return static_cast<int32_t>(size);
}

// Fills a record at fixed offsets that Load reads back with the same numbers; a field moved here
// has to move there too. The waypoints are not written here, only their count.
bool C_chase_manager::WriteEntry(const S_chase_entry& e, ByteWriter& out) const {
  const C_car_driver& d = *e.driver;
  // Zeroed first, so the gap at 0x3e and 0x3f has a fixed value in the blob.
  uint8_t b[kChaseRecordSize] = {};
  Put32(b, 0x00, IdOf(e.car));
  Put32(b, 0x04, IdOf(e.target_car));
  Put32(b, 0x08, IdOf(e.target));
  Put32(b, 0x0c, e.flags);
  Put32(b, 0x10, static_cast<uint32_t>(e.state));
  Put32(b, 0x14, static_cast<uint32_t>(e.mode));
  Put32(b, 0x18, static_cast<uint32_t>(e.timer));
  Put32(b, 0x1c, static_cast<uint32_t>(e.tick_ms));
  Put32(b, 0x20, d.state_flags);
  Put32(b, 0x24, d.secondary_flags);
  Put32(b, 0x28, d.close_flags);
  Put32(b, 0x2c, d.owner_state.word_a);
  Put32(b, 0x30, d.owner_state.word_b);
  Put32(b, 0x34, d.owner_state.word_c);
  Put32(b, 0x38, d.owner_state.word_d);
  b[0x3c] = d.owner_state.bytes[0];
  b[0x3d] = d.owner_state.bytes[1];
  Put32(b, 0x40, d.signals.flags);
  Put32(b, 0x44, d.clear_way_time);
  PutF(b, 0x48, d.target_speed);
  PutF(b, 0x4c, d.lane_change_distance);
  PutF(b, 0x50, d.random_speed_factor);
  PutF(b, 0x54, d.speed_factor_period);
  PutF(b, 0x58, d.speed_factor_clock);
  Put32(b, 0x5c, d.current_index);
  Put32(b, 0x60, d.previous_index);
  Put32(b, 0x64, d.recovery_index);
  Put32(b, 0x68, d.manoeuvre_time);
  Put32(b, 0x6c, static_cast<uint32_t>(d.stop_index));
  Put16(b, 0x70, d.owner_state.half_a);
  Put16(b, 0x72, d.owner_state.half_b);
  Put16(b, 0x74, d.owner_state.half_c);
  // From here the 32-bit fields are off 4-byte alignment, because three 16-bit values come before
  // them.
  PutF(b, 0x76, d.throttle_factor);
  PutF(b, 0x7a, d.smoothed_look_ahead);
  // Three byte-sized settings share one word: the first and second at 1 and the third at 0 give
  // 0x101. Load takes them apart with the same shifts.
  Put32(b, 0x7e, static_cast<uint32_t>(d.near_end) | (uint32_t{d.way_checks_enabled} << 8) |
                     (uint32_t{d.waypoint_speeds_all_modes} << 16));
  Put32(b, 0x82, IdOf(d.obstacle));
  Put32(b, 0x86, IdOf(d.lane_obstacle));
  Put32(b, 0x8a, static_cast<uint32_t>(d.throttle_clock));
  PutF(b, 0x8e, d.final_speed);
  Put32(b, 0x92, d.signals.ms_since_braking);
  Put32(b, 0x96, d.lane_options);
  PutF(b, 0x9a, d.steering);
  Put32(b, 0x9e, IdOf(d.designated_actor));
  Put32(b, 0xa2, IdOf(d.ignored_actor_1));
  Put32(b, 0xa6, IdOf(d.ignored_actor_2));
  Put32(b, 0xaa, d.mode);
  // The same clamp limits the loop in Save and the sum in GetSaveSize, so the count, the data and
  // the size agree.
  Put16(b, 0xae, static_cast<uint16_t>(std::min<size_t>(d.waypoints.size(), 0xffff)));
  PutF(b, 0xb0, e.limit);
  PutF(b, 0xb4, e.threshold);
  for (uint8_t x : b) out.U8(x);
  return true;
}

// Entries are written from last to first, and Load appends them in record order, so a restored
// list stands in reverse.
bool C_chase_manager::Save(ByteWriter& out) const {
  std::vector<const S_chase_entry*> written;
  for (size_t i = entries.size(); i-- > 0;)
    if (Savable(entries[i])) written.push_back(&entries[i]);
  out.U16(kChaseSaveVersion);
  out.U16(static_cast<uint16_t>(written.size()));
  for (const S_chase_entry* e : written) WriteEntry(*e, out);
  // A second pass, because ReadRecords expects all the records before the first waypoint.
  for (const S_chase_entry* e : written) {
    const std::vector<S_driver_waypoint>& w = e->driver->waypoints;
    for (size_t k = 0; k < w.size() && k < 0xffff; ++k) WriteWaypoint(out, w[k]);
  }
  return true;
}

// Runs the same parsing as Load on a list that is thrown away. No chase changes, but the reader
// moves forward.
bool C_chase_manager::CheckBlob(ByteReader& in) {
  std::vector<S_chase_record> records;
  return ReadRecords(in, records);
}

bool C_chase_manager::Load(ByteReader& in) {
  std::vector<S_chase_record> records;
  // The whole blob is parsed before the present chases are removed, so a bad blob leaves them as
  // they are.
  if (!ReadRecords(in, records)) return false;
  while (!entries.empty()) RemoveCar(entries.back().car);
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  // Without a mission each lookup gives null, and then no record finds its car.
  const auto find = [&](uint32_t id) -> C_actor* {
    return id && mission ? mission->FindActorById(static_cast<int32_t>(id)) : nullptr;
  };
  size_t restored = 0;
  for (const S_chase_record& r : records) {
    const uint8_t* b = r.bytes;
    C_car* car = AsCar(find(Get32(b, 0x00)));
    // Find also turns away a second record for a car that already has its entry.
    if (!car || Find(car)) continue;  // the car is gone: no entry to restore
    car->riders.ai_driver = 1;
    car->traffic.chase_collision_bits = 0xC00;
    S_chase_entry e;
    e.car = car;
    e.target_car = find(Get32(b, 0x04));
    e.target = find(Get32(b, 0x08));
    e.flags = Get32(b, 0x0c);
    e.state = static_cast<int32_t>(Get32(b, 0x10));
    e.mode = static_cast<int32_t>(Get32(b, 0x14));
    e.timer = static_cast<int32_t>(Get32(b, 0x18));
    e.tick_ms = static_cast<int32_t>(Get32(b, 0x1c));
    e.limit = GetF(b, 0xb0);
    e.threshold = GetF(b, 0xb4);
    e.driver = std::make_unique<C_car_driver>();
    C_car_driver& d = *e.driver;
    // The car is attached before the saved fields are set, so the saved values have the last word
    // over whatever attaching sets up.
    d.AttachCar(car);
    d.state_flags = Get32(b, 0x20);
    d.secondary_flags = Get32(b, 0x24);
    d.close_flags = Get32(b, 0x28);
    d.owner_state.word_a = Get32(b, 0x2c);
    d.owner_state.word_b = Get32(b, 0x30);
    d.owner_state.word_c = Get32(b, 0x34);
    d.owner_state.word_d = Get32(b, 0x38);
    d.owner_state.bytes[0] = b[0x3c];
    d.owner_state.bytes[1] = b[0x3d];
    d.signals.flags = Get32(b, 0x40);
    d.clear_way_time = Get32(b, 0x44);
    d.target_speed = GetF(b, 0x48);
    d.lane_change_distance = GetF(b, 0x4c);
    d.random_speed_factor = GetF(b, 0x50);
    d.speed_factor_period = GetF(b, 0x54);
    d.speed_factor_clock = GetF(b, 0x58);
    d.current_index = Get32(b, 0x5c);
    d.previous_index = Get32(b, 0x60);
    d.recovery_index = Get32(b, 0x64);
    d.manoeuvre_time = Get32(b, 0x68);
    d.stop_index = static_cast<int32_t>(Get32(b, 0x6c));
    d.owner_state.half_a = Get16(b, 0x70);
    d.owner_state.half_b = Get16(b, 0x72);
    d.owner_state.half_c = Get16(b, 0x74);
    d.throttle_factor = GetF(b, 0x76);
    d.smoothed_look_ahead = GetF(b, 0x7a);
    // Undoes the packing of WriteEntry: 0x101 gives 1, 1 and 0.
    const uint32_t bytes = Get32(b, 0x7e);
    d.near_end = static_cast<uint8_t>(bytes & 0xff);
    d.way_checks_enabled = static_cast<uint8_t>((bytes >> 8) & 0xff);
    d.waypoint_speeds_all_modes = static_cast<uint8_t>((bytes >> 16) & 0xff);
    // Id 0 leaves the new driver's own value alone; an id that is no longer found sets null.
    if (const uint32_t id = Get32(b, 0x82)) d.obstacle = find(id);
    if (const uint32_t id = Get32(b, 0x86)) d.lane_obstacle = find(id);
    d.throttle_clock = static_cast<int32_t>(Get32(b, 0x8a));
    d.final_speed = GetF(b, 0x8e);
    d.signals.ms_since_braking = Get32(b, 0x92);
    d.lane_options = Get32(b, 0x96);
    d.steering = GetF(b, 0x9a);
    if (const uint32_t id = Get32(b, 0x9e)) d.designated_actor = find(id);
    if (const uint32_t id = Get32(b, 0xa2)) d.ignored_actor_1 = find(id);
    if (const uint32_t id = Get32(b, 0xa6)) d.ignored_actor_2 = find(id);
    // Any value other than the chase mode becomes the traffic mode, so an unknown number never
    // reaches the driver.
    d.mode = Get32(b, 0xaa) == kDriveChase ? kDriveChase : kDriveTraffic;
    ByteReader wp(r.waypoints.data(), r.waypoints.size());
    for (uint32_t k = 0; k < r.WaypointCount(); ++k) d.waypoints.push_back(ReadWaypoint(wp));
    // The indices stay inside the restored list.
    const uint32_t n = static_cast<uint32_t>(d.waypoints.size());
    // The current index may stand one past the end, the previous one may not. With 5 waypoints, 9
    // becomes 5 for the current index and 5 becomes 4 for the previous; with none, both become 0.
    if (d.current_index > n) d.current_index = n;
    if (d.previous_index >= n) d.previous_index = n ? n - 1 : 0;
    // Lane data is not in the blob; blank items keep the list as long as the waypoints.
    e.route.lanes.assign(d.waypoints.size(), S_traffic_waypoint{});
    // A restored drive to a point heads for its last waypoint.
    if (!e.target && !d.waypoints.empty()) e.point = d.waypoints.back().Point();
    entries.push_back(std::move(e));
    // Removing the mark first keeps a car that already has one from getting two.
    g_hud.RemoveMapMark(car);
    g_hud.AddMapMark(car, static_cast<int32_t>(kChaseMarkColour));
    ++restored;
  }
  // Binding waits until all entries are back. Direct and close chases are passed over, as they do
  // not drive along the road route; ClosePursuit, for one, builds its own two waypoints.
  for (size_t i = entries.size(); i-- > 0;) {
    S_chase_entry& e = entries[i];
    if (e.flags & (kChaseDirect | kChaseClose | kChaseToPointDirect)) continue;
    if (e.driver->waypoints.size() > 1) {
      BindLinks(e);
      BindLights(e);
    }
  }
  if (!records.empty())
    dbgPrintf("C_chase_manager::Load: %zu of %zu chases restored", restored, records.size());
  // True means the blob was read; there may still be no chase restored if the cars are gone.
  return true;
}
