// The line manager: its pool of trams and metro trains, the rail lines it
// finds in the walk graph, the traffic-light nodes of those lines, its
// passenger pool, the periodic assignment of trains to lines and their
// placing, the release of trains that stayed far, and its save block.
#include "game/rail/rail_line_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "game/city/traffic_person.h"
#include "game/framework/chunk_file.h"
#include "game/framework/engine_handles.h"
#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/road_graph.h"
#include "game/navigation/walk_graph.h"
#include "game/rail/elevated_train.h"
#include "game/rail/rail_rider.h"
#include "game/rail/railway.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_scene.h"

// The pool, filled by GameInit in the order of its BuildTrains calls. The save block names a train
// by its place here and stores the lines by their place in g_rail_lines, so both orders must be
// the same at saving and loading.
std::vector<C_railway*> g_line_trains;
std::vector<S_rail_line*> g_rail_lines;
std::vector<C_rail_rider*> g_line_riders;
int32_t g_line_rider_count = 10;

namespace {

C_walk_graph* LineGraph() { return g_game ? g_game->GetWalkGraph() : nullptr; }

const S_walk_node* LineNode(int32_t i) {
  C_walk_graph* g = LineGraph();
  if (!g || i < 0 || static_cast<uint32_t>(i) >= g->GetNodeCount()) return nullptr;
  return &g->GetNodes()[i];
}

// Searches the links from the last to the first and returns the first target of the wanted
// direction that is a real node, so with several forward links the last one is the way the line
// takes. -1 means a dead end.
int32_t LastLink(int32_t node, bool backward) {
  const S_walk_node* n = LineNode(node);
  if (!n) return -1;
  for (size_t i = n->links.size(); i-- > 0;)
    if (((n->links[i].flags & kRailBackwardLink) != 0) == backward && LineNode(n->links[i].target))
      return n->links[i].target;
  return -1;
}

Y3D_camera* LineCamera() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  return scene ? scene->GetCamera() : nullptr;
}

// The manager's choices are city life the player only sees: they draw from
// the second sequence, so a mission's own random choices land where they
// would without it.
int LineRandom(int n) { return n < 1 ? 0 : EffectRand() % n; }
float LineRandomFloat() { return static_cast<float>(EffectRand()) / static_cast<float>(kGameRandMax); }

C_mission* LineMission() { return g_game ? g_game->GetMission() : nullptr; }

const char* TrainName(const C_railway* t) {
  return t && t->GetFrame() ? t->GetFrame()->GetName() : "";
}

// Asks the game for a stored frame first and loads the model only without one. Null means that
// neither worked; the reference of a returned frame is the caller's to release or pass on.
Y3D_frame* LineModel(const char* name) {
  if (Y3D_frame* f = g_game ? g_game->TakeStoredFrame(name) : nullptr) return f;
  Y3D_frame* f = g_y3d_driver ? g_y3d_driver->CreateFrame(Y3DFRAME_MODEL) : nullptr;
  if (f && g_model_cache.Load(f, name, 0, nullptr, nullptr) < 0) {
    f->Release();
    f = nullptr;
  }
  return f;
}

}  // namespace

int32_t NextRailNode(int32_t node) { return LastLink(node, false); }
int32_t PrevRailNode(int32_t node) { return LastLink(node, true); }

C_rail_line_manager::C_rail_line_manager() {
  type = kActorRailLineManager;
  g_line_rider_count = 10;
}

C_rail_line_manager::~C_rail_line_manager() = default;

std::vector<uint8_t> C_rail_line_manager::ChunkBytes() const {
  ByteWriter out;
  out.U8(0);
  out.S32(train_count);
  out.U32(interval_ms);
  return out.Data();
}

void C_rail_line_manager::ReadChunkBytes(const uint8_t* data, size_t size) {
  ByteReader r(data, size);
  // Each field only when the block holds it whole.
  if (r.Has(1)) r.U8();
  if (r.Has(4)) train_count = r.S32();
  if (r.Has(4)) interval_ms = r.U32();
  // More trains than a city can hold would only cost memory.
  train_count = std::clamp(train_count, 0, 64);
}

