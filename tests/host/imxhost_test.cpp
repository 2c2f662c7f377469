// Runs the imxhost program, and with it the plug-in's library, as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include "host/plugin_library.h"
#include "tests/support/media.h"

namespace imx::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kRowBytes = 1440;
constexpr size_t kPicture525 = 486 * kRowBytes;
constexpr size_t kFrame525At30 = 126'976;

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string PaddedFrame() { return AsText(ReadFixture("every-code-525-30.imx")); }

std::string UnpaddedFrame() {
  const std::string frame = PaddedFrame();
  return frame.substr(0, frame.find_last_not_of('\0') + 1);
}

// Where the first slice start code begins, or npos; ISO/IEC 13818-2 section 6.2.4.
size_t FirstSlice(const std::string& stream) {
  const std::string prefix("\0\0\1", 3);
  size_t at = stream.find(prefix);
  while (at != std::string::npos && at + prefix.size() < stream.size()) {
    const auto row = static_cast<uint8_t>(stream[at + prefix.size()]);
    if (row >= 0x01 && row <= 0xAF) return at;
    at = stream.find(prefix, at + 1);
  }
  return std::string::npos;
}

// As Cb Y Cr Y: luma that rises from line to line, without colour.
std::string Gradient(size_t lines, int first) {
  std::string picture;
  for (size_t line = 0; line < lines; ++line) {
    for (size_t x = 0; x < kRowBytes / 2; ++x) {
      picture += {'\x80', static_cast<char>(first + line / 4)};
    }
  }
  return picture;
}

// Full-swing noise, which a frame of 30 Mb/s cannot hold.
std::string Noise(size_t bytes) {
  std::mt19937 random(5);
  std::string noise(bytes, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  return noise;
}

// With both limited to the codes that every writer can produce.
int LargestDifference(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return 255;
  const auto level = [](char byte) { return std::clamp<int>(static_cast<uint8_t>(byte), 1, 254); };
  int largest = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    largest = std::max(largest, std::abs(level(first[i]) - level(second[i])));
  }
  return largest;
}

#ifndef _WIN32
// What a wait says of a child: its exit status, or 128 and the signal that ended it.
int ExitStatus(int waited) {
  return WIFSIGNALED(waited) ? 128 + WTERMSIG(waited) : WEXITSTATUS(waited);
}
#endif

// The path of a UTF-8 name, whatever the system's code page.
fs::path PathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

// Each test works in an empty folder of its own.
class Imxhost : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(folder);
    fs::create_directory(folder);
    fs::current_path(folder);
  }

  void TearDown() override {
    fs::current_path(ProgramFolder());
    fs::remove_all(folder);
  }

  // Whether the program succeeded. It leaves its standard error in the file "errors".
  static bool Run(const std::string& arguments) { return Status(arguments) == 0; }

  // The program's exit status, or 128 and the signal that ended it. Its standard error goes to the
  // file "errors" unless `arguments` send it elsewhere.
  static int Status(const std::string& arguments, const std::string& launcher = "") {
    std::string command = launcher + (fs::path("..") / "imxhost").string() + " " + arguments;
    if (arguments.find("2>") == std::string::npos) command += " 2>errors";
#ifdef _WIN32
    // In UTF-16, as the system passes it on: the ANSI code page holds few of the characters.
    return _wsystem(PathOf(command).c_str());
#else
    const int status = std::system(command.c_str());
    return ExitStatus(status);
#endif
  }

  // The run must fail, and end its messages with the one line that is the program's own.
  static void ExpectFailure(const std::string& arguments, const std::string& text) {
    SCOPED_TRACE(arguments);
    EXPECT_FALSE(Run(arguments));
    const std::string errors = Read("errors");
    const std::string line = errors.substr(std::min(errors.find("imxhost: "), errors.size()));
    EXPECT_NE(line.find(text), std::string::npos) << errors;
    EXPECT_EQ(std::ranges::count(line, '\n'), 1) << errors;
  }

  static std::string Read(const std::string& name) {
    std::ostringstream contents;
    contents << std::ifstream(PathOf(name), std::ios::binary).rdbuf();
    return contents.str();
  }

  static void Write(const std::string& name, const std::string& contents) {
    std::ofstream(PathOf(name), std::ios::binary) << contents;
  }

  const fs::path folder = ProgramFolder() / "imxhost_test_files";
};

