#include "tests/app/Gui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; },
              duration + std::chrono::seconds(1));
}

void ShowOnScreen(wxWindow* window)
{
    window->Show();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    // The X server maps the window a moment after the toolkit says it is shown.
    PumpFor(std::chrono::milliseconds(100));
}

void Click(wxWindow* window)
{
    wxUIActionSimulator input;
    const wxRect area = window->GetScreenRect();
    input.MouseMove(area.GetPosition() + area.GetSize() / 2);
    PumpFor(std::chrono::milliseconds(20));
    input.MouseClick();
}

void PressKey(int key)
{
    wxUIActionSimulator input;
    input.Char(key);
}

CModalAnswers::CModalAnswers(std::deque<int> answers) : m_answers(std::move(answers))
{
    Register();
}

CModalAnswers::~CModalAnswers()
{
    Unregister();
}

int CModalAnswers::Enter(wxDialog* dialog)
{
    const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    m_questions.push_back({dialog->GetTitle().utf8_string(),
                           box ? box->GetMessage().utf8_string() : std::string(),
                           box ? box->GetMessageDialogStyle() : 0});
    if (onQuestion)
        onQuestion(m_questions.back());
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected dialog \"" << m_questions.back().caption
                      << "\": " << m_questions.back().message;
        return wxID_CANCEL;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
