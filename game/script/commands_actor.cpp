// Bodies of the script commands on actors and physics: finding actors,
// placing them, distances and angles, physical objects and questions to the
// collision world and to sector frames.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/city/police_manager.h"
#include "game/framework/actor.h"
#include "game/framework/kstring.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/navigation/collision_world.h"
#include "game/objects/phys_object.h"
#include "game/objects/rigid_body.h"
#include "game/script/commands.h"
#include "game/script/opcodes.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

namespace {

// Radians to degrees for ActorCmdAngle: 1.5708 comes out as about 90.
constexpr float kActorCmdRadToDeg = 57.295776f;
// Engine frame types the sector questions accept.
constexpr uint32_t kActorCmdSectorFrame = 5;
// ActorCmdPointIn casts a frame of this type to Y3D_volume, so the value and the class belong
// together.
constexpr uint32_t kActorCmdVolumeFrame = 14;
// Static collision elements of a frame that DISABLECOLLS switches off.
constexpr uint32_t kActorCmdDisabledColl = 0x20;

// The frame name that makes FINDACTOR beep (a leftover debugging aid).
constexpr const char* kActorCmdBeepFrame = "chcipnuti chlapka";

// Compares the whole name, case included. A null actor or one without a frame matches nothing, so
// the searches can pass their list entries in unchecked.
bool ActorCmdNameIs(const C_actor* actor, const char* name) {
  return actor && actor->GetFrame() && std::strcmp(actor->GetFrame()->GetName(), name) == 0;
}

// Three consecutive float variables starting at index; null when any lies outside.
float* ActorCmdVec(C_program& p, int32_t index) {
  // Checking both ends is enough, since the variable between them then lies in range too: with 10
  // variables, index 7 passes (7, 8, 9) and index 8 fails.
  if (index < 0 || !p.IsFltIndex(index + 2)) return nullptr;
  return &p.flt[index];
}

// The system's default beep: nothing to sound on this platform.
void ActorCmdBeep() {}

// Settles an actor after a script moved it: the car's simulation and seats
// follow the frame, and the scene learns the frame's sector.
void ActorCmdSettle(C_actor& actor) {
  if (C_car* car = AsCar(&actor)) {
    // The frame is the source here and the simulation follows it, so callers move and update the
    // frame before they settle the actor.
    car->GetVehicle().SyncToFrame(0);
    car->AfterPlacement();
  }
  Y3D_frame* frame = actor.GetFrame();
  Y3D_scene* scene = CommandScene();
  // The sector is looked up 0.5 above the frame's origin, so an origin lying right on a floor is
  // not tested on the boundary itself.
  if (frame && scene)
    scene->SetFrameSector(frame, frame->GetWorldPos() + S_vector{0.0f, 0.5f, 0.0f});
}

// Looks for a frame name in the game's actors, then at the player's car and the player, then in
// the list of all actors. Both lists are walked from the end, so of several actors with one name
// the last in the list wins. When nothing matches, the result variable keeps what it held.
void ActorCmdFind(C_program& p, const S_script_args& args) {
  C_actor* owner = p.GetOwner();
  if (owner && owner->GetFrame() && EqualNoCase(owner->GetFrame()->GetName(), kActorCmdBeepFrame))
    ActorCmdBeep();
  const int32_t result = args.a[0].i;
  if (!p.IsActIndex(result)) return;
  const char* name = args.a[1].text.c_str();
  // A name left out or empty asks for the program's own actor, which can be null.
  if (args.count < 2 || name[0] == '\0') {
    p.act[result] = owner;
    return;
  }
  if (g_game) {
    const std::vector<C_actor*>& actors = g_game->GetActors();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it)
      if (ActorCmdNameIs(*it, name)) {
        p.act[result] = *it;
        return;
      }
  }
  // The player's car and the player: a match is kept, yet the live actors may
  // still give another.
  if (C_mission* mission = CommandMission()) {
    C_actor* player = mission->GetPlayer();
    C_human* human = AsHuman(player);
    // Stays null when the player is no human or has no car; ActorCmdNameIs then simply says no and
    // the player is tried.
    C_actor* player_car = human ? human->GetCar() : nullptr;
    if (ActorCmdNameIs(player_car, name))
      p.act[result] = player_car;
    else if (ActorCmdNameIs(player, name))
      p.act[result] = player;
  }
  const std::vector<C_actor*>& all = GetAllActors();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (ActorCmdNameIs(*it, name)) {
      p.act[result] = *it;
      return;
    }
}

