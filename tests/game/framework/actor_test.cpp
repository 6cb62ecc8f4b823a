// The actor base: life flags, modes, frame binding through the user-word
// cell, the save blob, actor references and frame tags.
#include "game/framework/actor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/human/human.h"
#include "game/presentation/recorder.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"
#include "tests/support/car_model.h"
#include "tests/support/world_fixture.h"

namespace {

struct Releaser {
  void operator()(C_actor* a) const { a->Release(); }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

class CountingActor : public C_actor {
public:
  void Update(int32_t) override { ++updates; }
  void UpdateLate(int32_t) override { ++lates; }
  void UpdateAlt(int32_t) override { ++alts; }
  void OnDeath() override { ++deaths; }
  int updates = 0, lates = 0, alts = 0, deaths = 0;
};

class ActorTest : public fixtures::WorldTest {};

TEST_F(ActorTest, OnDeathRunsOnceInTheFirstTickAfterTheActorStoppedBeingAlive) {
  Owned<CountingActor> a(new CountingActor);
  a->GameInit();
  ASSERT_TRUE(a->IsAlive());
  struct Step {
    bool kill;        // clear alive before the tick
    int want_deaths;  // after the tick
  } steps[] = {{false, 0}, {true, 1}, {false, 1}, {true, 1}, {false, 1}};
  for (const Step& s : steps) {
    if (s.kill) a->alive = 0;
    a->Tick(16);
    EXPECT_EQ(a->deaths, s.want_deaths);
  }
  EXPECT_TRUE(a->IsDead());
  EXPECT_FALSE(a->IsAlive());
  EXPECT_EQ(a->updates, 5);
  EXPECT_EQ(a->lates, 5);
}

TEST_F(ActorTest, TickChoosesTheUpdateByAlternateByteAndReplayFlags) {
  struct Case {
    uint8_t alt;
    uint32_t rec_flags;
    int updates, alts;
  } cases[] = {
      {0, 0, 1, 0},
      {1, 0, 0, 1},
      {0, kRecReplaying, 0, 0},
      {1, kRecReplayRequested, 0, 0},
      {0, kRecRecording | kRecRegistered, 1, 0},
  };
  for (const Case& c : cases) {
    Owned<CountingActor> a(new CountingActor);
    a->GameInit();
    a->alt_update = c.alt;
    a->rec_flags = c.rec_flags;
    a->Tick(10);
    EXPECT_EQ(a->updates, c.updates);
    EXPECT_EQ(a->alts, c.alts);
    EXPECT_EQ(a->lates, 1);  // always
    a->rec_flags = 0;
  }
}

TEST_F(ActorTest, TickTellsWhetherModelsAndVisualsLieInTheCurrentSector) {
  // Only models and visuals are placed by sector; other frames always count
  // as in the current one.
  Y3D_frame* here = AddFrame(Y3DFRAME_SECTOR, "here");
  Y3D_frame* there = AddFrame(Y3DFRAME_SECTOR, "there");
  g_game->SetCurrentSector(here);
  struct Case {
    uint32_t kind;
    Y3D_frame* sector;
    uint8_t want;
  } cases[] = {
      {Y3DFRAME_MODEL, here, 1},   {Y3DFRAME_MODEL, there, 0}, {Y3DFRAME_VISUAL, here, 1},
      {Y3DFRAME_VISUAL, there, 0}, {Y3DFRAME_DUMMY, there, 1},
  };
  for (const Case& c : cases) {
    Y3D_frame* holder = AddFrame(Y3DFRAME_DUMMY, "holder", c.sector);
    Owned<C_actor> a(new C_actor);
    ASSERT_TRUE(
        a->SetFrame(AddFrame(c.kind, "thing", holder)));  // the sector of an ancestor counts
    a->GameInit();
    a->in_current_sector = 1 - c.want;
    a->Tick(10);
    EXPECT_EQ(a->in_current_sector, c.want) << c.kind;
    a->GameDone();
  }
  g_game->SetCurrentSector(nullptr);
}

TEST_F(ActorTest, SetModeIsIgnoredInMode2UntilUnlockMode) {
  Owned<C_actor> a(new C_actor);
  struct Step {
    int op;  // 0 SetMode(arg), 1 UnlockMode
    int32_t arg;
    int32_t want_mode;
    uint8_t want_flag;
  } steps[] = {
      {0, 0, 0, 0},                              // no change: no flag
      {0, 1, 1, 1}, {0, 2, 2, 1}, {0, 1, 2, 0},  // held
      {0, 0, 2, 0}, {1, 0, 0, 1},                // unlock
      {1, 0, 0, 0},                              // not held: nothing
      {0, 1, 1, 1},
  };
  for (const Step& s : steps) {
    mission->modes_changed = 0;
    if (s.op == 0)
      a->SetMode(s.arg);
    else
      a->UnlockMode();
    EXPECT_EQ(a->GetMode(), s.want_mode);
    EXPECT_EQ(mission->modes_changed, s.want_flag);
  }
}

TEST_F(ActorTest, RecordRequestsBecomeActiveOnCommit) {
  Owned<C_actor> a(new C_actor);
  a->RequestRecord(true);
  a->RequestReplay(true);
  EXPECT_EQ(a->rec_flags, kRecRecordRequested | kRecReplayRequested);
  a->CommitRecState();
  EXPECT_EQ(a->rec_flags, kRecRecording | kRecReplaying);
  a->RequestReplay(true);  // already replaying: unchanged
  a->RequestRecord(true);
  EXPECT_EQ(a->rec_flags, kRecRecording | kRecReplaying);
  a->RequestRecord(false);
  a->RequestReplay(false);
  EXPECT_EQ(a->rec_flags, 0u);
  EXPECT_TRUE(a->RecRegister());
  EXPECT_EQ(a->rec_flags, kRecRegistered);
  ASSERT_NE(a->track, nullptr);
  EXPECT_EQ(a->track->entry_size[1], 92u);
}

TEST_F(ActorTest, AFrameOwnedByAnotherActorIsRefused) {
  Y3D_frame* frame = AddFrame(Y3DFRAME_DUMMY, "crate");
  Owned<C_actor> owner(new C_actor);
  ASSERT_TRUE(owner->SetFrame(frame));
  owner->GameInit();
  ASSERT_EQ(GetFrameActor(frame), owner.get());
  EXPECT_EQ(owner->owns_user_data, 1);

  Owned<C_actor> other(new C_actor);
  int32_t id_before = other->GetId();
  int32_t counter_before = g_game->GetActorIdCounter();
  EXPECT_FALSE(other->SetFrame(frame));
  EXPECT_FALSE(other->SetFrame(nullptr));
  EXPECT_EQ(other->GetFrame(), nullptr);
  EXPECT_EQ(other->GetId(), id_before);
  EXPECT_EQ(g_game->GetActorIdCounter(), counter_before);
  EXPECT_EQ(GetFrameActor(frame), owner.get());

  // Binding takes the next id; a frame whose cell names the actor itself is
  // taken again.
  EXPECT_TRUE(owner->SetFrame(frame));
  EXPECT_EQ(owner->GetId(), counter_before + 1);
  owner->GameDone();
  EXPECT_EQ(frame->GetUserData(), nullptr);  // GameDone freed the cell it made
}

TEST_F(ActorTest, GameInitLeavesACellOfAnotherActorAlone) {
  Y3D_frame* frame = AddFrame(Y3DFRAME_DUMMY, "shared");
  Owned<C_actor> first(new C_actor);
  LinkFrameToActor(frame, first.get());
  Owned<C_actor> second(new C_actor);
  second->frame = frame;  // as a subclass that shares its owner's frame
  second->GameInit();
  EXPECT_EQ(second->owns_user_data, 0);
  second->GameDone();
  EXPECT_EQ(GetFrameActor(frame), first.get());
  second->frame = nullptr;
  UnlinkFrameActor(frame);
}

TEST_F(ActorTest, SetFrameHidesTheTargetJointsAndActivates) {
  Y3D_frame* body = AddFrame(Y3DFRAME_DUMMY, "body");
  Y3D_frame* target_e = AddFrame(Y3DFRAME_JOINT, "targetE", body);
  Y3D_frame* target_n = AddFrame(Y3DFRAME_JOINT, "targetN", body);
  Owned<C_actor> a(new C_actor);
  a->mode = kModeIdle;
  a->owns_frame = 1;
  ASSERT_TRUE(a->SetFrame(body));
  EXPECT_FALSE(target_e->IsOn());
  EXPECT_FALSE(target_n->IsOn());
  EXPECT_EQ(a->GetMode(), kModeActive);
  EXPECT_EQ(a->owns_frame, 0);
}

TEST_F(ActorTest, GameDonePutsTheFrameBackWhereGameInitFoundIt) {
  Y3D_frame* room = AddFrame(Y3DFRAME_DUMMY, "room");
  Y3D_frame* lamp = AddFrame(Y3DFRAME_DUMMY, "lamp", room);
  SetFramePos(lamp, S_vector(1, 2, 3));
  lamp->SetOn(false);
  lamp->Update();
  Owned<C_actor> a(new C_actor);
  ASSERT_TRUE(a->SetFrame(lamp));
  a->GameInit();
  EXPECT_EQ(a->GetPos(), S_vector(1, 2, 3));
  EXPECT_EQ(a->init_parent, room);
  EXPECT_EQ(a->IsTransient(), true);  // a plain actor

  lamp->LinkTo(scene->GetPrimarySector());
  SetFramePos(lamp, S_vector(9, 9, 9));
  lamp->SetOn(true);
  a->GameDone();
  EXPECT_EQ(lamp->GetParent(), room);
  EXPECT_EQ(lamp->GetPos(), S_vector(1, 2, 3));
  EXPECT_FALSE(lamp->IsOn());
}

TEST_F(ActorTest, GameInitFilesFramesInTheirSectors) {
  // A car below a frame that is not a sector goes to the primary sector; a
  // model below a non-sector frame goes to its nearest sector; plain actors
  // and weapon triggers stay where they are.
  struct Case {
    int32_t type;
    uint32_t kind;
    bool moves;
  } cases[] = {
      {kActorCar, Y3DFRAME_MODEL, true},
      {kActorBox, Y3DFRAME_MODEL, true},
      {kActorBox, Y3DFRAME_DUMMY, false},
      {kActorPlain, Y3DFRAME_MODEL, false},
      {kActorWeaponTrigger, Y3DFRAME_MODEL, false},
  };
  for (const Case& c : cases) {
    Y3D_frame* holder = AddFrame(Y3DFRAME_DUMMY, "holder");
    SetFramePos(holder, S_vector(10, 0, 0));
    holder->Update();
    Y3D_frame* f = AddFrame(c.kind, "thing", holder);
    SetFramePos(f, S_vector(1, 0, 0));
    f->Update();
    Owned<C_actor> a(new C_actor);
    a->type = c.type;
    ASSERT_TRUE(a->SetFrame(f));
    a->GameInit();
    EXPECT_EQ(f->GetParent() != holder, c.moves) << c.type << " " << c.kind;
    if (c.moves) {
      EXPECT_EQ(f->GetParent(), scene->GetPrimarySector());
    }
    EXPECT_EQ(f->GetWorldPos(), S_vector(11, 0, 0));  // world place kept
    // A car is moved before its initial parent is taken, so it stays filed.
    Y3D_frame* initial = c.type == kActorCar ? scene->GetPrimarySector() : holder;
    EXPECT_EQ(a->init_parent, initial);
    a->GameDone();
    EXPECT_EQ(f->GetParent(), initial);
  }
}

TEST_F(ActorTest, ActorWithoutFrameKeepsItsStoredPlacement) {
  Owned<C_actor> a(new C_actor);
  a->pos = S_vector(5, 5, 5);
  a->GameInit();
  S_vector p, d;
  a->GetWorldPos(&p);
  a->GetWorldDir(&d);
  EXPECT_EQ(p, S_vector(0, 0, 0));
  EXPECT_EQ(d, S_vector(0, 0, 1));
  std::vector<S_vector2> outline;
  EXPECT_FALSE(a->GetObstacleOutline(outline, nullptr));
}

// The global list: the last actor takes the place of one that goes, and the
// look-ups still find every actor in its new place.
TEST_F(ActorTest, TheGlobalListFillsAGapWithItsLastActor) {
  const size_t base = g_actor_list.size();
  C_actor* a = new C_actor;
  C_actor* b = new C_actor;
  C_actor* c = new C_actor;
  C_actor* d = new C_actor;
  AddToActorList(b);  // listed already: nothing changes
  EXPECT_EQ(g_actor_list.size(), base + 4);
  b->Release();
  ASSERT_EQ(g_actor_list.size(), base + 3);
  EXPECT_EQ((std::vector<C_actor*>(g_actor_list.begin() + base, g_actor_list.end())),
            (std::vector<C_actor*>{a, d, c}));
  d->Release();
  EXPECT_EQ((std::vector<C_actor*>(g_actor_list.begin() + base, g_actor_list.end())),
            (std::vector<C_actor*>{a, c}));
  EXPECT_TRUE(IsLiveActor(a));
  EXPECT_TRUE(IsLiveActor(c));
  EXPECT_FALSE(IsLiveActor(b));
  EXPECT_FALSE(IsLiveActor(d));
  a->Release();
  c->Release();
  EXPECT_EQ(g_actor_list.size(), base);
}

TEST_F(ActorTest, DestructorUnlistsTheActorAndReleasesAnOwnedFrame) {
  Y3D_frame* frame = driver->CreateFrame(Y3DFRAME_DUMMY);
  frame->AddRef();  // the test's own look at it
  int32_t count = g_actor_count;
  C_actor* a = new C_actor;
  ASSERT_TRUE(a->SetFrame(frame));
  a->SetOwnsFrame(1);
  EXPECT_EQ(g_actor_count, count + 1);
  EXPECT_TRUE(IsLiveActor(a));
  a->ref_count = 2;
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->Release(), 0);
  EXPECT_FALSE(IsLiveActor(a));
  EXPECT_EQ(g_actor_count, count);
  EXPECT_EQ(frame->ref_count, 1);  // the actor's went with it; the test's is left
  frame->Release();
}

// ---- save blob ----

class ActorBlobTest : public fixtures::WorldTest {
protected:
  // A car model frame with two attached model frames.
  void BuildCar() {
    car_frame = AddFrame(Y3DFRAME_MODEL, "car01");
    fixtures::AddCarMarkers(car_frame);
    wheel = AddFrame(Y3DFRAME_MODEL, "wheel_l", car_frame);
    static_cast<Y3D_model*>(wheel)->SetFileName("Models\\wheel.y3d");
    wheel->SetScale(S_vector(1, 2, 3));
    SetFramePos(wheel, S_vector(0.5f, 0, -1));
    roof = AddFrame(Y3DFRAME_MODEL, "rack", car_frame);
    static_cast<Y3D_model*>(roof)->SetFileName("rack.y3d");  // no folder
    SetFrameRot(roof, S_quat::Make(S_vector(0, 1, 0), 0.5f));
    AddFrame(Y3DFRAME_DUMMY, "not_a_model", car_frame);
  }

