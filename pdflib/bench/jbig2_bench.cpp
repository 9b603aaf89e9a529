// JBIG2 decoding speed against jbig2dec on the same streams: an A4 page of text at 300 dpi,
// rendered by ghostscript, written as one arithmetic generic region and as a symbol
// dictionary with a text region. jbig2dec runs as a separate program, so its figures include
// its start-up; run_jbig2dec_startup measures that start-up alone on an empty page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "pdflib/codecs/jbig2/ODRJBIG2Decoder.h"
#include "support/JBIG2Fixtures.h"

using namespace jbig2_test;

namespace {

// The benchmark's scratch folder, removed when the program ends.
struct TScratch {
  // The process id in the name keeps parallel runs from sharing a folder.
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("jbig2-bench-" + std::to_string(getpid()));
  TScratch() { std::filesystem::create_directories(path); }
  ~TScratch() { std::filesystem::remove_all(path); }
};

const std::filesystem::path& Dir() {
  // As a function-local static, the folder is made on the first call and removed when statics are
  // destroyed at exit.
  static const TScratch scratch;
  return scratch.path;
}

Bits RenderPage() {
  std::ostringstream ps;
  ps << "/Times-Roman findfont 10 scalefont setfont\n";
  const char* words[] = {"reading", "aloud", "with", "the", "spoken", "word", "highlighted", "document", "page",
                         "JBIG2", "symbols", "text", "region", "of", "a", "scanned", "letter", "and"};
  for (int line = 0; line < 62; ++line) {
    ps << "60 " << 790 - line * 12 << " moveto (";
    for (int w = 0; w < 14; ++w) ps << words[(line * 7 + w * 5) % 18] << ' ';
    ps << ") show\n";
  }
  ps << "showpage\n";
  const auto source = Dir() / "page.ps", out = Dir() / "page.pbm";
  std::ofstream(source) << ps.str();
  // Ghostscript writes a raw PBM at 300 dpi on A4; a failed run throws, which stops the streams
  // from being built.
  if (!RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw", "-r300", "-sPAPERSIZE=a4",
            "-sOutputFile=" + out.string(), source.string()}))
    throw std::runtime_error("ghostscript failed");
  std::ifstream in(out, std::ios::binary);
  std::string magic, line;
  int w = 0, h = 0;
  // The PBM header is the magic line, then any comment lines, then the width and height.
  std::getline(in, magic);
  while (in.peek() == '#') std::getline(in, line);  // comments
  in >> w >> h;
  // Skips the single whitespace byte that ends the header, just before the raster.
  in.get();
  Bits page(w, h);
  // Raw PBM pads each row to whole bytes, (w + 7) / 8 of them, so a width of 10 takes 2 bytes.
  std::string row(static_cast<std::size_t>((w + 7) / 8), '\0');
  for (int y = 0; y < h; ++y) {
    in.read(row.data(), static_cast<std::streamsize>(row.size()));
    // Bits go most significant first: pixel x is bit 7 - x % 8 of byte x / 8, so x = 10 is bit 5
    // of byte 1.
    for (int x = 0; x < w; ++x) page.set(x, y, (static_cast<unsigned char>(row[x / 8]) >> (7 - x % 8)) & 1);
  }
  return page;
}

Segment Page(const Bits& page) {
  return MakeSegment(1, 48, PageInfo(static_cast<std::uint32_t>(page.w), static_cast<std::uint32_t>(page.h)));
}

std::string GenericStream(const Bits& page) {
  GenericOptions o;
  o.tpgdon = true;
  return Embedded({Page(page), MakeSegment(2, 38, GenericRegionData(page, 0, 0, 0, o))});
}

