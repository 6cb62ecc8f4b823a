// The acting half of the profile: what its options, bindings, marks and
// garage do to the running game, and the profile and garage screens.
#include <cstdio>

#include "game/city/pedestrians.h"
#include "game/framework/car_index.h"
#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/profile.h"
#include "game/framework/text_db.h"
#include "game/presentation/controls.h"
#include "game/shell/player_messages.h"
#include "game/ui/freeride.h"
#include "game/ui/hud.h"
#include "game/ui/screens/profile_screens.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/ygraph.h"
#include "platform/ygraph_image.h"
#include "platform/ysnd_driver.h"

// A mark already held returns early, leaving the display and its time alone. ShowMarks sets a time
// of 3000 itself, so the 5000 for a new mark has to come after it.
void C_profile::AddMark(uint32_t text_id) {
  for (uint32_t m : marks_)
    if (m == text_id) return;
  marks_.push_back(text_id);
  ShowMarks();
  g_hud.SetObjectivesTime(5000);
}

// Applies the groups of options chosen by flags. The flag names do not tell everything:
// kOptionsControls covers the gamma ramp and kOptionsVolumes the force feedback gains. The camera
// mode checks at the end run whatever the flags are.
void C_profile::ApplyOptions(uint32_t flags) {
  const S_profile_options& o = options_;
  if ((flags & kOptionsSound) && g_ysnd_driver) g_ysnd_driver->SetVolume(o.sound_volume);
  if (flags & kOptionsMusic) {
    C_mission* mission = g_game ? g_game->GetMission() : nullptr;
    if (mission) mission->ApplyMusicVolume();
  }
  // The scale depends on both levels, so a change of either recomputes it. The 0.01 keeps a sound
  // volume of 0 from dividing by zero: levels 0.5 and 0.5 give about 0.98.
  if (flags & (kOptionsSound | kOptionsVehicleSound))
    SetVehicleSoundScale(o.vehicle_sound_level / (o.sound_volume + 0.01f));
  if (flags & kOptionsControls) {
    if (YGraph* graph = GetYGraph()) {
      auto ramp = MakeGammaRamp(o.gamma);
      S_gamma_ramp rgb;
      // One ramp serves all three channels, so gamma changes brightness without tinting the
      // picture.
      for (size_t i = 0; i < ramp.size(); ++i) rgb.red[i] = rgb.green[i] = rgb.blue[i] = ramp[i];
      graph->SetGammaRamp(rgb);
    }
  }
  // The gains are passed in the order 0, 4, 2, 1, 3, not in the order they are stored.
  if (flags & kOptionsVolumes)
    SetCarForceFeedbackGains(o.ff_gains[0], o.ff_gains[4], o.ff_gains[2], o.ff_gains[1],
                             o.ff_gains[3]);
  // An out-of-range mode goes back to the first valid one, not to the nearest: foot mode 4 becomes
  // 1 and car mode 16 becomes 7.
  if (options_.foot_camera_mode < 1 || options_.foot_camera_mode > 3) options_.foot_camera_mode = 1;
  if (options_.car_camera_mode < 7 || options_.car_camera_mode > 15) options_.car_camera_mode = 7;
}

void C_profile::ApplyBindings() {
  g_controls.ClearValues();
  for (int32_t n = 0; n < kBindingCount; ++n) g_controls.Bind(&bindings_[n], n);
  g_controls.SetAxisScales(400.0f, 400.0f, 400.0f);
}

// Bindings are applied only when the file was read, but the options, free-ride settings, start
// option and checkpoint skip are set either way.
bool C_profile::LoadProfile() {
  const bool loaded = ReadProfile();
  // The damaged file has been put aside (or could not be): said once, as it
  // is found.
  if (ReadFoundDamage()) {
    const std::string file = ProfileFileName(header_.number);
    dbgWarn("C_profile: %s does not read: %s", file.c_str(), Damage().c_str());
    TellPlayer("C_profile",
               damaged_kept_as_.empty() ? PlayerText(kTextProfileNotKept, {file})
                                        : PlayerText(kTextProfileDamaged, {file, damaged_kept_as_}),
               BoxIcon::kWarning);
  }
  if (loaded) ApplyBindings();
  ApplyOptions(kOptionsAll);
  SetFreeRideSettings(1, 0, 1.0f, 1.0f, 1.0f);
  SetGameStartOption(0);
  skip_next_checkpoint_ = 0;
  return loaded;
}

