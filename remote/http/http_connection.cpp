/*
 * Runs one HTTP connection as a state machine over memory buffers; the caller does the socket
 * work. It fills InputRoom, reports the count to Received, calls Run, sends Output and reports
 * that to OutputSent, which runs the machine again. A request passes from its line and headers
 * through an optional body to the head and the answer, then the connection waits for the next
 * request or closes. Queued output holds the machine back, so one answer is gone before the next
 * begins.
 */
#include "remote/http/http_connection.h"

#include <cstring>

#include "foundation/text/numbers.h"
#include "remote/http/base64_decoder.h"

namespace {

// The signed difference survives a wrap of the clock: due 0xFFFFFFF0 and now 0x10 give 32, so it
// is reached. It holds while the two are less than half the clock's range apart.
bool Reached(uint32_t due, uint32_t now) { return static_cast<int32_t>(now - due) >= 0; }

void AppendDecimal(std::string& out, int64_t value) {
  char digits[24];
  char* cursor = digits;
  WriteDecimal(cursor, value);
  out.append(digits, cursor);
}

void AppendHex(std::string& out, uint64_t value) {
  char digits[24];
  char* cursor = digits;
  WriteHexDigits(cursor, value, 0, false);
  out.append(digits, cursor);
}

std::string DottedIPv4(uint32_t address) {
  std::string out;
  // The top byte comes first, so the address is expected in host order.
  for (int shift = 24; shift >= 0; shift -= 8) {
    AppendDecimal(out, (address >> shift) & 0xFF);
    if (shift > 0) out.push_back('.');
  }
  return out;
}

}  // namespace

CHttpConnection::CHttpConnection(CHttpSite& site, uint32_t local_ipv4, uint32_t peer_ipv4, uint32_t now)
    : m_site(site), m_local_ipv4(local_ipv4), m_now(now) {
  m_client.peer_ipv4 = peer_ipv4;
  // The first head's clock starts at the accept: a client that never sends a
  // byte is held no longer than a slow one.
  ArmRead(now, kHeadMs);
}

std::span<uint8_t> CHttpConnection::InputRoom() {
  if (m_lingering) return std::span<uint8_t>(m_input);  // dropped as it comes
  // Once the connection is to close, no input is wanted until lingering starts.
  if (m_close_after) return {};
  // Everything has been consumed, so both indexes return to the start without a copy.
  if (m_read_at == m_filled) {
    m_read_at = 0;
    m_filled = 0;
  } else if (m_read_at > 0 && m_filled == m_input.size()) {
    // Unread bytes move to the front just when the tail is used up; memmove, because the two
    // ranges may overlap. If nothing was consumed and the buffer is full, the room returned is
    // empty and Run has to consume first.
    std::memmove(m_input.data(), m_input.data() + m_read_at, m_filled - m_read_at);
    m_filled -= m_read_at;
    m_read_at = 0;
  }
  return std::span<uint8_t>(m_input).subspan(m_filled);
}

void CHttpConnection::Received(size_t count, uint32_t now) {
  m_now = now;
  if (m_lingering || m_close_after) return;
  // Keeps m_filled within the buffer even if the caller reports more than the room it was given.
  if (count > m_input.size() - m_filled) count = m_input.size() - m_filled;
  m_filled += count;
}

std::span<const uint8_t> CHttpConnection::Output() const noexcept {
  return {reinterpret_cast<const uint8_t*>(m_out.data()), m_out.size()};
}

void CHttpConnection::Queue(std::string_view bytes) {
  // The send deadline starts when output begins to wait; text appended later does not extend it.
  if (m_out.empty()) m_send_due = m_now + kSendMs;
  m_out.append(bytes);
}

// Call this after the whole output has been sent, as everything queued is discarded here.
void CHttpConnection::OutputSent(uint32_t now) {
  m_out.clear();
  Run(now);
}

void CHttpConnection::Refuse(uint32_t now) {
  m_now = now;
  // Drops whatever was queued and bypasses the state machine; once this text is sent, the next Run
  // starts lingering.
  m_out.clear();
  Queue("HTTP/1.1 503 Service Unavailable.\r\nConnection: close\r\nContent-Length:0\r\n\r\n");
  m_close_after = true;
  m_read_armed = false;
}