// Connected components become symbols (identical ones shared), placed by one text region
// with one strip per component bottom row.
std::string SymbolStream(const Bits& page) {
  struct Component {
    int x, y;
    std::uint32_t id;
    Bits bits;
  };
  std::vector<Component> components;
  // There is one seen flag per page pixel, so each black pixel joins exactly one component.
  std::vector<std::uint8_t> seen(page.px.size(), 0);
  std::vector<std::pair<int, int>> stack, pixels;
  for (int y0 = 0; y0 < page.h; ++y0) {
    for (int x0 = 0; x0 < page.w; ++x0) {
      if (!page.at(x0, y0) || seen[y0 * page.w + x0]) continue;
      pixels.clear();
      // An explicit stack is used instead of recursion, so large blobs cannot exhaust the call
      // stack.
      stack.assign(1, {x0, y0});
      seen[y0 * page.w + x0] = 1;
      int minX = x0, maxX = x0, minY = y0, maxY = y0;
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        pixels.push_back({x, y});
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        // All eight neighbours count, so pixels that touch only diagonally join the same
        // component.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            // Pixels are marked when pushed rather than when popped, so none is pushed twice.
            if (page.at(nx, ny) && !seen[ny * page.w + nx]) {
              seen[ny * page.w + nx] = 1;
              stack.push_back({nx, ny});
            }
          }
      }
      Component c{minX, minY, 0, Bits(maxX - minX + 1, maxY - minY + 1)};
      for (auto [x, y] : pixels) c.bits.set(x - minX, y - minY, 1);
      components.push_back(std::move(c));
    }
  }
  // The key is width, height and pixels, so only bit-identical shapes share a symbol id.
  std::map<std::pair<std::pair<int, int>, std::vector<std::uint8_t>>, std::uint32_t> ids;
  std::vector<Bits> symbols;
  for (Component& c : components) {
    const auto key = std::make_pair(std::make_pair(c.bits.w, c.bits.h), c.bits.px);
    const auto it = ids.find(key);
    if (it != ids.end()) {
      c.id = it->second;
    } else {
      c.id = static_cast<std::uint32_t>(symbols.size());
      ids.emplace(key, c.id);
      symbols.push_back(c.bits);
    }
  }
  // Height classes: the dictionary keeps runs of equal height, so order the symbols by height.
  std::vector<std::uint32_t> order(symbols.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // The stable sort keeps first-seen order among equal heights; rank then maps each symbol id to
  // its slot in the dictionary, and instances must use that slot.
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return symbols[a].h < symbols[b].h; });
  std::vector<std::uint32_t> rank(symbols.size());
  SymbolDictionarySpec sd;
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    rank[order[i]] = i;
    sd.newSymbols.push_back(symbols[order[i]]);
  }
  std::vector<Bits> exported;
  // exported receives the dictionary bitmaps in exported order, and the text region refers to them
  // by index.
  const std::string dictionary = SymbolDictionaryData(sd, &exported);
  // Strips by bottom row (reference corner bottom left), left to right within a strip.
  std::stable_sort(components.begin(), components.end(), [](const Component& a, const Component& b) {
    // Components sort by bottom row first, then by x, so equal bottoms form one strip read left to
    // right.
    const int ab = a.y + a.bits.h - 1, bb = b.y + b.bits.h - 1;
    return ab != bb ? ab < bb : a.x < b.x;
  });
  TextRegionSpec t;
  t.w = static_cast<std::uint32_t>(page.w);
  t.h = static_cast<std::uint32_t>(page.h);
  t.refCorner = 0;
  t.symbols = exported;
  t.firstDT = 0;
  std::int64_t stripT = 0, firstS = 0;
  for (std::size_t i = 0; i < components.size();) {
    const int bottom = components[i].y + components[i].bits.h - 1;
    TextStrip strip;
    // dt is the step from the previous strip's bottom row; the first strip is counted from 0.
    strip.dt = bottom - stripT;
    stripT = bottom;
    std::int64_t curS = 0;
    for (; i < components.size() && components[i].y + components[i].bits.h - 1 == bottom; ++i) {
      TextInstance in;
      in.id = rank[components[i].id];
      if (strip.instances.empty()) {
        // The first instance of a strip is placed relative to the first x of the previous strip.
        in.s = components[i].x - firstS;
        firstS = components[i].x;
      } else {
        // Later instances are placed relative to the previous instance's right edge: x 60 with
        // width 5 ends at 64, so a next instance at x 66 gets s = 2.
        in.s = components[i].x - curS;
      }
      curS = components[i].x + components[i].bits.w - 1;
      strip.instances.push_back(in);
    }
    t.strips.push_back(strip);
  }
  Bits expected;
  const std::string text = TextRegionData(t, &expected);
  // The text region is rendered back and compared with the page, so a stream that does not match
  // stops the benchmark before any timing.
  if (!(expected == page)) throw std::runtime_error("symbol stream does not stand for the page");
  // The text segment lists segment 0, the dictionary, as the segment it refers to.
  return Embedded({MakeSegment(0, 0, dictionary), Page(page), MakeSegment(2, 6, text, {0})});
}

