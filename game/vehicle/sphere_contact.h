// When two spheres moving at constant velocities from their positions at
// time 0 first touch: the car's obstacle test, the car driver, trains and the
// timed-path contact ask it.
#pragma once

#include "platform/math3d.h"

// 0 when the spheres already touch; -1 when they do not move relative to
// each other; a negative value when they never meet; else the earlier root
// of the contact time, which is negative when the contact lies in the past.
float PredictSphereContact(const S_vector& position_a, const S_vector& velocity_a, float radius_a,
                           const S_vector& position_b, const S_vector& velocity_b, float radius_b);
