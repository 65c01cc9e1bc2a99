// quorvane-tool: a test-only command line over parts of the foundation, for
// checking behaviour by hand and from CTest. Not installed.
//   quorvane-tool path to-location PATH      the location text of a POSIX path
//   quorvane-tool path from-location TEXT    the POSIX path a location names
//   quorvane-tool path resolve BASE REF      REF resolved against BASE (RFC 1808)
//   quorvane-tool defs parse FILE            the node tree of a brace-structured
//                                            definition, or "error N at line L, column C";
//                                            an XML-form definition prints the same tree
//                                            (or "error: not a definition")
//   quorvane-tool eqp profile FILE           a fixture definition's footprint ("footprint
//                                            F"), then one line per control on the wire:
//                                            "name channel xCOUNT lsb STRIDE"
//   quorvane-tool eqp play|run DEF EFFECT ... an effect played on instruments of a
//                                            definition by the equipment driver (tool_eqp.cpp)
//   quorvane-tool res ls [FILE]              the type, name (or #id) and size of every
//                                            resource of a container (the application's
//                                            by default)
//   quorvane-tool serial list [SYSFS DEV]    the serial ports, "name path" a line
//                                            (from /sys/class/tty and /dev, or the roots given)
//   quorvane-tool usb list                   the USB DMX interfaces present, one a line:
//                                            "product serial interface path" and "dual"
//                                            for a port of a dual device; nothing when none
//   quorvane-tool usb encode HEX... | --ramp N  the USB transfer of one DMX frame (start
//                                            code first; --ramp: N bytes 0, 1, 2 ...) as
//                                            hexadecimal bytes
//   quorvane-tool cuesheet dump FILE         one line per cue of a cue sheet: time, number,
//                                            key, name and its operations (tool_cuesheet.cpp)
//   quorvane-tool chunks dump FILE           the tag tree of a tagged-chunk file with data
//                                            lengths; truncated or garbage input prints what
//                                            can be read
//   quorvane-tool record to-xml DOC          the XML form of a record document (chunk form)
//   quorvane-tool record from-xml XML DOC    the record document of an XML form; the root
//                                            element names the record. Both know the test
//                                            schemas of the record tests.
//   quorvane-tool png hotspot FILE           prints the hot spot of a cursor picture ("x y")
//   quorvane-tool png set-hotspot IN X Y OUT writes IN with its hot spot chunk set to X, Y
//                                            (after the header chunk, CRC included)
//   quorvane-tool prefs init                 creates the preferences file when missing
//                                            ($XDG_CONFIG_HOME/quorvane/prefs.bin) and prints its path
//   quorvane-tool prefs set-named NAME VALUE a named value of the application settings, saved
//   quorvane-tool prefs get-named NAME       a named value of the application settings; fails
//                                            saying why when the file cannot be read
//   quorvane-tool prefs dump                 every value of the preferences file, one a line:
//                                            node path/key = "bytes" (\" \\ and \xNN for
//                                            control bytes); fails when it cannot be read. A
//                                            node reached a second time (a damaged store
//                                            linking its nodes in a circle) is shown once,
//                                            with a line on stderr
//   quorvane-tool prefs load                 writes the values of lines in the dump's form,
//                                            read from stdin, making the nodes they name
//   quorvane-tool prefs make-cycle PATH      damages the file on purpose: gives the node at
//                                            PATH a child through which the node is reached
//                                            again below itself
//   quorvane-tool prefs put PATH TEXT        stores TEXT as the bytes of the value PATH
//                                            (node path/key, as dump prints it) of an existing
//                                            node: "1 " for the integer 1, "10 20 30 40 " for
//                                            a rectangle
//   quorvane-tool prefs remove PATH          removes the value PATH of an existing node
//   quorvane-tool time ms RATE TEXT          the timecode TEXT read at RATE (1, 24, 25, 29,
//                                            30, 100), as signed milliseconds
//   quorvane-tool time format RATE MS        the timecode text of MS milliseconds at RATE
//   quorvane-tool mtc decode                 reads MIDI timecode quarter-frame data bytes
//                                            from stdin and prints each complete time (plus
//                                            its two frames), one a line
//   quorvane-tool sync clock|mtc ...         the system clock and MIDI timecode sources as the
//                                            transport hears them (tool_sync.cpp)
//   quorvane-tool osc listen|send ...        OSC input and output (tool_osc.cpp)
//   quorvane-tool cuesheet play FILE [--send] plays a cue sheet on an injected clock
//                                            (tool_cuesheet_play.cpp)
//   quorvane-tool ltc decode FILE.wav        the linear timecode decoder over a WAV file: each
//                                            frame's time and rate (tool_ltc.cpp)
//   quorvane-tool sync music [--seconds S] [--player NAME]
//                                            follows the desktop music player over
//                                            MPRIS and prints its times (tool_sync_music.cpp)
//   quorvane-tool http serve ...             one HTTP module on a headless flow (tool_http.cpp)
// Inputs are opened through the project's file streams, as the product opens
// them: a FIFO, socket or folder is refused at once and an input past
// kMaxInputBytes (a link to /dev/zero, say) is refused too. Text inputs
// (definitions, effects, XML forms) leave out a UTF-8 byte-order mark at the
// start, as the application's text reader does. Documents are written
// through the safe save.
// Exit status: 0 done, 1 the location names no path or the input failed,
// 2 a usage error.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <iostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/serial/serial_enum.h"
#include "equipment/definitions/definition_text.h"
#include "equipment/definitions/eq_profile.h"
#include "ui/numeric/ctl_separator_item.h"
#include "engine/timecode/mtc_decoder.h"
#include "engine/timecode/time_value.h"
#include "engine/usb/dmx_usb_io.h"
#include "engine/usb/usb_dev_list.h"
#include "engine/usb/usb_packets.h"
#include "platform/linux/usb_libusb.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/text/brace_text.h"
#include "foundation/records/chunk_dump.h"
#include "foundation/four_cc.h"
#include "foundation/graphics/png_chunks.h"
#include "foundation/text/crc32.h"
#include "foundation/text/numbers.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/prefs/pref_file.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/rec_xml.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "foundation/files/stream.h"
#include "foundation/text/encoding_readers.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/text/text_stream.h"
#include "foundation/text/xml_reader.h"
#include "tests/support/rec_support.h"
#include "tests/tools/tool_eqp.h"
#include "tests/tools/tool_net.h"

