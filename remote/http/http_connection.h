// One HTTP/1.1 connection of the server, as a protocol engine without a
// socket: received bytes go in, the bytes to send come out, and the server
// (http_server.h) moves them between the engine and its TCP port.
// A request is parsed byte by byte: the request line, the header lines (see
// CHttpHeaderTokenizer), then for a POST its body, which the site's body
// reader takes as it arrives. The answer is a head ("HTTP/1.1 200 OK.", the
// site's extra headers, then "Connection: close", "Transfer-Encoding:
// chunked" or "Content-Length:<n>" for HTTP/1.1 requests only) and, for a GET
// answered 200, the page's body, chunked when its length is unknown. HEAD
// gets the head the GET would get, its length included, and no body. An
// "Expect: 100-..." POST over HTTP/1.1 first gets a whole interim answer,
// "HTTP/1.1 100 Continue" and its blank line.
// Every byte is untrusted. Limits: a request line of at most kLineBytes, one
// request's header lines at most kHeadBytes, a body of at most kBodyBytes;
// past any of them the answer is "400 Bad Request." and the connection closes.
// So is a request whose body's end is in doubt: a Content-Length that is not
// plain digits, two that differ, or one beside a Transfer-Encoding.
// A request head must be complete within kHeadMs of the connection's accept
// or of the previous answer, a body within kBodyMs of its head, and an
// answer the client does not take within kSendMs ends the connection (the
// server asks Expired). A request refused with its body unread (401, 404, a
// bad length) has the body read and dropped first, or, when the client
// waits for "100 Continue" or the length is unusable, the connection closes
// after the answer, so body bytes are never read as the next request.
// Malformed requests are answered with their status and the connection
// closes; an HTTP/1.0 request, a request without a version, or one asking to
// close also ends its connection after the answer.
// One thread at a time: the server's worker, under its work lock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "remote/http/http_body.h"
#include "remote/http/http_request.h"

// Who sent a request, as the site sees it.
struct SHttpClient {
  uint32_t peer_ipv4 = 0;  // host order
  std::string user;
  std::string password;
};

// What a connection asks of its server.
class CHttpSite {
 public:
  virtual ~CHttpSite() = default;
  // A GET or HEAD of any path but "/": the status (kHttpOk with the body and
  // optional header lines "Name: value\r\n"), or the status to answer.
  virtual uint8_t GetPage(const SHttpClient& client, const SHttpTarget& target,
                          std::unique_ptr<CHttpBody>* body, std::string* headers) = 0;
  // A POST to `url`: kHttpOk with a reader for the body, or the status to
  // answer (headers may carry a challenge).
  virtual uint8_t NewPostReader(const SHttpClient& client, std::string_view url,
                                std::string_view content_type,
                                std::unique_ptr<CHttpBodyReader>* reader, std::string* headers) = 0;
  // The listening port, for the redirect of "/"; -1 when not listening.
  virtual int32_t ListenPort() const = 0;
  virtual std::string_view DefaultPage() const { return "/index.html"; }
};

class CHttpConnection {
 public:
  static constexpr size_t kInputBytes = 16384;
  static constexpr size_t kLineBytes = 8192;
  static constexpr size_t kHeadBytes = 65536;
  static constexpr uint32_t kBodyBytes = 1u << 20;  // the remote's posts are a few dozen bytes
  static constexpr uint32_t kHeadMs = 10000;
  static constexpr uint32_t kBodyMs = 10000;
  static constexpr uint32_t kSendMs = 10000;
  static constexpr uint32_t kLingerMs = 2000;

  // Addresses in host order; the local one makes the redirect of "/". `now`
  // is the accept: the first request head is due kHeadMs after it.
  CHttpConnection(CHttpSite& site, uint32_t local_ipv4, uint32_t peer_ipv4, uint32_t now);

