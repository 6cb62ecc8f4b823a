// Carried boxes and their delivery points. A box lying free and uncovered is
// offered to the player as a use area; a carried box offers its delivery
// place instead. A delivered box is registered again without a number, so it
// no longer counts.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "game/framework/actor.h"
#include "game/human/human.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"

namespace {

// Boxes and destinations live in two lists, and each box's record also feeds the collision world
// and the use areas by pointer, so those entries must go before the record does. AddBox files a
// box, RefreshBoxAreas decides which boxes can be picked up, and SelectBoxDestination swaps in the
// delivery offer while one is carried. PutBoxAt uses up a destination and registers the box again,
// and MoveBox runs that whole path in one call. Car_models holds remembered placements, from which
// a frame can be put back under its old parent.
constexpr uint32_t kUseBoxPickUp = 2010;
constexpr uint32_t kUseBoxDelivery = 2011;
constexpr float kBoxPickUpRadius2 = 0.5f;
constexpr float kBoxDeliveryRadius2 = 1.0f;
constexpr uint32_t kBoxVolumeKindBits = 4096;
// A box is covered by another lying higher by more than the first and less
// than the second height, within the squared ground distance.
constexpr float kBoxCoverMinRise = 0.2f;
constexpr float kBoxCoverMaxRise = 1.0f;
constexpr float kBoxCoverGround2 = 0.4f;
// FindBoxFrame prefers boxes low on the pile: the height's distance from this.
constexpr float kBoxPreferredHeight = 10.0f;

// Only fills the area in; the caller still has to add it to use_areas. The payload points back at
// the area itself, so the area must stay at its address while it is offered.
void OfferBoxArea(S_use_area& area, Y3D_frame* frame, uint32_t id, float radius2) {
  area.pos = frame->GetWorldPos();
  area.radius2 = radius2;
  area.transform = nullptr;
  area.flags = 0;
  area.filter = 0;
  area.frame = frame;
  // Replaces the low 16 bits with 1 and keeps the high half: 0xABCD0007 becomes 0xABCD0001.
  area.payload.words[0] = (area.payload.words[0] & 0xFFFF0000u) | 1u;
  area.payload.words[1] = id;
  area.payload.area = &area;
}

// The first frame above this one that belongs to an actor.
C_actor* BoxCarrierAbove(const Y3D_frame* frame) {
  // Starts at the parent, so a box that is itself an actor's frame is not taken for its own
  // carrier.
  for (const Y3D_frame* f = frame ? frame->GetParent() : nullptr; f; f = f->GetParent())
    if (C_actor* actor = GetFrameActor(f)) return actor;
  return nullptr;
}

// The frame counts as under itself, and a null frame is under nothing.
bool BoxFrameUnder(const Y3D_frame* frame, const Y3D_frame* top) {
  for (; frame; frame = frame->GetParent())
    if (frame == top) return true;
  return false;
}

// The volume from the frame's current bounds and world matrix. A filed
// volume leaves the grid first, so that its cell stays right.
void BuildBoxVolume(S_box& box) {
  Y3D_frame* f = box.frame;
  f->UpdateHRBoundVol();
  box.matrix = f->GetWorldMatrix();
  box.inverse = box.matrix;
  box.inverse.Invert();
  // A linked frame takes the scale from its world matrix, so that the parents' scaling counts too.
  // The largest axis then stretches the sphere: scale (1, 2, 1) with radius 0.5 gives 1.0.
  const S_vector s = f->GetParent() ? box.matrix.GetScale() : f->scale;
  S_coll_volume& v = box.volume;
  v.shape = kVolumeOrientedBox;
  v.frame = f;
  v.box_min = f->hr_box.min;
  v.box_max = f->hr_box.max;
  v.radius = std::max(s.x, std::max(s.y, s.z)) * f->hr_sphere.radius;
  v.centre = f->hr_sphere.centre * box.matrix;
  v.kind_bits = kBoxVolumeKindBits;
  // The volume points into its own record, which is why the boxes are held by pointer: the list
  // may grow or swap entries while each S_box stays where it is.
  v.local_to_world = &box.matrix;
  v.world_to_local = &box.inverse;
}

// The frame's local Z, normalised.
S_vector BoxLocalDir(Y3D_frame* frame) {
  // Without the flag the local matrix may lag behind the rotation, so it is brought up to date
  // before its row is read.
  if (!(frame->flags & Y3DFF_ROT_OK)) {
    frame->rot.Normalize();
    SyncFrameMatrix(frame);
  }
  S_vector dir = frame->local_matrix.GetRow(2);
  dir.Normalize();
  return dir;
}

}  // namespace

