#pragma once
// Series of a chart: value lists, point colours and labels, marks, and the
// eleven kinds of series. Every kind derives from TChartSeries directly (the
// pie through TCircledSeries), so a test of a series' class names its kind.

#include <memory>
#include <vector>

#include "platform/charts/ChartParts.h"

namespace plat {

class TCustomAxisPanel;
class TChartSeries;

// The framework's "no colour of its own" value: a point with this colour
// takes the series colour.
constexpr TColor clTeeColor = clDefault;

// One list of values of a series (X, Y, and the further lists of some kinds).
class TChartValueList {
 public:
  TChartValueList(TChartSeries* AOwner, const UnicodeString& AName);
  TChartSeries* GetOwner() const { return FOwner; }
  const UnicodeString& GetName() const { return FName; }

  int Count() const { return static_cast<int>(FValues.size()); }
  // The value at Index; EListError "List index out of bounds (%d)" outside
  // 0..Count - 1.
  double Value(int Index) const;
  // Stores a value in place: no notification, no repaint. Raises like Value.
  void SetValue(int Index, double Value);
  double First() const { return FValues.empty() ? 0.0 : FValues.front(); }
  double Last() const { return FValues.empty() ? 0.0 : FValues.back(); }
  double MaxValue() const;
  double MinValue() const;
  double Total() const;
  // The index of the first value equal to Value, or -1.
  int Locate(double Value) const;
  // Deletes point Index of the owning series (from every one of its lists);
  // raises like Value.
  void Delete(int Index);
  const std::vector<double>& Values() const { return FValues; }

  // The value the next added point takes in this list (further lists only).
  double TempValue = 0.0;

 private:
  friend class TChartSeries;
  TChartSeries* FOwner;
  UnicodeString FName;
  std::vector<double> FValues;
};

enum TSeriesMarksStyle {
  smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, smsPercentTotal,
  smsLabelPercentTotal, smsXValue
};
enum TVertAxis { aLeftAxis, aRightAxis, aBothVertAxis };
enum THorizAxis { aTopAxis, aBottomAxis, aBothHorizAxis };

// A custom place of one mark.
struct TSeriesMarkPosition {
  TPoint ArrowFrom;
  TPoint ArrowTo;
  bool Custom = false;
  int Height = 0;
  TPoint LeftTop;
  int Width = 0;
};

class TSeriesMarks : public TChartPart {
 public:
  explicit TSeriesMarks(TChartSeries* ASeries);
  TChartPen* GetArrow() const { return FArrow.get(); }
  TFont* GetFont() const { return FFont.get(); }
  TChartPen* GetFrame() const { return FFrame.get(); }
  std::vector<TSeriesMarkPosition>& Positions() { return FPositions; }

 protected:
  void Changed() override;

 public:
  PLAT_CHART_SETTING(bool, Visible, false)
  PLAT_CHART_SETTING(TSeriesMarksStyle, Style, smsLabel)
  PLAT_CHART_SETTING(int, ArrowLength, 8)
  PLAT_CHART_SETTING(TColor, BackColor, TColor(0xE1FFFF))
  PLAT_CHART_SETTING(bool, Clip, false)
  PLAT_CHART_SETTING(bool, Transparent, false)

 private:
  TChartSeries* FSeries;
  std::unique_ptr<TChartPen> FArrow, FFrame;
  std::unique_ptr<TFont> FFont;
  std::vector<TSeriesMarkPosition> FPositions;
};

// Where a series paints: the pixel mapping of its two axes and its slice of
// the 3D depth.
struct TSeriesPaintContext {
  TCanvas* Canvas = nullptr;
  TRect ChartRect;
  int DepthX = 0;   // horizontal offset of this series' front
  int DepthY = 0;   // vertical offset (upwards) of this series' front
  int SliceX = 0;   // depth of the series' own slice (0 when flat)
  int SliceY = 0;
  int SeriesIndex = 0;     // among the series of the same kind
  int SeriesOfKind = 1;
};

class TChartSeries : public TComponent {
 public:
  explicit TChartSeries(TComponent* AOwner);
  ~TChartSeries() override;

