// The VDU interface between an interpreter on a worker thread and its terminal window: a table of terminal
// operations and the window it drives. The operations post events to the window and never touch it; keys
// come back through a queue and a semaphore.
#pragma once

#include <atomic>
#include <cstdarg>
#include <deque>
#include <mutex>
#include <string>

#include <wx/event.h>
#include <wx/thread.h>

#include "basic/basic_interpreter.h"

class Vdu;

// Terminal operations in table order; an empty slot is not supported by that terminal.
struct VduOperations {
  Vdu *(*create)(const VduOperations *operations, wxEvtHandler *window);
  void (*destroy)(Vdu *vdu);
  void (*clear_screen)(Vdu *vdu);
  void (*set_size)(Vdu *vdu, int columns, int rows);
  void (*get_size)(Vdu *vdu, int *columns, int *rows);
  void (*put_char)(Vdu *vdu, wchar_t code);
  void (*print)(Vdu *vdu, const wchar_t *format, ...);
  void (*write)(Vdu *vdu, const wchar_t *format, va_list arguments);
  void (*set_cursor)(Vdu *vdu, int column, int row);
  void (*get_cursor)(Vdu *vdu, int *column, int *row);
  void (*beep)(Vdu *vdu);
  int (*wait_key)(Vdu *vdu);                                  // the key, or -1 when the window is closing
  int (*get_char)(Vdu *vdu);                                  // as wait_key, echoing the key
  int (*read_line)(Vdu *vdu, char *buffer, size_t size);      // 1, or 0 when the window is gone
  int (*stopping)(Vdu *vdu);
  void (*cursor_visibility)(Vdu *vdu, int visible);
  void (*program_ended)(Vdu *vdu);
};

// The bitmap character screen's and the text terminal's tables.
extern const VduOperations kVduBitmapOperations;
extern const VduOperations kVduTextOperations;

// Events from the worker to its window (all posted).
class SetCharEvent;
class SetResEvent;
wxDECLARE_EVENT(EVT_VDU_SET_CHAR, SetCharEvent);       // characters to show
wxDECLARE_EVENT(EVT_VDU_SET_RES, SetResEvent);         // MODE: new columns and rows
wxDECLARE_EVENT(EVT_VDU_CLEAR, wxThreadEvent);         // CLS
wxDECLARE_EVENT(EVT_VDU_CURSOR, wxThreadEvent);        // cursor moved (SetInt: column, SetExtraLong: row) or
                                                       // shown or hidden (SetString "show"/"hide")
wxDECLARE_EVENT(EVT_VDU_CLOSE, wxThreadEvent);         // END: close the window

// A run of characters, in order; each is handled as the character screen's Put.
class SetCharEvent : public wxEvent {
 public:
  SetCharEvent(const std::wstring &text = std::wstring()) : wxEvent(0, EVT_VDU_SET_CHAR), m_text(text) {}
  const std::wstring &Text() const { return m_text; }
  wxEvent *Clone() const override { return new SetCharEvent(*this); }

 private:
  std::wstring m_text;
};

class SetResEvent : public wxEvent {
 public:
  SetResEvent(int columns = 80, int rows = 25) : wxEvent(0, EVT_VDU_SET_RES), m_columns(columns), m_rows(rows) {}
  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  wxEvent *Clone() const override { return new SetResEvent(*this); }

 private:
  int m_columns, m_rows;
};

// Keys for the escape key and the line end the window hands over.
enum { VDU_KEY_ESCAPE = 27, VDU_KEY_RETURN = 13, VDU_KEY_BACKSPACE = 8 };

class Vdu {
 public:
  Vdu(const VduOperations *operations, wxEvtHandler *window) : ops(operations), m_window(window) {}

  const VduOperations *const ops;

  // GUI thread: a typed key (Escape asks the running program to stop instead).
  void PushKey(int code);
  // GUI thread: the window is closing; a waiting read returns at once.
  void Close();
  bool Closing() const { return m_closing; }
  // GUI thread: each posted event, once handled, so the worker does not run far ahead of the window.
  void EventHandled() { --m_in_flight; }
  // GUI thread: what the window shows, for get_size and get_cursor.
  void SetShownSize(int columns, int rows) { m_columns = columns, m_rows = rows; }
  void SetShownCursor(int column, int row) { m_cursor_column = column, m_cursor_row = row; }

  // Worker: the next key, waiting for it; -1 when closing.
  int WaitKey();
  // Worker: true once after Escape.
  bool TakeBreak() { return m_break.exchange(false); }
  // Worker: posts an event to the window unless it is closing.
  void Post(wxEvent *event);
  int ShownColumns() const { return m_columns; }
  int ShownRows() const { return m_rows; }
  int CursorColumn() const { return m_cursor_column; }
  int CursorRow() const { return m_cursor_row; }

  // Held by the worker while it runs; let go while it waits for a key, when the program may be read.
  std::mutex &ProgramLock() { return m_program_lock; }

 private:
  wxEvtHandler *m_window;
  std::mutex m_keys_lock;
  std::deque<int> m_keys;
  wxSemaphore m_key_ready;
  std::atomic<bool> m_closing{false};
  std::atomic<bool> m_break{false};
  std::atomic<int> m_in_flight{0};
  std::atomic<int> m_columns{80}, m_rows{25}, m_cursor_column{0}, m_cursor_row{0};
  std::mutex m_program_lock;
};

// The interpreter's host operations over a VDU object (user = the Vdu).
BasicHost VduBasicHost(Vdu *vdu);