TEST_F(Imxhost, ListsTheFormatsAndExplainsItself) {
  ASSERT_TRUE(Run("formats >list"));
  const std::string list = Read("list");
  EXPECT_EQ(std::ranges::count(list, '\n'), 1 + 6);
  EXPECT_NE(list.find("625    40   720 x 608           576       200704"), std::string::npos);

  ASSERT_TRUE(Run("decode --help >help"));
  EXPECT_NE(Read("help").find("imxhost decode --pixels bgra"), std::string::npos);
}

TEST_F(Imxhost, CodesAClipThroughFilesAndStandardStreams) {
  const std::string clip = Gradient(576, 20) + Gradient(576, 70);
  Write("clip", clip);
  ASSERT_TRUE(Run("encode --standard 625 --rate 40 - - <clip >coded"));
  EXPECT_EQ(fs::file_size("coded"), 2 * 200'704u);
  ASSERT_TRUE(Run("decode coded decoded"));
  EXPECT_EQ(Read("errors"), "");
  EXPECT_LE(LargestDifference(Read("decoded"), clip), 1);
}

// A file is mapped a frame at a time, a pipe is read.
TEST_F(Imxhost, CodesTheSameFramesFromAFileAndFromAPipe) {
  Write("clip", Gradient(576, 20) + Gradient(576, 70) + Gradient(576, 120));
  ASSERT_TRUE(Run("encode --standard 625 --rate 50 clip coded"));
  ASSERT_TRUE(Run("decode coded decoded"));

  ASSERT_TRUE(Run("encode --standard 625 --rate 50 decoded from-file"));
  const std::string self = (fs::path("..") / "imxhost").string();
  ASSERT_TRUE(Run("decode coded - | " + self + " encode --standard 625 --rate 50 - from-pipe"));
  EXPECT_EQ(fs::file_size("from-file"), 3 * 253'952u);
  EXPECT_EQ(Read("from-pipe"), Read("from-file"));
}

TEST_F(Imxhost, CutsPaddedAndUnpaddedFramesAtTheirHeaders) {
  // Zeros precede the first header. The second starts two bytes before the first frame's stored
  // size ends, and the third frame's padding goes beyond its size.
  std::string stream = std::string(3, '\0') + UnpaddedFrame();
  stream.resize(3 + kFrame525At30 - 2);
  const std::string zeros(5000, '\0');
  Write("stream", stream + UnpaddedFrame() + PaddedFrame() + zeros + UnpaddedFrame() + zeros);
  ASSERT_TRUE(Run("decode --geometry coded - decoded <stream"));

  const std::string picture = AsText(ReadFixture("every-code-525-30.expected.uyvy"));
  EXPECT_LE(LargestDifference(Read("decoded"), picture + picture + picture + picture), 2);
}

// Names in another script, for the input, the output and its folder, and in the messages, which
// are UTF-8 in a file.
TEST_F(Imxhost, TakesAndShowsNamesInAnyScript) {
  Write("ключ.imx", PaddedFrame());
  fs::create_directory(PathOf("папка"));
  Write("папка/出力.raw", "precious");
  ASSERT_TRUE(Run("decode ключ.imx папка/出力.raw")) << Read("errors");
  EXPECT_EQ(fs::file_size(PathOf("папка/出力.raw")), kPicture525);
  EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("папка")), {}), 1);
  ASSERT_TRUE(Run("encode --standard 525 --rate 30 папка/出力.raw 符号.imx")) << Read("errors");
  EXPECT_EQ(fs::file_size(PathOf("符号.imx")), kFrame525At30);

  ExpectFailure("decode 無い.imx out", "imxhost: cannot open 無い.imx: No such file or directory");
  ExpectFailure("decode ключ.imx нет/出力.raw", "imxhost: cannot create нет/出力.raw: ");
  ASSERT_TRUE(Run("demo 図 >report")) << Read("errors");
  EXPECT_NE(Read("report").find("wrote    図"), std::string::npos) << Read("report");
  EXPECT_EQ(fs::file_size(PathOf("図/bars.imx")), 253'952u);
}

// Under Windows the parser could take such a path for an option.
TEST_F(Imxhost, TakesAnArgumentThatBeginsWithASlashForAPath) {
  Write("frame", PaddedFrame());
  const std::string here = "/" + fs::current_path().relative_path().generic_string();
  ASSERT_TRUE(Run("decode " + here + "/frame " + here + "/out")) << Read("errors");
  EXPECT_EQ(fs::file_size("out"), kPicture525);
}

