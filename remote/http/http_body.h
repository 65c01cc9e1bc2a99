// Bodies of the HTTP server: response bodies (bytes held in memory, or a file
// streamed in blocks of up to 16 KiB with unknown length, so pages of any size
// are sent chunked without being held) and the readers of POST bodies that
// turn URL-encoded or multipart/form-data bodies into (name, value) fields.
// A multipart body (RFC 7578) is split by CMultipartScanner; each part's
// header lines give its field name (Content-Disposition's "name") and the
// part's data is the value. A part without a name is dropped.
// One thread at a time (the worker, for the server).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "remote/http/http_request.h"
#include "remote/http/multipart_scanner.h"

class CHttpBody {
 public:
  virtual ~CHttpBody() = default;
  // Bytes in all, -1 when unknown.
  virtual int64_t Length() const = 0;
  // The next block (valid until the next call): its length, 0 at the end,
  // negative when nothing is ready yet.
  virtual int32_t NextBlock(const uint8_t** block) = 0;
};

class CHttpMemBody final : public CHttpBody {
 public:
  CHttpMemBody() = default;
  explicit CHttpMemBody(std::string text) : m_bytes(std::move(text)) {}
  std::string& Bytes() noexcept { return m_bytes; }
  int64_t Length() const override { return static_cast<int64_t>(m_bytes.size()); }
  int32_t NextBlock(const uint8_t** block) override;

 private:
  std::string m_bytes;
  size_t m_sent = 0;
};

class CHttpFileBody final : public CHttpBody {
 public:
  static constexpr size_t kBlockBytes = 16384;

  // Null when the file cannot be opened for reading.
  static std::unique_ptr<CHttpFileBody> Open(const std::string& path);
  ~CHttpFileBody() override;
  int64_t Length() const override { return -1; }
  int32_t NextBlock(const uint8_t** block) override;

 private:
  explicit CHttpFileBody(int fd) : m_fd(fd) {}
  int m_fd;
  std::vector<uint8_t> m_block = std::vector<uint8_t>(kBlockBytes);
};

// Receives each posted field.
using HttpFieldSink = std::function<void(std::string_view name, std::string_view value)>;

class CHttpBodyReader {
 public:
  // URL-encoded, or multipart when the content type is multipart/form-data
  // with a boundary parameter.
  CHttpBodyReader(std::string_view content_type, HttpFieldSink sink);
  void Feed(std::span<const uint8_t> bytes);
  // The body is complete: the last URL-encoded field is delivered.
  void Finish();

 private:
  void FeedUrl(uint8_t byte);
  void FeedMultipart(uint8_t byte);
  void PartByte(uint8_t byte);
  void EndPart();

  HttpFieldSink m_sink;
  bool m_multipart = false;
  CUrlFormDecoder m_url;
  CMultipartScanner m_scanner;
  CHttpHeaderTokenizer m_part_header;
  bool m_in_part = false;       // past the first boundary line
  bool m_in_part_data = false;  // past the part's blank line
  std::string m_field_name;
  std::string m_field_data;
};
