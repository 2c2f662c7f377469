// CCMCodec under a codec that has the extension, does nothing, and tells what it is asked.
#include "framework/codec_base.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "host/stand_in_host.h"

namespace imx {
namespace {

// Run never returns this value: it makes the hook throw, to show which error code the codec gives
// for an exception.
constexpr uint32_t kThrow = 0xFFFF;
constexpr uint32_t kOther = 77;

// Every hook adds itself to the trace, with the names of its arguments, and gives its set result.
struct Script {
  std::string trace;
  std::map<std::string, uint32_t> results;
  std::map<const ICMUnknown*, std::string> names{{nullptr, "null"}};

  // The trace is written before the throw, so a failing hook still shows in it. An object without
  // a name, such as the codec's internal buffer descriptor, prints as "own". A hook with no set
  // result gives 0, because operator[] inserts one.
  uint32_t Run(const std::string& hook, std::initializer_list<const ICMUnknown*> arguments = {}) {
    trace += hook;
    for (const auto* object : arguments) {
      trace += ' ' + (names.contains(object) ? names[object] : "own");
    }
    trace += "; ";
    if (results[hook] == kThrow) throw std::runtime_error(hook);
    return results[hook];
  }
};

using Format = ICMDataFormat;
using Descriptor = ICMBufferDescriptor;

// Reports into the codec's own script, so conversion steps and codec hooks land in one trace in
// call order. The operation passed to SetDataFormats is not recorded.
struct ScriptedTransmogrifier : CTransmogrifier {
  explicit ScriptedTransmogrifier(Script& owner) : script(owner) {}
  uint32_t DescribeBuffer(Descriptor* a, Descriptor* b) override {
    return script.Run("describe", {a, b});
  }
  uint32_t TransformOutput(Descriptor* a, Descriptor* b) override {
    return script.Run("finish", {a, b});
  }
  uint32_t SetDataFormats(Format* a, Format* b, CodecOperation_t) override {
    return script.Run("map", {a, b});
  }
  Script& script;
};

struct ScriptedCodec : CCMCodec, Script {
  uint32_t EncodeFrame(Descriptor& a, Descriptor& b) override { return Run("encode", {&a, &b}); }
  uint32_t DecodeFrame(Descriptor& a, Descriptor& b) override { return Run("decode", {&a, &b}); }
  uint32_t TranslateEncodeParameters(Format* a, Format& b) override {
    return Run("toEncode", {a, &b});
  }
  uint32_t TranslateDecodeParameters(Format& a, Format* b) override {
    return Run("toDecode", {&a, b});
  }
  uint32_t ConfigureCodec() override {
    // Made only when configuring is set to succeed, so a new codec whose configure fails has no
    // transmogrifier, and ProcessFrame then gives 39.
    if (results["configure"] == 0) transmogrifier = std::make_unique<ScriptedTransmogrifier>(*this);
    return Run("configure");
  }
  uint32_t GetCodecDescription(CodecDescription_t&) override { return Run("description"); }
  uint32_t TranslateInsertMetaDataParameters(Format& a, Format& b) override {
    return Run("toInsert", {&a, &b});
  }
  uint32_t TranslateExtractMetaDataParameters(Format& a, Format& b) override {
    return Run("toExtract", {&a, &b});
  }
  uint32_t InsertMetaData(Descriptor& a, Descriptor& b) override { return Run("insert", {&a, &b}); }
  uint32_t ExtractMetaData(Descriptor& a, Descriptor& b) override {
    return Run("extract", {&a, &b});
  }
  uint32_t VerifyDataFormat(Format& a) override { return Run("verify", {&a}); }
  uint32_t EncodeFrameEx(Descriptor& a) override { return Run("encodeEx", {&a}); }
  // Bypasses Run, so extension queries do not show in a trace. The id is filled in even when the
  // result is an error.
  uint32_t GetCodecExtensionId(Guid& id) override {
    id = extension;
    return results["extension"];
  }

