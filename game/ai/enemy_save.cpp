// The enemy in a save game: the human's blob, its program's run state, then
// its AI (sight, senses, memory, skills, state block, action queue). Actors
// are named by frame name or id and resolved again on load; what no longer
// resolves is dropped as the page docs/actor-save-blob.md describes.
#include <algorithm>
#include <cstring>

#include "game/ai/ai_save_names.h"
#include "game/ai/enemy.h"
#include "game/framework/vector_bytes.h"
#include "game/navigation/ai_clusters.h"
#include "game/rail/railway.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

constexpr uint32_t kEnemySaveVersion = 1;
// One word for next_scan and eight slots of 48 bytes: a 32-byte name and four words.
constexpr uint32_t kSightSaveSize = 388;
// Eight seen slots of 24 bytes, eight heard of 32 and eight contacts of 60: 192 + 256 + 480 = 928.
constexpr uint32_t kSensesSaveSize = 928;
// Nine floats.
constexpr uint32_t kSkillsSaveSize = 36;
// A 32-byte name and twenty words: 32 + 80 = 112.
constexpr uint32_t kMemoryEntrySize = 112;
constexpr uint32_t kMemoryHeaderWords = 8;
// Everything in the state block but the avoid and preset records; their two counts and four voice
// channels of 36 bytes are included. A field added to SaveStateBlock must be added here too.
constexpr uint32_t kStateBlockFixed = 360;
constexpr uint32_t kAvoidRecordSize = 16;
constexpr uint32_t kPresetRecordSize = 12;
// The eight words SaveActionQueue writes ahead of an action's own block.
constexpr uint32_t kActionHeaderSize = 32;
constexpr uint32_t kEnemySaveReserved = 4;
// A memory that remembers more actors than any mission holds is damaged.
constexpr uint32_t kMaxMemoryEntries = 4096;
constexpr uint32_t kMaxAvoidRecords = 4096;
constexpr uint32_t kMaxPresets = 4096;
constexpr uint32_t kMaxActions = 4096;

// Copies the bit pattern unchanged, where a cast would convert the number. FromBits is its
// inverse.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A count read from the blob: false when it is above the cap or when the
// bytes left cannot hold that many records of the size.
bool CountFits(ByteReader& in, uint32_t count, uint32_t record_size, uint32_t cap) {
  // Guards the loops and allocations that follow a count. Ten memory entries need 1120 bytes, so
  // with 1000 left the count is refused. Fail marks the reader, which is how the refusal reaches
  // the final check in LoadFromBuffer.
  if (!in.Ok() || count > cap || static_cast<uint64_t>(count) * record_size > in.Remaining()) {
    in.Fail();
    return false;
  }
  return true;
}

// A cover point as its cluster and sub-object index; (-1, -1) outside the table.
void WriteCoverPoint(ByteWriter& out, const S_ai_sub_object* point) {
  // A null point makes the cluster count 0, so the search is skipped and the pair for no point is
  // written.
  const uint32_t clusters = point ? g_ai_clusters.GetCount() : 0;
  for (uint32_t c = 0; c < clusters; ++c) {
    C_ai_cluster* cluster = g_ai_clusters.GetCluster(c);
    const uint32_t subs = cluster ? cluster->GetSubCount() : 0;
    for (uint32_t s = 0; s < subs; ++s) {
      uint32_t kind = 0;
      S_ai_sub_object* sub = nullptr;
      cluster->GetSub(s, kind, sub);
      // Kind 2 is the cover point among the sub-objects; others are passed over even though they
      // take up an index.
      if (kind == 2 && sub == point) {
        out.U32(c);
        out.U32(s);
        return;
      }
    }
  }
  out.U32(kAiNoActorId);
  out.U32(kAiNoActorId);
}
// Both words are read before anything is checked, so the reader stays in step when the point is
// not found. The indices mean the same point only if the cluster table is laid out as it was at
// the save.
S_ai_sub_object* ReadCoverPoint(ByteReader& in) {
  const uint32_t c = in.U32();
  const uint32_t s = in.U32();
  if (!in.Ok() || c >= g_ai_clusters.GetCount()) return nullptr;
  C_ai_cluster* cluster = g_ai_clusters.GetCluster(c);
  if (!cluster || s >= cluster->GetSubCount()) return nullptr;
  uint32_t kind = 0;
  S_ai_sub_object* sub = nullptr;
  cluster->GetSub(s, kind, sub);
  // The index may now hold a sub-object of another kind, which must not be used as a cover point.
  return kind == 2 ? sub : nullptr;
}

// References a loaded action needs: each required one must resolve.
struct S_load_refs {
  // Once false it stays false for this action. Reading goes on regardless, so that the whole block
  // is consumed and the next action starts at the right byte.
  bool ok = true;
  void Need(const void* p) {
    if (!p) ok = false;
  }
};

// With required false a missing actor is accepted and the field is left null.
C_actor* ReadNamed(ByteReader& in, S_load_refs& refs, bool required = true) {
  C_actor* a = ReadAiName(in);
  if (required) refs.Need(a);
  return a;
}
C_actor* ReadId(ByteReader& in, S_load_refs& refs, bool required = true) {
  C_actor* a = FindAiId(in.U32());
  if (required) refs.Need(a);
  return a;
}
// The aim frame is a pointer and is not in the blob, so it is looked up again on the target's
// model. A target without that frame counts as unresolved.
Y3D_frame* Back2Of(C_actor* target, S_load_refs& refs) {
  Y3D_frame* model = target ? target->GetFrame() : nullptr;
  Y3D_frame* back = model ? model->FindChildFrame("Back2", 0xffff) : nullptr;
  refs.Need(back);
  return back;
}

// Types that are known but not resumed from a save: one of them in the queue makes LoadActionQueue
// discard all of it. The range depends on the order of the enum, so a type inserted between its
// ends is dropped as well.
bool IsDroppedType(int32_t type) {
  return type == kActionMoveToCar || type == kActionHuntDown ||
         (type >= kActionLookAround && type <= kActionPhoneCall);
}

