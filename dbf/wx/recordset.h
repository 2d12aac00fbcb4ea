// A fixed record structure bound to the fields of a table; subclasses say how members and fields meet.
#pragma once

#include <wx/object.h>

#include "dbf/wx/dbase.h"

class wxRecordset : public wxObject {
 public:
  explicit wxRecordset(wxDBase *table) : m_table(table) {}  // the table is not owned

  // Moves the members into the current record (`store`) or, without storing, leaves both unchanged.
  virtual bool Exchange(bool store) = 0;
  virtual bool Read() { return Exchange(false); }

  wxDBase *Table() const { return m_table; }

 protected:
  wxDBase *m_table;
};
