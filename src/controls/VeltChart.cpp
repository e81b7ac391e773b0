/*
 * Wraps a chart control, its series, value lists and titles in objects that pass calls on to them.
 * TVeltChart owns the control and keeps one TVeltSeries per series in FSeriesList; a wrapper holds
 * plain pointers to the chart's objects and does not free them. AddSeries and LoadFromStream
 * create wrappers through AppendWrapper, and whoever removes a series must remove its wrapper too.
 * Calls that do not suit the kind of series do nothing or return a neutral value. Adapters are
 * attached and detached in one shared helper.
 */
#include "controls/VeltChart.h"

#include "platform/system/RTLConsts.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace velt {

// ---------------------------------------------------------------------------
// Kinds

int SeriesKindOf(const TChartSeries* Series) {
  // A dynamic_cast matches derived classes too, so the first test that succeeds decides and the
  // order of the tests matters. Null and classes not listed give -1, which LoadFromStream maps to
  // a line series.
  if (dynamic_cast<const TLineSeries*>(Series)) return stLine;
  if (dynamic_cast<const TAreaSeries*>(Series)) return stArea;
  if (dynamic_cast<const TPointSeries*>(Series)) return stPoint;
  if (dynamic_cast<const TBarSeries*>(Series)) return stVertBar;
  if (dynamic_cast<const THorizBarSeries*>(Series)) return stHorzBar;
  if (dynamic_cast<const TPieSeries*>(Series)) return stPie;
  if (dynamic_cast<const TChartShape*>(Series)) return stShape;
  if (dynamic_cast<const TFastLineSeries*>(Series)) return stFastLine;
  if (dynamic_cast<const TArrowSeries*>(Series)) return stArrows;
  if (dynamic_cast<const TGanttSeries*>(Series)) return stGantt;
  if (dynamic_cast<const TBubbleSeries*>(Series)) return stBubble;
  return -1;
}

