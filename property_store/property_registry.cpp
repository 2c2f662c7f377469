/*
 * Orders the registry's keys by component and then by attribute, and stores and finds entries by
 * that order.
 */
#include "property_store/property_registry.h"

#include <array>
#include <bit>
#include <tuple>

namespace imx {
namespace {

// The last eight bytes sort as two little-endian words.
auto SortKey(const Guid& id) {
  return std::tuple(id.data1, id.data2, id.data3, std::bit_cast<std::array<uint32_t, 2>>(id.data4));
}

}  // namespace

bool operator<(const PropertyKey_t& a, const PropertyKey_t& b) {
  return a.componentId == b.componentId ? SortKey(a.attributeId) < SortKey(b.attributeId)
                                        : SortKey(a.componentId) < SortKey(b.componentId);
}

void RegisterProperty(const PropertyKey_t& key, const PropertyEntry_t& entry) {
  PropertyRegistry.insert_or_assign(key, entry);
}

const PropertyEntry_t* FindProperty(const PropertyKey_t& key) {
  const auto found = PropertyRegistry.find(key);
  // A std::map does not move its nodes, so the pointer survives later insertions; registering the
  // same key again changes the entry behind it.
  return found == PropertyRegistry.end() ? nullptr : &found->second;
}

}  // namespace imx
