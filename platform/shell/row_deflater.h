#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace shell {

// A deflate encoder (RFC 1951) made for screenshots of a phone's screen, which are mostly flat
// colour: it looks for a repeat of the row above and of the pixel before, and codes the rest as
// literals with a Huffman code fitted to each block. It does far less work than a general
// encoder's hash chains, at a size close to their fastest level on such pictures.
//
// The image is handed over whole, as PNG rows (a filter byte, then the pixels) of `line` bytes
// each, so several encoders can each take a band of rows side by side: a band's matches may reach
// into the rows above it, which the decoder will already have produced.
class RowDeflater {
 public:
  // Encodes image[begin, end), both multiples of `line`, whose pixels are `pixelBytes` wide, as
  // raw deflate data. Unless `last`, the data ends byte-aligned on a non-final block, so the next
  // band's data can follow it; `last` ends the stream. Also takes the Adler-32 checksum of the
  // band's bytes, which a zlib stream needs.
  void encode(const unsigned char* image, std::size_t begin, std::size_t end, std::size_t line,
              std::size_t pixelBytes, bool last);

  const unsigned char* data() const { return out_.data(); }
  std::size_t size() const { return used_; }
  std::uint32_t adler() const { return adler_; }

 private:
  void literal(unsigned char byte);
  void match(std::size_t length, std::size_t distance);
  void repeat(std::size_t length, std::size_t distance);
  void flushBlock(bool final);
  void put(std::uint64_t bits, int count);
  void alignToByte();

  std::vector<std::uint32_t> tokens_;
  std::uint32_t litFreq_[286] = {};
  std::uint32_t distFreq_[30] = {};
  std::vector<unsigned char> out_;
  std::size_t used_ = 0;
  std::uint64_t bits_ = 0;
  int bitCount_ = 0;
  std::uint32_t adler_ = 1;
};

// The code lengths of a Huffman code for counts[0, n) (n at most 286), none longer than
// `maxBits`: 0 for an unused symbol, and a complete code when two or more are used.
void huffmanCodeLengths(const std::uint32_t* counts, int n, int maxBits, std::uint8_t* lengths);

}  // namespace shell
