// Least form until the world objects are built: the shared slot list lives
// while any part does; a part shows a copy of the car's frame.
#include "game/objects/car_part.h"

#include "game/framework/actor_world.h"
#include "game/framework/engine_handles.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_types.h"
#include "platform/y3d_visual.h"

C_car_part** g_car_parts_resting = nullptr;
int32_t g_car_parts_alive = 0;

C_car_part::C_car_part() {
  type = kActorCarPart;
  if (g_car_parts_alive++ == 0) g_car_parts_resting = new C_car_part*[15]();
}

C_car_part::~C_car_part() {
  if (copy) {
    copy->LinkTo(nullptr);
    copy->Release();
    copy = nullptr;
  }
  if (--g_car_parts_alive <= 0) {
    g_car_parts_alive = 0;
    delete[] g_car_parts_resting;
    g_car_parts_resting = nullptr;
  }
}

bool C_car_part::SetFrame(Y3D_frame* part) {
  if (!part) return false;
  Y3D_visual* visual =
      g_y3d_driver ? g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT) : Y3DNewVisual(Y3DVISUAL_OBJECT);
  if (!visual) return false;
  visual->Duplicate(part);
  visual->SetOn(true);
  const S_matrix& world = part->GetWorldMatrix();
  S_quat rot = S_quat::Make(world);
  rot.Normalize();
  SetFramePos(visual, part->GetWorldPos());
  SetFrameRot(visual, rot);
  visual->SetScale(part->GetParent() ? world.GetScale() : part->scale);
  Y3D_scene* scene = ActorWorld() ? ActorWorld()->ActorScene() : nullptr;
  if (scene && scene->GetPrimarySector()) {
    visual->LinkTo(scene->GetPrimarySector());
    scene->SetFrameSector(visual, visual->GetPos());
  }
  visual->Update();
  if (!C_rigid_body::SetFrame(visual)) {
    visual->LinkTo(nullptr);
    visual->Release();
    return false;
  }
  if (copy) {
    copy->LinkTo(nullptr);
    copy->Release();
  }
  copy = visual;
  return true;
}

void C_car_part::UpdateBoundVolume(const S_rb_box_params& params, uint32_t word) {
  C_rigid_body::UpdateBoundVolume(params);
  extra_word = word;
}
