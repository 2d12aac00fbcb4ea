// The program's document manager and its four document templates.
#pragma once

#include "code/wx/docview_ex.h"

class DocManager : public wxDocManagerEx {
 public:
  // Creates the manager and registers the explorer, loader list, BASIC and image templates, in this order.
  DocManager();
  // The manager is made before the catalogue is loaded: start-up translates the descriptions afterwards.
  void TranslateDescriptions();
};
