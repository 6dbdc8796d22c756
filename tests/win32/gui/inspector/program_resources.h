#pragma once
// The compiled resources of a program file, read as data: the dialog
// template (DLGTEMPLATEEX) field by field, the icon group, bitmaps, the
// manifest and the version.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

class ResourceModule {
 public:
  explicit ResourceModule(const std::wstring& path);
  ~ResourceModule();
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  bool IsOpen() const { return module_ != nullptr; }
  // The bytes of resource `id` of `type` in `language`; empty when absent.
  std::vector<BYTE> Resource(LPCWSTR type, int id, WORD language) const;
  // The languages resource `id` of `type` exists in.
  std::vector<WORD> Languages(LPCWSTR type, int id) const;

 private:
  HMODULE module_;
};

// A class or a text of a template: a predefined ordinal or a name.
struct NameOrOrdinal {
  WORD ordinal = 0;  // 0 when it is a name
  std::wstring name;
};

struct TemplateItem {
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal windowClass;  // 0x0080 button, 0x0081 edit, 0x0082 static
  NameOrOrdinal text;
  WORD extraCount = 0;
};

struct DialogTemplate {
  WORD version = 0, signature = 0;
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu, windowClass;
  std::wstring title;
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::wstring typeface;
  std::vector<TemplateItem> items;
};

// False when the bytes are not an extended dialog template or end early.
bool ParseDialogTemplate(const std::vector<BYTE>& bytes, DialogTemplate& dialog);

struct IconImage {
  int width = 0, height = 0;  // 256 for the 0 of the directory
  int colourCount = 0, planes = 0, bitCount = 0;
};
bool ParseIconGroup(const std::vector<BYTE>& bytes, std::vector<IconImage>& images);

// A device-independent bitmap as RT_BITMAP keeps it (no file header).
struct PalettedBitmap {
  int width = 0, height = 0, bitCount = 0;
  std::vector<COLORREF> palette;
  std::vector<BYTE> pixels;  // one palette index per pixel, top row first
  COLORREF At(int x, int y) const { return palette.at(pixels.at(static_cast<std::size_t>(y * width + x))); }
};
// False unless it is a 1, 4 or 8 bit uncompressed bitmap.
bool ParsePalettedBitmap(const std::vector<BYTE>& bytes, PalettedBitmap& bitmap);

// The file and product version of a program file, as four numbers.
bool ReadFileVersion(const std::wstring& path, WORD file[4], WORD product[4]);
// One string of the version resource ("LegalCopyright") in the block of
// `block` ("080404B0"); empty when there is none.
std::wstring ReadVersionString(const std::wstring& path, const std::wstring& block, const std::wstring& name);

}  // namespace probe
