// One 512-byte page of a CDX tree: compact leaves (bit-packed record numbers,
// duplicate and trailing counts, key bytes packed from the end) and interior
// nodes (full keys, big-endian record numbers and child offsets).
#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "xbase/cdx.h"
#include "xbase/error.h"

namespace xbase {
namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[0]) << 24;
}
void put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF; }
void putBe32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[3 - i] = (v >> (8 * i)) & 0xFF; }

int bitsFor(uint32_t v) {
  int b = 0;
  while (v) { ++b; v >>= 1; }
  return b;
}

struct LeafParams {
  int bits, nb, recBits;
};

LeafParams leafParams(int keyLength, uint32_t maxRecno) {
  LeafParams p;
  p.bits = bitsFor(static_cast<uint32_t>(keyLength));
  p.nb = p.bits <= 8 ? 3 : p.bits <= 12 ? 4 : 5;
  p.recBits = 8 * p.nb - 2 * p.bits;
  while (p.recBits < 32 && (maxRecno >> p.recBits) != 0) {
    ++p.nb;
    p.recBits += 8;
  }
  // The record number's field is 32 bits at most (its mask takes four bytes):
  // the bits a short key's entries gain past that widen the counts' fields.
  if (p.recBits > 32) {
    p.bits += (p.recBits - 32) / 2;
    p.recBits = 32;
  }
  return p;
}

// Trailing fill bytes of a key, then the bytes shared with the previous key.
uint64_t load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void compress(std::string_view key, std::string_view prev, char fill, int& dup, int& trail) {
  // Eight bytes at a time first: this runs for every entry of every page written.
  const char* k = key.data();
  int n = static_cast<int>(key.size());
  const uint64_t fills = 0x0101010101010101ULL * static_cast<uint8_t>(fill);
  trail = 0;
  while (trail + 8 <= n && load8(k + n - trail - 8) == fills) trail += 8;
  while (trail < n && k[n - 1 - trail] == fill) ++trail;
  dup = 0;
  int cap = std::min(n - trail, static_cast<int>(prev.size()));
  const char* p = prev.data();
  while (dup + 8 <= cap && load8(k + dup) == load8(p + dup)) dup += 8;
  while (dup < cap && k[dup] == p[dup]) ++dup;
}

}  // namespace

namespace {

uint64_t load8le(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

struct LeafLayout {
  int n, kl, nb, recBits, dupBits;
  uint32_t recMask;
  int dupMask, trailMask;
  uint8_t fill;
};

struct LeafResult {
  int pos = 512;
  bool tight = true;
  uint32_t maxRec = 0;
};

// The entries of a leaf into keys and recnos. pg is the page with at least
// 32 readable bytes either side of it; out has room for 32 bytes past the
// last key. Chunks: 16-byte pieces a key is built of (1 or 2), 0 for keys
// too long for them, copied byte run by byte run.
template <int Chunks, typename Bad>
LeafResult leafEntries(const uint8_t* pg, const LeafLayout& l, uint8_t* out, uint32_t* recnos, Bad&& bad) {
  LeafResult r;
  const int kl = l.kl, nb = l.nb, floor = 24 + l.n * nb;
  const uint64_t entryMask = nb >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * nb)) - 1;
  const int trailShift = l.recBits + l.dupBits;
  int pos = 512;
  bool tight = true;
  uint32_t maxRec = 0;
#ifdef __SSE2__
  [[maybe_unused]] const __m128i fills = _mm_set1_epi8(static_cast<char>(l.fill));
  [[maybe_unused]] const __m128i iota[2] = {
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
      _mm_setr_epi8(16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31)};
  [[maybe_unused]] __m128i prev[2] = {fills, fills};
#endif
  for (int i = 0; i < l.n; ++i) {
    // Past the entries lie key bytes or the padding: the whole word is readable.
    const uint64_t v = load8le(pg + 24 + i * nb) & entryMask;
    const uint32_t rec = static_cast<uint32_t>(v) & l.recMask;
    const int dup = static_cast<int>(v >> l.recBits) & l.dupMask;
    const int trail = static_cast<int>(v >> trailShift) & l.trailMask;
    const int fresh = kl - dup - trail;
    if (fresh < 0 || (i == 0 && dup != 0)) bad("leaf entry " + std::to_string(i) + " counts");
    pos -= fresh;
    if (pos < floor) bad("leaf key bytes overlap the entries");
    const int kept = kl - trail;
    uint8_t* k = out + static_cast<size_t>(i) * kl;
    if constexpr (Chunks > 0) {
#ifdef __SSE2__
      // Byte j of the key: the previous key's below dup, the page's below
      // kept (read so that page[pos] lands on byte dup), the fill above.
      const __m128i d = _mm_set1_epi8(static_cast<char>(dup)), kp = _mm_set1_epi8(static_cast<char>(kept));
      const uint8_t* src = pg + pos - dup;
      for (int c = 0; c < Chunks; ++c) {
        const __m128i page = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * c));
        const __m128i shared = _mm_cmpgt_epi8(d, iota[c]), stored = _mm_cmpgt_epi8(kp, iota[c]);
        const __m128i own = _mm_or_si128(_mm_and_si128(stored, page), _mm_andnot_si128(stored, fills));
        const __m128i key = _mm_or_si128(_mm_and_si128(shared, prev[c]), _mm_andnot_si128(shared, own));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(k + 16 * c), key);
        prev[c] = key;
      }
