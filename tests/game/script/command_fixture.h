// A world on the engine for tests of script commands, with programs compiled
// from inline texts and a data root for the model and animation files a test
// writes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/framework/resource_cache.h"
#include "game/script/program.h"
#include "game/world/game.h"
#include "game/world/mission.h"
#include "platform/vorpak.h"
#include "platform/y3d_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world_fixture.h"

namespace fixtures {

class CommandTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(data_.Str());
    g_model_cache.AddDir("models");
    g_anim_cache.AddDir("anims");
    mission->time_ms = 0;
  }
  void TearDown() override {
    programs_.clear();
    WorldTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }

  // Compiles the text; every line must compile.
  static void Compile(C_program& p, const char* text) {
    p.Clear();
    p.SetText(text);
    p.Compile();
    int32_t failed = C_program().CompileText(text);
    EXPECT_EQ(failed, 0) << text;
  }

  // Compiles the text over the program's variables as they are and runs it
  // to its end as a mission program.
  static void RunKeeping(C_program& p, const char* text) {
    EXPECT_EQ(p.CompileText(text), 0) << text;
    p.Restart();
  }

  // A mission program of the test: compiled and run to its end at once.
  C_program& RunMission(const char* text) {
    programs_.push_back(std::make_unique<C_program>());
    C_program& p = *programs_.back();
    Compile(p, text);
    p.Restart();
    return p;
  }

  // A model file "models\<name>" with one visual part "<part>".
  void WriteModel(const char* name, const char* part = "body") {
    Y3D_writer w("model");
    w.Root().Frame("dummy", part).Pos({0, 0.5f, 0});
    data_.Write(std::string("models/") + name, w.Text());
  }
  // An animation file "anims\<name>" of the length.
  void WriteAnim(const char* name, int length_ms) {
    Y3D_writer w("anim");
    w.Root().Set("length", {length_ms});
    data_.Write(std::string("anims/") + name, w.Text());
  }

  TempFolder data_{"cmds"};
  std::vector<std::unique_ptr<C_program>> programs_;
};

// flt[i .. i+n-1] of a program.
inline std::vector<float> Slots(const C_program& p, size_t first, size_t n) {
  return std::vector<float>(p.flt.begin() + static_cast<std::ptrdiff_t>(first),
                            p.flt.begin() + static_cast<std::ptrdiff_t>(first + n));
}

}  // namespace fixtures