void ActorCmdSetState(C_program& p, const S_script_args& args) {
  C_actor* target = nullptr;
  // An invalid index does not end this command: it stands for the program's owner. A valid index
  // whose variable is empty does nothing.
  if (p.IsActIndex(args.a[0].i)) {
    target = p.act[args.a[0].i];
  } else {
    target = p.GetOwner();
  }
  if (!target) return;
  // The word: ACTIVE 1, INACTIVE 2, anything else 0.
  switch (args.a[1].i) {
    case 1: target->SetMode(kModeActive); break;
    case 2: target->SetMode(kModeIdle); break;
    default: target->SetMode(kModeHeld); break;
  }
}

void ActorCmdDistance(C_program& p, const S_script_args& args) {
  const int32_t result = args.a[2].i;
  if (!p.IsFltIndex(result)) return;
  // Written before the actors are checked, so a missing actor or frame reads as 0 and not as the
  // distance of an earlier run.
  p.flt[result] = 0.0f;
  C_actor* a = p.GetAct(args.a[0].i);
  C_actor* b = p.GetAct(args.a[1].i);
  if (!a || !b || !a->GetFrame() || !b->GetFrame()) return;
  float d = (b->GetFrame()->GetWorldPos() - a->GetFrame()->GetWorldPos()).Length();
  // With the fourth argument set, the sign tells whether the second actor is dead: 12.5 becomes
  // -12.5. The floor of 0.1 keeps the sign readable when the two stand together, so 0.03 becomes
  // -0.1 and 0 does not turn into a minus zero.
  if (args.a[3].i != 0 && b->IsDead()) {
    if (d < 0.1f) d = 0.1f;
    d = -d;
  }
  p.flt[result] = d;
}

void ActorCmdDisableColls(C_program& p, const S_script_args& args) {
  Y3D_frame* frame = p.GetFrm(args.a[0].i);
  C_collision_world* world = CollWorld();
  if (!frame || !world) return;
  std::vector<S_coll_element*> elements;
  world->GetFrameElements(frame, elements);
  // The list holds pointers, so the bit lands on the elements themselves; their other flags stay
  // as they were.
  for (S_coll_element* element : elements) element->flags |= kActorCmdDisabledColl;
}

void ActorCmdSetDir(C_program& p, const S_script_args& args) {
  C_actor* actor = p.GetAct(args.a[0].i);
  Y3D_frame* target = p.GetFrm(args.a[1].i);
  if (!actor || !target || !actor->GetFrame()) return;
  Y3D_frame* frame = actor->GetFrame();
  // The vector runs from the actor to the target, height included: from (0, 0, 0) to (3, 0, 4) the
  // length is 5 and the direction (0.6, 0, 0.8). Two frames on one spot give a zero vector, which
  // NormalizeActorCmdDir turns into (0, 1, 0).
  actor->SetDir(NormalizeActorCmdDir(target->GetWorldPos() - frame->GetWorldPos()));
  frame->SetDir(actor->GetDir(), 0.0f);
  // Has to come before the settling, which reads the frame's world position and lets a car follow
  // the frame.
  frame->Update();
  ActorCmdSettle(*actor);
}

void ActorCmdSetPos(C_program& p, const S_script_args& args) {
  C_actor* actor = p.GetAct(args.a[0].i);
  Y3D_frame* target = p.GetFrm(args.a[1].i);
  if (!actor || !target || !actor->GetFrame()) return;
  Y3D_frame* frame = actor->GetFrame();
  // The target's world position goes to the actor first and the frame takes it from there, so the
  // two agree. The direction is left alone; ActorCmdSetPlacement moves both.
  actor->SetPos(target->GetWorldPos());
  SetFramePos(frame, actor->GetPos());
  frame->Update();
  if (Y3D_scene* scene = CommandScene()) scene->UpdateFrame(frame);
  ActorCmdSettle(*actor);
}

