/*
 * Shatters a visual into flying triangles and keeps the debris lying about. Add hides the object,
 * SplitMesh cuts its mesh into small world-space triangles, and BuildPiece turns each into a
 * two-sided shard frame. Tick then moves the shards: MovePiece while they fly, LayDown once they
 * come to rest, and FinishGroup when the whole group has stopped. A finished group is merged into
 * fewer meshes and stored in a ring, where the oldest gives way to the newest. Done empties
 * everything and shows the kept objects again.
 */
#include "game/objects/loose_objects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/framework/actor.h"
#include "game/framework/actor_world.h"
#include "game/framework/engine_handles.h"
#include "game/framework/vector_helpers.h"
#include "game/navigation/collision_world.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/random.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/y3d_mesh.h"
#include "platform/y3d_scene.h"
#include "platform/y3d_sector.h"
#include "platform/y3d_visual.h"

namespace {

constexpr uint32_t kShardQueryMask = 0xFFFF;
// A mesh's option bit the game clears for meshes it builds itself.
constexpr uint32_t kMeshNeedsWelding = 0x08;

S_vector ShardUnit(S_vector v) {
  v.Normalize();
  return v;
}

// For turning normals: they are directions, and a translation must not shift them.
S_matrix WithoutTranslation(S_matrix m) {
  m.SetPos(S_vector(0.0f, 0.0f, 0.0f));
  return m;
}

Y3D_scene* ShardScene() { return ActorWorld() ? ActorWorld()->ActorScene() : nullptr; }

// The ground below a point: the hit of a line 500 m down, or a plane 10000
// below it when the line meets nothing.
void FindGround(const S_vector& from, S_vector* point, S_vector* normal) {
  *point = S_vector(from.x, from.y - 10000.0f, from.z);
  *normal = S_vector(0.0f, 1.0f, 0.0f);
  // The values set above stand when nothing is hit: a point at y 3 gets a level plane at y -9997.
  const S_vector down(0.0f, -500.0f, 0.0f);
  S_vector p, n;
  if (CollTestLine(&from, &down, &p, &n, kShardQueryMask, 0)) {
    *point = p;
    *normal = n;
  }
}

// Nulls the caller's pointer, so emptying a group twice or after a merge finds nothing left to
// release.
void UnlinkAndRelease(Y3D_frame*& frame) {
  if (!frame) return;
  frame->LinkTo(nullptr, 0);
  frame->Release();
  frame = nullptr;
}

// The material of a visual's first face group, or none.
Y3D_material* VisualMaterial(Y3D_frame* frame) {
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL) return nullptr;
  Y3D_mesh_object* mo = static_cast<Y3D_visual*>(frame)->GetMesh();
  Y3D_mesh* mesh = mo ? mo->GetMesh(0) : nullptr;
  Y3D_face_group* group = mesh ? mesh->GetFaceGroup(0) : nullptr;
  return group ? group->GetMaterial() : nullptr;
}

// Sets a mesh of the vertices and faces into the visual: false when an
// engine object cannot be made.
bool ShowMesh(Y3D_visual* visual, Y3D_material* material, const std::vector<S_y3d_vertex>& v,
              const std::vector<uint16_t>& faces) {
  if (!g_y3d_driver) return false;
  Y3D_face_group* group = g_y3d_driver->CreateFaceGroup();
  Y3D_mesh* mesh = group ? g_y3d_driver->CreateMesh() : nullptr;
  Y3D_mesh_object* mo = mesh ? g_y3d_driver->CreateMeshObject() : nullptr;
  bool ok = mo != nullptr;
  if (ok) {
    group->SetMaterial(material);
    uint16_t* f = group->AllocFaces(static_cast<uint32_t>(faces.size() / 3));
    ok = f != nullptr && mesh->SetVertices(v.data(), static_cast<uint32_t>(v.size()));
    if (ok) {
      std::copy(faces.begin(), faces.end(), f);
      mesh->AddFaceGroup(group, 0);
      mesh->flags &= ~kMeshNeedsWelding;
      ok = mesh->Build() >= 0;
    }
    if (ok) {
      mo->SetMesh(mesh, 0);
      mo->BuildMeshes();
      visual->SetMeshObject(mo, 0);
      visual->SetProjecting(0);
    }
  }
  // Drops the local references on success and failure alike; on success the visual's own chain of
  // objects has to keep them alive.
  for (Y3D_object* o : std::initializer_list<Y3D_object*>{mo, mesh, group})
    if (o) o->Release();
  return ok;
}

