// Taxi passengers: while the player drives a taxi, pedestrians ahead on the
// pavement wave at it (at most two at once); one the player stops beside
// boards as a passenger enemy running "system\taxi_pas.dat", its text filled
// in with the destination, the time limit and the fare of the road route.
// The feature is off until a mission script switches it on.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kTaxiScriptFile[] = "system\\taxi_pas.dat";
// The waving overlay's tag on the pedestrian's animation player.
inline constexpr uint32_t kTaxiWaveTag = 56489;
inline constexpr int32_t kTaxiRidePauseMs = 20000;
inline constexpr int32_t kTaxiBusyDelayMs = 4000;
// A route the road graph cannot find counts as this many metres.
inline constexpr float kTaxiDefaultRoute = 1000.0f;

// Whether the model name is one of the taxi models (case ignored).
bool IsTaxiModelName(const char* name);

struct S_taxi_fare {
  int32_t time_s = 0;  // the drive at 13.8 m/s plus 20 s, whole minutes, plus one
  int32_t fare = 0;    // 200 for every started kilometre
};
S_taxi_fare TaxiFareFor(float route_m);

// Fills the passenger's script text: its conversions take, in this order,
// the destination's name twice, the time limit, the fare twice, 12, 0, 0 and
// the time limit again. Only %s (the two names), %d, %i and %u (the numbers)
// with flags and a width, and %%, are taken; any other conversion, or one of
// the wrong kind for its place, or more than nine, fails (out is emptied).
bool FormatTaxiScript(const std::string& format, const std::string& destination,
                      const S_taxi_fare& fare, std::string& out);

// One hail choice of the population tick: a pedestrian ahead starts waving.
void ChooseTaxiHail();
