// The vehicle's lights: the light word, binding the model's lamps and
// projector pairs, and switching them as the car drives.
#include "game/vehicle/vehicle.h"

#include <cmath>
#include <string>

#include "game/framework/engine_handles.h"
#include "game/vehicle/model_frames.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_texture.h"
#include "platform/y3d_visual.h"
#include "platform/ygraph.h"

// Keeps the wanted state of all lamps in one word of bits and turns it into glows, projectors and
// dynamic lights. The setters only change bits; UpdateLights adds the timed phases and automatic
// bits in the same word, then walks the lamps and switches them by it. BindLights has to come
// first, with the model loaded and the deform parts filled, because it builds the lamp and pair
// lists the update walks. Two paired lamps share one projector and one dynamic light, so a mark on
// the pair keeps the dark lamp from switching off what the lit one uses.
void C_vehicle::SetLights(bool on) {
  uint32_t& w = lights.light_word;
  w = on ? w | kLightOn : w & ~kLightOn;
}
void C_vehicle::SetIndicatorLeft(bool on) {
  uint32_t& w = lights.light_word;
  // Under the hold UpdateLights sets both indicator bits from the steering angle, so a request by
  // hand is refused. Without it left and right are independent and may both be on.
  if (w & kLightIndicatorHold) return;
  w = on ? w | kLightIndicatorLeft : w & ~kLightIndicatorLeft;
}
void C_vehicle::SetIndicatorRight(bool on) {
  uint32_t& w = lights.light_word;
  if (w & kLightIndicatorHold) return;
  w = on ? w | kLightIndicatorRight : w & ~kLightIndicatorRight;
}
void C_vehicle::SetMainLights(bool on) {
  uint32_t& w = lights.light_word;
  w = on ? w | kLightMain : w & ~kLightMain;
}
void C_vehicle::SetLightSwitch(bool on) {
  // Writes the same bit as SetLights, but also calls NotifyChange, which the plain setters leave
  // out.
  SetLights(on);
  NotifyChange();
}
void C_vehicle::SetLightBits(uint32_t bits) {
  uint32_t& w = lights.light_word;
  // Bits outside kLightModeMask are dropped from the argument and kept in the word, so phases and
  // other requests survive the call.
  w = (w & ~kLightModeMask) | (bits & kLightModeMask);
  NotifyChange();
}
void C_vehicle::SetIndicatorHold(bool on) {
  uint32_t& w = lights.light_word;
  // Letting go of the hold leaves the indicator bits as the steering last set them, until a setter
  // changes them.
  w = on ? w | kLightIndicatorHold : w & ~kLightIndicatorHold;
}
// Cast bits of the mask and the lamp kinds each selects.
void C_vehicle::SetProjector(uint32_t light_mask, const S_vector& scale) {
  // The bits must agree with LampCastBit. Groups can be joined: 0x300000 selects kinds 1, 2, 5 and
  // 6. A group with a single kind names it twice.
  static constexpr struct {
    uint32_t bit;
    int32_t kinds[2];
  } kGroups[] = {{0x100000, {1, 2}}, {0x200000, {5, 6}},  {0x400000, {3, 4}},
                 {0x800000, {7, 7}}, {0x1000000, {8, 8}}, {0x2000000, {9, 9}}};
  for (S_vehicle_light& lamp : lights.lights) {
    bool selected = false;
    for (const auto& g : kGroups)
      if ((light_mask & g.bit) && (lamp.kind == g.kinds[0] || lamp.kind == g.kinds[1]))
        selected = true;
    if (!selected || !lamp.projector) continue;
    lamp.projector->SetScale(scale);
    SyncFrameMatrix(lamp.projector);
  }
}

// ---- binding the lamps ----

