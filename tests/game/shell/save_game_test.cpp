#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/city/traffic_car.h"
#include "game/framework/actor.h"
#include "game/framework/car_index.h"
#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/resource_cache.h"
#include "game/framework/save_stream.h"
#include "game/framework/table_writer.h"
#include "game/human/player.h"
#include "game/objects/detector.h"
#include "game/script/program.h"
#include "game/vehicle/car.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/message_box.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_writer.h"
#include "tests/support/car_model.h"
#include "tests/support/data_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/global_state_fixture.h"
#include "tests/support/scene_builder.h"
#include "tests/support/temp_program_folder.h"

namespace {

// An actor of a real class with a state of its own after the base blob: a
// counter that every update moves on.
template <class Base>
class C_counting : public Base {
public:
  int32_t GetSaveSize() override { return C_actor::GetSaveSize() + 4; }
  bool SaveToBuffer(ByteWriter& out) override {
    if (!C_actor::SaveToBuffer(out)) return false;
    out.S32(value);
    return true;
  }
  bool LoadFromBuffer(ByteReader& in) override {
    if (!C_actor::LoadFromBuffer(in)) return false;
    value = in.S32();
    return in.Ok();
  }
  void Update(int32_t dt_ms) override { value += dt_ms; }
  // A car is driven (not parked fresh, a driver in), so it stays active and
  // is ticked every frame.
  void UpdateLate(int32_t dt_ms) override {
    if constexpr (std::is_base_of_v<C_car, Base>) {
      this->drive.freshly_initialised = 0;
      this->vehicle.controls.driver_present = 1;
    }
    Base::UpdateLate(dt_ms);
  }

  int32_t value = 0;
};

class SaveGameTest : public fixtures::GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    ASSERT_TRUE(dir.Files().CreateFolder("savegame"));
    boxes.SetEcho(false);
    SetMessageBoxes(&boxes);
    // Data: two models and an item table whose row 3 is a weapon.
    dtaResetAll();
    dtaSetDataRoot(data.Str());
    for (const char* model : {"Models/colt.y3d", "Models/van.y3d"}) {
      Y3D_writer w("model");
      w.Root().Frame("dummy", "grip").Pos({0, 0.1f, 0});
      fixtures::WriteCarMarkers(w.Root());
      data.Write(model, w.Text());
    }
    g_model_cache.AddDir("Models");
    std::vector<C_record_builder> items(4, C_record_builder(kItemRecordSize));
    items[3].Text(item_field::kModelName, item_field::kModelNameWidth, "colt.y3d");
    g_item_table.Parse(JoinRecords(items));

