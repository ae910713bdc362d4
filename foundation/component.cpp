/*
 * Keeps trees of components that own one another and rebuilds such trees from binary form data. A
 * component deletes what it owns, and components under different owners learn of each other's end
 * through NotifyList; both kinds of list come from a pool and exist only while they hold
 * something. Loading starts at TStream::ReadComponent: ReadForm takes or creates the root, then
 * ReadState, ReadBody and ReadChild call one another down the tree, setting values through the
 * property tables of the classes. With TextOnly set, the same walk changes only the texts of a
 * form that already exists.
 */
#include "foundation/component.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/properties.h"
#include "foundation/streams.h"
#include "foundation/strings.h"

namespace vlx {

namespace {

// Folds only a to z and compares other bytes exactly, so the result does not depend on the locale.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Removes item from *list and gives the list back to the pool when it
// becomes empty.
void RemoveFromPooled(TList*& list, TComponent* item) {
    if (!list) return;
    list->Remove(item);
    if (list->Count == 0) {
        RecycleList(list);
        list = nullptr;
    }
}

}  // namespace

// ------------------------------------------------------------ TPersistent

const TClassInfo& TPersistent::ClassInfo() {
    static const TClassInfo info{.Name = "TPersistent"};
    return info;
}

void TPersistent::AssignTo(TPersistent*) {}

void TPersistent::DefineProperties(TReader*) {}

// The source does the copying, into this object. A source class that does not override AssignTo
// gets the empty one above, and the call changes nothing.
void TPersistent::Assign(TPersistent* source) {
    if (source) source->AssignTo(this);
}

// ------------------------------------------------------------- TComponent

const TClassInfo& TComponent::ClassInfo() {
    static const TPropInfo properties[] = {OrdinalField<&TComponent::Tag>("Tag")};
    static const TClassInfo info{.Name = "TComponent", .Parent = &TPersistent::ClassInfo(), .Properties = properties};
    return info;
}

// Runs before the constructors of derived classes, so an owner that handles opInsert may rely only
// on the TComponent part. The name is still empty here; the owner's field is filled later, by
// SetName.
TComponent::TComponent(TComponent* owner) {
    if (owner) owner->AddOwned(this);
}

TComponent::~TComponent() {
    // Tell everyone who asked, in the order they asked; each of them drops
    // its own link to us in its Notification.
    if (NotifyList) {
        TList* list = NotifyList;
        // Cleared before the loop, so that a Notification reaching this component meanwhile finds
        // no list and cannot remove items from the one being walked.
        NotifyList = nullptr;
        for (int32_t i = 0; i < list->Count; ++i)
            reinterpret_cast<TComponent*>(list->Items[i])->Notification(this, opRemove);
        RecycleList(list);
    }
    // The whole subtree is flagged before the first deletion, so each owned component can tell in
    // its destructor that its owner is going too.
    MarkDestroying();
    DestroyOwned();
    // When the owner is the one deleting, DestroyOwned has already called RemoveOwned and Owner is
    // null, so the link is not undone twice.
    if (Owner) Owner->RemoveOwned(this);
}

// Owner is set before UpdateOwnerField, which reads it, and the notice goes out last, when the
// link is complete.
void TComponent::AddOwned(TComponent* component) {
    if (!OwnedList) OwnedList = AcquireList();
    OwnedList->Add(component);
    component->Owner = this;
    component->UpdateOwnerField(true);
    Notification(component, opInsert);
}

// Undoes AddOwned. The notice goes out while the component is still listed, so the component gets
// it too, and Owner is cleared only after UpdateOwnerField has used it.
void TComponent::RemoveOwned(TComponent* component) {
    Notification(component, opRemove);
    component->UpdateOwnerField(false);
    component->Owner = nullptr;
    RemoveFromPooled(OwnedList, component);
}

void TComponent::RequestFreeNotice(TComponent* component) {
    if (!component || component == this) return;
    // Components of one owner need no entry: when one of them leaves, RemoveOwned makes the owner
    // pass the notice to everything it owns.
    if (Owner && Owner == component->Owner) return;
    if (!NotifyList) NotifyList = AcquireList();
    if (NotifyList->IndexOf(component) < 0) {
        NotifyList->Add(component);
        // Registers the other way round as well. The recursion ends by the IndexOf test: A lists B
        // and calls B, B lists A and calls A, and A finds B already listed.
        component->RequestFreeNotice(this);
    }
}

void TComponent::Notification(TComponent* component, TComponentOperation operation) {
    // Both sides hold an entry for each other, so the one that stays must drop its own or it would
    // later notify a deleted component.
    if (operation == opRemove) RemoveFromPooled(NotifyList, component);
    if (!OwnedList) return;
    // A handler may remove components, or the last one, which sets OwnedList to null; hence both
    // tests on every pass. If three are owned and the call for index 2 leaves one, index 1 is
    // skipped and index 0 comes next.
    for (int32_t i = OwnedList->Count - 1; OwnedList && i >= 0; --i) {
        if (i >= OwnedList->Count) continue;
        reinterpret_cast<TComponent*>(OwnedList->Items[i])->Notification(component, operation);
    }
}

void TComponent::MarkDestroying() {
    // A flag already set means an earlier call has walked this subtree, so nested destructors do
    // not walk it again.
    if (State & csDestroying) return;
    State |= csDestroying;
    if (!OwnedList) return;
    for (int32_t i = OwnedList->Count - 1; i >= 0; --i)
        reinterpret_cast<TComponent*>(OwnedList->Items[i])->MarkDestroying();
}

// Deletes from the last component to the first. RemoveOwned comes before delete so that the
// destructor finds no owner to call back, and it sets OwnedList to null with the last component,
// which ends the loop.
void TComponent::DestroyOwned() {
    while (OwnedList) {
        auto* last = reinterpret_cast<TComponent*>(OwnedList->Last());
        RemoveOwned(last);
        delete last;
    }
}

void TComponent::SetName(std::string_view value) {
    if (value == Name) return;
    // The field of the old name must not keep pointing here.
    UpdateOwnerField(false);
    Name = value;
    UpdateOwnerField(true);
}

// Connects a component with the field of its name in the owner's class. An owner without such a
// field, or a component without a name, is normal and leaves everything as it is.
void TComponent::UpdateOwnerField(bool enable) {
    if (!Owner || Name.empty()) return;
    const TFieldInfo* field = FindFieldInfo(Owner->GetClassInfo(), Name);
    if (!field) return;
    // A field that holds another component of the same name keeps it when
    // this one leaves.
    if (enable || field->Get(Owner) == this) field->Set(Owner, nullptr);
    if (enable) field->Set(Owner, this);
}

int32_t TComponent::OwnedCount() const { return OwnedList ? OwnedList->Count : 0; }

// The index must lie in 0 to OwnedCount() - 1; with nothing owned there is no list to index.
TComponent* TComponent::Owned(int32_t index) const { return reinterpret_cast<TComponent*>(OwnedList->Items[index]); }

// Searches direct possessions only, and the first match wins. An empty name finds nothing,
// although unnamed components may be there.
TComponent* TComponent::FindOwned(std::string_view name) const {
    if (name.empty() || !OwnedList) return nullptr;
    for (int32_t i = 0; i < OwnedList->Count; ++i) {
        auto* c = reinterpret_cast<TComponent*>(OwnedList->Items[i]);
        if (SameTextAscii(c->Name, name)) return c;
    }
    return nullptr;
}

void TComponent::Loaded() { State &= static_cast<uint8_t>(~csLoading); }

void TComponent::ReadState(TReader* reader) { reader->ReadBody(this); }

void TComponent::SetParentComponent(TComponent*) {}

// ---------------------------------------------------------------- TReader

TList* CurrentLoadingList = nullptr;

TReader::TReader(TStream* stream, int32_t bufSize)
    : Stream(stream),
      buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bufSize > 0 ? bufSize : 4096)))),
      bufferSize(bufSize > 0 ? bufSize : 4096) {
    if (!buffer) OutOfMemoryError();
}

