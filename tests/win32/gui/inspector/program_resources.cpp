/*
 * Loads a program file as plain data, copies raw resource bytes out of it, and turns such bytes
 * into structs that a test can compare field by field. ResourceModule owns the module handle and
 * hands out copies, which the three Parse functions take in without needing the module any more.
 * Each parser walks its bytes through a Reader whose failure flag sticks, so most fields are read
 * unchecked and the flag is tested at the end or before a loop goes on. The two version functions
 * work from a path instead and open the file on their own.
 */
#include "program_resources.h"

#include <cstring>
#include <cwchar>

namespace probe {

// The data-file flags map the file without running its code or loading what it imports. A failed
// load leaves module_ null, which IsOpen reports.
ResourceModule::ResourceModule(const std::wstring& path)
    : module_(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}

ResourceModule::~ResourceModule() {
  if (module_) FreeLibrary(module_);
}

// Meaningful only while IsOpen holds, because FindResourceExW takes a null module to mean the
// calling program. The bytes are copied, so the result outlives the module.
std::vector<BYTE> ResourceModule::Resource(LPCWSTR type, int id, WORD language) const {
  const HRSRC found = FindResourceExW(module_, type, MAKEINTRESOURCEW(id), language);
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(module_, found);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  if (!data) return {};
  return std::vector<BYTE>(data, data + SizeofResource(module_, found));
}

namespace {

// Returning TRUE keeps the enumeration going, so the languages arrive one per call in the vector
// passed as context.
BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR context) {
  reinterpret_cast<std::vector<WORD>*>(context)->push_back(language);
  return TRUE;
}

// Reads the little-endian fields of a resource, with bounds.
class Reader {
 public:
  // Keeps a reference, so the vector must outlive the Reader.
  explicit Reader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t position() const { return at_; }