  Y3D_frame* car_frame = nullptr;
  Y3D_frame* wheel = nullptr;
  Y3D_frame* roof = nullptr;
};

TEST_F(ActorBlobTest, BaseBlobIs13BytesForEveryActorButACarWithModels) {
  Y3D_frame* man = AddFrame(Y3DFRAME_MODEL, "man");
  AddFrame(Y3DFRAME_MODEL, "hat", man);  // a human's models are not stored
  Owned<C_human> human(new C_human);
  ASSERT_TRUE(human->SetFrame(man));
  human->GameInit();
  human->SetMode(kModeIdle);
  // The base part (a person appends its own after it).
  EXPECT_EQ(human->C_actor::GetSaveSize(), 13);
  ByteWriter w;
  ASSERT_TRUE(human->C_actor::SaveToBuffer(w));
  ASSERT_EQ(w.Size(), 13u);
  const auto& b = w.Data();
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], kModeIdle);
  EXPECT_EQ(b[2] | b[3] << 8 | b[4] << 16 | b[5] << 24, human->GetId());
  EXPECT_EQ(b[6], 1);  // alive
  EXPECT_EQ(b[7], 0);  // dead
  EXPECT_EQ(b[8], 1);  // frame on
  EXPECT_EQ(b[9] | b[10] | b[11] | b[12], 0);
  human->GameDone();

  // A car without a frame: the base part, the vehicle blob's head, the car block.
  Owned<C_car> bare(new C_car);
  EXPECT_EQ(bare->GetSaveSize(),
            13 + static_cast<int32_t>(C_vehicle::kStateHeadSize + kCarBlockSize));
}

