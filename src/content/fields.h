// Sources, fields, units and formulas: what the configuration offers the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/xml.h"

namespace corvina::content {

enum TPostProcessTypeKind : uint8_t { ptFixCodepage = 1 };
using TPostProcessType = uint8_t;  // set of TPostProcessTypeKind

enum TFormulaType : uint8_t { ftSingle, ftTemplate, ftScript, ftList, ftUnits, ftError };

// A named MediaInfo parameter of one stream kind and stream.
class TSource {
 public:
  TSource(std::string ASourceName, std::string AMLFieldName)
      : FSourceName(std::move(ASourceName)), FMLFieldName(std::move(AMLFieldName)) {}

  std::string GetUTF8Value() const;
  void SetUTF8Value(const std::string& value);

  std::string FSourceName;   // UTF-8
  std::string FMLFieldName;  // UTF-8
  uint8_t FContext = 0;      // TMIStreamKind; 255 for a kind that does not exist
  int32_t FStreamID = 0;     // -1: all streams of the kind, joined
  std::u16string FValue;
  TPostProcessType FPostProcess = 0;
  // FSourceName as UTF-16, made once: the value pipeline needs it for every file.
  std::u16string Name16;
};

// One formula with its name: a field's own formula, or one of its units.
class TUFData {
 public:
  explicit TUFData(std::string AName) : FUFName(std::move(AName)) {}
  virtual ~TUFData() = default;

  std::string FUFName;
  std::string FFormula;
  std::string FCompiled;
  TFormulaType FFormulaType = ftSingle;
  std::string FParam;
  // Decoded once for evaluation: the formula and compiled form as UTF-16.
  std::u16string Formula16;
  std::u16string Compiled16;
};

class TField : public TUFData {
 public:
  TField(std::string AFieldName, int32_t AFieldType) : TUFData(std::move(AFieldName)), FFieldType(AFieldType) {}

  TUFData* AddUnit(std::string AUnitName);
  TUFData* GetFieldUnit(int32_t Index) const { return FUnits[static_cast<size_t>(Index)].get(); }
  int32_t UnitCount() const { return static_cast<int32_t>(FUnits.size()); }

  std::vector<std::unique_ptr<TUFData>> FUnits;
  int32_t FFieldType;
};

class TFieldHost {
 public:
  TSource* AddSource(std::string ASourceName, std::string AMLFieldName);
  TField* AddField(std::string AFieldName, int32_t AFieldType);
  TSource* GetSource(int32_t Index) const { return FSources[static_cast<size_t>(Index)].get(); }
  TField* GetField(int32_t Index) const { return FFields[static_cast<size_t>(Index)].get(); }
  int32_t SourceCount() const { return static_cast<int32_t>(FSources.size()); }
  int32_t FieldCount() const { return static_cast<int32_t>(FFields.size()); }

  std::vector<std::unique_ptr<TSource>> FSources;
  std::vector<std::unique_ptr<TField>> FFields;
};

// Reads the `sources` element (possibly empty) into host; false when the node was absent or the
// reading stopped at an invalid source.
bool ReadSources(config::XmlNode node, TFieldHost& host);

// Host field type of a coltype text (exact comparison).
int32_t FieldTypeFromName(const std::string& name);

}  // namespace corvina::content
