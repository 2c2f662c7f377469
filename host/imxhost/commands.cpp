#include "host/imxhost/commands.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/imxhost/file_identity.h"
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

// Calls step() until it gives false, then finish(), and names the frame in whatever they throw,
// with the count of the good frames.
void ForEachFrame(Console& console, auto step, auto finish) {
  int64_t frame = 1;
  try {
    while (step()) console.ShowProgress(frame++);
  } catch (const std::runtime_error& error) {
    std::string text = "frame " + std::to_string(frame) + ": " + error.what();
    if (frame == 2) text += "; the frame before it was good";
    if (frame > 2) text += "; the " + std::to_string(frame - 1) + " frames before it were good";
    throw std::runtime_error(text);
  }
  if (frame == 1) throw std::runtime_error("the input holds no frame");
  try {
    finish();
  } catch (const std::runtime_error& error) {
    const std::string count =
        frame == 2 ? "the frame was" : "the " + std::to_string(frame - 1) + " frames were";
    throw std::runtime_error(error.what() + ("; " + count) + " good");
  }
}

File OpenInput(const Job& job) {
  File input(job.input, File::Access::kRead);
  if (AreOneFile(input, job.output))
    throw std::runtime_error("the output would overwrite the input");
  return input;
}

// Of the formats of the stream's size, that of the nearest rate: other encoders round theirs.
const CompInfo_t& FormatOf(const Session& session, const SequenceHeader& header) {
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
  throw std::runtime_error(std::to_string(header.width) + " x " + std::to_string(header.height) +
                           " is not the size of an IMX frame");
}

}  // namespace

void RequireConfigured(uint32_t result) {
  if (result == CM_ERR_NONE) return;
  throw std::runtime_error("the codec refuses " + RefusalText(result) + " (result " +
                           std::to_string(result) + ")");
}

void RequireProcessed(const Session& session, uint32_t result) {
  if (result == CM_ERR_NONE) return;
  const std::string text = session.ErrorText();
  throw std::runtime_error((text.empty() ? "the codec failed" : text) + " (result " +
                           std::to_string(result) + ")");
}

void ListFormats(const Session& session) {
  std::printf("name      standard  Mb/s  coded size  active lines  frame bytes\n");
  for (const CompInfo_t& format : session.Formats()) {
    std::printf("%-8s  %8d  %4u  %4u x %3u  %12u  %11u\n", format.compressionName,
                format.signalStandard == DF_SignalStandard_t::k525 ? 525 : 625,
                format.bitRate / 1'000'000, format.rasterWidth,
                format.rasterHeight * format.fieldCount, format.activeHeight * format.fieldCount,
                format.frameSize);
  }
  FinishPrinting();
}

void Encode(Session& session, const Job& job, Console& console) {
  File input = OpenInput(job);
  const CompInfo_t& format = session.Format(job.raster.signalStandard, job.megabitsPerSecond);
  RequireConfigured(session.ConfigureEncode(job.raster, format));
  OutputFile output(job.output);

  FrameReader pictures(input, session.InputBytes());
  std::vector<uint8_t> frame(session.OutputBytes());
  ForEachFrame(
      console,
      [&] {
        const std::span<const uint8_t> picture = pictures.Next();
        if (picture.empty()) return false;
        pictures.RequireWhole();
        RequireProcessed(session, session.Process(picture, frame));
        pictures.RequireWhole();  // a file may have been cut short under the frame
        output.Write(frame);
        return true;
      },
      [&] { output.Commit(); });
}

void Decode(Session& session, const Job& job, Console& console) {
  File input = OpenInput(job);
  // That of the frame the splitter handed out last, found from its header.
  const CompInfo_t* framed = nullptr;
  FrameSplitter splitter(input, [&](const SequenceHeader& header) -> size_t {
    framed = &FormatOf(session, header);
    return framed->frameSize;
  });
  OutputFile output(job.output);

  const CompInfo_t* configured = nullptr;
  std::vector<uint8_t> picture;
  ForEachFrame(
      console,
      [&] {
        const std::span<const uint8_t> frame = splitter.Next();
        if (frame.empty()) return false;
        if (const CompInfo_t& format = *framed; &format != configured) {
          RasterFormat_t raster = job.raster;
          raster.signalStandard = format.signalStandard;
          RequireConfigured(session.ConfigureDecode(raster, format));
          configured = &format;
          picture.resize(session.OutputBytes());
        }
        RequireProcessed(session, session.Process(frame, picture));
        output.Write(picture);
        return true;
      },
      [&] { output.Commit(); });
}

}  // namespace imx
