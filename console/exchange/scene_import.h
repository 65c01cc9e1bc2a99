// The exchange texts' steps of the scene-file open chain
// (console/persist/scene_file.h), tried in this order after the native
// document, each on the whole file and into a fresh scene set: a JASCII cue
// file, a USITT ASCII cue file, the fixed-width scene text ("cms", at most
// one field of the wrong width) and the CSV table. Each answers 2 when it
// took the text, else 0.
// A USITT file that leaves a choice (several kinds of lists, a page past 1,
// or a patch) runs the load options dialog first; its Cancel answers -1,
// which ends the chain with nothing read. A patch read on the user's wish
// goes to the Patch bay after the console ("CPatchConv_Req", mode put, sent
// to the console's parent handler; create set when the file reset the
// patch). The patch choice is offered only while a Patch bay can be made.
// Files past 64 MiB are no exchange text.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CSceneSet;
class LHandler;
class LStrm;
struct SLastUsedValues;
struct SSceneFileContext;
struct SSceneFileData;

inline constexpr int kExchangeCancelled = -1;
inline constexpr uint64_t kMaxExchangeText = uint64_t{64} << 20;

// The stream's bytes from its start, without a byte-order mark; false when
// they cannot be read or pass the limit.
bool ReadExchangeText(LStrm& stream, std::string& text);

int ReadJAsciiSceneText(const std::string& text, CSceneSet& fresh);
// `handler` is the console window: owner of the dialog, sender of the patch.
int ReadUAsciiSceneText(const std::string& text, CSceneSet& fresh, LHandler* handler);
// New scenes take their times from `last` (the defaults without).
int ReadCmsSceneText(const std::string& text, CSceneSet& fresh, const SLastUsedValues* last);
int ReadCsvSceneText(const std::string& text, CSceneSet& fresh);

// The same as readers of the chain.
int ReadJAsciiSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context);
int ReadUAsciiSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context);
int ReadCmsSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context);
int ReadCsvSceneFile(LStrm& stream, SSceneFileData& data, const SSceneFileContext& context);
