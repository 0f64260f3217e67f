#include "app/CommandLine.h"

#include "app/Identity.h"

#include <wx/string.h>

#include <string_view>

namespace {

constexpr char kProgram[] = "lumaro-update";
constexpr int kUsageExitCode = 2;

std::string Usage()
{
    return std::string("Usage: ") + kProgram + " [--help | --version]\n" + "   or: " + kProgram +
           " --capture FILE\n" + "Updates the operating system of a " + kModelName +
           " keyboard instrument over USB. Without\n"
           "options it opens its window: connect the instrument, wait until the window\n"
           "shows its current OS version, and press Update.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the program's release and build and exit\n"
           "  --capture FILE\n"
           "             record the session's USB transfers in FILE, a pcapng capture that\n"
           "             Wireshark reads, for the maker's support; the session log names it\n";
}

CommandLineAnswer Refuse(std::string_view what, std::string_view argument)
{
    return {false,
            kUsageExitCode,
            {},
            std::string(kProgram) + ": " + std::string(what) + " '" + std::string(argument) +
                "'\nTry '" + kProgram + " --help' for more information.\n",
            {}};
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments)
{
    if (arguments.empty())
        return {true, 0, {}, {}, {}};
    const std::string_view argument = arguments.front();
    if (argument == "--capture") {
        if (arguments.size() < 2 || std::string_view(arguments[1]).empty())
            return Refuse("a file name must follow", argument);
        if (arguments.size() > 2)
            return Refuse("one option at a time, not also", arguments[2]);
        return {true, 0, {}, {}, arguments[1]};
    }
    if (arguments.size() > 1)
        return Refuse("one option at a time, not also", arguments[1]);
    if (argument == "--help")
        return {false, 0, Usage(), {}, {}};
    if (argument == "--version")
        return {false,
                0,
                wxString::Format(kTitleFormat, kModelName).utf8_string() + ", release " +
                    std::to_string(kReleaseNumber) + ", build " + std::to_string(kBuildNumber) +
                    "\n",
                {},
                {}};
    return Refuse(argument.starts_with("-") ? "unknown option" : "unexpected argument", argument);
}