  TCustomAxisPanel* GetParentChart() const { return FParentChart; }
  // Moves the series into Value's list of series (out of any other chart's).
  void SetParentChart(TCustomAxisPanel* Value);

  // ---- Values ----
  TChartValueList* GetXValues() const { return FValueLists[0].get(); }
  TChartValueList* GetYValues() const { return FValueLists[1].get(); }
  // X, Y, then the kind's further lists, in stream order.
  int ValueListCount() const { return static_cast<int>(FValueLists.size()); }
  TChartValueList* ValueList(int Index) const { return FValueLists[Index].get(); }
  // The list that Add fills with its value (Y, or X for horizontal bars).
  virtual TChartValueList* GetMandatoryValueList() const { return GetYValues(); }
  TChartValueList* GetNotMandatoryValueList() const;
  int Count() const { return GetXValues()->Count(); }

  // Adds a point at X = its index (Y = its index for horizontal bars).
  int Add(double Value, const UnicodeString& Label = UnicodeString(), TColor Color = clTeeColor);
  // Adds a point; the further lists take their TempValue.
  virtual int AddXY(double X, double Y, const UnicodeString& Label = UnicodeString(), TColor Color = clTeeColor);
  // A point without value: it is skipped when painting.
  int AddNull(const UnicodeString& Label = UnicodeString());
  void Clear();
  // Raises EListError outside 0..Count - 1.
  void Delete(int Index);
  // Replaces the points by NumValues sample points.
  virtual void FillSampleValues(int NumValues);
  // Reserves room for Count points in every list.
  void Reserve(int Count);
  // Between the two, changes of points do not repaint the chart; EndUpdate
  // repaints once.
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();

  // The colour of a point: its own, or the series colour.
  TColor GetValueColor(int Index) const;
  // The colour stored with the point (clTeeColor when it has none).
  TColor GetStoredColor(int Index) const;
  void SetValueColor(int Index, TColor Value);
  bool IsNull(int Index) const;
  UnicodeString GetXLabel(int Index) const;
  void SetXLabel(int Index, const UnicodeString& Value);
  bool HasLabels() const { return !FLabels.empty(); }

