// Runs the imxhost program, and with it the plug-in's library, as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// How a failure counts the frames that were good, after what it says of the output.
const std::string kOneGoodBefore = "the frame before it was good";
const std::string kTwoGoodBefore = "the 2 frames before it were good";
const std::string kOneGood = "the frame was good";  // once every frame was done
const std::string kTwoGood = "the 2 frames were good";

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

// Far longer than any run, or any step of one, takes, even under a sanitizer.
constexpr int kPatienceSeconds = 20;
constexpr auto kPatience = std::chrono::seconds(kPatienceSeconds);
constexpr int kRanOn = 124;  // the status of a command that timeout ended

// A shell command that is ended, with all that it started, should it run on past kPatience.
std::string Limited(const std::string& command) {
  std::string quoted;
  for (const char letter : command)
    quoted += letter == '\'' ? std::string("'\\''") : std::string(1, letter);
  return "timeout -k 5 " + std::to_string(kPatienceSeconds) + " sh -c '" + quoted + "'";
}

// Ignores a signal while it lives, and so does a child started meanwhile.
class Ignoring {
 public:
  explicit Ignoring(int ignored) : signal(ignored), before(std::signal(ignored, SIG_IGN)) {}
  ~Ignoring() { std::signal(signal, before); }
  Ignoring(const Ignoring&) = delete;
  Ignoring& operator=(const Ignoring&) = delete;

 private:
  int signal;
  void (*before)(int);
};

constexpr uid_t kNobody = 65534;

