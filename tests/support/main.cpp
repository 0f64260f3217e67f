#include <gtest/gtest.h>
#include <wx/init.h>

// Protocol clients take their time-outs from wxTimer and their port's news from the toolkit's
// event queue; both need the console application object that wxInitializer sets up. No display
// is involved.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    return RUN_ALL_TESTS();
}
