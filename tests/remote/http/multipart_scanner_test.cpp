#include "remote/http/multipart_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace multipart_scanner_test {

namespace {

// The results of each byte, as digits.
std::string Results(CMultipartScanner& scanner, std::string_view bytes) {
  std::string out;
  for (char c : bytes) out.push_back(static_cast<char>('0' + scanner.Scan(static_cast<uint8_t>(c))));
  return out;
}

// Splits a body as the server's part reader does: the data of every part, in
// order, and whether the closing line was seen.
struct Split {
  std::vector<std::string> parts;
  bool closed = false;
};

Split SplitBody(std::string_view boundary, std::string_view body) {
  CMultipartScanner scanner;
  scanner.SetBoundary(boundary);
  Split split;
  std::string current;
  bool started = false;
  for (char c : body) {
    switch (scanner.Scan(static_cast<uint8_t>(c))) {
      case CMultipartScanner::kData: current.push_back(c); break;
      case CMultipartScanner::kFlush:
        for (uint8_t b : scanner.Pending()) current.push_back(static_cast<char>(b));
        break;
      case CMultipartScanner::kPartEnd:
      case CMultipartScanner::kBodyEnd:
        if (started) split.parts.push_back(current);
        started = true;
        current.clear();
        split.closed = scanner.Closing();
        break;
      default: break;
    }
  }
  return split;
}

TEST(MultipartScanner, BoundaryLinesAndPartDataByteByByte) {
  struct Case {
    std::string_view bytes;
    std::string_view results;
  };
  // One scanner through the whole table, boundary XyZ.
  const Case cases[] = {
      {"--XyZ\r\n", "1111113"},       // the opening line at the body's start
      {"abc", "200"},                  // "a" is handed back alone (result 2)
      {"\r\n--XyZ--\r\n", "11111111114"},  // the closing line drops the CR LF before it
  };
  CMultipartScanner scanner;
  scanner.SetBoundary("XyZ");
  for (const Case& c : cases) EXPECT_EQ(Results(scanner, c.bytes), c.results) << c.bytes;
  EXPECT_TRUE(scanner.Closing());
  // Once closed, a later boundary line also ends the body.
  EXPECT_EQ(Results(scanner, "--XyZ\r\n"), "1111114");
}

TEST(MultipartScanner, HandsBackHeldBytesExactly) {
  CMultipartScanner scanner;
  scanner.SetBoundary("XyZ");
  Results(scanner, "--XyZ\r\n");
  EXPECT_EQ(scanner.Scan('a'), CMultipartScanner::kFlush);
  EXPECT_EQ(std::string(scanner.Pending().begin(), scanner.Pending().end()), "a");

  // A mismatching Q hands back the line so far, Q included.
  EXPECT_EQ(Results(scanner, "\r\n--Xy"), "111111");
  EXPECT_EQ(scanner.Scan('Q'), CMultipartScanner::kFlush);
  EXPECT_EQ(std::string(scanner.Pending().begin(), scanner.Pending().end()), "\r\n--XyQ");

  // A CR inside a held run hands the run back without it; the CR opens the
  // next held run.
  EXPECT_EQ(Results(scanner, "\r\n-"), "111");
  EXPECT_EQ(scanner.Scan('\r'), CMultipartScanner::kFlush);
  EXPECT_EQ(std::string(scanner.Pending().begin(), scanner.Pending().end()), "\r\n-");
  EXPECT_EQ(scanner.Scan('\n'), CMultipartScanner::kHeld);
  EXPECT_EQ(scanner.Scan('z'), CMultipartScanner::kFlush);
  EXPECT_EQ(std::string(scanner.Pending().begin(), scanner.Pending().end()), "\r\nz");
}

TEST(MultipartScanner, SplitsBodiesIntoTheirParts) {
  struct Case {
    const char* name;
    std::string_view boundary;
    std::string_view body;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"one part", "XyZ", "--XyZ\r\nabc\r\n--XyZ--\r\n", {"abc"}},
      // The first line end comes back as data, the second goes with the boundary.
      {"two line ends", "XyZ", "--XyZ\r\nabc\r\n\r\n--XyZ--\r\n", {"abc\r\n"}},
      {"near misses", "XyZ", "--XyZ\r\n-\r\n--\r\n--Xy\r\n--XyQ\r\r\n--XyZ--\r\n",
       {"-\r\n--\r\n--Xy\r\n--XyQ\r"}},
      {"lone LF and dashes", "XyZ", "--XyZ\r\n\n--XyZ\n--\r\n--XyZ--\r\n", {"\n--XyZ\n--"}},
      {"empty parts", "b", "--b\r\n\r\n--b\r\n\r\n--b--\r\n", {"", ""}},
  };
  for (const Case& c : cases) {
    const Split split = SplitBody(c.boundary, c.body);
    EXPECT_EQ(split.parts, c.parts) << c.name;
  }
}

// Captured with socat from `curl -F "fdr=1 200" -F mod=rmt -F upload=@f.txt`
// (f.txt holds "abc"): the body after the request head.
constexpr std::string_view kCurlBoundary = "------------------------d91ff1c474b42611";
constexpr std::string_view kCurlBody =
    "--------------------------d91ff1c474b42611\r\n"
    "Content-Disposition: form-data; name=\"fdr\"\r\n"
    "\r\n"
    "1 200\r\n"
    "--------------------------d91ff1c474b42611\r\n"
    "Content-Disposition: form-data; name=\"mod\"\r\n"
    "\r\n"
    "rmt\r\n"
    "--------------------------d91ff1c474b42611\r\n"
    "Content-Disposition: form-data; name=\"upload\"; filename=\"f.txt\"\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "abc\r\n"
    "--------------------------d91ff1c474b42611--\r\n";

TEST(MultipartScanner, SplitsACurlFormBody) {
  ASSERT_EQ(kCurlBody.size(), 380u);  // curl's Content-Length
  const Split split = SplitBody(kCurlBoundary, kCurlBody);
  ASSERT_EQ(split.parts.size(), 3u);
  EXPECT_EQ(split.parts[0], "Content-Disposition: form-data; name=\"fdr\"\r\n\r\n1 200");
  EXPECT_EQ(split.parts[1], "Content-Disposition: form-data; name=\"mod\"\r\n\r\nrmt");
  EXPECT_EQ(split.parts[2],
            "Content-Disposition: form-data; name=\"upload\"; filename=\"f.txt\"\r\n"
            "Content-Type: text/plain\r\n\r\nabc");
  EXPECT_TRUE(split.closed);
}

TEST(MultipartScanner, HeldBytesStayWithinTheBoundaryLength) {
  CMultipartScanner scanner;
  scanner.SetBoundary("XyZ");
  std::string hostile;
  for (int i = 0; i < 1000; ++i) hostile += "\r\n--XyZ-";
  hostile += std::string(5000, '-');
  for (char c : hostile) {
    scanner.Scan(static_cast<uint8_t>(c));
    ASSERT_LE(scanner.Pending().size(), 3u + 4u);
  }
}

TEST(MultipartScanner, AnEmptyBoundaryFindsNoLines) {
  CMultipartScanner scanner;
  scanner.SetBoundary("");
  const std::string_view body = "--\r\n--x\r\n\r\n--\n--";
  EXPECT_EQ(Results(scanner, body), std::string(body.size(), '0'));
  EXPECT_TRUE(scanner.Pending().empty());
}

}  // namespace

}  // namespace multipart_scanner_test
