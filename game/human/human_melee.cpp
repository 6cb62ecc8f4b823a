// Blows meeting what they strike: each hit point's swing since the last
// frame is a line through the world; the first person, object, pane, lamp or
// wall it meets takes the blow and ends the swing.
#include <cfloat>
#include <cstdint>

#include "game/framework/item_tables.h"
#include "game/framework/vector_helpers.h"
#include "game/human/human.h"
#include "game/human/human_world.h"
#include "game/human/player.h"
#include "game/navigation/collision_world.h"
#include "game/objects/debris.h"
#include "game/objects/glass.h"
#include "game/world/combat_world.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sound.h"

namespace {

constexpr int32_t kMeleeSoundPerson = 147;
constexpr int32_t kMeleeSoundPersonHeavy = 196;
constexpr int32_t kMeleeSoundPersonOther = 22;
constexpr int32_t kMeleeSoundCar = 23;
constexpr int32_t kMeleeSoundStabbed = 240;
constexpr int32_t kMeleeEffectBlood = 0;
// Both limits are radians, about 72 and 54 degrees: how far the two facings may differ, and how
// far off the attacker's facing the victim may stand.
constexpr float kMeleeBehindFacing = 1.2566f;
constexpr float kMeleeBehindDirection = 0.9425f;
// The melee hit sounds of a material row, one column per kind of hand item.
constexpr uint32_t kMeleeMaterialSound[3] = {44, 48, 52};
constexpr uint32_t kMeleeMaterialGlass = 41;
constexpr uint32_t kMeleeMaterialLamp = 24;
constexpr uint32_t kMeleeMaterialNoDebris = 43;

// The blow of a hand item before strength.
float MeleeDamageOf(uint16_t item) {
  switch (item) {
    case 0: return 4.0f;
    case 2: return 7.0f;
    case 3: return 6.0f;
    case 4: return 10.0f;
    case 31: return 50.0f;
    default: return 5.0f;
  }
}

// This set chooses sounds only. Items 25 and 29 are in it yet deal the default 5.0, and it has
// nothing to do with the doubled blow, which depends on melee_combo.
bool MeleeHeavyItem(uint16_t item) { return item == 3 || item == 25 || item == 29 || item == 31; }

// The material row's hit sound for the hand item.
int32_t MeleeMaterialSound(int32_t material, uint16_t item) {
  const C_def_record row = GetMaterialRecord(material);
  // A missing row gives -1, which MeleeHitTest treats as no sound. With a row, item 0 reads offset
  // 44, item 3 offset 48 and item 4 offset 52.
  if (!row.Valid()) return -1;
  const int column = item == 0 || item == 2 ? 0 : MeleeHeavyItem(item) ? 1 : 2;
  return row.S32(kMeleeMaterialSound[column]);
}

}  // namespace

