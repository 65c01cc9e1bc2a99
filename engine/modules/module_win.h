// Module windows: every module of the system is one object that is at once
// the module (CModule, what the module manager and the cue sheet talk to)
// and its window (CModuleWin, a window frame of kind 1 with its own menus).
// The base gives every kind the same title, close command, saved place on
// screen, preference keys and document chunks; kinds override what they need.
// Title: the display name the manager gives ("Monitor #1"), or, once the
// module has a document, the display name, "-" and the document name with no
// blanks added ("Monitor #1-show.dms"). Every change of the document name is
// told to the module manager, which keeps it for the cue sheet's targets.
// Close: "LStdCmd_Close" (and the window's close box) send "LFrame_Close" to
// the frame's owner, the module manager, which asks CanClose and removes the
// module; the window never closes itself.
// Place: each kind keeps one saved rectangle, where the window last was;
// every move of the window stores its content rectangle there.
// 'DMUI' chunk: four signed 16-bit big-endian integers, the left, top, right
// and bottom of the window's content rectangle on the screen; only the low
// 16 bits of each are written, and they read back sign-extended. A 'DMUI'
// with fewer than four values leaves the window where it is.
// Preference key "wpos": the content rectangle as four integers.
// Recovery copy: when the application is stopped by a signal while a
// module's document holds changes not saved, WriteRecoveryCopy writes the
// document whole, in its own file form, to "Recovered <display name><the
// document's extension>" in the folder given (the preferences folder),
// replacing the copy an earlier signal wrote, and logs where it went.
// Kinds with a document say whether it holds unsaved changes, which
// extension its files take and how it is written; the others have nothing
// to recover.
// Family group key "lastplace": a kind's saved rectangle as four integers,
// written and read by the kind's group pair (module_kinds.h).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "foundation/runtime/message.h"
#include "foundation/text/lstr.h"
#include "ui/frames/frame.h"
#include "ui/geometry/rect.h"

class LChunkReader;
class LChunkWriter;
class LPrefNode;
class LStrm;

inline constexpr std::string_view kModuleWinPosKey = "wpos";
inline constexpr std::string_view kModuleLastPlaceKey = "lastplace";
// The title of the save-changes question a module asks.
inline constexpr std::string_view kSaveChangesTitle = "Quorvane";

// The module interface.
class CModule {
 public:
  explicit CModule(LPane* window_parent) noexcept : m_window_parent(window_parent) {}
  virtual ~CModule() = default;
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  // The window the module's window belongs to (the Flow chart), or null.
  LPane* WindowParent() const noexcept { return m_window_parent; }

  // Offers a document (its location text); true when the module took it.
  virtual bool TakeFile(const LStr& location);
  // An operation sent by the cue sheet.
  virtual void RunOp(std::string_view operation);
  // Whether the module may close now (modules with unsaved changes ask).
  virtual bool CanClose();

 private:
  LPane* const m_window_parent;
};

class CModuleWin : public CModule, public LFrame {
 public:
  // `manager` is the frame's owner and handler parent; `window_parent` the
  // window the module's window belongs to (null before the Flow chart
  // exists); `look` the kind-1 window description with the kind's style
  // and menus; `saved_place` the kind's saved rectangle (may be null).
  CModuleWin(LHandler* manager, LPane* window_parent, const LWindowSpec& look, CLRect* saved_place);
  ~CModuleWin() override;

  // Stores the display name and updates the title. Kinds that care about
  // their key name, name or suffix override it and call the base.
  virtual void SetModuleName(std::string_view display_name, std::string_view key_name, std::string_view name,
                             uint32_t suffix);
  // The module's number among the modules of its kind, from 1, as the
  // module manager counts it (CModuleMgr::KindNumber); 0 until it is told.
  // Whatever keys a page or a stored choice to one module of a kind uses
  // it, never the suffix of the module's name. Kinds that key something by
  // it override this and call the base.
  virtual void SetKindNumber(uint32_t number);
  uint32_t KindNumber() const noexcept { return m_kind_number; }
  void SetDocName(std::string_view doc_name);
  const LStr& ModuleName() const noexcept { return m_module_name; }
  const LStr& DocName() const noexcept { return m_doc_name; }
  const LStr& ComposedTitle() const noexcept { return m_title; }

