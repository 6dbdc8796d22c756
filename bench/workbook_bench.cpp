// The whole `quenlar-cli convert` process on a 15000-row workbook (.xlsx and
// .ods) against the same list as UTF-8 text, in one run: the median wall
// time of each over alternating runs, the ratio (goal: within 3x the text),
// and the peak memory (maximum resident set; goal: 16 MB). The rows are as
// a shop's: the barcode as a number, a Chinese name as a shared string, a
// price under 0.00, a unit.
//
//   workbook_bench [QUENLAR_CLI] [RUNS] [FOLDER]   (FOLDER: keep the three files there)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"
#include "support/temp_file.h"

namespace {

// Data rows only. The title row comes on top, so the sheet has 15001 rows.
constexpr int ROWS = 15000;

// One row of the list, kept as the text the files will hold. No field contains a tab, a line end
// or an XML special character, so the writers below insert them without escaping.
struct Article {
  std::string code, name, price, unit;
};

// Makes the list that all three files share, so they differ in format alone. Codes step by 7919
// from 6900000000000 to 6900118777081: 13 digits, ascending, no duplicates.
std::vector<Article> Articles() {
  const char* names[] = {"旺旺雪饼经典", "可口可乐", "特价新品饼干", "康师傅红烧牛肉面", "农夫山泉天然水"};
  const char* units[] = {"袋", "瓶", "盒", "桶"};
  std::vector<Article> articles;
  std::mt19937 random(1);
  for (int k = 0; k < ROWS; ++k) {
    char price[16];
    // Gives prices from 1.00 to 90.99. The %02d keeps the leading zero of the cents, so 5 cents is
    // written as 05.
    std::snprintf(price, sizeof price, "%d.%02d", 1 + static_cast<int>(random() % 90),
                  static_cast<int>(random() % 100));
    // The row number makes each name different, so the workbook's string table gets 15000 distinct
    // names. The units repeat every four rows.
    articles.push_back({std::to_string(6900000000000ULL + static_cast<unsigned long long>(k) * 7919),
                        std::string(names[k % 5]) + "第" + std::to_string(k) + "号", price, units[k % 4]});
  }
  return articles;
}

std::string TextList(const std::vector<Article>& articles) {
  std::string text = "条码\t品名\t单价\t单位\r\n";
  for (const Article& a : articles) text += a.code + "\t" + a.name + "\t" + a.price + "\t" + a.unit + "\r\n";
  return text;
}

// ZIP stores its numbers with the low byte first. Bits above the sixteenth are dropped.
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first, so 0x04034b50 comes out as the bytes 50 4B 03 04, the "PK" mark of a local
// header.
void Put32(std::string& out, unsigned long v) {
  Put16(out, static_cast<unsigned>(v & 0xFFFF));
  Put16(out, static_cast<unsigned>(v >> 16));
}

std::string Deflate(const std::string& data) {
  z_stream z{};
  // The negative window size asks for raw deflate without the zlib header and trailer, which is
  // what ZIP method 8 holds.
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case for these settings, so the single deflate call with Z_FINISH
  // below has room to end the stream. It needs the initialised stream, hence its place after
  // deflateInit2.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // Cuts the buffer from the worst case to the bytes really written. Zip takes the packed size
  // from this length.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A ZIP of deflated parts, as spreadsheet programs write them.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
  // The archive and its central directory grow side by side. The directory is appended when the
  // last part is in.
  std::string out, directory;
  for (const auto& [name, data] : parts) {
    const std::string packed = Deflate(data);
    // The checksum covers the unpacked bytes, not the deflated ones.
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // Must be taken before the local header is appended, because the directory entry points to the
    // start of that header.
    const unsigned long offset = out.size();
    // The local header and the directory entry share most fields in the same order, so one loop
    // writes both. The entry adds a version in front, and the comment length, disk, attributes and
    // offset behind the shared lengths.
    for (std::string* header : {&out, &directory}) {
      const bool central = header == &directory;
      Put32(*header, central ? 0x02014b50 : 0x04034b50);
      if (central) Put16(*header, 20);
      // Version needed 2.0, no flags, method 8 (deflate), then an empty time and date. With no
      // flags the sizes stand in the header itself, not in a descriptor after the data.
      Put16(*header, 20), Put16(*header, 0), Put16(*header, 8), Put16(*header, 0), Put16(*header, 0);
      Put32(*header, crc), Put32(*header, packed.size()), Put32(*header, data.size());
      Put16(*header, static_cast<unsigned>(name.size())), Put16(*header, 0);
      if (central) Put16(*header, 0), Put16(*header, 0), Put16(*header, 0), Put32(*header, 0), Put32(*header, offset);
      *header += name;
    }
    out += packed;
  }
  // The end record needs the directory's start, so it is read before the directory is appended.
  const unsigned long at = out.size();
  out += directory;
  // The end record: a single disk, the entry count twice (on this disk and in total), the
  // directory's size and start, and no comment.
  Put32(out, 0x06054b50), Put16(out, 0), Put16(out, 0);
  Put16(out, static_cast<unsigned>(parts.size())), Put16(out, static_cast<unsigned>(parts.size()));
  Put32(out, directory.size()), Put32(out, at), Put16(out, 0);
  return out;
}

std::string Xlsx(const std::vector<Article>& articles) {
  // The four titles take string indexes 0 to 3, which the title row refers to.
  std::string strings = "<sst><si><t>条码</t></si><si><t>品名</t></si><si><t>单价</t></si><si><t>单位</t></si>";
  std::string rows =
      "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
      "<c t=\"s\"><v>3</v></c></row>";
  // The next free string index and the last row number written. The first article gets row 2 with
  // strings 4 and 5, the second row 3 with strings 6 and 7.
  int next = 4, r = 1;
  for (const Article& a : articles) {
    ++r;
    // Name and unit are appended in the order their indexes are used below. Swapping them would
    // exchange the two columns. A repeated unit gets a new entry each time.
    strings += "<si><t>" + a.name + "</t></si><si><t>" + a.unit + "</t></si>";
    const std::string n = std::to_string(r);
    // A cell with t="s" holds a string index, one without it a number. The price's s="1" picks the
    // second cellXfs entry, whose built-in format 2 is 0.00.
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + a.code + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" +
            std::to_string(next) + "</v></c><c r=\"C" + n + "\" s=\"1\"><v>" + a.price + "</v></c><c r=\"D" + n +
            "\" t=\"s\"><v>" + std::to_string(next + 1) + "</v></c></row>";
    next += 2;
  }
  strings += "</sst>";
  return Zip({{"[Content_Types].xml", "<Types/>"},
              {"xl/workbook.xml",
               "<workbook xmlns:r=\"r\"><sheets><sheet name=\"价格表\" sheetId=\"1\" r:id=\"rId1\"/>"
               "</sheets></workbook>"},
              {"xl/_rels/workbook.xml.rels",
               "<Relationships><Relationship Id=\"rId1\" Type=\"t/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId2\" Type=\"t/sharedStrings\" Target=\"sharedStrings.xml\"/>"
               "<Relationship Id=\"rId3\" Type=\"t/styles\" Target=\"styles.xml\"/></Relationships>"},
              {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>"},
              {"xl/sharedStrings.xml", strings},
              {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
}

std::string Ods(const std::vector<Article>& articles) {
  // A string cell. This format has no shared table here, so the text stands in the cell itself.
  const auto text = [](const std::string& s) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + s + "</text:p></table:table-cell>";
  };
  std::string rows = "<table:table-row>" + text("条码") + text("品名") + text("单价") + text("单位") +
                     "</table:table-row>";
  // Code and price carry the number in office:value and its displayed text in text:p. The price's
  // style leads through N2 to two decimals.
  for (const Article& a : articles)
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + a.code + "\"><text:p>" +
            a.code + "</text:p></table:table-cell>" + text(a.name) +
            "<table:table-cell table:style-name=\"price\" office:value-type=\"float\" office:value=\"" + a.price +
            "\"><text:p>" + a.price + "</text:p></table:table-cell>" + text(a.unit) + "</table:table-row>";
  return Zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
              {"content.xml",
               "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\" xmlns:style=\"s\" "
               "xmlns:number=\"n\"><office:automatic-styles><number:number-style style:name=\"N2\"><number:number "
               "number:decimal-places=\"2\"/></number:number-style><style:style style:name=\"price\" "
               "style:family=\"table-cell\" style:data-style-name=\"N2\"/></office:automatic-styles><office:body>"
               "<office:spreadsheet><table:table table:name=\"价格表\">" +
                   rows + "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

// The timed runs, in a process of its own that holds nothing but the
// paths: a child's peak resident set counts what it was started from.
int Measure(const std::string& cli, int runs, const std::vector<std::string>& paths) {
  // In the order main passes the paths. The text list must stay first, since ms[0] is what the
  // ratios divide by.
  const char* names[] = {"UTF-8 text", ".xlsx", ".ods"};
  std::vector<std::vector<double>> ms(paths.size());
  std::vector<long> peakKb(paths.size());
  for (int i = 0; i < runs; ++i) {
    // Each round runs every format once, so a slow spell of the machine falls on all of them and
    // not on one.
    for (std::size_t f = 0; f < paths.size(); ++f) {
      const Run run = Spawn({cli, "convert", paths[f]});
      if (run.status != 0) {
        std::fprintf(stderr, "workbook_bench: convert %s failed (%d)\n", paths[f].c_str(), run.status);
        return 1;
      }
      ms[f].push_back(run.ms);
      // The highest peak of all runs, not the median. Linux reports it in KB, hence the division
      // by 1024 for MB below.
      peakKb[f] = std::max(peakKb[f], run.maxRssKb);
    }
  }
  // One start without a conversion shows how much of the times and peaks is the process itself.
  const Run idle = Spawn({cli, "--version"});
  std::printf("list: %d records; %d runs each, alternating; quenlar-cli --version alone: %.2f ms, %.2f MB\n", ROWS,
              runs, idle.ms, static_cast<double>(idle.maxRssKb) / 1024.0);
  const double text = Median(ms[0]);
  for (std::size_t f = 0; f < paths.size(); ++f) {
    std::FILE* file = std::fopen(paths[f].c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file);
    std::fclose(file);
    std::printf("%-10s %8ld bytes: median %.2f ms (%.2fx the text, goal <= 3x), peak memory %.2f MB (goal <= 16 MB)\n",
                names[f], bytes, Median(ms[f]), Median(ms[f]) / text, static_cast<double>(peakKb[f]) / 1024.0);
  }
  return 0;
}

}  // namespace

// Plays two roles: the first process writes the files and starts itself again with --measure, the
// program, the run count and the paths. The second finds them in argv[2], argv[3] and from argv[4]
// on.
int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--measure")
    return Measure(argv[2], std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
  const std::string cli = argc > 1 ? argv[1] : QUENLAR_CLI_PATH;
  // Stays text because it is only passed on as an argument. 21 is odd, so the median is the middle
  // one, the 11th of the sorted times.
  const std::string runs = argc > 2 ? argv[2] : "21";
  TempFolder folder;
  const std::string keep = argc > 3 ? argv[3] : folder.PathOf("");
  std::vector<std::string> paths;
  {
    // The enclosing block frees the articles and file contents before the measuring process
    // starts. Only the paths outlive it.
    const std::vector<Article> articles = Articles();
    for (const auto& [name, bytes] : {std::pair{"list.txt", TextList(articles)}, std::pair{"list.xlsx", Xlsx(articles)},
                                      std::pair{"list.ods", Ods(articles)}}) {
      paths.push_back(keep + "/" + name);
      std::FILE* file = std::fopen(paths.back().c_str(), "wb");
      // fclose is checked too, since buffered bytes may reach the disk only there and a full disk
      // would show up late.
      if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) return 1;
    }
  }
  std::vector<std::string> measure = {"/proc/self/exe", "--measure", cli, runs};
  measure.insert(measure.end(), paths.begin(), paths.end());
  std::vector<char*> args;
  // Pointers are taken only now that `measure` is complete. A later insert could move the strings
  // and leave them dangling.
  for (std::string& a : measure) args.push_back(a.data());
  args.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 1;
  int status = 0;
  // Waiting here also keeps `folder` alive until the last timed run is over.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