// What runs a command as a user who may write none of the machine's files, where the tests run as
// root.
std::string Unprivileged() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// The device that a node such as /dev/null is, or none where it is no character device.
std::optional<dev_t> CharacterDevice(const char* path) {
  struct stat status {};
  if (lstat(path, &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
  return status.st_rdev;
}
#endif

// The path of a UTF-8 name, whatever the system's code page.
fs::path PathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }

// By its whole name, which a shell takes as it is: under Wine, cmd now and then fails to find a
// program by a name that it has to look for.
std::string Program() {
#ifdef _WIN32
  return (ProgramFolder() / "imxhost.exe").string();
#else
  return (ProgramFolder() / "imxhost").string();
#endif
}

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

  // Whether the program succeeded, or else its status and its standard error, which it leaves in
  // the file "errors" unless `arguments` send it elsewhere.
  static testing::AssertionResult Run(const std::string& arguments) {
    const int status = Status(arguments);
    if (status == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "imxhost " << arguments << " gave " << status << "\n"
                                       << (fs::exists("errors") ? Errors() : "");
  }

  // The program's exit status, or 128 and the signal that ended it. Its standard error goes to the
  // file "errors" unless `arguments` send it elsewhere.
  static int Status(const std::string& arguments, const std::string& launcher = "") {
    std::string command = launcher + Program() + " " + arguments;
    if (arguments.find("2>") == std::string::npos) command += " 2>errors";
#ifdef _WIN32
    // In UTF-16, as the system passes it on: the ANSI code page holds few of the characters.
    // Wine's cmd now and then fails to start a command, by whatever name: it gives -1, or says
    // that it cannot recognize it, having started nothing. Such a start is made again.
    constexpr int kStarts = 5;
    int status = -1;
    for (int start = 0; start < kStarts; ++start) {
      status = _wsystem(PathOf(command).c_str());
      const bool unstarted = status == -1 || (status != 0 && fs::exists("errors") &&
                                              Read("errors").starts_with("Can't recognize '") &&
                                              arguments.find("2>") == std::string::npos);
      if (!unstarted) break;
    }
    return status;
#else
    const int status = ExitStatus(std::system(Limited(command).c_str()));
    EXPECT_NE(status, kRanOn) << command << " ran on past " << kPatienceSeconds << " s";
    return status;
#endif
  }

  // The run must fail, and end its messages with the one line that is the program's own.
  static void ExpectFailure(const std::string& arguments, const std::string& text,
                            const std::string& launcher = "") {
    SCOPED_TRACE(arguments);
    EXPECT_NE(Status(arguments, launcher), 0);
    const std::string errors = Errors();
    const std::string line = errors.substr(std::min(errors.find("imxhost: "), errors.size()));
    EXPECT_NE(line.find(text), std::string::npos) << errors;
    EXPECT_EQ(std::ranges::count(line, '\n'), 1) << errors;
  }

  static std::string Read(const std::string& name) {
    std::ostringstream contents;
    contents << std::ifstream(PathOf(name), std::ios::binary).rdbuf();
    return contents.str();
  }

  // Standard error as text, whose lines end alike on every system.
  static std::string Errors() {
    std::string errors = Read("errors");
    std::erase(errors, '\r');
    return errors;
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
  ASSERT_TRUE(
      Run("decode coded - | " + Program() + " encode --standard 625 --rate 50 - from-pipe"));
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
  const std::pair<std::string, std::string> cases[] = {
      {"", "try --help"},
      {"decdoe", "decdoe"},
      {"encode --standard 625 --rate 45 frame out", "--rate"},
      {"decode --pixels bgra --colour 709 frame out", "--colour"},
      {"decode missing out", "cannot open missing"},
      {"decode out ./out", "would overwrite the input"},
      {"decode frame nowhere/out", "imxhost: cannot create nowhere/out"},
      {"decode frame folder", "imxhost: cannot create folder: Is a directory\n"},
      {"encode --standard 525 --rate 30 frame folder",
       "imxhost: cannot create folder: Is a directory\n"},
      {"demo out", "cannot create out"},
      {"decode text out", "frame 1: no MPEG-2 sequence header"},
      {"decode empty out", "imxhost: the input holds no frame; out is as it was\n"},
      {"decode - out <zeros", "imxhost: the input holds no frame; out is as it was\n"},
      {"encode --standard 525 --rate 30 - out <empty",
       "imxhost: the input holds no frame; out is as it was\n"},
      {"decode --size half --pixels v210 frame out", "refuses this --size for these --pixels"},
      {"encode --standard 525 --rate 30 --fields first frame out", "refuses these --fields"},
#ifdef _WIN32
      {"decode frame \"bad<name\"",
       "imxhost: cannot create bad<name: Not a name that Windows takes"},
      {"decode frame " + std::string(256, 'n'),
       "imxhost: cannot create " + std::string(256, 'n') + ": File name too long"},
      {"decode frame out\\.", "imxhost: cannot create out\\.: Not a directory"},
#endif
  };
  for (const auto& [arguments, text] : cases) ExpectFailure(arguments, text);
  EXPECT_EQ(Read("out"), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 7);
}

// A file that was there stays as it was, and none is left beside it, and the message says so.
// Standard output has had the frames before the bad one.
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
  const std::string codecCut = "MPEG2IMXCODEC ERROR IN BITSTREAM (result 36); the input ends ";
  const std::tuple<std::string, std::string, size_t> cases[] = {
      {encode + "short", "frame 2: the input ends after 14400 of the frame's 699840 bytes",
       kFrame525At30},
      {encode + "dense", "frame 2: MPEG2IMXCODEC ERROR BUFFER OVERFLOW (result 131)",
       kFrame525At30},
      {"decode other-size",
       "frame 2: the sequence header at byte " + std::to_string(frame.size()) +
           " gives 720 x 576, which is not the size of an IMX frame",
       kPicture525},
      {"decode cut",
       "frame 3: " + codecCut + std::to_string(frame.size() / 2) + " bytes into the frame",
       2 * kPicture525},
      {"decode cut-slice",
       "frame 3: " + codecCut + std::to_string(lastSlice) + " bytes into the frame",
       2 * kPicture525},
  };
  for (const auto& [command, text, goodBytes] : cases) {
    const bool two = goodBytes > kPicture525;
    const std::string& good = two ? kTwoGoodBefore : kOneGoodBefore;
    ExpectFailure(command + " out", text + "; out is as it was (" + good + ")\n");
    ExpectFailure(command + " fresh", text + "; fresh was not made (" + good + ")\n");
    ExpectFailure(command + " - >piped", text + (two ? "; the 2 frames before it were written\n"
                                                     : "; the frame before it was written\n"));
    EXPECT_EQ(fs::file_size("piped"), goodBytes) << command;
  }
  // The last run's, where the codec's own message comes first.
  EXPECT_NE(Read("errors").find("MPEG2IMX:Codec Decode Error"), std::string::npos);
  EXPECT_TRUE(Read("out") == "precious");
  EXPECT_FALSE(fs::exists("fresh"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 8);
}

// What a folder holds: each file's contents, "-> " and the target of each link, "/" for an empty
// folder, "| FIFO" for a FIFO; all but "errors".
using Folder = std::map<std::string, std::string>;

Folder Contents() {
  Folder contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().lexically_relative(".").generic_string();
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_directory()) {
      if (fs::is_empty(entry.path())) contents[name] = "/";
    } else if (entry.is_fifo()) {
      contents[name] = "| FIFO";  // which would wait for a writer to be read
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
    if (!entry.is_symlink() && entry.is_directory()) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry);
}

struct DriverCase {
  std::string name;     // what the row shows, which a failure prints
  std::string command;  // imxhost's arguments and redirections
  std::string input;    // what "in" holds; "out" holds "precious"
  int status;
  std::string message;  // where the last line of standard error ends; no line at all if empty
  Folder after;
  std::function<void()> prepare = [] {};  // after "in" and "out" are written
  std::function<void()> check = [] {};
  bool unprivileged = false;  // run as a user who may not write the folder
  std::string shell{};        // what the shell runs first, before imxhost on the same line
};

// How a run makes the file that it writes beside its output: without a name where the system
// allows it, or named, as where it does not, with the open that would make it unnamed refused.
enum class Form { kUnnamed, kNamed };

#ifdef __linux__
constexpr Form kForms[] = {Form::kUnnamed, Form::kNamed};
#else
constexpr Form kForms[] = {Form::kUnnamed};
#endif

std::string NameOf(Form form) { return form == Form::kNamed ? "named" : "unnamed"; }

#ifndef _WIN32
// The library that refuses to make an unnamed file, loaded into imxhost ahead of the C library.
fs::path NoUnnamedFiles() { return ProgramFolder() / "no_unnamed_files.so"; }

// What the shell puts before imxhost to run it in this form.
std::string Preloaded(Form form) {
  return form == Form::kNamed ? "env LD_PRELOAD='" + NoUnnamedFiles().string() + "' " : "";
}

// Moves "out" into a new folder of `mode`, and gives the folder and the file the owners given where
// the tests run as root; elsewhere both stay the test's own. Anyone may then read "in".
void MoveOut(const std::string& folder, mode_t mode, uid_t folderOwner, uid_t outOwner) {
  const auto owner = [](uid_t wanted) { return geteuid() == 0 ? wanted : geteuid(); };
  fs::create_directory(folder);
  fs::rename("out", folder + "/out");
  constexpr auto kSameGroup = static_cast<gid_t>(-1);
  ASSERT_EQ(chown(folder.c_str(), owner(folderOwner), kSameGroup), 0);
  ASSERT_EQ(chown((folder + "/out").c_str(), owner(outOwner), kSameGroup), 0);
  ASSERT_EQ(chmod(folder.c_str(), mode), 0);
  ASSERT_EQ(chmod("in", 0644), 0);
}

// Whether the tests may mount file systems in a mount namespace of their own, whose mounts the
// machine never sees.
bool MountsOfItsOwn() {
  return geteuid() == 0 &&
         std::system("unshare -m --propagation private mount -t tmpfs probe /dev 2>/dev/null") == 0;
}

// What runs the rest of the line in a mount namespace of its own, over whose /dev a tmpfs is
// mounted that holds only what `made` makes in it, so that the machine's /dev is out of reach.
// From that /dev where `fromDev`, and then each word that leads from the test's folder by ".."
// leads from it still.
std::string InADevOfItsOwn(const std::string& made, bool fromDev) {
  const std::string setUp = "mount -t tmpfs -o mode=755 dev /dev && " + made;
  const std::string run =
      fromDev ? " || exit 1; set -- \"$0\" \"$@\"; for word do shift; case $word in ../*) "
                "word=$PWD/$word;; esac; set -- \"$@\" \"$word\"; done; cd /dev && exec \"$@\""
              : " && exec \"$0\" \"$@\"";
  return "unshare -m --propagation private sh -c '" + setUp + run + "' ";
}

// Moves `file` to `to`, in a folder that may be made, where a user may write it but make no file
// beside it; and lets them read "in".
void ShutIn(const std::string& file, const std::string& to) {
  const fs::path folder = fs::path(to).parent_path();
  fs::create_directories(folder);
  fs::rename(file, to);
  fs::permissions(to, fs::perms::all & ~fs::perms::owner_exec);
  fs::permissions("in", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder, static_cast<fs::perms>(0555));
}

// What a run says of such a file, `out`, in the folder that messages name `holder`.
std::string NoFileBeside(const std::string& out, const std::string& holder) {
  return "cannot replace " + out +
         ": imxhost writes the new output beside it, and cannot create a file in " + holder +
         ": Permission denied; imxhost ... - > " + out + " writes it in place\n";
}
#endif

// The name of a folder nested in folders of 200 letters, `bytes` long.
std::string NestedFolder(size_t bytes) {
  std::string name;
  while (name.size() < bytes) {
    if (!name.empty()) name += '/';
    name += std::string(std::min<size_t>(200, bytes - name.size()), 'n');
  }
  return name;
}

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
  const std::string otherSize = std::string(frame).replace(5, 2, "\x02\x40");
  const std::string longName(250, 'o');
  // A folder here whose whole name has 4,076 bytes.
  const std::string nearLongest = NestedFolder(4076 - fs::current_path().string().size() - 1);

  // Decodes of streams that the splitter cuts around a frame of every-code, which is stored in
  // `stored` bytes and is `unpadded` without its padding, or around the foreign pan frame.
  const std::string unpadded = UnpaddedFrame();
  const size_t stored = kFrame525At30;
  const std::string slot(stored, '\0');
  const std::string endCode("\0\0\1\xB7", 4);
  const std::string pan = AsText(ReadFixture("foreign-pan-625-50.imx"));
  const std::string panUnpadded = pan.substr(0, pan.find_last_not_of('\0') + 1);
  const std::string panFragment = panUnpadded.substr(panUnpadded.size() - 40'000);
  const auto decodesTwo = [&](const std::string& name, const std::string& input) {
    return DriverCase{name, "decode in out", input, 0, "", wrote(input, picture + picture)};
  };
  const auto refuses = [&](const std::string& name, const std::string& input,
                           const std::string& message) {
    return DriverCase{name, "decode in out", input, 1, message, kept(input)};
  };
  const auto byte = [](size_t at) { return "byte " + std::to_string(at); };
  const auto lost = [](size_t from, const std::string& to) {
    return "only zeros from byte " + std::to_string(from) + ", where the frame should start, to " +
           to;
  };
  const std::string noHeader = "no MPEG-2 sequence header at ";

  std::vector<DriverCase> cases{
      // Zeros as many as the stored size of the frame before them, those that end it counted, are a
      // frame that was lost.
      refuses("zeros of a stored frame are a lost frame", unpadded + slot + unpadded,
              "frame 2: " + lost(stored, byte(stored + unpadded.size()))),
      decodesTwo("a byte fewer zeros are padding", unpadded + slot.substr(1) + unpadded),
      refuses("zeros where a frame should start, to the end",
              frame + std::string(unpadded.size(), '\0'),
              "frame 2: " + lost(stored, "the end of the input")),
      refuses("a first frame that was lost", slot + frame, "frame 1: " + lost(0, byte(stored))),
      // The slices of a picture whose headers were lost.
      refuses("slices without headers", panUnpadded + panFragment + panUnpadded,
              "frame 2: " + noHeader + byte(panUnpadded.size() + FirstSlice(panFragment))),
      // A sequence end code, here across the end of the first frame's stored size.
      decodesTwo("an end code after the last frame", frame + frame + endCode),
      decodesTwo("an end code between frames", frame + endCode + frame),
      decodesTwo("an end code across the stored size",
                 frame.substr(0, stored - 2) + endCode + slot.substr(1) + frame),
      refuses("a frame lost after an end code", unpadded + endCode + slot + unpadded,
              "frame 2: " + lost(unpadded.size() + endCode.size(),
                                 byte(unpadded.size() + endCode.size() + stored))),
      refuses("junk after an end code and padding", frame + endCode + slot.substr(1) + "junk",
              "frame 2: " + noHeader + byte(stored + endCode.size() + stored - 1)),
      {"a frame replaces the output", "decode in out", frame, 0, "", wrote(frame, picture)},
      refuses("a failure at frame 2 counts one good frame", frame + otherSize,
              "frame 2: the sequence header at byte " + std::to_string(stored) +
                  " gives 720 x 576, which is not the size of an IMX frame; out is as it was (" +
                  kOneGoodBefore + ")\n"),
      {"an output of a long name",
       "decode in " + longName,
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious}, {longName, picture}}},
      {"an output that is standard input", "decode - in <in", frame, 1, refused, kept(frame)},
      {"standard output that is the input", "decode in - >>in", frame, 1, refused, kept(frame)},
#ifndef _WIN32
      // No output takes the place of a closed standard stream.
      {"a closed standard error", "decode - out <in 2>&-", warned, 0, "", wrote(warned, picture)},
      {"closed standard output and error", "decode in out >&- 2>&-", warned, 0, "",
       wrote(warned, picture)},
      // Standard output by another name is written in place.
      {"standard output as /dev/stdout", "decode in /dev/stdout >>out", frame, 0, "",
       wrote(frame, precious + picture)},
      {"standard output as /dev/fd/1", "decode in /dev/fd/1 >>out", frame, 0, "",
       wrote(frame, precious + picture)},
      {"standard output as /proc/self/fd/1", "decode in /proc/self/fd/1 >>out", frame, 0, "",
       wrote(frame, precious + picture)},
      // What a link that leads nowhere would make is not the run's to choose.
      {"a link that leads nowhere is refused",
       "decode in out",
       frame,
       1,
       "imxhost: cannot create out: it is a link that leads to no file\n",
       {{"in", frame}, {"out", "-> target"}},
       [] {
         fs::remove("out");
         fs::create_symlink("target", "out");
       }},
      {"a link to itself",
       "decode in out",
       frame,
       1,
       "imxhost: cannot create out: Too many levels of symbolic links\n",
       {{"in", frame}, {"out", "-> out"}},
       [] {
         fs::remove("out");
         fs::create_symlink("out", "out");
       }},
      {"the end of a chain of links is replaced",
       "decode in out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", "-> middle"}, {"middle", "-> target"}, {"target", picture}},
       [] {
         fs::remove("out");
         Write("target", "old");
         fs::create_symlink("target", "middle");
         fs::create_symlink("middle", "out");
       }},
      {"a link leads from its own folder",
       "decode in folder/out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious}, {"folder/out", "-> target"}, {"folder/target", picture}},
       [] {
         fs::create_directory("folder");
         Write("folder/target", "old");
         fs::create_symlink("target", "folder/out");
       }},
      // The new file has the old one's owner and permissions, but never runs as its owner.
      {"the owner and permissions without set-ID", "decode in out", frame, 0, "",
       wrote(frame, picture),
       [] {
         // In this order, since a change of owner clears both set-ID bits.
         if (geteuid() == 0) {
           ASSERT_EQ(chown("out", 1234, 1235), 0);
         }
         ASSERT_EQ(chmod("out", 06755), 0);
         struct stat status {};
         ASSERT_EQ(stat("out", &status), 0);
         ASSERT_EQ(status.st_mode & 07777, 06755u);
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
      {"a folder where no file may be made",
       "decode in locked/out",
       frame,
       1,
       NoFileBeside("locked/out", "locked"),
       {{"in", frame}, {"locked/out", precious}},
       [] { ShutIn("out", "locked/out"); },
       [] {},
       true},
      // Messages name the folder where the file lies: the current one, that of a link, and that
      // of a link's ".." after a link to a folder, which is not the folder that the name shows.
      {.name = "a bare name in a folder where no file may be made",
       .command = "decode ../in out 2>../errors",
       .input = frame,
       .status = 1,
       .message = NoFileBeside("out", "."),
       .after = {{"in", frame}, {"locked/out", precious}},
       .prepare = [] { ShutIn("out", "locked/out"); },
       .unprivileged = true,
       .shell = "cd locked && "},
      {.name = "a link in a folder where no file may be made",
       .command = "decode in lk/lnk",
       .input = frame,
       .status = 1,
       .message = NoFileBeside("lk/lnk", "lk"),
       .after = {{"in", frame}, {"lk/f", precious}, {"lk/lnk", "-> f"}},
       .prepare =
           [] {
             fs::create_directory("lk");
             fs::create_symlink("f", "lk/lnk");
             ShutIn("out", "lk/f");
           },
       .unprivileged = true},
      {.name = "a link that climbs out of a linked folder",
       .command = "decode in sub/zl/lk",
       .input = frame,
       .status = 1,
       .message = NoFileBeside("sub/zl/lk", "x/y/ro"),
       .after = {{"in", frame},
                 {"sub/zl", "-> ../x/y/z"},
                 {"x/y/z/lk", "-> ../ro/A"},
                 {"x/y/ro/A", precious}},
       .prepare =
           [] {
             fs::create_directories("sub");
             fs::create_directories("x/y/z");
             fs::create_directories("x/y/ro");
             fs::create_symlink("../x/y/z", "sub/zl");
             fs::create_symlink("../ro/A", "x/y/z/lk");
             ShutIn("out", "x/y/ro/A");
           },
       .unprivileged = true},
      // A name of a descriptor means what the shell opened there, whatever it is.
      {"a pipe as /dev/stdout", "decode in /dev/stdout | cat >out", frame, 0, "",
       wrote(frame, picture)},
      {"a pipe as /dev/fd/3", "decode in /dev/fd/3 3>&1 | cat >out", frame, 0, "",
       wrote(frame, picture)},
      {"a pipe as /dev/stderr", "decode in /dev/stderr 2>&1 | cat >out", frame, 0, "",
       wrote(frame, picture)},
      // By a user who may make no file here or in /dev, so that only the descriptor can be written.
      {.name = "a file open for appending as /dev/stderr",
       .command = "decode in /dev/stderr 2>>out",
       .input = frame,
       .status = 0,
       .message = "",
       .after = wrote(frame, precious + picture),
       .prepare = [] { ASSERT_EQ(chmod("in", 0644), 0); },
       .unprivileged = true},
      {"a file open for appending as /dev/fd/3", "decode in /dev/fd/3 3>>out", frame, 0, "",
       wrote(frame, precious + picture)},
      {"a file open for appending as /proc/thread-self/fd/3",
       "decode in /proc/thread-self/fd/3 3>>out", frame, 0, "", wrote(frame, precious + picture)},
      // Not descriptor 1, nor one that the input then takes.
      {"/dev/fd/1x, which names no descriptor", "decode in /dev/fd/1x >>out", frame, 1,
       "imxhost: cannot create /dev/fd/1x: ", kept(frame)},
      {"fd/1 in a folder of files",
       "decode in d/fd/1 >>out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious}, {"d/fd/1", picture}},
       [] { fs::create_directories("d/fd"); }},
      {.name = "/proc/self/fdinfo/1, which tells of descriptor 1",
       .command = "decode in /proc/self/fdinfo/1 >>out",
       .input = frame,
       .status = 1,
       .message = "imxhost: cannot create /proc/self/fdinfo/1: Permission denied\n",
       .after = kept(frame),
       .prepare = [] { ASSERT_EQ(chmod("in", 0644), 0); },
       .unprivileged = true},
      {"/dev/fd/3 where 3 is not open", "decode in /dev/fd/3 3<&-", frame, 1,
       "imxhost: cannot create /dev/fd/3: Bad file descriptor\n", kept(frame)},
      {.name = "a deleted file as /dev/fd/3",
       .command = "decode in /dev/fd/3",
       .input = frame,
       .status = 0,
       .message = "",
       .after = kept(frame),
       .shell = "exec 3>gone; rm gone; "},
      // Another process's descriptor is what the system opens by its name: here a file that was
      // removed, which is written in place, since nothing can take its place.
      {.name = "another process's deleted file as /proc/PID/fd/3",
       .command = "decode in /proc/$$/fd/3 2>errors; ended=$?; wc -c </proc/$$/fd/3 >size; "
                  "exit $ended",
       .input = frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame}, {"out", precious}, {"size", std::to_string(picture.size()) + "\n"}},
       .shell = "exec 3>gone; rm gone; "},
      // Emptied at the first frame only.
      {.name = "another process's deleted file over two frames",
       .command = "decode in /proc/$$/fd/3 2>errors; ended=$?; wc -c </proc/$$/fd/3 >size; "
                  "exit $ended",
       .input = frame + frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame + frame},
                 {"out", precious},
                 {"size", std::to_string(2 * picture.size()) + "\n"}},
       .shell = "exec 3>gone; rm gone; "},
      // The name that the system shows for it is no other file's.
      {.name = "another process's deleted file beside a file of the name shown for it",
       .command = "decode in /proc/$$/fd/8 2>errors; ended=$?; cat </proc/$$/fd/8 >copy; "
                  "exit $ended",
       .input = frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame}, {"out", precious}, {"g (deleted)", "kept"}, {"copy", picture}},
       .shell = "exec 8>g; rm g; printf kept >'g (deleted)'; "},
      // Nor does what it held before stay after the output.
      {.name = "another process's deleted file that is larger than the output",
       .command = "decode in /proc/$$/fd/3 2>errors; ended=$?; cat </proc/$$/fd/3 >copy; "
                  "exit $ended",
       .input = frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame}, {"out", precious}, {"copy", picture}},
       .prepare = [&] { Write("gone", picture + precious); },
       .shell = "exec 3<>gone; rm gone; "},
      // That of another process's thread is that process's file, replaced as by its name, though
      // the run's own standard output appends to it too.
      {.name = "another process's /proc/PID/task/PID/fd/1",
       .command = "decode in /proc/$$/task/$$/fd/1 2>errors; exit $?",
       .input = frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame}, {"out", precious}, {"held", picture}},
       .prepare = [] { Write("held", "old"); },
       .shell = "exec >>held; "},
      {"a thread that this process does not have", "decode in /proc/self/task/999999999/fd/1",
       frame, 1,
       "imxhost: cannot create /proc/self/task/999999999/fd/1: No such file or directory\n",
       kept(frame)},
      // Nor does what the output's name leads to take the number of the input's.
      {"/dev/fd/N for an input that is not open", "decode /dev/fd/3 out 3<&-", frame, 1,
       "imxhost: cannot open /dev/fd/3: Bad file descriptor\n", kept(frame)},
      // A link to a descriptor's name is that descriptor, here one that is closed, whichever the
      // input takes.
      {"a link to a closed descriptor's name",
       "decode in l3 3>&-",
       frame,
       1,
       "imxhost: cannot create l3: Bad file descriptor\n",
       {{"in", frame}, {"out", precious}, {"l3", "-> /dev/fd/3"}},
       [] { fs::create_symlink("/dev/fd/3", "l3"); }},
      {"a link to /dev/stdout",
       "decode in link | cat >out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", picture}, {"link", "-> /dev/stdout"}},
       [] { fs::create_symlink("/dev/stdout", "link"); }},
      // Whatever the descriptor holds: a file open for appending, or one open for reading alone.
      {"a link to /dev/stdout open for appending",
       "decode in link >>out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious + picture}, {"link", "-> /dev/stdout"}},
       [] { fs::create_symlink("/dev/stdout", "link"); }},
      {"a link to /dev/fd/5 open for appending",
       "decode in link 5>>out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious + picture}, {"link", "-> /dev/fd/5"}},
       [] { fs::create_symlink("/dev/fd/5", "link"); }},
      {"a chain of links to /dev/stdout open for appending",
       "decode in l2 >>out",
       frame,
       0,
       "",
       {{"in", frame}, {"out", precious + picture}, {"l1", "-> /dev/stdout"}, {"l2", "-> l1"}},
       [] {
         fs::create_symlink("/dev/stdout", "l1");
         fs::create_symlink("l1", "l2");
       }},
      {"a link to /proc/self/fd/3 open for reading",
       "decode in link 3<out",
       frame,
       1,
       "imxhost: frame 1: cannot write link: Bad file descriptor\n",
       {{"in", frame}, {"out", precious}, {"link", "-> /proc/self/fd/3"}},
       [] { fs::create_symlink("/proc/self/fd/3", "link"); }},
      // The descriptor that holds what the output's name leads to, here a FIFO that the run also
      // holds open, is no input.
      {.name = "an input that leads to the output's descriptor",
       .command = "decode l3 ff 3<&- 2>errors; ended=$?; rm ff; exit $ended",
       .input = frame,
       .status = 1,
       .message = "imxhost: cannot open l3: Bad file descriptor\n",
       .after = {{"in", frame}, {"out", precious}, {"l3", "-> /proc/self/fd/3"}},
       .prepare = [] { fs::create_symlink("/proc/self/fd/3", "l3"); },
       .shell = "mkfifo ff; exec 7<>ff; "},
      // A removed file is written in place only once there is a frame to write.
      {.name = "another process's deleted file when no frame is done",
       .command = "decode in /proc/$$/fd/3 2>errors; ended=$?; cat </proc/$$/fd/3 >kept; "
                  "exit $ended",
       .input = frame.substr(0, 3),
       .status = 1,
       .message = "imxhost: frame 1: the input ends 3 bytes into the sequence header at byte 0\n",
       .after = {{"in", frame.substr(0, 3)}, {"out", precious}, {"kept", precious}},
       .shell = "printf precious >gone; exec 3<>gone; rm gone; "},
      // Every step after the first look is taken in the folder that it found, so that no whole
      // name of the new file is needed, which here would be too long.
      {"a link in a folder whose whole name is near the longest",
       "decode in " + nearLongest + "/lnk",
       frame,
       0,
       "",
       {{"in", frame},
        {"out", precious},
        {nearLongest + "/lnk", "-> f"},
        {nearLongest + "/f", picture}},
       [&] {
         fs::create_directories(nearLongest);
         Write(nearLongest + "/f", "old");
         fs::create_symlink("f", nearLongest + "/lnk");
       }},
      {"an input as /dev/stdin", "decode /dev/stdin out <in", frame, 0, "", wrote(frame, picture)},
      // An ordinary name is replaced, though standard output also writes the file.
      {"a file that standard output also writes", "decode in out 1<>out", frame, 0, "",
       wrote(frame, picture), [&] { Write("out", picture + picture); }},
      // A standard stream that was closed is no output or input, by any name.
      {"- for a closed standard output", "decode in - >&-", frame, 1,
       "imxhost: cannot write standard output: it is closed\n", kept(frame)},
      {"/dev/stdout for a closed standard output", "decode in /dev/stdout >&-", frame, 1,
       "imxhost: cannot write /dev/stdout: standard output is closed\n", kept(frame)},
      {"- for a closed standard input", "decode - out <&-", frame, 1,
       "imxhost: cannot read standard input: it is closed\n", kept(frame)},
      {"/dev/stdin for a closed standard input", "decode /dev/stdin out <&-", frame, 1,
       "imxhost: cannot read /dev/stdin: standard input is closed\n", kept(frame)},
      {"the formats with standard output closed", "formats >&-", frame, 1,
       "imxhost: cannot write standard output: it is closed\n", kept(frame)},
      {"the demo with standard output closed", "demo made >&-", frame, 1,
       "imxhost: cannot write standard output: it is closed\n", kept(frame)},
      // Zeros are read no further than it takes to know that they hold no frame.
      {.name = "zeros without end",
       .command = "decode /dev/zero out",
       .input = frame,
       .status = 1,
       .message = "imxhost: the input holds no frame in its first 262144 bytes; out is as it "
                  "was\n",
       .after = kept(frame),
       .shell = "timeout 60 "},
      // Counted from where standard input stood, whose first byte is the first that the run read.
      {.name = "zeros from where standard input stands",
       .command = "decode - out; } <in",
       .input = std::string(1 << 20, '\0'),
       .status = 1,
       .message = "imxhost: the input holds no frame in the 262144 bytes from byte 1; out is as it "
                  "was\n",
       .after = kept(std::string(1 << 20, '\0')),
       .shell = "{ dd bs=1 count=1 of=/dev/null 2>&-; "},
      {.name = "zeros without end after a frame",
       .command = "decode - out",
       .input = frame,
       .status = 1,
       .message = "imxhost: frame 2: only zeros from byte " + std::to_string(stored) +
                  ", where the frame should start, for more than " +
                  std::to_string(unpadded.size()) +
                  " bytes; out is as it was (the frame before it was good)\n",
       .after = kept(frame),
       .shell = "cat in /dev/zero 2>/dev/null | timeout 60 "},
      refuses("a sequence header cut short", frame + frame.substr(0, 7),
              "imxhost: frame 2: the input ends 7 bytes into the sequence header at byte " +
                  std::to_string(stored) + "; out is as it was (the frame before it was good)\n"),
      refuses("a start code cut short after a frame", frame + frame.substr(0, 3),
              "imxhost: frame 2: the input ends 3 bytes into the sequence header at byte " +
                  std::to_string(stored) + "; out is as it was (the frame before it was good)\n"),
      refuses("a byte that opens no start code after a frame", frame + "\x12",
              "imxhost: frame 2: no MPEG-2 sequence header at byte " + std::to_string(stored) +
                  "; out is as it was (the frame before it was good)\n"),
      refuses("a first frame's start code cut short", frame.substr(0, 3),
              "imxhost: frame 1: the input ends 3 bytes into the sequence header at byte 0; out is "
              "as it was\n"),
      {.name = "a write beyond the limit of a file's size",
       .command = "decode in out",
       .input = frame,
       .status = 1,
       .message = "imxhost: frame 1: cannot write out: File too large; out is as it was\n",
       .after = kept(frame),
       .shell = "ulimit -f 100; "},
      {"an output without a name", "decode in ''", frame, 1,
       "imxhost: the output has no name; give a file, or - for standard output\n", kept(frame)},
      // In a sticky folder of another's, a user may replace their own file, and in their own, any
      // file that they may write.
      {.name = "a user's own file in another's sticky folder",
       .command = "decode in sticky/out",
       .input = frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame}, {"sticky/out", picture}},
       .prepare = [] { MoveOut("sticky", 01777, geteuid(), kNobody); },
       .unprivileged = true},
      {.name = "another's file in a user's own sticky folder",
       .command = "decode in sticky/out",
       .input = frame,
       .status = 0,
       .message = "",
       .after = {{"in", frame}, {"sticky/out", picture}},
       .prepare =
           [] {
             MoveOut("sticky", 01755, kNobody, geteuid());
             ASSERT_EQ(chmod("sticky/out", 0666), 0);
           },
       .unprivileged = true},
      // A file that the user may not write, though they could replace it.
      {.name = "a user's own read-only output",
       .command = "decode in own/out",
       .input = frame,
       .status = 1,
       .message = "imxhost: cannot create own/out: Permission denied\n",
       .after = {{"in", frame}, {"own/out", precious}},
       .prepare =
           [] {
             MoveOut("own", 0755, kNobody, kNobody);
             ASSERT_EQ(chmod("own/out", 0444), 0);
           },
       .unprivileged = true},