S_y3d_vertex Between(const S_y3d_vertex& a, const S_y3d_vertex& b, float t) {
  S_y3d_vertex m;
  m.pos = a.pos + (b.pos - a.pos) * t;
  m.u = a.u + (b.u - a.u) * t;
  m.v = a.v + (b.v - a.v) * t;
  // Both normals count equally, whatever t is; position, u and v follow t, from a at 0 to b at 1.
  m.normal = ShardUnit(a.normal + b.normal);
  return m;
}

}  // namespace

// ---- groups ----

void S_shard_group::Empty() {
  for (size_t i = merged_frames.size(); i-- > 0;) UnlinkAndRelease(merged_frames[i]);
  merged_frames.clear();
  // Shards of a group that never merged leave the scene too.
  for (size_t i = pieces.size(); i-- > 0;) UnlinkAndRelease(pieces[i].frame);
  pieces.clear();
}

bool S_shard_group::MergePieces() {
  if (pieces.empty() || !g_y3d_driver) return false;
  // Shards can end up under different parents in flight, so each parent gets a merged mesh of its
  // own.
  std::vector<Y3D_frame*> parents;
  for (size_t i = pieces.size(); i-- > 0;) {
    Y3D_frame* parent = pieces[i].frame ? pieces[i].frame->GetParent() : nullptr;
    if (std::find(parents.begin(), parents.end(), parent) == parents.end())
      parents.push_back(parent);
  }
  // One material does for the whole group, as Add builds all its shards with the same one.
  Y3D_material* material = VisualMaterial(pieces[0].frame);
  Y3D_scene* scene = ShardScene();
  for (size_t k = parents.size(); k-- > 0;) {
    Y3D_frame* parent = parents[k];
    std::vector<const S_shard_piece*> mine;
    S_vector centre(0.0f, 0.0f, 0.0f);
    for (const S_shard_piece& p : pieces)
      if (p.frame && p.frame->GetParent() == parent) {
        mine.push_back(&p);
        centre += p.frame->pos;
      }
    if (mine.empty()) continue;
    Y3D_visual* merged = g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT);
    if (!merged) return false;
    merged->LinkTo(parent, 0);
    SetFramePos(merged, centre * (1.0f / static_cast<float>(mine.size())));
    merged->SetDir(S_vector(0.0f, 1.0f, 0.0f), 0.0f);
    merged->Update();
    if (scene) scene->SetFrameSector(merged, merged->GetWorldPos());
    // Read only after the frame is placed and updated: the shards are carried over through world
    // space and must stay exactly where they lie.
    const S_matrix to_merged = merged->GetWorldMatrix().Inverse();
    std::vector<S_y3d_vertex> vertices;
    std::vector<uint16_t> faces;
    for (const S_shard_piece* p : mine) {
      Y3D_mesh_object* mo = static_cast<Y3D_visual*>(p->frame)->GetMesh();
      Y3D_mesh* mesh = mo ? mo->GetMesh(0) : nullptr;
      if (!mesh || mesh->GetVertexCount() < 3) continue;
      const S_matrix m = p->frame->GetWorldMatrix() * to_merged;
      const S_matrix r = WithoutTranslation(m);
      const uint16_t base = static_cast<uint16_t>(vertices.size());
      for (int j = 0; j < 3; ++j) {
        S_y3d_vertex v = mesh->Vertices()[static_cast<size_t>(j)];
        v.pos = v.pos * m;
        v.normal = v.normal.RotateByMatrix(r);
        vertices.push_back(v);
      }
      // BuildPiece stored the front corners first and the back ones after them. Only the first
      // three are taken, joined in the order 2, 1, 0, which is the winding of the back face.
      faces.push_back(static_cast<uint16_t>(base + 2));
      faces.push_back(static_cast<uint16_t>(base + 1));
      faces.push_back(base);
    }
    if (!ShowMesh(merged, material, vertices, faces)) {
      Y3D_frame* f = merged;
      UnlinkAndRelease(f);
      return false;
    }
    merged_frames.push_back(merged);
  }
  // Released only once all merged meshes stand; an earlier return leaves the single shards in the
  // group for Empty.
  for (S_shard_piece& p : pieces) UnlinkAndRelease(p.frame);
  return true;
}