void C_mission::AddBox(Y3D_frame* frame, int32_t id) {
  if (!frame) return;
  for (const std::unique_ptr<S_box>& box : boxes) {
    if (box->frame != frame) continue;
    // A known frame is never registered twice. It takes the new number only if it had none: a box
    // numbered 3 stays 3 when added again as 5.
    if (box->id == kBoxNoNumber) box->id = id;
    return;
  }
  // A dropped box that came to rest stops being an actor.
  if (C_actor* actor = GetFrameActor(frame)) {
    if (game && game->RemoveActor(actor)) {
      UnlinkFrameActor(frame);
      AddActorNoActivate(actor);
      RemoveActorLater(actor);
    }
  }
  auto box = std::make_unique<S_box>();
  // The record keeps its frame alive: a script may destroy the model first.
  frame->AddRef();
  box->frame = frame;
  ResetVisualsA(frame);
  BuildBoxVolume(*box);
  // A box on a car or in a hand is filed when it lies free again.
  if (!BoxCarrierAbove(frame)) collision_world.InsertObject(&box->volume);
  box->id = id;
  box->on_ground = 1;
  boxes.push_back(std::move(box));
}

// Reverses AddBox and does nothing for a frame that is not registered. The last record takes the
// freed place, so the order of the boxes is not kept.
void C_mission::RemoveBox(Y3D_frame* frame) {
  for (size_t i = boxes.size(); i-- > 0;) {
    if (boxes[i]->frame != frame) continue;
    collision_world.RemoveObject(&boxes[i]->volume);
    ForgetVolume(&boxes[i]->volume);
    use_areas.Remove(&boxes[i]->area);
    // The record is moved out first, so it outlives the swap and its frame can still be released.
    // If it was the last entry, the swap only moves an empty pointer onto itself.
    std::unique_ptr<S_box> gone = std::move(boxes[i]);
    boxes[i] = std::move(boxes.back());
    boxes.pop_back();
    gone->frame->Release();
    return;
  }
}

void C_mission::RefreshBoxAreas() {
  for (size_t i = boxes.size(); i-- > 0;) {
    S_box& box = *boxes[i];
    if (box.id == kBoxNoNumber) continue;
    bool covered = false;
    if (box.on_ground) {
      const S_vector p = box.frame->GetWorldPos();
      for (const std::unique_ptr<S_box>& other : boxes) {
        // Boxes without a number are not offered, but they can still cover others as long as they
        // are on the ground.
        if (other.get() == &box || !other->on_ground) continue;
        const S_vector q = other->frame->GetWorldPos();
        const float rise = q.y - p.y;
        const float dx = q.x - p.x, dz = q.z - p.z;
        // With the lower box at height 0, one at 0.5 and 0.6 to the side covers it (0.36 < 0.4);
        // at 0.7 to the side (0.49) it does not.
        if (rise > kBoxCoverMinRise && rise < kBoxCoverMaxRise &&
            dx * dx + dz * dz < kBoxCoverGround2) {
          covered = true;
          break;
        }
      }
    }
    if (covered || !box.on_ground) {
      use_areas.Remove(&box.area);
      continue;
    }
    OfferBoxArea(box.area, box.frame, kUseBoxPickUp, kBoxPickUpRadius2);
    use_areas.Add(&box.area);
  }
}

// Returns the index of the destination, or -1 for a null frame. A frame already listed keeps its
// old number. Indices shift down when PutBoxAt erases an earlier entry.
int32_t C_mission::AddBoxDestination(Y3D_frame* frame, int32_t id) {
  for (size_t i = 0; i < box_destinations.size(); ++i)
    if (box_destinations[i].frame == frame) return static_cast<int32_t>(i);
  if (!frame) return -1;
  // Held like the boxes: a script may destroy the model first.
  frame->AddRef();
  box_destinations.push_back({frame, id});
  return static_cast<int32_t>(box_destinations.size() - 1);
}

