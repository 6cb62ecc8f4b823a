// Routes of the traffic over the mission's road graph: the lanes of a road
// link, the lane positions of the driver's waypoints, the link chosen at each
// node and the count of cars on each link. The words of a road link that the
// graph itself does not use carry the traffic's fields
// (docs/road-graph-format.md, "Traffic"):
//   lane entry k (entries[k]): byte 0 counter A, byte 1 counter B, byte 2 the
//     lane type (2 driving lane, 3 kerb lane), bytes 3..6 the width (f32, m,
//     so byte 6, which marks an entry present, is the width's top byte);
//   extra_2: capacity (cars the link takes; 0 = no limit);
//   extra_12 bits 0..15: occupancy (cars on or heading into the link; the
//     traffic's own count, zeroed at mission start);
//   extra_48 bit 0: the reserving flag (cars reserve their way across the
//     junction at the link's end).
// A node whose extra_12 is not 0 is a junction run by the traffic lights.
#pragma once

#include <cstdint>
#include <vector>

#include "game/navigation/road_graph.h"
#include "platform/math3d.h"

class C_car_driver;

inline constexpr uint8_t kLaneDriving = 2;
inline constexpr uint8_t kLaneKerb = 3;
inline constexpr int32_t kNoLink = 4;  // an occupied-link index of 4 or more: none
// Turn signal bits of the route: pending for the next junction, and active.
inline constexpr uint32_t kTurnPendingNegative = 0x1000000;
inline constexpr uint32_t kTurnPendingPositive = 0x2000000;

// ---- references and fields of the road graph's records ----
inline bool IsRoadPoint(uint16_t ref) { return ref != kRoadNone && (ref & kRoadPointBit) != 0; }
// The position a reference names; the origin for none.
S_vector RoadPosition(const C_road_graph& g, uint16_t ref);
// Removes every entry equal to the value, the last entry taking its place.
template <typename T>
void EraseFromList(std::vector<T>& list, const T& value) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == value) {
      list[i] = list.back();
      list.pop_back();
    }
}

inline uint8_t LaneType(const S_road_link& l, int32_t k) { return l.entries[k][2]; }
float LaneWidth(const S_road_link& l, int32_t k);
void SetLane(S_road_link& l, int32_t k, uint8_t type, float width);
inline uint16_t LinkCapacity(const S_road_link& l) { return l.extra_2; }
inline uint16_t LinkOccupancy(const S_road_link& l) {
  return static_cast<uint16_t>(l.extra_12 & 0xffff);
}
void SetLinkOccupancy(S_road_link& l, int32_t value);
inline bool LinkReserving(const S_road_link& l) { return (l.extra_48 & 1) != 0; }
inline bool NodeHasLights(const S_road_node& n) { return n.extra_12 != 0.0f; }
// Type-2 lanes of a link.
int32_t DrivingLanes(const S_road_link& l);
// Whether the link is full: capacity set and occupancy at it.
bool LinkFull(const S_road_link& l);
// Zeroes every link's occupancy and lane counters.
void ClearTrafficCounts(C_road_graph& graph);

// AngleBetween2D: atan2(a.z, a.x) - atan2(b.z, b.x) wrapped into (-pi, pi].
float AngleBetween2D(float ax, float az, float bx, float bz);
// Intersection of p + t d and q + s e in x and z; false when parallel.
bool LineIntersect2D(const S_vector& p, const S_vector& d, const S_vector& q, const S_vector& e,
                     S_vector* out);

// What the traffic keeps of one driver waypoint besides the driver's record.
struct S_traffic_waypoint {
  uint8_t lane_map[4] = {};  // the lane entry of each lane slot
  uint8_t lane_count = 0;    // lanes of type 2 or 3
  uint8_t driving_lanes = 0;
  uint8_t finalised = 0;  // lane positions are final (points, smoothed nodes)
  uint8_t reserving = 0;
};

// The lanes one car reserved at a junction: flags_b and flags_a, indexed
// link x 4 + lane, say which of the node's lane counters B and A it raised.
struct S_junction_reservation {
  uint8_t flags_b[16] = {};
  uint8_t flags_a[16] = {};
  uint16_t node = kRoadNone;
};

// The traffic's route state of one car, beside its driver.
struct S_traffic_route {
  std::vector<S_traffic_waypoint> lanes;  // one per driver waypoint
  int32_t next_link = -1;                 // chosen at the route's last node
  int32_t next_lane = 0;
  int32_t occupied_link = kNoLink;  // the link the car is on
  uint16_t occupied_node = kRoadNone;
  float incoming_x = 0.0f, incoming_z = 1.0f;  // direction of the route's last stretch
  uint32_t signals = 0;                        // kTurnPending* bits
  uint32_t request_flags = 0;                  // kTraffic* requests
  int32_t task_index = -1;                     // -1: plain traffic driving
  float delay = 0.0f;                          // ms
  std::vector<S_junction_reservation> reservations;
  // Above 0 the car keeps its reservations whatever the junction rules say;
  // nothing sets it yet, so the rules alone decide.
  float waiting = 0.0f;
};

// The node and link index of a link record of the graph; false when the
// pointer is not one of its links.
bool FindLinkRecord(const C_road_graph& graph, const S_road_link* link, uint16_t& node,
                    int32_t& index);

// Speeds, radii, base positions, reserving flags and lane positions of the
// waypoints from `first` on (each taking lane slot `lane`, held to its
// lanes), then one corner smoothing pass, the incoming direction and the lane
// lengths.
void FinishWaypoints(const C_road_graph& graph, C_car_driver& d, S_traffic_route& r, size_t first,
                     int32_t lane);
// The four lane positions of waypoint i from its link's lane table.
void ComputeLanePositions(const C_road_graph& graph, C_car_driver& d, S_traffic_route& r, size_t i);
// One corner smoothing pass: the first node waypoint not yet finalised.
void SmoothCorner(C_car_driver& d, S_traffic_route& r);
// Picks the link at the route's last node and the lane to take on it; with
// count set, that link's occupancy rises. False when the route does not end
// in a node reached from a point.
bool ChooseLink(C_road_graph& graph, C_car_driver& d, S_traffic_route& r, bool count);
// Drops the waypoints behind the car and appends the chosen next link's;
// false when the route cannot be extended.
bool ExtendRoute(C_road_graph& graph, C_car_driver& d, S_traffic_route& r);
// The car entered a new link: occupancy moves to it, pending signals turn on.
void EnterNewLink(C_road_graph& graph, C_car_driver& d, S_traffic_route& r);
// Lowers the occupancy of the occupied link, of the links the remaining
// waypoints enter and of the chosen next link.
void ReleaseOccupancy(C_road_graph& graph, const C_car_driver& d, S_traffic_route& r);
// The occupancy of the occupied and the chosen next link rise by one.
void RaiseOccupancy(C_road_graph& graph, const C_car_driver& d, S_traffic_route& r);
