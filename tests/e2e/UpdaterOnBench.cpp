/*
 * Drives the updater end to end on the demo bench. A global event filter counts port, device and
 * timer events before any handler runs, and a watcher records what the window shows. StartCarrying
 * registers the package resource, makes a bench for the scenario and, unless the test gave one, a
 * driver store. StartAgain then points the application at them and shows a new window, held by a
 * weak reference. Each wait pumps events until its condition holds or its limit passes.
 */
#include "tests/e2e/UpdaterOnBench.h"

#include "usb/PortUSB.h"
#include "usb/PortUSBEvents.h"
#include "usb/USBEvents.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <iterator>

const std::vector<uint8_t>& UpdaterTest::CarriedPackage()
{
    // Read once, on the first call, and kept for the process; a missing file gives an empty
    // vector, which Start refuses.
    static const std::vector<uint8_t> package = [] {
        std::ifstream file(LUMARO_OS_PACKAGE, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }();
    return package;
}

void CWindowLog::OnStatusText(const wxString& text)
{
    statuses.push_back(text.utf8_string());
    if (onStatus)
        onStatus(statuses.back());
}

CWindowEventCount::CWindowEventCount()
{
    // As a global filter it sees every event before any handler does; the destructor removes it
    // again.
    wxEvtHandler::AddFilter(this);
}

CWindowEventCount::~CWindowEventCount()
{
    wxEvtHandler::RemoveFilter(this);
}

int CWindowEventCount::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // A startup-timer id alone is not enough: the timer's owner must also be an image transfer
    // frame.
    if (type == Mirlo::Port::EVT_PORT_ACCESS_DENIED)
        ++accessDenied;
    else if (type == Mirlo::USB::EVT_USB_DEVICE_ARRIVED)
        ++devicesArrived;
    else if (type == Mirlo::USB::EVT_USB_DEVICE_REMOVED)
        ++devicesRemoved;
    else if (type == Mirlo::Port::EVT_PORT_OPENED)
        ++portsOpened;
    else if (type == wxEVT_TIMER && event.GetId() == Mirlo::Port::CPortUSB::kRetryTimerId)
        ++portRetries;
    else if (type == wxEVT_TIMER && event.GetId() == CImageTransferFrame::kStartupTimerId &&
             dynamic_cast<CImageTransferFrame*>(
                 static_cast<wxTimerEvent&>(event).GetTimer().GetOwner()) != nullptr)
        ++startupChecks;
    // Event_Skip lets each event go on to its normal handling; the filter only counts.
    return Event_Skip;
}

UpdaterTest::~UpdaterTest()
{
    // The window goes first, while the pointers it may use still point at this fixture's objects;
    // then the app forgets them.
    Close();
    app.bench = nullptr;
    app.watcher = nullptr;
    app.drivers = nullptr;
    app.launcher = nullptr;
    app.usbLimits = {};
}

void UpdaterTest::Start(const std::string& scenario, bool carriesPackage)
{
    ASSERT_FALSE(CarriedPackage().empty()) << LUMARO_OS_PACKAGE;
    StartCarrying(scenario, carriesPackage ? CarriedPackage() : std::span<const uint8_t>());
}

void UpdaterTest::StartCarrying(const std::string& scenario, std::span<const uint8_t> carried)
{
    // The old window must go before its package registration is dropped; an empty span leaves no
    // package registered.
    Close();
    package.reset();
    if (!carried.empty())
        package.emplace(std::initializer_list<Mirlo::Resources::Blob>{
            {CImageTransferFrame::kPackageResourceType, CImageTransferFrame::kPackageResourceId,
             carried.data(), carried.data() + carried.size()}});
    bench = std::make_unique<CDemoBench>(*DemoLumaro(scenario, timing));
    if (!drivers)
        drivers.emplace(true);
    StartAgain();
}

