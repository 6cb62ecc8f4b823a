// The static tree: loading tree.klz into native arrays, classifying the
// triangles, releasing everything; and the wrappers on the mission's world.
#include "game/navigation/collision_world.h"

#include <cmath>
#include <cstdio>

#include "game/framework/engine_handles.h"
#include "game/navigation/tree_klz.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/vorpak.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_visual.h"

namespace {

// Decode gives a link to a visual of this type no mesh, so triangles tied to it end up disabled.
constexpr uint32_t kMirrorVisual = Y3DFourCC("MIRR");

// Where a disabled triangle points, so that nothing reads through a null vertex.
const S_vector kNoVertex{0, 0, 0};

// A link resolved in the scene: its frame, and the vertex array of a visual's mesh.
struct S_resolved_link {
  // Null when the scene has no such frame, or when a link marked as a visual names a frame of
  // another type.
  Y3D_frame* frame = nullptr;
  // Borrowed from the visual; Decode takes a reference only for meshes that triangles end up
  // using.
  Y3D_mesh* mesh = nullptr;
};

// Scores the triangle and rejects it at 2 or more. Two coinciding corners score 2 by themselves,
// and each axis without extent scores 1. A level floor such as (0,0,0), (1,0,0), (0,0,1) is flat
// in y only, scores 1 and stays; three corners along the x axis are flat in y and z, score 2 and
// go.
bool IsDegenerate(const S_vector& a, const S_vector& b, const S_vector& c) {
  int score = 0;
  // The lengths are squared, so corners nearer than 0.0001 count as one.
  if ((a - b).LengthSquared() < 1e-8f) score += 2;
  if ((b - c).LengthSquared() < 1e-8f) score += 2;
  if ((c - a).LengthSquared() < 1e-8f) score += 2;
  const float lo[3] = {std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                       std::fmin(a.z, std::fmin(b.z, c.z))};
  const float hi[3] = {std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
                       std::fmax(a.z, std::fmax(b.z, c.z))};
  for (int i = 0; i < 3; ++i)
    if (hi[i] - lo[i] < 1e-8f) score += 1;
  return score > 1;
}

// Fills what all solid kinds share, the flags and the linked frame, and leaves the shape to the
// copy callback. Each in[i].link must be a valid index into links, since it is not checked here.
template <class Native, class File>
void CopySolids(std::vector<Native>& out, const std::vector<File>& in,
                const std::vector<S_resolved_link>& links, auto copy) {
  // Sized once and not grown afterwards: the cell references that Decode builds later point
  // straight at these elements.
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    out[i].flags = in[i].flags;
    out[i].frame = links[in[i].link].frame;
    copy(out[i], in[i]);
  }
}

}  // namespace

C_collision_world::C_collision_world() = default;

C_collision_world::~C_collision_world() {
  // The owners of volumes still filed may be gone by now: the records go
  // without touching them.
  DeleteRecords(false);
  // Still needed after the records are gone, because it gives back the mesh references the tree
  // holds.
  FreeStatic();
}

void C_collision_world::Clear() {
  ClearGrid();
  FreeStatic();
}

// Works with or without a tree, so LoadTree and the destructor can call it unconditionally. The
// serial moves on at each call, even when there was nothing to free.
void C_collision_world::FreeStatic() {
  ++tree_serial_;
  // The grid's records go with the grid, and no volume keeps pointing at one.
  ClearGrid();
  grid_.reset();
  free_cells_.clear();
  emptied_cells_.clear();
  // The list of meshes lives in the tree, so the references must be given back before the tree is
  // reset.
  if (tree_)
    for (Y3D_mesh* mesh : tree_->meshes) mesh->Release();
  tree_.reset();
  // It may point into the cells of the tree just freed.
  last_cell_ = nullptr;
}

// Must run while the actor's volumes can still be read, since the owner is looked up through each
// contact's volume pointer. The contacts themselves stay, with their normal and centre; only the
// volume pointer is cleared.
void C_collision_world::ForgetActor(const C_actor* actor) {
  if (!actor) return;
  if (querying_actor == actor) querying_actor = nullptr;
  for (uint32_t i = 0; i < slide_contact_count_; ++i) {
    S_coll_contact& c = slide_contacts_[i];
    if (c.volume && c.volume->owner == actor) c.volume = nullptr;
  }
}