// Component references get their values only here, so they are in place once the reader is gone. A
// name that Root does not own sets the property to null. With 4096 bytes buffered and 1000 used,
// the stream goes back 3096.
TReader::~TReader() {
    // References may name components read after them: resolve them now that
    // the whole form is there.
    for (auto it = Fixups.rbegin(); it != Fixups.rend(); ++it)
        if (it->PropInfo->SetComponent)
            it->PropInfo->SetComponent(it->Instance, Root ? Root->FindOwned(it->Name) : nullptr);
    Fixups.clear();
    // Leave the stream right after the last byte used.
    if (bufferEnd > bufferPos) Stream->Seek(bufferPos - bufferEnd, soFromCurrent);
    std::free(buffer);
}

// Overwrites the buffer, so it may run only when every byte in it is used. A short read is fine;
// an empty or failed one aborts, which ReadForm reports as damaged data.
void TReader::Fill() {
    bufferEnd = Stream->Read(buffer, bufferSize);
    bufferPos = 0;
    if (bufferEnd <= 0) {
        bufferEnd = 0;
        Abort();
    }
}

// Copies in pieces, so a value may straddle two buffer loads: four bytes with one left take that
// one, refill and take three more.
void TReader::Read(void* out, int32_t count) {
    auto* dest = static_cast<uint8_t*>(out);
    while (count > 0) {
        if (bufferPos >= bufferEnd) Fill();
        int32_t n = bufferEnd - bufferPos;
        if (n > count) n = count;
        std::memcpy(dest, buffer + bufferPos, static_cast<size_t>(n));
        bufferPos += n;
        dest += n;
        count -= n;
    }
}

