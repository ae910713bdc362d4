#pragma once
// TValueScope: a variable holds a value for the life of the object and gets
// its old value back when the scope ends, also while an exception unwinds.
// For the flags that a routine sets around work that may throw:
//
//     const TValueScope opening(doc.Opening, true);

#include <utility>

namespace vlx {

template <class T>
class [[nodiscard]] TValueScope {
public:
    TValueScope(T& target, T value) : Target(target), Saved(std::move(target)) { Target = std::move(value); }
    ~TValueScope() { Target = std::move(Saved); }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& Target;
    T Saved;
};

// The variable's type decides: TValueScope(flags, 1) for a uint8_t flag.
template <class T, class U>
TValueScope(T&, U) -> TValueScope<T>;

}  // namespace vlx
