/*
 * Supplies the engine calls that the shared cache template needs for models, sounds and animation
 * sets. When Load misses, it opens the caller's own object from each directory in turn, then fills
 * a new cache object through CopyInto; a later hit copies from that entry into the caller's
 * object. Get hands out the cached object itself with one more reference, the route animation sets
 * depend on because their CopyInto is empty. The reference hooks let the template drop an entry
 * only while no one else holds its object.
 */
#include "game/framework/resource_cache.h"

#include <string>

#include "game/framework/kstring.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_sound.h"

C_model_cache g_model_cache;
C_sound_cache g_sound_cache;
C_anim_cache g_anim_cache;

// The arguments change places because WildcardMatch takes the pattern second: a '*' in the request
// is a wildcard, one in a cached name is plain text.
bool CacheNameMatch(const char* requested, const char* cached) {
  return WildcardMatch(cached, requested);
}

// Only the first "%s" is replaced, as plain text, so a '%' inside the name is never read as a
// format. The text lives only for the duration of the callback.
void ReportCacheFailure(ResourceCallback callback, void* context, const char* format,
                        const char* name) {
  if (!callback) return;
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name ? name : "");
  callback(text.c_str(), context);
}

// The context is a record on the stack of Load or Get, so it is valid only until that call
// returns.
int32_t ForwardLoadNotify(uint32_t message, Y3D_arg value, uint32_t, void* notify_context) {
  auto* notify = static_cast<S_load_notify*>(notify_context);
  if (message == Y3DLOAD_MESSAGE && notify && notify->callback)
    notify->callback(value.AsText(), notify->context);
  return 0;
}

// ---- models ----

namespace {
int32_t ClearUserWord(Y3D_frame* frame, void*) {
  frame->SetUserData(nullptr);
  return 0;
}
}  // namespace

// Clear has to run here: once the base destructor starts, ReleaseObject no longer reaches this
// class's override.
C_model_cache::~C_model_cache() { Clear(); }

Y3D_frame* C_model_cache::CreateObject() { return Y3DNewFrame(Y3DFRAME_MODEL); }

void C_model_cache::CopyInto(Y3D_frame* target, Y3D_frame* source) {
  if (!target || !source || target->GetType() != Y3DFRAME_MODEL ||
      source->GetType() != Y3DFRAME_MODEL)
    return;
  static_cast<Y3D_model*>(target)->CopyFrom(static_cast<Y3D_model*>(source));
  // The copied parts must not lead to the actors of the source's parts.
  target->EnumFrames(ClearUserWord, nullptr, Y3DMASK_ANY);
}

int32_t C_model_cache::OpenObject(Y3D_frame* object, const char* path, uint32_t flags,
                                  void* notify) {
  return object->Open(path, flags, ForwardLoadNotify, notify);
}
// A count of 1 means that only the cache holds the object, which is what MakeRoom looks for.
int32_t C_model_cache::RefCount(const Y3D_frame* object) const { return object->ref_count; }
void C_model_cache::AddRef(Y3D_frame* object) { object->AddRef(); }
void C_model_cache::ReleaseObject(Y3D_frame* object) { object->Release(); }

// ---- sounds ----

C_sound_cache::~C_sound_cache() { Clear(); }

Y3D_frame* C_sound_cache::CreateObject() { return Y3DNewFrame(Y3DFRAME_SOUND); }

void C_sound_cache::CopyInto(Y3D_frame* target, Y3D_frame* source) {
  if (!target || !source || target->GetType() != Y3DFRAME_SOUND ||
      source->GetType() != Y3DFRAME_SOUND)
    return;
  auto* from = static_cast<Y3D_sound*>(source);
  // A sound is copied by opening the source's file again with the same flags, so a cache hit still
  // needs that file. No callback is passed, so this second open reports nothing.
  target->Open(from->GetFileName(), from->GetOpenFlags(), nullptr, nullptr);
}

int32_t C_sound_cache::OpenObject(Y3D_frame* object, const char* path, uint32_t flags,
                                  void* notify) {
  return object->Open(path, flags, ForwardLoadNotify, notify);
}
int32_t C_sound_cache::RefCount(const Y3D_frame* object) const { return object->ref_count; }
void C_sound_cache::AddRef(Y3D_frame* object) { object->AddRef(); }
void C_sound_cache::ReleaseObject(Y3D_frame* object) { object->Release(); }

// ---- animation sets ----

C_anim_cache::~C_anim_cache() { Clear(); }

Y3D_anim_set* C_anim_cache::CreateObject() { return new Y3D_anim_set; }

// Animation sets are shared through Get, never copied.
void C_anim_cache::CopyInto(Y3D_anim_set*, Y3D_anim_set*) {}

int32_t C_anim_cache::OpenObject(Y3D_anim_set* object, const char* path, uint32_t flags,
                                 void* notify) {
  return object->Open(path, flags, ForwardLoadNotify, notify);
}
int32_t C_anim_cache::RefCount(const Y3D_anim_set* object) const { return object->ref_count; }
void C_anim_cache::AddRef(Y3D_anim_set* object) { object->AddRef(); }
void C_anim_cache::ReleaseObject(Y3D_anim_set* object) { object->Release(); }