bool CHttpConnection::NextDeadline(uint32_t* due) const noexcept {
  // One deadline applies at a time: lingering first, then unsent output, then reading. A client
  // that is slow to take an answer is therefore measured by the send time, not the read time.
  if (m_lingering) {
    *due = m_linger_due;
    return true;
  }
  if (!m_out.empty()) {
    *due = m_send_due;
    return true;
  }
  // The comparison depends on the order of the states: those that read input must come before
  // kHead.
  if (m_read_armed && m_state <= kBody) {
    *due = m_read_due;
    return true;
  }
  return false;
}

bool CHttpConnection::Expired(uint32_t now) const noexcept {
  uint32_t due = 0;
  return NextDeadline(&due) && Reached(due, now);
}

size_t CHttpConnection::BufferBytes() const noexcept {
  return m_input.capacity() + m_line.capacity() + m_tokenizer.Name().capacity() +
         m_tokenizer.Value().capacity() + m_out.capacity();
}

// A failed request still gets an answer, so the state goes to kHead. kClose is set because the
// bytes that follow can no longer be matched to a request.
void CHttpConnection::Fail(uint8_t status) {
  m_status = status;
  m_flags |= kClose;
  m_state = kHead;
}

void CHttpConnection::Run(uint32_t now) {
  m_now = now;
  while (true) {
    if (m_close_after) {
      if (m_out.empty() && !m_lingering) {
        // The last output is gone, but input is still read and dropped for a while. Closing a TCP
        // socket with unread input can reset the connection and cost the client the answer.
        m_lingering = true;
        m_linger_due = now + kLingerMs;
        m_read_at = m_filled = 0;
      }
      return;
    }
    switch (m_state) {
      case kRequestLine:
      case kHeaders:
        // The head is taken byte by byte since a single byte can change the state; what follows it
        // stays in the buffer for the body or the next request.
        if (m_read_at == m_filled) return;
        if (m_state == kRequestLine) {
          RequestLineByte(m_input[m_read_at++]);
        } else {
          HeaderByte(m_input[m_read_at++], now);
        }
        break;
      case kContinue:
        if (!m_out.empty()) return;
        Queue("HTTP/1.1 100 Continue\r\n\r\n");
        m_state = kBody;
        break;
      case kBody: {
        // Tested before looking for input, so a body of length 0 finishes without waiting for a
        // byte.
        if (m_count >= m_content_length) {
          BodyDone();
          m_read_armed = false;
          m_state = kHead;
          break;
        }
        if (m_read_at == m_filled) return;
        const size_t wanted = static_cast<size_t>(m_content_length - m_count);
        const size_t available = m_filled - m_read_at;
        // Takes no more than the body has left: with length 10, 4 read and 20 available, it takes
        // 6 and leaves 14 for the next request.
        const size_t take = available < wanted ? available : wanted;
        // Without a reader the bytes are counted and dropped.
        if (m_reader) m_reader->Feed(std::span<const uint8_t>(m_input).subspan(m_read_at, take));
        m_read_at += take;
        m_count += static_cast<uint32_t>(take);
        break;
      }
      case kHead:
        // An interim "100 Continue" may still be waiting, and the head must not be built until it
        // is sent.
        if (!m_out.empty()) return;
        m_read_armed = false;
        BuildHead();
        m_state = kAnswer;
        m_first_block = true;
        break;
      case kAnswer:
        // False means output is waiting or the body has nothing ready; the state stays, and a
        // later Run continues here.
        if (!SendBody()) return;
        AnswerDone(now);
        break;
    }
  }
}

