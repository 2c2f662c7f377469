// Carries out a plan: describes the codec buffer, and moves rows between it and the host's raster.
#include <algorithm>
#include <cstring>

#include "framework/line_mapping/lm_transmogrifier.h"

namespace imx {

// One block of a buffer. A count of rows below 1 touches nothing.
class CLMTransmogrifier::Block {
 public:
  Block(const CLMTransmogrifier& transmogrifier, void* buffer, const Layout& bufferLayout,
        size_t index)
      : owner(transmogrifier),
        layout(bufferLayout),
        start(static_cast<uint8_t*>(buffer) + layout.BlockStart(index)) {}

  uint8_t* Row(int64_t row) const { return start + layout.lowBitBytes + row * layout.pitch; }

  // A raster without a black pattern keeps what it holds.
  void Blacken(int64_t first, int64_t rows) const {
    if (rows < 1) return;
    owner.FillBlack(Row(first), layout.width, rows, layout.pitch);
    ClearLowBits(first, rows);
  }

  void ClearLowBits(int64_t first, int64_t rows) const {
    if (rows > 0) std::memset(LowBits(first), 0, rows * layout.lowBitPitch);
  }

  void CopyRows(int64_t first, const Block& from, int64_t fromRow, int64_t rows) const {
    if (rows < 1) return;
    CopyRowBytes(from.Row(fromRow), from.layout.pitch, Row(first), layout.pitch, rows,
                 std::min(layout.rowBytes, from.layout.rowBytes));
  }

  void CopyLowBits(int64_t first, const Block& from, int64_t fromRow, int64_t rows) const {
    if (rows < 1 || layout.lowBitPitch == 0) return;
    CopyRowBytes(from.LowBits(fromRow), from.layout.lowBitPitch, LowBits(first), layout.lowBitPitch,
                 rows, std::min(layout.lowBitPitch, from.layout.lowBitPitch));
  }

 private:
  uint8_t* LowBits(int64_t row) const { return start + row * layout.lowBitPitch; }

