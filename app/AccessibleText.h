#pragma once

class wxString;
class wxWindow;

// What assistive technology (a screen reader) is told about a control beyond what it shows: the
// seam between the window and the system's accessibility interface (ATK on Linux, MSAA on
// Windows). One implementation per system; GUI thread only.
namespace AccessibleText {

// The control's name, in place of the one the system gives it (its label's text, or none).
void SetName(wxWindow& control, const wxString& name);
// What the control is or shows, read after its name; a change is announced.
void SetDescription(wxWindow& control, const wxString& description);
// Tells that the text of description describes control, where the system can relate the two.
void SetDescribedBy(wxWindow& control, wxWindow& description);

}  // namespace AccessibleText