namespace {

int Usage() {
  std::fputs(
      "usage: quorvane-tool path to-location PATH\n"
      "       quorvane-tool path from-location LOCATION\n"
      "       quorvane-tool path resolve BASE REFERENCE\n"
      "       quorvane-tool defs parse FILE\n"
      "       quorvane-tool eqp profile FILE | play DEF EFFECT [...] | run DEF EFFECT --artnet U [...]\n"
      "       quorvane-tool res ls [FILE]\n"
      "       quorvane-tool record to-xml DOC\n"
      "       quorvane-tool record from-xml XML DOC\n"
      "       quorvane-tool serial list [SYSFS_TTY_ROOT DEVICE_ROOT]\n"
      "       quorvane-tool usb list | encode HEX... | encode --ramp N\n"
      "       quorvane-tool net send artnet|sacn UNIVERSE [SLOT=LEVEL...] [OPTIONS] | listen ...\n"
      "       quorvane-tool chunks dump FILE\n"
      "       quorvane-tool cuesheet dump FILE\n"
      "       quorvane-tool png hotspot FILE | set-hotspot IN X Y OUT\n"
      "       quorvane-tool prefs init | set-named NAME VALUE | get-named NAME | dump | load\n"
      "       quorvane-tool prefs put NODE/KEY TEXT | remove NODE/KEY | make-cycle PATH\n"
      "       quorvane-tool time ms RATE TEXT | format RATE MS\n"
      "       quorvane-tool mtc decode\n"
      "       quorvane-tool sync clock [--seconds S] | mtc --stdin | music [--seconds S] [--player NAME]\n"
      "       quorvane-tool ltc decode FILE.wav\n"
      "       quorvane-tool osc listen PORT [--count N] | send HOST PORT ADDRESS [TAG VALUE]...\n"
      "       quorvane-tool cuesheet play FILE [--send]\n"
      "       quorvane-tool http serve [--port P] [--levels C=V,...] [--seconds S] [--password PW]\n"
      "       quorvane-tool peer key PASSWORD | listen PORT [...] | connect ADDRESS PORT [...]\n"
      "       quorvane-tool dmxf dump FILE | encode FRAME...\n",
      stderr);
  return 2;
}

int PathCommand(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[0], "to-location") == 0) {
    const LStr location = LocationFromPath(argv[1]);
    std::printf("%s\n", location.CStr());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[0], "from-location") == 0) {
    const auto path = LocationToPath(LStr(argv[1]));
    if (!path) {
      std::fputs("the location names no path\n", stderr);
      return 1;
    }
    std::printf("%s\n", path->c_str());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[0], "resolve") == 0) {
    LURLParts reference(argv[2]);
    reference.Resolve(LURLParts(argv[1]), false);
    std::printf("%s\n", reference.Compose().c_str());
    return 0;
  }
  return Usage();
}

// Far past any test document; a link to /dev/zero stops here.
constexpr uint64_t kMaxInputBytes = uint64_t{64} << 20;
constexpr size_t kReadBlock = 64 * 1024;

// Why `path` cannot be read or replaced as a file.
std::string FileProblem(const char* path) {
  struct stat item {};
  if (stat(path, &item) != 0) return std::string(path) + ": " + std::strerror(errno);
  if (S_ISDIR(item.st_mode)) return std::string(path) + " is a folder, not a file";
  if (S_ISFIFO(item.st_mode)) return std::string(path) + " is a FIFO, not a file";
  if (S_ISSOCK(item.st_mode)) return std::string(path) + " is a socket, not a file";
  if (!S_ISREG(item.st_mode) && !S_ISCHR(item.st_mode)) return std::string(path) + " is not a regular file";
  return std::string(path) + " cannot be opened";
}

