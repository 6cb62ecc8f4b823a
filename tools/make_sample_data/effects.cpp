// The effect table ("effects { type ... }" in dataset.txt, giving
// "tables\effects.tbl") and a mission's placed effects ("effect" statements
// of mission.txt, giving "missions\<name>\effects.bin");
// docs/effects-format.md.
#include <memory>

#include "game/presentation/effect_records.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

// Takes three values in a row from index first, so a six-value statement is read as two calls, at
// 0 and at 3.
S_vector EffectVector(const C_args& a, size_t first) {
  return S_vector(a.Float(first), a.Float(first + 1), a.Float(first + 2));
}

// Fills one particle record in place. A field whose statement is left out keeps the value the
// record was created with, and when a statement is repeated the last one wins.
void EffectStage(const S_source& src, const S_y3d_node& n, S_particle_record& r) {
  for (const S_y3d_node& c : n.children) {
    C_args a(src, c);
    if (c.key == "life") {
      a.Expect(2, 2);
      r.life = static_cast<int32_t>(a.Whole(0, 0, 600000));
      r.life_spread = static_cast<int32_t>(a.Whole(1, 0, 600000));
    } else if (c.key == "direction") {
      a.Expect(3, 3);
      r.direction = EffectVector(a, 0);
    } else if (c.key == "cone") {
      a.Expect(3, 3);
      r.cone = EffectVector(a, 0);
    } else if (c.key == "spin") {
      a.Expect(3, 3);
      r.spin = EffectVector(a, 0);
    } else if (c.key == "scale") {
      a.Expect(6, 6);
      // Values 1 to 3 are the base and 4 to 6 the spread, the order that the element's velocity
      // and scale follow too.
      r.scale_base = EffectVector(a, 0);
      r.scale_spread = EffectVector(a, 3);
    } else if (c.key == "opacity") {
      a.Expect(2, 2);
      r.opacity_base = a.Float(0);
      r.opacity_spread = a.Float(1);
    } else if (c.key == "growth") {
      a.Expect(2, 2);
      r.growth_base = a.Float(0);
      r.growth_spread = a.Float(1);
    } else if (c.key == "flags") {
      a.Expect(1, 1);
      // U32 accepts signed and unsigned spelling of the same bits: -1 and 4294967295 both give
      // 0xFFFFFFFF.
      r.flags = a.U32(0);
    } else if (c.key == "gravity") {
      a.Expect(1, 1);
      r.gravity = a.Float(0);
    } else {
      a.Bad(
          "is not a statement of a stage (life, direction, cone, spin, scale, opacity, "
          "growth, flags, gravity)");
    }
  }
}

// Fills one element in place. Apart from "stage", which adds a record each time it appears, a
// repeated statement replaces the earlier value.
void EffectElement(const S_source& src, const S_y3d_node& n, S_effect_element& e) {
  for (const S_y3d_node& c : n.children) {
    C_args a(src, c);
    if (c.key == "stage") {
      a.Expect(0, 0, true);
      auto* r = new S_particle_record;
      // The record is attached before it is filled, so the element holds it from the start and the
      // records keep the order of the stages in the file.
      e.records.push_back(r);
      EffectStage(src, c, *r);
    } else if (c.key == "rate") {
      a.Expect(1, 1);
      e.rate = a.Float(0);
    } else if (c.key == "decay") {
      a.Expect(1, 1);
      e.decay = a.Float(0);
    } else if (c.key == "sustain") {
      a.Expect(1, 1);
      e.sustain = a.Float(0);
    } else if (c.key == "loops") {
      a.Expect(1, 1);
      // Read as a whole number although the field is a float, so 1.5 is refused; whole numbers
      // this small are exact in a float. -1 is accepted besides 0 and up.
      e.loops = static_cast<float>(a.Whole(0, -1, 1000));
    } else if (c.key == "delay") {
      a.Expect(1, 1);
      e.delay = a.Float(0);
    } else if (c.key == "burst") {
      a.Expect(1, 1);
      e.burst = static_cast<uint32_t>(a.Whole(0, 0, 1000));
    } else if (c.key == "offset") {
      a.Expect(3, 3);
      e.spawn_offset = EffectVector(a, 0);
    } else if (c.key == "box") {
      a.Expect(3, 3);
      e.spawn_box = EffectVector(a, 0);
    } else if (c.key == "velocity") {
      a.Expect(6, 6);
      e.velocity_base = EffectVector(a, 0);
      e.velocity_spread = EffectVector(a, 3);
    } else if (c.key == "speed") {
      a.Expect(2, 2);
      e.speed_base = a.Float(0);
      e.speed_spread = a.Float(1);
    } else if (c.key == "scale") {
      a.Expect(6, 6);
      e.scale_base = EffectVector(a, 0);
      e.scale_spread = EffectVector(a, 3);
    } else if (c.key == "opacity") {
      a.Expect(2, 2);
      e.opacity_base = a.Float(0);
      e.opacity_spread = a.Float(1);
    } else if (c.key == "variant") {
      a.Expect(1, 1);
      e.variant = static_cast<float>(a.Whole(0, -1, 100));
    } else if (c.key == "flags") {
      a.Expect(1, 1);
      e.flags = a.U32(0);
    } else {
      a.Bad(
          "is not a statement of an element (stage, rate, decay, sustain, loops, delay, burst, "
          "offset, box, velocity, speed, scale, opacity, variant, flags)");
    }
  }
  // The place in the message is the element's own line, as there is no stage statement to point
  // to.
  if (e.records.empty()) C_args(src, n).Bad("needs a stage");
}