// The saved fields of an action's block, in the order of its type.
void WriteParams(ByteWriter& out, const S_ai_action& a) {
  // The order and width of the fields here must match ReadParams and the sizes in
  // GetActionParamSaveSize. A case that finds another record than it expects breaks out to the
  // zeros at the end.
  const S_ai_action_params* p = a.params.get();
  switch (a.type) {
    case kActionMove: {
      auto* m = dynamic_cast<const S_move_params*>(p);
      if (!m) break;
      WriteVector(out, m->position);
      out.S32(m->planner_mode);
      out.U32(m->planner_flags);
      out.U32(m->options);
      out.F32(m->radius);
      return;
    }
    case kActionFollow: {
      auto* f = dynamic_cast<const S_follow_params*>(p);
      if (!f) break;
      WriteAiName(out, f->actor);
      out.F32(f->distance);
      out.U32(f->options);
      out.U32(f->planner_flags);
      return;
    }
    case kActionWatchActor:
      if (auto* w = dynamic_cast<const S_watch_actor_params*>(p)) return WriteAiName(out, w->actor);
      break;
    case kActionFace:
      if (auto* f = dynamic_cast<const S_face_params*>(p)) return WriteAiName(out, f->actor);
      break;
    case kActionOpenDoor:
    case kActionCloseDoor:
      if (auto* d = dynamic_cast<const S_door_params*>(p)) return WriteAiName(out, d->door);
      break;
    case kActionFire: {
      auto* f = dynamic_cast<const S_fire_params*>(p);
      if (!f) break;
      WriteAiName(out, f->actor);
      out.F32(f->value);
      out.U32(f->flags);
      return;
    }
    case kActionBoard: {
      auto* b = dynamic_cast<const S_board_params*>(p);
      if (!b) break;
      WriteAiName(out, b->actor);
      // May be null, and loading accepts that for the second actor.
      WriteAiName(out, b->second_actor);
      out.U32(b->word_a);
      out.U32(b->word_b);
      out.F32(b->dist2);
      return;
    }
    case kActionWait: {
      auto* w = dynamic_cast<const S_wait_params*>(p);
      if (!w) break;
      out.U32(w->word_a);
      out.U32(w->word_b);
      return;
    }
    case kActionRunAway: {
      auto* r = dynamic_cast<const S_run_away_params*>(p);
      if (!r) break;
      WriteAiName(out, r->actor);
      out.F32(r->distance);
      out.U32(r->planner_flags);
      out.U32(r->word);
      out.U32(r->time);
      out.U32(r->executor[0]);
      out.U32(r->executor[1]);
      return;
    }
    case kActionSideLook: {
      auto* s = dynamic_cast<const S_side_look_params*>(p);
      if (!s) break;
      WriteVector(out, s->direction);
      out.U32(s->word_a);
      out.U32(s->word_b);
      out.U32(s->executor);
      return;
    }
    case kActionShoulderLook: {
      auto* s = dynamic_cast<const S_shoulder_look_params*>(p);
      if (!s) break;
      WriteVector(out, s->look);
      WriteVector(out, s->reversed);
      out.U32(s->executor);
      out.U32(s->time);
      return;
    }
    case kActionUseCar:
      // Written as an id of 4 bytes, not as a name of 32.
      if (auto* u = dynamic_cast<const S_use_car_params*>(p)) return WriteAiId(out, u->actor);
      break;
    case kActionRunCloser: {
      auto* r = dynamic_cast<const S_run_closer_params*>(p);
      if (!r) break;
      WriteAiName(out, r->actor);
      WriteVector(out, r->position);
      out.F32(r->far2);
      out.F32(r->near2);
      out.U32(r->planner_flags);
      out.U32(r->options);
      return;
    }
    case kActionIdleGlances: {
      auto* g = dynamic_cast<const S_idle_glances_params*>(p);
      // Writes its 12 bytes in either case, so the fallback at the end is not needed: the range,
      // or 0 without a fitting block, and two reserved words.
      out.U32(g ? g->random_range : 0);
      out.Zeros(8);
      return;
    }
    case kActionDelay:
      // The word goes out as C_action_frame::Wait left it, with 3 added if a pose was running.
      // After loading, Wait finds the enemy standing, takes the 3 off and starts the pose again.
      if (auto* d = dynamic_cast<const S_delay_params*>(p)) return out.U32(d->word);
      break;
    case kActionJump:
      if (auto* j = dynamic_cast<const S_jump_params*>(p)) return out.U32(j->word);
      break;
    case kActionStepAway: {
      auto* s = dynamic_cast<const S_step_away_params*>(p);
      if (!s) break;
      WriteVector(out, s->position);
      out.U32(s->word);
      WriteAiId(out, s->actor);
      return;
    }
    case kActionStrafe: {
      auto* s = dynamic_cast<const S_strafe_params*>(p);
      if (!s) break;
      WriteVector(out, s->position);
      out.F32(s->dist2);
      out.U32(s->word);
      out.U32(s->start);
      out.U32(s->time);
      return;
    }
    case kActionCover: {
      auto* c = dynamic_cast<const S_cover_params*>(p);
      if (!c) break;
      // The point is a pointer into the cluster table, so it goes out as two indices, which makes
      // 8 of the block's 64 bytes.
      WriteCoverPoint(out, c->cover_point);
      for (const S_vector& v : c->executor_a) WriteVector(out, v);
      for (const S_vector& v : c->executor_b) WriteVector(out, v);
      out.U32(c->executor_c);
      WriteAiId(out, c->actor);
      return;
    }
    case kActionCoverAim:
    case kActionCoverShoot:
    case kActionCoverPeek: {
      auto* c = dynamic_cast<const S_cover_step_params*>(p);
      if (!c) break;
      for (uint32_t w : c->words) out.U32(w);
      WriteAiId(out, c->actor);
      return;
    }
    case kActionCoverFight: {
      auto* c = dynamic_cast<const S_cover_fight_params*>(p);
      if (!c) break;
      // Only the saved fields are written. The block's memory_entry is a pointer and is found
      // again from the target on load.
      WriteCoverPoint(out, c->cover.point);
      WriteVector(out, c->cover.position);
      WriteVector(out, c->cover.direction);
      out.S32(c->cover.side);
      out.F32(c->cover.distance);
      out.S32(c->side);
      out.U32(c->word_4);
      out.U32(c->word_8);
      out.U32(c->style);
      out.U32(c->clock_a);
      out.U32(c->word);
      out.U32(c->clock_b);
      WriteAiId(out, c->target);
      return;
    }
    case kActionRangeFight: {
      auto* r = dynamic_cast<const S_range_fight_params*>(p);
      if (!r) break;
      WriteVector(out, r->shooter_position);
      WriteVector(out, r->target_position);
      out.F32(r->dist2);
      out.F32(r->bias);
      out.U32(r->zero);
      out.U32(r->clocks[0]);
      // ReadParams reads this word twice as well; dropping one copy on either side would shift
      // every field after it.
      out.U32(r->clocks[1]);
      out.U32(r->clocks[1]);  // the second clock is stored twice
      out.U32(r->clocks[2]);
      out.U32(r->flags);
      out.U32(r->word_4);
      WriteAiId(out, r->target);
      return;
    }
    case kActionCloseFight: {
      auto* c = dynamic_cast<const S_close_fight_params*>(p);
      if (!c) break;
      WriteVector(out, c->target_position);
      for (const S_vector& v : c->executor) WriteVector(out, v);
      out.F32(c->distance);
      for (uint32_t w : c->clocks) out.U32(w);
      for (uint32_t w : c->words) out.U32(w);
      for (uint32_t w : c->zeros) out.U32(w);
      WriteAiId(out, c->target);
      return;
    }
    case kActionHuntApproach: {
      auto* h = dynamic_cast<const S_hunt_approach_params*>(p);
      if (!h) break;
      WriteVector(out, h->position);
      out.F32(h->value);
      out.U32(h->word);
      out.U32(h->zero);
      WriteAiId(out, h->target);
      return;
    }
    case kActionRide: {
      auto* r = dynamic_cast<const S_ride_params*>(p);
      if (!r) break;
      WriteVector(out, r->entry);
      out.U32(r->word);
      WriteAiId(out, r->actor);
      return;
    }
    case kActionHold: {
      auto* h = dynamic_cast<const S_hold_params*>(p);
      if (!h) break;
      // Two vectors, a float and the words, which must number five to fill the 48 bytes.
      WriteVector(out, h->position);
      WriteVector(out, h->position_again);
      out.F32(h->dist2);
      for (uint32_t w : h->words) out.U32(w);
      return;
    }
    case kActionKickDriver: {
      auto* k = dynamic_cast<const S_kick_driver_params*>(p);
      if (!k) break;
      out.U32(k->zero_a);
      out.F32(k->value);
      out.U32(k->zero_b);
      out.F32(k->far2);
      out.F32(k->near2);
      out.U32(k->planner_flags);
      out.U32(k->zero_c);
      WriteAiId(out, k->car);
      WriteAiId(out, k->driver);
      return;
    }
    case kActionSidestep: {
      auto* s = dynamic_cast<const S_sidestep_params*>(p);
      if (!s) break;
      out.U32(s->word);
      out.U32(s->until);
      WriteAiId(out, s->actor);
      return;
    }
    case kActionLeaveFireLine: {
      auto* l = dynamic_cast<const S_leave_fire_line_params*>(p);
      if (!l) break;
      // Two vectors, four floats and two words: 24 + 16 + 8 = 48.
      WriteVector(out, l->line.shooter);
      WriteVector(out, l->line.direction);
      out.F32(l->line.reach);
      out.F32(l->line.outer_cone);
      out.F32(l->line.inner_cone);
      out.F32(l->line.alignment);
      out.U32(l->word);
      out.U32(l->until);
      return;
    }
    default: break;
  }
  // A block of another record than its type's: its size in zeros keeps the
  // blob in step with GetSaveSize.
  out.Zeros(static_cast<size_t>(C_enemy::GetActionParamSaveSize(a.type)));
}

