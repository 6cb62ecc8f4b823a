// The city cache (city_cache.h) and the writer of its file
// (city_cache_format.h).
#include "game/world/city_cache.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "game/framework/chunk_file.h"
#include "game/framework/chunk_writer.h"
#include "game/framework/kstring.h"
#include "game/framework/resource_cache.h"
#include "game/world/city_cache_format.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_loading.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/message_box.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {

// Near and far limits of showing and hiding; the wide ones while the
// mission's flag 0x200 is set.
constexpr float kCacheShowDistance = 200.0f, kCacheHideDistance = 230.0f;
// The 30 units between showing and hiding (550 and 580 here, 200 and 230 above) keep a sector at
// the border from switching on and off with each small camera move.
constexpr float kCacheWideShowDistance = 550.0f, kCacheWideHideDistance = 580.0f;
constexpr uint32_t kCacheUpdateMs = 100;
constexpr float kCacheJump2 = 10000.0f;  // a camera move of more than 100 units
// Far above kCacheUpdateMs, so the first Tick with a camera tests the sectors at once, yet low
// enough that adding a frame time does not wrap the 32-bit counter.
constexpr uint32_t kCacheStartAccumulated = 268435455u;
constexpr int32_t kCacheFadeMs = 700;
constexpr float kCacheTinyExtent = 2.0f;
// Indices are 16 bits with 0xffff for none.
constexpr size_t kCacheMaxIndex = 0xfffe;

// A u32 length and that many bytes of a name, cut at a zero; false when the
// chunk holds fewer.
bool ReadCacheName(C_chunk_file& file, std::string& out) {
  uint8_t b[4];
  if (!file.Read(b, 4)) return false;
  const uint32_t n = ByteReader(b, 4).U32();
  // Within the chunk and within the file: a chunk may claim more than the
  // file holds.
  const int64_t in_file = static_cast<int64_t>(file.FileSize()) - file.Tell();
  // Tested before the string is allocated, so a corrupt length such as 0xffffffff fails here
  // instead of asking for 4 GB.
  if (static_cast<int64_t>(n) > file.BytesLeft() || static_cast<int64_t>(n) > in_file) return false;
  std::string name(n, '\0');
  if (n && !file.Read(name.data(), n)) return false;
  name.resize(std::string(name.c_str()).size());
  out = std::move(name);
  return true;
}

// The buffer holds 20 floats; a larger count fails. ReadSector asks for 19 and 14.
bool ReadCacheFloats(C_chunk_file& file, float* out, uint32_t count) {
  uint8_t b[80];
  if (count * 4 > sizeof b || !file.Read(b, count * 4)) return false;
  ByteReader r(b, count * 4);
  for (uint32_t i = 0; i < count; ++i) out[i] = r.F32();
  return true;
}

bool IsCollisionHelperName(const char* name) {
  const std::string s(name);
  return EqualNoCase(s.substr(0, 6).c_str(), "LLwcol") ||
         EqualNoCase(s.substr(0, 4).c_str(), "wcol");
}

// Signed distance of c from the line through p along e; NaN (no test passes)
// for an edge without a direction.
float CacheLineDistance(const float c[2], const float p[2], const float e[2]) {
  // The cross product of the unit edge and the vector from p to c. With p = (0, 0), e = (0, 10)
  // and c = (3, 5) the unit edge is (0, 1) and the result is 0 * 5 - 1 * 3 = -3: three units away,
  // the sign telling the side.
  const float length = std::sqrt(e[0] * e[0] + e[1] * e[1]);
  if (!(length > 1e-8f)) return std::numeric_limits<float>::quiet_NaN();
  const float ex = e[0] / length, ez = e[1] / length;
  return ex * (c[1] - p[1]) - ez * (c[0] - p[0]);
}

// Zero counts as the positive side, so -1 and 0 differ while 0 and 5 do not. A NaN from
// CacheLineDistance fails both halves and gives false.
bool CacheOppositeSigns(float a, float b) {
  return (a < 0.0f && b >= 0.0f) || (b < 0.0f && a >= 0.0f);
}

