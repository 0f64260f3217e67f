#include "tests/app/GuiTestMain.h"
#include "tests/e2e/UpdaterTestApp.h"

// The tests start the main window as the program's start-up does, once or more per test.
int main(int argc, char** argv)
{
    return RunGuiTests(argc, argv, [] { return new CUpdaterTestApp; });
}
