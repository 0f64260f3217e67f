// The older drivers' devices through the capturing services: the manager's driver path works as
// on the bare bus, and its file reads and writes reach the capture, each completion taken off the
// completion queue.
#include "tests/usb/DriverPathFixture.h"
#include "usb/capture/CaptureWriter.h"
#include "usb/capture/CapturingFileTransfer.h"
#include "usb/capture/CapturingUSBServices.h"
#include "usb/pcap/PcapngReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Mirlo::Test {
namespace {

using USB::Capture::CCapturingFileTransfer;
using USB::Pcap::CapturedRecord;

const std::filesystem::path& CaptureFile()
{
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "lumaro-driver-path-capture.pcapng";
    return file;
}

class CapturedDriverPathTest : public DriverPathTest {
protected:
    CapturedDriverPathTest()
        : DriverPathTest([](USB::Platform::CSimBus& simBus) {
            return std::make_unique<USB::Capture::CCapturingUSBServices>(
                simBus, std::make_shared<USB::Capture::CCaptureWriter>(CaptureFile()));
        })
    {
    }
    ~CapturedDriverPathTest() override
    {
        std::error_code ignored;
        std::filesystem::remove(CaptureFile(), ignored);
    }

    // What the capture holds on the disk so far: it writes a moment after the transfers.
    static std::vector<CapturedRecord> Records()
    {
        std::ifstream stream(CaptureFile(), std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(stream), {});
        return USB::Pcap::ReadCapture(bytes).records;
    }
};

TEST_F(CapturedDriverPathTest, FileReadsAndWritesGoIntoTheCapture)
{
    ExpectCtrlFramesBothWaysAndEventRecords();

    const USB::WakeFrame query;
    const std::vector<uint8_t> frame(query.Data(), query.Data() + query.Size());
    const auto written = [&frame](const CapturedRecord& record) {
        return record.header.endpoint == CCapturingFileTransfer::kWritePipe &&
               !record.header.IsCompletion() && record.data == frame;
    };
    const auto answered = [](const CapturedRecord& record) {
        return record.header.endpoint == CCapturingFileTransfer::kReadPipe &&
               record.header.IsCompletion() && USB::WakeFrame::IsAnswer(record.data);
    };
    // The wake frame that opens the session, the asynchronous write and the blocking one, each
    // answered.
    constexpr int kFrames = 3;
    std::vector<CapturedRecord> records;
    ASSERT_TRUE(PumpEventsUntil([&] {
        records = Records();
        return std::ranges::count_if(records, answered) == kFrames;
    }));
    EXPECT_EQ(std::ranges::count_if(records, written), kFrames);
    for (const CapturedRecord& request : records) {
        if (!written(request))
            continue;
        EXPECT_EQ(std::ranges::count_if(records,
                                        [&request](const CapturedRecord& record) {
                                            return record.header.IsCompletion() &&
                                                   record.header.requestId ==
                                                       request.header.requestId;
                                        }),
                  1);
    }
}

}  // namespace
}  // namespace Mirlo::Test