// Walks the whole tree below the frame, but starts fades only on visuals of the object type; the
// frame passed in gets none itself.
void FadeCacheChildren(Y3D_frame* frame) {
  for (int32_t i = static_cast<int32_t>(frame->NumChildren()); i-- > 0;) {
    Y3D_frame* child = frame->GetChild(i);
    if (!child) continue;
    FadeCacheChildren(child);
    if (child->GetType() == Y3DFRAME_VISUAL &&
        static_cast<Y3D_visual*>(child)->GetVisualType() == Y3DVISUAL_OBJECT && g_game)
      g_game->AddFade(static_cast<Y3D_visual*>(child), kCacheFadeMs);
  }
}

// Copy 0 of model 3 is "off3useg0". Two 20-digit numbers, the letters and the final zero fill the
// 48 bytes exactly.
std::string CacheCopyName(size_t model, size_t copy) {
  char name[48];
  std::snprintf(name, sizeof name, "off%zuseg%zu", model, copy);
  return name;
}

}  // namespace

C_city_cache::~C_city_cache() { Clear(); }

// Collects the scene's collision helper frames under one parent: the first one found goes to the
// primary sector and is switched off, the later ones are linked below it. The callback captures
// nothing, so its state travels through the context pointer.
void C_city_cache::GatherCollisionFrames() {
  if (!scene_) return;
  struct S_gather {
    Y3D_frame* first = nullptr;
    Y3D_scene* scene = nullptr;
  } gather{nullptr, scene_};
  scene_->EnumFrames(
      [](Y3D_frame* f, void* context) -> int32_t {
        auto* g = static_cast<S_gather*>(context);
        if (f->GetType() != Y3DFRAME_NULL || !IsCollisionHelperName(f->GetName())) return 0;
        if (!g->first) {
          g->first = f;
          f->LinkTo(g->scene->GetPrimarySector(), 1);
          f->SetOn(false);
        } else if (f != g->first) {
          f->LinkTo(g->first, 1);
        }
        return 0;
      },
      &gather, Y3DMASK_NULL);
}

int32_t C_city_cache::Load(C_chunk_file* file, Y3D_scene* scene) {
  Clear();
  // Must follow Clear, which resets scene_ to null.
  scene_ = scene;
  if (!file || !scene) return kLoadNotACache;
  GatherCollisionFrames();
  uint16_t id = 0;
  if (!file->ReadChunk(id) || id != cache_chunk::kFile) return kLoadNotACache;
  uint8_t b[4];
  if (!file->Read(b, 4) || ByteReader(b, 4).U32() != kCityCacheVersion) return kLoadBadVersion;
  while (file->BytesLeft() > 0) {
    // The depth before the chunk is opened. Leaving chunks until it is reached again skips unread
    // bytes and unknown chunk kinds, so the next ReadChunk starts at a sibling.
    const uint32_t depth = file->Depth();
    if (!file->ReadChunk(id)) break;
    ReportChunkProgress(*file);
    int32_t result = kLoadOk;
    if (id == cache_chunk::kSector && !ReadSector(*file, &result)) {
      // A missing frame or model returns its own code without this message. A sector is appended
      // only when complete, so the size is the index of the one that failed.
      if (result == kLoadDamaged)
        dbgError("C_city_cache::Load: sector %zu is damaged; the cache stays off", sectors.size());
      return result;
    }
    while (file->Depth() > depth) file->LeaveChunk();
  }
  prune_cursor = 0;
  enabled = 1;
  accumulated_ms = kCacheStartAccumulated;
  // A thousand units below the origin: for a camera near ground level the first Tick sees a jump
  // of more than 100 units, and so ends the fades of the first sectors at once.
  last_camera = S_vector(0.0f, -1000.0f, 0.0f);
  size_t objects = 0;
  for (const S_cache_sector& s : sectors) objects += s.instances.size();
  dbgPrintf("C_city_cache::Load: %zu sectors, %zu models, %zu objects", sectors.size(),
            models.size(), objects);
  return kLoadOk;
}

