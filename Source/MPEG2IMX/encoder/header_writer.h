// Writes the headers that open every frame, and the optional extensions that no frame needs.
#pragma once

#include <cstdint>
#include <span>

#include "Source/MPEG2IMX/encoder/bit_writer.h"
#include "Source/MPEG2IMX/frame_format.h"

namespace imx {

inline constexpr int kFrameHeaderBytes = 152;

// The next three, then the user data that names the codec.
void WriteFrameHeaders(BitWriter& writer, const VideoStandard& standard, const BitRate& rate);

// With the sequence extension.
void WriteSequenceHeader(BitWriter& writer, const VideoStandard& standard, const BitRate& rate);
void WriteGopHeader(BitWriter& writer);
// With the picture coding extension.
void WritePictureHeader(BitWriter& writer, const VideoStandard& standard, const BitRate& rate);

// The data brings its own start code.
void WriteUserData(BitWriter& writer, std::span<const uint8_t> data);

// Declares the whole coded picture as the display area.
void WriteSequenceDisplayExtension(BitWriter& writer, const VideoStandard& standard);
// A null matrix is not loaded.
void WriteQuantMatrixExtension(BitWriter& writer, const IntraMatrix* lumaMatrix,
                               const IntraMatrix* chromaMatrix);
// Claims no copyright.
void WriteCopyrightExtension(BitWriter& writer);

}  // namespace imx
