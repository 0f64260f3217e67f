#include "app/AccessibleText.h"

// A system without an accessibility interface that the program knows: its controls keep what
// the toolkit tells of them.
namespace AccessibleText {

void SetName(wxWindow&, const wxString&) {}
void SetDescription(wxWindow&, const wxString&) {}
void SetDescribedBy(wxWindow&, wxWindow&) {}

}  // namespace AccessibleText