  Guid extension = kCodecExtensionId;
};

struct Rig {
  // Removing the compressed attribute is enough to make the raw format count as uncompressed. The
  // names must be registered before a hook runs, or these objects would print as "own".
  Rig() {
    codec.Initialize(&host);
    metaFormat->Put(kAttrIsMetaData, _qobBool::kTrue);
    rawFormat->Remove(kAttrIsCompressed);
    codec.names.insert({{raw, "raw"}, {imx, "imx"}, {meta, "meta"}, {a, "a"}, {b, "b"}, {c, "c"}});
  }

  // Negotiates off the record.
  Rig& In(Format* input, Format* output) {
    // The result is dropped, so a case can make negotiation fail and then see what the next frame
    // call does with the codec left behind.
    codec.SetInputOutputDataFormats(input, output);
    codec.trace.clear();
    return *this;
  }

  ScriptedCodec& Encoder() { return In(raw, imx).codec; }
  ScriptedCodec& Decoder() { return In(imx, raw).codec; }
  ScriptedCodec& Inserter() { return In(meta, imx).codec; }
  ScriptedCodec& Extractor() { return In(imx, meta).codec; }

  // Error messages join the hook trace, which shows the hook each one follows. The host has to be
  // declared before the formats and buffers it makes, and those before the plain pointers taken
  // from them.
  StandInHost host{[this](MessageSink sink, uint32_t, std::string_view text) {
    if (sink == MessageSink::kError) codec.trace += text;
  }};
  ScriptedCodec codec;
  CQOBPtr<DataFormat> rawFormat = host.NewFormat(RasterFormat_t{});
  CQOBPtr<DataFormat> imxFormat = host.NewFormat(CompInfo_t{});
  CQOBPtr<DataFormat> metaFormat = host.NewFormat(RasterFormat_t{});
  CQOBPtr<DataFormat> formatList = host.NewFormatList();
  std::array<CQOBPtr<BufferDescriptor>, 3> buffers{host.NewBuffer(), host.NewBuffer(),
                                                   host.NewBuffer()};
  Format *raw = rawFormat.Get(), *imx = imxFormat.Get(), *meta = metaFormat.Get();
  Format* list = formatList.Get();
  BufferDescriptor *a = buffers[0].Get(), *b = buffers[1].Get(), *c = buffers[2].Get();
};

struct Case {
  const char* hook;  // the one that fails, if any
  uint32_t hookResult;
  uint32_t result;
  const char* ending;  // of the trace
};

// The first case of each list gives the whole trace.
void Expect(const std::function<uint32_t(Rig&)>& call, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // A new rig per case keeps a forced result from reaching the next one. The result is set
    // before the call, so it also affects negotiation inside helpers such as Encoder.
    Rig rig;
    rig.codec.results[c.hook] = c.hookResult;
    EXPECT_EQ(call(rig), c.result) << c.ending;
    const std::string& trace = rig.codec.trace;
    // Later cases compare only the tail, which still proves that no traced step ran after the
    // failure message.
    EXPECT_TRUE(&c == cases.begin() ? trace == c.ending : trace.ends_with(c.ending))
        << trace << "\nis not " << c.ending;
  }
}

void Expect(const std::function<uint32_t(Rig&)>& call, uint32_t result, const char* trace) {
  Expect(call, {{"", 0, result, trace}});
}

TEST(CodecBase, NegotiatesEachMode) {
  // Translation comes first, then configuring, then mapping, with the compressed format first in
  // both directions. Encoding succeeds although the extension query gives 3, so this mode does not
  // depend on the extension.
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.raw, r.imx); },
         {{"extension", 3, 0, "toEncode raw imx; configure; map imx raw; "},
          {"toEncode", kOther, kOther, "imx; Translate Encode Parameters could not be done.\n"},
          {"configure", kOther, kOther, "configure; Configure Codec Failed.\n"},
          {"configure", kThrow, 38, "configure; Codec Operation failed\n"},
          {"map", kOther, kOther, "raw; Transmogrifier Set Data Formats Failed.\n"}});
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.imx, r.raw); },
         {{"", 0, 0, "toDecode imx raw; configure; map imx raw; "},
          {"toDecode", kOther, kOther, "raw; Translate Decode Parameters could not be done.\n"}});
  // Metadata alone has no uncompressed side: the translate hook gets null and no mapping follows.
  // This mode needs the extension, and a failing query ends it with the query's own result.
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.meta, r.imx); },
         {{"", 0, 0, "toEncode null imx; configure; "},
          {"extension", 3, 3, "Operation not supported\n"},
          {"extension", kOther, kOther, "Invalid parameter\n"}});
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.imx, r.meta); }, 0,
         "toDecode imx null; configure; ");
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.raw, r.meta); }, 1,
         "SetInputOutputDataFormats: Invalid Codec operation\n");
  // A null or a list is refused without a message here, unlike in the variant with metadata.
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.raw, nullptr); }, 1, "");
  Expect([](Rig& r) { return r.codec.SetInputOutputDataFormats(r.raw, r.list); }, 23, "");
}