void TReader::SkipBytes(uint32_t count) {
    while (count > 0) {
        if (bufferPos >= bufferEnd) Fill();
        const uint32_t n = std::min(count, static_cast<uint32_t>(bufferEnd - bufferPos));
        bufferPos += static_cast<int32_t>(n);
        count -= n;
    }
}

TValueType TReader::ReadType() {
    uint8_t type = 0;
    Read(&type, 1);
    return static_cast<TValueType>(type);
}

// Leaves the byte unread. At the end of the data there is nothing to look at, and Fill aborts.
TValueType TReader::PeekValue() {
    if (bufferPos >= bufferEnd) Fill();
    return static_cast<TValueType>(buffer[bufferPos]);
}

bool TReader::IsListEnd() { return PeekValue() == vaNull; }

// Valid only directly after ReadType. That call has moved bufferPos to at least 1 even if it
// refilled the buffer, so one step back is possible.
void TReader::StepBackAndSkip() {
    // The type byte just read is still in the buffer.
    --bufferPos;
    SkipValue();
}

void TReader::ExpectValue(TValueType expected) {
    if (ReadType() != expected) StepBackAndSkip();
}

std::string TReader::ReadName() {
    uint8_t length = 0;
    Read(&length, 1);
    std::string s(length, '\0');
    Read(s.data(), length);
    return s;
}

uint32_t TReader::ReadLongLength() {
    uint8_t raw[4];
    Read(raw, 4);
    // Low byte first: 05 01 00 00 is 261. The top byte is widened to unsigned because shifting
    // 0x80 or more by 24 would not fit a signed int.
    const uint32_t length = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (uint32_t(raw[3]) << 24);
    // A length beyond what the stream holds is damage, not text.
    const int32_t left = Stream->GetSize() - Stream->GetPosition() + (bufferEnd - bufferPos);
    // Bytes waiting in the buffer count as left: of 5000 bytes with 4096 buffered and 1000 used,
    // 904 + 3096 = 4000 remain. The test comes before ReadText allocates, so a damaged length
    // cannot ask for gigabytes.
    if (length > static_cast<uint32_t>(left < 0 ? 0 : left)) Abort();
    return length;
}

std::string TReader::ReadText() {
    switch (ReadType()) {
        case vaString: return ReadName();
        case vaLString: {
            const uint32_t length = ReadLongLength();
            std::string s(length, '\0');
            Read(s.data(), static_cast<int32_t>(length));
            return s;
        }
        // A value of another type is consumed whole and read as empty text, which keeps the reader
        // in step with the data.
        default: StepBackAndSkip(); return {};
    }
}