// Holds the types while the table is built and deletes them when EffectTable returns. It must not
// be copied: both copies would delete the same pointers.
struct S_effect_types_owner {
  std::vector<S_effect_type*> types;
  ~S_effect_types_owner() {
    for (S_effect_type* t : types) delete t;
  }
};

}  // namespace

// effects { type "name" "model.y3d" { element "name" "frame" { ... stage { ... } } } }
void C_data_set::EffectTable(const S_source& src, const S_y3d_node& n) {
  // Builds the types in memory, checks each against the models known so far, and writes the table
  // once at the end. Models therefore have to be in models_ before this runs, and the type names
  // stay in effect_types_ for MissionEffects.
  C_args a(src, n);
  a.Expect(0, 0, true);
  if (!effect_types_.empty()) a.Bad("given twice");
  S_effect_types_owner owner;
  for (const S_y3d_node& t : n.children) {
    C_args ta(src, t);
    if (t.key != "type") ta.Bad("is not a statement of effects (type \"name\" \"model\" { ... })");
    ta.Expect(2, 2, true);
    const std::string model = ta.Text(1);
    // Cuts at the last dot, so "lamp.y3d" is looked up as "lamp" and "a.b.y3d" as "a.b"; the type
    // keeps the full text with its ending.
    const size_t dot = model.rfind('.');
    if (dot == std::string::npos || !models_.count(LowerName(model.substr(0, dot))))
      ta.Bad("names no model of the data set: \"" + model + "\"");
    // Compared without case because MissionEffects searches that way and takes the first match; a
    // second "Smoke" after "smoke" could not be reached.
    for (const std::string& known : effect_types_)
      if (LowerName(known) == LowerName(ta.Text(0))) ta.Bad("repeats the type \"" + known + "\"");
    auto* type = new S_effect_type;
    // Handed to the owner before anything else is done with it, so the delete is settled from the
    // start.
    owner.types.push_back(type);
    type->name = ta.Text(0).c_str();
    type->model = model.c_str();
    for (const S_y3d_node& c : t.children) {
      C_args ca(src, c);
      if (c.key == "element") {
        ca.Expect(2, 2, true);
        auto* e = new S_effect_element;
        type->elements.push_back(e);
        e->name = ca.Text(0).c_str();
        e->frame_name = ca.Text(1).c_str();
        EffectElement(src, c, *e);
      } else if (c.key == "offset") {
        ca.Expect(3, 3);
        type->offset = EffectVector(ca, 0);
      } else if (c.key == "follow") {
        ca.Expect(2, 2);
        type->direction_follows_frame = static_cast<uint8_t>(ca.Whole(0, 0, 1));
        type->position_follows_frame = static_cast<uint8_t>(ca.Whole(1, 0, 1));
      } else {
        ca.Bad("is not a statement of an effect type (element, offset, follow)");
      }
    }
    if (type->elements.empty()) ta.Bad("needs an element");
    // Added in step with owner.types, so a name's index here is also its type's index in the
    // written table. MissionEffects depends on that.
    effect_types_.push_back(ta.Text(0));
  }
  // The writer reads through the raw pointers, so this has to happen while the owner is still
  // alive.
  AddFile(kEffectTableFile, WriteEffectTable(owner.types), Where(src, n));
}

std::vector<uint8_t> C_data_set::MissionEffects(const S_source& ms,
                                                const std::vector<const S_y3d_node*>& statements,
                                                const std::set<std::string>& frames) const {
  // Turns each statement (type, x, y, z and an optional frame) into one placed effect, in the
  // order given. EffectTable must have run before, or no type name will be found.
  std::vector<S_placed_effect_def> placed;
  for (const S_y3d_node* s : statements) {
    C_args a(ms, *s);
    a.Expect(4, 5);
    S_placed_effect_def d;
    bool found = false;
    for (size_t i = 0; i < effect_types_.size() && !found; ++i) {
      if (LowerName(effect_types_[i]) == LowerName(a.Text(0))) {
        // The position in effect_types_ is the number stored: with types "smoke" and "fire", an
        // effect "Fire" gets 1.
        d.type = static_cast<uint32_t>(i);
        found = true;
      }
    }
    if (!found) a.Bad("names no effect type of the table: \"" + a.Text(0) + "\"");
    d.matrix.SetPos(EffectVector(a, 1));
    // The fifth value ties the effect to a frame, which must match a name in the caller's set
    // exactly; with four values d.frame is left as created.
    if (a.Count() == 5) {
      d.frame = a.Text(4);
      if (!frames.count(d.frame)) a.Bad("names no frame of the scene: \"" + d.frame + "\"");
    }
    placed.push_back(d);
  }
  return WriteMissionEffects(placed);
}

}  // namespace sample_data
