// A train model's marker frames (docs/rail-model-markers.md): each line of the
// input is the user text of one frame of the locomotive's model (a line
// starting with "v" makes a visual, any other a dummy), placed along the car.
// The train is set up with two wagons: the scan, the place rows, the use
// areas and the entry searches stay within what the markers can give.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "game/rail/railway.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input input;
  fuzz::InitGame();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto* model = static_cast<Y3D_model*>(Y3DNewFrame(Y3DFRAME_MODEL));
  model->SetName("fuzz_train");
  size_t lines = 0;
  for (size_t at = 0; at <= text.size() && lines < 256;) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line(text.substr(at, end - at));
    at = end + 1;
    const bool visual = !line.empty() && line[0] == 'v';
    Y3D_frame* f = Y3DNewFrame(visual ? Y3DFRAME_VISUAL : Y3DFRAME_DUMMY);
    f->SetName(("m" + std::to_string(lines)).c_str());
    f->SetUserText(visual ? line.c_str() + 1 : line.c_str());
    const float i = static_cast<float>(lines);
    SetFramePos(f, S_vector(static_cast<float>(lines % 5) - 2.0f, 0.2f, i * 0.7f - 8.0f));
    f->box.max = S_vector(1, 1, 1);
    f->LinkTo(model);
    f->Release();
    ++lines;
  }
  model->Update();
  auto* train = new C_railway;
  train->params.wagon_count = 2;
  train->SetFrame(model);
  train->GameInit();
  const size_t cars = 3;
  if (train->entries.size() * 2 > lines || train->places.rows.size() * 2 > lines * cars ||
      train->boxes.size() > lines || train->windows.panes.size() > lines ||
      train->doors.first_leaves.size() + train->doors.second_leaves.size() > lines)
    __builtin_trap();
  if (train->boarding_areas.size() != train->entries.size() * cars ||
      train->exit_areas.size() != train->entries.size() * cars)
    __builtin_trap();
  uint32_t places = 0;
  for (const S_place_row& r : train->places.rows) {
    if (r.first_place != places || r.place_count == 0 || r.car >= cars) __builtin_trap();
    places += r.place_count;
  }
  if (train->places.CountFree(-1) != places) __builtin_trap();
  S_vector p, d;
  if (train->FindNearestEntry(S_vector(0, 0.2f, 0), &p, &d) && !(p.x > 0.0f)) __builtin_trap();
  const uint32_t free = train->places.FindFree(0, nullptr, 0.0f);
  if (free != kNoPlace && !train->places.Reserve(free, model)) __builtin_trap();
  train->GameDone();
  train->Release();
  model->Release();
  return 0;
}
