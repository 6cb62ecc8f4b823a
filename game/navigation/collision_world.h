// The game's own collision world: the static elements of the mission's
// tree.klz in a grid of cells, and a coarser grid in which moving objects file
// their collision volumes, with line, sphere, body and gathering queries. The running
// mission holds it (C_mission::collision_world); the Coll* wrappers reach it
// through the mission.
//
// Queries answer the element or volume hit, or null; a hit whose first byte
// has bit 0x40 set is an S_coll_volume, else an S_coll_element. Point and
// normal outputs may be null and are written only on a hit; a reported normal
// is unit length and faces the query's origin. Before a tree is loaded every
// query answers null. docs/tree-klz-format.md gives the file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class Y3D_frame;
class Y3D_mesh;
struct S_coll_grid_cell;
struct S_timed_point;
struct S_tree_klz;

// A static element. Its first word is the flags word: low byte the axis class
// 1..7 of a triangle or the kind 0x80..0x84 of the others; bit 0x20 disabled
// (the whole word is 0x20 for an element the loader disabled); bit 0x100 a
// triangle stored with reversed winding; bits 8..23 attribute bits that
// queries skip by; top byte the material number. frame is the linked engine
// frame (for a triangle on a visual's mesh, that visual), or null.
struct S_coll_element {
  uint32_t flags = 0;
  Y3D_frame* frame = nullptr;

  uint32_t Material() const { return flags >> 24; }
  // Kinds 0x80..0x84 and disabled elements; a query tests this first.
  bool IsSolid() const { return (flags & 0xa0) != 0; }
};

inline constexpr uint32_t kCollElementDisabled = 0x20;
inline constexpr uint32_t kCollElementReversed = 0x100;
inline constexpr uint32_t kCollElementCityObject = 0x20000;
// Elements with this attribute block about every other TestLineStatic query.
inline constexpr uint32_t kCollElementSometimes = 0x200000;
// Object mask that leaves out every moving volume (TestLine, TestLineAndPush, TestLineGrid).
inline constexpr uint32_t kCollNoObjects = 0xffffffffu;

// Triangle: A has the smallest and C the largest x of the three corners;
// the plane n.p + d = 0 has its normal pointing into the solid.
struct S_coll_triangle : S_coll_element {
  const S_vector* a = nullptr;
  const S_vector* b = nullptr;
  const S_vector* c = nullptr;
  S_vector normal{0, 0, 0};
  float d = 0;
};

// Kind 0x80.
struct S_coll_obox : S_coll_element {
  S_vector world_min{0, 0, 0}, world_max{0, 0, 0};
  S_vector local_min{0, 0, 0}, local_max{0, 0, 0};
  S_matrix local_to_world, world_to_local;
};

// Kind 0x81, world axis-aligned.
struct S_coll_box : S_coll_element {
  S_vector min{0, 0, 0}, max{0, 0, 0};
};

// Kind 0x82.
struct S_coll_sphere : S_coll_element {
  S_vector centre{0, 0, 0};
  float radius = 0;
};

// Kind 0x83: the local y = 0 plane within the local x/z bounds.
struct S_coll_rect : S_coll_element {
  S_vector local_min{0, 0, 0}, local_max{0, 0, 0};
  S_matrix local_to_world, world_to_local;
};

// Kind 0x84: vertical, unbounded in height.
struct S_coll_cylinder : S_coll_element {
  float x = 0, z = 0, radius = 0;
};

// A static cell: its elements in list order (solids, then triangles by
// increasing A.x) and the highest y of any of them.
struct S_coll_cell {
  S_coll_element* const* refs = nullptr;
  const uint8_t* ref_bytes = nullptr;  // one per reference, not interpreted
  uint32_t count = 0;
  float top = 0;
};

