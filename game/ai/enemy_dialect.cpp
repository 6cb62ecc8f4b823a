// The enemy's program step: the dialect's commands run here (the queued
// actions in enemy_dialect_actions.cpp, the doors, trains, cars and the watch
// test in enemy_dialect_phases.cpp); every other code goes to the program's
// own executor. Also the reaction overrides the dialect sets.
#include <bit>
#include <string>

#include "game/ai/ai_car_trips.h"
#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy_dialect_steps.h"
#include "game/ai/enemy_keywords.h"
#include "game/ai/hunt_manager.h"
#include "game/human/input_mode.h"
#include "game/navigation/ai_path.h"
#include "game/navigation/path_planner.h"
#include "game/navigation/walk_graph.h"
#include "game/objects/detector.h"
#include "game/presentation/speech.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/y3d_frame.h"

namespace {

C_mission* DialectMission() { return g_game ? g_game->GetMission() : nullptr; }

// ArrestPlayer sets this bit in g_input_mode, and none of the commands here clears it again.
constexpr uint32_t kArrestInputBit = 0x4000000;
// While VIDIM is the switch for this bit in enemy_flags, ArrestPlayer and SETSTATE set it too.
constexpr uint32_t kReactionsSuspended = 2;
constexpr float kHeadRise = 1.5f;
// LockState passes this as the parameter of the hostile override it adds by itself.
constexpr float kBlocksChooser = 1100000.0f;
// The same bit is used in the flags of walk nodes and in the flags of their links, see
// BlockCheckpoint.
constexpr uint16_t kCheckpointBlocked = 0x40;
// GETSTATE stores states 0 to 6; with a higher one it keeps the command waiting.
constexpr int32_t kHighestScriptState = 6;

bool DialectIsPerson(const C_actor* a) {
  return a && (a->type == kActorPlayer || a->type == kActorHuman || a->type == kActorEnemy);
}

// The car the enemy counts as its owner: none while its seat change is pending.
const C_actor* OwnerCar(const C_enemy& e) {
  C_car* car = e.GetCar();
  // A seat time of 0 or more means the change is still pending; a negative one means there is
  // none, and the car counts.
  if (car && e.car.pending_seat_ms >= 0) return nullptr;
  // Execute uses the result for an address comparison and nothing else, so the cast pointer is not
  // read through.
  return reinterpret_cast<const C_actor*>(car);
}

// Starts the speech and moves on at once; a later WAIT is what holds the program until it ends.
// Speaker -1 is the enemy itself, another number is an actor variable that has to hold a person.
// Without a speaker no slot is taken and no flag is set.
E_dialect_end DialectTalk(C_enemy& e, const S_enemy_args& b) {
  C_human* speaker = nullptr;
  if (b.w[0] == -1) {
    speaker = &e;
  } else if (C_actor* a = DialectActor(e, b.w[0]); DialectIsPerson(a)) {
    speaker = static_cast<C_human*>(a);
  }
  if (!speaker) return E_dialect_end::kMoveOn;
  const int32_t slot = FindFreeSpeechSlot();
  // The slot number is kept in the move word because DialectWaitCommand reads it back to ask
  // whether the speech is still running.
  e.body_pose.move_words[0] = static_cast<uint32_t>(slot);
  SetSpeakerHuman(slot, speaker);
  Speak(slot, b.w[1], 1, b.w[2]);
  e.state.behaviour_flags |= kEnemyTalking;
  // Registers the pair of enemy and slot; DialectWaitCommand removes the same pair when the speech
  // is over.
  if (C_mission* mission = DialectMission()) mission->AddSpeech(&e, slot);
  return E_dialect_end::kMoveOn;
}

// Waits first for speech, then for movement. The talking flag is tested first, so an ended move
// does not let the program on while the enemy still speaks. If the speech ends before the move,
// the flag is dropped and the command stays; from the next step on, kEnemyMoveEnded alone decides.
E_dialect_end DialectWaitCommand(C_enemy& e) {
  uint32_t& flags = e.state.behaviour_flags;
  if (flags & kEnemyTalking) {
    const int32_t slot = static_cast<int32_t>(e.body_pose.move_words[0]);
    if (IsSpeaking(slot)) return E_dialect_end::kStay;
    flags &= ~kEnemyTalking;
    if (C_mission* mission = DialectMission()) mission->RemoveSpeech(&e, slot);
    if (!(flags & kEnemyMoveEnded)) return E_dialect_end::kStay;
    e.body_pose.move_words[0] = 0;
    return E_dialect_end::kMoveOn;
  }
  return (flags & kEnemyMoveEnded) ? E_dialect_end::kMoveOn : E_dialect_end::kStay;
}

E_dialect_end DialectPlayAnim(C_enemy& e, const S_enemy_args& b) {
  e.anim.idle_timer_ms = -1;
  e.anim.anim_remaining_ms = -1;
  S_play_params params;
  // The player gets a pointer into the argument block's text, which Execute keeps alive for the
  // length of the step.
  params.file = b.text.c_str();
  params.once = b.flag;
  params.fade_rate = 4.0f;
  params.start_fraction = 0.0f;
  params.use_motion = 1;
  params.load_motion = 1;
  params.continue_motion = 1;
  params.notify = -1;
  e.anim.anim_player.Play(params);
  // The length is asked for after Play, so that it belongs to the animation just started. An index
  // that is no float variable means the program does not want the length.
  if (e.IsFltIndex(b.w[0])) {
    int32_t time = 0, length = 0;
    e.anim.anim_player.GetTime(&time, &length);
    e.SetFlt(b.w[0], static_cast<float>(length));
  }
  e.state.behaviour_flags |= kEnemyAnimPlaying;
  return E_dialect_end::kMoveOn;
}

// Plans by clusters to the actor, or to the enemy's own position when there is no actor. Both
// failure returns come before the state is touched, so the earlier scripted path and move mode
// stay as they were. DialectStartWalk differs here: it drops the old path first.
E_dialect_end FindCorner(C_enemy& e, const S_enemy_args& b) {
  const S_vector from = DialectEnemyPos(e);
  const C_actor* a = DialectActor(e, b.w[0]);
  const S_vector goal = a ? DialectActorPos(a) : from;
  if (!g_path_planner.FindPathByClusters(from, goal, kDialectPlanner, nullptr, false))
    return E_dialect_end::kMoveOn;
  C_ai_path* path = g_path_planner.BuildPath();
  if (!path) return E_dialect_end::kMoveOn;
  // scripted_path owns the path from here on; the raw pointer below stays valid because nothing
  // resets it before the return.
  e.state.scripted_path.reset(path);
  e.state.walk_target = goal;
  path->NextPoint(from, false);
  e.state.move_mode = 1;
  // With the flag cleared, a following WAIT holds the program until the move is reported as ended.
  e.state.behaviour_flags &= ~kEnemyMoveEnded;
  return E_dialect_end::kMoveOn;
}

E_dialect_end DialectGetState(C_enemy& e, const S_enemy_args& b) {
  if (!e.IsFltIndex(b.w[0])) return E_dialect_end::kMoveOn;
  // A frozen enemy reports the state it holds under the freeze.
  const uint32_t s = e.GetScriptState();
  // The variable keeps its old value and the same command runs again on the next step.
  if (s > kHighestScriptState) return E_dialect_end::kStay;
  e.SetFlt(b.w[0], static_cast<float>(s));
  return E_dialect_end::kMoveOn;
}

// Does nothing while a box is already carried. The wanted id is stored before the lookup, so it is
// set even if no frame is found.
void TakeBox(C_enemy& e, const S_enemy_args& b) {
  if (e.carry.carried_box) return;
  e.carry.carried_box_id = b.w[0];
  C_mission* mission = DialectMission();
  Y3D_frame* box = mission ? mission->FindBoxFrame(&e, b.w[0]) : nullptr;
  // A found box implies a mission, so the mission needs no second test here. The areas are
  // refreshed after a successful take and not otherwise.
  if (box && e.TakeBox(box)) mission->RefreshBoxAreas();
}

// Without a mission the box stays in hand, because its areas could not be refreshed after putting
// it down.
void PutBox(C_enemy& e) {
  C_mission* mission = DialectMission();
  if (!e.carry.carried_box || !mission) return;
  e.PutDownBox();
  mission->RefreshBoxAreas();
}

// The third word selects the mode: 0 sets an override, 1 clears the action queue and sets a locked
// one, 2 removes the override of the main state, and other values do nothing.
void LockState(C_enemy& e, const S_enemy_args& b) {
  const uint32_t main = static_cast<uint32_t>(b.w[0]);
  const uint32_t sub = static_cast<uint32_t>(b.w[1]);
  switch (b.w[2]) {
    case 0:
    case 1:
      if (b.w[2] == 1) e.actions.Clear(false);
      e.SetReactionOverride(main, sub, b.f[0], b.w[2] == 1, 0);
      // Fight sub-states 5, 6 and 7 also make the enemy ignore bodies. Mode 2 does not take this
      // flag back.
      if (main == kEnemyFight && sub >= 5 && sub <= 7)
        e.state.behaviour_flags |= kEnemyIgnoreBodies;
      // An override for the hostile state is added if there is none yet. When the command itself
      // has just set one for that state, the lookup finds it and it is left alone.
      if (!e.FindReactionOverride(kEnemyHostile))
        e.SetReactionOverride(kEnemyHostile, 2, kBlocksChooser, false, 0);
      return;
    case 2: e.RemoveReactionOverride(main); return;
    default: return;
  }
}

// The step is repeated while TurnTo reports that the turn goes on; after that, or without an
// actor, the enemy is stopped and the program moves on.
void TurnBack(C_enemy& e, const S_enemy_args& b, uint32_t elapsed, E_dialect_end* end) {
  *end = E_dialect_end::kMoveOn;
  if (const C_actor* a = DialectActor(e, b.w[0])) {
    const S_vector own = DialectEnemyPos(e);
    // Mirrors the actor's position through the enemy's: with the enemy at x 10 and the actor at x
    // 7, the point to face is x 13.
    const S_vector away = own + (own - DialectActorPos(a));
    if (e.TurnTo(away, static_cast<int32_t>(elapsed), true, true)) {
      *end = E_dialect_end::kStay;
      return;
    }
  }
  e.Stop();
}

void BrainWash(C_enemy& e) {
  e.perception.memory.Clear();
  e.perception.senses.SetUp(&e);
  e.arms.presets.clear();
  // The current preset is reset along with the list so that it does not refer to an entry that was
  // just cleared.
  e.arms.current_preset = kEnemyNoPreset;
  e.arms.preset_word = 0;
}

// Programs keep a group's id in a float variable, written by GROUP_NEW, and it is turned back into
// an integer here. The result is null without a mission or when the index is no float variable, so
// callers test it.
S_ai_group* GroupOfVariable(C_enemy& e, int32_t index) {
  C_mission* mission = DialectMission();
  if (!mission || !e.IsFltIndex(index)) return nullptr;
  return mission->ai_groups.FindGroup(ScriptFloatToInt(e.GetFlt(index)));
}

// The actor is looked up before the switch for the commands that need one; GROUP_NEW ignores it.
// Commands whose group or actor is unusable do nothing.
void Groups(C_enemy& e, int32_t code, const S_enemy_args& b) {
  C_mission* mission = DialectMission();
  if (!mission) return;
  C_actor* a = DialectActor(e, b.w[1]);
  switch (code) {
    case EOP_GROUP_NEW:
      if (e.IsFltIndex(b.w[0])) e.SetFlt(b.w[0], static_cast<float>(mission->ai_groups.NewGroup()));
      return;
    case EOP_GROUP_ADD:
      if (S_ai_group* g = GroupOfVariable(e, b.w[0]); g && AsEnemy(a)) g->AddMember(a, b.w[2]);
      return;
    case EOP_GROUP_DEL:
      if (S_ai_group* g = GroupOfVariable(e, b.w[0]); g && a) {
        g->RemoveMember(a);
        // The member's own group id is cleared when it names this group; an enemy that belongs to
        // another group by now keeps its id.
        if (C_enemy* member = AsEnemy(a); member && member->state.group_id == g->id)
          member->state.group_id = 0;
      }
      return;
    case EOP_GROUP_ADDCAR:
      // The third word is in hundredths: 50 is passed on as 0.5.
      if (S_ai_group* g = GroupOfVariable(e, b.w[0]); g && a && a->type == kActorCar)
        g->AddCar(a, static_cast<float>(b.w[2]) * 0.01f);
      return;
    case EOP_GROUP_CHCIPNI_HAJZLE:
      // The enemy raises the alarm event on itself first, then posts an order about the same actor
      // to the group.
      if (S_ai_group* g = GroupOfVariable(e, b.w[0]); g && a) {
        e.OnEvent(a, kAiEventAlarm, 1000.0f);
        g->PostOrder(&e, a, 100.0f);
      }
      return;
    default: return;
  }
}

// Creates a hunt for the player with this enemy as the one listed hunter, then suspends its
// reactions and sets the arrest bit in the input mode.
void ArrestPlayer(C_enemy& e) {
  C_mission* mission = DialectMission();
  if (!mission) return;
  mission->hunts.CreateHunt(mission->GetPlayer(), 4, {&e}, false, nullptr);
  e.state.enemy_flags |= kReactionsSuspended;
  g_input_mode |= kArrestInputBit;
}

// Tells the enemy about an actor in two events: an alarm for whatever actor it is, then a contact
// built from the newest trail sample, for the player and enemies.
void NaserSe(C_enemy& e, const S_enemy_args& b) {
  C_actor* a = DialectActor(e, b.w[0]);
  if (!a) return;
  e.OnEvent(a, kAiEventAlarm, b.f[0]);
  // The type test must come before the cast to C_human below, since a car or a detector has no
  // trail.
  if (a->type != kActorPlayer && a->type != kActorEnemy) return;
  std::unique_ptr<S_trail_sample> sample = static_cast<C_human*>(a)->trail.GetRecent(0);
  // With no trail sample yet, the alarm already sent is the whole effect.
  if (!sample) return;
  auto contact = std::make_unique<S_ai_contact>();
  contact->position = sample->pos;
  contact->direction = sample->dir;
  contact->time = sample->time_ms;
  contact->word = sample->flags;
  contact->human = sample->human;
  e.OnEvent(a, kAiEventContact, std::move(contact));
}

// The node and every link that leads to it are blocked; an id that is no
// node blocks nothing.
void BlockCheckpoint(int32_t id) {
  C_walk_graph* graph = DialectWalkGraph();
  // Ids are looked up as 16-bit numbers. Without the range test 65536 would wrap to 0 and block a
  // different node.
  if (!graph || id < 0 || id > 0xFFFF) return;
  const int32_t node = graph->GetNodeById(static_cast<uint16_t>(id));
  if (node < 0) return;
  S_walk_node* nodes = graph->GetNodes();
  nodes[node].flags |= kCheckpointBlocked;
  // Links are stored with the node they start from, so finding those that lead to this node takes
  // a pass over the whole graph.
  for (uint32_t n = 0; n < graph->GetNodeCount(); ++n)
    for (S_walk_link& link : nodes[n].links)
      if (link.target == node) link.flags |= kCheckpointBlocked;
}

void SetFlag(C_enemy& e, uint32_t flag, bool on) {
  uint32_t& flags = e.state.behaviour_flags;
  flags = on ? flags | flag : flags & ~flag;
}

// The commands that are neither actions nor phase sequences.
E_dialect_end RunDialectCommand(C_enemy& e, int32_t code, const S_enemy_args& b, uint32_t elapsed) {
  uint32_t& flags = e.state.behaviour_flags;
  switch (code) {
    case EOP_PLAYANIM: return DialectPlayAnim(e, b);
    // Stops the enemy and drops the playing flag that PLAYANIM set.
    case EOP_STOPANIM:
      e.anim.anim_state = 0;
      e.Stop();
      flags &= ~kEnemyAnimPlaying;
      return E_dialect_end::kMoveOn;
    case EOP_LOOKTO:
      if (b.flag) DialectStartTurn(e, b.point);
      return E_dialect_end::kMoveOn;
    case EOP_WAIT: return DialectWaitCommand(e);
    case EOP_LOOK:
      // An actor without a frame is not looked at. For a person the aim point is raised: a frame
      // at height 2 gives 3.5.
      if (C_actor* a = DialectActor(e, b.w[0]); a && a->GetFrame()) {
        S_vector at = DialectActorPos(a);
        if (DialectIsPerson(a)) at.y += kHeadRise;
        DialectStartTurn(e, at);
      }
      return E_dialect_end::kMoveOn;
    case EOP_TALK: return DialectTalk(e, b);
    // Setting kEnemyMoveEnded lets a following WAIT pass at once, unless the enemy is still
    // talking.
    case EOP_STOP:
      e.state.move_mode = 0;
      flags &= ~(static_cast<uint32_t>(kEnemyAnimPlaying) | kEnemyWalkRuns | kEnemyTurnPending);
      flags |= kEnemyMoveEnded;
      return E_dialect_end::kMoveOn;
    case EOP_FINDCORNER: return FindCorner(e, b);
    // Values other than 0 and 1 leave the flag as it is.
    case EOP_VIDIM:
      if (b.w[0] == 1) e.state.enemy_flags |= kReactionsSuspended;
      if (b.w[0] == 0) e.state.enemy_flags &= ~kReactionsSuspended;
      return E_dialect_end::kMoveOn;
    case EOP_GETSTATE: return DialectGetState(e, b);
    case EOP_BOX_TAKE: TakeBox(e, b); return E_dialect_end::kMoveOn;
    case EOP_BOX_PUT: PutBox(e); return E_dialect_end::kMoveOn;
    case EOP_USE_DETECTOR:
      if (C_actor* a = DialectActor(e, b.w[0]); a && a->type == kActorDetector)
        static_cast<C_detector*>(a)->Use();
      return E_dialect_end::kMoveOn;
    case EOP_SETSTATE:
      e.SetState(static_cast<uint32_t>(b.w[0]), b.w[1], 0, {b.f[0], nullptr});
      e.state.enemy_flags = kReactionsSuspended;
      return E_dialect_end::kMoveOn;
    case EOP_LOCKSTATE: LockState(e, b); return E_dialect_end::kMoveOn;
    case EOP_TURNBACK: {
      E_dialect_end end;
      TurnBack(e, b, elapsed, &end);
      return end;
    }
    case EOP_BRAINWASH: BrainWash(e); return E_dialect_end::kMoveOn;
    case EOP_GROUP_NEW:
    case EOP_GROUP_ADD:
    case EOP_GROUP_DEL:
    case EOP_GROUP_ADDCAR:
    case EOP_GROUP_CHCIPNI_HAJZLE: Groups(e, code, b); return E_dialect_end::kMoveOn;
    case EOP_ARREST_PLAYER: ArrestPlayer(e); return E_dialect_end::kMoveOn;
    case EOP_NASERSE: NaserSe(e, b); return E_dialect_end::kMoveOn;
    case EOP_ACTIONSCLEAR: e.actions.Clear(false); return E_dialect_end::kMoveOn;
    case EOP_BLOCK_CHECKPOINT: BlockCheckpoint(b.w[0]); return E_dialect_end::kMoveOn;
    // As with VIDIM, a value other than 0 or 1 changes nothing.
    case EOP_SHUT_UP:
      if (b.w[0] == 1) e.voice.enabled = 0;
      if (b.w[0] == 0) e.voice.enabled = 1;
      return E_dialect_end::kMoveOn;
    // A nonzero value sets this flag, while the two commands below need exactly 1: a 2 sets it
    // here and clears it there.
    case EOP_PODVADIM_JAK: SetFlag(e, kEnemyKnowsAll, b.w[0] != 0); return E_dialect_end::kMoveOn;
    case EOP_NAROHYSEVYSER: e.state.tactic_word = 0; return E_dialect_end::kMoveOn;
    case EOP_NAPRDELIVAUTE: SetFlag(e, kEnemyCarFire, b.w[0] == 1); return E_dialect_end::kMoveOn;
    case EOP_FOLLOWPLAYER: SetFlag(e, kEnemyFollowRule, b.w[0] == 1); return E_dialect_end::kMoveOn;
    // This flag and the three after it have no argument and are set without a way to clear them in
    // this switch.
    case EOP_AZ_PO_PANICE_HOVNO: flags |= kEnemyPanicLock; return E_dialect_end::kMoveOn;
    case EOP_NEVYHAZUJ: flags |= kEnemyNoKickDriver; return E_dialect_end::kMoveOn;
    case EOP_IGNORE_CORPSE: flags |= kEnemyIgnoreBodies; return E_dialect_end::kMoveOn;
    case EOP_BLASTFIRE: flags |= kEnemyAimCarPoint; return E_dialect_end::kMoveOn;
    // These run over several steps, so the result of the phase code decides whether the program
    // stays.
    case EOP_USECAR:
    case EOP_CAR_HUNT:
    case EOP_CAR_ESCAPE:
    case EOP_CAR_MOVETO:
    case EOP_ENTER_DOOR:
    case EOP_USE_RAILWAY:
    case EOP_EXIT_RAILWAY:
    case EOP_WATCH: return RunDialectPhase(e, code, b, elapsed);
    // RunDialectAction moves on for a code it does not know, so an unhandled command cannot stall
    // the program.
    default: return RunDialectAction(e, code, b);  // BLUESCREEN, TEXT, DEBUG_GRAPHS: nothing
  }
}

}  // namespace

