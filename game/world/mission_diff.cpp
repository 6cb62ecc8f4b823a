// The mission difference file (diff_format.h): loading one into the running
// mission and taking away again exactly what it added.
//
// Every chunk is read within its size: the frame and scene-actor chunks are
// copied out whole and parsed through the byte reader, so a short chunk
// leaves its remaining fields unread and a length never reaches past it.
#include <bit>
#include <string>
#include <vector>

#include "game/framework/actor.h"
#include "game/framework/chunk_file.h"
#include "game/framework/growable_list.h"
#include "game/framework/kstring.h"
#include "game/framework/resource_cache.h"
#include "game/script/program.h"
#include "game/world/diff_format.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"

namespace {

// A u32 length and that many bytes; false when the chunk holds fewer.
bool ReadText(ByteReader& r, std::string& out) {
  const uint32_t n = r.U32();
  if (!r.Has(n)) {
    r.Fail();
    return false;
  }
  std::span<const uint8_t> bytes = r.Bytes(n);
  out.assign(bytes.begin(), bytes.end());
  // A name ends at its first zero, whatever its length says.
  out.resize(std::string(out.c_str()).size());
  return true;
}

// The rest of the entered chunk, bounded by the file's own end.
std::vector<uint8_t> ChunkBytes(C_chunk_file& file) {
  int64_t n = file.BytesLeft();
  const int64_t in_file = static_cast<int64_t>(file.FileSize()) - file.Tell();
  if (n > in_file) n = in_file;
  std::vector<uint8_t> bytes;
  if (n <= 0) return bytes;
  bytes.resize(static_cast<size_t>(n));
  if (!file.Read(bytes.data(), static_cast<uint32_t>(n))) bytes.clear();
  return bytes;
}

void ApplyLightTail(ByteReader& r, Y3D_light* light, Y3D_scene* scene) {
  const uint32_t light_type = r.U32();
  if (!r.Ok()) return;
  light->SetLightType(light_type);
  S_vector dir;
  dir.x = r.F32();
  dir.y = r.F32();
  dir.z = r.F32();
  if (!r.Ok()) return;
  light->SetDir(&dir);
  const float power = r.F32();
  if (!r.Ok()) return;
  light->SetPower(power);
  const uint8_t on = r.U8();
  if (!r.Ok()) return;
  light->SetOn(on != 0);
  const float range_near = r.F32();
  const float range_far = r.F32();
  if (!r.Ok()) return;
  light->SetRange(range_near, range_far);
  const float inner = r.F32();
  const float outer = r.F32();
  if (!r.Ok()) return;
  light->SetCone(inner, outer);
  const uint32_t mode = r.U32();
  if (!r.Ok()) return;
  light->SetMode(mode);
  const uint32_t count = r.U32();
  for (uint32_t i = 0; r.Ok() && i < count; ++i) {
    std::string name;
    if (!ReadText(r, name)) break;
    r.U8();  // the terminating zero stored after the counted bytes
    if (!r.Ok()) break;
    auto* sector = static_cast<Y3D_sector*>(scene->FindFrame(name.c_str(), Y3DMASK_SECTOR));
    if (sector) sector->AddLight(light);
  }
}

void ApplySoundTail(ByteReader& r, Y3D_sound* sound) {
  std::string file;
  if (!ReadText(r, file)) return;
  g_sound_cache.Load(sound, file.c_str(), 0, nullptr, nullptr);
  const uint32_t sound_type = r.U32();
  if (!r.Ok()) return;
  sound->SetSoundType(sound_type);
  const uint8_t on = r.U8();
  if (!r.Ok()) return;
  sound->SetOn(on != 0);
  float range[4];
  for (float& v : range) v = r.F32();
  if (!r.Ok()) return;
  sound->SetRange(range[0], range[1], range[2], range[3]);
  const float inner = r.F32();
  const float outer = r.F32();
  if (!r.Ok()) return;
  sound->SetCone(inner, outer);
  const float volume = r.F32();
  if (!r.Ok()) return;
  sound->SetVolume(volume);
  const uint32_t loop = r.U32();
  if (!r.Ok()) return;
  sound->SetLoop(Y3D_arg::Word(loop));
  const uint8_t extra = r.U8();
  if (!r.Ok()) return;
  sound->SetLooping(extra);
  const uint32_t last = r.U32();
  if (!r.Ok()) return;
  // The word holds the pitch factor's bits.
  sound->SetPitchFactor(std::bit_cast<float>(last));
}

}  // namespace

