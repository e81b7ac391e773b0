// The marks of a series drawn one by one, each arrow, box and text in turn,
// as a chart did before it painted marks in one pass: the picture the
// marks tests compare against.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/charts/Chart.h"

namespace plat::testing {

// A chart of Width x Height whose plot fills it: no bevel, title, legend,
// depth or frame (the frame goes over the marks).
inline std::unique_ptr<TChart> PlainMarksChart(int Width, int Height) {
  auto chart = std::make_unique<TChart>(nullptr);
  chart->SetBounds(0, 0, Width, Height);
  chart->SetColor(clWhite);
  chart->SetBevelOuter(bvNone);
  chart->GetTitle()->SetVisible(false);
  chart->GetLegend()->SetVisible(false);
  chart->SetView3D(false);
  chart->GetFrame()->SetVisible(false);
  return chart;
}

inline void MarksOneByOne(TChart &chart, TChartSeries &s, TCanvas *c) {
  TSeriesMarks *m = s.GetMarks();
  TSeriesPaintContext context;
  context.Canvas = c;
  context.ChartRect = chart.GetChartRect();
  HDC dc = c->GetHandle();
  if (m->GetClip()) {
    const TRect &r = chart.GetChartRect();
    IntersectClipRect(dc, r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  }
  c->SetFont(m->GetFont());
  // An arrow's dashes leave what lies below them in their gaps, the first
  // mark's as every other's (each text leaves the brush clear).
  c->GetBrush()->SetStyle(bsClear);
  // Each mark's text as MarkText(i) gives it, the series' total summed once.
  const double total = s.GetMandatoryValueList()->Total();
  for (int i = 0; i < s.Count(); ++i) {
    if (s.IsNull(i))
      continue;
    const UnicodeString text = s.MarkText(i, total);
    const TSize size = c->TextExtent(text);
    const TPoint at(s.CalcXPos(i, context), s.CalcYPos(i, context));
    // A box's corner stays within 2^22 pixels of the origin, however long
    // the arrow or far the custom place.
    const auto place = [](long long v) {
      return static_cast<int>(std::clamp(v, -(1LL << 22), 1LL << 22));
    };
    TRect box(at.X - size.cx / 2 - 2,
              place(static_cast<long long>(at.Y) - m->GetArrowLength() -
                    size.cy - 2),
              0, 0);
    const auto slot = static_cast<size_t>(i);
    if (slot < m->Positions().size() && m->Positions()[slot].Custom)
      box = TRect(place(m->Positions()[slot].LeftTop.X),
                  place(m->Positions()[slot].LeftTop.Y), 0, 0);
    box.Right = box.Left + size.cx + 4;
    box.Bottom = box.Top + size.cy + 2;
    if (m->GetArrowLength() > 0) {
      m->GetArrow()->ApplyTo(c);
      c->MoveTo(at.X, at.Y);
      c->LineTo(at.X, box.Bottom);
    }
    m->GetFrame()->ApplyTo(c);
    c->GetBrush()->SetStyle(m->GetTransparent() ? bsClear : bsSolid);
    c->GetBrush()->SetColor(m->GetBackColor());
    if (!m->GetTransparent() || m->GetFrame()->GetVisible())
      c->Rectangle(box);
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(box.Left + 2, box.Top + 1, text);
  }
  if (m->GetClip())
    SelectClipRgn(dc, nullptr);
}

} // namespace plat::testing
