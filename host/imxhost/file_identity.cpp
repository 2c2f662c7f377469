/*
 * Compares the identities the system gives for two descriptors; if either has none, they do not
 * count as one file.
 */
#include "host/imxhost/file_identity.h"

#include <optional>

#include "host/imxhost/system.h"

namespace imx {

bool AreOneFile(int first, int second) {
  const std::optional<system::FileIdentity> one = system::IdentityOf(first);
  const std::optional<system::FileIdentity> other = system::IdentityOf(second);
  // A volume missing on either side is no mismatch; the other fields then decide.
  return one && other && one->index == other->index && one->size == other->size &&
         one->changed == other->changed &&
         (!one->volume || !other->volume || one->volume == other->volume);
}

}  // namespace imx
