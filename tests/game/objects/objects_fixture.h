// Loose objects on a floor: the mission's collision world with a flat floor
// at y = 0 over [-50, 50] (a tree built by the test), and helpers that make a
// crate-sized frame or model and run frames of an actor as the mission does.
#pragma once

#include <gtest/gtest.h>

#include "game/framework/actor.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_types.h"
#include "tests/game/navigation/collision_fixture.h"

namespace objects_test {

class FloorTest : public fixtures::CollisionTest {
protected:
  void SetUp() override {
    CollisionTest::SetUp();
    fixtures::TreeKlzBuilder b;
    b.Floor(-50, -50, 50, 50, 0);
    Load(b.Bytes(5, 10));
    ASSERT_NE(World().Grid(), nullptr);
  }
  // A dummy frame at pos whose own box is [-h, h].
  Y3D_frame* Crate(const char* name, const S_vector& at, const S_vector& h) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, name);
    f->box.min = h * -1.0f;
    f->box.max = h;
    SetFramePos(f, at);
    f->Update();
    return f;
  }
  // A model at pos whose box is [-h, h], with a "dynB" volume dummy of the same size.
  Y3D_frame* CrateModel(const char* name, const S_vector& at, const S_vector& h) {
    Y3D_frame* m = AddFrame(Y3DFRAME_MODEL, name);
    Y3D_frame* dyn = AddFrame(Y3DFRAME_DUMMY, "dynB_volume", m);
    dyn->box.min = S_vector(-1, -1, -1);
    dyn->box.max = S_vector(1, 1, 1);
    dyn->SetScale(h);
    dyn->flags |= Y3DFF_BOUNDS_STALE;
    SetFramePos(m, at);
    m->Update();
    return m;
  }
  // Frames of dt ms while the actor is ticked (mode 0); the frames run.
  static int Run(C_actor& a, int32_t dt, int frames) {
    int n = 0;
    for (; n < frames && a.GetMode() == kModeActive; ++n) {
      a.Update(dt);
      a.UpdateLate(dt);
    }
    return n;
  }
};

}  // namespace objects_test
