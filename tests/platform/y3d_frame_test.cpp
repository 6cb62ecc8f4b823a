// Frames: the flag rules and lazy matrices, references, kind masks, names,
// enumeration, linking and hierarchy bounds.
#include <vector>

#include "tests/platform/y3d_test_util.h"

using y3d_test::Near;

namespace {

class Y3DFrame : public y3d_test::EngineTest {};

constexpr float kHalfPi = 1.5707964f;

}  // namespace

TEST_F(Y3DFrame, FlagRulesDecideWhatIsRecomputed) {
  struct Case {
    const char* name;
    void (*write)(Y3D_frame* f);
    uint32_t cleared;    // bits the write must clear
    uint32_t set;        // bits it must set
    S_vector world_pos;  // after GetWorldMatrix
    S_vector world_x;    // world X axis after GetWorldMatrix
  } cases[] = {
      {"position",
       [](Y3D_frame* f) { SetFramePos(f, S_vector(1, 2, 3)); },
       0x120,
       0x40000000,
       {1, 2, 3},
       {1, 0, 0}},
      {"locked position",
       [](Y3D_frame* f) {
         f->flags |= Y3DFF_LOCKED;
         SetFramePos(f, S_vector(1, 2, 3));
       },
       0,
       Y3DFF_LOCKED,
       {0, 0, 0},
       {1, 0, 0}},
      {"rotation",
       [](Y3D_frame* f) { SetFrameRot(f, S_quat::Make(S_vector(0, 1, 0), kHalfPi)); },
       0x134,
       0x40000008,
       {0, 0, 0},
       {0, 0, 1}},
      {"rotation written by the game",
       [](Y3D_frame* f) {
         f->rot = S_quat::Make(S_vector(0, 1, 0), kHalfPi);
         f->flags = (f->flags & ~0x134u) | 0x40000008u;
       },
       0x134,
       0x40000008,
       {0, 0, 0},
       {0, 0, 1}},
      {"position written without marks is not seen",
       [](Y3D_frame* f) { f->pos = S_vector(5, 5, 5); },
       0,
       0,
       {0, 0, 0},
       {1, 0, 0}},
      {"matrix rows written",
       [](Y3D_frame* f) { SetFrameDir(f, S_vector(1, 0, 0), S_vector(0, 1, 0)); },
       0x2C,
       0x40000010,
       {0, 0, 0},
       {0, 0, -1}},
      {"scale",
       [](Y3D_frame* f) { f->SetScale(S_vector(2, 3, 4)); },
       0x24,
       0x40000000,
       {0, 0, 0},
       {2, 0, 0}},
      {"direction with roll",
       [](Y3D_frame* f) { f->SetDir(S_vector(0, 0, 1), kHalfPi); },
       0x134,
       0x40000008,
       {0, 0, 0},
       {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Y3D_frame* f = New(Y3DFRAME_DUMMY);
    f->GetWorldMatrix();
    f->flags &= ~Y3DFF_BOUNDS_STALE;
    c.write(f);
    EXPECT_EQ(f->flags & c.cleared, 0u);
    EXPECT_EQ(f->flags & c.set, c.set);
    const S_matrix& w = f->GetWorldMatrix();
    EXPECT_TRUE(Near(w.GetRow(3), c.world_pos));
    EXPECT_TRUE(Near(w.GetRow(0), c.world_x));
    // Afterwards the matrices and the quaternion agree again.
    const uint32_t valid =
        Y3DFF_SCALE_OK | Y3DFF_QUAT_OK | Y3DFF_ROT_OK | Y3DFF_WORLD_OK | Y3DFF_POS_OK;
    EXPECT_EQ(f->flags & valid, valid);
    S_matrix from_quat;
    from_quat.Identity();
    from_quat.SetRot3(f->rot);
    S_vector sx = f->local_matrix.GetRow(0);
    sx.Normalize();
    EXPECT_TRUE(Near(sx, from_quat.GetRow(0)));
    f->Release();
  }
}

TEST_F(Y3DFrame, WorldMatricesFollowStaleAncestors) {
  Y3D_frame* a = New(Y3DFRAME_DUMMY);
  Y3D_frame* b = New(Y3DFRAME_DUMMY);
  Y3D_frame* c = New(Y3DFRAME_DUMMY);
  b->LinkTo(a);
  c->LinkTo(b);
  SetFramePos(b, S_vector(0, 1, 0));
  SetFramePos(c, S_vector(0, 0, 1));
  a->Update();
  EXPECT_TRUE(Near(c->GetWorldPos(), S_vector(0, 1, 1)));

  // The top moves and turns; the leaf's own bits are still set, but an
  // ancestor's are not: its world matrix follows without an Update.
  SetFramePos(a, S_vector(10, 0, 0));
  SetFrameRot(a, S_quat::Make(S_vector(0, 1, 0), kHalfPi));
  EXPECT_NE(c->flags & Y3DFF_WORLD_OK, 0u);
  EXPECT_TRUE(Near(c->GetWorldPos(), S_vector(9, 1, 0)));
  // A sibling under the recomputed chain is not left with a stale matrix.
  Y3D_frame* d = New(Y3DFRAME_DUMMY);
  d->LinkTo(b);
  a->Update();
  SetFramePos(b, S_vector(0, 2, 0));
  EXPECT_TRUE(Near(c->GetWorldPos(), S_vector(9, 2, 0)));
  EXPECT_TRUE(Near(d->GetWorldPos(), S_vector(10, 2, 0)));
  EXPECT_TRUE(Near(c->GetWorldDir(), S_vector(-1, 0, 0)));
  d->Release();
  c->Release();
  b->Release();
  a->Release();
}

// Collision volumes read a frame's world matrix field directly: after an
// Update every frame below a moved one holds its local matrix times its
// parent's, bit for bit, whichever way it was made stale.
TEST_F(Y3DFrame, UpdateLeavesEveryWorldMatrixCurrentForReadersOfTheField) {
  Y3D_frame* root = New(Y3DFRAME_DUMMY);
  Y3D_frame* hub = New(Y3DFRAME_DUMMY);
  Y3D_frame* wheel = New(Y3DFRAME_DUMMY);
  Y3D_frame* seat = New(Y3DFRAME_DUMMY);
  hub->LinkTo(root);
  wheel->LinkTo(hub);
  seat->LinkTo(root);
  SetFramePos(hub, S_vector(0.8f, 0.3f, 1.3f));
  SetFramePos(seat, S_vector(-0.4f, 0.7f, -0.1f));
  root->Update();
  const auto expect_current = [&](const char* when) {
    SCOPED_TRACE(when);
    for (Y3D_frame* f : {hub, wheel, seat}) {
      EXPECT_NE(f->flags & Y3DFF_WORLD_OK, 0u);
      EXPECT_TRUE(f->world_matrix == f->local_matrix * f->GetParent()->world_matrix);
    }
  };
  expect_current("first update");

  // The top moves: everything below follows.
  SetFramePos(root, S_vector(10.1f, 0.3f, -7.7f));
  SetFrameRot(root, S_quat::Make(S_vector(0, 1, 0), 0.3f));
  root->Update();
  expect_current("top moved");
  EXPECT_TRUE(Near(wheel->world_matrix.GetRow(3), hub->GetWorldPos()));

  // A part brought up to date on its own first (a wheel's ray before the
  // late step), then its sibling and the top turn a little.
  SetFramePos(root, S_vector(10.2f, 0.3f, -7.6f));
  SetFrameRot(hub, S_quat::Make(S_vector(0, 1, 0), 0.2f));
  hub->GetWorldMatrix();
  SetFrameRot(wheel, S_quat::Make(S_vector(1, 0, 0), 1.1f));
  root->Update();
  expect_current("part first");

  // Only a leaf written: the others keep their matrices.
  const S_matrix seat_before = seat->world_matrix;
  wheel->SetScale(S_vector(1, 2, 1));
  root->Update();
  expect_current("leaf written");
  EXPECT_TRUE(seat->world_matrix == seat_before);
  EXPECT_TRUE(Near(wheel->world_matrix.GetScale(), S_vector(1, 2, 1)));
  for (Y3D_frame* f : {seat, wheel, hub, root}) f->Release();
}

TEST_F(Y3DFrame, DeepChainsFollowTheirTop) {
  // Longer than the chain kept without allocating.
  std::vector<Y3D_frame*> chain{New(Y3DFRAME_DUMMY)};
  for (int i = 1; i < 40; ++i) {
    Y3D_frame* f = New(Y3DFRAME_DUMMY);
    f->LinkTo(chain.back());
    SetFramePos(f, S_vector(0, 1, 0));
    chain.push_back(f);
  }
  EXPECT_TRUE(Near(chain.back()->GetWorldPos(), S_vector(0, 39, 0)));
  SetFramePos(chain[0], S_vector(5, 0, 0));
  SetFramePos(chain[20], S_vector(0, 2, 0));
  EXPECT_TRUE(Near(chain.back()->GetWorldPos(), S_vector(5, 40, 0)));
  EXPECT_TRUE(Near(chain[19]->GetWorldPos(), S_vector(5, 19, 0)));
  for (size_t i = chain.size(); i-- > 0;) chain[i]->Release();
}

TEST_F(Y3DFrame, ReferencesThroughLinksAndScene) {
  const int32_t before = Y3D_object::LiveCount();
  auto* scene = New<Y3D_scene>(Y3DFRAME_SCENE);
  Y3D_frame* parent = New(Y3DFRAME_DUMMY);
  Y3D_frame* f = New(Y3DFRAME_VISUAL);
  EXPECT_EQ(f->ref_count, 1);
  f->LinkTo(parent);
  EXPECT_EQ(f->ref_count, 2);
  scene->AddFrame(f);
  scene->AddFrame(f);  // a second add changes nothing
  EXPECT_EQ(f->ref_count, 3);
  EXPECT_EQ(f->GetParent(), parent);  // a linked frame stays where it is
  scene->RemoveFrame(f);
  EXPECT_EQ(f->ref_count, 2);
  EXPECT_EQ(f->GetParent(), parent);  // not hanging in the sectors: stays linked
  f->Release();                       // the creator's reference
  EXPECT_EQ(f->ref_count, 1);
  // The parent's link is the last reference: destroying the parent takes the child.
  parent->Release();

  // A loose frame added to the scene hangs in the primary sector; removing it unlinks it.
  Y3D_frame* g = New(Y3DFRAME_DUMMY);
  scene->AddFrame(g);
  EXPECT_EQ(g->GetParent(), scene->GetPrimarySector());
  EXPECT_EQ(g->ref_count, 3);
  g->ref_count += 1;  // callers raise counts directly before a removal
  scene->RemoveFrame(g);
  EXPECT_EQ(g->GetParent(), nullptr);
  EXPECT_EQ(g->ref_count, 2);
  g->Release();
  g->Release();
  scene->Release();
  EXPECT_EQ(Y3D_object::LiveCount(), before);
}

// Many frames added and most removed again: the scene still knows exactly the
// ones left, takes a removed one back, and lets every one go when it closes.
TEST_F(Y3DFrame, SceneKeepsTrackOfManyAddedFrames) {
  const int32_t before = Y3D_object::LiveCount();
  auto* scene = New<Y3D_scene>(Y3DFRAME_SCENE);
  std::vector<Y3D_frame*> frames;
  for (int i = 0; i < 100; ++i) {
    frames.push_back(New(Y3DFRAME_DUMMY));
    scene->AddFrame(frames.back());
  }
  for (int i = 0; i < 100; ++i)
    if (i % 10) scene->RemoveFrame(frames[static_cast<size_t>(i)]);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scene->HasFrame(frames[static_cast<size_t>(i)]), i % 10 == 0);
    EXPECT_EQ(frames[static_cast<size_t>(i)]->ref_count, i % 10 == 0 ? 3 : 1);
  }
  scene->AddFrame(frames[5]);
  EXPECT_TRUE(scene->HasFrame(frames[5]));
  EXPECT_EQ(frames[5]->GetParent(), scene->GetPrimarySector());
  for (Y3D_frame* f : frames) f->Release();
  scene->Release();
  EXPECT_EQ(Y3D_object::LiveCount(), before);
}

