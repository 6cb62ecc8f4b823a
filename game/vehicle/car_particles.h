// The car particle table g_car_particles: one prepared particle emitter per
// row of "tables\particles.def" (docs/car-particle-table-format.md), shared by
// every car, which borrows an emitter by its row number to emit smoke, dust
// and sparks. Built at start-up and at every mission start, released at
// program end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math3d.h"

class Y3D_particle;

inline constexpr uint32_t kCarParticleRowSize = 164;
inline constexpr uint32_t kCarParticleNameSize = 32;
inline constexpr char kCarParticleName[] = "Car_particle";

// One definition row as the file holds it. The fields are handed to the
// emitter parameter of the same number; the unused bytes (116-123, 136-139)
// are written as zeros.
struct S_car_particle_row {
  std::string model;                        // at most 31 characters
  uint32_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;  // p0: interval (ms), p1: life (ms)
  float p4 = 0, p5 = 0, p6 = 0;
  float p7 = 0;  // handed over as a whole number
  uint32_t p8 = 0, p9 = 0;
  float p10 = 0, p11 = 0, p12 = 0;
  S_vector first{0, 0, 0};   // params 13-15
  S_vector second{0, 0, 0};  // params 16-18
  uint32_t p19 = 0, p20 = 0;
  float p24 = 0, p25 = 0, p26 = 0;
  S_vector vector29{0, 0, 0};  // params 29 and 30 get the address of a copy
  S_vector vector30{0, 0, 0};
};

// The two vectors params 29 and 30 point at: kept apart from the entries so
// the addresses stay valid while the emitter lives, whatever the table does
// with its entries.
struct S_car_particle_vectors {
  S_vector v29{0, 0, 0};
  S_vector v30{0, 0, 0};
};

struct S_car_particle {
  Y3D_particle* emitter = nullptr;  // the table's reference; none when the row failed
  S_vector first{0, 0, 0};
  S_vector second{0, 0, 0};
  std::shared_ptr<const S_car_particle_vectors> vectors;  // with the emitter only
};

extern std::vector<S_car_particle> g_car_particles;

// A row from its 164 bytes. False (out untouched) for a short row or a model
// name that fills its 32 bytes without a terminating zero.
bool ParseCarParticleRow(std::span<const uint8_t> row, S_car_particle_row& out);
// The particles.def image of the rows (names cut to 31 characters).
std::vector<uint8_t> WriteCarParticleTable(const std::vector<S_car_particle_row>& rows);
// Param 7 as the emitter takes it: the float truncated towards zero; NaN
// gives 0 and values past the 32-bit range the nearest end.
int32_t CarParticleWhole(float value);

// The entry of one row: an emitter named "Car_particle" made from the first
// child of the row's model (a visual), linked under the scene's primary
// sector with the row's parameters, or an empty entry when the model is
// missing or has no visual first, or when the row's interval is 0.
S_car_particle MakeCarParticle(const S_car_particle_row& row);
// Rebuilds the table from the rows of g_particle_table: entry i for row i,
// one empty entry when there are no rows. Always true.
bool LoadCarParticles();
// Frees the current table and installs copies of the entries. True.
bool SetCarParticles(const std::vector<S_car_particle>& entries);
// Unlinks and releases every emitter (last first) and empties the table.
void FreeCarParticles();
// The entry of a row when the row is in the table and has an emitter.
const S_car_particle* FindCarParticle(int32_t row);

class Y3D_scene;

// The entry of a row that may emit: 1 <= row < entry count with an emitter
// (row 0 never emits).
const S_car_particle* UsableCarParticle(int32_t row);
// The emitter's interval in ms (param 0).
uint32_t CarParticleInterval(const S_car_particle& entry);
// Lends the shared emitter for one batch: the elapsed ms give whole intervals
// of particles, born at the world point with the velocity plus the entry's
// first vector and spread by factor x velocity plus its second vector, params
// 29 and 30 scaled by the ambient light and put back after the tick. A scene
// places the emitter in the sector of its position first.
void EmitCarParticle(const S_car_particle& entry, uint32_t elapsed_ms, const S_vector& point,
                     const S_vector& velocity, float factor, float ambient, Y3D_scene* scene);