#endif
  };
#ifndef _WIN32
  if (geteuid() == 0) {
    constexpr uid_t kOwner = 1234;
    constexpr uid_t kFolderOwner = 1235;
    static constexpr gid_t kUsers = 100;
    const DriverCase asRoot[] = {
        // Another's file in another's sticky folder is replaced by whoever may act as any owner,
        // which root need not.
        {"another's file in another's sticky folder", "decode in sticky/out", frame, 0, "",
         Folder{{"in", frame}, {"sticky/out", picture}},
         [] { MoveOut("sticky", 01777, kFolderOwner, kOwner); }},
        {.name = "another's file in another's sticky folder, by root without CAP_FOWNER",
         .command = "decode in sticky/out",
         .input = frame,
         .status = 1,
         .message = "imxhost: cannot replace sticky/out: it is another user's, and only they or "
                    "the owner of sticky may replace it; imxhost ... - > sticky/out writes it in "
                    "place\n",
         .after = {{"in", frame}, {"sticky/out", precious}},
         .prepare = [] { MoveOut("sticky", 01777, kFolderOwner, kOwner); },
         .shell = "setpriv --inh-caps=-fowner --bounding-set=-fowner "},
        // A user who may not give the new file to the old one's owner gives it the old one's group,
        // if it is one of theirs.
        {.name = "the group of a user who may not give the file away",
         .command = "decode in shared/out",
         .input = frame,
         .status = 0,
         .message = "",
         .after = {{"in", frame}, {"shared/out", picture}},
         .prepare =
             [] {
               MoveOut("shared", 0777, 0, 0);
               ASSERT_EQ(chown("shared/out", 0, kUsers), 0);
               ASSERT_EQ(chmod("shared/out", 0664), 0);
             },
         .check =
             [] {
               struct stat status {};
               ASSERT_EQ(stat("shared/out", &status), 0);
               EXPECT_EQ(std::pair(status.st_gid, status.st_mode & 07777),
                         std::pair(kUsers, 0664u));
             },
         .shell = "setpriv --reuid=65534 --regid=65534 --groups=100 "},
    };
    cases.insert(cases.end(), std::begin(asRoot), std::end(asRoot));
  }
  const bool ownDevs = MountsOfItsOwn();
  const std::string streams =
      "ln -s /proc/self/fd/0 /dev/stdin && ln -s /proc/self/fd/1 /dev/stdout && "
      "ln -s /proc/self/fd/2 /dev/stderr";
  // Where a row's names lead into /dev, a build that took them wrongly could replace a node there,
  // and as root a node of the machine's own: as root, such a row runs only in a /dev of its own.
  const std::string ownDev = InADevOfItsOwn(
      "mknod -m 666 /dev/null c 1 3 && mknod -m 666 /dev/zero c 1 5 && "
      "ln -s /proc/self/fd /dev/fd && " +
          streams,
      false);
  const auto leadsIntoDev = [](const DriverCase& run) {
    return run.command.find("/dev/") != std::string::npos ||
           std::ranges::any_of(
               Contents(), [](const auto& entry) { return entry.second.starts_with("-> /dev"); });
  };
  std::vector<std::string> unrun;
  if (ownDevs) {
    const DriverCase inADevOfItsOwn[] = {
        // A bare name in /dev means what the same name in the folder of /dev means.
        {.name = "stdout from /dev",
         .command = "decode \"$PWD/in\" stdout >>out",
         .input = frame,
         .status = 0,
         .message = "",
         .after = wrote(frame, precious + picture),
         .shell = InADevOfItsOwn(streams + " && ln -s /proc/self/fd /dev/fd", true)},
        // The run reaches its descriptors through /proc, which a /dev need not lead to.
        {.name = "a /dev without its fd link",
         .command = "decode in out",
         .input = frame,
         .status = 0,
         .message = "",
         .after = wrote(frame, picture),
         .shell = InADevOfItsOwn(streams, false)},
    };
    cases.insert(cases.end(), std::begin(inADevOfItsOwn), std::end(inADevOfItsOwn));
    // Where the link were not taken for the descriptor, the run would write the null device that
    // it opened in place of the closed stream: here a node of its own /dev.
    for (const std::string leads : {"/dev/stdout", "/proc/self/fd/1"}) {
      cases.push_back({.name = "a link to " + leads + " when standard output is closed",
                       .command = "decode in link >&-",
                       .input = frame,
                       .status = 1,
                       .message = "imxhost: cannot write link: standard output is closed\n",
                       .after = {{"in", frame}, {"out", precious}, {"link", "-> " + leads}},
                       .prepare = [leads] { fs::create_symlink(leads, "link"); },
                       .shell = ownDev});
    }
  }
