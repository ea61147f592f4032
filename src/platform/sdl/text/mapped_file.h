// A font file mapped into memory: FreeType reads its tables straight from the pages,
// where reading it through a file stream costs a seek and a read for every table and
// glyph (thousands of system calls at start-up for the four faces). Each system maps it
// its own way (mapped_file_posix.cpp, mapped_file_windows.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace zanthor {

class MappedFile {
 public:
  // Maps the whole file (a UTF-8 name), read-only; data() is null when it cannot be mapped
  // (missing, empty, 1 GB or more), and the file is then read as a stream instead.
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const std::string& path() const { return path_; }
  const void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  std::string path_;
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zanthor
