/*
 * Produces response bodies block by block and turns posted bytes into fields. The reader chooses
 * its path at construction: URL-encoded bytes go to one decoder, multipart bytes through the
 * scanner to the part's header lines and then its data. State is kept between bytes, so Feed takes
 * pieces cut anywhere; Finish must follow the last one.
 */
#include "remote/http/http_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int32_t CHttpMemBody::NextBlock(const uint8_t** block) {
  const size_t left = m_bytes.size() - m_sent;
  // 40000 bytes go out as 16384, 16384 and 7232, then 0 for the end.
  const size_t take = left < 16384 ? left : 16384;
  *block = reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_sent;
  m_sent += take;
  return static_cast<int32_t>(take);
}

std::unique_ptr<CHttpFileBody> CHttpFileBody::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<CHttpFileBody>(new CHttpFileBody(fd));
}

CHttpFileBody::~CHttpFileBody() { close(m_fd); }

int32_t CHttpFileBody::NextBlock(const uint8_t** block) {
  while (true) {
    const ssize_t got = read(m_fd, m_block.data(), m_block.size());
    // A signal can interrupt the read before it gets data; without the retry that would pass for
    // the end of the file.
    if (got < 0 && errno == EINTR) continue;
    *block = m_block.data();
    return got > 0 ? static_cast<int32_t>(got) : 0;  // an error ends the body early
  }
}

CHttpBodyReader::CHttpBodyReader(std::string_view content_type, HttpFieldSink sink)
    : m_sink(std::move(sink)) {
  if (EqualsNoCase(FirstWord(content_type), "multipart/form-data")) {
    const std::string boundary = HeaderParameter(content_type, "boundary");
    // Multipart without a boundary cannot be split and stays on the URL-encoded path.
    if (!boundary.empty()) {
      m_multipart = true;
      m_scanner.SetBoundary(boundary);
    }
  }
}

void CHttpBodyReader::Feed(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    if (m_multipart) {
      FeedMultipart(byte);
    } else {
      FeedUrl(byte);
    }
  }
}

void CHttpBodyReader::Finish() {
  // "&" completes a field, so the extra one delivers "b=2" of "a=1&b=2".
  if (!m_multipart) FeedUrl('&');
}

void CHttpBodyReader::FeedUrl(uint8_t byte) {
  if (m_url.Feed(byte) && !m_url.Name().empty()) m_sink(m_url.Name(), m_url.Value());
}

void CHttpBodyReader::FeedMultipart(uint8_t byte) {
  switch (m_scanner.Scan(byte)) {
    case CMultipartScanner::kData: PartByte(byte); break;
    case CMultipartScanner::kFlush:
      // Held bytes are replayed in order, as if they had arrived as data.
      for (uint8_t held : m_scanner.Pending()) PartByte(held);
      break;
    case CMultipartScanner::kPartEnd:
    case CMultipartScanner::kBodyEnd:
      // Ends the old part before the flag changes: at the first boundary no part is open, so
      // nothing is delivered. After the closing one the flag is false and trailing bytes are
      // dropped.
      EndPart();
      m_in_part = !m_scanner.Closing();
      break;
    default: break;
  }
}

void CHttpBodyReader::PartByte(uint8_t byte) {
  if (!m_in_part) return;  // the preamble
  if (m_in_part_data) {
    m_field_data.push_back(static_cast<char>(byte));
    return;
  }
  if (!m_part_header.Feed(byte)) return;
  // An empty name is the blank line that ends the part's headers.
  if (m_part_header.Name().empty()) {
    m_in_part_data = true;
  } else if (EqualsNoCase(m_part_header.Name(), "Content-Disposition")) {
    m_field_name = HeaderParameter(m_part_header.Value(), "name");
  }
}

void CHttpBodyReader::EndPart() {
  if (m_in_part && m_in_part_data && !m_field_name.empty()) m_sink(m_field_name, m_field_data);
  m_part_header.Reset();
  m_in_part_data = false;
  m_field_name.clear();
  m_field_data.clear();
}
