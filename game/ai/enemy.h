// C_enemy: the AI-driven human (actor type 27). It is a C_human that carries
// its own script program, so its second base is C_program.
#pragma once

#include <cstdint>

#include "game/ai/action_queue.h"
#include "game/ai/ai_event.h"
#include "game/ai/ai_memory.h"
#include "game/ai/ai_obstacles.h"
#include "game/ai/ai_senses.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/ai_sight.h"
#include "game/ai/ai_traits.h"
#include "game/ai/ai_voice.h"
#include "game/ai/enemy_dialect.h"
#include "game/human/human.h"
#include "game/navigation/path_planner.h"
#include "game/script/program.h"

// Added to the main state word while the enemy is blocked.
inline constexpr uint32_t kEnemyBlockedState = 666;
// Marks a further AI condition in the main state word.
inline constexpr uint32_t kEnemyExtraState = 10000;

// Script events the enemy raises in its program.
enum : int32_t {
  kEventUseAB = 60000,
  kEventDeath = 60001,
  kEventEnemyToAI = 60002,
  kEventEnemyToScript = 60003,
  kEventHitFromPlayer = 60004,
  kEventDetectorHit = 60005,
};

struct S_coll_volume;

// A multiplier that drifts back: {value, change per ms, ms left}.
struct S_ai_ramp {
  float value = 1.0f;
  float change = 0.0f;
  uint32_t ms_left = 0;
  // Takes min(dt, ms left) off the ms left and adds that many ms of change.
  void Step(uint32_t dt) {
    if (!ms_left) return;
    const uint32_t e = dt < ms_left ? dt : ms_left;
    ms_left -= e;
    value += static_cast<float>(e) * change;
  }
};

// The fields of an enemy beside its two bases, grouped by area; each area's
// operations live in their own file (enemy_<area>.cpp). The fields other
// subsystems use so far; the full set joins its area as the AI is built.

// Main states.
enum : uint32_t {
  kEnemyScript = 0,
  kEnemyHostile = 2,
  kEnemyFight = 3,
  kEnemyPanic = 4,
  kEnemyHunt = 6,
};
// State flags.
enum : uint32_t {
  kEnemyStateFinished = 0x8,
  kEnemyStateLeftFireLine = 0x10,
  kEnemyStateInFireLine = 0x20,
};
// Behaviour flags.
enum : uint32_t {
  kEnemyWalkRuns = 0x4,
  kEnemyTurnPending = 0x8,
  kEnemyMoveEnded = 0x10,
  kEnemyHiddenByBlock = 0x20000,
  kEnemyHandlerRunning = 0x200,      // a script event handler runs
  kEnemyHandlerGotPriority = 0x400,  // the script regained the lead while a handler runs
  kEnemyHandler800 = 0x800,          // while a handler runs the action step runs too
  kEnemyFollowHolds = 0x1000,
  kEnemyFollowSkip = 0x2000,
  kEnemyKnowsAll = 0x4000,  // every contact query succeeds
  kEnemyCarFire = 0x8000,   // fire actions of the tick shoot from a car at either side
  kEnemyKeptOnHold = 0x1C000,
  kEnemyPanicLock = 0x40000,
};
// Script priorities from this on keep the state where it is.
inline constexpr float kEnemyScriptLeads = 0.75f;

// The fourth argument of SetState: a value (a speed, a distance) or an actor.
struct S_enemy_state_argument {
  float value = 0.0f;
  C_actor* actor = nullptr;
};

// Events and state switches of the state machine (enemy_states.cpp,
// enemy_events.cpp) and the script's walk and turn (enemy_scripted_move.cpp).
struct S_enemy_state {
  uint32_t main_state = 0;   // 666 and above: blocked
  int32_t sub_state = 0;     // meaning per main state
  uint32_t state_flags = 0;  // kEnemyState*
  // The state's parameter (a speed, a distance, a crew order) or actor.
  S_enemy_state_argument argument;
  float state_priority = 0.0f;  // 1 while a reaction state is set, 0 once the queue runs empty
  // The behaviour class, 0 to 6, from the human's character class at
  // GameInit (BehaviourClass): how the enemy judges others and reacts.
  int32_t kind = 1;
  // Bit 0: a class-1 enemy in panic stays there (Enable(false)); bit 1: the
  // enemy is leaving and the reaction chooser is suspended.
  uint32_t enemy_flags = 0;
  uint32_t behaviour_flags = 0;
  int32_t hunt_parameter = 0;
  uint32_t hunt_id = 0;
  int32_t group_id = 0;  // 0: none
  uint32_t tactic_word = 0;
  C_actor* fight_target = nullptr;  // the one it is most hostile to
  C_actor* panic_source = nullptr;  // the one it fears most
  C_actor* crew_key = nullptr;
  uint32_t crew_refresh_ms = 0;
  // The script's walk (mode 1) or turn (mode 0) and its path.
  int32_t move_mode = 0;
  uint32_t replan_time = 0;  // mission ms
  S_vector look_target{0.0f, 0.0f, 0.0f};
  S_vector walk_target{0.0f, 0.0f, 0.0f};
  S_ai_path_ptr scripted_path;
  // Refreshed every frame from the head.
  S_vector view_direction{0.0f, 0.0f, 1.0f};
  S_vector eye_position{0.0f, 0.0f, 0.0f};
};