// A new block of the type read from the blob; null for a type saved without
// one. refs.ok turns false when a required reference does not resolve.
std::unique_ptr<S_ai_action_params> ReadParams(ByteReader& in, int32_t type, C_enemy& enemy,
                                               S_load_refs& refs) {
  // Reads fields in the order WriteParams wrote them. A block is returned even when refs.ok has
  // turned false, so the caller must check refs before using it.
  switch (type) {
    case kActionMove: {
      auto m = std::make_unique<S_move_params>();
      m->position = ReadVector(in);
      m->planner_mode = in.S32();
      m->planner_flags = in.U32();
      m->options = in.U32();
      m->radius = in.F32();
      return m;
    }
    case kActionFollow: {
      auto f = std::make_unique<S_follow_params>();
      f->actor = ReadNamed(in, refs);
      f->distance = in.F32();
      f->options = in.U32();
      f->planner_flags = in.U32();
      return f;
    }
    case kActionWatchActor: {
      auto w = std::make_unique<S_watch_actor_params>();
      w->actor = ReadNamed(in, refs);
      return w;
    }
    case kActionFace: {
      auto f = std::make_unique<S_face_params>();
      f->actor = ReadNamed(in, refs);
      return f;
    }
    case kActionOpenDoor:
    case kActionCloseDoor: {
      auto d = std::make_unique<S_door_params>();
      d->door = ReadNamed(in, refs);
      return d;
    }
    case kActionFire: {
      auto f = std::make_unique<S_fire_params>();
      f->actor = ReadNamed(in, refs);
      f->value = in.F32();
      f->flags = in.U32();
      return f;
    }
    case kActionBoard: {
      auto b = std::make_unique<S_board_params>();
      b->actor = ReadNamed(in, refs);
      // Not required: a board action is kept without its second actor.
      b->second_actor = ReadNamed(in, refs, false);
      b->word_a = in.U32();
      b->word_b = in.U32();
      b->dist2 = in.F32();
      return b;
    }
    case kActionWait: {
      auto w = std::make_unique<S_wait_params>();
      w->word_a = in.U32();
      w->word_b = in.U32();
      return w;
    }
    case kActionRunAway: {
      auto r = std::make_unique<S_run_away_params>();
      r->actor = ReadNamed(in, refs);
      r->distance = in.F32();
      r->planner_flags = in.U32();
      r->word = in.U32();
      r->time = in.U32();
      r->executor[0] = in.U32();
      r->executor[1] = in.U32();
      return r;
    }
    case kActionSideLook: {
      auto s = std::make_unique<S_side_look_params>();
      s->direction = ReadVector(in);
      s->word_a = in.U32();
      s->word_b = in.U32();
      s->executor = in.U32();
      return s;
    }
    case kActionShoulderLook: {
      auto s = std::make_unique<S_shoulder_look_params>();
      s->look = ReadVector(in);
      s->reversed = ReadVector(in);
      s->executor = in.U32();
      s->time = in.U32();
      return s;
    }
    case kActionUseCar: {
      auto u = std::make_unique<S_use_car_params>();
      const uint32_t id = in.U32();
      u->actor = FindAiId(id);
      // No car at all is a valid state here. An id that names one must resolve, or the action
      // would go on without the car it was given.
      if (id != kAiNoActorId) refs.Need(u->actor);
      return u;
    }
    case kActionRunCloser: {
      auto r = std::make_unique<S_run_closer_params>();
      r->actor = ReadNamed(in, refs);
      r->position = ReadVector(in);
      r->far2 = in.F32();
      r->near2 = in.F32();
      r->planner_flags = in.U32();
      r->options = in.U32();
      return r;
    }
    case kActionIdleGlances: {
      auto g = std::make_unique<S_idle_glances_params>();
      g->random_range = in.U32();
      // The two reserved words that WriteParams filled with zeros.
      in.Skip(8);
      return g;
    }
    case kActionDelay: {
      auto d = std::make_unique<S_delay_params>();
      d->word = in.U32();
      return d;
    }
    case kActionJump: {
      auto j = std::make_unique<S_jump_params>();
      j->word = in.U32();
      return j;
    }
    case kActionStepAway: {
      auto s = std::make_unique<S_step_away_params>();
      s->position = ReadVector(in);
      s->word = in.U32();
      s->actor = ReadId(in, refs);
      return s;
    }
    case kActionStrafe: {
      auto s = std::make_unique<S_strafe_params>();
      s->position = ReadVector(in);
      s->dist2 = in.F32();
      s->word = in.U32();
      s->start = in.U32();
      s->time = in.U32();
      return s;
    }
    case kActionCover: {
      auto c = std::make_unique<S_cover_params>();
      c->cover_point = ReadCoverPoint(in);
      // A cover action without its point cannot go on, so a lost point fails the action just as a
      // lost actor does.
      refs.Need(c->cover_point);
      for (S_vector& v : c->executor_a) v = ReadVector(in);
      for (S_vector& v : c->executor_b) v = ReadVector(in);
      c->executor_c = in.U32();
      c->actor = ReadId(in, refs);
      return c;
    }
    case kActionCoverAim:
    case kActionCoverShoot:
    case kActionCoverPeek: {
      auto c = std::make_unique<S_cover_step_params>();
      for (uint32_t& w : c->words) w = in.U32();
      c->actor = ReadId(in, refs);
      return c;
    }
    case kActionCoverFight: {
      auto c = std::make_unique<S_cover_fight_params>();
      c->cover.point = ReadCoverPoint(in);
      refs.Need(c->cover.point);
      c->cover.position = ReadVector(in);
      c->cover.direction = ReadVector(in);
      c->cover.side = in.S32();
      c->cover.distance = in.F32();
      c->side = in.S32();
      c->word_4 = in.U32();
      c->word_8 = in.U32();
      c->style = in.U32();
      c->clock_a = in.U32();
      c->word = in.U32();
      c->clock_b = in.U32();
      c->target = ReadId(in, refs);
      // Looked up in the memory that LoadMemory has rebuilt, so the memory must be loaded before
      // the action queue. A target that is not remembered gives null and does not drop the action.
      c->memory_entry = c->target ? enemy.perception.memory.Find(c->target) : nullptr;
      return c;
    }
    case kActionRangeFight: {
      auto r = std::make_unique<S_range_fight_params>();
      r->shooter_position = ReadVector(in);
      r->target_position = ReadVector(in);
      r->dist2 = in.F32();
      r->bias = in.F32();
      r->zero = in.U32();
      r->clocks[0] = in.U32();
      r->clocks[1] = in.U32();
      // The second copy of this clock overwrites the first; both hold the same value.
      r->clocks[1] = in.U32();
      r->clocks[2] = in.U32();
      r->flags = in.U32();
      r->word_4 = in.U32();
      r->target = ReadId(in, refs);
      // Fails for a null target too, so refs.ok is false if either the target or its frame is
      // gone.
      r->aim_frame = Back2Of(r->target, refs);
      return r;
    }
    case kActionCloseFight: {
      auto c = std::make_unique<S_close_fight_params>();
      c->target_position = ReadVector(in);
      for (S_vector& v : c->executor) v = ReadVector(in);
      c->distance = in.F32();
      for (uint32_t& w : c->clocks) w = in.U32();
      for (uint32_t& w : c->words) w = in.U32();
      for (uint32_t& w : c->zeros) w = in.U32();
      c->target = ReadId(in, refs);
      c->aim_frame = Back2Of(c->target, refs);
      return c;
    }
    case kActionHuntApproach: {
      auto h = std::make_unique<S_hunt_approach_params>();
      h->position = ReadVector(in);
      h->value = in.F32();
      h->word = in.U32();
      h->zero = in.U32();
      h->target = ReadId(in, refs);
      return h;
    }
    case kActionRide: {
      auto r = std::make_unique<S_ride_params>();
      r->entry = ReadVector(in);
      r->word = in.U32();
      r->actor = ReadId(in, refs);
      return r;
    }
    case kActionHold: {
      auto h = std::make_unique<S_hold_params>();
      h->position = ReadVector(in);
      h->position_again = ReadVector(in);
      h->dist2 = in.F32();
      for (uint32_t& w : h->words) w = in.U32();
      return h;
    }
    case kActionKickDriver: {
      auto k = std::make_unique<S_kick_driver_params>();
      k->zero_a = in.U32();
      k->value = in.F32();
      k->zero_b = in.U32();
      k->far2 = in.F32();
      k->near2 = in.F32();
      k->planner_flags = in.U32();
      k->zero_c = in.U32();
      k->car = ReadId(in, refs);
      k->driver = ReadId(in, refs);
      return k;
    }
    case kActionSidestep: {
      auto s = std::make_unique<S_sidestep_params>();
      s->word = in.U32();
      s->until = in.U32();
      s->actor = ReadId(in, refs);
      return s;
    }
    case kActionLeaveFireLine: {
      auto l = std::make_unique<S_leave_fire_line_params>();
      l->line.shooter = ReadVector(in);
      l->line.direction = ReadVector(in);
      l->line.reach = in.F32();
      l->line.outer_cone = in.F32();
      l->line.inner_cone = in.F32();
      l->line.alignment = in.F32();
      l->word = in.U32();
      l->until = in.U32();
      return l;
    }
    case kActionHoldWhileSet:
      // Saved without its word: it comes back ended at once.
      return std::make_unique<S_hold_while_set_params>();
    // Nothing is read, which matches the size 0 and the empty block written for such a type.
    default: return nullptr;
  }
}

}  // namespace

