// The scene's sector index against the walk over every frame: a town of many
// sectors (side by side, turned, overlapping, nested directly and below
// dummies, one without a box), with points on boundaries, inside nested
// sectors and outside every sector, before and after the sectors change.
#include "platform/y3d_sector_index.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/y3d_sector.h"
#include "tests/platform/y3d_test_util.h"

namespace {

class SectorIndex : public y3d_test::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    scene_ = New<Y3D_scene>(Y3DFRAME_SCENE);
  }
  void TearDown() override {
    for (Y3D_frame* f : made_) f->Release();
    scene_->Release();
    EngineTest::TearDown();
  }
  Y3D_frame* Make(uint32_t kind, Y3D_frame* parent, const S_vector& pos) {
    Y3D_frame* f = New(kind);
    SetFramePos(f, pos);
    f->LinkTo(parent);
    made_.push_back(f);
    return f;
  }
  Y3D_sector* Sector(Y3D_frame* parent, const S_vector& pos, const S_vector& lo,
                     const S_vector& hi) {
    auto* s = static_cast<Y3D_sector*>(Make(Y3DFRAME_SECTOR, parent, pos));
    s->box.min = lo;
    s->box.max = hi;
    sectors_.push_back(s);
    return s;
  }

  // An 8 x 8 town of 50 m blocks; every block holds a house, every other
  // house a cellar, some blocks are turned, some houses hang below a dummy,
  // and a few wide sectors overlap the blocks they follow. Loose frames
  // (actors' models) hang in the primary sector beside them.
  void BuildTown() {
    Y3D_sector* primary = scene_->GetPrimarySector();
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        Y3D_frame* block = Sector(primary, S_vector(i * 50.0f, 0, j * 50.0f), S_vector(0, -10, 0),
                                  S_vector(50, 30, 50));
        if ((i + j) % 5 == 0) SetFrameRot(block, S_quat::Make(S_vector(0, 1, 0), 0.3f));
        Y3D_frame* holder = block;
        if ((i * 8 + j) % 3 == 0) holder = Make(Y3DFRAME_DUMMY, block, S_vector(5, 0, 5));
        Y3D_sector* house =
            Sector(holder, S_vector(10, 0, 10), S_vector(0, 0, 0), S_vector(20, 8, 15));
        if ((i + j) % 2 == 0)
          Sector(house, S_vector(5, -3, 5), S_vector(0, 0, 0), S_vector(6, 3, 6));
        for (int k = 0; k < 3; ++k)
          Make(Y3DFRAME_MODEL, primary, S_vector(i * 50.0f + k, 0, j * 50.0f));
      }
    // Overlapping wide sectors: the blocks listed first win where they overlap.
    Sector(primary, S_vector(30, 0, 30), S_vector(0, -5, 0), S_vector(120, 5, 120));
    Sector(primary, S_vector(-100, 0, -100), S_vector(0, -5, 0), S_vector(90, 5, 90));
    // Holds no point: no box.
    Sector(primary, S_vector(0, 0, 0), S_vector(0, 0, 0), S_vector(0, 0, 0));
    scene_->Update();
  }

  // Random points over and around the town, and the corners and faces of
  // every sector's box.
  std::vector<S_vector> Points() {
    std::vector<S_vector> points;
    std::minstd_rand rng(1234);
    std::uniform_real_distribution<float> xz(-150.0f, 550.0f), y(-15.0f, 35.0f);
    for (int i = 0; i < 4000; ++i) points.emplace_back(xz(rng), y(rng), xz(rng));
    for (Y3D_sector* s : sectors_) {
      const S_matrix& w = s->GetWorldMatrix();
      const S_y3d_box& b = s->box;
      for (int k = 0; k < 8; ++k)
        points.push_back(S_vector((k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y,
                                  (k & 4) ? b.max.z : b.min.z) *
                         w);
      points.push_back(S_vector(b.min.x, (b.min.y + b.max.y) * 0.5f, b.min.z) * w);
    }
    points.emplace_back(1e9f, 0.0f, 1e9f);
    points.emplace_back(-1e9f, 0.0f, 3.0f);
    return points;
  }

  // Every point answered alike by the index and the walk; the sectors the
  // answers reached (the nested ones among them).
  int ExpectSameAnswers(const char* when) {
    std::vector<Y3D_sector*> seen;
    int mismatches = 0;
    for (const S_vector& p : Points()) {
      Y3D_sector* walk = Y3D_sector_index::FindByWalk(scene_->GetPrimarySector(), p);
      Y3D_sector* index = scene_->FindSector(p);
      if (walk != index && ++mismatches < 5)
        ADD_FAILURE() << when << ": (" << p.x << ", " << p.y << ", " << p.z << ") walk "
                      << walk->GetName() << " index " << index->GetName();
      if (std::find(seen.begin(), seen.end(), walk) == seen.end()) seen.push_back(walk);
    }
    return static_cast<int>(seen.size());
  }

  Y3D_scene* scene_ = nullptr;
  std::vector<Y3D_frame*> made_;
  std::vector<Y3D_sector*> sectors_;
};

