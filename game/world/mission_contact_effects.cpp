// Scrape marks that cars leave on what they rub against: a pool of 100
// projectors; a car rubbing along one spot reuses the least used of the three
// nearest scrapes, which darken with every reuse.
#include <algorithm>
#include <cmath>

#include "game/framework/vector_helpers.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/mission.h"
#include "game/world/mission_context.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"

namespace {

// Surface classes that take no scrape.
bool ScrapeSkipsClass(int32_t surface_class) {
  // Any class not listed, unknown values included, takes a scrape.
  switch (surface_class) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7: return true;
    default: return false;
  }
}

// Compared with squared distances, so no root is needed: 0.4 * 0.4 = 0.16.
constexpr float kScrapeNear2 = 0.16f;      // 0.4 m
constexpr float kScrapeStealFar2 = 25.0f;  // 5 m from the camera
constexpr int32_t kScrapeNearCount = 3;
constexpr float kScrapeSlowSpeed2 = 0.1f;
constexpr float kScrapeSizePerImpulse = 0.018181818f;  // 1/55
constexpr float kScrapeMinSize = 0.2f;
constexpr float kScrapeMaxSize = 1.0f;
constexpr int32_t kScrapeMarkKind = 9;  // "skrob.tga"
constexpr uint32_t kScrapeFitFlags = 16;
constexpr float kScrapeTwoPi = 6.2831853f;

// Gives null for a null visual and for one that is not a projector, so callers need only one test.
Y3D_projector* ScrapeProjector(Y3D_visual* visual) {
  return visual && visual->GetVisualType() == Y3DVISUAL_PROJECTOR
             ? static_cast<Y3D_projector*>(visual)
             : nullptr;
}

// Fits the projector to the surface with the surface taking marks meanwhile.
void FitScrape(Y3D_visual* projector, Y3D_visual* surface) {
  if (Y3D_projector* p = ScrapeProjector(projector)) p->FitToSurface(kScrapeFitFlags, surface);
}

}  // namespace

void C_mission::StopCarContactEffects(const C_actor* car) {
  if (!car) return;
  for (S_contact_slot& slot : contact_slots) {
    if (!slot.visual || slot.car != car) continue;
    // Only hides the mark. The slot keeps its car, so FindContactSlot does not treat it as free.
    slot.visual->LinkTo(nullptr, 0);
    slot.visual->SetOn(false);
  }
}

// Tries three sources in turn: the car's own marks near the point, a slot without a car, and a
// mark of another car far from the camera. Returns -1 if all fail, and then no scrape is made. The
// caller claims the slot by setting its car and surface.
int32_t C_mission::FindContactSlot(const C_car* car, const Y3D_visual* surface,
                                   const S_vector& point) {
  int32_t near[kScrapeNearCount];
  int32_t found = 0;
  for (int32_t i = kContactSlotCount - 1; i >= 0 && found < kScrapeNearCount; --i) {
    const S_contact_slot& slot = contact_slots[static_cast<size_t>(i)];
    if (slot.car != car || slot.surface != surface || !slot.visual) continue;
    if ((slot.visual->GetWorldPos() - point).LengthSquared() < kScrapeNear2) near[found++] = i;
  }
  // Reuse starts only when three marks are close; with fewer, the spot gets another one.
  if (found == kScrapeNearCount) {
    int32_t best = near[0];
    // With uses 2, 1 and 1 the second is taken, since a tie keeps the one found first.
    for (int32_t k = 1; k < kScrapeNearCount; ++k)
      if (contact_slots[static_cast<size_t>(near[k])].uses <
          contact_slots[static_cast<size_t>(best)].uses)
        best = near[k];
    ++contact_slots[static_cast<size_t>(best)].uses;
    return best;
  }
  for (int32_t i = kContactSlotCount - 1; i >= 0; --i) {
    if (contact_slots[static_cast<size_t>(i)].car) continue;
    contact_slots[static_cast<size_t>(i)].uses = 0;
    return i;
  }
  Y3D_scene* scene = MissionScene(this);
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  const S_vector eye = camera ? camera->GetWorldPos() : S_vector(0.0f, 0.0f, 0.0f);
  int32_t farthest = -1;
  // Starting from the limit means that only marks more than 5 m away can be taken, and of those
  // the farthest. Without a camera the distance is measured from the world's origin.
  float farthest_d2 = kScrapeStealFar2;
  for (int32_t i = kContactSlotCount - 1; i >= 0; --i) {
    const S_contact_slot& slot = contact_slots[static_cast<size_t>(i)];
    if (slot.car == car || !slot.visual) continue;
    const float d2 = (slot.visual->GetWorldPos() - eye).LengthSquared();
    if (d2 > farthest_d2) {
      farthest = i;
      farthest_d2 = d2;
    }
  }
  if (farthest >= 0) contact_slots[static_cast<size_t>(farthest)].uses = 0;
  return farthest;
}

