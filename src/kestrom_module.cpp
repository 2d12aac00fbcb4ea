/*
 * Starts and stops the application. OnInit runs a fixed table of steps and stops at the first that
 * fails: the driver registry, image and file-system handlers, a temporary folder for this
 * instance, the file-system library with the embedded resource archive, the configuration, the
 * locale, the XML profile, the XRC resources, and finally the settings and the first frame. The
 * order matters: the scratch folder lies inside the temporary folder, and XRC labels use the
 * loaded catalogue. OnExit writes the settings back and releases everything, removing the instance
 * folder. One global pointer exposes the module.
 */
#include "src/kestrom_module.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/dir.h>
#include <wx/fs_arc.h>
#include <wx/fs_mem.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/xrc/xmlres.h>

#include "basic/basic_tokens.h"
#include "code/wx/xbm_handler.h"
#include "fs/fs.h"
#include "platform/host_paths.h"
#include "platform/version_info.h"
#include "platform/wx/message_box.h"
#include "platform/wx/registry_config.h"
#include "res/resources.h"
#include "resource_password.h"
#include "src/command_ids.h"
#include "src/resource.h"
#include "src/string_table.h"

namespace {

// Set by the constructor. The destructor clears it only while it still points to the module being
// destroyed.
KestromModule *g_module = nullptr;

const char kSettingsVersion[] = "V02.00.00";
const char kVendorName[] = "Freeware";

struct StartupStep {
  bool (KestromModule::*run)();
  const char *name;
};

// Steps run in this order; each name appears only in the debug log of a failed step.
const StartupStep kStartupSteps[] = {
    {&KestromModule::OnInit_C, "&KestromModule::OnInit_C"},
    {&KestromModule::OnInit_WX, "&KestromModule::OnInit_WX"},
    {&KestromModule::OnInit_Temp, "&KestromModule::OnInit_Temp"},
    {&KestromModule::OnInit_Setup, "&KestromModule::OnInit_Setup"},
    {&KestromModule::OnInit_CmdLine, "&KestromModule::OnInit_CmdLine"},
    {&KestromModule::OnInit_Locale, "&KestromModule::OnInit_Locale"},
    {&KestromModule::OnInit_XML, "&KestromModule::OnInit_XML"},
    {&KestromModule::OnInit_XRC, "&KestromModule::OnInit_XRC"},
    {&KestromModule::OnInit_Done, "&KestromModule::OnInit_Done"},
};

// Engine settings roots: "<application>\V02.00.00\<engine>".
wxString EngineApplicationName(const wxString &engine) {
  // For an application named "App" and the engine "Arnold", this gives "App\V02.00.00\Arnold".
  return wxString::Format("%s\\%s\\%s", wxTheApp->GetAppName(), kSettingsVersion, engine);
}

// Lets the file-system library reach the program's embedded resources.
int LookupEmbeddedResource(const wchar_t *type, const wchar_t *name, const void **data, size_t *size, void *) {
  ResourceBytes bytes = FindResource(wxString(type).utf8_str(), wxString(name).utf8_str());
  // The lookup gives 1 when the resource exists and 0 otherwise, filling data and size only on
  // success.
  if (!bytes) return 0;
  *data = bytes.data;
  *size = bytes.size;
  return 1;
}

}  // namespace

KestromModule *GetKestromModule() { return g_module; }

KestromModule::KestromModule(StartupOptions *options, FrameFactory *frames) : m_options(options), m_frames(frames) {
  g_module = this;
  SetResource(&m_resource);
  // Token names are kept in the module, so BasicToken can hand out references to them.
  for (int index = 0; index < BASIC_TOKEN_COUNT; ++index) m_basic_tokens.push_back(BasicTokenName(index));
}

const wxString &KestromModule::BasicToken(int index) const {
  static const wxString kNone;
  // An index out of range gets a static empty string, so the returned reference is still valid.
  return index >= 0 && index < static_cast<int>(m_basic_tokens.size()) ? m_basic_tokens[static_cast<size_t>(index)] : kNone;
}