// Rebuilds the HUD's list from marks_; without the clearing, each call would add the earlier marks
// again.
void C_profile::ShowMarks() {
  g_hud.ClearObjectives();
  for (uint32_t m : marks_) g_hud.AddObjective(m);
  g_hud.SetObjectivesTime(3000);
}

// Ignores an actor that is not a car or already has a slot. A slot is free only when it has
// neither an id nor an actor; with none free the car is still unlocked.
void C_profile::AddGarageActor(C_actor* car) {
  const C_car* c = AsCar(car);
  if (!c || GarageSlotOf(car) >= 0) return;
  uint32_t id = g_game_tables.CarIdByName(c->name.c_str(), c->colour_variant);
  for (S_garage_slot& g : garage_)
    if (g.car_id == 0 && !g.actor) {
      g.car_id = id;
      g.actor = car;
      break;
    }
  UnlockCar(id);
}

// Below level 3 the densities and police factors stay as they are; the steal mask is taken from
// the unlock flags at every level.
void C_profile::ApplyFreerideTraffic() {
  if (freeride_level_ >= 3) {
    g_traffic_density = g_freeride_settings.traffic_density;
    g_pedestrian_density = g_freeride_settings.pedestrian_density;
    g_traffic_police_factor = g_freeride_settings.police_factor;
    g_pedestrian_police_factor = g_freeride_settings.police_factor;
  }
  steal_mask_ = unlock_flags_;
}

namespace {

// Saves the current profile when the player did not quit from the profile
// screen; a failed write leaves the old file and the player is told.
void SaveProfileUnlessQuit(C_profile& p) {
  if (p.quit_from_profile_screen || p.SaveProfile()) return;
  TellPlayer("C_profile", PlayerText(kTextProfileNotSaved, {ProfileFileName(p.Header().number)}));
}

}  // namespace

void C_profile::ShutdownFree() {
  // Saving comes before the text database is freed, because a failed save looks up its message
  // there.
  SaveProfileUnlessQuit(*this);
  g_hud.FreeResources();
  FreeItemTables();
  g_text_db.Free();
  g_game_tables.ParseCarIndex({});
  g_game_tables.ParsePlayerIndex({});
}

namespace {

// Runs the profile screen over the menu mission; false when the player quit.
bool RunProfileScreen() {
  g_profile.ScanProfiles();
  if (YGraph* graph = GetYGraph()) graph->ResetTimer();
  if (g_game) g_game->LoadMission("00menu", 0, 0);
  const int32_t result = RunMenu(new C_profile_select_screen, false);
  // The list made by ScanProfiles is dropped here, ahead of the quit test, so both outcomes clear
  // it.
  g_profile.ClearProfileList();
  if (result == kProfileScreenQuit) {
    // This flag makes SaveProfileUnlessQuit skip the save later, for example in ShutdownFree.
    g_profile.quit_from_profile_screen = true;
    return false;
  }
  g_profile.LoadProfile();
  // LoadProfile binds only after a successful read; this call also covers a profile that did not
  // load.
  g_profile.ApplyBindings();
  g_profile.quit_from_profile_screen = false;
  return true;
}

}  // namespace

// Clears the profile's state and loads the HUD resources and item tables before the screen runs.
// ProfileReselect does none of this and relies on them being loaded.
bool ProfileSelect() {
  C_profile& p = g_profile;
  p.ClearFlags(~0u);
  p.SetFreerideLevel(0);
  p.SetCarMask(0);
  p.SetLastStolenCar(nullptr);
  p.Reset();
  g_hud.LoadResources();
  LoadItemTables();
  p.ApplyBindings();
  g_hud.SetupLayout();
  return RunProfileScreen();
}

bool ProfileReselect() {
  // The current profile is written out first, since the choice on the screen loads into the same
  // g_profile.
  SaveProfileUnlessQuit(g_profile);
  return RunProfileScreen();
}
