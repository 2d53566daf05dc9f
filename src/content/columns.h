// The `columns` node: fields with host types, units and formula kinds; script formulas
// compiled once.
#pragma once

#include <functional>
#include <string>

#include "config/xml.h"
#include "content/fields.h"
#include "script/pascalc.h"

namespace corvina::content {

using ListExistsFn = std::function<bool(const std::string& name)>;

// Reads the element (possibly empty) into host; script formulas are compiled with calc.
void ReadColumns(config::XmlNode node, TFieldHost& host, script::TPasCalc& calc, const ListExistsFn& listExists);

}  // namespace corvina::content
