/*
 * Test fixtures for checking that a copied USB event matches its original. MakeSampleEvents builds
 * one plain CEvent, one CResultEvent and one CIOEvent, each with its fields set. A test makes a
 * copy of each event and passes the pair to ExpectSameEvent. ExpectSameEvent compares the class
 * first, then the fields common to all events, then the fields of whichever subclass the original
 * turns out to be. FakeStream and SampleBytes give every call the same pointer and the same bytes,
 * so an original and its copy can be compared directly.
 */
#pragma once

#include "usb/USBEvents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Mirlo::Test {

// Events only carry the sending stream's address and never follow it, so any address will do.
inline USB::CStreamDuplex* FakeStream()
{
    // The static buffer gives every call the same address, so GetSource compares equal between an
    // original and its copy. The buffer is never read as a stream.
    alignas(64) static unsigned char stream[64];
    return reinterpret_cast<USB::CStreamDuplex*>(stream);
}

inline const std::vector<uint8_t>& SampleBytes()
{
    // Being static, the buffer lives for the whole test run, so the pointer passed to SetData
    // below stays valid for as long as any event exists.
    static const std::vector<uint8_t> bytes{0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x07, 0xFF};
    return bytes;
}

// One event of each class, every field away from its default.
inline std::vector<std::unique_ptr<USB::CEvent>> MakeSampleEvents(int id)
{
    using namespace USB;
    std::vector<std::unique_ptr<CEvent>> events;

    // NoSlot here, while the other two events use slots 3 and 19, so the slot check in
    // ExpectSameEvent can tell the events apart.
    auto busy = std::make_unique<CEvent>(EVT_USB_DEVICE_BUSY, NoSlot, id,
                                         "Device already opened by another application");
    busy->SetSource(FakeStream(), 1);
    events.push_back(std::move(busy));

    auto error = std::make_unique<CResultEvent>(EVT_USB_STREAM_ERROR, 3, id);
    error->SetResult({USBResultCode::PostMessageFailed, 1400});
    error->SetSource(FakeStream(), 0xFFFFFFFFFFFFFFFF);
    events.push_back(std::move(error));

    auto data = std::make_unique<CIOEvent>(EVT_USB_STREAM_DATA, 19, id);
    data->SetResult({USBResultCode::Success, 0});
    data->SetData(SampleBytes().data(), SampleBytes().size());
    data->SetTag(0x1122334455667788);
    data->SetSequence(2147483645);
    data->SetSource(FakeStream(), 0x8000000000000001);
    events.push_back(std::move(data));

    return events;
}

// The copy has the original's class and every one of its fields, and its own bytes.
inline void ExpectSameEvent(const USB::CEvent& original, const wxEvent& copy)
{
    using namespace USB;
    // ASSERT returns at once when the classes differ, so the static_casts below only run on a copy
    // of the original's own class.
    ASSERT_EQ(typeid(copy), typeid(original));
    const auto& event = static_cast<const CEvent&>(copy);
    EXPECT_EQ(event.GetEventType(), original.GetEventType());
    EXPECT_EQ(event.GetId(), original.GetId());
    EXPECT_EQ(event.GetSlot(), original.GetSlot());
    EXPECT_EQ(event.GetSource(), original.GetSource());
    EXPECT_EQ(event.GetSourceGeneration(), original.GetSourceGeneration());
    EXPECT_EQ(event.GetText(), original.GetText());
    // The original's dynamic class decides which extra fields get compared. Since the typeid check
    // passed, the copy has that same class.
    if (const auto* result = dynamic_cast<const CResultEvent*>(&original)) {
        EXPECT_EQ(static_cast<const CResultEvent&>(copy).GetResult(), result->GetResult());
    }
    if (const auto* io = dynamic_cast<const CIOEvent*>(&original)) {
        const auto& ioCopy = static_cast<const CIOEvent&>(copy);
        EXPECT_EQ(ioCopy.GetSize(), io->GetSize());
        EXPECT_EQ(ioCopy.GetTag(), io->GetTag());
        EXPECT_EQ(ioCopy.GetSequence(), io->GetSequence());
        // Both pointers must be null or both non-null before the byte ranges are built from them.
        ASSERT_EQ(ioCopy.GetData() == nullptr, io->GetData() == nullptr);
        if (io->GetData() != nullptr) {
            // A different pointer shows the copy owns its bytes rather than sharing the original's
            // buffer.
            EXPECT_NE(ioCopy.GetData(), io->GetData());
            EXPECT_EQ(std::vector<uint8_t>(ioCopy.GetData(), ioCopy.GetData() + ioCopy.GetSize()),
                      std::vector<uint8_t>(io->GetData(), io->GetData() + io->GetSize()));
        }
    }
}

}  // namespace Mirlo::Test