void ActorCmdSetPlacement(C_program& p, const S_script_args& args) {
  C_actor* actor = p.GetAct(args.a[0].i);
  Y3D_frame* target = p.GetFrm(args.a[1].i);
  if (!actor || !target) return;
  // A player or enemy who has a car leaves it at the target; none of the steps below run for that
  // actor.
  if (C_human* human = AsPlayerOrEnemy(actor); human && human->GetCar()) {
    human->LeaveCarAt(target);
    return;
  }
  Y3D_frame* frame = actor->GetFrame();
  if (!frame) return;
  actor->SetPos(target->GetWorldPos());
  // The target's direction is taken as it is, without the normalizing that ActorCmdSetDir needs
  // for a difference of two positions.
  actor->SetDir(target->GetWorldDir());
  SetFramePos(frame, actor->GetPos());
  frame->SetDir(actor->GetDir(), 0.0f);
  frame->Update();
  Y3D_scene* scene = CommandScene();
  if (scene) scene->UpdateFrame(frame);
  // From here on the work is that of ActorCmdSettle, with the human's animation reset put in
  // before the sector is set.
  if (C_car* car = AsCar(actor)) {
    car->GetVehicle().SyncToFrame(0);
    car->AfterPlacement();
  }
  if (C_human* human = AsPlayerOrEnemy(actor)) {
    // The animation state from the old place is dropped, so the human starts afresh at the new
    // one.
    human->anim.root_moved = 0;
    human->anim.anim_player.Reset();
  }
  if (scene) scene->SetFrameSector(frame, frame->GetWorldPos() + S_vector{0.0f, 0.5f, 0.0f});
}

void ActorCmdUpdatePlacement(C_program& p, const S_script_args& args) {
  C_actor* actor = p.GetAct(args.a[0].i);
  if (!actor || !actor->GetFrame()) return;
  Y3D_frame* frame = actor->GetFrame();
  // The other way round from the placement commands above: the frame is the source and the actor
  // follows. The frame's own position and direction are read here, not the world ones.
  actor->SetPos(frame->GetPos());
  actor->SetDir(frame->GetDir());
}

void ActorCmdFindNear(C_program& p, const S_script_args& args) {
  C_actor* from = p.GetAct(args.a[0].i);
  const int32_t result = args.a[1].i;
  if (!from || !from->GetFrame() || !p.IsActIndex(result)) return;
  // By now the starting actor has been read from its variable, so a script may name the same
  // variable for the start and the result.
  p.act[result] = nullptr;
  const S_vector origin = from->GetFrame()->GetWorldPos();
  float best = std::numeric_limits<float>::max();
  C_actor* nearest = nullptr;
  const std::vector<C_actor*>& all = GetAllActors();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    C_actor* candidate = *it;
    // The program's own actor is left out so that a script looking for others does not find
    // itself. An actor whose recording state equals kRecRecording is passed over as well.
    if (!candidate || candidate->type != args.a[2].i || !candidate->GetFrame() ||
        candidate->rec_flags == kRecRecording || candidate == p.GetOwner())
      continue;
    const S_vector d = candidate->GetFrame()->GetWorldPos() - origin;
    // Squared distances order actors just as distances do and save the square root: 3 and 4
    // compare as 9 and 16.
    const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Strictly less, so at equal distance the first one met stays, which is the later one in the
    // list.
    if (sq < best) {
      best = sq;
      nearest = candidate;
    }
  }
  // Still null when no candidate passed the checks.
  p.act[result] = nearest;
}

void ActorCmdAngle(C_program& p, const S_script_args& args) {
  C_actor* a = p.GetAct(args.a[0].i);
  C_actor* b = p.GetAct(args.a[1].i);
  if (!a || !b || !p.IsFltIndex(args.a[2].i)) return;
  S_vector facing, pa, pb;
  a->GetWorldDir(&facing);
  a->GetWorldPos(&pa);
  b->GetWorldPos(&pb);
  // The angle lies between the first actor's facing and the line from it to the second, so
  // swapping the actors changes the result; where the second one faces does not matter.
  p.flt[args.a[2].i] = facing.AngleTo(pb - pa) * kActorCmdRadToDeg;
}

