#pragma once

#include "protocol/ctrl/CtrlBase.h"
#include "update/ITFinish.h"
#include "update/Progress.h"
#include "update/TimeoutHandler.h"
#include "update/UpdateDoneSink.h"
#include "update/UpdateJournal.h"
#include "usb/instrumentport/InstrumentPort.h"

#include <wx/string.h>
#include <wx/translation.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CITProtocol;

// Drives one operating-system update of the instrument, from the press of Update to the
// verified reboot. It is the Ctrl client of the instrument's port: when the instrument connects
// it reads the versions of its firmware components; on StartUpdate it reboots the instrument
// into its update firmware, asks which protocols it speaks, lets an image-transfer client move
// the package, reboots it into its operating system and checks the version that comes back.
// Everything the user sees goes through IProgress; a verified update is announced to the
// application object, the engine's IUpdateDoneSink.
//
// All of it runs on the GUI thread. A failure ends in kFailed with one message; nothing is
// retried. Leaving kFailed takes a disconnection followed by a new connection.
//
// The engine registers itself on the port when made and unregisters when destroyed; it must be
// destroyed before the port.
class CUpdateEngine : public Kesta::Protocol::Ctrl::CCtrlBase,
                      public IITFinish,
                      public Mirlo::Port::CTimeoutHandler {
public:
    // The numbers appear in the "State seems broken" messages; 2, 3, 4, 15 and 16 are unused.
    enum State : int {
        kIdle = 0,
        kFailed = 1,
        kQueryBootVersion = 5,
        kQueryUpdateVersion = 6,
        kQueryOSVersion = 7,
        kQueryTPVersion = 8,
        kQueryMode = 9,
        kWaitUpdateMode = 10,
        kRebootToUpdate = 11,
        kQueryProtocols = 12,
        kStartTransfer = 13,
        kTransfer = 14,
        kRebootToOS = 17,
        kWaitOS = 18,
    };

    // A version or build the instrument did not report.
    static constexpr int kUnknown = 0xFFFF;

    CUpdateEngine(IProgress& progress, Mirlo::Port::CInstrumentPort& port,
                  IUpdateDoneSink& updateDone);
    ~CUpdateEngine() override;

    CUpdateEngine(const CUpdateEngine&) = delete;
    CUpdateEngine& operator=(const CUpdateEngine&) = delete;

    // The status that ends a verified update.
    static constexpr char kUpdateCompleted[] = wxTRANSLATE("Update completed successfully.");
    // What the user is told of a carried package that is not the one the program was built with.
    static constexpr char kPackageDamaged[] =
        wxTRANSLATE("ERROR: The OS resource is damaged! Please contact Kelvra Keyboards.");

    // Checks the package that the program carries and shows the OS version it holds. On a
    // refusal the status line and the message say why.
    bool ValidatePackage(const uint8_t* data, int size);
    // The SHA-256 (hex) that the package of an update must have when it is handed to the
    // image-transfer client, right before anything is erased; an update whose package differs
    // fails there. None: not checked.
    void SetPackageDigest(std::string sha256Hex) { m_packageDigest = std::move(sha256Hex); }
    // Where the image-transfer clients note the instrument's result codes; none: not noted.
    void SetJournal(IUpdateJournal* journal) { m_journal = journal; }
    // Starts an update with the whole package; refuses (and says why) unless idle, connected
    // and the package's container header is valid. The package must outlive the update.
    bool StartUpdate(const uint8_t* data, int size);
    // In every state but kIdle and kFailed.
    bool IsBusy() const;
    State GetState() const { return m_state; }
    // The image-transfer client of the running or the last update; none before the first.
    CITProtocol* GetTransferClient() const { return m_transfer.get(); }

    // "OS", "TP", "Reserved1", "Reserved2", "Update", "Boot"; "Unknown" for any other value.
    static wxString ComponentName(int component);
    // "v3.12" for version 312; an odd version adds its build: "v3.13, build 1234".
    static wxString FormatVersion(int version, int build);

    // The port.
    void OnPortOpen() override;
    void OnPortClose() override;
    void OnError(const Kesta::Port::PortError& error) override;

    // Requests come from the computer, never to it.
    void OnReqSetSerial(const Kesta::Protocol::Ctrl::CReqSetSerial& message) override;
    void OnQryVersionSpec(const Kesta::Protocol::Ctrl::CQryVersionSpec& message) override;
    void OnReqBoot(const Kesta::Protocol::Ctrl::CReqBoot& message) override;
    void OnReqReboot(const Kesta::Protocol::Ctrl::CReqReboot& message) override;
    void OnQryProtocol(const Kesta::Protocol::Ctrl::CQryProtocol& message) override;
    void OnQryVersion(const Kesta::Protocol::Ctrl::CQryVersion& message) override;
    void OnAckSetSerial(const Kesta::Protocol::Ctrl::CAckSetSerial& message) override;
    // The replies.
    void OnRpyVersionSpec(const Kesta::Protocol::Ctrl::CRpyVersionSpec& reply) override;
    void OnRpyProtocol(const Kesta::Protocol::Ctrl::CRpyProtocol& reply) override;
    void OnRpyVersion(const Kesta::Protocol::Ctrl::CRpyVersion& reply) override;

    // The instrument came (running firmware of that version and build) or went.
    virtual void OnConnected(uint16_t version, uint16_t build);
    virtual void OnDisconnected();

    // The image-transfer client.
    void ITProtocolFinished(bool success) override;
    void ITProtocolFinishedBoot(unsigned address) override;
    void GetInstrumentInfo(int& productId, uint16_t& bootVersion, uint16_t& bootBuild) override;

    void OnTimeout() override;

private:
    struct ComponentVersion {
        int version = kUnknown;
        int build = kUnknown;
    };

    bool Prepare();
    bool Refuse(const wxString& reason);
    void QueryVersionSpec(uint8_t component, State next);
    void StoreVersionSpec(uint8_t component, const Kesta::Protocol::Ctrl::CRpyVersionSpec& reply);
    void FinishVersionQueries();
    void ReportInstrumentInfo();
    void StartTransfer(const Kesta::Protocol::Ctrl::CRpyProtocol& reply);
    void RequestMode();
    void Reboot(uint8_t mode, State next);
    void OnUpdateVerified();

    // Sends a request that expects a reply, under the reply time-out.
    void Request(Kesta::Port::CMsgBase& message, State awaiting);
    // Sends a request that no reply answers.
    void Post(Kesta::Port::CMsgBase& message, State next);
    void Fail(const wxString& message);
    bool Awaited(State awaiting, const char* reply);
    void ShowUnexpected(const char* what);
    wxString ProductName() const;

    IProgress& m_progress;
    Mirlo::Port::CInstrumentPort& m_port;
    IUpdateDoneSink& m_updateDone;
    IUpdateJournal* m_journal = nullptr;
    State m_state = kIdle;
    std::array<ComponentVersion, 6> m_components{};
    int m_expectedVersion = kUnknown;
    int m_expectedBuild = kUnknown;
    const uint8_t* m_packageData = nullptr;
    int m_packageSize = 0;
    std::string m_packageDigest;
    std::vector<uint8_t> m_txBuffer;
    int m_rebootAttempts = 0;
    uint32_t m_itVersion = 1;
    bool m_displaySupported = false;
    // The last failure was the instrument leaving: the disconnection that leaving Failed waits
    // for has already happened, so its return starts afresh.
    bool m_failedByLeaving = false;
    std::unique_ptr<CITProtocol> m_transfer;
};