// The input at `path`, at most kMaxInputBytes; a text input is read through
// the text files' character source, which leaves out a byte-order mark at
// the start. False, with the reason printed, when it cannot be opened,
// fails to read or is larger.
bool ReadInput(const char* path, std::string& text, bool is_text) {
  LForkStrm file(LocationFromPath(path), 0, 0);
  if (!file.IsOpen()) {
    std::fprintf(stderr, "%s\n", FileProblem(path).c_str());
    return false;
  }
  std::optional<LStrmCharSrc> source;
  if (is_text) source.emplace(file);
  text.clear();
  std::string block(kReadBlock, '\0');
  for (;;) {
    const size_t got = source ? source->Read(block.data(), block.size())
                              : static_cast<size_t>(file.Read({reinterpret_cast<uint8_t*>(block.data()), block.size()}));
    text.append(block, 0, got);
    if (text.size() > kMaxInputBytes) {
      std::fprintf(stderr, "%s is larger than %llu bytes: refused\n", path,
                   static_cast<unsigned long long>(kMaxInputBytes));
      return false;
    }
    if (got < block.size()) break;
  }
  if (file.Close() != 0) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const char* path, std::string& text) { return ReadInput(path, text, false); }

bool ReadWholeText(const char* path, std::string& text) { return ReadInput(path, text, true); }

namespace {

// One member per line, blocks indented between braces; a member with several
// values shows its display value, then every value as written.
void PrintNodes(const LNodeTree& tree, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& node : tree.Nodes()) {
    std::printf("%s%s:", indent.c_str(), node->Name().CStr());
    if (!node->Values().empty()) std::printf(" %s", node->Value().CStr());
    if (node->Values().size() > 1) {
      std::string all;
      for (const LStr& value : node->Values()) all += (all.empty() ? "" : " | ") + value.ToString();
      std::printf("  (%s)", all.c_str());
    }
    std::printf("\n");
    for (const auto& block : node->Blocks()) {
      std::printf("%s  {\n", indent.c_str());
      PrintNodes(*block, depth + 2);
      std::printf("%s  }\n", indent.c_str());
    }
  }
}

bool IsXmlDefinition(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text[start] == '<';
}

int DefsCommand(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[0], "parse") != 0) return Usage();
  std::string text;
  if (!ReadWholeText(argv[1], text)) return 1;
  if (IsXmlDefinition(text)) {
    LNodeTree tree;
    if (!ParseDefinitionText(text, tree)) {
      std::printf("error: not a definition\n");
      return 1;
    }
    PrintNodes(tree, 0);
    return 0;
  }
  LCharSrc source(text);
  LNodeTree tree;
  LNodeParser parser;
  const int result = parser.Parse(source, tree);
  if (result != LNodeParser::kDone) {
    std::printf("error %d at line %u, column %u\n", result, parser.Line(), parser.Column());
    return 1;
  }
  PrintNodes(tree, 0);
  if (parser.StoppedEarly()) std::printf("%s\n", parser.Warning().CStr());
  return 0;
}

int EqpCommand(int argc, char** argv) {
  if (argc >= 1 && (std::strcmp(argv[0], "play") == 0 || std::strcmp(argv[0], "run") == 0))
    return EqpPlaybackCommand(argc, argv);
  if (argc != 2 || std::strcmp(argv[0], "profile") != 0) return Usage();
  std::string text;
  if (!ReadWholeText(argv[1], text)) return 1;
  LNodeTree tree;
  if (!ParseDefinitionText(text, tree)) {
    std::fprintf(stderr, "%s is not a definition\n", argv[1]);
    return 1;
  }
  const CEqProfile profile(tree, 1);
  std::printf("footprint %u\n", profile.Footprint());
  // The controls on the wire: those with a channel, separators left out.
  for (size_t i = 0; i < profile.ControlCount(); ++i) {
    const CCtlChanDesc& control = *profile.Control(i);
    if (!control.HasChannel() || dynamic_cast<const CCtlSeparatorItem*>(&control) != nullptr) continue;
    std::printf("%s %u x%u lsb %u\n", control.Name().CStr(), unsigned{control.Channel()},
                unsigned{control.ChannelCount()}, unsigned{control.Lsb()});
  }
  return 0;
}

int ResCommand(int argc, char** argv) {
  if (argc < 1 || argc > 2 || std::strcmp(argv[0], "ls") != 0) return Usage();
  const LStr location = argc == 2 ? LocationFromPath(argv[1]) : AppResourceFileLocation();
  if (location.IsEmpty()) {
    std::fputs("no resource file\n", stderr);
    return 1;
  }
  LResFile file(location);
  if (!file.IsOpen()) {
    std::fprintf(stderr, "cannot open %s as a resource file\n", location.CStr());
    return 1;
  }
  for (const LResFile::Entry& entry : file.Entries()) {
    const std::string key = entry.name.empty() ? "#" + std::to_string(entry.id) : std::string(entry.name);
    std::printf("%s %s %zu\n", FourCCToText(entry.type).CStr(), key.c_str(), entry.data.size());
  }
  return 0;
}