void ActorCmdCreatePhysical(C_program& p, const S_script_args& args) {
  Y3D_frame* frame = p.GetFrm(args.a[0].i);
  C_mission* mission = CommandMission();
  if (!frame || !mission || !g_game) return;
  C_actor* actor = g_game->CreateActor(kActorPhysObject);
  if (!actor) return;
  // The actor is not in the mission yet, so a failure here only has to release it.
  if (!actor->SetFrame(frame)) {
    actor->Release();
    return;
  }
  C_rigid_body* body = static_cast<C_rigid_body*>(actor);
  // A mass under 1 is raised to 1, which keeps zero and negative masses out of the body: 0.3
  // becomes 1, 25 stays 25.
  const float mass = args.a[3].f < 1.0f ? 1.0f : args.a[3].f;
  S_rb_box_params params;
  params.mass = mass;
  // The third argument is a downward speed: 5 gives a starting velocity of (0, -5, 0).
  params.velocity = S_vector{0.0f, -args.a[2].f, 0.0f};
  params.friction = 0.45f;
  body->UpdateBoundVolume(params);
  mission->AddActor(actor);
  if (args.a[1].i != 0) {
    // Each draw is stretched from 0..1 to -1..1, so 0.25 gives -0.5. The order z, y, x matters:
    // another order gives other points from the same random sequence.
    const float z = 2.0f * RandomFloat() - 1.0f;
    const float y = 2.0f * RandomFloat() - 1.0f;
    const float x = 2.0f * RandomFloat() - 1.0f;
    // The push grows with the mass, so light and heavy bodies gain the same small speed: at mass
    // 50 it is 0.5, and 0.5 / 50 is 0.01. The random point lets it turn the body as well.
    body->ApplyImpulse(S_vector{0.0f, mass * 0.01f, 0.0f}, S_vector{x, y, z});
  }
}

// Unlinks and lets go of a frame the command made.
void ActorCmdDropFrame(Y3D_frame* frame) {
  // The link goes first, while the frame is still held, so the parent is not left with a frame
  // that has been let go.
  frame->LinkTo(nullptr);
  frame->Release();
}

// A new actor on a fresh load of the source's model beside it ("<name>D"); a
// plain actor, or one of the source's kind.
void ActorCmdDuplicate(C_program& p, const S_script_args& args) {
  C_actor* source = p.GetAct(args.a[0].i);
  const int32_t result = args.a[1].i;
  if (!source || !p.IsActIndex(result)) return;
  // Every failure after this line leaves the variable null, which tells the script that no copy
  // was made.
  p.act[result] = nullptr;
  Y3D_frame* src = source->GetFrame();
  C_mission* mission = CommandMission();
  if (!src || src->GetType() != Y3DFRAME_MODEL || !mission || !g_game) return;
  std::string file = static_cast<Y3D_model*>(src)->GetFileName();
  // Keeps what follows the last backslash: a path of two folders and a file name is cut to the
  // file name, and a name without a backslash stays whole.
  if (const size_t slash = file.rfind('\\'); slash != std::string::npos) file.erase(0, slash + 1);
  Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
  if (!frame) return;
  if (g_model_cache.Load(frame, file.c_str(), 0, nullptr, nullptr) < 0) {
    // The frame has no parent yet, so releasing it is enough; the failures further down have to
    // unlink it too.
    frame->Release();
    return;
  }
  frame->SetName((std::string(src->GetName()) + "D").c_str());
  frame->LinkTo(src->GetParent(), 0);
  // The copy hangs under the source's parent, so the same local position and rotation put it on
  // the same spot.
  frame->pos = src->pos;
  frame->rot = src->rot;
  // The fields above were written directly, so the flags that mark position and rotation as
  // written are set by hand, ahead of the update.
  frame->flags = (frame->flags & ~(Y3DFF_POS_WRITTEN_CLEAR | Y3DFF_ROT_WRITTEN_CLEAR)) |
                 Y3DFF_POS_WRITTEN_SET | Y3DFF_ROT_WRITTEN_SET;
  frame->Update();
  C_actor* copy =
      g_game->CreateActor(args.a[2].i != 0 ? static_cast<uint32_t>(kActorPlain) : source->type);
  if (!copy) {
    ActorCmdDropFrame(frame);
    return;
  }
  if (!copy->SetFrame(frame)) {
    // Neither the actor nor its frame stays behind.
    copy->Release();
    ActorCmdDropFrame(frame);
    return;
  }
  // Only after SetFrame has succeeded does the actor own the frame; until then the failure paths
  // drop the frame themselves.
  copy->SetOwnsFrame(1);
  mission->AddActor(copy);
  p.act[result] = copy;
}