// Frees the old tree before it reads the new one, so a failed load leaves the world empty instead
// of keeping the previous tree. The steps depend on each other: Decode publishes tree_, the grid
// takes its extent from it, and ClassifyTriangles rewrites the flags that Decode has settled.
C_collision_world::TreeLoad C_collision_world::LoadTree(const char* path, bool build_grid) {
  querying_actor = nullptr;
  load_error_.clear();
  FreeStatic();
  std::vector<uint8_t> bytes;
  // A null path is answered like a file that cannot be read, and load_error_ stays empty.
  if (!path || !dtaReadWhole(path, bytes)) return TreeLoad::kNoFile;
  // Records the reason for LoadError, logs it and yields the result, so each failure below is a
  // single return.
  auto damaged = [&](const std::string& why) {
    load_error_ = std::string(path) + " is damaged: " + why;
    dbgError("C_collision_world::LoadTree(%s): %s; nothing loaded", path, why.c_str());
    return TreeLoad::kDamaged;
  };
  S_tree_klz file;
  std::string error;
  switch (ParseTreeKlz(bytes, file, &error)) {
    case TreeKlzParse::kNotTree:
      return damaged(bytes.size() < kTreeKlzHeaderSize
                         ? "the file is shorter than its header"
                         : "the file does not start with \"GifC\" (byte 0)");
    case TreeKlzParse::kDamaged: return damaged(error);
    case TreeKlzParse::kOk: break;
  }
  if (!Decode(file, error)) return damaged(error);

  if (build_grid) {
    const S_coll_tree& t = *tree_;
    // Whole cells that fit the extent, at least one. An extent of 105 with cells of 20 gives 5.25,
    // cut to 5; an extent of 15 gives 0.75 and is raised to 1.
    auto count = [](float min, float max, float cell) {
      const float n = std::trunc((max - min) / cell);
      return n < 1.0f ? 1u : static_cast<uint32_t>(n);
    };
    grid_ = std::make_unique<S_coll_grid>();
    grid_->columns = count(t.min_x, t.max_x, t.grid_cell);
    grid_->rows = count(t.min_z, t.max_z, t.grid_cell);
    // The extent is shared out evenly, so the cells cover it without a remainder: 105 over 5
    // columns makes them 21 wide, not 20.
    grid_->cell_width = (t.max_x - t.min_x) / static_cast<float>(grid_->columns);
    grid_->cell_depth = (t.max_z - t.min_z) / static_cast<float>(grid_->rows);
    grid_->origin_x = t.min_x;
    grid_->origin_z = t.min_z;
    grid_->cells.assign(static_cast<size_t>(grid_->columns) * grid_->rows, nullptr);
    grid_->reach.assign(grid_->cells.size(), 0.0f);
  }
  ClassifyTriangles();

  size_t disabled = 0;
  // Compares the whole word, which is exactly this value for triangles that Decode disabled.
  for (const S_coll_triangle& e : tree_->triangles) disabled += e.flags == kCollElementDisabled;
  const size_t solids = tree_->oboxes.size() + tree_->boxes.size() + tree_->spheres.size() +
                        tree_->rects.size() + tree_->cylinders.size();
  if (grid_)
    dbgPrintf(
        "C_collision_world::LoadTree(%s): %zu triangles (%zu disabled), %zu solids, %d x %d "
        "cells, moving-object grid %u x %u",
        path, tree_->triangles.size(), disabled, solids, tree_->nx, tree_->nz, grid_->columns,
        grid_->rows);
  else
    dbgPrintf(
        "C_collision_world::LoadTree(%s): %zu triangles (%zu disabled), %zu solids, %d x %d "
        "cells, no moving-object grid",
        path, tree_->triangles.size(), disabled, solids, tree_->nx, tree_->nz);
  return TreeLoad::kLoaded;
}

