// The document steps of a module window with one document file, shared by
// the kinds whose document is named after its file (the Attenuator, the
// Patch bay): the window keeps the file (empty: untitled) and its kind keeps
// the folder the panels last used; these steps read and update both.
// The title's document name is the file's name without its extension
// ("Front.dma" -> "Front"; a name that is all extension, ".dma", is kept
// whole). Taking a file also makes its folder the kind's remembered folder;
// the empty location (untitled) leaves that folder as it was.
// The Open and Save panels offer the file types of a string list resource
// (file_type_list.h) and start at the document file, or at the remembered
// folder while the window is untitled, or in the user's documents folder
// when there is neither; the Save panel proposes the untitled name while
// there is no file.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "foundation/res/res_chain.h"
#include "foundation/text/lstr.h"

class CModuleWin;

namespace module_doc {

// The document name the title shows for `location`.
std::string TitleName(const LStr& location);
// Makes `location` the window's document file `doc_file`: the title follows
// its name, and `folder` (the kind's remembered folder) its folder.
void TakeFile(CModuleWin& window, LStr& doc_file, LStr& folder, const LStr& location);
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
