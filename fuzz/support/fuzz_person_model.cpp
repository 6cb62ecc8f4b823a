/*
 * Builds the person model by hand, from a table of named joints and dummies that are each linked
 * to one model frame.
 */
#include "fuzz/support/fuzz_person_model.h"

#include <cstdint>
#include <string>

#include "platform/math3d.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"

namespace fuzz {

Y3D_model* MakePersonModel() {
  // The cast holds only because the kind asked for is Y3DFRAME_MODEL.
  auto* m = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  m->SetName("fuzzman");
  const struct {
    const char* name;
    uint32_t kind;
    S_vector pos;
  } parts[] = {
      {"base", Y3DFRAME_JOINT, {0, 1.0f, 0}},        {"back1", Y3DFRAME_JOINT, {0, 1.2f, 0}},
      {"back2", Y3DFRAME_JOINT, {0, 1.4f, 0}},       {"neck", Y3DFRAME_JOINT, {0, 1.6f, 0}},
      {"head", Y3DFRAME_JOINT, {0, 1.7f, 0}},        {"r_hand", Y3DFRAME_JOINT, {0.4f, 1.0f, 0}},
      {"l_hand", Y3DFRAME_JOINT, {-0.4f, 1.0f, 0}},  {"gun1", Y3DFRAME_JOINT, {0.4f, 1.0f, 0.1f}},
      {"gun2", Y3DFRAME_JOINT, {-0.4f, 1.0f, 0.1f}}, {"r_foot", Y3DFRAME_JOINT, {0.1f, 0.1f, 0}},
      {"l_foot", Y3DFRAME_JOINT, {-0.1f, 0.1f, 0}},  {"notify", Y3DFRAME_DUMMY, {0, 0, 0}},
      {"targetE", Y3DFRAME_DUMMY, {0, 1.7f, 1}},     {"targetN", Y3DFRAME_DUMMY, {0, 1.7f, 1}},
  };
  for (const auto& p : parts) {
    Y3D_frame* f = Y3DNewFrame(p.kind);
    // The model's name becomes the prefix, as in "fuzzman.base", so the model must be named before
    // this loop.
    f->SetName((std::string(m->GetName()) + "." + p.name).c_str());
    SetFramePos(f, p.pos);
    f->LinkTo(m);
    m->AddPart(f);
    // Gives up the reference from Y3DNewFrame, and only after the part has been linked and added
    // to the model.
    f->Release();
  }
  return m;
}

}  // namespace fuzz
