/*
 * Shows images in their own frames and gives each image view the same set of commands.
 * MyImageMenuHandler binds open, save as, copy, properties and zoom commands on a window and
 * routes each one to an ImageMenuTarget, dropping them while the target has no image. CImageFrame
 * hosts a wxImageView whose zoom is read from and saved to the module settings, and ImageView
 * opens such a frame for each image document. Saving, copying and the property lines are done by
 * free functions that take a wxImage, so the handler only supplies the target's image, name and
 * path.
 */
#include "src/image_window.h"

#include <algorithm>
#include <memory>

#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/xrc/xmlres.h>

#include "code/wx/command_ids.h"
#include "code/wx/info_dialog.h"
#include "code/wx/widget_strings.h"
#include "platform/wx/message_box.h"
#include "src/art.h"
#include "src/kestrom_module.h"
#include "src/string_table.h"

// Registers ImageView with the toolkit's class information so that a document template can create
// it by class.
wxIMPLEMENT_DYNAMIC_CLASS(ImageView, wxViewEx);

namespace {

// Positions in the STR_IMAGE_FORMAT_FIELDS string list: each value selects the label of its line,
// so this order must follow that list.
enum PropertyItem { NAME, DIMENSION, MODIFIED, SIZE, PALETTE, MASK, ALPHA, TAGS, TYPE, FRAMES };

// Entry 0 of the yes/no string list is yes and entry 1 is no.
wxString YesNo(bool yes) { return GetString(STR_YES_NO, false, yes ? 0 : 1); }

// The formats the picture can be written in: the file dialog's filter, and the extension of each entry.
wxString SaveFilter(std::vector<wxString> *extensions) {
  // Candidate formats in the order they are offered; a type without a registered handler is left
  // out entirely.
  const wxBitmapType types[] = {wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_BMP, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_TIFF,
                                wxBITMAP_TYPE_PCX, wxBITMAP_TYPE_PNM};
  wxString filter;
  for (wxBitmapType type : types) {
    wxImageHandler *handler = wxImage::FindHandler(type);
    if (!handler) continue;
    if (!filter.empty()) filter += "|";
    filter += wxString::Format(GetWidgetString(WSTR_FILTER_FILES, false), handler->GetName()) + " (*." + handler->GetExtension() +
              ")|*." + handler->GetExtension();
    // Extensions are pushed in step with the filter entries, so the dialog's filter index i names
    // extensions[i] even when some types were skipped.
    extensions->push_back(handler->GetExtension());
  }
  return filter;
}

int ZoomOption(int view) {
  KestromModule *module = GetKestromModule();
  // One scale is kept per view kind; with no module, or a stored value that is not positive, the
  // zoom is 100 percent.
  const int zoom = module ? module->Settings().scales[static_cast<size_t>(view)] : 100;
  return zoom > 0 ? zoom : 100;
}

void KeepZoomOption(int view, int zoom) {
  if (KestromModule *module = GetKestromModule()) module->Settings().scales[static_cast<size_t>(view)] = zoom;
}

}  // namespace

wxArrayString ImagePropertyLines(const wxImage &image, const wxString &name, const wxString &path) {
  wxArrayString lines;
  // Empty values produce no line, so a missing name or path simply shortens the list; a tab
  // separates label and value.
  auto line = [&lines](int item, const wxString &value) {
    if (!value.empty()) lines.push_back(GetString(STR_IMAGE_FORMAT_FIELDS, false, item) + ":\t" + value);
  };
  line(NAME, name);
  if (image.IsOk()) line(DIMENSION, wxString::Format("%d x %d", image.GetWidth(), image.GetHeight()));
  // Date and size come only from a path that exists on disk, so an image held only in memory gets
  // neither line.
  if (!path.empty() && wxFileExists(path)) {
    const wxFileName file(path);
    line(MODIFIED, file.GetModificationTime().Format());
    line(SIZE, wxString::Format(GetString(STR_BYTES, false), file.GetSize().ToString()));
  }
  // For an image that is not valid, the list ends after the name and file lines.
  if (!image.IsOk()) return lines;
#if wxUSE_PALETTE
  if (image.HasPalette())
    line(PALETTE, wxString::Format(GetString(STR_IMAGE_COLORS, false), image.GetPalette().GetColoursCount()));
#endif
  line(MASK, YesNo(image.HasMask()));
  line(ALPHA, YesNo(image.HasAlpha()));
  // The type line needs a known type that has a registered handler.
  if (wxImageHandler *handler = image.GetType() != wxBITMAP_TYPE_INVALID ? wxImage::FindHandler(image.GetType()) : nullptr)
    line(TYPE, handler->GetName());
  return lines;
}

