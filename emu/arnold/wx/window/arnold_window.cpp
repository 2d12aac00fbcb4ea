/*
 * Runs the second engine either headless, printing the screen's text, or in a wx window whose idle
 * events drive the machine. ArnoldEngineMain reads the arguments, empties the scratch folder and
 * then calls RunConsole or builds a CArnoldFrame around its own event loop. The frame reads the
 * settings, starts the session and builds the menus. Each idle event then runs one frame: host
 * input, one controlled frame, a shown picture every (frame skip + 1) frames, the observer, then
 * pacing to 20 ms. Menu commands go through OnMenu to helper methods, and UpdateMenus resyncs
 * every check and enable after each command and when a menu opens. Closing offers to save discs,
 * stops recordings, writes the settings back and exits the loop.
 */
#include "emu/arnold/wx/window/arnold_window.h"

#include <SDL.h>
#include <strings.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/joystick.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include "emu/arnold/arnold_snapshot.h"
#include "emu/arnold/wx/debugger/arnold_debugger.h"
#include "emu/arnold/wav_sample.h"
#include "emu/arnold/wx/window/arnold_dialogs.h"
#include "emu/arnold/wx/window/arnold_keys.h"
#include "emu/arnold/wx/window/arnold_session.h"
#include "emu/caprice32/audio.h"
#include "emu/drivers/engine_hooks.h"
#include "emu/drivers/registry_store.h"
#include "platform/host_paths.h"
#include "platform/wx/message_box.h"

namespace {

// Hooks set by the Set... functions at the end of the file. While empty, no screen snapshot is
// handed anywhere, AskFile falls back to the unattended answer or a file dialog, and no observer
// is called.
ArnoldScreenshotHandler g_screenshot;
ArnoldFileChooser g_chooser;
ArnoldFrameObserver g_observer;

// One frame every 20 ms, which is 50 frames a second. Pace waits to this, and RunConsole counts 50
// frames per console second.
constexpr int kFrameMs = 20;
// Height of a screen snapshot. The machine's lines, each drawn twice, are centred inside it and
// the rest stays black.
constexpr int kScreenshotLines = 544;
// Counted only after typing has finished: 10 × 50 = 500 frames.
constexpr int kConsoleSeconds = 10;

// Paths and texts are kept as UTF-8 std::string in the settings and the session, and these convert
// at the toolkit's edge.
wxString FromUtf8(const std::string &text) { return wxString::FromUTF8(text.c_str()); }
std::string ToUtf8(const wxString &text) { return std::string(text.utf8_str()); }

// The filters read "Disk Image (*.dsk)": the pattern is the text in the last brackets unless one is given.
wxString Wildcard(const wxString &filter, const wxString &pattern) {
  // Example: "Disk Image (*.dsk)" with no pattern gives "Disk Image (*.dsk)|*.dsk", and with
  // "*.dsk;*.zip" it gives "Disk Image (*.dsk)|*.dsk;*.zip". A filter without a bracket pair
  // matches every file with "|*".
  if (!pattern.empty()) return filter + "|" + pattern;
  const int open = filter.Find('(', true), close = filter.Find(')', true);
  if (open == wxNOT_FOUND || close <= open) return filter + "|*";
  return filter + "|" + filter.Mid(size_t(open) + 1, size_t(close - open - 1));
}

// Drive B's disc items are drive A's ids plus ID_DISC_STRIDE. Items marked "+ n" take n or more
// consecutive ids whose offset is the type, level or index they stand for, and OnMenu recovers
// that offset by subtracting the base.
enum MenuId {
  ID_FIRST = wxID_HIGHEST + 600,
  ID_DISC_BLANK,                       // + drive × ID_DISC_STRIDE
  ID_DISC_INSERT,
  ID_DISC_REMOVE,
  ID_DISC_TURN,
  ID_DISC_STRIDE_END,
  ID_CARTRIDGE_INSERT = ID_FIRST + 20,
  ID_CARTRIDGE_SYSTEM,
  ID_SNAPSHOT_OPEN,
  ID_SNAPSHOT_64K,
  ID_SNAPSHOT_128K,
  ID_SNAPSHOT_V2,
  ID_SNAPSHOT_V3,
  ID_TAPE_INSERT,
  ID_TAPE_SAMPLE,
  ID_TAPE_REMOVE,
  ID_TAPE_REWIND,
  ID_TAPE_PLAY,
  ID_ROM_SETTINGS,
  ID_SCREEN_SNAPSHOT,
  ID_RESET,
  ID_CHEATS,
  ID_CPC_TYPE,                         // + 0-5
  ID_CRTC_TYPE = ID_CPC_TYPE + 6,      // + 0-4
  ID_MULTIFACE_STOP = ID_CRTC_TYPE + 5,
  ID_MULTIFACE_SETTINGS,
  ID_INICRON,
  ID_RAM_64K,
  ID_RAM_256K,
  ID_RAM_SILICON,
  ID_MONITOR,                          // + 0-2
  ID_PRINTER_FILE = ID_MONITOR + 3,
  ID_PRINTER_DIGIBLASTER,
  ID_PORT_JOYSTICK,
  ID_PORT_AMX,
  ID_PORT_WESTPHASER,
  ID_PORT_LIGHTGUN,
  ID_FULL_SCREEN,
  ID_USE_JOYSTICK,
  ID_FRAME_SKIP,                       // + 0-4
  ID_LOCK_SPEED = ID_FRAME_SKIP + 5,
  ID_PRIORITY_NORMAL,
  ID_PRIORITY_HIGH,
  ID_ACCURACY,                         // + 0-2 (levels 1, 2, 4)
  ID_YM_START = ID_ACCURACY + 3,
  ID_YM_STOP,
  ID_YM_PROPERTIES,
  ID_WAV_START,
  ID_WAV_STOP,
  ID_DEBUG_DISPLAY,
  ID_EXIT,                             // not the stock item: its Ctrl+Q belongs to the machine
  ID_MODES,                            // + mode index
  ID_MODES_END = ID_MODES + 200,
};
// Distance between drive A's and drive B's disc ids, used by BuildMenus, UpdateMenus and OnMenu
// alike.
constexpr int ID_DISC_STRIDE = 10;

// Menu labels indexed by the CPC type number 0-5. wxTRANSLATE only marks them for the catalogue;
// they are translated where they are used, with wxGetTranslation.
const char *const kCpcTypes[] = {wxTRANSLATE("CPC 464"),   wxTRANSLATE("CPC 664"),    wxTRANSLATE("CPC 6128"),
                                 wxTRANSLATE("CPC 464+"), wxTRANSLATE("CPC 6128+"), wxTRANSLATE("KC Compact")};
const char *const kCrtcTypes[] = {wxTRANSLATE("Type 0 (HD6845SP/UM6845)"), wxTRANSLATE("Type 1 (UM6845R)"),
                                  wxTRANSLATE("Type 2 (MC6845)"), wxTRANSLATE("Type 3 (ASIC CRTC)"),
                                  wxTRANSLATE("Type 4 (Pre-ASIC)")};
const char *const kMonitors[] = {wxTRANSLATE("Colour"), wxTRANSLATE("Green Screen"), wxTRANSLATE("Grey Scale")};
// Only "None" is translated; the counts 1-4 are shown as they stand.
const char *const kFrameSkips[] = {wxTRANSLATE("None"), "1", "2", "3", "4"};
const char *const kAccuracies[] = {wxTRANSLATE("Low"), wxTRANSLATE("High"), wxTRANSLATE("Higher")};
// The cheat list's type texts.
[[maybe_unused]] const char *const kCheatTypes[] = {wxTRANSLATE("All"), wxTRANSLATE("Disk Image"),
                                                    wxTRANSLATE("Disk"), wxTRANSLATE("Tape")};

// The message of a disc image that is refused, line by line as the catalogue holds it.
wxString NotInsertedText() {
  // The catalogue holds this message as separate lines, which are joined here with "\r\n".
  return _("Disk Image not inserted.") + "\r\n\r\n" + _("The disc image has not been recognised,") + "\r\n" +
         _("or it contains errors.");
}

// What the command line asks for: console mode, a snapshot to load and text to type after start.
struct EntryArguments {
  bool console = false;
  std::string snapshot, text;
};

// argv[0] is skipped and null entries are ignored. When several arguments are of the same kind,
// the last one wins.
EntryArguments ReadArguments(int argc, char **argv) {
  EntryArguments arguments;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string argument = argv[i];
    // Matched without regard to case, so "-Console" also selects headless mode.
    if (strcasecmp(argument.c_str(), "-console") == 0) {
      arguments.console = true;
    } else if (argument.find(".sna") != std::string::npos && wxFileName::FileExists(FromUtf8(argument))) {
      arguments.snapshot = argument;
    } else {
      // Anything else becomes the text to type, including a name containing ".sna" that is not an
      // existing file.
      arguments.text = argument;
    }
  }
  return arguments;
}

