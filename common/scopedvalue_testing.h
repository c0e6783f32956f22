#pragma once
// A test's change of a shared variable, put back however the test ends (a failed ASSERT returns from
// the test body, an exception leaves it): the tests that follow find the value as it was.
#include <utility>

namespace testing_support {

template <typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : variable_(variable), before_(std::exchange(variable, std::move(value))) {}
    ~ScopedValue() { variable_ = std::move(before_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& variable_;
    T before_;
};

}  // namespace testing_support
