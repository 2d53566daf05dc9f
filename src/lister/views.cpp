// The configured views.
#include "lister/views.h"

#include "config/options.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::lister {

// The same match form as the Formats option's, of the upper-cased list.
std::u16string NormalizeExtensions(std::u16string_view AAttribute) {
  return config::FormatsMatchForm(platform::UpperCaseUnicode(AAttribute));
}

// A view without a name or extensions attribute is still added, and the list isn't cleared first,
// so a second call on the same list would append the views again.
void ReadViews(config::XmlNode AViews, std::vector<std::unique_ptr<TViewData>>& ATemplates) {
  if (!AViews) return;
  for (config::XmlNode v = AViews.first_child(); v; v = v.next_sibling()) {
    if (!config::NameIs(v, "view")) continue;
    auto view = std::make_unique<TViewData>();
    view->FName = text::Utf8ToUtf16(config::ReadAttrText(v, "name", ""));
    view->Extensions = NormalizeExtensions(text::Utf8ToUtf16(config::ReadAttrText(v, "extensions", "")));
    view->Script = text::Utf8ToUtf16(config::FormulaText(v));
    ATemplates.push_back(std::move(view));
  }
}

// The pointer is to the view itself, not to a slot of the vector, so it survives later appends but
// not the removal of that view.
const TViewData* FindView(const std::vector<std::unique_ptr<TViewData>>& ATemplates, std::u16string_view AName) {
  for (const auto& v : ATemplates)
    if (text::EqualsIgnoreAsciiCase(v->FName, AName)) return v.get();
  return nullptr;
}

int32_t FindViewID(const std::vector<std::unique_ptr<TViewData>>& ATemplates, std::u16string_view AName) {
  const TViewData* v = FindView(ATemplates, AName);
  return v != nullptr ? v->MenuID : -1;
}

// Until the menu gives out identifiers every view read here has 0, so an AID of 0 would return the
// first one's script.
std::u16string GetViewScript(const std::vector<std::unique_ptr<TViewData>>& ATemplates, int32_t AID) {
  for (const auto& v : ATemplates)
    if (v->MenuID == AID) return v->Script;
  return kNoViewScript;
}

const TViewData* ViewForExtension(const std::vector<std::unique_ptr<TViewData>>& ATemplates,
                                  std::u16string_view AExt) {
  // An empty text is found at position 0 of any string, so the first view would match a file
  // without extension.
  if (AExt.empty()) return nullptr;
  // Case-sensitive: ".MP4" is found at 5 in ".MKV|.MP4|", ".mp4" is not.
  for (const auto& v : ATemplates)
    if (v->Extensions.find(AExt) != std::u16string::npos) return v.get();
  return nullptr;
}

}  // namespace corvina::lister