#endif
  // A file left beside the output in either form is in the folder after.
  for (const Form form : kForms) {
    for (const DriverCase& run : cases) {
      SCOPED_TRACE(run.name + ", " + NameOf(form) + ": " + run.command.substr(0, 80));
      Clear();
      Write("in", run.input);
      Write("out", precious);
      run.prepare();
#ifndef _WIN32
      std::string launcher = Preloaded(form);
      if (run.unprivileged) launcher = Unprivileged() + launcher;
      if (geteuid() == 0 && run.shell.find("unshare") == std::string::npos && leadsIntoDev(run)) {
        if (!ownDevs) {
          unrun.push_back(run.name);
          continue;
        }
        launcher = ownDev + launcher;
      }
      launcher = run.shell + launcher;
#else
      const std::string launcher;
#endif
      EXPECT_EQ(Status(run.command, launcher), run.status);
      const std::string errors = fs::exists("errors") ? Errors() : "";
      if (run.message.empty()) {
        EXPECT_EQ(errors.find("imxhost"), std::string::npos) << errors;
      } else {
        const std::string line = errors.substr(std::min(errors.find("imxhost: "), errors.size()));
        EXPECT_NE(line.find(run.message), std::string::npos) << errors;
        EXPECT_EQ(std::ranges::count(line, '\n'), 1) << errors;
      }
      const Folder after = Contents();
      EXPECT_TRUE(after == run.after)
          << "holds" << Describe(after) << "\nnot" << Describe(run.after);
      run.check();
    }
  }
  Clear();
#ifndef _WIN32
  for (const std::string& name : unrun) {
    std::cout << "Not run, as it needs a /dev of its own: " << name << "\n";
  }
#endif
}

#ifndef _WIN32
// What a child has said so far.
std::string ErrorsSoFar() {
  std::ostringstream contents;
  contents << std::ifstream("errors", std::ios::binary).rdbuf();
  return contents.str();
}

// The test's environment, with the library of the named form preloaded where it asks for it.
std::vector<std::string> EnvironmentOf(Form form) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("LD_PRELOAD=")) variables.emplace_back(*variable);
  }
  if (form == Form::kNamed) variables.push_back("LD_PRELOAD=" + NoUnnamedFiles().string());
  return variables;
}

// The words of a list for exec, which end with a null.
std::vector<char*> Words(std::vector<std::string>& strings) {
  std::vector<char*> words;
  for (std::string& text : strings) words.push_back(text.data());
  words.push_back(nullptr);
  return words;
}

// imxhost in the background, with its standard input from `input` and its standard error into
// "errors", in the form given. It starts with the signals of interruption and SIGPIPE as the
// system sets them, whatever the test's own, but for `ignored`, which it starts with ignored. It is
// killed should the test end before it.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, int input, Form form = Form::kUnnamed,
        int ignored = 0) {
    std::vector<std::string> command{(fs::path("..") / "imxhost").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = EnvironmentOf(form);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "errors", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
      if (signal != ignored) sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    {
      std::optional<Ignoring> ignoring;
      if (ignored != 0) ignoring.emplace(ignored);
      EXPECT_EQ(posix_spawn(&id, command[0].c_str(), &actions, &attributes, Words(command).data(),
                            Words(environment).data()),
                0);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~Child() {
    if (Ended()) return;
    kill(id, SIGKILL);
    waitpid(id, nullptr, 0);
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Id() const { return id; }

  // Whether it has ended, without waiting.
  bool Ended() {
    if (waited || id <= 0) return true;
    int status = 0;
    const pid_t ended = waitpid(id, &status, WNOHANG);
    if (ended == id) waited = status;
    return ended != 0;
  }

  // What the wait says of it once it ends. One that runs on past kPatience fails the test, and is
  // killed.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!Ended() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!Ended()) {
      ADD_FAILURE() << "imxhost did not end in time; it said: " << ErrorsSoFar();
      kill(id, SIGKILL);
      int status = 0;
      if (waitpid(id, &status, 0) == id) waited = status;
    }
    return waited.value_or(-1);
  }

 private:
  pid_t id = -1;
  std::optional<int> waited;
};

// Tries `ready` until it holds; false, and the test failed, should the child end first or the
// wait run past kPatience.
[[nodiscard]] bool Await(Child& child, const std::string& what,
                         const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // Asked first, so that `ready` sees all that the child did before it ended.
    const bool ended = child.Ended();
    if (ready()) return true;
    if (ended) {
      ADD_FAILURE() << "imxhost ended before " << what << "; it said: " << ErrorsSoFar();
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "imxhost did not come to " << what << " in time";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Writes `bytes` to `feed`, the end of a pipe that does not block, as the child reads them.
[[nodiscard]] bool Send(Child& child, int feed, std::string_view bytes) {
  return Await(child, "reading its input", [&] {
    const ssize_t written = write(feed, bytes.data(), bytes.size());
    if (written > 0) bytes.remove_prefix(static_cast<size_t>(written));
    return bytes.empty();
  });
}

// A pipe into a child's standard input. The end here does not block; both close with it.
class Feed {
 public:
  Feed() {
    EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
  }
  ~Feed() {
    for (const int end : ends) {
      if (end >= 0) close(end);
    }
  }
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  int ChildEnd() const { return ends[0]; }
  int End() const { return ends[1]; }
  // The child then reads to the end of its input.
  void Close() {
    close(ends[1]);
    ends[1] = -1;
  }

 private:
  std::array<int, 2> ends{-1, -1};
};

// Reads from `fifo`, opened without blocking, until `bytes` holds `count` or the child closes its
// end. Until the child opens it, the FIFO reads as empty; once the child has ended, empty is the
// end.
[[nodiscard]] bool Receive(Child& child, int fifo, std::string& bytes, size_t count) {
  bool opened = false;
  return Await(child, "writing its output", [&] {
    opened = opened || child.Ended();
    std::array<char, 65536> buffer{};
    ssize_t got = 0;
    // All that is there, so that nothing is left once the child has ended.
    while (bytes.size() < count &&
           (got = read(fifo, buffer.data(), std::min(buffer.size(), count - bytes.size()))) > 0) {
      bytes.append(buffer.data(), static_cast<size_t>(got));
      opened = true;
    }
    opened = opened || got < 0;
    return bytes.size() == count || (opened && got == 0);
  });
}

// The bytes in the file that a run writes beside its output in `folder`, named or not, or -1 while
// it has none.
int64_t PartBytes(pid_t child, const fs::path& folder = {}) {
  const fs::path opened = "/proc/" + std::to_string(child) + "/fd";
  const fs::path where = folder.empty() ? fs::current_path() : fs::current_path() / folder;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(opened, error)) {
    const fs::path file = fs::read_symlink(entry.path(), error);
    const std::string name = file.filename().string();
    const bool written = name.ends_with(".part") || name.ends_with(" (deleted)");
    if (error || file.parent_path() != where || !written) continue;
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

// The files of the named form, which must all be gone once a run ends.
size_t PartFiles(const Folder& folder) {
  const std::regex part("(.*/)?imxhost-[0-9a-f]{8}\\.part");
  return std::ranges::count_if(
      folder, [&](const auto& file) { return std::regex_match(file.first, part); });
}

TEST_F(Imxhost, AnInterruptedRunLeavesNothingBehind) {
  const std::string frame = PaddedFrame();
  const Ignoring pipes(SIGPIPE);  // should the child go first
  // Some signals leave the memory of the process they end in a file, which its folder need not get.
  struct rlimit cores {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &cores), 0);
  const struct rlimit noCores { 0, cores.rlim_max };
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCores), 0);
  const std::unique_ptr<const struct rlimit, void (*)(const struct rlimit*)> restore(
      &cores, [](const struct rlimit* before) { setrlimit(RLIMIT_CORE, before); });
  for (const Form form : kForms) {
    const bool unnamed = form == Form::kUnnamed && MakesUnnamedFiles();
    // Every signal that ends a process and can be caught, of each kind of end.
    std::vector<int> signals{SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                             SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGRTMIN,
                             SIGSEGV, SIGABRT, SIGSYS,    SIGPWR,  SIGRTMAX};
    if (unnamed) signals.push_back(SIGKILL);
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // AddressSanitizer takes it for a report of its own, and the run leaves such a handler be.
    std::erase(signals, SIGSEGV);
#endif
#endif
    for (const int signal : signals) {
      SCOPED_TRACE(NameOf(form) + ", signal " + std::to_string(signal));
      Clear();
      Write("out", "precious");
      Feed feed;
      Child child({"decode", "-", "out"}, feed.ChildEnd(), form);
      // Frames as fast as it reads them, until it has written one.
      size_t sent = 0;
      ASSERT_TRUE(Await(child, "its first frame", [&] {
        const ssize_t written = write(feed.End(), frame.data() + sent, frame.size() - sent);
        if (written > 0) sent = (sent + static_cast<size_t>(written)) % frame.size();
        return PartBytes(child.Id()) > 0;
      }));
      EXPECT_EQ(PartFiles(Contents()), unnamed ? 0u : 1u) << "holds" << Describe(Contents());
      kill(child.Id(), signal);
      const int status = child.Wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      const Folder after = Contents();
      EXPECT_TRUE(after == (Folder{{"out", "precious"}})) << "holds" << Describe(after);
    }
  }
}

// An interruption that was ignored when the run started, as under nohup or in a shell's background,
// is ignored still: the run goes on, and finishes.
TEST_F(Imxhost, AnInterruptionIgnoredAtTheStartStaysIgnored) {
  const std::string frame = PaddedFrame();
  Write("frame", frame);
  ASSERT_TRUE(Run("decode frame picture"));
  const std::string picture = Read("picture");
  const Ignoring pipes(SIGPIPE);  // should the child go first
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Clear();
    Feed feed;
    Child child({"decode", "-", "out"}, feed.ChildEnd(), Form::kUnnamed, signal);
    ASSERT_TRUE(Send(child, feed.End(), frame + frame));
    ASSERT_TRUE(Await(child, "its first frame", [&] { return PartBytes(child.Id()) > 0; }));
    kill(child.Id(), signal);
    // It cannot end before the end of its input, by which time a handler would have run.
    ASSERT_TRUE(Send(child, feed.End(), frame));
    feed.Close();
    EXPECT_EQ(ExitStatus(child.Wait()), 0) << Read("errors");
    const Folder after = Contents();
    EXPECT_TRUE(after == (Folder{{"out", picture + picture + picture}}))
        << "holds" << Describe(after);
  }
}