void ActorCmdDestroyPhysical(C_program& p, const S_script_args& args) {
  Y3D_frame* frame = p.GetFrm(args.a[0].i);
  C_mission* mission = CommandMission();
  if (!frame || !mission) return;
  const std::vector<C_actor*>& all = GetAllActors();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it && (*it)->type == kActorPhysObject && (*it)->GetFrame() == frame) {
      mission->RemoveActorLater(*it);
      return;
    }
}

void ActorCmdImpulse(C_program& p, const S_script_args& args) {
  C_actor* actor = p.GetAct(args.a[0].i);
  const float* point = ActorCmdVec(p, args.a[1].i);
  const float* impulse = ActorCmdVec(p, args.a[2].i);
  // The type has to be checked first, since the static_cast below checks nothing at run time.
  if (!actor || actor->type != kActorMassObject || !point || !impulse) return;
  // The script names the point before the impulse, while ApplyImpulse takes the impulse first.
  static_cast<C_rigid_body*>(actor)->ApplyImpulse(S_vector{impulse[0], impulse[1], impulse[2]},
                                                  S_vector{point[0], point[1], point[2]});
}

void ActorCmdTestLine(C_program& p, const S_script_args& args) {
  const int32_t hit = args.a[0].i;
  float* from = ActorCmdVec(p, args.a[1].i);
  float* segment = ActorCmdVec(p, args.a[2].i);
  float* point = ActorCmdVec(p, args.a[3].i);
  float* normal = ActorCmdVec(p, args.a[4].i);
  // All five targets are checked before anything is written, so one bad index leaves every
  // variable as it was.
  if (!p.IsFltIndex(hit) || !from || !segment || !point || !normal) return;
  // The inputs are copied out before the test, so a script may take its results in the same
  // variables.
  const S_vector start{from[0], from[1], from[2]};
  const S_vector dir{segment[0], segment[1], segment[2]};
  S_vector at, n;
  if (!CollTestLine(&start, &dir, &at, &n, 2, 0)) {
    // A miss writes the flag alone; point and normal keep their old values, so a script has to
    // look at the flag first.
    p.flt[hit] = 0.0f;
    return;
  }
  p.flt[hit] = 1.0f;
  point[0] = at.x, point[1] = at.y, point[2] = at.z;
  normal[0] = n.x, normal[1] = n.y, normal[2] = n.z;
}

void ActorCmdPointIn(C_program& p, const S_script_args& args, uint32_t frame_type) {
  const float* v = ActorCmdVec(p, args.a[0].i);
  Y3D_frame* frame = p.GetFrm(args.a[1].i);
  const int32_t result = args.a[2].i;
  // A frame of the wrong type leaves the result untouched, which differs from the 0 given for a
  // point outside. The check also makes the casts below valid.
  if (!v || !frame || !p.IsFltIndex(result) || frame->GetType() != frame_type) return;
  const S_vector point{v[0], v[1], v[2]};
  const bool inside = frame_type == kActorCmdSectorFrame
                          ? static_cast<Y3D_sector*>(frame)->IsPointInside(point)
                          : static_cast<Y3D_volume*>(frame)->IsInside(point);
  p.flt[result] = inside ? 1.0f : 0.0f;
}

}  // namespace