#endif
    } else {
      if (dup) std::memcpy(k, k - kl, dup);
      std::memcpy(k + dup, pg + pos, fresh);
      std::memset(k + kept, l.fill, trail);
    }
    if (tight)
      tight = (trail == kl || k[kept - 1] != l.fill) && (i == 0 || dup == kept || k[dup] != k[dup - kl]);
    recnos[i] = rec;
    maxRec = std::max(maxRec, rec);
  }
  r.pos = pos;
  r.tight = tight;
  r.maxRec = maxRec;
  return r;
}

}  // namespace

void CdxNode::decode(const uint8_t* page, int kl, char fillByte, const std::string& name) {
  auto bad = [&](const std::string& what) {
    keys.clear();
    recnos.clear();
    children.clear();
    throw Error(kIndexCorrupt, "Index file " + name + " is corrupt: " + what);
  };
  keyLength = kl;
  fill = fillByte;
  attr = le16(page);
  int n = le16(page + 2);
  left = le32(page + 4);
  right = le32(page + 8);
  cost_ = -1;
  clean_ = 0;
  if (attr > 3) bad("node attribute " + std::to_string(attr));
  if (kl < 1 || kl > 240) bad("key length " + std::to_string(kl));
  if (!leaf()) {
    if (n > interiorCapacity(kl)) bad("interior node holds " + std::to_string(n) + " keys");
    keys.resize(static_cast<size_t>(n) * kl);
    recnos.resize(n);
    children.resize(n);
    for (int i = 0; i < n; ++i) {
      const uint8_t* e = page + 12 + i * (kl + 8);
      std::memcpy(keys.data() + static_cast<size_t>(i) * kl, e, kl);
      recnos[i] = be32(e + kl);
      children[i] = be32(e + kl + 4);
    }
    return;
  }
  children.clear();
  LeafLayout l;
  l.n = n;
  l.kl = kl;
  l.recMask = le32(page + 14);
  l.dupMask = page[18];
  l.trailMask = page[19];
  l.recBits = page[20];
  l.dupBits = page[21];
  const int trailBits = page[22];
  l.nb = page[23];
  l.fill = static_cast<uint8_t>(fill);
  if (l.nb < 1 || l.nb > 8 || l.recBits > 32 || l.dupBits > 8 || trailBits > 8 ||
      l.recBits + l.dupBits + trailBits > l.nb * 8)
    bad("leaf node layout " + std::to_string(l.recBits) + "/" + std::to_string(l.dupBits) + "/" +
        std::to_string(trailBits) + "/" + std::to_string(l.nb));
  if (24 + n * l.nb > 512) bad("leaf node holds " + std::to_string(n) + " keys");
  // Room for whole-chunk stores past the last key; the size is set right below.
  keys.resize(static_cast<size_t>(n) * kl + 32);
  recnos.resize(n);
  alignas(16) uint8_t padded[32 + 512 + 32];
  std::memset(padded, 0, 32);
  std::memcpy(padded + 32, page, 512);
  std::memset(padded + 32 + 512, 0, 32);
  const uint8_t* pg = padded + 32;
  // What the keys cost as stored is what fits() would work out, when every
  // entry shares and trims as much as it can (as pages this engine writes do).
  LeafResult r;
#ifdef __SSE2__
  if (kl <= 16)
    r = leafEntries<1>(pg, l, keys.data(), recnos.data(), bad);
  else if (kl <= 32)
    r = leafEntries<2>(pg, l, keys.data(), recnos.data(), bad);
  else
#endif
    r = leafEntries<0>(pg, l, keys.data(), recnos.data(), bad);
  keys.resize(static_cast<size_t>(n) * kl);
  if (r.tight) {
    cost_ = 512 - r.pos;
    maxRec_ = r.maxRec;
  }
}