int SerialCommand(int argc, char** argv) {
  if ((argc != 1 && argc != 3) || std::strcmp(argv[0], "list") != 0) return Usage();
  CSerialEnum ports(argc == 3 ? argv[1] : CSerialEnum::kSysfsTtyRoot,
                    argc == 3 ? argv[2] : CSerialEnum::kDeviceRoot);
  while (ports.Next()) {
    std::printf("%.*s %.*s\n", static_cast<int>(ports.Name().size()), ports.Name().data(),
                static_cast<int>(ports.Path().size()), ports.Path().data());
  }
  return 0;
}

int UsbCommand(int argc, char** argv) {
  if (argc == 1 && std::strcmp(argv[0], "list") == 0) {
    const std::unique_ptr<platform::UsbBus> bus = platform::libusb::NewLibusbBus();
    InstallUsbDmx(bus.get());
    CUsbDevList list;
    while (list.Next()) {
      std::printf("%s %s %u %s%s\n", list.Product().CStr(), list.Serial().CStr(), list.InterfaceNumber(),
                  list.Path().CStr(), list.IsDual() ? " dual" : "");
    }
    InstallUsbDmx(nullptr);
    return 0;
  }
  if (argc < 2 || std::strcmp(argv[0], "encode") != 0) return Usage();
  std::vector<uint8_t> frame;
  if (argc == 3 && std::strcmp(argv[1], "--ramp") == 0) {
    char* end = nullptr;
    const unsigned long length = std::strtoul(argv[2], &end, 10);
    if (*end != '\0' || length < 1 || length > kUsbMaxFrame) return Usage();
    for (unsigned long i = 0; i < length; ++i) frame.push_back(static_cast<uint8_t>(i));
  } else {
    for (int i = 1; i < argc; ++i) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[i], &end, 16);
      if (*end != '\0' || end == argv[i] || value > 0xff) return Usage();
      frame.push_back(static_cast<uint8_t>(value));
    }
    if (frame.size() > kUsbMaxFrame) return Usage();
  }
  std::array<uint8_t, kUsbWriteBufferSize> transfer{};
  const uint32_t length = EncodeUsbFrame(frame, transfer);
  for (uint32_t i = 0; i < length; ++i) std::printf(i == 0 ? "%02x" : " %02x", transfer[i]);
  std::printf("\n");
  return 0;
}

// Record documents of the test schemas, to and from their XML form.
int RecordCommand(int argc, char** argv) {
  rec_test::RegisterRecTestSchemas();
  chunk_test::RegisterChunkTestSchemas();
  if (argc == 2 && std::strcmp(argv[0], "to-xml") == 0) {
    LForkStrm document(LocationFromPath(argv[1]), 0, 0);
    if (!document.IsOpen()) {
      std::fprintf(stderr, "%s\n", FileProblem(argv[1]).c_str());
      return 1;
    }
    LRecPtr record = LRec::ReadFromStream(document);
    if (!record) {
      std::fprintf(stderr, "%s holds no record of a known schema\n", argv[1]);
      return 1;
    }
    LGrowBuffer<uint8_t> buffer;
    {
      LMemStrm xml(buffer);
      LRec::WriteXml(xml, record.get());
      xml.Close();
    }
    std::fwrite(buffer.Data(), 1, buffer.Capacity(), stdout);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[0], "from-xml") == 0) {
    std::string text;
    if (!ReadWholeText(argv[1], text)) return 1;
    // The first element names the record to read.
    LCharSrc first_source(text);
    LXmlReader first(first_source);
    for (int event = first.Next(); event != LXmlReader::kStartElement && event != LXmlReader::kEnd;
         event = first.Next()) {
    }
    const std::string name(first.ElementName());
    const size_t cut = name.find('_');
    const LRecSchema* schema =
        cut == std::string::npos
            ? nullptr
            : LRecSchema::Find(TextToFourCC(name.substr(0, cut).c_str()), TextToFourCC(name.substr(cut + 1).c_str()));
    LRecPtr record = LRec::Create(schema);
    if (!record) {
      std::fprintf(stderr, "%s holds no record of a known schema\n", argv[1]);
      return 1;
    }
    LCharSrc source(text);
    if (!LRec::ReadXml(source, record.get())) {
      std::fprintf(stderr, "%s could not be read as a record document\n", argv[1]);
      return 1;
    }
    // Over an existing document, as every save: the old one stays whole
    // until the new one is on disk.
    LFileSave save(LocationFromPath(argv[2]));
    LRec::WriteChunkTop(save.Stream(), record.get());
    if (save.Commit() != 0) {
      struct stat item {};
      if (stat(argv[2], &item) == 0 && !S_ISREG(item.st_mode)) {
        std::fprintf(stderr, "%s: not replaced\n", FileProblem(argv[2]).c_str());
      } else {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
      }
      return 1;
    }
    return 0;
  }
  return Usage();
}

