// Junctions of the traffic: the lanes a car crosses at a junction are
// reserved by raising the lane counters of the other roads' approach lanes
// (the cars there wait while a counter is above 0), and released as the car
// leaves the junction or the road; each tick decides per car whether it holds
// its way across or stands back. Waypoints before a junction run by lights, or
// a bridge, point at the state word the driver obeys.
#pragma once

#include <cstdint>

#include "game/city/traffic_routes.h"

class C_car_driver;

// Reserves the lanes the car's path crosses at the node of waypoint i and
// keeps the record in the route; nothing at a node with fewer than three links.
void ReserveJunction(C_road_graph& graph, const C_car_driver& d, S_traffic_route& r, size_t i);
// Lowers every lane counter reservation k raised; the caller erases it.
void ReleaseJunction(C_road_graph& graph, S_traffic_route& r, size_t k);
// Releases every reservation of the route and empties the list.
void ReleaseAllJunctions(C_road_graph& graph, S_traffic_route& r);
// The per-tick decision of a driving car: hold its way across the junctions
// ahead (reserving them) or stand back (holding nothing).
void UpdateJunctions(C_road_graph& graph, const C_car_driver& d, S_traffic_route& r);
// The second-to-last waypoint, a point before a junction run by lights (or a
// bridge's node), points at the state word the driver obeys.
void BindLights(const C_road_graph& graph, C_car_driver& d);
// Whether a light state word lets the traffic reserve its way across.
bool TrafficLightOpen(const int32_t* word);