// Builds the sector in a local and appends it only at the end, so a failed read leaves no
// half-filled entry. The result is preset to damaged; the paths with another cause overwrite it
// before returning false.
bool C_city_cache::ReadSector(C_chunk_file& file, int32_t* result) {
  *result = kLoadDamaged;
  // The current size becomes the new sector's index, so 0xfffe still passes and 0xffff stays free
  // as the "none" mark.
  if (sectors.size() > kCacheMaxIndex) return false;
  std::string name;
  if (!ReadCacheName(file, name)) return false;
  Y3D_frame* frame = scene_->FindFrame(name.c_str(), Y3DMASK_ANY);
  if (!frame) {
    *result = kLoadNoFrame;
    return false;
  }
  S_cache_sector sector;
  sector.frame = frame;
  // The frame and its direct visual children stay off until ShowSector turns them on; children of
  // other types keep their state.
  frame->SetOn(false);
  for (int32_t i = static_cast<int32_t>(frame->NumChildren()); i-- > 0;) {
    Y3D_frame* child = frame->GetChild(i);
    if (!child || child->GetType() != Y3DFRAME_VISUAL) continue;
    child->SetOn(false);
    sector.visuals.push_back(child);
  }
  float v[19];
  if (!ReadCacheFloats(file, v, 19)) return false;
  sector.centre[0] = v[0];
  sector.centre[1] = v[1];
  sector.radius = v[2];
  // Each side takes four floats, corner then edge, after the centre and radius: side 0 starts at
  // v[3] and side 3 at v[15], ending with v[18].
  for (int k = 0; k < 4; ++k) {
    sector.corners[k][0] = v[3 + 4 * k];
    sector.corners[k][1] = v[4 + 4 * k];
    sector.edges[k][0] = v[5 + 4 * k];
    sector.edges[k][1] = v[6 + 4 * k];
  }
  while (file.BytesLeft() > 0) {
    const uint32_t depth = file.Depth();
    uint16_t id = 0;
    if (!file.ReadChunk(id)) break;
    if (id == cache_chunk::kModel) {
      std::string model_name;
      if (!ReadCacheName(file, model_name)) return false;
      // Swapped before the lookup, so both names share one entry in models.
      if (EqualNoCase(model_name.c_str(), "0rek23.y3d")) model_name = "0rek17.y3d";
      const uint16_t model = FindModel(model_name);
      if (model == kCacheNone) {
        const std::string text = "model \"" + model_name + "\" not found.";
        GetMessageBoxes().Show(nullptr, text, "Chybi model", BoxButtons::kOk, BoxIcon::kNone);
        *result = kLoadNoModel;
        return false;
      }
      float p[14];
      if (!ReadCacheFloats(file, p, 14)) return false;
      S_cache_instance instance;
      // The index this sector will get when it is appended below; RemoveInstance relies on it to
      // find the sector again.
      instance.sector = static_cast<uint16_t>(sectors.size());
      instance.model = model;
      instance.copy = kCacheNone;
      instance.pos = S_vector(p[0], p[1], p[2]);
      instance.rot = S_quat(p[3], p[4], p[5], p[6]);
      instance.scale = S_vector(p[7], p[8], p[9]);
      instance.unused = p[10];
      instance.visual_scale = S_vector(p[11], p[12], p[13]);
      instance.placed = 1;
      sector.instances.push_back(instance);
    }
    while (file.Depth() > depth) file.LeaveChunk();
    ReportChunkProgress(file);
  }
  sectors.push_back(std::move(sector));
  *result = kLoadOk;
  return true;
}