KestromModule::~KestromModule() {
  // The resource and the global are cleared only when they still refer to this module.
  if (GetResource() == &m_resource) SetResource(nullptr);
  if (g_module == this) g_module = nullptr;
}

wxString KestromModule::DataFolder() { return wxString::FromUTF8(host::ProgramFolder()); }

std::vector<DriverSettingsKey> KestromModule::DriverKeys() const {
  std::vector<DriverSettingsKey> keys;
  // Empty registry slots are skipped. Each key records whether its driver carries EMU_INTERNAL.
  for (const EmulatorDriver *driver : m_registry.drivers)
    if (driver) keys.push_back({driver->key, (driver->flags & EMU_INTERNAL) != 0});
  return keys;
}

bool KestromModule::OnInit() {
  for (const StartupStep &step : kStartupSteps) {
    // A failing step ends start-up at once, and the steps after it never run.
    if (!(this->*step.run)()) {
      wxLogDebug("start-up step %s failed", step.name);
      return false;
    }
  }
  return true;
}

void KestromModule::OnExit() {
  OnExit_XML();
  OnExit_Done();
  // Flushing keeps data copied to the clipboard available after the program exits.
  if (wxTheClipboard && wxTheClipboard->Open()) {
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }
}

bool KestromModule::OnInit_C() {
  // tzset must come before localtime_r reads the zone. tm_gmtoff is seconds east of UTC: at UTC+2
  // the offset is 7200.
  tzset();
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  m_local_time_offset = local.tm_gmtoff;
  // A registry that cannot be built ends the process, not just start-up.
  if (!EmuRegistryBuild(&m_registry)) {
    // A driver missing from the table is a fault of the program itself, not of anything the user did.
    fprintf(stderr, "emulator driver table incomplete\n");
    std::exit(EXIT_FAILURE);
  }
  return true;
}

bool KestromModule::OnInit_WX() {
  wxInitAllImageHandlers();
  if (wxImageHandler *animated_cursor = wxImage::FindHandler(wxBITMAP_TYPE_ANI)) {
    wxImage::RemoveHandler(animated_cursor->GetName());
  }
  wxImage::AddHandler(new wxXBMHandler);
  wxFileSystem::AddHandler(new wxMemoryFSHandler);
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  m_start_time = wxDateTime::Now();
  // Relative paths used afterwards resolve against the program folder.
  wxSetWorkingDirectory(DataFolder());
  m_doc_manager = std::make_unique<DocManager>();
  return true;
}

bool KestromModule::OnInit_Temp() {
  // Every running instance has a folder of its own inside "kestrom": one instance's exit must not remove the
  // prepared discs of a game another is running.
  const std::string parent = host::SystemTempFolder() + "/kestrom";
  const std::string own = host::MakeInstanceFolder(parent);
  // An empty result means the instance folder could not be made. The message then names the shared
  // parent, and start-up stops.
  if (!own.empty()) {
    m_temp_folder.AssignDir(wxString::FromUTF8(own));
    return true;
  }
  const wxString path = wxString::FromUTF8(parent);
  ShowMessageBox(wxString::Format(GetString(STR_FAILED_CREATE_TEMP_DIR), path), wxString(), wxOK | wxICON_ERROR);
  return false;
}

bool KestromModule::OnInit_Setup() {
  wxFileName scratch(m_temp_folder);
  scratch.AppendDir("fs");
  // The scratch folder is "<instance folder>/fs".
  m_scratch_folder = scratch.GetPath();
  m_fs_lib = fs_lib_create(m_scratch_folder.wc_str());
  // A library that cannot be created does not stop start-up; m_fs_lib stays null, and later uses
  // check for that.
  if (m_fs_lib) {
    fs_lib_set_resource_lookup(m_fs_lib, LookupEmbeddedResource, nullptr);
    // The archive opens read-only; a missing one leaves the about box and skins without their files.
    if (FS_FILE *archive = fs_resource_file(m_fs_lib, nullptr, L"resource.zip", L"RESOURCE", L"ZIP")) {
      m_resource_fs = fs_mount(&fs_zip_class, archive, nullptr);
      fs_file_close(archive);
    }
  }

  wxTheApp->SetVendorName(kVendorName);
  wxString product = wxString::FromUTF8(host::ProgramVersion().product_name);
  wxTheApp->SetAppName(product);
  wxTheApp->SetAppDisplayName(product);

  RegistryConfig *config = new RegistryConfig(product + "\\" + kSettingsVersion, kVendorName);
  // From a read-only medium nothing is written through the configuration, whichever window tries.
  config->SetReadOnly(m_options->Has(STARTUP_CDROM));
  m_config = config;
  // Set returns the configuration it replaces, which is deleted here.
  delete wxConfigBase::Set(m_config);
  return true;
}

