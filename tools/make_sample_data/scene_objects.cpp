// The scene object file of a mission (scene2.bin, docs/mission-loading.md):
// the statements of mission.txt besides its scene, translated into calls of
// the game's writer. Frame records are written where they stand (a run of
// "frame" statements shares one list); weather, actors and programs are
// gathered and written after them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/ai/enemy.h"
#include "game/framework/actor.h"
#include "game/objects/dog.h"
#include "game/objects/pumper.h"
#include "game/objects/hanging_chain.h"
#include "game/objects/detector.h"
#include "game/objects/door.h"
#include "game/rail/rail_line_manager.h"
#include "game/rail/turnout.h"
#include "game/world/game.h"
#include "game/world/scene_object_format.h"
#include "platform/bytes.h"
#include "platform/y3d_frame.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

std::vector<float> FloatsOf(const C_args& a, size_t first, size_t count) {
  std::vector<float> v;
  for (size_t i = first; i < first + count; ++i) v.push_back(a.Float(i));
  return v;
}

// Whether the statements make a lightmap visual ("visual "name" { type LMAP }").
bool IsLightmapVisual(const std::vector<S_y3d_node>& nodes, const std::string& name) {
  for (const S_y3d_node& n : nodes) {
    if (n.key == "visual" && !n.args.empty() && n.args[0].text == name)
      for (const S_y3d_node& c : n.children)
        if (c.key == "type" && !c.args.empty() && c.args[0].text == "LMAP") return true;
    if (IsLightmapVisual(n.children, name)) return true;
  }
  return false;
}

// A lightmap level made up: "lightmap LEVEL W H { fill R G B; glow U V RADIUS
// R G B ... }": light of the fill colour everywhere, each glow adding its
// colour at (U, V), fading to nothing at RADIUS (lightmap coordinates). The
// chunk holds one level (docs/y3d-format.md, "Lightmap data").
void LightmapChunk(const S_source& src, const S_y3d_node& n, C_scene_object_writer& w) {
  C_args a(src, n);
  a.Expect(3, 3, true);
  const auto level = static_cast<int32_t>(a.Whole(0, INT32_MIN, INT32_MAX));
  const auto width = static_cast<uint16_t>(a.Whole(1, 1, 256));
  const auto height = static_cast<uint16_t>(a.Whole(2, 1, 256));
  std::vector<float> rgb(static_cast<size_t>(width) * height * 3, 0.0f);
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "fill") {
      ca.Expect(3, 3);
      for (size_t i = 0; i < rgb.size(); ++i) rgb[i] += ca.Float(i % 3);
    } else if (c.key == "glow") {
      ca.Expect(6, 6);
      const float u = ca.Float(0), v = ca.Float(1), radius = ca.Float(2);
      if (!(radius > 0.0f)) ca.Bad("needs a radius above 0");
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
          const float du = (x + 0.5f) / width - u, dv = (y + 0.5f) / height - v;
          const float f = std::max(0.0f, 1.0f - std::sqrt(du * du + dv * dv) / radius);
          for (int k = 0; k < 3; ++k)
            rgb[(static_cast<size_t>(y) * width + x) * 3 + static_cast<size_t>(k)] +=
                ca.Float(3 + static_cast<size_t>(k)) * f * f;
        }
    } else {
      ca.Bad("is not a statement of a lightmap (fill, glow)");
    }
  }
  S_y3d_lightmap map;
  map.level = level;
  map.width = width;
  map.height = height;
  map.rgb.reserve(rgb.size());
  for (float c : rgb)
    map.rgb.push_back(static_cast<uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)));
  if (!w.Lightmaps({map})) a.Bad("cannot be written");
}

