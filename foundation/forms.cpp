/*
 * Fills component trees from text forms: the text is converted to the binary stream that TReader
 * reads, and that stream is applied to an instance. Loading goes through the class chain from
 * ancestor to descendant; for each class with a form it converts and reads the form, then lays the
 * texts of a translated form over it. The converter writes while it parses by recursive descent,
 * so its output after a failure is partial and has to be dropped. The Loaded calls come after the
 * last read.
 */
#include "foundation/forms.h"

#include <string>
#include <vector>

#include "foundation/component.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/language_packs.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/properties.h"
#include "foundation/streams.h"
#include "platform/kernel/resources.h"

namespace vlx {

namespace {

// ASCII only, whatever the locale; the end mark 0xFF is neither letter nor digit.
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWordChar(int c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Nested lists of a text form; the reader skips lists no deeper.
constexpr int32_t kMaxListDepth = 32;

// Converts one text form. Past the end of the text every byte reads as 0xFF,
// the end mark.
class TFormTextConverter {
public:
    TFormTextConverter(std::span<const uint8_t> text, TMemory& out) : text(text), out(out) {}

    // Stops at the "end" of the outermost object; text after it is not examined.
    bool Convert() { return Object(false); }

    // The line of the current position, from 1.
    int32_t Line() const {
        // Counted by a rescan, as it is needed only after a failure. pos is where parsing stopped.
        int32_t line = 1;
        for (size_t i = 0; i < pos && i < text.size(); ++i) line += text[i] == '\n';
        return line;
    }

private:
    // pos moves only past bytes that were matched, so it never exceeds text.size(); the unsigned
    // text.size() - pos in other methods depends on that.
    int Peek() const { return pos < text.size() ? text[pos] : 0xFF; }

    void SkipBlanks() {
        for (;;) {
            const int c = Peek();
            // Line ends count as blanks, and ';' starts a comment that runs to the line end.
            if (c <= 0x20) {
                ++pos;
            } else if (c == ';') {
                while (Peek() != 13 && Peek() != 10 && Peek() != 0xFF) ++pos;
            } else {
                return;
            }
        }
    }

    // Blanks and comments, and a byte-order mark where an object may start.
    void SkipToObject() {
        SkipBlanks();
        if (text.size() - pos >= 3 && text[pos] == 0xEF && text[pos + 1] == 0xBB && text[pos + 2] == 0xBF) pos += 3;
        SkipBlanks();
    }

    std::string Word(bool propertyName) {
        std::string word;
        // Property names may contain dots, as in Font.Height, but no digits; other words may
        // contain digits but no dots.
        for (int c = Peek(); propertyName ? IsLetter(c) || c == '.' || c == '_' : IsWordChar(c); c = Peek()) {
            word += static_cast<char>(c);
            ++pos;
        }
        return word;
    }

    bool PutName(std::string_view name) {
        // The length is stored in one byte. An empty name is written as a single 0.
        if (name.size() > 255) return false;
        out.AppendByte(static_cast<uint8_t>(name.size()));
        out.AppendString(name);
        return true;
    }

    // An object; keywordRead when the word "object" is already consumed.
    bool Object(bool keywordRead) {
        // Bounds the recursion. A failure leaves depth raised, which does no harm as it ends the
        // whole conversion.
        if (++depth > TReader::kMaxDepth) return false;
        if (!keywordRead) {
            SkipToObject();
            if (text.size() - pos < 6 || std::string_view(reinterpret_cast<const char*>(&text[pos]), 6) != "object")
                return false;
            pos += 6;
        }
        // A space has to follow the keyword directly; a tab or a line end fails here.
        if (Peek() != ' ') return false;
        ++pos;
        SkipBlanks();
        const std::string name = Word(false);
        if (Peek() != ':') return false;
        ++pos;
        SkipBlanks();
        const std::string className = Word(false);
        // The text puts the name first, the stream the class: "object Ok: TButton" becomes 7
        // "TButton" 2 "Ok". The class is required, the name may be empty.
        if (className.empty() || !PutName(className) || !PutName(name)) return false;
        for (;;) {
            SkipToObject();
            std::string property = Word(true);
            if (property == "object" || property == "end") {
                // This vaNull closes the properties and the one after "end" closes the children;
                // both are written even if there are none. After a nested object only another
                // object or "end" is accepted, so properties have to come first.
                out.AppendByte(vaNull);
                while (property == "object") {
                    if (!Object(true)) return false;
                    SkipToObject();
                    property = Word(true);
                }
                if (property != "end") return false;
                out.AppendByte(vaNull);
                --depth;
                return true;
            }
            if (property.empty() || !PutName(property)) return false;
            SkipBlanks();
            if (Peek() != '=') return false;
            ++pos;
            if (!Value()) return false;
        }
    }

    bool Value() {
        SkipBlanks();
        const int c = Peek();
        if (c == '(') {
            ++pos;
            if (++listDepth > kMaxListDepth) return false;
            out.AppendByte(vaList);
            for (;;) {
                SkipBlanks();
                if (Peek() == ')') break;
                // At the end of the text Value fails on the end mark, so an unclosed list cannot
                // loop forever.
                if (!Value()) return false;
            }
            ++pos;
            out.AppendByte(vaNull);
            --listDepth;
            return true;
        }
        if (c == '[') {
            ++pos;
            out.AppendByte(vaSet);
            for (;;) {
                SkipBlanks();
                if (Peek() == ']') break;
                const std::string element = Word(false);
                // [akLeft, akTop] becomes vaSet, 6 "akLeft", 5 "akTop", 0. An empty element is
                // refused because its zero length would end the set early.
                if (element.empty() || !PutName(element)) return false;
                SkipBlanks();
                // A comma may stand before the closing bracket, but two elements need one between
                // them.
                if (Peek() == ',')
                    ++pos;
                else if (Peek() != ']')
                    return false;
            }
            ++pos;
            out.AppendByte(0);  // the empty name ends the set
            return true;
        }
        if (c == '-' || IsDigit(c)) return Number();
        if (c == '\'' || c == '#') return String();
        if (IsLetter(c) || c == '_') {
            const std::string word = Word(false);
            // The match is exact: "true" is written as an identifier.
            if (word == "True") {
                out.AppendByte(vaTrue);
            } else if (word == "False") {
                out.AppendByte(vaFalse);
            } else {
                out.AppendByte(vaIdent);
                if (!PutName(word)) return false;
            }
            return true;
        }
        // Binary data, hexadecimal numbers, collections and the like are not
        // form values here.
        return false;
    }

    bool Number() {
        const bool negative = Peek() == '-';
        if (negative) ++pos;
        if (!IsDigit(Peek())) return false;
        int64_t value = 0;
        while (IsDigit(Peek())) {
            value = value * 10 + (Peek() - '0');
            // Tested at each digit, so value cannot overflow. The bound is 2^31 to let -2147483648
            // through; the positive number is refused below, once the sign is known.
            if (value > (int64_t(1) << 31)) return false;
            ++pos;
        }
        // Floating-point numbers and words that begin with digits.
        if (IsWordChar(Peek()) || Peek() == '.') return false;
        if (negative) value = -value;
        if (value > INT32_MAX) return false;
        // The smallest fitting size is written: 100 as vaInt8, 200 and -129 as vaInt16, 40000 as
        // vaInt32.
        if (value >= -128 && value <= 127) {
            out.AppendByte(vaInt8);
            out.AppendByte(static_cast<uint8_t>(value));
        } else if (value >= -32768 && value <= 32767) {
            out.AppendByte(vaInt16);
            out.AppendWord(static_cast<uint16_t>(value));
        } else {
            out.AppendByte(vaInt32);
            out.AppendInt(static_cast<int32_t>(value));
        }
        return true;
    }

    bool Add(int c) {
        // Limits the decoded bytes, not the length of the source text.
        if (scratch.size() >= static_cast<size_t>(kMaxFormString)) return false;
        scratch += static_cast<char>(c);
        return true;
    }

    bool String() {
        // Quoted parts and # codes in a row build one value: 'a'#13'b' is three bytes.
        scratch.clear();
        for (;;) {
            const int c = Peek();
            if (c == '\'') {
                ++pos;
                for (;;) {
                    const int b = Peek();
                    if (b == '\'') {
                        ++pos;
                        // After a doubled quote pos is on the second one, and a single quote is
                        // added: 'It''s' gives It's.
                        if (Peek() != '\'') break;
                    } else if ((b < 0x20 && b != 9) || b == 0xFF) {
                        return false;
                    }
                    if (!Add(b)) return false;
                    ++pos;
                }
            } else if (c == '#') {
                ++pos;
                if (!IsDigit(Peek())) return false;
                int value = 0;
                while (IsDigit(Peek())) {
                    value = value * 10 + (Peek() - '0');
                    // Each code makes one byte.
                    if (value > 255) return false;
                    ++pos;
                }
                if (!Add(value)) return false;
            } else if (c == ' ' || c == 9) {
                // Blanks do not separate strings: ('a' 'b') on one line is a list with the single
                // item ab, so items need a line end between them.
                ++pos;
            } else if (c == '+') {
                ++pos;
                // Skips line ends too, which lets '+' continue a string on the next line; another
                // part has to follow.
                SkipBlanks();
                if (Peek() != '\'' && Peek() != '#') return false;
            } else {
                // A line end, ")" or "]" or anything else ends the string.
                break;
            }
        }
        // A one-byte length holds up to 255; from 256 bytes on, vaLString carries a 32-bit length.
        if (scratch.size() < 256) {
            out.AppendByte(vaString);
            out.AppendByte(static_cast<uint8_t>(scratch.size()));
        } else {
            out.AppendByte(vaLString);
            out.AppendInt(static_cast<int32_t>(scratch.size()));
        }
        out.AppendString(scratch);
        return true;
    }

    std::span<const uint8_t> text;
    TMemory& out;
    size_t pos = 0;
    int32_t depth = 0;
    int32_t listDepth = 0;
    std::string scratch;  // the string value being built
};

// A read-only stream over data it does not own.
class TLentStream final : public TCustomMemoryStream {
public:
    // Borrows the block, so data has to stay alive and keep its size while the stream is in use.
    explicit TLentStream(const TMemory& data) { SetPointer(data.Data, data.Size); }
    // Lets go of the block before the base destructor runs, as it belongs to the TMemory.
    ~TLentStream() override { SetPointer(nullptr, 0); }
    int32_t Write(const void*, int32_t) override { return 0; }
};

void ReadFormData(TComponent* instance, const TMemory& data, bool textOnly) {
    TLentStream stream(data);
    TReader reader(&stream, 4096);
    reader.TextOnly = textOnly;
    reader.ReadForm(instance);
}

}  // namespace

// Appends to out and writes no signature; callers put "TPF0" there first. errorLine may be null
// and is set only on failure.
bool ConvertFormText(std::span<const uint8_t> text, TMemory& out, int32_t* errorLine) {
    TFormTextConverter converter(text, out);
    if (converter.Convert()) return true;
    if (errorLine) *errorLine = converter.Line();
    return false;
}

bool LoadTranslatedForm(std::string_view className, TMemory& data) {
    data.SetSize(0);
    if (className.size() < 2) return false;
    std::u16string name = u"Dialogs\\";
    // The first letter is dropped: TOptions leads to Dialogs\Options.txt. Accepting only word
    // characters keeps separators and dots out of the name.
    for (char c : className.substr(1)) {
        if (!IsWordChar(static_cast<uint8_t>(c))) return false;
        name += static_cast<char16_t>(c);
    }
    name += u".txt";
    std::u16string path;
    if (!GetLangPackFile(name, path)) return false;
    if (GetFileSizeByName(path) > kMaxFormTextSize) return false;
    TMemory text;
    text.LoadFromFile(path);
    // The file may have changed between the size query and the read.
    if (text.Size > kMaxFormTextSize) return false;
    data.AppendString("TPF0");
    if (!ConvertFormText(std::span<const uint8_t>(text.Data, size_t(text.Size)), data)) {
        data.SetSize(0);
        return false;
    }
    return true;
}

std::span<const uint8_t> EmbeddedForm(std::string_view className) {
    std::u16string name;
    // The step through uint8_t keeps bytes from 0x80 up from being sign-extended.
    for (char c : className) name += static_cast<char16_t>(static_cast<uint8_t>(c));
    TResourceStream resource(name, RT_RCDATA);
    return {resource.Memory, size_t(resource.Size)};
}

bool LoadFormResources(TComponent* instance, const TClassInfo& rootAncestor, const TFormSource& builtInForms) {
    // Loads nest (a form that makes a form while it loads): each has its own
    // list of components to receive Loaded.
    struct TLoadingScope {
        // Saved before the constructor body replaces the list; the destructor puts it back even
        // when a read throws.
        TList* Previous = CurrentLoadingList;
        TLoadingScope() { CurrentLoadingList = AcquireList(); }
        ~TLoadingScope() {
            RecycleList(CurrentLoadingList);
            CurrentLoadingList = Previous;
        }
    } scope;

    // Parents first.
    std::vector<const TClassInfo*> chain;
    // Ancestors go first so that a derived form can change what its parent's form set.
    // rootAncestor and TComponent are left out.
    for (const TClassInfo* type = &instance->GetClassInfo();
         type && type != &rootAncestor && type != &TComponent::ClassInfo(); type = type->Parent)
        chain.insert(chain.begin(), type);

    bool any = false;
    for (const TClassInfo* type : chain) {
        const std::span<const uint8_t> text = builtInForms(type->Name);
        if (text.empty()) continue;
        any = true;
        TMemory data;
        data.AppendString("TPF0");
        int32_t line = 0;
        // A built-in form that fails to convert ends the load before any Loaded call made here,
        // whereas a translation that fails to convert is skipped.
        if (!ConvertFormText(text, data, &line))
            throw EReadError("The form of " + std::string(type->Name) + " cannot be converted (line " +
                             std::to_string(line) + ")");
        ReadFormData(instance, data, false);
        TMemory translated;
        if (LoadTranslatedForm(type->Name, translated)) {
            try {
                // Read right after the form of its own class, so the form of a derived class can
                // still replace these texts.
                ReadFormData(instance, translated, true);
            } catch (const Exception&) {
                // A damaged translation leaves the texts it did not reach.
            }
        }
    }
    TList* const loaded = CurrentLoadingList;
    // Count is read again each round, so components that a Loaded call adds to this list get their
    // call too.
    for (int32_t i = 0; i < loaded->Count; ++i) reinterpret_cast<TComponent*>(loaded->Items[i])->Loaded();
    return any;
}

}  // namespace vlx