// A frame of a regular file is mapped, not read. Cut short for good while the run is on a frame,
// the file may take pages away from under the codec, which the run must survive, and the run
// reports the cut by the end of that frame or at the next.
TEST_F(Imxhost, AnInputCutShortWhileTheRunGoesOnEndsItWithAWord) {
  constexpr size_t kPicture = 512 * kRowBytes;
  std::string pictures;
  for (int picture = 0; picture < 40; ++picture) pictures += Gradient(512, 20 + picture);
  Write("in", pictures);
  Write("out", "precious");
  Child child({"encode", "--standard", "525", "--rate", "30", "--geometry", "coded", "in", "out"},
              0);
  // Once the first frame is out, the codec is on the second.
  ASSERT_TRUE(Await(child, "its first frame",
                    [&] { return PartBytes(child.Id()) >= static_cast<int64_t>(kFrame525At30); }));
  fs::resize_file("in", 0);
  EXPECT_EQ(ExitStatus(child.Wait()), 1);
  EXPECT_NE(
      Read("errors").find(": cannot read in: it was cut from " + std::to_string(40 * kPicture) +
                          " to 0 bytes while it was read; out is as it was ("),
      std::string::npos)
      << Read("errors");
  const Folder after = Contents();
  EXPECT_TRUE(after == (Folder{{"in", ""}, {"out", "precious"}})) << "holds" << Describe(after);
}

// Cut under the codec, and grown back before the frame is written, the input has its size again:
// only the pages that the frame lost tell.
TEST_F(Imxhost, AnInputCutShortUnderAFrameEndsTheRunWithAWord) {
  constexpr size_t kPicture = 512 * kRowBytes;
  const std::string pictures = Gradient(512, 20) + Gradient(512, 60) + Gradient(512, 100);
  Write("in", pictures);
  Write("out", "precious");
  const std::string cut = "env IMX_CUT_UNDER_MAPPING=2 LD_PRELOAD='" +
                          (ProgramFolder() / "cut_under_a_frame.so").string() + "' ";
  EXPECT_EQ(Status("encode --standard 525 --rate 30 --geometry coded in out", cut), 1);
  EXPECT_EQ(Errors(),
            "imxhost: frame 2: the input was cut short while its frame was read; out is "
            "as it was (" +
                kOneGoodBefore + ")\n");
  const std::string grown = pictures.substr(0, kPicture) + std::string(2 * kPicture, '\0');
  const Folder after = Contents();
  EXPECT_TRUE(after == (Folder{{"in", grown}, {"out", "precious"}})) << "holds" << Describe(after);
}

// The output is put in place only after the last frame, and a failure then still counts them.
TEST_F(Imxhost, SaysHowManyFramesWereGoodWhenTheOutputCannotBePutInPlace) {
  const std::string frame = PaddedFrame();
  const Ignoring pipes(SIGPIPE);  // should the child go first
  for (const auto& [frames, count] : {std::pair{1, kOneGood}, {2, kTwoGood}}) {
    SCOPED_TRACE(frames);
    Clear();
    Write("out", "precious");
    Feed feed;
    Child child({"decode", "-", "out"}, feed.ChildEnd());
    std::string input;
    for (int sent = 0; sent < frames; ++sent) input += frame;
    ASSERT_TRUE(Send(child, feed.End(), input));
    // Once the file beside the output is made, the output has been looked at; it is put in place
    // only at the end of the input.
    ASSERT_TRUE(Await(child, "making its output", [&] { return PartBytes(child.Id()) >= 0; }));
    // A folder that is not empty cannot be replaced.
    fs::remove("out");
    fs::create_directories("out/inside");
    feed.Close();
    EXPECT_EQ(ExitStatus(child.Wait()), 1);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("imxhost: cannot put the new output in the place of out: "),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("; out is as it was (" + count + ")\n"), std::string::npos) << errors;
    const Folder after = Contents();
    EXPECT_TRUE(after == (Folder{{"out/inside", "/"}})) << "holds" << Describe(after);
  }
}

// Whether the child has `file`, in this folder, open to read or write it, not only held by its name
// as the output is before the run opens it.
bool HasOpen(pid_t child, const fs::path& file) {
  std::error_code error;
  const fs::path process = "/proc/" + std::to_string(child);
  for (const fs::directory_entry& entry : fs::directory_iterator(process / "fd", error)) {
    if (fs::read_symlink(entry.path(), error) != fs::current_path() / file) continue;
    std::ifstream information(process / "fdinfo" / entry.path().filename());
    std::string field;
    std::string flags;
    while (information >> field >> flags && field != "flags:") {
    }
    if (field == "flags:" && (std::stoi(flags, nullptr, 8) & O_PATH) == 0) return true;
  }
  return false;
}

// Whether the child waits in an open, as that of a FIFO without a reader, with `file` open.
bool WaitsInAnOpen(pid_t child, const fs::path& file) {
  std::ifstream call("/proc/" + std::to_string(child) + "/syscall");
  std::string number;
  return call >> number && number == std::to_string(SYS_openat) && HasOpen(child, file);
}