  const CLMTransmogrifier& owner;
  Layout layout;
  uint8_t* start;
};

// The engine works in the host's own memory where the coded lines lie in it as the engine expects.
bool CLMTransmogrifier::IsView(const MappingPlan& plan) const {
  return plan.mapping == LineMapping::kCrop && WorkLayout(plan).lowBitPitch == 0;
}

void CLMTransmogrifier::SetUp(const MappingPlan& plan) {
  if (IsView(plan)) return DescribeView(plan);
  DescribeWorkBuffer(plan);
  // Half a frame's lines cannot be encoded.
  if (mode != CodecOperation_t::kEncode || HasOneField(raster.bufferFieldOrder)) return;
  for (size_t block = 0; block < plan.blocks; ++block) {
    if (plan.mapping == LineMapping::kPad) {
      PadForEncoding(plan, block);
    } else {
      CropForEncoding(plan, block);
    }
  }
}

void CLMTransmogrifier::Finish(const MappingPlan& plan) {
  for (size_t block = 0; block < plan.blocks; ++block) {
    if (plan.mapping == LineMapping::kPad) {
      PadForDecoding(plan, block);
    } else {
      CropForDecoding(plan, block);
    }
  }
}

void CLMTransmogrifier::DescribeView(const MappingPlan& plan) {
  const auto firstCodedRow = [&](size_t block) {
    return HostBlock(plan, block).Row(plan.offsetLines - plan.linesAbove[block]);
  };
  const int64_t pitch = source.rowBytes;
  // A view of a whole interleaved frame says that it holds no offset lines. A view of one field,
  // of two fields or of two halves leaves the flag as the codec buffer last stated it.
  const bool interleaved = LayoutOf(raster.bufferFieldOrder) == FieldLayout::kInterleaved;
  codec = {.rowBytes = source.rowBytes,
           .data = firstCodedRow(0),
           .hasOffsetLines = interleaved ? _qobBool::kFalse : codec.hasOffsetLines};
  if (plan.blocks == 2) {
    codec.startOffset = firstCodedRow(1) - firstCodedRow(0) - plan.codedLines * pitch;
  }
  if (source.size != 0) codec.size = source.size - plan.statedRows * pitch;
}

// A frame laid out in the work buffer says that it holds no offset lines: those it holds are coded
// lines. At quarter size the flag stays as the codec buffer last stated it.
void CLMTransmogrifier::DescribeWorkBuffer(const MappingPlan& plan) {
  const bool quarter = raster.resolution == DF_Resolution_t::kQuarter;
  codec = {.rowBytes = static_cast<uint32_t>(WorkLayout(plan).pitch),
           .size = static_cast<uint32_t>(StatedWorkBytes(plan)),
           .data = workBuffer.Data(),
           .hasOffsetLines = quarter ? codec.hasOffsetLines : _qobBool::kFalse};
}

// A padded frame states all its rows, which for one field at half size are more than it uses.
int64_t CLMTransmogrifier::StatedWorkBytes(const MappingPlan& plan) const {
  const Layout layout = WorkLayout(plan);
  return plan.mapping == LineMapping::kPad ? plan.statedRows * layout.pitch : layout.Extent();
}

// The offset lines travel only if the host says it has them, and all of them have a coded line.
int64_t CLMTransmogrifier::CarriedOffsetLines(const MappingPlan& plan, size_t block) const {
  const bool carried =
      source.hasOffsetLines == _qobBool::kTrue && plan.linesAbove[block] >= plan.offsetLines;
  return carried ? plan.offsetLines : 0;
}

void CLMTransmogrifier::PadForEncoding(const MappingPlan& plan, size_t block) {
  const Block from = HostBlock(plan, block);
  const Block to = WorkBlock(plan, block);
  const int64_t above = plan.linesAbove[block];
  const int64_t carried = CarriedOffsetLines(plan, block);
  const int64_t first = above - carried;
  const int64_t rows = carried + std::min(plan.codedLines - above, plan.activeLines);

  to.Blacken(0, first);
  to.CopyRows(first, from, plan.offsetLines - carried, rows);
  to.CopyLowBits(first, from, plan.offsetLines - carried, rows);
  to.Blacken(first + rows, plan.codedLines - first - rows);
}

void CLMTransmogrifier::PadForDecoding(const MappingPlan& plan, size_t block) {
  const Block from = WorkBlock(plan, block);
  const Block to = HostBlock(plan, block);
  const int64_t above = plan.linesAbove[block];
  const int64_t carried = CarriedOffsetLines(plan, block);
  const int64_t first = plan.offsetLines - carried;
  const int64_t rows = carried + std::min(plan.codedLines - above, plan.activeLines);

  to.Blacken(0, first);
  to.CopyRows(first, from, above - carried, rows);
  to.ClearLowBits(first, rows);
  to.Blacken(first + rows, plan.HostLines() - first - rows);
}

void CLMTransmogrifier::CropForEncoding(const MappingPlan& plan, size_t block) {
  const Block from = HostBlock(plan, block);
  const Block to = WorkBlock(plan, block);
  const int64_t first = plan.offsetLines - plan.linesAbove[block];
  to.CopyRows(0, from, first, plan.codedLines);
  to.CopyLowBits(0, from, first, plan.codedLines);
}

void CLMTransmogrifier::CropForDecoding(const MappingPlan& plan, size_t block) {
  const Block to = HostBlock(plan, block);
  const int64_t first = plan.offsetLines - plan.linesAbove[block];
  const int64_t rows = std::min(plan.codedLines, plan.HostLines() - first);

  if (!IsView(plan)) {
    const Block from = WorkBlock(plan, block);
    to.CopyRows(first, from, 0, rows);
    if (HasOneField(raster.bufferFieldOrder)) {
      to.CopyLowBits(first, from, 0, rows);
    } else {
      to.ClearLowBits(first, rows);
    }
  }
  to.Blacken(0, std::max(first, plan.offsetLines));
  to.Blacken(first + rows, plan.HostLines() - first - rows);
}

CLMTransmogrifier::Block CLMTransmogrifier::HostBlock(const MappingPlan& plan, size_t block) const {
  return {*this, source.data, HostLayout(plan), block};
}

CLMTransmogrifier::Block CLMTransmogrifier::WorkBlock(const MappingPlan& plan, size_t block) const {
  return {*this, workBuffer.Data(), WorkLayout(plan), block};
}

}  // namespace imx
