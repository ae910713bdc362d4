#pragma once
// The root of the class library: every object that a container may own and
// destroy through a base pointer derives from TObject.

namespace vlx {

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

// Frees the object (nothing for nullptr) and leaves the variable nullptr;
// the variable is cleared first, so the object's destruction never finds
// itself through it.
template <class T>
void FreeAndNil(T*& object) {
    T* doomed = object;
    object = nullptr;
    delete doomed;
}

}  // namespace vlx
