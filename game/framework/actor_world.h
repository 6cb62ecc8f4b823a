// What an actor needs of the world it lives in: new ids, the sector the
// camera is in, the scene, a note that an activity mode changed, and the
// recorder's list of recorded actors. The world registers itself; without
// one, actors get id 0, no sector or scene, and nothing is noted.
#pragma once

#include <cstdint>

class C_actor;
class Y3D_frame;
class Y3D_scene;

class C_actor_world {
public:
  virtual ~C_actor_world() = default;
  virtual int32_t NewActorId() = 0;
  virtual Y3D_frame* ActorCurrentSector() = 0;
  virtual Y3D_scene* ActorScene() = 0;
  virtual void NoteActorModeChange() = 0;
  // The recorder's track sizes of the actor's three sample kinds.
  virtual void RegisterRecordedActor(C_actor* actor, uint32_t size1, uint32_t size2,
                                     uint32_t size3) = 0;
  virtual void UnregisterRecordedActor(C_actor* actor) = 0;
};

// The world actors talk to; none before it registers.
C_actor_world* ActorWorld();
void SetActorWorld(C_actor_world* world);
