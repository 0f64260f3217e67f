#include "app/CommandLine.h"

#include "app/Identity.h"

#include <wx/string.h>

#include <string_view>

namespace {

constexpr char kProgram[] = "lumaro-update";
constexpr int kUsageExitCode = 2;

std::string Usage()
{
    return std::string("Usage: ") + kProgram + " [--help | --version]\n" +
           "Updates the operating system of a " + kModelName +
           " keyboard instrument over USB. Without\n"
           "options it opens its window: connect the instrument, wait until the window\n"
           "shows its current OS version, and press Update.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the program's release and build and exit\n";
}

CommandLineAnswer Refuse(std::string_view what, std::string_view argument)
{
    return {false,
            kUsageExitCode,
            {},
            std::string(kProgram) + ": " + std::string(what) + " '" + std::string(argument) +
                "'\nTry '" + kProgram + " --help' for more information.\n"};
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments)
{
    if (arguments.empty())
        return {true, 0, {}, {}};
    const std::string_view argument = arguments.front();
    if (arguments.size() > 1)
        return Refuse("one option at a time, not also", arguments[1]);
    if (argument == "--help")
        return {false, 0, Usage(), {}};
    if (argument == "--version")
        return {false,
                0,
                wxString::Format(kTitleFormat, kModelName).utf8_string() + ", release " +
                    std::to_string(kReleaseNumber) + ", build " + std::to_string(kBuildNumber) +
                    "\n",
                {}};
    return Refuse(argument.starts_with("-") ? "unknown option" : "unexpected argument", argument);
}
