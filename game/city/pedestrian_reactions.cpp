// How a pedestrian takes a hit, a blow, a blast, fire or a car: pain, a
// knock-down, a jump away, death; flight and cowering; an armed figure who
// becomes an enemy with a gun; and what pedestrians say.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/ai/enemy.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/phys_object.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"
#include "platform/y3d_visual.h"

namespace {

constexpr float kReactPi = std::numbers::pi_v<float>;
// The gun an armed passer-by draws: the item and its rounds.
constexpr uint16_t kArmedItem = 10;
constexpr uint32_t kArmedRounds = 50;
constexpr uint32_t kArmedSpare = 300;

C_mission* ReactMission() { return g_game ? g_game->GetMission() : nullptr; }

bool PedIsPlayer(const C_actor* actor) {
  const C_mission* m = ReactMission();
  return m && actor && m->GetPlayer() == actor;
}

bool PedDrivenByPlayer(C_actor* actor) {
  C_car* car = AsCar(actor);
  return car && PedIsPlayer(car->GetSeatOccupant(0));
}

// The jump away from something coming along direction from `from`.
int32_t PedJumpAwayAnim(const S_vector& facing, const S_vector& direction, const S_vector& pos,
                     const S_vector* from) {
  // Compares the facing with the way the thing travels. Under 45 degrees it comes from behind
  // (324), over 135 degrees from the front (322), and between them the sign of the flat angle
  // picks the side.
  const float angle = facing.AngleTo(direction);
  int32_t id;
  if (angle < kReactPi * 0.25f)
    id = 324;
  else if (angle > kReactPi * 0.75f)
    id = 322;
  else
    id = AngleBetween2D(S_vector2(facing.x, facing.z), S_vector2(direction.x, direction.z)) > 0.0f
             ? 328
             : 326;
  // n is the flat perpendicular of the direction, and the sign tells on which side of the line of
  // travel the pedestrian stands. With direction (0, 0, 1), n is (-1, 0); standing at x = 2 with
  // `from` at x = 0 gives -2, so 322 becomes 323.
  if (from) {
    S_vector2 n(-direction.z, direction.x);
    Vec2Normalize(n);
    if (n.x * pos.x + n.y * pos.z - (n.x * from->x + n.y * from->z) < 0.0f) ++id;
  }
  return id;
}

}  // namespace

// ---- reactions ----

void C_pedestrian::React(int32_t type, const S_vector& direction, int32_t part, C_actor* attacker,
                         float amount) {
  // A killed pedestrian takes no more hits: its kill is reported once.
  if (health <= 0.0f) return;
  // An armed figure loses no health here: the blow is passed on to the enemy that takes its place.
  if (role == kPedestrianArmed) {
    TurnIntoEnemy(type, direction, part, attacker, amount);
    return;
  }
  C_mission* m = ReactMission();
  may_remark = 0;
  // Only a car that the player drives hurts by touching.
  if (type != 5 || PedDrivenByPlayer(attacker)) health -= amount;
  // What is left below 0.5 counts as death. 10 health less 9.6 leaves 0.4, which becomes -1 here
  // and exactly 0 further down, so the later tests on health agree.
  if (health < 0.5f) {
    health = -1.0f;
    UnfileVolume();
  }
  bool knock_down = type == 2;
  if (type == 0 && m && g_game && g_game->GetOptions().detail_level1 >= 1) {
    S_vector spray = direction + S_vector(RandomFloat(), RandomFloat(), RandomFloat()) * 0.3f;
    spray.Normalize();
    m->drops.Spawn(pos + S_vector(0, 1.0f, 0), spray * 3.0f, 1.0f, 0, 0);
  }
  // A touch above 16 knocks down, even when the driver is not the player and no health was taken.
  // A weaker one makes a survivor jump aside and ends the reaction here, while a dying figure goes
  // on to the death handling below.
  if (type == 5) {
    if (amount > 16.0f) {
      knock_down = true;
      if (C_car* car = AsCar(attacker)) hitting_car = car;
    } else if (health > 0.5f) {
      // A car can touch the figure again while it still moves from the last time; the running
      // motion is left to finish instead of being restarted.
      if (MotionPlays()) return;
      const S_vector from = attacker ? attacker->GetPos() : pos;
      anim_request = PedJumpAwayAnim(dir, direction, pos, attacker ? &from : nullptr);
      SetAnim();
      return;
    }
  }
  // Health is set to exactly 0 so that the test at the top turns away later hits. Kill events go
  // out only for the player, on foot or at the wheel, and only when the figure is a model with a
  // file name to report.
  if (health < 0.05f) {
    health = 0.0f;
    if (m && (PedIsPlayer(attacker) || PedDrivenByPlayer(attacker)) && model &&
        model->GetType() == Y3DFRAME_MODEL)
      m->SendKillEvents(static_cast<Y3D_model*>(model)->GetFileName());
    if (m) m->use_areas.Remove(&use_area);
  }
  // Clears what was queued before the new reaction is chosen; KnockDown may queue a follow-up of
  // its own, so this must come first.
  anim_state = 0;
  anim_next = 0;
  if (knock_down)
    KnockDown(direction);
  else
    HitAnimation(type, direction, part);
}