namespace {

Y3D_visual* NewProjector() {
  return g_y3d_driver ? g_y3d_driver->CreateVisual(Y3DVISUAL_PROJECTOR)
                      : Y3DNewVisual(Y3DVISUAL_PROJECTOR);
}

Y3D_texture* LoadProjectorTexture(const std::string& name) {
  Y3D_texture* texture = nullptr;
  // A missing graph and a negative result both give null. Otherwise the caller owns the reference
  // and has to release it.
  if (!g_ygraph || g_ygraph->LoadTexture(name.c_str(), nullptr, 0, &texture) < 0) return nullptr;
  return texture;
}

// A projector placed at a frame, looking along its world z axis.
Y3D_visual* PlacedProjector(Y3D_frame* at) {
  Y3D_visual* v = NewProjector();
  if (!v) return nullptr;
  SetFramePos(v, at->GetWorldPos());
  v->SetDir(at->GetWorldDir(), 0.0f);
  v->SetScale(S_vector(8.0f, 5.0f, 20.0f));
  v->SetProjectionColor(S_vector(0.5f, 0.5f, 0.5f));
  v->SetProjectionMode(4);
  // The projector hangs nowhere until PlaceLampFrame links it under the model's parent.
  v->LinkTo(nullptr);
  return v;
}

// The lamp's dynamic spot light, switched off.
Y3D_frame* MakeLampLight(const S_vector& position, const S_vector& direction) {
  Y3D_frame* frame =
      g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_LIGHT) : Y3DNewFrame(Y3DFRAME_LIGHT);
  if (!frame) return nullptr;
  auto* light = static_cast<Y3D_light*>(frame);
  SetFramePos(light, position);
  // The light's own SetDir hides the one of the frame, so the base is named to aim the light. The
  // pointer form below is given colour_dir instead.
  light->Y3D_frame::SetDir(direction, 0.0f);
  light->SetLightType(2);
  light->SetMode(0x11);
  light->SetPower(2.0f);
  light->SetRange(25.0f, 60.0f);
  light->SetCone(0.52f, 1.22f);
  const S_vector colour_dir(0.769f, 0.675f, 0.541f);
  light->SetDir(&colour_dir);
  light->LinkTo(nullptr);
  light->SetOn(false);
  light->Update();
  return light;
}

// The text between the first '[' and the next ']' of a user text longer
// than 2 characters; false without one.
bool BracketText(const char* user_text, std::string& out) {
  // The text must not be null, as a string is built from it.
  const std::string text = user_text;
  if (text.size() <= 2) return false;
  const size_t open = text.find('[');
  if (open == std::string::npos) return false;
  // The search starts behind the '[', so an earlier ']' does not count. In "x[beam]y" open is 1
  // and close is 6, which cuts 4 characters, "beam"; "a[]" succeeds with an empty name.
  const size_t close = text.find(']', open + 1);
  if (close == std::string::npos) return false;
  out = text.substr(open + 1, close - open - 1);
  return true;
}

struct S_lamp_pattern {
  const char* pattern;
  int32_t kind;        // the left or only kind
  int32_t right_kind;  // a lamp at x > 0 in model space; 0: no side
};
// Lamps enter the list in this order, with the kinds LampKindLit and LampCastBit switch on.
const S_lamp_pattern kLampPatterns[] = {
    {"LIGHTRE*", 7, 0}, {"LIGHTIN*", 1, 2}, {"LIGHTBI*", 3, 4},
    {"LIGHTLI*", 5, 6}, {"LIGHTBR*", 8, 0}, {"LIGHTBA*", 9, 0},
};

void DropFrame(Y3D_frame* frame) {
  // Null is accepted, so callers can drop a projector or light that was never made.
  if (!frame) return;
  frame->LinkTo(nullptr);
  frame->Release();
}

}  // namespace

// Returns null and leaves `light` as it was when the lamp names no texture or no projector can be
// made. A texture that fails to load is tolerated here, unlike in CreatePairProjector.
Y3D_visual* C_vehicle::CreateLampProjector(Y3D_frame* lamp, Y3D_frame*& light) {
  std::string texture_name;
  if (!BracketText(lamp->GetUserText(), texture_name)) return nullptr;
  Y3D_visual* v = PlacedProjector(lamp);
  if (!v) return nullptr;
  if (Y3D_texture* texture = LoadProjectorTexture(texture_name)) {
    static_cast<Y3D_projector*>(v)->SetTexture(texture);
    // Gives up the loader's reference; the projector has to hold its own from SetTexture on.
    texture->Release();
  }
  v->SetOn(false);
  v->Update();
  light = MakeLampLight(lamp->GetWorldPos(), lamp->GetWorldDir());
  return v;
}

