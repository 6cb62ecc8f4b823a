// The folder of the running program. The game makes it its working directory
// at start; the settings store, the plain files and the program launcher all
// work below it.
#pragma once

#include <string>

// Absolute path of the running executable; empty when it cannot be read.
std::string ExecutablePath();

// The program folder in use: the executable's folder (the current directory
// when that cannot be found), unless a test set another.
const std::string& GetProgramFolder();
// Sets the folder in use (tests, tools); an empty string restores the
// executable's folder.
void SetProgramFolder(const std::string& folder);

// Makes the program folder the working directory; false when that fails.
bool EnterProgramFolder();
