// Menus: `menu "name" { ... }` compiled from the readable form
// (game/ui/menu/mnu_text.h) into "tables/menu/<name>.mnu".
#include "game/ui/menu/mnu_file.h"
#include "game/ui/menu/mnu_text.h"
#include "tools/make_sample_data/data_set.h"

namespace sample_data {

// Compiles one menu block into records and adds their serialized bytes as a .mnu file named after
// the menu; a name that is not plain, a compile error or an empty record list is reported before
// AddFile is reached.
void C_data_set::Menu(const S_source& src, const S_y3d_node& n) {
  C_args a(src, n);
  a.Expect(1, 1, true);
  const std::string& name = a.Text(0);
  if (!IsMnuName(name)) a.Bad("needs a plain name");
  std::vector<S_mnu_record> records;
  std::string error;
  if (!CompileMnuStatements(n.children, records, error)) Fail(src.path + " " + error);
  if (records.empty()) a.Bad("holds no control");
  AddFile("tables/menu/" + name + ".mnu", SerializeMnu(records), Where(src, n));
}

}  // namespace sample_data
