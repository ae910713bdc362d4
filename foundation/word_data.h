#pragma once
// Word data of the overused-words analysis, per primary language: the groups
// of inflected forms (from the spelling data file "infl%d.dat" or the
// built-in text resource "INFLECTEDFORMS_%d"), the homophone groups (resource
// "HOMOPHONES_%d") and the user's own lists. The user's lists of every
// language are kept in the settings as one compressed value ("CustomData"),
// which is parsed the first time any language's data is asked for; until
// then saving writes the stored bytes back unchanged.
//
// Also the list of top-level domains that link recognition knows.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object.h"
#include "foundation/owned_list.h"
#include "foundation/strings.h"

namespace vlx {

// The built-in content of IgnoredWords for English.
inline constexpr std::string_view kDefaultIgnoredEnglish = "a,a\r\na,an\r\nan,an\r\nas,as\r\nof,of\r\nthe,the\r\nto,to";

// The word data of one primary language. Every list holds UTF-16 items; the
// sorted ones compare by the language without case (CaseList with case).
class TOverusedWords_LangData final : public TObject {
public:
    // Empty lists for the primary language of lang (lang mod 1024); English
    // starts IgnoredWords and DefaultIgnored with kDefaultIgnoredEnglish.
    explicit TOverusedWords_LangData(int32_t lang);

    int32_t Lang = 0;
    TStringList InflectionGroups;       // one comma-separated group per line
    TStringList InflectedWords;         // sorted; object = group index
    TStringList Homophones;             // sorted; object = group index
    TStringList CustomInflections;      // the user's groups, one per line
    TStringList CustomHomophones;       // the user's groups, one per line
    TStringList CustomInflectionIndex;  // sorted; object = line
    TStringList CustomHomophoneIndex;   // sorted; object = line
    TStringList IgnoredWords;           // sorted, comma-separated lines
    TStringList CustomList4;            // sorted
    TStringList CaseList;               // sorted with case; for the analysis
    std::string DefaultIgnored;         // UTF-8
};

// Reads an inflection file: G groups of 16-bit length and Windows-1252 text
// after 4 unread bytes and the count G, then the count W and W words of
// 8-bit length, text and int32 group index, sorted. Every count, length and
// index is checked against the data (an empty word is damage too); a damaged
// file empties both lists and gives false. Data of 4 bytes or less reads
// nothing and gives true.
bool ReadInflectionFile(std::span<const uint8_t> data, TStringList& groups, TStringList& words);

// Loads the inflected forms (file, else resource) and homophones of data's
// language and rebuilds the indexes of the user's lists, merging custom
// inflection groups that share a word. Does not add data to any list.
void LoadOverusedLangData(TOverusedWords_LangData& data);
// Rebuilds CustomInflectionIndex (merging groups) and CustomHomophoneIndex.
void IndexCustomWordLists(TOverusedWords_LangData& data);

// Whether two words are the same in data's language, case ignored.
bool SameWord(const TOverusedWords_LangData& data, std::u16string_view a, std::u16string_view b);
// Adds to forms (with object) the other words of word's group in the custom
// inflections and in the inflected forms. lastCustom and lastBuiltIn are
// the positions in forms of the last word added from each, -1 for none.
// False when neither index knows the word: the caller then asks the
// spelling engine for its forms.
bool GetRelatedForms(const TOverusedWords_LangData& data, std::u16string_view word, TStrings& forms, void* object,
                     int32_t& lastCustom, int32_t& lastBuiltIn);
// Whether an entry of index equal to word2 shares a group with an entry
// equal to word1; index is a sorted list with the group as object.
bool AreRelated(const TOverusedWords_LangData& data, std::u16string_view word1, std::u16string_view word2,
                const TStringList& index);

// The CustomData value. Records of int32 language, then CustomInflections,
// CustomHomophones, IgnoredWords and CustomList4, each as int32 byte length
// and its lines joined by CR LF; UTF-8, or the language's ANSI code page when
// the settings were written by version kLastAnsiCustomDataVersion or older.
// The whole is one zlib stream.
inline constexpr int32_t kLastAnsiCustomDataVersion = 40402001;
// The most that a CustomData value may inflate to.
inline constexpr size_t kMaxCustomDataSize = 16u << 20;
// Decodes stored bytes into language records (the four lists set, nothing
// loaded or indexed). Stops at the first damaged record, keeping the ones
// before it; a stream that does not inflate completely within
// kMaxCustomDataSize gives none. damaged tells whether anything was dropped.
std::vector<std::unique_ptr<TOverusedWords_LangData>> DecodeCustomData(std::span<const uint8_t> stored,
                                                                       int32_t writtenByVersion,
                                                                       bool* damaged = nullptr);
// Encodes the languages that hold lists of their own (custom inflections or
// homophones, IgnoredWords other than DefaultIgnored, or CustomList4), as
// UTF-8; empty when none does.
std::vector<uint8_t> EncodeCustomData(const TOwnedList<TOverusedWords_LangData>& list);

// The process-wide word data.
class TOverusedWordsStore final {
public:
    // The value as the settings read it, not yet parsed; forgets the
    // languages loaded so far.
    void SetStoredCustomData(std::vector<uint8_t> stored, int32_t writtenByVersion);
    // What the settings write: the stored bytes unchanged while no language
    // was asked for, else the encoded lists.
    std::vector<uint8_t> CustomDataToSave() const;
    // The data of lang's primary language: the stored value is parsed first
    // when not yet done (each record's language loaded and added); a missing
    // language is made, loaded and added.
    TOverusedWords_LangData& LangData(int32_t lang);
    // The loaded languages.
    const TOwnedList<TOverusedWords_LangData>& Languages() const { return List; }
    bool Parsed() const { return parsed; }

private:
    void ParseStored();

    TOwnedList<TOverusedWords_LangData> List;
    std::vector<uint8_t> stored;
    int32_t storedVersion = 0;
    bool parsed = false;
};
TOverusedWordsStore& OverusedWords();

// Languages whose word data files are missing (0x409 when the English
// inflection file is), each once.
const std::vector<int32_t>& MissingWordDataLanguages();

// The top-level domains that link recognition knows: au, com, de, edu, fr,
// gov, net, nz, org, tv and uk, sorted, UTF-16.
const TStringList& TopLevelDomains();

}  // namespace vlx