// A previous motion counts as well as the current one, so a figure still blending out of a motion
// is treated as busy.
bool C_pedestrian::MotionPlays() const {
  return anim && (anim->motion >= 0 || anim->prev_motion >= 0);
}

// direction is the way of the push, not the way to its source. The figure is turned in line with a
// push from behind or in front, so that the fall runs along it; a push from the side keeps the
// facing and picks 107 or 108. Health must already be final, because it decides between the
// animations for the living and the dead.
void C_pedestrian::KnockDown(const S_vector& direction) {
  DropHandProp();
  UnfileVolume();
  const bool alive = health > 0.0f;
  const float phi = direction.AngleTo(dir);
  if (phi < kReactPi * 0.25f) {
    // Pushed from behind: down on its face.
    volume_hold = 2;
    dir = direction;
    anim_request = alive ? 114 : (RandomInt(2) ? 113 : 112);
  } else {
    volume_hold = 3;
    if (phi > kReactPi * 0.75f) {
      dir = -direction;
      anim_request = 106;
    } else {
      anim_request =
          AngleBetween2D(S_vector2(dir.x, dir.z), S_vector2(direction.x, direction.z)) > 0.0f
              ? 107
              : 108;
    }
    // The falls 106 to 108 need a second animation on the ground: 111 for a survivor, 109 or 110
    // for the dead. The face-down fall above has none, as React has cleared anim_next.
    anim_next = alive ? 111 : (RandomInt(2) ? 110 : 109);
    anim_next_once = 1;
  }
  anim_once = 1;
  // A blast can push up or down. The height is dropped and the length restored, so the figure
  // stays upright when the model is turned.
  dir.y = 0.0f;
  dir.Normalize();
  if (model) {
    model->SetDir(dir, 0.0f);
    model->Update();
  }
}

// Chooses by state first, then by kind of hit: a dead figure gets a death animation whatever
// struck it, type 1 goes by side and angle, and other types go by body part. An angle below 90
// degrees means that the hit travels the way the figure faces, so it comes from behind.
void C_pedestrian::HitAnimation(int32_t type, const S_vector& direction, int32_t part) {
  const float angle = dir.AngleTo(direction);
  const bool left =
      AngleBetween2D(S_vector2(dir.x, dir.z), S_vector2(direction.x, direction.z)) > 0.0f;
  if (health <= 0.0f) {
    DropHandProp();
    anim_request = C_human::PickDeathAnim(part, cower_kind != 0, dir, direction);
  } else if (type == 1) {
    if (part != 6)
      anim_request = left ? 240 : 239;
    else if (angle < kReactPi * 0.25f)
      anim_request = 205;
    else if (angle > kReactPi * 0.75f)
      anim_request = 236;
    else
      anim_request = left ? 237 : 238;
  } else {
    switch (part) {
      case 1: anim_request = angle < kReactPi * 0.5f ? 197 : 196; break;
      case 2: anim_request = angle < kReactPi * 0.5f ? 199 : 198; break;
      case 3: anim_request = 200; break;
      case 4: anim_request = 201; break;
      case 6: anim_request = angle < kReactPi * 0.5f ? 205 : 204; break;
      default: anim_request = angle < kReactPi * 0.5f ? 203 : 202; break;
    }
  }
  anim_once = 1;
  // A blow frightens everybody round the victim.
  const S_vector at = pos;
  // The animation is chosen before this point because the alarm below can reach the victim too,
  // and Flee may clear the cower_kind that the choice of death animation depends on. Place and
  // voice are copied before the alarm for the cry after it.
  const int32_t my_voice = voice;
  if (type == 1) PedestriansFleeFrom(&at);
  PedestrianSay(my_voice, 85 + RandomInt(7), at, 1.0f, 25.0f, 0.4f, 0.3f);
}

// Each call renews the running and the flight time, but only the first one of a flight may turn
// the figure round. Without that early return, repeated alarms could send it back and forth
// between two nodes. Police and armed figures ignore the alarm.
void C_pedestrian::Flee() {
  if (role == kPedestrianPolice || role == kPedestrianPoliceB || role == kPedestrianArmed) return;
  running = 1;
  flight_time = 20000 + RandomInt(5000);
  if (fleeing) return;
  fleeing = 1;
  cower_kind = 0;
  C_walk_graph* graph = g_game ? g_game->GetWalkGraph() : nullptr;
  if (!graph || prev_node < 0 || static_cast<uint32_t>(prev_node) >= graph->GetNodeCount()) return;
  const S_vector back = graph->GetNodes()[static_cast<size_t>(prev_node)].Position();
  // Walking toward the danger: it turns back.
  if ((pos - g_pedestrian_danger_point).AngleTo(target - back) > kReactPi * 0.5f) {
    target = back;
    // The nodes are swapped before the width is read, so it belongs to the node now headed for.
    // The graph holds centimetres, path_width metres: 250 becomes 2.5.
    std::swap(node, prev_node);
    path_width = static_cast<float>(graph->GetNodes()[static_cast<size_t>(node)].width_cm) * 0.01f;
  }
}

