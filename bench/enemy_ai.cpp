// What each enemy's AI does every frame beside the state machine: its four
// voice channels asked again and updated, and its bump list (four persons it
// passes through) checked for expiry and movement; one frame of 16 ms per
// iteration over 10, 100 and 500 enemies, so the cost per enemy shows flat.
// Beside it the query whether any enemy fights an actor (the car trips ask
// it), over the same numbers of enemies each holding a fight action. And the
// action step: every enemy walks its queued move along a planned path. The
// fight choice: every enemy chooses its state, scores its tactics and checks
// its line of fire, each remembering four others. The hunts: the hunt
// manager's frame over hunts of five hunters each, all on one target. The
// mission's AI groups, car trips and car crews in their frame: groups of
// five raising alarms, each group riding with its first member and gathering
// in a crew for a target. And the combat actions: each enemy holds its spot
// and shoots at the one ahead, or assaults it, or watches for cars coming at
// it.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/ai/ai_group_manager.h"
#include "game/ai/enemy.h"
#include "game/ai/enemy_actions.h"
#include "game/ai/hunt_manager.h"
#include "game/framework/engine_handles.h"
#include "game/navigation/walk_graph.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/heap_pages.h"
#include "platform/vorpak.h"
#include "platform/y3d.h"
#include "platform/y3d_frame.h"

namespace {

// The game's heap set-up (platform/entry.cpp), before any case allocates.
[[maybe_unused]] const S_heap_pages kHeapPages = UseHugeHeapPages();

constexpr int kBenchBumps = 4;
constexpr float kBenchLaneEnd = 58.0f;

// N enemies 3 m apart on their own models, each with a fight action on
// nobody in particular.
std::vector<C_enemy*> BenchEnemies(int count) {
  std::vector<C_enemy*> enemies;
  for (int i = 0; i < count; ++i) {
    Y3D_frame* model = Y3DNewFrame(Y3DFRAME_MODEL);
    for (const char* part : {"base", "back1", "back2", "neck"}) {
      Y3D_frame* joint = Y3DNewFrame(Y3DFRAME_JOINT);
      joint->SetName(part);
      joint->LinkTo(model);
      joint->Release();
    }
    SetFramePos(model, S_vector(static_cast<float>(i % 20) * 3.0f, 0, (i / 20) * 3.0f));
    model->Update();
    auto* e = new C_enemy;
    e->SetFrame(model);
    e->SetOwnsFrame(1);
    e->GameInit();
    e->alive = 1;
    enemies.push_back(e);
  }
  return enemies;
}

void FreeBenchEnemies(std::vector<C_enemy*>& enemies) {
  for (C_enemy* e : enemies) {
    e->GameDone();
    e->Release();
  }
  enemies.clear();
}

void StartBenchGame() {
  dtaResetAll();
  if (!g_y3d_driver) g_y3d_driver = Y3DGetDriver();
  g_game->Init();
}

void EndBenchGame() {
  g_game->CloseMission();
  g_game->Done();
}

void BM_EnemyVoiceAndBumps(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)));
  const size_t n = enemies.size();
  for (size_t i = 0; i < n; ++i) {
    for (int k = 1; k <= kBenchBumps; ++k)
      enemies[i]->obstacles.bumps.AddAll(enemies[(i + k) % n], 0xFFFFFFFFu, 1.0f);
  }
  size_t entries = 0;
  for (const C_enemy* e : enemies) entries += e->obstacles.bumps.entries.size();
  state.counters["bump_entries"] = static_cast<double>(entries);
  for (auto _ : state) {
    mission->time_ms += 16;
    const uint32_t now = mission->time_ms;
    for (C_enemy* e : enemies) {
      e->voice.BeginFrame();
      for (int32_t group = 7; group < 11; ++group) e->voice.Say(group, 3000, 1000, 0, 0, 0, 0);
      e->voice.Update();
      e->obstacles.bumps.changed = 1;
      e->obstacles.bumps.Update(now, e);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  FreeBenchEnemies(enemies);
  EndBenchGame();
}
BENCHMARK(BM_EnemyVoiceAndBumps)->Arg(10)->Arg(100)->Arg(500);

void BM_IsTargetOfAnyEnemy(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)));
  C_actor target;
  for (C_enemy* e : enemies) {
    C_action_queue& q = e->actions;
    q.PushMain(q.NewRangeFightAction(e, e, 20.0f, 0, 0));
    mission->active_actors.push_back(e);
  }
  for (auto _ : state) benchmark::DoNotOptimize(IsTargetOfAnyEnemy(&target));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(enemies.size()));
  mission->active_actors.clear();
  FreeBenchEnemies(enemies);
  EndBenchGame();
}
BENCHMARK(BM_IsTargetOfAnyEnemy)->Arg(10)->Arg(100)->Arg(500);

