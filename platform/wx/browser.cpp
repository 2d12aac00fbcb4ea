#include "platform/wx/browser.h"

#include <cstdio>

#include <wx/log.h>
#include <wx/utils.h>

#include "platform/wx/message_box.h"

bool LaunchBrowser(const wxString &address) {
  if (IsUnattended()) {
    fprintf(stderr, "[browser] %s\n", static_cast<const char *>(address.utf8_str()));
    return true;
  }
  wxLogNull quiet;  // the caller reports a failure in the user's terms
  return wxLaunchDefaultBrowser(address);
}
