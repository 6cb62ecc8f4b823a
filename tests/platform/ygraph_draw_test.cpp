/*
 * Makes the calls of a game's drawing code on a YGraph that records them, then reads the record
 * back instead of looking at pixels. Counts adds up calls, primitives and vertices, while Calls
 * keeps one entry per recorded call with its arguments, texture and vertices. A refused draw shows
 * up in the counters but not in Calls. Only the tests that depend on the screen's size or a whole
 * frame start with InitScreen; the others draw straight away, as recording needs no screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine_result.h"
#include "tests/platform/platform_2d_fixture.h"

namespace {

using YGraphDraw = Platform2dTest;

// RecordCallback is handed just the code, so it reports through these globals. They outlive a
// test, so one that counts calls sets g_callback_calls to 0 first.
int32_t g_callback_code = 0;
int g_callback_calls = 0;
void RecordCallback(int32_t code) {
  g_callback_code = code;
  ++g_callback_calls;
}

// The defaults give a white corner with texture coordinates 0, 0, so a test spells out just the
// values it checks later.
S_screen_vertex V(float x, float y, uint32_t color = 0xFFFFFFFF, float u = 0, float v = 0) {
  return S_screen_vertex{x, y, 0.0f, 1.0f, color, 0, u, v};
}

TEST_F(YGraphDraw, InitTakesTheScreenAndCanBeMadeToFail) {
  YGraph& g = Graph();
  EXPECT_NE(g.GetHWND(), nullptr) << "a window handle exists before Init";
  EXPECT_EQ(Graph().Init(nullptr), yres::kInvalidParam);
  EXPECT_EQ(InitScreen(0, 600), yres::kInvalidParam);
  EXPECT_EQ(InitScreen(20000, 600), yres::kInvalidParam);
  EXPECT_FALSE(g.IsInitialized());

  ygraph_test::SetInitResult(yres::kOutOfMemory);
  EXPECT_EQ(InitScreen(), yres::kOutOfMemory);
  EXPECT_FALSE(g.IsInitialized());
  // The forced result has to be taken back here, because the next InitScreen must succeed.
  ygraph_test::SetInitResult(0);

  g_callback_calls = 0;
  // The callback's code is separate from Init's result: the callback hears out-of-memory once
  // before InitScreen returns, yet InitScreen gives kOk and the screen counts as initialized.
  ygraph_test::SetInitCallbackCode(yres::kOutOfMemory);
  ASSERT_EQ(InitScreen(1024, 768, RecordCallback), yres::kOk);
  EXPECT_EQ(g_callback_calls, 1);
  EXPECT_EQ(g_callback_code, yres::kOutOfMemory);
  EXPECT_TRUE(g.IsInitialized());
  EXPECT_EQ(g.GetScreenWidth(), 1024);
  EXPECT_EQ(g.GetScreenHeight(), 768);
  EXPECT_EQ(g.GetInitRecord().flags, 0x10090u);
  S_ygraph_viewport vp;
  g.GetViewport(vp);
  EXPECT_EQ(vp.width, 1024);
  // The result tells whether a callback took the code. After Close the same call gives false,
  // since nobody is listening any more.
  EXPECT_TRUE(ygraph_test::RaiseVideoMemory(7));
  EXPECT_EQ(g_callback_code, 7);
  g.Close();
  EXPECT_FALSE(ygraph_test::RaiseVideoMemory(7));
  // Refused attempts count as well: the null parameters, the widths 0 and 20000, the forced
  // out-of-memory and the one success make 5.
  EXPECT_EQ(g.Counts().inits, 5u);

  ygraph_test::SetAvailable(false);
  EXPECT_EQ(GetYGraph(), nullptr);
}

TEST_F(YGraphDraw, RecordsAFrameOf2dDrawing) {
  ASSERT_EQ(InitScreen(), 0);
  YGraph& g = Graph();
  // Starts the log afresh after InitScreen, so that its first entry is the AddDirectory checked at
  // the end.
  g.ClearRecord();
  WriteData("maps/papir3.tga", std::vector<uint8_t>{0, 0, 2, 0, 0, 0,  0, 0, 0, 0, 0,
                                                    0, 1, 0, 1, 0, 32, 8, 1, 2, 3, 4});
  // The file was written below "maps" and the directory is added as "Maps", so the lookup must not
  // depend on case.
  ASSERT_EQ(g.AddDirectory("Maps", 0), 0);
  Y3D_texture* paper = nullptr;
  ASSERT_EQ(g.LoadTexture("papir3.tga", nullptr, 2, &paper), 0);

  g.SetFullScreen2D();
  g.Clear(0, 1.0f, 3);
  g.Begin2D();
  g.SetRenderMode(0, 1);
  g.SetTexture(paper);
  S_screen_vertex quad[4] = {V(10, 20, 0xFF00FF00, 0, 0), V(110, 20), V(10, 70),
                             V(110, 70, 0xFFFFFFFF, 1, 1)};
  // The count is in primitives, and the vertices to read follow from the kind: a strip of 2
  // triangles takes 2 + 2 = 4, the line strip below takes 4 + 1 = 5, which gives the 9 vertices
  // counted.
  EXPECT_EQ(g.DrawPrimitives(kPrimTriangleStrip, 2, quad, kVertexScreen), 0);
  g.SetTexture(nullptr);
  S_screen_vertex frame[5] = {V(0, 0), V(5, 0), V(5, 5), V(0, 5), V(0, 0)};
  EXPECT_EQ(g.DrawPrimitives(kPrimLineStrip, 4, frame, kVertexScreen), 0);
  g.End2D();
  g.Flip();

  const S_ygraph_counts& n = g.Counts();
  EXPECT_EQ(n.full_screen_2d_calls, 1u);
  EXPECT_EQ(n.clears, 1u);
  EXPECT_EQ(n.begin_2d_calls, 1u);
  EXPECT_EQ(n.end_2d_calls, 1u);
  EXPECT_EQ(n.flips, 1u);
  EXPECT_EQ(n.draw_calls, 2u);
  EXPECT_EQ(n.primitives[kPrimTriangleStrip], 2u);
  EXPECT_EQ(n.primitives[kPrimLineStrip], 4u);
  EXPECT_EQ(n.vertices, 9u);
  EXPECT_EQ(g.GetRenderMode(0), 1);
  EXPECT_FALSE(g.In2dFrame());

  // These point into the log itself, so nothing may be recorded or cleared until the last check
  // that uses them.
  std::vector<const S_ygraph_call*> draws;
  for (const auto& c : g.Calls())
    if (c.call == YGraphCall::kDrawPrimitives) draws.push_back(&c);
  ASSERT_EQ(draws.size(), 2u);
  const S_ygraph_call& q = *draws[0];
  // The numbers in i are the kind, the primitive count and the 4 vertices worked out from them.
  EXPECT_EQ(q.i[0], kPrimTriangleStrip);
  EXPECT_EQ(q.i[1], 2);
  EXPECT_EQ(q.i[2], 4);
  EXPECT_EQ(q.text, "papir3.tga");
  EXPECT_EQ(q.texture, paper);
  EXPECT_TRUE(q.in_2d);
  ASSERT_EQ(q.vertices.size(), 4u);
  EXPECT_EQ(q.vertices[0].color, 0xFF00FF00u);
  EXPECT_EQ(q.vertices[3].x, 110.0f);
  EXPECT_EQ(q.vertices[3].u, 1.0f);
  EXPECT_EQ(draws[1]->texture, nullptr);
  EXPECT_EQ(draws[1]->vertices.size(), 5u);
  EXPECT_EQ(g.Calls().front().call, YGraphCall::kAddDirectory);
  EXPECT_EQ(g.Calls().back().call, YGraphCall::kFlip);

  // The log entry holds the texture's pointer without a reference: the count reaches 0 here
  // although q.texture still names it, so q.texture must not be followed after this line.
  EXPECT_EQ(paper->Release(), 0) << "YGraph dropped its reference when the texture was deselected";
}

TEST_F(YGraphDraw, IndexedDrawsReadOnlyTheVerticesTheIndicesName) {
  YGraph& g = Graph();
  // Two icon quads: a vertex-count argument of 6 per quad, 4 real vertices per
  // quad. The array holds exactly 8, so reading 12 would show under ASan.
  S_screen_vertex* v = new S_screen_vertex[8];
  for (int i = 0; i < 8; ++i) v[i] = V(static_cast<float>(i), 0);
  const uint16_t index[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  EXPECT_EQ(g.DrawIndexedPrimitives(kPrimTriangleList, 12, index, 4, v, kVertexScreen), 0);
  // The counter grows by the 8 vertices in the array, while the record holds one vertex per index,
  // 12 in all. Entry 7 comes from index[7] = 5, hence its x of 5.
  EXPECT_EQ(g.Counts().vertices, 8u);
  const S_ygraph_call& c = g.Calls().back();
  EXPECT_EQ(c.call, YGraphCall::kDrawIndexedPrimitives);
  EXPECT_EQ(c.i[1], 4);
  EXPECT_EQ(c.i[2], 12);
  ASSERT_EQ(c.vertices.size(), 12u);
  EXPECT_EQ(c.vertices[7].x, 5.0f) << "recorded in drawing order";
  delete[] v;
}

TEST_F(YGraphDraw, RejectsDrawsThatCannotBeRead) {
  YGraph& g = Graph();
  S_screen_vertex v[6] = {};
  const uint16_t in_range[6] = {0, 1, 2, 0, 2, 3};
  // Index 4 lies inside v, which has 6 elements, but equals the vertex count of 4 passed with it.
  // It is the check against that argument that must refuse it.
  const uint16_t out_of_range[6] = {0, 1, 2, 0, 2, 4};
  // DrawPrimitives is not told how long v is, so a count of 1 << 30 has to be refused by its size
  // alone, before the six vertices are overrun.
  struct Case {
    const char* what;
    int32_t kind, count, format;
    const void* vertices;
    const uint16_t* indices;
    int32_t vertex_count;
  } cases[] = {
      {"kind 0", 0, 1, 1, v, nullptr, 0},
      {"kind 6", 6, 1, 1, v, nullptr, 0},
      {"no primitives", 3, 0, 1, v, nullptr, 0},
      {"negative count", 3, -5, 1, v, nullptr, 0},
      {"huge count", 1, 1 << 30, 1, v, nullptr, 0},
      {"no vertices", 3, 1, 1, nullptr, nullptr, 0},
      {"unknown format", 3, 1, 2, v, nullptr, 0},
      {"index past the vertex count", 3, 2, 1, v, out_of_range, 4},
      {"no index list", 3, 2, 1, v, nullptr, 4},
      {"vertex count 0", 3, 2, 1, v, in_range, 0},
  };
  uint64_t rejected = 0;
  for (const auto& c : cases) {
    // Either an index list or a vertex count sends a row to the indexed call, so the row with a
    // null list and the row with vertex count 0 both get there.
    bool indexed = c.vertex_count != 0 || c.indices;
    int32_t r = indexed ? g.DrawIndexedPrimitives(c.kind, c.vertex_count, c.indices, c.count,
                                                  c.vertices, c.format)
                        : g.DrawPrimitives(c.kind, c.count, c.vertices, c.format);
    EXPECT_EQ(r, yres::kInvalidParam) << c.what;
    EXPECT_EQ(g.Counts().rejected_draws, ++rejected) << c.what;
  }
  EXPECT_TRUE(g.Calls().empty()) << "rejected draws leave no record of drawing";
}

TEST_F(YGraphDraw, WorldLinesUseTheWorldMatrix) {
  YGraph& g = Graph();
  S_matrix m = S_matrix::MakeIdentity();
  m.m[3][0] = 5.0f;
  g.SetWorldMatrix(m);
  // The matrix is read back as a flat array, row after row: m[3][0] is element 3 * 4 + 0 = 12.
  EXPECT_EQ(g.GetWorldMatrix()[12], 5.0f);
  S_line_vertex lines[4] = {
      {0, 0, 0, 0xFFFF0000, {}}, {1, 2, 3, 0xFF00FF00, {}}, {4, 5, 6, 1, {}}, {7, 8, 9, 2, {}}};
  EXPECT_EQ(g.DrawPrimitives(kPrimLineList, 2, lines, kVertexWorldLine), 0);
  const S_ygraph_call& c = g.Calls().back();
  ASSERT_EQ(c.vertices.size(), 4u);
  EXPECT_EQ(c.vertices[1].z, 3.0f);
  EXPECT_EQ(c.vertices[1].color, 0xFF00FF00u);
  EXPECT_EQ(c.i[3], kVertexWorldLine);
}

TEST_F(YGraphDraw, StateCallsAndNumberedOperations) {
  ASSERT_EQ(InitScreen(), 0);
  YGraph& g = Graph();
  EXPECT_EQ(g.SetRenderMode(3, 1), 0);
  EXPECT_EQ(g.GetRenderMode(3), 1);
  EXPECT_EQ(g.SetRenderMode(64, 1), yres::kInvalidParam);
  // Setting a mode out of range is an error, but reading one just gives 0.
  EXPECT_EQ(g.GetRenderMode(-1), 0);

  S_ygraph_viewport inset{2, 2, 96, 96, 0.0f, 1.0f};
  EXPECT_EQ(g.SetViewport(inset), 0);
  S_ygraph_viewport saved;
  g.GetViewport(saved);
  EXPECT_EQ(saved.width, 96);
  EXPECT_EQ(g.SetViewport(S_ygraph_viewport{0, 0, -1, 5, 0, 1}), yres::kInvalidParam);
  // This replaces the inset viewport, so code that still needs the inset must save it before and
  // set it again. InitScreen without arguments made the screen 800 wide.
  g.SetFullScreen2D();
  g.GetViewport(saved);
  EXPECT_EQ(saved.x, 0);
  EXPECT_EQ(saved.width, 800) << "SetFullScreen2D gives 2D drawing the whole screen";

  g.SetKeyboardMode(2);
  EXPECT_EQ(g.GetKeyboardMode(), 2);
  g.SetMouseMode(1);
  EXPECT_EQ(g.GetMouseMode(), 1);
  g.SetCaption("Kavra");
  EXPECT_EQ(g.GetCaption(), "Kavra");

  S_gamma_ramp ramp;
  // The last entry is 255 * 256 = 65280, which still fits in 16 bits.
  for (int i = 0; i < 256; ++i)
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 256);
  EXPECT_EQ(g.SetGammaRamp(ramp), 0);
  EXPECT_EQ(g.GetGammaRamp().blue[255], 255 * 256);
}

TEST_F(YGraphDraw, TheCallLogStaysBounded) {
  YGraph& g = Graph();
  // Past the limit the log stops growing, and the 100 calls too many appear in dropped_calls. The
  // flip counter goes on, so totals stay right when the log is full.
  for (size_t i = 0; i < kMaxRecordedCalls + 100; ++i) g.Flip();
  EXPECT_EQ(g.Calls().size(), kMaxRecordedCalls);
  EXPECT_EQ(g.Counts().dropped_calls, 100u);
  EXPECT_EQ(g.Counts().flips, kMaxRecordedCalls + 100);
}

}  // namespace