TEST(CodecBase, NegotiatesWithMetaData) {
  // Member pointers name the formats because the rig does not exist yet: Expect makes one for each
  // case. A null member pointer means that no metadata format is passed.
  const auto with = [](Format* Rig::*input, Format* Rig::*output, Format* Rig::*metaData) {
    return [=](Rig& r) {
      return r.codec.SetInputOutputDataFormatsWithMetaData(r.*input, r.*output,
                                                           metaData ? r.*metaData : nullptr);
    };
  };
  Expect(with(&Rig::raw, &Rig::imx, &Rig::meta),
         {{"", 0, 0, "toEncode raw imx; toInsert meta imx; configure; map imx raw; "},
          {"extension", kOther, kOther, "Invalid pointer\n"},
          {"toEncode", kOther, kOther, "Translate Encode Parameters could not be done.\n"},
          {"toInsert", 9, 9, "Translate Insert Meta Data Parameters could not be done.\n"}});
  Expect(with(&Rig::imx, &Rig::raw, &Rig::meta),
         {{"", 0, 0, "toDecode imx raw; toExtract imx meta; configure; map imx raw; "},
          {"toExtract", 9, 9, "Translate Extract Meta Data Parameters could not be done.\n"}});
  Expect(with(&Rig::imx, &Rig::raw, nullptr), 1, "SetInputOutputDataFormats: Invalid Parameter\n");
  Expect(with(&Rig::imx, &Rig::raw, &Rig::list), 23,
         "SetInputOutputDataFormats: Invalid Data Format\n");
  Expect(with(&Rig::imx, &Rig::imx, &Rig::meta), 1,
         "SetInputOutputDataFormats: Invalid Codec operation\n");
}