TEST_F(Imxhost, EachRasterOptionChoosesItsRows) {
  Write("frame", PaddedFrame());
  ASSERT_TRUE(Run("decode --geometry coded frame coded"));
  const std::string coded = Read("coded");
  const auto rows = [&](size_t first, size_t count, size_t step) {
    std::string picked;
    for (size_t i = 0; i < count; ++i) {
      picked.append(coded, (first + i * step) * kRowBytes, kRowBytes);
    }
    return picked;
  };
  const std::string black = Gradient(1, 16);

  const std::pair<const char*, std::string> cases[] = {
      {"", rows(27, 485, 1) + black},
      {"--geometry offset --fields first-second", rows(18, 247, 2) + black + rows(17, 248, 2)},
      {"--fields second-first", rows(27, 243, 2) + rows(28, 242, 2) + black},
      {"--geometry coded --fields second", rows(1, 256, 2)},
  };
  for (const auto& [options, expected] : cases) {
    ASSERT_TRUE(Run(std::string("decode frame out ") + options)) << options;
    EXPECT_TRUE(Read("out") == expected) << options;
  }

  ASSERT_TRUE(Run("decode --geometry coded --colour 709 frame out"));
  EXPECT_EQ(fs::file_size("out"), coded.size());
  EXPECT_FALSE(Read("out") == coded);
  ASSERT_TRUE(Run("decode --size half frame out"));
  EXPECT_EQ(fs::file_size("out"), 243 * 720u);
  ASSERT_TRUE(Run("decode --size quarter --fields second frame out"));
  EXPECT_EQ(fs::file_size("out"), 120 * 360u);
}

TEST_F(Imxhost, CarriesAPictureThroughOtherPixels) {
  const std::string picture = Gradient(512, 60);
  Write("picture", picture);
  const std::string encode = "encode --standard 525 --rate 30 --geometry coded ";
  ASSERT_TRUE(Run(encode + "picture frame"));
  for (const auto& [pixels, bytes] : {std::pair{"v210", 512 * 1920u}, {"argb-16", 512 * 5760u}}) {
    const std::string option = std::string(" --pixels ") + pixels;
    ASSERT_TRUE(Run("decode --geometry coded frame other" + option));
    EXPECT_EQ(fs::file_size("other"), bytes);
    ASSERT_TRUE(Run(encode + "other again" + option));
    ASSERT_TRUE(Run("decode --geometry coded again decoded"));
    EXPECT_LE(LargestDifference(Read("decoded"), picture), 2) << pixels;
  }
}

TEST_F(Imxhost, RefusesABadJobAndTouchesNoFile) {
  Write("frame", PaddedFrame());
  Write("text", "no frame, though long enough for a header");
  Write("empty", "");
  Write("zeros", std::string(kFrame525At30, '\0'));
  Write("out", "precious");
  fs::create_directory("folder");
  const std::pair<const char*, const char*> cases[] = {
      {"", "try --help"},
      {"decdoe", "decdoe"},
      {"encode --standard 625 --rate 45 frame out", "--rate"},
      {"decode --pixels bgra --colour 709 frame out", "--colour"},
      {"decode missing out", "cannot open missing"},
      {"decode out ./out", "would overwrite the input"},
      {"decode frame nowhere/out", "imxhost: cannot create nowhere/out"},
      {"decode frame folder", "imxhost: cannot create folder"},
      {"encode --standard 525 --rate 30 frame folder", "imxhost: cannot create folder"},
      {"demo out", "cannot create out"},
      {"decode text out", "frame 1: no MPEG-2 sequence header"},
      {"decode empty out", "imxhost: the input holds no frame"},
      {"decode - out <zeros", "imxhost: the input holds no frame"},
      {"encode --standard 525 --rate 30 - out <empty", "imxhost: the input holds no frame"},
      {"decode --size half --pixels v210 frame out", "refuses this --size for these --pixels"},
      {"encode --standard 525 --rate 30 --fields first frame out", "refuses these --fields"},
  };
  for (const auto& [arguments, text] : cases) ExpectFailure(arguments, text);
  EXPECT_EQ(Read("out"), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 7);
}