bool C_rail_line_manager::SaveToChunk(C_chunk_file* file) {
  if (!file || !file->IsWriting()) return true;
  file->Write(ChunkBytes());
  return true;
}

bool C_rail_line_manager::LoadFromChunk(C_chunk_file* file) {
  if (!file) return true;
  const std::vector<uint8_t> block = file->ReadUpTo(kLineManagerChunkSize);
  ReadChunkBytes(block.data(), block.size());
  return true;
}

// ---- mission start ----

void C_rail_line_manager::GameInit() {
  BuildTrains("salina.y3d", "Salina%u", 0);
  BuildTrains("metro.y3d", "metro%u", 1);
  FindLines();
  MarkLineBlocks();
  BuildRiders();
  dbgPrintf("C_rail_line_manager::GameInit: %d trains, %d lines, %d passengers",
            static_cast<int>(g_line_trains.size()), static_cast<int>(g_rail_lines.size()),
            static_cast<int>(g_line_riders.size()));
}

// Adds up to train_count trains of one model to the pool, named by number; one whose model or
// frame fails is left out. With train_count 3 the two calls in GameInit give at most six, Salina0
// to Salina2 before metro0 to metro2.
void C_rail_line_manager::BuildTrains(const char* model, const char* name_format, int32_t wagons) {
  for (int32_t i = 0; i < train_count; ++i) {
    Y3D_frame* f = LineModel(model);
    if (!f) continue;
    char name[32];
    std::snprintf(name, sizeof name, name_format, static_cast<unsigned>(i));
    f->SetName(name);
    f->SetOn(false);
    auto* train = new C_railway;
    if (!train->SetFrame(f)) {
      f->Release();
      train->Release();
      continue;
    }
    // The manager keeps the frame's reference and parks it at the end.
    train->params.wagon_count = wagons;
    train->pooled = 1;
    train->GameInit();
    // The manager saves its trains with its own blob.
    train->SetTransient(1);
    // A train waiting in the pool is off the track, hidden, out of the
    // collision world and the HUD, until it is put on a line.
    train->LeaveLine();
    g_line_trains.push_back(train);
  }
}

// Follows the forward links from a stop node and keeps the track as a line if it comes back to its
// start. Tracks that end or never return there are deleted.
void C_rail_line_manager::FindLines() {
  C_walk_graph* graph = LineGraph();
  if (!graph) return;
  std::vector<int32_t> seeds;
  for (uint32_t i = 0; i < graph->GetNodeCount(); ++i)
    if (graph->GetNodes()[i].flags & kRailStopBit) seeds.push_back(static_cast<int32_t>(i));
  const uint32_t limit = graph->GetNodeCount() + 1;
  while (!seeds.empty()) {
    const int32_t start = seeds.front();
    seeds.erase(seeds.begin());
    auto* line = new S_rail_line;
    line->nodes.push_back(start);
    line->no_blocks = LineNode(start)->id == kLineNoBlocksId;
    bool closed = false;
    // A track that never comes back to its start (a lasso) ends after as
    // many steps as the graph has nodes.
    int32_t w = NextRailNode(start);
    for (uint32_t steps = 0; steps < limit; ++steps) {
      if (w == start) {
        closed = true;
        break;
      }
      if (w < 0) break;
      line->nodes.push_back(w);
      if (LineNode(w)->id == kLineNoBlocksId) line->no_blocks = 1;
      // A stop passed on the way, if it has no other flag, is no longer a start of its own, so a
      // loop with three such stops gives one line instead of three.
      if (LineNode(w)->flags == kRailStopBit) std::erase(seeds, w);
      w = NextRailNode(w);
    }
    if (closed)
      g_rail_lines.push_back(line);
    else
      delete line;
  }
}