std::string TReader::ReadWord() {
    switch (ReadType()) {
        case vaIdent: return ReadName();
        // The two booleans are stored as a type byte without text; they become names here so that
        // EnumValueOf can look them up like other identifiers.
        case vaFalse: return "false";
        case vaTrue: return "true";
        default: StepBackAndSkip(); return {};
    }
}

int32_t TReader::ReadNumber() {
    switch (ReadType()) {
        case vaInt8: {
            int8_t v;
            Read(&v, 1);
            return v;
        }
        case vaInt16: {
            uint8_t raw[2];
            Read(raw, 2);
            // The cast restores the sign: bytes FE FF make 0xFFFE, which becomes -2.
            return static_cast<int16_t>(raw[0] | (raw[1] << 8));
        }
        case vaInt32: {
            uint8_t raw[4];
            Read(raw, 4);
            return static_cast<int32_t>(raw[0] | (raw[1] << 8) | (raw[2] << 16) | (uint32_t(raw[3]) << 24));
        }
        default: StepBackAndSkip(); return 0;
    }
}

// Reads element names up to an empty one and sets the bit of each ordinal, so elements 0 and 3
// give 1 + 8 = 9. Unknown names and ordinals above 31 are dropped, and the rest of the set still
// counts.
int32_t TReader::ReadBitSet(const TEnumInfo& elements) {
    if (ReadType() != vaSet) {
        StepBackAndSkip();
        return 0;
    }
    uint32_t bits = 0;
    for (std::string name = ReadName(); !name.empty(); name = ReadName()) {
        const int32_t ordinal = EnumValueOf(elements, name);
        if (ordinal >= 0 && ordinal <= 31) bits |= uint32_t(1) << ordinal;
    }
    return static_cast<int32_t>(bits);
}

// Passes over one value of whatever type, nested lists included, so that reading can go on with
// the next name.
void TReader::SkipValue() {
    // Nested lists are bounded so damaged data cannot recurse without end.
    if (++skipDepth > 64) {
        // Abort leaves by an exception, past the decrement at the end, so the counter is put back
        // first.
        skipDepth = 0;
        Abort();
    }
    uint8_t type = 0;
    Read(&type, 1);
    switch (type & 0x7F) {
        case vaList:
            while (!IsListEnd()) SkipValue();
            // IsListEnd only looks at the end mark; this takes it.
            ReadType();
            break;
        case vaInt8: SkipBytes(1); break;
        case vaInt16: SkipBytes(2); break;
        case vaInt32: SkipBytes(4); break;
        case vaString:
        case vaIdent: ReadName(); break;
        case vaSet:
            // The elements are names, and an empty one closes the set.
            while (!ReadName().empty()) {}
            break;
        case vaLString: SkipBytes(ReadLongLength()); break;
        case vaNull:
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        default:
            // A type whose data has no known length: the rest cannot be
            // read in step.
            skipDepth = 0;
            Abort();
    }
    --skipDepth;
}

bool TReader::PropertyNameIs(std::string_view name) const { return SameTextAscii(PropertyName, name); }

// Consumes one name and its value, whoever takes it. For Items.Strings the loop fetches the Items
// object and leaves Strings to be looked up in it. A DefineProperties that reads the value must
// clear PropertyName, because a name still standing afterwards makes the value be skipped.
void TReader::ParseProperty(TPersistent* instance) {
    const std::string path = ReadName();
    // The path walks through object-valued properties (Items.Strings).
    std::string_view rest = path;
    for (size_t dot = rest.find('.'); instance && dot != std::string_view::npos; dot = rest.find('.')) {
        const TPropInfo* info = FindPropertyInfo(instance->GetClassInfo(), rest.substr(0, dot));
        // A part that is missing or holds no object makes instance null, which ends the walk and
        // gets the value skipped.
        instance = info && info->Kind == TPropKind::Object && info->GetObject ? info->GetObject(instance) : nullptr;
        rest.remove_prefix(dot + 1);
    }
    PropertyName = rest;
    if (instance) {
        if (const TPropInfo* info = FindPropertyInfo(instance->GetClassInfo(), PropertyName)) {
            ParsePropertyValue(instance, *info);
            PropertyName.clear();
            return;
        }
        // Classes read the data they keep themselves; of a translated form
        // only the texts of string lists.
        if (!TextOnly || dynamic_cast<TStrings*>(instance)) instance->DefineProperties(this);
    }
    // Nobody took it.
    if (!PropertyName.empty()) SkipValue();
    PropertyName.clear();
}