// The loaded tree: the file's grid and sections decoded into native arrays.
struct S_coll_tree {
  float min_x = 0, min_z = 0, max_x = 0, max_z = 0;
  float cell_x = 1, cell_z = 1;
  int32_t nx = 0, nz = 0;
  float grid_cell = 1;
  std::vector<float> x_bounds, z_bounds;
  std::vector<S_coll_cell> cells;  // row-major: column i of row j is j * nx + i
  std::vector<S_coll_triangle> triangles;
  std::vector<S_coll_obox> oboxes;
  std::vector<S_coll_box> boxes;
  std::vector<S_coll_sphere> spheres;
  std::vector<S_coll_rect> rects;
  std::vector<S_coll_cylinder> cylinders;
  std::vector<S_vector> vertices;
  std::vector<S_coll_element*> refs;
  std::vector<uint8_t> ref_bytes;
  // Meshes whose vertex arrays triangles point into, one reference each.
  std::vector<Y3D_mesh*> meshes;
};

// Shapes of moving volumes; bit 0x40 marks every volume, so a hit record whose
// first byte has it set is a volume and not a static element.
enum : uint8_t {
  kVolumeOrientedBox = 0x40,
  kVolumeBox = 0x41,
  kVolumeCharacterSphere = 0x42,
  kVolumeCylinder = 0x43,
  kVolumeSphere = 0x44,
  kVolumeInsideBox = 0x45,
  kVolumeScaledBox = 0x46,
  kVolumeChainPusher = 0x47,
  kVolumeSpecial = 0x48,
};

// The collision volume of a moving object; it lives inside its owner and is
// filed in the moving-object grid by its centre.
struct S_coll_volume {
  uint8_t shape = kVolumeOrientedBox;
  uint32_t kind_bits = 0;            // a query skips the volume when they meet its object mask
  S_coll_grid_cell* cell = nullptr;  // null while not filed
  S_vector centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;  // bounding radius; also the sphere's radius
  float cylinder_radius = 0.0f;
  // World corners for 0x41; local corners for 0x40, 0x45 and 0x46.
  S_vector box_min{0.0f, 0.0f, 0.0f};
  S_vector box_max{0.0f, 0.0f, 0.0f};
  const S_matrix* local_to_world = nullptr;
  const S_matrix* world_to_local = nullptr;
  C_actor* owner = nullptr;
  Y3D_frame* frame = nullptr;
  uint32_t size_word = 0;
};

// A cell record of the moving-object grid.
struct S_coll_grid_cell {
  int32_t column = 0, row = 0;
  std::vector<S_coll_volume*> objects;  // insertion order
  bool queued = false;                  // in the emptied-cell queue
};

struct S_coll_grid {
  float origin_x = 0, origin_z = 0;
  float cell_width = 1, cell_depth = 1;
  uint32_t columns = 1, rows = 1;
  std::vector<S_coll_grid_cell*> cells;  // row-major; null: no record
  // Per cell, the largest radius of a volume filed there since its record
  // was taken, and the largest of all since the grid was emptied: a query
  // skips the cells whose volumes cannot reach its rectangle by centre and
  // radius (collision_index.h).
  std::vector<float> reach;
  float max_reach = 0;
};

// The state of one line query, passed down the cell and element tests.
// hit_normal follows the direction of travel into the surface (not unit
// length for spheres and cylinders); the entry points report it negated.
struct S_coll_query {
  S_vector origin{0, 0, 0};
  S_vector dir{0, 0, 0};         // end = origin + dir; fractions run along it
  float rect[4] = {0, 0, 0, 0};  // min x, min z, max x, max z
  S_vector end{0, 0, 0};
  uint32_t skip_flags = 0;
  uint32_t object_mask = 0;
  float best = 1.0f;
  float length_sq = 0;
  S_vector hit_normal{0, 0, 0};
  void* hit = nullptr;
};

// Called by the list sphere sweep with the volume hit and the query; every
// caller passes none.
using CollHitCallback = void (*)(S_coll_volume* volume, void* query);

