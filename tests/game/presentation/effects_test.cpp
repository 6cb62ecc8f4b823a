// Particle effects: the effect table and effects.bin, ids, variants, ticking,
// and the emitters' emission and particle motion.
#include "game/presentation/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/framework/chunk_writer.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d.h"
#include "platform/y3d_writer.h"
#include "tests/support/archive_dir.h"
#include "tests/support/data_fixtures.h"

namespace {

// A particle record with no randomness: life in ms, flags, direction.
S_particle_record* Record(int32_t life, uint32_t flags = 0, S_vector dir = {0, 0, 0}) {
  auto* r = new S_particle_record;
  r->life = life;
  r->flags = flags;
  r->direction = dir;
  return r;
}

// An element emitting from the model's frame with the given records.
S_effect_element* Element(const char* frame, std::vector<S_particle_record*> records) {
  auto* e = new S_effect_element;
  e->frame_name = frame;
  e->records = std::move(records);
  // A speed of 1 keeps the emit direction at its own length, so an element with
  // kElementUseDirection starts at velocity (0, 0, 1) when Emit passes its usual direction.
  e->speed_base = 1.0f;
  return e;
}

S_effect_type* Type(std::vector<S_effect_element*> elements, const char* model = "fx.y3d") {
  auto* t = new S_effect_type;
  t->model = model;
  t->elements = std::move(elements);
  return t;
}

// Each test gets its own data root, a scene and a small model whose frames, flame and smoke, are
// the names that elements can refer to. Start writes a table and builds the manager on it; Emit
// then starts an effect and Tick moves it on.
class EffectsTest : public fixtures::DataRootTest {
protected:
  void SetUp() override {
    DataRootTest::SetUp();
    driver_ = Y3DGetDriver();
    g_y3d_driver = driver_;
    scene_ = static_cast<Y3D_scene*>(driver_->CreateFrame(Y3DFRAME_SCENE));
    Y3D_writer model("model");
    model.Root().Block("material", {"m"});
    model.Root().Frame("visual", "flame").BoxMesh({-0.1f, 0, -0.1f}, {0.1f, 0.2f, 0.1f}, "m");
    model.Root().Frame("visual", "smoke").BoxMesh({-0.2f, 0, -0.2f}, {0.2f, 0.4f, 0.2f}, "m");
    const std::string text = model.Text();
    Write("models\\fx.y3d", std::vector<uint8_t>(text.begin(), text.end()));
    g_model_cache.AddDir("models");
    GameSrand(1);
  }
  // The effects go first, then the cached models and the scene. The driver that created the scene
  // is released last.
  void TearDown() override {
    effects_.reset();
    g_model_cache.Clear();
    if (scene_) scene_->Release();
    DataRootTest::TearDown();
    g_y3d_driver = nullptr;
    if (driver_) driver_->Release();
  }

  // Writes the table (the types are freed) and starts the manager on it.
  void Start(std::vector<S_effect_type*> types) {
    // The table has to be on disk before C_effects is constructed, because the constructor loads
    // it. GameInit then makes the ids begin at 0. A second Start in the same test replaces the
    // manager along with the effects it was running.
    Write("tables\\effects.tbl", WriteEffectTable(types));
    for (S_effect_type* t : types) delete t;
    effects_ = std::make_unique<C_effects>();
    effects_->SetScene(scene_);
    effects_->GameInit();
  }
  int32_t Emit(uint32_t type, int32_t variant = 0, Y3D_frame* parent = nullptr) {
    const S_vector pos(1, 2, 3), dir(0, 0, 1);
    return effects_->Emit(type, &pos, &dir, variant, parent);
  }
  // The id must belong to a running effect, since the result of Find is used without a null check.
  // An emitter index past the end throws from at.
  S_effect_emitter& EmitterOf(int32_t id, size_t i = 0) {
    return *effects_->Find(id)->emitters.at(i);
  }