// The key's position: the toolkit gives the display server's hardware key code as the raw flags (the raw code is
// the key's symbol, which follows the keyboard layout).
int HardwareKeyCode(const wxKeyEvent &event) { return int(event.GetRawKeyFlags()); }

// The screen between the menu bar and the window's edges.
class CArnoldScreen : public wxWindow {
 public:
  // wxWANTS_CHARS lets keys such as Tab and the arrows reach the key handlers. A full repaint on
  // resize is needed because the picture's centring changes with the size.
  explicit CArnoldScreen(wxWindow *parent)
      : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE) {
    // The whole background is painted in OnPaint, which wxAutoBufferedPaintDC needs; there is no
    // separate erase step.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CArnoldScreen::OnPaint, this);
  }
  // Keeps the picture as a bitmap and asks for a repaint without erasing; the drawing happens at
  // the next paint event.
  void ShowPicture(const wxImage &picture) {
    m_bitmap = wxBitmap(picture);
    Refresh(false);
  }

 private:
  void OnPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    if (!m_bitmap.IsOk()) return;
    // The picture at double height, as large as the client area allows with its proportions kept.
    const wxSize client = GetClientSize();
    // The height is doubled, so the aspect is that of a line-doubled picture.
    const double width = kArnoldScreenWidth, height = kArnoldScreenLines * 2.0;
    const double scale = std::min(client.x / width, client.y / height);
    // Zero when the client area has no width or height, and then only the black background is
    // drawn.
    if (scale <= 0) return;
    // Example: a client of 1200×800 with a width of 500 and a doubled height of 400 gives scale =
    // min(2.4, 2) = 2, x = 100 and y = 0.
    const double x = (client.x - width * scale) / 2, y = (client.y - height * scale) / 2;
    // The vertical user scale is twice the horizontal one, so each bitmap row covers two rows of
    // the doubled picture.
    dc.SetUserScale(scale, scale * 2);
    // DrawBitmap takes user units, so the device offsets are divided by each axis's scale; in the
    // example above the bitmap is drawn at x = 50.
    dc.DrawBitmap(m_bitmap, wxCoord(x / scale), wxCoord(y / (scale * 2)));
  }

  // Not valid until the first ShowPicture, and until then the screen is painted plain black.
  wxBitmap m_bitmap;
};

// The main window. It owns the running session, so the constructor must be followed by a Started()
// check: a frame whose session failed to start has no screen or bindings and must be destroyed.
class CArnoldFrame : public wxFrame {
 public:
  CArnoldFrame(const EntryArguments &arguments, wxEventLoopBase *loop);
  ~CArnoldFrame() override;
  // False when the session failed to start. In that case the constructor returned before any
  // binding, so no idle handler ever runs.
  bool Started() const { return m_started; }
  void FocusScreen() { m_screen->SetFocus(); }

 private:
  // Start-up and settings
  void ReadSettings();
  void WriteSettings();
  wxMenuBar *BuildMenus();
  void UpdateMenus();
  // The frame loop
  void OnIdle(wxIdleEvent &event);
  void RunFrame();
  void ReadHostInput();
  void Present();
  void Pace();
  // Input
  void OnKeyDown(wxKeyEvent &event);
  void OnKeyUp(wxKeyEvent &event);
  void OnMouse(wxMouseEvent &event);
  void OnDropFiles(wxDropFilesEvent &event);
  // Commands
  void OnClose(wxCloseEvent &event);
  void OnMenu(wxCommandEvent &event);
  void DiscCommand(int drive, int command);
  bool AskSaveDisc(int drive);
  bool InsertDisc(int drive, const wxString &path);
  void InsertDiscDialog(int drive);
  void SnapshotCommand(int id);
  void TapeCommand(int id);
  void InsertWavSample(const wxString &path);
  void CartridgeCommand(int id);
  void SetCpcType(int type);
  void ToggleFullScreen();
  void WriteScreenSnapshot();
  void RomSettings();
  void RecordingCommand(int id);
  bool AskFile(const wxString &title, const wxString &filter, std::string *folder, bool save, wxString *path,
               const wxString &pattern = wxString());
  void Error(const wxString &text);

  // Owns the machine, its disc slots, tape, FDC, sound chip and recorders, which every command
  // works on.
  ArnoldSession m_session;
  // Read at construction. Menu changes update it directly, and WriteSettings copies the machine's
  // state into it before it is stored.
  ArnoldSettings m_settings;
  std::string m_key;
  // Exited from OnClose so that ArnoldEngineMain's loop.Run() returns.
  wxEventLoopBase *m_loop;
  // Created after the menu bar, so it is null during ReadSettings, session start and BuildMenus.
  CArnoldScreen *m_screen = nullptr;
  AudioOutput m_audio;
  // True only when the audio subsystem came up, so the destructor quits only what was started.
  bool m_audio_layer = false;
  // m_closing stops frames after close has begun, and stops a second close from running again
  // while Destroy is pending.
  bool m_started = false, m_closing = false;
  // Emulation settings of this run
  bool m_lock_speed = true, m_use_joystick = false, m_high_priority = false, m_amx_mouse = false;
  // The process's nice value at start. High priority sets it 5 lower, and Normal or the destructor
  // sets it back.
  int m_original_nice = 0;
  // Version used for snapshots that are written, 2 or 3.
  int m_snapshot_version = 3;
  // Made only when a joystick was present at start; a joystick plugged in later is not picked up.
  std::unique_ptr<wxJoystick> m_joystick;
  // Display modes of the first display, gathered before BuildMenus because the Modes menu is built
  // from them.
  std::vector<wxVideoMode> m_modes;
  // Index into m_modes, or -1 when no mode was chosen; full screen then keeps the current mode.
  int m_mode = -1;
  MultifaceSettings m_multiface;
  InicronSettings m_inicron;
  std::vector<Cheat> m_cheats;
  // Expansion ROM file names, loaded images and active flags. They are copied from the settings
  // and session at start, replaced by the ROM dialog, and written back by WriteSettings.
  ExpansionRomSlots m_rom_slots;
  // Frame loop
  uint64_t m_frames = 0;
  std::chrono::steady_clock::time_point m_last_frame;
  // Milliseconds the last frame ran over, taken off the next frame's wait.
  int m_carry_ms = 0;
  // Hardware codes of keys now down. Insert tells a first press from an auto-repeat, and the set
  // goes to the machine's keyboard each frame.
  std::set<int> m_held;
  wxPoint m_mouse_last;
  // Mouse movement summed since the last frame, used and reset by ReadHostInput when the AMX mouse
  // is on the port.
  int m_mouse_dx = 0, m_mouse_dy = 0;
  bool m_mouse_buttons[2] = {};
};