TEST_F(Y3DFrame, KindMasksSelectTheKindsCallersAskFor) {
  Y3D_frame* root = New(Y3DFRAME_DUMMY);
  const uint32_t kinds[] = {Y3DFRAME_VISUAL, Y3DFRAME_LIGHT,  Y3DFRAME_CAMERA,   Y3DFRAME_SOUND,
                            Y3DFRAME_SECTOR, Y3DFRAME_DUMMY,  Y3DFRAME_JOINT,    Y3DFRAME_MODEL,
                            Y3DFRAME_VOLUME, Y3DFRAME_SHADOW, Y3DFRAME_PARTICLE, Y3DFRAME_GEOMETRY};
  for (uint32_t k : kinds) {
    Y3D_frame* f = New(k);
    ASSERT_TRUE(f) << k;
    f->SetName(("k" + std::to_string(k)).c_str());
    f->LinkTo(root);
    f->Release();
  }
  struct Case {
    uint32_t mask;
    std::vector<uint32_t> kinds;  // what the callers of that mask expect to get
  } cases[] = {
      {0x1, {Y3DFRAME_VISUAL}},                   // clock hands, effect elements
      {0x4, {Y3DFRAME_CAMERA}},                   // "camera_start"
      {0x8, {Y3DFRAME_SOUND}},                    // recorder frame events
      {16, {Y3DFRAME_SECTOR}},                    // sound sectors, light sectors
      {0x20, {Y3DFRAME_DUMMY}},                   // markers, hit boxes
      {0x40, {Y3DFRAME_JOINT}},                   // "targetE", "targetN"
      {128, {Y3DFRAME_MODEL}},                    // traffic lights
      {0x1000, {Y3DFRAME_VOLUME}},                // zones
      {0x21, {Y3DFRAME_VISUAL, Y3DFRAME_DUMMY}},  // rail markers, car body
      {0x10001, {Y3DFRAME_VISUAL}},               // option bit changes nothing
      {0x10020, {Y3DFRAME_DUMMY}},
      {0xffff, {1, 2, 3, 4, 5, 6, 7, 9, 12, 14, 15, 17}},
      {0x4ffff, {1, 2, 3, 4, 5, 6, 7, 9, 12, 14, 15, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    std::vector<uint32_t> got;
    root->EnumFrames(
        [](Y3D_frame* f, void* ctx) {
          static_cast<std::vector<uint32_t>*>(ctx)->push_back(f->GetType());
          return 0;
        },
        &got, c.mask);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.kinds);
    Y3D_frame* first = root->FindChildFrame("k*", c.mask);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetType(), c.kinds.front());
  }
  root->Release();
}