// Skip flags that leave out the static elements of a sphere query.
inline constexpr uint32_t kCollNoStatic = 0xffffffffu;
// Volume shape that only the list sphere sweep knows: a vertical cylinder.
inline constexpr uint8_t kVolumeListCylinder = 0x84;
inline constexpr uint32_t kCollMaxSlideContacts = 10;
inline constexpr int kCollHumanBodyIterations = 10;
inline constexpr int kCollHumanVolumeIterations = 4;

// The state of one sphere sweep, passed down the cell, element and volume
// tests. Local-space tests copy it whole, carry the copy into the solid's
// space and copy the results back.
struct S_coll_sphere_query {
  S_vector start{0, 0, 0};
  S_vector motion{0, 0, 0};  // end = start + motion
  float radius = 0;
  // The horizontal rectangle the sweep covers, radius included.
  float min_x = 0, min_z = 0, max_x = 0, max_z = 0;
  S_vector end{0, 0, 0};
  S_vector dir{0, 1, 0};  // motion normalised; (0, 1, 0) for no motion
  uint32_t skip_flags = 0;
  uint32_t object_mask = 0;
  // Squared travel along dir of the best hit; |motion|^2 at the start. A
  // contact that exists at the start stores 0 (pushed out) or -1 (within
  // reach of an edge) and replaces any earlier hit without comparison.
  float best_sq = 0;
  S_vector contact_centre{0, 0, 0};  // sphere centre at the best hit
  // From the contact centre toward the touched point (a face: its normal
  // into the solid); not unit length.
  S_vector contact_vec{0, 0, 0};
  void* element = nullptr;  // S_coll_element or S_coll_volume (CollHitIsVolume)

  // Sets the sweep up: the rectangle, the direction, 0x20 added to the skip
  // flags, the best as far as the motion goes, no element. unit, when the
  // caller has it, is move normalised.
  void Begin(const S_vector& from, const S_vector& move, float r, uint32_t objects, uint32_t skip,
             const S_vector* unit = nullptr);
  // A new motion ending at to: dir, the rectangle and best_sq follow.
  void SetMotion(const S_vector& move, const S_vector& to, const S_vector* unit = nullptr);
  // A copy in another space: start and end transformed, motion and dir
  // taken from them; radius and best_sq as they are.
  S_coll_sphere_query InSpace(const S_matrix& world_to_local) const;
};

// One contact of MoveSphere: the plane normal.X + plane_d = 0 through the
// contact centre.
struct S_coll_contact {
  S_vector normal{0, 0, 0};
  float plane_d = 0;
  S_vector centre{0, 0, 0};
  S_coll_volume* volume = nullptr;  // when a volume was hit
};

// A human's three stacked spheres for TestHumanBody / TestHumanVolume.
struct S_coll_body {
  float radii[3] = {0, 0, 0};
  S_vector centres[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  S_vector body_motion{0, 0, 0};
  uint32_t skip_flags = 0;   // of every sphere query
  uint32_t object_mask = 0;  // of every sphere query
  // Written back: sphere 1's centre after the move, and the point where the
  // sphere of the last chosen contact touched (unchanged without a contact).
  S_vector final_centre{0, 0, 0};
  S_vector contact_point{0, 0, 0};
  // TestHumanBody only: the normal of the last chosen contact, the element
  // chosen by each iteration run, and the iterations run minus one.
  S_vector contact_normal{0, 0, 0};
  void* hit_elements[kCollHumanBodyIterations] = {};
  int32_t last_iteration = 0;
};

// The squared travel of the last hit a sphere sweep reported (0 or -1 for
// contacts at the start).
extern float g_coll_last_sq_dist;

class C_collision_world {
public:
  C_collision_world();
  ~C_collision_world();
  C_collision_world(const C_collision_world&) = delete;
  C_collision_world& operator=(const C_collision_world&) = delete;

  // ---- timed paths (game/navigation/path_contact.h; no geometry) ----
  // The earliest time at which spheres following the two paths touch; the
  // largest float when they never do or a path has fewer than two points.
  static float FirstPathContact(const std::vector<S_timed_point>& a, float radius_a,
                                const std::vector<S_timed_point>& b, float radius_b);