int ChunksCommand(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[0], "dump") != 0) return Usage();
  std::string bytes;
  if (!ReadWholeFile(argv[1], bytes)) return 1;
  std::string outline;
  DumpChunks({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, outline);
  std::fputs(outline.c_str(), stdout);
  return 0;
}

// Cursor pictures carry their hot spot in a private chunk; resources are
// authored with it in place, CRC and all, since the packer copies pictures
// byte for byte.
int PngCommand(int argc, char** argv) {
  const bool show = argc == 2 && std::strcmp(argv[0], "hotspot") == 0;
  const bool set = argc == 5 && std::strcmp(argv[0], "set-hotspot") == 0;
  if (!show && !set) return Usage();
  std::string text;
  if (!ReadWholeFile(argv[1], text)) return 1;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (show) {
    const LPngHotSpot spot = ReadPngHotSpot(bytes);
    std::printf("%d %d\n", spot.x, spot.y);
    return 0;
  }
  int32_t x = -1;
  int32_t y = -1;
  if (!ParseDigits(argv[2], x) || !ParseDigits(argv[3], y) || x > 0xFFFF || y > 0xFFFF) {
    std::fputs("the hot spot takes two numbers from 0 to 65535\n", stderr);
    return 2;
  }
  // The chunks as they are, less any hot spot; the new one goes right after
  // the header chunk.
  LMemStrm stream(bytes);
  LPngChunkReader chunks(stream);
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + std::min<size_t>(8, bytes.size()));
  bool placed = false;
  uint64_t start = 8;
  while (chunks.Next()) {
    const uint64_t end = std::min<uint64_t>(start + 12 + chunks.Length(), bytes.size());
    if (chunks.Type() != kPngChunkHotSpot) out.insert(out.end(), bytes.begin() + start, bytes.begin() + end);
    if (!placed) {
      const uint8_t data[] = {static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x), static_cast<uint8_t>(y >> 8),
                              static_cast<uint8_t>(y)};
      std::vector<uint8_t> chunk = {0, 0, 0, 4, 'h', 's', 'P', 'T'};
      chunk.insert(chunk.end(), data, data + 4);
      const uint32_t crc = Crc32Of({chunk.data() + 4, 8});
      for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(crc >> shift));
      out.insert(out.end(), chunk.begin(), chunk.end());
      placed = true;
    }
    start = end;
  }
  if (!placed) {
    std::fprintf(stderr, "%s is no PNG picture\n", argv[1]);
    return 1;
  }
  LFileSave save(LocationFromPath(argv[4]));
  save.Stream().Write(out);
  if (save.Commit() != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}

// The values of the store's nodes, each node's before its children's, depth
// first in stored order, each line prefixed with the node's path. Children
// are reached by name, as the application reaches them; a node reached a
// second time is shown once. No recursion: a chain of any depth prints.
void DumpPrefStore(LPrefDb& db) {
  std::vector<std::pair<uint32_t, std::string>> pending{{LPrefDb::kRoot, ""}};
  std::unordered_set<uint32_t> seen{LPrefDb::kRoot};
  while (!pending.empty()) {
    const auto [node, path] = std::move(pending.back());
    pending.pop_back();
    LStr key;
    for (uint32_t index = 0; db.KeyAt(node, index, key); ++index) {
      uint32_t length = 0;
      db.GetValue(node, key.View(), nullptr, length);
      std::string bytes(length, '\0');
      db.GetValue(node, key.View(), reinterpret_cast<uint8_t*>(bytes.data()), length);
      bytes.resize(length);
      std::string shown;
      for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '"' || byte == '\\') {
          shown += '\\';
          shown += byte;
        } else if (code < 0x20 || code == 0x7f) {
          const char digits[] = "0123456789abcdef";
          shown += "\\x";
          shown += digits[code >> 4];
          shown += digits[code & 0xf];
        } else {
          shown += byte;
        }
      }
      std::printf("%s%s = \"%s\"\n", path.c_str(), key.ToString().c_str(), shown.c_str());
    }
    std::vector<std::pair<uint32_t, std::string>> children;
    for (uint32_t index = 0;; ++index) {
      const uint32_t listed = db.ChildAt(node, index);
      if (listed == 0) break;
      const std::string name = db.NodeName(listed).ToString();
      const uint32_t child = db.FindChild(node, name);
      if (child == 0) continue;
      if (!seen.insert(child).second) {
        std::fprintf(stderr, "%s%s/ is reached a second time and shown once\n", path.c_str(), name.c_str());
        continue;
      }
      children.emplace_back(child, path + name + "/");
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

// The node a path of child names ("a/b/c") leads to: made when missing with
// `make`, otherwise 0 when missing.
uint32_t PrefNodeAt(LPrefDb& db, std::string_view path, bool make) {
  uint32_t node = LPrefDb::kRoot;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty()) continue;
    node = make ? db.CreateChild(node, name) : db.FindChild(node, name);
    if (node == 0) return 0;
  }
  return node;
}

