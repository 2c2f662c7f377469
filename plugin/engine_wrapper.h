// The face that the engine shows to the codec component. Results are engine result codes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Source/MPEG2IMX/core.h"

namespace imx {

// The one code that GetParameter and SetParameter know.
inline constexpr int32_t kTentFilterParameter = 3;

class IQuorCodecInterface {
 public:
  virtual ~IQuorCodecInterface() = default;

  virtual int32_t EncodeFrame(const void* raster, void* frame) = 0;
  // Reads at most `frameBytes` bytes; by default, the configured format's frame size.
  virtual int32_t DecodeFrame(const void* frame, void* raster,
                              std::optional<size_t> frameBytes) = 0;
  virtual int32_t SetInputOutputDataTypes(const RasterFormat_t& raster, const CompInfo_t& record,
                                          CodecOperation_t mode) = 0;
  virtual int32_t GetLastError() const = 0;
  virtual void GetErrorText(int32_t code, char* text) const = 0;

  // These four always succeed, and clear the last error.
  virtual int32_t SetDecodeRowBytes(uint32_t bytes) = 0;
  virtual int32_t SetEncodeRowBytes(uint32_t bytes) = 0;
  virtual int32_t SetDecodeStartOffset(uint32_t bytes) = 0;
  virtual int32_t SetEncodeStartOffset(uint32_t bytes) = 0;

  // Every count but 1 is refused.
  virtual int32_t SetThreadCountA(int32_t count) = 0;
  virtual int32_t SetThreadCountB(int32_t count) = 0;
  virtual uint32_t GetThreadCountA() const = 0;
  virtual uint32_t GetThreadCountB() const = 0;

  virtual void GetVersion(uint32_t* major, uint32_t* minor) const = 0;
  virtual int32_t GetParameter(int32_t code, uint32_t* value) const = 0;
  virtual int32_t SetParameter(int32_t code, uint32_t value) = 0;
  virtual int32_t UnsupportedOperation() = 0;
  virtual int32_t ReservedA() = 0;
  virtual int32_t ReservedB() = 0;
};

// Every operation but CreateEngine needs the engine to exist.
class QuorMPEG2IMXCodec final : public IQuorCodecInterface {
 public:
  struct WithoutEngine {};
  explicit QuorMPEG2IMXCodec(WithoutEngine) {}
  QuorMPEG2IMXCodec() { CreateEngine(nullptr); }

  bool CreateEngine(ICMDebugSink* debugSink);

  int32_t EncodeFrame(const void* raster, void* frame) override;
  int32_t DecodeFrame(const void* frame, void* raster, std::optional<size_t> frameBytes) override;
  int32_t SetInputOutputDataTypes(const RasterFormat_t& raster, const CompInfo_t& record,
                                  CodecOperation_t mode) override {
    return engine->Configure(raster, record, mode);
  }
  int32_t GetLastError() const override { return engine->GetLastError(); }
  // Only the engine's own results, 0 to -17, have a text here.
  void GetErrorText(int32_t code, char* text) const override;

  int32_t SetDecodeRowBytes(uint32_t bytes) override;
  int32_t SetEncodeRowBytes(uint32_t bytes) override;
  int32_t SetDecodeStartOffset(uint32_t bytes) override;
  int32_t SetEncodeStartOffset(uint32_t bytes) override;

  int32_t SetThreadCountA(int32_t count) override {
    return SetThreadCount(engine->threadCountA, count);
  }
  int32_t SetThreadCountB(int32_t count) override {
    return SetThreadCount(engine->threadCountB, count);
  }
  uint32_t GetThreadCountA() const override { return engine->threadCountA; }
  uint32_t GetThreadCountB() const override { return engine->threadCountB; }

  void GetVersion(uint32_t* major, uint32_t* minor) const override;
  int32_t GetParameter(int32_t code, uint32_t* value) const override;
  int32_t SetParameter(int32_t code, uint32_t value) override;
  int32_t UnsupportedOperation() override { return MPEG2IMXCODEC_ERROR_OPERATION_NOT_SUPPORTED; }
  int32_t ReservedA() override { return CM_ERR_NOT_SUPPORTED; }
  int32_t ReservedB() override { return CM_ERR_NOT_SUPPORTED; }

  // The rest of the engine, for a user who knows this class.
  int32_t ProbeStream(const void* data, uint32_t size);
  void SetBitRate(BitRateIndex index) { engine->SetBitRate(index); }
  BitRateIndex GetBitRate() const { return engine->GetBitRate(); }
  int32_t SetVideoStandard(DF_SignalStandard_t standard) {
    return engine->SetVideoStandard(standard);
  }
  DF_SignalStandard_t GetVideoStandard() const { return engine->GetVideoStandard(); }
  bool SetStuffToBufferSize(bool flag) { return engine->SetStuffToBufferSize(flag); }
  bool GetStuffToBufferSize() const { return engine->GetStuffToBufferSize(); }
  void SetFieldLineRange(int32_t first1, int32_t last1, int32_t first2, int32_t last2) {
    engine->SetFieldLineRange(first1, last1, first2, last2);
  }

 private:
  int32_t Record(int32_t result);
  int32_t SetThreadCount(uint32_t& threadCount, int32_t count);

  std::unique_ptr<MPEG2IMXCore> engine;
};

// Null while the codec library is not ready, and when there is no memory for the engine itself.
std::unique_ptr<IQuorCodecInterface> CreateCodecImplementor(ICMDebugSink* debugSink);

}  // namespace imx
