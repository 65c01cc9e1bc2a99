/*
 * Gives each text format a step that looks at a whole file and answers whether it took the text.
 * The file steps load the stream into a string through one shared path and hand it to the text
 * steps, which run the format's reader. Loading starts from the head of the stream each time, so
 * an earlier step may leave the position anywhere. The answers pass through unchanged, including
 * the Cancel of the USITT dialog.
 */
#include "console/exchange/scene_import.h"

#include "console/dialogs/uascii_load_opt_dlg.h"
#include "console/exchange/cms_text.h"
#include "console/exchange/jascii_reader.h"
#include "console/exchange/scene_table.h"
#include "console/exchange/usitt_reader.h"
#include "console/persist/scene_file.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/last_used.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/files/stream.h"
#include "foundation/text/encoding_readers.h"

namespace {

constexpr int kTaken = kSceneFileConverted;
constexpr int kNotTaken = kSceneFileUnread;

// Runs `read` on the file's text; a file that cannot be read, or is too
// long, is no exchange text.
template <typename Read>
int ReadFileText(LStrm& stream, SSceneFileData& data, Read&& read) {
  std::string text;
  // The set is tested first, so without one to fill the stream is not read at all.
  if (!data.scenes || !ReadExchangeText(stream, text)) return kNotTaken;
  return read(text, *data.scenes);
}

}  // namespace

bool ReadExchangeText(LStrm& stream, std::string& text) {
  text.clear();
  stream.SetPos(0);
  LStrmCharSrc source(stream);  // past a byte-order mark
  char buffer[16384];
  for (;;) {
    const size_t got = source.Read(buffer, sizeof buffer);
    // The error is tested before the short-read test below, as a failed read could otherwise pass
    // for the end of the text. The size is tested before the append, so exactly 64 MiB is accepted
    // and `text` never grows past it.
    if (stream.Error() != 0 || text.size() + got > kMaxExchangeText) return false;
    text.append(buffer, got);
    // A short read means the end; a text that just fills the buffer takes one more read, which
    // gets 0 bytes.
    if (got < sizeof buffer) return true;
  }
}

int ReadJAsciiSceneText(const std::string& text, CSceneSet& fresh) {
  LCharSrc src(text.data(), text.size());
  return ReadJAscii(src, nullptr, fresh) ? kTaken : kNotTaken;
}

int ReadUAsciiSceneText(const std::string& text, CSceneSet& fresh, LHandler* handler) {
  SUAsciiScan scan;
  // The probe uses up its own source; the real reading below starts again with a new one.
  LCharSrc probe(text.data(), text.size());
  if (!ProbeUAscii(probe, scan)) return kNotTaken;
  CUAsciiLoadOptions options;
  // Declared outside the block below because options may point to it until the request is sent.
  CPatchConvReq patch;
  if (scan.OffersChoice()) {
    CUAsciiLoadOptDlg dialog(handler, dynamic_cast<LPane*>(handler));
    dialog.Prepare(scan, IsModuleKindOffered(kModuleKindPatch));
    // Leaves before ReadUAscii, so `fresh` is untouched.
    if (!dialog.Run()) return kExchangeCancelled;
    options = dialog.Options();
    if (dialog.ReadPatch()) options.patch = &patch;
  }
  LCharSrc src(text.data(), text.size());
  ReadUAscii(src, nullptr, fresh, options);
  // The request follows the reading, which gets the patch through options. Without a handler
  // nothing is sent, and the scenes are still taken.
  if (options.patch && handler) {
    patch.requester = dynamic_cast<CModule*>(handler);
    patch.mode = CPatchConvReq::kPut;
    SendPatchConvReq(patch, handler->Parent());
  }
  return kTaken;
}

int ReadCmsSceneText(const std::string& text, CSceneSet& fresh, const SLastUsedValues* last) {
  const SLastUsedValues defaults;
  LCharSrc src(text.data(), text.size());
  // Only kRead counts as taken; other results let the chain try its next step.
  return ReadSceneSetCsv(src, nullptr, fresh, last ? *last : defaults) == CmsRead::kRead ? kTaken : kNotTaken;
}

int ReadCsvSceneText(const std::string& text, CSceneSet& fresh) {
  LCharSrc src(text.data(), text.size());
  return ReadConsoleCsv(src, nullptr, fresh) ? kTaken : kNotTaken;
}

int ReadJAsciiSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext&) {
  return ReadFileText(stream, data, [](const std::string& text, CSceneSet& fresh) {
    return ReadJAsciiSceneText(text, fresh);
  });
}

int ReadUAsciiSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context) {
  // Capturing by reference is enough, because ReadFileText calls the lambda before it returns.
  return ReadFileText(stream, data, [&context](const std::string& text, CSceneSet& fresh) {
    return ReadUAsciiSceneText(text, fresh, context.handler);
  });
}

int ReadCmsSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context) {
  return ReadFileText(stream, data, [&context](const std::string& text, CSceneSet& fresh) {
    return ReadCmsSceneText(text, fresh, context.last);
  });
}

int ReadCsvSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext&) {
  return ReadFileText(stream, data, [](const std::string& text, CSceneSet& fresh) {
    return ReadCsvSceneText(text, fresh);
  });
}