TEST_F(Y3DFrame, PartNamesFollowTheirModelAndMatchWithWildcards) {
  auto* model = New<Y3D_model>(Y3DFRAME_MODEL);
  model->SetName("car");
  Y3D_frame* body = New(Y3DFRAME_VISUAL);
  body->SetName("car.BODY");
  body->LinkTo(model);
  model->AddPart(body);
  Y3D_frame* wheel = New(Y3DFRAME_JOINT);
  wheel->SetName("car.wheel.L");
  wheel->LinkTo(body);
  model->AddPart(wheel);

  struct Case {
    const char* pattern;
    Y3D_frame* expect;
  } cases[] = {
      {"car.body", body},     {"body", body},     {"BO*", body},         {"b?dy", body},
      {"car.wheel.l", wheel}, {"wheel.L", wheel}, {"wheel.l?", nullptr}, {"whee", nullptr},
      {"", nullptr},          {"*", body},        {"L", nullptr},        {"car.*", body},
  };
  for (const Case& c : cases) EXPECT_EQ(model->FindChildFrame(c.pattern), c.expect) << c.pattern;

  model->SetName("truck");
  EXPECT_STREQ(body->GetName(), "truck.BODY");
  EXPECT_STREQ(wheel->GetName(), "truck.wheel.L");
  EXPECT_EQ(model->FindPart("wheel.l"), wheel);
  // A part added under another name keeps it.
  Y3D_frame* other = New(Y3DFRAME_DUMMY);
  other->SetName("loose");
  model->AddPart(other);
  model->SetName("van");
  EXPECT_STREQ(other->GetName(), "loose");
  EXPECT_EQ(model->RemovePart(other), Y3D_OK);
  EXPECT_EQ(model->RemovePart(other), Y3DERR_OBJECTNOTFOUND);
  // A model cannot take itself or a frame above it into its parts.
  EXPECT_EQ(model->AddPart(model), Y3DERR_CYCLICLINK);
  Y3D_frame* holder = New(Y3DFRAME_DUMMY);
  model->LinkTo(holder);
  EXPECT_EQ(model->AddPart(holder), Y3DERR_CYCLICLINK);
  model->LinkTo(nullptr);
  holder->Release();
  other->Release();
  wheel->Release();
  body->Release();
  model->Release();
}

