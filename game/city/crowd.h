// The mission's crowd object (actor type 19): the one actor that stands for
// every pedestrian, so that cars bump into them, shots and blows meet them and
// sweeps and path planning go round them as they do with actors. Each
// pedestrian's volume names it as owner; it hands what meets a pedestrian to
// that record. It is never ticked and never saved.
#pragma once

#include "game/framework/actor.h"

class C_pedestrian;

// Squared contact speed above which a pedestrian struck by something cries out.
inline constexpr float kCrowdLoudContact2 = 25.0f;
inline constexpr int32_t kCrowdContactSound = 184;
// Squared camera distance from which a struck pedestrian out of the camera's
// sector is simply taken off the street.
inline constexpr float kCrowdQuietRemoval2 = 400.0f;
// A sweep meets a pedestrian this much beyond its own radius.
inline constexpr float kCrowdBodyRadius = 1.2f;
inline constexpr float kCrowdOutline = 0.7f;

class C_crowd : public C_actor {
public:
  C_crowd();
  ~C_crowd() override;

  void GameInit() override;
  // The pedestrian nearest the contact point is the one touched.
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                 const S_vector& normal, float mass, int32_t word) override;
  // hit_frame is the pedestrian's model.
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  // The earliest contact time of the sweep with a standing pedestrian.
  bool TestObstacle(C_actor* mover, float sx, float sy, float sz, float mx, float my, float mz,
                    float r, float* out_f, C_actor** out_hit) override;
  // Four points 0.7 m round the frame (a pedestrian's model).
  bool GetObstacleOutline(std::vector<S_vector2>& out, Y3D_frame* frame) override;

  // The other actor touches the pedestrian with that velocity.
  bool ContactPedestrian(C_actor* other, const S_vector& velocity, C_pedestrian* p);
};

// Whether sweeps (traffic and AI drivers looking ahead) meet pedestrians.
// Off: a car that waits for a pedestrian in its lane stands in the street,
// where the player's car runs into it; pedestrians step out of a car's way
// themselves.
extern uint8_t g_crowd_blocks_sweeps;