// Builds the tree aside and hands it to tree_ only at the end, so a failure leaves tree_ as it
// was. Triangles, cells and references hold raw pointers into the tree's own vectors, which
// therefore must not be resized once those pointers are taken.
bool C_collision_world::Decode(const S_tree_klz& file, std::string& error) {
  auto tree = std::make_unique<S_coll_tree>();
  S_coll_tree& t = *tree;

  // Links, from the last to the first: the frame, then the mesh of a visual.
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  // Parallel to file.links, because solids and triangles name their link by its index there.
  std::vector<S_resolved_link> links(file.links.size());
  for (size_t i = links.size(); i-- > 0;) {
    const S_tree_link& l = file.links[i];
    Y3D_frame* frame = nullptr;
    if (scene)
      frame = g_y3d_driver ? g_y3d_driver->FindFrame(scene, l.name.c_str())
                           : scene->FindFrame(l.name.c_str());
    // A link marked as a visual but resolved to another type loses its frame, which also guards
    // the cast below.
    if ((l.flags & kTreeLinkVisual) && frame) {
      if (frame->GetType() != Y3DFRAME_VISUAL)
        frame = nullptr;
      else
        static_cast<Y3D_visual*>(frame)->SetPinned(1);
    }
    links[i].frame = frame;
  }
  // Goes by the type of the frame found, not by the link's flag, so an unmarked link that resolves
  // to a visual gets its mesh too.
  for (size_t i = links.size(); i-- > 0;) {
    Y3D_frame* frame = links[i].frame;
    if (!frame || frame->GetType() != Y3DFRAME_VISUAL) continue;
    const auto* visual = static_cast<Y3D_visual*>(frame);
    if (visual->GetVisualType() == kMirrorVisual || !visual->GetMesh()) continue;
    links[i].mesh = visual->GetMesh()->GetMesh(0);
  }

  t.min_x = file.min_x;
  t.min_z = file.min_z;
  t.max_x = file.max_x;
  t.max_z = file.max_z;
  t.cell_x = file.cell_x;
  t.cell_z = file.cell_z;
  t.nx = file.nx;
  t.nz = file.nz;
  t.grid_cell = file.grid_cell;
  t.x_bounds = file.x_bounds;
  t.z_bounds = file.z_bounds;
  t.vertices = file.vertices;

  CopySolids(t.oboxes, file.oboxes, links, [](S_coll_obox& o, const S_tree_obox& f) {
    o.world_min = f.world_min;
    o.world_max = f.world_max;
    o.local_min = f.local_min;
    o.local_max = f.local_max;
    o.local_to_world = f.local_to_world;
    o.world_to_local = f.world_to_local;
  });
  CopySolids(t.boxes, file.boxes, links, [](S_coll_box& o, const S_tree_box& f) {
    o.min = f.min;
    o.max = f.max;
  });
  CopySolids(t.spheres, file.spheres, links, [](S_coll_sphere& o, const S_tree_sphere& f) {
    o.centre = f.centre;
    o.radius = f.radius;
  });
  CopySolids(t.rects, file.rects, links, [](S_coll_rect& o, const S_tree_rect& f) {
    o.local_min = f.local_min;
    o.local_max = f.local_max;
    o.local_to_world = f.local_to_world;
    o.world_to_local = f.world_to_local;
  });
  CopySolids(t.cylinders, file.cylinders, links, [](S_coll_cylinder& o, const S_tree_cylinder& f) {
    o.x = f.x;
    o.z = f.z;
    o.radius = f.radius;
  });

  // Triangles: own vertices, or the vertex array of the linked visual's mesh.
  t.triangles.resize(file.triangles.size());
  // One mark per link, so that a mesh shared by many triangles is referenced once for that link
  // and not once per triangle.
  std::vector<bool> mesh_used(links.size(), false);
  for (size_t i = 0; i < file.triangles.size(); ++i) {
    const S_tree_triangle& f = file.triangles[i];
    S_coll_triangle& e = t.triangles[i];
    e.flags = f.flags;
    e.normal = f.normal;
    e.d = f.d;
    const S_vector* v[3];
    // The corners point into the tree's own vertex copy, which lives as long as the triangles do.
    if (f.link == kTreeOwnVertices) {
      for (int k = 0; k < 3; ++k) v[k] = &t.vertices[f.vertex[k]];
    } else {
      Y3D_mesh* mesh = links[f.link].mesh;
      e.frame = links[f.link].frame;
      // Without a mesh there are no corners to point at. The flags word is replaced whole,
      // material and attributes included, and IsSolid then makes ClassifyTriangles pass the
      // triangle over.
      if (!mesh) {
        e.flags = kCollElementDisabled;
        e.a = e.b = e.c = &kNoVertex;
        continue;
      }
      const std::vector<S_y3d_vertex>& array = mesh->Vertices();
      for (int k = 0; k < 3; ++k) {
        // The parser sees only the file's bytes, so an index into a mesh of the scene can be
        // checked only here.
        if (f.vertex[k] >= array.size()) {
          char why[160];
          std::snprintf(why, sizeof why, "triangle %zu names vertex %u of %zu of \"%s\"", i,
                        static_cast<unsigned>(f.vertex[k]), array.size(),
                        file.links[f.link].name.c_str());
          error = why;
          // No mesh has been referenced yet at this point, so there is nothing to give back.
          return false;
        }
        v[k] = &array[f.vertex[k]].pos;
      }
      // Set even if the triangle proves degenerate below, since its corners point into the mesh
      // all the same.
      mesh_used[f.link] = true;
    }
    e.a = v[0];
    e.b = v[1];
    e.c = v[2];
    // Runs on the resolved corners, so it covers mesh vertices as well as the file's own. The
    // corner pointers stay valid; only the flags change.
    if (IsDegenerate(*e.a, *e.b, *e.c)) e.flags = kCollElementDisabled;
  }
  for (size_t i = 0; i < links.size(); ++i)
    if (mesh_used[i]) {
      // Keeps the vertex arrays alive under the triangles' pointers. Two links to the same mesh
      // add two entries and two references, which FreeStatic releases entry by entry.
      links[i].mesh->AddRef();
      t.meshes.push_back(links[i].mesh);
    }

  // Cells: references become element pointers in one shared array.
  size_t total = 0;
  for (const S_tree_cell& c : file.cells) total += c.refs.size();
  t.refs.reserve(total);
  t.ref_bytes.reserve(total);
  for (const S_tree_cell& c : file.cells) {
    for (uint32_t r : c.refs) {
      // The top byte of a reference is the kind and the low 24 bits are a byte offset into that
      // kind's section. Dividing by the record size gives the index: an offset of three records is
      // element 3.
      const uint32_t offset = r & 0xffffff;
      S_coll_element* e = nullptr;
      switch (static_cast<uint8_t>(r >> 24)) {
        case kCollTriangle: e = &t.triangles[r / kTreeTriangleSize]; break;
        case kCollOBox: e = &t.oboxes[offset / kTreeOBoxSize]; break;
        case kCollBox: e = &t.boxes[offset / kTreeBoxSize]; break;
        case kCollSphere: e = &t.spheres[offset / kTreeSphereSize]; break;
        case kCollRect: e = &t.rects[offset / kTreeRectSize]; break;
        case kCollCylinder: e = &t.cylinders[offset / kTreeCylinderSize]; break;
        default: break;  // refused by the parser
      }
      t.refs.push_back(e);
    }
    // Must add as many bytes as the cell has references, because one running position indexes both
    // arrays below.
    t.ref_bytes.insert(t.ref_bytes.end(), c.ref_bytes.begin(), c.ref_bytes.end());
  }
  t.cells.resize(file.cells.size());
  // Start of the current cell in the shared arrays. Cells with 2, 0 and 3 references start at 0, 2
  // and 2; the empty one is told apart by its count alone.
  size_t at = 0;
  for (size_t i = 0; i < file.cells.size(); ++i) {
    t.cells[i].count = static_cast<uint32_t>(file.cells[i].refs.size());
    t.cells[i].refs = t.refs.data() + at;
    t.cells[i].ref_bytes = t.ref_bytes.data() + at;
    t.cells[i].top = file.cells[i].top;
    at += t.cells[i].count;
  }
  // Only ownership moves; the tree stays at its address, so the pointers taken above remain valid.
  tree_ = std::move(tree);
  return true;
}

