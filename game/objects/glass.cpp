/*
 * Breaking a scene model hides it and loads its damaged variant, whose visual parts SwapModel and
 * MakeGlassPieces turn into C_glass actors. Hits and contacts wear down a breakable piece's
 * health; Update notices when it is used up and calls Break, which plays the effects, may swap in
 * the next stage through the same SwapModel, and queues the piece's removal. GameInit and GameDone
 * keep the shared count and registry, from which CullGlassPieces picks the farthest piece. Without
 * a mission no pieces are made, since the mission holds them.
 */
#include "game/objects/glass.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "game/framework/resource_cache.h"
#include "game/framework/vector_helpers.h"
#include "game/presentation/effects.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/debug_print.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_model.h"
#include "platform/y3d_scene.h"

int32_t g_glass_count = 0;
// Plain pointers without references: GameDone and the destructor both take a piece out, so no
// entry outlives its object.
std::vector<C_glass*> g_glass_pieces;

namespace {

constexpr float kGlassPieceFriction = 0.45f;
// Each child level of the hit piece is pushed with this share of its parent's vector.
constexpr float kGlassChildShare = 0.6f;
// Numbers in options stop growing here (a long digit run cannot overflow).
constexpr int32_t kGlassOptionMax = 1000000;

C_mission* GlassMission() { return g_game ? g_game->GetMission() : nullptr; }

// The option text of a property text: between the first ";" and the next
// (or the end), in upper case; empty without a ";".
std::string GlassOptionText(const char* text) {
  // For example "a;x20g;b" gives "X20G", and ";x5" with no second semicolon gives "X5".
  if (!text) return {};
  const char* start = std::strchr(text, ';');
  if (!start) return {};
  ++start;
  const char* end = std::strchr(start, ';');
  std::string out(start, end ? static_cast<size_t>(end - start) : std::strlen(start));
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The digits right after position i (0 without any); i moves past them.
int32_t GlassOptionNumber(const std::string& text, size_t& i) {
  // On entry i stands on the option letter. In "X20G" with i at 0 the result is 20 and i ends on
  // the "0", so the caller's own ++i lands on "G".
  int32_t n = 0;
  while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
    // With n capped at 1000000 the next step reaches at most 10000009, which still fits an
    // int32_t.
    n = std::min(kGlassOptionMax, n * 10 + (text[i + 1] - '0'));
    ++i;
  }
  return n;
}

// The file name without its folder.
const char* GlassBaseName(const char* path) {
  // Both slash kinds may occur in one path; the later one ends the folder part.
  const char* slash = std::strrchr(path, '\\');
  const char* other = std::strrchr(path, '/');
  if (other && (!slash || other > slash)) slash = other;
  return slash ? slash + 1 : path;
}

// The name with everything from its first "." replaced by "_c1.y3d".
std::string GlassFirstStageName(const char* file) {
  // The first dot counts, not the last: "models\lamp.old.y3d" becomes "lamp_c1.y3d".
  std::string name = GlassBaseName(file);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + "_c1.y3d";
}

// Declared ahead because BreakGlassFrame and the public wrapper call it before its definition in
// the second unnamed namespace below.
int32_t SwapModel(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                  float strength, const char* model_name, bool cut_before_dot, uint8_t stage,
                  int32_t levels, bool hit_all, bool physical);

// What stays the same through the recursion of MakeGlassPieces. The pointers are borrowed, prefix
// and made from locals of SwapModel, so a job must not outlive that call.
struct S_piece_job {
  Y3D_model* model;
  Y3D_frame* hit_piece;
  const std::string* prefix;
  uint8_t stage;
  float strength;
  bool physical;
  Y3D_scene* scene;
  C_mission* mission;
  std::vector<C_glass*>* made;
};

// Walks the subtree depth first and makes a piece of each visual frame. in_hit turns true at the
// hit piece and is handed down as hit_all, so everything below the hit piece counts as hit too.
void MakeGlassPieces(Y3D_frame* frame, S_vector v, bool hit_all, const S_piece_job& job) {
  const bool in_hit = hit_all || frame == job.hit_piece;
  const S_vector child_v = in_hit ? v * kGlassChildShare : v;
  // Children leave the model as they become pieces: walk a copy.
  const std::vector<Y3D_frame*> children = frame->Children();
  for (size_t i = children.size(); i-- > 0;) MakeGlassPieces(children[i], child_v, in_hit, job);
  // Other frame types, the model itself among them, never become pieces and stay with the model.
  if (frame->GetType() != Y3DFRAME_VISUAL) return;

  // Taken before RemovePart so that the frame stays alive when it leaves the model; GameDone gives
  // this reference back.
  frame->AddRef();  // the piece's own reference
  job.model->RemovePart(frame);
  Y3D_frame* sector = job.scene ? job.scene->GetPrimarySector() : nullptr;
  frame->LinkTo(sector, 1);
  if (job.scene) job.scene->UpdateFrame(frame);
  frame->Update();

  auto* piece = new C_glass;
  // On failure both the actor and the reference taken above are given back, and the part is
  // missing from the count of pieces.
  if (!piece->SetFrame(frame)) {
    piece->Release();
    frame->LinkTo(nullptr);
    frame->Release();
    return;
  }
  // Either side can veto physics: a Z in the part's own text or the job's flag.
  piece->physical = piece->physical && job.physical;
  S_vector velocity(0.0f, 0.0f, 0.0f);
  if (in_hit && piece->physical) {
    S_vector d = v;
    d.Normalize();
    // v gives only the direction; the speed comes from strength and mass, so strength 100 on mass
    // 10 gives 5. The minimum mass keeps an "M0" part from dividing by zero.
    velocity = d * (job.strength * 0.5f / std::max(piece->piece_mass, kRbMinMass));
  }
  piece->UpdateBoundVolume({piece->piece_mass, velocity, kGlassPieceFriction});
  // Must follow SetFrame, which reads the "+" flag that SetStagePrefix tests.
  piece->SetStagePrefix(job.prefix->c_str());
  piece->stage = job.stage;
  job.mission->AddActor(piece);
  // An X20 piece starts with 18. One with X2 or less starts at zero or below and breaks at its
  // first update.
  piece->health -= kGlassSwapWear;
  job.made->push_back(piece);
}

}  // namespace

