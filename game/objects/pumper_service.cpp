// The attendant's service and his states: whether he serves a car, the
// scene from the greeting to the walk back, his idling at home, the late
// step, and the pedestrian who stands in for him after a knock.
#include <algorithm>
#include <cmath>
#include <string>

#include "game/city/chase_manager.h"
#include "game/city/crowd.h"
#include "game/city/pedestrians.h"
#include "game/city/police_manager.h"
#include "game/framework/text_db.h"
#include "game/framework/vector_helpers.h"
#include "game/human/player.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/pumper.h"
#include "game/presentation/effects.h"
#include "game/presentation/game_camera.h"
#include "game/presentation/speech.h"
#include "game/ui/hud.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"

namespace {

// In radians this is 45 degrees. Beyond it Walk only turns on the spot; up to it he steps forward
// while he still turns.
constexpr float kPumperQuarterTurn = 0.7853982f;
constexpr uint16_t kPumperPathFlag = 0x0002;
constexpr uint32_t kPumperPuffMs = 7500;

C_mission* PumperServiceMission() { return g_game ? g_game->GetMission() : nullptr; }

const char* PumperName(const C_actor* a) { return a->GetFrame() ? a->GetFrame()->GetName() : ""; }

void ShowPumperRefusal(uint32_t text) {
  g_hud.ShowCenterMessage(g_text_db.FindText(text), kPumperMessageSeconds);
}

// The height is dropped so that a slope between two nodes neither tilts his facing nor counts
// towards the walking distance.
S_vector PumperFlatTo(const S_vector& from, const S_vector& to) {
  return S_vector(to.x - from.x, 0.0f, to.z - from.z);
}

}  // namespace

// The range test leans on the numeric order of the states: 2 to 10 belong to the scene, and so
// does 0, the walk both ways, while 1 (idle) lies between them and is left out. A state added or
// renumbered has to keep to this.
bool C_pumper::IsServing() const {
  return state == kPumperWalking || (state >= kPumperTurnBack && state <= kPumperAtPump);
}

// True implies that the mission and its player exist, which LockScene relies on when it fetches
// the player without a check of its own.
bool C_pumper::PlayerDrives(const C_car* car) const {
  const C_mission* m = PumperServiceMission();
  return car && m && m->GetPlayer() && car->GetSeatOccupant(0) == m->GetPlayer();
}

// ---- the service ----

int32_t C_pumper::CheckService(C_car* car) {
  Y3D_frame* mark = marker.Get();
  if (!mark || !car || !car->GetFrame() || IsGone()) return kPumperNotHere;
  Y3D_frame* car_frame = car->GetFrame();
  const S_vector at = mark->GetWorldPos();
  const S_vector filler = car->damage.fuel_point * car_frame->GetWorldMatrix();
  // The distance comes first and fails silently, so a car elsewhere in the city never brings up a
  // refusal text.
  if ((filler - at).Length() > kPumperFillerReach) return kPumperNotHere;
  C_mission* m = PumperServiceMission();
  const bool wanted = m && car->GetSeatOccupant(0) && m->GetPoliceManager()->IsPlayerWanted();
  if (wanted || (m && m->chase.IsChasing(car))) {
    ShowPumperRefusal(kPumperTextWanted);
    return kPumperRefuses;
  }
  // This measures the car's origin, not its filler. A car with the filler 5 m and the origin 4.5 m
  // from the marker passes the first test and is told here to stand properly.
  if ((car_frame->GetWorldPos() - at).Length() > kPumperCarReach) {
    ShowPumperRefusal(kPumperTextPlace);
    return kPumperRefuses;
  }
  // A car still rolling, forwards or backwards, is refused without a text, so nothing flashes up
  // while the driver is pulling in.
  if (std::fabs(car->GetVehicle().GetSpeed()) > kPumperStandingSpeed) return kPumperRefuses;
  S_vector along = mark->GetWorldMatrix().GetRow(2);
  along.Normalize();
  // The marker's z axis is compared in its own direction only, so a car parked the opposite way
  // round is refused as well.
  if (along.AngleTo(car_frame->GetWorldDir()) <= kPumperMaxAngle) return kPumperServes;
  ShowPumperRefusal(kPumperTextPlace);
  return kPumperRefuses;
}

