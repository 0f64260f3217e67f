#pragma once

#include <cerrno>
#include <concepts>
#include <utility>

namespace DriverTools {

// The error code of a failed INF service call.
struct InfError {
    int code;
};

// Enumeration past the last item (a section index beyond the last section).
inline constexpr int kInfNoMoreItems = ENODATA;

// What an INF service call gives back: a value, or the error code that says why there is none.
template <typename T>
class InfResult {
public:
    template <typename U>
    requires std::constructible_from<T, U&&> InfResult(U&& value) : m_value(std::forward<U>(value))
    {
    }
    InfResult(InfError error) : m_error(error.code) {}

    explicit operator bool() const { return m_error == 0; }
    int Error() const { return m_error; }

    T& operator*() { return m_value; }
    const T& operator*() const { return m_value; }
    T* operator->() { return &m_value; }
    const T* operator->() const { return &m_value; }

private:
    T m_value{};
    int m_error = 0;
};

}  // namespace DriverTools
