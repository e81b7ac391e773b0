#include "controls/Velt_Hint.h"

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

}  // namespace

TVeltHint::TVeltHint(TComponent* AOwner)
    : TComponent(AOwner), FFont(std::make_unique<TFont>()), FGraphic(std::make_unique<TBitmap>()) {
  FFont->SetColor(clBlack);
  if (GetComponentState().Contains(csDesigning)) LoadDesignPicture(FGraphic.get());
  FGraphic->OnChange = [this](TObject* Sender) { GraphicChange(Sender); };
  if (!GetComponentState().Contains(csDesigning)) InstallHintWindow();
}

TVeltHint::~TVeltHint() {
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