int32_t C_mission::SelectBoxDestination(bool carrying, Y3D_frame* box_frame) {
  // Withdrawn before any test, so every early return also ends the previous offer.
  use_areas.Remove(&destination_area);
  if (box_destinations.empty() || !carrying) return -1;
  const S_box* box = nullptr;
  for (const std::unique_ptr<S_box>& b : boxes)
    if (b->frame == box_frame) box = b.get();
  if (!box) return -1;
  const S_box_destination* dest = nullptr;
  // The search runs to the end, so the last destination with the number wins.
  for (const S_box_destination& d : box_destinations)
    if (d.id == box->id) dest = &d;
  if (!dest || !dest->frame) return -1;
  OfferBoxArea(destination_area, dest->frame, kUseBoxDelivery, kBoxDeliveryRadius2);
  use_areas.Add(&destination_area);
  const int32_t id = box->id;
  RememberPlacement(box_frame);
  return id;
}

void C_mission::RefreshCarriedDestination() {
  const C_human* carrier = AsHuman(player);
  // Returns before touching the area when the player carries nothing, so an offer already made
  // stays as it is.
  if (!carrier || !carrier->carry.carried_box) return;
  use_areas.Remove(&destination_area);
  const S_box_destination* dest = nullptr;
  for (const S_box_destination& d : box_destinations)
    if (d.id == carrier->carry.carried_box_id) dest = &d;
  if (!dest || !dest->frame) return;
  OfferBoxArea(destination_area, dest->frame, kUseBoxDelivery, kBoxDeliveryRadius2);
  use_areas.Add(&destination_area);
}

void C_mission::RememberPlacement(Y3D_frame* frame) {
  if (!frame) return;
  RememberFrameState(frame);
  // The old record goes first, so a frame has at most one placement and the newest counts.
  ForgetPlacement(frame);
  car_models.push_back({frame, frame->GetParent(), frame->pos, BoxLocalDir(frame)});
}

void C_mission::ForgetPlacement(Y3D_frame* frame) {
  for (size_t i = car_models.size(); i-- > 0;) {
    if (car_models[i].frame != frame) continue;
    car_models[i] = car_models.back();
    car_models.pop_back();
    return;
  }
}

void C_mission::RestorePlacement(Y3D_frame* frame) {
  for (size_t i = car_models.size(); i-- > 0;) {
    const S_attached_placement p = car_models[i];
    if (p.frame != frame) continue;
    // Position and direction were stored relative to the old parent, so they are set as local
    // values and the frame is then linked back under it.
    SetFramePos(frame, p.pos);
    frame->SetDir(p.dir, 0.0f);
    frame->Update();
    frame->LinkTo(p.parent);
    ForgetPlacement(frame);
    return;
  }
}

bool C_mission::GetPlacementPos(Y3D_frame* frame, S_vector* out) {
  for (size_t i = car_models.size(); i-- > 0;) {
    const S_attached_placement& p = car_models[i];
    if (p.frame != frame) continue;
    // Uses the parent's present matrix, so a place on a moving car moves with it. Without a parent
    // the stored position is already in the world. The out pointer may be null if only the answer
    // matters.
    if (out) *out = p.parent ? p.pos * p.parent->GetWorldMatrix() : p.pos;
    return true;
  }
  return false;
}

void C_mission::PutBoxAt(Y3D_frame* box_frame, Y3D_frame* destination) {
  if (!box_frame || !destination) return;
  // The box copies the destination's local place and then its parent, which puts it where the
  // destination is even on a car.
  SetFramePos(box_frame, destination->pos);
  box_frame->SetDir(BoxLocalDir(destination), 0.0f);
  box_frame->Update();
  box_frame->LinkTo(destination->GetParent());
  for (size_t i = 0; i < box_destinations.size(); ++i)
    if (box_destinations[i].frame == destination) {
      box_destinations.erase(box_destinations.begin() + static_cast<std::ptrdiff_t>(i));
      destination->Release();
      break;
    }
  // Looked up after the linking, so it finds the new carrier. A box put under an actor other than
  // a car is not registered.
  C_actor* carrier = BoxCarrierAbove(box_frame);
  if (carrier && carrier->type != kActorCar) return;
  AddBox(box_frame, kBoxNoNumber);
  C_car* car = AsCar(carrier);
  if (!car) return;
  for (const std::unique_ptr<S_box>& box : boxes) {
    if (box->frame != box_frame) continue;
    // AddBox leaves a box on a car out of the collision world. A car with special collision gets
    // the volume filed here; on other cars the box is marked off the ground, so it is neither
    // offered nor able to cover another.
    if (car->GetVehicle().HasSpecialCollision()) {
      collision_world.InsertObject(&box->volume);
    } else {
      box->on_ground = 0;
      collision_world.RemoveObject(&box->volume);
    }
  }
}

