// X file parse throughput over the corpus: this project's reader against Assimp's X
// importer on the same bytes in the same run.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rm/xfile.h"

namespace {

// The shared corpus sits beside the checkout; MRVX_CORPUS_X points elsewhere.
std::filesystem::path CorpusDir() {
    // MRVX_CORPUS_X wins when set; otherwise the directory is found relative to this source file's
    // path as the compiler saw it.
    if (const char* env = std::getenv("MRVX_CORPUS_X")) return env;
    return std::filesystem::path(__FILE__).parent_path() / "../../shared/corpus/x";
}

// Keeps only files ending in .x or .X, minus the one excluded by name.
std::vector<std::vector<uint8_t>> LoadCorpus() {
    std::vector<std::vector<uint8_t>> files;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(CorpusDir())) {
        std::string ext = e.path().extension().string();
        // Assimp writes out of bounds on the damaged skin weights file.
        if ((ext == ".x" || ext == ".X") && e.path().filename() != "malformed_skinweights_oob.x")
            paths.push_back(e.path());
    }
    // directory_iterator gives no order, so sorting makes each run parse the files in the same
    // sequence.
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        // Reads the whole file as raw bytes; a file that fails to open becomes an empty entry.
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

const std::vector<std::vector<uint8_t>>& Corpus() {
    // Loaded once, on the first call, and then shared by both benchmarks.
    static const auto files = LoadCorpus();
    return files;
}

int64_t CorpusBytes() {
    int64_t n = 0;
    // The total size of all files: three files of 10, 20 and 30 bytes give 60.
    for (const auto& f : Corpus()) n += int64_t(f.size());
    return n;
}

void BM_XParseOurs(benchmark::State& state) {
    // The document and error text are reused for every file and iteration; each Parse call refills
    // doc.
    rm::x::Document doc;
    std::string error;
    for (auto _ : state)
        for (const auto& f : Corpus()) {
            // A failed parse marks the run skipped with the reader's message.
            if (!rm::x::Parse(f.data(), f.size(), doc, error)) state.SkipWithError(error.c_str());
            benchmark::DoNotOptimize(doc.root.children.data());
        }
    // Each iteration parses the whole corpus once, so bytes equal iterations times the corpus
    // size.
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_XParseOurs)->Unit(benchmark::kMillisecond);

void BM_XParseAssimp(benchmark::State& state) {
    Assimp::Importer imp;
    for (auto _ : state)
        for (const auto& f : Corpus()) {
            // Flags 0 ask for no post-processing, and the "x" hint picks the X importer; the scene
            // stays owned by imp.
            const aiScene* s = imp.ReadFileFromMemory(f.data(), f.size(), 0, "x");
            if (!s) state.SkipWithError(imp.GetErrorString());
            benchmark::DoNotOptimize(s);
        }
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_XParseAssimp)->Unit(benchmark::kMillisecond);

}  // namespace