// A file that was there stays as it was, and none is left beside it. Standard output has had the
// frames before the bad one.
TEST_F(Imxhost, StopsAtABadFrameAndLeavesTheOutputAsItWas) {
  const std::string frame = UnpaddedFrame();
  const size_t lastSlice = frame.rfind(std::string("\0\0\1", 3));
  Write("short", Gradient(486 + 10, 20));
  Write("dense", Gradient(486, 20) + Noise(kPicture525));
  Write("cut", frame + frame + frame.substr(0, frame.size() / 2));
  Write("cut-slice", frame + frame + frame.substr(0, lastSlice));
  Write("other-size", frame + std::string(frame).replace(5, 2, "\x02\x40"));
  Write("out", "precious");

  const std::string encode = "encode --standard 525 --rate 30 ";
  const std::string one = "; the frame before it was good";
  const std::string two = "; the 2 frames before it were good";
  const std::tuple<std::string, std::string, size_t> cases[] = {
      {encode + "short", "frame 2: the input ends after 14400 of the frame's 699840 bytes" + one,
       kFrame525At30},
      {encode + "dense", "frame 2: MPEG2IMXCODEC ERROR BUFFER OVERFLOW (result 131)" + one,
       kFrame525At30},
      {"decode other-size", "frame 2: 720 x 576 is not the size of an IMX frame" + one,
       kPicture525},
      {"decode cut", "frame 3: MPEG2IMXCODEC ERROR IN BITSTREAM (result 36)" + two,
       2 * kPicture525},
      {"decode cut-slice", "frame 3: MPEG2IMXCODEC ERROR IN BITSTREAM (result 36)" + two,
       2 * kPicture525},
  };
  for (const auto& [command, text, goodBytes] : cases) {
    ExpectFailure(command + " out", text);
    ExpectFailure(command + " fresh", text);
    ExpectFailure(command + " - >piped", text);
    EXPECT_EQ(fs::file_size("piped"), goodBytes) << command;
  }
  // The last run's, where the codec's own message comes first.
  EXPECT_NE(Read("errors").find("MPEG2IMX:Codec Decode Error"), std::string::npos);
  EXPECT_TRUE(Read("out") == "precious");
  EXPECT_FALSE(fs::exists("fresh"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 8);
}

// What a folder holds: each file's contents, "-> " and the target of each link, "/" for an empty
// folder; all but "errors".
using Folder = std::map<std::string, std::string>;

Folder Contents() {
  Folder contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_relative(".").generic_string();
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_directory()) {
      if (fs::is_empty(entry.path())) contents[name] = "/";
    } else if (name != "errors") {
      std::ostringstream bytes;
      bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      contents[name] = bytes.str();
    }
  }
  return contents;
}

// Names and sizes, and the contents of small files.
std::string Describe(const Folder& folder) {
  std::string text;
  for (const auto& [name, contents] : folder) {
    text += "\n  " + name + ": " + std::to_string(contents.size()) + " bytes";
    if (contents.size() <= 40) text += " \"" + contents + "\"";
  }
  return text;
}

// Empties the folder, whatever a case made of it.
void Clear() {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
    if (entry.is_directory() && !entry.is_symlink()) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry);
}

struct DriverCase {
  std::string command;  // imxhost's arguments and redirections
  std::string input;    // what "in" holds; "out" holds "precious"
  int status;
  std::string message;  // where the last line of standard error ends; no line at all if empty
  Folder after;
  std::function<void()> prepare = [] {};  // after "in" and "out" are written
  std::function<void()> check = [] {};
  bool unprivileged = false;  // run as a user who may not write the folder
};

