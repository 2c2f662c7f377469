// The one table that says, for each kind of component, which member holds which attribute.
#pragma once

#include <cstdint>
#include <map>
#include <typeinfo>

#include "platform/guid.h"

namespace imx {

struct PropertyKey_t {
  Guid componentId;
  Guid attributeId;
};

bool operator<(const PropertyKey_t& a, const PropertyKey_t& b);

struct PropertyEntry_t {
  const char* typeName;  // from TypeName; that of char* stands for char[kTextAttributeSize]
  int64_t memberOffset;  // in bytes from the start of the component's CCMUnknown part
  bool readOnlyAfterInit;
};

template <class T>
const char* TypeName() {
  return typeid(T).name();
}

using PropertyMap = std::map<PropertyKey_t, PropertyEntry_t>;

inline PropertyMap InitPropertyRegistry() { return {}; }

// It has no lock: register before the first component exists.
inline PropertyMap PropertyRegistry = InitPropertyRegistry();

// Replaces an earlier entry of the same key.
void RegisterProperty(const PropertyKey_t& key, const PropertyEntry_t& entry);

// Null if there is none.
const PropertyEntry_t* FindProperty(const PropertyKey_t& key);

}  // namespace imx
