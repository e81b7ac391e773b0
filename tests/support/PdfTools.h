#pragma once
// Reading the PDF files our printer writes with poppler's tools: the number
// of pages and their sizes (pdfinfo), the texts in order (pdftotext) and the
// pixels of a page (pdftoppm). Tests skip when a tool is missing.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline bool HaveTool(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of a shell command.
inline std::string RunCapture(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline int PdfPages(const std::string& File) {
  std::string info = RunCapture("pdfinfo '" + File + "' 2>/dev/null");
  auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The page's size in points, rounded ("595 x 842").
inline std::string PdfPageSize(const std::string& File, int Page) {
  std::string info = RunCapture("pdfinfo -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " '" + File +
                                "' 2>/dev/null");
  auto at = info.find("Page " + std::string(Page < 10 ? "   " : Page < 100 ? "  " : " ") + std::to_string(Page) +
                      " size:");
  if (at == std::string::npos) return {};
  double w = 0, h = 0;
  std::sscanf(info.c_str() + info.find("size:", at) + 5, "%lf x %lf", &w, &h);
  return std::to_string(int(w + 0.5)) + " x " + std::to_string(int(h + 0.5));
}

inline std::string PdfText(const std::string& File) {
  return RunCapture("pdftotext -layout '" + File + "' - 2>/dev/null");
}

// A word of a PDF where pdftotext -bbox finds it: page (from 1) and box in
// points from the page's top-left corner.
struct PdfWord {
  int Page = 0;
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Text;
};
struct PdfWordPages {
  std::vector<std::pair<double, double>> Sizes;  // each page's width and height in points
  std::vector<PdfWord> Words;
};

inline PdfWordPages PdfWords(const std::string& File) {
  PdfWordPages out;
  const std::string html = RunCapture("pdftotext -bbox '" + File + "' - 2>/dev/null");
  int page = 0;
  for (size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    if (html.compare(at, 6, "<page ") == 0) {
      double w = 0, h = 0;
      std::sscanf(html.c_str() + at, "<page width=\"%lf\" height=\"%lf\"", &w, &h);
      out.Sizes.emplace_back(w, h);
      ++page;
    } else if (html.compare(at, 6, "<word ") == 0) {
      PdfWord w;
      w.Page = page;
      std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.X0, &w.Y0,
                  &w.X1, &w.Y1);
      const size_t open = html.find('>', at), close = html.find("</word>", at);
      if (open == std::string::npos || close == std::string::npos) break;
      w.Text = html.substr(open + 1, close - open - 1);
      out.Words.push_back(std::move(w));
    }
  }
  return out;
}

// A page rendered in grey levels at Dpi.
struct GrayPage {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;
  int At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

inline GrayPage PdfGray(const std::string& File, int Dpi, int Page = 1) {
  GrayPage g;
  std::string pgm = RunCapture("pdftoppm -gray -r " + std::to_string(Dpi) + " -f " + std::to_string(Page) + " -l " +
                               std::to_string(Page) + " '" + File + "' 2>/dev/null");
  std::istringstream in(pgm);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.Width >> g.Height >> maxval;
  in.get();
  if (magic != "P5" || g.Width <= 0 || g.Height <= 0) return GrayPage{};
  g.Pixels.resize(size_t(g.Width) * size_t(g.Height));
  in.read(reinterpret_cast<char*>(g.Pixels.data()), std::streamsize(g.Pixels.size()));
  return g;
}

}  // namespace test_support
