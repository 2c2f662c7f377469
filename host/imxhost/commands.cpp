#include "host/imxhost/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/imxhost/frame_reader.h"
#include "host/imxhost/frame_splitter.h"
#include "host/imxhost/output_file.h"
#include "host/imxhost/standard_streams.h"

namespace imx {
namespace {

std::string RefusalText(uint32_t result) {
  switch (result) {
    case CM_ERR_UNSUPPORTED_RESOLUTION: return "this --size for these --pixels";
    case CM_ERR_UNSUPPORTED_FIELD_ORDER: return "these --fields";
    case CM_ERR_UNSUPPORTED_COMPONENT_TYPE: return "these --pixels with these --fields";
    case CM_ERR_RASTER_NOT_FOUND: return "these --fields at this --size";
    default: return "this raster";
  }
}

// Calls step() with the number of each frame, from 1, until it gives false, then commits the
// output, and names the frame in whatever they throw, with what is left of the output and the count
// of the good frames.
void ForEachFrame(Console& console, OutputFile& output, auto step) {
  int64_t frame = 1;
  // A file to be replaced is as it was, and its frames are said to be good, not kept; those of a
  // stream were written.
  const auto fail = [&](const std::string& text, const std::string& goodFrames) {
    const std::string left = output.Discard();
    const std::string after = left.empty() ? "" : "; " + left;
    const std::string kept = output.Kept();
    if (kept.empty())
      throw std::runtime_error(text + (goodFrames.empty() ? "" : "; ") + goodFrames + after);
    throw std::runtime_error(text + "; " + kept +
                             (goodFrames.empty() ? "" : " (" + goodFrames + ")") + after);
  };
  try {
    while (step(frame)) console.ShowProgress(frame++);
  } catch (const InputWithoutFrames& error) {
    fail(error.what(), "");
  } catch (const std::runtime_error& error) {
    const int64_t good = frame - 1;
    const std::string written = output.Kept().empty() ? "written" : "good";
    fail("frame " + std::to_string(frame) + ": " + error.what(),
         good == 0   ? ""
         : good == 1 ? "the frame before it was " + written
                     : "the " + std::to_string(good) + " frames before it were " + written);
  }
  if (frame == 1) fail("the input holds no frame", "");
  try {
    output.Commit();
  } catch (const std::runtime_error& error) {
    fail(error.what(), frame == 2 ? "the frame was good"
                                  : "the " + std::to_string(frame - 1) + " frames were good");
  }
}

// A descriptor that either name means is checked before anything is opened, which could take its
// number, and what the output's name leads to is found before the input takes the lowest free
// descriptor, which the name may lead to.
File OpenInput(const Job& job, OutputFile& output) {
  NamedDescriptor(job.input, Direction::kIn);
  output.Find();
  File input(job.input, File::Access::kRead);
  if (output.Overwrites(input)) throw std::runtime_error("the output would overwrite the input");
  return input;
}

// Of the formats of the stream's size, that of the nearest rate: other encoders round theirs.
const CompInfo_t& FormatOf(const Session& session, const SequenceHeader& header, uint64_t at) {
  const auto distance = [&](const CompInfo_t& format) {
    return std::abs(int64_t{format.bitRate} - header.bitRate);
  };
  const CompInfo_t* nearest = nullptr;
  for (const CompInfo_t& format : session.Formats()) {
    if (format.rasterWidth != header.width) continue;
    if (format.rasterHeight * format.fieldCount != header.height) continue;
    if (nearest == nullptr || distance(format) < distance(*nearest)) nearest = &format;
  }
  if (nearest != nullptr) return *nearest;
  throw std::runtime_error("the sequence header at byte " + std::to_string(at) + " gives " +
                           std::to_string(header.width) + " x " + std::to_string(header.height) +
                           ", which is not the size of an IMX frame");
}

// What the codec says of a frame that it refused.
std::string Failure(const Session& session, uint32_t result) {
  const std::string text = session.ErrorText();
  return (text.empty() ? "the codec failed" : text) + " (result " + std::to_string(result) + ")";
}

int Lines(const CompInfo_t& format) {
  return format.signalStandard == DF_SignalStandard_t::k525 ? 525 : 625;
}

}  // namespace

void RequireConfigured(uint32_t result) {
  if (result == CM_ERR_NONE) return;
  throw std::runtime_error("the codec refuses " + RefusalText(result) + " (result " +
                           std::to_string(result) + ")");
}

void RequireProcessed(const Session& session, uint32_t result) {
  if (result != CM_ERR_NONE) throw std::runtime_error(Failure(session, result));
}

void ListFormats(const Session& session) {
  RequireStandardOutput();
  std::printf("name      standard  Mb/s  coded size  active lines  frame bytes\n");
  for (const CompInfo_t& format : session.Formats()) {
    std::printf("%-8s  %8d  %4u  %4u x %3u  %12u  %11u\n", format.compressionName, Lines(format),
                format.bitRate / 1'000'000, format.rasterWidth,
                format.rasterHeight * format.fieldCount, format.activeHeight * format.fieldCount,
                format.frameSize);
  }
  FinishPrinting();
}

void Encode(Session& session, const Job& job, Console& console) {
  OutputFile output(job.output);
  File input = OpenInput(job, output);
  const CompInfo_t& format = session.Format(job.raster.signalStandard, job.megabitsPerSecond);
  RequireConfigured(session.ConfigureEncode(job.raster, format));
  output.Open(input);

  FrameReader pictures(input, session.InputBytes());
  std::vector<uint8_t> frame(session.OutputBytes());
  ForEachFrame(console, output, [&](int64_t /*frame*/) {
    const std::span<const uint8_t> picture = pictures.Next();
    if (picture.empty()) return false;
    pictures.RequireWhole();
    RequireProcessed(session, session.Process(picture, frame));
    pictures.RequireWhole();  // a file may have been cut short under the frame
    output.Write(frame);
    return true;
  });
}

void Decode(Session& session, const Job& job, Console& console) {
  OutputFile output(job.output);
  File input = OpenInput(job, output);
  // That of the frame the splitter handed out last, found from its header.
  const CompInfo_t* framed = nullptr;
  size_t largestStored = 0;
  for (const CompInfo_t& format : session.Formats()) {
    largestStored = std::max<size_t>(largestStored, format.frameSize);
  }
  FrameSplitter splitter(
      input,
      [&](const SequenceHeader& header, uint64_t at) -> size_t {
        framed = &FormatOf(session, header, at);
        return framed->frameSize;
      },
      largestStored);
  output.Open(input);

  const CompInfo_t* configured = nullptr;
  std::vector<uint8_t> picture;
  ForEachFrame(console, output, [&](int64_t number) {
    const std::span<const uint8_t> frame = splitter.Next();
    if (frame.empty()) return false;
    if (const CompInfo_t& format = *framed; &format != configured) {
      // Raw pictures back to back can be told apart only by their size.
      if (configured != nullptr && format.signalStandard != configured->signalStandard) {
        const std::string before = std::to_string(Lines(*configured)) + "-line frame";
        throw std::runtime_error("a " + std::to_string(Lines(format)) + "-line frame after " +
                                 (number == 2 ? "a " + before : before + "s") +
                                 "; a raw output holds one picture size");
      }
      RasterFormat_t raster = job.raster;
      raster.signalStandard = format.signalStandard;
      RequireConfigured(session.ConfigureDecode(raster, format));
      configured = &format;
      picture.resize(session.OutputBytes());
    }
    const uint32_t result = session.Process(frame, picture);
    if (result != CM_ERR_NONE && splitter.InputEndsWithin()) {
      throw std::runtime_error(Failure(session, result) + "; the input ends " +
                               std::to_string(frame.size()) + " bytes into the frame");
    }
    RequireProcessed(session, result);
    output.Write(picture);
    return true;
  });
}

}  // namespace imx
