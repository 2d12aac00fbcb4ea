// The game list's model: the catalogue's records as the 34 display columns of the explorer.
#pragma once

#include <functional>
#include <vector>

#include "dbf/wx/dbf_model.h"

// What the collection knows about a game's pictures and snapshots (the collection archive answers).
class GameResourceIndex {
 public:
  virtual ~GameResourceIndex() = default;
  virtual bool HasScreenshot(const wxString &longname) const = 0;
  virtual bool HasMap(const wxString &title) const = 0;
  virtual bool HasSnapshot(const wxString &shortname, const wxString &title) const = 0;
};

enum GameColumn {
  GC_TITLE, GC_COMPANY, GC_YEAR, GC_LANGUAGE, GC_TYPE, GC_SUBTYPE, GC_SIZE, GC_DISKS, GC_FILES, GC_TITLESCREEN,
  GC_CHEAT, GC_PROTECTED, GC_KESTROM, GC_PROBLEMS, GC_CREATED, GC_UPLOADED, GC_UPLOADDATE, GC_UPLOADNAME,
  GC_COMMENTS, GC_SHORTNAME, GC_SCREENSHOT, GC_SNAPSHOT, GC_MAP, GC_RUN, GC_EMULATOR, GC_WEBLINK, GC_SYSDISK,
  GC_AUTHOR, GC_ARTIST, GC_MUSICIAN, GC_PUBLICATION, GC_CRACKER, GC_NVG_VERSION, GC_LONGNAME,
  GC_COUNT
};

class wxGameModel : public wxDBFModelEx {
 public:
  // Looks every column's field up once; the table must be open.
  explicit wxGameModel(wxDBase *table, const GameResourceIndex *resources = nullptr);

  // The display name of an emulator by its index in the driver registry (unset: the index as text).
  void SetEmulatorNames(std::function<wxString(long)> names) { m_emulator_names = std::move(names); }
  void SetResourceIndex(const GameResourceIndex *resources) { m_resources = resources; }

  // The field index behind a column, -1 for none.
  int GetColumnField(unsigned int column) const { return column < GC_COUNT ? m_fields[column] : -1; }
  bool HasLink(unsigned int row) const;
  // Whether a column's cells are its field's text as stored (no number, date, flag or expansion in between).
  bool ShowsFieldText(unsigned int column) const;
  // The fields a column's cell text is made from alone, or none when it depends on more (the resources).
  std::vector<int> CellFields(unsigned int column) const;
  // Whether the record's game has the resource of a Screenshot, Snapshot or Map column (false for any other).
  bool HasResource(unsigned int record, unsigned int column) const;
  // The text of a flag or resource cell.
  const wxString &YesNo(bool yes) const { return yes ? m_yes : m_no; }
  // A cell by record index, whatever the row map: the text GetTextByRow shows for the row of that record.
  bool GetTextByRecord(wxString *text, unsigned int record, unsigned int column) const;
  // The text of the field behind a column as the table holds it ("" for a column without a field).
  wxString GetFieldText(unsigned int row, unsigned int column) const;

  int FindColumn(const wxString &name) const override;
  bool GetColumnInfo(unsigned int column, wxDataModelColumnInfo *info) const override;
  bool GetValueByRow(wxVariant *value, unsigned int row, unsigned int column) const override;
  bool GetTextByRow(wxString *text, unsigned int row, unsigned int column) const override;
  bool SetValueByRow(const wxVariant &value, unsigned int row, unsigned int column) override;
  bool SetTextByRow(const wxString &text, unsigned int row, unsigned int column) override;
  unsigned int GetColumnCount() const override { return GC_COUNT; }

 private:
  wxString FieldText(unsigned int record, unsigned int column) const;
  // The same into *text, left as it is when the field cannot be read.
  void ReadFieldText(unsigned int record, unsigned int column, wxString *text) const;
  bool FieldNumber(unsigned int record, unsigned int column, long *value) const;
  wxString UploadDateText(unsigned int record) const;

  int m_fields[GC_COUNT];
  // Looked up once: every logical and resource cell shows one of them, and the date formats are the locale's.
  wxString m_yes, m_no, m_uploaded_by, m_long_date, m_long_date_time;
  const GameResourceIndex *m_resources;
  std::function<wxString(long)> m_emulator_names;
};

// 1234567 -> "1,234,567" with the locale's thousands separator ("," when it has none).
wxString FormatThousands(long value);
