// The car particle table and its definition rows.
#include "game/vehicle/car_particles.h"

#include <cmath>
#include <cstring>

#include "game/framework/engine_handles.h"
#include "game/framework/item_tables.h"
#include "game/framework/resource_cache.h"
#include "game/world/game.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_particle.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"

// Turns the rows of the particle table into emitters built in advance and fires them on request.
// LoadCarParticles parses each row, lets MakeCarParticle build its emitter and hands the result to
// SetCarParticles, which replaces this global list. A row that yields no emitter still takes an
// empty entry, so an index here equals its table row. Users look a row up with FindCarParticle or
// UsableCarParticle and pass the entry to EmitCarParticle, which adjusts the shared emitter for
// that one burst.
std::vector<S_car_particle> g_car_particles;

namespace {

S_vector CarParticleReadVector(ByteReader& r) {
  S_vector v;
  v.x = r.F32();
  v.y = r.F32();
  v.z = r.F32();
  return v;
}

void CarParticleWriteVector(ByteWriter& w, const S_vector& v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}

Y3D_frame* CarParticleNewFrame(uint32_t kind) {
  return g_y3d_driver ? g_y3d_driver->CreateFrame(kind) : Y3DNewFrame(kind);
}

// Null without a game or a scene; the emitter is then linked to no sector.
Y3D_frame* CarParticlePrimarySector() {
  Y3D_scene* scene = g_game ? g_game->GetScene() : nullptr;
  return scene ? scene->GetPrimarySector() : nullptr;
}

}  // namespace

// Reads into a local row and moves it to out only at the end, so a refused row leaves out
// untouched. The order of reads is the record's layout and must match WriteCarParticleTable.
bool ParseCarParticleRow(std::span<const uint8_t> row, S_car_particle_row& out) {
  if (row.size() < kCarParticleRowSize) return false;
  // A name that fills its whole field without a closing zero marks the row as damaged.
  if (!std::memchr(row.data(), 0, kCarParticleNameSize)) return false;
  ByteReader r(row.first(kCarParticleRowSize));
  S_car_particle_row v;
  v.model = r.FixedString(kCarParticleNameSize);
  v.p0 = r.U32();
  v.p1 = r.U32();
  v.p2 = r.U32();
  v.p3 = r.U32();
  v.p4 = r.F32();
  v.p5 = r.F32();
  v.p6 = r.F32();
  v.p7 = r.F32();
  v.p8 = r.U32();
  v.p9 = r.U32();
  v.p10 = r.F32();
  v.p11 = r.F32();
  v.p12 = r.F32();
  v.first = CarParticleReadVector(r);
  v.second = CarParticleReadVector(r);
  v.p19 = r.U32();
  v.p20 = r.U32();
  // These eight bytes, and the four further down, are dropped; the writer puts zeros there, so
  // their content does not survive a round trip.
  r.Skip(8);
  v.p24 = r.F32();
  v.p25 = r.F32();
  v.p26 = r.F32();
  r.Skip(4);
  v.vector29 = CarParticleReadVector(r);
  v.vector30 = CarParticleReadVector(r);
  if (!r.Ok()) return false;
  out = std::move(v);
  return true;
}

std::vector<uint8_t> WriteCarParticleTable(const std::vector<S_car_particle_row>& rows) {
  ByteWriter w;
  for (const S_car_particle_row& v : rows) {
    // Cutting the name one short of the field leaves room for the closing zero that
    // ParseCarParticleRow insists on.
    w.FixedString(std::string_view(v.model).substr(0, kCarParticleNameSize - 1),
                  kCarParticleNameSize);
    w.U32(v.p0);
    w.U32(v.p1);
    w.U32(v.p2);
    w.U32(v.p3);
    w.F32(v.p4);
    w.F32(v.p5);
    w.F32(v.p6);
    w.F32(v.p7);
    w.U32(v.p8);
    w.U32(v.p9);
    w.F32(v.p10);
    w.F32(v.p11);
    w.F32(v.p12);
    CarParticleWriteVector(w, v.first);
    CarParticleWriteVector(w, v.second);
    w.U32(v.p19);
    w.U32(v.p20);
    w.Zeros(8);
    w.F32(v.p24);
    w.F32(v.p25);
    w.F32(v.p26);
    w.Zeros(4);
    CarParticleWriteVector(w, v.vector29);
    CarParticleWriteVector(w, v.vector30);
  }
  return w.Take();
}