// ---- the piece ----

C_glass::C_glass() { type = kActorGlass; }
// Covers a piece destroyed while still registered; g_glass_count is left to GameDone.
C_glass::~C_glass() {
  auto it = std::find(g_glass_pieces.begin(), g_glass_pieces.end(), this);
  if (it != g_glass_pieces.end()) g_glass_pieces.erase(it);
}

// Resets flags, health and physical, then reads the option letters from the frame's text. "X20GM5"
// gives a breakable loose object with health 20 and mass 5. Mass, material and the sound values
// keep what they had when their letter is absent, and unknown characters are skipped.
bool C_glass::SetFrame(Y3D_frame* new_frame) {
  if (!C_rigid_body::SetFrame(new_frame)) return false;
  glass_flags = 0;
  health = 0.0f;
  physical = 1;
  const std::string text = GlassOptionText(frame->GetUserText());
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case 'X':
        glass_flags |= kGlassBreakable;
        health = static_cast<float>(GlassOptionNumber(text, i));
        break;
      case 'G': glass_flags |= kGlassLooseObject; break;
      case 'D': glass_flags |= kGlassDebris; break;
      case 'F': glass_flags |= kGlassFire; break;
      case 'S': glass_flags |= kGlassSparks; break;
      case 'E': glass_flags |= kGlassExplosion; break;
      case '+': glass_flags |= kGlassNextStage; break;
      case 'L':
        glass_flags |= kGlassBreakEffect;
        // Only the low eight bits are kept, so L300 would give 44; N is narrowed the same way.
        break_effect = static_cast<uint8_t>(GlassOptionNumber(text, i));
        break;
      case 'H':
        // Takes effect at once instead of setting a flag, and is dropped without a mission.
        if (C_mission* mission = GlassMission()) mission->AddDetectorEffect(frame);
        break;
      case 'Z': physical = 0; break;
      case 'M': piece_mass = static_cast<float>(GlassOptionNumber(text, i)); break;
      case 'N': material = static_cast<uint8_t>(GlassOptionNumber(text, i)); break;
      case 'I': sound_column = GlassOptionNumber(text, i); break;
      case 'V': contact_material = GlassOptionNumber(text, i); break;
      case 'T': sound_restart = GlassOptionNumber(text, i) != 0 ? 1 : 0; break;
      default: break;
    }
  }
  frame->SetSortWord(0);
  return true;
}

