// A coarse depth picture of the nearest large solid visuals, drawn on the
// processor while a frame is gathered: a visual whose box lies wholly behind
// what it holds is not gathered, lit nor sent to the rasteriser. A city's
// houses hide most of the blocks behind them, which the view's frustum and
// sectors alone keep.
//
// It errs on the side of drawing: a cell holds the farthest depth of the
// triangles over it, a triangle with a corner behind the eye is left out,
// and a box is hidden only when every cell under it and one cell round it
// is covered nearer than the box's nearest corner.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class OcclusionBuffer {
public:
  // Cells of this many pixels a side.
  static constexpr int32_t kCell = 4;

  // Empties the picture for a view of width x height pixels through the
  // row-vector world-to-clip matrix (OpenGL's clip space).
  void Reset(const S_matrix& view_proj, int32_t width, int32_t height);
  // Draws a world-space triangle; with front_only, only when it faces the
  // eye as the renderer's culling has it (clockwise on the screen).
  void AddTriangle(const S_vector& a, const S_vector& b, const S_vector& c, bool front_only);
  // Whether the eight world-space corners of a box are hidden by what was drawn.
  bool Hidden(const S_vector (&corners)[8]) const;

  bool Empty() const { return drawn_ == 0; }
  uint32_t Triangles() const { return drawn_; }

private:
  struct S_projected {
    float x, y, depth;  // cells, and the depth in clip space over w
    bool ok;            // in front of the eye
  };
  S_projected Project(const S_vector& p) const;

  S_matrix view_proj_ = S_matrix::MakeIdentity();
  int32_t w_ = 0, h_ = 0;
  std::vector<float> depth_;  // w_ x h_, rows bottom up; 1 where nothing was drawn
  uint32_t drawn_ = 0;
};
