// A car's hits and contacts: the handlers the vehicle calls through its owner
// hooks. Least form until built: contacts are moving bodies, nothing is
// filtered out, broken parts stay on.
#include "game/vehicle/car.h"

namespace {

bool GetContactBody(void*, const S_coll_hit*, const S_vector&, const S_vector&, S_vector*,
                    S_vector*, float*, S_vector*, float*, uint8_t*) {
  return false;
}
void ApplyContactImpulse(void*, const S_coll_hit*, const S_vector&, const S_vector&,
                         const S_vector&, float) {}
void OnRigidContact(void*, const S_coll_hit*, const S_vector&, const S_vector&, const S_vector&) {}
bool IsRigidContact(void*, const S_coll_hit*, int32_t) { return false; }
void OnImpact(void*, const S_vector&, const S_vector&, const S_vector&, float, const S_vector&,
              C_actor*, const S_coll_hit*, int32_t) {}
bool OnPartBroken(void*, int32_t, const S_vector&, void*) { return false; }
bool OnWheelBroken(void*, int32_t, const S_vector&, void*) { return false; }
void OnGlassBroken(void*, int32_t, const S_vector&, const char*) {}
const S_coll_hit* FilterPartContact(void*, const S_coll_hit* element, const S_vector&,
                                    const S_vector&) {
  return element;
}
const S_coll_hit* FilterWheelContact(void*, const S_coll_hit* element, int32_t) { return element; }
void OnPartHit(void*, Y3D_frame*, int32_t, const S_vector&, const S_vector&, bool) {}
void OnBodyRestored(void*) {}

}  // namespace

void C_car::InstallVehicleHooks() {
  C_vehicle& v = vehicle;
  v.SetGetContactBodyHook(GetContactBody);
  v.SetApplyContactImpulseHook(ApplyContactImpulse);
  v.SetOnRigidContactHook(OnRigidContact);
  v.SetIsRigidContactHook(IsRigidContact);
  v.SetOnImpactHook(OnImpact);
  v.SetOnPartBrokenHook(OnPartBroken);
  v.SetOnWheelBrokenHook(OnWheelBroken);
  v.SetOnGlassBrokenHook(OnGlassBroken);
  v.SetChangeHook(nullptr);  // filled while the car rests
  v.SetFilterPartContactHook(FilterPartContact);
  v.SetFilterWheelContactHook(FilterWheelContact);
  v.SetOnPartHitHook(OnPartHit);
  v.SetOnBodyRestoredHook(OnBodyRestored);
}