  // ---- the static tree ----
  // Loads tree.klz through the archives, resolving frame names in the game's
  // scene; with build_grid also makes the moving-object grid. On any failure
  // nothing is loaded; a file that is there but cannot be used is kDamaged,
  // and LoadError says which file and what of it could not be read.
  enum class TreeLoad { kLoaded, kNoFile, kDamaged };
  TreeLoad LoadTree(const char* path, bool build_grid);
  // Why the last LoadTree gave kDamaged; empty after any other result.
  const std::string& LoadError() const { return load_error_; }
  // ClearGrid, then FreeStatic.
  void Clear();
  // Frees the tree and the moving-object grid; every filed volume is let go.
  void FreeStatic();
  void ClassifyTriangles();
  const S_coll_tree* Tree() const { return tree_.get(); }
  // Changes whenever the static elements go; a kept element pointer taken
  // under another serial points at freed memory.
  uint32_t TreeSerial() const { return tree_serial_; }
  const S_coll_grid* Grid() const { return grid_.get(); }

  // ---- the moving-object grid ----
  void InsertObject(S_coll_volume* volume);
  void RemoveObject(S_coll_volume* volume);
  // Re-files a volume after its centre moved; files a volume not filed yet.
  void UpdateObject(S_coll_volume* volume);
  void MoveObjectToList(S_coll_volume* volume, std::vector<S_coll_volume*>& list);
  void MoveObjectToGrid(S_coll_volume* volume, std::vector<S_coll_volume*>& list);
  // Detaches the cell records that became empty during the frame.
  void EndFrame();
  // Empties the grid and deletes every record; every filed volume is let go.
  void ClearGrid();
  // The grid cell (column, row) that files a centre.
  void GridCellOf(const S_vector& centre, int32_t& column, int32_t& row) const;
  const std::vector<S_coll_grid_cell*>& FreeCells() const { return free_cells_; }

  // Queries that follow skip the volume (null: nothing skipped), or every
  // volume of the array; callers set it right before a query and clear it
  // right after.
  void SetIgnoredFrame(S_coll_volume* volume, CollHitCallback hit_callback);
  void SetIgnoredFrames(S_coll_volume** volumes, uint32_t count, CollHitCallback hit_callback);