void CHttpConnection::RequestLineByte(uint8_t byte) {
  // Carriage returns are skipped, so a line may end in "\r\n" or a bare "\n".
  if (byte == '\r') return;
  if (byte != '\n') {
    if (m_line.size() >= kLineBytes) {
      m_line.clear();
      m_line.shrink_to_fit();
      m_flags = kHttp11;  // answered with a head, then closed
      Fail(kHttpBadRequest);
      return;
    }
    m_line.push_back(static_cast<char>(byte));
    return;
  }
  // A new request on this connection.
  m_url.clear();
  // Everything kept from the previous request is cleared before parsing, because ParseRequestLine
  // already sets flags, status and state. Credentials above all must not carry over to a request
  // that sends none.
  m_content_type.clear();
  m_extra_headers.clear();
  m_client.user.clear();
  m_client.password.clear();
  // -1 means no Content-Length was seen, which a POST must be able to tell from a length of 0.
  m_content_length = -1;
  m_response_length = 0;
  m_bad_length = false;
  m_transfer_coded = false;
  m_count = 0;
  m_tokenizer.Reset();
  m_head_bytes = 0;
  m_status = kHttpOk;
  m_flags = 0;
  m_method = kNoMethod;
  m_reader.reset();
  m_body.reset();
  ParseRequestLine();
  m_line.clear();
  // A long request line would otherwise keep its memory for as long as the connection lives.
  if (m_line.capacity() > 1024) m_line.shrink_to_fit();
}

void CHttpConnection::ParseRequestLine() {
  std::string_view line = m_line;
  // Cuts the next word off the front of the line and leaves the rest; at the end of the line it
  // returns an empty view.
  auto next_word = [&line]() {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
      line = {};
      return std::string_view();
    }
    line.remove_prefix(start);
    const size_t end = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
  };
  const std::string_view method = next_word();
  if (EqualsNoCase(method, "GET")) {
    m_method = kGet;
  } else if (EqualsNoCase(method, "HEAD")) {
    m_method = kHeadMethod;
  } else if (EqualsNoCase(method, "POST")) {
    m_method = kPost;
  } else {
    // The state stays kRequestLine, so the next line is tried as the request.
    if (method.empty() && line.empty()) return;  // a blank line between requests
    m_flags |= kHttp11;  // the refusal carries a head
    Fail(kHttpNotImplemented);
    return;
  }
  const std::string_view target = next_word();
  if (target.empty()) {
    m_flags |= kHttp11;
    Fail(kHttpBadRequest);
    return;
  }
  m_url.assign(target);
  std::string_view rest = line.substr(line.find_first_not_of(" \t") == std::string_view::npos
                                          ? line.size()
                                          : line.find_first_not_of(" \t"));
  const size_t slash = rest.find('/');
  // Without a "/" there is no version, a form accepted for GET alone.
  if (slash == std::string_view::npos) {
    if (m_method != kGet) {
      m_flags |= kHttp11;
      Fail(kHttpNotImplemented);
      return;
    }
    // A request without a version: answered at once, without a head.
    m_flags |= kSimple | kClose;
    // No headers will follow, so the page is looked up now.
    RequestReady();
    m_state = kHead;
    return;
  }
  m_flags |= kHttp11;  // failures below still answer with a head
  if (rest.substr(0, slash) != "HTTP") {
    Fail(kHttpBadRequest);
    return;
  }
  rest.remove_prefix(slash + 1);
  const size_t dot = rest.find('.');
  // Without a dot the whole rest is compared, so "HTTP/1" passes with minor version 0.
  if (rest.substr(0, dot) != "1") {
    Fail(kHttpBadVersion);
    return;
  }
  long minor = 0;
  if (dot != std::string_view::npos) {
    const LNumScan<long> scan = ScanLong(rest.substr(dot + 1), 10);
    minor = scan.value;
  }
  // Minor version 0 loses kHttp11: its head carries no length or chunking, and AnswerDone closes
  // the connection to mark the end.
  if (minor < 1) m_flags = static_cast<uint8_t>(m_flags & ~kHttp11);
  m_state = kHeaders;
}