// Call it after SetFrame has set the flags. A null prefix, or a piece without "+", leaves the
// prefix empty, and Break then makes no next stage.
void C_glass::SetStagePrefix(const char* prefix) {
  stage_prefix.clear();
  if (prefix && (glass_flags & kGlassNextStage)) stage_prefix = prefix;
}

void C_glass::GameInit() {
  C_rigid_body::GameInit();
  // The count goes up on each call, while the list takes a piece only once; every GameInit
  // therefore needs its GameDone.
  ++g_glass_count;
  if (std::find(g_glass_pieces.begin(), g_glass_pieces.end(), this) == g_glass_pieces.end())
    g_glass_pieces.push_back(this);
}

void C_glass::GameDone() {
  C_rigid_body::GameDone();
  stage_prefix.clear();
  // The base call above still sees the frame. Afterwards the piece unlinks it, drops the reference
  // taken in MakeGlassPieces and clears the pointer, so a second call cannot release it again.
  if (frame) {
    Y3D_frame* own = frame;
    own->LinkTo(nullptr);
    own->Release();
    frame = nullptr;
  }
  --g_glass_count;
  auto it = std::find(g_glass_pieces.begin(), g_glass_pieces.end(), this);
  if (it != g_glass_pieces.end()) g_glass_pieces.erase(it);
}

// Only the actor's own blob: a piece is remade from its model, not its state.
int32_t C_glass::GetSaveSize() { return C_actor::GetSaveSize(); }
// Size, save and load must all stay on the C_actor versions, or the blob's length and content
// would disagree.
bool C_glass::SaveToBuffer(ByteWriter& out) { return C_actor::SaveToBuffer(out); }
bool C_glass::LoadFromBuffer(ByteReader& in) { return C_actor::LoadFromBuffer(in); }

// Wears down a breakable piece and remembers the blow for Break, which replays it on the next
// stage's model. Nothing breaks inside the call: Update does that later.
bool C_glass::Hit(int32_t kind, const S_vector* dir, const S_vector* point, const S_vector* normal,
                  float amount, C_actor* attacker, int32_t part, Y3D_frame* hit_frame) {
  if (IsBreakable()) health -= amount;
  if (dir && point) {
    hit_dir = *dir;
    // The ray starts one dir before the point: point (5,1,0) with dir (1,0,0) gives (4,1,0), so
    // casting along dir meets the point again.
    hit_ray_start = *point - *dir;
  }
  hit_damage = amount;
  if (physical) return C_rigid_body::Hit(kind, dir, point, normal, amount, attacker, part, hit_frame);
  // A piece without physics skips the base handler, so it is made active here for Update to run
  // and break it.
  if (IsBreakable() && health <= 0.0f) SetMode(kModeActive);
  return true;
}

bool C_glass::OnContact(C_actor* other, const S_vector& point, const S_vector& vec,
                        const S_vector& normal, float contact_mass, int32_t word) {
  const float p = vec.Length();
  // The push's length is both the health lost and the strength kept for a next stage: a vec of
  // (3,0,4) costs 5.
  if (IsBreakable()) health -= p;
  hit_dir = vec;
  hit_ray_start = -vec;
  hit_damage = p;
  if (physical) return C_rigid_body::OnContact(other, point, vec, normal, contact_mass, word);
  if (IsBreakable() && health <= 0.0f) SetMode(kModeActive);
  return false;
}

void C_glass::Update(int32_t dt_ms) {
  C_mission* mission = GlassMission();
  // Tested first, so a culled piece neither moves nor breaks any more.
  if (glass_flags & kGlassRemove) {
    if (mission) {
      mission->ForgetActor(this, false);
      mission->RemoveActorLater(this);
    }
    return;
  }
  // Health of exactly 0 already breaks. The frame test also guards Break, which uses the frame
  // without checking it.
  if (!IsBreakable() || health > 0.0f || !frame) {
    C_rigid_body::Update(dt_ms);
    return;
  }
  Break();
}

