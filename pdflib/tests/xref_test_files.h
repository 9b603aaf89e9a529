#pragma once
// Test support for the cross-reference and security tests: a writer of small PDF files that
// computes every offset itself, the committed fixture folder, and qpdf as an oracle.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/base/ByteStream.h"
#include "pdflib/filters/Flate.h"

namespace xreftest {

// One row of a cross-reference table or stream: type 0 free, 1 in use, 2 compressed.
struct Row {
  int type;
  std::int64_t field2;  // offset, or object-stream number
  std::int64_t field3;  // generation, or index in the object stream
};

class PdfWriter {
 public:
  explicit PdfWriter(std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") : data(std::move(header)) {}

  std::int64_t Size() const { return static_cast<std::int64_t>(data.size()); }
  void Append(const std::string& text) { data += text; }

  // "num gen obj" body "endobj"; answers the object's offset and remembers it as the newest
  // definition of num.
  std::int64_t AddObject(int num, const std::string& body, int gen = 0) {
    const std::int64_t offset = Size();
    data += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    rows[num] = {1, offset, gen};
    return offset;
  }
  // A stream object whose /Length is length (the data's own length when negative).
  std::int64_t AddStream(int num, const std::string& payload, const std::string& extraDict = "",
                         std::int64_t length = -1) {
    const std::int64_t declared = length < 0 ? static_cast<std::int64_t>(payload.size()) : length;
    return AddObject(num, "<< /Length " + std::to_string(declared) + extraDict + " >>\nstream\n" + payload +
                              "\nendstream");
  }
  // An object stream holding (number, text) pairs; its members become compressed rows.
  std::int64_t AddObjectStream(int num, const std::vector<std::pair<int, std::string>>& members,
                               bool compress = true) {
    std::string header;
    std::string body;
    for (const auto& [member, text] : members) {
      header += std::to_string(member) + " " + std::to_string(body.size()) + " ";
      body += text + "\n";
    }
    std::string payload = header + body;
    std::string dict = " /Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
                       std::to_string(header.size());
    if (compress) {
      payload = orvane::pdf::DeflateString(payload);
      dict += " /Filter /FlateDecode";
    }
    const std::int64_t offset = AddStream(num, payload, dict);
    int index = 0;
    for (const auto& member : members) rows[member.first] = {2, num, index++};
    return offset;
  }

  static std::string Entry(std::int64_t offset, int gen, char type, bool nineteen = false) {
    char line[32];
    std::snprintf(line, sizeof line, "%010lld %05d %c%s", static_cast<long long>(offset), gen, type,
                  nineteen ? "\n" : " \n");
    return line;
  }
  // Table entries for objects first..first+count-1 from the rows written so far (object 0
  // and unknown numbers free).
  std::string Entries(int first, int count, bool nineteen = false) const {
    std::string out;
    for (int num = first; num < first + count; ++num) {
      auto row = rows.find(num);
      if (num == 0)
        out += Entry(0, 65535, 'f', nineteen);
      else if (row == rows.end() || row->second.type != 1)
        out += Entry(0, 0, 'f', nineteen);
      else
        out += Entry(row->second.field2, static_cast<int>(row->second.field3), 'n', nineteen);
    }
    return out;
  }
  // "xref", the given subsection text (headers and entries), "trailer" and the dictionary;
  // answers the table's offset.
  std::int64_t AddTable(const std::string& subsections, const std::string& trailer) {
    const std::int64_t offset = Size();
    data += "xref\n" + subsections + "trailer\n" + trailer + "\n";
    return offset;
  }
  void AddStartXRef(std::int64_t offset) { data += "startxref\n" + std::to_string(offset) + "\n%%EOF\n"; }

  // A cross-reference stream object over the rows of objects (sorted), with widths w and
  // extra dictionary entries; answers its offset. The stream itself gets an in-use row.
  std::int64_t AddXRefStream(int num, const std::map<int, Row>& listed, const std::string& extraDict,
                             bool compress = true, std::vector<int> w = {1, 4, 2}) {
    std::map<int, Row> all = listed;
    const std::int64_t offset = Size();
    all[num] = {1, offset, 0};
    std::string payload;
    std::string index;
    int runStart = -1;
    int previous = -2;
    int runCount = 0;
    for (const auto& [object, row] : all) {
      if (object != previous + 1) {
        if (runStart >= 0) index += std::to_string(runStart) + " " + std::to_string(runCount) + " ";
        runStart = object;
        runCount = 0;
      }
      ++runCount;
      previous = object;
      const std::int64_t values[3] = {row.type, row.field2, row.field3};
      for (int f = 0; f < 3; ++f)
        for (int b = w[static_cast<std::size_t>(f)] - 1; b >= 0; --b)
          payload += static_cast<char>((values[f] >> (8 * b)) & 0xFF);
    }
    if (runStart >= 0) index += std::to_string(runStart) + " " + std::to_string(runCount);
    std::string dict = " /Type /XRef /Size " + std::to_string(all.rbegin()->first + 1) + " /Index [" + index +
                       "] /W [" + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) +
                       "]" + extraDict;
    if (compress) {
      payload = orvane::pdf::DeflateString(payload);
      dict += " /Filter /FlateDecode";
    }
    AddStream(num, payload, dict);
    return offset;
  }

  std::map<int, Row> rows;  // the newest row of every object written
  std::string data;
};

inline std::filesystem::path FixtureFolder() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "xref";
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary file holding data, removed with the object.
class TempPdf {
 public:
  explicit TempPdf(const std::string& data) {
    char name[] = "/tmp/orvane-xref-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
      std::size_t done = 0;
      while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      close(fd);
      path_ = name;
    }
  }
  ~TempPdf() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  TempPdf(const TempPdf&) = delete;
  TempPdf& operator=(const TempPdf&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct ProgramResult {
  int status = -1;  // exit status; -1 when the program could not run
  std::string output;  // standard output
};

// Runs program with arguments (no shell), standard error discarded.
inline ProgramResult RunProgram(const std::vector<std::string>& args) {
  ProgramResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return result;
  }
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.status == 127) result.status = -1;
  return result;
}

inline bool QpdfAvailable() {
  static const bool available = RunProgram({"qpdf", "--version"}).status == 0;
  return available;
}

// qpdf's cross-reference entries of path: in-use ('n': offset, generation) and compressed
// ('c': stream, index) objects by number. Empty when qpdf fails.
inline std::map<int, std::pair<char, std::pair<std::int64_t, std::int64_t>>> QpdfXRef(
    const std::string& path, const std::string& password = "") {
  std::vector<std::string> args{"qpdf", "--show-xref", path};
  if (!password.empty()) args.push_back("--password=" + password);
  const ProgramResult run = RunProgram(args);
  std::map<int, std::pair<char, std::pair<std::int64_t, std::int64_t>>> out;
  std::size_t start = 0;
  while (start < run.output.size()) {
    std::size_t end = run.output.find('\n', start);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(start, end - start);
    start = end + 1;
    int num = 0;
    int gen = 0;
    long long a = 0;
    long long b = 0;
    if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &num, &gen, &a) == 3)
      out[num] = {'n', {a, gen}};
    else if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %lld, index = %lld", &num, &gen, &a, &b) == 4)
      out[num] = {'c', {a, b}};
  }
  return out;
}

}  // namespace xreftest