// Finds where the roads' first points lie on a line. For each point it takes the nearest line
// node; if that is close and the road node lies in the line's direction from the point, the node
// gets kRailBlockBit and the pair of road node and line node is recorded. Needs the lines from
// FindLines.
void C_rail_line_manager::MarkLineBlocks() {
  C_road_graph* roads = g_game ? g_game->GetRoadGraph() : nullptr;
  C_walk_graph* graph = LineGraph();
  if (!roads || !graph) return;
  for (S_rail_line* line : g_rail_lines) {
    if (line->no_blocks || line->nodes.empty()) continue;
    for (size_t rn = 0; rn < roads->nodes.size(); ++rn) {
      const S_road_node& road = roads->nodes[rn];
      if (road.extra_12 == 0.0f) continue;
      for (uint16_t ref : road.first_point) {
        if (ref == 0xFFFF) continue;
        // The low 15 bits are the point's index, so 0x8003 means point 3; 0xFFFF marks an unused
        // entry.
        const size_t pi = ref & 0x7fffu;
        if (pi >= roads->points.size()) continue;
        const S_vector point(roads->points[pi].x, roads->points[pi].y, roads->points[pi].z);
        int32_t nearest = line->nodes.front();
        float best = (LineNode(nearest)->Position() - point).LengthSquared();
        for (int32_t n : line->nodes) {
          const float d = (LineNode(n)->Position() - point).LengthSquared();
          if (d < best) {
            best = d;
            nearest = n;
          }
        }
        const int32_t prev = PrevRailNode(nearest);
        // best is a squared distance, so the bound of 6 is about 2.45 m. The node before is needed
        // for the line's direction, which may differ by up to 0.5 rad, about 29 degrees.
        if (prev < 0 || best >= 6.0f) continue;
        const float angle = (S_vector(road.x, road.y, road.z) - point)
                                .AngleTo(LineNode(nearest)->Position() - LineNode(prev)->Position());
        if (angle > -0.5f && angle < 0.5f) {
          graph->GetNodes()[nearest].flags |= kRailBlockBit;
          g_rail_block_nodes.push_back({static_cast<int32_t>(rn), nearest});
        }
      }
    }
  }
}

void C_rail_line_manager::BuildRiders() {
  // Takes the last cast's result, so it ends null when no actor is a traffic person; no riders are
  // made then.
  C_traffic_person* people = nullptr;
  if (g_game)
    for (C_actor* a : g_game->GetActors())
      if ((people = AsTrafficPerson(a)) != nullptr) break;
  if (!people) return;
  people->params.is_default = 1;
  const auto& models = people->params.models;
  if (models.empty()) return;
  for (int32_t i = 0; i < g_line_rider_count; ++i) {
    Y3D_frame* model =
        LineModel(models[static_cast<size_t>(LineRandom(static_cast<int>(models.size())))].name.c_str());
    if (!model) continue;
    auto* r = new C_rail_rider;
    r->model = model;
    std::string back;
    if (Y3D_frame* j = model->FindChildFrame("back1", Y3DMASK_JOINT)) back = j->GetUserText();
    for (char& c : back) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Models are turned down by the third letter of the back joint's text: 01b2 becomes 01B2, and
    // its B rules it out. Such a draw is not repeated, so the pool may hold fewer than
    // g_line_rider_count riders.
    if (back.size() >= 4 && (back[2] == 'B' || back[2] == 'D' || back[2] == 'E')) {
      r->model = nullptr;
      delete r;
      model->Release();
      continue;
    }
    r->stops_left = LineRandom(3);
    r->current_anim = -1;
    r->wanted_anim = r->HasAltSeatPose() ? 25 + LineRandom(2) : kRiderAnimSit;
    for (const char* marker : {"targetE", "targetN"})
      if (Y3D_frame* f = model->FindChildFrame(marker, Y3DMASK_JOINT)) f->SetOn(false);
    r->player = std::make_unique<C_anim_player>();
    r->player->BindFrame(model);
    r->UpdateAnimation(500);
    g_line_riders.push_back(r);
  }
}

// ---- the assignment ----