bool C_pumper::Serve(C_car* car) {
  // Besides deciding, this shows the refusal text and guarantees the marker and the car's frame,
  // which the lines below use without testing them.
  if (CheckService(car) != kPumperServes) return false;
  state = kPumperGreets;
  Request(AnimRow(kPumperAnimBreath));
  Talk(false, kPumperGreetingLine);
  for (int i = 0; i < kPumperProps; ++i) SetProp(i, false);
  StopEffects();
  // The car turned along the marker and moved so that its filler stands at it.
  C_vehicle& v = car->GetVehicle();
  Y3D_frame* car_frame = car->GetFrame();
  v.SyncToFrame(0);
  S_vector along = marker.Get()->GetWorldMatrix().GetRow(2);
  along.Normalize();
  car_frame->SetDir(along, 0.0f);
  car_frame->Update();
  car->SetSpeed(0.0f, 0);
  v.SyncToFrame(0);
  const S_vector at = marker.Get()->GetWorldPos();
  // The filler is measured only after the car has been turned, because the turn swings it round
  // the car's origin. With the marker at x 10 and the filler at x 12.5 the car moves by -2.5; its
  // height stays as it was.
  const S_vector filler = car->damage.fuel_point * car_frame->GetWorldMatrix();
  S_vector p = car_frame->GetPos();
  p.x += at.x - filler.x;
  p.z += at.z - filler.z;
  SetFramePos(car_frame, p);
  car_frame->Update();
  car->SetSpeed(0.0f, 0);
  car->SetMode(kModeActive);
  LockScene(car, true);
  v.SetEngineOn(false, true);
  dbgPrintf("C_pumper::Serve(%s): serves %s, %.1f of %.1f in the tank", PumperName(this),
            PumperName(car), static_cast<double>(v.drive.fuel), static_cast<double>(v.drive.tank_size));
  return true;
}

// scene_held lets the camera push and the hold happen once per scene, so that ReleaseScene can
// undo them exactly once. The served car is noted even when the scene is already held.
void C_pumper::LockScene(C_car* car, bool hold) {
  served_car = car;
  if (scene_held) return;
  C_mission* m = PumperServiceMission();
  car->SetMode(kModeActive);
  // ReleaseScene lowers the hold counter whichever way hold was passed, so false fits only a car
  // whose counter is already raised.
  if (hold) car->AddLock(true);
  if (PlayerDrives(car))
    if (C_player* player = AsPlayer(m->GetPlayer())) {
      player->LockControls(true);
      player_locked = 1;
    }
  if (m) {
    C_game_camera* camera = m->GetCamera();
    camera->PushState();
    // Without the camera frame the camera stays with the car.
    if (Y3D_frame* from = camera_frame.Get()) {
      Y3D_frame* base = frame ? frame->FindChildFrame("base", Y3DMASK_ANY) : nullptr;
      camera->LookTo(from->GetWorldPos(), base ? base : frame);
    }
  }
  scene_held = 1;
}

// A null served_car is allowed here: the car's part is skipped, but the camera and the controls
// are still given back.
void C_pumper::ReleaseScene() {
  if (!scene_held) return;
  scene_held = 0;
  C_mission* m = PumperServiceMission();
  if (m) m->GetCamera()->PopState(false);
  if (C_car* car = served_car) {
    if (m) m->GetCamera()->SetCar(car);
    car->GetVehicle().SetEngineOn(true, true);
    car->AddLock(false);
  }
  // The flag decides, not PlayerDrives, because by now the car may be forgotten or the player no
  // longer in its seat.
  if (player_locked && m)
    if (C_player* player = AsPlayer(m->GetPlayer())) player->LockControls(false);
  player_locked = 0;
  served_car = nullptr;
}

void C_pumper::AbortService(const char* why) {
  dbgPrintf("C_pumper(%s): the service is given up, %s", PumperName(this), why);
  ReleaseScene();
  // ReleaseScene returns early when nothing was held and then leaves this pointer set, so it is
  // cleared here too.
  served_car = nullptr;
  pumping = 0;
  state = kPumperIdle;
  Request(AnimRow(kPumperAnimBreath));
  PlaceAtHome();
  GroundSnap();
}

void C_pumper::ForgetActor(const C_actor* actor) {
  if (!actor || actor != served_car) return;
  served_car = nullptr;  // nothing of the car may be touched any more
  if (IsServing()) AbortService("the car is gone");
}

