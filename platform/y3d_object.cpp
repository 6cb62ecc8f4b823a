#include "platform/y3d_object.h"

#include "platform/debug_print.h"

namespace {
int32_t g_live_objects = 0;
}

Y3D_object::Y3D_object() { ++g_live_objects; }

Y3D_object::~Y3D_object() { --g_live_objects; }

int32_t Y3D_object::Release() {
  if (ref_count <= 0) {
    // An object without references is already being destroyed; a second
    // destruction would free it twice.
    dbgPrintf("Y3D_object::Release: object without references");
    return 0;
  }
  if (--ref_count > 0) return ref_count;
  delete this;
  return 0;
}

int32_t Y3D_object::LiveCount() { return g_live_objects; }
