#pragma once

#include "app/FrameServices.h"
#include "app/SessionLog.h"
#include "update/Progress.h"
#include "update/UpdateJournal.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

class CUpdateEngine;
class CWindowRelay;
class wxButton;
class wxGauge;
class wxPanel;
class wxStaticText;

namespace Mirlo::Port {
class CPortUSB;
class CPortUSBEvent;
class CPortUSBEventEx;
}  // namespace Mirlo::Port

namespace Mirlo::USB {
class CEvent;
class CFactory;
}  // namespace Mirlo::USB

// The updater's only window: the OS version carried in the executable, one status line, a
// progress bar, the Update button and the build number. Updates report to it through IProgress.
// It keeps the computer awake while an update runs, becomes a "Done" button after a verified
// update, and asks before quitting in the middle of one.
//
// It owns the update machinery: the device factory on the application's USB services, the port
// to the instrument, and the update engine, made in that order and deleted in the reverse one;
// and it hands the engine the package that the executable carries. What it is built on comes
// from the application object when it is made (FrameServices).
//
// Half a second after start-up it compares the installed USB driver with the one it carries and,
// when the installed one is older or missing, offers to install the carried one: the machinery
// lets go of the instrument while the installer runs and is built anew after it.
//
// It keeps the run's session log: the OS version it carries, every text of its status line, the
// instrument's description as the engine reads it, the port's news of the instrument (connected,
// disconnected, failed transfers) and the outcome of every update that the user starts.
class CImageTransferFrame : public wxDialog, public IProgress, public IUpdateJournal {
public:
    // The carried package among the executable's resources.
    static constexpr int kPackageResourceId = 101;
    static constexpr char kPackageResourceType[] = "BIN";
    // The driver check runs once, this long after the window is built.
    static constexpr int kStartupTimerId = 0;
    static constexpr int kStartupDelayMs = 500;

    CImageTransferFrame(const wxString& title, const wxPoint& position, const wxSize& size,
                        const FrameServices& services);
    ~CImageTransferFrame() override;

    void SetProgress(int value) override;
    void ShowMessage(const wxString& text) override;
    void SetStatusText(const wxString& text) override;
    void SetOSText(const wxString& text) override;
    // After "Done", disabling turns the button into a disabled "Send".
    void EnableUpdate(bool enable) override;
    void SetInstrumentInfo(const wxString& text) override;
    // Kept in the session log only.
    void Note(const wxString& text) override;

    // The update was verified: the button reads "Done" and now closes the window.
    void OnUpdateDone();
    void AllowSystemSleep(bool allow);
    // Whenever the engine is busy: from the press of Update to the update's end, either way, and
    // while it reads the versions of an instrument that has just connected.
    bool IsUpdateInProgress() const;
    // Whether the engine has failed and shows why: it stays so until the instrument connects anew.
    bool HasFailed() const;
    // Lets go of the session log's file before an end that skips the window's teardown (Windows
    // cannot remove a folder whose file is open).
    void EndSessionLog() { m_sessionLog.End(); }
    // The status line's text as it was reported, in English whatever the window speaks.
    const wxString& GetReportedStatus() const { return m_lastStatus; }
    // Whether the window has its update engine: it has none once it has found the carried package
    // damaged, and so never updates.
    bool CanUpdate() const { return m_engine != nullptr; }

    // The colour of a build label drawn straight on a panel of the given colour: a darker shade
    // of it (80 less red, 16 less green and blue, each channel wrapping).
    static wxColour BuildLabelColour(const wxColour& panel);

protected:
    // The engine of the machinery; none while there is no machinery.
    CUpdateEngine* GetEngine() const { return m_engine.get(); }

private:
    wxPanel* LoadLayout();
    void FindControls(wxPanel* panel);
    void CreateBuildLabel(const wxColour& panelColour);
    // The names and descriptions that the controls' pictures and places give only to the eye.
    void NameForAssistiveTechnology(wxPanel& panel);
    // The enabled button becomes what the keyboard works: the default button, with the focus.
    void OfferUpdateButton();

    // The factory, then the port to the instrument on it.
    void CreateUSBPort();
    // The engine on that port; then the carried package, checked, and the connect prompt.
    void CreateEngine();
    // The engine, the port and the factory, in that order.
    void DeleteUpdateMachinery();
    // Points the package at the executable's resource, with the digest that the build sealed it
    // with; false when it has no package.
    bool MapPackage();
    // Whether the mapped package has the sealed digest: the bytes the program was built with.
    bool IsPackageIntact() const;

    // Writes the carried driver installer, runs it with administrator rights and waits for it.
    // Why it did not run, when the user should learn of it; empty otherwise.
    std::string RunDriverInstaller(const wxString& version);

    void OnStartupTimer(wxTimerEvent& event);
    void OnUpdateButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnFactoryError(Mirlo::USB::CEvent& event);
    void OnAccessDenied(Mirlo::Port::CPortUSBEventEx& event);
    void OnPortOpened(Mirlo::Port::CPortUSBEvent& event);
    void OnPortClosed(Mirlo::Port::CPortUSBEvent& event);
    void OnPortError(Mirlo::Port::CPortUSBEvent& event);

    // A line of the session log: "what: text", or "what" alone for an empty text.
    void Record(const char* what, const wxString& text = {});
    // The outcome of the update that the user started, once it has one: verified, or failed with
    // the last status text.
    void RecordUpdateOutcome();
    void RecordCaptureTrouble();
    void RecordOutcomeLater();

    wxStaticText* m_statusText = nullptr;
    wxStaticText* m_osText = nullptr;
    wxStaticText* m_buildText = nullptr;
    wxGauge* m_progressBar = nullptr;
    wxButton* m_updateButton = nullptr;
    bool m_done = false;
    const FrameServices m_services;
    CSessionLog m_sessionLog;
    // The user started an update whose outcome the log has not had yet; the last status text,
    // which says why an update failed.
    bool m_updateRunning = false;
    wxString m_lastStatus;
    // For the driver check: fires once, and again each time it finds an update running.
    wxTimer m_startupTimer;

    // Where the factory's chain of device news ends: it hands them to this window.
    std::unique_ptr<CWindowRelay> m_usbEvents;
    std::unique_ptr<Mirlo::USB::CFactory> m_factory;
    std::unique_ptr<Mirlo::Port::CPortUSB> m_port;
    std::unique_ptr<CUpdateEngine> m_engine;
    // The package in the executable's resources: mapped, never copied or owned.
    const uint8_t* m_packageData = nullptr;
    int m_packageSize = 0;
    std::string m_packageDigest;

    wxDECLARE_EVENT_TABLE();
};
