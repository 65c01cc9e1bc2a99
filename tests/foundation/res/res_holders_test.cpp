#include "foundation/res/res_holders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace res_holders_test {

namespace {

TEST(TextRef, NullAndEmptyTextsReferToTheSharedEmptyText) {
  const LTextRef none(nullptr);
  const LTextRef empty("");
  const LTextRef cut("abc", 0);
  for (const LTextRef* ref : {&none, &empty, &cut}) {
    ASSERT_NE(ref->Text(), nullptr);
    EXPECT_EQ(ref->Text(), LStr().CStr());
    EXPECT_EQ(ref->Length(), 0u);
  }
  const char* text = "Dimmer";
  const LTextRef dimmer(text);
  EXPECT_EQ(dimmer.Text(), text);  // not copied
  EXPECT_EQ(dimmer.View(), "Dimmer");
  EXPECT_EQ(LTextRef(text, 3).View(), "Dim");
}

TEST(HandleLock, HoldsTheResourceBytesInPlace) {
  const LHandleLock none{LHandle<LResData>()};
  EXPECT_EQ(none.Data(), nullptr);
  EXPECT_EQ(none.Size(), 0u);

  LHandle<LResData> resource(new LResBytes({1, 2, 3}));
  const uint8_t* bytes = resource->Bytes().data();
  LHandleLock lock(resource);
  resource.Reset();  // the lock alone keeps the bytes
  EXPECT_EQ(lock.Data(), bytes);
  EXPECT_EQ(lock.Size(), 3u);
  EXPECT_EQ(lock.Bytes()[2], 3);
}

// A plug-in interface that logs its reference counting.
struct FakeInterface {
  std::vector<std::string>* log;
  const char* name;
  void AddRef() { log->push_back(std::string("+") + name); }
  void Release() { log->push_back(std::string("-") + name); }
};

TEST(ComPtr, RetainsTheNewInterfaceBeforeReleasingTheOld) {
  std::vector<std::string> log;
  FakeInterface a{&log, "a"};
  FakeInterface b{&log, "b"};
  {
    LComPtr<FakeInterface> held;
    EXPECT_FALSE(held);
    held.Assign(&a);
    held.Assign(&b);
    held.Assign(&b);  // its own interface again
    LComPtr<FakeInterface> copy(held);
    EXPECT_EQ(copy.Get(), &b);
    held.Reset();
    held.Reset();
    EXPECT_FALSE(held);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "-a", "+b", "-b", "+b", "-b", "-b"}));
}

}  // namespace

}  // namespace res_holders_test
