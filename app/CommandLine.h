#pragma once

#include <span>
#include <string>

// What the program's command line asks for. It takes --help and --version, each alone, and
// --capture with a file and --lang with a language code, once each and in either order, and
// refuses anything else; without arguments, and with --capture or --lang, the program opens its
// window. None of it needs a display: the answer is given before the toolkit starts.
struct CommandLineAnswer {
    bool openWindow = false;
    int exitCode = 0;
    std::string output;  // for standard output
    std::string error;   // for standard error
    // Where the session's USB is recorded; none when empty.
    std::string captureFile;
    // The window's language, one that it speaks; the desktop's when empty.
    std::string language;
};

// arguments: the command line without the program's own name.
CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments);