// The window cannot be resized or maximised; it is sized to the display's client area further
// down.
CArnoldFrame::CArnoldFrame(const EntryArguments &arguments, wxEventLoopBase *loop)
    : wxFrame(nullptr, wxID_ANY, "Arnold - Unicode version", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX), "ArnoldEmu"),
      m_key(ArnoldSettingsKey(EmuArnoldSettingsKey())), m_loop(loop) {
  // The settings must be read first, because the session starts from them.
  ReadSettings();
  std::string error;
  std::vector<std::string> problems;
  // On failure the constructor leaves m_started false and returns before the screen and handlers
  // exist.
  if (!m_session.Start(m_settings, &error, &problems)) {
    ShowMessageBox(wxString::Format(_("The emulator cannot start: %s."), FromUtf8(error)), _("Arnold Emulator Error"),
                   wxOK | wxICON_ERROR);
    return;
  }
  // Each problem reported by Start gets its own warning under the not-inserted text; start goes on
  // regardless.
  for (const std::string &problem : problems)
    ShowMessageBox(NotInsertedText() +
                       "\n\n" + FromUtf8(problem),
                   _("Emulator Error"), wxOK | wxICON_WARNING);
  // The ROM dialog works on m_rom_slots, so it starts from the stored names and flags and the
  // images the session loaded.
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    m_rom_slots.file[slot] = m_settings.rom[slot];
    m_rom_slots.rom[slot] = m_session.roms[slot];
    m_rom_slots.active[slot] = m_settings.rom_active[slot];
  }
  // The snapshot and the typing from the command line are applied to the started machine before
  // the first frame.
  if (!arguments.snapshot.empty()) {
    std::string reason;
    if (!arnold_snapshot_load(m_session.machine(), m_session.fdc.get(), arguments.snapshot, &reason))
      Error(_("Failed to load snapshot, or error in snapshot file."));
  }
  if (!arguments.text.empty()) autotype_start(&m_session.machine()->autotype, arguments.text.c_str());
  // Sound through the media layer; without a device the machine runs silent.
  m_audio_layer = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // The output is unpaused only when the audio layer came up and audio_init returned 0; otherwise
  // the machine runs silent.
  if (m_audio_layer && audio_init(&m_audio, m_session.chip.get()) == 0) audio_pause(&m_audio, false);
  if (wxJoystick::GetNumberJoysticks() > 0) m_joystick = std::make_unique<wxJoystick>(wxJOYSTICK1);
  // Recorded before any change, so a priority of Normal and the destructor can return to it.
  m_original_nice = getpriority(PRIO_PROCESS, 0);
  const wxArrayVideoModes modes = wxDisplay(0u).GetModes();
  for (size_t i = 0; i < modes.size(); ++i) m_modes.push_back(modes[i]);

  // The menu bar is set before the screen is made, so the screen fills the client area below it.
  SetMenuBar(BuildMenus());
  m_screen = new CArnoldScreen(this);
  m_screen->Bind(wxEVT_KEY_DOWN, &CArnoldFrame::OnKeyDown, this);
  m_screen->Bind(wxEVT_KEY_UP, &CArnoldFrame::OnKeyUp, this);
  // Keys released while another window has focus send no key-up here, so losing focus forgets
  // every held key.
  m_screen->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent &event) {
    m_held.clear();
    event.Skip();
  });
  m_screen->Bind(wxEVT_MOTION, &CArnoldFrame::OnMouse, this);
  m_screen->Bind(wxEVT_LEFT_DOWN, &CArnoldFrame::OnMouse, this);
  m_screen->Bind(wxEVT_LEFT_UP, &CArnoldFrame::OnMouse, this);
  m_screen->Bind(wxEVT_RIGHT_DOWN, &CArnoldFrame::OnMouse, this);
  m_screen->Bind(wxEVT_RIGHT_UP, &CArnoldFrame::OnMouse, this);
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CArnoldFrame::OnDropFiles, this);
  Bind(wxEVT_CLOSE_WINDOW, &CArnoldFrame::OnClose, this);
  Bind(wxEVT_MENU, &CArnoldFrame::OnMenu, this);
  Bind(wxEVT_IDLE, &CArnoldFrame::OnIdle, this);
  // Resyncs checks and enables from the machine each time a menu opens, since frames may have
  // changed the state since the last command.
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent &) { UpdateMenus(); });
  // The size of the screen, as a window.
  const wxRect area = wxDisplay(0u).GetClientArea();
  SetSize(area);
  // The keys go to the screen whenever the window is active.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent &event) {
    if (event.GetActive() && m_screen) m_screen->SetFocus();
    event.Skip();
  });
  UpdateMenus();
  // Pacing of the first frame is measured from the end of construction.
  m_last_frame = std::chrono::steady_clock::now();
  m_started = true;
}

// Each step undoes only what the constructor or a command actually did: open audio, the audio
// subsystem, a raised priority.
CArnoldFrame::~CArnoldFrame() {
  if (m_audio.open) audio_close(&m_audio);
  if (m_audio_layer) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (m_high_priority) setpriority(PRIO_PROCESS, 0, m_original_nice);
}

// ---- Settings

void CArnoldFrame::ReadSettings() { ReadArnoldSettings(emu::DriverSettingsStore(), m_key, &m_settings); }

// The CPC and CRTC types are read from the machine, because menu changes and snapshots set them
// there. An empty drive or a cartridge cleared by the system-cartridge command is stored as an
// empty name.
void CArnoldFrame::WriteSettings() {
  ArnoldMachine *m = m_session.machine();
  m_settings.cpc_type = m->type;
  m_settings.crtc_type = m->crtc.type;
  for (int drive = 0; drive < 2; ++drive)
    m_settings.drive_image[drive] = arnold_disc_inserted(&m_session.slots[drive]) ? m_session.slots[drive].file_name : "";
  m_settings.cartridge = m_session.cartridge_file;
  for (int slot = 0; slot < kExpansionRomSlots; ++slot) {
    m_settings.rom[slot] = m_rom_slots.file[slot];
    m_settings.rom_active[slot] = m_rom_slots.active[slot];
  }
  WriteArnoldSettings(emu::DriverSettingsStore(), m_key, m_settings);
}

// ---- Menus