// Each line runs from a point's stored position to its present one, and the stored positions are
// renewed before the end, so successive calls cover the swing without gaps. The first point whose
// hit counts ends the loop.
void C_human::MeleeHitTest(int32_t) {
  C_mission* mission = HumanMission();
  if (!mission) return;
  C_combat_world* combat = mission->combat;
  const uint16_t item = inventory.hand.item;
  const bool heavy = weapon.melee_combo == -1;
  const int32_t weapon_kind = weapon.weapon_kind;
  const int32_t effect_level = g_game ? g_game->GetOptions().detail_level3 : 0;
  int32_t sound = -1;
  bool struck = false;
  bool shards = true;  // material 43 makes none
  S_vector struck_at(0.0f, 0.0f, 0.0f);

  // 1. The person's own volumes are not met.
  if (!body.volumes.empty())
    combat->SetIgnoredFrames(body.volumes.data(), static_cast<uint32_t>(body.volumes.size()));
  const int32_t count = weapon.hit_point_count < 4 ? weapon.hit_point_count : 4;
  for (int32_t i = 0; i < count && !struck; ++i) {
    Y3D_frame* point_frame = weapon.hit_points[i];
    if (!point_frame) continue;
    const S_vector from = weapon.hit_point_prev[i];
    const S_vector swing = point_frame->GetWorldPos() - from;
    S_vector point(0.0f, 0.0f, 0.0f), normal(0.0f, 1.0f, 0.0f);
    void* what = combat->CollTestLineAndPush(&from, &swing, &point, &normal, 0, 0);
    if (!what) continue;
    // The hit pointer can be either of two types; bit 0x40 of its first byte marks a volume and
    // must be tested before the cast.
    if (*static_cast<const uint8_t*>(what) & 0x40) {
      // 2. A moving object's volume.
      const S_coll_volume* volume = static_cast<const S_coll_volume*>(what);
      C_actor* other = volume->owner;
      // Skipping leaves struck false and melee_active set, so the next hit point, or the next
      // call, can still land the blow.
      if (!other || other == this) continue;
      const int32_t type = other->type;
      if (type == kActorPlayer || type == kActorEnemy || type == kActorCrowd)
        sound = item == 0 || item == 2 ? kMeleeSoundPerson
                : MeleeHeavyItem(item) ? kMeleeSoundPersonHeavy
                                       : kMeleeSoundPersonOther;
      else if (type == kActorCar)
        sound = kMeleeSoundCar;
      else if (type == kActorCarPart || type == kActorGlass || type == kActorPhysObject ||
               type == kActorMassObject)
        sound = MeleeMaterialSound(other->GetMaterial(volume->frame), item);
      float damage = MeleeDamageOf(item);
      if (C_human* victim = AsPlayerOrEnemy(other)) {
        if (!CanHurt(this, victim)) continue;
        // Meeting a person's volume is not enough: the same line must also meet a limb, otherwise
        // the swing passes by and goes on.
        if (!combat->LimbHitTest(victim, &from, &swing, FLT_MAX)) continue;
        // live[0] scales the blow. Item 4 with live[0] at 1.5 deals 10 * 1.5 = 15, and 30 when
        // heavy.
        damage *= live[0];
        if (heavy) {
          damage *= 2.0f;
          // A knife or bottle from behind finishes the victim.
          const S_vector to_victim = victim->pos - pos;
          // Both angles are needed: similar facings alone would also fit a victim standing behind
          // the attacker, so the victim must lie ahead as well.
          if ((item == 4 || item == 3) && dir.AngleTo(victim->dir) < kMeleeBehindFacing &&
              dir.AngleTo(to_victim) < kMeleeBehindDirection) {
            // This replaces the scaled damage with one point more than the victim's health, so 60
            // left gives a blow of 61 whatever the attacker's strength.
            damage = victim->live[1] + 1.0f;
            if (item == 4) sound = kMeleeSoundStabbed;
          }
        }
        if (effect_level > 0) combat->Emit(kMeleeEffectBlood, &point, &normal, 0, nullptr);
        victim->Hit(1, &swing, &point, &normal, damage, this, 5 + RandomInt(2), nullptr);
        if (mission->GetPoliceManager()->IsActive())
          mission->GetPoliceManager()->ReportAssault(this);
      } else {
        if (type == kActorCrowd && mission->GetPoliceManager()->IsActive())
          mission->GetPoliceManager()->ReportAssault(this);
        // A heavy blow is not doubled for these targets, unlike for persons and for glass panes.
        other->Hit(1, &swing, &point, &normal, damage * live[0], this, 0, volume->frame);
      }
      if (type == kActorCar && IsMissionPlayer(this))
        if (C_player* player = AsPlayer(this)) player->RememberCar(AsCar(other));
    } else {
      // 3. Static geometry: panes break, lamps swing loose, walls sound.
      S_coll_element* element = static_cast<S_coll_element*>(what);
      const uint32_t material = element->Material();
      shards = material != kMeleeMaterialNoDebris;
      S_vector unit = swing;
      unit.Normalize();
      // Glass struck with another weapon kind, or a lamp struck with kind 6, falls through to the
      // last branch and only sounds like a wall.
      if (material == kMeleeMaterialGlass && weapon_kind == 7) {
        if (element->frame && !(element->flags & kCollElementDisabled)) {
          const S_vector push = unit * 2.0f;
          BreakGlassFrame(element->frame, &point, &push,
                          MeleeDamageOf(item) * live[0] * (heavy ? 2.0f : 1.0f));
        }
      } else if (material == kMeleeMaterialLamp && weapon_kind != 6) {
        if (element->frame && !(element->flags & kCollElementDisabled)) {
          // The flag is set before the lamp is handed over, so a later blow on the same element
          // finds it disabled and does not add the frame a second time.
          element->flags |= kCollElementDisabled;
          const S_vector push = unit * 0.3f;
          mission->loose_objects.Add(element->frame, &push, "lustr1.wav", 1);
        }
      } else {
        sound = MeleeMaterialSound(static_cast<int32_t>(material), item);
      }
    }
    // This is also reached when a pane or lamp was already disabled: the swing still ends there,
    // only without breaking anything.
    struck = true;
    struck_at = point;
    weapon.melee_active = 0;
  }
  // 4. Shards fly from what was struck; the swing goes on from here.
  if (struck && shards) mission->debris.Spawn(&struck_at, 5, 0.02f, 0.5f, 2.0f, nullptr);
  // All points are renewed, also those the loop did not reach after a strike; a stale start would
  // make the next line far too long.
  for (int32_t i = 0; i < count; ++i)
    if (weapon.hit_points[i]) weapon.hit_point_prev[i] = weapon.hit_points[i]->GetWorldPos();
  // The ignore list belongs to the shared combat world, so it is cleared before the early return
  // below; otherwise later queries would miss this person.
  combat->SetIgnoredFrame(nullptr);
  // 5. The blow's sound from the first idle pooled emitter.
  if (!struck || sound < 0) return;
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  for (Y3D_sound* emitter : mission->sound_pool) {
    // Emitters that are playing are never cut off: when all are busy the blow is silent.
    if (!emitter || emitter->IsPlaying(0)) continue;
    if (combat->ConstructSound(emitter, sound)) {
      // The sound comes from the person's position, not from struck_at, and the emitter is placed
      // before it starts to play.
      SetFramePos(emitter, pos);
      if (scene) scene->SetFrameSector(emitter, pos);
      emitter->Update();
      emitter->Play(1, 1);
    }
    // One idle emitter is tried and no more, even when the sound could not be constructed on it.
    break;
  }
}
