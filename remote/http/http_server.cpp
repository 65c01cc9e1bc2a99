/*
 * Accepts TCP connections, carries bytes between each port and its HTTP engine, and answers
 * requests from registered page providers and post handlers. Port messages enter through Handle,
 * which tells the connection's engine what was read or sent and calls Pump to run it and start the
 * next transfers. Closing takes two steps: Kill closes the port and marks the connection dead, and
 * Reap deletes it later. The host's lock guards the shared lists and counters; Start and the
 * destructor call Stop while holding it, so it has to nest.
 */
#include "remote/http/http_server.h"

#include <algorithm>
#include <utility>

#include "foundation/res/res_chain.h"
#include "foundation/res/str_list_res.h"
#include "remote/http/build_info.h"

CHttpServer::CHttpServer(LHandler* parent, LAsyncHost* host, CHttpSite& site)
    : LHandler(parent), m_host(host), m_site(site), m_listener(this, host), m_sweep(this, host), m_reap(this, host) {}

CHttpServer::~CHttpServer() {
  LHostLock lock(*m_host);
  m_sweep.Stop();
  Stop();
  for (auto& connection : m_connections) connection->port->Close();
  m_connections.clear();
}

int CHttpServer::Start(uint16_t port) {
  LHostLock lock(*m_host);
  // m_port holds the port really bound, not the one asked for. After Start(0) has bound, say,
  // 40001, Start(40001) changes nothing, while Start(0) closes the listener and binds afresh.
  if (m_port == port && m_listener.IsOpen()) return 0;
  // The old listener goes first, so a failed Open leaves the server not listening, with m_port at
  // -1, rather than still on the old port.
  Stop();
  const int result = m_listener.Open(port, kMaxConnections, 0);
  if (result == 0) m_port = m_listener.LocalPort();
  return result;
}

void CHttpServer::Stop() {
  LHostLock lock(*m_host);
  // Set before the listener closes, because Handle reopens a listener that closes while m_port is
  // 0 or more. Open connections are left running.
  m_port = -1;
  m_listener.Close();
}

bool CHttpServer::IsListening() const {
  LHostLock lock(*m_host);
  return m_port >= 0 && m_listener.IsOpen();
}

int32_t CHttpServer::Port() const {
  LHostLock lock(*m_host);
  return m_listener.IsOpen() ? m_port : -1;
}

size_t CHttpServer::ConnectionCount() const {
  LHostLock lock(*m_host);
  return static_cast<size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                           [](const auto& c) { return !c->dead; }));
}

size_t CHttpServer::PeakBufferBytes() const {
  LHostLock lock(*m_host);
  return m_peak_buffer_bytes;
}

uint64_t CHttpServer::BytesReceived() const {
  LHostLock lock(*m_host);
  return m_bytes_received;
}

// Gives null for a dead connection too, so Handle drops messages still arriving from a killed
// port.
CHttpServer::Connection* CHttpServer::Find(const LHandler* port) {
  for (auto& connection : m_connections)
    if (connection->port.get() == port) return connection->dead ? nullptr : connection.get();
  return nullptr;
}

void CHttpServer::Accept() {
  LHostLock lock(*m_host);
  std::unique_ptr<CTCPPort> port;
  if (m_listener.Accept(this, &port, 0) != 0 || !port) return;
  const uint32_t peer = port->GetPeerAddr().IPv4Address();
  uint32_t open = 0;
  std::map<uint32_t, uint32_t> held;  // open connections by client address
  for (const auto& c : m_connections) {
    // Refused connections only wait for their answer to go out and take no place from served ones,
    // so the list can grow past kMaxConnections.
    if (c->dead || c->refused) continue;
    ++open;
    ++held[c->engine.PeerIPv4()];
  }
  const uint32_t from_peer = held[peer];
  const uint32_t now = m_host->Now();
  auto connection = std::make_unique<Connection>(m_site, port->GetLocalAddr().IPv4Address(), peer, now);
  connection->port = std::move(port);
  // With 15 open a client gets its 16th; with 16 it is refused. Tested before the total, so a
  // client past its own limit never costs another its connection.
  bool refuse = from_peer >= kMaxPerClient;
  if (!refuse && open >= kMaxConnections) {
    if (Connection* slow = PickToClose(held)) {
      Kill(*slow);
    } else {
      refuse = true;
    }
  }
  if (refuse) {
    connection->refused = true;
    connection->engine.Refuse(now);
  }
  // Appending keeps the list oldest first, which PickToClose relies on. It comes before Pump
  // because ArmSweep, called there, finds deadlines by walking the list.
  m_connections.push_back(std::move(connection));
  Pump(*m_connections.back());
}

