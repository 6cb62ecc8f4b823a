// The enemy's weapon in the hand and its fire rhythm, the friends in its line
// of fire, the trail point it can see, the state presets, the state choice
// and the start of a hunt.
#include <algorithm>
#include <bit>
#include <cmath>

#include "game/ai/enemy.h"
#include "game/framework/item_tables.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

// Item classes of the table row's flag word.
constexpr uint32_t kFirearmClass = 0x20;
constexpr uint32_t kCloseCombatClass = 0x04;
constexpr uint32_t kTakeableClasses = kFirearmClass | kCloseCombatClass;
// The mask keeps the low 28 bits of check_word for the clock of the last ammunition check. The top
// four bits stay out of the time, so a flag kept there survives a new check.
constexpr uint32_t kCheckTimeMask = 0x0FFFFFFFu;
constexpr uint32_t kAmmoCheckMs = 500;
// Each loaded round times the reload sequence's length lowers the need.
constexpr float kReloadNeedPerRound = 0.00025f;
constexpr int32_t kWeaponStepReload = 1;
constexpr int32_t kWeaponStepEnd = 3;
// Behaviour flag: the alert test never holds.
constexpr uint32_t kEnemyNoAlert = 0x100000;
constexpr float kAlertScore = 0.5f;
constexpr float kHostileRange = 40.0f;
constexpr uint32_t kTrailPointsTried = 16;
constexpr uint32_t kTrailLineFlags = 0x100000;
constexpr float kHuntActionValue = 5.0f;
constexpr uint32_t kHuntDownWord = 3;
// A shot's cone: spread x this (radians per spread unit) + a margin.
constexpr float kSpreadToAngle = 0.0002546479f;
constexpr float kFriendConeMargin = 0.17f;

bool IsFirearmKind(int32_t kind) { return kind >= 1 && kind <= 3; }

// Item 0 gives kind 0, which IsFirearmKind rejects, so an empty hand needs no test of its own.
int32_t RowWeaponKind(uint16_t item) {
  return item ? GetItemRecord(item).S32(item_field::kWeaponKind) : 0;
}

// A spread of 0 adds nothing and skips RandomInt.
uint32_t WeaponsRand(uint32_t n) {
  return n > 0 ? static_cast<uint32_t>(RandomInt(static_cast<int>(n))) : 0u;
}

// The frame's world position replaces pos when the actor has a frame. A null actor gives the
// origin, so callers that care must test for null first.
S_vector ModelPosition(const C_actor* a) {
  S_vector p = a ? a->pos : S_vector(0.0f, 0.0f, 0.0f);
  if (a && a->frame) a->GetWorldPos(&p);
  return p;
}

// State and preset arguments travel as raw 32-bit words. This reads the same bits as a float, with
// no numeric conversion.
float AsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

const char* WeaponsActorName(const C_actor* a) {
  Y3D_frame* f = a ? a->GetFrame() : nullptr;
  return f ? f->GetName() : "(none)";
}

const char* StateName(uint32_t s) {
  switch (s) {
    case kEnemyHostile: return "alert";
    case kEnemyFight: return "fight";
    case kEnemyPanic: return "panic";
    default: return "other";
  }
}

}  // namespace

// ---- the weapon in the hand ----

void C_enemy::CopyWeaponParams() {
  // The values come from the row of whatever is in the hand now, so this must run after the hand
  // item has changed. It also sets armed from the weapon kind and clears the reload need.
  const C_def_record row = GetItemRecord(inventory.hand.item);
  arms.row_value = row.F32(item_field::kAiValue108);
  arms.distance = row.F32(item_field::kAiValue112);
  arms.range = row.F32(item_field::kAiValue116);
  arms.spread = row.F32(item_field::kAiValue136);
  arms.armed = IsFirearmKind(RowWeaponKind(inventory.hand.item)) ? 1 : 0;
  arms.reload_need = 0.0f;
}

