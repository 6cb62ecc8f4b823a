// The radar (marked cars, train cars, the compass target and the circuit's
// edges around the shown car), the compass and the map window; the marks
// and paths they show, and the forgetting of actors that go away.
#include <algorithm>
#include <cmath>

#include "game/framework/actor.h"
#include "game/navigation/collision_world.h"
#include "game/ui/hud.h"
#include "game/ui/hud/hud_paint.h"
#include "game/vehicle/car.h"
#include "game/vehicle/vehicle.h"
#include "platform/y3d_driver.h"
#include "platform/y3d_frame.h"
#include "platform/ygraph.h"

namespace hp = hud_paint;

namespace {

constexpr uint32_t kRadarDriverState = 3;
constexpr int32_t kRadarClipMode = 12;
constexpr float kRadarLeft = 29, kRadarTop = 29, kRadarSize = 144;
constexpr float kRadarZ = 0.5f, kRadarRhw = 0.2f;
constexpr float kMarkZ = 0.2f, kMarkRhw = 0.5f;
constexpr uint32_t kRadarColour = 0xBFFFFFFFu;
constexpr uint32_t kRadarClipColour = 0x01000000u;
constexpr uint32_t kTargetCrossColour = 0xFFFF0000u;
constexpr uint32_t kPathColour = 0x7FFFFF7Fu;

constexpr float kMapUScale = kHudMapUScale, kMapUOrigin = kHudMapUOrigin;
constexpr float kMapVScale = kHudMapVScale, kMapVOrigin = kHudMapVOrigin;
constexpr float kMapWindowU = 0.4f, kMapWindowV = 0.55f;
constexpr uint32_t kMapColour = 0x7FFFFFFFu;
constexpr uint32_t kArrowColour = 0xFFFFFF3Fu;
constexpr uint32_t kTargetArrowColour = 0xFF40AEF9u;
constexpr uint32_t kOutlineColour = 0x7F000000u;

// World points to radar pixels: around the shown car (or the camera),
// turned with the camera's heading.
struct S_radar_space {
  S_matrix inverse = S_matrix::MakeIdentity();
  float cx = 0, cy = 0, scale = 0;

  S_screen_vertex Point(const S_vector& world, uint32_t colour) const {
    const S_vector v = world * inverse;
    // Height is dropped, and z is subtracted because screen y grows downwards. At a scale of 0.5 a
    // point 20 ahead lands 10 pixels above the centre.
    return hp::Vert(cx + scale * v.x, cy - scale * v.z, colour, 0, 0, kMarkZ, kMarkRhw);
  }
};

// A rectangle of x and z in a local space, put into world space and the
// radar as two triangles.
void RadarFootprint(const S_radar_space& radar, const S_matrix& to_world, const S_vector& lo,
                    const S_vector& hi, uint32_t colour) {
  // The corners lie at the box's middle height, so a tilted box is projected through its middle.
  const float y = 0.5f * (lo.y + hi.y);
  S_screen_vertex v[6];
  v[0] = radar.Point(S_vector(lo.x, y, hi.z) * to_world, colour);
  v[1] = radar.Point(S_vector(hi.x, y, hi.z) * to_world, colour);
  v[2] = radar.Point(S_vector(lo.x, y, lo.z) * to_world, colour);
  v[3] = v[1];
  v[4] = radar.Point(S_vector(hi.x, y, lo.z) * to_world, colour);
  v[5] = v[2];
  hp::Triangles(nullptr, v, 2);
}

// The heading of a placement in the horizontal plane, normalised; straight
// ahead (+z) when it points up or down.
S_vector FlatHeading(const S_matrix& m) {
  S_vector f = m.GetRow(2);
  f.y = 0;
  const float len = std::sqrt(f.x * f.x + f.z * f.z);
  // Written as a negated comparison so that a NaN length also takes the fallback.
  if (!(len > 1e-6f)) return S_vector(0, 0, 1);
  return S_vector(f.x / len, 0, f.z / len);
}

// A triangle pointing along (dx, dy) (a unit screen direction) at p, with
// its outline.
void MapArrow(float px, float py, float dx, float dy, float length, float width, uint32_t colour) {
  const float nx = -dy, ny = dx;
  // The point p is the middle of the arrow: the tip lies half the length ahead of it and the base
  // half the length behind.
  const S_screen_vertex tip = hp::Vert(px + dx * length / 2, py + dy * length / 2, colour);
  const float bx = px - dx * length / 2, by = py - dy * length / 2;
  const S_screen_vertex left = hp::Vert(bx + nx * width / 2, by + ny * width / 2, colour);
  const S_screen_vertex right = hp::Vert(bx - nx * width / 2, by - ny * width / 2, colour);
  const S_screen_vertex tri[3] = {tip, left, right};
  hp::Triangles(nullptr, tri, 1);
  // The tip is repeated to close the strip: four vertices make three lines.
  S_screen_vertex outline[4] = {tip, left, right, tip};
  for (S_screen_vertex& v : outline) v.color = kOutlineColour;
  hp::Lines(outline, 3, true);
}

}  // namespace

