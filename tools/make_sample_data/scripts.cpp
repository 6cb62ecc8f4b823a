// Script files (every line must compile), script patch files
// ("patchfile "patch/a1.bin" { replace ... }") and the taxi passenger's
// script ("taxipassenger "Name" "file.scr"": system\taxi_pas.dat).
#include "game/ai/enemy.h"
#include "game/city/taxi_passengers.h"
#include "game/script/program.h"
#include "game/script/script_definition.h"
#include "game/script/script_patch.h"
#include "platform/bytes.h"
#include "platform/debug_print.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

namespace {

// Every line of the text must compile, and a text of nothing but blanks is
// refused.
void CheckScript(const std::string& text, const std::string& file, const std::string& where,
                 bool enemy) {
  C_enemy* person = enemy ? new C_enemy : nullptr;
  C_program plain;
  C_program& program = person ? *person : plain;
  program.SetName(file.c_str());
  debug_log::Clear();
  const int32_t failures = program.CompileText(text.c_str());
  const bool empty = program.GetCommands().empty();
  program.Clear();
  if (person) person->Release();
  if (failures > 0) {
    std::string lines;
    for (const std::string& line : debug_log::Lines()) lines += "\n  " + line;
    Fail(where + ": " + std::to_string(failures) + " line(s) of " + file +
         " do not compile:" + lines);
  }
  if (empty && text.find_first_not_of(" \t\r\n") == std::string::npos)
    Fail(where + ": " + file + " is empty");
}

}  // namespace

std::string ScriptText(const C_description& desc, const std::string& file, const std::string& where,
                       bool enemy) {
  const std::string text = desc.ReadText(file);
  CheckScript(text, file, where, enemy);
  return text;
}

void C_data_set::TaxiPassenger(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(2, 2);
  const std::string where = Where(src, n);
  const std::string text = desc_.ReadText(a.Text(1));
  // The game fills the text in for each passenger; filled in with a stand
  // and a fare, it must compile as an AI person's script.
  std::string filled;
  if (!FormatTaxiScript(text, "taxi_point1", TaxiFareFor(kTaxiDefaultRoute), filled))
    Fail(where + ": " + a.Text(1) +
         " holds a conversion the game does not fill in (only %s twice, then %d, %i or %u)");
  CheckScript(filled, a.Text(1), where, true);
  ByteWriter w;
  WriteScriptDefinition(w, a.Text(0), text);
  AddFile(kTaxiScriptFile, w.Take(), where);
}

void C_data_set::PatchFile(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string name = LowerName(a.Text(0));
  if (name != "patch/a1.bin" && name != "patch/a2.bin" && name != "patch/a3.bin" &&
      name != "patch/a4.bin")
    a.Bad("must be one of patch/a1.bin to patch/a4.bin");
  std::vector<S_script_patch> records;
  for (const S_y3d_node& r : n.children) {
    C_args ra(src, r);
    if (r.key != "replace") ra.Bad("is not a statement of a patch file (replace ...)");
    ra.Expect(3, 3, true);
    S_script_patch patch;
    patch.mission_file = ra.Text(0);
    patch.program_name = ra.Text(1);
    patch.text = ScriptText(desc_, ra.Text(2), Where(src, r));
    patch_targets_.push_back({ra.Text(0), ra.Text(1), Where(src, r)});
    for (const S_y3d_node& o : r.children) {
      C_args oa(src, o);
      if (o.key != "owner") oa.Bad("is not a statement of a replacement (owner \"frame\")");
      oa.Expect(1, 1);
      patch.owner_frame = oa.Text(0);
    }
    records.push_back(std::move(patch));
  }
  AddFile(a.Text(0), BuildScriptPatchFile(records), Where(src, n));
}

}  // namespace sample_data