// ---- the manager ----

bool C_loose_objects::Init(int32_t capacity) {
  gravity = S_vector(0.0f, -8.0f, 0.0f);
  // The cursor starts past the end so that the first finished group lands in slot 0: with capacity
  // 4 it goes from 4 to 5 and wraps. A negative capacity counts as 0.
  ring_capacity = ring_cursor = std::max(capacity, 0);
  finished_ring.clear();
  finished_ring.resize(static_cast<size_t>(ring_capacity));
  active_groups.clear();
  return true;
}

void C_loose_objects::Done() {
  for (size_t i = finished_ring.size(); i-- > 0;) finished_ring[i].Empty();
  finished_ring.clear();
  for (size_t i = active_groups.size(); i-- > 0;) active_groups[i].Empty();
  active_groups.clear();
  for (size_t i = kept_frames.size(); i-- > 0;) {
    kept_frames[i]->SetOn(true);
    kept_frames[i]->Release();
  }
  kept_frames.clear();
}

bool C_loose_objects::SplitMesh(Y3D_visual* visual, std::vector<uint16_t>& triangles,
                                std::vector<S_y3d_vertex>& vertices, Y3D_material* material,
                                const S_matrix& world) {
  triangles.clear();
  vertices.clear();
  Y3D_mesh_object* mo = visual ? visual->GetMesh() : nullptr;
  Y3D_mesh* mesh = mo ? mo->GetMesh(0) : nullptr;
  Y3D_face_group* group = mesh ? mesh->GetFaceGroup(0) : nullptr;
  if (!group) return true;
  const S_y3d_vertex* src = mesh->LockVertices(0);
  const uint32_t vertex_count = mesh->GetVertexCount();
  if (material && group->GetMaterial()) material->CopyFrom(group->GetMaterial());
  uint32_t face_count = 0;
  const uint16_t* faces = group->GetFaces(&face_count);
  auto valid = [&](uint32_t k) {
    return faces[3 * k] < vertex_count && faces[3 * k + 1] < vertex_count &&
           faces[3 * k + 2] < vertex_count;
  };
  if (faces && face_count > 0 && valid(0)) {
    // Only the side turned like the first face: one side of a two-sided pane.
    const S_vector n0 = src[faces[0]].normal;
    for (uint32_t k = 0; k < face_count; ++k) {
      // Indices are 16-bit: a mesh with more kept vertices stops there.
      if (!valid(k) || vertices.size() + 3 > 0xFFFF) break;
      // Faces on the far side give a negative product and edge faces at right angles give 0; both
      // are left out.
      if (!(src[faces[3 * k]].normal.Dot(n0) > 0.0f)) continue;
      for (int j = 0; j < 3; ++j) {
        triangles.push_back(static_cast<uint16_t>(vertices.size()));
        vertices.push_back(src[faces[3 * k + static_cast<uint32_t>(j)]]);
      }
    }
  }
  mesh->UnlockVertices();
  const S_matrix rotation = WithoutTranslation(world);
  // World space from here on, so the perimeter limit below measures the size in the world,
  // including the frame's scale.
  for (S_y3d_vertex& v : vertices) {
    v.pos = v.pos * world;
    v.normal = v.normal.RotateByMatrix(rotation);
  }

  // Cut the longest edge of every triangle too long around, pass by pass.
  bool cut = true;
  while (cut && triangles.size() / 3 <= static_cast<size_t>(kShardMaxTriangles)) {
    cut = false;
    // Runs backwards over the triangles present when the pass starts; halves added at the end wait
    // for the next pass.
    for (size_t t = triangles.size() / 3; t-- > 0;) {
      // Checked before each cut, so cutting adds at most one triangle beyond the limit, and new
      // indices still fit 16 bits.
      if (triangles.size() / 3 > static_cast<size_t>(kShardMaxTriangles) ||
          vertices.size() >= 0xFFFF) {
        cut = false;
        break;
      }
      uint16_t* tri = &triangles[3 * t];
      const uint16_t a = tri[0], b = tri[1], c = tri[2];
      const float ab = (vertices[b].pos - vertices[a].pos).Length();
      const float bc = (vertices[c].pos - vertices[b].pos).Length();
      const float ca = (vertices[a].pos - vertices[c].pos).Length();
      if (ab + bc + ca <= kShardMaxPerimeter) continue;
      // Between 0.25 and 0.745 along the edge: a varied cut that stays away from the corners and
      // so avoids thin slivers.
      const float f = 0.25f + 0.5f * static_cast<float>(EffectRand() % 100) / 100.0f;
      const uint16_t m = static_cast<uint16_t>(vertices.size());
      std::array<uint16_t, 3> added{};
      // The longest edge is split at m and both halves keep the winding. For corners 0, 1, 2 with
      // the edge from 2 to 0 longest and m = 3, (0, 1, 3) is appended and (1, 2, 3) replaces the
      // original.
      if (ca >= ab && ca >= bc) {
        vertices.push_back(Between(vertices[c], vertices[a], f));
        added = {a, b, m};
        tri[0] = b, tri[1] = c, tri[2] = m;
      } else if (bc >= ab) {
        vertices.push_back(Between(vertices[b], vertices[c], f));
        added = {a, b, m};
        tri[0] = m, tri[1] = c, tri[2] = a;
      } else {
        vertices.push_back(Between(vertices[a], vertices[b], f));
        added = {a, m, c};
        tri[0] = m, tri[1] = b, tri[2] = c;
      }
      // tri has to be written before this, as the insert can move the storage it points into.
      triangles.insert(triangles.end(), added.begin(), added.end());
      cut = true;
    }
  }
  return true;
}

