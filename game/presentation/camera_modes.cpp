/*
 * Keeps the constant table of camera modes and the small decisions that go with switching views. A
 * mode is found by scanning the rows for its id, and the row's next field then names the id that
 * follows in the view cycle. The look and dialog functions work from their arguments alone, but
 * LookSideFor also rewrites the angle it is given.
 */
#include "game/presentation/camera_modes.h"

namespace {
constexpr float kBehind[10] = {0.5f, 0.31f, 0.09f, 0.09f, 0.3f, 0.5f, 0.2f, 0.1f, 0.27f, 0.27f};
constexpr float kWatch[10] = {0.5f, 0.29f, 0.09f, 0.09f, 0.3f, 0.5f, 0.2f, 0.1f, 0.27f, 0.27f};
constexpr float kRide[10] = {0.5f, 0.21f, 0.09f, 0.09f, 0.3f, 0.5f, 0.2f, 0.1f, 0.27f, 0.27f};
constexpr float kChase[10] = {0.08f, 0.14f, 0.27f, 0.35f, 0.86f, 0.4f, 0.2f, 0.6f, 0.14f, 0.54f};
constexpr float kCarBehind[10] = {0.15f, 0.05f, 0.6f,  0.2f,  0.33f,
                                  0.33f, 0.08f, 0.65f, 0.11f, 0.28f};
constexpr float kCarBehind3[10] = {0.12f, 0.02f, 0.06f, 0.5f, 0.8f, 0.36f, 0.2f, 1.0f, 0.48f, 0.2f};
}  // namespace

// An array cannot initialise an array member, so the shared presets are spelled out element by
// element.
#define P(a) \
  { a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9] }
#define FLAT \
  { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f }
// The car views form a ring through next: 7, 8, 9, 12, 13, 14 and back to 7. Modes 11 and 20 lead
// into it at 14 and 7.
const S_camera_mode g_camera_modes[kCameraModeCount] = {
    {1, 0, P(kBehind), "P Behind", 4},
    {3, 1, FLAT, "P In", 4},
    {6, 0, P(kWatch), "P Behind", 0},
    {11, 14, P(kChase), "C Beh. Grimsol", 0},
    {7, 8, P(kChase), "C Beh. Grimsol", 0},
    {8, 9, P(kCarBehind), "C Behind Vorak", 0},
    {9, 12, P(kCarBehind3), "C Behind3", 0},
    {12, 13, FLAT, "C Chase", 2},
    {13, 14, FLAT, "C In", 0},
    {14, 7, FLAT, "C Over", 0},
    {17, 0, FLAT, "C RailwayIn", 1},
    {23, 0, P(kRide), "P Behind", 1},
    {5, 0, FLAT, "CP Sniper", 1},
    {21, 0, FLAT, "C LookTo", 8},
    {22, 0, FLAT, "C Lock", 8},
    {19, 0, FLAT, "C Dialog", 8},
    {20, 7, FLAT, "C Racing", 0},
};
#undef P
#undef FLAT

const S_camera_mode* FindCameraMode(int32_t id) {
  for (const S_camera_mode& m : g_camera_modes)
    if (m.id == id) return &m;
  return nullptr;
}

float LookSideFor(int32_t side, float& look_angle) {
  switch (side) {
    case 1:
      // Adding a full turn keeps the heading: -0.75 becomes 1.25, which is 0.75 away from the
      // target 0.5 instead of 1.25.
      if (look_angle < -0.5f) look_angle += 2.0f;
      return 0.5f;
    case -1:
      if (look_angle > 0.5f) look_angle -= 2.0f;
      return -0.5f;
    case 2: return look_angle > 0.0f ? 1.0f : -1.0f;
    default: return 0.0f;
  }
}

int32_t ChooseDialogSide(std::span<const S_dialog_entry> list, const C_actor* speaker,
                         const C_actor* listener) {
  // The last match of each, by position in the list.
  int s = -1, l = -1;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    if (list[static_cast<size_t>(i)].actor == speaker) s = i;
    if (list[static_cast<size_t>(i)].actor == listener) l = i;
  }
  // The speaker's side decides when it is listed before the listener; an unlisted speaker gives 1.
  if ((s >= 0 && l >= 0 && s < l) || (s < 0 && l >= 0))
    return s < 0 || list[static_cast<size_t>(s)].side == 1 ? 1 : -1;
  // Reached when the listener comes first or both are the same entry.
  if (l >= 0) return list[static_cast<size_t>(l)].side == 2 ? 1 : -1;
  return -1;
}
