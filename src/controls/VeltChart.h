#pragma once
// The chart wrapper: a small, stable object model over the charting engine.
// One TVeltChart owns one chart control (TNewChart), wrappers for its title
// and foot, and one TVeltSeries per series; each series shows its value
// lists through TVeltChartValueList wrappers. The wrappers keep no copy of
// chart data: every read and write goes to the engine's objects.

#include <memory>

#include "controls/ChartStream.h"
#include "foundation/ObjList.h"
#include "platform/charts/Chart.h"

namespace velt {

class TVeltChart;
class TVeltSeries;
class TVeltChartTitle;
class TVeltChartValueList;

// Adapters: optional observers a wrapper attaches itself to. Setting one
// detaches the old adapter, keeps the new one (shared) and attaches it with
// the wrapper.
class IChartAdapter {
 public:
  virtual ~IChartAdapter() = default;
  virtual void Attach(TVeltChart* Chart) = 0;
  virtual void Detach() = 0;
};
class ISeriesAdapter {
 public:
  virtual ~ISeriesAdapter() = default;
  virtual void Attach(TVeltSeries* Series) = 0;
  virtual void Detach() = 0;
};
class IChartTitleAdapter {
 public:
  virtual ~IChartTitleAdapter() = default;
  virtual void Attach(TVeltChartTitle* Title) = 0;
  virtual void Detach() = 0;
};
class IValueListAdapter {
 public:
  virtual ~IValueListAdapter() = default;
  virtual void Attach(TVeltChartValueList* ValueList) = 0;
  virtual void Detach() = 0;
};

// The series kinds; the ordinal is also the kind byte of the chart stream.
enum TSeriesType { stLine, stArea, stPoint, stVertBar, stHorzBar, stPie, stShape, stFastLine, stArrows, stGantt, stBubble };
enum TMarkStyle {
  msValue, msPercent, msLabel, msLabelPercent, msLabelValue, msLegend, msPercentTotal, msLabelPercentTotal, msXValue
};
enum TShapeStyle { ssRectangle, ssCircle, ssVertLine, ssHorizLine, ssTriangle, ssInvertTriangle, ssLine, ssDiamond };
enum TVeltGradientDirection {
  vgdTopBottom, vgdBottomTop, vgdLeftRight, vgdRightLeft, vgdFromCenter, vgdFromTopLeft, vgdFromBottomLeft, vgdRadial,
  vgdDiagonalUp, vgdDiagonalDown
};

// The kind of a series: the first of the eleven kind classes it is an
// instance of, or -1 when it is of none of them.
int SeriesKindOf(const plat::TChartSeries* Series);
// A new series of the kind's class (nil for a kind outside 0..10).
plat::TChartSeries* CreateSeriesOfKind(int Kind, plat::TComponent* Owner);

// The chart control of a TVeltChart: the engine's chart with a one-pixel
// black frame when it has neither bevels nor a border.
class TNewChart : public plat::TChart {
 public:
  explicit TNewChart(plat::TComponent* AOwner);
  // Whether Paint draws the frame (TVeltChart::BorderVisible).
  bool GetDrawFrame() const { return FDrawFrame; }
  void SetDrawFrame(bool Value) { FDrawFrame = Value; }
  // The wrapper that owns this control; nil until the grid sets it.
  TVeltChart* VeltChart = nullptr;

 protected:
  void Paint() override;

 private:
  bool FDrawFrame = true;
};

class TVeltChartValueList : public plat::TObject {
 public:
  TVeltChartValueList() = default;
  ~TVeltChartValueList() override;
  // Binds the wrapper to an engine list (once, by the series wrapper).
  void Bind(plat::TChartValueList* List) { FValueList = List; }
  plat::TChartValueList* GetValueList() const { return FValueList; }

  // While unbound: Count 0, the values 0.0, Locate -1, SetValue and Delete
  // do nothing.
  int Count() const;
  double First() const;
  double Last() const;
  double MaxValue() const;
  double MinValue() const;
  double Total() const;
  int Locate(double Value) const;
  // Raise EListError "List index out of bounds (%d)" outside 0..Count - 1
  // on a bound list. SetValue stores in place without repainting.
  double Value(int Index) const;
  void SetValue(int Index, double Value);
  // Deletes the point Index of the series.
  void Delete(int Index);

  const std::shared_ptr<IValueListAdapter>& GetValueListAdapter() const { return FValueListAdapter; }
  void SetValueListAdapter(std::shared_ptr<IValueListAdapter> Value);

 private:
  plat::TChartValueList* FValueList = nullptr;
  std::shared_ptr<IValueListAdapter> FValueListAdapter;
};

class TVeltSeries : public plat::TObject {
 public:
  // Wraps Series (owned by its chart) and binds the lists of its kind.
  TVeltSeries(plat::TChartSeries* Series, TSeriesType SeriesType);
  ~TVeltSeries() override;

  plat::TChartSeries* GetSeries() const { return FSeries; }
  TSeriesType GetSeriesStyle() const { return FSeriesType; }

