// Light flashes of shots, explosions and fires from a pool of ten, and the
// light cache that switches the scene's static lights by camera distance.
#include "game/framework/actor.h"
#include "game/framework/vector_helpers.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/mission_trace.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// A flash's power: 0.8 to 1.2.
float FlashPower() { return 0.8f + 0.4f * RandomFloat(); }

// Flickering flashes fade over their last 500 ms.
constexpr int32_t kFlashFadeMs = 500;

// Walks the subtree depth first. A frame that belongs to an actor is skipped along with everything
// below it, so a lamp deep inside a car never enters the list.
void CollectCacheLights(Y3D_frame* frame, std::vector<Y3D_light*>& list) {
  for (Y3D_frame* child : frame->Children()) {
    // Lights of actors (headlights) follow their actor.
    if (GetFrameActor(child)) continue;
    if (child->GetType() == Y3DFRAME_LIGHT) {
      auto* light = static_cast<Y3D_light*>(child);
      // Lights of other types are never switched by the cache pass, but their children are still
      // searched.
      if (light->light_type == 1 || light->light_type == 2) list.push_back(light);
    }
    CollectCacheLights(child, list);
  }
}

// The order matters: the sector is found through the light's parent, so the light must leave the
// sector's list before the unlink drops that parent. The light object itself stays in its pool
// slot for the next flash.
void PutOutFlash(S_light_flash& flash) {
  Y3D_light* light = flash.light;
  if (auto* sector = dynamic_cast<Y3D_sector*>(light->GetParent())) sector->RemoveLight(light);
  light->LinkTo(nullptr, 0);
  light->SetOn(false);
}

}  // namespace

// Takes the free slot with the highest index; when all slots are burning, the new flash is dropped
// and the running ones go on untouched.
void C_mission::AddLightFlash(const S_vector& position, float range, int32_t duration_ms,
                              uint16_t flags) {
  MissionTrace("C_mission::AddLightFlash");
  S_light_flash* flash = nullptr;
  for (size_t i = light_flashes.size(); i-- > 0;) {
    if (light_flashes[i].time_left < 1 && light_flashes[i].light) {
      flash = &light_flashes[i];
      break;
    }
  }
  if (!flash) return;
  Y3D_light* light = flash->light;
  light->SetRange(range / 2.0f, range);
  SetFramePos(light, position);
  light->Update();
  light->LinkTo(nullptr, 0);
  if (Y3D_scene* scene = game ? game->GetScene() : nullptr) {
    scene->SetFrameSector(light, light->GetWorldPos());
    // The parent may be something other than a sector, and only a sector keeps a light list.
    // PutOutFlash undoes this entry.
    if (Y3D_frame* parent = light->GetParent(); parent && parent->GetType() == Y3DFRAME_SECTOR)
      static_cast<Y3D_sector*>(parent)->AddLight(light);
  }
  light->SetOn(true);
  light->SetPower(FlashPower());
  flash->time_left = duration_ms;
  flash->flags = flags;
}

void C_mission::UpdateLightFlashes(int32_t dt) {
  for (S_light_flash& flash : light_flashes) {
    if (flash.time_left <= 0 || !flash.light) continue;
    flash.time_left -= dt;
    if (flash.time_left <= 0) {
      PutOutFlash(flash);
      continue;
    }
    // Without bit 0 the flash keeps the power drawn in AddLightFlash until it goes out.
    if (!(flash.flags & 1)) continue;
    // Above 500 ms each call draws a new random power; from there it falls linearly, 1.0 at 500 ms
    // and 0.5 at 250 ms.
    flash.light->SetPower(flash.time_left > kFlashFadeMs
                              ? FlashPower()
                              : static_cast<float>(flash.time_left) * 0.002f);
  }
}

void C_mission::BuildLightCache() {
  light_cache.clear();
  light_cache_timer.MakeDue();
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  if (scene && scene->GetPrimarySector())
    CollectCacheLights(scene->GetPrimarySector(), light_cache);
}

void C_mission::LightCachePass() {
  Y3D_scene* scene = game ? game->GetScene() : nullptr;
  Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
  // Without a camera the lights keep their last state.
  if (camera) {
    const S_vector c = camera->GetWorldPos();
    const float far_clip = camera->range_far;
    for (size_t i = light_cache.size(); i-- > 0;) {
      Y3D_light* light = light_cache[i];
      // A light with range 20 and a far clip of 200 stays on closer than 235 to the camera;
      // comparing squares avoids the root.
      const float reach = light->range_far + far_clip + 15.0f;
      light->SetOn((light->GetWorldPos() - c).LengthSquared() < reach * reach);
    }
  }
}

void C_mission::UpdateLightCache() {
  LightCachePass();
  light_cache_timer.MakeDue();
}
