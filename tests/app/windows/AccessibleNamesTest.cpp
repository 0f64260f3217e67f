#include "tests/app/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>

namespace {

// What a screen reader asks a control for over MSAA: its accessible object, from its window.
struct Accessible {
    std::wstring name, description;
};

Accessible ReadOverMsaa(wxWindow* control)
{
    IAccessible* object = nullptr;
    Accessible read;
    if (FAILED(AccessibleObjectFromWindow(static_cast<HWND>(control->GetHandle()),
                                          static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr) {
        ADD_FAILURE() << "no accessible object for " << control->GetName();
        return read;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    for (auto [get, into] : {std::pair{&IAccessible::get_accName, &read.name},
                             {&IAccessible::get_accDescription, &read.description}}) {
        BSTR text = nullptr;
        if ((object->*get)(self, &text) == S_OK && text != nullptr)
            into->assign(text, SysStringLen(text));
        SysFreeString(text);
    }
    object->Release();
    return read;
}

}  // namespace

// The names that the window gives the controls reach a screen reader through the system's MSAA.
TEST_F(MainWindow, NamesItsControlsForScreenReaders)
{
    m_window->SetStatusText("Sending update...");
    EXPECT_EQ(ReadOverMsaa(Find<wxStaticBitmap>("ID_LOGO")).name, L"Kelvra Lumaro");
    const Accessible bar = ReadOverMsaa(Find<wxGauge>("ID_PROGRESS_BAR"));
    EXPECT_EQ(bar.name, L"Update progress");
    EXPECT_EQ(bar.description, L"Sending update...");
    const Accessible version = ReadOverMsaa(Find<wxStaticText>("ID_OS_STATIC_TEXT"));
    EXPECT_EQ(version.description, L"The Lumaro OS version that this updater carries");
}