    driver = Y3DGetDriver();
    g_y3d_driver = driver;
    g_game->Init();
    mission = g_game->GetMission();
    g_game->SetMissionName("mise05");
    event.name = "GameAfterLoad";
    g_game->AddProgram(&event);
    profile.Header().number = 2;
    BuildWorld();
  }
  void TearDown() override {
    auto& programs = g_game->GetPrograms();
    programs.erase(std::remove(programs.begin(), programs.end(), &event), programs.end());
    ClearWorld();
    GlobalStateTest::TearDown();
    driver->Release();
    dtaResetAll();
    dtaSetDataRoot(".");
    SetMessageBoxes(nullptr);
  }

  template <class T>
  T* Place(T* actor, const char* name) {
    // A car and a person take a model only.
    const bool car = std::is_base_of_v<C_car, T>;
    const bool model = car || std::is_base_of_v<C_human, T>;
    Y3D_frame* frame = Y3DNewFrame(model ? Y3DFRAME_MODEL : Y3DFRAME_DUMMY);
    frame->SetName(name);
    if (car) fixtures::AddCarMarkers(frame);
    frames.push_back(frame);
    EXPECT_TRUE(actor->SetFrame(frame));
    g_game->AddActor(actor, 0);
    mission->AddActor(actor);
    ++actor->ref_count;  // the mission's reference, apart from the actor list's
    return actor;
  }
  template <class T>
  C_counting<T>* Add(const char* name) {
    return Place(new C_counting<T>, name);
  }
  // The mission's actors as the scene would give them, with fresh values.
  // The van is not in the scene: it came in play and went into the garage.
  void BuildWorld(bool with_van = true) {
    mission->GameInit();
    car = Add<C_car>("car01");
    // A detector with nothing to run is left out of saves: this one waits.
    auto* watcher = new C_counting<C_detector>;
    watcher->program.SetText("WAIT 100000\nEND");
    guard = Place(watcher, "guard");
    player = Place(new C_player, "hero");
    traffic = Add<C_traffic_car>("traffic");
    traffic->SetTransient(1);
    van = nullptr;
    if (with_van) {
      Y3D_frame* frame = Y3DNewFrame(Y3DFRAME_MODEL);
      ASSERT_GE(g_model_cache.Load(frame, "van.y3d", 0, nullptr, nullptr), 0);
      frame->SetName("van");
      frame->LinkTo(g_game->GetScene()->GetPrimarySector());
      frames.push_back(frame);
      van = g_game->CreateActor(kActorCar);
      ASSERT_TRUE(van->SetFrame(frame));
      g_game->AddActor(van, 1);
      mission->AddActor(van);
      ++van->ref_count;
    }
  }
  void ClearWorld() {
    mission->GameDone();
    mission->registered_actors.clear();
    mission->active_actors.clear();
    mission->idle_actors.clear();
    mission->player = nullptr;
    mission->use_areas.Clear();
    g_game->DeleteAllActors();
    for (Y3D_frame* f : frames) {
      f->LinkTo(nullptr);
      f->Release();
    }
    frames.clear();
  }
  C_actor* ActorNamed(const char* name) {
    for (C_actor* a : g_game->GetActors())
      if (a->GetFrame() && std::string(a->GetFrame()->GetName()) == name) return a;
    return nullptr;
  }
  // The mission ticks its actors.
  void Tick(int32_t dt) { mission->Tick(dt); }
  std::vector<uint8_t> SlotFile(int32_t slot = 7) {
    std::vector<uint8_t> raw;
    dir.Files().ReadAll(SaveSlotFileName(2, slot), raw);
    return raw;
  }
  void PutSlotFile(const std::vector<uint8_t>& raw, int32_t slot = 7) {
    dir.Folder().Write("savegame/kavra002." + std::to_string(slot + 1000).substr(1),
                       std::string(raw.begin(), raw.end()));
  }
  // A played state, saved to slot 7 through a checkpoint.
  void PlayAndSave() {
    car->value = 100;
    guard->value = 200;
    traffic->value = 400;
    player->live[1] = 50.0f;
    mission->time_ms = 5000;
    mission->float_stack = {2.5f};
    mission->freeride_score = 42;
    profile.Garage()[3] = S_garage_slot{MakeCarId(2, 1) | 0x00AB0000, car};
    profile.Garage()[5] = S_garage_slot{0, van};
    profile.GarageSecondIds()[4] = 9;
    S_dropped_weapon colt;
    colt.payload[0] = 3;
    colt.payload[1] = 7;
    colt.payload[2] = 21;
    colt.pos = S_vector(3.0f, 0.0f, 4.0f);
    colt.radius2 = 0.5f;
    RestoreDroppedWeapons(mission->use_areas, {colt});
    ASSERT_EQ(mission->use_areas.Areas().size(), 1u);
    profile.EnableSteal('B');
    Tick(16);
    Tick(16);
    ASSERT_TRUE(profile.CheckpointSave(5007, true, false));
  }

  TempProgramFolder dir{"savegame"};
  TempFolder data{"savegame_data"};
  HeadlessMessageBoxes boxes;
  Y3D_driver* driver = nullptr;
  C_mission* mission = nullptr;
  C_program event;
  C_profile profile;
  std::vector<Y3D_frame*> frames;
  C_counting<C_car>* car = nullptr;
  C_counting<C_detector>* guard = nullptr;
  C_counting<C_traffic_car>* traffic = nullptr;
  C_player* player = nullptr;
  C_actor* van = nullptr;
};

// A save file's payload in the pieces it was written in: slot header, info,
// block, mission blob, the AI blobs when present, then record and blob pairs.
std::vector<std::vector<uint8_t>> Pieces(const std::string& path) {
  std::vector<std::vector<uint8_t>> out;
  C_save_stream s;
  if (!s.OpenRead(path)) return out;
  out.push_back(s.ReadBlob(24));
  out.push_back(s.ReadBlob(32));
  out.push_back(s.ReadBlob(264));
  ByteReader block(out.back());
  block.Skip(32);
  uint32_t mission_size = block.U32();
  block.Skip(4 + 200);
  uint32_t group = block.U32(), trips = block.U32();
  out.push_back(s.ReadBlob(mission_size));
  if (group) out.push_back(s.ReadBlob(group));
  if (trips) out.push_back(s.ReadBlob(trips));
  while (s.Remaining() >= 140) {
    out.push_back(s.ReadBlob(140));
    ByteReader r(out.back());
    r.Skip(132);
    out.push_back(s.ReadBlob(r.U32()));
  }
  return out;
}