wxMenuBar *CArnoldFrame::BuildMenus() {
  // Menus are created with new and owned by the bar, which SetMenuBar hands to the frame.
  auto *file = new wxMenu;
  for (int drive = 0; drive < 2; ++drive) {
    // Drive B's items carry the same ids as drive A's, offset by ID_DISC_STRIDE.
    const int base = drive * ID_DISC_STRIDE;
    auto *disc = new wxMenu;
    auto *blank = new wxMenu;
    blank->Append(ID_DISC_BLANK + base, _("Unformatted"));
    disc->AppendSubMenu(blank, _("Blank Disk"));
    disc->Append(ID_DISC_INSERT + base, _("Insert Disk..."));
    disc->Append(ID_DISC_REMOVE + base, _("Remove Disk"));
    disc->Append(ID_DISC_TURN + base, _("Turn over disk"));
    file->AppendSubMenu(disc, drive ? _("Disk Drive B") : _("Disk Drive A"));
  }
  auto *cartridge = new wxMenu;
  cartridge->Append(ID_CARTRIDGE_INSERT, _("Insert Cartridge..."));
  cartridge->Append(ID_CARTRIDGE_SYSTEM, _("Insert System Cartridge"));
  file->AppendSubMenu(cartridge, _("Cartridge"));
  auto *snapshot = new wxMenu;
  snapshot->Append(ID_SNAPSHOT_OPEN, _("Open Snapshot..."));
  snapshot->Append(ID_SNAPSHOT_64K, _("Write 64k Snapshot..."));
  snapshot->Append(ID_SNAPSHOT_128K, _("Write 128k Snapshot..."));
  auto *version = new wxMenu;
  version->AppendRadioItem(ID_SNAPSHOT_V2, _("Version 2"));
  version->AppendRadioItem(ID_SNAPSHOT_V3, _("Version 3"));
  snapshot->AppendSubMenu(version, _("Set Snapshot Version to Write"));
  file->AppendSubMenu(snapshot, _("Snapshot"));
  auto *tape = new wxMenu;
  tape->Append(ID_TAPE_INSERT, _("Insert Tape Image ..."));
  tape->Append(ID_TAPE_SAMPLE, _("Insert Sample ..."));
  tape->Append(ID_TAPE_REMOVE, _("Remove Tape"));
  tape->Append(ID_TAPE_REWIND, _("Rewind Tape to Start"));
  tape->AppendCheckItem(ID_TAPE_PLAY, _("Play button is pressed on Tape recorder"));
  file->AppendSubMenu(tape, _("Tape"));
  file->Append(ID_ROM_SETTINGS, _("Rom Settings..."));
  file->Append(ID_SCREEN_SNAPSHOT, _("Write Screen Snapshot ..."));
  file->AppendSeparator();
  file->Append(ID_EXIT, _("Exit"));

  auto *settings = new wxMenu;
  settings->Append(ID_RESET, _("Reset"));
  auto *cheats = new wxMenu;
  cheats->Append(ID_CHEATS, _("Cheat Database..."));
  settings->AppendSubMenu(cheats, _("Cheats"));
  auto *amstrad = new wxMenu;
  auto *types = new wxMenu;
  // Radio items in a row form one group, so checking one in UpdateMenus unchecks the others.
  for (int type = 0; type < 6; ++type) types->AppendRadioItem(ID_CPC_TYPE + type, wxGetTranslation(kCpcTypes[type]));
  amstrad->AppendSubMenu(types, _("CPC Type"));
  auto *crtc = new wxMenu;
  for (int type = 0; type < 5; ++type) crtc->AppendRadioItem(ID_CRTC_TYPE + type, wxGetTranslation(kCrtcTypes[type]));
  amstrad->AppendSubMenu(crtc, _("CRTC Type"));
  auto *multiface = new wxMenu;
  multiface->Append(ID_MULTIFACE_STOP, _("Multiface Stop"));
  multiface->Append(ID_MULTIFACE_SETTINGS, _("Multiface Settings.."));
  amstrad->AppendSubMenu(multiface, _("Multiface"));
  amstrad->Append(ID_INICRON, _("Inicron RAM-ROM Settings ..."));
  auto *ram = new wxMenu;
  ram->AppendCheckItem(ID_RAM_64K, _("64k ram expansion"));
  ram->AppendCheckItem(ID_RAM_256K, _("256k Ram Expansion"));
  ram->AppendCheckItem(ID_RAM_SILICON, _("256k Silicon Disk"));
  amstrad->AppendSubMenu(ram, _("Ram Config"));
  auto *monitor = new wxMenu;
  for (int type = 0; type < 3; ++type) monitor->AppendRadioItem(ID_MONITOR + type, wxGetTranslation(kMonitors[type]));
  amstrad->AppendSubMenu(monitor, _("Monitor Type"));
  auto *printer = new wxMenu;
  printer->AppendRadioItem(ID_PRINTER_FILE, _("File"));
  printer->AppendRadioItem(ID_PRINTER_DIGIBLASTER, _("Digiblaster"));
  amstrad->AppendSubMenu(printer, _("Printer Output"));
  auto *port = new wxMenu;
  port->AppendRadioItem(ID_PORT_JOYSTICK, _("Joystick"));
  port->AppendRadioItem(ID_PORT_AMX, _("Amx Mouse"));
  port->AppendRadioItem(ID_PORT_WESTPHASER, _("Westphaser"));
  port->AppendRadioItem(ID_PORT_LIGHTGUN, _("Spanish Lightgun"));
  amstrad->AppendSubMenu(port, _("Hardware On Joystick Port"));
  settings->AppendSubMenu(amstrad, _("Amstrad settings"));
  auto *emulation = new wxMenu;
  emulation->Append(ID_FULL_SCREEN, _("Full Screen"));
  emulation->AppendCheckItem(ID_USE_JOYSTICK, _("Use Joystick/Joypad"));
  auto *skip = new wxMenu;
  for (int frames = 0; frames < 5; ++frames)
    skip->AppendRadioItem(ID_FRAME_SKIP + frames, frames ? wxString(kFrameSkips[frames]) : wxGetTranslation(kFrameSkips[0]));
  emulation->AppendSubMenu(skip, _("Frame Skip"));
  emulation->AppendCheckItem(ID_LOCK_SPEED, _("Lock Speed"));
  auto *priority = new wxMenu;
  priority->AppendRadioItem(ID_PRIORITY_NORMAL, _("Normal"));
  priority->AppendRadioItem(ID_PRIORITY_HIGH, _("Priority"));
  emulation->AppendSubMenu(priority, _("Task Priority"));
  auto *accuracy = new wxMenu;
  for (int level = 0; level < 3; ++level) accuracy->AppendRadioItem(ID_ACCURACY + level, wxGetTranslation(kAccuracies[level]));
  emulation->AppendSubMenu(accuracy, _("Rendering Accuracy"));
  auto *recording = new wxMenu;
  auto *ym = new wxMenu;
  ym->Append(ID_YM_START, _("Start Recording..."));
  ym->Append(ID_YM_STOP, _("Stop Recording"));
  ym->Append(ID_YM_PROPERTIES, _("Properties"));
  recording->AppendSubMenu(ym, _("STSound output"));
  auto *wav = new wxMenu;
  wav->Append(ID_WAV_START, _("Start Recording..."));
  wav->Append(ID_WAV_STOP, _("Stop Recording"));
  recording->AppendSubMenu(wav, _("Record Sound As Wav"));
  emulation->AppendSubMenu(recording, _("Sound Recording"));
  settings->AppendSubMenu(emulation, _("Emulation Settings"));

  auto *debug = new wxMenu;
  debug->Append(ID_DEBUG_DISPLAY, _("Debug Display"));

  auto *modes = new wxMenu;
  // At most 200 modes get an item; further modes are left out so their ids cannot run past
  // ID_MODES_END.
  for (size_t i = 0; i < m_modes.size() && ID_MODES + int(i) < ID_MODES_END; ++i)
    modes->AppendRadioItem(ID_MODES + int(i), wxString::Format("%dx%dx%d", m_modes[i].GetWidth(),
                                                               m_modes[i].GetHeight(), m_modes[i].GetDepth()));

  auto *bar = new wxMenuBar;
  bar->Append(file, _("File"));
  bar->Append(settings, _("Settings"));
  bar->Append(debug, _("Debug"));
  // The Modes menu is added only when the display reported modes.
  if (!m_modes.empty()) bar->Append(modes, _("&Modes"));
  return bar;
}

// Runs after every command and whenever a menu opens. Most states come from the machine, session
// or recorders rather than from stored flags.
void CArnoldFrame::UpdateMenus() {
  wxMenuBar *bar = GetMenuBar();
  // Returns at once when the frame has no menu bar.
  if (!bar) return;
  ArnoldMachine *m = m_session.machine();
  for (int drive = 0; drive < 2; ++drive) {
    const ArnoldDiscSlot &slot = m_session.slots[drive];
    const int base = drive * ID_DISC_STRIDE;
    bar->Enable(ID_DISC_REMOVE + base, arnold_disc_inserted(&slot));
    // Turning over needs a disc and a drive with sides set nonzero.
    bar->Enable(ID_DISC_TURN + base, arnold_disc_inserted(&slot) && slot.drive->sides);
  }
  bar->Check(m_snapshot_version == 2 ? ID_SNAPSHOT_V2 : ID_SNAPSHOT_V3, true);
  const bool tape = tape_inserted(m_session.tape.get());
  bar->Enable(ID_TAPE_REMOVE, tape);
  bar->Enable(ID_TAPE_REWIND, tape);
  bar->Enable(ID_TAPE_PLAY, tape);
  bar->Check(ID_TAPE_PLAY, tape && m_session.tape->play != 0);
  bar->Check(ID_CPC_TYPE + m->type, true);
  bar->Check(ID_CRTC_TYPE + m->crtc.type, true);
  // CRTC type 4 is shown but cannot be chosen; OnMenu also accepts only types 0-3.
  bar->Enable(ID_CRTC_TYPE + 4, false);
  // The Multiface's paging is not emulated: its stop button has nothing to press.
  bar->Enable(ID_MULTIFACE_STOP, false);
  // The RAM items only show the configuration and cannot be chosen. The 64k expansion shows as
  // checked when the machine has more than 64 KiB of RAM.
  bar->Check(ID_RAM_64K, m->ram.size() > 64 * 1024);
  bar->Enable(ID_RAM_64K, false);
  bar->Enable(ID_RAM_256K, false);
  bar->Enable(ID_RAM_SILICON, false);
  bar->Check(ID_MONITOR + m_settings.monitor_type, true);
  // Printer output 3 is the Digiblaster, and any other value shows as File.
  bar->Check(m_settings.printer_output == 3 ? ID_PRINTER_DIGIBLASTER : ID_PRINTER_FILE, true);
  bar->Check(m_amx_mouse ? ID_PORT_AMX : ID_PORT_JOYSTICK, true);
  bar->Enable(ID_PORT_WESTPHASER, false);
  bar->Enable(ID_PORT_LIGHTGUN, false);
  bar->Enable(ID_USE_JOYSTICK, m_joystick != nullptr);
  bar->Check(ID_USE_JOYSTICK, m_use_joystick);
  // Checks the item whose index equals the stored frame skip.
  for (int frames = 0; frames < 5; ++frames) bar->Check(ID_FRAME_SKIP + frames, m_settings.frame_skip == frames);
  bar->Check(ID_LOCK_SPEED, m_lock_speed);
  bar->Check(m_high_priority ? ID_PRIORITY_HIGH : ID_PRIORITY_NORMAL, true);
  const int accuracy = EmuArnoldRenderingAccuracy();
  // Levels map to items as 1 → Low and 2 → High, and any other value → Higher.
  bar->Check(ID_ACCURACY + (accuracy == 1 ? 0 : accuracy == 2 ? 1 : 2), true);
  // A WAV recording is running exactly while its file is open.
  const bool ym = ym_recording(&m_session.ym), wav = m_session.wav.file != nullptr;
  bar->Enable(ID_YM_START, !ym);
  bar->Enable(ID_YM_STOP, ym);
  bar->Enable(ID_WAV_START, !wav);
  bar->Enable(ID_WAV_STOP, wav);
  if (m_mode >= 0) bar->Check(ID_MODES + m_mode, true);
}

