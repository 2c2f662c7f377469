// The identifiers by which the host and the plug-in name interfaces, classes and each other.
#pragma once

#include "platform/guid.h"

namespace imx {

// Interfaces.
inline constexpr Guid IID_IQOBUnknown{"00000000-0000-0000-C000-000000000046"};
inline constexpr Guid IID_IQOBClassFactory{"69F6E8AD-5918-4DD3-BC4C-2E4991032986"};
inline constexpr Guid IID_IQOBPluginDefinition{"CB71430F-9EB0-41F7-84CE-AA86E58ABED9"};
inline constexpr Guid IID_IQOBComponentDefinition{"514F7453-CD45-4275-9BD1-5DCDBB14DDC4"};
inline constexpr Guid IID_IQOBComponentFactory{"4C9D2E8C-142B-4329-AADA-16FF13C4C1FF"};
inline constexpr Guid IID_ICMBufferDescriptor{"56D9E282-F8D7-441C-B543-382B31B3B751"};
inline constexpr Guid IID_ICMDataFormat{"BE5CE7A1-EB8A-45D0-89EF-2AB413A900D9"};
inline constexpr Guid IID_ICMDataFormatEdit{"0452B821-51B2-4AB3-B7DF-638527686A77"};
inline constexpr Guid IID_ICMDataFormatCodecInfo{"DE905A72-D05B-43F9-B19A-2608A26782C7"};
inline constexpr Guid IID_ICMDebugSink{"56987A9E-615E-4619-A7DC-1EB6E7B5F746"};
inline constexpr Guid IID_ICMErrorSink{"D0580BC9-1AE6-4D5C-822D-534256260A78"};
inline constexpr Guid IID_ICodec{"F33102BF-5F5D-4FBD-B389-DB73A159E09E"};
inline constexpr Guid IID_ICMDebug{"0F40EF92-6AE3-45E3-A9A8-58970E8B4A89"};

// Classes that the host's component factory makes.
inline constexpr Guid CLSID_QOBPluginDefinition{"1237D922-8849-4D43-97A7-1D7139BB4F08"};
inline constexpr Guid CLSID_QOBComponentDefinition{"01CBAAA2-E083-41C6-A6BC-C92B64814B48"};
inline constexpr Guid CLSID_CMBufferDescriptor{"33D65327-B912-4ED9-A9AF-7A72D6C24FBD"};
inline constexpr Guid CLSID_CMDataFormat{"C66B31E6-88F1-4E1A-9FFA-77CECA01266E"};
inline constexpr Guid CLSID_CMDebugSink{"BA28BD65-37FB-42BE-9E8D-5DDF6983356F"};

// The plug-in and its one component.
inline constexpr Guid CLSID_CCMQuorMPEG2IMXCodec{"A5023921-9D08-49CD-879A-81BD515FD3D1"};
inline constexpr Guid kMPEG2IMXCodecId{"971C8213-FB46-43AF-AAE0-0F4914B944D1"};
inline constexpr Guid kMPEG2IMXPluginId{"EAE40C49-57C3-41A7-98C6-468B96C9CE77"};
inline constexpr Guid kVendorId{"9153ABFE-E9D1-4F16-98D3-0F45CEB63BD4"};

// The vocabulary of registration.
inline constexpr Guid kComponentTypeCodec{"9CBCD54E-A00D-4B1D-9549-FE3903019983"};
inline constexpr Guid kPluginDescriptionKey{"B0C5A2EA-3BD1-4B3F-B10D-E52FDCEE1DCF"};
inline constexpr Guid kPluginDescriptionType{"E01AD1C7-63FB-47D7-9719-10FAD6732D94"};

// A codec that reports this identifier has the metadata and extended operations.
inline constexpr Guid kCodecExtensionId{"56728C92-622E-4D18-BDE7-119104F43DBF"};

}  // namespace imx
