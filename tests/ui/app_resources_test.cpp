// The resources the application ships, as the build packed them: every
// layout runs and compiles, and every name the code asks for is there.
// Code that asks for a resource, or for a name defined in one, adds it to
// the tables below.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/link_list.h"
#include "foundation/four_cc.h"
#include "foundation/log.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/key_texts.h"
#include "foundation/text/text_stream.h"
#include "ui/buttons/drop_down_cmd_btn.h"
#include "ui/buttons/opener.h"
#include "ui/dialogs/app_icon.h"
#include "ui/layout/layout_calc.h"
#include "ui/layout/layout_script.h"
#include "ui/layout/std_layout.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace app_resources_test {

namespace {

// Each 'LAYO' the code opens: how many lines it has, and the names (variables
// or macros of line 0 in the direct evaluator, globals or functions in the
// compiled one) that layouts and their hosts read from it. A layout kept
// live only ever runs compiled, so its names are looked up there alone.
struct LayoutNames {
  const char* resource;
  uint32_t lines;
  std::vector<const char*> names;
  bool live_only = false;
};

const LayoutNames kLayoutNames[] = {
    {kStdLayoutName,
     2,
     {"kItemHSpc", "kItemVSpc", "kStdSpc", "kGrpSpc", "spc", "nowrap", "PlaceSize", "PlaceTwoButton",
      "PlaceStdIcon", "PlaceTextBoxLTR", "GetStdIconR", "CalcStdIconR", "CalcTextBoxW", "CalcTextW",
      "CalcTwoButtonW", "CalcEditW", "CalcButtonW"}},
    {"CSIMPLEPROGRESSDIALOG", 3, {"msgchars"}},
    {"TESTWIN", 3, {}},
    {"RGLTRWIN", 3, {}},
    {"CSLWIN", 3, {"visMaster", "visCmdIn", "scene", "cols"}, true},
    {"CSLCTLFRM", 3, {}},
    {"CSLMASTER", 3, {}},
    {"QVDELAYWIN", 3, {}},
    {"QVHTTPWIN", 3, {}},
    {"QVHTTPSVRDLG", 3, {}},
    {"QVHTTPSVRF", 3, {"cw", "ch"}},
    {"QVOSCWIN", 3, {}},
    {"OSCSVRDLG", 3, {}},
    {"OSCPORTDLG", 3, {}},
    {"SERCTLRWIN", 3, {}, true},
    {"SERCTLRCELL", 3, {"grip", "namer"}, true},
    {"SCENECELL", 3, {}, true},
    {"SCENEFRM", 3, {}, true},
    {"SERPORTDLG", 3, {}, true},
    {"SERPORTCELL", 3, {}, true},
    {"QVMIDIWIN", 3, {}, true},
    {"QVMIDILIST", 3, {}, true},
    {"QVMIDICELL", 3, {}, true},
    {"CMACMIDIINPUTDIALOG", 3, {}},
    {"CMACMIDIOUTPUTDIALOG", 3, {}},
    {"QVNETWIN", 3, {}},
    {"QVNETPORTDLG", 3, {}},
    {"QVNETHOSTDLG", 3, {}},
    {"QVNETCONDLG", 3, {}},
    {"QVARTNETWIN", 3, {}},
    {"QVSACNWIN", 3, {}},
    {"NETOUTREPDLG", 3, {}},
    {"MRGWIN", 3, {}},
    {"MRGCELL", 3, {}, true},
    {"RDMVWWIN", 3, {}},
    {"SCNSELSENDDLG", 3, {}},
    {"CSAVECHANGESDIALOG", 3, {}},
    {"CNAMINGDIALOG", 3, {}},
    {"CMENUKEYDLG", 3, {}},
    {"ABOUT", 3, {}},
    {"SIGPARAMDLG", 3, {}},
    {"SELREPDLG", 3, {}},
    {"CVIEWPREFSDLG", 3, {}},
    {"CVPFONTCELL", 3, {}},
    {"FLWCWIN", 3, {"cols"}},
    {"FLWCELL", 3, {}},
    {"FLWCCELL", 3, {}},
    {"MONWIN", 3, {"cols", "rows", "Lw", "Lh", "PREF"}, true},
    {"MONSTATF", 3, {"cw", "ch"}},
    {"MONDTLF", 3, {}, true},
    {"MONDTLCELL", 3, {}, true},
    {"MONGRPCELL", 3, {"cols"}, true},
    {"CSLCELL", 3, {"sepfade"}, true},
    {"CSLSEPF", 3, {}},
    {"CSLFDRF", 3, {"sldh"}, true},
    {"CSLHCELL", 3, {}, true},
    {"CROSSFRM", 3, {"visSubx", "udl", "ddl", "ufl", "dfl", "wtl", "edl", "edpn", "uftmed", "ddtmed"}},
    {"SMAUTOAPP", 3, {}},
    {"CSLEDITDLG", 3, {}},
    {"CSLCHANDLG", 3, {}},
    {"CSLBAKTMDLG", 3, {}},
    {"CSLCHSDLG", 3, {}},
    {"SCENENUMDLG", 3, {}},
    {"SCNINISETDLG", 3, {}},
    {"ASKSCNEXTRADLG", 3, {}},
    {"CSLHLTRUNSCNDLG", 3, {}},
    {"CJASCIIOPTDLG", 3, {}},
    {"UASCIILOADOPTDLG", 3, {}},
    // The Equipment module window.
    {"EQPWIN", 3, {"scenemode"}, true},
    // Equipment strips, merge and time-parameter windows.
    {"EQMRGWIN", 3, {"cells", "rowh"}},
    {"EQMRGCELL", 3, {}, true},
    {"EQPTMWIN", 3, {"cells", "rowh"}},
    {"EQPTMCELL", 3, {}, true},
    {"EQUNITCELL", 3, {"nums", "names"}, true},
    {"EQINSTCELL", 3, {}, true},
    // Equipment scene list, step grid, LFO row and effect list.
    {"EQSCNCELL", 3, {}, true},
    {"EQENVCELL", 3, {}, true},
    {"EQENVHCELL", 3, {}, true},
    {"EQLFOCELL", 3, {}, true},
    {"EQLFOHCELL", 3, {}, true},
    {"EQFXCELL", 3, {}, true},
    // Equipment motion editors and MIDI control.
    {"EQPADWIN", 3, {}},
    {"EQKCHASE", 3, {}},
    {"EQKLISSJ", 3, {}},
    {"EQMCTLWIN", 3, {}},
    {"EQMCCWIN", 3, {"cells", "rowh"}},
    // Equipment MIDI map rows and the Lissajous presets' entries.
    {"EQMCCCELL", 3, {}, true},
    {"LJP1T1", 3, {}, true},
    {"LJP1T2", 3, {}, true},
    {"LJP2T1", 3, {}, true},
    // Equipment scene commands' find window and dialogs.
    {"EQFINDWIN", 3, {}},
    {"EQKZERO", 3, {}},
    {"EQREVERSEPTDLG", 3, {}},
    {"EQSTEPINISETDLG", 3, {}},
    // Equipment instrument commands.
    {"EQNEWNUMDLG", 3, {}},
    // Equipment window frames.
    {"EQUNITF", 3, {}},
    {"EQSCNPRMF", 3, {}},
    {"EQSCNDATF", 3, {}},
    {"EQSCNEDTF", 3, {}},
    // The timecode control frame.
    {"TCCTLF", 3, {}},
    // The timecode readers and the sound input chooser.
    {"TCRCTLF", 3, {}},
    {"MTCRCTLF", 3, {}},
    {"CSOUNDINSEL", 3, {}},
    // Cue sheet MIDI controller and sequences windows.
    {"QVCSMCTLWIN", 3, {}},
    {"CSSEQWIN", 3, {}},
    {"CSSEQCELL", 3, {}, true},
    // Cue sheet target header, target grid and transport frame.
    {"CSTGTCELL", 3, {}, true},
    {"CSTCUCELL", 3, {}, true},
    {"QVCSCTLF", 3, {}},
    // The cue sheet's trigger-key assigner, step-control and scene import dialogs.
    {"CTRGKEYASNR", 3, {}},
    {"CSSTEPCTLDLG", 3, {}},
    {"CTRGKEYWIN", 3, {}},
    {"CSSCNIMPDLG", 3, {}},
    // The cue sheet's cue list and change-time dialog.
    {"CSCUECELL", 3, {"tmsy", "nums"}, true},
    {"CHGTMDLG", 3, {}},
    // The cue sheet window.
    {"QVCSWIN", 3, {"tmsy", "tgtcellw"}, true},
    // The Patch bay window.
    {"PBAYWIN", 3, {"cols", "tlst", "lext"}, true},
    // The Patch bay's pair-list and parallel views.
    {"PATCELL", 3, {"vwname"}, true},
    {"PBALTFRM", 3, {"tlst", "lext", "tinp", "tout"}, true},
    {"PATPARAIN", 3, {}, true},
    {"PATPARAOUT", 3, {"vwname"}, true},
    {"PBPRLFRM", 3, {"tlst", "lext"}, true},
    // The Patch bay's cable view: its frame and its jack cells.
    {"PBCBLFRM", 3, {"tlst", "lext", "cblvwt", "cblvwb"}, true},
    {"PBAYCELL", 3, {"side", "vwnamw", "vwnamh"}, true},
    // The Chaser window.
    {"CHSWIN", 3, {}},
    {"CHASECELL", 3, {}, true},
    {"CHSSPDDLG", 3, {}},
    // The Attenuator window.
    {"FDRWIN", 3, {"cols", "tmstrsl"}},
    // The Attenuator's fader and curve cells and its curve editor.
    {"FDRCELL", 3, {}, true},
    {"ATCRVCELL", 3, {}, true},
    {"ATCRVEDWIN", 3, {}},
    // The Blackout window and its two frames.
    {"BLKOWIN", 3, {}, true},
    {"BKOEVTF", 3, {"cw", "ch"}},
    {"BKOOUTF", 3, {"cw", "ch"}},
    // Switch
    {"QVSWWIN", 3, {}},
    {"QVSWSWF", 3, {}},
    {"QVSWSRCF", 3, {}},
    {"QVSWARNF", 3, {}},
    {"QVSWOSCF", 3, {}},
    // The Lookout window.
    {"LKOUTWIN", 3, {}, true},
    {"LKOUTCELL", 3, {}, true},
    {"FLDVWBLK", 3, {"CELLSH", "CELLSV", "cellw", "cellh", "CELLS", "PREF"}, true},
    // The Chaser's rate frames.
    {"CHSFXRTF", 3, {"cw", "ch"}},
    {"CHSRLRTF", 3, {"cw", "ch"}},
    // The Recorder window.
    {"RECWIN", 3, {}},
    // The Colors window and its rows.
    {"COLORSWIN", 3, {"rows"}, true},
    {"CEFRCELL", 3, {}, true},
    // The Recorder's editors: the window's places for them, the two editor
    // frames and the level field.
    {"RECWIN", 3, {"tmed", "lved"}},
    {"RECTMEDF", 3, {"cw", "ch"}},
    {"RECLVEDF", 3, {"cw", "ch"}},
    {"RECLEVED", 3, {"dchs", "pchs"}},
    // The Recorder's control frame.
    {"RECCTLF", 3, {}},
    // The field view's grid cell.
    {"FLDVWCELL", 3, {"vwnam", "vwich", "vwmtr"}, true},
};

// Each 'CST#' the code opens, how many strings it reads from it, and which
// of them may be empty (bit i for string i).
struct StringListNames {
  const char* resource;
  uint32_t strings;
  uint32_t may_be_empty = 0;
};

const StringListNames kStringLists[] = {
    {"CUNDOQ", 4},
    {"EQSCNSET", 20},
    {"MODTNAME", 24},
    {"CLENGTHYTASK", 2},
    {"TESTWIN", 6},
    {"CSLWIN", 24},
    {"RGLTRWIN", 3},
    {"QVDELAYWIN", 2},
    {"QVHTTPWIN", 2},
    {"QVHTTPSTAT", 4},
    {"QVHTTPSVRDLG", 6},
    {"FORMSVR", 4},
    {"QVOSCWIN", 13},
    {"QVOSCSTAT", 4},
    {"OSCSVRDLG", 4},
    {"OSCPORTDLG", 4},
    {"SERCTLRWIN", 14},
    {"SERCTLRSTAT", 7},
    {"SERCTLRLIST", 9},
    {"SERCTLRFFLT", 1},
    {"SERCTLRFFMT", 1},
    {"SERPORTDLG", 8},
    {"SERPORTCELL", 1},
    {"QVMIDIWIN", 24, 1u << 13 | 1u << 16 | 1u << 17},  // no open result 0, and two results unused
    {"QVMIDILIST", 6},
    {"QVMIDIFFLT", 1},
    {"QVMIDIFFMT", 1},
    {"CMACMIDIINPUTDIALOG", 6},
    {"CMACMIDIOUTPUTDIALOG", 6},
    {"QVNETWIN", 14},
    {"QVNETSTAT", 9, (1u << 5) | (1u << 6)},  // states 5 and 6 do not occur
    {"QVNETPORTDLG", 4},
    {"QVNETHOSTDLG", 4},
    {"QVNETCONDLG", 6},
    {"QVNETCONRCT", 1},
    {"QVARTNETWIN", 17},
    {"QVSACNWIN", 15},
    {"QVNETBASESTAT", 5},
    {"MRGWIN", 2},
    {"NETOUTREPDLG", 6},
    {"RDMVWWIN", 3},
    {"RDMVWCELL", 2},
    {"RDMVWUNKF", 1},
    {"RDMVWDMRF", 1},
    {"RDMVWRDMF", 14},
    {"RDMVWRDMMSGF", 1},
    {"RDMVWRDMMDBF", 1},
    {"RDMVWFFMT", 1},
    {"SCNSELSENDDLG", 5},
    {"CSIMPLEPROGRESSDIALOG", 2},
    {"MONSTATF", 2},
    {"TURNSTAT", 2},
    {"MONWIN", 1},
    {"MONDTLF", 3},
    {"CROSSFRM", 6},
    {"CSIMPLEMESSAGEDIALOG", 3},
    {"CFILEERRDIALOG", 9},
    {"NOHELP", 1},
    {"CSAVECHANGESDIALOG", 6},
    {"CNAMINGDIALOG", 4},
    {"CMENUKEYDLG", 4},
    {"CMENUKEYREG", 2},
    {"ABOUT", 7, 1u << 4},  // no web address of its own yet
    {"SIGINFODLG", 11},
    {"SIGPARAMDLG", 7},
    {"SELREPDLG", 8},
    {"SELSUIT", 6},
    {"SELFFLT", 2},
    {"SELFFMT", 1},
    {"CVIEWPREFSDLG", 1},
    {"CVPFONTLIST", 4},
    {"FLWCWIN", 3},
    {"FLWLIST", 3},
    {"FLWCLIST", 4},
    {"CSLHDR", 12},
    {"CSLMODES", 5},
    {"CSLLUNDO", 6},
    {"SCNLIST", 8},
    {"SCENEFRM", 12},
    {"SMAUTOAPP", 14},
    {"CSLEDITDLG", 10},
    {"CSLCHANDLG", 9},
    {"CSLBAKTMDLG", 4},
    {"CSLCHSDLG", 4},
    {"SCENENUMDLG", 4},
    {"SCNINISETDLG", 7},
    {"ASKSCNEXTRADLG", 5},
    {"CSLHLTRUNSCNDLG", 4},
    {"CONSOLEEXTRA", 1},
    {"CJASCIIOPTDLG", 22},
    {"UASCIILOADOPTDLG", 11},
    {"SCENEFFMT", 4},
    {"SCENEFFLT", 5},
    // The Equipment module window.
    {"EQPWIN", 23},
    {"EQWMSG", 4},
    {"EQPFFLT", 1},
    {"EQPFFMT", 1},
    // Equipment strips, merge and time-parameter windows.
    {"EQMRGWIN", 2},
    {"EQMRGCELL", 4},
    {"EQPTMWIN", 6},
    {"EQINSTLIST", 5},
    // Equipment scene list, step grid, LFO row and effect list.
    {"EQSCNLIST", 4},
    {"EQSCNDLIST", 1},
    {"EQENVLIST", 3},
    {"EQENVHCELL", 3},
    {"EQLFOHCELL", 7},
    {"EQFXLIST", 2},
    // Equipment motion editors and MIDI control.
    {"EQPADWIN", 1},
    {"EQKCHASE", 14},
    {"EQKLISSJ", 17},
    {"EQMCTLWIN", 7},
    {"EQMCCWIN", 4},
    // Equipment scene commands' undo steps, find window and dialogs.
    {"EQPCMDTXT", 11},
    {"EQFINDWIN", 3},
    {"EQKZERO", 6},
    {"EQREVERSEPTDLG", 9},
    {"EQSTEPINISETDLG", 6},
    // The equipment window's MIDI, pad and motion commands.
    {"EQPMOTTXT", 3},
    // Equipment instrument commands.
    {"EQNEWNUMDLG", 4},
    // Equipment window frames.
    {"EQPFRMTXT", 3},
    {"EQSCNEDTF", 10},
    // The timecode control frame.
    {"TCCTLF", 11},
    // The timecode readers and the sound input chooser.
    {"TCRCTLF", 7},
    {"MTCRCTLF", 4},
    {"CSOUNDINSEL", 6},
    // Cue sheet MIDI controller and sequences windows.
    {"QVCSMCTLWIN", 5},
    {"CSSEQWIN", 2},
    // Cue sheet target grid, operation list and transport frame.
    {"CSOPLIST", 1},
    {"CSTCULIST", 1},
    {"CSTOPLIST", 3},
    {"QVCSCTLF", 1},
    // The cue sheet's trigger-key assigner, step-control and scene import dialogs.
    {"CTRGKEYASNR", 9},
    {"CSSTEPCTLDLG", 6},
    {"CSSCNIMPDLG", 6},
    // The cue sheet's cue list (strings 4, 5 and 7 are not the list's) and change-time dialog.
    {"CSCUELIST", 9, 0xB0},
    // The captions of the cue list's columns.
    {"CSCUEHDR", 4},
    {"CHGTMDLG", 4},
    // The cue sheet window and its file types.
    {"QVCSWIN", 10},
    {"QVCSFFLT", 3},
    {"QVCSFFMT", 1},
    // The Patch bay: its undo steps, window texts and file types.
    {"PATCHSET", 9},
    {"PBAYWIN", 11},
    {"PBAYFFLT", 3},
    {"PBAYFFMT", 1},
    // The Patch bay's parallel view.
    {"PBPARASET", 7},
    // The Patch bay's cable view frame (its divide box).
    {"PBCBLFRM", 1},
    // The Chaser window, its chase rows and documents.
    {"CHSWIN", 11},
    {"CHASECELL", 10},
    {"CHASELIST", 11},
    {"CHSTPLIST", 4},
    {"CHASEFFLT", 1},
    {"CHASEFFMT", 1},
    {"CHSSPDDLG", 4},
    // The Attenuator: its curve set's undo steps, window texts and file types.
    {"ATCRVSET", 9},
    {"FDRWIN", 9},
    {"ATTENFFLT", 2},
    {"ATTENFFMT", 1},
    // The Attenuator's fader and curve lists and its curve editor.
    {"FDRLIST", 1},
    {"ATCRVLIST", 4},
    {"ATCRVEDWIN", 1},
    // The Blackout window.
    {"BLKOWIN", 12},
    // Switch
    {"QVSWWIN", 6},
    {"QVSWSRCF", 11},
    // The Lookout window.
    {"LKOUTWIN", 5},
    {"FLDVWFFLT", 1},
    {"FLDVWFFMT", 1},
    // The Recorder window and its file types.
    {"RECWIN", 12},
    {"RECFFLT", 1},
    {"RECFFMT", 1},
    // The Colors window.
    {"COLORSWIN", 10},
    {"COLORSFFLT", 2},
    {"COLORSFFMT", 1},
    // The Recorder's editors (strings 9 to 12 of the level editor are unused).
    {"RECTMEDF", 8},
    {"RECLVEDF", 14, 0x1E00},
    // The Recorder's control frame.
    {"RECCTLF", 1},
};

// The menu bars ('BNMT') the code builds, and the menus ('UNMT') it looks up
// by name in the application's bar.
const char* const kMenuBarNames[] = {"APP",    "FLOW", "MONITOR", "QVMIDIWIN", "QVNETWIN",
                                     "ARTNET", "SACN", "SERCTLR", "CONSOLE",
                                     // The Equipment module window.
                                     "EQPCMD",
                                     // The cue sheet window.
                                     "QVCSCMD",
                                     // The Patch bay window.
                                     "PBAYWIN",
                                     // The Chaser window.
                                     "CHASER",
                                     // The Attenuator window.
                                     "ATTENUATOR",
                                     // The Blackout window.
                                     "BLKOWIN",
                                     // The Lookout window.
                                     "LOOKOUT",
                                     // The Recorder window.
                                     "RECWIN",
                                     // The Colors window.
                                     "COLOREDIT"};
const char* const kMenuNames[] = {"APPMENU", "FILE",      "EDIT",           "WINDOW",   "HELP",  "FLOW",
                                  "MONITOR", "ADDMOD",    "PLUGIN",         "USEREQ",   "QVMIDIWIN",
                                  "QVMIDIMODEMENU", "QVNETCMD", "ARTNET",   "SACN",     "NETW",  "QVARTNETSRC",
                                  "SELSETS", "SERCTLR", "SERPORT", "SERNL", "CONSOLE", "CSLVIEW", "CSLCHMODE",
                                  "CSLMSTMENU", "CSLCOLOR", "CSLCHMODEPOP", "CSLSCNSTYLE", "CSLSCNNUM", "CSLSCNUTY",
                                  // The Equipment module window.
                                  "EQPCMD",
                                  // Equipment scene marks and effects.
                                  "EQMARK", "EQFX",
                                  // The equipment window's MIDI submenu.
                                  "EQMIDI",
                                  // Equipment instrument commands.
                                  "EQUNTUTY",
                                  // The cue sheet window.
                                  "QVCSCMD", "QVCSSCROLL", "QVCSKEYS", "QVCSNUM",
                                  // The Patch bay window and its submenus.
                                  "PBAYWIN", "PBAYNAME", "PBAYTEST",
                                  // The Chaser window.
                                  "CHASER",
                                  // The Attenuator window.
                                  "ATTENUATOR",
                                  // The Blackout window.
                                  "BLKOWIN",
                                  // The Lookout window and its submenus.
                                  "LOOKOUT", "LKONAMES", "LKOCELLS",
                                  // The Recorder window.
                                  "RECWIN",
                                  // The Colors window.
                                  "COLOREDIT"};
// The menus the code fills at run time: they may hold no item of their own.
const char* const kFilledMenuNames[] = {"PLUGIN", "USEREQ", "SERPORT",
                                        // The effects library, per equipment window.
                                        "EQFX"};

// Each 'TPNG' picture the code loads by name.
std::vector<std::string> PictureNames() {
  std::vector<std::string> names(kOpenerPictureNames.begin(), kOpenerPictureNames.end());
  names.emplace_back(CDropDownCmdBtn::kImageName);
  names.emplace_back(kAppPictureName);  // the standard dialogs' icon
  names.emplace_back("WARNING");         // the signal panel's frame-period warning
  for (const char* monitor : {"DTLMTROF", "DTLMTRON", "CNOZOOM"}) names.emplace_back(monitor);
  // Equipment waveforms and the scene loop marker.
  for (const char* equipment : {"WFSIN", "WFTRI", "WFSQR", "EQSCNLOOP"}) names.emplace_back(equipment);
  // The SMPTE reader's meter, lit and dark.
  for (const char* meter : {"LMON", "LMOF"}) names.emplace_back(meter);
  // The cue sheet's transport buttons.
  for (const char* transport : {"PLAYOFBTN", "PLAYONBTN", "CAPTBTN", "STOPBTN", "ZEROBTN"}) {
    names.emplace_back(transport);
  }
  // The scroll arrows of the cue sheet's operation cells.
  for (const char* arrow : {"SLUPBTN", "SLDWBTN"}) names.emplace_back(arrow);
  // The Patch bay's jack.
  names.emplace_back("IJACK");
  // The Attenuator curve editor's delete cursor.
  names.emplace_back("CGRAPHEDIT_DEL");
  // The Recorder's record button, dark and lit, and the editors' take button.
  for (const char* recorder : {"RECOFBTN", "RECONBTN", "LOADBTN"}) names.emplace_back(recorder);
  return names;
}

class AppResources : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const LStr location = AppResourceFileLocation();
    ASSERT_FALSE(location.IsEmpty()) << "the build packs resources/ into " << kAppResourceFileName;
    auto file = std::make_unique<LResFile>(location);
    ASSERT_TRUE(file->IsOpen()) << location.CStr();
    s_file = file.get();
    // The evaluators read STDLAYOUT from the default chain: it holds the
    // container alone.
    DefaultResChain().Add(std::move(file));
  }

  static std::vector<std::string> LayoutKeys() {
    std::vector<std::string> keys;
    for (const LResFile::Entry& entry : s_file->Entries()) {
      if (entry.type == kResTypeLayout) keys.emplace_back(entry.name);
    }
    return keys;
  }

  static std::vector<std::string> Keys(uint32_t type) {
    std::vector<std::string> keys;
    for (const LResFile::Entry& entry : s_file->Entries()) {
      if (entry.type == type) keys.emplace_back(entry.name);
    }
    return keys;
  }

  static LResFile* s_file;
};

