// A mission's difference files ("difference "name.chg" { ... }" in
// mission.txt, docs/difference-file.md): frames, actors and programs that a
// script's LOADDIFFERENCES adds to the running mission, written with the
// game's writer into "diff/<name>".
#include <cctype>

#include "game/framework/actor.h"
#include "game/world/diff_format.h"
#include "game/world/game.h"
#include "platform/y3d_frame.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

// A plain name with one ending: "square.chg".
bool IsDiffFileName(const std::string& name) {
  // Exactly one dot must be there: "square" and "a.b.chg" are refused here, "square." by the empty
  // ending, and ".chg" by IsPlainName, which takes no empty name.
  const size_t dot = name.find('.');
  if (dot == std::string::npos || name.find('.', dot + 1) != std::string::npos) return false;
  const std::string ending = name.substr(dot + 1);
  if (ending.empty()) return false;
  // The cast matters because std::isalnum is undefined for the negative values a plain char can
  // hold.
  for (char c : ending)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return IsPlainName(name.substr(0, dot));
}

S_vector DiffVector(const C_args& a, size_t first) {
  return S_vector(a.Float(first), a.Float(first + 1), a.Float(first + 2));
}

// The placement statements every frame shares; false for any other statement.
bool DiffPlacement(const C_args& ca, const S_y3d_node& c, S_diff_frame& f,
                   const std::set<std::string>& names) {
  // Returning false rather than failing lets the caller go on to the statements of its own kind of
  // frame; the caller reports a key that nobody knows.
  if (c.key == "pos") {
    ca.Expect(3, 3);
    f.pos = DiffVector(ca, 0);
  } else if (c.key == "scale") {
    ca.Expect(3, 3);
    f.scale = DiffVector(ca, 0);
  } else if (c.key == "rot") {
    ca.Expect(4, 4);
    f.rot = S_quat(ca.Float(0), ca.Float(1), ca.Float(2), ca.Float(3));
  } else if (c.key == "parent") {
    ca.Expect(1, 1);
    // The set grows as DifferenceFile works down the file, so a parent must be known from the
    // caller or made by an earlier statement. A new frame cannot be its own parent, because its
    // name goes in after its children are read. The match is exact, including case.
    if (!names.count(ca.Text(0))) ca.Bad("names no frame made before: \"" + ca.Text(0) + "\"");
    f.parent = ca.Text(0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> DifferenceFile(const S_source& src, const S_y3d_node& n,
                                    const C_description& desc, const std::string& folder,
                                    const std::set<std::string>& models,
                                    std::set<std::string> names, std::set<std::string> actor_frames,
                                    std::string& file_name) {
  // Both frame sets come in by value: they grow below as frames and actors are added, and the
  // caller's sets stay as they were, so one difference file does not see another's frames through
  // them. The model set is looked up in lower case and must be filled that way.
  C_args a(src, n);
  a.Expect(1, 1, true);
  if (!IsDiffFileName(a.Text(0))) a.Bad("needs a plain name with an ending (\"square.chg\")");
  file_name = a.Text(0);
  C_diff_writer w;
  std::vector<std::pair<std::string, std::string>> programs;
  std::set<std::string> program_names;
  for (const S_y3d_node& c : n.children) {
    C_args ca(src, c);
    if (c.key == "light" || c.key == "sound" || c.key == "model") {
      // A model takes its name and the model to show; a light or a sound takes its name alone.
      ca.Expect(c.key == "model" ? 2 : 1, c.key == "model" ? 2 : 1, true);
      S_diff_frame f;
      f.name = ca.Text(0);
      if (f.name.empty()) ca.Bad("needs a name");
      // An existing frame is moved; only frames without an actor may be named.
      if (actor_frames.count(f.name)) ca.Bad("\"" + f.name + "\" carries an actor");
      S_diff_light light;
      S_diff_sound sound;
      for (const S_y3d_node& s : c.children) {
        C_args sa(src, s);
        // Placement goes first, so pos, scale, rot and parent mean the same in all three kinds.
        // The tests below pair the key with the kind because "range" takes two values in a light
        // and four in a sound.
        if (DiffPlacement(sa, s, f, names)) continue;
        if (c.key == "light" && s.key == "lighttype") {
          sa.Expect(1, 1);
          light.light_type = static_cast<uint32_t>(sa.Whole(0, 1, 4));
        } else if (c.key == "light" && s.key == "dir") {
          sa.Expect(3, 3);
          light.dir = DiffVector(sa, 0);
        } else if (c.key == "light" && s.key == "power") {
          sa.Expect(1, 1);
          light.power = sa.Float(0);
        } else if (c.key == "light" && s.key == "range") {
          sa.Expect(2, 2);
          light.range_near = sa.Float(0);
          light.range_far = sa.Float(1);
        } else if (c.key == "light" && s.key == "cone") {
          sa.Expect(2, 2);
          light.cone_inner = sa.Float(0);
          light.cone_outer = sa.Float(1);
        } else if (c.key == "light" && s.key == "sectors") {
          sa.Expect(1, 16);
          for (size_t i = 0; i < sa.Count(); ++i) {
            if (!names.count(sa.Text(i)))
              sa.Bad("names no sector of the scene: \"" + sa.Text(i) + "\"");
            light.sectors.push_back(sa.Text(i));
          }
        } else if (c.key == "sound" && s.key == "file") {
          sa.Expect(1, 1);
          sound.file = sa.Text(0);
        } else if (c.key == "sound" && s.key == "range") {
          sa.Expect(4, 4);
          for (size_t i = 0; i < 4; ++i) sound.range[i] = sa.Float(i);
        } else if (c.key == "sound" && s.key == "volume") {
          sa.Expect(1, 1);
          sound.volume = sa.Float(0);
        } else if (c.key == "sound" && s.key == "looping") {
          sa.Expect(0, 0);
          sound.extra = 1;
        } else if (c.key == "sound" && s.key == "play") {
          sa.Expect(0, 0);
          sound.on = true;
        } else {
          sa.Bad("is not a statement of a difference " + c.key);
        }
      }
      if (c.key == "light") {
        f.kind = Y3DFRAME_LIGHT;
        w.Light(f, light);
      } else if (c.key == "sound") {
        // Can be tested only after the loop, as the file may stand anywhere in the block.
        if (sound.file.empty()) ca.Bad("a sound needs its file");
        f.kind = Y3DFRAME_SOUND;
        w.Sound(f, sound);
      } else {
        // The lookup ignores case, but the writer gets the name as the description spells it.
        if (!models.count(LowerName(ca.Text(1))))
          ca.Bad("names no model of the data set: \"" + ca.Text(1) + "\"");
        f.kind = Y3DFRAME_MODEL;
        w.Model(f, ca.Text(1));
      }
      // From here on later statements may use the frame as a parent or give it an actor.
      names.insert(f.name);
    } else if (c.key == "actor") {
      ca.Expect(2, 2);
      const std::string& frame = ca.Text(0);
      if (!names.count(frame)) ca.Bad("names no frame of the mission: \"" + frame + "\"");
      // The insert both tests and records: a second actor on the frame fails here, and a later
      // light, sound or model of that name fails at its own check above.
      if (!actor_frames.insert(frame).second) ca.Bad("\"" + frame + "\" carries an actor already");
      uint32_t type;
      // The kind may be a number from 1 to 38 or a word; a negative answer from the lookup means
      // the word is unknown.
      if (ca.IsNumber(1)) {
        type = static_cast<uint32_t>(ca.Whole(1, 1, 38));
      } else {
        const int32_t named = FindActorTypeByName(ca.Word(1).c_str());
        if (named < 0) ca.Bad("knows no actor kind \"" + ca.Word(1) + "\"");
        type = static_cast<uint32_t>(named);
      }
      // A trial run: the actor is made to prove that the game knows the type and is released at
      // once, while the file receives just the type and the frame name. g_game must therefore be
      // set up before this runs.
      C_actor* made = g_game->CreateActor(type);
      if (!made) ca.Bad("the game makes no actor of type " + std::to_string(type));
      made->Release();
      w.SceneActor(type, frame);
    } else if (c.key == "program") {
      ca.Expect(2, 2);
      const std::string& name = ca.Text(0);
      if (name.empty()) ca.Bad("needs a name");
      // Names that differ only in case or in the slash used count as the same program; the one
      // written keeps its spelling.
      if (!program_names.insert(LowerName(name)).second) ca.Bad("\"" + name + "\" is given twice");
      // The folder is joined without a separator, so it has to bring its own.
      programs.emplace_back(name, ScriptText(desc, folder + ca.Text(1), Where(src, c)));
    } else {
      ca.Bad("is not a statement of a difference file (light, sound, model, actor, program)");
    }
  }
  // Programs are collected during the loop and written after all frames and actors, wherever they
  // stood in the block; without programs the call is left out.
  if (!programs.empty()) w.Programs(programs);
  return w.Take();
}

}  // namespace sample_data