S_vector NormalizeActorCmdDir(const S_vector& v) {
  const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  // A vector already of unit length comes back unchanged, without the rounding another division
  // would bring.
  if (std::fabs(sq - 1.0f) < 1e-8f) return v;
  // This is the squared length, so 1e-8 stands for a length of 1e-4. Leaving here also keeps the
  // division below away from zero.
  if (sq < 1e-8f) {
    // Just one component is replaced and the others keep their tiny values: (0.00001, 0, 0.00002)
    // gives (1, 0, 0.00002).
    S_vector out = v;
    if (v.x != 0.0f)
      out.x = v.x < 0.0f ? -1.0f : 1.0f;
    else if (v.z != 0.0f)
      out.z = v.z < 0.0f ? -1.0f : 1.0f;
    else
      out.y = v.y < 0.0f ? -1.0f : 1.0f;
    return out;
  }
  const float len = std::sqrt(sq);
  return S_vector{v.x / len, v.y / len, v.z / len};
}

S_command_end ExecActorCommand(C_program& program, int32_t opcode, S_script_args* args) {
  // With this check done once, the bodies can take the record by reference.
  if (!args) return S_command_end::Advance();
  C_program& p = program;
  const S_script_args& a = *args;
  switch (opcode) {
    case OP_FINDACTOR: ActorCmdFind(p, a); break;
    case OP_ACT_SETSTATE: ActorCmdSetState(p, a); break;
    case OP_GETACTORSDIST: ActorCmdDistance(p, a); break;
    case OP_DISABLECOLLS: ActorCmdDisableColls(p, a); break;
    case OP_ACTOR_SETDIR: ActorCmdSetDir(p, a); break;
    case OP_ACTOR_SETPOS: ActorCmdSetPos(p, a); break;
    case OP_ACTOR_SETPLACEMENT: ActorCmdSetPlacement(p, a); break;
    case OP_ACTORUPDATEPLACEMENT: ActorCmdUpdatePlacement(p, a); break;
    case OP_FINDNEARACTOR: ActorCmdFindNear(p, a); break;
    case OP_GETACTORFRAME:
      // An actor without a frame hands null on to the frame variable.
      if (C_actor* actor = p.GetAct(a.a[0].i); actor && p.IsFrmIndex(a.a[1].i))
        p.SetFrm(a.a[1].i, actor->GetFrame());
      break;
    case OP_GETANGLEACTORTOACTOR: ActorCmdAngle(p, a); break;
    case OP_ACTOR_DELETE:
      if (C_actor* actor = p.GetAct(a.a[0].i))
        if (C_mission* mission = CommandMission()) mission->RemoveActorLater(actor);
      break;
    case OP_ACTOR_DUPLICATE: ActorCmdDuplicate(p, a); break;
    case OP_CREATE_PHYSICALOBJECT: ActorCmdCreatePhysical(p, a); break;
    case OP_DESTROY_PHYSICALOBJECT: ActorCmdDestroyPhysical(p, a); break;
    case OP_PHOBJ_IMPULS: ActorCmdImpulse(p, a); break;
    case OP_COLL_TESTLINE: ActorCmdTestLine(p, a); break;
    case OP_ISPOINTINSECTOR: ActorCmdPointIn(p, a, kActorCmdSectorFrame); break;
    case OP_ISPOINTINAREA: ActorCmdPointIn(p, a, kActorCmdVolumeFrame); break;
    case OP_FRAMEISTELEPHONE:
      if (p.IsFltIndex(a.a[1].i)) {
        Y3D_frame* frame = p.GetFrm(a.a[0].i);
        C_mission* mission = CommandMission();
        // A missing frame or mission counts as no telephone and writes 0, so no earlier answer
        // remains.
        p.flt[a.a[1].i] = frame && mission && mission->IsPhoneFrame(frame) ? 1.0f : 0.0f;
      }
      break;
    case OP_ACTOR_ADDDORICI:
      if (C_actor* actor = p.GetAct(a.a[0].i))
        if (C_mission* mission = CommandMission())
          mission->GetPoliceManager()->AddDisposableActor(actor);
      break;
    default: break;
  }
  return S_command_end::Advance();
}
