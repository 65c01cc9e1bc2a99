// The HTTP/1.1 server of the web remote: a listening TCP port, its
// connections (each a CHttpConnection engine fed from its CBsdTCPPort), and
// the form server's site: Basic authentication against one password, pages
// from the providers that HTTP modules register, form posts handed to the
// handler registered for their path, the redirect of "/" to "/index.html",
// and a built-in page (status 200) for any path no provider serves.
// Limits against hostile and slow clients, beside the per-connection ones of
// CHttpConnection: at most kMaxConnections at once and kMaxPerClient from one
// client address. When all are open, a newcomer closes a connection still
// waiting for its request head (see PickToClose); when none is, it gets "503
// Service Unavailable." and is closed, as is a client past its own limit.
// Connections past a deadline are closed, and their descriptors freed, at the
// worker's next look (every kSweepMs while any deadline runs).
// Authorisation: a client address that once gave the password is let in
// without credentials for the server's life; an empty password lets everyone
// in; the user name is not checked. The server never logs.
// Threads: requests, pages and posts run on the worker under its work lock
// (providers and post handlers are called there); connections arrive and go
// on the main thread; every public call may come from any thread and takes
// the work lock.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/tcp_port.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/http/http_connection.h"

class CHttpServer : public LHandler {
 public:
  static constexpr uint32_t kMaxConnections = 64;
  static constexpr uint32_t kMaxPerClient = 16;
  static constexpr uint32_t kSweepMs = 250;
  static constexpr uint16_t kDefaultPort = 51005;

  CHttpServer(LHandler* parent, LAsyncHost* host, CHttpSite& site);
  ~CHttpServer() override;

  // 0 listening, 2 failed, 3 the port is in use (CTCPPort::Open); listening
  // already on `port` changes nothing.
  int Start(uint16_t port);
  void Stop();
  bool IsListening() const;
  // The port listened on, -1 when not listening.
  int32_t Port() const;

  // Tests: open connections, refused ones still being answered included, and
  // the most bytes any connection held at once.
  size_t ConnectionCount() const;
  size_t PeakBufferBytes() const;
  uint64_t BytesReceived() const;

  LMessage Handle(const LMessage& in) override;

 private:
  struct Connection {
    Connection(CHttpSite& site, uint32_t local, uint32_t peer, uint32_t now) : engine(site, local, peer, now) {}
    std::unique_ptr<CTCPPort> port;
    CHttpConnection engine;
    bool receiving = false;
    bool sending = false;
    bool refused = false;
    bool dead = false;  // closed on the worker, deleted on the main thread
  };

  void Accept();
  Connection* Find(const LHandler* port);
  void Pump(Connection& connection);
  // The connection still waiting for its request head that a newcomer closes
  // to make room, or null; `held` counts the open connections by client
  // address. One of the address that holds the most (a crowd from a few
  // addresses never pushes a lone client out), passing over one whose bytes
  // have arrived but wait for the worker to read them (no slow client: a
  // crowd of newcomers on a loaded machine could otherwise close it with its
  // request unread), the oldest of equals.
  Connection* PickToClose(const std::map<uint32_t, uint32_t>& held);
  void Kill(Connection& connection);
  void Sweep();
  void ArmSweep();
  void Reap();

  LAsyncHost* const m_host;
  CHttpSite& m_site;
  CBsdTCPPort m_listener;
  int32_t m_port = -1;
  std::list<std::unique_ptr<Connection>> m_connections;  // oldest first
  LAsyncTimer m_sweep;
  LAsyncEvent m_reap;
  size_t m_peak_buffer_bytes = 0;
  uint64_t m_bytes_received = 0;
};

// The site of the web remote, with its server.
class CFormServer final : public CHttpSite {
 public:
  // Serves `target` when it can: the body and optional header lines.
  using PageProvider =
      std::function<bool(const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string* headers)>;
  using FieldHandler = std::function<void(std::string_view name, std::string_view value)>;
  static constexpr std::string_view kHtmlHeaders =
      "Content-Type: text/html;\r\nCache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n";

  CFormServer(LHandler* parent, LAsyncHost* host);
  ~CFormServer() override;

  CHttpServer& Server() noexcept { return m_server; }
  // The password clients must give (empty: none).
  void SetPassword(std::string_view password);

  // Registrations answer an id for their removal; after a removal returns the
  // callback is never called again.
  uint32_t AddPageProvider(PageProvider provider);
  void RemovePageProvider(uint32_t id);
  uint32_t AddPostHandler(std::string_view path, FieldHandler handler);
  void RemovePostHandler(uint32_t id);

  // The page for paths nobody serves: "Not Found.", the product name, its
  // version and build date. Texts: 'CST#' "FORMSVR": 0 "Not Found.", 1 the
  // version row's label, 2 the build date row's label, 3 the product name
  // (read when the server is made; missing ones keep their English text).
  const std::string& BuiltInPage() const noexcept { return m_built_in_page; }

  uint8_t GetPage(const SHttpClient& client, const SHttpTarget& target, std::unique_ptr<CHttpBody>* body,
                  std::string* headers) override;
  uint8_t NewPostReader(const SHttpClient& client, std::string_view url, std::string_view content_type,
                        std::unique_ptr<CHttpBodyReader>* reader, std::string* headers) override;
  int32_t ListenPort() const override { return m_server.Port(); }

 private:
  // False with the challenge in `headers`.
  bool Authorised(const SHttpClient& client, std::string* headers);

  LAsyncHost* const m_host;
  CHttpServer m_server;
  std::string m_password;
  std::set<uint32_t> m_authorised;
  uint32_t m_next_id = 1;
  std::vector<std::pair<uint32_t, PageProvider>> m_providers;
  struct PostHandler {
    uint32_t id;
    std::string path;
    FieldHandler handler;
  };
  std::vector<PostHandler> m_post_handlers;
  std::string m_built_in_page;
};
