#include "foundation/component.h"

#include <cstdlib>
#include <cstring>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/streams.h"

namespace vlx {

namespace {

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

void TPersistent::AssignTo(TPersistent*) {}

void TPersistent::DefineProperties(TReader*) {}

void TPersistent::Assign(TPersistent* source) {
    if (source) source->AssignTo(this);
}

// ------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->AddOwned(this);
}

TComponent::~TComponent() {
    // Tell everyone who asked, in the order they asked; each of them drops
    // its own link to us in its Notification.
    if (NotifyList) {
        TList* list = NotifyList;
        NotifyList = nullptr;
        for (int32_t i = 0; i < list->Count; ++i)
            reinterpret_cast<TComponent*>(list->Items[i])->Notification(this, opRemove);
        RecycleList(list);
    }
    MarkDestroying();
    DestroyOwned();
    if (Owner) Owner->RemoveOwned(this);
}

void TComponent::AddOwned(TComponent* component) {
    if (!OwnedList) OwnedList = AcquireList();
    OwnedList->Add(component);
    component->Owner = this;
    component->UpdateOwnerField(true);
    Notification(component, opInsert);
}

void TComponent::RemoveOwned(TComponent* component) {
    Notification(component, opRemove);
    component->UpdateOwnerField(false);
    component->Owner = nullptr;
    RemoveFromPooled(OwnedList, component);
}

void TComponent::RequestFreeNotice(TComponent* component) {
    if (!component || component == this) return;
    if (Owner && Owner == component->Owner) return;
    if (!NotifyList) NotifyList = AcquireList();
    if (NotifyList->IndexOf(component) < 0) {
        NotifyList->Add(component);
        component->RequestFreeNotice(this);
    }
}

void TComponent::Notification(TComponent* component, TComponentOperation operation) {
    if (operation == opRemove) RemoveFromPooled(NotifyList, component);
    if (!OwnedList) return;
    for (int32_t i = OwnedList->Count - 1; OwnedList && i >= 0; --i) {
        if (i >= OwnedList->Count) continue;
        reinterpret_cast<TComponent*>(OwnedList->Items[i])->Notification(component, operation);
    }
}

void TComponent::MarkDestroying() {
    if (State & csDestroying) return;
    State |= csDestroying;
    if (!OwnedList) return;
    for (int32_t i = OwnedList->Count - 1; i >= 0; --i)
        reinterpret_cast<TComponent*>(OwnedList->Items[i])->MarkDestroying();
}

void TComponent::DestroyOwned() {
    while (OwnedList) {
        auto* last = reinterpret_cast<TComponent*>(OwnedList->Last());
        RemoveOwned(last);
        delete last;
    }
}

void TComponent::SetName(std::string_view value) {
    if (value == Name) return;
    Name = value;
    UpdateOwnerField(true);
}

void TComponent::UpdateOwnerField(bool) {
    // Owners find their components by name through FindOwned; no published
    // field table is kept, so there is no field to update.
}

int32_t TComponent::OwnedCount() const { return OwnedList ? OwnedList->Count : 0; }

TComponent* TComponent::Owned(int32_t index) const { return reinterpret_cast<TComponent*>(OwnedList->Items[index]); }

TComponent* TComponent::FindOwned(std::string_view name) const {
    if (name.empty() || !OwnedList) return nullptr;
    for (int32_t i = 0; i < OwnedList->Count; ++i) {
        auto* c = reinterpret_cast<TComponent*>(OwnedList->Items[i]);
        if (SameTextAscii(c->Name, name)) return c;
    }
    return nullptr;
}

void TComponent::Loaded() { State &= static_cast<uint8_t>(~csLoading); }

void TComponent::ReadState(TReader*) {}

void TComponent::SetParentComponent(TComponent*) {}

// ---------------------------------------------------------------- TReader

TReader::TReader(TStream* stream, int32_t bufSize)
    : Stream(stream),
      buffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bufSize > 0 ? bufSize : 4096)))),
      bufferSize(bufSize > 0 ? bufSize : 4096) {
    if (!buffer) OutOfMemoryError();
}

