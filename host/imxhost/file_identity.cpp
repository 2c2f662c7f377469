#include "host/imxhost/file_identity.h"

#include <optional>

#include "host/imxhost/standard_streams.h"
#include "host/imxhost/system.h"

namespace imx {
namespace {

using system::FileIdentity;

bool AreOneFile(const std::optional<FileIdentity>& first,
                const std::optional<FileIdentity>& second) {
  return first && second && first->index == second->index && first->size == second->size &&
         first->changed == second->changed &&
         (!first->volume || !second->volume || first->volume == second->volume);
}

}  // namespace

bool AreOneFile(const File& input, const std::string& output) {
  const std::optional<int> named = NamedDescriptor(output, Direction::kOut);
  return AreOneFile(system::IdentityOf(input.Descriptor()),
                    named ? system::IdentityOf(*named) : system::IdentityAt(output));
}

}  // namespace imx
