// The functions that a plug-in exports and the host finds by name. Results are QOB_ codes.
#pragma once

#include <cstdint>

#include "platform/object_interfaces.h"

#pragma GCC visibility push(default)
extern "C" {

// On success *definition is the host's filled definition object, with one reference for the
// caller. Registration needs no start-up.
int32_t QJX2RegisterPlugin(imx::IQOBUnknown* host, imx::IQOBUnknown** definition);
int32_t QJX2RegisterComponent(imx::IQOBUnknown* host, uint32_t index,
                              imx::IQOBUnknown** definition);

int32_t QJX2Startup(imx::IQOBUnknown* host);
int32_t QJX2GetClassFactory(imx::IQOBUnknown* host, const imx::Guid& classId, const imx::Guid& iid,
                            void** out);
// Fails while a class factory or component is alive.
int32_t QJX2CanUnloadNow(imx::IQOBUnknown* host);
int32_t QJX2Shutdown();
}
#pragma GCC visibility pop