// Every frame is written or the run names the first that is not, and every file is as it was or
// as the run says.
TEST_F(Imxhost, KeepsEveryFrameAndFileOrSaysWhichItLost) {
  const std::string frame = PaddedFrame();
  Write("frame", frame);
  ASSERT_TRUE(Run("decode frame picture"));
  const std::string picture = Read("picture");
  // A temporal reference other than 0, which the codec warns of and decodes.
  std::string warned = frame;
  warned[98] = static_cast<char>(warned[98] | 0x40);
  Write("warned", warned);
  ASSERT_TRUE(Run("decode warned warned-picture"));
  ASSERT_NE(Read("errors"), "");
  ASSERT_EQ(Read("warned-picture"), picture);
  const std::string precious = "precious";
  const auto kept = [&](const std::string& input) {
    return Folder{{"in", input}, {"out", precious}};
  };
  const auto wrote = [&](const std::string& input, const std::string& out) {
    return Folder{{"in", input}, {"out", out}};
  };
  const std::string refused = "the output would overwrite the input";
  const std::string longName(250, 'o');

  // Decodes of streams that the splitter cuts around a frame of every-code, which is stored in
  // `stored` bytes and is `unpadded` without its padding, or around the foreign pan frame.
  const std::string unpadded = UnpaddedFrame();
  const size_t stored = kFrame525At30;
  const std::string slot(stored, '\0');
  const std::string endCode("\0\0\1\xB7", 4);
  const std::string pan = AsText(ReadFixture("foreign-pan-625-50.imx"));
  const std::string panUnpadded = pan.substr(0, pan.find_last_not_of('\0') + 1);
  const std::string panFragment = panUnpadded.substr(panUnpadded.size() - 40'000);
  const auto decodesTwo = [&](const std::string& input) {
    return DriverCase{"decode in out", input, 0, "", wrote(input, picture + picture)};
  };
  const auto refuses = [&](const std::string& input, const std::string& message) {
    return DriverCase{"decode in out", input, 1, message, kept(input)};
  };
  const auto byte = [](size_t at) { return "byte " + std::to_string(at); };
  const auto lost = [](size_t from, const std::string& to) {
    return "only zeros from byte " + std::to_string(from) + ", where the frame should start, to " +
           to;
  };
  const std::string noHeader = "no MPEG-2 sequence header at ";

  const DriverCase cases[] = {
      // Zeros as many as the stored size of the frame before them, those that end it counted, are a
      // frame that was lost.
      refuses(unpadded + slot + unpadded,
              "frame 2: " + lost(stored, byte(stored + unpadded.size()))),
      decodesTwo(unpadded + slot.substr(1) + unpadded),
      refuses(frame + std::string(unpadded.size(), '\0'),
              "frame 2: " + lost(stored, "the end of the input")),
      refuses(slot + frame, "frame 1: " + lost(0, byte(stored))),
      // The slices of a picture whose headers were lost.
      refuses(panUnpadded + panFragment + panUnpadded,
              "frame 2: " + noHeader + byte(panUnpadded.size() + FirstSlice(panFragment))),
      // A sequence end code, here across the end of the first frame's stored size.
      decodesTwo(frame + frame + endCode),
      decodesTwo(frame + endCode + frame),
      decodesTwo(frame.substr(0, stored - 2) + endCode + slot.substr(1) + frame),
      refuses(unpadded + endCode + slot + unpadded,
              "frame 2: " + lost(unpadded.size() + endCode.size(),
                                 byte(unpadded.size() + endCode.size() + stored))),
      refuses(frame + endCode + slot.substr(1) + "junk",
              "frame 2: " + noHeader + byte(stored + endCode.size() + stored - 1)),
      {"decode in out", frame, 0, "", wrote(frame, picture)},
      {"decode in " + longName,
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious}, {longName, picture}}},
      {"decode - in <in", frame, 1, refused, kept(frame)},
      {"decode in - >>in", frame, 1, refused, kept(frame)},
#ifndef _WIN32
      // No output takes the place of a closed standard stream.
      {"decode - out <in 2>&-", warned, 0, "", wrote(warned, picture)},
      {"decode in out >&- 2>&-", warned, 0, "", wrote(warned, picture)},
      // Standard output by another name is written in place.
      {"decode in /dev/stdout >>out", frame, 0, "", wrote(frame, precious + picture)},
      {"decode in /dev/fd/1 >>out", frame, 0, "", wrote(frame, precious + picture)},
      {"decode in /proc/self/fd/1 >>out", frame, 0, "", wrote(frame, precious + picture)},
      // A link that leads nowhere yet stays, and its target is made.
      {"decode in out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", "-> target"}, {"target", picture}},
       [] {
         fs::remove("out");
         fs::create_symlink("target", "out");
       }},
      // The new file has the old one's owner and permissions, but never runs as its owner.
      {"decode in out", frame, 0, "", wrote(frame, picture),
       [] {
         fs::permissions("out", static_cast<fs::perms>(04755));
         if (geteuid() == 0) {
           ASSERT_EQ(chown("out", 1234, 1235), 0);
         }
       },
       [] {
         struct stat status {};
         ASSERT_EQ(stat("out", &status), 0);
         EXPECT_EQ(status.st_mode & 07777, 0755u);
         if (geteuid() == 0) {
           EXPECT_EQ(std::pair(status.st_uid, status.st_gid), std::pair(1234u, 1235u));
         }
       }},
      // A file that may be written, in a folder where none may be made.
      {"decode in locked/out",
       frame,
       1,
       "cannot replace locked/out: imxhost writes the new output beside it, and cannot create a "
       "file in locked: Permission denied",
       {{"in", frame}, {"locked/out", precious}},
       [] {
         fs::create_directory("locked");
         fs::rename("out", "locked/out");
         fs::permissions("locked/out", fs::perms::all & ~fs::perms::owner_exec);
         fs::permissions("in",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         fs::permissions("locked", static_cast<fs::perms>(0555));
       },
       [] {},
       true},
#endif
  };
  for (const DriverCase& run : cases) {
    SCOPED_TRACE(run.command.substr(0, 80));
    Clear();
    Write("in", run.input);
    Write("out", precious);
    run.prepare();
#ifndef _WIN32
    const std::string launcher = run.unprivileged && geteuid() == 0
                                     ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
                                     : "";
#else
    const std::string launcher;
#endif
    EXPECT_EQ(Status(run.command, launcher), run.status);
    const std::string errors = fs::exists("errors") ? Read("errors") : "";
    if (run.message.empty()) {
      EXPECT_EQ(errors.find("imxhost"), std::string::npos) << errors;
    } else {
      const std::string line = errors.substr(std::min(errors.find("imxhost: "), errors.size()));
      EXPECT_NE(line.find(run.message), std::string::npos) << errors;
      EXPECT_EQ(std::ranges::count(line, '\n'), 1) << errors;
    }
    const Folder after = Contents();
    EXPECT_TRUE(after == run.after) << "holds" << Describe(after) << "\nnot" << Describe(run.after);
    run.check();
  }
  Clear();
}

