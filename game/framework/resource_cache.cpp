#include "game/framework/resource_cache.h"

#include <string>

C_model_cache g_model_cache;
C_sound_cache g_sound_cache;
C_anim_cache g_anim_cache;

bool CacheNameMatch(const char* requested, const char* cached) {
  // Interim copy of the names' wildcard match until the string helpers land.
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  const char* p = requested ? requested : "";
  const char* t = cached ? cached : "";
  if (!*p || !*t) return !*p && !*t;
  for (; *p; ++p, ++t) {
    if (*p == '*') return true;
    if (!*t) return false;
    if (*p != '?' && up(*p) != up(*t)) return false;
  }
  return !*t;
}

void ReportCacheFailure(ResourceCallback callback, void* context, const char* format, const char* name) {
  if (!callback) return;
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name ? name : "");
  callback(text.c_str(), context);
}

void ForwardLoadNotify(int32_t message, const char* value, void* notify_context) {
  auto* notify = static_cast<S_load_notify*>(notify_context);
  if (message != 16 || !notify || !notify->callback) return;
  notify->callback(value, notify->context);
}

// Least form until the engine lands: no file opens and nothing is copied.
C_model_cache::~C_model_cache() { Clear(); }
Y3D_frame* C_model_cache::CreateObject() { return nullptr; }
void C_model_cache::CopyInto(Y3D_frame*, Y3D_frame*) {}
int32_t C_model_cache::OpenObject(Y3D_frame*, const char*, uint32_t, void*) { return kResultNoFile; }
int32_t C_model_cache::RefCount(const Y3D_frame*) const { return 1; }
void C_model_cache::AddRef(Y3D_frame*) {}
void C_model_cache::ReleaseObject(Y3D_frame*) {}

C_sound_cache::~C_sound_cache() { Clear(); }
Y3D_frame* C_sound_cache::CreateObject() { return nullptr; }
void C_sound_cache::CopyInto(Y3D_frame*, Y3D_frame*) {}
int32_t C_sound_cache::OpenObject(Y3D_frame*, const char*, uint32_t, void*) { return kResultNoFile; }
int32_t C_sound_cache::RefCount(const Y3D_frame*) const { return 1; }
void C_sound_cache::AddRef(Y3D_frame*) {}
void C_sound_cache::ReleaseObject(Y3D_frame*) {}

C_anim_cache::~C_anim_cache() { Clear(); }
Y3D_anim_set* C_anim_cache::CreateObject() { return nullptr; }
void C_anim_cache::CopyInto(Y3D_anim_set*, Y3D_anim_set*) {}
int32_t C_anim_cache::OpenObject(Y3D_anim_set*, const char*, uint32_t, void*) { return kResultNoFile; }
int32_t C_anim_cache::RefCount(const Y3D_anim_set*) const { return 1; }
void C_anim_cache::AddRef(Y3D_anim_set*) {}
void C_anim_cache::ReleaseObject(Y3D_anim_set*) {}