// The counterpart of SeriesKindOf. The new series belongs to Owner, which frees it unless it is
// deleted earlier; an unknown kind gives null.
TChartSeries* CreateSeriesOfKind(int Kind, TComponent* Owner) {
  switch (Kind) {
    case stLine: return new TLineSeries(Owner);
    case stArea: return new TAreaSeries(Owner);
    case stPoint: return new TPointSeries(Owner);
    case stVertBar: return new TBarSeries(Owner);
    case stHorzBar: return new THorizBarSeries(Owner);
    case stPie: return new TPieSeries(Owner);
    case stShape: return new TChartShape(Owner);
    case stFastLine: return new TFastLineSeries(Owner);
    case stArrows: return new TArrowSeries(Owner);
    case stGantt: return new TGanttSeries(Owner);
    case stBubble: return new TBubbleSeries(Owner);
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// TNewChart

TNewChart::TNewChart(TComponent* AOwner) : TChart(AOwner) {}

void TNewChart::Paint() {
  TChart::Paint();
  // The frame is for a chart with no edge of its own: one bevel or a border is enough to leave it
  // out.
  if (!FDrawFrame || GetBevelOuter() != bvNone || GetBevelInner() != bvNone || GetBorderStyle() != bsNone) return;
  TCanvas* c = GetCanvas();
  // The canvas is shared with the painting that has just run, so the pen is set in full and not
  // taken as it was left.
  c->GetPen()->SetColor(clBlack);
  c->GetPen()->SetStyle(psSolid);
  c->GetPen()->SetWidth(1);
  c->GetPen()->SetMode(pmCopy);
  const int w = GetWidth(), h = GetHeight();
  // LineTo leaves out its end point. The last line therefore stops short of the corner (0, h - 1),
  // which the first line has already drawn on its way up from (0, h). For 185 by 105 the right
  // edge is column 184 and the bottom edge row 104.
  c->MoveTo(0, h);
  c->LineTo(0, 0);
  c->LineTo(w - 1, 0);
  c->LineTo(w - 1, h - 1);
  c->LineTo(0, h - 1);
}

// ---------------------------------------------------------------------------
// Adapters

namespace {

// Detaches the old adapter while the slot still holds it, then stores and attaches the new one.
// Null just removes the old adapter. Passing the adapter already in place detaches and attaches it
// again; the by-value parameter keeps it alive meanwhile.
template <class Adapter, class Wrapper>
void ReplaceAdapter(std::shared_ptr<Adapter>& Slot, std::shared_ptr<Adapter> Value, Wrapper* Self) {
  if (Slot) Slot->Detach();
  Slot = std::move(Value);
  if (Slot) Slot->Attach(Self);
}

}  // namespace

// ---------------------------------------------------------------------------
// TVeltChartValueList

TVeltChartValueList::~TVeltChartValueList() = default;

// A list that is not bound acts as an empty one: the count and the values are 0 and Locate gives
// -1. This is the normal state of lists that the series' kind does not have, such as the radius
// list of a line series.
int TVeltChartValueList::Count() const { return FValueList ? FValueList->Count() : 0; }
double TVeltChartValueList::First() const { return FValueList ? FValueList->First() : 0.0; }
double TVeltChartValueList::Last() const { return FValueList ? FValueList->Last() : 0.0; }
double TVeltChartValueList::MaxValue() const { return FValueList ? FValueList->MaxValue() : 0.0; }
double TVeltChartValueList::MinValue() const { return FValueList ? FValueList->MinValue() : 0.0; }
double TVeltChartValueList::Total() const { return FValueList ? FValueList->Total() : 0.0; }
int TVeltChartValueList::Locate(double Value) const { return FValueList ? FValueList->Locate(Value) : -1; }
double TVeltChartValueList::Value(int Index) const { return FValueList ? FValueList->Value(Index) : 0.0; }

// Ignored when nothing is bound, as Delete is; bound, it changes the series' own data, since no
// copy is kept here.
void TVeltChartValueList::SetValue(int Index, double Value) {
  if (FValueList) FValueList->SetValue(Index, Value);
}

void TVeltChartValueList::Delete(int Index) {
  if (FValueList) FValueList->Delete(Index);
}

void TVeltChartValueList::SetValueListAdapter(std::shared_ptr<IValueListAdapter> Value) {
  ReplaceAdapter(FValueListAdapter, std::move(Value), this);
}

// ---------------------------------------------------------------------------
// TVeltSeries

TVeltSeries::TVeltSeries(TChartSeries* Series, TSeriesType SeriesType)
    : FXValueList(std::make_unique<TVeltChartValueList>()),
      FYValueList(std::make_unique<TVeltChartValueList>()),
      FStartXValueList(std::make_unique<TVeltChartValueList>()),
      FStartYValueList(std::make_unique<TVeltChartValueList>()),
      FEndXValueList(std::make_unique<TVeltChartValueList>()),
      FEndYValueList(std::make_unique<TVeltChartValueList>()),
      FStartValueList(std::make_unique<TVeltChartValueList>()),
      FEndValueList(std::make_unique<TVeltChartValueList>()),
      FRadiusValueList(std::make_unique<TVeltChartValueList>()),
      FPieValues(std::make_unique<TVeltChartValueList>()),
      FSeries(Series),
      FSeriesType(SeriesType) {
  // The X and Y lists are bound for all kinds, so Series must not be null. The lists of the other
  // kinds exist as well but stay unbound, so callers get a valid object whatever the kind.
  FXValueList->Bind(Series->GetXValues());
  FYValueList->Bind(Series->GetYValues());
  // SeriesType picks the extra lists, and the cast checks that the object really is of that class.
  // If the two disagree, the lists stay unbound and read as empty.
  switch (SeriesType) {
    case stPie:
      if (auto* pie = dynamic_cast<TPieSeries*>(Series)) FPieValues->Bind(pie->GetPieValues());
      break;
    case stArrows:
      if (auto* arrows = dynamic_cast<TArrowSeries*>(Series)) {
        FStartXValueList->Bind(arrows->GetStartXValues());
        FStartYValueList->Bind(arrows->GetStartYValues());
        FEndXValueList->Bind(arrows->GetEndXValues());
        FEndYValueList->Bind(arrows->GetEndYValues());
      }
      break;
    case stGantt:
      if (auto* gantt = dynamic_cast<TGanttSeries*>(Series)) {
        FStartValueList->Bind(gantt->GetStartValues());
        FEndValueList->Bind(gantt->GetEndValues());
      }
      break;
    case stBubble:
      if (auto* bubble = dynamic_cast<TBubbleSeries*>(Series)) FRadiusValueList->Bind(bubble->GetRadiusValues());
      break;
    default:
      break;
  }
}

// Frees the ten value list wrappers but not FSeries: DeleteSeries deletes the series itself, and
// otherwise it goes with the chart.
TVeltSeries::~TVeltSeries() = default;

int TVeltSeries::Add(double Value, const UnicodeString& Label, TColor Color) { return FSeries->Add(Value, Label, Color); }
int TVeltSeries::AddXY(double X, double Y, const UnicodeString& Label, TColor Color) {
  return FSeries->AddXY(X, Y, Label, Color);
}
int TVeltSeries::AddNull(const UnicodeString& Label) { return FSeries->AddNull(Label); }

// Like AddBubble and AddGantt, adds a point only if the series is of the fitting class; otherwise
// the call has no effect and the caller is not told.
void TVeltSeries::AddArrow(double X0, double Y0, double X1, double Y1, const UnicodeString& Label, TColor Color) {
  if (auto* s = dynamic_cast<TArrowSeries*>(FSeries)) s->AddArrow(X0, Y0, X1, Y1, Label, Color);
}
void TVeltSeries::AddBubble(double X, double Y, double Radius, const UnicodeString& Label, TColor Color) {
  if (auto* s = dynamic_cast<TBubbleSeries*>(FSeries)) s->AddBubble(X, Y, Radius, Label, Color);
}
void TVeltSeries::AddGantt(double Start, double End, double Y, const UnicodeString& Label) {
  if (auto* s = dynamic_cast<TGanttSeries*>(FSeries)) s->AddGantt(Start, End, Y, Label);
}

void TVeltSeries::Clear() { FSeries->Clear(); }
void TVeltSeries::Delete(int Index) { FSeries->Delete(Index); }
void TVeltSeries::FillSampleValues(int NumValues) { FSeries->FillSampleValues(NumValues); }
// Counts the X values, so it works for every kind without asking for the class.
int TVeltSeries::Count() const { return FSeries->GetXValues()->Count(); }

// Works for any series derived from TCircledSeries, not for one kind alone.
void TVeltSeries::Rotate(int Angle) {
  if (auto* s = dynamic_cast<TCircledSeries*>(FSeries)) s->Rotate(Angle);
}

// Turns a pixel position into a value on the series' horizontal axis. Without an axis the result
// is 0.0, which cannot be told from a real value of zero.
double TVeltSeries::XScreenToValue(int ScreenPos) const {
  const TChartAxis* axis = FSeries->GetHorizAxisObject();
  return axis ? axis->CalcPosPoint(ScreenPos) : 0.0;
}

double TVeltSeries::YScreenToValue(int ScreenPos) const {
  const TChartAxis* axis = FSeries->GetVertAxisObject();
  return axis ? axis->CalcPosPoint(ScreenPos) : 0.0;
}

bool TVeltSeries::GetMarkVisible() const { return FSeries->GetMarks()->GetVisible(); }
void TVeltSeries::SetMarkVisible(bool Value) { FSeries->GetMarks()->SetVisible(Value); }
// The two enumerations are converted by number, here and in the setter, so their members must keep
// the same order. The same holds for the shape styles and the gradient directions below.
TMarkStyle TVeltSeries::GetMarkStyle() const { return static_cast<TMarkStyle>(FSeries->GetMarks()->GetStyle()); }
void TVeltSeries::SetMarkStyle(TMarkStyle Value) {
  FSeries->GetMarks()->SetStyle(static_cast<TSeriesMarksStyle>(Value));
}
UnicodeString TVeltSeries::GetTitle() const { return FSeries->GetTitle(); }
void TVeltSeries::SetTitle(const UnicodeString& Value) { FSeries->SetTitle(Value); }

// Null unless the series is a shape. The shape properties below all test it: their setters then do
// nothing and their getters return fixed values.
TChartShape* TVeltSeries::Shape() const { return dynamic_cast<TChartShape*>(FSeries); }

// For a series that is not a shape the getters describe a plain one: a rectangle, filled white,
// framed black, with all corners at 0.
TShapeStyle TVeltSeries::GetShapeStyle() const {
  return Shape() ? static_cast<TShapeStyle>(Shape()->GetStyle()) : ssRectangle;
}
void TVeltSeries::SetShapeStyle(TShapeStyle Value) {
  if (Shape()) Shape()->SetStyle(static_cast<TChartShapeStyle>(Value));
}
TColor TVeltSeries::GetShapeColor() const { return Shape() ? Shape()->GetBrush()->GetColor() : TColor(0xFFFFFF); }
void TVeltSeries::SetShapeColor(TColor Value) {
  if (Shape()) Shape()->GetBrush()->SetColor(Value);
}
TColor TVeltSeries::GetShapeFrameColor() const { return Shape() ? Shape()->GetPen()->GetColor() : TColor(0); }
void TVeltSeries::SetShapeFrameColor(TColor Value) {
  if (Shape()) Shape()->GetPen()->SetColor(Value);
}
double TVeltSeries::GetShapeX0() const { return Shape() ? Shape()->GetX0() : 0.0; }
void TVeltSeries::SetShapeX0(double Value) {
  if (Shape()) Shape()->SetX0(Value);
}
double TVeltSeries::GetShapeY0() const { return Shape() ? Shape()->GetY0() : 0.0; }
void TVeltSeries::SetShapeY0(double Value) {
  if (Shape()) Shape()->SetY0(Value);
}
double TVeltSeries::GetShapeX1() const { return Shape() ? Shape()->GetX1() : 0.0; }
void TVeltSeries::SetShapeX1(double Value) {
  if (Shape()) Shape()->SetX1(Value);
}
double TVeltSeries::GetShapeY1() const { return Shape() ? Shape()->GetY1() : 0.0; }
void TVeltSeries::SetShapeY1(double Value) {
  if (Shape()) Shape()->SetY1(Value);
}

void TVeltSeries::SetSeriesAdapter(std::shared_ptr<ISeriesAdapter> Value) {
  ReplaceAdapter(FSeriesAdapter, std::move(Value), this);
}

// ---------------------------------------------------------------------------
// TVeltChartTitle

TVeltChartTitle::TVeltChartTitle(TChartTitle* Title) : FTitle(Title), FFont(std::make_unique<TFont>()) {
  // Title may be null. The wrapper then works as a plain store of title settings, which the
  // chart's constructor uses for its temporary copy.
  if (FTitle) FDefColor = FTitle->GetColor();
  // A caller may change the font through GetFont without calling SetFont; this handler carries
  // such a change to the chart's title. It captures this, so it must not outlive the wrapper.
  FFont->OnChange = [this](TObject* Sender) { FontChange(Sender); };
}

// The handler is removed first, so that nothing the font does while it is being freed can call
// back into a wrapper that is going away.
TVeltChartTitle::~TVeltChartTitle() { FFont->OnChange = nullptr; }

// Copies the whole font, whichever of its properties changed. Without a title the change stays in
// FFont.
void TVeltChartTitle::FontChange(TObject*) {
  if (FTitle) FTitle->GetFont()->Assign(FFont.get());
}

// The pattern of the title properties: a setter stores the value and passes it to the title if
// there is one; a getter prefers the title, so changes made directly to the chart show up, and
// falls back on the stored value.
bool TVeltChartTitle::GetAdjustFrame() const { return FTitle ? FTitle->GetAdjustFrame() : FAdjustFrame; }
void TVeltChartTitle::SetAdjustFrame(bool Value) {
  FAdjustFrame = Value;
  if (FTitle) FTitle->SetAdjustFrame(Value);
}
TAlignment TVeltChartTitle::GetAlignment() const { return FTitle ? FTitle->GetAlignment() : FAlignment; }
void TVeltChartTitle::SetAlignment(TAlignment Value) {
  FAlignment = Value;
  if (FTitle) FTitle->SetAlignment(Value);
}
TColor TVeltChartTitle::GetBrushColor() const { return FTitle ? FTitle->GetColor() : FBrushColor; }
// Setting the colour can also change the brush style, from clear to solid, so a caller that sets
// both must set the style last.
void TVeltChartTitle::SetBrushColor(TColor Value) {
  FBrushColor = Value;
  if (FTitle) FTitle->SetColor(Value);
}
TBrushStyle TVeltChartTitle::GetBrushStyle() const { return FTitle ? FTitle->GetBrush()->GetStyle() : FBrushStyle; }
void TVeltChartTitle::SetBrushStyle(TBrushStyle Value) {
  FBrushStyle = Value;
  if (FTitle) FTitle->GetBrush()->SetStyle(Value);
}
void TVeltChartTitle::SetFont(TFont* Value) {
  FFont->Assign(Value);  // FontChange passes it on to the title
  // Reaches the title directly, without relying on the change handler.
  if (FTitle) FTitle->GetFont()->Assign(Value);
}
UnicodeString TVeltChartTitle::GetText() const { return FTitle ? FTitle->GetText() : FText; }
void TVeltChartTitle::SetText(const UnicodeString& Value) {
  FText = Value;
  if (FTitle) FTitle->SetText(Value);
}
bool TVeltChartTitle::GetVisible() const { return FTitle ? FTitle->GetVisible() : FVisible; }
void TVeltChartTitle::SetVisible(bool Value) {
  FVisible = Value;
  if (FTitle) FTitle->SetVisible(Value);
}

void TVeltChartTitle::SetChartTitleAdapter(std::shared_ptr<IChartTitleAdapter> Value) {
  ReplaceAdapter(FChartTitleAdapter, std::move(Value), this);
}

// ---------------------------------------------------------------------------
// TVeltChart

TVeltChart::TVeltChart() : FChart(new TNewChart(nullptr)), FSeriesList(std::make_unique<TObjList>()) {
  // The starting look: 185 by 105, white, with no line round the back wall.
  FChart->SetBounds(FChart->GetLeft(), FChart->GetTop(), 185, 105);
  FChart->GetBackWall()->GetPen()->SetVisible(false);
  FChart->SetColor(TColor(0xFFFFFF));
  // Paint draws its simple frame only without bevels, so the outer one must go for the border
  // setting to show.
  FChart->SetBevelOuter(bvNone);
  FFoot = std::make_unique<TVeltChartTitle>(FChart->GetFoot());
  FTitle = std::make_unique<TVeltChartTitle>(FChart->GetTitle());
  // Fills the wrappers' stored values from the chart's own titles; up to here they hold just their
  // defaults, although the getters already read the title.
  for (TVeltChartTitle* wrapper : {FFoot.get(), FTitle.get()}) {
    // Every value is taken before the setters run: setting the brush colour
    // makes a clear brush solid.
    TChartTitle* t = wrapper->FTitle;
    // Has no title behind it, so its setters store values and touch nothing in the chart. It
    // serves as a snapshot that stays the same while CopyTitle writes to the real title.
    TVeltChartTitle copy;
    copy.SetAdjustFrame(t->GetAdjustFrame());
    copy.SetAlignment(t->GetAlignment());
    copy.SetBrushColor(t->GetColor());
    copy.SetBrushStyle(t->GetBrush()->GetStyle());
    copy.GetFont()->Assign(t->GetFont());
    copy.SetText(t->GetText());
    copy.SetVisible(t->GetVisible());
    CopyTitle(copy, *wrapper);
  }
}

TVeltChart::~TVeltChart() {
  // The chart goes first and the wrappers after it. That order works because a wrapper's
  // destructor does not touch its series.
  delete FChart;  // frees the chart's series
  FChart = nullptr;
  DeleteItems();
}

// The unique_ptr frees the wrapper if Add throws. Once the list has it, ownership passes to this
// class, which deletes wrappers in DeleteSeries and DeleteItems.
void TVeltChart::AppendWrapper(TChartSeries* Series, TSeriesType Type) {
  auto wrapper = std::make_unique<TVeltSeries>(Series, Type);
  FSeriesList->Add(wrapper.get());
  wrapper.release();
}

TVeltSeries* TVeltChart::AddSeries(TSeriesType SeriesType) {
  // An enumeration variable can hold a number outside its members, for instance after a cast, so
  // both ends are checked. This also keeps CreateSeriesOfKind from returning null for the calls
  // below.
  if (static_cast<int>(SeriesType) < 0 || SeriesType > stBubble) return nullptr;
  TChartSeries* series = CreateSeriesOfKind(SeriesType, FChart);
  FChart->AddSeries(series);
  AppendWrapper(series, SeriesType);
  // The wrapper just appended is the last in the list. It stays the chart's property, valid until
  // its series is deleted or a stream is loaded.
  return Series(SeriesCount() - 1);
}

// An index out of range gives null, not an exception; DeleteSeries relies on that. The cast is
// plain because AppendWrapper puts TVeltSeries objects into the list.
TVeltSeries* TVeltChart::Series(int Index) const {
  if (Index < 0 || Index >= FSeriesList->GetCount()) return nullptr;
  return static_cast<TVeltSeries*>(FSeriesList->Get(Index));
}

void TVeltChart::DeleteSeries(int Index) {
  TVeltSeries* wrapper = Series(Index);
  if (!wrapper) return;
  // The wrapper is needed to reach the series, so the series is deleted first, then the wrapper,
  // and last the list entry. Pointers to either object that a caller still holds are invalid
  // afterwards.
  delete wrapper->GetSeries();
  delete wrapper;
  FSeriesList->Delete(Index);
}

// Deletes the wrappers only and leaves the chart's series alone. The entries are plain pointers,
// so they are deleted one by one before the list is cleared.
void TVeltChart::DeleteItems() {
  for (int i = 0; i < FSeriesList->GetCount(); ++i) delete static_cast<TVeltSeries*>(FSeriesList->Get(i));
  FSeriesList->Clear();
}

// Saves the chart itself; the wrappers are not part of the stream and LoadFromStream makes them
// anew.
void TVeltChart::SaveToStream(TStream* Stream) { SaveTeeChartToStream(FChart, Stream); }

void TVeltChart::LoadFromStream(TStream* Stream) {
  // The stream is read and checked in full before anything changes.
  std::unique_ptr<TChartStreamImage> image = TChartStreamImage::Read(Stream);
  // Without a usable image the chart and its wrappers stay as they were.
  if (!image) return;
  // The wrappers point to the present series, so they go before the image is applied. New ones
  // then follow in the chart's order, so that Series(i) wraps the chart's series i. Wrappers
  // obtained before the load are no longer valid.
  DeleteItems();
  image->ApplyTo(FChart);
  for (int i = 0; i < FChart->SeriesCount(); ++i) {
    TChartSeries* s = FChart->GetSeries(i);
    const int kind = SeriesKindOf(s);
    // A series of an unlisted class is wrapped as a line. Its X and Y values are still reachable,
    // as those lists are bound for every type, and no extra lists are bound.
    AppendWrapper(s, kind < 0 ? stLine : static_cast<TSeriesType>(kind));
  }
}

// The colour must be set before the style: giving a clear brush a colour makes it solid, and
// setting the style afterwards makes it clear again. In the other order a transparent title would
// come out filled.
void TVeltChart::CopyTitle(const TVeltChartTitle& From, TVeltChartTitle& To) {
  To.SetAdjustFrame(From.GetAdjustFrame());
  To.SetAlignment(From.GetAlignment());
  To.SetBrushColor(From.GetBrushColor());
  To.SetBrushStyle(From.GetBrushStyle());
  To.SetFont(From.GetFont());
  To.SetText(From.GetText());
  To.SetVisible(From.GetVisible());
}

// Copies the settings and keeps the chart's own wrapper, so Value still belongs to the caller and
// later changes to it have no effect here. Null and the chart's own title are ignored.
void TVeltChart::SetTitle(TVeltChartTitle* Value) {
  if (Value && Value != FTitle.get()) CopyTitle(*Value, *FTitle);
}

void TVeltChart::SetFoot(TVeltChartTitle* Value) {
  if (Value && Value != FFoot.get()) CopyTitle(*Value, *FFoot);
}

// From here on the properties keep no copy in this class: they read and write the chart control
// directly, so a loaded stream or a direct change to the control shows at once.
bool TVeltChart::GetLegendVisible() const { return FChart->GetLegend()->GetVisible(); }
void TVeltChart::SetLegendVisible(bool Value) { FChart->GetLegend()->SetVisible(Value); }
bool TVeltChart::GetAxisVisible() const { return FChart->GetAxisVisible(); }
void TVeltChart::SetAxisVisible(bool Value) { FChart->SetAxisVisible(Value); }
// The border is the black frame that TNewChart::Paint draws. The flag may be on while nothing
// shows, if the chart has a bevel or a border style.
bool TVeltChart::GetBorderVisible() const { return FChart->GetDrawFrame(); }
void TVeltChart::SetBorderVisible(bool Value) { FChart->SetDrawFrame(Value); }
bool TVeltChart::GetView3D() const { return FChart->GetView3D(); }
void TVeltChart::SetView3D(bool Value) { FChart->SetView3D(Value); }
TColor TVeltChart::GetColor() const { return FChart->GetColor(); }
void TVeltChart::SetColor(TColor Value) { FChart->SetColor(Value); }
bool TVeltChart::GetVisible() const { return FChart->GetVisible(); }
void TVeltChart::SetVisible(bool Value) { FChart->SetVisible(Value); }
bool TVeltChart::GetEnable() const { return FChart->GetEnabled(); }
void TVeltChart::SetEnable(bool Value) { FChart->SetEnabled(Value); }
int TVeltChart::GetLeft() const { return FChart->GetLeft(); }
void TVeltChart::SetLeft(int Value) { FChart->SetLeft(Value); }
int TVeltChart::GetTop() const { return FChart->GetTop(); }
void TVeltChart::SetTop(int Value) { FChart->SetTop(Value); }
int TVeltChart::GetWidth() const { return FChart->GetWidth(); }
void TVeltChart::SetWidth(int Value) { FChart->SetWidth(Value); }
int TVeltChart::GetHeight() const { return FChart->GetHeight(); }
void TVeltChart::SetHeight(int Value) { FChart->SetHeight(Value); }

// Horizontal grid lines start at the marks of the vertical axis, so they belong to the left axis.
bool TVeltChart::GetHorzGridLine() const { return FChart->GetLeftAxis()->GetGrid()->GetVisible(); }
void TVeltChart::SetHorzGridLine(bool Value) { FChart->GetLeftAxis()->GetGrid()->SetVisible(Value); }
TColor TVeltChart::GetHorzGridLineColor() const { return FChart->GetLeftAxis()->GetGrid()->GetColor(); }
void TVeltChart::SetHorzGridLineColor(TColor Value) { FChart->GetLeftAxis()->GetGrid()->SetColor(Value); }
TPenStyle TVeltChart::GetHorzGridLineStyle() const { return FChart->GetLeftAxis()->GetGrid()->GetStyle(); }
void TVeltChart::SetHorzGridLineStyle(TPenStyle Value) { FChart->GetLeftAxis()->GetGrid()->SetStyle(Value); }
int TVeltChart::GetHorzGridLineWidth() const { return FChart->GetLeftAxis()->GetGrid()->GetWidth(); }
void TVeltChart::SetHorzGridLineWidth(int Value) { FChart->GetLeftAxis()->GetGrid()->SetWidth(Value); }
// In the same way the vertical grid lines belong to the bottom axis.
bool TVeltChart::GetVertGridLine() const { return FChart->GetBottomAxis()->GetGrid()->GetVisible(); }
void TVeltChart::SetVertGridLine(bool Value) { FChart->GetBottomAxis()->GetGrid()->SetVisible(Value); }
TColor TVeltChart::GetVertGridLineColor() const { return FChart->GetBottomAxis()->GetGrid()->GetColor(); }
void TVeltChart::SetVertGridLineColor(TColor Value) { FChart->GetBottomAxis()->GetGrid()->SetColor(Value); }
TPenStyle TVeltChart::GetVertGridLineStyle() const { return FChart->GetBottomAxis()->GetGrid()->GetStyle(); }
void TVeltChart::SetVertGridLineStyle(TPenStyle Value) { FChart->GetBottomAxis()->GetGrid()->SetStyle(Value); }
int TVeltChart::GetVertGridLineWidth() const { return FChart->GetBottomAxis()->GetGrid()->GetWidth(); }
void TVeltChart::SetVertGridLineWidth(int Value) { FChart->GetBottomAxis()->GetGrid()->SetWidth(Value); }

int TVeltChart::GetChart3DPercent() const { return FChart->GetChart3DPercent(); }
void TVeltChart::SetChart3DPercent(int Value) { FChart->SetChart3DPercent(Value); }
bool TVeltChart::GetGradientVisible() const { return FChart->GetGradient()->GetVisible(); }
void TVeltChart::SetGradientVisible(bool Value) { FChart->GetGradient()->SetVisible(Value); }
TVeltGradientDirection TVeltChart::GetGradientDirection() const {
  return static_cast<TVeltGradientDirection>(FChart->GetGradient()->GetDirection());
}
void TVeltChart::SetGradientDirection(TVeltGradientDirection Value) {
  FChart->GetGradient()->SetDirection(static_cast<TGradientDirection>(Value));
}
TColor TVeltChart::GetGradientStartColor() const { return FChart->GetGradient()->GetStartColor(); }
void TVeltChart::SetGradientStartColor(TColor Value) { FChart->GetGradient()->SetStartColor(Value); }
TColor TVeltChart::GetGradientEndColor() const { return FChart->GetGradient()->GetEndColor(); }
void TVeltChart::SetGradientEndColor(TColor Value) { FChart->GetGradient()->SetEndColor(Value); }

void TVeltChart::SetChartAdapter(std::shared_ptr<IChartAdapter> Value) {
  ReplaceAdapter(FChartAdapter, std::move(Value), this);
}

}  // namespace velt