// The planner's own graph comes first, so that node ids refer to the graph paths are planned on;
// the game's graph is the fallback. The result can be null.
C_walk_graph* DialectWalkGraph() {
  if (g_path_planner.graph) return g_path_planner.graph;
  return g_game ? g_game->GetWalkGraph() : nullptr;
}

C_actor* DialectActor(const C_enemy& e, int32_t index) {
  return e.IsActIndex(index) ? e.act[static_cast<size_t>(index)] : nullptr;
}

Y3D_frame* DialectFrame(const C_enemy& e, int32_t index) {
  return e.IsFrmIndex(index) ? e.GetFrm(index) : nullptr;
}

// Takes the frame's world position when there is a frame and the stored position otherwise. A null
// actor gives the origin, so callers for whom that is a wrong place test the pointer first, as
// TurnBack does.
S_vector DialectActorPos(const C_actor* actor) {
  if (!actor) return S_vector(0.0f, 0.0f, 0.0f);
  Y3D_frame* f = actor->GetFrame();
  return f ? f->GetWorldPos() : actor->pos;
}

S_vector DialectEnemyPos(const C_enemy& e) { return DialectActorPos(&e); }

void DialectDropPath(C_enemy& e) { e.state.scripted_path.reset(); }

// The old path is dropped before planning, so after a false result the enemy has no scripted path,
// while its move mode and flags are unchanged. On success the path is owned by the enemy and
// kEnemyMoveEnded is cleared for WAIT.
bool DialectStartWalk(C_enemy& e, const S_vector& goal, uint16_t planner) {
  DialectDropPath(e);
  const S_vector from = DialectEnemyPos(e);
  if (!g_path_planner.FindPath(from, goal, planner, false)) return false;
  C_ai_path* path = g_path_planner.BuildPath();
  if (!path) return false;
  e.state.scripted_path.reset(path);
  e.state.walk_target = goal;
  path->NextPoint(from, false);
  e.state.move_mode = 1;
  e.state.behaviour_flags &= ~kEnemyMoveEnded;
  return true;
}

