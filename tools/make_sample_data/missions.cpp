// Missions ("mission "name"" in dataset.txt, described by
// missions/<name>/mission.txt): the engine scene (scene.y3d) first, then the
// scene object file (scene_objects.cpp), which refers to the scene's frames.
#include "platform/y3d_driver.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_writer.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// Turns one mission statement and its mission.txt into two output files. MissionScene checks and
// adds scene.y3d and collects the frame names; SceneObjects then resolves frame references against
// that same set, adds names of its own and fills in the summary. The order matters, because the
// set starts out empty. The mission joins missions_ only at the end, when both files have been
// added.
void C_data_set::Mission(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1);
  const std::string& mission = a.Text(0);
  if (!IsPlainName(mission)) a.Bad("needs a plain name");
  // Names are compared in lower case, so "Yard" after "yard" counts as a repeat.
  for (const S_mission_summary& m : missions_)
    if (LowerName(m.name) == LowerName(mission)) a.Bad("\"" + mission + "\" is given twice");
  const std::string folder = "missions/" + mission + "/";
  S_source ms = desc_.Parse(folder + "mission.txt");
  ExpandCity(desc_, folder, ms);
  const std::string out = "missions/" + mission + "/";

  // The engine scene first: the scene object file refers to its frames.
  S_mission_summary summary;
  summary.name = mission;
  std::set<std::string> names;
  MissionScene(ms, out, names);
  std::vector<uint8_t> scene_objects = SceneObjects(ms, folder, out, names, summary);
  AddFile(out + "scene2.bin", std::move(scene_objects), ms.path);
  missions_.push_back(summary);
}

void C_data_set::MissionScene(const S_source& ms, const std::string& out,
                              std::set<std::string>& names) {
  bool has_scene = false;
  for (const S_y3d_node& s : ms.doc.body) {
    if (s.key != "scene") continue;
    C_args sa(ms, s);
    sa.Expect(0, 0, true);
    if (has_scene) sa.Bad("given twice");
    has_scene = true;
    S_y3d_doc doc;
    doc.kind = "scene";
    CopyY3d(ms, s.children, doc.body);
    Y3D_frame* scene = Y3DNewFrame(Y3DFRAME_SCENE);
    std::string error;
    // The scene is built only as a check: the outcome stays in r and error, so the frame can be
    // released before the result is tested.
    const Y3DRESULT r =
        Y3DBuildScene(static_cast<Y3D_scene*>(scene), doc, 0, nullptr, nullptr, &error);
    scene->Release();
    if (Y3D_FAILED(r)) sa.Bad("does not make a scene: " + error);
    // Reads the copied statements, not the source ones, so the names match what is written to
    // scene.y3d.
    FrameNames(doc.body, names);
    const std::string text = Y3DWriteText(doc);
    AddFile(out + "scene.y3d", std::vector<uint8_t>(text.begin(), text.end()), Where(ms, s));
  }
  if (!has_scene) Fail(ms.path + ": no scene { ... }");
}

}  // namespace sample_data
