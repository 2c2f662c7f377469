/*
 * Configures the codec for one raster format and runs frames through it. Configure looks up the
 * signal standard and bit rate, fills the records that the formatters and DCT engines are
 * initialised from, and creates the objects of one direction. EncodeFrame and DecodeFrame depend
 * on those objects and give an error code when they are missing. The settings, frame store and
 * quantiser are set up while configuring and used again when frames are encoded.
 */
#include "Source/MPEG2IMX/core.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Source/MPEG2IMX/encoder/frame_encoder.h"

namespace imx {
namespace {

// A null pointer gives an empty span whatever the size, so no caller can pass on a length without
// bytes behind it.
std::span<const uint8_t> BytesAt(const void* data, size_t size) {
  return {static_cast<const uint8_t*>(data), data != nullptr ? size : 0};
}

}  // namespace

MPEG2IMXCore::MPEG2IMXCore(ICMDebugSink* sink, CodePath codePath) : path(codePath), decoder(sink) {
  factory.SetUsePortable(path == CodePath::kPortable);
}

int32_t MPEG2IMXCore::AllocateWorkBuffers() {
  if (!decoder.AllocateWorkArea()) return Record(CM_ERR_OUT_OF_MEMORY);
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

void MPEG2IMXCore::AllocateWorkBuffersAndReset() {
  decoder.coefficientOutput = true;
  decoder.decodeRowBytes = 0;
  AllocateWorkBuffers();
}

// Encoding afterwards needs more than AllocateWorkBuffers, which brings back only the decoder's
// work area: the frame store returns with the next SetVideoStandard or Configure.
void MPEG2IMXCore::FreeBuffers() {
  decoder.FreeWorkArea();
  store.Release();
}

int32_t MPEG2IMXCore::Configure(const RasterFormat_t& raster, const CompInfo_t& comp,
                                CodecOperation_t mode) {
  // A formatter made for one raster would overrun another.
  const bool sameRaster = raster == rasterFormat;
  // Both directions go when the raster changes, but with an unchanged raster only the requested
  // one is rebuilt. Configuring decoding for a new raster therefore leaves encoding unconfigured
  // until Configure is called for it too.
  if (!sameRaster || mode == CodecOperation_t::kEncode) DropEncodingObjects();
  if (!sameRaster || mode == CodecOperation_t::kDecode) DropDecodingObjects();
  rasterFormat = raster;
  compInfo = comp;

  if (SetVideoStandard(raster.signalStandard) != MPEG2IMXCODEC_SUCCESSFUL) return lastError;
  decoder.fieldLineRange = WholeFields(*settings.videoStandard);
  const BitRate* rate = FindBitRate(&BitRate::compressionId, comp.compressionId);
  // A compression id that matches no rate is not an error here: SetBitRate gets kNone and
  // Configure goes on.
  SetBitRate(rate ? rate->index : BitRateIndex::kNone);
  FillRecords();

  if (mode == CodecOperation_t::kEncode && !CreateEncodingObjects()) {
    DropEncodingObjects();
    return Record(MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
  }
  if (mode == CodecOperation_t::kDecode && !CreateDecodingObjects()) {
    DropDecodingObjects();
    return Record(MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
  }
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

// Needs settings.videoStandard, so Configure calls it only after SetVideoStandard has succeeded.
// The tent filter fields are left alone, which lets a choice made with SetTentFilter outlive a new
// configuration.
void MPEG2IMXCore::FillRecords() {
  FormatterInfo_t& info = formatterInfo;
  info.sourceFormat = compInfo.chromaSubSampling;
  info.fieldOrder = rasterFormat.bufferFieldOrder;
  info.rasterGeometry = rasterFormat.rasterGeometry;
  info.componentOrder = rasterFormat.colorComponentOrder;
  info.resolution = rasterFormat.resolution;
  info.colourSpace = rasterFormat.colorSpace;
  info.colourConversion = rasterFormat.colorSpace != DF_ColorSpace_t::kYCbCr601;
  info.rgbMatrix601 = true;
  info.bitDepth = 8;
  // On a serial digital link, 0 and 255 are timing references.
  info.lumaMin = info.chromaMin = 1;
  info.lumaMax = info.chromaMax = 254;
  info.codedWidth = kCodedWidth;
  info.codedHeight = settings.videoStandard->codedHeight;
  info.mbColumns = kMbColumns;
  info.mbRows = settings.videoStandard->MbRows();
  info.blockOrder = BlockOrderCode::kMpeg2;
  info.extra1 = 1;

  dctParams.fieldOrder = rasterFormat.bufferFieldOrder;
  dctParams.resolution = rasterFormat.resolution;
  dctParams.blocksPerCall = kBlocksPerMacroblock;
}

// Gives false at the first step that fails, possibly with objects already made. Configure then
// drops both, so a formatter that exists stands for a fully initialised direction.
bool MPEG2IMXCore::CreateEncodingObjects() {
  inputFormatter =
      factory.CreateInputFormatter(rasterFormat.componentType, rasterFormat.colorSpace);
  forwardDct = factory.CreateFDCT8();
  if (!inputFormatter || !forwardDct) return false;
  dctParams.zigZagOutput = 1;
  return inputFormatter->Init(formatterInfo) == status::kOk &&
         forwardDct->Init(dctParams) == status::kOk &&
         forwardDct->SetMode(CForwardDCT::kQ15Mode) == status::kOk;
}

bool MPEG2IMXCore::CreateDecodingObjects() {
  inverseDct = factory.CreateIDCT8(rasterFormat.resolution);
  outputFormatter =
      factory.CreateOutputFormatter(rasterFormat.componentType, rasterFormat.resolution,
                                    /*tenBitInput=*/false, rasterFormat.colorSpace);
  if (!inverseDct || !outputFormatter) return false;
  return inverseDct->Init(dctParams) == status::kOk &&
         outputFormatter->Init(formatterInfo) == status::kOk;
}

void MPEG2IMXCore::DropEncodingObjects() {
  inputFormatter.reset();
  forwardDct.reset();
}

void MPEG2IMXCore::DropDecodingObjects() {
  outputFormatter.reset();
  inverseDct.reset();
}

int32_t MPEG2IMXCore::EncodeFrame(const void* source, void* output) {
  return Record(Encode(source, output));
}

// The order of the tests decides which code the caller sees: a refused frame store is reported
// before a missing configuration, and null pointers come after both.
int32_t MPEG2IMXCore::Encode(const void* source, void* output) {
  if (allocationFailed) return MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION;
  // The formatter knows only the standard that it was configured with.
  if (!inputFormatter || GetVideoStandard() != rasterFormat.signalStandard) {
    return MPEG2IMXCODEC_ERROR_NO_INITIALIZATION;
  }
  if (!decoder.HasWorkArea() || store.Size() == 0) return MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION;
  if (!source || !output || rasterFormat.resolution != DF_Resolution_t::kFull) {
    return MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED;
  }

  const FrameSource frame{
      SetupSourceRaster(source, rasterFormat, *settings.videoStandard, encodeRowBytes),
      *inputFormatter, *forwardDct};
  if (frame.raster.rowBytes < frame.raster.packedRowBytes) {
    return MPEG2IMXCODEC_ERROR_INVALID_ROWBYTES;
  }
  // Pitch and offset are handed over again for each frame, so values changed between two frames
  // take effect without a new Configure.
  inputFormatter->SetRowPitch(frame.raster.rowBytes);
  inputFormatter->SetStartOffset(encodeStartOffset);

  FrameEncoder encoder(settings, store, coder);
  return path == CodePath::kSimd ? encoder.EncodeFrameSimd(frame, output)
                                 : encoder.EncodeFrame(frame, output);
}

void MPEG2IMXCore::SetDecodeRowBytes(int32_t bytes) {
  // The shortest row of any raster: 8-bit 4:2:2 at quarter size.
  constexpr int32_t kLeastRowBytes = kCodedWidth * 2 / 4;
  decoder.decodeRowBytes = bytes;
  if (bytes < kLeastRowBytes) Record(MPEG2IMXCODEC_ERROR_INVALID_ROWBYTES);
}

int32_t MPEG2IMXCore::DecodeFrame(const void* frame, void* output,
                                  std::optional<size_t> frameBytes) {
  // One test covers both objects: CreateDecodingObjects fails unless both exist, and
  // DropDecodingObjects clears them together.
  if (!outputFormatter) return Record(MPEG2IMXCODEC_ERROR_NO_INITIALIZATION);
  const DecodeChain chain{path == CodePath::kSimd, rasterFormat, dctParams, *inverseDct,
                          *outputFormatter};
  return Record(
      decoder.DecodeFrame(BytesAt(frame, frameBytes.value_or(compInfo.frameSize)), output, chain));
}

int32_t MPEG2IMXCore::ProbeStream(const void* data, int32_t size) {
  // A negative size is clamped first, because converting -1 to size_t would claim an enormous
  // length.
  return Record(imx::ProbeStream(BytesAt(data, std::max(size, 0))));
}

// Works before or after SetVideoStandard: whichever comes second computes the frame budget, since
// that needs both rate and standard. An index that is not found leaves the quantiser matrix as it
// was, and SetFrameBudget then zeroes the bit budget and target bits.
void MPEG2IMXCore::SetBitRate(BitRateIndex index) {
  settings.bitRate = FindBitRate(&BitRate::index, index);
  if (settings.bitRate) coder.quantiser.SetMatrix(settings.bitRate->matrix);
  if (settings.videoStandard) SetFrameBudget();
}

BitRateIndex MPEG2IMXCore::GetBitRate() const {
  return settings.bitRate ? settings.bitRate->index : BitRateIndex::kNone;
}

int32_t MPEG2IMXCore::SetVideoStandard(DF_SignalStandard_t signalStandard) {
  settings.videoStandard = FindVideoStandard(signalStandard);
  store.Release();
  // Set before any early return, so each failure below leaves Encode refusing frames. Only the
  // successful end clears it.
  allocationFailed = true;
  if (!settings.videoStandard) return Record(MPEG2IMXCODEC_ERROR_INVALID_VIDEO_STANDARD);
  const FrameStore::Refusals refused = store.Allocate(settings.videoStandard->Macroblocks());
  // The 525-line store is refused before the frame budget is set, whatever else is. The 625-line
  // one is looked for only after the budget, once the macroblock arrays exist, and is reported as
  // missing unless an array was refused as well.
  if (refused.coefficients && settings.videoStandard == &kStandard525) {
    return Record(CM_ERR_OUT_OF_MEMORY);
  }
  if (settings.bitRate) SetFrameBudget();
  if (refused.macroblockArrays) return Record(CM_ERR_OUT_OF_MEMORY);
  if (refused.coefficients) return Record(MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
  allocationFailed = false;
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

DF_SignalStandard_t MPEG2IMXCore::GetVideoStandard() const {
  return settings.videoStandard ? settings.videoStandard->signalStandard : DF_SignalStandard_t{};
}

// Without a standard, the 625-line one supplies the budget. Without a bit rate, only bitBudget and
// targetBits are zeroed and the other budget fields keep their values. The last error is not
// touched, as the result bypasses Record.
int32_t MPEG2IMXCore::SetFrameBudget() {
  if (settings.bitRate) {
    settings.budget = BudgetOf(settings.videoStandard ? *settings.videoStandard : kStandard625,
                               *settings.bitRate);
  } else {
    settings.budget.bitBudget = settings.budget.targetBits = 0;
  }
  return MPEG2IMXCODEC_SUCCESSFUL;
}

int32_t MPEG2IMXCore::SetRdBudget() {
  return Record(imx::SetRdBudget(settings) ? MPEG2IMXCODEC_SUCCESSFUL
                                           : MPEG2IMXCODEC_ERROR_UNSUPPORTED_BITRATE);
}

int32_t MPEG2IMXCore::SetTentFilter(int32_t flag) {
  if (flag != 0 && flag != 1) return Record(MPEG2IMXCODEC_ERROR_INVALID_TENT_FILTER_FLAG);
  formatterInfo.tentFilter = flag == 1;
  dctParams.tentFilter = static_cast<uint32_t>(flag);
  // A formatter that cannot take the record again is of no further use.
  if (inputFormatter && inputFormatter->Init(formatterInfo) != status::kOk) {
    DropEncodingObjects();
    return Record(MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
  }
  if (outputFormatter && outputFormatter->Init(formatterInfo) != status::kOk) {
    DropDecodingObjects();
    return Record(MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
  }
  return Record(MPEG2IMXCODEC_SUCCESSFUL);
}

// Widening to 64 bits before negating keeps the lowest int32_t, -2,147,483,648, from overflowing;
// its magnitude is then simply past the table and gives an empty text.
void MPEG2IMXCore::GetErrorText(int32_t code, char* text) {
  // The table is read by magnitude, so 2 gives the text of -2.
  const int64_t row = code < 0 ? -int64_t{code} : code;
  if (row < std::ssize(EngineErrorTextTable)) {
    std::memcpy(text, EngineErrorTextTable[row], kErrorTextSize);
  } else {
    std::memset(text, 0, kErrorTextSize);
  }
}

}  // namespace imx
