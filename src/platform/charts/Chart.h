#pragma once
// The chart controls: TCustomAxisPanel holds the series and the five axes
// and lays them out; TCustomChart adds titles, legend, walls, gradient,
// bevels and the 3D view and paints them all; TChart is the control that
// applications place.

#include <memory>
#include <vector>

#include "platform/charts/ChartParts.h"
#include "platform/charts/Series.h"

namespace plat {

class TCustomAxisPanel : public TCustomControl {
 public:
  explicit TCustomAxisPanel(TComponent* AOwner);
  ~TCustomAxisPanel() override;

  // ---- Series ----
  int SeriesCount() const { return static_cast<int>(FSeriesList.size()); }
  TChartSeries* GetSeries(int Index) const;
  // Adds a series at the end; the chart paints it from now on.
  void AddSeries(TChartSeries* ASeries);
  // Takes a series out of the chart without freeing it.
  void RemoveSeries(TChartSeries* ASeries);
  // Frees every series of the chart.
  void FreeAllSeries();
  int SeriesIndexOf(const TChartSeries* ASeries) const;

  // ---- Axes ----
  TChartAxis* GetLeftAxis() const { return FAxes[apLeft].get(); }
  TChartAxis* GetTopAxis() const { return FAxes[apTop].get(); }
  TChartAxis* GetRightAxis() const { return FAxes[apRight].get(); }
  TChartAxis* GetBottomAxis() const { return FAxes[apBottom].get(); }
  TChartAxis* GetDepthAxis() const { return FAxes[apDepth].get(); }
  bool GetAxisVisible() const { return FAxisVisible; }
  void SetAxisVisible(bool Value);

  // ---- 3D ----
  TView3DOptions* GetView3DOptions() const { return FView3DOptions.get(); }
  bool GetView3D() const { return FView3D; }
  void SetView3D(bool Value);
  int GetChart3DPercent() const { return FChart3DPercent; }
  // Clamped to 1..100.
  void SetChart3DPercent(int Value);
  bool GetView3DWalls() const { return FView3DWalls; }
  void SetView3DWalls(bool Value);

  // ---- Other settings ----
  bool GetClipPoints() const { return FClipPoints; }
  void SetClipPoints(bool Value) { FClipPoints = Value; }
  bool GetAllowZoom() const { return FAllowZoom; }
  void SetAllowZoom(bool Value) { FAllowZoom = Value; }
  bool GetAnimatedZoom() const { return FAnimatedZoom; }
  void SetAnimatedZoom(bool Value) { FAnimatedZoom = Value; }
  int GetAnimatedZoomSteps() const { return FAnimatedZoomSteps; }
  void SetAnimatedZoomSteps(int Value) { FAnimatedZoomSteps = Value; }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  // Margins in percent of the chart: 0 left, 1 top, 2 right, 3 bottom.
  int GetMargin(int Index) const { return FMargins[Index & 3]; }
  void SetMargin(int Index, int Value);
  int GetMaxPointsPerPage() const { return FMaxPointsPerPage; }
  void SetMaxPointsPerPage(int Value) { FMaxPointsPerPage = Value < 0 ? 0 : Value; }
  int GetPage() const { return FPage; }
  void SetPage(int Value) { FPage = Value < 1 ? 1 : Value; }
  bool GetScaleLastPage() const { return FScaleLastPage; }
  void SetScaleLastPage(bool Value) { FScaleLastPage = Value; }
  bool GetMonochrome() const { return FMonochrome; }
  void SetMonochrome(bool Value);
  // A setting byte that streams keep as they read it.
  BYTE GetReservedSetting() const { return FReservedSetting; }
  void SetReservedSetting(BYTE Value) { FReservedSetting = Value; }

  // The rectangle of the plotting area after the last layout.
  const TRect& GetChartRect() const { return FChartRect; }
  // Horizontal and vertical size of the 3D depth after the last layout.
  int Width3D() const { return FWidth3D; }
  int Height3D() const { return FHeight3D; }
  // Lays the chart out for its current size when a change made the last
  // layout stale (axis positions for CalcPosPoint).
  void EnsureLayout();
  // Whether the chart shows axes: some active series uses them, or the
  // chart has no series at all.
  bool UsesAxes() const;
  // Invalidates the window and marks the layout stale.
  void Invalidate() override;

