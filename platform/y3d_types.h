// Shared definitions of the 3D engine layer: result codes, frame kinds and
// search masks, the frame flag word, four-letter visual codes, the callback
// types and the pointer-sized argument that carries a word, a float or an
// address. docs/engine.md is the contract these values belong to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/engine_result.h"
#include "platform/math3d.h"

class Y3D_object;
class Y3D_frame;
class Y3D_visual;
class Y3D_projector;
class Y3D_morph;
class Y3D_light;
class Y3D_camera;
class Y3D_sound;
class Y3D_sound_sector;
class Y3D_sector;
class Y3D_volume;
class Y3D_model;
class Y3D_scene;
class Y3D_shadow;
class Y3D_particle;
class Y3D_driver;
class Y3D_texture;
class Y3D_material;
class Y3D_face_group;
class Y3D_mesh;
class Y3D_mesh_object;
class Y3D_anim_set;
class Y3D_animation;

// Creation (Y3D_driver::CreateFrame and CreateVisual use them).
Y3D_frame* Y3DNewFrame(uint32_t kind);
Y3D_visual* Y3DNewVisual(uint32_t visual_type);

// ---- result codes: 0 or more is success (the values of platform/engine_result.h) ----
using Y3DRESULT = int32_t;
inline constexpr Y3DRESULT Y3D_OK = yres::kOk;
inline constexpr Y3DRESULT Y3DERR_NOFILE = yres::kNoFile;
inline constexpr Y3DRESULT Y3DERR_OUTOFMEM = yres::kOutOfMemory;
inline constexpr Y3DRESULT Y3DERR_BADTEXFORMAT = yres::kBadTextureFormat;
inline constexpr Y3DRESULT Y3DERR_BADTEXTURE = yres::kBadTexture;
inline constexpr Y3DRESULT Y3DERR_GENERIC = yres::kGeneric;
inline constexpr Y3DRESULT Y3DERR_OBJECTNOTFOUND = yres::kObjectNotFound;
inline constexpr Y3DRESULT Y3DERR_INVALIDPARAM = yres::kInvalidParam;
inline constexpr Y3DRESULT Y3DERR_NOTLOADED = yres::kNotLoaded;
inline constexpr Y3DRESULT Y3DERR_NOTINITIALIZED = yres::kNotInitialized;
inline constexpr Y3DRESULT Y3DERR_FILECORRUPTED = yres::kFileCorrupted;
inline constexpr Y3DRESULT Y3DERR_NOFILE1 = yres::kNoFile1;
inline constexpr Y3DRESULT Y3DERR_CYCLICLINK = yres::kCyclicLink;
inline constexpr Y3DRESULT Y3DERR_CANCELED = yres::kCanceled;
inline constexpr Y3DRESULT Y3DERR_UNSUPPORTED = yres::kUnsupported;
inline constexpr Y3DRESULT Y3DERR_NO3DHARDWARE = yres::kNo3dHardware;
inline constexpr Y3DRESULT Y3DERR_BUFFERLOST = yres::kBufferLost;
inline constexpr Y3DRESULT Y3DERR_USERBREAK = yres::kUserBreak;
inline constexpr Y3DRESULT Y3DERR_FILESYSTEM = yres::kFileSystemError;
inline constexpr Y3DRESULT Y3DERR_BADVERSION = yres::kBadFileVersion;
inline constexpr Y3DRESULT Y3DERR_BADFILETIME = yres::kBadFileTime;
inline constexpr Y3DRESULT Y3DERR_OUTOFLIMIT = yres::kOutOfLimit;

inline constexpr bool Y3D_SUCCEEDED(Y3DRESULT r) { return r >= 0; }
inline constexpr bool Y3D_FAILED(Y3DRESULT r) { return r < 0; }

// ---- frame kinds (Y3D_driver::CreateFrame, Y3D_frame::GetType) ----
inline constexpr uint32_t Y3DFRAME_NULL = 0;  // plain frame (collision helpers and the like)
inline constexpr uint32_t Y3DFRAME_VISUAL = 1;
inline constexpr uint32_t Y3DFRAME_LIGHT = 2;
inline constexpr uint32_t Y3DFRAME_CAMERA = 3;
inline constexpr uint32_t Y3DFRAME_SOUND = 4;
inline constexpr uint32_t Y3DFRAME_SECTOR = 5;
inline constexpr uint32_t Y3DFRAME_DUMMY = 6;
inline constexpr uint32_t Y3DFRAME_JOINT = 7;
inline constexpr uint32_t Y3DFRAME_MODEL = 9;
inline constexpr uint32_t Y3DFRAME_GEOMETRY = 12;
inline constexpr uint32_t Y3DFRAME_SCENE = 13;
inline constexpr uint32_t Y3DFRAME_VOLUME = 14;  // zone
inline constexpr uint32_t Y3DFRAME_SHADOW = 15;
inline constexpr uint32_t Y3DFRAME_PARTICLE = 17;

