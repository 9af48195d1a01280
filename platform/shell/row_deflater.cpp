#include "platform/shell/row_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace shell {
namespace {

constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMaxDistance = 32768;
// Shorter repeats cost about as much as their literals and only lengthen the token list.
constexpr std::size_t kMinMatch = 5;
// Tokens per block: enough for the Huffman code to fit the block, few enough to stay in cache.
constexpr std::size_t kBlockTokens = 1 << 15;
constexpr int kEndOfBlock = 256;

// A token is a literal byte (below 256) or a match: its length in the low 9 bits, its distance
// above them.
constexpr std::uint32_t matchToken(std::size_t length, std::size_t distance) {
  return static_cast<std::uint32_t>(length | distance << 9);
}

struct LengthCodes {
  // Indexed by length - 3.
  std::array<std::uint16_t, 256> symbol{};
  std::array<std::uint8_t, 256> extraBits{};
  std::array<std::uint16_t, 256> extraValue{};
  LengthCodes() {
    for (unsigned v = 0; v < 256; ++v) {
      if (v < 8) {
        symbol[v] = static_cast<std::uint16_t>(257 + v);
      } else if (v == 255) {
        symbol[v] = 285;
      } else {
        const int top = 31 - __builtin_clz(v);  // 3 ... 7
        const unsigned sub = (v >> (top - 2)) & 3;
        symbol[v] = static_cast<std::uint16_t>(257 + 4 * (top - 1) + sub);
        extraBits[v] = static_cast<std::uint8_t>(top - 2);
        extraValue[v] = static_cast<std::uint16_t>(v - ((4 | sub) << (top - 2)));
      }
    }
  }
};

const LengthCodes& lengthCodes() {
  static const LengthCodes codes;
  return codes;
}

struct DistanceCode {
  int symbol;
  int extraBits;
  unsigned extraValue;
};

DistanceCode distanceCode(std::size_t distance) {
  const auto v = static_cast<unsigned>(distance - 1);
  if (v < 4) return {static_cast<int>(v), 0, 0};
  const int top = 31 - __builtin_clz(v);
  const unsigned half = (v >> (top - 1)) & 1;
  return {2 * top + static_cast<int>(half), top - 1, v - ((2 | half) << (top - 1))};
}

// How many bytes from a and b agree, up to `limit`.
std::size_t matchLength(const unsigned char* a, const unsigned char* b, std::size_t limit) {
  std::size_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

// Where the best code is too deep, the counts are halved (keeping every used symbol) until it
// fits: the blocks here rarely need it, and it always ends, at worst with equal counts and a
// balanced code.
void huffmanCodeLengths(const std::uint32_t* freq, int n, int maxBits, std::uint8_t* lengths) {
  std::array<std::uint32_t, 286> f{};
  std::copy_n(freq, n, f.begin());
  std::fill_n(lengths, n, 0);
  for (;;) {
    // Leaves sorted by count, then a second queue of merged nodes, which come out sorted too.
    std::array<std::pair<std::uint32_t, int>, 286> leaves;
    int used = 0;
    for (int s = 0; s < n; ++s)
      if (f[static_cast<std::size_t>(s)] > 0)
        leaves[static_cast<std::size_t>(used++)] = {f[static_cast<std::size_t>(s)], s};
    if (used == 0) return;
    if (used == 1) {
      lengths[leaves[0].second] = 1;
      return;
    }
    std::sort(leaves.begin(), leaves.begin() + used);
    // Nodes 0 ... used-1 are the leaves, the merged ones follow; parent[] links them upwards.
    std::array<std::uint64_t, 2 * 286> weight{};
    std::array<int, 2 * 286> parent{};
    for (int i = 0; i < used; ++i)
      weight[static_cast<std::size_t>(i)] = leaves[static_cast<std::size_t>(i)].first;
    int nextLeaf = 0, nextMerged = used, made = used;
    auto takeLightest = [&] {
      if (nextLeaf < used &&
          (nextMerged >= made || weight[static_cast<std::size_t>(nextLeaf)] <=
                                     weight[static_cast<std::size_t>(nextMerged)]))
        return nextLeaf++;
      return nextMerged++;
    };
    while (made < 2 * used - 1) {
      const int a = takeLightest();
      const int b = takeLightest();
      weight[static_cast<std::size_t>(made)] =
          weight[static_cast<std::size_t>(a)] + weight[static_cast<std::size_t>(b)];
      parent[static_cast<std::size_t>(a)] = made;
      parent[static_cast<std::size_t>(b)] = made;
      ++made;
    }
    // Depths from the root (the last node) down: a parent always comes after its children.
    std::array<int, 2 * 286> depth{};
    depth[static_cast<std::size_t>(made - 1)] = 0;
    int deepest = 0;
    for (int i = made - 2; i >= 0; --i) {
      depth[static_cast<std::size_t>(i)] =
          depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;
      if (i < used) deepest = std::max(deepest, depth[static_cast<std::size_t>(i)]);
    }
    if (deepest <= maxBits) {
      for (int i = 0; i < used; ++i)
        lengths[leaves[static_cast<std::size_t>(i)].second] =
            static_cast<std::uint8_t>(depth[static_cast<std::size_t>(i)]);
      return;
    }
    for (int s = 0; s < n; ++s)
      if (f[static_cast<std::size_t>(s)] > 0)
        f[static_cast<std::size_t>(s)] = (f[static_cast<std::size_t>(s)] + 1) / 2;
  }
}

namespace {

// The canonical codes for the lengths, bit-reversed, since deflate sends codes from their top
// bit but packs bits from the bottom of each byte.
void canonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  std::array<int, 16> count{};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::array<int, 16> next{};
  int code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[static_cast<std::size_t>(bits - 1)]) << 1;
    next[static_cast<std::size_t>(bits)] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    unsigned c = static_cast<unsigned>(next[static_cast<std::size_t>(len)]++);
    unsigned reversed = 0;
    for (int i = 0; i < len; ++i, c >>= 1) reversed = (reversed << 1) | (c & 1);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// A code needs two symbols to be complete, which every decoder accepts.
void keepTwoSymbols(std::uint32_t* freq, int n) {
  int used = 0;
  for (int s = 0; s < n; ++s) used += freq[s] > 0;
  for (int s = 0; used < 2 && s < n; ++s)
    if (freq[s] == 0) {
      freq[s] = 1;
      ++used;
    }
}

}  // namespace

void RowDeflater::put(std::uint64_t bits, int count) {
  bits_ |= bits << bitCount_;
  bitCount_ += count;
  if (bitCount_ >= 32) {
    const auto word = static_cast<std::uint32_t>(bits_);
    unsigned char bytes[4] = {
        static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
    if (used_ + 4 > out_.size()) out_.resize(std::max<std::size_t>(out_.size() * 2, 1 << 16));
    std::memcpy(out_.data() + used_, bytes, 4);
    used_ += 4;
    bits_ >>= 32;
    bitCount_ -= 32;
  }
}

void RowDeflater::alignToByte() {
  const int pad = (8 - bitCount_ % 8) % 8;
  if (pad > 0) put(0, pad);
  while (bitCount_ > 0) {
    if (used_ + 1 > out_.size()) out_.resize(std::max<std::size_t>(out_.size() * 2, 1 << 16));
    out_[used_++] = static_cast<unsigned char>(bits_);
    bits_ >>= 8;
    bitCount_ -= 8;
  }
  bitCount_ = 0;
  bits_ = 0;
}

void RowDeflater::literal(unsigned char byte) {
  tokens_.push_back(byte);
  ++litFreq_[byte];
  if (tokens_.size() >= kBlockTokens) flushBlock(false);
}

void RowDeflater::match(std::size_t length, std::size_t distance) {
  tokens_.push_back(matchToken(length, distance));
  ++litFreq_[lengthCodes().symbol[length - 3]];
  ++distFreq_[distanceCode(distance).symbol];
  if (tokens_.size() >= kBlockTokens) flushBlock(false);
}

// `length` bytes that repeat those `distance` back, in matches of at most 258 bytes.
void RowDeflater::repeat(std::size_t length, std::size_t distance) {
  while (length >= 3) {
    std::size_t take = std::min(length, kMaxMatch);
    // Never leave a tail too short to be a match of its own.
    if (length > take && length - take < 3) take = length - 3;
    match(take, distance);
    length -= take;
  }
}

void RowDeflater::flushBlock(bool final) {
  if (tokens_.empty() && !final) return;
  ++litFreq_[kEndOfBlock];
  keepTwoSymbols(litFreq_, 286);
  keepTwoSymbols(distFreq_, 30);
  std::uint8_t litLengths[286];
  std::uint8_t distLengths[30];
  huffmanCodeLengths(litFreq_, 286, 15, litLengths);
  huffmanCodeLengths(distFreq_, 30, 15, distLengths);
  std::uint16_t litCodes[286];
  std::uint16_t distCodes[30];
  canonicalCodes(litLengths, 286, litCodes);
  canonicalCodes(distLengths, 30, distCodes);

  int litCount = 286;
  while (litCount > 257 && litLengths[litCount - 1] == 0) --litCount;
  int distCount = 30;
  while (distCount > 1 && distLengths[distCount - 1] == 0) --distCount;

  // Both code length lists as one sequence, run-length coded with symbols 16, 17 and 18.
  std::uint8_t all[286 + 30];
  std::copy_n(litLengths, litCount, all);
  std::copy_n(distLengths, distCount, all + litCount);
  const int total = litCount + distCount;
  std::pair<std::uint8_t, std::uint8_t> runs[286 + 30];  // symbol, extra bits' value
  int runCount = 0;
  std::uint32_t clFreq[19] = {};
  for (int i = 0; i < total;) {
    const std::uint8_t value = all[i];
    int run = 1;
    while (i + run < total && all[i + run] == value) ++run;
    i += run;
    if (value == 0) {
      while (run >= 11) {
        const int take = std::min(run, 138);
        runs[runCount++] = {18, static_cast<std::uint8_t>(take - 11)};
        run -= take;
      }
      if (run >= 3) {
        runs[runCount++] = {17, static_cast<std::uint8_t>(run - 3)};
        run = 0;
      }
    } else {
      runs[runCount++] = {value, 0};
      --run;
      while (run >= 3) {
        const int take = std::min(run, 6);
        runs[runCount++] = {16, static_cast<std::uint8_t>(take - 3)};
        run -= take;
      }
    }
    while (run-- > 0) runs[runCount++] = {value, 0};
  }
  for (int r = 0; r < runCount; ++r) ++clFreq[runs[r].first];
  keepTwoSymbols(clFreq, 19);
  std::uint8_t clLengths[19];
  std::uint16_t clCodes[19];
  huffmanCodeLengths(clFreq, 19, 7, clLengths);
  canonicalCodes(clLengths, 19, clCodes);
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                     11, 4,  12, 3, 13, 2, 14, 1, 15};
  int clCount = 19;
  while (clCount > 4 && clLengths[kOrder[clCount - 1]] == 0) --clCount;

  put(final ? 1 : 0, 1);
  put(2, 2);  // dynamic Huffman codes
  put(static_cast<std::uint64_t>(litCount - 257), 5);
  put(static_cast<std::uint64_t>(distCount - 1), 5);
  put(static_cast<std::uint64_t>(clCount - 4), 4);
  for (int i = 0; i < clCount; ++i) put(clLengths[kOrder[i]], 3);
  static constexpr int kRunExtraBits[3] = {2, 3, 7};
  for (int r = 0; r < runCount; ++r) {
    const int symbol = runs[r].first;
    put(clCodes[symbol], clLengths[symbol]);
    if (symbol >= 16) put(runs[r].second, kRunExtraBits[symbol - 16]);
  }

  const LengthCodes& lengths = lengthCodes();
  for (const std::uint32_t token : tokens_) {
    if (token < 256) {
      put(litCodes[token], litLengths[token]);
      continue;
    }
    const std::size_t v = (token & 511) - 3;
    const int symbol = lengths.symbol[v];
    put(litCodes[symbol], litLengths[symbol]);
    if (lengths.extraBits[v] > 0) put(lengths.extraValue[v], lengths.extraBits[v]);
    const DistanceCode d = distanceCode(token >> 9);
    put(distCodes[d.symbol], distLengths[d.symbol]);
    if (d.extraBits > 0) put(d.extraValue, d.extraBits);
  }
  put(litCodes[kEndOfBlock], litLengths[kEndOfBlock]);

  tokens_.clear();
  std::fill(std::begin(litFreq_), std::end(litFreq_), 0);
  std::fill(std::begin(distFreq_), std::end(distFreq_), 0);
}

void RowDeflater::encode(const unsigned char* image, std::size_t begin, std::size_t end,
                         std::size_t line, std::size_t pixelBytes, bool last) {
  used_ = 0;
  bits_ = 0;
  bitCount_ = 0;
  tokens_.clear();
  std::fill(std::begin(litFreq_), std::end(litFreq_), 0);
  std::fill(std::begin(distFreq_), std::end(distFreq_), 0);
  if (out_.empty()) out_.resize(1 << 16);

  const bool rowsReachable = line > 0 && line <= kMaxDistance;
  uLong sum = 1;
  uLong rowSum = 1;
  bool rowSumKnown = false;
  for (std::size_t row = begin; row < end; row += line) {
    const unsigned char* here = image + row;
    // A row like the one above is one long repeat, and has that row's checksum.
    if (row >= line && rowsReachable && std::memcmp(here, here - line, line) == 0) {
      repeat(line, line);
      if (!rowSumKnown) rowSum = adler32(1, here, static_cast<uInt>(line));
    } else {
      rowSum = adler32(1, here, static_cast<uInt>(line));
      // Matches stop at the row's end, so each row starts fresh and can be found whole.
      for (std::size_t p = row; p < row + line;) {
        const std::size_t limit = std::min(kMaxMatch, row + line - p);
        std::size_t best = 0;
        std::size_t distance = 0;
        if (rowsReachable && p >= line) {
          best = matchLength(image + p, image + p - line, limit);
          distance = line;
        }
        if (best < limit && p >= pixelBytes) {
          const std::size_t along = matchLength(image + p, image + p - pixelBytes, limit);
          if (along > best) {
            best = along;
            distance = pixelBytes;
          }
        }
        if (best >= kMinMatch) {
          match(best, distance);
          p += best;
        } else {
          literal(image[p]);
          ++p;
        }
      }
    }
    rowSumKnown = true;
    sum = adler32_combine(sum, rowSum, static_cast<z_off_t>(line));
  }
  adler_ = static_cast<std::uint32_t>(sum);

  if (last) {
    flushBlock(true);
    alignToByte();
    return;
  }
  flushBlock(false);
  // An empty stored block brings the data to a byte boundary without ending the stream.
  put(0, 3);
  alignToByte();
  const unsigned char empty[4] = {0x00, 0x00, 0xFF, 0xFF};
  if (used_ + 4 > out_.size()) out_.resize(out_.size() * 2);
  std::memcpy(out_.data() + used_, empty, 4);
  used_ += 4;
}

}  // namespace shell