Y3D_visual* C_vehicle::CreatePairProjector(Y3D_frame* projector_frame, Y3D_frame*& light) {
  std::string inside;
  if (!BracketText(projector_frame->GetUserText(), inside)) return nullptr;
  std::string names[3];
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = inside.find(',', from);
    // The first two names must end at a comma and the third must not: "a,b,c" passes, "a,b" stops
    // at the second name and "a,b,c,d" at the third.
    if ((i < 2) != (comma != std::string::npos)) return nullptr;  // exactly three names
    names[i] = inside.substr(from, i < 2 ? comma - from : std::string::npos);
    // After the third name comma is npos and this wraps to 0, which is not read again.
    from = comma + 1;
  }
  Y3D_visual* v = PlacedProjector(projector_frame);
  if (!v) return nullptr;
  S_light_pair pair;
  for (int i = 0; i < 3; ++i) {
    pair.textures[i] = LoadProjectorTexture(names[i]);
    if (pair.textures[i]) continue;
    // A pair needs all three textures. On a failure those loaded so far are released and the
    // projector dropped; the light and the list entry come later, so there is nothing else to
    // undo.
    for (int j = 0; j < i; ++j) pair.textures[j]->Release();
    DropFrame(v);
    return nullptr;
  }
  v->SetOn(false);
  v->Update();
  light = MakeLampLight(projector_frame->GetWorldPos(), motion.axis_forward);
  pair.frame = projector_frame;
  pair.projector = v;
  pair.dyn_light = light;
  lights.light_pairs.push_back(pair);
  return v;
}

void C_vehicle::BindLights() {
  using namespace model_frames;
  std::vector<S_vehicle_light>& lamps = lights.lights;
  // Lamp positions are taken back into model space, so the side does not depend on how the car
  // stands in the world.
  const S_matrix to_model = model->GetWorldMatrix().Inverse();
  for (const S_lamp_pattern& p : kLampPatterns) {
    for (Y3D_frame* f : CollectParts(model, model_name, p.pattern, 0x10021)) {
      S_vehicle_light lamp;
      lamp.frame = f;
      lamp.glow = FindPart(f, model_name, "BILLBOARD*", 0x1ffff);
      if (lamp.glow) lamp.glow->SetOn(false);
      // A lamp without a bracketed texture name gets neither projector nor dynamic light and shows
      // by its glow alone.
      lamp.projector = CreateLampProjector(f, lamp.dyn_light);
      lamp.kind = p.kind;
      // For "LIGHTIN*" a lamp at x = 0.6 becomes kind 2 and one at -0.6 stays kind 1; x = 0 counts
      // as left.
      if (p.right_kind && (f->GetWorldPos() * to_model).x > 0.0f) lamp.kind = p.right_kind;
      lamps.push_back(lamp);
    }
  }

  // The part of each lamp: a light part on its frame, else the part of the
  // nearest frame above it.
  const std::vector<S_deform_part>& parts = damage.deform_parts;
  const auto last_part_of = [&](const Y3D_frame* frame, bool lights_only) {
    // Searched from the back, so the last part listed for a frame wins.
    for (size_t i = parts.size(); i-- > 0;)
      if (parts[i].frame == frame && (!lights_only || parts[i].kind == kPartLight))
        return static_cast<int32_t>(i);
    return -1;
  };
  for (size_t i = lamps.size(); i-- > 0;) {
    int32_t part = last_part_of(lamps[i].frame, true);
    for (Y3D_frame* up = lamps[i].frame->GetParent(); part < 0 && up && up != model;
         up = up->GetParent())
      part = last_part_of(up, false);
    // 0xffff marks a lamp without a part. The climb stops below the model, so a part on the
    // model's own frame is not taken from there.
    lamps[i].part_index = part < 0 ? 0xffff : static_cast<uint16_t>(part);
  }

  // Projector pairs: a "PROJECTOR*" frame over exactly two lamps.
  const auto lamp_of = [&](const Y3D_frame* frame) {
    for (size_t i = 0; i < lamps.size(); ++i)
      if (lamps[i].frame == frame) return static_cast<int32_t>(i);
    return -1;
  };
  for (Y3D_frame* p : CollectParts(model, model_name, "PROJECTOR*", 0x10020)) {
    const std::vector<Y3D_frame*> children = CollectParts(p, model_name, "LIGHT*", 0x10021);
    if (children.size() != 2) continue;
    const int32_t a = lamp_of(children[0]), b = lamp_of(children[1]);
    // A "LIGHT*" child that fits none of kLampPatterns is not in the lamp list and gives -1.
    if (a < 0 || b < 0 || a == b) continue;
    // A lamp serves one pair only.
    if ((lamps[static_cast<size_t>(a)].flags | lamps[static_cast<size_t>(b)].flags) & kLampOfPair)
      continue;
    Y3D_frame* pair_light = nullptr;
    // Called only after the tests above, because success appends to light_pairs.
    Y3D_visual* visual = CreatePairProjector(p, pair_light);
    // Without the pair's projector the lamps keep their own.
    if (!visual) continue;
    // The references stay valid because the lamp list does not grow in this loop.
    S_vehicle_light& first = lamps[static_cast<size_t>(a)];
    S_vehicle_light& second = lamps[static_cast<size_t>(b)];
    // The pair's projector replaces the lamps' own; both lamps share the
    // first lamp's dynamic light.
    DropFrame(first.projector);
    DropFrame(second.projector);
    // When both lamps already hold the same light it must not be dropped, since it is kept as the
    // shared one.
    if (second.dyn_light != first.dyn_light) DropFrame(second.dyn_light);
    first.projector = second.projector = visual;
    second.dyn_light = first.dyn_light;
    first.flags |= kLampOfPair;
    second.flags |= kLampOfPair;
    // The pair was just appended, so its index is the size less one.
    first.pair_index = second.pair_index = static_cast<int32_t>(lights.light_pairs.size()) - 1;
  }
}

