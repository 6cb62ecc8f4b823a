// Binding a car model's named frames to the vehicle. Least form until the
// binding is built: the model, its name and its BODY.
#include "game/vehicle/vehicle.h"

#include "platform/y3d_frame.h"
#include "platform/y3d_types.h"

bool C_vehicle::BindModel(Y3D_frame* model_frame) {
  if (!model_frame) return false;
  if (model != model_frame) {
    model_frame->AddRef();
    if (model) model->Release();
    model = model_frame;
  }
  if (model_frame->GetType() != Y3DFRAME_MODEL) return false;
  model_name = model_frame->GetName();
  body_frame = model_frame->FindChildFrame("BODY", Y3DMASK_VISUAL | Y3DMASK_DUMMY);
  return body_frame != nullptr;
}