// A pair refused before it has chosen a mode changes nothing, so frames go on as configured; one
// refused after leaves no configuration to go on with.
TEST(CodecBase, KeepsTheConfigurationThroughAPairThatChoosesNoMode) {
  constexpr char kEncoded[] = "describe a own; encode own b; ";
  const struct {
    uint32_t (*negotiate)(Rig&);
    uint32_t result;
    uint32_t frameResult;
    const char* frame;
  } cases[] = {
      {[](Rig& r) { return r.codec.SetInputOutputDataFormats(nullptr, r.imx); }, 1, 0, kEncoded},
      {[](Rig& r) { return r.codec.SetInputOutputDataFormats(r.list, r.imx); }, 23, 0, kEncoded},
      {[](Rig& r) { return r.codec.SetInputOutputDataFormats(r.raw, r.raw); }, 1, 0, kEncoded},
      {[](Rig& r) { return r.codec.SetInputOutputDataFormats(r.imx, r.imx); }, 1, 0, kEncoded},
      {[](Rig& r) {
         r.codec.results["extension"] = 3;
         return r.codec.SetInputOutputDataFormats(r.meta, r.imx);
       },
       3, 0, kEncoded},
      {[](Rig& r) { return r.codec.SetInputOutputDataFormatsWithMetaData(r.imx, r.imx, r.meta); },
       1, 0, kEncoded},
      {[](Rig& r) {
         // Decoding has been chosen by the time its translate hook fails, so the earlier encoder
         // setup is gone and the next frame gives 35.
         r.codec.results["toDecode"] = kOther;
         return r.codec.SetInputOutputDataFormats(r.imx, r.raw);
       },
       kOther, 35, "Codec Not Ready\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Rig rig;
    rig.Encoder();
    EXPECT_EQ(c.negotiate(rig), c.result);
    rig.codec.trace.clear();
    EXPECT_EQ(rig.codec.ProcessFrame(rig.a, rig.b), c.frameResult);
    EXPECT_EQ(rig.codec.trace, c.frame);
  }
}

TEST(CodecBase, DispatchesFramesByMode) {
  const char* const undescribed = "own; Transform uncompressed to codec input could not be done.\n";
  // The codec's own descriptor sits between the two buffers: describe gets it with a, then encode
  // takes it as input and b as output. A failed configure leaves no transmogrifier and gives 39; a
  // failed map leaves one, but the codec is not ready and gives 35.
  Expect([](Rig& r) { return r.Encoder().ProcessFrame(r.a, r.b); },
         {{"", 0, 0, "describe a own; encode own b; "},
          {"describe", kOther, kOther, undescribed},
          {"encode", kOther, kOther, "b; Encode frame failed.\n"},
          {"encode", kThrow, 38, "b; Codec Operation failed\n"},
          {"configure", kOther, 39, "Transmogrifer not initialized\n"},
          {"map", kOther, 35, "Codec Not Ready\n"}});
  // The output b is described before decoding, decode then targets the codec's own descriptor, and
  // finish goes from there to b.
  Expect([](Rig& r) { return r.Decoder().ProcessFrame(r.a, r.b); },
         {{"", 0, 0, "describe b own; decode a own; finish own b; "},
          {"describe", kOther, kOther, undescribed},
          {"decode", kOther, kOther, "own; Decode frame failed.\n"},
          {"finish", 9, 9, "Transform codec output to uncompressed could not be done.\n"}});
  Expect([](Rig& r) { return r.Inserter().ProcessFrame(r.a, r.b); },
         {{"insert", kOther, kOther, "insert a b; "},
          {"insert", 1, 1, "NULL Buffer passed.\n"},
          {"insert", 3, 3, "Insert Meta Data Not Supported.\n"}});
  Expect([](Rig& r) { return r.Extractor().ProcessFrame(r.a, r.b); },
         {{"", 0, 0, "extract a b; "}, {"extract", 3, 3, "Extract Meta Data Not Supported.\n"}});
  Expect([](Rig& r) { return r.codec.ProcessFrame(r.a, r.b); }, 32, "Invalid Codec operation\n");
  // Buffers are checked before the mode: nothing was negotiated here, yet a null buffer gives 1
  // and not 32.
  Expect([](Rig& r) { return r.codec.ProcessFrame(r.a, nullptr); }, 1,
         "Invalid buffer descriptors\n");
}

TEST(CodecBase, CarriesMetaDataBesideAFrame) {
  // Metadata goes into the compressed b after encoding. Results 3 and 77 from the insert hook
  // leave the frame successful, while 1 is passed on to the caller.
  Expect([](Rig& r) { return r.Encoder().ProcessFrameWithMetaData(r.a, r.b, r.c); },
         {{"insert", kOther, 0, "describe a own; encode own b; insert c b; "},
          {"insert", 3, 0, "Insert Meta Data Not Supported.\n"},
          {"insert", 1, 1, "NULL Buffer passed.\n"}});
  // Extraction runs between decode and finish. With 3 the finish still runs and the frame
  // succeeds; with 1 the call ends there and b is left unfinished.
  Expect([](Rig& r) { return r.Decoder().ProcessFrameWithMetaData(r.a, r.b, r.c); },
         {{"", 0, 0, "describe b own; decode a own; extract a c; finish own b; "},
          {"extract", 3, 0, "Extract Meta Data Not Supported.\nfinish own b; "},
          {"extract", 1, 1, "NULL Buffer passed.\n"}});
  // In this mode b holds an already compressed frame and c is the destination, so the metadata in
  // a is inserted into c, not b. An unsupported insert gives 32 here, not success as it does
  // beside an encode.
  Expect([](Rig& r) { return r.Inserter().ProcessFrameWithMetaData(r.a, r.b, r.c); },
         {{"insert", kOther, kOther, "insert a c; "},
          {"insert", 3, 32, "Insert Meta Data Not Supported.\n"}});
  Expect([](Rig& r) { return r.Extractor().ProcessFrameWithMetaData(nullptr, r.b, r.c); }, 32,
         "Invalid Codec operation \n");
  Expect([](Rig& r) { return r.Encoder().ProcessFrameWithMetaData(r.a, r.b, nullptr); }, 1,
         "Invalid buffer descriptors\n");
}

TEST(CodecBase, PassesACompressedFrameThroughOnlyIfItFitsAndMay) {
  Rig rig;
  char source[] = "abc";
  char destination[] = "xyz";
  const auto pass = [&](FrameBuffer from, FrameBuffer to) {
    rig.b->Describe(from);
    rig.c->Describe(to);
    // Negotiates again for each pair, so a changed attribute on the compressed format takes
    // effect, and the trace starts empty.
    return rig.Inserter().ProcessFrameWithMetaData(rig.a, rig.b, rig.c);
  };
  EXPECT_EQ(pass({source, 3}, {destination, 2}), CM_ERR_INVALID_PARAMETER);
  // The message is the whole trace, so the size check ends the call before the insert hook.
  EXPECT_EQ(rig.codec.trace, "Compressed buffer size is less to hold the compressed data\n");
  EXPECT_EQ(pass({nullptr, 2}, {destination, 2}), CM_ERR_INVALID_PARAMETER);
  EXPECT_EQ(pass({source, 2}, {destination, 2}), CM_ERR_NONE);
  rig.imxFormat->Put(kAttrNoPassThrough, _qobBool::kTrue);
  EXPECT_EQ(pass({source, 3}, {destination, 3}), CM_ERR_INVALID_CODEC_OPERATION);
  // Only the two-byte pass wrote anything: "ab" replaced "xy" and the z stayed. The last pass
  // would have fitted, but kAttrNoPassThrough stopped it before the copy.
  EXPECT_STREQ(destination, "abz");
}

TEST(CodecBase, RunsTheOtherExtendedOperationsOnlyWithTheRightExtension) {
  Expect([](Rig& r) { return r.codec.ProcessFrameEx(r.a); },
         {{"", 0, 0, "encodeEx a; "}, {"encodeEx", kOther, kOther, "Encode frame failed.\n"}});
  Expect([](Rig& r) { return r.codec.ProcessFrameEx(nullptr); }, 1, "Invalid buffer descriptors\n");
  // The hook's 77 becomes 23 here, while ProcessFrameEx passes it on unchanged.
  Expect([](Rig& r) { return r.codec.VerifyCDF(r.imx); },
         {{"", 0, 0, "verify imx; "},
          {"verify", kOther, 23, "CDF verification failed: Invalid Data Format\n"}});
  const char* const invalid = "SetInputOutputDataFormats: Invalid Data Format\n";
  Expect([](Rig& r) { return r.codec.VerifyCDF(nullptr); }, 1, invalid);
  Expect([](Rig& r) { return r.codec.VerifyCDF(r.list); }, 23, invalid);
  // The comma operator sets the id before the call runs. The query itself succeeds, so the
  // different id alone is enough for a refusal.
  Expect([](Rig& r) { return r.codec.extension = kVendorId, r.codec.VerifyCDF(r.imx); }, 32,
         "Invalid Codec\n");
}

TEST(CodecBase, BuildsTheCapabilityModelOnceItGetsAFactory) {
  Rig rig;
  Format* list = nullptr;
  rig.host.FailCall(1);
  // The first pass fails to get the factory, and the second tries again, gets it and fails to
  // create the list. The third neither asks for the description nor reports anything, so a failed
  // list is not retried as a failed factory is.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.codec.GetDataFormatList(&list), CM_ERR_NO_DATA_FORMATS);
  EXPECT_EQ(rig.codec.trace,
            "description; CMCodec : Error getting component factory\n"
            "description; CMCodec : Error creating CDF list\n");
  EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace imx