int32_t C_rail_line_manager::FindNearestLineNode(int32_t* node) const {
  // Returns the index of the free line whose node is nearest to the camera and puts that node in
  // *node. It returns -1, with *node untouched, when none lies within radius.
  Y3D_camera* camera = LineCamera();
  C_walk_graph* graph = LineGraph();
  if (!camera || !graph) return -1;
  const S_vector at = camera->GetWorldPos();
  // A line that another train already runs on (a tram of the scene, an
  // elevated train, the train of a line over the same loop) is not free: a
  // train put on it would run into that one.
  std::vector<uint8_t> taken(graph->GetNodeCount(), 0);
  auto take = [&](int32_t n) {
    if (n >= 0 && static_cast<size_t>(n) < taken.size()) taken[static_cast<size_t>(n)] = 1;
  };
  // One node per train is enough: a line holding a taken node is passed over whole.
  for (const C_railway* t : g_all_trains)
    if (!t->track.trail.empty()) take(t->track.trail.front());
  for (C_actor* a : g_actor_list)
    if (const C_elevated_train* e = AsElevatedTrain(a); e && !e->route.empty()) take(e->route.front());
  int32_t best_line = -1;
  // Starting at the squared radius makes it a limit as well: with a radius of 100 a node 99 m away
  // (9801) passes and one at 100 m (10000) does not.
  float best = radius * radius;
  for (size_t i = 0; i < g_rail_lines.size(); ++i) {
    const S_rail_line& line = *g_rail_lines[i];
    if (line.train || std::any_of(line.nodes.begin(), line.nodes.end(), [&](int32_t n) {
          return n >= 0 && static_cast<size_t>(n) < taken.size() && taken[static_cast<size_t>(n)];
        }))
      continue;
    for (int32_t n : g_rail_lines[i]->nodes) {
      const float d = (LineNode(n)->Position() - at).LengthSquared();
      if (d < best) {
        best = d;
        best_line = static_cast<int32_t>(i);
        if (node) *node = n;
      }
    }
  }
  return best_line;
}

// Follows the line from start to the first node farther from the camera than radius. It gives -1
// if the track ends or comes round to start before that; the step count stops a walk caught in a
// loop without start.
int32_t C_rail_line_manager::FindNodeBeyondRadius(bool forward, int32_t start) const {
  Y3D_camera* camera = LineCamera();
  C_walk_graph* graph = LineGraph();
  if (!camera || !graph) return -1;
  const S_vector at = camera->GetPos();
  int32_t n = start;
  for (uint32_t steps = 0; steps <= graph->GetNodeCount(); ++steps) {
    n = forward ? NextRailNode(n) : PrevRailNode(n);
    if (n < 0 || n == start) return -1;
    if ((LineNode(n)->Position() - at).LengthSquared() > radius * radius) return n;
  }
  return -1;
}

// A train is free while no line points to it; the first in pool order is taken.
C_railway* C_rail_line_manager::FindFreeTrain() const {
  for (C_railway* t : g_line_trains)
    if (std::none_of(g_rail_lines.begin(), g_rail_lines.end(),
                     [&](const S_rail_line* l) { return l->train == t; }))
      return t;
  return nullptr;
}

void C_rail_line_manager::Update(int32_t dt_ms) {
  // A negative step would become a huge number as unsigned, so it counts as 0.
  const uint32_t dt = static_cast<uint32_t>(std::max(0, dt_ms));
  timer_ms += dt;
  if (timer_ms > interval_ms && LineCamera()) {
    // The rest is kept: at an interval of 10000, a timer of 10016 goes on from 16. Time saved up
    // without a camera is worked off later, one attempt per update.
    timer_ms -= interval_ms;
    AssignTrain();
  }
  ReleaseFarTrains(dt);
}

// Puts one free train on the line nearest to the camera, at a node outside radius. Nothing is
// changed until a line, a spawn node and a train are all found; after a failed attempt the timer
// decides when the next one comes.
void C_rail_line_manager::AssignTrain() {
  Y3D_camera* camera = LineCamera();
  int32_t node = -1;
  const int32_t line = FindNearestLineNode(&node);
  const int32_t next = line >= 0 ? NextRailNode(node) : -1;
  if (next < 0) return;
  const S_vector d = LineNode(next)->Position() - LineNode(node)->Position();
  S_vector c = camera->GetDir();
  RailNormalise(c);
  // The draw turns the camera's side around about half the time: looking along the line with a
  // draw of 0.3 gives true != true, so the search runs backward.
  const bool forward = (c.Dot(d) > 0.0f) != (LineRandomFloat() < 0.5f);
  const int32_t spawn = FindNodeBeyondRadius(forward, node);
  // The train's cars stand on the track behind its front: a node with no
  // way back (a loop of plain links) takes none.
  if (spawn < 0 || PrevRailNode(spawn) < 0) return;
  C_railway* train = FindFreeTrain();
  if (!train) return;
  S_rail_line& l = *g_rail_lines[static_cast<size_t>(line)];
  l.train = train;
  l.timer_ms = 0;
  // It stands on the spawn node facing the way the line runs there.
  const int32_t ahead = NextRailNode(spawn);
  S_vector facing = ahead >= 0 ? LineNode(ahead)->Position() - LineNode(spawn)->Position()
                               : LineNode(spawn)->Position() - LineNode(node)->Position();
  facing.y = 0.0f;
  train->PlaceOnLine(spawn, facing);
  StartTrain(l, train);
  dbgPrintf("C_rail_line_manager: %s put on line %d at node %d, %.0f m from the camera",
            TrainName(train), line, spawn,
            (LineNode(spawn)->Position() - camera->GetWorldPos()).Length());
}