// ---- the light update ----

namespace {

inline constexpr uint32_t kLampBroken = 0x1;
// Holds within one update only; UpdateLights clears it on every pair before it walks the lamps.
inline constexpr uint32_t kPairLitNow = 0x80;

// Whether a lamp of this kind is lit by the light word.
bool LampKindLit(int32_t kind, uint32_t w) {
  const bool blink = (w & kLightBlinkPhase) != 0;
  const bool brake = (w & kLightBrake) != 0;
  switch (kind) {
    case 1: return (w & kLightIndicatorLeft) && blink;
    case 2: return (w & kLightIndicatorRight) && blink;
    // Indicator and brake share this lamp and the indicator wins: with both on it blinks, with the
    // brake alone it burns steadily.
    case 3: return (w & kLightIndicatorLeft) ? blink : brake;
    case 4: return (w & kLightIndicatorRight) ? blink : brake;
    case 5: return (w & kLightBeaconLeft) != 0;
    case 6: return (w & kLightBeaconRight) != 0;
    case 7: return (w & kLightMain) != 0;
    case 8: return brake;
    case 9: return (w & kLightReverse) != 0;
    default: return false;
  }
}

// The cast bit that lets a lamp kind throw its light; 0 for none.
uint32_t LampCastBit(int32_t kind) {
  switch (kind) {
    case 1:
    case 2: return 0x100000;
    case 3:
    case 4: return 0x400000;
    case 5:
    case 6: return 0x200000;
    case 7: return 0x800000;
    case 8: return 0x1000000;
    case 9: return 0x2000000;
    default: return 0;
  }
}

// Hangs a projector or dynamic light under the model's parent at the
// source's place, aimed along `dir`, and lights it.
void PlaceLampFrame(Y3D_frame* frame, Y3D_frame* parent, Y3D_frame* source, S_vector dir) {
  if (frame->GetParent() != parent) frame->LinkTo(parent, 0);
  // A frame with flag 0x80 keeps its position and is only aimed and lit.
  if (!(frame->flags & 0x80)) SetFramePos(frame, source->GetWorldPos());
  dir.Normalize();
  frame->SetDir(dir, 0.0f);
  frame->SetOn(true);
  frame->Update();
}

}  // namespace

