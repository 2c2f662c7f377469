#include "host/imxhost/file_identity.h"

#include <optional>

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
  return AreOneFile(
      system::IdentityOf(input.Descriptor()),
      output == "-" ? system::IdentityOf(system::kStandardOutput) : system::IdentityAt(output));
}

bool IsStandardOutput(const std::string& path) {
  return AreOneFile(system::IdentityAt(path), system::IdentityOf(system::kStandardOutput));
}

}  // namespace imx
