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
  // The world's part of a sweep of C_actor::TestActors: the ticked actors,
  // the idle cars, the crowd and the road blocks. Lowers *best (fraction of
  // m) on a nearer hit and sets *hit; true when anything was hit.
  virtual bool SweepObstacles(C_actor* mover, const S_vector& s, const S_vector& m, float r,
                              float* best, C_actor** hit) {
    (void)mover, (void)s, (void)m, (void)r, (void)best, (void)hit;
    return false;
  }
  // The object reported for obstacles that are no actor (the crowd), or none.
  virtual C_actor* ObstacleStandIn() { return nullptr; }
  // An actor's tick moved it: sweeps later in the frame find it where it is.
  virtual void NoteActorMoved(C_actor* actor) { (void)actor; }
};

// A point swept from s along m against a sphere of radius r_total at centre:
// the entry fraction of m, 0 when s already touches it, or a negative value
// for no hit. The fraction is not limited to 1.
float SweepSphereFraction(const S_vector& s, const S_vector& m, float r_total,
                          const S_vector& centre);

// The world actors talk to; none before it registers.
C_actor_world* ActorWorld();
void SetActorWorld(C_actor_world* world);