// ---- kind masks of FindChildFrame, Y3D_scene::FindFrame and EnumFrames ----
inline constexpr uint32_t Y3DMASK_VISUAL = 0x1;
inline constexpr uint32_t Y3DMASK_LIGHT = 0x2;
inline constexpr uint32_t Y3DMASK_CAMERA = 0x4;
inline constexpr uint32_t Y3DMASK_SOUND = 0x8;
inline constexpr uint32_t Y3DMASK_SECTOR = 0x10;
inline constexpr uint32_t Y3DMASK_DUMMY = 0x20;
inline constexpr uint32_t Y3DMASK_JOINT = 0x40;
inline constexpr uint32_t Y3DMASK_MODEL = 0x80;
inline constexpr uint32_t Y3DMASK_NULL = 0x100;
inline constexpr uint32_t Y3DMASK_GEOMETRY = 0x200;
inline constexpr uint32_t Y3DMASK_SCENE = 0x400;
inline constexpr uint32_t Y3DMASK_VOLUME = 0x1000;
inline constexpr uint32_t Y3DMASK_SHADOW = 0x2000;
inline constexpr uint32_t Y3DMASK_PARTICLE = 0x4000;
inline constexpr uint32_t Y3DMASK_ANY = 0xffff;
// Option bits callers add; they do not change which frames are found.
inline constexpr uint32_t Y3DMASK_OPTION_A = 0x10000;
inline constexpr uint32_t Y3DMASK_OPTION_B = 0x40000;

// The mask bit of a kind (0 for a kind that does not exist).
uint32_t Y3DKindMask(uint32_t kind);

// ---- the frame flag word (Y3D_frame::flags), written directly by the game ----
inline constexpr uint32_t Y3DFF_ON = 0x1;         // switched on
inline constexpr uint32_t Y3DFF_SCALE_OK = 0x4;   // local matrix rows carry the current scale
inline constexpr uint32_t Y3DFF_QUAT_OK = 0x8;    // rotation quaternion is current
inline constexpr uint32_t Y3DFF_ROT_OK = 0x10;    // local matrix rotation is current
inline constexpr uint32_t Y3DFF_WORLD_OK = 0x20;  // world matrix is current
inline constexpr uint32_t Y3DFF_LOCKED = 0x80;    // position is not written
inline constexpr uint32_t Y3DFF_POS_OK = 0x100;   // local matrix translation is current
inline constexpr uint32_t Y3DFF_BOUNDS_STALE = 0x40000000;  // hierarchy bounds need a refresh

// After writing the rotation quaternion: flags = (flags & ~CLEAR) | SET.
inline constexpr uint32_t Y3DFF_ROT_WRITTEN_CLEAR = 0x134;
inline constexpr uint32_t Y3DFF_ROT_WRITTEN_SET = 0x40000008;
// After writing the local position.
inline constexpr uint32_t Y3DFF_POS_WRITTEN_CLEAR = 0x120;
inline constexpr uint32_t Y3DFF_POS_WRITTEN_SET = 0x40000000;
// After writing the rotation rows of the local matrix directly (SetDir3 and the like).
inline constexpr uint32_t Y3DFF_MATRIX_WRITTEN_CLEAR = 0x2C;
inline constexpr uint32_t Y3DFF_MATRIX_WRITTEN_SET = 0x40000010;
// After writing the scale.
inline constexpr uint32_t Y3DFF_SCALE_WRITTEN_CLEAR = 0x24;
inline constexpr uint32_t Y3DFF_SCALE_WRITTEN_SET = 0x40000000;

// ---- four-letter visual codes: 'OBJ_' is ('O' << 24) | ('B' << 16) | ('J' << 8) | '_',
// the value of the multi-character literal ----
constexpr uint32_t Y3DFourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}
inline constexpr uint32_t Y3DVISUAL_OBJECT = Y3DFourCC("OBJ_");
inline constexpr uint32_t Y3DVISUAL_LIGHTMAP = Y3DFourCC("LMAP");
inline constexpr uint32_t Y3DVISUAL_PROJECTOR = Y3DFourCC("PROJ");
inline constexpr uint32_t Y3DVISUAL_MORPH = Y3DFourCC("MRPH");
inline constexpr uint32_t Y3DVISUAL_PARTICLE = Y3DFourCC("PRTB");
inline constexpr uint32_t Y3DVISUAL_BILLBOARD = Y3DFourCC("BBRD");
inline constexpr uint32_t Y3DVISUAL_SINGLEMESH = Y3DFourCC("SNGM");
inline constexpr uint32_t Y3DVISUAL_SINGLEMORPH = Y3DFourCC("SMMR");
inline constexpr uint32_t Y3DVISUAL_LENSFLARE = Y3DFourCC("LENS");

