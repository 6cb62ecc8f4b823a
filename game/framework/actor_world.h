// What an actor needs of the world it lives in: new ids, the sector the
// camera is in, the scene, a note that an activity mode changed, and the
// recorder: its list of recorded actors, its playback time, its recorded
// animations and the camera pose a replay hands it. The world registers itself; without
// one, actors get id 0, no sector or scene, and nothing is noted.
#pragma once

#include <cstdint>

#include "platform/math3d.h"

class C_actor;
class Y3D_anim_set;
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
  // The recorder's playback time (ms).
  virtual int32_t RecorderPlayTime() = 0;
  // The recorded animation of that index, or none (no reference is given).
  virtual Y3D_anim_set* RecordedAnim(int32_t index) = 0;
  // A replayed actor's camera pose, for the recorder to apply.
  virtual void SetRecordedCameraPose(const S_vector& pos, const S_quat& rot) = 0;
};

// The world actors talk to; none before it registers.
C_actor_world* ActorWorld();
void SetActorWorld(C_actor_world* world);
