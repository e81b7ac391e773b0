#pragma once
// The parts a chart is made of: pens with a visibility, gradients, walls,
// titles, axes, the legend and the 3D view. Each part belongs to one chart
// panel and asks it to repaint when one of its settings changes.

#include <memory>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/windows/Controls.h"
#include "platform/windows/ExtCtrls.h"  // TBevelCut

namespace plat {

class TCustomAxisPanel;
class TChartSeries;
namespace chart_internal {
struct TAxisScale;
}

enum TGradientDirection {
  gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter, gdFromTopLeft, gdFromBottomLeft,
  gdRadial, gdDiagonalUp, gdDiagonalDown
};
enum TAxisLabelStyle { talAuto, talNone, talValue, talMark, talText };
enum TLegendAlignment { laLeft, laRight, laTop, laBottom };
enum TLegendStyle { lsAuto, lsSeries, lsValues, lsLastValues };
enum TLegendTextStyle { ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent, ltsXValue };

// Declares a setting: a field, its getter and a setter that stores the value
// and tells the owning chart that it changed.
#define PLAT_CHART_SETTING(Type, Name, Default)                     \
 public:                                                            \
  Type Get##Name() const { return F##Name; }                        \
  void Set##Name(Type Value) {                                      \
    if (F##Name == Value) return;                                   \
    F##Name = Value;                                                \
    Changed();                                                      \
  }                                                                 \
                                                                    \
 private:                                                           \
  Type F##Name = Default;

// The base of every part: it knows its chart and reports changes to it.
class TChartPart {
 public:
  explicit TChartPart(TCustomAxisPanel* AChart) : FParentChart(AChart) {}
  virtual ~TChartPart() = default;
  TChartPart(const TChartPart&) = delete;
  TChartPart& operator=(const TChartPart&) = delete;
  TCustomAxisPanel* GetParentChart() const { return FParentChart; }

 protected:
  // Invalidates the chart.
  virtual void Changed();
  // Hooks a tool's change notification to Changed.
  void Watch(TGraphicsObject* Tool);

 private:
  TCustomAxisPanel* FParentChart;
};

// A pen that can be switched off without losing its colour and style.
class TChartPen : public TPen {
 public:
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  // Selects the pen into Canvas, or a clear pen when invisible.
  void ApplyTo(TCanvas* Canvas) const;

 private:
  bool FVisible = true;
};

class TChartGradient : public TChartPart {
 public:
  using TChartPart::TChartPart;
  PLAT_CHART_SETTING(bool, Visible, false)
  PLAT_CHART_SETTING(TGradientDirection, Direction, gdTopBottom)
  PLAT_CHART_SETTING(TColor, StartColor, clWhite)
  PLAT_CHART_SETTING(TColor, EndColor, clYellow)
 public:
  // Fills Rect from the start colour to the end colour in the direction.
  void Draw(TCanvas* Canvas, const TRect& Rect) const;
};

// A wall of the 3D view (or the back of a flat chart).
class TChartWall : public TChartPart {
 public:
  explicit TChartWall(TCustomAxisPanel* AChart);
  TBrush* GetBrush() const { return FBrush.get(); }
  TChartPen* GetPen() const { return FPen.get(); }
  PLAT_CHART_SETTING(TColor, Color, clNone)
  PLAT_CHART_SETTING(int, Size, 0)
 public:
  // Fills the polygon with the wall colour (or the brush) and outlines it.
  void Draw(TCanvas* Canvas, std::span<const TPoint> Points) const;

 private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TChartPen> FPen;
};

// The chart's title or foot: lines of text in a frame.
class TChartTitle : public TChartPart {
 public:
  TChartTitle(TCustomAxisPanel* AChart, bool AIsFoot);
  TBrush* GetBrush() const { return FBrush.get(); }
  TFont* GetFont() const { return FFont.get(); }
  TChartPen* GetFrame() const { return FFrame.get(); }
  // The title's brush colour; setting it keeps the brush style.
  TColor GetColor() const { return FBrush->GetColor(); }
  void SetColor(TColor Value);
  // The lines as one text, separated by CR LF.
  const UnicodeString& GetText() const { return FText; }
  void SetText(const UnicodeString& Value);
  std::vector<UnicodeString> Lines() const;
  bool IsFoot() const { return FIsFoot; }
  PLAT_CHART_SETTING(bool, AdjustFrame, true)
  PLAT_CHART_SETTING(TAlignment, Alignment, taCenter)
  PLAT_CHART_SETTING(bool, Visible, true)
 public:
  // Draws the title at the top (the foot at the bottom) of Rect and takes
  // its height off Rect.
  void DrawAndShrink(TCanvas* Canvas, TRect& Rect) const;

 private:
  bool FIsFoot;
  UnicodeString FText;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TChartPen> FFrame;
};

class TChartAxisTitle : public TChartPart {
 public:
  explicit TChartAxisTitle(TCustomAxisPanel* AChart);
  TFont* GetFont() const { return FFont.get(); }
  PLAT_CHART_SETTING(int, Angle, 0)
  PLAT_CHART_SETTING(UnicodeString, Caption, UnicodeString())

 private:
  std::unique_ptr<TFont> FFont;
};

enum TAxisPlace { apLeft, apTop, apRight, apBottom, apDepth };

// One of the five axes. It maps values to pixels over the span that the
// chart's last layout gave it.
class TChartAxis : public TChartPart {
 public:
  TChartAxis(TCustomAxisPanel* AChart, TAxisPlace APlace);
  TAxisPlace GetPlace() const { return FPlace; }
  bool IsHorizontal() const { return FPlace == apTop || FPlace == apBottom; }

