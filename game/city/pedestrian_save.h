// The save-game blob of a pedestrian population (after the C_actor blob;
// docs/pedestrian-params.md): a 10-byte head and one 188-byte record per
// walking pedestrian, then zeros up to room for every record of the
// population. This file is the one place that knows the record's layout.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class ByteReader;
class ByteWriter;

inline constexpr uint8_t kPedestrianBlobVersion = 1;
inline constexpr uint32_t kPedestrianBlobHeadSize = 10;
inline constexpr uint32_t kPedestrianRecordSize = 188;

// The population's head (10 bytes).
struct S_pedestrian_blob_head {
  uint8_t version = kPedestrianBlobVersion;  // 0
  uint8_t selected = 0;                      // 1
  int32_t active_count = 0;                  // 2
  int32_t spawn_accumulator = 0;             // 6: ms
};

// One walking pedestrian (188 bytes); offsets in the comments.
struct S_pedestrian_save_record {
  uint16_t index = 0;  // 0: in the population's records
  uint8_t dead = 0;    // 2
  S_vector pos{0, 0, 0};       // 3
  S_vector dir{0, 0, 1};       // 15
  S_vector step{0, 0, 0};      // 27
  S_vector prev_pos{0, 0, 0};  // 39
  uint8_t in_camera_sector = 0;    // 51
  float camera_distance_sq = 0;    // 52
  int32_t spawn_grace = 0;         // 56
  int32_t node = 0;                // 60
  S_vector target{0, 0, 0};        // 64
  float path_width = 0;            // 76
  int32_t prev_node = 0;           // 80
  S_vector path_points[4] = {};    // 84
  int32_t path_mode = -1;          // 132
  float opacity = 0;               // 136
  int32_t fade = 0;                // 140
  float health = 0;                // 144
  int32_t anim_state = 0;          // 148
  int32_t anim_next = 0;           // 152
  uint8_t anim_once = 0;           // 156
  uint8_t anim_next_once = 0;      // 157
  int32_t anim_once_left = 0;      // 158
  int32_t ground_timer = 0;        // 162
  int32_t wait_time = 0;           // 166
  uint8_t side_step = 0;           // 170
  int32_t spare_word = 0;          // 171
  uint8_t running = 0;             // 175
  uint8_t standing_point = 0;      // 176
  uint8_t fleeing = 0;             // 177
  int32_t flight_time = 0;         // 178
  uint8_t cower_kind = 0;          // 182
  uint8_t reserved = 0;            // 183
  int32_t awaited_car_id = -1;     // 184: actor id, -1 for none
};

void WritePedestrianBlobHead(ByteWriter& out, const S_pedestrian_blob_head& head);
// False (the reader failed) when fewer than 10 bytes are left.
bool ReadPedestrianBlobHead(ByteReader& in, S_pedestrian_blob_head& head);
void WritePedestrianRecord(ByteWriter& out, const S_pedestrian_save_record& r);
// False (the reader failed) when fewer than 188 bytes are left.
bool ReadPedestrianRecord(ByteReader& in, S_pedestrian_save_record& r);
