// Configured MediaInfo options.
#include "media/library_options.h"

#include "config/options.h"
#include "platform/text.h"

namespace corvina::media {

// Each configured entry yields one record in the result, in the same order, whether it was passed
// or skipped.
std::vector<TAppliedOption> ApplyConfiguredOptions(TMediaLibrary& ALibrary) {
  std::vector<TAppliedOption> done;
  std::vector<std::pair<std::u16string, std::u16string>> perInstance;
  for (const auto& [name, value] : config::Options().MediaInfoOptions) {
    TAppliedOption a{name, value, {}, false};
    if (name.empty()) {
      config::DetailLog(u"MediaInfo option without a name ignored (value \"" + value + u"\")");
    } else if (text::EqualsIgnoreAsciiCase(name, u"Cover_Data")) {
      config::DetailLog(u"MediaInfo option Cover_Data ignored: the lister sets it for its pictures");
    } else {
      a.Passed = true;
      a.Answer = ALibrary.Option(name, value);
      config::DetailLog(u"MediaInfo option " + name + u"=" + value + u": " +
                        (a.Answer.empty() ? std::u16string(u"accepted") : a.Answer));
      // Option above reached only the calling thread's instance, so these pairs are kept for later
      // ones, whatever the library answered; case is ignored, so "file_x" counts too.
      if (name.size() >= 5 && text::EqualsIgnoreAsciiCase(name.substr(0, 5), u"File_"))
        perInstance.emplace_back(name, value);
    }
    done.push_back(std::move(a));
  }
  // Replaces the whole earlier list, even with an empty one; instances that other threads already
  // have stay as they are.
  ALibrary.SetNewInstanceOptions(std::move(perInstance));
  return done;
}

}  // namespace corvina::media