void C_pedestrian::Cower(int32_t kind) {
  if (dead || health < 0.1f || kind < 1 || kind > 3) return;
  DropHandProp();
  cower_kind = static_cast<uint8_t>(kind);
  // Each kind has a pair of animations, one to start and one to follow: kind 1 uses 330 and 331,
  // kind 2 uses 333 and 334, kind 3 uses 336 and 337.
  anim_request = 327 + 3 * kind;
  anim_next = 328 + 3 * kind;
  anim_next_once = 0;
}

// Takes the prop out of the hand and makes it a loose body in the world. The record's reference is
// released on both paths and the pointer cleared, so a second call does nothing; KnockDown and
// HitAnimation can both call this freely.
void C_pedestrian::DropHandProp() {
  if (!hand_prop) return;
  C_mission* m = ReactMission();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene) {
    hand_prop->LinkTo(scene->GetPrimarySector(), 1);
    scene->SetFrameSector(hand_prop, hand_prop->GetWorldPos());
  }
  auto* object = new C_phys_object;
  if (m && object->SetFrame(hand_prop)) {
    S_rb_box_params params;
    params.mass = 5.0f;
    params.velocity = S_vector(0, -0.1f, 0);
    params.friction = 0.45f;
    object->UpdateBoundVolume(params);
    m->AddActor(object);
  } else {
    // Without a mission or a body nothing would make the prop fall, so it is switched off instead
    // of being left in the air.
    object->Release();
    hand_prop->SetOn(false);
  }
  if (anim) anim->StopOverlay(0.0f);
  hand_prop->Release();
  hand_prop = nullptr;
}

// Makes a separate model for a figure that is about to leave its record. Opacity is restored
// before duplicating, so a figure caught while fading is not copied half transparent. The caller
// owns the one reference returned. The effect has moved off the original by then, so a caller that
// gives up must attach it again if the pedestrian is to keep it.
Y3D_frame* CopyPedestrianFigure(C_pedestrian& p, bool keep_effect) {
  if (!p.model) return nullptr;
  if (p.base_visual) p.base_visual->SetOpacity(1.0f);
  C_mission* m = ReactMission();
  if (m) m->DetachFrameEffect(p.model, 0);
  Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!copy) return nullptr;
  if (copy->Duplicate(p.model) < 0) {
    copy->Release();
    return nullptr;
  }
  if (m && keep_effect) m->AttachFrameEffect(copy, 0, p.gender == 1 ? 3 : 2, nullptr, nullptr);
  SetFramePos(copy, p.pos);
  copy->SetDir(p.dir, 0.0f);
  copy->LinkTo(p.model->GetParent(), 0);
  copy->SetOn(true);
  copy->Update();
  if (Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr)
    scene->SetFrameSector(copy, copy->GetWorldPos());
  return copy;
}

void C_pedestrian::TurnIntoEnemy(int32_t type, const S_vector& direction, int32_t, C_actor* attacker,
                                 float amount) {
  C_mission* m = ReactMission();
  if (!m) return;
  Y3D_frame* copy = CopyPedestrianFigure(*this, false);
  if (!copy) return;
  auto* enemy = new C_enemy;
  // The enemy did not take the copy, so it is unlinked from the scene and released here, and the
  // pedestrian walks on.
  if (!enemy->SetFrame(copy)) {
    enemy->Release();
    copy->LinkTo(nullptr);
    copy->Release();
    return;
  }
  enemy->SetOwnsFrame(1);
  enemy->speech.voice = 12 + RandomInt(5);
  enemy->human_class = 16;
  enemy->city_armed = 1;
  enemy->params[kPedAiSetting1] = 200.0f;
  enemy->params[kPedAiSetting2] = 1.1f;
  enemy->params[kPedAiSetting3] = 1.0f;
  enemy->params[kPedAiSetting5] = 1.0f;
  m->AddActor(enemy);
  S_inventory_item gun;
  gun.item = kArmedItem;
  gun.ammo = kArmedRounds;
  gun.spare = kArmedSpare;
  enemy->inventory.AddItem(gun, false);
  enemy->UpdateWeaponModel();
  // Despawn deletes a record without owner, so a link to one would dangle. Only an owned record
  // can be brought back by ReturnPedestrianOfEnemy.
  if (owner) enemy->pedestrian_link = this;
  // Taken now, because pos may be gone after Despawn. From there on only locals and parameters may
  // be used.
  const S_vector point = pos + S_vector(0, 1.0f, 0);
  dbgPrintf("C_pedestrian::TurnIntoEnemy: an armed passer-by draws a gun at (%.1f, %.1f, %.1f)",
            pos.x, pos.y, pos.z);
  reserved = 1;
  Despawn();  // a record without owner is gone after this
  m->GetPoliceManager()->AddDisposableActor(enemy);
  // The hit that started the change now lands on the enemy with its full amount; the touch of a
  // car is dropped.
  if (type != 5) {
    const S_vector back = -direction;
    enemy->Hit(type, &direction, &point, &back, amount, attacker, 5, nullptr);
  }
}

