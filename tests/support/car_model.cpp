#include "tests/support/car_model.h"

#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_writer.h"

namespace fixtures {

namespace {

struct S_marker {
  const char* name;
  S_vector pos;
};
const S_marker kMarkers[] = {
    {"BODY", {0.0f, 0.0f, 0.0f}}, {"AI00", kCarFrontPoint}, {"AI01", kCarRearPoint}};

}  // namespace

void AddCarMarkers(Y3D_frame* model) {
  for (const S_marker& m : kMarkers) {
    Y3D_frame* f = Y3DNewFrame(Y3DFRAME_DUMMY);
    f->SetName(m.name);
    SetFramePos(f, m.pos);
    f->LinkTo(model);
    f->Release();
  }
}

void WriteCarMarkers(Y3D_text_node root) {
  for (const S_marker& m : kMarkers) root.Frame("dummy", m.name).Pos(m.pos);
}

}  // namespace fixtures