  int Add(double Value, const plat::UnicodeString& Label, plat::TColor Color);
  int AddXY(double X, double Y, const plat::UnicodeString& Label, plat::TColor Color);
  int AddNull(const plat::UnicodeString& Label);
  // Kind-specific adds: nothing on a series of another kind.
  void AddArrow(double X0, double Y0, double X1, double Y1, const plat::UnicodeString& Label, plat::TColor Color);
  void AddBubble(double X, double Y, double Radius, const plat::UnicodeString& Label, plat::TColor Color);
  void AddGantt(double Start, double End, double Y, const plat::UnicodeString& Label);
  void Clear();
  // Raises EListError outside 0..Count - 1.
  void Delete(int Index);
  void FillSampleValues(int NumValues);
  int Count() const;
  // Turns a pie; nothing for other kinds.
  void Rotate(int Angle);
  // The value of the series' horizontal (vertical) axis at a pixel.
  double XScreenToValue(int ScreenPos) const;
  double YScreenToValue(int ScreenPos) const;

  bool GetMarkVisible() const;
  void SetMarkVisible(bool Value);
  TMarkStyle GetMarkStyle() const;
  void SetMarkStyle(TMarkStyle Value);
  plat::UnicodeString GetTitle() const;
  void SetTitle(const plat::UnicodeString& Value);

  // Shape settings: a series of another kind answers ssRectangle, white,
  // black and 0.0, and ignores the setters.
  TShapeStyle GetShapeStyle() const;
  void SetShapeStyle(TShapeStyle Value);
  plat::TColor GetShapeColor() const;
  void SetShapeColor(plat::TColor Value);
  plat::TColor GetShapeFrameColor() const;
  void SetShapeFrameColor(plat::TColor Value);
  double GetShapeX0() const;
  void SetShapeX0(double Value);
  double GetShapeY0() const;
  void SetShapeY0(double Value);
  double GetShapeX1() const;
  void SetShapeX1(double Value);
  double GetShapeY1() const;
  void SetShapeY1(double Value);

  TVeltChartValueList* GetXValues() const { return FXValueList.get(); }
  TVeltChartValueList* GetYValues() const { return FYValueList.get(); }
  TVeltChartValueList* GetStartXValues() const { return FStartXValueList.get(); }
  TVeltChartValueList* GetStartYValues() const { return FStartYValueList.get(); }
  TVeltChartValueList* GetEndXValues() const { return FEndXValueList.get(); }
  TVeltChartValueList* GetEndYValues() const { return FEndYValueList.get(); }
  TVeltChartValueList* GetStartValues() const { return FStartValueList.get(); }
  TVeltChartValueList* GetEndValues() const { return FEndValueList.get(); }
  TVeltChartValueList* GetRadiusValues() const { return FRadiusValueList.get(); }
  TVeltChartValueList* GetPieValues() const { return FPieValues.get(); }

  const std::shared_ptr<ISeriesAdapter>& GetSeriesAdapter() const { return FSeriesAdapter; }
  void SetSeriesAdapter(std::shared_ptr<ISeriesAdapter> Value);

 private:
  plat::TChartShape* Shape() const;
  std::unique_ptr<TVeltChartValueList> FXValueList, FYValueList, FStartXValueList, FStartYValueList, FEndXValueList,
      FEndYValueList, FStartValueList, FEndValueList, FRadiusValueList, FPieValues;
  plat::TChartSeries* FSeries;
  TSeriesType FSeriesType;
  std::shared_ptr<ISeriesAdapter> FSeriesAdapter;
};

class TVeltChartTitle : public plat::TObject {
 public:
  // A wrapper bound to Title (not owned), or a free-standing one (nil) that
  // only carries settings to assign.
  explicit TVeltChartTitle(plat::TChartTitle* Title = nullptr);
  ~TVeltChartTitle() override;

  bool GetAdjustFrame() const;
  void SetAdjustFrame(bool Value);
  plat::TAlignment GetAlignment() const;
  void SetAlignment(plat::TAlignment Value);
  plat::TColor GetBrushColor() const;
  void SetBrushColor(plat::TColor Value);
  plat::TBrushStyle GetBrushStyle() const;
  void SetBrushStyle(plat::TBrushStyle Value);
  // The wrapper's own font; every change of it reaches the title's font.
  plat::TFont* GetFont() const { return FFont.get(); }
  void SetFont(plat::TFont* Value);
  plat::UnicodeString GetText() const;
  void SetText(const plat::UnicodeString& Value);
  bool GetVisible() const;
  void SetVisible(bool Value);
  // The title's brush colour when the chart wrapper was made.
  plat::TColor GetDefColor() const { return FDefColor; }
  plat::TChartTitle* GetTitle() const { return FTitle; }

  const std::shared_ptr<IChartTitleAdapter>& GetChartTitleAdapter() const { return FChartTitleAdapter; }
  void SetChartTitleAdapter(std::shared_ptr<IChartTitleAdapter> Value);