// ---- Frame loop

void CArnoldFrame::OnIdle(wxIdleEvent &event) {
  // No frame runs before the constructor finished or once closing has begun.
  if (!m_started || m_closing) return;
  RunFrame();
  // A machine stopped under the debugger waits for the debugger's next event.
  if (m_session.control.state != ARNOLD_RUN_STOPPED && !m_closing) event.RequestMore();
}

// One pass of the loop: input, one controlled frame, then presentation, the observer and pacing,
// but only when a frame ran.
void CArnoldFrame::RunFrame() {
  ArnoldMachine *m = m_session.machine();
  // Host keys are not read while text is being typed, so held keys cannot mix into the typed text.
  if (!m->autotype.active) ReadHostInput();
  // When arnold_controlled_frame reports that no frame ran, nothing is counted, shown or paced.
  if (!arnold_controlled_frame(m_session.headless.get(), &m_session.control)) return;
  ++m_frames;
  // Example: with a frame skip of 2, frames 3, 6, 9 and so on are shown and the others only run.
  if (m_frames % uint64_t(m_settings.frame_skip + 1) == 0) Present();
  if (g_observer) g_observer(this, m, m_frames);
  // With Lock Speed off, frames run as fast as idle events come.
  if (m_lock_speed) Pace();
}

// Builds the set of joystick codes from the host joystick and, with the AMX mouse, from the mouse,
// then hands it to the machine's keyboard together with the held keys.
void CArnoldFrame::ReadHostInput() {
  std::set<uint8_t> joystick;
  if (m_use_joystick && m_joystick && m_joystick->IsOk()) {
    const wxPoint position = m_joystick->GetPosition();
    // Each axis has a dead zone of a quarter of its range on each side of centre. Example: for a
    // range of 0-65535 the centre is 32767 and the zone 16383, so only y < 16384 inserts 0x90 and
    // only y > 49150 inserts 0x91.
    const int x_mid = (m_joystick->GetXMin() + m_joystick->GetXMax()) / 2;
    const int y_mid = (m_joystick->GetYMin() + m_joystick->GetYMax()) / 2;
    const int x_dead = (m_joystick->GetXMax() - m_joystick->GetXMin()) / 4;
    const int y_dead = (m_joystick->GetYMax() - m_joystick->GetYMin()) / 4;
    if (position.y < y_mid - y_dead) joystick.insert(0x90);
    if (position.y > y_mid + y_dead) joystick.insert(0x91);
    if (position.x < x_mid - x_dead) joystick.insert(0x92);
    if (position.x > x_mid + x_dead) joystick.insert(0x93);
    const int buttons = m_joystick->GetButtonState();
    // Joystick button bit 0 gives 0x94 and bit 1 gives 0x95; the mouse buttons below map to these
    // two codes the other way round.
    if (buttons & 1) joystick.insert(0x94);
    if (buttons & 2) joystick.insert(0x95);
  }
  if (m_amx_mouse) {
    // The mouse's movement since the last frame as joystick directions, its buttons as the fire buttons.
    if (m_mouse_dy < 0) joystick.insert(0x90);
    if (m_mouse_dy > 0) joystick.insert(0x91);
    if (m_mouse_dx < 0) joystick.insert(0x92);
    if (m_mouse_dx > 0) joystick.insert(0x93);
    if (m_mouse_buttons[0]) joystick.insert(0x95);
    if (m_mouse_buttons[1]) joystick.insert(0x94);
    // Movement is used once per frame, so the next frame starts from zero.
    m_mouse_dx = m_mouse_dy = 0;
  }
  // The last argument is the inverse of the Use Joystick choice.
  arnold_apply_host_keys(&m_session.machine()->keyboard, m_held, !m_use_joystick, joystick);
}

// Copies the machine's 0x00RRGGBB pixels into a new RGB image for every shown frame and applies
// the monitor type on the way.
void CArnoldFrame::Present() {
  const ArnoldMachine *m = m_session.machine();
  wxImage picture(kArnoldScreenWidth, kArnoldScreenLines, false);
  uint8_t *out = picture.GetData();
  const bool grey = m_settings.monitor_type == 2, green = m_settings.monitor_type == 1;
  for (uint32_t pixel : m->pixels) {
    uint8_t r = uint8_t(pixel >> 16), g = uint8_t(pixel >> 8), b = uint8_t(pixel);
    if (grey || green) {
      // Weighted luma 0.299/0.587/0.114. Example: (200, 100, 50) gives (59800 + 58700 + 5700) /
      // 1000 = 124.
      const uint8_t level = uint8_t((r * 299 + g * 587 + b * 114) / 1000);
      r = b = green ? 0 : level;
      // Grey gives (124, 124, 124). Green gives (0, 124, 0) on a plus machine but keeps the
      // pixel's own green on the others, (0, 100, 0) in the example.
      g = green && !arnold_is_plus(m->type) ? g : level;
    }
    *out++ = r, *out++ = g, *out++ = b;
  }
  m_screen->ShowPicture(picture);
}

// Waits until 20 ms have passed since the previous frame; the time beyond, modulo 20 ms, is owed to the next one.
void CArnoldFrame::Pace() {
  using namespace std::chrono;
  // Example: a frame ran 27 ms, so the carry is 7 and the next frame waits only until 13 ms.
  const int target = kFrameMs - m_carry_ms;
  auto elapsed = duration_cast<milliseconds>(steady_clock::now() - m_last_frame).count();
  if (elapsed < target) {
    std::this_thread::sleep_for(milliseconds(target - elapsed));
    elapsed = duration_cast<milliseconds>(steady_clock::now() - m_last_frame).count();
  }
  // Taken after any sleep, so an oversleep to 21 ms carries 1. A result of 47 ms against 20
  // carries 27 % 20 = 7, and whole missed frames are not made up.
  m_carry_ms = int((elapsed - target) % kFrameMs);
  // The next frame is measured from after the wait, not from when this one started.
  m_last_frame = steady_clock::now();
}

// ---- Input

void CArnoldFrame::OnKeyDown(wxKeyEvent &event) {
  // Keys go by their position on the keyboard, so the machine's layout does not follow the host's
  // layout.
  const int code = HardwareKeyCode(event);
  const bool first = m_held.insert(code).second;
  // Auto-repeat sends more key-downs for a key already in the set; these are ignored, so F5, F4
  // and Print act once per press.
  if (!first) return;
  if (code == ARNOLD_HOST_F5) {
    arnold_reset(m_session.machine());
  } else if (code == ARNOLD_HOST_F4) {
    ToggleFullScreen();
  } else if (code == ARNOLD_HOST_PRINT && !IsFullScreen()) {
    WriteScreenSnapshot();
  }
}

void CArnoldFrame::OnKeyUp(wxKeyEvent &event) { m_held.erase(HardwareKeyCode(event)); }

// Not the cursor's position but how far it moved between events, which feeds the AMX mouse.
void CArnoldFrame::OnMouse(wxMouseEvent &event) {
  const wxPoint position = event.GetPosition();
  if (event.Dragging() || event.Moving()) {
    m_mouse_dx += position.x - m_mouse_last.x;
    m_mouse_dy += position.y - m_mouse_last.y;
  }
  // Updated on every mouse event, clicks included, so the next movement is measured from the last
  // known point.
  m_mouse_last = position;
  // A down event sets the button and an up event clears it; other events leave it as it was.
  if (event.LeftDown() || event.LeftUp()) m_mouse_buttons[0] = event.LeftDown();
  if (event.RightDown() || event.RightUp()) m_mouse_buttons[1] = event.RightDown();
  if (event.ButtonDown()) m_screen->SetFocus();
  // Skipped so the toolkit's own mouse handling still runs.
  event.Skip();
}

// Dropped files are handled in order by extension, without regard to case. Discs and zips go into
// drive A after the save offer, .sna loads a snapshot, .cpr loads a cartridge, and other files are
// ignored.
void CArnoldFrame::OnDropFiles(wxDropFilesEvent &event) {
  for (int i = 0; i < event.GetNumberOfFiles(); ++i) {
    const wxString path = event.GetFiles()[i];
    const wxString extension = wxFileName(path).GetExt().Lower();
    if (extension == "dsk" || extension == "zip") {
      if (AskSaveDisc(0)) InsertDisc(0, path);
    } else if (extension == "sna") {
      std::string reason;
      if (!arnold_snapshot_load(m_session.machine(), m_session.fdc.get(), ToUtf8(path), &reason))
        Error(_("Failed to load snapshot, or error in snapshot file."));
    } else if (extension == "cpr") {
      std::string reason;
      if (!m_session.LoadCartridge(ToUtf8(path), &reason))
        Error(_("Failed to load cartridge, or error in cartridge data file."));
    }
  }
}