struct Streams {
  Bits page;
  std::string generic, symbol;
  std::string genericPath, symbolPath;
};

const Streams& GetStreams() {
  // Built once: the page is rendered, and both streams are made and written as files for jbig2dec.
  static const Streams s = [] {
    Streams r;
    r.page = RenderPage();
    r.generic = GenericStream(r.page);
    r.symbol = SymbolStream(r.page);
    r.genericPath = (Dir() / "generic.jb2").string();
    r.symbolPath = (Dir() / "symbol.jb2").string();
    std::ofstream(r.genericPath, std::ios::binary) << r.generic;
    std::ofstream(r.symbolPath, std::ios::binary) << r.symbol;
    return r;
  }();
  return s;
}

void Orvane(benchmark::State& state, bool symbols) {
  const Streams& s = GetStreams();
  const std::string& data = symbols ? s.symbol : s.generic;
  for (auto _ : state) {
    orvane::pdf::TODRJBIG2Decoder d;
    // A fresh decoder is made per iteration, and a failed decode marks the run as an error.
    if (!d.Decode(data)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(d.Rows.data());
  }
  // bytes is the size of the encoded stream, not of the page.
  state.counters["bytes"] = static_cast<double>(data.size());
}

void Jbig2dec(benchmark::State& state, bool symbols) {
  const Streams& s = GetStreams();
  const std::string out = (Dir() / "out.pbm").string();
  // Each iteration starts the program anew and overwrites the same output file.
  for (auto _ : state)
    if (!RunProgram({"jbig2dec", "-q", "-e", "-t", "pbm", "-o", out, symbols ? s.symbolPath : s.genericPath}))
      state.SkipWithError("jbig2dec failed");
}

void Jbig2decStartup(benchmark::State& state) {
  const std::string path = (Dir() / "empty.jb2").string();
  // A one-pixel page with only its page segment, so the timing is almost all start-up.
  std::ofstream(path, std::ios::binary) << Embedded({MakeSegment(0, 48, PageInfo(1, 1))});
  const std::string out = (Dir() / "empty.pbm").string();
  for (auto _ : state) RunProgram({"jbig2dec", "-q", "-e", "-t", "pbm", "-o", out, path});
}

// A hostile stream: a 90 x 60 page whose text region claims the most symbol instances the
// decoder takes, in a few hundred bytes. The decoder is to refuse it in milliseconds.
void OrvaneManyInstances(benchmark::State& state) {
  // 1u << 24 asks for 16,777,216 instances.
  const std::string data = RepeatedSymbolPage(1u << 24);
  for (auto _ : state) {
    orvane::pdf::TODRJBIG2Decoder d;
    try {
      // A successful decode is the failure case here; a thrown exception counts as a refusal, just
      // like a false return.
      if (d.Decode(data)) state.SkipWithError("the hostile stream decoded");
    } catch (const std::exception&) {
    }
  }
  state.counters["bytes"] = static_cast<double>(data.size());
}

BENCHMARK(OrvaneManyInstances)->Name("Orvane/many_instances_refused")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Orvane, generic_region, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, generic_region, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Orvane, symbols_and_text, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Jbig2dec, symbols_and_text, true)->Unit(benchmark::kMillisecond);
BENCHMARK(Jbig2decStartup)->Name("run_jbig2dec_startup")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