void C_enemy::SetBurstTiming(uint16_t item) {
  struct S_rhythm {
    uint32_t burst, burst_spread, pause, pause_spread;
  };
  // These values stay in force for a kind outside 1 to 3, an empty hand included.
  S_rhythm r{2500, 2000, 1000, 1500};
  switch (RowWeaponKind(item)) {
    case 1: r = {600, 1500, 1000, 1000}; break;
    case 2: r = {2000, 3000, 2500, 1000}; break;
    case 3: r = item == 10 ? S_rhythm{2000, 2000, 1500, 750} : S_rhythm{1000, 3000, 2000, 500}; break;
    default: break;
  }
  arms.burst_base = r.burst;
  arms.burst_spread = r.burst_spread;
  arms.pause_base = r.pause;
  arms.pause_spread = r.pause_spread;
  // Both ends are absolute clock times, and the pause is counted from the end of the burst. For
  // kind 1 at clock 10000, rolls of 400 and 250 give 10000 + 600 + 400 = 11000 for the burst and
  // 11000 + 1000 + 250 = 12250 for the pause.
  arms.burst_end = AiClock() + arms.burst_base + WeaponsRand(arms.burst_spread);
  arms.pause_end = arms.burst_end + arms.pause_base + WeaponsRand(arms.pause_spread);
}

void C_enemy::UpdateFireBurst(bool fire, const S_vector* aim, C_actor* target) {
  if (!fire) {
    Attack(false, nullptr);
    return;
  }
  // A weapon without an action list counts as being at its end step, so the wait below cannot hold
  // it up.
  const int32_t step = weapon.weapon_actions
                           ? weapon.weapon_actions[weapon.weapon_action_index].kind
                           : kWeaponStepEnd;
  // Against a player or enemy the weapon's sequence must reach its end step before the rhythm is
  // looked at. Other targets skip this wait.
  if (AsPlayerOrEnemy(target) && step != kWeaponStepEnd) return;
  const uint32_t now = AiClock();
  // Until burst_end the attack is renewed on each call. Between burst_end and pause_end neither
  // branch runs. The first call after pause_end only rolls the next pair of times, and firing
  // resumes with the call after it.
  if (now <= arms.burst_end) {
    Attack(true, aim);
  } else if (now > arms.pause_end) {
    arms.burst_end = now + arms.burst_base + WeaponsRand(arms.burst_spread);
    arms.pause_end = arms.burst_end + arms.pause_base + WeaponsRand(arms.pause_spread);
  }
}

bool C_enemy::TakeWeapon(uint16_t item) {
  if (item == kItemNone) return false;
  // The wanted item is already in the hand, so its rhythm, reload need and check time are left
  // running.
  if (inventory.hand.item == item) return true;
  S_drop_list held;
  inventory.CollectItems(held, kTakeableClasses);
  if (std::none_of(held.begin(), held.end(), [&](const S_inventory_item& s) { return s.item == item; }))
    return false;
  S_drop_list dropped;
  // Activating an item can push others out of the inventory. They come back in dropped and must go
  // to DropItems once the old weapon is put away.
  if (!inventory.ActivateWeapon(item, &dropped)) return false;
  PutAwayWeapon(0, !dropped.empty());
  if (!dropped.empty()) DropItems(dropped);
  // Zero clears both the drawn bits and the check time, so ChooseWeapon treats its next ammunition
  // check as the first one for this weapon.
  arms.check_word = 0;
  arms.reload_need = 0.0f;
  const bool firearm = (GetItemFlags(item) & kFirearmClass) != 0;
  arms.armed = firearm ? 1 : 0;
  arms.weapon_state = firearm ? kEnemyFirearmInHand : kEnemyNoFirearm;
  SetBurstTiming(item);
  return true;
}