  // The frame takes `rect` as its bounds; then, when the saved rectangle is
  // a real one, the window goes there, kept clear of the other windows'
  // corners. The saved rectangle keeps the value it had before the call.
  void PlaceWindow(const CLRect& rect);
  // A window that PlaceWindow left at its kind's first place (no saved one)
  // moves where it covers no other shown window, wholly on the screen
  // (PlacedBeside); once, for a module the user has just added.
  void PlaceBesideOthers();
  // A kind's saved rectangle as "lastplace" in its family group; reading a
  // missing or short value leaves the rectangle as it was.
  static void WriteLastPlace(LPrefNode& group, const CLRect& place);
  static void ReadLastPlace(LPrefNode& group, CLRect& place);

  virtual void WriteKeys(LPrefNode& node);
  virtual void ReadKeys(LPrefNode& node);
  // Writes a 'DMUI' chunk nested in `parent`; kinds write theirs after it.
  virtual void WriteChunk(LChunkWriter& parent);
  // Reads the next chunk inside `parent`: a 'DMUI' with four values moves
  // and sizes the window; anything else changes nothing.
  virtual void ReadChunk(LChunkReader& parent);
  // The part of ReadChunk that takes one chunk already opened: kinds that
  // walk the nested chunks themselves hand it what they do not know.
  void ReadBaseChunk(LChunkReader& chunk);

  // Brings the window to the front and asks, in a dialog over it, whether
  // the changes of the module's document `doc_name` are to be saved before
  // `question` happens (CSaveChangesDialog's questions: 1 before closing),
  // in a dialog titled with the application's name. The question names the
  // module as well as the document (SaveQuestionName), so that questions of
  // several modules with untitled documents tell which one asks.
  // Answers 1 save, 0 cancel, 2 don't save.
  virtual uint32_t AskSaveChanges(std::string_view doc_name, uint32_t question);
  // The display name, "-" and the document's name, as the title composes
  // them ("Colors #1-untitled"); either alone when the other is empty.
  std::string SaveQuestionName(std::string_view doc_name) const;

  // The module's document (see the header comment): whether it holds
  // changes not saved, the extension of its files (".dms"), and the whole
  // document written in its file form. The base has no document.
  virtual bool HasUnsavedDocument() const;
  virtual std::string_view DocumentExtension() const;
  virtual void WriteDocument(LStrm& stream);
  // Writes the recovery copy of an unsaved document into `folder` and logs
  // its path (or that it could not be written). False when nothing was
  // written: no unsaved document, or the write failed.
  bool WriteRecoveryCopy(const LStr& folder);
  // The recovery copy's file name: "Recovered " and the display name with
  // every "/" made "-", then the document's extension.
  std::string RecoveryFileName() const;

  LMessage Handle(const LMessage& in) override;

 protected:
  void UpdateTitle();
  // Moves and sizes the window to a content rectangle on the screen, within
  // the frame's limits.
  void MoveTo(const CLRect& content);

 private:
  CLRect* const m_saved_place;
  bool m_at_first_place = false;  // PlaceWindow found no saved place
  uint32_t m_kind_number = 0;
  LStr m_module_name;
  LStr m_doc_name;
  LStr m_title;
};

// Whether a module window follows the user's resizing or keeps the size its
// layout gives it.
enum class CModuleWinSizing : uint32_t { kResizable, kFixed };

// The look of a module window with menus of its own: kind 1, titled,
// closable and miniaturizable on the normal level, resizable unless `sizing`
// says kFixed, with the menu bar resource `menu_bar` whose commands go to
// `manager`. The Flow chart's window takes the same look.
LWindowSpec ModuleWindowSpec(LHandler* manager, const LResKey& menu_bar,
                             CModuleWinSizing sizing = CModuleWinSizing::kResizable);

// A kind's one saved rectangle and its family group pair ("lastplace"):
// `class CKindWin : public CModuleWin, public CModulePlace<CKindWin>`.
// Kinds outside a family leave the pair unused.
template <class Kind>
class CModulePlace {
 public:
  // Where every window of the kind last was.
  static CLRect& SavedPlace() noexcept {
    static CLRect place;
    return place;
  }
  static void SaveLastSettings(LPrefNode& group) { CModuleWin::WriteLastPlace(group, SavedPlace()); }
  static void LoadLastSettings(LPrefNode& group) { CModuleWin::ReadLastPlace(group, SavedPlace()); }
};
