// The Recorder's time editor: maps a source range of the recording onto a
// destination range (stretching or squeezing it), and either moves the rest
// of the recording with the range's end or keeps it in place, squeezed or
// stretched over a settle time (sequencing/recorder/rec_edit.h).
// Each range has a start, an end and a length, all time fields at rate 30:
// when the start moves past the end the end follows, when the end moves
// before the start the start follows, a changed length moves the end, and
// otherwise the length is end - start. Take buttons: source start and end
// take the position, destination start and end take the source's start and
// end, the destination length takes the source's length.
// Layout and strings "RECTMEDF": 0 the apply button, 1 source, 2
// destination, 3 start, 4 end, 5 length, 6 the keep-the-rest box, 7 the
// settle time. The apply button says "CPlomRecTmEdF_Apply" to the owner;
// Edit() gives the edit the fields describe.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "cuesheet/timecode/time_edit.h"
#include "foundation/containers/handle.h"
#include "foundation/graphics/image.h"
#include "foundation/res/str_list_res.h"
#include "sequencing/recorder/rec_edit.h"
#include "ui/controls/state_button.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_check.h"
#include "ui/frames/layout_frame.h"
#include "ui/panes/text_pane.h"

QV_EVENT(CPlomRecTmEdF_Apply);

inline constexpr char kRecTimeEditorName[] = "RECTMEDF";

class CPlomRecTmEdF : public CLayoutFrame {
 public:
  static constexpr uint32_t kTimeRate = 30;

  // `parent` is also the owner; `position` gives the window's position (ms).
  CPlomRecTmEdF(LPane* parent, std::function<int64_t()> position);
  ~CPlomRecTmEdF() override;

  // The edit the fields describe.
  SRecTimeEdit Edit();

  // One range's three fields; which one the user just changed.
  enum class EField : uint32_t { kStart, kEnd, kLength };
  struct SRange {
    CTimeEdit* start;
    CTimeEdit* end;
    CTimeEdit* length;
  };
  // Brings a range's fields back in agreement after `changed` changed.
  static void Recalc(const SRange& range, EField changed);

  LStdButton& ApplyButton() noexcept { return m_apply; }
  CTimeEdit& SourceStart() noexcept { return m_source_start; }
  CTimeEdit& SourceEnd() noexcept { return m_source_end; }
  CTimeEdit& SourceLength() noexcept { return m_source_length; }
  CTimeEdit& DestStart() noexcept { return m_dest_start; }
  CTimeEdit& DestEnd() noexcept { return m_dest_end; }
  CTimeEdit& DestLength() noexcept { return m_dest_length; }
  CStateButton& TakeSourceStart() noexcept { return m_take_source_start; }
  CStateButton& TakeSourceEnd() noexcept { return m_take_source_end; }
  CStateButton& TakeDestStart() noexcept { return m_take_dest_start; }
  CStateButton& TakeDestEnd() noexcept { return m_take_dest_end; }
  CStateButton& TakeDestLength() noexcept { return m_take_dest_length; }
  LStdCheck& KeepBox() noexcept { return m_keep; }
  CTimeEdit& Settle() noexcept { return m_settle; }

  LMessage Handle(const LMessage& in) override;

 private:
  SRange Source() noexcept { return {&m_source_start, &m_source_end, &m_source_length}; }
  SRange Dest() noexcept { return {&m_dest_start, &m_dest_end, &m_dest_length}; }
  // The range and the field a time field belongs to; false for none.
  bool FieldOf(const LHandler* origin, SRange& range, EField& field) noexcept;
  bool Take(const LHandler* origin);

  std::function<int64_t()> m_position;
  LStrListResRef m_texts;
  LHandle<LImage> m_take_picture;
  // In layout order (panes 1 to 20).
  LStdButton m_apply;
  LTextPane m_start_label;
  LTextPane m_end_label;
  LTextPane m_length_label;
  LTextPane m_source_label;
  CTimeEdit m_source_start;
  CStateButton m_take_source_start;
  CTimeEdit m_source_end;
  CStateButton m_take_source_end;
  CTimeEdit m_source_length;
  LTextPane m_dest_label;
  CTimeEdit m_dest_start;
  CStateButton m_take_dest_start;
  CTimeEdit m_dest_end;
  CStateButton m_take_dest_end;
  CTimeEdit m_dest_length;
  CStateButton m_take_dest_length;
  LStdCheck m_keep;
  LTextPane m_settle_label;
  CTimeEdit m_settle;
};
