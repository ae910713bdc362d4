// Compound files: writing 1,000 streams of 100 MB in all into memory and
// reading them back; and opening every Word document of the corpus (bytes
// per second reported).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/open.h"
#include "formats/read_state.h"
#include "platform/ole/storage.h"

namespace {

constexpr int kStreams = 1000;
constexpr size_t kTotal = 100u << 20;

// Writes the streams into a file in memory and gives its size; its bytes
// are copied out only when asked for.
size_t WriteFile(const std::vector<uint8_t>& data, std::vector<uint8_t>* copy = nullptr) {
    ILockBytes* bytes = nullptr;
    CreateILockBytesInMemory(&bytes);
    IStorage* storage = nullptr;
    StgCreateDocfileOnILockBytes(bytes, 0x1012, 0, &storage);
    // Integer division: 104,857,600 / 1000 gives 104,857 bytes a stream, and the 600 left over are
    // not written. The last stream therefore ends at 104,857,000, within data.
    const size_t each = kTotal / kStreams;
    for (int i = 0; i < kStreams; ++i) {
        IStream* stream = nullptr;
        // The letter, the digit and the last character are i written in mixed radix (26, then 10,
        // then the rest), so no two streams share a name. For i = 999: 999 % 26 = 11 gives L, 38 %
        // 10 = 8, and 999 / 260 = 3, hence sL83.
        const std::u16string name = u"s" + std::u16string(1, char16_t(u'A' + i % 26)) + char16_t(u'0' + i / 26 % 10) +
                                    char16_t(u'0' + i / 260);
        storage->CreateStream(name.c_str(), 0x1012, 0, 0, &stream);
        ULONG written = 0;
        (void)stream->Write(data.data() + size_t(i) * each, ULONG(each), &written);
        stream->Release();
    }
    // The streams are held until this commit, so it has to come before the file's bytes are
    // fetched below.
    storage->Commit(0);
    storage->Release();
    const uint8_t* out = nullptr;
    size_t size = 0;
    GetLockBytesMemory(bytes, &out, &size);
    // The copy is taken while bytes is still held, since out points at memory that this function
    // neither owns nor frees.
    if (copy) copy->assign(out, out + size);
    bytes->Release();
    return size;
}

void BM_WriteCompoundFile(benchmark::State& state) {
    // Filled once outside the loop, so that making the source is not timed.
    const std::vector<uint8_t> data(kTotal, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(WriteFile(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    // Memory beyond the streams' source: the streams held until the commit
    // and the written file.
    vlx::bench::TChildMeasure measure;
    // One more run, in a child, so that the peak is that of a single write and not of what the
    // loop left behind. The size is never negative, which MeasureInChild takes as success; if the
    // child fails, the counter is left out.
    if (vlx::bench::MeasureInChild([&] { return double(WriteFile(data)); }, measure))
        state.counters["peak_mb"] = measure.PeakMb;
    // The floor under the writer: one copy of the streams' bytes into fresh
    // memory, as the file must make (page faults included, which cost much
    // more on some virtual machines than the copying).
    double floorMs = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Plain new leaves the bytes uninitialized, so the memcpy is the first to touch the pages
        // and its time includes their faults. std::make_unique would zero them first and add a
        // second pass over the memory.
        std::unique_ptr<uint8_t[]> fresh(new uint8_t[kTotal]);
        std::memcpy(fresh.get(), data.data(), kTotal);
        benchmark::DoNotOptimize(fresh.get());
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Keeps the fastest of three rounds. The first round sets the value outright, as the
        // starting 0 would win every comparison: 40, 35 and 38 ms give 35.
        floorMs = i == 0 ? ms : std::min(floorMs, ms);
    }
    state.counters["one_copy_ms"] = floorMs;
}
BENCHMARK(BM_WriteCompoundFile)->Unit(benchmark::kMillisecond);

void BM_ReadCompoundFile(benchmark::State& state) {
    std::vector<uint8_t> file;
    WriteFile(std::vector<uint8_t>(kTotal, 0x5A), &file);
    // As large as one stream written by WriteFile, so a single Read can take a whole stream.
    std::vector<uint8_t> buffer(kTotal / kStreams);
    // Shared by the timed loop and the measurement in the child. It returns 0.0 only because
    // MeasureInChild needs a result that is not negative.
    auto readAll = [&] {
        ILockBytes* bytes = nullptr;
        CreateILockBytesOnMemory(file.data(), file.size(), &bytes);
        IStorage* storage = nullptr;
        StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ, nullptr, 0, &storage);
        IEnumSTATSTG* items = nullptr;
        storage->EnumElements(0, nullptr, 0, &items);
        STATSTG stat{};
        // Next gives S_FALSE once no element is left, which ends the loop.
        while (items->Next(1, &stat, nullptr) == S_OK) {
            IStream* stream = nullptr;
            storage->OpenStream(stat.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
            ULONG got = 0;
            (void)stream->Read(buffer.data(), ULONG(buffer.size()), &got);
            stream->Release();
            // The enumerator allocates each name and leaves it to the caller to free; this comes
            // after OpenStream has used it.
            CoTaskMemFree(stat.pwcsName);
        }
        items->Release();
        storage->Release();
        bytes->Release();
        return 0.0;
    };
    for (auto _ : state) readAll();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    vlx::bench::TChildMeasure measure;
    if (vlx::bench::MeasureInChild(readAll, measure)) state.counters["peak_mb"] = measure.PeakMb;
}
BENCHMARK(BM_ReadCompoundFile)->Unit(benchmark::kMillisecond);

void BM_OpenCorpusDocs(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> files;
    const std::filesystem::path folder = std::filesystem::path(VLX_BENCH_CORPUS) / "doc";
    size_t total = 0;
    // Without the folder, files stays empty and total 0, so the benchmark still runs but opens
    // nothing.
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            // The files are read into memory up front, which keeps disk access out of the timing.
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            total += files.back().size();
        }
    for (auto _ : state) {
        for (const auto& f : files) {
            // A fresh document for each file, so its construction and destruction are timed along
            // with the opening.
            vlx::TDoc doc;
            vlx::TDocOpeningOptions options;
            options.Source = vlx::kSourceMemory;
            options.Format = vlx::kFormatDoc;
            options.Data = f.data();
            options.Size = int32_t(f.size());
            benchmark::DoNotOptimize(Open(doc, options));
        }
    }
    // total is the size of one pass over the folder, and each iteration makes one such pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
BENCHMARK(BM_OpenCorpusDocs)->Unit(benchmark::kMillisecond);

}  // namespace
