#include "app/CommandLine.h"
#include "app/ImageTransferApp.h"

#include <cstddef>
#include <iostream>
#include <memory>
#include <span>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#endif

// The toolkit's entry creates the application and runs it. The command line is answered first,
// before the toolkit needs a display; without arguments it is handed on unread.
wxIMPLEMENT_APP_NO_MAIN(CImageTransferApp);

namespace {

// The application, made here rather than by the toolkit, so that it gets what the command line
// asked of it.
void MakeApplication(const CommandLineAnswer& answer)
{
    auto app = std::make_unique<CImageTransferApp>();
    if (!answer.captureFile.empty())
        app->CaptureUSBTo(answer.captureFile);
    app->SpeakLanguage(answer.language);
    wxApp::SetInstance(app.release());
}

int Answer(const CommandLineAnswer& answer)
{
    std::cout << answer.output << std::flush;
    std::cerr << answer.error << std::flush;
    return answer.exitCode;
}

}  // namespace

#ifdef _WIN32
namespace {

// A program of the GUI subsystem starts without a console. Given no output of its own (a pipe or
// a file), it answers on the console of the command prompt that started it, if there is one.
void UseParentConsole()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    const char* const* arguments = __argv;
    const CommandLineAnswer answer =
        AnswerCommandLine(std::span(arguments + 1, static_cast<std::size_t>(__argc - 1)));
    if (answer.openWindow) {
        MakeApplication(answer);
        return wxEntry(instance, previous, commandLine, show);
    }
    UseParentConsole();
    return Answer(answer);
}
#else
int main(int argc, char** argv)
{
    const char* const* arguments = argv;
    const CommandLineAnswer answer =
        AnswerCommandLine(std::span(arguments + 1, static_cast<std::size_t>(argc - 1)));
    if (!answer.openWindow)
        return Answer(answer);
    MakeApplication(answer);
    // The toolkit reads no options of ours.
    int toolkitArgc = 1;
    return wxEntry(toolkitArgc, argv);
}
#endif
