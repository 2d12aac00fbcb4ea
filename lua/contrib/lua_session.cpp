#include "lua/contrib/lua_session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <lua.hpp>
#include <wx/strconv.h>

#include "lua/contrib/lua_calc.h"

namespace {

// Instructions between two looks at the stop request.
const int kStopCheckInterval = 1000;
// How long closing waits for a stopped chunk before leaving it to finish alone.
const auto kCloseWait = std::chrono::milliseconds(500);

// UTF-8 when the bytes are UTF-8, otherwise Latin-1 (each byte its own code point).
std::wstring DecodeText(const char *text, size_t length) {
  std::wstring decoded;
  size_t wide = wxConvUTF8.ToWChar(nullptr, 0, text, length);
  if (wide != wxCONV_FAILED) {
    decoded.resize(wide);
    wxConvUTF8.ToWChar(decoded.data(), wide, text, length);
  } else {
    for (size_t i = 0; i < length; ++i) decoded += static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  }
  std::erase_if(decoded, [](wchar_t c) { return c < 32 && c != L'\n' && c != L'\t'; });
  return decoded;
}

}  // namespace

struct LuaSession::Core {
  std::mutex mutex;
  std::condition_variable wake_worker;   // a chunk to run, or closing
  std::condition_variable output_taken;  // room in the output buffer, a stop, or the worker gone
  lua_State *state = nullptr;            // used only by the worker once it runs
  std::string chunk;
  bool chunk_waiting = false;
  bool running = false;
  bool closing = false;
  bool finished = false;                 // the worker has left its loop
  std::atomic<bool> stop{false};
  std::wstring output;
  bool result_waiting = false;
  Result result;

  void Write(std::wstring text) {
    std::unique_lock lock(mutex);
    output_taken.wait(lock, [&] { return output.size() < kOutputLimit || stop || closing; });
    if (!closing) output += text;
  }

  void Work();
  void RunChunk(const std::string &text);
};

namespace {

LuaSession::Core *CoreOf(lua_State *state) {
  return static_cast<LuaSession::Core *>(lua_touserdata(state, lua_upvalueindex(1)));
}

// Lua's own print, with the text going to the session's output; each argument is decoded on its own.
// Lua errors unwind with longjmp, so nothing owns memory until every call that can fail is done.
int Print(lua_State *state) {
  int count = lua_gettop(state);
  luaL_checkstack(state, count + 2, "too many arguments to print");
  lua_getglobal(state, "tostring");
  int tostring = lua_gettop(state);
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(state, tostring);
    lua_pushvalue(state, i);
    lua_call(state, 1, 1);
    if (!lua_isstring(state, -1))
      return luaL_error(state, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
    lua_tolstring(state, -1, nullptr);  // a number becomes its text here, where an error may still unwind
  }
  std::wstring line;
  for (int i = 1; i <= count; ++i) {
    size_t length = 0;
    const char *text = lua_tolstring(state, tostring + i, &length);
    if (i > 1) line += L'\t';
    line += DecodeText(text, length);
  }
  line += L'\n';
  CoreOf(state)->Write(std::move(line));
  return 0;
}

// Once a stop is asked for, every instruction fails, so that a pcall inside a loop cannot hold it.
void StopHook(lua_State *state, lua_Debug *) {
  lua_getfield(state, LUA_REGISTRYINDEX, "kestrom.session");
  auto *core = static_cast<LuaSession::Core *>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  if (!core || !core->stop) return;
  lua_sethook(state, StopHook, LUA_MASKCOUNT, 1);
  luaL_error(state, "interrupted");
}

}  // namespace

void LuaSession::Core::RunChunk(const std::string &text) {
  lua_sethook(state, StopHook, LUA_MASKCOUNT, kStopCheckInterval);
  int status = luaL_loadbuffer(state, text.data(), text.size(), text.c_str());
  if (status == 0) status = lua_pcall(state, 0, LUA_MULTRET, 0);
  Result ended;
  ended.ok = status == 0;
  if (!ended.ok) {
    size_t length = 0;
    const char *message = lua_tolstring(state, -1, &length);
    ended.error = message ? std::string(message, length) : std::string("(error object is not a string)");
  }
  lua_settop(state, 0);
  std::lock_guard lock(mutex);
  result = ended;
  result_waiting = true;
  running = false;
}

void LuaSession::Core::Work() {
  for (;;) {
    std::string text;
    {
      std::unique_lock lock(mutex);
      wake_worker.wait(lock, [&] { return chunk_waiting || closing; });
      if (closing) break;
      text.swap(chunk);
      chunk_waiting = false;
    }
    RunChunk(text);
  }
  lua_close(state);
  state = nullptr;
  std::lock_guard lock(mutex);
  finished = true;
  output_taken.notify_all();
}

LuaSession::LuaSession() : m_core(std::make_shared<Core>()) {
  lua_State *state = luaL_newstate();
  luaL_openlibs(state);
  luaopen_calc(state);
  lua_pushlightuserdata(state, m_core.get());
  lua_setfield(state, LUA_REGISTRYINDEX, "kestrom.session");
  lua_pushlightuserdata(state, m_core.get());
  lua_pushcclosure(state, Print, 1);
  lua_setglobal(state, "print");
  m_core->state = state;
  std::thread([core = m_core] { core->Work(); }).detach();
}

LuaSession::~LuaSession() {
  std::unique_lock lock(m_core->mutex);
  m_core->closing = true;
  m_core->stop = true;
  m_core->wake_worker.notify_all();
  m_core->output_taken.notify_all();
  m_core->output_taken.wait_for(lock, kCloseWait, [&] { return m_core->finished; });
}

bool LuaSession::Start(const std::string &chunk) {
  std::lock_guard lock(m_core->mutex);
  if (m_core->running || m_core->closing) return false;
  m_core->chunk = chunk;
  m_core->chunk_waiting = true;
  m_core->running = true;
  m_core->stop = false;
  m_core->wake_worker.notify_all();
  return true;
}

void LuaSession::Stop() {
  std::lock_guard lock(m_core->mutex);
  if (!m_core->running) return;
  m_core->stop = true;
  m_core->output_taken.notify_all();
}

bool LuaSession::Running() const {
  std::lock_guard lock(m_core->mutex);
  return m_core->running;
}

std::wstring LuaSession::TakeOutput() {
  std::lock_guard lock(m_core->mutex);
  std::wstring taken;
  taken.swap(m_core->output);
  m_core->output_taken.notify_all();
  return taken;
}

bool LuaSession::TakeResult(Result *result) {
  std::lock_guard lock(m_core->mutex);
  if (!m_core->result_waiting) return false;
  *result = m_core->result;
  m_core->result_waiting = false;
  return true;
}
