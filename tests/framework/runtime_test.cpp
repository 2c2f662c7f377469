#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/class_factory.h"
#include "framework/hosted_component.h"
#include "host/stand_in_host.h"

namespace imx {
namespace {

struct Component : CCMUnknown {
  explicit Component(IQOBUnknown* outer = nullptr) : CCMUnknown(outer) {}
  using CCMUnknown::componentId;

  int64_t number = 0;
  _qobBool flag{};
  char name[kTextAttributeSize]{};
};

int32_t CreateComponent(IQOBUnknown* host, IQOBUnknown* outer, const Guid& iid, void** out) {
  return CreateObject<Component>(host, iid, out, outer);
}

TEST(ClassFactory, ChecksItsArgumentsAndLeavesNothingAliveAfterARefusal) {
  StandInHost host;
  void* out = &host;
  EXPECT_EQ(CreateClassFactory(nullptr, IID_IQOBClassFactory, &out), QOB_E_INVALIDARG);
  EXPECT_EQ(CreateClassFactory(CreateComponent, IID_ICodec, &out), QOB_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CQOBClassFactory(nullptr).CreateInstance(nullptr, nullptr, kNullGuid, nullptr),
            QOB_E_UNEXPECTED);
  EXPECT_EQ(GetActiveObjectCount(), 0u);

  ASSERT_EQ(CreateClassFactory(CreateComponent, IID_IQOBClassFactory, &out), QOB_S_OK);
  auto* factory = static_cast<IQOBClassFactory*>(out);
  EXPECT_EQ(factory->QueryInterface(IID_IQOBClassFactory, nullptr), QOB_E_INVALIDARG);
  EXPECT_EQ(factory->CreateInstance(nullptr, nullptr, IID_IQOBUnknown, &out), QOB_E_INVALIDARG);
  EXPECT_EQ(factory->CreateInstance(&host, nullptr, IID_IQOBUnknown, nullptr), QOB_E_INVALIDARG);
  EXPECT_EQ(factory->CreateInstance(&host, &host, IID_ICodec, &out), QOB_CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->CreateInstance(&host, nullptr, IID_ICodec, &out), QOB_E_NOINTERFACE);
  EXPECT_EQ(LockModule(), 2u);
  EXPECT_EQ(UnlockModule(), 1u);
  EXPECT_EQ(factory->AddRef(), 2u);
  EXPECT_EQ(factory->Release(), 1u);
  EXPECT_EQ(factory->Release(), 0u);
  EXPECT_EQ(GetActiveObjectCount(), 0u);
  EXPECT_EQ(host.LiveObjects(), 0);
}

TEST(CreateObject, FreesAnObjectWhoseInitializeThrows) {
  struct Throwing : CQOBUnknown {
    int32_t Initialize(IQOBUnknown* host) override {
      if (host != nullptr) throw std::runtime_error("anything");
      return CQOBPtr<IQOBUnknown>()->AddRef();
    }
  };
  StandInHost host;
  void* out = &host;
  EXPECT_EQ(CreateObject<Throwing>(nullptr, IID_IQOBUnknown, &out), QOB_E_POINTER);
  EXPECT_EQ(CreateObject<Throwing>(&host, IID_IQOBUnknown, &out), QOB_E_UNEXPECTED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetActiveObjectCount(), 0u);
}

TEST(HostedComponent, SendsErrorsToBothSinksAndTheRestToTheDebugSink) {
  std::string heard;
  StandInHost host([&](MessageSink sink, uint32_t level, std::string_view text) {
    heard += (sink == MessageSink::kError ? " error" : " debug") + std::to_string(level) + ':';
    heard += text;
  });
  Component component;
  component.Message(kErrorLevel, "dropped");

  host.FailCall(2);  // the query for the factory
  ASSERT_EQ(component.Initialize(&host), QOB_S_OK);
  component.Message(kErrorLevel, "a");
  component.CreateDebugSink();
  component.Message(kErrorLevel, "b");
  component.Message(kWarningLevel, "c");
  component.MessageV(kErrorLevel, "%d%s", -5, "d");
  component.MessageV(kWarningLevel, "%d", 6);

  host.FailCall(1);  // the query for the error sink
  EXPECT_EQ(component.Initialize(&host), QOB_E_FAIL);
  component.Message(kErrorLevel, "e");
  EXPECT_EQ(heard, " error1:a error1:b debug1:b debug2:c error1:-5d debug1:-5d debug2:6 debug1:e");
}

TEST(HostedComponent, ServesRegisteredMembersAndLocksThemWhileInitialised) {
  Component component;
  component.componentId = kVendorId;
  const auto add = [&](const Guid& key, const char* type, void* member) {
    const auto* base = reinterpret_cast<char*>(static_cast<CCMUnknown*>(&component));
    RegisterProperty({kVendorId, key}, {type, static_cast<char*>(member) - base, true});
  };
  add(kAttrBitRate, TypeName<int64_t>(), &component.number);
  add(kAttrFlagB, TypeName<_qobBool>(), &component.flag);
  add(kAttrCompressionName, TypeName<char*>(), component.name);

  EXPECT_EQ(component.SetNumericProperty(kAttrBitRate, -3), CM_ERR_NONE);
  EXPECT_EQ(component.SetStringProperty(kAttrCompressionName, "IMX", 4), CM_ERR_NONE);
  component.SetInitialized();
  EXPECT_EQ(component.SetProperty(kAttrFlagB, _qobBool::kTrue), CM_ERR_ATTRIBUTE_READ_ONLY);
  component.ClearInitialized();
  EXPECT_EQ(component.SetProperty(kAttrFlagB, _qobBool::kTrue), CM_ERR_NONE);
  EXPECT_EQ(component.flag, _qobBool::kTrue);

  int64_t number = 0;
  char name[8]{};
  uint32_t length = sizeof name;
  component.GetProperty(kAttrBitRate, &number);
  component.GetStringProperty(kAttrCompressionName, name, &length);
  EXPECT_EQ(number, -3);
  EXPECT_STREQ(name, "IMX");
  EXPECT_FALSE(CCMUnknown::IsNumericTypeCompatible(TypeName<int64_t>(), TypeName<int32_t>()));
  PropertyRegistry.clear();
}

}  // namespace
}  // namespace imx