void CHttpConnection::HeaderByte(uint8_t byte, uint32_t now) {
  // Counts the bytes of all header lines together, so many short lines meet the same limit as one
  // long one.
  if (++m_head_bytes > kHeadBytes) {
    m_tokenizer.Reset();
    Fail(kHttpBadRequest);
    return;
  }
  if (!m_tokenizer.Feed(byte)) return;
  // A completed line with an empty name is the blank line that ends the head.
  if (!m_tokenizer.Name().empty()) {
    Header(m_tokenizer.Name(), m_tokenizer.Value());
    return;
  }
  HeadDone(now);
}

void CHttpConnection::Header(const std::string& name, const std::string& value) {
  if (EqualsNoCase(name, "Content-Length")) {
    // A second length that differs is refused, not settled by order: a proxy
    // in front may have framed the body by the other one.
    const std::optional<uint32_t> length = ParseContentLength(value, kBodyBytes);
    // A repeated equal length passes; an unreadable or differing one is noted here and refused in
    // HeadDone, once the head is complete.
    if (!length || (m_content_length >= 0 && m_content_length != *length)) {
      m_bad_length = true;
    } else {
      m_content_length = *length;
    }
  } else if (EqualsNoCase(name, "Content-Type")) {
    m_content_type = value;
  } else if (EqualsNoCase(name, "Authorization")) {
    std::string_view rest = value;
    const std::string_view scheme = FirstWord(rest);
    if (EqualsNoCase(scheme, "Basic")) {
      // The scheme is a view into the value, so finding it also steps over spaces in front of it.
      // Credentials of other schemes are ignored.
      rest.remove_prefix(rest.find(scheme) + scheme.size());
      SplitBasicCredentials(FirstWord(rest), &m_client.user, &m_client.password);
    }
  } else if (EqualsNoCase(name, "Transfer-Encoding")) {
    // Chunked request bodies are not read: whatever follows the head could
    // not be told from the next request.
    m_transfer_coded = true;
    m_flags |= kClose;
  } else if (m_flags & kHttp11) {
    if (EqualsNoCase(name, "Connection") && EqualsNoCase(FirstWord(value), "close")) m_flags |= kClose;
    if (EqualsNoCase(name, "Expect") && value.size() >= 4 && value.compare(0, 4, "100-") == 0)
      m_flags |= kExpect100;
  }
}

void CHttpConnection::HeadDone(uint32_t now) {
  m_tokenizer.Reset();
  m_head_bytes = 0;
  // A transfer coding beside a length: a proxy that reads the coding and this
  // server that reads the length would split the bytes differently.
  if (m_bad_length || (m_transfer_coded && m_content_length >= 0)) {
    Fail(kHttpBadRequest);
    return;
  }
  // Asks the site before the body is read, so the status is known and a POST's reader exists
  // before its first byte.
  RequestReady();
  const bool has_body = m_content_length > 0;
  if (m_status == kHttpOk && m_method == kPost) {
    // An HTTP/1.1 client that announced "100-" is told to go on first; otherwise the body is read
    // at once.
    m_state = (m_flags & kHttp11) && (m_flags & kExpect100) ? kContinue : kBody;
    ArmRead(now, kBodyMs);
    return;
  }
  if (has_body) {
    if (m_flags & kExpect100) {
      m_flags |= kClose;  // the client may or may not send the body now
    } else {
      m_reader.reset();  // the body is read and dropped
      // The unwanted body still has to be consumed, or its bytes would be parsed as the next
      // request line.
      m_state = kBody;
      ArmRead(now, kBodyMs);
      return;
    }
  }
  m_state = kHead;
}