TEST_F(ActorBlobTest, CarWithTwoModelChildrenSavesItsRecordsAndLoadsBack) {
  BuildCar();
  Owned<C_car> car(new C_car);
  ASSERT_TRUE(car->SetFrame(car_frame));
  car->GameInit();
  // The base part with the wheel's and the rack's records (last child first),
  // then the vehicle blob and the car block.
  const int32_t want = 13 + (9 + 7 + 5 + 46) + (8 + 4 + 5 + 46) +
                       static_cast<int32_t>(car->vehicle.GetStateSize() + kCarBlockSize);
  EXPECT_EQ(car->GetSaveSize(), want);
  ByteWriter w;
  ASSERT_TRUE(car->SaveToBuffer(w));
  ASSERT_EQ(static_cast<int32_t>(w.Size()), want);
  ByteReader peek(w.Data().data(), w.Size());
  peek.Skip(9);
  EXPECT_EQ(peek.U32(), 2u);
  EXPECT_EQ(peek.U16(), 8u);  // the rack comes first: "rack.y3d"
  int32_t saved_id = car->GetId();
  car->GameDone();

  // Load into a car on a fresh frame: the models come back below the frames
  // that carry the stored parent names.
  Y3D_frame* other_frame = AddFrame(Y3DFRAME_MODEL, "car02");
  fixtures::AddCarMarkers(other_frame);
  Owned<C_car> loaded(new C_car);
  ASSERT_TRUE(loaded->SetFrame(other_frame));
  ByteReader r(w.Data().data(), w.Size());
  ASSERT_TRUE(loaded->LoadFromBuffer(r));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(loaded->GetId(), saved_id);
  EXPECT_TRUE(loaded->IsAlive());
  std::vector<Y3D_frame*> got;
  for (Y3D_frame* c : car_frame->Children())
    if (c->GetType() == Y3DFRAME_MODEL && c != wheel && c != roof) got.push_back(c);
  ASSERT_EQ(got.size(), 2u);
  const auto& parts = static_cast<Y3D_model*>(other_frame)->Parts();
  EXPECT_EQ(parts.size(), 2u);
  Y3D_frame* w2 = got[0]->GetName() == std::string("wheel_l") ? got[0] : got[1];
  Y3D_frame* r2 = w2 == got[0] ? got[1] : got[0];
  EXPECT_STREQ(w2->GetName(), "wheel_l");
  EXPECT_STREQ(r2->GetName(), "rack");
  EXPECT_EQ(w2->scale, S_vector(1, 2, 3));
  EXPECT_EQ(w2->GetPos(), S_vector(0.5f, 0, -1));
  S_quat q = S_quat::Make(S_vector(0, 1, 0), 0.5f);
  EXPECT_NEAR(r2->rot.w, q.w, 1e-6f);
  EXPECT_NEAR(r2->rot.y, q.y, 1e-6f);
}