// ---- sizes ----

int32_t C_enemy::GetActionParamSaveSize(int32_t type) {
  // The sizes are in bytes: 32 for a name, 4 for an id or a word, 12 for a vector. Follow is a
  // name and three words, 32 + 12 = 44. A size that disagrees with WriteParams makes GetSaveSize
  // wrong and the zero filler of WriteParams too long or too short.
  switch (type) {
    case kActionMove: return 28;
    case kActionFollow: return 44;
    case kActionWatchActor:
    case kActionFace:
    case kActionOpenDoor:
    case kActionCloseDoor: return 32;
    case kActionFire: return 40;
    case kActionBoard: return 76;
    case kActionWait: return 8;
    case kActionRunAway: return 56;
    case kActionSideLook: return 24;
    case kActionShoulderLook: return 32;
    case kActionUseCar: return 4;
    case kActionRunCloser: return 60;
    case kActionIdleGlances: return 12;
    case kActionDelay:
    case kActionJump: return 4;
    case kActionStepAway: return 20;
    case kActionStrafe: return 28;
    case kActionCover: return 64;
    case kActionCoverAim:
    case kActionCoverShoot:
    case kActionCoverPeek: return 16;
    case kActionCoverFight: return 72;
    case kActionRangeFight: return 64;
    case kActionCloseFight: return 80;
    case kActionHuntApproach: return 28;
    case kActionRide: return 20;
    case kActionHold: return 48;
    case kActionKickDriver: return 36;
    case kActionSidestep: return 12;
    case kActionLeaveFireLine: return 48;
    // Types without a block are saved as their header alone.
    default: return 0;
  }
}

