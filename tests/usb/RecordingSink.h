#pragma once

#include "usb/platform/MessageWindow.h"

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Mirlo::Test {

// What reached a message window's sink, in order, and whether all of it came on the thread that
// made the sink (the one that runs the event loop).
class CRecordingSink final : public USB::Platform::IMessageSink {
public:
    void OnDeviceChange() override { Record("device change"); }
    void OnSuspend() override
    {
        Record("suspend");
        if (onSuspend)
            onSuspend();
    }
    void OnResume() override { Record("resume"); }
    void OnPostedMessage(uint32_t message, uintptr_t param) override
    {
        Record("message " + std::to_string(message) + " " + std::to_string(param));
    }

    std::vector<std::string> received;
    bool allOnGuiThread = true;
    // Runs within the suspend notice, before the machine would sleep.
    std::function<void()> onSuspend;

private:
    void Record(std::string what)
    {
        received.push_back(std::move(what));
        allOnGuiThread = allOnGuiThread && std::this_thread::get_id() == m_guiThread;
    }

    std::thread::id m_guiThread = std::this_thread::get_id();
};

}  // namespace Mirlo::Test