TEST_F(ActorBlobTest, LoadRefusesOtherVersionsAndDamagedBlobs) {
  BuildCar();
  Owned<C_car> car(new C_car);
  ASSERT_TRUE(car->SetFrame(car_frame));
  car->GameInit();
  ByteWriter w;
  car->SaveToBuffer(w);
  car->GameDone();
  std::vector<uint8_t> good = w.Data();

  Owned<C_car> target(new C_car);
  {
    std::vector<uint8_t> bad = good;
    bad[0] = 2;
    ByteReader r(bad.data(), bad.size());
    EXPECT_FALSE(target->LoadFromBuffer(r));
    EXPECT_EQ(r.Pos(), 0u);  // nothing read
    EXPECT_FALSE(target->IsAlive());
  }
  // Every truncation fails cleanly.
  for (size_t len = 0; len < good.size(); ++len) {
    ByteReader r(good.data(), len);
    EXPECT_FALSE(target->LoadFromBuffer(r)) << len;
  }
  // A record count beyond what the blob holds, and name lengths past its end.
  struct Patch {
    size_t at;
    uint8_t value;
  } patches[] = {{9, 0xff}, {12, 0x7f}, {13, 0xff}, {14, 0xff}};
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    bad[p.at] = p.value;
    ByteReader r(bad.data(), bad.size());
    EXPECT_FALSE(target->LoadFromBuffer(r)) << p.at;
  }
  // Seeded random damage: no crash, no read past the blob.
  GameSrand(7);
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bad = good;
    bad[GameRand() % bad.size()] = static_cast<uint8_t>(GameRand());
    bad[GameRand() % bad.size()] = static_cast<uint8_t>(GameRand());
    Owned<C_car> t(new C_car);
    ByteReader r(bad.data(), bad.size());
    t->LoadFromBuffer(r);
  }
}

