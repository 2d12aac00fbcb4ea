// XML written as it goes: a stack of open elements, and a start tag that stays open for attributes until
// content or the next element follows.
#pragma once

#include <string_view>
#include <vector>

#include "code/wx/text_writer.h"

class XmlWriter : public TextWriter {
 public:
  // A name XML accepts: characters it does not allow in names become "_", and a name that does not start
  // with a letter or "_" gets a leading "_". `fallback` stands for an empty name.
  static wxString ElementName(const wxString &name, const wxString &fallback);

  // The declaration line, then the root element opened.
  void StartDocument(const wxString &root);
  // Closes every open element.
  void EndDocument();
  void OpenElement(const wxString &name);
  // An attribute of the start tag still open; ignored once the tag is closed.
  void WriteAttribute(const wxString &name, const wxString &value);
  // A line "<name>text</name>" with the text escaped.
  void ElementWithText(const wxString &name, const wxString &text);
  // The same with the name already in UTF-8 (a list writes the same names over and over).
  void EncodedElementWithText(std::string_view utf8_name, const wxString &text);
  void CloseElement();

  int GetOpenCount() const { return static_cast<int>(m_open.size()); }
  void Reset() override;

 private:
  void ClosePendingTag();

  std::vector<wxString> m_open;
  bool m_pending = false;
};

// XML for a toolkit output stream (CR LF line ends).
class wxXmlWriter : public wxStreamWriterOf<XmlWriter> {
 public:
  using wxStreamWriterOf<XmlWriter>::wxStreamWriterOf;
};

using StringXmlWriter = StringWriterOf<XmlWriter>;