// Shared by AssignTrain and LoadFromBuffer; the train must already be placed, by PlaceOnLine or by
// its saved block. The search below keeps it from being listed twice.
void C_rail_line_manager::StartTrain(S_rail_line& line, C_railway* train) {
  line.train = train;
  train->JoinLine();
  C_mission* mission = LineMission();
  if (!mission) return;
  // Ticked as every running actor is, though the mission does not own it.
  auto& list = mission->active_actors;
  if (std::find(list.begin(), list.end(), train) == list.end()) list.push_back(train);
}

// Undoes StartTrain and returns the train to the pool. A line without a train is left alone, so
// loading and GameDone can call it for each line.
void C_rail_line_manager::ReleaseTrain(S_rail_line& line) {
  C_railway* train = line.train;
  if (!train) return;
  line.train = nullptr;
  line.timer_ms = 0;
  if (C_mission* mission = LineMission()) {
    mission->ForgetActor(train, false);
    std::erase(mission->active_actors, static_cast<C_actor*>(train));
  }
  train->LeaveLine();
}

void C_rail_line_manager::ReleaseFarTrains(uint32_t dt) {
  C_mission* mission = LineMission();
  std::vector<S_rail_line*> held;
  for (S_rail_line* l : g_rail_lines)
    if (l->train) held.push_back(l);
  for (S_rail_line* l : held) {
    // A train has to have been on its line for more than interval_ms, so one just placed beyond
    // radius is not taken off at once.
    if (l->train->drive.presence != 3 || l->timer_ms <= interval_ms || !mission) continue;
    const auto& list = mission->active_actors;
    if (std::find(list.begin(), list.end(), l->train) == list.end()) continue;
    dbgPrintf("C_rail_line_manager: %s taken off line %d, far from the camera",
              TrainName(l->train),
              static_cast<int>(std::find(g_rail_lines.begin(), g_rail_lines.end(), l) -
                               g_rail_lines.begin()));
    ReleaseTrain(*l);
  }
  // Added after the test, which so sees the time up to the last update. A line released above gets
  // dt too; AssignTrain sets the timer to 0 with the next train.
  for (S_rail_line* l : held) l->timer_ms += dt;
}

// ---- the save block ----

int32_t C_rail_line_manager::GetSaveSize() {
  // Must match what SaveToBuffer writes: 7 bytes of head, 6 for each line, and a train block for a
  // line with a train. Two lines with one train make 19 bytes plus kRailwaySaveSize, on top of the
  // base part.
  int32_t size = C_actor::GetSaveSize() + 1 + 4 + 2;
  for (const S_rail_line* l : g_rail_lines)
    size += 2 + 4 + (l->train ? static_cast<int32_t>(kRailwaySaveSize) : 0);
  return size;
}

bool C_rail_line_manager::SaveToBuffer(ByteWriter& out) {
  if (!C_actor::SaveToBuffer(out)) return false;
  out.U8(kLineManagerSaveVersion);
  out.U32(timer_ms);
  out.U16(static_cast<uint16_t>(std::min<size_t>(g_rail_lines.size(), 0xFFFF)));
  for (size_t i = 0; i < g_rail_lines.size() && i < 0xFFFF; ++i) {
    const S_rail_line& l = *g_rail_lines[i];
    const auto at = std::find(g_line_trains.begin(), g_line_trains.end(), l.train);
    const bool held = l.train && at != g_line_trains.end();
    // The place in the pool, or -1 for none; a train block follows only a place of 0 or more.
    out.S16(held ? static_cast<int16_t>(at - g_line_trains.begin()) : int16_t(-1));
    out.U32(l.timer_ms);
    if (held) l.train->WriteTrainBlock(out);
  }
  return true;
}

