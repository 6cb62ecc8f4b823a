#include "tests/support/build_folders.h"

// The only file compiled with the folders on its command line: a folder there
// would keep the file from hitting the cache of a build made in another clone.
const char* SourceFolder() { return KAVRA_SOURCE_DIR; }
const char* BuildFolder() { return KAVRA_BINARY_DIR; }
