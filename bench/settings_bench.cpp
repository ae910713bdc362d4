// Loading and saving the settings file, which the program does at every
// start and at every exit.
//
// The file holds every key of every option record with a value other than
// its default, with full recent lists, find histories of 30 entries and 50
// entries in each per-document data list. BM_LoadSettings reads it (the
// reader's parse, then every section into the records); BM_SaveSettings
// writes every section into a new file beside it and renames it over the
// old one (flushed to disk); BM_WriteSettings builds the same text in
// memory only. The file's size is reported as a counter.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "foundation/config_manager.h"
#include "foundation/settings_storage.h"
#include "foundation/unicode.h"
#include "foundation/word_data.h"
#include "tests/foundation/full_settings.h"

namespace {

using namespace vlx;

struct TSettingsFile {
    std::string Folder;
    std::string Path;
    size_t Size = 0;

    TSettingsFile() {
        char pattern[] = "/tmp/vlx-settings-bench-XXXXXX";
        Folder = mkdtemp(pattern);
        Path = Folder + "/Vellumix.ini";
        const std::string r = Folder + "/";
        mkdir((r + "Documents").c_str(), 0700);
        TDocDataList meta, writing;
        const int32_t today = TodayNumber();
        for (int i = 0; i < 50; ++i) {
            const std::string doc = r + "Documents/Chapter " + std::to_string(i) + ".rtf";
            std::ofstream(doc.c_str());
            std::vector<uint8_t> record(12, 0);
            std::memcpy(record.data() + 8, &today, 4);
            meta.Items.push_back({Utf8ToUtf16(doc), std::vector<uint8_t>(64, uint8_t(i))});
            writing.Items.push_back({Utf8ToUtf16(doc), record});
        }
        TOwnedList<TOverusedWords_LangData> words;
        words.Add(std::make_unique<TOverusedWords_LangData>(1031))->CustomInflections.AddW(u"geh,ging,gegangen");
        std::string text =
                test::FullSettings(Folder, Hex(meta.Encode(0)), Hex(writing.Encode(12)), Hex(EncodeCustomData(words)));
        // Full histories and recent lists.
        std::string histories = "FindCount=30\n", replaces = "ReplaceCount=30\n", recent;
        for (int i = 0; i < 30; ++i) {
            histories += "F" + std::to_string(i) + "=search text " + std::to_string(i) + "\n";
            replaces += "R" + std::to_string(i) + "=replacement " + std::to_string(i) + "\n";
        }
        for (int i = 1; i <= 10; ++i)
            recent += std::to_string(i) + "=" + r + "Documents/Recent " + std::to_string(i) + ".rtf\n";
        Replace(text, "FindCount=2\nF0=foo\nF1=bar\nReplaceCount=1\nR0=baz\n", histories + replaces);
        // The two entries of the fixture move to a section that nothing reads.
        Replace(text, "[RecentDocs]\n", "[RecentDocs]\n" + recent + "[Unused]\n");
        std::ofstream(Path, std::ios::binary) << text;
        Size = text.size();
    }
    static void Replace(std::string& text, const std::string& what, const std::string& with) {
        const size_t at = text.find(what);
        if (at != std::string::npos) text.replace(at, what.size(), with);
    }
    ~TSettingsFile() { std::system(("rm -rf '" + Folder + "'").c_str()); }

    static std::string Hex(const std::vector<uint8_t>& bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out;
        for (uint8_t b : bytes) out += {kDigits[b >> 4], kDigits[b & 15]};
        return out;
    }
};

void Load(const std::string& path) {
    SetSettingsStore(std::make_unique<TIniFile>(Utf8ToUtf16(path), false));
    ReadStartupSettings();
    ConfigMan().Load();
}

void BM_LoadSettings(benchmark::State& state) {
    const TSettingsFile file;
    for (auto _ : state) Load(file.Path);
    state.counters["file_bytes"] = double(file.Size);
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

void BM_SaveSettings(benchmark::State& state) {
    const TSettingsFile file;
    Load(file.Path);
    const std::u16string out = Utf8ToUtf16(file.Folder + "/Saved.ini");
    for (auto _ : state) ConfigMan().Save(GlobalDynamicOptions, out);
    state.counters["file_bytes"] = double(file.Size);
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

// The sections written into memory only: BM_SaveSettings less the file.
void BM_WriteSettings(benchmark::State& state) {
    const TSettingsFile file;
    Load(file.Path);
    for (auto _ : state) {
        TIniFile writer(u"", true);
        ConfigMan().Write(GlobalDynamicOptions, writer);
        benchmark::DoNotOptimize(writer.FileText());
        writer.Abandon();
    }
    SetSettingsStore(nullptr);
}
BENCHMARK(BM_WriteSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