void C_vehicle::UpdateLights(float dt) {
  // The previous features let the update run once more after the lamps are disabled; lamps_on is
  // then false and every lamp goes through the unlit branch.
  if (!((features | features_prev) & kFeatureLamps)) return;
  S_vehicle_light_state& l = lights;
  uint32_t& w = l.light_word;

  l.beacon_timer += dt;
  if (w & kLightOn) {
    if (l.beacon_timer > l.beacon_period) {
      l.beacon_timer = 0.0f;
      w ^= kLightBeaconPhase;
    }
    w &= ~(kLightBeaconLeft | kLightBeaconRight);
    // The phase picks one side, so exactly one beacon bit is set while kLightOn is.
    w |= (w & kLightBeaconPhase) ? kLightBeaconLeft : kLightBeaconRight;
  } else if (l.light_word_prev & kLightOn) {
    // Done only in the update that finds kLightOn newly cleared; later updates leave the beacon
    // bits alone.
    w &= ~(kLightBeaconLeft | kLightBeaconRight);
  }

  l.blink_timer += dt;
  // The lit phase lasts blink_on_time and the dark one blink_off_time. The timer starts again from
  // 0, so a long step flips the phase once at most.
  if (l.blink_timer >= ((w & kLightBlinkPhase) ? l.blink_on_time : l.blink_off_time)) {
    w ^= kLightBlinkPhase;
    l.blink_timer = 0.0f;
  }

  // Without its automatic bit the reverse or brake bit stays as it was set.
  if (w & kLightReverseAuto) w = drive.gear < 0 ? w | kLightReverse : w & ~kLightReverse;
  if (w & kLightBrakeAuto) w = controls.brake > 0.0f ? w | kLightBrake : w & ~kLightBrake;
  if (w & kLightIndicatorHold) {
    const float a = controls.steer_angle;
    w &= ~(kLightIndicatorLeft | kLightIndicatorRight);
    // With a limit of 0.1 an angle of 0.2 sets the right indicator, -0.2 the left and 0.05
    // neither.
    if (std::fabs(a) > l.indicator_angle)
      w |= a > 0.0f ? kLightIndicatorRight : kLightIndicatorLeft;
  }

  for (S_light_pair& pair : l.light_pairs) pair.flags &= ~kPairLitNow;

  const bool lamps_on = (features & kFeatureLamps) != 0;
  Y3D_frame* parent = placement.model_parent;
  for (size_t i = l.lights.size(); i-- > 0;) {
    S_vehicle_light& lamp = l.lights[i];
    S_light_pair* pair = nullptr;
    if ((lamp.flags & kLampOfPair) && lamp.pair_index >= 0 &&
        static_cast<size_t>(lamp.pair_index) < l.light_pairs.size())
      pair = &l.light_pairs[static_cast<size_t>(lamp.pair_index)];
    // Tells whether the partner, met earlier in this walk, has lit the pair. If the dark lamp
    // comes first it switches the shared frames off and the lit one puts them on again, so either
    // order ends lit.
    const bool pair_lit = pair && (pair->flags & kPairLitNow);
    const bool lit = lamps_on && !(lamp.flags & kLampBroken) && LampKindLit(lamp.kind, w);
    if (lit) {
      if (lamp.glow) lamp.glow->SetOn(true);
      if ((w & LampCastBit(lamp.kind)) && lamp.projector) {
        // Paired lamps throw their light from the projector frame, not from their own places.
        Y3D_frame* source = pair && pair->frame ? pair->frame : lamp.frame;
        if (features & kFeatureProjectors) {
          if (pair) pair->flags |= kPairLitNow;
          PlaceLampFrame(lamp.projector, parent, source, source->GetWorldDir());
        } else if (!pair_lit) {
          lamp.projector->SetOn(false);
        }
        if (lamp.dyn_light) {
          if (features & kFeatureDynLights) {
            if (pair) pair->flags |= kPairLitNow;
            // A paired lamp of kind 7 aims its dynamic light along the body's forward axis, as
            // CreatePairProjector did; the others follow their source frame.
            const S_vector dir =
                pair && lamp.kind == 7 ? motion.axis_forward : source->GetWorldDir();
            PlaceLampFrame(lamp.dyn_light, parent, source, dir);
          } else if (!pair_lit) {
            lamp.dyn_light->SetOn(false);
          }
        }
      }
    } else {
      if (lamp.glow) lamp.glow->SetOn(false);
      if (lamp.projector && !pair_lit) {
        lamp.projector->SetOn(false);
        if (lamp.dyn_light) lamp.dyn_light->SetOn(false);
      }
    }
    if (lamp.glow) lamp.glow->Update();
  }
  // Kept for the next update, which compares it to see kLightOn go out.
  l.light_word_prev = w;
}
