// CCMCodec before the first frame: attachment, the list of formats and the choice of a pair.
#include <utility>

#include "framework/codec_base.h"

namespace imx {
namespace {

using enum CodecOperation_t;

constexpr char kInvalidFormatText[] = "SetInputOutputDataFormats: Invalid Data Format\n";
constexpr char kInvalidPairText[] = "SetInputOutputDataFormats: Invalid Codec operation\n";

bool IsSingle(ICMDataFormat& format) {
  return format.GetDataFormatType() == IDataFormatType_t::kSingle;
}

// kNone unless exactly one of the formats is compressed.
CodecOperation_t CodingOperation(ICMDataFormat& input, ICMDataFormat& output) {
  const bool fromCompressed = HasFlag(input, kAttrIsCompressed);
  if (fromCompressed == HasFlag(output, kAttrIsCompressed)) return kNone;
  return fromCompressed ? kDecode : kEncode;
}

// The metadata flags come first because CodingOperation does not look at them: a compressed input
// with a metadata output would pass for kDecode there. Metadata paired with a format that is not
// compressed ends as kNone, unless the metadata format is itself flagged as compressed.
CodecOperation_t Operation(ICMDataFormat& input, ICMDataFormat& output) {
  if (HasFlag(output, kAttrIsMetaData) && HasFlag(input, kAttrIsCompressed)) {
    return kExtractMetaData;
  }
  if (HasFlag(input, kAttrIsMetaData) && HasFlag(output, kAttrIsCompressed)) return kInsertMetaData;
  return CodingOperation(input, output);
}

// True where the compressed format is the output of the operation, which settles both the roles of
// the two formats and the hook that translates them.
bool WritesCompressed(CodecOperation_t mode) { return mode == kEncode || mode == kInsertMetaData; }

}  // namespace

// The factory is fetched first because codecBuffer is created through it. The base class is
// initialized last, so a failure in either step returns before it has seen the host.
int32_t CCMCodec::Initialize(IQOBUnknown* hostUnknown) {
  if (hostUnknown == nullptr) return QOB_E_INVALIDARG;
  CQOBPtr<IQOBComponentFactory> factory;
  if (const int32_t result = factory.QueryFrom(*hostUnknown)) return result;
  if (const int32_t result = codecBuffer.CreateWith(*factory, CLSID_CMBufferDescriptor)) {
    return result;
  }
  return CCMUnknown::Initialize(hostUnknown);
}

// Builds the capabilities once and keeps them, while the list is requested from them on each call.
// Trouble is reported by message alone, so a caller has to look at capabilities to learn whether
// they exist.
void CCMCodec::CreateCDFList() {
  if (!capabilities) {
    CodecDescription_t description;
    GetCodecDescription(description);
    CQOBPtr<IQOBComponentFactory> factory = HostFactory();
    if (!factory) return Message(kErrorLevel, "CMCodec : Error getting component factory\n");
    // The span refers to the codec's own table, which is lent for the life of the library. An
    // operation counts as supported when it has at least one format pair.
    capabilities = std::make_unique<compression_capabilities>(
        std::move(factory), std::span(description.compInfos, description.compInfoCount),
        description.codecId, description.decodePairCount != 0, description.encodePairCount != 0);
  }
  if (!capabilities->CreateCDFList()) Message(kErrorLevel, "CMCodec : Error creating CDF list\n");
}

uint32_t CCMCodec::GetDataFormatList(ICMDataFormat** list) {
  return Guarded(
      [&]() -> uint32_t {
        // The list is built on the first request. If the host gave no factory, capabilities is
        // still null, the answer is CM_ERR_NO_DATA_FORMATS and the next call tries again.
        if (!capabilities) CreateCDFList();
        return capabilities ? capabilities->GetCDFList(list) : CM_ERR_NO_DATA_FORMATS;
      },
      CM_ERR_OUT_OF_MEMORY);
}

uint32_t CCMCodec::SetInputOutputDataFormats(ICMDataFormat* input, ICMDataFormat* output) {
  return Guarded([&] { return Negotiate(input, output); }, CM_ERR_OUT_OF_MEMORY);
}

uint32_t CCMCodec::SetInputOutputDataFormatsWithMetaData(ICMDataFormat* input,
                                                         ICMDataFormat* output,
                                                         ICMDataFormat* metaData) {
  return Guarded([&] { return NegotiateWithMetaData(input, output, metaData); },
                 CM_ERR_OUT_OF_MEMORY);
}

uint32_t CCMCodec::Negotiate(ICMDataFormat* input, ICMDataFormat* output) {
  if (input == nullptr || output == nullptr) return CM_ERR_INVALID_PARAMETER;
  if (!IsSingle(*input) || !IsSingle(*output)) return CM_ERR_INVALID_DATA_FORMAT;
  if (HasFlag(*output, kAttrIsMetaData) || HasFlag(*input, kAttrIsMetaData)) {
    Guid extension;
    // Metadata needs a codec with an extension, but here it is enough that the hook reports some
    // id; CheckExtension also compares the id.
    if (const uint32_t result = GetCodecExtensionId(extension)) {
      const bool unsupported = result == CM_ERR_NOT_SUPPORTED;
      return Fail(result, unsupported ? "Operation not supported\n" : "Invalid parameter\n");
    }
  }
  const CodecOperation_t operation = Operation(*input, *output);
  if (operation == kNone) return Fail(CM_ERR_INVALID_PARAMETER, kInvalidPairText);

  // From here on the previous configuration is given up. The flag is cleared before the hooks run
  // and set again at the end of Configure, so a failure or an exception in between makes
  // CheckReady refuse frames.
  negotiated = false;
  mode = operation;
  // CopyAndInsert reads this flag, and it runs in kInsertMetaData alone. NegotiateWithMetaData
  // yields just kEncode or kDecode and so has no need to set it.
  noPassThrough = mode == kInsertMetaData && HasFlag(*output, kAttrNoPassThrough);
  // The formats are sorted by role, not by direction: the compressed one is the output for
  // encoding and inserting, and the input for decoding and extracting.
  auto [compressed, uncompressed] =
      WritesCompressed(mode) ? std::pair(output, input) : std::pair(input, output);
  if (!EncodesOrDecodes()) uncompressed = nullptr;
  if (const uint32_t result = Translate(*compressed, uncompressed)) return result;
  return Configure(*compressed, uncompressed);
}

uint32_t CCMCodec::NegotiateWithMetaData(ICMDataFormat* input, ICMDataFormat* output,
                                         ICMDataFormat* metaData) {
  if (const uint32_t result = CheckExtension()) return result;
  if (input == nullptr || output == nullptr || metaData == nullptr) {
    return Fail(CM_ERR_INVALID_PARAMETER, "SetInputOutputDataFormats: Invalid Parameter\n");
  }
  if (!IsSingle(*input) || !IsSingle(*output) || !IsSingle(*metaData)) {
    return Fail(CM_ERR_INVALID_DATA_FORMAT, kInvalidFormatText);
  }
  // Metadata has an argument of its own here, so the other two must be one compressed and one
  // uncompressed format, and the metadata modes cannot result.
  const CodecOperation_t operation = CodingOperation(*input, *output);
  if (operation == kNone) return Fail(CM_ERR_INVALID_PARAMETER, kInvalidPairText);

  negotiated = false;
  mode = operation;
  const auto [compressed, uncompressed] =
      mode == kEncode ? std::pair(output, input) : std::pair(input, output);
  if (const uint32_t result = Translate(*compressed, uncompressed)) return result;
  // The metadata is translated after the picture and before Configure, so that ConfigureCodec runs
  // with both sets of parameters known to the codec.
  const uint32_t result =
      mode == kEncode ? Checked(TranslateInsertMetaDataParameters(*metaData, *compressed),
                                "Translate Insert Meta Data Parameters could not be done.\n")
                      : Checked(TranslateExtractMetaDataParameters(*compressed, *metaData),
                                "Translate Extract Meta Data Parameters could not be done.\n");
  return result != CM_ERR_NONE ? result : Configure(*compressed, uncompressed);
}

// mode must be set before this call, as it picks the hook: inserting shares the encode hook, and
// extracting the decode hook.
uint32_t CCMCodec::Translate(ICMDataFormat& compressed, ICMDataFormat* uncompressed) {
  return WritesCompressed(mode) ? Checked(TranslateEncodeParameters(uncompressed, compressed),
                                          "Translate Encode Parameters could not be done.\n")
                                : Checked(TranslateDecodeParameters(compressed, uncompressed),
                                          "Translate Decode Parameters could not be done.\n");
}

uint32_t CCMCodec::Configure(ICMDataFormat& compressed, ICMDataFormat* uncompressed) {
  if (const uint32_t result = ConfigureCodec()) return Fail(result, "Configure Codec Failed.\n");
  if (EncodesOrDecodes()) {
    // This has to follow ConfigureCodec, the hook that puts the transmogrifier in place.
    const uint32_t result = transmogrifier
                                ? transmogrifier->SetDataFormats(&compressed, uncompressed, mode)
                                : CM_ERR_TRANSMOGRIFIER_NOT_INITIALIZED;
    if (result != CM_ERR_NONE) return Fail(result, "Transmogrifier Set Data Formats Failed.\n");
  }
  negotiated = true;
  return CM_ERR_NONE;
}

// Fails in two ways: the hook's own code is passed on when it reports no id, and a different id
// gives CM_ERR_INVALID_CODEC_OPERATION.
uint32_t CCMCodec::CheckExtension() {
  Guid extension;
  if (const uint32_t result = GetCodecExtensionId(extension)) {
    return Fail(result, "Invalid pointer\n");
  }
  if (extension != kCodecExtensionId) {
    return Fail(CM_ERR_INVALID_CODEC_OPERATION, "Invalid Codec\n");
  }
  return CM_ERR_NONE;
}

uint32_t CCMCodec::VerifyCDF(ICMDataFormat* format) {
  return Guarded([&]() -> uint32_t {
    if (const uint32_t result = CheckExtension()) return result;
    if (format == nullptr) return Fail(CM_ERR_INVALID_PARAMETER, kInvalidFormatText);
    if (!IsSingle(*format)) return Fail(CM_ERR_INVALID_DATA_FORMAT, kInvalidFormatText);
    // The hook's own code is not passed on: whatever the reason, the caller gets
    // CM_ERR_INVALID_DATA_FORMAT.
    if (VerifyDataFormat(*format) == CM_ERR_NONE) return CM_ERR_NONE;
    return Fail(CM_ERR_INVALID_DATA_FORMAT, "CDF verification failed: Invalid Data Format\n");
  });
}

}  // namespace imx
