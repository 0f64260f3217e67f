#include "tests/app/MainWindowFixture.h"
#include "tests/support/FakeLogindBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The inhibitor locks asked of logind, as "Inhibit what who why mode".
std::vector<std::string> Inhibitions(const Mirlo::Test::CFakeLogindBus& logind)
{
    std::vector<std::string> inhibitions;
    for (const std::string& call : logind.Calls())
        if (call.starts_with("Inhibit "))
            inhibitions.push_back(call);
    return inhibitions;
}

// Points the system bus at an address for the life of the object.
class CSystemBus {
public:
    explicit CSystemBus(const std::string& address)
    {
        if (const char* previous = getenv(kVariable))
            m_previous = previous;
        setenv(kVariable, address.c_str(), 1);
    }
    ~CSystemBus() { setenv(kVariable, m_previous.c_str(), 1); }

private:
    static constexpr char kVariable[] = "DBUS_SYSTEM_BUS_ADDRESS";
    std::string m_previous;
};

}  // namespace

TEST_F(MainWindow, KeepsTheComputerAwakeFromUpdateUntilDone)
{
    Mirlo::Test::CFakeLogindBus logind;
    CSystemBus bus(logind.Address());

    PressUpdate();
    EXPECT_EQ(Inhibitions(logind),
              std::vector<std::string>{"Inhibit sleep:idle Lumaro OS Update Updating the "
                                       "instrument's operating system block"});
    PumpFor(200ms);
    EXPECT_FALSE(logind.Released(0));

    m_window->OnUpdateDone();
    EXPECT_TRUE(PumpUntil([&] { return logind.Released(0); }));
    EXPECT_EQ(Button()->GetLabel(), "Done");
    EXPECT_TRUE(Button()->IsEnabled());

    // The instrument leaves: "Done" becomes a disabled "Send"; when it is back, "Send" starts
    // another update, which takes a new lock.
    m_window->EnableUpdate(false);
    EXPECT_EQ(Button()->GetLabel(), "Send");
    EXPECT_FALSE(Button()->IsEnabled());
    PressUpdate();
    EXPECT_EQ(Inhibitions(logind).size(), 2u);
    PumpFor(200ms);
    EXPECT_FALSE(logind.Released(1));

    // Closing the window lets the computer sleep again.
    m_window->OnUpdateDone();
    Click(Button());
    EXPECT_TRUE(ClosedWithin(2s));
    EXPECT_TRUE(PumpUntil([&] { return logind.Released(1); }));
}