// Returns the index of a model, loading it on first use. Names compare without case. Copy 0, made
// here, is both the first copy handed out and the source of later duplicates. A full table, a
// failed frame or a failed load gives kCacheNone and adds no entry.
uint16_t C_city_cache::FindModel(const std::string& name) {
  for (size_t i = models.size(); i-- > 0;)
    if (EqualNoCase(models[i].name.c_str(), name.c_str())) return static_cast<uint16_t>(i);
  if (models.size() > kCacheMaxIndex) return kCacheNone;
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return kCacheNone;
  if (g_model_cache.Load(static_cast<Y3D_model*>(frame), name.c_str(), 0, nullptr, nullptr) != 0) {
    frame->Release();
    return kCacheNone;
  }
  const size_t index = models.size();
  frame->SetName(CacheCopyName(index, 0).c_str());
  S_cache_model model;
  model.name = name;
  model.copies.push_back({frame, 0});
  models.push_back(std::move(model));
  return static_cast<uint16_t>(index);
}

void C_city_cache::Tick(uint32_t dt_ms) {
  if (!models.empty()) {
    if (prune_cursor >= models.size()) prune_cursor = 0;
    S_cache_model& m = models[prune_cursor];
    // One model is looked at per call, and at most its last copy goes. Only the end is trimmed
    // because instances hold copies by index, and copy 0 stays because ShowSector duplicates it.
    if (m.copies.size() > 1 && !m.copies.back().in_use) {
      m.copies.back().frame->Release();
      m.copies.pop_back();
    }
    if (++prune_cursor >= models.size()) prune_cursor = 0;
  }
  Y3D_camera* camera = scene_ ? scene_->GetCamera() : nullptr;
  if (!camera) return;
  const S_vector p = camera->GetWorldPos();
  const bool moved = (p - last_camera).LengthSquared() > kCacheJump2;
  accumulated_ms += dt_ms;
  if (accumulated_ms < kCacheUpdateMs && !moved) return;
  accumulated_ms = 0;
  // Set only when a pass runs, so a jump is measured from the camera of the last pass, not of the
  // last call.
  last_camera = p;
  const C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  const bool wide = mission && (mission->flags & kMissionWideCacheFlag);
  const float show = wide ? kCacheWideShowDistance : kCacheShowDistance;
  const float hide = wide ? kCacheWideHideDistance : kCacheHideDistance;
  const float c[2] = {p.x, p.z};
  // Hiding comes first, so the copies it frees can serve the sectors shown next instead of new
  // duplicates being made.
  for (size_t i = sectors.size(); i-- > 0;)
    if (sectors[i].shown && !IsSectorNear(sectors[i], c, hide)) HideSector(i);
  for (size_t i = sectors.size(); i-- > 0;)
    if (!sectors[i].shown && IsSectorNear(sectors[i], c, show)) ShowSector(i);
  if (moved && g_game) g_game->FinishFades();
}

// After a rough circle test, edges 0 and 1 and edges 2 and 3 act as two pairs of opposite sides,
// each pair pointing the same way. Between both pairs the camera is inside; between one, the lines
// of the other pair give the distance; otherwise the corners do. For a square from (0, 0) to (100,
// 100) and a camera at (250, 50), one pair gives 50 and -50, the other -250 and -150, so the
// sector is near for d = 200.
bool C_city_cache::IsSectorNear(const S_cache_sector& s, const float c[2], float d) {
  const float dx = s.centre[0] - c[0], dz = s.centre[1] - c[1];
  if (std::sqrt(dx * dx + dz * dz) > d + s.radius) return false;
  const float s0 = CacheLineDistance(c, s.corners[3], s.edges[0]);
  const float s1 = CacheLineDistance(c, s.corners[2], s.edges[1]);
  const float s2 = CacheLineDistance(c, s.corners[3], s.edges[2]);
  const float s3 = CacheLineDistance(c, s.corners[1], s.edges[3]);
  const bool between01 = CacheOppositeSigns(s0, s1);
  const bool between23 = CacheOppositeSigns(s2, s3);
  if (between01 && between23) return true;
  if (between01) return std::fabs(s2) <= d || std::fabs(s3) <= d;
  if (between23) return std::fabs(s0) <= d || std::fabs(s1) <= d;
  for (const auto& corner : s.corners) {
    const float cx = corner[0] - c[0], cz = corner[1] - c[1];
    if (std::sqrt(cx * cx + cz * cz) <= d) return true;
  }
  return false;
}

