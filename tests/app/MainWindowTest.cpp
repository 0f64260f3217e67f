#include "app/ImageTransferApp.h"
#include "app/ImageTransferFrame.h"
#include "tests/app/Gui.h"
#include "tests/app/MainWindowFixture.h"
#include "usb/USBResult.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

TEST_F(MainWindow, StartsWithAnEmptyBarAndUpdateDisabled)
{
    auto* build = Find<wxStaticText>("ID_APP_BUILD_STATIC_TEXT");
    EXPECT_EQ(build->GetLabel(), "b245");
    EXPECT_EQ(build->GetForegroundColour(), wxColour("#630505"));
    EXPECT_EQ(Find<wxPanel>("ID_PANEL")->GetBackgroundColour(), wxColour("#b31515"));

    auto* bar = Find<wxGauge>("ID_PROGRESS_BAR");
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_EQ(bar->GetRange(), 100);
    EXPECT_EQ(Button()->GetLabel(), "Update");
    EXPECT_FALSE(Button()->IsEnabled());
    // The layout's OS label exists on this platform too; the engine fills it in.
    EXPECT_EQ(Find<wxStaticText>("ID_OS_STATIC_TEXT")->GetLabel(), "v6.66");

    const wxBitmap logo = Find<wxStaticBitmap>("ID_LOGO")->GetBitmap();
    EXPECT_EQ(logo.GetSize(), wxSize(499, 111));
    EXPECT_TRUE(logo.HasAlpha());
    const wxIconBundle icons = m_window->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 4u);
    for (int side : {16, 32, 48, 256})
        EXPECT_EQ(icons.GetIconOfExactSize(wxSize(side, side)).GetWidth(), side);
}

