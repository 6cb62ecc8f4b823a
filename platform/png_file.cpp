/*
 * Turns 32-bit pixels into PNG bytes and back, with zlib doing the compression and checksums.
 * Writing goes from pixels to filtered rows to one compressed block, which is then framed as
 * chunks behind the signature. Reading walks the chunks, gathers the compressed data, inflates it
 * whole and undoes the row filters from the top down, as a row can depend on the one above it.
 * Failures of the reader and of the file writer come back as false with a reason in error.
 */
#include "platform/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its integers high byte first, so 13 becomes 00 00 00 0D on any host.
void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The length counts the data alone, while the checksum covers the type and the data; start is
// therefore taken after the length has been written.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  Be32(out, static_cast<uint32_t>(crc));
}

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. Ties go to
// a, then b, an order the format fixes. With a=50, b=60, c=52 the estimate is 58, the distances
// are 8, 2 and 6, and the result is 60.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

// argb must hold at least width * height pixels; nothing is checked here, WritePngFile does that
// before it calls.
std::vector<uint8_t> WritePngBytes(uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(width * 4 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = argb[static_cast<size_t>(y) * width + x];
      // PNG wants R, G, B, A, so 0x80FF4020 is stored as FF 40 20 80.
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
      raw.push_back(static_cast<uint8_t>(p >> 24));
    }
  }
  // compressBound gives the worst case; compress2 then sets packed_size to the length really used,
  // and the resize cuts off the rest.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packed_size);

  std::vector<uint8_t> out(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  Be32(header, width);
  Be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

bool WritePngFile(const std::string& host_path, uint32_t width, uint32_t height,
                  const std::vector<uint32_t>& argb, std::string& error) {
  if (argb.size() < static_cast<size_t>(width) * height) {
    error = "the picture is smaller than its size";
    return false;
  }
  const std::vector<uint8_t> bytes = WritePngBytes(width, height, argb);
  std::ofstream file(host_path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one test covers opening,
  // writing and flushing.
  if (!file.flush()) {
    error = "cannot write '" + host_path + "'";
    return false;
  }
  return true;
}

// On failure argb is left empty, but width and height may already have been set from the header.
bool ReadPngBytes(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height,
                  std::vector<uint32_t>& argb, std::string& error) {
  argb.clear();
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
    error = "not a PNG file";
    return false;
  }
  size_t pos = 8;
  std::vector<uint8_t> packed;
  uint32_t colour_type = 0;
  bool header = false, end = false;
  while (!end) {
    // 12 bytes are the length, type and checksum of an empty chunk. pos never passes the end, so
    // the subtraction cannot wrap.
    if (bytes.size() - pos < 12) {
      error = "truncated chunk";
      return false;
    }
    const uint32_t length = ReadBe32(&bytes[pos]);
    if (length > bytes.size() - pos - 12) {
      error = "truncated chunk";
      return false;
    }
    const uint8_t* type = &bytes[pos + 4];
    const uint8_t* data = &bytes[pos + 8];
    const uLong crc = crc32(0L, type, length + 4);
    if (crc != ReadBe32(data + length)) {
      error = "bad chunk checksum";
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (name == "IHDR") {
      if (length != 13) {
        error = "bad header";
        return false;
      }
      width = ReadBe32(data);
      height = ReadBe32(data + 4);
      colour_type = data[9];
      if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide ||
          uint64_t{width} * height > kMaxPngPixels || data[8] != 8 ||
          (colour_type != 2 && colour_type != 6) || data[10] || data[11] || data[12]) {
        error = "a kind of PNG that is not read here";
        return false;
      }
      header = true;
    } else if (name == "IDAT") {
      // The compressed stream may be split over several IDAT chunks at arbitrary points, so the
      // pieces are joined before inflating. Chunks of other types are skipped once their checksum
      // has matched.
      packed.insert(packed.end(), data, data + length);
    } else if (name == "IEND") {
      end = true;
    }
    pos += 12 + length;
  }
  if (!header) {
    error = "no header";
    return false;
  }
  const size_t channels = colour_type == 6 ? 4 : 3;
  const size_t stride = width * channels;
  // Each row has one filter byte ahead of its pixels: 3 x 2 RGB pixels give a stride of 9 and 20
  // bytes in all.
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf raw_size = static_cast<uLongf>(raw.size());
  // Data that inflates to too little still returns Z_OK, hence the comparison of sizes as well.
  if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      raw_size != raw.size()) {
    error = "bad picture data";
    return false;
  }
  // The row above the first counts as zeros.
  std::vector<uint8_t> prev(stride, 0), line(stride);
  argb.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    if (filter > 4) {
      argb.clear();
      error = "bad row filter";
      return false;
    }
    for (size_t i = 0; i < stride; ++i) {
      // Neighbours are the same channel one pixel back, hence the step of channels bytes; left of
      // the first pixel they are 0.
      const int a = i >= channels ? line[i - channels] : 0, b = prev[i],
                c = i >= channels ? prev[i - channels] : 0;
      int v = in[i];
      if (filter == 1) v += a;
      if (filter == 2) v += b;
      if (filter == 3) v += (a + b) / 2;
      if (filter == 4) v += Paeth(a, b, c);
      // Filters work modulo 256: 200 + 100 is kept as 44.
      line[i] = static_cast<uint8_t>(v);
    }
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &line[x * channels];
      const uint32_t alpha = channels == 4 ? p[3] : 255;
      argb[static_cast<size_t>(y) * width + x] =
          (alpha << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    prev = line;
  }
  return true;
}