int CdxNode::entryCost(int i, int prev) const {
  int dup, trail;
  if (prev == i - 1)
    entryCounts(i, dup, trail);
  else
    compress(key(i), prev >= 0 ? key(prev) : std::string_view(), fill, dup, trail);
  return keyLength - dup - trail;
}

void CdxNode::entryCounts(int i, int& dup, int& trail) const {
  if (image_ && i < clean_) {  // as the page holds them
    const uint8_t* page = image_.get();
    const int recBits = page[20], dupBits = page[21], nb = page[23];
    uint64_t v = 0;
    for (int b = nb - 1; b >= 0; --b) v = v << 8 | page[24 + i * nb + b];
    dup = static_cast<int>(v >> recBits) & ((1 << dupBits) - 1);
    trail = static_cast<int>(v >> (recBits + dupBits)) & ((1 << page[22]) - 1);
    return;
  }
  compress(key(i), i > 0 ? key(i - 1) : std::string_view(), fill, dup, trail);
}

void CdxNode::setKeyBytes(int bytes) {
  cost_ = bytes;
  maxRec_ = recnos.empty() ? 0 : *std::max_element(recnos.begin(), recnos.end());
}

void CdxNode::keepImage(const uint8_t* page, std::unique_ptr<uint8_t[]>& spare) {
  if (!leaf()) return;
  if (!image_) image_ = spare ? std::move(spare) : std::unique_ptr<uint8_t[]>(new uint8_t[512]);
  std::memcpy(image_.get(), page, 512);
  clean_ = size();
}

void CdxNode::inserted(int i) {
  clean_ = std::min(clean_, i);
  if (!leaf() || cost_ < 0) return;
  int n = size();
  // Entry i+1 (if any) was compressed against entry i-1; now against the new one.
  if (i + 1 < n) cost_ -= entryCost(i + 1, i - 1);
  cost_ += entryCost(i, i - 1);
  if (i + 1 < n) cost_ += entryCost(i + 1, i);
  maxRec_ = std::max(maxRec_, recnos[i]);
}

bool CdxNode::fits() const {
  int n = size();
  if (!leaf()) return n <= interiorCapacity(keyLength);
  if (cost_ < 0) {
    cost_ = 0;
    for (int i = 0; i < n; ++i) cost_ += entryCost(i, i - 1);
    maxRec_ = n ? *std::max_element(recnos.begin(), recnos.end()) : 0;
  }
  LeafParams p = leafParams(keyLength, maxRec_);
  return 24 + n * p.nb + cost_ <= 512;
}