// Entries about transient actors are left out, as SaveMemory leaves them out; both must use the
// same test. An entry whose actor is null does count. Two kept entries give 4 + 224 + 32 = 260.
uint32_t C_enemy::GetMemorySaveSize() const {
  uint32_t n = 0;
  for (const S_ai_memory_entry& e : perception.memory.entries)
    if (!(e.actor && e.actor->transient)) ++n;
  return 4 + kMemoryEntrySize * n + 4 * kMemoryHeaderWords;
}

// Two avoid records and one preset give 360 + 32 + 12 = 404.
uint32_t C_enemy::GetStateBlockSize() const {
  return kStateBlockFixed + kAvoidRecordSize * static_cast<uint32_t>(obstacles.avoid.size()) +
         kPresetRecordSize * static_cast<uint32_t>(arms.presets.size());
}

// The 12 bytes are the counts of the three lists, so an empty queue takes 16. The reserved word is
// counted here although SaveToBuffer writes it.
uint32_t C_enemy::GetActionQueueSaveSize() const {
  uint32_t size = 12 + kEnemySaveReserved;
  for (const auto* list : {&actions.main, &actions.side, &actions.look})
    for (const S_ai_action_ptr& a : *list)
      size += kActionHeaderSize + static_cast<uint32_t>(GetActionParamSaveSize(a->type));
  return size;
}

// Must equal what SaveToBuffer writes, so a change in any part below needs its size changed with
// it. The lone 4 is the version word. C_program is named outright because the enemy's own
// GetStateSize leads back here.
int32_t C_enemy::GetSaveSize() {
  return C_human::GetSaveSize() + C_program::GetStateSize() + 4 +
         static_cast<int32_t>(kSightSaveSize + kSensesSaveSize + GetMemorySaveSize() +
                              kSkillsSaveSize + GetStateBlockSize() + GetActionQueueSaveSize());
}

// ---- the whole enemy ----

bool C_enemy::SaveToBuffer(ByteWriter& out) {
  // The parts go out in the order LoadFromBuffer takes them in; no part carries a tag, so the
  // order is the format.
  if (!C_human::SaveToBuffer(out)) return false;
  // The qualified call is needed: the enemy's own SaveState calls this method and would recurse
  // without end.
  C_program::SaveState(out);
  out.U32(kEnemySaveVersion);
  SaveSight(out);
  SaveSenses(out);
  SaveMemory(out);
  SaveSkills(out);
  SaveStateBlock(out);
  SaveActionQueue(out);
  // The reserved word is written as zero so that no byte of the blob is unset.
  out.Zeros(kEnemySaveReserved);
  return true;
}

