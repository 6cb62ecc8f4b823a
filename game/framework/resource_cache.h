// Named resource caches: models, sounds and animation sets loaded by file name
// through a list of directories, kept under their name and served from memory
// on later requests. The cache holds one engine reference per entry.
//
// Name comparison is the wildcard match of names, with the requested name as
// the pattern ('*' accepts the rest, '?' one character, case-folded), so a
// request "car*" is served by the first cached entry whose name begins with
// "car".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/y3d_types.h"

// Optional callback of a request: (text, context).
using ResourceCallback = void (*)(const char* text, void* context);

// Entries held before the oldest entry that only the cache holds is dropped.
inline constexpr int32_t kResourceCacheLimit = 256;

// The interface of a cache of engine objects of one kind.
template <class T>
class I_resource_cache {
public:
  virtual ~I_resource_cache() = default;
  // Puts the named resource into the caller's object (models, sounds).
  virtual int32_t Load(T* object, const char* name, uint32_t flags, ResourceCallback callback,
                       void* context) = 0;
  // Gives the caller a reference to the cached object (animation sets).
  virtual int32_t Get(const char* name, T** out, ResourceCallback callback, void* context) = 0;
  // A new empty engine object of the cache's kind, or null.
  virtual T* CreateObject() { return nullptr; }
  // Releases every entry's object and empties the entries.
  virtual void Clear() = 0;
  // Appends the directory (a trailing '\' added); given twice it moves to the end.
  virtual void AddDir(const char* dir) = 0;
  virtual void RemoveDir(const char* dir) = 0;
  // Fills the target with the source's contents.
  virtual void CopyInto(T* target, T* source) = 0;
};

template <class T>
struct S_cache_entry {
  T* object;         // the cache's reference
  std::string name;  // the file name as requested
};

// The cache code shared by the three kinds. The engine calls a kind needs
// beyond the interface are the protected hooks below.
template <class T>
class C_resource_cache : public I_resource_cache<T> {
public:
  C_resource_cache() = default;
  ~C_resource_cache() override;
  C_resource_cache(const C_resource_cache&) = delete;
  C_resource_cache& operator=(const C_resource_cache&) = delete;

  int32_t Load(T* object, const char* name, uint32_t flags, ResourceCallback callback,
               void* context) override;
  int32_t Get(const char* name, T** out, ResourceCallback callback, void* context) override;
  void Clear() override;
  void AddDir(const char* dir) override;
  void RemoveDir(const char* dir) override;

  const std::vector<S_cache_entry<T>>& GetEntries() const { return entries_; }
  const std::vector<std::string>& GetDirs() const { return dirs_; }
  int32_t GetLimit() const { return limit_; }

protected:
  // The engine's open of the object from a path, reporting through
  // ForwardLoadNotify with the context record given.
  virtual int32_t OpenObject(T* object, const char* path, uint32_t flags, void* notify_context) = 0;
  virtual int32_t RefCount(const T* object) const = 0;
  virtual void AddRef(T* object) = 0;
  virtual void ReleaseObject(T* object) = 0;

private:
  int32_t FindEntry(const char* name) const;
  void MakeRoom();

  std::vector<S_cache_entry<T>> entries_;  // oldest first
  std::vector<std::string> dirs_;          // each ends with '\'
  int32_t limit_ = kResourceCacheLimit;
};

// The record handed to the engine's open call with ForwardLoadNotify.
struct S_load_notify {
  ResourceCallback callback;
  void* context;
};
// The engine's loading callback: message 16 goes to the caller's callback with
// the text that came with it; other messages are ignored.
int32_t ForwardLoadNotify(uint32_t message, Y3D_arg value, uint32_t phase, void* notify_context);

class C_model_cache : public C_resource_cache<Y3D_frame> {
public:
  ~C_model_cache() override;
  Y3D_frame* CreateObject() override;
  void CopyInto(Y3D_frame* target, Y3D_frame* source) override;

protected:
  int32_t OpenObject(Y3D_frame* object, const char* path, uint32_t flags,
                     void* notify_context) override;
  int32_t RefCount(const Y3D_frame* object) const override;
  void AddRef(Y3D_frame* object) override;
  void ReleaseObject(Y3D_frame* object) override;
};

class C_sound_cache : public C_resource_cache<Y3D_frame> {
public:
  ~C_sound_cache() override;
  Y3D_frame* CreateObject() override;
  void CopyInto(Y3D_frame* target, Y3D_frame* source) override;

protected:
  int32_t OpenObject(Y3D_frame* object, const char* path, uint32_t flags,
                     void* notify_context) override;
  int32_t RefCount(const Y3D_frame* object) const override;
  void AddRef(Y3D_frame* object) override;
  void ReleaseObject(Y3D_frame* object) override;
};