// The command-line step loads the locale. The Locale step that follows returns early because
// m_locale already exists.
bool KestromModule::OnInit_CmdLine() { return OnInit_Locale(); }

bool KestromModule::OnInit_Locale() {
  if (m_locale) return true;
  m_locale = std::make_unique<wxLocale>();
  wxString prefix = DataFolder() + "/locale";
  wxLocale::AddCatalogLookupPathPrefix(prefix);
  // A language of 0 means the system default.
  int language = m_options->language ? m_options->language : wxLANGUAGE_DEFAULT;
  if (m_options->Has(STARTUP_LANGDIALOG)) {
    wxArrayInt languages;
    wxArrayString names;
    wxDir folder(prefix);
    wxString entry;
    for (bool more = folder.IsOpened() && folder.GetFirst(&entry, wxEmptyString, wxDIR_DIRS); more;
         more = folder.GetNext(&entry)) {
      // Only subfolders holding a "kestrom.mo" catalogue are offered, and names wxWidgets does not
      // know are skipped. languages and names stay parallel, so the choice index picks from both.
      if (!wxFileName::FileExists(prefix + "/" + entry + "/LC_MESSAGES/kestrom.mo")) continue;
      if (const wxLanguageInfo *info = wxLocale::FindLanguageInfo(entry)) {
        languages.push_back(info->Language);
        names.push_back(info->Description);
      }
    }
    // There is no dialog when running unattended or when no catalogue was found. Cancelling gives
    // -1 and keeps the language chosen above.
    int choice = names.empty() || IsUnattended() ? -1 : wxGetSingleChoiceIndex(_("Language"), wxTheApp->GetAppDisplayName(), names);
    if (choice >= 0) language = languages[static_cast<size_t>(choice)];
  }
  {
    wxLogNull quiet;  // a missing catalogue or system locale is not worth a message
    m_locale->Init(language, wxLOCALE_LOAD_DEFAULT);
  }
  m_locale->AddCatalog("kestrom");
  // Document template descriptions are translated again now that the catalogue is loaded.
  if (m_doc_manager) m_doc_manager->TranslateDescriptions();
  return true;
}

bool KestromModule::OnInit_XML() {
  wxLogNull quiet;
  m_profile = std::make_unique<XmlProfile>();
  // The maps are freed before loading, so a second load starts empty. Load errors are silenced and
  // the step always succeeds.
  m_profile->FreeMaps();
  m_profile->Load(DataFolder() + "/kestrom.xml",
                  [this](const wxString &key) { return EmuFindDriver(&m_registry, key.wc_str()); });
  return true;
}

bool KestromModule::OnInit_XRC() {
  wxXmlResource::Get()->InitAllHandlers();
  // Labels, tool tips and titles of the resource pass through the catalogue the locale step loaded.
  wxXmlResource::Get()->SetFlags(wxXmlResource::Get()->GetFlags() | wxXRC_USE_LOCALE);
  if (!m_resource.Init()) return false;
  // Consecutive identifiers, so that a menu can handle each group as one range.
  for (const CommandGroup &group : {kEmulatorCommands, kRecentCommands, kFavouriteCommands}) {
    // NewControlId reserves count identifiers in a row. Each name must receive exactly its
    // reserved value: with count 3 and first 5000, the names get 5000, 5001 and 5002. A name
    // already bound to another identifier fails the step.
    int first = wxWindow::NewControlId(group.count);
    for (int number = 0; number < group.count; ++number) {
      if (wxXmlResource::GetXRCID(CommandName(group, number), first + number) != first + number) {
        wxLogDebug("identifiers of %s are not consecutive", group.format);
        return false;
      }
    }
  }
  return true;
}

