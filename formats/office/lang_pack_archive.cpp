/*
 * Hangs a zip-backed pack reader on the LangPackArchiveOpener hook, so that code opening a
 * language pack deals only with the TLangPackArchive interface.
 */
#include "formats/office/lang_pack_archive.h"

#include "formats/office/zip/zip.h"
#include "foundation/language_packs.h"

namespace vlx {

namespace {

class TZipLangPack final : public TLangPackArchive {
public:
    TZipLangPack(HANDLE file, std::u16string_view prefix) : zip(file, prefix) {}

    const TStringList& Entries() const override { return zip; }
    bool Extract(std::u16string_view path) override { return zip.ExtractEntry(path); }

private:
    TUnpackedZip zip;
};

}  // namespace

void InstallLangPackReader() {
    LangPackArchiveOpener = [](HANDLE file, std::u16string_view prefix) -> std::unique_ptr<TLangPackArchive> {
        auto pack = std::make_unique<TZipLangPack>(file, prefix);
        // A pack that lists no entries is destroyed here and reported as null, which callers must
        // expect.
        if (pack->Entries().GetCount() == 0) return nullptr;
        return pack;
    };
}

}  // namespace vlx
