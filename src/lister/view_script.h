// The interpreter of one view run and the lister's twelve script functions, through which a
// view reads the file's MediaInfo values and appends the report's lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scripthost/extcalc.h"

namespace corvina::lister {

class TReport;

class TPasCalcH : public scripthost::TExtPasCalc {
 public:
  TReport* Handles = nullptr;  // the report the script builds; not owned
  std::u16string FixCPFields;  // upper-cased parameter names of FixCodepage, each followed by "|"
};

// Registers LineAddText, LineAddField, LineAddHeader, LineAddCover, Get, GetID, GetName,
// GetUnit, GetCount, DisplayOption, MediaInfoOption and FixCodepage, in that order, each bound to
// what it works on: ACalc's report (Handles, which must be set and outlive the registration), its
// library and language, and ACalc's own FixCPFields.
void RegisterListerFunctions(TPasCalcH& ACalc);

// Param of Get, GetName and GetUnit: an index when the trimmed text reads completely as a decimal
// number (truncated toward zero); any other text, and -1, is a name (nullopt).
std::optional<int32_t> ParamIndex(const std::u16string& AText);

}  // namespace corvina::lister