bool C_loose_objects::BuildPiece(int32_t index, const std::vector<uint16_t>& triangles,
                                 const std::vector<S_y3d_vertex>& vertices,
                                 Y3D_material* material, Y3D_frame* piece_frame) {
  if (!piece_frame || piece_frame->GetType() != Y3DFRAME_VISUAL || index < 0 ||
      static_cast<size_t>(index) * 3 + 2 >= triangles.size())
    return false;
  std::vector<S_y3d_vertex> v(6);
  for (int j = 0; j < 3; ++j) {
    const uint16_t k = triangles[static_cast<size_t>(index) * 3 + static_cast<size_t>(j)];
    if (k >= vertices.size()) return false;
    v[static_cast<size_t>(j)] = vertices[k];
  }
  const S_vector centre = (v[0].pos + v[1].pos + v[2].pos) * 0.333333f;
  SetFramePos(piece_frame, centre);
  // The frame stands at the centre and looks along the face normal, so the corners lie flat in its
  // local xy plane. Rolling in MovePiece then spins the shard about its normal, and LayDown can
  // lay it flat by pointing the frame along the ground normal.
  piece_frame->SetDir(ShardUnit((v[0].pos - v[1].pos).Cross(v[2].pos - v[1].pos)), 0.0f);
  piece_frame->Update();
  const S_matrix to_local = piece_frame->GetWorldMatrix().Inverse();
  const S_matrix rotation = WithoutTranslation(to_local);
  for (int j = 0; j < 3; ++j) {
    v[static_cast<size_t>(j)].pos = v[static_cast<size_t>(j)].pos * to_local;
    v[static_cast<size_t>(j)].normal = v[static_cast<size_t>(j)].normal.RotateByMatrix(rotation);
  }
  // The back face: the same corners the other way round.
  v[3] = v[0], v[4] = v[2], v[5] = v[1];
  for (int j = 3; j < 6; ++j) v[static_cast<size_t>(j)].normal = -v[static_cast<size_t>(j)].normal;
  return ShowMesh(static_cast<Y3D_visual*>(piece_frame), material, v, {0, 1, 2, 3, 4, 5});
}

