// Windows has an XML reader of its own, XmlLite (xmllite.dll, part of the
// system), so the programs stay one file each. It pulls its bytes through a
// stream that reads the part as it is inflated.
#include <windows.h>
#include <objidl.h>
#include <xmllite.h>

#include <string>
#include <vector>

#include "format/text_encoding.h"
#include "loader/convert/workbook/xml_reader.h"

namespace workbook {

namespace {

// Lets XmlLite pull its input from a ByteSource: the reader calls Read here and each call is
// passed on to the source. It keeps only a reference, so the source must outlive it.
class SourceStream final : public ISequentialStream {
 public:
  explicit SourceStream(ByteSource& source) : source_(source) {}
  virtual ~SourceStream() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(ISequentialStream))) {
      *object = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // It lives on ParseXml's stack, which outlasts the reader.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG room, ULONG* read) override {
    ULONG total = 0;
    // The source may hand over less than asked, so the loop goes on until the buffer is full or
    // the source gives nothing more. S_FALSE then tells the reader that the input ended short of
    // its request.
    while (total < room) {
      const std::size_t got = source_.Read(static_cast<char*>(out) + total, room - total);
      // Asked before the zero check, or a source that fails with no bytes would pass for a normal
      // end.
      if (source_.failed) {
        if (read) *read = total;
        return E_FAIL;
      }
      if (got == 0) break;
      total += static_cast<ULONG>(got);
    }
    if (read) *read = total;
    return total < room ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }

 private:
  ByteSource& source_;
  // Starts at one for the stack object itself. Release only counts down and deletes nothing.
  ULONG references_ = 1;
};

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// mingw-w64 brings no import library for xmllite.dll; the system has the DLL.
CreateXmlReaderFunction FindCreateXmlReader() {
  // Looked up once, on the first call, and a failed lookup is kept too. The DLL is not unloaded,
  // so the pointer stays good. The search flag limits loading to the system directory.
  static const CreateXmlReaderFunction create = [] {
    HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<CreateXmlReaderFunction>(
                        reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")))
                  : nullptr;
  }();
  return create;
}

std::string Utf8Of(const WCHAR* text, UINT length) { return Utf8FromWide(std::wstring_view(text, length)); }

// ParseXml declares its holder after the stream, so the reader is released first, while the stream
// it refers to still exists.
struct ReaderHolder {
  IXmlReader* reader = nullptr;
  ~ReaderHolder() {
    if (reader) reader->Release();
  }
};

}  // namespace

XmlStatus ParseXml(ByteSource& source, XmlHandler& handler) {
  SourceStream stream(source);
  const CreateXmlReaderFunction create = FindCreateXmlReader();
  ReaderHolder holder;
  if (!create || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&holder.reader), nullptr)))
    return XmlStatus::Malformed;
  IXmlReader* reader = holder.reader;
  // A document type declaration is an error: no entity is defined or fetched.
  reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  reader->SetProperty(XmlReaderProperty_XmlResolver, 0);
  if (FAILED(reader->SetInput(&stream))) return XmlStatus::Malformed;

  std::string name;
  std::vector<std::string> texts;  // attribute names and values, in pairs
  std::vector<XmlAttribute> attributes;
  XmlNodeType type;
  HRESULT result;
  while ((result = reader->Read(&type)) == S_OK) {
    const WCHAR* text = nullptr;
    UINT length = 0;
    switch (type) {
      case XmlNodeType_Element: {
        reader->GetLocalName(&text, &length);
        name = Utf8Of(text, length);
        // Asked before the attribute loop, which moves the reader off the element.
        const bool empty = reader->IsEmptyElement();
        texts.clear();
        for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK; more = reader->MoveToNextAttribute()) {
          reader->GetLocalName(&text, &length);
          texts.push_back(Utf8Of(text, length));
          reader->GetValue(&text, &length);
          texts.push_back(Utf8Of(text, length));
        }
        attributes.clear();
        // Pairs are made only when texts has stopped growing, since a push_back can move its
        // strings. Two attributes give four strings, paired at i = 0 and i = 2.
        for (std::size_t i = 0; i + 1 < texts.size(); i += 2) attributes.push_back({texts[i], texts[i + 1]});
        handler.Start(name, attributes.data(), attributes.size());
        // XmlLite reports no end node for an element like <c/>, so its End is called here, unless
        // Start asked to stop.
        if (empty && !handler.stop) handler.End(name);
        break;
      }
      case XmlNodeType_EndElement:
        reader->GetLocalName(&text, &length);
        handler.End(Utf8Of(text, length));
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        // One element's text can come in several calls, for instance when CDATA stands between
        // plain text.
        reader->GetValue(&text, &length);
        handler.Text(Utf8Of(text, length));
        break;
      case XmlNodeType_DocumentType: return XmlStatus::Malformed;
      default: break;
    }
    if (handler.stop) return XmlStatus::Stopped;
  }
  // A failed source also makes the reader's Read fail, so it is asked first; otherwise the
  // document would be blamed. S_FALSE is XmlLite's normal end of input.
  if (source.failed) return XmlStatus::SourceFailed;
  return result == S_FALSE ? XmlStatus::Done : XmlStatus::Malformed;
}

}  // namespace workbook
