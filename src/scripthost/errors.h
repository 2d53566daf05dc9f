// Errors that the configuration readers of this layer let escape to their callers.
// The readers stop at the first one; whatever they had read before it stays in place, and the
// caller's set-up sequence decides what happens next.
#pragma once

#include <stdexcept>
#include <string>

namespace corvina::scripthost {

// A dictionary was given a key it already holds (two entries of one replacement list with the
// same key, two function libraries of one name).
class EListError : public std::runtime_error {
 public:
  EListError() : std::runtime_error("Duplicates not allowed") {}
};

// A file that exists could not be opened or read.
class EFOpenError : public std::runtime_error {
 public:
  explicit EFOpenError(const std::u16string& AFileName);
  const std::u16string& FileName() const { return FFileName; }

 private:
  std::u16string FFileName;
};

}  // namespace corvina::scripthost
