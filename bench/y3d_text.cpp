// The .y3d text reader: a model of 40 meshes of 1,600 vertices each (about
// 7.5 MB of text), parsed into its statement tree and built into a model, as
// the game loads a model file. The cold parse hands the heap back to the
// system before each parse, as a game that loads one file between frames
// finds it, and counts the memory the parsed document holds (its heap and the
// huge pages it maps of its own) against the text's size; beside it the floor, a tokenizer that reads every number of the same
// text with strtod, and the same parse into nested records (what the tools
// and tests edit).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/y3d.h"
#include "platform/y3d_loader.h"
#include "platform/y3d_text_tree.h"
#include "platform/y3d_writer.h"

namespace {

std::string ModelText() {
  Y3D_writer w("model");
  w.Root().Block("material", {"paint"});
  for (int m = 0; m < 40; ++m) {
    std::vector<S_y3d_vertex> vertices;
    std::vector<uint16_t> faces;
    constexpr int kSide = 40;
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x)
        vertices.push_back(
            {S_vector(float(x) * 0.37f, float((x * 7 + z * 3) % 11) * 0.125f, float(z) * -0.61f),
             S_vector(0.0f, 1.0f, 0.0f), float(x) / kSide, float(z) / kSide});
    for (int z = 0; z + 1 < kSide; ++z)
      for (int x = 0; x + 1 < kSide; ++x) {
        const uint16_t a = static_cast<uint16_t>(z * kSide + x), b = a + 1,
                       c = static_cast<uint16_t>(a + kSide), d = c + 1;
        for (uint16_t i : {a, c, b, b, c, d}) faces.push_back(i);
      }
    w.Root()
        .Frame("visual", ("patch_" + std::to_string(m)).c_str())
        .Pos({float(m), 0, 0})
        .Mesh(vertices, faces, "paint");
  }
  return w.Text();
}

const std::string& Text() {
  static const std::string text = ModelText();
  return text;
}

// The parse into the flat tree the loaders read, or into the nested records
// the tools edit.
template <class Doc>
void ParseWarm(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    Doc doc;
    if (Y3DParseText(text, doc) != Y3D_OK) {
      state.SkipWithError("the text did not parse");
      break;
    }
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ParseY3DText(benchmark::State& state) {
  ParseWarm<Y3D_text_tree>(state);
  state.counters["MB"] = double(Text().size()) / 1e6;
}
BENCHMARK(BM_ParseY3DText)->Unit(benchmark::kMillisecond);

void BM_ParseY3DTextToRecords(benchmark::State& state) { ParseWarm<S_y3d_doc>(state); }
BENCHMARK(BM_ParseY3DTextToRecords)->Unit(benchmark::kMillisecond);

// Bytes of heap in use now.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_ParseY3DTextCold(benchmark::State& state) {
  const std::string& text = Text();
  size_t held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);  // the pages go back: the parse faults them in again
    const size_t before = HeapInUse();
    state.ResumeTiming();
    Y3D_text_tree doc;
    if (Y3DParseText(text, doc) != Y3D_OK) {
      state.SkipWithError("the text did not parse");
      break;
    }
    state.PauseTiming();
    held = HeapInUse() - before + doc.MappedBytes();
    benchmark::DoNotOptimize(doc.StatementCount());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.counters["heap_per_text"] = double(held) / double(text.size());
}
BENCHMARK(BM_ParseY3DTextCold)->Unit(benchmark::kMillisecond);

// The floor: every number of the text read with strtod, every word skipped.
void BM_StrtodTokenizer(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    double sum = 0;
    const char* p = text.c_str();
    while (*p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (std::isdigit(c) || c == '-' || c == '.') {
        char* end = nullptr;
        sum += std::strtod(p, &end);
        p = end > p ? end : p + 1;
      } else {
        ++p;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StrtodTokenizer)->Unit(benchmark::kMillisecond);

void BM_BuildY3DModel(benchmark::State& state) {
  const std::string& text = Text();
  Y3D_driver* d = Y3DGetDriver();
  for (auto _ : state) {
    Y3D_text_tree doc;
    Y3D_model* model = static_cast<Y3D_model*>(d->CreateFrame(Y3DFRAME_MODEL));
    if (Y3DParseText(text, doc) != Y3D_OK ||
        Y3DBuildModel(model, doc, "bench.y3d", 0, nullptr, nullptr) != Y3D_OK) {
      state.SkipWithError("the model did not build");
      model->Release();
      break;
    }
    model->Release();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  d->Release();
}
BENCHMARK(BM_BuildY3DModel)->Unit(benchmark::kMillisecond);

}  // namespace
