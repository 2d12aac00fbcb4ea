// Message boxes of the program. With KESTROM_UNATTENDED set in the environment (tests, scripts) a box is
// not shown: its caption and text go to standard error and the default answer is returned, so that
// nothing waits for a user who is not there. KESTROM_UNATTENDED_ANSWER ("yes", "no" or "cancel") gives
// another answer to the questions that offer it.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

bool IsUnattended();
// Same arguments and result as the toolkit's wxMessageBox.
int ShowMessageBox(const wxString &text, const wxString &caption = wxString(), long style = wxOK | wxCENTRE,
                   wxWindow *parent = nullptr);

// Failed debug checks go to standard error and the program goes on, instead of asking in a dialog.
void ReportChecksOnStandardError();
