#include "fuzz/support/fuzz_car_model.h"

#include <cstdint>
#include <string>

#include "platform/math3d.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_visual.h"

namespace {

// A box of 8 corners and 12 faces in one group.
Y3D_mesh_object* FuzzBoxMesh(const S_vector& lo, const S_vector& hi) {
  S_y3d_vertex v[8];
  for (int k = 0; k < 8; ++k)
    v[k] = {S_vector((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z),
            S_vector(0, 1, 0), 0.0f, 0.0f};
  static const uint16_t kFaces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  auto* mesh = new Y3D_mesh();
  mesh->flags = 0;
  mesh->SetVertices(v, 8);
  auto* group = new Y3D_face_group();
  uint16_t* faces = group->AllocFaces(12);
  for (int i = 0; i < 36; ++i) faces[i] = kFaces[i];
  mesh->AddFaceGroup(group);
  group->Release();
  mesh->Build();
  auto* object = new Y3D_mesh_object();
  object->SetMesh(mesh, 0);
  mesh->Release();
  return object;
}

Y3D_frame* FuzzPart(Y3D_model* model, Y3D_frame* parent, const char* name, bool visual,
                    const S_vector& pos, const S_vector& lo = {0, 0, 0},
                    const S_vector& hi = {0, 0, 0}, const char* user = "") {
  Y3D_frame* f = visual ? Y3DNewVisual(Y3DVISUAL_OBJECT) : Y3DNewFrame(Y3DFRAME_DUMMY);
  f->SetName((std::string(model->GetName()) + "." + name).c_str());
  f->SetUserText(user);
  SetFramePos(f, pos);
  if (!(lo == hi)) {
    if (visual) {
      Y3D_mesh_object* mesh = FuzzBoxMesh(lo, hi);
      static_cast<Y3D_visual*>(f)->SetMeshObject(mesh);
      mesh->Release();
    } else {
      f->box = {lo, hi};
    }
  }
  f->LinkTo(parent ? parent : model);
  model->AddPart(f);
  f->Release();
  return f;
}

}  // namespace

namespace fuzz {

Y3D_model* MakeCarModel() {
  auto* m = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  m->SetName("fuzzcar");
  FuzzPart(m, nullptr, "BODY", false, {0, 0, 0});
  FuzzPart(m, nullptr, "CENTRE", false, {0, 0, 0}, {-0.9f, 0.3f, -2.1f}, {0.9f, 1.4f, 2.1f});
  FuzzPart(m, nullptr, "SEAT0", false, {-0.4f, 0.7f, -0.1f});
  FuzzPart(m, nullptr, "SEAT1", false, {0.4f, 0.7f, -0.1f});
  const float r = 0.33f;
  const char* sides[4][2] = {
      {"DWHL0", "WHL0"}, {"DWHR0", "WHR0"}, {"DWHL1", "WHL1"}, {"DWHR1", "WHR1"}};
  for (int i = 0; i < 4; ++i) {
    const S_vector hub((i & 1) ? 0.8f : -0.8f, r, i < 2 ? 1.3f : -1.3f);
    Y3D_frame* h = FuzzPart(m, nullptr, sides[i][0], false, hub);
    FuzzPart(m, h, sides[i][1], false, {0, 0, 0}, {-0.1f, -r, -r}, {0.1f, r, r});
  }
  FuzzPart(m, nullptr, "AI00", false, {0, 0.3f, 2.0f});
  FuzzPart(m, nullptr, "AI01", false, {0, 0.3f, -2.0f});
  FuzzPart(m, nullptr, "LIGHTIN0", true, {0.5f, 0.7f, 2.0f});
  FuzzPart(m, nullptr, "BUMPERF", true, {0, 0.4f, 2.15f}, {-0.9f, -0.1f, -0.05f},
           {0.9f, 0.1f, 0.05f}, "[DEFORM BUMPER]");
  Y3D_frame* door = FuzzPart(m, nullptr, "DOOR0", true, {-0.9f, 0.65f, 0.1f},
                             {-0.05f, -0.3f, -0.9f}, {0, 0.35f, 0}, "[DEFORM DOOR,I]");
  FuzzPart(m, door, "WINDOW0", true, {-0.02f, 0.35f, -0.4f}, {-0.01f, 0, -0.3f},
           {0.01f, 0.3f, 0.3f}, "[DEFORM GLASS]");
  return m;
}

}  // namespace fuzz