// A dump line's value text back to its bytes; false when malformed.
bool UnescapeDumped(std::string_view text, std::vector<uint8_t>& bytes) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      bytes.push_back(static_cast<uint8_t>(text[at]));
    } else if (at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) {
      bytes.push_back(static_cast<uint8_t>(text[++at]));
    } else if (at + 3 < text.size() && text[at + 1] == 'x' && hex(text[at + 2]) >= 0 && hex(text[at + 3]) >= 0) {
      bytes.push_back(static_cast<uint8_t>(hex(text[at + 2]) * 16 + hex(text[at + 3])));
      at += 3;
    } else {
      return false;
    }
  }
  return true;
}

// Lines in the dump's form from stdin, written into the store.
bool LoadPrefLines(LPrefDb& db) {
  std::string line;
  for (size_t number = 1; std::getline(std::cin, line); ++number) {
    if (line.empty()) continue;
    const size_t equals = line.find(" = \"");
    const size_t slash = equals == std::string::npos ? std::string::npos : line.rfind('/', equals);
    std::vector<uint8_t> bytes;
    if (equals == std::string::npos || line.back() != '"' || line.size() < equals + 5 ||
        !UnescapeDumped(std::string_view(line).substr(equals + 4, line.size() - equals - 5), bytes)) {
      std::fprintf(stderr, "line %zu is no \"path/key = \\\"value\\\"\" line\n", number);
      return false;
    }
    const std::string_view path = slash == std::string::npos ? std::string_view() : std::string_view(line).substr(0, slash);
    const std::string_view key = std::string_view(line).substr(slash == std::string::npos ? 0 : slash + 1,
                                                               equals - (slash == std::string::npos ? 0 : slash + 1));
    const uint32_t node = PrefNodeAt(db, path, true);
    if ((node == 0 && !path.empty()) || !db.PutValue(node, key, bytes)) {
      std::fprintf(stderr, "line %zu could not be stored\n", number);
      return false;
    }
  }
  return true;
}

// Gives the node `target` a child whose child list names `target` again, at
// a number the lookup of that name from the child reaches: the numbers from
// where the lookup starts up to `target` are filled with empty records (the
// lookup steps over them). The store numbers a child by a hash that is the
// bits of the parent's number and the name (each byte least significant bit
// first) read as one number modulo 2^31 - 1, so the child's name is solved
// for rather than searched. False when no such child could be made.
bool MakePrefCycle(LPrefDb& db, uint32_t target) {
  constexpr uint64_t kModulus = 0x7FFFFFFF;  // the store's hash modulus
  constexpr uint32_t kMaxRun = 4096;
  constexpr size_t kFree = 5;  // name bytes solved for, after "loop"
  const std::string target_name = db.NodeName(target).ToString();
  if (target == 0 || target_name.empty()) return false;
  auto key_of = [](uint32_t node) {
    return std::array<uint8_t, 4>{static_cast<uint8_t>(node >> 24), static_cast<uint8_t>(node >> 16),
                                  static_cast<uint8_t>(node >> 8), static_cast<uint8_t>(node)};
  };
  auto reversed = [](uint64_t byte) {
    uint64_t out = 0;
    for (int bit = 0; bit < 8; ++bit) out |= ((byte >> bit) & 1u) << (7 - bit);
    return out;
  };
  // The bytes of a value, most significant first, each read bit-reversed.
  auto bits_of = [&](uint64_t value, size_t bytes) {
    uint64_t out = 0;
    for (size_t index = 0; index < bytes; ++index) out = (out << 8) | reversed((value >> (8 * (bytes - 1 - index))) & 0xFF);
    return out;
  };
  auto times_power = [&](uint64_t value, uint64_t exponent) {  // value * 2^exponent mod the modulus
    value %= kModulus;
    for (uint64_t step = 0; step < exponent % 31; ++step) value = (value * 2) % kModulus;
    return value;
  };
  auto has_record = [&](uint32_t node) {
    uint32_t size = 0;
    return db.Tree().GetSize(key_of(node), size);
  };
  const std::string prefix = "loop";
  const uint64_t name_bits = [&] {
    uint64_t h = 0;
    for (const char c : target_name) h = (h * 256 + reversed(static_cast<uint8_t>(c))) % kModulus;
    return h;
  }();
  uint64_t prefix_bits = 0;
  for (const char c : prefix) prefix_bits = (prefix_bits * 256 + reversed(static_cast<uint8_t>(c))) % kModulus;
  for (uint32_t below = 0; below < kMaxRun && below < target; ++below) {
    const uint32_t start = target - below;
    // The child's number whose lookup of the target's name starts there.
    const uint64_t wanted =
        times_power(start + kModulus - name_bits, 31 * 8 - (8 * target_name.size()) % 31);
    for (uint64_t wide = wanted; wide < (uint64_t{1} << 32); wide += kModulus) {
      const uint64_t child = bits_of(wide, 4);
      if (child == 0 || child > 0x7FFFFFFE || (child >= start && child <= target) || has_record(child)) continue;
      // The free bytes of the name that number the child so.
      const uint64_t head = (times_power(bits_of(target, 4), 8 * (prefix.size() + kFree)) +
                             times_power(prefix_bits, 8 * kFree)) % kModulus;
      const uint64_t rest = (child + kModulus - head) % kModulus;
      for (uint64_t free_bits = rest; free_bits < (uint64_t{1} << (8 * kFree)); free_bits += kModulus) {
        std::string name = prefix;
        bool plain = true;
        for (size_t index = 0; index < kFree; ++index) {
          const auto c = static_cast<char>(reversed((free_bits >> (8 * (kFree - 1 - index))) & 0xFF));
          plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
          name += c;
        }
        if (!plain || LPrefDb::HashName(target, name) % kModulus != child) continue;
        if (db.CreateChild(target, name) != child) return false;
        for (uint32_t node = start; node < target; ++node) {
          if (!has_record(node) && !db.Tree().Put(key_of(node), {})) return false;
        }
        uint32_t size = 0;
        if (!db.Tree().GetSize(key_of(child), size)) return false;
        std::vector<uint8_t> record(size);
        uint32_t length = size;
        if (!db.Tree().Get(key_of(child), record.data(), length) || length < 4) return false;
        const uint32_t name_length = (uint32_t{record[0]} << 8) | record[1];
        const uint32_t count = (uint32_t{record[2]} << 8) | record[3];
        const size_t children_end = 4 + name_length + 4 * size_t{count};
        const std::array<uint8_t, 4> link = key_of(target);
        record.insert(record.begin() + static_cast<std::ptrdiff_t>(children_end), link.begin(), link.end());
        record[2] = static_cast<uint8_t>((count + 1) >> 8);
        record[3] = static_cast<uint8_t>(count + 1);
        if (!db.Tree().Put(key_of(static_cast<uint32_t>(child)), record)) return false;
        db.IsNode(target);  // the store's one-record cache held the child as it was
        return db.FindChild(static_cast<uint32_t>(child), target_name) == target;
      }
    }
  }
  return false;
}