// Casting a float outside the int32 range is undefined in C++, so the ends are clamped and NaN
// becomes 0. The fraction is cut toward zero: 3.9 gives 3, -3.9 gives -3 and 1e10 gives INT32_MAX.
int32_t CarParticleWhole(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// On failure it releases the frames it made and returns an entry with a null emitter. On success
// the entry carries the emitter's one reference, which FreeCarParticles later gives back.
S_car_particle MakeCarParticle(const S_car_particle_row& row) {
  S_car_particle entry;
  // The users divide the elapsed time by the interval: an emitter without
  // one could never be used safely.
  if (row.p0 == 0) return entry;
  Y3D_frame* frame = CarParticleNewFrame(Y3DFRAME_PARTICLE);
  Y3D_frame* model = CarParticleNewFrame(Y3DFRAME_MODEL);
  if (!frame || !model) {
    if (frame) frame->Release();
    if (model) model->Release();
    return entry;
  }
  // Another non-negative answer than 0 is a model only partly usable.
  Y3D_frame* visual = nullptr;
  if (g_model_cache.Load(model, row.model.c_str(), 0, nullptr, nullptr) == 0 &&
      model->NumChildren() > 0) {
    // Only the model's first child is considered; if that is not a visual, the row makes no
    // emitter.
    visual = model->GetChild(0);
    if (visual && visual->GetType() != Y3DFRAME_VISUAL) visual = nullptr;
  }
  if (!visual) {
    frame->Release();
    model->Release();
    return entry;
  }
  auto* emitter = static_cast<Y3D_particle*>(frame);
  emitter->Duplicate(visual);
  emitter->SetName(kCarParticleName);
  emitter->LinkTo(CarParticlePrimarySector(), 0);
  emitter->scale = S_vector(1, 1, 1);
  if (!(emitter->flags & Y3DFF_QUAT_OK)) SyncFrameMatrix(emitter);
  emitter->flags = (emitter->flags & ~Y3DFF_ROT_WRITTEN_CLEAR) | Y3DFF_ROT_WRITTEN_SET;
  emitter->SetDir(S_vector(0, 0, 1), 0);
  emitter->Update();
  emitter->Restart();

  // Parameters 29 and 30 are passed as addresses, so the vectors live on the heap, where copying
  // or moving the entry does not shift them. Copies of the entry share the same pair.
  auto vectors = std::make_shared<S_car_particle_vectors>();
  vectors->v29 = row.vector29;
  vectors->v30 = row.vector30;
  emitter->SetParam(20, row.p20);
  emitter->SetParam(19, row.p19);
  emitter->SetParam(0, row.p0);
  emitter->SetParam(1, row.p1);
  emitter->SetParam(2, row.p2);
  emitter->SetParam(3, row.p3);
  emitter->SetParam(4, row.p4);
  emitter->SetParam(5, row.p5);
  emitter->SetParam(26, row.p26);
  emitter->SetParam(11, row.p11);
  emitter->SetParam(12, row.p12);
  emitter->SetParam(6, row.p6);
  // The row holds this value as a float, but the emitter is given a whole number.
  emitter->SetParam(7, CarParticleWhole(row.p7));
  emitter->SetParam(13, row.first.x);
  emitter->SetParam(14, row.first.y);
  emitter->SetParam(15, row.first.z);
  emitter->SetParam(21, 1);
  emitter->SetParam(16, row.second.x);
  emitter->SetParam(17, row.second.y);
  emitter->SetParam(18, row.second.z);
  emitter->SetParam(22, 1);
  emitter->SetParam(24, row.p24);
  emitter->SetParam(25, row.p25);
  emitter->SetParam(8, row.p8);
  emitter->SetParam(9, row.p9);
  emitter->SetParam(10, row.p10);
  emitter->SetParam(29, static_cast<const void*>(&vectors->v29));
  emitter->SetParam(30, static_cast<const void*>(&vectors->v30));
  emitter->Update();
  // The model was needed only as the source for Duplicate; the entry keeps the emitter alone.
  model->Release();

  entry.emitter = emitter;
  // Kept beside the emitter as the unchanged base values, because each burst overwrites parameters
  // 13 to 18.
  entry.first = row.first;
  entry.second = row.second;
  entry.vectors = std::move(vectors);
  return entry;
}

bool LoadCarParticles() {
  std::vector<S_car_particle> entries;
  const uint32_t rows = g_particle_table.Count();
  // An empty table still yields one empty entry, so the list has a row 0.
  if (rows == 0) entries.emplace_back();
  for (uint32_t j = 0; j < rows; ++j) {
    const C_def_record record = g_particle_table.Record(j);
    S_car_particle_row row;
    if (!ParseCarParticleRow(std::span<const uint8_t>(record.Data(), record.Size()), row)) {
      dbgError("LoadCarParticles: row %u of the particle table is damaged", j);
      // The placeholder keeps the later rows at their own numbers; without it every following
      // lookup would be off by one.
      entries.emplace_back();
      continue;
    }
    // A row without a model is an empty entry on purpose; one with a model
    // but no interval can make no emitter.
    if (row.p0 == 0 && !row.model.empty())
      dbgWarn("LoadCarParticles: row %u (%s) has no emission interval, so it makes no emitter", j,
              row.model.c_str());
    entries.push_back(MakeCarParticle(row));
  }
  size_t emitters = 0;
  for (const S_car_particle& e : entries) emitters += e.emitter ? 1 : 0;
  // The references to the emitters pass to the global list here, so the local copies must not
  // release them.
  SetCarParticles(entries);
  dbgPrintf("LoadCarParticles: %zu entries, %zu emitters", entries.size(), emitters);
  return true;
}

// Frees the old list first, so entries must be neither g_car_particles itself nor hold emitters
// that are still in it.
bool SetCarParticles(const std::vector<S_car_particle>& entries) {
  FreeCarParticles();
  g_car_particles.insert(g_car_particles.end(), entries.begin(), entries.end());
  return true;
}

void FreeCarParticles() {
  for (size_t i = g_car_particles.size(); i-- > 0;) {
    Y3D_particle* emitter = g_car_particles[i].emitter;
    if (!emitter) continue;
    // The emitter is unlinked and released before the list is cleared, so the vectors whose
    // addresses it was given outlive this reference.
    emitter->LinkTo(nullptr, 0);
    emitter->Release();
  }
  g_car_particles.clear();
}

// Returns null for a row out of range or without an emitter. The pointer leads into the global
// list and is void after the next SetCarParticles or FreeCarParticles.
const S_car_particle* FindCarParticle(int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= g_car_particles.size()) return nullptr;
  const S_car_particle& entry = g_car_particles[static_cast<size_t>(row)];
  return entry.emitter ? &entry : nullptr;
}