// The slot kept in speech_slot is what Update polls to find the end of the line and move the scene
// on. If the player is to speak but is no human actor, no line starts and the slot becomes -1.
void C_pumper::Talk(bool player, int32_t line) {
  C_mission* m = PumperServiceMission();
  const int32_t slot = FindFreeSpeechSlot();
  if (player) {
    C_human* human = m ? AsHuman(m->GetPlayer()) : nullptr;
    if (!human) {
      speech_slot = -1;
      return;
    }
    SetSpeakerHuman(slot, human);
  } else {
    SetSpeakerFrame(slot, frame);
  }
  Speak(slot, line, 1, kSpeechKindPoint);
  speech_slot = slot;
}

// ---- the states ----

void C_pumper::NextWalkNode() {
  // Called when he has reached target_node. The node is the pump, home or a waypoint; for a
  // waypoint the pair previous_node and target_node moves one link further along the path.
  const C_walk_graph* g = Graph();
  if (!g || target_node < 0) return;
  const S_walk_node* nodes = g->GetNodes();
  const S_walk_node& at = nodes[target_node];
  if (at.id == pump_id) {
    state = kPumperAtPump;
    Request(AnimRow(kPumperAnimBreath));
    return;
  }
  if (at.id == home_id) {
    state = kPumperIdle;
    Request(AnimRow(kPumperAnimBreath));
    // After the swap the target is the neighbour he came from and home is the previous node. The
    // next service can therefore simply enter the walking state and he sets off in the right
    // direction.
    std::swap(previous_node, target_node);
    // Facing the way he will go next (the node he came from).
    if (target_node >= 0) {
      S_vector d = PumperFlatTo(pos, NodePos(target_node));
      if (d.LengthSquared() > 1e-8f) dir = d;
    }
    // This has to come before ReleaseScene, which clears served_car. The shift is one metre along
    // the car's own x axis, as the row is normalized first.
    if (C_car* car = served_car) {
      // The car rolls a little off the pump.
      C_vehicle& v = car->GetVehicle();
      Y3D_frame* car_frame = car->GetFrame();
      v.SyncToFrame(0);
      S_vector side = car_frame->GetWorldMatrix().GetRow(0);
      side.Normalize();
      SetFramePos(car_frame, car_frame->GetPos() + side);
      car_frame->Update();
      car->SetSpeed(0.0f, 0);
    }
    ReleaseScene();
    GroundSnap();
    return;
  }
  int32_t next = -1;
  // Links are tried from the last to the first, and the node he came from is skipped so that he
  // doesn't turn round midway. With links to 4, 7 and 9, coming from 9 and with 7 flagged, he
  // takes 7 and never looks at 4.
  for (size_t i = at.links.size(); i-- > 0;) {
    const uint32_t n = at.links[i].target;
    if (static_cast<int32_t>(n) == previous_node || n >= g->GetNodeCount()) continue;
    if (!(nodes[n].flags & kPumperPathFlag)) continue;
    next = static_cast<int32_t>(n);
    break;
  }
  previous_node = target_node;
  target_node = next;
  // A path that leads nowhere would hold the car and the player for good.
  if (next < 0) AbortService("his path ends before the pump or home");
}