void C_loose_objects::Add(Y3D_frame* frame, const S_vector* push, const char* sound,
                          int32_t keep_reference) {
  if (!frame || frame->GetType() != Y3DFRAME_VISUAL ||
      static_cast<Y3D_visual*>(frame)->GetVisualType() != Y3DVISUAL_OBJECT)
    return;
  if (keep_reference) {
    // Held so that Done can show the frame again; without the flag the frame stays hidden and no
    // reference is kept.
    kept_frames.push_back(frame);
    frame->AddRef();
  }
  frame->SetOn(false);
  frame->Update();
  const S_matrix world = frame->GetWorldMatrix();
  const S_vector at = world.GetPos();
  S_vector ground_point, ground_normal;
  // One line serves all shards at the start; each looks up its own ground after its first bounce.
  FindGround(at, &ground_point, &ground_normal);
  ground_point.y += 0.05f;
  if (!g_y3d_driver) return;
  Y3D_material* material = g_y3d_driver->CreateMaterial();
  if (!material) return;
  std::vector<uint16_t> triangles;
  std::vector<S_y3d_vertex> vertices;
  SplitMesh(static_cast<Y3D_visual*>(frame), triangles, vertices, material, world);

  S_shard_group group;
  group.pieces.resize(triangles.size() / 3);
  Y3D_scene* scene = ShardScene();
  Y3D_frame* sector = scene ? scene->GetPrimarySector() : nullptr;
  for (size_t i = group.pieces.size(); i-- > 0;) {
    S_shard_piece& piece = group.pieces[i];
    piece.frame = g_y3d_driver->CreateVisual(Y3DVISUAL_OBJECT);
    bool built = piece.frame != nullptr;
    if (built) {
      piece.frame->LinkTo(sector, 0);
      piece.frame->Update();
      built = BuildPiece(static_cast<int32_t>(i), triangles, vertices, material, piece.frame);
    }
    if (!built) {
      // The shards made so far leave the scene with the shattering.
      group.Empty();
      material->Release();
      return;
    }
    piece.velocity = S_vector(0.0f, 0.0f, 0.0f);
    // The factor runs from -0.2 to 0.79, so a push of 10 gives speeds from -2 to 7.9 and some
    // shards fly against it.
    if (push) piece.velocity = *push * (static_cast<float>(EffectRand() % 100 - 20) * 0.01f);
    piece.roll = 0.0f;
    piece.roll_speed = static_cast<float>(EffectRand() % 120 + 20) * 0.1f;
    piece.active = piece.flying = piece.ground_known = 1;
    piece.ground_point = ground_point;
    piece.ground_normal = ground_normal;
    ResetVisualsA(piece.frame);
    piece.frame->SetOn(true);
    if (scene) scene->SetFrameSector(piece.frame, piece.frame->GetWorldPos());
    piece.frame->Update();
  }
  material->Release();
  // Added only when complete, so Tick never sees a half-built group.
  active_groups.push_back(std::move(group));
  if (C_mission* mission = g_game ? g_game->GetMission() : nullptr)
    if (sound)
      mission->PlaySoundAt(nullptr, sound, 1, at.x, at.y, at.z, 1.0f, 25.0f, 1.0f, false, 0.001f,
                           0);
}