TEST_F(ActorBlobTest, SavedIdIsTakenFromVersion3BlobsOnly) {
  const uint8_t blob[] = {3, 0, 0x78, 0x56, 0x34, 0x12, 1, 0, 1, 0, 0, 0, 0};
  Owned<C_actor> a(new C_actor);
  a->TakeSavedId(blob);
  EXPECT_EQ(a->GetId(), 0x12345678);
  const uint8_t old[] = {2, 0, 1, 0, 0, 0};
  a->TakeSavedId(old);
  a->TakeSavedId(std::span<const uint8_t>(blob, 4));
  EXPECT_EQ(a->GetId(), 0x12345678);
}

// ---- actor references ----

TEST_F(ActorTest, ActorReferencesWriteNamesAndReadBackTheListedActor) {
  Y3D_frame* named = AddFrame(Y3DFRAME_DUMMY, "door7");
  Y3D_frame* unnamed = AddFrame(Y3DFRAME_DUMMY, "");
  Owned<C_actor> a(new C_actor);
  ASSERT_TRUE(a->SetFrame(named));
  Owned<C_actor> b(new C_actor);
  ASSERT_TRUE(b->SetFrame(unnamed));
  Owned<C_actor> no_frame(new C_actor);

  struct Case {
    const C_actor* actor;
    int32_t size;
    const C_actor* reads_back;
  } cases[] = {{nullptr, 8, nullptr},
               {no_frame.get(), 8, nullptr},
               {b.get(), 8, nullptr},
               {a.get(), 14, a.get()}};
  for (const Case& c : cases) {
    EXPECT_EQ(ActorRefSize(c.actor), c.size);
    ByteWriter w;
    EXPECT_TRUE(WriteActorRef(w, c.actor));
    ASSERT_EQ(static_cast<int32_t>(w.Size()), c.size);
    if (c.size == 8) {
      for (uint8_t byte : w.Data()) EXPECT_EQ(byte, 0);
    }
    w.U8(0xAA);  // what follows in the blob
    ByteReader r(w.Data().data(), w.Size());
    EXPECT_EQ(ReadActorRef(r), c.reads_back);
    EXPECT_EQ(r.Pos(), static_cast<size_t>(c.size));
  }

  // The type must match too; an actor that is gone reads back as none.
  ByteWriter w;
  WriteActorRef(w, a.get());
  std::vector<uint8_t> bytes = w.Data();
  bytes[4] = 4;
  ByteReader r1(bytes.data(), bytes.size());
  EXPECT_EQ(ReadActorRef(r1), nullptr);
  a.reset();
  ByteReader r2(w.Data().data(), w.Size());
  EXPECT_EQ(ReadActorRef(r2), nullptr);
}