// Needs a YGraph, since the pointer is used without a test. The background is drawn first, then
// the marks in a narrower viewport; the viewport and the driver state are put back at the end.
void C_hud::DrawRadar(const S_hud_view& view) {
  YGraph& g = *g_ygraph;
  const S_hud_layout& l = layout;
  const uintptr_t saved_state = g_y3d_driver ? g_y3d_driver->GetState(kRadarDriverState) : 0;
  if (g_y3d_driver) g_y3d_driver->SetState(kRadarDriverState, 1);
  g.SetRenderMode(kRadarClipMode, 0);
  const float x = l.offset_x + kRadarLeft * l.scale_x, y = kRadarTop * l.scale_y;
  const float w = kRadarSize * l.scale_x, h = kRadarSize * l.scale_y;
  S_screen_vertex q[6];
  hp::Quad6(q, x, y, w, h, kRadarColour, {0.00390625f, 0.578125f, 0.42578125f, 0.99609375f},
            kRadarZ, kRadarRhw);
  hp::Triangles(textures.interface, q, 2);
  hp::Quad6(q, x, y, w, h, kRadarClipColour, {}, kRadarZ, kRadarRhw);
  hp::Triangles(textures.radar_clip, q, 2);

  S_ygraph_viewport saved;
  g.GetViewport(saved);
  S_ygraph_viewport clip = saved;
  clip.x = static_cast<int32_t>(x + 2);
  clip.y = static_cast<int32_t>(y + 2);
  // The inset of two pixels on each side keeps the marks off the radar's rim, and the lower bound
  // of 0 prevents a negative size on a tiny screen.
  clip.width = std::max(static_cast<int32_t>(w - 4), 0);
  clip.height = std::max(static_cast<int32_t>(h - 4), 0);
  g.SetViewport(clip);

  // The view: the camera's heading, around the shown car (the camera
  // itself when no car is shown).
  S_radar_space radar;
  radar.cx = x + w / 2;
  radar.cy = y + h / 2;
  radar.scale = marks.radar_scale;
  S_matrix placement = S_matrix::MakeIdentity();
  S_vector forward = view.camera.GetRow(2);
  forward.Normalize();
  placement.SetDir(forward, 0.0f);
  S_vector centre = view.camera.GetPos();
  // Only the centre comes from the car. The heading stays the camera's, so the radar turns with
  // the view and not with the car.
  if (C_actor* car = car_display.shown_car; car && car->GetFrame())
    centre = car->GetFrame()->GetWorldPos();
  placement.SetPos(centre);
  radar.inverse = placement.Inverse();
  g.SetTexture(nullptr);
  g.SetRenderMode(kRadarClipMode, 1);

  for (const S_hud_mark& m : marks.map) {
    C_car* car = AsCar(m.actor);
    Y3D_frame* frame = car ? car->GetFrame() : nullptr;
    // The shown car keeps its mark even when its frame is off; other cars lose theirs.
    if (!frame || (m.actor != car_display.shown_car && !frame->IsOn())) continue;
    // The car's body box stands in for its axle reference points.
    const C_vehicle& vehicle = car->GetVehicle();
    // The offset runs from the box's low corner to the origin: an offset of 1 and a size of 2 give
    // -1 to 1.
    const S_vector lo = -vehicle.GetBoxOffset(false);
    const S_vector hi = vehicle.GetBoxSize(false) + lo;
    RadarFootprint(radar, frame->GetWorldMatrix(), lo, hi, m.colour);
  }
  for (const S_hud_train_mark& m : marks.trains) {
    const S_coll_volume* v = m.volume;
    // A volume without a matrix has its box taken as world coordinates.
    const S_matrix to_world = v->local_to_world ? *v->local_to_world : S_matrix::MakeIdentity();
    RadarFootprint(radar, to_world, v->box_min, v->box_max, m.colour);
  }
  if (IsShown(kHudCompass) && status.compass_target) {
    const S_screen_vertex p = radar.Point(status.compass_target->GetWorldPos(), kTargetCrossColour);
    // The arms are added after the projection, so the cross keeps its size and stays upright
    // however the radar turns.
    const float r = 5 * l.scale_x;
    const S_screen_vertex cross[4] = {hp::Vert(p.x - r, p.y - r, kTargetCrossColour),
                                      hp::Vert(p.x + r, p.y + r, kTargetCrossColour),
                                      hp::Vert(p.x + r, p.y - r, kTargetCrossColour),
                                      hp::Vert(p.x - r, p.y + r, kTargetCrossColour)};
    hp::Lines(cross, 2);
  }
  // Both edges of the circuit are needed; one alone is not drawn.
  if (!race.path[0].vertices.empty() && !race.path[1].vertices.empty()) {
    for (S_hud_path& path : race.path) {
      for (size_t i = 0; i < path.points.size(); ++i) {
        const S_screen_vertex p = radar.Point(path.points[i], kPathColour);
        // Only the screen position changes each frame. The world points stay in path.points, which
        // SetPath keeps the same length as path.vertices.
        path.vertices[i].x = p.x;
        path.vertices[i].y = p.y;
      }
      hp::Lines(path.vertices.data(), static_cast<int>(path.vertices.size()) - 1, true);
    }
  }
  g.SetViewport(saved);
  if (g_y3d_driver)
    g_y3d_driver->SetState(kRadarDriverState, Y3D_arg(static_cast<unsigned>(saved_state)));
}