 private:
  friend class TVeltChart;
  void FontChange(plat::TObject* Sender);
  std::shared_ptr<IChartTitleAdapter> FChartTitleAdapter;
  plat::TChartTitle* FTitle;
  std::unique_ptr<plat::TFont> FFont;
  plat::TColor FDefColor = plat::clWhite;
  // The settings of a free-standing wrapper.
  bool FAdjustFrame = true;
  plat::TAlignment FAlignment = plat::taCenter;
  plat::TColor FBrushColor = plat::clWhite;
  plat::TBrushStyle FBrushStyle = plat::bsClear;
  plat::UnicodeString FText;
  bool FVisible = true;
};

class TVeltChart : public plat::TObject {
 public:
  // A white 185 x 105 chart without outer bevel, drawing its frame.
  TVeltChart();
  ~TVeltChart() override;
  TVeltChart(const TVeltChart&) = delete;
  TVeltChart& operator=(const TVeltChart&) = delete;

  TNewChart* GetChart() const { return FChart; }

  // A series of the kind; nil for a kind above stBubble.
  TVeltSeries* AddSeries(TSeriesType SeriesType);
  // The wrapper at Index; nil outside 0..SeriesCount - 1.
  TVeltSeries* Series(int Index) const;
  int SeriesCount() const { return FSeriesList->GetCount(); }
  // Frees the series and its wrapper; nothing outside 0..SeriesCount - 1.
  void DeleteSeries(int Index);
  // Frees every wrapper (the engine's series stay) and empties the list.
  void DeleteItems();
  // Writes the chart stream of the chart control.
  void SaveToStream(plat::TStream* Stream);
  // Replaces chart and series from a chart stream. A stream without the
  // magic changes nothing; a broken one raises EReadError and changes
  // nothing either.
  void LoadFromStream(plat::TStream* Stream);

  TVeltChartTitle* GetTitle() const { return FTitle.get(); }
  // Copies Value's settings into the title (wrapper and engine title).
  void SetTitle(TVeltChartTitle* Value);
  TVeltChartTitle* GetFoot() const { return FFoot.get(); }
  void SetFoot(TVeltChartTitle* Value);

  bool GetLegendVisible() const;
  void SetLegendVisible(bool Value);
  bool GetAxisVisible() const;
  void SetAxisVisible(bool Value);
  // The frame of the chart control; the setter does not repaint.
  bool GetBorderVisible() const;
  void SetBorderVisible(bool Value);
  bool GetView3D() const;
  void SetView3D(bool Value);
  plat::TColor GetColor() const;
  void SetColor(plat::TColor Value);
  bool GetVisible() const;
  void SetVisible(bool Value);
  bool GetEnable() const;
  void SetEnable(bool Value);
  int GetLeft() const;
  void SetLeft(int Value);
  int GetTop() const;
  void SetTop(int Value);
  int GetWidth() const;
  void SetWidth(int Value);
  int GetHeight() const;
  void SetHeight(int Value);
  // The horizontal grid lines are the left axis' grid, the vertical ones
  // the bottom axis' grid.
  bool GetHorzGridLine() const;
  void SetHorzGridLine(bool Value);
  plat::TColor GetHorzGridLineColor() const;
  void SetHorzGridLineColor(plat::TColor Value);
  plat::TPenStyle GetHorzGridLineStyle() const;
  void SetHorzGridLineStyle(plat::TPenStyle Value);
  int GetHorzGridLineWidth() const;
  void SetHorzGridLineWidth(int Value);
  bool GetVertGridLine() const;
  void SetVertGridLine(bool Value);
  plat::TColor GetVertGridLineColor() const;
  void SetVertGridLineColor(plat::TColor Value);
  plat::TPenStyle GetVertGridLineStyle() const;
  void SetVertGridLineStyle(plat::TPenStyle Value);
  int GetVertGridLineWidth() const;
  void SetVertGridLineWidth(int Value);
  int GetChart3DPercent() const;
  void SetChart3DPercent(int Value);
  bool GetGradientVisible() const;
  void SetGradientVisible(bool Value);
  TVeltGradientDirection GetGradientDirection() const;
  void SetGradientDirection(TVeltGradientDirection Value);
  plat::TColor GetGradientStartColor() const;
  void SetGradientStartColor(plat::TColor Value);
  plat::TColor GetGradientEndColor() const;
  void SetGradientEndColor(plat::TColor Value);

  const std::shared_ptr<IChartAdapter>& GetChartAdapter() const { return FChartAdapter; }
  void SetChartAdapter(std::shared_ptr<IChartAdapter> Value);

 private:
  static void CopyTitle(const TVeltChartTitle& From, TVeltChartTitle& To);
  void AppendWrapper(plat::TChartSeries* Series, TSeriesType Type);
  TNewChart* FChart;
  std::unique_ptr<TVeltChartTitle> FFoot;
  std::unique_ptr<TVeltChartTitle> FTitle;
  std::unique_ptr<TObjList> FSeriesList;
  std::shared_ptr<IChartAdapter> FChartAdapter;
};

}  // namespace velt
