/*
 * Builds an effect from a stored record, choosing between the record's own text and a library file
 * of the same name. Resolve parses the stored text first, then looks up and parses the library
 * text when asked to, and compares the two results. ReadLibraryEffect and ParseEffect report
 * failure by false and null, so either source can drop out without stopping the other.
 */
#include "equipment/effects/eq_effect_ref.h"

#include <string>

#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_effect_desc.h"
#include "equipment/model/eq_effect.h"
#include "foundation/files/file_ops.h"
#include "foundation/files/whole_file.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/text/brace_text.h"

std::unique_ptr<CEqEffect> ParseEffect(const LStr& name, const LStr& text) {
  LNodeTree tree;
  if (!ParseDefinitionText(text.View(), tree)) return nullptr;
  return std::make_unique<CEqEffect>(name, text, std::make_unique<CEqEffectDesc>(tree));
}

LStr EffectsLibraryFolder() { return GetSharedSupportPath("Effects"); }

bool ReadLibraryEffect(const LStr& folder, std::string_view name, LStr& text) {
  // Neither an empty name nor one with a NUL byte can be a file name, so no search is made.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  LStr found;
  if (!FindFileInTree(folder, name, found)) return false;
  std::string bytes;
  if (!ReadWholeText(found, kMaxEffectFileBytes, bytes)) return false;
  text = LStr(bytes);
  return true;
}

std::unique_ptr<CEqEffect> CEqEffectRef::Resolve(bool use_library) const {
  // The folder is looked up just when the library is to be used.
  return Resolve(use_library, use_library ? EffectsLibraryFolder() : LStr());
}

std::unique_ptr<CEqEffect> CEqEffectRef::Resolve(bool use_library, const LStr& library_folder) const {
  std::unique_ptr<CEqEffect> result = ParseEffect(name, text);
  if (use_library) {
    LStr library_text;
    std::unique_ptr<CEqEffect> library;
    if (ReadLibraryEffect(library_folder, name.View(), library_text)) library = ParseEffect(name, library_text);
    if (library && !result) {
      result = std::move(library);
    } else if (library && result) {
      const size_t stored_count = result->ParamCount();
      const size_t library_count = library->ParamCount();
      // With 3 parameters against 4 the library wins. At 4 each the script lengths decide, and
      // equal lengths keep the stored effect.
      const bool library_wins =
          library_count > stored_count ||
          (library_count == stored_count && result->Desc().Calc().Length() < library->Desc().Calc().Length());
      if (library_wins) result = std::move(library);
    }
  }
  if (result) {
    // Set after the choice, because the parsed effects are made from name and text alone and the
    // winner may come from the library.
    result->SetActive(active);
    result->SetInstruments(instruments);
  }
  return result;
}