TReader::~TReader() {
    // Leave the stream right after the last byte used.
    if (bufferEnd > bufferPos) Stream->Seek(bufferPos - bufferEnd, soFromCurrent);
    std::free(buffer);
}

void TReader::Fill() {
    bufferEnd = Stream->Read(buffer, bufferSize);
    bufferPos = 0;
    if (bufferEnd <= 0) {
        bufferEnd = 0;
        Abort();
    }
}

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

TValueType TReader::ReadType() {
    uint8_t type = 0;
    Read(&type, 1);
    return static_cast<TValueType>(type);
}

TValueType TReader::PeekValue() {
    if (bufferPos >= bufferEnd) Fill();
    return static_cast<TValueType>(buffer[bufferPos]);
}

bool TReader::IsListEnd() { return PeekValue() == vaNull; }

void TReader::ExpectValue(TValueType expected) {
    if (ReadType() == expected) return;
    // Step back over the type byte (it is still in the buffer) and skip the
    // whole value.
    --bufferPos;
    SkipValue();
}

std::string TReader::ReadName() {
    uint8_t length = 0;
    Read(&length, 1);
    std::string s(length, '\0');
    Read(s.data(), length);
    return s;
}

std::string TReader::ReadText() {
    switch (ReadType()) {
        case vaString: return ReadName();
        case vaLString: {
            uint8_t raw[4];
            Read(raw, 4);
            const uint32_t length = raw[0] | (raw[1] << 8) | (raw[2] << 16) | (uint32_t(raw[3]) << 24);
            // Form strings are small; a length beyond what the stream holds
            // is damage, not text.
            const int32_t left = Stream->GetSize() - Stream->GetPosition() + (bufferEnd - bufferPos);
            if (length > static_cast<uint32_t>(left < 0 ? 0 : left)) Abort();
            std::string s(length, '\0');
            Read(s.data(), static_cast<int32_t>(length));
            return s;
        }
        default: return {};
    }
}

std::string TReader::ReadWord() {
    switch (ReadType()) {
        case vaIdent: return ReadName();
        case vaFalse: return "false";
        case vaTrue: return "true";
        default: return {};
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
            return static_cast<int16_t>(raw[0] | (raw[1] << 8));
        }
        case vaInt32: {
            uint8_t raw[4];
            Read(raw, 4);
            return static_cast<int32_t>(raw[0] | (raw[1] << 8) | (raw[2] << 16) | (uint32_t(raw[3]) << 24));
        }
        default: return 0;
    }
}

void TReader::SkipValue() {
    // Nested lists are bounded so damaged data cannot recurse without end.
    if (++skipDepth > 64) {
        skipDepth = 0;
        Abort();
    }
    uint8_t type = 0;
    Read(&type, 1);
    uint8_t scratch[256];
    switch (type & 0x7F) {
        case vaList:
            while (!IsListEnd()) SkipValue();
            ReadType();
            break;
        case vaInt8: Read(scratch, 1); break;
        case vaInt16: Read(scratch, 2); break;
        case vaInt32: Read(scratch, 4); break;
        case vaString:
        case vaIdent: ReadName(); break;
        case vaSet:
            while (!ReadName().empty()) {}
            break;
        case vaLString: {
            --bufferPos;
            ReadText();
            break;
        }
        default: break;
    }
    --skipDepth;
}

bool TReader::PropertyNameIs(std::string_view name) const { return SameTextAscii(PropertyName, name); }

// Reading whole forms (components created by class name, properties set
// through property tables) comes with the window framework.
TComponent* TStream::ReadComponent(TComponent*) { throw Exception("Reading forms is not available yet"); }

}  // namespace vlx