bool SaveImageAs(wxWindow *parent, const wxImage &image, const wxString &name) {
  // Nothing is asked while running unattended; the call just reports false.
  if (!image.IsOk() || IsUnattended()) return false;
  std::vector<wxString> extensions;
  const wxString filter = SaveFilter(&extensions);
  wxFileDialog dialog(parent, wxGetStockLabel(wxID_SAVEAS, wxSTOCK_NOFLAGS), wxString(),
                      wxFileName(name).GetName() + ".png", filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return false;
  wxString path = dialog.GetPath();
  // A typed name without an extension takes the chosen filter's: "shot" with the second filter,
  // when PNG and BMP handlers both exist, becomes "shot.bmp".
  if (!wxFileName(path).HasExt() && static_cast<size_t>(dialog.GetFilterIndex()) < extensions.size())
    path += "." + extensions[static_cast<size_t>(dialog.GetFilterIndex())];
  // The format follows the extension of the final path.
  if (image.SaveFile(path)) return true;
  ShowMessageBox(wxString::Format(GetString(STR_FAILED_CREATE_FILE), path), wxString(), wxOK | wxICON_ERROR, parent);
  return false;
}

void CopyImageToClipboard(const wxImage &image) {
  if (!image.IsOk() || !wxTheClipboard->Open()) return;
  // The clipboard takes ownership of the data object, so it is not deleted here.
  wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(image)));
  wxTheClipboard->Close();
}

void PopupImageMenu(wxWindow *window) {
  // The menu is deleted when this function returns, after PopupMenu has come back from showing it.
  std::unique_ptr<wxMenu> menu(wxXmlResource::Get()->LoadMenu("popup_image"));
  if (menu && !IsUnattended()) window->PopupMenu(menu.get());
}

// ---- MyImageMenuHandler -------------------------------------------------------------------------------------

MyImageMenuHandler::MyImageMenuHandler(wxWindow *window, ImageMenuTarget *target) : m_window(window), m_target(target) {
  BindCommand(XRCID("openmap"), &MyImageMenuHandler::Open);
  BindCommand(wxID_SAVEAS, &MyImageMenuHandler::SaveAs);
  BindCommand(wxID_COPY, &MyImageMenuHandler::Copy);
  BindCommand(wxID_PROPERTIES, &MyImageMenuHandler::Properties);
  BindCommand(wxID_ZOOM_IN, &MyImageMenuHandler::ZoomIn);
  BindCommand(wxID_ZOOM_OUT, &MyImageMenuHandler::ZoomOut);
  BindCommand(wxID_ZOOM_100, &MyImageMenuHandler::ActualSize);
  BindCommand(CommandId(kCommandZoom), &MyImageMenuHandler::AskZoom);
  // Actual size is also shown checked while the target is at 100 percent.
  m_window->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    event.Enable(m_target->HasImage());
    event.Check(m_target->HasImage() && m_target->GetZoom() == 100);
  }, wxID_ZOOM_100);
  m_window->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) {
    // Properties stays disabled while no property line can be made.
    event.Enable(m_target->HasImage() && !PropertyLines().empty());
  }, wxID_PROPERTIES);
}

wxArrayString MyImageMenuHandler::PropertyLines() const {
  return ImagePropertyLines(m_target->GetMenuImage(), m_target->GetImageName(), m_target->GetImagePath());
}

void MyImageMenuHandler::BindCommand(int id, void (MyImageMenuHandler::*command)()) {
  m_window->Bind(wxEVT_MENU, [this, command](wxCommandEvent &) {
    // Commands that arrive while the target has no image are dropped, matching their disabled menu
    // items.
    if (m_target->HasImage()) (this->*command)();
  }, id);
  if (id == wxID_ZOOM_100 || id == wxID_PROPERTIES) return;  // their own update handlers above
  m_window->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &event) { event.Enable(m_target->HasImage()); }, id);
}