// One frame record: "frame KIND "name" { ... }".
void FrameRecord(const S_source& src, const S_y3d_node& n, C_scene_object_writer& w,
                 const std::set<std::string>& models, std::set<std::string>& names,
                 const std::vector<S_y3d_node>& scene) {
  C_args a(src, n);
  a.Expect(2, 2, true);
  const std::string& kind = a.Word(0);
  const std::string& name = a.Text(1);
  uint32_t type;
  if (kind == "existing") {
    type = 0;
    if (!names.count(name)) a.Bad("names no frame of the scene: \"" + name + "\"");
  } else if (kind == "dummy") {
    type = Y3DFRAME_DUMMY;
  } else if (kind == "model") {
    type = Y3DFRAME_MODEL;
  } else {
    a.Bad("makes frames of the kinds existing, dummy and model, not " + kind);
  }
  if (type != 0 && !names.insert(name).second) a.Bad("\"" + name + "\" exists already");
  w.BeginFrameRecord();
  w.FrameType(type);
  w.Name(name);
  bool has_model = false;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "pos") {
      ca.Expect(3, 3);
      const std::vector<float> v = FloatsOf(ca, 0, 3);
      w.Position(S_vector(v[0], v[1], v[2]));
    } else if (c.key == "rot") {
      ca.Expect(4, 4);
      const std::vector<float> v = FloatsOf(ca, 0, 4);
      w.Rotation(S_quat(v[0], v[1], v[2], v[3]));
    } else if (c.key == "scale") {
      ca.Expect(3, 3);
      const std::vector<float> v = FloatsOf(ca, 0, 3);
      w.Scale(S_vector(v[0], v[1], v[2]));
    } else if (c.key == "parent") {
      ca.Expect(1, 1);
      if (!names.count(ca.Text(0))) ca.Bad("names no frame made before: \"" + ca.Text(0) + "\"");
      w.Parent(ca.Text(0));
    } else if (c.key == "hidden") {
      ca.Expect(0, 0);
      w.Hidden();
    } else if (c.key == "box" && type == Y3DFRAME_DUMMY) {
      ca.Expect(6, 6);
      const std::vector<float> v = FloatsOf(ca, 0, 6);
      w.DummyBox(S_vector(v[0], v[1], v[2]), S_vector(v[3], v[4], v[5]));
    } else if (c.key == "lightmap" && type == 0) {
      if (!IsLightmapVisual(scene, name)) ca.Bad("needs a visual of type LMAP in the scene");
      LightmapChunk(src, c, w);
    } else if (c.key == "model" && type == Y3DFRAME_MODEL) {
      ca.Expect(1, 1);
      if (!models.count(LowerName(ca.Text(0))))
        ca.Bad("names no model of the data set: \"" + ca.Text(0) + "\"");
      w.ModelFile(ca.Text(0));
      has_model = true;
    } else {
      ca.Bad("is not a statement of a " + kind + " frame");
    }
  }
  if (type == Y3DFRAME_MODEL && !has_model) a.Bad("a model frame needs its model");
  w.End();
}

// An Enemy's parameters from its actor block: "class" the character class
// (2, 4, 8, ... 128), "program" a name and a script file of the mission folder
// that the enemy runs frame by frame.
// A springy cluster's set-up: { radius R; copies N0 [N1 .. N6] }.
std::vector<uint8_t> ChainParams(const S_source& ms, const S_y3d_node& s, C_hanging_chain& chain) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    if (c.key == "radius") {
      ca.Expect(1, 1);
      chain.spread_radius = ca.Float(0);
      if (!(chain.spread_radius >= 0.0f && chain.spread_radius <= 100.0f))
        ca.Bad("needs a radius of 0 to 100 m");
    } else if (c.key == "copies") {
      ca.Expect(1, kChainSources);
      for (size_t i = 0; i < ca.Count(); ++i)
        chain.copies[i] = static_cast<uint32_t>(ca.Whole(i, 0, kChainMaxCopies));
    } else {
      ca.Bad("is not a statement of a springy cluster");
    }
  }
  return chain.ParamBytes();
}

std::vector<uint8_t> EnemyParams(const S_source& ms, const S_y3d_node& s, const C_description& desc,
                                 const std::string& folder, C_enemy& enemy) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    if (c.key == "class") {
      ca.Expect(1, 1);
      enemy.human_class = static_cast<int32_t>(ca.Whole(0, 0, 255));
    } else if (c.key == "program") {
      ca.Expect(2, 2);
      if (ca.Text(0).empty()) ca.Bad("needs a name");
      enemy.SetName(ca.Text(0).c_str());
      enemy.SetText(ScriptText(desc, folder + ca.Text(1), Where(ms, c), true).c_str());
    } else {
      ca.Bad("is not a statement of an Enemy's block");
    }
  }
  ByteWriter out;
  enemy.WriteSceneParams(out);
  return out.Data();
}