  Y3D_driver* driver_ = nullptr;
  Y3D_scene* scene_ = nullptr;
  std::unique_ptr<C_effects> effects_;
};

// ---- the table ----

TEST_F(EffectsTest, TheTableRoundTripsAndReadsUnknownTypeChunksAsItsTwoVectors) {
  S_effect_element* e = Element("flame", {Record(500, 0x12, {1, 0, 0}), Record(700)});
  e->name = "sparks";
  e->rate = 10;
  e->loops = -1;
  e->burst = 3;
  e->velocity_base = {0, 2, 0};
  e->scale_base = {1, 2, 3};
  e->records[1]->gravity = 4.5f;
  e->records[1]->scale_spread = {0.1f, 0.2f, 0.3f};
  S_effect_type* t = Type({e});
  t->name = "fire";
  t->offset = {0, 1, 0};
  t->position_follows_frame = 1;
  const std::vector<uint8_t> bytes = WriteEffectTable({t});
  delete t;
  Write("tables\\effects.tbl", bytes);
  C_effects effects;
  ASSERT_EQ(effects.Types().size(), 1u);
  const S_effect_type& read = *effects.Types()[0];
  EXPECT_STREQ(read.name.c_str(), "fire");
  EXPECT_EQ(read.offset, S_vector(0, 1, 0));
  EXPECT_EQ(read.position_follows_frame, 1);
  ASSERT_EQ(read.elements.size(), 1u);
  EXPECT_EQ(read.elements[0]->scale_base, S_vector(1, 2, 3));
  ASSERT_EQ(read.elements[0]->records.size(), 2u);
  EXPECT_EQ(read.elements[0]->records[0]->flags, 0x12u);
  EXPECT_FLOAT_EQ(read.elements[0]->records[1]->gravity, 4.5f);
  EXPECT_EQ(WriteEffectTable(effects.Types()), bytes);

  // Any other id in a type is the offset and the second vector; a top-level
  // chunk other than 100 ends the table.
  C_chunk_writer w;
  w.Begin(kChunkEffectType);
  w.String(kChunkEffectModel, "fx.y3d");
  w.Begin(777);
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) w.Out().F32(f);
  w.End();
  w.Begin(kChunkEffectElement);
  w.String(kChunkEffectFrame, "flame");
  w.Begin(kChunkEffectParticle);
  w.Begin(kChunkEffectGravity);  // too short: the record keeps its default
  w.Out().U16(1);
  w.End();
  w.End();
  w.End();
  w.End();
  // Chunk 99 stops the reading, so the empty type after it is not loaded. LoadTypes also replaces
  // the type from the first table, which is why one type is expected below and not two or three.
  w.Begin(99);
  w.End();
  w.Begin(kChunkEffectType);
  w.End();
  Write("tables\\effects.tbl", w.Take());
  effects.LoadTypes();
  ASSERT_EQ(effects.Types().size(), 1u);
  EXPECT_EQ(effects.Types()[0]->offset, S_vector(1, 2, 3));
  EXPECT_EQ(effects.Types()[0]->second, S_vector(4, 5, 6));
  EXPECT_FLOAT_EQ(effects.Types()[0]->elements.at(0)->records.at(0)->gravity, 9.8f);
}

TEST_F(EffectsTest, DamagedTablesLoadWithoutFault) {
  S_effect_type* t = Type({Element("flame", {Record(300), Record(200)})});
  const std::vector<uint8_t> valid = WriteEffectTable({t});
  delete t;
  fixtures::Lcg rng(27);
  // Each damaged copy gets a new manager, whose constructor loads it, and type 0 is then emitted
  // and ticked through 200 ms so that the loaded values are used as well. There is nothing to
  // compare: the test passes when nothing crashes, and the fixed seed 27 brings a failing copy up
  // again in the same iteration.
  for (int i = 0; i < 300; ++i) {
    Write("tables\\effects.tbl", fixtures::Mutate(valid, rng));
    C_effects effects;
    effects.SetScene(scene_);
    effects.GameInit();
    const S_vector pos(0, 0, 0), dir(0, 0, 1);
    effects.Emit(0, &pos, &dir, 0, nullptr);
    for (int f = 0; f < 5; ++f) effects.Tick(40);
    effects.GameDone();
  }
}

// ---- ids, variants and ticking ----