void WritePieces(const std::string& path, const std::vector<std::vector<uint8_t>>& pieces) {
  C_save_stream s;
  s.SetFormat(kSaveGameStreamMagic);
  ASSERT_TRUE(s.OpenWrite(path));
  for (const auto& p : pieces) s.Write(p);
  ASSERT_TRUE(s.Close());
}

struct S_record_view {
  std::string name;
  int32_t type;
  int32_t garage_slot;
};

std::vector<S_record_view> Records(const std::string& path) {
  auto pieces = Pieces(path);
  std::vector<S_record_view> out;
  for (size_t i = 6; i + 1 < pieces.size(); i += 2) {
    ByteReader r(pieces[i]);
    S_record_view v;
    v.name = r.FixedString(64);
    r.Skip(64);
    v.type = r.S32();
    r.U32();
    v.garage_slot = r.S32();
    out.push_back(v);
  }
  return out;
}

}  // namespace

TEST_F(SaveGameTest, SavedAndLoadedInAFreshWorld) {
  PlayAndSave();
  const int32_t saved_ids[4] = {car->GetId(), guard->GetId(), player->GetId(), van->GetId()};
  const uint32_t saved_time = mission->time_ms;

  // Cars first, transient actors left out, the garage slot of the kept car.
  auto records = Records(SaveSlotFileName(2, 7));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].type, kActorCar);
  EXPECT_EQ(records[1].type, kActorCar);
  for (const auto& r : records) {
    if (r.name == "car01")
      EXPECT_EQ(r.garage_slot, 3);
    else if (r.name == "van")
      EXPECT_EQ(r.garage_slot, 5);
    else
      EXPECT_EQ(r.garage_slot, -1) << r.name;
  }
  EXPECT_EQ(records[3].type, kActorPlayer);

  // A fresh world: the same scene, nothing played.
  ClearWorld();
  BuildWorld(false);
  mission->time_ms = 0;
  mission->float_stack.clear();
  event.return_stack = {5};
  C_profile fresh;
  fresh.Header().number = 2;
  fresh.NewSlot(7);
  ASSERT_TRUE(fresh.LoadGame());

  EXPECT_EQ(car->value, 132);
  EXPECT_EQ(guard->value, 232);
  EXPECT_EQ(traffic->value, 0);  // not saved
  EXPECT_EQ(car->GetId(), saved_ids[0]);
  EXPECT_EQ(guard->GetId(), saved_ids[1]);
  EXPECT_EQ(player->GetId(), saved_ids[2]);
  EXPECT_EQ(mission->time_ms, saved_time);
  EXPECT_EQ(mission->float_stack, std::vector<float>{2.5f});
  EXPECT_EQ(mission->freeride_score, 42);
  EXPECT_EQ(mission->player, player);
  EXPECT_TRUE(mission->running);
  EXPECT_EQ(fresh.Garage()[3].actor, car);
  EXPECT_EQ(fresh.Garage()[3].car_id, 0u);  // no car encyclopedia: the id is not valid
  EXPECT_EQ(fresh.GetStealMask(), 2u);

  // The van came back from its record: its model, its type, its garage slot.
  C_actor* new_van = ActorNamed("van");
  ASSERT_TRUE(new_van);
  EXPECT_EQ(new_van->GetType(), kActorCar);
  EXPECT_EQ(new_van->GetId(), saved_ids[3]);
  EXPECT_EQ(fresh.Garage()[5].actor, new_van);
  EXPECT_EQ(new_van->GetFrame()->GetType(), Y3DFRAME_MODEL);
  EXPECT_STREQ(static_cast<Y3D_model*>(new_van->GetFrame())->GetFileName(), "Models\\van.y3d");
  EXPECT_FALSE(g_game->IsPermanentActor(new_van));  // a garage car joins the second list

  // The weapon lies where it was dropped.
  ASSERT_EQ(mission->use_areas.Areas().size(), 1u);
  const S_use_area& colt = *mission->use_areas.Areas()[0];
  EXPECT_EQ(colt.flags, kUseAreaDroppedWeapon);
  EXPECT_EQ(colt.payload.words[0], 3u);
  EXPECT_EQ(colt.payload.words[2], 21u);
  EXPECT_EQ(colt.payload.area, &colt);
  ASSERT_TRUE(colt.frame);
  EXPECT_STREQ(colt.frame->GetName(), "load_wpn");
  EXPECT_EQ(colt.frame->GetWorldPos(), S_vector(3.0f, 0.0f, 4.0f));
  EXPECT_EQ(colt.frame->GetParent(), g_game->GetScene()->GetPrimarySector());
  EXPECT_TRUE(fresh.GetSkipNextCheckpoint());
  EXPECT_TRUE(event.return_stack.empty());  // "GameAfterLoad" ran

  // Both worlds go on alike.
  Tick(16);
  EXPECT_EQ(car->value, 148);
  EXPECT_EQ(mission->time_ms, saved_time + 16);
  EXPECT_TRUE(boxes.Log().empty());
}