void C_loose_objects::MovePiece(S_shard_piece& piece, float dt) {
  Y3D_frame* f = piece.frame;
  piece.velocity += gravity * dt;
  // A shard falling faster than the limit is given up where it is and counts as finished.
  if (piece.velocity.y < -kShardLostFallSpeed) {
    piece.active = 0;
    return;
  }
  const S_vector p = f->pos;
  const S_vector d = piece.velocity * dt;
  // Looked up again only after a bounce and once the shard is coming down, from where it is by
  // then, since it may have left the old surface.
  if (!piece.ground_known && piece.velocity.y < 0.0f) {
    FindGround(p, &piece.ground_point, &piece.ground_normal);
    piece.ground_point.y += 0.05f;
    piece.ground_known = 1;
  }
  S_vector next = p + d;
  const S_vector n = piece.ground_normal;
  // Height over the ground plane along n, negative once the step goes through it. With ground at y
  // 0.05 and next at y -0.15, s is -0.2; the shard is put back to 0.05 and then 0.02 above it, at
  // 0.07. Dividing by nn allows for a normal that isn't of unit length.
  const float s = n.Dot(next) - n.Dot(piece.ground_point);
  if (s < 0.0f) {
    const float speed = piece.velocity.Length();
    const float nn = n.Dot(n);
    if (!(std::fabs(3.0f * s * nn) < 1e-8f)) next -= n * (s / nn);
    next += n * 0.02f;
    if (speed < kShardRestSpeed) {
      SetFramePos(f, next);
      piece.flying = 0;
      return;
    }
    const float r1 = static_cast<float>(EffectRand() % 200 - 100) * 0.01f;
    const float r2 = static_cast<float>(EffectRand() % 200 - 100) * 0.01f;
    const S_vector scatter =
        n + S_vector(n.x, n.z, -n.y) * r1 + S_vector(n.z, n.y, -n.x) * r2;
    // Only the speed survives a bounce, scaled by kShardBounce; the direction is drawn anew around
    // the normal.
    piece.velocity = ShardUnit(scatter) * (kShardBounce * speed);
    piece.ground_known = 0;
  }
  piece.roll += dt * piece.roll_speed;
  SyncFrameMatrix(f);
  // Row 2 is the direction the frame already has, so SetDir changes nothing but the roll.
  const S_vector axis = ShardUnit(f->local_matrix.GetRow(2));
  f->SetDir(axis, piece.roll);
  SetFramePos(f, next);
  if (Y3D_scene* scene = ShardScene()) scene->SetFrameSector(f, f->GetWorldPos());
  f->Update();
}

void C_loose_objects::LayDown(S_shard_piece& piece) {
  Y3D_frame* f = piece.frame;
  const S_vector at = f->pos;
  FindGround(at + S_vector(0.0f, 0.1f, 0.0f), &piece.ground_point, &piece.ground_normal);
  SetFramePos(f, S_vector(piece.ground_point.x, piece.ground_point.y + 0.05f, piece.ground_point.z));
  if (Y3D_scene* scene = ShardScene()) scene->SetFrameSector(f, f->GetWorldPos());
  f->SetDir(piece.ground_normal, 0.0f);
  f->Update();
  piece.active = 0;
}

void C_loose_objects::FinishGroup(size_t index) {
  S_shard_group& group = active_groups[index];
  // An empty shattering has no shard to take a material from: nothing to merge.
  if (!group.pieces.empty()) group.MergePieces();
  if (ring_capacity > 0) {
    ring_cursor += 1;
    if (ring_cursor >= ring_capacity) ring_cursor = 0;
    S_shard_group& slot = finished_ring[static_cast<size_t>(ring_cursor)];
    // The slot's former group leaves the scene here; with capacity 4 the fifth finished group
    // replaces the first.
    slot.Empty();
    slot = std::move(group);
  } else {
    group.Empty();
  }
  // The last group fills the gap. Tick walks backwards, so that group has had its turn already and
  // none is skipped.
  if (index + 1 != active_groups.size()) active_groups[index] = std::move(active_groups.back());
  active_groups.pop_back();
}

void C_loose_objects::Tick(int32_t dt_ms) {
  const int32_t ms = std::clamp(dt_ms, 1, kShardMaxFrameMs);
  const float dt = static_cast<float>(ms) * 0.001f;
  for (size_t g = active_groups.size(); g-- > 0;) {
    S_shard_group& group = active_groups[g];
    size_t finished = 0;
    for (size_t i = group.pieces.size(); i-- > 0;) {
      S_shard_piece& piece = group.pieces[i];
      if (!piece.active || !piece.frame) {
        ++finished;
      } else if (piece.flying) {
        MovePiece(piece, dt);
      } else {
        LayDown(piece);
      }
    }
    // Only shards that had stopped before this Tick are counted, so a group finishes one Tick
    // after its last shard. An empty group finishes at once, with 0 of 0. The reference group must
    // not be used after this call.
    if (finished == group.pieces.size()) FinishGroup(g);
  }
}
