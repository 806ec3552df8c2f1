// The byte streams that downloads, the cipher, hashing and the zip reader pass
// data through. One read or write moves a bounded chunk; nothing holds a whole
// file in memory.
#pragma once
#include <cstddef>

#include "qvpm/u/errors.h"

namespace fileman {

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to `capacity` bytes into `buffer` and stores the count in `got`.
  // The end of input is got == 0 with no error; an error may follow some bytes.
  virtual u::Error read(char* buffer, std::size_t capacity, std::size_t& got) = 0;
};

class ReadCloser : public Reader {
 public:
  // Releases what the reader holds; the first failure of doing so, if any.
  virtual u::Error close() = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all `size` bytes or returns the error that stopped it.
  virtual u::Error write(const char* data, std::size_t size) = 0;
};

}  // namespace fileman