// "prefs put" and "prefs remove": one value of an existing node, changed in
// place; the rest of the file stays as it is.
int EditPrefValue(std::string_view path, const char* text) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash + 1 == path.size()) return Usage();
  LPrefFile file;
  file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
  if (!file.IsOpen() || !file.Problem().empty() || !file.Store().FoundStore()) {
    std::fputs("the preferences could not be read\n", stderr);
    return 1;
  }
  // Nodes are held from the root down: each child lives inside its parent.
  std::vector<std::unique_ptr<LPrefNode>> nodes;
  LPrefNode* node = &file.Store();
  std::string_view rest = path.substr(0, slash);
  while (!rest.empty()) {
    const size_t next = rest.find('/');
    nodes.push_back(std::make_unique<LPrefNode>(*node, rest.substr(0, next), LPrefOpen::kFindOnly));
    node = nodes.back().get();
    if (!node->IsOpen()) {
      std::fprintf(stderr, "no node %.*s\n", static_cast<int>(path.size()), path.data());
      return 1;
    }
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
  }
  const std::string_view key = path.substr(slash + 1);
  const bool done = text ? node->PutString(key, text) : node->RemoveValue(key);
  nodes.clear();
  if (!done || file.Close() != 0) {
    std::fputs("the preferences file could not be written\n", stderr);
    return 1;
  }
  return 0;
}

// The application settings as the application keeps them: read from the
// preferences file, changed, written back.
int PrefsCommand(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[0], "put") == 0) return EditPrefValue(argv[1], argv[2]);
  if (argc == 2 && std::strcmp(argv[0], "remove") == 0) return EditPrefValue(argv[1], nullptr);
  if (argc == 1 && std::strcmp(argv[0], "dump") == 0) {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    if (!file.IsOpen() || !file.Problem().empty() || !file.Store().FoundStore()) {
      std::fprintf(stderr, "the preferences could not be read: %s\n",
                   file.Problem().empty() ? "there is no preferences file" : file.Problem().c_str());
      return 1;
    }
    DumpPrefStore(file.Store().Db());
    const bool damaged = file.Store().Error() != 0;
    file.Close();
    if (damaged) {
      std::fputs("the preferences could not be read: its store is damaged\n", stderr);
      return 1;
    }
    return 0;
  }
  const bool load = argc == 1 && std::strcmp(argv[0], "load") == 0;
  const bool cycle = argc == 2 && std::strcmp(argv[0], "make-cycle") == 0;
  if (load || cycle) {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
    LPrefDb& db = file.Store().Db();
    bool done = false;
    if (load) {
      done = LoadPrefLines(db);
    } else {
      const uint32_t target = PrefNodeAt(db, argv[1], false);
      done = target != 0 && MakePrefCycle(db, target);
      if (!done) std::fprintf(stderr, "no cycle could be made at %s\n", argv[1]);
    }
    if (file.Close() != 0 || !done) {
      std::fputs("the preferences file could not be written\n", stderr);
      return 1;
    }
    return 0;
  }
  if (argc == 1 && std::strcmp(argv[0], "init") == 0) {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
    if (file.Close() != 0) {
      std::fputs("the preferences file could not be written\n", stderr);
      return 1;
    }
    const auto path = LocationToPath(JoinPath(PreferencesFolder(), kPrefFileName));
    std::printf("%s\n", path ? path->c_str() : "");
    return 0;
  }
  const bool set = argc == 3 && std::strcmp(argv[0], "set-named") == 0;
  const bool get = argc == 2 && std::strcmp(argv[0], "get-named") == 0;
  if (!set && !get) return Usage();
  CAppSettings settings;
  std::string problem;
  {
    LPrefFile file;
    file.Open(kPrefFileName, LPrefFile::Mode::kRead);
    settings.Load(file.Store());
    problem = file.Problem();
    if (problem.empty() && file.Store().FoundStore() && file.Store().Error() != 0) problem = "its store is damaged";
    file.Close();
  }
  if (get) {
    if (!problem.empty()) {
      // An empty answer would pass for a setting that was never made.
      std::fprintf(stderr, "the preferences could not be read: %s\n", problem.c_str());
      return 1;
    }
    std::printf("%s\n", settings.GetString(argv[1]).CStr());
    return 0;
  }
  settings.SetString(argv[1], argv[2]);
  LPrefFile file;
  file.Open(kPrefFileName, LPrefFile::Mode::kWrite);
  settings.Save(file.Store());
  if (file.Close() != 0) {
    std::fputs("the preferences file could not be written\n", stderr);
    return 1;
  }
  return 0;
}