  // ---- line queries: from, dir (end = from + dir) ----
  // Objects (unless mask is kCollNoObjects), then static cells of the segment's rectangle.
  void* TestLine(const S_vector* from, const S_vector* dir, S_vector* out_point,
                 S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
  // As TestLine; a sphere volume around the origin is hit at once and hanging
  // chains on the segment are pushed.
  void* TestLineAndPush(const S_vector* from, const S_vector* dir, S_vector* out_point,
                        S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
  // Static cells walked along the segment; no objects.
  S_coll_element* TestLineStatic(const S_vector* from, const S_vector* dir, S_vector* out_point,
                                 S_vector* out_normal, uint32_t skip_flags);
  // Objects, then static cells walked along the segment up to the object hit.
  void* TestLineGrid(const S_vector* from, const S_vector* dir, S_vector* out_point,
                     S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
  // Objects only (pushing chains); null without a grid.
  S_coll_volume* TestLineObjects(const S_vector* from, const S_vector* dir, S_vector* out_point,
                                 S_vector* out_normal, uint32_t object_mask);
  // Only the volumes of the caller's list.
  S_coll_volume* TestLineList(const std::vector<S_coll_volume*>& list, const S_vector* from,
                              const S_vector* dir, S_vector* out_point, S_vector* out_normal,
                              uint32_t object_mask);
  // Every volume of the grid that the segment crosses, in grid order; the
  // vector is emptied first. Its size.
  int32_t CollectObjectsOnLine(const S_vector* from, const S_vector* dir,
                               std::vector<S_coll_volume*>& out, uint32_t object_mask);

  // Segment against an axis-aligned box, entering by the faces y, x, z.
  static bool TestSegmentBox(const S_vector& min, const S_vector& max, S_coll_query& q);
  // Segment leaving a box from inside (shape 0x45).
  static bool TestSegmentBoxExit(const S_vector& min, const S_vector& max, S_coll_query& q);

  // ---- sphere sweeps (skip flags kCollNoStatic: no static elements;
  // object mask kCollNoObjects: no volumes) ----
  // The first thing a sphere moving from start along motion touches: the
  // moving volumes of the grid, then the static cells. On a hit the centre
  // at the contact, the unit normal from the touched point toward it and
  // g_coll_last_sq_dist are written. Null without a tree.
  void* TestSphere(const S_vector& start, const S_vector& motion, float radius,
                   S_vector* out_centre, S_vector* out_normal, uint32_t object_mask,
                   uint32_t skip_flags);
  // The same against the caller's volumes only (no tree needed); a hit also
  // sets the last list contact and is told to the hit callback.
  void* TestSphereList(const std::vector<S_coll_volume*>& volumes, const S_vector& start,
                       const S_vector& motion, float radius, S_vector* out_centre,
                       S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
  // Sweeps and slides along what it meets, at most kCollMaxSlideContacts
  // times, 0.01 above the start and aimed 0.02 lower. out_pos is the final
  // centre, out_normal the last contact's normal ((0, 1, 0) for none); the
  // slide contacts say where it touched; after the last contact allowed the
  // sphere stays at it. The element of the last contact.
  void* MoveSphere(const S_vector& start, const S_vector& motion, float radius, S_vector& out_pos,
                   S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
  // A human's three spheres moved together with TestSphere (at most
  // kCollHumanBodyIterations slides), sphere 1 pushing hanging chains.
  void* TestHumanBody(S_coll_body& body);
  // The same against the caller's volumes with TestSphereList (at most
  // kCollHumanVolumeIterations slides); writes only final_centre.
  void* TestHumanVolume(S_coll_body& body, const std::vector<S_coll_volume*>& volumes);

  // An actor goes away: it stops being the querying actor, and slide
  // contacts with its volumes keep no pointer to them.
  void ForgetActor(const C_actor* actor);

  const S_coll_contact* SlideContacts() const { return slide_contacts_; }
  uint32_t SlideContactCount() const { return slide_contact_count_; }
  const S_vector& LastListContact() const { return last_list_contact_; }
  // The last static cell a TestSphere swept, and its column and row.
  const S_coll_cell* LastCell(int32_t* column, int32_t* row) const {
    if (column) *column = last_cell_x_;
    if (row) *row = last_cell_z_;
    return last_cell_;
  }

  // The element tests of the sweeps; each records a better hit in the
  // query and says whether it did. SweepEdge and SweepBox leave the
  // element to the caller.
  static bool SweepTriangle(S_coll_triangle* tri, S_coll_sphere_query& q);
  // The sphere against the edge a..b; when the nearest approach lies beyond
  // an end it writes that end's id to vertex_id instead.
  static bool SweepEdge(const S_vector& a, const S_vector& b, S_coll_sphere_query& q,
                        uint32_t& vertex_id, uint32_t id_a, uint32_t id_b);
  static bool SweepBox(const S_vector& lo, const S_vector& hi, S_coll_sphere_query& q);
  // Kinds 0x80..0x84.
  static bool SweepElement(S_coll_element* e, S_coll_sphere_query& q);

  // ---- body test and gathering ----
  // Does the local box, moved from one pose to the other, touch anything?
  // Object mask -1 skips the moving objects, static switch -1 the static elements.
  bool TestBody(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z,
                const S_matrix* start, const S_matrix* end, const S_vector* unused_a,
                const S_vector* unused_b, const S_vector* direction, uint32_t object_mask,
                int32_t static_switch);
  // The solids of the materials lo..hi whose bounding spheres meet the sphere, each once.
  void GatherElementsInSphere(const S_vector* centre, float radius, uint32_t material_lo,
                              uint32_t material_hi, std::vector<S_coll_element*>& out);
  // The solids linked to the frame (kinds 0x80..0x84 in that order); 0
  // without touching the vector when no tree is loaded.
  int32_t GetFrameElements(Y3D_frame* frame, std::vector<S_coll_element*>& out);

  // Set by a caller around a query so that special volumes (0x48) can tell
  // it; cleared by LoadTree and by the mission's ForgetActor.
  C_actor* querying_actor = nullptr;
  // While set, sphere sweeps push hanging chains.
  uint8_t chain_push = 0;
  // The walks of the moving-object grid that test a volume's centre and
  // radius first skip the cells whose volumes cannot reach the query; cleared,
  // they walk every cell of the window widened by one, as a check of the
  // same answers (the tests compare the two).
  bool reach_walk = true;
  // TestHumanBody gathers the moving volumes near the body once for its
  // spheres and slides; cleared, each sphere makes its own TestSphere, as a
  // check of the same answers (the tests compare the two).
  bool share_body_volumes = true;
  CollHitCallback hit_callback = nullptr;

private:
  struct S_box_query;

  bool Decode(const S_tree_klz& file, std::string& error);
  S_coll_grid_cell* TakeRecord(int32_t column, int32_t row);
  // Deletes every record of the grid and the free list; with let_go the
  // volumes they hold are marked not filed first.
  void DeleteRecords(bool let_go);
  void QueueEmptied(S_coll_grid_cell* record);
  bool IsIgnored(const S_coll_volume* volume) const;

  void BeginQuery(S_coll_query& q, const S_vector* from, const S_vector* dir, uint32_t object_mask,
                  uint32_t skip_flags) const;
  void* FinishQuery(const S_coll_query& q, S_vector* out_point, S_vector* out_normal) const;
  // The grid cells around the query's rectangle, widened by one.
  bool GridRange(const float rect[4], int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) const;
  // The same, less the cells that cannot hold a volume whose centre and
  // radius reach the rectangle (the walks that test those first).
  bool ReachRange(const float rect[4], int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) const;
  // Files the volume in the record of the cell (column, row).
  void FileIn(S_coll_volume* volume, S_coll_grid_cell* record, size_t index);
  bool PassesCoarse(const S_coll_volume* v, const S_coll_query& q) const;
  bool TestLineCellObjects(S_coll_query& q);
  bool TestLineCellObjectsAndPush(S_coll_query& q);
  bool TestLineVolume(S_coll_volume* v, S_coll_query& q);
  bool TestLineListVolumes(const std::vector<S_coll_volume*>& list, S_coll_query& q);
  void TestLineRect(S_coll_query& q);
  void TestLineWalk(S_coll_query& q);
  void TestLineCell(const S_coll_cell& cell, S_coll_query& q);
  void TestLineElement(S_coll_element* e, S_coll_query& q);

  // The volumes, then the static cells, of a sweep set up in q; skip_flags
  // as the caller gave them. With near the volumes come from the body's
  // gathered ones.
  void* SweepSphere(S_coll_sphere_query& q, uint32_t skip_flags, bool near, S_vector* out_centre,
                    S_vector* out_normal);
  bool SweepCell(const S_coll_cell& cell, S_coll_sphere_query& q);
  // The cells of the moving-object grid a sweep of the rectangle walks.
  bool SphereRange(const float rect[4], int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) const;
  bool SweepGridVolumes(S_coll_sphere_query& q);
  // The volumes of the grid a sweep within the rectangle can meet (the
  // mask and the ignored ones left out), by cell in walk order; false when
  // one of them pushes chains, which moves volumes while the sweeps run.
  bool GatherNearVolumes(const float rect[4], uint32_t object_mask);
  // SweepGridVolumes over the gathered volumes: the same cells and volumes
  // in the same order, as long as the sweep lies within their rectangle.
  bool SweepNearVolumes(S_coll_sphere_query& q);
  bool SweepAlongside(S_coll_volume* v, S_coll_sphere_query& q, float motion_sq);
  bool SweepListVolumes(const std::vector<S_coll_volume*>& list, S_coll_sphere_query& q);
  bool SweepVolume(S_coll_volume* v, S_coll_sphere_query& q, bool grid_walk);

  bool TestBoxObjects(const S_box_query& q);
  bool TestBoxCell(const S_coll_cell& cell, const S_box_query& q) const;
  bool TestBoxElement(const S_coll_element* e, const S_box_query& q) const;

  S_coll_contact slide_contacts_[kCollMaxSlideContacts];
  uint32_t slide_contact_count_ = 0;
  S_vector last_list_contact_{0, 0, 0};
  const S_coll_cell* last_cell_ = nullptr;
  int32_t last_cell_x_ = 0, last_cell_z_ = 0;
  std::unique_ptr<S_coll_tree> tree_;
  std::string load_error_;
  std::unique_ptr<S_coll_grid> grid_;
  std::vector<S_coll_grid_cell*> free_cells_;
  std::vector<S_coll_grid_cell*> emptied_cells_;
  // The moving volumes near a human body, gathered once for the sweeps of
  // its three spheres and for its slides while they stay within near_rect_.
  struct S_near_cell {
    int32_t column, row;
    uint32_t first, count;  // in near_volumes_
  };
  std::vector<S_near_cell> near_cells_;
  std::vector<S_coll_volume*> near_volumes_;
  float near_rect_[4] = {0, 0, 0, 0};
  uint32_t near_mask_ = 0;
  bool near_valid_ = false;
  S_coll_volume* single_ignored_[1] = {nullptr};
  S_coll_volume** ignored_ = nullptr;
  uint32_t ignored_count_ = 0;
  uint32_t tree_serial_ = 0;
};

// The current mission's collision world (none without a mission).
C_collision_world* CollWorld();

// Wrappers on the mission's world: each forwards its arguments and answers
// what the world answers (null or false without a mission).
void* CollTestLine(const S_vector* from, const S_vector* dir, S_vector* out_point,
                   S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
void* CollTestLineAndPush(const S_vector* from, const S_vector* dir, S_vector* out_point,
                          S_vector* out_normal, uint32_t object_mask, uint32_t skip_flags);
void* CollTestLineGrid(C_collision_world* world, const S_vector* from, const S_vector* dir,
                       S_vector* out_point, S_vector* out_normal, uint32_t object_mask,
                       uint32_t skip_flags);
// A figure's feet to the ground: a line from 1 m above the point 2.5 m down,
// past the figure's own volumes (count of them), with the object mask. On a
// hit the point becomes the ground's (normal: its normal) and true.
bool SnapToGround(C_actor* self, S_coll_volume** own, uint32_t count, uint32_t object_mask,
                  S_vector& point, S_vector* normal);
// A figure's own volumes into the mission's collision world (filed: 1) or out
// of it again (filed: 0); nothing changes when they already are.
void FileOwnVolumes(std::initializer_list<S_coll_volume*> volumes, bool in, uint8_t& filed);
void* CollTestSphere(const S_vector& start, const S_vector& motion, float radius,
                     S_vector* out_centre, S_vector* out_normal, uint32_t object_mask,
                     uint32_t skip_flags);
// MoveSphere with no object mask and no skip flags; the final centre and
// normal are dropped: the caller reads the slide contacts of *out_world
// (null without a mission), *out_count of them. The last contact's element.
void* CollMoveSphere(const S_vector& start, const S_vector& motion, float radius,
                     C_collision_world** out_world, uint32_t* out_count);
bool CollTestBody(float min_x, float min_y, float min_z, float max_x, float max_y, float max_z,
                  const S_matrix* start, const S_matrix* end, const S_vector* unused_a,
                  const S_vector* unused_b, const S_vector* direction, uint32_t object_mask,
                  int32_t static_switch);

// Bit 0x40 of the first byte: the hit is a moving volume.
inline bool CollHitIsVolume(const void* hit) {
  return hit && (*static_cast<const uint8_t*>(hit) & 0x40) != 0;
}
