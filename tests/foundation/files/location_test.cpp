#include "foundation/files/location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace location_test {

namespace {

// Pretends that one stick is mounted, so tests do not depend on the machine.
class VolumeFixture : public ::testing::Test {
 protected:
  // The mount list is set through a free function and so lives outside the fixture: what is set
  // here holds for the whole process until TearDown runs.
  void SetUp() override {
    SetMountedVolumesForTesting(std::vector<LVolume>{{"Stick", "/media/ann/Stick"}, {"Backup", "/mnt/Backup"}});
  }
  // Passing nullopt ends the replacement, which an empty list would not express. Without this call
  // the made-up volumes would still be there for the plain tests that run later in the same
  // process.
  void TearDown() override { SetMountedVolumesForTesting(std::nullopt); }
};

using Locations = VolumeFixture;

// A path below a mount point swaps that prefix for the volume's name, so "/media/ann/Stick/a.dms"
// becomes "/Stick/a.dms"; any other path in the table goes below "Root". Since each row is checked
// in both directions, it can hold only tidy paths: one with a trailing "/" would not come back
// unchanged.
TEST_F(Locations, PathsAndLocationsConvertBothWays) {
  struct Case {
    const char* path;
    const char* location;
  };
  const Case cases[] = {
      {"/home/ann/My Show.dms", "file:///Root/home/ann/My%20Show.dms"},
      {"/media/ann/Stick/a.dms", "file:///Stick/a.dms"},
      {"/mnt/Backup/Shows/x y/z.dms", "file:///Backup/Shows/x%20y/z.dms"},
      {"/media/ann/Stick", "file:///Stick"},
      {"/tmp/a:b", "file:///Root/tmp/a%3Ab"},  // ":" is an ordinary byte
      {"/tmp/caf\xC3\xA9", "file:///Root/tmp/caf%C3%A9"},
      {"/", "file:///Root"},
      {"/media/bob/Other/x", "file:///Root/media/bob/Other/x"},  // another user's media is no volume
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocationFromPath(c.path).View(), c.location) << c.path;
    EXPECT_EQ(LocationToPath(LStr(c.location)).value_or("<none>"), c.path) << c.location;
  }
}

// In the first path the empty segment and "." drop out, ".." cancels "x" and the last "/" goes,
// which leaves "/home/ann/y".
TEST_F(Locations, PathsAreTidiedBeforeTheyBecomeLocations) {
  EXPECT_EQ(LocationFromPath("/home//ann/./x/../y/").View(), "file:///Root/home/ann/y");
  EXPECT_EQ(LocationFromPath("/home/..").View(), "file:///Root");
  // An empty path gives an empty location. It is not taken as a relative path, which would have
  // led to the current folder.
  EXPECT_TRUE(LocationFromPath("").IsEmpty());
  const LStr relative = LocationFromPath("some file");
  // The working folder depends on how the tests were started, so the expected text is built from
  // it.
  EXPECT_EQ(relative.View(), std::string(CurrentFolderLocation().View()) + "/some%20file");
}

TEST_F(Locations, ForeignVolumeNamesResolveBelowTheRoot) {
  // A location stored on another system names a missing file, not a wrong one.
  EXPECT_EQ(LocationToPath(LStr("file:///Macintosh%20HD/Users/ann/x.dms")).value_or(""),
            "/Macintosh HD/Users/ann/x.dms");
  // The host "localhost" counts as this machine, and the scheme is matched without regard to case.
  // Another host name is refused, as the next test shows.
  EXPECT_EQ(LocationToPath(LStr("file://localhost/Root/etc")).value_or(""), "/etc");
  EXPECT_EQ(LocationToPath(LStr("FILE:///Root/etc")).value_or(""), "/etc");
  EXPECT_EQ(LocationToPath(LStr("file:///Root/etc/")).value_or(""), "/etc/");  // a folder, no file name
}