TEST_F(SectorIndex, AnswersAsTheWalkOverEveryFrame) {
  BuildTown();
  for (size_t i = 0; i < sectors_.size(); ++i)
    sectors_[i]->SetName(("sector" + std::to_string(i)).c_str());
  // Blocks, houses, cellars, wide sectors and the primary sector are all met.
  EXPECT_GT(ExpectSameAnswers("built"), 120);

  // A block moves, a house leaves, a new sector comes in front of the
  // others: the index follows.
  SetFramePos(sectors_[0], S_vector(-40, 0, -40));
  sectors_[0]->Update();
  ExpectSameAnswers("moved");
  sectors_[5]->LinkTo(nullptr);
  ExpectSameAnswers("unlinked");
  Y3D_sector* front = Sector(scene_->GetPrimarySector(), S_vector(100, 0, 100), S_vector(0, -10, 0),
                             S_vector(60, 30, 60));
  front->SetName("front");
  ExpectSameAnswers("added");
  // A box written directly is told to the index.
  sectors_[10]->box.max = S_vector(200, 30, 200);
  Y3D_frame::SectorLayoutChanged();
  ExpectSameAnswers("box grown");
}

TEST_F(SectorIndex, FilesMovingFramesAsTheWalk) {
  BuildTown();
  // A person walking across the town changes sector where the walk says.
  Y3D_frame* walker = Make(Y3DFRAME_MODEL, scene_->GetPrimarySector(), S_vector(0, 0, 0));
  int changes = 0;
  Y3D_frame* last = walker->GetParent();
  for (float x = -20.0f; x < 420.0f; x += 0.7f) {
    const S_vector p(x, 1.0f, x * 0.9f + 3.0f);
    scene_->SetFrameSector(walker, p);
    ASSERT_EQ(walker->GetParent(), Y3D_sector_index::FindByWalk(scene_->GetPrimarySector(), p))
        << x;
    if (walker->GetParent() != last) ++changes;
    last = walker->GetParent();
  }
  EXPECT_GT(changes, 20);
}

TEST_F(SectorIndex, EmptyAndOddScenes) {
  Y3D_sector* primary = scene_->GetPrimarySector();
  // No sector but the primary one.
  EXPECT_EQ(scene_->FindSector(S_vector(1, 2, 3)), primary);
  // A flat sector (no depth), one of zero size, and a point that is not a number.
  Y3D_sector* flat = Sector(primary, S_vector(0, 0, 0), S_vector(0, 0, 0), S_vector(10, 0, 10));
  Y3D_sector* dot = Sector(primary, S_vector(5, 5, 5), S_vector(1, 1, 1), S_vector(1, 1, 1));
  struct Case {
    S_vector point;
    Y3D_sector* expect;
  } cases[] = {
      {{5, 0, 5}, flat},   {{5, 0.1f, 5}, primary},  {{6, 6, 6}, dot},
      {{10, 0, 10}, flat}, {{6, 6, 6.01f}, primary}, {{std::nanf(""), 0, 0}, primary},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scene_->FindSector(c.point), c.expect)
        << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(Y3D_sector_index::FindByWalk(primary, c.point), c.expect);
  }
}

}  // namespace