// Sight, senses and perception memory (enemy_senses.cpp, enemy_memory.cpp).
struct S_enemy_perception {
  C_ai_sight sight;
  C_ai_senses senses;
  C_ai_memory memory;
  C_ai_traits traits;
  // Multipliers of the memory's scores.
  S_ai_ramp hostility_gain, fear_gain, interest_gain;
  std::vector<C_actor*> candidates;  // the sight pass's scratch list
};

// What the tick keeps of the head and the scripted movement (enemy_tick.cpp).
struct S_enemy_body {
  Y3D_frame* neck = nullptr;  // a child of the model; null: none
  S_vector look_point{0.0f, 0.0f, 1.0f};
  S_vector move_point{0.0f, 0.0f, 0.0f};
  S_vector move_aim{0.0f, 0.0f, 0.0f};
  uint32_t move_words[4] = {0, 0, 0, 0};
  uint32_t stance_words[8] = {};
  uint32_t stance_timing[4] = {2000, 1000, 1000, 2000};
  uint32_t stance_due[2] = {0, 0};
};

// Bump lists of the steering code, and the passages the path planner avoids
// for the enemy (enemy_obstacles.cpp).
struct S_enemy_obstacles {
  // The volume the enemy steers round; borrowed, dropped when it leaves the world.
  const S_coll_volume* obstacle_volume = nullptr;
  C_ai_obstacles bumps;
  std::vector<S_blocked_link> avoid;
};

// Cars the enemy's program locked (CAR_LOCK) or fully locked (CAR_LOCK_ALL);
// its death undoes both (enemy_car_locks.cpp).
struct S_enemy_car_locks {
  C_car* locked_car = nullptr;
  C_car* fully_locked_car = nullptr;
};

// The action step's word and what the executor keeps beside the queue
// (enemy_actions.cpp); the behaviours of the action types are in
// enemy_move_actions.cpp and enemy_quiet_actions.cpp.
struct S_enemy_executor {
  uint32_t driver_flags = 0;  // kActionDriver* (enemy_actions.h)
  // 0 normal, 3 fleeing or holding a panic pose.
  int32_t move_style = 0;
};

// The combat values the hand weapon gives and the trigger's bursts
// (enemy_weapons.cpp). Times are mission ms.
struct S_enemy_combat {
  float range_factor = 1.0f;
  float aim_readiness = 0.0f;  // 0 lowered .. 1 aimed
  uint8_t firearm_ready = 0;
  uint32_t burst_base = 200, burst_spread = 300;
  uint32_t pause_base = 600, pause_spread = 600;
  uint32_t burst_end = 0;
  uint32_t pause_end = 0;
  uint32_t shots = 0;  // trigger pulls that fired
};

// The enemy's own use area: the player's use there raises event 60000 in
// its program (enemy.cpp).
struct S_enemy_use_area {
  S_use_area area;
  uint8_t listed = 0;
};

// A preset reaction of a main state: the state choice takes it in place of
// its own (enemy_weapons.cpp).
struct S_enemy_state_preset {
  int32_t state = 0;
  int32_t sub_state = 0;
  uint32_t argument = 0;  // as a rule a float's bits
};
inline constexpr int32_t kEnemyNoPreset = 666;
// A hostile preset with this argument or more keeps the enemy from turning hostile.
inline constexpr float kEnemyPresetNeverHostile = 1000000.0f;
// Weapon states.
enum : int32_t { kEnemyNoFirearm = 3, kEnemyFirearmInHand = 4 };
// Drawn bits of the ammunition check word (the rest is the check's time).
inline constexpr uint32_t kEnemyDrawnBits = 0xF0000000u;

