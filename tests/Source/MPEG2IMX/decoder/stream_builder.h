// Writes 525-line frames bit by bit, well-formed or not, without the encoder's help.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Source/MPEG2IMX/code_tables.h"
#include "Source/MPEG2IMX/frame_format.h"

namespace imx::test {

class StreamBuilder {
 public:
  // Header fields that are to differ from their IMX values, by name.
  std::map<std::string, uint32_t> departures;
  std::vector<uint8_t> bytes;

  void Put(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit, ++length) {
      if (length % 8 == 0) bytes.push_back(0);
      bytes.back() |= (value >> bit & 1) << (7 - length % 8);
    }
  }
  void Put(VariableLengthCode code) { Put(code.bits, code.length); }

  // Digits, with spaces wherever they help.
  void Bits(std::string_view digits) {
    for (const char digit : digits) {
      if (digit != ' ') Put(digit == '1', 1);
    }
  }

  void Start(uint32_t code) {
    length = 8 * bytes.size();
    Put(code, 32);
  }

  void Extension(uint32_t id) {
    Start(0x1B5);
    Put(id, 4);
  }

  // The load flag, and the weights first, first + 1 and so on unless `first` is 0.
  void Matrix(uint32_t first) {
    Put(first != 0, 1);
    for (uint32_t k = 0; first != 0 && k < 64; ++k) Put(first + k, 8);
  }

  void SequenceHeaders() {
    Start(0x1B3);
    Field("width", 720, 12);
    Field("height", 512, 12);
    Put(2, 4);
    Field("frame_rate_code", 4, 4);
    Field("bit_rate_value", 125'000, 18);
    Bits("1 0001111100 0");
    Matrix(Value("intra_matrix", 0));
    Matrix(Value("non_intra_matrix", 0));

    Start(Value("extension_start_code", 0x1B5));
    Put(1, 4);
    Field("profile_and_level", 0x85, 8);
    Field("progressive_sequence", 0, 1);
    Field("chroma_format", 2, 2);
    Field("size_extensions", 0, 4);
    Field("bit_rate_extension", 0, 12);
    Bits("1 00000000 1");
    Field("frame_rate_extensions", 0, 7);
  }

  void PictureHeaders() {
    Start(Value("group_start_code", 0x1B8));
    Put(0x00080000, 32);
    Start(0x100);
    Field("temporal_reference", 0, 10);
    Field("picture_coding_type", 1, 3);
    Field("vbv_delay", 3003, 16);
    Bits("0");

    Extension(Value("picture_extension_id", 8));
    Put(0xFFFF, 16);
    Field("intra_dc_precision", 2, 2);
    Field("picture_structure", 3, 2);
    Field("top_field_first", 1, 1);
    Field("frame_pred_frame_dct", 0, 1);
    Bits("0");
    Field("q_scale_type", 1, 1);
    Field("intra_vlc_format", 1, 1);
    Field("alternate_scan", 0, 1);
    Field("repeat_first_field", 0, 1);
    Bits("0");
    Field("progressive_frame", 0, 1);
    Bits("0");
  }

  void Headers() {
    SequenceHeaders();
    PictureHeaders();
  }

  // As far as the first block: address increment 1, intra, frame DCT.
  void SliceHeaders(int row, uint32_t scaleCode = 1) {
    Start(0x101 + row);
    Put(scaleCode, 5);
    Bits("0 1 1 0");
  }

  void Dc(int block, int differential) {
    int size = 0;
    while (std::abs(differential) >> size != 0) ++size;
    Put((block < 4 ? LumaDcSizeCodeTable : ChromaDcSizeCodeTable)[size]);
    Put(differential > 0 ? differential : differential + (1 << size) - 1, size);
  }

  void Escape(int run, int level) {
    Put(kCoefficientEscape);
    Put(run, 6);
    Put(level, 12);
  }

  // The rest of a macroblock, in which nothing changes from the DC predictors.
  void FlatBlocks(int first = 0) {
    for (int block = first; block < 8; ++block) {
      Dc(block, 0);
      Put(kEndOfBlock);
    }
  }

  void GreySlices(int first, int end = 1440) {
    for (int index = first; index < end; ++index) {
      SliceHeaders(index / 45);
      FlatBlocks();
    }
  }

 private:
  uint32_t Value(const std::string& name, uint32_t imxValue) const {
    return departures.contains(name) ? departures.at(name) : imxValue;
  }
  void Field(const std::string& name, uint32_t imxValue, int count) {
    Put(Value(name, imxValue), count);
  }

  size_t length = 0;  // in bits
};

using StreamPart = std::function<void(StreamBuilder&)>;

}  // namespace imx::test