TEST_F(Y3DFrame, EnumFramesWalksDepthFirstAndStops) {
  // root -> a (b, c), d
  Y3D_frame* root = New(Y3DFRAME_DUMMY);
  const char* names[] = {"a", "b", "c", "d"};
  Y3D_frame* f[4];
  for (int i = 0; i < 4; ++i) {
    f[i] = New(Y3DFRAME_DUMMY);
    f[i]->SetName(names[i]);
  }
  f[0]->LinkTo(root);
  f[1]->LinkTo(f[0]);
  f[2]->LinkTo(f[0]);
  f[3]->LinkTo(root);
  struct Walk {
    std::string order;
    char stop_at = 0;
  };
  auto cb = [](Y3D_frame* fr, void* ctx) {
    auto* w = static_cast<Walk*>(ctx);
    w->order += fr->GetName();
    return fr->GetName()[0] == w->stop_at ? 7 : 0;
  };
  Walk all;
  EXPECT_EQ(root->EnumFrames(cb, &all, Y3DMASK_ANY), 0);
  EXPECT_EQ(all.order, "abcd");
  Walk stop;
  stop.stop_at = 'c';
  EXPECT_EQ(root->EnumFrames(cb, &stop, Y3DMASK_ANY), 7);
  EXPECT_EQ(stop.order, "abc");
  Walk named;
  root->EnumFrames(cb, &named, Y3DMASK_ANY, "[bd]");
  EXPECT_EQ(named.order, "");
  root->EnumFrames(cb, &named, Y3DMASK_ANY, "?");
  EXPECT_EQ(named.order, "abcd");

  // A callback may unlink and release what it is given.
  for (Y3D_frame* x : f) x->Release();
  int seen = 0;
  root->EnumFrames(
      [](Y3D_frame* fr, void* ctx) {
        ++*static_cast<int*>(ctx);
        fr->LinkTo(nullptr);
        return 0;
      },
      &seen, Y3DMASK_ANY);
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(root->NumChildren(), 0u);
  root->Release();
}

