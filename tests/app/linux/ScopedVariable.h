#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace Mirlo::Test {

// An environment variable set to a value, or unset (null), for the object's lifetime.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_saved = previous;
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~CScopedVariable() { m_saved ? setenv(m_name, m_saved->c_str(), 1) : unsetenv(m_name); }

    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

}  // namespace Mirlo::Test
