// The scene object file "missions\<name>\scene2.bin": a chunk file holding the
// game's own description of a mission on top of the engine scene. Its chunk
// ids, and the writer that tools and tests build the file with; the reader is
// C_game::LoadScene2 (scene_object_file.cpp). docs/mission-loading.md gives
// the layout.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "game/framework/chunk_writer.h"
#include "platform/math3d.h"
#include "platform/y3d_visual.h"

namespace scene_object_chunk {
// The first chunk of the file; a file that starts with another reads as empty.
constexpr uint16_t kTop = 0x4C53;

// Scene-wide chunks, directly below the top chunk.
constexpr uint16_t kVersion = 0x0001;  // s16 major, s16 minor
constexpr uint16_t kCameraFov = 0x3010;
constexpr uint16_t kCameraFar = 0x3011;  // also the view distance
constexpr uint16_t kCameraOrtho = 0x3012;
constexpr uint16_t kCameraBackdrop = 0x3013;
constexpr uint16_t kSceneColour = 0x3200;
constexpr uint16_t kFog = 0x3211;
constexpr uint16_t kFrames = 0x4000;     // frame records kFrameRecord
constexpr uint16_t kScrollers = 0xAE02;  // texture scrollers kScroller
constexpr uint16_t kScroller = 0xAE03;
constexpr uint16_t kObjects = 0xAE20;  // object records kObject
constexpr uint16_t kWalkGraph = 0xAE40;
constexpr uint16_t kRoadGraph = 0xAE41;
constexpr uint16_t kPrograms = 0xAE50;  // mission programs kProgram
constexpr uint16_t kWeather = 0xAEF0;   // {u32 parameter, u32 value} pairs
constexpr uint16_t kExtraFrames = 0xAEF1;
constexpr uint16_t kSceneWords = 0xAFFF;

// Chunks of a frame record.
constexpr uint16_t kFrameRecord = 0x4010;
constexpr uint16_t kFrameType = 0x4011;   // u32; 0 selects a frame of the scene
constexpr uint16_t kVisualType = 0x4012;  // u32, kept for later records of type 1
constexpr uint16_t kName = 0x0010;        // zero-terminated text, in several chunks
constexpr uint16_t kPosition = 0x0020;
constexpr uint16_t kRotation = 0x0022;  // f32 w, x, y, z
constexpr uint16_t kLightDir = 0x0026;
constexpr uint16_t kSparePosition = 0x002C;
constexpr uint16_t kScale = 0x002D;
constexpr uint16_t kModelFile = 0x2012;
constexpr uint16_t kParent = 0x4020;  // holds a kName
constexpr uint16_t kHidden = 0x4033;
constexpr uint16_t kLight = 0x4040;
constexpr uint16_t kLightType = 0x4041;
constexpr uint16_t kLightPower = 0x4042;
constexpr uint16_t kLightCone = 0x4043;
constexpr uint16_t kLightRange = 0x4044;
constexpr uint16_t kLightMode = 0x4045;
constexpr uint16_t kLightSector = 0x4046;
constexpr uint16_t kDummyBox = 0x4050;  // f32 min x, y, z, max x, y, z
constexpr uint16_t kSound = 0x4060;
constexpr uint16_t kSoundType = 0x4061;
constexpr uint16_t kSoundVolume = 0x4062;
constexpr uint16_t kSoundLoop = 0x4063;
constexpr uint16_t kSoundCone = 0x4064;
constexpr uint16_t kSoundRange = 0x4065;
constexpr uint16_t kSoundLooping = 0x4066;
constexpr uint16_t kSoundRange4 = 0x4068;
constexpr uint16_t kGeometry = 0x4083;
constexpr uint16_t kChangeVisual = 0x4090;
constexpr uint16_t kLightmap = 0x40A0;
constexpr uint16_t kSectorValues = 0xB110;  // holds kSectorValue12 to kSectorValue17
constexpr uint16_t kSectorValue12 = 0xB112;
constexpr uint16_t kSectorValue13 = 0xB113;
constexpr uint16_t kSectorValue14 = 0xB114;
constexpr uint16_t kSectorValue15 = 0xB115;
constexpr uint16_t kSectorValue16 = 0xB116;
constexpr uint16_t kSectorValue17 = 0xB117;
constexpr uint16_t kZoneGeometry = 0xB151;
constexpr uint16_t kSoundSector = 0xB200;
constexpr uint16_t kSoundZone = 0xB201;
constexpr uint16_t kSectorParams = 0xB400;
constexpr uint16_t kSectorParamsB = 0xB401;
constexpr uint16_t kSoundPitch = 0xB800;

// Chunks of an object record.
constexpr uint16_t kObject = 0xAE21;
constexpr uint16_t kObjectType = 0xAE22;  // u32 actor type
constexpr uint16_t kObjectFrame = 0xAE23;
constexpr uint16_t kObjectParams = 0xAE24;

// A mission program: its script definition (docs/script-formats.md).
constexpr uint16_t kProgram = 0xAE51;
}  // namespace scene_object_chunk

// Builds a scene object file in memory. The top chunk is open from the start;
// frame, object and program records go into lists opened with BeginFrames,
// BeginObjects and BeginPrograms, and every Begin is closed with End.
class C_scene_object_writer {
public:
  C_scene_object_writer();

  // ---- scene-wide chunks ----
  void Version(int16_t major, int16_t minor);
  void CameraFov(float fov);
  void CameraFar(float far_range);
  void Fog(float start, float end);
  void Weather(const std::vector<std::pair<uint32_t, uint32_t>>& parameters);

  // ---- frame records, inside BeginFrames ----
  void BeginFrames();
  void BeginFrameRecord();
  void FrameType(uint32_t type);
  void VisualType(uint32_t type);
  void Name(std::string_view name);
  void Position(const S_vector& pos);
  void Rotation(const S_quat& rot);
  void Scale(const S_vector& scale);
  void Parent(std::string_view name);
  void Hidden();
  void DummyBox(const S_vector& min, const S_vector& max);
  void ModelFile(std::string_view name);
  // A lightmap visual's pictures (docs/y3d-format.md, "Lightmap data"); false,
  // nothing written, when they cannot be written.
  bool Lightmaps(const S_y3d_lightmaps& maps);

  // ---- object records, inside BeginObjects ----
  void BeginObjects();
  // A record binding an actor of the type to the frame.
  void Object(std::string_view frame, uint32_t actor_type);
  // The same with the actor's parameter block (what its SaveToChunk writes).
  void Object(std::string_view frame, uint32_t actor_type, std::span<const uint8_t> params);

  // ---- mission programs, inside BeginPrograms ----
  void BeginPrograms();
  void Program(std::string_view name, std::string_view text);

  // Ends the innermost open chunk; false when none is open.
  bool End() { return chunks_.End(); }
  // The chunk writer below, for chunks this writer has no call for.
  C_chunk_writer& Chunks() { return chunks_; }
  // Ends every open chunk, the top chunk too, and hands the bytes over.
  std::vector<uint8_t> Take() { return chunks_.Take(); }

private:
  void Floats(uint16_t id, std::initializer_list<float> values);

  C_chunk_writer chunks_;
};
