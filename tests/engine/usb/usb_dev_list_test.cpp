#include "engine/usb/usb_dev_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CUsbDevEntry Entry(const char* product, const char* serial, uint32_t interface_number, bool dual = false) {
  return {LStr(product), LStr(serial), interface_number, dual, LStr(std::string(serial) + "/" + std::to_string(interface_number))};
}

TEST(UsbDevList, EntriesAreSortedAndListedOnce) {
  CUsbDevList::SetSource([] {
    return std::vector<CUsbDevEntry>{Entry("0005", "B", 1), Entry("0004", "C", 0), Entry("0005", "A", 0),
                                     Entry("0005", "B", 0), Entry("0005", "B", 1)};
  });
  CUsbDevList list;
  CUsbDevList::SetSource({});
  std::vector<std::string> order;
  while (list.Next()) order.push_back(list.Product().CStr() + std::string(" ") + list.Path().CStr());
  EXPECT_EQ(order, (std::vector<std::string>{"0004 C/0", "0005 A/0", "0005 B/0", "0005 B/1"}));
  EXPECT_FALSE(list.Next());
  EXPECT_TRUE(CUsbDevList().IsEmpty());  // no source: nothing present
}

TEST(UsbDevList, TwoDualInterfacesMakeAPairOnlyFromAnEvenOne) {
  CUsbDevList list;
  for (uint32_t port = 0; port < 3; ++port) list.Add(Entry("0005", "D", port, true));
  list.Add(Entry("0004", "S", 0));
  const bool kPairStart[] = {false, true, false, false};  // S/0, D/0, D/1, D/2
  const bool kShares[] = {false, true, true, true};
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(list.Next());
    SCOPED_TRACE(i);
    EXPECT_EQ(list.IsPairStart(), kPairStart[i]);
    EXPECT_EQ(list.SharesDevice(), kShares[i]);
  }
}

}  // namespace
