// A temporary folder as the data root for the length of a test, so that code
// reading through the archives finds the files the test writes as loose files
// (and files written through the archives land there). The game's globals
// start and end fresh, as in every shared fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vorpak.h"
#include "tests/support/global_state_fixture.h"
#include "tests/support/temp_folder.h"

namespace fixtures {

class DataRootTest : public GlobalStateTest {
protected:
  void SetUp() override {
    GlobalStateTest::SetUp();
    dtaResetAll();
    dtaSetDataRoot(dir_.Str());
  }
  void TearDown() override {
    GlobalStateTest::TearDown();
    dtaResetAll();
    dtaSetDataRoot(".");
  }

  // A game name ('\' separators) below the data root.
  static std::string HostName(std::string_view name) {
    std::string rel(name);
    for (char& c : rel)
      if (c == '\\') c = '/';
    return rel;
  }
  void Write(std::string_view name, const std::vector<uint8_t>& bytes) {
    dir_.Write(HostName(name),
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  void Remove(std::string_view name) { std::filesystem::remove(dir_.Path() / HostName(name)); }

  TempFolder dir_{"data"};
};

}  // namespace fixtures
