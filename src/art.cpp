/*
 * Supplies the program's pictures. A wx module pushes an art provider when the library starts; the
 * provider maps art identifiers to PNG resources compiled into the program, or to pictures in the
 * user-interface archive. cpcart_map_init asks the provider stack for a 16x16 picture for each
 * standard command and each named command and stores them by command identifier. EmulatorPicture
 * and AppIcons read the embedded PNGs directly.
 */
#include "src/art.h"

#include <iterator>

#include <wx/mstream.h>
#include <wx/module.h>
#include <wx/xrc/xmlres.h>

#include "emu/drivers/driver_registry.h"
#include "res/resources.h"
#include "src/command_ids.h"
#include "src/resource.h"

namespace {

// Links an art identifier to the name of a picture resource.
struct ArtName {
  const char *art;
  const char *picture;
};

// Pictures compiled into the program.
const ArtName kBuiltInPictures[] = {
    {"wxART_PREVIEW", "preview"}, {"wxART_HELP", "help"},         {"forwardx2", "forwardx2"},
    {"wxART_ZOOM_IN", "zoom_in"}, {"wxART_ZOOM_OUT", "zoom_out"}, {"wxART_ZOOM_100", "zoom_100"},
    {"arrow_r", "arrow_r"},
};

// Pictures of the user-interface archive.
const ArtName kArchivePictures[] = {
    {"www", "world"},
    {"lua", "lua-16x16"},
    {"wxART_PREFERENCES", "wrench"},
    {"wxART_SETUP", "wrench"},
    {"sideleft", "application_side_contract"},
    {"sideright", "application_side_contract_right"},
    {"map", "map_go"},
    {"wxART_COMPUTER", "computer"},
    {"wxART_PROPERTIES", "information"},
    {"favorite", "star"},
};

// Links a standard wx command identifier to an art identifier.
struct StandardArt {
  int id;
  const char *art;
};

// Searched in order; the first match wins.
const StandardArt kStandardArt[] = {
    {wxID_DELETE, "wxART_DELETE"},         {wxID_CLEAR, "wxART_DELETE"},      {wxID_PREVIEW, "wxART_PREVIEW"},
    {wxID_UP, "wxART_GO_UP"},              {wxID_NEW, "wxART_NEW"},           {wxID_PREFERENCES, "wxART_PREFERENCES"},
    {wxID_UP, "wxART_GO_UP"},              {wxID_UNDO, "wxART_UNDO"},         {wxID_SETUP, "wxART_SETUP"},
    {wxID_DOWN, "wxART_GO_DOWN"},          {wxID_REDO, "wxART_REDO"},         {wxID_VIEW_DETAILS, "wxART_REPORT_VIEW"},
    {wxID_BACKWARD, "wxART_GO_BACK"},      {wxID_FIND, "wxART_FIND"},         {wxID_VIEW_LIST, "wxART_LIST_VIEW"},
    {wxID_FORWARD, "wxART_GO_FORWARD"},    {wxID_REPLACE, "wxART_FIND_AND_REPLACE"}, {wxID_ZOOM_IN, "wxART_ZOOM_IN"},
    {wxID_EXIT, "wxART_QUIT"},             {wxID_REPLACE_ALL, "wxART_FIND_AND_REPLACE"}, {wxID_ZOOM_OUT, "wxART_ZOOM_OUT"},
    {wxID_CLOSE, "wxART_QUIT"},            {wxID_OPEN, "wxART_FILE_OPEN"},    {wxID_ZOOM_100, "wxART_ZOOM_100"},
    {wxID_HELP, "wxART_HELP"},             {wxID_SAVE, "wxART_FILE_SAVE"},    {wxID_ADD, "wxART_PLUS"},
    {wxID_COPY, "wxART_COPY"},             {wxID_SAVEAS, "wxART_FILE_SAVE_AS"}, {wxID_ABOUT, "wxART_APP"},
    {wxID_CUT, "wxART_CUT"},               {wxID_HOME, "wxART_GO_HOME"},      {wxID_PROPERTIES, "wxART_PROPERTIES"},
    {wxID_PASTE, "wxART_PASTE"},           {wxID_REMOVE, "wxART_DEL_BOOKMARK"}, {wxID_PRINT, "wxART_PRINT"},
};

// The standard commands that get a picture, in the order the map is filled.
const int kMappedStandardCommands[] = {
    wxID_UP,      wxID_DOWN,     wxID_BACKWARD,    wxID_FORWARD,     wxID_EXIT,    wxID_CLOSE,     wxID_HELP,
    wxID_COPY,    wxID_CUT,      wxID_PASTE,       wxID_CLEAR,       wxID_NEW,     wxID_UNDO,      wxID_REDO,
    wxID_FIND,    wxID_REPLACE,  wxID_REPLACE_ALL, wxID_OPEN,        wxID_SAVE,    wxID_SAVEAS,    wxID_HOME,
    wxID_REMOVE,  wxID_PRINT,    wxID_PREVIEW,     wxID_PREFERENCES, wxID_SETUP,   wxID_VIEW_DETAILS,
    wxID_VIEW_LIST, wxID_ZOOM_IN, wxID_ZOOM_OUT,   wxID_ZOOM_100,    wxID_ADD,     wxID_DELETE,    wxID_ABOUT,
    wxID_PROPERTIES,
};

struct NamedCommandArt {
  const char *command;  // XRC name of the command
  const char *art;
};

// The program's named commands and their art.
const NamedCommandArt kNamedCommandArt[] = {
    {kCommandHelpWebsite, "www"},          {"listview", "wxART_REPORT_VIEW"}, {kCommandComputer, "wxART_COMPUTER"},
    {"run_disk", "wxART_FILE_OPEN"},  {"openmap", "wxART_FILE_OPEN"},    {"www", "www"},
    {"wnd_tree", "sideleft"},         {"wnd_right", "sideright"},        {"copy_row", "wxART_COPY"},
    {"copy", "wxART_COPY"},           {"export", "wxART_FILE_SAVE_AS"},  {kCommandFullScreen, "wxART_FULL_SCREEN"},
    {"run", "wxART_GO_FORWARD"},      {"run_sna", "forwardx2"},          {"map", "map"},
    {"filter_check", "arrow_r"},      {"recent", "wxART_FILE_OPEN"},     {"fav", "favorite"},
    {"fav_add", "favorite"},
};


// Looks up a resource of type "PNG" under the given name and decodes it. A missing resource or one
// that fails to decode gives wxNullBitmap.
wxBitmap EmbeddedPicture(const wxString &name) {
  ResourceBytes bytes = FindResource("PNG", name.utf8_str());
  if (!bytes) return wxNullBitmap;
  wxMemoryInputStream stream(bytes.data, bytes.size);
  wxImage image(stream, wxBITMAP_TYPE_PNG);
  return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

// Linear search with exact matching of art identifiers; returns null when the identifier is
// absent.
const char *FindPicture(const ArtName *table, size_t count, const wxArtID &id) {
  for (size_t i = 0; i < count; ++i)
    if (id == table[i].art) return table[i].picture;
  return nullptr;
}

// wx creates the registered module itself. Push places the provider at the top of the stack, so it
// is asked before the providers already there, and the stack takes ownership of it.
class MyArtModule : public wxModule {
 public:
  bool OnInit() override {
    wxArtProvider::Push(new MyArtProvider);
    return true;
  }
  void OnExit() override {}

 private:
  wxDECLARE_DYNAMIC_CLASS(MyArtModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(MyArtModule, wxModule);

}  // namespace

wxBitmap MyArtProvider::CreateBitmap(const wxArtID &requested, const wxArtClient &, const wxSize &) {
  // "ART_KESTROM_FAV" is an alias for "favorite", which the archive table maps to "star".
  wxArtID id = requested == "ART_KESTROM_FAV" ? wxArtID("favorite") : requested;
  // The client and size are ignored, so each picture keeps the size it was stored with. Built-in
  // pictures are tried first.
  if (const char *name = FindPicture(kBuiltInPictures, std::size(kBuiltInPictures), id)) return EmbeddedPicture(name);
  if (const char *name = FindPicture(kArchivePictures, std::size(kArchivePictures), id)) {
    wxBitmap picture;
    // If there is no resource object or LoadPng fails, the request falls through and may end as
    // wxNullBitmap, which leaves it to providers lower on the stack.
    if (GetResource() && GetResource()->LoadPng(&picture, name)) return picture;
  }
  if (id == "wxART_APP") return EmbeddedPicture("appicon_16");
  return wxNullBitmap;
}

wxArtID StandardCommandArt(int id) {
  // The first row with the identifier decides; an identifier with no row gives an empty wxArtID.
  for (const StandardArt &row : kStandardArt)
    if (row.id == id) return row.art;
  return wxArtID();
}

wxBitmap CommandPicture(const wxArtID &art) {
  // The request goes to the whole provider stack, so art identifiers this provider does not serve
  // come from the toolkit's providers.
  return wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(16, 16));
}

void cpcart_map_init(ArtMap *map) {
  for (int id : kMappedStandardCommands) {
    // A command with no art gets an empty identifier. The assert checks only in debug builds, and
    // a null bitmap is stored even when it fails.
    wxBitmap picture = CommandPicture(StandardCommandArt(id));
    wxASSERT_MSG(picture.IsOk(), "bitmap.IsOk()");
    (*map)[id] = picture;
  }
  for (const NamedCommandArt &named : kNamedCommandArt) {
    // Named commands are stored under CommandId of their XRC name.
    wxBitmap picture = CommandPicture(named.art);
    wxASSERT_MSG(picture.IsOk(), "bitmap.IsOk()");
    (*map)[CommandId(named.command)] = picture;
  }
}

wxBitmap EmulatorPicture(int index, const wxSize &size) {
  // An index outside the driver range, or a negative picture index, selects "explorer".
  int picture = index >= 0 && index < EMU_DRIVER_COUNT ? EmuPictureIndex(index) : -1;
  wxString name = picture >= 0 ? wxString::Format("emu%d", picture) : wxString("explorer");
  // Any size other than 16x16 takes the 32 picture. For example, index -1 at 24x24 gives
  // "explorer_32".
  return EmbeddedPicture(name + (size == wxSize(16, 16) ? "_16" : "_32"));
}

wxIconBundle AppIcons() {
  wxIconBundle icons;
  for (const char *name : {"appicon_16", "appicon_32", "appicon_48"}) {
    wxBitmap picture = EmbeddedPicture(name);
    // A size that is missing is skipped, so the bundle can be empty.
    if (!picture.IsOk()) continue;
    wxIcon icon;
    icon.CopyFromBitmap(picture);
    icons.AddIcon(icon);
  }
  return icons;
}
