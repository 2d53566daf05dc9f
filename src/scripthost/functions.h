// The script function library registered on every interpreter the plugin creates: string,
// number and duration helpers and access to the replacement lists and language strings.
#pragma once

#include "script/pascalc.h"

namespace corvina::scripthost {

// Registers the 22 functions on ACalc. GetListValue and GetLang use the Replaces and Lang of a
// TExtPasCalc; on another interpreter, or while those are unset, they behave as with no lists
// and no translations.
void RegisterPasCalcFunctions(script::TPasCalc& ACalc);

}  // namespace corvina::scripthost
