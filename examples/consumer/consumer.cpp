// A program that uses the installed library: a form with a grid. "write"
// fills the grid and saves it as a document; "print" loads a document into
// the grid and prints it through the "PDF" printer.
//
//   velt_consumer write sheet.vld
//   velt_consumer print sheet.vld sheet.pdf
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "grid/VeltGrid.h"
#include "package/VeltLibPackage.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "print/VeltPrint.h"

using namespace plat;

namespace {

// Nine texts laid out row by row as a 3 x 3 block. Write stores them and Print compares against
// them, so both loops must keep the same index-to-cell mapping.
const char16_t* const kTexts[] = {u"货号", u"数量", u"单价", u"A-100", u"12", u"3.50", u"B-200", u"7", u"12.00"};

int Write(velt::TVeltGrid* Grid, const UnicodeString& File) {
  Grid->SetRows(4);
  Grid->SetCols(4);
  for (int I = 0; I < 9; ++I) Grid->Cells(1 + I / 3, 1 + I % 3)->SetText(kTexts[I]);
  Grid->SaveToFile(File, true);
  std::printf("velt_consumer: wrote %s\n", UnicodeToUtf8(File).c_str());
  return 0;
}

int Print(TForm* Form, velt::TVeltGrid* Grid, const UnicodeString& File, const UnicodeString& Pdf) {
  Grid->LoadFromFile(File);
  // The first cell that differs ends the run with 1, before the printer is touched.
  for (int I = 0; I < 9; ++I)
    if (Grid->Cells(1 + I / 3, 1 + I % 3)->GetText() != kTexts[I]) {
      std::fprintf(stderr, "velt_consumer: cell %d of the document reads \"%s\"\n", I,
                   UnicodeToUtf8(Grid->Cells(1 + I / 3, 1 + I % 3)->GetText()).c_str());
      return 1;
    }
  auto* Report = new velt::TVeltPrint(Form);
  Report->SetVeltGrid(Grid);
  TPrinter* Prn = Printer();
  // A negative index means no such printer; the exception ends in main's handler, which makes the
  // exit code 1.
  const int Index = Prn->GetPrinters()->IndexOf(u"PDF");
  if (Index < 0) throw Exception(u"the PDF printer is missing");
  Prn->SetPrinterIndex(Index);
  Report->SettingPrinter();
  Prn->SetFileName(Pdf);
  Report->PrintReport();
  // Success is judged by the last file the printer reports, which must equal the name set before
  // printing.
  if (Prn->GetLastFile() != Pdf) throw Exception(u"the report was not printed");
  std::printf("velt_consumer: printed %d page(s) of %s to %s\n", Report->GetPageCount(),
              UnicodeToUtf8(File).c_str(), UnicodeToUtf8(Pdf).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The argument count must match exactly; anything else returns 2 before Initialize, so that path
  // needs no Finalize.
  const bool Writing = argc == 3 && std::strcmp(argv[1], "write") == 0;
  const bool Printing = argc == 4 && std::strcmp(argv[1], "print") == 0;
  if (!Writing && !Printing) {
    std::fprintf(stderr, "usage: velt_consumer write DOC | velt_consumer print DOC PDF\n");
    return 2;
  }
  Initialize();
  int Result = 1;
  try {
    HeadlessHost::Use();
    auto* Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 480, 320);
    auto* Grid = new velt::TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, 320);
    Form->Show();
    Result = Writing ? Write(Grid, Utf8ToUnicode(argv[2]))
                     : Print(Form, Grid, Utf8ToUnicode(argv[2]), Utf8ToUnicode(argv[3]));
    // The form is the owner passed to the grid and the report, so deleting it frees them too,
    // ahead of Finalize.
    delete Form;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "velt_consumer: %s\n", E.what());
    Result = 1;
  }
  Finalize();
  return Result;
}
