// Binding a car model's named frames to the vehicle (BindModel, BindParts,
// BindAxisLinks). Part names are read after the model's prefix "<model>."; a
// number in a name is its leading digits (none gives 0). Marker frames leave
// the model and only their values stay.
#include "game/vehicle/vehicle.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "game/vehicle/model_frames.h"
#include "platform/debug_print.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_types.h"
#include "platform/y3d_visual.h"

using namespace model_frames;

namespace {

constexpr uint32_t kMaskVisual = 0x10001;
constexpr uint32_t kMaskDummy = 0x10020;
constexpr uint32_t kMaskVisualOrDummy = 0x10021;

// ---- the body collision tree ----

struct S_node_context {
  const std::string* model_name;
  Y3D_frame* model;
  std::vector<S_vehicle_coll_node>* nodes;
};

const char* AfterWord(const char* part, size_t word) {
  return std::strlen(part) >= word ? part + word : "";
}

float HalfHeight(Y3D_frame* frame) {
  const S_y3d_box b = OwnBox(frame);
  return (b.max.y - b.min.y) * 0.5f * FrameScale(frame).y;
}

// The node of a frame, searched from the last node of each list to the
// first and depth first.
S_vehicle_coll_node* FindNodeOfFrame(std::vector<S_vehicle_coll_node>& nodes,
                                     const Y3D_frame* frame) {
  for (size_t i = nodes.size(); i-- > 0;) {
    if (nodes[i].frame == frame) return &nodes[i];
    if (S_vehicle_coll_node* below = FindNodeOfFrame(nodes[i].children, frame)) return below;
  }
  return nullptr;
}

// Moves the node below the node of its frame's parent; false when no node
// has that frame.
bool AttachCollisionNode(std::vector<S_vehicle_coll_node>& nodes, S_vehicle_coll_node& node) {
  S_vehicle_coll_node* parent = FindNodeOfFrame(nodes, node.frame->GetParent());
  if (!parent) return false;
  parent->children.push_back(std::move(node));
  return true;
}

int32_t AddCollisionNode(Y3D_frame* frame, void* context) {
  auto* c = static_cast<S_node_context*>(context);
  S_vehicle_coll_node node;
  node.frame = frame;
  node.local_centre = frame->GetPos();
  node.radius = HalfHeight(frame);
  node.has_volume = AfterWord(PartName(frame, *c->model_name), 7)[0] == 'B' ? 1 : 0;
  const S_y3d_box b = OwnBox(frame);
  const S_vector s = FrameScale(frame);
  node.box_min = S_vector(b.min.x * s.x, b.min.y * s.y, b.min.z * s.z);
  node.box_max = S_vector(b.max.x * s.x, b.max.y * s.y, b.max.z * s.z);
  // A node below the model, or whose parent is no node, starts a tree.
  if (frame->GetParent() == c->model || !AttachCollisionNode(*c->nodes, node))
    c->nodes->push_back(std::move(node));
  return 0;
}

struct S_sphere_context {
  const std::string* model_name;
  S_vehicle_coll_node* node;
};

// A direct child dummy of a node's frame that is no node itself.
int32_t AddCollisionSphere(Y3D_frame* frame, void* context) {
  auto* c = static_cast<S_sphere_context*>(context);
  if (frame->GetParent() != c->node->frame) return 0;
  if (std::strncmp(PartName(frame, *c->model_name), "BODYCOL", 7) == 0) return 0;
  S_vehicle_coll_sphere sphere;
  sphere.frame = frame;
  sphere.local_centre = frame->GetPos();
  sphere.radius = HalfHeight(frame);
  c->node->spheres.push_back(sphere);
  return 0;
}

void AddNodeSpheres(std::vector<S_vehicle_coll_node>& nodes, const std::string& model_name) {
  for (size_t i = nodes.size(); i-- > 0;) {
    S_vehicle_coll_node& node = nodes[i];
    S_sphere_context c{&model_name, &node};
    node.frame->EnumFrames(AddCollisionSphere, &c, kMaskDummy, "*");
    AddNodeSpheres(node.children, model_name);
  }
}

// Puts the tree into body coordinates; a moving node ("BODYCOLM" or the
// letter after it 'M') keeps its frame and those of the nodes above it.
// True when a node of the list or below it moves.
bool FixCollisionNodes(std::vector<S_vehicle_coll_node>& nodes, const S_matrix& inverse,
                       const std::string& model_name, bool keep,
                       const std::function<void(Y3D_frame*)>& take_out) {
  bool any_moving = false;
  for (size_t i = nodes.size(); i-- > 0;) {
    S_vehicle_coll_node& node = nodes[i];
    const char* rest = AfterWord(PartName(node.frame, model_name), 7);
    const bool moving = rest[0] == 'M' || (rest[0] && rest[1] == 'M');
    if (!keep && !moving) {
      for (S_vehicle_coll_sphere& sphere : node.spheres) {
        sphere.local_centre = sphere.frame->GetWorldPos() * inverse;
        take_out(sphere.frame);
        sphere.frame = nullptr;
      }
    }
    const bool below =
        FixCollisionNodes(node.children, inverse, model_name, keep || moving, take_out);
    if (!keep && !moving && !below) {
      node.local_centre = node.frame->GetWorldPos() * inverse;
      node.box_min += node.local_centre;
      node.box_max += node.local_centre;
      take_out(node.frame);
      node.frame = nullptr;
    }
    any_moving = any_moving || moving || below;
  }
  return any_moving;
}

// ---- doors and seats ----

// Frames put into the order of the number after their part word: position k
// takes the first frame from k on whose number is k.
void SortByNumber(std::vector<Y3D_frame*>& frames, const std::string& model_name, size_t word) {
  for (size_t k = 0; k < frames.size(); ++k)
    for (size_t j = k; j < frames.size(); ++j)
      if (ReadNumber(AfterWord(PartName(frames[j], model_name), word)) == static_cast<int32_t>(k)) {
        std::swap(frames[k], frames[j]);
        break;
      }
}

// An option inside square brackets that begins with the letter: the letter
// right after the '[' or after a ',' between the brackets.
bool HasBracketOption(const char* text, char letter) {
  bool inside = false;
  for (const char* p = text; *p; ++p) {
    if (*p == '[') {
      inside = true;
    } else if (*p == ']') {
      inside = false;
      continue;
    } else if (*p != ',' || !inside) {
      continue;
    }
    if (p[1] == letter) return true;
  }
  return false;
}

// ---- wheels ----

struct S_wheel_context {
  S_vehicle_wheel** tail;
};

int32_t AddWheelRecord(Y3D_frame* frame, void* context) {
  auto* c = static_cast<S_wheel_context*>(context);
  auto* w = new S_vehicle_wheel;
  w->name = frame->GetName();
  w->wheel_frame = frame;
  *c->tail = w;
  c->tail = &w->next;
  return 0;
}

bool StartsWith(const char* text, const std::string& prefix) {
  return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// ---- axis links ----

// The three numbers after the first '[' of the user text, centimetres.
S_vector ReadAnchor(const char* text) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  const char* open = std::strlen(text) > 2 ? std::strchr(text, '[') : nullptr;
  if (open) {
    const char* p = open + 1;
    for (float& x : v) {
      char* end = nullptr;
      const float f = std::strtof(p, &end);
      if (end == p) break;
      x = f;
      p = end;
    }
  }
  return S_vector(v[0] * 0.01f, v[1] * 0.01f, v[2] * 0.01f);
}

}  // namespace

