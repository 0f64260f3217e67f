/*
 * Turns the command line into an answer without any display. An answering option (--help or
 * --version) must stand alone and yields output with exit code 0. Otherwise the arguments are read
 * as option-value pairs, and the first fault gives an error text with exit code 2 and no window.
 */
#include "app/CommandLine.h"

#include "app/Identity.h"
#include "app/Languages.h"

#include <wx/string.h>

#include <string_view>

namespace {

constexpr char kProgram[] = "lumaro-update";
// The exit status of every refusal; an answer to --help or --version keeps the default 0.
constexpr int kUsageExitCode = 2;

std::string Usage()
{
    return std::string("Usage: ") + kProgram + " [--help | --version]\n" + "   or: " + kProgram +
           " [--capture FILE] [--lang CODE]\n" + "Updates the operating system of a " + kModelName +
           " keyboard instrument over USB. Without\n"
           "options it opens its window: connect the instrument, wait until the window\n"
           "shows its current OS version, and press Update.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the program's release and build and exit\n"
           "  --capture FILE\n"
           "             record the session's USB transfers in FILE, a pcapng capture that\n"
           "             Wireshark reads, for the maker's support; the session log names it\n"
           "  --lang CODE\n"
           "             show the window in this language rather than the desktop's, one of\n"
           "             " +
           WindowLanguageList() + "\n";
}

// note: what the user should know besides, in brackets after the argument.
CommandLineAnswer Refuse(std::string_view what, std::string_view argument,
                         const std::string& note = {})
{
    CommandLineAnswer answer;
    answer.exitCode = kUsageExitCode;
    // For example, Refuse("unknown option", "-x") gives "lumaro-update: unknown option '-x'" and
    // then a line pointing to --help; the bracketed note appears only when one is given.
    answer.error = std::string(kProgram) + ": " + std::string(what) + " '" + std::string(argument) +
                   "'" + (note.empty() ? "" : " (" + note + ")") + "\nTry '" + kProgram +
                   " --help' for more information.\n";
    return answer;
}

bool IsAnswerOption(std::string_view argument)
{
    return argument == "--help" || argument == "--version";
}

CommandLineAnswer Answer(std::string_view option)
{
    CommandLineAnswer answer;
    // Anything other than --help is answered as --version, since only answering options reach
    // here.
    if (option == "--help")
        answer.output = Usage();
    else
        answer.output = wxString::Format(kTitleFormat, kModelName).utf8_string() + ", release " +
                        std::to_string(kReleaseNumber) + ", build " + std::to_string(kBuildNumber) +
                        "\n";
    return answer;
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments)
{
    // An answering option counts only in first place, and anything after it is refused: "--help
    // --lang de" fails with exit code 2, naming '--lang'.
    if (!arguments.empty() && IsAnswerOption(arguments.front())) {
        if (arguments.size() > 1)
            return Refuse("one option at a time, not also", arguments[1]);
        return Answer(arguments.front());
    }
    CommandLineAnswer answer;
    answer.openWindow = true;
    // Steps two at a time over option and value: "--lang de --capture f" reads --lang at 0 and
    // --capture at 2. An answering option later on, as in "--lang de --help", is refused rather
    // than answered.
    for (std::size_t at = 0; at < arguments.size(); at += 2) {
        const std::string_view option = arguments[at];
        const bool capture = option == "--capture";
        if (!capture && option != "--lang") {
            if (IsAnswerOption(option))
                return Refuse("one option at a time, not also", option);
            return Refuse(option.starts_with("-") ? "unknown option" : "unexpected argument",
                          option);
        }
        std::string& value = capture ? answer.captureFile : answer.language;
        // A filled value means the option came twice; an empty value is never stored, so emptiness
        // marks an option as not yet seen.
        if (!value.empty())
            return Refuse("once only", option);
        // A missing or empty value is refused, but a value starting with a dash is taken as given,
        // so "--capture --lang" names a file "--lang".
        if (at + 1 == arguments.size() || std::string_view(arguments[at + 1]).empty())
            return Refuse(capture ? "a file name must follow" : "a language code must follow",
                          option);
        value = arguments[at + 1];
        // The code is checked after it is stored; a refusal discards the whole answer, so the
        // stored value goes nowhere.
        if (!capture && !IsWindowLanguage(value))
            return Refuse("unknown language", value, "one of " + WindowLanguageList());
    }
    return answer;
}