// Reads one difference file into the mission; see SaveLoadDiff.
class C_diff_reader {
public:
  C_diff_reader(C_mission& mission, C_chunk_file& file) : m_(mission), file_(file) {}

  void Read() {
    uint16_t id;
    if (!file_.ReadChunk(id) || id != diff_chunk::kRoot) return;
    while (!stop_ && file_.BytesLeft() > 0) {
      const uint32_t depth = file_.Depth();
      if (!file_.ReadChunk(id)) break;
      switch (id) {
        case diff_chunk::kFrame: Frame(); break;
        case diff_chunk::kFrameActor: FrameActor(); break;
        case diff_chunk::kSceneActor: SceneActor(); break;
        case diff_chunk::kPrograms: Programs(); break;
        default: break;
      }
      while (file_.Depth() > depth) file_.LeaveChunk();
    }
  }

private:
  Y3D_scene* Scene() const { return m_.game ? m_.game->GetScene() : nullptr; }

  void Frame() {
    Y3D_scene* scene = Scene();
    if (!scene) return;
    const std::vector<uint8_t> bytes = ChunkBytes(file_);
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t kind = r.U32();
    S_vector pos, scale;
    S_quat rot;
    pos.x = r.F32();
    pos.y = r.F32();
    pos.z = r.F32();
    scale.x = r.F32();
    scale.y = r.F32();
    scale.z = r.F32();
    rot.w = r.F32();
    rot.x = r.F32();
    rot.y = r.F32();
    rot.z = r.F32();
    std::string name;
    // A chunk too short for its placement and name describes no frame.
    if (!ReadText(r, name)) return;

    Y3D_frame* frame = scene->FindFrame(name.c_str());
    Y3D_frame* made = nullptr;
    if (frame) {
      // An actor's frame is never taken over.
      if (GetFrameActor(frame)) {
        stop_ = true;
        return;
      }
    } else {
      // A scene inside the scene cannot be hung below a frame.
      made = kind == Y3DFRAME_SCENE ? nullptr : Y3DNewFrame(kind);
      if (!made) {
        stop_ = true;
        return;
      }
      frame = made;
    }
    rot.Normalize();
    SetFramePos(frame, pos);
    frame->SetScale(scale);
    SetFrameRot(frame, rot);
    frame->SetName(name.c_str());
    std::string parent_name;
    Y3D_frame* parent = nullptr;
    if (ReadText(r, parent_name)) parent = scene->FindFrame(parent_name.c_str());
    // Never below itself or its own children.
    for (Y3D_frame* p = parent; p; p = p->GetParent())
      if (p == frame) parent = nullptr;
    if (!parent) parent = scene->GetPrimarySector();
    frame->LinkTo(parent, 0);
    if (r.Ok()) {
      switch (frame->GetType()) {
        case Y3DFRAME_LIGHT:
          if (kind == Y3DFRAME_LIGHT) ApplyLightTail(r, static_cast<Y3D_light*>(frame), scene);
          frame->Update();
          break;
        case Y3DFRAME_SOUND:
          if (kind == Y3DFRAME_SOUND) ApplySoundTail(r, static_cast<Y3D_sound*>(frame));
          frame->Update();
          break;
        case Y3DFRAME_MODEL:
          if (kind == Y3DFRAME_MODEL) {
            std::string file;
            if (ReadText(r, file))
              g_model_cache.Load(static_cast<Y3D_model*>(frame), file.c_str(), 0, nullptr, nullptr);
          }
          break;
        default: break;
      }
    }
    // Listed once: a frame named twice is still taken away once.
    if (!ListContains(m_.diff_frames, frame)) m_.diff_frames.push_back(frame);
    scene->AddFrame(frame);
    if (made) made->Release();
    last_frame_ = frame;
  }

  // The actor joins the game and the mission's tick list as one made in play.
  void StartActor(C_actor* actor) {
    actor->GameInit();
    if (actor->mode == kModeActive && !ListContains(m_.active_actors, actor))
      m_.active_actors.push_back(actor);
    if (m_.game) m_.game->AddActor(actor, 1);
  }

