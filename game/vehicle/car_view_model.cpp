// The bare car model of the car encyclopedia, posed as a car standing on its
// wheels.
#include "game/vehicle/car_view_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/math3d.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_types.h"

namespace {

// Poses a bare car model in place so that it looks as if it stood on its wheels. The wheels are
// checked and sorted into left and right pairs from the front, the hubs are lowered and the model
// raised by the same amount, and then the rods and axles are stretched to the wheels and the hubs
// turned to match. That order matters, because the rods are measured from the lowered hubs and
// find their wheels by pair number. The result is the number of pairs, or 0 when the model doesn't
// fit the expected layout.
constexpr float kViewModelDrop = 0.13f;
constexpr uint32_t kViewModelPartMask = Y3DMASK_OPTION_A | Y3DMASK_DUMMY | Y3DMASK_VISUAL;
constexpr uint32_t kViewModelRodMask = Y3DMASK_OPTION_A | Y3DMASK_VISUAL;

// One rod or axle with its wheel pair, counted from 0 at the front. For a side rod, single means
// that no other rod serves that side of the pair, so this one decides how the hub is turned.
struct S_view_rod {
  Y3D_frame* frame = nullptr;
  int32_t pair = 0;
  S_vector offset{0, 0, 0};
  uint8_t left = 0;
  uint8_t single = 0;
};

// The callback has no captures, so the list travels through the void pointer. Frames come in
// enumeration order, which says nothing about front or rear.
std::vector<Y3D_frame*> ViewModelFrames(Y3D_frame* model, const char* pattern, uint32_t mask) {
  std::vector<Y3D_frame*> found;
  model->EnumFrames(
      [](Y3D_frame* f, void* list) {
        static_cast<std::vector<Y3D_frame*>*>(list)->push_back(f);
        return 0;
      },
      &found, mask, pattern);
  return found;
}

bool ViewModelStartsWith(const char* name, const std::string& head) {
  return std::strncmp(name, head.c_str(), head.size()) == 0;
}

// The rod's target offset: three numbers after the first '[' of its user
// text, in centimetres.
S_vector ViewModelRodOffset(const Y3D_frame* rod) {
  const char* text = rod->GetUserText();
  S_vector o(0, 0, 0);
  if (std::strlen(text) <= 2) return o;
  const char* bracket = std::strchr(text, '[');
  if (!bracket) return o;
  // Numbers that can't be read stay 0, because sscanf leaves their targets alone: "[10 5" gives
  // (0.1, 0.05, 0).
  float v[3] = {0, 0, 0};
  std::sscanf(bracket + 1, " %f %f %f", &v[0], &v[1], &v[2]);
  return S_vector(v[0] * 0.01f, v[1] * 0.01f, v[2] * 0.01f);
}

// The decimal pair number from index `at` of the name (0 without digits).
int32_t ViewModelPairNumber(const char* name, size_t at) {
  int32_t n = 0;
  // The limit on n ends the loop before a long run of digits could overflow; the largest result is
  // 999999.
  for (size_t i = at; name[i] >= '0' && name[i] <= '9' && n < 100000; ++i)
    n = n * 10 + (name[i] - '0');
  return n;
}

// The wheel's place in model space: its position through its hub's matrix.
S_vector ViewModelWheelPoint(Y3D_frame* wheel) {
  Y3D_frame* hub = wheel->GetParent();
  // The matrix must be brought up to date first, since the hub may have been moved or turned since
  // it was last built.
  SyncFrameMatrix(hub);
  return wheel->GetPos() * hub->local_matrix;
}

// The hub turned square to a rod or axle: its own z axis kept, up given.
void ViewModelSquareHub(Y3D_frame* hub, const S_vector& up) {
  SyncFrameMatrix(hub);
  S_vector z = hub->local_matrix.GetRow(2);
  z.Normalize();
  SetFrameDir(hub, z, up);
  hub->Update();
}

}  // namespace

