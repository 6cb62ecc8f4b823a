// The loaders that read tables and texts through the archives.
#include "game/framework/data_files.h"

#include <gtest/gtest.h>

#include "game/shell/language.h"
#include "game/ui/hud.h"

#include "game/framework/car_index.h"
#include "game/framework/item_tables.h"
#include "game/framework/table_writer.h"
#include "game/framework/text_db.h"
#include "tests/support/archive_dir.h"

namespace {

class DataFiles : public fixtures::DataRootTest {
protected:
  static std::vector<uint8_t> Records(uint32_t size, uint32_t count, uint32_t tag) {
    std::vector<C_record_builder> recs;
    for (uint32_t i = 0; i < count; ++i) recs.push_back(C_record_builder(size).U32(0, tag + i));
    return JoinRecords(recs);
  }
};

}  // namespace

TEST_F(DataFiles, ReadDataFileRefusesMissingAndOversizedFiles) {
  std::vector<uint8_t> out = {7};
  EXPECT_FALSE(ReadDataFile("tables\\none.def", out));
  EXPECT_FALSE(ReadDataFile(nullptr, out));
  Write("tables\\ten.def", std::vector<uint8_t>(10, 1));
  EXPECT_FALSE(ReadDataFile("tables\\ten.def", out, 9));
  EXPECT_EQ(out, std::vector<uint8_t>{7});
  ASSERT_TRUE(ReadDataFile("TABLES/Ten.def", out, 10));
  EXPECT_EQ(out.size(), 10u);
  Write("tables\\empty.def", {});
  ASSERT_TRUE(ReadDataFile("tables\\empty.def", out));
  EXPECT_TRUE(out.empty());
}

TEST_F(DataFiles, ItemTablesLoadInOrderAndStopAtAMissingFile) {
  Write(kItemTableFile, Records(kItemRecordSize, 3, 100));
  Write(kMaterialTableFile, Records(kMaterialRecordSize, 2, 200));
  Write(kVoiceTableFile, Records(kVoiceRecordSize, 4, 400));
  // No particles: the voices after it are not read.
  EXPECT_FALSE(LoadItemTables());
  EXPECT_EQ(g_item_table.Count(), 3u);
  EXPECT_EQ(g_material_table.Count(), 2u);
  EXPECT_EQ(g_particle_table.Count(), 0u);
  EXPECT_EQ(g_voice_table.Count(), 0u);

  // Loading again replaces every table (ASan's leak check covers the old copies).
  Write(kItemTableFile, Records(kItemRecordSize, 1, 111));
  Write(kParticleTableFile, Records(kParticleRecordSize, 5, 300));
  ASSERT_TRUE(LoadItemTables());
  EXPECT_EQ(g_item_table.Count(), 1u);
  EXPECT_EQ(GetItemRecord(0).U32(0), 111u);
  EXPECT_EQ(g_particle_table.Count(), 5u);
  EXPECT_EQ(g_voice_table.Count(), 4u);
  EXPECT_EQ(GetVoiceRecord(5).U32(0), 403u);

  // A file gone since: it and the later tables stay as they were.
  Remove(kMaterialTableFile);
  Write(kItemTableFile, Records(kItemRecordSize, 2, 500));
  EXPECT_FALSE(LoadItemTables());
  EXPECT_EQ(GetItemRecord(1).U32(0), 501u);
  EXPECT_EQ(GetMaterialRecord(1).U32(0), 201u);
  EXPECT_EQ(g_particle_table.Count(), 5u);
}

TEST_F(DataFiles, GameTablesLoadAndEncyclopediaUseCount) {
  C_game_tables t;
  t.Load();  // nothing there: both tables stay empty
  EXPECT_EQ(t.CarCount(), 0u);
  EXPECT_STREQ(t.GetCar(0).name, "none");

  S_car_record car{};
  std::snprintf(car.name, sizeof(car.name), "car");
  std::vector<uint8_t> cars = CarRecordBytes(S_car_record{});
  auto row = CarRecordBytes(car);
  cars.insert(cars.end(), row.begin(), row.end());
  Write(kCarIndexFile, cars);
  Write(kPlayerIndexFile, PlayerRecordBytes({"tommy.y3d", 1}));
  t.Load();
  EXPECT_EQ(t.FindCar("car"), 1u);
  EXPECT_STREQ(t.GetPlayerModel(0), "tommy.y3d");
  Remove(kCarIndexFile);
  t.Load();  // a file that cannot be opened leaves its table as it was
  EXPECT_EQ(t.CarCount(), 2u);

  // A missing encyclopedia leaves no records and no use.
  t.LoadCarInfo();
  EXPECT_EQ(t.CarInfoUses(), 0);
  EXPECT_EQ(t.GetCarInfo(1), nullptr);

  S_car_info info{};
  info.words[42] = 2;
  std::vector<uint8_t> infos = CarInfoBytes(S_car_info{});
  auto rec = CarInfoBytes(info);
  infos.insert(infos.end(), rec.begin(), rec.end());
  Write(kCarInfoFile, infos);
  t.LoadCarInfo();
  t.LoadCarInfo();  // a second user does not read again
  EXPECT_EQ(t.CarInfoUses(), 2);
  EXPECT_EQ(t.GetCarInfoLink(1), 1u);
  t.FreeCarInfo();
  EXPECT_NE(t.GetCarInfo(1), nullptr);
  t.FreeCarInfo();
  EXPECT_EQ(t.GetCarInfo(1), nullptr);
  t.FreeCarInfo();
  EXPECT_EQ(t.CarInfoUses(), 0);
  t.LoadCarInfo();
  EXPECT_EQ(t.CarInfoCount(), 2u);
  t.FreeCarInfo();
}

TEST_F(DataFiles, SetLanguageLoadsTheTextsOfTheCodeAndCallsTheHud) {
  Write("tables\\textdb_en.def", BuildTextDb({{10, "Hello"}}));
  Write("tables\\textdb_cz.def", BuildTextDb({{10, "Ahoj"}, {11, "Nazdar"}}));
  Write("tables\\textdb_xx.def", {1, 2, 3});  // corrupt

  SetLanguage(0x656E);
  EXPECT_EQ(g_hud.language_code, 0x656E);
  EXPECT_STREQ(g_text_db.GetText(10), "Hello");

  SetLanguage(MakeLanguageCode('c', 'z'));
  EXPECT_EQ(g_hud.language_code, 0x637A);
  EXPECT_STREQ(g_text_db.GetText(10), "Ahoj");
  EXPECT_STREQ(g_text_db.FindText(11), "Nazdar");

  // A missing or corrupt file keeps the texts; the HUD still hears the code.
  SetLanguage(MakeLanguageCode('d', 'e'));
  EXPECT_EQ(g_hud.language_code, MakeLanguageCode('d', 'e'));
  EXPECT_STREQ(g_text_db.GetText(10), "Ahoj");
  SetLanguage(MakeLanguageCode('x', 'x'));
  EXPECT_STREQ(g_text_db.GetText(10), "Ahoj");
  EXPECT_FALSE(g_text_db.Load(nullptr));
  EXPECT_FALSE(g_text_db.Load("tables\\textdb_xx.def"));
  EXPECT_STREQ(g_text_db.GetText(11), "Nazdar");
}