// Each enemy walks up and down its own 60 m lane of the walk graph (one lane
// per column of 20), the executor planning and following its path.
void BM_EnemyActionStep(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  mission->time_ms = 1000;
  C_walk_graph* graph = g_game->GetWalkGraph();
  graph->Clear();
  for (uint32_t column = 0; column < 20; ++column) {
    const float x = static_cast<float>(column) * 3.0f;
    uint32_t previous = graph->AddNode(x, 0.0f, -2.0f, 1) - 1;  // the new count
    for (float z = 8.0f; z <= kBenchLaneEnd; z += 10.0f) {
      const uint32_t next = graph->AddNode(x, 0.0f, z, 1) - 1;
      graph->ToggleLink(previous, next);
      graph->UpdateLinkLengths(previous);
      graph->UpdateLinkLengths(next);
      previous = next;
    }
  }
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)));
  // An enemy that arrived walks back to the other end of its lane.
  const auto walk_on = [](C_enemy* e) {
    C_action_queue& q = e->actions;
    if (!q.main.empty()) return;
    const float z = e->pos.z > kBenchLaneEnd * 0.5f ? -2.0f : kBenchLaneEnd;
    q.PushMain(q.NewMoveAction(S_vector(e->pos.x, 0.0f, z), 0, 0x13, 0, 0.0f, nullptr, 0));
  };
  for (auto _ : state) {
    mission->time_ms += 16;
    for (C_enemy* e : enemies) {
      walk_on(e);
      e->RunActions(16);
    }
  }
  size_t walking = 0;
  for (const C_enemy* e : enemies) {
    const S_ai_action* top = e->actions.Top();
    walking += top && top->type == kActionMove && top->Params<S_move_params>()->path ? 1 : 0;
  }
  state.counters["walking"] = static_cast<double>(walking);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(enemies.size()));
  FreeBenchEnemies(enemies);
  graph->Clear();
  EndBenchGame();
}
BENCHMARK(BM_EnemyActionStep)->Arg(10)->Arg(100)->Arg(500);

// Each enemy hates the next four (kind 0: it fights them), holds a firearm's
// block and fights on foot; they are all in one another's lines of fire.
void BM_EnemyFightChoice(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  mission->time_ms = 1000;
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)));
  const size_t n = enemies.size();
  for (size_t i = 0; i < n; ++i) {
    C_enemy* e = enemies[i];
    e->state.kind = 0;
    e->arms.armed = 1;
    e->arms.range = 50.0f;
    for (size_t k = 1; k <= 4; ++k) {
      S_ai_memory_entry m;
      m.actor = enemies[(i + k) % n];
      m.episodes = 1;
      m.episode_start = 1;
      m.kind = kRelHostile;
      m.hostility = 1.0f + static_cast<float>(k);
      m.seen_shooting = 1;
      e->perception.memory.entries.push_back(m);
    }
  }
  for (auto _ : state) {
    mission->time_ms += 16;
    const uint32_t now = mission->time_ms;
    for (C_enemy* e : enemies) {
      e->ChooseState();
      if (e->state.fight_target) e->FeedTactics(e->state.fight_target);
      e->CheckLineOfFire(now);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  FreeBenchEnemies(enemies);
  EndBenchGame();
}
BENCHMARK(BM_EnemyFightChoice)->Arg(10)->Arg(100)->Arg(500);

// Hunts of five hunters on foot, all after one target that they see.
void BM_HuntTick(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  mission->time_ms = 1000;
  mission->hunts.GameInit();
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)) + 1);
  C_enemy* target = enemies.back();
  enemies.pop_back();
  for (size_t i = 0; i < enemies.size(); i += 5) {
    std::vector<C_actor*> members(enemies.begin() + static_cast<long>(i),
                                  enemies.begin() + static_cast<long>(std::min(i + 5, enemies.size())));
    mission->hunts.CreateHunt(target, 0, members, true, nullptr);
  }
  state.counters["hunts"] = static_cast<double>(mission->hunts.hunts.size());
  for (auto _ : state) {
    mission->time_ms += 16;
    for (C_enemy* e : enemies) e->perception.senses.AddSeen({mission->time_ms, mission->time_ms, 1, target, 1.0f, 0.0f});
    mission->hunts.Tick(16);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(enemies.size()));
  mission->hunts.GameDone();
  enemies.push_back(target);
  FreeBenchEnemies(enemies);
  EndBenchGame();
}
BENCHMARK(BM_HuntTick)->Arg(10)->Arg(100)->Arg(500);