// Puts a class 1 to 7 into the low byte of each triangle that a cell refers to, chosen by the
// dominant axis of the normal and then by whether the edge from A to B is nearly flat along a
// certain axis. A triangle listed in several cells is visited again with the same result.
void C_collision_world::ClassifyTriangles() {
  if (!tree_) return;
  for (S_coll_element* ref : tree_->refs) {
    // Disabled triangles count as solid here, so they keep their exact flags word.
    if (ref->IsSolid()) continue;
    auto* e = static_cast<S_coll_triangle*>(ref);
    const float ax = std::fabs(e->normal.x), ay = std::fabs(e->normal.y),
                az = std::fabs(e->normal.z);
    const S_vector edge = *e->b - *e->a;
    uint32_t cls;
    // Classes 1 and 2 are for x, 3 to 5 for y, 6 and 7 for z. A tie between x and y goes to y,
    // between x and z to x, between y and z to y. A normal of (0, 1, 0) with an edge of (3, 0, 0)
    // gives 4, and with (3, 0, 2) it gives 5.
    if (ax > ay && az <= ax)
      cls = std::fabs(edge.y) < 0.0001f ? 1 : 2;
    else if (az <= ay)
      cls = std::fabs(edge.x) < 0.0001f ? 3 : (std::fabs(edge.z) < 0.0001f ? 4 : 5);
    else
      cls = std::fabs(edge.x) < 0.0001f ? 6 : 7;
    // The classes set neither 0x20 nor 0x80, so the triangle still reads as not solid on a later
    // visit.
    e->flags = (e->flags & ~0xffu) | cls;
  }
}

