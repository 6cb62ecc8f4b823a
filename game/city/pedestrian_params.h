// The scene parameters of a pedestrian population ("pedestrian_params", the
// parameter chunk 0xAE24 of a "Traffic_person" object in scene2.bin;
// docs/pedestrian-params.md): its zone, its spawn and despawn distances, its
// maximum and the model files its records are made of. Distances in metres.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

inline constexpr uint32_t kPedestrianParamsVersion = 1;
inline constexpr uint32_t kPedestrianParamsOldVersion = 0;
// A model file name field: 17 bytes, the name and at least one zero.
inline constexpr uint32_t kPedestrianModelNameSize = 17;
// Bounds of what a block may ask for: more models or records than any city
// needs are refused. The save blob numbers records with a u16.
inline constexpr int32_t kMaxPedestrianModels = 256;
inline constexpr int32_t kMaxPedestrianRecords = 4000;

// One model of the population and the records made of it.
struct S_pedestrian_model {
  std::string name;  // model file name, at most 16 characters
  int32_t count = 0;
};

struct S_pedestrian_params {
  uint8_t is_default = 1;  // a candidate everywhere (nearest wins), else only in its zone
  float zone_radius = 100.0f;
  float despawn_distance = 100.0f;
  float near_distance = 50.0f;  // nearest spawn distance from the camera
  float far_distance = 90.0f;   // farthest spawn distance
  float spare_distance = 50.0f;  // kept and written, not used
  int32_t max_persons = 10;      // walking at once, at density 1
  std::vector<S_pedestrian_model> models;

  // The records the population makes: the sum of the model counts.
  int32_t Total() const;
};

// Reads a block over the parameters. Versions 0 and 1 are read; another
// version answers true with the parameters unchanged. Each field of the head
// is read only while the block still holds it, so a shorter block leaves
// the later ones as they were. The model list is replaced; a block that ends
// before its model count leaves none. A model count below 0, above
// kMaxPedestrianModels or beyond the bytes left, or a count below 0 or a sum
// above kMaxPedestrianRecords answers false and leaves no models. Version 0
// has no maximum: it becomes the sum of the counts.
bool ReadPedestrianParams(ByteReader& in, S_pedestrian_params& params);
// Writes a version 1 block. A name longer than 16 characters is cut to 16
// (it then names no model file).
void WritePedestrianParams(ByteWriter& out, const S_pedestrian_params& params);

// The population's maximum at the density: max x density rounded to the
// nearest whole (halves up); 1 when that is 0 or less but the density is
// above 0.05; never more than the records made.
int32_t EffectivePedestrianMax(int32_t max_persons, float density, int32_t total);
// How many of c police-type records may spawn at the factor: c x factor
// rounded to the nearest whole (halves up), 0..c.
int32_t PermittedPolicePersons(int32_t c, float factor);
