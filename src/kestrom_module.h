// The program-wide state and the ordered start-up and shut-down steps.
#pragma once

#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/module.h>

#include "emu/drivers/driver_registry.h"
#include "src/art.h"
#include "src/doc_manager.h"
#include "src/option_block.h"
#include "src/resource.h"
#include "src/startup_options.h"
#include "src/xml_profile.h"

class wxConfigBase;
class wxInputStream;
struct FS_LIB;
struct FS_HANDLE;

// Collection and settings handed to a new explorer frame.
struct ExplorerStartup {
  wxString collection;
  wxString website, weblink, title, snap_path, map_path, sna_path, skin;
  int split = 2;
  wxString emulator_path[XmlProfile::kExternalDrivers];
};

// Creates the two main frames and hosts the emulators. The application installs one, so that the shell does
// not depend on the frame and engine libraries above it.
class FrameFactory {
 public:
  virtual ~FrameFactory() = default;
  // Hands the engines their settings keys below "Software" and the host's callbacks, and installs the
  // launcher's hooks; before any emulator driver instance is made.
  virtual void InstallEngines(const wxString &caprice_key, const wxString &arnold_key) {}
  // An explorer opened by the loader goes back to it when it closes; the loader hides meanwhile.
  virtual void AttachLoaderFrame(wxFrame *explorer, wxFrame *loader) {}
  virtual wxFrame *CreateLoaderFrame(bool show_tools_page, bool removable_media) = 0;
  // Creates (or reuses `frame`) and opens the collection; null and nothing left behind on failure.
  virtual wxFrame *CreateExplorerFrame(const ExplorerStartup &startup, wxFrame *frame, bool removable_media) = 0;
};

class KestromModule : public wxModule {
 public:
  KestromModule(StartupOptions *options, FrameFactory *frames);
  ~KestromModule() override;

  bool OnInit() override;
  void OnExit() override;

  // Opens the explorer on `archive` (or the profile's collection); null when it cannot be opened.
  wxFrame *CreateFrame_Explorer(const wxString &archive = wxString(), wxFrame *frame = nullptr);
  // The explorer opened from the loader: the loader hides until the explorer closes.
  void AttachLoaderFrame(wxFrame *explorer, wxFrame *loader) {
    if (m_frames) m_frames->AttachLoaderFrame(explorer, loader);
  }

  // Start-up steps, in order.
  bool OnInit_C();
  bool OnInit_WX();
  bool OnInit_Temp();
  bool OnInit_Setup();
  bool OnInit_CmdLine();
  bool OnInit_Locale();
  bool OnInit_XML();
  bool OnInit_XRC();
  bool OnInit_Done();
  // Shut-down steps, in order.
  void OnExit_XML();
  void OnExit_Done();

  const StartupOptions &Options() const { return *m_options; }
  OptionBlock &Settings() { return m_option_block; }
  XmlProfile *Profile() { return m_profile.get(); }
  const wxFileName &TempFolder() const { return m_temp_folder; }
  const wxString &ScratchFolder() const { return m_scratch_folder; }
  wxFrame *LoaderFrame() const { return m_loader_frame; }
  wxFrame *ExplorerFrame() const { return m_explorer_frame; }
  const wxDateTime &StartTime() const { return m_start_time; }
  long LocalTimeOffset() const { return m_local_time_offset; }
  FS_LIB *FileSystems() const { return m_fs_lib; }
  // The embedded resource archive as a file system, or null when it cannot be opened.
  FS_HANDLE *ResourceFileSystem() const { return m_resource_fs; }
  // One file of the enciphered resource archive, or null.
  std::unique_ptr<wxInputStream> OpenResourceArchiveFile(const wxString &name);
  wxLocale *Locale() const { return m_locale.get(); }
  const ArtMap &Art() const { return m_art_map; }
  // Name of a code of tokenised BASIC (see basic/basic_tokens.h): start commands take RUN, MODE, CAT from it.
  const wxString &BasicToken(int index) const;
  Resource &Resources() { return m_resource; }
  DocManager *Documents() const { return m_doc_manager.get(); }
  // The program's data folder: where "kestrom.xml" and the "locale" folder are looked for.
  static wxString DataFolder();
  // The emulator drivers in registry order.
  const DriverRegistry &Drivers() const { return m_registry; }
  // Settings keys of the emulator drivers, in registry order.
  std::vector<DriverSettingsKey> DriverKeys() const;

  // Engine settings kept for the in-process engines (read at start, written at exit).
  wxString screenshot_author;
  long rendering_accuracy = 0;

 private:
  void ReadSettings(wxConfigBase *config);
  void WriteSettings();

  StartupOptions *m_options;
  FrameFactory *m_frames;

  DriverRegistry m_registry{};
  OptionBlock m_option_block;
  wxConfigBase *m_config = nullptr;          // installed as the toolkit's global configuration
  std::unique_ptr<XmlProfile> m_profile;
  std::vector<wxString> m_basic_tokens;      // names of the codes of tokenised BASIC
  wxIcon m_icon_folder, m_icon_parent, m_icon_file;
  wxFrame *m_loader_frame = nullptr;
  wxFrame *m_explorer_frame = nullptr;
  ArtMap m_art_map;
  wxString m_caprice_key, m_arnold_key;
  std::unique_ptr<wxLocale> m_locale;
  wxFileName m_temp_folder;
  wxString m_scratch_folder;                 // "fs" inside the temporary folder
  FS_LIB *m_fs_lib = nullptr;
  FS_HANDLE *m_resource_fs = nullptr;
  Resource m_resource;
  std::unique_ptr<DocManager> m_doc_manager;
  wxDateTime m_start_time;
  long m_local_time_offset = 0;              // local time minus UTC, in seconds
  bool m_write_settings_at_exit = false;     // set once the settings were read, unless from a read-only medium
};

// The module of the running program (null before it is created).
KestromModule *GetKestromModule();
