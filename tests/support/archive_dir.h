// A temporary folder as the data root for the length of a test, so that code
// reading through the archives finds the files the test writes as loose files
// (and files written through the archives land there).
#pragma once

#include <gtest/gtest.h>

#include "platform/vorpak.h"
#include "tests/support/data_fixtures.h"

namespace fixtures {

class DataRootTest : public ::testing::Test {
protected:
  void SetUp() override {
    dtaResetAll();
    dtaSetDataRoot(dir_.Path().string());
  }
  void TearDown() override {
    dtaResetAll();
    dtaSetDataRoot(".");
  }

  void Write(std::string_view name, const std::vector<uint8_t>& bytes) { dir_.Write(name, bytes); }
  void Remove(std::string_view name) {
    std::string rel(name);
    for (char& c : rel)
      if (c == '\\') c = '/';
    std::filesystem::remove(dir_.Path() / rel);
  }

  TempDir dir_;
};

}  // namespace fixtures
