#pragma once

#include "app/ImageTransferApp.h"
#include "app/ImageTransferFrame.h"
#include "tests/app/Gui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <chrono>

// The main window as the application makes it, shown on the screen for each test.
class MainWindow : public testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    void Open()
    {
        auto& application = static_cast<CImageTransferApp&>(*wxTheApp);
        m_window = new CImageTransferFrame("Lumaro OS Update", wxDefaultPosition, wxDefaultSize,
                                           application.GetFrameServices());
        ShowOnScreen(m_window);
    }
    void Close()
    {
        if (m_window)
            m_window->Destroy();
        ASSERT_TRUE(PumpUntil([&] { return !m_window; }));
    }
    // Whether the window is gone within the time (a window that stays is given the short one).
    bool ClosedWithin(std::chrono::milliseconds time)
    {
        return PumpUntil([&] { return !m_window; }, time);
    }

    template <class Control>
    Control* Find(const char* id)
    {
        auto* control = dynamic_cast<Control*>(m_window->FindWindow(XRCID(id)));
        EXPECT_TRUE(control) << id;
        return control;
    }
    wxButton* Button() { return Find<wxButton>("ID_UPDATE_BUTTON"); }
    wxString Status() { return Find<wxStaticText>("ID_STATIC_TEXT")->GetLabel(); }

    // The user presses Update.
    void PressUpdate()
    {
        m_window->EnableUpdate(true);
        Click(Button());
        ASSERT_TRUE(PumpUntil([&] { return !Button()->IsEnabled(); }))
            << "the press did not arrive";
    }

    wxWeakRef<CImageTransferFrame> m_window;
};
