// Typed, wide-text access to one dBASE table: CDBase owns the engine handle, wxDBase adds the streams it
// opened itself and reads and writes values by row and field.
#pragma once

#include <wx/datetime.h>
#include <wx/object.h>
#include <wx/string.h>
#include <wx/variant.h>

#include <vector>

#include "dbf/dbf.h"
#include "fs/wx/open_close_class.h"

// Narrow table text (code page 1252) to wide text and back; characters outside the code page become "?".
wxString wxDBaseFromAnsi(const char *text, size_t length);
void wxDBaseAssignFromAnsi(wxString *value, const char *text, size_t length);
std::string wxDBaseToAnsi(const wxString &text);

// The value kind of an engine field kind: "long", "double", "datetime", "bool" or "string".
wxString wxDBaseKindName(int type);


class CDBase : public OpenCloseClass {
 public:
  CDBase() = default;
  CDBase(const CDBase &) = delete;
  CDBase &operator=(const CDBase &) = delete;

  bool Close() override;  // closes the handle and its streams
  bool IsOpen() const override { return m_handle != nullptr; }
  // Releases the handle without closing the table stream, which is returned.
  virtual void *DetachAndDestroy();
  ~CDBase() override;

  DBF_HANDLE Handle() const { return m_handle; }

 protected:
  DBF_HANDLE m_handle = nullptr;
};

// The fields of a table to create: definitions plus the ANSI flag, format and streams.
struct wxDBaseFieldList {
  std::vector<DBF_FIELD_DEF> fields;
  bool ansi = false;
  int format = DBF_FORMAT_DBASE3;
  const DBF_IO *io = nullptr;
};

class wxDBase : public wxObject, public CDBase {
 public:
  wxDBase() = default;
  ~wxDBase() override;

  bool Open(const wxString &filename, bool readonly = true);
  bool Attach(void *stream, const DBF_IO *io, bool readonly, bool ansi, void *memo, const wxString &name);
  bool Create(void *stream, const wxDBaseFieldList &fields, bool memo = false);
  void *Detach();
  bool Close() override;
  void *DetachAndDestroy() override { return Detach(); }

  bool GetInfo(DBF_INFO *info, wxDateTime *lastchanged = nullptr) const;
  unsigned int GetRowCount() const { return dbf_getrecordcount(m_handle); }
  unsigned int GetFieldCount() const { return dbf_getfieldcount(m_handle); }
  bool IsReadOnly() const { return dbf_isreadonly(m_handle); }
  const DBF_FIELD *GetField(unsigned int field) const { return dbf_getfieldptr(m_handle, field); }
  const DBF_FIELD *GetField(const wxString &name) const;
  int FindField(const wxString &name) const;
  wxString GetColumnType(unsigned int field) const;  // the value kind name
  wxString GetLastError() const;

  bool SetPosition(unsigned int row) { return dbf_setposition(m_handle, row); }
  bool PutRecord(unsigned int row) { return dbf_putrecord(m_handle, row); }
  bool AddRecord() { return dbf_addrecord(m_handle); }
  bool IsRecordDeleted(unsigned int row);
  bool DeleteRecord(unsigned int row, bool del = true);

  // Typed reads and writes by field index or name. Every one makes the row current first; writes change
  // the record buffer only, PutRecord makes them permanent. Values: long, double, bool, wxDateTime
  // (with milliseconds) and wxString (reads take at most 1024 bytes of field text).
  template <typename T>
  bool Read(unsigned int row, unsigned int field, T *value) { return ReadValue(row, GetField(field), value); }
  template <typename T>
  bool Read(unsigned int row, const wxString &field, T *value) { return ReadValue(row, GetField(field), value); }
  template <typename T>
  bool Write(unsigned int row, unsigned int field, const T &value) { return WriteValue(row, GetField(field), value); }
  template <typename T>
  bool Write(unsigned int row, const wxString &field, const T &value) {
    return WriteValue(row, GetField(field), value);
  }

  bool ReadValue(unsigned int row, const DBF_FIELD *field, long *value);
  bool ReadValue(unsigned int row, const DBF_FIELD *field, double *value);
  bool ReadValue(unsigned int row, const DBF_FIELD *field, bool *value);
  bool ReadValue(unsigned int row, const DBF_FIELD *field, wxDateTime *value);
  bool ReadValue(unsigned int row, const DBF_FIELD *field, wxString *value, size_t max_bytes = 1024);
  bool WriteValue(unsigned int row, const DBF_FIELD *field, long value);
  bool WriteValue(unsigned int row, const DBF_FIELD *field, double value);
  bool WriteValue(unsigned int row, const DBF_FIELD *field, bool value);
  bool WriteValue(unsigned int row, const DBF_FIELD *field, const wxDateTime &value);
  bool WriteValue(unsigned int row, const DBF_FIELD *field, const wxString &value);

  // A cell as a variant of its value kind; false for kinds without one.
  bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int field);
  // Stores a variant into a cell and writes the record.
  bool SetValueByRow(const wxVariant &value, unsigned int row, unsigned int field);

 private:

  void *m_stream = nullptr;  // the table stream Open opened itself (null when the caller supplied it)
};
