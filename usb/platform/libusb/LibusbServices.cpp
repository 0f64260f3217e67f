/*
 * Provides the libusb services. Enumeration and open each take a fresh device list and look for
 * the instrument interface on every device from its descriptors. The constructor routes libusb
 * hotplug notices and the sleep watcher's suspend and resume into the shared window list, which
 * relays them to every message window. Handles share the context and the claimed interface, so
 * they keep working after the services are gone.
 */
#include "usb/platform/libusb/LibusbServices.h"

#include "usb/ids/DeviceIds.h"
#include "usb/platform/libusb/ClaimedInterface.h"
#include "usb/platform/libusb/InstrumentInterface.h"
#include "usb/platform/libusb/LibusbContext.h"
#include "usb/platform/libusb/LibusbErrors.h"
#include "usb/platform/libusb/LibusbInterfaceHandle.h"
#include "usb/platform/libusb/LibusbMessageWindow.h"
#include "usb/platform/libusb/SleepWatcher.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace Mirlo::USB::Platform {

using namespace LibusbDetail;

namespace {

// Only the udev rule gives the user at the seat the device node: the package brings it, and so
// does the driver that the program offers when the computer has none.
constexpr char kAccessRuleExplanation[] =
    "The instrument's access rule is missing: install the lumaro-update package or accept "
    "this program's driver offer, then plug the instrument in again.";

// Class GUIDs compare without regard to case, as the system compares them.
bool IsInstrumentClass(std::string_view interfaceClass)
{
    // ranges::equal also requires equal lengths, so a mere prefix of the class string does not
    // match.
    return std::ranges::equal(interfaceClass, Ids::kWinUsbInterfaceClass, [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

// The devices present now, freed (and unreferenced) with the list.
class CDeviceList {
public:
    // A negative count is a libusb error; the list pointer is then cleared so the destructor frees
    // nothing.
    explicit CDeviceList(libusb_context* context)
    {
        const ssize_t count = libusb_get_device_list(context, &m_list);
        if (count < 0) {
            m_list = nullptr;
            m_error = ErrorNumber(static_cast<int>(count));
        } else {
            m_count = static_cast<std::size_t>(count);
        }
    }
    ~CDeviceList()
    {
        // The 1 unreferences each device with the list, so devices from Devices() are valid only
        // while the list lives.
        if (m_list != nullptr)
            libusb_free_device_list(m_list, 1);
    }

    CDeviceList(const CDeviceList&) = delete;
    CDeviceList& operator=(const CDeviceList&) = delete;

    int32_t Error() const { return m_error; }
    std::span<libusb_device*> Devices() const { return {m_list, m_count}; }

private:
    libusb_device** m_list = nullptr;
    std::size_t m_count = 0;
    int32_t m_error = 0;
};

}  // namespace

CLibusbServices::CLibusbServices()
    : m_windows(std::make_shared<CWindowList>())
    , m_context(std::make_shared<CLibusbContext>())
{
    // Each lambda captures the window list's shared pointer, so a notice still finds the list
    // after the services are gone, while a handle keeps the context alive.
    m_context->WatchDeviceChanges(
        Ids::kVendorId, [windows = m_windows] { windows->Broadcast(Broadcast::DeviceChange); });
    m_sleep = std::make_unique<CSleepWatcher>(
        [windows = m_windows](Broadcast broadcast, const std::shared_ptr<void>& sleepDelay) {
            windows->Broadcast(broadcast, sleepDelay);
        });
}

CLibusbServices::~CLibusbServices() = default;

InterfaceList CLibusbServices::EnumerateInterfaces(std::string_view interfaceClass)
{
    InterfaceList list;
    // Any other class, such as the older drivers' ones, gives an empty list with no error.
    if (!IsInstrumentClass(interfaceClass))
        return list;
    if (m_context->Get() == nullptr) {
        list.classError = m_context->StartError();
        return list;
    }
    const CDeviceList present(m_context->Get());
    if (present.Error() != 0) {
        list.classError = present.Error();
        return list;
    }
    for (libusb_device* device : present.Devices()) {
        const InterfaceLookup lookup = FindInstrumentInterface(device);
        // A device whose descriptors cannot be read is skipped with its error recorded, and the
        // loop goes on.
        if (lookup.systemError != 0)
            list.skippedErrors.push_back(lookup.systemError);
        else if (lookup.found)
            list.paths.push_back(lookup.found->path);
    }
    return list;
}

OpenResult CLibusbServices::OpenInterface(const std::string& path)
{
    if (m_context->Get() == nullptr)
        return {OpenStatus::Failed, m_context->StartError()};
    const CDeviceList present(m_context->Get());
    if (present.Error() != 0)
        return {OpenStatus::Failed, present.Error()};

    for (libusb_device* device : present.Devices()) {
        const InterfaceLookup lookup = FindInstrumentInterface(device);
        // The path is matched against a freshly taken device list, so a stale path simply finds
        // nothing.
        if (!lookup.found || lookup.found->path != path)
            continue;
        libusb_device_handle* handle = nullptr;
        if (const int error = libusb_open(device, &handle)) {
            // Only a denied device node carries the access-rule explanation; any other open
            // failure is a plain Failed.
            if (error == LIBUSB_ERROR_ACCESS)
                return {OpenStatus::PermissionDenied, ErrorNumber(error), kAccessRuleExplanation};
            return {OpenStatus::Failed, ErrorNumber(error)};
        }
        const InstrumentInterface& interface = *lookup.found;
        if (const int error = libusb_claim_interface(handle, interface.interfaceNumber)) {
            // The handle is closed on a failed claim, and a claim held elsewhere reports Busy.
            libusb_close(handle);
            return {error == LIBUSB_ERROR_BUSY ? OpenStatus::Busy : OpenStatus::Failed,
                    ErrorNumber(error)};
        }
        auto claimed =
            std::make_shared<CClaimedInterface>(handle, interface.interfaceNumber, interface.pipes);
        return {OpenStatus::Opened,
                0,
                {},
                std::make_unique<CLibusbInterfaceHandle>(m_context, std::move(claimed))};
    }
    // Reached when no present device has an instrument interface with this path, for example after
    // the device was unplugged.
    return {OpenStatus::Failed, ENOENT};
}

std::unique_ptr<IMessageWindow> CLibusbServices::CreateMessageWindow(IMessageSink& sink)
{
    return std::make_unique<CLibusbMessageWindow>(m_windows, sink);
}

}  // namespace Mirlo::USB::Platform
