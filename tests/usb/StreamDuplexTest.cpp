#include "sim/bus/SimBus.h"
#include "testkit/EventLoop.h"
#include "usb/Factory.h"
#include "usb/StreamDuplex.h"
#include "usb/USBEvents.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace Mirlo::USB;
using Mirlo::Test::PumpEventsUntil;

// A port replaces its stream by a new one that the allocator may well put where the old one was,
// while the old one's news is still queued for the port.
TEST(StreamDuplex, TellsItsOwnEventsFromThoseOfAPredecessorAtTheSameAddress)
{
    Platform::CSimBus bus;
    wxEvtHandler window;
    CFactory factory(&window, -1, bus);
    wxEvtHandler port;
    std::vector<std::unique_ptr<wxEvent>> queued;  // what the streams sent to the port, in order
    port.Bind(EVT_USB_STREAM_ERROR,
              [&queued](CResultEvent& event) { queued.emplace_back(event.Clone()); });

    alignas(CStreamDuplex) std::byte place[sizeof(CStreamDuplex)];
    auto* stream = new (place) CStreamDuplex(factory, USBDeviceFilter{}, &port, -1);
    stream->OnStreamError({USBResultCode::BulkReadFailed, 0});
    stream->~CStreamDuplex();
    stream = new (place) CStreamDuplex(factory, USBDeviceFilter{}, &port, -1);
    stream->OnStreamError({USBResultCode::BulkWriteFailed, 0});
    ASSERT_TRUE(PumpEventsUntil([&queued] { return queued.size() == 2; }));

    const auto& predecessors = static_cast<const CEvent&>(*queued[0]);
    const auto& own = static_cast<const CEvent&>(*queued[1]);
    ASSERT_EQ(predecessors.GetSource(), stream);
    EXPECT_FALSE(stream->IsSourceOf(predecessors));
    EXPECT_TRUE(stream->IsSourceOf(own));
    EXPECT_FALSE(stream->IsSourceOf(CEvent(EVT_USB_DEVICE_ARRIVED, 0, -1))) << "a factory's event";
    stream->~CStreamDuplex();
}

}  // namespace