TEST(BuildLabelColour, IsThePanelColourDarkenedWithEachChannelWrapping)
{
    struct Case {
        wxColour panel, label;
    } cases[] = {
        {wxColour(0xb3, 0x15, 0x15), wxColour(0x63, 0x05, 0x05)},
        {wxColour(0x20, 0x05, 0x00), wxColour(0xd0, 0xf5, 0xf0)},
        {wxColour(0xff, 0xff, 0xff, 0x10), wxColour(0xaf, 0xef, 0xef, 0xff)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CImageTransferFrame::BuildLabelColour(c.panel), c.label)
            << c.panel.GetAsString(wxC2S_HTML_SYNTAX);
}

TEST_F(MainWindow, ShowsWhatTheUpdateReports)
{
    IProgress& progress = *m_window;
    auto* bar = Find<wxGauge>("ID_PROGRESS_BAR");
    for (auto [value, shown] : {std::pair{37, 37}, {100, 100}, {150, 100}, {-5, 0}}) {
        progress.SetProgress(value);
        EXPECT_EQ(bar->GetValue(), shown) << value;
    }

    progress.ShowMessage("first");
    progress.SetStatusText("second");
    EXPECT_EQ(Status(), "second");
    progress.ShowMessage("third");
    EXPECT_EQ(Status(), "third");

    progress.SetOSText("1.66");
    EXPECT_EQ(Find<wxStaticText>("ID_OS_STATIC_TEXT")->GetLabel(), "1.66");

    progress.SetInstrumentInfo("Lumaro #1234");
    for (const char* label : {"ID_STATIC_TEXT", "ID_OS_STATIC_TEXT", "ID_APP_BUILD_STATIC_TEXT"})
        EXPECT_NE(Find<wxStaticText>(label)->GetLabel(), "Lumaro #1234") << label;

    progress.EnableUpdate(true);
    EXPECT_TRUE(Button()->IsEnabled());
    progress.EnableUpdate(false);
    EXPECT_FALSE(Button()->IsEnabled());
    EXPECT_EQ(Button()->GetLabel(), "Update");
}

namespace {

// A text as one line, its line breaks read as spaces.
wxString Words(wxString text)
{
    text.Replace("\r", "");
    text.Replace("\n", " ");
    return text;
}

}  // namespace

// Every message reads whole, however long: the longest that the engine, the transfer and the USB
// layer give break into lines that the label shows in full.
TEST_F(MainWindow, ShowsEveryStatusTextWhole)
{
    // The longest cause that each system's USB gives: libusb's names the missing access rule;
    // Windows gives the system's own text.
#ifdef _WIN32
    const std::string usbCause = Mirlo::USB::GetResultText(
        {Mirlo::USB::USBResultCode::OpenFailed, 31 /* general failure */});
#else
    const std::string usbCause = Mirlo::USB::GetResultText(
        {Mirlo::USB::USBResultCode::OpenFailed, 13,
         "The instrument's access rule is missing: install the lumaro-update package or accept "
         "this program's driver offer, then plug the instrument in again."});
#endif
    const std::string texts[] = {
        "ERROR: Update seems to have failed. Lumaro has version 65535, build 65535",
        "ERROR: Update seems to have failed. Lumaro has version 166, build 2935",
        "ERROR: Synth is still not in update mode after reboot.",
        "ERROR: Messages to the instrument are too small to carry data.",
        "ERROR: OS BinFile seems broken. Checksum does not match.",
        "Error: File is too big! Memory is only 18446744073709551615 KB.",
        "Unexpected CRpyVersionSpec message. State seems broken (18).",
        "ERROR: The OS resource is damaged! Please contact Kelvra Keyboards.",
        "CtrlProtocol::OnError 4294967295 (Unregistered protocol)",
        "CITProtocol::OnError 4294967295 (" + usbCause + ")",
        usbCause,
    };
    auto* status = Find<wxStaticText>("ID_STATIC_TEXT");
    const wxSize shown = status->GetClientSize();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        m_window->SetStatusText(text);
        const wxArrayString lines = wxSplit(status->GetLabel(), '\n', '\0');
        EXPECT_EQ(Words(wxJoin(lines, ' ', '\0')), Words(text));
        EXPECT_LE(static_cast<int>(lines.size()) * status->GetCharHeight(), shown.GetHeight());
        for (const wxString& line : lines)
            EXPECT_LE(status->GetTextExtent(line).GetWidth(), shown.GetWidth()) << line;
    }
}

TEST_F(MainWindow, UpdateRunsWithoutLogind)
{
    CModalAnswers noQuestions;
    PressUpdate();
    EXPECT_FALSE(Button()->IsEnabled());
}

// An owner without a mouse: whenever the button is enabled it has the focus and is the default,
// so Enter or Space, as real key presses, press it; as "Done" they close the window.
TEST_F(MainWindow, TheKeyboardPressesTheButton)
{
    CModalAnswers noQuestions;
    for (const int key : {WXK_RETURN, WXK_SPACE}) {
        SCOPED_TRACE(key);
        m_window->EnableUpdate(true);
        EXPECT_EQ(wxWindow::FindFocus(), Button());
        EXPECT_EQ(m_window->GetDefaultItem(), Button());
        PressKey(key);
        EXPECT_TRUE(PumpUntil([&] { return !Button()->IsEnabled(); })) << "the key did not press";
    }

    m_window->OnUpdateDone();
    EXPECT_EQ(wxWindow::FindFocus(), Button());
    PressKey(WXK_RETURN);
    EXPECT_TRUE(ClosedWithin(2s));
}

TEST_F(MainWindow, DoneClosesTheWindowWithoutAQuestion)
{
    CModalAnswers noQuestions;
    PressUpdate();
    m_window->OnUpdateDone();
    Click(Button());
    EXPECT_TRUE(ClosedWithin(2s));
}