// Row 0 counts as no particle here, even where FindCarParticle would return its entry.
const S_car_particle* UsableCarParticle(int32_t row) {
  return row >= 1 ? FindCarParticle(row) : nullptr;
}

// Reads the interval from the emitter, not from the row; a caller that divides by it must expect 0
// for an empty entry.
uint32_t CarParticleInterval(const S_car_particle& entry) {
  return entry.emitter ? static_cast<uint32_t>(entry.emitter->GetParam(0)) : 0;
}

// Sets the emitter up for one burst and ticks it at once. The values are built anew from the
// entry's base vectors, so nothing adds up from one call to the next.
void EmitCarParticle(const S_car_particle& entry, uint32_t elapsed_ms, const S_vector& point,
                     const S_vector& velocity, float factor, float ambient, Y3D_scene* scene) {
  Y3D_particle* x = entry.emitter;
  if (!x || !entry.vectors) return;
  const S_car_particle_vectors& own = *entry.vectors;
  // These scaled copies live only for this call, so the emitter must get its own vectors back
  // before the function returns.
  const S_vector scaled29 = own.v29 * ambient;
  const S_vector scaled30 = own.v30 * ambient;
  x->SetParam(29, static_cast<const void*>(&scaled29));
  x->SetParam(30, static_cast<const void*>(&scaled30));
  // The division below drops the rest: 100 ms at an interval of 30 gives 3, and an elapsed time
  // shorter than the interval gives 0.
  const uint32_t interval = CarParticleInterval(entry);
  // A row without an interval never gets an emitter; kept safe all the same.
  x->SetParam(20, interval ? elapsed_ms / interval : 0u);
  const S_vector born = velocity + entry.first;
  // With velocity (10, 0, 0), factor 0.2 and a second vector of (1, 1, 1), the result is (3, 1,
  // 1).
  const S_vector spread = velocity * factor + entry.second;
  x->SetParam(13, born.x);
  x->SetParam(14, born.y);
  x->SetParam(15, born.z);
  x->SetParam(16, spread.x);
  x->SetParam(17, spread.y);
  x->SetParam(18, spread.z);
  // A locked frame keeps its place, and the burst then starts from there instead of from point.
  if (!(x->flags & Y3DFF_LOCKED)) {
    x->pos = point;
    x->flags = (x->flags & ~Y3DFF_POS_WRITTEN_CLEAR) | Y3DFF_POS_WRITTEN_SET;
  }
  // Brings the world matrix up to date first, since the sector is chosen from the world position
  // on the next line.
  if (!(x->flags & Y3DFF_WORLD_OK)) x->UpdateWMatrixProc();
  if (scene) scene->SetFrameSector(x, x->GetWorldPos());
  x->Update();
  // Tick gets a signed time; without the limit a larger value would turn negative in the cast.
  x->Tick(static_cast<int32_t>(elapsed_ms > INT32_MAX ? INT32_MAX : elapsed_ms));
  // Puts the lasting vectors back, as the scaled ones end with this call.
  x->SetParam(29, static_cast<const void*>(&own.v29));
  x->SetParam(30, static_cast<const void*>(&own.v30));
}