// A Dog's parameters from its actor block: "bite" damage, "sight" range,
// "health", "aggressive" 0 or 1.
std::vector<uint8_t> DogParams(const S_source& ms, const S_y3d_node& s, C_dog& dog) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    ca.Expect(1, 1);
    if (c.key == "bite") {
      dog.params.bite_damage = ca.Float(0);
    } else if (c.key == "sight") {
      dog.params.sight_range = ca.Float(0);
    } else if (c.key == "health") {
      dog.params.max_health = ca.Float(0);
    } else if (c.key == "aggressive") {
      dog.params.aggressive = static_cast<uint8_t>(ca.Whole(0, 0, 1));
    } else {
      ca.Bad("is not a statement of a Dog's block");
    }
  }
  return dog.ChunkBytes();
}

// ---- gas-station attendants ----
// A Pumper's parameters from its actor block: the ids of his "home" and
// "pump" walk nodes, his "number" (the suffix of his scene frames), the
// "voice" line he says after refuelling and his six "sounds".
std::vector<uint8_t> PumperParams(const S_source& ms, const S_y3d_node& s, C_pumper& pumper) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    if (c.key == "sounds") {
      ca.Expect(kPumperSounds, kPumperSounds);
      for (size_t i = 0; i < kPumperSounds; ++i) pumper.sound_ids[i] = ca.U32(i);
      continue;
    }
    ca.Expect(1, 1);
    if (c.key == "home") {
      pumper.home_id = static_cast<uint32_t>(ca.Whole(0, 0, 0xFFFF));
    } else if (c.key == "pump") {
      pumper.pump_id = static_cast<uint32_t>(ca.Whole(0, 0, 0xFFFF));
    } else if (c.key == "number") {
      pumper.number = static_cast<uint32_t>(ca.Whole(0, 0, 999));
    } else if (c.key == "voice") {
      pumper.voice = ca.U32(0);
    } else {
      ca.Bad("is not a statement of a Pumper's block");
    }
  }
  return pumper.ChunkBytes();
}
// ---- end of gas-station attendants

// ---- doors and detectors ----
// A Door's parameters from its actor block: "angle" the opening angle in
// radians, "speed" the opening and closing speeds in rad/ms, "sounds" the
// opening, closing and locked sounds (16 characters at most), and the
// switches "locked", "reversed", "open", "fixed" (no auto direction),
// "novolume" and "keepsector".
std::vector<uint8_t> DoorParams(const S_source& ms, const S_y3d_node& s, C_door& door) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    if (c.key == "angle") {
      ca.Expect(1, 1);
      door.max_angle = ca.Float(0);
    } else if (c.key == "speed") {
      ca.Expect(2, 2);
      door.open_speed = ca.Float(0);
      door.close_speed = ca.Float(1);
    } else if (c.key == "sounds") {
      ca.Expect(3, 3);
      for (size_t i = 0; i < 3; ++i)
        if (ca.Text(i).size() > kDoorSoundField) ca.Bad("names a sound longer than 16 characters");
      door.open_sound = ca.Text(0);
      door.close_sound = ca.Text(1);
      door.locked_sound = ca.Text(2);
    } else if (c.key == "locked" || c.key == "reversed" || c.key == "open" || c.key == "fixed" ||
               c.key == "novolume" || c.key == "keepsector") {
      ca.Expect(0, 0);
      if (c.key == "locked") door.locked = 1;
      if (c.key == "reversed") door.reversed = 1;
      if (c.key == "open") door.open_at_start = 1;
      if (c.key == "fixed") door.auto_direction = 0;
      if (c.key == "novolume") door.no_volume = 1;
      if (c.key == "keepsector") door.keep_sector = 1;
    } else {
      ca.Bad("is not a statement of a Door's block");
    }
  }
  return door.ChunkBytes();
}