TEST_F(EffectsTest, IdsStartAtZeroAfterGameInitAndEndedIdsAreIgnored) {
  // Type 0 works, type 1 names a frame that the model lacks, type 2 names a model with no file,
  // and type 3 is past the end. The refused calls use up no id, so the first good one still gets
  // 0.
  Start({Type({Element("flame", {Record(100)})}), Type({Element("nothing", {Record(100)})}),
         Type({Element("flame", {Record(100)})}, "missing.y3d")});
  // Missing types, elements naming no frame of the model, models that do not load.
  EXPECT_EQ(Emit(3), -1);
  EXPECT_EQ(Emit(1), -1);
  EXPECT_EQ(Emit(2), -1);
  EXPECT_EQ(Emit(0), 0);
  EXPECT_EQ(Emit(0), 1);
  EXPECT_TRUE(effects_->IsActive(0));
  effects_->Stop(0);
  EXPECT_FALSE(effects_->IsActive(0));
  effects_->Stop(0);  // ignored
  effects_->SetEnabled(0, false);
  EXPECT_TRUE(effects_->IsActive(1));
  effects_->GameDone();
  effects_->GameInit();
  EXPECT_EQ(Emit(0), 0);
}

TEST_F(EffectsTest, AVariantStartsOnlyItsOwnElementsAndThoseOfVariantZeroOrBelow) {
  std::vector<S_effect_element*> elements;
  for (float v : {0.0f, -1.0f, 1.0f, 2.0f, 3.0f}) {
    elements.push_back(Element("flame", {Record(100)}));
    elements.back()->variant = v;
    elements.back()->burst = 1;
  }
  Start({Type(elements)});
  struct Case {
    int32_t variant;
    size_t emitters;
  };
  // The elements have variants 0, -1, 1, 2 and 3. Asking for 0 or less starts all five, 2 starts
  // those with 0, -1 and 2, and 7 has no element of its own, which leaves the two with 0 and -1.
  for (Case c : {Case{0, 5}, Case{-3, 5}, Case{2, 3}, Case{3, 3}, Case{7, 2}}) {
    const int32_t id = Emit(0, c.variant);
    ASSERT_GE(id, 0);
    EXPECT_EQ(effects_->Find(id)->emitters.size(), c.emitters) << c.variant;
  }
}

TEST_F(EffectsTest, RunningEffectsWaitForAnIdWhilePlacedOnesAlwaysTick) {
  S_effect_element* e = Element("flame", {Record(1000)});
  e->rate = 100;
  e->loops = -1;
  Start({Type({e})});
  ASSERT_EQ(Emit(0), 0);
  S_matrix m = S_matrix::MakeIdentity();
  effects_->AddPlacedEffect(0, &m, nullptr);
  // GameInit again: the running effect stays but last_id is -1.
  effects_->GameInit();
  effects_->Tick(100);
  EXPECT_TRUE(EmitterOf(0).particles.empty());
  // 100 particles a second is one every 10 ms, so the tick of 100 ms makes 10. The placed effect
  // has no id to wait for and gets them, while the running one has id 0 with last_id at -1 and
  // gets none.
  EXPECT_EQ(effects_->Placed()[0]->emitters[0]->particles.size(), 10u);
}

// ---- effects.bin ----

