// The recorder's animations: the registry of names by id, the animation sets
// with their root-motion tracks, and the track-file loader.
#include <cstring>
#include <string>

#include "game/framework/data_files.h"
#include "game/framework/resource_cache.h"
#include "game/presentation/recorder.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/vorpak.h"
#include "platform/y3d_model.h"

namespace {

// Compares lengths first, then folds only A to Z, so "Walk.Y3D" equals "walk.y3d" while every
// other byte must match exactly. b must not be null, since strlen reads it.
bool RecAnimNameEqual(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

// Also runs when CreateAnimTrack gives up halfway, which is why the set may be dropped there
// without an explicit Release.
S_rec_anim::~S_rec_anim() {
  if (set) set->Release();
}

// The result is a position in anim_registry, not an id; callers that need the id read it from the
// entry at that position.
int32_t C_recorder::FindAnimName(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < anim_registry.size(); ++i)
    if (RecAnimNameEqual(anim_registry[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

// A name already registered gives back its id at once: nothing is loaded and with_track is
// ignored. A failed load registers nothing and returns -1.
int32_t C_recorder::AddAnimTrack(const char* name, bool with_track) {
  if (!name) return -1;
  const int32_t at = FindAnimName(name);
  if (at >= 0) return anim_registry[at].id;
  std::unique_ptr<S_rec_anim> anim = CreateAnimTrack(name, with_track);
  if (!anim) return -1;
  anim_tracks.push_back(std::move(anim));
  S_rec_anim_entry e;
  // The id is the slot in anim_tracks, so it is taken after the push: the first animation in an
  // empty list gets 0.
  e.id = static_cast<int32_t>(anim_tracks.size() - 1);
  e.name = std::string(name).substr(0, 47);
  anim_registry.push_back(std::move(e));
  return anim_registry.back().id;
}

std::unique_ptr<S_rec_anim> C_recorder::CreateAnimTrack(const char* name, bool with_track) {
  if (!name) return nullptr;
  auto anim = std::make_unique<S_rec_anim>();
  anim->set = new Y3D_anim_set;
  const std::string path = std::string("anims\\") + name;
  if (anim->set->Open(path.c_str(), 0, nullptr, nullptr) < 0) return nullptr;
  anim->set->play_mode = 2;
  if (with_track) {
    const std::string tck = "anims\\" + TrackNameOf(name);
    // A missing track file is no failure: the animation is still returned, with a default track.
    if (!LoadTCK(tck.c_str(), anim->track)) anim->track = S_track{};
  }
  return anim;
}

S_rec_anim* C_recorder::FindAnimTrack(const char* name) {
  const int32_t at = FindAnimName(name);
  if (at < 0) return nullptr;
  const int32_t id = anim_registry[at].id;
  // An id from GetOrAddAnim need not have a slot in anim_tracks, so the range is tested before it
  // is used as an index. A slot inside the range may still hold null after BuildAnimTracks.
  if (id < 0 || static_cast<size_t>(id) >= anim_tracks.size()) return nullptr;
  return anim_tracks[id].get();
}

const S_rec_anim* C_recorder::GetAnimTrack(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= anim_tracks.size()) return nullptr;
  return anim_tracks[index].get();
}

Y3D_anim_set* C_recorder::GetAnim(int32_t index) {
  const S_rec_anim* anim = GetAnimTrack(index);
  return anim ? anim->set : nullptr;
}

const char* C_recorder::GetAnimName(int32_t id) const {
  for (const S_rec_anim_entry& e : anim_registry)
    if (e.id == id) return e.name.c_str();
  return nullptr;
}

// True only means the file was read. A wrong version or a failed parse also returns true, so a
// caller that needs a usable track must look at version_ok.
bool C_recorder::LoadTCK(const char* path, S_track& out, bool* version_ok) {
  if (version_ok) *version_ok = false;
  dbgPrintf("C_recorder:LoadTCK(%s)", path ? path : "");
  std::vector<uint8_t> bytes;
  if (!path || !ReadDataFile(path, bytes, kMaxTrackFileSize)) {
    dbgError("C_recorder:LoadTCK() done failed");
    return false;
  }
  dbgPrintf("C_recorder:tck opened...");
  ByteReader in(bytes.data(), bytes.size());
  // The version is peeked through a temporary reader, which leaves `in` at the start of the file
  // for ParseTrack.
  const uint32_t version = ByteReader(bytes.data(), bytes.size()).U32();
  if (version == kTrackVersion) {
    dbgPrintf("C_recorder:version = 4");
    // Parsing goes into a local track, so a parse that fails halfway leaves out unchanged.
    S_track track;
    const E_track_error e = ParseTrack(in, track);
    if (e == E_track_error::kNone) {
      out = std::move(track);
      if (version_ok) *version_ok = true;
    } else {
      dbgPrintf("C_recorder:bad track (%s)", TrackErrorText(e));
    }
  } else {
    // The track stays as it was; the caller sees the refusal through version_ok.
    dbgPrintf("C_recorder:wrong version");
  }
  dbgPrintf("C_recorder:LoadTCK() done ok");
  return true;
}

bool C_recorder::CanLoadAnimTrack(int32_t id) {
  const char* name = GetAnimName(id);
  if (!name || !std::strchr(name, '.')) return false;
  const std::string tck = "anims\\" + TrackNameOf(name);
  S_track discarded;
  bool version_ok = false;
  return LoadTCK(tck.c_str(), discarded, &version_ok) && version_ok;
}

// Refills the slots so that slot i holds the animation with id i. A null is pushed where no entry
// has that id or its set fails to open, which keeps later slots in place: three entries with ids
// 0, 2 and 257 give slots 0, null and 2.
void C_recorder::BuildAnimTracks() {
  anim_tracks.clear();
  for (size_t i = 0; i < anim_registry.size(); ++i) {
    std::unique_ptr<S_rec_anim> anim;
    for (const S_rec_anim_entry& e : anim_registry)
      if (e.id == static_cast<int32_t>(i)) {
        anim = CreateAnimTrack(e.name.c_str(), true);
        break;
      }
    anim_tracks.push_back(std::move(anim));
  }
}

// Registers the name without loading a set or a track.
int32_t C_recorder::GetOrAddAnim(const char* name) {
  if (!name) return -1;
  const int32_t at = FindAnimName(name);
  if (at >= 0) return anim_registry[at].id;
  S_rec_anim_entry e;
  // Incremented before use: from 256 the first id is 257.
  e.id = ++next_anim_id;
  e.name = std::string(name).substr(0, 47);
  anim_registry.push_back(std::move(e));
  return anim_registry.back().id;
}

int32_t C_recorder::GetAnimValue(int32_t id) const {
  for (const S_rec_anim_entry& e : anim_registry)
    if (e.id == id) return e.value;
  return 0;
}

// An unknown id changes nothing, and GetAnimValue then still answers 0 for it.
void C_recorder::SetAnimValue(int32_t id, int32_t value) {
  for (S_rec_anim_entry& e : anim_registry)
    if (e.id == id) e.value = value;
}

// Both lists go together because registry ids may index anim_tracks. Dropping the slots releases
// their sets, and the next GetOrAddAnim starts at 257 again.
void C_recorder::ClearAnims() {
  anim_tracks.clear();
  anim_registry.clear();
  next_anim_id = kRecFirstAnimId;
}

std::string C_recorder::ResolveAnimFile(int32_t id) const {
  if (id < kRecAnimIdBase) return {};
  // Recorded ids are registry ids shifted by 1024, so 1281 looks up the name with id 257.
  const char* name = GetAnimName(id - kRecAnimIdBase);
  if (!name) return {};
  for (const std::string& dir : g_anim_cache.GetDirs()) {
    // Folder and name are joined as they are, so each folder must bring its own trailing
    // separator. The first folder in which the file opens wins.
    const std::string path = dir + name;
    // Opened only to see whether the file exists; the handle is closed before the path is
    // returned.
    const int32_t handle = dtaOpen(path.c_str(), 0);
    if (handle < 0) continue;
    dtaClose(handle);
    return path;
  }
  return {};
}
