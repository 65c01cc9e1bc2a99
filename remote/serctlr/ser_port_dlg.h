// The serial port dialog: edits a working copy of the application's port
// registry (ser_port_reg.h) as a list of rows, each with the entry's name, a
// speed pop-up (2400 to 230400 bit/s) and a device pop-up (a no-device item,
// then the ports the serial port list has, in its order). A speed or device
// that no item shows selects the first item but stays as stored until
// another one is chosen. Add appends a default entry (no name, no device,
// 9600) and selects it; Remove removes the selected rows; Remove is enabled
// only while a row is selected. Nothing changes before OK; the caller then
// takes Registry().
// Texts: 'CST#' "SERPORTDLG": 0 the title, 1 OK, 2 Cancel, 3 Remove, 4 Add,
// 5-7 the column labels (name, speed, device); "SERPORTCELL": 0 the
// no-device item. Layouts: "SERPORTDLG" panes 1 OK, 2 Cancel, 3 Remove, 4
// Add, 5-7 the labels, 8 the scrolled list; "SERPORTCELL" panes 1 the name,
// 2 the speed, 3 the device, 4 the separator.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "remote/serctlr/ser_port_reg.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

inline constexpr std::array<uint32_t, 8> kSerPortSpeeds{2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

class CSerPortCell final : public CCellFrame {
 public:
  explicit CSerPortCell(CCellListPane* list);
  ~CSerPortCell() override;

  LEditText& Name() noexcept { return m_name; }
  LPopupList& Speed() noexcept { return m_speed; }
  LPopupList& Device() noexcept { return m_device; }

 private:
  LEditText m_name;
  LPopupList m_speed;
  LPopupList m_device;
  CSeparatorPane m_separator;
};

class CSerPortListPane final : public CCellListPane {
 public:
  CSerPortListPane(LHandler* owner, LPane* parent, CSerPortReg& registry);
  ~CSerPortListPane() override;

  // The rows again from the registry.
  void Reload();
  std::vector<int32_t> SelectedRows() const;

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  CSerPortReg& m_registry;
  std::vector<std::string> m_devices;  // the serial ports listed when the dialog opened
  LStr m_no_device;
};

class CSerPortDlg : public LModalDialog {
 public:
  CSerPortDlg(LHandler* owner, LPane* parent);
  ~CSerPortDlg() override;

  const CSerPortReg& Registry() const noexcept { return m_registry; }
  CSerPortListPane& List() noexcept { return m_list; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& RemoveButton() noexcept { return m_remove; }
  void Add();
  void Remove();

  LMessage Handle(const LMessage& in) override;

 protected:
  // The column labels go over the left edges of the cells' controls.
  void AfterEngine(LLayoutScript& engine) override;

 private:
  void UpdateRemove();

  CSerPortReg m_registry;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LStdButton m_remove;
  LStdButton m_add;
  std::array<LTextPane, 3> m_labels;
  LScrollFrame m_scroll;
  CSerPortListPane m_list;
};