LResFile* AppResources::s_file = nullptr;

// The layout's lines as the compiled evaluator takes them; STDLAYOUT is its
// own prelude, so it compiles as an empty layout.
uint32_t CompileLayout(LLayoutScript& script, LStrListRes& layout, const std::string& key,
                       LTextWriter& errors) {
  if (key == kStdLayoutName) return script.Compile(std::span<const std::string_view>(), &errors);
  const LStr texts[] = {layout.GetString(0), layout.GetString(1), layout.GetString(2)};
  const std::string_view lines[] = {texts[0].View(), texts[1].View(), texts[2].View()};
  return script.Compile(lines, &errors);
}

TEST_F(AppResources, EveryLayoutRunsItsNamesAndCompiles) {
  const std::vector<std::string> keys = LayoutKeys();
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    LStrListRes layout(LResKey(LStr(key)), s_file, kResTypeLayout);
    std::vector<std::string> logged;
    SetLogSinkForTesting([&](std::string_view line) { logged.emplace_back(line); });
    SSLinkList no_panes;
    LLayoutCalc calc(no_panes);
    calc.RunLine(layout.GetString(0).View());
    SetLogSinkForTesting({});
    EXPECT_TRUE(logged.empty()) << "line 0 ran into a bound: " << logged.front();

    LLayoutScript script(no_panes);
    LSizedTextStream<128> errors;
    EXPECT_EQ(CompileLayout(script, layout, key, errors), 0u) << errors.View();
  }
}

