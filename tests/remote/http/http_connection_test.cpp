/*
 * Drives HTTP connections in memory, with no client socket and with the time passed in by hand,
 * and compares what they answer, mostly byte for byte. A Site holds the form server that the
 * connections ask for pages, form handlers and the password, so what one connection leaves there
 * is seen by the next one on the same Site. Exchange hands a connection some bytes and returns its
 * answer; where a test must look in between, it does the steps itself: fill InputRoom, report with
 * Received, call Run, read Output, then OutputSent. After the answer, Lingering tells whether the
 * connection is ending or kept for another request.
 */
#include "remote/http/http_connection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "remote/http/http_server.h"
#include "tests/support/http_support.h"
#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace http_connection_test {

namespace {

using http_test::Exchange;

constexpr uint32_t kLocal = 0x7F000001;  // 127.0.0.1
// The client's address, under which a given password is remembered; the password test uses kPeer +
// 1 as a different client.
constexpr uint32_t kPeer = 0x7F000002;
constexpr uint32_t kAccept = 1000;  // as Exchange's default time: no deadline is near

// A body of unknown length, given in fixed blocks.
class BlockBody final : public CHttpBody {
 public:
  explicit BlockBody(std::vector<std::string> blocks) : m_blocks(std::move(blocks)) {}
  // -1 stands for a length not known beforehand. An HTTP/1.1 answer that keeps the connection then
  // has to go out chunked, since no Content-Length can be written ahead of the body.
  int64_t Length() const override { return -1; }
  // Points *block at the next text and returns its size; 0 means the end and leaves *block alone.
  // {"hello", "world!"} gives 5, 6, then 0, which the chunked case expects as
  // "5\r\nhello\r\n6\r\nworld!\r\n0\r\n\r\n". An empty string in the list would also return 0 and
  // so look like the end.
  int32_t NextBlock(const uint8_t** block) override {
    if (m_next == m_blocks.size()) return 0;
    // A reference, not a copy: the caller reads through the pointer after this returns, so it has
    // to point into m_blocks, which stays unchanged once the body is built.
    const std::string& text = m_blocks[m_next++];
    *block = reinterpret_cast<const uint8_t*>(text.data());
    return static_cast<int32_t>(text.size());
  }

 private:
  std::vector<std::string> m_blocks;
  // Index of the block to hand out next. It only moves forward, so a body can be read through
  // once.
  size_t m_next = 0;
};

// The form server as the connections' site, with one page provider, the
// form path "/1/.Cmd" and the posted fields recorded.
struct Site {
  // Declared before the form server, which is given its address: members are destroyed in reverse
  // order, so the host outlives the server.
  engine_test::ManualHost host;
  CFormServer form{nullptr, &host};
  // Name and value in the order of delivery, repeats included, so the tests can check order and
  // count as well as content.
  std::vector<std::pair<std::string, std::string>> fields;