// ---- Commands

void CArnoldFrame::OnClose(wxCloseEvent &event) {
  // Destroy is deferred, so a second close event can arrive; it is ignored.
  if (m_closing) return;
  // A disc the user wanted saved that could not be stays in its drive, and the window stays open.
  for (int drive = 0; drive < 2; ++drive)
    if (!AskSaveDisc(drive) && event.CanVeto()) {
      event.Veto();
      return;
    }
  m_closing = true;
  std::string ignored;
  // Recordings are finished before the settings are written and the window goes away.
  if (ym_recording(&m_session.ym)) ym_stop(&m_session.ym, &ignored);
  if (m_session.wav.file) wav_close(&m_session.wav);
  WriteSettings();
  // Full screen is left first, so a changed display mode does not outlive the window.
  if (IsFullScreen()) ShowFullScreen(false);
  Hide();
  Destroy();
  // Makes loop.Run() in ArnoldEngineMain return.
  if (m_loop) m_loop->Exit(0);
}

void CArnoldFrame::Error(const wxString &text) { ShowMessageBox(text, _("Emulator Error"), wxOK | wxICON_ERROR, this); }

// Asks for a path through the chooser hook when one is set, gives false without asking when
// unattended, and otherwise shows a file dialog. The hook receives the raw filter, and only the
// dialog uses Wildcard and pattern.
bool CArnoldFrame::AskFile(const wxString &title, const wxString &filter, std::string *folder, bool save,
                           wxString *path, const wxString &pattern) {
  const wxString start = folder ? FromUtf8(*folder) : wxString();
  bool chosen;
  if (g_chooser) {
    chosen = g_chooser(title, filter, start, save, path);
  } else if (IsUnattended()) {
    chosen = false;
  } else {
    wxFileDialog dialog(this, title, start, wxString(), Wildcard(filter, pattern),
                        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    chosen = dialog.ShowModal() == wxID_OK;
    if (chosen) *path = dialog.GetPath();
  }
  // On success the chosen file's directory becomes the folder the next dialog of this kind starts
  // in. With a null folder nothing starts there and nothing is remembered.
  if (chosen && folder) *folder = ToUtf8(wxFileName(*path).GetPath());
  return chosen;
}

// Sends each menu id to its command by id or id range, then resyncs the menus whatever the command
// did.
void CArnoldFrame::OnMenu(wxCommandEvent &event) {
  const int id = event.GetId();
  ArnoldMachine *m = m_session.machine();
  if (id >= ID_DISC_BLANK && id < ID_DISC_BLANK + 2 * ID_DISC_STRIDE) {
    // Example: ID_DISC_INSERT + 10 is ID_FIRST + 12, so the drive is (12 − 1) / 10 = 1 (B) and the
    // command is ID_DISC_BLANK + 11 % 10, which is ID_DISC_INSERT.
    DiscCommand((id - ID_DISC_BLANK) / ID_DISC_STRIDE, ID_DISC_BLANK + (id - ID_DISC_BLANK) % ID_DISC_STRIDE);
  } else if (id == ID_CARTRIDGE_INSERT || id == ID_CARTRIDGE_SYSTEM) {
    CartridgeCommand(id);
  } else if (id >= ID_SNAPSHOT_OPEN && id <= ID_SNAPSHOT_V3) {
    SnapshotCommand(id);
  } else if (id >= ID_TAPE_INSERT && id <= ID_TAPE_PLAY) {
    TapeCommand(id);
  } else if (id == ID_ROM_SETTINGS) {
    RomSettings();
  } else if (id == ID_SCREEN_SNAPSHOT) {
    WriteScreenSnapshot();
  } else if (id == ID_EXIT) {
    Close();
  } else if (id == ID_RESET) {
    arnold_reset(m);
  } else if (id == ID_CHEATS) {
    // The cheat dialog's files start in no remembered folder. Applying a cheat writes each of its
    // pokes into the running machine.
    CCheatDialog dialog(
        this, &m_cheats,
        [this](const wxString &title, const wxString &filter, bool save, wxString *path) {
          return AskFile(title, filter, nullptr, save, path);
        },
        [this](const Cheat &cheat) {
          for (const CheatPoke &poke : cheat.pokes) arnold_poke(m_session.machine(), poke.address, poke.value);
        });
    dialog.ShowModal();
  } else if (id >= ID_CPC_TYPE && id < ID_CPC_TYPE + 6) {
    SetCpcType(id - ID_CPC_TYPE);
  } else if (id >= ID_CRTC_TYPE && id < ID_CRTC_TYPE + 4) {
    arnold_crtc_set_type(&m->crtc, id - ID_CRTC_TYPE);
  } else if (id == ID_MULTIFACE_SETTINGS) {
    // The Multiface dialog's file choices share the ROM folder with the ROM settings dialog.
    CMultifaceDialog dialog(this, m_multiface, [this](const wxString &title, const wxString &filter, bool save,
                                                      wxString *path) {
      return AskFile(title, filter, &m_settings.rom_path, save, path);
    });
    if (dialog.ShowModal() == wxID_OK) m_multiface = dialog.Settings();
  } else if (id == ID_INICRON) {
    CInicronDialog dialog(this, m_inicron);
    if (dialog.ShowModal() == wxID_OK) m_inicron = dialog.Settings();
  } else if (id >= ID_MONITOR && id < ID_MONITOR + 3) {
    m_settings.monitor_type = id - ID_MONITOR;
    m_session.SetMonitor(m_settings.monitor_type);
  } else if (id == ID_PRINTER_FILE || id == ID_PRINTER_DIGIBLASTER) {
    // 1 and 3 are the values stored in the settings and shown by UpdateMenus.
    m_settings.printer_output = id == ID_PRINTER_FILE ? 1 : 3;
    m_session.SetPrinterOutput(m_settings.printer_output);
  } else if (id == ID_PORT_JOYSTICK || id == ID_PORT_AMX) {
    // Only the joystick and the AMX mouse can be chosen; the other two port items are disabled.
    m_amx_mouse = id == ID_PORT_AMX;
  } else if (id == ID_FULL_SCREEN) {
    ToggleFullScreen();
  } else if (id == ID_USE_JOYSTICK) {
    m_use_joystick = event.IsChecked();
  } else if (id >= ID_FRAME_SKIP && id < ID_FRAME_SKIP + 5) {
    // The menu offers 0-4, although the settings accept up to kArnoldMaxFrameSkip.
    m_settings.frame_skip = id - ID_FRAME_SKIP;
  } else if (id == ID_LOCK_SPEED) {
    m_lock_speed = event.IsChecked();
  } else if (id == ID_PRIORITY_NORMAL || id == ID_PRIORITY_HIGH) {
    const bool high = id == ID_PRIORITY_HIGH;
    // A lower nice value raises the priority, and lowering it usually needs privileges. The flag
    // changes only on success, so on failure UpdateMenus puts the radio back on the old choice.
    if (setpriority(PRIO_PROCESS, 0, high ? m_original_nice - 5 : m_original_nice) == 0) {
      m_high_priority = high;
    } else {
      Error(wxString::Format(_("The task priority cannot be changed: %s."), wxString::FromUTF8(strerror(errno))));
    }
  } else if (id >= ID_ACCURACY && id < ID_ACCURACY + 3) {
    // Items 0, 1 and 2 give rendering levels 1, 2 and 4.
    EmuSetArnoldRenderingAccuracy(1 << (id - ID_ACCURACY));
  } else if (id >= ID_YM_START && id <= ID_WAV_STOP) {
    RecordingCommand(id);
  } else if (id == ID_DEBUG_DISPLAY) {
    // The debugger gets the machine and its run control. A machine it stops makes OnIdle stop
    // asking for more idle events.
    ArnoldDebuggerOpen(this, m_session.headless.get(), &m_session.control);
  } else if (id >= ID_MODES && id < ID_MODES_END) {
    // Only remembered here; the mode is applied the next time full screen is entered.
    m_mode = id - ID_MODES;
  }
  UpdateMenus();
}

// Blank, Remove and an accepted Insert offer to save the changes to the drive's disc first. Turn
// over does not.
void CArnoldFrame::DiscCommand(int drive, int command) {
  ArnoldDiscSlot *slot = &m_session.slots[drive];
  if (command == ID_DISC_BLANK) {
    wxString path;
    // The new image's path is asked for before the save offer, so cancelling the dialog leaves the
    // drive untouched.
    if (!AskFile(_("Open Unformatted Disk Image"), _("Disk Image (*.dsk)"), &m_settings.disk_image_path, true, &path))
      return;
    if (!AskSaveDisc(drive)) return;
    arnold_disc_insert_blank(slot, ToUtf8(path));
  } else if (command == ID_DISC_INSERT) {
    InsertDiscDialog(drive);
  } else if (command == ID_DISC_REMOVE) {
    if (AskSaveDisc(drive)) arnold_disc_remove(slot);
  } else if (command == ID_DISC_TURN) {
    arnold_disc_turn_over(slot);
  }
}

// Offers to save a modified disc: false only when the user wanted it saved and it could not be.
bool CArnoldFrame::AskSaveDisc(int drive) {
  ArnoldDiscSlot *slot = &m_session.slots[drive];
  if (!arnold_disc_modified(slot)) return true;
  const int answer = ShowMessageBox(
      wxString::Format(_("Disk Image in drive %d has been modified. Do you want to save changes?"), drive), "Arnold",
      wxYES_NO | wxICON_QUESTION, this);
  // Answering No counts as success, so the caller goes on without saving.
  if (answer != wxYES) return true;
  std::string error;
  if (arnold_disc_save(slot, &error)) return true;
  Error(wxString::Format(_("The disc image cannot be saved: %s."), FromUtf8(error)));
  return false;
}

bool CArnoldFrame::InsertDisc(int drive, const wxString &path) {
  std::string reason;
  // A zip is unpacked into the scratch folder and the user picks a disc image from it.
  if (wxFileName(path).GetExt().Lower() == "zip") {
    std::vector<std::string> files;
    if (!arnold_zip_unpack(ToUtf8(path), ArnoldScratchFolder(), &files, &reason)) {
      Error(wxString::Format(_("The archive %s cannot be opened: %s."), path, FromUtf8(reason)));
      return false;
    }
    // The dialog opens again on the unpacked files.
    std::string folder = ArnoldScratchFolder();
    wxString chosen;
    if (!AskFile(_("Open Disk Image"), _("Disk Image (*.dsk)"), &folder, false, &chosen)) return false;
    // The chosen file goes through this method again, so another zip is unpacked the same way.
    return InsertDisc(drive, chosen);
  }
  // The reason from the insert is not shown, only the fixed not-inserted message.
  if (!arnold_disc_insert(&m_session.slots[drive], ToUtf8(path), &reason)) {
    Error(NotInsertedText());
    return false;
  }
  return true;
}

void CArnoldFrame::InsertDiscDialog(int drive) {
  wxString path;
  // The pattern adds *.zip to the filter's *.dsk.
  if (!AskFile(_("Open Disk Image"), _("Disk Image (*.dsk)"), &m_settings.disk_image_path, false, &path,
               "*.dsk;*.zip"))
    return;
  // The save offer comes after the choice, so cancelling the dialog never asks.
  if (AskSaveDisc(drive)) InsertDisc(drive, path);
}

void CArnoldFrame::SnapshotCommand(int id) {
  // The version items only set which version later writes use.
  if (id == ID_SNAPSHOT_V2 || id == ID_SNAPSHOT_V3) {
    m_snapshot_version = id == ID_SNAPSHOT_V2 ? 2 : 3;
    return;
  }
  wxString path;
  std::string reason;
  if (id == ID_SNAPSHOT_OPEN) {
    if (!AskFile(_("Open Snapshot"), _("Snapshot (*.sna)"), &m_settings.snapshot_path, false, &path)) return;
    if (!arnold_snapshot_load(m_session.machine(), m_session.fdc.get(), ToUtf8(path), &reason))
      Error(_("Failed to load snapshot, or error in snapshot file."));
    return;
  }
  if (!AskFile(_("Save Snapshot As"), _("Snapshot (*.sna)"), &m_settings.snapshot_path, true, &path)) return;
  // The 64k item writes 64 and the 128k item writes 128, in the version currently chosen.
  const int memory = id == ID_SNAPSHOT_64K ? 64 : 128;
  if (!arnold_snapshot_save(m_session.machine(), m_session.fdc.get(), ToUtf8(path), memory, m_snapshot_version, &reason))
    Error(wxString::Format(_("The snapshot cannot be written: %s."), FromUtf8(reason)));
}

void CArnoldFrame::TapeCommand(int id) {
  Tape *tape = m_session.tape.get();
  wxString path;
  if (id == ID_TAPE_INSERT || id == ID_TAPE_SAMPLE) {
    const bool sample = id == ID_TAPE_SAMPLE;
    if (!AskFile(sample ? _("Open Sample") : _("Open Tape Image"),
                 sample ? _("VOC/WAV (*.voc;*.wav)") : _("Tape Image (*.cdt;*.tzx)"), &m_settings.tape_image_path,
                 false, &path))
      return;
    // Only a .wav sample is converted first. A .voc sample and tape images are inserted straight
    // from the file, and a nonzero result is shown through tape_error_text.
    if (sample && wxFileName(path).GetExt().Lower() == "wav") {
      InsertWavSample(path);
      return;
    }
    const int result = sample ? tape_insert_voc(tape, ToUtf8(path).c_str()) : tape_insert_cdt(tape, ToUtf8(path).c_str());
    if (result != 0)
      Error(wxString::Format(_("The tape %s cannot be inserted: %s."), path, wxGetTranslation(tape_error_text(result))));
  } else if (id == ID_TAPE_REMOVE) {
    tape_eject(tape);
  } else if (id == ID_TAPE_REWIND) {
    tape_rewind(tape);
  } else if (id == ID_TAPE_PLAY) {
    tape_toggle_play(tape);
  }
}

// A WAV file plays as the cassette input through the deck's sample player.
void CArnoldFrame::InsertWavSample(const wxString &path) {
  std::vector<uint8_t> bytes, voc;
  std::string reason;
  wxFile file;
  // Only files from 1 byte to under 256 MiB are read, and a short read counts as unreadable.
  if (file.Open(path) && file.Length() > 0 && file.Length() < (256 << 20)) {
    bytes.resize(size_t(file.Length()));
    if (file.Read(bytes.data(), bytes.size()) != ssize_t(bytes.size())) bytes.clear();
  }
  if (bytes.empty()) reason = "the file cannot be read";
  int result = 0;
  // The WAV data is converted to VOC in memory and inserted as a buffer.
  if (reason.empty() && wav_to_voc(bytes.data(), bytes.size(), &voc, &reason))
    result = tape_insert_voc_buffer(m_session.tape.get(), voc.data(), voc.size());
  // A read or conversion reason is reported first; otherwise a nonzero insert result is reported.
  if (!reason.empty())
    Error(wxString::Format(_("The tape %s cannot be inserted: %s."), path, FromUtf8(reason)));
  else if (result != 0)
    Error(wxString::Format(_("The tape %s cannot be inserted: %s."), path, wxGetTranslation(tape_error_text(result))));
}

void CArnoldFrame::CartridgeCommand(int id) {
  ArnoldMachine *m = m_session.machine();
  // The current cartridge is cleared and the type set again: the same type on a plus machine, the
  // 6128+ otherwise.
  if (id == ID_CARTRIDGE_SYSTEM) {
    m->cartridge = Cartridge{};
    if (!arnold_set_type(m, arnold_is_plus(m->type) ? m->type : ARNOLD_6128PLUS))
      Error(_("Failed to load cartridge, or error in cartridge data file."));
    // Cleared so the settings store no cartridge file.
    m_session.cartridge_file.clear();
    return;
  }
  wxString path;
  if (!AskFile(_("Open Cartridge"), _("Cartridge (*.cpr)"), &m_settings.cartridge_path, false, &path)) return;
  std::string reason;
  if (!m_session.LoadCartridge(ToUtf8(path), &reason)) Error(_("Failed to load cartridge, or error in cartridge data file."));
}

void CArnoldFrame::SetCpcType(int type) {
  ArnoldMachine *m = m_session.machine();
  // On failure the type and everything else stay as they were.
  if (!arnold_set_type(m, type)) {
    Error(wxString::Format(_("The ROMs of the %s are missing."), wxGetTranslation(kCpcTypes[type])));
    return;
  }
  // Plus types take CRTC type 3, and leaving a plus type from type 3 falls back to type 0.
  // Example: a 6128 on CRTC 1 becomes 6128+ on type 3, and then 464 on type 0.
  arnold_crtc_set_type(&m->crtc, arnold_is_plus(type) ? 3 : m->crtc.type == 3 ? 0 : m->crtc.type);
  // The ROMs are applied again for the new type with the slots' active flags.
  m_session.ApplyRoms(m_session.roms, m_rom_slots.active);
}

void CArnoldFrame::ToggleFullScreen() {
  const bool full = !IsFullScreen();
  // A chosen mode is switched to only when entering full screen and only while its index is still
  // in range.
  if (full && m_mode >= 0 && size_t(m_mode) < m_modes.size()) wxDisplay(0u).ChangeMode(m_modes[size_t(m_mode)]);
  if (!full && m_mode >= 0) wxDisplay(0u).ResetMode();
  ShowFullScreen(full);
  // Keys go to the screen again after the switch.
  m_screen->SetFocus();
}

// The picture as 544 rows of 384, 768 or 1536 pixels by the rendering accuracy, handed to the host.
void CArnoldFrame::WriteScreenSnapshot() {
  const int accuracy = EmuArnoldRenderingAccuracy();
  // Accuracy 1 gives 384 pixels, 2 gives 768, and any other level 1536.
  const int width = accuracy == 1 ? 384 : accuracy == 2 ? 768 : 1536;
  // Zero-filled, so the rows above and below the picture stay black.
  std::vector<uint8_t> rgb(size_t(width) * kScreenshotLines * 3, 0);
  const ArnoldMachine *m = m_session.machine();
  // The margin above the line-doubled picture, so that it is centred vertically among the 544
  // rows.
  const int top = (kScreenshotLines - kArnoldScreenLines * 2) / 2;
  for (int y = 0; y < kArnoldScreenLines * 2; ++y) {
    // Each machine line is used for two rows (y / 2).
    const uint32_t *line = m->pixels.data() + size_t(y / 2) * kArnoldScreenWidth;
    uint8_t *out = rgb.data() + size_t(y + top) * size_t(width) * 3;
    for (int x = 0; x < width; ++x) {
      // Nearest source pixel for each output column: output x maps to x × kArnoldScreenWidth /
      // width.
      const uint32_t pixel = line[size_t(x) * kArnoldScreenWidth / size_t(width)];
      *out++ = uint8_t(pixel >> 16), *out++ = uint8_t(pixel >> 8), *out++ = uint8_t(pixel);
    }
  }
  const std::string folder = m_settings.screen_snapshot_path;
  // Named screen.png inside the remembered folder, or a bare name when no folder is set. Without a
  // handler nothing is written.
  const std::string name = (folder.empty() ? std::string() : folder + "/") + "screen.png";
  if (g_screenshot) g_screenshot(width, kScreenshotLines, rgb.data(), name, "Arnold Screen Snapshot");
}

// The dialog edits a copy of the slots. Only OK replaces them and applies the new images and flags
// to the session.
void CArnoldFrame::RomSettings() {
  CExpansionRomDialog dialog(this, m_rom_slots, [this](const wxString &title, const wxString &filter, bool save,
                                                       wxString *path) {
    return AskFile(title, filter, &m_settings.rom_path, save, path);
  });
  if (dialog.ShowModal() != wxID_OK) return;
  m_rom_slots = dialog.Slots();
  m_session.ApplyRoms(m_rom_slots.rom, m_rom_slots.active);
}

void CArnoldFrame::RecordingCommand(int id) {
  wxString path;
  std::string error;
  if (id == ID_YM_START) {
    if (!AskFile(_("Start Recording YM"), _("YM5 uncompressed (*.ym5)"), &m_settings.ay_output_path, true, &path)) return;
    if (!ym_start(&m_session.ym, ToUtf8(path))) Error(wxString::Format(_("The recording %s cannot be started."), path));
  } else if (id == ID_YM_STOP) {
    if (!ym_stop(&m_session.ym, &error)) Error(FromUtf8(error));
  } else if (id == ID_YM_PROPERTIES) {
    // The name, author and comment are stored on the recorder for YM recordings.
    YmRecorder &ym = m_session.ym;
    CYmPropertiesDialog dialog(this, ym.name, ym.author, ym.comment);
    if (dialog.ShowModal() != wxID_OK) return;
    ym.name = dialog.Name();
    ym.author = dialog.Author();
    ym.comment = dialog.Comment();
  } else if (id == ID_WAV_START) {
    if (!AskFile(_("Start Recording Wave audio"), _("Wave audio file (*.wav)"), &m_settings.wav_output_path, true,
                 &path))
      return;
    const SoundChip *chip = m_session.chip.get();
    // The WAV file takes the sound chip's rate, 2 or 1 channels and 16 or 8 bits from its
    // settings.
    if (!wav_open(&m_session.wav, ToUtf8(path), chip->rate, chip->settings.stereo ? 2 : 1, chip->settings.bits16 ? 16 : 8))
      Error(wxString::Format(_("The recording %s cannot be started."), path));
  } else if (id == ID_WAV_STOP) {
    if (!wav_close(&m_session.wav)) Error(_("The recording could not be written."));
  }
}

// ---- Console

// Without the window: runs the machine for some seconds after typing and prints its screen's text.
int RunConsole(const EntryArguments &arguments) {
  // The settings are read but not written back in console mode.
  ArnoldSettings settings;
  const std::string key = ArnoldSettingsKey(EmuArnoldSettingsKey());
  ReadArnoldSettings(emu::DriverSettingsStore(), key, &settings);
  ArnoldSession session;
  std::string error;
  std::vector<std::string> problems;
  if (!session.Start(settings, &error, &problems)) {
    fprintf(stderr, "Arnold: %s\n", error.c_str());
    return 1;
  }
  for (const std::string &problem : problems) fprintf(stderr, "Arnold: %s\n", problem.c_str());
  if (!arguments.snapshot.empty()) {
    if (!arnold_snapshot_load(session.machine(), session.fdc.get(), arguments.snapshot, &error))
      fprintf(stderr, "Arnold: snapshot %s %s\n", arguments.snapshot.c_str(), error.c_str());
  }
  if (!arguments.text.empty()) autotype_start(&session.machine()->autotype, arguments.text.c_str());
  // The budget goes down only on frames where nothing is being typed, so all the text is typed
  // first and then 500 frames run.
  int frames_after_typing = kConsoleSeconds * 50;
  while (frames_after_typing > 0) {
    arnold_controlled_frame(session.headless.get(), &session.control);
    if (!session.machine()->autotype.active) --frames_after_typing;
  }
  // Prints the machine's screen as text, one line per row returned.
  for (const std::string &line : arnold_screen_text(session.machine())) printf("%s\n", line.c_str());
  fflush(stdout);
  return 0;
}

}  // namespace