void PrintTime(const CTimeValue& value) {
  LInlineTextStream text;
  value.Format(text);
  std::printf("%.*s\n", static_cast<int>(text.View().size()), text.View().data());
}

// A whole number of the text, or false.
bool WholeNumber(const char* text, unsigned long* value) {
  const LNumScan<unsigned long> scan = ScanULong(text);
  *value = scan.value;
  return scan.length != 0 && scan.length == std::strlen(text) && !scan.out_of_range;
}

int TimeCommand(int argc, char** argv) {
  unsigned long rate = 0;
  if (argc != 3 || !WholeNumber(argv[1], &rate) || rate > 0xFFFFFFFFul) return Usage();
  CTimeValue value(static_cast<uint32_t>(rate));
  if (std::strcmp(argv[0], "ms") == 0) {
    const int sign = value.Parse(argv[2]);
    std::printf("%s\n", FormatLong(sign * static_cast<long>(value.ToUnits(1000))).CStr());
    return 0;
  }
  unsigned long ms = 0;
  if (std::strcmp(argv[0], "format") != 0 || !WholeNumber(argv[2], &ms) || ms > 0xFFFFFFFFul) {
    return Usage();
  }
  value.FromUnits(static_cast<uint32_t>(ms), 1000);
  PrintTime(value);
  return 0;
}

int MtcCommand(int argc, char** argv) {
  if (argc != 1 || std::strcmp(argv[0], "decode") != 0) return Usage();
  CMtcDecoder decoder;
  for (int byte = std::getchar(); byte != EOF; byte = std::getchar()) {
    if (decoder.PutQuarterFrame(static_cast<uint8_t>(byte))) PrintTime(decoder.CurrentTime());
  }
  return 0;
}

}  // namespace

// tool_osc.cpp
int OscCommand(int argc, char** argv);
// tool_peer.cpp
int PeerCommand(int argc, char** argv);
// tool_http.cpp
int HttpCommand(int argc, char** argv);
// tool_cuesheet_play.cpp
int CueSheetPlayCommand(int argc, char** argv);
// tool_cuesheet.cpp
int CueSheetCommand(int argc, char** argv);
// tool_sync.cpp
int SyncCommand(int argc, char** argv);
// tool_ltc.cpp
int LtcCommand(int argc, char** argv);
// tool_dmxf.cpp
int DmxfCommand(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "path") == 0) return PathCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "defs") == 0) return DefsCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "eqp") == 0) return EqpCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "res") == 0) return ResCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "serial") == 0) return SerialCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "usb") == 0) return UsbCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "net") == 0) return NetCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "chunks") == 0) return ChunksCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "record") == 0) return RecordCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "png") == 0) return PngCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "prefs") == 0) return PrefsCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "time") == 0) return TimeCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "mtc") == 0) return MtcCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "sync") == 0) return SyncCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "ltc") == 0) return LtcCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "osc") == 0) return OscCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "peer") == 0) return PeerCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "http") == 0) return HttpCommand(argc - 2, argv + 2);
  if (argc >= 3 && std::strcmp(argv[1], "cuesheet") == 0 && std::strcmp(argv[2], "play") == 0) {
    return CueSheetPlayCommand(argc - 3, argv + 3);
  }
  if (argc >= 2 && std::strcmp(argv[1], "cuesheet") == 0) return CueSheetCommand(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "dmxf") == 0) return DmxfCommand(argc - 2, argv + 2);
  return Usage();
}