// The weapon in the hand, the fire rhythm and the state presets
// (enemy_weapons.cpp); the line-of-fire check time (enemy_fire_line.cpp).
struct S_enemy_arms {
  // Copied from the hand item's table row.
  float row_value = 0.0f;
  float distance = 0.0f;
  float range = 0.0f;
  float spread = 0.0f;
  float reload_need = 0.0f;  // 0..1
  uint32_t check_word = 0;
  int32_t weapon_state = 0;
  uint8_t armed = 0;
  // Fire rhythm, ms and mission ms.
  uint32_t burst_base = 0, burst_spread = 0, pause_base = 0, pause_spread = 0;
  uint32_t burst_end = 0, pause_end = 0;
  std::vector<S_enemy_state_preset> presets;
  int32_t current_preset = kEnemyNoPreset;
  int32_t preset_word = 0;
  uint32_t next_fire_line_check = 0;
};

class C_enemy : public C_human, public C_program {
public:
  // Type 27.
  C_enemy();
  ~C_enemy() override;

  // ---- the enemy as a whole (enemy.cpp) ----
  // The command array of the embedded program.
  std::vector<S_command>* GetProgram() override { return &commands; }
  // The program acts on its enemy.
  bool SetFrame(Y3D_frame* frame) override;
  // The human's copy, then the other enemy's script text.
  void CopyFrom(C_actor* other) override;
  // Compiles the program and starts the AI in state 0.
  void GameInit() override;
  void GameDone() override;
  // Full reset of perception, actions and state (an enemy reused).
  void ResetAI();
  // Stands up, stops looking, clears the trail.
  void ResetStance();
  // True keeps the reaction chooser from running.
  void SuspendReactions(bool on);
  // Behaviour class of a character class: 2, 4, 8, 16, 32, 64 give 0, 2 to 6;
  // anything else 1.
  static int32_t BehaviourClass(int32_t character_class);
  // ---- scene parameters (enemy_scene.cpp) ----
  // The human's parameters, the enemy version byte and the script definition.
  bool SaveToChunk(C_chunk_file* file) override;
  bool LoadFromChunk(C_chunk_file* file) override;
  // The same bytes for a writer without a chunk file (the data tool).
  void WriteSceneParams(ByteWriter& out) const;
  // ---- hits and death (enemy_hits.cpp) ----
  bool Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
           float damage, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) override;
  bool OnContact(C_actor* other, const S_vector& point, const S_vector& v, const S_vector& extra,
                 float mass, int32_t word) override;
  void OnHitTarget(int32_t word, float damage, C_human* victim) override;
  // The actor it is most hostile to, as its memory says now (null: none).
  const C_actor* TopMemoryActor() const override;
  // A new model: the head is looked up again.
  void OnModelChanged() override;
  // ---- the tick (enemy_tick.cpp) ----
  void Update(int32_t dt_ms) override;
  void UpdateLate(int32_t dt_ms) override;
  // Head forward and position from the neck (or the frame).
  void UpdateHeadPose();
  // The model's "Neck" (or "neck") frame, null without one.
  void FindNeck();
  // The work of the main state, one step per state.
  void TickState(uint32_t dt);
  void TickScript(uint32_t dt);
  void TickAlert(uint32_t dt);
  void TickFight(uint32_t dt);
  void TickPanic(uint32_t dt);
  void TickHunt(uint32_t dt);
  // Without a running handler the action step (and the voice); with one the
  // program and the script's walk, and the action step too while 0x800 is set.
  void RunScriptAndActions(uint32_t dt, bool with_voice, bool with_move);
  // Fight step of a ready enemy: its weapon, then the line-of-fire check.
  void FightTactics(uint32_t now);
  // The tactics scored on the target's memory entry, and their action.
  void FeedTactics(C_actor* target);
  // Unless the current action already fires at the target: only that fire
  // action in the queue (range -1: none).
  void PushFireAt(C_actor* target, float range);
  // The enemy leaves the crew of its old key and joins the target's; the
  // membership is confirmed for this frame.
  void JoinCrewOf(C_actor* target);
  // Fight sub-state 8: the order of its car crew (the state argument) as actions.
  void RunCrewOrder(C_actor* target);
  // The hunt's end: no actions, sub-state 0, a finished reaction.
  void GiveUpHunt();
  // Hunt sub-states 4 and 8: into the hunt car at the seat of its place in
  // the hunt (enemy_hunt_boarding.cpp).
  void TickHuntBoarding(uint32_t dt);
  // With an EVENT handler for 60000 in its program: the area 1 m above the
  // enemy's frame origin (reach 0.7 squared), payload {1, the handler's
  // value}, into the mission's use-area list.
  void CreateUseArea();
  // Out of the mission's list again.
  void RemoveUseArea();
  // ---- state switches (enemy_states.cpp) ----
  // Suspend and resume while the mission hides its actors: the state word
  // grows by 666 and the AI stops; with hide a visible living enemy is
  // hidden and silenced until Unblock.
  void Block(bool hide);
  void Unblock();
  void Enable(bool on);
  // Back under the script: false when refused (disabled panic, idle script).
  // keep: an enemy already in state 0 stays untouched.
  bool ForceScript(bool keep);
  // The script has nothing to do: past its end, or standing in a loop of
  // LABEL x, WAIT, GOTO x.
  bool IsScriptIdle();
  void ResetState();
  void SetLeaving(bool on);
  // Does nothing while the script's priority is 0.75 or more or the panic
  // lock holds.
  void SetState(uint32_t new_state, int32_t sub_state, uint32_t flags,
                S_enemy_state_argument argument = {});
  // The main state word as the script reads it: 10000 taken off once when above
  // 9999, then reduced modulo 666.
  uint32_t GetScriptState() const;
  // Hands the lead between the script and the state layer in state 0.
  void UpdateScriptPriority();
  void OnEventState(int32_t phase) override;
  float GetSightDistance() const;
  void GetViewDirection(S_vector* out) const { *out = state.view_direction; }
  void GetEyePosition(S_vector* out) const { *out = state.eye_position; }
  // Pointers of the state, the queue and the bump list to the actor go.
  void ForgetStateActor(const C_actor* actor);
  // ---- AI events (enemy_events.cpp) ----
  // The memory hears every event; codes below 28 get their reaction.
  void OnEvent(C_actor* source, int32_t code, S_ai_event_data data = {});
  // ---- the script's walk and turn (enemy_scripted_move.cpp) ----
  void UpdateScriptedMove(int32_t dt_ms);
  // ---- the action executor (enemy_actions.cpp) ----
  // The action step of the tick: the current action and the side actions
  // attached to it, one frame each; a ready enemy with nothing to do stops.
  void RunActions(int32_t dt_ms);
  // One frame of the action; list_kind 0 the current action, 1 side list A
  // (the queue's look list), 2 side list B (its side list). Answers
  // kActionResult* (enemy_actions.h).
  int32_t RunAction(S_ai_action* action, uint32_t dt_ms, int32_t list_kind,
                    uint32_t* driver_flags);
  // ---- bump and avoid lists (enemy_obstacles.cpp) ----
  // A passage already listed is not added again.
  void AddAvoidEntry(const S_blocked_link& record);
  // ---- what the events need of the senses, memory, tactics and hunts
  // (enemy_ai_links.cpp) ----
  void MemoryOnEvent(C_actor* source, int32_t code, const S_ai_event_data& data);
  // The memory's relation to the actor (1 hostile), -1 without an entry.
  int32_t MemoryRelation(const C_actor* actor) const;
  // The weight of the memory's relation to the actor, 1.0 without an entry.
  float RelationWeight(const C_actor* actor) const;
  // Seen now, or heard within the last 4 s (a stale sound is forgotten).
  bool Perceives(const C_actor* actor);
  void AddContact(std::unique_ptr<S_ai_contact> contact, uint32_t time);
  float TacticBias(int32_t tactic) const;
  float SightSkill() const;
  // Mode 1 approaches, 2 and 3 hunt by sight, 6 rides, 7 hunts down (with
  // the point word); the target becomes hostile and its last place a contact.
  void StartHunting(C_actor* target, int32_t mode, uint32_t point, uint32_t flags,
                    int32_t parameter);
  // A contact of the first of the human's recent trail samples the enemy
  // can see from its eyes, or null (also for an actor that is no human).
  std::unique_ptr<S_ai_contact> FindVisibleTrailContact(C_actor* actor);
  // ---- sight, senses and perception memory (enemy_senses.cpp) ----
  void ForgetActor(C_actor* actor);
  float GetHearing() const { return perception.traits.GetHearing(); }
  float GetSight() const { return perception.traits.GetSight(); }
  // Sight value x 200 m.
  float GetViewRange() const { return GetSight() * 200.0f; }
  const S_vector& GetEyePos() const { return state.eye_position; }
  const S_vector& GetViewDir() const { return state.view_direction; }
  C_ai_sight& GetSightList() { return perception.sight; }
  C_ai_senses& GetPerceptionBanks() { return perception.senses; }
  C_ai_memory& GetMemoryList() { return perception.memory; }
  // Refreshes the sight list, tests the line to one body part of each
  // observed human, and searches for bodies.
  void SightPass();
  // The memory, the sight pass and the noise list's sounds.
  void Perceive();
  // Whether static geometry or a moving object hides the point from the eye
  // (windows of cars, doors and trains let the view through).
  bool SightBlocked(const S_vector& from, const S_vector& to, const C_actor* seen);
  void ClearPerceptionMemory();
  void ResetPerceptionBanks();
  void ResetSightList();
  // ---- weapons, targets and state choice (enemy_weapons.cpp) ----
  // Keeps a usable weapon in the hand: a firearm with rounds, else a
  // close-combat item, else none; the reload need follows the rounds.
  void ChooseWeapon();
  // Puts the item (a firearm or close-combat item it holds) into the hand.
  bool TakeWeapon(uint16_t item);
  // The weapon block from the hand item's row (the hand changed).
  void CopyWeaponParams();
  void OnHandWeaponChanged() override { CopyWeaponParams(); }
  void SetBurstTiming(uint16_t item);
  // Fires in bursts while `fire` holds; the executor calls it each frame.
  void UpdateFireBurst(bool fire, const S_vector* aim, C_actor* target);
  float GetWeaponDistance() const { return arms.distance; }
  float GetWeaponRange() const { return arms.range; }
  float GetWeaponSpread() const { return arms.spread; }
  float GetReloadNeed() const { return arms.reload_need; }
  bool IsArmed() const { return arms.armed != 0; }
  // No friend the enemy sees stands in the cone toward the target; an enemy
  // that does is told (event 27).
  bool IsLineOfFireClear(C_actor* target, bool ignore_neutral, bool ignore_suspect);
  // The newest of the human's last 16 trail points a line from the enemy
  // reaches; null when none is.
  std::unique_ptr<S_trail_sample> FindVisibleTrailPoint(C_human* human);
  // The reaction chooser: the main state from what the memory fears, hates
  // and finds of interest; the last step of most states' tick.
  void ChooseState();
  // The fight pose a fire command starts from, and the distance it keeps to
  // its target.
  void FightStance();
  float GetFightDistance() const;
  void SetStatePreset(int32_t main_state, int32_t sub_state, uint32_t argument, int32_t word,
                      bool make_current);
  void RemoveStatePreset(int32_t main_state);
  bool GetStatePreset(int32_t main_state, int32_t* sub_state, uint32_t* argument) const;
  bool HasCurrentPreset() const { return arms.current_preset != kEnemyNoPreset; }
  // The senses perceive the actor now; its model position into *pos.
  bool SeesActor(const C_actor* actor, S_vector* pos);
  // The actor's pointers of this area go (tactics, attack target).
  void ForgetFightActor(const C_actor* actor);
  // ---- tactics and line of fire (enemy_fire_line.cpp) ----
  // The target of the current fight action, else of the first fire action.
  C_actor* GetAttackTarget() const;
  void GetAimCone(S_ai_fire_line* line) const;
  static void GetItemAimCone(C_human* human, S_ai_fire_line* line);
  bool IsInShotLine(C_actor* shooter, C_actor* shooter_target, S_ai_fire_line* line) const;
  bool IsInPlayerAim(C_human* player, S_ai_fire_line* line) const;
  // Twice a second: steps aside when a shooter aims through the enemy.
  void CheckLineOfFire(uint32_t now);
  bool HeardNoiseRecently(uint32_t now, uint32_t window) const;
  // ---- save games (enemy_save.cpp) ----
  // The human's blob, the program's run state, a version word (1), then the
  // AI's sections; the blob ends in 4 reserved zero bytes.
  int32_t GetSaveSize() override;
  bool SaveToBuffer(ByteWriter& out) override;
  // False, reading no further, when the human or program part fails or the
  // version is not 1; references that no longer resolve are dropped.
  bool LoadFromBuffer(ByteReader& in) override;
  // The program's save slots store the whole enemy.
  int32_t GetStateSize() override;
  void SaveState(ByteWriter& out) override;
  bool LoadState(ByteReader& in) override;
  uint32_t GetMemorySaveSize() const;
  uint32_t GetStateBlockSize() const;
  // The queue's section and the 4 reserved bytes after it.
  uint32_t GetActionQueueSaveSize() const;
  // The bytes an action of the type saves after its header (0: none).
  static int32_t GetActionParamSaveSize(int32_t type);
  void SaveSight(ByteWriter& out) const;
  void SaveSenses(ByteWriter& out) const;
  void SaveMemory(ByteWriter& out) const;
  void SaveSkills(ByteWriter& out) const;
  void SaveStateBlock(ByteWriter& out) const;
  void SaveActionQueue(ByteWriter& out) const;
  void LoadSight(ByteReader& in);
  void LoadSenses(ByteReader& in);
  void LoadMemory(ByteReader& in);
  void LoadSkills(ByteReader& in);
  void LoadStateBlock(ByteReader& in);
  // Every action back, or none: one whose reference is gone empties the queue.
  void LoadActionQueue(ByteReader& in);
  // ---- the trigger and the combat values (enemy_trigger.cpp) ----
  // Fires in bursts while the mission time lies within the current burst;
  // a pull after the pause draws the next burst. Never at a human getting
  // into or out of a car. PullTrigger(false) releases the trigger.
  void PullTrigger(bool pull, const S_vector* aim = nullptr, const C_actor* target = nullptr);
  // A shot at the actor would pass (no static geometry in between).
  bool HasLineOfFire(const C_actor* actor, int32_t part, int32_t flag) const;
  float GetAimReadiness() const { return combat.aim_readiness; }
  // Takes the inventory item into the hand; false when it is missing.
  bool DrawItem(uint16_t item);
  // ---- cover (enemy_cover_actions.cpp) ----
  // The corners its cover actions claimed are free again.
  void ReleaseCornerClaims();
  // ---- cars its program locked (enemy_car_locks.cpp) ----
  void RememberLockedCar(C_car* car, bool full);
  // The locked car's counter drops by 1, the fully locked car's use count
  // is given back; both links go.
  void ReleaseCarLocks();
  void ForgetLockedCar(const C_actor* actor);
  void OnDeath() override;
  // ---- the command dialect: keywords, arguments and printing
  // (enemy_dialect_args.cpp), its steps (enemy_dialect.cpp,
  // enemy_dialect_actions.cpp, enemy_dialect_phases.cpp) ----
  int32_t FindKeyword(const char* line, int32_t* taken) override;
  bool ParseArguments(char* text, S_command* command) override;
  void FormatCommand(const S_command& command, std::string& out) override;
  // The command at the index of the list; nothing for an index outside it.
  void FormatCommandAt(int32_t index, std::string& out);
  void Execute(uint32_t elapsed_ms) override;
  // ---- reaction overrides (enemy_dialect.cpp) ----
  // Replaces the state's override, newest first; the word goes to the
  // reserved word and lock makes the state the locked state.
  void SetReactionOverride(uint32_t main_state, uint32_t sub_state, float parameter, bool lock,
                           uint32_t word);
  bool FindReactionOverride(uint32_t main_state, uint32_t* sub_state = nullptr,
                            float* parameter = nullptr) const;
  void RemoveReactionOverride(uint32_t main_state);

  // ---- fields by area ----
  S_enemy_state state;
  S_enemy_perception perception;
  S_enemy_body body_pose;
  // The action queue is its area's record.
  C_action_queue actions;
  C_ai_voice voice;
  S_enemy_obstacles obstacles;
  S_enemy_car_locks car_locks;
  S_enemy_use_area use_ab;
  S_enemy_executor executor;
  S_enemy_dialect dialect;
  S_enemy_arms arms;
  C_ai_tactics tactics;
  S_enemy_combat combat;
};

// Some enemy of the mission's tick list has a fight, hunt-down or fire action
// on the actor in its main list.
bool IsTargetOfAnyEnemy(const C_actor* actor);

// The sight pass's factors of distance (1 at 4 m, 0 at 104 m) and of the
// seen human's squared speed (1 standing, 3 from 2 m/s).
float SightDistanceFactor(float distance);
float SightSpeedFactor(float speed2);

// v normalised; a vector too short for that becomes the unit axis of its
// first non-zero component ((0, 0, 1) for none).
S_vector EnemyUnitAxis(const S_vector& v);

// The actor as an AI-driven human (type 27), or null.
inline C_enemy* AsEnemy(C_actor* actor) {
  return actor && actor->type == kActorEnemy ? static_cast<C_enemy*>(actor) : nullptr;
}
inline const C_enemy* AsEnemy(const C_actor* actor) {
  return actor && actor->type == kActorEnemy ? static_cast<const C_enemy*>(actor) : nullptr;
}
