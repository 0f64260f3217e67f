#pragma once

#include <string>

namespace Mirlo::USB::Platform {

// A system's message as one sentence of a longer text: its line breaks become spaces and its
// trailing line break and spaces go, so that whatever follows it (a closing parenthesis, the
// back-end's explanation) stays on its line.
std::string AsSentence(std::string systemText);

}  // namespace Mirlo::USB::Platform
