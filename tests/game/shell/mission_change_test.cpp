// ChangeMission: the player's car (or the player on foot) carried into the
// next mission and placed at its entry frame; the speed rule of a carried
// car, frame names that clash, a next mission that does not load, and names
// that do not fit the request.
#include <gtest/gtest.h>

#include <cstring>

#include "game/human/input_mode.h"
#include "game/human/player.h"
#include "game/vehicle/car.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_light.h"
#include "platform/y3d_sector.h"
#include "tests/game/shell/shell_fixture.h"

namespace {

class MissionChangeTest : public ShellTest {
public:
  void SetUp() override {
    ShellTest::SetUp();
    InitGraphics();
    Y3D_scene* scene = MakeScene();
    camera_ = static_cast<Y3D_camera*>(Y3DNewFrame(Y3DFRAME_CAMERA));
    scene->SetCamera(camera_);
    g_game->Init();
    g_game->SetMissionLoaded(true);
    shell_.MissionGameInit();
    g_input_mode = 0x2000 | 0x20 | 0x2;

    // The player drives his car in the old mission; a passenger sits beside him.
    car_ = new C_car;
    car_->frame = NewFrame("car_red", Sector());
    car_->seating.seats.resize(2);
    for (S_car_seat& seat : car_->seating.seats) seat.exists = 1;
    car_->drive.speed_limit = 16.0f;  // limiter on
    player_ = new C_player;
    player_->frame = NewFrame("Tommy", car_->frame, Ref::kTest);
    player_->car.seat = 0;
    player_->inventory.hand.item = 3;
    player_->inventory.hand.ammo = 6;
    player_->inventory.hand.spare = 12;
    passenger_ = new C_human;
    car_->seating.seats[0].occupant = player_;
    car_->seating.seats[1].occupant = passenger_;
    g_game->AddActor(passenger_, 0);

    // The request of "CHANGE_MISSION": both are out of the game's lists.
    g_game->mission_change.player_car = car_;
    g_game->mission_change.player = player_;
    g_game->mission_change.SetNextMission("mise02");
    g_game->mission_change.SetEntryFrameName("start");
    g_game->mission_change.carried_pos = S_vector(1.0f, 0.0f, 2.0f);
    g_game->mission_change.carried_dir = S_vector(0.0f, 0.0f, 1.0f);
    g_game->mission_change.carried_up = S_vector(0.0f, 1.0f, 0.0f);
    g_game->mission_change.carried_speed = 36.0f;

    // The next mission: its entry frame turned a quarter round at (10, 0, 20),
    // a car of the same frame name and a player of its own.
    shell_.on_load = [this](const std::string&) {
      Y3D_frame* start = NewFrame("start", Sector());
      SetFramePos(start, S_vector(10.0f, 0.0f, 20.0f));
      SetFrameDir(start, S_vector(1.0f, 0.0f, 0.0f), S_vector(0.0f, 1.0f, 0.0f));
      start->Update();
      auto* other = new C_car;
      other->frame = NewFrame("car_red", Sector());
      g_game->AddActor(other, 0);
      auto* own_player = new C_player;
      // As the scene loader leaves it: held by its link alone.
      own_player->frame = NewFrame("Paulie", Sector());
      g_game->AddActor(own_player, 0);
    };
    shell_.log.clear();
  }

  void TearDown() override {
    // The player's frame came from this test; it goes back here whatever the actor's mark.
    if (IsLiveActor(player_)) player_->owns_frame = 0;
    // Actors still carried (no change ran, or nothing was carried) belong to no list.
    const auto& listed = g_game->GetActors();
    for (C_actor* a : {static_cast<C_actor*>(player_), static_cast<C_actor*>(car_)})
      if (IsLiveActor(a) && std::find(listed.begin(), listed.end(), a) == listed.end())
        a->Release();
    player_ = nullptr;
    car_ = nullptr;
    ShellTest::TearDown();
    for (Y3D_frame* f : kept_) f->Release();
    kept_.clear();
    if (camera_) camera_->Release();
    camera_ = nullptr;
  }