TEST_F(Y3DFrame, LinkingKeepsWorldPlacementAndRefusesCycles) {
  Y3D_frame* p = New(Y3DFRAME_DUMMY);
  Y3D_frame* c = New(Y3DFRAME_DUMMY);
  SetFramePos(p, S_vector(10, 0, 0));
  SetFrameRot(p, S_quat::Make(S_vector(0, 1, 0), kHalfPi));
  p->SetScale(S_vector(2, 2, 2));
  SetFramePos(c, S_vector(1, 2, 3));
  ASSERT_EQ(c->LinkTo(p, 1), Y3D_OK);
  EXPECT_TRUE(Near(c->GetWorldPos(), S_vector(1, 2, 3)));
  EXPECT_TRUE(Near(c->GetWorldDir(), S_vector(0, 0, 1)));
  EXPECT_TRUE(Near(c->scale, S_vector(0.5f, 0.5f, 0.5f)));
  // Flag 0 keeps the local placement instead.
  ASSERT_EQ(c->LinkTo(nullptr), Y3D_OK);
  EXPECT_TRUE(Near(c->GetWorldPos(), c->pos));
  EXPECT_EQ(c->LinkTo(p), Y3D_OK);
  EXPECT_EQ(p->LinkTo(c), Y3DERR_CYCLICLINK);
  EXPECT_EQ(p->LinkTo(p), Y3DERR_CYCLICLINK);
  EXPECT_EQ(p->GetParent(), nullptr);
  // Child by index, and detaching every child.
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(p->GetChild(1), nullptr);
  EXPECT_EQ(p->GetChild(-1), nullptr);
  DetachChildren(p);
  EXPECT_EQ(p->NumChildren(), 0u);
  EXPECT_EQ(c->ref_count, 1);
  c->Release();
  p->Release();
}

