// A bare car model posed for viewing (the garage and the encyclopedia show
// models without a car actor).
#pragma once

class Y3D_frame;

// Poses the loaded model as a car standing on its wheels.
void SetupCarViewModel(Y3D_frame* model);