void C_city_cache::StartFades(Y3D_frame* copy) {
  copy->UpdateHRBoundVol();
  const S_vector extent = copy->hr_box.max - copy->hr_box.min;
  const float scale_y = copy->GetParent() ? copy->GetWorldMatrix().GetScale().y : copy->scale.y;
  // Only a copy below the limit on all three axes appears without a fade. A cube of 1.5 units is
  // skipped at scale 1, but at scale 1.5 it measures 2.25 and fades.
  if (extent.x * scale_y < kCacheTinyExtent && extent.y * scale_y < kCacheTinyExtent &&
      extent.z * scale_y < kCacheTinyExtent)
    return;
  FadeCacheChildren(copy);
}

void C_city_cache::ShowSector(size_t index) {
  S_cache_sector& sector = sectors[index];
  std::vector<Y3D_frame*> placed;
  for (S_cache_instance& inst : sector.instances) {
    if (!inst.placed || inst.model >= models.size()) continue;
    S_cache_model& model = models[inst.model];
    // HideSector leaves the old number in place, and that copy may since serve another instance.
    // If no copy can be had below, the "none" value makes HideSector pass this instance over.
    inst.copy = kCacheNone;
    for (size_t k = 0; k < model.copies.size(); ++k)
      if (!model.copies[k].in_use) {
        model.copies[k].in_use = 1;
        inst.copy = static_cast<uint16_t>(k);
        break;
      }
    if (inst.copy == kCacheNone) {
      if (model.copies.size() > kCacheMaxIndex) continue;
      Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
      if (!frame) continue;
      // Copy 0 serves as the source even while it is itself on show.
      frame->Duplicate(model.copies[0].frame);
      frame->SetName(CacheCopyName(inst.model, model.copies.size()).c_str());
      inst.copy = static_cast<uint16_t>(model.copies.size());
      model.copies.push_back({frame, 1});
    }
    Y3D_frame* copy = model.copies[inst.copy].frame;
    StartFades(copy);
    SetFramePos(copy, inst.pos);
    S_quat rot = inst.rot;
    rot.Normalize();
    SetFrameRot(copy, rot);
    copy->SetScale(inst.scale);
    // The world position read in the second loop depends on this update.
    copy->Update();
    for (uint32_t k = 0; k < copy->NumChildren(); ++k) {
      Y3D_frame* child = copy->GetChild(static_cast<int32_t>(k));
      if (!child || child->GetType() != Y3DFRAME_VISUAL) continue;
      child->SetScale(inst.visual_scale);
      child->Update();
    }
    placed.push_back(copy);
  }
  for (size_t k = placed.size(); k-- > 0;) {
    if (scene_) scene_->SetFrameSector(placed[k], placed[k]->GetWorldPos());
    placed[k]->Update();
  }
  if (sector.frame) sector.frame->SetOn(true);
  sector.shown = 1;
  for (size_t k = sector.visuals.size(); k-- > 0;) sector.visuals[k]->SetOn(true);
}

void C_city_cache::HideSector(size_t index) {
  S_cache_sector& sector = sectors[index];
  if (sector.frame) sector.frame->SetOn(false);
  sector.shown = 0;
  for (size_t k = sector.visuals.size(); k-- > 0;) sector.visuals[k]->SetOn(false);
  for (size_t i = sector.instances.size(); i-- > 0;) {
    S_cache_instance& inst = sector.instances[i];
    // An instance taken away by RemoveInstance has already given its copy back; freeing it again
    // could take the copy from another sector.
    if (!inst.placed || inst.model >= models.size()) continue;
    S_cache_model& model = models[inst.model];
    if (inst.copy >= model.copies.size() || !model.copies[inst.copy].in_use) continue;
    model.copies[inst.copy].in_use = 0;
    // The copy only leaves the scene and stays allocated for reuse; Tick releases surplus ones
    // over time.
    model.copies[inst.copy].frame->LinkTo(nullptr, 0);
  }
}