// Plays the effects chosen by the option flags, then puts the next stage in place while the old
// frame still gives the position, and queues the piece's removal last. The piece goes even if the
// next model fails to load.
void C_glass::Break() {
  C_mission* mission = GlassMission();
  S_vector p = frame->GetWorldPos();
  dbgPrintf("C_glass::Break(%s): options 0x%x, stage %d", frame->GetName(),
            static_cast<unsigned>(glass_flags), stage);
  if (mission) {
    if (glass_flags & kGlassFire) mission->StartFire(&p, nullptr, 5000, 2.0f, 100, true);
    if (glass_flags & kGlassExplosion) mission->Explosion(this, &p, 10.0f, 50.0f, true, false, true, 18);
    if (glass_flags & kGlassLooseObject) {
      const S_vector still(0.0f, 0.0f, 0.0f);
      mission->loose_objects.Add(frame, &still, "lustr1.wav", 0);
    }
    if (glass_flags & kGlassSparks) {
      S_debris_sparks sparks;
      sparks.count = 20 + EffectRand() % 10;  // only seen: the effects sequence
      sparks.origin = p;
      sparks.direction = S_vector(0.0f, 1.0f, 0.0f);
      sparks.direction_spread = 1.0f;
      sparks.origin_spread = 0.0f;
      sparks.speed[0] = 4.0f, sparks.speed[1] = 8.0f;
      sparks.life[0] = 0.1f, sparks.life[1] = 0.25f;
      mission->debris.SpawnSparks(sparks);
    }
    if (glass_flags & kGlassDebris) {
      const S_vector grey(0.5f, 0.5f, 0.5f);
      mission->debris.Spawn(&p, 20, 0.05f, 0.9f, 6.0f, &grey);
    }
  }
  if ((glass_flags & kGlassNextStage) && !stage_prefix.empty()) {
    ++stage;
    // With prefix "lamp_c" a stage 1 piece loads "lamp_c2.y3d"; SwapModel cuts that name back to
    // "lamp_c" for the new pieces.
    const std::string name = stage_prefix + std::to_string(stage) + ".y3d";
    const S_vector start = hit_ray_start, dir = hit_dir;
    SwapToDamagedModel(frame, &start, &dir, hit_damage, name.c_str(), true, stage, 0, false, true);
  }
  if ((glass_flags & kGlassBreakEffect) && g_game && g_game->GetOptions().detail_level3 >= 2) {
    if (C_effects* effects = g_game->GetEffects()) {
      S_vector z = frame->GetWorldDir();
      z.Normalize();
      effects->Emit(break_effect, &p, &z, 0, nullptr);
    }
  }
  if (mission) {
    mission->ForgetActor(this, false);
    // Removal is queued because this method is still running on the piece.
    mission->RemoveActorLater(this);
  }
}

// ---- scene models ----

S_break_options ReadBreakOptions(Y3D_frame* frame) {
  // For a model the text comes from its last direct visual child, or from the model itself if it
  // has none; other frames use their own text. "Z.P2" gives no physics, no suffix and two levels,
  // and a null frame gives the defaults.
  S_break_options options;
  if (!frame) return options;
  Y3D_frame* source = frame;
  if (frame->GetType() == Y3DFRAME_MODEL) {
    const std::vector<Y3D_frame*>& children = frame->Children();
    for (size_t i = children.size(); i-- > 0;)
      if (children[i]->GetType() == Y3DFRAME_VISUAL) {
        source = children[i];
        break;
      }
  }
  const std::string text = GlassOptionText(source->GetUserText());
  for (size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case 'Z': options.physical = false; break;
      case 'P': options.levels = GlassOptionNumber(text, i); break;
      case '.': options.suffix = false; break;
      default: break;
    }
  }
  return options;
}

// Goes through the whole subtree and only sets a flag on the elements, which stay in the collision
// world.
void DisableFrameCollision(Y3D_frame* frame) {
  if (!frame) return;
  if (C_collision_world* world = CollWorld()) {
    std::vector<S_coll_element*> elements;
    world->GetFrameElements(frame, elements);
    for (S_coll_element* element : elements) element->flags |= kCollElementDisabled;
  }
  const std::vector<Y3D_frame*>& children = frame->Children();
  for (size_t i = children.size(); i-- > 0;) DisableFrameCollision(children[i]);
}