// Answers with a destination while the human carries a box, and otherwise with the box of the
// lowest score; null if nothing has the number.
Y3D_frame* C_mission::FindBoxFrame(C_human* human, int32_t id) {
  if (!human) return nullptr;
  if (human->carry.carried_box) {
    Y3D_frame* found = nullptr;
    for (const S_box_destination& d : box_destinations)
      if (d.id == id) found = d.frame;
    return found;
  }
  Y3D_frame* own = human->GetFrame();
  const S_vector at = own ? own->GetWorldPos() : human->GetPos();
  Y3D_frame* best = nullptr;
  float best_score = 0.0f;
  for (const std::unique_ptr<S_box>& box : boxes) {
    if (box->id != id) continue;
    const S_vector p = box->frame->GetWorldPos();
    const float h = kBoxPreferredHeight - p.y;
    // From the origin, a box at (1, 0, 0) scores 2 + 100 = 102 and one at (1, 1, 0) scores 4 + 81
    // = 85, so the second is chosen. On a tie the earlier box stays.
    const float score = 2.0f * (p - at).LengthSquared() + h * h;
    if (!best || score < best_score) {
      best = box->frame;
      best_score = score;
    }
  }
  return best;
}

int32_t C_mission::CountBoxes(int32_t id) const {
  int32_t count = 0;
  for (const std::unique_ptr<S_box>& box : boxes)
    if (box->id == id) ++count;
  return count;
}

int32_t C_mission::CountBoxDestinations(int32_t id) const {
  int32_t count = 0;
  for (const S_box_destination& d : box_destinations)
    if (d.id == id) ++count;
  return count;
}

int32_t C_mission::CountBoxesOn(const C_actor* actor, int32_t id) const {
  if (!actor) return 0;
  int32_t count = 0;
  for (const std::unique_ptr<S_box>& box : boxes) {
    if (box->id != id) continue;
    // Climbs from the box's own frame and stops at the first match, so a box counts once however
    // deep it is linked.
    for (const Y3D_frame* f = box->frame; f; f = f->GetParent())
      if (GetFrameActor(f) == actor) {
        ++count;
        break;
      }
  }
  return count;
}

void C_mission::SetCargoCollision(C_actor* actor, bool on) {
  Y3D_frame* top = actor ? actor->GetFrame() : nullptr;
  if (!top) return;
  for (const std::unique_ptr<S_box>& box : boxes) {
    if (!BoxFrameUnder(box->frame, top)) continue;
    // Taken out in both cases, because rebuilding a volume that is still filed would change its
    // centre under the grid.
    collision_world.RemoveObject(&box->volume);
    if (on) {
      box->on_ground = 1;
      BuildBoxVolume(*box);
      collision_world.InsertObject(&box->volume);
    } else {
      box->on_ground = 0;
    }
  }
  RefreshBoxAreas();
}

void C_mission::MoveBox(int32_t id) {
  Y3D_frame* box = nullptr;
  for (const std::unique_ptr<S_box>& b : boxes)
    if (b->id == id) {
      box = b->frame;
      break;
    }
  Y3D_frame* destination = nullptr;
  for (const S_box_destination& d : box_destinations)
    if (d.id == id) destination = d.frame;
  if (!box || !destination) return;
  // Putting the box down drops the destination's record and its reference.
  destination->AddRef();
  // Has to come before RemoveBox, since it looks the box up in the list; it also remembers where
  // the box stood.
  SelectBoxDestination(true, box);
  // If the box were still registered, AddBox would keep its old number and the delivered box would
  // go on counting.
  RemoveBox(box);
  RefreshBoxAreas();
  PutBoxAt(box, destination);
  // Ends the offer made for this box; the next call brings back the one for a box the player is
  // carrying.
  SelectBoxDestination(false, box);
  RefreshCarriedDestination();
  dbgPrintf("C_mission::MoveBox(%d): %s put down at %s, %d of the number left", id, box->GetName(),
            destination->GetName(), CountBoxes(id));
  destination->Release();
}
