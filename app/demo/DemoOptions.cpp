/*
 * Turns the demo's command line into DemoOptions and writes the demo's usage text. A small cursor
 * class walks the argument span and accepts each option as either "--name=value" or "--name
 * value". The parser loop checks each option's value and stops at the first bad one with a reason,
 * so later arguments are never read. The usage text ends with the simulator's named scenarios and
 * their effects in an aligned column.
 */
#include "app/demo/DemoOptions.h"

#include "app/Languages.h"
#include "sim/lumaro/Scenario.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// Upper bound for --time-limit, which is one hour; the refusal message also quotes it.
constexpr int kLongestTimeLimitSeconds = 3600;

// "--name=value" or "--name value"; none when the argument is not that option or lacks its value.
class CArguments {
public:
    explicit CArguments(std::span<const char* const> arguments) : m_arguments(arguments) {}

    // m_next indexes the next unread argument, and Current is only valid while AtEnd is false.
    bool AtEnd() const { return m_next >= m_arguments.size(); }
    std::string_view Current() const { return m_arguments[m_next]; }
    void Skip() { ++m_next; }

    // Whether the current argument is the option; if so, takes it and its value.
    bool Take(std::string_view name, std::optional<std::string>& value)
    {
        const std::string_view argument = Current();
        // The size test keeps the bare name from matching this form and makes sure
        // argument[name.size()] exists. The '=' test keeps a longer option sharing the prefix from
        // matching. For example, "--timing=instant" yields "instant", and "--package=" yields an
        // empty value, which the file-name options then refuse.
        if (argument.size() > name.size() && argument.starts_with(name) &&
            argument[name.size()] == '=') {
            value = std::string(argument.substr(name.size() + 1));
            ++m_next;
            return true;
        }
        if (argument != name)
            return false;
        ++m_next;
        // In the separate form, the value is the next argument whatever it is, even one starting
        // with "--". At the end of the line the value stays empty, but the option still counts as
        // taken, so the caller can report the missing value.
        value.reset();
        if (!AtEnd())
            value = std::string(m_arguments[m_next++]);
        return true;
    }

private:
    std::span<const char* const> m_arguments;
    size_t m_next = 0;
};

std::optional<int> ParseSeconds(const std::string& text)
{
    int seconds = 0;
    // end must reach the text's end, so "12s" is refused, and a number too large for int sets
    // error. "90" gives 90, while "0", "-5" and "3601" fall outside 1 to 3600 and give none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 1 ||
        seconds > kLongestTimeLimitSeconds)
        return std::nullopt;
    return seconds;
}

}  // namespace

DemoCommandLine ParseDemoCommandLine(std::span<const char* const> arguments)
{
    DemoCommandLine result;
    DemoOptions& options = result.options;
    // Records the reason and returns a copy of result as it stands. Each caller returns that copy
    // at once, so parsing stops at the first error, and the non-empty error marks the options as
    // refused.
    const auto refuse = [&result](std::string reason) {
        result.error = std::move(reason);
        return result;
    };

    CArguments line(arguments);
    while (!line.AtEnd()) {
        std::optional<std::string> value;
        const std::string argument(line.Current());
        // Help does not stop parsing, so a later bad argument still sets error, but main checks
        // helpWanted first, so help wins.
        if (argument == "--help" || argument == "-h") {
            result.helpWanted = true;
            line.Skip();
        } else if (argument == "--unattended") {
            options.unattended = true;
            line.Skip();
        } else if (line.Take("--scenario", value)) {
            if (!value || Sim::FindScenario(*value) == nullptr)
                return refuse("unknown scenario \"" + value.value_or("") + "\"");
            options.scenario = *value;
        } else if (line.Take("--timing", value)) {
            // An empty optional compared with a string is false, so a missing value reaches the
            // refusal.
            if (value == "instant")
                options.timing = DemoTiming::Instant;
            else if (value == "realistic")
                options.timing = DemoTiming::Realistic;
            else
                return refuse("--timing takes instant or realistic");
        } else if (line.Take("--screenshot", value)) {
            if (!value || value->empty())
                return refuse("--screenshot takes a file name");
            options.screenshot = *value;
        } else if (line.Take("--transfer-screenshot", value)) {
            if (!value || value->empty())
                return refuse("--transfer-screenshot takes a file name");
            options.transferScreenshot = *value;
        } else if (line.Take("--package", value)) {
            if (!value || value->empty())
                return refuse("--package takes a file name");
            options.packageFile = *value;
        } else if (line.Take("--capture", value)) {
            if (!value || value->empty())
                return refuse("--capture takes a file name");
            options.captureFile = *value;
        } else if (line.Take("--lang", value)) {
            if (!value || !IsWindowLanguage(*value))
                return refuse("--lang takes one of " + WindowLanguageList());
            options.language = *value;
        } else if (line.Take("--time-limit", value)) {
            // A missing value and an unparsable one end in the same refusal.
            const std::optional<int> seconds = value ? ParseSeconds(*value) : std::nullopt;
            if (!seconds)
                return refuse("--time-limit takes whole seconds from 1 to " +
                              std::to_string(kLongestTimeLimitSeconds));
            options.timeLimitSeconds = *seconds;
        } else {
            // Any other argument, including a positional one, refuses the whole line.
            return refuse("unknown argument \"" + argument + "\"");
        }
    }
    return result;
}

std::string DemoUsage(std::string_view program)
{
    std::string usage = "Usage: " + std::string(program) + R"( [options]

The Lumaro OS updater on a simulated USB bus, with one simulated Lumaro plugged in that runs
OS 1.60 build 2900. Every text of the window's status line is printed as it appears, in
English as the session log keeps it.

  --scenario NAME       how the simulated Lumaro behaves (default: normal); see below
  --timing SPEED        instant or realistic (default: realistic, about 15 s for an update)
  --unattended          press Update once it is enabled, wait for the outcome, save a screenshot
                        of the window and exit: 0 on "Update completed successfully.", 1 on any
                        other outcome, 3 when the time limit ends the run
  --screenshot FILE     unattended: where the screenshot goes (default: lumaro-update-demo.png)
  --transfer-screenshot FILE
                        unattended: also a screenshot halfway through the transfer
  --time-limit SECONDS  unattended: the longest the run may take (default: 120)
  --package FILE        update with the firmware package in FILE instead of the one the program
                        carries; the program refuses any package but the one it was built with
  --capture FILE        record the session's USB transfers in FILE, a pcapng capture that
                        Wireshark reads; the session log names it
  --lang CODE           show the window in this language rather than the desktop's
  --help                this text

Scenarios:
)";
    for (const Sim::NamedScenario& scenario : Sim::NamedScenarios()) {
        std::string name(scenario.name);
        // Pads each name to a 24-character column, with at least one space after a longer name.
        // For example, "normal" (6 characters) gets 18 spaces, and a 30-character name gets 1.
        name.resize(std::max<size_t>(name.size() + 1, 24), ' ');
        usage += "  " + name + std::string(scenario.effect) + "\n";
    }
    return usage;
}