// A write into a pipe that nobody reads fails as any other write does, rather than by the signal
// that would end the run.
TEST_F(Imxhost, AWriteIntoAPipeThatNobodyReadsFails) {
  Write("in", PaddedFrame());
  ASSERT_EQ(mkfifo("out", 0644), 0);
  Child child({"decode", "in", "out"}, 0);
  const int out = open("out", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(out, 0);
  const bool opened =
      Await(child, "opening its output", [&] { return HasOpen(child.Id(), "out"); });
  close(out);
  ASSERT_TRUE(opened);
  // A frame is more than a pipe holds.
  EXPECT_EQ(ExitStatus(child.Wait()), 1);
  EXPECT_EQ(Errors(), "imxhost: frame 1: cannot write out: Broken pipe\n");
}

// The new output swapped for a folder can be neither put in place nor removed, and the failure
// says that it is left, and where: by the name of its folder, or where the system says that the
// folder lies once that name leads elsewhere. One that another removed is not spoken of.
TEST_F(Imxhost, SaysWhatIsLeftBesideTheOutputWhenItCannotBeRemoved) {
  const Ignoring pipes(SIGPIPE);  // should the child go first
  const std::string frame = PaddedFrame();
  enum class Change {
    kSwapped,
    kSwappedInAMovedFolder,
    kSwappedInAFolderMovedForAnother,
    kRemoved
  };
  for (const Change change : {Change::kSwapped, Change::kSwappedInAMovedFolder,
                              Change::kSwappedInAFolderMovedForAnother, Change::kRemoved}) {
    SCOPED_TRACE(static_cast<int>(change));
    Clear();
    fs::create_directory("d");
    Write("d/out", "precious");
    Feed feed;
    Child child({"decode", "-", "d/out"}, feed.ChildEnd(), Form::kNamed);
    ASSERT_TRUE(Send(child, feed.End(), frame));
    ASSERT_TRUE(Await(child, "making its output", [&] { return PartBytes(child.Id(), "d") >= 0; }));
    const Folder before = Contents();
    const auto part = std::ranges::find_if(before, [](const auto& file) {
      return std::regex_match(file.first, std::regex("d/imxhost-[0-9a-f]{8}\\.part"));
    });
    ASSERT_NE(part, before.end()) << "holds" << Describe(before);
    const std::string name = fs::path(part->first).filename().string();
    std::string holder = "d";
    if (change == Change::kSwappedInAMovedFolder ||
        change == Change::kSwappedInAFolderMovedForAnother) {
      fs::rename("d", "moved");
      holder = "moved";
    }
    // Whose name then leads to another folder.
    if (change == Change::kSwappedInAFolderMovedForAnother) fs::create_directory("d");
    fs::remove(holder + "/" + name);
    if (change == Change::kRemoved) {
      ASSERT_TRUE(Send(child, feed.End(), "no frame, though long enough for a header"));
    } else {
      fs::create_directory(holder + "/" + name);
    }
    feed.Close();
    EXPECT_EQ(ExitStatus(child.Wait()), 1);
    const std::string shown =
        change == Change::kSwapped ? "d" : (fs::current_path() / "moved").string();
    EXPECT_EQ(Errors(),
              change == Change::kRemoved
                  ? "imxhost: frame 2: no MPEG-2 sequence header at byte " +
                        std::to_string(kFrame525At30) + "; d/out is as it was (" + kOneGoodBefore +
                        ")\n"
                  : "imxhost: cannot put the new output in the place of d/out: Not a directory; "
                    "d/out is as it was (the frame was good); cannot remove " +
                        shown + "/" + name + ", which imxhost wrote beside it: Is a directory\n");
    Folder after{{holder + "/out", "precious"}};
    if (change != Change::kRemoved) after[holder + "/" + name] = "/";
    if (change == Change::kSwappedInAFolderMovedForAnother) after["d"] = "/";
    EXPECT_TRUE(Contents() == after) << "holds" << Describe(Contents());
  }
}

// A regular input that is cut ahead of what was read, even at the edge of a frame, is no end of the
// input, whether it is mapped, as for an encode, or read, as for a decode. The size that tells a
// cut is the largest since the input was opened, before anything was read.
TEST_F(Imxhost, AnInputCutAheadOfTheReadEndsTheRunWithAWord) {
  constexpr size_t kPicture = 512 * kRowBytes;
  std::string pictures;
  for (int picture = 0; picture < 8; ++picture) pictures += Gradient(512, 20 + 10 * picture);
  std::string frames;
  for (int frame = 0; frame < 8; ++frame) frames += PaddedFrame();
  const std::string geometry = "--geometry";
  const std::tuple<std::vector<std::string>, std::string, size_t, size_t> cases[] = {
      {{"encode", "--standard", "525", "--rate", "30", geometry, "coded", "in", "out"},
       pictures,
       kPicture,
       kFrame525At30},
      {{"decode", geometry, "coded", "in", "out"}, frames, kFrame525At30, kPicture},
  };
  // In frames of the input: the size that it is given while the run waits to open its output, and
  // once the run has written a frame, 0 for none; then the cut that the run reports.
  const std::tuple<std::string, size_t, size_t, size_t, size_t> moments[] = {
      {"cut after a frame", 0, 4, 8, 4},
      {"cut before the first read", 4, 0, 8, 4},
      {"grown before the first read and cut after a frame", 12, 10, 12, 10},
  };
  for (const auto& [arguments, input, inBytes, outBytes] : cases) {
    for (const auto& [moment, waiting, written, from, to] : moments) {
      SCOPED_TRACE(arguments.front() + ", " + moment);
      Clear();
      Write("in", input);
      ASSERT_EQ(mkfifo("out", 0644), 0);
      Child child(arguments, 0);
      if (waiting != 0) {
        ASSERT_TRUE(
            Await(child, "opening its output", [&] { return WaitsInAnOpen(child.Id(), "in"); }));
        fs::resize_file("in", waiting * inBytes);
      }
      // An output is more than a pipe holds, so the child has read at most two frames ahead once
      // the first output is in.
      const int out = open("out", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(out, 0);
      std::string first;
      std::string rest;
      if (Receive(child, out, first, outBytes) && written != 0) {
        fs::resize_file("in", written * inBytes);
      }
      EXPECT_TRUE(Receive(child, out, rest, std::string::npos));
      close(out);
      EXPECT_EQ(ExitStatus(child.Wait()), 1);
      EXPECT_LE(rest.size(), 2 * outBytes);
      const std::string errors = Read("errors");
      // No frame was written before a cut that came first.
      EXPECT_NE(errors.find(": cannot read in: it was cut from " + std::to_string(from * inBytes) +
                            " to " + std::to_string(to * inBytes) + " bytes while it was read" +
                            (written == 0 ? "\n" : "; the ")),
                std::string::npos)
          << errors;
    }
  }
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
      // A start code that the input ends after, but not a sequence header's.
      {frame + std::string("\0\0\1\xB5", 4), kFrame525At30},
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
  const auto unpadded = [](const std::string& frame) {
    return frame.substr(0, frame.find_last_not_of('\0') + 1);
  };
  const std::string zeros(5000, '\0');
  for (const std::string name : {"foreign-pan-625-50", "foreign-coffee-525-30"}) {
    SCOPED_TRACE(name);
    const std::string frame = AsText(ReadMedia(name + ".imx"));
    Write("stream", unpadded(frame) + frame + zeros + unpadded(frame) + zeros);
    ASSERT_TRUE(Run("decode --geometry coded stream decoded")) << Read("errors");
    const std::string picture = AsText(ReadMedia(name + ".expected.uyvy"));
    EXPECT_LE(LargestDifference(Read("decoded"), picture + picture + picture), 5);
  }
}

// Raw pictures back to back hold no sizes, so a decode keeps to the standard of its first frame.
TEST_F(Imxhost, DecodesFramesOfEveryRateOfOneStandardOnly) {
  Write("picture", Gradient(486, 40));
  std::string stream;
  for (const char* rate : {"50", "40", "30"}) {
    ASSERT_TRUE(Run(std::string("encode --standard 525 --rate ") + rate + " picture frame"));
    stream += Read("frame");
  }
  Write("stream", stream);
  ASSERT_TRUE(Run("decode stream decoded")) << Read("errors");
  const std::string decoded = Read("decoded");
  ASSERT_EQ(decoded.size(), 3 * kPicture525);
  // But for the last line, which a 525-line frame does not hold.
  const size_t coded = kPicture525 - kRowBytes;
  for (size_t picture = 0; picture < 3; ++picture) {
    EXPECT_LE(LargestDifference(decoded.substr(picture * kPicture525, coded),
                                Read("picture").substr(0, coded)),
              2);
  }

  const std::string pan = AsText(ReadFixture("foreign-pan-625-50.imx"));
  const std::string frame = Read("frame");  // the last, at 30 Mb/s
  const std::pair<std::string, std::string> mixed[] = {
      {stream + pan,
       "frame 4: a 625-line frame after 525-line frames; a raw output holds one picture size; "
       "decoded is as it was (the 3 frames before it were good)\n"},
      {frame + pan,
       "frame 2: a 625-line frame after a 525-line frame; a raw output holds one picture size; "
       "decoded is as it was (the frame before it was good)\n"},
      {pan + frame,
       "frame 2: a 525-line frame after a 625-line frame; a raw output holds one picture size; "
       "decoded is as it was (the frame before it was good)\n"},
  };
  for (const auto& [input, text] : mixed) {
    Write("mixed", input);
    ExpectFailure("decode mixed decoded", "imxhost: " + text);
  }
  EXPECT_EQ(fs::file_size("decoded"), 3 * kPicture525);
}

#ifdef _WIN32
// Windows replaces no file that another program has open, however it shares it, even one that holds
// it only to ask about it, as file browsers and indexers do. Such an output is refused before the
// work, and nothing is left beside it once that program closes it.
TEST_F(Imxhost, RefusesAnOutputThatAnotherProgramHasOpen) {
  Write("in", PaddedFrame());
  Write("held", "precious");
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const std::tuple<DWORD, DWORD, const char*, std::string> cases[] = {
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, "reading alone", ""},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, "writing too", ""},
      {GENERIC_READ | GENERIC_WRITE, kAll, "removing too", ""},
      // Wine replaces no file that another program holds, however it holds it. The second name of
      // it that tells this stays until that program closes it.
      {FILE_READ_ATTRIBUTES, kAll, "asking about it alone", "; .\\imxhost-"},
  };
  // By its name, and by one that Windows takes for it.
  for (const std::string name : {"held", "held."}) {
    for (const auto& [access, sharing, how, left] : cases) {
      SCOPED_TRACE(name + ", " + how);
      const HANDLE held = CreateFileW(L"held", access, sharing, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
      ExpectFailure("decode in " + name, "imxhost: cannot create " + name +
                                             ": Another program has it open" +
                                             (left.empty() ? "\n" : left));
      CloseHandle(held);
      EXPECT_EQ(Read("held"), "precious");
      EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 3);
    }
  }
}
#endif

// A device is written as it goes, and not replaced. The machine's own is written by a user who
// could not replace it, whatever the run tried, and must be the same device after.
TEST_F(Imxhost, WritesToADevice) {
  Write("frame", PaddedFrame());
#ifdef _WIN32
  ASSERT_TRUE(Run("decode frame NUL")) << Read("errors");
#else
  const std::optional<dev_t> null = CharacterDevice("/dev/null");
  ASSERT_TRUE(null);
  EXPECT_EQ(Status("decode frame /dev/null", Unprivileged()), 0);
  EXPECT_EQ(CharacterDevice("/dev/null"), null);
  const Folder after = Contents();
  EXPECT_TRUE(after == (Folder{{"frame", PaddedFrame()}})) << "holds" << Describe(after);
#endif
  EXPECT_EQ(Errors(), "");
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

// Where the system will not follow a link, as another user's in a sticky folder that all may write,
// the run gets the system's reason, and the file that the link leads to is kept.
TEST_F(Imxhost, RefusesALinkThatTheSystemWillNotFollow) {
  if (geteuid() != 0) GTEST_SKIP() << "needs another user's link";
  if (Read("/proc/sys/fs/protected_symlinks") != "1\n") {
    GTEST_SKIP() << "this system follows such links";
  }
  Write("in", PaddedFrame());
  Write("victim", "precious");
  fs::create_directory("shared");
  ASSERT_EQ(chmod("shared", 01777), 0);
  fs::create_symlink(fs::current_path() / "victim", "shared/link");
  ASSERT_EQ(lchown("shared/link", 65534, 65534), 0);
  ExpectFailure("decode in shared/link", "imxhost: cannot create shared/link: Permission denied\n");
  EXPECT_EQ(Read("victim"), "precious");
}

// A file whose whole name the system cannot give back, as one too long or in a folder that the user
// may not search, still has a name: it is replaced through the folders that the links lead from,
// and a run that fails leaves it as it was, rather than emptied and written in place.
TEST_F(Imxhost, ReplacesAFileWhoseWholeNameTheSystemCannotGiveBack) {
  const std::string frame = PaddedFrame();
  Write("in", frame);
  ASSERT_TRUE(Run("decode in picture")) << Errors();
  const std::string picture = Read("picture");
  Write("bad", frame + "junk");
  ASSERT_EQ(chmod("bad", 0644), 0);
  // A folder nine folders of 240 letters deep, through a link to one as deep.
  std::string deep;
  for (int level = 0; level < 9; ++level) deep += "/" + std::string(240, 'd');
  fs::create_directories("real" + deep);
  fs::create_symlink(fs::current_path() / ("real" + deep), "A");
  fs::create_directories("A" + deep);
  const std::string file = "A" + deep + "/f";
  const std::unique_ptr<const char, void (*)(const char*)> removeDeep(
      "rm -rf real", [](const char* command) { std::system(command); });
  // By a link whose text is the file's whole name, and by a relative one beside the file.
  fs::create_symlink(fs::current_path() / file, "lnk");
  fs::create_symlink("f", "A" + deep + "/rel");
  for (const std::string& link : {std::string("lnk"), "A" + deep + "/rel"}) {
    for (const auto& [input, status, after] :
         {std::tuple{"bad", 1, "precious"}, {"in", 0, picture.c_str()}}) {
      SCOPED_TRACE(std::string(input) + " into " + link.substr(0, 10));
      Write(file, "precious");
      EXPECT_EQ(Status("decode " + std::string(input) + " " + link), status) << Errors();
      EXPECT_TRUE(Read(file) == after) << Read(file).size() << " bytes";
    }
    EXPECT_TRUE(fs::is_symlink(link));
  }

  if (geteuid() != 0) return;
  // Root's folder, which nobody may search, holds one that all may write, where nobody runs.
  fs::create_directories("priv/sub");
  ASSERT_EQ(chmod("priv", 0700), 0);
  ASSERT_EQ(chmod("priv/sub", 0777), 0);
  Write("priv/sub/f", "precious");
  ASSERT_EQ(chmod("priv/sub/f", 0666), 0);
  fs::create_symlink("f", "priv/sub/lnk");
  const std::string here = fs::current_path().string();
  const std::string inside = "cd priv/sub && exec " + Unprivileged() + here +
                             "/../imxhost decode " + here + "/bad lnk 2>" + here + "/errors";
  EXPECT_EQ(ExitStatus(std::system(Limited(inside).c_str())), 1);
  EXPECT_NE(Errors().find("; lnk is as it was (the frame before it was good)\n"), std::string::npos)
      << Errors();
  EXPECT_EQ(Read("priv/sub/f"), "precious");
}

// The output's name is looked at before the input is opened, which for a FIFO waits for its writer
// as long as that likes, and looked at again once it is: a file that left the name meanwhile is
// neither written where no name leads nor replaced.
TEST_F(Imxhost, FollowsTheOutputsNameAgainOnceTheInputIsOpen) {
  const std::string frame = PaddedFrame();
  Write("frame", frame);
  ASSERT_TRUE(Run("decode frame picture")) << Errors();
  const std::string picture = Read("picture");
  const Ignoring pipes(SIGPIPE);  // should the child go first
  struct Change {
    std::string name;
    std::function<void()> meanwhile;
    int status;
    std::string errors;
    Folder after;
  };
  const Change changes[] = {
      {"removed",
       [] { fs::remove("A"); },
       1,
       "imxhost: cannot create lnk: it is a link that leads to no file\n",
       {{"in", "| FIFO"}, {"lnk", "-> A"}}},
      {"saved as an editor saves it",
       [] {
         Write("A.tmp", "SAVED");
         fs::rename("A.tmp", "A");
       },
       0,
       "",
       {{"in", "| FIFO"}, {"lnk", "-> A"}, {"A", picture}}},
      {"moved away, and another made in its place",
       [] {
         fs::rename("A", "A.bak");
         Write("A", "EDITOR");
       },
       0,
       "",
       {{"in", "| FIFO"}, {"lnk", "-> A"}, {"A", picture}, {"A.bak", "precious"}}},
  };
  for (const Form form : kForms) {
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name + ", " + NameOf(form));
      Clear();
      Write("A", "precious");
      fs::create_symlink("A", "lnk");
      ASSERT_EQ(mkfifo("in", 0644), 0);
      Child child({"decode", "in", "lnk"}, 0, form);
      // It holds what the name led to once it has looked.
      const fs::path held = fs::current_path() / "A";
      ASSERT_TRUE(Await(child, "looking at its output", [&] {
        std::error_code error;
        const fs::path opened = "/proc/" + std::to_string(child.Id()) + "/fd";
        for (const fs::directory_entry& entry : fs::directory_iterator(opened, error)) {
          if (fs::read_symlink(entry.path(), error) == held) return true;
        }
        return false;
      }));
      change.meanwhile();
      int writer = -1;
      ASSERT_TRUE(Await(child, "opening its input", [&] {
        writer = open("in", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
      }));
      // A run that is refused reads nothing.
      const bool sent = change.status != 0 || Send(child, writer, frame);
      close(writer);
      ASSERT_TRUE(sent);
      EXPECT_EQ(ExitStatus(child.Wait()), change.status);
      EXPECT_EQ(Errors(), change.errors);
      const Folder after = Contents();
      EXPECT_TRUE(after == change.after) << "holds" << Describe(after);
    }
  }
}