void C_enemy::ChooseWeapon() {
  if (!alive) return;
  // Fight sub-states 5 to 7 are given up when the enemy ends without a firearm. A fight preset
  // with another sub-state stays.
  const auto drop_fight_preset = [&] {
    int32_t sub = 0;
    uint32_t argument = 0;
    if (GetStatePreset(kEnemyFight, &sub, &argument) && sub >= 5 && sub <= 7)
      RemoveStatePreset(kEnemyFight);
  };
  const uint16_t hand = inventory.hand.item;
  // Once kEnemyNoFirearm is recorded, an empty hand no longer starts a search through the
  // inventory on each call.
  if (hand == kItemNone && arms.weapon_state != kEnemyNoFirearm) {
    // Draw: a firearm with rounds first, else something to hit with.
    S_drop_list firearms;
    inventory.CollectItems(firearms, kFirearmClass);
    for (const S_inventory_item& s : firearms) {
      // A firearm with neither loaded nor spare rounds is passed over, so the draw can fall
      // through to a close-combat item.
      if (s.ammo == 0 && s.spare == 0) continue;
      S_drop_list dropped;
      if (!inventory.ActivateWeapon(s.item, &dropped)) continue;
      PutAwayWeapon(0, !dropped.empty());
      // The bits mark a firearm drawn by this method. They outlast the ammunition check below and
      // are cleared on a later call that finds a firearm in the hand.
      arms.check_word |= kEnemyDrawnBits;
      if (!dropped.empty()) DropItems(dropped);
      CopyWeaponParams();
      arms.weapon_state = kEnemyFirearmInHand;
      arms.reload_need = 0.0f;
      arms.armed = 1;
      SetBurstTiming(s.item);
      break;
    }
    // weapon_state may still say firearm from an earlier weapon although the loop drew nothing, so
    // the hand itself is tested too.
    if (arms.weapon_state != kEnemyFirearmInHand || inventory.hand.item == kItemNone) {
      S_drop_list blades;
      inventory.CollectItems(blades, kCloseCombatClass);
      if (!blades.empty()) {
        S_drop_list dropped;
        if (inventory.ActivateWeapon(blades.front().item, &dropped)) {
          PutAwayWeapon(0, !dropped.empty());
          if (!dropped.empty()) DropItems(dropped);
        }
      }
      CopyWeaponParams();  // row 0 with nothing in the hand
      arms.weapon_state = kEnemyNoFirearm;
      arms.armed = 0;
      arms.reload_need = 0.0f;
      SetBurstTiming(inventory.hand.item);
      drop_fight_preset();
      return;
    }
  } else if (IsFirearmKind(RowWeaponKind(hand))) {
    arms.check_word &= ~kEnemyDrawnBits;
    arms.armed = 1;
  } else {
    arms.armed = 0;
    arms.reload_need = 0.0f;
    if (!(arms.check_word & kEnemyDrawnBits)) drop_fight_preset();
    return;
  }
  // The ammunition check, at most twice a second.
  const uint32_t now = AiClock();
  // A check at 10000 holds off the next one up to and including 10500; at 10501 it runs again.
  // Until then reload_need keeps its last value.
  if ((arms.check_word & kCheckTimeMask) + kAmmoCheckMs >= now) return;
  const bool first_check = (arms.check_word & kCheckTimeMask) == 0;
  arms.check_word = (arms.check_word & kEnemyDrawnBits) | (now & kCheckTimeMask);
  int32_t spare = 0;
  const int32_t loaded = inventory.GetHandAmmo(&spare);
  // The first check of a weapon taken into the hand tells the log what it fights with.
  if (first_check && (loaded > 0 || spare > 0))
    dbgPrintf("C_enemy::ChooseWeapon(%s): item %u in hand, %d rounds and %d spare",
              WeaponsActorName(this), static_cast<unsigned>(inventory.hand.item), loaded, spare);
  if (loaded == 0 && spare == 0) {
    // Holstering updates the weapon block; the need stays full after it.
    Holster();
    arms.reload_need = 1.0f;
    arms.armed = 0;
    return;
  }
  // The magazine is empty but spare rounds remain. If the reload step is already running, only the
  // need is raised; restarting the sequence then would interrupt it.
  if (loaded == 0) {
    const int32_t step = weapon.weapon_actions
                             ? weapon.weapon_actions[weapon.weapon_action_index].kind
                             : kWeaponStepEnd;
    if (step == kWeaponStepReload) {
      arms.reload_need = 1.0f;
      return;
    }
    RestartWeaponSequence();
  }
  const C_def_record row = GetItemRecord(inventory.hand.item);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < item_field::kMaxActions; ++i) {
    const uint32_t at = item_field::kActionList + i * item_field::kActionEntrySize;
    const uint32_t kind = row.U32(at);
    if (kind == item_field::kActionListEnd) break;
    // The second word of each action entry is summed, leaving out the reload entries. The list
    // stops at its end mark or after kMaxActions entries.
    if (kind != static_cast<uint32_t>(kWeaponStepReload)) sum += row.U32(at + 4);
  }
  // With 8 rounds loaded and a sum of 200 the need is 1 - 8 * 200 * 0.00025 = 0.6. With 20 rounds
  // it reaches 0, and the clamp keeps larger loads from going below that.
  const float need = 1.0f - static_cast<float>(loaded) * static_cast<float>(sum) * kReloadNeedPerRound;
  arms.reload_need = std::clamp(need, 0.0f, 1.0f);
}