TEST_F(SaveGameTest, CheckpointAfterALoadIsSkippedOnce) {
  PlayAndSave();
  ASSERT_TRUE(profile.LoadGame());
  const auto before = SlotFile(8);
  EXPECT_FALSE(
      profile.CheckpointSave(5008, true, true));  // the restarted script's first checkpoint
  EXPECT_FALSE(dir.Exists("savegame/kavra002.008"));
  EXPECT_TRUE(before.empty());
  EXPECT_TRUE(profile.CheckpointSave(5008, true, true));
  EXPECT_TRUE(dir.Exists("savegame/kavra002.008"));
  EXPECT_EQ(profile.GetSaveSlot(), 8);
  EXPECT_EQ(profile.GetCheckpointText(), 5008u);
  EXPECT_TRUE(profile.GetSlots().empty());           // emptied after every checkpoint
  EXPECT_TRUE(dir.Exists("savegame/kavra002.sav"));  // the profile is saved with it
}

TEST_F(SaveGameTest, PartialSaveHoldsOnlyTheTemporaryActors) {
  mission->temporary_actors = {guard, traffic};
  profile.NewSlot(3);
  ASSERT_TRUE(profile.SaveGame(false));
  auto records = Records(SaveSlotFileName(2, 3));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "guard");

  mission->temporary_actors.clear();
  mission->player = player;
  player->live[1] = 0.5f;  // below one percent but alive
  ASSERT_TRUE(profile.SaveGame(false));
  auto pieces = Pieces(SaveSlotFileName(2, 3));
  ASSERT_EQ(pieces.size(), 6u);  // the file ends after the AI blobs
  ByteReader info(pieces[1]);
  EXPECT_EQ(info.U32(), 3u);
  info.Skip(12);
  EXPECT_EQ(info.U32(), 1u);
  player->live[1] = 50.0f;
  ASSERT_TRUE(profile.SaveGame(false));
  auto pieces2 = Pieces(SaveSlotFileName(2, 3));
  ByteReader info2(pieces2[1]);
  info2.Skip(16);
  EXPECT_EQ(info2.U32(), 25u);
  mission->player = nullptr;
  ASSERT_TRUE(profile.SaveGame(false));
  auto pieces3 = Pieces(SaveSlotFileName(2, 3));
  ByteReader info3(pieces3[1]);
  info3.Skip(16);
  EXPECT_EQ(info3.U32(), 100u);  // no player
}