// Segments are judged after decoding, so "%2E%2E" is refused just as ".." is. The location reader
// and the reader of stored texts must agree on each row, or a text refused by one could slip in
// through the other.
TEST_F(Locations, UnsafeOrForeignLocationsAreRefused) {
  const char* refused[] = {
      "file:///Root/tmp/%2E%2E/%2E%2E/home/ann/.bashrc",  // escaped ".." climbs after resolution
      "file:///Stick/%2e%2e/%2e%2e/%2e%2e/etc/passwd",    // lower-case escapes too
      "file:///Root/tmp/%2E/x",                           // "."
      "file:///Root/tmp/a/../b",                          // a plain ".." in a stored location
      "file:///Root/etc%2Fpasswd",                        // a decoded "/"
      "file:///Root/tmp/a%00b",                           // NUL
      "file:///Root/tmp//x",                              // empty middle segment
      "file:///",                                         // no volume
      "file:////etc/passwd",                              // empty volume
      "http://example.invalid/Root/x",                    // not a file location
      "file://otherhost/Root/x",
      "//otherhost/Root/x",
      "",
  };
  for (const char* text : refused) {
    EXPECT_FALSE(LocationToPath(LStr(text)).has_value()) << text;
    // Filled beforehand so that the check below proves that a failed call clears its output and
    // does not leave an old location behind.
    LStr location("unchanged");
    EXPECT_FALSE(FileSpecFromURLText(text, location, false)) << text;
    EXPECT_TRUE(location.IsEmpty()) << text;
  }
}