// The parts return nothing and report trouble through the reader, which is checked at the end. On
// false the enemy may be partly overwritten already, since nothing is rolled back.
bool C_enemy::LoadFromBuffer(ByteReader& in) {
  if (!C_human::LoadFromBuffer(in) || !C_program::LoadState(in)) return false;
  // Any other version is refused before the AI is touched, but the human and the program have been
  // loaded by then.
  if (in.U32() != kEnemySaveVersion || !in.Ok()) return false;
  LoadSight(in);
  LoadSenses(in);
  LoadMemory(in);
  LoadSkills(in);
  LoadStateBlock(in);
  LoadActionQueue(in);
  if (!in.Ok()) return false;
  dbgPrintf("C_enemy::LoadFromBuffer(%s): main state %u, %zu remembered, %zu queued actions",
            frame ? frame->GetName() : "", state.main_state, perception.memory.entries.size(),
            actions.main.size() + actions.side.size() + actions.look.size());
  return true;
}

// Seen as a program, the enemy's state is the whole enemy, so these three hand over to the full
// save. SaveState has no result, and a failure of SaveToBuffer is not passed on.
int32_t C_enemy::GetStateSize() { return GetSaveSize(); }
void C_enemy::SaveState(ByteWriter& out) { SaveToBuffer(out); }
bool C_enemy::LoadState(ByteReader& in) { return LoadFromBuffer(in); }

// ---- sight ----

void C_enemy::SaveSight(ByteWriter& out) const {
  // next_scan, then the slots in their fixed order; the number of slots is not stored, so changing
  // it changes the format and kSightSaveSize.
  const C_ai_sight& s = perception.sight;
  out.U32(s.next_scan);
  for (const S_ai_sight_slot& slot : s.slots) {
    WriteAiName(out, slot.actor, true);
    out.U32(slot.next_check);
    out.F32(slot.distance);
    out.U32(slot.mask);
    out.U32(slot.part);
  }
}

void C_enemy::LoadSight(ByteReader& in) {
  C_ai_sight& s = perception.sight;
  s.next_scan = in.U32();
  for (S_ai_sight_slot& slot : s.slots) {
    // An actor who is gone leaves the slot with a null actor, while its other words are still read
    // to keep the place in the blob.
    slot.actor = ReadAiName(in);
    slot.next_check = in.U32();
    slot.distance = in.F32();
    slot.mask = in.U32();
    slot.part = in.U32();
  }
}

// ---- senses ----

void C_enemy::SaveSenses(ByteWriter& out) const {
  const C_ai_senses& s = perception.senses;
  // A free slot is saved with no actor, whatever its pointer holds. For heard slots the kind takes
  // the part of the state.
  const auto id_of = [](const C_actor* a, uint32_t state) {
    return state == kSenseFree ? nullptr : a;
  };
  for (const S_ai_seen_slot& r : s.seen) {
    WriteAiId(out, id_of(r.actor, r.state), true);
    out.U32(r.first_time);
    out.U32(r.last_time);
    out.U32(r.state);
    out.F32(r.value);
    out.F32(r.change);
  }
  for (const S_ai_heard_slot& r : s.heard) {
    WriteAiId(out, id_of(r.source, r.kind), true);
    out.U32(r.time);
    out.U32(r.kind);
    out.F32(r.value);
    out.F32(r.change);
    WriteVector(out, r.position);
  }
  for (const S_ai_contact_slot& r : s.contact) {
    WriteAiId(out, id_of(r.actor, r.state), true);
    out.U32(r.first_time);
    out.U32(r.time);
    out.U32(r.state);
    out.F32(r.value);
    out.F32(r.change);
    // Both branches write 36 bytes. Without a sample these are two zero vectors and three words of
    // kAiNoActorId, and LoadSenses knows the missing sample by that value in the time.
    if (r.sample) {
      WriteVector(out, r.sample->pos);
      WriteVector(out, r.sample->dir);
      out.U32(r.sample->time_ms);
      out.U32(r.sample->flags);
      WriteAiId(out, r.sample->human);
    } else {
      out.Zeros(24);
      for (int i = 0; i < 3; ++i) out.U32(kAiNoActorId);
    }
  }
}

// All slots are read in full before they are judged, and a slot whose actor does not resolve is
// marked free.
void C_enemy::LoadSenses(ByteReader& in) {
  C_ai_senses& s = perception.senses;
  for (S_ai_seen_slot& r : s.seen) {
    r.actor = FindAiId(in.U32());
    r.first_time = in.U32();
    r.last_time = in.U32();
    r.state = in.U32();
    r.value = in.F32();
    r.change = in.F32();
    if (!r.actor) r.state = kSenseFree;
  }
  for (S_ai_heard_slot& r : s.heard) {
    r.source = FindAiId(in.U32());
    r.time = in.U32();
    r.kind = in.U32();
    r.value = in.F32();
    r.change = in.F32();
    r.position = ReadVector(in);
    // Kind 0 is the free mark for a heard slot.
    if (!r.source) r.kind = 0;
  }
  for (S_ai_contact_slot& r : s.contact) {
    r.actor = FindAiId(in.U32());
    r.first_time = in.U32();
    r.time = in.U32();
    r.state = in.U32();
    r.value = in.F32();
    r.change = in.F32();
    auto sample = std::make_unique<S_trail_sample>();
    sample->pos = ReadVector(in);
    sample->dir = ReadVector(in);
    sample->time_ms = in.U32();
    sample->flags = in.U32();
    sample->human = AsHuman(FindAiId(in.U32()));
    // A contact is kept only with its actor, a time and a sample whose human resolves to a human.
    // If one is lost, the sample goes and the slot is freed with it.
    if (!sample->human || sample->time_ms == kAiNoActorId || !r.actor) {
      sample.reset();
      r.state = kSenseFree;
    }
    r.sample = std::move(sample);
  }
  // Comes last, when the slots that did not resolve are already free.
  s.Rerank();
}

// ---- memory ----