  Site() {
    // Returning true claims the path. Returning false leaves it unserved, which for a GET ends in
    // the built-in page rather than in a 404.
    form.AddPageProvider([](const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string* headers) {
      // The text is eight bytes long, its last space included; that is the "Content-Length:8" in
      // the expected answers.
      if (target.path == "/1/.mon") {
        *body = std::make_unique<CHttpMemBody>("0 ff 10 ");
        *headers = "Content-Type: text/plain;\r\n";
        return true;
      }
      // Leaves *headers untouched, and the expected answer then carries CFormServer::kHtmlHeaders
      // in their place.
      if (target.path == "/1/page.html") {
        *body = std::make_unique<BlockBody>(std::vector<std::string>{"hello", "world!"});
        return true;
      }
      // With no blocks the first NextBlock call already returns 0, so the chunked answer consists
      // of the closing "0" chunk alone.
      if (target.path == "/1/empty.htm") {
        *body = std::make_unique<BlockBody>(std::vector<std::string>{});
        return true;
      }
      // Differs from an unserved path: claiming the page while leaving *body null is expected to
      // give a 503.
      if (target.path == "/1/nobody") return true;  // served, but without a body
      return false;
    });
    // The handler keeps `this`, so a Site must stay where it was built; the tests hold it as a
    // local or as a member of the fixture. The two views are copied into strings here, so they
    // need not last beyond the call.
    form.AddPostHandler("/1/.Cmd", [this](std::string_view name, std::string_view value) {
      fields.emplace_back(name, value);
    });
  }
};

// googletest builds a new fixture for each test, so recorded fields, passwords and remembered
// clients do not carry over. `site` has to come before `connection`, whose constructor takes
// site.form.
struct HttpConnectionTest : ::testing::Test {
  Site site;
  CHttpConnection connection{site.form, kLocal, kPeer, kAccept};
};

// Whole answers are compared, so a missing or extra header line fails too. Where the answer has a
// body and the connection is to end, no length is written: the close marks the end of the body. A
// request without a version gets the bare body, with no status line or headers. The redirect names
// no port because the server of these cases was never started.
TEST_F(HttpConnectionTest, AnswersRequestsAsTheirTableSays) {
  struct Case {
    const char* name;
    std::string request;
    std::string answer;
    bool lingers;  // the connection ends after the answer
  };
  // The absolute target shows how a path is found: scheme, host and port are dropped, "%2e"
  // becomes ".", and "?x=1" is cut off, which leaves "/1/.mon" for the provider. A POST with no
  // length at all is a 400 that keeps the connection, while a length that is refused ends it.
  const Case cases[] = {
      {"lower-case method", "get /1/.mon HTTP/1.1\r\nHost: a\r\n\r\n",
       "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n0 ff 10 ", false},
      {"HTTP/2.0", "GET /1/.mon HTTP/2.0\r\n\r\n",
       "HTTP/1.1 500 Internal Server Error.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
      {"PUT", "PUT /1/.mon HTTP/1.1\r\n\r\n",
       "HTTP/1.1 501 Not Implemented.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
      {"not HTTP", "GET /1/.mon FTP/1.1\r\n\r\n",
       "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
      {"redirect of /", "GET / HTTP/1.1\r\n\r\n",
       "HTTP/1.1 302 Moved Temporarily.\r\nLocation: http://127.0.0.1/index.html\r\nContent-Length:0\r\n\r\n",
       false},
      {"HTTP/1.0: no length, no Connection", "GET /1/.mon HTTP/1.0\r\n\r\n",
       "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\n\r\n0 ff 10 ", true},
      {"no headers at all", "GET /1/.mon HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n0 ff 10 ", false},
      {"request without a version", "GET /1/.mon\r\n", "0 ff 10 ", true},
      {"POST without a version", "POST /1/.Cmd\r\n",
       "HTTP/1.1 501 Not Implemented.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
      {"POST without a length", "POST /1/.Cmd HTTP/1.1\r\n\r\n",
       "HTTP/1.1 400 Bad Request.\r\nContent-Length:0\r\n\r\n", false},
      {"chunked body, html headers", "GET /1/page.html HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK.\r\n" + std::string(CFormServer::kHtmlHeaders) +
           "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\nworld!\r\n0\r\n\r\n",
       false},
      {"empty chunked body", "GET /1/empty.htm HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK.\r\n" + std::string(CFormServer::kHtmlHeaders) +
           "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       false},
      {"a page without a body", "GET /1/nobody HTTP/1.1\r\n\r\n",
       "HTTP/1.1 503 Service Unavailable.\r\nContent-Length:0\r\n\r\n", false},
      {"unknown form path", "POST /2/.Cmd HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 404 Not Found.\r\nContent-Length:0\r\n\r\n", false},
      {"Connection: close", "GET /1/.mon HTTP/1.1\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nConnection: close\r\n\r\n0 ff 10 ", true},
      {"absolute target", "GET http://127.0.0.1:51005/1/%2emon?x=1 HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n0 ff 10 ", false},
      {"Content-Length past any integer", "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
       "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
      {"Content-Length of 2 MiB", "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n",
       "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
      {"negative Content-Length", "POST /1/.Cmd HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
       "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    // A new server and connection per case: a connection that has begun to close could not take
    // the next request.
    Site fresh;
    CHttpConnection one(fresh.form, kLocal, kPeer, kAccept);
    EXPECT_EQ(Exchange(one, c.request), c.answer) << c.name;
    // False means the connection was kept after the answer and can take another request.
    EXPECT_EQ(one.Lingering(), c.lingers) << c.name;
  }
}

// Where a request's body ends must be beyond doubt: a proxy in front that
// framed it otherwise would have this server read body bytes as a request
// of their own. Each doubtful shape is refused and the connection closed;
// a pipelined request behind it must never be answered.
TEST_F(HttpConnectionTest, RequestFramingAndAnswerLengthsAsTheirTableSays) {
  struct Case {
    const char* name;
    std::string request;
    std::string answer;
    bool lingers;
  };
  // Expected as the entire output of a refused case, so one further answer to the request behind
  // the body would make the comparison fail.
  const std::string refused = "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n";
  const std::string taken = "HTTP/1.1 204 No Content.\r\nContent-Length:0\r\n\r\n";
  const std::string post = "POST /1/.Cmd HTTP/1.1\r\n";
  // Shows where the body was taken to end. With lengths 5 and 50 around "mod=r", reading by 5
  // would answer this request, while reading by 50 would swallow its 24 bytes and wait for more.
  const std::string next = "GET /1/.mon HTTP/1.1\r\n\r\n";  // pipelined behind the body
  const std::string mon = "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n";
  const std::string html = "HTTP/1.1 200 OK.\r\n" + std::string(CFormServer::kHtmlHeaders);
  // Taken from the fixture's server although the cases run on fresh ones; this relies on the page
  // having the same text in each of them.
  const std::string page = site.form.BuiltInPage();
  const std::string page_head = "HTTP/1.1 200 OK.\r\nContent-Length:" + std::to_string(page.size()) + "\r\n\r\n";
  // "mod=rmt" is 7 bytes, the length that the accepted cases spell as "7, 7" or "007". In the
  // chunked cases a length of 12 covers just "7\r\nmod=rmt\r\n", so a reader going by it would
  // take the closing "0\r\n\r\n" for the start of a new request. Chunked is refused for a POST
  // even without a length beside it. A HEAD repeats the framing lines GET would get, so its answer
  // may announce 8 bytes or chunks that do not follow.
  const Case cases[] = {
      {"two lengths that differ", post + "Content-Length: 5\r\nContent-Length: 50\r\n\r\nmod=r" + next, refused, true},
      {"two lengths that differ, the longer first",
       post + "Content-Length: 50\r\nContent-Length: 5\r\n\r\nmod=r" + next, refused, true},
      // A zero length counts as a length: a different one after it is refused.
      {"a zero length, then another", post + "Content-Length: 0\r\nContent-Length: 7\r\n\r\nmod=rmt" + next, refused,
       true},
      {"a list of two lengths", post + "Content-Length: 1,2\r\n\r\nm" + next, refused, true},
      {"a length with a sign", post + "Content-Length: +7\r\n\r\nmod=rmt" + next, refused, true},
      {"a length that is no number", post + "Content-Length: seven\r\n\r\nmod=rmt" + next, refused, true},
      {"an empty length", post + "Content-Length:\r\n\r\n" + next, refused, true},
      {"chunked beside a length",
       post + "Transfer-Encoding: chunked\r\nContent-Length: 12\r\n\r\n7\r\nmod=rmt\r\n0\r\n\r\n" + next, refused, true},
      {"a length beside chunked", post + "Content-Length: 12\r\nTransfer-Encoding: chunked\r\n\r\n7\r\nmod=rmt\r\n0\r\n\r\n" + next,
       refused, true},
      {"chunked beside a zero length",
       post + "Transfer-Encoding: chunked\r\nContent-Length: 0\r\n\r\n7\r\nmod=rmt\r\n0\r\n\r\n" + next, refused, true},
      {"a GET with chunked beside a length",
       "GET /1/.mon HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + next, refused, true},
      {"chunked without a length", post + "Transfer-Encoding: chunked\r\n\r\n7\r\nmod=rmt\r\n0\r\n\r\n" + next, refused,
       true},
      // What a browser or a proxy may send is still taken.
      {"the same length twice", post + "Content-Length: 7\r\ncontent-length: 7\r\n\r\nmod=rmt" + next, taken + mon + "0 ff 10 ",
       false},
      {"a list of one length repeated", post + "Content-Length: 7, 7\r\n\r\nmod=rmt" + next, taken + mon + "0 ff 10 ", false},
      {"blanks around a length", post + "Content-Length: \t007 \r\n\r\nmod=rmt" + next, taken + mon + "0 ff 10 ", false},
      // A path nobody serves gets the built-in page with "200 OK.", as a
      // browser pointed at the bare address expects to see it.
      {"unserved path: the built-in page", "GET /index.html HTTP/1.1\r\n\r\n", page_head + page, false},
      // HEAD: the head GET would get, its length included, and no body.
      {"HEAD of a page of known length", "HEAD /1/.mon HTTP/1.1\r\n\r\n" + next, mon + mon + "0 ff 10 ", false},
      {"HEAD of the built-in page", "HEAD /x HTTP/1.1\r\n\r\n", page_head, false},
      {"HEAD of a page of unknown length", "HEAD /1/page.html HTTP/1.1\r\n\r\n" + next,
       html + "Transfer-Encoding: chunked\r\n\r\n" + mon + "0 ff 10 ", false},
      {"HEAD asking to close", "HEAD /1/.mon HTTP/1.1\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nConnection: close\r\n\r\n", true},
      {"HEAD of a refused page", "HEAD /1/nobody HTTP/1.1\r\n\r\n",
       "HTTP/1.1 503 Service Unavailable.\r\nContent-Length:0\r\n\r\n", false},
  };
  for (const Case& c : cases) {
    Site fresh;
    CHttpConnection one(fresh.form, kLocal, kPeer, kAccept);
    EXPECT_EQ(Exchange(one, c.request), c.answer) << c.name;
    EXPECT_EQ(one.Lingering(), c.lingers) << c.name;
    // The accepted posts carry the single field "mod", so one entry is expected; for a refused
    // post not even part of the body may reach the handler.
    const bool body_taken = c.answer.starts_with(taken);
    EXPECT_EQ(fresh.fields.size(), body_taken ? 1u : 0u) << c.name;
  }
}

// Each limit at its edge: the largest request within it is served, one byte
// more is refused with the connection's close.
TEST_F(HttpConnectionTest, RequestLimitsHoldExactlyAtTheirEdges) {
  struct Case {
    const char* name;
    std::string request;
    // Enough to tell served from refused, and it spares the table the bodies of the answers.
    std::string status_line;  // the first line of the answer
    bool lingers;
  };
  // A GET whose request line (without its CR LF) is `size` bytes long.
  auto line_of = [](size_t size) {
    // The padding goes behind the "?", so the path stays "/1/.mon" and is served. The fixed parts
    // take 12 and 9 bytes, so 8,192 needs 8,171 times 'q'. A `size` below 21 would wrap the
    // unsigned subtraction.
    const std::string start = "GET /1/.mon?";
    const std::string version = " HTTP/1.1";
    return start + std::string(size - start.size() - version.size(), 'q') + version + "\r\n\r\n";
  };
  // A GET whose header lines, the blank line that ends them included, are
  // `size` bytes long.
  auto headers_of = [](size_t size) {
    // The name part takes 7 bytes and the two CR LF pairs 4, so 65,536 needs 65,525 times 'h'. The
    // request line is not counted in.
    const std::string name = "X-Pad: ";
    return "GET /1/.mon HTTP/1.1\r\n" + name + std::string(size - name.size() - 4, 'h') + "\r\n\r\n";
  };
  // A POST of a `size`-byte form body announced as `length`.
  auto post_of = [](uint32_t length, size_t size) {
    // "mod=" is 4 of the `size` bytes. Length and size are given apart, but both calls below pass
    // the same number, so the body is as long as announced.
    return "POST /1/.Cmd HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\nmod=" +
           std::string(size - 4, 'b');
  };
  constexpr size_t kLine = CHttpConnection::kLineBytes;
  constexpr size_t kHead = CHttpConnection::kHeadBytes;
  constexpr uint32_t kBody = CHttpConnection::kBodyBytes;
  // The case names spell these numbers out; whoever changes a limit is stopped here and has to
  // change the names too.
  static_assert(kLine == 8192 && kHead == 65536 && kBody == 1048576);
  const Case cases[] = {
      {"request line of 8,192 bytes", line_of(kLine), "HTTP/1.1 200 OK.", false},
      {"request line of 8,193 bytes", line_of(kLine + 1), "HTTP/1.1 400 Bad Request.", true},
      {"header lines of 64 KiB", headers_of(kHead), "HTTP/1.1 200 OK.", false},
      {"header lines of 64 KiB and a byte", headers_of(kHead + 1), "HTTP/1.1 400 Bad Request.", true},
      {"body of 1 MiB", post_of(kBody, kBody), "HTTP/1.1 204 No Content.", false},
      {"body of 1 MiB and a byte", post_of(kBody + 1, kBody + 1), "HTTP/1.1 400 Bad Request.", true},
  };
  for (const Case& c : cases) {
    Site fresh;
    CHttpConnection one(fresh.form, kLocal, kPeer, kAccept);
    const std::string answer = Exchange(one, c.request);
    // If the answer holds no line end, find returns npos and the whole text is compared, so an
    // empty answer fails the check instead of throwing.
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status_line) << c.name;
    EXPECT_EQ(one.Lingering(), c.lingers) << c.name;
  }
}

TEST_F(HttpConnectionTest, RedirectCarriesTheListeningPort) {
  Site with_port;
  // Port 0 lets the system choose a free one, so parallel runs do not collide; the number is read
  // back for the expected text.
  ASSERT_EQ(with_port.form.Server().Start(0), 0);
  const int32_t port = with_port.form.Server().Port();
  CHttpConnection one(with_port.form, 0x0A000001, kPeer, kAccept);
  EXPECT_EQ(Exchange(one, "GET / HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 302 Moved Temporarily.\r\nLocation: http://10.0.0.1:" + std::to_string(port) +
                "/index.html\r\nContent-Length:0\r\n\r\n");
}

// Feed takes one byte and returns true when a header is complete. After "a\r\n" that is still
// open, because a blank at the start of the next line continues the value; so "X-Note" can be
// reported at the 'H' of "Host" at the earliest. The empty name and value at the end stand for the
// blank line that closes the head.
TEST_F(HttpConnectionTest, FoldedHeaderValueJoinsWithOneSpace) {
  CHttpHeaderTokenizer tokenizer;
  std::vector<std::pair<std::string, std::string>> lines;
  for (char c : std::string_view("X-Note: a\r\n b\r\nHost:h\r\n\r\n")) {
    // Name and value are copied at once, before further bytes are fed for the next header.
    if (tokenizer.Feed(static_cast<uint8_t>(c))) lines.emplace_back(tokenizer.Name(), tokenizer.Value());
  }
  const std::vector<std::pair<std::string, std::string>> expected = {{"X-Note", "a b"}, {"Host", "h"}, {"", ""}};
  EXPECT_EQ(lines, expected);
}

// "+" becomes a space, so "1+300" arrives as "1 300". In "%41%4g%42" the broken "%4g" is dropped
// between 'A' and 'B'. The field with an empty name is not delivered, and the second "=" of
// "a=b=c" is left out of the value, giving "bc".
TEST_F(HttpConnectionTest, FormPostsDeliverTheirFieldsAndAnswer204) {
  const std::string body = "fdr=1+300&mod=rmt&x=%41%4g%42&=skipped&a=b=c";
  EXPECT_EQ(Exchange(connection, "POST /1/.Cmd HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body),
            "HTTP/1.1 204 No Content.\r\nContent-Length:0\r\n\r\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"fdr", "1 300"}, {"mod", "rmt"}, {"x", "AB"}, {"a", "bc"}};
  EXPECT_EQ(site.fields, expected);
}

// Feeding single bytes splits the delimiter lines and part headers at each possible place. The CR
// LF before a delimiter belongs to the delimiter, so the values end without it, and the file part
// arrives like an ordinary field under its name, with its content as the value.
TEST_F(HttpConnectionTest, MultipartPostFedOneByteAtATime) {
  // Captured with socat from `curl -F "fdr=1 200" -F mod=rmt -F upload=@f.txt`.
  const std::string body =
      "--------------------------d91ff1c474b42611\r\n"
      "Content-Disposition: form-data; name=\"fdr\"\r\n\r\n1 200\r\n"
      "--------------------------d91ff1c474b42611\r\n"
      "Content-Disposition: form-data; name=\"mod\"\r\n\r\nrmt\r\n"
      "--------------------------d91ff1c474b42611\r\n"
      "Content-Disposition: form-data; name=\"upload\"; filename=\"f.txt\"\r\n"
      "Content-Type: text/plain\r\n\r\nabc\r\n"
      "--------------------------d91ff1c474b42611--\r\n";
  const std::string request =
      "POST /1/.Cmd HTTP/1.1\r\nHost: 127.0.0.1:18080\r\nContent-Length: 380\r\n"
      "Content-Type: multipart/form-data; boundary=------------------------d91ff1c474b42611\r\n\r\n" + body;
  // The Content-Length above is written out as 380. If the text were edited without it, the
  // connection would wait for missing bytes or stop short, so this fails first with a clear cause.
  ASSERT_EQ(body.size(), 380u);
  EXPECT_EQ(Exchange(connection, request, 1000, 1), "HTTP/1.1 204 No Content.\r\nContent-Length:0\r\n\r\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"fdr", "1 200"}, {"mod", "rmt"}, {"upload", "abc"}};
  EXPECT_EQ(site.fields, expected);
}

// The head goes in alone, as from a client that waits for leave to send. The interim answer must
// come out before a byte of the body is there, and the final 204 once the 7 bytes have arrived.
TEST_F(HttpConnectionTest, ExpectContinueGetsAWholeInterimAnswerFirst) {
  const std::string head = "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 7\r\nExpect: 100-continue\r\n\r\n";
  EXPECT_EQ(Exchange(connection, head), "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_EQ(Exchange(connection, "mod=rmt"), "HTTP/1.1 204 No Content.\r\nContent-Length:0\r\n\r\n");
  // The kept connection answers the next request.
  EXPECT_EQ(Exchange(connection, "GET /1/.mon HTTP/1.1\r\n\r\n").substr(0, 17), "HTTP/1.1 200 OK.\r");
  // Over HTTP/1.0 the header means nothing.
  CHttpConnection old(site.form, kLocal, kPeer, kAccept);
  // Head and body come together here, and the output must begin with the 204 itself: an HTTP/1.0
  // client would take a "100 Continue" for the final answer.
  EXPECT_EQ(Exchange(old, "POST /1/.Cmd HTTP/1.0\r\nContent-Length: 7\r\nExpect: 100-continue\r\n\r\nmod=off"),
            "HTTP/1.1 204 No Content.\r\n\r\n");
}

TEST_F(HttpConnectionTest, RefusedBodiesAreNeverReadAsTheNextRequest) {
  // The bodies below are themselves a complete 18-byte request for "/", which is redirected even
  // without credentials. Read as a request, such a body would show up as a 302; its leftovers read
  // as an unknown method would show up as a 501.
  site.form.SetPassword("pw");
  // 401 and 404 with a body: the body is read and dropped, and the next
  // request on the connection gets its own answer.
  const std::string refused[] = {
      "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 18\r\n\r\nGET / HTTP/1.1\r\n\r\n",
      "POST /9/.Cmd HTTP/1.1\r\nContent-Length: 18\r\n\r\nGET / HTTP/1.1\r\n\r\n",
      "GET /1/.mon HTTP/1.1\r\nContent-Length: 18\r\n\r\nGET / HTTP/1.1\r\n\r\n",
  };
  for (const std::string& request : refused) {
    CHttpConnection one(site.form, kLocal, kPeer, kAccept);
    const std::string answer = Exchange(one, request + "GET /x HTTP/1.1\r\n\r\n");
    EXPECT_EQ(answer.find("501"), std::string::npos) << request;
    EXPECT_EQ(answer.find("302"), std::string::npos) << request;
    size_t answers = 0;
    // Counts status lines. Two are right: one for the refused request and one for the "GET /x"
    // sent behind its body.
    for (size_t at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
      ++answers;
    EXPECT_EQ(answers, 2u) << answer;
    EXPECT_NE(answer.find("WWW-Authenticate: Basic realm=\"Quorvane\"\r\n"), std::string::npos);
    EXPECT_FALSE(one.Lingering());
  }
  EXPECT_TRUE(site.fields.empty());
  // With "Expect: 100-continue" the client may hold the body back: closed.
  CHttpConnection expecting(site.form, kLocal, kPeer, kAccept);
  // Refused without a "100 Continue". The next bytes could be the body or a new request, depending
  // on what the client decided, so keeping the connection would leave the framing open to doubt.
  EXPECT_EQ(Exchange(expecting, "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"),
            "HTTP/1.1 401 Unauthorized.\r\nWWW-Authenticate: Basic realm=\"Quorvane\"\r\n"
            "Connection: close\r\nContent-Length:0\r\n\r\n");
  EXPECT_TRUE(expecting.Lingering());
}

// The remembered address is kept by the form server, not by the connection, which is why the new
// connection `again` gets its page without credentials. A 401 does not end the connection: the
// same one carries all three attempts.
TEST_F(HttpConnectionTest, PasswordIsAskedOncePerClientAddress) {
  site.form.SetPassword("pa:ss");
  const std::string get = "GET /1/.mon HTTP/1.1\r\n";
  EXPECT_EQ(Exchange(connection, get + "\r\n").substr(0, 27), "HTTP/1.1 401 Unauthorized.\r");
  // A wrong password, then "user:pa:ss": the password keeps its second colon.
  EXPECT_EQ(Exchange(connection, get + "Authorization: Basic dXNlcjpwYTpz\r\n\r\n").substr(0, 12), "HTTP/1.1 401");
  EXPECT_EQ(Exchange(connection, get + "Authorization: Basic dXNlcjpwYTpzcw==\r\n\r\n").substr(0, 12), "HTTP/1.1 200");
  // Remembered for this address, on any connection; not for another one.
  CHttpConnection again(site.form, kLocal, kPeer, kAccept);
  EXPECT_EQ(Exchange(again, get + "\r\n").substr(0, 12), "HTTP/1.1 200");
  CHttpConnection other(site.form, kLocal, kPeer + 1, kAccept);
  EXPECT_EQ(Exchange(other, get + "\r\n").substr(0, 12), "HTTP/1.1 401");
  // "/" is redirected without credentials.
  EXPECT_EQ(Exchange(other, "GET / HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 302");
}

// Feeds by hand instead of through Exchange, so that the memory held can be measured after each
// Run.
TEST_F(HttpConnectionTest, LongLinesAndHeadsAre400AndBuffersStayCapped) {
  struct Case {
    const char* name;
    std::string request;
  };
  const Case cases[] = {
      {"100 KB request line", "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n\r\n"},
      {"1 MB of headers", "GET / HTTP/1.1\r\n" + [] {
         // A line has 1,012 bytes, far below the limit for one line; it is their sum that passes
         // 65,536, within the 65th line. The case after this one reaches the limit with a single
         // value instead.
         std::string headers;
         while (headers.size() < (1u << 20)) headers += "X-Filler: " + std::string(1000, 'h') + "\r\n";
         return headers;
       }() + "\r\n"},
      {"one endless header value", "GET / HTTP/1.1\r\nX: " + std::string(1u << 20, 'v') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    Site fresh;
    CHttpConnection one(fresh.form, kLocal, kPeer, kAccept);
    size_t peak = 0;
    std::string answer;
    std::string_view input = c.request;
    while (!input.empty()) {
      std::span<uint8_t> room = one.InputRoom();
      // With no room offered, nothing more can be handed over; without this exit `take` would be 0
      // and the loop would not end.
      if (room.empty()) break;
      const size_t take = std::min(room.size(), input.size());
      std::copy_n(input.data(), take, room.data());
      one.Received(take, 1000);
      input.remove_prefix(take);
      one.Run(1000);
      // Measured before the output is drained, so a queued answer counts towards the peak.
      peak = std::max(peak, one.BufferBytes());
      while (!one.Output().empty()) {
        answer.append(reinterpret_cast<const char*>(one.Output().data()), one.Output().size());
        one.OutputSent(1000);
      }
    }
    // A single answer, although input may still be fed after the refusal: those bytes must not
    // bring forth a second one.
    EXPECT_EQ(answer, "HTTP/1.1 400 Bad Request.\r\nConnection: close\r\nContent-Length:0\r\n\r\n") << c.name;
    EXPECT_TRUE(one.Lingering()) << c.name;
    // Input buffer, the head's texts and the answer: within the caps.
    EXPECT_LE(peak, CHttpConnection::kInputBytes + 2 * CHttpConnection::kHeadBytes) << c.name;
  }
}

TEST_F(HttpConnectionTest, DeadlinesRunFromTheAcceptAndThePreviousAnswer) {
  // 256 ms before the 32-bit tick wraps. start + 10000 comes out as 9744, smaller than start, so a
  // plain "now >= due" would call the connection expired at once; the checks pass only if times
  // are compared by their difference.
  const uint32_t start = 0xFFFFFF00u;  // the tick wraps meanwhile
  // A client that never sends a byte: closed 10 s after the accept.
  CHttpConnection silent(site.form, kLocal, kPeer, start);
  uint32_t due = 0;
  ASSERT_TRUE(silent.NextDeadline(&due));
  EXPECT_EQ(due, start + CHttpConnection::kHeadMs);
  EXPECT_FALSE(silent.Expired(start + CHttpConnection::kHeadMs - 1));
  EXPECT_TRUE(silent.Expired(start + CHttpConnection::kHeadMs));
  // Late and slow bytes do not move it.
  CHttpConnection slow(site.form, kLocal, kPeer, start);
  // The head is still incomplete after both pieces, so the deadline of the accept goes on
  // counting.
  Exchange(slow, "G", start + 4000);
  Exchange(slow, "ET /1/.mon HT", start + 9000);
  EXPECT_FALSE(slow.Expired(start + CHttpConnection::kHeadMs - 1));
  EXPECT_TRUE(slow.Expired(start + CHttpConnection::kHeadMs));

  // After an answer the next head has 10 s again; a body has 10 s from its head.
  CHttpConnection kept(site.form, kLocal, kPeer, start);
  Exchange(kept, "GET /1/.mon HTTP/1.1\r\n\r\n", start);
  EXPECT_FALSE(kept.Expired(start + 9999));
  EXPECT_TRUE(kept.Expired(start + 10000));
  // The head is complete at start + 9000, so the body's time runs until start + 19000, although 4
  // of its 7 bytes are still to come.
  Exchange(kept, "POST /1/.Cmd HTTP/1.1\r\nContent-Length: 7\r\n\r\nmod", start + 9000);
  EXPECT_FALSE(kept.Expired(start + 9000 + 9999));
  EXPECT_TRUE(kept.Expired(start + 9000 + 10000));

  // An answer the client does not take: 10 s from when it was queued.
  CHttpConnection stuck(site.form, kLocal, kPeer, start);
  // Done step by step because the answer has to stay in Output, untaken, for the send deadline to
  // run out.
  std::span<uint8_t> room = stuck.InputRoom();
  const std::string_view request = "GET /1/.mon HTTP/1.1\r\n\r\n";
  std::copy(request.begin(), request.end(), room.begin());
  stuck.Received(request.size(), start);
  stuck.Run(start);
  ASSERT_FALSE(stuck.Output().empty());
  EXPECT_FALSE(stuck.Expired(start + CHttpConnection::kSendMs - 1));
  EXPECT_TRUE(stuck.Expired(start + CHttpConnection::kSendMs));
}

// Refuse queues the 503 with no request read. Lingering begins once OutputSent reports the answer
// gone, and its time, kLingerMs, runs from that moment.
TEST_F(HttpConnectionTest, RefusedConnectionAnswers503AndLingers) {
  connection.Refuse(1000);
  std::string answer(reinterpret_cast<const char*>(connection.Output().data()), connection.Output().size());
  EXPECT_EQ(answer, "HTTP/1.1 503 Service Unavailable.\r\nConnection: close\r\nContent-Length:0\r\n\r\n");
  connection.OutputSent(1000);
  EXPECT_TRUE(connection.Lingering());
  // Taking the shutdown clears it, so a caller that asks repeatedly acts on it a single time.
  EXPECT_TRUE(connection.TakeShutdown());
  EXPECT_FALSE(connection.TakeShutdown());  // once
  EXPECT_TRUE(connection.Expired(1000 + CHttpConnection::kLingerMs));
}

// The HEAD in the middle announces 8 bytes but sends none, so the third status line must follow
// its blank line directly. Clients match answers to requests by order alone, and a stray body
// there would shift the ones behind it.
TEST_F(HttpConnectionTest, PipelinedRequestsAreAnsweredInOrder) {
  const std::string answer = Exchange(connection,
                                      "GET /1/.mon HTTP/1.1\r\n\r\nHEAD /1/.mon HTTP/1.1\r\n\r\n"
                                      "GET /1/.mon HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n0 ff 10 "
            "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n"
            "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nContent-Length:8\r\n\r\n0 ff 10 ");
}

}  // namespace

}  // namespace http_connection_test
