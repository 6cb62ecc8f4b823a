// Typed codes and small mission services: the matcher of codes typed on the
// keyboard, the players' steering option, the switch between pedestrians and
// city traffic, and the film-music list of the script.
#include <cstring>

#include "game/city/pedestrians.h"
#include "game/city/traffic_car.h"
#include "game/human/player.h"
#include "game/objects/bridge.h"
#include "game/rail/railway.h"
#include "game/ui/hud.h"
#include "game/world/city_cache.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/y3d_light.h"
#include "platform/y3d_scene.h"

uint8_t g_city_traffic_on = 0;

namespace {

// A code: its text kept bit-inverted (each byte complemented), and its action.
struct S_typed_code {
  uint8_t text[32];
  int32_t action;  // -1: none
};

// Actions of the codes.
enum : int32_t {
  kCodeToggleFlag0 = 0,  // flag bits 0..3
  kCodeToggleFlag3 = 3,
  kCodeBigHands = 1,     // the flag toggle that also goes to the player
  kCodeDeckFigures = 3,  // the one that also goes to every bridge
  kCodeShowPlayerCar = 4,
  kCodeRefillHealth = 5,
  kCodeFarCamera = 6,  // city missions: far camera and wide cache ranges, or back
};
constexpr float kTypedFarCameraRange = 600.0f;
// A tick long enough that the city cache updates whatever it waited for.
constexpr uint32_t kTypedCacheTickNow = 268435455u;

// The texts are stored inverted only; the zero byte ends each text.
#define KAVRA_INV(c) static_cast<uint8_t>(~static_cast<uint8_t>(c))
const S_typed_code kTypedCodes[9] = {
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('F'), KAVRA_INV('L'), KAVRA_INV('A'),
      KAVRA_INV('G'), KAVRA_INV('A')},
     0},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('F'), KAVRA_INV('L'), KAVRA_INV('A'),
      KAVRA_INV('G'), KAVRA_INV('B')},
     1},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('F'), KAVRA_INV('L'), KAVRA_INV('A'),
      KAVRA_INV('G'), KAVRA_INV('C')},
     2},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('F'), KAVRA_INV('L'), KAVRA_INV('A'),
      KAVRA_INV('G'), KAVRA_INV('D')},
     3},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('C'), KAVRA_INV('A'), KAVRA_INV('R')}, 4},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('M'), KAVRA_INV('E'), KAVRA_INV('D')}, 5},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('F'), KAVRA_INV('A'), KAVRA_INV('R')}, 6},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('N'), KAVRA_INV('E'), KAVRA_INV('A'),
      KAVRA_INV('R')},
     -1},
    {{KAVRA_INV('K'), KAVRA_INV('V'), KAVRA_INV('N'), KAVRA_INV('O'), KAVRA_INV('N'),
      KAVRA_INV('E')},
     -1},
};
#undef KAVRA_INV

size_t TypedLength(const uint8_t* text, size_t cap) {
  size_t n = 0;
  while (n < cap && text[n]) ++n;
  return n;
}

void ShowFrameTree(Y3D_frame* frame) {
  if (!frame) return;
  frame->SetOn(true);
  for (Y3D_frame* child : frame->Children()) ShowFrameTree(child);
}

}  // namespace

void C_mission::RefreshPlayers() {
  if (!running || !game) return;
  for (C_actor* actor : game->GetActors())
    if (C_player* p = AsPlayer(actor)) p->ApplySteeringOption();
}

bool C_mission::MatchTypedCode(char typed) {
  auto* held = reinterpret_cast<uint8_t*>(typed_chars);
  size_t length = TypedLength(held, sizeof typed_chars);
  if (length > 30) length = 0;
  char c = typed;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (length < 30) held[length++] = static_cast<uint8_t>(~static_cast<uint8_t>(c));
  held[length] = 0;
  const S_typed_code* found = nullptr;
  for (const S_typed_code& code : kTypedCodes) {
    const size_t code_length = TypedLength(code.text, sizeof code.text);
    const size_t n = code_length < length ? code_length : length;
    if (std::memcmp(code.text, held, n) == 0) {
      found = &code;
      break;
    }
  }
  if (!found) {
    held[0] = 0;
    return false;
  }
  if (TypedLength(found->text, sizeof found->text) != length) return length >= 2;
  held[0] = 0;
  if (found->action < 0) return false;
  g_hud.FadeScreen(false, 500, 0);
  RunTypedCodeAction(found->action);
  return true;
}

void C_mission::RunTypedCodeAction(int32_t action) {
  if (action >= kCodeToggleFlag0 && action <= kCodeToggleFlag3) {
    flags ^= 1u << action;
    const bool on = (flags & (1u << action)) != 0;
    if (action == kCodeBigHands)
      if (C_player* p = AsPlayer(player)) p->SetBigHands(on);
    if (action == kCodeDeckFigures && game)
      for (C_actor* actor : game->GetActors())
        if (actor && actor->type == kActorBridge)
          static_cast<C_bridge*>(actor)->ShowDeckFigures(on);
    return;
  }
  C_human* human = AsHuman(player);
  if (action == kCodeShowPlayerCar) {
    if (human && human->car.vehicle) ShowFrameTree(human->car.vehicle->GetFrame());
  } else if (action == kCodeRefillHealth) {
    // Once per mission run: GameInit makes it available again.
    if (!human || !(typed_code_state & 1)) return;
    typed_code_state &= static_cast<uint8_t>(~1u);
    for (int i = 1; i <= 5; ++i) human->live[i] = human->params[i];
    g_hud.SetHealth(100);
  } else if (action == kCodeFarCamera) {
    if (!game || !game->city_cache.IsEnabled()) return;
    flags ^= kMissionWideCacheFlag;
    // The sectors of the new ranges come and go now, not at the next update.
    game->city_cache.Tick(kTypedCacheTickNow);
    Y3D_scene* scene = game->GetScene();
    Y3D_camera* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera) return;
    camera->SetRange(camera->range_near, (flags & kMissionWideCacheFlag)
                                             ? kTypedFarCameraRange
                                             : game->GetOptions().view_distance);
  }
}

void C_mission::ShowCityLife(bool show) {
  SetPedestriansActive(show);
  SetTrafficVisible(show);
  g_city_traffic_on = show ? 0 : 1;
  g_trains_halted = show ? 0 : 1;
  dbgPrintf("C_mission::ShowCityLife(%d): pedestrians and traffic %s", show ? 1 : 0,
            show ? "shown" : "hidden, trains stand still");
}

int32_t C_mission::AddFilmMusic(int32_t stream_id) {
  for (size_t i = 0; i < film_music.size(); ++i)
    if (film_music[i] == stream_id) return static_cast<int32_t>(i);
  film_music.push_back(stream_id);
  return static_cast<int32_t>(film_music.size() - 1);
}

int32_t C_mission::GetFilmMusic(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= film_music.size()) return -1;
  return film_music[static_cast<size_t>(index)];
}

void C_mission::StopFilmMusic() {
  for (size_t i = film_music.size(); i-- > 0;) DestroyStream(film_music[i]);
  film_music.clear();
}