bool BreakGlassFrame(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                     float strength) {
  if (!frame) return false;
  C_mission* mission = GlassMission();
  // A light or an alarm on the frame that was hit is out, whatever breaks.
  if (mission) {
    mission->ForgetTrafficLight(frame);
    mission->ForgetAlarmOrPhone(frame);
  }
  // Read from the frame that was hit, before the climb to its model, so a part's own text decides.
  const S_break_options options = ReadBreakOptions(frame);
  Y3D_frame* model = frame;
  while (model && model->GetType() != Y3DFRAME_MODEL) model = model->GetParent();
  // The lights and alarms above have been forgotten even when this returns false.
  if (!model) return false;
  // A hidden model's collision may still be met: it breaks only once.
  if (mission && std::find(mission->broken_models.begin(), mission->broken_models.end(), model) !=
                     mission->broken_models.end())
    return false;
  if (mission) {
    // Done again for the model, since the frame that was hit may be just a part of it.
    mission->ForgetTrafficLight(model);
    mission->ForgetAlarmOrPhone(model);
    mission->ForgetFrameState(model);
  }
  DisableFrameCollision(model);

  const char* file = static_cast<Y3D_model*>(model)->GetFileName();
  // With the suffix "lamp.y3d" becomes "lamp_c1.y3d" at stage 1. Without it "lamp.y3d" itself is
  // loaded at stage 0, so a piece with "+" goes on to "lamp_c1.y3d".
  const std::string name = options.suffix ? GlassFirstStageName(file) : std::string(GlassBaseName(file));
  // Without a ray the start is the model's position and the direction is zero.
  const S_vector start = ray_start ? *ray_start : model->GetWorldPos();
  const S_vector dir = ray_dir ? *ray_dir : S_vector(0.0f, 0.0f, 0.0f);
  // The "_c1" model is the first stage: its pieces' "+" leads to "_c2".
  const int32_t pieces = SwapModel(model, &start, &dir, strength, name.c_str(), options.suffix,
                                   options.suffix ? 1 : 0, options.levels, false, options.physical);
  if (pieces < 0)
    dbgPrintf("BreakGlassFrame(%s): no model \"%s\", the model is gone", model->GetName(),
              name.c_str());

  // Runs even when no damaged model loaded: the old one is hidden and listed all the same, and the
  // call returns true. Being listed is what stops a second break.
  if (mission) mission->broken_models.push_back(model);
  model->SetOn(false);
  ResetVisualsA(model);
  return true;
}

bool SwapToDamagedModel(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                        float strength, const char* model_name, bool cut_before_dot,
                        uint8_t stage, int32_t levels, bool hit_all, bool physical) {
  // Zero pieces still count as success; only -1 is a failure.
  return SwapModel(frame, ray_start, ray_dir, strength, model_name, cut_before_dot, stage, levels,
                   hit_all, physical) >= 0;
}

