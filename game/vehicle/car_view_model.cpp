#include "game/vehicle/car_view_model.h"

// The model stays as loaded until the viewer pose is built.
void SetupCarViewModel(Y3D_frame*) {}
