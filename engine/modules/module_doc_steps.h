// The document steps of module windows with one document file: the window
// keeps the file (empty: untitled) and its kind keeps the folder the panels
// last used; these steps read and update both.
// TitleName is the file's name without its extension ("Front.dma" ->
// "Front"; a name that is all extension, ".dma", is kept whole), the title
// of kinds that drop it. Taking a file also makes its folder the kind's
// remembered folder; the empty location (untitled) leaves that folder as it
// was.
// The Open and Save panels of every kind start by one rule: at the document
// file, or at the folder the kind's panels last used while the window is
// untitled, or in the user's documents folder when there is neither. They
// offer the file types of a string list resource (file_type_list.h); the
// Save panel proposes the untitled name while there is no file.
// CModuleDocSteps gathers these into the document commands every module
// window with a document file runs the same way: Open, Save, Save As, the
// question whether to go on with unsaved changes, and a file handed over
// from outside. The window gives what is its own: the panels' type lists,
// the untitled name, its kind's remembered folder, how its title names the
// file, and its reader and writer.
// - Title: the document name is the file's name ("Front.dma"); kinds whose
//   title drops the extension say so (kWithoutExtension).
// - Save: with a file, writes it; untitled, or when the write fails, Save As.
// - Save As: the Save panel (start as above); a written file becomes the
//   document's; a failed write is told with the file's name
//   (FileSaveErrorText) and keeps the old file and the document's name as
//   they were.
// - Going on with unsaved changes (before Open, closing, a file handed
//   over): the save question names the module and the document ("Colors
//   #1-gels"); Save runs Save, so a document with a file is written there
//   without a panel; Cancel, or a save that did not happen, stops.
// - Open and a file handed over: once the user may go on, the reader reads
//   the file; a file read as the document becomes the document's file; any
//   file read empties the window's undo history (Undo and Redo start
//   disabled); a file not read is told with its name and the reason (past
//   the kind's size limit, missing, no document of the kind).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/records/read_faults.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/lstr.h"

class CModuleWin;

namespace module_doc {

// Where the Open and Save panels start: `doc_file`, else `folder`, else
// the user's documents folder.
LStr PanelStart(const LStr& doc_file, const LStr& folder);
// The document name the title shows for `location`.
std::string TitleName(const LStr& location);
// Whether Save must ask for a location: no file, or a location with no
// file name.
bool IsUntitled(const LStr& doc_file);
// The Open panel with the types of `types`; the chosen location, empty
// when the panel was cancelled.
LStr ChooseToOpen(const LResKey& types, const LStr& doc_file, const LStr& folder);
// The Save panel with the types of `types`, proposing `untitled` while
// there is no file; the chosen location, empty when cancelled.
LStr ChooseToSave(const LResKey& types, const LStr& doc_file, const LStr& folder, std::string_view untitled);
// `text` in a message dialog with OK alone, in front of `window`.
void ShowMessage(CModuleWin& window, std::string_view text);

}  // namespace module_doc

// How a kind's title names its document file.
enum class CModuleDocTitle : uint8_t {
  kFileName,          // "Chaser #1-chase.dmc"
  kWithoutExtension,  // "Patch #1-rig" (TitleName)
};

// What is a kind's own in its document steps.
struct SModuleDocKind {
  const char* open_types = "";          // string list of the Open panel's types
  const char* save_types = "";          // string list of the Save panel's formats
  std::string_view untitled;            // the name of a document without a file ("untitled.dma")
  LStr* folder = nullptr;               // the kind's remembered folder (may be null: none kept)
  CModuleDocTitle title = CModuleDocTitle::kFileName;
  uint64_t size_limit = 0;              // the largest file the reader takes, named when it refuses one (0: none)
  bool remembers_file = false;          // `folder` keeps the last document itself, not its folder
};

// What the reader made of a file.
enum class CModuleDocRead : uint8_t {
  kNotRead,   // not a document of the kind, or unreadable: nothing changed
  kDocument,  // read as the document: the file becomes the document's
  kFileSettled,  // read; the reader settled the file itself (kept it, took it, or made the document untitled)
};

class CModuleDocSteps {
 public:
  using Reader = std::function<CModuleDocRead(const LStr& location)>;
  // Writes the whole document to the file; true when it was written (the
  // writer clears the window's modified flag).
  using Writer = std::function<bool(const LStr& location)>;
  using Modified = std::function<bool()>;

  CModuleDocSteps(CModuleWin& window, const SModuleDocKind& kind, Modified modified, Reader reader, Writer writer);

  const LStr& File() const noexcept { return m_file; }
  bool IsUntitled() const { return module_doc::IsUntitled(m_file); }
  // The document's name in questions and pages: the file's name, or the
  // untitled name.
  std::string Title() const;
  // Makes `location` the document's file (empty: untitled): the title
  // follows it and the kind remembers its folder.
  void SetFile(const LStr& location);

  // The question before the document is given up (CSaveChangesDialog's
  // `question`): true when the caller may go on.
  bool AskToGoOn(uint32_t question);
  // The reader over `location`; a document read becomes the document's file.
  CModuleDocRead Read(const LStr& location);
  // Read, and a file not read told as Open tells it; true when it was read.
  bool ReadOrTell(const LStr& location);
  // Open: the question, the Open panel, then Read. False when nothing was read.
  bool Open();
  bool Save();
  bool SaveAs();
  // Save As without the panel: writes `location` and makes it the
  // document's file; a failed write is told and changes nothing.
  bool SaveTo(const LStr& location);
  // A file handed over that the kind takes (the caller has checked its
  // kind): the question, then Read. True when the file was read.
  bool TakeHandedFile(const LStr& location);
  // Makes the folder of `location` (or `location` itself, for a kind that
  // remembers its last document) the kind's remembered folder: for a file
  // read or written that does not become the document's file.
  void RememberFolderOf(const LStr& location);

  // Where the file messages go: a message box in front of the window unless
  // a window gives its own (tests read the text there).
  std::function<void(std::string_view text)> tell;
  // Told after the document's file changed (SetFile), for windows whose
  // document name says more than the file's name.
  std::function<void()> file_taken;
  // Told when Open's chosen file or a file handed over was not read: the
  // message naming the file and the reason (FileOpenErrorText with the
  // kind's size limit) unless a window gives its own; a window whose reader
  // says why itself gives one that does nothing.
  std::function<void(const LStr& location)> open_failed;
  // Why the reader refused the file it last refused, for the message above
  // (not a document of this kind, damaged at a byte); unless given, the
  // fault the chunk reader found in the last file read, if any.
  std::function<LReadRefusal()> refusal;
  // The Open panel, for a kind whose panel holds more than the types
  // (module_doc::ChooseToOpen unless given): the chosen location, empty
  // when cancelled. `start` is where the panels start (module_doc::PanelStart).
  std::function<LStr(const LStr& start)> choose_to_open;
  // The Save panel likewise (module_doc::ChooseToSave unless given): the
  // location the writer is to write, empty when nothing more is to be done.
  std::function<LStr(const LStr& start)> choose_to_save;

  // The messages as the steps tell them, for a window's own paths.
  void TellOpenFailed(const LStr& location);
  void TellWriteFailed(const LStr& location);

 private:
  void Tell(std::string_view text);
  void OpenFailed(const LStr& location);
  LStr PanelStart() const;

  CModuleWin& m_window;
  SModuleDocKind m_kind;
  Modified m_modified;
  Reader m_reader;
  Writer m_writer;
  LStr m_file;
  LReadRefusal m_read_refusal;  // why the last file read was refused, as far as the chunk reader knows
};