// The names "." and ".." are escaped whole, because as plain text they would be read as steps in a
// path. Dots in other names, even "...", stay as they are.
TEST(LocationEscaping, SegmentsAreEscapedByTheFixedSet) {
  struct Case {
    // A string_view carries its length, so the last row can hold a NUL in the middle of a name.
    std::string_view segment;
    const char* escaped;
  };
  const Case cases[] = {
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"a.b", "a.b"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"A/B", "A%2FB"},
      {"!$'()*+,-._", "!$'()*+,-._"},
      {" :%#?;~=&@", "%20%3A%25%23%3F%3B%7E%3D%26%40"},
      {std::string_view("a\0b", 3), "a%00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeURLSegmentStr(c.segment), c.escaped) << c.escaped;

  std::string text = "file:///Root";
  // An empty segment adds nothing, not even a "/".
  AppendURLSegment(text, "");
  EXPECT_EQ(text, "file:///Root");
  AppendURLSegment(text, "a b");
  AppendURLSegment(text, "c");
  EXPECT_EQ(text, "file:///Root/a%20b/c");
  // A "/" already at the end is used as the separator, so appending "d" gives "c/d" and not
  // "c//d".
  text += '/';
  AppendURLSegment(text, "d");
  EXPECT_EQ(text, "file:///Root/a%20b/c/d");
}

// Decoding has no way to report failure: a "%" without two hex digits after it is copied. In the
// first text only "%20" qualifies, while "%zz" and the cut-off "%4" pass through.
TEST(LocationEscaping, DecodingTakesBadEscapesAsTheyAre) {
  EXPECT_EQ(DecodeURLText("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(DecodeURLText("%c3%A9%"), "\xC3\xA9%");
}

TEST(LocationEscaping, RandomNamesSurviveEscapingAndDecoding) {
  // The fixed seed repeats the same names on each run. They can be empty and can hold any byte,
  // including "/", "%" and NUL.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 100000; ++round) {
    std::string name(static_cast<size_t>(length(random)), '\0');
    for (char& c : name) c = static_cast<char>(byte(random));
    const std::string escaped = EscapeURLSegmentStr(name);
    // A bare "/" would split one name into two segments.
    ASSERT_EQ(escaped.find('/'), std::string::npos);
    ASSERT_EQ(DecodeURLText(escaped), name);
    std::string path = "/x/";
    AppendURLSegment(path, name);
    // Index 3 is just past "/x/", where the appended segment starts. An empty name leaves the path
    // as it was, and reading at its end must give an empty segment.
    size_t cursor = 3;
    ASSERT_EQ(NextURLSegment(path, cursor), name);
  }
}

TEST(URLParts, ParsingSplitsTheSixPartsAndComposingJoinsThemAgain) {
  const LURLParts full("abc://h/p;x?y#z");
  EXPECT_EQ(full.scheme, "abc");
  EXPECT_EQ(full.net_location, "h");
  EXPECT_EQ(full.path, "/p");
  EXPECT_EQ(full.parameters, "x");
  EXPECT_EQ(full.query, "y");
  EXPECT_EQ(full.fragment, "z");
  EXPECT_EQ(full.Compose(), "abc://h/p;x?y#z");

  const LURLParts relative("a/b");
  EXPECT_TRUE(relative.scheme.empty());
  EXPECT_TRUE(relative.net_location.empty());
  EXPECT_EQ(relative.path, "a/b");
  // Composing writes the "//" even when there is no host, and puts a "/" before the path, so a
  // relative text does not come back as it was.
  EXPECT_EQ(relative.Compose(), "///a/b");

  EXPECT_TRUE(LURLParts("").IsEmpty());
  EXPECT_EQ(LURLParts(":x").path, ":x");            // an empty run before ":" is no scheme
  EXPECT_EQ(LURLParts("a b:c").path, "a b:c");      // a blank ends the scheme run
  EXPECT_EQ(LURLParts("x?q;p").parameters, "");     // ";" after "?" belongs to the query
  EXPECT_EQ(LURLParts("x?q;p").query, "q;p");
  EXPECT_EQ(LURLParts("//host").net_location, "host");
}

// A reference takes the parts it lacks from the base, and ".." is worked off against the base's
// folder: "../c" on "/x/y/z" drops "z", climbs over "y" and gives "/x/c". Climbing stops at the
// top, so the last row loses even the volume segment "Root".
TEST(URLParts, RelativeReferencesResolveLikeRFC1808) {
  struct Case {
    const char* reference;
    const char* base;
    // When true, the last segment of the base counts as a folder and stays: "c" on "/x/y" gives
    // "/x/y/c". When false, that segment is replaced, as for a link inside a document.
    bool keep;
    const char* resolved;
  };
  const Case cases[] = {
      {"../c", "file:///x/y/z", false, "file:///x/c"},
      {"./c", "file:///x/y/", false, "file:///x/y/c"},
      {"..", "file:///x", false, "file:///"},
      {"c", "file:///x/y", true, "file:///x/y/c"},
      {"/abs", "file:///x/y", false, "file:///abs"},
      {"", "file:///x/y;p?q#f", false, "file:///x/y;p?q#f"},
      {"#g", "file:///x/y;p?q#f", false, "file:///x/y;p?q#g"},
      {";n", "file:///x/y;p?q", false, "file:///x/y;n"},
      {"?n", "file:///x/y;p?q", false, "file:///x/y;p?n"},
      {"//other/p", "file:///x/y", false, "file://other/p"},
      {"http:z", "file:///x/y", false, "http:///z"},
      {"a/%2E%2E/b", "file:///x/y", false, "file:///x/a/%2E%2E/b"},  // escaped dots stay
      {"../../../../etc", "file:///Root/a", false, "file:///etc"},
  };
  for (const Case& c : cases) {
    LURLParts reference(c.reference);
    // Resolve changes the reference itself; the base is only read.
    reference.Resolve(LURLParts(c.base), c.keep);
    EXPECT_EQ(reference.Compose(), c.resolved) << c.reference << " against " << c.base;
  }
  LStr location("file:///Root/home/ann/Show.dms");
  // Also works in place: "Show.dms" is dropped as the file name, then ".." removes "ann".
  ResolveRelativePath(location, "../bob/Other.dms");
  EXPECT_EQ(location.View(), "file:///Root/home/bob/Other.dms");
}

// Each base segment after the common start costs one "..": from "/a/d/e" to "/a/b/c" only "a" is
// shared, so "d" and "e" give "../../" before "b/c". The base's last segment thus counts as a
// folder.
TEST(URLParts, RelativePathsLeadBackToThePath) {
  struct Case {
    const char* path;
    const char* base;
    const char* relative;
  };
  const Case cases[] = {
      {"/a/b/c", "/a/d/e", "../../b/c"},
      {"/a/b", "/a/b", ""},
      {"/a/b", "/a", "b"},
      {"/a/x%20y/z", "/a/q", "../x%20y/z"},
  };
  for (const Case& c : cases) EXPECT_EQ(RelativeURLPath(c.path, c.base), c.relative) << c.path;
  // No relative path leads from one host to another, so the host is kept and only the shared
  // scheme is left out.
  EXPECT_EQ(MakeRelativeURL("file://h1/a/b", "file://h2/a/c"), "//h1/a/b");
  EXPECT_EQ(MakeRelativeURL("file:///a/b/c", "file:///a/d/e"), "../../b/c");
}

TEST(BaseRelativeLocations, StoredAgainstAFolderAndFoundAgainThere) {
  struct Case {
    const char* location;
    const char* base;
    const char* stored;
  };
  const Case cases[] = {
      {"file:///Root/opt/qv/plans/stage.png", "file:///Root/opt/qv", "plans/stage.png"},
      {"file:///Root/opt/qv/stage.png", "file:///Root/opt/qv/", "stage.png"},
      {"file:///Root/home/ann/My%20Plan.png", "file:///Root/opt/qv", "../../home/ann/My%20Plan.png"},
      {"file:///Stick/show/plan.png", "file:///Root/usr/bin", "../../../Stick/show/plan.png"},
  };
  for (const Case& c : cases) {
    // The volume name is an ordinary segment here, so a relative text can cross volumes: from
    // "Root/usr/bin" three steps up reach the level where "Stick" lies.
    const std::string stored = MakeBaseRelative(LStr(c.location), LStr(c.base));
    EXPECT_EQ(stored, c.stored) << c.location;
    EXPECT_EQ(ResolveBaseRelative(stored, LStr(c.base)).View(), c.location) << c.location;
  }
  // The program moved with its files: the same text finds them at the new place.
  EXPECT_EQ(ResolveBaseRelative("plans/stage.png", LStr("file:///Stick/qv")).View(), "file:///Stick/qv/plans/stage.png");
  // Whole locations (older states, another host, no base) stay as they are.
  EXPECT_EQ(ResolveBaseRelative("file:///Root/x/p.png", LStr("file:///Root/opt")).View(), "file:///Root/x/p.png");
  // An empty base leaves nothing to be relative to, so the whole location is stored. In the other
  // direction a relative text without a base cannot be resolved and gives an empty location.
  EXPECT_EQ(MakeBaseRelative(LStr("file:///Root/x/p.png"), LStr()), "file:///Root/x/p.png");
  EXPECT_EQ(MakeBaseRelative(LStr("file://host/x/p.png"), LStr("file:///Root/opt")), "file://host/x/p.png");
  EXPECT_TRUE(ResolveBaseRelative("p.png", LStr()).IsEmpty());
  // Empty stays empty both ways; it does not turn into the base folder.
  EXPECT_TRUE(ResolveBaseRelative("", LStr("file:///Root/opt")).IsEmpty());
  EXPECT_EQ(MakeBaseRelative(LStr(), LStr("file:///Root/opt")), "");
}

TEST(BaseRelativeLocations, TheBaseIsTheRunningProgramsFolder) {
  char target[4096];
  // readlink writes no terminating NUL, so the path below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
  ASSERT_GT(length, 0);
  const std::filesystem::path program(std::string(target, static_cast<size_t>(length)));
  EXPECT_EQ(LocationToPath(ApplicationBaseLocation()).value_or(""), program.parent_path().string());
}

// A dot alone does not make an extension: "Cue 1.5 final" gets its number at the very end, while
// "Scene.dms" gets it before ".dms".
TEST(LocationNames, NumberedNamesGoBeforeTheExtension) {
  struct Case {
    const char* location;
    uint32_t number;
    const char* numbered;
  };
  const Case cases[] = {
      {"file:///Root/x/Notes", 3, "file:///Root/x/Notes3"},
      {"file:///Root/x/Scene.dms", 2, "file:///Root/x/Scene2.dms"},
      {"file:///Root/x/Cue%201.5%20final", 3, "file:///Root/x/Cue%201.5%20final3"},
      {"file:///Root/x/My%20Show.dms", 12, "file:///Root/x/My%20Show12.dms"},
  };
  for (const Case& c : cases) {
    LStr location(c.location);
    MakeNumberedFileName(location, c.number);
    EXPECT_EQ(location.View(), c.numbered);
  }
}

TEST(LocationNames, FileNamesFoldersAndJoins) {
  const LStr location("file:///Root/home/My%20Show.dms");
  EXPECT_EQ(GetPathFileName(location), "My Show.dms");
  EXPECT_EQ(GetPathFileName(LStr("file:///Root/home/")), "home");  // a trailing "/" is ignored
  // The second argument is one name and not a path, so its "/" is escaped and cannot add a level.
  EXPECT_EQ(JoinPath(LStr("file:///Root/home"), "a/b").View(), "file:///Root/home/a%2Fb");

  LStr folder;
  // Gives the enclosing folder. A bare volume has none, hence the false two lines on.
  EXPECT_TRUE(NormalizeRelativePath(location, folder));
  EXPECT_EQ(folder.View(), "file:///Root/home");
  EXPECT_FALSE(NormalizeRelativePath(LStr("file:///Root"), folder));

  std::string folder_part, name;
  SplitURLPath("/a/b%20c/", folder_part, name);
  EXPECT_EQ(folder_part, "/a/");
  EXPECT_EQ(name, "b c");
}

using StoredLocations = VolumeFixture;

// A stored text may be a location or a plain path, and comes out in one canonical form. A volume
// that is not mounted is placed below "Root" as an ordinary folder, and a trailing "/" is dropped.
TEST_F(StoredLocations, StoredTextsPickTheirVolume) {
  struct Case {
    const char* text;
    const char* location;
  };
  const Case cases[] = {
      {"file:///Root/home/ann/x.dms", "file:///Root/home/ann/x.dms"},
      {"file:///Stick/Shows/a%20b.dms", "file:///Stick/Shows/a%20b.dms"},
      {"file:///Macintosh%20HD/Users/x", "file:///Root/Macintosh%20HD/Users/x"},
      {"/home/ann/x.dms", "file:///Root/home/ann/x.dms"},
      {"file:///Root/a~b/", "file:///Root/a%7Eb"},  // re-escaped canonically
      {"file:///Stick", "file:///Stick"},
  };
  for (const Case& c : cases) {
    LStr location;
    EXPECT_TRUE(FileSpecFromURLText(c.text, location, false)) << c.text;
    EXPECT_EQ(location.View(), c.location) << c.text;
  }
  LStr location;
  ASSERT_TRUE(FileSpecFromURLText("Shows/x.dms", location, false));
  EXPECT_EQ(location.View(), std::string(CurrentFolderLocation().View()) + "/Shows/x.dms");
}

TEST(StoredLocationFolders, FoldersOnTheWayAreCreatedWhenAsked) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/location-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  // The location is already escaped, so the added part must be too: "b%20c" has to become the
  // folder "b c".
  const std::string text = std::string(LocationFromPath(root).View()) + "/a/b%20c/file.txt";
  LStr location;
  ASSERT_TRUE(FileSpecFromURLText(text, location, true));
  EXPECT_EQ(LocationToPath(location).value_or(""), root + "/a/b c/file.txt");
  struct stat item {};
  EXPECT_EQ(stat((root + "/a/b c").c_str(), &item), 0);
  EXPECT_TRUE(S_ISDIR(item.st_mode));
  EXPECT_NE(stat((root + "/a/b c/file.txt").c_str(), &item), 0);  // the file itself is not made
  std::filesystem::remove_all(root);
}

// Only mounts directly below the user's media folders or /mnt count, named after their last
// segment with "\040" decoded to a blank. Volumes keep the order of the table, and the first to
// use a name keeps it. An unreadable line is skipped without spoiling the rest.
TEST(MountTable, MediaMountsBecomeVolumes) {
  const char kMountInfo[] =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/ann/My\\040Stick rw,nosuid shared:20 - vfat /dev/sdb1 rw\n"
      "41 22 8:33 / /run/media/ann/Disk rw shared:21 - ext4 /dev/sdc1 rw\n"
      "42 22 8:49 / /mnt/Backup rw shared:22 - ext4 /dev/sdd1 rw\n"
      "43 22 8:65 / /mnt/Backup/inner rw shared:23 - ext4 /dev/sdd2 rw\n"  // not directly below /mnt
      "44 22 8:81 / /media/bob/Other rw shared:24 - ext4 /dev/sde1 rw\n"   // another user's
      "45 22 8:97 / /mnt/Root rw shared:25 - ext4 /dev/sdf1 rw\n"          // reserved name
      "46 22 8:98 / /mnt/Disk rw shared:26 - ext4 /dev/sdf2 rw\n"          // name taken already
      "garbage\n";
  const auto volumes = ParseMountInfo(kMountInfo, "ann");
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[0].name, "My Stick");
  EXPECT_EQ(volumes[0].mount_point, "/media/ann/My Stick");
  EXPECT_EQ(volumes[1].name, "Disk");
  EXPECT_EQ(volumes[1].mount_point, "/run/media/ann/Disk");
  EXPECT_EQ(volumes[2].name, "Backup");
  // The two are "Backup" and the "Disk" below /mnt: with ann's media left out, that name is no
  // longer taken.
  EXPECT_EQ(ParseMountInfo(kMountInfo, "").size(), 2u);  // without a user only /mnt counts
}

}  // namespace

}  // namespace location_test
