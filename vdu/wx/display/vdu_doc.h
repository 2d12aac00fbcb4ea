// The BASIC window as a document of the document/view framework: a ".bas" file opens in a window whose
// interpreter runs on a worker thread with the file's program loaded.
#pragma once

#include <vector>

#include "code/wx/docview_ex.h"

class InterpreterThread;
class Vdu;
class VduCanvas;
class VduFrame;

class VduDoc : public wxDocumentEx {
 public:
  ~VduDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString &path) override;
  bool OnCloseDocument() override;
  bool IsModified() const override { return false; }

  // The program as text; false (and nothing written) while a program runs.
  bool ProgramText(std::string *text, size_t *lines, size_t *bytes) const;
  InterpreterThread *Thread() const { return m_thread; }
  Vdu *VduObject() const { return m_vdu; }

 protected:
  bool LoadFromStream(const wxString &path, wxInputStream &stream) override;
  bool SaveToStream(const wxString &path, wxOutputStream &stream) override;

 private:
  // Creates the VDU object for the view's screen and starts the interpreter thread.
  bool Start();
  void Stop();

  std::vector<uint8_t> m_program;
  Vdu *m_vdu = nullptr;
  InterpreterThread *m_thread = nullptr;

  wxDECLARE_DYNAMIC_CLASS(VduDoc);
};

class VduView : public wxViewEx {
 public:
  bool OnCreate(wxDocument *doc, long flags) override;
  bool OnClose(bool delete_window) override;
  void OnDraw(wxDC *dc) override;

  VduCanvas *Canvas() const { return m_canvas; }

 private:
  VduFrame *m_frame = nullptr;
  VduCanvas *m_canvas = nullptr;

  wxDECLARE_DYNAMIC_CLASS(VduView);
};

class BasicDocTemplate : public wxDocTemplateEx {
 public:
  using wxDocTemplateEx::wxDocTemplateEx;
};

// The program's BASIC template: "BASIC Files", "*.bas", document "Bramlet", view "VDU view".
class MyBasicDocTemplate : public BasicDocTemplate {
 public:
  explicit MyBasicDocTemplate(wxDocManager *manager);

  // The BASIC template of `manager`, or null.
  static wxDocTemplate *Find(wxDocManager *manager);
  // Opens a new BASIC window, or one with the program file `path`. Null when it cannot.
  static wxDocument *OpenWindow(wxDocManager *manager, const wxString &path = wxString());
};
