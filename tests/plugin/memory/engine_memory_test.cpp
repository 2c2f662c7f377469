// An engine whose work buffers could not be allocated: the component keeps it, and the engine
// refuses each frame itself.
#include <string>
#include <vector>

#include "Source/MPEG2IMX/decoder/work_area.h"
#include "plugin/capability_tables.h"
#include "tables/engine_results.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/watched_heap.h"

namespace imx::test {
namespace {

using enum CodecOperation_t;
using Bytes = std::vector<uint8_t>;

// A healthy session first encodes a real frame with the same formats, so the decode pass has valid
// input and a refusal there can only come from the missing work buffers.
TEST(EngineMemory, AnEngineWithoutItsWorkBuffersRefusesEachFrameAsOutOfMemory) {
  MessageLog log;
  StandInHost host{log.Listener()};
  // The plug-in is linked in, because the watched heap cannot see the allocators of a loaded
  // Windows library.
  const RunningPlugin plugin(host, LinkedEntryPoints());
  const CompInfo_t& format = CompInfoTable[2];
  const RasterFormat_t raster = NamedRaster("uyvy", format.signalStandard);
  Bytes picture = Slopes(ShapeOf(raster, format).bytes);
  Bytes frame(format.frameSize);
  {
    Session healthy(plugin);
    ASSERT_EQ(healthy.ConfigureEncode(raster, format), CM_ERR_NONE);
    ASSERT_EQ(healthy.Process(picture, frame), CM_ERR_NONE);
  }

  for (const CodecOperation_t mode : {kEncode, kDecode}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Set before the session exists, and picked by size, so that other requests still succeed.
    g_heap = {.watchedSize = sizeof(DecoderWorkArea), .refuseWatched = true};
    Session session(plugin);
    CQOBPtr<ICMDebug> debug;
    ASSERT_EQ(debug.QueryFrom(session.Codec()), QOB_S_OK);
    const bool encoding = mode == kEncode;
    EXPECT_EQ(encoding ? session.ConfigureEncode(raster, format)
                       : session.ConfigureDecode(raster, format),
              CM_ERR_NONE);
    // Without this the test could pass though no request of the watched size was ever made.
    EXPECT_GT(g_heap.watchedRequest, 0);
    EXPECT_TRUE(log.TakeErrors().empty());

    const std::string verb = encoding ? "Encode" : "Decode";
    const std::vector<std::string> failure{"MPEG2IMX:Codec " + verb + " Error -7\n",
                                           verb + " frame failed.\n"};
    // The second attempt shows that the refusal lasts; taking the errors each time means both
    // messages must be logged afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(encoding ? session.Process(picture, frame) : session.Process(frame, picture),
                CM_ERR_OUT_OF_MEMORY);
      EXPECT_EQ(log.TakeErrors(), failure);
      uint32_t code = 0;
      EXPECT_EQ(debug->GetLastError(&code), CM_ERR_NONE);
      EXPECT_EQ(static_cast<int32_t>(code), MPEG2IMXCODEC_ERROR_IN_MEMORYALLOCATION);
      EXPECT_EQ(session.ErrorText(), "MPEG2IMXCODEC ERROR IN MEMORYALLOCATION");
    }
  }
  // The heap's settings are global, so a refusal left in place would reach later tests.
  g_heap = {};
}

}  // namespace
}  // namespace imx::test