TEST_F(EffectsTest, MissionEffectsPlaceTheirTypesAndReportDamage) {
  Start({Type({Element("flame", {Record(100)})})});
  Y3D_frame* mount = driver_->CreateFrame(Y3DFRAME_DUMMY);
  mount->SetName("mount");
  mount->LinkTo(scene_->GetPrimarySector());
  // The sector holds the linked frame, so the test can give up its own reference here and still
  // use the pointer below.
  mount->Release();
  S_placed_effect_def a;
  a.matrix.SetPos({5, 0, 0});
  S_placed_effect_def b;
  b.frame = "mount";
  S_placed_effect_def bad_type;
  bad_type.type = 9;
  Write("missions\\m\\effects.bin", WriteMissionEffects({a, b, bad_type}));
  effects_->LoadMissionEffects("m");
  ASSERT_EQ(effects_->PlacedCount(), 2u);
  EXPECT_EQ(effects_->Placed()[0]->position, S_vector(5, 0, 0));
  EXPECT_EQ(effects_->Placed()[0]->direction, S_vector(0, 1, 0));
  EXPECT_EQ(effects_->Placed()[1]->parent.Get(), mount);
  EXPECT_TRUE(
      debug_log::Contains("C_effects::LoadMissionEffects(missions\\m\\effects.bin): 2 "
                          "placed effects"));

  struct Case {
    std::vector<uint8_t> file;
    const char* text;
    size_t placed;
  };
  C_chunk_writer other_root;
  other_root.Begin(101);
  C_chunk_writer bad_child;
  bad_child.Begin(kChunkPlacedEffects);
  bad_child.Begin(kChunkPlacedEffect);
  // Elements 0, 5, 10 and 15 of the 4 x 4 matrix are 1, which makes the identity. With type number
  // 0 after it this child is complete and gets placed. The unknown chunk 1001 then ends the
  // loading with an error, but the effect placed before it stays, hence the expected count of 1.
  for (int i = 0; i < 16; ++i) bad_child.Out().F32(i % 5 == 0 ? 1.0f : 0.0f);
  bad_child.Out().U32(0);
  bad_child.End();
  bad_child.Begin(1001);
  bad_child.End();
  bad_child.Begin(kChunkPlacedEffect);
  bad_child.End();
  C_chunk_writer short_child;
  short_child.Begin(kChunkPlacedEffects);
  short_child.Begin(kChunkPlacedEffect);
  // These 4 bytes are too few for the 16 floats and the type number, 68 bytes in all, so nothing
  // is placed.
  short_child.Out().U32(0);
  for (Case c : {Case{other_root.Take(), "Effects.bin - Error: different versions", 0},
                 Case{bad_child.Take(), "Effects.bin - Error: error in chunks..", 1},
                 Case{short_child.Take(), "Effects.bin - Error: error in chunks..", 0}}) {
    // Effects placed by the case before are removed so that PlacedCount starts from 0, and the log
    // is cleared because two of the cases expect the same text.
    effects_->GameDone();
    effects_->GameInit();
    debug_log::Clear();
    Write("missions\\m\\effects.bin", c.file);
    effects_->LoadMissionEffects("m");
    EXPECT_TRUE(debug_log::Contains(c.text)) << c.text;
    const auto& lines = debug_log::Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(c.text) != std::string::npos)
        EXPECT_EQ(debug_log::Levels()[i], LogLevel::kError) << c.text;
    EXPECT_EQ(effects_->PlacedCount(), c.placed) << c.text;
  }
  // A mission without the file places no effects, which is no error.
  debug_log::Clear();
  effects_->LoadMissionEffects("none");
  EXPECT_TRUE(debug_log::Contains(
      "C_effects::LoadMissionEffects(missions\\none\\effects.bin): no file, the mission places no "
      "effects"));
  EXPECT_EQ(debug_log::Levels().back(), LogLevel::kInfo);
}

// ---- emitters ----

TEST_F(EffectsTest, ARateOfTenEmitsOnTheThirdFrameOfFortyMilliseconds) {
  S_effect_element* e = Element("flame", {Record(5000)});
  e->rate = 10;
  e->loops = -1;
  Start({Type({e})});
  const int32_t id = Emit(0);
  S_effect_emitter& em = EmitterOf(id);
  std::vector<size_t> counts;
  for (int f = 0; f < 3; ++f) {
    effects_->Tick(40);
    counts.push_back(em.particles.size());
  }
  // At 10 a second one particle is due every 100 ms. The ticks bring the accumulator to 40, 80 and
  // 120; the third passes 100, spawns one particle and keeps the 20 left over for the next.
  EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 1}));
  EXPECT_EQ(em.accumulator, 20);
}

TEST_F(EffectsTest, ABurstSpawnsOnceAndIsNotMovedOnItsFirstTick) {
  S_effect_element* e = Element("flame", {Record(1000)});
  e->burst = 5;
  e->velocity_base = {0, 10, 0};
  Start({Type({e})});
  const int32_t id = Emit(0);
  S_effect_emitter& em = EmitterOf(id);
  effects_->Tick(40);
  ASSERT_EQ(em.particles.size(), 5u);
  for (S_particle* p : em.particles) EXPECT_EQ(p->visual->pos, S_vector(1, 2, 3));
  effects_->Tick(40);
  EXPECT_EQ(em.particles.size(), 5u);
  // The second tick moves the particle by 10 * 0.04 = 0.4 from y = 2. The default gravity of 9.8
  // plays no part in a record with flags 0, as it would shift y by more than the tolerance.
  EXPECT_NEAR(em.particles[0]->visual->pos.y, 2.4f, 1e-5f);
}