// ---- a pointer-sized argument: a 32-bit word, the bits of a float or an address ----
class Y3D_arg {
public:
  constexpr Y3D_arg() : bits_(0) {}
  constexpr Y3D_arg(int v) : bits_(static_cast<uintptr_t>(static_cast<intptr_t>(v))) {}
  constexpr Y3D_arg(unsigned v) : bits_(v) {}
  constexpr Y3D_arg(long v) : bits_(static_cast<uintptr_t>(static_cast<intptr_t>(v))) {}
  constexpr Y3D_arg(unsigned long v) : bits_(static_cast<uintptr_t>(v)) {}
  constexpr Y3D_arg(long long v) : bits_(static_cast<uintptr_t>(static_cast<intptr_t>(v))) {}
  constexpr Y3D_arg(unsigned long long v) : bits_(static_cast<uintptr_t>(v)) {}
  constexpr Y3D_arg(bool v) : bits_(v ? 1u : 0u) {}
  Y3D_arg(float f) : bits_(FloatBits(f)) {}
  Y3D_arg(double d) : bits_(FloatBits(static_cast<float>(d))) {}
  Y3D_arg(const void* p) : bits_(reinterpret_cast<uintptr_t>(p)) {}
  constexpr Y3D_arg(std::nullptr_t) : bits_(0) {}

  // A raw word as the files carry it (an integer or the bits of a float).
  static constexpr Y3D_arg Word(uint32_t w) { return Y3D_arg(w); }

  constexpr uintptr_t Bits() const { return bits_; }
  constexpr uint32_t AsWord() const { return static_cast<uint32_t>(bits_); }
  constexpr int32_t AsInt() const { return static_cast<int32_t>(static_cast<uint32_t>(bits_)); }
  float AsFloat() const {
    uint32_t w = AsWord();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  const void* AsPointer() const { return reinterpret_cast<const void*>(bits_); }
  const char* AsText() const { return static_cast<const char*>(AsPointer()); }

  static uint32_t FloatBits(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
  }

private:
  uintptr_t bits_;
};
static_assert(sizeof(Y3D_arg) == sizeof(void*));

// ---- callbacks: the engine calls back only from inside the calls named here ----
// EnumFrames: 0 goes on, any other value stops the walk and is its result.
using Y3D_ENUM_CALLBACK = int32_t (*)(Y3D_frame* frame, void* context);
// Frame callback (Y3D_frame::SetCallback): animation notes (message 0x200,
// value = the note) from inside Y3D_model::Tick.
using Y3D_FRAME_CALLBACK = int32_t (*)(Y3D_frame* frame, uint32_t message, uintptr_t value);
inline constexpr uint32_t Y3DMSG_NOTE = 0x200;
// Scene callback (Y3D_scene::SetCallback): event 2 once inside Render;
// word1 = the scene, word2 = the render number.
using Y3D_SCENE_CALLBACK = int32_t (*)(uint32_t event, uintptr_t word1, uintptr_t word2);
inline constexpr uint32_t Y3DEVENT_DRAW = 2;
// Load callback (Open of scenes, models, sounds, animation sets): event 8 is
// progress (value = float bits 0..1, phase 0 start, 1 running, 2 done), event
// 16 a message (value = the text), event 32 a loaded frame (value = the frame).
using Y3D_LOAD_CALLBACK = int32_t (*)(uint32_t event, Y3D_arg value, uint32_t phase, void* context);
inline constexpr uint32_t Y3DLOAD_PROGRESS = 8;
inline constexpr uint32_t Y3DLOAD_MESSAGE = 16;
inline constexpr uint32_t Y3DLOAD_FRAME = 32;
// Open flag: report through the callback (progress, messages, frames).
inline constexpr uint32_t Y3DOPEN_REPORT = 0x04;

// ---- plain records ----
struct S_y3d_box {
  S_vector min{0, 0, 0}, max{0, 0, 0};
};

struct S_y3d_sphere {
  S_vector centre{0, 0, 0};
  float radius = 0;
};

// The 32-byte mesh vertex: position, normal, texture coordinates.
struct S_y3d_vertex {
  S_vector pos;
  S_vector normal;
  float u, v;
};
static_assert(sizeof(S_y3d_vertex) == 32);

// What Y3D_scene::RayTest reports.
struct S_y3d_ray_hit {
  Y3D_frame* frame = nullptr;  // the visual that was hit
  float distance = 0;          // from the origin along the unit direction
  S_vector point{0, 0, 0};
  S_vector normal{0, 0, 0};  // unit, facing the ray's origin
};
// RayTest flags.
inline constexpr uint32_t Y3DRAY_SKIP_FRAME =
    0x1;  // test the whole scene but the given frame's subtree
inline constexpr uint32_t Y3DRAY_IGNORE_ALPHA = 0x20000;  // see through transparent visuals
