// The MPEG-2 IMX codec component: the host's interfaces in front, CCMCodec's hooks behind.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "framework/codec_base.h"
#include "platform/codec_interfaces.h"
#include "plugin/engine_wrapper.h"

namespace imx {

// The class factory's creator function.
int32_t CreateCodecInstance(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid, void** out);

// Calls from the host arrive through ICodecExtended and pass to the CCMCodec methods of the same
// name. The work comes back through the hooks: the Translate hooks store rasterFormat and
// selectedRecord, ConfigureCodec hands both to the engine, and EncodeFrame and DecodeFrame then
// rely on them. A change of formats has to go through those steps in that order.
class CCMQuorMPEG2IMXCodec final : public AttributeForwarder<CCMQuorMPEG2IMXCodec, ICodecExtended>,
                                   public ICMDebug,
                                   public CCMCodec {
 public:
  explicit CCMQuorMPEG2IMXCodec(IQOBUnknown* outer) : CCMCodec(outer) {}

  // Identity and lifetime belong to the controlling unknown, so that a component created inside an
  // outer object shares its reference count and interfaces. InternalQueryInterface answers for
  // this component's own interfaces.
  int32_t QueryInterface(const Guid& iid, void** out) override {
    return ControllingUnknown().QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return ControllingUnknown().AddRef(); }
  uint32_t Release() override { return ControllingUnknown().Release(); }

  // ICodec
  uint32_t SetInputOutputDataFormats(ICMDataFormat* input, ICMDataFormat* output) override {
    // The qualified name matters here and in the forwards below: without it the call would find
    // this very override and recurse without end.
    return CCMCodec::SetInputOutputDataFormats(input, output);
  }
  uint32_t ProcessFrame(ICMBufferDescriptor* input, ICMBufferDescriptor* output) override {
    return CCMCodec::ProcessFrame(input, output);
  }
  uint32_t GetDataFormatList(ICMDataFormat** list) override {
    return CCMCodec::GetDataFormatList(list);
  }
  uint32_t Reserved1() override { return CM_ERR_NOT_SUPPORTED; }
  uint32_t Reserved2() override { return CCMCodec::Reserved2(); }
  uint32_t Reserved3() override { return CCMCodec::Reserved3(); }
  uint32_t Reserved4() override { return CM_ERR_NOT_SUPPORTED; }
  uint32_t Reserved5() override { return CM_ERR_NOT_SUPPORTED; }
  uint32_t Reserved6() override { return CM_ERR_NOT_SUPPORTED; }

  // ICodecExtended
  using AttributeForwarder::Set;
  // Declaring this overload hides the inherited Set overloads, which is why the using-declaration
  // above is needed.
  uint32_t Set(const Guid& key, IDataFormatType_t value) override {
    return SetProperty(key, value);
  }
  uint32_t VerifyCDF(ICMDataFormat* format) override { return CCMCodec::VerifyCDF(format); }
  uint32_t SetInputOutputDataFormatsWithMetaData(ICMDataFormat* first, ICMDataFormat* second,
                                                 ICMDataFormat* third) override {
    return CCMCodec::SetInputOutputDataFormatsWithMetaData(first, second, third);
  }
  uint32_t ProcessFrameWithMetaData(ICMBufferDescriptor* first, ICMBufferDescriptor* second,
                                    ICMBufferDescriptor* third) override {
    return CCMCodec::ProcessFrameWithMetaData(first, second, third);
  }
  uint32_t ProcessFrameEx(ICMBufferDescriptor* buffer) override {
    return CCMCodec::ProcessFrameEx(buffer);
  }
  uint32_t Reserved7() override { return CM_ERR_NOT_SUPPORTED; }
  uint32_t Reserved8() override { return CM_ERR_NOT_SUPPORTED; }

  // ICMDebug
  uint32_t GetLastError(uint32_t* code) override;
  uint32_t GetErrorText(int32_t code, char* text) override;

  // CQOBUnknown
  int32_t Initialize(IQOBUnknown* hostUnknown) override;
  int32_t InternalQueryInterface(const Guid& iid, void** out) override;

  // The hooks of CCMCodec
  uint32_t EncodeFrame(ICMBufferDescriptor& raster, ICMBufferDescriptor& compressed) override;
  uint32_t DecodeFrame(ICMBufferDescriptor& compressed, ICMBufferDescriptor& raster) override;
  uint32_t TranslateEncodeParameters(ICMDataFormat* uncompressed,
                                     ICMDataFormat& compressed) override;
  uint32_t TranslateDecodeParameters(ICMDataFormat& compressed,
                                     ICMDataFormat* uncompressed) override;
  // Needs the results of a Translate hook, and keeps the engine from an earlier call if there is
  // one.
  uint32_t ConfigureCodec() override;
  uint32_t GetCodecDescription(CodecDescription_t& description) override;

  // IMX frames carry no metadata, and the codec has no extension.
  uint32_t TranslateInsertMetaDataParameters(ICMDataFormat&, ICMDataFormat&) override {
    return CM_ERR_NOT_SUPPORTED;
  }
  uint32_t TranslateExtractMetaDataParameters(ICMDataFormat&, ICMDataFormat&) override {
    return CM_ERR_NOT_SUPPORTED;
  }
  uint32_t InsertMetaData(ICMBufferDescriptor&, ICMBufferDescriptor&) override {
    return CM_ERR_NOT_SUPPORTED;
  }
  uint32_t ExtractMetaData(ICMBufferDescriptor&, ICMBufferDescriptor&) override {
    return CM_ERR_NOT_SUPPORTED;
  }
  uint32_t VerifyDataFormat(ICMDataFormat&) override { return CM_ERR_NOT_SUPPORTED; }
  uint32_t EncodeFrameEx(ICMBufferDescriptor&) override { return CM_ERR_NOT_SUPPORTED; }
  uint32_t GetCodecExtensionId(Guid&) override { return CM_ERR_NOT_SUPPORTED; }

  // Reads a pair of formats, whichever the direction.
  uint32_t TranslateParameters(ICMDataFormat* uncompressed, ICMDataFormat& compressed);

 private:
  // Lets the base class template reach the private SetValue, GetValue, SetText and GetText.
  friend AttributeForwarder;

  // Enumerations are not arithmetic types, so they take the SetProperty branch together with
  // structures. For an argument of exactly uint32_t or uint16_t, overload resolution prefers the
  // plain functions further down to this template.
  template <class T>
  uint32_t SetValue(const Guid& key, T value) {
    if constexpr (std::is_arithmetic_v<T>) {
      return SetNumericProperty(key, value);
    } else {
      return SetProperty(key, value);
    }
  }
  // As with SetValue, pointers to uint32_t and uint16_t go to the plain overloads instead.
  template <class T>
  uint32_t GetValue(const Guid& key, T* out) {
    return GetProperty(key, out);
  }
  uint32_t SetText(const Guid& key, const char* text, uint32_t length) {
    return SetStringProperty(key, text, length);
  }
  uint32_t GetText(const Guid& key, char* buffer, uint32_t* ioLength) {
    return GetStringProperty(key, buffer, ioLength);
  }

  // These two types serve the codec attributes A to D, and never reach the property store.
  uint32_t SetValue(const Guid& key, uint32_t value);
  // Changing the parameter type of one of these overloads would silently send its attributes to
  // the template, and so to the property store.
  uint32_t SetValue(const Guid& key, uint16_t value);
  uint32_t GetValue(const Guid& key, uint32_t* out);
  uint32_t GetValue(const Guid& key, uint16_t* out);

  // Returns zero if the frame may go to the engine; otherwise the failure has been reported and
  // the caller just returns the code.
  uint32_t CheckFrame(const void* input, const void* output, const char* nullPointerText);
  // The format must take exactly one int, the engine's result.
  uint32_t ReportEngineError(int32_t engineResult, const char* format);

  // Null until ConfigureCodec first succeeds in making it, then reused for later formats.
  std::unique_ptr<IQuorCodecInterface> engine;
  bool configured = false;  // ConfigureCodec has made the engine, whether or not it then succeeded
  // Keeps its earlier contents when a Translate hook is given no uncompressed format.
  RasterFormat_t rasterFormat;
  const CompInfo_t* selectedRecord = nullptr;  // in CompInfoTable; null for an unknown format
  // Goes from 0 to 1 at the first accepted SetValue and is not set back.
  uint32_t attributeA = 0;
};

}  // namespace imx