TEST_F(EffectsTest, LoopsRunTheirCyclesAndForeverNeverEnds) {
  struct Case {
    float loops;
    int cycles;  // bursts seen in 40 frames; 0: still running after them
  };
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{-1, 0}}) {
    S_effect_element* e = Element("flame", {Record(20)});
    e->burst = 1;
    e->loops = c.loops;
    Start({Type({e})});
    const int32_t id = Emit(0);
    // ParticlesSpawned is a running total, so only the difference counts, and with a burst of 1 it
    // equals the number of cycles. A loops value of 0 runs one cycle, the same as 1, while -1 runs
    // on.
    const uint64_t before = ParticlesSpawned();
    for (int f = 0; f < 40 && effects_->IsActive(id); ++f) effects_->Tick(40);
    if (c.cycles == 0) {
      EXPECT_TRUE(effects_->IsActive(id));
    } else {
      EXPECT_FALSE(effects_->IsActive(id)) << c.loops;
      EXPECT_EQ(ParticlesSpawned() - before, static_cast<uint64_t>(c.cycles)) << c.loops;
    }
  }
}

TEST_F(EffectsTest, AParticlePassesThroughEveryStageAndEndsWithTheLast) {
  S_effect_element* e = Element("flame", {Record(100), Record(100), Record(100)});
  e->burst = 1;
  Start({Type({e})});
  const int32_t id = Emit(0);
  S_effect_emitter& em = EmitterOf(id);
  std::vector<int32_t> stages;
  // The first tick spawns the particle without ageing it. Its ages after the ticks are then 0, 50,
  // 100, 150, 200, 250 and 300 ms, which gives stages 0, 0, 1, 1, 2, 2 and the end at 300. The
  // effect stops in that same tick, so the loop leaves before its eighth round.
  for (int f = 0; f < 8 && effects_->IsActive(id); ++f) {
    effects_->Tick(50);
    stages.push_back(em.particles.empty() ? -1 : em.particles[0]->stage);
  }
  // Frame 1 spawns; 100 ms a stage.
  EXPECT_EQ(stages, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, -1}));
  EXPECT_FALSE(effects_->IsActive(id));
}

TEST_F(EffectsTest, AStageDirectionNearTheVelocitySnapsAndAFarOneTurns) {
  // The direction of stage 1 lies 15 degrees from the velocity (0, 0, 4), inside the 18 that snap;
  // that of stage 2 is far outside. A snap takes over the direction and keeps the speed, so y
  // becomes 4 * sin(15 degrees), about 1.04, and the length stays 4.
  const float near = 15.0f * 3.14159265f / 180.0f;
  S_effect_element* e =
      Element("flame", {Record(1000), Record(1000, 0, {0, std::sin(near), std::cos(near)}),
                        Record(1000, 0, {1, 0, 0})});
  e->burst = 1;
  e->velocity_base = {0, 0, 4};
  Start({Type({e})});
  const int32_t id = Emit(0);
  effects_->Tick(40);
  S_particle& p = *EmitterOf(id).particles.at(0);
  EXPECT_EQ(p.turning, 0);
  effects_->Tick(1000);  // to stage 1: within 18 degrees, snapped at once
  ASSERT_EQ(p.stage, 1);
  EXPECT_EQ(p.turning, 0);
  EXPECT_NEAR(p.velocity.y, 4 * std::sin(near), 1e-4f);
  EXPECT_NEAR(p.velocity.Length(), 4.0f, 1e-4f);
  effects_->Tick(1000);  // to stage 2: 75 degrees away, turned over the stage
  ASSERT_EQ(p.stage, 2);
  EXPECT_EQ(p.turning, 1);
  effects_->Tick(500);
  EXPECT_NEAR(p.velocity.Length(), 4.0f, 1e-3f);
  // Half of stage 2 has passed, so the velocity is only partly turned towards x and has not
  // reached the full 4.
  EXPECT_GT(p.velocity.x, 0.5f);
  EXPECT_LT(p.velocity.x, 4.0f);
}

