#include <gtest/gtest.h>
#include <wx/init.h>

// The USB layer delivers its events through the toolkit's pending-event queue, which needs the
// console application object that wxInitializer provides. No display is involved.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
