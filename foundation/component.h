#pragma once
// The roots of assignable and owned objects. TPersistent can be assigned
// from another object of a compatible class; TComponent adds an owner that
// frees it, a name, free notifications between components and a loading
// state. Forms, controls, menus and string lists stand on these.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object.h"

namespace vlx {

class TList;
class TReader;
class TStream;

class TPersistent : public TObject {
public:
    // Copies this object into dest; does nothing unless a class overrides it.
    virtual void AssignTo(TPersistent* dest);
    // Lets a class read streamed properties it keeps itself (through
    // TReader::ClaimProperty).
    virtual void DefineProperties(TReader* reader);
    // Takes the contents of source through source->AssignTo(this); an
    // unsupported source is ignored.
    virtual void Assign(TPersistent* source);
};

enum TComponentOperation : uint8_t { opInsert = 0, opRemove = 1 };

// Component state flags.
inline constexpr uint8_t csLoading = 1;
inline constexpr uint8_t csReading = 2;
inline constexpr uint8_t csDestroying = 8;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    void AddOwned(TComponent* component);
    void RemoveOwned(TComponent* component);
    // Links this component and component so each hears when the other is
    // destroyed; nothing when both have the same owner (the owner outlives
    // neither).
    void RequestFreeNotice(TComponent* component);
    virtual void Notification(TComponent* component, TComponentOperation operation);
    void MarkDestroying();
    void DestroyOwned();
    void SetName(std::string_view value);
    void UpdateOwnerField(bool enable);
    int32_t OwnedCount() const;
    TComponent* Owned(int32_t index) const;
    TComponent* FindOwned(std::string_view name) const;

    virtual void Loaded();
    virtual void ReadState(TReader* reader);
    virtual void SetParentComponent(TComponent* parent);

    bool IsDestroying() const { return (State & csDestroying) != 0; }

    TComponent* Owner = nullptr;
    std::string Name;
    TList* NotifyList = nullptr;
    uint8_t State = 0;
    TList* OwnedList = nullptr;
    intptr_t Tag = 0;  // free for the component's user
};

// Value types of binary form data.
enum TValueType : uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
};

// Reads binary form data: the value primitives that classes use to read the
// properties they keep themselves. Every read is bounded by the stream: a
// value that runs past the end raises the silent abort.
class TReader final : public TObject {
public:
    TReader(TStream* stream, int32_t bufSize);
    ~TReader() override;

    void Read(void* buffer, int32_t count);
    TValueType ReadType();
    TValueType PeekValue();
    bool IsListEnd();
    void ExpectValue(TValueType expected);
    std::string ReadName();
    std::string ReadText();
    std::string ReadWord();
    int32_t ReadNumber();
    void SkipValue();
    // Runs handler when the property being read is called name (letters
    // compared without case) and marks the property as taken.
    template <class Handler>
    void ClaimProperty(std::string_view name, Handler&& handler) {
        if (PropertyNameIs(name)) {
            handler(this);
            PropertyName.clear();
        }
    }

    TStream* Stream;
    std::string PropertyName;
    TComponent* Root = nullptr;

private:
    bool PropertyNameIs(std::string_view name) const;
    void Fill();

    uint8_t* buffer;
    int32_t bufferSize;
    int32_t bufferPos = 0;
    int32_t bufferEnd = 0;
    int32_t skipDepth = 0;
};

}  // namespace vlx
