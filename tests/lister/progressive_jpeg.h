// A grey progressive JPEG of side x side pixels (a multiple of 128), all one colour: one DC scan
// and then AAcScans identical AC scans of end-of-band runs, as a scan bomb repeats them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvina::lister::testing {

inline std::string ProgressiveJpeg(int side, int acScans) {
  auto segment = [](int marker, const std::string& body) {
    const size_t n = body.size() + 2;
    return std::string{'\xFF', char(marker), char(n >> 8), char(n & 0xFF)} + body;
  };
  const std::string one(1, '\x01');
  std::string j = "\xFF\xD8";
  j += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  j += segment(0xC2, std::string{'\x08', char(side >> 8), char(side & 0xFF), char(side >> 8), char(side & 0xFF),
                                 '\x01', '\x01', '\x11', '\x00'});
  // DC table: category 0 as the code "0"; AC table: an end-of-band run of 2^14 blocks as "0".
  j += segment(0xC4, std::string(1, '\x00') + one + std::string(15, '\0') + std::string(1, '\x00'));
  j += segment(0xC4, std::string(1, '\x10') + one + std::string(15, '\0') + std::string(1, '\xE0'));
  const size_t blocks = size_t(side / 8) * size_t(side / 8);
  j += segment(0xDA, std::string{'\x01', '\x01', '\x00', '\x00', '\x00', '\x00'}) + std::string((blocks + 7) / 8, '\0');
  const size_t runs = (blocks + 16383) / 16384;
  for (int i = 0; i < acScans; ++i)
    j += segment(0xDA, std::string{'\x01', '\x01', '\x00', '\x01', '\x3F', '\x00'}) + std::string((runs * 15 + 7) / 8, '\0');
  return j + "\xFF\xD9";
}

// A GIF of side x side pixels with AFrames one-pixel frames, each after a graphic control
// extension, as a frame bomb repeats them.
inline std::string GifFrames(int side, int frames) {
  std::string g = std::string("GIF89a") + char(side & 0xFF) + char(side >> 8) + char(side & 0xFF) + char(side >> 8);
  g += std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
  const std::string frame("\x21\xF9\x04\x00\x01\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 23);
  for (int i = 0; i < frames; ++i) g += frame;
  return g + "\x3B";
}

// A PNG file's chunks as they follow the signature: AChunks (type, data) pairs, the CRCs left zero
// (the count reads lengths and types only).
inline std::string PngChunks(const std::vector<std::pair<std::string, std::string>>& AChunks) {
  std::string p("\x89PNG\r\n\x1a\n", 8);
  for (const auto& [type, data] : AChunks) {
    const size_t n = data.size();
    p += std::string{char(n >> 24), char((n >> 16) & 0xFF), char((n >> 8) & 0xFF), char(n & 0xFF)} + type + data +
         std::string(4, '\0');
  }
  return p;
}

}  // namespace corvina::lister::testing