// A service runs greeting, player's answer, walk, at the pump, refuelling, turn back, turned,
// talk, player's thanks, walk and idle. Update calls this when the current state has ended; the
// cases only choose the next state and set up its animation, voice, timer or counter.
void C_pumper::NextState() {
  switch (state) {
    case kPumperWalking: NextWalkNode(); break;
    case kPumperIdle:
      if (Random(2) == 0) {
        state = kPumperLightUp;
        // Three to five puffs; the bored branch below takes one to three fidgets and a first pause
        // of 1000 to 3999 ms.
        counter = static_cast<uint8_t>(Random(3) + 3);
        Request(kPumperAnimLightUp);
      } else {
        state = kPumperBored;
        counter = static_cast<uint8_t>(Random(3) + 1);
        state_limit = static_cast<uint32_t>(Random(3000)) + 1000;
        Request(kPumperAnimStanding);
      }
      break;
    case kPumperTurnBack:
      state = kPumperTurned;
      Request(AnimRow(kPumperAnimBreath));
      break;
    case kPumperUnused: break;
    case kPumperTurned:
      state = kPumperTalks;
      Request(AnimRow(kPumperAnimBreath));
      Talk(false, static_cast<int32_t>(voice));
      break;
    case kPumperRefuelling:
      state = kPumperTurnBack;
      Request(kPumperAnimTurn, 0, 1);
      break;
    case kPumperTalks:
      state = kPumperPlayerThanks;
      Talk(true, kPumperThanksLine);
      break;
    case kPumperGreets:
      state = kPumperPlayerAnswers;
      Talk(true, kPumperAnswerLine);
      break;
    case kPumperPlayerAnswers: state = kPumperWalking; break;
    case kPumperPlayerThanks:
      // He stands on the pump node, which is still the target. Without the swap Walk would arrive
      // at once and NextWalkNode would start the refuelling again; with it he returns by the node
      // he came from.
      std::swap(previous_node, target_node);
      state = kPumperWalking;
      play_once = motion = 0;
      break;
    case kPumperAtPump:
      state = kPumperRefuelling;
      Request(AnimRow(kPumperAnimRefuel), 1, 0);
      if (served_car) {
        const S_vehicle_drive_state& d = served_car->GetVehicle().drive;
        // The missing fuel is spread over the pumping time: 45 units missing over 9000 ms give
        // 0.005 per ms, so a 40 ms step adds 0.2. The rate is fixed here, before any fuel flows.
        pumping_rate = (d.tank_size - d.fuel) / static_cast<float>(pumping_ms);
      }
      if (Y3D_frame* h = hose.Get()) {
        // The hose starts from its first frame together with his own animation; from then on
        // Update ticks it alongside.
        static_cast<Y3D_model*>(h)->SetAnimTime(0, 0);
        h->Tick(0);
      }
      break;
    case kPumperFidget:
      state = kPumperBored;
      state_limit = static_cast<uint32_t>(Random(3000)) + 1000;
      Request(kPumperAnimStanding);
      break;
    case kPumperBored:
      // The nested call goes one level deep and ends in idle, without requesting the throw-away
      // animation. A counter of 2 gives pause, fidget, pause, fidget, pause, idle.
      if (counter == 0) {
        state = kPumperThrowAway;  // the same follow-up as a stub thrown away
        NextState();
        break;
      }
      --counter;
      state = kPumperFidget;
      switch (Random(3)) {
        case 0: Request(kPumperAnimBored1, 1, 1); break;
        case 1: Request(kPumperAnimBored2, 1, 1); break;
        default: Request(kPumperAnimBored3, 1, 0); break;
      }
      break;
    case kPumperSmoking:
      // The counter is tested before each puff, so a count of 3 gives three puffs and four pauses
      // before the stub is thrown away.
      if (counter == 0) {
        state = kPumperThrowAway;
        Request(kPumperAnimThrowAway);
      } else {
        --counter;
        state = kPumperPuff;
        Request(kPumperAnimPuff, 1, 0);
      }
      break;
    case kPumperPuff:
    case kPumperLightUp:
      state = kPumperSmoking;
      // Lighting up and puffing take no part in the timer, so it is cleared to make each pause a
      // full 7500 ms.
      state_ms = 0;
      state_limit = kPumperPuffMs;
      Request(kPumperAnimSmoking);
      break;
    case kPumperThrowAway:
      state = kPumperIdle;
      state_ms = 0;
      state_limit = static_cast<uint32_t>(Random(3000)) + 1000;
      Request(AnimRow(kPumperAnimBreath));
      break;
    default: break;
  }
}

// Changes only pos and dir; UpdateLate carries them over to the model. Height is left to
// GroundSnap.
void C_pumper::Walk(int32_t dt_ms) {
  if (target_node < 0) return;
  const S_vector to = PumperFlatTo(pos, NodePos(target_node));
  const float angle = AngleBetween2D(S_vector2(dir), S_vector2(to));
  if (angle > kPumperQuarterTurn) Request(AnimRow(kPumperAnimLeft));
  if (angle < -kPumperQuarterTurn) Request(AnimRow(kPumperAnimRight));
  // He turns at one radian per second, so a 40 ms step turns him by at most 0.04. A smaller
  // remaining angle is closed in one go below, which keeps him from swinging to and fro around the
  // heading.
  const float turn = static_cast<float>(dt_ms) * 0.001f;
  if (std::fabs(angle) > turn) {
    RotateYFlat(dir, angle > 0.0f ? turn : -turn);
  } else if (to.LengthSquared() > 1e-8f) {
    // The vector goes in unnormalized, so dir can have any length above zero and only its
    // direction counts. At the node itself the old facing is kept.
    dir = to;
  }
  if (std::fabs(angle) > kPumperQuarterTurn) return;
  Request(AnimRow(kPumperAnimWalk));
  const float step = static_cast<float>(dt_ms) * 0.001f * walk_speed;
  const float distance = to.Length();
  // Reaching the node within this step puts him exactly on it, so he can't overshoot; at 2 m/s and
  // 40 ms a step is 0.08 m. It also catches a distance of zero before the division below.
  if (distance <= step) {
    const S_vector at = NodePos(target_node);
    pos.x = at.x;
    pos.z = at.z;
    NextState();
  } else {
    pos += to * (step / distance);
  }
}