// Ranks compare the count first and the unread flag second. If one client holds 3 and another 1,
// the order is {3, true}, {3, false}, {1, true}: bytes waiting unread spare a connection only
// against others of equal count.
CHttpServer::Connection* CHttpServer::PickToClose(const std::map<uint32_t, uint32_t>& held) {
  Connection* pick = nullptr;
  std::pair<uint32_t, bool> pick_rank;  // connections its client holds, no bytes waiting unread
  for (const auto& c : m_connections) {  // oldest first: the oldest of equals goes
    if (c->dead || c->refused || !c->engine.ReadingHead()) continue;
    const std::pair<uint32_t, bool> rank{held.at(c->engine.PeerIPv4()), c->port->Unread() == 0};
    if (!pick || rank > pick_rank) {
      pick = c.get();
      pick_rank = rank;
    }
  }
  return pick;
}

void CHttpServer::Pump(Connection& connection) {
  if (connection.dead) return;
  const uint32_t now = m_host->Now();
  connection.engine.Run(now);
  if (connection.engine.TakeShutdown()) connection.port->ShutdownSend();
  if (connection.refused && connection.engine.Lingering()) {
    // A refused client is not read at all: it goes once its answer is out,
    // so a crowd of refused ones never holds descriptors.
    Kill(connection);
    return;
  }
  // The flag stays up until CTCPPort_Sent arrives and OutputSent is called, so the same output is
  // not handed to the port twice. The receiving flag below works the same way for reads.
  if (!connection.sending) {
    const std::span<const uint8_t> output = connection.engine.Output();
    if (!output.empty() && connection.port->CanSend()) {
      connection.sending = true;
      connection.port->Send(output);
    }
  }
  if (!connection.receiving) {
    const std::span<uint8_t> room = connection.engine.InputRoom();
    if (!room.empty() && connection.port->CanReceive()) {
      connection.receiving = true;
      connection.port->Receive(room);
    }
  }
  m_peak_buffer_bytes = std::max(m_peak_buffer_bytes, connection.engine.BufferBytes());
  ArmSweep();
}

// Only marks the connection, because callers may still be using the list: Sweep is walking it. A
// second call does nothing, so the reap is posted once for each connection.
void CHttpServer::Kill(Connection& connection) {
  if (connection.dead) return;
  connection.dead = true;
  connection.port->Close();  // the descriptor goes now; the object on the main thread
  m_reap.Post();
}

// Keeps one timer going while some live connection has a deadline, and none otherwise. The value
// of `due` is not used: a deadline that passes just after one look is noticed at the next, about
// 250 ms later.
void CHttpServer::ArmSweep() {
  if (m_sweep.IsWaiting()) return;
  for (const auto& c : m_connections) {
    uint32_t due = 0;
    if (!c->dead && c->engine.NextDeadline(&due)) {
      m_sweep.Start(kSweepMs);
      return;
    }
  }
}

void CHttpServer::Sweep() {
  const uint32_t now = m_host->Now();
  for (auto& c : m_connections)
    if (!c->dead && c->engine.Expired(now)) Kill(*c);
  ArmSweep();
}

// Pointers to dead connections are invalid after this. The note posted by Kill may arrive when
// Handle has already reaped; the call then finds nothing to remove.
void CHttpServer::Reap() {
  LHostLock lock(*m_host);
  m_connections.remove_if([](const auto& c) { return c->dead; });
}

LMessage CHttpServer::Handle(const LMessage& in) {
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_sweep) {
    Sweep();
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_reap) {
    Reap();
    return LMessage::Empty();
  }
  if (in.Is(CTCPPort_Request) && in.Origin() == &m_listener) {
    Accept();
    return LMessage::Empty();
  }
  // Has to be tested before the general CTCPPort_Close below, where Find would not know the
  // listener.
  if (in.Is(CTCPPort_Close) && in.Origin() == &m_listener) {
    LHostLock lock(*m_host);
    if (m_port >= 0) m_listener.Open(static_cast<uint16_t>(m_port), kMaxConnections, 0);
    return LMessage::Empty();
  }
  if (in.Is(CTCPPort_Read) || in.Is(CTCPPort_Sent) || in.Is(CTCPPort_Close)) {
    LHostLock lock(*m_host);
    Connection* connection = Find(in.Origin());
    if (!connection) return LMessage::Empty();
    // Reap deletes the connection, so it must not be touched afterwards and Pump is skipped.
    if (in.Is(CTCPPort_Close)) {  // main thread: the client went
      Kill(*connection);
      Reap();
      return LMessage::Empty();
    }
    if (in.Is(CTCPPort_Read)) {
      connection->receiving = false;
      m_bytes_received += connection->port->ReceivedLength();
      connection->engine.Received(connection->port->ReceivedLength(), m_host->Now());
    } else {
      connection->sending = false;
      connection->engine.OutputSent(m_host->Now());
    }
    Pump(*connection);
    return LMessage::Empty();
  }
  if (in.Is(LHandler_Destructing)) return LMessage::Empty();
  return LHandler::Handle(in);
}

// ---- CFormServer ------------------------------------------------------------