TEST_F(EffectsTest, OpacityStaysInItsRangeAndScaleTargetsStopAtZero) {
  S_particle_record* r = Record(100);
  r->opacity_base = 3.0f;  // clamped to 1
  r->scale_base = {-2, 1, -1};
  S_particle_record* instant = Record(0);  // no time: the targets at once
  instant->opacity_base = -1.0f;
  instant->scale_base = {0.5f, -3, 2};
  S_effect_element* e = Element("flame", {r, instant, Record(1000)});
  e->burst = 1;
  e->opacity_base = 0.5f;
  Start({Type({e})});
  const int32_t id = Emit(0);
  effects_->Tick(40);
  S_particle& p = *EmitterOf(id).particles.at(0);
  // The opacity goes from 0.5 to the clamped 1 in 0.1 s, a rate of 5. The scale starts at 1 on
  // each axis: the targets -2 and -1 are raised to 0, giving -1 / 0.1 = -10, and the y target of 1
  // is already met.
  EXPECT_FLOAT_EQ(p.opacity_rate, 5.0f);
  EXPECT_EQ(p.scale_rate, S_vector(-10, 0, -10));
  for (int f = 0; f < 4; ++f) {
    effects_->Tick(40);
    EXPECT_GE(p.visual->GetAlpha(), 0.0f);
    EXPECT_LE(p.visual->GetAlpha(), 1.0f);
  }
  ASSERT_EQ(p.stage, 2);  // stage 1 lasted nothing: its targets were taken at once
  EXPECT_FLOAT_EQ(p.visual->GetAlpha(), 0.0f);
  EXPECT_EQ(p.visual->scale, S_vector(0.5f, 0, 2));
  // Dividing by the life of 0 in stage 1 would leave a rate that is infinite or not a number.
  EXPECT_TRUE(std::isfinite(p.opacity_rate));
}

TEST_F(EffectsTest, ParentSpaceFlagsTurnWhatTheySayAndNothingElse) {
  struct Case {
    uint32_t flags;
    uint8_t follow_direction, follow_position;
    bool zero_velocity;
  };
  // Each case becomes the type with the same index, and want_pos and want_velocity below follow
  // that order too. Elements that use the emit direction get no velocity_base, so that the whole
  // velocity comes from the direction.
  const std::vector<Case> cases = {{0, 0, 0, false},
                                   {0, 0, 1, false},
                                   {kElementParentSpawn, 0, 0, false},
                                   {kElementParentVelocity, 0, 0, false},
                                   {kElementUseDirection, 0, 0, true},
                                   {kElementUseDirection, 1, 0, true}};
  std::vector<S_effect_type*> types;
  for (const Case& c : cases) {
    S_effect_element* e = Element("flame", {Record(1000)});
    e->burst = 1;
    e->flags = c.flags;
    e->spawn_offset = {0, 0, 1};
    if (!c.zero_velocity) e->velocity_base = {0, 0, 2};
    S_effect_type* t = Type({e});
    t->offset = {0, 1, 0};
    t->direction_follows_frame = c.follow_direction;
    t->position_follows_frame = c.follow_position;
    types.push_back(t);
  }
  Start(types);
  Y3D_frame* mount = driver_->CreateFrame(Y3DFRAME_DUMMY);
  mount->LinkTo(scene_->GetPrimarySector());
  mount->Release();
  SetFramePos(mount, {10, 0, 0});
  SetFrameRot(mount, S_quat::Make(S_vector(0, 1, 0), 1.5707964f));
  mount->Update();
  const S_matrix w = mount->GetWorldMatrix();
  auto turned = [&](S_vector v) { return v.RotateByMatrix(w); };
  const S_vector pos(1, 2, 3), offset(0, 1, 0), spawn(0, 0, 1);
  // The matrix w turns by 90 degrees about y and also moves by 10 in x, while turned leaves out
  // the move. Following the position puts pos through the full matrix but only turns the offset,
  // and kElementParentSpawn turns just the spawn offset. Having a parent changes nothing by
  // itself, as case 0 shows.
  const std::vector<S_vector> want_pos = {
      pos + offset + spawn,         turned(offset) + pos * w + spawn,
      pos + offset + turned(spawn), pos + offset + spawn,
      pos + offset + spawn,         pos + offset + spawn};
  const std::vector<S_vector> want_velocity = {{0, 0, 2},         {0, 0, 2}, {0, 0, 2},
                                               turned({0, 0, 2}), {0, 0, 1}, turned({0, 0, 1})};
  for (size_t i = 0; i < cases.size(); ++i) {
    const int32_t id = Emit(static_cast<uint32_t>(i), 0, mount);
    effects_->Tick(40);
    const S_particle& p = *EmitterOf(id).particles.at(0);
    const S_vector at = p.visual->GetWorldPos();
    EXPECT_LT((at - want_pos[i]).Length(), 1e-4f) << i;
    EXPECT_LT((p.velocity - want_velocity[i]).Length(), 1e-4f) << i;
  }
}