// Puts the pedestrian back where its enemy stands. The link is cleared first, so a second call for
// the same actor does nothing. The reservation is lifted only while the mission runs, and a record
// without model or already walking is otherwise left alone.
void ReturnPedestrianOfEnemy(C_actor* actor) {
  C_human* h = AsHuman(actor);
  if (!h || !h->pedestrian_link) return;
  auto* p = static_cast<C_pedestrian*>(h->pedestrian_link);
  h->pedestrian_link = nullptr;
  C_mission* m = ReactMission();
  if (!m || !m->running || m->mission_done) return;
  p->reserved = 0;
  if (!p->model || p->active) return;
  SetFramePos(p->model, h->GetPos());
  S_vector facing = h->GetDir();
  facing.y = 0.0f;
  facing.Normalize();
  p->model->SetDir(facing, 0.0f);
  p->model->Update();
  p->SpawnAtFrame(true, false);
}

// ---- speech ----

void PedestrianSay(int32_t voice, int32_t line, const S_vector& at, float near_range,
                   float far_range, float c, float d) {
  // One timer serves the speech of all pedestrians. A line adds 500, so after starting from 0 no
  // other is spoken until the timer is back at 100 or below.
  if (!g_npc_talk || g_pedestrian_talk_timer > 100) return;
  C_mission* m = ReactMission();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!m || !camera) return;
  const S_vector cam = camera->GetWorldPos();
  const float dx = cam.x - at.x, dz = cam.z - at.z;
  // Measured on the ground plane only. With a range of 25, a camera 20 metres off along both axes
  // gives 800 against 625 and the line is dropped. The negated test also refuses a NaN distance.
  if (!(dx * dx + dz * dz <= far_range * far_range)) return;
  // Charged before the sound is looked up, so a line that has no recording still holds back the
  // next one.
  g_pedestrian_talk_timer += 500;
  if (line < 2 || voice < 0 || static_cast<uint32_t>(line - 2) >= g_voice_table.Count()) return;
  const uint32_t number = GetVoiceSound(static_cast<uint32_t>(line), static_cast<uint32_t>(voice));
  if (number == 0) return;
  char file[24];
  // Padded to eight digits: 1234 becomes 00001234.wav. Even the ten digits of the largest 32-bit
  // number fit the buffer with the ending.
  std::snprintf(file, sizeof(file), "%08lu.wav", static_cast<unsigned long>(number));
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_SOUND);
  if (!frame) return;
  if (g_sound_cache.Load(frame, file, 0, nullptr, nullptr) < 0) {
    frame->Release();
    return;
  }
  auto* sound = static_cast<Y3D_sound*>(frame);
  SetFramePos(sound, at);
  sound->Update();
  sound->SetSoundType(1);
  sound->SetRange(near_range, far_range, c, d);
  const S_profile_options& o = g_profile.Options();
  // Speech is set relative to the general sound volume. The 0.01 keeps the division defined when
  // that is 0, and the 0.05 leaves a faint voice when speech_volume is 0.
  sound->SetVolume(o.speech_volume / (o.sound_volume + 0.01f) * 0.95f + 0.05f);
  sound->SetLooping(0);
  sound->Play(1, 1);
  // The mission gets the sound together with the reference made here, so nothing is released on
  // this path.
  m->AddOneShotSound(sound);
}

void PedestrianAnswerPlayer(Y3D_frame* frame) {
  C_pedestrian* p = FindPedestrianByFrame(frame);
  if (!p) return;
  // A pedestrian that has already remarked answers from another set of lines. Otherwise this
  // answer uses up its chance of a remark.
  if (p->remarked) {
    PedestrianSay(p->voice, 170 + RandomInt(6), p->pos, 1.0f, 15.0f, 0.4f, 0.3f);
  } else {
    PedestrianSay(p->voice, 186 + RandomInt(7), p->pos, 1.0f, 15.0f, 0.4f, 0.3f);
    p->may_remark = 0;
  }
}
