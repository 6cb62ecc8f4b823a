// The collision tree (tree.klz) of a mission held in memory: loaded by
// C_collision_world::LoadTree with its moving-object grid, its links resolved
// in a scene that holds a visual with a mesh ("wall") and a dummy ("door"),
// then asked the queries of play: lines down and across the extent, the walk
// along a segment, lines against a filed volume, a moving body, the gathering
// of solids and the solids of a frame.
#include <algorithm>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/framework/engine_handles.h"
#include "game/navigation/collision_world.h"
#include "game/world/game.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {

constexpr char kPath[] = "missions\\fuzz\\tree.klz";

// The frames the seeds link to, made once in the game's scene.
Y3D_frame* g_door = nullptr;

void MakeFrames() {
  Y3D_scene* scene = g_game->GetScene();
  Y3D_driver* driver = g_y3d_driver;
  if (!scene || !driver) return;
  Y3D_visual* wall = driver->CreateVisual(Y3DVISUAL_OBJECT);
  wall->SetName("wall");
  wall->LinkTo(scene->GetPrimarySector());
  std::vector<S_y3d_vertex> vertices;
  for (int i = 0; i < 8; ++i)
    vertices.push_back({S_vector(static_cast<float>(i & 1) * 4, static_cast<float>(i >> 2) * 3,
                                 static_cast<float>((i >> 1) & 1) * 4),
                        S_vector(0, 1, 0), 0, 0});
  Y3D_mesh* mesh = driver->CreateMesh();
  mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
  Y3D_mesh_object* object = driver->CreateMeshObject();
  object->SetMesh(mesh, 0);
  mesh->Release();
  wall->SetMeshObject(object);
  object->Release();
  wall->Release();
  g_door = Y3DNewFrame(Y3DFRAME_DUMMY);
  g_door->SetName("door");
  g_door->LinkTo(scene->GetPrimarySector());
  g_door->Release();
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  static bool ready = [] {
    fuzz::InitGame();
    MakeFrames();
    return true;
  }();
  (void)ready;
  fuzz::MountFile(kPath, data, size);
  C_collision_world world;
  world.LoadTree(kPath, true);
  const S_coll_tree* t = world.Tree();
  if (!t) return 0;

  // Query points spread over the extent and a little beyond it.
  const float x0 = t->min_x, x1 = t->max_x, z0 = t->min_z, z1 = t->max_z;
  S_vector point, normal;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const S_vector from(Mix(x0, x1, (i - 0.5f) / 3.0f), 100.0f, Mix(z0, z1, (j - 0.5f) / 3.0f));
      const S_vector down(0.0f, -200.0f, 0.0f);
      world.TestLine(&from, &down, &point, &normal, kCollNoObjects, 0);
    }
  const S_vector corner(x0 - 1.0f, 1.0f, z0 - 1.0f);
  const S_vector across(x1 - x0 + 2.0f, 0.5f, z1 - z0 + 2.0f);
  const S_vector along_x(x1 - x0 + 2.0f, 0.0f, 0.25f);
  const S_vector along_z(0.25f, -0.5f, z1 - z0 + 2.0f);
  for (const S_vector* dir : {&across, &along_x, &along_z}) {
    world.TestLineStatic(&corner, dir, &point, &normal, 0);
    world.TestLine(&corner, dir, &point, &normal, kCollNoObjects, 0x200000);
  }

  // A sphere filed at the centre of the extent, met by the lines that see objects.
  const S_vector centre(Mix(x0, x1, 0.5f), 1.0f, Mix(z0, z1, 0.5f));
  S_coll_volume sphere;
  sphere.shape = kVolumeSphere;
  sphere.centre = centre;
  sphere.radius = 1.0f;
  world.InsertObject(&sphere);
  world.TestLineAndPush(&corner, &across, &point, &normal, 0, 0);
  world.TestLineGrid(&corner, &across, &point, &normal, 0, 0);
  std::vector<S_coll_volume*> on_line;
  world.CollectObjectsOnLine(&corner, &across, on_line, 0);

  S_matrix start, end;
  start.Identity();
  start.SetPos(centre);
  end.Identity();
  end.SetPos(centre + S_vector(1.0f, -0.5f, 1.0f));
  const S_vector direction(1.0f, -0.5f, 1.0f);
  world.TestBody(-1, -1, -1, 1, 1, 1, &start, &end, nullptr, nullptr, &direction, 0, 0);
  std::vector<S_coll_element*> found;
  world.GatherElementsInSphere(&centre, std::max(x1 - x0, z1 - z0), 0, 255, found);
  if (g_door) world.GetFrameElements(g_door, found);
  world.RemoveObject(&sphere);
  world.EndFrame();
  return 0;
}
