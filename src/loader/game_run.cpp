/*
 * Runs a game from an open collection. It reads the record's EMU field and falls back to the
 * request's emulator when that one is not usable. It then prepares the game's discs in the
 * module's scratch folder and sets up a CEmuShell with the drives, the snapshot or the picked
 * start command before handing it to LaunchEmulator. The pick step fills the dialog's content from
 * the disc's files, the record's RUN and TITLE fields and the game model's non-empty columns.
 */
#include "src/loader/game_run.h"

#include <wx/log.h>
#include <wx/utils.h>

#include "basic/basic_tokens.h"
#include "code/wx/string_lookup.h"
#include "dbf/wx/dbase.h"
#include "platform/wx/message_box.h"
#include "src/game_media.h"
#include "src/game_model.h"
#include "src/kestrom_archive.h"
#include "src/kestrom_module.h"
#include "src/loader/emu_shell.h"
#include "src/loader/launch.h"
#include "src/loader/pick_panel.h"
#include "src/string_table.h"

namespace {

// Reads a text field of the record by name and trims white space at both ends, so padding around
// the value is never shown in the dialog or typed into the emulator.
wxString Field(CxKestromArchive &collection, unsigned record, const char *name) {
  wxString value;
  collection.GetTable().Read(record, name, &value);
  return value.Strip(wxString::both);
}

// The pick: what the record says to type, or what the disc suggests; with the pick dialog when it is wanted.
// False when the user cancelled.
bool PickCommand(const GameRunRequest &request, const EmulatorDriver *driver, const wxString &disc,
                 wxString *command) {
  KestromModule &module = *GetKestromModule();
  BasicKeywords keywords;
  // RUN, MODE and CAT are looked up by name in the module's token table; both the pick panel and
  // InitialCommand build their commands from these keywords.
  keywords.run = module.BasicToken(BasicTokenIndex("RUN"));
  keywords.mode = module.BasicToken(BasicTokenIndex("MODE"));
  keywords.cat = module.BasicToken(BasicTokenIndex("CAT"));
  PickContent content;
  // The disc's files are read first because DefaultProgramFile chooses among them; the record's
  // RUN field then supplies the command the panel starts from.
  ReadDiscContent(module.FileSystems(), disc, &content);
  content.program = DefaultProgramFile(content.files);
  content.command = Field(*request.collection, request.record, "RUN");
  content.game = Field(*request.collection, request.record, "TITLE");
  content.autorun = driver->flags & EMU_AUTORUN;
  content.pcw = driver == module.Drivers().drivers[7];
  if (driver->help_text) content.help = LookupString(wxString(driver->help_text).utf8_str(), true, -1);
  wxGameModel model(&request.collection->GetTable());
  // Only columns with text left after trimming become info rows, each labelled by its entry in
  // STR_GAME_COLUMNS at the column's index; an empty COMPANY column, for instance, adds no row.
  for (int column : {GC_TITLE, GC_COMPANY, GC_YEAR, GC_LANGUAGE, GC_TYPE, GC_SUBTYPE, GC_DISKS, GC_RUN, GC_COMMENTS}) {
    wxString text;
    if (model.GetTextByRow(&text, request.record, unsigned(column)) && !text.Strip(wxString::both).empty())
      content.info.emplace_back(GetString(STR_GAME_COLUMNS, false, column), text.Strip(wxString::both));
  }
  // A reference to the stored option, handed to the dialog, so a change the user makes to it there
  // is written straight into the settings.
  bool &show = module.Settings().PickDialog();
  // Without a user present the dialog takes its default, as message boxes do.
  if (!show || IsUnattended()) {
    *command = InitialCommand(content, keywords);
    return true;
  }
  CPickDialog dialog(request.frame, content.game, &show);
  dialog.Panel()->Fill(content, keywords);
  // Cancel leaves *command untouched and makes the caller abandon the whole run.
  if (dialog.ShowModal() != wxID_OK) return false;
  *command = dialog.Panel()->Command();
  return true;
}

}  // namespace