// ---- friends in the line of fire, the visible trail point ----

bool C_enemy::IsLineOfFireClear(C_actor* target, bool ignore_neutral, bool ignore_suspect) {
  const S_vector p = ModelPosition(this);
  const S_vector t = ModelPosition(target);
  // The small addition keeps the division below defined when both stand on the same spot.
  const float length = (t - p).Length() + 0.0001f;
  const S_vector d = (t - p) * (1.0f / length);
  // The value is compared with a cosine. Up to a distance of 3 it is 0, so anyone in the front
  // half blocks the shot. Farther off, a spread of 1000 gives 0.2546 + 0.17 = 0.4246 radians, a
  // cosine of about 0.911.
  const float cone = length <= 3.0f ? 0.0f : std::cos(arms.spread * kSpreadToAngle + kFriendConeMargin);
  for (const auto& slot : perception.sight.slots) {
    C_actor* other = slot.actor;
    if (!other || other == target || !AsPlayerOrEnemy(other)) continue;
    const int32_t relation = MemoryRelation(other);
    // A negative relation or a hostile one does not hold back fire. The neutral and suspect
    // relations do so unless the caller asks to ignore them.
    if (relation < 0 || relation == static_cast<int32_t>(kRelHostile)) continue;
    if (relation == static_cast<int32_t>(kRelNeutral) && ignore_neutral) continue;
    if (relation == static_cast<int32_t>(kRelSuspect) && ignore_suspect) continue;
    const S_vector to = ModelPosition(other) - p;
    const float dist = to.Length() + 0.0001f;
    // Someone more than 1 unit farther away than the target is behind it and does not count, nor
    // does anyone outside the cone.
    if (dist - length > 1.0f || !(d.Dot(to * (1.0f / dist)) > cone)) continue;
    // An enemy in the way is told by an event that it stands in the line of fire. The search ends
    // at the first one found, so others in the way get no event from this call.
    if (C_enemy* friend_enemy = AsEnemy(other)) friend_enemy->OnEvent(this, kAiEventInFireLine);
    return false;
  }
  return true;
}

// Samples are tried from the newest back, so the result is the most recent point with a free line
// to it. The caller owns the returned sample; null means that none of the tried points was
// visible.
std::unique_ptr<S_trail_sample> C_enemy::FindVisibleTrailPoint(C_human* human) {
  if (!human) return nullptr;
  C_collision_world* world = CollWorld();
  const S_vector from = ModelPosition(this);
  for (uint32_t n = 0; n < kTrailPointsTried; ++n) {
    std::unique_ptr<S_trail_sample> sample = human->trail.GetRecent(static_cast<int32_t>(n));
    if (!sample) continue;
    const S_vector dir = sample->pos - from;
    // Without a collision world nothing can be tested, and the newest existing sample counts as
    // visible.
    if (!world) return sample;
    // The line starts at the enemy's own position, so its body volumes are ignored to keep it from
    // hitting itself. The setting belongs to the shared world and is reset before either outcome
    // is handled.
    world->SetIgnoredFrames(body.volumes.data(), static_cast<uint32_t>(body.volumes.size()),
                            nullptr);
    const void* hit = CollTestLineGrid(world, &from, &dir, nullptr, nullptr, 0xFFFFFFFFu,
                                       kTrailLineFlags);
    world->SetIgnoredFrame(nullptr, nullptr);
    if (!hit) return sample;
  }
  return nullptr;
}

bool C_enemy::SeesActor(const C_actor* actor, S_vector* pos) {
  if (!actor || !Perceives(actor)) return false;
  // The position is written only on success; on false the caller's value is untouched.
  if (pos) *pos = ModelPosition(actor);
  return true;
}

// ---- state presets ----

void C_enemy::SetStatePreset(int32_t main_state, int32_t sub_state, uint32_t argument, int32_t word,
                             bool make_current) {
  // Removing the old entry first keeps at most one preset per main state, which lets
  // GetStatePreset stop at its first match.
  RemoveStatePreset(main_state);
  arms.presets.push_back({main_state, sub_state, argument});
  // There is a single word for all presets, so the latest call's value replaces the earlier one.
  arms.preset_word = word;
  if (make_current) arms.current_preset = main_state;
}

void C_enemy::RemoveStatePreset(int32_t main_state) {
  std::erase_if(arms.presets, [&](const S_enemy_state_preset& p) { return p.state == main_state; });
}

