// The configured views: the `views` node of `listeroptions`, and the lookups by name and by
// command identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/xml.h"
#include "lister/report.h"

namespace corvina::lister {

inline constexpr const char16_t* kNoViewScript = u"Error loading script";

// "mkv,mp4" gives ".MKV|.MP4|"; nothing is trimmed, and no attribute gives ".|".
std::u16string NormalizeExtensions(std::u16string_view AAttribute);
// Appends every `view` child of AViews (any case of the name) in document order, with MenuID 0:
// the identifiers are given when the View mode menu is built.
void ReadViews(config::XmlNode AViews, std::vector<std::unique_ptr<TViewData>>& ATemplates);
int32_t FindViewID(const std::vector<std::unique_ptr<TViewData>>& ATemplates, std::u16string_view AName);
// The first view whose FName equals AName ignoring the case of A to Z; null when there is none.
const TViewData* FindView(const std::vector<std::unique_ptr<TViewData>>& ATemplates, std::u16string_view AName);
std::u16string GetViewScript(const std::vector<std::unique_ptr<TViewData>>& ATemplates, int32_t AID);
// The first view whose Extensions contain AExt (".MKV"); null when none does.
const TViewData* ViewForExtension(const std::vector<std::unique_ptr<TViewData>>& ATemplates,
                                  std::u16string_view AExt);

}  // namespace corvina::lister
