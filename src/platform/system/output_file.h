// A file a run writes for whoever started it: the trace, the key log, a screenshot. "-" is
// standard output, for each of them alike. When anything written does not reach the file,
// the file is removed again, so that a failed run leaves no empty or cut-off file behind;
// only the regular file that was opened goes, by the name it was opened by (standard output,
// a device such as /dev/full, a pipe, or a file reached through a link stay).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/system/files.h"

namespace zanthor {

// The name that means standard output.
inline bool IsStandardOutputName(std::string_view name) {
  return name == "-";
}

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // closes it as Close does, without a word
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for writing from its start; false with the reason.
  bool Open(const std::string& name, std::string& error);
  std::FILE* file() const { return file_; }
  const std::string& name() const { return name_; }
  // The name for a message: the file's, or "standard output".
  std::string what() const;

  // Flushes and closes it; false, with the reason, when anything written did not reach it
  // (the file is then removed).
  bool Close(std::string& error);
  // Closes it and removes what was made of it: the run did not do what was asked.
  void Discard();

 private:
  void Remove();

  std::FILE* file_ = nullptr;
  std::string name_;
  FileIdentity identity_;  // of the file as it was opened
};

// Writes `bytes` whole to the output `name` ("-": standard output); false with the reason,
// and then no file of the name is left by it.
bool WriteOutputFile(const std::string& name, std::string_view bytes, std::string& error);

}  // namespace zanthor
