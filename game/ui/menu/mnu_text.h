// The readable form of .mnu files (docs/mnu-format.md), which the tools
// compile: statements in the syntax of the data descriptions, one menu per
// `menu "name" { ... }` block, one control per statement in file order:
//
//   menu "mainmenu" {
//     comp 1 at 0 0 size 800 600 flags visible enabled
//     item 990102 at 300 200 size 200 24 text 7102 flags visible enabled centre font 1
//     upup
//   }
//
// A statement is the tag (four characters, or `tag 0x...` for any other
// value) and the id, then fields: `at X Y`, `size W H` (menu units), `text N`,
// `flags` (names and numbers, OR-ed) and `font N`.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/menu/mnu_file.h"
#include "platform/y3d_loader.h"

struct S_mnu_menu {
  std::string name;  // the file is "<name>.mnu"
  std::vector<S_mnu_record> records;
};

// The records of one menu's block. False with "line N: ..." in error.
bool CompileMnuStatements(const std::vector<S_y3d_node>& body, std::vector<S_mnu_record>& out,
                          std::string& error);
// Every `menu` block of a source text. False with "line N: ..." in error.
bool CompileMnuText(std::string_view text, std::vector<S_mnu_menu>& out, std::string& error);
// The records as statements, one a line, each indented by two blanks:
// compiling the text gives the same records.
std::string MnuRecordsToText(std::span<const S_mnu_record> records);
// A menu name the tools write files of: letters, digits, '_' and '-'.
bool IsMnuName(std::string_view name);
