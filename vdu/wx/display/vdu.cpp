/*
 * Implements the terminal operations that the interpreter's worker thread calls, and the Vdu
 * object they share with the window. Output operations become events queued to the window through
 * Post, which holds the worker back by the count of unhandled events. Keys go the other way:
 * PushKey fills a queue and a semaphore, and WaitKey drains them. VduBasicHost wraps the
 * operations as the interpreter's host callbacks, so every interpreter output and input passes
 * through the chosen table.
 */
#include "vdu/wx/display/vdu.h"

#include <cwchar>
#include <thread>

#include <wx/utils.h>

wxDEFINE_EVENT(EVT_VDU_SET_CHAR, SetCharEvent);
wxDEFINE_EVENT(EVT_VDU_SET_RES, SetResEvent);
wxDEFINE_EVENT(EVT_VDU_CLEAR, wxThreadEvent);
wxDEFINE_EVENT(EVT_VDU_CURSOR, wxThreadEvent);
wxDEFINE_EVENT(EVT_VDU_CLOSE, wxThreadEvent);

namespace {

// The window may lag this many events behind before the worker waits for it.
const int kMaxEventsInFlight = 2000;

Vdu *Create(const VduOperations *operations, wxEvtHandler *window) { return new Vdu(operations, window); }
void Destroy(Vdu *vdu) { delete vdu; }

void ClearScreen(Vdu *vdu) { vdu->Post(new wxThreadEvent(EVT_VDU_CLEAR)); }

void SetSize(Vdu *vdu, int columns, int rows) { vdu->Post(new SetResEvent(columns, rows)); }

void GetSize(Vdu *vdu, int *columns, int *rows) {
  *columns = vdu->ShownColumns();
  *rows = vdu->ShownRows();
}

void PutChar(Vdu *vdu, wchar_t code) { vdu->Post(new SetCharEvent(std::wstring(1, code))); }

void Write(Vdu *vdu, const wchar_t *format, va_list arguments) {
  std::wstring text(256, L'\0');
  va_list copy;
  va_copy(copy, arguments);
  int length = vswprintf(text.data(), text.size(), format, copy);
  va_end(copy);
  // vswprintf reports only failure when the buffer is short: grow until it fits.
  while (length < 0 && text.size() < (1u << 20)) {
    // Each attempt quadruples the buffer: 256, 1024 and so on up to 1048576 wide characters. Text
    // still too long at that size is dropped, and so is empty output.
    text.resize(text.size() * 4);
    va_copy(copy, arguments);
    length = vswprintf(text.data(), text.size(), format, copy);
    va_end(copy);
  }
  if (length <= 0) return;
  text.resize(size_t(length));
  vdu->Post(new SetCharEvent(text));
}

void Print(Vdu *vdu, const wchar_t *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vdu->ops->write(vdu, format, arguments);
  va_end(arguments);
}

void SetCursor(Vdu *vdu, int column, int row) {
  wxThreadEvent *event = new wxThreadEvent(EVT_VDU_CURSOR);
  event->SetInt(column);
  event->SetExtraLong(row);
  vdu->Post(event);
}

void GetCursor(Vdu *vdu, int *column, int *row) {
  *column = vdu->CursorColumn();
  *row = vdu->CursorRow();
}

void Beep(Vdu *) { wxBell(); }

int WaitKey(Vdu *vdu) { return vdu->WaitKey(); }

int GetChar(Vdu *vdu) {
  const int key = vdu->ops->wait_key(vdu);
  // Return arrives as VDU_KEY_RETURN (13) and is echoed as a line feed, since the screen's Put
  // ignores carriage return.
  if (key >= 0) vdu->ops->put_char(vdu, key == VDU_KEY_RETURN ? L'\n' : wchar_t(key));
  return key;
}

// Reads keys into `buffer` until Return, echoing each one it accepts and keeping only codes 0x20
// to 0xFF. It stops early when the buffer is full, for example after 3 keys with size 4. Backspace
// takes effect and is echoed only when there is something to remove.
int ReadLine(Vdu *vdu, char *buffer, size_t size) {
  if (!size) return 0;
  size_t length = 0;
  vdu->TakeBreak();  // Escape while a line is typed stops nothing
  vdu->ops->cursor_visibility(vdu, 1);
  while (length + 1 < size) {
    const int key = vdu->ops->wait_key(vdu);
    // A closing window ends the read with an empty line and result 0.
    if (key < 0) {
      buffer[0] = 0;
      return 0;
    }
    if (key == VDU_KEY_RETURN || key == '\n') {
      vdu->ops->put_char(vdu, L'\n');
      break;
    }
    if (key == VDU_KEY_BACKSPACE) {
      if (length) {
        --length;
        vdu->ops->put_char(vdu, wchar_t(VDU_KEY_BACKSPACE));
      }
      continue;
    }
    if (key < 0x20 || key > 0xFF) continue;
    buffer[length++] = char(key);
    vdu->ops->put_char(vdu, wchar_t(key));
  }
  buffer[length] = 0;
  vdu->ops->cursor_visibility(vdu, 0);
  // An Escape pressed while the line was typed is discarded again, so it does not stop the command
  // just entered.
  vdu->TakeBreak();
  return 1;
}

int Stopping(Vdu *vdu) { return vdu->Closing() ? 1 : 0; }

void CursorVisibility(Vdu *vdu, int visible) {
  wxThreadEvent *event = new wxThreadEvent(EVT_VDU_CURSOR);
  event->SetInt(-1);
  event->SetString(visible ? "show" : "hide");
  vdu->Post(event);
}

void ProgramEnded(Vdu *vdu) { vdu->Post(new wxThreadEvent(EVT_VDU_CLOSE)); }

void NoCursorVisibility(Vdu *, int) {}

}  // namespace

