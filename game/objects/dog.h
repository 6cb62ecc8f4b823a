// C_dog: a guard dog (actor type 21, "Dog").
#pragma once

#include "game/framework/actor.h"

class C_dog : public C_actor {
public:
  C_dog();
  ~C_dog() override;

  // Preloads the dog's motion files.
  static void LoadAnims();
};