  TChartPen* GetAxisPen() const { return FAxisPen.get(); }
  TChartPen* GetGrid() const { return FGrid.get(); }
  TChartPen* GetMinorTicks() const { return FMinorTicks.get(); }
  TChartPen* GetTicks() const { return FTicks.get(); }
  TChartPen* GetTicksInner() const { return FTicksInner.get(); }
  TFont* GetLabelsFont() const { return FLabelsFont.get(); }
  TChartAxisTitle* GetTitle() const { return FTitle.get(); }

  PLAT_CHART_SETTING(bool, Automatic, true)
  PLAT_CHART_SETTING(bool, AutomaticMaximum, true)
  PLAT_CHART_SETTING(bool, AutomaticMinimum, true)
  PLAT_CHART_SETTING(UnicodeString, ValuesFormat, u"#,##0.###")
  PLAT_CHART_SETTING(UnicodeString, DateTimeFormat, UnicodeString())
  PLAT_CHART_SETTING(bool, ExactDateTime, true)
  PLAT_CHART_SETTING(bool, GridCentered, false)
  PLAT_CHART_SETTING(double, DesiredIncrement, 0.0)
  PLAT_CHART_SETTING(bool, Inverted, false)
  PLAT_CHART_SETTING(bool, Labels, true)
  PLAT_CHART_SETTING(int, LabelsAngle, 0)
  PLAT_CHART_SETTING(bool, LabelsMultiLine, false)
  PLAT_CHART_SETTING(bool, LabelsOnAxis, true)
  PLAT_CHART_SETTING(int, LabelsSeparation, 10)
  PLAT_CHART_SETTING(int, LabelsSize, 0)
  PLAT_CHART_SETTING(TAxisLabelStyle, LabelStyle, talAuto)
  PLAT_CHART_SETTING(bool, Logarithmic, false)
  PLAT_CHART_SETTING(double, Maximum, 0.0)
  PLAT_CHART_SETTING(double, Minimum, 0.0)
  PLAT_CHART_SETTING(int, MinorTickCount, 3)
  PLAT_CHART_SETTING(int, MinorTickLength, 2)
  PLAT_CHART_SETTING(bool, RoundFirstLabel, true)
  PLAT_CHART_SETTING(int, TickInnerLength, 0)
  PLAT_CHART_SETTING(int, TickLength, 4)
  PLAT_CHART_SETTING(bool, TickOnLabelsOnly, true)
  PLAT_CHART_SETTING(int, TitleSize, 0)
  PLAT_CHART_SETTING(bool, Visible, true)

 public:
  // Sets both limits and turns the automatic ones off.
  void SetMinMax(double AMin, double AMax);

  // The span of the last layout, in pixels, and the value range.
  int IStartPos = 0;
  int IEndPos = 0;
  double IMinimum = 0.0;
  double IMaximum = 1.0;
  // The pixel of a value, and the value at a pixel.
  int CalcPosValue(double Value) const;
  // The mapping CalcPosValue makes, for many values in a row.
  chart_internal::TAxisScale Scale() const;
  double CalcPosPoint(int Position) const;
  // The step between labels in the current range.
  double CalcIncrement(int PixelsPerLabel) const;

 private:
  TAxisPlace FPlace;
  std::unique_ptr<TChartPen> FAxisPen, FGrid, FMinorTicks, FTicks, FTicksInner;
  std::unique_ptr<TFont> FLabelsFont;
  std::unique_ptr<TChartAxisTitle> FTitle;
};

class TChartLegend : public TChartPart {
 public:
  explicit TChartLegend(TCustomAxisPanel* AChart);
  TChartPen* GetDividingLines() const { return FDividingLines.get(); }
  TFont* GetFont() const { return FFont.get(); }
  TChartPen* GetFrame() const { return FFrame.get(); }
  PLAT_CHART_SETTING(TLegendAlignment, Alignment, laRight)
  PLAT_CHART_SETTING(TColor, Color, clWhite)
  PLAT_CHART_SETTING(int, ColorWidth, 20)
  PLAT_CHART_SETTING(int, FirstValue, 0)
  PLAT_CHART_SETTING(int, HorizMargin, 0)
  PLAT_CHART_SETTING(bool, Inverted, false)
  PLAT_CHART_SETTING(TLegendStyle, LegendStyle, lsAuto)
  PLAT_CHART_SETTING(bool, ResizeChart, true)
  PLAT_CHART_SETTING(TColor, ShadowColor, clBlack)
  PLAT_CHART_SETTING(int, ShadowSize, 3)
  PLAT_CHART_SETTING(TLegendTextStyle, TextStyle, ltsLeftValue)
  PLAT_CHART_SETTING(int, TopPos, 10)
  PLAT_CHART_SETTING(int, VertMargin, 0)
  PLAT_CHART_SETTING(bool, Visible, true)
 public:
  void SetTopLeftPos(int Value) { SetTopPos(Value); }

 private:
  std::unique_ptr<TChartPen> FDividingLines;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TChartPen> FFrame;
};

class TView3DOptions : public TChartPart {
 public:
  using TChartPart::TChartPart;
  PLAT_CHART_SETTING(int, Elevation, 345)
  PLAT_CHART_SETTING(int, HorizOffset, 0)
  PLAT_CHART_SETTING(bool, Orthogonal, true)
  PLAT_CHART_SETTING(int, Rotation, 345)
  PLAT_CHART_SETTING(int, Tilt, 0)
  PLAT_CHART_SETTING(int, VertOffset, 0)
  PLAT_CHART_SETTING(int, Zoom, 100)
 public:
  void SetElevationInteger(int Value) { SetElevation(Value); }
  void SetRotationInteger(int Value) { SetRotation(Value); }
  void SetZoomInteger(int Value) { SetZoom(Value); }
};

}  // namespace plat
