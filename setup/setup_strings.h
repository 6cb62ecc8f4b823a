// The setup program's string table (ids 1 to 40) and the loader its dialog
// uses. The texts are kept exactly; a translated table can be put in place of
// the built-in one through SetupStringSource.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

constexpr int kSetupFirstString = 1;
constexpr int kSetupLastString = 40;
// Longest text a loaded string keeps (the loader's 1024-character buffer).
constexpr size_t kSetupStringBufferChars = 1024;

// The program's own table: the text of an id, or nullptr for an id it lacks.
const char* SetupStringText(int id);

// Where the dialog loads its strings from.
class SetupStringSource {
public:
  virtual ~SetupStringSource() = default;
  // False when the string does not exist; an empty string counts as missing.
  virtual bool Load(int id, std::string& out) = 0;
};

// The program's own table.
class BuiltInSetupStrings final : public SetupStringSource {
public:
  bool Load(int id, std::string& out) override;
};

// Loads a string cut to the loader's buffer; false when it cannot be loaded.
bool LoadSetupString(SetupStringSource& source, int id, std::string& out);

// A string that code (not a control) shows: ids 2 and 29 to 39 fall back to a
// built-in English copy when the source cannot give them.
std::string SetupCodeString(SetupStringSource& source, int id);

// printf-style formatting of integers for texts that come from a string table:
// %d, %i and %u with an optional '0' flag and width, and %%. Anything else is
// copied as it stands, so a changed table cannot make the formatting read
// arguments that do not exist.
std::string FormatSetupText(const std::string& format, std::initializer_list<long long> args);