// Looks at the type without taking it, so each case either reads the value and returns or breaks
// with nothing consumed and leaves it to the SkipValue at the end. A new case has to keep to this,
// or the next name would be read from the wrong place.
void TReader::ParsePropertyValue(TPersistent* instance, const TPropInfo& info) {
    if (TextOnly && info.Kind != TPropKind::String) {
        SkipValue();
        return;
    }
    const TValueType type = PeekValue();
    switch (info.Kind) {
        case TPropKind::Integer:
            // Symbolic values and values of other types leave the property.
            if ((type == vaInt8 || type == vaInt16 || type == vaInt32) && info.SetOrdinal) {
                info.SetOrdinal(instance, ReadNumber());
                return;
            }
            break;
        case TPropKind::Enumeration:
            if ((type == vaIdent || type == vaFalse || type == vaTrue) && info.Enum && info.SetOrdinal) {
                // A name the enumeration lacks leaves the property as it is.
                const int32_t value = EnumValueOf(*info.Enum, ReadWord());
                if (value >= 0) info.SetOrdinal(instance, value);
                return;
            }
            break;
        case TPropKind::Set:
            if (type == vaSet && info.Enum && info.SetOrdinal) {
                info.SetOrdinal(instance, ReadBitSet(*info.Enum));
                return;
            }
            break;
        case TPropKind::Component:
            if (!info.SetComponent) break;
            if (type == vaNil) {
                ReadType();
                info.SetComponent(instance, nullptr);
                return;
            }
            if (type == vaIdent) {
                // The name may belong to a component that comes later in the data, so it is only
                // noted. The address of info is kept too, so property tables must stay in place
                // until the reader is destroyed.
                Fixups.push_back({instance, &info, ReadWord()});
                return;
            }
            break;
        case TPropKind::Event:
            if (!info.SetEvent) break;
            if (type == vaNil) {
                ReadType();
                info.SetEvent(instance, TMethodInfo{}, nullptr);
                return;
            }
            if (type == vaIdent && Root) {
                // Handlers are found by name in the root form's method table;
                // an unknown name leaves the event unset.
                if (const TMethodInfo* handler = FindMethodInfo(Root->GetClassInfo(), ReadWord()))
                    info.SetEvent(instance, *handler, Root);
                return;
            }
            break;
        case TPropKind::String:
            if ((type == vaString || type == vaLString) && info.SetString) {
                info.SetString(instance, ReadText());
                return;
            }
            break;
        case TPropKind::Object: break;
    }
    SkipValue();
}

// A body is a list of properties followed by a list of children. The byte IsListEnd tests is the
// length byte of the next name, so a length equal to vaNull can only mean the end of the list.
void TReader::ReadBody(TComponent* component) {
    while (!IsListEnd()) ParseProperty(component);
    ExpectValue(vaNull);
    TComponent* const savedParent = ReaderParent;
    TComponent* const savedOwner = ReaderOwner;
    ReaderParent = component;
    // At any depth children are owned by the root, while their parent is the component whose body
    // is being read. That is why Root->FindOwned reaches nested components as well.
    ReaderOwner = Root;
    while (!IsListEnd()) ReadChild(nullptr);
    ExpectValue(vaNull);
    ReaderParent = savedParent;
    ReaderOwner = savedOwner;
}

// Follows the layout of ReadBody without creating anything, and shares childDepth with ReadChild
// so that skipped levels count towards the same limit.
void TReader::SkipBody() {
    while (!IsListEnd()) {
        ReadName();
        SkipValue();
    }
    ReadType();
    while (!IsListEnd()) {
        if (++childDepth > kMaxDepth) throw EReadError("The form nests its components too deeply");
        ReadName();
        ReadName();
        SkipBody();
        --childDepth;
    }
    ReadType();
}

