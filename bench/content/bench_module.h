// The module as the content benchmarks load it: a temporary plugin folder holding a copy of the
// built module (CORVINA_BENCH_MODULE) and a configuration, loaded and started as a host does.
// The module is unloaded and the folder removed with it.
#pragma once

#include <stdexcept>
#include <string>

#include "modulehost/module_host.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace corvina::bench {

struct BenchModule {
  std::u16string dir;  // ends with the path delimiter
  modulehost::TModuleHost host;

  explicit BenchModule(const std::string& config) {
    dir = platform::CreateTempDirectory(u"corvina-bench-").value() + platform::kPathDelimiter;
    platform::WriteFileBytes(dir + u"Corvina.xml", config);
    std::u16string module = dir + u"Corvina.wdx";
    platform::CopyFileNoOverwrite(text::U16(CORVINA_BENCH_MODULE), module);
    std::string error;
    if (!host.LoadContentPlugin(module, error)) throw std::runtime_error(error);
    host.SetDefaultParams();
  }
  ~BenchModule() {
    host.Unload();
    platform::RemoveTree(dir.substr(0, dir.size() - 1));
  }
  BenchModule(const BenchModule&) = delete;
  BenchModule& operator=(const BenchModule&) = delete;
};

}  // namespace corvina::bench