// ---- the binding ----

void C_vehicle::TakeOut(Y3D_frame* frame) {
  if (!frame) return;
  frame->AddRef();
  frame->LinkTo(nullptr);
  if (model && model->GetType() == Y3DFRAME_MODEL)
    static_cast<Y3D_model*>(model)->RemovePart(frame);
  taken_out_.push_back(frame);
}

void C_vehicle::ReleaseTakenOut() {
  for (Y3D_frame* f : taken_out_) f->Release();
  taken_out_.clear();
}

bool C_vehicle::BindModel(Y3D_frame* model_frame) {
  if (!model_frame) return false;
  if (model != model_frame) {
    model_frame->AddRef();
    if (model) model->Release();
    model = model_frame;
  }
  // A second binding would otherwise keep records on the frames of a model
  // that may be gone.
  FreeBinding();
  if (model_frame->GetType() != Y3DFRAME_MODEL) return false;
  model_name = model_frame->GetName();
  struct S_release_taken {
    C_vehicle* v;
    ~S_release_taken() { v->ReleaseTakenOut(); }
  } release_taken{this};
  Y3D_frame* const m = model_frame;
  const std::string& prefix = model_name;
  const bool any_model = (vehicle_options & kVehicleAnyModel) != 0;

  // BODY.
  body_frame = FindPart(m, prefix, "BODY", 0x21);
  if (!body_frame) return false;

  // Exhausts, from the last reported to the first.
  const std::vector<Y3D_frame*> exhausts = CollectParts(m, prefix, "EXHAUST*", kMaskVisualOrDummy);
  for (size_t i = exhausts.size(); i-- > 0;) {
    Y3D_frame* f = exhausts[i];
    S_vehicle_exhaust e;
    e.position = Through(body_frame, f->GetPos());
    e.direction = TurnThrough(body_frame, LocalZ(f));
    visuals.exhaust_points.push_back(e);
    TakeOut(f);
  }

  // Special collision frames.
  for (Y3D_frame* f : CollectParts(m, prefix, "SPECCOLL*", kMaskVisualOrDummy)) {
    const S_y3d_box b = OwnBox(f);
    placement.special_corners.push_back(Through(f, b.min));
    placement.special_corners.push_back(Through(f, b.max));
    placement.special_enabled.push_back(S_volume_switch{});
    if (hooks.volume)
      hooks.volume(owner, f, &placement.special_enabled.back(),
                   static_cast<int32_t>(placement.special_enabled.size()) - 1);
    TakeOut(f);
  }

  // HEAD.
  head_point = S_vector(0, 0, 0);
  if (Y3D_frame* head = FindPart(m, prefix, "HEAD", 0x20)) {
    head_point = Through(body_frame, head->GetPos());
    TakeOut(head);
  }

  // The body collision tree, then into body coordinates.
  S_node_context nodes{&prefix, m, &collisions.coll_nodes};
  for (Y3D_frame* f : CollectParts(m, prefix, "BODYCOL*", kMaskDummy)) AddCollisionNode(f, &nodes);
  AddNodeSpheres(collisions.coll_nodes, prefix);
  motion.body_inverse = m->GetWorldMatrix();
  motion.body_inverse.Invert();
  FixCollisionNodes(collisions.coll_nodes, motion.body_inverse, prefix, false,
                    [this](Y3D_frame* f) { TakeOut(f); });

  // Doors in door-number order, each with its window.
  std::vector<Y3D_frame*> door_frames = CollectParts(m, prefix, "DOOR*", kMaskVisual);
  SortByNumber(door_frames, prefix, 4);
  for (Y3D_frame* f : door_frames) {
    S_vehicle_door d;
    d.frame = f;
    d.hinge = Through(f->GetParent() == m ? nullptr : f->GetParent(), f->GetPos());
    SyncFrameMatrix(f);
    d.rest_rotation = f->rot;
    d.max_angle = 1.25f;
    d.swing_speed = 1.45f;
    if (LocalZ(f).z < 0.0f) d.flags |= kDoorSwingA | kDoorSwingB;
    if (HasBracketOption(f->GetUserText(), 'I')) d.flags |= kDoorSwingA;
    if (Y3D_frame* window = FindPart(f, prefix, "WINDOW*", kMaskVisual)) {
      d.window_frame = window;
      d.window_x = window->GetPos().x;
      d.window_top = window->GetPos().y;
      d.window_z = window->GetPos().z;
      d.window_pos_x = d.window_x;
      d.window_pos_y = d.window_top;
      d.window_bottom = d.window_top - 0.5f;
      d.window_speed = 0.3f;
    }
    doors.doors.push_back(d);
  }

  // Ballast points below BODY.
  for (Y3D_frame* f : CollectParts(body_frame, prefix, "BALLAST*", kMaskDummy)) {
    S_vehicle_ballast b;
    b.position = Through(f->GetParent(), f->GetPos());
    b.direction = TurnThrough(f->GetParent(), LocalZ(f));
    loads.ballast.push_back(b);
    TakeOut(f);
  }

  // Seats in seat-number order; seat k uses door k.
  std::vector<Y3D_frame*> seat_frames = CollectParts(m, prefix, "SEAT*", kMaskDummy);
  if (seat_frames.empty() && !any_model) return false;
  SortByNumber(seat_frames, prefix, 4);
  for (Y3D_frame* f : seat_frames) {
    S_vehicle_seat seat;
    // A seat right below the model is in the model's own coordinates,
    // wherever the model stands.
    Y3D_frame* through = f->GetParent() == m ? nullptr : f->GetParent();
    seat.position = Through(through, f->GetPos());
    seat.direction = TurnThrough(through, LocalZ(f));
    loads.seats.push_back(seat);
    if (hooks.seat) hooks.seat(owner, f);
    TakeOut(f);
  }
  for (size_t k = 0; k < loads.seats.size() && k < doors.doors.size(); ++k)
    loads.seats[k].door = &doors.doors[k];

  // Wheels: records in the order reported, then the array by axle and side.
  S_wheel_context wheel_context{&wheel_chain};
  for (Y3D_frame* f : CollectParts(m, prefix, "WH*", kMaskVisualOrDummy))
    AddWheelRecord(f, &wheel_context);
  if (!wheel_chain && !any_model) return false;
  const std::string right_hub = prefix + ".DWHR", left_hub = prefix + ".DWHL";
  int32_t count = 0;
  for (S_vehicle_wheel* w = wheel_chain; w; w = w->next) {
    const char letter = AfterWord(PartName(w->wheel_frame, prefix), 2)[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
    Y3D_frame* hub = w->wheel_frame->GetParent();
    if (!hub || !(StartsWith(hub->GetName(), right_hub) || StartsWith(hub->GetName(), left_hub)))
      return false;
    w->flags = 0;
    w->hub_frame = hub;
    const S_y3d_box b = RefreshedBox(w->wheel_frame);
    w->radius = (b.max.y - b.min.y) * 0.5f;
    w->flat_radius = 0.8f * w->radius;
    w->width = b.max.x - b.min.x;
    w->wheel_offset_x = w->wheel_frame->GetPos().x;
    ++count;
  }
  if ((count % 2 != 0 || count < 4) && !any_model) return false;
  // The set-up holds values for kMaxVehicleAxles axles.
  if (count > 2 * kMaxVehicleAxles) {
    dbgPrintf("C_vehicle::BindModel(%s): %d wheels, more than %d axles", model_name.c_str(), count,
              kMaxVehicleAxles);
    return false;
  }
  std::vector<S_vehicle_wheel*> by_axle(static_cast<size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t axle = i / 2;
    const bool left = i % 2 == 0;
    for (S_vehicle_wheel* w = wheel_chain; w; w = w->next) {
      const char* rest = AfterWord(PartName(w->wheel_frame, prefix), 2);
      const char side = rest[0];
      if ((left ? (side == 'L' || side == 'l') : (side == 'R' || side == 'r')) &&
          ReadNumber(rest + 1) == axle) {
        by_axle[static_cast<size_t>(i)] = w;
        break;
      }
    }
    // Every later operation walks the wheels by index.
    if (!by_axle[static_cast<size_t>(i)]) {
      dbgPrintf("C_vehicle::BindModel(%s): no %s wheel on axle %d", model_name.c_str(),
                left ? "left" : "right", axle);
      return false;
    }
  }
  wheels = std::move(by_axle);
  wheel_count = count;
  axle_count = count / 2;

  BindAxisLinks();
  UpdateStrips();

  // CENTRE: the box of the centre of mass, in body coordinates.
  Y3D_frame* centre = FindPart(m, prefix, "CENTRE", 0x20);
  if (!centre) return false;
  const S_y3d_box cb = OwnBox(centre);
  box_min = Through(body_frame, Through(centre, cb.min));
  box_max = Through(body_frame, Through(centre, cb.max));
  placement.centre_enabled = S_volume_switch{};
  if (hooks.volume) hooks.volume(owner, centre, &placement.centre_enabled, -1);
  TakeOut(centre);

  // The model's box, unscaled and scaled.
  m->Update();
  const S_y3d_box mb = RefreshedBox(m);
  box_size = mb.max - mb.min;
  box_offset = -mb.min;
  const S_vector s = FrameScale(m);
  box_size_scaled = S_vector(s.x * box_size.x, s.y * box_size.y, s.z * box_size.z);
  box_offset_scaled = S_vector(s.x * box_offset.x, s.y * box_offset.y, s.z * box_offset.z);

  if (!BindParts()) return false;
  dbgPrintf("C_vehicle::BindModel(%s): %d wheels, %zu seats, %zu doors, %zu lamps, %zu parts",
            model_name.c_str(), wheel_count, loads.seats.size(), doors.doors.size(),
            lights.lights.size(), damage.deform_parts.size());
  return true;
}

void C_vehicle::BindAxisLinks() {
  std::vector<Y3D_frame*> frames = CollectParts(model, model_name, "AXIS*", kMaskVisual);
  auto axle_of = [&](const Y3D_frame* f, char& letter) {
    const char* rest = AfterWord(PartName(f, model_name), 4);
    letter = rest[0];
    return letter ? ReadNumber(rest + 1) : 0;
  };
  for (size_t i = frames.size(); i-- > 0;) {
    char letter;
    const int32_t axle = axle_of(frames[i], letter);
    if (letter != '0' || axle >= axle_count) continue;
    S_vehicle_axis_link link;
    link.frame = frames[i];
    link.axle = axle;
    link.anchor = ReadAnchor(frames[i]->GetUserText());
    link.turn_hub = 1;
    visuals.axis_pairs.push_back(link);
    frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Strips per axle and side; an axle side with a single strip turns its hub.
  std::vector<std::array<int32_t, 2>> strips(static_cast<size_t>(std::max(axle_count, 0)), {0, 0});
  for (size_t i = frames.size(); i-- > 0;) {
    char letter;
    const int32_t axle = axle_of(frames[i], letter);
    if ((letter != 'L' && letter != 'R') || axle >= axle_count) continue;
    S_vehicle_axis_link link;
    link.frame = frames[i];
    link.axle = axle;
    link.anchor = ReadAnchor(frames[i]->GetUserText());
    link.left = letter == 'L' ? 1 : 0;
    if (!link.left) link.anchor.x = -link.anchor.x;
    visuals.axis_arms.push_back(link);
    ++strips[static_cast<size_t>(axle)][link.left];
  }
  for (S_vehicle_axis_link& link : visuals.axis_arms)
    if (strips[static_cast<size_t>(link.axle)][link.left] == 1) link.turn_hub = 1;
}

// ---- the second half ----

namespace {

struct S_strip_pattern {
  const char* pattern;
  bool left;
  uint16_t band_flags;  // 0: a plain strip
};
const S_strip_pattern kStripPatterns[] = {
    {"STRIPL*", true, 0},     {"STRIPML*", true, 0x1},  {"STRIPFL*", true, 0x3},
    {"STRIPBL*", true, 0x5},  {"STRIPR*", false, 0},    {"STRIPMR*", false, 0x1},
    {"STRIPFR*", false, 0x3}, {"STRIPBR*", false, 0x5},
};

struct S_deform_tag {
  const char* tag;
  int16_t kind;
};
// Tested in this order.
const S_deform_tag kDeformTags[] = {
    {"DEFORM BODY", kPartBody},   {"DEFORM BUMPER", kPartBumper}, {"DEFORM GLASS", kPartGlass},
    {"DEFORM LIGHT", kPartLight}, {"DEFORM SPZ", kPartPlate},     {"DEFORM MIRROR", kPartMirror},
    {"DEFORM WING", kPartWing},   {"DEFORM DOOR", kPartDoor},     {"DEFORM ROOF", kPartRoof},
};

// A visual whose user text carries a DEFORM tag gets its own copy of its
// mesh, which the part dents. 2 stops the walk when no copy can be made.
int32_t AddDeformPart(Y3D_frame* frame, void* context) {
  auto* parts = static_cast<std::vector<S_deform_part>*>(context);
  const std::string text = frame->GetUserText();
  if (text.size() <= 11) return 0;
  const size_t open = text.find('[');
  if (open == std::string::npos) return 0;
  const size_t close = text.find(']', open + 1);
  if (close == std::string::npos || close - open - 1 <= 9) return 0;
  const std::string inside = text.substr(open + 1, close - open - 1);
  int16_t kind = 0;
  for (const S_deform_tag& t : kDeformTags)
    if (inside.compare(0, std::strlen(t.tag), t.tag) == 0) {
      kind = t.kind;
      break;
    }
  if (!kind || frame->GetType() != Y3DFRAME_VISUAL) return 0;
  auto* visual = static_cast<Y3D_visual*>(frame);
  auto* mesh = new Y3D_mesh_object();
  if (Y3D_FAILED(mesh->CopyFrom(visual->GetMesh()))) {
    mesh->Release();
    return 2;
  }
  visual->SetMeshObject(mesh, 0);
  mesh->Release();
  S_deform_part part;
  part.frame = frame;
  part.mesh = mesh;
  part.kind = kind;
  parts->push_back(part);
  return 0;
}

}  // namespace

bool C_vehicle::BindParts() {
  Y3D_frame* const m = model;
  const std::string& prefix = model_name;

  // Placement and axes from the model frame.
  SyncFrameMatrix(m);
  motion.position = m->GetPos();
  motion.axis_forward = m->rot.Rotate(S_vector(0, 0, 1));
  motion.axis_right = m->rot.Rotate(S_vector(1, 0, 0));
  motion.axis_up = m->rot.Rotate(S_vector(0, 1, 0));

  steering_wheel = FindPart(m, prefix, "SWHEEL", 0x1);
  if (steering_wheel) steering_wheel_axis = LocalZ(steering_wheel);

  engine_point = S_vector(0, 0, 0);
  if (Y3D_frame* smoke = FindPart(m, prefix, "SMOKE_MOTOR", 0x20)) {
    engine_point = Through(body_frame, smoke->GetPos());
    TakeOut(smoke);
  }

  // Band strips; the number after the seven-letter word names the axle.
  for (const S_strip_pattern& p : kStripPatterns) {
    std::vector<S_band_strip>& list = p.left ? visuals.band_strips_left : visuals.band_strips_right;
    for (Y3D_frame* f : CollectParts(m, prefix, p.pattern, kMaskVisual)) {
      S_band_strip strip;
      strip.frame = f;
      if (p.band_flags) {
        const S_y3d_box b = OwnBox(f);
        strip.rest_length = b.max.z - b.min.z;
        const int32_t axle = ReadNumber(AfterWord(PartName(f, prefix), 7));
        strip.wheel_index = static_cast<uint16_t>(2 * axle + (p.left ? 0 : 1));
        strip.band_flags = p.band_flags;
      }
      list.push_back(strip);
    }
  }

  for (S_vehicle_wheel* w : wheels) {
    w->mount = w->hub_frame->GetPos();
    w->extension = 0.0f;
    w->ground_velocity = S_vector(0, 0, 0);
    w->roll_dir = S_vector(0, 0, 0);
    w->spin_angle = 0.0f;
  }
  drive.auto_gearbox = 1;

  // Deformable parts, then each seat's window glass.
  for (Y3D_frame* f : CollectParts(m, prefix, "*", kMaskVisual))
    if (AddDeformPart(f, &damage.deform_parts) != 0) break;
  PrepareDeformParts();
  for (size_t k = loads.seats.size(); k-- > 0;) {
    S_vehicle_door* door = loads.seats[k].door;
    if (!door || !door->window_frame) continue;
    const std::vector<S_deform_part>& parts = damage.deform_parts;
    for (size_t i = parts.size(); i-- > 0;)
      if (parts[i].frame == door->window_frame) {
        door->window_part = static_cast<int32_t>(i);
        break;
      }
  }

  BindLights();

  S_car_setup defaults = MakeDefaultCarSetup(axle_count);
  if (!ApplyParams(defaults, 0)) return false;
  // New lamps are whole: at 0 health the first touch would break them.
  for (S_vehicle_light& light : lights.lights) light.health = damage.light_max_health;
  return true;
}