// The outputs are left alone when no preset matches, so callers set them to 0 first and read that
// as no preset. Either pointer may be null.
bool C_enemy::GetStatePreset(int32_t main_state, int32_t* sub_state, uint32_t* argument) const {
  for (const S_enemy_state_preset& p : arms.presets) {
    if (p.state != main_state) continue;
    if (sub_state) *sub_state = p.sub_state;
    if (argument) *argument = p.argument;
    return true;
  }
  return false;
}

// ---- the state choice ----

void C_enemy::ChooseState() {
  if (state.enemy_flags & 2u) return;
  C_ai_memory& memory = perception.memory;
  const S_ai_memory_entry* fear = memory.BestFear();
  const S_ai_memory_entry* fight = memory.BestHostile();
  const S_ai_memory_entry* alert = memory.BestBody();
  // Both pointers are refreshed before the preset test, so they follow the memory even while a
  // current preset blocks the choice.
  state.panic_source = fear ? fear->actor : nullptr;
  state.fight_target = fight ? fight->actor : nullptr;
  if (HasCurrentPreset()) return;

  const auto set = [&](uint32_t main, int32_t sub, uint32_t argument) {
    const uint32_t before = state.main_state;
    SetState(main, sub, 0, S_enemy_state_argument{AsFloat(argument), nullptr});
    if (state.main_state != before)
      dbgPrintf("C_enemy::ChooseState(%s): state %u, sub-state %d (%s)", WeaponsActorName(this),
                state.main_state, state.sub_state, StateName(state.main_state));
  };
  const auto go_fight = [&] {
    int32_t sub = 0;
    uint32_t argument = 0;
    GetStatePreset(kEnemyFight, &sub, &argument);
    // Sub-state 0, which is also the result without a preset, and sub-states 5 to 7 hand the
    // target to tactics. Others leave the tactics target as it was.
    if (sub == 0 || (sub >= 5 && sub <= 7)) tactics.SetTarget(state.fight_target);
    set(kEnemyFight, sub, argument);
  };
  // A panic preset wins over the sub-state the caller passes in.
  const auto go_panic = [&](int32_t s) {
    int32_t sub = 0;
    uint32_t argument = 0;
    if (GetStatePreset(kEnemyPanic, &sub, &argument))
      set(kEnemyPanic, sub, argument);
    else
      set(kEnemyPanic, s, 0);
  };
  // False when a preset forbids turning hostile.
  const auto hostile_preset = [&](bool* found) {
    int32_t sub = 0;
    uint32_t argument = 0;
    *found = GetStatePreset(kEnemyHostile, &sub, &argument);
    if (*found && AsFloat(argument) < kEnemyPresetNeverHostile) {
      set(kEnemyHostile, sub, argument);
      // True means the state was set from the preset. With false, found tells a forbidding preset
      // from a missing one, and go_hostile falls back to its default only when there is none.
      return true;
    }
    return false;
  };
  const auto go_hostile = [&] {
    bool found = false;
    if (!hostile_preset(&found) && !found) set(kEnemyHostile, 0, std::bit_cast<uint32_t>(kHostileRange));
  };
  // Both targets are dropped before control goes back to the script.
  const auto release = [&] {
    state.panic_source = state.fight_target = nullptr;
    ForceScript(true);
  };
  const bool both = fear && fight;
  float balance = 0.0f, upper = 0.0f, lower = 0.0f;
  if (both) {
    // A positive balance favours fighting, a negative one panic, and between the two limits
    // neither happens. With the default limits, hostility 0.6 against fear 0.4 gives 0.2 and a
    // fight, while 0.6 against 0.55 gives 0.05 and no decision.
    balance = fight->hostility - fear->fear;
    switch (fight->kind) {
      case kRelFriend: upper = 666.0f, lower = -666.0f; break;
      case kRelHostile: upper = lower = 0.0f; break;
      default: upper = 0.1f, lower = -0.1f; break;
    }
  }
  const bool alert_test =
      !(state.behaviour_flags & kEnemyNoAlert) && alert && alert->interest > kAlertScore;

  switch (state.kind) {
    case 0:
      // Both a feared and a hostile entry are needed here; a hostile entry alone falls through to
      // the script.
      if (both && balance > upper) return go_fight();
      if (both && balance < lower) return go_panic(0);
      state.panic_source = state.fight_target = nullptr;
      // Stop is the last resort, used only when no script took over and no base action is running.
      if (!ForceScript(true) && !actions.CurrentBase()) Stop();
      return;
    // This kind never fights. Fear of 1.2 gives panic sub-state 0 and fear of 0.7 gives 1; with
    // 0.4 or less, only the alert test can still cause panic.
    case 1:
      if (fear && fear->fear > 1.0f) return go_panic(0);
      if (fear && fear->fear > 0.4f) return go_panic(1);
      if (alert_test) {
        state.panic_source = alert->actor;
        return go_panic(0);
      }
      return release();
    case 2: return;
    case 3: {
      if (both && balance > upper && fight->kind != kRelFriend) return go_fight();
      if (both && balance < lower) return go_panic(0);
      state.panic_source = state.fight_target = nullptr;
      bool found = false;
      // A preset that allows the hostile state ends the choice here, without the script call
      // below.
      if (hostile_preset(&found)) return;
      if (alert_test) set(kEnemyHostile, 0, std::bit_cast<uint32_t>(kHostileRange));
      ForceScript(true);
      return;
    }
    case 4:
    case 5:
    case 6:
      // When both entries exist the balance alone decides, and the alert test is not consulted
      // even if the balance lies between the limits.
      if (both) {
        if (balance > upper) return go_fight();
        if (balance < lower) return go_panic(0);
        return release();
      }
      if (alert_test) return go_hostile();
      return release();
    default: return;
  }
}

