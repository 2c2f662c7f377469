// The rate that each of the host's audio sample-rate flags stands for.
#pragma once

#include <array>
#include <cstdint>

namespace imx {

struct AudioSampleRate_t {
  int32_t flag;
  int32_t hertz;
};

constexpr std::array<AudioSampleRate_t, 10> InitAudioSampleRateTable() {
  return {{{0, 0},
           {1, 8000},
           {2, 11025},
           {4, 16000},
           {8, 22050},
           {16, 24000},
           {32, 32000},
           {64, 44100},
           {128, 48000},
           {256, 96000}}};
}

inline constexpr auto AudioSampleRateTable = InitAudioSampleRateTable();

}  // namespace imx