bool CdxNode::encode(uint8_t* page) const {
  int n = size();
  if (leaf()) return encodeFrom(page, image_ && clean_ <= n ? clean_ : 0);
  if (n > interiorCapacity(keyLength)) return false;
  std::memset(page, 0, 512);
  put16(page, attr);
  put16(page + 2, static_cast<uint32_t>(n));
  put32(page + 4, left);
  put32(page + 8, right);
  for (int i = 0; i < n; ++i) {
    uint8_t* e = page + 12 + i * (keyLength + 8);
    std::memcpy(e, keys.data() + static_cast<size_t>(i) * keyLength, keyLength);
    putBe32(e + keyLength, recnos[i]);
    putBe32(e + keyLength + 4, children[i]);
  }
  return true;
}

// A leaf from entry `from` on; the entries before it, their counts and key
// bytes are those of image_, which hold still as long as the layout does.
bool CdxNode::encodeFrom(uint8_t* page, int from) const {
  const int n = size();
  uint32_t maxRec = n ? *std::max_element(recnos.begin(), recnos.end()) : 0;
  LeafParams p = leafParams(keyLength, maxRec);
  uint32_t recMask = p.recBits >= 32 ? 0xFFFFFFFFu : (1u << p.recBits) - 1;
  uint32_t cntMask = (1u << p.bits) - 1;
  int pos = 512;
  if (from > 0 && image_ && from <= n) {
    const uint8_t* old = image_.get();
    if (old[20] != p.recBits || old[21] != p.bits || old[22] != p.bits || old[23] != p.nb) {
      from = 0;
    } else {
      std::memcpy(page, old, 512);
      for (int i = 0; i < from; ++i) {
        uint64_t v = 0;
        for (int b = p.nb - 1; b >= 0; --b) v = v << 8 | page[24 + i * p.nb + b];
        pos -= keyLength - static_cast<int>((v >> p.recBits) & cntMask) -
               static_cast<int>((v >> (p.recBits + p.bits)) & cntMask);
      }
    }
  } else {
    from = 0;
  }
  if (from == 0) std::memset(page, 0, 512);
  put16(page, attr);
  put16(page + 2, static_cast<uint32_t>(n));
  put32(page + 4, left);
  put32(page + 8, right);
  put32(page + 14, recMask);
  page[18] = static_cast<uint8_t>(cntMask);
  page[19] = static_cast<uint8_t>(cntMask);
  page[20] = static_cast<uint8_t>(p.recBits);
  page[21] = static_cast<uint8_t>(p.bits);
  page[22] = static_cast<uint8_t>(p.bits);
  page[23] = static_cast<uint8_t>(p.nb);
  std::string_view prev = from > 0 ? key(from - 1) : std::string_view();
  for (int i = from; i < n; ++i) {
    int dup, trail;
    std::string_view k = key(i);
    compress(k, prev, fill, dup, trail);
    int fresh = keyLength - dup - trail;
    pos -= fresh;
    if (pos < 24 + n * p.nb) return false;
    std::memcpy(page + pos, k.data() + dup, fresh);
    uint64_t v = recnos[i] | static_cast<uint64_t>(dup) << p.recBits |
                 static_cast<uint64_t>(trail) << (p.recBits + p.bits);
    for (int b = 0; b < p.nb; ++b) page[24 + i * p.nb + b] = (v >> (8 * b)) & 0xFF;
    prev = k;
  }
  // What the old page held between the counts and the key bytes goes.
  if (from > 0) std::memset(page + 24 + n * p.nb, 0, static_cast<size_t>(pos - (24 + n * p.nb)));
  put16(page + 12, static_cast<uint32_t>(pos - (24 + n * p.nb)));
  return true;
}

}  // namespace xbase