int32_t SetupCarViewModel(Y3D_frame* model) {
  if (!model) return 0;
  const std::string m = model->GetName();
  const size_t l = m.size();

  // Done before the layout checks, so the lamps are off even when the function then returns 0.
  for (Y3D_frame* lamp : ViewModelFrames(model, "LIGHT*", kViewModelPartMask)) {
    lamp->SetOn(false);
    lamp->Update();
  }

  const std::vector<Y3D_frame*> wheels = ViewModelFrames(model, "WH*", kViewModelPartMask);
  const std::string right_hub = m + ".DWHR", left_hub = m + ".DWHL";
  for (size_t i = wheels.size(); i-- > 0;) {
    const char* name = wheels[i]->GetName();
    const Y3D_frame* hub = wheels[i]->GetParent();
    // For a model named "car", a wheel needs a letter at index 6 and a hub whose name starts with
    // "car.DWHR" or "car.DWHL". A single wheel that fails rejects the whole model.
    if (std::strlen(name) <= l + 3 || !std::isalpha(static_cast<unsigned char>(name[l + 3])) ||
        !hub ||
        !(ViewModelStartsWith(hub->GetName(), right_hub) ||
          ViewModelStartsWith(hub->GetName(), left_hub)))
      return 0;
  }

  // Pairs from the front: left, right, left, ... each the foremost left.
  const int32_t pairs = std::min(static_cast<int32_t>(wheels.size() / 2), kViewModelMaxPairs);
  std::vector<Y3D_frame*> sorted;
  std::vector<bool> taken(wheels.size(), false);
  // Four wheels come out as front left, front right, rear left, rear right, so pair p sits at 2p
  // and 2p + 1. Left means a hub x below 0 and right above 0; a hub at exactly 0 fits neither
  // side, and the model is refused. An odd last wheel is sorted too, but it must be a left one.
  for (size_t k = 0; k < wheels.size(); ++k) {
    const bool left = k % 2 == 0;
    float best_z = -1000.0f;
    size_t best = wheels.size();
    for (size_t i = 0; i < wheels.size(); ++i) {
      if (taken[i]) continue;
      const Y3D_frame* hub = wheels[i]->GetParent();
      const float x = hub->GetPos().x;
      if ((left && !(x < 0.0f)) || (!left && !(x > 0.0f))) continue;
      if (hub->GetPos().z > best_z) {
        best_z = hub->GetPos().z;
        best = i;
      }
    }
    if (best == wheels.size()) return 0;  // this side has no wheel left to pair
    taken[best] = true;
    sorted.push_back(wheels[best]);
  }

  for (size_t i = sorted.size(); i-- > 0;) {
    Y3D_frame* hub = sorted[i]->GetParent();
    // A locked hub keeps its place in the model and so rises with the body.
    if (hub->flags & Y3DFF_LOCKED) continue;
    SetFramePos(hub, hub->GetPos() - S_vector(0, kViewModelDrop, 0));
  }
  const S_matrix& world = model->GetWorldMatrix();
  // The model goes up along its own up axis by what the hubs went down, so the body lifts while
  // the wheels keep their height.
  SetFramePos(model, world.GetRow(3) + world.GetRow(1) * kViewModelDrop);
  model->Update();

  std::vector<Y3D_frame*> rods = ViewModelFrames(model, "AXIS*", kViewModelRodMask);
  std::vector<S_view_rod> centre, side;
  int32_t left_count[kViewModelMaxPairs] = {}, right_count[kViewModelMaxPairs] = {};
  // The kind letter follows the model name and five more characters, and the pair digits follow
  // the kind: in "car.AXISL1" they are 'L' and 1, the second pair from the front. A name without
  // digits means pair 0.
  const auto kind_of = [l](const Y3D_frame* rod) {
    const char* name = rod->GetName();
    return std::strlen(name) > l + 5 ? name[l + 5] : '\0';
  };
  const auto pair_of = [l](const Y3D_frame* rod) {
    const char* name = rod->GetName();
    return std::strlen(name) > l + 6 ? ViewModelPairNumber(name, l + 6) : 0;
  };
  for (size_t i = rods.size(); i-- > 0;) {
    // The pair test keeps later indexing into sorted and the count arrays in range. Walking
    // backwards lets a matched rod be erased without skipping the next one.
    if (kind_of(rods[i]) != '0' || pair_of(rods[i]) >= pairs) continue;
    centre.push_back({rods[i], pair_of(rods[i]), ViewModelRodOffset(rods[i]), 0, 1});
    rods.erase(rods.begin() + static_cast<ptrdiff_t>(i));
  }
  for (size_t i = rods.size(); i-- > 0;) {
    const char kind = kind_of(rods[i]);
    const int32_t pair = pair_of(rods[i]);
    if ((kind != 'L' && kind != 'R') || pair >= pairs) continue;
    S_view_rod rod{rods[i], pair, ViewModelRodOffset(rods[i]),
                   kind == 'L' ? uint8_t{1} : uint8_t{0}, 0};
    // Offsets are written as for the left side, so the right side mirrors x.
    if (!rod.left) rod.offset.x = -rod.offset.x;
    ++(rod.left ? left_count : right_count)[pair];
    side.push_back(rod);
    rods.erase(rods.begin() + static_cast<ptrdiff_t>(i));
  }
  for (S_view_rod& rod : side) {
    // Needs the final counts, so it can't be done while the rods are still being collected.
    rod.single = (rod.left ? left_count : right_count)[rod.pair] == 1 ? 1 : 0;
    rod.frame->SetOn(true);
  }
  for (S_view_rod& rod : centre) rod.frame->SetOn(true);

  for (size_t i = side.size(); i-- > 0;) {
    const S_view_rod& rod = side[i];
    Y3D_frame* wheel = sorted[static_cast<size_t>(2 * rod.pair + (rod.left ? 0 : 1))];
    const S_vector d = ViewModelWheelPoint(wheel) + rod.offset - rod.frame->GetPos();
    const float d2 = d.LengthSquared();
    // The z scale is set to the distance from the rod's own position to its target, so a rod
    // modelled one unit long just reaches the wheel. A distance near zero flattens it to 0.
    rod.frame->SetScale(S_vector(1, 1, d2 < 1e-8f ? 0.0f : std::sqrt(d2)));
    SyncFrameMatrix(rod.frame);
    S_vector n = d;
    n.Normalize();
    rod.frame->SetDir(n, 0.0f);
    // The up vector is the rod's direction turned a quarter in the x-y plane, with the sign chosen
    // per side so it points upwards: a left rod along (-1, 0, 0) gives (0, 1, 0).
    if (rod.single)
      ViewModelSquareHub(wheel->GetParent(),
                         rod.left ? S_vector(n.y, -n.x, 0) : S_vector(-n.y, n.x, 0));
  }
  for (size_t i = centre.size(); i-- > 0;) {
    const S_view_rod& rod = centre[i];
    Y3D_frame* wl = sorted[static_cast<size_t>(2 * rod.pair)];
    Y3D_frame* wr = sorted[static_cast<size_t>(2 * rod.pair + 1)];
    const S_vector& o = rod.offset;
    // The x offset is mirrored, so a positive one shortens the axle at both ends. With wheels at
    // 0.7 and -0.7 and an offset of 0.1, it runs from 0.6 to -0.6 and is 1.2 long.
    const S_vector start = ViewModelWheelPoint(wr) + S_vector(-o.x, o.y, o.z);
    const S_vector end = ViewModelWheelPoint(wl) + S_vector(o.x, o.y, o.z);
    SetFramePos(rod.frame, start);
    rod.frame->SetScale(S_vector(1, 1, (end - start).Length()));
    // The direction comes from the hubs, not from the offset ends, and runs from right to left;
    // that makes up point upwards for both hubs. Since axles come after side rods, an axle has the
    // last word on a hub that both would turn.
    S_vector a = wl->GetParent()->GetPos() - wr->GetParent()->GetPos();
    a.Normalize();
    rod.frame->SetDir(a, 0.0f);
    const S_vector up(a.y, -a.x, 0);
    ViewModelSquareHub(wl->GetParent(), up);
    ViewModelSquareHub(wr->GetParent(), up);
  }
  for (const S_view_rod& rod : side) rod.frame->Update();
  for (const S_view_rod& rod : centre) rod.frame->Update();
  return pairs;
}
