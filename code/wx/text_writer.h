// Writers of formatted UTF-8 text: the base keeps the column of the current line and the indentation
// depth; a sink (a string or a toolkit output stream) takes the bytes.
#pragma once

#include <string>
#include <string_view>

#include <wx/stream.h>
#include <wx/string.h>

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter &) = delete;
  TextWriter &operator=(const TextWriter &) = delete;
  virtual ~TextWriter() = default;

  // False once a write failed.
  virtual bool IsOk() const { return m_ok; }
  // Back to the start of a line at depth 0.
  virtual void Reset();
  virtual const char *GetLineEnd() const { return "\n"; }
  // Writes bytes as they are; false when the sink refused them.
  virtual bool WriteRaw(const char *data, size_t size) = 0;

  // Text, indented first when it starts a line.
  void Write(std::string_view utf8);
  void Write(const wxString &text);
  // EscapeMarkup(text, attribute, xml) written as Write writes it, without the copies in between.
  void WriteEscaped(const wxString &text, bool attribute = false, bool xml = false);
  // Text and the line end.
  void WriteLine(std::string_view utf8 = {});
  void WriteLine(const wxString &text);
  void EndLine();

  size_t GetColumn() const { return m_column; }
  int GetDepth() const { return m_depth; }
  void Indent() { m_depth++; }
  void Outdent() { if (m_depth > 0) m_depth--; }
  // Spaces per depth level (three unless set).
  void SetIndentUnit(int spaces) { m_indent_unit = spaces < 0 ? 0 : spaces; }
  int GetIndentUnit() const { return m_indent_unit; }
  static const char *GetEncoding() { return "utf8"; }

 protected:
  void Fail() { m_ok = false; }

 private:
  void Put(const char *data, size_t size);

  std::string m_scratch;  // the UTF-8 of the last escaped text, kept for its capacity
  size_t m_column = 0;
  int m_depth = 0;
  int m_indent_unit = 3;
  bool m_ok = true;
};

// Collects the bytes of a toolkit output stream and hands them over in large pieces.
class wxStreamSink {
 public:
  explicit wxStreamSink(wxOutputStream &stream) : m_stream(stream) {}
  wxStreamSink(const wxStreamSink &) = delete;
  wxStreamSink &operator=(const wxStreamSink &) = delete;
  ~wxStreamSink() { Flush(); }

  bool Write(const char *data, size_t size);
  // Writes what is held; false when the stream refused it (then and ever after).
  bool Flush();
  bool IsOk() const { return m_ok; }

 private:
  wxOutputStream &m_stream;
  std::string m_buffer;
  bool m_ok = true;
};

// A writer over a toolkit output stream; its lines end with CR LF unless told otherwise.
template <class Writer>
class wxStreamWriterOf : public Writer {
 public:
  explicit wxStreamWriterOf(wxOutputStream &stream, const char *line_end = "\r\n")
      : m_sink(stream), m_line_end(line_end) {}

  const char *GetLineEnd() const override { return m_line_end; }
  bool WriteRaw(const char *data, size_t size) override { return m_sink.Write(data, size); }
  bool IsOk() const override { return Writer::IsOk() && m_sink.IsOk(); }
  // Hands the buffered text to the stream; false when anything written so far was refused.
  bool Flush() { return m_sink.Flush() && IsOk(); }

 private:
  wxStreamSink m_sink;
  const char *m_line_end;
};

// A writer into memory; lines end with "\n".
template <class Writer>
class StringWriterOf : public Writer {
 public:
  bool WriteRaw(const char *data, size_t size) override {
    m_text.append(data, size);
    return true;
  }
  const std::string &GetBytes() const { return m_text; }
  wxString GetText() const { return wxString::FromUTF8(m_text.data(), m_text.size()); }

 private:
  std::string m_text;
};

using wxStreamTextWriter = wxStreamWriterOf<TextWriter>;
using StringTextWriter = StringWriterOf<TextWriter>;

// Appends the UTF-8 of one character; false (and nothing appended) for a code UTF-8 cannot hold, a surrogate
// or beyond U+10FFFF, which the toolkit's conversion refuses.
bool AppendUtf8(std::string *out, wxUniChar::value_type code);

// Text for markup: "&", "<" and ">" as character entities; with `attribute` also the double quote. With
// `xml`, a carriage return becomes "&#13;" (so that it survives a reader's line-end handling) and the
// characters XML 1.0 cannot hold at all become U+FFFD.
wxString EscapeMarkup(const wxString &text, bool attribute = false, bool xml = false);