// ---- hunting ----

void C_enemy::StartHunting(C_actor* target, int32_t mode, uint32_t point, uint32_t flags,
                           int32_t parameter) {
  OnEvent(target, kAiEventHostile);
  tactics.SetTarget(target);
  state.hunt_parameter = parameter;
  if (C_human* human = AsHuman(target)) {
    // The newest trail point becomes a contact, so the hunt starts with a place to look. A record
    // without a positive value is not added.
    if (std::unique_ptr<S_trail_sample> newest = human->trail.GetRecent(0)) {
      S_ai_contact_slot record = perception.senses.MakeContact(std::move(newest));
      if (record.value > 0.0f) perception.senses.AddContact(std::move(record));
    }
  }
  const S_ai_action* base = actions.CurrentBase();
  const auto replace = [&](S_ai_action_ptr action) {
    // The id must be read before the action is moved away, because the side action pushed next
    // refers to it.
    const uint32_t id = action->id;
    actions.ReplaceAll(std::move(action));
    actions.PushSide(actions.NewDodgeCarsAction(1, id));
  };
  switch (mode) {
    case 1: {
      const auto* p = base && base->type == kActionHuntApproach
                          ? base->Params<S_hunt_approach_params>()
                          : nullptr;
      // A running approach to the same target is kept, so repeated calls do not restart it.
      if (!p || p->target != target)
        replace(actions.NewHuntApproachAction(target, this, kHuntActionValue, flags, 0));
      SetState(kEnemyHunt, 1, 0);
      return;
    }
    case 2:
    case 3: SetState(kEnemyHunt, mode, 0); return;
    case 6:
      actions.Clear(false);
      SetState(kEnemyHunt, 6, 0);
      return;
    case 7: {
      const auto* p =
          base && base->type == kActionHuntDown ? base->Params<S_hunt_down_params>() : nullptr;
      // The point must match as well as the target; a new point for the same target replaces the
      // running action.
      if (!p || p->target != target || p->word_a != point)
        replace(actions.NewHuntDownAction(target, point, kHuntActionValue, kHuntDownWord, 0));
      SetState(kEnemyHunt, 7, 0);
      return;
    }
    // Other modes change neither actions nor state, but the event, the tactics target, the hunt
    // parameter and any contact from above remain in effect.
    default: return;
  }
}

// ---- an actor leaving ----

void C_enemy::ForgetFightActor(const C_actor* actor) {
  if (!actor) return;
  // The tactics target and the attack target are held separately, so each is tested by itself. An
  // actor that is neither leaves the running actions untouched.
  if (tactics.target == actor) tactics.Reset();
  if (GetAttackTarget() == actor) actions.Clear(false);
}

// ---- the fight stance ----

// The distance kept is the hand item's, a pistol's without one.
float C_enemy::GetFightDistance() const { return arms.distance > 0.0f ? arms.distance : 10.0f; }