void TReader::ReadChild(TComponent* component) {
    if (++childDepth > kMaxDepth) throw EReadError("The form nests its components too deeply");
    const std::string className = ReadName();
    const std::string name = ReadName();
    TComponent* const savedParent = ReaderParent;
    if (TextOnly) {
        // Only components the form already has, of the same class.
        TComponent* existing = Root ? Root->FindOwned(name) : nullptr;
        if (existing && SameTextAscii(existing->GetClassInfo().Name, className)) {
            existing->State |= csReading;
            existing->ReadState(this);
            existing->State &= static_cast<uint8_t>(~csReading);
        } else {
            // The body must still be passed over, or the next sibling would be read from the
            // middle of this one.
            SkipBody();
        }
        --childDepth;
        return;
    }
    if (!component) {
        const TClassInfo* type = FindFormClass(className);
        if (!type || !type->Create) throw EReadError("The form names the unknown class " + className);
        component = type->Create(ReaderOwner);
    }
    // Set before the parent, the name and the properties, so code run by those steps can tell that
    // the component is still loading.
    component->State |= csLoading;
    component->SetParentComponent(ReaderParent);
    component->SetName(name);
    component->State |= csReading;
    component->ReadState(this);
    component->State &= static_cast<uint8_t>(~csReading);
    // Added after its own body, so nested children stand before their parent in the list; the
    // root, added by ReadForm before its body, stands first.
    if (LoadedList) LoadedList->Add(component);
    ReaderParent = savedParent;
    --childDepth;
}

TComponent* TReader::ReadForm(TComponent* root) {
    bool created = false;
    // With CurrentLoadingList set, this read adds to a list that belongs to someone else and
    // leaves the Loaded calls to them; otherwise it takes its own list and finishes the job below.
    TList* const list = CurrentLoadingList ? CurrentLoadingList : AcquireList();
    const bool ownList = !CurrentLoadingList;
    // A shared list may already hold components of an outer read; after a failure only the entries
    // past this count are taken out again.
    const int32_t listedBefore = list->Count;
    try {
        char signature[4];
        Read(signature, 4);
        if (std::memcmp(signature, "TPF0", 4) != 0) throw EReadError("The data is not a form");
        const std::string className = ReadName();
        if (!root) {
            // A translation needs a form to work on, so without a root it fails here instead of
            // creating one.
            const TClassInfo* type = TextOnly ? nullptr : FindFormClass(className);
            if (!type || !type->Create) throw EReadError("The form names the unknown class " + className);
            root = type->Create(nullptr);
            created = true;
        }
        const std::string name = ReadName();
        if (!TextOnly) root->SetName(name);
        Root = root;
        LoadedList = list;
        // A translation lists nothing, so Loaded does not run a second time for the form.
        if (!TextOnly) list->Add(root);
        ReaderOwner = root;
        // A translation read over a loaded form leaves it loaded.
        root->State |= TextOnly ? csReading : csLoading | csReading;
        root->ReadState(this);
        root->State &= static_cast<uint8_t>(~csReading);
    } catch (...) {
        // Nothing read gets Loaded; what this read made goes.
        Fixups.clear();
        while (list->Count > listedBefore) list->Delete(list->Count - 1);
        if (ownList) RecycleList(list);
        LoadedList = nullptr;
        if (root) root->State &= static_cast<uint8_t>(~csReading);
        // Only a root made here is deleted, along with the children it owns. A root passed in
        // stays with the caller and keeps what was read into it before the failure.
        if (created) {
            Root = nullptr;
            delete root;
        }
        // Throws the current exception again to sort it by type: an abort becomes a read error
        // with a message, and anything else passes through unchanged.
        try {
            throw;
        } catch (const EAbort&) {
            throw EReadError("The form data is damaged or ends early");
        }
    }
    if (ownList) {
        // Waits until the whole tree is read, so a component's Loaded can count on its siblings
        // and children being there.
        for (int32_t i = 0; i < list->Count; ++i) reinterpret_cast<TComponent*>(list->Items[i])->Loaded();
        RecycleList(list);
    }
    LoadedList = nullptr;
    return root;
}

// The reader is local, so its destructor has set the references and moved the stream to the end of
// the form before the caller gets the component.
TComponent* TStream::ReadComponent(TComponent* instance) {
    TReader reader(this, 4096);
    return reader.ReadForm(instance);
}

}  // namespace vlx
