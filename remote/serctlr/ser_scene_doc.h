// The serial controller's scenes and their document: named blocks of command
// text, sent line by line with a hold after each line (ser_engine.h), kept in
// list order together with the output they go to (a serial-port entry's
// name, "OSC", "Script" or none), the line end sent on a serial line and
// whether backslash escapes are decoded.
// Chunk forms (tags and numbers big-endian, texts NUL-terminated with line
// ends written as LF, read as UTF-8 or else as Mac OS Roman):
//   scene    ZOZO 'SCSN' { NAME text, CMND text, PARM f32 hold u16 link }
//   document ZOZO 'QVSC' { PARM u16 eol, port text, u16 escapes,
//                          LIST 'SCSS' { scene ... } }
// The document chunk is the whole '.dsc' file and a part of the module state;
// the scene chunk is the clipboard and drag item 'SCSN'. Readers walk the
// nested chunks, skip unknown ones, take only the first 'SCSS' list and keep
// a field that is missing at its current (or default) value.
// Listeners hear (kind, index) after a change: 0 a scene was inserted at
// index, 1 the scene at index was removed, 2 it changed, 3 the port was set.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

class LChunkReader;
class LChunkWriter;
class LStrm;

inline constexpr uint32_t kSerZozo = 0x5A4F5A4F;      // 'ZOZO'
inline constexpr uint32_t kSerDocType = 0x51565343;   // 'QVSC'
inline constexpr uint32_t kSerSceneType = 0x5343534E;  // 'SCSN', also the clipboard item type
inline constexpr uint32_t kSerListType = 0x53435353;  // 'SCSS'

// The port texts that are no serial-port entry.
inline constexpr std::string_view kSerPortOsc = "OSC";
inline constexpr std::string_view kSerPortScript = "Script";

struct CSerScene {
  LStr name;     // what the cue sheet runs the scene by
  LStr command;  // one or more lines; CR, LF, CR LF and LF CR end a line
  float hold = 0.0f;  // seconds after each line
  bool link = false;  // run the next scene of the list right after this one

  friend bool operator==(const CSerScene&, const CSerScene&) = default;
};

// Line ends on a serial line.
enum : uint32_t { kSerEolCr = 0, kSerEolLf = 1, kSerEolCrLf = 2 };
// The bytes a line end sends: CR, LF or CR LF; any other stored value sends CR.
std::string_view SerEolBytes(uint32_t eol) noexcept;

class CSerScnDoc {
 public:
  enum Change : uint32_t { kInserted = 0, kRemoved = 1, kChanged = 2, kPortChanged = 3 };
  using Listener = void (*)(void* context, uint32_t kind, uint32_t index);
  // How many scenes a document holds at most (a clipboard or file beyond it
  // stops there).
  static constexpr uint32_t kMaxScenes = 1u << 16;

  CSerScnDoc() = default;
  CSerScnDoc(const CSerScnDoc&) = delete;
  CSerScnDoc& operator=(const CSerScnDoc&) = delete;

  // The hold a new scene starts with (the application's last hold).
  static float& LastHold() noexcept;

  uint32_t Count() const noexcept { return static_cast<uint32_t>(m_scenes.size()); }
  // Null past the end.
  const CSerScene* Scene(uint32_t index) const noexcept;
  bool IsDirty() const noexcept { return m_dirty; }
  void SetDirty(bool dirty) noexcept { m_dirty = dirty; }
  const LStr& Port() const noexcept { return m_port; }
  uint32_t Eol() const noexcept { return m_eol; }
  bool Escapes() const noexcept { return m_escapes; }

  // A default scene at min(index, count); its position, or -1 when the
  // document is full.
  int32_t InsertNew(uint32_t index);
  void Remove(uint32_t index);
  void Clear();
  // Takes the scene out at `from` and puts it at to - 1 when from < to, else
  // at to (a gap index, as a drop gives it).
  void Move(uint32_t from, uint32_t to);
  void SetName(uint32_t index, std::string_view name);
  void SetCommand(uint32_t index, std::string_view command);
  void SetHold(uint32_t index, float hold);
  void SetLink(uint32_t index, bool link);
  // All four fields; notifies even when nothing differs.
  void SetScene(uint32_t index, const CSerScene& scene);
  // Notifies kind 3 even when the text is the same (the engine reopens).
  void SetPort(std::string_view port);
  void SetEol(uint32_t eol);
  void SetEscapes(bool escapes);
  // Takes the port, line end, escapes and scenes of `other` through the
  // operations above (listeners hear each removal and insertion).
  void ReplaceWith(const CSerScnDoc& other);

  void AddListener(void* context, Listener listener);
  void RemoveListener(void* context, Listener listener);

  // Chunks. The scene item as a top chunk of `stream` (clipboard, drag).
  static void WriteScene(LStrm& stream, const CSerScene& scene);
  // True when the stream holds a 'ZOZO'/'SCSN' chunk; `scene` then has
  // what it held over the default scene.
  static bool ReadScene(LStrm& stream, CSerScene& scene);
  // The body of an open document chunk, after its type word.
  void WriteDocBody(LChunkWriter& chunk) const;
  // Reads a body into this document: the scenes are replaced, a field the
  // body lacks keeps this document's value. Read into a scratch document
  // first, so listeners see the old scenes removed and the new ones inserted.
  void ReadDocBody(LChunkReader& chunk);
  // The whole document chunk.
  void WriteDocFile(LStrm& stream) const;
  // True when the top chunk is 'ZOZO' of type 'QVSC'; only then is this
  // document changed, and never half: the body is read into a scratch
  // document first.
  bool ReadDocFile(LStrm& stream);

 private:
  void Notify(uint32_t kind, uint32_t index);
  static void ReadSceneBody(LChunkReader& chunk, CSerScene& scene);
  void ReadBodyHere(LChunkReader& chunk);

  std::vector<std::unique_ptr<CSerScene>> m_scenes;
  LStr m_port;
  uint32_t m_eol = kSerEolCr;
  bool m_escapes = false;
  bool m_dirty = false;
  struct SListener {
    void* context;
    Listener callback;
  };
  std::vector<SListener> m_listeners;
};