// Whether an update runs is the engine's to say; without an instrument pressing Update starts
// none, so closing asks nothing. The question itself, with an update running, is tested end to
// end against the simulated Lumaro.
TEST_F(MainWindow, ClosesWithoutAQuestionWhenNoUpdateRuns)
{
    for (const bool pressedUpdate : {false, true}) {
        SCOPED_TRACE(pressedUpdate ? "after Update without an instrument" : "idle");
        Open();
        if (pressedUpdate)
            PressUpdate();
        CModalAnswers user;
        m_window->Close(false);
        EXPECT_TRUE(ClosedWithin(2s));
        EXPECT_TRUE(user.Questions().empty());
    }
}

// At any screen scale (GDK_SCALE on Linux, the monitor's DPI on Windows) the window keeps its
// layout, every text fits its control, and the logo is the drawing made for that scale rather
// than the 100% one stretched. The suite runs it at 100% and at 200%.
TEST_F(MainWindow, StaysWholeAndSharpAtTheScreensScale)
{
    m_window->SetOSText("v1.66");
    m_window->OnUpdateDone();
    ASSERT_TRUE(Repainted(m_window));

    const double scale = m_window->GetDPIScaleFactor();
    auto* logo = Find<wxStaticBitmap>("ID_LOGO");
    EXPECT_EQ(logo->GetSize(), m_window->FromDIP(wxSize(499, 111)));
    const int drawn = logo->GetBitmap().GetWidth();
    EXPECT_NEAR(drawn, 499 * scale, 1.0) << "at scale " << scale;

    for (const char* id :
         {"ID_OS_STATIC_TEXT", "ID_STATIC_TEXT", "ID_APP_BUILD_STATIC_TEXT", "ID_UPDATE_BUTTON"}) {
        const wxWindow* control = m_window->FindWindow(XRCID(id));
        ASSERT_TRUE(control) << id;
        const wxArrayString lines = wxSplit(control->GetLabel(), '\n', '\0');
        const wxSize room = control->GetClientSize();
        EXPECT_LE(static_cast<int>(lines.size()) * control->GetCharHeight(), room.GetHeight())
            << id;
        for (const wxString& line : lines)
            EXPECT_LE(control->GetTextExtent(line).GetWidth(), room.GetWidth())
                << id << ": " << line;
    }
}

// Saves what the user sees as tests/app/artifacts/main-window.png in the build tree and checks
// the parts that make it look finished: the red panel, the logo and the white texts.
TEST_F(MainWindow, LooksFinished)
{
    m_window->SetOSText("v1.66");
    m_window->SetProgress(40);
    m_window->ShowMessage("Sending update...");
    ASSERT_TRUE(Repainted(m_window));

    // The client area: what is around it is the window manager's, if there is one.
    const wxRect area(m_window->ClientToScreen(wxPoint(0, 0)), m_window->GetClientSize());
    // Without an alpha channel: Windows leaves the copy's alpha at zero where nothing blended.
    wxBitmap shot(area.GetSize(), 24);
    {
        wxScreenDC screen;
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    const wxImage image = shot.ConvertToImage();
    wxFileName::Mkdir(LUMARO_TEST_ARTIFACTS, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(image.SaveFile(LUMARO_TEST_ARTIFACTS "/main-window.png", wxBITMAP_TYPE_PNG));

    auto whiteIn = [&](wxWindow* control) {
        const wxRect r(control->GetScreenPosition() - area.GetPosition(), control->GetSize());
        int count = 0;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                count += image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 &&
                         image.GetBlue(x, y) > 240;
        return count;
    };
    EXPECT_EQ(wxColour(image.GetRed(2, 2), image.GetGreen(2, 2), image.GetBlue(2, 2)),
              wxColour("#b31515"));
    EXPECT_GT(whiteIn(Find<wxStaticBitmap>("ID_LOGO")), 499 * 111 / 10);
    EXPECT_GT(whiteIn(Find<wxStaticText>("ID_STATIC_TEXT")), 50);
    EXPECT_GT(whiteIn(Find<wxStaticText>("ID_OS_STATIC_TEXT")), 20);
}