  template <typename T>
  T Read() {
    T value{};
    // A read that does not fit moves the position to the end, so that later reads fail too and
    // give zeros instead of picking up misplaced bytes.
    if (at_ + sizeof value > bytes_.size()) {
      ok_ = false;
      at_ = bytes_.size();
      return value;
    }
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::wstring String() {
    std::wstring text;
    // A read past the end gives 0, so text without a terminator stops there with ok_ false.
    for (wchar_t c; ok_ && (c = static_cast<wchar_t>(Read<WORD>())) != L'\0';) text.push_back(c);
    return text;
  }
  NameOrOrdinal NameOrId() {
    NameOrOrdinal value;
    const WORD first = Read<WORD>();
    // The first word decides the form: 0xFFFF is followed by an ordinal, 0 means neither ordinal
    // nor name, and anything else is already the first character of the name and must be kept.
    if (first == 0xFFFF) {
      value.ordinal = Read<WORD>();
    } else if (first != 0) {
      value.name.push_back(static_cast<wchar_t>(first));
      value.name += String();
    }
    return value;
  }
  // Rounds up to a multiple of the boundary: 45 becomes (45 + 3) / 4 * 4 = 48, and 48 stays. It
  // leaves ok_ alone; the next read finds out whether the position is still inside.
  void AlignTo(std::size_t boundary) { at_ = (at_ + boundary - 1) / boundary * boundary; }
  void Skip(std::size_t count) {
    at_ += count;
    if (at_ > bytes_.size()) ok_ = false;
  }

 private:
  const std::vector<BYTE>& bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::vector<WORD> ResourceModule::Languages(LPCWSTR type, int id) const {
  std::vector<WORD> languages;
  EnumResourceLanguagesW(module_, type, MAKEINTRESOURCEW(id), AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

bool ParseDialogTemplate(const std::vector<BYTE>& bytes, DialogTemplate& d) {
  Reader r(bytes);
  d.version = r.Read<WORD>();
  d.signature = r.Read<WORD>();
  // Version 1 with signature 0xFFFF marks the extended template; the older form starts with its
  // style and has other fields.
  if (d.version != 1 || d.signature != 0xFFFF) return false;
  d.helpId = r.Read<DWORD>();
  d.exStyle = r.Read<DWORD>();
  d.style = r.Read<DWORD>();
  const WORD count = r.Read<WORD>();
  d.x = r.Read<short>();
  d.y = r.Read<short>();
  d.cx = r.Read<short>();
  d.cy = r.Read<short>();
  d.menu = r.NameOrId();
  d.windowClass = r.NameOrId();
  d.title = r.String();
  if (d.style & (DS_SETFONT | DS_SHELLFONT)) {
    d.pointSize = r.Read<WORD>();
    d.weight = r.Read<WORD>();
    d.italic = r.Read<BYTE>();
    d.charset = r.Read<BYTE>();
    d.typeface = r.String();
  }
  for (WORD i = 0; i < count && r.ok(); ++i) {
    // Each item starts on a 4-byte boundary counted from the start of the template, while the
    // strings before it can end on any even offset.
    r.AlignTo(4);
    TemplateItem item;
    item.helpId = r.Read<DWORD>();
    item.exStyle = r.Read<DWORD>();
    item.style = r.Read<DWORD>();
    item.x = r.Read<short>();
    item.y = r.Read<short>();
    item.cx = r.Read<short>();
    item.cy = r.Read<short>();
    item.id = r.Read<DWORD>();
    item.windowClass = r.NameOrId();
    item.text = r.NameOrId();
    item.extraCount = r.Read<WORD>();
    // Creation data is passed over, not kept, but its length must be honoured to find the next
    // item.
    r.Skip(item.extraCount);
    d.items.push_back(item);
  }
  return r.ok() && d.items.size() == count;
}

bool ParseIconGroup(const std::vector<BYTE>& bytes, std::vector<IconImage>& images) {
  Reader r(bytes);
  const WORD reserved = r.Read<WORD>();
  const WORD type = r.Read<WORD>();
  const WORD count = r.Read<WORD>();
  if (reserved != 0 || type != 1) return false;
  for (WORD i = 0; i < count && r.ok(); ++i) {
    IconImage image;
    const BYTE width = r.Read<BYTE>();
    const BYTE height = r.Read<BYTE>();
    // One byte cannot hold 256, so the directory stores 0 for it.
    image.width = width ? width : 256;
    image.height = height ? height : 256;
    image.colourCount = r.Read<BYTE>();
    r.Read<BYTE>();
    image.planes = r.Read<WORD>();
    image.bitCount = r.Read<WORD>();
    r.Read<DWORD>();  // bytes in the image
    r.Read<WORD>();   // its RT_ICON id
    images.push_back(image);
  }
  return r.ok();
}

bool ParsePalettedBitmap(const std::vector<BYTE>& bytes, PalettedBitmap& b) {
  Reader r(bytes);
  const DWORD headerSize = r.Read<DWORD>();
  b.width = r.Read<LONG>();
  const LONG height = r.Read<LONG>();
  r.Read<WORD>();  // planes
  b.bitCount = r.Read<WORD>();
  const DWORD compression = r.Read<DWORD>();
  r.Skip(12);  // image size, resolution
  DWORD used = r.Read<DWORD>();
  // The bound of 40 turns away the short core header, whose fields lie elsewhere, and keeps
  // headerSize - 36 below from wrapping around.
  if (!r.ok() || headerSize < 40 || compression != BI_RGB || b.width <= 0 || height == 0) return false;
  if (b.bitCount != 1 && b.bitCount != 4 && b.bitCount != 8) return false;
  // 36 bytes have been read so far; this passes the last field of a 40-byte header and whatever a
  // longer header adds, up to the palette.
  r.Skip(headerSize - 36);
  // A count of 0 stands for the full palette, such as 16 colours at 4 bits.
  if (used == 0) used = 1u << b.bitCount;
  for (DWORD i = 0; i < used; ++i) {
    const BYTE blue = r.Read<BYTE>(), green = r.Read<BYTE>(), red = r.Read<BYTE>();
    r.Read<BYTE>();
    b.palette.push_back(RGB(red, green, blue));
  }
  b.height = height < 0 ? -height : height;
  // Rows are padded to 4 bytes: 10 pixels at 4 bits are 40 bits, and (40 + 31) / 32 * 4 gives 8
  // bytes.
  const std::size_t stride = (static_cast<std::size_t>(b.width) * b.bitCount + 31) / 32 * 4;
  const std::size_t start = r.position();
  // The loop below reads through a raw pointer, not the Reader, so all rows must be known to fit
  // first.
  if (!r.ok() || start + stride * static_cast<std::size_t>(b.height) > bytes.size()) return false;
  b.pixels.assign(static_cast<std::size_t>(b.width * b.height), 0);
  for (int y = 0; y < b.height; ++y) {
    const int row = height > 0 ? b.height - 1 - y : y;  // positive height: bottom row first
    const BYTE* line = bytes.data() + start + stride * static_cast<std::size_t>(row);
    for (int x = 0; x < b.width; ++x) {
      const int bit = x * b.bitCount;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and shifts
      // byte 1 by 4; x = 3 starts at bit 12 and shifts it by 0.
      const int shift = 8 - b.bitCount - bit % 8;
      const BYTE index = static_cast<BYTE>((line[bit / 8] >> shift) & ((1 << b.bitCount) - 1));
      // A palette may be shorter than the bit depth allows; an index beyond it fails the parse.
      if (index >= b.palette.size()) return false;
      b.pixels[static_cast<std::size_t>(y * b.width + x)] = index;
    }
  }
  return true;
}

bool ReadFileVersion(const std::wstring& path, WORD file[4], WORD product[4]) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The root block is the fixed version structure. The pointer leads into `block`, so the numbers
  // are taken out before the function returns.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof *info)
    return false;
  // Each DWORD packs two numbers, high word first: 0x00010002 gives 1 and 2.
  file[0] = HIWORD(info->dwFileVersionMS), file[1] = LOWORD(info->dwFileVersionMS);
  file[2] = HIWORD(info->dwFileVersionLS), file[3] = LOWORD(info->dwFileVersionLS);
  product[0] = HIWORD(info->dwProductVersionMS), product[1] = LOWORD(info->dwProductVersionMS);
  product[2] = HIWORD(info->dwProductVersionLS), product[3] = LOWORD(info->dwProductVersionLS);
  return true;
}

std::wstring ReadVersionString(const std::wstring& path, const std::wstring& block, const std::wstring& name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return L"";
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return L"";
  wchar_t* text = nullptr;
  UINT length = 0;
  const std::wstring key = L"\\StringFileInfo\\" + block + L"\\" + name;
  if (!VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return L"";
  // For a string the length counts characters, not bytes; wcsnlen stops at the terminator or at
  // that length, whichever comes first.
  return std::wstring(text, wcsnlen(text, length));
}

}  // namespace probe