// ---- the wrappers ----

C_collision_world* CollWorld() {
  C_mission* mission = g_game ? g_game->GetMission() : nullptr;
  return mission ? &mission->collision_world : nullptr;
}

// Without a mission the outputs are left untouched, as on a miss.
void* CollTestLine(const S_vector* from, const S_vector* dir, S_vector* out_point,
                   S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags) {
  C_collision_world* w = CollWorld();
  return w ? w->TestLine(from, dir, out_point, out_normal, object_mask, skip_flags) : nullptr;
}

void* CollTestLineAndPush(const S_vector* from, const S_vector* dir, S_vector* out_point,
                          S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags) {
  C_collision_world* w = CollWorld();
  return w ? w->TestLineAndPush(from, dir, out_point, out_normal, object_mask, skip_flags)
           : nullptr;
}

// Takes the world from its caller instead of looking up the mission's.
void* CollTestLineGrid(C_collision_world* world, const S_vector* from, const S_vector* dir,
                       S_vector* out_point, S_vector* out_normal, uint32_t object_mask,
                       uint32_t skip_flags) {
  return world ? world->TestLineGrid(from, dir, out_point, out_normal, object_mask, skip_flags)
               : nullptr;
}

bool SnapToGround(C_actor* self, S_coll_volume** own, uint32_t count, uint32_t object_mask,
                  S_vector& point, S_vector* normal) {
  C_collision_world* w = CollWorld();
  if (!w) return false;
  // With the point at height 10 the line runs from 11 down to 8.5, so ground up to 1 above or 1.5
  // below the point is found.
  const S_vector from = point + S_vector(0.0f, 1.0f, 0.0f);
  const S_vector down(0.0f, -2.5f, 0.0f);
  // The ignored volumes and the querying actor are state of the shared world. Both are cleared
  // right after the query and before the early return, or later queries would skip this figure's
  // volumes too.
  w->SetIgnoredFrames(own, count, nullptr);
  w->querying_actor = self;
  S_vector at, n(0.0f, 1.0f, 0.0f);
  void* hit = w->TestLine(&from, &down, &at, &n, object_mask, 0);
  w->querying_actor = nullptr;
  w->SetIgnoredFrame(nullptr, nullptr);
  if (!hit) return false;
  point = at;
  if (normal) *normal = n;
  return true;
}

void FileOwnVolumes(std::initializer_list<S_coll_volume*> volumes, bool in, uint8_t& filed) {
  if ((filed != 0) == in) return;
  C_collision_world* w = CollWorld();
  // The mark stays as it was without a world, so a later call tries again.
  if (!w) return;
  for (S_coll_volume* v : volumes) {
    if (in)
      w->InsertObject(v);
    else
      w->RemoveObject(v);
  }
  filed = in ? 1 : 0;
}

void* CollTestSphere(const S_vector& start, const S_vector& motion, float radius,
                     S_vector* out_centre, S_vector* out_normal, uint32_t object_mask,
                     uint32_t skip_flags) {
  C_collision_world* w = CollWorld();
  return w ? w->TestSphere(start, motion, radius, out_centre, out_normal, object_mask, skip_flags)
           : nullptr;
}

void* CollMoveSphere(const S_vector& start, const S_vector& motion, float radius,
                     C_collision_world** out_world, uint32_t* out_count) {
  C_collision_world* w = CollWorld();
  // Both outputs are written before the early return, so the caller reads null and 0 when there is
  // no mission.
  if (out_world) *out_world = w;
  if (out_count) *out_count = 0;
  if (!w) return nullptr;
  S_vector pos, normal;
  void* hit = w->MoveSphere(start, motion, radius, pos, &normal, 0, 0);
  // The contacts stay in the world's own array, so the caller has to read them before another
  // slide replaces them.
  if (out_count) *out_count = w->SlideContactCount();
  return hit;
}

bool CollTestBody(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z,
                  const S_matrix* start, const S_matrix* end, const S_vector* unused_a,
                  const S_vector* unused_b, const S_vector* direction, uint32_t object_mask,
                  int32_t static_switch) {
  C_collision_world* w = CollWorld();
  return w && w->TestBody(min_x, min_y, min_z, max_x, max_y, max_z, start, end, unused_a, unused_b,
                          direction, object_mask, static_switch);
}