// Records the target and marks the turn as pending without turning yet. Clearing kEnemyMoveEnded
// makes a following WAIT hold.
void DialectStartTurn(C_enemy& e, const S_vector& point) {
  e.state.look_target = point;
  e.state.behaviour_flags &= ~kEnemyMoveEnded;
  e.state.behaviour_flags |= kEnemyTurnPending;
}

// Queues the action, if there is one, either in place of the whole queue or on the main lane. A
// null action is allowed: DialectFire has filled the queue itself by then, and DialectBackLook may
// find its action already there.
E_dialect_end DialectStartAction(C_enemy& e, S_ai_action_ptr action, bool only) {
  if (action) {
    if (only)
      e.actions.ReplaceAll(std::move(action));
    else
      e.actions.PushMain(std::move(action));
  }
  e.SetState(kEnemyScript, 1, 0);
  // The word is set before the wait step, which leaves it at 1 while the command stays; on the
  // next step that 1 keeps the action from being started twice.
  e.body_pose.move_words[0] = 1;
  e.state.behaviour_flags |= kEnemyHandler800;
  return DialectWaitStep(e);
}

// Stays while the handler runs without having got priority. Once it has priority, the two handler
// flags are cleared and the program moves on with the handler still running. With no handler
// running it moves on directly. The step word goes back to 0 whenever the command ends, so that
// the next one can start.
E_dialect_end DialectWaitStep(C_enemy& e) {
  uint32_t& flags = e.state.behaviour_flags;
  if (flags & kEnemyHandlerRunning) {
    if (!(flags & kEnemyHandlerGotPriority)) return E_dialect_end::kStay;
    flags &= ~(kEnemyHandlerGotPriority | kEnemyHandler800);
  }
  e.body_pose.move_words[0] = 0;
  return E_dialect_end::kMoveOn;
}