  void FrameActor() {
    if (!last_frame_ || !m_.game) return;
    uint8_t b[4];
    if (file_.BytesLeft() < 4 || !file_.Read(b, 4)) return;
    uint32_t type = ByteReader(b, 4).U32();
    if (type == kActorPlayer) type = kActorEnemy;  // a saved player comes back as an enemy
    // A frame that carries an actor already keeps it.
    if (GetFrameActor(last_frame_)) return;
    C_actor* actor = m_.game->CreateActor(type);
    if (!actor) return;
    if (!actor->SetFrame(last_frame_)) {
      actor->Release();
      return;
    }
    LinkFrameToActor(last_frame_, actor);
    if (file_.BytesLeft() > 0) actor->LoadFromChunk(&file_);
    StartActor(actor);
  }

  void SceneActor() {
    Y3D_scene* scene = Scene();
    if (!scene || !m_.game) return;
    const std::vector<uint8_t> bytes = ChunkBytes(file_);
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t type = r.U32();
    std::string name;
    if (!ReadText(r, name)) return;
    Y3D_frame* frame = scene->FindFrame(name.c_str());
    if (!frame || GetFrameActor(frame)) return;
    C_actor* actor = m_.game->CreateActor(type);
    if (!actor) return;
    if (!actor->SetFrame(frame)) {
      actor->Release();
      return;
    }
    LinkFrameToActor(frame, actor);
    StartActor(actor);
    m_.diff_actors.push_back(actor);
  }

  void Programs() {
    while (file_.BytesLeft() > 0) {
      const uint32_t depth = file_.Depth();
      if (!file_.ReadChunk()) break;
      auto* program = new C_program;
      program->ReadDefinition(file_);
      program->Compile();
      m_.diff_programs.push_back(program);
      while (file_.Depth() > depth) file_.LeaveChunk();
    }
  }

  C_mission& m_;
  C_chunk_file& file_;
  Y3D_frame* last_frame_ = nullptr;
  bool stop_ = false;
};

void C_mission::SaveLoadDiff(const char* name) {
  if (!name) name = "";
  UndoDiff();
  C_chunk_file file;
  const std::string path = std::string("diff\\") + name;
  if (!file.Open(path.c_str())) {
    dbgPrintf("C_mission::SaveLoadDiff(%s): no such file", name);
    return;
  }
  C_diff_reader(*this, file).Read();
  file.Close();
  size_t actors = diff_actors.size();
  for (Y3D_frame* frame : diff_frames)
    if (C_actor* actor = GetFrameActor(frame); actor && !ListContains(diff_actors, actor)) ++actors;
  dbgPrintf("C_mission::SaveLoadDiff(%s): %zu frames, %zu actors, %zu programs", name,
            diff_frames.size(), actors, diff_programs.size());
}

void C_mission::EndDiffActor(C_actor* actor) {
  const bool registered = ListContains(registered_actors, actor);
  ListRemove(active_actors, actor);
  ListRemove(idle_actors, actor);
  ListRemove(registered_actors, actor);
  ForgetActor(actor, false);
  actor->GameDone();
  if (game && game->DeleteActor(actor)) return;
  if (registered) {
    if (Y3D_frame* frame = actor->GetFrame())
      if (GetFrameActor(frame) == actor) UnlinkFrameActor(frame);
    DropReference(actor);
  }
}

void C_mission::UndoDiff() {
  while (!diff_actors.empty()) {
    C_actor* actor = diff_actors.back();
    diff_actors.pop_back();
    EndDiffActor(actor);
  }
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  while (!diff_frames.empty()) {
    Y3D_frame* frame = diff_frames.back();
    diff_frames.pop_back();
    if (C_actor* actor = GetFrameActor(frame)) EndDiffActor(actor);
    DetachFrameFromList(frame);
    if (frame->GetType() == Y3DFRAME_LIGHT) {
      auto* light = static_cast<Y3D_light*>(frame);
      const std::vector<Y3D_sector*> sectors = light->GetSectors();
      for (Y3D_sector* sector : sectors) sector->RemoveLight(light);
    }
    // Taken out of the hierarchy too, whatever its parent: the scene only
    // unlinks frames that hang in its sectors.
    frame->AddRef();
    if (scene) scene->RemoveFrame(frame);
    frame->LinkTo(nullptr, 0);
    frame->Release();
  }
  ListRemoveIf(diff_retired, [](const std::unique_ptr<C_program>& p) { return !p->IsExecuting(); });
  while (!diff_programs.empty()) {
    C_program* program = diff_programs.back();
    diff_programs.pop_back();
    program->Clear();
    // A program whose own LOADDIFFERENCES got here still runs.
    if (program->IsExecuting())
      diff_retired.emplace_back(program);
    else
      delete program;
  }
}
