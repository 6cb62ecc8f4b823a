/*
 * Keeps groups of actors that pass on alarms and contacts and hold valued cars, plus a release
 * list of actors whose mode changes once they are far from the camera. Alarms take two steps: a
 * member's Alarm queues one, and the manager's Update later hands it to the listening members
 * through C_enemy::OnEvent. Contacts skip the queue and reach the asking enemy at once. Groups lie
 * by value in one vector, so a pointer from FindGroup holds only until a group is added or
 * removed. Save and Load must agree field by field.
 */
#include "game/ai/ai_group_manager.h"

#include <algorithm>
#include <memory>

#include "game/ai/ai_save_names.h"
#include "game/ai/enemy.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

namespace {

C_mission* GroupMission() { return g_game ? g_game->GetMission() : nullptr; }
uint32_t GroupClock() {
  C_mission* mission = GroupMission();
  return mission ? mission->GetTime() : 0;
}

// Caps of the blob's counts: far above what a mission holds.
constexpr uint32_t kMaxSavedGroups = 4096;
constexpr uint32_t kMaxSavedEntries = 4096;

// The entries that stay keep their order, which matters for members: ReportContact takes the first
// one that perceives the target.
template <class T, class Pred>
void GroupEraseIf(std::vector<T>& v, Pred pred) {
  v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

// Checks a count before a loop relies on it: at 36 bytes a record, a count of 10 needs 360 bytes
// still unread. A bad count also fails the reader, so the later reads and the final Ok test in
// Load reject the whole blob.
bool GroupCountFits(ByteReader& in, uint32_t count, uint32_t record_size) {
  if (!in.Ok() || count > kMaxSavedEntries ||
      static_cast<uint64_t>(count) * record_size > in.Remaining()) {
    in.Fail();
    return false;
  }
  return true;
}

}  // namespace

// ---- a group ----

const S_ai_group_member* S_ai_group::FindMember(const C_actor* actor) const {
  for (const S_ai_group_member& m : members)
    if (m.actor == actor) return &m;
  return nullptr;
}

// An actor joins once; adding it again changes neither its mode nor the queue. A real addition
// drops the alarms still waiting, so nobody hears of them later.
void S_ai_group::AddMember(C_actor* actor, int32_t mode) {
  if (!actor || FindMember(actor)) return;
  members.push_back({actor, mode});
  pending.clear();
  if (C_enemy* e = AsEnemy(actor)) e->state.group_id = id;
}

void S_ai_group::RemoveMember(C_actor* actor) {
  GroupEraseIf(members, [&](const S_ai_group_member& m) { return m.actor == actor; });
}

// Deaf members receive no alarm but may still raise one; CanRaiseAlarm is the mirror case, a
// member that listens but raises none. Actors outside the group fail both tests.
bool S_ai_group::IsAlarmTarget(const C_actor* actor) const {
  const S_ai_group_member* m = FindMember(actor);
  return m && m->mode != kGroupMemberDeaf;
}

bool S_ai_group::CanRaiseAlarm(const C_actor* actor) const {
  const S_ai_group_member* m = FindMember(actor);
  return m && m->mode != kGroupMemberNoAlarms;
}

void S_ai_group::Alarm(C_actor* reporter, C_actor* source, float value) {
  if (!CanRaiseAlarm(reporter)) return;
  // The leading 1 is the kind, the only one UpdateAlarms delivers. Nobody hears the alarm before
  // the delay has run out.
  pending.push_back({1, GroupClock() + kGroupAlarmDelayMs, value, reporter, source});
}

void S_ai_group::UpdateAlarms(uint32_t now) {
  // Newest first: when two alarms about one source are due together, the later report is delivered
  // and the earlier one is dropped as already known.
  for (size_t i = pending.size(); i-- > 0;) {
    // The size is tested again because a reaction to the previous alarm may have emptied the
    // queue, as AddMember does.
    if (i >= pending.size() || pending[i].due > now) continue;
    // Copied and erased before delivery, since the erase destroys the slot and reactions may alter
    // the queue.
    const S_ai_group_alarm alarm = pending[i];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    // A reporter who dies during the delay takes his alarm with him.
    if (!alarm.reporter || !alarm.reporter->IsAlive() || alarm.kind != 1) continue;
    // A group is alarmed about a source only once; the source stays in the list until ForgetActor
    // or a reset takes it out, and the list is saved.
    if (std::find(alarmed.begin(), alarmed.end(), alarm.source) != alarmed.end()) continue;
    // A member's reaction may change the group: walk a copy.
    const std::vector<S_ai_group_member> listeners = members;
    for (const S_ai_group_member& m : listeners) {
      if (m.actor == alarm.reporter || !IsAlarmTarget(m.actor)) continue;
      if (C_enemy* e = AsEnemy(m.actor)) e->OnEvent(alarm.source, kAiEventAlarm, alarm.value);
    }
    alarmed.push_back(alarm.source);
  }
}

// The reporter is the one who asks and receives: the first member that perceives the actor,
// possibly the reporter himself, supplies a contact with the actor's present place. False means
// nothing was sent.
bool S_ai_group::ReportContact(C_actor* reporter, C_actor* actor) {
  const S_ai_group_member* asking = FindMember(reporter);
  C_enemy* to = AsEnemy(reporter);
  if (!asking || asking->mode == kGroupMemberDeaf || !to || !actor || !actor->GetFrame())
    return false;
  for (const S_ai_group_member& m : members) {
    C_enemy* e = AsEnemy(m.actor);
    if (!e || !e->Perceives(actor)) continue;
    auto contact = std::make_unique<S_ai_contact>();
    Y3D_frame* frame = actor->GetFrame();
    contact->position = frame->GetWorldPos();
    const S_matrix& w = frame->GetWorldMatrix();
    // The third row of the world matrix is the frame's z axis, taken as the facing direction.
    contact->direction = EnemyUnitAxis(S_vector(w.m[2][0], w.m[2][1], w.m[2][2]));
    contact->time = GroupClock();
    contact->word = 0;
    contact->human = AsHuman(actor);
    // Ownership of the contact moves to the receiver here, so it must not be touched afterwards.
    to->OnEvent(nullptr, kAiEventContact, std::move(contact));
    return true;
  }
  return false;
}

float S_ai_group::GetCarValue(const C_actor* car) const {
  // cars and car_values run in parallel: index i of one belongs to index i of the other, so both
  // must grow and shrink together. A car the group does not hold counts as 1.0.
  for (size_t i = 0; i < cars.size(); ++i)
    if (cars[i] == car) return car_values[i];
  return 1.0f;
}

void S_ai_group::AddCar(C_actor* car, float value) {
  if (!car) return;
  cars.push_back(car);
  car_values.push_back(value);
  dbgPrintf("S_ai_group(%d): car %s added, %zu members, %zu cars", id,
            car->GetFrame() ? car->GetFrame()->GetName() : "", members.size(), cars.size());
}

// ---- the manager ----

int32_t C_ai_group_manager::NewGroup() {
  S_ai_group g;
  // Counting up before use makes the first id 1, which leaves 0 free to mean no group, as
  // GroupHasCars takes it.
  g.id = ++id_counter;
  groups.push_back(std::move(g));
  return id_counter;
}

S_ai_group* C_ai_group_manager::FindGroup(int32_t id) {
  for (S_ai_group& g : groups)
    if (g.id == id) return &g;
  return nullptr;
}

bool C_ai_group_manager::GroupHasCars(int32_t id) {
  const S_ai_group* g = id ? FindGroup(id) : nullptr;
  return g && !g->cars.empty();
}

// Null and repeated actors are accepted; Update drops a null entry when it next walks the list.
void C_ai_group_manager::AddToRelease(C_actor* actor) { release_list.push_back(actor); }

// Removes the pointer from every list held here, so nothing refers to the actor once it is gone. A
// group that had no members to begin with is erased as well.
void C_ai_group_manager::ForgetActor(C_actor* actor) {
  if (!actor) return;
  for (S_ai_group& g : groups) {
    g.RemoveMember(actor);
    GroupEraseIf(g.alarmed, [&](C_actor* a) { return a == actor; });
    GroupEraseIf(g.pending, [&](const S_ai_group_alarm& a) {
      return a.reporter == actor || a.source == actor;
    });
    // Backwards, so an erase does not shift entries still to be visited; the value goes with its
    // car.
    for (size_t i = g.cars.size(); i-- > 0;) {
      if (g.cars[i] != actor) continue;
      g.cars.erase(g.cars.begin() + static_cast<std::ptrdiff_t>(i));
      g.car_values.erase(g.car_values.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Every group the forget emptied goes, not only the last.
  GroupEraseIf(groups, [](const S_ai_group& g) { return g.members.empty(); });
  GroupEraseIf(release_list, [&](C_actor* a) { return a == actor; });
}

void C_ai_group_manager::GameInit() {
  controls_unlock_time = 0xFFFFFFFFu;
  id_counter = 0;
  groups.clear();
  release_list.clear();
}

void C_ai_group_manager::GameDone() {
  release_list.clear();
  groups.clear();
  controls_unlock_time = 0xFFFFFFFFu;
  id_counter = 0;
}

void C_ai_group_manager::Update() {
  C_mission* mission = GroupMission();
  const uint32_t now = GroupClock();
  // 0xFFFFFFFF means no unlock is pending. The time is reset first, so the player's controls are
  // freed once and not on every update.
  if (controls_unlock_time != 0xFFFFFFFFu && controls_unlock_time < now) {
    controls_unlock_time = 0xFFFFFFFFu;
    if (C_player* player = mission ? AsPlayer(mission->GetPlayer()) : nullptr)
      player->LockControls(false);
  }
  for (size_t i = 0; i < groups.size(); ++i) groups[i].UpdateAlarms(now);

  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  // Without a camera there is no distance to measure, so the release list waits.
  if (!camera) return;
  const S_vector eye = camera->GetWorldPos();
  for (size_t i = release_list.size(); i-- > 0;) {
    C_actor* actor = release_list[i];
    Y3D_frame* frame = actor ? actor->GetFrame() : nullptr;
    // Near actors stay listed and are tested again at the next update.
    if (frame && (frame->GetWorldPos() - eye).LengthSquared() <= kGroupReleaseDistance2) continue;
    if (C_car* car = AsCar(actor)) {
      frame->SetOn(false);
      car->SetCollisionsOff(true);
      car->UpdateLate(1);
    }
    if (actor) actor->SetMode(2);
    release_list.erase(release_list.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// ---- the save blob ----

int32_t C_ai_group_manager::GetSaveSize() const {
  // The 12 fixed bytes are the id counter and the two counts. Each group adds 28 for its id, words
  // and three counts, and 36 for a member or car, a 4-byte value beside the name. One group with
  // two members and a car takes 12 + 28 + 72 + 36 = 148 bytes.
  size_t size = 8 + 4 + kAiNameField * release_list.size();
  for (const S_ai_group& g : groups)
    size += 28 + 36 * g.members.size() + kAiNameField * g.alarmed.size() + 36 * g.cars.size();
  return static_cast<int32_t>(size);
}

// Waiting alarms and the control unlock time are not written, so neither survives a load.
bool C_ai_group_manager::Save(ByteWriter& out) const {
  out.S32(id_counter);
  out.U32(static_cast<uint32_t>(groups.size()));
  for (const S_ai_group& g : groups) {
    out.S32(g.id);
    for (int32_t w : g.words) out.S32(w);
    out.U32(static_cast<uint32_t>(g.members.size()));
    for (const S_ai_group_member& m : g.members) {
      out.S32(m.mode);
      WriteAiName(out, m.actor);
    }
    out.U32(static_cast<uint32_t>(g.alarmed.size()));
    for (const C_actor* a : g.alarmed) WriteAiName(out, a);
    out.U32(static_cast<uint32_t>(g.cars.size()));
    for (size_t i = 0; i < g.cars.size(); ++i) {
      WriteAiName(out, g.cars[i]);
      out.F32(g.car_values[i]);
    }
  }
  out.U32(static_cast<uint32_t>(release_list.size()));
  for (const C_actor* a : release_list) WriteAiName(out, a);
  return true;
}

bool C_ai_group_manager::Load(ByteReader& in) {
  // Cleared before anything is read: a failed load leaves an empty manager, not the former groups.
  GameDone();
  const int32_t counter = in.S32();
  const uint32_t count = in.U32();
  std::vector<S_ai_group> loaded;
  if (!in.Ok() || count > kMaxSavedGroups || static_cast<uint64_t>(count) * 28 > in.Remaining()) {
    return false;
  }
  for (uint32_t i = 0; i < count && in.Ok(); ++i) {
    S_ai_group g;
    g.id = in.S32();
    for (int32_t& w : g.words) w = in.S32();
    const uint32_t members = in.U32();
    if (!GroupCountFits(in, members, 36)) break;
    for (uint32_t k = 0; k < members; ++k) {
      const int32_t mode = in.S32();
      C_actor* a = ReadAiName(in);
      // Mode and name are both read before the test, so an entry that no longer names an enemy is
      // skipped without putting the reader out of step.
      if (AsEnemy(a)) g.members.push_back({a, mode});
    }
    const uint32_t sources = in.U32();
    if (!GroupCountFits(in, sources, kAiNameField)) break;
    for (uint32_t k = 0; k < sources; ++k)
      if (C_actor* a = ReadAiName(in)) g.alarmed.push_back(a);
    const uint32_t cars = in.U32();
    if (!GroupCountFits(in, cars, 36)) break;
    for (uint32_t k = 0; k < cars; ++k) {
      C_actor* a = ReadAiName(in);
      const float value = in.F32();
      if (AsCar(a)) g.AddCar(a, value);
    }
    loaded.push_back(std::move(g));
  }
  std::vector<C_actor*> release;
  const uint32_t entries = in.U32();
  if (GroupCountFits(in, entries, kAiNameField))
    for (uint32_t k = 0; k < entries; ++k)
      if (C_actor* a = ReadAiName(in)) release.push_back(a);
  // Groups and release list are built aside and moved in only after the whole blob has been read.
  if (!in.Ok()) return false;
  id_counter = counter;
  groups = std::move(loaded);
  release_list = std::move(release);
  return true;
}