TEST_F(EffectsTest, HugeRatesBurstsAndTimesNeitherStallNorOverflow) {
  S_effect_element* burst = Element("flame", {Record(1000)});
  burst->burst = 0xFFFFFFFFu;
  S_effect_element* rate = Element("smoke", {Record(1000)});
  rate->rate = 1e30f;
  rate->sustain = std::numeric_limits<float>::quiet_NaN();
  rate->loops = 1e20f;
  rate->delay = -1e20f;
  Start({Type({burst, rate})});
  const int32_t id = Emit(0);
  // Six ticks of 83 ms make 498 ms, less than the life of 1000, so no particle has ended and the
  // counts show the limits alone. The burst is cut to the limit for one tick and the rest is not
  // made up later, while the high rate goes on until the emitter is full. A sustain that is not a
  // number becomes 0.
  for (int f = 0; f < 6; ++f) effects_->Tick(83);
  EXPECT_EQ(EmitterOf(id, 0).particles.size(), kMaxParticleSpawnsPerTick);
  EXPECT_EQ(EmitterOf(id, 1).particles.size(), kMaxEmitterParticles);
  EXPECT_EQ(EmitterOf(id, 1).sustain, 0);
  EXPECT_EQ(EmitterOf(id, 1).loops, INT32_MAX);
}

TEST_F(EffectsTest, StoppedEffectsGoBackToThePoolsAndARemovedParentLeavesNothingBehind) {
  S_effect_element* e = Element("flame", {Record(1000), Record(1000)});
  e->burst = 3;
  Start({Type({e})});
  Y3D_frame* mount = driver_->CreateFrame(Y3DFRAME_DUMMY);
  mount->LinkTo(scene_->GetPrimarySector());
  const int32_t id = Emit(0, 0, mount);
  effects_->Tick(40);
  effects_->Stop(id);
  // One effect with one element, two records and a burst of 3 gives back one instance, one
  // emitter, two stages and three particles. These exact numbers need pools that were empty
  // before.
  const S_effect_pool_counts pooled = EffectPoolCounts();
  EXPECT_EQ(pooled.instances, 1u);
  EXPECT_EQ(pooled.emitters, 1u);
  EXPECT_EQ(pooled.stages, 2u);
  EXPECT_EQ(pooled.particles, 3u);
  // Emitting again takes everything from the pools.
  const int32_t again = Emit(0, 0, mount);
  effects_->Tick(40);
  EXPECT_EQ(EffectPoolCounts().particles, 0u);
  EXPECT_EQ(EffectPoolCounts().instances, 0u);
  // The parent goes away: the effect goes on without it.
  mount->LinkTo(nullptr);
  // With the link gone this drops the last reference, so the frame is destroyed and the effect's
  // parent handle has to turn null before the next tick.
  mount->Release();
  EXPECT_EQ(effects_->Find(again)->parent.Get(), nullptr);
  effects_->Tick(40);
  effects_->GameDone();
  EXPECT_EQ(EffectPoolCounts().particles, 0u);
  EXPECT_EQ(effects_->RunningCount(), 0u);
}

}  // namespace
