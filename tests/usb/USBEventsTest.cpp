/*
 * Checks the USB event classes: the ten event types are distinct, a fresh event holds the defaults
 * of an unfilled transfer, and slot numbers read correctly. It also checks that cloning keeps
 * class and every field, that I/O event bytes are a private copy, and that static event-table
 * entries deliver each event with its own class. Sample events and the field-by-field comparison
 * come from SampleEvents.h.
 */
#include "SampleEvents.h"

#include "usb/USBEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

using namespace Mirlo::USB;
using Mirlo::Test::ExpectSameEvent;
using Mirlo::Test::MakeSampleEvents;
using Mirlo::Test::SampleBytes;

TEST(USBEventTypes, AreDistinctRunTimeTypes)
{
    const std::array<wxEventType, 10> types{EVT_USB_DEVICE_ARRIVED,   EVT_USB_DEVICE_REMOVED,
                                            EVT_USB_DEVICE_BUSY,      EVT_USB_FACTORY_ERROR,
                                            EVT_USB_STREAM_OPENED,    EVT_USB_STREAM_CLOSED,
                                            EVT_USB_STREAM_ERROR,     EVT_USB_STREAM_DATA,
                                            EVT_USB_STREAM_INTERRUPT, EVT_USB_STREAM_WRITTEN};
    // A set keeps one of each value, so its size matches the array's ten only if no two types are
    // equal; none may equal wxEVT_NULL either.
    const std::set<wxEventType> distinct(types.begin(), types.end());
    EXPECT_EQ(distinct.size(), types.size());
    EXPECT_EQ(distinct.count(wxEVT_NULL), 0u);
}

TEST(USBEventDefaults, MatchAnUnfilledTransfer)
{
    // Built with NoSlot and id -1 and nothing else, so every getter must read as empty or zero,
    // with sequence -1.
    const CIOEvent event(EVT_USB_STREAM_WRITTEN, NoSlot, -1);
    EXPECT_EQ(event.GetResult(), USBResult{});
    EXPECT_EQ(event.GetData(), nullptr);
    EXPECT_EQ(event.GetSize(), 0u);
    EXPECT_EQ(event.GetTag(), 0u);
    EXPECT_EQ(event.GetSequence(), -1);
    EXPECT_EQ(event.GetSource(), nullptr);
    EXPECT_EQ(event.GetSourceGeneration(), 0u);
    EXPECT_TRUE(event.GetText().empty());
}

TEST(USBEventSlot, NoSlotReadsAsNoneFromEitherSender)
{
    EXPECT_FALSE(CEvent(EVT_USB_FACTORY_ERROR, NoSlot, -1).HasSlot());
    // A -1 passed as the slot reads as no slot, just like NoSlot, while 0 and 19 are real slots.
    EXPECT_FALSE(CEvent(EVT_USB_FACTORY_ERROR, -1, -1).HasSlot());
    EXPECT_TRUE(CEvent(EVT_USB_DEVICE_ARRIVED, 0, -1).HasSlot());
    EXPECT_TRUE(CEvent(EVT_USB_DEVICE_ARRIVED, 19, -1).HasSlot());
}

TEST(USBEventClone, KeepsClassAndEveryField)
{
    for (const auto& original : MakeSampleEvents(-1)) {
        // The trace names the dynamic class, so a failure shows which event type lost a field.
        SCOPED_TRACE(typeid(*original).name());
        const std::unique_ptr<wxEvent> clone(original->Clone());
        ExpectSameEvent(*original, *clone);
    }
}

TEST(USBEventClone, IOEventBytesOutliveTheOriginal)
{
    auto original = std::make_unique<CIOEvent>(EVT_USB_STREAM_DATA, 0, -1);
    original->SetData(SampleBytes().data(), SampleBytes().size());
    const std::unique_ptr<wxEvent> clone(original->Clone());
    // Destroying the original first shows that the clone's bytes are its own.
    original.reset();

    const auto& copy = static_cast<const CIOEvent&>(*clone);
    ASSERT_EQ(copy.GetSize(), SampleBytes().size());
    EXPECT_EQ(std::vector<uint8_t>(copy.GetData(), copy.GetData() + copy.GetSize()), SampleBytes());
}