  Y3D_frame* Sector() { return scene_->GetPrimarySector(); }
  // Who keeps a new frame besides its link.
  enum class Ref { kLinkOnly, kTest };
  // A frame linked below parent. kTest keeps the creation reference for the
  // test to drop at the end.
  Y3D_frame* NewFrame(const char* name, Y3D_frame* parent, Ref ref = Ref::kLinkOnly) {
    Y3D_frame* f = Y3DNewFrame(Y3DFRAME_DUMMY);
    f->SetName(name);
    f->LinkTo(parent, 0);
    if (ref == Ref::kTest) kept_.push_back(f);
    if (ref == Ref::kLinkOnly) f->Release();
    return f;
  }

  Y3D_camera* camera_ = nullptr;
  C_car* car_ = nullptr;
  C_player* player_ = nullptr;
  C_human* passenger_ = nullptr;
  std::vector<Y3D_frame*> kept_;
};

Log ConcatLogs(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool Near(const S_vector& a, const S_vector& b) {
  return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
}

}  // namespace

TEST_F(MissionChangeTest, CarriedCarEntersTheNextMission) {
  ASSERT_TRUE(ChangeMission());
  const Log expected = {
      "YGraph::Clear",
      "YGraph::Flip",
      // out of the old scene
      "C_vehicle::RemovePartObjects",
      "C_vehicle::RemoveFrameObjects",
      "C_car::Reset 1",
      "C_vehicle::SetSoundsOn 0",
      "C_vehicle::UnregisterSounds",
      "Y3D_frame::AddRef car_red",
      "Y3D_frame::LinkTo none",
      "C_human::UpdateWeaponModel",  // the emptied inventory
      "C_mission::GameDone",
      "C_game::CloseMission",
      "C_game::LoadMission mise02",
      "C_collision_world::LoadTree missions\\mise02\\tree.klz",
      "Y3D_frame::AddRef Paulie",
      "C_game::DeleteActor",
      "Y3D_frame::LinkTo none",  // the new mission's player
      "Y3D_frame::Release Paulie",
      "Y3D_frame::SetName car_red_",
      "C_mission::GameInit",
      "C_vehicle::RegisterSounds",
      "C_human::UpdateWeaponModel",  // the inventory back
      "C_player::RegisterVisuals",
      "Y3D_frame::FindChildFrame start",
      "Y3D_frame::LinkTo Primary sector",
      "Y3D_frame::Update",
      "SetFramePos",
      "SetFrameDir",
      "Y3D_frame::Update",
      "Y3D_frame::Release car_red_",
      "C_car::AfterPlacement",
      "C_vehicle::SetSoundsOn 1",
      "C_car::SetSeatOccupant none 1",
      "C_hud::AddMapMark -1",
      "C_vehicle::AddPartObjects",
      "C_vehicle::AddFrameObjects",
      "C_profile::SetLastStolenCar",
      "C_player::UpdateHudFlags",
      "C_hud::SetAmmo 6 12",
      // the car, then the player
      "C_actor::StoreInitialPose",
      "C_game::AddActor 0",
      "C_actor::StoreInitialPose",
      "C_game::AddActor 0",
      "C_hud::SetHealth 100",
      "C_game_camera::SetTarget",
      "S_position_trail::Clear",
      "S_waypoint_tracker::Bind",
      "C_game_camera::Reset",
      "C_game_camera::SetFrame",
      "C_game_camera::SetTarget",
      "C_vehicle::SyncToFrame 0",
      "C_car::SetSpeed 1000 1",  // 36 km/h are 10 m/s
      "C_game_camera::SetCar",
  };
  EXPECT_EQ(shell_.log, expected);

  // Placed at the entry frame as it stood to the program's frame.
  EXPECT_TRUE(Near(car_->frame->GetWorldPos(), S_vector(12.0f, 0.0f, 19.0f)));
  EXPECT_TRUE(Near(car_->frame->GetWorldDir(), S_vector(1.0f, 0.0f, 0.0f)));
  EXPECT_STREQ(car_->frame->GetName(), "car_red_");
  EXPECT_EQ(car_->frame->ref_count, 1);  // the link alone
  EXPECT_EQ(car_->GetSeatOccupant(0), player_);
  EXPECT_EQ(car_->GetSeatOccupant(1), nullptr);
  EXPECT_EQ(player_->inventory.hand.item, 3);
  // The word is the HUD's: the driver's bits beside the new mission's status panel (0x4).
  EXPECT_EQ(g_input_mode, 0x80002u | 0x100u | 0x4u);

  C_mission* m = g_game->GetMission();
  EXPECT_EQ(m->player, player_);
  EXPECT_EQ(m->view_actor, player_);
  EXPECT_EQ(m->temporary_actors, std::vector<C_actor*>({car_, player_}));
  // The new mission's own car from its GameInit, then the carried actors.
  ASSERT_EQ(m->active_actors.size(), 3u);
  EXPECT_STREQ(m->active_actors[0]->frame->GetName(), "car_red");
  EXPECT_EQ(std::vector<C_actor*>(m->active_actors.begin() + 1, m->active_actors.end()),
            std::vector<C_actor*>({car_, player_}));
  EXPECT_EQ(car_->owns_frame, 0);
  EXPECT_EQ(player_->owns_frame, 1);
  EXPECT_NE(static_cast<uint32_t>(car_->id) & 0x80000000u, 0u);
  EXPECT_NE(static_cast<uint32_t>(player_->id) & 0x80000000u, 0u);
  EXPECT_TRUE(g_game->IsPermanentActor(car_));
  EXPECT_EQ(m->camera.links.car, car_);
  for (C_actor* a : g_game->GetActors()) EXPECT_TRUE(a->type != kActorPlayer || a == player_);
  EXPECT_EQ(g_game->mission_change.player_car, nullptr);
  EXPECT_EQ(g_game->mission_change.player, nullptr);
}

TEST_F(MissionChangeTest, SpeedRuleOfACarriedCar) {
  struct Case {
    float kmh;
    Log calls;
  };
  const Case cases[] = {
      {72.0f, {"C_vehicle::SyncToFrame 0", "C_car::SetSpeed 2000 1"}},
      {0.0f, {"C_vehicle::SyncToFrame 0", "C_car::SetSpeed 0 1", "C_vehicle::Settle 20"}},
      {-1.0f, {}},  // keeps what the placement gave it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    NextCase();
    g_game->mission_change.carried_speed = c.kmh;
    ASSERT_TRUE(ChangeMission());
    EXPECT_EQ(shell_.Slice("C_game_camera::SetTarget", "C_game_camera::SetCar"),
              ConcatLogs(Log({"C_game_camera::SetTarget", "S_position_trail::Clear",
                              "S_waypoint_tracker::Bind", "C_game_camera::Reset",
                              "C_game_camera::SetFrame", "C_game_camera::SetTarget"}),
                         c.calls));
  }
}

TEST_F(MissionChangeTest, PlayerOnFootIsCarried) {
  // He stands in the old mission: the car stays behind.
  car_->seating.seats[0].occupant = nullptr;
  player_->frame->LinkTo(Sector(), 0);
  player_->car.seat = -1;
  player_->alive = 1;
  player_->live[1] = 0.4f;  // 0.2 % rounds down to 0: shown as 1 while alive
  g_game->mission_change.player_car = player_;
  g_game->mission_change.player = nullptr;
  g_input_mode = 0x2000 | 0x20 | 0x2;
  ASSERT_TRUE(ChangeMission());

  EXPECT_EQ(
      shell_.Only(
          {"C_human::", "C_player::", "C_anim_player::", "C_hud::", "C_vehicle::", "C_car::"}),
      Log({"C_human::RemoveCollisionVolumes 0", "C_human::UpdateWeaponModel",
           "C_human::UpdateWeaponModel", "C_player::RegisterVisuals", "C_player::UpdateHudFlags",
           "C_player::LockControls 1", "C_player::LockControls 0", "C_anim_player::Reset",
           "C_human::InsertCollisionVolumes 0", "C_hud::SetAmmo 6 12", "C_hud::SetHealth 1"}));
  EXPECT_TRUE(Near(player_->pos, S_vector(12.0f, 0.0f, 19.0f)));
  EXPECT_TRUE(Near(player_->dir, S_vector(1.0f, 0.0f, 0.0f)));
  // The old mission's GameDone cleared the word; the new one shows the status panel.
  EXPECT_EQ(g_input_mode, 0x4u);
  EXPECT_EQ(player_->owns_frame, 1);
  EXPECT_EQ(g_game->GetMission()->temporary_actors, std::vector<C_actor*>({player_}));
}

TEST_F(MissionChangeTest, MissingEntryFrameLeavesTheCarWhereItWas) {
  g_game->mission_change.SetEntryFrameName("nowhere");
  ASSERT_TRUE(ChangeMission());
  EXPECT_TRUE(shell_.Only({"SetFramePos", "SetFrameDir"}).empty());
  EXPECT_EQ(car_->frame->GetParent(), Sector());
  EXPECT_TRUE(debug_log::Contains("ChangeMission: no entry frame \"nowhere\""));
}

TEST_F(MissionChangeTest, PlayTotalsCountEveryMissionALoopRan) {
  g_play_totals = {};
  g_game->mission_change.pending = true;
  shell_.on_tick = [](int tick) {
    if (tick > 1) g_game->GetMission()->end_state = 1;
  };
  Feed("frame\nframe\nframe\n");
  RunFrameLoop();
  EXPECT_EQ(shell_.ticks, 2);
  EXPECT_EQ(g_play_totals.missions, 2u);  // the one left and the one the loop ended in
  EXPECT_EQ(g_play_totals.frames, 2u);
}

TEST_F(MissionChangeTest, FailedLoadReleasesTheCarriedActorsAndEndsTheLoop) {
  g_play_totals = {};
  shell_.failing_missions = {"mise02"};
  Y3D_frame* car_frame = car_->frame;
  car_frame->AddRef();  // to look at it afterwards
  g_game->mission_change.pending = true;
  shell_.on_tick = [](int tick) {
    if (tick > 1) g_game->GetMission()->end_state = 1;  // not reached: the loop ends at the failure
  };
  Feed("frame\nframe\nframe\n");
  RunFrameLoop();

  EXPECT_EQ(shell_.ticks, 1);
  EXPECT_EQ(shell_.Slice("C_game::LoadMission"),
            Log({"C_game::LoadMission mise02", "C_car::SetSeatOccupant none 1",
                 "C_car::SetSeatOccupant none 0", "C_actor::Release", "C_actor::Release",
                 "Y3D_frame::Release car_red", "LoadString 3",
                 "MessageBox The mission mise02 could not be loaded: "
                 "missions\\mise02\\scene2.bin is missing."}));
  EXPECT_FALSE(IsLiveActor(car_));
  EXPECT_FALSE(IsLiveActor(player_));
  EXPECT_EQ(g_game->mission_change.player_car, nullptr);
  EXPECT_EQ(g_game->mission_change.player, nullptr);
  EXPECT_EQ(car_frame->ref_count, 1);  // only the test's look is left
  EXPECT_EQ(car_frame->GetParent(), nullptr);
  car_frame->Release();
  player_ = nullptr;
  EXPECT_TRUE(debug_log::Contains("ChangeMission: mission \"mise02\" failed to load"));
  EXPECT_TRUE(debug_log::Contains("RunFrameLoop: The mission mise02 could not be loaded"));
  EXPECT_EQ(g_play_totals.missions, 1u);  // only the one left
  EXPECT_EQ(g_play_totals.frames, 1u);
}

TEST_F(MissionChangeTest, WithoutEntryFrameNothingIsCarried) {
  g_game->mission_change.SetEntryFrameName("");
  shell_.on_load = nullptr;
  ASSERT_TRUE(ChangeMission());
  EXPECT_EQ(shell_.log,
            Log({"YGraph::Clear", "YGraph::Flip", "C_mission::GameDone", "C_game::CloseMission",
                 "C_game::LoadMission mise02",
                 "C_collision_world::LoadTree missions\\mise02\\tree.klz", "C_mission::GameInit"}));
  shell_.failing_missions = {"mise03"};
  g_game->mission_change.SetNextMission("mise03");
  EXPECT_FALSE(ChangeMission());
  EXPECT_FALSE(shell_.MissionRunning());
}

TEST(MissionChangeRequest, NamesAreCutTo31Characters) {
  const std::string long_name(40, 'x');
  g_game->mission_change.SetNextMission(long_name.c_str());
  g_game->mission_change.SetEntryFrameName(long_name.c_str());
  EXPECT_EQ(std::string(g_game->mission_change.next_mission), std::string(31, 'x'));
  EXPECT_EQ(std::string(g_game->mission_change.entry_frame_name), std::string(31, 'x'));
  g_game->mission_change.SetNextMission("mise05");
  EXPECT_STREQ(g_game->mission_change.next_mission, "mise05");
  g_game->mission_change.SetEntryFrameName(nullptr);
  EXPECT_STREQ(g_game->mission_change.entry_frame_name, "");
  EXPECT_EQ(MissionTreePath("mise05"), "missions\\mise05\\tree.klz");
}
