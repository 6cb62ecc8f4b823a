// Writes the sample data set into a program folder from its description.
//
//   make_sample_data DESCRIPTION_FOLDER PROGRAM_FOLDER
//
// The description (tools/sample_data, described in docs/sample-data.md) is a
// folder of text files: dataset.txt names the archives with their keys, the
// language, the logo clips, the files it includes (tables, texts, models,
// script patches) and the missions, each a folder with mission.txt and its
// script files. Everything is built and checked in memory first; only a
// description that passes every check is written: the archives (atomically),
// the logo clips, and the archive keys into the settings store below the
// program folder (value "VX3D_keys" beside the settings record).
//
// The tool only translates the description: every file format it writes has
// its writer in the game or the platform layer, beside the reader.
//
// Exit codes: 0 written, 1 bad description or a failed write (message on
// standard error), 2 bad command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/make_sample_data/data_set.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::printf("usage: make_sample_data DESCRIPTION_FOLDER PROGRAM_FOLDER\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_sample_data DESCRIPTION_FOLDER PROGRAM_FOLDER\n");
    return 2;
  }
  sample_data::C_data_set set{std::filesystem::path(argv[1])};
  set.Build();
  set.Write(std::filesystem::path(argv[2]));
  std::printf("make_sample_data: %s\n", set.Summary().c_str());
  return 0;
}