// Reads and checks the manager's whole block into saved before it touches a line, so a block
// refused there leaves the lines' trains and timers as they were.
bool C_rail_line_manager::LoadFromBuffer(ByteReader& in) {
  if (!C_actor::LoadFromBuffer(in)) return false;
  auto fail = [&](const char* why) {
    dbgPrintf("C_rail_line_manager::LoadFromBuffer: %s", why);
    in.Fail();
    return false;
  };
  if (!in.Has(1 + 4 + 2)) return fail("the manager's block is cut short");
  if (in.U8() != kLineManagerSaveVersion) return fail("the manager's block is of another version");
  const uint32_t saved_timer = in.U32();
  const uint16_t count = in.U16();
  if (count != g_rail_lines.size()) return fail("the saved lines are not the mission's");
  struct S_saved_line {
    int16_t train = -1;
    uint32_t timer = 0;
    std::vector<uint8_t> block;
  };
  std::vector<S_saved_line> saved(count);
  std::vector<uint8_t> used(g_line_trains.size(), 0);
  for (S_saved_line& l : saved) {
    if (!in.Has(2 + 4)) return fail("the manager's block is cut short");
    l.train = in.S16();
    l.timer = in.U32();
    if (l.train < -1 || l.train >= static_cast<int32_t>(g_line_trains.size()))
      return fail("a line names a train the pool does not hold");
    if (l.train < 0) continue;
    // The increment returns the old count: 0 for the first line that names the train, 1 and so a
    // failure for the second.
    if (used[static_cast<size_t>(l.train)]++) return fail("two lines name one train");
    if (!in.Has(kRailwaySaveSize)) return fail("the manager's block is cut short");
    l.block.resize(kRailwaySaveSize);
    in.Read(l.block.data(), kRailwaySaveSize);
    if (ByteReader(l.block.data(), 4).U32() != kRailwaySaveVersion)
      return fail("a line's train block is of another version");
  }
  // The whole block read: the lines take their trains back.
  for (S_rail_line* l : g_rail_lines) ReleaseTrain(*l);
  timer_ms = saved_timer;
  for (size_t i = 0; i < saved.size(); ++i) {
    S_rail_line& l = *g_rail_lines[i];
    l.timer_ms = saved[i].timer;
    if (saved[i].train < 0) continue;
    C_railway* train = g_line_trains[static_cast<size_t>(saved[i].train)];
    ByteReader block(saved[i].block.data(), saved[i].block.size());
    if (!train->ReadTrainBlock(block) || train->track.trail.empty()) {
      // The line stays without a train and this one goes back to the pool; the remaining lines are
      // still loaded.
      train->LeaveLine();
      l.timer_ms = 0;
      continue;
    }
    StartTrain(l, train);
  }
  return in.Ok();
}

// ---- mission end ----

void C_rail_line_manager::GameDone() {
  for (S_rail_line* l : g_rail_lines) {
    // Takes the train out of the mission's list and off the track before the loop below releases
    // it.
    ReleaseTrain(*l);
    delete l;
  }
  g_rail_lines.clear();
  for (C_railway* t : g_line_trains) {
    t->GameDone();
    if (Y3D_frame* f = t->GetFrame()) {
      // The frame is taken from the train first, so releasing the train leaves it alone; the frame
      // then goes to the game's store, or is released when there is no game.
      t->frame = nullptr;
      f->LinkTo(nullptr, 0);
      if (g_game)
        g_game->StoreFrame(f);
      else
        f->Release();
    }
    t->Release();
  }
  g_line_trains.clear();
  for (C_rail_rider* r : g_line_riders) {
    if (r->model) {
      r->model->LinkTo(nullptr, 0);
      if (g_game)
        g_game->StoreFrame(r->model);
      else
        r->model->Release();
    }
    r->ReleaseResources();
    delete r;
  }
  g_line_riders.clear();
}
