// Converts buffers of uncompressed pixels between component types: a service for components that
// need a conversion outside their engine.
#pragma once

#include <cstdint>

#include "platform/raster_enums.h"

namespace imx {

// Every conversion gives a framework result code, and writes nothing unless that is CM_ERR_NONE.
class ComponentTypeConverter {
 public:
  virtual ~ComponentTypeConverter() = default;

  // Stores the buffers and runs the conversion that the settings call for. With `colorConvert` that
  // is from 8-bit Cb Y0 Cr Y1 to RGB with alpha.
  uint32_t Convert(const uint8_t* from, uint32_t fromSize, uint8_t* to, uint32_t toSize,
                   bool colorConvert);

  // From 8 bits, as many samples or whole rows as the source holds. The forms of Uchar8To16 are
  // kUShort10_6 (the high byte) and kShort (both bytes); those of Uchar422ToRgb are kUChar, kShort
  // and kUShort2_14.
  uint32_t Uchar8To16(DF_ComponentType_t form) const;
  uint32_t UcharToShort2_14() const;
  uint32_t Uchar422ToV210() const;
  uint32_t Uchar422ToRgb(DF_ComponentType_t form) const;

  // To 8 bits, as many samples or whole rows as the destination holds.
  uint32_t HighByteToUchar() const;
  uint32_t Short2_14ToUchar() const;
  uint32_t V210ToUchar422() const;
  uint32_t CopyPlanes() const;

  // Packs one row of an even width. Gives the bit at which the next sample would go in its word.
  static uint32_t PackV210Row(const uint8_t* from, uint8_t* to, uint32_t pixels);

  const uint8_t* source = nullptr;
  uint32_t sourceSize = 0;
  uint8_t* destination = nullptr;
  uint32_t destinationSize = 0;

  DF_ComponentType_t sourceType{};
  DF_ComponentType_t destinationType{};
  DF_ColorSpace_t colorSpace{};
  DF_ColorComponentOrder_t componentOrder{};  // of the RGB side, where there is one
  DF_BufferFieldOrder_t fieldOrder{};         // of an 8+2-bit source
  uint32_t width = 0;                         // pixels in a row

 private:
  bool IsLuma(uint32_t sample) const;
  bool HasWholePixelPairs() const;
  void SetAlpha(uint16_t opaque) const;
};

}  // namespace imx
