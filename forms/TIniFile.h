// TIniFile: an INI file through the platform's profile functions (platform/Profile.h):
// names without regard to ASCII case, values trimmed, a missing key gives the default,
// every write goes to the file at once (through a temporary file renamed over it).
//
// ReadInteger takes decimal numbers with a sign and hexadecimal ones written "$1F" or
// "0x1F"; anything else gives the default. Booleans are written "1" and "0" and read as
// integers (non-zero is true).
#pragma once

#include <string>

#include "forms/TComponent.h"
#include "forms/TStringList.h"

class TIniFile : public TObject {
 public:
  // The file in Windows or native spelling.
  explicit TIniFile(const std::string &fileName) : fileName_(fileName) {}

  const std::string &FileName() const { return fileName_; }

  std::string ReadString(const std::string &section, const std::string &ident, const std::string &defaultValue);
  int ReadInteger(const std::string &section, const std::string &ident, int defaultValue);
  bool ReadBool(const std::string &section, const std::string &ident, bool defaultValue);
  // False when the file could not be written.
  bool WriteString(const std::string &section, const std::string &ident, const std::string &value);
  bool WriteInteger(const std::string &section, const std::string &ident, int value);
  bool WriteBool(const std::string &section, const std::string &ident, bool value);

  // The keys of a section, the section names, the "key=value" lines of a section.
  void ReadSection(const std::string &section, TStrings *strings);
  void ReadSections(TStrings *strings);
  void ReadSectionValues(const std::string &section, TStrings *strings);
  bool EraseSection(const std::string &section);
  bool DeleteKey(const std::string &section, const std::string &ident);
  bool SectionExists(const std::string &section);
  bool ValueExists(const std::string &section, const std::string &ident);
  // Writes go to the file at once; nothing is left to write.
  void UpdateFile() {}

 private:
  std::string fileName_;
};