// Once the output's folder is found, the run holds it, and makes, names, puts in place and removes
// the new file in it, whatever becomes of the folder's name meanwhile: renamed, or swapped for a
// link to another folder, it neither carries the output elsewhere nor hides the new file.
TEST_F(Imxhost, KeepsToTheFolderThatItFound) {
  const std::string frame = PaddedFrame();
  Write("frame", frame);
  ASSERT_TRUE(Run("decode frame picture")) << Errors();
  const std::string picture = Read("picture");
  fs::remove("frame");
  fs::remove("picture");
  const Ignoring pipes(SIGPIPE);  // should the child go first
  enum class End { kInput, kBadFrame, kSignal };
  struct Change {
    std::string name;
    bool linked;  // the folder's name then leads to another folder
    End end;
    Folder after;
  };
  const Folder others{{"d", "-> other"}, {"other/out", "another's"}};
  const auto with = [](Folder files, const Folder& more) {
    files.insert(more.begin(), more.end());
    return files;
  };
  const Change changes[] = {
      {"swapped for a link, then the end of the input", true, End::kInput,
       with({{"moved/out", picture + picture}}, others)},
      {"swapped for a link, then a bad frame", true, End::kBadFrame,
       with({{"moved/out", "precious"}}, others)},
      {"renamed, then a bad frame",
       false,
       End::kBadFrame,
       {{"moved/out", "precious"}, {"other/out", "another's"}}},
      {"renamed, then a signal",
       false,
       End::kSignal,
       {{"moved/out", "precious"}, {"other/out", "another's"}}},
  };
  for (const Form form : kForms) {
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name + ", " + NameOf(form));
      Clear();
      fs::create_directories("d");
      fs::create_directories("other");
      Write("d/out", "precious");
      Write("other/out", "another's");
      Feed feed;
      Child child({"decode", "-", "d/out"}, feed.ChildEnd(), form);
      // The first frame ends where the next one's header starts.
      ASSERT_TRUE(Send(child, feed.End(), frame + frame.substr(0, 7)));
      ASSERT_TRUE(Await(child, "its first frame", [&] { return PartBytes(child.Id(), "d") > 0; }));
      fs::rename("d", "moved");
      if (change.linked) fs::create_symlink("other", "d");
      if (change.end == End::kSignal) {
        kill(child.Id(), SIGTERM);
        EXPECT_EQ(ExitStatus(child.Wait()), 128 + SIGTERM);
      } else {
        const bool good = change.end == End::kInput;
        if (good) {
          ASSERT_TRUE(Send(child, feed.End(), frame.substr(7)));
        }
        feed.Close();
        EXPECT_EQ(ExitStatus(child.Wait()), good ? 0 : 1);
        EXPECT_EQ(Errors(), good ? ""
                                 : "imxhost: frame 2: the input ends 7 bytes into the "
                                   "sequence header at byte 126976; d/out is as it was (the "
                                   "frame before it was good)\n");
      }
      const Folder after = Contents();
      EXPECT_TRUE(after == change.after) << "holds" << Describe(after);
    }
  }
}

// The name of another process's descriptor leads where the system takes it: here into a pipe, which
// has no name that could be followed.
TEST_F(Imxhost, WritesThroughADescriptorOfAnotherProcess) {
  Write("in", PaddedFrame());
  ASSERT_TRUE(Run("decode in picture"));
  const std::string self = (fs::path("..") / "imxhost").string();
  const std::string script =
      "sh -c '\"$0\" decode in /proc/$$/fd/1 2>errors; echo $? >status' " + self + " | cat >out";
  EXPECT_EQ(ExitStatus(std::system(Limited(script).c_str())), 0);
  EXPECT_EQ(Read("status"), "0\n") << Read("errors");
  EXPECT_TRUE(Read("out") == Read("picture"));
}

// A regular file as standard input is read from where another program left it, as a pipe would be,
// and is left where the run stopped reading it, by either of its names.
TEST_F(Imxhost, ReadsStandardInputFromWhereItStands) {
  constexpr size_t kPicture = 512 * kRowBytes;
  const std::string pictures = Gradient(512, 20) + Gradient(512, 60) + Gradient(512, 100);
  const std::string frame = PaddedFrame();
  const std::tuple<std::string, std::string, size_t, std::string> cases[] = {
      {"encode --standard 525 --rate 30 --geometry coded", pictures, kPicture, "frames"},
      {"decode --geometry coded", frame + frame + frame, kFrame525At30, "pictures"},
  };
  for (const auto& [command, input, inBytes, name] : cases) {
    for (const std::string in : {"-", "/dev/stdin"}) {
      SCOPED_TRACE(command + " " + in);
      Write("in", input);
      const std::string skip = "dd bs=" + std::to_string(inBytes) + " count=1 of=/dev/null 2>&-";
      ASSERT_EQ(Status(command + " " + in + " two; cat >rest; } <in", "{ " + skip + "; "), 0)
          << Read("errors");
      ASSERT_EQ(Status(command + " - three <in"), 0) << Read("errors");
      const std::string three = Read("three");
      EXPECT_TRUE(Read("two") == three.substr(three.size() / 3)) << name;
      EXPECT_EQ(Read("rest"), "");
    }
  }
}

// The bytes that a failure names are counted from the start of the file, wherever standard input
// stood in it, and frames from the first that the run read.
TEST_F(Imxhost, NamesBytesByTheirPlaceInAnInputThatStoodMidWay) {
  const std::string frame = PaddedFrame();
  const std::string two = frame + frame;
  const std::string failed = "imxhost: frame 2: ";
  const std::string at = std::to_string(2 * kFrame525At30);
  const std::string good = "; out is as it was (the frame before it was good)\n";
  const std::pair<std::string, std::string> cases[] = {
      {two + "no frame, though long enough for a header",
       failed + "no MPEG-2 sequence header at byte " + at + good},
      {two + frame.substr(0, 7),
       failed + "the input ends 7 bytes into the sequence header at byte " + at + good},
      {two + std::string(frame).replace(5, 2, "\x02\x40"),
       failed + "the sequence header at byte " + at +
           " gives 720 x 576, which is not the size of an IMX frame" + good},
      {two + std::string(kFrame525At30, '\0') + frame,
       failed + "only zeros from byte " + at + ", where the frame should start, for more than " +
           std::to_string(UnpaddedFrame().size()) + " bytes" + good},
      {frame + std::string(1 << 20, '\0'),
       "imxhost: the input holds no frame in the 262144 bytes from byte " +
           std::to_string(kFrame525At30) + "; out is as it was\n"},
  };
  const std::string skip = "dd bs=" + std::to_string(kFrame525At30) + " count=1 of=/dev/null 2>&-";
  for (const auto& [input, text] : cases) {
    SCOPED_TRACE(text);
    Write("in", input);
    Write("out", "precious");
    EXPECT_EQ(Status("decode - out; } <in", "{ " + skip + "; "), 1);
    EXPECT_NE(Errors().find(text), std::string::npos) << Errors();
    EXPECT_EQ(Read("out"), "precious");
  }
}

// An output that cannot be replaced, though it may be written, is refused before the first frame,
// with the way to write it all the same.
TEST_F(Imxhost, RefusesAnOutputThatCannotBeReplacedBeforeTheWork) {
  if (geteuid() != 0) GTEST_SKIP() << "needs another user's file, and a mount";
  Write("in", PaddedFrame());
  const auto refused = [&](const std::string& out, const std::string& why,
                           const std::string& launcher) {
    SCOPED_TRACE(out);
    EXPECT_EQ(Status("decode in " + out, launcher), 1);
    EXPECT_EQ(Read("errors"), "imxhost: cannot replace " + out + ": " + why + "; imxhost ... - > " +
                                  out + " writes it in place\n");
    EXPECT_EQ(Read(out.c_str()), "precious");
    EXPECT_EQ(Status("decode in - >" + out, launcher), 0) << Read("errors");
    EXPECT_EQ(fs::file_size(out), kPicture525);
  };

  // A sticky folder of root's lets another user write root's file, but not replace it.
  fs::create_directory("shared");
  ASSERT_EQ(chmod("shared", 01777), 0);
  Write("shared/out", "precious");
  ASSERT_EQ(chmod("shared/out", 0666), 0);
  refused("shared/out", "it is another user's, and only they or the owner of shared may replace it",
          Unprivileged());

  Write("source", "precious");
  Write("mounted", "");
  if (std::system("mount --bind source mounted 2>/dev/null") != 0) {
    GTEST_SKIP() << "cannot mount here";
  }
  const std::unique_ptr<const char, void (*)(const char*)> mount("mounted", [](const char* path) {
    EXPECT_EQ(std::system(("umount " + std::string(path)).c_str()), 0);
  });
  refused("mounted", "a file is mounted on it", "");
}

// What runs imxhost in `form` with the library that notes its calls to the disk, and the settings
// of that library given.
std::string WithDiskCalls(Form form, const std::string& settings) {
  std::string preload = (ProgramFolder() / "disk_calls.so").string();
  if (form == Form::kNamed) preload += " " + NoUnnamedFiles().string();
  return "env " + settings + " LD_PRELOAD='" + preload + "' ";
}

