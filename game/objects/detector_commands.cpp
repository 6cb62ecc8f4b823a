// The detector's own script commands, its use area and its hit boxes.
#include <cmath>
#include <cstring>

#include "game/human/human.h"
#include "game/objects/detector.h"
#include "game/script/opcodes.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "game/world/people_index.h"
#include "platform/y3d_frame.h"

namespace {

// Null when no game is running; the callers test for it.
C_mission* DetectorMission() { return g_game ? g_game->GetMission() : nullptr; }

// The frame's scale: of its world matrix when it has a parent.
S_vector DetectorScale(Y3D_frame* f) {
  return f->GetParent() ? f->GetWorldMatrix().GetScale() : f->scale;
}

// Rotation of the frame's world matrix, at its world position, without scale.
S_matrix DetectorRotationMatrix(Y3D_frame* f) {
  S_matrix m = S_matrix::MakeIdentity();
  m.SetRot3(S_quat::Make(f->GetWorldMatrix()));
  m.SetPos(f->GetWorldPos());
  return m;
}

S_vector CompMul(const S_vector& a, const S_vector& b) {
  return S_vector(a.x * b.x, a.y * b.y, a.z * b.z);
}

// The hit-box frames below a detector: dummies whose property text begins
// with "DYNB".
bool IsHitBoxFrame(const Y3D_frame* f) {
  const char* text = f->GetUserText();
  // Only the first four characters count, so a longer text such as "DYNB_2" matches too.
  return f->GetType() == Y3DFRAME_DUMMY && std::strncmp(text, "DYNB", 4) == 0;
}

// Only gathers frames into the vector that CreateHitVolumes passes as context; the boxes are made
// after the walk.
int32_t CollectHitBoxFrame(Y3D_frame* f, void* context) {
  if (IsHitBoxFrame(f)) static_cast<std::vector<Y3D_frame*>*>(context)->push_back(f);
  return 0;
}

}  // namespace

void C_detector_program::Execute(uint32_t elapsed_ms) {
  if (pc >= commands.size()) return;
  const int32_t opcode = commands[pc].opcode;
  C_detector& d = *detector;
  // The first switch only sorts: other opcodes go to the base executor before the timers are
  // touched, so their time is not counted twice. A new detector command needs a case in both
  // switches.
  switch (opcode) {
    case OP_DETECTOR_INRANGE:
    case OP_DETECTOR_WAITFORUSE:
    case OP_DETECTOR_WAITFORHIT:
    case OP_PROGRAM_STORAGE:
    case OP_DETECTOR_CREATEDYNCOLL:
    case OP_DETECTOR_ERASEDYNCOLL: break;
    default: C_program::Execute(elapsed_ms); return;
  }
  command_ms += elapsed_ms;
  step_ms = elapsed_ms;
  // The record stays alive through the command whatever the command does.
  const S_args_ptr record = commands[pc].args;
  const S_script_args* args = record.get();
  S_command_end end = S_command_end::Advance();
  switch (opcode) {
    // With arguments 3 and 10.0 and two matching people within 10, flt[3] becomes 2.0. A bad index
    // skips the count, and the program moves on.
    case OP_DETECTOR_INRANGE:
      if (args && IsFltIndex(args->a[0].i))
        flt[static_cast<size_t>(args->a[0].i)] = static_cast<float>(d.CountInRange(args->a[1].f));
      break;
    case OP_DETECTOR_WAITFORUSE:
      // An area still listed must be taken out first, since starting a wait overwrites the same
      // use_area object. Without arguments the code is 0 and the wait is tied to the sector.
      d.StopWaitForUse();
      d.StartWaitForUse(args ? static_cast<uint32_t>(args->a[0].i) : 0,
                        !args || args->a[1].i == 0);
      // Staying keeps pc on this command, which is how Use recognises the wait it has to end.
      end = S_command_end::Stay();
      break;
    case OP_DETECTOR_WAITFORHIT:
      // While the boxes of DETECTOR_CREATEDYNCOLL are on, the wait is passed over and the program
      // goes straight on.
      if (d.hit_volume_on) break;
      d.waiting_for_hit = 1;
      d.SetMode(kModeIdle);
      d.EraseHitVolumes();
      d.CreateHitVolumes(false);
      end = S_command_end::Stay();
      break;
    case OP_PROGRAM_STORAGE:
      // At top level the detector stops for good; other programs call its
      // commands through GetProgram.
      if (saved_lists.empty()) {
        d.SetMode(kModeHeld);
        end = S_command_end::Stay();
      }
      break;
    case OP_DETECTOR_CREATEDYNCOLL:
      // Ignored during a hit wait or when already on, because both uses share the one list
      // hit_boxes.
      if (!d.waiting_for_hit && !d.hit_volume_on) {
        d.hit_volume_on = 1;
        d.EraseHitVolumes();
        d.CreateHitVolumes(true);
      }
      break;
    case OP_DETECTOR_ERASEDYNCOLL:
      if (!d.waiting_for_hit && d.hit_volume_on) {
        d.hit_volume_on = 0;
        d.EraseHitVolumes();
      }
      break;
    default: break;
  }
  if (end.kind == S_command_end::kAdvance) {
    // The time spent belongs to the finished command; the next one starts from zero.
    command_ms = 0;
    ++pc;
  }
}