// Brings back removed instances and hides every shown sector, so all copies end up free. The timer
// is put past kCacheUpdateMs, and the next Tick with a camera shows the near sectors anew.
void C_city_cache::ResetView() {
  for (size_t i = sectors.size(); i-- > 0;) {
    for (S_cache_instance& inst : sectors[i].instances) inst.placed = 1;
    if (sectors[i].shown) HideSector(i);
  }
  accumulated_ms = 10000;
}

size_t C_city_cache::ShownSectors() const {
  size_t n = 0;
  for (const S_cache_sector& s : sectors) n += s.shown ? 1 : 0;
  return n;
}

Y3D_frame* C_city_cache::GetCopyFrame(uint16_t model, uint16_t copy) const {
  if (model == kCacheNone || copy == kCacheNone || model >= models.size() ||
      copy >= models[model].copies.size())
    return nullptr;
  return models[model].copies[copy].frame;
}

// Takes one object out of the city until ResetView restores it; false if it is null or already
// removed. The copy is freed only while the sector is shown, since in a hidden one the stored copy
// number is out of date.
bool C_city_cache::RemoveInstance(S_cache_instance* instance) {
  if (!instance || !instance->placed) return false;
  instance->placed = 0;
  if (instance->sector < sectors.size() && sectors[instance->sector].shown &&
      instance->model < models.size()) {
    S_cache_model& model = models[instance->model];
    if (instance->copy < model.copies.size() && model.copies[instance->copy].in_use) {
      model.copies[instance->copy].in_use = 0;
      model.copies[instance->copy].frame->LinkTo(nullptr, 0);
    }
  }
  return true;
}

// Only the model copies are released, each unlinked from its parent first. The sector frames and
// visuals were found in the scene, so just the pointers to them are dropped.
void C_city_cache::Clear() {
  enabled = 0;
  sectors.clear();
  for (size_t i = models.size(); i-- > 0;) {
    std::vector<S_cache_copy>& copies = models[i].copies;
    for (size_t k = copies.size(); k-- > 0;) {
      copies[k].frame->LinkTo(nullptr, 0);
      copies[k].frame->Release();
    }
  }
  models.clear();
  prune_cursor = 0;
  scene_ = nullptr;
}

// Writes the nested chunks in the order Load and ReadSector consume them, so a change of layout
// must be made on both sides. Load refuses any version other than kCityCacheVersion.
std::vector<uint8_t> WriteCityCacheFile(const std::vector<S_cache_file_sector>& sectors,
                                        uint32_t version) {
  C_chunk_writer w;
  // The length excludes a final zero, and none is written; ReadCacheName works from the length.
  auto name = [&w](const std::string& s) {
    w.Out().U32(static_cast<uint32_t>(s.size()));
    w.Out().Bytes(s.data(), s.size());
  };
  w.Begin(cache_chunk::kFile);
  w.Out().U32(version);
  for (const S_cache_file_sector& s : sectors) {
    w.Begin(cache_chunk::kSector);
    name(s.frame);
    for (float v : {s.centre_x, s.centre_z, s.radius}) w.Out().F32(v);
    for (int k = 0; k < 4; ++k)
      for (float v : {s.corners[k][0], s.corners[k][1], s.edges[k][0], s.edges[k][1]})
        w.Out().F32(v);
    for (const S_cache_file_model& m : s.models) {
      w.Begin(cache_chunk::kModel);
      name(m.file);
      for (float v :
           {m.pos.x, m.pos.y, m.pos.z, m.rot.w, m.rot.x, m.rot.y, m.rot.z, m.scale.x, m.scale.y,
            m.scale.z, m.unused, m.visual_scale.x, m.visual_scale.y, m.visual_scale.z})
        w.Out().F32(v);
      w.End();
    }
    w.End();
  }
  w.End();
  return w.Take();
}