// The caller must make sure that a compass target is set. The dial takes vertices 0 to 5 and the
// needle 6 to 11, so both go out in one draw of four triangles.
void C_hud::DrawCompass(const S_hud_view& view) {
  const float sx = layout.scale_x, sy = layout.scale_y;
  const float x = layout.offset_x, size = 50;
  S_screen_vertex q[12];
  hp::Quad6(q, x, 0, size * sx, size * sy, hp::kWhite,
            {0.73046875f, 0.671875f, 0.99609375f, 0.94140625f});
  S_vector f = view.camera.GetRow(2);
  f.Normalize();
  const S_vector t = status.compass_target->GetWorldPos() - view.camera.GetPos();
  float a = f.AngleTo(t);
  // The angle carries no side, so the sign comes from the target's position relative to the
  // heading. Facing +z with the target at +x the sum is negative, a stays at a quarter turn and
  // the needle points right.
  if (-t.x * f.z + t.z * f.x + t.y * f.y > 0) a = -a;
  const float ax = std::sin(a), ay = -std::cos(a);  // the needle's axis
  const float nx = std::cos(a), ny = std::sin(a);
  const float cx = x + size / 2 * sx, cy = size / 2 * sy;
  // Both measures use the horizontal scale, so the needle keeps its shape as it turns even when
  // the two scales differ.
  const float half_len = 20 * sx, half_wid = 5 * sx;
  const float u0 = 0.046875f, v0 = 0.828125f, u1 = 0.984375f, v1 = 0.890625f;
  auto corner = [&](float along, float side, float u, float v) {
    return hp::Vert(cx + along * ax + side * nx, cy + along * ay + side * ny, hp::kWhite, u, v);
  };
  // The texture's left end at the tail, its right end at the tip.
  q[6] = corner(-half_len, -half_wid, u0, v0);
  q[7] = corner(half_len, -half_wid, u1, v0);
  q[8] = corner(-half_len, half_wid, u0, v1);
  q[9] = q[7];
  q[10] = corner(half_len, half_wid, u1, v1);
  q[11] = q[8];
  hp::Triangles(textures.interface, q, 4);
}

