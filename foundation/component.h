#pragma once
// The roots of assignable and owned objects. TPersistent can be assigned
// from another object of a compatible class; TComponent adds an owner that
// frees it, a name, free notifications between components and a loading
// state. Forms, controls, menus and string lists stand on these.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/exception.h"
#include "foundation/object.h"

namespace vlx {

class TList;
class TReader;
class TStream;
struct TClassInfo;
struct TEnumInfo;
struct TPropInfo;

class TPersistent : public TObject {
public:
    // The run-time tables of the object's class (foundation/properties.h):
    // its published properties and, for forms, handlers and fields.
    static const TClassInfo& ClassInfo();
    virtual const TClassInfo& GetClassInfo() const { return ClassInfo(); }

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

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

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

// A form whose data cannot be read: damaged or truncated, nested too deeply,
// or naming a class that form data may not create.
class EReadError final : public Exception {
public:
    using Exception::Exception;
};

// A component reference of a form, set by name once the whole form is read.
struct TPropFixup {
    TPersistent* Instance;
    const TPropInfo* PropInfo;
    std::string Name;
};

// The components read while a form's resources load; each gets Loaded once
// all are read. nullptr when no load runs. Forms load on the UI thread only.
extern TList* CurrentLoadingList;

// Reads binary form data into components: children are created by class
// name from the class registry, properties are set by name through the
// property tables, references and event handlers are resolved by name. Every
// read is bounded by the stream; the value primitives raise the silent abort
// on data that runs past its end, and ReadForm turns every failure into
// EReadError, freeing what it made.
class TReader final : public TObject {
public:
    TReader(TStream* stream, int32_t bufSize);
    // Resolves the component references, last first, and leaves the stream
    // right after the last byte used.
    ~TReader() override;

    void Read(void* buffer, int32_t count);
    TValueType ReadType();
    TValueType PeekValue();
    bool IsListEnd();
    void ExpectValue(TValueType expected);
    std::string ReadName();
    // A value of another type than the one asked for is skipped whole and
    // gives the empty value.
    std::string ReadText();
    std::string ReadWord();
    int32_t ReadNumber();
    int32_t ReadBitSet(const TEnumInfo& elements);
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

    void ParseProperty(TPersistent* instance);
    void ParsePropertyValue(TPersistent* instance, const TPropInfo& info);
    void ReadBody(TComponent* component);
    void ReadChild(TComponent* component);
    // Reads a whole form into root, or into a component of the class the data
    // names (created with no owner) when root is nullptr; returns it.
    TComponent* ReadForm(TComponent* root);

    TStream* Stream;
    TComponent* ReaderOwner = nullptr;
    TComponent* ReaderParent = nullptr;
    std::vector<TPropFixup> Fixups;
    TList* LoadedList = nullptr;
    std::string PropertyName;
    TComponent* Root = nullptr;
    // Reading a translated form over a form already read: only text
    // properties of components the form already has are taken; no component
    // is created or renamed and no reference or handler is set.
    bool TextOnly = false;

    // The deepest nesting of components a form may have.
    static constexpr int32_t kMaxDepth = 64;

private:
    bool PropertyNameIs(std::string_view name) const;
    void Fill();
    void SkipBytes(uint32_t count);
    void StepBackAndSkip();
    void SkipBody();
    uint32_t ReadLongLength();

    uint8_t* buffer;
    int32_t bufferSize;
    int32_t bufferPos = 0;
    int32_t bufferEnd = 0;
    int32_t skipDepth = 0;
    int32_t childDepth = 0;
};

}  // namespace vlx
