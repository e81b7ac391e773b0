#pragma once
// Workbooks from outside for the spreadsheet tests: zip packages built part
// by part (minizip), Python's openpyxl reading and writing .xlsx, and
// LibreOffice converting a workbook to CSV. A missing tool fails the test
// where tools are required (CI) and skips it otherwise.

#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <iostream>

#include "support/PdfTools.h"
#include "support/Sanitized.h"

// Ends a test that needs a tool: failed where tools are required (CI),
// skipped otherwise.
#define VELT_REQUIRE_TOOL(Have, What)                                                                  \
  do {                                                                                                  \
    if (!(Have)) {                                                                                      \
      if (test_support::ToolsRequired())                                                                \
        GTEST_FAIL() << (What) << " is missing, and this run requires it (scripts/setup.sh installs it)"; \
      GTEST_SKIP() << (What) << " is not installed";                                                    \
    }                                                                                                   \
  } while (0)

namespace test_support {

inline std::string TempName(const std::string& Ext) {
  static int n = 0;
  return "/tmp/velt_xls_" + std::to_string(getpid()) + "_" + std::to_string(++n) + Ext;
}

inline std::vector<unsigned char> ReadBytes(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& File, const std::string& Bytes) {
  std::ofstream(File, std::ios::binary) << Bytes;
}

// A zip archive of the given entries (deflated at Level; 0 stores).
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& Entries, int Level = 6) {
  std::string path = TempName(".zip");
  zipFile z = zipOpen(path.c_str(), 0);
  for (const auto& [name, data] : Entries) {
    zip_fileinfo info{};
    zipOpenNewFileInZip(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Level ? Z_DEFLATED : 0, Level);
    zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
  auto b = ReadBytes(path);
  std::remove(path.c_str());
  return std::string(b.begin(), b.end());
}

// The parts of a one-sheet workbook; tests replace one to spoil it.
inline std::map<std::string, std::string> WorkbookParts(const std::string& SheetData,
                                                        const std::string& Strings = "",
                                                        const std::string& SheetTail = "") {
  std::map<std::string, std::string> p;
  p["[Content_Types].xml"] =
      R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";
  p["_rels/.rels"] =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
  p["xl/workbook.xml"] =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
  std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)";
  if (!Strings.empty()) {
    rels +=
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
    p["xl/sharedStrings.xml"] =
        R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + Strings +
        "</sst>";
  }
  p["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
  p["xl/worksheets/sheet1.xml"] =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
      SheetData + "</sheetData>" + SheetTail + "</worksheet>";
  return p;
}

// Gives a workbook's parts a styles part holding Xml.
inline void AddStylesPart(std::map<std::string, std::string>& Parts, const std::string& Xml) {
  std::string& rels = Parts["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.rfind("</Relationships>"),
              R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)");
  Parts["xl/styles.xml"] = Xml;
}

inline std::string ZipParts(const std::map<std::string, std::string>& Parts, int Level = 6) {
  return MakeZip({Parts.begin(), Parts.end()}, Level);
}

// The Python that scripts/setup.sh installs python3-openpyxl into: Debian's
// own, whatever python3 comes first on the path (VELT_PYTHON names another).
inline std::string Python() {
  const char* other = std::getenv("VELT_PYTHON");
  return other && *other ? other : "/usr/bin/python3";
}

// Whether this run must have every checking tool (openpyxl, Pillow,
// LibreOffice): CI sets CI (to anything but "", "0" or "false"), and
// VELT_REQUIRE_TOOLS=1 asks the same elsewhere. Then a missing tool fails
// the test; otherwise the test skips what needs it and says so.
inline bool ToolsRequired() {
  for (const char* name : {"CI", "VELT_REQUIRE_TOOLS"}) {
    const char* v = std::getenv(name);
    if (v && *v && std::string(v) != "0" && std::string(v) != "false") return true;
  }
  return false;
}

// A tool the rest of a test does without: a failure where tools are
// required, a note otherwise.
inline void ToolMissing(const std::string& What) {
  if (ToolsRequired()) ADD_FAILURE() << What << " is missing, and this run requires it (scripts/setup.sh installs it)";
  else std::cout << What << " is missing: the test goes on without it\n";
}

// Each asked once a process: starting Python costs about a second of CPU here.
inline bool HaveOpenpyxl() {
  static const bool Have = std::system((Python() + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0;
  return Have;
}
// openpyxl reads and writes pictures only with Pillow (python3-pil).
inline bool HaveOpenpyxlPictures() {
  static const bool Have = std::system((Python() + " -c 'import openpyxl, PIL' >/dev/null 2>&1").c_str()) == 0;
  return Have;
}

// Runs a Python script with the arguments; its standard output.
inline std::string RunPython(const std::string& Script, const std::string& Args = "") {
  std::string file = TempName(".py");
  std::ofstream(file) << Script;
  std::string out = RunCapture(Python() + " '" + file + "' " + Args + " 2>&1");
  std::remove(file.c_str());
  return out;
}

inline bool HaveLibreOffice() { return HaveTool("soffice"); }

// Whether a reader from outside (openpyxl, LibreOffice) reads back a file
// our own code wrote. The normal tree does; under the sanitizers those
// readers see the same bytes and check none of our code, while each start
// of Python or soffice costs seconds: there the test keeps its own checks
// and leaves the reader out. A file a tool makes as a test's input is still
// made by that tool. VELT_REREAD_TOOLS=1 brings the readers back there.
inline bool RereadWithTools() {
  if (!Sanitized) return true;
  const char* v = std::getenv("VELT_REREAD_TOOLS");
  return v && *v && std::string(v) != "0";
}

// A LibreOffice user profile for the whole test program, one for each
// recalculation mode: LibreOffice fills a new profile on its first start,
// which costs more than most conversions. Removed when the program ends.
inline std::string LibreOfficeProfile(bool Recalculate = false) {
  struct TProfiles {
    std::string Dirs[2];
    ~TProfiles() {
      for (const auto& d : Dirs)
        if (!d.empty()) RunCapture("rm -rf '" + d + "'");
    }
  };
  static TProfiles profiles;
  std::string& dir = profiles.Dirs[Recalculate ? 1 : 0];
  if (dir.empty()) {
    dir = TempName(Recalculate ? "_profile_recalc" : "_profile");
    if (Recalculate) {
      RunCapture("mkdir -p '" + dir + "/user'");
      WriteBytes(dir + "/user/registrymodifications.xcu",
                 R"(<?xml version="1.0" encoding="UTF-8"?>)"
                 R"(<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema")"
                 R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
                 R"(<item oor:path="/org.openoffice.Office.Calc/Formula/Load">)"
                 R"(<prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item></oor:items>)");
    }
  }
  return dir;
}

// Converts a file with LibreOffice headless (to "csv", "xlsx", ...) into a
// new folder; returns that folder.
inline std::string LibreOfficeConvert(const std::string& File, const std::string& To, bool Recalculate = false) {
  std::string dir = TempName("_lo");
  RunCapture("soffice -env:UserInstallation=file://" + LibreOfficeProfile(Recalculate) + " --headless --convert-to " +
             To + " --outdir '" + dir + "' '" + File + "' >/dev/null 2>&1");
  return dir;
}

// The first sheet of a workbook as CSV through LibreOffice headless; with
// Recalculate, LibreOffice computes every formula on loading rather than
// showing the values the file holds.
inline std::string LibreOfficeCsv(const std::string& File, bool Recalculate = false) {
  std::string dir = LibreOfficeConvert(File, "csv", Recalculate);
  std::string base = File.substr(File.rfind('/') + 1);
  base = base.substr(0, base.rfind('.'));
  auto b = ReadBytes(dir + "/" + base + ".csv");
  RunCapture("rm -rf '" + dir + "'");
  return std::string(b.begin(), b.end());
}

}  // namespace test_support