TEST_F(ActorTest, DamagedActorReferencesReadNothingPastTheBlob) {
  Y3D_frame* named = AddFrame(Y3DFRAME_DUMMY, "door7");
  Owned<C_actor> a(new C_actor);
  ASSERT_TRUE(a->SetFrame(named));
  // A length past the end; an unterminated name (the stored length counts no
  // terminator) is cut at the length and still finds the actor.
  const uint8_t past_end[] = {200, 0, 0, 0, 1, 0, 0, 0, 'd', 'o'};
  ByteReader r1(past_end, sizeof(past_end));
  EXPECT_EQ(ReadActorRef(r1), nullptr);
  EXPECT_FALSE(r1.Ok());
  const uint8_t unterminated[] = {5, 0, 0, 0, 1, 0, 0, 0, 'd', 'o', 'o', 'r', '7'};
  ByteReader r2(unterminated, sizeof(unterminated));
  EXPECT_EQ(ReadActorRef(r2), a.get());
  for (size_t len = 0; len < 8; ++len) {
    ByteReader r(unterminated, len);
    EXPECT_EQ(ReadActorRef(r), nullptr);
  }
}

TEST_F(ActorTest, FrameTagsReplaceAndRemove) {
  Y3D_frame* f1 = AddFrame(Y3DFRAME_DUMMY, "a");
  Y3D_frame* f2 = AddFrame(Y3DFRAME_DUMMY, "b");
  Y3D_frame* f3 = AddFrame(Y3DFRAME_DUMMY, "c");
  SetFrameTag(f1, 10.0f);
  SetFrameTag(f2, 2.0f);
  SetFrameTag(f3, 3.0f);
  SetFrameTag(f1, 5.0f);
  ASSERT_EQ(g_frame_tags.size(), 3u);
  EXPECT_EQ(g_frame_tags[0].value, 5.0f);
  RemoveFrameTag(f1);
  RemoveFrameTag(f1);
  ASSERT_EQ(g_frame_tags.size(), 2u);
  EXPECT_EQ(g_frame_tags[0].frame, f3);  // the last pair took its place
  EXPECT_EQ(g_frame_tags[1].frame, f2);
}

TEST_F(ActorTest, PlainActorsResetTheirVisualsAtGameInit) {
  Y3D_frame* root = AddFrame(Y3DFRAME_DUMMY, "sign");
  auto* v1 = static_cast<Y3D_visual*>(AddFrame(Y3DFRAME_VISUAL, "v1", root));
  auto* v2 = static_cast<Y3D_visual*>(AddFrame(Y3DFRAME_VISUAL, "v2", v1));
  v1->SetDrawWord(7);
  v2->SetDrawWord(7);
  v1->SetReceiveMarks(1);
  v2->SetReceiveMarks(1);
  Owned<C_actor> a(new C_actor);
  ASSERT_TRUE(a->SetFrame(root));
  a->GameInit();
  EXPECT_EQ(v1->GetDrawWord(), 0u);
  EXPECT_EQ(v2->GetDrawWord(), 0u);
  EXPECT_EQ(v1->GetReceiveMarks(), 0u);
  EXPECT_EQ(v2->GetReceiveMarks(), 0u);
  a->GameDone();
}

}  // namespace