// A Detector's parameters from its actor block: "kind" the kind bits of the
// people it counts (1 the player), "program" a name and a script file of the
// mission folder that it runs frame by frame.
std::vector<uint8_t> DetectorParams(const S_source& ms, const S_y3d_node& s,
                                    const C_description& desc, const std::string& folder,
                                    C_detector& detector) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    if (c.key == "kind") {
      ca.Expect(1, 1);
      detector.kind_mask = ca.U32(0);
    } else if (c.key == "program") {
      ca.Expect(2, 2);
      if (ca.Text(0).empty()) ca.Bad("needs a name");
      detector.program.SetName(ca.Text(0).c_str());
      detector.program.text = ScriptText(desc, folder + ca.Text(1), Where(ms, c), true);
    } else {
      ca.Bad("is not a statement of a Detector's block");
    }
  }
  return detector.ChunkBytes();
}
// ---- end of doors and detectors

// ---- rail IV: turnouts and the line manager ----
// A Turnout's parameters from its actor block: "nodes C B1 B2" the walk ids of
// the common node and of the first nodes of its two branches, "rails "r1"
// "r2"" the frames that show each branch's track (31 characters at most),
// "branch 1" or "branch 2" the one set at the start, "swing LIMIT RATE" the
// lever's end angle (radians) and speed (radians per ms), "sound ID".
std::vector<uint8_t> TurnoutParams(const S_source& ms, const S_y3d_node& s, C_turnout& t) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    if (c.key == "nodes") {
      ca.Expect(3, 3);
      t.common_node_id = static_cast<int32_t>(ca.Whole(0, 0, 65535));
      t.branch1_node_id = static_cast<int32_t>(ca.Whole(1, 0, 65535));
      t.branch2_node_id = static_cast<int32_t>(ca.Whole(2, 0, 65535));
    } else if (c.key == "rails") {
      ca.Expect(2, 2);
      for (size_t i = 0; i < 2; ++i)
        if (ca.Text(i).size() > 31) ca.Bad("names a frame longer than 31 characters");
      std::snprintf(t.rail1_name, sizeof t.rail1_name, "%s", ca.Text(0).c_str());
      std::snprintf(t.rail2_name, sizeof t.rail2_name, "%s", ca.Text(1).c_str());
    } else if (c.key == "branch") {
      ca.Expect(1, 1);
      t.initial_branch = static_cast<uint8_t>(ca.Whole(0, 1, 2) - 1);
    } else if (c.key == "swing") {
      ca.Expect(2, 2);
      t.swing_limit = ca.Float(0);
      t.swing_rate = ca.Float(1);
      if (!(t.swing_limit > 0.0f && t.swing_rate > 0.0f)) ca.Bad("needs an angle and a speed above 0");
    } else if (c.key == "sound") {
      ca.Expect(1, 1);
      t.sound_id = static_cast<int32_t>(ca.Whole(0, -1, 65535));
    } else {
      ca.Bad("is not a statement of a Turnout's block");
    }
  }
  return t.ChunkBytes();
}

// The line manager's parameters (actor type 38): "trains N" the trams and as
// many metro trains of its pool (0 to 64), "interval MS" the time between two
// assignments.
std::vector<uint8_t> LineManagerParams(const S_source& ms, const S_y3d_node& s,
                                       C_rail_line_manager& m) {
  for (const S_y3d_node& c : s.children) {
    C_args ca(ms, c);
    ca.Expect(1, 1);
    if (c.key == "trains") {
      m.train_count = static_cast<int32_t>(ca.Whole(0, 0, 64));
    } else if (c.key == "interval") {
      m.interval_ms = static_cast<uint32_t>(ca.Whole(0, 1, 3600000));
    } else {
      ca.Bad("is not a statement of the line manager's block");
    }
  }
  return m.ChunkBytes();
}
// ---- end of rail IV

}  // namespace