void C_pumper::Update(int32_t dt_ms) {
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  switch (state) {
    case kPumperWalking: Walk(dt_ms); break;
    case kPumperIdle:
    case kPumperBored:
    case kPumperSmoking:
      state_ms += dt;
      if (state_ms > state_limit) {
        // The overshoot is carried into the next wait: 1250 ms against a limit of 1200 leaves 50.
        // It must be subtracted before NextState, which may set a new limit.
        state_ms -= state_limit;
        NextState();
      }
      break;
    case kPumperTurnBack:
    case kPumperUnused:
    case kPumperFidget:
    case kPumperPuff:
    case kPumperLightUp:
    case kPumperThrowAway:
      if (AnimAtEnd()) NextState();
      break;
    case kPumperTurned:
    case kPumperAtPump: NextState(); break;
    case kPumperRefuelling:
      if (Y3D_frame* h = hose.Get()) h->Tick(dt_ms);
      if (AnimAtEnd()) NextState();
      // Fuel flows only while the pumping flag is set, not for the whole refuelling animation.
      if (pumping && served_car) {
        C_vehicle& v = served_car->GetVehicle();
        v.SetFuel(v.drive.fuel + static_cast<float>(dt) * pumping_rate);
      }
      break;
    case kPumperTalks:
    case kPumperGreets:
    case kPumperPlayerAnswers:
    case kPumperPlayerThanks:
      if (!IsSpeaking(speech_slot)) NextState();
      break;
    case kPumperGone: ComeBack(); return;
    default: break;
  }
  if (state == kPumperGone) return;
  // Applied after the state step, so an animation requested by a state change above is taken up in
  // the same update.
  ApplyAnim(0.0f);
  if (anim.IsBusy()) anim.Update(dt_ms);
  if (frame) frame->Tick(dt_ms);
}

void C_pumper::UpdateLate(int32_t dt_ms) {
  const uint32_t dt = static_cast<uint32_t>(std::max(dt_ms, 0));
  // 1. A destroyed pump: the hose goes, and so does he.
  if (Y3D_frame* p = pump.Get(); p && !p->IsOn()) {
    if (Y3D_frame* h = hose.Get()) h->SetOn(false);
    // During a service BecomePedestrian refuses and leaves the state alone. As this test runs in
    // each late step, he goes as soon as the service is over.
    if (!IsGone()) BecomePedestrian();
  }
  // 2. The model where he stands.
  if (state != kPumperGone && frame) {
    SetFramePos(frame, pos);
    if (dir.LengthSquared() > 1e-8f) frame->SetDir(dir, 0.0f);
    frame->Update();
  }
  // 3. Feet on the ground now and then.
  snap_ms += dt;
  // A new interval of 100 to 199 ms is drawn each time, so the ground is not probed in every step.
  if (snap_ms > snap_limit) {
    snap_ms = 0;
    snap_limit = static_cast<uint32_t>(Random(100)) + 100;
    GroundSnap();
  }
  // 4. The volumes follow the model.
  if (volumes_in && frame) {
    world_copy = frame->GetWorldMatrix();
    // The middle of the model's local box, taken into the world: heights from 0 to 1.8 put the
    // centre 0.9 above the model's origin.
    const S_vector centre = (frame->hr_box.min + (frame->hr_box.max - frame->hr_box.min) * 0.5f) *
                            world_copy;
    sphere_volume.centre = box_volume.centre = centre;
    world_inverse = world_copy.Inverse();
    // While he is held the centres are still kept current, but the collision world is not told.
    if (mode != kModeHeld)
      if (C_collision_world* w = CollWorld()) {
        w->UpdateObject(&sphere_volume);
        w->UpdateObject(&box_volume);
      }
  }
  // 5. The smoke and the mouth's cigarette last a while.
  for (int slot : {1, 2}) {
    if (effect_ids[slot] == -1) continue;
    effect_ms += dt;
    if (effect_ms > effect_limit) StopEffect(slot);
  }
}

// ---- knocked over: a pedestrian in his place ----