struct DataCase {
    const char* name;
    bool withBytes;
    uint64_t count;
    // Whether the event is expected to hold bytes after SetData.
    bool keepsData;
};

// The size is always kept as given, but bytes are kept only when the pointer is non-null and the
// count non-zero, so a null pointer with 5 reads as size 5 and no data.
const DataCase kDataCases[] = {
    {"bytes", true, 4, true},
    {"no bytes", false, 0, false},
    {"null pointer with a count", false, 5, false},
    {"bytes with a zero count", true, 0, false},
};

TEST(IOEventData, IsAPrivateCopyOrNoneWithTheGivenSize)
{
    for (const DataCase& c : kDataCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> source{1, 2, 3, 4};
        CIOEvent event(EVT_USB_STREAM_INTERRUPT, 0, -1);
        // Gives the event bytes first, so each case also shows the second call replacing them,
        // down to no data.
        event.SetData(SampleBytes().data(), SampleBytes().size());  // replaced below
        event.SetData(c.withBytes ? source.data() : nullptr, c.count);
        // Overwriting the source after SetData shows the event kept its own copy of 1, 2, 3, 4.
        source.assign(source.size(), 0xEE);

        EXPECT_EQ(event.GetSize(), c.count);
        if (c.keepsData) {
            ASSERT_NE(event.GetData(), nullptr);
            EXPECT_EQ(std::vector<uint8_t>(event.GetData(), event.GetData() + event.GetSize()),
                      (std::vector<uint8_t>{1, 2, 3, 4}));
        } else {
            EXPECT_EQ(event.GetData(), nullptr);
        }
        const std::unique_ptr<wxEvent> clone(event.Clone());
        ExpectSameEvent(event, *clone);
    }
}

TEST(IOEventData, SettingItsOwnBytesAgainKeepsThem)
{
    CIOEvent event(EVT_USB_STREAM_DATA, 0, -1);
    event.SetData(SampleBytes().data(), SampleBytes().size());
    // Passes the event its own buffer, and the bytes must still be there afterwards.
    event.SetData(event.GetData(), event.GetSize());
    ASSERT_NE(event.GetData(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(event.GetData(), event.GetData() + event.GetSize()),
              SampleBytes());
}

// The static event-table entries reach the handler with the event's own class.
class TableHandler : public wxEvtHandler {
public:
    std::vector<std::string> calls;

private:
    void OnBusy(CEvent& event) { calls.push_back("busy " + event.GetText()); }
    void OnError(CResultEvent& event)
    {
        calls.push_back("error " + GetResultText(event.GetResult()));
    }
    void OnData(CIOEvent& event) { calls.push_back("data " + std::to_string(event.GetSize())); }

    wxDECLARE_EVENT_TABLE();
};

// Each MIRLO macro binds an event type to a handler that takes the matching event class.
wxBEGIN_EVENT_TABLE(TableHandler, wxEvtHandler)
    EVT_MIRLO_USB_EVENT(EVT_USB_DEVICE_BUSY, TableHandler::OnBusy)
    EVT_MIRLO_USB_RESULT_EVENT(EVT_USB_STREAM_ERROR, TableHandler::OnError)
    EVT_MIRLO_USB_IO_EVENT(EVT_USB_STREAM_DATA, TableHandler::OnData)
wxEND_EVENT_TABLE()

TEST(USBEventTable, EntriesCallHandlersWithTheirEventClass)
{
    TableHandler handler;
    for (const auto& event : MakeSampleEvents(-1)) {
        // Every sample event must be reported as handled.
        EXPECT_TRUE(handler.ProcessEvent(*event));
    }
    // The calls come in the order of the samples: the busy event's text, the error's result text
    // and the data event's size of 9.
    EXPECT_EQ(handler.calls,
              (std::vector<std::string>{
                  "busy Device already opened by another application",
                  "error " + GetResultText({USBResultCode::PostMessageFailed, 1400}), "data 9"}));
}

}  // namespace