void BM_GroupsTripsCrews(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  mission->time_ms = 1000;
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)));
  C_enemy* target = enemies.front();
  S_ai_group* group = nullptr;
  C_enemy* driver = nullptr;
  for (size_t i = 0; i < enemies.size(); ++i) {
    C_enemy* e = enemies[i];
    if (i % 5 == 0) {
      group = mission->ai_groups.FindGroup(mission->ai_groups.NewGroup());
      driver = e;
    }
    group->AddMember(e, 0);
    if (e != driver) {
      e->actions.PushMain(e->actions.NewFollowAction(driver, 2.0f, 0, 0, nullptr, 0));
      mission->car_trips.JoinTrip(e, driver);
    }
    e->state.kind = static_cast<int32_t>(i / 5 % 7);
    mission->car_crews.JoinCrew(e, target);
  }
  size_t frame = 0;
  for (auto _ : state) {
    mission->time_ms += 16;
    // One alarm a frame, each group in turn.
    S_ai_group& g = mission->ai_groups.groups[frame++ % mission->ai_groups.groups.size()];
    g.Alarm(g.members.front().actor, enemies[frame % enemies.size()], 1.0f);
    mission->ai_groups.Update();
    mission->car_trips.Update();
    mission->car_crews.Update();
  }
  state.counters["crews"] = static_cast<double>(mission->car_crews.crews.size());
  state.counters["trips"] = static_cast<double>(mission->car_trips.trips.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(enemies.size()));
  mission->car_crews.GameDone();
  mission->car_trips.GameDone();
  mission->ai_groups.GameDone();
  FreeBenchEnemies(enemies);
  EndBenchGame();
}
BENCHMARK(BM_GroupsTripsCrews)->Arg(10)->Arg(100)->Arg(500);

// Each enemy runs a combat action on the next one: a third hold their spot
// and shoot, a third assault (no route: they aim and fire from where they
// stand, then give up and start again), a third watch for cars.
void BM_EnemyCombatActions(benchmark::State& state) {
  StartBenchGame();
  C_mission* mission = g_game->GetMission();
  mission->time_ms = 1000;
  g_game->GetWalkGraph()->Clear();
  std::vector<C_enemy*> enemies = BenchEnemies(static_cast<int>(state.range(0)));
  const size_t n = enemies.size();
  for (C_enemy* e : enemies) e->inventory.hand.item = 2;
  const auto give_action = [&](size_t i) {
    C_enemy* e = enemies[i];
    C_action_queue& q = e->actions;
    if (!q.main.empty()) return;
    C_enemy* target = enemies[(i + 1) % n];
    if (i % 3 == 0)
      q.PushMain(q.NewRangeFightAction(target, e, 20.0f, 4, 0));
    else if (i % 3 == 1)
      q.PushMain(q.NewCloseFightAction(target, e, 5.0f, 0x13, 0));
    else
      q.PushMain(q.NewDodgeCarsAction(1, 0));
  };
  for (auto _ : state) {
    mission->time_ms += 16;
    for (size_t i = 0; i < n; ++i) {
      give_action(i);
      enemies[i]->executor.driver_flags |= kActionDriverForce;
      enemies[i]->RunActions(16);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
  FreeBenchEnemies(enemies);
  EndBenchGame();
}
BENCHMARK(BM_EnemyCombatActions)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