Y3D_frame* C_pumper::BecomePedestrian() {
  // Callers must expect null both for this refusal and for a pedestrian that could not be made;
  // only in the second case is he gone.
  if (IsServing() || !frame) return nullptr;
  state = kPumperGone;
  for (int i = 0; i < kPumperProps; ++i) SetProp(i, false);
  StopEffects();
  Y3D_frame* copy = Y3DNewFrame(Y3DFRAME_MODEL);
  // A failed copy doesn't stop the change: he still disappears, just without a pedestrian in his
  // place.
  if (copy && Y3D_FAILED(copy->Duplicate(frame))) {
    copy->Release();
    copy = nullptr;
  }
  if (copy) {
    copy->SetUserData(nullptr);
    copy->SetName((std::string(frame->GetName()) + "_pedestrian").c_str());
    SetFramePos(copy, frame->GetPos());
    S_quat q = frame->rot;
    q.Normalize();
    SetFrameRot(copy, q);
    if (Y3D_frame* parent = frame->GetParent()) copy->LinkTo(parent, 0);
    copy->Update();
    SpawnPedestrianAtFrame(copy, 0);
    PedestrianAtFrameFlee(copy);
  }
  // The model is only switched off. ComeBack measures the camera's distance from it and switches
  // the same frame on again.
  frame->SetOn(false);
  RemoveVolumes();
  ParkSounds();
  dbgPrintf("C_pumper(%s): knocked over, a pedestrian flees in his place", PumperName(this));
  Y3D_frame* spawned = copy && FindPedestrianByFrame(copy) ? copy : nullptr;
  // The population holds the model now; one it did not take goes.
  if (copy && !spawned) copy->LinkTo(nullptr);
  // This drops the reference from Y3DNewFrame, so the returned pointer is borrowed from the
  // population and the caller must not release it.
  if (copy) copy->Release();
  return spawned;
}

bool C_pumper::OnContact(C_actor* other, const S_vector&, const S_vector& vec, const S_vector&,
                         float, int32_t) {
  // The served car is let through separately, so its touch does not knock him over even when
  // IsServing is false.
  if (IsGone() || IsServing() || (other && other == served_car)) return false;
  Y3D_frame* spawned = BecomePedestrian();
  C_mission* m = PumperServiceMission();
  // The knock is handed on to the new pedestrian, so the contact that removed the attendant also
  // acts on the figure now standing there.
  if (spawned && m && m->crowd) m->crowd->ContactPedestrian(other, vec, FindPedestrianByFrame(spawned));
  return true;
}

bool C_pumper::Hit(int32_t kind, const S_vector* hit_dir, const S_vector* point,
                   const S_vector* normal, float amount, C_actor* attacker, int32_t part,
                   Y3D_frame*) {
  if (IsGone() || IsServing()) return false;
  Y3D_frame* spawned = BecomePedestrian();
  C_mission* m = PumperServiceMission();
  if (spawned && m && m->crowd)
    m->crowd->Hit(kind, hit_dir, point, normal, amount, attacker, part, spawned);
  // The hit counts as handled once he has gone, even if no pedestrian could be spawned to receive
  // it.
  return true;
}

void C_pumper::ComeBack() {
  Y3D_frame* p = pump.Get();
  C_mission* m = PumperServiceMission();
  Y3D_frame* cam = m ? m->GetCamera()->GetFrame() : nullptr;
  // Tried in every update while he is gone. A pump that is switched off keeps him away however far
  // the camera is.
  if (!p || !p->IsOn() || !cam || !frame) return;
  // Squares are compared to save the root: 150 m gives 22500 and he stays away, 201 m gives 40401
  // and he returns. UpdateLate doesn't move the model while he is gone, so this is the distance to
  // where he was knocked over.
  if ((cam->GetWorldPos() - frame->GetWorldPos()).LengthSquared() <= kPumperReturnDistance2) return;
  state = kPumperIdle;
  Request(AnimRow(kPumperAnimBreath));
  PlaceAtHome();
  frame->SetOn(true);
  // The model is placed at home before the volumes are made again, so they don't start out where
  // he was knocked over. MakeVolumes and MakeSounds are the counterparts of what BecomePedestrian
  // removed and parked.
  SetFramePos(frame, pos);
  if (dir.LengthSquared() > 1e-8f) frame->SetDir(dir, 0.0f);
  frame->Update();
  MakeVolumes();
  snap_ms = 0;
  snap_limit = static_cast<uint32_t>(Random(100)) + 100;
  MakeSounds();
  GroundSnap();
  dbgPrintf("C_pumper(%s): back at his pump", PumperName(this));
}