void MyImageMenuHandler::Open() {
  KestromModule *module = GetKestromModule();
  // The frame gets the top-level parent so it floats over the window holding the view. The image
  // is passed without a path, so its properties show no file lines.
  CImageFrame *frame = new CImageFrame(module ? module->Documents() : nullptr, wxGetTopLevelParent(m_window),
                                       m_target->GetImageName(), m_target->GetMenuImage());
  frame->Show();
}

void MyImageMenuHandler::SaveAs() { SaveImageAs(m_window, m_target->GetMenuImage(), m_target->GetImageName()); }

void MyImageMenuHandler::Copy() { CopyImageToClipboard(m_target->GetMenuImage()); }

void MyImageMenuHandler::Properties() {
  CInfoDialog dialog(m_window, m_target->GetImageName(), PropertyLines());
  // A dialog that could not be built is dropped without a message.
  if (!dialog.IsOk()) return;
  dialog.EnablePropertiesButton(false);
  dialog.ShowMoreButton(false);
  dialog.SetIcon(wxArtProvider::GetIcon(wxART_INFORMATION, wxART_OTHER, wxSize(16, 16)));
  if (!IsUnattended()) dialog.ShowModal();
}

void MyImageMenuHandler::AskZoom() {
  if (IsUnattended()) return;
  // The user can only enter values between kMinZoom and kMaxZoom, starting from the current zoom.
  const long zoom = wxGetNumberFromUser(wxString(), GetWidgetString(WSTR_PERCENT, false),
                                        GetWidgetString(WSTR_ZOOM, false), m_target->GetZoom(),
                                        wxImageView::kMinZoom, wxImageView::kMaxZoom, m_window);
  // wxGetNumberFromUser returns -1 on cancel, so only a positive result is applied.
  if (zoom > 0) m_target->SetZoom(static_cast<int>(zoom));
}

// ---- CImageFrame ---------------------------------------------------------------------------------------------

CImageFrame::CImageFrame(wxDocManager *manager, wxWindow *parent, const wxString &title, const wxImage &image,
                         const wxString &path) {
  // The frame floats on its parent only when there is one; a document's frame has none.
  Create(manager, parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_FRAME_STYLE | (parent ? wxFRAME_FLOAT_ON_PARENT : 0), "image");
  SetIcons(AppIcons());
  if (wxMenuBar *menus = wxXmlResource::Get()->LoadMenuBar("menubar_image")) SetMenuBar(menus);
  PushFullScreenHandler(CommandId(kCommandFullScreen));
  m_view = new wxImageView(this);
  m_view->SetBackgroundColour(*wxLIGHT_GREY);
  m_view->SetImage(image, title, path);
  // The frame starts at the saved frame scale, and the listener saves every change, so the next
  // frame opens at the last zoom used.
  m_view->SetZoom(ZoomOption(ZOOM_FRAME));
  m_view->SetZoomListener([](int zoom) { KeepZoomOption(ZOOM_FRAME, zoom); });
  m_view->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &) { PopupImageMenu(m_view); });
  // The handler binds on the frame but targets the view, so the menu bar and the popup reach the
  // same image.
  m_menu = std::make_unique<MyImageMenuHandler>(this, m_view);
  Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_CLOSE);
  wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_view, 1, wxEXPAND);
  SetSizer(sizer);
  const wxSize shown = m_view->GetShownSize();
  // The client size follows the image's shown size, clamped to 200 to 1000 wide and 150 to 700
  // high; a shown size of 1600x90 gives 1000x150.
  SetClientSize(FromDIP(wxSize(std::clamp(shown.x, 200, 1000), std::clamp(shown.y, 150, 700))));
}

CImageFrame::~CImageFrame() = default;

// ---- ImageView -----------------------------------------------------------------------------------------------

bool ImageView::OnCreate(wxDocument *document, long) {
  // Only image documents get a view; any other document makes creation fail.
  const wxImageDocument *image = wxDynamicCast(document, wxImageDocument);
  if (!image) return false;
  const wxString path = document->GetFilename();
  // The frame has no parent and is titled with the file name; the path is passed so the properties
  // can show the file's date and size.
  CImageFrame *frame = new CImageFrame(document->GetDocumentManager(), nullptr, wxFileName(path).GetFullName(),
                                       image->Image(), path);
  SetFrame(frame);
  frame->Show();
  return true;
}

// Closing the view closes its frame along with it.
bool ImageView::OnClose(bool delete_window) { return CloseWithFrame(delete_window); }
