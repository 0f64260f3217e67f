#pragma once

#include <concepts>
#include <utility>

namespace DriverTools {

// Which call of a service that the system answers in two calls failed: the one that asks for the
// size of the answer, or the one that fills a buffer of that size. A size of zero is an answer
// of its own.
enum class InfCall {
    kSize,
    kZeroSize,
    kFill
};

// The error code of a failed INF service call: the system's own number, which the check only
// prints, and the call that gave it.
struct InfError {
    int code;
    InfCall call = InfCall::kSize;
};

// The few codes that the check tells apart or gives itself, as the system's INF layer numbers them
// (its folder's InfErrorCodes.cpp).
// Enumeration past the last item (a section index beyond the last section).
extern const int kInfNoMoreItems;
// An index beyond the INFs of an information block.
extern const int kInfInvalidIndex;
// A key or line that the INF does not have.
extern const int kInfNotFound;

// What an INF service call gives back: a value, or the error code that says why there is none.
template <typename T>
class InfResult {
public:
    template <typename U>
    requires std::constructible_from<T, U&&> InfResult(U&& value) : m_value(std::forward<U>(value))
    {
    }
    InfResult(InfError error) : m_error(error.code), m_call(error.call) {}

    explicit operator bool() const { return m_error == 0; }
    int Error() const { return m_error; }
    InfCall FailedCall() const { return m_call; }

    T& operator*() { return m_value; }
    const T& operator*() const { return m_value; }
    T* operator->() { return &m_value; }
    const T* operator->() const { return &m_value; }

private:
    T m_value{};
    int m_error = 0;
    InfCall m_call = InfCall::kSize;
};

}  // namespace DriverTools