  // ---- Settings ----
  TSeriesMarks* GetMarks() const { return FMarks.get(); }
  TColor GetSeriesColor() const { return FSeriesColor; }
  void SetSeriesColor(TColor Value);
  const UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& Value);
  const UnicodeString& GetPercentFormat() const { return FPercentFormat; }
  void SetPercentFormat(const UnicodeString& Value);
  const UnicodeString& GetValueFormat() const { return FValueFormat; }
  void SetValueFormat(const UnicodeString& Value);
  bool GetShowInLegend() const { return FShowInLegend; }
  void SetShowInLegend(bool Value);
  TVertAxis GetVertAxis() const { return FVertAxis; }
  void SetVertAxis(TVertAxis Value);
  THorizAxis GetHorizAxis() const { return FHorizAxis; }
  void SetHorizAxis(THorizAxis Value);
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  bool GetColorEachPoint() const { return FColorEachPoint; }
  void SetColorEachPoint(bool Value);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value) { FCursor = Value; }
  // A setting byte that streams keep as they read it.
  BYTE GetReservedSetting() const { return FReservedSetting; }
  void SetReservedSetting(BYTE Value) { FReservedSetting = Value; }

  // ---- Axes and painting ----
  TChartAxis* GetHorizAxisObject() const;
  TChartAxis* GetVertAxisObject() const;
  // False for kinds that draw without axes (the pie).
  virtual bool UsesAxes() const { return true; }
  // The value range the series needs on its horizontal and vertical axis.
  virtual void CalcHorizExtent(double& Min, double& Max) const;
  virtual void CalcVertExtent(double& Min, double& Max) const;
  virtual void Draw(const TSeriesPaintContext& Context) = 0;
  // The pixels the series draws beyond the place of its extreme values on
  // each side (a point's size, half a bar, a mark above its value), with the
  // axes' current scales; automatic axis ranges widen by them.
  virtual TRect AxisMargins(TCanvas* Canvas) const;
  void DrawMarks(const TSeriesPaintContext& Context);
  // The text of point Index's mark in the marks style.
  UnicodeString MarkText(int Index) const;
  UnicodeString MarkText(int Index, double Total) const;
  int CalcXPos(int Index, const TSeriesPaintContext& Context) const;
  int CalcYPos(int Index, const TSeriesPaintContext& Context) const;
  int CalcXPosValue(double Value, const TSeriesPaintContext& Context) const;
  int CalcYPosValue(double Value, const TSeriesPaintContext& Context) const;
  // Draws the small symbol of the legend in Rect.
  virtual void DrawLegendSymbol(TCanvas* Canvas, const TRect& Rect, int ValueIndex);

 protected:
  void AddValueList(const UnicodeString& Name);
  void Changed();
  // Where a kind puts the marks of its points: Out[i] for point First + i,
  // i below Count, taken for a block of points at once; the number of
  // points that have a place (those past it are left out of Out).
  virtual int MarkAnchors(const TSeriesPaintContext& Context, int First, int Count, TPoint* Out) const;

  std::vector<std::unique_ptr<TChartValueList>> FValueLists;

 private:
  friend class TCustomAxisPanel;
  TCustomAxisPanel* FParentChart = nullptr;
  std::vector<TColor> FColors;           // empty while no point has its own colour
  std::vector<UnicodeString> FLabels;    // empty while no point has a label
  std::unique_ptr<TSeriesMarks> FMarks;
  TColor FSeriesColor = clTeeColor;
  UnicodeString FTitle;
  UnicodeString FPercentFormat = u"##0.## %";
  UnicodeString FValueFormat = u"#,##0.###";
  bool FShowInLegend = true;
  TVertAxis FVertAxis = aLeftAxis;
  THorizAxis FHorizAxis = aBottomAxis;
  bool FActive = true;
  bool FColorEachPoint = false;
  TCursor FCursor = crDefault;
  BYTE FReservedSetting = 0;
  int FUpdating = 0;
};

class TLineSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  void Draw(const TSeriesPaintContext& Context) override;
};

class TAreaSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  void Draw(const TSeriesPaintContext& Context) override;
  void CalcVertExtent(double& Min, double& Max) const override;
};

class TPointSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  void Draw(const TSeriesPaintContext& Context) override;
  TRect AxisMargins(TCanvas* Canvas) const override;
  PLAT_CHART_SETTING(int, PointerSize, 4)
};

class TBarSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  void Draw(const TSeriesPaintContext& Context) override;
  void CalcHorizExtent(double& Min, double& Max) const override;
  void CalcVertExtent(double& Min, double& Max) const override;
  void DrawLegendSymbol(TCanvas* Canvas, const TRect& Rect, int ValueIndex) override;
};

// Bars along the horizontal axis: X holds the values.
class THorizBarSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  TChartValueList* GetMandatoryValueList() const override { return GetXValues(); }
  void Draw(const TSeriesPaintContext& Context) override;
  void CalcHorizExtent(double& Min, double& Max) const override;
  void CalcVertExtent(double& Min, double& Max) const override;
  void DrawLegendSymbol(TCanvas* Canvas, const TRect& Rect, int ValueIndex) override;
};

// Series drawn in a circle of their own, without axes.
class TCircledSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  bool UsesAxes() const override { return false; }
  int GetRotationAngle() const { return FRotationAngle; }
  // Turns the circle by Angle degrees (taken modulo 360).
  void Rotate(int Angle);

 private:
  int FRotationAngle = 0;
};