// The new output is on the disk before it has a name or takes the place of the old one, and so is
// its folder after that, so that a power cut leaves the one or the other. Where the disk fails, the
// run says which of them it left.
TEST_F(Imxhost, PutsTheNewOutputOnTheDiskBeforeItTakesThePlaceOfTheOld) {
  const std::string frame = PaddedFrame();
  Write("frame", frame);
  ASSERT_TRUE(Run("decode frame picture"));
  const std::string picture = Read("picture");
  const std::string eio = "Input/output error";
  struct DiskCase {
    std::string out;
    std::string failed;  // the call that fails, as its line in "calls" begins; none if empty
    int status;
    std::string message;
    int error = EIO;  // what the call that fails gives
  };
  const DiskCase cases[] = {
      {"out", "", 0, ""},
      {"sub/out", "", 0, ""},
      {"sub/out", "fdatasync", 1,
       "imxhost: cannot write sub/out: " + eio + "; sub/out is as it was (" + kOneGood + ")\n"},
      {"sub/out", "fsync folder", 1,
       "imxhost: the new output is in the place of sub/out, but a power cut may undo that: cannot "
       "put sub on the disk: " +
           eio + "; " + kOneGood + "\n"},
      // Some file systems have no such call, and keep their folders otherwise.
      {"sub/out", "fsync folder", 0, "", EINVAL},
  };
  for (const Form form : kForms) {
    const bool unnamed = form == Form::kUnnamed && MakesUnnamedFiles();
    for (const auto& [out, failed, status, message, error] : cases) {
      SCOPED_TRACE(
          NameOf(form) + ", " + out +
          (failed.empty() ? "" : ", failing " + failed + " with " + std::to_string(error)));
      Clear();
      Write("in", frame);
      const std::string holder = fs::path(out).parent_path().string();
      if (!holder.empty()) fs::create_directory(holder);
      Write(out, "precious");
      EXPECT_EQ(Status("decode in " + out,
                       WithDiskCalls(form, "IMX_DISK_CALLS=calls IMX_FAILED_DISK_CALL='" + failed +
                                               "' IMX_DISK_CALL_ERROR=" + std::to_string(error))),
                status);
      EXPECT_EQ(Errors(), message);
      // Up to the call that failed.
      std::string calls = std::string("fdatasync\n") + (unnamed ? "linkat\n" : "") +
                          "renameat\nfsync folder " + (holder.empty() ? "." : holder) + "\n";
      if (!failed.empty()) calls.resize(calls.find('\n', calls.find(failed)) + 1);
      const std::string kept = failed == "fdatasync" ? "precious" : picture;
      const Folder after = Contents();
      EXPECT_TRUE(after == (Folder{{"in", frame}, {out, kept}, {"calls", calls}}))
          << "holds" << Describe(after);
    }
  }

  // A drop box, which its writers may write and search but not read, cannot be opened to be put on
  // the disk: its whole file system is, by a user who makes a file there and by one who replaces
  // their own. Where the tests do not run as root, the folder is theirs, and shut to them too.
  const uid_t writer = geteuid() == 0 ? kNobody : geteuid();
  for (const Form form : kForms) {
    const bool unnamed = form == Form::kUnnamed && MakesUnnamedFiles();
    for (const mode_t mode : {0733, 01733}) {
      for (const bool made : {true, false}) {
        SCOPED_TRACE(NameOf(form) + ", a drop box of mode " + std::to_string(mode) +
                     (made ? ", a new file" : ", the writer's own file"));
        Clear();
        Write("in", frame);
        ASSERT_EQ(chmod("in", 0644), 0);
        Write("calls", "");
        ASSERT_EQ(chmod("calls", 0666), 0);
        fs::create_directory("drop");
        if (!made) {
          Write("drop/out", "precious");
          ASSERT_EQ(chown("drop/out", writer, static_cast<gid_t>(-1)), 0);
        }
        ASSERT_EQ(chmod("drop", geteuid() == 0 ? mode : mode & ~S_IRUSR), 0);
        EXPECT_EQ(Status("decode in drop/out",
                         Unprivileged() + WithDiskCalls(form, "IMX_DISK_CALLS=calls")),
                  0);
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(Read("calls"),
                  std::string("fdatasync\n") + (unnamed ? "linkat\n" : "") + "renameat\nsyncfs\n");
        EXPECT_TRUE(Read("drop/out") == picture) << Read("drop/out").size() << " bytes";
        ASSERT_EQ(chmod("drop", 0755), 0);
        EXPECT_EQ(fs::directory_iterator("drop")->path().filename(), "out");
      }
    }
  }
}

// An access list as the system keeps it in system.posix_acl_access or system.posix_acl_default:
// its version, then entries of a kind, the permissions and the user or group, in the order of kind
// and id.
std::string AccessList(std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>> entries) {
  std::string list;
  const auto add = [&](auto value) {
    list.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  add(uint32_t{2});
  for (const auto& [kind, permissions, id] : entries) {
    add(kind);
    add(permissions);
    add(id);
  }
  return list;
}

// Of the file or folder, or none.
std::optional<std::string> AccessListOf(const std::string& path, const char* which) {
  std::array<char, 1024> list{};
  const ssize_t size = getxattr(path.c_str(), which, list.data(), list.size());
  if (size < 0) return std::nullopt;
  return std::string(list.data(), static_cast<size_t>(size));
}

// The new file takes the old one's access list, and none that its folder would give it where the
// old one had none. Where the list cannot be carried, the run is refused before the work rather
// than let others write the file who could not.
TEST_F(Imxhost, CarriesTheAccessListOfTheOutputOrRefusesTheRun) {
  constexpr const char* kAccess = "system.posix_acl_access";
  constexpr const char* kDefault = "system.posix_acl_default";
  constexpr uint32_t kNone = ~uint32_t{0};
  enum : uint16_t { kOwner = 1, kUser = 2, kGroup = 4, kMask = 16, kOthers = 32 };
  // The owner and user 1234 may write it, its group only read it.
  const std::string list = AccessList({{kOwner, 6, kNone},
                                       {kUser, 6, 1234},
                                       {kGroup, 4, kNone},
                                       {kMask, 6, kNone},
                                       {kOthers, 0, kNone}});
  Write("in", PaddedFrame());
  ASSERT_TRUE(Run("decode in picture")) << Errors();
  const std::string picture = Read("picture");
  Write("out", "precious");
  if (setxattr("out", kAccess, list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no access lists";
  }
  for (const Form form : kForms) {
    SCOPED_TRACE(NameOf(form));
    Write("out", "precious");
    ASSERT_EQ(setxattr("out", kAccess, list.data(), list.size(), 0), 0);
    EXPECT_EQ(Status("decode in out", Preloaded(form)), 0) << Errors();
    EXPECT_TRUE(Read("out") == picture);
    EXPECT_EQ(AccessListOf("out", kAccess), list);

    // The folder gives each new file a list of its own, which the old one had not.
    fs::create_directories("shared");
    Write("shared/out", "precious");
    ASSERT_EQ(setxattr("shared", kDefault, list.data(), list.size(), 0), 0);
    EXPECT_EQ(Status("decode in shared/out", Preloaded(form)), 0) << Errors();
    EXPECT_TRUE(Read("shared/out") == picture);
    EXPECT_EQ(AccessListOf("shared/out", kAccess), std::nullopt);
    fs::remove_all("shared");

    // Where the old list cannot be read, or the new one given, before the work.
    for (const std::string failed : {"fgetxattr", "fsetxattr"}) {
      SCOPED_TRACE(failed + " fails");
      Write("out", "precious");
      ASSERT_EQ(setxattr("out", kAccess, list.data(), list.size(), 0), 0);
      EXPECT_EQ(Status("decode in out", WithDiskCalls(form, "IMX_FAILED_DISK_CALL=" + failed)), 1);
      EXPECT_EQ(Errors(),
                "imxhost: cannot replace out: the new output cannot be given who may read and "
                "write the old: Input/output error; imxhost ... - > out writes it in place\n");
      const Folder after = Contents();
      EXPECT_TRUE(after ==
                  (Folder{{"in", PaddedFrame()}, {"out", "precious"}, {"picture", picture}}))
          << "holds" << Describe(after);
    }
  }
}

// A signal that comes as soon as the file beside the output is made, or named, finds it to be
// removed: the run holds signals off until then. Each signal that removes it is sent in turn.
TEST_F(Imxhost, AnInterruptionAsTheNewOutputIsMadeLeavesNothingBehind) {
  const std::string frame = PaddedFrame();
  for (const Form form : kForms) {
    for (const int signal : {SIGTERM}) {
      SCOPED_TRACE(NameOf(form) + ", signal " + std::to_string(signal));
      Clear();
      Write("in", frame);
      Write("out", "precious");
      const std::string sent = "IMX_SIGNAL_AFTER_CREATING=" + std::to_string(signal);
      EXPECT_EQ(Status("decode in out", WithDiskCalls(form, sent)), 128 + signal);
      const Folder after = Contents();
      EXPECT_TRUE(after == (Folder{{"in", frame}, {"out", "precious"}}))
          << "holds" << Describe(after);
    }
  }
}

// The machine's /dev/full is opened and written by a user who could not replace it, even where a
// shell opens it for the run.
TEST_F(Imxhost, NoticesAFullDiskAndARedirectedInputThatIsTheOutput) {
  const std::optional<dev_t> full = CharacterDevice("/dev/full");
  ASSERT_TRUE(full);
  Write("frame", PaddedFrame());
  ExpectFailure("decode frame /dev/full", "frame 1: cannot write /dev/full", Unprivileged());
  ExpectFailure("formats", "cannot write standard output",
                Unprivileged() + "sh -c 'exec \"$0\" \"$@\" >/dev/full' ");
  EXPECT_EQ(CharacterDevice("/dev/full"), full);
  ExpectFailure("decode - frame <frame", "would overwrite the input");
}

// Two file systems may give their files the same numbers, and each such file is still its own.
TEST_F(Imxhost, TellsApartFilesOfOneNumberOnTwoFileSystems) {
  if (!MountsOfItsOwn()) GTEST_SKIP() << "needs mounts of its own";
  Write("in", PaddedFrame());
  ASSERT_TRUE(Run("decode in picture"));
  fs::create_directory("a");
  fs::create_directory("b");
  // Fresh, both number their first files alike. The output is copied out before the mounts go.
  constexpr int kNumberedApart = 77;
  const std::string inMounts =
      "unshare -m --propagation private sh -c 'mount -t tmpfs a a && mount -t tmpfs b b && "
      "cp in a/in && printf precious >b/out && [ $(stat -c %i a/in) = $(stat -c %i b/out) ] || "
      "exit " +
      std::to_string(kNumberedApart) + "; \"$0\" \"$@\"; ended=$?; cp b/out out; exit $ended' ";
  const int status = Status("decode a/in b/out", inMounts);
  if (status == kNumberedApart) GTEST_SKIP() << "these file systems number their files apart";
  EXPECT_EQ(status, 0) << Errors();
  EXPECT_TRUE(Read("out") == Read("picture"));

  // A symbolic link of the number of the file that it leads to, on the other file system, is not
  // that file: the file is replaced, and the link stays.
  fs::remove("out");
  const std::string throughLink =
      "unshare -m --propagation private sh -c 'mount -t tmpfs a a && mount -t tmpfs b b && "
      "ln -s ../b/out a/lnk && printf precious >b/out && "
      "[ $(stat -c %i a/lnk) = $(stat -c %i b/out) ] || exit " +
      std::to_string(kNumberedApart) +
      "; \"$0\" \"$@\"; ended=$?; cp b/out out; [ -L a/lnk ] || ended=9; exit $ended' ";
  EXPECT_EQ(Status("decode in a/lnk", throughLink), 0) << Errors();
  EXPECT_TRUE(Read("out") == Read("picture")) << Read("out").size() << " bytes";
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