  // Where the next received bytes go (empty: the input is full until the
  // engine reads on). Its place stays put until Received.
  std::span<uint8_t> InputRoom();
  void Received(size_t count, uint32_t now);
  // Advances as far as the input and the output allow.
  void Run(uint32_t now);
  // The bytes to send now (empty: nothing); they stay put until OutputSent.
  std::span<const uint8_t> Output() const noexcept;
  void OutputSent(uint32_t now);
  // Answers "503 Service Unavailable." and closes, reading nothing.
  void Refuse(uint32_t now);

  // The last answer is out: the server ends its sending direction once (the
  // client reads the end) and keeps reading and dropping what still comes,
  // for at most kLingerMs, so that closing with unread bytes does not reset
  // the connection before the client has read the answer.
  bool TakeShutdown() noexcept {
    const bool take = m_lingering && !m_shut_down;
    m_shut_down = m_shut_down || m_lingering;
    return take;
  }
  bool Lingering() const noexcept { return m_lingering; }
  // Waiting for (or reading) a request head, with no answer in flight.
  bool ReadingHead() const noexcept { return m_state <= 1 && m_out.empty(); }
  bool Expired(uint32_t now) const noexcept;
  // The deadline that matters now, when there is one.
  bool NextDeadline(uint32_t* due) const noexcept;
  // Bytes the connection holds for its input, head and output.
  size_t BufferBytes() const noexcept;
  uint32_t PeerIPv4() const noexcept { return m_client.peer_ipv4; }

 private:
  enum State : uint8_t { kRequestLine, kHeaders, kContinue, kBody, kHead, kAnswer };
  enum Method : uint8_t { kNoMethod = 0, kGet = 1, kHeadMethod = 2, kPost = 3 };
  enum Flag : uint8_t {
    kSimple = 1,       // no version: no head, no headers
    kHttp11 = 2,
    kClose = 4,        // close after the answer
    kExpect100 = 8,
    kChunked = 32,
  };

  void RequestLineByte(uint8_t byte);
  void ParseRequestLine();
  void HeaderByte(uint8_t byte, uint32_t now);
  void Header(const std::string& name, const std::string& value);
  void HeadDone(uint32_t now);
  void RequestReady();
  void BodyDone();
  void BuildHead();
  // False while waiting for the output to go.
  bool SendBody();
  void AnswerDone(uint32_t now);
  void Fail(uint8_t status);
  void ArmRead(uint32_t now, uint32_t ms) noexcept {
    m_read_due = now + ms;
    m_read_armed = true;
  }
  void Queue(std::string_view bytes);

  CHttpSite& m_site;
  const uint32_t m_local_ipv4;
  SHttpClient m_client;

  std::vector<uint8_t> m_input = std::vector<uint8_t>(kInputBytes);
  size_t m_read_at = 0;
  size_t m_filled = 0;

  State m_state = kRequestLine;
  uint8_t m_method = kNoMethod;
  uint8_t m_flags = 0;
  uint8_t m_status = kHttpOk;
  std::string m_line;
  size_t m_head_bytes = 0;
  CHttpHeaderTokenizer m_tokenizer;
  std::string m_url;
  std::string m_content_type;
  std::string m_extra_headers;
  int64_t m_content_length = -1;  // the request body's; -1: none given
  int64_t m_response_length = 0;  // the page's; -1: unknown (chunked)
  bool m_bad_length = false;
  bool m_transfer_coded = false;  // a Transfer-Encoding header came
  uint32_t m_count = 0;  // body bytes read
  std::unique_ptr<CHttpBodyReader> m_reader;
  std::unique_ptr<CHttpBody> m_body;
  bool m_first_block = true;

  std::string m_out;
  uint32_t m_send_due = 0;
  bool m_close_after = false;
  bool m_lingering = false;
  bool m_shut_down = false;
  uint32_t m_linger_due = 0;
  uint32_t m_now = 0;
  bool m_read_armed = false;
  uint32_t m_read_due = 0;
};