std::vector<uint8_t> C_data_set::SceneObjects(const S_source& ms, const std::string& folder,
                                              const std::string& out, std::set<std::string>& names,
                                              S_mission_summary& summary) {
  C_scene_object_writer w;
  struct S_object {
    std::string frame;
    uint32_t type;
    std::vector<uint8_t> params;  // the actor's parameter chunk; empty: none
  };
  std::vector<S_object> objects;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> traffic;  // frame, parameters
  std::vector<std::pair<std::string, std::vector<uint8_t>>> populations;  // pedestrians
  std::vector<std::pair<std::string, std::string>> programs;          // name, text
  std::vector<std::pair<uint32_t, uint32_t>> weather;
  std::set<std::string> actor_frames;
  bool frames_open = false;
  bool has_road = false;
  bool has_morph = false;
  const S_y3d_node* cache = nullptr;
  const S_y3d_node* collision = nullptr;
  const S_y3d_node* walk = nullptr;
  const S_y3d_node* clusters = nullptr;
  std::vector<const S_y3d_node*> effects;
  std::vector<const S_y3d_node*> differences;
  static const std::vector<S_y3d_node> kNoScene;
  const std::vector<S_y3d_node>* scene = &kNoScene;
  for (const S_y3d_node& s : ms.doc.body)
    if (s.key == "scene") scene = &s.children;
  for (const S_y3d_node& s : ms.doc.body) {
    C_args sa(ms, s);
    if (s.key != "frame" && frames_open) {
      w.End();
      frames_open = false;
    }
    if (s.key == "scene") continue;
    if (s.key == "version") {
      sa.Expect(2, 2);
      const auto major = static_cast<int16_t>(sa.Whole(0, 0, 99));
      const auto minor = static_cast<int16_t>(sa.Whole(1, 0, 99));
      w.Version(major, minor);
    } else if (s.key == "fov") {
      sa.Expect(1, 1);
      w.CameraFov(sa.Float(0));
    } else if (s.key == "viewdistance") {
      sa.Expect(1, 1);
      w.CameraFar(sa.Float(0));
    } else if (s.key == "fog") {
      sa.Expect(2, 2);
      const float start = sa.Float(0);
      const float end = sa.Float(1);
      w.Fog(start, end);
    } else if (s.key == "weather") {
      sa.Expect(2, 2);
      const auto parameter = static_cast<uint32_t>(sa.Whole(0, 0, 14));
      weather.emplace_back(parameter, sa.U32(1));
    } else if (s.key == "frame") {
      if (!frames_open) w.BeginFrames();
      frames_open = true;
      FrameRecord(ms, s, w, models_, names, *scene);
    } else if (s.key == "actor") {
      sa.Expect(2, 2, true);
      const std::string frame = sa.Text(0);
      uint32_t type;
      if (sa.IsNumber(1)) {
        type = static_cast<uint32_t>(sa.Whole(1, 1, 38));
      } else {
        const int32_t named = FindActorTypeByName(sa.Word(1).c_str());
        if (named < 0) sa.Bad("knows no actor kind \"" + sa.Word(1) + "\"");
        type = static_cast<uint32_t>(named);
      }
      C_actor* made = g_game->CreateActor(type);
      if (!made) sa.Bad("the game makes no actor of type " + std::to_string(type));
      std::vector<uint8_t> params;
      if (s.block && made->type == kActorHangingChain) {
        params = ChainParams(ms, s, *static_cast<C_hanging_chain*>(made));
      } else if (s.block && made->type == kActorTurnout) {
        params = TurnoutParams(ms, s, *static_cast<C_turnout*>(made));
      } else if (s.block && made->type == kActorRailLineManager) {
        params = LineManagerParams(ms, s, *static_cast<C_rail_line_manager*>(made));
      } else if (s.block) {
        C_enemy* enemy = AsEnemy(made);
        C_dog* dog = AsDog(made);
        C_door* door = AsDoor(made);
        C_detector* detector = AsDetector(made);
        C_pumper* pumper = AsPumper(made);
        if (!enemy && !dog && !door && !detector && !pumper) {
          made->Release();
          sa.Bad("takes a { block } only for an Enemy, a Dog, a Door, a Detector, a Turnout, a "
                 "Pumper, the line manager (38) or a springy cluster (29)");
        }
        if (pumper) params = PumperParams(ms, s, *pumper);
        if (enemy) params = EnemyParams(ms, s, desc_, folder, *enemy);
        if (dog) params = DogParams(ms, s, *dog);
        if (door) params = DoorParams(ms, s, *door);
        if (detector) params = DetectorParams(ms, s, desc_, folder, *detector);
      }
      made->Release();
      if (!names.count(frame)) sa.Bad("names no frame of the scene: \"" + frame + "\"");
      if (!actor_frames.insert(frame).second) sa.Bad("\"" + frame + "\" carries an actor already");
      objects.push_back({frame, type, std::move(params)});
      ++summary.actors;
    } else if (s.key == "traffic") {
      if (!traffic.empty()) sa.Bad("given twice: a mission has one traffic manager");
      if (!names.count(sa.Text(0))) sa.Bad("names no frame of the scene: \"" + sa.Text(0) + "\"");
      if (!actor_frames.insert(sa.Text(0)).second)
        sa.Bad("\"" + sa.Text(0) + "\" carries an actor already");
      traffic.emplace_back(sa.Text(0), TrafficParams(ms, s));
      ++summary.actors;
    } else if (s.key == "pedestrians") {
      if (!names.count(sa.Text(0))) sa.Bad("names no frame of the scene: \"" + sa.Text(0) + "\"");
      if (!actor_frames.insert(sa.Text(0)).second)
        sa.Bad("\"" + sa.Text(0) + "\" carries an actor already");
      populations.emplace_back(sa.Text(0), PedestrianParams(ms, s));
      ++summary.actors;
    } else if (s.key == "road") {
      if (has_road) sa.Bad("given twice");
      has_road = true;
      AddFile(out + "road.bin", RoadGraph(ms, s), Where(ms, s));
    } else if (s.key == "walk") {
      if (walk) sa.Bad("given twice");
      walk = &s;
    } else if (s.key == "clusters") {
      if (clusters) sa.Bad("given twice");
      clusters = &s;  // made once the walk graph's nodes and every frame are known
    } else if (s.key == "collision") {
      if (collision) sa.Bad("given twice");
      collision = &s;  // made once every frame of the mission is known
    } else if (s.key == "effect") {
      effects.push_back(&s);  // placed once every frame of the mission is known
    } else if (s.key == "cache") {
      if (cache) sa.Bad("given twice");
      cache = &s;  // made once every frame of the mission is known
    } else if (s.key == "morph") {
      if (has_morph) sa.Bad("given twice");
      has_morph = true;
      AddFile(out + "rmorf.bin", MorphGroups(ms, s, *scene), Where(ms, s));
    } else if (s.key == "difference") {
      differences.push_back(&s);  // made once every frame and actor of the mission is known
    } else if (s.key == "program") {
      sa.Expect(2, 2);
      const std::string name = sa.Text(0);
      if (name.empty()) sa.Bad("needs a name");
      if (!summary.program_names.insert(LowerName(name)).second)
        sa.Bad("\"" + name + "\" is given twice");
      programs.emplace_back(name, ScriptText(desc_, folder + sa.Text(1), Where(ms, s)));
      ++summary.programs;
    } else {
      sa.Bad("is not a statement of a mission");
    }
  }
  if (frames_open) w.End();
  if (collision)
    AddFile(out + "tree.klz", CollisionTree(ms, *collision, names), Where(ms, *collision));
  std::map<std::string, uint32_t> walk_nodes;
  if (walk) AddFile(out + "check.bin", WalkGraph(ms, *walk, walk_nodes), Where(ms, *walk));
  if (clusters) {
    if (!walk) C_args(ms, *clusters).Bad("needs the mission's walk graph");
    AddFile(out + "clusters.seg", AiClusters(ms, *clusters, walk_nodes, names),
            Where(ms, *clusters));
  }
  if (!effects.empty())
    AddFile(out + "effects.bin", MissionEffects(ms, effects, names), Where(ms, *effects[0]));
  if (cache) AddFile(out + "cache.bin", CityCache(ms, *cache, names, models_), Where(ms, *cache));
  for (const S_y3d_node* d : differences) {
    std::string file;
    std::vector<uint8_t> bytes =
        DifferenceFile(ms, *d, desc_, folder, models_, names, actor_frames, file);
    AddFile("diff/" + file, std::move(bytes), Where(ms, *d));
  }
  if (!weather.empty()) w.Weather(weather);
  if (!objects.empty() || !traffic.empty() || !populations.empty()) {
    w.BeginObjects();
    for (const S_object& o : objects) w.Object(o.frame, o.type, o.params);
    for (const auto& [frame, params] : traffic) w.Object(frame, kActorTrafficCar, params);
    for (const auto& [frame, params] : populations) w.Object(frame, kActorTrafficPerson, params);
    w.End();
  }
  if (!programs.empty()) {
    w.BeginPrograms();
    for (const auto& [name, text] : programs) w.Program(name, text);
    w.End();
  }
  return w.Take();
}

}  // namespace sample_data
