/*
 * Decides whether the program runs unattended and, when it does, writes message boxes and failed
 * checks to standard error instead of showing dialogs.
 */
#include "platform/wx/message_box.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/msgdlg.h>

bool IsUnattended() {
  const char *value = getenv("KESTROM_UNATTENDED");
  // Only the first character counts: unset, empty or starting with '0' (such as "0" or "01") means
  // a user is present.
  return value && *value && *value != '0';
}

int ShowMessageBox(const wxString &text, const wxString &caption, long style, wxWindow *parent) {
  wxString title = caption.empty() && wxTheApp ? wxTheApp->GetAppDisplayName() : caption;
  if (!IsUnattended()) return wxMessageBox(text, title, style, parent);
  fprintf(stderr, "[%s] %s\n", static_cast<const char *>(title.utf8_str()), static_cast<const char *>(text.utf8_str()));
  const char *wanted = getenv("KESTROM_UNATTENDED_ANSWER");
  wxString answer = wanted ? wxString::FromUTF8(wanted).Lower() : wxString();
  // The answer is compared in lower case; one the box's buttons do not offer falls through to the
  // default, so "yes" on an OK box gives wxOK.
  if ((style & wxYES_NO) && answer == "no") return wxNO;
  if ((style & wxCANCEL) && answer == "cancel") return wxCANCEL;
  if ((style & wxYES_NO) && answer == "yes") return wxYES;
  if (style & wxYES_NO) return (style & wxNO_DEFAULT) ? wxNO : wxYES;
  return wxOK;
}

void ReportChecksOnStandardError() {
  wxSetAssertHandler([](const wxString &file, int line, const wxString &function, const wxString &condition,
                        const wxString &message) {
    fprintf(stderr, "%s(%d): check \"%s\" failed in %s(): %s\n", static_cast<const char *>(file.utf8_str()), line,
            static_cast<const char *>(condition.utf8_str()), static_cast<const char *>(function.utf8_str()),
            static_cast<const char *>(message.utf8_str()));
  });
}
