#pragma once
// The spreadsheet application of the automation calls, over the workbook
// model (Workbook.h) and its files (XlsxFile.h).
//
// Objects and members (names ignore case; rows and columns count from 1):
// - application: WorkBooks, ActiveWorkBook, ActiveSheet, Selection,
//   DisplayAlerts, Visible, Quit;
// - workbooks: Count, Add (a workbook of three sheets), Open(file), Item(i),
//   Close (every workbook, unsaved);
// - workbook: Sheets / Worksheets (the collection, or Sheets(i) by number or
//   name), ActiveSheet, Name, FullName, Save (to its file), SaveAs(file),
//   Saved, Close, Styles (the collection, or Styles(name));
// - styles: Count, Add(name), Item(name); style: Name, NumberFormat,
//   NumberFormatLocal, HorizontalAlignment, VerticalAlignment, WrapText,
//   ShrinkToFit, Font, Interior, Borders(7..10): what is set on a style
//   is set on every cell of a range by Range.Style = name (the workbook
//   file keeps the cells' formats, not the style's name);
// - sheets: Count, Item(i), Add (a new sheet before the selected one, which
//   it becomes);
// - worksheet: Name, Index, Select, Activate, Delete, Move(before), Cells,
//   Cells(r, c), Columns(c), Rows(r), Range("A1") or Range("A1:C3"),
//   UsedRange (A1 on an empty sheet), Pictures;
// - range: Value (a text becomes a number unless the format is "@"),
//   Formula, Text (the value through its number format), HasFormula,
//   NumberFormat, NumberFormatLocal, Merge, UnMerge, MergeArea,
//   HorizontalAlignment, VerticalAlignment, WrapText, ShrinkToFit, Font,
//   Interior, Borders(7..10), AddComment, Comment, ClearComments, Select,
//   Delete, ClearContents, Row, Column, Rows, Columns, Count, Cells(r, c),
//   ColumnWidth, Width (points), RowHeight (points), Height, Style;
// - font: Name, Size, Color, Bold, Italic, Strikethrough, Underline;
// - interior: Color, ColorIndex (-4142 without fill), Pattern;
// - border: LineStyle, Weight, Color;
// - comment: Text (read, or Text(new text)), Visible;
// - pictures: Count, Insert(file) (at the selected range's top-left cell);
//   picture: Select, ShapeRange, IncrementTop, IncrementLeft, Top, Left,
//   Delete.
// Colours are TColor values ($00BBGGRR); system colours are taken as their
// RGB value. Saving a workbook that holds parts the model cannot carry
// (charts, pivot tables, macros, conditional formats) raises.

#include "platform/spreadsheet/Automation.h"

namespace plat {

// A new application object ("Excel.Application").
TInterfaceRef<IDispatch> NewSpreadsheetApplication();
// A workbook object of a fresh application ("Excel.Sheet").
TInterfaceRef<IDispatch> NewSpreadsheetWorkbookObject();

}  // namespace plat
