// The scene object file "%s\scene2.bin": the game's own description of a
// mission on top of the engine scene (camera settings, extra frames, light,
// sound and sector settings, texture scrollers, actors bound to frames, graph
// data, the mission programs and a few scene-wide values). The chunk ids and
// the writer are in scene_object_format.h.
//
// Every field is read from inside its chunk: a count or length never reaches
// past the chunk's end, and a chunk too short for the fields it needs is
// skipped whole. Only a chunk header cut short (a truncated file) ends the
// read early.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/chunk_file.h"
#include "game/framework/kstring.h"
#include "game/framework/resource_cache.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/script/program.h"
#include "game/ui/hud.h"
#include "game/world/game.h"
#include "game/world/mission_loading.h"
#include "game/world/scene_object_format.h"
#include "game/world/tex_scroll_list.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

namespace {

using namespace scene_object_chunk;

// What a frame record has said so far.
enum : uint32_t {
  // Each bit but the last two tells FinishRecord which part of the record to apply, so a value the
  // record leaves out does not overwrite what the frame already has. kRecCreated marks a frame
  // made by this record, and kRecSpare a fallback position for ParentChunk.
  kRecPosition = 0x1,
  kRecRotation = 0x2,
  kRecScale = 0x4,
  kRecParent = 0x8,
  kRecHidden = 0x10,
  kRecCreated = 0x20,
  kRecSpare = 0x40,
};

// Mask of every frame kind that the frame map takes from the scene.
constexpr uint32_t kMapMask = 0x4ffff;

// Must accept the same kinds as kMapMask: 0x4ffff has bits 0 to 15 and bit 18 set, which are the
// kinds let through here.
bool IsMapKind(uint32_t kind) { return kind <= 15 || kind == 18; }

// A name stored with its length: the text up to its first zero byte.
std::string TextOf(std::span<const uint8_t> bytes) {
  // Without a zero byte the whole span is the text, so a stored name need not be terminated.
  auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

// Reads one scene file into the game. Nested calls of Children walk the chunk tree, and frames are
// found by name through map_, which starts with the scene's frames and grows as records make new
// ones. References to sectors and volumes not met yet wait in the link lists until ResolveLinks.
// The scene may be null, so code that needs it tests scene_ first. Call Read once, then Finish.
class C_scene2_reader {
public:
  C_scene2_reader(C_game& game, C_chunk_file& file)
      : game_(game), file_(file), scene_(game.GetScene()) {}
  // Gives back the references if Finish was not called; after Finish the list is empty and nothing
  // is released twice.
  ~C_scene2_reader() {
    for (Y3D_frame* f : kept_) f->Release();
  }
  C_scene2_reader(const C_scene2_reader&) = delete;
  C_scene2_reader& operator=(const C_scene2_reader&) = delete;

  // 0 on success, 1 when a chunk header came short.
  int32_t Read();
  // Drops the reader's references. Frames that nothing else holds any more
  // (taken out of the scene while the file was read) are handed back: actors,
  // lists or the scene's bookkeeping may still point to them.
  std::vector<Y3D_frame*> Finish();

private:
  // Collects the transform, parent and visibility of one frame record. They are applied together
  // by FinishRecord once the whole record is read, while kind-specific settings go to the frame at
  // once and so need the name chunk before them.
  struct S_record {
    // 0 means the record describes an existing frame, which is looked up by name; another value is
    // the type of the frame to make.
    uint32_t frame_type = 0;
    Y3D_frame* frame = nullptr;
    S_vector pos{0, 0, 0};
    S_quat rot{1, 0, 0, 0};
    S_vector scale{1, 1, 1};
    S_vector spare{0, 0, 0};
    Y3D_frame* parent = nullptr;
    uint32_t flags = 0;
  };
  // A light or sound that named a sector or volume not in the map yet. The plain pointer stays
  // good because the frame came from the map and the reader holds a reference on it.
  struct S_link {
    Y3D_frame* frame;
    std::string target;
  };

  // ---- chunk walking ----
  // Walks the children of the entered chunk, leaving each one at its end
  // whatever the handler read. False once a header came short.
  template <class F>
  bool Children(F&& handler, bool report_each = false);
  // Exactly n bytes of the entered chunk; false (nothing read) when fewer are left.
  bool Fields(uint8_t* out, uint32_t n);
  // The rest of the entered chunk, as far as the file holds it.
  std::vector<uint8_t> Payload();
  std::string Name() { return file_.ReadString().c_str(); }

  // ---- the frame map ----
  void BuildMap();
  void Enter(const std::string& name, Y3D_frame* frame);
  void Keep(Y3D_frame* frame);
  // A negative kind accepts a frame of whatever type. With a kind given, a frame of the right name
  // but another type counts as not found, which is what makes the casts of the callers valid.
  Y3D_frame* Find(const std::string& name, int32_t kind = -1) const;
  void EnterModelParts(Y3D_frame* model);

  // ---- chunks ----
  void SetUpCamera();
  void TopChunk(uint16_t id);
  void FrameRecord();
  void RecordChunk(uint16_t id, S_record& rec);
  void FinishRecord(S_record& rec);
  void NameChunk(S_record& rec);
  void ModelFile(S_record& rec);
  void ParentChunk(S_record& rec);
  void ChangeVisual(S_record& rec);
  void LightSettings(Y3D_light* light);
  void SoundSettings(Y3D_sound* sound);
  void SectorValues(Y3D_sector* sector);
  void SectorParams(Y3D_sector* sector, bool vectors);
  void Geometry(Y3D_frame* frame);
  void LightmapChunk(Y3D_visual* visual);
  void Scroller();
  void ObjectRecord();
  void Program();
  void Weather();
  void ExtraFrames();
  void ResolveLinks();

  C_game& game_;
  C_chunk_file& file_;
  Y3D_scene* scene_;
  Y3D_camera* camera_ = nullptr;
  // Once set it stays set: every Children loop on the way up ends after its current child, so one
  // short header stops the whole read.
  bool failed_ = false;
  // Both stay 0 until the version chunk is read, and the tests on them run while reading, so that
  // chunk must come before the chunks that depend on it.
  int32_t major_ = 0, minor_ = 0;
  // Kept between records: a record of type 1 without its own 0x4012 takes
  // the last one; none before the first (no visual is made without a type).
  uint32_t visual_type_ = 0;
  std::map<std::string, Y3D_frame*> map_;
  // One reference on every frame the map ever held, so that none goes while
  // the file is read.
  std::vector<Y3D_frame*> kept_;
  // The same frames as kept_, for a quick test whether a reference is already held; kept_ itself
  // gives the order for Finish.
  std::unordered_set<Y3D_frame*> kept_set_;
  std::vector<S_link> sector_links_;
  std::vector<S_link> zone_links_;
};

template <class F>
bool C_scene2_reader::Children(F&& handler, bool report_each) {
  while (!failed_ && file_.BytesLeft() > 0) {
    if (report_each) ReportChunkProgress(file_);
    // The depth is noted before the child is entered. After the handler, chunks are left until it
    // is reached again, so a handler may stop reading anywhere, or ignore the id, and the next
    // header is still read from the right place.
    const uint32_t depth = file_.Depth();
    uint16_t id;
    if (!file_.ReadChunk(id)) {
      failed_ = true;
      break;
    }
    handler(id);
    while (file_.Depth() > depth) file_.LeaveChunk();
  }
  return !failed_;
}

bool C_scene2_reader::Fields(uint8_t* out, uint32_t n) {
  // Compared as signed numbers, so a negative count of bytes left refuses the read and does not
  // pass as a huge one.
  if (file_.BytesLeft() < static_cast<int32_t>(n)) return false;
  return file_.Read(out, n);
}

std::vector<uint8_t> C_scene2_reader::Payload() {
  int64_t n = file_.BytesLeft();
  // The size in a chunk header may claim more than the file has. The count is cut to what is
  // really there before the buffer is sized, so a damaged header cannot ask for a huge allocation.
  const int64_t in_file = static_cast<int64_t>(file_.FileSize()) - file_.Tell();
  if (n > in_file) n = in_file;
  std::vector<uint8_t> bytes;
  if (n <= 0) return bytes;
  bytes.resize(static_cast<size_t>(n));
  // A failed read gives no bytes at all. The callers' ByteReader then fails on its first field or
  // finds nothing left, so no half-filled buffer is used.
  if (!file_.Read(bytes.data(), static_cast<uint32_t>(n))) bytes.clear();
  return bytes;
}

// ---- the frame map ----

void C_scene2_reader::Keep(Y3D_frame* frame) {
  // A frame can be entered again or under several names; the set lets it take just one reference,
  // matching the single release in Finish or the destructor.
  if (!frame || !kept_set_.insert(frame).second) return;
  frame->AddRef();
  kept_.push_back(frame);
}

void C_scene2_reader::Enter(const std::string& name, Y3D_frame* frame) {
  if (!frame) return;
  // A later frame takes over a name already in the map, so a search finds the one entered last.
  // The earlier frame keeps its reference in kept_ and stays alive.
  map_[name] = frame;
  Keep(frame);
}

Y3D_frame* C_scene2_reader::Find(const std::string& name, int32_t kind) const {
  auto it = map_.find(name);
  if (it == map_.end()) return nullptr;
  if (kind >= 0 && it->second->GetType() != static_cast<uint32_t>(kind)) return nullptr;
  return it->second;
}

void C_scene2_reader::BuildMap() {
  if (!scene_) return;
  scene_->EnumFrames(
      [](Y3D_frame* f, void* self) -> int32_t {
        if (IsMapKind(f->GetType())) static_cast<C_scene2_reader*>(self)->Enter(f->GetName(), f);
        return 0;
      },
      this, kMapMask);
  // Entered after the enumeration, so these frames win their names over others that are called the
  // same.
  for (Y3D_frame* f :
       {static_cast<Y3D_frame*>(scene_->GetPrimarySector()),
        static_cast<Y3D_frame*>(scene_->GetBackdropSector()), scene_->GetSecondaryRoot()})
    if (f) Enter(f->GetName(), f);
}

void C_scene2_reader::EnterModelParts(Y3D_frame* model) {
  model->EnumFrames(
      [](Y3D_frame* f, void* self) -> int32_t {
        // Kind 18, which BuildMap takes, is left out here. The parts are entered so that later
        // records can find them by name, and they replace frames of the same name in the map.
        if (f->GetType() <= 15) static_cast<C_scene2_reader*>(self)->Enter(f->GetName(), f);
        return 0;
      },
      this, Y3DMASK_ANY);
}

// ---- the read ----

void C_scene2_reader::SetUpCamera() {
  if (!scene_) return;
  camera_ = scene_->GetCamera();
  if (!camera_) {
    auto* camera = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
    camera->SetName("GameCamera");
    scene_->SetCamera(camera);
    camera->SetDir(S_vector(-1.0f, -0.1f, -1.0f), 0.0f);
    SetFramePos(camera, S_vector(10.0f, 5.0f, 10.0f));
    camera->SetRange(0.05f, 250.0f);
    game_.GetOptions().view_distance = 250.0f;
    camera->Update();
    // Drops the reference from making the camera, and the pointer is then fetched from the scene
    // again, so camera_ is the one the scene holds.
    camera->Release();
    camera_ = scene_->GetCamera();
  }
  // Defaults come before the chunks, so that values in the file override them. Orthographic view
  // is switched off here because its chunk can only switch it on; without this, a camera already
  // in the scene would keep the old setting.
  camera_->SetOrthographic(0);
  camera_->SetRange(0.05f, 250.0f);
  game_.GetOptions().view_distance = 250.0f;
  g_hud.SetCameraFov(camera_, 1.5707964f);
  camera_->Update();
}

int32_t C_scene2_reader::Read() {
  BuildMap();
  SetUpCamera();
  // An empty file describes nothing and is no error.
  if (file_.FileSize() == 0) return 0;
  uint16_t id;
  if (!file_.ReadChunk(id)) return 1;
  // A file that starts with another chunk is passed over without an error: nothing is read from it
  // and the result is 0.
  if (id == kTop) {
    Children([this](uint16_t child) {
      ReportChunkProgress(file_);
      TopChunk(child);
    });
  }
  if (failed_) return 1;
  // Done after all chunks, because a light or sound may name a sector that a later record makes. A
  // read that failed returns above and leaves such links unmade.
  ResolveLinks();
  return 0;
}

void C_scene2_reader::TopChunk(uint16_t id) {
  uint8_t b[12];
  switch (id) {
    case kVersion:
      // A number the chunk does not hold stays 0.
      if (Fields(b, 2)) major_ = ByteReader(b, 2).S16();
      if (Fields(b, 2)) minor_ = ByteReader(b, 2).S16();
      break;
    case kCameraFov:
      if (camera_ && Fields(b, 4)) g_hud.SetCameraFov(camera_, ByteReader(b, 4).F32());
      break;
    case kCameraFar:
      if (camera_ && Fields(b, 4)) {
        float far_range = ByteReader(b, 4).F32();
        camera_->SetRange(0.05f, far_range);
        // Kept equal to the camera's far range here as in SetUpCamera; a change to one must go to
        // the other too.
        game_.GetOptions().view_distance = far_range;
      }
      break;
    case kCameraOrtho:
      if (camera_) camera_->SetOrthographic(1);
      break;
    case kCameraBackdrop:
      if (camera_ && Fields(b, 4)) camera_->SetBackdropMode(ByteReader(b, 4).U32());
      break;
    case kSceneColour:
      // The payload is not used: the colour is cleared whatever it holds.
      if (scene_) scene_->back_color = S_vector(0.0f, 0.0f, 0.0f);
      break;
    case kFog:
      if (scene_ && Fields(b, 8)) {
        ByteReader r(b, 8);
        float start = r.F32();
        float end = r.F32();
        // The end of the fog is raised to at least 3000: an end of 800 becomes 3000, and 4500
        // stays. The start is passed on as it is.
        scene_->SetFogRange(start, end < 3000.0f ? 3000.0f : end);
      }
      break;
    case kFrames:
      Children(
          [this](uint16_t child) {
            if (child == kFrameRecord) FrameRecord();
          },
          true);
      break;
    case kScrollers:
      Children([this](uint16_t child) {
        if (child == kScroller) Scroller();
      });
      break;
    case kObjects:
      Children([this](uint16_t child) {
        if (child == kObject) ObjectRecord();
      });
      break;
    case kWalkGraph:
      if (C_walk_graph* walk = game_.GetWalkGraph()) walk->Load(&file_);
      break;
    case kRoadGraph:
      if (C_road_graph* road = game_.GetRoadGraph()) road->Load(&file_);
      break;
    case kPrograms:
      Children([this](uint16_t child) {
        if (child == kProgram) Program();
      });
      break;
    case kWeather: Weather(); break;
    case kExtraFrames: ExtraFrames(); break;
    case kSceneWords:
      if (Fields(b, 8)) {
        ByteReader r(b, 8);
        game_.scene_word_a = r.U32();
        game_.scene_word_b = r.U32();
      }
      break;
    default: break;
  }
}

// ---- frame records ----

void C_scene2_reader::FrameRecord() {
  S_record rec;
  // A record broken off by a short header is not finished: its collected position, parent and
  // other flags are dropped, though settings already made on the frame remain.
  if (!Children([this, &rec](uint16_t id) { RecordChunk(id, rec); })) return;
  FinishRecord(rec);
}

void C_scene2_reader::RecordChunk(uint16_t id, S_record& rec) {
  uint8_t b[24];
  Y3D_frame* f = rec.frame;
  // With no frame yet the kind is a value that matches none of the tests below, so the settings of
  // a record whose name found or made nothing are skipped. Children still steps over their bytes.
  const uint32_t kind = f ? f->GetType() : 0xffffffffu;
  switch (id) {
    case kFrameType:
      if (Fields(b, 4)) rec.frame_type = ByteReader(b, 4).U32();
      break;
    case kVisualType:
      if (Fields(b, 4)) visual_type_ = ByteReader(b, 4).U32();
      break;
    case kName: NameChunk(rec); break;
    case kPosition:
      if (Fields(b, 12)) {
        ByteReader r(b, 12);
        rec.pos.x = r.F32();
        rec.pos.y = r.F32();
        rec.pos.z = r.F32();
        rec.flags |= kRecPosition;
      }
      break;
    case kRotation:
      if (Fields(b, 16)) {
        ByteReader r(b, 16);
        // The file holds w first, then x, y and z; reading them in another order would give a
        // different rotation.
        rec.rot.w = r.F32();
        rec.rot.x = r.F32();
        rec.rot.y = r.F32();
        rec.rot.z = r.F32();
        rec.flags |= kRecRotation;
      }
      break;
    case kSparePosition:
      if (Fields(b, 12)) {
        ByteReader r(b, 12);
        rec.spare.x = r.F32();
        rec.spare.y = r.F32();
        rec.spare.z = r.F32();
        rec.flags |= kRecSpare;
      }
      break;
    case kScale:
      if (Fields(b, 12)) {
        ByteReader r(b, 12);
        rec.scale.x = r.F32();
        rec.scale.y = r.F32();
        rec.scale.z = r.F32();
        rec.flags |= kRecScale;
      }
      break;
    case kModelFile:
      if (kind == Y3DFRAME_MODEL) ModelFile(rec);
      break;
    case kParent:
      if (f) ParentChunk(rec);
      break;
    case kHidden:
      // Hiding is not taken for sounds. Their on state belongs to SoundSettings, which switches
      // the sound on at its end.
      if (f && kind != Y3DFRAME_SOUND) rec.flags |= kRecHidden;
      break;
    case kLight:
      if (kind == Y3DFRAME_LIGHT) LightSettings(static_cast<Y3D_light*>(f));
      break;
    case kDummyBox:
      if (kind == Y3DFRAME_DUMMY && Fields(b, 24)) {
        ByteReader r(b, 24);
        float v[6];
        for (float& x : v) x = r.F32();
        f->box.min = S_vector(v[0], v[1], v[2]);
        f->box.max = S_vector(v[3], v[4], v[5]);
      }
      break;
    case kSound:
      if (kind == Y3DFRAME_SOUND) SoundSettings(static_cast<Y3D_sound*>(f));
      break;
    case kGeometry:
      if (kind == Y3DFRAME_GEOMETRY) Geometry(f);
      break;
    case kZoneGeometry:
      if (kind == Y3DFRAME_VOLUME) Geometry(f);
      break;
    case kChangeVisual:
      if (kind == Y3DFRAME_VISUAL) ChangeVisual(rec);
      break;
    case kLightmap:
      if (major_ >= 3 && kind == Y3DFRAME_VISUAL &&
          static_cast<Y3D_visual*>(f)->GetVisualType() == Y3DVISUAL_LIGHTMAP)
        LightmapChunk(static_cast<Y3D_visual*>(f));
      break;
    case kSectorValues:
      // The values are fields of a sector: any other frame has no place for them.
      if (major_ >= 5 && kind == Y3DFRAME_SECTOR) SectorValues(static_cast<Y3D_sector*>(f));
      break;
    case kSectorParams:
      if (kind == Y3DFRAME_SECTOR) SectorParams(static_cast<Y3D_sector*>(f), false);
      break;
    case kSectorParamsB:
      if (kind == Y3DFRAME_SECTOR) SectorParams(static_cast<Y3D_sector*>(f), true);
      break;
    default: break;
  }
}

void C_scene2_reader::NameChunk(S_record& rec) {
  const std::string name = Name();
  if (rec.frame_type == 0) {
    // An unknown name leaves the record without a frame, and FinishRecord then does nothing.
    rec.frame = Find(name);
    return;
  }
  // A frame of that name exists already: nothing is made and the record
  // keeps whatever frame it had.
  if (Find(name)) return;
  Y3D_frame* f =
      rec.frame_type == Y3DFRAME_VISUAL ? Y3DNewVisual(visual_type_) : Y3DNewFrame(rec.frame_type);
  if (!f) return;
  f->SetName(name.c_str());
  if (scene_) scene_->AddFrame(f);
  // Enters the frame before the release below: the map's reference must exist before the one from
  // making the frame is given up, above all when there is no scene to hold it.
  Enter(name, f);
  f->Release();
  rec.frame = f;
  rec.flags |= kRecCreated;
}

void C_scene2_reader::ModelFile(S_record& rec) {
  std::string name = Name();
  Y3D_frame* model = rec.frame;
  if (name.empty()) {
    // The reader's own reference keeps the frame while the scene lets it go.
    if (scene_) scene_->RemoveFrame(model);
    // Clears the record's frame so that the remaining chunks and FinishRecord leave the removed
    // model alone. It can still be found in the map; if nothing else holds it, Finish hands it
    // back.
    rec.frame = nullptr;
    return;
  }
  // The extension in the file is replaced, so "car.max" loads "car.y3d", and a name without a dot
  // just gets the new ending.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  name += ".y3d";
  if (g_model_cache.Load(model, name.c_str(), 0, nullptr, nullptr) >= 0) EnterModelParts(model);
}

void C_scene2_reader::ParentChunk(S_record& rec) {
  Children([this, &rec](uint16_t id) {
    if (id != kName) return;
    if (Y3D_frame* parent = Find(Name())) {
      rec.parent = parent;
      rec.flags |= kRecParent;
    } else if (rec.flags & kRecSpare) {
      // The spare position stands in for the normal one when the parent is not found. It must have
      // been read before this chunk, and FinishRecord still uses it only if the record also had a
      // position chunk, since that flag is not set here.
      rec.pos = rec.spare;
    }
  });
}

void C_scene2_reader::ChangeVisual(S_record& rec) {
  auto* old_visual = static_cast<Y3D_visual*>(rec.frame);
  const uint32_t code = file_.ReadDword();
  if (code == old_visual->GetVisualType()) return;
  Y3D_visual* visual = Y3DNewVisual(code);
  if (!visual) return;
  // If the copy fails, the new visual is dropped before anything was relinked, so the old one
  // stays in its place unchanged.
  if (Y3D_FAILED(visual->Duplicate(old_visual))) {
    visual->Release();
    return;
  }
  const std::string name = old_visual->GetName();
  visual->SetName(name.c_str());
  Y3D_frame* parent = old_visual->GetParent();
  // The new visual takes the old one's place under the parent, then its children. The loop below
  // takes child 0 each time, because relinking removes it from the old visual and the next one
  // moves up.
  visual->LinkTo(parent, 0);
  while (old_visual->NumChildren() > 0) old_visual->GetChild(0)->LinkTo(visual, 0);
  old_visual->LinkTo(nullptr, 0);
  // From here the name leads to the new visual. The old one is still held by kept_, so the calls
  // below may use it after it has left its model or the scene.
  Enter(name, visual);
  Y3D_model* model = nullptr;
  // Looks upward for the nearest model. A visual inside one is listed among the model's parts and
  // must be exchanged there; the scene's own list is changed only for a visual outside every
  // model.
  for (Y3D_frame* up = visual->GetParent(); up; up = up->GetParent())
    if (up->GetType() == Y3DFRAME_MODEL) {
      model = static_cast<Y3D_model*>(up);
      break;
    }
  if (model) {
    model->RemovePart(old_visual);
    model->AddPart(visual);
  } else if (scene_) {
    scene_->RemoveFrame(old_visual);
    scene_->AddFrame(visual);
  }
  rec.frame = visual;
  // The reference taken by Enter keeps the visual alive for the record, so the one from making it
  // can go.
  visual->Release();
}

void C_scene2_reader::FinishRecord(S_record& rec) {
  Y3D_frame* f = rec.frame;
  if (!f) return;
  if (rec.flags & kRecParent) f->LinkTo(rec.parent, 0);
  if (rec.flags & kRecPosition) SetFramePos(f, rec.pos);
  if (rec.flags & kRecRotation) SetFrameRot(f, rec.rot);
  if (rec.flags & kRecScale) f->SetScale(rec.scale);
  if (rec.flags & kRecHidden) f->SetOn(false);
  // Called once after the parent and all parts of the transform are set, so that it works on the
  // finished values.
  f->Update();
  // A model the file set playing is ticked by the game; listed once, however
  // many records name it.
  if (f->GetType() == Y3DFRAME_MODEL && static_cast<Y3D_model*>(f)->HasAnimation(0) != 0)
    game_.AddTicked(f, 0);
  // For a frame that this record made and left without a parent. A visual exchanged by
  // ChangeVisual keeps the record's created flag and is treated the same way.
  if ((rec.flags & kRecCreated) && !(rec.flags & kRecParent) && scene_) scene_->UpdateFrame(f);
}

// ---- lights, sounds, sectors, geometry ----

void C_scene2_reader::LightSettings(Y3D_light* light) {
  while (!light->GetSectors().empty()) light->GetSectors().back()->RemoveLight(light);
  // The light has been taken out of its old sectors above, so a light chunk replaces the
  // membership: a chunk that names no sector leaves the light in none.
  Children([this, light](uint16_t id) {
    uint8_t b[12];
    switch (id) {
      case kLightDir:
        if (Fields(b, 12)) {
          ByteReader r(b, 12);
          S_vector dir;
          dir.x = r.F32();
          dir.y = r.F32();
          dir.z = r.F32();
          light->SetDir(&dir);
        }
        break;
      case kLightType:
        if (Fields(b, 4)) light->SetLightType(ByteReader(b, 4).U32());
        break;
      case kLightPower:
        if (Fields(b, 4)) light->SetPower(ByteReader(b, 4).F32());
        break;
      case kLightCone:
        if (Fields(b, 8)) {
          ByteReader r(b, 8);
          // Read into a local first: the order in which call arguments are evaluated is not fixed,
          // and two reads in one call could swap the angles.
          float inner = r.F32();
          light->SetCone(inner, r.F32());
        }
        break;
      case kLightRange:
        if (Fields(b, 8)) {
          ByteReader r(b, 8);
          float near_range = r.F32();
          float far_range = r.F32();
          // Keeps near above zero and far beyond near. A pair of 0 and 0 becomes 0.1 and 0.2, and
          // 5 and 3 becomes 5 and 5.1. The negated test also replaces a far value that is not a
          // number.
          if (near_range <= 1e-8f) near_range = 0.1f;
          if (!(far_range > near_range)) far_range = near_range + 0.1f;
          light->SetRange(near_range, far_range);
        }
        break;
      case kLightMode:
        if (Fields(b, 4)) {
          uint32_t mode = ByteReader(b, 4).U32();
          // The version is compared as one number: 5.9 gives 509 and gets the extra bit, 5.10
          // gives 510 and keeps the mode as stored. A file without a version counts as 0 and gets
          // the bit as well.
          if (major_ * 100 + minor_ < 510) mode |= 0x40;
          light->SetMode(mode);
        }
        break;
      case kLightSector: {
        std::string name = Name();
        // The name is moved into the queue only when the sector is unknown so far. ResolveLinks
        // tries it again after the last record.
        if (auto* sector = static_cast<Y3D_sector*>(Find(name, Y3DFRAME_SECTOR)))
          sector->AddLight(light);
        else
          sector_links_.push_back({light, std::move(name)});
        break;
      }
      default: break;
    }
  });
}

void C_scene2_reader::SoundSettings(Y3D_sound* sound) {
  // The sound is off while its settings change and is switched on again after the last one.
  // Looping is cleared as well, so the flag is set only if the chunk for it is present.
  sound->SetOn(false);
  sound->SetLooping(0);
  Children([this, sound](uint16_t id) {
    uint8_t b[16];
    switch (id) {
      case kName: {
        const std::string name = Name();
        g_sound_cache.Load(sound, name.c_str(), 0, nullptr, nullptr);
        break;
      }
      case kSoundType:
        if (Fields(b, 4)) sound->SetSoundType(ByteReader(b, 4).U32());
        break;
      case kSoundVolume:
        if (Fields(b, 4)) sound->SetVolume(ByteReader(b, 4).F32());
        break;
      case kSoundLoop:
        if (Fields(b, 4)) sound->SetLoop(Y3D_arg::Word(ByteReader(b, 4).U32()));
        break;
      case kSoundCone:
        if (Fields(b, 8)) {
          ByteReader r(b, 8);
          float inner = r.F32();
          sound->SetCone(inner, r.F32());
        }
        break;
      case kSoundRange:
        if (Fields(b, 12)) {
          ByteReader r(b, 12);
          float v[3];
          for (float& x : v) x = r.F32();
          // This form stores three values and the fourth is filled in with 1; kSoundRange4 stores
          // all four. If a record has both, the one read last counts.
          sound->SetRange(v[0], v[1], v[2], 1.0f);
        }
        break;
      case kSoundLooping: sound->SetLooping(1); break;
      case kSoundRange4:
        if (Fields(b, 16)) {
          ByteReader r(b, 16);
          float v[4];
          for (float& x : v) x = r.F32();
          sound->SetRange(v[0], v[1], v[2], v[3]);
        }
        break;
      case kSoundSector: {
        std::string name = Name();
        if (auto* sector = static_cast<Y3D_sector*>(Find(name, Y3DFRAME_SECTOR)))
          sector->AddSound(sound);
        else
          sector_links_.push_back({sound, std::move(name)});
        break;
      }
      case kSoundZone: {
        std::string name = Name();
        if (Y3D_frame* zone = Find(name, Y3DFRAME_VOLUME))
          zone->Op21(sound);
        else
          zone_links_.push_back({sound, std::move(name)});
        break;
      }
      case kSoundPitch:
        if (Fields(b, 4)) sound->SetPitchFactor(ByteReader(b, 4).F32());
        break;
      default: break;
    }
  });
  sound->SetOn(true);
}

void C_scene2_reader::SectorValues(Y3D_sector* sector) {
  Children([this, sector](uint16_t id) {
    uint8_t b[4];
    // The range test comes before the read, so an unknown id takes no bytes. It relies on the ids
    // from kSectorValue12 to kSectorValue17 following one another.
    if (id < kSectorValue12 || id > kSectorValue17 || !Fields(b, 4)) return;
    const float v = ByteReader(b, 4).F32();
    switch (id) {
      case kSectorValue12: sector->value_12 = v; break;
      case kSectorValue13: sector->value_13 = v; break;
      case kSectorValue14:
        // Stored as an integer, the fraction cut off; a value no integer
        // holds leaves the field as it was.
        if (std::isfinite(v) && v > -2147483648.0f && v < 2147483648.0f)
          sector->value_14 = static_cast<int32_t>(v);
        break;
      case kSectorValue15: sector->value_15 = v; break;
      case kSectorValue16: sector->value_16 = v; break;
      case kSectorValue17: sector->value_17 = v; break;
      default: break;
    }
  });
}

void C_scene2_reader::SectorParams(Y3D_sector* sector, bool vectors) {
  Children([this, sector, vectors](uint16_t id) {
    uint8_t b[12];
    // In the vector form parameters 20 and 21 are three floats; all others are one word, whose
    // bits are handed over without conversion. The vector is passed by the address of a local, so
    // that pointer is good only during the call.
    if (vectors && (id == 20 || id == 21)) {
      if (!Fields(b, 12)) return;
      ByteReader r(b, 12);
      S_vector v;
      v.x = r.F32();
      v.y = r.F32();
      v.z = r.F32();
      sector->SetParam(id, Y3D_arg(static_cast<const void*>(&v)));
      return;
    }
    if (!Fields(b, 4)) return;
    const uint32_t value = ByteReader(b, 4).U32();
    // In the plain form parameter 0 also sets parameter 11. A chunk for 11 that comes later in the
    // same list still overrides it.
    if (!vectors && id == 0) sector->SetParam(11, Y3D_arg::Word(value));
    sector->SetParam(id, Y3D_arg::Word(value));
  });
}

void C_scene2_reader::Geometry(Y3D_frame* frame) {
  const std::vector<uint8_t> bytes = Payload();
  ByteReader r(bytes.data(), bytes.size());
  const uint32_t n = r.U32();
  // A point is three floats, 12 bytes. Dividing the bytes left avoids the overflow that n * 12
  // could have: with 100 bytes left at most 8 points are accepted. The check comes before the
  // vector is sized.
  if (!r.Ok() || n > r.Remaining() / 12) return;
  std::vector<float> points(static_cast<size_t>(n) * 3);
  for (float& x : points) x = r.F32();
  const uint32_t m = r.U32();
  // A face is three 16-bit indices, 6 bytes, so 20 bytes left allow at most 3 faces.
  if (!r.Ok() || m > r.Remaining() / 6) return;
  std::vector<uint16_t> faces(static_cast<size_t>(m) * 3);
  for (uint16_t& i : faces) i = r.U16();
  frame->Op20(points.data(), n, faces.data(), m, 12);
}

// The visual reads its lightmap data from the file itself, kept within the
// chunk like every other field.
void C_scene2_reader::LightmapChunk(Y3D_visual* visual) {
  // The end is worked out in 64 bits and then clamped, because the position plus a wrong chunk
  // size may not fit the 32-bit limit that the visual is given.
  const int64_t end = static_cast<int64_t>(file_.Tell()) + file_.BytesLeft();
  visual->LoadLightmaps(file_.GetHandle(),
                        static_cast<int32_t>(std::clamp<int64_t>(end, 0, INT32_MAX)));
}

// ---- scrollers, objects, programs, scene values ----

void C_scene2_reader::Scroller() {
  const std::vector<uint8_t> bytes = Payload();
  ByteReader r(bytes.data(), bytes.size());
  const uint16_t flags = r.U16();
  const float u_rate = r.F32();
  const float v_rate = r.F32();
  const uint32_t n = r.U32();
  if (!r.Ok() || n > r.Remaining()) return;
  const std::string name = TextOf(r.Bytes(n));
  auto* visual = static_cast<Y3D_visual*>(Find(name, Y3DFRAME_VISUAL));
  if (!visual) return;
  const uint32_t type = visual->GetVisualType();
  // Scrolling works on the mesh, so a visual of another type or one without a mesh is passed over.
  if ((type != Y3DVISUAL_LIGHTMAP && type != Y3DVISUAL_OBJECT) || !visual->GetMesh()) return;
  if (C_tex_scroll_list* list = game_.GetTexScrollList())
    list->Add(visual->GetMesh(), visual, u_rate, v_rate, flags);
}

void C_scene2_reader::ObjectRecord() {
  Y3D_frame* frame = nullptr;
  C_actor* actor = nullptr;
  // The chunks of an object build on each other: the frame comes first, then the type that makes
  // the actor, then the actor's parameters. What one step leaves in frame and actor decides
  // whether the next does anything.
  Children([&](uint16_t id) {
    switch (id) {
      case kObjectFrame:
        frame = Find(Name());
        // Forgets the actor made before, so that parameters following a new frame name cannot
        // reach the previous actor.
        actor = nullptr;
        // A frame that already carries an actor takes no second one.
        if (frame && GetFrameActor(frame)) frame = nullptr;
        break;
      case kObjectType: {
        const uint32_t type = file_.ReadDword();
        if (!frame) break;
        C_actor* made = game_.CreateActor(type);
        if (!made) break;
        // An actor that refuses the frame is released before the game knows of it, and actor stays
        // as it was.
        if (!made->SetFrame(frame)) {
          made->Release();
          break;
        }
        made->SetFromScene();
        game_.AddActor(made, 0);
        LinkFrameToActor(frame, made);
        // Set after the actor is bound and added, so parameters are loaded into an actor that is
        // already part of the game.
        actor = made;
        break;
      }
      case kObjectParams:
        if (actor && file_.BytesLeft() > 0) actor->LoadFromChunk(&file_);
        break;
      default: break;
    }
  });
}

void C_scene2_reader::Program() {
  auto* program = new C_program;
  // The definition is read before the program is added. The object is not deleted here; the
  // pointer goes to the game.
  program->ReadDefinition(file_);
  game_.AddProgram(program);
}

void C_scene2_reader::Weather() {
  if (!scene_) return;
  const std::vector<uint8_t> bytes = Payload();
  ByteReader r(bytes.data(), bytes.size());
  // The payload is a run of pairs, a parameter number and its value, 4 bytes each. A tail shorter
  // than a pair is ignored: 20 bytes give two pairs.
  while (r.Remaining() >= 8) {
    const uint32_t parameter = r.U32();
    scene_->SetWeatherParam(parameter, Y3D_arg::Word(r.U32()));
  }
}

void C_scene2_reader::ExtraFrames() {
  if (!scene_) return;
  const std::vector<uint8_t> bytes = Payload();
  ByteReader r(bytes.data(), bytes.size());
  const uint32_t count = r.U32();
  // Each entry takes at least its length word: a count beyond that is a lie.
  if (!r.Ok() || count > r.Remaining() / 4) return;
  // All names are read before a frame is added, so a list that breaks off in the middle adds none
  // of them.
  std::vector<std::string> names;
  names.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = r.U32();
    if (!r.Ok() || n > r.Remaining()) return;
    names.push_back(TextOf(r.Bytes(n)));
  }
  for (const std::string& name : names)
    if (!name.empty())
      if (Y3D_frame* dummy = Find(name, Y3DFRAME_DUMMY)) scene_->AddExtraFrame(dummy);
}

void C_scene2_reader::ResolveLinks() {
  // Goes from the last link queued to the first. Testing before the decrement keeps the unsigned
  // index from running below 0 and makes an empty list do nothing.
  for (size_t i = sector_links_.size(); i-- > 0;) {
    auto* sector = static_cast<Y3D_sector*>(Find(sector_links_[i].target, Y3DFRAME_SECTOR));
    // A name that no record supplied is dropped without an error, and the light or sound stays
    // without that sector.
    if (!sector) continue;
    Y3D_frame* f = sector_links_[i].frame;
    // Only LightSettings and SoundSettings fill this list, so a frame that is not a light is a
    // sound.
    if (f->GetType() == Y3DFRAME_LIGHT)
      sector->AddLight(static_cast<Y3D_light*>(f));
    else
      sector->AddSound(f);
  }
  for (size_t i = zone_links_.size(); i-- > 0;)
    if (Y3D_frame* zone = Find(zone_links_[i].target, Y3DFRAME_VOLUME))
      zone->Op21(zone_links_[i].frame);
  sector_links_.clear();
  zone_links_.clear();
}

std::vector<Y3D_frame*> C_scene2_reader::Finish() {
  std::vector<Y3D_frame*> orphans;
  for (Y3D_frame* f : kept_) {
    // A count of 1 is the reader's own reference, so nothing else holds the frame. It is passed on
    // without a release, and the caller then owns that reference.
    if (f->ref_count == 1)
      orphans.push_back(f);  // the reference moves to the caller
    else
      f->Release();
  }
  kept_.clear();
  kept_set_.clear();
  // The map holds plain pointers that the releases above may have left without a frame, so no name
  // may be looked up after this.
  map_.clear();
  return orphans;
}

}  // namespace

// Returns 3 when the file cannot be opened, else the result of Read: 0, or 1 for a short chunk
// header. A null folder counts as an empty one.
int32_t C_game::LoadScene2(const char* folder) {
  C_chunk_file file;
  const std::string name = std::string(folder ? folder : "") + "\\scene2.bin";
  if (!file.Open(name.c_str())) return 3;
  C_scene2_reader reader(*this, file);
  const int32_t result = reader.Read();
  // Runs after a failed read too, since frames may have left the scene before the failure. The
  // game takes over their references in retired_frames_.
  for (Y3D_frame* f : reader.Finish()) retired_frames_.push_back(f);
  file.Close();
  return result;
}