TEST_F(AppResources, EveryLayoutTheCodeOpensHasItsLinesAndNames) {
  const std::vector<std::string> keys = LayoutKeys();
  for (const LayoutNames& row : kLayoutNames) {
    SCOPED_TRACE(row.resource);
    ASSERT_NE(std::find(keys.begin(), keys.end(), row.resource), keys.end());
    LStrListRes layout(row.resource, s_file, kResTypeLayout);
    EXPECT_EQ(layout.Count(), row.lines);

    SSLinkList no_panes;
    LLayoutCalc calc(no_panes);
    calc.RunLine(layout.GetString(0).View());
    const std::vector<LCalc::Variable> variables = calc.Variables();
    LLayoutScript script(no_panes);
    LSizedTextStream<128> errors;
    ASSERT_EQ(CompileLayout(script, layout, row.resource, errors), 0u) << errors.View();

    for (const char* name : row.names) {
      SCOPED_TRACE(name);
      const bool in_calc =
          std::any_of(variables.begin(), variables.end(), [&](const LCalc::Variable& v) { return v.name.View() == name; }) ||
          std::any_of(calc.Macros().begin(), calc.Macros().end(),
                      [&](const LCalc::Macro& m) { return m.name.View() == name; });
      EXPECT_TRUE(in_calc || row.live_only) << "line 0 defines it";
      const bool in_script = script.Program().Globals().Find(name) != LScriptNameTable::kMissing ||
                             script.Program().FindFunction(name) != nullptr;
      EXPECT_TRUE(in_script) << "the compiled layout defines it";
    }
  }
}