TEST_F(SaveGameTest, DamagedSavesLeaveTheRunningMissionAlone) {
  PlayAndSave();
  const auto good = SlotFile();
  ASSERT_FALSE(good.empty());
  event.return_stack = {5};
  car->value = 1;
  mission->time_ms = 77;

  auto expect_untouched = [&](const char* what) {
    EXPECT_TRUE(mission->running) << what;
    EXPECT_EQ(car->value, 1) << what;
    EXPECT_EQ(mission->time_ms, 77u) << what;
    EXPECT_FALSE(profile.GetSkipNextCheckpoint()) << what;
    EXPECT_EQ(event.return_stack.size(), 1u) << what;
  };

  // A missing file, another version, a wrong magic, an unsafe mission name.
  profile.NewSlot(9);
  EXPECT_FALSE(profile.LoadGame());
  expect_untouched("missing");
  EXPECT_EQ(boxes.Log().size(), 1u);
  profile.NewSlot(7);

  // Rebuilt files with one field changed: each must be refused whole.
  const std::string path = SaveSlotFileName(2, 7);
  const auto pieces = Pieces(path);
  ASSERT_EQ(pieces.size(), 14u);  // 6 + four actors
  auto refused = [&](const char* what, size_t piece, size_t at, std::vector<uint8_t> bytes) {
    auto changed = pieces;
    std::copy(bytes.begin(), bytes.end(), changed[piece].begin() + static_cast<std::ptrdiff_t>(at));
    WritePieces(path, changed);
    EXPECT_FALSE(profile.LoadGame()) << what;
    expect_untouched(what);
  };
  refused("version", 0, 4, {15, 0, 0, 0});
  refused("magic", 0, 0, {0x53, 0x61, 0x76, 0x48});
  refused("mission name", 2, 0, {'.', '.', '\\', 'x', 0});
  refused("wildcard name", 2, 0, {'m', '*', 0});
  refused("mission blob size", 2, 32, {0xFF, 0xFF, 0xFF, 0x0F});
  refused("mission blob version", 3, 0, {9});
  WritePieces(path, pieces);
  ASSERT_TRUE(profile.LoadGame());  // the rebuilt file itself is sound
  car->value = 1;
  mission->time_ms = 77;
  event.return_stack = {5};
  profile.SetSkipNextCheckpoint(false);
  const auto good_again = SlotFile();

  for (size_t len : {size_t{0}, size_t{10}, size_t{24 + 20}, size_t{24 + 24 + 32},
                     size_t{24 + 24 + 32 + 100}, size_t{24 + 24 + 32 + 264 + 5}}) {
    if (len >= good_again.size()) continue;
    PutSlotFile(std::vector<uint8_t>(good_again.begin(),
                                     good_again.begin() + static_cast<std::ptrdiff_t>(len)));
    EXPECT_FALSE(profile.LoadGame()) << len;
    expect_untouched("truncated");
  }

  // Random damage: a load that goes ahead may change the world, one that is
  // refused changes nothing; nothing reads out of bounds, and loading never
  // writes the file.
  fixtures::Lcg rng(11);
  for (int i = 0; i < 200; ++i) {
    auto bytes = fixtures::Mutate(good_again, rng);
    PutSlotFile(bytes);
    car->value = 1;
    mission->time_ms = 77;
    event.return_stack = {5};
    profile.SetSkipNextCheckpoint(false);
    const bool loaded = profile.LoadGame();
    const bool switched = g_game->GetMissionName() != "mise05";
    if (switched) {
      // A damaged name that passes for one closes the running mission and
      // finds no mission of that name: the load fails and none runs.
      EXPECT_FALSE(loaded);
      EXPECT_FALSE(mission->running);
    }
    if (!loaded && !switched) {
      expect_untouched("mutated");
    } else {
      // A load that went ahead, or a closed mission: start over.
      ClearWorld();
      g_game->SetMissionName("mise05");
      BuildWorld();
    }
    EXPECT_EQ(SlotFile(), bytes);
  }
}

// A save whose actor records do not all read (cut in half, or bytes flipped
// in the middle, which garble every word after them) is refused whole: the
// player is told which record of the file, and the running mission goes on.
TEST_F(SaveGameTest, ASaveWhoseRecordsDoNotAllReadIsRefusedWhole) {
  PlayAndSave();
  const auto good = SlotFile();
  const std::string path = SaveSlotFileName(2, 7);
  const size_t records_at = 24 + Pieces(path)[0].size() + Pieces(path)[1].size() +
                            Pieces(path)[2].size() + Pieces(path)[3].size() +
                            Pieces(path)[4].size() + Pieces(path)[5].size();
  ASSERT_LT(records_at, good.size() / 2);
  std::vector<uint8_t> flipped = good;
  const size_t middle = records_at + (good.size() - records_at) / 2;
  for (size_t i = middle; i < middle + 64 && i < flipped.size(); ++i) flipped[i] ^= 0xFF;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"flipped bytes", flipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PutSlotFile(c.bytes);
    car->value = 1;
    mission->time_ms = 77;
    boxes.ClearLog();
    EXPECT_FALSE(profile.LoadGame());
    EXPECT_TRUE(mission->running);
    EXPECT_EQ(car->value, 1);
    EXPECT_EQ(mission->time_ms, 77u);
    ASSERT_EQ(boxes.Log().size(), 1u);
    const std::string& text = boxes.Log()[0].text;
    EXPECT_EQ(text.rfind("The saved game " + path + " could not be loaded: ", 0), 0u) << text;
    EXPECT_NE(text.find("actor record "), std::string::npos) << text;
    EXPECT_NE(text.find(" at byte "), std::string::npos) << text;
    EXPECT_EQ(SlotFile(), c.bytes);  // refusing it does not touch the file
  }
}

