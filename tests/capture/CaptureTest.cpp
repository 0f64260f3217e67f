// The capture as the decorator of the USB services writes it, read back: every transfer as a
// request and a completion with the same id, the data that crossed the wire, the arrival of the
// device as a note, and a capture that cannot be written that costs the session nothing.
#include "sim/bus/SimBus.h"
#include "sim/hosted/SimLumaroDevice.h"
#include "tests/support/Frames.h"
#include "tests/usb/SimBusWaits.h"
#include "usb/capture/CaptureWriter.h"
#include "usb/capture/CapturingUSBServices.h"
#include "usb/ids/DeviceIds.h"
#include "usb/pcap/PcapngReader.h"
#include "usb/platform/EventObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using namespace Mirlo::USB;
using namespace Mirlo::USB::Platform;
using Bytes = std::vector<uint8_t>;
using Pcap::CapturedRecord;
using Pcap::TransferKind;

// Frame fields for the query sent and the reply awaited; the reply is checked by its msgId.
constexpr uint32_t kCtrl = 7;
constexpr uint32_t kQryVersion = 0;
constexpr uint32_t kRpyVersion = 1;

// A file of the test's own in the temporary folder, removed afterwards.
class CTemporaryFile {
public:
    // Named after the running test, so each test has a file of its own.
    CTemporaryFile()
        : m_path(std::filesystem::temp_directory_path() /
                 ("lumaro-capture-test-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  ".pcapng"))
    {
    }
    ~CTemporaryFile()
    {
        // Removing through an error code does not throw when no file was ever made, as in the test
        // whose capture cannot be created.
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Reads the whole file into bytes and hands them to the capture reader, whose error and records
// the tests check.
Pcap::CaptureContents ReadFile(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    const Bytes bytes(std::istreambuf_iterator<char>(stream), {});
    return Pcap::ReadCapture(bytes);
}

TEST(Capture, RecordsEveryTransferAsARequestAndItsCompletion)
{
    const CTemporaryFile temporary;
    const auto& file = temporary.Path();
    const Bytes query = Mirlo::Test::MakeFrame(kCtrl, 0, kQryVersion);
    Bytes answer;
    {
        CSimBus bus;
        bus.Plug(std::make_shared<CSimLumaroDevice>(), Ids::kWinUsbInterfaceClass);
        auto writer = std::make_shared<Capture::CCaptureWriter>(file);
        Capture::CCapturingUSBServices services(bus, writer);
        ASSERT_TRUE(Mirlo::Test::WaitForInterfaces(services, Ids::kWinUsbInterfaceClass, 1));
        const auto paths = services.EnumerateInterfaces(Ids::kWinUsbInterfaceClass).paths;
        OpenResult opened = services.OpenInterface(paths.at(0));
        ASSERT_TRUE(opened.handle);
        IInterfaceHandle& handle = *opened.handle;
        ASSERT_EQ(handle.QueryPipes().pipes.size(), 3u);
        // Eighteen bytes are asked for, so the setup record and its completion can be checked
        // against that length.
        Bytes device(18);
        ASSERT_EQ(handle.GetDescriptor(kDeviceDescriptorType, 0, 0, device).bytes, 18u);
        ASSERT_EQ(handle.WritePipe(CSimLumaroDevice::kBulkOut, query).bytes, query.size());
        CEventObject readDone(CEventObject::ResetMode::Manual);
        const auto read = handle.CreateTransfer(readDone);
        // Room for 64 bytes, then cut to the count that the completed read reports.
        answer.resize(64);
        ASSERT_EQ(read->Read(CSimLumaroDevice::kBulkIn, answer), 0);
        answer.resize(Mirlo::Test::WaitForCompletion(readDone, *read).bytes);
    }
    const auto reply = Mirlo::Test::SplitFrame(answer);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->msgId, kRpyVersion);

    const Pcap::CaptureContents capture = ReadFile(file);
    ASSERT_EQ(capture.error, "");
    const auto& records = capture.records;
    // The descriptor's setup, its completion; the frame and its completion; the read's request
    // and its completion.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].comment, "device 1 arrived");
    std::map<uint64_t, int> requests;
    for (const CapturedRecord& record : records) {
        EXPECT_EQ(record.header.bus, 1);
        EXPECT_EQ(record.header.device, 1);
        EXPECT_EQ(record.header.status, Pcap::kStatusSuccess);
        // A request adds 10 and a completion adds 1, so only one of each gives 11: a request never
        // completed gives 10, two completions give 2.
        requests[record.header.requestId] += record.header.IsCompletion() ? 1 : 10;
    }
    EXPECT_TRUE(std::ranges::all_of(requests, [](const auto& ids) { return ids.second == 11; }));

    EXPECT_EQ(records[0].header.transfer, TransferKind::Control);
    EXPECT_EQ(records[0].header.stage, Pcap::ControlStage::Setup);
    // The eight setup bytes of the standard device descriptor request, ending in the length of 18
    // asked for.
    EXPECT_EQ(records[0].data, (Bytes{0x80, 6, 0, 1, 0, 0, 18, 0}));
    EXPECT_EQ(records[1].header.stage, Pcap::ControlStage::Complete);
    EXPECT_EQ(records[1].data.size(), 18u);

    EXPECT_EQ(records[2].header.transfer, TransferKind::Bulk);
    EXPECT_EQ(records[2].header.endpoint, CSimLumaroDevice::kBulkOut);
    EXPECT_EQ(records[2].data, query);
    // The write's completion and the read's request carry no data; only the written frame and the
    // read's completion do.
    EXPECT_TRUE(records[3].data.empty());
    EXPECT_TRUE(records[4].data.empty());
    EXPECT_EQ(records[5].header.endpoint, CSimLumaroDevice::kBulkIn);
    EXPECT_EQ(records[5].data, answer);
    // Records come out in the order their timestamps give.
    EXPECT_TRUE(std::ranges::is_sorted(records, {}, &CapturedRecord::timestamp));
}

TEST(Capture, OneThatCannotBeWrittenSaysSoOnceAndTakesRecordsAllTheSame)
{
    const CTemporaryFile temporary;
    // The folder does not exist, so the file cannot be created, but the writer still takes the
    // note and the record.
    Capture::CCaptureWriter writer(temporary.Path() / "no such folder" / "session.pcapng");
    Pcap::UsbPcapHeader header;
    header.dataLength = 3;
    writer.Note("device 1 arrived");
    writer.Record(header, Bytes{1, 2, 3});

    // The trouble is told once: a second take is empty.
    EXPECT_EQ(writer.TakeTrouble(), "the capture file could not be created");
    EXPECT_EQ(writer.TakeTrouble(), "");
}

}  // namespace
