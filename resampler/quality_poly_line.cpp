// The rows of the quality resamplers, and their places in a raster.
#include "resampler/quality_poly_line.h"

namespace imx {

uint32_t CBaseQualityPolyLine::Resample(void* source, int16_t* planes,
                                        CDCTOutputFormatter* formatter,
                                        const ResampleRows_t* rows) {
  if (!source || !rows) return status::kFailed;
  if (!initialised) return status::kNotSupported;
  destination = rows->dest;

  const bool toRaster = mode == kResampleToRaster;
  if (toRaster && !formatter) return status::kFailed;
  if (rows->rowCount <= 0) return status::kOk;
  if (toRaster ? !destination : !planes) return status::kFailed;
  return toRaster ? ResampleToRaster(source, *formatter, *rows)
                  : ResampleToPlanes(source, planes, *rows);
}

// Whether the rows exist, fit the padded line, and give a whole destination line.
bool CBaseQualityPolyLine::CanFilter(const TablePair* tables, const ResampleRows_t& rows) const {
  if (!tables || !LiesInSource(rows)) return false;
  if (width <= 0 || width % 2 != 0 || destWidth <= 0 || destWidth % 2 != 0) return false;
  const size_t padded = size_t{1} + width + 2 * tables->luma->edge;
  return padded * sizeof(int16_t) <= paddedLine.Size() &&
         tables->luma->Outputs(width) >= destWidth &&
         tables->chroma->Outputs(width / 2) >= destWidth / 2;
}

// Stops at the first line that the filter refuses, and leaves it unwritten.
uint32_t CBaseQualityPolyLine::FilterRow(decltype(&CResampler::FilterLine10) filter,
                                         const TablePair& tables, const PlanarLineBuffer& source,
                                         const PlanarLineBuffer& output) {
  const auto filterLine = [&](void* from, void* to, LineComponent component, const Table* table) {
    return (this->*filter)(static_cast<int16_t*>(from), static_cast<int16_t*>(to), component,
                           *table, filterKind);
  };
  uint32_t result = filterLine(source.luma, output.luma, LineComponent::kLuma, tables.luma);
  if (result == status::kOk) {
    result = filterLine(source.cb, output.cb, LineComponent::kCb, tables.chroma);
  }
  if (result == status::kOk) {
    result = filterLine(source.cr, output.cr, LineComponent::kCr, tables.chroma);
  }
  return result;
}

uint32_t CBaseQualityPolyLine::ResampleToPlanes(void* source, int16_t* planes,
                                                const ResampleRows_t& rows) {
  if (!CanFilter(tablesB, rows)) return status::kNotSupported;
  for (int32_t row = rows.firstRow; row < rows.firstRow + rows.rowCount; ++row) {
    if (FilterRow(&CResampler::FilterLineSigned10, *tablesB, RowOf<int16_t>(source, width, row),
                  RowOf<int16_t>(planes, destWidth, row)) != status::kOk) {
      return status::kNotSupported;
    }
  }
  return status::kOk;
}

uint32_t CBaseQualityPolyLine::ResampleToRaster(void* source, CDCTOutputFormatter& formatter,
                                                const ResampleRows_t& rows) {
  // The fourfold table needs a zero-stuffed line, which FilterLine10 does not make.
  if (!CanFilter(tablesA, rows) || tablesA->luma == &QualityFilter1To4Table ||
      2 * sizeof(int16_t) * destWidth > wideLines.Size() || formatter.codedWidth > destWidth) {
    return status::kNotSupported;
  }
  auto* luma = wideLines.Data<int16_t>();
  const PlanarLineBuffer lines{luma, luma + destWidth, luma + destWidth + destWidth / 2};

  for (int32_t row = rows.firstRow; row < rows.firstRow + rows.rowCount; ++row) {
    if (FilterRow(&CResampler::FilterLine10, *tablesA, RowOf<int16_t>(source, width, row), lines) !=
        status::kOk) {
      return status::kNotSupported;
    }
    MacroblockParams_t record{.topEdge = true, .bottomEdge = true};
    uint8_t* address = PlaceRow(rows, row, record);
    if (formatter.PackLines(lines.luma, lines.cb, lines.cr, address, 0, 1, &record) !=
        status::kOk) {
      return status::kNotSupported;
    }
  }
  return status::kOk;
}

int64_t CBaseQualityPolyLine::RasterPitch() const {
  if (HasGivenPitch()) return rowPitch;
  if (componentType == DF_ComponentType_t::kV210) {
    return V210RowBytes(destWidth, SamplesPerDestPixel());
  }
  const int64_t sampleBytes = BytesPerSample(componentType);
  return (sampleBytes != 0 ? sampleBytes : 2) * SamplesPerDestPixel() * destWidth;
}

// Gives the row's address in a raster of one plane, and enters those in a raster of two.
uint8_t* CBaseQualityPolyLine::PlaceRow(const ResampleRows_t& rows, int32_t row,
                                        MacroblockParams_t& record) const {
  const FieldLayout layout = LayoutOf(bufferFieldOrder);
  const bool separate = fieldFlag != 0 && HasSeparateFields(bufferFieldOrder);
  // Both rows of a pair go to the same row of such a raster.
  const bool oneField =
      fieldFlag != 0 && HasOneField(bufferFieldOrder) && !IsFrameOrder(bufferFieldOrder);
  const int shift = separate || oneField ? 1 : 0;

  // A source of one field takes every second row of an interleaved raster.
  const int64_t pitch =
      RasterPitch() * (fieldFlag == 0 && layout == FieldLayout::kInterleaved ? 2 : 1);
  const int64_t line = (row >> shift) * pitch;
  const bool second = separate && (row % 2 != 0) == (layout == FieldLayout::kEvenThenOdd);
  const int64_t field = second ? (FrameRows() * pitch >> 1) + std::max(secondFieldOffset, 0) : 0;

  if (rows.secondPlane) {
    const int64_t bothPlanes = 5 * field >> 2;
    record.secondPlane = rows.secondPlane + (bothPlanes + line / 4);
    record.position = rows.dest + (bothPlanes + line);
  } else {
    // Each stored field is its 2-bit rows, then its 8-bit rows.
    const int64_t twoBitBytes = (height >> shift) * pitch / 4;
    const int64_t start = second ? field + twoBitBytes : 0;
    record.secondPlane = rows.dest + (start + line / 4);
    record.position = rows.dest + (start + twoBitBytes + line);
  }
  return rows.dest + (field + line);
}

}  // namespace imx