bool KestromModule::OnInit_Done() {
  cpcart_map_init(&m_art_map);
  // A default configuration is created only when none is installed; normally OnInit_Setup has
  // installed one.
  if (!wxConfigBase::Get(false)) wxConfigBase::Set(wxConfigBase::Create());
  wxConfigBase *config = wxConfigBase::Get();

  ReadSettings(config);

  m_icon_folder = wxArtProvider::GetIcon(wxART_FOLDER, wxART_OTHER);
  m_icon_parent = wxArtProvider::GetIcon(wxART_GO_DIR_UP, wxART_OTHER);
  m_icon_file = wxArtProvider::GetIcon(wxART_NORMAL_FILE, wxART_OTHER);

  // For example "Freeware\App\V02.00.00\Caprice32", cut to 260 characters.
  m_caprice_key = wxString::Format("%s\\%s\\%s\\%s", kVendorName, wxTheApp->GetAppName(), kSettingsVersion, "Caprice32")
                      .Left(260);
  m_arnold_key = wxString::Format("%s\\%s\\%s\\%s", kVendorName, wxTheApp->GetAppName(), kSettingsVersion, "Arnold")
                     .Left(260);
  if (m_frames) m_frames->InstallEngines(m_caprice_key, m_arnold_key);

  if (m_options->Has(STARTUP_XLATE)) {
    ShowMessageBox(wxString::Format("%s -> %s", m_options->translate_word, wxGetTranslation(m_options->translate_word)));
  }

  wxFrame *frame = nullptr;
  // The explorer option wins over the loader frame. With neither frame created, start-up fails.
  if (m_options->Has(STARTUP_EXPLORER)) {
    frame = m_explorer_frame = CreateFrame_Explorer();
  } else if (m_frames) {
    frame = m_loader_frame = m_frames->CreateLoaderFrame(m_options->Has(STARTUP_TOOLS), m_options->Has(STARTUP_CDROM));
  }
  if (!frame) return false;
  frame->SetIcons(AppIcons());
  if (m_options->Has(STARTUP_MAX)) frame->Maximize();
  frame->Show();
  wxTheApp->SetTopWindow(frame);
  return true;
}

wxFrame *KestromModule::CreateFrame_Explorer(const wxString &archive, wxFrame *frame) {
  ExplorerStartup startup;
  if (m_profile) {
    wxString path = m_profile->explorer_path;
    // The same "\mnt\" mapping as the "path" setting uses: "\mnt\d\games" becomes "d:\games".
    if (path.StartsWith("\\mnt\\", &path) && !path.empty()) path = path.Left(1) + ":" + path.Mid(1);
    startup.collection = path;
    startup.website = m_profile->website;
    startup.weblink = m_profile->weblink;
    startup.title = m_profile->title;
    startup.split = m_profile->split;
    startup.snap_path = m_profile->snap_path;
    startup.map_path = m_profile->map_path;
    startup.sna_path = m_profile->sna_path;
    startup.skin = m_profile->skin;
    for (int index = 0; index < XmlProfile::kExternalDrivers; ++index)
      startup.emulator_path[index] = m_profile->emulator_path[index];
  }
  // Later sources override earlier ones: first the profile, then the first command-line file, then
  // the archive argument.
  if (!m_options->input_files.empty()) startup.collection = m_options->input_files[0];
  if (!archive.empty()) startup.collection = archive;

  wxFrame *created = m_frames ? m_frames->CreateExplorerFrame(startup, frame, m_options->Has(STARTUP_CDROM)) : nullptr;
  if (!created) wxLogError(GetString(STR_FAILED_OPEN_FILE), startup.collection);
  return created;
}

void KestromModule::OnExit_XML() {
  if (m_profile) m_profile->FreeMaps();
}

