/*
 * Writes output through a C stream, to a named file or standard output. Open notes which file it
 * got. Close and Discard both end the stream, and Remove then deletes a failed or unwanted file if
 * the name still leads to it.
 */
#include "platform/system/output_file.h"

#include <cerrno>
#include <cstring>

namespace zanthor {

OutputFile::~OutputFile() {
  std::string ignored;
  Close(ignored);
}

bool OutputFile::Open(const std::string& name, std::string& error) {
  std::string ignored;
  Close(ignored);
  name_ = name;
  if (IsStandardOutputName(name)) {
    file_ = stdout;
    return true;
  }
  file_ = OpenFile(name, "wb");
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  // Asked after the open, which makes the file: before it, a new file would count as not existing
  // and Remove would leave it behind.
  identity_ = IdentityOf(name);
  return true;
}

std::string OutputFile::what() const {
  return IsStandardOutputName(name_) ? std::string("standard output") : name_;
}

bool OutputFile::Close(std::string& error) {
  if (!file_) return true;
  std::FILE* file = file_;
  // Cleared first, so that a later Close, Discard or the destructor does not end the stream twice.
  file_ = nullptr;
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  if (!ok) error = std::strerror(errno);
  if (file != stdout && std::fclose(file) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  if (!ok) Remove();
  return ok;
}

void OutputFile::Discard() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (file == stdout) {
    std::fflush(file);
    return;
  }
  std::fclose(file);
  Remove();
}

void OutputFile::Remove() {
  if (IsStandardOutputName(name_) || !identity_.exists) return;
  // Only the file that was opened: not one put in its place meanwhile.
  if (SameFile(IdentityOf(name_), identity_)) RemoveRegularFile(name_);
}

bool WriteOutputFile(const std::string& name, std::string_view bytes, std::string& error) {
  OutputFile out;
  if (!out.Open(name, error)) return false;
  // Empty bytes succeed: 0 written equals 0 asked.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
    error = std::strerror(errno);
    out.Discard();
    return false;
  }
  return out.Close(error);
}

}  // namespace zanthor