 protected:
  // Computes axis ranges from the series and places the axes in Rect (the
  // area left after titles and legend); sets the chart rectangle.
  void CalcAxes(TCanvas* Canvas, TRect Rect);
  void DrawAxes(TCanvas* Canvas);
  void DrawSeries(TCanvas* Canvas);
  // Paints the whole chart into Rect of Canvas.
  virtual void DrawChart(TCanvas* Canvas, const TRect& Rect) = 0;
  // Runs DrawChart; while it runs, axis positions are taken as they are.
  void PaintChart(TCanvas* Canvas, const TRect& Rect);
  void LayoutDone() { FLayoutStale = false; }

 private:
  void RangeOf(TChartAxis* Axis, bool Horizontal);
  // Widens the automatic ranges by the pixels the series draw beyond their
  // extreme values, so that no point, bubble, bar or mark at an extreme is cut.
  void WidenForMargins(TCanvas* Canvas);
  void DrawAxis(TCanvas* Canvas, TChartAxis* Axis);
  std::vector<TChartSeries*> FSeriesList;
  std::unique_ptr<TChartAxis> FAxes[5];
  std::unique_ptr<TView3DOptions> FView3DOptions;
  bool FAxisVisible = true;
  bool FView3D = true;
  int FChart3DPercent = 15;
  bool FView3DWalls = true;
  bool FClipPoints = true;
  bool FAllowZoom = true;
  bool FAnimatedZoom = false;
  int FAnimatedZoomSteps = 8;
  bool FAutoSize = false;
  int FMargins[4] = {3, 4, 3, 4};
  int FMaxPointsPerPage = 0;
  int FPage = 1;
  bool FScaleLastPage = true;
  bool FMonochrome = false;
  BYTE FReservedSetting = 0;
  TRect FChartRect;
  int FWidth3D = 0;
  int FHeight3D = 0;
  bool FLayoutStale = true;
  bool FPainting = false;
};

class TCustomChart : public TCustomAxisPanel {
 public:
  explicit TCustomChart(TComponent* AOwner);
  ~TCustomChart() override;

  TChartTitle* GetTitle() const { return FTitle.get(); }
  TChartTitle* GetFoot() const { return FFoot.get(); }
  TChartLegend* GetLegend() const { return FLegend.get(); }
  TChartWall* GetBackWall() const { return FBackWall.get(); }
  TChartWall* GetBottomWall() const { return FBottomWall.get(); }
  TChartWall* GetLeftWall() const { return FLeftWall.get(); }
  TChartGradient* GetGradient() const { return FGradient.get(); }
  TChartPen* GetFrame() const { return FFrame.get(); }
  // The back wall's colour.
  TColor GetBackColor() const { return FBackWall->GetColor(); }
  void SetBackColor(TColor Value) { FBackWall->SetColor(Value); }

  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  int GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  int GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);

  // Paints the chart into Rect of any canvas (a bitmap, a printer page).
  void Draw(TCanvas* UserCanvas, const TRect& Rect);

 protected:
  void Paint() override;
  void DrawChart(TCanvas* Canvas, const TRect& Rect) override;

 private:
  void DrawBevels(TCanvas* Canvas, TRect& Rect);
  void DrawLegend(TCanvas* Canvas, TRect& Rect);
  void DrawWalls(TCanvas* Canvas);
  std::unique_ptr<TChartTitle> FTitle, FFoot;
  std::unique_ptr<TChartLegend> FLegend;
  std::unique_ptr<TChartWall> FBackWall, FBottomWall, FLeftWall;
  std::unique_ptr<TChartGradient> FGradient;
  std::unique_ptr<TChartPen> FFrame;
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
  int FBorderWidth = 0;
};

class TChart : public TCustomChart {
 public:
  explicit TChart(TComponent* AOwner);
};

}  // namespace plat