namespace {

// The number of pieces made, or -1 when the model loads from no folder.
int32_t SwapModel(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                  float strength, const char* model_name, bool cut_before_dot, uint8_t stage,
                  int32_t levels, bool hit_all, bool physical) {
  // Loads the damaged model where the frame stands, finds the part the ray meets, and splits the
  // model into pieces. The old frame is only read; hiding or removing it is up to the caller.
  if (!frame || !model_name || !g_y3d_driver) return -1;
  C_mission* mission = GlassMission();
  if (!mission) return -1;  // nobody would hold the pieces
  Y3D_frame* made = g_y3d_driver->CreateFrame(Y3DFRAME_MODEL);
  if (!made) return -1;
  if (g_model_cache.Load(made, model_name, 16, nullptr, nullptr) < 0) {
    made->Release();
    return -1;
  }
  auto* model = static_cast<Y3D_model*>(made);
  // The pieces carry the broken frame's name: "<frame>.<part>".
  model->SetName(frame->GetName());

  // The old frame's place: world position, rotation and scale.
  const S_matrix& world = frame->GetWorldMatrix();
  // World values are used because the new model gets no parent, so its local placement has to
  // equal the old frame's world placement.
  SetFramePos(model, world.GetPos());
  S_quat rot = S_quat::Make(world);
  rot.Normalize();
  SetFrameRot(model, rot);
  model->SetScale(frame->GetParent() ? world.GetScale() : frame->scale);
  model->Update();
  model->LinkTo(nullptr);
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  if (scene) scene->UpdateFrame(model);

  // The pieces' prefix: "lamp_c1.y3d" with cut_before_dot loses its extension and then its digit,
  // giving "lamp_c"; "lamp.y3d" without it gives "lamp_c" as well.
  std::string prefix = model_name;
  const size_t dot = prefix.rfind('.');
  if (dot != std::string::npos) prefix.erase(dot);
  if (cut_before_dot) {
    if (!prefix.empty()) prefix.pop_back();
  } else {
    prefix += "_c";
  }

  Y3D_frame* hit_piece = nullptr;
  S_y3d_ray_hit hit;
  // The ray is cast against the new model, since the part to push must be one of its frames. On a
  // miss hit_piece stays null and, unless hit_all is set, every piece starts at rest.
  if (scene && ray_start && ray_dir && scene->RayTest(*ray_start, *ray_dir, model, 0, &hit) &&
      hit.frame) {
    hit_piece = hit.frame;
    for (int32_t i = 0; i < levels && hit_piece; ++i) {
      const uint32_t kind = hit_piece->GetType();
      // The climb stops at the model. With P3 and a part directly under the model, the first step
      // reaches the model and the second ends the loop, so all pieces count as hit.
      if (kind == Y3DFRAME_MODEL || kind == Y3DFRAME_SECTOR) break;
      hit_piece = hit_piece->GetParent();
    }
  }

  ResetVisualsA(model);
  std::vector<C_glass*> pieces;
  const S_piece_job job{model, hit_piece, &prefix, stage, strength, physical, scene, mission, &pieces};
  MakeGlassPieces(model, ray_dir ? *ray_dir : S_vector(0.0f, 0.0f, 0.0f), hit_all, job);
  // Drops the reference from CreateFrame; the parts that became pieces live on through their own
  // references.
  model->Release();
  dbgPrintf("SwapToDamagedModel(%s): \"%s\" in %d pieces", frame->GetName(), model_name,
            static_cast<int32_t>(pieces.size()));
  // Waits until all pieces exist and have been added to the mission.
  for (size_t i = pieces.size(); i-- > 0;) pieces[i]->Settle();
  return static_cast<int32_t>(pieces.size());
}

}  // namespace

bool SwapToDamagedModel(Y3D_frame* frame, const S_vector* ray_start, const S_vector* ray_dir,
                        float strength) {
  // Takes only a model frame and does not climb to one. Unlike BreakGlassFrame it neither hides
  // the old model nor lists it as broken.
  if (!frame || frame->GetType() != Y3DFRAME_MODEL) return false;
  const std::string name = GlassFirstStageName(static_cast<Y3D_model*>(frame)->GetFileName());
  return SwapToDamagedModel(frame, ray_start, ray_dir, strength, name.c_str(), true, 1, 0, false,
                            true);
}

void CullGlassPieces() {
  C_mission* mission = GlassMission();
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  Y3D_frame* camera = scene ? scene->GetCamera() : nullptr;
  if (!mission || !camera) return;
  const S_vector eye = camera->GetWorldPos();
  C_glass* farthest = nullptr;
  // Starts below zero so that even a piece exactly at the camera, at distance 0, can be chosen.
  float best = -1.0f;
  for (C_glass* piece : g_glass_pieces) {
    // Pieces already marked are passed over, so a further call picks another one while the first
    // awaits removal.
    if (!piece->GetFrame() || (piece->glass_flags & kGlassRemove)) continue;
    const float d2 = (piece->GetFrame()->GetWorldPos() - eye).LengthSquared();
    if (d2 > best) {
      best = d2;
      farthest = piece;
    }
  }
  if (!farthest) return;
  farthest->glass_flags |= kGlassRemove;
  // A sleeping piece is not updated: it goes from here, in this frame.
  mission->ForgetActor(farthest, false);
  mission->RemoveActorLater(farthest);
}
