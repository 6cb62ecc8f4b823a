// Timed paths: lists of time-stamped points along which a sphere moves in
// straight lines at constant speed, and when two such spheres first touch
// (C_collision_world::FirstPathContact). Racing asks it of the cars ahead.
#pragma once

// One point of a timed path; times increase along a path, in any unit both
// paths share.
struct S_timed_point {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float time = 0.0f;
};