namespace {

std::string MakeBuiltInPage() {
  LStrListResRef texts;
  texts.Open(LResKey("FORMSVR"), nullptr, kResTypeStrings);
  auto text = [&texts](uint32_t index, std::string_view fallback) {
    const LStr found = texts.GetString(index);
    return found.IsEmpty() ? std::string(fallback) : found.ToString();
  };
  const std::string product = text(3, "Quorvane");
  return "<!DOCTYPE html>\n<html>\n<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         "<meta http-equiv=\"Cache-Control\" content=\"no-cache, no-store, must-revalidate\">\n"
         "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n"
         "<title>" + product + "</title>\n</head>\n<body>\n"
         "<p>" + text(0, "Not Found.") + "</p>\n<h1>" + product + "</h1>\n"
         "<table border=\"1\">\n<tr><td>" + text(1, "Version") + "</td><td>" + HttpVersionText() +
         "</td></tr>\n<tr><td>" + text(2, "Build Date") + "</td><td>" + kHttpBuildDateText +
         "</td></tr>\n</table>\n</body>\n</html>\n";
}

}  // namespace

// The server gets *this before the members declared after it exist; its constructor only keeps the
// reference, and the listener is not opened before Start.
CFormServer::CFormServer(LHandler* parent, LAsyncHost* host)
    : m_host(host), m_server(parent, host, *this), m_built_in_page(MakeBuiltInPage()) {}

CFormServer::~CFormServer() = default;

void CFormServer::SetPassword(std::string_view password) {
  LHostLock lock(*m_host);
  m_password.assign(password);
}

uint32_t CFormServer::AddPageProvider(PageProvider provider) {
  LHostLock lock(*m_host);
  // Page providers and post handlers draw from one counter that starts at 1, which leaves 0 free
  // to mean no registration, as CHttpWin uses it.
  const uint32_t id = m_next_id++;
  m_providers.emplace_back(id, std::move(provider));
  return id;
}

void CFormServer::RemovePageProvider(uint32_t id) {
  LHostLock lock(*m_host);
  std::erase_if(m_providers, [id](const auto& p) { return p.first == id; });
}

uint32_t CFormServer::AddPostHandler(std::string_view path, FieldHandler handler) {
  LHostLock lock(*m_host);
  const uint32_t id = m_next_id++;
  m_post_handlers.push_back({id, std::string(path), std::move(handler)});
  return id;
}

void CFormServer::RemovePostHandler(uint32_t id) {
  LHostLock lock(*m_host);
  std::erase_if(m_post_handlers, [id](const PostHandler& h) { return h.id == id; });
}

bool CFormServer::Authorised(const SHttpClient& client, std::string* headers) {
  // While the password is empty nobody is remembered, so a password set later is asked of those
  // clients too.
  if (m_authorised.count(client.peer_ipv4) > 0 || m_password.empty()) return true;
  if (client.password == m_password) {
    m_authorised.insert(client.peer_ipv4);
    return true;
  }
  headers->assign("WWW-Authenticate: Basic realm=\"Quorvane\"\r\n");
  return false;
}

uint8_t CFormServer::GetPage(const SHttpClient& client, const SHttpTarget& target,
                             std::unique_ptr<CHttpBody>* body, std::string* headers) {
  if (!Authorised(client, headers)) return kHttpUnauthorized;
  for (auto& [id, provider] : m_providers) {
    // Fresh for each provider, so header lines written by one that then declines are lost.
    std::string provided_headers;
    if (!provider(target, body, &provided_headers)) continue;
    if (provided_headers.empty()) {
      // A dot counts only in the last segment: "/1/a.b/page" has its dot at 4 and its last slash
      // at 6, so no extension, while "/1/A.HTM" gives "htm" and the HTML headers. Other extensions
      // leave the headers empty.
      const size_t dot = target.path.rfind('.');
      const size_t slash = target.path.rfind('/');
      std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                  ? std::string()
                                  : target.path.substr(dot + 1);
      for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (extension == "html" || extension == "htm") provided_headers = kHtmlHeaders;
    }
    headers->assign(provided_headers);
    return kHttpOk;
  }
  *body = std::make_unique<CHttpMemBody>(m_built_in_page);
  headers->clear();
  return kHttpOk;
}

uint8_t CFormServer::NewPostReader(const SHttpClient& client, std::string_view url,
                                   std::string_view content_type, std::unique_ptr<CHttpBodyReader>* reader,
                                   std::string* headers) {
  auto handler = std::find_if(m_post_handlers.begin(), m_post_handlers.end(),
                              [url](const PostHandler& h) { return h.path == url; });
  if (handler == m_post_handlers.end()) return kHttpNotFound;
  if (!Authorised(client, headers)) return kHttpUnauthorized;
  // The id is kept, not the iterator, since adding or removing handlers can move the vector's
  // elements.
  const uint32_t id = handler->id;
  // The handler is looked up again for each field: one removed meanwhile
  // hears nothing more.
  *reader = std::make_unique<CHttpBodyReader>(content_type, [this, id](std::string_view name, std::string_view value) {
    for (PostHandler& h : m_post_handlers)
      if (h.id == id) h.handler(name, value);
  });
  return kHttpOk;
}
