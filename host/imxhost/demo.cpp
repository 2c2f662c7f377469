// The demonstration: colour bars through the codec and back.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/imxhost/commands.h"
#include "host/imxhost/file.h"
#include "host/imxhost/printing.h"
#include "host/imxhost/standard_streams.h"
#include "host/imxhost/system.h"

namespace imx {
namespace {

using Bytes = std::vector<uint8_t>;

// The 8-bit video levels of black and white, and the chroma value of grey. ColourBars draws its
// greys between them, and Bitmap stretches the same range to 0 to 255.
constexpr int kBlack = 16;
constexpr int kWhite = 235;
constexpr int kNoColour = 128;

// As 8-bit Cb Y Cr Y: the 75 % bars of BT.601, above a grey ramp and a frequency sweep.
Bytes ColourBars(const RasterShape& shape) {
  struct Colour {
    uint8_t y, cb, cr;
  };
  constexpr std::array<Colour, 8> kBars{{{235, 128, 128},
                                         {162, 44, 142},
                                         {131, 156, 44},
                                         {112, 72, 58},
                                         {84, 184, 198},
                                         {65, 100, 212},
                                         {35, 212, 114},
                                         {16, 128, 128}}};
  const auto grey = [](double level) {
    // Level 0 gives 16 and level 1 gives 235; halfway, 125.5 rounds to 126.
    return Colour{static_cast<uint8_t>(std::lround(std::lerp(kBlack, kWhite, level))), kNoColour,
                  kNoColour};
  };

  Bytes picture;
  for (uint32_t line = 0; line < shape.lines; ++line) {
    for (uint32_t x = 0; x < shape.width; ++x) {
      // Runs from 0 at the left edge to exactly 1 at the last pixel, hence the width less one.
      const double across = x / (shape.width - 1.0);
      // Of 576 lines, the bars take the first 384, the ramp the next 96 and the sweep the rest. At
      // a width of 720 each bar is 90 pixels wide: x = 89 gives index 0, x = 90 gives 1. The
      // sweep's phase grows with the square of x, so its frequency rises steadily to about 2
      // radians a pixel at the right edge, still below the limit of pi that sampling sets.
      const Colour colour = line < shape.lines * 4 / 6   ? kBars[x * kBars.size() / shape.width]
                            : line < shape.lines * 5 / 6 ? grey(across)
                                                         : grey((1 - std::cos(x * across)) / 2);
      // Two bytes a pixel: even pixels supply Cb and odd ones Cr, so a pair shares one chroma
      // sample of each kind.
      picture.push_back(x % 2 == 0 ? colour.cb : colour.cr);
      picture.push_back(colour.y);
    }
  }
  return picture;
}

// In dB, over luma and chroma together.
double Psnr(const Bytes& first, const Bytes& second) {
  double squares = 0;
  // The bytes are promoted to int before the subtraction, so a negative difference does not wrap.
  // The second picture must be at least as long as the first. If every byte is off by one, the
  // result is about 48.1 dB; equal pictures give infinity.
  for (size_t i = 0; i < first.size(); ++i) squares += std::pow(first[i] - second[i], 2);
  return 10 * std::log10(255.0 * 255.0 * first.size() / squares);
}

// From B G R A at video levels, which a BMP's viewer expects stretched to the full range.
Bytes Bitmap(const Bytes& picture, const RasterShape& shape) {
  constexpr uint32_t kFileHeaderBytes = 14;
  constexpr uint32_t kInfoHeaderBytes = 40;
  constexpr uint32_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
  // Two 16-bit fields in one word: the planes in the low half, the bits per pixel in the high
  // half.
  constexpr uint32_t kOnePlaneOf32Bits = 1 | 32 << 16;

  Bytes file{'B', 'M'};
  for (const uint32_t word : {kHeaderBytes + shape.bytes, 0u, kHeaderBytes, kInfoHeaderBytes,
                              shape.width, shape.lines, kOnePlaneOf32Bits}) {
    // Lowest byte first, as BMP requires, whatever the byte order of the machine.
    for (int shift = 0; shift < 32; shift += 8) file.push_back(word >> shift & 0xFF);
  }
  // The signature and seven words make 30 bytes; the resize adds the other 24 of the 54 as zeros.
  file.resize(kHeaderBytes);  // uncompressed, with no resolution or palette
  for (uint32_t line = shape.lines; line-- > 0;) {
    for (const uint8_t level : std::span(picture).subspan(line * shape.rowBytes, shape.rowBytes)) {
      // Maps 16 to 0, 126 to 128 and 235 to 255; the clamp catches levels outside video range,
      // which would otherwise wrap in a byte.
      file.push_back(std::clamp((level - kBlack) * 255 / (kWhite - kBlack), 0, 255));
    }
  }
  return file;
}

Bytes Processed(Session& session, const Bytes& input) {
  // The size comes from the session's current configuration, so a Configure call must come first.
  Bytes output(session.OutputBytes());
  RequireProcessed(session, session.Process(input, output));
  return output;
}

void ReportSpeed(const char* direction, Session& session, const Bytes& input) {
  constexpr int kFrames = 25;
  Bytes output(session.OutputBytes());
  const auto start = std::chrono::steady_clock::now();
  // Sends the same input through each time, into a buffer allocated before the clock starts. Half
  // a second for the 25 frames would read as 20 ms a frame and 50 frames/s.
  for (int i = 0; i < kFrames; ++i) RequireProcessed(session, session.Process(input, output));
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%-8s %.2f ms a frame, %.0f frames/s on one core\n", direction,
              1000 * elapsed.count() / kFrames, kFrames / elapsed.count());
}

void Save(const std::filesystem::path& path, const Bytes& bytes) {
  const std::string name = system::NameOf(path);
  File file(name, File::Access::kWrite);
  file.Write(bytes);
  // Closed before the message, so that a close that throws is not reported as a file written.
  file.Close();
  Print(stdout, "wrote    " + name + "\n");
}

}  // namespace

