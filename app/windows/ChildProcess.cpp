#include "app/ChildProcess.h"

#include <windows.h>

namespace {

// Appends one argument to a command line so that the C runtime's parser of the started program
// gives it back unchanged: quoted when it has blanks or quotes, with each quote and the
// backslashes before a quote (or before the closing quote) escaped.
void AppendArgument(std::wstring& commandLine, const std::wstring& argument)
{
    if (!commandLine.empty())
        commandLine += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    for (auto at = argument.begin();; ++at) {
        std::size_t backslashes = 0;
        for (; at != argument.end() && *at == L'\\'; ++at)
            ++backslashes;
        if (at == argument.end()) {
            commandLine.append(2 * backslashes, L'\\');
            break;
        }
        if (*at == L'"') {
            commandLine.append(2 * backslashes + 1, L'\\');
        } else {
            commandLine.append(backslashes, L'\\');
        }
        commandLine += *at;
    }
    commandLine += L'"';
}

}  // namespace

int RunAndWait(const std::vector<std::string>& arguments,
               const std::filesystem::path& workingFolder)
{
    if (arguments.empty())
        return -1;
    // The arguments are paths made narrow by std::filesystem; it makes them wide again the same
    // way.
    std::wstring commandLine;
    for (const std::string& argument : arguments)
        AppendArgument(commandLine, std::filesystem::path(argument).wstring());
    const std::wstring program = std::filesystem::path(arguments.front()).wstring();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.c_str(), &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD exitCode = 0;
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return ended ? static_cast<int>(exitCode) : -1;
}
