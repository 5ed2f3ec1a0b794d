// Installs a replaceable service (an object or a function) for the lifetime of a guard and puts
// back the one it replaced.
#pragma once

#include <type_traits>

namespace sigil {

// Install(value) installs value and returns what it replaces.
template <typename Value, Value (*Install)(Value)>
class ScopedInstall {
public:
    explicit ScopedInstall(Value value) : previous_(Install(value)) {}
    template <typename Service = std::remove_pointer_t<Value>>
    requires std::is_pointer_v<Value>
    explicit ScopedInstall(Service& service) : previous_(Install(&service)) {}
    ~ScopedInstall() { Install(previous_); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

private:
    Value previous_;
};

}  // namespace sigil
