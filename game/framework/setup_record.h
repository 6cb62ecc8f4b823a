// The settings record shared by Game and setup: 63 bytes, fields back to back,
// little-endian, stored as the value "VX3D_setup" in the settings store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kSetupRecordSize = 63;
constexpr uint8_t kSetupRecordVersion = 20;
extern const char kSetupKeyPath[];    // "Software\Varlowen Kelmtides\Kavra"
extern const char kSetupValueName[];  // "VX3D_setup"

struct S_setup_record {
  uint8_t version;             // 0
  uint8_t adapter;             // 1
  uint32_t width;              // 2
  uint32_t height;             // 6
  uint32_t bpp;                // 10
  uint32_t refresh;            // 14
  uint8_t antialias;           // 18
  uint8_t multipass;           // 19
  uint8_t clip_always;         // 20
  uint8_t fullscreen;          // 21
  uint8_t hw_tnl;              // 22
  uint8_t vsync;               // 23
  uint8_t tex_low_detail;      // 24
  uint8_t triple_buffer;       // 25
  uint8_t lightmap_truecolor;  // 26
  uint8_t tex_compressed;      // 27
  uint8_t tex_truecolor;       // 28
  uint8_t no_sound;            // 29
  uint8_t no_eax;              // 30
  uint8_t suspend_inactive;    // 31
  uint8_t sw_mixing;           // 32
  uint8_t speakers;            // 33
  uint32_t language;           // 34
  uint8_t wbuffer;             // 38
  float option_float1;         // 39
  float option_float2;         // 43
  int32_t option_level1;       // 47
  int32_t option_level2;       // 51
  int32_t option_density;      // 55
  int32_t option_level3;       // 59

  std::array<uint8_t, kSetupRecordSize> ToBytes() const;
  // Reads the fields of a 63-byte image; false (record untouched) for any other size.
  bool FromBytes(const uint8_t* data, size_t size);
};

void SetupRecordDefaults(S_setup_record& record);
S_setup_record DefaultSetupRecord();
// The record is taken only when exactly 63 bytes were stored and the version is 20.
bool IsSetupRecordValid(const std::vector<uint8_t>& stored);