// The scratch folder, the option block and the engine settings, read together at start-up.
void KestromModule::ReadSettings(wxConfigBase *config) {
  config->SetPath("/Settings");
  wxString stored_temp;
  // A stored folder replaces the scratch folder only when it exists and the library accepts it as
  // its temporary folder. Otherwise the scratch folder stays "<instance folder>/fs".
  if (config->Read("TempFolder", &stored_temp) && wxFileName::DirExists(stored_temp) && m_fs_lib &&
      fs_lib_set_temp_folder(m_fs_lib, stored_temp.wc_str()) == 0) {
    m_scratch_folder = stored_temp;
  }
  config->SetPath("/");
  // From a read-only medium nothing is left behind, not even the engines' data folder.
  bool leave_traces = !m_options->Has(STARTUP_CDROM);
  LoadOptionBlock(config, &m_option_block, DriverKeys(), wxTheApp->GetAppName(), leave_traces);

  RegistryConfig arnold(EngineApplicationName("Arnold"), kVendorName);
  arnold.Read("ScreenShotAuthor", &screenshot_author);
  // The author is capped at 80 characters when read, so the shorter value is also what is written
  // back.
  screenshot_author = screenshot_author.Left(80);
  arnold.Read("RenderingAccuracy", &rendering_accuracy);
  arnold.Read("ScreenShotEnable", &m_option_block.ArnoldScreenshots());
  RegistryConfig caprice(EngineApplicationName("Caprice32"), kVendorName);
  caprice.Read("ScreenShotEnable", &m_option_block.CapriceScreenshots());
  // Left false for a read-only medium, so nothing is written at exit.
  m_write_settings_at_exit = leave_traces;
}

// Writes back what ReadSettings read. A start-up that stopped before reading them writes nothing, so
// the stored values are never replaced by defaults.
void KestromModule::WriteSettings() {
  if (!m_write_settings_at_exit) return;
  // Cleared before writing, so a second call writes nothing.
  m_write_settings_at_exit = false;
  RegistryConfig arnold(EngineApplicationName("Arnold"), kVendorName);
  arnold.Write("ScreenShotAuthor", screenshot_author);
  arnold.Write("RenderingAccuracy", rendering_accuracy);
  arnold.Write("ScreenShotEnable", m_option_block.ArnoldScreenshots());
  RegistryConfig caprice(EngineApplicationName("Caprice32"), kVendorName);
  caprice.Write("ScreenShotEnable", m_option_block.CapriceScreenshots());
  if (m_config) {
    m_config->SetPath("/Settings");
    // This may be a stored folder taken over in ReadSettings, not the one made by this instance.
    m_config->Write("TempFolder", m_scratch_folder);
    m_config->SetPath("/");
    m_config->Flush();
  }
}

void KestromModule::OnExit_Done() {
  // Settings are written while the configuration still exists; it is deleted last.
  WriteSettings();
  m_icon_folder = m_icon_parent = m_icon_file = wxIcon();
  m_resource.Close();
  // The resource mount is released before the library that made it is destroyed.
  if (m_resource_fs) fs_release(m_resource_fs);
  m_resource_fs = nullptr;
  // The scratch folder goes with the temporary folder. One named by the settings elsewhere is left
  // alone: it may be a folder the user chose, and deleting it could lose the user's files.
  if (m_temp_folder.IsOk()) host::RemoveInstanceFolder(std::string(m_temp_folder.GetPath().utf8_str()));
  if (m_fs_lib) fs_lib_destroy(m_fs_lib);
  m_fs_lib = nullptr;
  m_art_map.clear();
  EmuRegistryFree(&m_registry);
  m_doc_manager.reset();
  if (m_config) {
    // The configuration is detached from wxWidgets before it is deleted, so wxConfigBase::Get no
    // longer returns it.
    wxConfigBase::Set(nullptr);
    delete m_config;
    m_config = nullptr;
  }
}

std::unique_ptr<wxInputStream> KestromModule::OpenResourceArchiveFile(const wxString &name) {
  // Null when start-up never mounted the resource archive or created the library.
  if (!m_resource_fs || !m_fs_lib) return nullptr;
  return ReadArchiveEntry(m_fs_lib, m_resource_fs, name, wxString(KESTROM_RESOURCE_PASSWORD).wc_str());
}