// A driver is usable when its index lies inside the registry and EmuIsUsable accepts its enabled
// flag and program path. That path is the configured one or, when none is set, the default
// executable in the data folder. The current driver is returned without this check, so callers
// still bound it; a requested -1 always yields current.
int GameRunDriver(int requested, int current) {
  KestromModule &module = *GetKestromModule();
  const OptionBlock &options = module.Settings();
  auto usable = [&](int index) {
    if (index < 0 || index >= EMU_DRIVER_COUNT) return false;
    wxString path = options.drivers[size_t(index)].path;
    if (path.empty())
      path = EmuDefaultExecutable(&module.Drivers(), index, KestromModule::DataFolder().ToStdWstring());
    return EmuIsUsable(&module.Drivers(), index, options.drivers[size_t(index)].enabled, path.ToStdWstring());
  };
  return usable(requested) ? requested : current;
}

bool RunCollectionGame(const GameRunRequest &request) {
  KestromModule *module = GetKestromModule();
  if (!module || !request.collection) return false;
  const wxString game = Field(*request.collection, request.record, "TITLE");
  long requested = -1;
  // An EMU value outside the registry, such as the initial -1, makes GameRunDriver use the
  // request's emulator instead.
  request.collection->GetTable().Read(request.record, "EMU", &requested);
  const int index = GameRunDriver(int(requested), request.emulator);
  const EmulatorDriver *driver = index >= 0 && index < EMU_DRIVER_COUNT ? module->Drivers().drivers[index] : nullptr;
  if (!driver) return false;
  PreparedMedia media;
  // A snapshot run needs no discs: media stays empty, so ApplyDrives below skips both drives and
  // only the snapshot file is set.
  if (request.mode != GAME_RUN_SNAPSHOT) {
    wxBusyCursor busy;
    if (!PrepareCollectionGame(*request.collection, request.record, module->ScratchFolder(), &media)) {
      wxLogError(GetString(STR_FAILED_RUN), game);
      return false;
    }
  }
  wxString executable = module->Settings().drivers[size_t(index)].path;
  // Engines inside the program have no file; for a separate program an empty configured path falls
  // back to the default executable, as GameRunDriver also does.
  if (executable.empty() && !(driver->flags & EMU_INTERNAL))
    executable = EmuDefaultExecutable(&module->Drivers(), index, KestromModule::DataFolder().ToStdWstring());
  CEmuShell shell;
  if (!shell.Create(driver, executable)) {
    ShowRunError(request.frame, LaunchFailureMessage(driver->display_name, executable));
    return false;
  }
  if (!ApplyDrives(request.frame, shell, media.drive)) return false;
  wxString command;
  if (request.mode == GAME_RUN_SNAPSHOT) shell.SetText(TEXT_FILE, request.snapshot);
  // The pick dialog only comes into play when drive A holds a prepared disc; otherwise, and in the
  // disc and snapshot modes, the command stays empty and nothing is typed.
  if (request.mode == GAME_RUN_PICKED && !media.drive[0].empty()) {
    if (!PickCommand(request, driver, media.drive[0], &command)) return false;
  }
  LaunchRequest launch;
  launch.registry_index = index;
  launch.display_name = driver->display_name;
  launch.executable = (driver->flags & EMU_INTERNAL) ? wxString() : executable;
  launch.command = command;
  // The command doubles as the run's argument for emulators that type it; the others take their files as
  // arguments and would be handed the command in the disc's place.
  if (driver->flags & EMU_AUTORUN) launch.extra_file = command;
  launch.console = module->Settings().ArnoldConsole();
  // Only a run that started and ended counts; LAUNCH_NOT_AVAILABLE and LAUNCH_FAILED both give
  // false after their message box has been shown.
  return LaunchEmulator(request.frame, shell, launch) == LAUNCH_DONE;
}