void C_enemy::SaveMemory(ByteWriter& out) const {
  const std::vector<S_ai_memory_entry>& entries = perception.memory.entries;
  // Takes the count back out of the size, so it covers just the entries that are written: with two
  // kept, (260 - 4 - 32) / 112 = 2.
  out.U32((GetMemorySaveSize() - 4 - 4 * kMemoryHeaderWords) / kMemoryEntrySize);
  for (const S_ai_memory_entry& e : entries) {
    // The same test as in GetMemorySaveSize; if the two differed, the count would not match the
    // records.
    if (e.actor && e.actor->transient) continue;
    WriteAiName(out, e.actor);
    out.U32(e.episodes);
    out.U32(e.kind);
    out.F32(e.damage_dealt);
    out.F32(e.damage_taken);
    out.F32(e.alarm);
    out.U32(e.episode_start);
    out.U32(e.episode_end);
    out.U32(e.last_event);
    out.U32(e.last_seen);
    out.U32(e.last_heard);
    out.U32(e.last_contact);
    out.U32(e.seen_armed);
    out.U32(e.seen_shooting);
    out.U32(e.next_update);
    out.F32(e.damage_rate);
    out.F32(e.smoothed_rate);
    out.F32(e.threat_factor);
    out.F32(e.interest);
    out.F32(e.hostility);
    out.F32(e.fear);
  }
  // The memory keeps no header words of its own.
  out.Zeros(4 * kMemoryHeaderWords);
}

void C_enemy::LoadMemory(ByteReader& in) {
  std::vector<S_ai_memory_entry>& entries = perception.memory.entries;
  // Cleared before the count is checked, so a refused count leaves an empty memory and not the old
  // one.
  entries.clear();
  const uint32_t n = in.U32();
  if (!CountFits(in, n, kMemoryEntrySize, kMaxMemoryEntries)) return;
  for (uint32_t i = 0; i < n; ++i) {
    S_ai_memory_entry e;
    e.actor = ReadAiName(in);
    e.episodes = in.U32();
    e.kind = in.U32();
    e.damage_dealt = in.F32();
    e.damage_taken = in.F32();
    e.alarm = in.F32();
    e.episode_start = in.U32();
    e.episode_end = in.U32();
    e.last_event = in.U32();
    e.last_seen = in.U32();
    e.last_heard = in.U32();
    e.last_contact = in.U32();
    e.seen_armed = in.U32();
    e.seen_shooting = in.U32();
    e.next_update = in.U32();
    e.damage_rate = in.F32();
    e.smoothed_rate = in.F32();
    e.threat_factor = in.F32();
    e.interest = in.F32();
    e.hostility = in.F32();
    e.fear = in.F32();
    // The entry is dropped only after all its fields are read. The memory can therefore come back
    // with fewer entries than the count in the blob.
    if (e.actor) entries.push_back(e);
  }
  in.Skip(4 * kMemoryHeaderWords);
}

// ---- skills ----

void C_enemy::SaveSkills(ByteWriter& out) const {
  // The number of values is not stored; kSkillsSaveSize has to follow the length of the array.
  for (float a : perception.traits.adjust) out.F32(a);
}

void C_enemy::LoadSkills(ByteReader& in) {
  for (float& a : perception.traits.adjust) a = in.F32();
}

// ---- state block ----

void C_enemy::SaveStateBlock(ByteWriter& out) const {
  // This order is repeated in LoadStateBlock, and the fixed part must add up to kStateBlockFixed.
  const S_enemy_state& s = state;
  WriteVector(out, s.look_target);
  WriteVector(out, s.walk_target);
  // The dialect's own words sit in the fields the format leaves reserved,
  // which older saves hold as zeros and "<none>": the point of its train
  // entry or exit, the command's phase and the train it rides.
  WriteVector(out, body_pose.move_point);
  out.U32(s.behaviour_flags);
  out.U32(body_pose.move_words[0]);
  out.S32(s.move_mode);
  out.U32(s.replan_time);
  // The train is saved by name; without one the field holds the name for no actor, as in older
  // saves.
  WriteAiName(out, dialect.rail_vehicle);
  out.U32(s.main_state);
  out.S32(s.sub_state);
  out.U32(s.state_flags);
  out.S32(s.kind);
  out.U32(s.enemy_flags);
  out.F32(s.state_priority);
  // Just the value of the argument is saved; its other member comes back null.
  out.U32(Bits(s.argument.value));
  out.U32(executor.driver_flags);
  out.S32(s.group_id);
  out.F32(arms.row_value);
  out.F32(arms.distance);
  out.F32(arms.range);
  out.F32(arms.spread);
  out.F32(arms.reload_need);
  out.U32(arms.check_word);
  out.S32(arms.weapon_state);
  // One byte and three of padding, so the following fields stay on a multiple of four within the
  // block.
  out.U8(arms.armed);
  out.Zeros(3);
  WriteVector(out, s.view_direction);
  // The count stands in the middle of the block, so everything after it shifts by 16 bytes for
  // each record.
  out.U32(static_cast<uint32_t>(obstacles.avoid.size()));
  for (const S_blocked_link& r : obstacles.avoid) {
    out.U32(r.node_a);
    out.U32(r.node_b);
    out.U32(r.link);
    out.U32(r.expiry);
  }
  for (const S_ai_ramp* r :
       {&perception.hostility_gain, &perception.fear_gain, &perception.interest_gain}) {
    out.F32(r->value);
    out.F32(r->change);
    out.U32(r->ms_left);
  }
  // Nine words for each channel. Their number is not stored and is part of the fixed size.
  for (const S_voice_channel& c : voice.channels) {
    out.U32(c.flags);
    out.S32(c.group);
    out.S32(c.line);
    out.U32(c.interval);
    out.U32(c.spread);
    out.U32(c.last_time);
    out.U32(c.next_time);
    out.S32(c.chance);
    out.S32(c.priority);
  }
  // The state presets, which are also the dialect's reaction overrides.
  out.S32(arms.current_preset);
  out.S32(arms.preset_word);
  out.U32(static_cast<uint32_t>(arms.presets.size()));
  for (const S_enemy_state_preset& p : arms.presets) {
    out.S32(p.state);
    out.S32(p.sub_state);
    out.U32(p.argument);
  }
}

