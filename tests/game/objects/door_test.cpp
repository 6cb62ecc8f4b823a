// Doors on a floor: the leaf swings away from its user at 0.004 rad/ms and
// comes to rest, a locked door only rattles (once a second), a double door
// moves as one, the script's changes are undone at the end, the scene chunk
// of versions 5 to 8 and the save blob are read and written back, and a shot
// glass pane flies off.
#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/chunk_file.h"
#include "game/framework/resource_cache.h"
#include "game/objects/door.h"
#include "platform/bytes.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_visual.h"
#include "tests/game/objects/objects_fixture.h"
#include "tests/support/data_fixtures.h"

namespace {

using fixtures::VecNear;
using objects_test::FloorTest;

class DoorTest : public FloorTest {
protected:
  void SetUp() override {
    FloorTest::SetUp();
    const std::vector<uint8_t> wave = fixtures::SilentWave(800);
    for (const char* name : {"d_woodop.wav", "d_woodcl.wav", "d_woodlo.wav", "lustr1.wav"})
      data_.Write(std::string("sounds/") + name,
                  std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
    g_sound_cache.AddDir("sounds");
    mission->running = 1;
    mission->time_ms = 5000;
    mission->loose_objects.Init(5);
  }
  // A leaf 1 m wide along +x from its hinge at the point, 2 m high, 10 cm thick.
  Y3D_frame* Leaf(const char* name, const S_vector& at, Y3D_frame* parent = nullptr) {
    Y3D_frame* f = AddFrame(Y3DFRAME_DUMMY, name, parent);
    f->box.min = S_vector(0, 0, -0.05f);
    f->box.max = S_vector(1, 2, 0.05f);
    f->flags |= Y3DFF_BOUNDS_STALE;
    SetFramePos(f, at);
    f->Update();
    return f;
  }
  // Two leaves, the wing's frame below the master's, both named by their
  // frames as the scene loader leaves them; the wing's frame.
  Y3D_frame* DoubleDoor(C_door& master, C_door& wing) {
    Y3D_frame* m = Leaf("master", S_vector(0, 0, 0));
    Y3D_frame* w = Leaf("wing", S_vector(2, 0, 0), m);
    EXPECT_TRUE(master.SetFrame(m));
    EXPECT_TRUE(wing.SetFrame(w));
    LinkFrameToActor(m, &master);
    LinkFrameToActor(w, &wing);
    linked = {m, w};
    return w;
  }
  void TearDown() override {
    for (Y3D_frame* f : linked) UnlinkFrameActor(f);
    mission->loose_objects.Done();
    FloorTest::TearDown();
  }
  // A person standing at the point.
  C_actor& Person(const S_vector& at) {
    person.SetFrame(Crate("person", at, S_vector(0.3f, 1, 0.3f)));
    return person;
  }
  static S_vector FarEdge(C_door& d) { return S_vector(1, 1, 0) * d.GetFrame()->GetWorldMatrix(); }
  size_t Sounds() const { return mission->one_shot_sounds.size(); }

  C_actor person;
  std::vector<Y3D_frame*> linked;
};

TEST_F(DoorTest, TheLeafSwingsAwayFromItsUserAndComesToRest) {
  struct S_case {
    float user_z;
    float edge_z;  // where the far edge ends up
  } cases[] = {{-2.0f, 1.0f}, {2.0f, -1.0f}};
  for (const S_case& c : cases) {
    C_door door;
    ASSERT_TRUE(door.SetFrame(Leaf("door", S_vector(0, 0, 0))));
    door.GameInit();
    EXPECT_EQ(door.GetMode(), kModeIdle);
    EXPECT_EQ(door.GetState(), kDoorClosed);
    EXPECT_EQ(door.UseCode(), kDoorUseClosed);
    EXPECT_NE(door.volume.cell, nullptr);
    const size_t before = Sounds();
    door.Open(kDoorOpening, &Person(S_vector(0.5f, 0, c.user_z)), 1, true);
    EXPECT_EQ(Sounds(), before + 1);  // "d_woodop.wav"
    EXPECT_EQ(door.GetMode(), kModeActive);
    // 0.004 rad/ms: 0.4 rad per 100 ms frame, π/2 within the fourth frame.
    EXPECT_EQ(Run(door, 100, 10), 4);
    EXPECT_EQ(door.GetState(), kDoorOpen);
    EXPECT_FLOAT_EQ(door.door_angle, door.max_angle);
    EXPECT_EQ(door.UseCode(), kDoorUseOpen);
    EXPECT_TRUE(VecNear(FarEdge(door), S_vector(0, 1, c.edge_z), 1e-3f)) << c.user_z;
    // And back.
    door.Open(kDoorClosing, &person, 1, true);
    EXPECT_EQ(Run(door, 100, 10), 4);
    EXPECT_EQ(door.GetState(), kDoorClosed);
    EXPECT_EQ(door.UseCode(), kDoorUseClosed);
    EXPECT_TRUE(VecNear(FarEdge(door), S_vector(1, 1, 0), 1e-3f));
    door.GameDone();
  }
}

TEST_F(DoorTest, ALockedDoorRattlesOnceASecondAndStaysShut) {
  C_door master, wing;
  master.locked = 1;
  DoubleDoor(master, wing);
  master.GameInit();
  wing.GameInit();  // already started by its master
  ASSERT_EQ(master.wing, &wing);
  const size_t before = Sounds();
  struct S_try {
    uint32_t at_ms;
    size_t sounds;
  } tries[] = {{5000, 1}, {5900, 1}, {6100, 2}};
  for (const S_try& t : tries) {
    mission->time_ms = t.at_ms;
    wing.Open(kDoorOpening, &Person(S_vector(0, 0, -2)), 1, true);
    EXPECT_EQ(Sounds() - before, t.sounds) << t.at_ms;
    EXPECT_EQ(master.GetState(), kDoorClosed);
    EXPECT_EQ(wing.GetState(), kDoorClosed);
    EXPECT_EQ(master.GetMode(), kModeIdle);
  }
  wing.GameDone();
  master.GameDone();
}

TEST_F(DoorTest, ADoubleDoorOpensAsOneWithTheMastersAreaAndSounds) {
  C_door master, wing;
  Y3D_frame* wing_frame = DoubleDoor(master, wing);
  master.GameInit();
  EXPECT_EQ(wing.master, &master);
  EXPECT_NE(wing.door_flags & kDoorNoUseArea, 0u);
  EXPECT_NE(wing.door_flags & kDoorSilent, 0u);
  // The wing stands beside its master once the mission runs.
  EXPECT_EQ(wing_frame->GetParent(), master.GetFrame()->GetParent());
  const auto& areas = mission->use_areas.Areas();
  ASSERT_EQ(std::count(areas.begin(), areas.end(), &master.use_area), 1);
  EXPECT_EQ(std::count(areas.begin(), areas.end(), &wing.use_area), 0);
  // Between the two hinges, reach |L| + 0.15.
  EXPECT_TRUE(VecNear(master.use_area.pos, S_vector(1, 0, 0)));
  EXPECT_FLOAT_EQ(master.use_area.radius2, 1.15f);

  const size_t before = Sounds();
  wing.Open(kDoorOpening, nullptr, 1, true);
  EXPECT_EQ(Sounds(), before + 1);
  EXPECT_EQ(master.GetState(), kDoorOpening);
  EXPECT_EQ(wing.GetState(), kDoorOpening);
  Run(master, 100, 10);
  Run(wing, 100, 10);
  EXPECT_EQ(master.GetState(), kDoorOpen);
  EXPECT_EQ(wing.GetState(), kDoorOpen);
  wing.GameDone();
  master.GameDone();
  EXPECT_EQ(std::count(areas.begin(), areas.end(), &master.use_area), 0);
}

TEST_F(DoorTest, ScriptChangesAreUndoneAtTheEndAndAPoseJumpsSilently) {
  C_door door;
  door.locked = 1;
  ASSERT_TRUE(door.SetFrame(Leaf("door", S_vector(0, 0, 0))));
  door.GameInit();
  door.locked = 0;
  door.reversed = 1;
  const size_t before = Sounds();
  door.SetOpenPose(0.5f);
  EXPECT_EQ(Sounds(), before);
  EXPECT_EQ(door.GetState(), kDoorOpen);
  EXPECT_FLOAT_EQ(door.door_angle, 0.7853982f);
  EXPECT_EQ(door.GetMode(), kModeIdle);
  door.GameDone();
  EXPECT_EQ(door.locked, 1);
  EXPECT_EQ(door.reversed, 0);
}

TEST_F(DoorTest, ADoorWithoutVolumeHasNoAreaAndBlocksNothing) {
  C_door door;
  door.no_volume = 1;
  ASSERT_TRUE(door.SetFrame(Leaf("door", S_vector(0, 0, 0))));
  door.GameInit();
  EXPECT_EQ(door.volume.cell, nullptr);
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  door.EnableUse(true);
  EXPECT_TRUE(mission->use_areas.Areas().empty());
  S_vector from(0.5f, 1, -2), move(0, 0, 4), hit, normal;
  EXPECT_EQ(World().TestLine(&from, &move, &hit, &normal, 0, 0), nullptr);
  door.GameDone();
}

TEST_F(DoorTest, ChunkVersionsFiveToEightReadWhatTheyHold) {
  C_door written;
  written.no_volume = 1;
  written.auto_direction = 0;
  written.reversed = 1;
  written.max_angle = 2.0f;
  written.locked = 1;
  written.open_speed = 0.001f;
  written.open_sound = "gate_open_long.wav";  // 18 characters: cut to 16
  written.keep_sector = 1;
  const std::vector<uint8_t> v8 = written.ChunkBytes();
  ASSERT_EQ(v8.size(), 70u);
  // Older versions drop fields from the front (v7: keep_sector; v6:
  // no_volume; v5: auto_direction).
  auto older = [&](uint32_t version) {
    std::vector<uint8_t> b(v8.begin() + 4, v8.end() - 1);
    if (version <= 6) b.erase(b.begin());
    if (version <= 5) b.erase(b.begin());
    if (version == 8) b.push_back(v8.back());
    ByteWriter w;
    w.U32(version);
    w.Bytes(b);
    return w.Data();
  };
  struct S_case {
    uint32_t version;
    uint8_t no_volume, auto_direction, keep_sector;
    bool read;
  } cases[] = {{8, 1, 0, 1, true}, {7, 1, 0, 0, true}, {6, 0, 0, 0, true},
               {5, 0, 1, 0, true},  {9, 0, 1, 0, false}, {4, 0, 1, 0, false}};
  for (const S_case& c : cases) {
    C_door d;
    const std::vector<uint8_t> bytes = older(c.version);
    d.ReadChunkBytes(bytes.data(), bytes.size());
    EXPECT_EQ(d.no_volume, c.no_volume) << c.version;
    EXPECT_EQ(d.auto_direction, c.auto_direction) << c.version;
    EXPECT_EQ(d.keep_sector, c.keep_sector) << c.version;
    EXPECT_EQ(d.reversed, c.read ? 1 : 0) << c.version;
    EXPECT_FLOAT_EQ(d.max_angle, c.read ? 2.0f : 1.5707964f) << c.version;
    EXPECT_EQ(d.open_sound, c.read ? "gate_open_long.w" : "d_woodop.wav") << c.version;
  }
  // A chunk cut inside the sounds keeps the defaults it does not reach; a
  // name field filled to its end is no longer than the field.
  std::vector<uint8_t> cut(v8.begin(), v8.begin() + 45);
  std::fill(cut.begin() + 21, cut.begin() + 37, 'a');
  C_door d;
  d.ReadChunkBytes(cut.data(), cut.size());
  EXPECT_EQ(d.open_sound, std::string(16, 'a'));
  EXPECT_EQ(d.close_sound, "d_woodcl.wav");
  EXPECT_EQ(d.keep_sector, 0);
  EXPECT_FLOAT_EQ(d.open_speed, 0.001f);
}

TEST_F(DoorTest, ASaveGameKeepsTheSwingAndMarksAClosedDoorRestored) {
  C_door door;
  ASSERT_TRUE(door.SetFrame(Leaf("door", S_vector(0, 0, 0))));
  door.GameInit();
  door.Open(kDoorOpening, &Person(S_vector(0.5f, 0, -2)), 1, true);
  Run(door, 100, 2);
  door.locked = 1;
  ByteWriter w;
  ASSERT_TRUE(door.SaveToBuffer(w));
  ASSERT_EQ(static_cast<int32_t>(w.Size()), door.GetSaveSize());
  const S_vector edge = FarEdge(door);

  door.Open(kDoorClosing, nullptr, 1, true);
  Run(door, 100, 10);
  ByteReader r(w.Data());
  ASSERT_TRUE(door.LoadFromBuffer(r));
  EXPECT_EQ(door.GetState(), kDoorOpening);
  EXPECT_FLOAT_EQ(door.door_angle, 0.8f);
  EXPECT_EQ(door.locked, 1);
  EXPECT_EQ(door.UseCode(), kDoorUseOpen);
  EXPECT_TRUE(VecNear(FarEdge(door), edge, 1e-4f));

  // A closed door comes back as 2002; another version is refused.
  door.door_state = kDoorClosed;
  ByteWriter closed;
  ASSERT_TRUE(door.SaveToBuffer(closed));
  ByteReader rc(closed.Data());
  ASSERT_TRUE(door.LoadFromBuffer(rc));
  EXPECT_EQ(door.UseCode(), kDoorUseRestored);
  std::vector<uint8_t> bad = closed.Data();
  bad[bad.size() - kDoorBlobSize] = 2;
  ByteReader rb(bad);
  EXPECT_FALSE(door.LoadFromBuffer(rb));
  std::vector<uint8_t> cut(closed.Data().begin(), closed.Data().end() - 3);
  ByteReader rt(cut);
  EXPECT_FALSE(door.LoadFromBuffer(rt));
  door.GameDone();
}

TEST_F(DoorTest, AShotGlassPaneFliesOffAndTheDoorStays) {
  C_door door;
  ASSERT_TRUE(door.SetFrame(Leaf("door", S_vector(0, 0, 0))));
  door.GameInit();
  // A pane of the door, marked as glass in its property text.
  Y3D_visual* pane = driver->CreateVisual(Y3DVISUAL_OBJECT);
  const S_vector f(0, 0, -1);
  const std::vector<S_y3d_vertex> v = {
      {{0, 0, 0}, f, 0, 0}, {{0.5f, 0, 0}, f, 1, 0}, {{0.5f, 0.5f, 0}, f, 1, 1}};
  const std::vector<uint16_t> faces = {0, 1, 2};
  Y3D_material* m = driver->CreateMaterial();
  Y3D_face_group* g = driver->CreateFaceGroup();
  std::copy(faces.begin(), faces.end(), g->AllocFaces(1));
  g->SetMaterial(m);
  Y3D_mesh* mesh = driver->CreateMesh();
  mesh->SetVertices(v.data(), 3);
  mesh->AddFaceGroup(g, 0);
  mesh->Build();
  Y3D_mesh_object* mo = driver->CreateMeshObject();
  mo->SetMesh(mesh, 0);
  pane->SetMeshObject(mo, 0);
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, g, m}) o->Release();
  pane->SetUserText("[DEFORM glass]");
  pane->LinkTo(door.GetFrame());
  pane->Release();
  pane->Update();

  const S_vector shot(0, 0, 3);
  EXPECT_TRUE(door.Hit(kHitBullet, &shot, nullptr, nullptr, 10, nullptr, 0, pane));
  EXPECT_EQ(mission->loose_objects.kept_frames.size(), 1u);
  EXPECT_FALSE(pane->IsOn());
  // Not glass: nothing flies.
  EXPECT_TRUE(door.Hit(kHitBullet, &shot, nullptr, nullptr, 10, nullptr, 0, door.GetFrame()));
  EXPECT_EQ(mission->loose_objects.kept_frames.size(), 1u);
  EXPECT_EQ(door.GetState(), kDoorClosed);
  door.GameDone();
}

}  // namespace
