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

}  // namespace vlx
