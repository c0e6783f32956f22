#pragma once
// The setter rule of the embeddable controls: a setter stores a member's value and announces the
// member (propertyChanged) only when the value changed.
#include <utility>

namespace common {

// Stores value in field; true when it differed, so the caller announces the member.
template <typename T, typename U>
bool StoreChanged(T& field, U&& value) {
    if (field == value) return false;
    field = std::forward<U>(value);
    return true;
}

}  // namespace common