TEST_F(AppResources, EveryStringListTheCodeOpensHasItsStrings) {
  for (const StringListNames& row : kStringLists) {
    SCOPED_TRACE(row.resource);
    LStrListRes list(row.resource, s_file, kResTypeStrings);
    EXPECT_GE(list.Count(), row.strings);
    for (uint32_t i = 0; i < row.strings; ++i) {
      if ((row.may_be_empty >> i & 1) != 0) continue;
      EXPECT_FALSE(list.GetString(i).IsEmpty()) << "string " << i;
    }
  }
}

// Every menu bar names menus that exist; every menu's first string holds
// its name and title, and each item four lines whose key reads.
TEST_F(AppResources, EveryMenuBarAndMenuIsWellFormed) {
  const std::vector<std::string> bars = Keys(kResTypeMenuBar);
  const std::vector<std::string> menus = Keys(kResTypeMenu);
  for (const char* name : kMenuBarNames) {
    EXPECT_NE(std::find(bars.begin(), bars.end(), name), bars.end()) << name;
  }
  for (const char* name : kMenuNames) {
    EXPECT_NE(std::find(menus.begin(), menus.end(), name), menus.end()) << name;
  }
  for (const std::string& bar : bars) {
    SCOPED_TRACE(bar);
    LStrListRes list(LResKey(LStr(bar)), s_file, kResTypeMenuBar);
    EXPECT_GT(list.Count(), 0u);
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const std::string menu = list.GetString(i).ToString();
      EXPECT_NE(std::find(menus.begin(), menus.end(), menu), menus.end()) << menu;
    }
  }
  for (const std::string& menu : menus) {
    SCOPED_TRACE(menu);
    LStrListRes list(LResKey(LStr(menu)), s_file, kResTypeMenu);
    const bool filled_later = std::find(std::begin(kFilledMenuNames), std::end(kFilledMenuNames), menu) !=
                              std::end(kFilledMenuNames);
    ASSERT_GT(list.Count(), filled_later ? 0u : 1u) << "a name, a title and at least one item";
    const std::string head = list.GetString(0).ToString();
    EXPECT_EQ(head.substr(0, head.find('\n')), menu);
    EXPECT_EQ(std::count(head.begin(), head.end(), '\n'), 1);
    for (uint32_t i = 1; i < list.Count(); ++i) {
      const std::string item = list.GetString(i).ToString();
      SCOPED_TRACE(item);
      EXPECT_EQ(std::count(item.begin(), item.end(), '\n'), 3) << "four lines";
      const size_t key_start = item.find('\n', item.find('\n') + 1) + 1;
      const std::string key = item.substr(key_start, item.find('\n', key_start) - key_start);
      LMenuKey read;
      if (!key.empty()) {
        EXPECT_TRUE(MenuKeyFromText(key.c_str(), read)) << key;
      }
    }
  }
}

TEST_F(AppResources, EveryPictureTheCodeLoadsIsThere) {
  for (const std::string& name : PictureNames()) {
    const auto& entries = s_file->Entries();
    const bool found = std::any_of(entries.begin(), entries.end(), [&](const LResFile::Entry& entry) {
      return entry.type == FourCC("TPNG") && entry.name == name;
    });
    EXPECT_TRUE(found) << name;
  }
}

}  // namespace

}  // namespace app_resources_test
