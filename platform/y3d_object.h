// Base of every engine object: a public reference count. The creator holds
// one reference; Release drops one and destroys the object at zero. Callers
// may read and raise the count directly. Objects are never freed any other way.
#pragma once

#include <cstdint>

class Y3D_object {
public:
  Y3D_object(const Y3D_object&) = delete;
  Y3D_object& operator=(const Y3D_object&) = delete;

  int32_t ref_count = 1;

  void AddRef() { ++ref_count; }
  // Drops one reference; the object is destroyed when none is left. Returns
  // the count that is left. A release of an object without references is
  // refused (the count stays 0 and nothing is freed twice).
  int32_t Release();

  // Number of engine objects alive (tests look for leaks with it).
  static int32_t LiveCount();

protected:
  Y3D_object();
  virtual ~Y3D_object();
};