TEST_F(Y3DFrame, HierarchyBoundsFollowMovedChildren) {
  Y3D_frame* p = New(Y3DFRAME_DUMMY);
  Y3D_frame* c = New(Y3DFRAME_DUMMY);
  c->box.min = S_vector(-1, -1, -1);
  c->box.max = S_vector(1, 1, 1);
  c->LinkTo(p);
  p->Update();
  p->UpdateHRBoundVol();
  EXPECT_TRUE(Near(p->hr_box.min, S_vector(-1, -1, -1)));
  EXPECT_EQ(p->flags & Y3DFF_BOUNDS_STALE, 0u);

  // The game moves and scales the child and marks it; Update passes the
  // change up so the parent says its bounds are stale.
  c->pos = S_vector(10, 0, 0);
  c->flags = (c->flags & ~0x120u) | 0x40000000u;
  c->SetScale(S_vector(2, 1, 1));
  c->Update();
  EXPECT_NE(p->flags & Y3DFF_BOUNDS_STALE, 0u);
  p->UpdateHRBoundVol();
  EXPECT_TRUE(Near(p->hr_box.min, S_vector(8, -1, -1)));
  EXPECT_TRUE(Near(p->hr_box.max, S_vector(12, 1, 1)));
  EXPECT_TRUE(Near(p->hr_sphere.centre, S_vector(10, 0, 0)));
  EXPECT_NEAR(p->hr_sphere.radius, std::sqrt(6.0f), 1e-4f);
  // A frame without any box below it has a zero volume.
  Y3D_frame* empty = New(Y3DFRAME_DUMMY);
  empty->UpdateHRBoundVol();
  EXPECT_EQ(empty->hr_sphere.radius, 0.0f);
  empty->Release();
  c->Release();
  p->Release();
}

TEST_F(Y3DFrame, JointsBindAndReleaseTargets) {
  Y3D_frame* joint = New(Y3DFRAME_JOINT);
  Y3D_frame* weapon = New(Y3DFRAME_MODEL);
  EXPECT_EQ(joint->Op20(weapon), Y3D_OK);
  EXPECT_EQ(weapon->ref_count, 2);
  EXPECT_EQ(joint->GetBoundTarget(), weapon);
  EXPECT_EQ(joint->Op21(), Y3D_OK);
  EXPECT_EQ(weapon->ref_count, 1);
  EXPECT_EQ(joint->Op20(joint), Y3DERR_CYCLICLINK);
  Y3D_frame* hand = New(Y3DFRAME_DUMMY);
  joint->LinkTo(hand);
  EXPECT_EQ(joint->Op20(hand), Y3DERR_CYCLICLINK);  // it would hold its own parent
  joint->LinkTo(nullptr);
  hand->Release();
  EXPECT_EQ(weapon->Op20(joint), Y3DERR_UNSUPPORTED);  // only joints bind
  weapon->Release();
  joint->Release();
}