#ifndef _WIN32
// Starts imxhost with its standard input from `input`, and its standard error into "errors".
pid_t Start(const std::vector<std::string>& arguments, int input) {
  const std::string program = (fs::path("..") / "imxhost").string();
  std::vector<char*> words{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments)
    words.push_back(const_cast<char*>(argument.c_str()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "errors", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = -1;
  EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, words.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// Waits for the child to end, and gives what the wait says of it.
int Wait(pid_t child) {
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

// The bytes in the file that a run writes beside its output, named or not, or -1 while it has none.
int64_t PartBytes(pid_t child) {
  const fs::path opened = "/proc/" + std::to_string(child) + "/fd";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(opened, error)) {
    const fs::path file = fs::read_symlink(entry.path(), error);
    const std::string name = file.filename().string();
    const bool written = name.ends_with(".part") || name.ends_with(" (deleted)");
    if (error || file.parent_path() != fs::current_path() || !written) continue;
    return static_cast<int64_t>(fs::file_size(entry.path(), error));
  }
  return -1;
}

// Where the system makes files without a name, the output has none until it is put in place, so
// that even a run that is killed leaves nothing; elsewhere the three signals remove it.
bool MakesUnnamedFiles() {
#ifdef O_TMPFILE
  const int descriptor = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor >= 0) close(descriptor);
  return descriptor >= 0 && access("/proc/self/fd", X_OK) == 0;
#else
  return false;
#endif
}

TEST_F(Imxhost, AnInterruptedRunLeavesNothingBehind) {
  const std::string frame = PaddedFrame();
  const auto ignored = std::signal(SIGPIPE, SIG_IGN);  // should the child go first
  std::vector<int> signals{SIGINT, SIGTERM, SIGHUP};
  if (MakesUnnamedFiles()) signals.push_back(SIGKILL);
  for (const int signal : signals) {
    SCOPED_TRACE(signal);
    Clear();
    Write("out", "precious");
    std::array<int, 2> feed{};
    ASSERT_EQ(pipe2(feed.data(), O_CLOEXEC), 0);
    const pid_t child = Start({"decode", "-", "out"}, feed[0]);
    close(feed[0]);
    // Until it has written a frame, and waits for the next.
    for (int sent = 0; sent < 100 && PartBytes(child) <= 0; ++sent) {
      ASSERT_EQ(write(feed[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(PartBytes(child), 0);
    kill(child, signal);
    const int status = Wait(child);
    close(feed[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const Folder after = Contents();
    EXPECT_TRUE(after == (Folder{{"out", "precious"}})) << "holds" << Describe(after);
  }
  std::signal(SIGPIPE, ignored);
}

// A frame of a regular file is mapped, not read. Cut short while the codec reads a frame, the file
// takes pages away from under it, which the run must survive and report.
TEST_F(Imxhost, AnInputCutShortUnderAFrameEndsTheRunWithAWord) {
  constexpr size_t kPicture = 512 * kRowBytes;
  std::string pictures;
  for (int picture = 0; picture < 40; ++picture) pictures += Gradient(512, 20 + picture);
  Write("in", pictures);
  Write("out", "precious");
  const pid_t child =
      Start({"encode", "--standard", "525", "--rate", "30", "--geometry", "coded", "in", "out"}, 0);
  // Once the first frame is out, the codec is on the second.
  while (PartBytes(child) < static_cast<int64_t>(kFrame525At30)) std::this_thread::yield();
  fs::resize_file("in", 0);
  EXPECT_EQ(ExitStatus(Wait(child)), 1);
  EXPECT_NE(Read("errors").find("the input ends after 0 of the frame's " +
                                std::to_string(kPicture) + " bytes; the"),
            std::string::npos)
      << Read("errors");
  const Folder after = Contents();
  EXPECT_TRUE(after == (Folder{{"in", ""}, {"out", "precious"}})) << "holds" << Describe(after);
}

// The output is put in place only after the last frame, and a failure then still counts them.
TEST_F(Imxhost, SaysHowManyFramesWereGoodWhenTheOutputCannotBePutInPlace) {
  const std::string frame = PaddedFrame();
  Write("out", "precious");
  std::array<int, 2> feed{};
  ASSERT_EQ(pipe2(feed.data(), O_CLOEXEC), 0);
  const pid_t child = Start({"decode", "-", "out"}, feed[0]);
  close(feed[0]);
  for (int sent = 0; sent < 2; ++sent) {
    ASSERT_EQ(write(feed[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  for (int wait = 0; wait < 500 && PartBytes(child) < 1; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A folder that is not empty cannot be replaced.
  fs::remove("out");
  fs::create_directories("out/inside");
  close(feed[1]);
  EXPECT_EQ(ExitStatus(Wait(child)), 1);
  const std::string errors = Read("errors");
  EXPECT_NE(errors.find("imxhost: cannot put the new output in the place of out: "),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("; the 2 frames were good\n"), std::string::npos) << errors;
  const Folder after = Contents();
  EXPECT_TRUE(after == (Folder{{"out/inside", "/"}})) << "holds" << Describe(after);
}

// The input is read, not mapped, so its end comes with a word however it moves.
TEST_F(Imxhost, AnInputThatShrinksUnderTheRunEndsItWithAWord) {
  constexpr size_t kPicture = 512 * kRowBytes;
  std::string pictures;
  for (int picture = 0; picture < 8; ++picture) pictures += Gradient(512, 20 + 10 * picture);
  Write("in", pictures);
  ASSERT_EQ(mkfifo("coded", 0644), 0);
  const pid_t child = Start(
      {"encode", "--standard", "525", "--rate", "30", "--geometry", "coded", "in", "coded"}, 0);
  // The frames come as they are read, and a frame is more than the pipe holds, so the child has
  // read at most two pictures once the first frame is in.
  std::ifstream coded("coded", std::ios::binary);
  std::string first(kFrame525At30, '\0');
  ASSERT_TRUE(coded.read(first.data(), static_cast<std::streamsize>(first.size())));
  fs::resize_file("in", 2 * kPicture + kPicture / 2);
  const std::string rest{std::istreambuf_iterator<char>(coded), {}};
  EXPECT_EQ(ExitStatus(Wait(child)), 1);
  EXPECT_EQ(rest.size(), kFrame525At30);
  EXPECT_NE(Read("errors").find("imxhost: frame 3: the input ends after 368640 of the frame's "
                                "737280 bytes; the 2 frames before it were good"),
            std::string::npos)
      << Read("errors");
}
#endif

// The decoder reads a frame as far as its last slice, and would not see what follows.
TEST_F(Imxhost, RefusesWhatIsNotAFrameWhereAFrameShouldStart) {
  const std::string frame = PaddedFrame();
  const auto flipped = [](std::string damaged, size_t byte, int bit) {
    damaged[byte] = static_cast<char>(damaged[byte] ^ 1 << bit);
    return damaged;
  };
  const std::string noise = Noise(frame.size());
  const std::string unpadded = UnpaddedFrame();
  const size_t picture = unpadded.find(std::string("\0\0\1\0", 4));

  const std::pair<std::string, size_t> cases[] = {
      {frame + flipped(frame, 3, 0) + frame, kFrame525At30},
      {frame + flipped(frame, 2, 0) + frame, kFrame525At30},
      {frame + noise + frame, kFrame525At30},
      {frame + std::string(1000, '\0') + noise + frame, kFrame525At30},
      {unpadded + flipped(unpadded, 3, 0) + unpadded, unpadded.size() + picture},
      {unpadded + std::string(2 << 20, '\x55'), kFrame525At30},
  };
  for (const auto& [stream, byte] : cases) {
    Write("stream", stream);
    ExpectFailure("decode stream out",
                  "frame 2: no MPEG-2 sequence header at byte " + std::to_string(byte));
  }
}

// Frames of another encoder, one unpadded and one padded beyond its size.
TEST_F(Imxhost, CutsForeignFramesHoweverTheyArePadded) {
  SKIP_WITHOUT_MEDIA();
  const std::string pan = AsText(ReadMedia("foreign-pan-625-50.imx"));
  const std::string coffee = AsText(ReadMedia("foreign-coffee-525-30.imx"));
  Write("stream",
        pan.substr(0, pan.find_last_not_of('\0') + 1) + coffee + std::string(5000, '\0') + pan);
  ASSERT_TRUE(Run("decode --geometry coded stream decoded")) << Read("errors");

  const std::string panPicture = AsText(ReadMedia("foreign-pan-625-50.expected.uyvy"));
  const std::string coffeePicture = AsText(ReadMedia("foreign-coffee-525-30.expected.uyvy"));
  EXPECT_LE(LargestDifference(Read("decoded"), panPicture + coffeePicture + panPicture), 5);
}

// A device is written as it goes, and not replaced.
TEST_F(Imxhost, WritesToADevice) {
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  Write("frame", PaddedFrame());
  ASSERT_TRUE(Run("decode frame " + device)) << Read("errors");
}

#ifndef _WIN32
// Written beside the file that the link leads to, which takes its place with its permissions.
TEST_F(Imxhost, ReplacesAFileThroughALinkToIt) {
  Write("frame", PaddedFrame());
  Write("file", "old");
  constexpr auto kPermissions = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions("file", kPermissions);
  fs::create_symlink("file", "link");
  ASSERT_TRUE(Run("decode frame link")) << Read("errors");
  EXPECT_TRUE(fs::is_symlink("link"));
  EXPECT_EQ(fs::file_size("file"), kPicture525);
  EXPECT_EQ(fs::status("file").permissions(), kPermissions);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 4);
}

TEST_F(Imxhost, NoticesAFullDiskAndARedirectedInputThatIsTheOutput) {
  Write("frame", PaddedFrame());
  ExpectFailure("decode frame /dev/full", "frame 1: cannot write /dev/full");
  ExpectFailure("formats >/dev/full", "cannot write standard output");
  ExpectFailure("decode - frame <frame", "would overwrite the input");
}
#endif

TEST_F(Imxhost, TheDemoLeavesAFrameAndItsPicture) {
  ASSERT_TRUE(Run("demo made >report"));
  const std::string report = Read("report");
  EXPECT_GT(std::stod(report.substr(report.find("PSNR") + 4)), 45);
  EXPECT_EQ(fs::file_size("made/bars.imx"), 253'952u);

  const std::string bitmap = Read("made/bars.bmp");
  ASSERT_EQ(bitmap.size(), 54 + 720 * 576 * 4u);
  EXPECT_EQ(bitmap.substr(0, 2), "BM");
  // The top row is stored last. Its second bar is 75 % yellow, as B G R.
  const std::string yellow = bitmap.substr(54 + (720 * 575 + 135) * 4, 3);
  EXPECT_LE(LargestDifference(yellow, std::string("\x00\xBF\xBF", 3)), 2);
}

}  // namespace
}  // namespace imx::test