void C_mission::RefitContactSlots(const C_car* car, Y3D_visual* surface) {
  if (!surface) return;
  for (S_contact_slot& slot : contact_slots) {
    if (slot.car != car || slot.surface != surface || !slot.visual) continue;
    // The surface must take marks while the projector is fitted; its own setting is put back
    // afterwards.
    const uint32_t saved = surface->GetReceiveMarks();
    surface->SetReceiveMarks(1);
    FitScrape(slot.visual, surface);
    surface->SetReceiveMarks(saved);
  }
}

void C_mission::CarContactEffect(C_car* car, Y3D_frame* touched, int32_t surface_class,
                                 const S_vector& point, const S_vector& impulse) {
  if (!car || !touched || touched->GetType() != Y3DFRAME_VISUAL) return;
  auto* surface = static_cast<Y3D_visual*>(touched);
  if (surface->GetVisualType() != Y3DVISUAL_OBJECT || ScrapeSkipsClass(surface_class)) return;
  const int32_t index = FindContactSlot(car, surface, point);
  if (index < 0) return;
  S_contact_slot& slot = contact_slots[static_cast<size_t>(index)];
  Y3D_visual* projector = slot.visual;
  if (!projector) return;
  // Taken off its old surface before it is placed, and linked to the new one only once position,
  // direction and scale are set.
  if (slot.surface) projector->LinkTo(nullptr, 0);
  slot.car = car;
  slot.surface = surface;

  // Restored on the last line of the method. A return added in between would leave the surface
  // taking marks.
  const uint32_t saved = surface->GetReceiveMarks();
  surface->SetReceiveMarks(1);
  RefitContactSlots(car, surface);
  projector->SetOn(true);
  SetFramePos(projector, point);

  S_vector dir = car->GetPos() - point;
  const S_vector& velocity = car->GetVehicle().motion.velocity;
  // Below a speed of about 0.32 the velocity is too small to align the mark with, so it gets a
  // random turn instead.
  if (velocity.LengthSquared() < kScrapeSlowSpeed2)
    projector->SetDir(dir, RandomFloat() * kScrapeTwoPi);
  else
    SetFrameDir(projector, dir, velocity);

  const float length2 = impulse.LengthSquared();
  float size = length2 < 1e-8f ? 0.0f : std::sqrt(length2);
  const float mass = car->GetVehicle().params.setup_mass;
  // A mass of 1 or less is not divided by, which also rules out a division by zero.
  if (mass > 1.0f) size /= mass;
  // An impulse of 33000 on a mass of 1500 gives 22, and 22 / 55 = 0.4. Results under 11 end at 0.2
  // and those over 55 at 1.0.
  size = std::clamp(size * kScrapeSizePerImpulse, kScrapeMinSize, kScrapeMaxSize);
  projector->SetScale(S_vector(size, size, 1.0f));
  projector->Update();
  projector->LinkTo(surface, 1);

  projector->SetProjectionMode(1);
  projector->SetProjecting(1);
  projector->SetProjectedTexture(mark_textures[kScrapeMarkKind]);
  // A new mark starts at 0.3, two reuses give 0.5, and from five on it stays at 0.8.
  projector->SetProjectionFactor(0.3f + 0.1f * static_cast<float>(std::min(slot.uses, 5)));
  Y3D_scene* scene = MissionScene(this);
  // The mark is tinted with the light at the point, or left at full brightness without a scene.
  const float light = scene ? scene->GetLightLevelAt(point, nullptr, 0, nullptr) : 1.0f;
  projector->SetProjectionColor(S_vector(light, light, light));
  Y3D_projector* fitted = ScrapeProjector(projector);
  if (fitted) fitted->FitToSurface(kScrapeFitFlags, surface);
  // A projector that caught no geometry shows nothing, so its slot is given back: with no car set,
  // FindContactSlot can hand it out again.
  if (!fitted || fitted->fit_triangles + fitted->fit_surfaces == 0) {
    slot.car = nullptr;
    slot.surface = nullptr;
    projector->SetOn(false);
    projector->LinkTo(nullptr, 0);
  }
  surface->SetReceiveMarks(saved);
}
