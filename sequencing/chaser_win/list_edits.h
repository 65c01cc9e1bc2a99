// The edit commands the Chaser's chase list and step list share: Copy puts
// the list's copy payload on the clipboard, Cut is Copy then the removal of
// the selected rows (only when the copy landed), Delete removes exactly the
// selected rows; the Edit menu offers Copy, Cut and Delete while a row is
// selected and Paste while the list can take what the clipboard holds. Each
// list says what its rows carry, how they go and how a paste lands.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/runtime/scrap.h"

class LListPane;
class LMenuBar;
class LMenuItem;

class CChsListEdits {
 public:
  CChsListEdits(const CChsListEdits&) = delete;
  CChsListEdits& operator=(const CChsListEdits&) = delete;

  // The copy payload of the selection; null without a selection.
  virtual LHandle<LScrapData> CopyPayload() const = 0;
  // True when the clipboard then offers the list's type.
  bool Copy();
  void Cut();
  void DeleteSelected();
  // The number of rows pasted.
  virtual uint32_t Paste() = 0;

 protected:
  // `type` names the clipboard entry the rows travel in; the actions name
  // the undo steps of a cut and of a delete.
  CChsListEdits(std::string_view type, uint32_t cut_action, uint32_t delete_action) noexcept
      : m_type(type), m_cut_action(cut_action), m_delete_action(delete_action) {}
  virtual ~CChsListEdits() = default;

  virtual bool HasSelection() const = 0;
  // Whether a paste may land now (the clipboard's type aside).
  virtual bool CanPaste() const { return true; }
  // Removes exactly the selected rows as one undo step named by `action`.
  virtual void RemoveSelected(uint32_t action) = 0;

  // The menu bar's ready pass: the four commands as the list allows them.
  void ReadyEditCommands(LMenuBar& bar) const;
  // A chosen menu item: true when it was one of the four.
  bool DoEditCommand(const LMenuItem& item);

 private:
  std::string_view m_type;
  uint32_t m_cut_action;
  uint32_t m_delete_action;
};

// The selected rows of a one-column list, ascending.
std::vector<uint32_t> SelectedListRows(const LListPane& list);
