#pragma once

#include <wx/modalhook.h>
#include <wx/window.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Runs the toolkit's pending events, idle handlers and delayed deletions until done() holds;
// false if it still does not after the time-out.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
void PumpFor(std::chrono::milliseconds duration);

// Shows a top-level window and waits until it is on the screen, so that input can reach it.
void ShowOnScreen(wxWindow* window);
// Asks a shown window to paint itself again and pumps until it has: what it shows then is on the
// screen, laid out as it is now. False if no paint came within the limit.
bool Repainted(wxWindow* window);
// A real left click in the middle of window, through the X server's input.
void Click(wxWindow* window);
// A real press and release of one key (a WXK_ code or a character), through the X server's input
// on Linux and the system's on Windows, to whatever has the keyboard focus.
void PressKey(int key);

// Answers modal dialogs in place of the user, in order, and records what they asked. A dialog
// that comes when no answer is left fails the test and is cancelled.
class CModalAnswers : public wxModalDialogHook {
public:
    struct Question {
        std::string caption, message;
        long style;
    };

    explicit CModalAnswers(std::deque<int> answers = {});
    ~CModalAnswers() override;

    const std::vector<Question>& Questions() const { return m_questions; }

    // Told of each dialog as it comes, before it is answered.
    std::function<void(const Question&)> onQuestion;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<int> m_answers;
    std::vector<Question> m_questions;
};
