// The whole 3D engine layer (docs/engine.md).
#pragma once

#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_types.h"
#include "platform/y3d_visual.h"