void C_enemy::LoadStateBlock(ByteReader& in) {
  S_enemy_state& s = state;
  s.look_target = ReadVector(in);
  s.walk_target = ReadVector(in);
  body_pose.move_point = ReadVector(in);
  s.behaviour_flags = in.U32();
  body_pose.move_words[0] = in.U32();
  s.move_mode = in.S32();
  s.replan_time = in.U32();
  // Only a train may be the ride; a ride whose train is gone is over.
  dialect.rail_vehicle = AsRailway(ReadAiName(in));
  // The flag was read further up, so it can be cleared only now. Left set, it would claim a ride
  // with no train to ride on.
  if (!dialect.rail_vehicle) s.behaviour_flags &= ~kEnemyOnTrain;
  s.main_state = in.U32();
  s.sub_state = in.S32();
  s.state_flags = in.U32();
  s.kind = in.S32();
  s.enemy_flags = in.U32();
  s.state_priority = in.F32();
  // Undoes Bits. The second member is not in the blob and starts as null.
  s.argument = {FromBits(in.U32()), nullptr};
  executor.driver_flags = in.U32();
  s.group_id = in.S32();
  arms.row_value = in.F32();
  arms.distance = in.F32();
  arms.range = in.F32();
  arms.spread = in.F32();
  arms.reload_need = in.F32();
  arms.check_word = in.U32();
  arms.weapon_state = in.S32();
  arms.armed = in.U8();
  in.Skip(3);
  s.view_direction = ReadVector(in);
  obstacles.avoid.clear();
  const uint32_t a = in.U32();
  // A refused count leaves the rest of the block unread. The failed reader then makes
  // LoadFromBuffer return false.
  if (!CountFits(in, a, kAvoidRecordSize, kMaxAvoidRecords)) return;
  for (uint32_t i = 0; i < a; ++i) {
    S_blocked_link r;
    r.node_a = in.U32();
    r.node_b = in.U32();
    r.link = in.U32();
    r.expiry = in.U32();
    AddAvoidEntry(r);
  }
  for (S_ai_ramp* r :
       {&perception.hostility_gain, &perception.fear_gain, &perception.interest_gain}) {
    r->value = in.F32();
    r->change = in.F32();
    r->ms_left = in.U32();
  }
  for (S_voice_channel& c : voice.channels) {
    c.flags = in.U32();
    c.group = in.S32();
    c.line = in.S32();
    c.interval = in.U32();
    c.spread = in.U32();
    c.last_time = in.U32();
    c.next_time = in.U32();
    c.chance = in.S32();
    c.priority = in.S32();
  }
  arms.current_preset = in.S32();
  arms.preset_word = in.S32();
  // Cleared first, so presets from before the load do not mix with the saved ones.
  arms.presets.clear();
  const uint32_t p = in.U32();
  if (!CountFits(in, p, kPresetRecordSize, kMaxPresets)) return;
  for (uint32_t i = 0; i < p; ++i) {
    S_enemy_state_preset preset;
    preset.state = in.S32();
    preset.sub_state = in.S32();
    preset.argument = in.U32();
    // At most one preset per state: a repeated one replaces the earlier.
    RemoveStatePreset(preset.state);
    arms.presets.push_back(preset);
  }
}

// ---- action queue ----

void C_enemy::SaveActionQueue(ByteWriter& out) const {
  // Three lists in the order main, side, look, each led by its count; LoadActionQueue must go
  // through them in the same order.
  for (const auto* list : {&actions.main, &actions.side, &actions.look}) {
    out.U32(static_cast<uint32_t>(list->size()));
    for (const S_ai_action_ptr& a : *list) {
      out.S32(a->type);
      out.U32(a->id);
      out.U32(a->owner);
      out.U32(a->link);
      out.U32(a->start_time);
      // The size the action carries in memory. The length of the saved block follows from the
      // type, not from this word.
      out.S32(a->param_size);
      out.U32(a->flags);
      out.S32(a->result);
      WriteParams(out, *a);
    }
  }
}

void C_enemy::LoadActionQueue(ByteReader& in) {
  // All or nothing: one action that cannot be restored sets this, and the whole queue is emptied
  // at the end, including actions already taken in.
  bool discarded = false;
  for (auto* list : {&actions.main, &actions.side, &actions.look}) {
    const uint32_t count = in.U32();
    // Checked against the headers alone, since an action may have no block. The reads of the
    // blocks are covered by in.Ok().
    if (!CountFits(in, count, kActionHeaderSize, kMaxActions)) {
      discarded = true;
      break;
    }
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
      auto a = std::make_unique<S_ai_action>();
      a->type = in.S32();
      a->id = in.U32();
      a->owner = in.U32();
      a->link = in.U32();
      a->start_time = in.U32();
      a->param_size = in.S32();
      a->flags = in.U32();
      a->result = in.S32();
      S_load_refs refs;
      // Called for actions that will be thrown away too, because only this moves the reader past
      // their blocks.
      a->params = ReadParams(in, a->type, *this, refs);
      // A type outside the table cannot be run again.
      const bool known = a->type >= kActionMove && a->type <= kActionLeaveFireLine;
      if (discarded || !refs.ok || !known || IsDroppedType(a->type) || !in.Ok()) {
        discarded = true;
        // Goes on with the next action instead of stopping, so the reader ends at the end of the
        // queue even when nothing of it is kept.
        continue;
      }
      list->push_back(std::move(a));
    }
  }
  // Also catches a read that failed without setting the flag, such as a count lost at the end of
  // the blob.
  if (discarded || !in.Ok()) actions.Clear(false);
  // Loaded actions keep their saved ids, and other actions refer to them by id, so ids given out
  // later must not repeat them.
  actions.RaiseIdPast();
}
