// The game catalogue's record: the table's fields, the record structure the tools fill in, its binding to
// a table, and the language letters of the LANGUAGE field.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include "dbf/dbf.h"
#include "dbf/wx/recordset.h"

// Field indices of a catalogue created from the schema below (an opened table may lack fields).
enum KestromField {
  KF_SHORTNAME, KF_TITLE, KF_LONGNAME, KF_COMPANY, KF_YEAR, KF_LANGUAGE, KF_TYPE, KF_SUBTYPE, KF_SIZE,
  KF_DISKCOUNT, KF_FILECOUNT, KF_TITLESCRN, KF_CHEAT, KF_PROTECTED, KF_KESTROM, KF_PROBLEMS, KF_UPLOADDATE,
  KF_UPLOADNAME, KF_COMMENTS, KF_FILETIME, KF_RATING, KF_LINK, KF_AUTHOR, KF_USER_0, KF_USER_1, KF_RUN, KF_EMU,
  KF_SYSDISK, KF_NVG_VER, KF_ARTIST, KF_MUSICIAN, KF_PUBLICATIO, KF_CRACKER,
  KF_COUNT
};

// The fields of a new catalogue "kestrom.dbf", in order.
extern const DBF_FIELD_DEF KestromTableSchema[KF_COUNT];

struct _KESTROMRECORDSET {
  wxString TITLE, SHORTNAME, LONGNAME;
  long YEAR = 0, SIZE = 0, DISKCOUNT = 0, FILECOUNT = 0;
  wxString COMPANY, LANGUAGE, TYPE, SUBTYPE;
  bool TITLESCRN = false, CHEAT = false, PROTECTED = false, KESTROM = false, SYSDISK = false;
  wxString PROBLEMS;
  wxDateTime UPLOADDATE;  // invalid: not written
  wxString UPLOADNAME, COMMENTS, AUTHOR, ARTIST, MUSICIAN, PUBLICATIO, CRACKER, RATING;
  wxDateTime FILETIME;    // invalid: not written
  wxString RUN;
  long EMU = -1, NVG_VER = 0;
};

class CKestromRecordset : public wxRecordset, public _KESTROMRECORDSET {
 public:
  // The members the exchange can write, in the order it writes them.
  enum Member {
    M_SHORTNAME, M_TITLE, M_LONGNAME, M_YEAR, M_COMPANY, M_TYPE, M_SUBTYPE, M_LANGUAGE, M_COMMENTS,
    M_UPLOADNAME, M_UPLOADDATE, M_FILETIME, M_TITLESCRN, M_CHEAT, M_PROTECTED, M_KESTROM, M_PROBLEMS, M_SIZE,
    M_DISKCOUNT, M_FILECOUNT, M_SYSDISK, M_AUTHOR, M_ARTIST, M_MUSICIAN, M_PUBLICATIO, M_CRACKER, M_RATING,
    M_RUN, M_EMU, M_NVG_VER,
    M_COUNT
  };

  explicit CKestromRecordset(wxDBase *table);

  // With `store`: writes every flagged member whose field the table has into the current record buffer
  // (YEAR only from 1900 on, dates only when valid); false when a value was refused. Without: nothing.
  bool Exchange(bool store) override;
  // Appends a record, stores the members into it and writes it.
  bool AddRecord();

  void SetWrite(Member member, bool write) { m_write[member] = write; }
  bool GetWrite(Member member) const { return m_write[member]; }

 private:
  bool m_write[M_COUNT];
};

// "E,S" -> "English,Spanish"; items that are not a single known letter stay as they are.
wxString ExpandLanguageLetters(const wxString &letters);
// "English, FG" -> "E,F,G": names become letters, runs of known letters are split; other items stay.
wxString LanguageNamesToLetters(const wxString &names);
