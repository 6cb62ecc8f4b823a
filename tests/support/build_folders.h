// The source folder and the build folder of this build, for the tests that
// read the sample description or start the built programs.
#pragma once

const char* SourceFolder();
const char* BuildFolder();
