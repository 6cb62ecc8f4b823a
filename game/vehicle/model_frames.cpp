// Reading a car model's frames for the vehicle (model_frames.h).
#include "game/vehicle/model_frames.h"

#include <cstring>

#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"

namespace model_frames {

// The returned pointer lies inside the frame's own name, so it is valid only as long as that name
// is. The prefix test matters when the model name itself has a dot: for model "a.b", the frame
// "a.b.WHEEL" gives "WHEEL", where the plain first-dot rule would give "b.WHEEL". A null frame
// gives an empty text.
const char* PartName(const Y3D_frame* frame, const std::string& model_name) {
  const char* name = frame ? frame->GetName() : "";
  const size_t n = std::strlen(name);
  if (n > model_name.size() &&
      model_name.compare(0, model_name.size(), name, model_name.size()) == 0 &&
      name[model_name.size()] == '.')
    return name + model_name.size() + 1;
  const char* dot = std::strchr(name, '.');
  return dot ? dot + 1 : name;
}

int32_t ReadNumber(const char* text) {
  int32_t n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Tested before the multiplication, so n can reach 999999999 at most and never overflows:
    // "1234567890" gives 123456789.
    if (n > 99999999) return n;  // long digit runs stay far below any count
    n = n * 10 + (*text - '0');
  }
  return n;
}

namespace {

// The context handed through EnumFrames to the callbacks. KeepFoundFrame writes found;
// CollectFrame needs list to be set.
struct S_search {
  const std::string* model_name;
  const char* pattern;
  Y3D_frame* found = nullptr;
  std::vector<Y3D_frame*>* list = nullptr;
  bool Matches(const Y3D_frame* f) const { return Y3DNameMatch(PartName(f, *model_name), pattern); }
};

// Keeps the frame reported (the last one when several match).
int32_t KeepFoundFrame(Y3D_frame* frame, void* context) {
  auto* s = static_cast<S_search*>(context);
  if (s->Matches(frame)) s->found = frame;
  return 0;
}

// Appends every frame reported.
int32_t CollectFrame(Y3D_frame* frame, void* context) {
  auto* s = static_cast<S_search*>(context);
  if (s->Matches(frame)) s->list->push_back(frame);
  return 0;
}

}  // namespace

Y3D_frame* FindPart(Y3D_frame* root, const std::string& model_name, const char* pattern,
                    uint32_t mask) {
  if (!root) return nullptr;
  S_search s{&model_name, pattern};
  root->EnumFrames(KeepFoundFrame, &s, mask);
  return s.found;
}

std::vector<Y3D_frame*> CollectParts(Y3D_frame* root, const std::string& model_name,
                                     const char* pattern, uint32_t mask) {
  std::vector<Y3D_frame*> list;
  if (!root) return list;
  S_search s{&model_name, pattern, nullptr, &list};
  root->EnumFrames(CollectFrame, &s, mask);
  return list;
}

S_vector Through(Y3D_frame* frame, const S_vector& p) {
  if (!frame) return p;
  SyncFrameMatrix(frame);
  return p * frame->local_matrix;
}

// Uses the rotation call rather than the point product of Through, so a direction is not shifted
// by the frame's position.
S_vector TurnThrough(Y3D_frame* frame, const S_vector& d) {
  if (!frame) return d;
  SyncFrameMatrix(frame);
  return d.RotateByMatrix(frame->local_matrix);
}

// Row 2 holds the z axis because points multiply the matrix from the left. Unlike Through, this
// needs a frame that is not null.
S_vector LocalZ(Y3D_frame* frame) {
  SyncFrameMatrix(frame);
  S_vector z = frame->local_matrix.GetRow(2);
  z.Normalize();
  return z;
}

// A visual whose mesh object is missing or empty falls through to the frame's box.
S_y3d_box OwnBox(const Y3D_frame* frame) {
  if (frame->GetType() == Y3DFRAME_VISUAL) {
    const Y3D_mesh_object* mesh = static_cast<const Y3D_visual*>(frame)->GetMesh();
    if (mesh && mesh->HasMesh()) return mesh->Bounds();
  }
  return frame->box;
}

namespace {

void MarkStale(Y3D_frame* frame) {
  frame->flags |= Y3DFF_BOUNDS_STALE;
  for (Y3D_frame* c : frame->Children()) MarkStale(c);
}

}  // namespace

// The whole subtree is marked before the update, so that no older bounds below the frame count as
// current. The recomputed box is also left stored in the frame.
S_y3d_box RefreshedBox(Y3D_frame* frame) {
  MarkStale(frame);
  frame->UpdateHRBoundVol();
  return frame->hr_box;
}

S_vector FrameScale(Y3D_frame* frame) {
  if (frame->GetParent()) return frame->GetWorldMatrix().GetScale();
  return frame->scale;
}

}  // namespace model_frames