class C_anim_cache : public C_resource_cache<Y3D_anim_set> {
public:
  ~C_anim_cache() override;
  Y3D_anim_set* CreateObject() override;
  void CopyInto(Y3D_anim_set* target, Y3D_anim_set* source) override;

protected:
  int32_t OpenObject(Y3D_anim_set* object, const char* path, uint32_t flags,
                     void* notify_context) override;
  int32_t RefCount(const Y3D_anim_set* object) const override;
  void AddRef(Y3D_anim_set* object) override;
  void ReleaseObject(Y3D_anim_set* object) override;
};

// The name comparison of the caches: the requested name is the pattern.
bool CacheNameMatch(const char* requested, const char* cached);

extern C_model_cache g_model_cache;
extern C_sound_cache g_sound_cache;
extern C_anim_cache g_anim_cache;

// ---- the shared cache code ----

inline constexpr int32_t kResultNoFile = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t kResultOutOfMemory = static_cast<int32_t>(0x80000002u);
inline constexpr int32_t kResultCorrupted = static_cast<int32_t>(0x8000000Au);

void ReportCacheFailure(ResourceCallback callback, void* context, const char* format,
                        const char* name);

template <class T>
C_resource_cache<T>::~C_resource_cache() {
  // Entries are released by the kind's destructor, whose hooks still exist
  // there; here only the storage goes.
}

template <class T>
int32_t C_resource_cache<T>::FindEntry(const char* name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (CacheNameMatch(name, entries_[i].name.c_str())) return static_cast<int32_t>(i);
  return -1;
}

template <class T>
void C_resource_cache<T>::MakeRoom() {
  if (static_cast<int32_t>(entries_.size()) < limit_) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (RefCount(entries_[i].object) == 1) {
      ReleaseObject(entries_[i].object);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

template <class T>
int32_t C_resource_cache<T>::Load(T* object, const char* name, uint32_t flags,
                                  ResourceCallback callback, void* context) {
  if (!object || !name) return kResultNoFile;
  // The object is about to receive other contents: the entry holding it goes.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].object == object) {
      ReleaseObject(entries_[i].object);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  int32_t hit = FindEntry(name);
  if (hit >= 0) {
    this->CopyInto(object, entries_[hit].object);
    return 0;
  }
  S_load_notify notify{callback, context};
  uint32_t open_flags = flags | 0x10 | (callback ? 0x04 : 0);
  int32_t result = kResultNoFile;
  for (const std::string& dir : dirs_) {
    result = OpenObject(object, (dir + name).c_str(), open_flags, &notify);
    if (result == kResultOutOfMemory || result == kResultCorrupted) return result;
    if (result < 0) continue;
    MakeRoom();
    if (T* copy = this->CreateObject()) {
      entries_.push_back({copy, name});
      this->CopyInto(copy, object);
    }
    return result;
  }
  ReportCacheFailure(callback, context, "Failed to open file: %s", name);
  return result;
}

template <class T>
int32_t C_resource_cache<T>::Get(const char* name, T** out, ResourceCallback callback,
                                 void* context) {
  if (out) *out = nullptr;
  if (!name || !out) return kResultNoFile;
  int32_t hit = FindEntry(name);
  if (hit >= 0) {
    AddRef(entries_[hit].object);
    *out = entries_[hit].object;
    return 0;
  }
  T* object = this->CreateObject();
  if (!object) return 0;
  S_load_notify notify{callback, context};
  int32_t result = kResultNoFile;
  for (const std::string& dir : dirs_) {
    result = OpenObject(object, (dir + name).c_str(), callback ? 0x04 : 0, &notify);
    if (result == kResultOutOfMemory || result == kResultCorrupted) {
      ReleaseObject(object);
      return result;
    }
    if (result < 0) continue;
    MakeRoom();
    entries_.push_back({object, name});
    AddRef(object);
    *out = object;
    return result;
  }
  ReleaseObject(object);
  ReportCacheFailure(callback, context, "Failed to load file: %s", name);
  return result;
}

template <class T>
void C_resource_cache<T>::Clear() {
  for (size_t i = entries_.size(); i-- > 0;) ReleaseObject(entries_[i].object);
  entries_.clear();
}

template <class T>
void C_resource_cache<T>::RemoveDir(const char* dir) {
  std::string d = dir ? dir : "";
  if (d.empty() || d.back() != '\\') d += '\\';
  for (size_t i = dirs_.size(); i-- > 0;) {
    if (dirs_[i] == d) {
      dirs_.erase(dirs_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

template <class T>
void C_resource_cache<T>::AddDir(const char* dir) {
  RemoveDir(dir);
  std::string d = dir ? dir : "";
  if (d.empty() || d.back() != '\\') d += '\\';
  dirs_.push_back(d);
}