void Demonstrate(Session& session, const std::string& folder) {
  RequireStandardOutput();
  const std::filesystem::path place = system::PathOf(folder);
  // The call also gives false for a folder that already exists, so only a set error code counts as
  // failure.
  if (std::error_code error; !create_directories(place, error) && error) {
    throw std::runtime_error("cannot create " + folder + ": " + error.message());
  }

  const CompInfo_t& format = session.Format(DF_SignalStandard_t::k625, 50);
  const RasterFormat_t uyvy = NamedRaster("uyvy", format.signalStandard);
  const RasterFormat_t bgra = NamedRaster("bgra", format.signalStandard);
  const RasterShape shape = ShapeOf(uyvy, format);
  const Bytes bars = ColourBars(shape);
  std::printf("picture  colour bars, %u x %u, 8-bit 4:2:2, %zu bytes\n", shape.width, shape.lines,
              bars.size());

  RequireConfigured(session.ConfigureEncode(uyvy, format));
  const Bytes frame = Processed(session, bars);
  std::printf("frame    IMX 625 at 50 Mb/s, %zu bytes\n", frame.size());
  ReportSpeed("encode", session, bars);

  // Replaces the encoder's configuration, so the frame and the encoding speed had to be taken
  // before this. Decoding to the raster of the source lets Psnr compare byte by byte.
  RequireConfigured(session.ConfigureDecode(uyvy, format));
  const Bytes decoded = Processed(session, frame);
  ReportSpeed("decode", session, frame);
  std::printf("PSNR     %.1f dB\n", Psnr(bars, decoded));

  Save(place / system::PathOf("bars.imx"), frame);
  // Decodes the same frame again, now to the four-byte pixels that Bitmap copies, with the shape
  // taken from that raster.
  RequireConfigured(session.ConfigureDecode(bgra, format));
  Save(place / system::PathOf("bars.bmp"),
       Bitmap(Processed(session, frame), ShapeOf(bgra, format)));
  FinishPrinting();
}

}  // namespace imx