int32_t C_detector::CountInRange(float radius) const {
  C_mission* mission = DetectorMission();
  // With an empty mask nobody could match, so the search is spared.
  if (!mission || !frame || kind_mask == 0) return 0;
  const S_vector at = frame->GetWorldPos();
  const float reach2 = radius * radius;
  int32_t count = 0;
  // The people of the tick list near the detector, not the whole list.
  for (C_actor* a : mission->people_index->Near(*mission, at, radius)) {
    if (!a || (a->type != kActorPlayer && a->type != kActorEnemy) || !a->GetFrame()) continue;
    const auto* human = static_cast<const C_human*>(a);
    // One shared bit is enough: mask 6 counts a class of 2 or 4 but not 8.
    if ((static_cast<uint32_t>(human->human_class) & kind_mask) == 0) continue;
    // Near only narrows the choice; the exact test compares squares, so a radius of 5 accepts a
    // squared distance up to and including 25.
    if ((a->GetFrame()->GetWorldPos() - at).LengthSquared() <= reach2) ++count;
  }
  return count;
}

void C_detector::StartWaitForUse(uint32_t use_code, bool restrict_to_sector) {
  use_area = S_use_area{};
  if (frame) use_area.pos = frame->GetWorldPos();
  // This is a squared distance: 1.5 reaches about 1.22 from the frame.
  use_area.radius2 = kDetectorUseReach;
  use_area.owner = this;
  use_area.payload.words[0] = 1;
  use_area.payload.words[1] = use_code;
  // The area holds its own address and the mission lists that address, so the detector must stay
  // in place until StopWaitForUse.
  use_area.payload.area = &use_area;
  if (restrict_to_sector) {
    // Climbs to the nearest sector, starting with the frame itself; its address serves as the
    // filter value. If there is none, the filter is that of a null pointer.
    Y3D_frame* sector = frame;
    while (sector && sector->GetType() != Y3DFRAME_SECTOR) sector = sector->GetParent();
    use_area.filter = reinterpret_cast<uintptr_t>(sector);
  }
  if (C_mission* mission = DetectorMission()) {
    mission->use_areas.Add(&use_area);
    area_listed = 1;
  }
  waiting_for_use = 1;
  SetMode(kModeIdle);
}

void C_detector::StopWaitForUse() {
  // area_listed makes repeated calls harmless. The waiting_for_use flag is left as it is, so a
  // caller ending the wait clears it as Use does.
  if (!area_listed) return;
  if (C_mission* mission = DetectorMission()) mission->use_areas.Remove(&use_area);
  area_listed = 0;
}

void C_detector::AddHitBox(Y3D_frame* box_frame, const S_y3d_box& box, uint32_t kind_bits) {
  // Each box lives on the heap because its volume points to matrices beside it and the collision
  // world gets the volume's address; neither may move when the vector grows.
  auto hit = std::make_unique<S_detector_hit_box>();
  const S_vector scale = DetectorScale(box_frame);
  S_coll_volume& v = hit->volume;
  v.shape = kVolumeOrientedBox;
  v.kind_bits = kind_bits;
  v.radius = (box.max - box.min).Length() * 0.5f * scale.y;
  // The scale goes into the corners because the matrix below holds only rotation and position: a
  // corner at 0.5 with scale 2 is stored as 1.
  v.box_min = CompMul(box.min, scale);
  v.box_max = CompMul(box.max, scale);
  hit->matrix = DetectorRotationMatrix(box_frame);
  hit->inverse = hit->matrix.Inverse();
  v.local_to_world = &hit->matrix;
  v.world_to_local = &hit->inverse;
  // The detector's own frame, even when the box comes from a dummy below it.
  v.frame = frame;
  v.owner = this;
  // A "DYNB" box is centred on its dummy's position, a whole-frame box on the middle of its bounds
  // in the world.
  v.centre = kind_bits == kDetectorBoxKind
                 ? box_frame->GetWorldPos()
                 : (box.min + box.max) * 0.5f * box_frame->GetWorldMatrix();
  if (C_collision_world* coll = CollWorld()) coll->InsertObject(&v);
  hit_boxes.push_back(std::move(hit));
}

void C_detector::CreateHitVolumes(bool whole_frame) {
  EraseHitVolumes();
  if (!frame) return;
  // Brings the frame up to date before positions and matrices are read from it.
  frame->Update();
  if (!whole_frame) {
    std::vector<Y3D_frame*> boxes;
    frame->EnumFrames(CollectHitBoxFrame, &boxes, Y3DMASK_DUMMY);
    for (Y3D_frame* f : boxes) AddHitBox(f, f->box, kDetectorBoxKind);
    // If not one dummy was found, the code goes on and makes a single box round the frame, so a
    // hit wait still has something to hit.
    if (!hit_boxes.empty()) return;
  }
  S_y3d_box box = frame->box;
  // A dummy brings its own box; for other types the hr_box is recalculated first and used instead.
  if (frame->GetType() != Y3DFRAME_DUMMY) {
    frame->UpdateHRBoundVol();
    box = frame->hr_box;
  }
  AddHitBox(frame, box, kDetectorFrameBoxKind);
}

// Volumes leave the collision world before their memory goes, as it would otherwise keep dangling
// pointers. Those without a cell were not inserted and are just freed. The flags waiting_for_hit
// and hit_volume_on are the caller's to change.
void C_detector::EraseHitVolumes() {
  C_collision_world* coll = CollWorld();
  for (size_t i = hit_boxes.size(); i-- > 0;)
    if (coll && hit_boxes[i]->volume.cell) coll->RemoveObject(&hit_boxes[i]->volume);
  hit_boxes.clear();
}