const VduOperations kVduBitmapOperations = {
    .create = Create,
    .destroy = Destroy,
    .clear_screen = ClearScreen,
    .set_size = SetSize,
    .get_size = GetSize,
    .put_char = PutChar,
    .print = Print,
    .write = Write,
    .set_cursor = SetCursor,
    .get_cursor = GetCursor,
    .beep = Beep,
    .wait_key = WaitKey,
    .get_char = GetChar,
    .read_line = ReadLine,
    .stopping = Stopping,
    .cursor_visibility = CursorVisibility,
    .program_ended = ProgramEnded,
};

// The text terminal keeps the size of its control and has no cursor of its own to move.
const VduOperations kVduTextOperations = {
    .create = Create,
    .destroy = Destroy,
    .clear_screen = ClearScreen,
    .set_size = [](Vdu *, int, int) {},
    .get_size = GetSize,
    .put_char = PutChar,
    .print = Print,
    .write = Write,
    .set_cursor = nullptr,
    .get_cursor = nullptr,
    .beep = Beep,
    .wait_key = WaitKey,
    .get_char = GetChar,
    .read_line = ReadLine,
    .stopping = Stopping,
    .cursor_visibility = NoCursorVisibility,
    .program_ended = ProgramEnded,
};

void Vdu::PushKey(int code) {
  // Escape is not queued; it only sets the flag that the interpreter polls through break_pressed.
  if (code == VDU_KEY_ESCAPE) {
    m_break = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_keys_lock);
    m_keys.push_back(code);
  }
  m_key_ready.Post();
}

void Vdu::Close() {
  // Posting the semaphore lets a WaitKey blocked on it see m_closing and return.
  m_closing = true;
  m_key_ready.Post();
}

int Vdu::WaitKey() {
  // The program may be read (saved) while the worker waits here.
  m_program_lock.unlock();
  int key = -1;
  while (!m_closing) {
    m_key_ready.Wait();
    std::lock_guard<std::mutex> lock(m_keys_lock);
    if (!m_keys.empty()) {
      key = m_keys.front();
      m_keys.pop_front();
      break;
    }
  }
  // Taken again before returning, so the worker holds the program lock whenever it runs
  // interpreter code.
  m_program_lock.lock();
  // A key taken at the same moment as Close is discarded; -1 takes precedence.
  return m_closing ? -1 : key;
}

void Vdu::Post(wxEvent *event) {
  // While closing, the event is deleted here, because wxQueueEvent would have taken ownership of
  // it. Otherwise the worker waits in 1 ms steps while more than 2000 events are unhandled, until
  // EventHandled lowers the count or the window closes.
  if (m_closing) {
    delete event;
    return;
  }
  while (m_in_flight > kMaxEventsInFlight && !m_closing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ++m_in_flight;
  wxQueueEvent(m_window, event);
}

BasicHost VduBasicHost(Vdu *vdu) {
  BasicHost host{};
  host.user = vdu;
  host.write_text = [](void *user, const wchar_t *text) {
    Vdu *vdu = static_cast<Vdu *>(user);
    vdu->ops->print(vdu, L"%ls", text);
  };
  host.read_line = [](void *user, char *buffer, size_t size) {
    Vdu *vdu = static_cast<Vdu *>(user);
    return vdu->ops->read_line(vdu, buffer, size);
  };
  host.clear_screen = [](void *user) {
    Vdu *vdu = static_cast<Vdu *>(user);
    vdu->ops->clear_screen(vdu);
  };
  host.set_text_size = [](void *user, int columns, int rows) {
    Vdu *vdu = static_cast<Vdu *>(user);
    vdu->ops->set_size(vdu, columns, rows);
  };
  host.program_ended = [](void *user) {
    Vdu *vdu = static_cast<Vdu *>(user);
    vdu->ops->program_ended(vdu);
  };
  // Escape is reported only once, because TakeBreak clears the flag as it reads it.
  host.break_pressed = [](void *user) { return static_cast<Vdu *>(user)->TakeBreak() ? 1 : 0; };
  host.stopping = [](void *user) {
    Vdu *vdu = static_cast<Vdu *>(user);
    return vdu->ops->stopping(vdu);
  };
  return host;
}
