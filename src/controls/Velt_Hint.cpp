#include "controls/Velt_Hint.h"

#include "platform/classes/TypInfo.h"
#include "platform/graphics/GraphicsPublished.h"
#include "platform/graphics/Resources.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {

// The bitmap resource a hint picture starts with at design time, when the
// module holds one.
void LoadDesignPicture(TBitmap* Bitmap) {
  if (FindBitmapResource(u"INFO")) Bitmap->LoadFromResourceName(HInstance, u"INFO");
}

// The published properties, for form files (the events are not stored).
void RegisterVeltHintProperties() {
  static const bool Done = [] {
    RegisterGraphicsClasses();
    TPublished<TVeltHint>(u"TVeltHint")
        .Inherits<TComponent>()
        .Integer(u"BackColor", &TVeltHint::GetBackColor, &TVeltHint::SetBackColor, clInfoBk)
        .Integer(u"BorderColor", &TVeltHint::GetBorderColor, &TVeltHint::SetBorderColor, clBlack)
        .Object(u"Font", &TVeltHint::GetFont)
        .Enum(u"Direction", &TVeltHint::GetDirection, &TVeltHint::SetDirection,
              {u"hdUpLeft", u"hdUpRight", u"hdDownLeft", u"hdDownRight"}, hdDownRight)
        .Enum(u"Alignment", &TVeltHint::GetAlignment, &TVeltHint::SetAlignment,
              {u"taLeftJustify", u"taRightJustify", u"taCenter"}, taLeftJustify)
        .Object(u"Graphic", &TVeltHint::GetGraphic)
        .String(u"Title", &TVeltHint::GetTitle, &TVeltHint::SetTitle)
        .Enum(u"HintStyle", &TVeltHint::GetHintStyle, &TVeltHint::SetHintStyle, {u"hsNormal", u"hsZodiHint", u"hsAuto"},
              hsNormal);
    return true;
  }();
  (void)Done;
}

// A program that reads a form before it made a hint still finds the class.
const TClassListing HintListing(&RegisterVeltHintProperties);

}  // namespace

TVeltHint::TVeltHint(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), FGraphic(std::make_unique<TBitmap>()) {
  RegisterVeltHintProperties();
  FFont->SetColor(clBlack);
  if (GetComponentState().Contains(csDesigning)) LoadDesignPicture(FGraphic.get());
  FGraphic->OnChange = [this](TObject* Sender) { GraphicChange(Sender); };
  if (!GetComponentState().Contains(csDesigning)) InstallHintWindow();
}

TVeltHint::~TVeltHint() {
  *FAlive = false;
  FFont.reset();
  FGraphic->OnChange = nullptr;
  FGraphic.reset();
}

void TVeltHint::Loaded() {
  // At design time the hint window stays the framework's; the loading
  // state still ends.
  TComponent::Loaded();
  if (GetComponentState().Contains(csDesigning)) return;
  InstallHintWindow();
}

void TVeltHint::ToggleShowHint() {
  // Turning the switch off and on again makes the application create its
  // hint window afresh from the current class.
  Application->SetShowHint(!Application->GetShowHint());
  Application->SetShowHint(!Application->GetShowHint());
}

void TVeltHint::InstallHintWindow() {
  HintWindowClass = &MakeHintWindow<TZodiHint>;
  ToggleShowHint();
  UpdateFont();
}

void TVeltHint::SetFont(TFont* Value) {
  FFont->Assign(Value);
  ToggleShowHint();
  UpdateFont();
}

void TVeltHint::Dispatch(TMessage& Message) {
  if (Message.Msg != CM_FONTCHANGED) return;
  ToggleShowHint();
  UpdateFont();
}

void TVeltHint::UpdateFont() {
  for (int I = 0; I < Application->GetComponentCount(); ++I)
    if (auto* Hint = dynamic_cast<TZodiHint*>(Application->GetComponent(I))) {
      Hint->GetCanvas()->GetFont()->Assign(FFont.get());
      return;
    }
}

void TVeltHint::SetGraphic(TBitmap* Value) { FGraphic->Assign(Value); }

void TVeltHint::GraphicChange(TObject*) {
  // An empty picture has no pixel to take the colour from.
  if (FGraphic->GetEmpty()) return;
  FGraphic->OnChange = nullptr;
  try {
    FGraphic->SetTransparentColor(FGraphic->GetCanvas()->GetPixel(0, 0));
    FGraphic->SetTransparent(true);
  } catch (...) {
    FGraphic->OnChange = [this](TObject* Sender) { GraphicChange(Sender); };
    throw;
  }
  FGraphic->OnChange = [this](TObject* Sender) { GraphicChange(Sender); };
}

}  // namespace velt
