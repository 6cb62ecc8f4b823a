/*
 * Turns flat lists of named car parts into live frames below a model, or into nested statements of
 * a model file. A test takes a list, may edit it, and hands it on; BuildParts and WriteCarParts
 * then walk it once from front to back, each keeping a map from part name to what it made so that
 * a child finds its parent. A parent therefore has to be listed before its children, or they end
 * up directly below the model or the root. InstallCarTables is separate: it feeds matching car and
 * figure rows to g_game_tables.
 */
#include "tests/support/car_model.h"

#include <algorithm>
#include <map>

#include <cstdio>

#include "game/framework/car_index.h"
#include "game/framework/table_writer.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_model.h"
#include "platform/y3d_visual.h"
#include "platform/y3d_writer.h"

namespace fixtures {

namespace {

// Shared by the live mesh material and the material block of a model file, which the box meshes
// there refer to by this name.
constexpr char kMaterial[] = "test grey";

S_car_part Dummy(std::string name, std::string parent, S_vector pos, S_vector lo = {0, 0, 0},
                 S_vector hi = {0, 0, 0}, std::string user = "") {
  return {"dummy", std::move(name), std::move(parent), pos, lo, hi, std::move(user)};
}
S_car_part Visual(std::string name, std::string parent, S_vector pos, S_vector lo = {0, 0, 0},
                  S_vector hi = {0, 0, 0}, std::string user = "") {
  return {"visual", std::move(name), std::move(parent), pos, lo, hi, std::move(user)};
}

// Only a box with both corners at the origin counts as none. A box of zero size elsewhere still
// counts as a box.
bool HasBox(const S_car_part& p) { return !(p.lo == S_vector(0, 0, 0) && p.hi == p.lo); }

// A hub with its wheel below it.
void AddWheel(std::vector<S_car_part>& parts, const char* side, int axle, float x, float z) {
  const std::string number = std::to_string(axle);
  const std::string hub = std::string("DWH") + side + number;
  const float r = kTestWheelRadius, w = kTestWheelWidth * 0.5f;
  // The hub carries the whole offset and stands one radius above y = 0, so the wheel's box,
  // reaching 0.33 down from its centre, just touches the ground. The wheel itself has no offset
  // from the hub.
  parts.push_back(Dummy(hub, "", {x, r, z}));
  parts.push_back(
      Dummy(std::string("WH") + side + number, hub, {0, 0, 0}, {-w, -r, -r}, {w, r, r}));
}

// A box mesh of 8 corners and 12 triangles in one group with its own material.
Y3D_mesh_object* BoxMeshObject(const S_vector& lo, const S_vector& hi) {
  S_y3d_vertex v[8];
  // The bits of k choose the corner: bit 0 takes x from hi, bit 1 y and bit 2 z. Corner 5 (binary
  // 101) is thus (hi.x, lo.y, hi.z).
  for (int k = 0; k < 8; ++k)
    v[k] = {S_vector((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z),
            S_vector(0, 1, 0), 0.0f, 0.0f};
  // Six indices, two triangles, for each side, in the order low z, high z, low y, high y, low x,
  // high x. The first six use corners 0 to 3, which have bit 2 clear. The numbers depend on the
  // corner order above, and the 36 indices must match the 12 faces allocated below.
  static const uint16_t kFaces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  auto* mesh = new Y3D_mesh();
  mesh->flags = 0;
  mesh->SetVertices(v, 8);
  auto* group = new Y3D_face_group();
  std::copy(std::begin(kFaces), std::end(kFaces), group->AllocFaces(12));
  auto* material = new Y3D_material();
  material->SetName(kMaterial);
  group->SetMaterial(material);
  // Each object gives up its creation reference once its new holder has it: the material to the
  // group, the group to the mesh, the mesh to the mesh object. The caller receives the mesh object
  // with one reference and has to release it.
  material->Release();
  mesh->AddFaceGroup(group);
  group->Release();
  // Build comes after the vertices and the face group are in place, since it works on what the
  // mesh holds by then.
  mesh->Build();
  auto* object = new Y3D_mesh_object();
  object->SetMesh(mesh, 0);
  mesh->Release();
  return object;
}

}  // namespace

// Made of dummies alone, so WriteCarParts writes no material block for this list.
std::vector<S_car_part> MinimalCarParts() {
  std::vector<S_car_part> parts = {
      Dummy("BODY", "", {0, 0, 0}),
      Dummy("CENTRE", "", {0, 0, 0}, {-0.9f, 0.3f, -2.1f}, {0.9f, 1.4f, 2.1f}),
      Dummy("SEAT0", "", {-0.4f, 0.7f, -0.1f}),
  };
  AddWheel(parts, "L", 0, -0.8f, 1.3f);
  AddWheel(parts, "R", 0, 0.8f, 1.3f);
  AddWheel(parts, "L", 1, -0.8f, -1.3f);
  AddWheel(parts, "R", 1, 0.8f, -1.3f);
  parts.push_back(Dummy("AI00", "", kCarFrontPoint));
  parts.push_back(Dummy("AI01", "", kCarRearPoint));
  return parts;
}

std::vector<S_car_part> TestCarParts() {
  const S_vector lamp_lo(-0.1f, -0.05f, -0.02f), lamp_hi(0.1f, 0.05f, 0.02f);
  const S_vector ball_lo(-0.3f, -0.3f, -0.3f), ball_hi(0.3f, 0.3f, 0.3f);
  // Positions are relative to the parent: WINDOW1 at y 0.35 on DOOR1 at y 0.65 sits at height 1.0.
  std::vector<S_car_part> parts = {
      Visual("BODY", "", {0, 0, 0}, {-0.9f, 0.3f, -2.1f}, {0.9f, 1.0f, 2.1f}, "[DEFORM BODY]"),
      Visual("BUMPERF", "", {0, 0.4f, 2.15f}, {-0.9f, -0.1f, -0.05f}, {0.9f, 0.1f, 0.05f},
             "[DEFORM BUMPER]"),
      Visual("LIGHTBA0", "BUMPERF", {0.5f, 0, 0}),
      Dummy("CENTRE", "", {0, 0, 0}, {-0.9f, 0.3f, -2.1f}, {0.9f, 1.4f, 2.1f}),
      Dummy("HEAD", "", {-0.4f, 1.25f, -0.1f}),
      Dummy("SEAT1", "", {0.4f, 0.7f, -0.1f}),
      Dummy("SEAT0", "", {-0.4f, 0.7f, -0.1f}),
      Visual("DOOR1", "", {0.9f, 0.65f, 0.1f}, {0, -0.3f, -0.9f}, {0.05f, 0.35f, 0},
             "[DEFORM DOOR]"),
      Visual("WINDOW1", "DOOR1", {0.02f, 0.35f, -0.4f}, {-0.01f, 0, -0.3f}, {0.01f, 0.3f, 0.3f},
             "[DEFORM GLASS]"),
      Visual("DOOR0", "", {-0.9f, 0.65f, 0.1f}, {-0.05f, -0.3f, -0.9f}, {0, 0.35f, 0},
             "[DEFORM DOOR,I]"),
      Visual("WINDOW0", "DOOR0", {-0.02f, 0.35f, -0.4f}, {-0.01f, 0, -0.3f}, {0.01f, 0.3f, 0.3f},
             "[DEFORM GLASS]"),
  };
  // The wheels stand where MinimalCarParts puts them; only the listing order differs. AddWheel
  // appends to the list, which is why the remaining parts are added afterwards from a second one.
  // Moving these calls changes the order in which the frames are linked.
  AddWheel(parts, "R", 1, 0.8f, -1.3f);
  AddWheel(parts, "L", 0, -0.8f, 1.3f);
  AddWheel(parts, "R", 0, 0.8f, 1.3f);
  AddWheel(parts, "L", 1, -0.8f, -1.3f);
  // The collision tree is three levels deep here: SPH1 lies below BODYCOLM1, which lies below
  // BODYCOLB0, so its height is 0.6 + 0.5 + 0.1 = 1.2.
  const std::vector<S_car_part> more = {
      Dummy("BODYCOLB0", "", {0, 0.6f, 0}, {-0.9f, -0.3f, -2.1f}, {0.9f, 0.3f, 2.1f}),
      Dummy("SPH0", "BODYCOLB0", {0, 0.2f, 1.8f}, ball_lo, ball_hi),
      Dummy("BODYCOLM1", "BODYCOLB0", {0, 0.5f, 0}, {-0.5f, -0.2f, -0.5f}, {0.5f, 0.2f, 0.5f}),
      Dummy("SPH1", "BODYCOLM1", {0, 0.1f, 0}, ball_lo, ball_hi),
      Dummy("BODYCOL2", "", {0, 1.2f, -0.2f}, {-0.8f, -0.2f, -1}, {0.8f, 0.2f, 1}),
      Dummy("SPH2", "BODYCOL2", {0.1f, 0, 0}, ball_lo, ball_hi),
      Visual("AXIS00", "", {0, 0.3f, 1.3f}, {}, {}, "[0 10 0]"),
      Visual("AXISL0", "", {-0.4f, 0.3f, 1.3f}, {}, {}, "[20 0 5]"),
      Visual("AXISR0", "", {0.4f, 0.3f, 1.3f}, {}, {}, "[20 0 5]"),
      Visual("AXISL1a", "", {-0.4f, 0.3f, -1.3f}, {}, {}, "[20 0 0]"),
      Visual("AXISL1b", "", {-0.4f, 0.2f, -1.3f}, {}, {}, "[20 0 0]"),
      Visual("LIGHTRE0", "", {-0.6f, 0.7f, 2.1f}, lamp_lo, lamp_hi, "[lamp.bmp]"),
      Visual("BILLBOARD0", "LIGHTRE0", {0, 0, 0.05f}),
      Visual("LIGHTRE1", "", {0.6f, 0.7f, 2.1f}, lamp_lo, lamp_hi, "[lamp.bmp]"),
      Visual("LIGHTIN0", "", {0, 0.7f, 2.1f}),
      Visual("LIGHTIN1", "", {0.7f, 0.7f, 2.1f}),
      Visual("LIGHTBR0", "", {-0.7f, 0.75f, -2.1f}, lamp_lo, lamp_hi, "[DEFORM LIGHT]"),
      Dummy("PROJECTOR0", "", {0, 0.7f, 2.2f}, {}, {}, "[p1.bmp,p2.bmp,p3.bmp]"),
      Visual("LIGHTBI0", "PROJECTOR0", {-0.5f, 0, 0}, {}, {}, "[lamp.bmp]"),
      Visual("LIGHTBI1", "PROJECTOR0", {0.5f, 0, 0}, {}, {}, "[lamp.bmp]"),
      Dummy("PROJECTOR1", "", {0, 0.7f, -2.2f}, {}, {}, "[p1.bmp,p2.bmp,p3.bmp]"),
      Visual("LIGHTLI0", "PROJECTOR1", {-0.5f, 0, 0}),
      Visual("LIGHTLI1", "PROJECTOR1", {0.5f, 0, 0}),
      Visual("LIGHTLI2", "PROJECTOR1", {0, 0.1f, 0}),
      Visual("SWHEEL", "", {-0.4f, 1.0f, 0.4f}),
      Dummy("SMOKE_MOTOR", "", {0, 0.6f, 1.6f}),
      Dummy("EXHAUST0", "", {0.5f, 0.3f, -2.15f}),
      Dummy("SPECCOLL0", "", {0, 0, 0}, {-1, 0, 2}, {1, 1, 2.5f}),
      Dummy("BALLAST0", "BODY", {0, 0.4f, -1.8f}),
      Visual("STRIPL0", "", {-0.6f, 0.3f, 1.3f}),
      Visual("STRIPML0", "", {-0.6f, 0.3f, 1.3f}, {-0.02f, -0.02f, -0.2f}, {0.02f, 0.02f, 0.2f}),
      Visual("STRIPFR1", "", {0.6f, 0.3f, -1.3f}, {-0.02f, -0.02f, -0.1f}, {0.02f, 0.02f, 0.1f}),
      Dummy("AI00", "", kCarFrontPoint),
      Dummy("AI01", "", kCarRearPoint),
  };
  parts.insert(parts.end(), more.begin(), more.end());
  return parts;
}

// The pointer leads into the vector, so adding or removing parts may invalidate it. With duplicate
// names the first one is returned.
S_car_part* FindCarPart(std::vector<S_car_part>& parts, std::string_view name) {
  for (S_car_part& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

void RemoveCarPart(std::vector<S_car_part>& parts, std::string_view name) {
  std::vector<std::string> gone = {std::string(name)};
  // The list of names grows while it is walked, which collects descendants at any depth; the index
  // stays valid when push_back moves the storage. Removing "BODYCOLB0" first adds SPH0 and
  // BODYCOLM1, and then BODYCOLM1 adds SPH1. An empty name matches the parent of the top-level
  // parts and takes them all.
  for (size_t i = 0; i < gone.size(); ++i)
    for (const S_car_part& p : parts)
      if (p.parent == gone[i]) gone.push_back(p.name);
  // Erasing waits until all names are collected, because the search above needs the parent links
  // of the parts that go.
  std::erase_if(parts, [&](const S_car_part& p) {
    return std::find(gone.begin(), gone.end(), p.name) != gone.end();
  });
}

namespace {

// With listed false the frames are linked below the model but stay out of its part list.
void BuildParts(Y3D_frame* model, const std::vector<S_car_part>& parts, bool listed) {
  // Keyed by the bare part name, without the model prefix, because that is how the parts name
  // their parents.
  std::map<std::string, Y3D_frame*> made;
  const std::string prefix = std::string(model->GetName()) + ".";
  for (const S_car_part& p : parts) {
    const bool visual = std::string_view(p.kind) == "visual";
    Y3D_frame* f = visual ? Y3DNewVisual(Y3DVISUAL_OBJECT) : Y3DNewFrame(Y3DFRAME_DUMMY);
    f->SetName((prefix + p.name).c_str());
    f->SetUserText(p.user.c_str());
    SetFramePos(f, p.pos);
    // A visual shows its box as a mesh, while a dummy stores the corners directly in the frame.
    if (HasBox(p)) {
      if (visual) {
        Y3D_mesh_object* mesh = BoxMeshObject(p.lo, p.hi);
        static_cast<Y3D_visual*>(f)->SetMeshObject(mesh);
        mesh->Release();
      } else {
        f->box = {p.lo, p.hi};
      }
    }
    auto parent = made.find(p.parent);
    // A part without a parent, or whose parent has not been made yet, goes directly below the
    // model.
    f->LinkTo(p.parent.empty() || parent == made.end() ? model : parent->second);
    // The type check guards the cast: AddCarParts accepts any frame as the model, and only a real
    // Y3D_model has a part list.
    if (listed && model->GetType() == Y3DFRAME_MODEL) static_cast<Y3D_model*>(model)->AddPart(f);
    f->Release();  // the link holds it
    // The plain pointer stays valid after the release because the linked frame lives on below the
    // model.
    made[p.name] = f;
  }
}

}  // namespace

void AddCarParts(Y3D_frame* model, const std::vector<S_car_part>& parts) {
  BuildParts(model, parts, true);
}

Y3D_model* MakeTestCarModel(const char* name, const std::vector<S_car_part>& parts) {
  auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  // The name has to be set before the parts are added, since BuildParts reads it for the prefix of
  // every frame name.
  model->SetName(name);
  AddCarParts(model, parts);
  return model;
}

Y3D_frame* CarPart(Y3D_frame* model, std::string_view part) {
  const std::string full = std::string(model->GetName()) + "." + std::string(part);
  struct S_find {
    const std::string* name;
    Y3D_frame* found;
  } find{&full, nullptr};
  // The callback captures nothing, so the wanted name and the result travel through the context
  // pointer. It returns 0 to go on and 1 at the match. The frame found gets no extra reference.
  model->EnumFrames(
      [](Y3D_frame* f, void* c) {
        auto* s = static_cast<S_find*>(c);
        if (*s->name != f->GetName()) return 0;
        s->found = f;
        return 1;
      },
      &find, Y3DMASK_ANY);
  return find.found;
}

void WriteCarParts(Y3D_text_node root, const std::vector<S_car_part>& parts) {
  // The material is written ahead of the frames, and only if some visual has a box, since dummies
  // write a plain box without a material.
  if (std::any_of(parts.begin(), parts.end(), [](const S_car_part& p) {
        return std::string_view(p.kind) == "visual" && HasBox(p);
      }))
    root.Block("material", {kMaterial}).Set("color", {0.5f, 0.5f, 0.5f});
  // Each part inside its parent's block, parents first.
  std::map<std::string, Y3D_text_node> blocks;
  for (const S_car_part& p : parts) {
    auto parent = blocks.find(p.parent);
    Y3D_text_node at = p.parent.empty() || parent == blocks.end() ? root : parent->second;
    Y3D_text_node f = at.Frame(p.kind, p.name.c_str());
    f.Pos(p.pos);
    if (!p.user.empty()) f.User(p.user.c_str());
    if (HasBox(p)) {
      if (std::string_view(p.kind) == "visual")
        f.BoxMesh(p.lo, p.hi, kMaterial);
      else
        f.Box(p.lo, p.hi);
    }
    // Keeping the node lets a later child write into its parent's block, even after other parts
    // have been written.
    blocks.emplace(p.name, f);
  }
}

std::vector<S_car_part> TwoSeatCarParts() {
  std::vector<S_car_part> parts = MinimalCarParts();
  // The name filter leaves the windows out, so these doors have no glass. The seat marks below
  // share the positions of SEAT0 and SEAT1.
  for (const S_car_part& p : TestCarParts())
    if (p.name == "SEAT1" || p.name == "DOOR0" || p.name == "DOOR1") parts.push_back(p);
  parts.push_back(Dummy("SM0", "", {-0.4f, 0.7f, -0.1f}));
  parts.push_back(Dummy("SM1", "", {0.4f, 0.7f, -0.1f}));
  return parts;
}

std::string FigureModelText() {
  Y3D_writer w("model");
  w.Root().Frame("dummy", "base").Pos({0, 0, 0});
  return w.Text();
}

void InstallCarTables(const std::vector<std::string>& cars,
                      const std::vector<std::string>& figures) {
  std::vector<uint8_t> rows;
  for (const std::string& name : cars) {
    // The record starts zeroed, so every field but the name is zero. Writing it to bytes and
    // parsing those sends the test rows through the game's own table reader.
    S_car_record record{};
    // A name too long for the field is cut to fit, with its terminator kept.
    std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
    const std::vector<uint8_t> row = CarRecordBytes(record);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  g_game_tables.ParseCarIndex(rows);
  std::vector<uint8_t> players;
  for (const std::string& name : figures) {
    S_player_record record{};
    std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
    record.value = 1;
    const std::vector<uint8_t> row = PlayerRecordBytes(record);
    players.insert(players.end(), row.begin(), row.end());
  }
  g_game_tables.ParsePlayerIndex(players);
}

void InstallCarTables(const char* car, int cars, const char* figure, int figures) {
  // One extra row makes room for the unnamed row 0. With cars = 2 the names are "", car, car, so
  // the usable rows are 1 and 2; with 0 only the unnamed row is left.
  std::vector<std::string> car_names(static_cast<size_t>(cars) + 1, car);
  car_names[0].clear();
  InstallCarTables(car_names, std::vector<std::string>(static_cast<size_t>(figures), figure));
}

void AddCarMarkers(Y3D_frame* model) { BuildParts(model, MinimalCarParts(), false); }

void WriteCarMarkers(Y3D_text_node root) { WriteCarParts(root, MinimalCarParts()); }

}  // namespace fixtures