// An arrest freezes the other AI people: a checkpoint then saves nothing.
TEST_F(SaveGameTest, NoCheckpointIsSavedDuringAnArrest) {
  PlayAndSave();
  const auto before = SlotFile();
  car->value = 999;
  profile.SetSkipNextCheckpoint(false);
  g_game->GetMission()->hunts.SetPoliceItch(1);
  EXPECT_FALSE(profile.CheckpointSave(5007, true, true));
  EXPECT_EQ(SlotFile(), before);
  g_game->GetMission()->hunts.SetPoliceItch(0);
  EXPECT_TRUE(profile.CheckpointSave(5007, true, true));
  EXPECT_NE(SlotFile(), before);
}

TEST_F(SaveGameTest, FailedSaveKeepsTheOldFile) {
  PlayAndSave();
  const auto before = SlotFile();
  car->value = 999;
  {
    FileSizeLimit limit(300);
    profile.SetSkipNextCheckpoint(false);
    EXPECT_FALSE(profile.CheckpointSave(5007, true, true));
  }
  EXPECT_EQ(SlotFile(), before);
}

TEST_F(SaveGameTest, OnlyADifferentMissionIsLoadedAgain) {
  PlayAndSave();
  // The same mission: loaded as it is (the actor-id counter of a fresh load
  // would start again from 0).
  g_game->SetActorIdCounter(1000);
  ASSERT_TRUE(profile.LoadGame());
  EXPECT_GE(g_game->GetActorIdCounter(), 1000);
  EXPECT_EQ(g_game->GetMissionName(), "mise05");

  // Another mission runs: the saved one is loaded first.
  const std::vector<uint8_t> bytes = fixtures::SceneBuilder().Take();
  data.Write("missions/mise05/scene2.bin", std::string(bytes.begin(), bytes.end()));
  g_game->SetMissionName("mise06");
  g_game->SetActorIdCounter(1000);
  profile.SetSkipNextCheckpoint(false);
  ASSERT_TRUE(profile.LoadGame());
  EXPECT_EQ(g_game->GetMissionName(), "mise05");
  EXPECT_LT(g_game->GetActorIdCounter(), 1000);
}

TEST_F(SaveGameTest, ASavedMissionThatDoesNotLoadLeavesNoneRunning) {
  // The save names a mission whose files are missing: the running one is
  // closed by then, and the saved state must not start on half a world.
  PlayAndSave();
  g_game->SetMissionName("mise06");
  EXPECT_FALSE(profile.LoadGame());
  EXPECT_FALSE(mission->running);
  EXPECT_FALSE(profile.GetSkipNextCheckpoint());  // nothing after the load ran
  EXPECT_EQ(boxes.Log().size(), 1u);
}

TEST_F(SaveGameTest, RecordsThatMakeNoActorAreSkipped) {
  PlayAndSave();
  const std::string path = SaveSlotFileName(2, 7);
  auto pieces = Pieces(path);
  // The van's record: a kind the factory does not make, then a model name
  // that would leave the game's folders.
  size_t van_record = 0;
  for (size_t i = 6; i < pieces.size(); i += 2)
    if (ByteReader(pieces[i]).FixedString(64) == "van") van_record = i;
  ASSERT_NE(van_record, 0u);
  for (int round = 0; round < 2; ++round) {
    auto changed = pieces;
    ByteWriter w;
    if (round == 0) {
      w.S32(99);
      std::copy(w.Data().begin(), w.Data().end(), changed[van_record].begin() + 128);
    } else {
      w.FixedString("..\\van.y3d", 64);
      std::copy(w.Data().begin(), w.Data().end(), changed[van_record].begin() + 64);
    }
    WritePieces(path, changed);
    ClearWorld();
    BuildWorld(false);
    profile.SetSkipNextCheckpoint(false);
    ASSERT_TRUE(profile.LoadGame()) << round;
    EXPECT_FALSE(ActorNamed("van")) << round;
    EXPECT_FALSE(g_game->GetScene()->FindFrame("van")) << round;
    EXPECT_EQ(guard->value, 232) << round;  // the other records still load
  }
}
