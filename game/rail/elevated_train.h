// C_elevated_train: a single rail car driving on its own along the rail links
// (actor type 30); it sends the wagon event that the script set on it
// (C_railway::SetWagonEvent).
#pragma once

#include <cstdint>

#include "game/framework/actor.h"
#include "game/rail/railway.h"

class C_elevated_train : public C_railway {
public:
  C_elevated_train();
  ~C_elevated_train() override;
};

// The actor as an elevated train (type 30), or null.
inline C_elevated_train* AsElevatedTrain(C_actor* actor) {
  return actor && actor->type == kActorElevatedTrain ? static_cast<C_elevated_train*>(actor)
                                                     : nullptr;
}
inline const C_elevated_train* AsElevatedTrain(const C_actor* actor) {
  return actor && actor->type == kActorElevatedTrain ? static_cast<const C_elevated_train*>(actor)
                                                     : nullptr;
}