void CHttpConnection::RequestReady() {
  if (m_method == kPost) {
    if (m_content_length < 0) {
      m_status = kHttpNoLength;
      return;
    }
    m_status = m_site.NewPostReader(m_client, m_url, m_content_type, &m_reader, &m_extra_headers);
    // BodyDone takes a missing reader for a refused request and would leave the status at OK, so
    // success without a reader becomes an error here.
    if (m_status == kHttpOk && !m_reader) m_status = kHttpServerError;
    return;
  }
  const std::optional<SHttpTarget> target = ParseHttpTarget(m_url);
  if (!target) {
    m_status = kHttpNotFound;
    return;
  }
  if (target->path == "/") {
    // m_url is reused for the redirect's Location, which BuildHead writes out. Port 80 is the
    // default and is left out; 8080 adds ":8080".
    m_url = "http://" + DottedIPv4(m_local_ipv4);
    const int32_t port = m_site.ListenPort();
    if (port != 80 && port >= 0) {
      m_url.push_back(':');
      AppendDecimal(m_url, port);
    }
    m_url.append(m_site.DefaultPage());
    m_status = kHttpRedirect;
    return;
  }
  m_status = m_site.GetPage(m_client, *target, &m_body, &m_extra_headers);
  if (m_status != kHttpOk) {
    m_body.reset();
    return;
  }
  if (!m_body) {
    m_status = kHttpUnavailable;
    return;
  }
  m_response_length = m_body->Length();  // a HEAD's head tells the GET's length
}

void CHttpConnection::BodyDone() {
  if (!m_reader) return;  // a refused request's body, read and dropped
  m_reader->Finish();
  m_reader.reset();
  // Set when the reader has finished; until then kHttpOk meant that the post was accepted.
  m_status = kHttpNoContent;  // form posts answer without a body
}

void CHttpConnection::BuildHead() {
  // A request without a version gets the bare page, ended by the close.
  if (m_flags & kSimple) return;
  std::string head = "HTTP/1.1 ";
  head.append(HttpStatusText(m_status));
  if (m_status == kHttpRedirect && !m_url.empty()) {
    head.append("\r\nLocation: ");
    head.append(m_url);
  }
  head.append("\r\n");
  head.append(m_extra_headers);
  m_extra_headers.clear();
  // A page's head, for GET and HEAD alike; only a GET sends the page after it.
  const bool page = (m_method == kGet || m_method == kHeadMethod) && m_status == kHttpOk;
  if (m_flags & kHttp11) {
    if (m_flags & kClose) {
      // A page sent before a close needs no length, as the end of the connection ends it.
      head.append("Connection: close\r\n");
      // Without a page the answer ends at its head, not at the close.
      if (!page) head.append("Content-Length:0\r\n");
    } else if (page && m_response_length < 0) {
      head.append("Transfer-Encoding: chunked\r\n");
      // A HEAD names the coding in its head, but no chunks follow.
      if (m_method == kGet) m_flags |= kChunked;
    } else {
      head.append("Content-Length:");
      AppendDecimal(head, page ? m_response_length : 0);
      head.append("\r\n");
    }
  }
  head.append("\r\n");
  Queue(head);
}

bool CHttpConnection::SendBody() {
  // This also ends an answer whose last piece has been sent: the body was released when that piece
  // was queued.
  if (m_status != kHttpOk || m_method != kGet || !m_body) return true;
  while (m_out.empty()) {
    const uint8_t* block = nullptr;
    const int32_t length = m_body->NextBlock(&block);
    if (length < 0) return false;
    std::string piece;
    if (m_flags & kChunked) {
      // The line break that ends a chunk's data is written in front of the next chunk. A body of 5
      // bytes goes out as "5\r\n" and the data, then "\r\n0\r\n\r\n".
      if (!m_first_block) piece.append("\r\n");
      AppendHex(piece, static_cast<uint32_t>(length));
      piece.append("\r\n");
      if (length == 0) piece.append("\r\n");
    }
    m_first_block = false;
    piece.append(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
    if (!piece.empty()) Queue(piece);
    if (length == 0) {
      m_body.reset();
      // Chunked coding has just queued its closing chunk, so this is false and the next call
      // reports the end; without chunking nothing is queued and the answer is done now.
      return m_out.empty();
    }
  }
  return false;
}

void CHttpConnection::AnswerDone(uint32_t now) {
  // A HEAD opened the body just for its length, so it is released here unread.
  m_body.reset();
  m_state = kRequestLine;
  if (!(m_flags & kHttp11) || (m_flags & kClose)) {
    m_close_after = true;
    return;
  }
  // The wait for the next request is timed like the first one, so an idle connection expires as
  // well.
  ArmRead(now, kHeadMs);
}