class TPieSeries : public TCircledSeries {
 public:
  explicit TPieSeries(TComponent* AOwner);
  TChartValueList* GetPieValues() const { return GetYValues(); }
  void Draw(const TSeriesPaintContext& Context) override;
};

enum TChartShapeStyle {
  chasRectangle, chasCircle, chasVertLine, chasHorizLine, chasTriangle, chasInvertTriangle, chasLine,
  chasDiamond
};

// A shape between two corners (X0, Y0) and (X1, Y1): its first two points.
class TChartShape : public TChartSeries {
 public:
  explicit TChartShape(TComponent* AOwner);
  TBrush* GetBrush() const { return FBrush.get(); }
  TChartPen* GetPen() const { return FPen.get(); }
  TChartShapeStyle GetStyle() const { return FStyle; }
  void SetStyle(TChartShapeStyle Value);
  double GetX0() const { return Corner(0, true); }
  double GetY0() const { return Corner(0, false); }
  double GetX1() const { return Corner(1, true); }
  double GetY1() const { return Corner(1, false); }
  void SetX0(double Value) { SetCorner(0, true, Value); }
  void SetY0(double Value) { SetCorner(0, false, Value); }
  void SetX1(double Value) { SetCorner(1, true, Value); }
  void SetY1(double Value) { SetCorner(1, false, Value); }
  void Draw(const TSeriesPaintContext& Context) override;

 private:
  double Corner(int Index, bool IsX) const;
  void SetCorner(int Index, bool IsX, double Value);
  TChartShapeStyle FStyle = chasRectangle;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TChartPen> FPen;
};

// A line drawn in one stroke, for many points.
class TFastLineSeries : public TChartSeries {
 public:
  using TChartSeries::TChartSeries;
  void Draw(const TSeriesPaintContext& Context) override;
};

// Arrows from (X, Y) to (EndX, EndY).
class TArrowSeries : public TChartSeries {
 public:
  explicit TArrowSeries(TComponent* AOwner);
  TChartValueList* GetStartXValues() const { return GetXValues(); }
  TChartValueList* GetStartYValues() const { return GetYValues(); }
  TChartValueList* GetEndXValues() const { return ValueList(2); }
  TChartValueList* GetEndYValues() const { return ValueList(3); }
  int AddArrow(double X0, double Y0, double X1, double Y1, const UnicodeString& Label, TColor Color);
  void Draw(const TSeriesPaintContext& Context) override;
  void CalcHorizExtent(double& Min, double& Max) const override;
  void CalcVertExtent(double& Min, double& Max) const override;
};

// Bars from Start (X) to End on row Y.
class TGanttSeries : public TChartSeries {
 public:
  explicit TGanttSeries(TComponent* AOwner);
  TChartValueList* GetStartValues() const { return GetXValues(); }
  TChartValueList* GetEndValues() const { return ValueList(2); }
  int AddGantt(double Start, double End, double Y, const UnicodeString& Label);
  void Draw(const TSeriesPaintContext& Context) override;
  TRect AxisMargins(TCanvas* Canvas) const override;
  void CalcHorizExtent(double& Min, double& Max) const override;
  // Half the height of a bar on an axis of `length` pixels.
  int HalfBar(int length) const;
};

// Circles of a radius (in vertical axis units) around (X, Y).
class TBubbleSeries : public TChartSeries {
 public:
  explicit TBubbleSeries(TComponent* AOwner);
  TChartValueList* GetRadiusValues() const { return ValueList(2); }
  int AddBubble(double X, double Y, double Radius, const UnicodeString& Label, TColor Color);
  void Draw(const TSeriesPaintContext& Context) override;
  TRect AxisMargins(TCanvas* Canvas) const override;
  void CalcVertExtent(double& Min, double& Max) const override;
};

}  // namespace plat