void C_hud::DrawMapWindow(const S_hud_view& view) {
  const S_hud_layout& l = layout;
  const float sx = l.scale_x, sy = l.scale_y, ox = l.offset_x;
  S_matrix where = view.camera;
  if (view.car && view.car->GetFrame()) where = view.car->GetFrame()->GetWorldMatrix();
  const S_vector pos = where.GetPos();
  const S_vector heading = FlatHeading(where);
  float u = pos.x * kMapUScale + kMapUOrigin;
  // The texture's v grows downwards while z grows upwards on the map, hence the minus.
  float v = -pos.z * kMapVScale + kMapVOrigin;
  // Tested before the clamp, which would make every position look as if it were on the map.
  const bool on_map = u >= 0 && u <= 1 && v >= 0 && v <= 1;
  u = std::clamp(u, 0.0f, 1.0f);
  v = std::clamp(v, 0.0f, 1.0f);
  // The window is centred on the player but stops at the map's border: u = 0.5 gives u0 = 0.3,
  // while u = 0.9 would give 0.7 and is held at 0.6.
  const float u0 = std::clamp(u - kMapWindowU / 2, 0.0f, 1.0f - kMapWindowU);
  const float v0 = std::clamp(v - kMapWindowV / 2, 0.0f, 1.0f - kMapWindowV);
  const float A = l.right - ox, B = l.bottom;
  const float left = ox + 0.1f * A, top = 0.13f * B, right = ox + 0.9f * A, bottom = 0.87f * B;
  S_screen_vertex q[6];
  hp::Quad6(q, left, top, right - left, bottom - top, kMapColour,
            {u0, v0, u0 + kMapWindowU, v0 + kMapWindowV});
  hp::Triangles(textures.map, q, 2);
  // Two outlines, one and two pixels outside the map, make a thicker frame.
  for (float d : {1.0f, 2.0f}) {
    const S_screen_vertex frame[5] = {
        hp::Vert(left - d, top - d, hp::kBlack), hp::Vert(right + d, top - d, hp::kBlack),
        hp::Vert(right + d, bottom + d, hp::kBlack), hp::Vert(left - d, bottom + d, hp::kBlack),
        hp::Vert(left - d, top - d, hp::kBlack)};
    hp::Lines(frame, 4, true);
  }
  const float cx = ox + A / 2, cy = B / 2;
  // Near the border the window stops and the arrow moves instead. With u = 0.1 and u0 = 0 the
  // arrow sits 0.2 * A left of the centre, halfway to the window's edge at 0.4 * A.
  const float px = cx + (u - u0 - kMapWindowU / 2) * 2 * A;
  const float py = cy + (v - v0 - kMapWindowV / 2) * 1.3454545f * B;
  if (on_map)
    MapArrow(px, py, heading.x, -heading.z, 8 * sy, 10 * sy, kArrowColour);
  else
    DrawText(map_unavailable_text, ox + 350 * sx, 290 * sy, 100 * sx, 40 * sy, 0xFFFF0000u,
             kTextCentre, 1);

  if (!IsShown(kHudCompass) || !status.compass_target) return;
  const S_vector target = status.compass_target->GetWorldPos();
  const float ut = target.x * kMapUScale + kMapUOrigin;
  const float vt = -target.z * kMapVScale + kMapVOrigin;
  // The offset from the window's centre in window sizes, so the edges are at -0.5 and 0.5.
  float du = (ut - u0 - kMapWindowU / 2) * 2.5f, dv = (vt - v0 - kMapWindowV / 2) * 1.8182f;
  const float largest = std::max(std::fabs(du), std::fabs(dv));
  const bool clamped = largest > 0.5f;
  if (clamped) {
    // Both parts shrink by one factor, which keeps the direction from the centre: 1.0 and 0.4
    // become 0.5 and 0.2.
    du *= 0.5f / largest;
    dv *= 0.5f / largest;
  }
  const float tx = cx + du * 0.8f * A, ty = cy + dv * 0.74f * B;
  if (!clamped) {
    hp::Quad6(q, tx - 10 * sx, ty - 10 * sy, 20 * sx, 20 * sy, kRadarColour,
              {0.25f, 0.453125f, 0.35546875f, 0.55859375f});
    hp::Triangles(textures.interface, q, 2);
    return;
  }
  // At the window's edge, pointing from the player towards the target.
  float dx = tx - px, dy = ty - py;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (len > 1e-3f) {
    dx /= len;
    dy /= len;
  } else {
    // The player's arrow is on this very spot, so the direction from the window's centre is used.
    // It cannot be zero, as its larger part was just set to half a window.
    dx = du;
    dy = dv;
  }
  MapArrow(tx, ty, dx, dy, 12 * sy, 10 * sy, kTargetArrowColour);
}