void UpdaterTest::StartAgain()
{
    Close();
    app.bench = bench.get();
    app.watcher = &log;
    app.drivers = &*drivers;
    if (!app.launcher)
        app.launcher = &*drivers;
    app.ShowMainWindow();
    // The weak reference becomes null when the frame is destroyed, which Close and CloseWithin
    // wait for.
    window = app.lastWindow;
}

void UpdaterTest::Close()
{
    if (!window)
        return;
    // Destroy is deferred to the event loop, so the pump runs until the reference clears.
    window->Destroy();
    EXPECT_TRUE(PumpUntil([&] { return !window; }));
}

bool UpdaterTest::CloseWithin(std::chrono::milliseconds time)
{
    window->Close();
    return PumpUntil([&] { return !window; }, time);
}

bool UpdaterTest::WaitForStatus(const std::string& text, std::chrono::milliseconds limit)
{
    return PumpUntil([&] { return std::ranges::find(log.statuses, text) != log.statuses.end(); },
                     limit);
}

// The count is taken by reference, so the predicate reads the counter live as the filter raises
// it.
bool UpdaterTest::WaitForMore(const int& count, int than, std::chrono::milliseconds limit)
{
    return PumpUntil([&] { return count > than; }, limit);
}

bool UpdaterTest::WaitUntilUpdateEnabled()
{
    return PumpUntil([&] { return window && Button()->IsEnabled(); }, kUpdateLimit);
}

void UpdaterTest::PressUpdate()
{
    ASSERT_TRUE(WaitUntilUpdateEnabled());
    // The window is shown first so the synthesized click lands on it; the button going disabled
    // shows it was taken.
    ShowOnScreen(window);
    Click(Button());
    ASSERT_TRUE(PumpUntil([&] { return !Button()->IsEnabled(); })) << "the press did not arrive";
}

bool UpdaterTest::Update()
{
    PressUpdate();
    return PumpUntil([&] { return !window->IsUpdateInProgress(); }, kUpdateLimit);
}

void UpdaterTest::PlugIn()
{
    bench->GetLumaro().Inspect([](Sim::CSimLumaro& lumaro) { lumaro.PlugIn(); });
}

void UpdaterTest::Unplug()
{
    bench->GetLumaro().Inspect([](Sim::CSimLumaro& lumaro) { lumaro.Unplug(); });
}

template <class Result>
Result UpdaterTest::Inspect(const std::function<Result(const Sim::CSimLumaro&)>& look)
{
    Result result{};
    bench->GetLumaro().Inspect([&](Sim::CSimLumaro& lumaro) { result = look(lumaro); });
    return result;
}

Sim::FirmwareVersion UpdaterTest::InstalledOs()
{
    return Inspect<Sim::FirmwareVersion>(
        [](const Sim::CSimLumaro& lumaro) { return lumaro.GetInstalledOs(); });
}

bool UpdaterTest::DisplayEnded()
{
    return Inspect<bool>([](const Sim::CSimLumaro& lumaro) { return lumaro.GetDisplay().ended; });
}

void UpdaterTest::Reconnect()
{
    // The count before unplugging, so only this removal ends the wait; plugging in again waits for
    // it.
    const int removals = seen.devicesRemoved;
    Unplug();
    ASSERT_TRUE(WaitForMore(seen.devicesRemoved, removals));
    PlugIn();
}

uint8_t UpdaterTest::RunMode()
{
    return Inspect<uint8_t>([](const Sim::CSimLumaro& lumaro) { return lumaro.GetRunMode(); });
}

uint32_t UpdaterTest::Reboots()
{
    return Inspect<uint32_t>([](const Sim::CSimLumaro& lumaro) { return lumaro.GetRebootCount(); });
}

wxString UpdaterTest::OSLabel() const
{
    return dynamic_cast<wxStaticText*>(window->FindWindow(XRCID("ID_OS_STATIC_TEXT")))->GetLabel();
}

int UpdaterTest::ProgressBar() const
{
    return dynamic_cast<wxGauge*>(window->FindWindow(XRCID("ID_PROGRESS_BAR")))->GetValue();
}
