#include "app/ImageTransferApp.h"
#include "app/ImageTransferFrame.h"
#include "tests/app/Gui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

TEST(Application, StartsItsOneWindowAndEndsWhenItCloses)
{
    auto& app = static_cast<CImageTransferApp&>(*wxTheApp);
    ASSERT_TRUE(app.OnInit());

    EXPECT_EQ(app.GetVendorName(), "Tevora");
    EXPECT_EQ(app.GetAppName(), "Lumaro OS Update");
    for (wxBitmapType type :
         {wxBITMAP_TYPE_XPM, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_GIF})
        EXPECT_NE(wxImage::FindHandler(type), nullptr) << "image type " << type;

    wxWeakRef<CImageTransferFrame> window(dynamic_cast<CImageTransferFrame*>(app.GetTopWindow()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetTitle(), "Lumaro OS Update");
    ASSERT_TRUE(window->IsShown());
    ShowOnScreen(window);  // the click below needs it mapped

    // The engine's notice of a verified update reaches the window through the application,
    // and a repeated notice changes nothing.
    app.OnUpdateDone();
    app.OnUpdateDone();
    auto* button = XRCCTRL(*window, "ID_UPDATE_BUTTON", wxButton);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetLabel(), "Done");
    EXPECT_TRUE(button->IsEnabled());

    // "Done" closes the only window, which ends the event loop.
    CModalAnswers noQuestions;
    Click(button);
    bool stuck = false;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        stuck = true;
        app.ExitMainLoop();
    });
    watchdog.StartOnce(10000);
    app.OnRun();
    EXPECT_FALSE(stuck) << "the event loop outlived the window";
    PumpUntil([&] { return !window; });
    EXPECT_FALSE(window);
}