// The mark keeps the pointer and DrawRadar reads the volume through it, so RemoveTrainMark must be
// called before the volume goes away.
void C_hud::AddTrainMark(const S_coll_volume* volume, int32_t colour) {
  if (!volume) return;
  const uint32_t c = static_cast<uint32_t>(colour) | 0xFF000000u;
  // A volume has one mark at most: adding it again only changes the colour.
  for (S_hud_train_mark& m : marks.trains)
    if (m.volume == volume) {
      m.colour = c;
      return;
    }
  marks.trains.push_back({volume, c});
}

void C_hud::RemoveTrainMark(const S_coll_volume* volume) {
  std::erase_if(marks.trains, [volume](const S_hud_train_mark& m) { return m.volume == volume; });
}

// which must be a valid index into race.path. The old path is dropped first, so null or fewer than
// two nodes leave it empty and DrawRadar then draws neither path.
void C_hud::SetPath(int which, const S_vector* nodes, size_t count) {
  S_hud_path& path = race.path[which];
  path.points.clear();
  path.vertices.clear();
  if (!nodes || count < 2) return;
  // One step past the end, with the index wrapping, repeats the first node and closes the loop: A,
  // B, C is stored as A, B, C, A.
  for (size_t i = 0; i <= count; ++i) {
    const S_vector& n = nodes[i % count];
    path.points.push_back(n);
    // These positions are overwritten by DrawRadar before drawing; the colour and depth set here
    // remain.
    path.vertices.push_back(
        hp::Vert(n.x, which == 0 ? n.z : n.y, kPathColour, 0, 0, kMarkZ, kMarkRhw));
  }
}

void C_hud::SetRacePath(const S_vector* nodes, size_t count) { SetPath(0, nodes, count); }
void C_hud::SetRacePath2(const S_vector* nodes, size_t count) { SetPath(1, nodes, count); }

// Call this while the actor still has its frame, because the compass check needs it. The map mark
// and the shown car are cleared even without one.
void C_hud::ForgetActor(C_actor* actor) {
  if (!actor) return;
  RemoveMapMark(actor);
  if (car_display.shown_car == actor) car_display.shown_car = nullptr;
  Y3D_frame* root = actor->GetFrame();
  if (!root) return;
  // The target may be a frame attached below the actor's own, so its whole chain of parents is
  // searched.
  for (Y3D_frame* f = status.compass_target; f; f = f->GetParent())
    if (f == root) {
      SetCompassTarget(nullptr);
      return;
    }
}