// The first two parameters are not used.
int ArnoldEngineMain(void *, int, int argc, char **argv) {
  const EntryArguments arguments = ReadArguments(argc, argv);
  // The scratch folder is emptied and created again before start and emptied again at the end, so
  // no unpacked files remain between runs.
  arnold_empty_folder(ArnoldScratchFolder());
  wxFileName::Mkdir(FromUtf8(ArnoldScratchFolder()), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  int result = 0;
  if (arguments.console) {
    result = RunConsole(arguments);
  } else if (wxDisplayDepth() != 16 && wxDisplayDepth() != 24 && wxDisplayDepth() != 32) {
    ShowMessageBox(_("This application will only work with") + "\r\n" + _("16,24 or 32 bit colour display modes."),
                   _("Arnold Emulator Error"), wxOK | wxICON_ERROR);
    result = 1;
  } else {
    // The frame exits this loop from OnClose, which ends Run().
    wxGUIEventLoop loop;
    auto *frame = new CArnoldFrame(arguments, &loop);
    if (!frame->Started()) {
      // A frame that failed to start is destroyed without being shown, and the engine returns 1.
      frame->Destroy();
      result = 1;
    } else {
      frame->Show();
      frame->Raise();
      frame->FocusScreen();
      loop.Run();
    }
  }
  arnold_empty_folder(ArnoldScratchFolder());
  return result;
}

// Passing an empty function clears a hook and restores the behaviour without it.
void SetArnoldScreenshotHandler(ArnoldScreenshotHandler handler) { g_screenshot = std::move(handler); }
void SetArnoldFileChooser(ArnoldFileChooser chooser) { g_chooser = std::move(chooser); }
void SetArnoldFrameObserver(ArnoldFrameObserver observer) { g_observer = std::move(observer); }

// The folder for files unpacked from zip archives, under the system's temporary folder.
std::string ArnoldScratchFolder() { return host::SystemTempFolder() + "/Arnold"; }