// Runs one step of the current command. Dialect codes go through RunDialectCommand, which returns
// how the step ended; the switch at the end turns that into a change of pc and command time. Other
// codes are left to C_program.
void C_enemy::Execute(uint32_t elapsed_ms) {
  if (pc >= commands.size()) {
    command_block = 0;
    return;
  }
  uint32_t& flags = state.behaviour_flags;
  // Steps past the held command once its handler has stopped. The flag is cleared so that one
  // command is skipped, and pc is tested again because that may have been the last one.
  if ((flags & kEnemyFollowSkip) && !(flags & kEnemyHandlerRunning)) {
    GotoLabel(nullptr);
    flags &= ~kEnemyFollowSkip;
    if (pc >= commands.size()) return;
  }
  const int32_t code = commands[pc].opcode;
  if (!IsEnemyCode(code)) {
    C_program::Execute(elapsed_ms);
    return;
  }
  // The block lives through the step even if the command array is replaced.
  const S_args_ptr record = commands[pc].args;
  static const S_enemy_args kNoArguments;
  // A command without a block, or with a block of another type, gets the defaults: zero words and
  // floats, and empty text.
  const auto* given = dynamic_cast<const S_enemy_args*>(record.get());
  const S_enemy_args& b = given ? *given : kNoArguments;
  step_ms = elapsed_ms;
  E_dialect_end end = E_dialect_end::kMoveOn;
  // Handled here because it ends in a jump. The owner is compared with the actor variable by
  // address, so an empty variable matches an enemy that has no counted car.
  if (code == EOP_COMPAREOWNERWITH) {
    if (!IsActIndex(b.w[0])) {
      end = E_dialect_end::kMoveOn;
    } else {
      const bool owner = OwnerCar(*this) == act[static_cast<size_t>(b.w[0])];
      // Labels are looked up by their decimal text: a word of 12 jumps to label "12".
      GotoLabel(std::to_string(owner ? b.w[1] : b.w[2]).c_str());
      end = E_dialect_end::kJumped;
    }
  } else {
    end = RunDialectCommand(*this, code, b, elapsed_ms);
  }
  switch (end) {
    case E_dialect_end::kMoveOn:
      GotoLabel(nullptr);
      command_ms += elapsed_ms;
      break;
    // A jump has already placed pc on its target; calling GotoLabel(nullptr) as well would step
    // past it.
    case E_dialect_end::kJumped:
    case E_dialect_end::kStay: command_ms += elapsed_ms; break;
    case E_dialect_end::kStayNoTime: break;
  }
}

// The overrides are the state presets the reaction chooser reads: the
// parameter is kept as the preset argument's bits.
void C_enemy::SetReactionOverride(uint32_t main_state, uint32_t sub_state, float parameter,
                                  bool lock, uint32_t word) {
  // The bits are copied, not the value converted, so fractions survive: 1.0 is stored as
  // 0x3F800000 and comes back exactly in FindReactionOverride.
  SetStatePreset(static_cast<int32_t>(main_state), static_cast<int32_t>(sub_state),
                 std::bit_cast<uint32_t>(parameter), static_cast<int32_t>(word), lock);
}

// Both outputs are optional and are written only when an override exists; on false they keep the
// caller's values.
bool C_enemy::FindReactionOverride(uint32_t main_state, uint32_t* sub_state,
                                   float* parameter) const {
  int32_t sub = 0;
  uint32_t argument = 0;
  if (!GetStatePreset(static_cast<int32_t>(main_state), &sub, &argument)) return false;
  if (sub_state) *sub_state = static_cast<uint32_t>(sub);
  if (parameter) *parameter = std::bit_cast<float>(argument);
  return true;
}

void C_enemy::RemoveReactionOverride(uint32_t main_state) {
  RemoveStatePreset(static_cast<int32_t>(main_state));
}
